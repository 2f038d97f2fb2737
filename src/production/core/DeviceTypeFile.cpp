/*
 * Reads and writes the ini files that describe the products: code lists, EEPROM values, label data
 * and the texts and flags per mode and submode. DeviceTypeFile wraps one ini file and turns its
 * keys into typed results, collecting bad EEPROM values as problem texts instead of stopping.
 * readFamilySettings combines an order's own file with the device-type file, since the firmware
 * version comes from the latter. CodeTables keeps a copy in memory that load replaces as a whole
 * and writeFamilySections regenerates and writes back, matching against the code lists loaded
 * before.
 */
#include "production/core/DeviceTypeFile.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace vc {

namespace devicetype {

// Mode and submode are plain decimal without leading zeros: mode 12, submode 3 gives
// CONFIGNAME12_3, not a hexadecimal C.
QString configNameKey(int mode, int submode)
{
    return QStringLiteral("CONFIGNAME%1_%2").arg(mode).arg(submode);
}

QString textModeKey(int mode, int submode)
{
    return QStringLiteral("TEXTMode%1Sub%2").arg(mode).arg(submode);
}

QString userModeKey(int mode, int submode)
{
    return QStringLiteral("USERMode%1Sub%2").arg(mode).arg(submode);
}

QString expertModeKey(int mode, int submode)
{
    return QStringLiteral("EXPERTMode%1Sub%2").arg(mode).arg(submode);
}

// Three digits with leading zeros: address 7 is EEPROM007. The defaults files write the same
// address as EEPROM_7.
QString eepromKey(int address)
{
    return QStringLiteral("EEPROM%1").arg(address, 3, 10, QLatin1Char('0'));
}

QString pelmoEepromKey(QStringView widthCode, QStringView fanTypeCode, int address)
{
    // The two codes are joined with + and only the address goes through arg(), so a percent sign
    // in a code is not taken for a place marker. Codes "A" and "B" with address 7 give
    // EEPROMAB_007.
    return QStringLiteral("EEPROM") + widthCode.toString() + fanTypeCode.toString() + QStringLiteral("_%1").arg(address, 3, 10, QLatin1Char('0'));
}

} // namespace devicetype

namespace {

// A byte-sized EEPROM value, or nothing.
std::optional<int> eepromValue(const QString &text)
{
    const std::optional<int> v = fmt::toInt(text);
    // A number outside the byte range is refused, not cut to fit: 256 must not end up as 0.
    if (!v || *v < 0 || *v > 255)
        return std::nullopt;
    return v;
}

bool isDecimal(QStringView s)
{
    // ASCII digits only, and at least one. Both key readers rely on this before they call toInt()
    // on the digits and use the result as an index.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A plan or default value that is not a byte, with where it stands.
QString valueProblem(const QString &path, const QString &section, const QString &key, const QString &text)
{
    // All four texts go into one arg() call, so a percent sign in the path or the value is not
    // replaced a second time.
    return QStringLiteral("%1: section [%2], key %3: \"%4\" is not an EEPROM value (0..255)").arg(path, section, key, text);
}

// Why a file cannot give what it should: missing or unreadable; empty when it was read.
QString unreadable(const DeviceTypeFile &file)
{
    // A missing file is told apart from one that exists but could not be read, and is asked for
    // first so that it gets the plainer message.
    if (!file.exists())
        return QStringLiteral("%1 does not exist").arg(file.path());
    if (file.ini().readFailed())
        return QStringLiteral("%1 cannot be read").arg(file.path());
    return {};
}

std::array<QString, 200> readCodeList(const IniFile &ini, const QString &section)
{
    std::array<QString, 200> codes;
    // Slot i comes from key "i", 0 to 199. Gaps in the numbering keep their place instead of
    // closing up.
    for (int i = 0; i < 200; ++i)
        codes[size_t(i)] = ini.readString(section, QString::number(i));
    return codes;
}

} // namespace

int EepromPlan::plannedCount() const
{
    // A negative entry stands for an address without a planned value; 0 is a real value and
    // counts.
    return int(std::count_if(values.begin(), values.end(), [](int v) { return v >= 0; }));
}

DeviceTypeFile::DeviceTypeFile(const QString &path) : m_ini(std::make_unique<IniFile>(path)) {}

// Defined here, where IniFile is a complete type, as unique_ptr needs to delete it.
DeviceTypeFile::~DeviceTypeFile() = default;

QString DeviceTypeFile::path() const
{
    return m_ini->fileName();
}

bool DeviceTypeFile::exists() const
{
    return QFileInfo::exists(m_ini->fileName());
}

std::array<QString, 200> DeviceTypeFile::expertCodes() const
{
    return readCodeList(*m_ini, QLatin1StringView(devicetype::kExpertCodesSection));
}

std::array<QString, 200> DeviceTypeFile::userCodes() const
{
    return readCodeList(*m_ini, QLatin1StringView(devicetype::kUserCodesSection));
}

QString DeviceTypeFile::swVersion(const FamilyInfo &family) const
{
    // A file without the key gives "0.0", which looks like a version. readFamilySettings therefore
    // looks at the key itself before it calls this.
    return m_ini->readString(QLatin1StringView(family.section), QStringLiteral("SWVERSION"), QStringLiteral("0.0"));
}

EepromPlan DeviceTypeFile::planFromKeys(const QString &section, const QString &prefix) const
{
    // One pass over the section's keys instead of a look-up per address: the keys are exactly
    // prefix + three digits, anything else (another Pelmo unit's keys, SWVERSION) is not this plan's.
    EepromPlan plan;
    for (const QString &key : m_ini->readSection(section)) {
        // The exact length keeps plans in the same section apart: with prefix EEPROM, EEPROM012
        // has nine characters and gives address 12, while the longer EEPROMAB_012 is skipped.
        if (key.size() != prefix.size() + 3 || !key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(key).mid(prefix.size());
        if (!isDecimal(digits))
            continue;
        const QString text = m_ini->readString(section, key);
        // A bad value leaves its address unplanned and is reported; the other keys are still read.
        if (const std::optional<int> v = eepromValue(text))
            plan.values[size_t(digits.toInt())] = *v;
        else
            plan.problems.append(valueProblem(path(), section, key, text));
    }
    return plan;
}

EepromPlan DeviceTypeFile::eepromPlan(const FamilyInfo &family) const
{
    return planFromKeys(QLatin1StringView(family.section), QStringLiteral("EEPROM"));
}

EepromPlan DeviceTypeFile::pelmoEepromPlan(QStringView widthCode, QStringView fanTypeCode) const
{
    // The underscore is part of the prefix, so exactly the three address digits remain after it,
    // as planFromKeys expects. The keys must be the ones pelmoEepromKey makes.
    return planFromKeys(QLatin1StringView(familyByIndex(FamilyPE)->section),
                        QStringLiteral("EEPROM") + widthCode.toString() + fanTypeCode.toString() + u'_');
}

SpecialLabel DeviceTypeFile::specialLabel() const
{
    const QString sec = QLatin1StringView(devicetype::kLabelSection);
    SpecialLabel label;
    // The key's presence is kept apart from its value: a file with PRINTSPECIALLABEL=0 has present
    // set and enabled off, while without the key the other fields are not read at all.
    label.present = m_ini->valueExists(sec, QStringLiteral("PRINTSPECIALLABEL"));
    if (!label.present)
        return label;
    label.enabled = m_ini->readInteger(sec, QStringLiteral("PRINTSPECIALLABEL"), 0) != 0;
    label.name = m_ini->readString(sec, QStringLiteral("NAME"));
    label.configCode = m_ini->readString(sec, QStringLiteral("CONFIGCODE"));
    label.maxPower = m_ini->readString(sec, QStringLiteral("MAXPOWER"));
    label.voltage = m_ini->readString(sec, QStringLiteral("VOLTAGE"));
    return label;
}

LabelOffsets DeviceTypeFile::labelOffsets(const QString &section) const
{
    // An offset that is not in the file counts as 0, so a section without offsets equals a default
    // LabelOffsets if that is all zero.
    return {m_ini->readInteger(section, QStringLiteral("A"), 0), m_ini->readInteger(section, QStringLiteral("B"), 0),
            m_ini->readInteger(section, QStringLiteral("C"), 0), m_ini->readInteger(section, QStringLiteral("D"), 0)};
}

bool DeviceTypeFile::labelOffsetsFromScreen(const QString &section) const
{
    const QString meaning = m_ini->readString(section, QLatin1StringView(devicetype::kOffsetMeaningKey)).trimmed();
    // The marker decides first: offsets marked as template-based are never taken as screen
    // offsets, whatever their values. Without the marker, any offsets that differ from the default
    // count as screen offsets.
    if (meaning.compare(QLatin1StringView(devicetype::kOffsetFromTemplate), Qt::CaseInsensitive) == 0)
        return false;
    return labelOffsets(section) != LabelOffsets{};
}

bool DeviceTypeFile::writeLabelOffsets(const QString &section, const LabelOffsets &o)
{
    // The four offsets and the marker go out in one batch, because offsets without their marker
    // would be read with the other meaning. After a successful write labelOffsetsFromScreen
    // answers false for this section.
    m_ini->beginBatch();
    m_ini->writeInteger(section, QStringLiteral("A"), o.a);
    m_ini->writeInteger(section, QStringLiteral("B"), o.b);
    m_ini->writeInteger(section, QStringLiteral("C"), o.c);
    m_ini->writeInteger(section, QStringLiteral("D"), o.d);
    m_ini->writeString(section, QLatin1StringView(devicetype::kOffsetMeaningKey),
                       QLatin1StringView(devicetype::kOffsetFromTemplate));
    if (m_ini->commit())
        return true;
    m_ini->reload(); // drop the pending batch: the object keeps telling what is on disk
    return false;
}

QString DeviceTypeFile::stationSection(Station station)
{
    return station == Station::Controller ? QStringLiteral("OMXC002") : QStringLiteral("KVB");
}

// Differs from stationSection for the booster only: its label offsets stand in KVB2, its version
// and EEPROM values in KVB.
QString DeviceTypeFile::stationLabelSection(Station station)
{
    return station == Station::Controller ? QStringLiteral("OMXC002") : QStringLiteral("KVB2");
}

double DeviceTypeFile::stationSwVersion(Station station) const
{
    // -1 marks a missing version, so a caller can tell it from a version that reads 0.
    return m_ini->readFloat(stationSection(station), QStringLiteral("SWVERSION"), -1.0);
}

EepromPlan DeviceTypeFile::stationEepromPlan(Station station) const
{
    return planFromKeys(stationSection(station), QStringLiteral("EEPROM"));
}

int DeviceTypeFile::lineNumber() const
{
    return m_ini->readInteger(QLatin1StringView(devicetype::kProdLineSection), QStringLiteral("LINENR"), 0);
}

QString DeviceTypeFile::errorString() const
{
    return m_ini->errorString();
}

QString eepromDefaultsFileName(const FamilyInfo &family)
{
    return QStringLiteral("EEPROM_") + QLatin1StringView(family.code) + QStringLiteral(".ini");
}

QString eepromDefaultsSection(const FamilyInfo &family)
{
    return QStringLiteral("EEPROM") + QLatin1StringView(family.code);
}

EepromDefaults readEepromDefaults(const QString &path, const QString &section)
{
    EepromDefaults out;
    // Every address starts at 255 and the file overwrites those it names. This differs from a
    // plan, where an address not in the file stays without a value; here a refused value also
    // leaves 255 behind, together with a problem text.
    out.values.fill(255);
    const IniFile ini(path);
    const QString prefix = QStringLiteral("EEPROM_");
    for (const QString &key : ini.readSection(section)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(key).mid(prefix.size());
        // Addresses in decimal without leading zeros; "EEPROM_007" is not key 7 for the Windows reader either.
        if (!isDecimal(digits) || (digits.size() > 1 && digits[0] == u'0') || digits.size() > 3)
            continue;
        const QString text = ini.readString(section, key);
        if (const std::optional<int> v = eepromValue(text))
            out.values[size_t(digits.toInt())] = *v;
        else
            out.problems.append(valueProblem(path, section, key, text));
    }
    return out;
}

bool isSafeToNumber(const QString &toNumber)
{
    // Separators, dots and blanks are all refused, so the number stays one plain file name and
    // cannot point to another folder. An empty number is refused as well, as it would give the
    // name ".ini".
    return !toNumber.isEmpty() && std::all_of(toNumber.begin(), toNumber.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-'
               || u == u'_';
    });
}

QString toNumberFilePath(const QString &toNumber, const QString &folder)
{
    // An empty path is the answer for a refused number; productSettingsFilePath then falls back to
    // the device-type file.
    if (!isSafeToNumber(toNumber))
        return {};
    // The setting is meant to end in a separator; one that does not still names the folder.
    const bool separated = folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\');
    // Folder "orders" and number "A12" give orders/A12.ini. An empty folder gets no separator,
    // which would turn the relative path into one from the root.
    return folder + (separated ? QString() : QStringLiteral("/")) + toNumber + QStringLiteral(".ini");
}

QString productSettingsFilePath(const QString &toNumberFile, const QString &deviceTypeFile)
{
    // The order's own file replaces the device-type file completely as the source of settings; the
    // two are not merged key by key.
    return !toNumberFile.isEmpty() && QFileInfo::exists(toNumberFile) ? toNumberFile : deviceTypeFile;
}

FamilySettings readFamilySettings(const QString &toNumberFile, const QString &deviceTypePath, const FamilyInfo &family,
                                  QStringView peWidthCode, QStringView peFanTypeCode)
{
    // Problems are collected rather than ending the read, so the caller gets whatever could be
    // read along with the full list of what is wrong.
    FamilySettings out;
    const QString settingsPath = productSettingsFilePath(toNumberFile, deviceTypePath);
    out.settingsPath = settingsPath;
    const QString section = QLatin1StringView(family.section);
    const DeviceTypeFile settings(settingsPath);
    const QString settingsProblem = unreadable(settings);
    // Asked only of a file that was read; otherwise an unreadable file would also be reported as
    // lacking the section.
    const bool settingsHasSection = settingsProblem.isEmpty() && settings.ini().sectionExists(section);
    if (!settingsProblem.isEmpty()) {
        out.problems.append(settingsProblem);
    } else if (!settingsHasSection) {
        out.problems.append(QStringLiteral("%1: section [%2] is missing").arg(settingsPath, section));
    } else {
        const bool pelmo = family.index == FamilyPE;
        out.plan = pelmo ? settings.pelmoEepromPlan(peWidthCode, peFanTypeCode) : settings.eepromPlan(family);
        out.problems += out.plan.problems;
        // Reported only when no value was refused either. If there were keys with bad values,
        // their own problem texts already say why the plan is empty.
        if (out.plan.plannedCount() == 0 && out.plan.problems.isEmpty()) {
            const QString keys = QStringLiteral("EEPROM")
                                 + (pelmo ? peWidthCode.toString() + peFanTypeCode.toString() + u'_' : QString());
            out.problems.append(
                QStringLiteral("%1: section [%2] has no EEPROM values (keys %3nnn)").arg(settingsPath, section, keys));
        }
    }
    // Read from the settings file even when the family's section is missing, since the label has a
    // section of its own.
    out.specialLabel = settings.specialLabel();

    // The firmware version always comes from the device-type file, also for an order with its own file.
    std::unique_ptr<DeviceTypeFile> other;
    // When both paths are the same, the file already open serves for the version too and is not
    // read again.
    if (deviceTypePath != settingsPath)
        other = std::make_unique<DeviceTypeFile>(deviceTypePath);
    const DeviceTypeFile &types = other ? *other : settings;
    const QString key = QStringLiteral("SWVERSION");
    if (const QString problem = unreadable(types); !problem.isEmpty()) {
        // Without a second file this problem was already added above for the settings file, so it
        // is reported once.
        if (other)
            out.problems.append(problem);
    } else if (!types.ini().sectionExists(section)) {
        if (other)
            out.problems.append(QStringLiteral("%1: section [%2] is missing").arg(deviceTypePath, section));
    } else if (types.ini().readString(section, key).isEmpty()) {
        // This one is reported in both cases, because nothing above looks at SWVERSION. The
        // version in the result then keeps its initial value.
        out.problems.append(QStringLiteral("%1: section [%2], key %3 is missing").arg(deviceTypePath, section, key));
    } else {
        out.swVersion = types.swVersion(family);
    }
    return out;
}

// ---- code tables ----------------------------------------------------------------------------------------

namespace {

// Modes 1 and 3, 5 and 6, B and C share their rows.
using Row = std::array<const char *, 6>;
// Entries 0..5 are submodes 1..6: the first three without a control panel, the last three with
// one. Both halves number their texts 1..3, the digit CodeGenerator reads back from the list item.
// An empty text marks a combination that is not offered.
constexpr Row kRowSpeed = {"1 : Speed 1", "", "3 : Speed 1,2 Analog in", "1 : H 3 speed",
                           "2 : H/C Manueel, H3 C3 speed", "3 : H/C Via 0-10V in, H3 C3 speed"};
constexpr Row kRowMode2 = {"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in", "1 : H 3 speed",
                           "2 : H/C Manueel, H3 C3 speed", ""};
constexpr Row kRowMode4 = {"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in", "1 : H 3 speed",
                           "2 : H/C Manueel, H3 C3 speed", "3 : H/C Via 0-10V in, H3 C3 speed"};
constexpr Row kRowAnalog = {"1 : Analog in 0-10V",
                            "",
                            "",
                            "1 : H 3 speed via Analog in 0-10V",
                            "2 : H/C Manueel, H3 C3 speed via Analog in 0-10V",
                            "3 : H/C Manueel, H3 C3 speed via Analog in 0-10V"};
constexpr Row kRowMode7 = {"1 : 0-10V in",
                           "2 : AUTO Speed 1,2 0-10Vin",
                           "3 : AutoChangeOver 0-10V in",
                           "1 : H 3 speed via Analog in 0-10V",
                           "2 : H/C Manueel / AUTO, H3 C3 speed via Analog in 0-10V",
                           "3 : H/C AUTO, H3 STBY C3 speed via Analog in 0-10V"};
constexpr Row kRowModeA = {"1 : Speed 1", "", "3 : Speed 1,2 Analog in", "", "", ""};
constexpr Row kRowAuto = {"1 : AUTO HEATING", "", "3 : AUTO H / SBY / C", "1 : AUTO HEATING", "", "3 : AUTO H / SBY / C"};
constexpr Row kRowModeD = {"1 : 0-10Vin", "", "", "1 : C 3 speed via Analog in 0-10Vin", "", ""};
constexpr Row kRowEmpty = {"", "", "", "", "", ""};

// Indexed by the mode digit's value. Modes 0, 8, 9, E and F have no built-in texts.
constexpr std::array<const Row *, kModeCount> kBuiltIn = {
    &kRowEmpty, &kRowSpeed, &kRowMode2, &kRowSpeed, &kRowMode4, &kRowAnalog, &kRowAnalog, &kRowMode7,
    &kRowEmpty, &kRowEmpty, &kRowModeA, &kRowAuto,  &kRowAuto,  &kRowModeD,  &kRowEmpty,  &kRowEmpty};

bool contains(const std::array<QString, kCodeListSize> &list, const QString &code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace

QString CodeTables::builtInSubmodeText(int mode, int submode)
{
    // Submode 0 has no built-in text, so submode 1 is the row's first entry: mode 2, submode 2
    // gives "2 : AUTO Speed 1,2".
    if (mode < 0 || mode >= kModeCount || submode < 1 || submode > 6)
        return {};
    return QLatin1StringView((*kBuiltIn[size_t(mode)])[size_t(submode - 1)]);
}

QString CodeTables::modeText(int mode)
{
    return mode >= 0 && mode < kModeCount ? QString(QLatin1StringView(modes()[size_t(mode)].listText)) : QString();
}

CodeTables::LoadResult CodeTables::load(const DeviceTypeFile &file)
{
    // Everything is read into local copies first. A flag that is not a number ends the load
    // half-way, and the tables in use must then still be the old ones as a whole.
    std::array<QString, kCodeListSize> expert;
    std::array<QString, kCodeListSize> user;
    const auto e = file.expertCodes();
    const auto u = file.userCodes();
    std::copy(e.begin(), e.end(), expert.begin());
    std::copy(u.begin(), u.end(), user.begin());

    // Texts and flags start cleared; the code names are kept from before, as they only ever get overwritten.
    std::array<FamilyCells, kFamilySlots> cells = m_cells;
    for (FamilyCells &fam : cells) {
        for (auto &mode : fam) {
            for (SubmodeCell &c : mode) {
                c.text.clear();
                c.userAllowed = 0;
                c.expertAllowed = 0;
            }
        }
    }

    // A missing file does not end the load: all texts and flags stay cleared, so the generator
    // offers no submodes, and the reason is given in fileProblem below.
    if (file.exists()) {
        const IniFile &ini = file.ini();
        for (int f = kFirstCodeFamily; f <= kLastCodeFamily; ++f) {
            const QString section = QLatin1StringView(familyByIndex(f)->section);
            for (int m = 0; m < kModeCount; ++m) {
                for (int s = 0; s < kSubmodeCount; ++s) {
                    SubmodeCell &c = cells[size_t(f)][size_t(m)][size_t(s)];
                    c.configName = ini.readString(section, devicetype::configNameKey(m, s));
                    c.text = ini.readString(section, devicetype::textModeKey(m, s));
                    // Both flags are read the same way, each key paired with the field it fills. A
                    // key that is absent reads as "0", not allowed.
                    for (const auto &[key, flag] : {std::pair{devicetype::userModeKey(m, s), &c.userAllowed},
                                                    std::pair{devicetype::expertModeKey(m, s), &c.expertAllowed}}) {
                        const QString text = ini.readString(section, key, QStringLiteral("0"));
                        const std::optional<int> v = fmt::toInt(text);
                        if (!v) {
                            return {false, QStringLiteral("%1: section [%2], key %3: \"%4\" is not a whole number")
                                               .arg(file.path(), section, key, text),
                                    {}};
                        }
                        *flag = *v;
                    }
                }
            }
        }
    }
    LoadResult result;
    result.fileProblem = unreadable(file);
    const bool noCodes = std::all_of(expert.begin(), expert.end(), [](const QString &c) { return c.isEmpty(); });
    // A file that was read but has an empty expert list gets a problem text too, since no
    // generated code could then be found. The tables are taken over all the same.
    if (result.fileProblem.isEmpty() && noCodes)
        result.fileProblem = QStringLiteral("%1: section [%2] holds no configuration codes")
                                 .arg(file.path(), QLatin1StringView(devicetype::kExpertCodesSection));
    // From here nothing can fail, so lists, cells, problem and path change together and always
    // belong to the same file.
    m_expertCodes = std::move(expert);
    m_userCodes = std::move(user);
    m_cells = std::move(cells);
    m_fileProblem = result.fileProblem;
    m_path = file.path();
    return result;
}

bool CodeTables::findExpertCode(const QString &code) const
{
    return contains(m_expertCodes, code);
}

bool CodeTables::findUserCode(const QString &code) const
{
    return contains(m_userCodes, code);
}

const SubmodeCell &CodeTables::cell(int familyIndex, int mode, int submode) const
{
    // Static, so the reference stays valid after the return. Callers may pass unchecked indexes,
    // as the code generator does with NoFamily before a family is picked.
    static const SubmodeCell none;
    if (familyIndex < kFirstCodeFamily || familyIndex > kLastCodeFamily || mode < 0 || mode >= kModeCount
        || submode < 0 || submode >= kSubmodeCount)
        return none;
    return m_cells[size_t(familyIndex)][size_t(mode)][size_t(submode)];
}

CodeTables::WriteResult CodeTables::writeFamilySections(const QString &path)
{
    // Put back when the file cannot be written, so the generator never offers what the file does not say.
    const std::array<FamilyCells, kFamilySlots> before = m_cells;
    // The first family gets the built-in texts (its submode 0 texts and its flags stay as loaded); every
    // other family copies its texts and offers whatever has a text.
    FamilyCells &first = m_cells[kFirstCodeFamily];
    for (int m = 0; m < kModeCount; ++m) {
        for (int s = 1; s <= 6; ++s)
            first[size_t(m)][size_t(s)].text = builtInSubmodeText(m, s);
    }
    for (int f = kFirstCodeFamily + 1; f <= kLastCodeFamily; ++f) {
        for (int m = 0; m < kModeCount; ++m) {
            // Starts at 0, so the submode 0 texts loaded for the first family are copied as well.
            for (int s = 0; s < kSubmodeCount; ++s) {
                SubmodeCell &c = m_cells[size_t(f)][size_t(m)][size_t(s)];
                c.text = first[size_t(m)][size_t(s)].text;
                // Flags loaded earlier for these families are overwritten: a cell with a text is
                // offered to both user and expert, one without is not. The code lists can still
                // switch a flag on below.
                c.userAllowed = c.expertAllowed = c.text.isEmpty() ? 0 : 1;
            }
        }
    }

    WriteResult result;
    IniFile ini(path);
    // All sections are collected in one batch, so commit() gives a single answer for the whole
    // set.
    ini.beginBatch();
    for (int f = kFirstCodeFamily; f <= kLastCodeFamily; ++f) {
        const FamilyInfo &family = *familyByIndex(f);
        const QString section = QLatin1StringView(family.section);
        for (int m = 0; m < kModeCount; ++m) {
            for (int s = 0; s < kSubmodeCount; ++s) {
                SubmodeCell &c = m_cells[size_t(f)][size_t(m)][size_t(s)];
                ini.writeString(section, devicetype::textModeKey(m, s), c.text);
                // The name is built from the cell's position and replaces the loaded one. It has
                // to be set before the look-ups below, which search for it.
                c.configName = ConfigCode::build(family, m, s);
                ini.writeString(section, devicetype::configNameKey(m, s), c.configName);
                // A match only switches the flag on; a code that is not in the list keeps what it
                // had. It comes before the flag is written, so the file gets the final value.
                if (findUserCode(c.configName)) {
                    c.userAllowed = 1;
                    ++result.userMatches;
                }
                ini.writeInteger(section, devicetype::userModeKey(m, s), c.userAllowed);
                // The expert list is checked on its own, so one code can count in both totals.
                if (findExpertCode(c.configName)) {
                    c.expertAllowed = 1;
                    ++result.expertMatches;
                }
                ini.writeInteger(section, devicetype::expertModeKey(m, s), c.expertAllowed);
            }
        }
    }
    // Twelve user matches and thirty expert matches give "P12 q30". Cells are counted for being in
    // a list, even if their flag was already on.
    result.caption = QStringLiteral("P%1 q%2").arg(result.userMatches).arg(result.expertMatches);
    result.ok = ini.commit();
    if (!result.ok) {
        // The error text is taken before reload(), which may replace it.
        result.error = QStringLiteral("%1: %2").arg(path, ini.errorString());
        ini.reload(); // nothing was written: drop the batch instead of trying again on destruction
        m_cells = before;
    }
    return result;
}

ServerFolders ServerFolders::read(const QString &settingsPath)
{
    const IniFile ini(settingsPath);
    ServerFolders f;
    // The folder already in f serves as the default, so a missing file or key leaves the initial
    // folder in place. Each folder falls back on its own.
    f.logfileDir = ini.readString(QStringLiteral("PATH"), QStringLiteral("sServerLogfileDir"), f.logfileDir);
    f.toNumberDir = ini.readString(QStringLiteral("PATH"), QStringLiteral("sServerTONrDir"), f.toNumberDir);
    return f;
}

} // namespace vc

/*
 * Holds the user-visible texts of the production line, the built-in Dutch messages and the sensor
 * texts, and moves them between memory and an INI language file. TranslatableTexts reaches each
 * text by name through a getter and a setter, and LineMessages registers its own strings there, so
 * a translation read from the file lands directly in them. Texts have to be registered before
 * readLanguageFile runs, because it looks up only registered names. Sensor texts go a separate
 * way, into one table per family, and writeLanguageFile leaves them out.
 */
#include "production/core/LanguageFile.h"

#include "common/IniFile.h"
#include "production/core/ConfigCode.h"

#include <QFileInfo>

#include <algorithm>

namespace vc {

// The text that get() returns at this moment becomes the design text, which readLanguageFile falls
// back on, so register before a translation is applied. A name that is added again keeps its place
// and gets the new accessors and design text, which keeps names unique.
void TranslatableTexts::add(const QString &objectName, Getter get, Setter set)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &e) { return e.name == objectName; });
    // Called before get is moved into the entry; after the move it could no longer be relied on.
    QString design = get();
    if (it != m_entries.end()) {
        it->get = std::move(get);
        it->set = std::move(set);
        it->design = std::move(design);
        return;
    }
    m_entries.push_back({objectName, std::move(get), std::move(set), std::move(design)});
}

// Both lambdas keep the bare pointer, so the string must stay alive at the same address for as
// long as this registry is used.
void TranslatableTexts::add(const QString &objectName, QString *text)
{
    add(objectName, [text] { return *text; }, [text](const QString &t) { *text = t; });
}

QStringList TranslatableTexts::names() const
{
    QStringList out;
    out.reserve(size());
    for (const Entry &e : m_entries)
        out.append(e.name);
    return out;
}

bool TranslatableTexts::contains(const QString &objectName) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.name == objectName; });
}

// An unknown name gives an empty string, just like a registered text that is empty; contains()
// tells the two apart.
QString TranslatableTexts::text(const QString &objectName) const
{
    for (const Entry &e : m_entries) {
        if (e.name == objectName)
            return e.get();
    }
    return {};
}

QString TranslatableTexts::designText(const QString &objectName) const
{
    for (const Entry &e : m_entries) {
        if (e.name == objectName)
            return e.design;
    }
    return {};
}

bool TranslatableTexts::setText(const QString &objectName, const QString &text)
{
    for (const Entry &e : m_entries) {
        if (e.name == objectName) {
            e.set(text);
            return true;
        }
    }
    return false;
}

// ---- the line's messages ----------------------------------------------------------------------------------

namespace {

struct MessageEntry
{
    const char *key;
    const char *design;
};

// Indexed by LineMessages::Id, so the rows must follow the order of that enum. The assertion below
// compares only the counts and does not notice two swapped rows. A translation has to keep the %1
// and %2 places, which are filled in when the message is built.
constexpr MessageEntry kMessages[] = {
    {"MsgUnfitCaption", "Ongeldige invoer"},
    {"MsgUnfitInput", "%1 wordt niet gebruikt: het bevat %2"},
    {"MsgUnfitRecordValue", "%1 \"%2\" bevat %3"},
    {"MsgLineBreak", "een regeleinde"},
    {"MsgControlCharacter", "het stuurteken U+%1"},
    {"MsgNotInCodePage", "het teken \"%1\", dat Windows-1252 niet kent"},
    {"MsgFieldOrderNr", "Ordernummer"},
    {"MsgFieldConfigCode", "Configuratiecode"},
    {"MsgFieldToNumber", "TO nummer"},
    {"MsgRecordNowhere", "Het record is nergens weggeschreven, het product is FAIL."},
    {"MsgRecordKeptIn", "Het record is bewaard in %1"},
    {"MsgResultNotKept", "Het resultaat van %1 is niet bewaard voor de database; het product blijft %2."},
    {"MsgResultNotKeptLine", "Resultaat %1 niet bewaard voor de database"},
    {"MsgSeeDiagnosticLog", "De oorzaak staat in logfiles/velocon-diagnostics.log."},
};
static_assert(std::size(kMessages) == size_t(LineMessages::Id::Count));

} // namespace

LineMessages::LineMessages()
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = QString::fromUtf8(kMessages[i].design);
}

// The id is used as an index without a check, so Id::Count must not be passed.
QString LineMessages::key(Id id)
{
    return QString::fromLatin1(kMessages[size_t(id)].key);
}

// The registry stores pointers to the elements of m_texts, so this object must outlive it and must
// not be moved.
void LineMessages::registerWith(TranslatableTexts &texts)
{
    for (size_t i = 0; i < m_texts.size(); ++i)
        texts.add(key(Id(i)), &m_texts[i]);
}

// Empty when every character of the value is fit, so the result also serves as the test.
QString LineMessages::unfitReason(QStringView value) const
{
    const UnfitCharacter unfit = findUnfitCharacter(value);
    switch (unfit.kind) {
    case UnfitCharacter::Kind::None: break;
    case UnfitCharacter::Kind::LineBreak: return text(Id::LineBreak);
    case UnfitCharacter::Kind::Control:
        // Four uppercase hexadecimal digits at least: character 0x1B gives "1b", then "1B", then
        // "001B".
        return text(Id::ControlCharacter)
            .arg(QString::number(unfit.character.unicode(), 16).toUpper().rightJustified(4, u'0'));
    case UnfitCharacter::Kind::NotInCodePage: return text(Id::NotInCodePage).arg(unfit.character);
    }
    return {};
}

// Built on the first call and shared afterwards. Being const it cannot be passed through
// registerWith, so it keeps the design texts whatever language is read.
const LineMessages &LineMessages::designed()
{
    static const LineMessages messages;
    return messages;
}

// ---- sensor texts -------------------------------------------------------------------------------------

bool SensorTexts::hasSensorStep(int familyIndex)
{
    return familyIndex == FamilyDV || familyIndex == FamilySO || familyIndex == FamilyMI;
}

// The case number in the key counts from 1: SensorCase 0 of family DV gives "Panel241". Families
// without a sensor step give an empty key.
QString SensorTexts::key(int familyIndex, SensorCase c)
{
    const char *stem = familyIndex == FamilyDV ? "Panel24" : familyIndex == FamilySO ? "Panel54"
                                                           : familyIndex == FamilyMI ? "Panel82"
                                                                                     : nullptr;
    return stem ? QLatin1StringView(stem) + QString::number(int(c) + 1) : QString();
}

// Casting const away is allowed here because this overload runs only on a non-const object; the
// family switch then exists once.
std::array<QString, SensorTexts::kEntries> *SensorTexts::table(int familyIndex)
{
    return const_cast<std::array<QString, kEntries> *>(std::as_const(*this).table(familyIndex));
}

const std::array<QString, SensorTexts::kEntries> *SensorTexts::table(int familyIndex) const
{
    switch (familyIndex) {
    case FamilyDV:
        return &m_dv;
    case FamilySO:
        return &m_so;
    case FamilyMI:
        return &m_mi;
    default:
        return nullptr;
    }
}

QString SensorTexts::text(int familyIndex, int language, SensorCase c) const
{
    if (language < 0 || language >= kLanguages)
        return {};
    return entry(familyIndex, kCases * language + int(c));
}

// The cases of one language stand together: case 1 of language 2 is at 2 * kCases + 1. Family and
// language are checked, c is not, so it must be below kCases.
bool SensorTexts::setText(int familyIndex, int language, SensorCase c, const QString &text)
{
    auto *t = table(familyIndex);
    if (!t || language < 0 || language >= kLanguages)
        return false;
    (*t)[size_t(kCases * language + int(c))] = text;
    return true;
}

QString SensorTexts::entry(int familyIndex, int index) const
{
    const auto *t = table(familyIndex);
    return t && index >= 0 && index < kEntries ? (*t)[size_t(index)] : QString();
}

// ---- the file -----------------------------------------------------------------------------------------

namespace language {

QString sectionName(int language)
{
    return QStringLiteral("CODE") + QString::number(language);
}

namespace {
int chosen(const IniFile &ini)
{
    return ini.readInteger(QStringLiteral("nLanguageCode"), QStringLiteral("CODE"), 1);
}
} // namespace

int chosenLanguage(const QString &path)
{
    return chosen(IniFile(path));
}

} // namespace language

// A problem does not end the read: each registered text is still set, to its translation or else
// to its design text, so nothing of a previously read language remains. Names without a
// translation are listed in result.missing.
LanguageReadResult readLanguageFile(const QString &path, TranslatableTexts &texts, SensorTexts &sensors)
{
    const IniFile ini(path);
    LanguageReadResult result;
    result.language = language::chosen(ini);
    const QString section = language::sectionName(result.language);
    // The order decides the message: a file that does not exist has no section either, so its
    // absence is tested before the section.
    if (ini.readFailed()) {
        result.problem = QStringLiteral("%1 cannot be read (%2)").arg(path, ini.errorString());
    } else if (!QFileInfo::exists(path)) {
        result.problem = QStringLiteral("%1 does not exist").arg(path);
        result.fileMissing = true;
    } else if (!ini.sectionExists(section)) {
        result.problem = QStringLiteral("%1 has no section [%2]").arg(path, section);
    }
    for (const QString &name : texts.names()) {
        const QString text = ini.readString(section, name);
        if (text.isEmpty())
            result.missing.append(name);
        texts.setText(name, text.isEmpty() ? texts.designText(name) : text);
    }

    // The tables have room for languages 0..4 only; another number still gets its control texts.
    if (result.language < 0 || result.language >= SensorTexts::kLanguages)
        return result;
    // Sensor texts are stored as read, even when empty; they have no design text to fall back on
    // and are not added to result.missing.
    for (int family : {int(FamilyDV), int(FamilySO), int(FamilyMI)}) {
        for (int c = 0; c < SensorTexts::kCases; ++c) {
            const auto sc = SensorCase(c);
            sensors.setText(family, result.language, sc, ini.readString(section, SensorTexts::key(family, sc)));
        }
    }
    result.sensorTextsRead = true;
    return result;
}

// Writes the current texts into the section of the language that the file at path itself selects.
// error may be null.
bool writeLanguageFile(const QString &path, const TranslatableTexts &texts, QString *error)
{
    IniFile ini(path);
    const QString section = language::sectionName(language::chosen(ini));
    ini.beginBatch();
    bool stored = true;
    for (const QString &name : texts.names())
        stored = ini.writeString(section, name, texts.text(name)) && stored;
    // A text with a line break cannot stand in an INI line; rather nothing than a translation file that
    // silently lacks some of the texts.
    if (!stored) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, ini.errorString());
        ini.reload();
        return false;
    }
    if (ini.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, ini.errorString());
    ini.reload();
    return false;
}

} // namespace vc

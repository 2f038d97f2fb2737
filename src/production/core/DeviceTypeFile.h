#pragma once
// The device-type file "Toestellen.ini" (ini folder): which configuration codes exist, what each family's
// modes and submodes mean, the EEPROM values and firmware version a product must get, the special label,
// label offsets and the stations' keys. The production window, the sequences, the stations and the labels
// all read it through DeviceTypeFile, so every key has one name and one default:
//
//   section                        key                                default   used for
//   BESTAANDEEXPERTCODES           0..199                             ""        existing codes
//   BESTAANDEUSERCODES             0..199                             ""        user code list
//   SOLEN DV MIRAT NIRVELDV PELMO  CONFIGNAME<m>_<s>                  ""        code of mode m, submode s
//                                  TEXTMode<m>Sub<s>                  ""        submode text
//                                  USERMode<m>Sub<s>                  0         user flag
//                                  EXPERTMode<m>Sub<s>                0         code generator lists it
//   SOLEN DV MIRAT                 EEPROM<nnn>                        not set   value to program
//   PELMO                          EEPROM<width><fan>_<nnn>           not set   the same per Pelmo unit
//   SOLEN DV MIRAT PELMO           SWVERSION                          "0.0"     firmware to expect
//   LABEL                          PRINTSPECIALLABEL                  absent    special label on/off
//                                  NAME CONFIGCODE MAXPOWER VOLTAGE   ""        special label texts
//   SO DV MI NV PE OSNEL KVB       A B C D                            0         label offsets
//                                  OFFSETFROM                         absent    TEMPLATE: A..D saved as distances
//                                                                               from the template's edges
//   OMXC002 / KVB                  SWVERSION                          -1.0      station firmware
//                                  EEPROM<nnn>                        not set   station EEPROM plan
//   OMXC002 / KVB2                 A B C D, OFFSETFROM                0         station label offsets
//   PRODLINE                       LINENR                             0         line number
//
// m is the mode number in decimal (0..15, no leading zeros; the code itself carries it as one hexadecimal
// digit), s the submode digit 0..6, nnn the EEPROM address as three digits. A per-order TO-number file has
// the same layout for the EEPROM keys, SWVERSION and LABEL, so DeviceTypeFile reads those too.

#include "production/core/ConfigCode.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace vc {

class IniFile;

namespace devicetype {
inline constexpr char kFileName[] = "Toestellen.ini";
inline constexpr char kExpertCodesSection[] = "BESTAANDEEXPERTCODES";
inline constexpr char kUserCodesSection[] = "BESTAANDEUSERCODES";
inline constexpr char kLabelSection[] = "LABEL";
// Beside a label section's offsets: what they are measured from.
inline constexpr char kOffsetMeaningKey[] = "OFFSETFROM";
inline constexpr char kOffsetFromTemplate[] = "TEMPLATE";
inline constexpr char kProdLineSection[] = "PRODLINE";
// The label window's pages, in page order.
inline constexpr std::array<const char *, 7> kLabelOffsetSections{"SO", "DV", "MI", "NV", "PE", "OSNEL", "KVB"};

QString configNameKey(int mode, int submode);
QString textModeKey(int mode, int submode);
QString userModeKey(int mode, int submode);
QString expertModeKey(int mode, int submode);
// "EEPROM" + three-digit address.
QString eepromKey(int address);
// "EEPROM" + width code + fan type code + "_" + three-digit address (Pelmo).
QString pelmoEepromKey(QStringView widthCode, QStringView fanTypeCode, int address);
} // namespace devicetype

constexpr int kEepromPlanSize = 1000;

// Values to program per EEPROM address; -1 where nothing is planned.
struct EepromPlan
{
    EepromPlan() { values.fill(-1); }
    std::array<int, kEepromPlanSize> values;
    // Keys of the plan whose value is not a whole number 0..255; those addresses stay unplanned.
    QStringList problems;
    int plannedCount() const;
};

struct SpecialLabel
{
    bool present = false; // PRINTSPECIALLABEL stands in the file
    bool enabled = false; // ... and is not 0
    QString name;
    QString configCode;
    QString maxPower;
    QString voltage;
};

struct LabelOffsets
{
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    bool operator==(const LabelOffsets &) const = default;
};

enum class Station { Controller, Booster };

// One read of a device-type file (or a TO-number file of the same layout). The file is read when the
// object is made; make a new one to see later changes.
class DeviceTypeFile
{
public:
    explicit DeviceTypeFile(const QString &path);
    ~DeviceTypeFile();
    DeviceTypeFile(const DeviceTypeFile &) = delete;
    DeviceTypeFile &operator=(const DeviceTypeFile &) = delete;

    QString path() const;
    bool exists() const;
    const IniFile &ini() const { return *m_ini; }

    // Entries 0..199 of a code list, empty where the file has none.
    std::array<QString, 200> expertCodes() const;
    std::array<QString, 200> userCodes() const;

    // The family's SWVERSION, compared as text with what the unit reports.
    QString swVersion(const FamilyInfo &family) const;
    // "EEPROM" + nnn of the family's section (SO, DV, MI; the stations' sections through stationEepromPlan).
    EepromPlan eepromPlan(const FamilyInfo &family) const;
    // Pelmo's plan for one unit type: width code (3 characters) and fan type code (2 characters).
    EepromPlan pelmoEepromPlan(QStringView widthCode, QStringView fanTypeCode) const;
    SpecialLabel specialLabel() const;

    LabelOffsets labelOffsets(const QString &section) const;
    // Offsets that were saved when a label was a copy of the screen: some of A..D not 0 and no OFFSETFROM =
    // TEMPLATE beside them. They made up for the window's frame and tabs as well, so they now print the label
    // shifted until they are calibrated again. (All 0 means the same in both senses.)
    bool labelOffsetsFromScreen(const QString &section) const;
    // Writes the four offsets at once, marked as distances from the template's edges (OFFSETFROM); false with
    // errorString() when the file could not be written.
    bool writeLabelOffsets(const QString &section, const LabelOffsets &offsets);

    static QString stationSection(Station station);      // "OMXC002" / "KVB"
    static QString stationLabelSection(Station station); // "OMXC002" / "KVB2"
    double stationSwVersion(Station station) const;
    EepromPlan stationEepromPlan(Station station) const;
    int lineNumber() const;

    QString errorString() const;

private:
    EepromPlan planFromKeys(const QString &section, const QString &prefix) const;
    std::unique_ptr<IniFile> m_ini;
};

// An EEPROM default file ("EEPROM_DV.ini", section "EEPROMDV", keys "EEPROM_" + address without leading
// zeros): the value each address must hold after programming when the plan sets none; 255 where absent.
struct EepromDefaults
{
    std::array<int, kEepromPlanSize> values;
    QStringList problems; // keys whose value is not a whole number 0..255 (read as 255)
};
QString eepromDefaultsFileName(const FamilyInfo &family); // "EEPROM_" + family code + ".ini"
QString eepromDefaultsSection(const FamilyInfo &family);  // "EEPROM" + family code
EepromDefaults readEepromDefaults(const QString &path, const QString &section);

// A TO number comes from a scanner, a hand or the database and names a file: only letters, digits, "-" and
// "_" are taken, so it can never reach outside its folder ("../", separators, drive letters).
bool isSafeToNumber(const QString &toNumber);
// The TO-number file of an order: folder + TO number + ".ini", the folder being the network TO folder
// (sServerTONrDir) when the database is in use, else "000_TONUMMERS" under the start folder. Empty for an
// empty or unsafe TO number.
QString toNumberFilePath(const QString &toNumber, const QString &folder);
// The file a product's EEPROM plan, SWVERSION and LABEL come from: its TO-number file when there is one,
// else the device-type file.
QString productSettingsFilePath(const QString &toNumberFile, const QString &deviceTypeFile);

// What a product of a family is programmed with and checked against: the EEPROM plan and the special label
// from its product settings file (its TO-number file when there is one, else the device-type file: see
// productSettingsFilePath), the firmware version from the device-type file. A unit programmed without them would leave the line with nothing of its order in it and still pass
// (no section means no plan, and SWVERSION's default "0.0" is what an unread unit shows), so each missing
// part is a problem, as is a plan value that is not a byte. Each problem names the file, the section and
// the key (and the value).
struct FamilySettings
{
    QString settingsPath; // the product settings file read
    EepromPlan plan;
    SpecialLabel specialLabel;
    QString swVersion;
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
};
// Pelmo products (PE) read their plan by width and fan type code (see pelmoEepromPlan); other families ignore
// the two codes.
FamilySettings readFamilySettings(const QString &toNumberFile, const QString &deviceTypePath, const FamilyInfo &family,
                                  QStringView peWidthCode = {}, QStringView peFanTypeCode = {});

// The in-memory tables of the device-type file that intake and the code generator work with.
constexpr int kCodeListSize = 250;    // entries 200..249 stay empty
constexpr int kFamilySlots = kLastCodeFamily + 1; // slot = FamilyIndex 1..5; slot 0 unused

struct SubmodeCell
{
    QString text;       // TEXTMode
    QString configName; // CONFIGNAME
    int userAllowed = 0;
    int expertAllowed = 0;
};

class CodeTables
{
public:
    struct LoadResult
    {
        bool ok = true;
        QString error; // file, section, key and value of the first flag that is not a whole number
        QString fileProblem; // see fileProblem()
    };
    // Reads both code lists and the five family sections. All or nothing: a USERMode or EXPERTMode value
    // that is not a whole number leaves the tables as they were, so a half-read file never decides which
    // codes are offered. A missing file gives empty tables (every code refused).
    LoadResult load(const DeviceTypeFile &file);

    // Why the last load found no existing code at all (the file missing, unreadable, or without codes), so
    // that a refused code can be told apart from a file that offers none; empty when codes were read.
    QString fileProblem() const { return m_fileProblem; }
    // The device-type file of the last load.
    QString path() const { return m_path; }

    // Exact, case-sensitive comparison with the 250 entries.
    bool findExpertCode(const QString &code) const;
    bool findUserCode(const QString &code) const;

    const SubmodeCell &cell(int familyIndex, int mode, int submode) const;
    // The code generator's list text of mode 0..15 (empty for 0).
    static QString modeText(int mode);

    struct WriteResult
    {
        bool ok = false;
        int userMatches = 0;
        int expertMatches = 0;
        QString caption; // "P" + user matches + " q" + expert matches
        QString error;
    };
    // "Write Ini file": puts the built-in submode texts into the five family sections of the file at path,
    // with each code and its flags, in one write (other sections and keys stay as they are). The tables
    // keep the regenerated values; when the file cannot be written, neither changes.
    WriteResult writeFamilySections(const QString &path);
    // The built-in submode text of mode 0..15, submode 1..6 (empty elsewhere).
    static QString builtInSubmodeText(int mode, int submode);

private:
    using FamilyCells = std::array<std::array<SubmodeCell, kSubmodeCount>, kModeCount>;
    std::array<QString, kCodeListSize> m_expertCodes;
    std::array<QString, kCodeListSize> m_userCodes;
    std::array<FamilyCells, kFamilySlots> m_cells;
    QString m_fileProblem;
    QString m_path;
};

// Section "PATH" of setings.ini: the network folders of production records and TO-number files.
struct ServerFolders
{
    QString logfileDir = QStringLiteral("c:\\"); // sServerLogfileDir
    QString toNumberDir = QStringLiteral("c:\\"); // sServerTONrDir
    static ServerFolders read(const QString &settingsPath);
};

} // namespace vc

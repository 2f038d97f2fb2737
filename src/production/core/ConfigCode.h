#pragma once
// Configuration codes: the eight characters on every product that name its family, the operating mode of
// its controller and a submode, e.g. "MXC.DV22":
//
//     M X C . D V 2 2
//     ^^^^^^^ ^^^ ^ ^-- submode digit "0".."6"
//     prefix  |   +---- mode digit, one upper-case hexadecimal digit "0".."F"
//             +-------- family code (table below)
//
// Codes are compared as they are: "mxc.dv22" or "MXC.DV22 " is not a code. The family, mode and sensor
// tables are the product range's facts that intake, the sequences, the labels and the code generator share.
// The family table (families()) is the one list of families: every other per-family table (the sequence
// profiles, intake's rows, the production window's pages, the language file's sensor texts) has a row for
// exactly the families it says, which tst_familytable checks.

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace vc {

// The number every production part uses for a family; also the production window's page index.
enum FamilyIndex : int { NoFamily = 0, FamilySO = 1, FamilyDV = 2, FamilyMI = 3, FamilyNV = 4, FamilyPE = 5, FamilyKV = 6 };

struct FamilyInfo
{
    int index;              // FamilyIndex
    const char *code;       // positions 5..6 of a configuration code
    const char *section;    // its section in the device-type file
    const char *displayName; // shown by the code generator; empty where the generator does not offer it
    const char *labelSection; // section of its label offsets
    // How far the production line takes a product of the family once its code is scanned.
    enum class Reach {
        OrderNumber, // nothing but the order number selected for the next scan
        Intake,      // intake and the label; no sequence
        Sequence,    // intake, then the family's production sequence (its page and its FamilyProfile)
    };
    Reach reach;
    bool hasSequence() const { return reach == Reach::Sequence; }
};

// SO, DV, MI, NV, PE, KV in FamilyIndex order.
std::span<const FamilyInfo> families();
// nullptr for anything that is not a family.
const FamilyInfo *familyByIndex(int index);
const FamilyInfo *familyByCode(QStringView code);
// The five families whose sections the device-type file keeps per mode and submode (SO .. PE).
constexpr int kFirstCodeFamily = FamilySO;
constexpr int kLastCodeFamily = FamilyPE;

// What intake shows for a sensor: fitted (lime), missing (red), or not applicable (both panels white).
enum class SensorShown { Fitted, Missing, NotApplicable };

struct ModeInfo
{
    char digit;         // position 7 of a code
    int modeNumber;     // what the product is programmed with; the demonstration mode "0" is mode 1
    const char *listText;  // code generator list text; empty for the demonstration mode
    const char *panelText; // what intake shows for the mode
};

constexpr int kModeCount = 16; // mode digits 0..F; also the mode numbers 0..15 of the file's keys
// Indexed by the digit's value (0..15).
std::span<const ModeInfo, kModeCount> modes();
// The mode of a digit character; nullopt for anything but "0".."9", "A".."F".
std::optional<int> modeDigitValue(QChar digit);
// The digit of mode value 0..15 ("A" for 10).
QChar modeDigit(int mode);
SensorShown roomSensorShown(int familyIndex, int modeDigitValue);
SensorShown waterSensorShown(int modeDigitValue);

// The control panel and submode value a submode digit stands for; "0" is the family's default.
struct SubmodeSetting
{
    bool controlPanelFitted = false;
    int submodeValue = 1; // 1..3
};
// nullopt for a digit outside "0".."6", and for "0" of a family without a default (KV).
std::optional<SubmodeSetting> submodeSetting(int familyIndex, QChar digit);

constexpr int kSubmodeCount = 7; // submode digits 0..6

class ConfigCode
{
public:
    // The code, if text is exactly a well-formed code of a known family. Whether it is an existing code is
    // the device-type file's business (CodeTables::findExpertCode).
    static std::optional<ConfigCode> parse(QStringView text);
    // "MXC." + family code + mode digit + submode digit; mode 0..15, submode 0..6.
    static QString build(const FamilyInfo &family, int mode, int submode);

    const FamilyInfo &family() const { return *m_family; }
    int modeDigitValue() const { return m_mode; }     // 0..15
    int modeNumber() const;                           // as programmed: 1..15
    int submodeDigitValue() const { return m_submode; } // 0..6
    QString text() const { return build(*m_family, m_mode, m_submode); }

private:
    ConfigCode(const FamilyInfo *family, int mode, int submode) : m_family(family), m_mode(mode), m_submode(submode) {}
    const FamilyInfo *m_family;
    int m_mode;
    int m_submode;
};

} // namespace vc

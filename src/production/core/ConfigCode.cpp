/*
 * Holds the constant tables of families, modes and sensors and translates between the characters
 * of a configuration code and the numbers behind them. Parsing splits a text into a family row, a
 * mode value and a submode value, and building puts the same three back together, so a parsed code
 * gives its own text again. The look-ups report an unknown family or character with a null pointer
 * or nullopt, whereas the functions that take a mode value use its low four bits.
 */
#include "production/core/ConfigCode.h"

#include <array>

namespace vc {

namespace {

// The rows must stay in FamilyIndex order without gaps, because familyByIndex takes row index - 1.
constexpr std::array<FamilyInfo, 6> kFamilies{{
    {.index = FamilySO, .code = "SO", .section = "SOLEN", .displayName = "SOLEN", .labelSection = "SO",
     .reach = FamilyInfo::Reach::Sequence},
    {.index = FamilyDV, .code = "DV", .section = "DV", .displayName = "Duvan", .labelSection = "DV",
     .reach = FamilyInfo::Reach::Sequence},
    {.index = FamilyMI, .code = "MI", .section = "MIRAT", .displayName = "MIRAT", .labelSection = "MI",
     .reach = FamilyInfo::Reach::Sequence},
    {.index = FamilyNV, .code = "NV", .section = "NIRVELDV", .displayName = "Nirvel DV", .labelSection = "NV",
     .reach = FamilyInfo::Reach::OrderNumber},
    {.index = FamilyPE, .code = "PE", .section = "PELMO", .displayName = "PELMO", .labelSection = "PE",
     .reach = FamilyInfo::Reach::Sequence},
    {.index = FamilyKV, .code = "KV", .section = "KVB", .displayName = "", .labelSection = "KVB",
     .reach = FamilyInfo::Reach::Intake},
}};

// The list texts and intake's texts differ in modes 9 and F only.
constexpr std::array<ModeInfo, kModeCount> kModes{{
    {'0', 1, "", "0 : DEMO"},
    {'1', 1, "1 : AAN/UIT", "1 : AAN/UIT"},
    {'2', 2, "2 : AAN/UIT", "2 : AAN/UIT"},
    {'3', 3, "3 : AAN/UIT", "3 : AAN/UIT"},
    {'4', 4, "4 : AAN/UIT", "4 : AAN/UIT"},
    {'5', 5, "5 : 0-10V input (BMS)", "5 : 0-10V input (BMS)"},
    {'6', 6, "6 : 0-10V input (BMS)", "6 : 0-10V input (BMS)"},
    {'7', 7, "7 : 0-10V input (BMS)", "7 : 0-10V input (BMS)"},
    {'8', 8, "8 : KVB MODE", "8 : KVB MODE"},
    {'9', 9, "9 : FRESH MODE", "9 : FRESHMODE"},
    {'A', 10, "A : KOELBALK 1", "A : KOELBALK 1"},
    {'B', 11, "B : AUTO MODE", "B : AUTO MODE"},
    {'C', 12, "C : AUTO MODE", "C : AUTO MODE"},
    {'D', 13, "D : KOELBALK 2", "D : KOELBALK 2"},
    {'E', 14, "E : N/A", "E : N/A"},
    {'F', 15, "F : n/A", "F : N/A"},
}};

using S = SensorShown;
// Per mode digit; the room sensor of mode 0 and 7 depends on the family (roomSensorShown).
constexpr std::array<S, kModeCount> kRoom{S::NotApplicable, S::NotApplicable, S::NotApplicable, S::NotApplicable,
                                          S::NotApplicable, S::NotApplicable, S::NotApplicable, S::Fitted,
                                          S::Fitted,        S::Missing,       S::NotApplicable, S::Fitted,
                                          S::Fitted,        S::NotApplicable, S::NotApplicable, S::NotApplicable};
// Indexed by the mode digit's value: A is entry 10. Unlike the room sensor, no entry depends on
// the family.
constexpr std::array<S, kModeCount> kWater{S::Fitted,  S::Missing, S::Fitted, S::Missing,
                                           S::Fitted,  S::Missing, S::Fitted, S::Fitted,
                                           S::Fitted,  S::Missing, S::Fitted, S::Fitted,
                                           S::Fitted,  S::Fitted,  S::NotApplicable, S::NotApplicable};

const QLatin1StringView kPrefix("MXC.");

} // namespace

std::span<const FamilyInfo> families()
{
    return kFamilies;
}

const FamilyInfo *familyByIndex(int index)
{
    // NoFamily (0) and anything above KV give nullptr, so callers can pass an unchecked index.
    return index >= FamilySO && index <= FamilyKV ? &kFamilies[index - 1] : nullptr;
}

const FamilyInfo *familyByCode(QStringView code)
{
    for (const FamilyInfo &f : kFamilies) {
        // An exact, case-sensitive comparison: "dv" finds no family.
        if (code == QLatin1StringView(f.code))
            return &f;
    }
    return nullptr;
}

std::span<const ModeInfo, kModeCount> modes()
{
    return kModes;
}

std::optional<int> modeDigitValue(QChar digit)
{
    const char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9')
        return int(c - u'0');
    // Lower-case letters are refused, in line with codes being compared as they are.
    if (c >= u'A' && c <= u'F')
        return int(c - u'A') + 10;
    return std::nullopt;
}

QChar modeDigit(int mode)
{
    // The mask keeps the index inside the table; 16 would wrap to digit "0" instead of reading
    // past the end.
    return QLatin1Char(kModes[size_t(mode & 15)].digit);
}

SensorShown roomSensorShown(int familyIndex, int digitValue)
{
    // The family exceptions come before the table, whose entries for modes 0 and 7 hold for the
    // remaining families. Mode 7 is Missing for DV and Fitted for the others.
    if (digitValue == 0)
        return familyIndex == FamilySO || familyIndex == FamilyPE ? S::Fitted : S::NotApplicable;
    if (digitValue == 7 && familyIndex == FamilyDV)
        return S::Missing;
    return kRoom[size_t(digitValue & 15)];
}

SensorShown waterSensorShown(int digitValue)
{
    return kWater[size_t(digitValue & 15)];
}

std::optional<SubmodeSetting> submodeSetting(int familyIndex, QChar digit)
{
    const char16_t c = digit.unicode();
    if (c >= u'1' && c <= u'3')
        return SubmodeSetting{false, int(c - u'0')};
    // Digits 4..6 are submodes 1..3 with a control panel: "5" gives a fitted panel and submode 2.
    if (c >= u'4' && c <= u'6')
        return SubmodeSetting{true, int(c - u'3')};
    if (c != u'0')
        return std::nullopt;
    // Only "0" gets here, and its meaning depends on the family: SO takes what "5" means, PE what
    // "4" means, and DV, MI and NV what "1" means.
    switch (familyIndex) {
    case FamilySO:
        return SubmodeSetting{true, 2};
    case FamilyDV:
    case FamilyMI:
    case FamilyNV:
        return SubmodeSetting{false, 1};
    case FamilyPE:
        return SubmodeSetting{true, 1};
    default:
        return std::nullopt;
    }
}

std::optional<ConfigCode> ConfigCode::parse(QStringView text)
{
    // The length is checked first, so the fixed positions read below exist. For "MXC.DV22" they
    // are "DV", "2" and "2".
    if (text.size() != 8 || !text.startsWith(kPrefix))
        return std::nullopt;
    const FamilyInfo *family = familyByCode(text.mid(4, 2));
    const std::optional<int> mode = vc::modeDigitValue(text[6]);
    const char16_t sub = text[7].unicode();
    if (!family || !mode || sub < u'0' || sub > u'6')
        return std::nullopt;
    return ConfigCode(family, *mode, int(sub - u'0'));
}

// Does not check whether the code exists. The mode is masked to 0..15 and the submode reduced to
// its last decimal digit, which keeps the result at eight characters for a two-letter family code.
QString ConfigCode::build(const FamilyInfo &family, int mode, int submode)
{
    QString code = kPrefix + QLatin1StringView(family.code);
    code += modeDigit(mode);
    code += QChar(u'0' + (submode % 10));
    return code;
}

int ConfigCode::modeNumber() const
{
    // The programmed number differs from the digit's value for mode "0" only, which is programmed
    // as 1.
    return kModes[size_t(m_mode)].modeNumber;
}

} // namespace vc

/*
 * Turns a series of clicks into a configuration code, each step filling the lists that the next
 * one picks from: family, control panel, mode, submode. All results land in m_state, which the
 * page shows; only the chosen mode is kept apart, in m_mode. A click that does not fit the steps
 * before it is ignored and leaves the state as it was.
 */
#include "production/core/CodeGenerator.h"

#include <span>

namespace vc {

namespace {

// The item's number: the first character when the second is a blank.
std::optional<int> leadingDigit(const QString &item)
{
    // "4 : AAN/UIT" gives 4, while "12 : x" gives nothing because its second character is not a
    // blank.
    if (item.size() < 2 || item[1] != u' ')
        return std::nullopt;
    return modeDigitValue(item[0]);
}

} // namespace

void CodeGenerator::chooseFamily(int familyIndex)
{
    const FamilyInfo *family = familyByIndex(familyIndex);
    // KV is a known family but lies past the last code family, so it is refused here too.
    if (!family || familyIndex > kLastCodeFamily)
        return;
    m_state.modeItems.clear();
    m_state.submodeItems.clear();
    // Until a mode is picked again, -1 makes chooseSubmode ignore clicks.
    m_mode = -1;
    // Whatever the file offers for other modes, the line builds only these.
    static constexpr int kPelmoModes[] = {4, 12};
    static constexpr int kOtherModes[] = {1, 2, 7, 11};
    const std::span<const int> offered = familyIndex == FamilyPE ? std::span<const int>(kPelmoModes)
                                                                 : std::span<const int>(kOtherModes);
    for (int m : offered)
        m_state.modeItems.append(CodeTables::modeText(m));
    m_state.familyIndex = familyIndex;
    m_state.familyCaption = QLatin1StringView(family->displayName);
    m_state.controlPanelChoice = familyIndex == FamilySO || familyIndex == FamilyNV || familyIndex == FamilyPE;
    m_state.bedShade = PanelShade::White;
    m_state.geenBedShade = PanelShade::White;
    m_state.controlPanelFitted = false;
}

void CodeGenerator::chooseControlPanel(bool fitted)
{
    // The submodes listed belong to the other panel choice; the next chooseMode lists the right
    // ones.
    m_state.submodeItems.clear();
    m_state.controlPanelFitted = fitted;
    m_state.bedShade = fitted ? PanelShade::Lime : PanelShade::White;
    m_state.geenBedShade = fitted ? PanelShade::White : PanelShade::Red;
}

void CodeGenerator::chooseMode(const QString &item)
{
    const std::optional<int> mode = leadingDigit(item);
    if (!mode || *mode == 0)
        return;
    m_mode = *mode;
    m_state.submodeItems.clear();
    // Submodes 4..6 belong to a fitted panel, 1..3 to none.
    const int first = m_state.controlPanelFitted ? 4 : 1;
    for (int s = first; s < first + 3; ++s) {
        const SubmodeCell &c = m_tables.cell(m_state.familyIndex, m_mode, s);
        if (c.expertAllowed != 0)
            m_state.submodeItems.append(c.text);
    }
}

void CodeGenerator::chooseSubmode(const QString &item)
{
    const std::optional<int> digit = leadingDigit(item);
    const FamilyInfo *family = familyByIndex(m_state.familyIndex);
    if (!digit || *digit < 1 || *digit > 3 || !family || m_mode < 0)
        return;
    // The list texts count 1..3 in both cases, so a fitted panel adds 3: DV, mode 2, item "2 "
    // gives MXC.DV22 without a panel and MXC.DV25 with one.
    const QString code = ConfigCode::build(*family, m_mode, *digit + (m_state.controlPanelFitted ? 3 : 0));
    if (m_tables.findExpertCode(code)) {
        m_state.generatedCode = code;
        m_state.generatedShade = PanelShade::White;
    } else {
        m_state.generatedCode = QLatin1StringView(kNoCode);
        m_state.generatedShade = PanelShade::Red;
    }
}

} // namespace vc

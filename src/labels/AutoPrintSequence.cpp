#include "labels/AutoPrintSequence.h"

namespace vc {

std::optional<AutoPrintSequence::Page> AutoPrintSequence::page() const
{
    if (m_special)
        return Page::Osnel;
    return LabelWindowSeam::pageOfFamily(m_familyIndex);
}

void AutoPrintSequence::tick()
{
    if (m_step < 1 || m_step > 4)
        return;
    const std::optional<Page> target = page();
    if (!target)
        return;
    switch (m_step) {
    case 1:
        m_actions.selectPage(*target);
        m_step = 2;
        break;
    case 2:
        m_actions.compose(*target);
        m_step = 3;
        break;
    case 3:
        // The step moves on before printing, so a print that fails or takes long never repeats.
        m_step = 4;
        if (m_actions.printingEnabled())
            m_actions.print(*target);
        break;
    case 4:
        // A print still running keeps the window up: its failure is told while the operator can still act.
        if (m_actions.windowVisible() && !(m_actions.printing && m_actions.printing())
            && m_actions.finishWithoutOperator && m_actions.finishWithoutOperator())
            m_actions.finish();
        break;
    }
}

} // namespace vc

#pragma once
// The label window's automatic make-and-print, one step per tick of its 500 ms timer:
//
//   step 0  idle
//   step 1  select the page ............................................. -> 2
//   step 2  compose the label (at least one tick after selecting, so the page is painted) -> 3
//   step 3  step := 4 first, then print if "Enable printing" is checked  -> 4
//   step 4  window visible, no print job still running and finishWithoutOperator() -> finish ("Printing OK":
//           step 0, window hidden)
//           otherwise stay at 4; the operator may make and print again and ends with "Printing OK"
//
// The page is the special label's in special-label mode, else the family's page (FamilyIndex 1..5). A
// booster order (KV) has no page here: the sequence stays at step 1 until the operator ends it.
// A printing failure does not stop the sequence; the window reports it.

#include "common/WindowSeams.h"

#include <functional>
#include <optional>

namespace vc {

class AutoPrintSequence
{
public:
    using Page = LabelWindowSeam::Page;
    struct Actions
    {
        std::function<void(Page)> selectPage;
        std::function<void(Page)> compose;
        std::function<void(Page)> print;
        std::function<bool()> printingEnabled;
        std::function<bool()> windowVisible;
        std::function<bool()> printing; // a print job started by the sequence has not ended yet
        std::function<bool()> finishWithoutOperator;
        std::function<void()> finish;
    };

    explicit AutoPrintSequence(Actions actions) : m_actions(std::move(actions)) {}

    int step() const { return m_step; }
    void setStep(int step) { m_step = step; }
    void setFamilyIndex(int familyIndex) { m_familyIndex = familyIndex; }
    int familyIndex() const { return m_familyIndex; }
    void setSpecialLabelMode(bool on) { m_special = on; }
    bool specialLabelMode() const { return m_special; }
    void setFinishWithoutOperator(std::function<bool()> f) { m_actions.finishWithoutOperator = std::move(f); }

    // The page the sequence works on now; none for a booster order.
    std::optional<Page> page() const;
    // One timer tick.
    void tick();

private:
    Actions m_actions;
    int m_step = 0;
    int m_familyIndex = 0;
    bool m_special = false;
};

} // namespace vc

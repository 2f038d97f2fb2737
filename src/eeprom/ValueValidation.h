#pragma once
// Range checks of the settings editor's edit fields. A field's Tag names its class; the class gives the
// allowed range and the text length. While typing a field is only marked as edited; on leaving it (and for
// the whole page after every refill) an out-of-range value is replaced by the nearer bound and marked
// yellow, and a text that is not a number by the class minimum. Invalid input is never reported in a box.

#include "eeprom/KvbPage.h"

namespace vc {

struct RangeClass
{
    double minimum;
    double maximum;
    int maxLength;
};

// Whole-number classes (the page's 101..105, and the others of the program's settings pages).
RangeClass wholeNumberClass(int tag);
// One-decimal classes; the same Tag means a different class here (101 is 0.1..5.0).
RangeClass oneDecimalClass(int tag);

// "Minimum value = 5\r\nMaximum value = 45" (whole) or "... = 0.1 ... = 5.0" (one decimal).
QString rangeHint(const RangeClass &range, bool oneDecimal);

// onExit false: typing check (salmon). onExit true: clamping check.
void checkWholeNumber(EditState &field, int tag, bool onExit);
void checkOneDecimal(EditState &field, int tag, bool onExit);

// The check a field's own events run: the right checker for the field's kind. Leaving a field checks
// nothing while the demo table is loaded; typing always marks it. Unknown names and check boxes are ignored.
void checkKvbField(KvbPageState &page, const QString &name, bool onExit, bool demoTableLoaded);

// Clamping check of the whole page, in the page's order; nothing while the demo table is loaded.
void checkKvbPage(KvbPageState &page, bool demoTableLoaded);

// Opening a table file of this name switches the clamping off (any letter case).
bool isDemoTableName(const QString &listName);

} // namespace vc

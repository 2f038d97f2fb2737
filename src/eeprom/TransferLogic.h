#pragma once
// The plain parts of moving parameters between the editor and a unit: the progress line, the value a +/-
// button steps a selector to, and the report of written values against what the unit read back (the
// frames and the comparison rule are the link's, link/PcFrames.h and link/EepromTransfer.h).

#include "eeprom/KvbPage.h"

#include <QString>
#include <QStringList>

#include <span>

namespace vc {

// The writer remembers parameters 0..998.
constexpr int kWrittenValueCount = 999;

// Index and value as they appear in a write frame, for the progress line.
QString writeProgressLine(int index, double value);

// The +/- buttons: Tag div 1000 is the action (1 down, 2 up, 0 none), Tag mod 1000 the parameter.
struct SelectorStep
{
    int action;
    int index;
    static SelectorStep fromTag(int tag) { return {tag / 1000, tag % 1000}; }
    // Highest value the selector may take: 8 positions for index 6, 7 for index 98, 255 otherwise.
    int upperBound() const { return index == 6 ? 8 : index == 98 ? 7 : 255; }
    // The value after the step: down stops at 1, up at the upper bound.
    float apply(float value) const;
};

// Per index, 1 where the unit's answer arrived in the last listing (UnitRecord::eepromRead).
using ReadMarks = std::span<const quint8, kEepromSize>;

struct VerifyReport
{
    QStringList lines; // one per compared index, in index order
    int differences = 0;
};
// Compares, for every index 0..998 in the write set, the value remembered at the write with the image
// value read back (exactly). An index whose value did not come back is a difference whatever the image
// holds, shown as "---": the image may still hold what the PC put there.
VerifyReport compareWrittenValues(std::span<const quint8, kEepromSize> present,
                                  std::span<const int, kWrittenValueCount> written, EepromView image,
                                  ReadMarks read);

// The parameters the booster page shows (fields, check boxes and the two selectors) whose value did not
// come back, in index order.
QList<int> unreadPageIndices(ReadMarks read);

} // namespace vc

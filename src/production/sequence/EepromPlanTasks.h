#pragma once
// The two EEPROM tasks of the programming, apart from the sequence so they can be timed on their own: write
// every planned address, and read the whole EEPROM back and compare it with what must be there. Both go
// through the link's EEPROM transfers with the production line's parameters.
//
// Both run under the caller's stop token and return as soon as it is stopped; the caller tells a stop from
// a failure by its own token.

#include "common/Waits.h"
#include "link/EepromTransfer.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <array>

namespace vc {

class LinkSession;

using EepromValues = std::array<int, 1000>;

// Writes every address with a value >= 0, in address order, each repeated every 100 ms until acknowledged
// (7 s each at most). False when stopped or when the writes took longer than limitMs.
QCoro::Task<bool> writeEepromPlan(LinkSession &link, EepromValues plan, qint64 limitMs, StopToken stop);

struct ReadBackResult
{
    enum class Verdict { Agreed, Differs, NoListing };
    Verdict verdict = Verdict::NoListing;
    // One line per disagreeing address, newest (highest address) first:
    // address + " : " + value read + " in product moet zijn : " + value expected.
    QStringList errorLines;
    // The same disagreeing addresses in address order, with the value planned and the value read.
    QList<ListingComparison::Verdict> differences;
    bool agreed() const { return verdict == Verdict::Agreed; }
};

// Asks for the EEPROM listing of the unit (again while nothing answers) and compares the whole of it with
// expected once it is complete. Address 0 always agrees; address 254 agrees with anything but the erased 255.
// One disagreeing address is tolerated (it is listed); two or more are not. NoListing when the listing did
// not complete within limitMs.
QCoro::Task<ReadBackResult> verifyEepromPlan(LinkSession &link, EepromValues expected, qint64 limitMs,
                                             StopToken stop);

} // namespace vc

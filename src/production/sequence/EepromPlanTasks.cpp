/*
 * Writes a plan of EEPROM values to a unit and reads the memory back to compare it with the
 * expected values. Both coroutines take their values by copy, so the caller's array may go while
 * they are suspended. Neither throws away the reason for a stop: the caller must look at its own
 * token to tell one from a failure.
 */
#include "production/sequence/EepromPlanTasks.h"

#include "common/NumberFormat.h"
#include "link/LinkSession.h"

namespace vc {

QCoro::Task<bool> writeEepromPlan(LinkSession &link, EepromValues plan, qint64 limitMs, StopToken stop)
{
    // A negative value in the plan means the address is not to be written; 0 is a real value and
    // is written.
    const auto valueAt = [plan](int address) -> std::optional<double> {
        const int value = plan[size_t(address)];
        return value < 0 ? std::nullopt : std::optional<double>(value);
    };
    auto write = link.eeprom().write(int(plan.size()), valueAt, EepromTransfer::WriteOptions::production(limitMs),
                                     stop);
    const EepromTransfer::WriteResult result = co_await write;
    co_return result.end == EepromTransfer::WriteResult::End::Written;
}

QCoro::Task<ReadBackResult> verifyEepromPlan(LinkSession &link, EepromValues expected, qint64 limitMs,
                                             StopToken stop)
{
    // The verdict starts as NoListing, so the early return below needs no assignment.
    ReadBackResult result;
    auto read = link.eeprom().readListing(EepromTransfer::ReadOptions::production(limitMs), stop);
    const EepromListing listing = co_await read;
    // The unit at the address that answered last is the one listed; without a record of it nothing was kept.
    if (!listing.complete() || !listing.hasRecord)
        co_return result;
    const ListingComparison c =
        compareListing(expected, listing.values, listing.arrived, ComparePolicy::production());
    for (const ListingComparison::Verdict &v : c.verdicts)
        if (v.listed)
            result.differences.append(v);
    for (const ListingComparison::Verdict &v : c.listedNewestFirst())
        result.errorLines << QString::number(v.address) + QStringLiteral(" : ")
                                 + fmt::formatFloat(QStringLiteral("0."), v.held)
                                 + QStringLiteral(" in product moet zijn : ") + QString::number(v.planned);
    // The verdict follows the comparison's own pass rule and not the list of differences, so a
    // result can be Agreed and still carry an error line.
    result.verdict = c.passed ? ReadBackResult::Verdict::Agreed : ReadBackResult::Verdict::Differs;
    co_return result;
}

} // namespace vc

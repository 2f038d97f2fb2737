/*
 * Writes and reads unit parameters over the link as coroutines, and judges a listing against a
 * plan. Requests go out through the session's commands, but results come back through DeviceState:
 * a read resets the flags and arrival marks there, sends its request, watches the flags until the
 * listing ends and copies out the current unit's values. compareListing takes such values with
 * their marks, and its policy decides how unread and special addresses count. The transfers test
 * their stop tokens after waiting, before they touch shared state again.
 */
#include "link/EepromTransfer.h"

#include "common/Waits.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"

#include <algorithm>

namespace vc {

// Gives 255 for each address that did not arrive, and for the whole image when the unit had no
// record, whatever values holds there.
std::array<float, kListingSize> EepromListing::erasedWhereUnread() const
{
    std::array<float, kListingSize> image;
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = hasRecord && arrived[i] ? values[i] : 255.0f;
    return image;
}

// Unread addresses are judged by the value the image holds, so the outcome depends on what the
// read put there beforehand.
ComparePolicy ComparePolicy::production()
{
    ComparePolicy p;
    p.unread = Unread::AsImage;
    return p;
}

ComparePolicy ComparePolicy::station()
{
    ComparePolicy p;
    p.unread = Unread::AsErased;
    p.list254 = false;
    p.wholeNumbers = true;
    return p;
}

// The strictest of the three: an unread address differs even if its held value matches, addresses
// 0 and 254 get no exemption, and a single difference fails the comparison.
ComparePolicy ComparePolicy::editor()
{
    ComparePolicy p;
    p.unread = Unread::Differs;
    p.address0Agrees = false;
    p.address254Set = false;
    p.tolerated = 0;
    return p;
}

QList<ListingComparison::Verdict> ListingComparison::listedNewestFirst() const
{
    QList<Verdict> out;
    for (auto it = verdicts.crbegin(); it != verdicts.crend(); ++it)
        if (it->listed)
            out << *it;
    return out;
}

ListingComparison compareListing(std::span<const int> plan, std::span<const float> values,
                                 std::span<const quint8> arrived, const ComparePolicy &policy,
                                 std::span<const quint8> only)
{
    ListingComparison c;
    // Addresses beyond the shorter of plan and values are not judged at all, whereas one beyond
    // the end of arrived counts as unread.
    const size_t n = std::min(plan.size(), values.size());
    for (size_t a = 0; a < n; ++a) {
        // An empty filter selects every address; a filter that is too short leaves out the
        // addresses past its end.
        if (!only.empty() && (a >= only.size() || !only[a]))
            continue;
        ListingComparison::Verdict v;
        v.address = int(a);
        v.planned = plan[a];
        v.arrived = a < arrived.size() && arrived[a];
        v.held = values[a];
        if (!v.arrived && policy.unread == ComparePolicy::Unread::AsErased)
            v.held = 255.0;
        // Drops the fraction before the exact comparison below: a held 12.9 agrees with a planned
        // 12 only under this option.
        if (policy.wholeNumbers)
            v.held = UnitRecord::truncToInt(v.held);
        const bool counts = v.arrived || policy.unread != ComparePolicy::Unread::Differs;
        // With address254Set, address 254 only has to hold something other than 255: planned 7 and
        // held 3 agree. An unread address under Differs fails first, so neither exemption can
        // rescue it.
        v.agrees = counts
                   && (v.held == double(v.planned) || (a == 0 && policy.address0Agrees)
                       || (a == 254 && policy.address254Set && v.held != 255.0));
        // Leaving 254 out of the list does not excuse it: it still counts as differing and can
        // fail the comparison.
        v.listed = !v.agrees && (a != 254 || policy.list254);
        if (v.agrees)
            ++c.agreeing;
        else
            ++c.differing;
        c.verdicts << v;
    }
    c.passed = c.differing <= policy.tolerated;
    return c;
}

// An unanswered write does not end the run; the remaining addresses are still tried until the time
// limit.
EepromTransfer::WriteOptions EepromTransfer::WriteOptions::production(qint64 limitMs)
{
    WriteOptions o;
    o.repeatMs = 100;
    o.limitMs = limitMs;
    o.endAtUnanswered = false;
    return o;
}

EepromTransfer::WriteOptions EepromTransfer::WriteOptions::station()
{
    WriteOptions o;
    o.repeatMs = 100;
    o.pauseMs = 100;
    return o;
}

EepromTransfer::WriteOptions EepromTransfer::WriteOptions::editor()
{
    WriteOptions o;
    o.toLastUnit = true;
    o.repeatMs = 300;
    return o;
}

// Fills the current unit's image with 255 before asking, so that a comparison using AsImage sees
// lost answers as 255 and not as older values.
EepromTransfer::ReadOptions EepromTransfer::ReadOptions::production(qint64 limitMs)
{
    ReadOptions o;
    o.limitMs = limitMs;
    o.forget = Forget::CurrentUnitErased;
    return o;
}

EepromTransfer::ReadOptions EepromTransfer::ReadOptions::station(qint64 limitMs)
{
    ReadOptions o;
    o.limitMs = limitMs;
    return o;
}

// The positive repeat time selects the round-based wait in readListing. After the answer it lasts
// at most about 51.1 s: 100 ms to settle, then 51 rounds of 1000 ms.
EepromTransfer::ReadOptions EepromTransfer::ReadOptions::editor()
{
    ReadOptions o;
    o.toLastUnit = true;
    o.repeatMs = 800;
    o.settleMs = 100;
    o.rounds = 51;
    o.roundMs = 1000;
    return o;
}

EepromTransfer::EepromTransfer(LinkSession &link, QObject *parent)
    : QObject(parent), m_link(link), m_state(link.state())
{
}

EepromTransfer::~EepromTransfer() = default;

namespace {

pcframe::Destination destination(const DeviceState &state, bool toLastUnit)
{
    return toLastUnit ? pcframe::Destination::unit(state.lastSourceAddress, state.frameKindChar)
                      : pcframe::Destination::all();
}

} // namespace

// Sends one address at a time and waits for its answer before the next. An address for which
// valueAt gives nothing is skipped without a frame, a callback or a pause.
QCoro::Task<EepromTransfer::WriteResult> EepromTransfer::write(int count, ValueAt valueAt, WriteOptions options,
                                                                 StopToken stop)
{
    const StopToken alive = m_scope.token();
    WriteResult result;
    const qint64 start = Clock::instance().nowMs();
    for (int address = 0; address < count; ++address) {
        if (options.cancelled && options.cancelled()) {
            result.end = WriteResult::End::Cancelled;
            co_return result;
        }
        const std::optional<double> value = valueAt(address);
        if (!value)
            continue;
        // The destination is worked out anew for each write, so with toLastUnit it follows the
        // unit heard last, even within one run.
        const QString frame = pcframe::eepromWrite(address, *value, destination(m_state, options.toLastUnit));
        if (options.sending)
            options.sending(address, *value, frame);
        // Cleared by the decoder with the "<OK>" that acknowledges it.
        m_state.writeAckPending = 1;
        ++result.sent;
        auto ask = m_link.commands().WriteSetRepeatDelayAndCheckTimeout(frame, options.repeatMs, stop);
        const bool answered = co_await ask;
        if (alive.stopRequested() || stop.stopRequested()) {
            result.end = WriteResult::End::Stopped;
            co_return result;
        }
        // No acknowledgement came to clear the flag, so it is taken back here and does not stay
        // pending after the write was given up.
        if (!answered)
            m_state.writeAckPending = 0;
        if (options.done)
            options.done(address, answered);
        if (options.pauseMs > 0) {
            const bool slept = co_await sleepFor(options.pauseMs, stop, alive);
            if (!slept) {
                result.end = WriteResult::End::Stopped;
                co_return result;
            }
        }
        // Tested after the done callback and the pause, so the caller has already been told about
        // the address that ends the run.
        if (!answered && options.endAtUnanswered) {
            result.end = WriteResult::End::Unanswered;
            result.unansweredAddress = address;
            co_return result;
        }
        // Checked only between writes: one under way is finished first, and the run may overshoot
        // the limit by its duration. A negative limit means none.
        if (options.limitMs >= 0 && Clock::instance().nowMs() - start > options.limitMs) {
            result.end = WriteResult::End::TimeUp;
            co_return result;
        }
    }
    co_return result;
}

// Raises the same flag as a read does, but sends nothing and leaves the earlier marks and end flag
// alone.
void EepromTransfer::expectListing()
{
    m_state.eepromDumpActive = 1;
}

// Takes a copy, so frames decoded later do not change a listing already handed out. The unit is
// the one current at this moment, which need not be the one current when the read began.
EepromListing EepromTransfer::listingNow(EepromListing::End end) const
{
    EepromListing listing;
    listing.end = end;
    listing.address = m_state.currentAddress;
    if (const UnitRecord *unit = m_state.currentUnit()) {
        listing.hasRecord = true;
        std::copy_n(unit->eeprom.begin(), kListingSize, listing.values.begin());
        std::copy_n(unit->eepromRead.begin(), kListingSize, listing.arrived.begin());
    }
    return listing;
}

// Works in two ways: without a repeat time it asks again until the listing starts or the deadline
// passes; with one it sends a single repeated command and then waits in rounds. The line token
// matters only to the second.
QCoro::Task<EepromListing> EepromTransfer::readListing(ReadOptions options, StopToken stop, StopToken line)
{
    const StopToken alive = m_scope.token();
    // Captures nothing, so it can still build the result after the transfer's own scope has been
    // stopped.
    const auto stopped = [] {
        EepromListing l;
        l.end = EepromListing::End::Stopped;
        return l;
    };
    const QString frame = pcframe::eepromListing(destination(m_state, options.toLastUnit));
    const bool scheduled = options.repeatMs <= 0;

    // Only what this read brings counts: a value left from an earlier listing (or an earlier unit) must
    // never pass for the unit's.
    if (scheduled)
        m_state.eepromDumpDone = 0;
    if (options.forget == ReadOptions::Forget::CurrentUnitErased) {
        if (UnitRecord *unit = m_state.currentUnit()) {
            unit->eeprom.fill(255.0f);
            unit->clearEepromRead();
        }
    } else {
        // Clears the marks of every unit but keeps the values, so only arrived tells old from new
        // afterwards.
        for (UnitRecord &unit : m_state.units)
            unit.clearEepromRead();
    }
    m_state.eepromAnswerSeen = false;
    // Cleared before asking: a listing that ends quickly must not be missed.
    m_state.eepromEndSeen = false;
    const DeviceState *state = &m_state;
    const auto ended = [state] { return state->eepromEndSeen; };

    if (scheduled) {
        const qint64 deadline = Clock::instance().nowMs() + options.limitMs;
        // With a limit of 0 the loop is not entered: nothing is sent and the result is Incomplete.
        while (Clock::instance().nowMs() < deadline && !stop.stopRequested()) {
            // Asked again only while nothing of the listing has come: a listing under way is waited for.
            if (!m_state.eepromAnswerSeen) {
                m_link.setCommunicationSwitch(false);
                m_state.eepromDumpActive = 1;
                if (options.sending)
                    options.sending(frame);
                auto ask = m_link.commands().WriteAndCheckTimeout(frame, stop);
                co_await ask;
                if (alive.stopRequested())
                    co_return stopped();
            }
            // Once something has come, the rest is awaited up to the common deadline, woken by the
            // decoder's notifier; the time spent asking is not added on top.
            if (m_state.eepromAnswerSeen && !stop.stopRequested()) {
                auto wait = waitUntil(ended, deadline, m_link.decoder().notifier(), stop, alive);
                co_await wait;
                if (alive.stopRequested())
                    co_return stopped();
            }
            if (stop.stopRequested())
                break;
            // Looked at before the loop tests the clock again, so a listing that ended right at
            // the deadline still counts as complete.
            if (m_state.eepromEndSeen)
                co_return listingNow(EepromListing::End::Complete);
        }
        if (stop.stopRequested())
            co_return stopped();
        m_state.eepromDumpActive = 0;
        co_return listingNow(EepromListing::End::Incomplete);
    }

    m_state.eepromDumpActive = 1;
    if (options.sending)
        options.sending(frame);
    auto ask = m_link.commands().WriteSetRepeatDelayAndCheckTimeout(frame, options.repeatMs, stop);
    const bool sent = co_await ask;
    if (alive.stopRequested() || stop.stopRequested())
        co_return stopped();
    // The result still carries the image, but after the clearing above its marks show only what
    // arrived during this read.
    if (!sent) {
        m_state.eepromDumpActive = 0;
        co_return listingNow(EepromListing::End::NoAnswer);
    }
    if (options.answered)
        options.answered();

    // The pauses end with the caller's line too; without one, with the session's.
    const StopToken lineToken = line.stoppable() ? line : m_link.lineToken();
    // The outcome is ignored on purpose: a lost line merely cuts the pause short and skips the
    // rounds, and what has arrived is still returned, whereas a stop gives an empty result.
    co_await sleepFor(options.settleMs, stop, lineToken);
    if (alive.stopRequested() || stop.stopRequested())
        co_return stopped();
    for (int round = 0; round < options.rounds && !lineToken.stopRequested(); ++round) {
        if (options.roundStarts)
            options.roundStarts(round);
        // Each round is slept in full before the end flag is read: a listing that ends 300 ms into
        // a 1000 ms round is noticed 700 ms later.
        co_await sleepFor(options.roundMs, stop, lineToken);
        if (alive.stopRequested() || stop.stopRequested())
            co_return stopped();
        const bool keepWaiting = !options.keepWaiting || options.keepWaiting();
        if (m_state.eepromEndSeen || !keepWaiting)
            break;
    }
    m_state.eepromDumpActive = 0;
    co_return listingNow(m_state.eepromEndSeen ? EepromListing::End::Complete : EepromListing::End::Incomplete);
}

} // namespace vc

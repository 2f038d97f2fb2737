/*
 * Sends frames on the line and waits, as coroutines, for the flags that decoded answers raise in
 * the shared DeviceState. Each operation first yields, so frames already received are decoded,
 * then clears answerReceived, so an old answer cannot pass for a new one. The waits sleep on
 * m_wake, which both the decoder's notifier and the abort notifier raise. The caller's token and
 * this object's own scope token are tested after each wait, before the line is used again.
 */
#include "link/LinkCommands.h"

#include "link/LineTransport.h"


namespace vc {

LinkCommands::LinkCommands(DeviceState &state, LineTransport &serial, const Notifier *answers, QObject *parent)
    : QObject(parent), m_state(state), m_serial(serial)
{
    if (answers)
        connect(answers, &Notifier::changed, &m_wake, &Notifier::notify);
}

void LinkCommands::setAbortCheck(std::function<bool()> aborted, const Notifier *changed)
{
    // Without this, a notifier given earlier would go on waking the waits after its check was
    // replaced.
    disconnect(m_abortConnection);
    m_aborted = std::move(aborted);
    if (changed)
        m_abortConnection = connect(changed, &Notifier::changed, &m_wake, &Notifier::notify);
}

QCoro::Task<bool> LinkCommands::WriteAndCheckTimeout(QString frame, StopToken stop)
{
    // Taken before the first suspension: the copy lives in the coroutine, so it can be tested
    // afterwards without reading this object.
    const StopToken alive = m_scope.token();
    // Frames already received are decoded before the flag is cleared.
    const bool stopped = co_await WakeUp::yield(stop, alive);
    if (stopped)
        co_return false;
    m_state.answerReceived = false;
    Clock &clock = Clock::instance();
    const qint64 start = clock.nowMs();
    const auto answered = [this] { return m_state.answerReceived; };

    // Rounds of 100 ms; the frame goes out in rounds 0, 5, 10 and 20.
    for (int round : {0, 5, 10, 20}) {
        const bool answeredNow = co_await waitUntil(answered, start + qint64(round) * kRoundMs, &m_wake, stop, alive);
        if (answeredNow)
            co_return true;
        // A false wait means either that the round's time came or that a token stopped; only the
        // first may send.
        if (stop.stopRequested() || alive.stopRequested())
            co_return false;
        m_serial.SendFrame(frame);
    }
    co_return co_await waitUntil(answered, start + kWriteTimeoutMs, &m_wake, stop, alive);
}

QCoro::Task<bool> LinkCommands::repeatUntil(QString frame, int delayMs, bool DeviceState::*flag, StopToken stop)
{
    const StopToken alive = m_scope.token();
    const bool stopped = co_await WakeUp::yield(stop, alive);
    if (stopped)
        co_return false;
    m_state.answerReceived = false;
    Clock &clock = Clock::instance();
    const qint64 start = clock.nowMs();
    const auto done = [this, flag] { return m_state.*flag; };

    for (;;) {
        // Checked before sending: infAlive is not cleared here, so it may be up already.
        if (done())
            co_return true;
        m_serial.SendFrame(frame);
        const qint64 roundEnd = clock.nowMs() + qMax(0, delayMs);
        // The result is ignored because an answer, an abort, a stop and the round's end all finish
        // this wait. The tests below sort them out, and an answer wins over an abort seen together
        // with it.
        co_await waitUntil([&] { return done() || aborted(); }, roundEnd, &m_wake, stop, alive);
        if (stop.stopRequested() || alive.stopRequested())
            co_return false;
        if (done())
            co_return true;
        if (aborted())
            co_return false;
        // Tested only between rounds: with delayMs 3000 frames go out at 0, 3 and 6 s, and failure
        // comes at 9 s.
        if (clock.nowMs() - start >= kWriteTimeoutMs)
            co_return false;
        // Without a delay the round's deadline has already come, so this yield lets the event loop
        // decode frames between sends.
        if (delayMs <= 0) {
            const bool stopped = co_await WakeUp::yield(stop, alive);
            if (stopped)
                co_return false;
        }
    }
}

QCoro::Task<bool> LinkCommands::WriteSetRepeatDelayAndCheckTimeout(QString frame, int delayMs, StopToken stop)
{
    return repeatUntil(std::move(frame), delayMs, &DeviceState::answerReceived, stop);
}

QCoro::Task<bool> LinkCommands::WriteSetRepeatDelayAndCheckTimeoutINF(QString frame, int delayMs, StopToken stop)
{
    return repeatUntil(std::move(frame), delayMs, &DeviceState::infAlive, stop);
}

QCoro::Task<bool> LinkCommands::WaitForCommandCompletion(StopToken stop)
{
    const StopToken alive = m_scope.token();
    const bool stopped = co_await WakeUp::yield(stop, alive);
    if (stopped)
        co_return false;
    // commandComplete is left alone, so one still up from before counts as completion.
    m_state.answerReceived = false;
    co_return co_await waitFor([this] { return m_state.commandComplete; }, kCompletionTimeoutMs, &m_wake, stop,
                               alive);
}

} // namespace vc

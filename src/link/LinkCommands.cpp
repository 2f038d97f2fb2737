#include "link/LinkCommands.h"

#include "link/LineTransport.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vc {

namespace {
// Resumes the awaiting coroutine from the event loop, after everything already posted.
struct YieldToEventLoop
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
} // namespace

LinkCommands::LinkCommands(DeviceState &state, LineTransport &serial, const Notifier *answers, QObject *parent)
    : QObject(parent), m_state(state), m_serial(serial)
{
    if (answers)
        connect(answers, &Notifier::changed, &m_wake, &Notifier::notify);
}

void LinkCommands::setAbortCheck(std::function<bool()> aborted, const Notifier *changed)
{
    disconnect(m_abortConnection);
    m_aborted = std::move(aborted);
    if (changed)
        m_abortConnection = connect(changed, &Notifier::changed, &m_wake, &Notifier::notify);
}

QCoro::Task<void> LinkCommands::settle()
{
    co_await YieldToEventLoop{};
}

QCoro::Task<bool> LinkCommands::WriteAndCheckTimeout(QString frame)
{
    co_await settle();
    m_state.answerReceived = false;
    Clock &clock = Clock::instance();
    const qint64 start = clock.nowMs();
    const auto answered = [this] { return m_state.answerReceived; };

    // Rounds of 100 ms; the frame goes out in rounds 0, 5, 10 and 20.
    for (int round : {0, 5, 10, 20}) {
        if (co_await waitUntil(answered, start + qint64(round) * kRoundMs, &m_wake))
            co_return true;
        m_serial.SendFrame(frame);
    }
    co_return co_await waitUntil(answered, start + kWriteTimeoutMs, &m_wake);
}

QCoro::Task<bool> LinkCommands::repeatUntil(QString frame, int delayMs, bool DeviceState::*flag)
{
    co_await settle();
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
        co_await waitUntil([&] { return done() || aborted(); }, roundEnd, &m_wake);
        if (done())
            co_return true;
        if (aborted())
            co_return false;
        if (clock.nowMs() - start >= kWriteTimeoutMs)
            co_return false;
        if (delayMs <= 0)
            co_await settle();
    }
}

QCoro::Task<bool> LinkCommands::WriteSetRepeatDelayAndCheckTimeout(QString frame, int delayMs)
{
    return repeatUntil(std::move(frame), delayMs, &DeviceState::answerReceived);
}

QCoro::Task<bool> LinkCommands::WriteSetRepeatDelayAndCheckTimeoutINF(QString frame, int delayMs)
{
    return repeatUntil(std::move(frame), delayMs, &DeviceState::infAlive);
}

QCoro::Task<bool> LinkCommands::WaitForCommandCompletion()
{
    co_await settle();
    m_state.answerReceived = false;
    co_return co_await waitFor([this] { return m_state.commandComplete; }, kCompletionTimeoutMs, &m_wake);
}

} // namespace vc

/*
 * Parks a coroutine until its deadline, a change signal or a stop ends the wait, and builds two
 * plain waits on that. What the wake-up needs goes into a shared waiter held by the signal
 * connection and the timer, while the awaiter keeps a bare pointer. sleepFor and yieldOnce turn
 * the awaiter's answer round: their true means not stopped.
 */
#include "common/Waits.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace vc {

void WakeUp::await_suspend(std::coroutine_handle<> h)
{
    auto w = std::make_shared<detail::Waiter>();
    w->handle = h;
    w->stops[0] = m_stops[0];
    w->stops[1] = m_stops[1];
    m_waiter = w.get();
    w->enlist();
    if (m_yield) {
        w->wake(false);
        return;
    }
    // The connection and the timer hold the waiter; whichever ends the wait unhooks both.
    if (m_notifier)
        w->connection = QObject::connect(m_notifier, &Notifier::changed, QCoreApplication::instance(),
                                         [w] { w->wake(false); });
    if (m_deadline >= 0)
        w->timerId = Clock::instance().callAt(m_deadline, nullptr, [w] { w->wake(false); });
    else if (!m_notifier && !m_stops[0].stoppable() && !m_stops[1].stoppable())
        w->wake(false); // nothing could ever end it
}

QCoro::Task<bool> sleepFor(qint64 ms, StopToken stop, StopToken stop2)
{
    // With ms at zero or below the loop is skipped and only the stop tokens decide the result.
    const qint64 deadline = Clock::instance().nowMs() + ms;
    while (Clock::instance().nowMs() < deadline) {
        const bool stopped = co_await WakeUp(deadline, nullptr, stop, stop2);
        if (stopped)
            co_return false;
    }
    co_return !(stop.stopRequested() || stop2.stopRequested());
}

QCoro::Task<bool> yieldOnce(StopToken stop, StopToken stop2)
{
    const bool stopped = co_await WakeUp::yield(stop, stop2);
    co_return !stopped;
}

} // namespace vc

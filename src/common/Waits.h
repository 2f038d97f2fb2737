#pragma once
// Awaitable waits on the program clock. Long operations are coroutines that co_await these while the event
// loop runs on: timers keep firing, received frames keep being decoded, buttons stay clickable.

#include "common/Clock.h"
#include "common/OpScope.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <type_traits>

namespace vc {

// Raised by whoever changes state a wait may be waiting for (the frame decoder after every frame, the
// production window's abort button, ...). Waits re-check their condition on every signal instead of
// polling, so an answered command returns at once.
class Notifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

// Suspends until the clock reaches deadlineMs or, when notifier is given, until it signals, or until one of
// the stop tokens is stopped; whichever comes first. co_await yields true when a stop ended it. The
// coroutine is resumed from the event loop, never from inside the signal; a destroyed scope resumes it at
// once (see OpScope).
//
// Await it as a statement of its own (const bool stopped = co_await WakeUp(...);): GCC 12 miscompiles a
// co_await of it inside an if condition, resuming a coroutine frame that is already gone.
class WakeUp
{
public:
    WakeUp(qint64 deadlineMs, const Notifier *notifier, StopToken stop = {}, StopToken stop2 = {})
        : m_deadline(deadlineMs), m_notifier(notifier), m_stops{stop, stop2}
    {
    }
    bool await_ready() const noexcept
    {
        return m_stops[0].stopRequested() || m_stops[1].stopRequested()
               || (m_deadline >= 0 && Clock::instance().nowMs() >= m_deadline && !m_yield);
    }
    void await_suspend(std::coroutine_handle<> h);
    bool await_resume() const noexcept
    {
        return m_waiter ? m_waiter->stopped : (m_stops[0].stopRequested() || m_stops[1].stopRequested());
    }

    // Lets the event loop run once: everything already posted (received frames among them) is handled
    // before the coroutine goes on. co_await yields true when stopped.
    static WakeUp yield(StopToken stop = {}, StopToken stop2 = {})
    {
        WakeUp w(-1, nullptr, stop, stop2);
        w.m_yield = true;
        return w;
    }

private:
    qint64 m_deadline;
    const Notifier *m_notifier;
    StopToken m_stops[2];
    bool m_yield = false;
    // Trivially destructible on purpose (see WaitCondition): the waiter lives on in its scopes and timer.
    detail::Waiter *m_waiter = nullptr;
};

// Waits ms milliseconds of the program clock under a scope: true when the time passed, false when stopped.
QCoro::Task<bool> sleepFor(qint64 ms, StopToken stop, StopToken stop2 = {});
// Lets the event loop run once; false when stopped.
QCoro::Task<bool> yieldOnce(StopToken stop = {}, StopToken stop2 = {});

// The conditions are taken by value into the waiting coroutine and must be trivially destructible (a lambda
// capturing only pointers, references and plain values). GCC 12 may destroy a temporary of a co_await
// expression twice; a condition holding a QPointer, a QString or a shared_ptr would then corrupt the heap.
template <typename Cond>
concept WaitCondition = std::is_invocable_r_v<bool, Cond &> && std::is_trivially_destructible_v<Cond>;

// Waits until cond() holds (checked at once, then after every notification) or until the clock reaches
// deadlineMs. Returns cond() at the end, so a condition that came up at the last moment still counts.
// Stopped, it returns false without calling cond() again: what cond() reads may be gone.
template <WaitCondition Cond>
QCoro::Task<bool> waitUntil(Cond cond, qint64 deadlineMs, const Notifier *notifier, StopToken stop = {},
                            StopToken stop2 = {})
{
    for (;;) {
        if (stop.stopRequested() || stop2.stopRequested())
            co_return false;
        if (cond())
            co_return true;
        if (Clock::instance().nowMs() >= deadlineMs)
            co_return false;
        const bool stopped = co_await WakeUp(deadlineMs, notifier, stop, stop2);
        if (stopped)
            co_return false;
    }
}

// Same with a time-out counted from now.
template <WaitCondition Cond>
QCoro::Task<bool> waitFor(Cond cond, qint64 timeoutMs, const Notifier *notifier, StopToken stop = {},
                          StopToken stop2 = {})
{
    return waitUntil(cond, Clock::instance().nowMs() + timeoutMs, notifier, stop, stop2);
}

} // namespace vc

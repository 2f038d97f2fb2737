#pragma once
// Awaitable waits on the program clock. Long operations are coroutines that co_await these while the event
// loop runs on: timers keep firing, received frames keep being decoded, buttons stay clickable.

#include "common/Clock.h"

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

// Suspends until the clock reaches deadlineMs or, when notifier is given, until it signals; whichever
// comes first. The coroutine is resumed from the event loop, never from inside the signal.
class WakeUp
{
public:
    WakeUp(qint64 deadlineMs, const Notifier *notifier) : m_deadline(deadlineMs), m_notifier(notifier) {}
    bool await_ready() const noexcept { return Clock::instance().nowMs() >= m_deadline; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

private:
    qint64 m_deadline;
    const Notifier *m_notifier;
};

// Waits for t milliseconds of the program clock.
QCoro::Task<void> SleepForXTime(double ms);

// The conditions are taken by value into the waiting coroutine and must be trivially destructible (a lambda
// capturing only pointers, references and plain values). GCC 12 may destroy a temporary of a co_await
// expression twice; a condition holding a QPointer, a QString or a shared_ptr would then corrupt the heap.
template <typename Cond>
concept WaitCondition = std::is_invocable_r_v<bool, Cond &> && std::is_trivially_destructible_v<Cond>;

// Waits until cond() holds (checked at once, then after every notification) or until the clock reaches
// deadlineMs. Returns cond() at the end, so a condition that came up at the last moment still counts.
template <WaitCondition Cond>
QCoro::Task<bool> waitUntil(Cond cond, qint64 deadlineMs, const Notifier *notifier)
{
    while (!cond() && Clock::instance().nowMs() < deadlineMs)
        co_await WakeUp(deadlineMs, notifier);
    co_return cond();
}

// Same with a time-out counted from now.
template <WaitCondition Cond>
QCoro::Task<bool> waitFor(Cond cond, qint64 timeoutMs, const Notifier *notifier)
{
    return waitUntil(cond, Clock::instance().nowMs() + timeoutMs, notifier);
}

} // namespace vc

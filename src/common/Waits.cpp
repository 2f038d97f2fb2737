#include "common/Waits.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace vc {

namespace {
struct WakeState
{
    std::coroutine_handle<> handle;
    Clock::Id timerId = 0;
    QMetaObject::Connection connection;
    bool done = false;
};
} // namespace

void WakeUp::await_suspend(std::coroutine_handle<> h)
{
    auto state = std::make_shared<WakeState>();
    state->handle = h;
    auto wake = [state]() {
        if (state->done)
            return;
        state->done = true;
        QObject::disconnect(state->connection);
        if (state->timerId)
            Clock::instance().cancel(state->timerId);
        // Queued, so the waiter never runs inside the emitter (e.g. in the middle of decoding a frame).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h = state->handle]() { h.resume(); }, Qt::QueuedConnection);
    };
    if (m_notifier)
        state->connection = QObject::connect(m_notifier, &Notifier::changed, QCoreApplication::instance(), wake);
    state->timerId = Clock::instance().callAt(m_deadline, nullptr, wake);
}

QCoro::Task<void> SleepForXTime(double ms)
{
    const qint64 deadline = Clock::instance().nowMs() + qint64(ms);
    while (Clock::instance().nowMs() < deadline)
        co_await WakeUp(deadline, nullptr);
}

} // namespace vc

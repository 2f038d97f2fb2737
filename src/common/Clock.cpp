/*
 * Runs callbacks at a deadline, either on real time through one QTimer per call or on a time that
 * advance() moves by hand. Timer builds on whichever clock is in force, asking for one call at a
 * time and asking again after each when it repeats.
 */
#include "common/Clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vc {

namespace {
Clock *g_installed = nullptr;
}

Clock &Clock::instance()
{
    if (g_installed)
        return *g_installed;
    static SystemClock system;
    return system;
}

void Clock::install(Clock *clock)
{
    g_installed = clock;
}

SystemClock::SystemClock()
{
    m_started.start();
}

qint64 SystemClock::nowMs() const
{
    return m_started.elapsed();
}

Clock::Id SystemClock::callAt(qint64 deadlineMs, QObject *ctx, std::function<void()> fn)
{
    const Id id = m_next++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(ctx);
    // A null guard alone cannot tell a call made without a context from one whose context has been
    // destroyed.
    const bool hadCtx = ctx != nullptr;
    connect(timer, &QTimer::timeout, this, [this, id, timer, deadlineMs, guard, hadCtx, fn = std::move(fn)]() {
        // A deadline further off than one timer interval reaches comes in several legs.
        if (nowMs() < deadlineMs) {
            timer->start(timerInterval(deadlineMs));
            return;
        }
        // Forgotten before fn runs, so cancelling this id from inside fn finds nothing.
        // deleteLater() keeps the timer, and the closure that holds fn, alive during the call.
        m_pending.remove(id);
        timer->deleteLater();
        if (hadCtx && !guard)
            return;
        fn();
    });
    m_pending.insert(id, timer);
    timer->start(timerInterval(deadlineMs));
    return id;
}

int SystemClock::timerInterval(qint64 deadlineMs) const
{
    // Waits without a limit stand on a deadline far in the future: cut to what a timer takes, never wrapped
    // into a negative int.
    return int(std::clamp<qint64>(deadlineMs - nowMs(), 0, std::numeric_limits<int>::max()));
}

void SystemClock::cancel(Id id)
{
    if (QTimer *t = m_pending.take(id)) {
        t->stop();
        t->deleteLater();
    }
}

Clock::Id ManualClock::callAt(qint64 deadlineMs, QObject *ctx, std::function<void()> fn)
{
    const Id id = m_next++;
    // The id in the key makes calls with equal deadlines run in the order they were asked for.
    m_queue.emplace(std::make_pair(deadlineMs, id), Entry{QPointer<QObject>(ctx), ctx != nullptr, std::move(fn)});
    return id;
}

void ManualClock::cancel(Id id)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->first.second == id) {
            m_queue.erase(it);
            return;
        }
    }
}

void ManualClock::deliverPosted()
{
    // Twice: a resumed coroutine may post the next resume of another one.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + qMax<qint64>(0, ms);
    deliverPosted();
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        // Taken out before the call, so fn may add or cancel entries freely. In advance(100) from
        // 0, a callback at 40 that asks for 70 gets it within the same advance.
        auto node = m_queue.extract(m_queue.begin());
        // A deadline already passed when it was asked for must not turn the time back.
        m_now = qMax(m_now, node.key().first);
        Entry &e = node.mapped();
        if (!e.hadCtx || e.ctx)
            e.fn();
        deliverPosted();
    }
    m_now = target;
    deliverPosted();
}

bool ManualClock::advanceUntil(const std::function<bool()> &pred, qint64 maxMs, qint64 stepMs)
{
    // stepMs must be above 0 for the limit to be reached. Whole steps are taken, so 25 ms in steps
    // of 10 moves the time by up to 30.
    for (qint64 done = 0; !pred() && done < maxMs; done += stepMs)
        advance(stepMs);
    return pred();
}

void Timer::setInterval(int ms)
{
    m_interval = ms;
    if (isActive())
        start();
}

void Timer::start()
{
    stop();
    Clock &clock = Clock::instance();
    m_id = clock.callAt(clock.nowMs() + m_interval, this, [this] { fire(); });
}

void Timer::stop()
{
    if (m_id) {
        Clock::instance().cancel(m_id);
        m_id = 0;
    }
}

void Timer::fire()
{
    m_id = 0;
    // Restarted before the signal, so a slot that calls stop() also cancels the next round. The
    // new interval counts from now, not from the old deadline.
    if (!m_singleShot)
        start();
    Q_EMIT timeout();
}

} // namespace vc

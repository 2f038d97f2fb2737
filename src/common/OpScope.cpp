#include "common/OpScope.h"

#include "common/Clock.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace vc {

namespace {

struct ScopeEntry
{
    quint64 run = 1;
    std::vector<std::shared_ptr<detail::Waiter>> waiters;
};

// Live scopes by id. A token whose scope is not here belongs to a scope that is gone: it reads as stopped,
// and nothing is ever dereferenced through it.
QHash<quint64, ScopeEntry> &scopes()
{
    static QHash<quint64, ScopeEntry> table;
    return table;
}

quint64 g_nextScope = 1;

} // namespace

bool StopToken::stopRequested() const
{
    if (m_scope == 0)
        return false;
    const auto it = scopes().constFind(m_scope);
    return it == scopes().cend() || it->run != m_run;
}

OpScope::OpScope() : m_id(g_nextScope++)
{
    scopes().insert(m_id, ScopeEntry{});
}

OpScope::~OpScope()
{
    stop(Mode::Now);
    scopes().remove(m_id);
}

StopToken OpScope::token() const
{
    return StopToken(m_id, scopes().value(m_id).run);
}

void OpScope::stop(Mode mode)
{
    auto it = scopes().find(m_id);
    if (it == scopes().end())
        return;
    ++it->run;
    // Copied: resuming a waiter unregisters it (and may register new ones, which belong to the new run).
    // A queued stop leaves its waiters listed until they have resumed, so that destroying the scope before
    // the event loop gets to them still resumes them in time.
    const std::vector<std::shared_ptr<detail::Waiter>> waiters = it->waiters;
    for (const auto &w : waiters) {
        if (mode == Mode::Now) {
            // Also a waiter whose deadline already posted its resume: its owner is going, so it unwinds now
            // and learns that it was stopped.
            w->woken = true;
            w->stopped = true;
            w->resumeNow();
        } else {
            w->wake(true);
        }
    }
}

int OpScope::pendingWaits() const
{
    return int(scopes().value(m_id).waiters.size());
}

namespace detail {

bool Waiter::stoppedAlready() const
{
    return stops[0].stopRequested() || stops[1].stopRequested();
}

void Waiter::enlist()
{
    for (const StopToken &t : stops) {
        if (!t.stoppable())
            continue;
        auto it = scopes().find(t.m_scope);
        if (it != scopes().end())
            it->waiters.push_back(shared_from_this());
    }
}

void Waiter::unhook()
{
    QObject::disconnect(connection);
    if (timerId) {
        Clock::instance().cancel(timerId);
        timerId = 0;
    }
}

void Waiter::wake(bool byStop)
{
    if (woken)
        return;
    // Taken first: unhooking may drop the timer's or the notifier's hold on this waiter.
    auto self = shared_from_this();
    woken = true;
    stopped = byStop;
    unhook();
    // Queued, so the waiter never runs inside whoever woke it (a frame being decoded, a click handler). A
    // scope destroyed before this runs resumes it itself, and this then does nothing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self] { self->resumeNow(); }, Qt::QueuedConnection);
}

void Waiter::resumeNow()
{
    if (resumed)
        return;
    const auto keep = shared_from_this();
    resumed = true;
    // A stop that came after the wait ended (its resume already posted) still counts: the operation was
    // stopped before it could go on.
    stopped = stopped || stoppedAlready();
    unhook();
    for (const StopToken &t : stops) {
        if (!t.stoppable())
            continue;
        auto it = scopes().find(t.m_scope);
        if (it == scopes().end())
            continue;
        auto &list = it->waiters;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto &p) { return p.get() == this; }),
                   list.end());
    }
    // keep holds this waiter across the resume: the coroutine reads its outcome, and may finish and drop
    // every other owner.
    handle.resume();
}

} // namespace detail

} // namespace vc

#pragma once
// Cancellation with an owner. A long operation (a transfer, a production step, a question to the operator)
// takes a StopToken from the OpScope of the object it works for and hands it to every wait and yield it
// makes. Stopping the scope (STOP, a new product restarting the line) wakes those waits with a "stopped"
// outcome; destroying the scope (its owner goes away) does the same at once, before the owner's other
// members are gone, so the coroutine unwinds while everything it may still touch on its way out exists and
// never resumes later into freed memory.
//
// Rules for code running under a scope:
//   - every co_await carries the token (waits, yields, prompts, the link's command operations);
//   - after a co_await whose outcome says "stopped", touch nothing but locals and co_return;
//   - an owner declares its OpScope as its last member (destroyed first) or calls stop(StopMode::Now)
//     first thing in its destructor when it must unwind before its members die in another order;
//   - "am I still there?" after a wait is asked of a token only: of the scope that only the owner's death
//     ends (a lifetime scope) when STOP must be told apart from the owner going.
// tests/common/tst_lifetime.cpp holds the sources to the first rule, and to a co_await standing on its own.
//
// Everything here is used on the main thread only.

#include <QMetaObject>
#include <QtGlobal>

#include <coroutine>
#include <memory>
#include <vector>

namespace vc {

namespace detail {
struct Waiter;
}

// Which scope, and which of its runs, an operation belongs to. A plain value: it may sit in a coroutine
// frame or a wait condition, and it may outlive its scope (it then reads as stopped).
class StopToken
{
public:
    // A token that is never stopped (operations nobody can stop).
    constexpr StopToken() = default;

    bool stopRequested() const;
    bool stoppable() const { return m_scope != 0; }
    bool operator==(const StopToken &) const = default;

private:
    friend class OpScope;
    friend struct detail::Waiter;
    constexpr StopToken(quint64 scope, quint64 run) : m_scope(scope), m_run(run) {}
    quint64 m_scope = 0;
    quint64 m_run = 0;
};

class OpScope
{
public:
    OpScope();
    // Ends every operation of the scope at once (see stop(Now)).
    ~OpScope();
    OpScope(const OpScope &) = delete;
    OpScope &operator=(const OpScope &) = delete;

    // The token for an operation starting now.
    StopToken token() const;

    // Ends every operation started with a token of this scope so far; operations started afterwards run
    // normally. Queued: the waits resume from the event loop with "stopped", never inside the caller (a
    // STOP button's click handler). Now: they resume before stop() returns (an owner about to go away).
    enum class Mode { Queued, Now };
    void stop(Mode mode = Mode::Queued);

    // How many waits of this scope are suspended right now (tests, diagnostics).
    int pendingWaits() const;

private:
    quint64 m_id;
};

namespace detail {

// One suspended wait. Woken by its deadline, its notifier, or a stop of one of its scopes; resumed exactly
// once: from the event loop, or at once when a scope it belongs to is destroyed.
struct Waiter : std::enable_shared_from_this<Waiter>
{
    std::coroutine_handle<> handle;
    StopToken stops[2];
    quint64 timerId = 0;
    QMetaObject::Connection connection;
    bool woken = false;
    bool resumed = false;
    bool stopped = false;

    // True when one of its scopes has stopped already (nothing to wait for then).
    bool stoppedAlready() const;
    // Registers with the scopes of its tokens, so a stop reaches it.
    void enlist();
    // Ends the wait: deadline and notifier unhooked, resume posted to the event loop.
    void wake(bool byStop);
    // Unhooks, leaves its scopes and resumes now, once.
    void resumeNow();
    void unhook();
};

} // namespace detail

} // namespace vc

#pragma once
// The one clock of the program. Waits, timers and step machines read time only through it, so tests can
// swap in a ManualClock and move time by hand: a 7 s or 30 s rule is then checked without waiting for it.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QTimer;

namespace vc {

class Clock : public QObject
{
    Q_OBJECT
public:
    using Id = quint64;

    // The clock in force: the system clock unless a test installed another one.
    static Clock &instance();
    // Not owned; nullptr puts the system clock back.
    static void install(Clock *clock);

    // Milliseconds since the program started (or since the test clock was made).
    virtual qint64 nowMs() const = 0;
    // Calls fn from the event loop once nowMs() >= deadlineMs. fn is dropped when ctx is destroyed first
    // (ctx may be nullptr). Returns an id for cancel().
    virtual Id callAt(qint64 deadlineMs, QObject *ctx, std::function<void()> fn) = 0;
    virtual void cancel(Id id) = 0;

protected:
    using QObject::QObject;
};

class SystemClock final : public Clock
{
    Q_OBJECT
public:
    SystemClock();
    qint64 nowMs() const override;
    Id callAt(qint64 deadlineMs, QObject *ctx, std::function<void()> fn) override;
    void cancel(Id id) override;

private:
    // Milliseconds from now to deadlineMs as a timer takes them: 0 for a deadline passed, at most INT_MAX.
    int timerInterval(qint64 deadlineMs) const;
    QElapsedTimer m_started;
    QHash<Id, QTimer *> m_pending;
    Id m_next = 1;
};

// Time stands still until advance() moves it. advance() fires everything that falls due, in deadline order,
// and lets the event loop deliver what those callbacks posted before moving on, so chains of waits (a
// coroutine that sleeps, wakes and sleeps again) run through as they would in real time.
class ManualClock final : public Clock
{
    Q_OBJECT
public:
    qint64 nowMs() const override { return m_now; }
    Id callAt(qint64 deadlineMs, QObject *ctx, std::function<void()> fn) override;
    void cancel(Id id) override;

    void advance(qint64 ms);
    // Advances in steps of stepMs until pred() holds or maxMs have passed; returns pred().
    bool advanceUntil(const std::function<bool()> &pred, qint64 maxMs, qint64 stepMs = 10);
    int pendingCount() const { return int(m_queue.size()); }

private:
    struct Entry
    {
        QPointer<QObject> ctx;
        bool hadCtx = false;
        std::function<void()> fn;
    };
    static void deliverPosted();
    qint64 m_now = 0;
    Id m_next = 1;
    std::map<std::pair<qint64, Id>, Entry> m_queue;
};

// Restores the previous clock when it goes out of scope (tests).
class ScopedClock
{
public:
    explicit ScopedClock(Clock *clock) { Clock::install(clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// A timer on the program clock, with the parts of QTimer the windows use.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr) : QObject(parent) {}
    ~Timer() override { stop(); }

    int interval() const { return m_interval; }
    // Like QTimer: changing the interval of a running timer restarts it from now.
    void setInterval(int ms);
    bool isSingleShot() const { return m_singleShot; }
    void setSingleShot(bool on) { m_singleShot = on; }
    bool isActive() const { return m_id != 0; }
    void setEnabled(bool on) { on ? start() : stop(); }

    void start();
    void start(int ms)
    {
        m_interval = ms;
        start();
    }
    void stop();

Q_SIGNALS:
    void timeout();

private:
    void fire();
    int m_interval = 0;
    bool m_singleShot = false;
    Clock::Id m_id = 0;
};

} // namespace vc

#include "common/Clock.h"
#include "common/Waits.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <optional>

using namespace vc;

namespace {
// Starts a wait and records its result when it finishes.
template <typename Cond>
QCoro::Task<void> recordWait(std::optional<bool> &out, Cond cond, qint64 ms, const Notifier *n)
{
    out = co_await waitFor(cond, ms, n);
}

QCoro::Task<void> recordSleep(bool &done, qint64 ms)
{
    OpScope scope;
    done = co_await sleepFor(ms, scope.token());
}

// An operation under a scope: counts how often it got going again after a wait, and how it ended.
struct Probe
{
    int resumes = 0;
    std::optional<bool> slept; // true: the time passed; false: stopped
};

QCoro::Task<void> sleepUnder(Probe &p, qint64 ms, StopToken stop)
{
    const bool passed = co_await sleepFor(ms, stop);
    ++p.resumes;
    p.slept = passed;
}

QCoro::Task<void> recordWaitUnder(Probe &p, Notifier &n, StopToken stop)
{
    const bool met = co_await waitFor([] { return false; }, 60000, &n, stop);
    ++p.resumes;
    p.slept = met;
}

QCoro::Task<void> yieldUnder(Probe &p, StopToken stop)
{
    const bool ran = co_await yieldOnce(stop);
    ++p.resumes;
    p.slept = ran;
}
} // namespace

class TestWaits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timerFiresOnTheProgramClock()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        Timer periodic, once;
        int ticks = 0, shots = 0;
        connect(&periodic, &Timer::timeout, [&] { ++ticks; });
        connect(&once, &Timer::timeout, [&] { ++shots; });
        periodic.start(100);
        once.setSingleShot(true);
        once.start(250);

        clock.advance(99);
        QCOMPARE(ticks, 0);
        clock.advance(1);
        QCOMPARE(ticks, 1);
        clock.advance(900);
        QCOMPARE(ticks, 10);
        QCOMPARE(shots, 1);
        QVERIFY(!once.isActive());

        // A new interval on a running timer counts from now, as QTimer does.
        clock.advance(50);
        periodic.setInterval(1000);
        clock.advance(999);
        QCOMPARE(ticks, 10);
        clock.advance(1);
        QCOMPARE(ticks, 11);

        periodic.stop();
        clock.advance(5000);
        QCOMPARE(ticks, 11);
    }

    void timerChangingItsIntervalInsideTheTick()
    {
        // The poll timer sets its next interval from inside its own tick handler.
        ManualClock clock;
        ScopedClock scope(&clock);
        Timer t;
        QList<qint64> at;
        connect(&t, &Timer::timeout, [&] {
            at << clock.nowMs();
            t.setInterval(at.size() < 3 ? 100 : 1000);
        });
        t.start(500);
        clock.advance(2700);
        QCOMPARE(at, (QList<qint64>{500, 600, 700, 1700, 2700}));
    }

    void sleepEndsOnlyWhenTheTimeHasPassed()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        bool done = false;
        recordSleep(done, 100);
        clock.advance(99);
        QVERIFY(!done);
        clock.advance(1);
        QVERIFY(done);
    }

    void waitReturnsAsSoonAsTheConditionComesUp()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        Notifier notifier;
        bool flag = false;
        std::optional<bool> result;
        recordWait(result, [&] { return flag; }, 7000, &notifier);
        clock.advance(300);
        QVERIFY(!result);

        flag = true;
        notifier.notify();
        clock.advance(0); // no time passes: only the event loop runs
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(clock.nowMs(), 300);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void waitTimesOutAndIgnoresNotificationsThatDoNotSatisfyIt()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        Notifier notifier;
        std::optional<bool> result;
        recordWait(result, [] { return false; }, 7000, &notifier);
        for (int i = 0; i < 10; ++i) {
            notifier.notify();
            clock.advance(600);
        }
        QVERIFY(!result);
        clock.advance(999);
        QVERIFY(!result);
        clock.advance(1);
        QCOMPARE(result, std::optional<bool>(false));
    }

    void waitWithTheConditionAlreadyTrueDoesNotSuspend()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        std::optional<bool> result;
        recordWait(result, [] { return true; }, 10000, nullptr);
        QCOMPARE(result, std::optional<bool>(true));
    }

    void stoppingAScopeEndsItsWaitsFromTheEventLoop()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        OpScope scope;
        Probe a, b, other;
        sleepUnder(a, 300000, scope.token());
        yieldUnder(b, scope.token());
        OpScope unrelated;
        sleepUnder(other, 100, unrelated.token());
        QCOMPARE(scope.pendingWaits(), 2);

        const StopToken old = scope.token();
        scope.stop();
        // Not inside stop(): a STOP button's handler finishes first.
        QCOMPARE(a.resumes, 0);
        clock.advance(0);
        QCOMPARE(a.slept, std::optional<bool>(false));
        QCOMPARE(b.slept, std::optional<bool>(false));
        QCOMPARE(scope.pendingWaits(), 0);
        QVERIFY(!other.slept);

        // The scope serves the next operation normally; a token of the stopped run stays stopped.
        QVERIFY(old.stopRequested());
        QVERIFY(!scope.token().stopRequested());
        Probe next;
        sleepUnder(next, 100, scope.token());
        clock.advance(100);
        QCOMPARE(next.slept, std::optional<bool>(true));
        QCOMPARE(other.slept, std::optional<bool>(true));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void destroyingAScopeEndsItsWaitsAtOnceAndNeverLater()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        Probe timed, notified;
        Notifier notifier;
        StopToken token;
        {
            OpScope scope;
            token = scope.token();
            sleepUnder(timed, 5000, token);
            recordWaitUnder(notified, notifier, token);
            QCOMPARE(scope.pendingWaits(), 2);
        }
        // Resumed inside the scope's destruction, each exactly once, as stopped.
        QCOMPARE(timed.resumes, 1);
        QCOMPARE(timed.slept, std::optional<bool>(false));
        QCOMPARE(notified.resumes, 1);
        QVERIFY(token.stopRequested());

        notifier.notify();
        clock.advance(10000);
        QCOMPARE(timed.resumes, 1);
        QCOMPARE(notified.resumes, 1);
        QCOMPARE(clock.pendingCount(), 0);

        // Waits started with the token of a scope that is gone do not suspend at all.
        Probe late;
        sleepUnder(late, 1000, token);
        QCOMPARE(late.slept, std::optional<bool>(false));
    }

    void aStoppedWaitWhoseOwnerGoesBeforeTheEventLoopResumesOnce()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        Probe p;
        auto scope = std::make_unique<OpScope>();
        sleepUnder(p, 10, scope->token());
        // STOP posts the resume; the window closes before the event loop delivers it.
        scope->stop();
        QCOMPARE(p.resumes, 0);
        scope.reset();
        QCOMPARE(p.resumes, 1);
        QCOMPARE(p.slept, std::optional<bool>(false));
        clock.advance(100);
        QCOMPARE(p.resumes, 1);
    }

    void systemClockWaitsInRealTime()
    {
        QElapsedTimer t;
        t.start();
        bool done = false;
        recordSleep(done, 30);
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(t.elapsed() >= 29);
    }

    // Waits without a limit stand on a deadline far beyond what a timer holds in an int of milliseconds: it
    // must neither wrap into a negative interval (which the timer refuses with a warning) nor fire early.
    void systemClockTakesADeadlineBeyondWhatATimerHolds()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("negative interval")));
        Clock &clock = Clock::instance();
        bool fired = false;
        const qint64 far = std::numeric_limits<qint64>::max() / 4;
        const Clock::Id id = clock.callAt(far, nullptr, [&fired] { fired = true; });
        Notifier n;
        bool ready = false;
        std::optional<bool> met;
        recordWait(met, [&ready] { return ready; }, far, &n);
        QTest::qWait(50);
        QVERIFY(!fired);
        QVERIFY(!met);
        // The wait still ends by its condition.
        ready = true;
        n.notify();
        QTRY_COMPARE_WITH_TIMEOUT(met, std::optional<bool>(true), 5000);
        clock.cancel(id);
    }
};

QTEST_GUILESS_MAIN(TestWaits)
#include "tst_waits.moc"

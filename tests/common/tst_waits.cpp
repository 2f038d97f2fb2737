#include "common/Clock.h"
#include "common/Waits.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

using namespace vc;

namespace {
// Starts a wait and records its result when it finishes.
template <typename Cond>
QCoro::Task<void> recordWait(std::optional<bool> &out, Cond cond, qint64 ms, const Notifier *n)
{
    out = co_await waitFor(cond, ms, n);
}

QCoro::Task<void> recordSleep(bool &done, double ms)
{
    co_await SleepForXTime(ms);
    done = true;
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
};

QTEST_GUILESS_MAIN(TestWaits)
#include "tst_waits.moc"

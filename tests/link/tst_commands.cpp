// The waiting command operations against the unit simulator over a real pseudo-terminal. The program clock
// is a ManualClock, so the seven- and ten-second rules are played out exactly; the simulator counts what
// really went over the line.

#include "common/Clock.h"
#include "link/LinkSession.h"
#include "support/UnitSim.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace vc;

namespace {
const QString kWrite = QStringLiteral("<PCU999MXC999ZWEE010005>");

QCoro::Task<void> capture(QCoro::Task<bool> task, std::optional<bool> &out)
{
    out = co_await std::move(task);
}

enum class Op { WriteAndCheck, Repeat, RepeatInf };

QCoro::Task<bool> start(LinkSession &s, Op op, const QString &frame, int delayMs)
{
    switch (op) {
    case Op::WriteAndCheck:
        return s.WriteAndCheckTimeout(frame);
    case Op::Repeat:
        return s.WriteSetRepeatDelayAndCheckTimeout(frame, delayMs);
    case Op::RepeatInf:
        break;
    }
    return s.WriteSetRepeatDelayAndCheckTimeoutINF(frame, delayMs);
}
} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Program-clock times at which frames were sent (from the ComMemo lines of the sender).
    QList<qint64> m_sentAt;
    std::unique_ptr<test::UnitSim> m_sim;
    std::unique_ptr<LinkSession> m_session;

    LinkSession &session() { return *m_session; }
    test::UnitSim &sim() { return *m_sim; }

    // Waits (real time) until the simulator has counted n frames of kind, and checks that no more come.
    bool simCounted(const QString &kind, int n)
    {
        if (!QTest::qWaitFor([&] { return sim().received(kind) >= n; }, 3000))
            return false;
        QTest::qWait(20);
        return sim().received(kind) == n;
    }

    // Advances the program clock in 10 ms steps until done holds; returns the time it took.
    qint64 runUntil(const std::optional<bool> &result, qint64 maxMs)
    {
        const qint64 from = m_clock->nowMs();
        m_clock->advanceUntil([&] { return result.has_value(); }, maxMs, 10);
        return m_clock->nowMs() - from;
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::install(m_clock.get());
        m_sim = std::make_unique<test::UnitSim>(QStringList{"--baud", "0", "--uid-broadcast", "0"});
        QVERIFY2(m_sim->isRunning(), qPrintable(m_sim->errorString()));
        m_session = std::make_unique<LinkSession>();
        m_sentAt.clear();
        connect(&m_session->serial(), &SerialComTread::comMemoLine, this,
                [this](const QString &) { m_sentAt << m_clock->nowMs(); });
        QVERIFY(m_session->serial().OpenPort(m_sim->portPath(), QStringLiteral("38400,N,8,1")));
    }
    void cleanup()
    {
        m_session.reset();
        m_sim.reset();
        Clock::install(nullptr);
        m_clock.reset();
    }

    void unansweredWriteSendsFourTimesAndFailsAfterSevenSeconds()
    {
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        std::optional<bool> result;
        capture(session().WriteAndCheckTimeout(kWrite), result);

        m_clock->advance(0);
        QVERIFY(simCounted(QStringLiteral("WEE"), 1));
        m_clock->advance(499);
        QVERIFY(simCounted(QStringLiteral("WEE"), 1));
        m_clock->advance(1);
        QVERIFY(simCounted(QStringLiteral("WEE"), 2));
        m_clock->advance(6499);
        QVERIFY(!result.has_value());
        m_clock->advance(1);
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(simCounted(QStringLiteral("WEE"), 4));
        QCOMPARE(m_sentAt, (QList<qint64>{0, 500, 1000, 2000}));
    }

    // The session closed while an operation waits (the window holding it closed): the operation ends with
    // false inside the session's destruction, and nothing of it runs when the clock moves on. A caller's
    // STOP ends it the same way, from the event loop.
    void endedOperations_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("write, session deleted") << int(Op::WriteAndCheck) << true;
        QTest::newRow("repeat, session deleted") << int(Op::Repeat) << true;
        QTest::newRow("INF repeat, session deleted") << int(Op::RepeatInf) << true;
        QTest::newRow("write, stopped") << int(Op::WriteAndCheck) << false;
        QTest::newRow("repeat, stopped") << int(Op::Repeat) << false;
    }
    void endedOperations()
    {
        QFETCH(int, op);
        QFETCH(bool, destroy);
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        OpScope caller;
        std::optional<bool> result;
        QCoro::Task<bool> task = [&]() -> QCoro::Task<bool> {
            switch (Op(op)) {
            case Op::WriteAndCheck:
                return session().WriteAndCheckTimeout(kWrite, caller.token());
            case Op::Repeat:
                return session().WriteSetRepeatDelayAndCheckTimeout(kWrite, 300, caller.token());
            case Op::RepeatInf:
                break;
            }
            return session().WriteSetRepeatDelayAndCheckTimeoutINF(kWrite, 300, caller.token());
        }();
        capture(std::move(task), result);
        m_clock->advance(600);
        QVERIFY(!result);
        const int sent = m_sentAt.size();
        QVERIFY(sent >= 2);

        if (destroy) {
            m_session.reset();
            QCOMPARE(result, std::optional<bool>(false));
        } else {
            caller.stop();
            m_clock->advance(0);
            QCOMPARE(result, std::optional<bool>(false));
            QCOMPARE(session().commands().pendingWaits(), 0);
        }
        m_clock->advance(10000);
        QCOMPARE(m_sentAt.size(), sent);
        if (destroy)
            QCOMPARE(m_clock->pendingCount(), 0);
    }

    void answerInTheFirstRoundReturnsAtOnce_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("WriteAndCheckTimeout") << int(Op::WriteAndCheck) << 0;
        QTest::newRow("repeat 100 ms") << int(Op::Repeat) << 100;
        QTest::newRow("repeat 800 ms") << int(Op::Repeat) << 800;
    }
    void answerInTheFirstRoundReturnsAtOnce()
    {
        QFETCH(int, op);
        QFETCH(int, delayMs);
        std::optional<bool> result;
        capture(start(session(), Op(op), kWrite, delayMs), result);
        // The clock stands still: only the simulator's "OK" can end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 3000);
        QCOMPARE(*result, true);
        QCOMPARE(m_clock->nowMs(), 0);
        QVERIFY(simCounted(QStringLiteral("WEE"), 1));
        QCOMPARE(m_sentAt.size(), 1);
    }

    void staleAnswerDoesNotCount_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("endsAt");
        QTest::newRow("WriteAndCheckTimeout") << int(Op::WriteAndCheck) << 0 << 7000;
        QTest::newRow("repeat 800 ms") << int(Op::Repeat) << 800 << 7200;
    }
    void staleAnswerDoesNotCount()
    {
        QFETCH(int, op);
        QFETCH(int, delayMs);
        QFETCH(int, endsAt);
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        // An "OK" left over from an earlier command, already decoded...
        QCOMPARE(sim().command(QStringLiteral("say OK")), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(session().state().answerReceived, 3000);

        std::optional<bool> result;
        capture(start(session(), Op(op), kWrite, delayMs), result);
        QCOMPARE(runUntil(result, 20000), endsAt);
        QCOMPARE(result, std::optional<bool>(false));
    }

    void repeatedWriteKeepsItsRoundsUntilTheTimeOut_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("endsAt");
        // The round that reaches 7 s is played to its end.
        QTest::newRow("100 ms") << int(Op::Repeat) << 100 << 70 << 7000;
        QTest::newRow("300 ms") << int(Op::Repeat) << 300 << 24 << 7200;
        QTest::newRow("800 ms") << int(Op::Repeat) << 800 << 9 << 7200;
        QTest::newRow("INF 500 ms") << int(Op::RepeatInf) << 500 << 14 << 7000;
    }
    void repeatedWriteKeepsItsRoundsUntilTheTimeOut()
    {
        QFETCH(int, op);
        QFETCH(int, delayMs);
        QFETCH(int, sends);
        QFETCH(int, endsAt);
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        std::optional<bool> result;
        const QString frame = Op(op) == Op::RepeatInf ? QStringLiteral("<PCU999MXC999ZINF>") : kWrite;
        capture(start(session(), Op(op), frame, delayMs), result);
        QCOMPARE(runUntil(result, 20000), endsAt);
        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(m_sentAt.size(), sends);
        for (int i = 0; i < sends; ++i)
            QCOMPARE(m_sentAt.at(i), qint64(i) * delayMs);
        QVERIFY(simCounted(Op(op) == Op::RepeatInf ? QStringLiteral("INF") : QStringLiteral("WEE"), sends));
    }

    void infVariantWaitsForTheListingNotForOk()
    {
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        session().state().answerReceived = true;
        std::optional<bool> result;
        capture(session().WriteSetRepeatDelayAndCheckTimeoutINF(QStringLiteral("<PCU999MXC999ZINF>"), 500), result);
        m_clock->advance(0);
        QVERIFY(!session().state().answerReceived);

        // An "OK" is not what it waits for.
        QCOMPARE(sim().command(QStringLiteral("say OK")), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(session().state().answerReceived, 3000);
        m_clock->advance(1000);
        QVERIFY(!result.has_value());

        // The production timer keeps infAlive; the next frame wakes the wait.
        session().state().infAlive = true;
        QCOMPARE(sim().command(QStringLiteral("say OK")), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 3000);
        QCOMPARE(*result, true);
        QCOMPARE(m_clock->nowMs(), 1000);
    }

    // infAlive is kept by the production timer, not cleared by the wait: while INF answers are arriving the
    // listing request is not sent again.
    void infVariantSendsNothingWhileTheListingIsAlive()
    {
        session().state().infAlive = true;
        std::optional<bool> result;
        capture(session().WriteSetRepeatDelayAndCheckTimeoutINF(QStringLiteral("<PCU999MXC999ZINF>"), 500), result);
        m_clock->advance(0);
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(m_clock->nowMs(), 0);
        QCOMPARE(m_sentAt.size(), 0);
        QVERIFY(simCounted(QStringLiteral("INF"), 0));
    }

    void abortRequestEndsRepeatedWrites()
    {
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        bool abort = false;
        Notifier abortChanged;
        session().commands().setAbortCheck([&abort] { return abort; }, &abortChanged);

        std::optional<bool> result;
        capture(session().WriteSetRepeatDelayAndCheckTimeout(kWrite, 800), result);
        m_clock->advance(1000);
        QCOMPARE(m_sentAt.size(), 2);
        abort = true;
        abortChanged.notify();
        m_clock->advance(0);
        QCOMPARE(result, std::optional<bool>(false));
        m_clock->advance(5000);
        QCOMPARE(m_sentAt.size(), 2);

        // Without a notifier the request is seen at the end of the round.
        abort = false;
        session().commands().setAbortCheck([&abort] { return abort; });
        result.reset();
        m_sentAt.clear();
        capture(session().WriteSetRepeatDelayAndCheckTimeout(kWrite, 100), result);
        m_clock->advance(250);
        abort = true;
        QCOMPARE(runUntil(result, 1000), 50);
        QCOMPARE(*result, false);
        QCOMPARE(m_sentAt.size(), 3);
        session().commands().setAbortCheck({});
    }

    void waitForCommandCompletion()
    {
        // Already complete and not cleared by the caller: true at once, the flag left as it is.
        session().state().commandComplete = true;
        session().state().answerReceived = true;
        std::optional<bool> result;
        capture(session().WaitForCommandCompletion(), result);
        m_clock->advance(0);
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(m_clock->nowMs(), 0);
        QVERIFY(session().state().commandComplete);
        QVERIFY(!session().state().answerReceived);
        QCOMPARE(m_sentAt.size(), 0);

        // Cleared: ends with the listing's end marker...
        session().state().commandComplete = false;
        result.reset();
        capture(session().WaitForCommandCompletion(), result);
        session().serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 3000);
        QCOMPARE(*result, true);

        // ...or after ten seconds without one.
        QCOMPARE(sim().command(QStringLiteral("silent on")), QStringLiteral("OK"));
        session().state().commandComplete = false;
        result.reset();
        capture(session().WaitForCommandCompletion(), result);
        m_clock->advance(9999);
        QVERIFY(!result.has_value());
        m_clock->advance(1);
        QCOMPARE(result, std::optional<bool>(false));
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"

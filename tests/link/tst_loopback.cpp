// The in-process line and the simulated devices on it, on the test clock: line time, the unit's knob, its
// PC link, its supply through the relay box, its self-test and firmware, and the line's own failure.

#include "common/Clock.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "support/UnitLine.h"

#include "unitsim/controller.h"
#include "unitsim/simulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace vc;

namespace {

QCoro::Task<void> capture(QCoro::Task<bool> task, std::optional<bool> &out)
{
    out = co_await std::move(task);
}

const QString kPon = QStringLiteral("<PCU999MXC001ZPON>");
const QString kWrite = QStringLiteral("<PCU999MXC001ZWEE010005>");

} // namespace

class TestLoopback : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::InProcessUnitLine> m_line;

    bool start(const QStringList &args)
    {
        m_line = std::make_unique<test::InProcessUnitLine>(QStringList{"--uid-broadcast", "0"} + args);
        return m_line->isRunning();
    }
    LinkSession &session() { return m_line->session(); }
    ManualClock &clock() { return m_line->clock(); }

    // Runs op to its end on the test clock; its result and the program time it took.
    std::pair<std::optional<bool>, qint64> run(QCoro::Task<bool> op, qint64 maxMs = 20000)
    {
        std::optional<bool> result;
        const qint64 from = clock().nowMs();
        capture(std::move(op), result);
        clock().advanceUntil([&] { return result.has_value(); }, maxMs, 1);
        return {result, clock().nowMs() - from};
    }
    std::optional<bool> askPon()
    {
        session().state().powerOnCode = -1;
        return run(session().WriteSetRepeatDelayAndCheckTimeout(kPon, 100)).first;
    }

private Q_SLOTS:
    void cleanup() { m_line.reset(); }

    // The listing of 1000 EEPROM values comes back exactly as fast as the cable carries it: every byte of
    // every answer, 10 bits at 38400 baud, after the request's own line time.
    void listingTakesItsLineTime()
    {
        QVERIFY(start({"--baud", "38400"}));
        qint64 received = 0;
        connect(&session().serial(), &LineTransport::frameReceived, this,
                [&](const QByteArray &text) { received += text.size() + 2; });
        session().state().eepromDumpDone = 0;
        session().state().eepromDumpActive = 1;
        const auto [answered, tookMs] = run(session().WriteAndCheckTimeout(QStringLiteral("<PCU999MXC001ZPEE>")));
        QCOMPARE(answered, std::optional<bool>(true));
        QVERIFY(clock().advanceUntil([&] { return session().state().eepromDumpDone == 1; }, 20000, 1));

        const qint64 request = qint64(std::ceil(LoopbackLine::lineTimeMs(27, 38400)));
        const qint64 expected = request + qint64(LoopbackLine::lineTimeMs(received, 38400));
        QVERIFY2(received > 25000, qPrintable(QString::number(received)));
        QVERIFY2(qAbs(clock().nowMs() - expected) <= 5,
                 qPrintable(QStringLiteral("%1 ms, line time %2 ms").arg(clock().nowMs()).arg(expected)));
        QVERIFY(tookMs < 50); // the first value answers the request long before the listing ends
    }

    // The operator turns the knob while the unit runs: the next power-on answer reports the new position.
    void ponFollowsTheKnob()
    {
        QVERIFY(start({"--mode-switch", "0"}));
        QCOMPARE(askPon(), std::optional<bool>(true));
        QCOMPARE(session().state().powerOnCode, 0);
        QCOMPARE(m_line->command("mode-switch 3"), QStringLiteral("OK"));
        QCOMPARE(askPon(), std::optional<bool>(true));
        QCOMPARE(session().state().powerOnCode, 3);
        m_line->devices().unit().setModeSwitch(15);
        QCOMPARE(askPon(), std::optional<bool>(true));
        QCOMPARE(session().state().powerOnCode, 15);
    }

    // Unplugged, the unit hears nothing and says nothing: the write times out after exactly 7 s and is not
    // stored, though the line carried all four sends. Plugged back, it answers at once.
    void unpluggedPcLink()
    {
        QVERIFY(start({}));
        QCOMPARE(m_line->command("pc-link off"), QStringLiteral("OK"));
        QCOMPARE(m_line->state("pc-link"), QStringLiteral("off"));
        const auto [unplugged, tookMs] = run(session().WriteAndCheckTimeout(kWrite));
        QCOMPARE(unplugged, std::optional<bool>(false));
        QCOMPARE(tookMs, 7000);
        QCOMPARE(m_line->received("WEE"), 4);
        QCOMPARE(m_line->command("get eeprom 10"), QStringLiteral("EEPROM 10 255"));

        QCOMPARE(m_line->command("pc-link on"), QStringLiteral("OK"));
        QCOMPARE(run(session().WriteAndCheckTimeout(kWrite)).first, std::optional<bool>(true));
        QCOMPARE(m_line->command("get eeprom 10"), QStringLiteral("EEPROM 10 5"));
    }

    // Unplugging while a listing goes out cuts it off: what was not on the line yet never comes.
    void unpluggingCutsAListingShort()
    {
        QVERIFY(start({"--baud", "38400"}));
        int frames = 0;
        connect(&session().serial(), &LineTransport::frameReceived, this, [&] { ++frames; });
        session().serial().SendFrame(QStringLiteral("<PCU999MXC001ZPEE>"));
        clock().advance(1000);
        m_line->devices().unit().setPcLink(false);
        const int atUnplug = frames;
        QVERIFY(atUnplug > 50 && atUnplug < 200);
        clock().advance(10000);
        QVERIFY2(frames <= atUnplug + 1, qPrintable(QStringLiteral("%1 -> %2").arg(atUnplug).arg(frames)));
        QCOMPARE(session().state().eepromDumpDone, 0);
    }

    // With the supply on the relay box, the unit is silent until relay 1 is switched on, answers while it is
    // on, and is silent again once the box switches everything off.
    void supplyFollowsRelayOne()
    {
        QVERIFY(start({"--model-supply", "--mode-switch", "5"}));
        QCOMPARE(m_line->state("powered"), QStringLiteral("off"));
        QCOMPARE(askPon(), std::optional<bool>(false));

        session().serial().SendFrame(QStringLiteral("<PCU999REL999ZREL1>"));
        clock().advance(20);
        QCOMPARE(m_line->state("relay1"), QStringLiteral("on"));
        QCOMPARE(m_line->state("powered"), QStringLiteral("on"));
        QCOMPARE(askPon(), std::optional<bool>(true));
        QCOMPARE(session().state().powerOnCode, 5);

        session().serial().SendFrame(QStringLiteral("<PCU999REL999ZREL0>"));
        clock().advance(20);
        QCOMPARE(m_line->state("powered"), QStringLiteral("off"));
        QCOMPARE(askPon(), std::optional<bool>(false));
    }

    // The unit's self-test as the line reports it: steps at the set interval with the set firmware (the
    // version is passed on as reported, whoever runs the test judges it); a step can be set by hand.
    void selftestStepsAndFirmware_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::newRow("1.3") << QStringLiteral("1.3");
        QTest::newRow("1.2") << QStringLiteral("1.2");
    }
    void selftestStepsAndFirmware()
    {
        QFETCH(QString, firmware);
        QVERIFY(start({"--selftest-steps", "3", "--selftest-interval", "2000", "--firmware", firmware}));
        QSignalSpy reports(&session().decoder(), &FrameDecoder::selfTestProgress);
        const auto lastStep = [&] { return reports.isEmpty() ? -1 : reports.last().at(0).toInt(); };

        session().serial().SendFrame(QStringLiteral("<PCU999MXC999ZXXX>"));
        clock().advance(50);
        QCOMPARE(m_line->state("selftest-step"), QStringLiteral("0"));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(lastStep(), 0);
        QVERIFY(reports.last().at(1).toBool());
        QCOMPARE(reports.last().at(2).toDouble(), firmware.toDouble());
        clock().advance(2000);
        QCOMPARE(lastStep(), 1);

        // Held at a step by hand; the interval then counts from there.
        m_line->devices().unit().setSelftestIntervalMs(60000);
        QCOMPARE(m_line->command("selftest-step 2"), QStringLiteral("OK"));
        clock().advance(50);
        QCOMPARE(lastStep(), 2);
        clock().advance(30000);
        QCOMPARE(lastStep(), 2);
        clock().advance(30000);
        QCOMPARE(lastStep(), 3);
        for (const QList<QVariant> &r : reports)
            QCOMPARE(r.at(2).toDouble(), firmware.toDouble());
    }

    // A direct frame goes out a byte every 2 ms and holds back a frame sent after it, as on the port: the
    // unit hears the direct one complete after its pacing, then the other.
    void directFrameIsPacedAndGoesFirst()
    {
        QVERIFY(start({"--baud", "0"}));
        QStringList memo;
        connect(&session().serial(), &LineTransport::comMemoLine, this, [&](const QString &l) { memo << l; });
        session().state().powerOnCode = -1;
        session().serial().SendFrameDirect(kPon);
        session().serial().SendFrame(QStringLiteral("<PCU999MXC001ZWEE010005>"));
        QVERIFY(memo.isEmpty());
        const qint64 directBytes = 1 + 16 + 3 + 1; // "<" body checksum ">"
        clock().advance(2 * (directBytes - 1));
        QCOMPARE(session().state().powerOnCode, -1);
        QCOMPARE(m_line->received("PON"), 0);
        clock().advance(20);
        QCOMPARE(memo.size(), 2);
        QVERIFY(memo.at(0).startsWith(QStringLiteral("<PCU999MXC001ZPON")));
        QVERIFY(memo.at(1).startsWith(QStringLiteral("<00999PCU999MXC001ZWEE010005")));
        QCOMPARE(session().state().powerOnCode, 0);
        QCOMPARE(m_line->command("get eeprom 10"), QStringLiteral("EEPROM 10 5"));
    }

    // The line fails as an adapter pulled out does: the session loses its port and polling stops.
    void lineFailureLosesThePort()
    {
        QVERIFY(start({}));
        QSignalSpy lost(&session(), &LinkSession::portLost);
        m_line->loopback().fail(QStringLiteral("The serial port is no longer available"));
        QCOMPARE(lost.size(), 1);
        QVERIFY(!session().isConnected());
        QVERIFY(!session().communicationSwitch());
        QCOMPARE(run(session().WriteAndCheckTimeout(kWrite)).first, std::optional<bool>(false));
        QCOMPARE(m_line->received("WEE"), 0);

        QVERIFY(session().serial().OpenPort(QStringLiteral("loopback"), QStringLiteral("38400,N,8,1")));
        QCOMPARE(run(session().WriteAndCheckTimeout(kWrite)).first, std::optional<bool>(true));
    }
};

QTEST_MAIN(TestLoopback)
#include "tst_loopback.moc"

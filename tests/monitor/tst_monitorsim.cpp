// The live monitor against the unit simulator over a real pseudo-terminal: polling, decoding and the
// display together, on the system clock with bounded waits.

#include "link/LinkSession.h"
#include "monitor/LiveMonitor.h"
#include "support/UnitSim.h"

#include <QtTest>

#include <memory>

using namespace vc;

class TestMonitorSim : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UnitSim> sim;
    std::unique_ptr<LinkSession> link;
    std::unique_ptr<LiveMonitor> monitor;

    // Brings up simulator, link and monitor in that order, because the port path comes from the
    // running simulator and the monitor's callbacks need the link. False means the simulator did
    // not run or the port did not open, and the caller's QVERIFY ends the test.
    bool start(int mode, const QStringList &simArgs)
    {
        sim = std::make_unique<test::UnitSim>(QStringList{"--baud", "0"} + simArgs);
        if (!sim->isRunning()) {
            qWarning() << sim->errorString();
            return false;
        }
        link = std::make_unique<LinkSession>();
        link->setOperatingMode(mode);
        if (!link->serial().OpenPort(sim->portPath(), QStringLiteral("38400,N,8,1")))
            return false;
        // The lambdas keep this plain pointer, so they are valid only while link holds the same
        // session.
        LinkSession *l = link.get();
        monitor = std::make_unique<LiveMonitor>(
            l->state(), mode, [l](const QString &t) { l->serial().SendFrame(t); },
            [l](const QString &t) { l->serial().SendRaw(t); });
        // Set before start, so that the first tick already asks the session's switch.
        monitor->hooks.communicationSwitchOn = [l] { return l->communicationSwitch(); };
        monitor->start();
        return true;
    }

    QString text(const char *name) const { return monitor->fields().text(QString::fromLatin1(name)); }
    bool waitForText(const char *name, const QString &expected, int ms)
    {
        // qWaitFor keeps the event loop running while it waits, which the monitor's timer and the
        // serial port need. It returns as soon as the text fits, so ms is only the upper limit.
        return QTest::qWaitFor([&] { return text(name) == expected; }, ms);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test, failed ones too. The monitor must go first because its callbacks
        // point into the link; the link goes before the simulator that stands behind its port.
        monitor.reset();
        link.reset();
        sim.reset();
    }

    void controllerShowsItsValuesThenFallsSilent()
    {
        QVERIFY(start(1, {"--mode-switch", "12", "--uid-broadcast", "0"}));
        QCOMPARE(sim->command("set info 1 45.6"), QStringLiteral("OK"));
        QCOMPARE(sim->command("set info 53 37"), QStringLiteral("OK"));

        QVERIFY2(waitForText("dspConnectionStatus", "CONNECTED", 5000), qPrintable(text("dspConnectionStatus")));
        // The values arrive with the next complete listing.
        QVERIFY2(waitForText("dspWaterInletTemp", "45.6", 8000), qPrintable(text("dspWaterInletTemp")));
        QCOMPARE(text("Wi1"), QStringLiteral("45.6"));
        // Switch position 12 shows as the hexadecimal digit C.
        QCOMPARE(text("dspSelectedMode"), QStringLiteral("C"));
        QCOMPARE(text("dspCurrentSelectedMode"), QStringLiteral("C"));
        QCOMPARE(text("dspVoltage"), QStringLiteral("24V"));
        QCOMPARE(text("dspnActualFanspeedForDisplay"), QStringLiteral("37"));
        // Compared with the simulator's own answer, so the test does not depend on a fixed
        // firmware version.
        QCOMPARE(text("dspVersionInfo2"), sim->state("firmware"));
        QVERIFY(!monitor->fields().isShown("dspPanelNotConnected"));
        QVERIFY(sim->received("INF") >= 1);

        // Unplugged: about ten one-second ticks later the link counts as lost.
        QCOMPARE(sim->command("silent on"), QStringLiteral("OK"));
        // Ten ticks of one second leave about four seconds to spare within the limit.
        QVERIFY(QTest::qWaitFor([&] { return text("dspConnectionStatus") == "DISCONNECTED"; }, 14000));
        QCOMPARE(text("dspVersionInfo2"), QStringLiteral("0.0"));
        QVERIFY(monitor->fields().isShown("dspPanelNotConnected"));
        // While lost the monitor wakes the unit with single "Z"s between its requests.
        QVERIFY(QTest::qWaitFor([&] { return sim->received("Z") >= 2; }, 3000));
    }

    void boosterModeRejectsAController()
    {
        // Device type 1 is not the 9 that booster mode expects, and the identity broadcast is what
        // tells the monitor.
        QVERIFY(start(20, {"--device-type", "1", "--uid-broadcast", "1"}));
        QVERIFY2(waitForText("MBMessage", "Connected device is not a KVB", 8000), qPrintable(text("MBMessage")));
        QVERIFY(monitor->fields().isShown("MessageBoxPanel"));
        QVERIFY(!monitor->fields().isShown("PanelTabKVB"));
    }

    void boosterModeWantsModeSwitchEight()
    {
        QVERIFY(start(20, {"--device-type", "9", "--mode-switch", "3", "--uid-broadcast", "1"}));
        QVERIFY2(waitForText("MBMessage", "ModeSwitch is not on Nr 8", 8000), qPrintable(text("MBMessage")));
        QVERIFY(!monitor->fields().isShown("PanelTabKVB"));

        // Turned to 8, the next identity broadcast lets the booster panel back.
        QCOMPARE(sim->command("mode-switch 8"), QStringLiteral("OK"));
        // The new switch position reaches the monitor only with a later broadcast, hence the long
        // limit.
        QVERIFY(QTest::qWaitFor([&] { return !monitor->fields().isShown("MessageBoxPanel"); }, 8000));
        QVERIFY(monitor->fields().isShown("PanelTabKVB"));
        QCOMPARE(text("dspConnectionStatus"), QStringLiteral("CONNECTED"));
    }
};

QTEST_MAIN(TestMonitorSim)
#include "tst_monitorsim.moc"

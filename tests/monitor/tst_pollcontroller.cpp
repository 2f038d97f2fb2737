// The live monitor's poll tick: what goes on the line, the link's countdown, the connection display and
// the booster identity checks.

#include "link/DeviceState.h"
#include "link/FrameDecoder.h"
#include "monitor/PollController.h"
#include "support/UnitAnswers.h"

#include <QTest>

#include <memory>

using namespace vc;
using namespace vc::test;

namespace {
const QString kInf = QStringLiteral("<PCU999MXC999ZINF009>");
const QString kZ = QStringLiteral("raw:Z");
const QString kXxx = QStringLiteral("<PCU999MXC999ZXXX000>");
} // namespace

class TestPollController : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeviceState> state;
    std::unique_ptr<FrameDecoder> decoder;
    std::unique_ptr<PollController> poll;
    QStringList line; // what went out, framed sends as given, raw sends as "raw:" + text

    void make(int mode)
    {
        state = std::make_unique<DeviceState>();
        decoder = std::make_unique<FrameDecoder>(*state);
        decoder->setOperatingMode(mode);
        line.clear();
        poll = std::make_unique<PollController>(
            *state, mode, [this](const QString &t) { line << t; }, [this](const QString &t) { line << "raw:" + t; });
    }

    // A unit at address 1 in normal operation answering one listing line.
    void unitAnswers(int index = 28, const QByteArray &value = "2")
    {
        decoder->ParseFrame(infAnswer(1, index, value));
    }

    // Ticks as the timer would: returns the total time the ticks took.
    int ticks(int n, const PollInputs &in = {}, LinkView *last = nullptr)
    {
        int elapsed = 0;
        for (int i = 0; i < n; ++i) {
            const LinkView v = poll->tick(in);
            elapsed += v.interval;
            if (last)
                *last = v;
        }
        return elapsed;
    }

    QString status() const { return poll->shown().text("dspConnectionStatus"); }

private Q_SLOTS:
    void noUnitAlternatesRequestAndWakeUp()
    {
        make(1);
        // Ticks of 100 ms while nothing answers: two seconds of them.
        const int elapsed = ticks(20);
        QCOMPARE(elapsed, 2000);
        QCOMPARE(line.count(kInf), 10);
        QCOMPARE(line.count(kZ), 10);
        QCOMPARE(line.size(), 20);
        for (int i = 1; i < line.size(); ++i)
            QVERIFY2(line[i] != line[i - 1], qPrintable(line.join(' ')));
        QCOMPARE(status(), QStringLiteral("DISCONNECTED"));
        QCOMPARE(poll->shown().color("dspConnectionStatus"), colour::red);
        QCOMPARE(poll->shown().color("dspConnectionStatusPanel"), colour::red);
        QVERIFY(poll->shown().isVisible("dspPanelNotConnected"));
    }

    void unitAnsweringOnceIsConnectedForTenTicks()
    {
        make(1);
        ticks(3);
        unitAnswers(0, "1.25");
        unitAnswers(28, "2");
        state->units[1].rfCoupled = 0;
        state->uidRfCoupled = QStringLiteral("1");
        state->uid = QStringLiteral("0123456789ABCDEF");
        line.clear();

        LinkView v = poll->tick({});
        QCOMPARE(status(), QStringLiteral("CONNECTED"));
        QCOMPARE(poll->shown().color("dspConnectionStatus"), colour::lime);
        QVERIFY(v.linkUp);
        QCOMPARE(v.interval, 1000);
        QCOMPARE(v.eepromFieldColour, std::optional<QColor>(colour::lightRed));
        QCOMPARE(v.boosterButtonsEnabled, std::optional<bool>(true));
        QCOMPARE(v.productionVersion, std::optional<QString>("1.3"));
        QCOMPARE(poll->shown().text("dspVersionInfo2"), QStringLiteral("1.3"));
        QCOMPARE(poll->shown().text("dspUID"), QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(state->units[1].rfCoupled, 1);
        QCOMPARE(v.rfCoupledText, std::optional<QString>("1"));
        QVERIFY(!poll->shown().isVisible("dspPanelNotConnected"));

        int connectedTicks = 1;
        while (true) {
            v = poll->tick({});
            if (!v.linkUp)
                break;
            QVERIFY(!v.eepromFieldColour); // coloured once per change of the link
            ++connectedTicks;
            QVERIFY(connectedTicks < 20);
        }
        QCOMPARE(connectedTicks, 9); // lost on the tenth tick after the answer, about 10 s at 1 s ticks
        QCOMPARE(status(), QStringLiteral("DISCONNECTED"));
        QCOMPARE(v.eepromFieldColour, std::optional<QColor>(colour::white));
        QCOMPARE(v.boosterButtonsEnabled, std::optional<bool>(false));
        QCOMPARE(v.fanMarkerRow, std::optional<int>(0));
        QVERIFY(v.clearStatisticsBox);
        QCOMPARE(v.interval, 1000); // polled at 1 s until this tick noticed the loss
        // The lost link resets the unit's state and version.
        QCOMPARE(state->units[1].value(28), 2.0);
        QCOMPARE(state->units[1].value(0), 0.0);
        QCOMPARE(poll->shown().text("dspVersionInfo2"), QStringLiteral("0.0"));
        QCOMPARE(v.productionVersion, std::optional<QString>("0.0"));
        // While connected the listing was asked for on every fifth tick.
        QCOMPARE(line.count(kInf), 2);
        QCOMPARE(line.count(kZ), 0);

        v = poll->tick({});
        QCOMPARE(v.interval, 100);
        QVERIFY(!v.eepromFieldColour);
    }

    void completeListingRestartsThePollCycle()
    {
        make(1);
        unitAnswers();
        ticks(1);
        line.clear();
        // The end of a listing puts the cycle at 1: the next request goes four ticks later.
        decoder->ParseFrame(infAnswer(1, 99, "0"));
        QCOMPARE(state->pollCycle, 1);
        for (int i = 1; i <= 4; ++i) {
            unitAnswers();
            poll->tick({});
            QCOMPARE(line.size(), i == 4 ? 1 : 0);
        }
        QCOMPARE(line, QStringList{kInf});
    }

    void switchOffStopsSendingButNotTheCountdown()
    {
        make(1);
        unitAnswers();
        PollInputs off;
        off.communicationSwitchOn = false;
        LinkView v;
        ticks(10, off, &v);
        QVERIFY(line.isEmpty());
        QVERIFY(!v.linkUp);
        QCOMPARE(status(), QStringLiteral("DISCONNECTED"));
        // With the switch off the interval stays what the last rule set (the normal view's 1000 ms).
        QCOMPARE(v.interval, 1000);
    }

    void productionWindowVisibleNeitherSendsNorCountsDown()
    {
        make(9);
        unitAnswers();
        PollInputs prod;
        prod.productionWindowVisible = true;
        LinkView v;
        ticks(30, prod, &v);
        QVERIFY(line.isEmpty());
        QCOMPARE(state->aliveCount, 10);
        QVERIFY(v.linkUp); // the display still follows the link
        state->aliveCount = 0;
        ticks(1, prod, &v);
        QVERIFY(!v.linkUp);
        QVERIFY(line.isEmpty());
    }

    void stationKeepsTheWaitingStepGoing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<int>("frames");
        QTest::newRow("controller waiting") << 14 << true << 10;
        QTest::newRow("controller not waiting") << 14 << false << 0;
        QTest::newRow("booster waiting") << 13 << true << 10;
        QTest::newRow("booster not waiting") << 13 << false << 0;
        QTest::newRow("activator station") << 15 << true << 0;
    }

    void stationKeepsTheWaitingStepGoing()
    {
        QFETCH(int, mode);
        QFETCH(bool, waiting);
        QFETCH(int, frames);
        make(mode);
        // The station says whether its step waits; the poller asks it on every tick.
        int asked = 0;
        poll->setStationWaiting([&] {
            ++asked;
            return waiting;
        });

        QCOMPARE(ticks(10), 1000);
        QCOMPARE(line.count(kXxx), frames);
        QCOMPARE(line.size(), frames);
        QCOMPARE(asked, mode == 15 ? 0 : 10);

        // A unit answering does not slow the station's ticks.
        unitAnswers();
        LinkView v;
        ticks(1, {}, &v);
        QVERIFY(v.linkUp);
        QCOMPARE(v.interval, mode == 15 ? 1000 : 100);
    }

    void boosterIdentityCheck_data()
    {
        QTest::addColumn<bool>("identity");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("modeSwitch");
        QTest::addColumn<QString>("message"); // empty: message panel hidden
        QTest::addColumn<bool>("boosterPanel");

        QTest::newRow("before the first identity answer") << false << 0 << 0 << QString() << true;
        QTest::newRow("controller") << true << 3 << 8 << "Connected device is not a KVB" << false;
        QTest::newRow("booster on 8") << true << 9 << 8 << QString() << true;
        QTest::newRow("booster on 5") << true << 9 << 5 << "ModeSwitch is not on Nr 8" << false;
    }

    void boosterIdentityCheck()
    {
        QFETCH(bool, identity);
        QFETCH(int, deviceType);
        QFETCH(int, modeSwitch);
        QFETCH(QString, message);
        QFETCH(bool, boosterPanel);

        make(20);
        LinkView v;
        ticks(1, {}, &v);
        // Lost link in booster mode: the checks are reset and the booster panel asks for a booster.
        QCOMPARE(state->uidDeviceType, 9);
        QCOMPARE(state->uidModeSwitch, 8);
        QCOMPARE(poll->shown().text("KVBStatusInfo"), QStringLiteral("connect KVB"));
        QVERIFY(poll->shown().isVisible("PanelTabKVB"));
        QVERIFY(!poll->shown().isVisible("dspPanelNotConnected"));
        QVERIFY(!poll->shown().isVisible("MessageBoxPanel"));

        unitAnswers();
        if (identity)
            decoder->ParseFrame(uidAnswer(deviceType, modeSwitch));
        ticks(1, {}, &v);
        QVERIFY(v.linkUp);
        QCOMPARE(poll->shown().isVisible("MessageBoxPanel"), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(poll->shown().text("MBMessage"), message);
        QCOMPARE(poll->shown().isVisible("PanelTabKVB"), boosterPanel);
        if (boosterPanel)
            QVERIFY(!poll->shown().isVisible("PanelTabOMXC"));
        QCOMPARE(poll->shown().text("KVBStatusInfo"), QStringLiteral("KVB status info"));

        // Losing the link clears the message and the next connection starts clean.
        state->aliveCount = 1;
        ticks(1, {}, &v);
        QVERIFY(!v.linkUp);
        QVERIFY(!poll->shown().isVisible("MessageBoxPanel"));
        QCOMPARE(state->uidDeviceType, 9);
    }

    // "connect KVB" asks for a connection like the other texts that do: on sky blue, whatever phase the
    // heat-pump blink was in when the link went.
    void boosterLinkLossAsksToConnect_data()
    {
        QTest::addColumn<QColor>("blinkAtLoss");
        QTest::newRow("lime") << colour::lime;
        QTest::newRow("sky blue") << colour::skyBlue;
    }
    void boosterLinkLossAsksToConnect()
    {
        QFETCH(QColor, blinkAtLoss);
        make(20);
        unitAnswers();
        unitAnswers(60, "1");
        decoder->ParseFrame(uidAnswer(9, 8));
        ticks(1);
        for (int i = 0; i < 2 && poll->shown().color("KVBStatusInfo") != blinkAtLoss; ++i)
            ticks(1);
        QCOMPARE(poll->shown().text("KVBStatusInfo"), QStringLiteral("KVB in Heatpump mode!!!"));
        QCOMPARE(poll->shown().color("KVBStatusInfo"), blinkAtLoss);

        state->aliveCount = 1;
        LinkView v;
        ticks(1, {}, &v);
        QVERIFY(!v.linkUp);
        QCOMPARE(poll->shown().text("KVBStatusInfo"), QStringLiteral("connect KVB"));
        QCOMPARE(poll->shown().color("KVBStatusInfo"), colour::skyBlue);
    }

    void otherModesShowTheControllerPanel()
    {
        make(1);
        unitAnswers();
        decoder->ParseFrame(uidAnswer(9, 3));
        ticks(1);
        QVERIFY(poll->shown().isVisible("PanelTabOMXC"));
        QVERIFY(!poll->shown().isVisible("PanelTabKVB"));
        QVERIFY(!poll->shown().isVisible("MessageBoxPanel"));
    }

    void settingViewFollowsTheUnitsState()
    {
        make(1);
        unitAnswers(53, "40");
        unitAnswers(28, "2");
        LinkView v;
        ticks(1, {}, &v);
        QVERIFY(!v.settingView);
        QVERIFY(poll->normalViewShown());

        unitAnswers(28, "3");
        ticks(1, {}, &v);
        QVERIFY(v.settingView);
        QCOMPARE(v.interval, 250);
        QVERIFY(poll->shown().isVisible("PanelTabOtherModes"));
        QVERIFY(poll->shown().isVisible("PSetFanSpeed"));
        QCOMPARE(poll->shown().text("SettingText"), QStringLiteral("Setting fanspeed"));
        QCOMPARE(poll->shown().text("dspMotorSpeed2"), QStringLiteral("40"));
        QVERIFY(!poll->normalViewShown());

        unitAnswers(28, "2");
        ticks(1, {}, &v);
        QVERIFY(!v.settingView);
        QCOMPARE(v.interval, 1000);
        QVERIFY(!poll->shown().isVisible("PanelTabOtherModes"));

        // Entering again starts with the sub-panels cleared.
        unitAnswers(28, "8");
        ticks(1, {}, &v);
        QCOMPARE(poll->shown().text("SettingText"), QStringLiteral("TEST MODE"));
        QVERIFY(!poll->shown().isVisible("PSetFanSpeed"));
    }

    void finishedEepromListingRefillsTheEditorOnce()
    {
        make(20);
        unitAnswers();
        state->eepromDumpDone = 1;
        LinkView v;
        ticks(1, {}, &v);
        QVERIFY(v.refillEepromFields);
        QCOMPARE(state->eepromDumpDone, 0);
        unitAnswers();
        ticks(1, {}, &v);
        QVERIFY(!v.refillEepromFields);
    }

    // Values received before the port was last opened or lost (the session marks them stale) are not the
    // unit's state now: whether the link is up again (an identity broadcast) or not, they show as unknown
    // until a listing has ended.
    void staleValuesShowAsUnknownUntilAListingEnds_data()
    {
        QTest::addColumn<bool>("identityFirst");
        QTest::newRow("identity broadcast first") << true;
        QTest::newRow("nothing answers yet") << false;
    }
    void staleValuesShowAsUnknownUntilAListingEnds()
    {
        QFETCH(bool, identityFirst);
        make(1);
        unitAnswers(0, "1.2");
        unitAnswers(1, "45.3");
        unitAnswers(29, "2");
        unitAnswers(28, "2");
        ticks(1);
        QCOMPARE(poll->shown().text("dspWaterInletTemp"), QStringLiteral("45.3"));
        QVERIFY(poll->shown().isVisible("dspTwaterSensor"));

        state->listingStale = true;
        if (identityFirst)
            decoder->ParseFrame(uidAnswer(1, 2));
        else
            state->aliveCount = 0;
        LinkView v;
        ticks(1, {}, &v);
        QCOMPARE(v.linkUp, identityFirst);
        QCOMPARE(status(), identityFirst ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED"));
        for (const char *name : {"dspWaterInletTemp", "dspWaterInletTemp2", "Wi1", "dspSelectedMode", "dspVoltage"})
            QCOMPARE(poll->shown().text(QLatin1String(name)), QStringLiteral("-"));
        QVERIFY(!poll->shown().isVisible("dspTwaterSensor"));
        QCOMPARE(poll->shown().text("dspVersionInfo2"), identityFirst ? QStringLiteral("N/A") : QStringLiteral("0.0"));

        // A listing under way is not yet the unit's state: only its end is.
        unitAnswers(1, "11.1");
        ticks(1, {}, &v);
        QVERIFY(v.linkUp);
        QCOMPARE(poll->shown().text("dspWaterInletTemp"), QStringLiteral("-"));
        decoder->ParseFrame(infAnswer(1, 99, "0"));
        QVERIFY(!state->listingStale);
        ticks(1);
        QCOMPARE(poll->shown().text("dspWaterInletTemp"), QStringLiteral("11.1"));
        QVERIFY(poll->shown().isVisible("dspTwaterSensor"));
    }

    void answerWithoutUnitRecordShowsTheLinkOnly()
    {
        make(1);
        // A text answer ("OK") before any data frame, with the last address outside the table.
        state->currentAddress = 999;
        state->aliveCount = 10;
        LinkView v;
        ticks(1, {}, &v);
        QVERIFY(v.linkUp);
        QCOMPARE(status(), QStringLiteral("CONNECTED"));
        QCOMPARE(poll->shown().text("dspWaterInletTemp"), QStringLiteral("-"));
        QVERIFY(!v.rfCoupledText);
    }
};

QTEST_GUILESS_MAIN(TestPollController)
#include "tst_pollcontroller.moc"

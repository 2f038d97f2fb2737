// The live monitor as the main window uses it: its timer on the program clock, its pages and the hooks to
// the neighbouring windows.

#include "common/Clock.h"
#include "link/DeviceState.h"
#include "link/FrameDecoder.h"
#include "monitor/LiveMonitor.h"
#include "monitor/StatusView.h"
#include "support/UnitAnswers.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace vc;
using namespace vc::test;

// Each test builds its own Rig and moves a manual clock, so timer ticks come exactly when a test
// advances time and not by waiting. Answers go straight into the decoder, which writes them into
// the shared DeviceState; the monitor shows them on its next tick.
class TestLiveMonitor : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Members are built in this order and destroyed in reverse. The clock therefore outlives
        // the scope that points to it and the monitor whose timer runs on it, and the state
        // outlives the decoder and monitor that refer to it.
        ManualClock clock;
        ScopedClock scope{&clock};
        DeviceState state;
        FrameDecoder decoder{state};
        QStringList line;
        LiveMonitor monitor;
        QTabWidget tabs;
        QWidget *page1 = new QWidget;
        QWidget *page2 = new QWidget;

        // Framed texts are logged as given and raw ones with a "raw:" prefix, so a single list
        // keeps the sending order and a test can still count each kind.
        explicit Rig(int mode)
            : monitor(state, mode, [this](const QString &t) { line << t; },
                      [this](const QString &t) { line << "raw:" + t; })
        {
            decoder.setOperatingMode(mode);
            tabs.addTab(page1, QStringLiteral("OMXC.001"));
            tabs.addTab(page2, QStringLiteral("Processor info"));
            monitor.embedPages(page1, page2);
            tabs.resize(1008, 668);
        }
        QString text(const char *name) const { return monitor.fields().text(QString::fromLatin1(name)); }
        QColor color(const char *name) const { return monitor.fields().color(QString::fromLatin1(name)); }
        bool shown(const char *name) const { return monitor.fields().isShown(QString::fromLatin1(name)); }
    };

private Q_SLOTS:
    void pollsOnTheProgramClockAndShowsTheLink()
    {
        Rig rig(1);
        QList<QColor> eepromColours;
        QStringList productionVersions;
        int refills = 0;
        rig.monitor.hooks.colourEepromFields = [&](const QColor &c) { eepromColours << c; };
        rig.monitor.hooks.showProductionVersion = [&](const QString &v) { productionVersions << v; };
        rig.monitor.hooks.refillEepromFields = [&] { ++refills; };
        const QIcon before = rig.tabs.tabIcon(0);
        QVERIFY(!before.isNull());

        rig.monitor.start();
        // Without an answer the ticks come every 100 ms and take turns between the listing request
        // and the raw wake-up: 2000 ms make 20 ticks, ten of each.
        rig.clock.advance(2000);
        QCOMPARE(rig.line.count("<PCU999MXC999ZINF009>"), 10);
        QCOMPARE(rig.line.count("raw:Z"), 10);
        QCOMPARE(rig.text("dspConnectionStatus"), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.color("dspConnectionStatusPanel"), colour::red);
        QVERIFY(rig.shown("dspPanelNotConnected"));

        // The unit answers one listing.
        for (const auto &[index, value] : {std::pair{0, "2.1"}, {1, "48.26"}, {3, "21"}, {28, "2"}, {29, "12"},
                                           {6, "2"}, {14, "2"}, {23, "1"}})
            rig.decoder.ParseFrame(infAnswer(1, index, value));
        // Set by hand in place of a finished EEPROM listing; the next tick turns it into one call
        // of refillEepromFields.
        rig.state.eepromDumpDone = 1;
        // One tick is enough, as the unconnected interval is still 100 ms. That tick also raises
        // the interval to 1000 ms.
        rig.clock.advance(100);
        QCOMPARE(rig.text("dspConnectionStatus"), QStringLiteral("CONNECTED"));
        QCOMPARE(rig.color("dspConnectionStatus"), colour::lime);
        QCOMPARE(rig.color("dspConnectionStatusPanel"), colour::lime);
        QVERIFY(!rig.shown("dspPanelNotConnected"));
        QCOMPARE(rig.text("dspVersionInfo2"), QStringLiteral("2.1"));
        // Temperatures are shown with one decimal: 48.26 becomes 48.3 and 21 becomes 21.0.
        QCOMPARE(rig.text("dspWaterInletTemp"), QStringLiteral("48.3"));
        QCOMPARE(rig.text("Wi1"), QStringLiteral("48.3"));
        QCOMPARE(rig.text("dspRoomTemp2"), QStringLiteral("21.0"));
        QCOMPARE(rig.text("dspSelectedMode"), QStringLiteral("C"));
        QCOMPARE(rig.text("dspVoltage"), QStringLiteral("24V"));
        QVERIFY(rig.shown("dspWaterRuimteSensor"));
        QVERIFY(rig.shown("dspBediening"));
        QVERIFY(rig.shown("dspLevel2"));
        QVERIFY(!rig.shown("dspLevel3"));
        QCOMPARE(rig.color("dspLevel1"), colour::red);
        // The link colour is passed on only when the link changes. The 20 unconnected ticks before
        // gave no call, so the list holds just the one for connecting.
        QCOMPARE(eepromColours, QList<QColor>{colour::lightRed});
        QCOMPARE(refills, 1);
        QCOMPARE(rig.monitor.timer()->interval(), 1000);
        // QIcon has no equality operator; a different cacheKey shows that the tab got another
        // icon.
        QVERIFY(rig.tabs.tabIcon(0).cacheKey() != before.cacheKey());

        // Silence: about ten seconds later the link is lost.
        rig.clock.advance(8000);
        // The tick that connected and the eight since make nine ticks with the link up. The tenth,
        // 1000 ms later, uses up the countdown.
        QCOMPARE(rig.text("dspConnectionStatus"), QStringLiteral("CONNECTED"));
        rig.clock.advance(1000);
        QCOMPARE(rig.text("dspConnectionStatus"), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.text("dspVersionInfo2"), QStringLiteral("0.0"));
        QCOMPARE(productionVersions.last(), QStringLiteral("0.0"));
        QCOMPARE(eepromColours, (QList<QColor>{colour::lightRed, colour::white}));
        QVERIFY(!rig.shown("dspBediening"));
        QVERIFY(!rig.shown("dspWaterRuimteSensor"));
        // The tick that noticed the loss still ran at 1 s; from the next one on the wake-ups go every 200 ms.
        rig.clock.advance(1000);
        QCOMPARE(rig.monitor.timer()->interval(), 100);
        rig.line.clear();
        rig.clock.advance(1000);
        QCOMPARE(rig.line.count("raw:Z"), 5);
        QCOMPARE(rig.line.count("<PCU999MXC999ZINF009>"), 5);
    }

    // Either hook alone can keep the line quiet. Both lambdas read the locals at the moment of the
    // call, so changing a local takes effect on the next tick without setting the hook again.
    void productionWindowAndSwitchGateThePolling()
    {
        Rig rig(1);
        bool production = true, switchOn = true;
        rig.monitor.hooks.productionWindowVisible = [&] { return production; };
        rig.monitor.hooks.communicationSwitchOn = [&] { return switchOn; };
        rig.monitor.start();
        rig.clock.advance(1000);
        QVERIFY(rig.line.isEmpty());
        // Both change before time moves on, so the closed production window no longer blocks and
        // the switch is the single reason for the silence.
        production = false;
        switchOn = false;
        rig.clock.advance(1000);
        QVERIFY(rig.line.isEmpty());
        switchOn = true;
        rig.clock.advance(1000);
        QVERIFY(!rig.line.isEmpty());
    }

    void boosterModeShowsTheBoosterPanel()
    {
        Rig rig(20);
        rig.monitor.start();
        rig.clock.advance(100);
        QVERIFY(rig.shown("PanelTabKVB"));
        QVERIFY(!rig.shown("PanelTabOMXC"));
        QVERIFY(!rig.shown("dspPanelNotConnected"));
        QCOMPARE(rig.text("KVBStatusInfo"), QStringLiteral("connect KVB"));

        rig.decoder.ParseFrame(infAnswer(1, 28, "2"));
        rig.decoder.ParseFrame(infAnswer(1, 61, "5"));
        // Device type 9 passes as a booster, but switch position 3 is not the 8 this mode asks
        // for, so the message takes the place of the booster panel.
        rig.decoder.ParseFrame(uidAnswer(9, 3));
        rig.clock.advance(100);
        QVERIFY(rig.shown("MessageBoxPanel"));
        QCOMPARE(rig.text("MBMessage"), QStringLiteral("ModeSwitch is not on Nr 8"));
        QVERIFY(!rig.shown("PanelTabKVB"));

        rig.decoder.ParseFrame(uidAnswer(9, 8));
        // The link is up now and the ticks are 1000 ms apart, so 100 ms would not be sure to reach
        // the next one.
        rig.clock.advance(1000);
        QVERIFY(!rig.shown("MessageBoxPanel"));
        QVERIFY(rig.shown("PanelTabKVB"));
        QCOMPARE(rig.color("dspComfort"), colour::skyBlue);
        QCOMPARE(rig.color("dspKVBLED2"), colour::skyBlue);
        QCOMPARE(rig.color("dspKVBLED3"), colour::white);
    }

    // A unit reporting absurd numbers: the fields hold their size and show the number cut, with all of it
    // in the tool tip; the log columns keep it whole.
    void hugeValuesAreCutOnScreenOnly()
    {
        Rig rig(1);
        rig.monitor.start();
        for (const auto &[index, value] : {std::pair{0, "2.1"}, {28, "2"}, {70, "5"}})
            rig.decoder.ParseFrame(infAnswer(1, index, value));
        rig.clock.advance(1000);
        QCOMPARE(rig.text("dspVersionInfo2"), QStringLiteral("2.1"));
        auto *version = qobject_cast<QLabel *>(rig.monitor.fields().widget("dspVersionInfo2"));
        QVERIFY(version);

        rig.decoder.ParseFrame(infAnswer(1, 0, "123456789012345678901234567890123456789"));
        rig.decoder.ParseFrame(infAnswer(1, 70, "2000000000"));
        // Makes KVBStatusInfo show its 23-character heat-pump text, longer than the 15 kept of a
        // cut number; the last check wants it whole.
        rig.decoder.ParseFrame(infAnswer(1, 60, "1"));
        rig.decoder.ParseFrame(infAnswer(1, 3, "-98765432109876543210987654321"));
        rig.clock.advance(1000);
        // 39 digits, one decimal: as much as a float cell holds.
        const QString whole = version->toolTip();
        // 39 digits, the point and one decimal make 41 characters. A float is exact to about seven
        // digits, so the start is compared only that far.
        QVERIFY2(whole.size() == 41 && whole.startsWith("1234567") && whole.endsWith(".0"), qPrintable(whole));
        // A cut field keeps the first 15 characters and adds an ellipsis, 16 in all.
        QCOMPARE(version->text(), whole.left(15) + QChar(0x2026));
        // Ten digits fit as they are.
        QCOMPARE(rig.text("dspnFanOperatingHours"), QStringLiteral("2000000000"));
        QVERIFY(rig.monitor.fields().widget("dspnFanOperatingHours")->toolTip().isEmpty());
        // The log column of a cut field has all of it.
        QString logged;
        for (const auto &[name, text] : rig.monitor.processorInfoTexts()) {
            if (name == QLatin1String("dspRoomTemp"))
                logged = text;
        }
        QVERIFY2(logged.startsWith("-9876543") && logged.endsWith(".0"), qPrintable(logged));
        QCOMPARE(rig.text("dspRoomTemp"), logged.left(15) + QChar(0x2026));
        QCOMPARE(rig.monitor.fields().widget("dspRoomTemp")->toolTip(), logged);
        // The program's own longer texts are not value fields and stay whole.
        QCOMPARE(rig.text("KVBStatusInfo"), QStringLiteral("KVB in Heatpump mode!!!"));
    }

    // The timer is never started here, so no tick can replace the caption with a link status.
    void readingFileCaptionIsKeptInTheMirror()
    {
        Rig rig(1);
        rig.monitor.showReadingFile();
        QCOMPARE(rig.text("dspConnectionStatus"), QStringLiteral("READINGFILE"));
        QCOMPARE(rig.monitor.connectionStatusText(), QStringLiteral("READINGFILE"));
    }

    // A field lives twice, as a widget and as an entry in the mirror that shown() returns; hiding
    // must reach both.
    void sensorPicturesHiddenInWidgetsAndMirror()
    {
        Rig rig(1);
        const QStringList pictures{"dspTwaterSensor", "dspRuimteSensor", "dspWaterRuimteSensor", "dspBediening"};
        for (const QString &name : pictures)
            rig.monitor.fields().widget(name)->show();
        rig.monitor.hideSensorPictures();
        for (const QString &name : pictures) {
            // The tab widget is never shown, so isVisible would be false for each picture anyway;
            // isHidden tells whether the widget itself was hidden.
            QVERIFY2(rig.monitor.fields().widget(name)->isHidden(), qPrintable(name));
            QVERIFY2(!rig.monitor.shown().isVisible(name), qPrintable(name));
        }
    }

    // Names taken from the design state need a widget each, so a field added there without one
    // fails here. The panels and BitBtn17 are looked up from a fixed list.
    void everyFieldExistsUnderItsName()
    {
        Rig rig(1);
        const DisplayState design = StatusView::designState(1);
        for (const QString &name : design.names())
            QVERIFY2(rig.monitor.fields().widget(name), qPrintable(name));
        for (const char *name : {"PanelTabOMXC", "PanelTabKVB", "dspPanelNotConnected", "PanelTabOtherModes",
                                 "MessageBoxPanel", "Panel1", "Panel3", "Panel4", "BitBtn17"})
            QVERIFY2(rig.monitor.fields().widget(QString::fromLatin1(name)), name);
        QVERIFY(rig.monitor.rfButton());
        QCOMPARE(rig.monitor.rfButton()->text(), QStringLiteral("RF"));

        // The not-connected panel's texts.
        QWidget *nc = rig.monitor.fields().widget("dspPanelNotConnected");
        QStringList texts;
        for (QLabel *l : nc->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains("Connect OMXC"));
        QVERIFY(texts.contains("Connect communication USB cable here"));
        QVERIFY(texts.contains("To enter service mode : "));
    }

    // The order is read from children(), which lists widgets in the order they were given to the
    // panel. Creating a field earlier or later, or raising it, therefore changes the result.
    void processorInfoPanelsHoldTheColumnsInLogOrder()
    {
        Rig rig(1);
        QStringList order;
        for (const char *panel : {"Panel1", "Panel3", "Panel4"}) {
            QWidget *p = rig.monitor.fields().widget(QString::fromLatin1(panel));
            for (QObject *child : p->children()) {
                const QString name = child->objectName();
                if (name.startsWith("dsp"))
                    order << name;
            }
        }
        QCOMPARE(order, StatusView::processorInfoColumns());
        // Each field has its caption beside it.
        for (const QString &name : order) {
            // The caption's name swaps the first three letters: dspRoomTemp has capRoomTemp.
            auto *cap = rig.monitor.processorInfoPage()->findChild<QLabel *>("cap" + name.mid(3));
            QVERIFY2(cap, qPrintable(name));
            QCOMPARE(cap->text(), StatusView::caption(name));
        }
        QCOMPARE(rig.monitor.processorInfoTexts().size(), 68);
    }

    void pagesFitTheWindowWithoutOverlap()
    {
        Rig rig(1);
        rig.tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.tabs));
        for (int index : {0, 1}) {
            rig.tabs.setCurrentIndex(index);
            QWidget *page = index == 0 ? rig.monitor.monitorPage() : rig.monitor.processorInfoPage();
            // Lets the layout of the newly chosen page run before its size is read.
            QApplication::processEvents();
            QVERIFY2(page->minimumSizeHint().width() <= rig.tabs.currentWidget()->width(),
                     qPrintable(QString::number(page->minimumSizeHint().width())));
            QVERIFY2(page->minimumSizeHint().height() <= rig.tabs.currentWidget()->height(),
                     qPrintable(QString::number(page->minimumSizeHint().height())));
        }
        // Captions and fields of the information panels do not overlap one another.
        for (const char *panel : {"Panel1", "Panel3", "Panel4"}) {
            QWidget *p = rig.monitor.fields().widget(QString::fromLatin1(panel));
            // Direct children share the panel's coordinates, which makes their rectangles
            // comparable.
            const QList<QWidget *> items = p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (int i = 0; i < items.size(); ++i)
                for (int j = i + 1; j < items.size(); ++j)
                    QVERIFY2(!items[i]->geometry().intersects(items[j]->geometry()),
                             qPrintable(items[i]->objectName() + " / " + items[j]->objectName()));
        }
    }
};

QTEST_MAIN(TestLiveMonitor)
#include "tst_livemonitor.moc"

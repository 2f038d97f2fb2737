// The production window's frame over a loopback line on the test clock: its two timers, the code generator
// through its widgets, the result windows and their button, closing per operating mode, and the device-type
// and language files read at creation.

#include "support/ProductionFixture.h"
#include "common/IniFile.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "production/ui/OtherPage.h"
#include "production/ui/Panels.h"
#include "production/ui/ProductionLinkTimer.h"
#include "production/ui/StartPage.h"
#include "production/ui/TProductie.h"
#include "production/ui/TResultWindow.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vc;
using prodtest::Fixture;
using prodtest::writeAll;

namespace {

QColor colourOf(const QWidget *w)
{
    return panels::panelColour(w);
}

// Sends a real press and release to the middle of the widget. The panels are plain widgets without
// the click() of a button, so their handlers are reached only through mouse events.
void click(QWidget *panel)
{
    QTest::mouseClick(panel, Qt::LeftButton);
}

} // namespace

// The class has no fields: each test builds its own fixture, window or timer as locals, so the
// tests do not depend on the order they run in. A test that needs window state from another one
// has to set it up again itself.
class TestProductionWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its rows by name: the function ending in _data runs first and the
    // test then runs once per row. Renaming one of the pair without the other leaves the test
    // without its rows.
    void linkTimerTicks_data();
    void linkTimerTicks();
    void infActivityRunsDown();
    void timer1KeepsTheConnectionDisplay();
    void timer2BlinksAndShowsTheSummary_data();
    void timer2BlinksAndShowsTheSummary();
    void resultWindowKeepsTheScanAwayFromOrderNr();
    void resultButton_data();
    void resultButton();
    void resultButtonCentredAtEverySize();
    void closingPerMode_data();
    void closingPerMode();
    void generatorThroughTheWidgets_data();
    void generatorThroughTheWidgets();
    void generatorShowsGeenCodeOnRed();
    void languageAppliedAtCreation();
    void unusableLanguageFileKeepsTheDesignTexts_data();
    void unusableLanguageFileKeepsTheDesignTexts();
    void languageFileReachesEveryNamedControl();
    void relayTestButtonsSendTheirFrames();
    void unreadableFlagReported();
    void modePresets_data();
    void modePresets();
    void frameButtonsReachTheirWindows();
};

// ---- Timer1 ---------------------------------------------------------------------------------------------

void TestProductionWindow::linkTimerTicks_data()
{
    // The column names and types have to match the QFETCH calls in the test exactly. A mismatch
    // shows up only when the test runs, not when it compiles.
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<int>("aliveCount");
    QTest::addColumn<bool>("waitingForUnplug");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("frames"); // what was sent, "raw:" for SendRaw
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("connected");

    QTest::newRow("lost: a Z every tick at 200 ms") << true << 0 << false << 2 << QStringList{"raw:Z", "raw:Z"} << 200 << false;
    // The interval stays at 1000 ms although the unit is lost: the faster 200 ms pace goes with
    // sending "Z", and with polling off nothing is sent.
    QTest::newRow("lost, polling off: silent") << false << 0 << false << 2 << QStringList{} << 1000 << false;
    QTest::newRow("connected: nothing sent") << true << 10 << false << 3 << QStringList{} << 1000 << true;
    // Six ticks give two requests, on the third and the sixth. The next row stops at two ticks to
    // prove that the first request does not come early.
    QTest::newRow("unplug wait: listing asked every third tick")
        << true << 10 << true << 6 << QStringList{"frame:<PCU999MXC999ZINF009>", "frame:<PCU999MXC999ZINF009>"} << 1000
        << true;
    QTest::newRow("unplug wait, two ticks: not yet") << true << 10 << true << 2 << QStringList{} << 1000 << true;
    // With polling off the countdown runs on: the display falls even when the unit answers other requests.
    QTest::newRow("polling off runs the countdown down") << false << 2 << false << 2 << QStringList{} << 1000 << false;
    // The count goes from 1 to 0 within this tick, so the view already says lost, yet no "Z" is
    // sent and the interval is still 1000 ms. The nudge depends on the count as the tick finds it,
    // so it starts one tick later.
    QTest::newRow("last answer counts down to lost") << true << 1 << false << 1 << QStringList{} << 1000 << false;
}

void TestProductionWindow::linkTimerTicks()
{
    QFETCH(bool, switchOn);
    QFETCH(int, aliveCount);
    QFETCH(bool, waitingForUnplug);
    QFETCH(int, ticks);
    QFETCH(QStringList, frames);
    QFETCH(int, interval);
    QFETCH(bool, connected);

    DeviceState state;
    state.aliveCount = aliveCount;
    // The version shown is that of the unit at the current address. Both have to be set, or the
    // connected rows would have no "2.3" to show.
    state.currentAddress = 7;
    state.units[7].storeInfo(0, 2.3);
    QStringList sent;
    // Both send callbacks write into one list, with a prefix for the channel. A single comparison
    // then checks what was sent, by which of the two ways and in which order.
    ProductionLinkTimer timer(state, nullptr,
                              {[&sent](const QString &t) { sent << "frame:" + t; },
                               [&sent](const QString &t) { sent << "raw:" + t; }});
    ProductionLinkTimer::View v;
    // Only the view of the last tick is kept, while the sent texts add up over all ticks. The
    // interval, connected and version columns therefore describe the state after the final tick.
    for (int i = 0; i < ticks; ++i)
        v = timer.tick({switchOn, waitingForUnplug});
    QCOMPARE(sent, frames);
    QCOMPARE(v.intervalMs, interval);
    QCOMPARE(v.connected, connected);
    // Each tick takes one off and stops at 0: 10 after three ticks is 7, and 0 after two ticks
    // stays 0 instead of becoming -2.
    QCOMPARE(state.aliveCount, qMax(0, aliveCount - ticks));
    // The view's version is empty once the unit is lost, even though the unit record still holds
    // 2.3. The window does not copy that empty text: timer1KeepsTheConnectionDisplay expects its
    // label to stay.
    QCOMPARE(v.version, connected ? QStringLiteral("2.3") : QString());
}

void TestProductionWindow::infActivityRunsDown()
{
    DeviceState state;
    ProductionLinkTimer timer(state, nullptr, {});
    // Three ticks bring this to 0 by way of 2 and 1. The count is lowered before it is judged, so
    // the third tick already reports the lamps as off.
    state.infAliveCount = 3;
    QVERIFY(timer.tick({}).infAlive);
    QVERIFY(timer.tick({}).infAlive);
    QVERIFY(!timer.tick({}).infAlive);
    QCOMPARE(state.infAliveCount, 0);
    // Stays at 0 instead of running negative, so one answer lights the lamps again.
    QVERIFY(!timer.tick({}).infAlive);
    QCOMPARE(state.infAliveCount, 0);
    state.infAliveCount = 10;
    QVERIFY(timer.tick({}).infAlive);
    // The result is kept in the shared state as well as in the returned view, so both have to
    // agree.
    QVERIFY(state.infAlive);
}

void TestProductionWindow::timer1KeepsTheConnectionDisplay()
{
    Fixture f;
    TProductie &w = f.window();
    // The lamp is a child of the DV page, which deletes it. It is registered before the window
    // opens so that the ticks below colour it.
    auto *lamp = new QLabel(w.familyPage(FamilyDV));
    w.addInfLamp(lamp);
    w.openProduction();
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.dspConnectionStatus->text(), QStringLiteral("DISCONNECTED"));

    DeviceState &s = f.link.state();
    s.currentAddress = 1;
    s.units[1].storeInfo(0, 4.1);
    // Ten is ten seconds at the normal pace: the first 1000 ms leaves 9, and the 9000 ms further
    // down uses up the rest. Changing this number means changing those steps too.
    s.aliveCount = 10;
    s.infAliveCount = 10;
    f.clock.advance(1000);
    QCOMPARE(w.dspConnectionStatus->text(), QStringLiteral("CONNECTED"));
    QCOMPARE(colourOf(w.dspConnectionStatus), panels::lime);
    QCOMPARE(colourOf(w.dspConnectionStatusPanel), panels::lime);
    QCOMPARE(w.dspVersionInfo2->text(), QStringLiteral("4.1"));
    QCOMPARE(colourOf(lamp), panels::lime);
    // While the unit counts as connected, the timer must not put anything on the line.
    QVERIFY(f.sent.isEmpty());

    // No more answers: after the countdown the display falls and the unit is nudged with "Z" at 200 ms.
    f.clock.advance(9000);
    QCOMPARE(w.dspConnectionStatus->text(), QStringLiteral("DISCONNECTED"));
    QCOMPARE(colourOf(w.dspConnectionStatus), panels::red);
    QCOMPARE(colourOf(lamp), panels::red);
    // The first tick that finds it lost sends the first "Z"; from then on one every 200 ms.
    f.clock.advance(1000);
    QCOMPARE(w.Timer1->interval(), ProductionLinkTimer::kLostIntervalMs);
    // Drops the "Z" of the tick that found the unit lost, so that the next second is counted on
    // its own: 1000 ms at 200 ms each is five.
    f.sent.clear();
    f.clock.advance(1000);
    QCOMPARE(f.sent, QByteArray("ZZZZZ"));
    // A framed request starts with "<", so its absence proves that only the raw nudge goes out to
    // a lost unit.
    QVERIFY(!f.sent.contains('<'));
    // The version stays as last seen.
    QCOMPARE(w.dspVersionInfo2->text(), QStringLiteral("4.1"));
}

// ---- Timer2 ---------------------------------------------------------------------------------------------

void TestProductionWindow::timer2BlinksAndShowsTheSummary_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("summary");
    // Only a code of exactly eight characters shows the summary. The rows with seven and nine lie
    // on either side of that length, so a test for "at least eight" would fail here.
    QTest::newRow("eight characters") << "MXC.DV22" << true;
    QTest::newRow("seven characters") << "MXC.DV2" << false;
    QTest::newRow("nine characters hide the summary") << "MXC.DV221" << false;
    QTest::newRow("empty") << "" << false;
}

void TestProductionWindow::timer2BlinksAndShowsTheSummary()
{
    QFETCH(QString, code);
    QFETCH(bool, summary);
    Fixture f;
    TProductie &w = f.window();
    w.openProduction();
    w.start->ConfigCode->setText(code);
    // The panel is shown by hand, because this test is about the blinking and not about what makes
    // the code wrong.
    w.start->CodeErrorPanel->show();

    QList<QColor> blink;
    for (int i = 0; i < 4; ++i) {
        // One step is one period of the timer, so each sample sees exactly one colour change. A
        // longer step would skip colours and the list below would no longer alternate.
        f.clock.advance(500);
        blink << colourOf(w.start->CodeErrorPanel);
    }
    QCOMPARE(blink, (QList<QColor>{panels::yellow, panels::red, panels::yellow, panels::red}));
    QCOMPARE(w.start->CONFIGPANEL->isVisible(), summary);
    // "Auto" keeps the focus on the order number for the next scan.
    QCOMPARE(w.focusWidget(), w.start->OrderNr);
}

void TestProductionWindow::resultWindowKeepsTheScanAwayFromOrderNr()
{
    Fixture f;
    TPASS pass(f.prompts);
    TFAILFORM fail(f.prompts);
    TProductie &w = f.window();
    // The window gets only the addresses; both result windows stay locals of the test and must
    // outlive every use the window makes of them.
    w.useResultWindows(&pass, &fail);
    w.openProduction();
    f.clock.advance(500);
    // The starting point: without a result window the tick puts the focus on the order number.
    // focusWidget() of the window gives its own focus child, so the check does not need the window
    // to be the active one on the desktop.
    QCOMPARE(w.focusWidget(), w.start->OrderNr);

    // The task starts running at the call and stops at the open prompt, which is why the window
    // can be checked before anything waits for the result.
    auto result = w.showResult(false);
    QVERIFY(fail.isVisible());
    f.clock.advance(500);
    QVERIFY(w.focusWidget() != w.start->OrderNr);
    // While the result is open the tick parks the focus on NeutralButton, so that a scan made too
    // early is not typed into the order number.
    QCOMPARE(w.focusWidget(), w.start->NeutralButton);

    fail.BitBtn1->click();
    // The button has to be clicked before this wait. waitFor runs the event loop until the task
    // ends, and without an answer it would not return.
    QVERIFY(QCoro::waitFor(result).answered());
    // Answering alone is not what the test relies on for the focus; it allows the next tick to
    // bring it back to the order number.
    f.clock.advance(500);
    QCOMPARE(w.focusWidget(), w.start->OrderNr);
}

// ---- Result windows -------------------------------------------------------------------------------------

void TestProductionWindow::resultButton_data()
{
    QTest::addColumn<bool>("pass");
    QTest::addColumn<bool>("enkelConfig");
    QTest::newRow("PASS") << true << false;
    QTest::newRow("PASS, configure only") << true << true;
    QTest::newRow("FAIL") << false << false;
    QTest::newRow("FAIL, configure only") << false << true;
}

void TestProductionWindow::resultButton()
{
    QFETCH(bool, pass);
    QFETCH(bool, enkelConfig);
    Fixture f;
    TPASS passWindow(f.prompts);
    TFAILFORM failWindow(f.prompts);
    TProductie &w = f.window();
    w.useResultWindows(&passWindow, &failWindow);
    w.openProduction();
    w.start->EnkelConfig->setChecked(enkelConfig);
    // Chosen after openProduction(), which goes back to the first page. The other way round, the
    // test could not tell staying on the DV page from returning to Start.
    w.PageControl1->setCurrentWidget(w.familyPage(FamilyDV));
    // A value other than 0, so that the reset after the answer can be seen.
    f.link.state().aliveCount = 10;

    // The cast gives both branches the common base type; the two windows are different classes and
    // the conditional operator could not join them otherwise.
    TResultWindow &shown = pass ? static_cast<TResultWindow &>(passWindow) : failWindow;
    TResultWindow &other = pass ? static_cast<TResultWindow &>(failWindow) : passWindow;
    auto result = w.showResult(pass);
    QVERIFY(shown.isVisible());
    QVERIFY(!other.isVisible());
    QVERIFY(shown.windowState() & Qt::WindowMaximized);
    QVERIFY(shown.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(shown.palette().color(QPalette::Window), pass ? panels::lime : panels::red);
    QCOMPARE(shown.BitBtn1->text(), pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    // The title does not follow the button: the fail window is titled "PASS/FAIL" while its button
    // says "FAIL".
    QCOMPARE(shown.windowTitle(), pass ? QStringLiteral("PASS") : QStringLiteral("PASS/FAIL"));
    // The prompt is the result window's own: the general prompt view stays out of it.
    QCOMPARE(f.prompts.openPrompts().size(), 1);
    QCOMPARE(f.prompts.openPrompts().first().prompt.presenter, shown.objectName());

    shown.BitBtn1->click();
    const PromptOutcome outcome = QCoro::waitFor(result);
    QVERIFY(outcome.answered());
    QVERIFY(!shown.isVisible());
    QVERIFY(f.prompts.openPrompts().isEmpty());
    // Answering the result sets the count to 0, which the link timer reads as no connection. The
    // display can say connected again only after the count has been raised anew.
    QCOMPARE(f.link.state().aliveCount, 0);
    // With "configure only" ticked the window returns to the Start page; otherwise it stays on the
    // family page it was on.
    QCOMPARE(w.PageControl1->currentWidget(),
             enkelConfig ? static_cast<QWidget *>(w.start) : w.familyPage(FamilyDV));
}

void TestProductionWindow::resultButtonCentredAtEverySize()
{
    PromptService prompts;
    TPASS pass(prompts);
    // Qt returns -1 here for a font set in points, so this also proves that the size is fixed in
    // pixels and does not grow with the screen's resolution.
    QCOMPARE(pass.BitBtn1->font().pixelSize(), TResultWindow::kButtonPixelSize);
    QCOMPARE(pass.BitBtn1->font().family(), QStringLiteral("Tahoma"));
    // A hidden widget gets its resize event only when it is shown, so without this the button
    // would not be moved for the sizes below.
    pass.show();
    for (const QSize size : {QSize(1920, 1080), QSize(800, 600), QSize(640, 1000), QSize(300, 200)}) {
        pass.resize(size);
        QCoreApplication::processEvents(); // deliver the resize
        const QRect b = pass.BitBtn1->geometry();
        // The size is read back from the window instead of taken from the list, since a window may
        // not accept every size. The division drops the half: a button 101 wide in a window of 800
        // starts at 349.
        QCOMPARE(b.left(), (pass.width() - b.width()) / 2);
        QCOMPARE(b.top(), (pass.height() - b.height()) / 2);
    }
}

// ---- Closing --------------------------------------------------------------------------------------------

void TestProductionWindow::closingPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ends");
    // These four modes end the program when the window closes. The second list takes modes below
    // them and above them, with 13 directly next to the last one.
    for (int mode : {9, 10, 11, 12})
        QTest::addRow("mode %d", mode) << mode << true;
    for (int mode : {1, 3, 13, 20})
        QTest::addRow("mode %d", mode) << mode << false;
}

void TestProductionWindow::closingPerMode()
{
    QFETCH(int, mode);
    QFETCH(bool, ends);
    Fixture f(mode);
    TProductie &w = f.window();
    w.openProduction();
    // The spies are made after opening, so they count only what closing itself emits.
    QSignalSpy closing(&w, &TProductie::closing);
    QSignalSpy stops(&w, &TProductie::stopRequested);
    QVERIFY(w.close());
    // A counter instead of a flag, so that ending the program twice on one close would fail as
    // well.
    QCOMPARE(f.programEnded, ends ? 1 : 0);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(closing.count(), 1);
    // Closing must not pass for the STOP button: the two signals are separate.
    QCOMPARE(stops.count(), 0);
    // The live monitor takes the line back once the window is gone.
    QVERIFY(!w.isProductionShown());
}

// ---- Code generator -------------------------------------------------------------------------------------

void TestProductionWindow::generatorThroughTheWidgets_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("panel"); // 1 Bediening, 0 Geen Bediening, -1 no click
    QTest::addColumn<bool>("panelsEnabled");
    QTest::addColumn<int>("modeRow");
    QTest::addColumn<QStringList>("submodes");
    QTest::addColumn<QString>("code"); // after clicking the first submode

    // The digits of the code do not simply follow the rows clicked: the first mode and submode
    // give SO14 here and PE41 for PE, while the second mode of DV gives DV21. That is why each row
    // spells out its code.
    QTest::newRow("SO with panel") << int(FamilySO) << 1 << true << 0
                                   << QStringList{"1 : H 3 speed", "2 : H/C Manueel, H3 C3 speed",
                                                  "3 : H/C Via 0-10V in, H3 C3 speed"}
                                   << "MXC.SO14";
    QTest::newRow("DV: no panel choice") << int(FamilyDV) << -1 << false << 1
                                         << QStringList{"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in"}
                                         << "MXC.DV21";
    QTest::newRow("PE without panel") << int(FamilyPE) << 0 << true << 0
                                      << QStringList{"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in"}
                                      << "MXC.PE41";
}

void TestProductionWindow::generatorThroughTheWidgets()
{
    QFETCH(int, family);
    QFETCH(int, panel);
    QFETCH(bool, panelsEnabled);
    QFETCH(int, modeRow);
    QFETCH(QStringList, submodes);
    QFETCH(QString, code);
    Fixture f(1);
    TProductie &w = f.window();
    OtherPage &page = *w.other;
    // The window has to be visible with this page in front before the clicks: mouse events need a
    // visible target, and the item rectangles used below come from a list that has been laid out.
    w.show();
    w.PageControl1->setCurrentWidget(&page);

    // The buttons are stored from FamilySO onwards, so subtracting that constant turns a family
    // into its index.
    page.familyButtons[size_t(family - FamilySO)]->click();
    QCOMPARE(page.Toestel->property("Tag").toInt(), family);
    QCOMPARE(page.Toestel->text(), QLatin1String(familyByIndex(family)->displayName));
    QCOMPARE(page.Bed->isEnabled(), panelsEnabled);
    // Choosing a family leaves both panels white, whether or not they can be clicked: no choice is
    // made on the operator's behalf.
    QCOMPARE(colourOf(page.Bed), panels::white);
    QCOMPARE(colourOf(page.GeenBed), panels::white);
    // PE offers two modes and the other families in the rows four, so a mode row must stay below 2
    // for PE.
    QCOMPARE(page.ModeListBox->count(), family == FamilyPE ? 2 : 4);
    if (panel == 1)
        click(page.Bed);
    else if (panel == 0)
        click(page.GeenBed);
    QCOMPARE(colourOf(page.Bed), panel == 1 ? panels::lime : panels::white);
    QCOMPARE(colourOf(page.GeenBed), panel == 0 ? panels::red : panels::white);

    QListWidgetItem *mode = page.ModeListBox->item(modeRow);
    // A list view receives its mouse events on the viewport, and visualItemRect() gives viewport
    // coordinates. A click sent to the list box itself would not select the item.
    QTest::mouseClick(page.ModeListBox->viewport(), Qt::LeftButton, {},
                      page.ModeListBox->visualItemRect(mode).center());
    QStringList shown;
    for (int i = 0; i < page.SubmodeListBox->count(); ++i)
        shown << page.SubmodeListBox->item(i)->text();
    QCOMPARE(shown, submodes);

    QTest::mouseClick(page.SubmodeListBox->viewport(), Qt::LeftButton, {},
                      page.SubmodeListBox->visualItemRect(page.SubmodeListBox->item(0)).center());
    QCOMPARE(page.GeneratedCode->text(), code);
    QCOMPARE(colourOf(page.GeneratedCode), panels::white);
    // The code's caption answers as "Geen Bediening" does.
    if (panelsEnabled) {
        click(page.CodeLabel);
        QCOMPARE(colourOf(page.GeenBed), panels::red);
        QCOMPARE(colourOf(page.Bed), panels::white);
        // The submodes are emptied even when "Geen Bediening" was already the choice, as in the PE
        // row.
        QCOMPARE(page.SubmodeListBox->count(), 0);
    }

    // Another family starts over: lists and panels cleared.
    page.familyButtons[size_t(family == FamilyMI ? 0 : FamilyMI - FamilySO)]->click();
    QCOMPARE(page.SubmodeListBox->count(), 0);
    QCOMPARE(colourOf(page.Bed), panels::white);
}

void TestProductionWindow::generatorShowsGeenCodeOnRed()
{
    // The file is written before the first f.window(), since the tables are read when the window
    // is created. It lists only MXC.DV23, while mode 2 with submode 1 leads to MXC.DV21.
    Fixture f(1, false);
    // The texts and flags offer DV mode 2 submode 1, but the code is not an existing one.
    writeAll(f.ini("Toestellen.ini"), "[BESTAANDEEXPERTCODES]\r\n0=MXC.DV23\r\n[DV]\r\nTEXTMode2Sub1=1 : Speed 1\r\n"
                                      "EXPERTMode2Sub1=1\r\n");
    TProductie &w = f.window();
    OtherPage &page = *w.other;
    page.BitBtnFamilyClick(FamilyDV);
    // Row 1 is mode 2. Setting the row in code is not a click, so the handler is called by hand
    // after it, here and for the submode.
    page.ModeListBox->setCurrentRow(1);
    page.ModeListBoxClick();
    QCOMPARE(page.SubmodeListBox->count(), 1);
    page.SubmodeListBox->setCurrentRow(0);
    page.SubmodeListBoxClick();
    QCOMPARE(page.GeneratedCode->text(), QStringLiteral("GEEN CODE"));
    QCOMPARE(colourOf(page.GeneratedCode), panels::red);
}

// ---- Files read at creation -----------------------------------------------------------------------------

void TestProductionWindow::languageAppliedAtCreation()
{
    Fixture f;
    // Language 2 without a text for "Enkel configureren" and an empty one for a button: both keep the
    // texts they were designed with, and ERRORS names them.
    IniFile language(f.ini("Language.ini"));
    // The checks on the writes matter: if the file could not be changed, the expectations below
    // would fail for a reason that has nothing to do with the window.
    QVERIFY(language.writeString(QStringLiteral("nLanguageCode"), QStringLiteral("CODE"), QStringLiteral("2")));
    QVERIFY(language.deleteKey(QStringLiteral("CODE2"), QStringLiteral("EnkelConfig")));
    QVERIFY(language.writeString(QStringLiteral("CODE2"), QStringLiteral("DVS1GAVERDER"), QString()));

    TProductie &w = f.window();
    QCOMPARE(w.language(), 2);
    QCOMPARE(w.start->Label2->text(), QStringLiteral("Scan the production order number"));
    QCOMPARE(w.start->EnkelConfig->text(), QStringLiteral("Enkel configureren"));
    // The object name of a control is also its key in the language file, so the button is looked
    // up by the key that was emptied above.
    auto *dvGoOn = w.familyPage(FamilyDV)->findChild<QPushButton *>(QStringLiteral("DVS1GAVERDER"));
    QVERIFY(dvGoOn);
    QCOMPARE(dvGoOn->text(), QStringLiteral("OK ga verder"));
    QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("EnkelConfig, DVS1GAVERDER")));
    // Missing texts are reported in the memo only. A prompt is kept for a file that cannot be used
    // at all, as in the next test.
    QVERIFY(f.prompts.openPrompts().isEmpty());
    // The Start page's code panels are translated too.
    QCOMPARE(w.start->PanelBed->text(), QStringLiteral("Control panel"));
    QCOMPARE(w.start->PanelGeenWaterTempSensor->text(), QStringLiteral("No water T sensor"));
    QCOMPARE(w.start->CodeErrorPanel->text(), QStringLiteral("ERROR code does not exist"));
    QCOMPARE(w.sensorTexts().entry(FamilyDV, 4 * 2 + 3), QStringLiteral("1) Remove the PC link"));

    // The maintenance buttons: the texts shown go into the chosen language and come back from it.
    w.start->Label3->setText(QStringLiteral("TO number (batch)"));
    w.BitBtn35->click();
    // Emptied between saving and reading back, so the text can return only by way of the file.
    w.start->Label3->setText(QString());
    w.ReadLanguageFile->click();
    QCOMPARE(w.start->Label3->text(), QStringLiteral("TO number (batch)"));
}

void TestProductionWindow::unusableLanguageFileKeepsTheDesignTexts_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file
    QTest::addColumn<bool>("prompted");
    QByteArray noise(4096, '\0');
    // A fixed start value gives the same 4096 bytes on every run, so a failure can be repeated. It
    // must not be 0: the shifts and exclusive-ors below would then give nothing but zeros.
    quint32 x = 2463534242u;
    for (char &c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xff);
    }
    QTest::newRow("random bytes") << noise << true;
    // Language 3 is chosen but only CODE1 exists. Its text "x" for Label1 must not be used
    // instead, which the check on Label1 proves.
    QTest::newRow("no section for the language") << QByteArray("[nLanguageCode]\r\nCODE=3\r\n[CODE1]\r\nLabel1=x\r\n")
                                                  << true;
    // Without a file the operator gets no prompt, but the memo still has to name Language.ini
    // once, as for the other rows.
    QTest::newRow("no file: no translation") << QByteArray("-") << false;
}

void TestProductionWindow::unusableLanguageFileKeepsTheDesignTexts()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, prompted);
    Fixture f(9);
    // Clears away any file already there, so that the "-" row really runs without one. It has to
    // happen before f.window() creates the window.
    QFile::remove(f.ini("Language.ini"));
    if (content != "-")
        writeAll(f.ini("Language.ini"), content);
    TProductie &w = f.window();
    QWidget *dv = w.familyPage(FamilyDV);
    QCOMPARE(dv->findChild<QPushButton *>(QStringLiteral("DVS1GAVERDER"))->text(), QStringLiteral("OK ga verder"));
    QCOMPARE(dv->findChild<QLabel *>(QStringLiteral("DVS2Text"))->text(),
             QStringLiteral("Zet de roterende keuze knop op STAND 0"));
    QCOMPARE(w.start->Label1->text(), QStringLiteral("Configuratie code"));
    // The space at the end belongs to the designed text and is compared too.
    QCOMPARE(w.start->CodeErrorPanel->text(), QStringLiteral("ERROR code bestaat niet "));
    // Told once, for the file; never once per control.
    QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("Language.ini")));
    QCOMPARE(w.Memo1->toPlainText().count(QStringLiteral("Language.ini")), 1);
    QCOMPARE(f.prompts.openPrompts().size(), prompted ? 1 : 0);
}

// A site's language file is keyed on the controls' names as the line's documentation gives them: a file with a
// text for every one of them reaches every one.
void TestProductionWindow::languageFileReachesEveryNamedControl()
{
    QStringList names{"Panel32", "Label1", "Label2", "Label3", "EnkelConfig", "PanelBed", "PanelGeenBed",
                      "PanelRuimteSensor", "PanelGeenRuimteSensor", "PanelWaterTempSensor", "PanelGeenWaterTempSensor",
                      "CodeErrorPanel",
                      // The DV page by the names of its handlers.
                      "DVS1GAVERDER", "DVS2GAVERDER", "DVS3GAVERDER", "DVS4GAVERDER", "DVS5GAVERDER", "DVS6GAVERDER",
                      "DVS7GAVERDER", "DVS8GAVERDER", "BitBtn16", "BitBtn17", "StartDVSequence", "BitBtn18",
                      "DVSTOPFANS", "DVSTARTFANS", "SetModeButtonCorrect", "SetSensorList", "LogDVData", "PrintDVLabel",
                      "TODV",
                      // The other families' by theirs.
                      "SOSTOPFans", "SOSTARTFANS", "MISTOPFans", "MISTARTFANS", "PESTOPFans", "PESTARTFANS",
                      "PESTARTFANS2", "TOSolen", "TOMirat", "TOPelmo", "PEDezeNogNiet"};
    // Gives 15 names, such as StartSOSequence and SetSensorListPE. DV is left out because three of
    // its five names carry no family suffix; all five are in the list above.
    for (const char *f : {"SO", "MI", "PE"})
        for (const char *pattern : {"Start%1Sequence", "SetModeButtonCorrect%1", "SetSensorList%1", "Log%1Data",
                                    "Print%1Label"})
            names << QString::fromLatin1(pattern).arg(QLatin1StringView(f));
    // Eight patterns for four families give 32 names, such as DVS1Text and PEUnplug; here DV
    // follows the same pattern as the others.
    for (const char *f : {"SO", "DV", "MI", "PE"})
        for (const char *pattern : {"%1ProductCodeCaption", "%1ProductSnrCaption", "%1S1Text", "%1Task1", "%1JA4",
                                    "%1NEE6", "%1Unplug", "%1Gevraagd"})
            names << QString::fromLatin1(pattern).arg(QLatin1StringView(f));

    Fixture f;
    QByteArray file = "[nLanguageCode]\r\nCODE=3\r\n[CODE3]\r\n";
    // Each text contains its own key, so a text that ends up on the wrong control is noticed as
    // well as one that is not applied.
    for (const QString &name : names)
        file += name.toLatin1() + "=Tekst " + name.toLatin1() + "\r\n";
    writeAll(f.ini("Language.ini"), file);
    TProductie &w = f.window();
    for (const QString &name : names) {
        const QList<QWidget *> found = w.findChildren<QWidget *>(name);
        // Exactly one control may carry the name: none means that the file's text is lost, and two
        // would make it unclear which one is meant. The search covers the pages that are not in
        // front too.
        QVERIFY2(found.size() == 1, qPrintable(name + QStringLiteral(": %1 controls").arg(found.size())));
        QString text;
        if (const auto *l = qobject_cast<QLabel *>(found.first()))
            text = l->text();
        else if (const auto *b = qobject_cast<QAbstractButton *>(found.first()))
            text = b->text();
        // A control that is neither a label nor a button leaves the text empty and fails here, so
        // a new kind of control needs its own branch above.
        QCOMPARE(text, QStringLiteral("Tekst ") + name);
    }
}

void TestProductionWindow::relayTestButtonsSendTheirFrames()
{
    Fixture f(9);
    TProductie &w = f.window();
    QWidget *dv = w.familyPage(FamilyDV);
    // The second pair runs the other way round from the first: BitBtn9 sends ZR11 and BitBtn13
    // ZR10, but BitBtn14 sends ZR20 and BitBtn15 ZR21.
    const std::pair<const char *, QByteArray> buttons[] = {{"BitBtn9", "REL999ZR11"},
                                                           {"BitBtn13", "REL999ZR10"},
                                                           {"BitBtn14", "REL999ZR20"},
                                                           {"BitBtn15", "REL999ZR21"}};
    for (const auto &[name, frame] : buttons) {
        auto *b = dv->findChild<QPushButton *>(QLatin1StringView(name));
        QVERIFY2(b, name);
        // isHidden() is true only for a button hidden itself. The window is not shown here, so a
        // check on isVisible() would prove nothing.
        QVERIFY(b->isHidden());
        f.sent.clear();
        // click() works on a hidden button as long as it is enabled; a mouse event would need it
        // to be visible.
        b->click();
        // First the pending events run, then the test clock moves on, so both queued and timed
        // sending are done before the line is checked.
        QTest::qWait(0);
        f.clock.advance(100);
        QVERIFY2(f.sent.contains(frame), f.sent.constData());
    }
}

void TestProductionWindow::unreadableFlagReported()
{
    Fixture f(9, false);
    // The code is listed as existing, but its flag is "yes", which cannot be read as a flag. The
    // lookup below must then find nothing, although the list itself was readable.
    writeAll(f.ini("Toestellen.ini"), "[BESTAANDEEXPERTCODES]\r\n0=MXC.DV21\r\n[DV]\r\nEXPERTMode2Sub1=yes\r\n");
    TProductie &w = f.window();
    // Nothing half-loaded decides over codes, and the operator is told which file and key.
    QVERIFY(!w.codeTables().findExpertCode(QStringLiteral("MXC.DV21")));
    QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("EXPERTMode2Sub1")));
    QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("Toestellen.ini")));
    // One bad flag gives one prompt, while the memo carries the key and the file name.
    QCOMPARE(f.prompts.openPrompts().size(), 1);
    QCOMPARE(f.prompts.openPrompts().first().prompt.caption, QStringLiteral("Error"));
}

// ---- Mode presets ---------------------------------------------------------------------------------------

void TestProductionWindow::modePresets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("orderEntry");
    QTest::addColumn<bool>("otherPage");
    QTest::newRow("line with database") << 9 << true << false;
    QTest::newRow("bare line") << 12 << false << false;
    QTest::newRow("service mode's production button") << 1 << true << true;
}

void TestProductionWindow::modePresets()
{
    QFETCH(int, mode);
    QFETCH(bool, orderEntry);
    QFETCH(bool, otherPage);
    Fixture f(mode);
    TProductie &w = f.window();
    ProductionWindowSeam::ModeOptions options;
    options.mode = OperatingMode(mode);
    options.hideOrderEntry = !orderEntry;
    // The bare line also gets these three switched off; the other rows keep the defaults of the
    // options.
    if (!orderEntry)
        options.productionAuto = options.enkelConfig = options.toAuto = false;
    w.applyModeOptions(options);
    // Leaves a text and a wrong page behind on purpose, so that the checks below show that opening
    // resets both.
    w.start->OrderNr->setText(QStringLiteral("left over"));
    w.PageControl1->setCurrentIndex(w.otherPageIndex());
    w.openProduction();

    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QVERIFY(w.start->OrderNr->text().isEmpty());
    QCOMPARE(w.PageControl1->isTabVisible(w.otherPageIndex()), otherPage);
    for (QWidget *entry : std::initializer_list<QWidget *>{w.start->OrderNr, w.start->TONummer, w.start->Label2,
                                                            w.start->Label3, w.start->BitBtn8, w.start->CheckBox1,
                                                            w.start->EnkelConfig, w.start->TOAuto})
        QCOMPARE(entry->isVisible(), orderEntry);
    // The configuration code stays in every mode, since without order entry it is the field that
    // remains of those checked here.
    QVERIFY(w.start->ConfigCode->isVisible());
    QCOMPARE(w.start->CheckBox1->isChecked(), orderEntry);
}

// ---- Frame buttons -------------------------------------------------------------------------------------

void TestProductionWindow::frameButtonsReachTheirWindows()
{
    // Only "LABEL" is the frame's business; the rest of the label window is the sequences'.
    struct Labels final : LabelWindowSeam
    {
        // Counts the calls, so that a click which opens the page twice, or not at all, is noticed.
        int opened = 0;
        void openSpecialLabelPage() override { ++opened; }
        void setField(Page, Field, const QString &) override {}
        QString field(Page, Field) const override { return {}; }
        void setMainsStickerVisible(Page, bool) override {}
        void clearPage(Page) override {}
        void setSpecialLabelMode(bool) override {}
        bool specialLabelMode() const override { return false; }
        void setSpecialLabelTexts(const SpecialLabelTexts &) override {}
        SpecialLabelTexts specialLabelTexts() const override { return {}; }
        void setSpecialSerialNumber(const QString &) override {}
        QCoro::Task<AutoPrintEnd> runAutoPrint(AutoPrint, StopToken) override { co_return AutoPrintEnd::Finished; }
    } labels;
    Fixture f;
    TProductie &w = f.window();
    QStringList asked;
    w.hooks.showSerialWindow = [&asked] { asked << "serial"; };
    w.hooks.showMainWindow = [&asked] { asked << "main"; };
    w.hooks.showStatistics = [&asked] { asked << "statistics"; };
    // The hook returns a pointer and is asked at each click. Replacing it further down therefore
    // takes effect at once, without making the window anew.
    w.hooks.labelWindow = [&labels]() -> LabelWindowSeam * { return &labels; };
    w.show();

    w.BitBtn28->click();
    QTest::mouseDClick(w.StaticText2, Qt::LeftButton);
    w.other->BitBtn30->click();
    // One list for the three hooks checks that each control calls its own window, once and in the
    // order clicked.
    QCOMPARE(asked, (QStringList{"serial", "main", "statistics"}));
    w.BitBtn27->click();
    QCOMPARE(labels.opened, 1);
    // Without a label window (not made yet) the button does nothing.
    w.hooks.labelWindow = [] { return static_cast<LabelWindowSeam *>(nullptr); };
    // The count must still be 1 after this click: the null pointer is checked before it is used.
    w.BitBtn27->click();
    QCOMPARE(labels.opened, 1);

    w.Memo1->appendPlainText(QStringLiteral("a line"));
    w.BitBtn24->click();
    QVERIFY(w.Memo1->toPlainText().isEmpty());
    // STOP asks the sequence to end the running product (as failed), and only that: the window stays.
    QSignalSpy stops(&w, &TProductie::stopRequested);
    // Watched only to prove that STOP does not close the window; closingPerMode checks the
    // opposite case.
    QSignalSpy closing(&w, &TProductie::closing);
    w.BitBtn19->click();
    QCOMPARE(stops.count(), 1);
    QCOMPARE(closing.count(), 0);
}

// Makes the application object that widgets need and runs the tests. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestProductionWindow)
#include "tst_productionwindow.moc"

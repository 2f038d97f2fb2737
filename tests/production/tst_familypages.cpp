// The SO, MI and PE family pages as views of the sequence: their pages and controls, the page and colours a
// view shows, the sensor page's pictures by the fitted sensors, the focus of the checks, and a PE page
// following a real sequence on the in-process line through the red-LED check to FAIL.

#include "common/IniFile.h"
#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"
#include "production/sequence/ProductionRecord.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/Panels.h"
#include "production/ui/ProductionLinkTimer.h"
#include "link/LinkSession.h"
#include "support/UnitLine.h"
#include "unitsim/simulator.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;
using Press = ProductionSequence::Press;

// QTest's data tables keep their cells by meta type, so SensorCase is registered here for the
// addColumn and QFETCH of sensorPictures. The macro specialises a template of Qt's and has to stay
// at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(vc::SensorCase)

namespace {

// Whatever is not SO, MI or DV falls through to the PE layout. A new family used in a data table
// without its own branch here would be tested against PE's pages.
const FamilyPageLayout &layoutOf(int family)
{
    return family == FamilySO   ? soPageLayout()
           : family == FamilyMI ? miPageLayout()
           : family == FamilyDV ? dvPageLayout()
                                : pePageLayout();
}

// Looks for a label first and for a push button second. A name that is neither gives a text such
// as "<no PES3Text>", so a comparison fails with the missing name in its message instead of
// dereferencing null.
QString textOf(const QWidget *root, const QString &name)
{
    if (const auto *l = root->findChild<QLabel *>(name))
        return l->text();
    if (const auto *b = root->findChild<QPushButton *>(name))
        return b->text();
    return QStringLiteral("<no %1>").arg(name);
}

// A missing widget gives an invalid QColor, which equals none of the panel colours compared below,
// so the check fails rather than crashes.
QColor colourOf(const QWidget *root, const QString &name)
{
    const QWidget *w = root->findChild<QWidget *>(name);
    return w ? panels::panelColour(w) : QColor();
}

// The PE reference is filled in for every family, which keeps the callers to a family and a mode.
// Callers that need more, such as a TO number or a configuration code, add it to the returned
// copy.
ProductState productOf(int family, const QString &mode)
{
    ProductState p;
    p.familyIndex = family;
    p.modeNumber = mode;
    p.label.peReference = QStringLiteral("HVEW12345120081234567");
    return p;
}

} // namespace

// Most tests build a FamilyStepPage from a layout, hand it a SequenceView made by hand and read
// the result back through the widgets' object names, so no sequence or link is needed. Each test
// makes its own page, and nothing is shared between them. Only the last one lets the page follow a
// real ProductionSequence against a simulated unit. QTest pairs each slot with the "_data" slot of
// the same name, so the two must be renamed together.
class TestFamilyPages : public QObject
{
    Q_OBJECT
private slots:
    void pagesAndControls_data();
    void pagesAndControls();
    void sampleLanguageFileNamesEveryText();
    void buttonsNamedByTheTable();
    void viewShown();
    void toPanelTakesTheLanguagesCaption();
    void sensorPictures_data();
    void sensorPictures();
    void focusAndButtons_data();
    void focusAndButtons();
    void dvSensorStepFocus();
    void onlyWhatTheSequenceAcceptsIsEnabled_data();
    void onlyWhatTheSequenceAcceptsIsEnabled();
    void peFollowsItsSequenceToTheRedLedFail();
};

void TestFamilyPages::pagesAndControls_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("pageControl");
    QTest::addColumn<QStringList>("texts"); // "name=text" of some controls
    QTest::addColumn<QStringList>("controls");

    // SO and MI show the same first instruction, so both rows take it from here.
    const QString solen = QStringLiteral("Monteer de controller in de Solen en sluit de 3 polige kabel op de blok aan");
    QTest::newRow("SO") << int(FamilySO) << "PCSO"
                        << QStringList{"SOS1Text=" + solen, "SOS3Text=Sluit eerst de voeding +24V aan en dan de PC aansluiting",
                                       "SOS2GAVERDER=Zet de roterende keuze knop op STAND 0",
                                       "SORoomSensorCaption=Ruimte Sensor : 5cm van zijkant", "TOSolen=TO NR : "}
                        << QStringList{"SOSTOPFans", "SOSTARTFANS", "StartSOSequence", "SetModeButtonCorrectSO",
                                       "SetSensorListSO", "LogSOData", "PrintSOLabel", "SOImageMount7", "SOImageRoom2"};
    QTest::newRow("MI") << int(FamilyMI) << "PCMI" << QStringList{"MIS1Text=" + solen, "TOMirat=TO NR : "}
                        << QStringList{"MISTOPFans", "MISTARTFANS", "StartMISequence", "SetModeButtonCorrectMI",
                                       "SetSensorListMI", "LogMIData", "PrintMILabel", "MIImageRoom"};
    // PESTARTFANS2 is a second button whose caption reads "PESTARTFANS". The control with the
    // object name PESTARTFANS is a different one and is looked up through the second list.
    QTest::newRow("PE") << int(FamilyPE) << "PCPE"
                        << QStringList{"PES1Text=Monteer de voeding en sluit de ventilatorkabel en ventilatoren aan, "
                                       "(water sensor nog niet)",
                                       "PES3Text=Sluit eerst de voeding 240Vac aan en dan de PC aansluiting",
                                       "PES5Text=Zet de roterende keuze knop op STAND 3",
                                       "PES11Text=Druk op de bediening en kijk of in de 3 standen de RODE leds werken",
                                       "PES12Text=De PC zal een aantal taken uitvoeren", "PEDezeNogNiet=Deze nog niet",
                                       "PESTARTFANS2=PESTARTFANS", "PEPASS=PASS", "PEFAIL=FAIL", "TOPelmo=TO NR : "}
                        << QStringList{"PESTOPFans", "PESTARTFANS", "StartPESequence", "SetModeButtonCorrectPE",
                                       "SetSensorListPE", "LogPEData", "PrintPELabel", "ToestelTYpe"};
}

void TestFamilyPages::pagesAndControls()
{
    QFETCH(int, family);
    QFETCH(QString, pageControl);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, controls);
    // Declared before the page, which gets its address, so that the registry is destroyed after
    // it.
    TranslatableTexts registry;
    FamilyStepPage page(layoutOf(family), &registry);
    QTabWidget *pages = page.findChild<QTabWidget *>(pageControl);
    QVERIFY(pages);
    // The number of pages comes from the family's profile, not from the layout under test. A step
    // added to one of the two alone fails here.
    const int count = familyProfile(family)->lastStep();
    QCOMPARE(pages->count(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(pages->tabText(i), QStringLiteral("Stap %1").arg(i + 1));
    // The name is what stands before the first "=", the text is all that follows it, further "="
    // signs included. "TOSolen=TO NR : " gives "TOSolen" and "TO NR : " with its trailing blank,
    // which the comparison needs.
    for (const QString &t : texts)
        QCOMPARE(textOf(&page, t.section(u'=', 0, 0)), t.section(u'=', 1));
    for (const QString &name : controls)
        QVERIFY2(page.findChild<QWidget *>(name), qPrintable(name));
    // The language file reaches every instruction, "OK ga verder", JA/NEE, START, task, record and label text.
    for (int i = 1; i <= count; ++i)
        QVERIFY(registry.contains(QStringLiteral("%1S%2Text").arg(layoutOf(family).prefix).arg(i)));
    // The names are patterns filled with the layout's prefix: for MI they become MIS1GAVERDER,
    // MIJA4, MINEE6, MITask5, StartMISequence, LogMIData and PrintMILabel.
    for (const QString &name : {QStringLiteral("%1S1GAVERDER"), QStringLiteral("%1JA4"), QStringLiteral("%1NEE6"),
                                QStringLiteral("%1Task5"), QStringLiteral("Start%1Sequence"), QStringLiteral("Log%1Data"),
                                QStringLiteral("Print%1Label")})
        QVERIFY2(registry.contains(name.arg(layoutOf(family).prefix)), qPrintable(name));
    // setText must report that it knew the name, and the button must carry the new caption at
    // once, without the page being built again or shown a view.
    QVERIFY(registry.setText(QStringLiteral("%1S1GAVERDER").arg(layoutOf(family).prefix), QStringLiteral("Weiter")));
    QCOMPARE(textOf(&page, QStringLiteral("%1S1GAVERDER").arg(layoutOf(family).prefix)), QStringLiteral("Weiter"));
}

void TestFamilyPages::sampleLanguageFileNamesEveryText()
{
    // A control without a text in the chosen language shows nothing: the shipped file must name them all.
    const IniFile file(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Language.ini"));
    for (int family : {int(FamilySO), int(FamilyMI), int(FamilyPE)}) {
        TranslatableTexts registry;
        FamilyStepPage page(layoutOf(family), &registry);
        // Without this an empty registry would let both loops below pass without having checked
        // anything.
        QVERIFY(registry.size() > 0);
        // Both language sections must have each name, but only CODE1 is compared with the designed
        // texts. That comparison trims both sides, because a caption such as "TO NR : " loses its
        // trailing blank in the file.
        for (const QString &section : {QStringLiteral("CODE1"), QStringLiteral("CODE2")})
            for (const QString &name : registry.names())
                QVERIFY2(file.valueExists(section, name), qPrintable(section + u' ' + name));
        // The designed texts are the Dutch ones.
        for (const QString &name : registry.names())
            QCOMPARE(file.readString(QStringLiteral("CODE1"), name).trimmed(), registry.text(name).trimmed());
    }
}

void TestFamilyPages::buttonsNamedByTheTable()
{
    // A family whose buttons do not follow the page numbers names them in its table.
    using K = SequenceStep::Kind;
    // The last entry of each row is the button's name, and rows two and three are crossed on
    // purpose: page 2 carries DVS3GAVERDER and page 3 carries DVS2GAVERDER. A page that derived
    // the name from its number would swap them.
    static constexpr SequenceStep steps[] = {{K::Mount, "mount", nullptr, nullptr, "DVS1GAVERDER"},
                                           {K::KnobToZero, "knob to 0", nullptr, nullptr, "DVS3GAVERDER"},
                                           {K::SupplyAndLink, "supply", nullptr, nullptr, "DVS2GAVERDER"}};
    const FamilyPageLayout entry{FamilyDV, "DV", "DV", "TODV", steps, false, false};
    TranslatableTexts registry;
    FamilyStepPage page(entry, &registry);
    // The knob-to-zero page has its instruction as the caption of its button, as SOS2GAVERDER does
    // on the SO page. The supply page below keeps "OK ga verder" on its button.
    QCOMPARE(textOf(&page, "DVS3GAVERDER"), QStringLiteral("knob to 0"));
    QCOMPARE(textOf(&page, "DVS3GAVERDER"), registry.text("DVS3GAVERDER"));
    QCOMPARE(textOf(&page, "DVS2GAVERDER"), QStringLiteral("OK ga verder"));
    QVERIFY(page.findChild<QPushButton *>("DVS1GAVERDER"));
    // Instruction labels still go by page number: the third page has DVS3Text, although its button
    // is DVS2GAVERDER.
    QCOMPARE(textOf(&page, "DVS3Text"), QStringLiteral("supply"));
    QSignalSpy presses(&page, &FamilyStepPage::pressed);
    // click() does nothing on a disabled button, so this also shows that the button works on a
    // page that has not been given a view yet.
    page.findChild<QPushButton *>("DVS3GAVERDER")->click();
    QCOMPARE(presses.size(), 1);
    QCOMPARE(presses.first().at(0).value<Press>(), Press::GoOn);
}

// The "TO NR : " panel's caption is the language's (which loses its trailing blank in the file); the panel
// shows it with the product's TO number.
void TestFamilyPages::toPanelTakesTheLanguagesCaption()
{
    TranslatableTexts registry;
    FamilyStepPage page(soPageLayout(), &registry);
    QCOMPARE(registry.text(QStringLiteral("TOSolen")), QStringLiteral("TO NR : "));
    // The new caption ends in a colon without a blank, as it would come from the file. The page
    // has to put the blank back before the number, which gives "TO NO : TO42".
    QVERIFY(registry.setText(QStringLiteral("TOSolen"), QStringLiteral("TO NO :")));
    SequenceView v;
    v.step = 8;
    v.toPanelVisible = true;
    ProductState so = productOf(FamilySO, QStringLiteral("2"));
    so.toNumber = QStringLiteral("TO42");
    page.showView(v, so);
    QCOMPARE(textOf(&page, "TOSolen"), QStringLiteral("TO NO : TO42"));
    // The registry must not pick up the composed text. If it returned "TO NO : TO42", the next
    // product's number would be added behind this one.
    QCOMPARE(registry.text(QStringLiteral("TOSolen")), QStringLiteral("TO NO :")); // written back as the caption
}

// Takes one page through steps 8, 11, 12 and back to 0 with the same SequenceView, so fields set
// for an earlier step stay set unless they are overwritten. That is how the checks see what a page
// keeps and what it clears.
void TestFamilyPages::viewShown()
{
    // The registry is optional: without one the page shows its designed texts.
    FamilyStepPage page(pePageLayout(), nullptr);
    SequenceView v;
    v.step = 8;
    // The five entries belong to PETask1 to PETask5, so index 1 is PETask2 in lime and index 2 is
    // PETask3 in yellow.
    v.tasks = {FieldColour::Lime, FieldColour::Lime, FieldColour::Yellow, FieldColour::White, FieldColour::White};
    v.countdown = QStringLiteral("12.5");
    v.startEnabled = false;
    v.goOnEnabled = false;
    v.toPanelVisible = true;
    v.toPanelText = QStringLiteral("TO NR : TO42");
    ProductState pe = productOf(FamilyPE, QStringLiteral("2"));
    pe.toNumber = QStringLiteral("TO42"); // the panel shows its caption (the language's) with the product's number
    page.showView(v, pe);
    // Steps count from 1 and tabs from 0, so step 8 is tab 7.
    QCOMPARE(page.pageControl()->currentIndex(), 7);
    QCOMPARE(colourOf(&page, "PETask2"), panels::lime);
    QCOMPARE(colourOf(&page, "PETask3"), panels::yellow);
    QCOMPARE(colourOf(&page, "PETask4"), panels::white);
    QCOMPARE(textOf(&page, "PECountdown8"), QStringLiteral("12.5"));
    QVERIFY(!page.findChild<QPushButton *>("StartPESequence")->isEnabled());
    QVERIFY(!page.findChild<QPushButton *>("PES8GAVERDER")->isEnabled());
    // isHidden() rather than isVisible(): this page is never shown as a window, so isVisible()
    // would be false for every control, whatever the view asked for.
    QVERIFY(!page.findChild<QLabel *>("TOPelmo")->isHidden());
    QCOMPARE(textOf(&page, "TOPelmo"), QStringLiteral("TO NR : TO42"));
    QCOMPARE(textOf(&page, "ToestelTYpe"), QStringLiteral("HVEW12345120081234567"));

    // The red-LED check's question and countdown; the knob page keeps what it showed.
    v.step = 11;
    v.question = FieldColour::Yellow;
    v.countdown = QStringLiteral("300.0");
    // The knob values arrive while step 11 is current, and the knob page must take them although
    // it is not the page in front.
    v.knobRequested = v.knobMeasured = QStringLiteral("2");
    v.knobRequestedColour = v.knobMeasuredColour = FieldColour::Lime;
    page.showView(v, productOf(FamilyPE, QStringLiteral("2")));
    QCOMPARE(page.pageControl()->currentIndex(), 10);
    QCOMPARE(colourOf(&page, "PES11Text"), panels::yellow);
    QCOMPARE(textOf(&page, "PECountdown11"), QStringLiteral("300.0"));
    // A countdown belongs to the current step alone. The "12.5" of step 8 has to be cleared when
    // step 11 gets its own.
    QCOMPARE(textOf(&page, "PECountdown8"), QString());
    // The yellow of the question must stay on the page of step 11; the instruction of step 4
    // remains white.
    QCOMPARE(colourOf(&page, "PES4Text"), panels::white);
    QCOMPARE(textOf(&page, "PEGemetenValue"), QStringLiteral("2"));
    QCOMPARE(colourOf(&page, "PEGemetenValue"), panels::lime);

    v.step = 12;
    v.recordPanel = FieldColour::Lime;
    v.labelPanel = FieldColour::Yellow;
    v.productCode = QStringLiteral("MXC.PE22");
    v.productSerial = QStringLiteral("2026121510111234");
    page.showView(v, productOf(FamilyPE, QStringLiteral("2")));
    QCOMPARE(page.pageControl()->currentIndex(), 11);
    QCOMPARE(colourOf(&page, "LogPEData"), panels::lime);
    QCOMPARE(colourOf(&page, "PrintPELabel"), panels::yellow);
    QCOMPARE(textOf(&page, "PEProductSnrValue"), QStringLiteral("2026121510111234"));
    page.showRecord(QStringLiteral("[PRODUCTDATA]\nCONFIGURATIECODE = MXC.PE22\n"));
    QCOMPARE(page.findChild<QPlainTextEdit *>("PERecordMemo")->toPlainText(),
             QStringLiteral("[PRODUCTDATA]\nCONFIGURATIECODE = MXC.PE22\n"));
    // The product ended: back to the first page.
    v.step = 0;
    page.showView(v, productOf(FamilyPE, QStringLiteral("2")));
    QCOMPARE(page.pageControl()->currentIndex(), 0);

    // Mode 7 has its own mounting picture on SO and MI.
    FamilyStepPage so(soPageLayout(), nullptr);
    // A default view is enough here, since the mounting picture is chosen by the product's mode.
    // Showing mode 1 afterwards on the same page proves that the choice is also undone.
    so.showView(SequenceView{}, productOf(FamilySO, QStringLiteral("7")));
    QVERIFY(so.findChild<QLabel *>("SOImageMount")->isHidden());
    QVERIFY(!so.findChild<QLabel *>("SOImageMount7")->isHidden());
    so.showView(SequenceView{}, productOf(FamilySO, QStringLiteral("1")));
    QVERIFY(!so.findChild<QLabel *>("SOImageMount")->isHidden());
    QVERIFY(so.findChild<QLabel *>("SOImageMount7")->isHidden());
}

// The lists are compared as a whole, so their order counts as well: in the row with both sensors
// the water picture stands between the first and the second room picture.
void TestFamilyPages::sensorPictures_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<SensorCase>("sensors");
    QTest::addColumn<QString>("text"); // what the sequence worked out; empty for PE
    QTest::addColumn<QStringList>("pictures");

    const QStringList soRoom{"SOImageRoom", "SOImageRoom2", "SOImageRoom3", "SORoomSensorCaption"};
    QTest::newRow("SO both") << int(FamilySO) << SensorCase::Both << "both"
                             << QStringList{"SOImageRoom", "SOImageWater", "SOImageRoom2", "SOImageRoom3",
                                            "SORoomSensorCaption"};
    QTest::newRow("SO room only") << int(FamilySO) << SensorCase::RoomOnly << "room" << soRoom;
    QTest::newRow("SO water only") << int(FamilySO) << SensorCase::WaterOnly << "water" << QStringList{"SOImageWater"};
    QTest::newRow("SO none") << int(FamilySO) << SensorCase::None << "none" << QStringList();
    // Here the sensors are known but the language has no instruction for them. The pictures must
    // still appear, and the panel must be empty rather than show the designed text or the previous
    // one.
    QTest::newRow("SO, no text in the language: empty") << int(FamilySO) << SensorCase::Both << ""
                                                         << QStringList{"SOImageRoom", "SOImageWater", "SOImageRoom2",
                                                                        "SOImageRoom3", "SORoomSensorCaption"};
    QTest::newRow("MI both: no caption") << int(FamilyMI) << SensorCase::Both << "both"
                                         << QStringList{"MIImageRoom", "MIImageWater"};
    QTest::newRow("MI room only") << int(FamilyMI) << SensorCase::RoomOnly << "room" << QStringList{"MIImageRoom"};
    QTest::newRow("PE: nothing changes") << int(FamilyPE) << SensorCase::Both << "" << QStringList();
}

void TestFamilyPages::sensorPictures()
{
    QFETCH(int, family);
    QFETCH(SensorCase, sensors);
    QFETCH(QString, text);
    QFETCH(QStringList, pictures);
    FamilyStepPage page(layoutOf(family), nullptr);
    const QString panel = QStringLiteral("%1S10Text").arg(layoutOf(family).prefix);
    // Read before any view is shown, because for PE this is the text that must still be there at
    // the end.
    const QString designed = textOf(&page, panel);
    SequenceView v;
    v.step = 10;
    // The product before had its own instruction: it never stays for this one.
    v.sensorText = QStringLiteral("the product before");
    page.showView(v, productOf(family, QStringLiteral("1")));
    v.sensorCase = sensors;
    v.sensorText = text;
    page.showView(v, productOf(family, QStringLiteral("1")));
    // For PE the expected list is empty even with both sensors fitted, as its sensor step has no
    // pictures to switch.
    QCOMPARE(page.shownSensorPictures(), pictures);
    // PE's sensor step changes no text.
    QCOMPARE(textOf(&page, panel), family == FamilyPE ? designed : text);
}

// The focused control and the clicked one are separate columns, because a page may put the focus
// on one button while another is the one to test.
void TestFamilyPages::focusAndButtons_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("focus"); // "!name": the page leaves the focus off name; empty: not checked
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("press");

    QTest::newRow("SO step 1") << int(FamilySO) << 1 << "SOS1GAVERDER" << "SOS1GAVERDER" << int(Press::GoOn);
    // The two fan checks expect opposite answers: on step 4 the focus rests on NEE, on step 6 in
    // the next row on JA.
    QTest::newRow("SO fans stopped: NEE") << int(FamilySO) << 4 << "SONEE4" << "SONEE4" << int(Press::No);
    QTest::newRow("MI fans run: JA") << int(FamilyMI) << 6 << "MIJA6" << "MIJA6" << int(Press::Yes);
    // While programming is the task, the focus must stay off "OK ga verder", so that Enter or a
    // scan cannot move on from the page.
    QTest::newRow("MI programming: START") << int(FamilyMI) << 8 << "!MIS8GAVERDER" << "StartMISequence" << int(Press::Start);
    QTest::newRow("SO knob check") << int(FamilySO) << 9 << "SOS9GAVERDER" << "SetModeButtonCorrectSO"
                                   << int(Press::KnobCheck);
    QTest::newRow("SO sensor step") << int(FamilySO) << 10 << "" << "SOS10GAVERDER" << int(Press::GoOn);
    // The focus is on FAIL although PASS is clicked here, so a stray key press cannot pass the
    // product. The next row presses FAIL itself.
    QTest::newRow("PE red LEDs: focus FAIL") << int(FamilyPE) << 11 << "PEFAIL" << "PEPASS" << int(Press::Yes);
    QTest::newRow("PE red LEDs: FAIL") << int(FamilyPE) << 11 << "PEFAIL" << "PEFAIL" << int(Press::No);
}

void TestFamilyPages::focusAndButtons()
{
    QFETCH(int, family);
    QFETCH(int, step);
    QFETCH(QString, focus);
    QFETCH(QString, click);
    QFETCH(int, press);
    FamilyStepPage page(layoutOf(family), nullptr);
    page.show();
    // The mouse events and the focus handling below need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Start from a page whose focus is elsewhere; every button of the page does something here.
    SequenceView v;
    // Press values are combined as bits. With all of these accepted, the clicked button is enabled
    // on whichever step the row names; a disabled one would give no press at all.
    v.accepted = int(Press::GoOn) | int(Press::Yes) | int(Press::No) | int(Press::Start) | int(Press::KnobCheck);
    // No row uses step 3, so the second showView is a real change of page each time and has to
    // move the focus.
    v.step = 3;
    page.showView(v, productOf(family, QStringLiteral("1")));
    v.step = step;
    page.showView(v, productOf(family, QStringLiteral("1")));
    QCOMPARE(page.pageControl()->currentIndex(), step - 1);
    // focusWidget() gives the child that last got setFocus, even when the window is not the active
    // one, so the check does not depend on the desktop giving this window the keyboard.
    const QWidget *focused = page.focusWidget();
    const QString focusedName = focused ? focused->objectName() : QString();
    if (focus.isEmpty())
        ; // the focus goes wherever Qt moves it from the page that went
    else if (focus.startsWith(u'!'))
        QVERIFY2(focusedName != focus.mid(1), qPrintable(focusedName));
    else
        QCOMPARE(focusedName, focus);
    QSignalSpy presses(&page, &FamilyStepPage::pressed);
    auto *button = page.findChild<QPushButton *>(click);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one signal: a button wired twice would make the sequence take two presses for one
    // click.
    QCOMPARE(presses.size(), 1);
    QCOMPARE(int(presses.first().at(0).value<Press>()), press);
}

// DV's unplug step: while the PC link is still in, the focus is on its instruction, where Enter or a scan does
// nothing; once the link is out, on "OK ga verder".
void TestFamilyPages::dvSensorStepFocus()
{
    FamilyStepPage page(layoutOf(FamilyDV), nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    SequenceView v;
    v.accepted = int(Press::KnobCheck) | int(Press::GoOn);
    v.step = 9;
    page.showView(v, productOf(FamilyDV, QStringLiteral("1")));
    QCOMPARE(page.focusWidget()->objectName(), QStringLiteral("DVS6GAVERDER")); // step 9's "OK ga verder"
    v.step = 10;
    // With nothing accepted the OK button is disabled and cannot hold the focus, so the page has
    // to place it on the instruction itself.
    v.accepted = 0; // waiting for the link to drop
    page.showView(v, productOf(FamilyDV, QStringLiteral("1")));
    // Stops the test here when nothing has the focus, since the next line dereferences the
    // pointer.
    QVERIFY(page.focusWidget());
    QCOMPARE(page.focusWidget()->objectName(), QStringLiteral("DVUnplug"));
    QSignalSpy presses(&page, &FamilyStepPage::pressed);
    QTest::keyClick(page.focusWidget(), Qt::Key_Return);
    QCOMPARE(presses.size(), 0);
    // The step stays 10 and only the accepted presses change. The page therefore has to reconsider
    // the focus on such a change too, not just when it turns to another page.
    v.accepted = int(Press::GoOn); // the link is out
    page.showView(v, productOf(FamilyDV, QStringLiteral("1")));
    QCOMPARE(page.focusWidget()->objectName(), QStringLiteral("DVS8GAVERDER")); // step 10's "OK ga verder"
}

// The accepted column holds Press bits. Each row lists some controls and which of them must be
// enabled, so the others, including those of other steps, are checked to be disabled.
void TestFamilyPages::onlyWhatTheSequenceAcceptsIsEnabled_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<QStringList>("enabled");  // of the controls below, these and only these
    QTest::addColumn<QStringList>("controls");

    const int goOn = int(Press::GoOn), yes = int(Press::Yes), no = int(Press::No), start = int(Press::Start);
    const int knob = int(Press::KnobCheck), record = int(Press::Record), label = int(Press::Label);
    const QStringList dv8{"StartDVSequence", "DVS4GAVERDER"};
    const QStringList dv9{"SetModeButtonCorrect", "DVS6GAVERDER"};
    QTest::newRow("DV 1 waits for OK") << int(FamilyDV) << 1 << goOn << QStringList{"DVS1GAVERDER"}
                                       << QStringList{"DVS1GAVERDER", "DVS3GAVERDER", "DVJA4"};
    // "Yes" is accepted here, yet DVJA6 stays disabled because it asks the same on step 6. A
    // button needs both its press accepted and its own step current.
    QTest::newRow("DV 4 fan check") << int(FamilyDV) << 4 << (yes | no | goOn)
                                    << QStringList{"DVJA4", "DVNEE4", "DVS5GAVERDER"}
                                    << QStringList{"DVJA4", "DVNEE4", "DVS5GAVERDER", "DVSTOPFANS", "DVJA6"};
    QTest::newRow("DV 8 programming runs") << int(FamilyDV) << 8 << 0 << QStringList() << dv8;
    QTest::newRow("DV 8 programming passed") << int(FamilyDV) << 8 << (start | goOn) << dv8 << dv8;
    QTest::newRow("DV 8 programming failed: START again") << int(FamilyDV) << 8 << start
                                                          << QStringList{"StartDVSequence"} << dv8;
    QTest::newRow("DV 9 knob check runs") << int(FamilyDV) << 9 << 0 << QStringList() << dv9;
    QTest::newRow("DV 9 knob check failed: the check again, never past it")
        << int(FamilyDV) << 9 << knob << QStringList{"SetModeButtonCorrect"} << dv9;
    QTest::newRow("DV 10 waits for the unplug") << int(FamilyDV) << 10 << 0 << QStringList()
                                                << QStringList{"DVS8GAVERDER"};
    QTest::newRow("DV 10 unplugged") << int(FamilyDV) << 10 << goOn << QStringList{"DVS8GAVERDER"}
                                     << QStringList{"DVS8GAVERDER"};
    QTest::newRow("DV 11 final START runs") << int(FamilyDV) << 11 << 0 << QStringList()
                                            << QStringList{"LogDVData", "PrintDVLabel", "BitBtn18"};
    // After the product has ended the step is 0, but record and label can be repeated. These two
    // buttons are therefore the exception that is not tied to the current step.
    QTest::newRow("DV ended: record and label again") << int(FamilyDV) << 0 << (record | label)
                                                      << QStringList{"LogDVData", "PrintDVLabel"}
                                                      << QStringList{"LogDVData", "PrintDVLabel", "DVS1GAVERDER"};
    QTest::newRow("PE 11 red LEDs") << int(FamilyPE) << 11 << (yes | no) << QStringList{"PEPASS", "PEFAIL"}
                                    << QStringList{"PEPASS", "PEFAIL", "PESTARTFANS2", "PEJA6"};
    QTest::newRow("SO idle: nothing") << int(FamilySO) << 0 << 0 << QStringList()
                                      << QStringList{"SOS1GAVERDER", "StartSOSequence", "LogSOData", "PrintSOLabel"};
}

void TestFamilyPages::onlyWhatTheSequenceAcceptsIsEnabled()
{
    QFETCH(int, family);
    QFETCH(int, step);
    QFETCH(int, accepted);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, controls);
    FamilyStepPage page(family == FamilyDV ? dvPageLayout() : layoutOf(family), nullptr);
    SequenceView v;
    v.accepted = int(Press::GoOn) | int(Press::Yes) | int(Press::No) | int(Press::Start) | int(Press::KnobCheck);
    // Row "DV 1" begins on step 2 and the others on step 1, so the step always changes and buttons
    // enabled by the first view have to be disabled again.
    v.step = step == 1 ? 2 : 1; // from a page where other buttons were enabled
    page.showView(v, productOf(family, QStringLiteral("1")));
    v.step = step;
    v.accepted = accepted;
    page.showView(v, productOf(family, QStringLiteral("1")));
    for (const QString &name : controls) {
        QWidget *w = page.findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Checks both directions: a control missing from the enabled list must be disabled, not
        // merely left unmentioned.
        QCOMPARE(w->isEnabled(), enabled.contains(name));
    }
}

// Runs from step 3 to the end of the product. The clicks go through the page's own buttons and the
// results are read from both the sequence's view and the page, so the connection is tested in both
// directions.
void TestFamilyPages::peFollowsItsSequenceToTheRedLedFail()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("inifiles");
    QDir().mkpath(ini);
    QFile types(ini + "/Toestellen.ini");
    QVERIFY(types.open(QIODevice::WriteOnly));
    // The values have to fit the rest of the test: SWVERSION is the simulated unit's firmware 1.2,
    // and the key contains the 120 and 08 that the product gets below as its width and fan type
    // codes.
    types.write("[PELMO]\r\nSWVERSION=1.2\r\nEEPROM12008_010=30\r\n");
    // Closing writes the buffered text to disk before the sequence reads the folder.
    types.close();
    // The simulated mode switch stands at 2, the same as the product's mode, so the knob check can
    // pass without anyone turning it.
    test::InProcessUnitLine line({"--model-supply", "--mode-switch", "2", "--firmware", "1.2"});
    RecordWriter records(dir.filePath("ProductionLogfileDir"), dir.filePath("outbox"));
    // The production window's link timer: the unplug poll and the link's countdown.
    LinkSession &link = line.session();
    ProductionLinkTimer linkTimer(link.state(), &link.health(),
                                  {[&](const QString &f) { link.serial().SendFrame(f); },
                                   [&](const QString &r) { link.serial().SendRaw(r); }});
    // Shared between the two sides: the sequence sets it through the context, and the timer hands
    // it to each tick. shownVersion goes the other way, from the tick to the sequence.
    bool waitingForUnplug = false;
    QString shownVersion;
    Timer timer1;
    // Each tick also returns the interval to the next one, so the timer changes its pace with the
    // state of the link.
    QObject::connect(&timer1, &Timer::timeout, [&] {
        const auto view = linkTimer.tick({link.communicationSwitch(), waitingForUnplug});
        shownVersion = view.version;
        timer1.setInterval(view.intervalMs);
    });
    timer1.start(ProductionLinkTimer::kConnectedIntervalMs);
    ProductionSequence::Context c;
    c.link = &link;
    c.setWaitingForUnplug = [&](bool on) { waitingForUnplug = on; };
    c.shownVersion = [&] { return shownVersion; };
    c.records = &records;
    c.iniFolder = ini;
    // The context's callbacks capture locals by reference and it points to the link and the
    // records, so all of those are declared earlier and outlive the sequence. The page comes after
    // the sequence it follows and is destroyed first.
    ProductionSequence seq(c);
    FamilyStepPage page(pePageLayout(), nullptr);
    page.follow(&seq);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    ProductState p = productOf(FamilyPE, QStringLiteral("2"));
    p.configCode = QStringLiteral("MXC.PE22");
    p.familyCode = QStringLiteral("PE");
    p.submodeDigit = u'2';
    p.submodeValue = 2;
    p.peWidthCode = QStringLiteral("120");
    p.peFanTypeCode = QStringLiteral("08");
    p.enkelConfig = true;
    // Starts at step 3, which is tab 2; the mounting and knob-to-zero pages are skipped.
    seq.start(p, 3);
    QCOMPARE(page.pageControl()->currentIndex(), 2);
    QTest::mouseClick(page.findChild<QPushButton *>("PES3GAVERDER"), Qt::LeftButton);
    // One press on step 3 has to bring the sequence to step 7, with no press for the steps
    // between.
    QVERIFY(line.runUntil([&] { return seq.view().step == 7; }, 1000));
    QTest::mouseClick(page.findChild<QPushButton *>("PES7GAVERDER"), Qt::LeftButton);
    // The programming's own time-outs do not matter here: the unit answers; its "OK ga verder" opens after.
    auto *goOn8 = page.findChild<QPushButton *>("PES8GAVERDER");
    QVERIFY(line.runUntil([&] { return seq.view().step == 8; }, 1000));
    QCOMPARE(page.pageControl()->currentIndex(), 7);
    QVERIFY(!goOn8->isEnabled());
    // Waits for the last task to turn lime. A failed result ends the wait as well, so a broken run
    // does not use up the whole time limit before the next checks speak.
    QVERIFY(line.runUntil([&] { return colourOf(&page, "PETask5") == panels::lime
                                       || seq.view().result == SequenceView::Result::Fail; },
                          120000));
    QVERIFY(goOn8->isEnabled());
    QTest::mouseClick(goOn8, Qt::LeftButton);
    // The press on step 8 leads to step 10 without a further click, so the knob check of step 9
    // has to pass by itself.
    QVERIFY(line.runUntil([&] { return seq.view().step == 10; }, 60000));
    // Plays the operator pulling the PC cable. The sequence goes on to step 11 only once the link
    // timer's polling has noticed it.
    line.devices().unit().setPcLink(false);
    QVERIFY(line.runUntil([&] { return seq.view().step == 11; }, 20000));
    QCOMPARE(page.pageControl()->currentIndex(), 10);
    QCOMPARE(colourOf(&page, "PES11Text"), panels::yellow);
    QCOMPARE(page.focusWidget()->objectName(), QStringLiteral("PEFAIL"));
    line.clock().advance(10000);
    // The countdown follows the sequence's ticks of 250 ms.
    QCOMPARE(textOf(&page, "PECountdown11"), seq.view().countdown);
    // The check counts down from 300 s, so 10 s later it stands at 290.0. One tick of 0.25 s is
    // allowed either way, since the last one may fall just before or after.
    QVERIFY2(qAbs(seq.view().countdown.toDouble() - 290.0) <= 0.25, qPrintable(seq.view().countdown));
    // Space presses the focused button, which was checked above to be PEFAIL. Using the key
    // instead of a click proves that the focus really answers the question.
    QTest::keyClick(page.focusWidget(), Qt::Key_Space);
    QVERIFY(line.runUntil([&] { return !seq.isRunning(); }, 1000));
    QCOMPARE(seq.view().result, SequenceView::Result::Fail);
    QCOMPARE(page.pageControl()->currentIndex(), 0);
    // The failed product must leave exactly one file in the log folder. The count is checked
    // first, because first() on an empty list is not allowed.
    const QStringList names = QDir(dir.filePath("ProductionLogfileDir")).entryList(QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY(names.first().startsWith("FAIL_"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFamilyPages)
#include "tst_familypages.moc"

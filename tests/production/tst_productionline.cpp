// The production window running a DV product end to end on the in-process unit line: the code typed on
// the Start page, the DV page's buttons clicked, the unit programmed and unplugged, PASS shown and the record
// written, then written and printed again from the last page; STOP from the window's button; the pages the
// window shows while a product runs; only buttons that do something enabled; and the window closing.

#include "common/PromptView.h"
#include "common/Prompts.h"
#include "common/WindowSeams.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/FamilyStepPage.h"

#include <QPlainTextEdit>
#include "production/ui/StartPage.h"
#include "production/ui/Panels.h"
#include "production/ui/TBedieningspaneel.h"
#include "production/ui/TProductie.h"
#include "production/ui/TResultWindow.h"
#include "support/UnitLine.h"
#include "unitsim/simulator.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <map>
#include <QtTest>

using namespace vc;

namespace {

// The label window as the line sees it: the fields it was given and the prints it was asked for.
class FakeLabelWindow final : public LabelWindowSeam
{
public:
    std::map<std::pair<Page, Field>, QString> fields;
    QList<int> printedFamilies;
    QList<bool> finishedByThemselves; // what "Enkel configureren" said when each print was done
    bool special = true;
    void setField(Page page, Field field, const QString &text) override { fields[{page, field}] = text; }
    QString field(Page page, Field field) const override
    {
        const auto it = fields.find({page, field});
        return it == fields.end() ? QString() : it->second;
    }
    void setMainsStickerVisible(Page, bool) override {}
    void clearPage(Page page) override { std::erase_if(fields, [page](const auto &f) { return f.first.first == page; }); }
    void setSpecialLabelMode(bool on) override { special = on; }
    bool specialLabelMode() const override { return special; }
    void setSpecialLabelTexts(const SpecialLabelTexts &t) override { specialTexts = t; }
    SpecialLabelTexts specialLabelTexts() const override { return specialTexts; }
    SpecialLabelTexts specialTexts;
    void setSpecialSerialNumber(const QString &) override {}
    QCoro::Task<AutoPrintEnd> runAutoPrint(AutoPrint request, StopToken) override
    {
        printedFamilies.append(request.familyIndex);
        finishedByThemselves.append(request.finishWithoutOperator && request.finishWithoutOperator());
        co_return AutoPrintEnd::Finished;
    }
    void openSpecialLabelPage() override {}
};

struct Window
{
    // deviceTypes: what the device-type file holds instead of the shipped sample (null: the sample).
    explicit Window(int mode, const QByteArray &deviceTypes = QByteArray(), const QStringList &simArgs = {})
    {
        QDir(dir.path()).mkpath("inifiles");
        for (const char *name : {"Toestellen.ini", "Language.ini", "EEPROM_DV.ini", "PELMOUNITS.ini"})
            QFile::copy(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + QLatin1String(name),
                        dir.filePath(QStringLiteral("inifiles/") + QLatin1String(name)));
        if (!deviceTypes.isNull()) {
            QFile types(dir.filePath("inifiles/Toestellen.ini"));
            if (!types.open(QIODevice::WriteOnly | QIODevice::Truncate) || types.write(deviceTypes) != deviceTypes.size())
                qFatal("cannot write the device-type file");
        }
        line = std::make_unique<test::InProcessUnitLine>(
            QStringList{"--model-supply", "--mode-switch", "2", "--firmware", "1.2", "--eeprom",
                        dir.filePath("inifiles/EEPROM_DV.ini")}
            + simArgs);
        PromptService::install(&prompts);
        prompts.autoAnswer = [this](const PromptService::Open &o) {
            asked.append(o.prompt.caption);
            if (keepResultsOpen && !o.prompt.presenter.isEmpty())
                return -1;
            for (const QString &b : {QStringLiteral("DV T02"), QStringLiteral("SOLEN T02"), QStringLiteral("PASS"),
                                     QStringLiteral("FAIL"), QStringLiteral("OK")})
                if (o.prompt.buttons.contains(b))
                    return int(o.prompt.buttons.indexOf(b));
            return -1;
        };
        frame = std::make_unique<TProductie>(
            TProductie::Context{line->session(), prompts, OperatingMode(mode), dir.filePath("inifiles")});
        frame->hooks.labelWindow = [this] { return static_cast<LabelWindowSeam *>(&labels); };
        productionLine = new ProductionLine(*frame, nullptr,
                                            ProductionLine::Folders{dir.filePath("inifiles/"),
                                                                    dir.filePath("000_TONUMMERS/"),
                                                                    dir.filePath("ProductionLogfileDir/"),
                                                                    dir.filePath("ProductionOutbox/")});
        frame->openProduction();
    }
    ~Window()
    {
        frame.reset();
        PromptService::install(nullptr);
    }
    // A control of the DV page by its name.
    template<typename T = QPushButton>
    T *dv(const char *name)
    {
        T *w = productionLine->page(FamilyDV)->findChild<T *>(QLatin1StringView(name));
        if (!w)
            qFatal("no %s on the DV page", name);
        return w;
    }
    bool run(const std::function<bool()> &done, qint64 ms = 120000) { return line->runUntil(done, ms); }
    // Configuring only, from step 3 to a programmed unit: "START" and "OK ga verder" stay disabled while the
    // programming runs, and open when it has passed.
    void programFromStepThree()
    {
        dv("DVS2GAVERDER")->click();
        QVERIFY(atStep(7));
        dv("BitBtn17")->click();
        QVERIFY(atStep(8));
        QVERIFY(!dv("DVS4GAVERDER")->isEnabled());
        QVERIFY(!dv("StartDVSequence")->isEnabled());
        QVERIFY(run([&] { return dv("DVS4GAVERDER")->isEnabled(); }));
        QVERIFY(dv("StartDVSequence")->isEnabled());
    }
    bool atStep(int step)
    {
        return run([&] { return productionLine->sequence().view().step == step; });
    }
    QStringList records() const
    {
        return QDir(dir.filePath("ProductionLogfileDir")).entryList({"*.txt"}, QDir::Files);
    }

    QTemporaryDir dir;
    std::unique_ptr<test::InProcessUnitLine> line;
    PromptService prompts;
    QStringList asked;
    // The PASS and FAIL windows stay until the test (or the line) takes them down.
    bool keepResultsOpen = false;
    FakeLabelWindow labels;
    std::unique_ptr<TProductie> frame;
    ProductionLine *productionLine = nullptr;
};

} // namespace

class TestProductionLine : public QObject
{
    Q_OBJECT

private slots:
    void dvProductThroughTheWindow();
    void stopButtonEndsTheProduct();
    void familyPageComesForwardOnlyWhenTheStepChanges();
    void onlyButtonsThatDoSomethingAreEnabled();
    void closingTheWindowEndsTheProductWithoutRecord();
    void controlPanelWindow_data();
    void controlPanelWindow();
    void controlPanelWindowClosedStartsNothing();
    void choiceWindowClosedChoosesNothing_data();
    void choiceWindowClosedChoosesNothing();
    void boosterLabelAtIntake();
    void refusedPelmoShowsItsErrorOnTheStartPage();
    void enkelConfigCountsAsItIsWhenTheStepRuns_data();
    void enkelConfigCountsAsItIsWhenTheStepRuns();
    void settingsProblemsShowBeforeTheProductStarts_data();
    void settingsProblemsShowBeforeTheProductStarts();
    void failWindowGoesWhenTheTaskStartsAgain_data();
    void failWindowGoesWhenTheTaskStartsAgain();
    void specialLabelBoxesFollowTheKey_data();
    void specialLabelBoxesFollowTheKey();
    void passWindowOfTheProductBeforeGoesWhenProgrammingStarts();
};

void TestProductionLine::dvProductThroughTheWindow()
{
    Window w(11); // configuring only, no database: the record folder is made by the first record
    StartPage *start = w.frame->start;
    start->EnkelConfig->setChecked(true);
    QTest::keyClicks(start->ConfigCode, "mxc.dv22");
    QCOMPARE(start->ConfigCode->text(), QStringLiteral("MXC.DV22"));
    QVERIFY(w.atStep(3));
    using Page = LabelWindowSeam::Page;
    using Field = LabelWindowSeam::Field;
    QCOMPARE(w.labels.field(Page::Duvan, Field::Type), QStringLiteral("T02"));
    QCOMPARE(w.labels.field(Page::Duvan, Field::Power), QStringLiteral("7W"));
    QCOMPARE(w.labels.field(Page::Duvan, Field::BmsBox), QStringLiteral("Not connected"));
    QVERIFY(!w.labels.special);
    QCOMPARE(w.frame->PageControl1->currentWidget(), w.frame->familyPage(FamilyDV));
    QCOMPARE(w.productionLine->page(FamilyDV)->pageControl()->currentIndex(), 2);
    QCOMPARE(panels::panelColour(w.frame->TestPanel), panels::yellow);
    QCOMPARE(panels::panelColour(start->PanelWaterTempSensor), panels::lime);

    w.programFromStepThree();
    if (QTest::currentTestFailed())
        return;
    for (const char *task : {"DVTask1", "DVTask2", "DVTask3", "DVTask4", "DVTask5"})
        QCOMPARE(panels::panelColour(w.dv<QLabel>(task)), panels::lime);
    QCOMPARE(w.frame->dspConnectionStatus->text(), QStringLiteral("CONNECTED"));
    w.dv("DVS4GAVERDER")->click();
    QVERIFY(w.atStep(10));
    QCOMPARE(w.dv<QLabel>("DVGemetenValue")->text(), QStringLiteral("2"));
    QCOMPARE(w.dv<QLabel>("DVS10Text")->text(),
             QStringLiteral("1) Verwijder PC verbinding 2) monteer en verbind de water sensor"));
    w.line->devices().unit().setPcLink(false);
    QVERIFY(w.run([&] { return !w.productionLine->sequence().isRunning(); }));

    QCOMPARE(panels::panelColour(w.frame->TestPanel), panels::lime);
    QVERIFY(w.asked.contains("PASS"));
    QCOMPARE(w.frame->PageControl1->currentWidget(), static_cast<QWidget *>(start));
    const QStringList records = w.records();
    QCOMPARE(records.size(), 1);
    QVERIFY(records.first().endsWith("_MXC.DV22.txt"));
    QCOMPARE(w.labels.printedFamilies, QList<int>{FamilyDV});
    QCOMPARE(w.labels.field(Page::Duvan, Field::SerialNumber), records.first().left(16));
    QCOMPARE(w.labels.field(Page::Duvan, Field::ProductReference), QStringLiteral("MXC.DV22"));
    QVERIFY(!records.first().startsWith("FAIL_"));
    QCOMPARE(w.dv<QLabel>("DVProductSnrValue")->text(), records.first().left(16));
    // The record memo shows the record as written.
    const QString memo = w.dv<QPlainTextEdit>("DVRecordMemo")->toPlainText();
    QVERIFY(memo.startsWith("[PRODUCTDATA]"));
    QVERIFY(memo.contains("SERIENUMMER = " + records.first().left(16)));
    QCOMPARE(w.line->devices().unit().eeprom(244), int('2'));

    // The last page's panels write the record and print the label again, for the product that ended.
    const QString first = w.productionLine->sequence().lastRecordPath();
    QVERIFY(QFile::remove(first));
    w.frame->PageControl1->setCurrentWidget(w.frame->familyPage(FamilyDV));
    w.productionLine->page(FamilyDV)->pageControl()->setCurrentIndex(10);
    auto *record = w.dv<QLabel>("LogDVData");
    auto *label = w.dv<QLabel>("PrintDVLabel");
    QVERIFY(record->isEnabled());
    QVERIFY(label->isEnabled());
    w.line->clock().advance(1000);
    QTest::mouseClick(record, Qt::LeftButton);
    // One product, one record: written again under its name.
    const QString again = w.productionLine->sequence().lastRecordPath();
    QCOMPARE(again, first);
    QVERIFY(QFile::exists(again));
    QCOMPARE(w.records().size(), 1);
    QCOMPARE(w.dv<QLabel>("DVProductSnrValue")->text(), QFileInfo(again).fileName().left(16));
    QCOMPARE(panels::panelColour(record), panels::lime);
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(w.run([&] { return w.labels.printedFamilies.size() == 2; }, 1000));
    QCOMPARE(w.labels.printedFamilies, (QList<int>{FamilyDV, FamilyDV}));
    QCOMPARE(w.labels.field(Page::Duvan, Field::SerialNumber), QFileInfo(again).fileName().left(16));
}

void TestProductionLine::stopButtonEndsTheProduct()
{
    Window w(11);
    w.frame->start->EnkelConfig->setChecked(false);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(1));
    w.dv("DVS1GAVERDER")->click();
    QVERIFY(w.atStep(2));
    w.frame->BitBtn19->click();
    QVERIFY(w.run([&] { return !w.productionLine->sequence().isRunning(); }));
    QCOMPARE(panels::panelColour(w.frame->TestPanel), panels::red);
    QVERIFY(w.asked.contains("PASS/FAIL"));
    const QStringList records = w.records();
    QCOMPARE(records.size(), 1);
    QVERIFY(records.first().startsWith("FAIL_"));
    QVERIFY(w.labels.printedFamilies.isEmpty());
}

void TestProductionLine::familyPageComesForwardOnlyWhenTheStepChanges()
{
    Window w(11);
    w.frame->start->EnkelConfig->setChecked(false);
    QWidget *dvPage = w.frame->familyPage(FamilyDV);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(1));
    QCOMPARE(w.frame->PageControl1->currentWidget(), dvPage);

    // The operator opens ERRORS while the product waits: the page stays until the step changes.
    w.frame->PageControl1->setCurrentWidget(w.frame->ErrorsPage);
    w.line->runUntil([] { return false; }, 2000);
    QCOMPARE(w.frame->PageControl1->currentWidget(), w.frame->ErrorsPage);
    w.dv("DVS1GAVERDER")->click();
    QVERIFY(w.atStep(2));
    QCOMPARE(w.frame->PageControl1->currentWidget(), dvPage);

    // On the Start page nothing happens: the test clock stands, and the product does not turn its page.
    w.frame->PageControl1->setCurrentWidget(w.frame->start);
    const QString clock = w.frame->TestTijd->text();
    w.dv("DVS3GAVERDER")->click();
    w.line->runUntil([] { return false; }, 2000);
    QCOMPARE(w.frame->PageControl1->currentWidget(), static_cast<QWidget *>(w.frame->start));
    QCOMPARE(w.productionLine->sequence().view().step, 2);
    QCOMPARE(w.frame->TestTijd->text(), clock);
    // Typing the next order number does not take the Start page away either.
    QTest::keyClicks(w.frame->start->OrderNr, "4711");
    QCOMPARE(w.frame->PageControl1->currentWidget(), static_cast<QWidget *>(w.frame->start));

    // Back on the family page the product goes on where it was.
    w.frame->PageControl1->setCurrentWidget(dvPage);
    QVERIFY(w.atStep(3));
    QVERIFY(w.frame->TestTijd->text() != clock);
    QCOMPARE(w.productionLine->page(FamilyDV)->pageControl()->currentIndex(), 2);
}

void TestProductionLine::onlyButtonsThatDoSomethingAreEnabled()
{
    Window w(11);
    // Mode 1 ordered, the knob on 2: the knob check fails until the operator turns it.
    w.frame->start->EnkelConfig->setChecked(true);
    QVERIFY(!w.frame->BitBtn19->isEnabled());
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV11");
    QVERIFY(w.atStep(3));
    QVERIFY(w.frame->BitBtn19->isEnabled());
    w.programFromStepThree();
    if (QTest::currentTestFailed())
        return;
    w.dv("DVS4GAVERDER")->click();
    QVERIFY(w.atStep(9));
    // While the check runs, neither its button nor "OK ga verder" does anything: both are disabled.
    QVERIFY(!w.dv("DVS6GAVERDER")->isEnabled());
    QVERIFY(!w.dv("SetModeButtonCorrect")->isEnabled());
    w.dv("DVS6GAVERDER")->click();
    QVERIFY(w.run([&] { return w.asked.contains("PASS/FAIL"); }, 300000));
    QCOMPARE(w.productionLine->sequence().view().step, 9);
    // Failed: the check can run again; it cannot be skipped.
    QVERIFY(w.dv("SetModeButtonCorrect")->isEnabled());
    QVERIFY(!w.dv("DVS6GAVERDER")->isEnabled());
    // Configuring only, the FAIL window's button went to the Start page; the operator comes back to the check.
    QCOMPARE(w.frame->PageControl1->currentWidget(), static_cast<QWidget *>(w.frame->start));
    w.frame->PageControl1->setCurrentWidget(w.frame->familyPage(FamilyDV));
    w.line->devices().unit().setModeSwitch(1);
    w.dv("SetModeButtonCorrect")->click();
    QVERIFY(w.atStep(10));
    QVERIFY(!w.dv("DVS8GAVERDER")->isEnabled());
    w.line->devices().unit().setPcLink(false);
    QVERIFY(w.run([&] { return !w.productionLine->sequence().isRunning(); }));
    QVERIFY(w.asked.contains("PASS"));
    QVERIFY(!w.frame->BitBtn19->isEnabled());
}

void TestProductionLine::closingTheWindowEndsTheProductWithoutRecord()
{
    Window w(11);
    int ended = 0;
    w.frame->hooks.endProgram = [&] { ++ended; };
    w.frame->start->EnkelConfig->setChecked(false);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(1));
    w.dv("DVS1GAVERDER")->click();
    QVERIFY(w.atStep(2));
    QVERIFY(w.frame->close());
    w.line->runUntil([] { return false; }, 2000);
    QCOMPARE(ended, 1);
    QVERIFY(!w.productionLine->sequence().isRunning());
    QVERIFY(w.records().isEmpty());
    QVERIFY(!w.asked.contains("PASS/FAIL"));
    QCOMPARE(panels::panelColour(w.frame->TestPanel), panels::yellow);
}

void TestProductionLine::controlPanelWindow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("picture"); // the family's curly cord; empty: none
    QTest::addColumn<QString>("partNumber");
    QTest::newRow("DV") << "MXC.DVA4" << "ImageDV" << "BED.DV.001";
    QTest::newRow("SO") << "MXC.SO14" << "ImageSO" << "BED.SO.001";
    // The Pelmo has the fourth step too, only no picture of it.
    QTest::newRow("PE") << "MXC.PEC6" << "" << "BED.PE.001";
}

void TestProductionLine::controlPanelWindow()
{
    QFETCH(QString, code);
    QFETCH(QString, picture);
    QFETCH(QString, partNumber);
    Window w(11);
    TBedieningspaneel panel(w.prompts);
    w.frame->start->EnkelConfig->setChecked(false);
    w.frame->start->CheckBox1->setChecked(!code.contains(u"PE"));
    QTest::keyClicks(w.frame->start->ConfigCode, code);
    if (code.contains(u"PE")) {
        // Without "Auto" the operator names the Pelmo's unit first.
        QVERIFY(w.run([&] { return w.asked.contains(OrderIntake::kChoicePe); }, 2000));
        QVERIFY(w.prompts.answer(QStringLiteral("8 ventilatoren 8cm")));
    }
    QVERIFY(w.run([&] { return panel.isVisible(); }, 2000));
    // Full screen over the line, with its heading, pictures and the part-number panel, the focus on its button.
    QVERIFY(panel.isMaximized());
    const QScreen *screen = panel.screen();
    QCOMPARE(panel.frameGeometry().united(screen->availableGeometry()), panel.frameGeometry());
    QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(panel.Heading->text(), OrderIntake::kControlPanelCaption);
    for (QLabel *l : {panel.Image1, panel.Image2, panel.Image3, panel.Caption4, panel.PanelPartNumber})
        QVERIFY2(!l->isHidden(), qPrintable(l->objectName()));
    QCOMPARE(panel.Caption3->text(), QStringLiteral("3) de kabel moet in het ronde gat"));
    QCOMPARE(panel.Caption4->text(), QStringLiteral("4) krulsnoer monteren"));
    QCOMPARE(panel.PanelPartNumber->text(), partNumber);
    for (const char *name : {"ImageSO", "ImageDV"})
        QCOMPARE(panel.findChild<QLabel *>(name)->isHidden(), picture != QLatin1String(name));
    QCOMPARE(panel.focusWidget(), static_cast<QWidget *>(panel.BitBtn1));
    QVERIFY(!w.productionLine->sequence().isRunning());

    // Its button answers the prompt: the window goes and the product starts.
    QTest::mouseClick(panel.BitBtn1, Qt::LeftButton);
    QVERIFY(w.atStep(1));
    QVERIFY(!panel.isVisible());
    QVERIFY(panel.ImageSO->isHidden() && panel.ImageDV->isHidden());
}

// Closing the control-panel window is not "mounted": it stays, and the product waits for its button.
void TestProductionLine::controlPanelWindowClosedStartsNothing()
{
    Window w(11);
    TBedieningspaneel panel(w.prompts);
    w.frame->start->EnkelConfig->setChecked(false);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.SO14");
    QVERIFY(w.run([&] { return panel.isVisible(); }, 2000));
    QVERIFY(!panel.close());
    QTest::keyClick(&panel, Qt::Key_Escape);
    w.line->runUntil([] { return false; }, 2000);
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.openPrompt(), w.prompts.openPrompts().value(0).id);
    QVERIFY(!w.productionLine->sequence().isRunning());
    panel.BitBtn1->click();
    QVERIFY(w.atStep(1));
    QVERIFY(!panel.isVisible());
}

// A choice window closed with Esc or its frame never chooses (its last entry least of all): it stays up, the
// product waits, and the entry clicked afterwards is the one the product gets.
void TestProductionLine::choiceWindowClosedChoosesNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value"); // the label's type, the Pelmo's unit type reference
    QTest::newRow("SO") << "MXC.SO14" << OrderIntake::kChoiceSo << "SOLEN T03" << "T03";
    QTest::newRow("DV") << "MXC.DV22" << OrderIntake::kChoiceDv << "DV T01" << "T01";
    QTest::newRow("PE") << "MXC.PE44" << OrderIntake::kChoicePe << "8 ventilatoren 8cm" << "HVEP-PEL-12008-000002";
}

void TestProductionLine::choiceWindowClosedChoosesNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QString, entry);
    QFETCH(QString, value);
    Window w(11);
    w.frame->start->CheckBox1->setChecked(false); // no order number and no "Auto": every family asks
    PromptView view(w.prompts);
    w.prompts.autoAnswer = [&](const PromptService::Open &o) {
        w.asked.append(o.prompt.caption);
        return o.prompt.caption == OrderIntake::kControlPanelCaption ? 0 : -1;
    };
    QTest::keyClicks(w.frame->start->ConfigCode, code);
    QDialog *dialog = nullptr;
    int id = 0;
    QVERIFY(w.run([&] {
        const QList<PromptService::Open> open = w.prompts.openPrompts();
        id = open.isEmpty() ? 0 : open.first().id;
        dialog = view.dialog(id);
        return dialog && dialog->isVisible();
    }, 2000));
    QCOMPARE(dialog->windowTitle(), caption);

    const QPointer<QDialog> window = dialog;
    QTest::keyClick(dialog, Qt::Key_Escape);
    w.line->runUntil([] { return false; }, 1000);
    QVERIFY2(window, "Esc took the window away");
    QVERIFY(!dialog->close());
    w.line->runUntil([] { return false; }, 1000);
    QVERIFY2(window, "closing took the window away");
    QVERIFY(dialog->isVisible());
    QCOMPARE(w.asked, QStringList{caption});
    QVERIFY(!w.productionLine->sequence().isRunning());
    const ProductState &p = w.productionLine->intake().product();
    QVERIFY2(p.label.type.isEmpty() && p.label.peReference.isEmpty(), qPrintable(p.label.type + p.label.peReference));

    QPushButton *chosen = nullptr;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == entry)
            chosen = b;
    QVERIFY(chosen);
    chosen->click();
    QVERIFY(w.run([&] { return w.productionLine->sequence().isRunning(); }, 5000));
    QCOMPARE(code.contains(u"PE") ? p.label.peReference : p.label.type, value);
    QVERIFY(!view.dialog(id));
    QVERIFY(!w.prompts.isOpen(id));
}

void TestProductionLine::boosterLabelAtIntake()
{
    // A booster starts no sequence: what its label says must reach the label window at intake.
    Window w(11);
    using Page = LabelWindowSeam::Page;
    using Field = LabelWindowSeam::Field;
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.KV84");
    QVERIFY(w.run([&] { return w.frame->PageControl1->currentWidget() == w.frame->familyPage(FamilyKV); }, 5000));
    QCOMPARE(w.labels.field(Page::Kvb, Field::Power), QStringLiteral("30W"));
    QCOMPARE(w.labels.field(Page::Kvb, Field::SupplyVoltage), QStringLiteral("12VDC"));
    QVERIFY(!w.productionLine->sequence().isRunning());
    // The label window came with its special label on (a product before had one): a booster's intake turns it
    // off, so its special label never carries that product's serial number.
    QVERIFY(!w.labels.special);
}

void TestProductionLine::refusedPelmoShowsItsErrorOnTheStartPage()
{
    // "Auto" without a database: the Pelmo has no unit type reference, so no control type that is built.
    Window w(11);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.PE41");
    QVERIFY(w.run([&] { return w.productionLine->intake().view().codeErrorVisible; }, 5000));
    QVERIFY(w.run([&] { return w.frame->PageControl1->currentWidget() == w.frame->start; }, 2000));
    QVERIFY(w.run([&] { return w.frame->start->CodeErrorPanel->isVisible(); }, 2000));
    QVERIFY(!w.productionLine->sequence().isRunning());
    QVERIFY(w.records().isEmpty());
}

void TestProductionLine::enkelConfigCountsAsItIsWhenTheStepRuns_data()
{
    QTest::addColumn<bool>("atIntake");
    QTest::addColumn<int>("changedAtStep"); // the box is turned over while this step is shown
    QTest::newRow("checked on step 3: no fan checks") << false << 3;
    QTest::newRow("unchecked on step 3: the fan checks") << true << 3;
    QTest::newRow("checked on step 10: on by itself once unplugged") << false << 10;
    QTest::newRow("unchecked on step 10: the operator goes on") << true << 10;
}

void TestProductionLine::enkelConfigCountsAsItIsWhenTheStepRuns()
{
    QFETCH(bool, atIntake);
    QFETCH(int, changedAtStep);
    const bool now = !atIntake;
    Window w(11);
    QCheckBox *enkel = w.frame->start->EnkelConfig;
    enkel->setChecked(atIntake);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    if (!atIntake) {
        QVERIFY(w.atStep(1));
        w.dv("DVS1GAVERDER")->click();
        QVERIFY(w.atStep(2));
        w.dv("DVS3GAVERDER")->click();
    }
    QVERIFY(w.atStep(3));
    if (changedAtStep == 3) {
        enkel->setChecked(now);
        w.dv("DVS2GAVERDER")->click();
        QVERIFY(w.atStep(now ? 7 : 4));
        return;
    }
    w.dv("DVS2GAVERDER")->click();
    if (!atIntake) {
        QVERIFY(w.atStep(4));
        w.dv("DVNEE4")->click();
        QVERIFY(w.atStep(5));
        w.dv("BitBtn16")->click();
        QVERIFY(w.atStep(6));
        w.dv("DVJA6")->click();
    }
    QVERIFY(w.atStep(7));
    w.dv("BitBtn17")->click();
    QVERIFY(w.atStep(8));
    QVERIFY(w.run([&] { return w.dv("DVS4GAVERDER")->isEnabled(); }));
    w.dv("DVS4GAVERDER")->click();
    QVERIFY(w.atStep(10));
    enkel->setChecked(now);
    w.line->devices().unit().setPcLink(false);
    QVERIFY(w.run([&] { return w.frame->dspConnectionStatus->text() == u"DISCONNECTED"; }));
    w.run([&] { return !w.productionLine->sequence().isRunning(); }, 5000);
    QCOMPARE(w.productionLine->sequence().isRunning(), !now);
    if (!now) {
        QCOMPARE(w.productionLine->sequence().view().step, 10);
        w.dv("DVS8GAVERDER")->click();
        QVERIFY(w.run([&] { return !w.productionLine->sequence().isRunning(); }));
    }
    QVERIFY(w.records().first().endsWith("_MXC.DV22.txt"));
    // The label window finishes by itself only when the box says so as the label is done.
    QCOMPARE(w.labels.finishedByThemselves, QList<bool>{now});
}

void TestProductionLine::settingsProblemsShowBeforeTheProductStarts_data()
{
    QTest::addColumn<QByteArray>("deviceTypes");
    QTest::addColumn<QString>("problem"); // what the Start page's error panel says, after the file's path
    QTest::addColumn<bool>("message");    // also told in a message

    QFile sample(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Toestellen.ini"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray types = sample.readAll();
    const qsizetype dv = types.indexOf("\r\n[DV]\r\n") + 2;
    const qsizetype next = types.indexOf("\r\n[", dv) + 2;
    QTest::newRow("no [DV] section") << QByteArray(types).remove(dv, next - dv) << ": section [DV] is missing" << true;
    QTest::newRow("an empty file") << QByteArray("")
                                   << ": section [BESTAANDEEXPERTCODES] holds no configuration codes" << false;
}

// A unit that would be programmed without its order's values never starts: the operator is told what is
// missing where, on the Start page, before anything is mounted or written.
void TestProductionLine::settingsProblemsShowBeforeTheProductStarts()
{
    QFETCH(QByteArray, deviceTypes);
    QFETCH(QString, problem);
    QFETCH(bool, message);
    Window w(11, deviceTypes);
    StartPage *start = w.frame->start;
    const QString own = start->CodeErrorPanel->text(); // as the language file has it
    start->EnkelConfig->setChecked(true);
    QTest::keyClicks(start->ConfigCode, "MXC.DV22");
    w.line->clock().advance(60000);
    QCOMPARE(w.productionLine->sequence().isRunning(), false);
    QCOMPARE(w.productionLine->sequence().view().step, 0);
    QCOMPARE(w.frame->PageControl1->currentWidget(), static_cast<QWidget *>(start));
    const QString path = w.dir.filePath("inifiles/Toestellen.ini");
    QVERIFY(start->CodeErrorPanel->isVisible());
    QCOMPARE(start->CodeErrorPanel->text(), path + problem);
    QCOMPARE(w.asked.contains(OrderIntake::kSettingsCaption), message);
    if (!message) // the load said it on the ERRORS page already
        QVERIFY(w.frame->Memo1->toPlainText().contains(path + problem));
    QCOMPARE(w.line->received("WEE"), 0);
    QVERIFY(w.records().isEmpty());
    QVERIFY(!w.asked.contains("PASS"));
    // A code that does exist in a sound file: the panel has its own text again.
    start->ConfigCode->clear();
    QTest::keyClicks(start->ConfigCode, "MXC.XX99");
    QCOMPARE(start->CodeErrorPanel->text(), message ? own : path + problem);
}

void TestProductionLine::failWindowGoesWhenTheTaskStartsAgain_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("step");        // where the task fails
    QTest::addColumn<QString>("again");   // the button that starts it again
    // Two addresses that read back otherwise than planned fail the programming; a knob in the wrong place the
    // knob check.
    QTest::newRow("programming, START again") << QStringList() << 8 << "StartDVSequence";
    QTest::newRow("knob check, checked again") << QStringList{"--mode-switch", "5"} << 9 << "SetModeButtonCorrect";
}

void TestProductionLine::failWindowGoesWhenTheTaskStartsAgain()
{
    QFETCH(QStringList, simArgs);
    QFETCH(int, step);
    QFETCH(QString, again);
    Window w(11, QByteArray(), simArgs);
    w.keepResultsOpen = true;
    TPASS pass(w.prompts);
    TFAILFORM fail(w.prompts);
    w.frame->useResultWindows(&pass, &fail);
    if (step == 8) {
        QVERIFY(w.line->devices().unit().setEeprom(500, 7));
        QVERIFY(w.line->devices().unit().setEeprom(600, 8));
    }
    w.frame->start->EnkelConfig->setChecked(true);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(3));
    w.dv("DVS2GAVERDER")->click();
    QVERIFY(w.atStep(7));
    w.dv("BitBtn17")->click();
    QVERIFY(w.atStep(8));
    if (step == 9) {
        QVERIFY(w.run([&] { return w.dv("DVS4GAVERDER")->isEnabled(); }));
        w.dv("DVS4GAVERDER")->click();
        QVERIFY(w.atStep(9));
    }
    QVERIFY(w.run([&] { return fail.isVisible(); }, 400000));
    QVERIFY(w.productionLine->sequence().isRunning());

    // The FAIL window covers the page: starting the task again takes it down, unanswered.
    w.dv(again.toLatin1().constData())->click();
    QVERIFY(w.run([&] { return !fail.isVisible(); }, 1000));
    QVERIFY(w.prompts.openPrompts().isEmpty());
    QCOMPARE(w.productionLine->sequence().view().step, step);
    QVERIFY(w.productionLine->sequence().isRunning());
    // It fails again: the FAIL window comes back.
    QVERIFY(w.run([&] { return fail.isVisible(); }, 400000));
}


void TestProductionLine::specialLabelBoxesFollowTheKey_data()
{
    QTest::addColumn<QByteArray>("labelSection"); // what [LABEL] of the device-type file holds
    QTest::addColumn<bool>("special");           // the special label printed instead of the family's
    QTest::addColumn<QString>("name");           // what E1 holds after programming

    const QByteArray texts = "NAME=Osnel 600\r\nCONFIGCODE=MXC.DV22\r\nMAXPOWER=60W\r\nVOLTAGE=230Vac\r\n";
    QTest::newRow("key 1") << "PRINTSPECIALLABEL=1\r\n" + texts << true << "Osnel 600";
    QTest::newRow("key 0") << "PRINTSPECIALLABEL=0\r\n" + texts << false << "Osnel 600";
    QTest::newRow("no key") << texts << false << "before";
}

// The special label's boxes take the product settings file's texts whenever the key stands there; whether the
// line prints the special label follows its value.
void TestProductionLine::specialLabelBoxesFollowTheKey()
{
    QFETCH(QByteArray, labelSection);
    QFETCH(bool, special);
    QFETCH(QString, name);
    QFile sample(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Toestellen.ini"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QByteArray types = sample.readAll();
    const qsizetype from = types.indexOf("\r\n[LABEL]\r\n") + 2;
    const qsizetype to = types.indexOf("\r\n[", from) + 2;
    QVERIFY(from > 1 && to > from);
    types.replace(from, to - from, "[LABEL]\r\n" + labelSection + "\r\n");
    Window w(11, types);
    w.labels.specialTexts = {"before", "", "", ""};
    w.frame->start->EnkelConfig->setChecked(true);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(3));
    w.programFromStepThree();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.labels.special, special);
    QCOMPARE(w.labels.specialTexts.name, name);
    if (name != QLatin1String("before")) {
        QCOMPARE(w.labels.specialTexts.configCode, QStringLiteral("MXC.DV22"));
        QCOMPARE(w.labels.specialTexts.maxPower, QStringLiteral("60W"));
        QCOMPARE(w.labels.specialTexts.voltage, QStringLiteral("230Vac"));
    }
    w.frame->BitBtn19->click();
    QVERIFY(w.run([&] { return !w.productionLine->sequence().isRunning(); }));
}

// The operator scans the next product with the PASS window of the one before still up: the programming of the
// new one takes it down, as it takes down a FAIL window of its own.
void TestProductionLine::passWindowOfTheProductBeforeGoesWhenProgrammingStarts()
{
    Window w(11);
    w.keepResultsOpen = true;
    TPASS pass(w.prompts);
    TFAILFORM fail(w.prompts);
    w.frame->useResultWindows(&pass, &fail);
    w.frame->start->EnkelConfig->setChecked(true);
    QTest::keyClicks(w.frame->start->ConfigCode, "MXC.DV22");
    QVERIFY(w.atStep(3));
    w.programFromStepThree();
    if (QTest::currentTestFailed())
        return;
    w.dv("DVS4GAVERDER")->click();
    QVERIFY(w.atStep(10));
    w.line->devices().unit().setPcLink(false);
    QVERIFY(w.run([&] { return pass.isVisible() && !w.productionLine->sequence().isRunning(); }));

    w.line->devices().unit().setPcLink(true);
    w.frame->start->Start->click();
    QVERIFY(w.atStep(3));
    w.dv("DVS2GAVERDER")->click();
    QVERIFY(w.atStep(7));
    QVERIFY(pass.isVisible());
    w.dv("BitBtn17")->click();
    QVERIFY(w.atStep(8));
    QVERIFY(w.run([&] { return !pass.isVisible(); }, 1000));
    QVERIFY(!fail.isVisible());
    QVERIFY(w.prompts.openPrompts().isEmpty());
}

QTEST_MAIN(TestProductionLine)
#include "tst_productionline.moc"

// The production window running a DV product end to end on the in-process unit line: the code typed on
// the Start page, the DV page's buttons clicked, the unit programmed and unplugged, PASS shown and the record
// written; and STOP from the window's button.

#include "common/Prompts.h"
#include "common/WindowSeams.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/FamilyStepPage.h"

#include <QPlainTextEdit>
#include "production/ui/StartPage.h"
#include "production/ui/Panels.h"
#include "production/ui/TProductie.h"
#include "support/UnitLine.h"
#include "unitsim/simulator.h"

#include <QDir>
#include <QFile>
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
    bool special = true;
    void setField(Page page, Field field, const QString &text) override { fields[{page, field}] = text; }
    QString field(Page page, Field field) const override
    {
        const auto it = fields.find({page, field});
        return it == fields.end() ? QString() : it->second;
    }
    void setMainsStickerVisible(Page, bool) override {}
    void setSpecialLabelMode(bool on) override { special = on; }
    bool specialLabelMode() const override { return special; }
    void setSpecialLabelTexts(const SpecialLabelTexts &) override {}
    SpecialLabelTexts specialLabelTexts() const override { return {}; }
    void setSpecialSerialNumber(const QString &) override {}
    QCoro::Task<AutoPrintEnd> runAutoPrint(AutoPrint request, StopToken) override
    {
        printedFamilies.append(request.familyIndex);
        co_return AutoPrintEnd::Finished;
    }
    void openSpecialLabelPage() override {}
};

struct Window
{
    explicit Window(int mode)
    {
        QDir(dir.path()).mkpath("inifiles");
        for (const char *name : {"Toestellen.ini", "Language.ini", "EEPROM_DV.ini"})
            QFile::copy(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + QLatin1String(name),
                        dir.filePath(QStringLiteral("inifiles/") + QLatin1String(name)));
        line = std::make_unique<test::InProcessUnitLine>(
            QStringList{"--model-supply", "--mode-switch", "2", "--firmware", "1.2", "--eeprom",
                        dir.filePath("inifiles/EEPROM_DV.ini")});
        PromptService::install(&prompts);
        prompts.autoAnswer = [this](const PromptService::Open &o) {
            asked.append(o.prompt.caption);
            for (const QString &b : {QStringLiteral("DV T02"), QStringLiteral("PASS"), QStringLiteral("FAIL"),
                                     QStringLiteral("OK")})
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

    w.dv("DVS2GAVERDER")->click();
    QVERIFY(w.atStep(7));
    w.dv("BitBtn17")->click();
    QVERIFY(w.atStep(8));
    QVERIFY(!w.dv("DVS4GAVERDER")->isEnabled());
    QVERIFY(w.run([&] { return w.dv("DVS4GAVERDER")->isEnabled(); }));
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

QTEST_MAIN(TestProductionLine)
#include "tst_productionline.moc"

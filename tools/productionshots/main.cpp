// Sample production records and pictures for the documentation, without any display:
//
//   productionshots records SAMPLE_INIFILES_FOLDER OUTPUT_FOLDER
//       writes a few records of every family through the record writer, in the layout the line writes
//       them, with EEPROM values as the sample device-type and default files plan them
//   productionshots pelmo SAMPLE_INIFILES_FOLDER OUTPUT.png
//       the production window on the Pelmo page at the red-LED check
//   productionshots duvan SAMPLE_INIFILES_FOLDER OUTPUT_FOLDER
//       the Duvan page at steps 1, 8 (during the programming) and 11, and the PASS window
//   productionshots statistics RECORDS_FOLDER OUTPUT.png
//       the statistics window over a record folder after "BitBtn1" and "BitBtn2" counted it
//   productionshots dashboard - OUTPUT.png
//       the statistics window's dashboard over four weeks of made-up results in an SQLite results database,
//       with the failed products of the last day listed
//   productionshots wallboard - OUTPUT.png
//       the wall board over the same results at half past nine of their last day

#include "common/Clock.h"
#include "common/OperatingMode.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "production/core/ConfigCode.h"
#include "production/core/DeviceTypeFile.h"
#include "production/sequence/ProductionRecord.h"
#include "production/sequence/ProductionSequence.h"
#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/TStatistiek.h"
#include "production/stats/WallBoard.h"
#include "production/stats/WallBoardPage.h"
#include "SampleResults.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/Panels.h"
#include "production/ui/TResultWindow.h"
#include "production/ui/TProductie.h"
#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace vc;
using vc::shots::save;

namespace {

struct SampleProduct
{
    const char *code;
    QDateTime at;
    const char *testTime;
    bool passed;
    const char *orderNr;
    const char *toNumber;
    const char *peReference; // PE only
};

int writeRecords(const QString &iniFolder, const QString &out)
{
    const QDate day(2026, 12, 14);
    const SampleProduct products[] = {
        {"MXC.DV22", QDateTime(day, QTime(8, 2, 11, 420)), "312.4", true, "0010230394400001", "", nullptr},
        {"MXC.DV22", QDateTime(day, QTime(8, 9, 40, 70)), "287.9", true, "0010230394400001", "", nullptr},
        {"MXC.DV14", QDateTime(day, QTime(8, 21, 5, 930)), "95.2", false, "0010230394400002", "", nullptr},
        {"MXC.DV14", QDateTime(day, QTime(8, 30, 52, 5)), "341.0", true, "0010230394400002", "", nullptr},
        {"MXC.SO22", QDateTime(day, QTime(9, 14, 3, 610)), "301.7", true, "0010230394400101", "", nullptr},
        {"MXC.SO11", QDateTime(day, QTime(9, 27, 44, 250)), "402.3", false, "0010230394400102", "", nullptr},
        {"MXC.MI21", QDateTime(day, QTime(10, 3, 18, 880)), "276.0", true, "0010230394400301", "", nullptr},
        {"MXC.PE01", QDateTime(day, QTime(10, 48, 36, 140)), "455.6", true, "0010230394400501", "",
         "HVEP-PEL-12008-000002"},
        {"MXC.PE01", QDateTime(day, QTime(11, 2, 9, 700)), "388.1", false, "0010230394400501", "",
         "HVEP-PEL-12008-000002"},
    };
    const DeviceTypeFile types(QDir(iniFolder).filePath(QLatin1StringView(devicetype::kFileName)));
    RecordWriter writer(out, QDir(out).filePath(QStringLiteral(".outbox")));
    for (const SampleProduct &s : products) {
        const QString code = QLatin1StringView(s.code);
        const FamilyInfo &family = *familyByCode(code.mid(4, 2));
        ProductState p;
        p.configCode = code;
        p.familyIndex = family.index;
        p.familyCode = code.mid(4, 2);
        p.modeNumber = QString(code.at(6));
        p.submodeDigit = code.at(7);
        const auto sub = submodeSetting(family.index, code.at(7));
        p.controlPanelFitted = sub && sub->controlPanelFitted;
        p.submodeValue = sub ? sub->submodeValue : 1;

        RecordData d;
        d.familyIndex = family.index;
        d.configCode = code;
        d.serialNumber = productionSerialNumber(s.at);
        d.fwVersion = s.passed ? types.swVersion(family) : QStringLiteral("0");
        d.orderNr = QLatin1StringView(s.orderNr);
        d.testTime = QLatin1StringView(s.testTime);
        d.toNumber = QLatin1StringView(s.toNumber);
        d.passed = s.passed;
        EepromPlan plan;
        if (s.peReference) {
            const QString ref = QLatin1StringView(s.peReference);
            d.peReference = ref;
            d.peWidth = ref.mid(9, 3);
            d.peFanType = ref.mid(12, 2);
            d.peControlType = ref.left(4) == u"HVEW" ? QStringLiteral("02") : ref.mid(19, 2);
            plan = types.pelmoEepromPlan(d.peWidth, d.peFanType);
        } else {
            plan = types.eepromPlan(family);
        }
        ProductionSequence::applyDerivedValues(p, s.at.date(), plan.values);
        const EepromDefaults defaults = readEepromDefaults(QDir(iniFolder).filePath(eepromDefaultsFileName(family)),
                                                           eepromDefaultsSection(family));
        for (size_t i = 0; i < d.eeprom.size(); ++i)
            d.eeprom[i] = plan.values[i] >= 0 ? plan.values[i] : defaults.values[i];
        const RecordWriter::Result r = writer.write(recordFileName(d), formatRecord(d));
        if (!r.localWritten) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        std::printf("%s\n", qPrintable(r.localPath));
    }
    return 0;
}

int pelmoPage(const QString &iniFolder, const QString &out)
{
    QTemporaryDir start;
    const QString ini = start.filePath(QStringLiteral("inifiles"));
    QDir().mkpath(ini);
    for (const char *name : {"Toestellen.ini", "Language.ini"})
        QFile::copy(QDir(iniFolder).filePath(QLatin1StringView(name)), QDir(ini).filePath(QLatin1StringView(name)));
    ManualClock clock;
    ScopedClock scoped(&clock);
    PromptService prompts;
    LinkSession link([](FrameDecoder &d, QObject *parent) { return new LoopbackLine(d, parent); });
    TProductie window(TProductie::Context{link, prompts, OperatingMode(OperatingMode::kProductionBare), ini});
    window.resize(1000, 640);
    auto *page = window.familyPage(FamilyPE)->findChild<FamilyStepPage *>();
    if (!page) {
        std::fprintf(stderr, "no Pelmo page\n");
        return 1;
    }
    window.PageControl1->setCurrentWidget(window.familyPage(FamilyPE));
    // What the sequence shows after a programmed unit was unplugged and the red-LED check began 12.5 s ago.
    ProductState p;
    p.familyIndex = FamilyPE;
    p.configCode = QStringLiteral("MXC.PE01");
    p.modeNumber = QStringLiteral("0");
    p.label.peReference = QStringLiteral("HVEP-PEL-12008-000002");
    SequenceView v;
    v.step = 11;
    v.testPanel = FieldColour::Yellow;
    v.testTime = QStringLiteral("402.8");
    v.tasks.fill(FieldColour::Lime);
    v.question = FieldColour::Yellow;
    v.countdown = QStringLiteral("287.5");
    v.knobRequested = v.knobMeasured = QStringLiteral("0");
    v.knobRequestedColour = v.knobMeasuredColour = FieldColour::Lime;
    page->showView(v, p);
    return save(window, out) ? 0 : 1;
}

int duvanPages(const QString &iniFolder, const QString &outFolder)
{
    QTemporaryDir start;
    const QString ini = start.filePath(QStringLiteral("inifiles"));
    QDir().mkpath(ini);
    QDir().mkpath(outFolder);
    for (const char *name : {"Toestellen.ini", "Language.ini"})
        QFile::copy(QDir(iniFolder).filePath(QLatin1StringView(name)), QDir(ini).filePath(QLatin1StringView(name)));
    ManualClock clock;
    ScopedClock scoped(&clock);
    PromptService prompts;
    LinkSession link([](FrameDecoder &d, QObject *parent) { return new LoopbackLine(d, parent); });
    TProductie window(TProductie::Context{link, prompts, OperatingMode(OperatingMode::kProductionConfigure), ini});
    window.resize(1000, 640);
    auto *page = window.familyPage(FamilyDV)->findChild<FamilyStepPage *>();
    if (!page) {
        std::fprintf(stderr, "no Duvan page\n");
        return 1;
    }
    window.PageControl1->setCurrentWidget(window.familyPage(FamilyDV));
    const QDir out(outFolder);

    SequenceView v;
    v.step = 1;
    v.testPanel = FieldColour::Yellow;
    v.testTime = QStringLiteral("3.2");
    ProductState product;
    product.familyIndex = FamilyDV;
    product.configCode = QStringLiteral("MXC.DV22");
    product.modeNumber = QStringLiteral("2");
    const auto show = [&] {
        page->showView(v, product);
        window.TestTijd->setText(v.testTime);
        panels::paint(window.TestPanel, v.testPanel == FieldColour::Lime ? panels::lime : panels::yellow);
    };
    show();
    if (!save(window, out.filePath(QStringLiteral("production-duvan-step1.png"))))
        return 1;

    // Writing the plan: supply on and connected, the EEPROM writes under way.
    v.step = 8;
    v.testTime = QStringLiteral("41.7");
    v.tasks = {FieldColour::Lime, FieldColour::Lime, FieldColour::Yellow, FieldColour::White, FieldColour::White};
    v.countdown = QStringLiteral("58.9");
    v.goOnEnabled = false;
    v.startEnabled = false;
    v.toPanelVisible = true;
    v.toPanelText = QStringLiteral("TO NR : TO394400");
    // The unit answers: the connection group shows it.
    link.state().aliveCount = 10;
    if (UnitRecord *unit = link.state().currentUnit())
        unit->storeInfo(0, 1.2);
    window.Timer1Timer();
    show();
    if (!save(window, out.filePath(QStringLiteral("production-duvan-step8.png"))))
        return 1;

    v.step = 11;
    v.testTime = QStringLiteral("96.4");
    v.tasks.fill(FieldColour::Lime);
    v.countdown.clear();
    v.recordPanel = FieldColour::Lime;
    v.labelPanel = FieldColour::Yellow;
    v.productCode = QStringLiteral("MXC.DV22");
    v.productSerial = QStringLiteral("2026121408021142");
    show();
    if (!save(window, out.filePath(QStringLiteral("production-duvan-step11.png"))))
        return 1;

    TPASS pass(prompts);
    pass.resize(1200, 700);
    return save(pass, out.filePath(QStringLiteral("pass-window.png"))) ? 0 : 1;
}

int statistics(const QString &records, const QString &out)
{
    stats::TStatistiek window(records);
    window.resize(520, 420);
    // The average test time, then the Duvan counts.
    for (void (stats::TStatistiek::*click)() : {&stats::TStatistiek::BitBtn1Click, &stats::TStatistiek::BitBtn2Click}) {
        QEventLoop loop;
        QObject::connect(&window, &stats::TStatistiek::countShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        (window.*click)();
        loop.exec();
    }
    return save(window, out) ? 0 : 1;
}

// Waits (a tool, not the program) until the page has shown what it was asked for.
template <typename Signal>
bool waitFor(stats::DashboardPage &page, Signal signal)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&page, signal, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

int dashboard(const QString &out)
{
    // A fixed last day, so the picture is the same whenever it is made.
    const QDate lastDay(2026, 12, 18);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("results.db"));
    QString error;
    int inserted = 0;
    if (!samples::writeSampleResults(file, samples::sampleResults(lastDay, 28), &inserted, &error)) {
        std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    stats::TStatistiek window(dir.path());
    window.resize(1500, 1020);
    window.showDashboard();
    stats::DashboardPage &page = *window.dashboard();
    page.hooks.today = [lastDay] { return lastDay; };
    page.setSource(std::make_unique<stats::DatabaseDashboardSource>(
        ConnectionParams::of(QStringLiteral("QSQLITE"), file), dir.path()));
    window.show();
    if (!waitFor(page, &stats::DashboardPage::loaded) || !page.errorText().isEmpty()) {
        std::fprintf(stderr, "no figures: %s\n", qPrintable(page.errorText()));
        return 1;
    }
    // The failed products of the last day, as a click on its FAIL bar lists them.
    page.chartClicked(stats::Chart::Days, int(page.shownData().days.size()) - 1, 1);
    if (page.tableRows().isEmpty() && !waitFor(page, &stats::DashboardPage::productsShown))
        return 1;
    // The charts lay their axes out from the event loop once their series changed.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return save(window, out) ? 0 : 1;
}

// The wall board over the same made-up results, at half past nine of the last day, as a 1600 x 900 screen.
int wallBoard(const QString &out)
{
    const QDate lastDay(2026, 12, 18);
    const QDateTime now(lastDay, QTime(9, 30));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("results.db"));
    QString error;
    int inserted = 0;
    if (!samples::writeSampleResults(file, samples::sampleResults(lastDay, 28), &inserted, &error)) {
        std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    stats::WallBoardSettings settings;
    auto *model = new stats::WallBoardModel(
        std::make_unique<stats::DatabaseDashboardSource>(ConnectionParams::of(QStringLiteral("QSQLITE"), file)),
        settings);
    model->hooks.now = [now] { return now; };
    stats::WallBoardPage board(model);
    board.resize(1600, 900);
    board.show();
    QEventLoop loop;
    QObject::connect(model, &stats::WallBoardModel::changed, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    model->refresh();
    if (!model->hasFigures())
        loop.exec();
    if (!model->hasFigures() || model->isStale()) {
        std::fprintf(stderr, "no figures: %s\n", qPrintable(model->failure()));
        return 1;
    }
    // The panels made for the figures are shown and laid out from the event loop.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return save(board, out) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: productionshots records|pelmo|duvan|statistics|dashboard|wallboard INPUT_FOLDER OUTPUT\n");
        return 2;
    }
    if (args[1] == u"records")
        return writeRecords(args[2], args[3]);
    if (args[1] == u"pelmo")
        return pelmoPage(args[2], args[3]);
    if (args[1] == u"statistics")
        return statistics(args[2], args[3]);
    if (args[1] == u"dashboard")
        return dashboard(args[3]);
    if (args[1] == u"wallboard")
        return wallBoard(args[3]);
    if (args[1] == u"duvan")
        return duvanPages(args[2], args[3]);
    std::fprintf(stderr, "unknown picture %s\n", qPrintable(args[1]));
    return 2;
}

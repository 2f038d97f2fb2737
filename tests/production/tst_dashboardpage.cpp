// The statistics window's dashboard page over a scripted source: the filter each period sends, the values the
// charts draw from a small fixed set of figures, a click on a bar asking for its products, the exports, and
// the page's queries ending cleanly when a newer filter, Cancel or the page's end overtakes them. Last, the
// page over the real SQLite source with a handful of rows counted by hand.

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/Waits.h"
#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/DashboardSetup.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/DashboardView.h"
#include "production/stats/TStatistiek.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QAbstractBarSeries>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vc;
using namespace vc::stats;

Q_DECLARE_METATYPE(vc::stats::FilterChoice)
Q_DECLARE_METATYPE(vc::stats::Chart)

namespace {

// Answers every question from its fields. With hold set, each load (and results and import) waits until the
// test releases it by its number (1 for the first load ...), so replies can come in any order; honourStop
// says whether a stopped token ends that wait (the contract) or the source answers regardless (the worst a
// slow driver can do).
class FakeSource final : public DashboardSource
{
public:
    // Outlives the source: the page owns the source, and the tests look at what it was asked after the
    // page is gone.
    struct Log
    {
        QList<ResultFilter> loads;
        QList<ResultFilter> resultFilters;
        QList<ChartSelection> selections;
        QStringList imports;
        QStringList searches;
        int stopsSeen = 0;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();

    QList<DashboardData> answers; // the n-th load gets answers[n-1], the last one after that
    QList<ResultRow> rows;
    QString error;                // a load answers with it when set
    QString folder;
    bool importable = false;
    ImportSummary summary;
    bool hold = false;
    bool honourStop = true;
    int progressTotal = 0;        // a load reports progress (total / 2 of total) before it waits

    QString description() const override { return QStringLiteral("Fake: results of the test"); }
    QString recordFolder() const override { return folder; }
    bool canImport() const override { return importable; }

    QCoro::Task<SourceReply<DashboardData>> load(ResultFilter filter, StopToken stop) override
    {
        log->loads << filter;
        const int number = int(log->loads.size());
        if (progressTotal > 0 && progress)
            progress(progressTotal / 2, progressTotal);
        const bool released = co_await heldUntilReleased(number, stop);
        SourceReply<DashboardData> reply;
        if (!released) {
            ++log->stopsSeen;
            reply.cancelled = true;
            co_return reply;
        }
        reply.ok = error.isEmpty();
        reply.error = error;
        if (!answers.isEmpty())
            reply.value = answers.value(number - 1, answers.last());
        co_return reply;
    }
    QCoro::Task<SourceReply<QList<ResultRow>>> results(ResultFilter filter, ChartSelection selection, int,
                                                       StopToken stop) override
    {
        log->resultFilters << filter;
        log->selections << selection;
        const bool released = co_await heldUntilReleased(100 + int(log->selections.size()), stop);
        SourceReply<QList<ResultRow>> reply;
        if (!released) {
            ++log->stopsSeen;
            reply.cancelled = true;
            co_return reply;
        }
        reply.ok = true;
        reply.value = rows;
        co_return reply;
    }
    QCoro::Task<SourceReply<QStringList>> families(StopToken) override
    {
        co_return SourceReply<QStringList>{true, false, {}, {QStringLiteral("DV"), QStringLiteral("SO")}};
    }
    QCoro::Task<SourceReply<QList<int>>> lines(StopToken) override
    {
        co_return SourceReply<QList<int>>{true, false, {}, {1, 2}};
    }
    QCoro::Task<SourceReply<ImportSummary>> importFolder(QString folderName, StopToken stop) override
    {
        log->imports << folderName;
        const bool released = co_await heldUntilReleased(200 + int(log->imports.size()), stop);
        SourceReply<ImportSummary> reply;
        if (!released) {
            ++log->stopsSeen;
            reply.cancelled = true;
            co_return reply;
        }
        reply.ok = true;
        reply.value = summary;
        co_return reply;
    }

    ProductHistory historyAnswer;
    QCoro::Task<SourceReply<ProductHistory>> history(QString search, int, StopToken) override
    {
        log->searches << search;
        SourceReply<ProductHistory> reply;
        reply.ok = true;
        reply.value = historyAnswer;
        reply.value.search = search;
        co_return reply;
    }

    void release(int number)
    {
        m_released << number;
        m_releasedNotifier.notify();
    }

private:
    QCoro::Task<bool> heldUntilReleased(int number, StopToken stop)
    {
        if (!hold)
            co_return !stop.stopRequested();
        const QList<int> *released = &m_released;
        const bool ok = co_await waitFor([released, number] { return released->contains(number); }, 1'000'000'000,
                                         &m_releasedNotifier, honourStop ? stop : StopToken());
        co_return ok;
    }
    QList<int> m_released;
    Notifier m_releasedNotifier;
};

constexpr int kDay1 = 20261214; // Monday
constexpr int kDay2 = 20261215;
const QDate kToday(2026, 12, 16); // Wednesday

// Two days; on the first, one product failed and passed on its retest: 3 passes and 1 fail, but of the 3
// products whose first result fell that day 2 passed first time (yield 2/3, not the 3/4 of a plain pass rate).
DashboardData figures()
{
    DashboardData d;
    d.days = {DayTally{kDay1, 3, 1, 3, 2, 1}, DayTally{kDay2, 1, 2, 3, 1, 0}};
    d.causes = {CauseTally{QStringLiteral("Step 10"), QStringLiteral("eeprom"), 2, 2.0 / 3, 2.0 / 3},
                CauseTally{QStringLiteral("Knob"), QStringLiteral("knob"), 1, 1.0 / 3, 1.0}};
    d.histogram = {TimeBin{60, 70, 3}, TimeBin{80, 90, 1}};
    d.medians = {DayMedian{kDay1, 64.5}, DayMedian{kDay2, 81}};
    d.addresses = {AddressTally{12, 2}, AddressTally{254, 1}};
    d.results = 7;
    return d;
}

ResultRow row(const QString &serial, bool passed, const QString &recordFile = {})
{
    ResultRow r;
    r.serialNumber = serial;
    r.family = QStringLiteral("DV");
    r.lineNr = 2;
    r.passed = passed;
    r.testTimeDs = 655;
    r.endedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    r.failStep = passed ? QString() : QStringLiteral("Step 10");
    r.failCause = passed ? QString() : QStringLiteral("eeprom");
    r.failMessage = passed ? QString() : QStringLiteral("read back 12: 3, \"5\" planned");
    r.recordFile = recordFile;
    return r;
}

struct Fixture
{
    Fixture()
    {
        Dialogs::install(&dialogs);
        auto made = std::make_unique<FakeSource>();
        source = made.get();
        source->answers = {figures()};
        log = source->log;
        page = std::make_unique<DashboardPage>();
        page->hooks.today = [] { return kToday; };
        page->hooks.openFile = [this](const QString &path) {
            opened << path;
            return true;
        };
        pendingSource = std::move(made);
    }
    ~Fixture() { Dialogs::install(nullptr); }
    // Hands the source to the page and shows it, which loads.
    void start()
    {
        page->setSource(std::move(pendingSource));
        page->show();
    }

    ManualClock clock;
    ScopedClock scoped{&clock};
    ScriptedDialogs dialogs;
    FakeSource *source = nullptr;
    std::shared_ptr<FakeSource::Log> log;
    std::unique_ptr<FakeSource> pendingSource;
    QStringList opened;
    std::unique_ptr<DashboardPage> page;
};

template <typename Series>
Series *seriesOf(DashboardPage &page, Chart chart)
{
    for (QAbstractSeries *s : page.chartView(chart)->chart()->series())
        if (auto *found = qobject_cast<Series *>(s))
            return found;
    return nullptr;
}

// The values a chart draws: of a bar set (set >= 0) or of its line (set -1).
QList<double> drawn(DashboardPage &page, Chart chart, int set)
{
    QList<double> values;
    if (set < 0) {
        if (QLineSeries *line = seriesOf<QLineSeries>(page, chart))
            for (const QPointF &p : line->points())
                values << std::round(p.y() * 10) / 10;
        return values;
    }
    if (QAbstractBarSeries *bars = seriesOf<QAbstractBarSeries>(page, chart))
        if (set < bars->barSets().size())
            for (int i = 0; i < bars->barSets()[set]->count(); ++i)
                values << bars->barSets()[set]->at(i);
    return values;
}

} // namespace

class TestDashboardPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filterSentToSource_data();
    void filterSentToSource();
    void filterBoxesLoadOnce();
    void chartsShowTheFigures_data();
    void chartsShowTheFigures();
    void barClickFillsTheTable_data();
    void barClickFillsTheTable();
    void clickDuringLoadAsksWithinTheShownFigures();
    void csvText();
    void csvFormulaFields_data();
    void csvFormulaFields();
    void csvExportWritesWhatIsShown();
    void chartPicture_data();
    void chartPicture();
    void staleReplyIsDropped();
    void destroyedMidQueryResumesNothing_data();
    void destroyedMidQueryResumesNothing();
    void errorShowsInThePage();
    void progressAndCancel();
    void importShowsTheSummary();
    void recordFileOpensWhenFound();
    void historyListsEveryTry();
    void axisLabelsReadWhole_data();
    void axisLabelsReadWhole();
    void historyPdfIsOnePage_data();
    void historyPdfIsOnePage();
    void historyRecordOnlyInsideTheFolder();
    void statisticsWindowHasTheDashboard();
    void realSqliteSource_data();
    void realSqliteSource();
    void sourceOfTheMode_data();
    void sourceOfTheMode();
};

void TestDashboardPage::filterSentToSource_data()
{
    QTest::addColumn<FilterChoice>("choice");
    QTest::addColumn<int>("fromDay");
    QTest::addColumn<int>("toDay");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("lineNr");
    QTest::addColumn<int>("outcome");

    const auto choice = [](Period p, QDate from = {}, QDate to = {}) {
        FilterChoice c;
        c.period = p;
        c.from = from;
        c.to = to;
        return c;
    };
    const int all = int(ResultFilter::Outcome::All);
    QTest::newRow("today") << choice(Period::Today) << 20261216 << 20261216 << QString() << -1 << all;
    QTest::newRow("this week from Monday") << choice(Period::ThisWeek) << 20261214 << 20261216 << QString() << -1 << all;
    QTest::newRow("last 30 days") << choice(Period::Last30Days) << 20261117 << 20261216 << QString() << -1 << all;
    QTest::newRow("range") << choice(Period::Range, QDate(2026, 11, 2), QDate(2026, 11, 30)) << 20261102
                           << 20261130 << QString() << -1 << all;
    QTest::newRow("range backwards") << choice(Period::Range, QDate(2026, 12, 3), QDate(2026, 12, 1)) << 20261201
                                     << 20261203 << QString() << -1 << all;
    FilterChoice narrow = choice(Period::Today);
    narrow.family = QStringLiteral("SO");
    narrow.lineNr = 2;
    narrow.outcome = ResultFilter::Outcome::Failed;
    QTest::newRow("family, line and FAIL") << narrow << 20261216 << 20261216 << QStringLiteral("SO") << 2
                                           << int(ResultFilter::Outcome::Failed);
}

void TestDashboardPage::filterSentToSource()
{
    QFETCH(FilterChoice, choice);
    Fixture f;
    f.start();
    f.page->setFilterChoice(choice);
    QVERIFY(!f.log->loads.isEmpty());
    const ResultFilter sent = f.log->loads.last();
    QTEST(sent.fromDay, "fromDay");
    QTEST(sent.toDay, "toDay");
    QTEST(sent.family, "family");
    QTEST(sent.lineNr, "lineNr");
    QTEST(int(sent.outcome), "outcome");
}

// The boxes the operator uses load the figures once per change; filling them from the source loads nothing.
void TestDashboardPage::filterBoxesLoadOnce()
{
    Fixture f;
    // Not on screen, it reads nothing yet.
    f.page->setSource(std::move(f.pendingSource));
    QVERIFY(f.log->loads.isEmpty());
    f.page->show();
    QCOMPARE(f.log->loads.size(), 1);
    auto *family = f.page->findChild<QComboBox *>(QStringLiteral("DashboardFamily"));
    QVERIFY(family);
    QCOMPARE(family->count(), 3); // all, DV, SO
    family->setCurrentIndex(family->findData(QStringLiteral("DV")));
    QCOMPARE(f.log->loads.size(), 2);
    QCOMPARE(f.log->loads.last().family, QStringLiteral("DV"));
    auto *period = f.page->findChild<QComboBox *>(QStringLiteral("DashboardPeriod"));
    period->setCurrentIndex(int(Period::Today));
    QCOMPARE(f.log->loads.size(), 3);
    QCOMPARE(f.log->loads.last().fromDay, 20261216);
    QCOMPARE(f.log->loads.last().family, QStringLiteral("DV"));
    // Another source names its families: the choice stays, and the new source is asked once.
    auto other = std::make_unique<FakeSource>();
    const std::shared_ptr<FakeSource::Log> otherLog = other->log;
    f.page->setSource(std::move(other));
    QCOMPARE(otherLog->loads.size(), 1);
    QCOMPARE(otherLog->loads.last().family, QStringLiteral("DV"));
}

void TestDashboardPage::chartsShowTheFigures_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("passes per day") << Chart::Days << 0 << QList<double>{3, 1};
    QTest::newRow("fails per day") << Chart::Days << 1 << QList<double>{1, 2};
    QTest::newRow("first-pass yield: the retest counted once") << Chart::Days << -1 << QList<double>{66.7, 33.3};
    QTest::newRow("Pareto: fails per cause, most first") << Chart::Causes << 0 << QList<double>{2, 1};
    QTest::newRow("Pareto: running share") << Chart::Causes << -1 << QList<double>{66.7, 100};
    QTest::newRow("test time histogram") << Chart::TestTime << 0 << QList<double>{3, 1};
    QTest::newRow("median per day") << Chart::Medians << -1 << QList<double>{64.5, 81};
    QTest::newRow("EEPROM addresses") << Chart::Addresses << 0 << QList<double>{2, 1};
}

void TestDashboardPage::chartsShowTheFigures()
{
    QFETCH(Chart, chart);
    QFETCH(int, set);
    Fixture f;
    f.start();
    QTEST(drawn(*f.page, chart, set), "values");
    // The categories under the bars name what they count.
    const ParetoSeries pareto = paretoSeries(figures());
    QCOMPARE(pareto.causes, (QStringList{QStringLiteral("Step 10: eeprom"), QStringLiteral("Knob: knob")}));
    QCOMPARE(addressSeries(figures()).addresses, (QStringList{QStringLiteral("012"), QStringLiteral("254")}));
    QCOMPARE(histogramSeries(figures()).bins, (QStringList{QStringLiteral("60-70 s"), QStringLiteral("80-90 s")}));
}

void TestDashboardPage::barClickFillsTheTable_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("what"); // day, step/cause, seconds or address of the selection

    using K = ChartSelection::Kind;
    QTest::newRow("PASS bar of day 2") << Chart::Days << 0 << 1 << int(K::DayPassed) << QStringLiteral("20261215");
    QTest::newRow("FAIL bar of day 1") << Chart::Days << 1 << 0 << int(K::DayFailed) << QStringLiteral("20261214");
    QTest::newRow("yield point of day 2") << Chart::Days << -1 << 1 << int(K::Day) << QStringLiteral("20261215");
    QTest::newRow("second cause") << Chart::Causes << 0 << 1 << int(K::Cause) << QStringLiteral("Knob/knob");
    QTest::newRow("test-time bin") << Chart::TestTime << 0 << 1 << int(K::TimeBin) << QStringLiteral("80-90");
    QTest::newRow("median point") << Chart::Medians << -1 << 0 << int(K::DayPassed) << QStringLiteral("20261214");
    QTest::newRow("address") << Chart::Addresses << 0 << 1 << int(K::Address) << QStringLiteral("254");
}

void TestDashboardPage::barClickFillsTheTable()
{
    QFETCH(Chart, chart);
    QFETCH(int, set);
    QFETCH(int, index);
    Fixture f;
    f.source->rows = {row(QStringLiteral("2612140001"), false), row(QStringLiteral("2612140002"), true)};
    f.start();
    QSignalSpy shown(f.page.get(), &DashboardPage::productsShown);
    // The click as the chart reports it: from the bar set, or the line's point.
    if (set >= 0) {
        QAbstractBarSeries *bars = seriesOf<QAbstractBarSeries>(*f.page, chart);
        QVERIFY(bars);
        Q_EMIT bars->barSets()[set]->clicked(index);
    } else {
        QLineSeries *line = seriesOf<QLineSeries>(*f.page, chart);
        QVERIFY(line);
        Q_EMIT line->clicked(QPointF(index, 0));
    }
    QCOMPARE(shown.count(), 1);
    QCOMPARE(f.log->selections.size(), 1);
    const ChartSelection sel = f.log->selections.first();
    QTEST(int(sel.kind), "kind");
    QString what;
    switch (sel.kind) {
    case ChartSelection::Kind::Cause:
        what = sel.step + u'/' + sel.cause;
        break;
    case ChartSelection::Kind::TimeBin:
        what = QStringLiteral("%1-%2").arg(sel.fromSeconds).arg(sel.toSeconds);
        break;
    case ChartSelection::Kind::Address:
        what = QString::number(sel.address);
        break;
    default:
        what = QString::number(sel.day);
    }
    QTEST(what, "what");
    // Asked within the filter the bars were drawn for.
    QCOMPARE(f.log->resultFilters.first().fromDay, f.log->loads.last().fromDay);
    auto *table = f.page->findChild<QTableWidget *>(QStringLiteral("DashboardProducts"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("2612140001"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("FAIL"));
    // A click beside the data asks for nothing.
    f.page->chartClicked(chart, 99, set);
    QCOMPARE(f.log->selections.size(), 1);
}

// The bars on screen are those of the filter they were loaded for, even while a newer filter is loading.
void TestDashboardPage::clickDuringLoadAsksWithinTheShownFigures()
{
    Fixture f;
    f.start();
    const ResultFilter shown = f.log->loads.last();
    f.source->hold = true;
    FilterChoice today;
    today.period = Period::Today;
    f.page->setFilterChoice(today);
    QVERIFY(f.page->isLoading());
    f.page->chartClicked(Chart::Days, 0, 0);
    QCOMPARE(f.log->resultFilters.size(), 1);
    QCOMPARE(f.log->resultFilters.first().fromDay, shown.fromDay);
    QCOMPARE(f.log->selections.first().day, kDay1);
}

void TestDashboardPage::csvText()
{
    DashboardData d;
    d.days = {DayTally{kDay1, 3, 1, 3, 2, 1}};
    d.causes = {CauseTally{QStringLiteral("Step 10, write"), QStringLiteral("eeprom"), 1, 1.0, 1.0}};
    d.histogram = {TimeBin{60, 70, 3}};
    d.medians = {DayMedian{kDay1, 64.5}};
    d.addresses = {AddressTally{12, 1}};
    d.results = 4;
    ResultFilter filter;
    filter.fromDay = kDay1;
    filter.toDay = kDay2;
    filter.lineNr = 2;
    filter.outcome = ResultFilter::Outcome::Failed;
    const QString text = dashboardCsv(filter, d, QStringLiteral("Failed products of 2026-12-14 (1)"),
                                      {row(QStringLiteral("2612140001"), false, QStringLiteral("r1.txt"))});
    const QString expected = QStringLiteral(
        "Results,\"2026-12-14 to 2026-12-15, every family and station, line 2, failed results\",4\r\n"
        "\r\n"
        "\"Passes and fails per day, first-pass yield\"\r\n"
        "Day,Passed,Failed,First results,First passed,First-pass yield (%),Retests\r\n"
        "2026-12-14,3,1,3,2,66.7,1\r\n"
        "\r\n"
        "Failure causes\r\n"
        "Step,Cause,Count,Share (%),Cumulative (%)\r\n"
        "\"Step 10, write\",eeprom,1,100.0,100.0\r\n"
        "\r\n"
        "Test time of passed products\r\n"
        "From (s),To (s),Count\r\n"
        "60,70,3\r\n"
        "\r\n"
        "Median test time per day\r\n"
        "Day,Median (s)\r\n"
        "2026-12-14,64.5\r\n"
        "\r\n"
        "EEPROM addresses that differed\r\n"
        "Address,Count\r\n"
        "12,1\r\n"
        "\r\n"
        "Failed products of 2026-12-14 (1)\r\n"
        "Serial number,Family,Line,Result,Ended,Test time (s),Failed step,Cause,Message,Order,Config code,"
        "Record file\r\n"
        "2612140001,DV,2,FAIL,2026-12-14 09:30:00,65.5,Step 10,eeprom,\"read back 12: 3, \"\"5\"\" planned\",,,"
        "r1.txt\r\n");
    QCOMPARE(text, expected);
}

void TestDashboardPage::csvFormulaFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("formula") << "=HYPERLINK(\"http://x/\",\"open\")" << "\"'=HYPERLINK(\"\"http://x/\"\",\"\"open\"\")\"";
    QTest::newRow("plus, DDE") << "+cmd|' /C calc'!A0" << "'+cmd|' /C calc'!A0";
    QTest::newRow("minus, arithmetic first") << "-2+3+cmd|' /C calc'!A0" << "'-2+3+cmd|' /C calc'!A0";
    QTest::newRow("at") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
    QTest::newRow("tab first") << "\t=1+1" << "'\t=1+1";
    QTest::newRow("CR first, quoted") << "\r=1+1" << "\"'\r=1+1\"";
    QTest::newRow("formula with a comma, quoted") << "=SUM(1,2)" << "\"'=SUM(1,2)\"";
    QTest::newRow("a dash alone") << "-" << "'-";
    QTest::newRow("message starting with a dash") << "-5 V on the supply" << "'-5 V on the supply";
    QTest::newRow("negative number") << "-12" << "-12";
    QTest::newRow("negative decimal") << "-0.5" << "-0.5";
    QTest::newRow("signed number") << "+3" << "+3";
    QTest::newRow("number") << "64.5" << "64.5";
    QTest::newRow("equals inside") << "a=b" << "a=b";
    QTest::newRow("configuration code") << "MXC.DV22" << "MXC.DV22";
    QTest::newRow("empty") << "" << "";
}

// A field from a record or an operator that starts like a spreadsheet formula is written as text; numbers
// stay numbers.
void TestDashboardPage::csvFormulaFields()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(csvField(field), written);
    // Wherever it stands in the export: here a configuration code and a message of an imported record.
    ResultRow r = row(QStringLiteral("2612140001"), false);
    r.configCode = field;
    r.failMessage = field;
    const QString text = resultsCsv({r});
    if (!field.isEmpty())
        QCOMPARE(text.count(u',' + written + u','), 2);
}

void TestDashboardPage::csvExportWritesWhatIsShown()
{
    Fixture f;
    ResultRow accented = row(QStringLiteral("2612140001"), false);
    accented.failMessage = QStringLiteral("Réponse trop lente");
    f.source->rows = {accented};
    f.start();
    f.page->chartClicked(Chart::Days, 0, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dashboard.csv"));
    f.dialogs.fileAnswers = {path};
    QVERIFY(f.page->exportCsv());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString caption = f.page->findChild<QLabel *>(QStringLiteral("DashboardTableCaption"))->text();
    QCOMPARE(bytes, toWindows1252(dashboardCsv(f.log->loads.last(), figures(), caption, {accented})));
    QVERIFY(bytes.contains("R\xe9ponse")); // Windows-1252, as every file of the program
    // Cancelled: nothing written, nothing said.
    f.dialogs.fileAnswers = {QString()};
    QVERIFY(!f.page->exportCsv());
    QVERIFY(f.page->errorText().isEmpty());
}

void TestDashboardPage::chartPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("PNG") << QStringLiteral("days.png") << QByteArray("\x89PNG");
    QTest::newRow("PDF") << QStringLiteral("days.pdf") << QByteArray("%PDF");
    QTest::newRow("no suffix: PNG") << QStringLiteral("days") << QByteArray("\x89PNG");
}

void TestDashboardPage::chartPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    Fixture f;
    f.start();
    QTemporaryDir dir;
    f.dialogs.fileAnswers = {dir.filePath(name)};
    QVERIFY(f.page->saveChart(Chart::Days));
    const QString written = name.contains(u'.') ? dir.filePath(name) : dir.filePath(name + QStringLiteral(".png"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(magic));
    QVERIFY(bytes.size() > 2000);
    if (magic.startsWith("\x89PNG")) {
        // The chart is drawn, not an empty page: the PASS bars' green is in it.
        const QImage image = QImage::fromData(bytes);
        QVERIFY(image.width() >= 900);
        bool green = false;
        for (int y = 0; y < image.height() && !green; y += 2)
            for (int x = 0; x < image.width() && !green; x += 2)
                green = image.pixelColor(x, y) == QColor(0x3c, 0x9a, 0x4a);
        QVERIFY(green);
    }
}

// Filter A is asked, then filter B before A's reply; the source answers B first and then A, ignoring that
// A was stopped. The page shows B's figures, and A's late reply changes nothing.
void TestDashboardPage::staleReplyIsDropped()
{
    Fixture f;
    DashboardData a = figures(), b = figures();
    a.results = 111;
    b.results = 222;
    b.days = {DayTally{kDay2, 9, 0, 9, 9, 0}};
    f.source->answers = {a, b};
    f.source->hold = true;
    f.source->honourStop = false;
    f.start(); // load 1: filter A
    FilterChoice today;
    today.period = Period::Today;
    f.page->setFilterChoice(today); // load 2: filter B
    QCOMPARE(f.log->loads.size(), 2);
    QSignalSpy loaded(f.page.get(), &DashboardPage::loaded);
    f.source->release(2);
    QVERIFY(loaded.wait(2000));
    QCOMPARE(f.page->shownData().results, 222);
    f.source->release(1);
    QVERIFY(!loaded.wait(200));
    QCOMPARE(f.page->shownData().results, 222);
    QCOMPARE(drawn(*f.page, Chart::Days, 0), QList<double>{9});
    QVERIFY(!f.page->isLoading());
}

void TestDashboardPage::destroyedMidQueryResumesNothing_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("products of a bar") << QStringLiteral("results");
    QTest::newRow("import") << QStringLiteral("import");
}

// The page goes while its source is still answering: the source is told to stop, the page's coroutine
// resumes only to return, and nothing is shown (no signal from the half-destroyed page).
void TestDashboardPage::destroyedMidQueryResumesNothing()
{
    QFETCH(QString, query);
    Fixture f;
    f.source->importable = true;
    f.page->hooks.chooseFolder = [](QWidget *) { return QStringLiteral("/old/records"); };
    if (query != u"load")
        f.start();
    f.source->hold = true;
    if (query == u"load")
        f.start();
    else if (query == u"results")
        f.page->chartClicked(Chart::Days, 0, 0);
    else
        f.page->importRecords();
    int signalled = 0;
    for (auto signal : {&DashboardPage::loaded, &DashboardPage::productsShown, &DashboardPage::importShown})
        connect(f.page.get(), signal, this, [&signalled] { ++signalled; });
    const int stopsBefore = f.log->stopsSeen;
    f.page.reset();
    QCOMPARE(f.log->stopsSeen, stopsBefore + 1);
    QCOMPARE(signalled, 0);
    QTest::qWait(20); // nothing posted for the page runs later
}

void TestDashboardPage::errorShowsInThePage()
{
    Fixture f;
    f.source->error = QStringLiteral("no such table: results");
    f.start();
    QCOMPARE(f.page->errorText(), QStringLiteral("no such table: results"));
    QVERIFY(drawn(*f.page, Chart::Days, 0).isEmpty());
    // The next good answer clears the line.
    f.source->error.clear();
    QCoro::waitFor(f.page->reload());
    QVERIFY(f.page->errorText().isEmpty());
    QCOMPARE(drawn(*f.page, Chart::Days, 0), (QList<double>{3, 1}));
}

// A long read shows its progress and a Cancel button; Cancel stops the read and keeps what was shown.
void TestDashboardPage::progressAndCancel()
{
    Fixture f;
    f.start();
    QCOMPARE(f.page->shownData().results, 7);
    auto *bar = f.page->findChild<QProgressBar *>(QStringLiteral("DashboardProgress"));
    auto *cancel = f.page->findChild<QPushButton *>(QStringLiteral("DashboardCancel"));
    QVERIFY(bar->isHidden() && cancel->isHidden());
    f.source->hold = true;
    f.source->progressTotal = 40;
    f.source->answers = {figures(), DashboardData{}};
    f.page->reload();
    QVERIFY(!bar->isHidden() && !cancel->isHidden());
    QCOMPARE(bar->maximum(), 40);
    QCOMPARE(bar->value(), 20);
    const int stops = f.log->stopsSeen;
    cancel->click();
    QTRY_COMPARE(f.log->stopsSeen, stops + 1);
    QVERIFY(bar->isHidden() && cancel->isHidden());
    QVERIFY(!f.page->isLoading());
    QCOMPARE(f.page->statusText(), QStringLiteral("Cancelled"));
    QCOMPARE(f.page->shownData().results, 7);
}

void TestDashboardPage::importShowsTheSummary()
{
    Fixture f;
    f.source->importable = true;
    f.source->summary.imported = 12;
    f.source->summary.alreadyThere = 3;
    f.source->summary.skipped = {{QStringLiteral("broken_DV.txt"), QStringLiteral("no [PRODUCTDATA] section")}};
    f.start();
    auto *button = f.page->findChild<QPushButton *>(QStringLiteral("DashboardImport"));
    QVERIFY(!button->isHidden());
    f.page->hooks.chooseFolder = [](QWidget *) { return QStringLiteral("/old/records"); };
    const qsizetype loads = f.log->loads.size();
    QCoro::waitFor(f.page->importRecords());
    QCOMPARE(f.log->imports, QStringList{QStringLiteral("/old/records")});
    const QString summary = f.page->findChild<QPlainTextEdit *>(QStringLiteral("DashboardImportSummary"))->toPlainText();
    QVERIFY2(summary.contains(QStringLiteral("Imported: 12")), qPrintable(summary));
    QVERIFY(summary.contains(QStringLiteral("Already there: 3")));
    QVERIFY(summary.contains(QStringLiteral("broken_DV.txt: no [PRODUCTDATA] section")));
    QCOMPARE(f.log->loads.size(), loads + 1); // the charts show the new rows
    // Cancelled in the folder dialog: nothing imported.
    f.page->hooks.chooseFolder = [](QWidget *) { return QString(); };
    QCoro::waitFor(f.page->importRecords());
    QCOMPARE(f.log->imports.size(), 1);

    // A source that cannot import has no button.
    Fixture g;
    g.start();
    QVERIFY(g.page->findChild<QPushButton *>(QStringLiteral("DashboardImport"))->isHidden());
}

void TestDashboardPage::recordFileOpensWhenFound()
{
    Fixture f;
    QTemporaryDir dir;
    QFile record(dir.filePath(QStringLiteral("2612140001_DV_FAIL.txt")));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.close();
    f.source->folder = dir.path();
    f.source->rows = {row(QStringLiteral("2612140001"), false, QStringLiteral("2612140001_DV_FAIL.txt")),
                      row(QStringLiteral("2612140002"), true, QStringLiteral("gone.txt")),
                      row(QStringLiteral("2612140003"), true, QStringLiteral("../2612140001_DV_FAIL.txt"))};
    f.start();
    f.page->chartClicked(Chart::Days, 0, 1);
    auto *table = f.page->findChild<QTableWidget *>(QStringLiteral("DashboardProducts"));
    QCOMPARE(table->rowCount(), 3);
    Q_EMIT table->cellDoubleClicked(0, 2);
    QCOMPARE(f.opened, QStringList{record.fileName()});
    QVERIFY(!f.page->openRecord(1));
    QVERIFY(f.page->errorText().contains(QStringLiteral("gone.txt")));
    // A name with a folder in it is taken as the name alone, inside the record folder.
    QVERIFY(f.page->openRecord(2));
    QCOMPARE(f.opened.last(), record.fileName());
    QCOMPARE(f.opened.size(), 2);
}

namespace {

// Two products: one failed its comparison and passed on its retest on another line, one passed.
ProductHistory twoProducts()
{
    ProductHistory h;
    ResultRow first = row(QStringLiteral("2026121408000001"), false, QStringLiteral("FAIL_2026121408000001_MXC.DV22.txt"));
    first.productKey = QStringLiteral("100/TO1");
    first.orderNr = QStringLiteral("100");
    first.toNr = QStringLiteral("TO1");
    first.configCode = QStringLiteral("MXC.DV22");
    first.pcName = QStringLiteral("LINE1-PC");
    first.fwVersion = QStringLiteral("2.30");
    first.mismatches = {{12, 5, 7}, {254, 1, 0}};
    ResultRow retest = first;
    retest.serialNumber = QStringLiteral("2026121509000001");
    retest.passed = true;
    retest.failStep = retest.failCause = retest.failMessage = QString();
    retest.mismatches.clear();
    retest.lineNr = 3;
    retest.pcName = QStringLiteral("LINE3-PC");
    retest.endedAt = retest.endedAt.addDays(1);
    retest.recordFile = QStringLiteral("2026121509000001_MXC.DV22.txt");
    ResultRow other = retest;
    other.serialNumber = QStringLiteral("2026121510000001");
    other.productKey = QStringLiteral("100/TO2");
    other.toNr = QStringLiteral("TO2");
    other.endedAt = other.endedAt.addSecs(3600);
    h.tries = {first, retest, other};
    h.products = 2;
    return h;
}

} // namespace

// The search asks the source, and the History tab lists each product with its tries oldest first and, under
// a failed comparison, each address with the value expected and the value read.
void TestDashboardPage::historyListsEveryTry()
{
    Fixture f;
    f.source->historyAnswer = twoProducts();
    f.start();
    auto *search = f.page->findChild<QLineEdit *>(QStringLiteral("DashboardHistorySearch"));
    QVERIFY(search);
    QSignalSpy shown(f.page.get(), &DashboardPage::historyShown);
    search->setText(QStringLiteral("  100 "));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(shown.size(), 1); // the fake answers at once
    QCOMPARE(f.log->searches, QStringList{QStringLiteral("100")});
    QCOMPARE(f.page->findChild<QTabWidget *>(QStringLiteral("DashboardLower"))->currentIndex(), 1);
    auto *tree = f.page->findChild<QTreeWidget *>(QStringLiteral("DashboardHistory"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *product = tree->topLevelItem(0);
    QCOMPARE(product->text(0), QStringLiteral("Order 100, TO TO1, MXC.DV22: 2 tries, last PASS"));
    QCOMPARE(product->childCount(), 2);
    const QTreeWidgetItem *failed = product->child(0);
    QCOMPARE(failed->text(0), QStringLiteral("2026-12-14 09:30:00"));
    QCOMPARE(failed->text(1), QStringLiteral("2"));
    QCOMPARE(failed->text(2), QStringLiteral("LINE1-PC"));
    QCOMPARE(failed->text(3), QStringLiteral("FAIL"));
    QCOMPARE(failed->text(4), QStringLiteral("Step 10"));
    QCOMPARE(failed->text(5), QStringLiteral("eeprom"));
    QCOMPARE(failed->text(7), QStringLiteral("65.5"));
    QCOMPARE(failed->text(8), QStringLiteral("2.30"));
    QCOMPARE(failed->childCount(), 2);
    QCOMPARE(failed->child(0)->text(0), QStringLiteral("Address 012: expected 5, read 7"));
    QCOMPARE(failed->child(1)->text(0), QStringLiteral("Address 254: expected 1, read 0"));
    QCOMPARE(product->child(1)->text(1), QStringLiteral("3"));
    QCOMPARE(product->child(1)->text(3), QStringLiteral("PASS"));
    QCOMPARE(tree->topLevelItem(1)->childCount(), 1);
    QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("DashboardHistoryCaption"))->text(),
             QStringLiteral("3 tries of 2 products for \"100\""));

    // Nothing found says so.
    f.source->historyAnswer = {};
    f.page->searchHistory(QStringLiteral("NOPE"));
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("DashboardHistoryCaption"))->text(),
             QStringLiteral("No product found for \"NOPE\""));
}

void TestDashboardPage::axisLabelsReadWhole_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<int>>("named");
    QTest::newRow("a week, all named") << 6 << 7 << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("as many as there is room for") << 7 << 7 << QList<int>{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("a month under a small chart") << 26 << 7 << QList<int>{0, 4, 8, 12, 16, 20, 24};
    QTest::newRow("a month under the wide chart") << 26 << 14 << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    QTest::newRow("nothing") << 0 << 7 << QList<int>{};
}

// Under a month of days every so many are named, never more than there is room for, so none is cut to "...";
// a cause is named whole, a long step cut with its share kept.
void TestDashboardPage::axisLabelsReadWhole()
{
    QFETCH(int, days);
    QFETCH(int, room);
    QFETCH(QList<int>, named);
    QCOMPARE(dayTicks(days, room), named);
    QCOMPARE(causeAxisLabel(CauseTally{QStringLiteral("verify by read-back"), QStringLiteral("eeprom"), 64, 0.44, 0.44}, 44.4),
             QStringLiteral("eeprom 44%"));
    QCOMPARE(causeAxisLabel(CauseTally{QStringLiteral("write the record file"), QString(), 3, 0.02, 1.0}, 2.0),
             QStringLiteral("write the rec\u2026 2%"));
}

void TestDashboardPage::historyPdfIsOnePage_data()
{
    QTest::addColumn<int>("tries");
    QTest::newRow("two tries") << 2;
    QTest::newRow("more tries than a page holds") << 120;
}

// "Export PDF..." writes the chosen product's history on one page, however many tries it has.
void TestDashboardPage::historyPdfIsOnePage()
{
    QFETCH(int, tries);
    Fixture f;
    ProductHistory h = twoProducts();
    while (h.tries.size() - 1 < tries) {
        ResultRow again = h.tries[1];
        again.endedAt = h.tries[h.tries.size() - 2].endedAt.addSecs(60);
        h.tries.insert(h.tries.size() - 1, again);
    }
    f.source->historyAnswer = h;
    f.start();
    f.page->searchHistory(QStringLiteral("100"));
    QTemporaryDir dir;
    // Two products and none chosen: which one is asked for.
    QVERIFY(!f.page->exportHistoryPdf());
    QVERIFY(f.page->errorText().contains(QStringLiteral("Choose the product")));
    auto *tree = f.page->findChild<QTreeWidget *>(QStringLiteral("DashboardHistory"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    QCOMPARE(f.page->historyProduct(), QStringLiteral("100/TO1"));
    const QString path = dir.filePath(QStringLiteral("history.pdf"));
    f.dialogs.fileAnswers = {path};
    QVERIFY2(f.page->exportHistoryPdf(), qPrintable(f.page->errorText()));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(pdf.readAll());
    QVERIFY(bytes.startsWith(QStringLiteral("%PDF")));
    QCOMPARE(bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 1);
}

// A try's record opens only from inside the record folder: a link there that leads elsewhere is refused.
void TestDashboardPage::historyRecordOnlyInsideTheFolder()
{
    Fixture f;
    QTemporaryDir dir, elsewhere;
    QFile record(dir.filePath(QStringLiteral("FAIL_2026121408000001_MXC.DV22.txt")));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.close();
    QFile outside(elsewhere.filePath(QStringLiteral("secret.txt")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    QVERIFY(QFile::link(outside.fileName(), dir.filePath(QStringLiteral("2026121509000001_MXC.DV22.txt"))));
    f.source->folder = dir.path();
    f.source->historyAnswer = twoProducts();
    f.start();
    f.page->searchHistory(QStringLiteral("100"));
    auto *tree = f.page->findChild<QTreeWidget *>(QStringLiteral("DashboardHistory"));
    Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(0)->child(0), 0);
    QCOMPARE(f.opened, QStringList{record.fileName()});
    QVERIFY(!f.page->openHistoryRecord(1));
    QVERIFY(f.page->errorText().contains(QStringLiteral("2026121509000001_MXC.DV22.txt")));
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(recordPath(dir.path(), QStringLiteral("2026121509000001_MXC.DV22.txt")).isEmpty());
}

void TestDashboardPage::statisticsWindowHasTheDashboard()
{
    QTemporaryDir dir;
    TStatistiek window(dir.path());
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("StatistiekPages"));
    QVERIFY(pages);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(1), QStringLiteral("Dashboard"));
    QVERIFY(window.dashboard());
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("BitBtn1")));
    QCOMPARE(window.dashboard()->findChild<QLabel *>(QStringLiteral("DashboardSource"))->text(),
             QStringLiteral("No results source"));
}

namespace {

// A handful of results whose figures are counted by hand below. K1 failed and passed on its retest the same
// day; K3 failed on the 14th and failed again on its retest on the 15th.
QList<ResultRow> handCountedRows()
{
    struct R
    {
        const char *serial, *key, *family;
        int line, day, hour;
        bool passed;
        int timeDs;
        const char *step, *cause;
        QList<int> addresses;
    };
    const R rows[] = {
        {"S1", "K1", "DV", 1, 14, 8, false, 300, "EEPROM read-back", "eeprom", {12, 254}},
        {"S2", "K2", "DV", 1, 14, 9, true, 610, "", "", {}},
        {"S3", "K1", "DV", 1, 14, 10, true, 650, "", "", {}},
        {"S4", "K3", "SO", 2, 14, 11, false, 200, "Mode knob", "knob", {}},
        {"S5", "K4", "SO", 2, 15, 8, true, 820, "", "", {}},
        {"S6", "K3", "SO", 2, 15, 9, false, 250, "EEPROM read-back", "eeprom", {12}},
        {"S7", "K5", "DV", 1, 15, 10, true, 655, "", "", {}},
    };
    QList<ResultRow> out;
    for (const R &r : rows) {
        ResultRow row;
        row.serialNumber = QLatin1String(r.serial);
        row.productKey = QLatin1String(r.key);
        row.family = QLatin1String(r.family);
        row.configCode = QStringLiteral("MXC.") + row.family + QStringLiteral("22");
        row.lineNr = r.line;
        row.passed = r.passed;
        row.testTimeDs = r.timeDs;
        row.endedAt = QDateTime(QDate(2026, 12, r.day), QTime(r.hour, 0));
        row.startedAt = row.endedAt.addSecs(-r.timeDs / 10);
        row.failStep = QLatin1String(r.step);
        row.failCause = QLatin1String(r.cause);
        row.recordFile = row.serialNumber + QStringLiteral(".txt");
        for (int a : r.addresses)
            row.mismatches << ResultRow::Mismatch{a, 1, 2};
        out << row;
    }
    return out;
}

} // namespace

void TestDashboardPage::realSqliteSource_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<double>>("values");
    const QString all;
    const QString so = QStringLiteral("SO");
    // The 14th: S2 and S3 passed, S1 and S4 failed; K1, K2 and K3 had their first result, of which K2's
    // passed (1/3); S3 is K1's retest. The 15th: S5 and S7 passed, S6 failed; K4 and K5 first, both
    // passed (2/2); S6 is K3's retest.
    QTest::newRow("passes per day") << all << Chart::Days << 0 << QList<double>{2, 2};
    QTest::newRow("fails per day") << all << Chart::Days << 1 << QList<double>{2, 1};
    QTest::newRow("first-pass yield") << all << Chart::Days << -1 << QList<double>{33.3, 100};
    // Failed: S1 and S6 at the EEPROM read-back, S4 at the knob.
    QTest::newRow("Pareto") << all << Chart::Causes << 0 << QList<double>{2, 1};
    QTest::newRow("Pareto running share") << all << Chart::Causes << -1 << QList<double>{66.7, 100};
    // Passed: 61, 65 and 65.5 s in 60-70, 82 s in 80-90.
    QTest::newRow("test time") << all << Chart::TestTime << 0 << QList<double>{3, 1};
    // The 14th: 61 and 65 s; the 15th: 65.5 and 82 s.
    QTest::newRow("median") << all << Chart::Medians << -1 << QList<double>{63, 73.8};
    // Address 12 in S1 and S6, 254 in S1.
    QTest::newRow("addresses") << all << Chart::Addresses << 0 << QList<double>{2, 1};
    // SO alone: S4 failed on the 14th (K3 first, failed: 0/1); S5 passed and S6 failed on the 15th (K4
    // first and passed: 1/1).
    QTest::newRow("SO: passes") << so << Chart::Days << 0 << QList<double>{0, 1};
    QTest::newRow("SO: fails") << so << Chart::Days << 1 << QList<double>{1, 1};
    QTest::newRow("SO: yield") << so << Chart::Days << -1 << QList<double>{0, 100};
}

void TestDashboardPage::realSqliteSource()
{
    QFETCH(QString, family);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("results.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QString error;
        QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
        ResultInserter inserter(db);
        for (const ResultRow &r : handCountedRows())
            QCOMPARE(inserter.insert(r, &error), ResultInserter::Outcome::Inserted);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    Fixture f;
    f.page->setSource(std::make_unique<DatabaseDashboardSource>(ConnectionParams::of(QStringLiteral("QSQLITE"), file),
                                                                dir.path()));
    QSignalSpy loaded(f.page.get(), &DashboardPage::loaded);
    FilterChoice both;
    both.period = Period::Range;
    both.from = QDate(2026, 12, 14);
    both.to = QDate(2026, 12, 15);
    both.family = family;
    f.page->setFilterChoice(both);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 10000);
    QVERIFY2(f.page->errorText().isEmpty(), qPrintable(f.page->errorText()));
    QFETCH(Chart, chart);
    QFETCH(int, set);
    QTEST(drawn(*f.page, chart, set), "values");

    // The FAIL bar of the 14th lists S4 and S1, newest first.
    if (chart == Chart::Days && set == 1 && family.isEmpty()) {
        QSignalSpy shown(f.page.get(), &DashboardPage::productsShown);
        f.page->chartClicked(Chart::Days, 0, 1);
        // The worker may answer before the page first waits: the reply is then taken at once.
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 10000);
        QStringList serials;
        for (const ResultRow &r : f.page->tableRows())
            serials << r.serialNumber;
        QCOMPARE(serials, (QStringList{QStringLiteral("S4"), QStringLiteral("S1")}));
    }
}

void TestDashboardPage::sourceOfTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("settings");  // [Database] of setings.ini
    QTest::addColumn<QStringList>("files");    // made in the start folder (results.db) or ini folder
    QTest::addColumn<QString>("database");     // the file the dashboard reads; empty: the record folder
    const QByteArray none;
    QTest::newRow("line with a database: its SQLite file")
        << 9 << none << QStringList{QStringLiteral("ini/production.db")} << QStringLiteral("ini/production.db");
    QTest::newRow("line with a database not made yet: the records")
        << 9 << none << QStringList{} << QString();
    QTest::newRow("password in the settings: the records")
        << 10 << QByteArray("[Database]\r\nDriver=PSQL\r\nPassword=secret\r\n")
        << QStringList{QStringLiteral("ini/production.db")} << QString();
    QTest::newRow("line without a database: results.db")
        << 11 << none << QStringList{QStringLiteral("results.db"), QStringLiteral("ini/production.db")}
        << QStringLiteral("results.db");
    QTest::newRow("station before its first result: the records") << 14 << none << QStringList{} << QString();
}

void TestDashboardPage::sourceOfTheMode()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, files);
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("ini")));
    for (const QString &name : files) {
        QFile f(start.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile ini(start.filePath(QStringLiteral("ini/setings.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Communication]\r\nVER=1\r\n" + settings);
    ini.close();
    const QString records = start.filePath(QStringLiteral("records"));
    const DashboardSetup setup = dashboardSetup(start.path(), start.filePath(QStringLiteral("ini")), mode, records);
    QFETCH(QString, database);
    QCOMPARE(setup.recordFolder, records);
    if (database.isEmpty()) {
        QCOMPARE(setup.kind, DashboardSetup::Kind::Folder);
        QVERIFY(!setup.note.isEmpty());
    } else {
        QCOMPARE(setup.kind, DashboardSetup::Kind::Database);
        QCOMPARE(setup.params.driver, QStringLiteral("QSQLITE"));
        QCOMPARE(QFileInfo(setup.params.databaseName).canonicalFilePath(),
                 QFileInfo(start.filePath(database)).canonicalFilePath());
    }
}

QTEST_MAIN(TestDashboardPage)
#include "tst_dashboardpage.moc"

// The yield dashboard on a results database of a realistic size: 1,000,000 results of 10 lines over two
// years on the PostgreSQL test server (VELOCON_TEST_PG_*, as the tests; skipped without one). Each chart's
// statement is timed alone for the filters the page offers (this week, a month, the whole two years, one
// line, one family); goal: each under 1 s.
//
// The window thread while a query runs through DatabaseDashboardSource: a 5 ms timer on the calling thread
// keeps ticking; the longest gap between its ticks is reported (goal: under 50 ms).
//
// Import: 20,000 record files into an empty results table through DatabaseDashboardSource::importFolder,
// against counting the same files with the statistics' reader; goal: the import takes at most 3 times the
// count.
//
// The table is filled by the server itself (generate_series): every 20th result a fail that the next
// result retests, every 37th a fail left alone; failures spread over four causes, the EEPROM fails with two
// mismatched addresses each.

#include "BenchMain.h"
#include "RecordHistory.h"
#include "production/db/DashboardQueries.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/RecordStatistics.h"
#include "support/PgTestDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

using namespace vc;

namespace {

constexpr int kResults = 1000000;
constexpr int kImportRecords = 20000;

struct Server
{
    std::unique_ptr<PgTestDatabase> pg;
    QString why;
    QSqlDatabase db;
    ConnectionParams params;
    qint64 fillMs = 0;

    Server()
    {
        pg = std::make_unique<PgTestDatabase>(true);
        if (!pg->ready()) {
            why = pg->why();
            return;
        }
        db = pg->connect(QStringLiteral("bench"));
        QFile pw(pg->passwordFile());
        pw.open(QIODevice::ReadOnly);
        params.driver = QStringLiteral("QPSQL");
        params.host = QStringLiteral("127.0.0.1");
        params.port = pg->port().toInt();
        params.databaseName = pg->name();
        params.user = pg->user();
        params.password = QString::fromUtf8(pw.readLine()).trimmed();
        QElapsedTimer t;
        t.start();
        QString error;
        if (!ensureResultSchema(db, &error)) {
            why = error;
            return;
        }
        const char *fill[] = {
            "INSERT INTO results (serial_number, product_key, family, config_code, order_nr, to_nr, passed, "
            "test_time_ds, fw_version, line_nr, operating_mode, pc_name, started_at, ended_at, prod_day, fail_step, "
            "fail_cause, fail_message, record_file) "
            "SELECT 'S' || g, 'P' || CASE WHEN g % 20 = 1 THEN g - 1 ELSE g END, "
            "(ARRAY['DV','SO','MI','PE','KV'])[(g / 7) % 5 + 1], 'MXC.DV22', 'O' || (g / 50), '', "
            "CASE WHEN g % 20 = 0 OR g % 37 = 0 THEN 0 ELSE 1 END, 300 + CAST((g * CAST(7919 AS bigint)) % 400 AS int), '2.30', g % 10 + 1, 9, "
            "'LINE-PC', e - interval '40 seconds', e, to_char(e, 'YYYYMMDD')::int, "
            "CASE WHEN g % 20 = 0 OR g % 37 = 0 THEN (ARRAY['EEPROM','Firmware','Knob','Link'])[(g / 20) % 4 + 1] ELSE '' END, "
            "CASE WHEN g % 20 = 0 OR g % 37 = 0 THEN (ARRAY['eeprom','firmware','knob','link'])[(g / 20) % 4 + 1] ELSE '' END, "
            "'', '' "
            "FROM (SELECT g, timestamp '2025-01-01 06:00' + g * interval '63 seconds' AS e "
            "FROM generate_series(1, 1000000) g) s",
            "INSERT INTO result_mismatch (serial_number, pc_name, address, expected, actual) "
            "SELECT serial_number, pc_name, a.address, 1, 2 FROM results r "
            "CROSS JOIN LATERAL (VALUES (CAST(substr(serial_number, 2) AS int) % 50), "
            "(100 + CAST(substr(serial_number, 2) AS int) % 7)) a(address) WHERE r.fail_cause = 'eeprom'",
            "ANALYZE",
        };
        for (const char *sql : fill) {
            QSqlQuery q(db);
            if (!q.exec(QLatin1String(sql))) {
                why = q.lastError().text();
                return;
            }
        }
        fillMs = t.elapsed();
    }
    ~Server()
    {
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
    bool ready() const { return why.isEmpty(); }
};

Server &server()
{
    static Server s;
    return s;
}

// The last day of the generated two years, and the filters of the page.
constexpr int kLastDay = 20261231;

ResultFilter filterOf(int which)
{
    ResultFilter f;
    switch (which) {
    case 0: // this week
        f.fromDay = 20261225;
        f.toDay = kLastDay;
        break;
    case 1: // a month
        f.fromDay = 20261201;
        f.toDay = kLastDay;
        break;
    case 2: // the whole two years
        break;
    case 3: // one line, two years
        f.lineNr = 4;
        break;
    case 4: // one family, two years
        f.family = QStringLiteral("SO");
        break;
    }
    return f;
}

const char *kFilterNames[] = {"week", "month", "2years", "line", "family"};
const char *kChartNames[] = {"days", "causes", "histogram", "medians", "addresses"};

void BM_Chart(benchmark::State &state)
{
    Server &s = server();
    if (!s.ready()) {
        state.SkipWithError(qPrintable(s.why));
        return;
    }
    const auto chart = DashboardChart(state.range(0));
    const ResultFilter filter = filterOf(int(state.range(1)));
    state.SetLabel(std::string(kChartNames[state.range(0)]) + "/" + kFilterNames[state.range(1)]);
    DashboardData d;
    QString error;
    for (auto _ : state) {
        if (!queryDashboardChart(s.db, chart, filter, &d, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["results"] = d.results;
}

void BM_Selection(benchmark::State &state)
{
    Server &s = server();
    if (!s.ready()) {
        state.SkipWithError(qPrintable(s.why));
        return;
    }
    ChartSelection sel;
    sel.kind = state.range(0) == 0 ? ChartSelection::Kind::Cause : ChartSelection::Kind::Address;
    sel.step = QStringLiteral("EEPROM");
    sel.cause = QStringLiteral("eeprom");
    sel.address = 17;
    state.SetLabel(state.range(0) == 0 ? "cause/2years" : "address/2years");
    QString error;
    for (auto _ : state) {
        const auto rows = queryResults(s.db, filterOf(2), sel, 500, &error);
        if (!rows || rows->isEmpty()) {
            state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("no rows") : error));
            return;
        }
    }
}

void BM_Choices(benchmark::State &state)
{
    Server &s = server();
    if (!s.ready()) {
        state.SkipWithError(qPrintable(s.why));
        return;
    }
    QString error;
    for (auto _ : state) {
        if (!queryFamilies(s.db, &error) || !queryLines(s.db, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

// The whole dashboard over two years through the source, while a 5 ms timer runs on this thread.
void BM_WindowThreadWhileLoading(benchmark::State &state)
{
    Server &s = server();
    if (!s.ready()) {
        state.SkipWithError(qPrintable(s.why));
        return;
    }
    stats::DatabaseDashboardSource source(s.params);
    ConnectionParams p = s.params;
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        qint64 gap = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gap = std::max(gap, since.restart());
        });
        tick.start();
        since.restart();
        const auto reply = QCoro::waitFor(source.load(filterOf(2), {}));
        gap = std::max(gap, since.elapsed());
        if (!reply.ok) {
            state.SkipWithError(qPrintable(reply.error));
            return;
        }
        longest = std::max(longest, gap);
    }
    state.counters["longest_gap_ms"] = double(longest);
}

vc::bench::RecordHistory &records()
{
    static vc::bench::RecordHistory h(kImportRecords);
    return h;
}

void BM_CountRecords(benchmark::State &state)
{
    auto &h = records();
    for (auto _ : state) {
        const stats::Tally t = stats::countFiles(h.dir.path(), h.names);
        if (t.passes + t.fails != kImportRecords) {
            state.SkipWithError("records were not all counted");
            return;
        }
    }
}

// What the import reads: every record whole, as rows, without the database.
void BM_ReadRecordsWhole(benchmark::State &state)
{
    auto &h = records();
    const QDir dir(h.dir.path());
    for (auto _ : state) {
        int rows = 0;
        for (const QString &name : h.names) {
            QString reason;
            rows += stats::readRecordResult(dir.filePath(name), &reason).has_value();
        }
        if (rows != kImportRecords) {
            state.SkipWithError("records were not all read");
            return;
        }
    }
}

void BM_ImportRecords(benchmark::State &state)
{
    auto &h = records();
    // A database of its own (not the million results), emptied before each run.
    static PgTestDatabase target(true);
    if (!target.ready()) {
        state.SkipWithError(qPrintable(target.why()));
        return;
    }
    QSqlDatabase db = target.connect(QStringLiteral("import"));
    QFile pw(target.passwordFile());
    pw.open(QIODevice::ReadOnly);
    ConnectionParams p;
    p.driver = QStringLiteral("QPSQL");
    p.host = QStringLiteral("127.0.0.1");
    p.port = target.port().toInt();
    p.databaseName = target.name();
    p.user = target.user();
    p.password = QString::fromUtf8(pw.readLine()).trimmed();
    stats::DatabaseDashboardSource source(p);
    for (auto _ : state) {
        state.PauseTiming();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        for (const char *t : {"result_mismatch", "result_eeprom", "results", "velocon_schema"})
            q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
        state.ResumeTiming();
        const auto reply = QCoro::waitFor(source.importFolder(h.dir.path(), {}));
        if (!reply.ok || reply.value.imported != kImportRecords) {
            state.SkipWithError(qPrintable(reply.error.isEmpty() ? QStringLiteral("not every record imported") : reply.error));
            break;
        }
    }
    db.close();
    db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("import"));
}

} // namespace

BENCHMARK(BM_Chart)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Selection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Choices)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WindowThreadWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(5);
// The count first, so both see the same warm cache after the files were made.
BENCHMARK(BM_CountRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRecordsWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return vc::bench::runWith<QCoreApplication>(argc, argv); }

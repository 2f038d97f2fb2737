// Order lookups in the production database: the latency of one lookup as the query window runs it (handed to
// the database thread, awaited on the window thread) and how many lookups a second that gives. Against the
// sample SQLite database always, and against PostgreSQL through ODBC when the test server's variables are
// set (eval "$(bash scripts/pg-test-server.sh start)").

#include "BenchMain.h"
#include "common/IniFile.h"
#include "production/db/DatabaseSettings.h"
#include "production/db/OrderDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace vc;

namespace {

const QStringList kOrders{"0010230394400101", "0010230394400201", "0010230394400301", "0010230394400501",
                          "0010230394409999"};

void runLookups(benchmark::State &state, OrderDatabase &db)
{
    // The connection is made before timing: start-up does the same.
    if (QCoro::waitFor(db.open()).failed()) {
        state.SkipWithError("database not reachable");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        const LookupResult r = QCoro::waitFor(db.lookup(kOrders[i++ % kOrders.size()], QStringLiteral("MXC_BESTELREF")));
        if (r.failed()) {
            state.SkipWithError(qPrintable(r.detail));
            return;
        }
        benchmark::DoNotOptimize(r.rows.size());
    }
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OrderLookupSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    QString error;
    const QString file = dir.filePath("production.db");
    if (!ensureSqliteDatabase(file, QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/production.sql"), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    OrderDatabase db;
    db.setConnection(ConnectionParams::of(QStringLiteral("QSQLITE"), file));
    runLookups(state, db);
}
BENCHMARK(BM_OrderLookupSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OrderLookupPostgresOdbc(benchmark::State &state)
{
    const QString port = qEnvironmentVariable("VELOCON_TEST_PG_PORT");
    if (port.isEmpty() || !QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        state.SkipWithError("no PostgreSQL test server (scripts/pg-test-server.sh) or no ODBC driver");
        return;
    }
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath("setings.ini");
    const QString connection =
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3")
            .arg(port, qEnvironmentVariable("VELOCON_TEST_PG_DB"), qEnvironmentVariable("VELOCON_TEST_PG_USER"));
    {
        IniFile ini(settingsPath);
        ini.beginBatch();
        ini.writeString(QStringLiteral("Database"), QStringLiteral("Driver"), QStringLiteral("ODBC"));
        ini.writeString(QStringLiteral("Database"), QStringLiteral("ConnectionString"), connection);
        ini.writeString(QStringLiteral("Database"), QStringLiteral("PasswordFile"),
                        qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE"));
        ini.commit();
    }
    QString error;
    const auto settings = DatabaseSettings::read(settingsPath, dir.path(), &error);
    const auto params = settings ? connectionParams(*settings, &error) : std::nullopt;
    if (!params) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // The table as the tests leave it, or the sample's when the server is new.
    {
        QSqlDatabase fixture = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench-fixture"));
        QFile pw(qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE"));
        pw.open(QIODevice::ReadOnly);
        fixture.setDatabaseName(connection + QStringLiteral(";PWD=") + QString::fromUtf8(pw.readLine()).trimmed());
        if (fixture.open() && !fixture.tables().contains(QStringLiteral("Kenmerken")))
            runSqlScript(QStringLiteral("bench-fixture"), QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/production.sql"),
                         &error);
        fixture.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fixture"));
    OrderDatabase db;
    db.setConnection(*params);
    runLookups(state, db);
}
BENCHMARK(BM_OrderLookupPostgresOdbc)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

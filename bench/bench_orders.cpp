// Order lookups in the production database: the latency of one lookup as the query window runs it (handed to
// the database thread, awaited on the window thread) and how many lookups a second that gives. Against the
// sample SQLite database always, and against PostgreSQL when the test server's variables are
// set (eval "$(bash scripts/pg-test-server.sh start)"), through ODBC and through Qt's own driver.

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

// state.range(0): 0 through ODBC, 1 through Qt's own PostgreSQL driver.
void BM_OrderLookupPostgres(benchmark::State &state)
{
    const bool odbc = state.range(0) == 0;
    const QString port = qEnvironmentVariable("VELOCON_TEST_PG_PORT");
    if (port.isEmpty() || !QSqlDatabase::isDriverAvailable(odbc ? QStringLiteral("QODBC") : QStringLiteral("QPSQL"))) {
        state.SkipWithError("no PostgreSQL test server (scripts/pg-test-server.sh) or no driver");
        return;
    }
    state.SetLabel(odbc ? "ODBC" : "QPSQL");
    const QString pwFile = qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE");
    const QString dbName = qEnvironmentVariable("VELOCON_TEST_PG_DB");
    const QString user = qEnvironmentVariable("VELOCON_TEST_PG_USER");
    const QString connection = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3")
                                   .arg(port, dbName, user);
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath("setings.ini");
    {
        const QString sec = QStringLiteral("Database");
        IniFile ini(settingsPath);
        ini.beginBatch();
        if (odbc) {
            ini.writeString(sec, QStringLiteral("Driver"), QStringLiteral("ODBC"));
            ini.writeString(sec, QStringLiteral("ConnectionString"), connection);
        } else {
            ini.writeString(sec, QStringLiteral("Driver"), QStringLiteral("PSQL"));
            ini.writeString(sec, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
            ini.writeString(sec, QStringLiteral("Port"), port);
            ini.writeString(sec, QStringLiteral("Database"), dbName);
            ini.writeString(sec, QStringLiteral("User"), user);
        }
        ini.writeString(sec, QStringLiteral("PasswordFile"), pwFile);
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
        QFile pw(pwFile);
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
BENCHMARK(BM_OrderLookupPostgres)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

// The order database against the sample SQLite database and a real PostgreSQL server reached through
// ODBC; the query window's retry rules and TO numbers; a server that never answers.
//
// The PostgreSQL cases need the throw-away server that scripts/test.sh starts (scripts/pg-test-server.sh):
// without it they are skipped and say so.

#include "common/DiagnosticLog.h"
#include "common/IniFile.h"
#include "production/db/DatabaseSettings.h"
#include "production/db/OrderDatabase.h"
#include "production/db/OrderQuery.h"
#include "production/db/ResultStore.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

using namespace vc;

namespace {

// Both the SQLite file and the PostgreSQL fixture are filled from this one script, so the same
// expected values hold for every backend.
const QString kScript = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/production.sql");

// Values an order system could well hold, and text that would change the statement if it were spliced in.
const QString kHostileOrder = QStringLiteral("0'; DROP TABLE \"Kenmerken\"; --");
// Spliced into the statement, the OR part would be true for every row and the lookup would return
// many; passed as a bound value it matches just the one row that initTestCase() adds.
const QString kHostileCharacteristic = QStringLiteral("MXC_BESTELREF' OR '1'='1");
const QString kHostileValue = QStringLiteral("O'Brien \"quoted\"; SELECT 1 --");

// Sets the permissions explicitly because the ones a new file gets depend on the umask, and the
// password file rules under test look at them. As QVERIFY only leaves this helper, the calling
// test goes on after a failure.
void writeFile(const QString &path, const QByteArray &data, QFile::Permissions perms)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    QVERIFY(f.setPermissions(perms));
}

// Binds the row by position, so it must hold four values in the order of the column list. Failure
// is returned with the driver's text for the caller to verify. The query object dies on return,
// which lets the caller remove the connection afterwards.
bool insertRow(const QString &connection, const QStringList &row, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(QStringLiteral("INSERT INTO \"Kenmerken\" (\"ProduktieNr\", \"Kenmerk\", \"Waarde\", \"OrderNr\") "
                             "VALUES (?, ?, ?, ?)"));
    for (const QString &v : row)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// Answers the query window from a script, one answer per lookup.
class ScriptedSource final : public OrderSource
{
public:
    // Taken from the front, one for each lookup. Once the script has run out, a lookup gets a
    // default LookupResult.
    std::deque<LookupResult> answers;
    bool enabled = true;
    int asked = 0;
    // To release a held lookup, first set this to false and then notify released: the waiting
    // lookup checks this flag again when it is woken.
    bool hold = false; // answers only once released
    Notifier released;
    QStringList asks;  // "order/characteristic" per lookup

    // With value and reference both empty the result is NotFound without rows; with either one
    // given it is Found with a single row of two columns. value("") in a retry script thus stands
    // for an order the database does not know.
    static LookupResult value(const QString &v, const QString &orderRef = QString())
    {
        LookupResult r;
        r.status = v.isEmpty() && orderRef.isEmpty() ? LookupResult::Status::NotFound : LookupResult::Status::Found;
        if (r.status == LookupResult::Status::Found)
            r.rows.append({v, orderRef});
        return r;
    }
    static LookupResult failure()
    {
        LookupResult r;
        r.status = LookupResult::Status::Failed;
        r.detail = QStringLiteral("scripted failure");
        return r;
    }

    bool isEnabled() const override { return enabled; }
    QCoro::Task<LookupResult> open(StopToken) override { co_return LookupResult{}; }
    // The strings come by value because the coroutine still needs them after it has been
    // suspended. The lookup is counted and noted before the wait, so a test can see that it has
    // begun while its answer is held back.
    QCoro::Task<LookupResult> lookup(QString order, QString characteristic, StopToken stop) override
    {
        ++asked;
        asks.append(order + u'/' + characteristic);
        if (hold)
            co_await waitFor([this] { return !hold; }, 60000, &released, stop);
        // The answer is copied before it is popped, since popping destroys the front element.
        LookupResult r = answers.empty() ? LookupResult{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return r;
    }
};

// An ODBC connection to a server that takes the connection and never answers, with a minute's time limit.
ConnectionParams muteServerParams(const QTcpServer &mute)
{
    // The port is the one the listener was given, so the server must be listening before this is
    // called.
    ConnectionParams p = ConnectionParams::of(
        "QODBC", QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=x;UID=y")
                     .arg(mute.serverPort()));
    // Far longer than the waits in the tests that use it, so a lookup that ends within those waits
    // has not ended by its time limit.
    p.timeoutMs = 60000;
    return p;
}

} // namespace

// Runs in three groups: lookups against real databases, rules of the query window against a
// scripted source, and failures and settings. initTestCase() fills the databases once and the
// tests share them. A test must not add rows to Kenmerken or remove any, because cleanupTestCase()
// counts them at the end.
class TestOrderDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void lookupReturnsPlainValues_data();
    void lookupReturnsPlainValues();
    void retriesAgainstTheDatabase_data();
    void retriesAgainstTheDatabase();
    void toNumberFromTheOrderReference_data();
    void toNumberFromTheOrderReference();

    void retryRules_data();
    void retryRules();
    void toNumberRule_data();
    void toNumberRule();
    void disabledLookupChangesNothing();
    void secondClickWhileLookingUpDoesNothing();
    void testButtons();
    void callerStoppedWhileLookingUp_data();
    void callerStoppedWhileLookingUp();

    void muteServerFailsWithinTheLimit();
    void newSettingsEndAWaitingLookup();
    void databaseGoneWhileALookupWaits();
    void unreachableDatabaseReportsError_data();
    void unreachableDatabaseReportsError();
    void refusedLoginIsInTheDiagnosticLog_data();
    void refusedLoginIsInTheDiagnosticLog();
    void noPasswordInAnyFile_data();
    void noPasswordInAnyFile();
    void connectionsAreNamedByTheirFields_data();
    void connectionsAreNamedByTheirFields();
    void settings_data();
    void settings();
    void startUpConfiguration();

private:
    void addBackendColumn();
    // Set up for the row's backend, or skip.
    std::unique_ptr<OrderDatabase> database(const QString &backend);

    // Shared by all tests and gone with the object. It holds the sample database, the settings
    // files and the password files, so a test that adds a file needs a name of its own; absent.db
    // and none.ini must stay absent.
    QTemporaryDir m_dir;
    QString m_sqliteFile;
    // True only after the fixture is loaded completely; until then m_pgWhyNot carries the text
    // that the skipped cases print.
    bool m_pg = false;
    QString m_pgWhyNot;
    QString m_pgSettings;       // a setings.ini that reaches the PostgreSQL test server through ODBC
    QString m_pgNativeSettings; // ... and one through Qt's own PostgreSQL driver
    QString m_pgConnection;     // the test server through ODBC, without the password
    QString m_pgPassword;       // the test server's own account
};

// Prepares SQLite first, because that part has to work everywhere. Whatever is lacking for
// PostgreSQL (the server, the ODBC driver, a connection) returns early or leaves m_pg false with a
// reason, so those cases are skipped and the rest still run.
void TestOrderDatabase::initTestCase()
{
    // The sample database as the program makes it on first use, plus the hostile rows.
    m_sqliteFile = m_dir.filePath("production.db");
    QString error;
    QVERIFY2(ensureSqliteDatabase(m_sqliteFile, kScript, &error), qPrintable(error));
    QVERIFY(ensureSqliteDatabase(m_sqliteFile, kScript, &error)); // there already: left alone
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture-sqlite");
        db.setDatabaseName(m_sqliteFile);
        QVERIFY(db.open());
        QVERIFY2(insertRow("fixture-sqlite", {kHostileOrder, kHostileCharacteristic, kHostileValue, "VO2026'7;--"},
                           &error),
                 qPrintable(error));
        db.close();
    }
    // Every QSqlDatabase copy and every query on it must be gone before the connection is removed,
    // otherwise Qt warns that it is still in use. The block above exists to end the life of db in
    // time.
    QSqlDatabase::removeDatabase("fixture-sqlite");

    const QString port = qEnvironmentVariable("VELOCON_TEST_PG_PORT");
    const QString pwFile = qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE");
    if (port.isEmpty() || pwFile.isEmpty()) {
        m_pgWhyNot = "no PostgreSQL test server: start one with `eval \"$(bash scripts/pg-test-server.sh start)\"` "
                     "(scripts/test.sh does)";
        return;
    }
    if (!QSqlDatabase::isDriverAvailable("QODBC")) {
        m_pgWhyNot = "Qt's ODBC driver (libqt6sql6-odbc) is not installed";
        return;
    }
    // Holds no password. This string goes into a settings file, and a password inside a
    // ConnectionString is refused there; the password travels by PasswordFile instead.
    const QString connection = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3")
                                   .arg(port, qEnvironmentVariable("VELOCON_TEST_PG_DB"),
                                        qEnvironmentVariable("VELOCON_TEST_PG_USER"));
    m_pgConnection = connection;
    m_pgSettings = m_dir.filePath("pg-setings.ini");
    {
        IniFile ini(m_pgSettings);
        // From here the writes are collected, and commit() stores them together and tells whether
        // that worked.
        ini.beginBatch();
        ini.writeString("Database", "Driver", "ODBC");
        ini.writeString("Database", "ConnectionString", connection);
        ini.writeString("Database", "PasswordFile", pwFile);
        ini.writeInteger("Database", "TimeoutMs", 5000);
        QVERIFY(ini.commit());
    }
    // No TimeoutMs in this file: the driver settings then run with the default of 5000 ms, the
    // same limit the ODBC file states outright.
    m_pgNativeSettings = m_dir.filePath("psql-setings.ini");
    {
        IniFile ini(m_pgNativeSettings);
        ini.beginBatch();
        ini.writeString("Database", "Driver", "PSQL");
        ini.writeString("Database", "Host", "127.0.0.1");
        ini.writeString("Database", "Port", port);
        ini.writeString("Database", "Database", qEnvironmentVariable("VELOCON_TEST_PG_DB"));
        ini.writeString("Database", "User", qEnvironmentVariable("VELOCON_TEST_PG_USER"));
        ini.writeString("Database", "PasswordFile", pwFile);
        QVERIFY(ini.commit());
    }
    // The fixture: the sample script and the hostile rows, on a connection of this thread.
    QFile pw(pwFile);
    QVERIFY(pw.open(QIODevice::ReadOnly));
    // Only the first line counts, and trimming takes off its line end, which would otherwise
    // become part of the password.
    m_pgPassword = QString::fromUtf8(pw.readLine()).trimmed();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "fixture-pg");
        db.setDatabaseName(connection + ";PWD=" + m_pgPassword);
        // A server that cannot be reached is a reason to skip, not a failure. Errors after a
        // successful log-in do fail, as the fixture would then be incomplete.
        if (!db.open()) {
            m_pgWhyNot = "PostgreSQL test server not reachable through ODBC: " + db.lastError().text();
        } else {
            // The server may still have the table from an earlier run, and rows left in it would
            // change what the lookups find and the final count.
            QSqlQuery(db).exec("DROP TABLE IF EXISTS \"Kenmerken\"");
            QVERIFY2(runSqlScript("fixture-pg", kScript, &error), qPrintable(error));
            QVERIFY2(insertRow("fixture-pg", {kHostileOrder, kHostileCharacteristic, kHostileValue, "VO2026'7;--"},
                               &error),
                     qPrintable(error));
            // Set last, so no case runs on a half loaded table.
            m_pg = true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture-pg");
}

// The count is 31 on both backends: 30 rows from the script and the one that insertRow() added. A
// dropped table would make the query fail and a repeated load would raise the number. The
// comparison is with text because value() returns a string.
void TestOrderDatabase::cleanupTestCase()
{
    if (m_pg) {
        // Neither table went anywhere.
        auto db = database("postgres");
        QCOMPARE(QCoro::waitFor(db->query("SELECT COUNT(*) FROM \"Kenmerken\"", {})).value(), QStringLiteral("31"));
    }
    auto db = database("sqlite");
    QCOMPARE(QCoro::waitFor(db->query("SELECT COUNT(*) FROM \"Kenmerken\"", {})).value(), QStringLiteral("31"));
}

void TestOrderDatabase::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

// Returns null only for a PostgreSQL backend that cannot be used here, which the callers turn into
// a skip. A settings error ends the whole run through qFatal, since QVERIFY cannot leave a
// function that returns a value.
std::unique_ptr<OrderDatabase> TestOrderDatabase::database(const QString &backend)
{
    auto db = std::make_unique<OrderDatabase>();
    QString error;
    std::optional<DatabaseSettings> settings;
    if (backend.startsWith(u"postgres")) {
        // Both PostgreSQL backends need the fixture, which is loaded through ODBC; the native one
        // needs Qt's QPSQL driver on top of that.
        if (!m_pg || (backend == u"postgres-native" && !QSqlDatabase::isDriverAvailable("QPSQL")))
            return nullptr;
        settings = DatabaseSettings::read(backend == u"postgres" ? m_pgSettings : m_pgNativeSettings, m_dir.path(),
                                          &error);
    } else {
        // There is no none.ini, so the defaults apply: SQLite with production.db in the given
        // folder, which is the very file that initTestCase() filled.
        settings = DatabaseSettings::read(m_dir.filePath("none.ini"), m_dir.path(), &error);
    }
    if (!settings)
        qFatal("%s", qPrintable(error));
    const std::optional<ConnectionParams> params = connectionParams(*settings, &error);
    if (!params)
        qFatal("%s", qPrintable(error));
    db->setConnection(*params);
    return db;
}

// A macro because QSKIP has to return from the test itself and the test needs the variables
// declared here. When m_pg is true and there is still no database, the missing native driver is
// the one cause left, so the text follows from m_pg.
#define BACKEND_OR_SKIP(db)                                                                                       \
    QFETCH(QString, backend);                                                                                     \
    auto db = database(backend);                                                                                  \
    if (!db)                                                                                                      \
        QSKIP(qPrintable(m_pg ? QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql) is not installed")   \
                              : m_pgWhyNot));

void TestOrderDatabase::lookupReturnsPlainValues_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("characteristic");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("orderRef");

    for (const char *backend : {"sqlite", "postgres", "postgres-native"}) {
        // Hands back the address of the row, because a lambda with a deduced return type would
        // drop the reference and try to copy the row object. Each use therefore starts with a
        // star.
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(QString("%1: %2").arg(backend, name))); };
        const int found = int(LookupResult::Status::Found);
        const int notFound = int(LookupResult::Status::NotFound);
        *row("code") << backend << "0010230394400201" << "MXC_BESTELREF" << found << "MXC.DV22" << "VO2026100201";
        *row("Pelmo unit reference") << backend << "0010230394400501" << "PURCHASE_REF" << found
                                     << "HVEP-PEL-12008-000002" << "VO2026100501";
        *row("unknown order") << backend << "0010230394409999" << "MXC_BESTELREF" << notFound << "" << "";
        *row("characteristic the order lacks") << backend << "0010230394400201" << "MXC_VOEDING" << notFound << ""
                                               << "";
        *row("quotes and SQL text") << backend << kHostileOrder << kHostileCharacteristic << found << kHostileValue
                                    << "VO2026'7;--";
        *row("injection attempt finds nothing") << backend << "' OR '1'='1" << "MXC_BESTELREF" << notFound << ""
                                                << "";
        *row("comparison is exact") << backend << "0010230394400201 " << "MXC_BESTELREF" << notFound << "" << "";
    }
}

// Checks failed() first, so a database error is reported with its own detail and not as a mere
// difference in status.
void TestOrderDatabase::lookupReturnsPlainValues()
{
    BACKEND_OR_SKIP(db);
    QFETCH(QString, order);
    QFETCH(QString, characteristic);
    QFETCH(int, status);
    QFETCH(QString, value);
    QFETCH(QString, orderRef);
    const LookupResult r = QCoro::waitFor(db->lookup(order, characteristic));
    QVERIFY2(!r.failed(), qPrintable(r.detail));
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.value(), value);
    QCOMPARE(r.orderReference(), orderRef);
    // Exactly one row when found: this is what would notice a condition that matches more than the
    // one order and characteristic.
    QCOMPARE(r.rows.size(), status == int(LookupResult::Status::Found) ? 1 : 0);
}

// The number of lookups is checked as well as the text, because an empty answer alone does not
// tell whether the query gave up at once or after all its tries.
void TestOrderDatabase::retriesAgainstTheDatabase_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("characteristic");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("lookups");

    for (const char *backend : {"sqlite", "postgres", "postgres-native"}) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(QString("%1: %2").arg(backend, name))); };
        *row("code at once") << backend << "0010230394400101" << int(LookupKind::ConfigCode) << "MXC_BESTELREF"
                             << "MXC.SO14" << 1;
        *row("code not found: three tries") << backend << "0010230394409999" << int(LookupKind::ConfigCode)
                                            << "MXC_BESTELREF" << "" << 3;
        *row("supply") << backend << "0010230394400102" << int(LookupKind::Supply) << "MXC_VOEDING" << "ja" << 1;
        *row("empty type: five tries") << backend << "0010230394400203" << int(LookupKind::Type) << "DVN_TYPE" << ""
                                       << 5;
    }
}

void TestOrderDatabase::retriesAgainstTheDatabase()
{
    BACKEND_OR_SKIP(db);
    QFETCH(QString, order);
    QFETCH(int, kind);
    QFETCH(QString, characteristic);
    QFETCH(QString, taken);
    QFETCH(int, lookups);
    // Keeps working on *db, so it is declared after it and goes first.
    OrderQuery query(*db);
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    QCOMPARE(QCoro::waitFor(query.lookupWithRetries(order, characteristic, LookupKind(kind))), taken);
    QCOMPARE(query.lookupsRun(), lookups);
    // The window is shown while the lookups run and must be closed again when they are done,
    // whether or not a value was found.
    QVERIFY(!query.isShown());
    // An order that is not found is an ordinary answer. Only a failed lookup raises
    // connectionError.
    QCOMPARE(errors.count(), 0);
}

// The number is TO followed by what comes after the first six characters of the order reference.
// VO2026100201 gives TO100201. The reference of the hostile row is VO2026'7;--, whose remainder
// '7;-- is not accepted, so with TOAuto off the old number stays.
void TestOrderDatabase::toNumberFromTheOrderReference_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("toAuto");
    QTest::addColumn<QString>("toNumber");

    for (const char *backend : {"sqlite", "postgres", "postgres-native"}) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(QString("%1: %2").arg(backend, name))); };
        *row("12 characters") << backend << "0010230394400201" << true << "TO100201";
        *row("12 characters, TOAuto off") << backend << "0010230394400201" << false << "TO100201";
        *row("7 characters") << backend << "0010230394400202" << false << "TO1";
        *row("6 characters, TOAuto on") << backend << "0010230394400103" << true << "";
        *row("6 characters, TOAuto off") << backend << "0010230394400103" << false << "TO999999";
        *row("not found, TOAuto on") << backend << "0010230394409999" << true << "";
        *row("not found, TOAuto off") << backend << "0010230394409999" << false << "TO999999";
        *row("reference that cannot name a file") << backend << kHostileOrder << false << "TO999999";
    }
}

void TestOrderDatabase::toNumberFromTheOrderReference()
{
    BACKEND_OR_SKIP(db);
    QFETCH(QString, order);
    QFETCH(bool, toAuto);
    QFETCH(QString, toNumber);
    OrderQuery query(*db);
    // A number that no reference in the data leads to, so that replaced, emptied and kept can be
    // told apart afterwards.
    query.setToNumber("TO999999");
    query.setToAuto(toAuto);
    // The hostile order has its only row under the hostile characteristic; asking it for
    // MXC_BESTELREF would test the not-found case instead.
    query.setLookup(order, order == kHostileOrder ? kHostileCharacteristic : QStringLiteral("MXC_BESTELREF"));
    QCoro::waitFor(query.getWaarde());
    QCOMPARE(query.toNumber(), toNumber);
    QVERIFY(query.lookupButtonEnabled());
}

// How many tries there are, what is long enough and whether the last answer counts all depend on
// the kind. A code needs three characters: "ab" is turned down and "abc" is taken. The code's
// third lookup and the type's fifth do run, but their answers are not used; supply does take its
// third and the activator type its fifth.
void TestOrderDatabase::retryRules_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("answers"); // "!" is a failure
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("lookups");

    const int code = int(LookupKind::ConfigCode);
    const int supply = int(LookupKind::Supply);
    const int type = int(LookupKind::Type);
    QTest::newRow("code: second try") << code << QStringList{"ab", "MXC.DV22"} << "MXC.DV22" << 2;
    QTest::newRow("code: third answer not used") << code << QStringList{"", "ab", "MXC.DV22"} << "" << 3;
    QTest::newRow("code: three characters suffice") << code << QStringList{"abc"} << "abc" << 1;
    QTest::newRow("supply: third answer used") << supply << QStringList{"", "j", "ja"} << "ja" << 3;
    // The "ja" in fourth place is there to show that supply stops after three lookups and never
    // gets to it.
    QTest::newRow("supply: none") << supply << QStringList{"", "", "", "ja"} << "" << 3;
    QTest::newRow("type: fourth try") << type << QStringList{"", "", "", "T01"} << "T01" << 4;
    QTest::newRow("type: fifth answer not used") << type << QStringList{"", "", "", "", "T01"} << "" << 5;
    QTest::newRow("activator type: fifth answer used") << int(LookupKind::ActivatorType)
                                                       << QStringList{"", "", "", "", "ACT-24"} << "ACT-24" << 5;
    QTest::newRow("activator type: none") << int(LookupKind::ActivatorType) << QStringList{"", "", "", "", ""} << ""
                                          << 5;
    // A failure is not an empty answer: T01 is waiting in the script, but no second lookup is
    // made.
    QTest::newRow("failure ends the tries") << type << QStringList{"!", "T01"} << "" << 1;
}

void TestOrderDatabase::retryRules()
{
    QFETCH(int, kind);
    QFETCH(QStringList, answers);
    QFETCH(QString, taken);
    QFETCH(int, lookups);
    ScriptedSource source;
    for (const QString &a : answers)
        source.answers.push_back(a == u"!" ? ScriptedSource::failure() : ScriptedSource::value(a));
    OrderQuery query(source);
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    QCOMPARE(QCoro::waitFor(query.lookupWithRetries("0010230394400101", "X", LookupKind(kind))), taken);
    QCOMPARE(source.asked, lookups);
    // One message for a failure and none for any number of empty answers. The text is looked at
    // only if there is a message, as first() needs a non-empty list.
    QCOMPARE(errors.count(), answers.contains("!") ? 1 : 0);
    if (!errors.isEmpty())
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Error while connecting"));
    QVERIFY(!query.isShown());
}

// Characters 7 to 12 of the reference form the number, so VO2026123456XYZ gives TO123456 and the
// single character left in VO20267 gives TO7. If nothing usable is left, toAuto decides: on
// empties the number, off keeps the current one. A remainder such as ../x counts as unusable,
// because the number goes into a file name.
void TestOrderDatabase::toNumberRule_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("toAuto");
    QTest::addColumn<QString>("expected");

    QTest::newRow("12: last six") << "TO1" << "VO2026123456" << false << "TO123456";
    QTest::newRow("longer: characters 7..12") << "" << "VO2026123456XYZ" << true << "TO123456";
    QTest::newRow("7: one character") << "" << "VO20267" << true << "TO7";
    QTest::newRow("6, auto: emptied") << "TO1" << "VO2026" << true << "";
    QTest::newRow("6, no auto: kept") << "TO1" << "VO2026" << false << "TO1";
    QTest::newRow("path in it, auto") << "TO1" << "VO2026../x" << true << "";
    QTest::newRow("path in it, no auto") << "TO1" << "VO2026..\\x" << false << "TO1";
}

void TestOrderDatabase::toNumberRule()
{
    QFETCH(QString, current);
    QFETCH(QString, reference);
    QFETCH(bool, toAuto);
    QFETCH(QString, expected);
    QCOMPARE(nextToNumber(current, reference, toAuto), expected);
}

void TestOrderDatabase::disabledLookupChangesNothing()
{
    // Operating modes without the database: nothing is asked, nothing changes, nobody is told.
    OrderDatabase db;
    db.setEnabled(false);
    // This file does not exist, so any attempt to connect would fail and show up in the error
    // count.
    db.setConnection(ConnectionParams::of("QSQLITE", m_dir.filePath("absent.db")));
    OrderQuery query(db);
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    // Result and number are set beforehand, because a lookup that silently cleared them would go
    // unnoticed if they were empty already.
    query.setResult("kept");
    query.setToNumber("TO123456");
    QCoro::waitFor(query.getWaarde());
    QCOMPARE(query.result(), QStringLiteral("kept"));
    QCOMPARE(query.toNumber(), QStringLiteral("TO123456"));
    QCOMPARE(query.lookupsRun(), 0);
    QCOMPARE(QCoro::waitFor(query.lookupWithRetries("0010230394400101", "MXC_BESTELREF", LookupKind::ConfigCode)),
             QString());
    QCOMPARE(errors.count(), 0);
    // A direct lookup reports Disabled and not Failed, which is how a caller tells a switched-off
    // database from a broken one.
    QCOMPARE(QCoro::waitFor(db.lookup("0010230394400101", "MXC_BESTELREF")).status, LookupResult::Status::Disabled);
}

void TestOrderDatabase::secondClickWhileLookingUpDoesNothing()
{
    ScriptedSource source;
    source.hold = true;
    source.answers.push_back(ScriptedSource::value("MXC.DV22", "VO2026100201"));
    OrderQuery query(source);
    // The task starts at once and runs up to the held answer inside this call, so the button is
    // already disabled on the next line.
    auto first = query.getWaarde();
    QVERIFY(!first.isReady());
    QVERIFY(!query.lookupButtonEnabled());
    // Finished as soon as it returns, without having asked the source; asked stays at 1.
    auto second = query.getWaarde();
    QVERIFY(second.isReady());
    QCOMPARE(source.asked, 1);
    source.hold = false;
    // Must come after hold is cleared: the waiting lookup tests the flag when notified and would
    // otherwise go on waiting.
    source.released.notify();
    QVERIFY(QTest::qWaitFor([&] { return first.isReady(); }, 5000));
    QCOMPARE(query.result(), QStringLiteral("MXC.DV22"));
    QCOMPARE(query.toNumber(), QStringLiteral("TO100201"));
    QVERIFY(query.lookupButtonEnabled());
}

// The caller of a lookup stops (a rescan) or goes away while the database is still answering: it gets
// nothing at once and the window closes; the lookup in flight is the window's and ends on its own.
void TestOrderDatabase::callerStoppedWhileLookingUp_data()
{
    QTest::addColumn<bool>("callerGone");
    QTest::newRow("caller stopped") << false;
    QTest::newRow("caller gone") << true;
}

void TestOrderDatabase::callerStoppedWhileLookingUp()
{
    QFETCH(bool, callerGone);
    ScriptedSource source;
    source.hold = true;
    source.answers.push_back(ScriptedSource::value("MXC.DV22", "VO2026100201"));
    OrderQuery query(source);
    // Held by pointer so that one case can destroy it in the middle of a lookup.
    auto caller = std::make_unique<OpScope>();
    std::optional<QString> got;
    // The coroutine uses the captures of this lambda after it has been suspended, so the lambda is
    // kept in a variable that lives until the end of the test. The token comes by value for the
    // same reason.
    auto ask = [&](StopToken stop) -> QCoro::Task<void> {
        got = co_await query.lookupWithRetries("0010230394400201", "MXC_BESTELREF", LookupKind::ConfigCode, stop);
    };
    // The task is not kept; the coroutine goes on without it and reports through got. It has
    // reached the held lookup when this call returns.
    ask(caller->token());
    QVERIFY(query.isShown());
    QCOMPARE(source.asked, 1);

    if (callerGone) {
        caller.reset();
        QVERIFY(got.has_value()); // within the scope's end, not later
    } else {
        // Unlike the end of the scope, a stop is allowed to reach the caller through the event
        // loop, hence the wait.
        caller->stop();
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
    }
    QCOMPARE(*got, QString());
    QVERIFY(!query.isShown());
    QCOMPARE(source.asked, 1);

    source.hold = false;
    source.released.notify();
    // The late answer still arrives in the window's own result and enables the button, but it must
    // neither show the window again nor start another lookup.
    QVERIFY(QTest::qWaitFor([&] { return query.result() == QStringLiteral("MXC.DV22"); }, 5000));
    QVERIFY(query.lookupButtonEnabled());
    QVERIFY(!query.isShown());
    QCOMPARE(source.asked, 1);
}

// Goes through both test buttons with the database off, answering and failing. Off, each one
// empties the TO number and asks nothing, which is why the number is set again before every press.
void TestOrderDatabase::testButtons()
{
    ScriptedSource source;
    OrderQuery query(source);
    query.setToNumber("TO123456");
    query.setLookup("0010230394400201", "MXC_BESTELREF");

    source.enabled = false;
    QCoro::waitFor(query.testCurrentLookup());
    QCOMPARE(query.toNumber(), QString());
    query.setToNumber("TO123456");
    QCoro::waitFor(query.testDesignLookup());
    QCOMPARE(query.toNumber(), QString());
    QCOMPARE(source.asked, 0);

    source.enabled = true;
    query.setToNumber("TO123456");
    // Used in this order: the first for the current lookup, the second for the design lookup.
    source.answers = {ScriptedSource::value("MXC.DV22", "VO2026100201"), ScriptedSource::value("1200", "VO2026100001")};
    QCoro::waitFor(query.testCurrentLookup());
    QCOMPARE(query.result(), QStringLiteral("MXC.DV22"));
    QCOMPARE(query.toNumber(), QStringLiteral("TO123456")); // only the real lookup sets it
    QVERIFY(query.lookupButtonEnabled());
    query.setResult(QString());
    QCoro::waitFor(query.testDesignLookup());
    // The design lookup puts its answer in the rows and leaves the result alone, which was emptied
    // just before to show that.
    QCOMPARE(query.rows(), (QList<QStringList>{{"1200", "VO2026100001"}}));
    QCOMPARE(query.result(), QString());
    // The first request uses what setLookup() was given; the second has an order and
    // characteristic of its own.
    QCOMPARE(source.asks, (QStringList{"0010230394400201/MXC_BESTELREF", "0010230394400001/LOW_PROD_LENGTE"}));

    // A failure: the box, and the lookup button stays disabled until the window closes.
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    source.answers = {ScriptedSource::failure()};
    QCoro::waitFor(query.testCurrentLookup());
    QCOMPARE(errors.count(), 1);
    QVERIFY(!query.lookupButtonEnabled());
}

void TestOrderDatabase::muteServerFailsWithinTheLimit()
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        QSKIP("Qt's ODBC driver (libqt6sql6-odbc) is not installed");
    // Takes the connection and never says a word.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    // Keeps the accepted sockets open, so the driver goes on waiting for a reply to its log-in.
    // Deleting them later is what lets it out.
    QList<QTcpSocket *> accepted;
    connect(&mute, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *s = mute.nextPendingConnection())
            accepted.append(s);
    });

    const QString settingsPath = m_dir.filePath("mute-setings.ini");
    {
        IniFile ini(settingsPath);
        ini.beginBatch();
        ini.writeString("Database", "Driver", "ODBC");
        ini.writeString("Database", "ConnectionString",
                        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=mto;UID=velocon")
                            .arg(mute.serverPort()));
        ini.writeInteger("Database", "TimeoutMs", 1500);
        QVERIFY(ini.commit());
    }
    QString error;
    const auto settings = DatabaseSettings::read(settingsPath, m_dir.path(), &error);
    QVERIFY2(settings, qPrintable(error));
    const auto params = connectionParams(*settings, &error);
    QVERIFY2(params, qPrintable(error));
    // The limit is counted on the program clock, so how busy this machine is decides nothing.
    ManualClock clock;
    ScopedClock scope(&clock);
    OrderDatabase db;
    db.setConnection(*params);
    OrderQuery query(db);
    QSignalSpy errors(&query, &OrderQuery::connectionError);

    // The window's 10 ms timer, on the same clock.
    Timer beat;
    beat.setInterval(10);
    int beats = 0;
    connect(&beat, &Timer::timeout, this, [&] { ++beats; });
    beat.start();

    query.setLookup("0010230394400201", "MXC_BESTELREF");
    // Starts at 0 on the manual clock, so the limit of 1500 ms falls exactly at 1500.
    auto lookup = query.getWaarde();
    // The worker is in the driver's log-in once the server has its connection, and this thread is not: it
    // took that connection while the lookup waited.
    QVERIFY2(QTest::qWaitFor([&] { return !accepted.isEmpty(); }, 30000), "the driver never reached the listener");
    QVERIFY(!lookup.isReady());
    // Up to the limit nothing is reported and the window keeps its beat.
    clock.advance(1499);
    QVERIFY(!lookup.isReady());
    QCOMPARE(errors.count(), 0);
    QCOMPARE(beats, 149);
    // At the limit the lookup fails, with the driver still stuck in the log-in.
    clock.advance(1);
    // The wait runs in real time and only gives the event loop a chance to deliver the failure.
    // The manual clock stays at 1500.
    QVERIFY(QTest::qWaitFor([&] { return lookup.isReady(); }, 5000));
    QCOMPARE(beats, 150);
    beat.stop();

    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Error while connecting"));
    QCOMPARE(query.result(), QString());
    QVERIFY(!query.lookupButtonEnabled()); // until the window is closed
    query.close();
    QVERIFY(query.lookupButtonEnabled());

    // The stuck worker ends once its server goes away, and the next lookup gets a fresh one.
    QCOMPARE(db.abandonedWorkers(), 1);
    // Closing the server's end of the connection makes the log-in fail in the driver, after which
    // the worker can finish. Real time is needed for that, hence the generous wait.
    qDeleteAll(accepted);
    mute.close();
    QTRY_COMPARE_WITH_TIMEOUT(db.abandonedWorkers(), 0, 30000);
    db.setConnection(ConnectionParams::of("QSQLITE", m_sqliteFile));
    QCOMPARE(QCoro::waitFor(db.lookup("0010230394400201", "MXC_BESTELREF")).value(), QStringLiteral("MXC.DV22"));
}

void TestOrderDatabase::newSettingsEndAWaitingLookup()
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        QSKIP("Qt's ODBC driver (libqt6sql6-odbc) is not installed");
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    const ConnectionParams p = muteServerParams(mute);
    // The program clock stands still: only the new settings can end the wait.
    ManualClock clock;
    ScopedClock scope(&clock);
    OrderDatabase db;
    db.setConnection(p);
    auto waiting = db.lookup("0010230394400201", "MXC_BESTELREF");
    // Once the listener has a connection the worker is inside the driver, so the new settings
    // really do meet a lookup that is under way.
    QVERIFY(QTest::qWaitFor([&] { return mute.hasPendingConnections(); }, 10000));
    QVERIFY(!waiting.isReady());

    db.setConnection(ConnectionParams::of("QSQLITE", m_sqliteFile));
    QVERIFY(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
    // No program time has passed, which proves that the lookup ended because of setConnection()
    // and not by its minute's limit.
    QCOMPARE(clock.nowMs(), 0);
    QVERIFY(QCoro::waitFor(waiting).failed());
    // The new settings work while the old worker may still be stuck, so the lookup cannot depend
    // on that thread.
    QCOMPARE(QCoro::waitFor(db.lookup("0010230394400201", "MXC_BESTELREF")).value(), QStringLiteral("MXC.DV22"));
    // Dropping the listener and its connection ends the driver's log-in, so the abandoned worker
    // can be waited for before the database goes.
    mute.close();
    delete mute.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(db.abandonedWorkers(), 0, 30000);
}

// The database goes (its window closes) while a lookup waits for the stuck driver: the lookup ends as it
// goes, not at its time limit, and nothing of it runs afterwards.
void TestOrderDatabase::databaseGoneWhileALookupWaits()
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        QSKIP("Qt's ODBC driver (libqt6sql6-odbc) is not installed");
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    const ConnectionParams p = muteServerParams(mute);
    ManualClock clock;
    ScopedClock scope(&clock);
    // Held by pointer, so it can be destroyed while the task that waits on it lives on.
    auto db = std::make_unique<OrderDatabase>();
    db->setConnection(p);
    auto waiting = db->lookup("0010230394400201", "MXC_BESTELREF");
    QVERIFY(QTest::qWaitFor([&] { return mute.hasPendingConnections(); }, 10000));
    QVERIFY(!waiting.isReady());

    // Has to be registered before the reset that causes the message. It also demands it: the test
    // fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "production database: a request still blocks in the driver at exit");
    db.reset();
    // Checked with no event loop in between: the waiting lookup has to be finished inside the
    // destructor.
    QVERIFY(waiting.isReady());
    QVERIFY(QCoro::waitFor(waiting).failed());
    // Delivers whatever is still queued and then moves the clock past the time limit. An event or
    // timer left behind by the destroyed database would run here and touch freed memory.
    QCoreApplication::sendPostedEvents();
    clock.advance(p.timeoutMs);
    mute.close();
    delete mute.nextPendingConnection();
}

void TestOrderDatabase::unreachableDatabaseReportsError_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why"); // the operator's line under "Error while connecting" starts so
    QTest::newRow("SQLite file missing") << "QSQLITE" << "absent.db" << "The [Database] settings";
    QTest::newRow("no server on the port") << "QODBC"
                                           << "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=y"
                                           << "The database server reported an error";
    QTest::newRow("driver not installed") << "QNOSUCHDRIVER" << "x" << "The database driver is not installed";
}

void TestOrderDatabase::unreachableDatabaseReportsError()
{
    QFETCH(QString, driver);
    QFETCH(QString, name);
    QFETCH(QString, why);
    // Only a missing ODBC driver is a reason to skip. QNOSUCHDRIVER is never available, and that
    // is the very case its row tests.
    if (!QSqlDatabase::isDriverAvailable(driver) && driver == u"QODBC")
        QSKIP("Qt's ODBC driver (libqt6sql6-odbc) is not installed");
    OrderDatabase db;
    ConnectionParams p = ConnectionParams::of(driver, driver == u"QSQLITE" ? m_dir.filePath(name) : name);
    p.timeoutMs = 3000;
    db.setConnection(p);
    OrderQuery query(db);
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    query.setResult(QString());
    query.setToNumber("TO123456");
    QCoro::waitFor(query.getWaarde());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Error while connecting"));
    // The first argument of the signal is the fixed heading, the second the line that explains it.
    QVERIFY2(errors.first().at(1).toString().startsWith(why), qPrintable(errors.first().at(1).toString()));
    QCOMPARE(query.result(), QString());
    QCOMPARE(query.toNumber(), QStringLiteral("TO123456"));
    // SQLite creates a missing file when it opens one. If that happened, a wrong path would look
    // like an empty database in which no order is found.
    QVERIFY(!QFile::exists(m_dir.filePath("absent.db")));
}

// A server that refuses the log-in: the operator reads one line of why, the diagnostic log has the driver's
// own words, and the password is nowhere in it.
void TestOrderDatabase::refusedLoginIsInTheDiagnosticLog_data()
{
    addBackendColumn();
    QTest::newRow("PostgreSQL through ODBC") << "postgres";
    QTest::newRow("PostgreSQL, Qt's own driver") << "postgres-native";
}

void TestOrderDatabase::refusedLoginIsInTheDiagnosticLog()
{
    QFETCH(QString, backend);
    if (!m_pg)
        QSKIP(qPrintable(m_pgWhyNot));
    if (backend == u"postgres-native" && !QSqlDatabase::isDriverAvailable("QPSQL"))
        QSKIP("Qt's PostgreSQL driver (libqt6sql6-psql) is not installed");
    // The time makes the text unique, so finding it in the log could only mean that the password
    // was written there.
    const QByteArray wrong = "not-the-password-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QString pwFile = m_dir.filePath("wrong-pw-" + backend);
    {
        QFile f(pwFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(wrong + "\n");
        f.close();
        // Owner only, because a password file that others can read is refused and the test would
        // then never get to the log-in.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString settingsFile = m_dir.filePath("refused-" + backend + ".ini");
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(settingsFile);
    QVERIFY(QFile::copy(backend == u"postgres" ? m_pgSettings : m_pgNativeSettings, settingsFile));
    QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner);
    {
        IniFile ini(settingsFile);
        // The password file is the one key that differs from the working settings, so nothing but
        // the password can be the cause of the refusal.
        ini.writeString("Database", "PasswordFile", pwFile);
    }
    QString error;
    const std::optional<DatabaseSettings> settings = DatabaseSettings::read(settingsFile, m_dir.path(), &error);
    QVERIFY2(settings, qPrintable(error));
    const std::optional<ConnectionParams> params = connectionParams(*settings, &error);
    QVERIFY2(params, qPrintable(error));

    const QString logs = m_dir.filePath("logfiles-" + backend);
    // Set before the lookup, so that the refusal is logged in a folder that belongs to this row
    // alone.
    DiagnosticLog::instance().setFolder(logs);
    OrderDatabase db;
    db.setConnection(*params);
    OrderQuery query(db);
    QSignalSpy errors(&query, &OrderQuery::connectionError);
    query.setToNumber("TO123456");
    QCoro::waitFor(query.getWaarde());
    // The entries have to be in the file before it is read below.
    QVERIFY(DiagnosticLog::instance().flush());
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().at(1).toString().startsWith(u"The database server reported an error"));

    QFile log(QDir(logs).filePath(DiagnosticLog::kFileName));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY2(text.contains("password authentication failed"), text.constData());
    QVERIFY2(text.contains("\tdatabase\t"), text.constData());
    QVERIFY2(!text.contains(wrong), text.constData());
}

// No file the program writes holds any part of a database password, whatever the password is made of: not the
// diagnostic log, nor anything else under the start folder, after a connection the server refused (a database
// that is not there, a wrong password) and after one that worked, on the ODBC and on the PostgreSQL path, for
// the order lookups and for the results store.
void TestOrderDatabase::noPasswordInAnyFile_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("password");
    // Each password has characters that could upset a connection string or a text encoding:
    // closing brace and semicolon, opening brace and equals sign, blanks, and letters outside
    // ASCII. With two drivers that makes eight rows.
    const std::pair<const char *, QString> passwords[] = {
        {"} and ;", QStringLiteral("Wk7}x;PWD=y Qj=Wk7}")},
        {"{ and =", QStringLiteral("{Lp8=Rt{Mq}")},
        {"blanks", QStringLiteral("Hx 4 Vy Zb")},
        {"not ASCII", QStringLiteral("Gr\u00fcn\u00df\u00e9Pw7\u20ac")},
    };
    for (const char *driver : {"ODBC", "PSQL"})
        for (const auto &[name, password] : passwords)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(driver), QLatin1String(name))))
                << QString::fromLatin1(driver) << password;
}

void TestOrderDatabase::noPasswordInAnyFile()
{
    QFETCH(QString, driver);
    QFETCH(QString, password);
    if (!m_pg)
        QSKIP(qPrintable(m_pgWhyNot));
    if (driver == u"PSQL" && !QSqlDatabase::isDriverAvailable("QPSQL"))
        QSKIP("Qt's PostgreSQL driver (libqt6sql6-psql) is not installed");

    // A login of its own with this password, that may read the orders and keep results.
    static int serial = 0;
    // The role stays on the server after the test, so its name combines the time with a counter
    // that differs for each row of one run.
    const QString role = QStringLiteral("velocon_pw_%1_%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++serial);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase("QODBC", "admin-pg");
        admin.setDatabaseName(m_pgConnection + ";PWD=" + m_pgPassword);
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QString literal = password;
        // CREATE ROLE takes no bound values, so the password goes in as an SQL literal, where a
        // single quote has to be doubled.
        literal.replace(u'\'', QStringLiteral("''"));
        // Granting on all tables and sequences covers those that exist at that moment, so this is
        // done again for each new role.
        for (const QString &statement :
             {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, literal),
              QStringLiteral("GRANT CREATE, USAGE ON SCHEMA public TO %1").arg(role),
              QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role),
              QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role)}) {
            QSqlQuery q(admin);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase("admin-pg");

    // A start folder of its own: whatever the program writes during the three attempts ends up
    // under it, and all of it is searched afterwards.
    QTemporaryDir start;
    const QString ini = start.filePath("inifiles");
    QVERIFY(QDir().mkpath(ini));
    const QByteArray variable = "VELOCON_TEST_SECRET";
    // Runs on every way out, including the early return of a failed QVERIFY, so the password does
    // not stay in the environment for the next row.
    const auto unset = qScopeGuard([&] { qunsetenv(variable.constData()); });
    DiagnosticLog::instance().setFolder(start.filePath("logfiles"));

    QString wrong = password;
    // Reversing gives a wrong password with the same awkward characters: {Lp8=Rt{Mq} becomes
    // }qM{tR=8pL{. A refused log-in is thus tested with special characters too.
    std::reverse(wrong.begin(), wrong.end());
    const QString port = qEnvironmentVariable("VELOCON_TEST_PG_PORT");
    const QString database = qEnvironmentVariable("VELOCON_TEST_PG_DB");
    struct Attempt
    {
        QString database;
        QString password;
        bool works;
    };
    // A missing database with the right password, the right database with a wrong password, and
    // then one that works. Both refusals come first, and the log must name them at the end.
    const Attempt attempts[] = {{QStringLiteral("velocon_not_there"), password, false},
                                {database, wrong, false},
                                {database, password, true}};
    int n = 0;
    for (const Attempt &a : attempts) {
        ++n;
        {
            IniFile s(ini + "/setings.ini");
            s.beginBatch();
            s.writeString("Database", "Driver", driver);
            if (driver == u"ODBC") {
                s.writeString("Database", "ConnectionString",
                              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3")
                                  .arg(port, a.database, role));
            } else {
                s.writeString("Database", "Host", "127.0.0.1");
                s.writeString("Database", "Port", port);
                s.writeString("Database", "Database", a.database);
                s.writeString("Database", "User", role);
            }
            s.writeString("Database", "PasswordEnv", QString::fromLatin1(variable));
            s.writeInteger("Database", "TimeoutMs", 15000);
            QVERIFY(s.commit());
        }
        // Has to be set before the configuration below, which gets the password through this
        // variable.
        qputenv(variable.constData(), a.password.toUtf8());

        OrderDatabase orders;
        // Empty for the refused attempts as well: the settings themselves are in order, and a
        // wrong database or password only shows when a lookup connects.
        QCOMPARE(configureOrderDatabase(orders, ini, 9), QString());
        const LookupResult r = QCoro::waitFor(orders.lookup("0010230394400201", "MXC_BESTELREF"));
        QVERIFY2(r.failed() != a.works, qPrintable(QStringLiteral("attempt %1: %2").arg(n).arg(r.detail)));
        if (a.works)
            QCOMPARE(r.value(), QStringLiteral("MXC.DV22"));

        std::unique_ptr<ResultStore> results = makeResultStore(start.path(), ini, 9);
        // Created before the row is submitted, so the signal cannot be missed.
        QSignalSpy sent(results.get(), &ResultStore::sendingFinished);
        ResultRow row;
        // Ten fixed digits and then the last six of the time in milliseconds, filled up with
        // zeros: 4567 becomes 004567, which keeps the length at 16.
        row.serialNumber = QStringLiteral("2026121812%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000, 6, 10,
                                                             QLatin1Char('0'));
        row.productKey = QStringLiteral("0010230394400201/TO100201");
        row.family = QStringLiteral("DV");
        row.configCode = QStringLiteral("MXC.DV22");
        row.passed = true;
        row.startedAt = row.endedAt = QDateTime::currentDateTime();
        row.recordFile = row.serialNumber + QStringLiteral("_MXC.DV22.txt");
        row.eeprom = QList<int>(ResultRow::kEepromSize, 1);
        QString error;
        // Submitting succeeds without a reachable database too. The row is then kept and counted
        // as waiting, which is what the check on waitingCount() tells apart.
        QVERIFY2(results->submit(row, &error), qPrintable(error));
        QVERIFY(sent.wait(40000));
        QVERIFY2((results->waitingCount() == 0) == a.works,
                 qPrintable(QStringLiteral("attempt %1: %2").arg(n).arg(results->lastProblem())));
    }
    QVERIFY(DiagnosticLog::instance().flush());

    // Every piece of four characters of either password, as the files would hold it (Windows-1252, UTF-8).
    QList<QByteArray> pieces;
    // Searching for pieces also finds a password that was cut short or had a character escaped. Hx
    // 4 Vy Zb has ten characters and gives seven pieces. The first password contains PWD= itself,
    // so for that row no file may hold even that much of a connection string. A new password must
    // not share four characters in a row with ordinary log text.
    for (const QString &secret : {password, wrong})
        for (qsizetype i = 0; i + 4 <= secret.size(); ++i)
            for (const QByteArray &bytes : {toWindows1252(secret.mid(i, 4)), secret.mid(i, 4).toUtf8()})
                if (!pieces.contains(bytes))
                    pieces.append(bytes);
    // Includes hidden files and subfolders, as a row waiting to be sent or a temporary file could
    // hold the text just as well.
    QDirIterator all(start.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (all.hasNext()) {
        const QString path = all.next();
        files << QDir(start.path()).relativeFilePath(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        for (const QByteArray &piece : pieces)
            QVERIFY2(!text.contains(piece), qPrintable(QStringLiteral("%1 holds \"%2\":\n%3")
                                                           .arg(path, QString::fromUtf8(piece), QString::fromUtf8(text))));
    }
    // The log was written, with the refusals and where they happened, by their fields.
    QVERIFY2(files.contains(QStringLiteral("logfiles/") + QLatin1String(DiagnosticLog::kFileName)),
             qPrintable(files.join(u' ')));
    const QByteArray log = [&] {
        QFile f(start.filePath(QStringLiteral("logfiles/") + QLatin1String(DiagnosticLog::kFileName)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Without these checks an empty or missing log would pass the search above for the wrong
    // reason.
    QVERIFY2(log.contains("velocon_not_there"), log.constData());
    QVERIFY2(log.contains(" user " + role.toLatin1()), log.constData());
}

// How logs and windows name a connection: its fields, never a connection string, and nothing from where an
// ODBC string's password starts, however that password or the string before it is made.
void TestOrderDatabase::connectionsAreNamedByTheirFields_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("described");
    // Within braces a semicolon is plain text and }} stands for one brace, so the UID=evil belongs
    // to the password and the user remains velocon.
    QTest::newRow("ODBC, password with ; = }")
        << "QODBC" << "DRIVER={FreeTDS};SERVER=sql01;PORT=1433;DATABASE=MTO_PRODUKTIE;UID=velocon;PWD={Wk7}}x;UID=evil}"
        << "" << "" << "QODBC driver FreeTDS host sql01:1433 database MTO_PRODUKTIE user velocon";
    // {db;01}}} reads as db;01} after the outer braces are taken off and the double one is halved.
    // Database and Uid are recognised in mixed case.
    QTest::newRow("ODBC, braced value with ; and }")
        << "QODBC" << "DRIVER={PostgreSQL Unicode};SERVER={db;01}}};Database=mto;Uid=line" << "" << ""
        << "QODBC driver PostgreSQL Unicode host db;01} database mto user line";
    // The open brace would swallow the rest of the string, password included. Reading stops where
    // PWD= starts, so the host is sql01 and the DATABASE behind it is not named.
    QTest::newRow("ODBC, a brace never closed before the password")
        << "QODBC" << "DSN=mto;SERVER={sql01;PWD=Secret7;DATABASE=x" << "" << "" << "QODBC driver DSN mto host sql01";
    QTest::newRow("ODBC, integrated login") << "QODBC"
                                            << "DRIVER={ODBC Driver 18 for SQL Server};SERVER=sql01;"
                                               "DATABASE=MTO_PRODUKTIE;Trusted_Connection=yes"
                                            << "" << "" << "QODBC driver ODBC Driver 18 for SQL Server host sql01 database MTO_PRODUKTIE";
    QTest::newRow("PostgreSQL") << "QPSQL" << "mto" << "db01" << "velocon" << "QPSQL host db01:5432 database mto user velocon";
    QTest::newRow("SQLite") << "QSQLITE" << "/srv/line/results.db" << "" << "" << "QSQLITE database /srv/line/results.db";
}

void TestOrderDatabase::connectionsAreNamedByTheirFields()
{
    QFETCH(QString, driver);
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, described);
    ConnectionParams p = ConnectionParams::of(driver, name);
    p.host = host;
    p.user = user;
    // Only the native driver has its port in a field; for ODBC it is part of the string and for
    // SQLite there is none.
    if (driver == u"QPSQL")
        p.port = 5432;
    QCOMPARE(describeConnection(p), described);
}

void TestOrderDatabase::settings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("passwordFile"); // written as pw.txt when not empty
    QTest::addColumn<int>("passwordPerms");       // QFile::Permissions of that file
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("databaseName");    // with the password filled in; "" = refused
    QTest::addColumn<QString>("message");         // part of the refusal

    QTest::newRow("default: the sample SQLite file")
        << QByteArray() << QByteArray() << 0 << true << "production.db" << "";
    // The password needs braces because of its semicolon, and its own closing brace is doubled:
    // se;cr}et becomes PWD={se;cr}}et}. The line end of the file is not part of it.
    QTest::newRow("ODBC with a private password file")
        << QByteArray("[Database]\r\nDriver=ODBC\r\nConnectionString=DRIVER={FreeTDS};SERVER=sql01;UID=velocon\r\n"
                      "PasswordFile=pw.txt\r\n")
        << QByteArray("se;cr}et\n") << int(QFile::ReadOwner | QFile::WriteOwner) << true << "DRIVER={FreeTDS};SERVER=sql01;UID=velocon;PWD={se;cr}}et}"
        << "";
    // Differs from the accepted case in the read bits for group and others, and those alone lead
    // to the refusal.
    QTest::newRow("password file others can read")
        << QByteArray("[Database]\r\nDriver=ODBC\r\nConnectionString=DSN=mto\r\nPasswordFile=pw.txt\r\n")
        << QByteArray("secret\n") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) << false << "" << "others than its owner";
    // Refused whether the password is inside the connection string or, as in the next row, under a
    // key of its own.
    QTest::newRow("password in the connection string")
        << QByteArray("[Database]\r\nDriver=ODBC\r\nConnectionString=DSN=mto;UID=sa;PWD=secret\r\n") << QByteArray()
        << 0 << false << "" << "not accepted";
    QTest::newRow("password key") << QByteArray("[Database]\r\nDriver=PSQL\r\nPassword=secret\r\n") << QByteArray()
                                  << 0 << false << "" << "not accepted";
    // The message has to name the variable, so that whoever sets up the line knows which one to
    // fill.
    QTest::newRow("password variable not set")
        << QByteArray("[Database]\r\nDriver=PSQL\r\nDatabase=mto\r\nPasswordEnv=VELOCON_TEST_NO_SUCH_VARIABLE\r\n")
        << QByteArray() << 0 << false << "" << "VELOCON_TEST_NO_SUCH_VARIABLE";
    // Without a password source nothing is added to the string, not even an empty PWD.
    QTest::newRow("integrated login: no password at all")
        << QByteArray("[Database]\r\nDriver=ODBC\r\nConnectionString=DSN=mto;Trusted_Connection=yes\r\n")
        << QByteArray() << 0 << true << "DSN=mto;Trusted_Connection=yes" << "";
    QTest::newRow("unknown driver") << QByteArray("[Database]\r\nDriver=ORACLE\r\n") << QByteArray() << 0 << false
                                    << "" << "ORACLE";
}

void TestOrderDatabase::settings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, passwordFile);
    QFETCH(int, passwordPerms);
    QFETCH(bool, accepted);
    QFETCH(QString, databaseName);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeFile(dir.filePath("setings.ini"), ini, QFile::ReadOwner | QFile::WriteOwner);
    if (!passwordFile.isEmpty()) {
        writeFile(dir.filePath("pw.txt"), passwordFile, QFile::Permissions(passwordPerms));
    }
    QString error;
    std::optional<ConnectionParams> params;
    // Settings can be turned down in either of two steps, on reading or on making the parameters.
    // Both report through the same error, and params stays empty in both cases.
    if (const auto s = DatabaseSettings::read(dir.filePath("setings.ini"), dir.path(), &error))
        params = connectionParams(*s, &error);
    QCOMPARE(params.has_value(), accepted);
    if (!accepted) {
        QVERIFY2(error.contains(message), qPrintable(error));
        // The refused rows that hold a password use this word, so a message quoting it would be
        // noticed.
        QVERIFY(!error.contains("secret"));
        return;
    }
    if (params->driver == u"QSQLITE")
        QCOMPARE(params->databaseName, dir.filePath(databaseName));
    else
        QCOMPARE(params->databaseName, databaseName);
    // No row sets TimeoutMs, so this is the default.
    QCOMPARE(params->timeoutMs, 5000);
}

void TestOrderDatabase::startUpConfiguration()
{
    // A fresh ini folder with the shipped script: the sample database is made on first use.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kScript, dir.filePath("production.sql")));
    {
        OrderDatabase db;
        QCOMPARE(configureOrderDatabase(db, dir.path(), 9), QString());
        QVERIFY(db.isEnabled());
        QCOMPARE(QCoro::waitFor(db.lookup("0010230394400601", "INT_KVB_TYPE")).value(), QStringLiteral("KVB-2"));
        QVERIFY(QFile::exists(dir.filePath("production.db")));
    }
    // In these modes the database is switched off, while 9 above and 15 below leave it on.
    for (int mode : {1, 11, 12, 13, 14, 20}) {
        OrderDatabase db;
        configureOrderDatabase(db, dir.path(), mode);
        QVERIFY2(!db.isEnabled(), qPrintable(QString::number(mode)));
    }
    OrderDatabase station;
    configureOrderDatabase(station, dir.path(), 15);
    QVERIFY(station.isEnabled());

    // Settings that must not be used: every lookup says so, nothing connects.
    writeFile(dir.filePath("setings.ini"), "[Database]\r\nDriver=ODBC\r\nConnectionString=DSN=mto;PWD=x\r\n",
              QFile::ReadOwner | QFile::WriteOwner);
    OrderDatabase refused;
    // Mode 10 uses the database, so the refusal comes from the settings. The returned text is also
    // the detail of every later lookup, which fails instead of reporting Disabled.
    const QString error = configureOrderDatabase(refused, dir.path(), 10);
    QVERIFY(error.contains("not accepted"));
    const LookupResult r = QCoro::waitFor(refused.lookup("0010230394400601", "INT_KVB_TYPE"));
    QVERIFY(r.failed());
    QCOMPARE(r.detail, error);
}

QTEST_GUILESS_MAIN(TestOrderDatabase)
#include "tst_orderdatabase.moc"

// The results store on each server kind the tests have: rows go through the outbox into the table in the
// order they came, exactly once, wait while the database is away and land when it is back, a row the server
// refuses is set aside, the outbox outlives the store, a hung server never holds up the line or the end of
// the program, and which database a mode writes to.
//
// The PostgreSQL rows use a database of their own on the shared test server (PgTestDatabase); the one that
// kills the server between two products starts a server of its own through scripts/pg-test-server.sh, so
// the shared server, which other tests use at the same time, keeps running. Without PostgreSQL they skip.

#include "common/DiagnosticLog.h"
#include "common/IniFile.h"
#include "production/db/OrderDatabase.h"
#include "production/db/ResultStore.h"
#include "support/PgTestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vc;

namespace {

ResultRow sampleRow(const QString &serial, bool passed = true)
{
    ResultRow r;
    r.serialNumber = serial;
    r.productKey = QStringLiteral("VO2026'7;-- / 123456");
    r.family = QStringLiteral("DV");
    r.configCode = QStringLiteral("MXC.DV22");
    r.orderNr = QStringLiteral("VO2026'7;--");
    r.toNr = QStringLiteral("123456");
    r.passed = passed;
    r.testTimeDs = 1234;
    r.fwVersion = QStringLiteral("21.5");
    r.lineNr = 3;
    r.operatingMode = 9;
    r.pcName = QStringLiteral("LINE-PC-3");
    r.startedAt = QDateTime(QDate(2026, 12, 17), QTime(23, 58, 1, 250));
    r.endedAt = QDateTime(QDate(2026, 12, 18), QTime(0, 1, 2, 507));
    if (!passed) {
        r.failStep = QStringLiteral("Vergelijk EEPROM");
        r.failCause = failcause::kEeprom;
        r.failMessage = QStringLiteral("adres 12: 5 verwacht, 7 gelezen \u00e9\u20ac");
        r.mismatches = {{12, 5, 7}, {254, 1, 0}};
    }
    r.recordFile = serial + QStringLiteral("_MXC.DV22.txt");
    for (int i = 0; i < ResultRow::kEepromSize; ++i)
        r.eeprom.append(i % 7 == 0 ? 255 : i % 256);
    return r;
}

// Waits (events running) until the store's send has ended.
bool settled(const ResultStore &store)
{
    return QTest::qWaitFor([&] { return !store.isSending(); }, 30000);
}

QStringList serialsOf(const QList<QVariantList> &spy)
{
    QStringList out;
    for (const QVariantList &args : spy)
        out.append(args.at(0).toString());
    return out;
}

// A PostgreSQL server of the test's own, which it may kill and start again.
class OwnPgServer
{
public:
    OwnPgServer()
    {
        const QString out = run({QStringLiteral("start")});
        if (!m_why.isEmpty())
            return;
        for (const QString &word : out.simplified().split(u' ')) {
            const QString key = word.section(u'=', 0, 0), value = word.section(u'=', 1);
            if (key == u"VELOCON_TEST_PG_DIR")
                m_dir = value;
            else if (key == u"VELOCON_TEST_PG_PORT")
                m_port = value.toInt();
            else if (key == u"VELOCON_TEST_PG_PASSWORD_FILE") {
                QFile f(value);
                if (f.open(QIODevice::ReadOnly))
                    m_password = QString::fromUtf8(f.readLine()).trimmed();
            }
        }
        if (m_dir.isEmpty() || m_port == 0 || m_password.isEmpty())
            m_why = QStringLiteral("pg-test-server.sh start said: ") + out;
    }
    ~OwnPgServer()
    {
        if (!m_dir.isEmpty())
            run({QStringLiteral("stop"), m_dir});
    }
    bool ready() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    bool halt() { return run({QStringLiteral("halt"), m_dir}), m_why.isEmpty(); }
    bool resume() { return run({QStringLiteral("resume"), m_dir}), m_why.isEmpty(); }
    QString password() const { return m_password; }

    // A connection to a new database on this server (made through velocon_test).
    ConnectionParams newDatabase(bool native, QString *error)
    {
        const QString name = QStringLiteral("rs%1").arg(++m_databases);
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("own-admin"));
            admin.setHostName(QStringLiteral("127.0.0.1"));
            admin.setPort(m_port);
            admin.setDatabaseName(QStringLiteral("velocon_test"));
            admin.setUserName(QStringLiteral("velocon"));
            admin.setPassword(m_password);
            if (!admin.open())
                *error = admin.lastError().text();
            else if (QSqlQuery q(admin); !q.exec(QStringLiteral("CREATE DATABASE ") + name))
                *error = q.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("own-admin"));
        return params(native, QString::number(m_port), name, QStringLiteral("velocon"), m_password);
    }

    static ConnectionParams params(bool native, const QString &port, const QString &database, const QString &user,
                                   const QString &password)
    {
        ConnectionParams p;
        if (native) {
            p = ConnectionParams::of(QStringLiteral("QPSQL"), database);
            p.host = QStringLiteral("127.0.0.1");
            p.port = port.toInt();
            p.user = user;
            p.password = password;
            p.connectOptions = QStringLiteral("connect_timeout=5");
        } else {
            p = ConnectionParams::of(QStringLiteral("QODBC"),
                                     QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;"
                                                    "UID=%3;PWD={%4}")
                                         .arg(port, database, user, password));
            p.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=5");
        }
        p.timeoutMs = 20000;
        return p;
    }

private:
    QString run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(VELOCON_PG_SCRIPT)} + args);
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_why = QStringLiteral("no PostgreSQL server of the test's own (pg-test-server.sh %1): %2")
                        .arg(args.first(), QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    QString m_why, m_dir, m_password;
    int m_port = 0;
    int m_databases = 0;
};

} // namespace

class TestResultStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_count = 0;
    std::unique_ptr<PgTestDatabase> m_pg;
    std::unique_ptr<OwnPgServer> m_own;

    static void backends_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres-native") << "postgres-native";
        QTest::newRow("postgres-odbc") << "postgres-odbc";
    }

    // The connection to a new, empty database of the backend on the shared server (or a file), or a reason
    // to skip.
    std::optional<ConnectionParams> database(const QString &backend, QString *why)
    {
        ++m_count;
        if (backend == u"sqlite") {
            ConnectionParams p = ConnectionParams::of(QStringLiteral("QSQLITE"),
                                                      m_dir.filePath(QStringLiteral("db%1/results.db").arg(m_count)));
            p.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=50");
            return p;
        }
        const bool native = backend == u"postgres-native";
        m_pg = std::make_unique<PgTestDatabase>(native);
        if (!m_pg->ready()) {
            *why = m_pg->why();
            return std::nullopt;
        }
        QFile pw(m_pg->passwordFile());
        if (!pw.open(QIODevice::ReadOnly)) {
            *why = pw.errorString();
            return std::nullopt;
        }
        return OwnPgServer::params(native, m_pg->port(), m_pg->name(), m_pg->user(),
                                   QString::fromUtf8(pw.readLine()).trimmed());
    }

    // A connection of the test's own to the same database, to look at the table.
    QSqlDatabase look(const ConnectionParams &p)
    {
        const QString name = QStringLiteral("look%1").arg(++m_count);
        QSqlDatabase db = QSqlDatabase::addDatabase(p.driver, name);
        db.setDatabaseName(p.databaseName);
        db.setHostName(p.host);
        db.setPort(p.port);
        db.setUserName(p.user);
        db.setPassword(p.password);
        db.open();
        return db;
    }

    QStringList serialsInTable(const ConnectionParams &p, QList<ResultRow> *rows = nullptr)
    {
        QStringList out;
        {
            QSqlDatabase db = look(p);
            QString error;
            const QList<ResultRow> all = selectResults(db, {}, &error, true);
            if (!error.isEmpty())
                qWarning("%s", qPrintable(error));
            for (const ResultRow &r : all)
                out.append(r.serialNumber);
            if (rows)
                *rows = all;
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look%1").arg(m_count));
        return out;
    }

    bool exec(const ConnectionParams &p, const QString &sql)
    {
        bool ok = false;
        {
            QSqlDatabase db = look(p);
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look%1").arg(m_count));
        return ok;
    }

    QString outbox() { return m_dir.filePath(QStringLiteral("outbox%1").arg(++m_count)); }

    // A row as the program of schema version 1 stored it (the serial number alone its key).
    static bool insertVersion1(QSqlDatabase &db, const ResultRow &r)
    {
        const auto time = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); };
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("INSERT INTO results (serial_number, product_key, family, config_code, order_nr, "
                                      "to_nr, passed, test_time_ds, fw_version, line_nr, operating_mode, pc_name, "
                                      "started_at, ended_at, prod_day, fail_step, fail_cause, fail_message, "
                                      "record_file) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return false;
        const QVariantList values{r.serialNumber, r.productKey, r.family, r.configCode, r.orderNr, r.toNr,
                                  r.passed ? 1 : 0, r.testTimeDs, r.fwVersion, r.lineNr, r.operatingMode, r.pcName,
                                  time(r.startedAt), time(r.endedAt), r.productionDay(), r.failStep, r.failCause,
                                  r.failMessage, r.recordFile};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            return false;
        QStringList image;
        for (int v : r.eeprom)
            image << QString::number(v);
        if (!q.prepare(QStringLiteral("INSERT INTO result_eeprom (serial_number, image) VALUES (?, ?)")))
            return false;
        q.bindValue(0, r.serialNumber);
        q.bindValue(1, image.join(u','));
        if (!q.exec())
            return false;
        for (const ResultRow::Mismatch &m : r.mismatches) {
            if (!q.prepare(QStringLiteral("INSERT INTO result_mismatch (serial_number, address, expected, actual) "
                                          "VALUES (?, ?, ?, ?)")))
                return false;
            q.bindValue(0, r.serialNumber);
            q.bindValue(1, m.address);
            q.bindValue(2, m.expected);
            q.bindValue(3, m.actual);
            if (!q.exec())
                return false;
        }
        return true;
    }

    QByteArray log()
    {
        DiagnosticLog::instance().flush();
        QFile f(DiagnosticLog::instance().path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DiagnosticLog::instance().setFolder(m_dir.filePath(QStringLiteral("logfiles")));
    }

    // Every field comes back from the table as it went in, and the rows are sent in the order they came,
    // not in the order of their serial numbers.
    void landsInOrder_data() { backends_data(); }
    void landsInOrder()
    {
        QFETCH(QString, backend);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        QSignalSpy sent(&store, &ResultStore::rowSent);
        // Submitted before the connection is known (start-up), and after.
        const QList<ResultRow> rows{sampleRow("2026121800090250", false), sampleRow("2026121800010250"),
                                    sampleRow("2026121800050250", false)};
        QString error;
        QVERIFY(store.submit(rows[0], &error));
        QVERIFY(store.submit(rows[1], &error));
        QCOMPARE(store.waitingCount(), 2);
        // The file reads the same in any code page: ASCII, CR LF, other characters escaped.
        QFile file(QDir(store.outboxFolder()).filePath(QDir(store.outboxFolder()).entryList(QDir::Files).first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));
        QVERIFY(bytes.contains("\r\n") && !bytes.contains("\r\r") && bytes.count('\n') == bytes.count("\r\n"));
        QVERIFY(bytes.contains("\\u20ac"));
        store.setConnection(*params, true);
        QVERIFY(store.submit(rows[2], &error));
        QVERIFY(settled(store));
        QVERIFY2(store.lastProblem().isEmpty(), qPrintable(store.lastProblem()));
        QCOMPARE(serialsOf(sent), (QStringList{rows[0].serialNumber, rows[1].serialNumber, rows[2].serialNumber}));
        QCOMPARE(store.waitingCount(), 0);

        QList<ResultRow> back;
        serialsInTable(*params, &back);
        QCOMPARE(back.size(), 3);
        for (const ResultRow &r : rows)
            QVERIFY2(back.contains(r), qPrintable(r.serialNumber));
    }

    // The database goes away between two products and comes back: the rows behind wait in the outbox, the
    // operator sees how many, and they land once it is back, each exactly once. SQLite is "away" while
    // another program holds it locked (the dashboard's import); PostgreSQL is killed and started again.
    void awayAndBack_data() { backends_data(); }
    void awayAndBack()
    {
        QFETCH(QString, backend);
        std::optional<ConnectionParams> params;
        QSqlDatabase locker;
        if (backend == u"sqlite") {
            QString why;
            params = database(backend, &why);
        } else {
            if (!QSqlDatabase::isDriverAvailable(backend == u"postgres-native" ? "QPSQL" : "QODBC"))
                QSKIP("the Qt driver is not installed");
            if (!m_own)
                m_own = std::make_unique<OwnPgServer>();
            if (!m_own->ready())
                QSKIP(qPrintable(m_own->why()));
            QString error;
            params = m_own->newDatabase(backend == u"postgres-native", &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        QSignalSpy waiting(&store, &ResultStore::waitingCountChanged);
        store.setConnection(*params, true);
        QString error;
        QVERIFY(store.submit(sampleRow("2026121800010250"), &error));
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 0);

        if (backend == u"sqlite") {
            locker = look(*params);
            QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else {
            QVERIFY2(m_own->halt(), qPrintable(m_own->why()));
        }
        QVERIFY(store.submit(sampleRow("2026121800020250", false), &error));
        QVERIFY(settled(store));
        QVERIFY(store.submit(sampleRow("2026121800030250"), &error));
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 2);
        QCOMPARE(waiting.last().first().toInt(), 2);
        QVERIFY(!store.lastProblem().isEmpty());
        // Still away at the next try.
        clock.advance(ResultStore::kRetryIntervalMs);
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 2);

        if (backend == u"sqlite") {
            QVERIFY(QSqlQuery(locker).exec(QStringLiteral("ROLLBACK")));
            locker.close();
        } else {
            QVERIFY2(m_own->resume(), qPrintable(m_own->why()));
        }
        QSignalSpy sent(&store, &ResultStore::rowSent);
        waiting.clear();
        clock.advance(ResultStore::kRetryIntervalMs);
        QVERIFY(settled(store));
        QVERIFY2(store.lastProblem().isEmpty(), qPrintable(store.lastProblem()));
        QCOMPARE(store.waitingCount(), 0);
        // The operator sees the count go down row by row.
        QCOMPARE(waiting.size(), 2);
        QCOMPARE(waiting.at(0).first().toInt(), 1);
        QCOMPARE(waiting.at(1).first().toInt(), 0);
        QCOMPARE(serialsOf(sent), (QStringList{"2026121800020250", "2026121800030250"}));
        QCOMPARE(serialsInTable(*params), (QStringList{"2026121800010250", "2026121800020250", "2026121800030250"}));

        // Away and back while nothing was sent: the next product lands at once, not at the next try.
        if (backend != u"sqlite") {
            QVERIFY2(m_own->halt() && m_own->resume(), qPrintable(m_own->why()));
        }
        QVERIFY(store.submit(sampleRow("2026121800040250"), &error));
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 0);

        // The failure is named once, with the driver's words and without the password.
        const QByteArray text = log();
        QVERIFY2(text.contains("\tresults\t" + params->driver.toLatin1()), text.constData());
        if (m_own)
            QVERIFY(!text.contains(m_own->password().toLatin1()));
    }

    // The row landed but its reply was lost, so its file stayed: sent again, it adds nothing and leaves.
    void lostReplyAddsNoDuplicate_data() { backends_data(); }
    void lostReplyAddsNoDuplicate()
    {
        QFETCH(QString, backend);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        const ResultRow landed = sampleRow("2026121800010250", false);
        {
            QDir().mkpath(QFileInfo(params->databaseName).absolutePath());
            QSqlDatabase db = look(*params);
            QString error;
            QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
            QCOMPARE(ResultInserter(db).insert(landed, &error), ResultInserter::Outcome::Inserted);
            db.close();
        }
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        QString error;
        ResultRow resent = landed;
        resent.passed = true; // what the file says cannot change what landed
        QVERIFY(store.submit(resent, &error));
        QVERIFY(store.submit(sampleRow("2026121800020250"), &error));
        QSignalSpy sent(&store, &ResultStore::rowSent);
        store.setConnection(*params, true);
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 0);
        QCOMPARE(store.rejectedCount(), 0);
        QCOMPARE(serialsOf(sent), (QStringList{"2026121800010250", "2026121800020250"}));
        QList<ResultRow> rows;
        QCOMPARE(serialsInTable(*params, &rows), (QStringList{"2026121800010250", "2026121800020250"}));
        QCOMPARE(rows.first(), landed);
    }

    // A row that can never go in is set aside with its reason; the rows behind it still land.
    void refusedRowIsSetAside_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("fault");
        for (const char *b : {"sqlite", "postgres-native", "postgres-odbc"})
            for (const char *f : {"too long for its column", "refused by the server"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(b), QLatin1String(f)))) << b << f;
    }
    void refusedRowIsSetAside()
    {
        QFETCH(QString, backend);
        QFETCH(QString, fault);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        store.setConnection(*params, true);
        ResultRow bad = sampleRow("2026121800020250", false);
        if (fault == u"too long for its column")
            bad.failMessage = QString(401, u'x');
        else
            bad.mismatches.append(bad.mismatches.first()); // one address twice breaks the key of its table
        QString error;
        QVERIFY(store.submit(sampleRow("2026121800010250"), &error));
        QVERIFY(store.submit(bad, &error));
        QVERIFY(store.submit(sampleRow("2026121800030250"), &error));
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 0);
        QCOMPARE(store.rejectedCount(), 1);
        QVERIFY(QDir(store.rejectedFolder()).entryList(QDir::Files).first().contains(bad.serialNumber));
        QCOMPARE(serialsInTable(*params), (QStringList{"2026121800010250", "2026121800030250"}));
        const QByteArray text = log();
        QVERIFY2(text.contains("cannot go into the table and was moved to"), text.constData());
    }

    // An account that may read but not insert: the server refuses every row, which is not the rows' fault.
    // Nothing is set aside (ODBC does not say why, and no row after them goes in either); they wait in order
    // and land once the right is granted.
    void noInsertRightKeepsRowsWaiting_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("postgres-native") << "postgres-native";
        QTest::newRow("postgres-odbc") << "postgres-odbc";
    }
    void noInsertRightKeepsRowsWaiting()
    {
        QFETCH(QString, backend);
        QString why;
        const auto owner = database(backend, &why);
        if (!owner)
            QSKIP(qPrintable(why));
        const QString role = m_pg->name() + QStringLiteral("_reader");
        {
            QSqlDatabase db = look(*owner);
            QString error;
            QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
            db.close();
        }
        QVERIFY(exec(*owner, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader-pw'").arg(role)));
        QVERIFY(exec(*owner, QStringLiteral("GRANT SELECT ON velocon_schema, results, result_eeprom, result_mismatch "
                                            "TO %1").arg(role)));
        const auto reader = OwnPgServer::params(backend == u"postgres-native", m_pg->port(), m_pg->name(), role,
                                                QStringLiteral("reader-pw"));
        ManualClock clock;
        ScopedClock scoped(&clock);
        {
            ResultStore store(outbox());
            store.setConnection(reader);
            QString error;
            QVERIFY(store.submit(sampleRow("2026121800020250"), &error));
            QVERIFY(settled(store));
            QVERIFY(store.submit(sampleRow("2026121800010250"), &error));
            QVERIFY(settled(store));
            QCOMPARE(store.waitingCount(), 2);
            QCOMPARE(store.rejectedCount(), 0);
            QVERIFY2(store.lastProblem().contains(u"permission denied"), qPrintable(store.lastProblem()));

            QVERIFY(exec(*owner, QStringLiteral("GRANT INSERT ON results, result_eeprom, result_mismatch TO %1")
                                     .arg(role)));
            QSignalSpy sent(&store, &ResultStore::rowSent);
            clock.advance(ResultStore::kRetryIntervalMs);
            QVERIFY(settled(store));
            QCOMPARE(store.waitingCount(), 0);
            QCOMPARE(serialsOf(sent), (QStringList{"2026121800020250", "2026121800010250"}));
        }
        exec(*owner, QStringLiteral("DROP OWNED BY %1").arg(role));
        exec(*owner, QStringLiteral("DROP ROLE %1").arg(role));
    }

    // A new store over the same folder (the program restarted) sends what the last one left, before what it
    // is given itself.
    void outboxOutlivesTheStore_data() { backends_data(); }
    void outboxOutlivesTheStore()
    {
        QFETCH(QString, backend);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        ManualClock clock;
        ScopedClock scoped(&clock);
        const QString folder = outbox();
        QString error;
        {
            ResultStore before(folder);
            QVERIFY(before.submit(sampleRow("2026121800090250"), &error));
            QVERIFY(before.submit(sampleRow("2026121800080250"), &error));
        }
        ResultStore after(folder);
        QCOMPARE(after.waitingCount(), 2);
        QVERIFY(after.submit(sampleRow("2026121800010250"), &error));
        QSignalSpy sent(&after, &ResultStore::rowSent);
        after.setConnection(*params, true);
        QVERIFY(settled(after));
        QCOMPARE(after.waitingCount(), 0);
        QCOMPARE(serialsOf(sent), (QStringList{"2026121800090250", "2026121800080250", "2026121800010250"}));
    }

    // Two line PCs on one database drew the same serial number (a line's is its date and time): the second
    // product lands as a row of its own, and a resend from either PC still adds nothing. Over fresh tables,
    // and over tables of schema version 1 whose rows (with their EEPROM image and mismatches) are kept
    // through the upgrade.
    void namesakeLandsResendDoesNot_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("fromVersion1");
        for (const char *b : {"sqlite", "postgres-native", "postgres-odbc"})
            for (const bool v1 : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(b), v1 ? "version 1" : "new")))
                    << QString::fromLatin1(b) << v1;
    }
    void namesakeLandsResendDoesNot()
    {
        QFETCH(QString, backend);
        QFETCH(bool, fromVersion1);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        const ResultRow line1 = sampleRow("2026121800010250", false); // LINE-PC-3, two mismatches
        ResultRow line2 = sampleRow("2026121800010250");
        line2.pcName = QStringLiteral("LINE-PC-4");
        line2.lineNr = 4;
        line2.productKey = QStringLiteral("VO2026-8/654321");
        line2.orderNr = QStringLiteral("VO2026-8");
        line2.toNr = QStringLiteral("654321");
        line2.eeprom[12] = 99;
        if (fromVersion1) {
            QDir().mkpath(QFileInfo(params->databaseName).absolutePath());
            QSqlDatabase db = look(*params);
            const QString dialect = backend == u"sqlite" ? QStringLiteral("sqlite") : QStringLiteral("postgres");
            QString error;
            QVERIFY2(runSqlScript(db.connectionName(),
                                  QStringLiteral(VELOCON_RESULTS_V1_DIR "/%1.sql").arg(dialect), &error),
                     qPrintable(error));
            QCOMPARE(resultSchemaVersion(db), 1);
            QVERIFY2(insertVersion1(db, line1), qPrintable(db.lastError().text()));
            db.close();
        }
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        QSignalSpy sent(&store, &ResultStore::rowSent);
        store.setConnection(*params, true);
        QString error;
        if (!fromVersion1)
            QVERIFY(store.submit(line1, &error));
        QVERIFY(store.submit(line2, &error));
        ResultRow resent = line1;
        resent.passed = true; // what a resend says cannot change what landed
        QVERIFY(store.submit(resent, &error));
        QVERIFY(store.submit(line2, &error));
        QVERIFY(settled(store));
        QVERIFY2(store.lastProblem().isEmpty(), qPrintable(store.lastProblem()));
        QCOMPARE(store.waitingCount(), 0);
        QCOMPARE(store.rejectedCount(), 0);

        QList<ResultRow> rows;
        QCOMPARE(serialsInTable(*params, &rows), (QStringList{line1.serialNumber, line1.serialNumber}));
        const auto of = [&](const QString &pc) {
            for (const ResultRow &r : std::as_const(rows))
                if (r.pcName == pc)
                    return r;
            return ResultRow{};
        };
        QCOMPARE(of(line1.pcName), line1);
        QCOMPARE(of(line2.pcName), line2);
        {
            QSqlDatabase db = look(*params);
            QCOMPARE(resultSchemaVersion(db), kResultSchemaVersion);
            db.close();
        }
    }

    // Tables of a newer program: nothing is written to them, the rows wait and the log says why.
    void newerSchemaKeepsRowsWaiting()
    {
        QString why;
        const auto params = database(QStringLiteral("sqlite"), &why);
        {
            QDir().mkpath(QFileInfo(params->databaseName).absolutePath());
            QSqlDatabase db = look(*params);
            QString error;
            QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
            db.close();
        }
        const int newer = kResultSchemaVersion + 1;
        QVERIFY(exec(*params, QStringLiteral("UPDATE velocon_schema SET version = %1").arg(newer)));
        ManualClock clock;
        ScopedClock scoped(&clock);
        ResultStore store(outbox());
        store.setConnection(*params, true);
        QString error;
        QVERIFY(store.submit(sampleRow("2026121800010250"), &error));
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 1);
        QVERIFY2(store.lastProblem().contains(QStringLiteral("schema version %1").arg(newer)),
                 qPrintable(store.lastProblem()));
        QVERIFY(log().contains(QStringLiteral("schema version %1").arg(newer).toLatin1()));
        QVERIFY(exec(*params, QStringLiteral("UPDATE velocon_schema SET version = %1").arg(kResultSchemaVersion)));
        clock.advance(ResultStore::kRetryIntervalMs);
        QVERIFY(settled(store));
        QCOMPARE(store.waitingCount(), 0);
    }

    // A server that takes the connection and never answers: submit() returns at once, the send gives up at
    // its time limit with the row kept, and the store goes at once, the worker still stuck in its driver.
    void hungServerHoldsNothingUp()
    {
        if (!QSqlDatabase::isDriverAvailable("QPSQL"))
            QSKIP("Qt's PostgreSQL driver is not installed");
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> accepted;
        connect(&mute, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = mute.nextPendingConnection())
                accepted.append(s);
        });
        ConnectionParams p = ConnectionParams::of(QStringLiteral("QPSQL"), QStringLiteral("x"));
        p.host = QStringLiteral("127.0.0.1");
        p.port = mute.serverPort();
        p.user = QStringLiteral("y");
        p.timeoutMs = 1000;
        ManualClock clock;
        ScopedClock scoped(&clock);
        const QString folder = outbox();
        auto store = std::make_unique<ResultStore>(folder);
        store->setConnection(p);
        QString error;
        QVERIFY(store->submit(sampleRow("2026121800010250"), &error));
        QVERIFY(QTest::qWaitFor([&] { return accepted.size() == 1; }, 10000));
        QVERIFY(store->isSending());
        clock.advance(2 * p.timeoutMs);
        QVERIFY(settled(*store));
        QCOMPARE(store->waitingCount(), 1);
        QCOMPARE(store->abandonedWorkers(), 1);
        QVERIFY2(store->lastProblem().contains(u"no answer"), qPrintable(store->lastProblem()));

        // The next product is put in the outbox, and the new worker hangs as well while the store goes.
        QVERIFY(store->submit(sampleRow("2026121800020250"), &error));
        QVERIFY(QTest::qWaitFor([&] { return accepted.size() == 2; }, 10000));
        QVERIFY(store->isSending());
        QTest::ignoreMessage(QtWarningMsg, "results database: a row still blocks in the driver at exit");
        QTest::ignoreMessage(QtWarningMsg, "results database: a row still blocks in the driver at exit");
        store.reset();
        QCoreApplication::sendPostedEvents();
        clock.advance(10 * p.timeoutMs);
        QCOMPARE(ResultStore(folder).waitingCount(), 2);
        qDeleteAll(accepted);
        mute.close();
    }

    // Which database a mode writes to, from setings.ini.
    void whichDatabase_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("driver");   // "" = no connection
        QTest::addColumn<QString>("database"); // end of the database name; or part of the settings error
        const QByteArray psql = "[Database]\r\nDriver=PSQL\r\nHost=db01\r\nDatabase=mto\r\nUser=velocon\r\n"
                                "PasswordEnv=VELOCON_RS_TEST_PW\r\n";
        const QByteArray odbc = "[Database]\r\nDriver=ODBC\r\nConnectionString=DRIVER={FreeTDS};SERVER=sql01;UID=v\r\n";
        const QByteArray clear = "[Database]\r\nDriver=PSQL\r\nPassword=secret\r\n";
        const QByteArray sqlite = "[Database]\r\nFile=orders.db\r\n";
        QTest::newRow("line with database, PSQL") << 9 << psql << "QPSQL" << "mto";
        QTest::newRow("configure only, ODBC") << 10 << odbc << "QODBC" << "UID=v";
        QTest::newRow("activator station, PSQL") << 15 << psql << "QPSQL" << "mto";
        QTest::newRow("line with database, its SQLite file") << 9 << sqlite << "QSQLITE" << "inifiles/orders.db";
        QTest::newRow("line with database, password in the ini") << 9 << clear << "" << "password";
        QTest::newRow("line without database, PSQL set up") << 11 << psql << "QSQLITE" << "/results.db";
        QTest::newRow("configure only without database") << 12 << QByteArray() << "QSQLITE" << "/results.db";
        QTest::newRow("station, password in the ini unused") << 13 << clear << "QSQLITE" << "/results.db";
    }
    void whichDatabase()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, ini);
        QFETCH(QString, driver);
        QFETCH(QString, database);
        const QString start = m_dir.filePath(QStringLiteral("start%1/").arg(++m_count));
        const QString inifiles = start + QStringLiteral("inifiles");
        QVERIFY(QDir().mkpath(inifiles));
        QFile f(inifiles + QStringLiteral("/setings.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        QFile orders(inifiles + QStringLiteral("/orders.db"));
        QVERIFY(orders.open(QIODevice::WriteOnly));
        orders.close();
        qputenv("VELOCON_RS_TEST_PW", "pw");

        const ResultStoreSetup s = resultStoreSetup(start, inifiles, mode);
        QCOMPARE(s.outboxFolder, QDir(start).filePath(QStringLiteral("ResultsOutbox")));
        if (driver.isEmpty()) {
            QVERIFY(!s.params);
            QVERIFY2(s.settingsError.contains(database), qPrintable(s.settingsError));
            return;
        }
        QVERIFY2(s.params, qPrintable(s.settingsError));
        QCOMPARE(s.params->driver, driver);
        QVERIFY2(s.params->databaseName.endsWith(database), qPrintable(s.params->databaseName));
        QVERIFY(!s.params->connectOptions.contains(u"READONLY"));
        QCOMPARE(s.createSqliteFile, database == u"/results.db");
        QCOMPARE(s.target == ResultTarget::OrderDatabase, mode == 9 || mode == 10 || mode == 15);
    }

    // The store the program makes: out of the box (a line without database) results land in results.db of
    // the start folder; with [Database] settings that cannot be used they wait, and the log says why.
    void madeForTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("line without database, no settings") << 11 << QByteArray();
        QTest::newRow("line with database, password in the ini") << 9 << QByteArray("[Database]\r\nPassword=x\r\n");
    }
    void madeForTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, ini);
        const QString start = m_dir.filePath(QStringLiteral("start%1").arg(++m_count));
        const QString inifiles = start + QStringLiteral("/inifiles");
        QVERIFY(QDir().mkpath(inifiles));
        if (!ini.isEmpty()) {
            QFile f(inifiles + QStringLiteral("/setings.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        ManualClock clock;
        ScopedClock scoped(&clock);
        const auto store = makeResultStore(start, inifiles, mode);
        QString error;
        QVERIFY(store->submit(sampleRow("2026121800010250"), &error));
        QVERIFY(settled(*store));
        if (ini.isEmpty()) {
            QCOMPARE(store->waitingCount(), 0);
            QCOMPARE(serialsInTable(ConnectionParams::of(QStringLiteral("QSQLITE"), start + QStringLiteral("/results.db"))),
                     QStringList{"2026121800010250"});
        } else {
            QCOMPARE(store->waitingCount(), 1);
            QVERIFY2(store->lastProblem().contains(u"password"), qPrintable(store->lastProblem()));
            QVERIFY(log().contains(QDir::toNativeSeparators(store->outboxFolder()).toUtf8()));
            QVERIFY(!QFileInfo::exists(start + QStringLiteral("/results.db")));
        }
    }
};

QTEST_GUILESS_MAIN(TestResultStore)
#include "tst_resultstore.moc"

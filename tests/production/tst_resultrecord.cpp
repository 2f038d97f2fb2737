// The results tables on each server kind the tests have: made from the embedded script, rows kept exactly
// once by serial number, what a row carries coming back whole, and the rows and schemas that are refused.

#include "production/db/ResultRecord.h"
#include "support/PgTestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vc;

namespace {

ResultRow sampleRow(const QString &serial, bool passed)
{
    ResultRow r;
    r.serialNumber = serial;
    r.productKey = QStringLiteral("P-2026'7;--");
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
    r.endedAt = QDateTime(QDate(2026, 12, 18), QTime(0, 1, 2, 500));
    if (!passed) {
        r.failStep = QStringLiteral("verify by read-back");
        r.failCause = failcause::kEeprom;
        r.failMessage = QStringLiteral("address 12: 5 expected, 7 read");
        r.mismatches = {{12, 5, 7}, {254, 1, 0}};
    }
    r.recordFile = (passed ? QString() : QStringLiteral("FAIL_")) + serial + QStringLiteral("_MXC.DV22.txt");
    for (int i = 0; i < ResultRow::kEepromSize; ++i)
        r.eeprom.append(i % 7 == 0 ? 255 : i % 256);
    return r;
}

} // namespace

class TestResultRecord : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pgNative, m_pgOdbc;
    int m_connections = 0;

    // A connection to an empty database of the backend, or a skip reason.
    QSqlDatabase connect(const QString &backend, QString *why)
    {
        const QString name = QStringLiteral("c%1").arg(++m_connections);
        if (backend == u"sqlite") {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_dir.filePath(name + QStringLiteral(".db")));
            db.open();
            return db;
        }
        auto &pg = backend == u"postgres-native" ? m_pgNative : m_pgOdbc;
        if (!pg)
            pg = std::make_unique<PgTestDatabase>(backend == u"postgres-native");
        if (!pg->ready()) {
            *why = pg->why();
            return {};
        }
        QSqlDatabase db = pg->connect(name);
        // Every row starts from empty tables.
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO WARNING"));
        for (const char *t : {"result_mismatch", "result_eeprom", "results", "velocon_schema"})
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
        return db;
    }

    static void backends_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgres-native") << "postgres-native";
        QTest::newRow("postgres-odbc") << "postgres-odbc";
    }

private Q_SLOTS:

    void keptExactlyOnceAndWhole_data() { backends_data(); }
    void keptExactlyOnceAndWhole()
    {
        QFETCH(QString, backend);
        QString why;
        QSqlDatabase db = connect(backend, &why);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(db.isOpen());
        QString error;
        QCOMPARE(resultSchemaVersion(db), 0);
        QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
        QCOMPARE(resultSchemaVersion(db), kResultSchemaVersion);
        QVERIFY2(ensureResultSchema(db, &error), qPrintable(error)); // a second start finds them

        const ResultRow failed = sampleRow(QStringLiteral("2026121800010250"), false);
        const ResultRow passed = sampleRow(QStringLiteral("2026121800020250"), true);
        {
            ResultInserter inserter(db);
            QCOMPARE(inserter.insert(failed, &error), ResultInserter::Outcome::Inserted);
            QVERIFY2(inserter.insert(passed, &error) == ResultInserter::Outcome::Inserted, qPrintable(error));
            // A resend after a lost reply adds nothing, whatever it carries.
            ResultRow resent = failed;
            resent.passed = true;
            QCOMPARE(inserter.insert(resent, &error), ResultInserter::Outcome::AlreadyThere);
        }
        const QList<ResultRow> back = selectResults(db, {}, &error, true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(back.size(), 2);
        ResultRow expectedFailed = failed, expectedPassed = passed;
        QCOMPARE(back[0], expectedFailed);
        QCOMPARE(back[1], expectedPassed);
        QCOMPARE(back[0].productionDay(), 20261218);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT prod_day FROM results WHERE serial_number = '2026121800010250'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 20261218);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM result_mismatch")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        q.finish();
        db.close();
    }

    // A line's serial number is its date and time, so two PCs can draw the same one. The PC tells a resend from
    // a namesake; for a row read from a record file, which names no PC, its record file does.
    void resendOrNamesake_data() { backends_data(); }
    void resendOrNamesake()
    {
        QFETCH(QString, backend);
        QString why;
        QSqlDatabase db = connect(backend, &why);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QString error;
        QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
        const QString serial = QStringLiteral("2026121800010250");
        const auto fromPc = [&](const QString &pc, const QString &code) {
            ResultRow r = sampleRow(serial, false);
            r.pcName = pc;
            r.configCode = code;
            r.productKey = pc + u'/' + code;
            r.recordFile = QStringLiteral("FAIL_%1_%2.txt").arg(serial, code);
            r.mismatches = {{12, 5, 7}, {int(pc.size()) * 10, 1, 0}}; // each its own
            return r;
        };
        const auto fromRecord = [&](const QString &code) {
            ResultRow r = fromPc(QString(), code);
            r.mismatches.clear(); // a record does not say why
            return r;
        };
        const ResultRow lineA = fromPc(QStringLiteral("LINE-A"), QStringLiteral("MXC.DV22"));
        using O = ResultInserter::Outcome;
        {
            ResultInserter inserter(db);
            QCOMPARE(inserter.insert(lineA, &error), O::Inserted);
            QCOMPARE(inserter.insert(lineA, &error), O::AlreadyThere);
            QCOMPARE(inserter.insert(fromPc(QStringLiteral("LINE-B"), QStringLiteral("MXC.DV22")), &error), O::Inserted);
            QVERIFY(db.transaction());
            // An import of the shared record folder: line A's own record, two other products' records of the
            // same number (one line PC wrote each) and line A's row once more.
            QList<O> outcomes;
            QStringList problems;
            QVERIFY2(inserter.insertMany({fromRecord(QStringLiteral("MXC.DV22")), fromRecord(QStringLiteral("MXC.SO13")),
                                          fromRecord(QStringLiteral("MXC.MI21")), lineA},
                                         &outcomes, &error, &problems),
                     qPrintable(error));
            QVERIFY(db.commit());
            // The two records without a PC name cannot both be kept under one key: the second is named, not lost
            // without a word.
            QCOMPARE(outcomes, (QList<O>{O::AlreadyThere, O::Inserted, O::Failed, O::AlreadyThere}));
            QVERIFY2(problems[2].contains(u"FAIL_2026121800010250_MXC.SO13.txt"), qPrintable(problems[2]));
            // The PC whose record was imported first sends its row after all: it is there already.
            QCOMPARE(inserter.insert(fromPc(QStringLiteral("LINE-C"), QStringLiteral("MXC.SO13")), &error),
                     O::AlreadyThere);
        }
        const QList<ResultRow> back = selectResults(db, {serial}, &error, true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(back.size(), 3);
        QList<ResultRow> expected{lineA, fromPc(QStringLiteral("LINE-B"), QStringLiteral("MXC.DV22")),
                                  fromRecord(QStringLiteral("MXC.SO13"))};
        for (const ResultRow &r : expected)
            QVERIFY2(back.contains(r), qPrintable(r.pcName + u' ' + r.recordFile));
        db.close();
    }

    void refused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("what");
        for (const char *b : {"sqlite", "postgres-native"})
            for (const char *w : {"no serial", "no end", "long text", "short image", "newer schema"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(b), QLatin1String(w))))
                    << b << w;
    }
    void refused()
    {
        QFETCH(QString, backend);
        QFETCH(QString, what);
        QString why;
        QSqlDatabase db = connect(backend, &why);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QString error;
        QVERIFY2(ensureResultSchema(db, &error), qPrintable(error));
        if (what == u"newer schema") {
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE velocon_schema SET version = %1").arg(kResultSchemaVersion + 1)));
            QVERIFY(!ensureResultSchema(db, &error));
            QVERIFY2(error.contains(QStringLiteral("version %1").arg(kResultSchemaVersion + 1)), qPrintable(error));
            return;
        }
        ResultRow r = sampleRow(QStringLiteral("2026121800030250"), false);
        if (what == u"no serial")
            r.serialNumber.clear();
        else if (what == u"no end")
            r.endedAt = {};
        else if (what == u"long text")
            r.failMessage = QString(401, u'x');
        else
            r.eeprom.removeLast();
        {
            ResultInserter inserter(db);
            QCOMPARE(inserter.insert(r, &error), ResultInserter::Outcome::Failed);
            QVERIFY(!error.isEmpty());
        }
        QVERIFY(selectResults(db, {}, &error).isEmpty());
        db.close();
    }
};

QTEST_GUILESS_MAIN(TestResultRecord)
#include "tst_resultrecord.moc"

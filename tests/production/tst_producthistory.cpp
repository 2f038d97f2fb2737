// A product's history as the server finds it, on each server kind the tests have, over a small fixture: a
// product retested on its line, a product tried on one line and passed on another, an order of many
// products, a board of a station, and a serial number that two line PCs both drew.

#include "production/db/ProductHistory.h"
#include "support/PgTestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace vc;

namespace {

// One try as the fixture table spells it; rowOf() widens it to a full ResultRow. The table fills
// it by position, so a field moved here shifts the values of each row in kTries.
struct Try
{
    // Characters 8 to 11 are the hour and minute that keyOf() cuts out: "2026121408000001" gives
    // "0800". They agree with the minute field, so an expected list can be read as clock times.
    const char *serial;
    const char *pc;
    // Empty for a station board, which makes rowOf() leave out the product key and set the family
    // to CONTROLLER.
    const char *order;
    const char *to;
    const char *code;
    int line;
    bool passed;
    int day;  // of December 2026
    // Counted from 08:00, so 181 is 11:01. Keep it below 960, because QTime::addSecs() wraps at
    // midnight without moving the date on.
    int minute;
    QList<ResultRow::Mismatch> mismatches;
};

// R: order 100, TO 1: failed its comparison, passed on its retest.
// T: order 200, TO 2: failed on line 1, passed on line 2 (another PC).
// M: order 300, TO 31..35: five products, the third retested.
// B: a station board (its serial number is the product).
// N: order 400, TO 4: drew the serial number of R's retest on another line PC.
const Try kTries[] = {
    {"2026121408000001", "LINE1", "100", "TO1", "MXC.DV22", 1, false, 14, 0, {{12, 5, 7}, {254, 1, 0}}},
    {"2026121409000001", "LINE1", "100", "TO1", "MXC.DV22", 1, true, 14, 60, {}},
    {"2026121410000001", "LINE1", "200", "TO2", "MXC.SO13", 1, false, 14, 120, {{37, 3, 4}}},
    {"2026121510000001", "LINE2", "200", "TO2", "MXC.SO13", 2, true, 15, 120, {}},
    {"2026121511000001", "LINE1", "300", "TO31", "MXC.MI21", 1, true, 15, 180, {}},
    {"2026121511010001", "LINE1", "300", "TO32", "MXC.MI21", 1, true, 15, 181, {}},
    {"2026121511020001", "LINE1", "300", "TO33", "MXC.MI21", 1, false, 15, 182, {}},
    {"2026121511030001", "LINE1", "300", "TO34", "MXC.MI21", 1, true, 15, 183, {}},
    {"2026121511040001", "LINE1", "300", "TO35", "MXC.MI21", 1, true, 15, 184, {}},
    {"2026121512000001", "LINE1", "300", "TO33", "MXC.MI21", 1, true, 15, 240, {}},
    {"0314121513000001", "STATION3", "", "", "CONTROLLER", 3, false, 15, 300, {{246, 3, 255}}},
    {"2026121409000001", "LINE2", "400", "TO4", "MXC.DV22", 2, true, 14, 60, {}},
};

ResultRow rowOf(const Try &t)
{
    ResultRow r;
    r.serialNumber = QLatin1String(t.serial);
    r.pcName = QLatin1String(t.pc);
    r.orderNr = QLatin1String(t.order);
    r.toNr = QLatin1String(t.to);
    // Tries of one product share this key: both tries of order 100 get "100/TO1", whichever PC or
    // serial number they have. A board has no order, so no key is built for it.
    if (!r.orderNr.isEmpty())
        r.productKey = r.orderNr + u'/' + r.toNr;
    r.configCode = QLatin1String(t.code);
    // The two characters after the dot name the family: "MXC.DV22" gives "DV". A board's code has
    // no such form, hence the fixed text.
    r.family = r.orderNr.isEmpty() ? QStringLiteral("CONTROLLER") : r.configCode.mid(4, 2);
    r.lineNr = t.line;
    r.passed = t.passed;
    r.testTimeDs = 600;
    r.fwVersion = QStringLiteral("2.30");
    r.operatingMode = 9;
    r.endedAt = QDateTime(QDate(2026, 12, t.day), QTime(8, 0).addSecs(t.minute * 60));
    r.startedAt = r.endedAt.addSecs(-60);
    // Every failed try gets the same three texts, also the first try of TO33, which failed without
    // any mismatches.
    if (!t.passed) {
        r.failStep = QStringLiteral("verify by read-back");
        r.failCause = QStringLiteral("eeprom");
        r.failMessage = QStringLiteral("addresses differ");
    }
    r.mismatches = t.mismatches;
    // For example "FAIL_2026121408000001_MXC.DV22.txt", and the same without "FAIL_" for a pass.
    r.recordFile = (t.passed ? QString() : QStringLiteral("FAIL_")) + r.serialNumber + u'_' + r.configCode
                   + QStringLiteral(".txt");
    return r;
}

// HHmm of the serial number @ PC
QString keyOf(const ResultRow &r) { return r.serialNumber.mid(8, 4) + u'@' + r.pcName; }

// These names are the test data's backend column, the keys of both hashes and the connection names
// that cleanupTestCase() removes, so a connection must be opened under its name here.
const QStringList kBackends{QStringLiteral("sqlite"), QStringLiteral("postgres"), QStringLiteral("postgres-odbc")};

} // namespace

// The databases are filled once in initTestCase() and then only queried, so the tests can share
// them in any order. After that each backend is in exactly one hash: m_connection when it can be
// tested, m_why when it can't.
class TestProductHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<PgTestDatabase> m_pg, m_pgOdbc;
    // Why a backend can't be tested; shown as the skip text, or as the failure text for SQLite.
    QHash<QString, QString> m_why;
    // Holds names rather than QSqlDatabase objects, since a handle kept here would still be in use
    // when removeDatabase() runs.
    QHash<QString, QString> m_connection;

    // Creates the schema and inserts the whole fixture. Any failure leaves the backend out of
    // m_connection, so no test runs on a half-filled database.
    void fill(const QString &backend, QSqlDatabase db)
    {
        QString error;
        if (!db.isOpen() || !ensureResultSchema(db, &error)) {
            m_why[backend] = QStringLiteral("no database: ") + error;
            return;
        }
        ResultInserter inserter(db);
        for (const Try &t : kTries) {
            // Anything but Inserted ends the fill. Serial number 2026121409000001 comes from LINE1
            // and from LINE2, and both rows must go in as new.
            if (inserter.insert(rowOf(t), &error) != ResultInserter::Outcome::Inserted) {
                m_why[backend] = error;
                return;
            }
        }
        // Stays last: this entry is what tells the tests that all rows are there.
        m_connection[backend] = db.connectionName();
    }

private Q_SLOTS:
    // Only SQLite is required. A PostgreSQL backend that isn't ready leaves its reason behind and
    // its rows are skipped.
    void initTestCase()
    {
        {
            QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite"));
            // An in-memory database lives as long as its connection, so this one stays open until
            // cleanupTestCase().
            s.setDatabaseName(QStringLiteral(":memory:"));
            s.open();
            fill(QStringLiteral("sqlite"), s);
        }
        m_pg = std::make_unique<PgTestDatabase>(true);
        if (m_pg->ready())
            fill(QStringLiteral("postgres"), m_pg->connect(QStringLiteral("postgres")));
        else
            m_why[QStringLiteral("postgres")] = m_pg->why();
        m_pgOdbc = std::make_unique<PgTestDatabase>(false);
        if (m_pgOdbc->ready())
            fill(QStringLiteral("postgres-odbc"), m_pgOdbc->connect(QStringLiteral("postgres-odbc")));
        else
            m_why[QStringLiteral("postgres-odbc")] = m_pgOdbc->why();
        QVERIFY2(m_connection.contains(QStringLiteral("sqlite")), qPrintable(m_why.value(QStringLiteral("sqlite"))));
    }

    void cleanupTestCase()
    {
        // The false keeps database() from reopening a closed connection. The handle is a
        // temporary, gone before the connections are removed below.
        for (const QString &name : std::as_const(m_connection))
            QSqlDatabase::database(name, false).close();
        m_connection.clear();
        // Runs over all backends, not just the filled ones, so a connection whose fill failed goes
        // too. Qt ignores a name it doesn't know.
        for (const QString &b : kBackends)
            QSqlDatabase::removeDatabase(b);
        // The test databases go last, after the connections to them are closed and removed.
        m_pg.reset();
        m_pgOdbc.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("tries"); // HHmm of the serial number @ PC, in order
        QTest::addColumn<int>("products");
        QTest::addColumn<bool>("truncated");
        const auto add = [](const char *name, const char *text, int limit, const QStringList &tries, int products,
                            bool truncated) {
            // Each case becomes one row per backend, so a case that fails names its server kind.
            for (const QString &b : kBackends)
                QTest::addRow("%s: %s", qPrintable(b), name) << b << QString::fromLatin1(text) << limit << tries
                                                             << products << truncated;
        };
        // The retest's serial number finds the product, so its first try too; and the namesake another PC
        // drew is a product of its own.
        add("a retest, by its serial number", "2026121409000001", 50, {"0800@LINE1", "0900@LINE1", "0900@LINE2"}, 2,
            false);
        add("a retest, by its TO number", "TO1", 50, {"0800@LINE1", "0900@LINE1"}, 1, false);
        add("a product on two lines", " TO2 ", 50, {"1000@LINE1", "1000@LINE2"}, 1, false);
        // Six tries for five products: TO33's retest at 1200 stands beside its first try at 1102,
        // ahead of 1103, because tries are grouped by product.
        add("an order of many products", "300", 50,
            {"1100@LINE1", "1101@LINE1", "1102@LINE1", "1200@LINE1", "1103@LINE1", "1104@LINE1"}, 5, false);
        // The limit counts tries, not products. The newest three are 1103, 1104 and 1200; with its
        // 1102 try cut off, TO33 now sorts by 1200 and comes last.
        add("an order of many products, cut to the newest", "300", 3, {"1103@LINE1", "1104@LINE1", "1200@LINE1"}, 3,
            true);
        add("a configuration code", "MXC.DV22", 50, {"0800@LINE1", "0900@LINE1", "0900@LINE2"}, 2, false);
        add("a station board", "0314121513000001", 50, {"1300@STATION3"}, 1, false);
        add("no match", "2026999999999999", 50, {}, 0, false);
        add("no match for a text that would be SQL", "' OR '1'='1", 50, {}, 0, false);
        // A blank text is no error: search() still expects a result, with no tries in it.
        add("nothing searched", "  ", 50, {}, 0, false);
    }
    void search()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, tries);
        QFETCH(int, products);
        QFETCH(bool, truncated);
        if (!m_connection.contains(backend))
            QSKIP(qPrintable(m_why.value(backend)));
        QSqlDatabase db = QSqlDatabase::database(m_connection.value(backend));
        QString error;
        const auto h = queryProductHistory(db, text, limit, &error);
        // An empty h means the query itself failed; finding nothing still gives a history.
        QVERIFY2(h, qPrintable(error));
        QStringList found;
        for (const ResultRow &r : h->tries)
            found << keyOf(r);
        QCOMPARE(found, tries);
        QCOMPARE(h->products, products);
        QCOMPARE(h->truncated, truncated);
        QCOMPARE(h->search, text.trimmed());
        // The reported count must agree with the products that can be derived from the tries
        // returned.
        QCOMPARE(productsOf(*h).size(), products);
        // Each product's tries oldest first.
        for (const QString &p : productsOf(*h)) {
            const QList<ResultRow> of = triesOfProduct(*h, p);
            for (qsizetype i = 1; i < of.size(); ++i)
                QVERIFY(of[i - 1].endedAt <= of[i].endedAt);
        }
    }

    // A failed comparison's addresses come with the try, expected and read; the other tries have none.
    void mismatchesWithTheirTry_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &b : kBackends)
            QTest::newRow(qPrintable(b)) << b;
    }
    void mismatchesWithTheirTry()
    {
        QFETCH(QString, backend);
        if (!m_connection.contains(backend))
            QSKIP(qPrintable(m_why.value(backend)));
        QSqlDatabase db = QSqlDatabase::database(m_connection.value(backend));
        QString error;
        const auto h = queryProductHistory(db, QStringLiteral("MXC.DV22"), 50, &error);
        QVERIFY2(h, qPrintable(error));
        // In order: the failed try at 0800, its retest at 0900, and the LINE2 product of order 400
        // with the retest's serial number. The indexes below rest on this.
        QCOMPARE(h->tries.size(), 3);
        QCOMPARE(h->tries[0].mismatches, (QList<ResultRow::Mismatch>{{12, 5, 7}, {254, 1, 0}}));
        QVERIFY(h->tries[1].mismatches.isEmpty());
        QVERIFY(h->tries[2].mismatches.isEmpty());
        QCOMPARE(h->tries[0].failMessage, QStringLiteral("addresses differ"));
        QCOMPARE(h->tries[2].lineNr, 2);
        QCOMPARE(h->tries[2].orderNr, QStringLiteral("400"));
    }
};

// Needs no display: it creates a QCoreApplication, which is enough for the SQL drivers.
QTEST_GUILESS_MAIN(TestProductHistory)
#include "tst_producthistory.moc"

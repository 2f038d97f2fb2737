// The dashboard's figures as the server works them out, over thirteen results whose figures are counted by
// hand below, on each server kind the tests have. The fixture holds a product that failed and passed the
// same day, one that failed one day and passed the next, a station board, equal test times on one day and
// a mismatch list on a passed board.

#include "production/db/DashboardQueries.h"
#include "support/PgTestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace vc;

// Columns and QFETCH hold their values through Qt's meta type system, so both types used as
// columns below are registered with it.
Q_DECLARE_METATYPE(vc::ResultFilter)
Q_DECLARE_METATYPE(vc::ChartSelection)

namespace {

// One result as plain literals, so that the table below can be read and counted by eye; rowOf
// turns it into the row that is inserted.
struct Fixture
{
    // Must differ from row to row, since fill accepts no outcome but Inserted.
    const char *serial;
    // Empty for G1, which still counts as a product of its own: the 15th expects five first
    // products from its five results.
    const char *product;
    const char *family;
    int line;
    bool passed;
    // In tenths of a second: 450 comes back as a median of 45.00.
    int timeDs;
    int day;  // of December 2026
    // Puts the tries of one day in order. A1 at 8 comes before A2 at 9, which makes the fail P1's
    // first result and the pass its retest.
    int hour;
    // Step and cause are empty on passed rows; on failed ones the pair is what the cause figures
    // group by.
    const char *step;
    const char *cause;
    QList<int> mismatches;
};

// Products P1 (fail, then pass the same day), P5 (fail on the 15th, pass on the 16th); G1 a booster board.
const Fixture kFixture[] = {
    {"A1", "P1", "DV", 1, false, 400, 14, 8, "EEPROM", "eeprom", {17, 30}},
    {"A2", "P1", "DV", 1, true, 450, 14, 9, "", "", {}},
    {"B1", "P2", "DV", 1, true, 500, 14, 10, "", "", {30}},
    {"C1", "P3", "SO", 2, false, 300, 14, 11, "Knob", "knob", {}},
    {"K1", "P10", "SO", 2, true, 450, 14, 12, "", "", {}},
    {"D1", "P4", "SO", 2, true, 610, 15, 8, "", "", {}},
    {"E1", "P5", "DV", 1, false, 200, 15, 9, "EEPROM", "eeprom", {17}},
    {"F1", "P6", "DV", 2, true, 550, 15, 10, "", "", {}},
    {"G1", "", "BOOSTER", 3, false, 120, 15, 11, "Compare", "eeprom", {5}},
    {"J1", "P9", "DV", 1, true, 520, 15, 12, "", "", {}},
    {"E2", "P5", "DV", 1, true, 480, 16, 8, "", "", {}},
    {"H1", "P7", "DV", 1, false, 700, 16, 9, "Firmware", "firmware", {}},
    {"I1", "P8", "SO", 2, true, 330, 16, 10, "", "", {}},
};

// Fields that the fixture has no value for keep the defaults of ResultRow.
ResultRow rowOf(const Fixture &f)
{
    ResultRow r;
    r.serialNumber = QLatin1String(f.serial);
    r.productKey = QLatin1String(f.product);
    r.family = QLatin1String(f.family);
    r.lineNr = f.line;
    r.passed = f.passed;
    r.testTimeDs = f.timeDs;
    // The day figures follow from the end time: day 14 here is 20261214 in the filters and
    // tallies.
    r.endedAt = QDateTime(QDate(2026, 12, f.day), QTime(f.hour, 0, 0));
    r.failStep = QLatin1String(f.step);
    r.failCause = QLatin1String(f.cause);
    // The two values next to the address are the same throughout, because no expected figure here
    // depends on them, just on how often an address occurs.
    for (int a : f.mismatches)
        r.mismatches.append({a, 1, 2});
    return r;
}

// The defaults let every fixture row through: the widest day range, an empty family, line -1 and
// either outcome. Both ends of the range belong to it, so 20261215 to 20261216 covers two days.
ResultFilter filter(int from = 0, int to = 99991231, const QString &family = {}, int line = -1,
                    ResultFilter::Outcome outcome = ResultFilter::Outcome::All, int bin = 10)
{
    ResultFilter f;
    f.fromDay = from;
    f.toDay = to;
    f.family = family;
    f.lineNr = line;
    f.outcome = outcome;
    f.binSeconds = bin;
    return f;
}

// "day:passed/failed/first/firstPassed/retests ..."
QString daysText(const QList<DayTally> &days)
{
    // The day is cut to its last two digits, 20261214 to 14, which stays unambiguous because the
    // whole fixture lies in one month. An empty list gives an empty text, as the case "nothing"
    // expects.
    QStringList out;
    for (const DayTally &d : days)
        out << QStringLiteral("%1:%2/%3/%4/%5/%6").arg(d.day % 100).arg(d.passed).arg(d.failed).arg(d.firstProducts)
                   .arg(d.firstPassed).arg(d.retests);
    return out.join(u' ');
}

// The list's own order is kept, so the expected texts also check the sorting: highest count first,
// equal counts by step. With five fails, a cause seen twice has share 0.400, and the next one,
// seen once, brings the running share to 0.600.
QString causesText(const QList<CauseTally> &causes)
{
    QStringList out;
    for (const CauseTally &c : causes)
        out << QStringLiteral("%1/%2:%3:%4:%5").arg(c.step, c.cause).arg(c.count).arg(c.share, 0, 'f', 3)
                   .arg(c.cumulativeShare, 0, 'f', 3);
    return out.join(u' ');
}

// A time on a boundary belongs to the bin that starts there: B1's 50.0 s counts in 50-60, not in
// 40-50.
QString binsText(const QList<TimeBin> &bins)
{
    QStringList out;
    for (const TimeBin &b : bins)
        out << QStringLiteral("%1-%2:%3").arg(b.fromSeconds).arg(b.toSeconds).arg(b.count);
    return out.join(u' ');
}

// With an even number of passes the median is the mean of the middle two: 48 s and 33 s on the
// 16th give 40.50.
QString mediansText(const QList<DayMedian> &medians)
{
    QStringList out;
    for (const DayMedian &m : medians)
        out << QStringLiteral("%1:%2").arg(m.day % 100).arg(m.medianSeconds, 0, 'f', 2);
    return out.join(u' ');
}

// The order is part of the check here too: highest count first, then the lower address, as in
// "17:2 5:1 30:1".
QString addressesText(const QList<AddressTally> &addresses)
{
    QStringList out;
    for (const AddressTally &a : addresses)
        out << QStringLiteral("%1:%2").arg(a.address).arg(a.count);
    return out.join(u' ');
}

// Each name serves as the backend column, as the start of the row name and as the connection name
// that cleanupTestCase removes, so the three uses have to stay equal.
const QStringList kBackends = {QStringLiteral("sqlite"), QStringLiteral("postgres"), QStringLiteral("postgres-odbc")};

} // namespace

// The databases are filled once in initTestCase and the test functions just query them, so each
// function sees the same thirteen results whatever ran before it.
class TestDashboardQueries : public QObject
{
    Q_OBJECT

    std::unique_ptr<PgTestDatabase> m_pg, m_pgOdbc;
    QHash<QString, QString> m_connection; // backend -> connection name, when it has the fixture
    // Why a backend has no fixture. It becomes the skip message of that backend's rows; for sqlite
    // it makes initTestCase fail instead.
    QHash<QString, QString> m_why;

    // The fixture's connection of the backend; skips the row without one.
    QSqlDatabase db(const QString &backend)
    {
        // The empty handle is invalid, and that is what NEED_DB tests for.
        if (!m_connection.contains(backend))
            return {};
        return QSqlDatabase::database(m_connection.value(backend));
    }

    // Creates the tables and inserts the fixture. The backend gets its entry in m_connection after
    // the last insert, so a half filled database is not queried; each earlier exit leaves a reason
    // in m_why.
    void fill(const QString &backend, QSqlDatabase db)
    {
        QString error;
        // A closed connection is caught before the schema call. In that case error is still empty
        // and the driver's lastError carries the reason.
        if (!db.isOpen() || !ensureResultSchema(db, &error)) {
            m_why[backend] = QStringLiteral("no database: ") + error + db.lastError().text();
            return;
        }
        ResultInserter inserter(db);
        for (const Fixture &f : kFixture) {
            // Any other outcome ends the filling, because one result less would make every
            // hand-counted total wrong.
            if (inserter.insert(rowOf(f), &error) != ResultInserter::Outcome::Inserted) {
                m_why[backend] = error;
                return;
            }
        }
        m_connection[backend] = db.connectionName();
    }

    // One row per backend for each case.
    template <typename... Values>
    static void rows(const char *name, Values... values)
    {
        // The case name is an argument of the format and not the format itself, so a name may hold
        // any character. The backend in front keeps the row names of one case apart.
        for (const QString &b : kBackends) {
            QTestData &row = QTest::addRow("%s %s", qPrintable(b), name);
            // The backend goes in first and the fold then streams the values from left to right. A
            // test that uses rows() must therefore declare backend as its first column and the
            // others in the order and exact types of the arguments.
            row << b;
            ((row << values), ...);
        }
    }

// This is a macro because QSKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on. It also declares d, the connection that the test then
// uses.
#define NEED_DB(backend)                                                                                           \
    QSqlDatabase d = db(backend);                                                                                \
    if (!d.isValid())                                                                                            \
        QSKIP(qPrintable(m_why.value(backend)));

private slots:
    void initTestCase()
    {
        {
            QSqlDatabase s = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite"));
            // An in-memory database lives as long as its connection, so the connection stays open
            // until cleanupTestCase; just the local handle ends with this block.
            s.setDatabaseName(QStringLiteral(":memory:"));
            s.open();
            fill(QStringLiteral("sqlite"), s);
        }
        // Both server objects are members because the tests query their databases long after this
        // function has returned.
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
        // SQLite needs no server, so its absence is a failure, while a missing PostgreSQL skips
        // its rows.
        QVERIFY2(m_connection.contains(QStringLiteral("sqlite")), qPrintable(m_why.value(QStringLiteral("sqlite"))));
    }

    void cleanupTestCase()
    {
        // The false keeps database() from opening a connection again just to close it.
        for (const QString &name : std::as_const(m_connection))
            QSqlDatabase::database(name, false).close();
        m_connection.clear();
        // Runs over all the backends, also those that were not filled; removing a name that was
        // never added does nothing.
        for (const QString &b : kBackends)
            QSqlDatabase::removeDatabase(b);
        // The server objects go last, once the connections to their databases are closed and
        // removed.
        m_pg.reset();
        m_pgOdbc.reset();
    }

    void figures_data()
    {
        // Each figure is compared as one text, and an empty text stands for a chart without data.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<ResultFilter>("filter");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("causes");
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("medians");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<int>("results");

        // P1's pass on the 14th and P5's on the 16th are retests; on the 14th two values of 45 s and one
        // of 50 s make the median 45; the passed B1's mismatch at 30 does not count.
        rows("everything", filter(),
             QStringLiteral("14:3/2/4/2/1 15:3/2/5/3/0 16:2/1/2/1/1"),
             QStringLiteral("EEPROM/eeprom:2:0.400:0.400 Compare/eeprom:1:0.200:0.600 "
                            "Firmware/firmware:1:0.200:0.800 Knob/knob:1:0.200:1.000"),
             QStringLiteral("30-40:1 40-50:3 50-60:3 60-70:1"),
             QStringLiteral("14:45.00 15:55.00 16:40.50"),
             QStringLiteral("17:2 5:1 30:1"), 13);
        // P5's pass on the 16th stays a retest: its first result lies before the period.
        rows("period", filter(20261215, 20261216),
             QStringLiteral("15:3/2/5/3/0 16:2/1/2/1/1"),
             QStringLiteral("Compare/eeprom:1:0.333:0.333 EEPROM/eeprom:1:0.333:0.667 "
                            "Firmware/firmware:1:0.333:1.000"),
             QStringLiteral("30-40:1 40-50:1 50-60:2 60-70:1"),
             QStringLiteral("15:55.00 16:40.50"),
             QStringLiteral("5:1 17:1"), 8);
        // On the 14th the DV passes are 45 s and 50 s, median 47.50. On the 16th E2 is P5's
        // retest, so the failed H1 is the one first product and none passed first. G1's address 5
        // goes with its family.
        rows("family", filter(0, 99991231, QStringLiteral("DV")),
             QStringLiteral("14:2/1/2/1/1 15:2/1/3/2/0 16:1/1/1/0/1"),
             QStringLiteral("EEPROM/eeprom:2:0.667:0.667 Firmware/firmware:1:0.333:1.000"),
             QStringLiteral("40-50:2 50-60:3"),
             QStringLiteral("14:47.50 15:53.50 16:48.00"),
             QStringLiteral("17:2 30:1"), 8);
        rows("line", filter(0, 99991231, {}, 2),
             QStringLiteral("14:1/1/2/1/0 15:2/0/2/2/0 16:1/0/1/1/0"),
             QStringLiteral("Knob/knob:1:1.000:1.000"),
             QStringLiteral("30-40:1 40-50:1 50-60:1 60-70:1"),
             QStringLiteral("14:45.00 15:58.00 16:33.00"),
             QString(), 5);
        // Bins and medians are taken from passed results, so a filter on fails leaves both empty.
        rows("failed only, 20 s bins", filter(0, 99991231, {}, -1, ResultFilter::Outcome::Failed, 20),
             QStringLiteral("14:0/2/2/0/0 15:0/2/2/0/0 16:0/1/1/0/0"),
             QStringLiteral("EEPROM/eeprom:2:0.400:0.400 Compare/eeprom:1:0.200:0.600 "
                            "Firmware/firmware:1:0.200:0.800 Knob/knob:1:0.200:1.000"),
             QString(), QString(), QStringLiteral("17:2 5:1 30:1"), 5);
        // A2 stays a retest although the filter hides the failed A1, so the 14th has three passes
        // but two first products. With bins of 20 s, the six times from 45 s to 55 s fall together
        // in 40-60.
        rows("passed only, 20 s bins", filter(0, 99991231, {}, -1, ResultFilter::Outcome::Passed, 20),
             QStringLiteral("14:3/0/2/2/1 15:3/0/3/3/0 16:2/0/1/1/1"), QString(),
             QStringLiteral("20-40:1 40-60:6 60-80:1"),
             QStringLiteral("14:45.00 15:55.00 16:40.50"), QString(), 8);
        // A period without results is a successful answer with empty lists and a total of 0, not
        // an error.
        rows("nothing", filter(20270101, 20271231), QString(), QString(), QString(), QString(), QString(), 0);
    }

    void figures()
    {
        QFETCH(QString, backend);
        QFETCH(ResultFilter, filter);
        NEED_DB(backend);
        QString error;
        const auto data = queryDashboard(d, filter, &error);
        QVERIFY2(data, qPrintable(error));
        QTEST(daysText(data->days), "days");
        // The same days whichever way the first results are found.
        for (FirstResultForm form : {FirstResultForm::Probe, FirstResultForm::Number}) {
            // The form is a setting that outlasts the call, so each round has to put it back.
            setFirstResultForm(form);
            // A new object for each form, so that figures from the round before cannot make this
            // one pass.
            DashboardData other;
            const bool ok = queryDashboardChart(d, DashboardChart::Days, filter, &other, &error);
            // Restored before the check, because a failing QVERIFY2 returns at once and would
            // leave the other form set for the rows that follow.
            setFirstResultForm(FirstResultForm::ByPeriod);
            QVERIFY2(ok, qPrintable(error));
            QTEST(daysText(other.days), "days");
            QCOMPARE(other.results, data->results);
        }
        QTEST(causesText(data->causes), "causes");
        QTEST(binsText(data->histogram), "bins");
        QTEST(mediansText(data->medians), "medians");
        QTEST(addressesText(data->addresses), "addresses");
        QTEST(data->results, "results");
        // The division is defined because each day in the expected texts has at least one first
        // product; on the 14th it is 2 of 4, so 0.5.
        for (const DayTally &t : data->days)
            QCOMPARE(t.firstPassYield(), double(t.firstPassed) / t.firstProducts);
    }

    void selection_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<ResultFilter>("filter");
        QTest::addColumn<ChartSelection>("selection");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("serials");

        // Sets the kind alone; each selection below then fills in the fields that its kind needs.
        const auto sel = [](ChartSelection::Kind kind) {
            ChartSelection s;
            s.kind = kind;
            return s;
        };
        ChartSelection day = sel(ChartSelection::Kind::Day);
        day.day = 20261215;
        ChartSelection dayFailed = sel(ChartSelection::Kind::DayFailed);
        dayFailed.day = 20261214;
        ChartSelection dayPassed = sel(ChartSelection::Kind::DayPassed);
        dayPassed.day = 20261215;
        ChartSelection cause = sel(ChartSelection::Kind::Cause);
        cause.step = QStringLiteral("EEPROM");
        cause.cause = QStringLiteral("eeprom");
        // The upper bound is outside the bin: B1 at exactly 50.0 s is not among the serials
        // expected for 40 to 50.
        ChartSelection bin = sel(ChartSelection::Kind::TimeBin);
        bin.fromSeconds = 40;
        bin.toSeconds = 50;
        // A1 and the passed B1 both have a mismatch at 30, and the expected answer is A1 alone, in
        // line with the address chart.
        ChartSelection address = sel(ChartSelection::Kind::Address);
        address.address = 30;

        // Rows come newest first and the limit cuts off the older ones: of the thirteen, the three
        // of the 16th remain, latest hour first.
        rows("all, newest three", filter(), sel(ChartSelection::Kind::All), 3, QStringLiteral("I1 H1 E2"));
        rows("a day", filter(), day, 100, QStringLiteral("J1 G1 F1 E1 D1"));
        rows("a day's fails", filter(), dayFailed, 100, QStringLiteral("C1 A1"));
        // Filter and selection both apply: D1 also passed on the 15th but is an SO board, so it
        // drops out.
        rows("a day's passes in a family", filter(0, 99991231, QStringLiteral("DV")), dayPassed, 100,
             QStringLiteral("J1 F1"));
        rows("a cause", filter(), cause, 100, QStringLiteral("E1 A1"));
        // A1 has the same cause but failed on the 14th, before the period.
        rows("a cause in a period", filter(20261215, 20261231), cause, 100, QStringLiteral("E1"));
        rows("a time bin", filter(), bin, 100, QStringLiteral("E2 K1 A2"));
        rows("an address, fails only", filter(), address, 100, QStringLiteral("A1"));
    }

    void selection()
    {
        QFETCH(QString, backend);
        QFETCH(ResultFilter, filter);
        QFETCH(ChartSelection, selection);
        QFETCH(int, limit);
        NEED_DB(backend);
        QString error;
        const auto rows = queryResults(d, filter, selection, limit, &error);
        QVERIFY2(rows, qPrintable(error));
        QStringList serials;
        for (const ResultRow &r : *rows)
            serials << r.serialNumber;
        // Joined without sorting, so a wrong order fails as well as a wrong set of rows.
        QTEST(serials.join(u' '), "serials");
        // Whole rows, as the product table shows them.
        if (!rows->isEmpty())
            QCOMPARE(rows->first().endedAt.isValid(), true);
    }

    void choices_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &b : kBackends)
            QTest::newRow(qPrintable(b)) << b;
    }

    void choices()
    {
        QFETCH(QString, backend);
        NEED_DB(backend);
        QString error;
        const auto families = queryFamilies(d, &error);
        QVERIFY2(families, qPrintable(error));
        // Each value is expected once and in ascending order. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(*families, (QStringList{QStringLiteral("BOOSTER"), QStringLiteral("DV"), QStringLiteral("SO")}));
        const auto lines = queryLines(d, &error);
        QVERIFY2(lines, qPrintable(error));
        QCOMPARE(*lines, (QList<int>{1, 2, 3}));
    }
};

// The SQL drivers need an application object but no display, so the variant without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestDashboardQueries)
#include "tst_dashboardqueries.moc"

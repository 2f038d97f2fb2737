// The wall board: today's figures per line and station counted from a handful of rows counted by hand (as a
// plain function, and as the statement returns them from SQLite and PostgreSQL), the board's model and page
// over a real SQLite results file on the manual clock, and a database that stops answering: the figures stay
// and the bar says of when they are.

#include "common/Clock.h"
#include "production/db/ResultRecord.h"
#include "production/db/WallBoardQueries.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/WallBoard.h"
#include "production/stats/WallBoardPage.h"
#include "support/PgTestDatabase.h"

#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vc;
using namespace vc::stats;

namespace {

const QDate kToday(2026, 12, 18);
const QDateTime kNow(kToday, QTime(10, 42));

ResultRow row(const char *serial, const char *product, const char *family, int line, QDateTime ended, bool passed,
              const char *step = "", const char *cause = "")
{
    ResultRow r;
    r.serialNumber = QLatin1String(serial);
    r.productKey = QLatin1String(product);
    r.family = QLatin1String(family);
    r.configCode = isStationFamily(r.family) ? QStringLiteral("MXC.OM02") : QStringLiteral("MXC.%1").arg(r.family) + QStringLiteral("22");
    r.passed = passed;
    r.testTimeDs = 600;
    r.fwVersion = QStringLiteral("1.2");
    r.lineNr = line;
    r.operatingMode = isStationFamily(r.family) ? 14 : 9;
    r.pcName = QStringLiteral("LINE%1").arg(line);
    r.startedAt = ended.addSecs(-60);
    r.endedAt = ended;
    r.failStep = QLatin1String(step);
    r.failCause = QLatin1String(cause);
    return r;
}

QDateTime today(int h, int m) { return QDateTime(kToday, QTime(h, m)); }

// Line 1: P1 failed at 07:10 and passed at 08:00; P2 passed at 09:50; P3 failed at 10:05; P4 passed at 10:30
// after a failure yesterday. Passed P1, P2, P4; failed P3; first today P1, P2, P3, of which P2 passed first
// (1 of 3); in the last hour P2, P3, P4.
// Line 2: Q1 passed at 09:00, Q2 at 10:40; Q3 failed at 10:20 and passed at 10:35. Passed 3, failed 0; first
// passed 2 of 3; in the last hour Q2, Q3.
// Controller boards on line 1: six boards failed from 08:01 to 08:06, one passed at 09:00 (first passed 1 of 7);
// the last five failures are the boards of 08:06 down to 08:02.
// Line 3 made something yesterday only: no panel.
QList<ResultRow> handCounted()
{
    QList<ResultRow> rows{
        row("A1", "P1", "DV", 1, today(7, 10), false, "verify by read-back", "eeprom"),
        row("A2", "P1", "DV", 1, today(8, 0), true),
        row("A3", "P2", "DV", 1, today(9, 50), true),
        row("A4", "P3", "SO", 1, today(10, 5), false, "mode knob", "knob"),
        row("A5", "P4", "DV", 1, today(10, 30), true),
        row("Y1", "P4", "DV", 1, QDateTime(kToday.addDays(-1), QTime(15, 0)), false, "fans run?", "operator"),
        row("B1", "Q1", "PE", 2, today(9, 0), true),
        row("B2", "Q2", "PE", 2, today(10, 40), true),
        row("B3", "Q3", "PE", 2, today(10, 20), false, "LED check", "timeout"),
        row("B4", "Q3", "PE", 2, today(10, 35), true),
        row("Y2", "R1", "MI", 3, QDateTime(kToday.addDays(-1), QTime(9, 0)), true),
        row("C7", "C7", "CONTROLLER", 1, today(9, 0), true),
    };
    for (int i = 1; i <= 6; ++i)
        rows << row(qPrintable(QStringLiteral("C%1").arg(i)), qPrintable(QStringLiteral("C%1").arg(i)), "CONTROLLER", 1,
                    today(8, i), false, "self-test", "stop");
    return rows;
}

// The rows of today as the statement gives them: the earlier-day flag is what the table says.
QList<WallBoardRow> todaysRows(const QList<ResultRow> &rows)
{
    QList<WallBoardRow> out;
    for (const ResultRow &r : rows) {
        if (r.endedAt.date() != kToday)
            continue;
        bool earlier = false;
        for (const ResultRow &e : rows)
            earlier = earlier || (e.productKey == r.productKey && e.endedAt.date() < kToday);
        out.append({r.serialNumber, r.productKey, r.family, r.configCode, r.lineNr, r.passed, r.endedAt, r.failStep,
                    r.failCause, earlier});
    }
    return out;
}

QString describe(const WallBoardGroup &g)
{
    QStringList failures;
    for (const WallBoardFailure &f : g.lastFailures)
        failures << f.serialNumber + u'@' + f.at.toString(QStringLiteral("HH:mm")) + u' ' + f.step + u'/' + f.cause;
    return QStringLiteral("%1: %2 passed, %3 failed, first %4/%5, hour %6; %7")
        .arg(g.name())
        .arg(g.passed)
        .arg(g.failed)
        .arg(g.firstPassed)
        .arg(g.firstProducts)
        .arg(g.lastHour)
        .arg(failures.join(QStringLiteral(", ")));
}

QStringList describe(const WallBoardData &d)
{
    QStringList out;
    for (const WallBoardGroup &g : d.groups)
        out << describe(g);
    return out;
}

const QStringList kExpected{
    QStringLiteral("Line 1: 3 passed, 1 failed, first 1/3, hour 3; A4@10:05 mode knob/knob, A1@07:10 verify by "
                   "read-back/eeprom"),
    QStringLiteral("Line 2: 3 passed, 0 failed, first 2/3, hour 2; B3@10:20 LED check/timeout"),
    QStringLiteral("Controller boards, line 1: 1 passed, 6 failed, first 1/7, hour 0; C6@08:06 self-test/stop, "
                   "C5@08:05 self-test/stop, C4@08:04 self-test/stop, C3@08:03 self-test/stop, C2@08:02 "
                   "self-test/stop"),
};

bool fill(QSqlDatabase db, const QList<ResultRow> &rows, QString *error)
{
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    if (!ensureResultSchema(db, error))
        return false;
    ResultInserter inserter(db);
    for (const ResultRow &r : rows)
        if (inserter.insert(r, error) != ResultInserter::Outcome::Inserted)
            return false;
    return true;
}

} // namespace

class TestWallBoard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void figuresOfHandCountedRows()
    {
        const WallBoardData d = wallBoardFigures(todaysRows(handCounted()), kNow);
        QCOMPARE(describe(d), kExpected);
        QCOMPARE(d.asOf, kNow);
        QCOMPARE(qRound(*d.groups[0].firstPassYield()), 33);
        QCOMPARE(qRound(*d.groups[1].firstPassYield()), 67);
        // A line whose products all had results before today has no first-pass figure yet.
        QVERIFY(!wallBoardFigures(todaysRows({row("Y1", "P4", "DV", 1, kNow.addDays(-1), false),
                                              row("A5", "P4", "DV", 1, today(10, 30), true)}),
                                  kNow)
                     .groups[0]
                     .firstPassYield());
    }

    void theStatementGivesTheSameRows_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void theStatementGivesTheSameRows()
    {
        QFETCH(bool, postgres);
        QTemporaryDir dir;
        std::unique_ptr<PgTestDatabase> pg;
        QString error;
        std::optional<WallBoardData> d;
        {
            QSqlDatabase db;
            if (postgres) {
                pg = std::make_unique<PgTestDatabase>(true);
                if (!pg->ready())
                    QSKIP(qPrintable(pg->why()));
                db = pg->connect(QStringLiteral("board"));
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("board"));
                db.setDatabaseName(dir.filePath(QStringLiteral("results.db")));
                db.open();
            }
            QVERIFY2(fill(db, handCounted(), &error), qPrintable(error));
            d = queryWallBoard(db, kNow, &error);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("board"));
        QVERIFY2(d, qPrintable(error));
        QCOMPARE(describe(*d), kExpected);
    }

    void settingsOfTheBoard_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("refresh");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("none: the defaults") << QByteArray() << 30 << 95.0 << 1 << QList<int>{};
        QTest::newRow("all given") << QByteArray("RefreshSeconds=10\r\nYieldTarget=88.5\r\nScreen=2\r\nLines=2, 3\r\n")
                                   << 10 << 88.5 << 2 << QList<int>{2, 3};
        QTest::newRow("out of range: held in") << QByteArray("RefreshSeconds=0\r\nYieldTarget=150\r\nScreen=-1\r\n")
                                               << 5 << 100.0 << 1 << QList<int>{};
    }
    void settingsOfTheBoard()
    {
        QFETCH(QByteArray, section);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("setings.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Communication]\r\nVER=1\r\n[WallBoard]\r\n" + section);
        f.close();
        const WallBoardSettings s = WallBoardSettings::read(f.fileName());
        QTEST(s.refreshSeconds, "refresh");
        QTEST(s.yieldTarget, "target");
        QTEST(s.screen, "screen");
        QTEST(s.lines, "lines");
    }

    // The page over the model over a real SQLite file: the hand-counted figures, the yield red under the
    // target, a refresh every RefreshSeconds of the program clock; then the file is held locked by another
    // connection (a server that stops answering): after the source's time limit the page still shows the last
    // figures under the bar "figures of 10:42, the database does not answer", and the next refresh after the
    // lock is gone clears it.
    void pageShowsFiguresAndTheirAge()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("results.db"));
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(file);
            db.open();
            QVERIFY2(fill(db, handCounted(), &error), qPrintable(error));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));

        ManualClock clock;
        ScopedClock scope(&clock);
        ConnectionParams p = ConnectionParams::of(QStringLiteral("QSQLITE"), file);
        p.timeoutMs = 3000;
        // The driver waits much longer than the source for a locked file: the source's limit is what ends it.
        p.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000");
        WallBoardSettings settings;
        settings.yieldTarget = 60;
        auto *model = new WallBoardModel(std::make_unique<DatabaseDashboardSource>(p), settings);
        QDateTime now = kNow;
        model->hooks.now = [&now] { return now; };
        WallBoardPage page(model);
        page.resize(1600, 900);
        QSignalSpy changed(model, &WallBoardModel::changed);
        model->start();
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 1; }, 10000));
        QVERIFY2(!model->isStale(), qPrintable(model->failure()));
        QCOMPARE(page.panelCount(), 3);
        QCOMPARE(page.panelText(0, "name"), QStringLiteral("Line 1"));
        QCOMPARE(page.panelText(0, "passed"), QStringLiteral("3"));
        QCOMPARE(page.panelText(0, "failed"), QStringLiteral("1"));
        QCOMPARE(page.panelText(0, "yield"), QStringLiteral("33%"));
        QCOMPARE(page.panelText(0, "perHour"), QStringLiteral("3"));
        QVERIFY(page.panelText(0, "failures").contains(QStringLiteral("10:05  MXC.SO22  mode knob: knob")));
        QCOMPARE(page.panelText(1, "yield"), QStringLiteral("67%"));
        // Under the target of 60 % red, above it green.
        QCOMPARE(page.yieldColour(0), QColor(255, 65, 54));
        QCOMPARE(page.yieldColour(1), QColor(46, 204, 64));
        QCOMPARE(page.staleBarText(), QString());

        // Nothing is asked before RefreshSeconds have passed; then again.
        clock.advance(29999);
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);
        now = kNow.addSecs(30);
        clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 2; }, 10000));
        QVERIFY(!model->isStale());

        // The database stops answering.
        {
            QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
            lock.setDatabaseName(file);
            QVERIFY(lock.open());
            QSqlQuery q(lock);
            QVERIFY2(q.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(q.lastError().text()));
            now = kNow.addSecs(60);
            clock.advance(30000);
            QVERIFY(model->isWaiting());
            clock.advance(2999);
            QTest::qWait(100);
            QCOMPARE(changed.count(), 2);
            clock.advance(1);
            QVERIFY(QTest::qWaitFor([&] { return changed.count() == 3; }, 10000));
            QVERIFY(model->isStale());
            QCOMPARE(page.staleBarText(), QStringLiteral("figures of 10:42, the database does not answer"));
            // The last figures stay on the board.
            QCOMPARE(page.panelText(0, "passed"), QStringLiteral("3"));
            QVERIFY2(q.exec(QStringLiteral("COMMIT")), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lock"));
        // The next tick is 30 s after the one that got no answer.
        now = kNow.addSecs(90);
        clock.advance(27000);
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 4; }, 10000));
        QVERIFY2(!model->isStale(), qPrintable(model->failure()));
        QCOMPARE(page.staleBarText(), QString());
    }

    // A server that never answered: the board says it has no figures yet, rather than showing zeros.
    void noFiguresYet()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        QTemporaryDir dir;
        // A folder where a database file should be: the driver refuses it at once.
        ConnectionParams p = ConnectionParams::of(QStringLiteral("QSQLITE"), dir.path());
        auto *model = new WallBoardModel(std::make_unique<DatabaseDashboardSource>(p), WallBoardSettings());
        WallBoardPage page(model);
        QSignalSpy changed(model, &WallBoardModel::changed);
        model->start();
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 1; }, 10000));
        QCOMPARE(page.staleBarText(), QStringLiteral("no figures yet, the database does not answer"));
        QCOMPARE(page.panelCount(), 0);
    }
};

QTEST_MAIN(TestWallBoard)
#include "tst_wallboard.moc"

// The whole program hands every finished product to the results database: on the production line (mode 9)
// a Solen stopped at its first page and a DV product to PASS, through the production window's own buttons
// against the unit simulator on a pseudo-terminal, with the order database the settings name (the SQLite
// sample database, or the PostgreSQL test server) as the results' database too; and a controller board
// station (mode 14) with a board to PASS and one stopped, into the embedded results.db. The rows are read
// back from the results table as the dashboard reads them.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/ConnectionStartup.h"
#include "app/TForm1.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "common/PromptView.h"
#include "common/Prompts.h"
#include "labels/LabelPrinting.h"
#include "production/db/OrderDatabase.h"
#include "production/db/ResultRecord.h"
#include "production/db/ResultStore.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/TStatistiek.h"
#include "production/stats/WallBoard.h"
#include "production/stats/WallBoardPage.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/StartPage.h"
#include "production/ui/TProductie.h"
#include "production/ui/TResultWindow.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/BoardStationForm.h"
#include "support/AppTestEnvironment.h"
#include "support/PgTestDatabase.h"
#include "support/UnitSim.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The samples folder is a string literal set at build time and is joined to the path by the
// compiler, so it has to stay a macro.
QString sample(const QString &name)
{
    return QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + name;
}

// The program in a temporary start folder on the manual clock, its prompts shown as it shows them.
class Program
{
public:
    using Pace = AppTestEnvironment::Pace;

    // Writes setings.ini and copies the sample files before anything is started. A failed step
    // leaves ok false and the copies after it are skipped, so a test checks ok before start(). The
    // databaseSection goes last because it brings its own section header; put earlier, it would
    // take the [PATH] entries into its section. When it is empty, the program falls back on its
    // default database.
    Program(int mode, const vc::test::UnitSim &sim, const QByteArray &databaseSection = {})
        : windows(mode), view(prompts)
    {
        // Installed before the subsystems are wired, so that a question asked from there on finds
        // this service.
        vc::PromptService::install(&prompts);
        vc::wireSubsystems(windows);
        ok = env.writeFile(QStringLiteral("inifiles/setings.ini"),
                           "[Communication]\r\nComport=" + sim.portPath().toLatin1()
                               + "\r\nVER=1\r\nAUTOREADEEPROM=0\r\n[PATH]\r\nsServerLogfileDir="
                               + env.path(QStringLiteral("network/")).toLocal8Bit()
                               + "\r\nsServerTONrDir=" + env.path(QStringLiteral("tonumbers/")).toLocal8Bit()
                               + "\r\n" + databaseSection);
        for (const char *folder : {"network", "tonumbers"})
            ok = ok && QDir().mkpath(env.path(QLatin1String(folder)));
        for (const char *name : {"Toestellen.ini", "Language.ini", "EEPROM_DV.ini", "EEPROM_SO.ini", "PELMOUNITS.ini",
                                 "production.sql"}) {
            const QString file = QLatin1String(name);
            ok = ok && QFile::copy(sample(file), env.path(QStringLiteral("inifiles/") + file));
        }
    }
    // The installed pointer refers to a member of this object, so it is taken back before the
    // members are destroyed.
    ~Program() { vc::PromptService::install(nullptr); }

    // Creates the windows, then moves the manual clock on by exactly the startup timer's interval,
    // so the startup begins without a real wait. Returns false when the startup is still running
    // at the time limit. The windows can be used from here on.
    bool start()
    {
        windows.createAll();
        windows.mainWindow()->show();
        env.clock.advance(windows.mainWindow()->StartupTimer->interval());
        return runUntil([&] { return !parts()->startup->isRunning(); });
    }
    vc::AppSubsystems *parts() const { return vc::AppSubsystems::of(windows.mainWindow()); }
    // The simulator and the databases answer in real time: the program clock follows the real one.
    bool runUntil(const std::function<bool()> &done, Pace pace = Pace::RealTime, int limitMs = 90000)
    {
        return env.runInRealTime(done, limitMs, pace);
    }
    // Every row handed over is in the table.
    bool resultsSent()
    {
        // Both conditions are needed: with nothing left waiting, the last row may still be on its
        // way to the database. Without a store the answer is false at once, not after the time
        // limit.
        vc::ResultStore *store = parts()->resultStore();
        return store && runUntil([&] { return store->waitingCount() == 0 && !store->isSending(); });
    }
    // Null when the window of that name is of another type, so a caller passes the name of a PASS
    // or FAIL window.
    vc::TResultWindow *result(const char *name) const
    {
        return qobject_cast<vc::TResultWindow *>(windows.window(QLatin1String(name)));
    }
    QStringList files(const QString &folder) const { return QDir(env.path(folder)).entryList(QDir::Files, QDir::Name); }

    bool ok = false;
    // Declared before the prompts and windows, so the temporary folder and the clock exist before
    // them and outlast them. The view follows the prompts for the same reason.
    AppTestEnvironment env;
    vc::PromptService prompts;
    vc::AppWindows windows;
    vc::PromptView view;
};

// The production window of a program on the line.
class Line
{
public:
    // Construct it after Program::start(), when the windows exist. Without a production window
    // both pointers are null, so checking line covers the two of them. The production member must
    // stay declared before line, which is looked up through it.
    explicit Line(Program &p)
        : p(p), production(qobject_cast<vc::TProductie *>(p.windows.productionWindow())),
          line(production ? production->findChild<vc::ProductionLine *>() : nullptr)
    {
    }
    vc::ProductionSequence &sequence() const { return line->sequence(); }
    int step() const { return sequence().view().step; }
    // Logs the step and at most the first five errors of the sequence, then returns false whatever
    // happened. That lets the steps below be written as "condition || said(...)": the log is
    // written on failure alone and the result is still right.
    bool said(const QString &what) const
    {
        qWarning().noquote() << what << "; step" << step() << "; errors:" << sequence().errors().mid(0, 5).join(u'|');
        return false;
    }
    bool atStep(int s) { return p.runUntil([&] { return step() == s; }) || said(QStringLiteral("step %1").arg(s)); }
    // Types the order number and presses Return as a scanner would, waits until the order lookup
    // has filled in the expected configuration code, and then for the first page. If another code
    // appears, the wait runs to its limit and the log shows the code that came.
    bool scan(const char *order, const char *code)
    {
        vc::StartPage *start = production->start;
        start->OrderNr->setText(QLatin1String(order));
        QTest::keyClick(start->OrderNr, Qt::Key_Return);
        if (!p.runUntil([&] { return start->ConfigCode->text() == QLatin1String(code); }))
            return said(QStringLiteral("code \"%1\"").arg(start->ConfigCode->text()));
        return atStep(1);
    }
    // Looks on the page of the DV family alone, so a button with the same name on another family's
    // page is not found. The result is null when the page has no such button.
    QPushButton *dv(const char *name) const
    {
        return line->page(vc::FamilyDV)->findChild<QPushButton *>(QLatin1StringView(name));
    }
    // Presses a button and waits for the page it should lead to. QPushButton::click() does nothing
    // on a disabled button, so a page that is not ready yet shows up as a step that never comes.
    bool click(const char *button, int next)
    {
        QPushButton *b = dv(button);
        if (!b)
            return said(QStringLiteral("no %1").arg(QLatin1String(button)));
        b->click();
        return atStep(next);
    }
    // Turns the simulated unit's switch, not anything in the program; the program has to notice
    // the new position over the link.
    bool knob(vc::test::UnitSim &sim, int position)
    {
        return sim.command(QStringLiteral("mode-switch %1").arg(position)) == u"OK" || said(QStringLiteral("knob"));
    }
    // A DV product from its first page to PASS, the knob and the PC link handled as each page asks.
    bool dvToPass(vc::test::UnitSim &sim)
    {
        // The chain stops at the first action that fails. It follows the pages and not the numbers
        // in the button names: DVS3GAVERDER leaves page 2 and DVS2GAVERDER leaves page 3. Where
        // the knob is turned, that comes before the click that leaves the page.
        if (!(click("DVS1GAVERDER", 2) && knob(sim, 0) && click("DVS3GAVERDER", 3) && click("DVS2GAVERDER", 4)
              && click("DVNEE4", 5) && knob(sim, 1) && click("BitBtn16", 6) && click("DVJA6", 7) && knob(sim, 0)
              && click("BitBtn17", 8)))
            return false;
        // Page 8 keeps its button disabled while the unit is being programmed. A click before that
        // would be lost, and the test would then wait in vain for page 9.
        if (!p.runUntil([&] { return dv("DVS4GAVERDER")->isEnabled(); }))
            return said(QStringLiteral("programming"));
        // No button leads from page 9 to page 10: the program moves on by itself once the knob is
        // at position 2.
        if (!click("DVS4GAVERDER", 9) || !knob(sim, 2) || !atStep(10))
            return false;
        // The link is cut at the unit's side, and the program must have noticed it before the
        // label step is asked for.
        if (sim.command(QStringLiteral("pc-link off")) != u"OK"
            || !p.runUntil([&] { return production->dspConnectionStatus->text() == u"DISCONNECTED"; }, Program::Pace::Fast))
            return said(QStringLiteral("still connected"));
        // DVS8GAVERDER is pressed directly and not through click(), because it opens the label
        // window instead of leading to a next page. PrintingOK is then looked up inside the DV
        // label page, and confirming it ends the product with PASS.
        QWidget *labels = p.windows.window(QStringLiteral("TPrintLabel"));
        dv("DVS8GAVERDER")->click();
        if (!p.runUntil([&] { return labels->isVisible(); }, Program::Pace::Fast))
            return said(QStringLiteral("no label window"));
        labels->findChild<QWidget *>(QStringLiteral("LabelPageDV"))
            ->findChild<QPushButton *>(QStringLiteral("PrintingOK"))
            ->click();
        return closeResult("TPASS");
    }
    // STOP on the page shown: FAIL.
    bool stop()
    {
        production->BitBtn19->click();
        return closeResult("TFAILFORM");
    }
    // Waits for the result window, closes it by its button, and then waits until the sequence has
    // ended too. Without that last wait the next scan could arrive while the line is still busy
    // with this product.
    bool closeResult(const char *window)
    {
        vc::TResultWindow *w = p.result(window);
        if (!p.runUntil([&] { return w->isVisible(); }, Program::Pace::Fast))
            return said(QStringLiteral("no %1").arg(QLatin1String(window)));
        w->BitBtn1->click();
        return p.runUntil([&] { return !sequence().isRunning() && !w->isVisible(); }, Program::Pace::Fast);
    }

    Program &p;
    vc::TProductie *production;
    vc::ProductionLine *line;
};

// The rows of these serial numbers, read through a connection of the test's own.
QList<vc::ResultRow> rowsIn(QSqlDatabase db, const QStringList &serials, QString *error)
{
    // The callers open their connection without checking the result; a failed open is reported
    // here through error.
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return {};
    }
    return vc::selectResults(db, serials, error, true);
}

// Results of the lines as they stand in the results table: two products today (one failed, then passed on
// its retest), one yesterday.
QList<vc::ResultRow> officeRows()
{
    // The times count back from now, so the rows keep their place in the dashboard's period on
    // whatever day the test runs. The last row is 26 hours old, more than a day, and so can never
    // fall on today.
    const QDateTime now = QDateTime::currentDateTime();
    QList<vc::ResultRow> rows;
    const struct
    {
        // The first two rows share a product key but have different serial numbers: that is how a
        // retest of one product looks in the table.
        const char *serial;
        const char *product;
        qint64 agoSecs;
        bool passed;
    } made[] = {{"2026121807000001", "0010230394400201/TO100201", 3 * 3600, false},
                {"2026121807300001", "0010230394400201/TO100201", 2 * 3600, true},
                {"2026121808000001", "0010230394400102/TO100102", 3600, true},
                {"2026121708000001", "0010230394400103/TO100103", 26 * 3600, true}};
    for (const auto &m : made) {
        vc::ResultRow r;
        r.serialNumber = QLatin1String(m.serial);
        r.productKey = QLatin1String(m.product);
        r.family = QStringLiteral("DV");
        r.configCode = QStringLiteral("MXC.DV22");
        r.passed = m.passed;
        // Counted in tenths of a second: 700 is the 70 seconds that lie between startedAt and
        // endedAt below.
        r.testTimeDs = 700;
        r.lineNr = 2;
        r.operatingMode = 9;
        r.pcName = QStringLiteral("LINE2");
        r.endedAt = now.addSecs(-m.agoSecs);
        r.startedAt = r.endedAt.addSecs(-70);
        if (!m.passed) {
            r.failStep = QStringLiteral("verify by read-back");
            r.failCause = QStringLiteral("eeprom");
        }
        rows << r;
    }
    return rows;
}

// Creates the results table if needed and inserts the rows one by one. Any outcome but Inserted
// counts as a failure, so a table that already holds these rows is not taken for a freshly filled
// one. On false the caller finds the reason in error.
bool fillResults(QSqlDatabase db, QString *error)
{
    if (!db.isOpen()) {
        *error = db.lastError().text();
        return false;
    }
    if (!vc::ensureResultSchema(db, error))
        return false;
    vc::ResultInserter inserter(db);
    for (const vc::ResultRow &r : officeRows())
        if (inserter.insert(r, error) != vc::ResultInserter::Outcome::Inserted)
            return false;
    return true;
}

// Goes through the program's own list of windows, so the names come out in creation order. The
// wall board is not in that list: with the board alone on the screen the result is empty.
QStringList visibleWindows(const vc::AppWindows &windows)
{
    QStringList out;
    for (const QString &name : vc::AppWindows::creationOrder())
        if (windows.window(name)->isVisible())
            out << name;
    return out;
}

} // namespace

// Each test starts its own simulator first, because setings.ini needs the simulator's port, and
// then a Program around it. What the program stored is read through a separate connection, so the
// checks see what really reached the database and not what the program has in memory.
class TestResultsProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineProductsInTheResultsTable_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("the SQLite sample database") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    // Runs two products through one program without a restart, then follows each from its record
    // file to its row. The serial numbers are not known beforehand: they are taken from the record
    // names and used to select the rows.
    void lineProductsInTheResultsTable()
    {
        QFETCH(bool, postgres);
        // Declared before the Program, so the test database is still there when the program closes
        // its connections.
        std::unique_ptr<PgTestDatabase> pg;
        QByteArray database;
        if (postgres) {
            pg = std::make_unique<PgTestDatabase>();
            // Skips this data row alone; the SQLite row runs without a server.
            if (!pg->ready())
                QSKIP(qPrintable(pg->why()));
            // The orders of the sample database on the server, as the site's order system would hold them.
            {
                // The handle has to go out of scope before removeDatabase(), otherwise Qt warns
                // that the connection is still in use. The blocks around the other test
                // connections are there for the same reason.
                QSqlDatabase db = pg->connect(QStringLiteral("orders"));
                QString error;
                QVERIFY2(vc::runSqlScript(QStringLiteral("orders"), sample(QStringLiteral("production.sql")), &error),
                         qPrintable(error));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("orders"));
            database = "[Database]\r\nDriver=PSQL\r\nHost=127.0.0.1\r\nPort=" + pg->port().toLatin1()
                       + "\r\nDatabase=" + pg->name().toLatin1() + "\r\nUser=" + pg->user().toLatin1()
                       + "\r\nPasswordFile=" + pg->passwordFile().toLocal8Bit() + "\r\n";
        }
        // The firmware version given here is what the DV product's row must show at the end, as
        // proof that it was read from the unit.
        vc::test::UnitSim sim({"--baud", "0", "--model-supply", "--mode-switch", "0", "--firmware", "1.2", "--eeprom",
                               sample(QStringLiteral("EEPROM_DV.ini"))});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(9, sim, database);
        QVERIFY(p.ok);
        QVERIFY(p.start());
        Line l(p);
        QVERIFY(l.line);
        // With printing switched off, the label page can be confirmed on a machine without a
        // printer.
        p.windows.window(QStringLiteral("TPrintLabel"))
            ->findChild<QCheckBox *>(QStringLiteral("EnablePrinting"))
            ->setChecked(false);

        // A Solen given up on its first page, then a DV to PASS.
        QVERIFY(l.scan("0010230394400102", "MXC.SO22"));
        QVERIFY(l.stop());
        QVERIFY(l.scan("0010230394400201", "MXC.DV22"));
        QVERIFY(l.dvToPass(sim));
        QVERIFY(p.resultsSent());
        QVERIFY(!l.line->resultsLabel()->isVisible());

        const QStringList records = p.files(QStringLiteral("ProductionLogfileDir"));
        QCOMPARE(records.size(), 2);
        // value(0) gives an empty name when no record matches, where an index would go out of
        // range.
        const QString dvRecord = records.filter(QStringLiteral("_MXC.DV22")).value(0);
        const QString soRecord = records.filter(QStringLiteral("_MXC.SO22")).value(0);
        QVERIFY2(soRecord.startsWith(u"FAIL_") && !dvRecord.startsWith(u"FAIL_"), qPrintable(records.join(u',')));
        // A passed record's name begins with the 16-character serial number, a failed one has the
        // 5 characters "FAIL_" before it. From "FAIL_2026121807000001_MXC.SO22", mid(5, 16) takes
        // 2026121807000001.
        const QString dvSerial = dvRecord.left(16), soSerial = soRecord.mid(5, 16);

        QString error;
        QList<vc::ResultRow> rows;
        {
            QSqlDatabase db = postgres ? pg->connect(QStringLiteral("check"))
                                       : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            if (!postgres) {
                // The order database the settings name by default, beside the script it was made from.
                db.setDatabaseName(p.env.path(QStringLiteral("inifiles/production.db")));
                db.open();
            }
            rows = rowsIn(db, {soSerial, dvSerial}, &error);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 2);
        // The order in which the rows are returned is not relied on: the serial number decides. If
        // neither row matches, the comparison of the serial number below fails.
        const vc::ResultRow &so = rows[0].serialNumber == soSerial ? rows[0] : rows[1];
        const vc::ResultRow &dv = rows[0].serialNumber == dvSerial ? rows[0] : rows[1];
        QCOMPARE(so.serialNumber, soSerial);
        QCOMPARE(so.family, QStringLiteral("SO"));
        QVERIFY(!so.passed);
        QCOMPARE(so.failCause, QStringLiteral("stop"));
        QCOMPARE(so.failStep, QStringLiteral("mount"));
        // The key is the scanned order number, a slash and the TO number that belongs to the
        // order.
        QCOMPARE(so.productKey, QStringLiteral("0010230394400102/TO100102"));
        QCOMPARE(so.recordFile, soRecord);
        QCOMPARE(so.operatingMode, 9);
        QCOMPARE(dv.serialNumber, dvSerial);
        QCOMPARE(dv.family, QStringLiteral("DV"));
        QCOMPARE(dv.configCode, QStringLiteral("MXC.DV22"));
        QVERIFY(dv.passed);
        QCOMPARE(dv.failCause, QString());
        QCOMPARE(dv.productKey, QStringLiteral("0010230394400201/TO100201"));
        QCOMPARE(dv.fwVersion, QStringLiteral("1.2"));
        QCOMPARE(dv.recordFile, dvRecord);
        // The unit's EEPROM as read back: the submode at address 4.
        QCOMPARE(dv.eeprom.size(), vc::ResultRow::kEepromSize);
        QCOMPARE(dv.eeprom[4], 2);
        QVERIFY(dv.testTimeDs > 10);
    }

    // The office's results mode (30) against the lines' database as setings.ini names it (an SQLite file, a
    // PostgreSQL server) and against the results.db of its start folder: the statistics window is the program's
    // window, its dashboard shows the results of the last 30 days and says where they come from.
    void resultsModeShowsTheLinesFigures_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("SQLite file of [Database]") << QStringLiteral("sqlite");
        QTest::newRow("PostgreSQL of [Database]") << QStringLiteral("postgres");
        QTest::newRow("results.db of the start folder") << QStringLiteral("embedded");
    }
    // The databases are filled at different moments. The server's is filled before the Program
    // exists, because it does not depend on the start folder; the SQLite files need that folder,
    // so they are filled after the constructor but before start(), when the program first reads
    // them.
    void resultsModeShowsTheLinesFigures()
    {
        QFETCH(QString, where);
        std::unique_ptr<PgTestDatabase> pg;
        QByteArray database;
        QString said;
        vc::test::UnitSim sim({"--baud", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        QString error;
        if (where == u"postgres") {
            pg = std::make_unique<PgTestDatabase>();
            if (!pg->ready())
                QSKIP(qPrintable(pg->why()));
            {
                QSqlDatabase db = pg->connect(QStringLiteral("fill"));
                QVERIFY2(fillResults(db, &error), qPrintable(error));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fill"));
            database = "[Database]\r\nDriver=PSQL\r\nHost=127.0.0.1\r\nPort=" + pg->port().toLatin1()
                       + "\r\nDatabase=" + pg->name().toLatin1() + "\r\nUser=" + pg->user().toLatin1()
                       + "\r\nPasswordFile=" + pg->passwordFile().toLocal8Bit() + "\r\n";
            said = QStringLiteral("Database: PostgreSQL");
        } else if (where == u"sqlite") {
            // The file name is relative, and the program looks for it in the inifiles folder
            // beside setings.ini, not in the start folder itself.
            database = "[Database]\r\nDriver=SQLITE\r\nFile=lines.db\r\n";
            said = QStringLiteral("Database: SQLite");
        } else {
            said = QStringLiteral("Database: SQLite");
        }
        Program p(vc::OperatingMode::kResults, sim, database);
        QVERIFY(p.ok);
        if (where != u"postgres") {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
                db.setDatabaseName(p.env.path(where == u"sqlite" ? QStringLiteral("inifiles/lines.db")
                                                                   : QStringLiteral("results.db")));
                db.open();
                QVERIFY2(fillResults(db, &error), qPrintable(error));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        }
        QVERIFY(p.start());
        QCOMPARE(visibleWindows(p.windows), QStringList{QStringLiteral("TStatistiek")});
        auto *statistics = qobject_cast<vc::stats::TStatistiek *>(p.windows.window(QStringLiteral("TStatistiek")));
        vc::stats::DashboardPage *page = statistics->dashboard();
        QVERIFY(page->isVisible());
        // Not loading is not enough, since that also holds before the first load has begun; the
        // figures must have arrived as well.
        QVERIFY(p.runUntil([&] { return !page->isLoading() && page->shownData().results > 0; }));
        QVERIFY2(page->errorText().isEmpty(), qPrintable(page->errorText()));
        // The four results, two of them today: three products, one of which passed only on its retest.
        QCOMPARE(page->shownData().results, 4);
        int passed = 0, failed = 0;
        // The days count tests and not products: the failed test and its passed retest both count,
        // so four results give 3 passed and 1 failed.
        for (const vc::DayTally &d : page->shownData().days) {
            passed += d.passed;
            failed += d.failed;
        }
        QCOMPARE(passed, 3);
        QCOMPARE(failed, 1);
        QVERIFY2(page->sourceText().startsWith(said), qPrintable(page->sourceText()));
        QVERIFY2(page->sourceText().contains(where == u"embedded" ? QStringLiteral("results file of the start folder")
                                                                   : QStringLiteral("the [Database] of setings.ini")),
                 qPrintable(page->sourceText()));

        // Closing the window ends the program.
        QCOMPARE(p.env.control.quitCount, 0);
        // The environment's control counts requests to quit instead of ending the test. The clock
        // is moved on by half a second so that a quit put off by a short timer is counted too.
        QVERIFY(statistics->close());
        p.env.clock.advance(500);
        QCOMPARE(p.env.control.quitCount, 1);
    }

    // Mode 1 opens the port setings.ini names and polls the unit on it; the results modes, with the same
    // settings, never open it, never list the ports, never ask for one, and leave setings.ini as it was.
    void resultsModesTouchNoSerialPort_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("1: the customer's monitor polls (the check can see it)") << 1;
        QTest::newRow("30: results") << int(vc::OperatingMode::kResults);
        QTest::newRow("31: wall board") << int(vc::OperatingMode::kWallBoard);
    }
    // The row for mode 1 is the counter-check: it shows that six seconds are enough for polls to
    // reach the simulator. Without it, a count of zero in the results modes would prove nothing.
    void resultsModesTouchNoSerialPort()
    {
        QFETCH(int, mode);
        const bool results = mode != 1;
        vc::test::UnitSim sim({"--baud", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(mode, sim);
        QVERIFY(p.ok);
        QFile ini(p.env.path(QStringLiteral("inifiles/setings.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Kept as bytes from before the start, so that a file rewritten with the same settings in
        // another layout is noticed too.
        const QByteArray before = ini.readAll();
        ini.close();
        bool serialShown = false;
        TRS232 *serial = nullptr;
        QVERIFY(p.start());
        serial = p.windows.serialWindow();
        // Six seconds of the program's life: a poll every fifth second, a lost link looked for twice a second.
        p.runUntil([&] {
            // Returning false each time makes the wait last its full six seconds, so its result is
            // not used. The window is looked at on every turn, because one that was shown and
            // closed again would be missed by a single look at the end.
            serialShown = serialShown || serial->isVisible();
            return false;
        }, Program::Pace::RealTime, 6000);
        vc::LinkSession &link = p.windows.mainWindow()->link();
        // These are the simulator's own counts, so they show what really arrived at the unit,
        // whatever the program believes about its link.
        const QMap<QString, int> received = sim.stats();
        int frames = 0;
        for (int n : received)
            frames += n;
        if (!results) {
            QVERIFY(link.isConnected());
            QVERIFY(frames > 0);
            return;
        }
        QVERIFY(!link.isConnected());
        QCOMPARE(frames, 0);
        QVERIFY(!serialShown);
        QVERIFY(link.portList().isEmpty());
        QVERIFY(!p.windows.mainWindow()->Timer1->isActive());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), before);
    }

    // Mode 31 shows the wall board alone, full screen; "Wall board" in the results mode opens the same board
    // beside the statistics window, and closing that one ends nothing.
    void wallBoardFromTheCommandLineAndTheButton_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("31: the board alone") << int(vc::OperatingMode::kWallBoard);
        QTest::newRow("30: the button") << int(vc::OperatingMode::kResults);
    }
    // Both ways of opening the board have to give the same full-screen window with the same
    // figures. They differ in what stays visible beside it and in what closing it does.
    void wallBoardFromTheCommandLineAndTheButton()
    {
        QFETCH(int, mode);
        vc::test::UnitSim sim({"--baud", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(mode, sim);
        QVERIFY(p.ok);
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(p.env.path(QStringLiteral("results.db")));
            db.open();
            QVERIFY2(fillResults(db, &error), qPrintable(error));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        QVERIFY(p.start());
        auto *statistics = qobject_cast<vc::stats::TStatistiek *>(p.windows.window(QStringLiteral("TStatistiek")));
        if (mode == vc::OperatingMode::kResults)
            statistics->findChild<QPushButton *>(QStringLiteral("WallBoardButton"))->click();
        // The board belongs to the statistics window in both modes, so it is found there even when
        // that window itself is hidden.
        auto *board = statistics->findChild<vc::stats::WallBoardPage *>();
        QVERIFY(board);
        QVERIFY(board->isVisible());
        QVERIFY(board->isFullScreen());
        QCOMPARE(visibleWindows(p.windows),
                 mode == vc::OperatingMode::kWallBoard ? QStringList{} : QStringList{QStringLiteral("TStatistiek")});
        QVERIFY(p.runUntil([&] { return board->model()->hasFigures(); }));
        QVERIFY2(!board->model()->isStale(), qPrintable(board->model()->failure()));
        QCOMPARE(board->panelText(0, "name"), QStringLiteral("Line 2"));
        // Today: the retested product passed, and the other one.
        QCOMPARE(board->panelText(0, "passed"), QStringLiteral("2"));
        QCOMPARE(board->panelText(0, "failed"), QStringLiteral("0"));
        // The yield counts first attempts: of today's two products one passed at once and the
        // other after a retest, so 1 of 2 is 50%. The passed and failed figures go by the last
        // result, which is why they show 2 and 0.
        QCOMPARE(board->panelText(0, "yield"), QStringLiteral("50%"));

        board->close();
        p.env.clock.advance(500);
        QCOMPARE(p.env.control.quitCount, mode == vc::OperatingMode::kWallBoard ? 1 : 0);
    }

    // Runs two boards after each other on one station, the second stopped early. No database is
    // named in the settings, so the rows have to end up in the results file of the start folder.
    void boardStationInTheEmbeddedResultsFile()
    {
        vc::test::UnitSim sim({"--baud", "0", "--uid-broadcast", "0", "--selftest-interval", "100"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(14, sim);
        QVERIFY(p.ok);
        QVERIFY(p.start());
        auto *station = qobject_cast<vc::BoardStationForm *>(p.windows.window(QStringLiteral("TOMXC002ProdForm")));
        QVERIFY(station);
        // The station hands out its label output as a general interface; the cast reaches the
        // printer behind it. Sending the label to a PDF file in the temporary folder makes the
        // test independent of an installed printer.
        auto *printer = dynamic_cast<vc::PrinterOutput *>(&station->labelOutput());
        QVERIFY(printer);
        printer->printer().setOutputFormat(QPrinter::PdfFormat);
        printer->printer().setOutputFileName(p.env.path(QStringLiteral("label.pdf")));

        // A board to PASS, then one stopped in its self-test.
        station->btnStart->click();
        vc::TResultWindow *pass = p.result("TPASS");
        QVERIFY(p.runUntil([&] { return pass->isVisible(); }));
        // Read while the PASS window is still open, because the next board gets a serial number of
        // its own.
        const QString serial = station->dspProductSnr->text();
        pass->BitBtn1->click();
        station->btnStart->click();
        QVERIFY(p.runUntil([&] {
            // The stop has to fall in the steps before kFirstOwnStep, since the row is expected to
            // name "self-test" as the failed step. Step 0 is left out because the test has not
            // begun there.
            const int step = station->run().testStep();
            return step >= 1 && step < vc::BoardStationRun::kFirstOwnStep;
        }));
        station->BitBtn19->click();
        vc::TResultWindow *fail = p.result("TFAILFORM");
        QVERIFY(p.runUntil([&] { return fail->isVisible() && !station->run().isRunning(); }));
        QVERIFY(p.resultsSent());
        QVERIFY(!station->dspResultsWaiting->isVisible());

        QString error;
        QList<vc::ResultRow> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(p.env.path(QLatin1String(vc::kEmbeddedResultsFile)));
            db.open();
            // No serial numbers are given, so all rows are read: a row too many would show up in
            // the count.
            rows = rowsIn(db, {}, &error);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 2);
        // Sorted by result because the order of the rows is not fixed. If both had passed, the
        // check on the failed row would catch it.
        const vc::ResultRow &passed = rows[0].passed ? rows[0] : rows[1];
        const vc::ResultRow &failed = rows[0].passed ? rows[1] : rows[0];
        QCOMPARE(passed.serialNumber, serial);
        // A board has no order, so its own serial number serves as the product key.
        QCOMPARE(passed.productKey, serial);
        QCOMPARE(passed.family, QStringLiteral("CONTROLLER"));
        QCOMPARE(passed.operatingMode, 14);
        QCOMPARE(passed.lineNr, 1);
        QCOMPARE(passed.recordFile, serial + QStringLiteral("_MXC.OM02.txt"));
        QCOMPARE(passed.eeprom.size(), vc::ResultRow::kEepromSize);
        QVERIFY(!failed.passed);
        QCOMPARE(failed.failCause, QStringLiteral("stop"));
        QCOMPARE(failed.failStep, QStringLiteral("self-test"));
        QVERIFY(failed.serialNumber != serial);
    }
};

QTEST_MAIN(TestResultsProgram)
#include "tst_resultsprogram.moc"

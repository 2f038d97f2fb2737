// The activator-unit station: its unit types from ACTUNITS.ini, the unit-type lookup against the sample order
// database, the run's two steps and STOP with the activator unit on the in-process line, and the window's
// order entry.

#include "common/IniFile.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "production/db/OrderDatabase.h"
#include "production/db/OrderQuery.h"
#include "stations/core/ActivatorStation.h"
#include "stations/ui/TP2MasterProdForm.h"
#include "support/UnitLine.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vc;

namespace {

const QString kSamples = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles");
// The order matters: the index in this list is the button number the station uses. ACT-24 at index
// 3 is the button the lookup and window tests expect to be chosen.
const QStringList kSampleTypes{"ACT-06", "ACT-12", "ACT-18", "ACT-24", "ACT-30", "ACT-36", "ACT-48"};
// Orders of the sample database: one with an activator type (ACT-24), one without any.
const QString kActivatorOrder = QStringLiteral("0010230394400701");
const QString kOtherOrder = QStringLiteral("0010230394400101");

// True only when the file opened and took the whole content. The file is closed when f goes out of
// scope, so the content is on disk before the caller reads the folder.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Gives a session for tests that need a link to build a station but exchange nothing over it.
// Callers dereference the pointer and never delete it; they pass an owner declared before the
// station, so that it is destroyed after the station.
LinkSession *unopenedLink(QObject *parent)
{
    return new LinkSession([](FrameDecoder &d, QObject *p) { return new LoopbackLine(d, p); }, parent);
}

} // namespace

// Each test builds its own station and prompts, so no order of tests is needed. What they share is
// the folder with the sample database, which has to exist before a test calls sampleDatabase().
class TestActivatorStation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills the
    // table, then the test runs once for each row.
    void unitTypesFromTheIniFolder_data();
    void unitTypesFromTheIniFolder();
    void lookupAgainstTheSampleDatabase_data();
    void lookupAgainstTheSampleDatabase();
    void choosingByHand();
    void runToConnectedWithTheUnitsSupply();
    void stopInEveryStep_data();
    void stopInEveryStep();
    void enterInTheOrderNumberLooksUp();
    void typingInTheUnitTypeField();

private:
    std::unique_ptr<OrderDatabase> sampleDatabase();

    // Holds the database and the settings file for the whole run, and is deleted with the test
    // object.
    QTemporaryDir m_dir;
    // Empty until initTestCase() has set it; sampleDatabase() writes this path into the settings
    // file.
    QString m_database;
};

// Qt Test calls this once before the first test, and a failure here keeps the other tests from
// running. The database is built from the SQL script into the temporary folder, so the sample
// folder is only read.
void TestActivatorStation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = m_dir.filePath("production.db");
    QString error;
    QVERIFY2(ensureSqliteDatabase(m_database, kSamples + "/production.sql", &error), qPrintable(error));
}

// Takes the way through the settings: the path is written to an ini file, read back as
// DatabaseSettings and turned into ConnectionParams. Errors end the program with qFatal because
// QVERIFY returns without a value and so cannot be used in a function that returns one.
std::unique_ptr<OrderDatabase> TestActivatorStation::sampleDatabase()
{
    auto db = std::make_unique<OrderDatabase>();
    IniFile settings(m_dir.filePath("setings.ini"));
    settings.writeString("Database", "File", m_database);
    QString error;
    const std::optional<DatabaseSettings> read = DatabaseSettings::read(settings.fileName(), m_dir.path(), &error);
    if (!read)
        qFatal("%s", qPrintable(error));
    const std::optional<ConnectionParams> params = connectionParams(*read, &error);
    if (!params)
        qFatal("%s", qPrintable(error));
    db->setConnection(*params);
    return db;
}

void TestActivatorStation::unitTypesFromTheIniFolder_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("problem");    // the part of the problem that matters; empty: none

    // The list of codes stays seven long without a file, each entry empty, so a button index is
    // valid even when there are no types.
    QTest::newRow("no file") << QByteArray() << QStringList(7, QString()) << "No unit types in section [ACTUNITS]";
    QTest::newRow("three types in file order")
        << QByteArray("[Other]\r\nX=1\r\n[ACTUNITS]\r\nACT-30=3\r\nACT-06=1\r\nACT-12=2\r\n")
        << QStringList{"ACT-30", "ACT-06", "ACT-12", "", "", "", ""} << "";
    QTest::newRow("seven: all on buttons")
        << QByteArray("[ACTUNITS]\r\nA=1\r\nB=1\r\nC=1\r\nD=1\r\nE=1\r\nF=1\r\nG=1\r\n")
        << QStringList{"A", "B", "C", "D", "E", "F", "G"} << "";
    // Nine keys for seven buttons: A to G are kept in file order, and the problem text has to name
    // H and I, the ones left out.
    QTest::newRow("more than seven: the first seven, the rest named")
        << QByteArray("[ACTUNITS]\r\nA=1\r\nB=1\r\nC=1\r\nD=1\r\nE=1\r\nF=1\r\nG=1\r\nH=1\r\nI=1\r\n")
        << QStringList{"A", "B", "C", "D", "E", "F", "G"} << "has 9 unit types; the buttons hold the first 7, so H, I";
    QTest::newRow("section without keys") << QByteArray("[ACTUNITS]\r\n; none yet\r\n") << QStringList(7, QString())
                                          << "No unit types in section [ACTUNITS]";
}

void TestActivatorStation::unitTypesFromTheIniFolder()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, codes);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    if (!content.isEmpty())
        QVERIFY(writeFile(folder.filePath("ACTUNITS.ini"), content));
    QString why;
    const ActivatorUnits units = ActivatorUnits::read(folder.path(), &why);
    QCOMPARE(units.codes, codes);
    // Needed beside the next check: every string contains the empty string, so a row that expects
    // no problem would pass there with any message.
    QCOMPARE(why.isEmpty(), problem.isEmpty());
    QVERIFY2(why.contains(problem), qPrintable(why));
}

void TestActivatorStation::lookupAgainstTheSampleDatabase_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("lime"); // index of the lime button, -1 none
    QTest::addColumn<int>("lookups");

    QTest::newRow("type on a button") << kActivatorOrder << kSampleTypes << "ACT-24" << 3 << 1;
    // Seven types again, but without ACT-24: the order's type is found and kept as the unit type
    // although no button can turn lime.
    const QStringList others{"ACT-06", "ACT-12", "ACT-18", "ACT-30", "ACT-36", "ACT-48", "ACT-60"};
    QTest::newRow("type on no button") << kActivatorOrder << others << "ACT-24" << -1 << 1;
    // A lookup that finds a type is done after one query; one that finds none has run five by the
    // time it ends.
    QTest::newRow("no type for the order") << kOtherOrder << kSampleTypes << "" << -1 << 5;
    QTest::newRow("unknown order") << "0000000000000000" << kSampleTypes << "" << -1 << 5;
}

void TestActivatorStation::lookupAgainstTheSampleDatabase()
{
    QFETCH(QString, order);
    QFETCH(QStringList, buttons);
    QFETCH(QString, type);
    QFETCH(int, lime);
    QFETCH(int, lookups);

    QObject owner;
    std::unique_ptr<OrderDatabase> db = sampleDatabase();
    OrderQuery query(*db);
    PromptService prompts;
    ActivatorStation station({*unopenedLink(&owner), &query, prompts, {}, {}}, ActivatorUnits{buttons});
    // A button chosen before: the lookup starts from none.
    station.chooseType(5);
    QVERIFY(station.chosenButtons().at(5));

    // Runs an event loop until the coroutine has finished, so the checks below see the end state
    // and not a lookup under way.
    QCoro::waitFor(station.lookUpOrder(order));
    QCOMPARE(query.lookupsRun(), lookups);
    QVERIFY(!query.isShown());
    QCOMPARE(station.unitType(), type);
    QCOMPARE(station.unitTypeMissing(), type.isEmpty());
    QList<bool> expected(7, false);
    if (lime >= 0)
        expected[lime] = true;
    QCOMPARE(station.chosenButtons(), expected);
    QVERIFY(!station.isLookingUp());
}

void TestActivatorStation::choosingByHand()
{
    QObject owner;
    PromptService prompts;
    QStringList codes = kSampleTypes;
    // Leaves button 6 in place but without a type, for the check further down; index 7 is the
    // first one past the end.
    codes[6].clear();
    ActivatorStation station({*unopenedLink(&owner), nullptr, prompts, {}, {}}, ActivatorUnits{codes});
    // Without the query window a lookup finds nothing.
    QCoro::waitFor(station.lookUpOrder(kActivatorOrder));
    QVERIFY(station.unitTypeMissing());

    station.chooseType(1);
    QCOMPARE(station.unitType(), QStringLiteral("ACT-12"));
    QVERIFY(!station.unitTypeMissing());
    station.chooseType(4);
    QCOMPARE(station.unitType(), QStringLiteral("ACT-30"));
    QCOMPARE(station.chosenButtons(), (QList<bool>{false, false, false, false, true, false, false}));
    // A button without a type, and one that is not there, change nothing.
    station.chooseType(6);
    station.chooseType(7);
    QCOMPARE(station.unitType(), QStringLiteral("ACT-30"));
    QCOMPARE(station.chosenButtons(), (QList<bool>{false, false, false, false, true, false, false}));
    // A typed type need not be on a button: ACT-99 is in none of the codes and is still taken, in
    // upper case.
    station.enterUnitType(QStringLiteral("act-99"));
    QCOMPARE(station.unitType(), QStringLiteral("ACT-99"));
}

void TestActivatorStation::runToConnectedWithTheUnitsSupply()
{
    test::InProcessUnitLine line({"--activator", "--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    PromptService prompts;
    int fastPolls = 0;
    // Set to something other than 0 so that the check after start() shows the run resetting it.
    line.session().state().pollCycle = 3;
    ActivatorStation station({line.session(), nullptr, prompts, {}, [&] { ++fastPolls; }},
                             ActivatorUnits{kSampleTypes});
    station.open();

    // "OK" beside the unit type switches the supply on before any run.
    station.supplyOn();
    QVERIFY(line.runUntil([&] { return line.state("activator") == u"on"; }, 1000));
    // Puts the supply back off by hand. Otherwise it would still be on from supplyOn(), and
    // neither the "off" while connecting nor the "on" after unitConnected() would say anything
    // about the run.
    line.command("activator off");

    // A condition that is never true makes runUntil() simply let the given time pass. A second
    // before Start must not count as test time.
    line.runUntil([] { return false; }, 1000);
    QCOMPARE(station.testTime(), QStringLiteral("0.0"));
    QCOMPARE(station.page(), int(ActivatorStation::StartPage));

    station.start();
    QCOMPARE(line.session().state().pollCycle, 0);
    QCOMPARE(fastPolls, 1);
    QVERIFY(!station.startEnabled());
    QCOMPARE(station.sidePanelColour(), QColor(255, 255, 0));
    line.runUntil([] { return false; }, 100);
    QCOMPARE(station.page(), int(ActivatorStation::ConnectPage));
    QCOMPARE(station.instructionColour(ActivatorStation::ConnectPage), QColor(255, 255, 0));
    QCOMPARE(station.testStep(), 0);
    line.runUntil([] { return false; }, 1400);
    // 100 ms and 1400 ms have passed since start(), which makes 1.5 s.
    QCOMPARE(station.testTime(), QStringLiteral("1.5"));
    // Nothing goes to the unit while the operator connects it.
    QCOMPARE(line.state("activator"), QStringLiteral("off"));

    station.unitConnected();
    QCOMPARE(station.testStep(), 1);
    QCOMPARE(station.instructionColour(ActivatorStation::ConnectPage), QColor(0, 255, 0));
    QVERIFY(line.runUntil([&] { return line.state("activator") == u"on"; }, 1000));
    line.runUntil([] { return false; }, 100);
    QCOMPARE(station.page(), int(ActivatorStation::ConnectingPage));
    QCOMPARE(station.instructionColour(ActivatorStation::ConnectingPage), QColor(255, 255, 0));
    QVERIFY(station.testRunning());
    QVERIFY(prompts.openPrompts().isEmpty());
}

void TestActivatorStation::stopInEveryStep_data()
{
    QTest::addColumn<int>("step"); // -1: before Start
    QTest::newRow("before start") << -1;
    QTest::newRow("connecting the unit") << 0;
    QTest::newRow("unit connected") << 1;
}

// The steps build on each other: row 1 goes through both start() and unitConnected(), row 0 only
// through start(), row -1 through neither.
void TestActivatorStation::stopInEveryStep()
{
    QFETCH(int, step);
    test::InProcessUnitLine line({"--activator", "--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    PromptService prompts;
    ActivatorStation station({line.session(), nullptr, prompts, {}, {}}, ActivatorUnits{kSampleTypes});
    station.open();
    // Switched on directly in every row, also before Start, so that the "off" seen after stop()
    // can only come from stop().
    line.command("activator on");
    if (step >= 0)
        station.start();
    if (step >= 1)
        station.unitConnected();
    line.runUntil([] { return false; }, 800);

    station.stop();
    QCOMPARE(station.testStep(), ActivatorStation::kStopped);
    QVERIFY(!station.testRunning());
    QVERIFY(station.startEnabled());
    QCOMPARE(station.sidePanelColour(), QColor(255, 0, 0));
    // The station's own state is checked right after stop(), but the unit has to receive the
    // command over the line first, hence the wait.
    QVERIFY(line.runUntil([&] { return line.state("activator") == u"off"; }, 1000));
    QCOMPARE(prompts.openPrompts().size(), 1);
    QCOMPARE(prompts.openPrompts().first().prompt.presenter, QStringLiteral("TFAILFORM"));
    line.runUntil([] { return false; }, 100);
    QCOMPARE(station.testTime(), QStringLiteral("0.0"));

    // A second STOP sends the supply off again but opens no second FAIL window; once it is answered the
    // next STOP shows it again.
    station.stop();
    line.runUntil([] { return false; }, 100);
    QCOMPARE(prompts.openPrompts().size(), 1);
    QVERIFY(prompts.answer(QStringLiteral("FAIL")));
    line.runUntil([] { return false; }, 100);
    station.stop();
    QCOMPARE(prompts.openPrompts().size(), 1);

    // A new run starts from the first step.
    station.start();
    QCOMPARE(station.testStep(), 0);
    line.runUntil([] { return false; }, 100);
    QCOMPARE(station.page(), int(ActivatorStation::ConnectPage));
}

void TestActivatorStation::enterInTheOrderNumberLooksUp()
{
    QTemporaryDir ini;
    QVERIFY(QFile::copy(kSamples + "/ACTUNITS.ini", ini.filePath("ACTUNITS.ini")));
    QObject owner;
    std::unique_ptr<OrderDatabase> db = sampleDatabase();
    OrderQuery query(*db);
    PromptService prompts;
    TP2MasterProdForm window({*unopenedLink(&owner), &query, prompts, {}, {}}, ini.path());
    QVERIFY(window.unitsProblem().isEmpty());
    QCOMPARE(window.unitTypeButtons[3]->text(), QStringLiteral("ACT-24"));
    QCOMPARE(window.PCTestNr->count(), 11);
    // The captions do not follow the index: index 1 is "Test 1", but index 2 is "Test 3" and index
    // 10 is "Test 11".
    QCOMPARE(window.PCTestNr->tabText(1), QStringLiteral("Test 1"));
    QCOMPARE(window.PCTestNr->tabText(2), QStringLiteral("Test 3"));
    QCOMPARE(window.PCTestNr->tabText(10), QStringLiteral("Test 11"));

    window.OrderNr->setText(kActivatorOrder);
    QTest::keyClick(window.OrderNr, Qt::Key_Return);
    // Waits for both: the count may already be 1 while the lookup is still running and the field
    // not yet filled.
    QVERIFY(QTest::qWaitFor([&] { return query.lookupsRun() == 1 && !window.station().isLookingUp(); }, 5000));
    QCOMPARE(window.ConfigCode->text(), QStringLiteral("ACT-24"));
    QCOMPARE(window.station().chosenButtons().at(3), true);

    // Another key does not look up: not at once, nor through anything it posted to the event loop.
    QTest::keyClick(window.OrderNr, Qt::Key_A);
    QCOMPARE(query.lookupsRun(), 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(query.lookupsRun(), 1);
    QVERIFY(!window.station().isLookingUp());
}

// Typing into the unit-type field: upper case as it is typed, the cursor where the operator types.
void TestActivatorStation::typingInTheUnitTypeField()
{
    // The folder stays empty, so the window has no unit types and no query; typing has to work
    // without either.
    QTemporaryDir ini;
    QObject owner;
    PromptService prompts;
    TP2MasterProdForm window({*unopenedLink(&owner), nullptr, prompts, {}, {}}, ini.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ConfigCode->setFocus();
    QTest::keyClicks(window.ConfigCode, QStringLiteral("act-24"));
    QCOMPARE(window.ConfigCode->text(), QStringLiteral("ACT-24"));
    QCOMPARE(window.station().unitType(), QStringLiteral("ACT-24"));
    // Position 4 is just behind "ACT-". Two characters go in there, so the cursor ends at 6. If
    // the change to upper case moved the cursor to the end, the x would give "ACT-X24" and the 1
    // would land behind it, as "ACT-X241".
    window.ConfigCode->setCursorPosition(4);
    QTest::keyClicks(window.ConfigCode, QStringLiteral("x1"));
    QCOMPARE(window.ConfigCode->text(), QStringLiteral("ACT-X124"));
    QCOMPARE(window.ConfigCode->cursorPosition(), 6);
    QCOMPARE(window.station().unitType(), QStringLiteral("ACT-X124"));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestActivatorStation)
#include "tst_activatorstation.moc"

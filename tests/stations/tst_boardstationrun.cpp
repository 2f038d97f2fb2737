// A board station's run against a simulated board on the in-process line: from Start to PASS with the
// record byte for byte, every way a run fails or is stopped, and the result row each run ends with.

#include "common/Platform.h"
#include "common/Prompts.h"
#include "link/LineTransport.h"
#include "link/LinkSession.h"
#include "production/core/SerialNumberSource.h"
#include "stations/core/BoardStationRun.h"
#include "support/FakeResultSink.h"
#include "support/UnitLine.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vc;
using vc::test::InProcessUnitLine;

namespace {

const QString kData = QStringLiteral(VELOCON_TEST_DATA_DIR);

// Line 3 on 13 October 2014 at 16:23:12.325.
SerialNumber edgeSerial(int lineNumber)
{
    const QDateTime time(QDate(2014, 10, 13), QTime(16, 23, 12, 325));
    return SerialNumber{SerialNumberSource::stationText(lineNumber, time), time};
}

class LabelPage final : public BoardStationLabel
{
public:
    QStringList calls;
    void setSerialNumber(const QString &serial) override { calls << "serial " + serial; }
    void setBoosterFields(const QString &reference, const QString &power, const QString &voltage) override
    {
        calls << "booster " + reference + " " + power + " " + voltage;
    }
    void setFirmwareVersion(const QString &version) override { calls << "firmware " + version; }
    void makeLabel() override { calls << "make"; }
    QCoro::Task<bool> printLabel(QString *why, StopToken) override
    {
        calls << "print";
        if (failPrints <= 0)
            co_return true;
        --failPrints;
        *why = QStringLiteral("printer out of paper");
        co_return false;
    }
    int failPrints = 0; // the next prints that fail
};

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A station on its folders and a board on the line.
struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<InProcessUnitLine> line;
    PromptService prompts;
    LabelPage label;
    test::FakeResultSink results;
    std::unique_ptr<BoardStationRun> run;

    Bench(int mode, const QStringList &simArgs,
          std::function<SerialNumber(int lineNumber)> issueSerial = edgeSerial)
    {
        const BoardStationProfile &p = *BoardStationProfile::forMode(mode);
        const QString ini = dir.filePath("inifiles");
        QDir().mkpath(ini);
        // Planned: 10 and 100 by the device-type file; 20 expects its default (7); 30 is planned negative
        // and expects 255 (no default).
        writeFile(ini + "/Toestellen.ini", "[PRODLINE]\r\nLINENR=3\r\n[" + p.section.toLatin1()
                                               + "]\r\nSWVERSION=1.2\r\nEEPROM010=5\r\nEEPROM100=42\r\nEEPROM030=-2\r\n");
        writeFile(ini + "/" + p.defaultFile.toLatin1(), "[" + p.defaultSection.toLatin1() + "]\r\nEEPROM_20=7\r\n");
        QStringList args{"--baud", "0", "--uid-broadcast", "0"};
        if (mode == 13)
            args << "--device-type" << "9" << "--mode-switch" << "0";
        line = std::make_unique<InProcessUnitLine>(args + simArgs);
        line->command("set eeprom 20 7");
        BoardStationRun::Context c{line->session(), prompts, ini, dir.filePath("ProductionLogfileDir"), &label,
                                   {}, {}, {}, std::move(issueSerial), &results};
        run = std::make_unique<BoardStationRun>(p, std::move(c));
        run->open();
    }
    ~Bench()
    {
        run.reset();
        line.reset();
    }

    bool runTo(const std::function<bool()> &done, qint64 maxMs = 120000) { return line->runUntil(done, maxMs); }
    bool ended() { return runTo([this] { return !run->isRunning(); }); }
    bool failShown() const
    {
        const auto open = prompts.openPrompts();
        return std::any_of(open.begin(), open.end(), [](const auto &o) { return o.prompt.presenter == "TFAILFORM"; });
    }
    // The message boxes the operator is shown from now on go into asked ("caption: text") and are answered
    // with their first button; the PASS and FAIL windows stay open.
    QStringList asked;
    void collectMessages()
    {
        prompts.autoAnswer = [this](const PromptService::Open &o) {
            if (!o.prompt.presenter.isEmpty())
                return -1;
            asked << o.prompt.caption + ": " + o.prompt.text;
            return 0;
        };
    }
    bool passShown() const
    {
        const auto open = prompts.openPrompts();
        return std::any_of(open.begin(), open.end(), [](const auto &o) { return o.prompt.presenter == "TPASS"; });
    }
};

} // namespace

class TestBoardStationRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passes_data();
    void passes();
    void fails_data();
    void fails();
    void comparison_data();
    void comparison();
    void stopInEveryWaitingStep_data();
    void stopInEveryWaitingStep();
    void ownerGoesMidRun_data();
    void ownerGoesMidRun();
    void recordThatCannotBeWritten();
    void pageButtonsOutsideARun();
    void recordOutsideARunFollowsTheLastComparison_data();
    void recordOutsideARunFollowsTheLastComparison();
    void recordNeverReplacesAnother_data();
    void recordNeverReplacesAnother();
    void serviceModeLeftEndsAPageButtonsStep_data();
    void serviceModeLeftEndsAPageButtonsStep();
    void startForgetsTheLastBoard();
    void lineNumberThatMakesNoSerialNumber_data();
    void lineNumberThatMakesNoSerialNumber();
    void failedPrint_data();
    void failedPrint();
    void resultRow_data();
    void resultRow();
    void resultRowsOfAShift();
    void refusedResultRowLeavesTheBoard();
};

void TestBoardStationRun::passes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QStringList>("labelCalls");
    QTest::newRow("controller") << 14 << "controller-pass.txt"
                                << QStringList{"firmware 1.2", "serial 0314101316231232", "make", "print"};
    QTest::newRow("booster") << 13 << "booster-pass.txt"
                             << QStringList{"firmware 1.2", "serial 0314101316231232", "booster MXC.KV84 30W 12Vdc",
                                            "make", "print"};
}

void TestBoardStationRun::passes()
{
    QFETCH(int, mode);
    QFETCH(QString, reference);
    QFETCH(QStringList, labelCalls);
    Bench b(mode, {});
    const BoardStationProfile &p = b.run->profile();
    b.run->start();
    // The wake-up frames go out until the unit reports its first step, then no more.
    QVERIFY(b.runTo([&] { return b.run->testStep() == 2; }));
    const int wakeUps = b.line->received("XXX");
    QVERIFY(wakeUps > 0);
    const QColor yellow(255, 255, 0), lime(0, 255, 0);
    QVERIFY(b.runTo([&] { return b.run->display().page == 2; }, 1000));
    QCOMPARE(b.run->display().stepPanels.at(1), lime);
    QCOMPARE(b.run->display().stepPanels.at(2), yellow);
    QCOMPARE(b.run->display().sidePanel, yellow);
    QVERIFY(!b.run->display().startEnabled);
    QVERIFY(b.ended());
    QCOMPARE(b.line->received("XXX"), wakeUps);
    // Every page up to the record's has been done; the run is back on its first page with Start free.
    for (int page = 0; page <= p.recordStep(); ++page)
        QCOMPARE(b.run->display().stepPanels.at(page), lime);
    QCOMPARE(b.run->display().sidePanel, lime);
    QCOMPARE(b.run->display().page, 0);
    QVERIFY(b.run->display().startEnabled);
    QCOMPARE(b.run->display().firmwareVersion, QStringLiteral("1.2"));
    QCOMPARE(b.run->testStep(), BoardStationRun::kPassed);
    QVERIFY(b.passShown());

    // The stamp of line 3 at 16:23:12.325 on 13 October 2014, in the plan and on the panel.
    const QList<std::pair<int, int>> stamped{{246, 3}, {247, 14}, {248, 10}, {249, 13}, {256, 16},
                                             {257, 23}, {258, 12}, {259, 32}, {260, 0}};
    for (const auto &[address, value] : stamped)
        QCOMPARE(b.run->plan().value[address], value);
    QCOMPARE(b.run->display().productSerial, QStringLiteral("0314101316231232"));
    QCOMPARE(b.run->display().stampPanel[0], QStringLiteral("03"));
    QVERIFY(b.run->memo(BoardStationRun::Memo::LogData).contains(
        "PASS : 246 003 <PCU999MXC999ZWEE246003>"));
    QCOMPARE(b.run->memo(BoardStationRun::Memo::Memo1), QStringList{"TEST OK"});
    // Every report with the expected version shows it again; the order of the rest matters.
    QStringList calls = b.label.calls;
    calls.removeDuplicates();
    QCOMPARE(calls, labelCalls);

    const QString expectedName = "0314101316231232_" + p.productCode + ".txt";
    QCOMPARE(QFileInfo(b.run->recordPath()).fileName(), expectedName);
    const QByteArray written = readFile(b.run->recordPath());
    const QByteArray expected = readFile(kData + "/" + reference);
    if (qEnvironmentVariableIsSet("VELOCON_WRITE_REFERENCES"))
        writeFile(kData + "/" + reference, written);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written, expected);

    // The board taken off the jig afterwards leaves the run passed.
    QCOMPARE(b.line->command("say IISMEXIT"), QStringLiteral("OK"));
    b.runTo([] { return false; }, 1000);
    QCOMPARE(b.run->testStep(), BoardStationRun::kPassed);
}

void TestBoardStationRun::fails_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("logLine");   // in LogData
    QTest::addColumn<QString>("memo1Line"); // in Memo1
    QTest::addColumn<int>("writes");        // EEPROM writes the unit saw: 0 none, 1 some, -1 either
    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        QTest::newRow(station + ": other firmware") << mode << QStringList{"--firmware", "1.3"} << "" << "" << 0;
        // The unit leaves 1 s after its last step: in the DIP-switch check, or in the booster's writes.
        QTest::newRow(station + ": leaves service mode")
            << mode << QStringList{"--selftest-exit"} << "" << "" << (mode == 14 ? 0 : -1);
        QTest::newRow(station + ": unanswered write")
            << mode << QStringList{"--unanswered-address", "100"} << "FAIL : 100 042 <PCU999MXC999ZWEE100042>"
            << "" << 1;
    }
    // The decoder keeps no values of a unit outside its table: nothing read back, nothing matches.
    QTest::newRow("controller: unit outside the table")
        << 14 << QStringList{"--address", "300"} << "TEST OK" << "TEST FAIL" << 1;
    QTest::newRow("controller: DIP switch never at 0")
        << 14 << QStringList{"--mode-switch", "3"} << "TEST FAIL" << "" << 0;
}

void TestBoardStationRun::fails()
{
    QFETCH(int, mode);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, logLine);
    QFETCH(QString, memo1Line);
    QFETCH(int, writes);
    Bench b(mode, simArgs);
    b.run->start();
    QVERIFY(b.ended());
    if (writes >= 0)
        QCOMPARE(b.line->received("WEE") > 0, writes == 1);
    QCOMPARE(b.run->testStep(), BoardStationRun::kFailed);
    QVERIFY(b.failShown());
    QVERIFY(!b.passShown());
    QVERIFY(b.run->recordPath().isEmpty());
    if (!logLine.isEmpty())
        QVERIFY2(b.run->memo(BoardStationRun::Memo::LogData).contains(logLine),
                 qPrintable(b.run->memo(BoardStationRun::Memo::LogData).join('\n')));
    if (!memo1Line.isEmpty())
        QVERIFY(b.run->memo(BoardStationRun::Memo::Memo1).contains(memo1Line));
    if (logLine.startsWith("FAIL : "))
        QCOMPARE(b.run->memo(BoardStationRun::Memo::LogData).constLast(), QStringLiteral("TEST STOPPED"));
    if (simArgs.contains("--mode-switch")) {
        // Both waits of the check get their full limit before it fails; nothing is written.
        QVERIFY(b.run->display().stepPanels.at(b.run->profile().writeStep - 1) == QColor(255, 0, 0));
    }
}

// One address that differs is listed and passes; a second fails the comparison.
void TestBoardStationRun::comparison_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stuck");
    QTest::addColumn<bool>("passes");
    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        QTest::newRow(station + ": one differs") << mode << "100" << true;
        QTest::newRow(station + ": two differ") << mode << "10,100" << false;
    }
}

void TestBoardStationRun::comparison()
{
    QFETCH(int, mode);
    QFETCH(QString, stuck);
    QFETCH(bool, passes);
    Bench b(mode, {"--stuck-address", stuck});
    b.run->start();
    QVERIFY(b.ended());
    const QStringList memo1 = b.run->memo(BoardStationRun::Memo::Memo1);
    QCOMPARE(memo1.first(), passes ? QStringLiteral("TEST OK") : QStringLiteral("TEST FAIL"));
    QVERIFY(memo1.contains("100 : 255 in product moet zijn : 42"));
    QCOMPARE(b.run->testStep(), passes ? BoardStationRun::kPassed : BoardStationRun::kFailed);
    QCOMPARE(b.run->compareState(), passes ? 1 : 0);
    QCOMPARE(b.run->testResult(), passes ? 1 : 0);
    if (passes) {
        // The record holds what the unit holds.
        QVERIFY(readFile(b.run->recordPath()).contains("\r\n100 = 255\r\n"));
    } else {
        QVERIFY(b.run->recordPath().isEmpty());
    }
}

namespace {
enum class Moment { Start, SelfTest, DipSwitch, Writing, AfterWriting, Listing, Label };
}
Q_DECLARE_METATYPE(Moment)

namespace {
// Runs the bench's station to the moment; false when it never got there.
bool reach(Bench &b, Moment moment)
{
    BoardStationRun &r = *b.run;
    const BoardStationProfile &p = r.profile();
    switch (moment) {
    case Moment::Start:
        return b.runTo([&] { return true; });
    case Moment::SelfTest:
        return b.runTo([&] { return r.testStep() == 3; });
    case Moment::DipSwitch:
        return b.runTo([&] { return r.testStep() == p.writeStep - 1 && b.line->received("UID") > 0; });
    case Moment::Writing:
        return b.runTo([&] { return r.memo(BoardStationRun::Memo::LogData).size() == 2; });
    case Moment::AfterWriting:
        return b.runTo([&] { return r.memo(BoardStationRun::Memo::LogData).contains("TEST OK"); });
    case Moment::Listing:
        return b.runTo([&] { return r.testStep() == p.compareStep() && r.compareState() == 999; });
    case Moment::Label:
        // The controller pauses before making the label, the booster after it.
        return b.runTo([&] { return r.testStep() >= p.labelStep(); });
    }
    return false;
}

// What keeps the station waiting at the moment: a DIP switch not at 0, a unit that never lists its EEPROM.
QStringList holding(Moment moment)
{
    if (moment == Moment::DipSwitch)
        return {"--mode-switch", "3"};
    if (moment == Moment::Listing)
        return {"--ignore", "PEE"};
    return {};
}
} // namespace

void TestBoardStationRun::stopInEveryWaitingStep_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Moment>("moment");
    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        QTest::newRow(station + ": reset pause") << mode << Moment::Start;
        QTest::newRow(station + ": self-test") << mode << Moment::SelfTest;
        if (mode == 14)
            QTest::newRow(station + ": DIP switch") << mode << Moment::DipSwitch;
        QTest::newRow(station + ": writing") << mode << Moment::Writing;
        QTest::newRow(station + ": after writing") << mode << Moment::AfterWriting;
        QTest::newRow(station + ": listing") << mode << Moment::Listing;
        QTest::newRow(station + ": label") << mode << Moment::Label;
    }
}

void TestBoardStationRun::stopInEveryWaitingStep()
{
    QFETCH(int, mode);
    QFETCH(Moment, moment);
    Bench b(mode, holding(moment));
    b.run->start();
    QVERIFY(reach(b, moment));
    QVERIFY(b.run->isRunning());

    QSignalSpy sent(&b.line->session().serial(), &LineTransport::comMemoLine);
    b.run->stop();
    QCOMPARE(b.run->testStep(), BoardStationRun::kFailed);
    QVERIFY(b.runTo([&] { return !b.run->isRunning(); }, 1000));
    b.runTo([] { return false; }, 60000);
    QVERIFY2(sent.isEmpty(), qPrintable(sent.isEmpty() ? QString() : sent.first().first().toString()));
    QCOMPARE(b.run->testStep(), BoardStationRun::kFailed);
    QVERIFY(b.run->display().startEnabled);
    QCOMPARE(b.run->recordPath().isEmpty(), moment != Moment::Label);
    QCOMPARE(b.prompts.openPrompts().size(), 1);
    QVERIFY(b.failShown());
}

// The station goes while its run waits: the run ends there, nothing more is sent and nothing waits on.
void TestBoardStationRun::ownerGoesMidRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Moment>("moment");
    QTest::newRow("controller: DIP switch") << 14 << Moment::DipSwitch;
    QTest::newRow("booster: writing") << 13 << Moment::Writing;
    QTest::newRow("booster: listing") << 13 << Moment::Listing;
}

void TestBoardStationRun::ownerGoesMidRun()
{
    QFETCH(int, mode);
    QFETCH(Moment, moment);
    Bench b(mode, holding(moment));
    b.run->start();
    QVERIFY(reach(b, moment));
    QSignalSpy sent(&b.line->session().serial(), &LineTransport::comMemoLine);
    b.run.reset();
    b.runTo([] { return false; }, 60000);
    QVERIFY(sent.isEmpty());
    QCOMPARE(b.line->session().commands().pendingWaits(), 0);
}

// The record folder cannot be made (a file stands in its place): the operator is told and the run fails.
void TestBoardStationRun::recordThatCannotBeWritten()
{
    Bench b(13, {});
    QVERIFY(writeFile(b.dir.filePath("ProductionLogfileDir"), "in the way"));
    b.collectMessages();
    b.run->start();
    QVERIFY(b.ended());
    QCOMPARE(b.asked, QStringList{"CANT WRITE FILE TO PC !!!: ERROR"});
    QCOMPARE(b.run->testStep(), BoardStationRun::kFailed);
    QCOMPARE(b.run->display().recordMemoColour, QColor(255, 0, 0));
    QVERIFY(b.run->recordPath().isEmpty());
    QVERIFY(b.failShown());
    QVERIFY(!b.label.calls.contains("make"));
}

// Without a run, the page buttons run their step on their own: write, compare, record.
void TestBoardStationRun::pageButtonsOutsideARun()
{
    Bench b(14, {});
    BoardStationRun &r = *b.run;
    r.writeButton();
    QVERIFY(!r.display().writeStartEnabled);
    r.writeButton(); // ignored while it runs
    r.start();       // so is Start: the run would write too
    QVERIFY(!r.isRunning());
    QVERIFY(b.runTo([&] { return r.display().writeStartEnabled; }));
    QCOMPARE(r.memo(BoardStationRun::Memo::LogData).constLast(), QStringLiteral("TEST OK"));
    QCOMPARE(b.line->received("WEE"), r.plan().writtenAddresses().size());

    r.compareButton();
    QVERIFY(b.runTo([&] { return r.display().compareStartEnabled; }));
    QCOMPARE(r.memo(BoardStationRun::Memo::Memo1), QStringList{"TEST OK"});

    r.recordButton();
    QVERIFY(b.runTo([&] { return !r.recordPath().isEmpty(); }));
    QCOMPARE(QFileInfo(r.recordPath()).fileName(), QStringLiteral("0314101316231232_MXC.OM02.txt"));
    QVERIFY(!r.isRunning());
    QVERIFY(b.prompts.openPrompts().isEmpty());
}

namespace {
bool writeAndCompare(Bench &b)
{
    BoardStationRun &r = *b.run;
    r.writeButton();
    if (!b.runTo([&] { return r.display().writeStartEnabled; }))
        return false;
    r.compareButton();
    return b.runTo([&] { return r.display().compareStartEnabled; });
}
} // namespace

// Outside a run "Write data to PC" writes what the last comparison of the last stamp found: a comparison that
// passed once and then failed, or a stamp written again and not compared, makes a failed record.
void TestBoardStationRun::recordOutsideARunFollowsTheLastComparison_data()
{
    QTest::addColumn<bool>("compareAgain");
    QTest::newRow("failed comparison after a passed one") << true;
    QTest::newRow("written again, not compared") << false;
}

void TestBoardStationRun::recordOutsideARunFollowsTheLastComparison()
{
    QFETCH(bool, compareAgain);
    Bench b(14, {});
    BoardStationRun &r = *b.run;
    QVERIFY(writeAndCompare(b));
    QCOMPARE(r.testResult(), 1);
    if (compareAgain) {
        // Two addresses no longer hold what was written.
        b.line->command("set eeprom 10 99");
        b.line->command("set eeprom 100 99");
        r.compareButton();
        QVERIFY(b.runTo([&] { return r.display().compareStartEnabled; }));
        QCOMPARE(r.memo(BoardStationRun::Memo::Memo1).first(), QStringLiteral("TEST FAIL"));
    } else {
        r.writeButton();
        QVERIFY(b.runTo([&] { return r.display().writeStartEnabled; }));
    }
    r.recordButton();
    QVERIFY(b.runTo([&] { return !r.recordPath().isEmpty(); }));
    QCOMPARE(QFileInfo(r.recordPath()).fileName(), QStringLiteral("FAIL_0314101316231232_MXC.OM02.txt"));
    QVERIFY(readFile(r.recordPath()).contains("\r\nTEST RESULT = 0\r\n"));
}

// A record on file is never written over: the operator is told and the record stays as it was.
void TestBoardStationRun::recordNeverReplacesAnother_data()
{
    QTest::addColumn<bool>("afterARun");
    QTest::newRow("the run's own record") << true;
    QTest::newRow("pressed twice outside a run") << false;
}

void TestBoardStationRun::recordNeverReplacesAnother()
{
    QFETCH(bool, afterARun);
    Bench b(13, {});
    BoardStationRun &r = *b.run;
    b.collectMessages();
    const QStringList &asked = b.asked;
    if (afterARun) {
        r.start();
        QVERIFY(b.ended());
        QCOMPARE(r.testStep(), BoardStationRun::kPassed);
    } else {
        QVERIFY(writeAndCompare(b));
        r.recordButton();
        QVERIFY(b.runTo([&] { return !r.recordPath().isEmpty(); }));
    }
    const QString path = r.recordPath();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("0314101316231232_MXC.KV84.txt"));
    // The earlier record, as that board left it.
    const QByteArray earlier = readFile(path) + "earlier board\r\n";
    QVERIFY(writeFile(path, earlier));

    r.recordButton();
    QVERIFY(b.runTo([&] { return r.display().recordButtonEnabled && !asked.isEmpty(); }));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith("CANT WRITE FILE TO PC !!!: A record of serial number 0314101316231232 is "
                                       "on file already"),
             qPrintable(asked.first()));
    QVERIFY(asked.first().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(readFile(path), earlier);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    QCOMPARE(r.display().recordMemoColour, QColor(255, 0, 0));
}

// The board leaves service mode while a page button's step waits on it: the step ends there as a run's would.
void TestBoardStationRun::serviceModeLeftEndsAPageButtonsStep_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("button"); // 0 DIP switch, 1 write, 2 compare
    QTest::newRow("DIP switch") << 14 << QStringList{"--mode-switch", "3"} << 0;
    QTest::newRow("write") << 13 << QStringList{} << 1;
    QTest::newRow("compare") << 13 << QStringList{"--ignore", "PEE"} << 2;
}

void TestBoardStationRun::serviceModeLeftEndsAPageButtonsStep()
{
    QFETCH(int, mode);
    QFETCH(QStringList, simArgs);
    QFETCH(int, button);
    Bench b(mode, simArgs);
    BoardStationRun &r = *b.run;
    const BoardStationDisplay &d = r.display();
    std::function<bool()> buttonFree;
    switch (button) {
    case 0:
        r.dipSwitchButton();
        QVERIFY(b.runTo([&] { return b.line->received("UID") > 0; }));
        buttonFree = [&] { return d.dipButtonEnabled; };
        break;
    case 1:
        r.writeButton();
        QVERIFY(b.runTo([&] { return r.memo(BoardStationRun::Memo::LogData).size() == 2; }));
        buttonFree = [&] { return d.writeStartEnabled; };
        break;
    default:
        r.compareButton();
        QVERIFY(b.runTo([&] { return b.line->received("PEE") > 0; }));
        buttonFree = [&] { return d.compareStartEnabled; };
        break;
    }
    QVERIFY(!buttonFree());
    QCOMPARE(b.line->command("say IISMEXIT"), QStringLiteral("OK"));
    // Well within one write's or one wait's time.
    QVERIFY(b.runTo(buttonFree, 1000));
    QCOMPARE(r.testStep(), BoardStationRun::kFailed);
    // (A comparison that never got its listing leaves its panel as it was.)
    if (button < 2)
        QCOMPARE(d.stepPanels.at(r.profile().writeStep + button - 1), QColor(255, 0, 0));
    if (button == 1) {
        QCOMPARE(r.memo(BoardStationRun::Memo::LogData).constLast(), QStringLiteral("TEST STOPPED"));
        QVERIFY(b.line->received("WEE") < r.plan().writtenAddresses().size());
    }
    // Nothing of the step goes on afterwards; the page buttons work again.
    const int sent = b.line->received("WEE") + b.line->received("PEE") + b.line->received("UID");
    b.runTo([] { return false; }, 40000);
    QCOMPARE(b.line->received("WEE") + b.line->received("PEE") + b.line->received("UID"), sent);
    QVERIFY(!r.isRunning());
}

// Start takes a new board: the last board's colours, stamp and serial number are gone, and a record made now
// does not claim that board's serial number.
void TestBoardStationRun::startForgetsTheLastBoard()
{
    Bench b(13, {});
    BoardStationRun &r = *b.run;
    const BoardStationProfile &p = r.profile();
    r.start();
    QVERIFY(b.ended());
    QCOMPARE(r.testStep(), BoardStationRun::kPassed);
    QCOMPARE(r.display().recordMemoColour, QColor(0, 255, 0));

    r.start();
    const BoardStationDisplay &d = r.display();
    QVERIFY(!d.recordMemoColour.isValid());
    for (int page = p.writeStep; page < p.pageCount(); ++page)
        QVERIFY2(!d.stepPanels.at(page).isValid(), qPrintable(QString::number(page)));
    QCOMPARE(d.stampPanel[0], QStringLiteral("00"));
    QVERIFY(d.productSerial.isEmpty());
    QVERIFY(!r.stamp());
    QVERIFY(r.memo(BoardStationRun::Memo::Record).isEmpty());
    r.stop();
    QVERIFY(b.ended());

    r.recordButton();
    QVERIFY(b.runTo([&] { return r.display().recordButtonEnabled && QFileInfo(r.recordPath()).fileName().startsWith("FAIL_"); }));
    QCOMPARE(QFileInfo(r.recordPath()).fileName(), QStringLiteral("FAIL_0000000000000000_MXC.KV84.txt"));
}

// A line number the serial number cannot hold in its two digits: Start and the write step refuse it, naming
// the file and key, and nothing is written to the unit.
void TestBoardStationRun::lineNumberThatMakesNoSerialNumber_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::newRow("negative") << -1;
    QTest::newRow("three digits") << 100;
}

void TestBoardStationRun::lineNumberThatMakesNoSerialNumber()
{
    QFETCH(int, lineNumber);
    Bench b(14, {});
    BoardStationRun &r = *b.run;
    b.collectMessages();
    const QStringList &asked = b.asked;
    const QString ini = b.dir.filePath("inifiles/Toestellen.ini");
    QVERIFY(writeFile(ini, "[PRODLINE]\r\nLINENR=" + QByteArray::number(lineNumber)
                               + "\r\n[OMXC002]\r\nSWVERSION=1.2\r\nEEPROM010=5\r\n"));
    r.readIniSettings();
    QCOMPARE(r.lineNumber(), lineNumber);
    const QString expected = QStringLiteral("LINE NUMBER: LINENR = %1 in [PRODLINE] of %2: a production line number "
                                            "is 0 to 99.")
                                 .arg(lineNumber)
                                 .arg(QDir::toNativeSeparators(ini));

    r.start();
    QVERIFY(!r.isRunning());
    QVERIFY(b.runTo([&] { return !asked.isEmpty(); }, 1000));
    QCOMPARE(asked, QStringList{expected});
    QVERIFY(r.display().startEnabled);

    r.writeButton();
    QVERIFY(b.runTo([&] { return asked.size() == 2 && r.display().writeStartEnabled; }, 1000));
    QCOMPARE(asked.last(), expected);
    QCOMPARE(b.line->received("WEE"), 0);
    QVERIFY(!r.stamp());
    QCOMPARE(r.testStep(), BoardStationRun::kFailed);
}

// A label that did not print: the operator prints again (the run passes once it printed) or fails the run.
void TestBoardStationRun::failedPrint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("answers"); // to the question after each failed print
    QTest::addColumn<bool>("passes");
    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        QTest::newRow(station + ": printed the second time") << mode << QStringList{"PRINT AGAIN"} << true;
        QTest::newRow(station + ": failed") << mode << QStringList{"FAIL"} << false;
        QTest::newRow(station + ": again, then failed") << mode << QStringList{"PRINT AGAIN", "FAIL"} << false;
    }
}

void TestBoardStationRun::failedPrint()
{
    QFETCH(int, mode);
    QFETCH(QStringList, answers);
    QFETCH(bool, passes);
    Bench b(mode, {});
    b.label.failPrints = answers.size();
    QStringList asked;
    b.prompts.autoAnswer = [&](const PromptService::Open &o) {
        if (!o.prompt.presenter.isEmpty())
            return -1;
        asked << o.prompt.caption + ": " + o.prompt.text;
        return int(o.prompt.buttons.indexOf(answers.value(asked.size() - 1)));
    };
    b.run->start();
    QVERIFY(b.ended());
    QCOMPARE(asked, QStringList(answers.size(), "PRINT LABEL: The label was not printed: printer out of paper."));
    QCOMPARE(b.label.calls.count("print"), answers.size() + (passes ? 1 : 0));
    QCOMPARE(b.run->testStep(), passes ? BoardStationRun::kPassed : BoardStationRun::kFailed);
    QCOMPARE(b.passShown(), passes);
    QCOMPARE(b.failShown(), !passes);
    // One board, one record: failed for its label, the board is failed on file too.
    const QStringList records = QDir(b.dir.filePath("ProductionLogfileDir")).entryList(QDir::Files);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].startsWith(u"FAIL_"), !passes);
    QCOMPARE(b.run->recordPath(), b.dir.filePath("ProductionLogfileDir/" + records[0]));
    QVERIFY(readFile(b.run->recordPath()).contains(passes ? "TEST RESULT = 1\r\n" : "TEST RESULT = 0\r\n"));
}

// Each run's end hands one row to the results sink: PASS per station, FAIL per kind of failure with the step
// it failed in, the image the comparison read and the addresses it found different.
void TestBoardStationRun::resultRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("failStep"); // empty: PASS
    QTest::addColumn<QString>("failCause");
    QTest::addColumn<QString>("failMessage"); // what the message says
    QTest::addColumn<QString>("fwVersion");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QString>("mismatches");
    QTest::addColumn<QString>("recordFile"); // after the serial number

    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        const QString code = mode == 14 ? QStringLiteral("_MXC.OM02.txt") : QStringLiteral("_MXC.KV84.txt");
        QTest::newRow(station + ": PASS") << mode << "run" << QStringList() << "" << "" << "" << "1.2" << true << ""
                                          << code;
        QTest::newRow(station + ": other firmware") << mode << "run" << QStringList{"--firmware", "1.3"}
                                                    << "self-test" << "firmware" << "the unit reports 1.3, 1.2 is expected"
                                                    << "1.3" << false << "" << "";
        QTest::newRow(station + ": unanswered write")
            << mode << "run" << QStringList{"--unanswered-address", "100"} << "EEPROM write" << "link"
            << "address 100 was not acknowledged" << "1.2" << false << "" << "";
        QTest::newRow(station + ": two addresses differ")
            << mode << "run" << QStringList{"--stuck-address", "10,100"} << "read back and compare" << "eeprom"
            << "100 : 255 in product moet zijn : 42" << "1.2" << true << "10:5:255,100:42:255" << "";
        QTest::newRow(station + ": STOP in the self-test") << mode << "stopSelfTest" << QStringList() << "self-test"
                                                           << "stop" << "STOP" << "1.2" << false << "" << "";
        QTest::newRow(station + ": STOP waiting for the listing")
            << mode << "stopListing" << QStringList{"--ignore", "PEE"} << "read back and compare" << "stop" << "STOP"
            << "1.2" << false << "" << "";
        QTest::newRow(station + ": record folder a file") << mode << "recordBlocked" << QStringList() << "record"
                                                          << "record" << "" << "1.2" << true << "" << "";
        QTest::newRow(station + ": label not printed") << mode << "printFails" << QStringList() << "print the label"
                                                       << "print" << "printer out of paper" << "1.2" << true << ""
                                                       << "FAIL" + code;
    }
    QTest::newRow("controller: leaves service mode") << 14 << "run" << QStringList{"--selftest-exit"} << "DIP switch"
                                                     << "link" << "the unit left service mode" << "1.2" << false << ""
                                                     << "";
    QTest::newRow("controller: DIP switch never at 0")
        << 14 << "run" << QStringList{"--mode-switch", "3"} << "DIP switch" << "knob"
        << "the DIP switch did not read 0 within 30 s" << "1.2" << false << "" << "";
}

void TestBoardStationRun::resultRow()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, failStep);
    QFETCH(QString, failCause);
    QFETCH(QString, failMessage);
    QFETCH(QString, fwVersion);
    QFETCH(bool, readBack);
    QFETCH(QString, mismatches);
    QFETCH(QString, recordFile);
    Bench b(mode, simArgs);
    if (how == "recordBlocked")
        QVERIFY(writeFile(b.dir.filePath("ProductionLogfileDir"), "in the way"));
    if (how == "printFails") {
        b.label.failPrints = 1;
        b.prompts.autoAnswer = [](const PromptService::Open &o) {
            return o.prompt.presenter.isEmpty() ? int(o.prompt.buttons.indexOf("FAIL")) : -1;
        };
    } else {
        b.collectMessages();
    }
    const QDateTime before = QDateTime::currentDateTime();
    b.run->start();
    if (how.startsWith("stop")) {
        QVERIFY(reach(b, how == "stopSelfTest" ? Moment::SelfTest : Moment::Listing));
        b.run->stop();
    }
    QVERIFY(b.ended());

    const bool passed = failStep.isEmpty();
    QCOMPARE(b.run->testStep(), passed ? BoardStationRun::kPassed : BoardStationRun::kFailed);
    QCOMPARE(b.results.rows.size(), 1);
    const ResultRow &row = b.results.rows.first();
    // The board's own serial number, or one issued for it when it failed before it got one.
    QCOMPARE(row.serialNumber, QStringLiteral("0314101316231232"));
    QCOMPARE(row.productKey, row.serialNumber);
    QCOMPARE(row.family, mode == 14 ? QStringLiteral("CONTROLLER") : QStringLiteral("BOOSTER"));
    QCOMPARE(row.configCode, b.run->profile().productCode);
    QVERIFY(row.orderNr.isEmpty() && row.toNr.isEmpty());
    QCOMPARE(row.passed, passed);
    QVERIFY(row.testTimeDs > 0);
    QCOMPARE(row.fwVersion, fwVersion);
    QCOMPARE(row.lineNr, 3);
    QCOMPARE(row.operatingMode, mode);
    QCOMPARE(row.pcName, computerName());
    QVERIFY(row.startedAt >= before && row.endedAt >= row.startedAt);
    QCOMPARE(row.failStep, failStep);
    QCOMPARE(row.failCause, failCause);
    QVERIFY2(row.failMessage.contains(failMessage), qPrintable(row.failMessage));
    QCOMPARE(row.failMessage.isEmpty(), passed);
    QCOMPARE(test::mismatchText(row), mismatches);
    const QString failed = recordFile.startsWith("FAIL") ? QStringLiteral("FAIL_") : QString();
    QCOMPARE(row.recordFile,
             recordFile.isEmpty() ? QString() : failed + "0314101316231232" + recordFile.mid(failed.isEmpty() ? 0 : 4));
    QCOMPARE(row.eeprom.size(), readBack ? ResultRow::kEepromSize : 0);
    if (readBack) {
        QCOMPARE(row.eeprom[100], mismatches.isEmpty() ? 42 : 255);
        QCOMPARE(row.eeprom[20], 7);
    }
    QVERIFY2(row.problem().isEmpty(), qPrintable(row.problem()));
}

// Boards in a row, one failing in the middle: one row each, with nothing of the board before.
void TestBoardStationRun::resultRowsOfAShift()
{
    int issued = 0;
    Bench b(13, {}, [&issued](int lineNumber) {
        const QDateTime time = QDateTime(QDate(2014, 10, 13), QTime(16, 23, 12, 0)).addMSecs(10 * ++issued);
        return SerialNumber{SerialNumberSource::stationText(lineNumber, time), time};
    });
    b.collectMessages();
    const auto board = [&] {
        b.run->start();
        QVERIFY(b.ended());
    };
    board();
    // Two addresses erased that keep their value.
    for (const char *a : {"10", "100"}) {
        QCOMPARE(b.line->command(QStringLiteral("set eeprom %1 255").arg(a)), QStringLiteral("OK"));
        QCOMPARE(b.line->command(QStringLiteral("stuck %1").arg(a)), QStringLiteral("OK"));
    }
    board();
    QCOMPARE(b.line->command("unstuck 10"), QStringLiteral("OK"));
    QCOMPARE(b.line->command("unstuck 100"), QStringLiteral("OK"));
    QCOMPARE(b.line->command("firmware 1.3"), QStringLiteral("OK"));
    board();
    QCOMPARE(b.line->command("firmware 1.2"), QStringLiteral("OK"));
    board();

    const QList<ResultRow> &rows = b.results.rows;
    QCOMPARE(rows.size(), 4);
    QStringList results, serials;
    for (const ResultRow &r : rows) {
        results << (r.passed ? "PASS" : r.failCause);
        serials << r.serialNumber;
    }
    QCOMPARE(results, (QStringList{"PASS", "eeprom", "firmware", "PASS"}));
    serials.removeDuplicates();
    QCOMPARE(serials.size(), 4);
    QCOMPARE(rows[0].recordFile, rows[0].serialNumber + "_MXC.KV84.txt");
    QCOMPARE(test::mismatchText(rows[1]), QStringLiteral("10:5:255,100:42:255"));
    QCOMPARE(rows[1].recordFile, QString());
    // The board with another firmware was never compared nor recorded: nothing of the board before it.
    QCOMPARE(rows[2].fwVersion, QStringLiteral("1.3"));
    QCOMPARE(rows[2].eeprom.size(), 0);
    QCOMPARE(rows[2].mismatches.size(), 0);
    QCOMPARE(rows[2].recordFile, QString());
    QCOMPARE(rows[2].failStep, QStringLiteral("self-test"));
    QCOMPARE(rows[3].failStep, QString());
    QCOMPARE(rows[3].failCause, QString());
    QCOMPARE(rows[3].failMessage, QString());
    QCOMPARE(rows[3].mismatches.size(), 0);
    QCOMPARE(rows[3].fwVersion, QStringLiteral("1.2"));
    QCOMPARE(rows[3].eeprom.value(100), 42);
    QCOMPARE(rows[3].recordFile, rows[3].serialNumber + "_MXC.KV84.txt");
}

// The outbox refuses the row: the operator is told, and the board keeps its result and its record.
void TestBoardStationRun::refusedResultRowLeavesTheBoard()
{
    Bench b(14, {});
    b.results.refusal = QStringLiteral("no space left on device");
    b.collectMessages();
    b.run->start();
    QVERIFY(b.ended());
    QCOMPARE(b.run->testStep(), BoardStationRun::kPassed);
    QVERIFY(b.passShown());
    QCOMPARE(QFileInfo(b.run->recordPath()).fileName(), QStringLiteral("0314101316231232_MXC.OM02.txt"));
    QVERIFY(b.runTo([&] { return !b.asked.isEmpty(); }, 1000));
    QCOMPARE(b.asked.size(), 1);
    QVERIFY2(b.asked.first().startsWith(BoardStationRun::kResultError + ": ")
                 && b.asked.first().contains("0314101316231232") && b.asked.first().contains("PASS")
                 && b.asked.first().contains("no space left on device"),
             qPrintable(b.asked.first()));
    QVERIFY(b.run->memo(BoardStationRun::Memo::Record).first().contains("no space left on device"));
}

QTEST_GUILESS_MAIN(TestBoardStationRun)
#include "tst_boardstationrun.moc"

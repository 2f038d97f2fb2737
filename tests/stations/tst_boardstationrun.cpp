// A board station's run against a simulated board on the in-process line: from Start to PASS with the
// record byte for byte, and every way a run fails or is stopped.

#include "common/Prompts.h"
#include "link/LineTransport.h"
#include "link/LinkSession.h"
#include "production/core/SerialNumberSource.h"
#include "stations/core/BoardStationRun.h"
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
    void printLabel() override { calls << "print"; }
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
    std::unique_ptr<BoardStationRun> run;

    Bench(int mode, const QStringList &simArgs)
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
                                   {}, {}, {}, edgeSerial};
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
    QStringList asked;
    b.prompts.autoAnswer = [&](const PromptService::Open &o) {
        if (o.prompt.presenter.isEmpty()) {
            asked << o.prompt.caption + ": " + o.prompt.text;
            return 0;
        }
        return -1;
    };
    b.run->start();
    QVERIFY(b.ended());
    QCOMPARE(asked, QStringList{"CANT WRITE FILE TO PC !!!: ERROR"});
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

QTEST_GUILESS_MAIN(TestBoardStationRun)
#include "tst_boardstationrun.moc"

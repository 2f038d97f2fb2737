// A board station's run against a simulated board on the in-process line: from Start to PASS with the
// record byte for byte, and every way a run fails or is stopped.

#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "production/core/SerialNumberSource.h"
#include "stations/core/BoardStationRun.h"
#include "support/UnitLine.h"

#include <QDir>
#include <QFile>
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
    QVERIFY(b.ended());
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
}

void TestBoardStationRun::fails_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("logLine");   // in LogData
    QTest::addColumn<QString>("memo1Line"); // in Memo1
    for (const int mode : {14, 13}) {
        const QByteArray station = mode == 14 ? "controller" : "booster";
        QTest::newRow(station + ": other firmware") << mode << QStringList{"--firmware", "1.3"} << "" << "";
        QTest::newRow(station + ": leaves service mode") << mode << QStringList{"--selftest-exit"} << "" << "";
        QTest::newRow(station + ": unanswered write")
            << mode << QStringList{"--unanswered-address", "100"} << "FAIL : 100 042 <PCU999MXC999ZWEE100042>"
            << "";
        QTest::newRow(station + ": two addresses differ")
            << mode << QStringList{"--stuck-address", "10,100"} << "TEST OK"
            << "100 : 255 in product moet zijn : 42";
    }
    QTest::newRow("controller: DIP switch never at 0")
        << 14 << QStringList{"--mode-switch", "3"} << "TEST FAIL" << "";
}

void TestBoardStationRun::fails()
{
    QFETCH(int, mode);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, logLine);
    QFETCH(QString, memo1Line);
    Bench b(mode, simArgs);
    b.run->start();
    QVERIFY(b.ended());
    QCOMPARE(b.run->testStep(), BoardStationRun::kFailed);
    QVERIFY(b.failShown());
    QVERIFY(!b.passShown());
    QVERIFY(b.run->recordPath().isEmpty());
    if (!logLine.isEmpty())
        QVERIFY2(b.run->memo(BoardStationRun::Memo::LogData).contains(logLine),
                 qPrintable(b.run->memo(BoardStationRun::Memo::LogData).join('\n')));
    if (!memo1Line.isEmpty())
        QVERIFY(b.run->memo(BoardStationRun::Memo::Memo1).contains(memo1Line));
}

QTEST_GUILESS_MAIN(TestBoardStationRun)
#include "tst_boardstationrun.moc"

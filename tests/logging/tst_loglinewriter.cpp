/*
 * Checks log files byte by byte: header and line layout, the day file a line goes to, the steps of
 * the replay clock, the logging interval, and what files and signals show when a write fails. The
 * expected bytes are put together here from the header names and the texts v1 to v68, apart from
 * the writer. Live lines take their time from the writer's wall clock, replay lines from a
 * ReplayClock that the test itself moves on. While collecting, replay lines wait in memory until
 * the day file changes, storeCollected() is called or collecting is switched off.
 */
#include "common/Clock.h"
#include "common/IniFile.h"
#include "logging/LiveLogger.h"
#include "logging/LogLineWriter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace vc;
using test::readAll;

namespace {

// The header names of the 68 columns, in file order.
const QStringList kHeaders = {
    "WaterTempSensorInError", "WaterTempSensorInUse", "AverageRoomTemp", "WaterInletTemp",
    "AverageWaterInletTemp", "RoomTemp", "DeadBandWaterHeating", "DeadBandWaterCooling", "KVBDeadBandTRoom",
    "FlagTempSensorHOT", "CurrentMinWaterTemp", "FlagTempSensorCOOL", "CurrentCoolWaterTemp", "BC1Mode",
    "FlagBMSInputBlocked", "BMSVoltage", "CurrentSelectedMode", "Sensor3Temp", "AverageSensor3Temp",
    "bFlagRoomTempSensError", "bFlagRoomTempSenrInUse", "AverageSensor3InError", "AverageSensor3InUse",
    "FreshFanSelection", "ResendToNetworkCounter", "BoostTimer", "ConfigCode3", "VentilatorSysteemNu",
    "bFlagAutoSwitchOverMode24Enabled", "onfigCode2", "onfigCode1ToestelTypeCode", "FanModulationTempDelta",
    "KVBSetpoint", "BoostTimeToSet", "nMinFanSpeedKVB", "nMinFanSpeedSOLEN", "nKVBinHeatPumpMode",
    "nFlag2or4PipeSystem", "KVBBlowResidualHeat", "CurrentMode", "ControlPanelType", "ControlPanelMode",
    "CurrentControlPanelLevel", "CurrentFanspeed", "nActualFanspeedForDisplay", "fAutoSwitchOverStandBy",
    "fAutoSwitchOverHeating", "fAutoSwitchOverCooling", "fCoolingSetpointTemperature",
    "fHeatingSetpointTemperature", "nRemoteRoomTemperatureCounter", "fRemoteAverageRoomTemp", "nRemoteFanspeed",
    "nRemoteFanspeedCounter", "fRemoteAverageWaterTemp", "nRemoteWaterTempCounter",
    "bFlagRemoteSetpointTimeoutCounterActive", "bRemoteSetpointModeActive", "fRemoteSetpoint",
    "nRemoteSetpointCounter", "fAutoSwitchOverStandByNegative", "UID", "RFCoupled", "nFanOperatingHours",
    "UIDSiteNr", "UIDGroupNr", "UIDIDNr", "n48HourCounter"};

// The display fields as the monitor hands them in: every column with a text of its own ("v1".."v68"),
// plus a field of the same panel that is no column.
LogFields panelFields(const QString &roomTemp = QStringLiteral("v6"))
{
    // The names get "dsp" in front, which the header leaves out again. Column 5 is RoomTemp, the
    // one text the tests vary.
    LogFields fields;
    for (int i = 0; i < kHeaders.size(); ++i) {
        fields.append(qMakePair("dsp" + kHeaders[i], i == 5 ? roomTemp : QStringLiteral("v%1").arg(i + 1)));
        // The extra field goes in behind column 50, so from column 51 on a field stands one place
        // further than its column. Code that picks columns out of this list by index has to allow
        // for that.
        if (i == 50)
            fields.append(qMakePair(QStringLiteral("dpsnRemoteModeCounter"), QStringLiteral("not a column")));
    }
    return fields;
}

// Each column ends with a TAB and one more TAB stands before the CR, so the line ends in two TABs.
// There is no LF.
QByteArray expectedLine(const QString &first, const QString &second, const QString &roomTemp = "v6")
{
    QByteArray line = first.toLatin1() + '\t' + second.toLatin1() + '\t';
    for (int i = 0; i < kHeaders.size(); ++i)
        line += (i == 5 ? roomTemp.toLatin1() : QByteArray("v") + QByteArray::number(i + 1)) + '\t';
    return line + "\t\r";
}

QByteArray expectedHeader()
{
    // Joining puts TABs only between the names, so two are added at the end to match the lines.
    return "Date\tTime\t" + kHeaders.join(u'\t').toLatin1() + "\t\t\r";
}

} // namespace

class TestLogLineWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void lineLayout();
    void liveDayRollover();
    void replayClock_data();
    void replayClock();
    void replayLinesAndDayFiles();
    void intervalText_data();
    void intervalText();
    void failedWritesAreReportedAndLeaveNoHalfLine();
    void failuresAreReportedOncePerEpisode_data();
    void failuresAreReportedOncePerEpisode();
    void collectedLinesAreStoredInOrder();
    void replayLeadAsText_data();
    void replayLeadAsText();
    void columnsAsBytesGiveTheSameFiles_data();
    void columnsAsBytesGiveTheSameFiles();

private:
    std::unique_ptr<QTemporaryDir> m_dir; // removed with the test object, so no run leaves folders behind
};

void TestLogLineWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLogLineWriter::lineLayout()
{
    // U+00BA is two bytes in UTF-8 but the single byte 0xBA in the file.
    const LogFields fields = panelFields(QString::fromUtf8("21.5\u00BA"));
    QCOMPARE(LogLineWriter::headerLine(fields), expectedHeader());
    QCOMPARE(kHeaders.size(), 68);

    const QDateTime at(QDate(2016, 12, 13), QTime(9, 5, 7));
    const QByteArray line = LogLineWriter::liveLine(fields, at);
    // 8-bit text: the degree-like sign is one byte.
    QCOMPARE(line, expectedLine("2016/12/13", "09:05:07", QString::fromLatin1("21.5\xBA")));
    // Two for date and time, 68 for the columns and the extra one at the end: 71.
    QCOMPARE(line.count('\t'), 2 + 68 + 1);
    QVERIFY(!line.contains('\n'));

    LogLineWriter writer(m_dir->path());
    writer.setWallClock([at] { return at; });
    QSignalSpy written(&writer, &LogLineWriter::lineWritten);
    const LogWriteResult r = writer.writeLive(panelFields());
    QVERIFY(r.ok);
    QCOMPARE(r.filePath, m_dir->filePath("2016_12_13_Velocon_Logdata.xls"));
    // The signal carries the file name without its folder, while the result carries the full path.
    QCOMPARE(written.value(0).value(0).toString(), QStringLiteral("2016_12_13_Velocon_Logdata.xls"));
    // The second line goes into the file that is already there, so the header may appear only
    // once.
    QVERIFY(writer.writeLive(panelFields("22.0")).ok);
    QCOMPARE(readAll(r.filePath), expectedHeader() + expectedLine("2016/12/13", "09:05:07")
                                      + expectedLine("2016/12/13", "09:05:07", "22.0"));
}

// Starts 15 seconds before midnight with an interval of 10, so the first line falls on the old day
// and the second on the new one. Each day file must get its own header.
void TestLogLineWriter::liveDayRollover()
{
    ManualClock clock;
    ScopedClock scoped(&clock);
    const QDateTime switchedOn(QDate(2016, 12, 13), QTime(23, 59, 45));
    LogLineWriter writer(m_dir->path());
    writer.setWallClock([&] { return switchedOn.addMSecs(clock.nowMs()); });
    LiveLogger logger(writer, [] { return panelFields(); });
    logger.setIntervalText("10");
    logger.setEnabled(true);

    clock.advance(10000); // 23:59:55
    clock.advance(10000); // 00:00:05, next day
    QCOMPARE(readAll(m_dir->filePath("2016_12_13_Velocon_Logdata.xls")),
             expectedHeader() + expectedLine("2016/12/13", "23:59:55"));
    QCOMPARE(readAll(m_dir->filePath("2016_12_14_Velocon_Logdata.xls")),
             expectedHeader() + expectedLine("2016/12/14", "00:00:05"));

    logger.setEnabled(false);
    // Six intervals go by with logging off, and the file must not grow.
    clock.advance(60000);
    QCOMPARE(readAll(m_dir->filePath("2016_12_14_Velocon_Logdata.xls")),
             expectedHeader() + expectedLine("2016/12/14", "00:00:05"));
}

// A step is 10 seconds. 8638 steps make 86380 seconds, which is 23:59:40. The next would be
// 23:59:50 but opens the new day at 00:00:00 instead, so a day takes 8639 steps and twice that
// number lands on day 2.
void TestLogLineWriter::replayClock_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("time");

    QTest::newRow("first line") << 1 << 0 << "00:00:10";
    QTest::newRow("third line") << 3 << 0 << "00:00:30";
    QTest::newRow("last of the day") << 8638 << 0 << "23:59:40";
    QTest::newRow("23:59:50 opens the next day") << 8639 << 1 << "00:00:00";
    QTest::newRow("second day goes on") << 8640 << 1 << "00:00:10";
    QTest::newRow("third day") << 2 * 8639 << 2 << "00:00:00";
}

void TestLogLineWriter::replayClock()
{
    QFETCH(int, steps);
    QFETCH(int, day);
    QFETCH(QString, time);
    ReplayClock c;
    c.start(0);
    for (int i = 0; i < steps; ++i)
        c.advance();
    QCOMPARE(c.day(), day);
    QCOMPARE(c.timeText(), time);
}

void TestLogLineWriter::replayLinesAndDayFiles()
{
    LogLineWriter writer(m_dir->path());
    ReplayClock c;
    c.start(7);
    // From 00:00:00 these steps reach 23:59:40, the last time of day 7; the single step further
    // down changes the file.
    for (int i = 0; i < 8638; ++i)
        c.advance();
    QVERIFY(writer.writeReplay(panelFields(), c).ok); // 23:59:40
    c.advance();
    QVERIFY(writer.writeReplay(panelFields(), c).ok); // next day, 00:00:00
    QCOMPARE(readAll(m_dir->filePath("Day_007_Velocon_RemoteLogger_Logdata.xls")),
             expectedHeader() + expectedLine("Day_007", "23:59:40"));
    QCOMPARE(readAll(m_dir->filePath("Day_008_Velocon_RemoteLogger_Logdata.xls")),
             expectedHeader() + expectedLine("Day_008", "00:00:00"));
}

// Text that is no whole number gives the shortest interval, 5 seconds, and so does a number below
// it; "1,5" is not read as one and a half. The upper end is one hour, so 99999 seconds become
// 3600000 ms.
void TestLogLineWriter::intervalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    QTest::newRow("design value") << "10" << 10000;
    QTest::newRow("blanks") << " 20 " << 20000;
    QTest::newRow("letters") << "abc" << 5000;
    QTest::newRow("empty") << "" << 5000;
    QTest::newRow("comma") << "1,5" << 5000;
    QTest::newRow("below minimum") << "0" << 5000;
    QTest::newRow("above maximum") << "99999" << 3600000;
}

void TestLogLineWriter::intervalText()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QCOMPARE(logIntervalMs(text), ms);
    LogLineWriter writer(m_dir->path());
    // No line is written in this test, so the logger can do without a source of fields.
    LiveLogger logger(writer, {});
    logger.setIntervalText(text);
    QCOMPARE(logger.intervalMs(), ms);
}

void TestLogLineWriter::failedWritesAreReportedAndLeaveNoHalfLine()
{
    const QDateTime at(QDate(2020, 1, 2), QTime(3, 4, 5));
    // The writer does not create a missing folder; the line is reported as lost.
    LogLineWriter orphan(m_dir->filePath("missing"));
    orphan.setWallClock([at] { return at; });
    QSignalSpy failed(&orphan, &LogLineWriter::writeFailed);
    const LogWriteResult r = orphan.writeLive(panelFields());
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(failed.count(), 1);

#ifdef Q_OS_UNIX
    // A disk that fills up: the line is lost, the file keeps every earlier line whole.
    LogLineWriter writer(m_dir->path());
    writer.setWallClock([at] { return at; });
    QVERIFY(writer.writeLive(panelFields()).ok);
    const QString path = m_dir->filePath("2020_01_02_Velocon_Logdata.xls");
    // Kept to compare with later: after the failed write the file must be the same to the byte.
    const QByteArray before = readAll(path);

    // Writing past the file size limit raises SIGXFSZ, which would end the process by default.
    // Ignored, it lets the write fail with an error, much as on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Leaves room for 100 of the 285 bytes of the next line, so the write starts and breaks off in
    // the middle.
    small.rlim_cur = rlim_t(before.size() + 100);
    setrlimit(RLIMIT_FSIZE, &small);
    const LogWriteResult cut = writer.writeLive(panelFields());
    // A new day file whose header does not fit is not left behind half-written.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    // One day later means a new file, and its header alone is longer than the 100 bytes allowed.
    writer.setWallClock([at] { return at.addDays(1); });
    const LogWriteResult noHeader = writer.writeLive(panelFields());
    // The limit and the handler go back before the results are checked: a failed check leaves the
    // function at once, and the limit would then stay on for the tests after it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!cut.ok);
    QCOMPARE(readAll(path), before);
    QVERIFY(!noHeader.ok);
    QVERIFY(!QFile::exists(m_dir->filePath("2020_01_03_Velocon_Logdata.xls")));
#endif
}

void TestLogLineWriter::failuresAreReportedOncePerEpisode_data()
{
    QTest::addColumn<bool>("replay");
    QTest::newRow("live lines") << false;
    QTest::newRow("collected replay lines") << true;
}

// A folder that goes away and comes back: one report when lines start being lost, naming the file and the
// system's reason, none for the lines lost after it, one when a line is stored again.
void TestLogLineWriter::failuresAreReportedOncePerEpisode()
{
    QFETCH(bool, replay);
    const QString folder = m_dir->filePath("logs");
    LogLineWriter writer(folder);
    writer.setWallClock([] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); });
    ReplayClock clock;
    clock.start(0);
    // For live lines this is collect(false), so they go to the file at once.
    writer.collect(replay);
    // Both ways answer whether the line reached the file. A collected line is only put aside by
    // writeReplay(), so its answer comes from storing it.
    auto writeOne = [&] {
        if (!replay)
            return writer.writeLive(panelFields()).ok;
        clock.advance();
        writer.writeReplay(panelFields(), clock);
        return writer.storeCollected().ok;
    };
    QSignalSpy problem(&writer, &LogLineWriter::writeProblem);
    QSignalSpy recovered(&writer, &LogLineWriter::writeRecovered);

    QVERIFY(!writeOne());
    QVERIFY(!writeOne());
    QVERIFY(writer.isFailing());
    // Two lines were lost, but only the first one starts an episode.
    QCOMPARE(problem.size(), 1);
    const QString file = QDir::toNativeSeparators(
        QDir(folder).filePath(replay ? "Day_000_Velocon_RemoteLogger_Logdata.xls" : "2020_01_02_Velocon_Logdata.xls"));
    const QString message = problem.first().first().toString();
    QVERIFY2(message.contains(file), qPrintable(message));
    // Fails in the same missing folder, which gets the system's own wording for the reason instead
    // of a text fixed here.
    QFile probe(QDir(folder).filePath("x"));
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    QVERIFY2(message.contains(probe.errorString()), qPrintable(message));
    QCOMPARE(recovered.size(), 0);

    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeOne());
    // A second good line must not report the recovery again.
    QVERIFY(writeOne());
    QVERIFY(!writer.isFailing());
    QCOMPARE(recovered.size(), 1);
    QVERIFY(recovered.first().first().toString().contains(file));
    // Storing lines again has not added to the problems either.
    QCOMPARE(problem.size(), 1);
}

// Collected lines reach their day files whole and in order, a change of day file in between included.
void TestLogLineWriter::collectedLinesAreStoredInOrder()
{
    LogLineWriter writer(m_dir->path());
    ReplayClock c;
    c.start(3);
    // 8637 steps reach 23:59:30, so the next step gives the last line of day 3 and the one after
    // it opens day 4.
    for (int i = 0; i < 8637; ++i)
        c.advance();
    writer.collect(true);
    c.advance();
    // Success here means the line was accepted; while collecting it need not be in the file yet.
    QVERIFY(writer.writeReplay(panelFields("a"), c).ok); // 23:59:40
    c.advance();
    QVERIFY(writer.writeReplay(panelFields("b"), c).ok); // next day, 00:00:00
    c.advance();
    QVERIFY(writer.writeReplay(panelFields("c"), c).ok);
    const QString day3 = m_dir->filePath("Day_003_Velocon_RemoteLogger_Logdata.xls");
    const QString day4 = m_dir->filePath("Day_004_Velocon_RemoteLogger_Logdata.xls");
    // The change of day stored the first file; the second is still being collected.
    QCOMPARE(readAll(day3), expectedHeader() + expectedLine("Day_003", "23:59:40", "a"));
    QVERIFY(!QFile::exists(day4));
    // Switching collecting off stores what is still held, so both lines of day 4 appear together
    // under one header.
    writer.collect(false);
    QCOMPARE(readAll(day4),
             expectedHeader() + expectedLine("Day_004", "00:00:00", "b") + expectedLine("Day_004", "00:00:10", "c"));
}

// The lead of a replay line built as bytes reads as the clock's texts, at every second a replay reaches.
void TestLogLineWriter::replayLeadAsText_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("day 0") << 0;
    QTest::newRow("day 42") << 42;
    QTest::newRow("day 999") << 999;
    // The number no longer fits three digits here; the bytes still have to agree with what
    // dayText() makes of it.
    QTest::newRow("past 999") << 1000;
}

void TestLogLineWriter::replayLeadAsText()
{
    QFETCH(int, day);
    ReplayClock c;
    c.start(day);
    QByteArray lead;
    // Goes through the whole day from 00:00:00 to 23:59:40, 8639 times in all, and ends when the
    // clock changes the day.
    while (c.day() == day) {
        // The lead is appended to what the array holds, so it has to be emptied each time round.
        lead.clear();
        LogLineWriter::appendReplayLead(lead, c);
        QCOMPARE(lead, (c.dayText() + '\t' + c.timeText() + '\t').toLatin1());
        c.advance();
    }
}

// Lines whose columns come as bytes are the lines made from the texts, stored one by one or collected,
// across a change of day file, with the header from the names alone.
void TestLogLineWriter::columnsAsBytesGiveTheSameFiles_data()
{
    QTest::addColumn<bool>("collecting");
    QTest::newRow("one by one") << false;
    QTest::newRow("collected") << true;
}

// Two writers get the same lines in different form, one as texts and one as ready bytes, and their
// folders must end up with equal files.
void TestLogLineWriter::columnsAsBytesGiveTheSameFiles()
{
    QFETCH(bool, collecting);
    const QString textsFolder = m_dir->filePath("texts");
    const QString bytesFolder = m_dir->filePath("bytes");
    QDir().mkpath(textsFolder);
    QDir().mkpath(bytesFolder);
    LogLineWriter texts(textsFolder);
    LogLineWriter bytes(bytesFolder);
    texts.collect(collecting);
    bytes.collect(collecting);
    // Only the names are left in this list. If the writer took a value from it instead of from the
    // bytes, the files would differ.
    LogFields header = panelFields();
    for (auto &field : header)
        field.second.clear();
    ReplayClock c;
    c.start(5);
    // 8636 steps reach 23:59:20. The four lines then fall at 23:59:30 and 23:59:40 on day 5 and at
    // 00:00:00 and 00:00:10 on day 6.
    for (int i = 0; i < 8636; ++i)
        c.advance();
    // The third text has an e with an accent and a euro sign. The euro is not in Latin-1 but is
    // one byte in Windows-1252, so this line shows which of the two is used.
    for (const QString room : {"20.5", "-0.5", "\u00e9\u20ac", "21"}) {
        c.advance();
        const LogFields fields = panelFields(room);
        QByteArray columns;
        // Past column 50 the index goes one further, to step over the field that is no column.
        for (int i = 0; i < kHeaders.size(); ++i)
            columns += toWindows1252(fields.value(i + (i > 50)).second) + '\t';
        QVERIFY(texts.writeReplay(fields, c).ok);
        const LogWriteResult r = bytes.writeReplay(header, columns, c);
        QVERIFY(r.ok);
        // The path is the one of the line's own day, also when the line is only collected.
        QCOMPARE(r.filePath, QDir(bytesFolder).filePath(LogLineWriter::replayFileName(c.day())));
    }
    // Stores the lines of the last day, which would otherwise still be in memory when the folders
    // are compared.
    texts.collect(false);
    bytes.collect(false);
    const QStringList names = QDir(textsFolder).entryList(QDir::Files);
    QCOMPARE(names.size(), 2);
    QCOMPARE(QDir(bytesFolder).entryList(QDir::Files), names);
    for (const QString &name : names)
        QCOMPARE(readAll(QDir(bytesFolder).filePath(name)), readAll(QDir(textsFolder).filePath(name)));
    // The names are sorted, so the last is day 6, where the third text was written: 0xE9 and 0x80
    // as single bytes.
    QVERIFY(readAll(QDir(bytesFolder).filePath(names.last())).contains("\t\xe9\x80\t"));
}

// No widget is used here, so an application object without a GUI is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TestLogLineWriter)
#include "tst_loglinewriter.moc"

#include "link/DeviceState.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"
#include "logging/LogReplay.h"
#include "support/TestFiles.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vc;
using test::readAll;
using test::writeAll;

namespace {

// Records the frames a replay hands over; a listing end (INF index 99) asks for the log line, as the
// decoder would.
class RecordingInjector final : public FrameInjector
{
public:
    QList<QByteArray> frames;
    int ended = 0;
    std::function<void(const QByteArray &)> onFrame;

    void InjectFrame(const QByteArray &text) override
    {
        frames.append(text);
        if (onFrame)
            onFrame(text);
    }
    void replayEnded() override { ++ended; }
};

QByteArray infFrame(int address, int index, const QByteArray &value)
{
    const QByteArray body = QByteArray("PCU") + QByteArray::number(address).rightJustified(3, '0') + "PCU999ZINF"
        + QByteArray::number(index).rightJustified(3, '0') + value;
    return frame::wrap("00999" + body);
}

// A status listing as a unit sends it: a few values and the end marker, with line breaks between frames.
QByteArray listing(const QByteArray &roomTemp)
{
    return infFrame(1, 3, roomTemp) + "\r\n" + infFrame(1, 5, "2") + "\r\n" + infFrame(1, 99, "0") + "\r\n";
}

} // namespace

class TestLogReplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void frames_data();
    void frames();
    void threeListingsThroughTheDecoder();
    void dayNumber_data();
    void dayNumber();
    void stopBetweenChunks();
    void missingCapture();

private:
    QTemporaryDir *m_dir = nullptr;
};

void TestLogReplay::init()
{
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestLogReplay::frames_data()
{
    QTest::addColumn<QByteArray>("capture");
    QTest::addColumn<QList<QByteArray>>("expected");

    using L = QList<QByteArray>;
    QTest::newRow("one frame") << QByteArray("<abcINF005>") << L{"abcINF005"};
    QTest::newRow("frame without INF ignored") << QByteArray("<abcPEE005><xINF>") << L{"xINF"};
    QTest::newRow("line breaks skipped") << QByteArray("<ab\r\ncI\nNF\r>") << L{"abcINF"};
    QTest::newRow("text between frames dropped by <") << QByteArray("<INF1>noise<INF2>") << L{"INF1", "INF2"};
    QTest::newRow("text after > joins the frame") << QByteArray("<INF1>tail>") << L{"INF1", "INF1tail"};
    QTest::newRow("text before the first <") << QByteArray("xxINFyy>") << L{"xxINFyy"};
    QTest::newRow("unfinished frame") << QByteArray("<INF1><INF2") << L{"INF1"};
    const QByteArray longText = "INF" + QByteArray(300, 'x');
    QTest::newRow("cut at 199") << QByteArray("<" + longText + ">") << L{longText.left(199)};
    QTest::newRow("INF only beyond 199 ignored") << QByteArray("<" + QByteArray(199, 'x') + "INF>") << L{};
}

void TestLogReplay::frames()
{
    QFETCH(QByteArray, capture);
    QFETCH(QList<QByteArray>, expected);
    const QString path = m_dir->filePath("capture.txt");
    writeAll(path, capture);

    LogLineWriter writer(m_dir->path());
    LogReplay replay(writer, {});
    RecordingInjector injector;
    QCOMPARE(QCoro::waitFor(replay.run(path, injector)), LogReplay::Outcome::Finished);
    QCOMPARE(injector.frames, expected);
    QCOMPARE(injector.ended, 1);
    QCOMPARE(replay.bytesDone(), qint64(capture.size()));
}

// The whole path of the running program: capture -> serial thread object -> decoder -> listing end ->
// replay line with the listing's own values.
void TestLogReplay::threeListingsThroughTheDecoder()
{
    DeviceState state;
    FrameDecoder decoder(state);
    SerialComTread serial(decoder);
    SerialFrameInjector injector(serial, state);
    LogLineWriter writer(m_dir->path());
    auto fields = [&state] {
        const UnitRecord *unit = state.currentUnit();
        return LogFields{{"dspRoomTemp", QString::number(unit ? unit->value(3) : -1)},
                         {"dspCurrentMode", QString::number(unit ? unit->value(5) : -1)}};
    };
    LogReplay replay(writer, fields);
    connect(&decoder, &FrameDecoder::listingLogRequested, &replay, [&] { replay.onListingLogRequested(); });
    QSignalSpy progressText(&replay, &LogReplay::progressTextChanged);

    // An EEPROM answer in between is no listing and writes nothing.
    const QByteArray capture = "logger start\r\n" + listing("21.5") + frame::wrap("00999PCU001PCU999ZPEE0080024")
        + listing("22") + listing("19.25");
    const QString path = m_dir->filePath("capture.log");
    writeAll(path, capture);

    QCOMPARE(QCoro::waitFor(replay.run(path, injector)), LogReplay::Outcome::Finished);
    const QByteArray header = "Date\tTime\tRoomTemp\tCurrentMode\t\t\r";
    QCOMPARE(readAll(m_dir->filePath("Day_000_Velocon_RemoteLogger_Logdata.xls")),
             header + "Day_000\t00:00:10\t21.5\t2\t\t\r" + "Day_000\t00:00:20\t22\t2\t\t\r"
                 + "Day_000\t00:00:30\t19.25\t2\t\t\r");
    QCOMPARE(progressText.last().value(0).toString(), QStringLiteral("Reading file : Day 000 00:00:30"));
    QVERIFY(!state.logRequested);
}

void TestLogReplay::dayNumber_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("written");

    QTest::newRow("empty folder") << QStringList{} << "Day_000_Velocon_RemoteLogger_Logdata.xls";
    QTest::newRow("former name taken") << QStringList{"Day_000_Ombrel_RemoteLogger_Logdata.xls"}
                                       << "Day_001_Velocon_RemoteLogger_Logdata.xls";
    QTest::newRow("own earlier replay") << QStringList{"Day_000_Velocon_RemoteLogger_Logdata.xls",
                                                       "Day_001_Ombrel_RemoteLogger_Logdata.xls"}
                                        << "Day_002_Velocon_RemoteLogger_Logdata.xls";
    QTest::newRow("gap is used") << QStringList{"Day_001_Velocon_RemoteLogger_Logdata.xls"}
                                 << "Day_000_Velocon_RemoteLogger_Logdata.xls";
    QTest::newRow("live files do not count") << QStringList{"2016_12_13_Velocon_Logdata.xls"}
                                             << "Day_000_Velocon_RemoteLogger_Logdata.xls";
}

void TestLogReplay::dayNumber()
{
    QFETCH(QStringList, present);
    QFETCH(QString, written);
    for (const QString &name : present)
        writeAll(m_dir->filePath(name), "old\t\r");

    const QString path = m_dir->filePath("capture.log");
    writeAll(path, "<INF099>");
    LogLineWriter writer(m_dir->path());
    LogReplay replay(writer, [] { return LogFields{{"dspUID", "1"}}; });
    RecordingInjector injector;
    injector.onFrame = [&](const QByteArray &) { replay.onListingLogRequested(); };
    QCoro::waitFor(replay.run(path, injector));
    QCOMPARE(readAll(m_dir->filePath(written)),
             "Date\tTime\tUID\t\t\r" + written.left(7).toLatin1() + "\t00:00:10\t1\t\t\r");
}

// Stop from the event loop (the progress window's button) takes effect while the replay runs: the replay
// hands control back between chunks, and keeps what it wrote.
void TestLogReplay::stopBetweenChunks()
{
    QByteArray capture;
    while (capture.size() < 200 * 1024)
        capture += "<INF099>\r\n";
    const QString path = m_dir->filePath("big.log");
    writeAll(path, capture);

    LogLineWriter writer(m_dir->path());
    LogReplay replay(writer, [] { return LogFields{{"dspUID", "1"}}; });
    RecordingInjector injector;
    injector.onFrame = [&](const QByteArray &) { replay.onListingLogRequested(); };
    QSignalSpy progress(&replay, &LogReplay::progressChanged);
    QTimer::singleShot(0, &replay, [&] { replay.requestStop(); });

    QCOMPARE(QCoro::waitFor(replay.run(path, injector)), LogReplay::Outcome::Stopped);
    QVERIFY(replay.bytesDone() > 0);
    QVERIFY(replay.bytesDone() < capture.size());
    QCOMPARE(progress.last().value(1).toLongLong(), qint64(capture.size()));
    QCOMPARE(injector.ended, 1);
    QVERIFY(!replay.isRunning());
    const QByteArray day = readAll(m_dir->filePath("Day_000_Velocon_RemoteLogger_Logdata.xls"));
    QCOMPARE(day.count('\r') - 1, injector.frames.size());
}

void TestLogReplay::missingCapture()
{
    LogLineWriter writer(m_dir->path());
    LogReplay replay(writer, {});
    RecordingInjector injector;
    QCOMPARE(QCoro::waitFor(replay.run(m_dir->filePath("none.log"), injector)), LogReplay::Outcome::CannotOpen);
    QVERIFY(injector.frames.isEmpty());
    QVERIFY(!replay.isRunning());
}

QTEST_GUILESS_MAIN(TestLogReplay)
#include "tst_logreplay.moc"

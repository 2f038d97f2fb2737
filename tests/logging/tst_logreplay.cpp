#include "link/DeviceState.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"
#include "logging/LogReplay.h"
#include "support/TestFiles.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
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
    void nextDaySkipsTakenNumbers_data();
    void nextDaySkipsTakenNumbers();
    void longCaptureAsReadCharacterByCharacter();
    void stopBetweenChunks();
    void missingCapture();
    void deletedWhileReplaying_data();
    void deletedWhileReplaying();

private:
    std::unique_ptr<QTemporaryDir> m_dir; // removed with the test object, so no run leaves folders behind
};

void TestLogReplay::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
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

void TestLogReplay::nextDaySkipsTakenNumbers_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("own earlier replay") << "Day_001_Velocon_RemoteLogger_Logdata.xls";
    QTest::newRow("former name") << "Day_001_Ombrel_RemoteLogger_Logdata.xls";
}

// A capture longer than a day, with day 001 taken by an earlier replay: day 000 is free and used, and the
// second day goes to 002, leaving 001 as it was.
void TestLogReplay::nextDaySkipsTakenNumbers()
{
    QFETCH(QString, taken);
    writeAll(m_dir->filePath(taken), "old\t\r");
    QByteArray capture;
    for (int i = 0; i < 8639; ++i)
        capture += "<INF099>\r\n";
    const QString path = m_dir->filePath("capture.log");
    writeAll(path, capture);
    LogLineWriter writer(m_dir->path());
    LogReplay replay(writer, [] { return LogFields{{"dspUID", "1"}}; });
    RecordingInjector injector;
    injector.onFrame = [&](const QByteArray &) { replay.onListingLogRequested(); };

    QCOMPARE(QCoro::waitFor(replay.run(path, injector)), LogReplay::Outcome::Finished);
    QCOMPARE(readAll(m_dir->filePath(taken)), QByteArray("old\t\r"));
    const QByteArray day0 = readAll(m_dir->filePath("Day_000_Velocon_RemoteLogger_Logdata.xls"));
    QCOMPARE(day0.count('\r'), 1 + 8638);
    QVERIFY(day0.endsWith("Day_000\t23:59:40\t1\t\t\r"));
    QCOMPARE(readAll(m_dir->filePath("Day_002_Velocon_RemoteLogger_Logdata.xls")),
             QByteArray("Date\tTime\tUID\t\t\rDay_002\t00:00:00\t1\t\t\r"));
}

// A capture of many chunks, through the decoder, gives the same frames and the same day files, byte for
// byte, as reading it one character at a time and storing every line on its own: frames cut by chunk
// ends, line breaks inside frames, over-long and non-INF frames, stray text and a change of day included.
void TestLogReplay::longCaptureAsReadCharacterByCharacter()
{
    QByteArray capture = "remote logger 1.0\r\n";
    // One day and a little: 8639 listings.
    for (int n = 0; n < 8700; ++n) {
        capture += infFrame(1, 3, QByteArray::number(18 + n % 70 / 10.0)) + "\r\n";
        capture += infFrame(1, 5, QByteArray::number(n % 3)) + (n % 5 ? "\r\n" : "garbage ");
        if (n % 97 == 0)
            capture += "<INF" + QByteArray(250, char('a' + n % 26)) + ">";
        if (n % 89 == 0)
            capture += frame::wrap("00999PCU001PCU999ZPEE0080024") + "\n";
        QByteArray end = infFrame(1, 99, "0");
        if (n % 7 == 0)
            end.insert(12, "\r\n");
        capture += end + "\r\n";
    }
    const QString path = m_dir->filePath("capture.log");
    writeAll(path, capture);

    struct Run
    {
        DeviceState state;
        FrameDecoder decoder{state};
        SerialComTread serial{decoder};
        SerialFrameInjector injector{serial, state};
        QList<QByteArray> frames;
        LogFields fields() const
        {
            const UnitRecord *unit = state.currentUnit();
            return LogFields{{"dspRoomTemp", QString::number(unit->value(3))},
                             {"dspCurrentMode", QString::number(unit->value(5))}};
        }
    };

    // Character by character, every line stored on its own.
    Run one;
    const QString oneByOne = m_dir->filePath("one");
    QDir().mkpath(oneByOne);
    LogLineWriter plain(oneByOne);
    ReplayClock clock;
    clock.start(0);
    connect(&one.decoder, &FrameDecoder::listingLogRequested, this, [&] {
        clock.advance();
        plain.writeReplay(one.fields(), clock);
    });
    QByteArray frame;
    for (const char c : capture) {
        if (c == '<')
            frame.clear();
        else if (c == '>' && frame.contains("INF")) {
            one.frames.append(frame);
            one.injector.InjectFrame(frame);
        } else if (c != '>' && c != '\r' && c != '\n' && frame.size() < CaptureScanner::kMaxFrame)
            frame.append(c);
    }
    QCOMPARE(clock.day(), 1);

    Run replayed;
    const QString folder = m_dir->filePath("replayed");
    QDir().mkpath(folder);
    LogLineWriter writer(folder);
    LogReplay replay(writer, [&replayed] { return replayed.fields(); });
    connect(&replayed.decoder, &FrameDecoder::listingLogRequested, &replay, [&] { replay.onListingLogRequested(); });
    // The replay decodes a chunk's frames as one run: they are listed together at its end.
    connect(&replayed.decoder, &FrameDecoder::comMemoFrames, this, [&](const QByteArray &texts) {
        QList<QByteArray> run = texts.split('\0');
        QCOMPARE(run.takeLast(), QByteArray());
        replayed.frames += run;
    });
    QCOMPARE(QCoro::waitFor(replay.run(path, replayed.injector)), LogReplay::Outcome::Finished);

    QCOMPARE(replayed.frames, one.frames);
    for (const QString name : {"Day_000_Velocon_RemoteLogger_Logdata.xls", "Day_001_Velocon_RemoteLogger_Logdata.xls"})
        QVERIFY2(readAll(QDir(folder).filePath(name)) == readAll(QDir(oneByOne).filePath(name)), qPrintable(name));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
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
    // Every frame asked for a line, and each day file has a header: a chunk can hold more than a day.
    qsizetype lines = 0;
    for (const QString &name : QDir(m_dir->path()).entryList({QStringLiteral("Day_*")}, QDir::Files))
        lines += readAll(m_dir->filePath(name)).count('\r') - 1;
    QCOMPARE(lines, injector.frames.size());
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

// The window holding the replay closes in the middle of a long capture, or the caller that feeds it its
// injector goes: the replay ends inside the deletion without touching the injector, and nothing of it runs
// afterwards.
void TestLogReplay::deletedWhileReplaying_data()
{
    QTest::addColumn<bool>("callerGoes");
    QTest::newRow("the replay goes") << false;
    QTest::newRow("its caller goes") << true;
}

void TestLogReplay::deletedWhileReplaying()
{
    QFETCH(bool, callerGoes);
    QByteArray capture;
    while (capture.size() < 400 * 1024)
        capture += "<INF099>\r\n";
    const QString path = m_dir->filePath("big.log");
    writeAll(path, capture);

    LogLineWriter writer(m_dir->path());
    auto replay = std::make_unique<LogReplay>(writer, [] { return LogFields{{"dspUID", "1"}}; });
    RecordingInjector injector;
    auto caller = std::make_unique<OpScope>();
    std::optional<LogReplay::Outcome> outcome;
    auto record = [&]() -> QCoro::Task<void> { outcome = co_await replay->run(path, injector, caller->token()); };
    record();
    QVERIFY(QTest::qWaitFor([&] { return !injector.frames.isEmpty(); }, 5000));
    QVERIFY(!outcome);
    if (callerGoes)
        caller.reset();
    else
        replay.reset();
    QCOMPARE(outcome, std::optional<LogReplay::Outcome>(LogReplay::Outcome::Stopped));
    // A replay that is still there can run again.
    if (replay)
        QVERIFY(!replay->isRunning());
    const qsizetype frames = injector.frames.size();
    // Whatever the replay could still have had posted to the event loop runs now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(injector.frames.size(), frames);
    QCOMPARE(injector.ended, 0);
}

QTEST_GUILESS_MAIN(TestLogReplay)
#include "tst_logreplay.moc"

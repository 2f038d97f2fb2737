#include "logging/LogReplay.h"

#include "common/Waits.h"

#include "common/NumberFormat.h"
#include "link/DeviceState.h"
#include "link/LineTransport.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <coroutine>
#include <string_view>

namespace vc {

namespace {

// Small enough that the progress window answers promptly (a chunk takes a few milliseconds), large enough
// that what happens once a chunk costs nothing: its lines are stored by opening, appending to and closing
// the day file, the progress window repaints, the event loop runs.
constexpr qint64 kChunk = 128 * 1024;

// The shortest time between two updates of the progress window (real time: it paces what the screen shows).
// A chunk takes a millisecond or two; repainting the gauge and the text after each one cost the replay a
// good part of its time, for changes nobody can follow.
constexpr qint64 kProgressMs = 50;

// The characters that end a run of ordinary capture text.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (const char c : {'<', '>', '\r', '\n'})
        t[uchar(c)] = true;
    return t;
}();

} // namespace

qsizetype CaptureScanner::scan(QByteArrayView bytes)
{
    m_hasFrame = false;
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && !kSpecial[uchar(p[j])])
            ++j;
        const qsizetype room = kMaxFrame - m_frame.size();
        if (j > i && room > 0)
            m_frame.append(p + i, std::min(room, j - i));
        if (j == n)
            break;
        if (p[j] == '<') {
            // Keeps the capacity: one allocation for the whole capture instead of one per frame.
            m_frame.resize(0);
        } else if (p[j] == '>'
                   // A plain search: QByteArray::contains costs more than scanning the frame's bytes.
                   && std::string_view(m_frame.constData(), size_t(m_frame.size())).find("INF") != std::string_view::npos) {
            m_hasFrame = true;
            return j + 1;
        }
        i = j + 1;
    }
    return n;
}

void SerialFrameInjector::InjectFrame(const QByteArray &text)
{
    m_serial.InjectFrameBytes(text);
}

void SerialFrameInjector::replayEnded()
{
    m_state.logRequested = false;
}

void SerialFrameInjector::chunkStarted()
{
    m_serial.beginInjecting();
}

void SerialFrameInjector::chunkEnded()
{
    m_serial.endInjecting();
}

LogReplay::LogReplay(LogLineWriter &writer, LogFieldProvider fields, QObject *parent)
    : QObject(parent), m_writer(writer), m_fields(std::move(fields))
{
}

void LogReplay::setColumnsWriter(LogFields header, ColumnsWriter columns)
{
    m_header = std::move(header);
    m_columns = std::move(columns);
}

int LogReplay::firstFreeDay(const QString &logFolder, int from)
{
    const QDir dir(logFolder);
    int day = from;
    while (day < 999) {
        const QString number = fmt::formatFloat(QStringLiteral("000."), day);
        const bool taken = dir.exists(QStringLiteral("Day_%1_Ombrel_RemoteLogger_Logdata.xls").arg(number))
            || dir.exists(LogLineWriter::replayFileName(day));
        if (!taken)
            break;
        ++day;
    }
    return day;
}

QString LogReplay::progressText() const
{
    return QStringLiteral("Reading file : Day ") + fmt::formatFloat(QStringLiteral("000."), m_clock.day())
        + u' ' + m_clock.timeText();
}

LogWriteResult LogReplay::onListingLogRequested()
{
    const int day = m_clock.day();
    m_clock.advance();
    if (m_clock.day() != day)
        m_clock.start(firstFreeDay(m_writer.folder(), m_clock.day()));
    LogWriteResult r;
    if (m_columns) {
        // One buffer for every line: it keeps its capacity.
        m_line.resize(0);
        m_columns(m_line);
        r = m_writer.writeReplay(m_header, m_line, m_clock);
    } else {
        r = m_writer.writeReplay(m_fields ? m_fields() : LogFields(), m_clock);
    }
    // During a replay the progress window hears of the clock once per chunk, when it can repaint.
    if (!m_running)
        Q_EMIT progressTextChanged(progressText());
    return r;
}

QCoro::Task<LogReplay::Outcome> LogReplay::run(QString capturePath, FrameInjector &injector, StopToken stop)
{
    if (stop.stopRequested())
        co_return Outcome::Stopped;
    if (m_running)
        co_return Outcome::AlreadyRunning;
    QFile file(capturePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return Outcome::CannotOpen;

    // Ends with this object: a replay of a long capture must not resume into a closed window.
    const StopToken alive = m_scope.token();
    m_running = true;
    m_stop = false;
    m_clock.start(firstFreeDay(m_writer.folder()));
    m_total = file.size();
    m_done = 0;
    Q_EMIT started(m_total);

    Outcome outcome = Outcome::Finished;
    CaptureScanner scanner;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // The window keeps its own text until the first line.
    QString shownTime = progressText();
    QElapsedTimer sinceShown;
    const auto showProgress = [&](bool now) {
        if (!now && sinceShown.isValid() && sinceShown.elapsed() < kProgressMs)
            return;
        sinceShown.start();
        Q_EMIT progressChanged(m_done, m_total);
        if (const QString text = progressText(); text != shownTime) {
            shownTime = text;
            Q_EMIT progressTextChanged(text);
        }
    };
    // Whatever a chunk's lines are, they are on disk before anything else gets to run.
    const auto chunkDone = [&] {
        m_writer.storeCollected();
        showProgress(false);
    };
    m_writer.collect(true);
    while (outcome == Outcome::Finished) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0) {
            outcome = Outcome::ReadError;
            break;
        }
        if (n == 0)
            break;
        const QByteArrayView bytes(chunk.constData(), n);
        injector.chunkStarted();
        for (qsizetype at = 0; at < n;) {
            const qsizetype used = scanner.scan(bytes.sliced(at));
            at += used;
            m_done += used;
            if (scanner.hasFrame())
                injector.InjectFrame(scanner.frame());
            // Anything the decoding set off (a window closing, the Stop button of a nested loop) may ask.
            if (m_stop) {
                outcome = Outcome::Stopped;
                break;
            }
        }
        injector.chunkEnded();
        chunkDone();
        if (outcome != Outcome::Finished)
            break;
        // Lets repaints, clicks and timers in between chunks.
        const bool stopped = co_await WakeUp::yield(stop, alive);
        if (stopped) {
            // This object or the caller is going: the lines collected so far are kept (the writer outlives
            // every replay), but the injector and this object's signals are left alone.
            m_writer.collect(false);
            if (!alive.stopRequested())
                m_running = false;
            co_return Outcome::Stopped;
        }
        if (m_stop)
            outcome = Outcome::Stopped;
    }
    m_writer.collect(false);
    // The gauge and the text end where the replay did.
    showProgress(true);

    file.close();
    injector.replayEnded();
    m_running = false;
    Q_EMIT finished(outcome);
    co_return outcome;
}

} // namespace vc

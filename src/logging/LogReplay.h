#pragma once
// Converts a remote logger's capture file into day log files. The capture's status listings are fed to the
// frame decoder as if they had been received; the end of each listing (INF index 99) asks for one log line,
// which gets a synthetic time 10 s after the previous one (see ReplayClock).
//
// The file is read in chunks, never whole, so a capture of any size replays in constant memory. Between
// chunks the replay hands control back to the event loop: the progress window repaints and its "Stop"
// button works, timers keep running.
//
// Wiring, on the main window:
//     decoder.listingLogRequested  -> replay.onListingLogRequested()   (after showing "READINGFILE")
//     progress window "Stop"       -> replay.requestStop()
//     replay.finished              -> hide the progress window, refresh the log file list

#include "logging/LogLineWriter.h"

#include <QByteArray>
#include "common/OpScope.h"

#include <QObject>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}

namespace vc {

struct DeviceState;
class LineTransport;

// Takes a frame body out of a capture file and decodes it at once, exactly as a received frame, with a
// log line requested at the end of the listing.
class FrameInjector
{
public:
    virtual ~FrameInjector() = default;
    virtual void InjectFrame(const QByteArray &text) = 0;
    // The replay ended or was stopped: no further listing end may ask for a replay line.
    virtual void replayEnded() {}
    // The frames of one chunk of the capture are injected between these calls, without a turn of the
    // event loop in between: whoever lists them may take them as one batch.
    virtual void chunkStarted() {}
    virtual void chunkEnded() {}
};

// The injector of the running program: the serial thread object decodes into the device state.
class SerialFrameInjector final : public FrameInjector
{
public:
    SerialFrameInjector(LineTransport &serial, DeviceState &state) : m_serial(serial), m_state(state) {}
    void InjectFrame(const QByteArray &text) override;
    void replayEnded() override;
    void chunkStarted() override;
    void chunkEnded() override;

private:
    LineTransport &m_serial;
    DeviceState &m_state;
};

// Cuts frames out of capture text: the characters between "<" and ">", CR and LF skipped anywhere, at most
// 199 characters kept (the rest up to the next "<" dropped). Text after a ">" without a new "<" is added to
// the previous frame's text, as the unit's own receiver does.
class CaptureScanner
{
public:
    static constexpr int kMaxFrame = 199;

    CaptureScanner() { m_frame.reserve(kMaxFrame); }

    // Reads bytes up to and including the first ">" that completes a frame whose text contains "INF",
    // and returns how many it read; frame() then holds that frame and hasFrame() is true. Reads all of
    // bytes when none completes (hasFrame() false). A capture is hundreds of megabytes: runs of ordinary
    // characters are taken whole rather than one by one.
    qsizetype scan(QByteArrayView bytes);
    bool hasFrame() const { return m_hasFrame; }
    const QByteArray &frame() const { return m_frame; }

private:
    QByteArray m_frame;
    bool m_hasFrame = false;
};

class LogReplay : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Finished, Stopped, CannotOpen, ReadError, AlreadyRunning };
    Q_ENUM(Outcome)

    // writer is not owned; fields gives the display texts of the listing just decoded.
    LogReplay(LogLineWriter &writer, LogFieldProvider fields, QObject *parent = nullptr);
    // The columns of a line as bytes (each column's text in Windows-1252 and a TAB, the texts fields
    // would give), appended to the buffer handed in.
    using ColumnsWriter = std::function<void(QByteArray &out)>;
    // Lines are then made by columns instead of from fields; header names the columns for a new day
    // file. Building each line's texts as strings took a good part of a replay's time.
    void setColumnsWriter(LogFields header, ColumnsWriter columns);

    // The first day number from `from` on with no day file yet in the log folder (at most 999). Files of
    // the former program name (Ombrel) count as well as our own, so a second replay starts a new day file
    // instead of mixing its lines into the first replay's. Asked again at every new day of a replay: a
    // capture longer than a day must not append into a day file of an earlier replay either.
    static int firstFreeDay(const QString &logFolder, int from = 0);

    // Replays capturePath through injector; returns how it ended. injector must outlive the replay, or the
    // caller's stop token must end it first (its owner going away): a replay stopped by either token, or by
    // this object going, touches the injector no more and ends as Stopped.
    QCoro::Task<Outcome> run(QString capturePath, FrameInjector &injector, StopToken stop = {});
    bool isRunning() const { return m_running; }
    // Ends a running replay at the next character; day files written so far stay.
    void requestStop() { m_stop = true; }

    // A listing ended with a log line requested: advance the synthetic clock and write the line. While
    // the replay runs, lines are stored a chunk of the capture at a time (see LogLineWriter::collect), so
    // the result is that of collecting; a failure to store them is reported by the writer.
    LogWriteResult onListingLogRequested();

    const ReplayClock &clock() const { return m_clock; }
    qint64 bytesDone() const { return m_done; }
    qint64 bytesTotal() const { return m_total; }
    // "Reading file : Day 000 00:00:10"
    QString progressText() const;

Q_SIGNALS:
    void started(qint64 totalBytes);
    void progressChanged(qint64 done, qint64 total);
    void progressTextChanged(const QString &text);
    void finished(vc::LogReplay::Outcome outcome);

private:
    LogLineWriter &m_writer;
    LogFieldProvider m_fields;
    LogFields m_header;
    ColumnsWriter m_columns;
    QByteArray m_line;
    ReplayClock m_clock;
    bool m_running = false;
    bool m_stop = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
    // Last member: a running replay unwinds first when this object goes.
    OpScope m_scope;
};

} // namespace vc

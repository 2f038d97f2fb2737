#pragma once
// Live-data log files: one tab-separated line per record, one file per day, in the log folder. Spreadsheet
// macros and the external log manager read these files, so the layout is fixed to the byte:
//   - 8-bit Windows-1252 text; every field is followed by a TAB and every line ends with an extra TAB and
//     a CR (no LF), so each line carries an empty last field;
//   - header, written once when the file is made: "Date", "Time", the column names;
//   - live lines: "YYYY/MM/DD", "hh:mm:ss", the column texts; the file is YYYY_MM_DD_Velocon_Logdata.xls;
//   - replayed lines: "Day_000", the synthetic time, the column texts; the file is
//     Day_000_Velocon_RemoteLogger_Logdata.xls.
// The columns are the "Processor info" display fields whose object names begin with "dsp", in the order
// they are handed in; the header name is the object name without "dsp".
//
// Every line is appended on its own and the file closed again, so the file is complete after each line
// and can be opened while logging goes on. A line the disk cuts short is taken back out again: a failure
// costs that one line and leaves no half line behind. A replay writes tens of thousands of lines in a row:
// it collects them and stores them a chunk of its capture at a time (collect()), between the moments when
// anything else gets to run, so that opening and closing the file does not cost more than the replay.
//
// A failure is reported once per episode: writeProblem() on the first line that is lost, with the file and
// the system's reason; writeRecovered() on the first line that is stored again.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace vc {

// The display fields as (object name, text shown), in panel order.
using LogFields = QList<QPair<QString, QString>>;
using LogFieldProvider = std::function<LogFields()>;
// The wall-clock date and time log lines and day files are named after (tests put their own in).
using WallClock = std::function<QDateTime()>;

// Time of a replayed listing: starts at 00:00:00 of day `day`, goes 10 s forward per line, and a line that
// would fall after 23:59:49 opens the next day at 00:00:00.
class ReplayClock
{
public:
    static constexpr int kStepSeconds = 10;
    static constexpr int kLastSecond = 23 * 3600 + 59 * 60 + 49;

    void start(int day)
    {
        m_day = day;
        m_seconds = 0;
    }
    void advance();
    int day() const { return m_day; }
    int secondOfDay() const { return m_seconds; }
    // "Day_007"
    QString dayText() const;
    // "00:00:10"
    QString timeText() const;

private:
    int m_day = 0;
    int m_seconds = 0;
};

struct LogWriteResult
{
    bool ok = false;
    QString filePath;
    QString error;
};

class LogLineWriter : public QObject
{
    Q_OBJECT
public:
    explicit LogLineWriter(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    void setWallClock(WallClock now) { m_now = std::move(now); }
    QDateTime now() const { return m_now(); }

    static QString liveFileName(const QDate &date);
    static QString replayFileName(int day);
    // What the current-file label shows after every line: today's live file name (during a replay too).
    QString currentFileLabel() const { return liveFileName(now().date()); }

    static QByteArray headerLine(const LogFields &fields);
    static QByteArray liveLine(const LogFields &fields, const QDateTime &at);
    // What a replay line has before its columns: "Day_007", TAB, "00:00:10", TAB.
    static void appendReplayLead(QByteArray &out, const ReplayClock &clock);

    // Appends a live line to today's file.
    LogWriteResult writeLive(const LogFields &fields);
    // Appends a replay line at clock's day and time to the day file of clock's day.
    LogWriteResult writeReplay(const LogFields &fields, const ReplayClock &clock);
    // The same with the line's columns given as bytes (each column's text in Windows-1252 and a TAB);
    // header names the columns for a new file's header.
    LogWriteResult writeReplay(const LogFields &header, QByteArrayView columns, const ReplayClock &clock);

    // While on, replay lines are collected in memory and stored by storeCollected() (or when the day file
    // changes, or collecting is switched off). A result then says the line was collected.
    void collect(bool on);
    LogWriteResult storeCollected();

    // A failure episode is running: the last attempt to store a line failed.
    bool isFailing() const { return m_failing; }

Q_SIGNALS:
    // After each store: the text for the current-file label.
    void lineWritten(const QString &fileLabel);
    // Every failed store: "path: reason".
    void writeFailed(const QString &error);
    // The first failure after lines were stored (or at the start), and the first store after failures.
    void writeProblem(const QString &message);
    void writeRecovered(const QString &message);

private:
    LogWriteResult append(const QString &fileName, const LogFields &fields, const QByteArray &lines);

    QString m_folder;
    WallClock m_now;
    bool m_failing = false;

    bool m_collecting = false;
    int m_pendingDay = 0;
    QString m_pendingFile;
    QString m_pendingPath;
    LogFields m_pendingHeader; // the fields of the first collected line, for a new file's header
    QByteArray m_pendingLines;
};

// The logging timer's interval from the "Log every" box text, in seconds: a text that is not a number gives
// 5 s; numbers are held to the box's own range of 5 s to 3600 s.
int logIntervalMs(const QString &secondsText);

} // namespace vc

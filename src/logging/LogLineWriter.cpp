/*
 * Builds the tab-separated log lines and appends them to the day files. Live lines, and replay
 * lines while collecting is off, go straight to append(). While collecting is on, replay lines
 * gather in m_pendingLines for one day file at a time, and storeCollected() passes them to
 * append() as a single block. append() makes a missing file with its header, undoes a short write
 * and keeps m_failing, which decides when a problem or a recovery is announced.
 */
#include "logging/LogLineWriter.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"

#include <QDir>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <utility>

namespace vc {

namespace {

const QString kColumnPrefix = QStringLiteral("dsp");
const QByteArray kLineEnd = QByteArrayLiteral("\t\r");

bool isColumn(const QPair<QString, QString> &field)
{
    // Case matters: the panel also holds "dpsn..." and similar fields that are not columns.
    return field.first.startsWith(kColumnPrefix);
}

// Header and data lines share this loop, so the same fields are left out of both and the columns
// line up. A single field "dspRoomTemp" showing "21.5" gives the header Date, Time, RoomTemp and a
// line ending in 21.5, each followed by a TAB, before the closing TAB and CR.
QByteArray fieldsLine(const QString &first, const QString &second, const LogFields &fields, bool header)
{
    QString text = first + u'\t' + second + u'\t';
    for (const auto &f : fields) {
        if (!isColumn(f))
            continue;
        text += header ? f.first.mid(kColumnPrefix.size()) : f.second;
        text += u'\t';
    }
    return toWindows1252(text) + kLineEnd;
}

QString timeOfDay(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

void ReplayClock::advance()
{
    m_seconds += kStepSeconds;
    // From 86380 (23:59:40) the next step gives 86390, which is past 86389, so the new day starts
    // at 0. A day therefore holds 8639 lines.
    if (m_seconds > kLastSecond) {
        ++m_day;
        m_seconds = 0;
    }
}

QString ReplayClock::dayText() const
{
    return QStringLiteral("Day_") + fmt::formatFloat(QStringLiteral("000."), m_day);
}

QString ReplayClock::timeText() const
{
    return timeOfDay(QTime(0, 0).addSecs(m_seconds));
}

LogLineWriter::LogLineWriter(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_now([] { return QDateTime::currentDateTime(); })
{
}

QString LogLineWriter::liveFileName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Velocon_Logdata.xls");
}

QString LogLineWriter::replayFileName(int day)
{
    return QStringLiteral("Day_") + fmt::formatFloat(QStringLiteral("000."), day)
        + QStringLiteral("_Velocon_RemoteLogger_Logdata.xls");
}

QByteArray LogLineWriter::headerLine(const LogFields &fields)
{
    return fieldsLine(QStringLiteral("Date"), QStringLiteral("Time"), fields, true);
}

QByteArray LogLineWriter::liveLine(const LogFields &fields, const QDateTime &at)
{
    return fieldsLine(at.date().toString(QStringLiteral("yyyy/MM/dd")), timeOfDay(at.time()), fields, false);
}

LogWriteResult LogLineWriter::writeLive(const LogFields &fields)
{
    // The clock is read once for both the file name and the line, so a line written around
    // midnight cannot land in the file of another day.
    const QDateTime at = now();
    return append(liveFileName(at.date()), fields, liveLine(fields, at));
}

void LogLineWriter::appendReplayLead(QByteArray &out, const ReplayClock &clock)
{
    out += "Day_";
    fmt::appendFloat(out, QStringLiteral("000."), clock.day());
    // hh:mm:ss of a second of the day, as timeText() gives it.
    const int s = clock.secondOfDay();
    // For s = 45290 the digits come out as 1, 2 (hours), 3, 4 (minutes), 5, 0 (seconds): 12:34:50.
    // The array has no closing zero byte, so its size is exactly the number of bytes to append.
    const char lead[] = {'\t',
                         char('0' + s / 36000),
                         char('0' + s / 3600 % 10),
                         ':',
                         char('0' + s % 3600 / 600),
                         char('0' + s % 600 / 60),
                         ':',
                         char('0' + s % 60 / 10),
                         char('0' + s % 10),
                         '\t'};
    out.append(lead, sizeof lead);
}

LogWriteResult LogLineWriter::writeReplay(const LogFields &fields, const ReplayClock &clock)
{
    QByteArray columns;
    for (const auto &f : fields) {
        // The same filter and the same TAB after each text as in fieldsLine(), so these bytes fit
        // under the header.
        if (isColumn(f))
            columns += toWindows1252(f.second) + '\t';
    }
    return writeReplay(fields, columns, clock);
}

LogWriteResult LogLineWriter::writeReplay(const LogFields &header, QByteArrayView columns, const ReplayClock &clock)
{
    if (!m_collecting) {
        QByteArray line;
        appendReplayLead(line, clock);
        line += columns;
        line += kLineEnd;
        return append(replayFileName(clock.day()), header, line);
    }
    // Once per day file rather than per line: a replay collects tens of thousands of lines a second.
    if (m_pendingLines.isEmpty() || clock.day() != m_pendingDay) {
        // The earlier day's lines must be stored before the pending file name and header are
        // overwritten, or they would go into the new day's file. A failure of that store shows
        // through the signals, not in this call's result.
        if (!m_pendingLines.isEmpty())
            storeCollected();
        m_pendingDay = clock.day();
        m_pendingFile = replayFileName(m_pendingDay);
        m_pendingPath = QDir(m_folder).filePath(m_pendingFile);
        m_pendingHeader = header;
    }
    appendReplayLead(m_pendingLines, clock);
    m_pendingLines += columns;
    m_pendingLines += kLineEnd;
    LogWriteResult r;
    r.ok = true;
    r.filePath = m_pendingPath;
    return r;
}

void LogLineWriter::collect(bool on)
{
    // Stored at once, since later lines are written directly and would otherwise get into the file
    // ahead of the collected ones.
    if (!on)
        storeCollected();
    m_collecting = on;
}

LogWriteResult LogLineWriter::storeCollected()
{
    // Nothing to store counts as success, with an empty path and no signal.
    if (m_pendingLines.isEmpty()) {
        LogWriteResult r;
        r.ok = true;
        return r;
    }
    // The buffer is emptied before append() emits its signals, so a slot that calls back in here
    // finds nothing to store twice. It also means that a block that fails is dropped, not tried
    // again.
    const QByteArray lines = std::exchange(m_pendingLines, QByteArray());
    return append(m_pendingFile, m_pendingHeader, lines);
}

LogWriteResult LogLineWriter::append(const QString &fileName, const LogFields &fields, const QByteArray &line)
{
    LogWriteResult r;
    r.filePath = QDir(m_folder).filePath(fileName);
    // Every failure emits writeFailed(), but only the first of an episode emits writeProblem().
    // r.ok is still false at this point.
    auto failed = [&](const QString &why) {
        const QString file = QDir::toNativeSeparators(r.filePath);
        r.error = QStringLiteral("%1: %2").arg(file, why);
        Q_EMIT writeFailed(r.error);
        if (!m_failing) {
            m_failing = true;
            Q_EMIT writeProblem(QStringLiteral("Log file %1 cannot be written (%2): log lines are lost until it "
                                               "can be written again.")
                                    .arg(file, why));
        }
        return r;
    };

    // Unbuffered throughout, so a write the disk cuts short shows in the count written.
    if (!QFile::exists(r.filePath)) {
        QFile f(r.filePath);
        // NewOnly fails instead of emptying a file that appeared after the check. If the file is
        // there by then, the code goes on and appends to it.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            const QByteArray header = headerLine(fields);
            if (f.write(header) != header.size()) {
                // Taken before close(), which clears the error text.
                const QString why = f.errorString();
                f.close();
                // A file with half a header would be read as one with a wrong layout.
                f.remove();
                return failed(why);
            }
        } else if (!QFile::exists(r.filePath)) {
            return failed(f.errorString());
        }
    }

    QFile f(r.filePath);
    if (!f.open(QIODevice::Append | QIODevice::Unbuffered))
        return failed(f.errorString());
    // The length to return to: if 30 of 80 bytes reach a file of 1000, it is cut from 1030 back to
    // 1000. For a collected block this takes back the whole block.
    const qint64 before = f.size();
    if (f.write(line) != line.size()) {
        const QString why = f.errorString();
        f.resize(before);
        return failed(why);
    }
    f.close();
    r.ok = true;
    // The first success after a failure ends the episode, so the next failure is announced again.
    if (m_failing) {
        m_failing = false;
        Q_EMIT writeRecovered(
            QStringLiteral("Log file %1 is written again.").arg(QDir::toNativeSeparators(r.filePath)));
    }
    Q_EMIT lineWritten(currentFileLabel());
    return r;
}

int logIntervalMs(const QString &secondsText)
{
    const auto seconds = fmt::toInt(secondsText);
    if (!seconds)
        return 5000;
    // "2" gives 5000 ms, "60" gives 60000 and "9999" gives 3600000. Clamping comes before the
    // multiplication, so a huge number cannot overflow the int.
    return std::clamp(*seconds, 5, 3600) * 1000;
}

} // namespace vc

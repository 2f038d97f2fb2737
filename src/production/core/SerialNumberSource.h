#pragma once
// The one source of serial numbers: production records, the labels (family pages and the special label) and
// the board stations all take theirs here, so no two products made by this program share one.
//
// Two 16-digit forms, both read from the date and time of issue:
//   production / special label  yyyy MM dd hh mm ss + the milliseconds written with at least two digits and
//                               cut to their first two characters (325 ms -> "32", 5 ms -> "05")
//   station                     line number, yy, MM, dd, hh, mm, ss, milliseconds / 10 (two digits each)
// The production form maps 50 ms and 505 ms to the same "50", and anything within 10 ms to the same digits,
// so the time alone does not make a number unique. A number this program has issued before is never issued
// again: the source takes the next millisecond instead until the text is new, and reports the time it used
// (the stations write that time into the unit's EEPROM, so it must match the number).
//
// Time is read from the program clock (Clock::instance()) from an origin: the wall time at a known clock
// reading. Tests that move a ManualClock therefore get the numbers of their own time line. The origin is
// kept in UTC, so local time (and with it the number) follows daylight-saving changes.
//
// issue() may be called from any thread.

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

namespace vc {

struct SerialNumber
{
    QString text;
    QDateTime time; // local time the number stands for
};

class SerialNumberSource
{
public:
    // Origin: the system's current time at the program clock's present reading.
    SerialNumberSource();
    // Origin: wallTime at the program clock's present reading.
    explicit SerialNumberSource(const QDateTime &wallTime);
    SerialNumberSource(const SerialNumberSource &) = delete;
    SerialNumberSource &operator=(const SerialNumberSource &) = delete;

    // The program's source.
    static SerialNumberSource &shared();

    // From now on the program clock's present reading stands for wallTime. Numbers issued before stay taken.
    void setOrigin(const QDateTime &wallTime);
    // The local date and time the program clock stands for now.
    QDateTime now() const;

    // A number of the production form that was never issued before.
    SerialNumber issue();
    // The same for a time the caller read from its own clock (a sequence whose time line a test fixes):
    // the number stands for that time, or the first later one that was never issued.
    SerialNumber issueAt(const QDateTime &time);
    // A number of the station form for the given production line that was never issued before.
    SerialNumber issueStation(int lineNumber);

    static QString productionText(const QDateTime &time);
    // The line number is written with at least two digits.
    static QString stationText(int lineNumber, const QDateTime &time);

    bool wasIssued(const QString &text) const;

private:
    template <typename Format>
    SerialNumber issueWith(std::optional<QDateTime> at, Format format);
    QDateTime nowLocked() const;

    mutable QMutex m_mutex;
    qint64 m_originUtcMs = 0;
    qint64 m_originClockMs = 0;
    QSet<QString> m_issued;
    std::optional<qint64> m_lastIssuedMs;
};

} // namespace vc

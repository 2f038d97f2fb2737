#include "production/core/SerialNumberSource.h"

#include "common/Clock.h"

#include <QMutexLocker>

namespace vc {

namespace {

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

SerialNumberSource::SerialNumberSource() : SerialNumberSource(QDateTime::currentDateTime()) {}

SerialNumberSource::SerialNumberSource(const QDateTime &wallTime)
{
    setOrigin(wallTime);
}

SerialNumberSource &SerialNumberSource::shared()
{
    static SerialNumberSource source;
    return source;
}

void SerialNumberSource::setOrigin(const QDateTime &wallTime)
{
    QMutexLocker lock(&m_mutex);
    m_originUtcMs = wallTime.toMSecsSinceEpoch();
    m_originClockMs = Clock::instance().nowMs();
    m_lastIssuedMs.reset();
}

QDateTime SerialNumberSource::now() const
{
    QMutexLocker lock(&m_mutex);
    return nowLocked();
}

QDateTime SerialNumberSource::nowLocked() const
{
    const qint64 elapsed = Clock::instance().nowMs() - m_originClockMs;
    return QDateTime::fromMSecsSinceEpoch(m_originUtcMs + elapsed);
}

QString SerialNumberSource::productionText(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // "at least two digits, cut to the first two": 5 -> "05", 50 -> "50", 325 -> "32".
    const QString ms = twoDigits(t.msec()).left(2);
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + twoDigits(d.month())
           + twoDigits(d.day()) + twoDigits(t.hour()) + twoDigits(t.minute()) + twoDigits(t.second()) + ms;
}

QString SerialNumberSource::stationText(int lineNumber, const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return twoDigits(lineNumber) + twoDigits(d.year() % 100) + twoDigits(d.month()) + twoDigits(d.day())
           + twoDigits(t.hour()) + twoDigits(t.minute()) + twoDigits(t.second()) + twoDigits(t.msec() / 10);
}

template <typename Format>
SerialNumber SerialNumberSource::issueWith(std::optional<QDateTime> at, Format format)
{
    QMutexLocker lock(&m_mutex);
    QDateTime time = at ? *at : nowLocked();
    // Program time only moves on, so a request never stands before the last number unless a burst walked
    // ahead of the clock: it then starts after that number instead of stepping over the whole burst again.
    // A new origin (the wall clock set back) starts where it says and steps over what it meets; so does a
    // caller's own time.
    if (!at && m_lastIssuedMs && time.toMSecsSinceEpoch() <= *m_lastIssuedMs)
        time = QDateTime::fromMSecsSinceEpoch(*m_lastIssuedMs + 1);
    QString text = format(time);
    while (m_issued.contains(text)) {
        time = time.addMSecs(1);
        text = format(time);
    }
    m_issued.insert(text);
    if (!m_lastIssuedMs || time.toMSecsSinceEpoch() > *m_lastIssuedMs)
        m_lastIssuedMs = time.toMSecsSinceEpoch();
    return {text, time};
}

SerialNumber SerialNumberSource::issue()
{
    return issueWith(std::nullopt, [](const QDateTime &t) { return productionText(t); });
}

SerialNumber SerialNumberSource::issueAt(const QDateTime &time)
{
    return issueWith(time, [](const QDateTime &t) { return productionText(t); });
}

SerialNumber SerialNumberSource::issueStation(int lineNumber)
{
    return issueWith(std::nullopt, [lineNumber](const QDateTime &t) { return stationText(lineNumber, t); });
}

bool SerialNumberSource::wasIssued(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    return m_issued.contains(text);
}

} // namespace vc

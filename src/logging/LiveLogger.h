#pragma once
// The "Log data into file" switch and its timer: while on, one live line per interval goes into today's
// log file. The "Logfiles" tab only forwards its check box and interval box here.

#include "common/Clock.h"
#include "logging/LogLineWriter.h"

#include <QObject>
#include <QPointer>

namespace vc {

class LiveLogger : public QObject
{
    Q_OBJECT
public:
    // fields gives the display texts at the moment of each line. writer is not owned.
    LiveLogger(LogLineWriter &writer, LogFieldProvider fields, QObject *parent = nullptr);

    // The logging timer (the main window's LogfileTimer). The logger makes its own unless given one; the
    // interval and the on/off state carry over to the new timer. timer is not owned.
    void useTimer(Timer *timer);
    Timer *timer() const { return m_timer; }

    // The check box: starts or stops the timer (the first line follows one interval later).
    void setEnabled(bool on)
    {
        if (m_timer)
            m_timer->setEnabled(on);
    }
    bool isEnabled() const { return m_timer && m_timer->isActive(); }
    // The interval box's text, in seconds (see logIntervalMs).
    void setIntervalText(const QString &secondsText)
    {
        if (m_timer)
            m_timer->setInterval(logIntervalMs(secondsText));
    }
    int intervalMs() const { return m_timer ? m_timer->interval() : 0; }

    // One live line now (what each timer tick does while the values are known).
    LogWriteResult writeNow();

    // Whether the display holds the unit's values now. While it does not (the port was lost and no fresh
    // listing has come in yet), timer ticks write no line: the log has a gap rather than lines of blanks.
    // Unset: always.
    void setValuesKnown(std::function<bool()> known) { m_valuesKnown = std::move(known); }

private:
    LogLineWriter &m_writer;
    LogFieldProvider m_fields;
    std::function<bool()> m_valuesKnown;
    QPointer<Timer> m_timer;
};

} // namespace vc

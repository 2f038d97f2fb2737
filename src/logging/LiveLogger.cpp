/*
 * Turns the ticks of one timer into live log lines: each tick fetches the display texts from the
 * provider and hands them to the writer, unless the values are reported as unknown.
 */
#include "logging/LiveLogger.h"

namespace vc {

LiveLogger::LiveLogger(LogLineWriter &writer, LogFieldProvider fields, QObject *parent)
    : QObject(parent), m_writer(writer), m_fields(std::move(fields))
{
    auto *own = new Timer(this);
    own->setInterval(10000);
    useTimer(own);
}

void LiveLogger::useTimer(Timer *timer)
{
    if (!timer || timer == m_timer)
        return;
    // Read before the swap, because isEnabled() looks at m_timer and the old timer is stopped
    // below.
    const bool wasOn = isEnabled();
    if (m_timer) {
        timer->setInterval(m_timer->interval());
        m_timer->stop();
        disconnect(m_timer, nullptr, this, nullptr);
    }
    m_timer = timer;
    connect(timer, &Timer::timeout, this, [this] {
        if (!m_valuesKnown || m_valuesKnown())
            writeNow();
    });
    timer->setEnabled(wasOn);
}

LogWriteResult LiveLogger::writeNow()
{
    return m_writer.writeLive(m_fields ? m_fields() : LogFields());
}

} // namespace vc

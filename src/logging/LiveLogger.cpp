#include "logging/LiveLogger.h"

namespace vc {

LiveLogger::LiveLogger(LogLineWriter &writer, LogFieldProvider fields, QObject *parent)
    : QObject(parent), m_writer(writer), m_fields(std::move(fields))
{
    m_timer.setInterval(10000);
    connect(&m_timer, &Timer::timeout, this, [this] { writeNow(); });
}

LogWriteResult LiveLogger::writeNow()
{
    return m_writer.writeLive(m_fields ? m_fields() : LogFields());
}

} // namespace vc

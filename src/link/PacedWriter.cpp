/*
 * Keeps texts in call order through one queue: pump() writes until a paced text starts, and
 * writePaced() calls pump() again after the pause behind its last byte.
 */
#include "link/PacedWriter.h"

#include "common/Waits.h"

#include <QCoro/QCoroTask>

namespace vc {

PacedWriter::PacedWriter(Bytes write, Bytes written) : m_write(std::move(write)), m_written(std::move(written))
{
}

void PacedWriter::queue(QByteArray bytes, bool paced)
{
    m_outgoing.append(Outgoing{std::move(bytes), paced});
    if (!m_pacing)
        pump();
}

void PacedWriter::pump()
{
    while (!m_outgoing.isEmpty() && !m_pacing) {
        Outgoing next = m_outgoing.takeFirst();
        if (next.paced) {
            // Set before the call: an empty text finishes inside it, and setting the flag
            // afterwards would block the queue for good.
            m_pacing = true;
            writePaced(std::move(next.bytes), m_scope.token());
        } else {
            m_write(next.bytes);
            m_written(next.bytes);
        }
    }
}

QCoro::Task<void> PacedWriter::writePaced(QByteArray bytes, StopToken stop)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        m_write(bytes.mid(i, 1));
        const bool slept = co_await sleepFor(kPaceMs, stop);
        if (!slept)
            co_return; // the writer is going: touch nothing of it
    }
    m_written(bytes);
    // Cleared after the callback, so a text queued from m_written waits for the pump() below.
    m_pacing = false;
    pump();
}

} // namespace vc

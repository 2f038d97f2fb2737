#include "port.h"

#include "common/Clock.h"

#include <algorithm>

namespace vc::sim {

namespace {
// A paced line wakes up this often to hand over the bytes that are due; at 38400 baud that is about eight.
constexpr qint64 kPaceStepMs = 2;
} // namespace

Port::Port(QObject *parent) : QObject(parent) {}

Port::~Port()
{
    if (m_pumpId)
        Clock::instance().cancel(m_pumpId);
}

void Port::setBaud(int baud)
{
    m_baud = qMax(0, baud);
    m_lineBusy = false; // the new pace counts from the next byte
    pump();
}

void Port::send(const QByteArray &bytes, qint64 dueMs, int tag)
{
    if (bytes.isEmpty())
        return;
    m_queue.push_back(Chunk{bytes, dueMs, tag, 0});
    pump();
}

int Port::withdraw(int tag)
{
    int dropped = 0;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->tag == tag && it->sent == 0) {
            it = m_queue.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

int Port::pending(int tag) const
{
    return int(std::count_if(m_queue.cbegin(), m_queue.cend(), [tag](const Chunk &c) { return c.tag == tag; }));
}

void Port::pump()
{
    if (waitingForRoom())
        return;
    const qint64 now = Clock::instance().nowMs();
    while (!m_queue.empty()) {
        Chunk &c = m_queue.front();
        if (c.dueMs > now) {
            m_lineBusy = false;
            schedulePump(c.dueMs);
            return;
        }
        qsizetype n = c.bytes.size() - c.sent;
        if (m_baud > 0) {
            if (!m_lineBusy) {
                m_lineBusy = true;
                m_busySinceMs = now;
                m_bytesSinceBusy = 0;
            }
            // The byte that starts now plus every byte whose 10 bit times have passed since the line got busy.
            const qint64 allowed = (now - m_busySinceMs) * m_baud / 10000 + 1 - m_bytesSinceBusy;
            if (m_wholeChunks && allowed < n) {
                // Not before the chunk's last byte is due: (now - busy) * baud / 10000 >= sent + n - 1.
                const qint64 lastByte = m_bytesSinceBusy + n - 1;
                schedulePump(m_busySinceMs + (lastByte * 10000 + m_baud - 1) / m_baud);
                return;
            }
            if (allowed <= 0) {
                schedulePump(now + kPaceStepMs);
                return;
            }
            n = qMin<qsizetype>(n, allowed);
        }
        const qsizetype written = writeOut(c.bytes.constData() + c.sent, n);
        c.sent += written;
        m_bytesSinceBusy += written;
        if (c.sent >= c.bytes.size())
            m_queue.pop_front();
        if (written < n) {
            // The line is full: go on once the reader has made room, paced from then on.
            m_lineBusy = false;
            waitForRoom();
            return;
        }
    }
    m_lineBusy = false;
}

void Port::schedulePump(qint64 atMs)
{
    if (m_pumpId && m_pumpAtMs <= atMs)
        return;
    if (m_pumpId)
        Clock::instance().cancel(m_pumpId);
    m_pumpAtMs = atMs;
    m_pumpId = Clock::instance().callAt(atMs, this, [this] {
        m_pumpId = 0;
        m_pumpAtMs = -1;
        pump();
    });
}

} // namespace vc::sim

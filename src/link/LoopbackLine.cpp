/*
 * Passes outgoing texts through the writer to transmit(), which schedules their arrival at the far
 * end on the program clock. Bytes from the far end run through the assembler and come back as
 * queued calls to onFrame(). Both directions check a token of the current opening, so bytes and
 * frames already scheduled are dropped after a close or a reopening.
 */
#include "link/LoopbackLine.h"

#include "common/Clock.h"
#include "common/Waits.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"

#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <cmath>

namespace vc {

LoopbackLine::LoopbackLine(FrameDecoder &decoder, QObject *parent)
    : LineTransport(decoder, parent),
      m_writer([this](const QByteArray &bytes) { transmit(bytes); },
               [this](const QByteArray &bytes) { Q_EMIT comMemoLine(QString::fromLatin1(bytes)); })
{
    m_assembler.setFrameHandler([this](const QByteArray &text) {
        // Decoded from the event loop, as frames from the port's receive thread are: whatever the far end
        // was doing when it answered has finished first.
        QMetaObject::invokeMethod(
            this, [this, text, opening = m_openingScope.token()] {
                // The token dates from the moment the frame was complete; m_connected alone would
                // let through a frame from before a close and reopening.
                if (!opening.stopRequested() && m_connected)
                    onFrame(text);
            },
            Qt::QueuedConnection);
    });
}

LoopbackLine::~LoopbackLine() = default;

double LoopbackLine::lineTimeMs(qsizetype bytes, int baud)
{
    // 12 bytes at 38400 baud take 3.125 ms; a rate of zero or less costs no time instead of
    // dividing by zero.
    return baud > 0 ? double(bytes) * 10.0 * 1000.0 / baud : 0.0;
}

bool LoopbackLine::OpenPort(const QString &portName, const QString &lineSettings)
{
    Q_UNUSED(portName);
    m_openingScope.stop();
    m_receiverRunning = true;
    m_baud = LineSettings::parse(lineSettings).value_or(LineSettings{}).baudRate;
    m_txFreeAt = 0;
    m_assembler.clear();
    setStatus(QStringLiteral("Connected"), LineStatus::Connected);
    setConnected(true);
    return true;
}

void LoopbackLine::ClosePort()
{
    m_openingScope.stop();
    // Remembered so that a second close reports no status. fail() leaves the flag set, so a close
    // after it still reports.
    const bool wasRunning = m_receiverRunning;
    m_receiverRunning = false;
    setConnected(false);
    if (wasRunning)
        setStatus(QStringLiteral("Not connected"), LineStatus::NotConnected);
}

void LoopbackLine::fail(const QString &errorText)
{
    if (!m_connected)
        return;
    m_openingScope.stop();
    Q_EMIT comMemoLine(errorText);
    setConnected(false);
    setStatus(QStringLiteral("Not connected"), LineStatus::NotConnected);
    // Emitted last, so a listener that reopens the line from here does not have its new status
    // overwritten by the closed one.
    Q_EMIT portFailed(errorText);
}

void LoopbackLine::SendFrame(const QString &text)
{
    m_writer.queue(frame::buildSendFrame(SerialPortLine::toWire(text)), false);
}

void LoopbackLine::SendFrameDirect(const QString &text)
{
    m_writer.queue(frame::buildDirectFrame(SerialPortLine::toWire(text)), true);
}

void LoopbackLine::SendRaw(const QString &text)
{
    m_writer.queue(SerialPortLine::toWire(text), false);
}

void LoopbackLine::InjectFrame(const QString &text)
{
    // Decodes before returning, whether the line is open or closed, and without frameReceived.
    m_assembler.inject(SerialPortLine::toWire(text));
    m_decoder.state().logRequested = true;
    m_decoder.ParseFrame(m_assembler.text());
}

void LoopbackLine::deliver(const QByteArray &bytes)
{
    if (m_connected)
        m_assembler.feed(bytes);
}

void LoopbackLine::transmit(const QByteArray &bytes)
{
    // A write to a closed line is lost; the waiting command then times out.
    if (!m_connected)
        return;
    Clock &clock = Clock::instance();
    // A text starts once the one before it is through: at 1000 ms, two 12-byte texts at 38400 baud
    // end at 1003.125 and 1006.25 and arrive at 1004 and 1007. Only the arrival is rounded up, so
    // the fractions never add up to a drift.
    const double start = std::max(double(clock.nowMs()), m_txFreeAt);
    m_txFreeAt = start + lineTimeMs(bytes.size(), m_baud);
    const auto arrival = qint64(std::ceil(m_txFreeAt));
    clock.callAt(arrival, this, [this, bytes, opening = m_openingScope.token()] {
        if (!opening.stopRequested() && m_connected)
            Q_EMIT bytesArrived(bytes);
    });
}

void LoopbackLine::onFrame(const QByteArray &text)
{
    Q_EMIT frameReceived(text);
    m_decoder.ParseFrame(text);
}

void LoopbackLine::setStatus(const QString &text, LineStatus status)
{
    m_statusText = text;
    m_status = status;
    Q_EMIT connectionStatusChanged(text, status);
    Q_EMIT activityChanged(activityOf(status));
}

void LoopbackLine::setConnected(bool on)
{
    // Opening a line that is already open therefore emits no connectedChanged, though setStatus()
    // still reports.
    if (m_connected == on)
        return;
    m_connected = on;
    Q_EMIT connectedChanged(on);
}

} // namespace vc

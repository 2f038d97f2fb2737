#pragma once
// The line without a port: the tool's end behaves as the serial port does (frames built, paced and logged
// the same way, received bytes assembled by the firmware's rules and decoded on the window thread), and the
// far end is served in the same process by whatever plays the devices, e.g. the unit simulator's library.
//
// Everything runs on the program clock. Bytes the tool sends reach the far end once their line time at the
// opened baud rate has passed (10 bits a byte, one after the other); the far end paces its own answers and
// hands them over with deliver(). On a ManualClock a seven-second time-out or a 600 s production limit
// therefore takes as long as the test advances the clock, and the same test always sees the same order.
//
//     LinkSession link([](FrameDecoder &d, QObject *p) { return new LoopbackLine(d, p); });
//     auto &line = static_cast<LoopbackLine &>(link.serial());
//     connect(&line, &LoopbackLine::bytesArrived, device, &Device::take);   // the tool's bytes
//     line.deliver("<...>");                                              // the device's bytes

#include "common/OpScope.h"
#include "link/FrameAssembler.h"
#include "link/LineTransport.h"
#include "link/PacedWriter.h"

#include <QByteArray>
#include <QList>

namespace QCoro {
template<typename T>
class Task;
}

namespace vc {

class LoopbackLine : public LineTransport
{
    Q_OBJECT
public:
    // Received and injected frames are decoded by decoder (not owned, must outlive this object).
    explicit LoopbackLine(FrameDecoder &decoder, QObject *parent = nullptr);
    ~LoopbackLine() override;

    // Any port name opens; the settings give the line speed (unreadable ones: 38400 baud).
    bool OpenPort(const QString &portName, const QString &lineSettings) override;
    void ClosePort() override;
    bool isConnected() const override { return m_connected; }
    bool isReceiverRunning() const override { return m_receiverRunning; }

    void SendFrame(const QString &text) override;
    void SendFrameDirect(const QString &text) override;
    void SendRaw(const QString &text) override;
    void InjectFrame(const QString &text) override;

    QString connectionText() const override { return m_statusText; }
    LineStatus connectionStatus() const override { return m_status; }
    LineActivity activity() const override { return activityOf(m_status); }

    // The far end's side.

    // Bytes per second are baudRate() / 10; 0 while the line is closed.
    int baudRate() const { return m_connected ? m_baud : 0; }
    // The far end puts bytes on the line; they reach the tool now, so the far end paces them itself. Lost
    // while the line is closed, as on a cable nobody listens to.
    void deliver(const QByteArray &bytes);
    // Ends the open line as an adapter pulled from its socket does: closed, ComMemo told, portFailed.
    void fail(const QString &errorText);
    // The time the tool's bytes need on the line at baudRate(), in ms.
    static double lineTimeMs(qsizetype bytes, int baud);

Q_SIGNALS:
    // The tool's bytes as they reach the far end, once their line time has passed.
    void bytesArrived(const QByteArray &bytes);

private:
    void transmit(const QByteArray &bytes);
    void onFrame(const QByteArray &text);
    void setStatus(const QString &text, LineStatus status);
    // No rounds to beat with: the circle shows whether the line is open.
    static LineActivity activityOf(LineStatus status)
    {
        return status == LineStatus::Connected      ? LineActivity::Beat
               : status == LineStatus::NotConnected ? LineActivity::Down
                                                    : LineActivity::None;
    }
    void setConnected(bool on);

    FrameAssembler m_assembler;
    PacedWriter m_writer;
    bool m_connected = false;
    bool m_receiverRunning = false;
    int m_baud = 38400;
    // When the tool's direction of the line is free again (ms of the program clock, fractional).
    double m_txFreeAt = 0;
    QString m_statusText = QStringLiteral("Init");
    LineStatus m_status = LineStatus::Unknown;
    // One run per opening: bytes still on their way when the line closed belong to an earlier one, and
    // their tokens read as stopped.
    OpScope m_openingScope;
};

} // namespace vc

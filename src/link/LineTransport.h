#pragma once
// The tool's end of the line to the units: what LinkSession, the command operations and the windows use to
// open it, send on it and learn about it. Two ends exist: the serial port with its receive thread
// (SerialPortLine), and an in-process loopback whose far end a simulated unit serves on the program clock
// (LoopbackLine), so the long operations above the line can be played out on a ManualClock.
//
// Either end decodes every complete frame it receives into the FrameDecoder it was made with, on the
// window thread, in arrival order.

#include "link/FrameDecoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vc {

// What the line says about itself in the status field of both windows. The line reports the state; the
// windows pick its colour (lineStatusColour in TRS232.h).
enum class LineStatus {
    Unknown,      // before the first opening
    Connected,
    NotConnected,
};

// The activity circle beside the status field: the serial port's receive rounds turn it between Beat and
// Pause while they run; the in-process line, which has no rounds, shows Beat while open and Down once closed.
enum class LineActivity {
    None, // nothing yet
    Beat,
    Pause,
    Down,
};

class LineTransport : public QObject
{
    Q_OBJECT
public:
    LineTransport(FrameDecoder &decoder, QObject *parent) : QObject(parent), m_decoder(decoder) {}

    // The receive round of the operating mode (the station modes poll faster); ends without rounds ignore it.
    virtual void setOperatingMode(int mode) { Q_UNUSED(mode); }

    // Opens the line on portName with lineSettings ("38400,N,8,1"); true when it opened.
    virtual bool OpenPort(const QString &portName, const QString &lineSettings) = 0;
    virtual void ClosePort() = 0;
    // From a successful opening until closing or a failure of the line.
    virtual bool isConnected() const = 0;
    // From an opening attempt until ClosePort.
    virtual bool isReceiverRunning() const = 0;
    // Whether the port portName names is there to be opened now: a port lost by an error is looked for with
    // it and reopened when it is back. An end without ports that come and go says no, and is reopened by hand.
    virtual bool isPortPresent(const QString &portName) const
    {
        Q_UNUSED(portName);
        return false;
    }

    // "<" + "00999" + body + checksum + ">" of the caller's "<body>".
    virtual void SendFrame(const QString &text) = 0;
    // "<" + body + checksum + ">", 2 ms after every byte.
    virtual void SendFrameDirect(const QString &text) = 0;
    // The text exactly as given.
    virtual void SendRaw(const QString &text) = 0;
    // Decodes text now as if it had been received, with a live-data log record asked for at the end of
    // the listing.
    virtual void InjectFrame(const QString &text) = 0;
    // The same for a text that is bytes already (a capture file's frame).
    virtual void InjectFrameBytes(QByteArrayView text) { InjectFrame(QString::fromLatin1(text)); }
    // Frames injected between these two calls are one run of the decoder (FrameDecoder::beginRun): their
    // ComMemo lines go out together at the end.
    void beginInjecting() { m_decoder.beginRun(); }
    void endInjecting() { m_decoder.endRun(); }

    // What the serial window's and the main window's comEdit show, and the ComStatus circle.
    virtual QString connectionText() const = 0;
    virtual LineStatus connectionStatus() const = 0;
    virtual LineActivity activity() const = 0;

Q_SIGNALS:
    // A line for the serial window's ComMemo: every text written (as written) and every line error.
    void comMemoLine(const QString &line);
    // Every complete frame received, before it is decoded.
    void frameReceived(const QByteArray &text);
    void connectionStatusChanged(const QString &text, vc::LineStatus status);
    void activityChanged(vc::LineActivity activity);
    // The line failed while open (unplugged adapter, closed peer, refused read or write). It is closed
    // already; errorText went to ComMemo.
    void portFailed(const QString &errorText);
    // isConnected() changed.
    void connectedChanged(bool connected);

protected:
    // Where every frame this end receives or is handed is decoded.
    FrameDecoder &m_decoder;
};

} // namespace vc

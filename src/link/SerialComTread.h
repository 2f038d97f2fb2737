#pragma once
// The serial port and its receiver. The port lives on a worker thread, so bytes keep being read and frames
// keep being assembled while the window thread is busy; each complete frame is handed to the window thread
// in arrival order and decoded there, because DeviceState belongs to the window thread alone.
//
// The hand-over between the two threads holds at most kHandoverFrames frames. When it is full the worker
// assembles no more frames until the window thread has decoded what is waiting (back-pressure, as a receive
// thread that waits for each frame to be decoded has), so the window thread never gets more than one batch per
// turn of its event loop and its timers keep their schedule under any byte stream. Bytes that arrive
// meanwhile wait, up to kBacklogBytes; a line that keeps sending faster than frames can be decoded loses
// its oldest bytes beyond that, with the loss reported in ComMemo, so memory stays bounded.
//
// The senders are called on the window thread and never block it: writes are handed to the worker in call
// order, and the paced direct send waits on the program clock between its bytes.

#include "common/Clock.h"
#include "common/OpScope.h"
#include "link/BurstMemory.h"
#include "link/FrameAssembler.h"
#include "link/LineTransport.h"
#include "link/PacedWriter.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class QThread;

namespace QCoro {
template<typename T>
class Task;
}

namespace vc {

class SerialPortWorker;

// Baud rate, parity, data bits and stop bits as in "38400,N,8,1".
struct LineSettings
{
    qint32 baudRate = 38400;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // Accepts "baud,parity,data,stop" with parity N/E/O/M/S and stop bits 1, 1.5 or 2 (blanks allowed);
    // nothing for anything else.
    static std::optional<LineSettings> parse(const QString &text);
    // "38400,N,8,1"
    static QString join(const QString &baud, const QString &parity, const QString &dataBits,
                        const QString &stopBits);
};

class SerialPortLine : public LineTransport
{
    Q_OBJECT
public:
    // Received frames and injected ones are decoded by decoder (not owned, must outlive this object).
    explicit SerialPortLine(FrameDecoder &decoder, QObject *parent = nullptr);
    ~SerialPortLine() override;

    // Names of the serial ports the system knows, sorted.
    static QStringList ListPorts();
    // The device path opening uses for a port name: a name containing '/' is a path (made absolute, so a
    // symbolic link works too); otherwise the system's device folder is put in front ("\\.\COM3" on
    // Windows, "/dev/ttyUSB0" elsewhere).
    static QString devicePath(const QString &portName);
    // Whether the port of that name or path is there to be opened (its device exists, or the system lists
    // it among its serial ports).
    static bool portPresent(const QString &portName);
    bool isPortPresent(const QString &portName) const override { return portPresent(portName); }

    // The receive round: 100 ms in the station modes 13..15, 150 ms otherwise.
    void setOperatingMode(int mode) override;
    int roundMs() const { return m_roundMs; }

    // Opens the device (exclusive), discards what is queued on it and applies the line settings; a setting
    // the device refuses is ignored, as long as the device itself opened. Starts the receiver (and with it
    // the status indicator) whether or not the opening succeeded.
    bool OpenPort(const QString &portName, const QString &lineSettings) override;
    // Stops the receiver and closes the port.
    void ClosePort() override;
    // From a successful opening until closing or a port error.
    bool isConnected() const override { return m_connected; }
    // The receiver runs from an opening attempt until ClosePort (a failed opening or a port error leaves
    // it running without a connection, and the indicator keeps blinking "Not connected").
    bool isReceiverRunning() const override { return m_receiverRunning; }

    // "<" + "00999" + body + checksum + ">" of the caller's "<body>".
    void SendFrame(const QString &text) override;
    // "<" + body + checksum + ">", 2 ms after every byte.
    void SendFrameDirect(const QString &text) override;
    // The text exactly as given.
    void SendRaw(const QString &text) override;
    // Puts text into the assembly buffer as if it had been received, asks for a live-data log record at
    // the end of the listing, and decodes it now.
    void InjectFrame(const QString &text) override;
    void InjectFrameBytes(QByteArrayView text) override;

    // What the serial window's and the main window's comEdit show, and the ComStatus circle.
    QString connectionText() const override { return m_statusText; }
    LineStatus connectionStatus() const override { return m_status; }
    LineActivity activity() const override { return m_activity; }

    // Each character travels as the low byte of its code.
    static QByteArray toWire(const QString &text);

    // Frames received but not yet decoded, at most this many.
    static constexpr int kHandoverFrames = 64;
    // Bytes received that may wait for the window thread; beyond this the oldest are dropped (and the loss
    // is reported in ComMemo).
    static constexpr qint64 kBacklogBytes = 64 * 1024;
    // Frames waiting for the window thread now, and the most that ever waited.
    int handoverLength() const;
    int handoverPeak() const;
    // Hands back what a flood left freed, once the line is quiet after it (see BurstMemory.h).
    BurstMemory &burstMemory() { return m_burst; }
    // Returns once the port thread has handled everything handed to it before the call, and what it
    // reported to this thread until then has been delivered (tests: "nothing more came" is then a fact,
    // not a pause that is long enough on a quiet machine).
    void settle();

    // The signals are LineTransport's.

private:
    void postWrite(const QByteArray &bytes);
    void onFrame(const QByteArray &text);
    // Worker side of the hand-over: room for one more frame? If not, the worker waits to be resumed.
    bool handoverRoomOrWait();
    void handOver(QByteArray frame);
    // Window side: decodes what is waiting and lets a waiting worker go on.
    void drainHandover();
    void discardHandover();
    void onWorkerFailed(const QString &errorText, StopToken opening);
    void round();
    void setStatus(const QString &text, LineStatus status);
    void setConnected(bool on);
    void startReceiver();

    QThread *m_thread = nullptr;
    SerialPortWorker *m_worker = nullptr;
    // Shared by the worker (feeding) and InjectFrame (window thread).
    QMutex m_assemblerLock;
    FrameAssembler m_assembler;
    // The text of the frame injected last: a replay injects millions, each into this one buffer.
    QByteArray m_injected;

    // Frames from the worker to the window thread.
    mutable QMutex m_handoverLock;
    std::deque<QByteArray> m_handover;
    bool m_drainPosted = false;
    bool m_workerWaiting = false;
    int m_handoverPeak = 0;

    PacedWriter m_writer;

    bool m_connected = false;
    bool m_receiverRunning = false;
    BurstMemory m_burst;
    Timer m_rounds;
    int m_roundMs = 150;
    int m_blinkCounter = 0;
    QString m_statusText = QStringLiteral("Init");
    LineStatus m_status = LineStatus::Unknown;
    LineActivity m_activity = LineActivity::None;

    friend class SerialPortWorker;
    // One run per opening, so a failure report of an earlier one is told apart: its token reads as stopped.
    OpScope m_openingScope;
    // Never stopped, only destroyed: tells a frame handler that closed the window (and this line with it)
    // from one that did not.
    OpScope m_lifetime;
};

// The name the port's end had from the original design (misspelt "thread", and the object is the port, not a
// thread): kept for the code and tests that know it, and as the worker thread's object name.
using SerialComTread = SerialPortLine;

} // namespace vc

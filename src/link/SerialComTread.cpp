#include "link/SerialComTread.h"
#include "common/OperatingMode.h"

#include "common/DiagnosticLog.h"
#include "common/Platform.h"
#include "common/Waits.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QThread>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <utility>

namespace vc {

namespace {

QString describe(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
        return QStringLiteral("Read error on the serial port");
    case QSerialPort::WriteError:
        return QStringLiteral("Write error on the serial port");
    case QSerialPort::ResourceError:
        return QStringLiteral("The serial port is no longer available");
    case QSerialPort::PermissionError:
        return QStringLiteral("Access to the serial port was refused");
    default:
        return QStringLiteral("Serial port error %1").arg(int(error));
    }
}
} // namespace

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toUpper();
    if (parity == QLatin1String("N"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = QSerialPort::DataBits(bits);

    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

QString LineSettings::join(const QString &baud, const QString &parity, const QString &dataBits,
                           const QString &stopBits)
{
    return QStringList{baud, parity, dataBits, stopBits}.join(QLatin1Char(','));
}

// Lives on the port thread and is the only one to touch the QSerialPort.
class SerialPortWorker : public QObject
{
public:
    explicit SerialPortWorker(SerialPortLine *owner) : m_owner(owner), m_port(new QSerialPort(this))
    {
        connect(m_port, &QSerialPort::readyRead, this, [this] { pump(); });
        connect(m_port, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError e) { portError(e); });
    }

    bool open(const QString &path, const LineSettings &settings, StopToken opening)
    {
        close();
        // Bytes and frames of an earlier opening that were not decoded yet belong to a line that is gone.
        forgetUnfed();
        m_owner->discardHandover();
        m_opening = opening;
        m_failed = false;
        m_configuring = true;
        m_port->setPortName(path);
        // The device opens with the port's defaults; the wanted settings follow, and one the device
        // refuses (a rate a pseudo-terminal does not know, say) leaves the port open all the same.
        m_port->setBaudRate(QSerialPort::Baud9600);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        const bool ok = m_port->open(QIODevice::ReadWrite);
        if (ok) {
            m_port->clear(QSerialPort::AllDirections);
            m_port->setBaudRate(settings.baudRate);
            m_port->setDataBits(settings.dataBits);
            m_port->setParity(settings.parity);
            m_port->setStopBits(settings.stopBits);
            m_port->setBaudRate(settings.baudRate);
            m_port->clearError();
        } else {
            diagnose(u"port", QStringLiteral("%1 could not be opened: %2").arg(path, m_port->errorString()));
        }
        m_configuring = false;
        return ok;
    }

    void close()
    {
        if (m_port->isOpen())
            m_port->close();
        m_port->clearError();
    }

    void write(const QByteArray &bytes)
    {
        // A write to a closed port is lost; the waiting command then times out.
        if (m_port->isOpen() && !m_failed)
            m_port->write(bytes);
    }

    // Takes everything the port has and feeds it to the assembler while the hand-over has room; the rest
    // waits here. Called when bytes arrive and when the window thread has made room again.
    void pump()
    {
        if (m_failed || !m_port->isOpen())
            return;
        const QByteArray bytes = m_port->readAll();
        if (!bytes.isEmpty()) {
            // Fed bytes are dropped from the front only now and then, so taking frames stays linear.
            if (m_unfedPos > 0 && m_unfedPos >= m_unfed.size() / 2) {
                m_unfed.remove(0, m_unfedPos);
                m_unfedPos = 0;
            }
            m_unfed.append(bytes);
        }
        feedUnfed();
        limitBacklog();
    }

    void forgetUnfed()
    {
        m_unfed.clear();
        m_unfedPos = 0;
        m_droppedBytes = 0;
    }

private:
    // While the window thread is behind, bytes wait here. Beyond the backlog limit the oldest of them are
    // dropped, counted, and reported once when the backlog is gone again: the line then comes faster than
    // anyone can read it, and the newest bytes are the ones that matter.
    void limitBacklog()
    {
        const qint64 waiting = m_unfed.size() - m_unfedPos;
        if (waiting > SerialPortLine::kBacklogBytes) {
            const qint64 drop = waiting - SerialPortLine::kBacklogBytes;
            m_unfed.remove(0, m_unfedPos + drop);
            m_unfedPos = 0;
            if (m_droppedBytes == 0)
                report(QStringLiteral("Receiving faster than the frames can be decoded: bytes are being dropped"));
            m_droppedBytes += drop;
        } else if (waiting == 0) {
            if (m_droppedBytes > 0)
                report(QStringLiteral("Receiving caught up: %1 bytes were dropped").arg(m_droppedBytes));
            m_droppedBytes = 0;
            // Nothing waits: give the memory of a burst back.
            m_unfed = QByteArray();
            m_unfedPos = 0;
        }
    }

    void report(const QString &line)
    {
        QMetaObject::invokeMethod(m_owner, [o = m_owner, line] { Q_EMIT o->comMemoLine(line); }, Qt::QueuedConnection);
    }

    // Feeds the bytes read so far, one frame at a time, while the hand-over has room.
    void feedUnfed()
    {
        while (m_unfedPos < m_unfed.size()) {
            if (!m_owner->handoverRoomOrWait())
                return;
            const qsizetype end = m_unfed.indexOf('>', m_unfedPos);
            const qsizetype next = end < 0 ? m_unfed.size() : end + 1;
            std::optional<QByteArray> frame;
            {
                QMutexLocker lock(&m_owner->m_assemblerLock);
                m_owner->m_assembler.setFrameHandler([&frame](const QByteArray &text) { frame = text; });
                m_owner->m_assembler.feed(QByteArrayView(m_unfed).sliced(m_unfedPos, next - m_unfedPos));
                m_owner->m_assembler.setFrameHandler({});
            }
            m_unfedPos = next;
            if (frame)
                m_owner->handOver(std::move(*frame));
        }
    }

    void portError(QSerialPort::SerialPortError e)
    {
        switch (e) {
        case QSerialPort::NoError:
        case QSerialPort::TimeoutError:
        case QSerialPort::NotOpenError:
        case QSerialPort::UnsupportedOperationError:
            // Refused settings and calls on a closed port are not a failure of an open line.
            return;
        default:
            break;
        }
        // Errors of the opening itself are the opener's business.
        if (m_configuring || m_failed || !m_port->isOpen())
            return;
        // A port whose device went away keeps reporting the same error in a tight loop: report once and
        // close it. Closing right here would pull the buffer from under the read that is reporting.
        m_failed = true;
        // The system's text alone is often meaningless here (a stale errno): say what failed first.
        QString text = describe(e);
        const QString system = m_port->errorString().trimmed();
        if (!system.isEmpty())
            text += QStringLiteral(" (%1)").arg(system);
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            m_owner, [o = m_owner, text, opening = m_opening] { o->onWorkerFailed(text, opening); },
            Qt::QueuedConnection);
    }

    SerialPortLine *m_owner;
    QSerialPort *m_port;
    bool m_configuring = false;
    bool m_failed = false;
    // Handed back with a failure, for the window thread to tell whether it is of the opening in force. Only
    // carried here: a token is read on the window thread alone.
    StopToken m_opening;
    // Read from the port, not yet fed to the assembler (the hand-over was full).
    QByteArray m_unfed;
    qsizetype m_unfedPos = 0;
    // Bytes dropped in the current overload, 0 when there is none.
    qint64 m_droppedBytes = 0;
};

SerialPortLine::SerialPortLine(FrameDecoder &decoder, QObject *parent)
    : LineTransport(decoder, parent), m_thread(new QThread(this)),
      m_writer([this](const QByteArray &bytes) { postWrite(bytes); },
               [this](const QByteArray &bytes) { Q_EMIT comMemoLine(QString::fromLatin1(bytes)); })
{
    m_thread->setObjectName(QStringLiteral("SerialComTread"));
    m_worker = new SerialPortWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    connect(&m_rounds, &Timer::timeout, this, [this] { round(); });
}

SerialPortLine::~SerialPortLine()
{
    m_rounds.stop();
    QMetaObject::invokeMethod(
        m_worker,
        [w = m_worker] {
            w->close();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QStringList SerialPortLine::ListPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    names.sort();
    names.removeDuplicates();
    return names;
}

QString SerialPortLine::devicePath(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).absoluteFilePath();
    return serialDevicePath(name);
}

bool SerialPortLine::portPresent(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.isEmpty())
        return false;
    const QString path = devicePath(name);
    // A pseudo-terminal's number is reused for whatever terminal opens next: never take that for the
    // unit's line coming back. A link to one (as the unit simulator makes) is followed like any path.
    if (isPseudoTerminalPath(path))
        return false;
    // A path (or a symbolic link to the device) is there when it leads to something; a port name is
    // looked up among the system's ports, which also covers names that are not files.
    if (QFileInfo::exists(path))
        return true;
    if (name.contains(QLatin1Char('/')))
        return false;
    const auto ports = QSerialPortInfo::availablePorts();
    return std::any_of(ports.cbegin(), ports.cend(), [&](const QSerialPortInfo &info) {
        return info.portName() == name || info.systemLocation() == path;
    });
}

void SerialPortLine::setOperatingMode(int mode)
{
    m_roundMs = OperatingMode(mode).receiveRoundMs();
    if (m_rounds.isActive())
        m_rounds.setInterval(m_roundMs);
}

void SerialPortLine::startReceiver()
{
    if (m_receiverRunning)
        return;
    m_receiverRunning = true;
    m_blinkCounter = 0;
    m_rounds.start(m_roundMs);
}

bool SerialPortLine::OpenPort(const QString &portName, const QString &lineSettings)
{
    startReceiver();
    // Unreadable settings fall back to the usual line; the port itself decides whether it opens.
    const LineSettings settings = LineSettings::parse(lineSettings).value_or(LineSettings{});
    bool ok = false;
    const QString path = devicePath(portName);
    m_openingScope.stop();
    const StopToken opening = m_openingScope.token();
    QMetaObject::invokeMethod(
        m_worker, [&ok, w = m_worker, path, settings, opening] { ok = w->open(path, settings, opening); },
        Qt::BlockingQueuedConnection);
    if (ok)
        setStatus(QStringLiteral("Connected"), LineStatus::Connected);
    else
        setStatus(QStringLiteral("Not connected"), LineStatus::NotConnected);
    setConnected(ok);
    return ok;
}

void SerialPortLine::ClosePort()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(); }, Qt::BlockingQueuedConnection);
    m_rounds.stop();
    const bool wasRunning = m_receiverRunning;
    m_receiverRunning = false;
    setConnected(false);
    if (wasRunning)
        setStatus(QStringLiteral("Not connected"), LineStatus::NotConnected);
}

QByteArray SerialPortLine::toWire(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (QChar c : text)
        *out++ = char(c.unicode() & 0xFF);
    return bytes;
}

void SerialPortLine::SendFrame(const QString &text)
{
    m_writer.queue(frame::buildSendFrame(toWire(text)), false);
}

void SerialPortLine::SendFrameDirect(const QString &text)
{
    m_writer.queue(frame::buildDirectFrame(toWire(text)), true);
}

void SerialPortLine::SendRaw(const QString &text)
{
    m_writer.queue(toWire(text), false);
}

void SerialPortLine::InjectFrame(const QString &text)
{
    InjectFrameBytes(toWire(text));
}

void SerialPortLine::InjectFrameBytes(QByteArrayView text)
{
    {
        QMutexLocker lock(&m_assemblerLock);
        m_assembler.inject(text);
        // Should decoding inject again, the decoder's copy keeps this text: the buffer is shared with it
        // then, and the nested copy gets storage of its own.
        m_assembler.copyText(m_injected);
    }
    m_decoder.state().logRequested = true;
    m_decoder.ParseFrame(m_injected);
}

void SerialPortLine::postWrite(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, bytes] { w->write(bytes); }, Qt::QueuedConnection);
}

void SerialPortLine::onFrame(const QByteArray &text)
{
    m_burst.decoded(text.size());
    Q_EMIT frameReceived(text);
    m_decoder.ParseFrame(text);
}

int SerialPortLine::handoverLength() const
{
    QMutexLocker lock(&m_handoverLock);
    return int(m_handover.size());
}

int SerialPortLine::handoverPeak() const
{
    QMutexLocker lock(&m_handoverLock);
    return m_handoverPeak;
}

bool SerialPortLine::handoverRoomOrWait()
{
    QMutexLocker lock(&m_handoverLock);
    if (m_handover.size() < size_t(kHandoverFrames))
        return true;
    m_workerWaiting = true;
    return false;
}

void SerialPortLine::handOver(QByteArray frame)
{
    QMutexLocker lock(&m_handoverLock);
    m_handover.push_back(std::move(frame));
    m_handoverPeak = std::max(m_handoverPeak, int(m_handover.size()));
    // One drain on its way at a time: it takes everything that is waiting when it runs.
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, [this] { drainHandover(); }, Qt::QueuedConnection);
}

void SerialPortLine::drainHandover()
{
    std::deque<QByteArray> frames;
    bool resume = false;
    {
        QMutexLocker lock(&m_handoverLock);
        frames.swap(m_handover);
        m_drainPosted = false;
        resume = std::exchange(m_workerWaiting, false);
    }
    // The worker refills while these are decoded, so at most two batches exist at any time.
    if (resume)
        QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->pump(); }, Qt::QueuedConnection);
    const StopToken alive = m_lifetime.token();
    for (const QByteArray &f : frames) {
        onFrame(f);
        // A handler may have closed the window and with it this object.
        if (alive.stopRequested())
            return;
    }
}

void SerialPortLine::discardHandover()
{
    QMutexLocker lock(&m_handoverLock);
    m_handover.clear();
    m_workerWaiting = false;
}

void SerialPortLine::settle()
{
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this);
}

void SerialPortLine::onWorkerFailed(const QString &errorText, StopToken opening)
{
    // A failure of an earlier opening that arrives after the port was opened again is stale.
    if (!m_connected || opening.stopRequested())
        return;
    diagnose(u"port", errorText);
    Q_EMIT comMemoLine(errorText);
    setConnected(false);
    Q_EMIT portFailed(errorText);
}

void SerialPortLine::round()
{
    m_burst.beat(m_roundMs);
    // The indicator changes every fifth round and the texts are rewritten with it.
    if (m_blinkCounter < 4) {
        ++m_blinkCounter;
        return;
    }
    m_blinkCounter = 0;
    m_activity = m_activity == LineActivity::Beat ? LineActivity::Pause : LineActivity::Beat;
    Q_EMIT activityChanged(m_activity);
    if (m_connected)
        setStatus(QStringLiteral("connected"), LineStatus::Connected);
    else
        setStatus(QStringLiteral("Not connected"), LineStatus::NotConnected);
}

void SerialPortLine::setStatus(const QString &text, LineStatus status)
{
    m_statusText = text;
    m_status = status;
    Q_EMIT connectionStatusChanged(text, status);
}

void SerialPortLine::setConnected(bool on)
{
    if (m_connected == on)
        return;
    m_connected = on;
    Q_EMIT connectedChanged(on);
}

} // namespace vc

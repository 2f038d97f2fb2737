#include "link/SerialComTread.h"

#include "common/Waits.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSerialPortInfo>
#include <QThread>

#include <QCoro/QCoroTask>

namespace vc {

namespace {
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kPurple(128, 0, 128);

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
    explicit SerialPortWorker(SerialComTread *owner) : m_owner(owner), m_port(new QSerialPort(this))
    {
        connect(m_port, &QSerialPort::readyRead, this, [this] { readAvailable(); });
        connect(m_port, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError e) { portError(e); });
    }

    bool open(const QString &path, const LineSettings &settings, quint64 opening)
    {
        close();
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

private:
    void readAvailable()
    {
        if (m_failed)
            return;
        const QByteArray bytes = m_port->readAll();
        if (bytes.isEmpty())
            return;
        QList<QByteArray> frames;
        {
            QMutexLocker lock(&m_owner->m_assemblerLock);
            m_owner->m_assembler.setFrameHandler([&frames](const QByteArray &text) { frames.append(text); });
            m_owner->m_assembler.feed(bytes);
            m_owner->m_assembler.setFrameHandler({});
        }
        for (const QByteArray &f : std::as_const(frames))
            QMetaObject::invokeMethod(m_owner, [o = m_owner, f] { o->onFrame(f); }, Qt::QueuedConnection);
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

    SerialComTread *m_owner;
    QSerialPort *m_port;
    bool m_configuring = false;
    bool m_failed = false;
    quint64 m_opening = 0;
};

SerialComTread::SerialComTread(FrameDecoder &decoder, QObject *parent)
    : LineTransport(parent), m_decoder(decoder), m_thread(new QThread(this))
{
    m_thread->setObjectName(QStringLiteral("SerialComTread"));
    m_worker = new SerialPortWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    connect(&m_rounds, &Timer::timeout, this, [this] { round(); });
}

SerialComTread::~SerialComTread()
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

QStringList SerialComTread::ListPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    names.sort();
    names.removeDuplicates();
    return names;
}

QString SerialComTread::devicePath(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).absoluteFilePath();
#ifdef Q_OS_WIN
    if (name.startsWith(QLatin1String("\\\\.\\")))
        return name;
    return QStringLiteral("\\\\.\\") + name;
#else
    return QStringLiteral("/dev/") + name;
#endif
}

void SerialComTread::setOperatingMode(int mode)
{
    m_roundMs = (mode >= 13 && mode <= 15) ? 100 : 150;
    if (m_rounds.isActive())
        m_rounds.setInterval(m_roundMs);
}

void SerialComTread::startReceiver()
{
    if (m_receiverRunning)
        return;
    m_receiverRunning = true;
    m_blinkCounter = 0;
    m_rounds.start(m_roundMs);
}

bool SerialComTread::OpenPort(const QString &portName, const QString &lineSettings)
{
    startReceiver();
    // Unreadable settings fall back to the usual line; the port itself decides whether it opens.
    const LineSettings settings = LineSettings::parse(lineSettings).value_or(LineSettings{});
    bool ok = false;
    const QString path = devicePath(portName);
    const quint64 opening = ++m_opening;
    QMetaObject::invokeMethod(
        m_worker, [&ok, w = m_worker, path, settings, opening] { ok = w->open(path, settings, opening); },
        Qt::BlockingQueuedConnection);
    if (ok)
        setStatus(QStringLiteral("Connected"), kGreen);
    else
        setStatus(QStringLiteral("Not connected"), kRed);
    setConnected(ok);
    return ok;
}

void SerialComTread::ClosePort()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(); }, Qt::BlockingQueuedConnection);
    m_rounds.stop();
    const bool wasRunning = m_receiverRunning;
    m_receiverRunning = false;
    setConnected(false);
    if (wasRunning)
        setStatus(QStringLiteral("Not connected"), kRed);
}

QByteArray SerialComTread::toWire(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return bytes;
}

void SerialComTread::SendFrame(const QString &text)
{
    queueWrite(frame::buildSendFrame(toWire(text)), false);
}

void SerialComTread::SendFrameDirect(const QString &text)
{
    queueWrite(frame::buildDirectFrame(toWire(text)), true);
}

void SerialComTread::SendRaw(const QString &text)
{
    queueWrite(toWire(text), false);
}

void SerialComTread::InjectFrame(const QString &text)
{
    QByteArray assembled;
    {
        QMutexLocker lock(&m_assemblerLock);
        m_assembler.inject(toWire(text));
        assembled = m_assembler.text();
    }
    m_decoder.state().logRequested = true;
    m_decoder.ParseFrame(assembled);
}

void SerialComTread::queueWrite(QByteArray bytes, bool paced)
{
    // Texts go out whole and in call order: a frame sent while a paced one is on its way waits for it.
    m_outgoing.append(Outgoing{std::move(bytes), paced});
    if (!m_pacing)
        pumpWrites();
}

void SerialComTread::pumpWrites()
{
    while (!m_outgoing.isEmpty() && !m_pacing) {
        Outgoing next = m_outgoing.takeFirst();
        if (next.paced) {
            m_pacing = true;
            writePaced(std::move(next.bytes));
        } else {
            postWrite(next.bytes);
            Q_EMIT comMemoLine(QString::fromLatin1(next.bytes));
        }
    }
}

QCoro::Task<void> SerialComTread::writePaced(QByteArray bytes)
{
    QPointer<SerialComTread> self(this);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        postWrite(bytes.mid(i, 1));
        co_await SleepForXTime(2);
        if (!self)
            co_return;
    }
    Q_EMIT comMemoLine(QString::fromLatin1(bytes));
    m_pacing = false;
    pumpWrites();
}

void SerialComTread::postWrite(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, bytes] { w->write(bytes); }, Qt::QueuedConnection);
}

void SerialComTread::onFrame(const QByteArray &text)
{
    Q_EMIT frameReceived(text);
    m_decoder.ParseFrame(text);
}

void SerialComTread::onWorkerFailed(const QString &errorText, quint64 opening)
{
    // A failure of an earlier opening that arrives after the port was opened again is stale.
    if (!m_connected || opening != m_opening)
        return;
    Q_EMIT comMemoLine(errorText);
    setConnected(false);
    Q_EMIT portFailed(errorText);
}

void SerialComTread::round()
{
    // The indicator changes every fifth round and the texts are rewritten with it.
    if (m_blinkCounter < 4) {
        ++m_blinkCounter;
        return;
    }
    m_blinkCounter = 0;
    m_indicator = (m_indicator == kGreen) ? kPurple : kGreen;
    Q_EMIT indicatorColorChanged(m_indicator);
    if (m_connected)
        setStatus(QStringLiteral("connected"), kGreen);
    else
        setStatus(QStringLiteral("Not connected"), kRed);
}

void SerialComTread::setStatus(const QString &text, const QColor &color)
{
    m_statusText = text;
    m_statusColor = color;
    Q_EMIT connectionStatusChanged(text, color);
}

void SerialComTread::setConnected(bool on)
{
    if (m_connected == on)
        return;
    m_connected = on;
    Q_EMIT connectedChanged(on);
}

} // namespace vc

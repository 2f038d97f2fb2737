/*
 * Turns the port's byte stream into frames and queues outgoing ones. take() collects what stands
 * between '<' and '>', finishFrame() has Frame::parse() sort it into data, uid write or plain
 * text, counts it, and emits frameReceived if the checksum holds. Sending goes the other way:
 * encode() builds the wire text, and send() gives it to the port with a due time and a tag, by
 * which withdraw() and pending() find it again.
 */
#include "line.h"

#include "port.h"
#include "simlog.h"

#include "common/Clock.h"
#include "link/FrameCodec.h"

namespace vc::sim {

namespace {
// Longer texts are not frames of ours; the tool's own receiver wraps at this length as well.
constexpr int kMaxFrame = 1900;
constexpr int kLeadInSize = 5;
constexpr int kChecksumSize = 3;
// Source kind, address, destination kind, address, frame kind and command: the shortest body.
constexpr int kMinBody = 16;
// "UID" + 16 identity characters + "WDA" + digit + site (3) + group (1) + id (3).
constexpr int kUidWriteBody = 30;

bool isDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool hasChecksumGood(const QByteArray &text)
{
    const QByteArray digits = text.right(kChecksumSize);
    if (!isDigits(digits))
        return false;
    // The sum covers everything before the three digits, lead-in included, so callers pass the
    // whole text and not the body.
    return frame::checksum(QByteArrayView(text).first(text.size() - kChecksumSize)) == digits.toInt();
}
} // namespace

int Frame::destinationAddress() const
{
    const QByteArray a = field(9, 3);
    return isDigits(a) ? a.toInt() : -1;
}

QString Frame::statsKey() const
{
    if (!checksumOk)
        return QStringLiteral("BADCRC");
    switch (kind) {
    case Data:
        // The relay box's commands are told apart by what follows "REL" / "R1"...: REL1, R11, R20.
        if (destinationKind() == "REL")
            return QString::fromLatin1(body.mid(13));
        return QString::fromLatin1(command());
    case UidWrite:
        return QStringLiteral("WDA");
    case Text:
        break;
    }
    // The key becomes part of a "key=count" list separated by spaces, so texts containing either
    // character, or longer than eight, are counted together.
    return body.size() <= 8 && !body.contains(' ') && !body.contains('=') ? QString::fromLatin1(body)
                                                                            : QStringLiteral("OTHER");
}

Frame Frame::parse(const QByteArray &text)
{
    Frame f;
    f.text = text;
    f.body = text;
    if (text.startsWith("UID") && text.size() >= kUidWriteBody + kChecksumSize) {
        f.kind = UidWrite;
        f.body = text.left(text.size() - kChecksumSize);
        f.checksumOk = hasChecksumGood(text);
        return f;
    }
    // A lead-in is two characters and a three-digit number; the body's third to fifth characters never are.
    const bool leadIn = text.size() >= kLeadInSize && isDigits(text.mid(2, 3));
    // In "00007MXC..." characters three to five are "007", a lead-in; in "PCU999MXC..." they are
    // "U99", so the body starts at once.
    const QByteArray rest = leadIn ? text.mid(kLeadInSize) : text;
    if (rest.size() < kMinBody + kChecksumSize)
        return f;
    f.kind = Data;
    if (leadIn)
        f.leadIn = text.left(kLeadInSize);
    f.body = rest.left(rest.size() - kChecksumSize);
    f.checksumOk = hasChecksumGood(text);
    return f;
}

Line::Line(Port *port, QObject *parent) : QObject(parent), m_port(port)
{
    connect(m_port, &Port::received, this, &Line::take);
}

QByteArray Line::encode(const QByteArray &leadIn, const QByteArray &body, bool corruptChecksum)
{
    const QByteArray content = leadIn + body;
    if (!corruptChecksum)
        return frame::wrap(content);
    // The modulo keeps the wrong value within three digits: 255 turns into "000", and the frame
    // stays well formed apart from its sum.
    const int wrong = (frame::checksum(content) + 1) % 256;
    return '<' + content + QByteArray::number(wrong).rightJustified(3, '0') + '>';
}

void Line::send(const QByteArray &wire, qint64 delayMs, int tag)
{
    if (delayMs > 0)
        qCDebug(lcSim, "TX (in %lld ms) %s", qlonglong(delayMs), wire.constData());
    else
        qCDebug(lcSim, "TX %s", wire.constData());
    // The port takes an absolute time on the shared clock; a negative delay counts as none.
    m_port->send(wire, Clock::instance().nowMs() + qMax<qint64>(0, delayMs), tag);
}

int Line::withdraw(int tag)
{
    return m_port->withdraw(tag);
}

int Line::pending(int tag) const
{
    return m_port->pending(tag);
}

QString Line::statsLine() const
{
    QString line = QStringLiteral("STATS");
    for (auto it = m_stats.cbegin(); it != m_stats.cend(); ++it)
        line += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
    return line;
}

// m_inFrame and m_buffer outlive the call, so a frame may arrive in pieces. A '<' inside a frame
// discards what was collected and starts afresh, and line breaks are dropped even inside a frame.
void Line::take(const QByteArray &bytes)
{
    for (char c : bytes) {
        switch (c) {
        case '<':
            m_inFrame = true;
            m_buffer.clear();
            break;
        case '>':
            if (m_inFrame)
                finishFrame();
            m_inFrame = false;
            break;
        case '\r':
        case '\n':
            break;
        default:
            if (m_inFrame) {
                m_buffer.append(c);
                if (m_buffer.size() > kMaxFrame) {
                    qCDebug(lcSim, "RX runaway text dropped");
                    m_inFrame = false;
                    m_buffer.clear();
                }
            } else if (c == 'Z') {
                // The single "Z" the tool sends between listing requests while the link is down.
                ++m_stats[QStringLiteral("Z")];
            }
        }
    }
}

void Line::finishFrame()
{
    const Frame f = Frame::parse(m_buffer);
    m_buffer.clear();
    // Counted before the checksum decides, so damaged frames show up as BADCRC although no
    // receiver gets them.
    ++m_stats[f.statsKey()];
    qCDebug(lcSim, "RX <%s>%s", f.text.constData(), f.checksumOk ? "" : " (bad checksum, ignored)");
    if (f.checksumOk)
        Q_EMIT frameReceived(f);
}

} // namespace vc::sim

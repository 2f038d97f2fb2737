/*
 * Builds outgoing frames: both builders strip the caller's outer characters, and wrap() adds new
 * brackets and the checksum digits. The lead-in has to be in the content before wrap() runs, or
 * the checksum would miss it.
 */
#include "link/FrameCodec.h"

namespace vc::frame {

quint8 checksum(QByteArrayView text)
{
    quint8 c = 0;
    // The XOR after each addition makes byte order count: "ab" gives 143, "ba" 131.
    for (char ch : text)
        c = quint8(quint8(c + quint8(ch)) ^ 0xA6);
    return c;
}

static void appendChecksum(QByteArray &out, quint8 c)
{
    // Splitting by hand keeps leading zeros: 84 becomes '0', '8', '4'.
    out.append(char('0' + c / 100));
    out.append(char('0' + c / 10 % 10));
    out.append(char('0' + c % 10));
}

QByteArray checksumText(QByteArrayView text)
{
    QByteArray out;
    out.reserve(3);
    appendChecksum(out, checksum(text));
    return out;
}

// The callers write "<" + body + ">"; the first and last characters are replaced whatever they are.
static QByteArrayView bodyOf(QByteArrayView callerText)
{
    // Without the size check, sliced() would get a negative length.
    return callerText.size() < 2 ? QByteArrayView() : callerText.sliced(1, callerText.size() - 2);
}

QByteArray wrap(QByteArrayView content)
{
    QByteArray out;
    out.reserve(content.size() + 5);
    out.append('<');
    out.append(content);
    appendChecksum(out, checksum(content));
    out.append('>');
    return out;
}

QByteArray buildSendFrame(QByteArrayView callerText)
{
    QByteArray content;
    const QByteArrayView body = bodyOf(callerText);
    content.reserve(body.size() + 5);
    content.append(kLeadIn);
    content.append(body);
    return wrap(content);
}

QByteArray buildDirectFrame(QByteArrayView callerText)
{
    return wrap(bodyOf(callerText));
}

} // namespace vc::frame

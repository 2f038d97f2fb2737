#pragma once
// The frame format on the wire: "<", optional 5-character lead-in, body, three checksum digits, ">".
// Text is 8-bit (Windows-1252 bytes); memos show it through QString::fromLatin1.

#include <QByteArray>
#include <QByteArrayView>

namespace vc::frame {

// The lead-in every frame we build carries.
inline constexpr char kLeadIn[] = "00999";

// c = ((c + byte) mod 256) XOR 0xA6 over every byte, starting at 0. "abc" gives 84.
quint8 checksum(QByteArrayView text);
// The checksum as exactly three decimal digits ("084").
QByteArray checksumText(QByteArrayView text);

// "<" + "00999" + body + checksum + ">", where body is the caller's text without its first and last
// character (whatever they are; the callers write "<" + body + ">"). The checksum covers everything
// between "<" and the checksum, lead-in included. A text shorter than 2 characters has an empty body.
QByteArray buildSendFrame(QByteArrayView callerText);
// The same without the lead-in: "<" + body + checksum + ">".
QByteArray buildDirectFrame(QByteArrayView callerText);
// "<" + content + checksum(content) + ">": a frame as a unit sends it (content = optional lead-in + body).
QByteArray wrap(QByteArrayView content);

} // namespace vc::frame

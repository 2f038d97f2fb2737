#pragma once
// Frames as a unit sends them, for the tests that feed the receive path (the frame decoder, InjectFrame,
// a peer on a pseudo-terminal). The checksum is the one a unit computes: over everything after "<",
// lead-in included.
//
//     decoder.ParseFrame(vc::test::receivedText("00999PCU001PCU999ZINF00521.5"));
//     peer.write(vc::frame::wrap(...));   // the same with "<" and ">", for the line itself

#include "link/FrameCodec.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vc::test {

// n as three digits: 7 -> "007".
inline QByteArray three(int n)
{
    return QByteArray::number(n).rightJustified(3, '0');
}

// content + its checksum: the text the decoder gets for "<" + content + checksum + ">".
inline QByteArray receivedText(QByteArrayView content)
{
    return content.toByteArray() + frame::checksumText(content);
}

// The answer of the unit at address to the program: optional lead-in "00999", "PCU" + address, "PCU999",
// frame kind "Z", command, data 1, data 2, checksum.
inline QByteArray unitAnswer(int address, QByteArrayView command, QByteArrayView data1, QByteArrayView data2,
                             bool leadIn = true)
{
    QByteArray content = leadIn ? QByteArray("00999") : QByteArray();
    content += "PCU" + three(address) + "PCU999Z";
    content += command;
    content += data1;
    content += data2;
    return receivedText(content);
}

} // namespace vc::test

#pragma once
// Answers of a unit as the frame decoder receives them (the text between "<" and ">", checksum included),
// so the live monitor's tests drive the real decoding path.

#include "support/UnitFrames.h"

#include <QByteArray>

namespace vc::test {

// One line of the information listing of the unit at address.
inline QByteArray infAnswer(int address, int index, const QByteArray &value)
{
    return unitAnswer(address, "INF", three(index), value);
}

// The identity broadcast: 16-character UID, two-digit device type, mode switch position, RF-coupled digit,
// site number, group letter, id number.
inline QByteArray uidAnswer(int deviceType, int modeSwitch, const QByteArray &uid = "0123456789ABCDEF",
                            char rf = '1', int site = 12, char group = 'A', int id = 34)
{
    return receivedText("KVB999ALL999ZUID" + uid + QByteArray::number(deviceType).rightJustified(2, '0')
                        + QByteArray::number(modeSwitch % 10) + "0" + QByteArray(1, rf) + three(site)
                        + QByteArray(1, group) + three(id));
}

} // namespace vc::test

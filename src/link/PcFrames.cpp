/*
 * Builds command texts as plain strings and neither sends nor keeps them. Commands to units go
 * through toUnit(), which puts address and kind ahead of the command, and number() gives numeric
 * fields their padded form. The relay, coupling and activator texts have layouts of their own.
 */
#include "link/PcFrames.h"

#include "common/NumberFormat.h"

namespace vc::pcframe {

namespace {

const QString kToUnits = QStringLiteral("<PCU999MXC");

// "<PCU999MXC" + address + kind + command + ">".
QString toUnit(Destination to, const QString &command)
{
    return kToUnits + number(to.address) + QLatin1Char(to.kind) + command + QLatin1Char('>');
}

} // namespace

QString number(double value)
{
    return fmt::formatFloat(QStringLiteral("000."), value);
}

QString eepromWrite(int index, double value, Destination to)
{
    // Index 12 and value -5 for address 7, kind 'A', give PCU999MXC007AWEE012-005 between the
    // angle brackets.
    return toUnit(to, QStringLiteral("WEE") + number(index) + number(value));
}

QString eepromListing(Destination to)
{
    return toUnit(to, QStringLiteral("PEE"));
}

QString information()
{
    return toUnit({}, QStringLiteral("INF"));
}

QString informationPoll()
{
    return toUnit({}, QStringLiteral("INF009"));
}

QString knobPoll(Destination to)
{
    return toUnit(to, QStringLiteral("PON"));
}

QString identity()
{
    return toUnit({}, QStringLiteral("UID"));
}

QString wakeUp()
{
    return toUnit({}, QStringLiteral("XXX000"));
}

QString reset()
{
    return toUnit({}, QStringLiteral("RST"));
}

QString nudge()
{
    return QStringLiteral("Z");
}

QString coupling(const QString &uid, bool couple, int site, const QString &group, int id)
{
    // No separators stand between the fields, so the padding by number() keeps their positions
    // fixed.
    return QStringLiteral("<UID") + uid + (couple ? QStringLiteral("WDA1") : QStringLiteral("WDA0")) + number(site)
           + group + number(id) + QLatin1Char('>');
}

QString supplyOn()
{
    return QStringLiteral("<PCU999REL999ZREL1>");
}

QString relay(int relay, bool on)
{
    // The relay number is not padded: relay 2 on ends in R21, relay 1 off in R10.
    return QStringLiteral("<PCU999REL999ZR") + QString::number(relay) + (on ? u'1' : u'0') + QLatin1Char('>');
}

QString activatorSupply(bool on)
{
    return on ? QStringLiteral("<POW1>") : QStringLiteral("<POW0>");
}

} // namespace vc::pcframe

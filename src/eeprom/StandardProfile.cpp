/*
 * Builds a fixed settings profile as INI text from constant tables and writes it to the settings
 * folder. Each table row supplies one numbered section, with its space-separated strings split
 * into one key per value, and the common settings follow as a last section. The text depends on no
 * input, so each call produces the same bytes and replaces whatever the file held.
 */
#include "eeprom/StandardProfile.h"

#include "common/DiagnosticLog.h"
#include "common/WholeFile.h"

#include <QDir>
#include <QStringList>

namespace vc {

namespace {

// Values are kept as text so that they reach the file digit for digit, "0.0" staying "0.0". Each
// string must hold as many values as its index range says, because the loops index the split lists
// without checking their length.
struct Co2Profile
{
    const char *co2;       // AUTOCO2POINT 0..9
    const char *m3h;       // AUTOM3HPOINT 0..9
    const char *vol;       // AUTOVOLPOINT 0..9
    const char *manualM3h; // MANUALM3HPOINT 0..5
    const char *manualVol; // MANUALVOLPOINT 0..5
};

// Rows of kCo2 share these strings, so an edit here changes every profile that names the constant.
const char *const kCo2Low = "400 740 760 770 910 1010 1050 1100 1150 1200";
const char *const kCo2High = "400 1000 1020 1050 1080 1120 1150 1170 1200 1300";
const char *const kCo2Idle = "400 400 400 400 400 400 400 400 400 400";
const char *const kZero10 = "0 0 0 0 0 0 0 0 0 0";
const char *const kZeroDec10 = "0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0";
const char *const kZero6 = "0 0 0 0 0 0";
const char *const kZeroDec6 = "0.0 0.0 0.0 0.0 0.0 0.0";

// The position in the array is the profile number, so reordering rows renumbers the sections. Rows
// 5 to 8 are identical, with 400 at all ten CO2 points and zeros elsewhere; row 9 has zero M3H
// values but non-zero VOL values.
const Co2Profile kCo2[10] = {
    {kCo2Low, "0 0 35 45 60 70 90 100 115 134", "0.0 0.0 1.0 1.2 1.5 1.7 2.0 2.3 2.6 3.2", "0 45 60 70 108 212",
     "0.0 1.2 1.5 1.7 2.5 4.9"},
    {kCo2Low, "0 0 18 20 25 30 35 45 60 90", "0.0 0.0 1.0 1.2 1.3 1.5 1.7 2.0 2.5 4.7", "0 20 30 40 60 110",
     "0.0 1.1 1.5 1.8 2.5 5.0"},
    {kCo2High, "0 0 25 38 48 59 73 82 90 100", "0.0 0.0 1.3 1.5 2.0 2.5 3.0 3.3 3.5 3.8", "0 25 38 50 95 156",
     "0.0 1.3 1.5 2.0 3.5 6.3"},
    {kCo2High, "0 0 27 39 50 62 75 85 95 102", "0.0 0.0 1.3 1.5 2.0 2.5 3.0 3.3 3.5 3.8", "0 25 38 50 95 156",
     "0.0 1.3 1.4 1.5 2.8 4.5"},
    {kCo2High, "0 0 38 43 48 62 73 82 95 102", "0.0 0.0 1.3 1.4 1.5 2.0 2.3 2.5 2.8 3.0", "0 38 43 48 95 156",
     "0.0 1.3 1.4 1.5 2.8 4.5"},
    {kCo2Idle, kZero10, kZeroDec10, kZero6, kZeroDec6},
    {kCo2Idle, kZero10, kZeroDec10, kZero6, kZeroDec6},
    {kCo2Idle, kZero10, kZeroDec10, kZero6, kZeroDec6},
    {kCo2Idle, kZero10, kZeroDec10, kZero6, kZeroDec6},
    {"400 410 760 770 910 1010 1050 1100 1150 1200", kZero10, "2.4 2.4 3.1 3.8 4.5 5.2 5.3 5.9 6.0 6.6", kZero6,
     "2.4 3.1 3.8 4.5 5.2 6.6"},
};

// Holds only what varies between the heating profiles; the values common to all ten are written
// directly in standardProfileText.
struct HeatingProfile
{
    const char *setpoints; // TSETPOINT 0..5
    const char *comSpeed;
    const char *tWater;
};

// Setpoint 5 drops back to 10.0 in profiles 0 to 3, whereas from profile 4 on it is the highest of
// the six.
const HeatingProfile kHeating[10] = {
    {"10.0 18.0 19.0 20.0 21.0 10.0", "70", "26.0"}, {"10.0 18.0 19.0 20.0 21.0 10.0", "70", "26.0"},
    {"10.0 19.0 20.0 21.0 22.0 10.0", "70", "26.0"}, {"10.0 19.0 20.0 21.0 22.0 10.0", "70", "26.0"},
    {"16.0 18.0 19.0 20.0 21.0 22.0", "60", "28.0"}, {"16.0 18.0 19.0 20.0 21.0 22.0", "70", "28.0"},
    {"16.0 19.0 20.0 21.0 22.0 23.0", "60", "28.0"}, {"16.0 19.0 20.0 21.0 22.0 23.0", "80", "28.0"},
    {"18.0 20.0 21.0 22.0 24.0 25.0", "60", "28.0"}, {"20.0 20.0 21.0 22.0 24.0 25.0", "70", "28.0"},
};

struct CoolingProfile
{
    const char *speeds; // SPEED 0..5
    const char *minVentSpeed;
};

// Each row starts at speed 0 and rises from there. Profile 7 alone has 30 as its minimum
// ventilation speed.
const CoolingProfile kCooling[10] = {
    {"0 60 70 80 90 100", "50"},   {"0 65 70 75 80 90", "50"},  {"0 60 75 80 95 110", "50"},
    {"0 60 70 90 105 120", "50"},  {"0 60 65 70 75 80", "50"},  {"0 60 70 75 80 90", "50"},
    {"0 60 65 70 75 80", "50"},    {"0 55 65 75 85 100", "30"}, {"0 60 90 100 110 120", "50"},
    {"0 60 65 70 75 80", "50"},
};

// Key and value pairs, written in this order and with this spelling.
const char *const kCommon[][2] = {
    {"bHeatingEnabled", "0"},
    {"bHeatingThermostateMode", "0"},
    {"bBlowResidualHeatEnabled", "0"},
    {"bCoolingEnabled", "0"},
    {"bCoolingThermostateMode", "0"},
    {"bButtonEnabled", "1"},
    {"nRoomTemperatureCorrection", "0.0"},
    {"nPipeSystem", "2"},
    {"fFrostTemperature", "5.0"},
    {"fFrostDeadBand", "2.0"},
    {"fSpeedLimitingTemperature", "9.0"},
    {"fSpeedLimitingDeadBand", "2.0"},
    {"nManualVentilationTime", "1"},
    {"nNTalVentilators", "1"},
    {"bSendChangeToNetworkKVB", "1"},
    {"bSendChangeToNetworkVentrel", "1"},
};

QStringList split(const char *values)
{
    // Empty parts are kept, so a doubled space in a table string would yield an empty value and
    // shift those after it by one.
    return QString::fromLatin1(values).split(QLatin1Char(' '));
}

} // namespace

QString standardProfileText()
{
    QStringList lines;
    // Appends to lines by reference, so the order of the add calls is the order of keys in the
    // file.
    auto add = [&lines](const QString &key, const QString &value) { lines << key + QLatin1Char('=') + value; };

    for (int p = 0; p < 10; ++p) {
        lines << QStringLiteral("[CO2PROFILE%1]").arg(p);
        const QStringList co2 = split(kCo2[p].co2), m3h = split(kCo2[p].m3h), vol = split(kCo2[p].vol);
        // Point i takes the i-th value of all three lists: in profile 0, point 3 gives
        // AUTOCO2POINT3=770, AUTOM3HPOINT3=45 and AUTOVOLPOINT3=1.2.
        for (int i = 0; i < 10; ++i) {
            add(QStringLiteral("AUTOCO2POINT%1").arg(i), co2[i]);
            add(QStringLiteral("AUTOM3HPOINT%1").arg(i), m3h[i]);
            add(QStringLiteral("AUTOVOLPOINT%1").arg(i), vol[i]);
        }
        const QStringList manualM3h = split(kCo2[p].manualM3h), manualVol = split(kCo2[p].manualVol);
        // The manual points need their own loop, since their lists hold six values and not ten.
        for (int j = 0; j < 6; ++j) {
            add(QStringLiteral("MANUALM3HPOINT%1").arg(j), manualM3h[j]);
            add(QStringLiteral("MANUALVOLPOINT%1").arg(j), manualVol[j]);
        }
    }
    for (int p = 0; p < 10; ++p) {
        lines << QStringLiteral("[HEATINGPROFILE%1]").arg(p);
        const QStringList setpoints = split(kHeating[p].setpoints);
        for (int i = 0; i < 6; ++i)
            add(QStringLiteral("TSETPOINT%1").arg(i), setpoints[i]);
        // TDELTA, ACTDEADB, WATERDEADB and ValveDelta are the same in every heating profile; only
        // COMSPEED and TWATER come from the table.
        add(QStringLiteral("TDELTA"), QStringLiteral("3.0"));
        add(QStringLiteral("COMSPEED"), QLatin1String(kHeating[p].comSpeed));
        add(QStringLiteral("ACTDEADB"), QStringLiteral("1.0"));
        add(QStringLiteral("TWATER"), QLatin1String(kHeating[p].tWater));
        add(QStringLiteral("WATERDEADB"), QStringLiteral("1.0"));
        add(QStringLiteral("ValveDelta"), QStringLiteral("0.2"));
    }
    for (int p = 0; p < 10; ++p) {
        lines << QStringLiteral("[COOLINGPROFILE%1]").arg(p);
        const QStringList speeds = split(kCooling[p].speeds);
        for (int i = 0; i < 6; ++i)
            add(QStringLiteral("SPEED%1").arg(i), speeds[i]);
        // The cooling sections use the key TDELTA too, with 2.0 instead of 3.0; the section name
        // keeps the two apart.
        add(QStringLiteral("TDELTA"), QStringLiteral("2.0"));
        add(QStringLiteral("MINVENTSPEED"), QLatin1String(kCooling[p].minVentSpeed));
    }
    lines << QStringLiteral("[COMMONSETTINGS]");
    for (const auto &kv : kCommon)
        add(QLatin1String(kv[0]), QLatin1String(kv[1]));

    // join puts CR LF only between lines, so the last line gets its own here.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool writeStandardProfile(const QString &settingsDir)
{
    const QString path = QDir(settingsDir).filePath(QStringLiteral("StandardTabel.OMXC"));
    QString error;
    // Pure ASCII, so Latin-1 bytes are the Windows-1252 bytes.
    if (writeWholeFile(path, standardProfileText().toLatin1(), &error))
        return true;
    // The caller learns only that the write failed; the error text goes to the diagnostic log.
    diagnose(u"settings", error);
    return false;
}

} // namespace vc

/*
 * Plans the EEPROM contents of a board, checks an image read back against that plan and writes the
 * production record. A profile chosen by operating mode supplies the sections and fixed values.
 * writePlan() layers file values, profile extras and the stamp, completeFromDefaults() fills what
 * is still unplanned, and compareEeprom() judges the result. Ask for writtenAddresses() before
 * completing the plan: afterwards the defaults can no longer be told from the planned values.
 */
#include "stations/core/BoardStation.h"

#include "common/IniFile.h"
#include "common/WholeFile.h"
#include "link/EepromTransfer.h"
#include "link/PcFrames.h"
#include "production/core/SerialNumberSource.h"

#include <QDir>

#include <algorithm>

namespace vc {

namespace {

// digits(7, 3) gives "007" and digits(-7, 3) gives "-007". Widening to 64 bits before qAbs keeps
// the most negative int from overflowing.
QString digits(int value, int width)
{
    // At least `width` digits; a negative value keeps its sign in front of them.
    const QString body = QString::number(qAbs(qint64(value))).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + body : body;
}

} // namespace

const BoardStationProfile &BoardStationProfile::controller()
{
    // The values are matched to the profile's members by position, so changing the member order
    // means changing both profiles. Being static, the object is built once and stays valid for the
    // pointers forMode() hands out.
    static const BoardStationProfile p{
        OperatingMode::kControllerStation,
        QStringLiteral("TOMXC002ProdForm"),
        QStringLiteral("OMXC002 production line nr : "),
        QStringLiteral("Test Time : "),
        QStringLiteral("OMXC002"),
        QStringLiteral("OMXC002"),
        QStringLiteral("EEPROM_OMXC002.ini"),
        QStringLiteral("EEPROMOMXC002"),
        {},
        true,
        8,
        1000,
        true,
        false,
        // The controller board's article number.
        QStringLiteral("MXC.OM02"),
        QStringLiteral("CONTROLLER"),
    };
    return p;
}

const BoardStationProfile &BoardStationProfile::booster()
{
    static const BoardStationProfile p{
        OperatingMode::kBoosterStation,
        QStringLiteral("TKVBProdForm"),
        QStringLiteral("KVB production line nr : "),
        QStringLiteral("Test Tijd : "),
        QStringLiteral("KVB"),
        QStringLiteral("KVB2"),
        QStringLiteral("EEPROM_KVB.ini"),
        QStringLiteral("EEPROMKVB"),
        {{243, 9}, {244, 8}, {245, 4}},
        false,
        7,
        200,
        false,
        true,
        QStringLiteral("MXC.KV84"),
        QStringLiteral("BOOSTER"),
    };
    return p;
}

// Any other mode yields nullptr, which the caller has to check before using the profile.
const BoardStationProfile *BoardStationProfile::forMode(OperatingMode mode)
{
    if (mode.isControllerStation())
        return &controller();
    if (mode.isBoosterStation())
        return &booster();
    return nullptr;
}

// Lists the planned addresses in ascending order; a negative value marks an address without a
// plan, while 0 is a real value.
QList<int> BoardEepromPlan::writtenAddresses() const
{
    QList<int> out;
    for (int a = 0; a < kSize; ++a)
        if (value[a] >= 0)
            out << a;
    return out;
}

std::array<int, 8> ProductionStamp::fields() const
{
    const QDate d = time.date();
    const QTime t = time.time();
    return {lineNumber, d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() / 10};
}

QString ProductionStamp::serialNumber() const
{
    return SerialNumberSource::stationText(lineNumber, time);
}

BoardEepromPlan writePlan(const BoardStationProfile &profile, const IniFile &deviceTypes, const ProductionStamp &stamp)
{
    BoardEepromPlan plan;
    // Any negative key counts as unplanned, so the comparison expects the default file's value there.
    for (int a = 0; a < 1000; ++a)
        plan.value[a] =
            std::max(-1, deviceTypes.readInteger(profile.section, QStringLiteral("EEPROM") + digits(a, 3), -1));
    // Later layers win: these values replace what the device-type file gave for the same address.
    for (const auto &[address, value] : profile.extraPlan)
        plan.value[address] = value;
    // The stamp goes in last, so neither the file nor the profile can override it. Its fields lie
    // in two blocks, 246 to 249 and 256 to 259; the addresses between them keep their earlier
    // values.
    const std::array<int, 8> f = stamp.fields();
    plan.value[246] = f[0];
    plan.value[247] = f[1];
    plan.value[248] = f[2];
    plan.value[249] = f[3];
    plan.value[256] = f[4];
    plan.value[257] = f[5];
    plan.value[258] = f[6];
    plan.value[259] = f[7];
    plan.value[260] = 0;
    return plan;
}

QString writeFrame(int address, int value)
{
    return pcframe::eepromWrite(address, value);
}

// Only entries of exactly -1 are filled, so planned values survive. The keys here are not padded:
// address 7 is "EEPROM_7", whereas writePlan() reads "EEPROM007". A key missing from the defaults
// gives 255.
void completeFromDefaults(BoardEepromPlan &plan, const BoardStationProfile &profile, const IniFile &defaults)
{
    for (int i = 0; i < 1000; ++i) {
        if (plan.value[i] == -1)
            plan.value[i] =
                defaults.readInteger(profile.defaultSection, QStringLiteral("EEPROM_") + QString::number(i), 255);
    }
}

// A null image is compared as all zeros. Any other pointer must lead to at least kListingSize
// floats, since the span is made without a check.
EepromComparison compareEeprom(const BoardEepromPlan &plan, const float *image)
{
    // Every value given counts as read: the caller's image has 255 where nothing arrived.
    static const std::array<float, kListingSize> kNoImage{};
    std::array<quint8, kListingSize> read;
    read.fill(1);
    const ListingComparison compared = compareListing(plan.value, image ? std::span<const float>(image, kListingSize)
                                                                        : std::span<const float>(kNoImage),
                                                      read, ComparePolicy::station());
    EepromComparison c;
    c.matching = compared.agreeing;
    c.agreed = compared.passed;
    // The differences keep the order of the verdicts, while the text lines below follow
    // listedNewestFirst(), so the two lists must not be paired by index.
    for (const ListingComparison::Verdict &v : compared.verdicts)
        if (v.listed)
            c.differences.append({v.address, v.planned, int(v.held)});
    for (const ListingComparison::Verdict &v : compared.listedNewestFirst())
        c.mismatchLines << QString::number(v.address) + QStringLiteral(" : ") + QString::number(int(v.held))
                               + QStringLiteral(" in product moet zijn : ") + QString::number(v.planned);
    return c;
}

QStringList StationRecord::lines() const
{
    QStringList out;
    // Eight heading lines, a thousand EEPROM lines and the closing empty one make 1009.
    out.reserve(1009);
    out << QStringLiteral("[PRODUCTDATA]") << QStringLiteral("PRODUCTIONLINE = ") + QString::number(lineNumber)
        << QStringLiteral("CONFIGURATIECODE = ") + productCode << QStringLiteral("SERIENUMMER = ") + serialNumber
        << QStringLiteral("FWVERSIE = ") + QString::number(reportedVersion, 'f', 1)
        << QStringLiteral("TestTijd = ") + testTime << QStringLiteral("TEST RESULT = ") + QString::number(testResult)
        << QStringLiteral("[EEPROMDATA]");
    // Without an image each address is written as 000; otherwise the fraction of the float is
    // dropped. The image must hold at least 1000 values.
    for (int i = 0; i < 1000; ++i)
        out << digits(i, 3) + QStringLiteral(" = ") + digits(image ? int(image[i]) : 0, 3);
    out << QString();
    return out;
}

QString StationRecord::fileName() const
{
    // Serial number 123 with product code ABC gives "123_ABC.txt" for result 1 and
    // "FAIL_123_ABC.txt" for any other value.
    const QString name = serialNumber + QLatin1Char('_') + productCode + QStringLiteral(".txt");
    return testResult == 1 ? name : QStringLiteral("FAIL_") + name;
}

bool writeStationRecord(const StationRecord &record, const QString &folder, QString *error)
{
    // The whole record is gathered as bytes with explicit CR LF endings, so the line ends do not
    // depend on a text mode. The empty last line leaves a blank line at the end.
    QByteArray bytes;
    for (const QString &line : record.lines())
        bytes += toWindows1252(line) + "\r\n";
    return writeWholeFileMakingFolder(QDir(folder).filePath(record.fileName()), bytes, error);
}

} // namespace vc

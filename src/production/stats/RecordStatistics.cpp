#include "RecordStatistics.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "production/core/ConfigCode.h"
#include "production/core/DeviceTypeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace vc::stats {

namespace {

const QString kSection = QStringLiteral("PRODUCTDATA");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The name of the section a line opens, or nothing when the line opens none (the same rule the INI reader
// uses: a line whose first non-blank character is '[').
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && (isBlank(line[b]) || line[b] == '\r'))
        ++b;
    while (e > b && (isBlank(line[e - 1]) || line[e - 1] == '\r'))
        --e;
    if (b == e || line[b] != '[')
        return std::nullopt;
    QByteArrayView inner = line.sliced(b + 1, e - b - 1);
    const qsizetype close = inner.indexOf(']');
    if (close >= 0)
        inner = inner.first(close);
    while (!inner.isEmpty() && isBlank(inner.front()))
        inner = inner.sliced(1);
    while (!inner.isEmpty() && isBlank(inner.back()))
        inner.chop(1);
    return inner;
}

bool isProductSection(QByteArrayView name)
{
    return name.size() == kSection.size() && QString::fromLatin1(name).compare(kSection, Qt::CaseInsensitive) == 0;
}

// Splits the bytes read so far into lines and finds where the first product section ends. Run again after
// more bytes came: it goes on from the last whole line.
struct SectionScan
{
    qsizetype scanned = 0; // bytes already split into lines
    bool inSection = false;
    bool found = false;    // a product section began
    qsizetype end = -1;    // where the product section ends

    void run(QByteArrayView head, bool atEnd)
    {
        for (;;) {
            qsizetype nl = head.indexOf('\n', scanned);
            if (nl < 0) {
                if (!atEnd || scanned >= head.size())
                    break;
                nl = head.size(); // the last line has no line end
            }
            const auto name = sectionName(head.sliced(scanned, nl - scanned));
            if (name) {
                if (inSection) {
                    end = scanned;
                    break;
                }
                inSection = isProductSection(*name);
                found = found || inSection;
            }
            scanned = nl + 1;
        }
    }
};

struct RecordName
{
    QString serialNumber;
    QString configCode;
};

// "FAIL_" + serial number + "_" + code + ".txt"; empty parts when the name is not of that form.
RecordName recordName(const QString &fileName)
{
    QStringView rest(fileName);
    if (rest.startsWith(u"FAIL_"))
        rest = rest.sliced(5);
    if (!rest.endsWith(u".txt", Qt::CaseInsensitive))
        return {};
    rest.chop(4);
    const qsizetype sep = rest.indexOf(u'_');
    if (sep <= 0)
        return {};
    return {rest.first(sep).toString(), rest.sliced(sep + 1).toString()};
}

// The board stations' product codes (their profiles' article numbers).
QString stationFamily(const QString &code)
{
    if (code == QLatin1String("MXC.KV84"))
        return QStringLiteral("BOOSTER");
    if (code == QLatin1String("MXC.OM02"))
        return QStringLiteral("CONTROLLER");
    return QStringLiteral("STATION");
}

QDateTime serialTime(QStringView digits, int year)
{
    // digits: MMddHHmmss + hundredths
    const auto number = [&](int at, int length) { return digits.sliced(at, length).toInt(); };
    const QDate date(year, number(0, 2), number(2, 2));
    const QTime time(number(4, 2), number(6, 2), number(8, 2), number(10, 2) * 10);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// yyyyMMddHHmmss + the first two digits of the milliseconds.
QDateTime productionSerialTime(const QString &serial)
{
    if (serial.size() != 16 || !allDigits(serial))
        return {};
    return serialTime(QStringView(serial).sliced(4), QStringView(serial).first(4).toInt());
}

// The line number as written, then yyMMddHHmmss + hundredths.
QDateTime stationSerialTime(const QString &serial, const QString &lineText)
{
    const QString line = lineText.size() < 2 ? lineText.rightJustified(2, u'0') : lineText;
    if (!serial.startsWith(line) || serial.size() != line.size() + 14 || !allDigits(serial))
        return {};
    const QStringView rest = QStringView(serial).sliced(line.size());
    return serialTime(rest.sliced(2), 2000 + rest.first(2).toInt());
}

// The values of the [EEPROMDATA] section that follows the product section, address 000 first. A record
// without the section has no image; one with a section that does not hold all 1000 values in order is a
// record cut short.
// A whole number of plain digits (what the EEPROM block holds); nothing for anything else.
std::optional<int> plainNumber(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

QString readEeprom(QByteArrayView rest, QList<int> *image)
{
    qsizetype at = 0;
    bool inBlock = false;
    QList<int> values;
    // 1000 lines of a few bytes each for every record: the plain "001 = 255" is taken apart by hand, and
    // only what is not plain goes through the general rules.
    while (at < rest.size()) {
        qsizetype nl = rest.indexOf('\n', at);
        if (nl < 0)
            nl = rest.size();
        QByteArrayView line = rest.sliced(at, nl - at);
        at = nl + 1;
        qsizetype b = 0;
        while (b < line.size() && isBlank(line[b]))
            ++b;
        if (b < line.size() && line[b] == '[') {
            const auto name = sectionName(line);
            if (inBlock)
                break;
            inBlock = name->compare(QByteArrayView("EEPROMDATA"), Qt::CaseInsensitive) == 0;
            if (inBlock)
                values.reserve(ResultRow::kEepromSize);
            continue;
        }
        if (!inBlock)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue; // the empty line at the end
        const QByteArrayView key = line.first(eq).trimmed();
        const QByteArrayView text = line.sliced(eq + 1).trimmed();
        const auto address = plainNumber(key);
        if (!address || *address != values.size())
            return QStringLiteral("has EEPROM address \"%1\" where %2 belongs")
                .arg(QString::fromLatin1(key))
                .arg(values.size(), 3, 10, QLatin1Char('0'));
        if (const auto v = plainNumber(text)) {
            values.append(*v);
            continue;
        }
        const auto v = fmt::toDouble(text);
        if (!v)
            return QStringLiteral("has EEPROM value \"%1\" at address %2, not a number")
                .arg(QString::fromLatin1(text))
                .arg(*address);
        values.append(int(std::lround(*v)));
    }
    if (inBlock && values.size() != ResultRow::kEepromSize)
        return QStringLiteral("has %1 of the %2 EEPROM values: the record is cut short")
            .arg(values.size())
            .arg(ResultRow::kEepromSize);
    *image = std::move(values);
    return {};
}

} // namespace

std::optional<ProductData> readProductData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    // Read in blocks until the first product section has ended; only whole lines are looked at, so a
    // header split across two blocks is seen once its line is complete.
    constexpr qint64 kBlock = 4096;
    QByteArray head;
    SectionScan scan;
    for (;;) {
        const QByteArray block = file.read(kBlock);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        const bool atEnd = block.size() < kBlock;
        head += block;
        scan.run(head, atEnd);
        if (scan.end >= 0 || atEnd)
            break;
    }
    if (scan.end >= 0)
        head.truncate(scan.end);

    const IniFile ini(path, head);
    return ProductData{ini.readString(kSection, QStringLiteral("TEST RESULT"), QStringLiteral("0")),
                       ini.readString(kSection, QStringLiteral("TestTijd"), QStringLiteral("0"))};
}

std::optional<ResultRow> readRecordResult(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return std::nullopt;
    }
    SectionScan scan;
    scan.run(all, true);
    if (!scan.found) {
        *reason = QStringLiteral("has no [PRODUCTDATA] section");
        return std::nullopt;
    }
    const qsizetype productEnd = scan.end >= 0 ? scan.end : all.size();
    // The same values the statistics buttons read, by the same INI rules.
    const IniFile ini(path, all.first(productEnd));
    const auto value = [&](const char *key) { return ini.readString(kSection, QLatin1String(key)); };

    const QFileInfo info(path);
    const RecordName name = recordName(info.fileName());
    ResultRow row;
    row.recordFile = info.fileName();
    row.serialNumber = value("SERIENUMMER");
    if (row.serialNumber.isEmpty())
        row.serialNumber = name.serialNumber;
    if (row.serialNumber.isEmpty()) {
        *reason = QStringLiteral("names no serial number");
        return std::nullopt;
    }
    row.configCode = value("CONFIGURATIECODE");
    if (row.configCode.isEmpty())
        row.configCode = name.configCode;
    row.fwVersion = value("FWVERSIE");
    row.orderNr = value("OrderNr");
    row.toNr = ini.valueExists(kSection, QStringLiteral("TOnr")) ? value("TOnr") : value("TONummer");

    const QString result = ini.readString(kSection, QStringLiteral("TEST RESULT"), QStringLiteral("0"));
    if (result != QLatin1String("1") && result != QLatin1String("0")) {
        *reason = QStringLiteral("has TEST RESULT \"%1\", neither 1 nor 0").arg(result);
        return std::nullopt;
    }
    row.passed = result == QLatin1String("1");
    const QString time = ini.readString(kSection, QStringLiteral("TestTijd"), QStringLiteral("0"));
    const auto seconds = fmt::toDouble(time);
    if (!seconds || *seconds < 0 || *seconds > 1e6) {
        *reason = QStringLiteral("has TestTijd \"%1\", not a time in seconds").arg(time);
        return std::nullopt;
    }
    row.testTimeDs = int(std::lround(*seconds * 10));

    const bool station = ini.valueExists(kSection, QStringLiteral("PRODUCTIONLINE"));
    QString lineText;
    if (station) {
        lineText = value("PRODUCTIONLINE");
        bool ok = false;
        row.lineNr = lineText.toInt(&ok);
        if (!ok) {
            *reason = QStringLiteral("has PRODUCTIONLINE \"%1\", not a number").arg(lineText);
            return std::nullopt;
        }
        row.family = stationFamily(row.configCode);
    } else {
        if (const auto code = ConfigCode::parse(row.configCode))
            row.family = QLatin1String(code->family().code);
        if (!row.orderNr.isEmpty() || !row.toNr.isEmpty())
            row.productKey = row.orderNr + u'/' + row.toNr;
    }
    row.endedAt = station ? stationSerialTime(row.serialNumber, lineText) : productionSerialTime(row.serialNumber);
    if (!row.endedAt.isValid())
        row.endedAt = info.lastModified();

    if (const QString why = readEeprom(QByteArrayView(all).sliced(productEnd), &row.eeprom); !why.isEmpty()) {
        *reason = why;
        return std::nullopt;
    }
    if (const QString why = row.problem(); !why.isEmpty()) {
        *reason = why;
        return std::nullopt;
    }
    return row;
}

void count(const QString &path, Tally &tally)
{
    const auto data = readProductData(path);
    if (!data) {
        ++tally.skipped;
        return;
    }
    if (data->testResult != QLatin1String("1")) {
        ++tally.fails;
        return;
    }
    const auto seconds = fmt::toDouble(data->testTime);
    if (!seconds) {
        ++tally.skipped;
        return;
    }
    tally.timeSum += float(*seconds);
    ++tally.passes;
}

Tally countFiles(const QString &folder, const QStringList &names, const std::atomic_bool *cancel,
                 const std::function<void(int)> &progress)
{
    Tally tally;
    const QDir dir(folder);
    int done = 0;
    for (const QString &name : names) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        count(dir.filePath(name), tally);
        ++done;
        // Every record would flood a progress bar's owner with calls; a step of 64 is smooth enough.
        if (progress && (done % 64 == 0 || done == names.size()))
            progress(done);
    }
    return tally;
}

QString averageText(const Tally &tally)
{
    if (!tally.hasAverage())
        return QString::fromLatin1(noAverageText);
    return fmt::floatToStr(double(tally.average()));
}

QString recordFolder(bool databaseEnabled, const QString &settingsFile, const QString &localRecords,
                     const QString &startFolder)
{
    if (databaseEnabled)
        return ServerFolders::read(settingsFile).logfileDir.replace(u'\\', u'/');
    return localRecords.isEmpty() ? startFolder : localRecords;
}

} // namespace vc::stats

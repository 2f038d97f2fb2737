#include "RecordStatistics.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "production/core/DeviceTypeFile.h"

#include <QDir>
#include <QFile>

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
    qsizetype scanned = 0;     // bytes of head already split into lines
    bool inSection = false;
    qsizetype end = -1;        // where the product section ends in head
    for (;;) {
        const QByteArray block = file.read(kBlock);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        const bool atEnd = block.size() < kBlock;
        head += block;
        for (;;) {
            qsizetype nl = head.indexOf('\n', scanned);
            if (nl < 0) {
                if (!atEnd || scanned >= head.size())
                    break;
                nl = head.size(); // the last line has no line end
            }
            const auto name = sectionName(QByteArrayView(head).sliced(scanned, nl - scanned));
            if (name) {
                if (inSection) {
                    end = scanned;
                    break;
                }
                inSection = isProductSection(*name);
            }
            scanned = nl + 1;
        }
        if (end >= 0 || atEnd)
            break;
    }
    if (end >= 0)
        head.truncate(end);

    const IniFile ini(path, head);
    return ProductData{ini.readString(kSection, QStringLiteral("TEST RESULT"), QStringLiteral("0")),
                       ini.readString(kSection, QStringLiteral("TestTijd"), QStringLiteral("0"))};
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

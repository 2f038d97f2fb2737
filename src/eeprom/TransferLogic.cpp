#include "eeprom/TransferLogic.h"

#include "common/NumberFormat.h"

#include <algorithm>

namespace vc {

namespace {
QString three(double v)
{
    return fmt::formatFloat(QStringLiteral("000."), v);
}
} // namespace

QString eepromReadFrame(int address, char kind)
{
    return QStringLiteral("<PCU999MXC") + three(address) + QLatin1Char(kind) + QStringLiteral("PEE>");
}

QString eepromBroadcastReadFrame()
{
    return QStringLiteral("<PCU999MXC999ZPEE>");
}

QString eepromWriteFrame(int address, char kind, int index, double value)
{
    return QStringLiteral("<PCU999MXC") + three(address) + QLatin1Char(kind) + QStringLiteral("WEE") + three(index)
           + three(value) + QLatin1Char('>');
}

QString writeProgressLine(int index, double value)
{
    return QStringLiteral("Sending data to the product ...") + three(index) + QStringLiteral(" : ") + three(value);
}

char addressKind(char frameKindChar)
{
    return frameKindChar ? frameKindChar : 'Z';
}

float SelectorStep::apply(float value) const
{
    if (action == 1) {
        value -= 1.0f;
        if (value <= 1.0f)
            value = 1.0f;
    } else if (action == 2) {
        value += 1.0f;
        if (!(value < float(upperBound())))
            value = float(upperBound());
    }
    return value;
}

VerifyReport compareWrittenValues(std::span<const quint8, kEepromSize> present,
                                  std::span<const int, kWrittenValueCount> written, EepromView image,
                                  ReadMarks read)
{
    VerifyReport report;
    for (int j = 0; j < kWrittenValueCount; ++j) {
        if (!present[j])
            continue;
        const bool arrived = read[j] != 0;
        const bool equal = arrived && double(written[j]) == double(image[j]);
        if (!equal)
            ++report.differences;
        report.lines << (equal ? QStringLiteral("OK  KVB data ") : QStringLiteral("NOK KVB data ")) + three(j)
                            + QStringLiteral(" : ") + (arrived ? three(image[j]) : QStringLiteral("---"))
                            + QStringLiteral(" PC DATA : ") + three(written[j]);
    }
    return report;
}

QList<int> unreadPageIndices(ReadMarks read)
{
    QList<int> indices;
    for (const KvbField &f : kvbFields())
        indices << f.index;
    for (const KvbMarker &m : kvbMarkers())
        indices << m.index;
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.removeIf([&](int i) { return read[i] != 0; });
    return indices;
}

} // namespace vc

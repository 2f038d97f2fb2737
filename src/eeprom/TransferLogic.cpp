/*
 * Builds the texts a transfer shows and works out selector steps, touching neither window nor
 * link. Indices and values go through the same three() pattern, so a progress line and a report
 * line write them alike. The comparison is left to compareListing; its verdicts are only turned
 * into text here.
 */
#include "eeprom/TransferLogic.h"

#include "common/NumberFormat.h"
#include "link/EepromTransfer.h"

#include <algorithm>

namespace vc {

namespace {
QString three(double v)
{
    return fmt::formatFloat(QStringLiteral("000."), v);
}
} // namespace

QString writeProgressLine(int index, double value)
{
    return QStringLiteral("Sending data to the product ...") + three(index) + QStringLiteral(" : ") + three(value);
}

float SelectorStep::apply(float value) const
{
    if (action == 1) {
        value -= 1.0f;
        if (value <= 1.0f)
            value = 1.0f;
    } else if (action == 2) {
        value += 1.0f;
        // The negated test also catches NaN, which ends at the bound. For index 98 (bound 7), both
        // 6 and 7 step to 7.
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
    const ListingComparison c = compareListing(written, image, read, ComparePolicy::editor(), present);
    report.differences = c.differing;
    for (const ListingComparison::Verdict &v : c.verdicts)
        report.lines << (v.agrees ? QStringLiteral("OK  KVB data ") : QStringLiteral("NOK KVB data "))
                            + three(v.address) + QStringLiteral(" : ")
                            + (v.arrived ? three(v.held) : QStringLiteral("---")) + QStringLiteral(" PC DATA : ")
                            + three(v.planned);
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
    // A field and a marker may share an index; unique drops only neighbouring duplicates, so the
    // sort must come first.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // The span lookup is unchecked: page indices must lie below kEepromSize.
    indices.removeIf([&](int i) { return read[i] != 0; });
    return indices;
}

} // namespace vc

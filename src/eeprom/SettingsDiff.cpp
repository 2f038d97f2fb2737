/*
 * Compares a settings table with a unit's listing and turns the result into rows, counts and texts
 * for the operator. compareSettings rounds every table value as a write frame would, hands the
 * whole numbers to compareListing, and builds a row from each verdict with the limits
 * parameterInfo looks up. The counts gathered there drive summary and reason, while toWrite picks
 * its addresses from the rows themselves. Nothing is kept between calls, so a changed table or a
 * fresh listing needs a new comparison.
 */
#include "eeprom/SettingsDiff.h"

#include "common/NumberFormat.h"
#include "eeprom/ValueValidation.h"
#include "link/DeviceState.h"
#include "link/EepromTransfer.h"
#include "link/PcFrames.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vc {

namespace {

// Returns nullptr when no field has the index, which parameterInfo takes as the cue to try the
// markers. The pointer leads into what kvbFields() returns, so that table must outlive its use.
const KvbField *fieldAt(int index)
{
    for (const KvbField &f : kvbFields())
        if (f.index == index)
            return &f;
    return nullptr;
}

const KvbMarker *markerAt(int index)
{
    for (const KvbMarker &m : kvbMarkers())
        if (m.index == index)
            return &m;
    return nullptr;
}

// The class bounds are one-decimal numbers (0.1); the image holds whole tenths.
qint64 tenthsOf(double shown)
{
    // Rounds instead of truncating, because a decimal fraction times ten can land just below the
    // whole number and would then lose a tenth. A bound of 5.0 becomes 50.
    return qint64(std::llround(shown * 10.0));
}

} // namespace

// Fields are looked up first, then markers. An index found in neither still gets a name, such as
// "Parameter 005", but no bounds, so withinLimits accepts every value for it.
ParameterInfo parameterInfo(int index)
{
    ParameterInfo p;
    p.index = index;
    if (const KvbField *f = fieldAt(index)) {
        p.name = QString::fromUtf8(f->caption);
        p.measure = QString::fromUtf8(f->measure);
        switch (f->kind) {
        case KvbFieldKind::WholeNumber: {
            const RangeClass r = wholeNumberClass(f->tag);
            p.minimum = qint64(r.minimum);
            p.maximum = qint64(r.maximum);
            break;
        }
        case KvbFieldKind::OneDecimal: {
            const RangeClass r = oneDecimalClass(f->tag);
            // Set together with the scaled bounds: format multiplies by 0.1 only when this flag is
            // on, so the two must change as a pair.
            p.tenths = true;
            p.minimum = tenthsOf(r.minimum);
            p.maximum = tenthsOf(r.maximum);
            break;
        }
        case KvbFieldKind::CheckBox:
            // The fields put 0 or 1 there; anything else did not come from the page.
            p.minimum = 0;
            p.maximum = 1;
            break;
        }
    } else if (const KvbMarker *m = markerAt(index)) {
        p.name = index == 6 ? QStringLiteral("Selected min water temperature")
                            : QStringLiteral("Selected setpoint temperature");
        // Marker positions count from 1, so 0 is outside the limits.
        p.minimum = 1;
        p.maximum = m->slotCount;
    } else {
        p.name = QStringLiteral("Parameter ") + fmt::formatFloat(QStringLiteral("000."), index);
    }
    return p;
}

QString ParameterInfo::format(double deviceValue) const
{
    return tenths ? fmt::formatFloat(QStringLiteral("0.0"), deviceValue * 0.1)
                  : fmt::formatFloat(QStringLiteral("0."), deviceValue);
}

QString ParameterInfo::limitsText() const
{
    // Both bounds are needed for a range text; withinLimits, by contrast, applies each bound on
    // its own.
    if (!minimum || !maximum)
        return QString();
    QString text = format(double(*minimum)) + QStringLiteral("..") + format(double(*maximum));
    if (!measure.isEmpty())
        text += QLatin1Char(' ') + measure;
    return text;
}

bool ParameterInfo::withinLimits(qint64 deviceValue) const
{
    // A missing bound passes. With bounds 1 and 50 in tenths, 50 (shown as 5.0) is accepted and 51
    // is not.
    return (!minimum || deviceValue >= *minimum) && (!maximum || deviceValue <= *maximum);
}

qint64 valueAsWritten(double value)
{
    // Read back from the frame's own text, so the two can never round differently.
    bool ok = false;
    const double carried = pcframe::number(value).toDouble(&ok);
    // Text that does not parse back as a number counts as 0.
    return ok ? UnitRecord::truncToInt(carried) : 0;
}

QString SettingsDiff::Row::note() const
{
    // Unknown and differing exclude each other, but the limits are judged separately, so a row can
    // read "differs; outside the table's limits (5..45 ºC), not written".
    QStringList parts;
    if (!known())
        parts << QStringLiteral("unknown: the unit's value did not arrive");
    else if (differs())
        parts << QStringLiteral("differs");
    if (!withinLimits)
        parts << QStringLiteral("outside the table's limits (%1), not written").arg(parameter.limitsText());
    return parts.join(QStringLiteral("; "));
}

QList<int> SettingsDiff::toWrite() const
{
    QList<int> addresses;
    for (const Row &r : rows)
        if (r.toWrite())
            addresses << r.address();
    return addresses;
}

QString SettingsDiff::summary() const
{
    // Must come first: with no addresses compared, both counts are 0 and the text below would
    // claim that there is no difference.
    if (compared == 0)
        return QStringLiteral("Nothing to compare: the unit has no settings the editor writes");
    QString text = differing == 0 && unknown == 0
                       ? QStringLiteral("No difference: the unit holds the table's %1 settings").arg(compared)
                       : QStringLiteral("%1 of %2 settings differ").arg(differing).arg(compared);
    // Unknown addresses are not part of the differing count. With 40 compared, 3 differing and 2
    // unknown the text is "3 of 40 settings differ, 2 unknown".
    if (unknown > 0)
        text += QStringLiteral(", %1 unknown").arg(unknown);
    if (outOfLimits > 0)
        text += QStringLiteral(", %1 outside the table's limits").arg(outOfLimits);
    return text;
}

QString SettingsDiff::reason() const
{
    // Incompleteness is reported before anything about limits, since it blocks even the
    // differences that could otherwise be written.
    if (!listingEnded || unknown > 0)
        return QStringLiteral("The unit's listing was not read completely: nothing is written. Compare again.");
    // An empty write list with differing above 0 means that every differing row is outside its
    // limits. When nothing differs the reason stays empty, and summary alone tells the operator
    // so.
    if (toWrite().isEmpty() && outOfLimits > 0 && differing > 0)
        return QStringLiteral("Only values outside the table's limits differ: nothing is written.");
    return QString();
}

SettingsDiff compareSettings(EepromView table, const EepromListing &listing,
                             std::span<const quint8, kEepromSize> writeSet)
{
    SettingsDiff diff;
    diff.unitAddress = listing.address;
    diff.listingEnded = listing.complete();

    std::array<int, kEepromSize> written{};
    // Clamped because the comparison takes int while the rounded value is 64 bits wide; a plain
    // cast could wrap a huge value into a plausible one.
    for (int a = 0; a < kEepromSize; ++a)
        written[size_t(a)] = int(std::clamp<qint64>(valueAsWritten(table[a]), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
    // Without a record of the unit nothing of it is known; the listing's arrays are empty then.
    static const std::array<quint8, kListingSize> nothingArrived{};
    const ListingComparison c =
        compareListing(written, listing.values, listing.hasRecord ? std::span<const quint8>(listing.arrived)
                                                                  : std::span<const quint8>(nothingArrived),
                       ComparePolicy::editor(), writeSet);

    diff.compared = int(c.verdicts.size());
    for (const ListingComparison::Verdict &v : c.verdicts) {
        SettingsDiff::Row row;
        row.parameter = parameterInfo(v.address);
        row.table = table[v.address];
        row.written = valueAsWritten(row.table);
        // Without an arrival the unit's value stays empty, so the row counts as unknown and never
        // as a difference.
        if (v.arrived)
            row.unit = qint64(v.held);
        row.withinLimits = row.parameter.withinLimits(row.written);
        if (!row.known())
            ++diff.unknown;
        else if (row.differs())
            ++diff.differing;
        // Counted apart from the chain above, so one address can add to both differing and
        // outOfLimits.
        if (!row.withinLimits)
            ++diff.outOfLimits;
        // Rows that agree and are within limits are dropped here; they show only in the compared
        // count.
        if (!row.known() || row.differs() || !row.withinLimits)
            diff.rows << row;
    }
    return diff;
}

} // namespace vc

#pragma once
// "Compare with unit": the loaded settings table against what the unit listed, address by address, over
// the parameters the editor writes (the write set). Plain data, so the rules hold without a line or window:
//
//   - The table's side is what a write frame would leave in the unit: the value rounded to a whole number
//     as the frame carries it. A value of 12.5 is written as 13, so 13 in the unit is no difference.
//   - An address whose value did not arrive is unknown. While anything is unknown, or the listing did not
//     end, nothing may be written, not even the differences that are known: the operator decides on the
//     whole picture, never on a guess about the addresses nobody saw.
//   - A table value outside its parameter's limits is shown as such and never written. The limits are the
//     page's own: the value classes of the fields (ValueValidation.h), the positions of the two selectors,
//     0 or 1 for a check box. The parameters without a control have none.

#include "eeprom/KvbPage.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace vc {

struct EepromListing;

// What the editor knows of one EEPROM parameter: its name and measure from the page's parameter table, how
// the page shows it, and the values it accepts (in device units, both ends allowed).
struct ParameterInfo
{
    int index = 0;
    QString name;    // the field's caption, the selector's row, or "Parameter 005"
    QString measure; // "ºC", "%", "min" or empty
    bool tenths = false; // the image holds tenths; shown with one decimal
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;

    // A device value as the page shows it ("24", "1.5").
    QString format(double deviceValue) const;
    // "5..45 ºC", "0.1..5.0 ºC", "1..8"; empty without limits.
    QString limitsText() const;
    bool withinLimits(qint64 deviceValue) const;
};
ParameterInfo parameterInfo(int index);

// The whole number a write frame carries for a value, which is what the unit keeps of it.
qint64 valueAsWritten(double value);

struct SettingsDiff
{
    struct Row
    {
        ParameterInfo parameter;
        double table = 0;         // the table's value, device units
        qint64 written = 0;       // what a write would leave in the unit
        std::optional<qint64> unit; // what the unit holds; nothing when its value did not arrive
        bool withinLimits = true;

        int address() const { return parameter.index; }
        bool known() const { return unit.has_value(); }
        bool differs() const { return known() && *unit != written; }
        // Differs, within its limits: "Write changes only" writes it.
        bool toWrite() const { return differs() && withinLimits; }
        QString tableText() const { return parameter.format(double(written)); }
        QString unitText() const { return unit ? parameter.format(double(*unit)) : QStringLiteral("?"); }
        // What the row tells the operator: "differs", "unknown: no value arrived", "outside the table's
        // limits (5..45 ºC), not written".
        QString note() const;
    };

    int unitAddress = -1;
    bool listingEnded = false;
    int compared = 0;    // addresses of the write set
    int differing = 0;   // known and different, within the limits or not
    int unknown = 0;     // no value arrived
    int outOfLimits = 0; // the table's value is outside its limits
    // Every address that differs, is unknown or holds a table value outside its limits, in address order.
    QList<Row> rows;

    // The addresses that differ within their limits: what "Write changes only" writes, once writable().
    QList<int> toWrite() const;
    // A write may go out: the listing ended, nothing is unknown, and something within its limits differs.
    bool writable() const { return listingEnded && unknown == 0 && !toWrite().isEmpty(); }
    // The count at the top of the view, and why nothing can be written when that is so.
    QString summary() const;
    QString reason() const;
};

// Compares table with the listing at every address set in writeSet.
SettingsDiff compareSettings(EepromView table, const EepromListing &listing, std::span<const quint8, kEepromSize> writeSet);

} // namespace vc

#pragma once
// The number patterns of the displays: "0." whole number, "0.0" one decimal, "000." at least three digits,
// "0000.0" and so on. Rounding is half away from zero, the decimal separator is always ".".

#include <QString>

namespace vc {

// pattern: digits '0' before an optional '.', digits '0' after it; the count before is the minimum number of
// whole digits, the count after the number of decimals.
QString formatNumber(double value, QStringView pattern);

} // namespace vc

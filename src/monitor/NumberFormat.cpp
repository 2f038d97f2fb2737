#include "monitor/NumberFormat.h"

#include <cmath>

namespace vc {

QString formatNumber(double value, QStringView pattern)
{
    const qsizetype dot = pattern.indexOf(u'.');
    const int minWhole = int(dot < 0 ? pattern.size() : dot);
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);

    if (!std::isfinite(value))
        return QString::number(value);
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale; // std::round: half away from zero
    // A value that rounds to zero is shown without a minus sign.
    const bool negative = rounded < 0.0;
    QString digits = QString::number(std::fabs(rounded), 'f', decimals);
    const qsizetype wholeLen = decimals > 0 ? digits.indexOf(u'.') : digits.size();
    if (wholeLen < minWhole)
        digits.prepend(QString(minWhole - wholeLen, u'0'));
    return negative ? u'-' + digits : digits;
}

} // namespace vc

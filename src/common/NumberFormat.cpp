#include "common/NumberFormat.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vc::fmt {

namespace {

// A non-negative decimal number as digits and the position of the decimal point within them: value =
// 0.<digits> x 10^point. "15", point 0 is 0.15; "15", point 3 is 150. Fixed storage: formatting runs for
// every display field and log column, and must not cost an allocation per digit string.
struct Decimal
{
    char digits[40];
    int count = 0;
    int point = 0;
};

// The shortest digits that read back as the same double. Rounding these (and not the binary value) is
// what makes 0.15 round up to 0.2 as a person reading "0.15" would expect.
Decimal shortestDecimal(double magnitude, int precision = 0)
{
    char buf[64];
    const auto res = precision > 0
        ? std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1)
        : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    Decimal d;
    const char *p = buf;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits[d.count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    d.point = exponent + 1;
    return d;
}

void setZero(Decimal &d)
{
    d.digits[0] = '0';
    d.count = 1;
    d.point = 1;
}

// Rounds to `decimals` places after the point, halves away from zero (we only ever see magnitudes).
void roundTo(Decimal &d, int decimals)
{
    const long keep = long(d.point) + decimals;
    if (keep >= long(d.count))
        return;
    if (keep < 0) {
        setZero(d);
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = int(keep);
    if (up) {
        int i = int(keep) - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            std::memmove(d.digits + 1, d.digits, size_t(d.count));
            d.digits[0] = '1';
            ++d.count;
            ++d.point;
        }
    }
    if (d.count == 0)
        setZero(d);
}


} // namespace

namespace {

// formatFloat's text, as Latin-1 characters.
using FloatText = QVarLengthArray<char, 128>;

void formatInto(FloatText &out, const QString &pattern, double value)
{
    const auto put = [&out](const char *text) { out.append(text, qsizetype(std::strlen(text))); };
    if (std::isnan(value))
        return put("NAN");
    if (std::isinf(value))
        return put(value < 0 ? "-INF" : "INF");

    int intZeros = 0;
    int decimals = 0;
    int minDecimals = 0;
    bool inFraction = false;
    for (const QChar c : pattern) {
        if (c == u'.') {
            inFraction = true;
        } else if (c == u'0' || c == u'#') {
            if (!inFraction) {
                intZeros += c == u'0';
            } else {
                ++decimals;
                if (c == u'0')
                    minDecimals = decimals;
            }
        }
    }

    Decimal d = shortestDecimal(std::fabs(value));
    roundTo(d, decimals);

    // Integer digits without leading zeros, then padded to the pattern's zeros; fraction digits.
    QVarLengthArray<char, 64> intPart;
    for (int i = 0; i < d.point; ++i) {
        const char c = i < d.count ? d.digits[i] : '0';
        if (c != '0' || !intPart.isEmpty())
            intPart.append(c);
    }
    QVarLengthArray<char, 64> fracPart;
    bool fracZero = true;
    for (int i = 0; i < decimals; ++i) {
        const int at = d.point + i;
        const char c = at >= 0 && at < d.count ? d.digits[at] : '0';
        fracPart.append(c);
        fracZero = fracZero && c == '0';
    }
    const bool isZero = intPart.isEmpty() && fracZero;
    while (fracPart.size() > minDecimals && fracPart.back() == '0')
        fracPart.removeLast();

    if (value < 0 && !isZero)
        out.append('-');
    for (qsizetype i = intPart.size(); i < intZeros; ++i)
        out.append('0');
    out.append(intPart.constData(), intPart.size());
    if (!fracPart.isEmpty()) {
        out.append('.');
        out.append(fracPart.constData(), fracPart.size());
    }
}

} // namespace

QString formatFloat(const QString &pattern, double value)
{
    FloatText out;
    formatInto(out, pattern, value);
    return QString::fromLatin1(out.constData(), out.size());
}

void appendFloat(QByteArray &out, const QString &pattern, double value)
{
    FloatText text;
    formatInto(text, pattern, value);
    out.append(text.constData(), text.size());
}

QString floatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    Decimal d = shortestDecimal(std::fabs(value), 15);
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    const int exponent = d.point - 1;

    QString out;
    if (value < 0)
        out += u'-';
    const QLatin1StringView digits(d.digits, qsizetype(d.count));
    if (exponent >= 15 || exponent < -5) {
        out += digits.first(1);
        if (digits.size() > 1) {
            out += u'.';
            out += digits.mid(1);
        }
        out += u'E';
        out += QString::number(exponent);
    } else if (d.point <= 0) {
        out += QStringLiteral("0.");
        out += QString(-d.point, u'0');
        out += digits;
    } else if (d.point >= digits.size()) {
        out += digits;
        out += QString(d.point - digits.size(), u'0');
    } else {
        out += digits.first(d.point);
        out += u'.';
        out += digits.mid(d.point);
    }
    return out;
}

namespace {

// The rules of toInt and toDouble, over UTF-16 text and over bytes alike (frame fields are bytes, and a
// replayed capture has millions of them; widening each to UTF-16 first cost as much as reading it).
template<typename C>
unsigned codeOf(C c)
{
    if constexpr (sizeof(C) == 1)
        return uchar(c);
    else
        return unsigned(c);
}

template<typename C>
void trimBlanks(const C *&b, const C *&e)
{
    while (b < e && (codeOf(*b) == ' ' || codeOf(*b) == '\t'))
        ++b;
    while (e > b && (codeOf(e[-1]) == ' ' || codeOf(e[-1]) == '\t'))
        --e;
}

int digitValue(unsigned c, int base)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

template<typename C>
std::optional<int> parseInt(const C *b, const C *e)
{
    trimBlanks(b, e);
    bool negative = false;
    if (b < e && (codeOf(*b) == '-' || codeOf(*b) == '+')) {
        negative = codeOf(*b) == '-';
        ++b;
    }
    int base = 10;
    if (b < e && codeOf(*b) == '$') {
        base = 16;
        ++b;
    } else if (e - b >= 2 && codeOf(b[0]) == '0' && (codeOf(b[1]) == 'x' || codeOf(b[1]) == 'X')) {
        base = 16;
        b += 2;
    }
    if (b == e)
        return std::nullopt;
    qint64 acc = 0;
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    for (; b < e; ++b) {
        const int v = digitValue(codeOf(*b), base);
        if (v < 0)
            return std::nullopt;
        acc = acc * base + v;
        if (acc > limit)
            return std::nullopt;
    }
    return int(negative ? -acc : acc);
}

template<typename C>
std::optional<double> parseDouble(const C *b, const C *e)
{
    trimBlanks(b, e);
    // Check the grammar ourselves: from_chars would also take "inf", "nan" and hexadecimal floats.
    const qsizetype n = e - b;
    qsizetype i = 0;
    auto digitsAt = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && codeOf(b[j]) >= '0' && codeOf(b[j]) <= '9')
            ++j;
        return j - from;
    };
    if (i < n && (codeOf(b[i]) == '-' || codeOf(b[i]) == '+'))
        ++i;
    const qsizetype intDigits = digitsAt(i);
    i += intDigits;
    qsizetype fracDigits = 0;
    if (i < n && codeOf(b[i]) == '.') {
        ++i;
        fracDigits = digitsAt(i);
        i += fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < n && (codeOf(b[i]) == 'e' || codeOf(b[i]) == 'E')) {
        ++i;
        if (i < n && (codeOf(b[i]) == '-' || codeOf(b[i]) == '+'))
            ++i;
        const qsizetype expDigits = digitsAt(i);
        if (expDigits == 0)
            return std::nullopt;
        i += expDigits;
    }
    if (i != n)
        return std::nullopt;

    // The grammar leaves only ASCII characters; from_chars takes no "+".
    QVarLengthArray<char, 64> ascii;
    for (const C *p = b; p < e; ++p) {
        if (codeOf(*p) != '+')
            ascii.append(char(codeOf(*p)));
    }
    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> toInt(QStringView text)
{
    return parseInt(text.utf16(), text.utf16() + text.size());
}

std::optional<int> toInt(QByteArrayView text)
{
    // Plain digits, as every number field of a regular frame is, read directly: a replay reads millions.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return parseInt(text.data(), text.data() + text.size());
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return parseInt(text.data(), text.data() + text.size());
}

std::optional<double> toDouble(QStringView text)
{
    return parseDouble(text.utf16(), text.utf16() + text.size());
}

std::optional<double> toDouble(QByteArrayView text)
{
    // "-21.5": an optional minus, at most 15 digits and at most one point, as a unit writes its values, read
    // directly. The digits as a whole number and the power of ten are both exact doubles, so their quotient,
    // rounded once, is the correctly rounded value of the text: the one the full reading gives.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    qint64 digits = 0;
    int count = 0;
    int decimals = -1;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++count > 15)
                break;
            digits = digits * 10 + (*p - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (*p != '.' || decimals >= 0) {
            break;
        } else {
            decimals = 0;
        }
    }
    if (p == end && count > 0) {
        const double value = double(digits) / kPowers[std::max(decimals, 0)];
        return negative ? -value : value;
    }
    return parseDouble(text.data(), text.data() + text.size());
}

} // namespace vc::fmt

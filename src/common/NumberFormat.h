#pragma once
// Number <-> text the way the unit files, log files and displays expect it: "." is the decimal separator
// whatever the system locale says, and format patterns behave like the "0.0"-style patterns those files
// were always written with.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace vc::fmt {

// Formats value with a digit pattern: '0' is a digit that is always shown, '#' a digit shown only when it
// is significant, and one optional '.' starts the decimals. Examples:
//   "0."      whole number, rounded               2.5 -> "3"
//   "0.0"     one decimal                          0.05 -> "0.1"
//   "000."    at least three digits, no point      7 -> "007"
//   "0000.0"  at least four digits, one decimal    -5 -> "-0005.0"; 12345 -> "12345.0"
// Rounding is decimal, halves away from zero, applied to the shortest decimal text that reads back as the
// same double (so 0.15 gives "0.2" although the binary value lies just below 0.15). The sign goes in front
// of the padded digits. A value that rounds to zero is shown without a sign ("-0.04" -> "0.0"): a "-0.0" on
// a display or in a log column only confuses. NaN and infinities give "NAN", "INF" and "-INF". Any other
// character in the pattern is ignored; the '0's and '#'s decide.
QString formatFloat(const QString &pattern, double value);
// The same text appended to out as 8-bit characters (it is ASCII), for lines built as bytes.
void appendFloat(QByteArray &out, const QString &pattern, double value);

// General text of a value with up to 15 significant digits and no trailing zeros ("61.3333320617676",
// "0.1", "12"); very large or very small values use an exponent ("1E20", "1.5E-7").
QString floatToStr(double value);

// Text to int. Blanks (spaces, tabs) around the number are allowed, a sign may lead, and besides decimal
// digits a hexadecimal form "$1F" or "0x1F" is accepted, as the unit files have always allowed. Anything
// else (empty text, a comma, a decimal point, letters, a value outside int) gives nothing.
std::optional<int> toInt(QStringView text);
// The same for 8-bit text (frame fields): each byte is one character.
std::optional<int> toInt(QByteArrayView text);

// Text to double with "." as the decimal separator: optional blanks around, optional sign, digits with
// at most one ".", optional exponent ("1.5E-2"). A comma, letters, "inf"/"nan", an empty text give nothing.
std::optional<double> toDouble(QStringView text);
std::optional<double> toDouble(QByteArrayView text);

inline int toIntDef(QStringView text, int def) { return toInt(text).value_or(def); }
inline double toDoubleDef(QStringView text, double def) { return toDouble(text).value_or(def); }

} // namespace vc::fmt

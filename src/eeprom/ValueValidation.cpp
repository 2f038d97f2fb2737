/*
 * Turns a Tag into a range class and holds a field's text to that range. The page check sends its
 * fields through checkKvbField, which picks the whole-number or one-decimal checker; both end in
 * checkRange, with a NumberKind supplying the parser and the bound's pattern. Results go straight
 * into the EditState passed in.
 */
#include "eeprom/ValueValidation.h"

#include "common/NumberFormat.h"

namespace vc {

RangeClass wholeNumberClass(int tag)
{
    switch (tag) {
    case 1: return {400, 2000, 4};
    case 2:
    case 4: return {0, 400, 3};
    case 13:
    case 21: return {0, 120, 3};
    case 23: return {10, 120, 3};
    case 24: return {50, 120, 3};
    case 101: return {5, 45, 2};
    case 102: return {24, 85, 2};
    case 103: return {52, 100, 3};
    case 104: return {1, 90, 2};
    case 105: return {50, 70, 2};
    default: return {0, 65000, 4};
    }
}

RangeClass oneDecimalClass(int tag)
{
    switch (tag) {
    case 3:
    case 5: return {0.0, 10.0, 4};
    case 11: return {10.0, 35.0, 4};
    case 12: return {0.0, 9.9, 3};
    case 14:
    case 16:
    case 17:
    case 23: return {0.0, 9.0, 3};
    case 15: return {5.0, 99.0, 4};
    case 22: return {0.2, 9.0, 3};
    case 101: return {0.1, 5.0, 3};
    case 102: return {0.1, 9.0, 3};
    default: return {-65000.0, 65000.0, 5};
    }
}

namespace {

// The two checkers are one check that differs only in how a text is read and how a bound is written.
struct NumberKind
{
    const char *pattern;                         // how a bound is shown: "0." or "0.0"
    std::optional<double> (*parse)(QStringView); // nothing: not a number of this kind
};

std::optional<double> parseWhole(QStringView text)
{
    const std::optional<int> v = fmt::toInt(text);
    // An int fits a double exactly, so both kinds can share one parser type and one comparison
    // without rounding.
    return v ? std::optional<double>(*v) : std::nullopt;
}

std::optional<double> parseOneDecimal(QStringView text)
{
    return fmt::toDouble(text);
}

constexpr NumberKind kWholeNumber{"0.", parseWhole};
constexpr NumberKind kOneDecimal{"0.0", parseOneDecimal};

QString boundText(const NumberKind &kind, double bound)
{
    return fmt::formatFloat(QLatin1String(kind.pattern), bound);
}

QString hintFor(const RangeClass &range, const NumberKind &kind)
{
    return QStringLiteral("Minimum value = ") + boundText(kind, range.minimum) + QStringLiteral("\r\n")
           + QStringLiteral("Maximum value = ") + boundText(kind, range.maximum);
}

void checkRange(EditState &field, const RangeClass &range, const NumberKind &kind, bool onExit)
{
    // Length and hint are set before the typing exit, so both paths leave them matching the
    // field's class.
    field.maxLength = range.maxLength;
    field.hint = hintFor(range, kind);
    if (!onExit) {
        field.colour = FieldColour::Salmon;
        return;
    }
    // With whole-number tag 101 (5..45), "50" becomes "45" and "3" becomes "5", both yellow. The
    // bounds themselves are accepted. A value in range keeps its text and colour, so the salmon
    // from typing stays after leaving the field.
    const std::optional<double> v = kind.parse(field.text);
    if (!v) {
        // Not a number: the minimum, and the colour stays as it was.
        field.text = boundText(kind, range.minimum);
    } else if (*v < range.minimum) {
        field.text = boundText(kind, range.minimum);
        field.colour = FieldColour::Yellow;
    } else if (*v > range.maximum) {
        field.text = boundText(kind, range.maximum);
        field.colour = FieldColour::Yellow;
    }
}

} // namespace

QString rangeHint(const RangeClass &range, bool oneDecimal)
{
    return hintFor(range, oneDecimal ? kOneDecimal : kWholeNumber);
}

void checkWholeNumber(EditState &field, int tag, bool onExit)
{
    checkRange(field, wholeNumberClass(tag), kWholeNumber, onExit);
}

void checkOneDecimal(EditState &field, int tag, bool onExit)
{
    checkRange(field, oneDecimalClass(tag), kOneDecimal, onExit);
}

void checkKvbField(KvbPageState &page, const QString &name, bool onExit, bool demoTableLoaded)
{
    const KvbField *f = findKvbField(name);
    // The contains test comes before edits[name] below, which would otherwise add an entry for a
    // field the page state does not hold.
    if (!f || f->kind == KvbFieldKind::CheckBox || !page.edits.contains(name))
        return;
    if (onExit && demoTableLoaded)
        return;
    EditState &field = page.edits[name];
    if (f->kind == KvbFieldKind::OneDecimal)
        checkOneDecimal(field, f->tag, onExit);
    else
        checkWholeNumber(field, f->tag, onExit);
}

void checkKvbPage(KvbPageState &page, bool demoTableLoaded)
{
    if (demoTableLoaded)
        return;
    // The demo case has already returned, hence the fixed false; check boxes are passed along too
    // and dropped by checkKvbField.
    for (const KvbField &f : kvbFields())
        checkKvbField(page, QLatin1String(f.name), true, false);
}

bool isDemoTableName(const QString &listName)
{
    // The whole string is compared, so a name with a folder in front does not match.
    return listName.toLower() == QLatin1String("demo.dbi");
}

} // namespace vc

/*
 * Turns dashboard figures and result rows into chart series, labels, captions, table cells and CSV
 * text, and turns the operator's choices back into a ResultFilter or a ChartSelection. The series
 * builders and selectionAt walk the same lists of DashboardData in the same order, so a position
 * in a chart is the position of its tally; reordering or dropping entries in one breaks the other.
 * Days travel as numbers such as 20250307 and become dates for display through dateOfDay. CSV text
 * is built line by line in csvLine, which passes its fields through csvField.
 */
#include "DashboardView.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vc::stats {

namespace {

// The year is dropped, so 20240305 and 20250305 both read 05-03; captions and CSV use fullDay,
// where the year matters.
QString dayLabel(int day) { return dateOfDay(day).toString(QStringLiteral("dd-MM")); }
QString fullDay(int day) { return dateOfDay(day).toString(Qt::ISODate); }

// Percent with one decimal, the same in every locale (the CSV is read by spreadsheets and scripts).
QString percent(double share) { return QString::number(share * 100.0, 'f', 1); }

// The line end is part of the result, so callers add a bare CRLF just where they want an empty
// line between sections.
QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted << csvField(f);
    return quoted.join(u',') + QStringLiteral("\r\n");
}

} // namespace

// 7 March 2025 becomes 20250000 + 300 + 7 = 20250307. Such numbers sort like the dates, but their
// difference is no count of days: 20250401 - 20250331 is 70.
int dayNumber(QDate date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

// Undoes dayNumber: 20250307 / 10000 is 2025, 202503 % 100 is 3 and 20250307 % 100 is 7. A number
// that is no calendar day, such as 0, gives an invalid date, which prints as empty text.
QDate dateOfDay(int day) { return QDate(day / 10000, day / 100 % 100, day % 100); }

// The result depends on the arguments alone, as the caller supplies today. Both ends start at
// today, so a period that ends today has to move just the start.
ResultFilter filterFor(const FilterChoice &choice, QDate today)
{
    ResultFilter f;
    QDate from = today, to = today;
    switch (choice.period) {
    case Period::Today:
        break;
    case Period::ThisWeek:
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so this steps back to Monday: by 2
        // days on a Wednesday, by 6 on a Sunday and by none on a Monday.
        from = today.addDays(1 - today.dayOfWeek());
        break;
    case Period::Last30Days:
        // Today counts as one of the 30 days, hence 29 back: 30 March gives 1 March.
        from = today.addDays(-29);
        break;
    case Period::Range:
        // A missing end becomes today before the two are compared. A range with just an end in the
        // past therefore starts out reversed, and the swap makes it run from that day to today.
        from = choice.from.isValid() ? choice.from : today;
        to = choice.to.isValid() ? choice.to : today;
        if (to < from)
            std::swap(from, to);
        break;
    }
    f.fromDay = dayNumber(from);
    f.toDay = dayNumber(to);
    f.family = choice.family;
    f.lineNr = choice.lineNr;
    f.outcome = choice.outcome;
    return f;
}

// The switch has no default, so a compiler can warn when a new Chart value gets no title. The same
// titles head the sections of figuresCsv.
QString chartTitle(Chart chart)
{
    switch (chart) {
    case Chart::Days:
        return QStringLiteral("Passes and fails per day, first-pass yield");
    case Chart::Causes:
        return QStringLiteral("Failure causes");
    case Chart::TestTime:
        return QStringLiteral("Test time of passed products");
    case Chart::Medians:
        return QStringLiteral("Median test time per day");
    case Chart::Addresses:
        return QStringLiteral("EEPROM addresses that differed");
    }
    return {};
}

// The lists are parallel: entry i of each belongs to data.days[i]. The yield is a fraction in the
// tally and a percentage here, 0.95 becoming 95.
DaySeries daySeries(const DashboardData &data)
{
    DaySeries s;
    for (const DayTally &d : data.days) {
        s.days << dayLabel(d.day);
        s.passed << d.passed;
        s.failed << d.failed;
        s.yieldPercent << d.firstPassYield() * 100.0;
    }
    return s;
}

// Either part may be empty: both give "step: cause", one stands alone, and neither gives
// "(unknown)". Chart and caption share this, so they name a cause alike.
QString causeLabel(const QString &step, const QString &cause)
{
    if (step.isEmpty())
        return cause.isEmpty() ? QStringLiteral("(unknown)") : cause;
    return cause.isEmpty() ? step : step + QStringLiteral(": ") + cause;
}

// The cumulative share is taken from the tally, not summed here, so it holds just for the order in
// which the causes came.
ParetoSeries paretoSeries(const DashboardData &data)
{
    ParetoSeries s;
    for (const CauseTally &c : data.causes) {
        s.causes << causeLabel(c.step, c.cause);
        s.counts << c.count;
        s.sharePercent << c.share * 100.0;
        s.cumulativePercent << c.cumulativeShare * 100.0;
    }
    return s;
}

HistogramSeries histogramSeries(const DashboardData &data)
{
    HistogramSeries s;
    for (const TimeBin &b : data.histogram) {
        s.bins << QStringLiteral("%1-%2 s").arg(b.fromSeconds).arg(b.toSeconds);
        s.counts << b.count;
    }
    return s;
}

// A day without an entry in data.medians gets no point, so a position here need not be the same
// day as that position in daySeries.
MedianSeries medianSeries(const DashboardData &data)
{
    MedianSeries s;
    for (const DayMedian &m : data.medians) {
        s.days << dayLabel(m.day);
        s.seconds << m.medianSeconds;
    }
    return s;
}

// Gives the positions to label, evenly spaced from the first. A count of 0 gives an empty list.
QList<int> dayTicks(int count, int maxLabels)
{
    QList<int> out;
    // The division rounds up to stay within the limit: 30 days and 8 labels give 37 / 8 = 4, so 0,
    // 4 up to 28, eight labels. Rounding down to 3 would give ten. A limit below 1 counts as 1,
    // which also avoids dividing by zero.
    const int stride = std::max(1, (count + std::max(1, maxLabels) - 1) / std::max(1, maxLabels));
    for (int i = 0; i < count; i += stride)
        out << i;
    return out;
}

// Room is short on the axis, so the step shows just when the cause is empty. sharePercent is a
// percentage already, not the fraction held in c.share.
QString causeAxisLabel(const CauseTally &c, double sharePercent)
{
    constexpr int kLongest = 14;
    QString name = c.cause.isEmpty() ? c.step : c.cause;
    if (name.isEmpty())
        name = QStringLiteral("(unknown)");
    // The ellipsis counts towards the limit: 15 characters become 13 and the ellipsis, while a
    // name of 14 stays whole.
    if (name.size() > kLongest)
        name = name.left(kLongest - 1) + QChar(0x2026);
    return QStringLiteral("%1 %2%").arg(name).arg(sharePercent, 0, 'f', 0);
}

// Padding makes 7 read 007; an address of more than three digits is left as it is.
AddressSeries addressSeries(const DashboardData &data)
{
    AddressSeries s;
    for (const AddressTally &a : data.addresses) {
        s.addresses << QString::number(a.address).rightJustified(3, u'0');
        s.counts << a.count;
    }
    return s;
}

// data must be what the chart was drawn from: a position past the end gives nothing, but one that
// still fits other data would select the wrong entry. set matters for the day chart alone: 0 is
// passed, 1 is failed and -1 the whole day.
std::optional<ChartSelection> selectionAt(Chart chart, int index, int set, const DashboardData &data)
{
    ChartSelection sel;
    switch (chart) {
    case Chart::Days:
        if (index < 0 || index >= data.days.size() || set < -1 || set > 1)
            return std::nullopt;
        sel.kind = set == 0 ? ChartSelection::Kind::DayPassed
                 : set == 1 ? ChartSelection::Kind::DayFailed
                            : ChartSelection::Kind::Day;
        sel.day = data.days[index].day;
        return sel;
    case Chart::Causes:
        if (index < 0 || index >= data.causes.size())
            return std::nullopt;
        sel.kind = ChartSelection::Kind::Cause;
        sel.step = data.causes[index].step;
        sel.cause = data.causes[index].cause;
        return sel;
    case Chart::TestTime:
        if (index < 0 || index >= data.histogram.size())
            return std::nullopt;
        sel.kind = ChartSelection::Kind::TimeBin;
        sel.fromSeconds = data.histogram[index].fromSeconds;
        sel.toSeconds = data.histogram[index].toSeconds;
        return sel;
    case Chart::Medians:
        // The median is that of the day's passed products: those are the ones behind the point.
        if (index < 0 || index >= data.medians.size())
            return std::nullopt;
        sel.kind = ChartSelection::Kind::DayPassed;
        sel.day = data.medians[index].day;
        return sel;
    case Chart::Addresses:
        if (index < 0 || index >= data.addresses.size())
            return std::nullopt;
        sel.kind = ChartSelection::Kind::Address;
        sel.address = data.addresses[index].address;
        return sel;
    }
    return std::nullopt;
}

QString selectionCaption(const ChartSelection &s)
{
    switch (s.kind) {
    case ChartSelection::Kind::All:
        return QStringLiteral("All products of the filter");
    case ChartSelection::Kind::Day:
        return QStringLiteral("Products of %1").arg(fullDay(s.day));
    case ChartSelection::Kind::DayPassed:
        return QStringLiteral("Passed products of %1").arg(fullDay(s.day));
    case ChartSelection::Kind::DayFailed:
        return QStringLiteral("Failed products of %1").arg(fullDay(s.day));
    case ChartSelection::Kind::Cause:
        return QStringLiteral("Failed at %1").arg(causeLabel(s.step, s.cause));
    case ChartSelection::Kind::TimeBin:
        return QStringLiteral("Passed products with a test time of %1-%2 s").arg(s.fromSeconds).arg(s.toSeconds);
    case ChartSelection::Kind::Address:
        return QStringLiteral("Failed products whose EEPROM address %1 differed")
            .arg(QString::number(s.address).rightJustified(3, u'0'));
    }
    return {};
}

// Columns and resultCells are matched by position alone, so a column added or moved here must be
// added or moved there too.
QStringList resultHeader()
{
    return {QStringLiteral("Serial number"), QStringLiteral("Family"),   QStringLiteral("Line"),
            QStringLiteral("Result"),        QStringLiteral("Ended"),    QStringLiteral("Test time (s)"),
            QStringLiteral("Failed step"),   QStringLiteral("Cause"),    QStringLiteral("Message"),
            QStringLiteral("Order"),         QStringLiteral("Config code"), QStringLiteral("Record file")};
}

// testTimeDs counts tenths of a second: 437 becomes 43.7. Dividing by 10.0 rather than 10 keeps
// the tenth.
QStringList resultCells(const ResultRow &r)
{
    return {r.serialNumber,
            r.family,
            QString::number(r.lineNr),
            r.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
            r.endedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QString::number(r.testTimeDs / 10.0, 'f', 1),
            r.failStep,
            r.failCause,
            r.failMessage,
            r.orderNr,
            r.configCode,
            r.recordFile};
}

// Lets csvField leave negative figures alone. Forms such as "-.5" or "-1e5" do not match and so
// get the apostrophe.
static bool csvNumber(const QString &text)
{
    // A plain decimal number, signed or not ("-12", "3.5", "-0.25"): the spreadsheet reads it as the number
    // it is and runs nothing.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// The apostrophe goes in before the quoting is decided, so it ends up inside the quotes: =A1,B1
// becomes "'=A1,B1".
QString csvField(const QString &field)
{
    // A configuration code, a message or a file name comes from a record or an operator: one that starts
    // like a formula would run as one where the file is opened in a spreadsheet. The apostrophe makes it a
    // text there, and shows to whoever reads the file as text what was done.
    QString text = field;
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()) && !csvNumber(text))
        text.prepend(u'\'');
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    // Inner quotes are doubled before the outer ones go on, or the outer ones would be doubled as
    // well: a"b becomes "a""b".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// A chart without entries still gets its title and header, so the five sections keep their order
// and stay findable.
QString figuresCsv(const DashboardData &data)
{
    QString out;
    out += csvLine({chartTitle(Chart::Days)});
    out += csvLine({QStringLiteral("Day"), QStringLiteral("Passed"), QStringLiteral("Failed"),
                    QStringLiteral("First results"), QStringLiteral("First passed"),
                    QStringLiteral("First-pass yield (%)"), QStringLiteral("Retests")});
    for (const DayTally &d : data.days)
        out += csvLine({fullDay(d.day), QString::number(d.passed), QString::number(d.failed),
                        QString::number(d.firstProducts), QString::number(d.firstPassed),
                        percent(d.firstPassYield()), QString::number(d.retests)});

    out += QStringLiteral("\r\n") + csvLine({chartTitle(Chart::Causes)});
    out += csvLine({QStringLiteral("Step"), QStringLiteral("Cause"), QStringLiteral("Count"),
                    QStringLiteral("Share (%)"), QStringLiteral("Cumulative (%)")});
    // Step and cause stay separate and may be empty; "(unknown)" is for the chart labels.
    for (const CauseTally &c : data.causes)
        out += csvLine({c.step, c.cause, QString::number(c.count), percent(c.share), percent(c.cumulativeShare)});

    out += QStringLiteral("\r\n") + csvLine({chartTitle(Chart::TestTime)});
    out += csvLine({QStringLiteral("From (s)"), QStringLiteral("To (s)"), QStringLiteral("Count")});
    for (const TimeBin &b : data.histogram)
        out += csvLine({QString::number(b.fromSeconds), QString::number(b.toSeconds), QString::number(b.count)});

    out += QStringLiteral("\r\n") + csvLine({chartTitle(Chart::Medians)});
    out += csvLine({QStringLiteral("Day"), QStringLiteral("Median (s)")});
    for (const DayMedian &m : data.medians)
        out += csvLine({fullDay(m.day), QString::number(m.medianSeconds, 'f', 1)});

    out += QStringLiteral("\r\n") + csvLine({chartTitle(Chart::Addresses)});
    out += csvLine({QStringLiteral("Address"), QStringLiteral("Count")});
    // Addresses go out as plain numbers here, without the chart's leading zeros.
    for (const AddressTally &a : data.addresses)
        out += csvLine({QString::number(a.address), QString::number(a.count)});
    return out;
}

QString resultsCsv(const QList<ResultRow> &rows)
{
    QString out = csvLine(resultHeader());
    for (const ResultRow &r : rows)
        out += csvLine(resultCells(r));
    return out;
}

QString filterText(const ResultFilter &f)
{
    QStringList parts;
    parts << (f.fromDay == f.toDay ? fullDay(f.fromDay)
                                   : QStringLiteral("%1 to %2").arg(fullDay(f.fromDay), fullDay(f.toDay)));
    parts << (f.family.isEmpty() ? QStringLiteral("every family and station") : f.family);
    parts << (f.lineNr < 0 ? QStringLiteral("every line") : QStringLiteral("line %1").arg(f.lineNr));
    switch (f.outcome) {
    case ResultFilter::Outcome::All:
        parts << QStringLiteral("all results");
        break;
    case ResultFilter::Outcome::Passed:
        parts << QStringLiteral("passed results");
        break;
    case ResultFilter::Outcome::Failed:
        parts << QStringLiteral("failed results");
        break;
    }
    return parts.join(QStringLiteral(", "));
}

QString dashboardCsv(const ResultFilter &filter, const DashboardData &data, const QString &tableCaption,
                     const QList<ResultRow> &rows)
{
    QString out = csvLine({QStringLiteral("Results"), filterText(filter), QString::number(data.results)});
    out += QStringLiteral("\r\n") + figuresCsv(data);
    // Without rows the caption and the column header are left out too.
    if (!rows.isEmpty())
        out += QStringLiteral("\r\n") + csvLine({tableCaption}) + resultsCsv(rows);
    return out;
}

QString importSummaryText(const ImportSummary &s)
{
    QStringList lines{QStringLiteral("Imported: %1").arg(s.imported),
                      QStringLiteral("Already there: %1").arg(s.alreadyThere),
                      QStringLiteral("Skipped: %1").arg(s.skipped.size())};
    for (const ImportSummary::Skipped &k : s.skipped)
        lines << QStringLiteral("  %1: %2").arg(k.file, k.reason);
    return lines.join(u'\n');
}

// An empty result means there is nothing to open: no folder or name, no such file, or a target
// outside the folder. A name such as "../other/a.txt" is cut to "a.txt" and looked up in the
// folder.
QString recordPath(const QString &folder, const QString &recordFile)
{
    // The row names a file, never a path: whatever else it holds does not lead out of the folder.
    const QString name = QFileInfo(recordFile).fileName();
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    // isFile follows links, so a link to a file gets past this and is judged by its target below;
    // a directory is refused here.
    if (!QFileInfo(path).isFile())
        return {};
    // Nor does a link in the folder that points elsewhere: what opens lies inside the record folder.
    const QString inside = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    // The added slash keeps /data/rec from matching /data/records/a.txt. An empty inside must be
    // refused first, as the prefix would then be a bare slash, which begins any absolute path.
    if (inside.isEmpty() || !target.startsWith(inside + u'/'))
        return {};
    return path;
}

} // namespace vc::stats

#pragma once
// What the dashboard page shows, as plain data: the filter the page's choices make, the values of each chart,
// which products a click on a bar stands for, the product table's cells and the CSV text of an export. The
// page (DashboardPage) only puts these into widgets and charts, so every figure the manager reads can be
// checked without a screen.

#include "production/db/DashboardQueries.h"
#include "production/stats/DashboardSource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vc::stats {

// The period choices, in the order of the page's period box.
enum class Period { Today, ThisWeek, Last30Days, Range };

struct FilterChoice
{
    Period period = Period::Last30Days;
    QDate from, to;   // Range: inclusive; a range given backwards is taken the right way round
    QString family;   // empty: every family and station
    int lineNr = -1;  // -1: every line
    ResultFilter::Outcome outcome = ResultFilter::Outcome::All;
};

// yyyymmdd
int dayNumber(QDate date);
QDate dateOfDay(int day);

// The filter sent to the source. A week starts on Monday and runs to today; "today" is the PC's date.
ResultFilter filterFor(const FilterChoice &choice, QDate today);

// The charts of the page.
enum class Chart { Days, Causes, TestTime, Medians, Addresses };
inline constexpr Chart kCharts[] = {Chart::Days, Chart::Causes, Chart::TestTime, Chart::Medians, Chart::Addresses};
inline constexpr int kChartCount = 5;
QString chartTitle(Chart chart);

// Passes and fails per day as stacked bars, first-pass yield per day as a line in percent.
struct DaySeries
{
    QStringList days; // "dd-MM" under the bars
    QList<int> passed, failed;
    QList<double> yieldPercent;
};
DaySeries daySeries(const DashboardData &data);

// Failure causes, most first: a bar per (step, cause) with its count; its share and the running share in
// percent (the Pareto line).
struct ParetoSeries
{
    QStringList causes; // "step: cause", or the cause alone when the step is not known
    QList<int> counts;
    QList<double> sharePercent, cumulativePercent;
};
ParetoSeries paretoSeries(const DashboardData &data);
QString causeLabel(const QString &step, const QString &cause);

// Test time of the passed products: one bar per bin ("60-70 s"), and the median per day.
struct HistogramSeries
{
    QStringList bins;
    QList<int> counts;
};
HistogramSeries histogramSeries(const DashboardData &data);
struct MedianSeries
{
    QStringList days;
    QList<double> seconds;
};
MedianSeries medianSeries(const DashboardData &data);

// Which of count days along a chart's axis are named, at most maxLabels of them, evenly spaced from the first:
// all of them when they fit.
QList<int> dayTicks(int count, int maxLabels);
// The text under a failure cause's bar: the cause (or the step, when the cause is not known) and its share,
// "eeprom 44%"; a long step is cut to 14 characters with an ellipsis (the bar's tooltip has it whole).
QString causeAxisLabel(const CauseTally &cause, double sharePercent);

// The EEPROM addresses that differed most often in failed comparisons.
struct AddressSeries
{
    QStringList addresses; // "012"
    QList<int> counts;
};
AddressSeries addressSeries(const DashboardData &data);

// What a click on a chart asks for: the bar (or point) at index of the chart; set is the bar set (Days: 0
// passed, 1 failed; -1 the yield line, which selects the whole day). Nothing for an index outside the data.
std::optional<ChartSelection> selectionAt(Chart chart, int index, int set, const DashboardData &data);
// The caption above the product table for a selection.
QString selectionCaption(const ChartSelection &selection);

// The product table: its header and one row of texts per result, as the page shows them and the CSV
// export writes them.
QStringList resultHeader();
QStringList resultCells(const ResultRow &row);

// CSV (comma-separated, fields quoted when they hold a comma, a quote or a line end, lines ending in CR LF; a
// field that would start a spreadsheet formula, with "=", "+", "-", "@", a tab or a CR, gets an apostrophe in
// front unless it is a plain number):
// the figures of every chart, one block each under a title line, blocks apart by an empty line; and the
// product table.
QString figuresCsv(const DashboardData &data);
QString resultsCsv(const QList<ResultRow> &rows);
QString csvField(const QString &text);
// The whole export of the page: the filter on the first line, the figures, then the table's products under
// its caption (left out when the table is empty).
QString dashboardCsv(const ResultFilter &filter, const DashboardData &data, const QString &tableCaption,
                     const QList<ResultRow> &rows);
// One line saying what a filter lets through: "2026-12-01 to 2026-12-18, DV, line 2, failed results".
QString filterText(const ResultFilter &filter);

// The lines of an import's summary: the counts, then every skipped file with its reason.
QString importSummaryText(const ImportSummary &summary);

// The record file of a result in the source's record folder; empty when the row names none, the folder is
// not known, the file is not there or it leads outside the folder (a link). Only the name of recordFile
// counts: a folder in it never leads elsewhere.
QString recordPath(const QString &folder, const QString &recordFile);

} // namespace vc::stats

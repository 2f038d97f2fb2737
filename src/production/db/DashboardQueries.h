#pragma once
// The yield dashboard's figures, worked out by the database server as SQL over the results tables
// (ResultRecord.h): one statement per chart, each over the rows the filter lets through, every outside value
// a bound parameter. Synchronous: runs on the thread that owns the connection (the dashboard's worker).
//
// Definitions the charts and their tests share:
//   - a product is a product_key; its first result is its earliest by ended_at (then serial number);
//   - first-pass yield of a day: of the products whose first result falls on that day, the share whose first
//     result passed; a product that failed and later passed counts once there, and its later results count
//     as retests on the days they fall on;
//   - failure causes: the failed results grouped by (fail_step, fail_cause), most first, with their share of
//     all failed results and the running share (Pareto);
//   - test time: passed results only, binned in whole seconds of binSeconds; the median per day is that of
//     the passed results of the day.

#include "production/db/ResultRecord.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

namespace vc {

struct ResultFilter
{
    int fromDay = 0;        // yyyymmdd, inclusive
    int toDay = 99991231;   // yyyymmdd, inclusive
    QString family;         // empty: every family and station
    int lineNr = -1;        // -1: every line
    enum class Outcome { All, Passed, Failed };
    Outcome outcome = Outcome::All;
    int binSeconds = 10;    // width of a test-time histogram bin
};

struct DayTally
{
    int day = 0; // yyyymmdd
    int passed = 0;
    int failed = 0;
    int firstProducts = 0; // products whose first result is on this day
    int firstPassed = 0;   // of those, the ones whose first result passed
    int retests = 0;       // results of this day that are not their product's first
    double firstPassYield() const { return firstProducts ? double(firstPassed) / firstProducts : 0.0; }
    friend bool operator==(const DayTally &, const DayTally &) = default;
};

struct CauseTally
{
    QString step;
    QString cause;
    int count = 0;
    double share = 0;           // of all failed results in the filter, 0..1
    double cumulativeShare = 0; // Pareto line
};

struct TimeBin
{
    int fromSeconds = 0; // inclusive
    int toSeconds = 0;   // exclusive
    int count = 0;
};

struct DayMedian
{
    int day = 0;
    double medianSeconds = 0;
};

struct AddressTally
{
    int address = 0;
    int count = 0; // failed results whose comparison found this address different
};

struct DashboardData
{
    QList<DayTally> days;        // in day order, days without results left out
    QList<CauseTally> causes;    // most first
    QList<TimeBin> histogram;    // in time order, empty bins left out
    QList<DayMedian> medians;    // in day order
    QList<AddressTally> addresses; // most first, at most 20
    int results = 0;             // rows the filter lets through
};

// What the operator clicked: the products behind one bar or point.
struct ChartSelection
{
    enum class Kind { All, Day, DayPassed, DayFailed, Cause, TimeBin, Address };
    Kind kind = Kind::All;
    int day = 0;          // Day, DayPassed, DayFailed
    QString step, cause;  // Cause
    int fromSeconds = 0, toSeconds = 0; // TimeBin
    int address = -1;     // Address
};

std::optional<DashboardData> queryDashboard(QSqlDatabase &db, const ResultFilter &filter, QString *error);
// One chart's statement alone, filling its part of *out (queryDashboard runs all five; benchmarks time each).
enum class DashboardChart { Days, Causes, Histogram, Medians, Addresses };
bool queryDashboardChart(QSqlDatabase &db, DashboardChart chart, const ResultFilter &filter, DashboardData *out,
                         QString *error);
// How the days chart finds the first results: for a period of up to 92 days each row looks up its product's
// earlier results, for a longer or open one the table is numbered per product in one pass. Both give the same
// figures; tests run each over every filter of a small fixture.
enum class FirstResultForm { ByPeriod, Probe, Number };
void setFirstResultForm(FirstResultForm form);
// The results behind a selection, newest first, at most limit rows (without their EEPROM).
std::optional<QList<ResultRow>> queryResults(QSqlDatabase &db, const ResultFilter &filter,
                                             const ChartSelection &selection, int limit, QString *error);
// The families and stations, and the line numbers, that occur in the table (the filters' choices).
std::optional<QStringList> queryFamilies(QSqlDatabase &db, QString *error);
std::optional<QList<int>> queryLines(QSqlDatabase &db, QString *error);

} // namespace vc

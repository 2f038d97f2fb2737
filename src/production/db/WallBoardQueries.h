#pragma once
// The wall board's figures: how today goes per line and per board station, from the results table. One
// statement fetches today's results (with whether each product had a result before today); the counting is
// a plain function over those rows, so what the board shows can be checked against rows counted by hand.
//
// Definitions (a product is a product_key, as on the dashboard):
//   - passed: the products of today with a PASS today; failed: those with results today and no PASS today
//     (a product that failed and then passed counts as passed), so passed + failed are the products tested;
//   - first-pass yield: of the products whose very first result is today, the share whose first result
//     passed (the dashboard's day figure, for today);
//   - per hour: the products with a result in the 60 minutes up to now;
//   - last failures: the newest failed results of today, newest first, at most five.
// A group is a line (line_nr, the line's families) or a board station (its family and line_nr).

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

namespace vc {

struct WallBoardRow
{
    QString serialNumber;
    QString productKey;
    QString family;
    QString configCode;
    int lineNr = 0;
    bool passed = false;
    QDateTime endedAt;
    QString failStep;
    QString failCause;
    bool resultBeforeToday = false; // the product had a result on an earlier day
};

struct WallBoardFailure
{
    QDateTime at;
    QString serialNumber;
    QString configCode;
    QString step;
    QString cause;
    friend bool operator==(const WallBoardFailure &, const WallBoardFailure &) = default;
};

struct WallBoardGroup
{
    int lineNr = 0;
    QString station;       // empty for a line; "BOOSTER", "CONTROLLER", ... for a board station
    int passed = 0;
    int failed = 0;
    int firstProducts = 0; // products whose first result is today
    int firstPassed = 0;   // of those, the ones whose first result passed
    int lastHour = 0;      // products with a result in the last 60 minutes
    QList<WallBoardFailure> lastFailures; // newest first, at most kWallBoardFailures

    // "Line 2", "Controller boards, line 1".
    QString name() const;
    // Percent; nullopt while no product had its first result today.
    std::optional<double> firstPassYield() const;
    friend bool operator==(const WallBoardGroup &, const WallBoardGroup &) = default;
};

inline constexpr int kWallBoardFailures = 5;

struct WallBoardData
{
    QDateTime asOf;               // the "now" the figures were counted for
    QList<WallBoardGroup> groups; // lines first, by number, then the stations
};

// Whether a family is a board station's rather than a product family of the line.
bool isStationFamily(const QString &family);

// Counts rows (today's results, any order) as of now.
WallBoardData wallBoardFigures(const QList<WallBoardRow> &rows, const QDateTime &now);

// Today's results (the production day of now) with their earlier-day flag; every outside value bound.
std::optional<QList<WallBoardRow>> queryWallBoardRows(QSqlDatabase &db, const QDateTime &now, QString *error);
std::optional<WallBoardData> queryWallBoard(QSqlDatabase &db, const QDateTime &now, QString *error);

} // namespace vc

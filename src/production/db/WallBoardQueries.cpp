/*
 * Turns one production day's results into counts per line and per board station. queryWallBoard
 * fetches the rows through queryWallBoardRows and hands them to wallBoardFigures, which counts
 * without touching the database. The counting first folds the rows into one ProductToday per
 * product and group, then sums those into totals. The same now picks the day and ends the last
 * hour, so both steps need the same value. A database error comes back as nullopt with its text in
 * *error, so error must point to a string.
 */
#include "production/db/WallBoardQueries.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <map>
#include <tuple>

namespace vc {

namespace {

// SQLite keeps the times as text, PostgreSQL and SQL Server as timestamps.
QDateTime timeOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    // The fixed pattern needs exactly three decimals, so a text without them or with a T between
    // date and time falls through to the ISO forms. A text that none of them reads gives an
    // invalid QDateTime.
    QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    return t;
}

// Packs a date into one integer that sorts like the date: 7 March 2024 gives 20240000 + 300 + 7 =
// 20240307. The earlier-day test in the SQL relies on that order.
int dayOf(const QDate &d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

struct ProductToday
{
    bool passedToday = false;
    bool resultBeforeToday = false;
    QDateTime first;      // its first result today
    bool firstPassed = false;
    QString firstSerial;
    QDateTime last;       // its last result today
};

} // namespace

bool isStationFamily(const QString &family)
{
    return family == u"BOOSTER" || family == u"CONTROLLER" || family == u"ACTIVATOR";
}

QString WallBoardGroup::name() const
{
    if (station.isEmpty())
        return QStringLiteral("Line %1").arg(lineNr);
    const QString kind = station.left(1).toUpper() + station.mid(1).toLower();
    return QStringLiteral("%1 boards, line %2").arg(kind).arg(lineNr);
}

std::optional<double> WallBoardGroup::firstPassYield() const
{
    if (firstProducts == 0)
        return std::nullopt;
    // Starting with 100.0 keeps the division in floating point: 3 passed of 4 gives 75, where
    // integer division of 3 by 4 would give 0.
    return 100.0 * firstPassed / firstProducts;
}

WallBoardData wallBoardFigures(const QList<WallBoardRow> &rows, const QDateTime &now)
{
    using Key = std::tuple<int, QString, int>; // stations after lines, station, line
    // The failures point into the caller's rows instead of copying them, so they hold only while
    // that list lives unchanged, which it does for the whole of wallBoardFigures.
    struct Tally
    {
        QHash<QString, ProductToday> products;
        QList<const WallBoardRow *> failures;
    };
    std::map<Key, Tally> groups;
    const QDateTime hourAgo = now.addSecs(-3600);
    for (const WallBoardRow &r : rows) {
        const bool station = isStationFamily(r.family);
        // A product with results on two lines is counted once in each of the two groups.
        Tally &t = groups[Key(station ? 1 : 0, station ? r.family : QString(), r.lineNr)];
        // A row without a product key counts under its serial number; otherwise all such rows of a
        // group would merge into one product.
        const QString key = r.productKey.isEmpty() ? r.serialNumber : r.productKey;
        ProductToday &p = t.products[key];
        // Rows may come in any order, so the first result is found by comparing. Two results with
        // the same time are settled by the lower serial number, which keeps the yield independent
        // of row order.
        const bool earlier = !p.first.isValid() || r.endedAt < p.first
                             || (r.endedAt == p.first && r.serialNumber < p.firstSerial);
        if (earlier) {
            p.first = r.endedAt;
            p.firstPassed = r.passed;
            p.firstSerial = r.serialNumber;
        }
        if (!p.last.isValid() || r.endedAt > p.last)
            p.last = r.endedAt;
        p.passedToday = p.passedToday || r.passed;
        p.resultBeforeToday = p.resultBeforeToday || r.resultBeforeToday;
        if (!r.passed)
            t.failures.append(&r);
    }
    WallBoardData out;
    out.asOf = now;
    for (auto &[key, t] : groups) {
        WallBoardGroup g;
        g.station = std::get<1>(key);
        g.lineNr = std::get<2>(key);
        for (const ProductToday &p : std::as_const(t.products)) {
            ++(p.passedToday ? g.passed : g.failed);
            if (!p.resultBeforeToday) {
                ++g.firstProducts;
                if (p.firstPassed)
                    ++g.firstPassed;
            }
            // The window is half open: at 10:00 a last result of 09:00 exactly no longer counts,
            // one just after it does.
            if (p.last > hourAgo && p.last <= now)
                ++g.lastHour;
        }
        std::sort(t.failures.begin(), t.failures.end(), [](const WallBoardRow *a, const WallBoardRow *b) {
            // The serial number breaks ties in time, so the cut to the newest failures picks the
            // same rows whatever order they came in.
            return a->endedAt != b->endedAt ? a->endedAt > b->endedAt : a->serialNumber > b->serialNumber;
        });
        for (const WallBoardRow *f : t.failures.mid(0, kWallBoardFailures))
            g.lastFailures.append({f->endedAt, f->serialNumber, f->configCode, f->failStep, f->failCause});
        out.groups.append(std::move(g));
    }
    return out;
}

std::optional<QList<WallBoardRow>> queryWallBoardRows(QSqlDatabase &db, const QDateTime &now, QString *error)
{
    const int today = dayOf(now.date());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The earlier-day look-up reads the product index alone; the day's rows come through the day index.
    if (!q.prepare(QStringLiteral(
            "SELECT r.serial_number, r.product_key, r.family, r.config_code, r.line_nr, r.passed, r.ended_at, "
            "r.fail_step, r.fail_cause, "
            "CASE WHEN EXISTS (SELECT 1 FROM results e WHERE e.product_key = r.product_key AND e.prod_day < ?) "
            "THEN 1 ELSE 0 END "
            "FROM results r WHERE r.prod_day = ?"))) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    // Both placeholders take the same day: the first bounds the earlier results, the second
    // selects today's rows.
    q.addBindValue(today);
    q.addBindValue(today);
    if (!q.exec()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    QList<WallBoardRow> rows;
    while (q.next()) {
        WallBoardRow r;
        r.serialNumber = q.value(0).toString();
        r.productKey = q.value(1).toString();
        r.family = q.value(2).toString();
        r.configCode = q.value(3).toString();
        r.lineNr = q.value(4).toInt();
        r.passed = q.value(5).toInt() != 0;
        r.endedAt = timeOf(q.value(6));
        r.failStep = q.value(7).toString();
        r.failCause = q.value(8).toString();
        r.resultBeforeToday = q.value(9).toInt() != 0;
        rows.append(std::move(r));
    }
    // next() returns false at the end of the rows and on a read error alike. Without this check a
    // broken fetch would pass for a shorter day.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    return rows;
}

std::optional<WallBoardData> queryWallBoard(QSqlDatabase &db, const QDateTime &now, QString *error)
{
    const auto rows = queryWallBoardRows(db, now, error);
    if (!rows)
        return std::nullopt;
    return wallBoardFigures(*rows, now);
}

} // namespace vc

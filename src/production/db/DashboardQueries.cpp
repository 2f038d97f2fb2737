#include "production/db/DashboardQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

// Every chart is one statement over the rows the filter lets through. The three servers share nearly all of
// it (CASE, window functions, sub-selects); where they differ the dialect picks the form:
//   - the median: PostgreSQL's percentile_cont; SQLite has none and SQL Server's is a window function only,
//     so there the median is picked from per-value counts (one row per day and test time, with running
//     sums), which sorts far fewer rows than the results themselves;
//   - the first rows: LIMIT on SQLite and PostgreSQL, TOP on SQL Server.
// Timestamps compare as stored: SQLite keeps them as "yyyy-MM-dd HH:mm:ss.zzz" text, whose order is the
// time order.

namespace vc {

namespace {

struct Where
{
    QString sql;
    QVariantList values;

    void add(const QString &condition, const QVariantList &bound = {})
    {
        sql += (sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
        values += bound;
    }
};

// The filter over results r.
Where filterWhere(const ResultFilter &f)
{
    Where w;
    w.add(QStringLiteral("r.prod_day BETWEEN ? AND ?"), {f.fromDay, f.toDay});
    if (!f.family.isEmpty())
        w.add(QStringLiteral("r.family = ?"), {f.family});
    if (f.lineNr >= 0)
        w.add(QStringLiteral("r.line_nr = ?"), {f.lineNr});
    if (f.outcome == ResultFilter::Outcome::Passed)
        w.add(QStringLiteral("r.passed = 1"));
    else if (f.outcome == ResultFilter::Outcome::Failed)
        w.add(QStringLiteral("r.passed = 0"));
    return w;
}

// Per day of the filter: passed, failed, first results, first results that passed. A first result is one no
// result of its product ended before (ties by serial number), asked of the whole table, not of the filter: a
// product whose first result lies before the period has only retests in it. Two forms with the same answer,
// picked by the length of the period:
//   - up to a quarter: each row looks for an earlier result of its product (one index probe per row, which
//     the grouping by is_first lets the server make once);
//   - longer: the table up to the period's last day is numbered per product in time order in one pass over
//     the product index, and the rows numbered 1 are the first results. Dearer for a week, far cheaper than
//     a million probes for two years.
constexpr int kProbeDays = 92;
FirstResultForm g_form = FirstResultForm::ByPeriod;

bool probeForm(const ResultFilter &f)
{
    if (g_form != FirstResultForm::ByPeriod)
        return g_form == FirstResultForm::Probe;
    const QDate from(f.fromDay / 10000, f.fromDay / 100 % 100, f.fromDay % 100);
    const QDate to(f.toDay / 10000, f.toDay / 100 % 100, f.toDay % 100);
    return from.isValid() && to.isValid() && from.daysTo(to) < kProbeDays;
}

QString daysSql(const Where &w, bool probe)
{
    if (probe)
        return QStringLiteral(
                   "SELECT prod_day, SUM(passed * n), SUM((1 - passed) * n), SUM(is_first * n), SUM(is_first * passed * n) "
                   "FROM (SELECT r.prod_day, r.passed, CASE WHEN EXISTS (SELECT 1 FROM results p "
                   "WHERE p.product_key = r.product_key AND (p.ended_at < r.ended_at OR (p.ended_at = r.ended_at AND "
                   "p.serial_number < r.serial_number))) THEN 0 ELSE 1 END AS is_first, COUNT(*) AS n "
                   "FROM results r%1 GROUP BY r.prod_day, r.passed, CASE WHEN EXISTS (SELECT 1 FROM results p "
                   "WHERE p.product_key = r.product_key AND (p.ended_at < r.ended_at OR (p.ended_at = r.ended_at AND "
                   "p.serial_number < r.serial_number))) THEN 0 ELSE 1 END) t "
                   "GROUP BY prod_day ORDER BY prod_day")
            .arg(w.sql);
    return QStringLiteral(
               "SELECT r.prod_day, SUM(r.passed), SUM(1 - r.passed), SUM(CASE WHEN r.nr = 1 THEN 1 ELSE 0 END), "
               "SUM(CASE WHEN r.nr = 1 THEN r.passed ELSE 0 END) FROM (SELECT prod_day, passed, family, line_nr, "
               "ROW_NUMBER() OVER (PARTITION BY product_key ORDER BY ended_at, serial_number) AS nr FROM results "
               "WHERE prod_day <= ?) r%1 GROUP BY r.prod_day ORDER BY r.prod_day")
        .arg(w.sql);
}

class Runner
{
public:
    Runner(QSqlDatabase &db, QString *error) : m_db(db), m_error(error) {}

    // Prepares and runs sql with the values bound in order; false with *error when the server refused.
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
    {
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            *m_error = q.lastError().text();
            return false;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (!q.exec()) {
            *m_error = q.lastError().text();
            return false;
        }
        return true;
    }
    // After the rows: a connection lost on the way shows here, not in exec().
    bool finished(const QSqlQuery &q)
    {
        if (q.lastError().isValid()) {
            *m_error = q.lastError().text();
            return false;
        }
        return true;
    }
    QSqlDatabase &db() { return m_db; }

private:
    QSqlDatabase &m_db;
    QString *m_error;
};

QString topClause(SqlDialect d)
{
    return d == SqlDialect::SqlServer ? QStringLiteral("TOP (?) ") : QString();
}

QString limitClause(SqlDialect d)
{
    return d == SqlDialect::SqlServer ? QString() : QStringLiteral(" LIMIT ?");
}

bool queryDays(Runner &run, const ResultFilter &filter, const Where &w, QList<DayTally> *out)
{
    const bool probe = probeForm(filter);
    QSqlQuery q(run.db());
    if (!run.run(q, daysSql(w, probe), probe ? w.values : QVariantList{filter.toDay} + w.values))
        return false;
    while (q.next()) {
        DayTally t;
        t.day = q.value(0).toInt();
        t.passed = q.value(1).toInt();
        t.failed = q.value(2).toInt();
        t.firstProducts = q.value(3).toInt();
        t.firstPassed = q.value(4).toInt();
        t.retests = t.passed + t.failed - t.firstProducts;
        out->append(t);
    }
    return run.finished(q);
}

bool queryCauses(Runner &run, const Where &w, QList<CauseTally> *out)
{
    // The shares as counts (the driver hands whole numbers over exactly); divided here.
    const QString sql = QStringLiteral(
        "SELECT fail_step, fail_cause, n, SUM(n) OVER (), "
        "SUM(n) OVER (ORDER BY n DESC, fail_step, fail_cause ROWS UNBOUNDED PRECEDING) "
        "FROM (SELECT r.fail_step, r.fail_cause, COUNT(*) AS n FROM results r%1 AND r.passed = 0 "
        "GROUP BY r.fail_step, r.fail_cause) t "
        "ORDER BY n DESC, fail_step, fail_cause").arg(w.sql);
    QSqlQuery q(run.db());
    if (!run.run(q, sql, w.values))
        return false;
    while (q.next()) {
        const double total = q.value(3).toDouble();
        CauseTally c;
        c.step = q.value(0).toString();
        c.cause = q.value(1).toString();
        c.count = q.value(2).toInt();
        c.share = total > 0 ? c.count / total : 0;
        c.cumulativeShare = total > 0 ? q.value(4).toDouble() / total : 0;
        out->append(c);
    }
    return run.finished(q);
}

bool queryHistogram(Runner &run, const Where &w, int binSeconds, QList<TimeBin> *out)
{
    const int width = std::max(1, binSeconds);
    const QString sql = QStringLiteral(
        "SELECT bin, COUNT(*) FROM (SELECT r.test_time_ds / ? AS bin FROM results r%1 AND r.passed = 1) t "
        "GROUP BY bin ORDER BY bin").arg(w.sql);
    QSqlQuery q(run.db());
    if (!run.run(q, sql, QVariantList{width * 10} + w.values))
        return false;
    while (q.next()) {
        const int bin = q.value(0).toInt();
        out->append({bin * width, (bin + 1) * width, q.value(1).toInt()});
    }
    return run.finished(q);
}

bool queryMedians(Runner &run, SqlDialect dialect, const Where &w, QList<DayMedian> *out)
{
    QString sql;
    if (dialect == SqlDialect::Postgres) {
        sql = QStringLiteral("SELECT r.prod_day, percentile_cont(0.5) WITHIN GROUP (ORDER BY r.test_time_ds) "
                             "FROM results r%1 AND r.passed = 1 GROUP BY r.prod_day ORDER BY r.prod_day")
                  .arg(w.sql);
    } else {
        // The median's positions in a day of c results are (c + 1) / 2 and (c + 2) / 2 (the same one when c
        // is odd); a value covers the positions after the running count before it up to its own.
        sql = QStringLiteral(
            "SELECT prod_day, AVG(CAST(t AS FLOAT)) FROM ("
            "SELECT prod_day, t, n, SUM(n) OVER (PARTITION BY prod_day ORDER BY t ROWS UNBOUNDED PRECEDING) AS upto, "
            "SUM(n) OVER (PARTITION BY prod_day) AS c FROM ("
            "SELECT r.prod_day, r.test_time_ds AS t, COUNT(*) AS n FROM results r%1 AND r.passed = 1 "
            "GROUP BY r.prod_day, r.test_time_ds) v) k "
            "WHERE upto - n < (c + 2) / 2 AND upto >= (c + 1) / 2 GROUP BY prod_day ORDER BY prod_day")
                  .arg(w.sql);
    }
    QSqlQuery q(run.db());
    if (!run.run(q, sql, w.values))
        return false;
    while (q.next())
        out->append({q.value(0).toInt(), q.value(1).toDouble() / 10.0});
    return run.finished(q);
}

bool queryAddresses(Runner &run, SqlDialect dialect, const Where &w, QList<AddressTally> *out)
{
    constexpr int kTop = 20;
    const QString sql = QStringLiteral(
        "SELECT %1m.address, COUNT(*) AS n FROM result_mismatch m JOIN results r ON r.serial_number = m.serial_number "
        "AND r.pc_name = m.pc_name"
        "%2 AND r.passed = 0 GROUP BY m.address ORDER BY n DESC, m.address%3")
                            .arg(topClause(dialect), w.sql, limitClause(dialect));
    const QVariantList values =
        dialect == SqlDialect::SqlServer ? QVariantList{kTop} + w.values : w.values + QVariantList{kTop};
    QSqlQuery q(run.db());
    if (!run.run(q, sql, values))
        return false;
    while (q.next())
        out->append({q.value(0).toInt(), q.value(1).toInt()});
    return run.finished(q);
}

std::optional<SqlDialect> dialectOf(QSqlDatabase &db, QString *error)
{
    const auto dialect = sqlDialectOf(db);
    if (!dialect)
        *error = QStringLiteral("no dashboard queries for the database server of driver %1").arg(db.driverName());
    return dialect;
}

} // namespace

void setFirstResultForm(FirstResultForm form)
{
    g_form = form;
}

bool queryDashboardChart(QSqlDatabase &db, DashboardChart chart, const ResultFilter &filter, DashboardData *out,
                         QString *error)
{
    const auto dialect = dialectOf(db, error);
    if (!dialect)
        return false;
    // PostgreSQL compiles a plan it expects to be dear before running it; for these statements the
    // compiling takes longer (most of a second) than it saves. A server without it refuses the setting,
    // which changes nothing.
    if (*dialect == SqlDialect::Postgres)
        QSqlQuery(db).exec(QStringLiteral("SET jit = off"));
    Runner run(db, error);
    const Where w = filterWhere(filter);
    switch (chart) {
    case DashboardChart::Days:
        out->days.clear();
        out->results = 0;
        if (!queryDays(run, filter, w, &out->days))
            return false;
        for (const DayTally &t : std::as_const(out->days))
            out->results += t.passed + t.failed;
        return true;
    case DashboardChart::Causes:
        out->causes.clear();
        return queryCauses(run, w, &out->causes);
    case DashboardChart::Histogram:
        out->histogram.clear();
        return queryHistogram(run, w, filter.binSeconds, &out->histogram);
    case DashboardChart::Medians:
        out->medians.clear();
        return queryMedians(run, *dialect, w, &out->medians);
    case DashboardChart::Addresses:
        out->addresses.clear();
        return queryAddresses(run, *dialect, w, &out->addresses);
    }
    return false;
}

std::optional<DashboardData> queryDashboard(QSqlDatabase &db, const ResultFilter &filter, QString *error)
{
    DashboardData d;
    for (DashboardChart chart : {DashboardChart::Days, DashboardChart::Causes, DashboardChart::Histogram,
                                 DashboardChart::Medians, DashboardChart::Addresses})
        if (!queryDashboardChart(db, chart, filter, &d, error))
            return std::nullopt;
    return d;
}

std::optional<QList<ResultRow>> queryResults(QSqlDatabase &db, const ResultFilter &filter,
                                             const ChartSelection &s, int limit, QString *error)
{
    const auto dialect = dialectOf(db, error);
    if (!dialect)
        return std::nullopt;
    Where w = filterWhere(filter);
    switch (s.kind) {
    case ChartSelection::Kind::All:
        break;
    case ChartSelection::Kind::Day:
        w.add(QStringLiteral("r.prod_day = ?"), {s.day});
        break;
    case ChartSelection::Kind::DayPassed:
        w.add(QStringLiteral("r.prod_day = ? AND r.passed = 1"), {s.day});
        break;
    case ChartSelection::Kind::DayFailed:
        w.add(QStringLiteral("r.prod_day = ? AND r.passed = 0"), {s.day});
        break;
    case ChartSelection::Kind::Cause:
        w.add(QStringLiteral("r.passed = 0 AND r.fail_step = ? AND r.fail_cause = ?"), {s.step, s.cause});
        break;
    case ChartSelection::Kind::TimeBin:
        w.add(QStringLiteral("r.passed = 1 AND r.test_time_ds >= ? AND r.test_time_ds < ?"),
              {s.fromSeconds * 10, s.toSeconds * 10});
        break;
    case ChartSelection::Kind::Address:
        w.add(QStringLiteral("r.passed = 0 AND EXISTS (SELECT 1 FROM result_mismatch m "
                             "WHERE m.serial_number = r.serial_number AND m.pc_name = r.pc_name AND m.address = ?)"),
              {s.address});
        break;
    }
    const QString sql = QStringLiteral("SELECT %1r.serial_number, r.pc_name FROM results r%2 "
                                       "ORDER BY r.ended_at DESC, r.serial_number DESC%3")
                            .arg(topClause(*dialect), w.sql, limitClause(*dialect));
    const int n = std::max(0, limit);
    const QVariantList values = *dialect == SqlDialect::SqlServer ? QVariantList{n} + w.values : w.values + QVariantList{n};
    Runner run(db, error);
    QSqlQuery q(db);
    if (!run.run(q, sql, values))
        return std::nullopt;
    QStringList serials;
    QSet<std::pair<QString, QString>> keys; // a namesake of another PC may lie outside the selection
    while (q.next()) {
        serials.append(q.value(0).toString());
        keys.insert({q.value(0).toString(), q.value(1).toString()});
    }
    if (!run.finished(q))
        return std::nullopt;
    if (serials.isEmpty())
        return QList<ResultRow>{};
    // The rows themselves through the one reader of the table, then in the order asked for.
    error->clear();
    QList<ResultRow> rows = selectResults(db, serials, error);
    if (!error->isEmpty())
        return std::nullopt;
    rows.removeIf([&](const ResultRow &r) { return !keys.contains({r.serialNumber, r.pcName}); });
    std::sort(rows.begin(), rows.end(), [](const ResultRow &a, const ResultRow &b) {
        return a.endedAt != b.endedAt ? a.endedAt > b.endedAt : a.serialNumber > b.serialNumber;
    });
    return rows;
}

std::optional<QStringList> queryFamilies(QSqlDatabase &db, QString *error)
{
    Runner run(db, error);
    QSqlQuery q(db);
    if (!run.run(q, QStringLiteral("SELECT DISTINCT family FROM results ORDER BY family"), {}))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    if (!run.finished(q))
        return std::nullopt;
    return out;
}

std::optional<QList<int>> queryLines(QSqlDatabase &db, QString *error)
{
    Runner run(db, error);
    QSqlQuery q(db);
    if (!run.run(q, QStringLiteral("SELECT DISTINCT line_nr FROM results ORDER BY line_nr"), {}))
        return std::nullopt;
    QList<int> out;
    while (q.next())
        out.append(q.value(0).toInt());
    if (!run.finished(q))
        return std::nullopt;
    return out;
}

} // namespace vc

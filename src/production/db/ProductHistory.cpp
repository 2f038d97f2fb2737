/*
 * Collects the tries of the products that a search text matches, from the tables results and
 * result_mismatch of an open connection. queryProductHistory() first selects the keys of the
 * newest tries, then loads their rows through selectResults(), adds the mismatches and groups the
 * tries by product. productsOf() and triesOfProduct() work on the finished ProductHistory without
 * the database, and productsOf() depends on that grouping.
 */
#include "production/db/ProductHistory.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace vc {

namespace {

using Key = std::pair<QString, QString>; // serial number, PC name

// marks(3) gives "?, ?, ?". Zero would give an empty IN list; the caller returns before that when
// it has found no keys.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

} // namespace

// error is written without a null test, so it must point to a text. A failure returns nullopt,
// while an empty search or no match returns a history without tries.
std::optional<ProductHistory> queryProductHistory(QSqlDatabase &db, const QString &search, int limit,
                                                  QString *error)
{
    ProductHistory h;
    h.search = search.trimmed();
    if (h.search.isEmpty())
        return h;
    const auto dialect = sqlDialectOf(db);
    if (!dialect) {
        *error = QStringLiteral("no product history for the database server of driver %1").arg(db.driverName());
        return std::nullopt;
    }
    const int n = std::max(1, limit);
    // The products first (each column has an index), then their tries, newest first so that a configuration
    // code of years of products lists the latest ones; one more than asked tells that there were more.
    const QString products = QStringLiteral("SELECT product_key FROM results WHERE serial_number = ? OR order_nr = ? "
                                            "OR to_nr = ? OR config_code = ? OR product_key = ?");
    const bool top = *dialect == SqlDialect::SqlServer;
    // The inner SELECT finds products by any of five columns and the outer one lists their tries,
    // so a search for one serial number also brings that product's tries under other serial
    // numbers. The limit counts tries, not products.
    const QString sql = QStringLiteral("SELECT %1serial_number, pc_name FROM results WHERE product_key IN (%2) "
                                       "ORDER BY ended_at DESC, serial_number DESC, pc_name DESC%3")
                            .arg(top ? QStringLiteral("TOP (?) ") : QString(), products,
                                 top ? QString() : QStringLiteral(" LIMIT ?"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    // The marks are bound by position: TOP (?) stands before the five search marks, LIMIT ? after
    // them. With n = 50 the value bound is 51; a 51st row sets truncated and is cut off.
    int at = 0;
    if (top)
        q.bindValue(at++, n + 1);
    for (int i = 0; i < 5; ++i)
        q.bindValue(at++, h.search);
    if (!top)
        q.bindValue(at++, n + 1);
    if (!q.exec()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    QList<Key> keys;
    while (q.next())
        keys.append({q.value(0).toString(), q.value(1).toString()});
    // next() returns false at the end and on an error alike; without this test a broken read would
    // pass for a shorter history.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    q.finish();
    if (keys.size() > n) {
        h.truncated = true;
        keys.resize(n);
    }
    if (keys.isEmpty())
        return h;

    QStringList serials;
    QSet<Key> wanted;
    for (const Key &k : std::as_const(keys)) {
        if (!wanted.contains(k))
            serials.append(k.first);
        wanted.insert(k);
    }
    // A failure of selectResults() is recognised by the text alone, so a text left over from
    // before would look like one.
    error->clear();
    QList<ResultRow> rows = selectResults(db, serials, error);
    if (!error->isEmpty())
        return std::nullopt;
    // A namesake of another PC that is no try of these products came with its serial number.
    rows.removeIf([&](const ResultRow &r) { return !wanted.contains({r.serialNumber, r.pcName}); });

    // The addresses that differed, for all tries in one statement.
    QHash<Key, QList<ResultRow::Mismatch>> mismatches;
    QSqlQuery m(db);
    m.setForwardOnly(true);
    if (!m.prepare(QStringLiteral("SELECT serial_number, pc_name, address, expected, actual FROM result_mismatch "
                                  "WHERE serial_number IN (%1) ORDER BY address")
                       .arg(marks(serials.size())))) {
        *error = m.lastError().text();
        return std::nullopt;
    }
    for (qsizetype i = 0; i < serials.size(); ++i)
        m.bindValue(int(i), serials[i]);
    if (!m.exec()) {
        *error = m.lastError().text();
        return std::nullopt;
    }
    // Keyed by serial number and PC name, so that namesakes on two PCs do not share mismatches.
    // The ORDER BY leaves each list ascending by address.
    while (m.next())
        mismatches[{m.value(0).toString(), m.value(1).toString()}].append(
            {m.value(2).toInt(), m.value(3).toInt(), m.value(4).toInt()});
    if (m.lastError().isValid()) {
        *error = m.lastError().text();
        return std::nullopt;
    }
    for (ResultRow &r : rows)
        r.mismatches = mismatches.value({r.serialNumber, r.pcName});

    // Product by product, in the order of their first tries; each product's tries oldest first.
    const auto earlier = [](const ResultRow &a, const ResultRow &b) {
        if (a.endedAt != b.endedAt)
            return a.endedAt < b.endedAt;
        return a.serialNumber != b.serialNumber ? a.serialNumber < b.serialNumber : a.pcName < b.pcName;
    };
    std::sort(rows.begin(), rows.end(), earlier);
    QHash<QString, int> firstOf;
    for (const ResultRow &r : std::as_const(rows))
        if (!firstOf.contains(r.effectiveProductKey()))
            firstOf.insert(r.effectiveProductKey(), int(firstOf.size()));
    // Tries of products A, B, A in time order rank A as 0 and B as 1, and become A, A, B. The sort
    // must be stable to keep each product's tries in time order.
    std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow &a, const ResultRow &b) {
        return firstOf.value(a.effectiveProductKey()) < firstOf.value(b.effectiveProductKey());
    });
    h.tries = std::move(rows);
    h.products = int(firstOf.size());
    return h;
}

QStringList productsOf(const ProductHistory &history)
{
    QStringList out;
    // Comparing with the last key is enough only because the tries are grouped by product; in the
    // order A, B, A it would list A twice.
    for (const ResultRow &r : history.tries)
        if (out.isEmpty() || out.last() != r.effectiveProductKey())
            out.append(r.effectiveProductKey());
    return out;
}

QList<ResultRow> triesOfProduct(const ProductHistory &history, const QString &productKey)
{
    QList<ResultRow> out;
    for (const ResultRow &r : history.tries)
        if (r.effectiveProductKey() == productKey)
            out.append(r);
    return out;
}

} // namespace vc

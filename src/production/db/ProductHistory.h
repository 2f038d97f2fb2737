#pragma once
// "What happened to this unit?": every try of the products a search text names, as the results tables hold
// them. The text is taken as a serial number, an order number, a TO number and a configuration code at once
// (exact, surrounding blanks ignored); every product with a try that matches is found, then every try of
// those products (their product_key), whichever line or PC made it. Each value is a bound parameter, never
// part of the statement. Synchronous: runs on the thread that owns the connection (the dashboard's worker).

#include "production/db/ResultRecord.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

namespace vc {

struct ProductHistory
{
    QString search;         // the text as searched (trimmed)
    // The tries, product by product (in the order of each product's first try), each product's oldest first,
    // with the addresses a failed comparison found different (expected and read). Without the EEPROM image.
    QList<ResultRow> tries;
    int products = 0;
    // More tries matched than the limit: the newest ones are listed.
    bool truncated = false;
    // What the source cannot tell (a folder of record files names no failed step); empty for a database.
    QString note;
};

// At most limit tries (the newest of them). An empty search finds nothing.
std::optional<ProductHistory> queryProductHistory(QSqlDatabase &db, const QString &search, int limit,
                                                  QString *error);

// The tries of one product out of a history (those sharing its effective product key), in order.
QList<ResultRow> triesOfProduct(const ProductHistory &history, const QString &productKey);
// The products of a history, in the order they are listed.
QStringList productsOf(const ProductHistory &history);

} // namespace vc

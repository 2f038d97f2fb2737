#pragma once
// A product's history as Quality reads it: the texts of its tries and of the addresses a comparison found
// different, as the dashboard's history list shows them, and the one-page PDF report of one product.

#include "production/db/ProductHistory.h"

#include <QString>
#include <QStringList>

namespace vc::stats {

// The history list: its header and one row of texts per try.
QStringList historyHeader();
QStringList historyCells(const ResultRow &row);
// "Address 012: expected 5, read 7".
QString mismatchText(const ResultRow::Mismatch &mismatch);
// What names a product: "Order 0010230001, TO TO100001, MXC.DV22" on the line, "Board 0314101316231232,
// CONTROLLER" at a station.
QString productTitle(const ResultRow &anyTry);
// "Product Order ..., 3 tries, last PASS".
QString productLine(const QList<ResultRow> &tries);
// Above the list: "3 tries of 1 product for "MXC.DV22"", "No product found for ...", and when the list is cut,
// that the newest ones are listed.
QString historyCaption(const ProductHistory &history, int limit);

// Writes the history of one product (its tries, oldest first) as a one-page PDF: the product, then each try
// with its time, line, PC, result, failed step, cause, message, test time and firmware, and the addresses
// that differed. Tries that do not fit on the page are counted at its foot. false with *error when the file
// cannot be written.
bool writeHistoryPdf(const QString &path, const QList<ResultRow> &tries, const QString &madeAt, QString *error);

} // namespace vc::stats

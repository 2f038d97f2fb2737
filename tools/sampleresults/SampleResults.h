#pragma once
// Made-up results of a few weeks of the line, for the demonstration and the documentation's pictures of the
// yield dashboard: two lines, three families, most products passing first time, the failed ones retested
// (mostly passing then) under the same product key, failures spread over the line's usual causes, the
// EEPROM comparisons failing on a few addresses more often than others. The same seed gives the same rows.

#include "production/db/ResultRecord.h"

#include <QDate>
#include <QList>
#include <QString>

namespace vc::samples {

// The results of the working days (Monday to Saturday) of the days days up to and including lastDay.
QList<ResultRow> sampleResults(QDate lastDay, int days, quint32 seed = 2026);

// Makes the results tables in the SQLite file at path when they are missing and inserts the rows, unless
// the results table has rows already (a demonstration fills it once; a real product's row is never mixed
// with a second batch of samples). A missing file with production.sql beside it is first made from that
// script, as the program makes its order database. *inserted: the rows written (0 when there were rows).
// false with *error when the file or a row could not be written.
bool writeSampleResults(const QString &path, const QList<ResultRow> &rows, int *inserted, QString *error);

} // namespace vc::samples

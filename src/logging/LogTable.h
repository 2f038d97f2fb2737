#pragma once
// A log file read back for its chart: the times of its lines and, for every column that holds numbers, the
// values. The file is read in pieces, so a file of hundreds of megabytes costs its values' memory and not
// its text's; progress is reported as it goes and a caller may stop the reading at any report.
//
// A line is skipped, and counted, when it is cut short or has more fields than the header, when its date
// or time cannot be read, or when it lies before the line above it (the chart needs its times in order).
// A cell that is not a number (a value shown as unknown) is no value: the line breaks there. A file whose
// first line is not a log file's header is refused with a message that says so.

#include "charts/TrendData.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vc {

struct LogTable
{
    QList<trend::Column> columns; // the columns that hold numbers, in the file's order
    trend::TrendTable samples;
    bool dayNumbers = false;      // "Day_007" lines of a remote logger's replay rather than dates
    qint64 lines = 0;             // data lines read into the table
    qint64 badLines = 0;          // data lines skipped
    QString error;                // not read: why
    bool cancelled = false;

    bool ok() const { return error.isEmpty() && !cancelled; }
    // The line under the chart: how many lines were skipped; empty when none.
    QString skippedNote() const;
    // "Day_003 14:00:10" or "2024/03/05 14:00:10".
    QString timeText(qint64 ms) const;
};

// done and total in bytes; returning false stops the reading (the result is then cancelled).
using LogReadProgress = std::function<bool(qint64 done, qint64 total)>;

LogTable readLogTable(const QString &path, const LogReadProgress &progress = {});

} // namespace vc

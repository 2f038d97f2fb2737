#pragma once
// Counting production record files: passes, fails and the average test time of the passed products.
// A line's history holds tens of thousands of records of about 12 KB each, almost all of it the EEPROM
// block; the counts need only the few lines of the first "[PRODUCTDATA]" section, so a record is read
// only as far as the end of that section.

#include "production/db/ResultRecord.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace vc::stats {

// The two values the counts use, as the private-profile functions would read them from the record.
struct ProductData
{
    QString testResult; // "TEST RESULT", "0" when missing
    QString testTime;   // "TestTijd", "0" when missing
};

// Reads the product section of one record; nothing when the file cannot be read.
std::optional<ProductData> readProductData(const QString &path);

// Reads one record file whole, product section and EEPROM block, as a row of the results table; nothing,
// with *reason, when the file is not a record that row can be made from. The file name is the record's own
// ("FAIL_" + serial number + "_" + code + ".txt"); the serial number and code come from the product section,
// and from the name where the section lacks them. The line's records and the board stations' (which name
// their line in PRODUCTIONLINE) are both read:
//   - family: the code's family ("DV"), or the station ("BOOSTER", "CONTROLLER") of a station record;
//   - end time: the time the serial number stands for (the line's yyyyMMddHHmmss + hundredths, a station's
//     line number + yyMMddHHmmss + hundredths), or the file's time when the number is not one of those;
//   - product: the order and TO number of a line record (its retests share them), the serial number of a
//     board;
//   - no fail step or cause: a record does not say why a product failed.
std::optional<ResultRow> readRecordResult(const QString &path, QString *reason);

struct Tally
{
    int passes = 0;
    int fails = 0;
    // Records that could not be read, or passed with a test time that is not a number: neither counted.
    int skipped = 0;
    // Summed in single precision, as the line's reports always were: the average's text depends on it.
    float timeSum = 0;

    bool hasAverage() const { return passes > 0; }
    float average() const { return passes > 0 ? timeSum / float(passes) : 0.0f; }
};

// Adds one record to the tally.
void count(const QString &path, Tally &tally);

// Counts the named files of a folder in order. progress (optional) is told how many are done; the run
// ends early, with what it counted so far, when cancel becomes true.
Tally countFiles(const QString &folder, const QStringList &names, const std::atomic_bool *cancel = nullptr,
                 const std::function<void(int done)> &progress = {});

// The average as the window shows it: the general text of the single-precision value (61 1/3 gives
// "61.3333320617676"), or noAverageText when nothing passed.
QString averageText(const Tally &tally);
inline constexpr const char *noAverageText = "-";

// The folder whose records the statistics count: the network record folder ("sServerLogfileDir" in the
// settings file, written for Windows) when the production database is in use. Without the database the
// line's records are in the local record folder, since the program's own folder holds none; a mode
// without a record folder lists the start folder.
QString recordFolder(bool databaseEnabled, const QString &settingsFile, const QString &localRecords,
                     const QString &startFolder);

} // namespace vc::stats

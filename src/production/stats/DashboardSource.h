#pragma once
// Where the dashboard page gets its figures: the results database (the server aggregates, on a worker
// thread with a connection of its own), or a folder of record files with no database (the files are read on a
// worker thread, with progress and cancel, by the same reader the statistics buttons use, and aggregated the
// same way). The page awaits each answer; the window thread never blocks on a query or a file.

#include "common/OpScope.h"
#include "production/db/DashboardQueries.h"
#include "production/db/WallBoardQueries.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace vc::stats {

// What importing a folder of record files into the results database did.
struct ImportSummary
{
    int imported = 0;     // new rows
    int alreadyThere = 0; // serial numbers the table had (an import run twice adds nothing)
    struct Skipped
    {
        QString file;   // the file's name
        QString reason; // why it could not be read as a record
    };
    QList<Skipped> skipped;
};

template <typename T>
struct SourceReply
{
    bool ok = false;
    bool cancelled = false;
    QString error; // the driver's text, or the folder's problem
    T value{};
};

class DashboardSource
{
public:
    virtual ~DashboardSource() = default;
    // One line above the charts: "Database: PostgreSQL velocon@db01/results" or "Folder: /path (1234 files)".
    virtual QString description() const = 0;
    // Whether the product table can open record files: the folder they are in, empty when unknown.
    virtual QString recordFolder() const = 0;

    virtual QCoro::Task<SourceReply<DashboardData>> load(ResultFilter filter, StopToken stop) = 0;
    virtual QCoro::Task<SourceReply<QList<ResultRow>>> results(ResultFilter filter, ChartSelection selection,
                                                               int limit, StopToken stop) = 0;
    virtual QCoro::Task<SourceReply<QStringList>> families(StopToken stop) = 0;
    virtual QCoro::Task<SourceReply<QList<int>>> lines(StopToken stop) = 0;
    // Reads every record file of folder into the results database, skipping the serial numbers it has.
    // canImport() is false for a source that is not a database (the page then hides its import button).
    virtual bool canImport() const = 0;
    virtual QCoro::Task<SourceReply<ImportSummary>> importFolder(QString folder, StopToken stop) = 0;

    // Today's figures per line and station for the wall board, counted as of now (the PC's local time).
    // A source without them answers with an error.
    virtual QCoro::Task<SourceReply<WallBoardData>> wallBoard(QDateTime now, StopToken stop);

    // Told how far a long read is (files read, of total); called on the window thread.
    std::function<void(int done, int total)> progress;
    // Why this source is the one read (the results mode looks in several places), shown after the
    // description; empty when there was no choice to explain.
    QString origin;
};

} // namespace vc::stats

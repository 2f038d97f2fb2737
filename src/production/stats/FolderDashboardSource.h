#pragma once
// The dashboard over a folder of record files, with no database: the files are read on a thread of this
// source's own by the statistics' record reader (readRecordResult), with progress and cancel, into an
// in-memory SQLite database with the results tables, and the dashboard's SQL runs over that. The figures are
// therefore the same as those of a results database that holds the same records.
//
// The folder is read at the first request; each later request reads only the files that came since, and
// starts afresh when files went (a FAIL record replaced by its PASS). A stopped read keeps what it read:
// the next request goes on from there. Files that are not records are left out of the figures; the latest
// read's list of them is skippedFiles().

#include "production/stats/DashboardSource.h"

#include <memory>

namespace vc {
class Notifier;
}

namespace vc::stats {

namespace detail {
class SqlWorker;
struct FolderState;
}

class FolderDashboardSource : public DashboardSource
{
public:
    explicit FolderDashboardSource(const QString &folder);
    ~FolderDashboardSource() override;

    QString description() const override;
    QString recordFolder() const override { return m_folder; }

    QCoro::Task<SourceReply<DashboardData>> load(ResultFilter filter, StopToken stop) override;
    QCoro::Task<SourceReply<QList<ResultRow>>> results(ResultFilter filter, ChartSelection selection, int limit,
                                                       StopToken stop) override;
    QCoro::Task<SourceReply<QStringList>> families(StopToken stop) override;
    QCoro::Task<SourceReply<QList<int>>> lines(StopToken stop) override;
    bool canImport() const override { return false; }
    QCoro::Task<SourceReply<ImportSummary>> importFolder(QString folder, StopToken stop) override;
    QCoro::Task<SourceReply<WallBoardData>> wallBoard(QDateTime now, StopToken stop) override;

    // The files of the folder read as records so far, and those that could not be.
    int recordCount() const { return m_records; }
    int filesRead() const { return m_filesRead; }
    QList<ImportSummary::Skipped> skippedFiles() const { return m_skipped; }

private:
    // Brings the in-memory tables up to the folder, then runs job on them.
    template <typename T, typename Job>
    QCoro::Task<SourceReply<T>> ask(const Job &job, StopToken stop);

    QString m_folder;
    int m_records = 0;
    int m_filesRead = -1; // -1: not read yet
    QList<ImportSummary::Skipped> m_skipped;
    std::shared_ptr<detail::FolderState> m_state;
    std::unique_ptr<Notifier> m_done; // raised when a job of the worker has run
    std::unique_ptr<detail::SqlWorker> m_worker;
    // Last member: a request still waiting for its answer ends before the rest of this object goes.
    OpScope m_scope;
};

} // namespace vc::stats

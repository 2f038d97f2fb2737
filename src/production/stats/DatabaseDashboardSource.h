#pragma once
// The dashboard over the results database: every figure is worked out by the server (DashboardQueries.h)
// on a thread of this source's own, with a connection of its own, so the window thread only awaits the
// answers. Each answer is awaited on the program clock with the time limit of the database settings; a
// worker that does not answer in time is given up (it ends once its driver returns) and the next request
// starts a fresh one. A stopped request returns at once, cancelled; the worker's late answer is dropped.
//
// importFolder() reads the record files of a folder on the same worker, a few hundred per transaction,
// each batch a request of its own (so the time limit is that of one batch, progress is told between
// batches, and a stop ends the import after the batch that runs).

#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardSource.h"

#include <memory>

namespace vc {
class Notifier;
}

namespace vc::stats {

namespace detail {
class SqlWorker;
}

class DatabaseDashboardSource : public DashboardSource
{
public:
    // recordFolder: where the records behind the rows are (the network record folder), empty when unknown.
    explicit DatabaseDashboardSource(const ConnectionParams &params, const QString &recordFolder = {});
    ~DatabaseDashboardSource() override;

    QString description() const override;
    QString recordFolder() const override { return m_recordFolder; }

    QCoro::Task<SourceReply<DashboardData>> load(ResultFilter filter, StopToken stop) override;
    QCoro::Task<SourceReply<QList<ResultRow>>> results(ResultFilter filter, ChartSelection selection, int limit,
                                                       StopToken stop) override;
    QCoro::Task<SourceReply<QStringList>> families(StopToken stop) override;
    QCoro::Task<SourceReply<QList<int>>> lines(StopToken stop) override;
    bool canImport() const override { return true; }
    QCoro::Task<SourceReply<ImportSummary>> importFolder(QString folder, StopToken stop) override;
    QCoro::Task<SourceReply<WallBoardData>> wallBoard(QDateTime now, StopToken stop) override;

    // Record files per import transaction.
    static constexpr int kImportBatch = 250;

private:
    template <typename T, typename Job>
    QCoro::Task<SourceReply<T>> ask(const Job &job, StopToken stop);

    ConnectionParams m_params;
    QString m_recordFolder;
    std::unique_ptr<Notifier> m_done; // raised when a job of the worker has run
    std::unique_ptr<detail::SqlWorker> m_worker;
    // Last member: a request still waiting for its answer ends before the rest of this object goes.
    OpScope m_scope;
};

} // namespace vc::stats

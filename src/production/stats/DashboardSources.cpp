#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/FolderDashboardSource.h"

#include "common/Waits.h"
#include "production/stats/RecordStatistics.h"
#include "production/stats/SqlWorker.h"

#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace vc::stats {

using detail::SqlWorker;
using detail::WorkerContext;

namespace {

// One request's answer: filled in by the job on the worker thread, read on the window thread once done.
// Shared by both, so a job that ends after its asker gave up writes into memory that is still there.
template <typename T>
struct Pending
{
    std::atomic_bool done{false};
    std::atomic_bool cancel{false}; // the asker stopped: a job not yet begun does nothing, a long one ends early
    SourceReply<T> reply;
    // The folder source's read of the folder.
    int records = 0;
    int filesRead = 0;
    QList<ImportSummary::Skipped> skipped;
};

template <typename T>
SourceReply<T> cancelledReply()
{
    SourceReply<T> r;
    r.cancelled = true;
    r.error = QStringLiteral("cancelled");
    return r;
}

template <typename T>
SourceReply<T> failedReply(const QString &error)
{
    SourceReply<T> r;
    r.error = error;
    return r;
}

QStringList recordFiles(const QDir &dir)
{
    return dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

// Files read as rows, not yet in the database.
struct ReadBatch
{
    QList<ResultRow> rows;
    QStringList files; // of rows
    QList<ImportSummary::Skipped> skipped;
    int read = 0;      // names looked at (fewer than given when cancelled)
};

// Reads names as rows; files that are not records go into the skipped list. read is told after each file.
ReadBatch readBatch(const QDir &dir, const QStringList &names, const std::atomic_bool *cancel = nullptr,
                    const std::function<void(int)> &read = {})
{
    ReadBatch out;
    out.rows.reserve(names.size());
    for (const QString &name : names) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        QString reason;
        auto row = readRecordResult(dir.filePath(name), &reason);
        ++out.read;
        if (read)
            read(out.read);
        if (!row) {
            out.skipped.append({name, reason});
            continue;
        }
        out.rows.append(std::move(*row));
        out.files.append(name);
    }
    return out;
}

// Inserts the rows in one transaction (the caller's job runs on the connection's thread) and adds what
// happened to *summary; false with *error when the server refused (the transaction is then rolled back and
// the summary left as it was).
bool insertBatch(QSqlDatabase &db, const ReadBatch &batch, ImportSummary *summary, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    ResultInserter inserter(db);
    QList<ResultInserter::Outcome> outcomes;
    QStringList problems;
    if (!inserter.insertMany(batch.rows, &outcomes, error, &problems)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    ImportSummary done;
    done.skipped = batch.skipped;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        switch (outcomes[i]) {
        case ResultInserter::Outcome::Inserted:
            ++done.imported;
            break;
        case ResultInserter::Outcome::AlreadyThere:
            ++done.alreadyThere;
            break;
        case ResultInserter::Outcome::Failed:
            done.skipped.append({batch.files[i], problems[i]});
            break;
        }
    }
    summary->imported += done.imported;
    summary->alreadyThere += done.alreadyThere;
    summary->skipped += done.skipped;
    return true;
}

// The import's next batch, read by the thread pool while the worker inserts the one before. Used on the
// worker thread only.
struct ReadAhead
{
    QFuture<ReadBatch> next;
};

// The dashboard's requests, as jobs for the connection's thread.
auto dashboardJob(ResultFilter filter)
{
    return [filter](WorkerContext &c, SourceReply<DashboardData> &r) {
        if (auto d = queryDashboard(c.db, filter, &r.error)) {
            r.value = std::move(*d);
            r.ok = true;
        }
    };
}

auto resultsJob(ResultFilter filter, ChartSelection selection, int limit)
{
    return [filter, selection, limit](WorkerContext &c, SourceReply<QList<ResultRow>> &r) {
        if (auto rows = queryResults(c.db, filter, selection, limit, &r.error)) {
            r.value = std::move(*rows);
            r.ok = true;
        }
    };
}

auto familiesJob()
{
    return [](WorkerContext &c, SourceReply<QStringList> &r) {
        if (auto v = queryFamilies(c.db, &r.error)) {
            r.value = std::move(*v);
            r.ok = true;
        }
    };
}

auto linesJob()
{
    return [](WorkerContext &c, SourceReply<QList<int>> &r) {
        if (auto v = queryLines(c.db, &r.error)) {
            r.value = std::move(*v);
            r.ok = true;
        }
    };
}

auto wallBoardJob(QDateTime now)
{
    return [now](WorkerContext &c, SourceReply<WallBoardData> &r) {
        if (auto v = queryWallBoard(c.db, now, &r.error)) {
            r.value = std::move(*v);
            r.ok = true;
        }
    };
}

} // namespace

QCoro::Task<SourceReply<WallBoardData>> DashboardSource::wallBoard(QDateTime, StopToken)
{
    co_return failedReply<WallBoardData>(QStringLiteral("this source has no wall board figures"));
}

// --- the results database ---------------------------------------------------------------------------------

DatabaseDashboardSource::DatabaseDashboardSource(const ConnectionParams &params, const QString &recordFolder)
    : m_params(params), m_recordFolder(recordFolder), m_done(std::make_unique<Notifier>())
{
}

DatabaseDashboardSource::~DatabaseDashboardSource()
{
    m_scope.stop(OpScope::Mode::Now);
}

QString DatabaseDashboardSource::description() const
{
    if (m_params.driver == u"QSQLITE")
        return QStringLiteral("Database: SQLite %1").arg(m_params.databaseName);
    if (m_params.driver == u"QPSQL") {
        QString where = m_params.host;
        if (m_params.port > 0 && m_params.port != 5432)
            where += u':' + QString::number(m_params.port);
        return QStringLiteral("Database: PostgreSQL %1@%2/%3").arg(m_params.user, where, m_params.databaseName);
    }
    return QStringLiteral("Database: ODBC %1").arg(m_params.databaseName);
}

template <typename T, typename Job>
QCoro::Task<SourceReply<T>> DatabaseDashboardSource::ask(const Job &job, StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return cancelledReply<T>();
    if (!m_worker)
        m_worker = std::make_unique<SqlWorker>(m_params, m_done.get(), nullptr);
    SqlWorker *worker = m_worker.get();
    auto pending = std::make_shared<Pending<T>>();
    worker->post([pending, job](WorkerContext &c) {
        if (pending->cancel.load())
            pending->reply.cancelled = true;
        else if (!c.openError.isEmpty())
            pending->reply.error = c.openError;
        else
            job(c, pending->reply);
        pending->done.store(true, std::memory_order_release);
    });
    const Pending<T> *p = pending.get();
    const bool answered = co_await waitFor([p] { return p->done.load(std::memory_order_acquire); },
                                           m_params.timeoutMs, m_done.get(), stop, alive);
    if (alive.stopRequested()) {
        pending->cancel = true;
        co_return cancelledReply<T>(); // this source is going: nothing of it may be touched
    }
    if (answered)
        co_return std::move(pending->reply);
    pending->cancel = true;
    if (stop.stopRequested())
        co_return cancelledReply<T>();
    // Out of time: the worker is given up (it ends once its driver returns); the next request gets a new one.
    if (m_worker.get() == worker)
        m_worker.reset();
    co_return failedReply<T>(QStringLiteral("the database did not answer within %1 ms").arg(m_params.timeoutMs));
}

QCoro::Task<SourceReply<DashboardData>> DatabaseDashboardSource::load(ResultFilter filter, StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = dashboardJob(filter);
    co_return co_await ask<DashboardData>(job, stop);
}

QCoro::Task<SourceReply<QList<ResultRow>>> DatabaseDashboardSource::results(ResultFilter filter,
                                                                            ChartSelection selection, int limit,
                                                                            StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = resultsJob(filter, selection, limit);
    co_return co_await ask<QList<ResultRow>>(job, stop);
}

QCoro::Task<SourceReply<QStringList>> DatabaseDashboardSource::families(StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = familiesJob();
    co_return co_await ask<QStringList>(job, stop);
}

QCoro::Task<SourceReply<QList<int>>> DatabaseDashboardSource::lines(StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = linesJob();
    co_return co_await ask<QList<int>>(job, stop);
}

QCoro::Task<SourceReply<WallBoardData>> DatabaseDashboardSource::wallBoard(QDateTime now, StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = wallBoardJob(now);
    co_return co_await ask<WallBoardData>(job, stop);
}

QCoro::Task<SourceReply<ImportSummary>> DatabaseDashboardSource::importFolder(QString folder, StopToken stop)
{
    const StopToken alive = m_scope.token();
    // Named jobs: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto list = [folder](WorkerContext &c, SourceReply<QStringList> &r) {
        const QDir dir(folder);
        if (!dir.exists()) {
            r.error = QStringLiteral("the folder %1 is not there").arg(folder);
            return;
        }
        if (!ensureResultSchema(c.db, &r.error))
            return;
        r.value = recordFiles(dir);
        r.ok = true;
    };
    SourceReply<QStringList> listed = co_await ask<QStringList>(list, stop);
    if (alive.stopRequested())
        co_return cancelledReply<ImportSummary>();
    SourceReply<ImportSummary> out;
    if (!listed.ok) {
        out.error = listed.error;
        out.cancelled = listed.cancelled;
        co_return out;
    }
    const QStringList names = std::move(listed.value);
    const int total = int(names.size());
    if (progress)
        progress(0, total);
    // The server inserts one batch while the next one's files are read.
    auto ahead = std::make_shared<ReadAhead>();
    for (int at = 0; at < total; at += kImportBatch) {
        const QStringList batch = names.mid(at, kImportBatch);
        const QStringList following = names.mid(at + kImportBatch, kImportBatch);
        const auto insert = [folder, batch, following, ahead](WorkerContext &c, SourceReply<ImportSummary> &r) {
            const ReadBatch rows = ahead->next.isValid() ? ahead->next.result() : readBatch(QDir(folder), batch);
            ahead->next = following.isEmpty()
                              ? QFuture<ReadBatch>()
                              : QtConcurrent::run([folder, following] { return readBatch(QDir(folder), following); });
            r.ok = insertBatch(c.db, rows, &r.value, &r.error);
        };
        SourceReply<ImportSummary> done = co_await ask<ImportSummary>(insert, stop);
        if (alive.stopRequested())
            co_return cancelledReply<ImportSummary>();
        if (!done.ok) {
            out.error = done.error;
            out.cancelled = done.cancelled;
            co_return out;
        }
        out.value.imported += done.value.imported;
        out.value.alreadyThere += done.value.alreadyThere;
        out.value.skipped += done.value.skipped;
        if (progress)
            progress(std::min(total, at + kImportBatch), total);
    }
    out.ok = true;
    co_return out;
}

// --- a folder of record files -----------------------------------------------------------------------------

namespace detail {
// What the in-memory tables hold; used on the worker thread only.
struct FolderState
{
    bool schemaMade = false;
    QSet<QString> seen; // files read, records or not
    int records = 0;
    QHash<QString, QString> skipped; // file -> reason
};
} // namespace detail

namespace {

// Brings the tables up to the folder: reads the files that came since the last time, or all of them
// afresh when files went. false with the reply's error when the tables cannot be made or filled, or
// cancelled when the asker stopped (what was read by then stays read).
template <typename T>
bool syncFolder(WorkerContext &c, detail::FolderState &state, const QString &folder, Pending<T> &pending)
{
    SourceReply<T> &r = pending.reply;
    if (!state.schemaMade) {
        if (!ensureResultSchema(c.db, &r.error))
            return false;
        state.schemaMade = true;
    }
    const QDir dir(folder);
    if (!dir.exists()) {
        r.error = QStringLiteral("the folder %1 is not there").arg(folder);
        return false;
    }
    const QStringList names = recordFiles(dir);
    const QSet<QString> present(names.begin(), names.end());
    bool gone = false;
    for (const QString &s : std::as_const(state.seen))
        gone = gone || !present.contains(s);
    if (gone) {
        QSqlQuery q(c.db);
        for (const char *table : {"result_mismatch", "result_eeprom", "results"}) {
            if (!q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)))) {
                r.error = q.lastError().text();
                return false;
            }
        }
        state = detail::FolderState{true, {}, 0, {}};
    }
    QStringList fresh;
    for (const QString &name : names)
        if (!state.seen.contains(name))
            fresh.append(name);
    const int total = int(fresh.size());
    int read = 0;
    const auto tell = [&](int n) {
        read = n;
        // Every file would flood the window thread; a step of 64 is smooth enough.
        if (n % 64 == 0 || n == total)
            c.progress(n, total);
    };
    const ReadBatch batch = readBatch(dir, fresh, &pending.cancel, tell);
    ImportSummary summary;
    if (!insertBatch(c.db, batch, &summary, &r.error))
        return false;
    for (int i = 0; i < read; ++i)
        state.seen.insert(fresh[i]);
    for (const ImportSummary::Skipped &s : std::as_const(summary.skipped))
        state.skipped.insert(s.file, s.reason);
    state.records += summary.imported;
    pending.records = state.records;
    pending.filesRead = int(state.seen.size());
    for (auto it = state.skipped.cbegin(); it != state.skipped.cend(); ++it)
        pending.skipped.append({it.key(), it.value()});
    std::sort(pending.skipped.begin(), pending.skipped.end(),
              [](const auto &a, const auto &b) { return a.file < b.file; });
    if (pending.cancel.load()) {
        r.cancelled = true;
        r.error = QStringLiteral("cancelled");
        return false;
    }
    return true;
}

} // namespace

FolderDashboardSource::FolderDashboardSource(const QString &folder)
    : m_folder(folder), m_state(std::make_shared<detail::FolderState>()), m_done(std::make_unique<Notifier>())
{
    m_worker = std::make_unique<SqlWorker>(ConnectionParams::of(QStringLiteral("QSQLITE"), QStringLiteral(":memory:")),
                                           m_done.get(), [this](int done, int total) {
                                               if (progress)
                                                   progress(done, total);
                                           });
}

FolderDashboardSource::~FolderDashboardSource()
{
    m_scope.stop(OpScope::Mode::Now);
}

QString FolderDashboardSource::description() const
{
    // What was read, not what the folder holds: a folder of which nothing is read yet says so.
    const QString folder = QDir::toNativeSeparators(m_folder);
    if (m_filesRead < 0)
        return QStringLiteral("Folder: %1 (not read yet)").arg(folder);
    if (m_skipped.isEmpty())
        return QStringLiteral("Folder: %1 (%2 files read)").arg(folder).arg(m_filesRead);
    return QStringLiteral("Folder: %1 (%2 files read, %3 not records)")
        .arg(folder)
        .arg(m_filesRead)
        .arg(m_skipped.size());
}

template <typename T, typename Job>
QCoro::Task<SourceReply<T>> FolderDashboardSource::ask(const Job &job, StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return cancelledReply<T>();
    auto pending = std::make_shared<Pending<T>>();
    m_worker->post([pending, state = m_state, folder = m_folder, job](WorkerContext &c) {
        if (pending->cancel.load())
            pending->reply.cancelled = true;
        else if (!c.openError.isEmpty())
            pending->reply.error = c.openError;
        else if (syncFolder(c, *state, folder, *pending))
            job(c, pending->reply);
        pending->done.store(true, std::memory_order_release);
    });
    const Pending<T> *p = pending.get();
    // No time limit: the files take as long as they take, with progress, until the operator cancels.
    constexpr qint64 kNoLimitMs = qint64(365) * 24 * 3600 * 1000;
    const bool answered = co_await waitFor([p] { return p->done.load(std::memory_order_acquire); }, kNoLimitMs,
                                           m_done.get(), stop, alive);
    if (alive.stopRequested() || !answered) {
        pending->cancel = true;
        co_return cancelledReply<T>();
    }
    if (!pending->reply.cancelled) {
        m_records = pending->records;
        m_filesRead = pending->filesRead;
        m_skipped = pending->skipped;
    }
    co_return std::move(pending->reply);
}

QCoro::Task<SourceReply<DashboardData>> FolderDashboardSource::load(ResultFilter filter, StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = dashboardJob(filter);
    co_return co_await ask<DashboardData>(job, stop);
}

QCoro::Task<SourceReply<QList<ResultRow>>> FolderDashboardSource::results(ResultFilter filter,
                                                                          ChartSelection selection, int limit,
                                                                          StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = resultsJob(filter, selection, limit);
    co_return co_await ask<QList<ResultRow>>(job, stop);
}

QCoro::Task<SourceReply<QStringList>> FolderDashboardSource::families(StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = familiesJob();
    co_return co_await ask<QStringList>(job, stop);
}

QCoro::Task<SourceReply<QList<int>>> FolderDashboardSource::lines(StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = linesJob();
    co_return co_await ask<QList<int>>(job, stop);
}

QCoro::Task<SourceReply<WallBoardData>> FolderDashboardSource::wallBoard(QDateTime now, StopToken stop)
{
    // A named job: GCC 12 may destroy a temporary of a co_await expression twice.
    const auto job = wallBoardJob(now);
    co_return co_await ask<WallBoardData>(job, stop);
}

QCoro::Task<SourceReply<ImportSummary>> FolderDashboardSource::importFolder(QString, StopToken)
{
    co_return failedReply<ImportSummary>(QStringLiteral("a folder of records is not a database to import into"));
}

} // namespace vc::stats

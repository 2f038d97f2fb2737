#pragma once
// A thread with one database connection of its own, for the dashboard's sources: jobs run there one after
// the other, in the order posted, and tell the window thread through done() and progress(). The connection
// is opened by the first job and lives as long as the thread.
//
// Dropping a worker never waits for it: the job it runs ends on its own (a query in the driver cannot be
// broken off from outside), then the thread closes its connection and goes. What a job fills in must
// therefore be owned by the job (a shared reply), never by the object that posted it.

#include "production/db/DatabaseSettings.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QThread;

namespace vc {
class Notifier;
}

namespace vc::stats::detail {

// What a job gets on the worker thread.
struct WorkerContext
{
    QSqlDatabase db;           // open unless openError says why not
    QString openError;
    std::function<void(int done, int total)> progress; // told on the window thread
};

class SqlWorkerHost;

class SqlWorker
{
public:
    using Job = std::function<void(WorkerContext &)>;

    // done is raised (on its thread, the window thread) after every job; progress is called there when a
    // job reports how far it is. Both belong to the worker's owner and outlive the worker.
    SqlWorker(const ConnectionParams &params, Notifier *done, std::function<void(int done, int total)> progress);
    ~SqlWorker();
    SqlWorker(const SqlWorker &) = delete;
    SqlWorker &operator=(const SqlWorker &) = delete;

    // Runs job on the worker thread after the jobs posted before; done is notified when it has run.
    void post(Job job);

private:
    QThread *m_thread = nullptr;
    SqlWorkerHost *m_host = nullptr;
    Notifier *m_done = nullptr;
};

// Lives on the worker thread.
class SqlWorkerHost : public QObject
{
    Q_OBJECT
public:
    SqlWorkerHost(const ConnectionParams &params, const QString &connectionName);
    ~SqlWorkerHost() override;
    void run(const SqlWorker::Job &job);

Q_SIGNALS:
    void jobDone();
    void progressed(int done, int total);

private:
    ConnectionParams m_params;
    QString m_name;
};

} // namespace vc::stats::detail

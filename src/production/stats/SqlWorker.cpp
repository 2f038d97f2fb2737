/*
 * Runs database jobs one at a time on a thread that owns its own connection, and reports back to
 * the owner's thread. SqlWorker is the owner's handle: it starts the thread and posts jobs into
 * its event queue. SqlWorkerHost lives on that thread, opens the connection when a job needs it,
 * and closes it when it is destroyed there. Signals going back are queued, so dropping the handle
 * needs no wait.
 */
#include "production/stats/SqlWorker.h"

#include "common/Waits.h"

#include <QFileInfo>
#include <QSqlError>
#include <QThread>

#include <atomic>

namespace vc::stats::detail {

namespace {
// Raised before use, so the first connection name ends in 1. A dropped worker may still hold its
// connection while a new one starts, so names must differ.
std::atomic<int> g_serial{0};
}

SqlWorkerHost::SqlWorkerHost(const ConnectionParams &params, const QString &connectionName)
    : m_params(params), m_name(connectionName)
{
}

SqlWorkerHost::~SqlWorkerHost()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // This handle must leave scope before removeDatabase, which expects no QSqlDatabase still
        // using the connection.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void SqlWorkerHost::run(const SqlWorker::Job &job)
{
    WorkerContext c;
    if (!QSqlDatabase::contains(m_name)) {
        c.db = QSqlDatabase::addDatabase(m_params.driver, m_name);
        if (c.db.isValid()) {
            c.db.setDatabaseName(m_params.databaseName);
            c.db.setHostName(m_params.host);
            c.db.setPort(m_params.port);
            c.db.setUserName(m_params.user);
            c.db.setPassword(m_params.password);
            c.db.setConnectOptions(m_params.connectOptions);
        }
    } else {
        // The false keeps Qt from opening the connection itself, so the file check below comes
        // first. A job after a failed open tries again here.
        c.db = QSqlDatabase::database(m_name, false);
    }
    if (!c.db.isValid()) {
        c.openError = QStringLiteral("the database driver %1 is not installed").arg(m_params.driver);
    } else if (!c.db.isOpen()) {
        // An SQLite file that is not there would be made empty: the results database is somebody's, not ours.
        const bool memory = m_params.databaseName == u":memory:";
        if (m_params.driver == u"QSQLITE" && !memory && !QFileInfo::exists(m_params.databaseName))
            c.openError = QStringLiteral("the database file %1 is not there").arg(m_params.databaseName);
        else if (!c.db.open())
            c.openError = c.db.lastError().text();
    }
    c.progress = [this](int done, int total) { Q_EMIT progressed(done, total); };
    // The job runs even with openError set, so it has to check that before using db.
    job(c);
    Q_EMIT jobDone();
}

SqlWorker::SqlWorker(const ConnectionParams &params, Notifier *done, std::function<void(int, int)> progress)
    : m_done(done)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("dashboard database"));
    m_host = new SqlWorkerHost(params, QStringLiteral("velocon-dashboard-%1").arg(++g_serial));
    // Queued to the owner's notifier: a call posted when the owner is gone dies with the notifier.
    QObject::connect(m_host, &SqlWorkerHost::jobDone, done, &Notifier::notify, Qt::QueuedConnection);
    QObject::connect(m_host, &SqlWorkerHost::progressed, done, [progress](int n, int total) {
        if (progress)
            progress(n, total);
    }, Qt::QueuedConnection);
    m_host->moveToThread(m_thread);
    // On finishing, the host is deleted on its own thread, where its connection was made and must
    // be closed.
    QObject::connect(m_thread, &QThread::finished, m_host, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

SqlWorker::~SqlWorker()
{
    // The job it runs may end long after: it tells nobody.
    QObject::disconnect(m_host, nullptr, m_done, nullptr);
    m_thread->quit();
}

void SqlWorker::post(Job job)
{
    SqlWorkerHost *host = m_host;
    // Captures the host, not this, because the job may run after the SqlWorker is gone.
    QMetaObject::invokeMethod(host, [host, job = std::move(job)] { host->run(job); }, Qt::QueuedConnection);
}

} // namespace vc::stats::detail

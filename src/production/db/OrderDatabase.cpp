/*
 * Runs order queries on a worker thread and hands the answers to coroutines on the owner's thread,
 * so that a blocking driver does not hold up the caller. A query passes through ensureOpen and
 * then request, which queues a call to the worker and waits until deliver stores the reply under
 * the request's id or the time limit runs out. A worker that is too late is abandoned together
 * with its thread, and the next request starts a new one with its own connection. Changing the
 * connection or the settings error gives up the current worker too. The functions at the end apply
 * the settings and build a missing SQLite file from a script, blocking on the calling thread.
 */
#include "production/db/OrderDatabase.h"

#include "common/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>

namespace vc {

// Lives on its own thread and holds that thread's one connection. Everything here may block.
class OrderDbWorker : public QObject
{
    Q_OBJECT
public:
    // Runs on the creating thread, so it only stores the values. A Qt SQL connection belongs to
    // the thread that made it, which is why it is first added in openDb, called from handle.
    OrderDbWorker(const ConnectionParams &params, const QString &connectionName)
        : m_params(params), m_name(connectionName)
    {
    }
    // startWorker ties deleteLater to the end of the thread, so the connection is closed on the
    // thread that opened it.
    ~OrderDbWorker() override { close(); }

    // Answers each call with one replied signal, on failure as well. With openOnly it stops once
    // the connection is open, which is how ensureOpen tests it.
    void handle(quint64 id, bool openOnly, const QString &sql, const QVariantList &values)
    {
        DbReply reply;
        if (!openDb(&reply.error, &reply.fault)) {
            Q_EMIT replied(id, reply);
            return;
        }
        if (openOnly) {
            reply.ok = true;
            Q_EMIT replied(id, reply);
            return;
        }
        {
            // The query lives in a block of its own because it must be gone before close() removes
            // the connection. The false keeps Qt from opening the connection by itself; openDb has
            // done that.
            QSqlQuery q(QSqlDatabase::database(m_name, false));
            // Has to be set before the statement runs; the rows are read once, first to last, so
            // the driver need not keep them.
            q.setForwardOnly(true);
            reply.ok = q.prepare(sql);
            if (reply.ok) {
                for (const QVariant &v : values)
                    q.addBindValue(v);
                reply.ok = q.exec();
            }
            if (reply.ok) {
                // Every value is handed over as text, and an SQL NULL arrives as an empty string.
                const int columns = q.record().count();
                while (q.next()) {
                    QStringList row;
                    for (int c = 0; c < columns; ++c)
                        row.append(q.value(c).toString());
                    reply.rows.append(row);
                }
                // A connection lost in the middle of the rows shows here rather than in exec().
                if (q.lastError().isValid()) {
                    reply.ok = false;
                    // Rows read before the break are dropped, so a failed reply does not pass for
                    // a short but complete answer.
                    reply.rows.clear();
                }
            }
            if (!reply.ok) {
                reply.error = q.lastError().text();
                reply.fault = DbReply::Fault::Server;
            }
        }
        // After an error the connection may be half gone (server restarted, network cut): start afresh.
        if (!reply.ok)
            close();
        Q_EMIT replied(id, reply);
    }

Q_SIGNALS:
    void replied(quint64 id, vc::DbReply reply);

private:
    bool openDb(QString *error, DbReply::Fault *fault)
    {
        if (QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen())
            return true;
        // A failed open leaves the name registered, as handle then returns without closing. The
        // next attempt takes that entry up again instead of adding the same name twice.
        QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                         : QSqlDatabase::addDatabase(m_params.driver, m_name);
        if (!db.isValid()) {
            *error = QStringLiteral("the database driver %1 is not installed").arg(m_params.driver);
            *fault = DbReply::Fault::Driver;
            return false;
        }
        db.setDatabaseName(m_params.databaseName);
        db.setHostName(m_params.host);
        db.setPort(m_params.port);
        db.setUserName(m_params.user);
        db.setPassword(m_params.password);
        db.setConnectOptions(m_params.connectOptions);
        // Caught before open() so that the fault is Settings and the text names the file. Without
        // the read-only option SQLite would create an empty database here.
        if (m_params.driver == u"QSQLITE" && !QFileInfo::exists(m_params.databaseName)) {
            *error = QStringLiteral("the database file %1 is not there").arg(m_params.databaseName);
            *fault = DbReply::Fault::Settings;
            return false;
        }
        if (db.open())
            return true;
        *error = db.lastError().text();
        *fault = DbReply::Fault::Server;
        return false;
    }

    void close()
    {
        // May be called when nothing was opened, or twice in a row, as after a failed query
        // followed by the destructor.
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            // The handle must go out of scope before removeDatabase, or Qt still counts the
            // connection as in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    ConnectionParams m_params;
    QString m_name;
};

namespace {
// Connection names are shared by the whole process. A fresh number for each worker and each build
// keeps a new worker apart from an abandoned one that still holds its connection.
std::atomic<int> g_connectionSerial{0};

// The sentence for the operator. The driver's own wording is left to the log, which the sentence
// points to.
QString reasonFor(DbReply::Fault fault)
{
    switch (fault) {
    case DbReply::Fault::Settings:
        return QStringLiteral("The [Database] settings in setings.ini were refused (details in %1).")
            .arg(QLatin1StringView(DiagnosticLog::kFileName));
    case DbReply::Fault::Driver:
        return QStringLiteral("The database driver is not installed (details in %1).")
            .arg(QLatin1StringView(DiagnosticLog::kFileName));
    case DbReply::Fault::TimeLimit:
        return QStringLiteral("The database did not answer in time (details in %1).")
            .arg(QLatin1StringView(DiagnosticLog::kFileName));
    case DbReply::Fault::None:
    case DbReply::Fault::Server:
        break;
    }
    return QStringLiteral("The database server reported an error (details in %1).")
        .arg(QLatin1StringView(DiagnosticLog::kFileName));
}

// The callers look at their stop tokens before the reply, so this text is not reported as a
// database error.
DbReply stoppedReply()
{
    DbReply r;
    r.error = QStringLiteral("stopped");
    return r;
}

// A lookup its owner stopped, or one whose database is going: nothing to tell the operator or the log, and
// nothing of the database may be read.
LookupResult stoppedResult(const QString &detail)
{
    LookupResult r;
    r.status = LookupResult::Status::Failed;
    r.detail = detail;
    return r;
}

} // namespace

// Writes a log line on each call, so a failed lookup should come through here once. It reads
// m_params, so callers must first make sure that this object still exists.
LookupResult OrderDatabase::failed(const DbReply &reply) const
{
    LookupResult r;
    r.status = LookupResult::Status::Failed;
    r.detail = reply.error;
    r.reason = reasonFor(reply.fault);
    // The connection by its fields: an ODBC connection string carries the password.
    const QString where = m_params.driver.isEmpty() ? QStringLiteral("no connection") : describeConnection(m_params);
    diagnose(u"database", QStringLiteral("%1: %2").arg(where, reply.error));
    return r;
}

OrderDatabase::OrderDatabase(QObject *parent) : QObject(parent)
{
    // Lets a DbReply travel in the queued signal from the worker's thread.
    qRegisterMetaType<vc::DbReply>();
}

OrderDatabase::~OrderDatabase()
{
    // Moves the current worker, if there is one, to the abandoned list, so the loop below covers
    // it as well.
    abandonWorker();
    // A worker stuck in its driver cannot be stopped from outside; give it a moment to end, then leave it to
    // the end of the process instead of destroying a running thread.
    for (QThread *t : std::as_const(m_abandoned)) {
        // This loop takes over deleting the threads, so the finished handler set in abandonWorker
        // is cut off first.
        t->disconnect(this);
        // The wait is per thread: three stuck workers hold up the destructor for about 600 ms.
        if (t->wait(200))
            delete t;
        else
            qWarning("production database: a request still blocks in the driver at exit");
    }
}

void OrderDatabase::setConnection(const ConnectionParams &params)
{
    // The old worker keeps its own copy of the old parameters, so it has to go; the next request
    // starts one with the new ones.
    abandonWorker();
    m_params = params;
    m_settingsError.clear();
}

void OrderDatabase::setSettingsError(const QString &error)
{
    abandonWorker();
    // ensureOpen refuses each lookup with this text until setConnection clears it.
    m_settingsError = error;
}

int OrderDatabase::abandonedWorkers() const
{
    return int(m_abandoned.size());
}

void OrderDatabase::startWorker()
{
    // Has no parent, because a thread stuck in its driver may outlive this object.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("order database"));
    const QString name = QStringLiteral("velocon-orders-%1").arg(++g_connectionSerial);
    m_worker = new OrderDbWorker(m_params, name);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The two objects live on different threads, so the signal is queued and deliver runs on this
    // object's thread; m_pending needs no lock.
    connect(m_worker, &OrderDbWorker::replied, this, &OrderDatabase::deliver);
    m_thread->start();
}

void OrderDatabase::abandonWorker()
{
    m_connected = false;
    if (!m_thread)
        return;
    QThread *t = m_thread;
    // Replies the old worker emits from here on go nowhere. This has to happen while m_worker
    // still points to it.
    disconnect(m_worker, nullptr, this, nullptr);
    // Requests still waiting for this worker would otherwise sit out their whole time limit.
    for (auto &[id, pending] : m_pending) {
        // Requests already answered keep their reply. The entries stay in the map, since each
        // request removes its own when it resumes.
        if (!pending->done) {
            pending->reply = DbReply{false, DbReply::Fault::Server, QStringLiteral("the connection was given up"), {}};
            pending->done = true;
        }
    }
    m_replies.notify();
    m_thread = nullptr;
    m_worker = nullptr;
    t->quit();
    // Ends as soon as the request it is blocked in returns.
    m_abandoned.append(t);
    // With this object as context the handler runs on its thread, so the list is changed from one
    // thread only.
    connect(t, &QThread::finished, this, [this, t] {
        m_abandoned.removeOne(t);
        t->deleteLater();
    });
    // The thread may have ended before the connect above, in which case the handler would not run.
    if (t->isFinished()) {
        m_abandoned.removeOne(t);
        t->deleteLater();
    }
}

void OrderDatabase::deliver(quint64 id, const DbReply &reply)
{
    const auto it = m_pending.find(id);
    // The request was stopped or timed out and has removed its entry, so its late reply is
    // dropped.
    if (it == m_pending.end())
        return;
    it->second->reply = reply;
    it->second->done = true;
    m_replies.notify();
}

QCoro::Task<DbReply> OrderDatabase::request(bool openOnly, QString sql, QVariantList values, StopToken stop)
{
    // Taken as a local copy before the first wait: once this object is destroyed, m_scope can no
    // longer be asked.
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return stoppedReply();
    if (!m_worker)
        startWorker();
    const quint64 id = m_nextId++;
    // Shared between the map and this coroutine, so the pointer used in the wait below stays valid
    // even when the map is gone.
    auto pending = std::make_shared<Pending>();
    m_pending[id] = pending;
    OrderDbWorker *worker = m_worker;
    // The call waits in the worker thread's queue, and the worker handles one request at a time.
    QMetaObject::invokeMethod(
        worker, [worker, id, openOnly, sql, values] { worker->handle(id, openOnly, sql, values); },
        Qt::QueuedConnection);

    const Pending *p = pending.get();
    // The limit counts from queueing, so time spent behind earlier requests is included. Opening
    // is a request of its own: with 5000 ms, a query that must first connect can take up to about
    // 10 seconds.
    const bool answered = co_await waitFor([p] { return p->done; }, m_params.timeoutMs, &m_replies, stop, alive);
    if (alive.stopRequested())
        co_return stoppedReply(); // this object is going: nothing of it may be touched
    m_pending.erase(id);
    if (answered)
        co_return pending->reply;
    // The owner of the lookup is gone; the worker's reply is dropped when it comes, and the worker stays.
    if (stop.stopRequested())
        co_return stoppedReply();
    // Another timed-out request or a new connection may have replaced the worker during the wait;
    // the new one must not be given up for the old one's delay. Giving up the worker also ends the
    // other requests waiting for it.
    if (worker == m_worker)
        abandonWorker();
    DbReply late;
    late.fault = DbReply::Fault::TimeLimit;
    late.error = QStringLiteral("no answer within %1 ms").arg(m_params.timeoutMs);
    co_return late;
}

// Fills *failure whenever it returns false. The pointer must stay valid across the wait; open and
// query keep the reply in their own frames.
QCoro::Task<bool> OrderDatabase::ensureOpen(DbReply *failure, StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (!m_settingsError.isEmpty()) {
        failure->error = m_settingsError;
        failure->fault = DbReply::Fault::Settings;
        co_return false;
    }
    // Only this side's memory of the last outcome: a connection cut in the meantime shows up as a
    // failing query, and the lookup after that reconnects.
    if (m_connected && m_worker)
        co_return true;
    auto task = request(true, QString(), QVariantList(), stop);
    const DbReply reply = co_await task;
    // Returns before m_connected is written, as this object may be gone. After a mere stop the
    // next call asks again, and the worker answers at once if its connection is open.
    if (alive.stopRequested() || stop.stopRequested()) {
        *failure = reply;
        co_return false;
    }
    m_connected = reply.ok;
    if (!reply.ok)
        *failure = reply;
    co_return reply.ok;
}

QCoro::Task<LookupResult> OrderDatabase::open(StopToken stop)
{
    const StopToken alive = m_scope.token();
    DbReply failure;
    auto task = ensureOpen(&failure, stop);
    const bool ok = co_await task;
    // Must come before failed(), which reads members and writes to the log.
    if (alive.stopRequested() || stop.stopRequested())
        co_return stoppedResult(failure.error);
    LookupResult r;
    if (!ok)
        r = failed(failure);
    co_return r;
}

QCoro::Task<LookupResult> OrderDatabase::query(QString sql, QVariantList values, StopToken stop)
{
    const StopToken alive = m_scope.token();
    DbReply failure;
    auto opening = ensureOpen(&failure, stop);
    const bool opened = co_await opening;
    if (alive.stopRequested() || stop.stopRequested())
        co_return stoppedResult(failure.error);
    if (!opened)
        co_return failed(failure);
    auto task = request(false, sql, values, stop);
    const DbReply reply = co_await task;
    if (alive.stopRequested() || stop.stopRequested())
        co_return stoppedResult(reply.error);
    if (!reply.ok) {
        m_connected = false; // the worker closed its connection
        co_return failed(reply);
    }
    LookupResult r;
    r.rows = reply.rows;
    // An answer without rows is a result of its own, not a failure.
    r.status = r.rows.isEmpty() ? LookupResult::Status::NotFound : LookupResult::Status::Found;
    co_return r;
}

QCoro::Task<LookupResult> OrderDatabase::lookup(QString orderNumber, QString characteristic, StopToken stop)
{
    // Returns before a worker is started, so a disabled database is not contacted.
    if (!m_enabled) {
        LookupResult r;
        r.status = LookupResult::Status::Disabled;
        co_return r;
    }
    const QString sql = QLatin1StringView(kLookupSql);
    // Bound by position, so the order must match the placeholders in kLookupSql.
    const QVariantList values{orderNumber, characteristic};
    auto task = query(sql, values, stop);
    co_return co_await task;
}

// In the other modes lookup answers Disabled, and configureOrderDatabase does not build an SQLite
// file.
bool lookupsEnabledInMode(int operatingMode)
{
    return operatingMode == 9 || operatingMode == 10 || operatingMode == 15;
}

// Returns an empty string on success, otherwise the same text it has given to setSettingsError.
QString configureOrderDatabase(OrderDatabase &db, const QString &iniFolder, int operatingMode)
{
    db.setEnabled(lookupsEnabledInMode(operatingMode));
    QString error;
    std::optional<ConnectionParams> params;
    const std::optional<DatabaseSettings> settings =
        DatabaseSettings::read(QDir(iniFolder).absoluteFilePath(QStringLiteral("setings.ini")), iniFolder, &error);
    // The order of the tests matters: the build is reached only for SQLite with lookups enabled,
    // so the other cases leave the disk alone. When it fails, params stays empty and error holds
    // the reason.
    if (settings && (settings->kind != DatabaseSettings::Kind::Sqlite || !db.isEnabled()
                     || ensureSqliteDatabase(settings->sqliteFile, settings->sqliteScript, &error)))
        params = connectionParams(*settings, &error);
    if (!params) {
        diagnose(u"database", QStringLiteral("the [Database] settings of %1 were refused: %2")
                                  .arg(QDir(iniFolder).absoluteFilePath(QStringLiteral("setings.ini")), error));
        db.setSettingsError(error);
        return error;
    }
    db.setConnection(*params);
    return {};
}

// ---- scripts -------------------------------------------------------------------------------------------

namespace {

// Splits at ';' outside quoted text; "--" comments run to the end of the line.
QStringList splitStatements(const QString &script)
{
    QStringList out;
    QString current;
    bool inString = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!inString && c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            // Stops at the line end, which the outer loop then steps over. The newline added below
            // replaces it and keeps the words on either side apart.
            while (i < script.size() && script[i] != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        // In 'a'';b' the middle pair switches off and on again, so the ';' still counts as quoted
        // and does not split.
        if (c == u'\'')
            inString = !inString; // a doubled quote toggles twice
        if (c == u';' && !inString) {
            if (!current.trimmed().isEmpty())
                out.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement needs no ';' after it.
    if (!current.trimmed().isEmpty())
        out.append(current.trimmed());
    return out;
}

} // namespace

// The caller must have opened the named connection, and error must not be null.
bool runSqlScript(const QString &connectionName, const QString &scriptPath, QString *error)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(scriptPath, f.errorString());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // When the driver cannot start a transaction the statements run without one, and those before
    // a failing one stay done. With SQLite the script must not hold a BEGIN of its own, which
    // would fail inside this transaction.
    const bool transaction = db.transaction();
    for (const QString &statement : splitStatements(QString::fromUtf8(f.readAll()))) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            *error = QStringLiteral("%1: %2\n%3").arg(scriptPath, q.lastError().text(), statement.left(200));
            if (transaction)
                db.rollback();
            return false;
        }
    }
    if (transaction && !db.commit()) {
        *error = QStringLiteral("%1: %2").arg(scriptPath, db.lastError().text());
        return false;
    }
    return true;
}

bool ensureSqliteDatabase(const QString &databasePath, const QString &scriptPath, QString *error)
{
    // A file that exists is taken as it is; its contents are not checked.
    if (QFileInfo::exists(databasePath))
        return true;
    if (!QFileInfo::exists(scriptPath)) {
        *error = QStringLiteral("the database file %1 is not there").arg(databasePath);
        return false;
    }
    // Built beside the target and renamed, so a failed build never leaves half a database behind.
    const QString building = databasePath + QStringLiteral(".building");
    // Removes what an interrupted build left, as the script would otherwise run into tables that
    // already exist.
    QFile::remove(building);
    const QString name = QStringLiteral("velocon-build-%1").arg(++g_connectionSerial);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Set up without the read-only option that connectionParams uses, so that SQLite creates
        // the file.
        db.setDatabaseName(building);
        if (!db.open())
            *error = QStringLiteral("%1: %2").arg(building, db.lastError().text());
        else
            ok = runSqlScript(name, scriptPath, error);
        // Closed before the rename below, since Windows does not rename a file that is open.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // QFile::rename does not overwrite: if another process has put the database there meanwhile,
    // this build is reported as failed and its file removed.
    if (ok && !QFile::rename(building, databasePath)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(building, databasePath);
        ok = false;
    }
    if (!ok)
        QFile::remove(building);
    return ok;
}

} // namespace vc

#include "OrderDatabase.moc"

#pragma once
// The production database, read through Qt SQL on a thread of its own. Qt SQL calls block, and an ODBC
// log-in to a server that does not answer can block for a minute, so the window thread never makes them:
// it hands each request to the worker and awaits the reply on the program clock with the time limit of the
// settings.
//
//     lookup(order, characteristic)
//        |
//        |-- disabled for the operating mode ----------------------------> Disabled, at once
//        |-- not connected: open on the worker --- no reply in time ---> Failed  (worker given up)
//        |                                      \-- driver error -------> Failed
//        |-- SELECT "Waarde", "OrderNr" ... ------ no reply in time ---> Failed  (worker given up)
//                                               \-- driver error -------> Failed  (connection closed)
//                                               \-- rows --------------> Found / NotFound
//
// A worker that does not answer in time is given up: its late reply is dropped, it ends on its own once
// the driver returns, and the next request gets a fresh worker and connection. Only one request runs on a
// worker at a time; callers await each lookup before the next.

#include "common/Waits.h"
#include "production/db/DatabaseSettings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <unordered_map>

class QThread;

namespace vc {

class OrderDbWorker;

struct LookupResult
{
    enum class Status { Found, NotFound, Disabled, Failed };
    Status status = Status::NotFound;
    QList<QStringList> rows; // "Waarde", "OrderNr" per row, as the grid shows them
    QString detail;          // the driver's or settings' message when Failed (also in the diagnostic log)
    QString reason;          // when Failed: one line for the operator, why (settings, driver, time, server)

    bool failed() const { return status == Status::Failed; }
    // "Waarde" of the first row; empty without rows.
    QString value() const { return rows.isEmpty() ? QString() : rows.first().value(0); }
    // "OrderNr" of the first row; empty without rows.
    QString orderReference() const { return rows.isEmpty() ? QString() : rows.first().value(1); }
};

// The reply of the worker to one request.
struct DbReply
{
    // What kind of failure, for the operator's one line of why.
    enum class Fault { None, Settings, Driver, TimeLimit, Server };
    bool ok = false;
    Fault fault = Fault::None;
    QString error;
    QList<QStringList> rows;
};

// Where the query window gets its answers: the database, or a scripted stand-in in tests. A lookup runs under
// its owner's token: stopped (the owner going away), it ends at once as Failed, and the caller must touch
// nothing of its own once its token reads stopped.
class OrderSource
{
public:
    virtual ~OrderSource() = default;
    virtual bool isEnabled() const = 0;
    virtual QCoro::Task<LookupResult> open(StopToken stop = {}) = 0;
    virtual QCoro::Task<LookupResult> lookup(QString orderNumber, QString characteristic, StopToken stop = {}) = 0;
};

class OrderDatabase : public QObject, public OrderSource
{
    Q_OBJECT
public:
    // The text every database failure shows the operator.
    static constexpr char kConnectError[] = "Error while connecting";
    // The lookup, with both values as bound parameters.
    static constexpr char kLookupSql[] =
        "SELECT \"Waarde\", \"OrderNr\" FROM \"Kenmerken\" WHERE \"ProduktieNr\" = ? AND \"Kenmerk\" = ?";

    explicit OrderDatabase(QObject *parent = nullptr);
    ~OrderDatabase() override;

    // A connection is made on the first request after a change. A settings error is reported by every
    // request until settings that work are given.
    void setConnection(const ConnectionParams &params);
    void setSettingsError(const QString &error);
    // Lookups run only in the operating modes that use the database; otherwise they return Disabled.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const override { return m_enabled; }
    int timeoutMs() const { return m_params.timeoutMs; }

    // Connects now (start-up does, so the first order does not wait for the log-in).
    QCoro::Task<LookupResult> open(StopToken stop = {}) override;
    QCoro::Task<LookupResult> lookup(QString orderNumber, QString characteristic, StopToken stop = {}) override;
    // Any statement with bound values (tests and tools; the line only ever runs kLookupSql).
    QCoro::Task<LookupResult> query(QString sql, QVariantList values, StopToken stop = {});

    // Workers given up on and not yet ended.
    int abandonedWorkers() const;

private:
    struct Pending
    {
        bool done = false;
        DbReply reply;
    };
    QCoro::Task<bool> ensureOpen(DbReply *failure, StopToken stop);
    // A failed result, noted in the diagnostic log with the connection it was on (no secrets).
    LookupResult failed(const DbReply &reply) const;
    QCoro::Task<DbReply> request(bool openOnly, QString sql, QVariantList values, StopToken stop);
    void startWorker();
    void abandonWorker();
    void deliver(quint64 id, const DbReply &reply);

    ConnectionParams m_params;
    QString m_settingsError;
    bool m_enabled = true;
    bool m_connected = false;
    QThread *m_thread = nullptr;
    OrderDbWorker *m_worker = nullptr;
    QList<QThread *> m_abandoned;
    quint64 m_nextId = 1;
    std::unordered_map<quint64, std::shared_ptr<Pending>> m_pending;
    Notifier m_replies;
    // Last member: a request still waiting for its reply ends before the rest of this object goes.
    OpScope m_scope;
};

// The operating modes whose windows look orders up: the production line with a database (9, 10) and the
// activator-unit station (15).
bool lookupsEnabledInMode(int operatingMode);

// Start-up: reads section [Database] of iniFolder/setings.ini into db and enables its lookups for the mode.
// The SQLite sample database is made from its script on first use. Returns the settings problem (also
// given to db, so every lookup reports it), or an empty text.
QString configureOrderDatabase(OrderDatabase &db, const QString &iniFolder, int operatingMode);

// Runs the statements of an SQL script (separated by ';' at the end of a line; "--" comments) on an open
// connection of the calling thread, each as a plain statement. For the sample database and test fixtures.
bool runSqlScript(const QString &connectionName, const QString &scriptPath, QString *error);
// Makes the SQLite database file from the script when the file is not there yet; true when it is there.
bool ensureSqliteDatabase(const QString &databasePath, const QString &scriptPath, QString *error);

} // namespace vc

Q_DECLARE_METATYPE(vc::DbReply)

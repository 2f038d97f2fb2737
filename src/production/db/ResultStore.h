#pragma once
// The results database behind an outbox. The line and the stations hand each finished product's row to
// submit(), which writes it as one whole file into a local outbox folder and returns: a line never waits for
// the database. A worker thread with a connection of its own sends the outbox, oldest file first, one row
// per request, each within twice the time limit of the connection's settings (a log-in and the row):
//
//     submit(row) --> outbox/000000000007_<serial>.json (whole or not at all) --> send the outbox
//
//     send the outbox, oldest file first:
//        |-- no connection given / settings refused ----------------> stop, rows wait (noted once)
//        |-- not a result file, or a row that cannot go in (problem()) --> rejected/, next file
//        |-- connect, make the tables when missing, INSERT ------- no reply in time --> worker given up,
//        |                                                                           stop, rows wait
//        |                                                    \-- Inserted / AlreadyThere --> file removed,
//        |                                                                                   next file
//        |                                                    \-- the server refused the row's data
//        |                                                          (SQLSTATE 22/23, SQLite constraint)
//        |                                                          --> rejected/, next file
//        |                                                    \-- refused, the driver does not say why
//        |                                                          (ODBC) --> held back, next file; set
//        |                                                          aside once a row after it goes in,
//        |                                                          waiting in order while none does
//        |                                                    \-- any other failure (connection, server,
//        |                                                          newer schema, rights) --> stop, rows wait
//        '-- outbox empty --> done
//
// Rows that wait are sent at the next submit() and on a timer on the program clock (kRetryIntervalMs). A
// file leaves the outbox only once its row is in the table: a reply that was lost (worker given up, server
// gone after the commit) leaves the file, and the resend finds its serial number from this PC there
// (AlreadyThere), so a row is never in the table twice; another PC's product of the same serial number is
// a row of its own. A row the server refuses for its own sake goes to the rejected/ subfolder
// with the reason in the diagnostic log, so it never holds up the rows behind it; everything else keeps the
// order and waits. A connection kept from an earlier row that fails (the server restarted meanwhile) is
// replaced at once and the row tried once more on the new one.
//
// Which database (resultStoreSetup()): in the operating modes that look orders up in the [Database] of
// setings.ini (the line with a database, 9 and 10, and the activator-unit station, 15) the results go to that
// same database, through the same settings (an SQLite [Database] file must exist; it is never made empty);
// in every other mode (the line without a database, 11 and 12, and the other stations) they go to the
// embedded SQLite file results.db in the start folder, made on first use, so the dashboard works on one PC
// without any setup. The tables are made on first connect when missing (sql/results/*.sql).
//
// A worker that does not answer in time is given up like the order database's: its late reply is dropped,
// it ends once its driver returns, the next send gets a fresh worker and connection. Shutting down never
// waits for a hung server.

#include "common/Clock.h"
#include "common/Waits.h"
#include "production/db/DatabaseSettings.h"
#include "production/db/ResultSink.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <unordered_map>

class QThread;

namespace vc {

class ResultDbWorker;

// The worker's answer to one row.
struct ResultReply
{
    // Refused: for what the row holds. Doubtful: the server is there and refused the row, and its driver
    // does not say why (ODBC). Failed: the connection, the server, the settings or the time limit.
    enum class Outcome { Inserted, AlreadyThere, Refused, Doubtful, Failed };
    Outcome outcome = Outcome::Failed;
    QString error; // the driver's text
};

class ResultStore : public QObject, public ResultSink
{
    Q_OBJECT
public:
    static constexpr int kRetryIntervalMs = 30000;
    static constexpr char kRejectedFolder[] = "rejected";

    // outboxFolder is made when the first row is submitted; rows already in it (a restart) are sent once a
    // connection is given.
    explicit ResultStore(const QString &outboxFolder, QObject *parent = nullptr);
    ~ResultStore() override;

    // The database the rows go to; the outbox is sent now. createSqliteFile: an SQLite file that is not
    // there is made (the embedded results.db); otherwise rows wait until it is there.
    void setConnection(const ConnectionParams &params, bool createSqliteFile = false);
    // Settings that cannot be used: rows wait, and the reason is in the diagnostic log.
    void setSettingsError(const QString &error);

    bool submit(const ResultRow &row, QString *error) override;
    int waitingCount() const override;
    // Rows moved to rejected/.
    int rejectedCount() const;

    // Sends the outbox unless a send is running (submit() and the retry timer do this).
    void sendWaiting();
    bool isSending() const { return m_sending; }
    // Why rows wait, in the driver's words; empty after a send that emptied the outbox.
    QString lastProblem() const { return m_lastProblem; }

    QString outboxFolder() const { return m_outbox; }
    QString rejectedFolder() const;
    // Workers given up on and not yet ended.
    int abandonedWorkers() const { return int(m_abandoned.size()); }

    // The outbox file of a row, and back: every field, times to the millisecond. ASCII (other characters
    // as \u escapes) with CR LF, so it reads the same in any code page.
    static QByteArray encodeRow(const ResultRow &row);
    static std::optional<ResultRow> decodeRow(const QByteArray &bytes, QString *error);

Q_SIGNALS:
    void waitingCountChanged(int count);
    // The row of this serial number is in the table (inserted now, or found there from an earlier send).
    void rowSent(const QString &serialNumber);
    // A send ended: the outbox is empty, or the rows wait for the next try.
    void sendingFinished();

private:
    struct Pending
    {
        bool done = false;
        ResultReply reply;
    };
    QCoro::Task<void> send();
    QCoro::Task<ResultReply> request(ResultRow row);
    QString nextFileName(const QString &serial) const;
    QStringList waitingFiles() const;
    bool reject(const QString &name, const QString &why);
    void noteProblem(const QString &problem);
    QString where() const;
    void reportWaiting();
    void startWorker();
    void abandonWorker();
    void deliver(quint64 id, const ResultReply &reply);

    QString m_outbox;
    ConnectionParams m_params;
    bool m_haveConnection = false;
    bool m_createSqliteFile = false;
    QString m_settingsError;
    bool m_sending = false;
    bool m_sendAgain = false;
    mutable qint64 m_lastSequence = 0;
    mutable int m_waiting = 0;  // files in the outbox, as last listed and counted since
    int m_lastReported = -1;
    QString m_lastProblem;
    QString m_notedProblem;     // the last problem written to the log, so a server that stays away is noted once
    Timer m_retry;
    QThread *m_thread = nullptr;
    ResultDbWorker *m_worker = nullptr;
    QList<QThread *> m_abandoned;
    quint64 m_nextId = 1;
    std::unordered_map<quint64, std::shared_ptr<Pending>> m_pending;
    Notifier m_replies;
    // Last member: a send waiting for its reply ends before the rest of this object goes.
    OpScope m_scope;
};

// Where the results go, from the operating mode alone: the [Database] of setings.ini in the modes that look
// orders up in it, the embedded results.db otherwise.
enum class ResultTarget { OrderDatabase, EmbeddedFile };
ResultTarget resultTargetFor(int operatingMode);

inline constexpr char kEmbeddedResultsFile[] = "results.db";
inline constexpr char kResultsOutboxFolder[] = "ResultsOutbox";

// What the store is given: the connection, or the settings problem that keeps rows waiting.
struct ResultStoreSetup
{
    ResultTarget target = ResultTarget::EmbeddedFile;
    std::optional<ConnectionParams> params;
    bool createSqliteFile = false;
    QString settingsError;
    QString outboxFolder;
};
// Reads [Database] of iniFolder/setings.ini when the mode uses it; the embedded file and the outbox are in
// startFolder.
ResultStoreSetup resultStoreSetup(const QString &startFolder, const QString &iniFolder, int operatingMode);
// The store the program hands its results to, set up as above (settings problems in the diagnostic log).
std::unique_ptr<ResultStore> makeResultStore(const QString &startFolder, const QString &iniFolder, int operatingMode);

} // namespace vc

Q_DECLARE_METATYPE(vc::ResultReply)

#pragma once
// The results database: one row per finished product of the line and per board of the stations, PASS and
// FAIL, beside the record files (which stay as they are: peers read them). The tables are those of
// sql/results/*.sql, one script per server kind, embedded in the program; the program makes them when they
// are missing and refuses a schema newer than it knows.
//
// The key is the serial number with the name of the PC that made the row: a line's serial number is its date
// and time, so two line PCs sharing a database can give two products the same number, and both are kept.
// Rows are only ever inserted, never changed, so the lines' account needs only INSERT and SELECT: a row is
// sent once its product has its final result, and sending it again (a resend after a lost reply) finds it
// there and adds nothing. A row read from a record file has no PC name; it is the same result as a row of
// the same serial number that names the same record file.
//
// Everything here is synchronous and runs on the thread that owns the connection (a worker thread in the
// program, the test's own thread in tests).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QSqlDatabase;

namespace vc {

// What the results table says about a product that failed: the kind of failure (fail_cause). The step or
// task that failed, in the words of the sequence, goes into fail_step; the operator's message into
// fail_message.
namespace failcause {
inline constexpr char kTimeout[] = "timeout";      // a step or task ran out of time
inline constexpr char kStop[] = "stop";            // the operator pressed STOP
inline constexpr char kEeprom[] = "eeprom";        // the read-back differs from the plan
inline constexpr char kFirmware[] = "firmware";    // another firmware version than required
inline constexpr char kKnob[] = "knob";            // the mode knob check
inline constexpr char kOperator[] = "operator";    // the operator answered FAIL / NEE / JA to a check
inline constexpr char kLink[] = "link";            // the unit did not answer or left service mode
inline constexpr char kRecord[] = "record";        // the record could not be kept
inline constexpr char kPrint[] = "print";          // the label did not print
inline constexpr char kSettings[] = "settings";    // the settings files could not give the plan
} // namespace failcause

struct ResultRow
{
    static constexpr int kEepromSize = 1000;

    QString serialNumber;   // the key, with pcName
    // The physical product, the same for its retests: the line uses the order number and TO number, a
    // station the board's serial number. Empty: the serial number stands for it.
    QString productKey;
    QString family;         // "DV", "SO", "MI", "PE", "KV"; stations "BOOSTER", "CONTROLLER", "ACTIVATOR"
    QString configCode;
    QString orderNr;
    QString toNr;
    bool passed = false;
    int testTimeDs = 0;     // tenths of a second
    QString fwVersion;
    int lineNr = 0;
    int operatingMode = 0;
    QString pcName;
    QDateTime startedAt;    // local time
    QDateTime endedAt;
    QString failStep;       // empty for a PASS
    QString failCause;      // failcause::k*, empty for a PASS
    QString failMessage;
    QString recordFile;     // the record file's name (no folder); empty when none was kept

    // The EEPROM read back (kEepromSize values), empty when nothing was read.
    QList<int> eeprom;
    struct Mismatch
    {
        int address = 0;
        int expected = 0;
        int actual = 0;
        friend bool operator==(const Mismatch &, const Mismatch &) = default;
    };
    QList<Mismatch> mismatches;

    // yyyymmdd of endedAt: the production day the dashboard groups by.
    int productionDay() const;
    QString effectiveProductKey() const { return productKey.isEmpty() ? serialNumber : productKey; }
    // What keeps a row out of the table: an empty serial number, no end time, a text longer than its
    // column. Empty when the row can be inserted.
    QString problem() const;

    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};

enum class SqlDialect { Sqlite, Postgres, SqlServer };
// The server kind behind an open connection (ODBC asks the driver which server it talks to); nullopt for a
// server this program has no script for.
std::optional<SqlDialect> sqlDialectOf(const QSqlDatabase &db);
// ":/sql/results/sqlite.sql" and so on.
QString resultSchemaScript(SqlDialect dialect);

// 1: keyed on the serial number alone. 2: keyed on the serial number with the PC name.
inline constexpr int kResultSchemaVersion = 2;

// Makes the results tables from the dialect's script when they are missing, and upgrades tables of an older
// version (upgradeResultSchema). false with *error when they cannot be made or upgraded, or when the database
// carries a newer schema version than this program knows.
bool ensureResultSchema(QSqlDatabase &db, QString *error);
// Upgrades results tables of fromVersion to kResultSchemaVersion, a step per version, each in a transaction
// of its own, by the scripts of sql/results/ (":/sql/results/postgres-upgrade-2.sql" and so on), keeping
// every row. false with *error (naming the script a database administrator can run) when the account may
// not change the tables or the server refused.
bool upgradeResultSchema(QSqlDatabase &db, int fromVersion, QString *error);
QString resultUpgradeScript(SqlDialect dialect, int toVersion);
// The schema version the database carries; 0 when it has none.
int resultSchemaVersion(QSqlDatabase &db);

// Inserts rows, each with its EEPROM image and mismatches, one transaction per row unless the caller
// already opened one (the import batches many rows per transaction). Statements are prepared once per
// inserter; every value is a bound parameter.
class ResultInserter
{
public:
    explicit ResultInserter(QSqlDatabase &db);
    ~ResultInserter();
    ResultInserter(const ResultInserter &) = delete;
    ResultInserter &operator=(const ResultInserter &) = delete;

    enum class Outcome { Inserted, AlreadyThere, Failed };
    // Inserts the row unless it is there already (its serial number from the same PC, or read from the same
    // record file); a namesake of another PC goes in beside it. Failed with *error (the
    // driver's text) when the server refused it; then nothing of the row is in the table.
    Outcome insert(const ResultRow &row, QString *error);
    // When true, insert() neither opens nor commits a transaction: the caller does.
    void setCallerTransaction(bool on) { m_callerTransaction = on; }
    // The driver's code of the last Failed insert (PostgreSQL and ODBC: the SQLSTATE; SQLite: its result
    // code); empty when the row itself was refused before it reached the server, or nothing failed.
    QString lastErrorCode() const;

    // Many rows at once, in the caller's transaction, with a few statements of many rows each instead of
    // three round trips per row (an import of thousands of records). outcomes gets one entry per row: a row
    // that is in the table, or earlier in rows, is AlreadyThere (as for insert()); a record of a serial number
    // that another record without a PC name has taken is Failed, with the reason in *problems; a row with a problem()
    // is Failed with that text in *problems (if given) and left out. false with *error when the server
    // refused a statement: then the caller's transaction must be rolled back.
    bool insertMany(const QList<ResultRow> &rows, QList<Outcome> *outcomes, QString *error,
                    QStringList *problems = nullptr);

private:
    struct Statements;
    QSqlDatabase &m_db;
    Statements *m_q = nullptr;
    bool m_callerTransaction = false;
};

// All rows of the results table with the given serial numbers (tests and the dashboard's product table);
// every serial number when serials is empty.
QList<ResultRow> selectResults(QSqlDatabase &db, const QStringList &serials, QString *error,
                               bool withEeprom = false);

} // namespace vc

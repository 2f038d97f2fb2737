#pragma once
// Which production database the line asks for its orders, from section [Database] of setings.ini:
//
//   Driver            SQLITE (default), ODBC or PSQL
//   File              SQLITE: the database file, relative to the ini folder; default production.db. When it
//                     is missing and production.sql stands beside it, the file is made from that script.
//   ConnectionString  ODBC: the driver's connection string without a password, e.g.
//                     DRIVER={FreeTDS};SERVER=sql01;PORT=1433;DATABASE=MTO_PRODUKTIE;UID=velocon
//                     or, on Windows with the server's integrated login,
//                     DRIVER={ODBC Driver 18 for SQL Server};SERVER=sql01;DATABASE=MTO_PRODUKTIE;Trusted_Connection=yes
//   Host, Port, Database, User   PSQL: the server (Port default 5432)
//   PasswordEnv       the name of an environment variable that holds the password
//   PasswordFile      a file (relative to the ini folder) whose first line is the password; refused when
//                     anybody but its owner may read it
//   TimeoutMs         time limit of the log-in and of each query, in milliseconds; default 5000
//
// A password never stands in setings.ini itself: a "Password" key, or PWD= / Password= in the connection
// string, is refused, and nothing connects until it is moved to PasswordEnv or PasswordFile.

#include <QString>

#include <optional>

namespace vc {

struct DatabaseSettings
{
    enum class Kind { Sqlite, Odbc, Postgres };

    Kind kind = Kind::Sqlite;
    QString sqliteFile;          // absolute
    QString sqliteScript;        // absolute: production.sql beside the database file
    QString connectionString;    // ODBC
    QString host;                // PSQL
    int port = 5432;
    QString database;
    QString user;
    QString passwordEnv;
    QString passwordFile;        // absolute
    int timeoutMs = 5000;

    static constexpr char kSection[] = "Database";
    static constexpr int kDefaultTimeoutMs = 5000;

    // Reads section [Database] of the settings file; relative names are taken from iniFolder. nullopt with
    // *error for settings that must not be used (a password in clear text, an unknown driver).
    static std::optional<DatabaseSettings> read(const QString &settingsPath, const QString &iniFolder,
                                                QString *error);
};

// What a Qt SQL connection is opened with.
struct ConnectionParams
{
    QString driver;        // "QSQLITE", "QODBC", "QPSQL"
    QString databaseName;  // file, connection string, or database
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString connectOptions;
    int timeoutMs = DatabaseSettings::kDefaultTimeoutMs;

    // Any Qt SQL driver and database name, with no further options.
    static ConnectionParams of(const QString &driver, const QString &databaseName);
};

// Fills in the password from its environment variable or file. nullopt with *error when the password's
// source cannot be used (variable not set, file missing, or readable by others than its owner). The password
// is registered with the diagnostic log, which masks it wherever it would appear.
std::optional<ConnectionParams> connectionParams(const DatabaseSettings &settings, QString *error);

// What logs and windows name a connection by: the Qt driver, then driver (ODBC), host, database and user as
// separate fields, e.g. "QODBC driver FreeTDS host sql01:1433 database MTO_PRODUKTIE user velocon". Never the
// connection string, which carries the password; of an ODBC string only those fields are taken, from the
// part before its password.
QString describeConnection(const ConnectionParams &params);

} // namespace vc

#include "production/db/DatabaseSettings.h"

#include "common/IniFile.h"
#include "common/Platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace vc {

namespace {

QString absoluteIn(const QString &folder, const QString &name)
{
    return name.isEmpty() ? QString() : QDir(folder).absoluteFilePath(name);
}

// ODBC values in braces may hold ';' and '='; a '}' inside is doubled.
QString odbcBraced(const QString &value)
{
    QString v = value;
    v.replace(u'}', QStringLiteral("}}"));
    return u'{' + v + u'}';
}

} // namespace

std::optional<DatabaseSettings> DatabaseSettings::read(const QString &settingsPath, const QString &iniFolder,
                                                       QString *error)
{
    const IniFile ini(settingsPath);
    const QString sec = QLatin1StringView(kSection);
    auto fail = [&](const QString &why) -> std::optional<DatabaseSettings> {
        if (error)
            *error = QStringLiteral("%1 [%2]: %3").arg(settingsPath, sec, why);
        return std::nullopt;
    };

    DatabaseSettings s;
    const QString driver = ini.readString(sec, QStringLiteral("Driver"), QStringLiteral("SQLITE")).toUpper();
    if (driver == u"SQLITE")
        s.kind = Kind::Sqlite;
    else if (driver == u"ODBC")
        s.kind = Kind::Odbc;
    else if (driver == u"PSQL")
        s.kind = Kind::Postgres;
    else
        return fail(QStringLiteral("unknown Driver \"%1\" (SQLITE, ODBC or PSQL)").arg(driver));

    s.sqliteFile = absoluteIn(iniFolder, ini.readString(sec, QStringLiteral("File"), QStringLiteral("production.db")));
    s.sqliteScript = QDir(QFileInfo(s.sqliteFile).absolutePath()).absoluteFilePath(QStringLiteral("production.sql"));
    s.connectionString = ini.readString(sec, QStringLiteral("ConnectionString"));
    s.host = ini.readString(sec, QStringLiteral("Host"), QStringLiteral("localhost"));
    s.port = ini.readInteger(sec, QStringLiteral("Port"), 5432);
    s.database = ini.readString(sec, QStringLiteral("Database"));
    s.user = ini.readString(sec, QStringLiteral("User"));
    s.passwordEnv = ini.readString(sec, QStringLiteral("PasswordEnv"));
    s.passwordFile = absoluteIn(iniFolder, ini.readString(sec, QStringLiteral("PasswordFile")));
    s.timeoutMs = ini.readInteger(sec, QStringLiteral("TimeoutMs"), kDefaultTimeoutMs);
    if (s.timeoutMs <= 0)
        s.timeoutMs = kDefaultTimeoutMs;

    // setings.ini is shared and copied between installations; a password in it is a password for everyone.
    static const QRegularExpression clearPassword(QStringLiteral("(^|;)\\s*(PWD|Password)\\s*="),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (ini.valueExists(sec, QStringLiteral("Password")) || s.connectionString.contains(clearPassword))
        return fail(QStringLiteral("a password in the settings file is not accepted; name an environment variable "
                                   "(PasswordEnv) or a file only you can read (PasswordFile) instead"));
    return s;
}

ConnectionParams ConnectionParams::of(const QString &driver, const QString &databaseName)
{
    ConnectionParams p;
    p.driver = driver;
    p.databaseName = databaseName;
    return p;
}

std::optional<ConnectionParams> connectionParams(const DatabaseSettings &s, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<ConnectionParams> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    QString password;
    if (!s.passwordEnv.isEmpty()) {
        if (!qEnvironmentVariableIsSet(qPrintable(s.passwordEnv)))
            return fail(QStringLiteral("the environment variable %1 with the database password is not set").arg(s.passwordEnv));
        password = qEnvironmentVariable(qPrintable(s.passwordEnv));
    } else if (!s.passwordFile.isEmpty()) {
        QString why;
        if (!isPrivateToOwner(s.passwordFile, &why))
            return fail(QStringLiteral("password file refused: %1").arg(why));
        QFile f(s.passwordFile);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("password file %1: %2").arg(s.passwordFile, f.errorString()));
        password = QString::fromUtf8(f.readLine()).trimmed();
    }

    ConnectionParams p;
    p.timeoutMs = s.timeoutMs;
    const int seconds = std::max(1, int(std::ceil(s.timeoutMs / 1000.0)));
    switch (s.kind) {
    case DatabaseSettings::Kind::Sqlite:
        p.driver = QStringLiteral("QSQLITE");
        p.databaseName = s.sqliteFile;
        // Lookups only read; a missing file then fails instead of turning into an empty database.
        p.connectOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(s.timeoutMs);
        break;
    case DatabaseSettings::Kind::Odbc:
        p.driver = QStringLiteral("QODBC");
        p.databaseName = s.connectionString;
        if (!password.isEmpty())
            p.databaseName += QStringLiteral(";PWD=") + odbcBraced(password);
        p.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(seconds);
        break;
    case DatabaseSettings::Kind::Postgres:
        p.driver = QStringLiteral("QPSQL");
        p.databaseName = s.database;
        p.host = s.host;
        p.port = s.port;
        p.user = s.user;
        p.password = password;
        p.connectOptions = QStringLiteral("connect_timeout=%1").arg(std::max(2, seconds));
        break;
    }
    return p;
}

} // namespace vc

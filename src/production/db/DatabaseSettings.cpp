/*
 * Turns the database section of the settings file into what a Qt SQL connection is opened with, in
 * two steps. DatabaseSettings::read parses the section, makes file names absolute and refuses an
 * unknown driver or a clear-text password. connectionParams then fetches the password from the
 * environment or a file, registers it with the diagnostic log and sets the options each driver
 * understands. describeConnection works on the finished parameters and picks out the fields that
 * name a connection in logs and windows. Nothing here opens a connection.
 */
#include "production/db/DatabaseSettings.h"

#include "common/DiagnosticLog.h"
#include "common/IniFile.h"
#include "common/Platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace vc {

namespace {

// An empty name stays empty, because QDir would turn it into a path to the folder itself;
// connectionParams takes an empty passwordFile to mean that none is set. A name that is already
// absolute comes back as it is.
QString absoluteIn(const QString &folder, const QString &name)
{
    return name.isEmpty() ? QString() : QDir(folder).absoluteFilePath(name);
}

// ODBC values in braces may hold ';' and '='; a '}' inside is doubled.
QString odbcBraced(const QString &value)
{
    QString v = value;
    // The value a}b becomes {a}}b}; odbcAttributes undoes the same doubling.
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
    // Upper-casing lets "sqlite" or "Odbc" match the names below; the error text then shows the
    // upper-case form too.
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
    // The script is looked for beside the database file, which need not be the ini folder: with
    // File=data/orders.db it is data/production.sql.
    s.sqliteScript = QDir(QFileInfo(s.sqliteFile).absolutePath()).absoluteFilePath(QStringLiteral("production.sql"));
    s.connectionString = ini.readString(sec, QStringLiteral("ConnectionString"));
    s.host = ini.readString(sec, QStringLiteral("Host"), QStringLiteral("localhost"));
    s.port = ini.readInteger(sec, QStringLiteral("Port"), 5432);
    s.database = ini.readString(sec, QStringLiteral("Database"));
    s.user = ini.readString(sec, QStringLiteral("User"));
    s.passwordEnv = ini.readString(sec, QStringLiteral("PasswordEnv"));
    s.passwordFile = absoluteIn(iniFolder, ini.readString(sec, QStringLiteral("PasswordFile")));
    s.timeoutMs = ini.readInteger(sec, QStringLiteral("TimeoutMs"), kDefaultTimeoutMs);
    // Zero or a negative number falls back to the default, so settings read here carry a positive
    // limit.
    if (s.timeoutMs <= 0)
        s.timeoutMs = kDefaultTimeoutMs;

    // setings.ini is shared and copied between installations; a password in it is a password for everyone.
    static const QRegularExpression clearPassword(QStringLiteral("(^|;)\\s*(PWD|Password)\\s*="),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Checked for whichever driver is chosen. The key counts at the start of the string or after a
    // ';', in any case and with spaces around it: "UID=x; pwd = y" is refused, while "MYPWD=1" is
    // not.
    if (ini.valueExists(sec, QStringLiteral("Password")) || s.connectionString.contains(clearPassword))
        return fail(QStringLiteral("a password in the settings file is not accepted; name an environment variable "
                                   "(PasswordEnv) or a file only you can read (PasswordFile) instead"));
    return s;
}

// The other fields keep their defaults; port -1 leaves the choice of port to the driver.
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
    // The environment variable wins when both sources are named. With neither, the password stays
    // empty and the connection is tried without one, as an integrated login needs.
    if (!s.passwordEnv.isEmpty()) {
        if (!qEnvironmentVariableIsSet(qPrintable(s.passwordEnv)))
            return fail(QStringLiteral("the environment variable %1 with the database password is not set").arg(s.passwordEnv));
        password = qEnvironmentVariable(qPrintable(s.passwordEnv));
    } else if (!s.passwordFile.isEmpty()) {
        QString why;
        // The permissions are checked before the file is opened, so a refused file is not read
        // here.
        if (!isPrivateToOwner(s.passwordFile, &why))
            return fail(QStringLiteral("password file refused: %1").arg(why));
        QFile f(s.passwordFile);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("password file %1: %2").arg(s.passwordFile, f.errorString()));
        // Only the first line counts. Trimming removes the line end and also spaces at either end,
        // so a password from a file cannot begin or end with a space.
        password = QString::fromUtf8(f.readLine()).trimmed();
    }

    // The driver may repeat what it was given in its error texts; the log never takes it from there.
    DiagnosticLog::instance().keepOut(password);
    // The ODBC string holds the password with each '}' doubled, a text the first registration
    // would not match. For a}b the braced form is {a}}b}, and without its outer braces a}}b is
    // registered as well.
    if (s.kind == DatabaseSettings::Kind::Odbc && password.contains(u'}'))
        DiagnosticLog::instance().keepOut(odbcBraced(password).mid(1).chopped(1));

    ConnectionParams p;
    p.timeoutMs = s.timeoutMs;
    // Whole seconds, rounded up: 5000 ms gives 5, 1500 gives 2, 200 gives 1. It must not reach 0,
    // which these drivers take as no limit.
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
        // The password must stay the last attribute, since describeConnection stops reading where
        // it begins. Without a password no PWD key is added.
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
        // A limit of 1000 ms or less gives 2 seconds here, but 1 for ODBC.
        p.connectOptions = QStringLiteral("connect_timeout=%1").arg(std::max(2, seconds));
        break;
    }
    return p;
}

namespace {

// The attributes of an ODBC connection string, keys upper-case: "KEY=value" separated by ';', a value in
// braces may hold ';' and '=' and has each '}' doubled.
std::map<QString, QString> odbcAttributes(const QString &text)
{
    std::map<QString, QString> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // The text up to the next '=' is the key; a remainder without '=' ends the parsing and is
        // dropped.
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toUpper();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && text[i] == u'{') {
            for (++i; i < n; ++i) {
                // Two closing braces in a row give one and are stepped over together; a single one
                // ends the value. So {a}}b} is read as a}b.
                if (text[i] != u'}') {
                    value += text[i];
                } else if (i + 1 < n && text[i + 1] == u'}') {
                    value += u'}';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            // Anything between the closing brace and the next ';' is skipped. A value whose brace
            // is never closed runs to the end of the text.
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // emplace keeps the first value when a key is repeated: "A=1;a=2" gives 1 for A.
        out.emplace(key, value);
    }
    return out;
}

// The keys are tried in the order given, and one that is present but empty counts as missing: with
// "SERVER=;HOST=x" the host is x.
QString firstOf(const std::map<QString, QString> &attributes, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const auto it = attributes.find(QLatin1String(key)); it != attributes.end() && !it->second.isEmpty())
            return it->second;
    return QString();
}

} // namespace

QString describeConnection(const ConnectionParams &p)
{
    QString driver, host, database, user;
    if (p.driver == u"QODBC") {
        // The program adds the password at the end and refuses a setting that holds one, so the first
        // password key is where the password starts: nothing from there on is read at all.
        static const QRegularExpression passwordKey(QStringLiteral("(^|;)\\s*(PWD|Password)\\s*="),
                                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = passwordKey.match(p.databaseName);
        const auto a = odbcAttributes(m.hasMatch() ? p.databaseName.left(m.capturedStart()) : p.databaseName);
        driver = firstOf(a, {"DRIVER"});
        // A driver and a data source together read "FreeTDS DSN orders", a data source alone "DSN
        // orders".
        if (const QString dsn = firstOf(a, {"DSN", "FILEDSN"}); !dsn.isEmpty())
            driver = driver.isEmpty() ? QStringLiteral("DSN ") + dsn : driver + QStringLiteral(" DSN ") + dsn;
        host = firstOf(a, {"SERVER", "HOST", "SERVERNAME", "ADDRESS", "ADDR"});
        // A port says nothing without its host, so it is then left out.
        if (const QString port = firstOf(a, {"PORT"}); !port.isEmpty() && !host.isEmpty())
            host += u':' + port;
        database = firstOf(a, {"DATABASE", "DB", "INITIAL CATALOG"});
        user = firstOf(a, {"UID", "USER", "USER ID", "USERNAME"});
    } else {
        host = p.host;
        if (!host.isEmpty() && p.port > 0)
            host += u':' + QString::number(p.port);
        database = p.databaseName;
    }
    if (user.isEmpty())
        user = p.user;

    // Empty fields are skipped, so an SQLite connection shows only QSQLITE, the word database and
    // the file path.
    QString out = p.driver.isEmpty() ? QStringLiteral("no driver") : p.driver;
    const std::pair<const char *, const QString &> fields[] = {
        {"driver", driver}, {"host", host}, {"database", database}, {"user", user}};
    for (const auto &[name, value] : fields)
        if (!value.isEmpty())
            out += u' ' + QLatin1String(name) + u' ' + value;
    return out;
}

} // namespace vc

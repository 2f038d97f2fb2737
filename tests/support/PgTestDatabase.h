/*
 * Construction reads the server's settings from the environment, opens an administrative
 * connection and creates a database under a random name. It ends with either m_made set or a
 * reason in m_why, so a test asks ready() first and skips with why() if that is false. Otherwise
 * connect() hands out connections to the new database, through the same open() that serves the
 * administrative ones. The destructor drops the database, so the object must outlive the tests
 * that use it.
 */
#pragma once
// A database of its own on the PostgreSQL test server (scripts/pg-test-server.sh), made for one test program
// and dropped when it ends, so test programs that run at the same time never see each other's tables.
// Without a test server, why() says so and the PostgreSQL rows of a test skip.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

class PgTestDatabase
{
public:
    // Makes the database; "native" uses Qt's PostgreSQL driver, otherwise ODBC.
    explicit PgTestDatabase(bool native = true)
        : m_native(native),
          m_name(QStringLiteral("vt_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16)))
    {
        m_port = qEnvironmentVariable("VELOCON_TEST_PG_PORT");
        const QString pwFile = qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE");
        if (m_port.isEmpty() || pwFile.isEmpty()) {
            m_why = QStringLiteral("no PostgreSQL test server: start one with "
                                   "`eval \"$(bash scripts/pg-test-server.sh start)\"` (scripts/test.sh does)");
            return;
        }
        const QString driver = m_native ? QStringLiteral("QPSQL") : QStringLiteral("QODBC");
        if (!QSqlDatabase::isDriverAvailable(driver)) {
            m_why = QStringLiteral("Qt's %1 driver is not installed").arg(driver);
            return;
        }
        QFile pw(pwFile);
        if (!pw.open(QIODevice::ReadOnly)) {
            m_why = QStringLiteral("cannot read %1").arg(pwFile);
            return;
        }
        // Only the first line counts, and trimming takes off its line end.
        m_password = QString::fromUtf8(pw.readLine()).trimmed();
        {
            // CREATE DATABASE has to be sent from a connection to another, existing database. The
            // inner block destroys the handle and the query before removeDatabase, which Qt
            // requires to be called with neither still in use.
            QSqlDatabase admin = open(qEnvironmentVariable("VELOCON_TEST_PG_DB"), m_name + QStringLiteral("-admin"));
            if (!admin.isOpen()) {
                m_why = QStringLiteral("PostgreSQL test server not reachable: ") + admin.lastError().text();
            } else if (QSqlQuery q(admin); !q.exec(QStringLiteral("CREATE DATABASE ") + m_name)) {
                m_why = QStringLiteral("cannot make a test database: ") + q.lastError().text();
            } else {
                // Set only once the database exists, so the destructor never tries to drop one
                // that was not created.
                m_made = true;
            }
        }
        // Needed after a failure too, since open() registers the connection name even when the
        // server cannot be reached.
        QSqlDatabase::removeDatabase(m_name + QStringLiteral("-admin"));
    }
    ~PgTestDatabase()
    {
        if (!m_made)
            return;
        {
            QSqlDatabase admin = open(qEnvironmentVariable("VELOCON_TEST_PG_DB"), m_name + QStringLiteral("-drop"));
            // FORCE ends connections that are still open, which would otherwise make the drop
            // fail. The name can go in unquoted, being "vt_" and 16 hexadecimal digits.
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        }
        QSqlDatabase::removeDatabase(m_name + QStringLiteral("-drop"));
    }
    // A copy would drop the database while the original still uses it.
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    bool ready() const { return m_made; }
    QString why() const { return m_why; }
    QString name() const { return m_name; }
    QString port() const { return m_port; }
    QString user() const { return qEnvironmentVariable("VELOCON_TEST_PG_USER"); }
    QString passwordFile() const { return qEnvironmentVariable("VELOCON_TEST_PG_PASSWORD_FILE"); }

    // A connection to the test's database under connectionName (remove it with QSqlDatabase::removeDatabase).
    QSqlDatabase connect(const QString &connectionName) const { return open(m_name, connectionName); }

private:
    // The handle comes back whether or not opening worked; the caller checks isOpen() and finds
    // the reason in lastError().
    QSqlDatabase open(const QString &database, const QString &connectionName) const
    {
        QSqlDatabase db;
        if (m_native) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port.toInt());
            db.setDatabaseName(database);
            db.setUserName(user());
            db.setPassword(m_password);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
            // ODBC takes the whole connection string as its database name. Passing the four values
            // in one arg() call keeps a "%1" inside a value from being replaced in turn.
            db.setDatabaseName(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;PWD=%4")
                                   .arg(m_port, database, user(), m_password));
        }
        db.open();
        return db;
    }

    bool m_native = true;
    QString m_name;
    QString m_port;
    QString m_password;
    QString m_why;
    bool m_made = false;
};

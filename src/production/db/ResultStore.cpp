#include "production/db/ResultStore.h"

#include "common/DiagnosticLog.h"
#include "common/WholeFile.h"
#include "production/db/OrderDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <atomic>

namespace vc {

namespace {

std::atomic<int> g_connectionSerial{0};

// Why the server refused a row, as far as its driver says.
enum class Refusal { Data, Other, Unknown };

Refusal refusalOf(const QString &driver, const QString &code)
{
    if (driver == u"QSQLITE") {
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xff; // extended codes keep the primary one in the low byte
        // SQLITE_TOOBIG, SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_RANGE
        return ok && (primary == 18 || primary == 19 || primary == 20 || primary == 25) ? Refusal::Data
                                                                                         : Refusal::Other;
    }
    // Qt's PostgreSQL driver gives the SQLSTATE: class 22 is a data exception (a value too long or out of
    // range, a character the encoding lacks), class 23 a constraint the row breaks. Everything else (the
    // connection, the server's state, the account's rights) is not the row's fault.
    if (driver == u"QPSQL")
        return code.startsWith(u"22") || code.startsWith(u"23") ? Refusal::Data : Refusal::Other;
    // ODBC gives the native code of whichever driver is behind it (PostgreSQL's says 1 for any error of a
    // statement): the rows after it decide (see ResultStore::send()).
    return Refusal::Unknown;
}

} // namespace

// Lives on its own thread and holds that thread's one connection. Everything here may block.
class ResultDbWorker : public QObject
{
    Q_OBJECT
public:
    ResultDbWorker(const ConnectionParams &params, const QString &connectionName, bool createSqliteFile)
        : m_params(params), m_name(connectionName), m_createSqliteFile(createSqliteFile)
    {
    }
    ~ResultDbWorker() override { close(); }

    void handle(quint64 id, const ResultRow &row)
    {
        const bool reused = m_inserter && m_db.isOpen();
        ResultReply reply = attempt(row);
        // A connection kept from an earlier row may have been dropped by the server since (a restart between
        // two products): the row goes at once on a fresh one rather than at the next try.
        if (reply.outcome == ResultReply::Outcome::Failed && reused)
            reply = attempt(row);
        Q_EMIT replied(id, reply);
    }

Q_SIGNALS:
    void replied(quint64 id, vc::ResultReply reply);

private:
    ResultReply attempt(const ResultRow &row)
    {
        ResultReply reply;
        if (!open(&reply.error))
            return reply;
        ResultInserter::Outcome outcome = m_inserter->insert(row, &reply.error);
        if (outcome == ResultInserter::Outcome::Failed) {
            const Refusal refusal = refusalOf(m_params.driver, m_inserter->lastErrorCode());
            if (refusal != Refusal::Other) {
                // A send of our own that was given up while the server still held the row may have
                // committed it meanwhile: then the key is taken by this very row, and it is there.
                QString again;
                outcome = m_inserter->insert(row, &again);
            }
            if (outcome == ResultInserter::Outcome::Failed) {
                // Still answering after the refusal: the server is there, the row was refused.
                if (refusal == Refusal::Data)
                    reply.outcome = ResultReply::Outcome::Refused;
                else if (refusal == Refusal::Unknown && resultSchemaVersion(m_db) > 0)
                    reply.outcome = ResultReply::Outcome::Doubtful;
                else
                    close(); // the connection may be half gone (server restarted, network cut): start afresh
            }
        }
        if (outcome == ResultInserter::Outcome::Inserted)
            reply.outcome = ResultReply::Outcome::Inserted;
        else if (outcome == ResultInserter::Outcome::AlreadyThere)
            reply.outcome = ResultReply::Outcome::AlreadyThere;
        return reply;
    }

    bool open(QString *error)
    {
        if (m_inserter && m_db.isOpen())
            return true;
        close();
        m_db = QSqlDatabase::addDatabase(m_params.driver, m_name);
        if (!m_db.isValid()) {
            *error = QStringLiteral("the database driver %1 is not installed").arg(m_params.driver);
            close();
            return false;
        }
        m_db.setDatabaseName(m_params.databaseName);
        m_db.setHostName(m_params.host);
        m_db.setPort(m_params.port);
        m_db.setUserName(m_params.user);
        m_db.setPassword(m_params.password);
        m_db.setConnectOptions(m_params.connectOptions);
        if (m_params.driver == u"QSQLITE") {
            // Opening a missing SQLite file makes an empty one: right for the embedded file, wrong for the
            // order database's, which is made from its script.
            if (m_createSqliteFile)
                QDir().mkpath(QFileInfo(m_params.databaseName).absolutePath());
            else if (!QFileInfo::exists(m_params.databaseName)) {
                *error = QStringLiteral("the database file %1 is not there").arg(m_params.databaseName);
                close();
                return false;
            }
        }
        if (!m_db.open()) {
            *error = m_db.lastError().text();
            close();
            return false;
        }
        if (!ensureResultSchema(m_db, error)) {
            close();
            return false;
        }
        m_inserter = std::make_unique<ResultInserter>(m_db);
        return true;
    }

    void close()
    {
        m_inserter.reset();
        if (m_db.isValid())
            m_db.close();
        m_db = QSqlDatabase();
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::removeDatabase(m_name);
    }

    ConnectionParams m_params;
    QString m_name;
    bool m_createSqliteFile = false;
    QSqlDatabase m_db;
    std::unique_ptr<ResultInserter> m_inserter; // holds m_db by reference
};

// ---- the outbox file ------------------------------------------------------------------------------------

namespace {

constexpr int kFormat = 1;

QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(Qt::ISODateWithMs) : QString();
}

} // namespace

QByteArray ResultStore::encodeRow(const ResultRow &r)
{
    QStringList image;
    image.reserve(r.eeprom.size());
    for (int v : r.eeprom)
        image.append(QString::number(v));
    QJsonArray mismatches;
    for (const ResultRow::Mismatch &m : r.mismatches)
        mismatches.append(QJsonArray{m.address, m.expected, m.actual});
    const QJsonObject o{
        {"format", kFormat},
        {"serialNumber", r.serialNumber},
        {"productKey", r.productKey},
        {"family", r.family},
        {"configCode", r.configCode},
        {"orderNr", r.orderNr},
        {"toNr", r.toNr},
        {"passed", r.passed},
        {"testTimeDs", r.testTimeDs},
        {"fwVersion", r.fwVersion},
        {"lineNr", r.lineNr},
        {"operatingMode", r.operatingMode},
        {"pcName", r.pcName},
        {"startedAt", timeText(r.startedAt)},
        {"endedAt", timeText(r.endedAt)},
        {"failStep", r.failStep},
        {"failCause", r.failCause},
        {"failMessage", r.failMessage},
        {"recordFile", r.recordFile},
        {"eeprom", image.join(u',')},
        {"mismatches", mismatches},
    };
    const QString json = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
    // Non-ASCII only occurs inside strings, where \uXXXX stands for the same UTF-16 unit.
    QByteArray out;
    out.reserve(json.size() + 64);
    for (const QChar c : json) {
        if (c == u'\n')
            out += "\r\n";
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return out;
}

std::optional<ResultRow> ResultStore::decodeRow(const QByteArray &bytes, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (!doc.isObject()) {
        *error = QStringLiteral("not a result file: %1").arg(parse.errorString());
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    if (o.value("format").toInt() != kFormat) {
        *error = QStringLiteral("result file format %1 is unknown").arg(o.value("format").toVariant().toString());
        return std::nullopt;
    }
    const auto text = [&](const char *key) { return o.value(QLatin1String(key)).toString(); };
    const auto number = [&](const char *key) { return o.value(QLatin1String(key)).toInt(); };
    const auto time = [&](const char *key) { return QDateTime::fromString(text(key), Qt::ISODateWithMs); };
    ResultRow r;
    r.serialNumber = text("serialNumber");
    r.productKey = text("productKey");
    r.family = text("family");
    r.configCode = text("configCode");
    r.orderNr = text("orderNr");
    r.toNr = text("toNr");
    r.passed = o.value("passed").toBool();
    r.testTimeDs = number("testTimeDs");
    r.fwVersion = text("fwVersion");
    r.lineNr = number("lineNr");
    r.operatingMode = number("operatingMode");
    r.pcName = text("pcName");
    r.startedAt = time("startedAt");
    r.endedAt = time("endedAt");
    r.failStep = text("failStep");
    r.failCause = text("failCause");
    r.failMessage = text("failMessage");
    r.recordFile = text("recordFile");
    const QString image = text("eeprom");
    if (!image.isEmpty()) {
        for (QStringView v : QStringView(image).split(u',')) {
            bool ok = false;
            r.eeprom.append(v.toInt(&ok));
            if (!ok) {
                *error = QStringLiteral("the EEPROM image holds \"%1\"").arg(v.toString());
                return std::nullopt;
            }
        }
    }
    for (const QJsonValue m : o.value("mismatches").toArray()) {
        const QJsonArray a = m.toArray();
        r.mismatches.append({a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt()});
    }
    return r;
}

// ---- the store ------------------------------------------------------------------------------------------

ResultStore::ResultStore(const QString &outboxFolder, QObject *parent) : QObject(parent), m_outbox(outboxFolder)
{
    waitingFiles(); // counts what an earlier run left
    qRegisterMetaType<vc::ResultReply>();
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &Timer::timeout, this, &ResultStore::sendWaiting);
}

ResultStore::~ResultStore()
{
    abandonWorker();
    // A worker stuck in its driver cannot be stopped from outside; give it a moment to end, then leave it to
    // the end of the process instead of destroying a running thread. Its row stays in the outbox.
    for (QThread *t : std::as_const(m_abandoned)) {
        t->disconnect(this);
        if (t->wait(200))
            delete t;
        else
            qWarning("results database: a row still blocks in the driver at exit");
    }
}

void ResultStore::setConnection(const ConnectionParams &params, bool createSqliteFile)
{
    abandonWorker();
    m_params = params;
    m_createSqliteFile = createSqliteFile;
    m_haveConnection = true;
    m_settingsError.clear();
    m_notedProblem.clear();
    if (m_sending)
        m_sendAgain = true;
    else
        sendWaiting();
}

void ResultStore::setSettingsError(const QString &error)
{
    abandonWorker();
    m_haveConnection = false;
    m_settingsError = error;
    m_retry.stop();
    m_lastProblem = error;
    noteProblem(error);
}

QString ResultStore::rejectedFolder() const
{
    return QDir(m_outbox).filePath(QLatin1String(kRejectedFolder));
}

QStringList ResultStore::waitingFiles() const
{
    const QDir outbox(m_outbox);
    const QStringList files =
        outbox.exists() ? outbox.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name) : QStringList();
    m_waiting = int(files.size());
    return files;
}

int ResultStore::waitingCount() const
{
    return m_waiting;
}

int ResultStore::rejectedCount() const
{
    const QDir rejected(rejectedFolder());
    return rejected.exists() ? int(rejected.entryList({QStringLiteral("*.json")}, QDir::Files).size()) : 0;
}

// A sequence number ahead of every file waiting (the names sort in the order the rows came), then the serial
// number for whoever looks into the folder.
QString ResultStore::nextFileName(const QString &serial) const
{
    qint64 last = m_lastSequence;
    for (const QString &name : waitingFiles())
        last = std::max(last, name.section(u'_', 0, 0).toLongLong());
    QString tag;
    for (const QChar c : serial.left(40))
        tag += c.isLetterOrNumber() && c.unicode() < 0x80 ? c : QChar(u'-');
    QString name;
    do { // never over a file of its own: a second program on the same folder may have taken the number
        m_lastSequence = ++last;
        name = QStringLiteral("%1_%2.json").arg(m_lastSequence, 12, 10, QLatin1Char('0')).arg(tag);
    } while (QFileInfo::exists(QDir(m_outbox).filePath(name)));
    return name;
}

bool ResultStore::submit(const ResultRow &row, QString *error)
{
    const QString path = QDir(m_outbox).filePath(nextFileName(row.serialNumber));
    QString why;
    if (!writeWholeFileMakingFolder(path, encodeRow(row), &why)) {
        diagnose(u"results", QStringLiteral("the result of %1 cannot be put in the outbox: %2").arg(row.serialNumber, why));
        if (error)
            *error = why;
        return false;
    }
    ++m_waiting;
    reportWaiting();
    sendWaiting();
    return true;
}

void ResultStore::sendWaiting()
{
    if (!m_sending)
        send();
}

bool ResultStore::reject(const QString &name, const QString &why)
{
    const QDir rejected(rejectedFolder());
    QDir().mkpath(rejected.path());
    QString target = rejected.filePath(name);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = rejected.filePath(QStringLiteral("%1-%2.json").arg(QFileInfo(name).completeBaseName()).arg(n));
    const QString source = QDir(m_outbox).filePath(name);
    if (!QFile::rename(source, target)) {
        // Left where it is, it would be tried again and again; gone, its row is lost: keep it and say so.
        noteProblem(QStringLiteral("%1 was refused (%2) and cannot be moved to %3").arg(source, why, rejected.path()));
        return false;
    }
    --m_waiting;
    diagnose(u"results", QStringLiteral("%1: the result cannot go into the table and was moved to %2: %3")
                             .arg(where(), QDir::toNativeSeparators(target), why));
    return true;
}

QString ResultStore::where() const
{
    if (!m_haveConnection)
        return QStringLiteral("no connection");
    // By its fields, never the connection string: an ODBC one carries the password.
    return describeConnection(m_params);
}

void ResultStore::noteProblem(const QString &problem)
{
    // The timer tries again and again: a server that stays away is noted once, not on every try.
    if (!problem.isEmpty() && problem != m_notedProblem)
        diagnose(u"results", QStringLiteral("%1: results wait in %2: %3")
                                 .arg(where(), QDir::toNativeSeparators(m_outbox), problem));
    m_notedProblem = problem;
}

QCoro::Task<void> ResultStore::send()
{
    const StopToken alive = m_scope.token();
    m_sending = true;
    m_retry.stop();
    QString problem;
    // Rows the server refused without saying whether for their own sake (ODBC), oldest first, with its
    // words. A row after them that goes in shows the server takes rows: they are set aside. When none does
    // (no right to insert, a server that refuses everything), they wait with the rest, in order.
    QList<std::pair<QString, QString>> doubtful;
    // The outbox is listed when this runs dry, not for every row: a long queue stays cheap to send.
    QStringList queue;
    for (;;) {
        m_sendAgain = false;
        if (!m_settingsError.isEmpty()) {
            problem = m_settingsError;
            break;
        }
        if (!m_haveConnection)
            break; // nothing to send to yet: the rows wait for setConnection()
        if (queue.isEmpty()) {
            queue = waitingFiles();
            for (const auto &[name, why] : std::as_const(doubtful))
                queue.removeOne(name);
        }
        if (queue.isEmpty()) {
            if (!doubtful.isEmpty())
                problem = QStringLiteral("the row in %1 was refused: %2").arg(doubtful.first().first, doubtful.first().second);
            break;
        }
        const QString name = queue.takeFirst();
        const QString path = QDir(m_outbox).filePath(name);
        if (!QFileInfo::exists(path))
            continue; // sent by another program on the same folder
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            break;
        }
        const QByteArray bytes = f.readAll();
        f.close();
        QString why;
        const std::optional<ResultRow> row = decodeRow(bytes, &why);
        if (row && why.isEmpty())
            why = row->problem();
        if (!why.isEmpty()) {
            if (!reject(name, why)) {
                problem = m_notedProblem;
                break;
            }
            reportWaiting();
            continue;
        }
        auto task = request(*row);
        const ResultReply reply = co_await task;
        if (alive.stopRequested())
            co_return; // this object is going: nothing of it may be touched
        if (reply.outcome == ResultReply::Outcome::Failed) {
            problem = reply.error;
            if (m_sendAgain) {
                doubtful.clear();
                queue.clear();
                continue; // a new connection came while this one failed
            }
            break;
        }
        if (reply.outcome == ResultReply::Outcome::Doubtful) {
            doubtful.append({name, reply.error});
            continue;
        }
        if (reply.outcome == ResultReply::Outcome::Refused) {
            if (!reject(name, reply.error)) {
                problem = m_notedProblem;
                break;
            }
        } else {
            for (const auto &[earlier, reason] : std::as_const(doubtful))
                reject(earlier, reason);
            doubtful.clear();
            Q_EMIT rowSent(row->serialNumber);
            if (alive.stopRequested())
                co_return; // a receiver ended this store
            if (QFile::remove(path)) {
                --m_waiting;
            } else if (QFileInfo::exists(path)) {
                // Left there, it would be sent again and again (each time found there): stop and say so.
                problem = QStringLiteral("%1 cannot be removed").arg(QDir::toNativeSeparators(path));
                break;
            }
        }
        reportWaiting();
    }
    if (!m_settingsError.isEmpty())
        problem = m_settingsError;
    m_lastProblem = problem;
    noteProblem(problem);
    m_sending = false;
    if (waitingCount() > 0 && m_haveConnection)
        m_retry.start();
    reportWaiting();
    Q_EMIT sendingFinished();
}

QCoro::Task<ResultReply> ResultStore::request(ResultRow row)
{
    const StopToken alive = m_scope.token();
    if (!m_worker)
        startWorker();
    const quint64 id = m_nextId++;
    auto pending = std::make_shared<Pending>();
    m_pending[id] = pending;
    ResultDbWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, id, row] { worker->handle(id, row); }, Qt::QueuedConnection);

    // A row may wait for a log-in (and, once, for the tables to be made) besides its own statements.
    const qint64 limit = 2 * qint64(m_params.timeoutMs);
    const Pending *p = pending.get();
    const bool answered = co_await waitFor([p] { return p->done; }, limit, &m_replies, alive);
    if (alive.stopRequested())
        co_return ResultReply{ResultReply::Outcome::Failed, QStringLiteral("stopped")};
    m_pending.erase(id);
    if (answered)
        co_return pending->reply;
    if (worker == m_worker)
        abandonWorker();
    co_return ResultReply{ResultReply::Outcome::Failed, QStringLiteral("no answer within %1 ms").arg(limit)};
}

void ResultStore::startWorker()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("results database"));
    const QString name = QStringLiteral("velocon-results-%1").arg(++g_connectionSerial);
    m_worker = new ResultDbWorker(m_params, name, m_createSqliteFile);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ResultDbWorker::replied, this, &ResultStore::deliver);
    m_thread->start();
}

void ResultStore::abandonWorker()
{
    if (!m_thread)
        return;
    QThread *t = m_thread;
    disconnect(m_worker, nullptr, this, nullptr);
    // A send waiting for this worker would otherwise sit out its whole time limit.
    for (auto &[id, pending] : m_pending) {
        if (!pending->done) {
            pending->reply = ResultReply{ResultReply::Outcome::Failed, QStringLiteral("the connection was given up")};
            pending->done = true;
        }
    }
    m_replies.notify();
    m_thread = nullptr;
    m_worker = nullptr;
    t->quit();
    // Ends as soon as the row it is blocked in returns.
    m_abandoned.append(t);
    connect(t, &QThread::finished, this, [this, t] {
        m_abandoned.removeOne(t);
        t->deleteLater();
    });
    if (t->isFinished()) {
        m_abandoned.removeOne(t);
        t->deleteLater();
    }
}

void ResultStore::deliver(quint64 id, const ResultReply &reply)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    it->second->reply = reply;
    it->second->done = true;
    m_replies.notify();
}

void ResultStore::reportWaiting()
{
    const int count = waitingCount();
    if (count != m_lastReported) {
        m_lastReported = count;
        Q_EMIT waitingCountChanged(count);
    }
}

// ---- which database -------------------------------------------------------------------------------------

ResultTarget resultTargetFor(int operatingMode)
{
    // The modes that look orders up have a database they were set up for; the rest have none of their own.
    return lookupsEnabledInMode(operatingMode) ? ResultTarget::OrderDatabase : ResultTarget::EmbeddedFile;
}

ResultStoreSetup resultStoreSetup(const QString &startFolder, const QString &iniFolder, int operatingMode)
{
    ResultStoreSetup s;
    s.target = resultTargetFor(operatingMode);
    s.outboxFolder = QDir(startFolder).filePath(QLatin1String(kResultsOutboxFolder));
    if (s.target == ResultTarget::EmbeddedFile) {
        ConnectionParams p = ConnectionParams::of(QStringLiteral("QSQLITE"),
                                                  QDir(startFolder).filePath(QLatin1String(kEmbeddedResultsFile)));
        p.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(p.timeoutMs);
        s.params = p;
        s.createSqliteFile = true;
        return s;
    }
    QString error;
    const QString settingsPath = QDir(iniFolder).absoluteFilePath(QStringLiteral("setings.ini"));
    const std::optional<DatabaseSettings> settings = DatabaseSettings::read(settingsPath, iniFolder, &error);
    // An SQLite order database is made from its script as the lookups make it, never as an empty file.
    if (settings && (settings->kind != DatabaseSettings::Kind::Sqlite
                     || ensureSqliteDatabase(settings->sqliteFile, settings->sqliteScript, &error)))
        s.params = connectionParams(*settings, &error);
    if (!s.params) {
        s.settingsError = error;
        return s;
    }
    if (settings->kind == DatabaseSettings::Kind::Sqlite) // the lookups open it read-only
        s.params->connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.params->timeoutMs);
    return s;
}

std::unique_ptr<ResultStore> makeResultStore(const QString &startFolder, const QString &iniFolder, int operatingMode)
{
    const ResultStoreSetup setup = resultStoreSetup(startFolder, iniFolder, operatingMode);
    auto store = std::make_unique<ResultStore>(setup.outboxFolder);
    if (setup.params) {
        store->setConnection(*setup.params, setup.createSqliteFile);
    } else {
        store->setSettingsError(setup.settingsError);
    }
    return store;
}

} // namespace vc

#include "ResultStore.moc"

/*
 * Keeps test results in the tables results, result_eeprom and result_mismatch of a SQL database
 * and reads them back. A connection is first matched to a dialect, whose embedded scripts make or
 * upgrade the tables; that has to be done before a ResultInserter is built, because its
 * constructor prepares statements against them. A row then passes problem(), is compared by
 * kinship() with the rows under its serial number, and is written either alone by insert() or in
 * batches by insertMany(). The column table kColumns fixes the order in which valuesOf() binds
 * values and selectResults() reads them.
 */
#include "production/db/ResultRecord.h"

#include "production/db/OrderDatabase.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QVariant>

#include <charconv>

// The scripts are in a static library: nothing would pull their resource in without this.
static void loadResultScripts()
{
    // Q_INIT_RESOURCE refers to a function of the global namespace, so this call has to stay
    // outside namespace vc; inside it the program would not link.
    Q_INIT_RESOURCE(results);
}

namespace vc {

namespace {

// The columns of "results" in insert order, with the longest text each takes (0: not a text).
struct Column
{
    const char *name;
    int maxLength;
};
// The position in this list is a contract: valuesOf() gives its values in the same order,
// problem() pairs the two by index, and selectResults() reads by fixed numbers, from 0
// (serial_number) to 18 (record_file). Adding, removing or moving a column here means changing
// those places too.
constexpr Column kColumns[] = {
    {"serial_number", 32}, {"product_key", 120}, {"family", 12},     {"config_code", 60},
    {"order_nr", 60},      {"to_nr", 20},        {"passed", 0},      {"test_time_ds", 0},
    {"fw_version", 20},    {"line_nr", 0},       {"operating_mode", 0}, {"pc_name", 64},
    {"started_at", 0},     {"ended_at", 0},      {"prod_day", 0},    {"fail_step", 60},
    {"fail_cause", 20},    {"fail_message", 400}, {"record_file", 260},
};
constexpr int kColumnCount = int(std::size(kColumns));

QString columnList()
{
    QStringList names;
    for (const Column &c : kColumns)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

// Timestamps travel as text without a zone: a bound QDateTime would reach PostgreSQL as a time with a zone
// and be moved into the server's zone, and the day a product was made must stay the PC's day.
constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss.zzz";

QString timeText(const QDateTime &t)
{
    return t.toString(QLatin1String(kTimeFormat));
}

// A driver may hand a timestamp back as a QDateTime or as text, so both are taken. Text is tried
// in the format timeText() writes ("2024-05-03 10:11:12.345"), then as ISO
// ("2024-05-03T10:11:12.345"). Text that fits neither gives an invalid QDateTime, not an error.
QDateTime timeFrom(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    QDateTime t = QDateTime::fromString(s, QLatin1String(kTimeFormat));
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODateWithMs);
    return t;
}

// A text column is never NULL: a null QString would bind as NULL.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The stored values can differ from the row's own fields: an empty product key goes in as the
// serial number and a missing start time as the end time. A row read back therefore need not equal
// the one that was inserted.
QVariantList valuesOf(const ResultRow &r)
{
    return {text(r.serialNumber), text(r.effectiveProductKey()), text(r.family), text(r.configCode),
            text(r.orderNr), text(r.toNr), r.passed ? 1 : 0, r.testTimeDs, text(r.fwVersion), r.lineNr,
            r.operatingMode, text(r.pcName), timeText(r.startedAt.isValid() ? r.startedAt : r.endedAt),
            timeText(r.endedAt), r.productionDay(), text(r.failStep), text(r.failCause), text(r.failMessage),
            text(r.recordFile)};
}

// Joins the values as decimal numbers with commas, so 255, 0, 16 becomes "255,0,16"; imageFrom()
// reverses it.
QString imageText(const QList<int> &image)
{
    // An import writes thousands of these: the digits go straight into one buffer.
    QByteArray out;
    // Four bytes a value cover three digits and a comma; longer numbers merely make the buffer
    // grow.
    out.reserve(image.size() * 4);
    // Sixteen characters hold the longest 32-bit int, "-2147483648" with its 11, so to_chars()
    // cannot run out of room and its error code need not be looked at.
    char digits[16];
    for (qsizetype i = 0; i < image.size(); ++i) {
        if (i)
            out += ',';
        const auto end = std::to_chars(digits, digits + sizeof digits, image[i]).ptr;
        out.append(digits, end - digits);
    }
    return QString::fromLatin1(out);
}

QList<int> imageFrom(const QString &text)
{
    QList<int> out;
    // Splitting an empty text gives one empty part, which toInt() would turn into a value 0.
    // Returning early keeps "nothing was read" an empty list.
    if (text.isEmpty())
        return out;
    const auto parts = QStringView(text).split(u',');
    out.reserve(parts.size());
    for (QStringView p : parts)
        out.append(p.toInt());
    return out;
}

QString driverError(const QSqlQuery &q)
{
    return q.lastError().text();
}

// How a row already in the table with the same serial number stands to one about to go in. A line's serial
// number is its date and time, so two line PCs on one database can draw the same one: the PC tells them
// apart. A row read from a record file knows no PC; its record file's name tells it from another.
enum class Kinship {
    Same,     // the same result: sent again from its PC, or read again from its record
    Namesake, // another product that drew the same serial number
    Clash,    // another record of the same serial number, neither naming its PC: the key cannot hold both
};

// Equal, non-empty PC names settle it at once, whatever the record files are called. With both PC
// names empty the files decide: "a" against "a" is Same, "a" against "b" is Clash. With PC names
// "L1" and "L2" the row is a Namesake even when the file names match, because the file is compared
// across different names only when one side has no PC.
Kinship kinship(const QString &pcThere, const QString &fileThere, const ResultRow &row)
{
    if (pcThere == row.pcName)
        return !row.pcName.isEmpty() || fileThere == row.recordFile ? Kinship::Same : Kinship::Clash;
    // One sent by its PC and one read from its record: the same when they name the same record file.
    if ((pcThere.isEmpty() || row.pcName.isEmpty()) && !row.recordFile.isEmpty() && fileThere == row.recordFile)
        return Kinship::Same;
    return Kinship::Namesake;
}

} // namespace

// Packs the date into one sortable number: 2024-03-07 gives 20240000 + 300 + 7 = 20240307. An
// invalid end time gives 0.
int ResultRow::productionDay() const
{
    const QDate d = endedAt.date();
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
}

QString ResultRow::problem() const
{
    if (serialNumber.isEmpty())
        return QStringLiteral("the result has no serial number");
    if (!endedAt.isValid())
        return QStringLiteral("the result of %1 has no end time").arg(serialNumber);
    // The lengths are taken from the values as they will be bound, so the product key is measured
    // after the serial number has stood in for an empty one.
    const QVariantList values = valuesOf(*this);
    for (int i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].maxLength > 0 && values[i].toString().size() > kColumns[i].maxLength)
            return QStringLiteral("the %1 of %2 is longer than %3 characters")
                .arg(QLatin1String(kColumns[i].name), serialNumber)
                .arg(kColumns[i].maxLength);
    }
    // An empty image is allowed and means there is none to store; any other size than kEepromSize
    // is refused, so a partial image never reaches the table.
    if (!eeprom.isEmpty() && eeprom.size() != kEepromSize)
        return QStringLiteral("the EEPROM image of %1 has %2 values, not %3")
            .arg(serialNumber)
            .arg(eeprom.size())
            .arg(kEepromSize);
    return {};
}

std::optional<SqlDialect> sqlDialectOf(const QSqlDatabase &db)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE"))
        return SqlDialect::Sqlite;
    if (driver == QLatin1String("QPSQL"))
        return SqlDialect::Postgres;
    // QODBC only names the bridge, not the server behind it, so the driver object is asked which
    // server it is connected to.
    if (driver == QLatin1String("QODBC") && db.driver()) {
        switch (db.driver()->dbmsType()) {
        case QSqlDriver::MSSqlServer:
            return SqlDialect::SqlServer;
        case QSqlDriver::PostgreSQL:
            return SqlDialect::Postgres;
        case QSqlDriver::SQLite:
            return SqlDialect::Sqlite;
        default:
            break;
        }
    }
    return std::nullopt;
}

QString resultSchemaScript(SqlDialect dialect)
{
    // The static's initialiser runs the resource registration once, on the first call; the comma
    // expression merely gives it a value to hold.
    static const bool loaded = (loadResultScripts(), true);
    Q_UNUSED(loaded);
    switch (dialect) {
    case SqlDialect::Sqlite:
        return QStringLiteral(":/sql/results/sqlite.sql");
    case SqlDialect::Postgres:
        return QStringLiteral(":/sql/results/postgres.sql");
    case SqlDialect::SqlServer:
        return QStringLiteral(":/sql/results/sqlserver.sql");
    }
    return {};
}

int resultSchemaVersion(QSqlDatabase &db)
{
    // A failed query and a table without the 'results' row both give 0. ensureResultSchema() takes
    // 0 as "no tables yet" and runs the full script.
    QSqlQuery q(db);
    // Asked, not listed through tables(): ODBC drivers list other schemas' tables, or none without rights.
    if (!q.exec(QStringLiteral("SELECT version FROM velocon_schema WHERE component = 'results'")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

QString resultUpgradeScript(SqlDialect dialect, int toVersion)
{
    static const bool loaded = (loadResultScripts(), true);
    Q_UNUSED(loaded);
    const char *name = dialect == SqlDialect::Sqlite     ? "sqlite"
                       : dialect == SqlDialect::Postgres ? "postgres"
                                                         : "sqlserver";
    return QStringLiteral(":/sql/results/%1-upgrade-%2.sql").arg(QLatin1String(name)).arg(toVersion);
}

// Runs one script for each version between fromVersion and kResultSchemaVersion, in rising order:
// from 1 to 2 that is the single script for version 2. The first failure ends the loop, since a
// later step builds on the earlier one. When fromVersion is current already, nothing runs and the
// result is true.
bool upgradeResultSchema(QSqlDatabase &db, int fromVersion, QString *error)
{
    const auto dialect = sqlDialectOf(db);
    if (!dialect) {
        *error = QStringLiteral("no results tables for the database server of driver %1").arg(db.driverName());
        return false;
    }
    // Each step in a transaction of its own (the script's): a step that fails leaves the tables as they were.
    for (int to = fromVersion + 1; to <= kResultSchemaVersion; ++to) {
        QString why;
        if (!runSqlScript(db.connectionName(), resultUpgradeScript(*dialect, to), &why)) {
            *error = QStringLiteral("the results tables of schema version %1 cannot be upgraded to version %2 "
                                    "(a database administrator can run sql/results/%3 once): %4")
                         .arg(to - 1)
                         .arg(to)
                         .arg(QFileInfo(resultUpgradeScript(*dialect, to)).fileName(), why);
            return false;
        }
    }
    return true;
}

// Decides by the stored version: newer than known is refused, equal is left alone, older but above
// 0 is upgraded step by step, and 0 gets the full script.
bool ensureResultSchema(QSqlDatabase &db, QString *error)
{
    const int version = resultSchemaVersion(db);
    // This test comes before the others so that a newer schema is never handed to a script.
    if (version > kResultSchemaVersion) {
        *error = QStringLiteral("the results tables have schema version %1; this program knows version %2 at "
                                "most and does not write to them")
                     .arg(version)
                     .arg(kResultSchemaVersion);
        return false;
    }
    if (version == kResultSchemaVersion)
        return true;
    if (version > 0)
        return upgradeResultSchema(db, version, error);
    const auto dialect = sqlDialectOf(db);
    if (!dialect) {
        *error = QStringLiteral("no results tables for the database server of driver %1").arg(db.driverName());
        return false;
    }
    // A failed SELECT leaves PostgreSQL's transaction aborted; the script runs in a transaction of its own.
    return runSqlScript(db.connectionName(), resultSchemaScript(*dialect), error);
}

// The prepared statements with their state, kept out of the header. The queries share the
// inserter's connection and are reused for each insert() call.
struct ResultInserter::Statements
{
    explicit Statements(QSqlDatabase &db) : exists(db), row(db), image(db), mismatch(db) {}
    QSqlQuery exists, row, image, mismatch;
    bool prepared = false;
    QString prepareError;
    QString lastErrorCode;
};

// Keeps a reference to db, not a copy, so the caller's QSqlDatabase object has to outlive the
// inserter. A failed prepare does not throw; it is remembered here and reported by each insert().
ResultInserter::ResultInserter(QSqlDatabase &db) : m_db(db), m_q(new Statements(db))
{
    QStringList marks;
    for (int i = 0; i < kColumnCount; ++i)
        marks << QStringLiteral("?");
    Statements &q = *m_q;
    // The && chain stops at the first statement that cannot be prepared, so the later ones may be
    // left unprepared; insert() checks the one flag before it uses any of them.
    q.prepared = q.exists.prepare(QStringLiteral("SELECT pc_name, record_file FROM results WHERE serial_number = ?"))
                 && q.row.prepare(QStringLiteral("INSERT INTO results (%1) VALUES (%2)")
                                      .arg(columnList(), marks.join(QStringLiteral(", "))))
                 && q.image.prepare(
                     QStringLiteral("INSERT INTO result_eeprom (serial_number, pc_name, image) VALUES (?, ?, ?)"))
                 && q.mismatch.prepare(QStringLiteral("INSERT INTO result_mismatch (serial_number, pc_name, address, "
                                                      "expected, actual) VALUES (?, ?, ?, ?, ?)"));
    if (!q.prepared) {
        for (QSqlQuery *s : {&q.exists, &q.row, &q.image, &q.mismatch})
            if (s->lastError().isValid())
                q.prepareError = driverError(*s);
    }
}

// Defined here because Statements is a complete type only in this file, and delete needs the
// complete type to destroy the queries.
ResultInserter::~ResultInserter()
{
    delete m_q;
}

QString ResultInserter::lastErrorCode() const
{
    return m_q->lastErrorCode;
}

// Checks come first, from cheap to costly: the prepared flag, the row itself, then the rows under
// its serial number. Only after these does a transaction start, so a refused or repeated row
// leaves nothing to roll back.
ResultInserter::Outcome ResultInserter::insert(const ResultRow &row, QString *error)
{
    Statements &q = *m_q;
    q.lastErrorCode.clear();
    if (!q.prepared) {
        *error = q.prepareError.isEmpty() ? QStringLiteral("the results statements cannot be prepared")
                                          : q.prepareError;
        return Outcome::Failed;
    }
    if (const QString problem = row.problem(); !problem.isEmpty()) {
        *error = problem;
        return Outcome::Failed;
    }
    q.exists.bindValue(0, row.serialNumber);
    if (!q.exists.exec()) {
        *error = driverError(q.exists);
        q.lastErrorCode = q.exists.lastError().nativeErrorCode();
        return Outcome::Failed;
    }
    // A namesake goes in beside the row there; a clash is left to the key, which refuses it as the row's own
    // fault.
    bool there = false;
    while (!there && q.exists.next())
        there = kinship(q.exists.value(0).toString(), q.exists.value(1).toString(), row) == Kinship::Same;
    // The loop stops at the first match and may leave rows unread. finish() releases that result
    // set and keeps the statement prepared for the next call.
    q.exists.finish();
    if (there)
        return Outcome::AlreadyThere;

    // True only when this call opened the transaction itself. Commit and rollback below depend on
    // it, so a transaction of the caller is never ended here.
    const bool own = !m_callerTransaction && m_db.transaction();
    // Takes the failed query's text and code, then undoes the row's earlier statements if the
    // transaction is ours. In a caller's transaction they stay pending, and the caller has to roll
    // back.
    auto fail = [&](const QSqlQuery &failed) {
        *error = driverError(failed);
        q.lastErrorCode = failed.lastError().nativeErrorCode();
        if (own)
            m_db.rollback();
        return Outcome::Failed;
    };
    const QVariantList values = valuesOf(row);
    for (int i = 0; i < kColumnCount; ++i)
        q.row.bindValue(i, values[i]);
    if (!q.row.exec())
        return fail(q.row);
    if (!row.eeprom.isEmpty()) {
        q.image.bindValue(0, row.serialNumber);
        q.image.bindValue(1, text(row.pcName));
        q.image.bindValue(2, imageText(row.eeprom));
        if (!q.image.exec())
            return fail(q.image);
    }
    for (const ResultRow::Mismatch &m : row.mismatches) {
        q.mismatch.bindValue(0, row.serialNumber);
        q.mismatch.bindValue(1, text(row.pcName));
        q.mismatch.bindValue(2, m.address);
        q.mismatch.bindValue(3, m.expected);
        q.mismatch.bindValue(4, m.actual);
        if (!q.mismatch.exec())
            return fail(q.mismatch);
    }
    // The connection's error is read before the rollback, which could replace it with an error of
    // its own.
    if (own && !m_db.commit()) {
        *error = m_db.lastError().text();
        q.lastErrorCode = m_db.lastError().nativeErrorCode();
        m_db.rollback();
        return Outcome::Failed;
    }
    return Outcome::Inserted;
}

namespace {

// SQL Server takes at most 2100 bound values per statement; the others far more. Every statement of a batch
// stays under that.
constexpr int kMaxBoundValues = 2000;

// Placeholders for several rows: marksOf(3, 2) gives "(?, ?, ?), (?, ?, ?)".
QString marksOf(int values, int rows)
{
    QStringList one;
    for (int i = 0; i < values; ++i)
        one << QStringLiteral("?");
    const QString row = u'(' + one.join(QStringLiteral(", ")) + u')';
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(QStringLiteral(", "));
}

// Runs "<head> VALUES (...), (...)" over the value lists, as many rows per statement as the bound values allow.
bool insertRows(QSqlDatabase &db, const QString &head, int width, const QList<QVariantList> &rows, QString *error)
{
    // Whole rows only: 19 columns give 2000 / 19 = 105 rows and 1995 values a statement, so 250
    // results go out as 105, 105 and 40. Images with 3 values fit 666 rows, mismatches with 5 fit
    // 400.
    const int perStatement = kMaxBoundValues / width;
    for (qsizetype at = 0; at < rows.size(); at += perStatement) {
        const int n = int(std::min<qsizetype>(perStatement, rows.size() - at));
        QSqlQuery q(db);
        if (!q.prepare(head + QStringLiteral(" VALUES ") + marksOf(width, n))) {
            *error = driverError(q);
            return false;
        }
        // The index runs on across the rows, so each inner list must hold exactly width values; a
        // shorter one would shift every value after it.
        int i = 0;
        for (qsizetype r = at; r < at + n; ++r)
            for (const QVariant &v : rows[r])
                q.bindValue(i++, v);
        if (!q.exec()) {
            *error = driverError(q);
            return false;
        }
    }
    return true;
}

} // namespace

// Works in three passes: look up what the table has, sort every row into an outcome in memory,
// then write the accepted ones. It opens no transaction and leaves lastErrorCode() untouched.
bool ResultInserter::insertMany(const QList<ResultRow> &rows, QList<Outcome> *outcomes, QString *error,
                                QStringList *problems)
{
    outcomes->clear();
    if (problems)
        problems->clear();
    // The rows the table has already under the serial numbers, asked for in a few statements: serial number ->
    // (PC name, record file) of each.
    QHash<QString, QList<std::pair<QString, QString>>> there;
    QStringList serials;
    // Rows without a serial number are skipped in the lookup; problem() turns them down below.
    for (const ResultRow &r : rows)
        if (!r.serialNumber.isEmpty())
            serials << r.serialNumber;
    // One bound value per serial number, so up to 2000 of them fit a query. A serial number that
    // falls into two portions gets its rows listed twice, which does not change what kinship()
    // finds.
    for (qsizetype at = 0; at < serials.size(); at += kMaxBoundValues) {
        const QStringList part = serials.mid(at, kMaxBoundValues);
        QStringList marks;
        for (qsizetype i = 0; i < part.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT serial_number, pc_name, record_file FROM results WHERE serial_number IN (%1)")
                           .arg(marks.join(QStringLiteral(", "))))) {
            *error = driverError(q);
            return false;
        }
        for (qsizetype i = 0; i < part.size(); ++i)
            q.bindValue(int(i), part[i]);
        if (!q.exec()) {
            *error = driverError(q);
            return false;
        }
        while (q.next())
            there[q.value(0).toString()].append({q.value(1).toString(), q.value(2).toString()});
    }

    QList<QVariantList> rowValues, imageValues, mismatchValues;
    for (const ResultRow &r : rows) {
        // A bad row costs only itself: it gets its outcome and its reason, and the rest of the
        // batch goes on.
        if (const QString problem = r.problem(); !problem.isEmpty()) {
            outcomes->append(Outcome::Failed);
            if (problems)
                problems->append(problem);
            continue;
        }
        // An empty entry keeps problems in step with outcomes, index for index; a clash overwrites
        // it through last().
        if (problems)
            problems->append(QString());
        Kinship kin = Kinship::Namesake;
        QString clashFile;
        // Same ends the search, but Clash does not, because a later row may still be the same
        // result. Take a new row without a PC and with file "b": the stored row without a PC and
        // with file "a" is a Clash, yet a following one from "L1" with file "b" makes it Same.
        for (const auto &[pc, file] : std::as_const(there[r.serialNumber])) {
            const Kinship k = kinship(pc, file, r);
            if (k == Kinship::Same) {
                kin = k;
                break;
            }
            if (k == Kinship::Clash) {
                kin = k;
                clashFile = file;
            }
        }
        if (kin == Kinship::Same) {
            outcomes->append(Outcome::AlreadyThere);
            continue;
        }
        // Sorted out here rather than left to the key: within a statement of many rows, one
        // refused row would make the whole statement fail.
        if (kin == Kinship::Clash) {
            outcomes->append(Outcome::Failed);
            if (problems)
                problems->last() = QStringLiteral("the record %1 has the serial number %2 of the record %3 and "
                                                  "neither names the PC that made it: only the first is kept")
                                       .arg(r.recordFile, r.serialNumber, clashFile);
            continue;
        }
        // Accepted rows join the lookup, so a repeat later in the same list is recognised although
        // nothing has been written yet.
        there[r.serialNumber].append({r.pcName, r.recordFile});
        // Noted before any statement has run, so the outcomes count only when the function returns
        // true.
        outcomes->append(Outcome::Inserted);
        rowValues.append(valuesOf(r));
        if (!r.eeprom.isEmpty())
            imageValues.append({r.serialNumber, text(r.pcName), imageText(r.eeprom)});
        for (const ResultRow::Mismatch &m : r.mismatches)
            mismatchValues.append({r.serialNumber, text(r.pcName), m.address, m.expected, m.actual});
    }
    // The three tables are written in turn and the first failure skips the rest. Empty lists pass
    // through insertRows() without a statement and count as success.
    return insertRows(m_db, QStringLiteral("INSERT INTO results (%1)").arg(columnList()), kColumnCount, rowValues,
                      error)
           && insertRows(m_db, QStringLiteral("INSERT INTO result_eeprom (serial_number, pc_name, image)"), 3,
                         imageValues, error)
           && insertRows(m_db,
                         QStringLiteral("INSERT INTO result_mismatch (serial_number, pc_name, address, expected, actual)"),
                         5, mismatchValues, error);
}

// Returns the rows by end time, then serial number. An error gives an empty list just as no match
// does, so *error is what tells them apart. Without withEeprom both the image and the mismatches
// stay empty.
QList<ResultRow> selectResults(QSqlDatabase &db, const QStringList &serials, QString *error, bool withEeprom)
{
    QList<ResultRow> out;
    QString where;
    if (!serials.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < serials.size(); ++i)
            marks << QStringLiteral("?");
        where = QStringLiteral(" WHERE serial_number IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM results%2 ORDER BY ended_at, serial_number")
                       .arg(columnList(), where))) {
        *error = driverError(q);
        return {};
    }
    for (qsizetype i = 0; i < serials.size(); ++i)
        q.bindValue(int(i), serials[i]);
    if (!q.exec()) {
        *error = driverError(q);
        return {};
    }
    while (q.next()) {
        ResultRow r;
        // The numbers follow kColumns, which columnList() also uses for the SELECT.
        r.serialNumber = q.value(0).toString();
        r.productKey = q.value(1).toString();
        r.family = q.value(2).toString();
        r.configCode = q.value(3).toString();
        r.orderNr = q.value(4).toString();
        r.toNr = q.value(5).toString();
        r.passed = q.value(6).toInt() != 0;
        r.testTimeDs = q.value(7).toInt();
        r.fwVersion = q.value(8).toString();
        r.lineNr = q.value(9).toInt();
        r.operatingMode = q.value(10).toInt();
        r.pcName = q.value(11).toString();
        r.startedAt = timeFrom(q.value(12));
        r.endedAt = timeFrom(q.value(13));
        // Column 14, prod_day, is passed over: productionDay() works it out from endedAt again.
        r.failStep = q.value(15).toString();
        r.failCause = q.value(16).toString();
        r.failMessage = q.value(17).toString();
        r.recordFile = q.value(18).toString();
        out.append(r);
    }
    if (!withEeprom)
        return out;
    // Prepared once and run for each row found, so withEeprom costs two more queries a row.
    QSqlQuery image(db), mismatch(db);
    if (!image.prepare(QStringLiteral("SELECT image FROM result_eeprom WHERE serial_number = ? AND pc_name = ?"))
        || !mismatch.prepare(QStringLiteral("SELECT address, expected, actual FROM result_mismatch "
                                            "WHERE serial_number = ? AND pc_name = ? ORDER BY address"))) {
        *error = driverError(image.lastError().isValid() ? image : mismatch);
        return {};
    }
    for (ResultRow &r : out) {
        image.bindValue(0, r.serialNumber);
        // text() matters in the comparison too: in SQL, pc_name = NULL is never true, so a null
        // name would find neither image nor mismatches.
        image.bindValue(1, text(r.pcName));
        mismatch.bindValue(0, r.serialNumber);
        mismatch.bindValue(1, text(r.pcName));
        if (!image.exec() || !mismatch.exec()) {
            *error = driverError(image.lastError().isValid() ? image : mismatch);
            return {};
        }
        // A result without a stored image has no row here, and its eeprom stays empty.
        if (image.next())
            r.eeprom = imageFrom(image.value(0).toString());
        while (mismatch.next())
            r.mismatches.append({mismatch.value(0).toInt(), mismatch.value(1).toInt(), mismatch.value(2).toInt()});
    }
    return out;
}

} // namespace vc

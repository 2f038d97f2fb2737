/*
 * Chooses where the dashboard reads its results and builds the source object for it.
 * dashboardSetup() and resultsModeSetup() each only fill in a DashboardSetup, and
 * makeDashboardSource() turns that into a source. The first gives way to the record folder when
 * the database can't be used; the second refuses instead once setings.ini has a [Database]
 * section. Whether an SQLite file exists is checked when the setup is made, so a file that appears
 * later takes effect only with a new setup.
 */
#include "DashboardSetup.h"

#include "common/IniFile.h"
#include "production/db/ResultStore.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/FolderDashboardSource.h"

#include <QDir>
#include <QFileInfo>

namespace vc::stats {

namespace {

// The result for both fallbacks of dashboardSetup(): params keep their defaults, and the reason
// goes into note, since error is only used for Refused.
DashboardSetup folderSetup(const QString &recordFolder, const QString &note)
{
    DashboardSetup s;
    s.kind = DashboardSetup::Kind::Folder;
    s.recordFolder = recordFolder;
    s.note = note;
    return s;
}

// Answers every question with why nothing is read: the page shows it in its error line.
class RefusedSource final : public DashboardSource
{
public:
    RefusedSource(QString what, QString error) : m_what(std::move(what)), m_error(std::move(error)) {}
    QString description() const override { return m_what; }
    QString recordFolder() const override { return {}; }
    // Nothing is awaited in these answers and the stop token is not looked at, so even a stopped
    // question gets the error reply.
    QCoro::Task<SourceReply<DashboardData>> load(ResultFilter, StopToken) override { co_return refused<DashboardData>(); }
    QCoro::Task<SourceReply<QList<ResultRow>>> results(ResultFilter, ChartSelection, int, StopToken) override
    {
        co_return refused<QList<ResultRow>>();
    }
    QCoro::Task<SourceReply<QStringList>> families(StopToken) override { co_return refused<QStringList>(); }
    QCoro::Task<SourceReply<QList<int>>> lines(StopToken) override { co_return refused<QList<int>>(); }
    bool canImport() const override { return false; }
    QCoro::Task<SourceReply<ImportSummary>> importFolder(QString, StopToken) override
    {
        co_return refused<ImportSummary>();
    }
    QCoro::Task<SourceReply<WallBoardData>> wallBoard(QDateTime, StopToken) override
    {
        co_return refused<WallBoardData>();
    }

private:
    // ok and cancelled both stay false and value stays default, so a refusal can be told from a
    // cancelled query. It is a template because each question has its own reply type.
    template <typename T>
    SourceReply<T> refused() const
    {
        SourceReply<T> r;
        r.error = m_error;
        return r;
    }
    QString m_what;
    QString m_error;
};

// filePath() adds no separator at the end, so it is appended: "/opt/line" gives
// "/opt/line/ProductionLogfileDir/".
QString localRecords(const QString &startFolder)
{
    return QDir(startFolder).filePath(QStringLiteral("ProductionLogfileDir")) + u'/';
}

// sServerLogfileDir when setings.ini names one (written for Windows; "\" becomes "/"), else empty.
QString serverRecords(const QString &settingsPath)
{
    const IniFile ini(settingsPath);
    // Trimmed, so a value of nothing but blanks counts as no folder and resultsModeSetup() takes
    // the local one.
    QString dir = ini.readString(QStringLiteral("PATH"), QStringLiteral("sServerLogfileDir")).trimmed();
    dir.replace(u'\\', u'/');
    return dir;
}

} // namespace

DashboardSetup dashboardSetup(const QString &startFolder, const QString &iniFolder, int operatingMode,
                              const QString &recordFolder)
{
    // The same choice the results store makes, so the dashboard shows what this PC sends.
    const ResultStoreSetup store = resultStoreSetup(startFolder, iniFolder, operatingMode);
    // Must come before params is dereferenced below.
    if (!store.params)
        return folderSetup(recordFolder, store.settingsError);
    // An SQLite file is not made here, where it would stay empty: until the first result makes it (or, for
    // the [Database] file, its script), the records are what there is.
    if (store.params->driver == QLatin1String("QSQLITE") && !QFileInfo::exists(store.params->databaseName))
        return folderSetup(recordFolder, QStringLiteral("%1 is not there yet").arg(store.params->databaseName));
    DashboardSetup s;
    s.kind = DashboardSetup::Kind::Database;
    s.recordFolder = recordFolder;
    s.params = *store.params;
    return s;
}

DashboardSetup resultsModeSetup(const QString &startFolder, const QString &iniFolder)
{
    const QString settingsPath = QDir(iniFolder).absoluteFilePath(QStringLiteral("setings.ini"));
    const QString server = serverRecords(settingsPath);
    DashboardSetup s;
    // The records behind the rows, for opening one from the table.
    s.recordFolder = server.isEmpty() ? localRecords(startFolder) : server;

    // The section's presence decides, not its contents: from here on each path returns, so a
    // faulty [Database] never leads to figures from results.db or a folder instead.
    if (IniFile(settingsPath).sectionExists(QLatin1String(DatabaseSettings::kSection))) {
        s.origin = QStringLiteral("the [Database] of setings.ini");
        QString error;
        const std::optional<DatabaseSettings> settings = DatabaseSettings::read(settingsPath, iniFolder, &error);
        std::optional<ConnectionParams> params;
        // An office PC reads the lines' database; it never makes one (an SQLite file made here would be empty).
        if (settings && settings->kind == DatabaseSettings::Kind::Sqlite && !QFileInfo::exists(settings->sqliteFile))
            error = QStringLiteral("the results database %1 is not there").arg(QDir::toNativeSeparators(settings->sqliteFile));
        else if (settings)
            params = connectionParams(*settings, &error);
        // params is empty when the settings were not read, the SQLite file is missing or
        // connectionParams() failed. Past this check settings has a value too, because params is
        // only set from it.
        if (!params) {
            s.kind = DashboardSetup::Kind::Refused;
            s.error = QStringLiteral("The [Database] of setings.ini cannot be used: %1").arg(error);
            return s;
        }
        s.kind = DashboardSetup::Kind::Database;
        s.params = *params;
        // Lets SQLite wait for a lock held by another connection before a query fails; a timeoutMs
        // of 5000 gives "QSQLITE_BUSY_TIMEOUT=5000". Only the QSQLITE driver knows this option,
        // and the assignment replaces any options already in params.
        if (settings->kind == DatabaseSettings::Kind::Sqlite)
            s.params.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.params.timeoutMs);
        return s;
    }
    const QString embedded = QDir(startFolder).filePath(QLatin1String(kEmbeddedResultsFile));
    // Checked first because opening a missing SQLite file would create an empty one, which would
    // then hide the record folder at the next start.
    if (QFileInfo::exists(embedded)) {
        s.kind = DashboardSetup::Kind::Database;
        s.origin = QStringLiteral("no [Database] in setings.ini: the results file of the start folder");
        s.params = ConnectionParams::of(QStringLiteral("QSQLITE"), embedded);
        s.params.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.params.timeoutMs);
        return s;
    }
    // recordFolder was already set at the top by the same test of server, so origin names the
    // folder that is really read.
    s.kind = DashboardSetup::Kind::Folder;
    s.origin = server.isEmpty()
                   ? QStringLiteral("no [Database] in setings.ini, no %1 and no sServerLogfileDir: the local "
                                    "record folder")
                         .arg(QLatin1String(kEmbeddedResultsFile))
                   : QStringLiteral("no [Database] in setings.ini and no %1: the record folder sServerLogfileDir")
                         .arg(QLatin1String(kEmbeddedResultsFile));
    return s;
}

// Never returns null: a kind that is neither Database nor Folder gets a RefusedSource. The origin
// is handed on for all of them, while note stays behind in the setup.
std::unique_ptr<DashboardSource> makeDashboardSource(const DashboardSetup &setup)
{
    std::unique_ptr<DashboardSource> source;
    if (setup.kind == DashboardSetup::Kind::Database)
        source = std::make_unique<DatabaseDashboardSource>(setup.params, setup.recordFolder);
    else if (setup.kind == DashboardSetup::Kind::Folder)
        source = std::make_unique<FolderDashboardSource>(setup.recordFolder);
    else
        source = std::make_unique<RefusedSource>(QStringLiteral("Database: refused"), setup.error);
    source->origin = setup.origin;
    return source;
}

} // namespace vc::stats

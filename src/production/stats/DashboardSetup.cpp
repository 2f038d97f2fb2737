#include "DashboardSetup.h"

#include "production/db/OrderDatabase.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/FolderDashboardSource.h"

#include <QDir>
#include <QFileInfo>

namespace vc::stats {

namespace {

DashboardSetup folderSetup(const QString &recordFolder, const QString &note)
{
    DashboardSetup s;
    s.kind = DashboardSetup::Kind::Folder;
    s.recordFolder = recordFolder;
    s.note = note;
    return s;
}

} // namespace

DashboardSetup dashboardSetup(const QString &startFolder, const QString &iniFolder, int operatingMode,
                              const QString &recordFolder)
{
    DashboardSetup s;
    s.kind = DashboardSetup::Kind::Database;
    s.recordFolder = recordFolder;
    if (!lookupsEnabledInMode(operatingMode)) {
        const QString file = QDir(startFolder).absoluteFilePath(QLatin1String(kEmbeddedResultsFileName));
        // An empty file would only be made here, with nothing in it: until a first result makes it, the
        // records are what there is.
        if (!QFileInfo::exists(file))
            return folderSetup(recordFolder, QStringLiteral("%1 is not there yet").arg(file));
        s.params = ConnectionParams::of(QStringLiteral("QSQLITE"), file);
        return s;
    }
    QString error;
    const std::optional<DatabaseSettings> settings =
        DatabaseSettings::read(QDir(iniFolder).filePath(QStringLiteral("setings.ini")), iniFolder, &error);
    if (!settings)
        return folderSetup(recordFolder, error);
    if (settings->kind == DatabaseSettings::Kind::Sqlite && !QFileInfo::exists(settings->sqliteFile))
        return folderSetup(recordFolder, QStringLiteral("%1 is not there yet").arg(settings->sqliteFile));
    const std::optional<ConnectionParams> params = connectionParams(*settings, &error);
    if (!params)
        return folderSetup(recordFolder, error);
    s.params = *params;
    return s;
}

std::unique_ptr<DashboardSource> makeDashboardSource(const DashboardSetup &setup)
{
    if (setup.kind == DashboardSetup::Kind::Database)
        return std::make_unique<DatabaseDashboardSource>(setup.params, setup.recordFolder);
    return std::make_unique<FolderDashboardSource>(setup.recordFolder);
}

} // namespace vc::stats

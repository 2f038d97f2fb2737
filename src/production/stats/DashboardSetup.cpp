#include "DashboardSetup.h"

#include "production/db/ResultStore.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/FolderDashboardSource.h"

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
    // The same choice the results store makes, so the dashboard shows what this PC sends.
    const ResultStoreSetup store = resultStoreSetup(startFolder, iniFolder, operatingMode);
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

std::unique_ptr<DashboardSource> makeDashboardSource(const DashboardSetup &setup)
{
    if (setup.kind == DashboardSetup::Kind::Database)
        return std::make_unique<DatabaseDashboardSource>(setup.params, setup.recordFolder);
    return std::make_unique<FolderDashboardSource>(setup.recordFolder);
}

} // namespace vc::stats

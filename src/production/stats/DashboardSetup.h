#pragma once
// Which results the program's dashboard reads: where the line and the stations send them (resultStoreSetup():
// the [Database] of setings.ini in the modes that look orders up, otherwise the embedded results.db in the
// start folder). A database that cannot be reached from here (settings refused, an SQLite file not made yet)
// leaves the record folder, which the dashboard then reads itself.

#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardSource.h"

#include <memory>

namespace vc::stats {

struct DashboardSetup
{
    enum class Kind { Database, Folder };
    Kind kind = Kind::Folder;
    ConnectionParams params; // Database
    QString recordFolder;    // the records behind the rows (Database), the folder read (Folder)
    QString note;            // why the folder is read instead of a database, for the diagnostic log
};

DashboardSetup dashboardSetup(const QString &startFolder, const QString &iniFolder, int operatingMode,
                              const QString &recordFolder);
std::unique_ptr<DashboardSource> makeDashboardSource(const DashboardSetup &setup);

} // namespace vc::stats

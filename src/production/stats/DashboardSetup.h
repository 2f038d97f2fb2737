#pragma once
// Which results the program's dashboard reads. The results go where the line and the stations send them: in
// the operating modes that look orders up in the [Database] of setings.ini (the line with a database, the
// activator-unit station) that same database; in every other mode the embedded SQLite file results.db in the
// start folder. A database that cannot be reached from here (settings refused, an SQLite file not made yet)
// leaves the record folder, which the dashboard then reads itself.

#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardSource.h"

#include <memory>

namespace vc::stats {

inline constexpr char kEmbeddedResultsFileName[] = "results.db";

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

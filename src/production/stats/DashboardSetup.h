#pragma once
// Which results the program's dashboard reads: where the line and the stations send them (resultStoreSetup():
// the [Database] of setings.ini in the modes that look orders up, otherwise the embedded results.db in the
// start folder). A database that cannot be reached from here (settings refused, an SQLite file not made yet)
// leaves the record folder, which the dashboard then reads itself.
//
// The results mode (an office PC with no line of its own) reads where the lines send: the [Database] of
// setings.ini when that section is there, else results.db in the start folder, else the record folder that
// setings.ini names (sServerLogfileDir), else ProductionLogfileDir in the start folder; and says which.

#include "production/db/DatabaseSettings.h"
#include "production/stats/DashboardSource.h"

#include <memory>

namespace vc::stats {

struct DashboardSetup
{
    // Refused: the settings name a database that cannot be used from here (a password in clear text, a
    // missing SQLite file); nothing is read and every question answers with error.
    enum class Kind { Database, Folder, Refused };
    Kind kind = Kind::Folder;
    ConnectionParams params; // Database
    QString recordFolder;    // the records behind the rows (Database), the folder read (Folder)
    QString note;            // why the folder is read instead of a database, for the diagnostic log
    QString origin;          // why this source, for the page (results mode)
    QString error;           // Refused
};

DashboardSetup dashboardSetup(const QString &startFolder, const QString &iniFolder, int operatingMode,
                              const QString &recordFolder);
DashboardSetup resultsModeSetup(const QString &startFolder, const QString &iniFolder);
std::unique_ptr<DashboardSource> makeDashboardSource(const DashboardSetup &setup);

} // namespace vc::stats

#pragma once
// The folders the program keeps beside itself. Every path ends with "/" so a file name can be appended
// directly, the way all callers build their file paths.

#include <QString>
#include <QStringList>

namespace vc {

struct AppFolders
{
    QString start;         // the current directory when the main window was created
    QString settings;      // settings tables (*.DBI)
    QString logfiles;      // live-data log files (*.xls)
    QString inifiles;      // setings.ini, Toestellen.ini, Language.ini, ... and the EEPROM profile files
    QString toNumbers;     // production order numbers
    QString usermanuals;   // manuals (*.pdf)
    QString productionLog; // production record files; empty outside modes 9 and 10

    // The folders for a start folder and operating mode.
    static AppFolders forStart(const QString &startFolder, int operatingMode);
    // Whether the mode keeps production record files locally.
    static bool keepsProductionLog(int operatingMode);

    // Every folder to be created, in creation order.
    QStringList all() const;
    // Creates the missing ones; failures are ignored (a folder that cannot be made shows up as an empty
    // list or a failed file write later). Returns the folders that did not exist before.
    QStringList createMissing() const;

    QString settingsFile() const { return inifiles + QStringLiteral("setings.ini"); }
};

} // namespace vc

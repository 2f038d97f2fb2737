/*
 * Derives the folder paths from the start folder and the mode, and makes those missing on disk.
 * Outside the production modes productionLog stays empty, which keeps it out of the list and so
 * from being created.
 */
#include "common/AppFolders.h"
#include "common/OperatingMode.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

bool AppFolders::keepsProductionLog(int operatingMode)
{
    return OperatingMode(operatingMode).keepsProductionRecords();
}

AppFolders AppFolders::forStart(const QString &startFolder, int operatingMode)
{
    AppFolders f;
    f.start = QDir::fromNativeSeparators(startFolder);
    // A root such as "C:/" ends with the slash already.
    if (!f.start.endsWith(QLatin1Char('/')))
        f.start += QLatin1Char('/');
    f.settings = f.start + QStringLiteral("settings/");
    f.logfiles = f.start + QStringLiteral("logfiles/");
    f.inifiles = f.start + QStringLiteral("inifiles/");
    f.toNumbers = f.start + QStringLiteral("000_TONUMMERS/");
    f.usermanuals = f.start + QStringLiteral("usermanuals/");
    if (keepsProductionLog(operatingMode))
        f.productionLog = f.start + QStringLiteral("ProductionLogfileDir/");
    return f;
}

QStringList AppFolders::all() const
{
    QStringList list{settings, logfiles, inifiles, toNumbers, usermanuals};
    if (!productionLog.isEmpty())
        list.append(productionLog);
    return list;
}

QStringList AppFolders::createMissing() const
{
    QStringList created;
    for (const QString &folder : all()) {
        // Needed for the result: mkpath() also returns true for a folder that exists, which would
        // then be reported as created.
        if (QFileInfo(folder).isDir())
            continue;
        if (QDir().mkpath(folder))
            created.append(folder);
    }
    return created;
}

} // namespace vc

/*
 * Reads and writes the program's own entries in the settings file, opening it anew on each call
 * and keeping no state in between. The first-run write stores a nonzero version, so a later
 * version read no longer reports a first run. Download addresses start from built-in defaults, are
 * overridden per entry, and are then picked by operating mode.
 */
#include "app/AppSettings.h"

#include "common/IniFile.h"

#include <QFileInfo>

namespace vc {

namespace {
QString key(const char *k)
{
    return QString::fromLatin1(k);
}
} // namespace

int readSettingsVersion(const QString &settingsFile)
{
    if (!QFileInfo::exists(settingsFile))
        return 0;
    const IniFile ini(settingsFile);
    bool ok = false;
    // Blanks are trimmed before conversion, so " 2 " gives 2, while "1.5" fails and ends as 0.
    const int version =
        ini.readString(key(settingsKeys::communication), key(settingsKeys::version), QStringLiteral("0"))
            .trimmed()
            .toInt(&ok);
    return ok ? version : 0;
}

bool writeFirstRunSettings(const QString &settingsFile, QString *error)
{
    IniFile ini(settingsFile);
    // The batch holds both keys back until commit(), so they are stored together.
    ini.beginBatch();
    ini.writeString(key(settingsKeys::communication), key(settingsKeys::version), QStringLiteral("1"));
    ini.writeString(key(settingsKeys::communication), key(settingsKeys::autoReadEeprom), QStringLiteral("0"));
    if (ini.commit())
        return true;
    if (error)
        *error = ini.errorString();
    // The batch stays open after a failed commit; dropping it keeps the destructor from trying again.
    ini.reload();
    return false;
}

DownloadAddresses DownloadAddresses::read(const QString &settingsFile)
{
    DownloadAddresses a;
    // Without a file, the defaults from the member initializers are returned unchanged.
    if (!QFileInfo::exists(settingsFile))
        return a;
    const IniFile ini(settingsFile);
    const QString section = key(settingsKeys::update);
    // An empty entry would leave nothing to open; it counts as not set.
    const auto pick = [&](const char *name, QString &address) {
        const QString value = ini.readString(section, QString::fromLatin1(name)).trimmed();
        if (!value.isEmpty())
            address = value;
    };
    pick("CustomerUrl", a.customer);
    pick("ExpertUrl", a.expert);
    pick("DeveloperUrl", a.developer);
    pick("GeneralUrl", a.general);
    return a;
}

QString DownloadAddresses::forMode(int operatingMode) const
{
    switch (operatingMode) {
    case 1: return customer;
    case 2: return expert;
    case 3: return developer;
    default: return general;
    }
}

} // namespace vc

#pragma once
// The program's own keys of "setings.ini" (inifiles/setings.ini): the settings version that tells a first
// run from a normal start, and the download addresses of the upgrade check.

#include <QString>

namespace vc {

namespace settingsKeys {
inline constexpr const char *communication = "Communication";
inline constexpr const char *version = "VER";
inline constexpr const char *autoReadEeprom = "AUTOREADEEPROM";
inline constexpr const char *update = "UPDATE";
} // namespace settingsKeys

// "VER" of section "Communication" as an integer. A missing file or key gives 0 (first run), and so does a
// value that is not a whole number: the first-run path then writes a valid one.
int readSettingsVersion(const QString &settingsFile);

// The first-run keys: "VER" = "1" and "AUTOREADEEPROM" = "0" in section "Communication", creating the file.
// False, with the reason in error when given, when the file could not be written.
bool writeFirstRunSettings(const QString &settingsFile, QString *error = nullptr);

// Where the upgrade check sends the user when the automatic upgrade fails: one page per service mode and a
// general one. Each can be changed in section "UPDATE" of the settings file (CustomerUrl, ExpertUrl,
// DeveloperUrl, GeneralUrl); the program never writes them.
struct DownloadAddresses
{
    QString customer = QStringLiteral("https://www.orvo.nl/velocon/download/customer");
    QString expert = QStringLiteral("https://www.orvo.nl/velocon/download/expert");
    QString developer = QStringLiteral("https://www.orvo.nl/velocon/download/developer");
    QString general = QStringLiteral("https://www.orvo.nl/");

    static DownloadAddresses read(const QString &settingsFile);
    // Modes 1, 2 and 3 have their own page; every other mode gets the general one.
    QString forMode(int operatingMode) const;
};

} // namespace vc

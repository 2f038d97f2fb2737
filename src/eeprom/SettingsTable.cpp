/*
 * Stores an EEPROM image as an INI table and reads it back, and helps the Save dialog decide what
 * a chosen path means. Saving and loading share settingsTableKey, so both address a cell by the
 * same three-digit key. Loading reports failed cells as indices, which unreadableValuesMessage
 * turns into text.
 */
#include "eeprom/SettingsTable.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vc {

QString settingsTableKey(int index)
{
    return fmt::formatFloat(QStringLiteral("000."), index);
}

bool saveSettingsTable(const QString &path, EepromView image, QString *error)
{
    const QString section = QLatin1String(kSettingsTableSection);
    IniFile ini(path);
    ini.beginBatch();
    bool ok = true;
    // The write stands left of && so that it still runs after an earlier failure; a cell of 21.5
    // is stored as "0021.5".
    for (int i = 0; i < kEepromSize; ++i)
        ok = ini.writeString(section, settingsTableKey(i), fmt::formatFloat(QStringLiteral("0000.0"), image[i])) && ok;
    ok = ini.writeString(section, settingsTableKey(kEepromSize), QStringLiteral("0000.0")) && ok;
    ok = ini.commit() && ok;
    if (!ok && error)
        *error = ini.errorString();
    return ok;
}

QList<int> loadSettingsTable(const QString &path, EepromSpan image)
{
    const QString section = QLatin1String(kSettingsTableSection);
    const IniFile ini(path);
    QList<int> failed;
    for (int i = 0; i < kEepromSize; ++i) {
        const std::optional<double> v = fmt::toDouble(ini.readString(section, settingsTableKey(i), QStringLiteral("0.0")));
        // A value beyond the range of a parameter cell is as unusable as one that is no number at all.
        if (v && std::abs(*v) <= double(std::numeric_limits<float>::max()))
            image[i] = float(*v);
        else
            failed << i;
    }
    return failed;
}

QString unreadableValuesMessage(const QString &path, const QList<int> &indices)
{
    // Enough to find them in the file; a thousand keys would not fit on the screen.
    constexpr qsizetype kListed = 20;
    QStringList keys;
    for (qsizetype i = 0; i < std::min(indices.size(), kListed); ++i)
        keys << settingsTableKey(indices.at(i));
    QString list = keys.join(QStringLiteral(", "));
    // With 25 bad values, 20 keys are listed, followed by "and 5 more".
    if (indices.size() > kListed)
        list += QStringLiteral(" and %1 more").arg(indices.size() - kListed);
    // Both texts go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    return QStringLiteral("Error opening file\n%1\nValues that are not numbers (kept as they were): %2")
        .arg(QDir::toNativeSeparators(path), list);
}

SaveTarget classifySaveTarget(const QString &path, const QString &settingsDir)
{
    const QFileInfo target(path);
    // Checked first, so a default table that does not exist yet counts as New and can be created.
    if (!target.exists())
        return SaveTarget::New;
    const QFileInfo defaultTable(QDir(settingsDir).filePath(QLatin1String(kDefaultTableName)));
    if (path.contains(QLatin1String(kDefaultTableName))
        || (defaultTable.exists() && target == defaultTable))
        return SaveTarget::ProtectedDefault;
    return SaveTarget::ExistingFile;
}

QString withTableExtension(const QString &path)
{
    // An empty path stays empty. "winter" becomes "winter.dbi", but "winter.v2" already has a
    // suffix and is left alone.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".dbi");
}

} // namespace vc

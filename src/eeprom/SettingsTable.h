#pragma once
// Settings table files (".dbi"): one complete EEPROM image in an INI file, section "[EEPROMDATA]", keys
// "000".."999" plus "1000", values in device units formatted "0000.0". Operators keep parameter sets in
// them; "StandardTabel.dbi" is the default table every start loads and must not be overwritten by Save.

#include "eeprom/KvbPage.h"

#include <QList>
#include <QString>

namespace vc {

inline constexpr auto kSettingsTableSection = "EEPROMDATA";
inline constexpr auto kDefaultTableName = "StandardTabel.dbi";

// Key of an index: "000".."999", "1000".
QString settingsTableKey(int index);

// Writes all 1001 keys in one file write (key "1000" is always "0000.0"). Other sections and lines of an
// existing file are kept. Returns false and fills error when the file could not be written.
bool saveSettingsTable(const QString &path, EepromView image, QString *error = nullptr);

// Reads indices 0..999 into image; a missing key (or file) reads as 0.0. Returns the indices whose text
// is not a number (or too large for a parameter): they keep their previous value. Key "1000" is not used.
QList<int> loadSettingsTable(const QString &path, EepromSpan image);

// The one message for a table with values that did not load: "Error opening file", the file, and the keys
// of those values (the first few of a badly damaged table, with a count of the others).
QString unreadableValuesMessage(const QString &path, const QList<int> &indices);

enum class SaveTarget {
    New,              // write
    ExistingFile,     // ask before overwriting
    ProtectedDefault, // refuse: the default table
};
// What Save does with the path the dialog returned. The default table is recognised by the name
// appearing in the path, and also when the path is the default table of settingsDir in another spelling
// (file systems that ignore letter case).
SaveTarget classifySaveTarget(const QString &path, const QString &settingsDir);

// The save dialog's answer with the ".dbi" extension added when the user typed none.
QString withTableExtension(const QString &path);

} // namespace vc

#pragma once
// The controller's default settings profile. Start-up drops it into the settings folder as
// "StandardTabel.OMXC" so that the controller's own configuration software finds a reference profile next
// to the settings tables; this program never reads it back.

#include <QString>

namespace vc {

// The profile as lines joined with CR LF, ending with CR LF (667 lines).
QString standardProfileText();

// Writes standardProfileText() as "StandardTabel.OMXC" into settingsDir (Windows-1252), replacing any
// existing file. Returns false when the file could not be written.
bool writeStandardProfile(const QString &settingsDir);

} // namespace vc

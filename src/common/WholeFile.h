#pragma once
// Files that matter (records, settings) are written completely or not at all: the bytes go to a temporary
// file in the same folder, which replaces the final name only when every byte is down, and the size of what
// landed is checked after the rename. A buffered write that the disk cuts short (full disk, a file-size
// limit) can slip through a successful QSaveFile::commit(); written straight through, the short count shows.

#include <QByteArray>
#include <QString>

namespace vc {

// Writes bytes to path (its folder must exist); false with *error (naming the path) when any part failed,
// and then nothing new is under the final name.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error);
// The same, making path's folder first when it is missing (the first record of an installation makes its
// record folder).
bool writeWholeFileMakingFolder(const QString &path, const QByteArray &bytes, QString *error);

} // namespace vc

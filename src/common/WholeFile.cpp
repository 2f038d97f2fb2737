#include "common/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vc {

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    QSaveFile file(path);
    // Never fall back to writing the final file in place: half a file must not appear under its name.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    // The rename said yes; the file system still has the last word on what it kept.
    const qint64 landed = QFileInfo(path).size();
    if (landed != bytes.size()) {
        QFile::remove(path);
        return fail(QStringLiteral("only %1 of %2 bytes were written").arg(landed).arg(bytes.size()));
    }
    return true;
}

bool writeWholeFileMakingFolder(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

} // namespace vc

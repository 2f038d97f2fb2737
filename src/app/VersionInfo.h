#pragma once
// The lines of the main window's version memo: the program's version block, who runs it where, and the
// change history.

#include <QString>
#include <QStringList>

namespace vc {

struct VersionBlock
{
    QString productName;
    QString fileVersion;
    QString companyName;
    QString comments;

    // The block the build put into the program.
    static VersionBlock ofProgram();
};

QStringList versionInfoLines(const VersionBlock &block, const QString &computer, const QString &user);

// The main window's caption until the start-up replaces it: computer name, one space, user name.
QString computerUserCaption(const QString &computer, const QString &user);

} // namespace vc

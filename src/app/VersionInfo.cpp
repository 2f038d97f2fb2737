/*
 * Puts together text for the main window: a list of memo lines and a short caption.
 * versionInfoLines() takes its block as a parameter, so it works with ofProgram() or with other
 * values.
 */
#include "app/VersionInfo.h"

#include "common/BuildInfo.h"

namespace vc {

// The initialisers follow the order of the fields in VersionBlock; all four are strings, so a swap
// would still compile.
VersionBlock VersionBlock::ofProgram()
{
    return {QString::fromUtf8(build::productName), QString::fromUtf8(build::fileVersion),
            QString::fromUtf8(build::companyName), QString::fromUtf8(build::comments)};
}

// The history is fixed text: its version number does not follow block.fileVersion and must be
// edited by hand.
QStringList versionInfoLines(const VersionBlock &block, const QString &computer, const QString &user)
{
    const QString rule = QStringLiteral("------------------------------");
    const QString dots = QStringLiteral("..............................");
    return {
        QStringLiteral("ProductName : ") + block.productName,
        QStringLiteral("FileVersion : ") + block.fileVersion,
        QStringLiteral("CompanyName : ") + block.companyName,
        QStringLiteral("Comments : ") + block.comments,
        rule,
        QStringLiteral("Computer Info"),
        dots,
        QStringLiteral("Computername : ") + computer,
        QStringLiteral("Username     : ") + user,
        rule,
        QStringLiteral("Version Info"),
        dots,
        QStringLiteral("Version 1.0.0.66 : (2016-09-12)"),
        QStringLiteral("Version info added"),
        QStringLiteral("First Test release"),
        QStringLiteral("Added run only one instance"),
        QStringLiteral("Added Max and Min check on values"),
        rule,
        QStringLiteral("Added RF functionality"),
        QStringLiteral("Fixed switched values"),
        QStringLiteral("Added fields tab page 2"),
        rule,
    };
}

// An empty user name leaves the space at the end, as in "PC1 ".
QString computerUserCaption(const QString &computer, const QString &user)
{
    return computer + QLatin1Char(' ') + user;
}

} // namespace vc

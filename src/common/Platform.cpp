/*
 * Answers questions whose answer depends on the operating system, with the branch chosen at
 * compile time. Requests to the desktop take another path: Desktop::instance() returns the object
 * given to install(), or a shared SystemDesktop when none is installed. SystemDesktop starts real
 * programs, while RecordingDesktop appends each request to a list and returns a preset answer. The
 * installed pointer is the one piece of state behind that choice, so install() has to come before
 * the calls it is meant to catch.
 */
#include "common/Platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#if defined(Q_OS_WIN) && QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
// Qt before 6.6 has this counter without declaring it in a header, so it is declared here. Qt
// evaluates NTFS access lists only while it is above zero.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vc {

namespace {
// Borrowed, null for the system desktop. Whoever installs an object keeps it alive until another
// one, or nullptr, is installed.
Desktop *g_installed = nullptr;
}

QString computerName()
{
#if defined(Q_OS_WIN)
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    if (!name.isEmpty())
        return name;
#endif
    return QSysInfo::machineHostName();
}

QString userName()
{
#if defined(Q_OS_WIN)
    return qEnvironmentVariable("USERNAME");
#else
    // The account database is asked by effective user id first, because the environment variables
    // can be unset or inherited from another user. A user id without an entry gives null and falls
    // through to them.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
#endif
}

QString updaterLibraryFileName(const QString &baseName)
{
#if defined(Q_OS_WIN)
    return baseName + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("lib") + baseName + QStringLiteral(".dylib");
#else
    return QStringLiteral("lib") + baseName + QStringLiteral(".so");
#endif
}

QString serialDevicePath(const QString &portName)
{
#if defined(Q_OS_WIN)
    if (portName.startsWith(QLatin1String("\\\\.\\")))
        return portName;
    return QStringLiteral("\\\\.\\") + portName;
#else
    if (portName.startsWith(QLatin1String("/dev/")))
        return portName;
    return QStringLiteral("/dev/") + portName;
#endif
}

bool isPseudoTerminalPath(const QString &path)
{
#if defined(Q_OS_MACOS)
    // The trailing "s" matters: pseudo-terminals are named like /dev/ttys003, while serial devices
    // are named like /dev/tty.usbserial and must not match.
    return path.startsWith(QLatin1String("/dev/ttys"));
#elif defined(Q_OS_UNIX)
    return path.startsWith(QLatin1String("/dev/pts/"));
#else
    Q_UNUSED(path);
    return false;
#endif
}

qint64 residentMemoryBytes()
{
#if defined(Q_OS_LINUX)
    // The second field of statm is the resident set in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The counts are separated by spaces. value(1) gives an empty array when the field is absent,
    // so the conversion fails and the result is -1. For example, 2500 pages of 4096 bytes give
    // 10240000.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * qint64(sysconf(_SC_PAGESIZE)) : -1;
#else
    return -1;
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QString singleInstanceLockPath(const QString &baseName)
{
    QString folder;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    // Windows and macOS arrive here with an empty folder and so take the temporary one; elsewhere
    // it is the fallback when there is no runtime folder.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(baseName + QStringLiteral(".lock"));
}

Desktop &Desktop::instance()
{
    if (g_installed)
        return *g_installed;
    static SystemDesktop system;
    return system;
}

void Desktop::install(Desktop *desktop)
{
    g_installed = desktop;
}

bool isPrivateToOwner(const QString &path, QString *why)
{
    // Lets each failed check be a single return statement. On success *why is left untouched.
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
#if defined(Q_OS_UNIX)
    struct stat st {};
    // stat() follows symbolic links, so owner and mode are those of the file that the link points
    // to.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return refuse(QStringLiteral("%1 cannot be read").arg(path));
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("%1 belongs to another user").arg(path));
    // One group or other bit is enough to refuse, execute bits included: 0600 and 0700 pass, 0640
    // and 0604 do not.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return refuse(QStringLiteral("%1 can be read or changed by others than its owner").arg(path));
    return true;
#else
    // Without the lookup Qt reports every NTFS file as readable by all.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QNtfsPermissionCheckGuard permissionCheck;
#else
    // Raises the counter for this scope and lowers it again on every return below. It has to be
    // alive when permissions() is called.
    struct Lookup
    {
        Lookup() { ++qt_ntfs_permission_lookup; }
        ~Lookup() { --qt_ntfs_permission_lookup; }
    } permissionCheck;
#endif
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("%1 cannot be read").arg(path));
    if (info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
        return refuse(QStringLiteral("%1 can be read or changed by others than its owner").arg(path));
    return true;
#endif
}

bool SystemDesktop::openWithDefaultProgram(const QString &path)
{
    // A relative path is resolved against the current working directory at the time of the call,
    // since a file URL needs an absolute path.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(QDir().absoluteFilePath(path))));
}

bool SystemDesktop::openFolder(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(QDir().absoluteFilePath(path))));
}

bool SystemDesktop::openInTextEditor(const QString &path)
{
    const QString file = QDir::toNativeSeparators(QDir::cleanPath(QDir().absoluteFilePath(path)));
#if defined(Q_OS_WIN)
    return QProcess::startDetached(QStringLiteral("notepad.exe"), {file});
#elif defined(Q_OS_MACOS)
    return QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-t"), file});
#else
    // Linux has no one text editor; the desktop's handler for the file's type is the user's choice.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
#endif
}

bool SystemDesktop::openDeviceManager()
{
#if defined(Q_OS_WIN)
    return QProcess::startDetached(QStringLiteral("mmc.exe"), {QStringLiteral("devmgmt.msc")});
#else
    return false;
#endif
}

bool SystemDesktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool RecordingDesktop::openWithDefaultProgram(const QString &path)
{
    // The path is kept as the caller gave it, not made absolute, so a test compares with the same
    // string it passed in.
    requests.append({Action::OpenFile, path});
    return result;
}

bool RecordingDesktop::openFolder(const QString &path)
{
    requests.append({Action::OpenFolder, path});
    return result;
}

bool RecordingDesktop::openInTextEditor(const QString &path)
{
    requests.append({Action::OpenInTextEditor, path});
    return result;
}

bool RecordingDesktop::openDeviceManager()
{
    requests.append({Action::OpenDeviceManager, QString()});
    return hasDeviceManager;
}

bool RecordingDesktop::openUrl(const QUrl &url)
{
    // Stored as toString() writes it, so wasRequested() has to be given that form of the address.
    requests.append({Action::OpenUrl, url.toString()});
    return result;
}

bool RecordingDesktop::wasRequested(Action action, const QString &target) const
{
    // An empty target matches any request with that action, which is also how a device manager
    // request, recorded without a target, is found.
    for (const Request &r : requests)
        if (r.action == action && (target.isEmpty() || r.target == target))
            return true;
    return false;
}

} // namespace vc

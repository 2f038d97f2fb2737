#pragma once
// Everything that differs between Windows, Linux and macOS lives here: who and where we are, the name of a
// run-time library, the single-instance lock, and handing files, folders and web addresses to the desktop.
// Nothing here waits for the program it starts.

#include <QList>
#include <QString>
#include <QUrl>

namespace vc {

// The machine's name as the user knows it (Windows: the NetBIOS name; elsewhere the host name).
QString computerName();
// The login name of the user running the program.
QString userName();

// The file name QLibrary loads for a run-time library called baseName, in the platform's own spelling:
// "internetupdate.dll" on Windows, "libinternetupdate.dylib" on macOS, "libinternetupdate.so" elsewhere.
// The "lib" prefix follows what every Unix build system (CMake's add_library included) produces, so an
// updater built for the platform can be dropped next to the program under its natural name.
QString updaterLibraryFileName(const QString &baseName);

// Where the lock file that keeps a second copy of the program from running lives: one per user, named
// after the executable (baseName + ".lock"), in the per-user runtime folder on Linux and in the per-user
// temporary folder on Windows and macOS.
QString singleInstanceLockPath(const QString &baseName);

// Whether a file that holds a secret (a database password) is private to the user running the program:
// owned by that user and neither readable nor writable by anybody else. False with *why otherwise, and for
// a file that is not there. On Windows, whose files carry access lists instead, a file that the NTFS
// permission check shows readable by others counts as not private.
bool isPrivateToOwner(const QString &path, QString *why);

// The device a serial port name stands for: "\\.\COM3" on Windows (the form that also reaches COM10 and
// above), "/dev/ttyUSB0" elsewhere. A name that already is such a device path is kept.
QString serialDevicePath(const QString &portName);

// Whether path names a pseudo-terminal itself (not a link to one): such a device never comes back once it is
// gone; a new one that gets the same name belongs to somebody else (a shell, another program).
bool isPseudoTerminalPath(const QString &path);

// The memory the process holds in RAM now (resident set), in bytes; -1 where the system does not say.
// For measurements (benchmarks), not for decisions.
qint64 residentMemoryBytes();

// Hands memory that the program has freed back to the system where the C library keeps it for reuse (glibc
// keeps freed memory of every thread's heap until told otherwise). For the end of a burst of work that
// allocated far more than the program needs afterwards; costs a few milliseconds, so not for every event.
void releaseFreedMemory();

// Hands things to the desktop. Each call returns whether it could be started; none waits for the program
// it started. Tests install a RecordingDesktop so nothing is really opened.
class Desktop
{
public:
    enum class Action { OpenFile, OpenFolder, OpenInTextEditor, OpenDeviceManager, OpenUrl };

    virtual ~Desktop() = default;

    static Desktop &instance();
    // Not owned; nullptr puts the system desktop back.
    static void install(Desktop *desktop);

    // Opens a file with the program associated with it (a manual, a log file).
    virtual bool openWithDefaultProgram(const QString &path) = 0;
    // Shows a folder in the system's file manager.
    virtual bool openFolder(const QString &path) = 0;
    // Opens a text file in the system's text editor.
    virtual bool openInTextEditor(const QString &path) = 0;
    // Starts the system's device manager; false where the system has none (Linux, macOS).
    virtual bool openDeviceManager() = 0;
    // Opens a web address in the default browser.
    virtual bool openUrl(const QUrl &url) = 0;
};

class SystemDesktop final : public Desktop
{
public:
    bool openWithDefaultProgram(const QString &path) override;
    bool openFolder(const QString &path) override;
    bool openInTextEditor(const QString &path) override;
    bool openDeviceManager() override;
    bool openUrl(const QUrl &url) override;
};

// For tests: records every request and answers with `result` (openDeviceManager with `hasDeviceManager`).
class RecordingDesktop final : public Desktop
{
public:
    struct Request
    {
        Action action;
        QString target; // path or address; empty for the device manager
    };

    QList<Request> requests;
    bool result = true;
    bool hasDeviceManager = false;

    bool openWithDefaultProgram(const QString &path) override;
    bool openFolder(const QString &path) override;
    bool openInTextEditor(const QString &path) override;
    bool openDeviceManager() override;
    bool openUrl(const QUrl &url) override;

    bool wasRequested(Action action, const QString &target = QString()) const;
};

// Shorthands for the desktop in force.
inline bool openWithDefaultProgram(const QString &path)
{
    return Desktop::instance().openWithDefaultProgram(path);
}
inline bool openFolder(const QString &path)
{
    return Desktop::instance().openFolder(path);
}
inline bool openInTextEditor(const QString &path)
{
    return Desktop::instance().openInTextEditor(path);
}
inline bool openDeviceManager()
{
    return Desktop::instance().openDeviceManager();
}
inline bool openUrl(const QUrl &url)
{
    return Desktop::instance().openUrl(url);
}

} // namespace vc

#pragma once
// What the program decides before any window exists: the operating mode from the command line and whether
// another copy of the same executable is already running.

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace vc {

// Customer service mode: the mode when nothing (usable) is given.
inline constexpr int kDefaultOperatingMode = 1;

// The whole argument text (arguments after the program name, joined by one space) as one signed 32-bit
// integer; blanks around it are allowed. No argument, or anything else, gives kDefaultOperatingMode.
int parseOperatingMode(const QStringList &argumentsAfterProgram);

// The executable's file name without folder and extension: the name of its single-instance lock, so a copy
// of the program under another file name is another program.
QString instanceName(const QString &executablePath);

// Holds the single-instance lock for as long as it lives. The lock file carries the process id, so a lock
// left behind by a copy that died (or ended the process at once for an upgrade) does not block the next
// start.
class SingleInstance
{
public:
    // lockPath: normally singleInstanceLockPath(instanceName(...)).
    explicit SingleInstance(const QString &lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock (also when it already did).
    bool tryAcquire();
    bool isHeld() const;
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace vc

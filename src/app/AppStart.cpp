#include "app/AppStart.h"

#include <QFileInfo>

namespace vc {

int parseOperatingMode(const QStringList &argumentsAfterProgram)
{
    const QString text = argumentsAfterProgram.join(QLatin1Char(' ')).trimmed();
    bool ok = false;
    const int mode = text.toInt(&ok, 10);
    return ok ? mode : kDefaultOperatingMode;
}

QString instanceName(const QString &executablePath)
{
    return QFileInfo(executablePath).completeBaseName();
}

SingleInstance::SingleInstance(const QString &lockPath) : m_lock(std::make_unique<QLockFile>(lockPath))
{
    // A lock is never stale by age, only when the process that wrote it is gone.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool SingleInstance::isHeld() const
{
    return m_lock->isLocked();
}

void SingleInstance::release()
{
    m_lock->unlock();
}

} // namespace vc

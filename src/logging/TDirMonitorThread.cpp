/*
 * Keeps a snapshot of the entry names in each watched folder and turns the system's folder reports
 * into refresh requests by comparing a fresh listing with that snapshot. Watch() stores the target
 * and Resume() arms it: the folder tree is walked, and every folder that can be read and watched
 * gets a watcher path and a snapshot. A report then updates the snapshot, drops vanished
 * subfolders and adds new ones before refreshRequested goes out. Losing the watched folder itself,
 * or failing to arm it, leads to end(), which clears the snapshots and emits finished.
 */
#include "logging/TDirMonitorThread.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

namespace {

QString normalized(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

DirMonitor::DirMonitor(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DirMonitor::onDirectoryChanged);
}

void DirMonitor::Watch(const QString &folder, int slot)
{
    const QString path = normalized(folder);
    if (path == m_folder && slot == m_slot)
        return;
    m_folder = path;
    m_slot = slot;
    if (m_running) {
        disarm();
        if (!arm())
            end();
    }
}

void DirMonitor::Resume()
{
    if (m_running || m_folder.isEmpty())
        return;
    m_running = true;
    if (!arm())
        end();
}

void DirMonitor::Terminate()
{
    if (m_running)
        end();
}

bool DirMonitor::arm()
{
    if (!QFileInfo(m_folder).isDir())
        return false;
    addTree(m_folder);
    // addTree() stores a snapshot only after the folder was listed and accepted by the watcher, so
    // the root's entry doubles as the success flag; a subfolder that fails does not count.
    return m_listings.contains(m_folder);
}

void DirMonitor::disarm()
{
    const QStringList dirs = m_watcher.directories();
    if (!dirs.isEmpty())
        m_watcher.removePaths(dirs);
    m_listings.clear();
}

void DirMonitor::end()
{
    disarm();
    // Cleared before the signal, so a slot on finished() may call Resume() again.
    m_running = false;
    Q_EMIT finished();
}

QSet<QString> DirMonitor::listing(const QString &dir, bool *ok)
{
    QDir d(dir);
    *ok = d.exists();
    QSet<QString> entries;
    if (!*ok)
        return entries;
    const QFileInfoList infos =
        d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // A link to a folder is filed under "f:", so addTree() does not follow it and cannot run in
    // circles.
    for (const QFileInfo &fi : infos)
        entries.insert((fi.isDir() && !fi.isSymLink() ? QStringLiteral("d:") : QStringLiteral("f:")) + fi.fileName());
    return entries;
}

void DirMonitor::addTree(const QString &dir)
{
    bool ok = false;
    QSet<QString> entries = listing(dir, &ok);
    if (!ok || !m_watcher.addPath(dir))
        return;
    for (const QString &e : std::as_const(entries)) {
        if (e.startsWith(QLatin1String("d:")))
            addTree(dir + u'/' + e.mid(2));
    }
    m_listings.insert(dir, std::move(entries));
}

void DirMonitor::dropTree(const QString &dir)
{
    // The slash keeps siblings apart: dropping "/log/a" takes "/log/a/b" along but leaves
    // "/log/ab".
    const QString prefix = dir + u'/';
    for (auto it = m_listings.begin(); it != m_listings.end();) {
        if (it.key() == dir || it.key().startsWith(prefix)) {
            m_watcher.removePath(it.key());
            it = m_listings.erase(it);
        } else {
            ++it;
        }
    }
}

void DirMonitor::onDirectoryChanged(const QString &dir)
{
    if (!m_running)
        return;
    const auto known = m_listings.find(dir);
    if (known == m_listings.end())
        return;

    bool ok = false;
    QSet<QString> now = listing(dir, &ok);
    if (!ok) {
        // The folder went away. Its parent's listing changed too and reports that; the watched folder
        // itself cannot be watched any longer.
        dropTree(dir);
        if (dir == m_folder) {
            Q_EMIT refreshRequested(m_slot);
            end();
        }
        return;
    }
    if (now == known.value())
        return;

    const QSet<QString> before = known.value();
    // Stored before the loops below, because dropTree() and addTree() change m_listings and can
    // invalidate known; from here on only the copies are used.
    known.value() = now;
    for (const QString &e : before) {
        if (e.startsWith(QLatin1String("d:")) && !now.contains(e))
            dropTree(dir + u'/' + e.mid(2));
    }
    for (const QString &e : std::as_const(now)) {
        if (e.startsWith(QLatin1String("d:")) && !before.contains(e))
            addTree(dir + u'/' + e.mid(2));
    }
    Q_EMIT refreshRequested(m_slot);
}

} // namespace vc

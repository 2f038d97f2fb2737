#pragma once
// Watches the log folder and every folder below it, and asks the main window to re-read its two file lists
// when a file or folder there is created, deleted or renamed. Appending to a log file is no reason to
// re-read the lists (it happens every few seconds while logging), so only changes of the folder listings
// count: the system reports all sorts of changes, and each report is checked against the listing we had.
//
// The system's watcher only watches single folders; subfolders are watched one by one, and folders that
// appear later are added as they appear. Runs on the thread it lives on (the main thread): the watcher is
// event driven, so there is nothing to wait on and ending takes effect at once.

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace vc {

class DirMonitor : public QObject
{
    Q_OBJECT
public:
    // Created idle ("suspended"): Watch() names the folder, Resume() starts watching.
    explicit DirMonitor(QObject *parent = nullptr);

    // Watches folder and its subfolders, reporting with slot. The same folder again changes nothing; another
    // folder replaces the watched one.
    void Watch(const QString &folder, int slot);
    void Resume();
    // Stops watching; finished() follows.
    void Terminate();

    bool isRunning() const { return m_running; }
    QString folder() const { return m_folder; }
    int slot() const { return m_slot; }
    // Folders being watched now (the folder and its subfolders).
    QStringList watchedFolders() const { return m_watcher.directories(); }

Q_SIGNALS:
    // A file or folder was created, deleted or renamed below the folder; the main window refreshes its file
    // lists for slot 1.
    void refreshRequested(int slot);
    // Watching ended: asked to, or the folder could not be watched (missing, or gone).
    void finished();

private:
    bool arm();
    void disarm();
    void addTree(const QString &dir);
    void dropTree(const QString &dir);
    void onDirectoryChanged(const QString &dir);
    void end();
    static QSet<QString> listing(const QString &dir, bool *ok);

    QFileSystemWatcher m_watcher;
    QString m_folder;
    int m_slot = 0;
    bool m_running = false;
    // Entries of every watched folder ("d:name" for folders, "f:name" for the rest).
    QHash<QString, QSet<QString>> m_listings;
};

// The name from the original design, where it was a thread; it is a plain object on the main thread now. Kept
// for the code and tests that know it.
using TDirMonitorThread = DirMonitor;

} // namespace vc

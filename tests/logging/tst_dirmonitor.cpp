#include "logging/TDirMonitorThread.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vc::TDirMonitorThread;

namespace {

bool touch(const QString &path, const QByteArray &data = "x", QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    return f.open(mode) && f.write(data) == data.size();
}

} // namespace

// The system delivers folder changes as events some time after the change: the checks wait for the refresh
// with QTRY (up to 5 s). A change that must not refresh is followed by one that must, in another folder;
// the system reports changes in order, so once the second refresh is in, the first change has been seen.
class TestDirMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshesOnNamesNotOnAppends();
    void folderThatCannotBeWatched();
};

void TestDirMonitor::refreshesOnNamesNotOnAppends()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath("2016/dec"));
    QVERIFY(touch(root + "/2016/dec/2016_12_13_Velocon_Logdata.xls"));

    TDirMonitorThread monitor;
    QSignalSpy refresh(&monitor, &TDirMonitorThread::refreshRequested);
    QSignalSpy finished(&monitor, &TDirMonitorThread::finished);
    monitor.Watch(root, 1);
    QVERIFY(monitor.watchedFolders().isEmpty()); // idle until resumed
    monitor.Resume();
    QVERIFY(monitor.isRunning());
    QCOMPARE(monitor.watchedFolders().size(), 3);

    // A file created two levels down.
    QVERIFY(touch(root + "/2016/dec/new.xls"));
    QTRY_COMPARE(refresh.count(), 1);
    QCOMPARE(refresh.first().value(0).toInt(), 1);

    // Appending to a log file, or changing its attributes, is no change of the listing (the system does
    // report the second); the marker in the top folder is.
    const QString log = root + "/2016/dec/2016_12_13_Velocon_Logdata.xls";
    QVERIFY(touch(log, "line\t\r", QIODevice::Append));
    QVERIFY(QFile::setPermissions(log, QFile::permissions(log) | QFileDevice::ExeOwner));
    QVERIFY(touch(root + "/marker"));
    QTRY_COMPARE(refresh.count(), 2);

    // Rename, delete.
    QVERIFY(QFile::rename(root + "/2016/dec/new.xls", root + "/2016/dec/renamed.xls"));
    QTRY_COMPARE(refresh.count(), 3);
    QVERIFY(QFile::remove(root + "/2016/dec/renamed.xls"));
    QTRY_COMPARE(refresh.count(), 4);

    // A folder made while watching is watched from then on.
    QVERIFY(QDir(root).mkdir("2017"));
    QTRY_COMPARE(refresh.count(), 5);
    QTRY_VERIFY(monitor.watchedFolders().contains(root + "/2017"));
    QVERIFY(touch(root + "/2017/jan.xls"));
    QTRY_COMPARE(refresh.count(), 6);

    // A removed folder is no longer watched; its parent reports the removal.
    QVERIFY(QDir(root + "/2016").removeRecursively());
    QTRY_VERIFY(refresh.count() >= 7);
    QTRY_VERIFY(!monitor.watchedFolders().contains(root + "/2016/dec"));

    // Watching the same folder again changes nothing.
    monitor.Watch(root, 1);
    QVERIFY(monitor.isRunning());
    QCOMPARE(finished.count(), 0);

    monitor.Terminate();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!monitor.isRunning());
    QVERIFY(monitor.watchedFolders().isEmpty());
}

void TestDirMonitor::folderThatCannotBeWatched()
{
    QTemporaryDir dir;
    TDirMonitorThread monitor;
    QSignalSpy finished(&monitor, &TDirMonitorThread::finished);
    monitor.Watch(dir.filePath("missing"), 1);
    monitor.Resume();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!monitor.isRunning());

    // The watched folder itself going away ends the watch too.
    QVERIFY(QDir(dir.path()).mkdir("logfiles"));
    TDirMonitorThread second;
    QSignalSpy secondFinished(&second, &TDirMonitorThread::finished);
    second.Watch(dir.filePath("logfiles"), 1);
    second.Resume();
    QVERIFY(second.isRunning());
    QVERIFY(QDir(dir.filePath("logfiles")).removeRecursively());
    QTRY_COMPARE(secondFinished.count(), 1);
    QVERIFY(!second.isRunning());
}

QTEST_GUILESS_MAIN(TestDirMonitor)
#include "tst_dirmonitor.moc"

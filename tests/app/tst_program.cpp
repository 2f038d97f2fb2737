// The real program, started as a process: the first run in an empty folder, the single-instance lock
// between copies, and the screen-size warning. Message boxes go to standard error (unattended runs).

#include "common/Platform.h"

#include <QtTest>

namespace {

// Starts copies of the program that share one working folder and one lock folder, both temporary.
// Copies started from the same object therefore compete for the same lock, while those of another
// test do not. Declare it before the processes it starts: it is then destroyed after them, and no
// child is still using the folders when they are removed.
class ProgramRun
{
public:
    ProgramRun()
    {
        // The XDG rules ask for a runtime folder that its owner alone can enter (0700). If the
        // program turned this one down, lockFile() would look in the wrong place.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString folder() const { return m_start.path(); }
    QString lockFile(const QString &name) const { return m_runtime.filePath(name + ".lock"); }

    // Returns without waiting for the process; the caller goes on with waitForFinished() or
    // runsWithLock(). Environment and working folder are set before start(), since a child that is
    // already running no longer takes them over.
    std::unique_ptr<QProcess> start(const QString &program, const QString &platform = QStringLiteral("offscreen"))
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("VELOCON_UNATTENDED", "1");
        // A lock folder of our own, so a program running on this machine does not interfere.
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_start.path());
        p->start(program, {});
        return p;
    }

    // Whether a started copy got past the lock and keeps running.
    bool runsWithLock(QProcess &p, const QString &name) const
    {
        if (!p.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            // The first line of the lock file has to be this process's own id. An empty file reads
            // as 0 and a file left by a dead copy holds another id, so in both cases the loop
            // looks again.
            QFile lock(lockFile(name));
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == p.processId())
                return p.state() == QProcess::Running && !p.waitForFinished(1000);
            // This wait is also the pause between two looks at the lock file, and it ends the loop
            // early when the copy gives up.
            if (p.waitForFinished(100))
                return false;
        }
        return false;
    }

    static QString stderrOf(QProcess &p) { return QString::fromLocal8Bit(p.readAllStandardError()); }

private:
    QTemporaryDir m_start;
    QTemporaryDir m_runtime;
};

// A killed program cannot clean up, so its lock file stays behind. The wait lets the process be
// gone before its folders are.
void stop(QProcess &p)
{
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstRunEndsAfterWritingTheSettingsFile()
    {
        ProgramRun run;
        auto p = run.start(VELOCON_EXECUTABLE);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);

        QCOMPARE(QDir(run.folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"000_TONUMMERS", "inifiles", "logfiles", "settings", "usermanuals"}));
        QFile ini(run.folder() + "/inifiles/setings.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Read without the Text flag, so the line ends are compared as they stand in the file: CR
        // and LF on every platform.
        QCOMPARE(ini.readAll(), QByteArray("[Communication]\r\nVER=1\r\nAUTOREADEEPROM=0\r\n"));
        const QString err = ProgramRun::stderrOf(*p);
        QVERIFY2(err.contains("Attention!: Automatic upgrade FAILED! Do you want the software to look on the webiste "
                              "of ORVO?"),
                 qPrintable(err));
        // The lock goes with the program.
        QVERIFY(!QFile::exists(run.lockFile("velocon")));
    }

    void successfulUpgradeEndsTheProgramAtOnce()
    {
        ProgramRun run;
        // The library has to be in the start folder before the program starts; without it the
        // upgrade fails, as in the first-run test.
        QVERIFY(QFile::copy(UPDATER_INSTALL, run.folder() + "/" + vc::updaterLibraryFileName("internetupdate")));
        auto p = run.start(VELOCON_EXECUTABLE);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);

        QFile log(run.folder() + "/updater_calls.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({"SetRestartParameters(0)", "SkipVersionCheck(1)", "SetDirectStart(1)",
                              "CheckForNewVersion()"}));
        QVERIFY(!ProgramRun::stderrOf(*p).contains("Automatic upgrade FAILED!"));
        // The settings file was written before, and the lock is given up for the restarted program.
        QVERIFY(QFile::exists(run.folder() + "/inifiles/setings.ini"));
        QVERIFY(!QFile::exists(run.lockFile("velocon")));
    }

    void oneCopyPerExecutableName()
    {
        ProgramRun run;
        {
            // With a settings file already there, this is not a first run and the program stays
            // open instead of ending by itself. The block closes the file, so its contents are on
            // disk before the start.
            QDir(run.folder()).mkpath("inifiles");
            QFile f(run.folder() + "/inifiles/setings.ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Communication]\r\nVER=1\r\n");
        }
        auto first = run.start(VELOCON_EXECUTABLE);
        QVERIFY(run.runsWithLock(*first, "velocon"));

        // The same executable again: told and ended.
        auto second = run.start(VELOCON_EXECUTABLE);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(ProgramRun::stderrOf(*second).contains("Sharing error: Program Already running"));
        QCOMPARE(first->state(), QProcess::Running);

        // A copy under another name is another program.
        const QString copy = run.folder() + "/velocon_copy";
        QVERIFY(QFile::copy(VELOCON_EXECUTABLE, copy));
        auto other = run.start(copy);
        QVERIFY(run.runsWithLock(*other, "velocon_copy"));
        stop(*other);

        // A copy that died without cleaning up does not block the next start.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        // The file left by the killed copy must still be there, or the next start would prove
        // nothing. runsWithLock() then waits for the new process's id in it.
        QVERIFY(QFile::exists(run.lockFile("velocon")));
        auto again = run.start(VELOCON_EXECUTABLE);
        QVERIFY(run.runsWithLock(*again, "velocon"));
        stop(*again);
    }

    void smallScreenIsReportedOnce()
    {
        ProgramRun run;
        QTemporaryDir config;
        const QString configFile = config.filePath("screen.json");
        QFile json(configFile);
        QVERIFY(json.open(QIODevice::WriteOnly));
        // The width of 1280 is enough and the height of 720 is below 768, so the height alone has
        // to bring up the message.
        json.write(R"({"screens":[{"name":"small","x":0,"y":0,"width":1280,"height":720,"logicalDpi":96,)"
                   R"("logicalBaseDpi":96,"dpr":1}]})");
        json.close();

        auto p = run.start(VELOCON_EXECUTABLE, "offscreen:configfile=" + configFile);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        const QString err = ProgramRun::stderrOf(*p);
        QCOMPARE(err.count("Attention!: This program needs a minimum screen resolution of 1024 * 768 pixels!"), 1);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

#pragma once
// A clean start for one test: an empty temporary start folder made current, scripted message boxes, a
// desktop that only records what it was asked to open, an application control that only records quit and
// terminate requests, and a manual program clock.

#include "app/AppControl.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

class AppTestEnvironment
{
public:
    // folder: a start folder of the caller's instead of a temporary one.
    explicit AppTestEnvironment(const QString &folder = QString())
        : m_folder(folder.isEmpty() ? m_dir.path() : folder), m_previousFolder(QDir::currentPath())
    {
        QDir::setCurrent(m_folder);
        vc::Dialogs::install(&dialogs);
        vc::Desktop::install(&desktop);
        vc::AppControl::install(&control);
    }
    ~AppTestEnvironment()
    {
        vc::AppControl::install(nullptr);
        vc::Desktop::install(nullptr);
        vc::Dialogs::install(nullptr);
        QDir::setCurrent(m_previousFolder);
    }
    AppTestEnvironment(const AppTestEnvironment &) = delete;
    AppTestEnvironment &operator=(const AppTestEnvironment &) = delete;

    // The start folder, ending with "/".
    QString folder() const { return QDir(m_folder).canonicalPath() + QLatin1Char('/'); }
    QString path(const QString &relative) const { return folder() + relative; }

    bool writeFile(const QString &relative, const QByteArray &content) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }
    QByteArray readFile(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A settings file of a program that has run before.
    bool writeSettingsVersion(const QByteArray &version) const
    {
        return writeFile(QStringLiteral("inifiles/setings.ini"), "[Communication]\r\nVER=" + version + "\r\n");
    }

    // How the program clock moves while a test waits for something with the event loop running.
    //   RealTime: it follows the real clock. For waits on the simulator or the database, which answer in
    //     real time however busy the machine is: no limit of the program passes sooner than on the line.
    //   Fast: 100 ms of program time for every turn of the loop, for waits that nothing outside the
    //     program takes part in (the link going quiet, a window's own steps).
    // The limit is real time. Returns whether done() came true within it.
    enum class Pace { RealTime, Fast };
    bool runInRealTime(const std::function<bool()> &done, int limitMs, Pace pace = Pace::RealTime)
    {
        QElapsedTimer real;
        real.start();
        qint64 last = 0;
        while (!done()) {
            if (real.elapsed() > limitMs)
                return false;
            QTest::qWait(5);
            const qint64 now = real.elapsed();
            clock.advance(pace == Pace::Fast ? 100 : std::max<qint64>(now - last, 1));
            last = now;
        }
        return true;
    }

    vc::ScriptedDialogs dialogs;
    vc::RecordingDesktop desktop;
    vc::RecordingAppControl control;
    vc::ManualClock clock;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_previousFolder;
    vc::ScopedClock m_scopedClock{&clock};
};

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
#include <QFile>
#include <QString>
#include <QTemporaryDir>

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

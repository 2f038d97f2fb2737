#pragma once
// The upgrade check: loads the updater library from the start folder, asks it to look for (and install) a
// newer version, and, when that cannot be done, offers to open the maker's download page instead.
//
// The updater is a separate component, loaded at run time. It exports, with C linkage:
//     void _SetRestartParameters(const char *parameters); // how to start us again after installing
//     void _SkipVersionCheck(int skip);                   // 1: install without comparing versions
//     void _SetDirectStart(int direct);                   // 1: start at once, without its own dialog
//     int  _CheckForNewVersion(void);                     // 1: a newer version is being installed;
//                                                         // negative: failure; otherwise nothing to do
// It is looked for as "internetupdate", else "internetupgrade", in the platform's library file name
// (updaterLibraryFileName()).

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace vc {

extern "C" {
using SetRestartParametersFn = void (*)(const char *);
using SkipVersionCheckFn = void (*)(int);
using SetDirectStartFn = void (*)(int);
using CheckForNewVersionFn = int (*)();
}

// A run-time library: the real one is QLibrary; tests may give another.
class RuntimeLibrary
{
public:
    virtual ~RuntimeLibrary() = default;
    virtual bool load(const QString &path) = 0;
    using Function = void (*)();
    // nullptr when the symbol is missing.
    virtual Function resolve(const char *symbol) = 0;
    virtual void unload() = 0;
};

std::unique_ptr<RuntimeLibrary> makeQtRuntimeLibrary();

class UpgradeCheck
{
public:
    enum class Outcome {
        Installing,   // the updater reported 1; the process has been asked to end
        UpToDate,     // the updater ran and found nothing to do
        Failed,       // the question was asked and answered No
        SentToWebsite // the question was answered Yes and the download page was opened
    };

    struct Request
    {
        QString startFolder;   // where the updater library lives; made the current directory
        int operatingMode = 1;
        int settingsVersion = 0;
        QString downloadAddress;
        QWidget *parent = nullptr; // for the question
    };

    static QString failureQuestion();
    static QString failureCaption();
    // The library file the check would load from this folder: "internetupdate" when it exists there,
    // otherwise "internetupgrade".
    static QString libraryPath(const QString &startFolder);

    // Defaults to QLibrary.
    void setLibraryFactory(std::function<std::unique_ptr<RuntimeLibrary>()> factory)
    {
        m_factory = std::move(factory);
    }

    Outcome run(const Request &request);

private:
    std::function<std::unique_ptr<RuntimeLibrary>()> m_factory = makeQtRuntimeLibrary;
};

} // namespace vc

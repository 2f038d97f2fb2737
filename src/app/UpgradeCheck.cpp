/*
 * Drives an updater library loaded at run time and turns its answer into an Outcome. run() picks
 * the file with libraryPath(), loads it through the factory's RuntimeLibrary and resolves the four
 * entry points before calling one. A failed load, a missing symbol and a negative result all lead
 * to the same question about the download page.
 */
#include "app/UpgradeCheck.h"

#include "app/AppControl.h"
#include "common/Dialogs.h"
#include "common/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

namespace vc {

namespace {

class QtRuntimeLibrary final : public RuntimeLibrary
{
public:
    bool load(const QString &path) override
    {
        m_lib.setFileName(path);
        return m_lib.load();
    }
    Function resolve(const char *symbol) override
    {
        return m_lib.resolve(symbol);
    }
    void unload() override
    {
        // run() calls unload() even after a failed load, hence the check.
        if (m_lib.isLoaded())
            m_lib.unload();
    }

private:
    QLibrary m_lib;
};

// The cast checks nothing: Fn must match the exported signature. A missing symbol stays null,
// which run() tests for.
template <typename Fn>
Fn symbol(RuntimeLibrary &lib, const char *name)
{
    return reinterpret_cast<Fn>(lib.resolve(name));
}

} // namespace

std::unique_ptr<RuntimeLibrary> makeQtRuntimeLibrary()
{
    return std::make_unique<QtRuntimeLibrary>();
}

QString UpgradeCheck::failureQuestion()
{
    return QStringLiteral("Automatic upgrade FAILED!\nDo you want the software to look on the webiste of ORVO?");
}

QString UpgradeCheck::failureCaption()
{
    return QStringLiteral("Attention!");
}

// Only the first name is tested for existence; the second is returned unchecked, so its absence
// shows up as a failed load.
QString UpgradeCheck::libraryPath(const QString &startFolder)
{
    const QDir dir(startFolder);
    const QString update = dir.filePath(updaterLibraryFileName(QStringLiteral("internetupdate")));
    if (QFileInfo::exists(update))
        return update;
    return dir.filePath(updaterLibraryFileName(QStringLiteral("internetupgrade")));
}

// Changes the current directory of the whole process and does not put it back.
UpgradeCheck::Outcome UpgradeCheck::run(const Request &request)
{
    // The updater works relative to the program's folder.
    QDir::setCurrent(request.startFolder);

    std::unique_ptr<RuntimeLibrary> lib = m_factory();
    // Starts as true so that a failed load or a missing symbol reaches the question without code
    // of its own.
    bool failed = true;
    if (lib->load(libraryPath(request.startFolder))) {
        const auto setRestart = symbol<SetRestartParametersFn>(*lib, "_SetRestartParameters");
        const auto skipCheck = symbol<SkipVersionCheckFn>(*lib, "_SkipVersionCheck");
        const auto directStart = symbol<SetDirectStartFn>(*lib, "_SetDirectStart");
        const auto checkNew = symbol<CheckForNewVersionFn>(*lib, "_CheckForNewVersion");
        // A library without all four is not an updater we can drive; nothing is called then.
        if (setRestart && skipCheck && directStart && checkNew) {
            // The three settings must be made before checkNew(), which does the work.
            setRestart("0");
            if (request.settingsVersion == 0)
                skipCheck(1);
            directStart(1);
            const int result = checkNew();
            if (result == 1) {
                // This branch returns early and so needs its own unload.
                lib->unload();
                AppControl::instance().terminateProcess();
                return Outcome::Installing;
            }
            // For example, 0 or 2 ends as UpToDate, -1 as a failure.
            failed = result < 0;
        }
    }

    Outcome outcome = Outcome::UpToDate;
    if (failed) {
        outcome = Outcome::Failed;
        // An answer other than Yes leaves the outcome at Failed.
        if (Dialogs::instance().message(request.parent, failureCaption(), failureQuestion(),
                                        Dialogs::Yes | Dialogs::No, Dialogs::Icon::Question)
            == Dialogs::Yes) {
            openUrl(QUrl(request.downloadAddress));
            outcome = Outcome::SentToWebsite;
        }
    }
    lib->unload();
    return outcome;
}

} // namespace vc

// Entry point: one copy per executable name, the operating mode from the command line, the splash window,
// every window once, then the event loop.

#include "app/AppControl.h"
#include "app/AppLauncher.h"
#include "app/AppStart.h"
#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/Artwork.h"
#include "app/ConsoleDialogs.h"
#include "app/GuardedApplication.h"
#include "common/BuildInfo.h"
#include "common/Dialogs.h"
#include "common/Platform.h"

#include <QApplication>

#include <chrono>
#include <exception>
#include "common/PromptView.h"
#include "common/Prompts.h"

#include <QDebug>

#include <thread>

int main(int argc, char *argv[])
{
    // A copy that is restarting itself (after an upgrade) gets time to end. No event loop or window exists
    // yet, so nothing waits on this.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    vc::GuardedApplication app(argc, argv);
    // The main window ends the program itself (after closing the port); in production and station modes
    // the main window is hidden and their own window decides.
    QApplication::setQuitOnLastWindowClosed(false);

    vc::ConsoleDialogs console;
    if (vc::ConsoleDialogs::requested())
        vc::Dialogs::install(&console);
    // Questions from inside long operations: shown by a view that never blocks, or, unattended, written to
    // standard error and answered with the last (cautious) button, as the message boxes are.
    vc::PromptService prompts;
    vc::PromptService::install(&prompts);
    vc::PromptView promptView(prompts);
    if (vc::ConsoleDialogs::requested())
        prompts.autoAnswer = [](const vc::PromptService::Open &o) {
            qWarning().noquote() << o.prompt.caption + QStringLiteral(": ") + o.prompt.text;
            return int(o.prompt.buttons.size()) - 1;
        };

    vc::SingleInstance instance(
        vc::singleInstanceLockPath(vc::instanceName(QCoreApplication::applicationFilePath())));
    if (!instance.tryAcquire()) {
        vc::Dialogs::instance().message(nullptr, QStringLiteral("Sharing error"),
                                        QStringLiteral("Program Already running"), vc::Dialogs::Ok,
                                        vc::Dialogs::Icon::Warning);
        return 0;
    }
    if (auto *control = dynamic_cast<vc::QtAppControl *>(&vc::AppControl::instance()))
        control->beforeTerminate = [&instance] { instance.release(); };

    try {
        // After the lock: the lock file names the program by its executable, as the stale-lock check expects.
        QApplication::setApplicationName(QString::fromUtf8(vc::build::appTitle));
        QApplication::setWindowIcon(vc::artwork::controllerIcon());

        const int mode = vc::parseOperatingMode(QCoreApplication::arguments().mid(1));
        app.setProperty("OperatingMode", mode);

        vc::AppWindows windows(mode);
        vc::wireSubsystems(windows);
        vc::AppLauncher launcher(windows);
        launcher.start();
        app.exec();
    } catch (const std::exception &) {
        // Start-up failed; end quietly, as a failed start always has.
    }
    return 0;
}

#include "app/AppControl.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

namespace vc {

namespace {
AppControl *g_installed = nullptr;
}

AppControl &AppControl::instance()
{
    if (g_installed)
        return *g_installed;
    static QtAppControl real;
    return real;
}

void AppControl::install(AppControl *control)
{
    g_installed = control;
}

void QtAppControl::quit()
{
    // Queued, so a request made before the event loop runs (the first run ends inside window creation) is
    // still honoured when it starts; exit() rather than quit() so no window gets a close request.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void QtAppControl::terminateProcess()
{
    if (beforeTerminate)
        beforeTerminate();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace vc

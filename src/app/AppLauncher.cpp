#include "app/AppLauncher.h"

#include "app/AppWindows.h"
#include "app/TForm1.h"
#include "app/TForm4.h"

namespace vc {

AppLauncher::AppLauncher(AppWindows &windows, QObject *parent) : QObject(parent), m_windows(windows)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSplashMs);
    connect(&m_timer, &Timer::timeout, this, &AppLauncher::createWindows);
}

AppLauncher::~AppLauncher() = default;

void AppLauncher::start()
{
    m_splash = std::make_unique<TForm4>(m_windows.operatingMode());
    m_splash->showSplash();
    m_timer.start();
}

void AppLauncher::createWindows()
{
    m_windows.createAll();
    m_splash.reset();
    // The main window comes up as the event loop takes over; the first run has asked to end by now.
    if (TForm1 *main = m_windows.mainWindow(); main && main->context().settingsVersion != 0)
        main->show();
    Q_EMIT windowsCreated();
}

} // namespace vc

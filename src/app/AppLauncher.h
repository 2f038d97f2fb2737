#pragma once
// The visible part of start-up: the splash window for two seconds, then every window of the program in
// its fixed order, then the splash goes and the main window shows. The event loop runs during the two
// seconds, so nothing sleeps.

#include "common/Clock.h"

#include <QObject>

#include <memory>

class TForm4;

namespace vc {

class AppWindows;

class AppLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSplashMs = 2000;

    explicit AppLauncher(AppWindows &windows, QObject *parent = nullptr);
    ~AppLauncher() override;

    // Shows the splash window; the windows are created kSplashMs later on the program clock.
    void start();

    TForm4 *splash() const { return m_splash.get(); }

Q_SIGNALS:
    // Every window exists, the splash window is gone and the main window is shown (not after a first run).
    void windowsCreated();

private:
    void createWindows();

    AppWindows &m_windows;
    std::unique_ptr<TForm4> m_splash;
    Timer m_timer;
};

} // namespace vc

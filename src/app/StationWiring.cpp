// The stations' windows and the UID tool, plugged into the program.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "monitor/LiveMonitor.h"
#include "stations/ui/TUID.h"

#include <QPushButton>

namespace vc {

void wireStations(AppWindows &windows)
{
    windows.setFactory(QStringLiteral("TUID"), [](AppWindows &w) {
        TForm1 *main = w.mainWindow();
        auto *tuid = new TUID(main->link());
        tuid->setMessages(w.messageWindow());
        if (AppSubsystems *parts = AppSubsystems::of(main)) {
            LiveMonitor *monitor = parts->monitor;
            if (QPushButton *rf = monitor->rfButton())
                QObject::connect(rf, &QPushButton::clicked, tuid, [tuid, monitor] {
                    tuid->BitBtn17Click(monitor->shown().text(QStringLiteral("dspUID")));
                });
        }
        return tuid;
    });
}

} // namespace vc

// The stations' windows and the UID tool, plugged into the program.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "common/OperatingMode.h"
#include "labels/LabelPrinting.h"
#include "link/TRS232.h"
#include "monitor/LiveMonitor.h"
#include "production/db/ResultStore.h"
#include "production/ui/TMTO.h"
#include "production/ui/TResultWindow.h"
#include "stations/core/BoardStation.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/BoardStationForm.h"
#include "stations/ui/TP2MasterProdForm.h"
#include "stations/ui/TUID.h"

#include <QPushButton>

namespace vc {

namespace {

// Gathers what a board station needs from the other windows and the main window, then builds its
// form. The profile tells the two stations apart; the rest of the wiring is the same for both.
QWidget *makeBoardStation(AppWindows &w, const BoardStationProfile &profile)
{
    TForm1 *main = w.mainWindow();
    const AppFolders &folders = main->context().folders;
    // The cast gives nullptr when the window is missing or of another class, such as a
    // PlaceholderWindow; the station then gets an empty Prompt.
    auto *pass = qobject_cast<TResultWindow *>(w.window(QStringLiteral("TPASS")));
    auto *fail = qobject_cast<TResultWindow *>(w.window(QStringLiteral("TFAILFORM")));
    BoardStationRun::Context context{main->link(),
                                     PromptService::instance(),
                                     folders.inifiles,
                                     folders.start + QStringLiteral("ProductionLogfileDir/"),
                                     nullptr,
                                     pass ? pass->prompt() : Prompt{},
                                     fail ? fail->prompt() : Prompt{},
                                     {},
                                     {}};
    ResultStore *results = nullptr;
    if (AppSubsystems *parts = AppSubsystems::of(main)) {
        // The timer is asked for at each call instead of being captured, so a monitor without one
        // is left alone.
        context.pollFast = [monitor = parts->monitor] {
            if (Timer *timer = monitor->timer())
                timer->setInterval(BoardStationRun::kWakeUpMs);
        };
        results = parts->resultStore();
    }
    // Must be set before the context is moved into the run below.
    context.results = results;
    BoardStationForm::Setup setup;
    setup.startFolder = folders.start;
    setup.messages = w.messageWindow();
    setup.health = &main->link().health();
    auto *form = new BoardStationForm(std::make_unique<BoardStationRun>(profile, std::move(context)), std::move(setup));
    if (results) {
        // The signal tells of changes only, so the present count is also shown once by hand;
        // otherwise results already waiting would stay unseen until the next change.
        QObject::connect(results, &ResultStore::waitingCountChanged, form, &BoardStationForm::showResultsWaiting);
        form->showResultsWaiting(results->waitingCount());
    }
    // The window set is captured by reference and has to outlive the form's use of this hook. The
    // serial window is looked up when the hook runs.
    form->hooks.showSerialWindow = [&w] {
        if (TRS232 *serial = w.serialWindow()) {
            serial->show();
            serial->raise();
        }
    };
    // The station is the working window of its mode: closing it ends the program as closing the main window
    // does (port closed). Both board stations' windows exist in every mode; only the mode's own one ends it.
    if (w.operatingMode() == profile.mode)
        form->hooks.endProgram = [main] { main->close(); };
    return form;
}

} // namespace

void wireStations(AppWindows &windows)
{
    // The lambda copies the pointer, not the profile, so the profile objects must live as long as
    // the factories do.
    for (const BoardStationProfile *profile : {&BoardStationProfile::booster(), &BoardStationProfile::controller()})
        windows.setFactory(profile->windowClass, [profile](AppWindows &w) { return makeBoardStation(w, *profile); });

    windows.setFactory(QStringLiteral("TUID"), [](AppWindows &w) {
        TForm1 *main = w.mainWindow();
        auto *tuid = new TUID(main->link());
        tuid->setMessages(w.messageWindow());
        if (AppSubsystems *parts = AppSubsystems::of(main)) {
            LiveMonitor *monitor = parts->monitor;
            // The tool is the context of the connection, so the connection ends with it and a
            // later click cannot reach a deleted window.
            if (QPushButton *rf = monitor->rfButton())
                QObject::connect(rf, &QPushButton::clicked, tuid, [tuid, monitor] {
                    // Read at the moment of the click, so the tool gets the UID the monitor shows
                    // then.
                    tuid->BitBtn17Click(monitor->shown().text(QStringLiteral("dspUID")));
                });
        }
        return tuid;
    });

    windows.setFactory(QStringLiteral("TP2MasterProdForm"), [](AppWindows &w) {
        TForm1 *main = w.mainWindow();
        // The station gets the address of the query inside this window, so that window must
        // outlive the station's use of it. If the window is of another class the station gets
        // nullptr.
        auto *query = qobject_cast<TMTO *>(w.window(QStringLiteral("TMTO")));
        auto *fail = qobject_cast<TResultWindow *>(w.window(QStringLiteral("TFAILFORM")));
        ActivatorStation::Context context{main->link(), query ? &query->query() : nullptr, PromptService::instance(),
                                          fail ? fail->prompt() : Prompt{}, {}};
        // Without the subsystems the hook stays empty and the form is built all the same.
        if (AppSubsystems *parts = AppSubsystems::of(main))
            context.pollFast = [monitor = parts->monitor] {
                if (Timer *timer = monitor->timer())
                    timer->setInterval(ActivatorStation::kTickMs);
            };
        auto *form = new TP2MasterProdForm(std::move(context), main->context().folders.inifiles);
        form->hooks.showSerialWindow = [&w] {
            if (TRS232 *serial = w.serialWindow()) {
                serial->show();
                serial->raise();
            }
        };
        // The station is the working window of its mode: closing it ends the program as closing the main
        // window does (port closed).
        if (OperatingMode(w.operatingMode()).isActivatorStation())
            form->hooks.endProgram = [main] { main->close(); };
        return form;
    });
}

} // namespace vc

#pragma once
// What the connection start-up does for each operating mode: which window the operator works in, how the
// serial window and the main window look, whether the production database is used, which parts of the
// production window are offered. The main window's start-up handler applies it in its own order.

#include <QList>
#include <QString>

#include <optional>

namespace vc {

struct DeviceState;

struct ModeSetup
{
    enum class Window { Main, Production, BoosterStation, ControllerStation, ActivatorStation, Results, WallBoard };

    int mode = 1;

    // Main window caption; empty leaves it unchanged.
    QString caption;
    // Serial window: new width (0 leaves it) and whether its MessageMemo is hidden during the mode set-up.
    int serialWindowWidth = 0;
    bool hideMessageMemo = false;

    // The window the operator works in; the main window is hidden unless it is Main.
    Window window = Window::Main;
    // Production line (9..12): hide the production window's "Other" page, show the window, start its timer,
    // select its first page, clear its order number.
    bool productionLine = false;
    // Modes 9 and 10 open the query window's database connection and run its lookup at start-up.
    bool openProductionDatabase = false;
    // New value of databaseEnabled; unset leaves it.
    std::optional<bool> databaseEnabled;
    // Production window options; unset leaves a check box as designed.
    std::optional<bool> productionAuto;   // CheckBox1 "Auto"
    std::optional<bool> enkelConfig;      // EnkelConfig "Enkel configureren"
    std::optional<bool> toAuto;           // TOAuto
    // Mode 12: hide TONummer, OrderNr, Label2, Label3, BitBtn8 and the three check boxes.
    bool hideOrderEntry = false;

    // Booster service: only the booster page (index 2) of the settings page control is reachable, the window
    // icon is the booster icon and every unit record gets the booster write set.
    bool boosterSettingsOnly = false;
    int boosterSettingsPage = 2;
    QList<int> hiddenSettingsTabs;        // indexes of PageControl1 whose tabs are hidden
    bool boosterIcon = false;
    bool boosterWriteSet = false;

    // Caption of the live monitor page TabSheet1.
    QString monitorPageCaption;
    // The folder monitor of the log folder runs (not at the stations, nor in the results modes).
    bool folderMonitor = true;
    // The serial port is opened (or asked for) and the live monitor polls; not in the results modes, which
    // run on a PC without a unit.
    bool serialLine = true;

    static ModeSetup forMode(int mode);
};

// The EEPROM parameters the booster write and compare operations handle.
QList<int> boosterWriteSet();
// paramPresent := 1 for the booster write set and 0 for every other parameter, in every unit record.
void applyBoosterWriteSet(DeviceState &state);

} // namespace vc

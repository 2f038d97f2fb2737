/*
 * Turns an operating mode number into a record of start-up choices, and supplies the parameter
 * numbers for booster work. forMode() starts from the struct's defaults, overrides fields per mode
 * in a switch, then derives the serial line, folder monitor and page caption from the mode.
 * applyBoosterWriteSet() works apart from that: it rewrites the presence flags in the unit records
 * it is given.
 */
#include "monitor/ModeSetup.h"

#include "link/DeviceState.h"

namespace vc {

ModeSetup ModeSetup::forMode(int mode)
{
    ModeSetup s;
    s.mode = mode;
    switch (mode) {
    case 1:
        s.caption = QStringLiteral("Customer mode");
        break;
    case 2:
        s.caption = QStringLiteral("Expert mode");
        s.hideMessageMemo = true;
        s.serialWindowWidth = 501;
        break;
    case 3:
        s.caption = QStringLiteral("Welcome developper");
        s.hideMessageMemo = true;
        s.serialWindowWidth = 800;
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        s.caption = QStringLiteral("Welcome production");
        s.productionLine = true;
        s.window = Window::Production;
        s.openProductionDatabase = mode <= 10;
        s.databaseEnabled = mode <= 10;
        s.hideMessageMemo = true;
        s.serialWindowWidth = 800;
        // Mode 9 takes neither branch, so its check box options stay unset. Modes 10 and 11 get
        // the same options and differ in the database: mode <= 10 is true for 10 and false for 11.
        if (mode == 10 || mode == 11) {
            s.productionAuto = false;
            s.enkelConfig = true;
        } else if (mode == 12) {
            s.productionAuto = false;
            s.enkelConfig = false;
            s.toAuto = false;
            s.hideOrderEntry = true;
        }
        break;
    case 13:
        s.window = Window::BoosterStation;
        s.databaseEnabled = false;
        break;
    case 14:
        s.window = Window::ControllerStation;
        s.databaseEnabled = false;
        break;
    case 15:
        s.window = Window::ActivatorStation;
        s.databaseEnabled = true;
        break;
    case 20:
        s.caption = QStringLiteral("KVB mode");
        s.boosterSettingsOnly = true;
        s.hiddenSettingsTabs = {0, 1, 3};
        s.boosterIcon = true;
        s.boosterWriteSet = true;
        break;
    case 30:
        s.caption = QStringLiteral("Results");
        s.window = Window::Results;
        s.databaseEnabled = false;
        break;
    case 31:
        s.caption = QStringLiteral("Results");
        s.window = Window::WallBoard;
        s.databaseEnabled = false;
        break;
    default:
        break;
    }
    // serialLine comes first because folderMonitor builds on it. Mode 30 gets false for both, mode
    // 13 a serial line without the folder monitor, and an unlisted mode such as 5 gets both.
    s.serialLine = !(mode == 30 || mode == 31);
    s.folderMonitor = s.serialLine && !(mode == 13 || mode == 14 || mode == 15);
    s.monitorPageCaption = mode == 20 ? QStringLiteral("KVBC.11") : QStringLiteral("OMXC.001");
    return s;
}

QList<int> boosterWriteSet()
{
    QList<int> set;
    for (int i = 0; i <= 15; ++i)
        set << i;
    set << 74 << 78 << 84;
    for (int i = 98; i <= 105; ++i)
        set << i;
    for (int i = 132; i <= 140; ++i)
        set << i;
    return set;
}

void applyBoosterWriteSet(DeviceState &state)
{
    const QList<int> set = boosterWriteSet();
    for (auto &unit : state.units) {
        // Cleared first so that flags from an earlier selection do not survive. The highest index
        // set is 140, so paramPresent needs at least 141 entries.
        std::fill(std::begin(unit.paramPresent), std::end(unit.paramPresent), 0);
        for (int p : set)
            unit.paramPresent[p] = 1;
    }
}

} // namespace vc

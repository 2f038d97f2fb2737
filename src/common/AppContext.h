#pragma once
// What the whole program runs under: the operating mode, whether production-database lookups run, the
// settings file's version and the folders beside the program. One object for the program's life, owned by
// the main window and handed by reference to the subsystems and windows that need it (the window registry
// gives it out), instead of each reaching into the main window's fields.
//
// The mode is fixed at start; the folders and the settings version are filled in by the main window's
// creation; the connection start-up sets databaseEnabled as the mode says.

#include "common/AppFolders.h"
#include "common/OperatingMode.h"

namespace vc {

struct AppContext
{
    OperatingMode mode;
    // Orders and unit types are looked up in the production database.
    bool databaseEnabled = false;
    // "VER" of setings.ini as read at the start (0: the first run in this folder).
    int settingsVersion = 0;
    AppFolders folders;
};

} // namespace vc

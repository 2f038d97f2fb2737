#pragma once
// Plugs the subsystems into the application's windows: the makers of their windows, their pages on the
// main window and the main window's hooks. The one place that knows them all.

namespace vc {

class AppWindows;

void wireSubsystems(AppWindows &windows);

} // namespace vc

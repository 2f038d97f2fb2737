#pragma once
// The two ways the program ends itself: an orderly end of the event loop (closing the main window, the
// first run) and ending the process at once (an upgrade is being installed and will start us again).
// Tests install a RecordingAppControl and check which one was asked for.

#include <functional>

namespace vc {

class AppControl
{
public:
    virtual ~AppControl() = default;

    static AppControl &instance();
    // Not owned; nullptr puts the real one back.
    static void install(AppControl *control);

    // Ends the event loop with exit code 0 once control returns to it (also when asked before it runs).
    virtual void quit() = 0;
    // Ends the process now with exit code 0; the windows are not closed.
    virtual void terminateProcess() = 0;
};

class QtAppControl final : public AppControl
{
public:
    void quit() override;
    void terminateProcess() override;

    // Runs just before the process ends at once (main releases the single-instance lock here so the
    // restarted program does not have to find it stale).
    std::function<void()> beforeTerminate;
};

class RecordingAppControl final : public AppControl
{
public:
    int quitCount = 0;
    int terminateCount = 0;
    void quit() override { ++quitCount; }
    void terminateProcess() override { ++terminateCount; }
};

} // namespace vc

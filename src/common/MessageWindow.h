#pragma once
// The shared progress display of long operations (the message window, TForm3): one-line texts in a memo
// whose colour says how things stand, and an "Exit" button that hides it. Subsystems below the
// application talk to it through this interface; the application hands them the window.

#include <QString>

namespace vc {

class MessageWindow
{
public:
    enum class Colour { Yellow, Red, Lime }; // working, failed, done

    virtual ~MessageWindow() = default;

    virtual void clear() = 0;
    virtual void setColour(Colour colour) = 0;
    virtual void addLine(const QString &line) = 0;
    // Shows it on top, centred on the main window.
    virtual void showMessages() = 0;
    virtual void hideMessages() = 0;
    // Set by "Exit" until resetExitPressed().
    virtual bool exitPressed() const = 0;
    virtual void resetExitPressed() = 0;
};

} // namespace vc

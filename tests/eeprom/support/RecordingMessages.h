#pragma once
// A message window for tests: keeps the memo as a list of lines and the colour, and lets a test press
// "Exit".

#include "eeprom/TransferMessages.h"

#include <QStringList>

namespace vc::test {

class RecordingMessages final : public TransferMessages
{
public:
    QStringList lines;
    Colour colour = Colour::Yellow;
    bool shown = false;
    bool exit = false;
    int showCount = 0;

    void clear() override { lines.clear(); }
    void setColour(Colour c) override { colour = c; }
    void addLine(const QString &line) override { lines << line; }
    void insertLineAtTop(const QString &line) override { lines.prepend(line); }
    void showMessages() override
    {
        shown = true;
        ++showCount;
    }
    void hideMessages() override { shown = false; }
    bool isShown() const override { return shown; }
    bool exitPressed() const override { return exit; }
    void resetExitPressed() override { exit = false; }

    // What the Exit button does.
    void pressExit()
    {
        exit = true;
        shown = false;
    }
};

} // namespace vc::test

#pragma once
// The message window: the progress display of long operations (yellow working, red failed, lime done),
// on top of the other windows and centred on the main window; "Exit" hides it.

#include "common/MessageWindow.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TForm3 : public QWidget, public vc::MessageWindow
{
    Q_OBJECT
public:
    // mainWindow: the window it is centred on (may be nullptr: the screen).
    explicit TForm3(QWidget *mainWindow = nullptr, QWidget *parent = nullptr);

    void clear() override;
    void setColour(Colour colour) override;
    void addLine(const QString &line) override;
    void showMessages() override;
    void hideMessages() override;
    bool exitPressed() const override { return m_exitPressed; }
    void resetExitPressed() override { m_exitPressed = false; }

    Colour colour() const { return m_colour; }
    QStringList lines() const;

    void ExitClick();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnExit = nullptr;

private:
    QPointer<QWidget> m_mainWindow;
    Colour m_colour = Colour::Yellow;
    bool m_exitPressed = false;
};

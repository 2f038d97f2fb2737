#pragma once
// What the EEPROM transfers need of the message window: the shared MessageWindow operations plus putting
// a line at the top of the memo and knowing whether the window is still shown (Exit hides it, and a bulk
// read stops waiting when it is gone).

#include "common/MessageWindow.h"

#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace vc {

class TransferMessages
{
public:
    using Colour = MessageWindow::Colour;
    virtual ~TransferMessages() = default;

    virtual void clear() = 0;
    virtual void setColour(Colour colour) = 0;
    virtual void addLine(const QString &line) = 0;
    virtual void insertLineAtTop(const QString &line) = 0;
    virtual void showMessages() = 0;
    virtual void hideMessages() = 0;
    virtual bool isShown() const = 0;
    virtual bool exitPressed() const = 0;
    virtual void resetExitPressed() = 0;
};

// For the message window as the application builds it: a MessageWindow that is a widget with a
// plain-text memo (TForm3 with its Memo1): MessageWindowAdapter(*form3, form3, form3->Memo1).
class MessageWindowAdapter final : public TransferMessages
{
public:
    MessageWindowAdapter(MessageWindow &window, QWidget *widget, QPlainTextEdit *memo);

    void clear() override { m_window.clear(); }
    void setColour(Colour colour) override { m_window.setColour(colour); }
    void addLine(const QString &line) override { m_window.addLine(line); }
    void insertLineAtTop(const QString &line) override;
    void showMessages() override { m_window.showMessages(); }
    void hideMessages() override { m_window.hideMessages(); }
    bool isShown() const override;
    bool exitPressed() const override { return m_window.exitPressed(); }
    void resetExitPressed() override { m_window.resetExitPressed(); }

private:
    MessageWindow &m_window;
    QPointer<QWidget> m_widget;
    QPointer<QPlainTextEdit> m_memo;
};

} // namespace vc

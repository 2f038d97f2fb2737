#pragma once
// The full-screen result windows that end every product: TPASS (lime, "PASS") and TFAILFORM (red, "FAIL").
// They stay on top, open maximised and keep their one very large button centred at any size. Each shows the
// operator prompt addressed to it (Prompt::presenter = its class name) and answers it when the button is
// pressed, so a sequence co_awaits the press like any other question and tests answer it by script.

#include "common/PromptWindow.h"

#include <QColor>
#include <QPushButton>
#include <QWidget>

namespace vc {

class TResultWindow : public QWidget
{
    Q_OBJECT
public:
    // The button's font: Tahoma, 267 pixels.
    static constexpr int kButtonPixelSize = 267;

    QPushButton *BitBtn1 = nullptr;

    // The prompt this window shows: its caption, its button, and this window as presenter.
    Prompt prompt() const;
    // The prompt it shows now; 0 when none.
    int openPrompt() const { return m_window->openPrompt(); }

    // The result button: answers the prompt (its asker does the rest, see ProductionResults).
    void BitBtn1Click();

protected:
    TResultWindow(PromptService &prompts, const QString &className, const QString &caption,
                  const QString &buttonText, const QColor &colour, QWidget *parent);
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void centreButton();

    PromptService &m_prompts;
    QString m_className;
    QString m_buttonText;
    PromptWindow *m_window;
};

class TPASS final : public TResultWindow
{
    Q_OBJECT
public:
    explicit TPASS(PromptService &prompts, QWidget *parent = nullptr);
};

class TFAILFORM final : public TResultWindow
{
    Q_OBJECT
public:
    explicit TFAILFORM(PromptService &prompts, QWidget *parent = nullptr);
};

} // namespace vc

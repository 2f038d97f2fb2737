#pragma once
// A window of its own for the prompts addressed to it (Prompt::presenter = its name) instead of the general
// view (PromptView): when one opens the window comes up maximised, on top and active; when that prompt ends
// it goes. Its button answers the prompt. Closing it with its frame answers with the prompt's escape button
// (the PASS and FAIL windows: their one button); a prompt without one keeps the window up until its button
// is pressed (the control-panel window: the product starts only once the operator says it is mounted).

#include "common/Prompts.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vc {

class PromptWindow final : public QObject
{
public:
    // window: the window that shows the prompts of presenter; it owns this.
    PromptWindow(PromptService &prompts, QWidget *window, const QString &presenter);

    // The prompt shown now; 0 when none.
    int openPrompt() const { return m_promptId; }
    // The window's button: answers the prompt shown with its first button; without one the window goes.
    void press();
    // For the window's closeEvent: true while a prompt is shown (ignore the event): the close answered it with
    // its escape button, or it has none and the window stays.
    bool closeAnswers();

    // Before the window comes up for a prompt, and after it went.
    std::function<void(const Prompt &)> aboutToShow;
    std::function<void()> hidden;

private:
    void onOpened(int id);
    void onClosed(int id);

    PromptService &m_prompts;
    QWidget *m_window;
    QString m_presenter;
    int m_promptId = 0;
    int m_escapeButton = Prompt::kNoEscape;
};

} // namespace vc

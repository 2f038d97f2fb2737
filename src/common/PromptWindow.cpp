#include "common/PromptWindow.h"

#include <QScreen>
#include <QWidget>

namespace vc {

PromptWindow::PromptWindow(PromptService &prompts, QWidget *window, const QString &presenter)
    : QObject(window), m_prompts(prompts), m_window(window), m_presenter(presenter)
{
    connect(&m_prompts, &PromptService::opened, this, &PromptWindow::onOpened);
    connect(&m_prompts, &PromptService::closed, this, &PromptWindow::onClosed);
}

void PromptWindow::press()
{
    if (m_promptId != 0)
        m_prompts.answer(m_promptId, 0);
    else
        m_window->hide();
}

bool PromptWindow::closeAnswers()
{
    if (m_promptId == 0)
        return false;
    if (m_escapeButton >= 0)
        m_prompts.answer(m_promptId, m_escapeButton);
    return true;
}

void PromptWindow::onOpened(int id)
{
    for (const PromptService::Open &open : m_prompts.openPrompts()) {
        if (open.id != id || open.prompt.presenter != m_presenter)
            continue;
        m_promptId = id;
        m_escapeButton = open.prompt.escapeButton;
        if (aboutToShow)
            aboutToShow(open.prompt);
        // The maximised state alone leaves a window that was never shown at its own size where no window
        // manager does the maximising (a bare X server, the off-screen platform): it is given the screen too.
        if (const QScreen *screen = m_window->screen())
            m_window->setGeometry(screen->availableGeometry());
        m_window->showMaximized();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
}

void PromptWindow::onClosed(int id)
{
    if (id != m_promptId)
        return;
    m_promptId = 0;
    m_window->hide();
    if (hidden)
        hidden();
}

} // namespace vc

#pragma once
// Shows the operator prompts of a PromptService as windows that do not block: each open prompt gets a
// small dialog with its text, its buttons and, when asked for, the seconds left. A click answers the
// prompt. Esc or closing the window with its frame answers only with the prompt's escape button; a prompt
// without one keeps its window until a button is clicked (a unit type is never picked by closing the
// choice). When the prompt ends otherwise (timed out, stopped) its window goes.

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>

namespace vc {

class PromptService;
class Timer;

class PromptView : public QObject
{
    Q_OBJECT
public:
    explicit PromptView(PromptService &service, QObject *parent = nullptr);
    ~PromptView() override;

    // The window showing prompt id (tests), or nullptr.
    QDialog *dialog(int id) const { return m_dialogs.value(id); }

private:
    void show(int id);
    void close(int id);
    void tick();

    PromptService &m_service;
    QHash<int, QPointer<QDialog>> m_dialogs;
    QHash<int, QPointer<QLabel>> m_countdowns;
    Timer *m_countdownTimer;
};

} // namespace vc

#pragma once
// Questions to the operator from inside long operations: a caption, a text, buttons, and optionally a time
// limit with a visible countdown. The operation co_awaits the outcome (a button, timed out, or stopped)
// while the event loop runs on; nothing here ever runs a nested event loop. A view (PromptView) shows the
// open prompts and passes the clicks back through answer(); tests answer the same way, by script.
//
// Also the way a coroutine shows a plain message box (Prompt::message): a modal box's exec() inside a
// coroutine would run a second event loop in which the same operation's timers and frames go on.

#include "common/Dialogs.h"
#include "common/OpScope.h"
#include "common/Waits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace vc {

struct Prompt
{
    QString caption;
    QString text;
    // Captions of the buttons; the answer is an index into this list.
    QStringList buttons;
    // The button that Esc or closing the prompt's window answers with. kNoEscape (the default): neither
    // answers and the window stays, for a question whose every answer decides something (a unit type, a
    // go-ahead): a window closed by mistake must not pick one of them.
    static constexpr int kNoEscape = -1;
    int escapeButton = kNoEscape;
    Dialogs::Icon icon = Dialogs::Icon::None;
    // 0: waits for the operator without limit.
    qint64 timeLimitMs = 0;
    // The view shows the seconds left (only with a time limit).
    bool showCountdown = false;
    // Which window the view centres the prompt on; nullptr: the active window.
    QObject *parent = nullptr;
    // Set when a window of its own shows this prompt (the full-screen PASS and FAIL windows, by their class
    // name); the general view then leaves it alone.
    QString presenter;
    // What such a window shows beyond the caption and text (the control-panel window: the family code).
    QString detail;
    // A part or article number such a window shows (the control-panel window: the control panel's).
    QString reference;

    // A message box's buttons in the order the program offers them (Ok, Yes, No, Cancel); Esc answers as a
    // message box's does: Cancel, else No, else a lone OK.
    static Prompt message(const QString &caption, const QString &text, Dialogs::Buttons buttons = Dialogs::Ok,
                          Dialogs::Icon icon = Dialogs::Icon::None);
};

struct PromptOutcome
{
    enum class Kind { Answered, TimedOut, Stopped };
    Kind kind = Kind::Stopped;
    int button = -1;         // index into Prompt::buttons when answered
    QString buttonText;      // its caption

    bool answered() const { return kind == Kind::Answered; }
    bool timedOut() const { return kind == Kind::TimedOut; }
    bool stopped() const { return kind == Kind::Stopped; }
    bool is(const QString &caption) const { return answered() && buttonText == caption; }
    // For prompts made with Prompt::message: the button as a Dialogs::Button; Cancel (or No when there is
    // no Cancel) when the prompt did not end with a click.
    Dialogs::Button dialogButton() const;
};

class PromptService : public QObject
{
    Q_OBJECT
public:
    struct Open
    {
        int id = 0;
        Prompt prompt;
        qint64 deadlineMs = -1; // program clock; -1 without a limit
    };

    explicit PromptService(QObject *parent = nullptr);
    ~PromptService() override;

    // The service in force: a program-wide one unless a test installed another.
    static PromptService &instance();
    // Not owned; nullptr puts the program-wide one back.
    static void install(PromptService *service);

    // Opens the prompt and waits for its outcome. stop ends it as Stopped (STOP, the owner going away).
    QCoro::Task<PromptOutcome> ask(Prompt prompt, StopToken stop = {});

    // The prompts waiting for an answer, oldest first.
    QList<Open> openPrompts() const;
    bool isOpen(int id) const { return m_open.count(id) != 0; }
    // Milliseconds left before the prompt times out; -1 without a limit or when it is not open.
    qint64 remainingMs(int id) const;
    // Ends prompt id with the button at index; ignored when the prompt is not open or the index is not
    // one of its buttons.
    void answer(int id, int button);
    // Ends the oldest open prompt with the button of that caption; false when none has it.
    bool answer(const QString &buttonCaption);

    // Tests: answers every prompt as it opens (the hook returns the button index, or -1 to leave it open).
    std::function<int(const Open &)> autoAnswer;

Q_SIGNALS:
    void opened(int id);
    void closed(int id);

private:
    struct State
    {
        Open open;
        int answer = -1;
    };
    std::map<int, std::shared_ptr<State>> m_open;
    Notifier m_answered;
    int m_next = 1;
    // Ends the waits of every open prompt when the service goes.
    OpScope m_scope;
};

} // namespace vc

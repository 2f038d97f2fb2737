/*
 * Keeps the open prompts and lets coroutines wait for their outcome. ask() registers a prompt,
 * emits opened and suspends; answer() merely records the button and notifies. The resumed ask()
 * then works out the outcome, removes the prompt and emits closed. Ids only rise and the map is
 * sorted by them, so going through it visits the oldest prompt first.
 */
#include "common/Prompts.h"

#include <limits>

namespace vc {

namespace {
PromptService *g_installed = nullptr;

struct ButtonName
{
    Dialogs::Button button;
    const char *caption;
};
// message() takes the button order and captions from this table, and dialogButton() uses the same
// captions to get back to the button.
constexpr ButtonName kButtonNames[] = {
    {Dialogs::Ok, "OK"}, {Dialogs::Yes, "Yes"}, {Dialogs::No, "No"}, {Dialogs::Cancel, "Cancel"}};
} // namespace

Prompt Prompt::message(const QString &caption, const QString &text, Dialogs::Buttons buttons, Dialogs::Icon icon)
{
    Prompt p;
    p.caption = caption;
    p.text = text;
    p.icon = icon;
    for (const ButtonName &b : kButtonNames)
        if (buttons & b.button)
            p.buttons << QLatin1String(b.caption);
    if (p.buttons.isEmpty())
        p.buttons << QStringLiteral("OK");
    // Yes and No together give the captions "Yes", "No" and the escape button 1. Ok with Yes
    // matches no case and keeps kNoEscape.
    if (const qsizetype cancel = p.buttons.indexOf(QStringLiteral("Cancel")); cancel >= 0)
        p.escapeButton = int(cancel);
    else if (const qsizetype no = p.buttons.indexOf(QStringLiteral("No")); no >= 0)
        p.escapeButton = int(no);
    else if (p.buttons.size() == 1)
        p.escapeButton = 0;
    return p;
}

Dialogs::Button PromptOutcome::dialogButton() const
{
    for (const ButtonName &b : kButtonNames)
        if (answered() && buttonText == QLatin1String(b.caption))
            return b.button;
    return Dialogs::Cancel;
}

PromptService::PromptService(QObject *parent) : QObject(parent) {}

PromptService::~PromptService()
{
    // The waiting coroutines unwind as stopped while the open prompts still exist.
    m_scope.stop(OpScope::Mode::Now);
}

PromptService &PromptService::instance()
{
    if (g_installed)
        return *g_installed;
    static PromptService service;
    return service;
}

void PromptService::install(PromptService *service)
{
    g_installed = service;
}

QCoro::Task<PromptOutcome> PromptService::ask(Prompt prompt, StopToken stop)
{
    // Already stopped: the prompt is never opened and no signal is sent. A default outcome is
    // Stopped with button -1.
    if (stop.stopRequested())
        co_return PromptOutcome{};
    // Held in the coroutine itself, so it can still be asked after the service is destroyed.
    const StopToken alive = m_scope.token();
    const int id = m_next++;
    auto state = std::make_shared<State>();
    state->open.id = id;
    state->open.prompt = std::move(prompt);
    const qint64 limit = state->open.prompt.timeLimitMs;
    state->open.deadlineMs = limit > 0 ? Clock::instance().nowMs() + limit : -1;
    // Registered before the signal, because the views look the prompt up through openPrompts()
    // while handling it.
    m_open.emplace(id, state);
    Q_EMIT opened(id);
    if (autoAnswer && isOpen(id)) {
        const int button = autoAnswer(state->open);
        if (button >= 0)
            answer(id, button);
    }

    State *s = state.get();
    // The stored -1 would be a deadline in the past, so no limit becomes the largest value
    // instead.
    const qint64 deadline = limit > 0 ? state->open.deadlineMs : std::numeric_limits<qint64>::max();
    // All prompts share one notifier, so the condition checks this prompt's own answer.
    co_await waitUntil([s] { return s->answer >= 0; }, deadline, &m_answered, stop, alive);

    PromptOutcome out;
    if (alive.stopRequested())
        co_return out; // the service is gone: nothing of it may be touched
    // Checked before stop and timeout, so a recorded answer wins when they coincide.
    if (s->answer >= 0) {
        out.kind = PromptOutcome::Kind::Answered;
        out.button = s->answer;
        out.buttonText = s->open.prompt.buttons.value(s->answer);
    } else if (stop.stopRequested()) {
        out.kind = PromptOutcome::Kind::Stopped;
    } else {
        out.kind = PromptOutcome::Kind::TimedOut;
    }
    // Erased before the signal, so listeners to closed already find isOpen(id) false.
    if (m_open.erase(id))
        Q_EMIT closed(id);
    co_return out;
}

QList<PromptService::Open> PromptService::openPrompts() const
{
    QList<Open> list;
    for (const auto &[id, state] : m_open)
        list << state->open;
    return list;
}

qint64 PromptService::remainingMs(int id) const
{
    const auto it = m_open.find(id);
    if (it == m_open.end() || it->second->open.deadlineMs < 0)
        return -1;
    // Held at 0 once the deadline has passed, since -1 means no limit or not open.
    return qMax<qint64>(0, it->second->open.deadlineMs - Clock::instance().nowMs());
}

void PromptService::answer(int id, int button)
{
    const auto it = m_open.find(id);
    // An answered prompt stays in the map until ask() resumes, so a second click can still arrive
    // here; the first answer stands.
    if (it == m_open.end() || it->second->answer >= 0 || button < 0
        || button >= it->second->open.prompt.buttons.size())
        return;
    it->second->answer = button;
    m_answered.notify();
}

bool PromptService::answer(const QString &buttonCaption)
{
    for (const auto &[id, state] : m_open) {
        const int index = state->open.prompt.buttons.indexOf(buttonCaption);
        if (state->answer < 0 && index >= 0) {
            // Returns straight after answering, so the loop does not touch the map again.
            answer(id, index);
            return true;
        }
    }
    return false;
}

} // namespace vc

/*
 * Turns the signals of a PromptService into non-modal dialogs. On opened, show() looks the prompt
 * up by its id and builds the window; a click or an escape only passes a button index to the
 * service's answer(). The window goes when the service emits closed, so an answer, a timeout and a
 * stop share one way out through close(). Dialogs and countdown labels are kept in two hashes
 * under the prompt's id, and one timer refreshes all the labels.
 */
#include "common/PromptView.h"

#include "common/Clock.h"
#include "common/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace vc {

namespace {

QString countdownText(qint64 remainingMs)
{
    // Rounds up, so that 0 appears only when the time is over: 2001 ms shows "3 s", 1 ms shows "1
    // s".
    return QStringLiteral("%1 s").arg((remainingMs + 999) / 1000);
}

QStyle::StandardPixmap pixmapFor(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QStyle::SP_MessageBoxInformation;
    case Dialogs::Icon::Warning: return QStyle::SP_MessageBoxWarning;
    case Dialogs::Icon::Critical: return QStyle::SP_MessageBoxCritical;
    case Dialogs::Icon::Question: return QStyle::SP_MessageBoxQuestion;
    case Dialogs::Icon::None: break;
    }
    // Stands for "no icon" here; show() compares against it and leaves the icon label out.
    return QStyle::SP_CustomBase;
}

// Esc and the frame's close button both end in reject(): it answers with the escape button, or does nothing
// and the window stays. The window goes only when its prompt has ended (end()).
class PromptDialog final : public QDialog
{
public:
    PromptDialog(QWidget *parent, std::function<void()> escape) : QDialog(parent), m_escape(std::move(escape)) {}

    void end()
    {
        // Set first, so that a later reject() takes QDialog's normal path. deleteLater() keeps the
        // object alive until the event loop runs again, so end() may be called while a signal of
        // the dialog is still being handled.
        m_ended = true;
        hide();
        deleteLater();
    }

    void reject() override
    {
        if (m_ended)
            QDialog::reject();
        else if (m_escape)
            m_escape();
    }

private:
    std::function<void()> m_escape;
    bool m_ended = false;
};

} // namespace

PromptView::PromptView(PromptService &service, QObject *parent)
    : QObject(parent), m_service(service), m_countdownTimer(new Timer(this))
{
    connect(&service, &PromptService::opened, this, &PromptView::show);
    connect(&service, &PromptService::closed, this, &PromptView::close);
    m_countdownTimer->setInterval(250);
    connect(m_countdownTimer, &Timer::timeout, this, &PromptView::tick);
}

PromptView::~PromptView()
{
    // The dialogs are children of other widgets or of none, so this view has to delete them
    // itself. A dialog already destroyed with its parent reads as null, and deleting null does
    // nothing.
    for (const QPointer<QDialog> &d : std::as_const(m_dialogs))
        delete d.data();
}

void PromptView::show(int id)
{
    // A local copy of the list: the iterator and the reference p below point into it and stay
    // valid until the end of show().
    const QList<PromptService::Open> open = m_service.openPrompts();
    const auto it = std::find_if(open.begin(), open.end(), [id](const auto &o) { return o.id == id; });
    if (it == open.end())
        return;
    const Prompt &p = it->prompt;
    if (!p.presenter.isEmpty())
        return;

    // Null both when no parent is set and when the parent is not a widget. The active window can
    // be null too, and the dialog then has no parent.
    auto *parentWidget = qobject_cast<QWidget *>(p.parent);
    if (!parentWidget)
        parentWidget = QApplication::activeWindow();
    std::function<void()> escape;
    // An index outside the button list counts as no escape button. The lambda captures the id and
    // the index by value because p does not outlive this call.
    if (p.escapeButton >= 0 && p.escapeButton < p.buttons.size())
        escape = [this, id, button = p.escapeButton] { m_service.answer(id, button); };
    auto *dialog = new PromptDialog(parentWidget, std::move(escape));
    dialog->setObjectName(QStringLiteral("Prompt%1").arg(id));
    dialog->setWindowTitle(p.caption);
    dialog->setWindowModality(Qt::NonModal);
    auto *layout = new QVBoxLayout(dialog);
    auto *row = new QHBoxLayout;
    if (const auto px = pixmapFor(p.icon); px != QStyle::SP_CustomBase) {
        auto *icon = new QLabel(dialog);
        icon->setPixmap(dialog->style()->standardIcon(px).pixmap(32, 32));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *text = new QLabel(p.text, dialog);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    layout->addLayout(row);
    // Without a time limit the deadline is -1, and showCountdown alone shows nothing.
    if (p.showCountdown && it->deadlineMs >= 0) {
        auto *countdown = new QLabel(countdownText(m_service.remainingMs(id)), dialog);
        countdown->setObjectName(QStringLiteral("Countdown"));
        countdown->setAlignment(Qt::AlignCenter);
        QFont f = countdown->font();
        f.setPointSize(f.pointSize() * 2);
        f.setBold(true);
        countdown->setFont(f);
        layout->addWidget(countdown);
        m_countdowns.insert(id, countdown);
        if (!m_countdownTimer->isActive())
            m_countdownTimer->start();
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < p.buttons.size(); ++i) {
        auto *b = new QPushButton(p.buttons.at(i), dialog);
        connect(b, &QPushButton::clicked, this, [this, id, i] { m_service.answer(id, i); });
        buttons->addWidget(b);
        if (i == 0)
            b->setDefault(true);
    }
    layout->addLayout(buttons);
    m_dialogs.insert(id, dialog);
    dialog->show();
    dialog->raise();
}

void PromptView::close(int id)
{
    m_countdowns.remove(id);
    // Null when this prompt never had a dialog here, as with one that names a presenter, or when
    // the dialog was destroyed with its parent.
    if (QPointer<QDialog> d = m_dialogs.take(id)) {
        d->disconnect(this);
        static_cast<PromptDialog *>(d.data())->end();
    }
    if (m_countdowns.isEmpty())
        m_countdownTimer->stop();
}

void PromptView::tick()
{
    // A label is null once its dialog was destroyed with its parent while the prompt is still
    // open.
    for (auto it = m_countdowns.cbegin(); it != m_countdowns.cend(); ++it)
        if (it.value())
            it.value()->setText(countdownText(m_service.remainingMs(it.key())));
}

} // namespace vc

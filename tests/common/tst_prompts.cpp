// Questions to the operator: answered, timed out on the program clock, stopped, or ended with the service;
// and the view that shows them without a nested event loop.
#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/PromptView.h"
#include "common/PromptWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace vc;

namespace {
// Starts a question without waiting for it. A QCoro task runs at once up to its first suspension,
// so the prompt is already open when the call returns, and the callers drop the task. The prompt
// and the token are copied into the coroutine, but service and out are references: out must
// outlive the question. It stays empty until the prompt has ended, which is how the tests see
// whether it has.
QCoro::Task<void> askInto(PromptService &service, Prompt p, StopToken stop, std::optional<PromptOutcome> &out)
{
    out = co_await service.ask(std::move(p), stop);
}

// A choice where every button decides something, the last one as much as the others.
Prompt unitChoice()
{
    // No escapeButton is set here, so closing the window has no button to answer with.
    Prompt p;
    p.caption = QStringLiteral("PelmoFormSelectie");
    p.buttons = {QStringLiteral("4 ventilatoren 8cm"), QStringLiteral("8 ventilatoren 8cm"),
                 QStringLiteral("12 ventilatoren 12cm")};
    return p;
}

// Matches the whole caption and gives null if no button has it, so a caller that clicks the result
// directly must pass a caption the prompt holds.
QPushButton *buttonOf(QDialog *dialog, const QString &caption)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Tries to get rid of a prompt's window the ways an operator can without clicking a button.
void dismiss(QWidget *window, const QString &how)
{
    // Any other word, such as "reject", ends in the last branch, which acts only on a QDialog.
    if (how == u"Esc")
        QTest::keyClick(window, Qt::Key_Escape);
    else if (how == u"close")
        window->close();
    else if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
}

// A window of its own for the prompts addressed to it, as the result and control-panel windows are.
class PresenterWindow final : public QWidget
{
public:
    // "TTest" is the name a prompt has to carry in its presenter field to appear in this window.
    explicit PresenterWindow(PromptService &prompts) : window(new PromptWindow(prompts, this, "TTest")) {}
    PromptWindow *window;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Ignoring the event keeps the widget open and makes close() return false. The window is
        // then taken down by the end of the prompt, not by the close itself.
        if (window->closeAnswers())
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

Prompt fanQuestion()
{
    Prompt p;
    p.caption = QStringLiteral("Ventilatoren");
    p.text = QStringLiteral("Draaien de ventilatoren?");
    p.buttons = {QStringLiteral("JA"), QStringLiteral("NEE")};
    // An index into buttons, so 1 is NEE: closing the window counts as the answer no.
    p.escapeButton = 1;
    // Five minutes, which the countdown label shows as "300 s".
    p.timeLimitMs = 300000;
    p.showCountdown = true;
    return p;
}
} // namespace

// Each test installs its own ManualClock through ScopedClock before it makes a service, so time
// passes only through advance() and five minutes cost no waiting. Keep that order of declaration:
// locals are destroyed in reverse, so the service and its views go while the clock is still in
// place. advance(0) leaves the time as it is and gives work already due a chance to run before out
// is read.
class TestPrompts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The column at is the time in milliseconds at which the action comes. An empty action means
    // that nobody reacts, and button is -1 for every outcome but an answer.
    void outcomes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("button");
        QTest::newRow("answered") << "NEE" << qint64(12000) << int(PromptOutcome::Kind::Answered) << 1;
        QTest::newRow("unanswered") << "" << qint64(0) << int(PromptOutcome::Kind::TimedOut) << -1;
        QTest::newRow("STOP") << "stop" << qint64(5000) << int(PromptOutcome::Kind::Stopped) << -1;
        // The question has only JA and NEE. An answer with another caption must be ignored, and
        // the prompt then runs to its time limit.
        QTest::newRow("a button it does not have") << "OK" << qint64(1000) << int(PromptOutcome::Kind::TimedOut)
                                                   << -1;
    }
    void outcomes()
    {
        QFETCH(QString, action);
        QFETCH(qint64, at);
        QFETCH(int, kind);
        QFETCH(int, button);
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        OpScope scope;
        std::optional<PromptOutcome> out;
        askInto(service, fanQuestion(), scope.token(), out);
        QCOMPARE(service.openPrompts().size(), 1);
        const int id = service.openPrompts().first().id;
        QCOMPARE(service.remainingMs(id), qint64(300000));

        if (!action.isEmpty()) {
            clock.advance(at);
            if (action == QLatin1String("stop"))
                scope.stop();
            else
                service.answer(action);
            clock.advance(0);
        }
        if (kind == int(PromptOutcome::Kind::TimedOut)) {
            // Exactly at the limit, not a millisecond before.
            clock.advance(299999 - clock.nowMs());
            QVERIFY(!out);
            // In the "OK" row the clock stood at 1000, so the step was 298999 and 1 ms is left.
            // The ignored answer has neither ended the prompt nor restarted its limit.
            QCOMPARE(service.remainingMs(id), qint64(1));
            clock.advance(1);
        }
        QVERIFY(out);
        QCOMPARE(int(out->kind), kind);
        QCOMPARE(out->button, button);
        QVERIFY(!service.isOpen(id));
        // An answered or stopped prompt must also take its time limit off the clock, or a timer
        // would be left pending here.
        QCOMPARE(clock.pendingCount(), 0);
    }

    void messageBoxButtonsMapBack()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        // The automatic answer is a position in the button list, found by caption. dialogButton()
        // must lead from it back to the Dialogs value.
        service.autoAnswer = [](const PromptService::Open &o) { return int(o.prompt.buttons.indexOf("No")); };
        std::optional<PromptOutcome> out;
        askInto(service, Prompt::message("Caution!", "Overwrite?", Dialogs::Yes | Dialogs::No), {}, out);
        clock.advance(0);
        QVERIFY(out);
        QCOMPARE(out->dialogButton(), Dialogs::No);
        QCOMPARE(Prompt::message("a", "b", Dialogs::Ok | Dialogs::Cancel).buttons, QStringList({"OK", "Cancel"}));
    }

    void theServiceGoingEndsItsPromptsAsStopped()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        // On the heap, so that it can be destroyed while the question is still waiting.
        auto service = std::make_unique<PromptService>();
        std::optional<PromptOutcome> out;
        askInto(*service, fanQuestion(), {}, out);
        service.reset();
        // The clock has not moved since the reset, so the destruction itself must have resumed the
        // waiting coroutine. The empty token rules out a stop from elsewhere.
        QVERIFY(out);
        QVERIFY(out->stopped());
        // Goes past the 300000 ms limit: a timer left behind would now fire for a service that no
        // longer exists.
        clock.advance(400000);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void theViewShowsTheCountdownAndPassesClicksBack()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        PromptView view(service);
        std::optional<PromptOutcome> out;
        askInto(service, fanQuestion(), {}, out);
        const int id = service.openPrompts().first().id;
        QDialog *dialog = view.dialog(id);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // A modal dialog would block the other windows while the question is open.
        QVERIFY(!dialog->isModal());
        auto *countdown = dialog->findChild<QLabel *>("Countdown");
        QVERIFY(countdown);
        QCOMPARE(countdown->text(), QStringLiteral("300 s"));
        clock.advance(10500);
        // 289500 ms are left, and the started second still counts as a whole one: 290, not 289.
        QCOMPARE(countdown->text(), QStringLiteral("290 s"));

        QPushButton *yes = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("JA"))
                yes = b;
        QVERIFY(yes);
        yes->click();
        clock.advance(0);
        QVERIFY(out && out->is("JA"));
        QVERIFY(!view.dialog(id));

        // Closing the window answers with the question's escape button.
        std::optional<PromptOutcome> second;
        askInto(service, fanQuestion(), {}, second);
        // reject() is what Esc leads to in a QDialog. Here escapeButton is 1, so the answer is
        // NEE.
        view.dialog(service.openPrompts().first().id)->reject();
        clock.advance(0);
        QVERIFY(second && second->is("NEE"));
    }

    // A closed or escaped choice never chooses: the window stays and the choice waits for a click.
    void aChoiceWindowClosedChoosesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("the frame's close button") << "close";
        QTest::newRow("rejected") << "reject";
    }
    void aChoiceWindowClosedChoosesNothing()
    {
        QFETCH(QString, how);
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        PromptView view(service);
        std::optional<PromptOutcome> out;
        askInto(service, unitChoice(), {}, out);
        const int id = service.openPrompts().first().id;
        // The window is deleted once its prompt has ended: watched, not held.
        const QPointer<QDialog> dialog = view.dialog(id);
        QVERIFY(dialog);
        dialog->activateWindow();
        dismiss(dialog, how);
        // The second try shows that the window also holds out after a first refused attempt.
        dismiss(dialog, how);
        clock.advance(1000);
        // out is empty when this check holds, so the message must not read through it unguarded.
        QVERIFY2(!out, qPrintable(out ? out->buttonText : QString()));
        QVERIFY(service.isOpen(id));
        QCOMPARE(view.dialog(id), dialog);
        QVERIFY(dialog->isVisible());

        buttonOf(dialog, QStringLiteral("8 ventilatoren 8cm"))->click();
        clock.advance(0);
        QVERIFY(out && out->is("8 ventilatoren 8cm"));
        QVERIFY(!view.dialog(id));
        // By now the dialog may be deleted, which makes the QPointer null, or merely hidden until
        // its deletion. Both are accepted.
        QVERIFY(!dialog || !dialog->isVisible());
    }

    // A message box's Esc: Cancel, else No, else a lone OK; through the view as well.
    void messageBoxEscape_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("escape");
        QTest::newRow("OK") << int(Dialogs::Ok) << "OK";
        QTest::newRow("Yes No") << int(Dialogs::Yes | Dialogs::No) << "No";
        QTest::newRow("OK Cancel") << int(Dialogs::Ok | Dialogs::Cancel) << "Cancel";
        QTest::newRow("Yes No Cancel") << int(Dialogs::Yes | Dialogs::No | Dialogs::Cancel) << "Cancel";
    }
    void messageBoxEscape()
    {
        QFETCH(int, buttons);
        QFETCH(QString, escape);
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        PromptView view(service);
        std::optional<PromptOutcome> out;
        askInto(service, Prompt::message("Attention!", "Go on?", Dialogs::Buttons(buttons)), {}, out);
        QDialog *dialog = view.dialog(service.openPrompts().first().id);
        QTest::keyClick(dialog, Qt::Key_Escape);
        clock.advance(0);
        QVERIFY(out);
        // Compares the caption because the position varies: a lone OK is at 0, Cancel after OK at
        // 1.
        QCOMPARE(out->buttonText, escape);
    }

    // A window of its own: closing it answers with the prompt's escape button, or leaves it up without one.
    void aPresenterWindowClosedAnswersOnlyWithItsEscapeButton_data()
    {
        QTest::addColumn<int>("escapeButton");
        QTest::newRow("acknowledgement (PASS, FAIL)") << 0;
        // kNoEscape is negative, which the test below uses to tell it from a real index. The other
        // row's 0 is the prompt's single button.
        QTest::newRow("go-ahead (control panel mounted)") << int(Prompt::kNoEscape);
    }
    void aPresenterWindowClosedAnswersOnlyWithItsEscapeButton()
    {
        QFETCH(int, escapeButton);
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
        PresenterWindow w(service);
        Prompt p;
        p.caption = QStringLiteral("Monteer");
        p.buttons = {QStringLiteral("OK ga verder")};
        p.presenter = QStringLiteral("TTest");
        p.escapeButton = escapeButton;
        std::optional<PromptOutcome> out;
        askInto(service, p, {}, out);
        QVERIFY(w.isVisible());
        // Over the whole screen, not only in name.
        QVERIFY(w.isMaximized());
        // The union equals the frame only if the frame already covers the whole available screen
        // area, so a window that merely reports itself maximized fails.
        QCOMPARE(w.frameGeometry().united(w.screen()->availableGeometry()), w.frameGeometry());
        // close() is refused in both rows. With an escape button the window goes only once the
        // answer has ended the prompt; without one it stays.
        QVERIFY(!w.close());
        clock.advance(0);
        if (escapeButton >= 0) {
            QVERIFY(out && out->is("OK ga verder"));
            QVERIFY(!w.isVisible());
        } else {
            QVERIFY(!out);
            QVERIFY(w.isVisible());
            // Answers with the prompt's button, as the operator would, and so shows that the
            // refused close left the prompt usable.
            w.window->press();
            clock.advance(0);
            QVERIFY(out && out->is("OK ga verder"));
            QVERIFY(!w.isVisible());
        }
    }
};

// The windows and dialogs need a QApplication, which this macro creates; the guiless variant would
// not do.
QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"

// Questions to the operator: answered, timed out on the program clock, stopped, or ended with the service;
// and the view that shows them without a nested event loop.
#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/PromptView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace vc;

namespace {
QCoro::Task<void> askInto(PromptService &service, Prompt p, StopToken stop, std::optional<PromptOutcome> &out)
{
    out = co_await service.ask(std::move(p), stop);
}

Prompt fanQuestion()
{
    Prompt p;
    p.caption = QStringLiteral("Ventilatoren");
    p.text = QStringLiteral("Draaien de ventilatoren?");
    p.buttons = {QStringLiteral("JA"), QStringLiteral("NEE")};
    p.timeLimitMs = 300000;
    p.showCountdown = true;
    return p;
}
} // namespace

class TestPrompts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("button");
        QTest::newRow("answered") << "NEE" << qint64(12000) << int(PromptOutcome::Kind::Answered) << 1;
        QTest::newRow("unanswered") << "" << qint64(0) << int(PromptOutcome::Kind::TimedOut) << -1;
        QTest::newRow("STOP") << "stop" << qint64(5000) << int(PromptOutcome::Kind::Stopped) << -1;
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
            QCOMPARE(service.remainingMs(id), qint64(1));
            clock.advance(1);
        }
        QVERIFY(out);
        QCOMPARE(int(out->kind), kind);
        QCOMPARE(out->button, button);
        QVERIFY(!service.isOpen(id));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void messageBoxButtonsMapBack()
    {
        ManualClock clock;
        ScopedClock scoped(&clock);
        PromptService service;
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
        auto service = std::make_unique<PromptService>();
        std::optional<PromptOutcome> out;
        askInto(*service, fanQuestion(), {}, out);
        service.reset();
        QVERIFY(out);
        QVERIFY(out->stopped());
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
        QVERIFY(!dialog->isModal());
        auto *countdown = dialog->findChild<QLabel *>("Countdown");
        QVERIFY(countdown);
        QCOMPARE(countdown->text(), QStringLiteral("300 s"));
        clock.advance(10500);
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

        // Closing the window answers with the last (cautious) button.
        std::optional<PromptOutcome> second;
        askInto(service, fanQuestion(), {}, second);
        view.dialog(service.openPrompts().first().id)->reject();
        clock.advance(0);
        QVERIFY(second && second->is("NEE"));
    }
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"

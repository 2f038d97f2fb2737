// The order query window over a scripted source of answers: what a lookup shows (grid, query line, result
// field), the TO number it hands to the production window, the error box, the lookup button held after a
// failure, and the window following its callers' lookups.

#include "production/db/OrderQuery.h"
#include "production/ui/StartPage.h"
#include "production/ui/TMTO.h"
#include "support/ProductionFixture.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace vc;
using prodtest::Fixture;

namespace {

// Answers each lookup with the next scripted result; with hold set, a lookup waits until release().
class ScriptedSource final : public OrderSource
{
public:
    bool enabled = true;
    bool hold = false;
    // Taken from the front, one per lookup; once the list is empty, a lookup returns a
    // default-constructed result.
    QList<LookupResult> answers;
    // One "order/characteristic" entry per lookup, added before any hold, so a waiting lookup
    // already counts as asked.
    QStringList asked;

    bool isEnabled() const override { return enabled; }
    QCoro::Task<LookupResult> open(StopToken) override
    {
        co_return LookupResult{LookupResult::Status::NotFound, {}, {}};
    }
    // The strings come in by value because the coroutine can suspend, and references to the
    // caller's arguments could dangle by the time it resumes.
    QCoro::Task<LookupResult> lookup(QString orderNumber, QString characteristic, StopToken stop) override
    {
        asked << orderNumber + "/" + characteristic;
        if (hold) {
            // The condition reads the live flag through a pointer, so the source must outlive a
            // suspended lookup. The answer is taken only after the wait.
            const bool *held = &hold;
            co_await waitFor([held] { return !*held; }, 60000, &m_released, stop);
        }
        co_return answers.isEmpty() ? LookupResult{} : answers.takeFirst();
    }
    // The flag drops before the notify, so a waiter that tests its condition on waking finds the
    // hold gone.
    void release()
    {
        hold = false;
        m_released.notify();
    }

private:
    Notifier m_released;
};

// Builds a single row with the value in column 0 and the order reference in column 1, the cell the
// grid check reads.
LookupResult found(const QString &value, const QString &orderReference)
{
    LookupResult r;
    r.status = LookupResult::Status::Found;
    r.rows = {QStringList{value, orderReference}};
    return r;
}

// The detail differs from the text the error box is expected to show, so the failure test can tell
// the two apart.
LookupResult failed()
{
    LookupResult r;
    r.status = LookupResult::Status::Failed;
    r.detail = QStringLiteral("server gone");
    return r;
}

} // namespace

class TestQueryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookupFillsTheWindowAndTheToNumber_data();
    void lookupFillsTheWindowAndTheToNumber();
    void failureShowsTheBoxAndHoldsTheButton();
    void disabledLookupChangesNothing();
    void windowFollowsTheCallersLookup();
};

void TestQueryWindow::lookupFillsTheWindowAndTheToNumber_data()
{
    QTest::addColumn<QString>("orderReference");
    QTest::addColumn<bool>("toAuto");
    QTest::addColumn<QString>("toNumber");
    // The first six characters are dropped and the rest follows "TO": "VO2026100001" leaves
    // "100001", giving TO100001. Seven characters leave just "1", giving TO1 even without Auto.
    // With exactly six nothing is left, and only then does Auto decide between emptying the field
    // and keeping it.
    QTest::newRow("12 characters") << "VO2026100001" << true << "TO100001";
    QTest::newRow("7 characters") << "VO20261" << false << "TO1";
    QTest::newRow("6 characters, Auto: emptied") << "VO2026" << true << "";
    QTest::newRow("6 characters, no Auto: kept") << "VO2026" << false << "TO555555";
}

void TestQueryWindow::lookupFillsTheWindowAndTheToNumber()
{
    QFETCH(QString, orderReference);
    QFETCH(bool, toAuto);
    QFETCH(QString, toNumber);
    Fixture f;
    ScriptedSource source;
    TMTO mto(source, f.prompts);
    TProductie &w = f.window();
    w.useOrderQuery(&mto.query());
    w.start->TOAuto->setChecked(toAuto);
    // A preset number makes "kept" distinguishable from "emptied" and from a newly derived number.
    w.start->TONummer->setText(QStringLiteral("TO555555"));

    source.answers = {found(QStringLiteral("MXC.DV22"), orderReference)};
    mto.query().setLookup(QStringLiteral("0010230394400099"), QStringLiteral("MXC_BESTELREF"));
    QVERIFY(mto.QuerryText->text().contains(QStringLiteral("0010230394400099")));
    QVERIFY(mto.QuerryText->text().contains(QStringLiteral("MXC_BESTELREF")));
    // The source is not holding, so the whole lookup has to finish inside click(): the checks
    // below run without an event loop in between.
    mto.GetWaarde->click();

    QCOMPARE(source.asked, QStringList{"0010230394400099/MXC_BESTELREF"});
    QCOMPARE(mto.MTOReturnWaarde->text(), QStringLiteral("MXC.DV22"));
    QCOMPARE(mto.DBGrid1->rowCount(), 1);
    QCOMPARE(mto.DBGrid1->item(0, 1)->text(), orderReference);
    QCOMPARE(w.start->TONummer->text(), toNumber);
    QVERIFY(mto.GetWaarde->isEnabled());
}

void TestQueryWindow::failureShowsTheBoxAndHoldsTheButton()
{
    Fixture f;
    ScriptedSource source;
    TMTO mto(source, f.prompts);
    mto.query().show();
    // Starting from an empty field, the later check shows that the failure wrote nothing into it.
    mto.MTOReturnWaarde->clear();
    source.answers = {failed()};
    mto.GetWaarde->click();

    const QList<PromptService::Open> open = f.prompts.openPrompts();
    // The click has returned while the box is still open, so the prompt can be inspected here and
    // answered further down.
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().prompt.text, QStringLiteral("Error while connecting"));
    QCOMPARE(open.first().prompt.buttons, QStringList{"OK"});
    QVERIFY(mto.MTOReturnWaarde->text().isEmpty());
    QVERIFY(!mto.GetWaarde->isEnabled());
    QVERIFY(f.prompts.answer(QStringLiteral("OK")));

    // Closing the window lets the button work again.
    mto.close();
    QVERIFY(!mto.query().isShown());
    QVERIFY(mto.GetWaarde->isEnabled());
}

void TestQueryWindow::disabledLookupChangesNothing()
{
    Fixture f;
    ScriptedSource source;
    source.enabled = false;
    TMTO mto(source, f.prompts);
    TProductie &w = f.window();
    w.useOrderQuery(&mto.query());
    w.start->TONummer->setText(QStringLiteral("TO123456"));
    // Known texts in both the result field and the TO number let the click prove that it touches
    // neither.
    mto.query().setResult(QStringLiteral("kept"));
    mto.GetWaarde->click();
    QVERIFY(source.asked.isEmpty());
    QCOMPARE(mto.MTOReturnWaarde->text(), QStringLiteral("kept"));
    QCOMPARE(w.start->TONummer->text(), QStringLiteral("TO123456"));
    // The test buttons only empty the TO number then.
    mto.BitBtn4->click();
    QVERIFY(source.asked.isEmpty());
    QCOMPARE(w.start->TONummer->text(), QString());
}

void TestQueryWindow::windowFollowsTheCallersLookup()
{
    Fixture f;
    ScriptedSource source;
    TMTO mto(source, f.prompts);
    QVERIFY(mto.windowFlags() & Qt::WindowStaysOnTopHint);
    // Holding the source keeps the lookup in flight, so the window can be examined midway.
    source.hold = true;
    source.answers = {found(QStringLiteral("T02"), QStringLiteral("VO2026100001"))};
    // The task starts running at once and suspends in the source; it is kept so that its result
    // can be awaited after the release.
    auto lookup = mto.query().lookupWithRetries(QStringLiteral("0010230394400099"), QStringLiteral("DVN_TYPE"),
                                                LookupKind::Type);
    QVERIFY(mto.isVisible());
    QVERIFY(!mto.GetWaarde->isEnabled());
    source.release();
    // Runs the event loop until the lookup completes, then yields the first column of the scripted
    // row.
    QCOMPARE(QCoro::waitFor(lookup), QStringLiteral("T02"));
    QVERIFY(!mto.isVisible());
}

QTEST_MAIN(TestQueryWindow)
#include "tst_querywindow.moc"

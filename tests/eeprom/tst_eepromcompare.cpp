// "Compare with unit" and "Write changes only" against the simulated booster, in-process on the program
// clock: what the comparison finds and shows, that it writes nothing and leaves the editor as it was, what
// the write sends, and what the unit's EEPROM holds afterwards.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Prompts.h"
#include "eeprom/EepromCompareWindow.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "link/LinkSession.h"
#include "support/BoosterLink.h"
#include "support/RecordingMessages.h"
#include "support/UnitLine.h"
#include "unitsim/controller.h"
#include "unitsim/simulator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace vc;

namespace {

using Values = QMap<int, int>;

// Drives a coroutine under the manual clock, where a wait on program time ends only when the clock
// is advanced. The result says whether the task finished within maxMs of program time, not whether
// what it did succeeded. The task is taken by reference, so the caller keeps it alive throughout.
template<typename T>
bool runToEnd(ManualClock &clock, QCoro::Task<T> &task, qint64 maxMs = 200000)
{
    return clock.advanceUntil([&] { return task.isReady(); }, maxMs, 10);
}

// The predicate is a pointer to a const member of Row, such as &SettingsDiff::Row::differs.
// Addresses come out in row order, so comparing the result with a list checks the order as well as
// the contents.
QList<int> rowAddresses(const SettingsDiff &diff, bool (SettingsDiff::Row::*is)() const)
{
    QList<int> out;
    for (const SettingsDiff::Row &r : diff.rows)
        if ((r.*is)())
            out << r.address();
    return out;
}

bool unknownRow(const SettingsDiff::Row &r)
{
    return !r.known();
}

} // namespace

// Each test has two sides to set apart: device() is the simulated unit's own memory, image() the
// table the editor works on. Both start equal, and a test changes one or both before it compares.
class TestEepromCompare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function and each of its data rows, on one
    // and the same object, so whatever a test leaves in a member must be reset there.
    void init();
    void cleanup();

    void compareThenWriteChangesOnly_data();
    void compareThenWriteChangesOnly();
    void compareLeavesTheEditorAsItWas();
    void stuckAddressFailsTheVerification();
    void fieldEditedAfterTheComparisonIsWrittenToo();
    void fieldThatIsNotANumberStopsTheComparison();
    void unitWrittenOtherwiseOutdatesTheComparison_data();
    void unitWrittenOtherwiseOutdatesTheComparison();
    void unansweredRequestLeavesEverythingUnknown();

private:
    // Index 1 matches the current address that prepareBoosterLink sets. A listing read from the
    // unit passes through this same record, which is why tests check that the table is back in it
    // after a comparison.
    UnitRecord &image() { return m_link->state().units[1]; }
    sim::Controller &device() { return m_line->devices().unit(); }
    QList<int> writtenAddresses() const;
    bool compare();
    bool writeChanges();

    // Owns the clock and the session that m_clock and m_link point to, so those two are valid only
    // between init and cleanup. The dialogs, page, editor and messages are raw pointers that
    // cleanup deletes.
    std::unique_ptr<test::InProcessUnitLine> m_line;
    ManualClock *m_clock = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    LinkSession *m_link = nullptr;
    KvbSettingsPage *m_page = nullptr;
    EepromEditor *m_editor = nullptr;
    test::RecordingMessages *m_messages = nullptr;
    // Bodies of the frames sent to the unit, in order, without header, checksum and brackets.
    QStringList m_bodies;
    // Each on/off call the editor made to the page control hook, in order.
    QList<bool> m_pageControl;
};

void TestEepromCompare::init()
{
    m_line = std::make_unique<test::InProcessUnitLine>(
        QStringList{"--baud", "0", "--uid-broadcast", "0", "--device-type", "9", "--mode-switch", "8"});
    QVERIFY2(m_line->isRunning(), qPrintable(m_line->errorString()));
    m_clock = &m_line->clock();
    m_dialogs = new ScriptedDialogs;
    Dialogs::install(m_dialogs);
    m_link = &m_line->session();
    // Ten characters of a line are not body: the six of "<00999" in front, and three of checksum
    // plus ">" behind. Lines of another form are left out.
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [this](const QString &line) {
        if (line.startsWith(QLatin1String("<00999")) && line.endsWith(QLatin1Char('>')))
            m_bodies << line.mid(6, line.size() - 10);
    });
    test::prepareBoosterLink(m_link->state());

    // The unit and the loaded table agree everywhere to begin with; each test makes them differ.
    const auto table = test::boosterImage();
    // The table goes to the unit as int. boosterImage holds whole numbers only, so the cast loses
    // nothing and the two sides really are equal.
    for (int i = 0; i < kEepromSize; ++i)
        QVERIFY(device().setEeprom(i, int(table[size_t(i)])));
    image().eeprom = table;

    m_page = new KvbSettingsPage;
    m_messages = new test::RecordingMessages;
    m_editor = new EepromEditor(*m_link);
    m_editor->attach(m_page, nullptr);
    m_editor->setMessages(m_messages);
    // The hook only records its calls, so a test can see the page control being switched off and
    // on again without a main window.
    EepromEditor::Hooks hooks;
    hooks.setPageControlEnabled = [this](bool on) { m_pageControl << on; };
    m_editor->setHooks(hooks);
    // As after Open: the table in the fields, salmon.
    m_editor->EepromDataToProgramFieldsClick();
    m_editor->SetKVBFieldsToColor(FieldColour::Salmon);
}

// The editor goes first, because it holds the page, the messages and a reference to the session
// inside m_line. The dialogs are uninstalled before they are deleted, so the installed pointer
// never dangles.
void TestEepromCompare::cleanup()
{
    delete m_editor;
    delete m_page;
    delete m_messages;
    m_line.reset();
    Dialogs::install(nullptr);
    delete m_dialogs;
    m_bodies.clear();
    m_pageControl.clear();
}

// In a body such as "PCU999MXC001ZWEE008...", the command stands at 13 and the three-digit address
// at 16, which gives 8. An address written twice would appear twice, so comparing with a list also
// catches repeated writes.
QList<int> TestEepromCompare::writtenAddresses() const
{
    QList<int> out;
    for (const QString &body : m_bodies)
        if (body.mid(13, 3) == QLatin1String("WEE"))
            out << body.mid(16, 3).toInt();
    return out;
}

// True means only that the comparison ended. A request without an answer or a refused field also
// ends it, so callers check comparison() separately.
bool TestEepromCompare::compare()
{
    auto task = m_editor->compareWithUnit();
    return runToEnd(*m_clock, task);
}

// Also true when the editor declines to write anything; what was sent has to be read from
// m_bodies.
bool TestEepromCompare::writeChanges()
{
    auto task = m_editor->writeChangesOnly();
    return runToEnd(*m_clock, task);
}

void TestEepromCompare::compareThenWriteChangesOnly_data()
{
    QTest::addColumn<Values>("unit");         // what the unit holds apart from the table
    QTest::addColumn<Values>("table");        // what the table holds apart from the unit
    QTest::addColumn<QList<int>>("lost");     // listing entries the unit leaves out
    QTest::addColumn<QList<int>>("differ");   // known and different
    QTest::addColumn<QList<int>>("unknown");
    QTest::addColumn<QList<int>>("outside");  // the table's value outside its limits
    QTest::addColumn<QList<int>>("written");  // by "Write changes only"

    QTest::newRow("no difference") << Values{} << Values{} << QList<int>{} << QList<int>{} << QList<int>{}
                                   << QList<int>{} << QList<int>{};
    // The table holds 38, 15 and 0 at these addresses, so each of the three values differs.
    QTest::newRow("a few") << Values{{8, 50}, {84, 12}, {140, 1}} << Values{} << QList<int>{}
                           << QList<int>{8, 84, 140} << QList<int>{} << QList<int>{} << QList<int>{8, 84, 140};
    // 255 occurs nowhere in the table, so all 36 addresses of the write set differ. An erased cell
    // still counts as known, since the unit did report it.
    Values erased;
    for (int i : test::kBoosterWriteSet)
        erased.insert(i, 255);
    QTest::newRow("all") << erased << Values{} << QList<int>{} << test::kBoosterWriteSet << QList<int>{}
                         << QList<int>{} << test::kBoosterWriteSet;
    // The known difference at 8 is not written either: nothing goes out on a listing with a hole in it.
    QTest::newRow("a lost listing entry") << Values{{8, 50}} << Values{} << QList<int>{133} << QList<int>{8}
                                          << QList<int>{133} << QList<int>{} << QList<int>{};
    // The setpoint selector has positions 1..7: the table's 9 is shown and left out, the rest goes.
    QTest::newRow("a value out of the table's limits") << Values{{8, 50}} << Values{{98, 9}} << QList<int>{}
                                                       << QList<int>{8, 98} << QList<int>{} << QList<int>{98}
                                                       << QList<int>{8};
}

void TestEepromCompare::compareThenWriteChangesOnly()
{
    QFETCH(Values, unit);
    QFETCH(Values, table);
    QFETCH(QList<int>, lost);
    QFETCH(QList<int>, differ);
    QFETCH(QList<int>, unknown);
    QFETCH(QList<int>, outside);
    QFETCH(QList<int>, written);

    for (auto it = unit.cbegin(); it != unit.cend(); ++it)
        QVERIFY(device().setEeprom(it.key(), it.value()));
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        image().eeprom[size_t(it.key())] = float(it.value());
    for (int i : lost)
        device().setLostInListing(i, true);
    // Taken after the unit has been given its differences and before anything runs. Cells that are
    // not written are later held against these values.
    std::array<int, kEepromSize> before{};
    for (int i = 0; i < kEepromSize; ++i)
        before[size_t(i)] = device().eeprom(i);

    QVERIFY(compare());
    QCOMPARE(writtenAddresses(), QList<int>{});
    // One listing request and nothing else: the comparison reads the whole unit with a single
    // command.
    QCOMPARE(m_bodies, QStringList{"PCU999MXC001ZPEE"});
    QVERIFY(m_editor->comparison().has_value());
    const SettingsDiff diff = *m_editor->comparison();
    QCOMPARE(rowAddresses(diff, &SettingsDiff::Row::differs), differ);
    QList<int> unknownSeen;
    QList<int> outsideSeen;
    for (const SettingsDiff::Row &r : diff.rows) {
        if (unknownRow(r))
            unknownSeen << r.address();
        if (!r.withinLimits)
            outsideSeen << r.address();
    }
    QCOMPARE(unknownSeen, unknown);
    QCOMPARE(outsideSeen, outside);
    // A diff that is not writable counts as writing nothing. With 133 lost, address 8 still
    // differs, yet the expected list is empty.
    QCOMPARE(diff.writable() ? diff.toWrite() : QList<int>{}, written);

    // The window shows the same: the count at the top, a row per address, the button only when it may go.
    EepromCompareWindow *window = m_page->compareWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->countLabel()->text(), diff.summary());
    QCOMPARE(window->table()->rowCount(), int(diff.rows.size()));
    // Two conditions must hold: something to write, and no unknown address. "No difference" fails
    // the first.
    QCOMPARE(window->writeChangesButton()->isEnabled(), !written.isEmpty() && unknown.isEmpty());
    for (int r = 0; r < window->table()->rowCount(); ++r)
        QCOMPARE(window->table()->item(r, EepromCompareWindow::AddressColumn)->text().toInt(), diff.rows[r].address());

    // From here on m_bodies covers the write alone. Otherwise the comparison's own request would
    // break the later check that nothing was sent.
    m_bodies.clear();
    QVERIFY(writeChanges());
    QCOMPARE(writtenAddresses(), unknown.isEmpty() ? written : QList<int>{});

    // The unit holds the table where it was written, and its own values everywhere else.
    const auto loaded = test::boosterImage();
    // Goes over the whole EEPROM, so a stray write outside the page's addresses shows too. In the
    // limits row, 8 was written and must hold the table's 38, while 98 was not and must keep the
    // unit's 4 instead of the table's 9.
    for (int i = 0; i < kEepromSize; ++i) {
        const int tableValue = table.value(i, int(loaded[size_t(i)]));
        const int expected = writtenAddresses().contains(i) ? tableValue : before[size_t(i)];
        QVERIFY2(device().eeprom(i) == expected,
                 qPrintable(QString("%1: %2, not %3").arg(i).arg(device().eeprom(i)).arg(expected)));
    }
    if (writtenAddresses().isEmpty()) {
        // Nothing was written, so nothing was read back either.
        QCOMPARE(m_bodies, QStringList{});
        return;
    }
    // Verified by reading the listing back, which is the new comparison: only the values outside the
    // limits still differ.
    QCOMPARE(m_bodies.last(), QString("PCU999MXC001ZPEE"));
    // value() gives an empty string when there are fewer lines, so a short memo fails the
    // comparison instead of asserting.
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE OK"));
    // The two spaces belong to the line: a failed cell reads "NOK KVB data". One OK line is
    // expected for each address written.
    QCOMPARE(m_messages->lines.filter(QRegularExpression("^OK  KVB data ")).size(), written.size());
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Lime);
    QVERIFY(m_editor->comparisonCurrent());
    QCOMPARE(rowAddresses(*m_editor->comparison(), &SettingsDiff::Row::differs), outside);
    // eepSPT1 is address 132, which agrees in the limits row as well. It still stays white there,
    // because the green stands for the whole table being in the unit, and 98 was left out.
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour,
             outside.isEmpty() ? FieldColour::LightGreen : FieldColour::White);
    QVERIFY(!window->writeChangesButton()->isEnabled());
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromCompare::compareLeavesTheEditorAsItWas()
{
    // With the edits below, three addresses differ in different ways: 8 on both sides (unit 50,
    // table 40), 74 by the edit alone (15 and 20), and 105 in the unit alone (7 and 135).
    device().setEeprom(8, 50);
    device().setEeprom(105, 7);
    m_editor->fieldKeyUp("eepBoostTime");
    m_editor->setFieldText("eepBoostTime", "20");
    m_editor->setFieldText("eepHotWaterT1", "40");
    m_editor->fieldExit("eepHotWaterT1");
    // A copy, taken after the edits, to hold against the page state once the comparison is over.
    const KvbPageState fields = m_editor->page();

    QVERIFY(compare());
    // The listing came through the image the fields show: both show the table again, and no value counts
    // as read (the verifier would otherwise take the table for the unit's).
    for (auto it = fields.edits.cbegin(); it != fields.edits.cend(); ++it) {
        QCOMPARE(m_editor->page().edits.value(it.key()).text, it->text);
        QCOMPARE(m_editor->page().edits.value(it.key()).colour, it->colour);
    }
    QCOMPARE(m_editor->page().markers.value("eepKVBSetpointTemperature").slot, 4);
    // Checks the widget itself as well, since the loop above sees only the editor's page state.
    QCOMPARE(m_page->edit("eepBoostTime")->text(), QString("20"));
    // The edited 40, neither the 38 loaded at first nor the 50 the unit listed.
    QCOMPARE(image().eeprom[8], 40.0f);
    QCOMPARE(image().eeprom[74], 20.0f);
    QCOMPARE(image().eeprom[105], test::boosterImage()[105]);
    for (int i = 0; i < kEepromSize; ++i)
        QVERIFY2(!m_editor->readMarks()[i], qPrintable(QString::number(i)));
    QCOMPARE(rowAddresses(*m_editor->comparison(), &SettingsDiff::Row::differs), (QList<int>{8, 74, 105}));
    // The page control is off while the comparison runs and on again at its end. Only the first
    // and last calls matter, not how many there were.
    QCOMPARE(m_pageControl.first(), false);
    QCOMPARE(m_pageControl.last(), true);
    QVERIFY(!m_messages->shown);
    QVERIFY(m_link->communicationSwitch());
    QVERIFY(!m_editor->isBusy());
}

void TestEepromCompare::stuckAddressFailsTheVerification()
{
    // The table holds 17 at 133. The unit keeps its 30 whatever is written, so the failure shows
    // only when the listing is read back.
    device().setEeprom(133, 30);
    device().setStuck(133, true);
    QVERIFY(compare());
    QVERIFY(writeChanges());
    // Exactly one write: a value that did not take is reported, not sent again within the same
    // run.
    QCOMPARE(writtenAddresses(), QList<int>{133});
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE NOT OK"));
    QCOMPARE(m_messages->lines.filter("NOK"), QStringList{"NOK KVB data 133 : 030 PC DATA : 017"});
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    // The new comparison shows it still differing, so it can be tried again.
    QCOMPARE(rowAddresses(*m_editor->comparison(), &SettingsDiff::Row::differs), QList<int>{133});
    QVERIFY(m_page->compareWindow()->writeChangesButton()->isEnabled());
    QCOMPARE(m_editor->page().edits.value("eepSPT2").colour, FieldColour::White);
}

void TestEepromCompare::fieldEditedAfterTheComparisonIsWrittenToo()
{
    device().setEeprom(8, 50);
    QVERIFY(compare());
    QCOMPARE(m_editor->comparison()->toWrite(), QList<int>{8});
    // Address 132 held 16 on both sides when compared, so it was not in toWrite(). The write must
    // go by the fields as they are now, not by the list from the comparison.
    m_editor->setFieldText("eepSPT1", "30");
    QVERIFY(writeChanges());
    QCOMPARE(writtenAddresses(), (QList<int>{8, 132}));
    QCOMPARE(device().eeprom(8), 38);
    QCOMPARE(device().eeprom(132), 30);
    // The listing read back after the write has replaced the earlier comparison, so nothing
    // differs any more.
    QCOMPARE(m_editor->comparison()->differing, 0);
}

void TestEepromCompare::fieldThatIsNotANumberStopsTheComparison()
{
    PromptService prompts;
    PromptService::install(&prompts);
    QStringList asked;
    // Answers the prompt at once and keeps its text; without an answer the comparison would have
    // nobody to close it.
    prompts.autoAnswer = [&](const PromptService::Open &o) {
        asked << o.prompt.text;
        return 0;
    };
    m_editor->setFieldText("eepDeadBandTR", "1,5");
    const bool done = compare();
    // Uninstalled before the first check, because a failing QVERIFY returns from the function and
    // would leave the installed pointer aimed at a destroyed local. That is why the result is kept
    // in done.
    PromptService::install(nullptr);
    QVERIFY(done);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains("1,5"), qPrintable(asked.first()));
    QCOMPARE(m_bodies, QStringList{});
    QVERIFY(!m_editor->comparison().has_value());
}

void TestEepromCompare::unitWrittenOtherwiseOutdatesTheComparison_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("full write") << "write";
    QTest::newRow("selector step") << "step";
    QTest::newRow("link lost") << "link lost";
    QTest::newRow("link back") << "link up";
}

void TestEepromCompare::unitWrittenOtherwiseOutdatesTheComparison()
{
    QFETCH(QString, how);
    device().setEeprom(8, 50);
    QVERIFY(compare());
    QVERIFY(m_page->compareWindow()->writeChangesButton()->isEnabled());
    if (how == "write") {
        auto task = m_editor->WriteEEPromToKVBClick();
        QVERIFY(runToEnd(*m_clock, task));
    } else if (how == "step") {
        auto task = m_editor->SendCommandClick(2098);
        QVERIFY(runToEnd(*m_clock, task));
    } else {
        // What the live monitor paints when the link goes and when it comes back.
        m_editor->SetKVBFieldsToColor(QColor::fromRgb(fieldColourRgb(how == "link lost" ? FieldColour::White
                                                                                        : FieldColour::LightRed)));
    }
    QVERIFY(!m_editor->comparisonCurrent());
    QVERIFY(!m_page->compareWindow()->writeChangesButton()->isEnabled());
    QVERIFY(m_page->compareWindow()->reasonLabel()->text().contains("Compare again"));
    const int sent = int(m_bodies.size());
    // A full write has put the table's 38 into the unit. Setting 50 again makes sure there is a
    // difference, so that sending nothing is due to the outdated comparison.
    device().setEeprom(8, 50);
    QVERIFY(writeChanges());
    QCOMPARE(m_bodies.size(), sent);
    QCOMPARE(device().eeprom(8), 50);
}

void TestEepromCompare::unansweredRequestLeavesEverythingUnknown()
{
    device().setIgnored("PEE", true);
    // The comparison must give up by itself within the program time runToEnd allows; it does not
    // wait for an answer forever.
    QVERIFY(compare());
    QCOMPARE(m_messages->lines, QStringList{"Send reading EEProm command FAILED ..."});
    const SettingsDiff diff = *m_editor->comparison();
    // The size of the booster page's write set: without a listing, none of its addresses is known.
    QCOMPARE(diff.unknown, 36);
    QVERIFY(!diff.writable());
    QVERIFY(!m_page->compareWindow()->writeChangesButton()->isEnabled());
    QVERIFY(!m_page->compareWindow()->reasonLabel()->isHidden());
    // A failed read must not leave the table blanked or half replaced.
    QCOMPARE(image().eeprom, test::boosterImage());
    QVERIFY(writeChanges());
    QCOMPARE(writtenAddresses(), QList<int>{});
}

// The page and the compare window are widgets, so this needs the main that creates a QApplication.
QTEST_MAIN(TestEepromCompare)
#include "tst_eepromcompare.moc"

// Reading, writing and verifying the booster's parameters, against the simulated booster in-process on the
// program clock: frames and their order, the message window, the caption, the field colours, the polling
// switch, time-outs and the user's Exit.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "link/LinkSession.h"
#include "support/BoosterLink.h"
#include "support/RecordingMessages.h"
#include "support/UnitFrames.h"
#include "link/LoopbackLine.h"
#include "support/UnitLine.h"
#include "unitsim/controller.h"
#include "unitsim/simulator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vc;

namespace {

// Moves the program clock until the coroutine has finished and returns false if maxMs of program
// time passes first. The default of 200000 ms leaves ample room for the slowest case below, a bulk
// read that gives up after about 53 s. The task stays with the caller and must outlive the call.
template<typename T>
bool runToEnd(ManualClock &clock, QCoro::Task<T> &task, qint64 maxMs = 200000)
{
    return clock.advanceUntil([&] { return task.isReady(); }, maxMs, 10);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test and each data row, so no test sees
// what another left behind. A test starts a transfer as a coroutine and then moves the clock
// itself; the waits inside the transfer pass in program time, not real time.
class TestEepromTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void writeAndCompareSendsTheWriteSetInOrder();
    void writtenFieldsTurnLime();
    void stuckAddressIsReportedNok();
    void halfValueIsSentRoundedButRememberedCut();
    void unansweredWriteStopsTheWrite();
    void unansweredWriteStillReadsAndCompares();
    void failedReadBackIsNotVerified();
    void valueMissingFromTheReadBack_data();
    void valueMissingFromTheReadBack();
    void valueMissingFromABulkRead_data();
    void valueMissingFromABulkRead();
    void exitDuringWriteStopsAndPaintsRed();
    void bulkReadAddressesTheLastUnit();
    void bulkReadWithoutEndMarkerGivesUpAfter51Rounds();
    void bulkReadUnanswered();
    void exitDuringBulkReadEndsOnNextRound();
    void stepWrittenAtOnce();
    void stepUnanswered();
    void broadcastRead();
    void emptyWriteSetSendsNothing();
    void waitsForTheRunningListingFirst();
    void secondRequestWhileBusyIsIgnored();
    void endedTransfers_data();
    void endedTransfers();
    void lostPortEndsABulkReadAtOnce();

private:
    // The tool's image of the unit, and the simulated unit itself.
    UnitRecord &unit() { return m_link->state().units[1]; }
    // The simulator's own memory is separate from unit().eeprom. Tests give the two different
    // values on purpose, so that a result shows which side it came from.
    sim::Controller &device() { return m_line->devices().unit(); }
    // The EEPROM writes among the bodies sent.
    QStringList writes() const { return m_bodies.filter(QRegularExpression("^.{13}WEE")); }
    void startListingWithoutEnd();
    // How an answer goes wrong in the listing, for which index, and whether that leaves the outcome alone.
    static void missingValueRows(int pageIndex, int otherIndex);
    void spoilListing(const QString &how, int index);

    // Holds the clock and the session. m_clock and m_link only point into it and are invalid once
    // it is reset.
    std::unique_ptr<test::InProcessUnitLine> m_line;
    ManualClock *m_clock = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    LinkSession *m_link = nullptr;
    KvbSettingsPage *m_page = nullptr;
    FanSettingsPage *m_fan = nullptr;
    EepromEditor *m_editor = nullptr;
    test::RecordingMessages *m_messages = nullptr;
    // Every frame body sent, in order.
    QStringList m_bodies;
    // What the editor passed to the page-control hook, in order. A completed transfer leaves
    // {false, true}.
    QList<bool> m_pageControl;
    QSignalSpy *m_switch = nullptr;
};

void TestEepromTransfer::init()
{
    // Unpaced, so the unit's answers are there as soon as the tool's frame has crossed the line.
    m_line = std::make_unique<test::InProcessUnitLine>(
        QStringList{"--baud", "0", "--uid-broadcast", "0", "--device-type", "9", "--mode-switch", "8"});
    QVERIFY2(m_line->isRunning(), qPrintable(m_line->errorString()));
    m_clock = &m_line->clock();
    m_dialogs = new ScriptedDialogs;
    Dialogs::install(m_dialogs);
    m_link = &m_line->session();
    // The six leading characters are "<00999"; the other four of the ten taken off are a
    // three-character checksum and ">". Lines that do not have this shape are not counted as sent
    // frames.
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [this](const QString &line) {
        // "<" + "00999" + body + checksum + ">"
        if (line.startsWith(QLatin1String("<00999")) && line.endsWith(QLatin1Char('>')))
            m_bodies << line.mid(6, line.size() - 10);
    });
    DeviceState &s = m_link->state();
    test::prepareBoosterLink(s);
    // In-range values everywhere the page shows something.
    auto &img = s.units[1].eeprom;
    // Values run from 1 to 7 and are never zero, so index 0 holds 1. The lines below then replace
    // the indices that have a field with values that suit it.
    for (int i = 0; i < 1000; ++i)
        img[size_t(i)] = float(i % 7 + 1);
    // Indices 8 to 15 get 32 to 39; the first test relies on index 8 being 32.
    for (int i = 8; i <= 15; ++i)
        img[size_t(i)] = float(24 + i);
    // The seven setpoints get 12 to 18. The 12 at index 132 is the old value that the bulk-read
    // test expects to find kept.
    for (int i = 132; i <= 138; ++i)
        img[size_t(i)] = float(i - 120);
    img[74] = 15;
    // Indices 78, 84 and 99 are in tenths: 10 is shown as 1.0.
    img[78] = 10;
    img[84] = 20;
    img[99] = 30;
    img[100] = 60;
    img[101] = img[102] = img[103] = img[104] = 80;
    img[139] = 1;
    img[140] = 0;

    m_page = new KvbSettingsPage;
    m_fan = new FanSettingsPage;
    m_messages = new test::RecordingMessages;
    m_editor = new EepromEditor(*m_link);
    m_editor->attach(m_page, m_fan);
    m_editor->setMessages(m_messages);
    EepromEditor::Hooks hooks;
    hooks.setPageControlEnabled = [this](bool on) { m_pageControl << on; };
    m_editor->setHooks(hooks);
    // Fills the fields from the image. A test that later changes an index with a field calls this
    // again, so that page and image agree before the write starts.
    m_editor->EepromDataToProgramFieldsClick();
    // Created last, so that it records only the switch changes made by the test itself.
    m_switch = new QSignalSpy(m_link, &LinkSession::communicationSwitchChanged);
}

// The editor goes before the pages, the message window and the session it was given. The dialogs
// are uninstalled before they are deleted, so the installed pointer never dangles. The lists are
// emptied last, after the line that fills them has gone.
void TestEepromTransfer::cleanup()
{
    delete m_switch;
    delete m_editor;
    delete m_page;
    delete m_fan;
    delete m_messages;
    m_line.reset();
    Dialogs::install(nullptr);
    delete m_dialogs;
    m_pageControl.clear();
    m_bodies.clear();
}

// A read request gets the listing up to index 5 (= 42), and then nothing: no end marker ever comes.
void TestEepromTransfer::startListingWithoutEnd()
{
    device().setEeprom(5, 42);
    device().setListingCut(5);
}

void TestEepromTransfer::writeAndCompareSendsTheWriteSetInOrder()
{
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    // The click runs up to its first wait before it returns, so the editor is already busy
    // although the clock has not moved.
    QVERIFY(m_editor->isBusy());
    QVERIFY(runToEnd(*m_clock, task));

    // Index and value each take three digits: index 8 with value 32 becomes
    // PCU999MXC001ZWEE008032. The 13 characters before WEE are what the pattern in writes() skips.
    QStringList expected;
    for (int i : test::kBoosterWriteSet)
        expected << QString("PCU999MXC001ZWEE%1%2")
                        .arg(i, 3, 10, QChar('0'))
                        .arg(int(unit().eeprom[size_t(i)]), 3, 10, QChar('0'));
    QCOMPARE(writes(), expected);
    QCOMPARE(m_bodies.last(), QString("PCU999MXC001ZPEE"));
    // 36 writes and one read request, which also proves that no frame had to be repeated.
    QCOMPARE(m_bodies.size(), 37);

    QCOMPARE(m_messages->lines.mid(0, 6),
             (QStringList{" ", " ", " ", "EEPROM WRITE OK", " ", "Waiting for command completion ..."}));
    // Six heading lines, then one comparison line for each of the 36 written indices.
    QCOMPARE(m_messages->lines.size(), 6 + 36);
    QCOMPARE(m_messages->lines[6], QString("OK  KVB data 000 : 001 PC DATA : 001"));
    QCOMPARE(m_messages->lines.last(), QString("OK  KVB data 140 : 000 PC DATA : 000"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Lime);
    QVERIFY(m_messages->shown);

    // Looks at the palette of the real widget, so the colour must have travelled from the page
    // state to the screen. Light green stands for a field known to equal the unit.
    QCOMPARE(m_page->edit("eepSPT1")->palette().color(QPalette::Base),
             QColor::fromRgb(fieldColourRgb(FieldColour::LightGreen)));
    QCOMPARE(m_page->captionText(), EepromEditor::restingCaption());
    const DeviceState &s = m_link->state();
    QCOMPARE(s.writeAckPending, 0);
    QCOMPARE(s.eepromDumpActive, 0);
    QVERIFY(m_link->communicationSwitch());
    // At least one change to off and one back to on; the line above alone would also pass if the
    // switch had never moved.
    QVERIFY(m_switch->size() >= 2);
    QCOMPARE(m_pageControl, (QList<bool>{false, true}));
    QVERIFY(!m_editor->isBusy());
    QCOMPARE(m_editor->writtenValues()[8], 32);
}

void TestEepromTransfer::writtenFieldsTurnLime()
{
    // When the write of 102 goes out, 101 has been acknowledged: the class-101 fields (the setpoints and
    // two dead bands) are lime, class 102 not yet.
    QMap<int, FieldColour> seen;
    // The colours change while the transfer runs and are white again at its end, so they are
    // sampled at the moment a given frame crosses the line.
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &line) {
        if (line.contains("WEE102"))
            seen.insert(101, m_editor->page().edits.value("eepSPT1").colour);
        // This is the frame that writes 102 itself, so its answer cannot have come yet and the
        // field must still be white.
        if (line.contains("WEE102"))
            seen.insert(102, m_editor->page().edits.value("eepHotWaterT1").colour);
        if (line.contains("WEE140"))
            seen.insert(139, m_editor->page().checkColours.value("eepHeatPumpModeActivated"));
    });
    auto task = m_editor->WriteEEPromToKVBClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(seen.value(101), FieldColour::Lime);
    QCOMPARE(seen.value(102), FieldColour::White);
    QCOMPARE(seen.value(139), FieldColour::Lime);
    // The write ends white, the window hidden, after the "Command OK" caption.
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::White);
    QVERIFY(!m_messages->shown);
    // The first line is rewritten in place and ends on the last index, 140. With one more line for
    // each of the 36 writes that makes 37.
    QCOMPARE(m_messages->lines.first(), QString("Sending data to the product ...140 : 000"));
    QCOMPARE(m_messages->lines.last(), QString("Waiting for command completion ..."));
    QCOMPARE(m_messages->lines.size(), 37);
}

void TestEepromTransfer::stuckAddressIsReportedNok()
{
    // The PC wants 30 while the unit is held at 24, so the read-back must bring 24 and turn the
    // verdict.
    unit().eeprom[8] = 30;
    m_editor->EepromDataToProgramFieldsClick();
    device().setEeprom(8, 24);
    device().setStuck(8, true);
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(m_messages->lines.mid(0, 6),
             (QStringList{" ", " ", " ", "EEPROM WRITE NOT OK", " ", "Waiting for command completion ..."}));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QVERIFY(m_messages->lines.contains("NOK KVB data 008 : 024 PC DATA : 030"));
    // The heading "EEPROM WRITE NOT OK" does not contain the letters NOK, so the filter counts
    // comparison lines only.
    QCOMPARE(m_messages->lines.filter("NOK").size(), 1);
}

// 12.5 goes out as 013 while 12 is remembered for the comparison. The unit then returns 13, and
// the index is reported NOK although the unit stored what it was sent.
void TestEepromTransfer::halfValueIsSentRoundedButRememberedCut()
{
    // Index 5 has no field, so the image value itself is written.
    unit().eeprom[5] = 12.5f;
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QVERIFY(writes().contains("PCU999MXC001ZWEE005013"));
    QCOMPARE(m_editor->writtenValues()[5], 12);
    QVERIFY(m_messages->lines.contains("NOK KVB data 005 : 013 PC DATA : 012"));
    QVERIFY(m_messages->lines.contains("EEPROM WRITE NOT OK"));
}

void TestEepromTransfer::unansweredWriteStopsTheWrite()
{
    device().setUnanswered(74, true);
    // Gives the fields a colour other than white, so that the last check can tell "left alone"
    // from "made white by a finished write".
    m_editor->SetKVBFieldsToColor(FieldColour::LightGreen);
    auto task = m_editor->WriteEEPromToKVBClick();
    const qint64 start = m_clock->nowMs();
    QVERIFY(m_clock->advanceUntil([&] { return m_messages->lines.contains("Command FAILED ..."); }, 30000, 10));
    const qint64 failedAt = m_clock->nowMs() - start;
    // The unanswered write gives up after 7 s; the rest of the window covers the writes that were
    // answered before index 74 was reached.
    QVERIFY2(failedAt >= 7000 && failedAt < 8000, qPrintable(QString::number(failedAt)));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QCOMPARE(m_page->captionText(), QString("Command not completed"));
    QCOMPARE(m_page->captionColour(), FieldColour::Red);
    QVERIFY(m_link->communicationSwitch());
    // The failure caption stays for about two seconds: it is still there after 1900 ms, and the
    // task ends and restores the resting caption within the next 1000 ms.
    m_clock->advance(1900);
    QCOMPARE(m_page->captionText(), QString("Command not completed"));
    QVERIFY(runToEnd(*m_clock, task, 1000));
    QCOMPARE(m_page->captionText(), EepromEditor::restingCaption());

    const QStringList sent = writes();
    const int sent74 = sent.filter("WEE074").size();
    // 7000 / 300 gives a little over 23 sends; the limits allow for the first send and for clock
    // steps.
    QVERIFY2(sent74 >= 22 && sent74 <= 25, qPrintable(QString::number(sent74))); // every 300 ms for 7 s
    // Index 78 would have come later, so its absence shows that the write stopped instead of
    // skipping the silent index.
    QVERIFY(sent.filter("WEE078").isEmpty());
    QCOMPARE(m_link->state().writeAckPending, 0);
    // The fields keep the colours they had (a finished write would have made them white).
    QCOMPARE(m_editor->page().edits.value("eepHotWaterT1").colour, FieldColour::LightGreen);
}

// Unlike the plain write, the combined one goes on to the read-back after a write has timed out.
// The comparison then reports the index that never took its value: 15 in the unit against 20 on
// the PC.
void TestEepromTransfer::unansweredWriteStillReadsAndCompares()
{
    unit().eeprom[74] = 20;
    m_editor->EepromDataToProgramFieldsClick();
    device().setEeprom(74, 15);
    device().setUnanswered(74, true);
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(m_bodies.last(), QString("PCU999MXC001ZPEE"));
    QVERIFY(m_messages->lines.contains("EEPROM WRITE NOT OK"));
    QVERIFY(m_messages->lines.contains("NOK KVB data 074 : 015 PC DATA : 020"));
}

void TestEepromTransfer::failedReadBackIsNotVerified()
{
    // The writes are still answered; only the read request meets silence. All 36 indices are
    // therefore written, but nothing can be compared.
    device().setIgnored("PEE", true);
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(writes().size(), 36);
    // The whole list is this one line, so no verdict, good or bad, is shown for data that was not
    // read back.
    QCOMPARE(m_messages->lines, QStringList{"Send reading EEProm command FAILED ..."});
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QVERIFY(m_editor->page().edits.value("eepSPT1").colour != FieldColour::LightGreen);
}

// Adds three rows: the index that matters is spoiled in both ways, and the other index is lost
// once. The harmless column tells the test which outcome to expect.
void TestEepromTransfer::missingValueRows(int pageIndex, int otherIndex)
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("harmless");
    QTest::newRow("answer lost") << "lost" << pageIndex << false;
    QTest::newRow("checksum garbled") << "garbled" << pageIndex << false;
    // A parameter nobody looks at may go missing without spoiling the outcome.
    QTest::newRow("unused index lost") << "lost" << otherIndex << true;
}

// Any word other than "lost" garbles the answer. Both ways must leave the index without a received
// value.
void TestEepromTransfer::spoilListing(const QString &how, int index)
{
    if (how == "lost")
        device().setLostInListing(index, true);
    else
        device().setGarbledInListing(index, true);
}

// The unit kept 50 where the PC wrote 60, and its answer for that index does not arrive intact: the image
// still holds the 60 the PC put there, which must not pass for the unit's value.
void TestEepromTransfer::valueMissingFromTheReadBack_data()
{
    // Index 100 is written and compared; index 500 has no field and lies beyond the write set,
    // which ends at 140.
    missingValueRows(100, 500);
}
void TestEepromTransfer::valueMissingFromTheReadBack()
{
    QFETCH(QString, how);
    QFETCH(int, index);
    QFETCH(bool, harmless);
    unit().eeprom[100] = 60;
    m_editor->EepromDataToProgramFieldsClick();
    device().setEeprom(100, 50);
    device().setStuck(100, true);
    spoilListing(how, index);
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(m_bodies.last(), QString("PCU999MXC001ZPEE"));
    if (harmless) {
        // Index 100 came back as 50.
        QCOMPARE(m_messages->lines.filter("NOK"), QStringList{"NOK KVB data 100 : 050 PC DATA : 060"});
        return;
    }
    // value() yields an empty string if the list is shorter than expected, so a wrong outcome
    // fails the comparison instead of stopping the program on a bad index.
    QCOMPARE(m_messages->lines.value(3), QString("EEPROM WRITE NOT OK"));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    // Dashes take the place of the unit's value. Printing the image's 60 here would have looked
    // like a match.
    QCOMPARE(m_messages->lines.filter("NOK"), QStringList{"NOK KVB data 100 : --- PC DATA : 060"});
    // The other 35 of the 36 written indices still compare as equal; one missing value does not
    // void the rest.
    QCOMPARE(m_messages->lines.filter(QRegularExpression("^OK  KVB data ")).size(), 35);
    QVERIFY(m_editor->page().edits.value("eepSPT1").colour != FieldColour::LightGreen);
}

// A read whose listing ended but left a field without its value does not call the fields equal to the unit.
void TestEepromTransfer::valueMissingFromABulkRead_data()
{
    missingValueRows(132, 500);
}
void TestEepromTransfer::valueMissingFromABulkRead()
{
    QFETCH(QString, how);
    QFETCH(int, index);
    QFETCH(bool, harmless);
    device().setEeprom(132, 22);
    // The read has to clear these marks when it starts. If it did not, the old mark for the lost
    // index would pass as a value received now.
    unit().eepromRead.fill(1); // as after an earlier read in which everything arrived
    spoilListing(how, index);
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    QVERIFY(runToEnd(*m_clock, task));
    // The end marker did arrive, so the failure below comes from the missing value alone and not
    // from a time-out.
    QVERIFY(m_link->state().eepromEndSeen);
    QCOMPARE(unit().eepromRead[size_t(index)], quint8(0));
    const FieldColour colour = m_editor->page().edits.value("eepSPT1").colour;
    if (harmless) {
        QCOMPARE(unit().eeprom[132], 22.0f);
        QCOMPARE(colour, FieldColour::LightGreen);
        QVERIFY(!m_messages->shown);
        return;
    }
    QCOMPARE(unit().eeprom[132], 12.0f); // as it was before the read
    QVERIFY(colour != FieldColour::LightGreen);
    QVERIFY(m_messages->shown);
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QCOMPARE(m_messages->lines,
             (QStringList{"Reading EEProm FAILED ...", "No value received for EEPROMDATAFIELD 132"}));
    QVERIFY(m_link->communicationSwitch());
    QCOMPARE(m_link->state().eepromDumpActive, 0);
}

void TestEepromTransfer::exitDuringWriteStopsAndPaintsRed()
{
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &line) {
        // Exit is pressed while the frame for index 10 is on the line, so that frame still counts
        // and the next index must not follow.
        if (line.contains("WEE010"))
            m_messages->pressExit();
    });
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(writes().size(), 11); // 0..10, then Exit
    QVERIFY(m_bodies.filter("PEE").isEmpty());
    QCOMPARE(m_messages->lines, QStringList{"User pressed EXIT ..."});
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    // Stopping by hand colours edits and selector markers alike, because it is no longer known
    // which fields match the unit.
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::Red);
    QCOMPARE(m_editor->page().markers.value("eepKVBSetpointTemperature").colour, FieldColour::Red);
    QVERIFY(m_link->communicationSwitch());
    QCOMPARE(m_link->state().writeAckPending, 0);
}

void TestEepromTransfer::bulkReadAddressesTheLastUnit()
{
    DeviceState &s = m_link->state();
    // The read goes to the unit heard last, not to unit 1. The simulated unit moves to the same
    // address so that it answers.
    s.lastSourceAddress = 12;
    device().setAddress(12);
    device().setEeprom(132, 33);
    QStringList firstRound;
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &) {
        // The window is hidden by the end of the read, so its text is copied 150 ms after the
        // request, while the first round is showing.
        if (firstRound.isEmpty())
            m_clock->callAt(m_clock->nowMs() + 150, this, [&] { firstRound = m_messages->lines; });
    });
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    // Both are set before the clock moves, so polling is already off when the request goes out.
    QCOMPARE(m_link->state().eepromDumpActive, 1);
    QVERIFY(!m_link->communicationSwitch());
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(m_bodies, QStringList{"PCU999MXC012ZPEE"});
    QCOMPARE(firstRound.mid(0, 2), (QStringList{"Reading EEProm data started ...", "Timeout 50 seconds..."}));
    // The value lands in the image of unit 12, the unit that was asked.
    QCOMPARE(s.units[12].eeprom[132], 33.0f);
    QCOMPARE(s.currentAddress, 12);
    QVERIFY(!m_messages->shown);
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::LightGreen);
    QCOMPARE(s.eepromDumpActive, 0);
    QCOMPARE(m_pageControl, (QList<bool>{false, true}));
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromTransfer::bulkReadWithoutEndMarkerGivesUpAfter51Rounds()
{
    startListingWithoutEnd();
    QStringList lastRound;
    const qint64 start = m_clock->nowMs();
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    // The three progress lines give way to one failure line at the end. Copying them at each step
    // leaves the last round in lastRound.
    QVERIFY(m_clock->advanceUntil([&] {
        if (m_messages->lines.size() == 3)
            lastRound = m_messages->lines;
        return task.isReady();
    }, 200000, 10));
    const qint64 took = m_clock->nowMs() - start;
    // Counting down from 50 to 0 takes 51 rounds of one second; the limits leave between 1 and 2.5
    // s for everything around them.
    QVERIFY2(took >= 52000 && took < 53500, qPrintable(QString::number(took)));
    QCOMPARE(lastRound, (QStringList{"Reading EEProm data started ...", "Timeout 0 seconds...", "EEPROMDATAFIELD 994"}));
    QCOMPARE(m_messages->lines, QStringList{"Reading EEProm FAILED ..."});
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Red);
    QCOMPARE(unit().eeprom[5], 42.0f); // what arrived stays
    QCOMPARE(m_link->state().eepromDumpActive, 0);
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromTransfer::bulkReadUnanswered()
{
    device().setIgnored("PEE", true);
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    QVERIFY(runToEnd(*m_clock, task));
    QCOMPARE(m_messages->lines, QStringList{"Send reading EEProm command FAILED ..."});
    // 7000 / 800 is 8.75, so at least eight requests fit in.
    QVERIFY(m_bodies.size() >= 8); // every 800 ms for 7 s
    // The page controls are left alone until the unit has answered the request, so a request that
    // fails never touches them.
    QVERIFY(m_pageControl.isEmpty());
    QCOMPARE(m_link->state().eepromDumpActive, 0);
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromTransfer::exitDuringBulkReadEndsOnNextRound()
{
    startListingWithoutEnd();
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    m_clock->advance(5000);
    QVERIFY(!task.isReady());
    m_messages->pressExit();
    const qint64 pressed = m_clock->nowMs();
    QVERIFY(runToEnd(*m_clock, task));
    // Exit is noticed at the next round: at most 1000 ms, plus one 10 ms step of the test clock.
    QVERIFY(m_clock->nowMs() - pressed <= 1010);
    QCOMPARE(m_messages->lines, QStringList{"Reading EEProm FAILED ..."});
}

void TestEepromTransfer::stepWrittenAtOnce()
{
    unit().eeprom[98] = 3;
    m_editor->EepromDataToProgramFieldsClick();
    // This button raises index 98 by one, from 3 to 4, and sends that single index without a
    // separate write command.
    m_page->button("BitBtn9")->click();
    QVERIFY(m_editor->isBusy());
    QVERIFY(m_clock->advanceUntil([&] { return m_page->captionText() == "Command OK"; }, 10000, 10));
    QCOMPARE(writes(), QStringList{"PCU999MXC001ZWEE098004"});
    QCOMPARE(m_page->captionColour(), FieldColour::Lime);
    QVERIFY(!m_messages->shown);
    QVERIFY(m_clock->advanceUntil([&] { return !m_editor->isBusy(); }, 2000, 10));
    QCOMPARE(m_page->captionText(), EepromEditor::restingCaption());
    QCOMPARE(unit().eeprom[98], 4.0f);
    // The marker sits three pixels to the left of the field it selects, here the fourth setpoint.
    QCOMPARE(m_page->marker("eepKVBSetpointTemperature")->x(), m_page->edit("eepSPT4")->x() - 3);
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromTransfer::stepUnanswered()
{
    unit().eeprom[6] = 2;
    m_editor->EepromDataToProgramFieldsClick();
    device().setIgnored("WEE", true);
    // This command lowers index 6 by one, from 2 to 1. The step is made in the image before the
    // unit has agreed to it.
    auto task = m_editor->SendCommandClick(1006);
    QVERIFY(m_clock->advanceUntil([&] { return m_messages->lines.contains("Command FAILED ..."); }, 10000, 10));
    QCOMPARE(m_page->captionText(), QString("Command not completed"));
    QVERIFY(runToEnd(*m_clock, task, 3000));
    QCOMPARE(unit().eeprom[6], 1.0f); // the image keeps the step
    QCOMPARE(writes().first(), QString("PCU999MXC001ZWEE006001"));
    const int repeats = writes().size();
    // Steps repeat every 800 ms, slower than the 300 ms of a full write: 7000 / 800 gives 8.75
    // sends.
    QVERIFY2(repeats >= 8 && repeats <= 10, qPrintable(QString::number(repeats))); // every 800 ms
    // Fields not refilled: the marker stayed at position 2.
    QCOMPARE(m_page->marker("eepKVBMinWaterTemperature")->x(), m_page->edit("eepHotWaterT2")->x() - 3);
}

void TestEepromTransfer::broadcastRead()
{
    qint64 sentAt = -1;
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &) {
        sentAt = m_clock->nowMs();
        // A failed check here leaves only the lambda, but Qt Test still marks the test as failed.
        QVERIFY(!m_link->communicationSwitch());
    });
    device().setIgnored("PEE", true);
    const qint64 start = m_clock->nowMs();
    m_fan->findChild<QAbstractButton *>("btnReadEEPromSettings")->click();
    QVERIFY(m_clock->advanceUntil([&] { return !m_editor->isBusy(); }, 2000, 10));
    // Addressed to 999 and sent once: the editor is free again within 2 s without having waited
    // for an answer.
    QCOMPARE(m_bodies, QStringList{"PCU999MXC999ZPEE"});
    // The request leaves exactly 500 ms after the click, with polling already switched off.
    QCOMPARE(sentAt - start, 500);
    QVERIFY(m_link->communicationSwitch());
}

void TestEepromTransfer::emptyWriteSetSendsNothing()
{
    // With no parameter marked present the write set is empty. The write still ends with "Command
    // OK", and the comparison gives its heading and no lines.
    unit().paramPresent.fill(0);
    auto task = m_editor->WriteEEPromToKVBClick();
    QVERIFY(m_clock->advanceUntil([&] { return m_page->captionText() == "Command OK"; }, 10000, 10));
    QVERIFY(runToEnd(*m_clock, task));
    QVERIFY(m_bodies.isEmpty());
    m_editor->CompareReadEEPRomDataWithWrittenDataClick();
    QCOMPARE(m_messages->lines,
             (QStringList{" ", " ", " ", "EEPROM WRITE OK", " ", "Waiting for command completion ..."}));
}

void TestEepromTransfer::waitsForTheRunningListingFirst()
{
    // Marks a listing as still running. The write must hold back until the flag is set again, or
    // its frames would mix with the listing.
    m_link->state().infDone = false;
    qint64 firstWrite = -1;
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &) {
        if (firstWrite < 0)
            firstWrite = m_clock->nowMs();
    });
    const qint64 start = m_clock->nowMs();
    auto task = m_editor->WriteEEPromToKVBClick();
    m_clock->advance(3000);
    // The listing ends: INF index 99 from the unit.
    const QByteArray content = "MXC001PCU999ZINF0990";
    m_link->serial().InjectFrame(QString::fromLatin1(test::receivedText(content)));
    QVERIFY(runToEnd(*m_clock, task));
    // Nothing is sent during the 3000 ms of waiting, and the first write follows within 200 ms of
    // the listing's end.
    QVERIFY2(firstWrite - start >= 3000 && firstWrite - start < 3200, qPrintable(QString::number(firstWrite - start)));
}

void TestEepromTransfer::secondRequestWhileBusyIsIgnored()
{
    auto task = m_editor->WriteEEPromToKVBClick();
    m_page->button("ReadEEPromFromKVB")->click();
    m_page->button("BitBtn9")->click();
    QVERIFY(runToEnd(*m_clock, task));
    // Gives a request that had been queued instead of dropped time to show itself.
    m_clock->advance(5000);
    QCOMPARE(m_bodies.size(), 36);
    QVERIFY(m_bodies.filter("PEE").isEmpty());
}

// Widgets need an application object, which this macro creates. The tests defined further down are
// still included, because the class above already declares them.
QTEST_MAIN(TestEepromTransfer)
#include "tst_eepromtransfer.moc"

// A transfer whose editor is stopped or destroyed midway ends there: nothing more goes out, the polling
// switch is back, and (destroyed) the coroutine is gone before the clock moves on.
void TestEepromTransfer::endedTransfers_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<bool>("duringRead");
    QTest::newRow("stopped while writing") << false << false;
    QTest::newRow("stopped while reading back") << false << true;
    QTest::newRow("destroyed while writing") << true << false;
    QTest::newRow("destroyed while reading back") << true << true;
}

void TestEepromTransfer::endedTransfers()
{
    QFETCH(bool, destroy);
    QFETCH(bool, duringRead);
    // Keeps the read-back waiting for an answer, so that the rows which end during the read have a
    // wait to interrupt. The rows that end during the write never get this far.
    device().setIgnored("PEE", true);
    bool reached = false;
    connect(&m_link->serial(), &LineTransport::comMemoLine, this, [&](const QString &line) {
        if (line.contains(duringRead ? "PEE" : "WEE010"))
            reached = true;
    });
    auto task = m_editor->WriteAndCompareKVBRRPromClick();
    QVERIFY(m_clock->advanceUntil([&] { return reached; }, 60000, 10));
    // Shows that the transfer is really under way; otherwise the check after the end would prove
    // nothing.
    QVERIFY(!m_link->communicationSwitch());
    const qsizetype sentBefore = m_bodies.size();

    if (destroy) {
        delete m_editor;
        // cleanup() deletes m_editor again, which does nothing for a null pointer.
        m_editor = nullptr;
        QVERIFY(task.isReady());
    } else {
        m_editor->stopTransfer();
        // A stopped transfer ends once the clock is run, even by zero milliseconds; a destroyed
        // one must have ended before that.
        m_clock->advance(0);
        QVERIFY(task.isReady());
        QVERIFY(!m_editor->isBusy());
    }
    QVERIFY(m_link->communicationSwitch());
    const QStringList lines = m_messages->lines;
    // Two minutes exceed both the 7 s time-outs and the 51 rounds of a read, so a leftover wait
    // would have shown itself by sending or by writing a message.
    m_clock->advance(120000);
    QCOMPARE(m_bodies.size(), sentBefore);
    QCOMPARE(m_messages->lines, lines);
    QCOMPARE(m_link->commands().pendingWaits(), 0);
}

// The adapter pulled out during a read: the read fails now, not after its 51 one-second rounds.
void TestEepromTransfer::lostPortEndsABulkReadAtOnce()
{
    startListingWithoutEnd();
    auto task = m_editor->btnReadEEPromSettingsPCSClick();
    // Waits for the first progress text, so that the port is lost during the listing and not while
    // the request is still being sent.
    QVERIFY(m_clock->advanceUntil([&] { return m_messages->lines.join(' ').contains("Reading EEProm data"); },
                                  20000, 10));
    const qint64 lostAt = m_clock->nowMs();
    m_line->loopback().fail(QStringLiteral("The device was removed"));
    QVERIFY(runToEnd(*m_clock, task, 2000));
    // Less than a single round, so the loss itself ended the wait and not the next look at the
    // countdown.
    QVERIFY(m_clock->nowMs() - lostAt < 1000);
    QCOMPARE(m_messages->lines, QStringList{"Reading EEProm FAILED ..."});
    QVERIFY(!m_editor->isBusy());
}

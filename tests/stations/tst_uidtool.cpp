// The UID tool: the coupling frame and its checks, the fill from the identity answer, and the send on the
// in-process line with the simulated unit taking its new radio address.

#include "common/MessageWindow.h"
#include "link/DeviceState.h"
#include "link/LoopbackLine.h"
#include "stations/core/UidTool.h"
#include "stations/ui/TUID.h"
#include "support/UnitLine.h"
#include "unitsim/simulator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <optional>

using namespace vc;

namespace {

// The simulated unit's identifier at address 1.
const QString kUid = QStringLiteral("0A1B2C3D4E5F0001");

// Stands in for the operator's message window and keeps what the tool writes to it. timesShown
// goes on counting after hideMessages, so a message that was shown and hidden again still leaves a
// trace, and an empty colour means that none was ever set.
struct RecordingMessages final : MessageWindow
{
    QStringList lines;
    std::optional<Colour> colour;
    bool shown = false;
    int timesShown = 0;
    void clear() override { lines.clear(); }
    void setColour(Colour c) override { colour = c; }
    void addLine(const QString &line) override { lines.append(line); }
    void showMessages() override
    {
        shown = true;
        ++timesShown;
    }
    void hideMessages() override { shown = false; }
    bool exitPressed() const override { return false; }
    void resetExitPressed() override {}
};

// Coupling is the default; with couple false the same numbers give a decoupling frame, 0 instead
// of 1 after "WDA".
uid::CouplingRequest request(const QString &id, int site, const QString &group, int nr, bool couple = true)
{
    uid::CouplingRequest r;
    r.uid = id;
    r.site = site;
    r.group = group;
    r.id = nr;
    r.couple = couple;
    return r;
}

// Runs a send and keeps what it returned (an empty optional while it runs).
class Sending
{
public:
    // A QCoro task starts running at once, so a send that needs no waiting has already filled
    // m_sent when this constructor returns. run writes through a pointer into this object, so a
    // Sending must stay in place until its send ends.
    Sending(UidTool &tool, uid::CouplingRequest r) : m_task(run(tool.send(std::move(r)), &m_sent)) {}
    // An empty string counts as done too: that is what a refused send returns.
    bool done() const { return m_sent.has_value(); }
    QString sent() const { return m_sent.value_or(QStringLiteral("(still running)")); }

private:
    // The task is taken by value so that the coroutine's own frame keeps it alive across the wait.
    static QCoro::Task<void> run(QCoro::Task<QString> task, std::optional<QString> *out)
    {
        *out = co_await std::move(task);
    }
    // Must stay declared before m_task: members are initialised in this order, and a send that
    // finishes at once would otherwise have its result wiped by the later initialisation of
    // m_sent.
    std::optional<QString> m_sent;
    QCoro::Task<void> m_task;
};

} // namespace

// The first two tests call the uid functions directly, without a line. The others run a simulated
// unit in the same process and collect the bytes that arrive on the loopback line, so they check
// what is really sent and when.
class TestUidTool : public QObject
{
    Q_OBJECT

private slots:
    void commandText_data();
    void commandText();
    void fillFromIdentity_data();
    void fillFromIdentity();
    void couplesTheUnitOnTheLine_data();
    void couplesTheUnitOnTheLine();
    void waitsForTheListingToEnd();
    void refusedRequestSendsNothing_data();
    void refusedRequestSendsNothing();
    void toolGoingAwayWhileWaitingSendsNothing();
    void windowFilledByRfAndSendsItsFields();
};

// The refusal travels as an int, which spares the enum a registration with Qt's meta-type system.
// Refused rows expect an empty text.
void TestUidTool::commandText_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("couple");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("text");

    const int ok = int(uid::Refusal::None);
    // After "WDA" come the couple digit, the site in three digits, the letter and the id in three
    // digits: 1, 127, Y and 001 give "1127Y001".
    QTest::newRow("highest site, last letter, first id")
        << kUid << 127 << "Y" << 1 << true << ok << "<UID0A1B2C3D4E5F0001WDA1127Y001>";
    QTest::newRow("decouple") << kUid << 5 << "C" << 42 << false << ok << "<UID0A1B2C3D4E5F0001WDA0005C042>";
    QTest::newRow("lowest values") << kUid << 1 << "A" << 1 << true << ok << "<UID0A1B2C3D4E5F0001WDA1001A001>";
    // Sixteen characters are the minimum, not a fixed length: these 18 pass and none is cut off.
    QTest::newRow("longer uid sent in full")
        << kUid + "XY" << 10 << "B" << 127 << true << ok << "<UID0A1B2C3D4E5F0001XYWDA1010B127>";
    QTest::newRow("15 characters") << kUid.left(15) << 1 << "A" << 1 << true << int(uid::Refusal::ShortUid) << "";
    QTest::newRow("empty uid") << "" << 1 << "A" << 1 << true << int(uid::Refusal::ShortUid) << "";
    // This uid and the next two are 16 characters long, so the length check lets them through and
    // only the one character that would break the framing can cause the refusal.
    QTest::newRow("frame end in uid") << "0A1B2C3D4E5F00>1" << 1 << "A" << 1 << true << int(uid::Refusal::UnsafeUid)
                                      << "";
    QTest::newRow("frame start in uid") << "<A1B2C3D4E5F0001" << 1 << "A" << 1 << true
                                        << int(uid::Refusal::UnsafeUid) << "";
    QTest::newRow("line end in uid") << "0A1B2C3D4E5F000\r" << 1 << "A" << 1 << true << int(uid::Refusal::UnsafeUid)
                                     << "";
    // 0 and 128 lie just outside the range 1 to 127, whose ends are accepted in the rows above;
    // the id rows do the same.
    QTest::newRow("site 0") << kUid << 0 << "A" << 1 << true << int(uid::Refusal::SiteOutOfRange) << "";
    QTest::newRow("site 128") << kUid << 128 << "A" << 1 << true << int(uid::Refusal::SiteOutOfRange) << "";
    QTest::newRow("id 0") << kUid << 1 << "A" << 0 << true << int(uid::Refusal::IdOutOfRange) << "";
    QTest::newRow("id 128") << kUid << 1 << "A" << 128 << true << int(uid::Refusal::IdOutOfRange) << "";
    // The letters end at Y. Lower case is refused here, although the fill from the identity answer
    // turns it into upper case.
    QTest::newRow("group Z") << kUid << 1 << "Z" << 1 << true << int(uid::Refusal::GroupNotALetter) << "";
    QTest::newRow("group lower case") << kUid << 1 << "b" << 1 << true << int(uid::Refusal::GroupNotALetter) << "";
    QTest::newRow("no group") << kUid << 1 << "" << 1 << true << int(uid::Refusal::GroupNotALetter) << "";
    QTest::newRow("two letters") << kUid << 1 << "AB" << 1 << true << int(uid::Refusal::GroupNotALetter) << "";
}

void TestUidTool::commandText()
{
    QFETCH(QString, uid);
    QFETCH(int, site);
    QFETCH(QString, group);
    QFETCH(int, id);
    QFETCH(bool, couple);
    QFETCH(int, refusal);
    QFETCH(QString, text);

    const uid::CouplingRequest r = request(uid, site, group, id, couple);
    QCOMPARE(int(uid::check(r)), refusal);
    // Asked for refused requests as well: they must give no text at all, not a partial frame.
    QCOMPARE(uid::commandText(r), text);
}

// The first four columns are the text on show and the state's numbers, the rest the outcome. Where
// filled is false the expected values are only fillers, as the test returns before it fetches
// them.
void TestUidTool::fillFromIdentity_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("site");
    QTest::addColumn<char>("group");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("expectedSite");
    QTest::addColumn<QString>("expectedGroup");
    QTest::addColumn<int>("expectedId");

    QTest::newRow("five characters shown") << "0A1B2" << 12 << 'D' << 7 << false << 0 << "" << 0;
    QTest::newRow("nothing shown") << "" << 12 << 'D' << 7 << false << 0 << "" << 0;
    QTest::newRow("six characters shown") << "0A1B2C" << 12 << 'D' << 7 << true << 12 << "D" << 7;
    // Zeros are raised to 1, but a missing letter stays empty, and the check refuses an empty
    // group. So a unit that was never coupled cannot be sent before a letter is chosen.
    QTest::newRow("never coupled: ranges hold") << kUid << 0 << '\0' << 0 << true << 1 << "" << 1;
    // Values past the top are held there: 999 and 200 both become 127, and 'y' becomes "Y".
    QTest::newRow("beyond the ranges") << kUid << 999 << 'y' << 200 << true << 127 << "Y" << 127;
}

void TestUidTool::fillFromIdentity()
{
    QFETCH(QString, shown);
    QFETCH(int, site);
    QFETCH(char, group);
    QFETCH(int, id);
    QFETCH(bool, filled);

    DeviceState state;
    state.uid = kUid;
    state.uidSiteNr = site;
    state.uidGroup = group;
    state.uidIdNr = id;
    // The shown text only decides whether to fill. The uid itself comes from the state, which is
    // why "0A1B2C" still gives all 16 characters.
    const std::optional<uid::CouplingRequest> r = uid::fromIdentity(state, shown);
    QCOMPARE(r.has_value(), filled);
    if (!r)
        return;
    QFETCH(int, expectedSite);
    QFETCH(QString, expectedGroup);
    QFETCH(int, expectedId);
    QCOMPARE(r->uid, kUid);
    QCOMPARE(r->site, expectedSite);
    QCOMPARE(r->group, expectedGroup);
    QCOMPARE(r->id, expectedId);
}

void TestUidTool::couplesTheUnitOnTheLine_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("polling on") << true;
    QTest::newRow("polling off") << false;
}

// Follows one coupling the whole way: the send, the bytes on the line, the unit's own state and
// the identity answer that brings the new address back into the link's state. Then it decouples
// the same unit.
void TestUidTool::couplesTheUnitOnTheLine()
{
    QFETCH(bool, switchOn);
    test::InProcessUnitLine line({"--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    LinkSession &link = line.session();
    link.setCommunicationSwitch(switchOn);
    // A listing has ended: nothing to wait for.
    link.serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
    // Without this flag the send would wait for a listing to end and miss the 1000 ms allowed
    // below.
    QVERIFY(line.runUntil([&] { return link.state().infDone; }, 5000));

    QByteArray wire;
    // Connected only after the listing, as the exact comparison of wire would fail on any byte of
    // the listing request.
    connect(&line.loopback(), &LoopbackLine::bytesArrived, this, [&](const QByteArray &b) { wire += b; });
    // Created after the switch is set, so the test's own change is not counted.
    QSignalSpy switchChanges(&link, &LinkSession::communicationSwitchChanged);
    RecordingMessages messages;
    UidTool tool(link);
    tool.setMessages(&messages);

    Sending task(tool, request(kUid, 127, "Y", 1));
    QVERIFY(line.runUntil([&] { return task.done(); }, 1000));
    QCOMPARE(task.sent(), QStringLiteral("<UID0A1B2C3D4E5F0001WDA1127Y001>"));
    // The send can be done before its bytes have crossed the line, so the closing '>' is waited
    // for separately.
    QVERIFY(line.runUntil([&] { return wire.endsWith('>'); }, 1000));
    // Direct: no lead-in, the checksum over the body.
    QCOMPARE(wire, QByteArray("<UID0A1B2C3D4E5F0001WDA1127Y001012>"));
    // The kept text is the one without the checksum; on the wire 012 stands between "Y001" and
    // '>'.
    QCOMPARE(link.state().rawCommandText, task.sent());
    QCOMPARE(messages.lines, (QStringList{uid::kWaitingText, uid::kSendingText}));
    QCOMPARE(messages.colour, MessageWindow::Colour::Yellow);
    // Shown once and hidden again by the end of the send.
    QCOMPARE(messages.timesShown, 1);
    QVERIFY(!messages.shown);
    QCOMPARE(link.communicationSwitch(), switchOn);
    // Off for the send only when it was on.
    QCOMPARE(switchChanges.size(), switchOn ? 2 : 0);

    // The unit took it and says so in its identity answer.
    QCOMPARE(line.state("rf-coupled"), QStringLiteral("1"));
    // The link's state follows only when the unit's answer has been decoded, later than the change
    // in the unit itself.
    QVERIFY(line.runUntil([&] { return link.state().uidSiteNr == 127; }, 1000));
    QCOMPARE(link.state().uidGroup, 'Y');
    QCOMPARE(link.state().uidIdNr, 1);
    QCOMPARE(link.state().uidRfCoupled, QStringLiteral("1"));

    // Same address with couple false. The 1000 ms limit also shows that the first send left
    // nothing new to wait for.
    Sending back(tool, request(kUid, 127, "Y", 1, false));
    QVERIFY(line.runUntil([&] { return back.done(); }, 1000));
    QVERIFY(line.runUntil([&] { return link.state().uidRfCoupled == u"0"; }, 1000));
    QCOMPARE(line.state("rf-coupled"), QStringLiteral("0"));
}

// Covers both ways out of the wait: the time limit, after which the frame is sent all the same,
// and a listing that ends.
void TestUidTool::waitsForTheListingToEnd()
{
    test::InProcessUnitLine line({"--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    LinkSession &link = line.session();
    QByteArray wire;
    connect(&line.loopback(), &LoopbackLine::bytesArrived, this, [&](const QByteArray &b) { wire += b; });
    UidTool tool(link);

    // No listing has ended since the start: wait for one, at most 10 s.
    QVERIFY(!link.state().infDone);
    Sending unanswered(tool, request(kUid, 3, "B", 4));
    // Not done after 9900 ms but done within the next 200 ms, which pins the limit to about 10 s.
    QVERIFY(!line.runUntil([&] { return unanswered.done(); }, 9900));
    QVERIFY(wire.isEmpty());
    QVERIFY(tool.isBusy());
    // A second click meanwhile sends nothing more.
    Sending second(tool, request(kUid, 3, "B", 4));
    // Done without running the line any further: a busy tool turns the request down before its
    // first wait, with an empty result.
    QVERIFY(second.done());
    QVERIFY(second.sent().isEmpty());
    QVERIFY(line.runUntil([&] { return unanswered.done(); }, 200));
    QVERIFY(line.runUntil([&] { return wire.endsWith('>'); }, 1000));
    QVERIFY(wire.startsWith("<UID0A1B2C3D4E5F0001WDA1003B004"));

    // A listing that ends lets it go at once.
    wire.clear();
    // Gives the third send something to wait for; with the flag set it would go out at once.
    link.state().infDone = false;
    Sending afterListing(tool, request(kUid, 3, "B", 4));
    QVERIFY(!line.runUntil([&] { return afterListing.done(); }, 300));
    link.serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
    // 5000 ms on top of the 300 ms above stays well under the 10 s limit, so only the end of the
    // listing can have released the send.
    QVERIFY(line.runUntil([&] { return afterListing.done(); }, 5000));
    QVERIFY(link.state().infDone);
    // wire now holds the listing request as well, so a closing '>' alone would not prove that the
    // coupling frame has arrived.
    QVERIFY(line.runUntil([&] { return wire.contains("<UID") && wire.endsWith('>'); }, 1000));
    const int frameStart = wire.indexOf("<UID");
    QVERIFY(frameStart >= 0);
    // Nothing of the listing request is sent after the coupling frame.
    QVERIFY(wire.indexOf("INF", frameStart) < 0);
}

void TestUidTool::refusedRequestSendsNothing_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("site");
    QTest::addColumn<bool>("toldWhy");
    // A uid that is too short is refused without a word, while a site of 200 brings up a red
    // message that stays on show.
    QTest::newRow("15-character uid") << kUid.left(15) << 1 << false;
    QTest::newRow("site out of range") << kUid << 200 << true;
}

void TestUidTool::refusedRequestSendsNothing()
{
    QFETCH(QString, uid);
    QFETCH(int, site);
    QFETCH(bool, toldWhy);
    test::InProcessUnitLine line({"--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    LinkSession &link = line.session();
    // Takes the wait out of play: silence on the line must come from the refusal, not from a send
    // still waiting for a listing.
    link.state().infDone = true;
    QByteArray wire;
    connect(&line.loopback(), &LoopbackLine::bytesArrived, this, [&](const QByteArray &b) { wire += b; });
    QSignalSpy switchChanges(&link, &LinkSession::communicationSwitchChanged);
    RecordingMessages messages;
    UidTool tool(link);
    tool.setMessages(&messages);

    Sending task(tool, request(uid, site, "A", 1));
    // The condition never holds, so this simply lets the line run for 500 ms, time enough for a
    // wrongly sent frame to appear.
    line.runUntil([] { return false; }, 500);
    QVERIFY(task.done());
    QVERIFY(task.sent().isEmpty());
    QVERIFY(wire.isEmpty());
    QVERIFY(link.state().rawCommandText.isEmpty());
    // The refusal comes before polling is touched, so the switch does not even go off and on
    // again.
    QCOMPARE(switchChanges.size(), 0);
    QCOMPARE(messages.shown, toldWhy);
    if (toldWhy)
        QCOMPARE(messages.colour, MessageWindow::Colour::Red);
}

void TestUidTool::toolGoingAwayWhileWaitingSendsNothing()
{
    test::InProcessUnitLine line({"--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    LinkSession &link = line.session();
    QByteArray wire;
    connect(&line.loopback(), &LoopbackLine::bytesArrived, this, [&](const QByteArray &b) { wire += b; });
    // Held by pointer so that the tool can be destroyed in the middle of a send.
    auto tool = std::make_unique<UidTool>(link);
    Sending task(*tool, request(kUid, 3, "B", 4));
    QVERIFY(!line.runUntil([&] { return task.done(); }, 2000));
    // Polling is already off during the wait, so a tool that goes away must not leave it off; the
    // last check of this test looks for that.
    QVERIFY(!link.communicationSwitch());
    tool.reset();
    // With the 2000 ms before, this passes the 10 s limit, the moment at which a surviving send
    // would put its frame on the line.
    line.runUntil([] { return false; }, 10000);
    QVERIFY(task.done());
    QVERIFY(task.sent().isEmpty());
    QVERIFY(wire.isEmpty());
    QVERIFY(link.communicationSwitch());
}

void TestUidTool::windowFilledByRfAndSendsItsFields()
{
    test::InProcessUnitLine line({"--uid-broadcast", "0"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    LinkSession &link = line.session();
    TUID window(link);
    QCOMPARE(window.windowTitle(), QStringLiteral("Set site,group,ID "));
    QCOMPARE(window.devCoupled->text(), QStringLiteral("N/A"));
    QCOMPARE(window.nGroupNr->currentText(), QStringLiteral("A"));
    // One entry for each letter from A to Y, the same range that the check accepts.
    QCOMPARE(window.nGroupNr->count(), 25);

    // The unit's identity answer, as decoded.
    link.serial().SendFrame(QStringLiteral("<PCU999MXC999ZUID>"));
    QVERIFY(line.runUntil([&] { return link.state().uid == kUid; }, 2000));
    // Set by hand to values that differ from the window's starting ones, so the fields below can
    // only show them if the fill took place.
    link.state().uidSiteNr = 9;
    link.state().uidGroup = 'K';
    link.state().uidIdNr = 77;

    // Five characters are too few, as in the fill test: the window stays hidden and its fields
    // untouched.
    window.BitBtn17Click(QStringLiteral("0A1B2"));
    QVERIFY(!window.isVisible());
    QVERIFY(window.dspUID->text().isEmpty());
    window.BitBtn17Click(kUid);
    QVERIFY(window.isVisible());
    QCOMPARE(window.dspUID->text(), kUid);
    QCOMPARE(window.nSiteNr->value(), 9);
    QCOMPARE(window.nGroupNr->currentText(), QStringLiteral("K"));
    QCOMPARE(window.nIDNr->value(), 77);

    window.showRfCoupled(QStringLiteral("1"));
    QCOMPARE(window.devCoupled->text(), QStringLiteral("1"));

    // Lets the click send at once; otherwise the wait for a listing would outlast the 2000 ms
    // given below.
    link.state().infDone = true;
    QByteArray wire;
    connect(&line.loopback(), &LoopbackLine::bytesArrived, this, [&](const QByteArray &b) { wire += b; });
    // Differs from the 9 in the link's state, so the 127 in the frame proves that the field is
    // what gets sent. The 0 after "WDA" makes this a decoupling: 0, 127, K, 077.
    window.nSiteNr->setValue(127);
    window.BitBtn2->click();
    QVERIFY(line.runUntil([&] { return wire.endsWith('>'); }, 2000));
    QVERIFY(wire.startsWith("<UID0A1B2C3D4E5F0001WDA0127K077"));
}

// TUID is a widget and needs a full QApplication, which the guiless main does not create.
QTEST_MAIN(TestUidTool)
#include "tst_uidtool.moc"

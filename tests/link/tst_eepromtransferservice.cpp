// The EEPROM transfers with the three callers' parameters (production line, board stations, settings
// editor), against the simulated unit on the in-process line and the test clock: an acknowledged write, a
// lost acknowledgement, a lost and a garbled entry of the read-back, STOP in each wait and the caller gone.

#include "common/Clock.h"
#include "link/EepromTransfer.h"
#include "link/LinkSession.h"
#include "support/UnitLine.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace vc;
using End = EepromTransfer::WriteResult::End;
using ReadEnd = EepromListing::End;

namespace {

// Runs EEPROM writes and read-backs as coroutines against a simulated unit, one data row per
// caller and fault, and checks the result, the unit's contents, the sent texts and the program
// time. Each test calls start() first, which replaces the line and empties the shared list of sent
// texts. It then hands a transfer to keep() and drives the line until the optional result fills.
// The caller picks the options and the compare policy, so a row differs from its neighbours only
// in those rules. Stopping, losing the caller and closing the session are tested by holding a
// transfer in a known wait first.
enum class Caller { Production, Station, Editor };

const char *name(Caller c)
{
    return c == Caller::Production ? "production" : c == Caller::Station ? "station" : "editor";
}

// Editor leaves the switch by break and shares the final return, so every path returns a value.
// Production's 60000 is the limit for the whole set, which writes() can replace for a single row.
EepromTransfer::WriteOptions writeOptions(Caller c)
{
    switch (c) {
    case Caller::Production: return EepromTransfer::WriteOptions::production(60000);
    case Caller::Station: return EepromTransfer::WriteOptions::station();
    case Caller::Editor: break;
    }
    return EepromTransfer::WriteOptions::editor();
}

EepromTransfer::ReadOptions readOptions(Caller c)
{
    switch (c) {
    case Caller::Production: return EepromTransfer::ReadOptions::production(30000);
    case Caller::Station: return EepromTransfer::ReadOptions::station(30000);
    case Caller::Editor: break;
    }
    return EepromTransfer::ReadOptions::editor();
}

ComparePolicy policy(Caller c)
{
    switch (c) {
    case Caller::Production: return ComparePolicy::production();
    case Caller::Station: return ComparePolicy::station();
    case Caller::Editor: break;
    }
    return ComparePolicy::editor();
}

// Where a transfer is held when STOP comes or its caller goes.
enum class Wait { Acknowledgement, Pause, Request, Listing };

// The planned writes: 10 = 5, 11 = 6, 12 = 7.
std::optional<double> planned(int address)
{
    // An empty optional means nothing is planned for the address, so a set consists of 10, 11 and
    // 12 only. The values differ from one another and from the 255 the unit holds where no write
    // took effect.
    if (address < 10 || address > 12)
        return std::nullopt;
    return address - 5;
}

// Bridges a coroutine to a plain test function: the optional stays empty while the transfer waits
// and is filled when it ends, so has_value() means finished. The task is taken by value and so
// lives in this coroutine's own frame. The optional is held by reference and must still exist when
// the transfer ends. Callers drop the returned task, which does not cancel the coroutine.
template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T> &out)
{
    out = co_await std::move(task);
}

} // namespace

// Lets addColumn and QFETCH carry these enums in data rows. The macro has to stand outside every
// namespace, hence its place after the unnamed one closes.
Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(EepromTransfer::WriteResult::End)
Q_DECLARE_METATYPE(EepromListing::End)

class TestEepromTransferService : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::InProcessUnitLine> m_line;
    QStringList m_sent; // every text written on the line

    // Gives a test a fresh unit, session and clock, with the row's simulator arguments added to
    // the common ones. It returns false when the simulator does not run, so callers wrap it in
    // QVERIFY before touching the session.
    bool start(const QStringList &args)
    {
        m_sent.clear();
        m_line = std::make_unique<test::InProcessUnitLine>(
            QStringList{"--baud", "0", "--uid-broadcast", "0"} + args);
        if (!m_line->isRunning())
            return false;
        // Connected only after the line is up, so the record covers what is written from here on.
        // Tests rely on that when they take the first recorded text as the transfer's own.
        connect(&session().serial(), &LineTransport::comMemoLine, this, [this](const QString &l) { m_sent << l; });
        // As after the unit's first answers: the editor addresses the unit that answered last.
        DeviceState &s = session().state();
        // Address 1 is what turns the editor's frames into MXC001, while production and the
        // stations send MXC999 whatever the state holds.
        s.lastSourceAddress = 1;
        s.currentAddress = 1;
        s.frameKindChar = 'Z';
        return true;
    }
    LinkSession &session() { return m_line->session(); }
    ManualClock &clock() { return m_line->clock(); }
    // Counts the recorded texts that contain the command anywhere, so each resend counts again and
    // the text around the command does not matter.
    int sent(const QString &command) const { return int(m_sent.filter(command).size()); }
    void addCallerRows(const std::function<void(Caller, const QByteArray &)> &add)
    {
        for (const Caller c : {Caller::Production, Caller::Station, Caller::Editor})
            add(c, QByteArray(name(c)));
    }

private Q_SLOTS:
    // Qt Test calls this after every data row, also when a QVERIFY has left the test early, so no
    // unit or session carries over into the next row.
    void cleanup() { m_line.reset(); }

    void writes_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<End>("end");
        QTest::addColumn<QString>("held"); // what the unit holds at 10, 11, 12 afterwards
        QTest::addColumn<qint64>("minMs"); // program time the set took
        QTest::addColumn<qint64>("maxMs");
        QTest::addColumn<QString>("firstFrame");
        QTest::addColumn<qint64>("limitMs"); // the whole set's; -1: the caller's own
        // The unit neither acknowledges nor stores a write to 11, so 11 still reads 255
        // afterwards. What 12 reads then shows whether the set went on.
        const QStringList lost{"--unanswered-address", "11"};
        // The acknowledgement comes at once; the stations pause 100 ms after every address.
        QTest::newRow("production: acknowledged") << Caller::Production << QStringList() << End::Written << "5 6 7"
                                                  << qint64(0) << qint64(50) << "PCU999MXC999ZWEE010005" << qint64(-1);
        QTest::newRow("station: acknowledged") << Caller::Station << QStringList() << End::Written << "5 6 7"
                                               << qint64(300) << qint64(350) << "PCU999MXC999ZWEE010005" << qint64(-1);
        QTest::newRow("editor: acknowledged") << Caller::Editor << QStringList() << End::Written << "5 6 7"
                                              << qint64(0) << qint64(50) << "PCU999MXC001ZWEE010005" << qint64(-1);
        // A lost acknowledgement costs its 7 s; production goes on to the next address, the others stop there.
        QTest::newRow("production: lost acknowledgement")
            << Caller::Production << lost << End::Written << "5 255 7" << qint64(7000) << qint64(7200)
            << "PCU999MXC999ZWEE010005" << qint64(-1);
        // The least time is 100 ms pause after 10, 7000 ms waiting for 11 and 100 ms pause after
        // 11, which makes 7200. The pause therefore follows an unanswered address too, before the
        // set ends.
        QTest::newRow("station: lost acknowledgement") << Caller::Station << lost << End::Unanswered << "5 255 255"
                                                       << qint64(7200) << qint64(7400) << "PCU999MXC999ZWEE010005" << qint64(-1);
        QTest::newRow("editor: lost acknowledgement") << Caller::Editor << lost << End::Unanswered << "5 255 255"
                                                      << qint64(7000) << qint64(7400) << "PCU999MXC001ZWEE010005" << qint64(-1);
        // Production's limit is for the whole set: a lost acknowledgement past it fails the set.
        QTest::newRow("production: past the limit")
            << Caller::Production << lost << End::TimeUp << "5 255 255" << qint64(7000) << qint64(7200)
            << "PCU999MXC999ZWEE010005" << qint64(5000);
    }
    void writes()
    {
        QFETCH(Caller, caller);
        QFETCH(QStringList, simArgs);
        QFETCH(End, end);
        QFETCH(QString, held);
        QFETCH(qint64, minMs);
        QFETCH(qint64, maxMs);
        QFETCH(QString, firstFrame);
        QFETCH(qint64, limitMs);
        QVERIFY(start(simArgs));
        EepromTransfer::WriteOptions options = writeOptions(caller);
        // A row with -1 keeps the caller's own limit; zero or more replaces it.
        if (limitMs >= 0)
            options.limitMs = limitMs;
        QList<int> sending, done, unanswered;
        options.sending = [&](int a, double, const QString &) { sending << a; };
        options.done = [&](int a, bool ok) {
            done << a;
            if (!ok)
                unanswered << a;
        };
        OpScope scope;
        std::optional<EepromTransfer::WriteResult> result;
        // Read from the test clock, so the measured time is program time and a slow machine cannot
        // push a row out of its range.
        const qint64 from = clock().nowMs();
        keep(session().eeprom().write(100, planned, options, scope.token()), result);
        QVERIFY(m_line->runUntil([&] { return result.has_value(); }, 60000));
        const qint64 took = clock().nowMs() - from;

        QCOMPARE(result->end, end);
        QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
        QStringList unit;
        // Asks the simulated unit itself, not the tool's image of it, so a write counts only if it
        // arrived. section(' ', 2) drops the first two words of the reply and leaves the value.
        for (int a : {10, 11, 12})
            unit << m_line->command(QStringLiteral("get eeprom %1").arg(a)).section(' ', 2);
        QCOMPARE(unit.join(' '), held);
        // Each address goes out until answered, in address order, and nothing after the one that ended the set.
        const QStringList writes = m_sent.filter("WEE");
        QVERIFY(writes.first().contains(firstFrame));
        // An address is announced once however often it is resent, and every announced address is
        // also reported done, the unanswered one included. In the station's lost row both lists
        // are 10, 11 and the count is 2.
        QCOMPARE(sending.size(), result->sent);
        QCOMPARE(sending, done);
        if (end == End::Unanswered) {
            QCOMPARE(result->unansweredAddress, 11);
            QCOMPARE(sent("WEE012"), 0);
        }
        // Depends on the simulator arguments and not on the end, because production reports 11 as
        // unanswered and still ends as Written.
        QCOMPARE(unanswered, simArgs.isEmpty() ? QList<int>() : QList<int>{11});
        // No acknowledgement may stay awaited after the set, not even the one that never came.
        QCOMPARE(session().state().writeAckPending, 0);
    }

    void reads_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QList<int>>("listed"); // the differences shown, newest first
        QTest::addColumn<QString>("request");
        addCallerRows([](Caller c, const QByteArray &n) {
            const QString request = c == Caller::Editor ? "PCU999MXC001ZPEE" : "PCU999MXC999ZPEE";
            // Production and the stations let one address differ; the editor none.
            const bool oneDiffers = c != Caller::Editor;
            QTest::newRow(n + ": whole listing") << c << QStringList() << true << QList<int>() << request;
            // A lost entry does not make the read fail: it ends Complete and the gap becomes one
            // difference at 20. Production and the stations pass with it, the editor does not.
            QTest::newRow(n + ": entry lost") << c << QStringList{"--lose-eeprom", "20"} << oneDiffers
                                              << QList<int>{20} << request;
            QTest::newRow(n + ": bad checksum") << c << QStringList{"--garble-eeprom", "20"} << oneDiffers
                                                << QList<int>{20} << request;
            // Two differences exceed what any of the callers lets through. The later address 30
            // comes first in the expected list because the newest is shown first.
            QTest::newRow(n + ": two lost") << c << QStringList{"--lose-eeprom", "20,30"} << false
                                            << QList<int>{30, 20} << request;
        });
    }
    void reads()
    {
        QFETCH(Caller, caller);
        QFETCH(QStringList, simArgs);
        QFETCH(bool, passes);
        QFETCH(QList<int>, listed);
        QFETCH(QString, request);
        QVERIFY(start(simArgs));
        m_line->command("set eeprom 20 42");
        m_line->command("set eeprom 30 43");
        // The tool's image holds what an earlier read brought: it must not pass for what this read lost.
        UnitRecord &unit = session().state().units[1];
        unit.eeprom[20] = 42;
        unit.eeprom[30] = 43;
        // Marks every address as already read, so the test fails if old marks are taken for
        // entries of this listing.
        unit.eepromRead.fill(1);
        std::array<int, kListingSize> plan;
        // 255 is what the unit holds at addresses nobody has set, so 20 and 30 are the only ones
        // that need a value of their own.
        plan.fill(255);
        plan[20] = 42;
        plan[30] = 43;

        OpScope scope;
        std::optional<EepromListing> listing;
        keep(session().eeprom().readListing(readOptions(caller), scope.token()), listing);
        QVERIFY(m_line->runUntil([&] { return listing.has_value(); }, 60000));
        QCOMPARE(listing->end, ReadEnd::Complete);
        QCOMPARE(listing->address, 1);
        // One request is enough even with entries missing: once the listing has run to its end,
        // gaps are left to the comparison and not asked for again.
        QCOMPARE(m_sent.filter("PEE").size(), 1);
        QVERIFY(m_sent.first().contains(request));
        for (int a : {20, 30})
            QCOMPARE(listing->arrived[size_t(a)] != 0, !listed.contains(a));
        QCOMPARE(session().state().eepromDumpActive, 0);

        const ListingComparison c = compareListing(plan, listing->values, listing->arrived, policy(caller));
        QCOMPARE(c.passed, passes);
        QList<int> shown;
        for (const auto &v : c.listedNewestFirst())
            shown << v.address;
        QCOMPARE(shown, listed);
    }

    // The rules for the unit's own address 0, the stamp address 254 and values that are not whole.
    void comparePolicies_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<int>("address");
        QTest::addColumn<float>("held");
        QTest::addColumn<int>("planned");
        QTest::addColumn<bool>("agrees");
        QTest::addColumn<bool>("listed");
        addCallerRows([](Caller c, const QByteArray &n) {
            const bool editor = c == Caller::Editor;
            QTest::newRow(n + ": address 0") << c << 0 << 9.0f << 3 << !editor << editor;
            QTest::newRow(n + ": 254 set") << c << 254 << 9.0f << 3 << !editor << editor;
            // Agreeing and being listed are separate: with the station, an erased 254 counts as a
            // difference but is not shown.
            QTest::newRow(n + ": 254 erased") << c << 254 << 255.0f << 3 << false << (c != Caller::Station);
            // Held 12.5 against planned 12 agrees for the station alone; the other two count it
            // and list it.
            QTest::newRow(n + ": not whole") << c << 17 << 12.5f << 12 << (c == Caller::Station)
                                             << (c != Caller::Station);
        });
    }
    void comparePolicies()
    {
        QFETCH(Caller, caller);
        QFETCH(int, address);
        QFETCH(float, held);
        QFETCH(int, planned);
        QFETCH(bool, agrees);
        QFETCH(bool, listed);
        std::array<int, kListingSize> plan;
        // Every other address holds 1, is planned as 1 and has arrived, so only the address under
        // test can differ and the count must be 0 or 1.
        plan.fill(1);
        std::array<float, kListingSize> values;
        values.fill(1.0f);
        std::array<quint8, kListingSize> arrived;
        arrived.fill(1);
        plan[size_t(address)] = planned;
        values[size_t(address)] = held;
        const ListingComparison c = compareListing(plan, values, arrived, policy(caller));
        QCOMPARE(c.verdicts.size(), kListingSize);
        QCOMPARE(c.verdicts[address].agrees, agrees);
        QCOMPARE(c.verdicts[address].listed, listed);
        QCOMPARE(c.differing, agrees ? 0 : 1);
    }

    void stopInEachWait_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<bool>("callerGone");
        for (const bool gone : {false, true}) {
            addCallerRows([gone](Caller c, const QByteArray &name) {
                const QByteArray n = name + (gone ? ": caller gone in " : ": STOP in ");
                QTest::newRow(n + "acknowledgement") << c << Wait::Acknowledgement << gone;
                // Only the station's options pause between addresses, so the other callers have no
                // such wait to be held in.
                if (c == Caller::Station)
                    QTest::newRow(n + "pause") << c << Wait::Pause << gone;
                QTest::newRow(n + "request") << c << Wait::Request << gone;
                QTest::newRow(n + "listing") << c << Wait::Listing << gone;
            });
        }
    }
    void stopInEachWait()
    {
        QFETCH(Caller, caller);
        QFETCH(Wait, wait);
        QFETCH(bool, callerGone);
        // Each argument makes the unit fall silent at the point to be tested. The pause needs
        // none, since it follows a normal acknowledgement.
        const QStringList hold = wait == Wait::Acknowledgement ? QStringList{"--unanswered-address", "11"}
                                 : wait == Wait::Request       ? QStringList{"--ignore", "PEE"}
                                 : wait == Wait::Listing       ? QStringList{"--listing-cut", "500"}
                                                               : QStringList();
        QVERIFY(start(hold));
        // Held by pointer so that the test can destroy it while the transfer is still waiting, as
        // a departing caller would.
        auto scope = std::make_unique<OpScope>();
        int callbacks = 0;
        bool reached = false;
        std::optional<EepromTransfer::WriteResult> written;
        std::optional<EepromListing> listing;
        if (wait == Wait::Acknowledgement || wait == Wait::Pause) {
            EepromTransfer::WriteOptions options = writeOptions(caller);
            options.sending = [&](int, double, const QString &) { ++callbacks; };
            options.done = [&](int, bool) {
                ++callbacks;
                reached = true;
            };
            keep(session().eeprom().write(100, planned, options, scope->token()), written);
            // Held at 11's acknowledgement (resent meanwhile), or in the pause after 10's.
            QVERIFY(m_line->runUntil([&] { return wait == Wait::Pause ? reached : sent("WEE011") >= 3; }, 20000));
        } else {
            EepromTransfer::ReadOptions options = readOptions(caller);
            options.sending = [&](const QString &) { ++callbacks; };
            options.roundStarts = [&](int) { ++callbacks; };
            options.answered = [&] { ++callbacks; };
            keep(session().eeprom().readListing(options, scope->token()), listing);
            const DeviceState &s = session().state();
            QVERIFY(m_line->runUntil([&] { return wait == Wait::Request ? sent("PEE") >= 2 : s.eepromLastIndex == 500; },
                                     20000));
            // The condition is never true, so the full time passes. This takes the transfer well
            // into the silence after the second request or after entry 500, and the next check
            // shows it has not given up by itself.
            m_line->runUntil([] { return false; }, 1500);
        }
        QVERIFY(!written && !listing);
        const int callbacksBefore = callbacks;
        const qsizetype sentBefore = m_sent.size();

        if (callerGone) {
            // Destroying the scope must end the transfer before reset() returns, which is why the
            // line is not run before the result is checked. stop() below is given a short run to
            // take effect.
            scope.reset();
            // Ended before the caller's other members go: nothing of it is left to resume later.
            QVERIFY(written || listing);
        } else {
            scope->stop();
            QVERIFY(m_line->runUntil([&] { return written || listing; }, 10));
        }
        // The transfer that was not started has no result, so it is replaced by the expected value
        // and only the started one is really compared.
        QCOMPARE(written ? written->end : End::Stopped, End::Stopped);
        QCOMPARE(listing ? listing->end : ReadEnd::Stopped, ReadEnd::Stopped);
        // Runs far beyond the 7 s an acknowledgement may take, so a resend or timeout left behind
        // would show up as another sent text, callback or pending wait.
        m_line->runUntil([] { return false; }, 60000);
        QCOMPARE(m_sent.size(), sentBefore);
        QCOMPARE(callbacks, callbacksBefore);
        QCOMPARE(session().eeprom().pendingWaits(), 0);
        QCOMPARE(session().commands().pendingWaits(), 0);
    }

    // The session closing under a transfer (the program ends) ends it without touching the session.
    void sessionGone_data()
    {
        QTest::addColumn<Caller>("caller");
        addCallerRows([](Caller c, const QByteArray &n) { QTest::newRow(n) << c; });
    }
    void sessionGone()
    {
        QFETCH(Caller, caller);
        QVERIFY(start({"--listing-cut", "500"}));
        OpScope scope;
        std::optional<EepromListing> listing;
        keep(session().eeprom().readListing(readOptions(caller), scope.token()), listing);
        const DeviceState &s = session().state();
        QVERIFY(m_line->runUntil([&] { return s.eepromLastIndex == 500; }, 20000));
        // Destroys the session and its clock while the scope still lives. The result must be there
        // when reset() returns, as nothing is left to drive the transfer, and the state reference
        // taken above must not be used from here on.
        m_line.reset();
        QVERIFY(listing.has_value());
        // The same closing is reported by the caller's own rule: the editor gets Incomplete, the
        // other two get Stopped.
        QCOMPARE(listing->end, caller == Caller::Editor ? ReadEnd::Incomplete : ReadEnd::Stopped);
    }
};

QTEST_GUILESS_MAIN(TestEepromTransferService)
#include "tst_eepromtransferservice.moc"

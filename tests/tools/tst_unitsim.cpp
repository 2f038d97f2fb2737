// The unit simulator seen from the line: a plain file descriptor on its pseudo-terminal, the link's own
// frame assembler and decoder on the receiving side, so every answer is checked the way the tool takes it.

#include "link/DeviceState.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "support/UnitFrames.h"
#include "support/UnitSim.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <set>

using vc::test::UnitSim;

namespace {

// The tool's side of the line, reduced to what these tests need.
class Client
{
public:
    // The decoder fills state, which is declared before it and so is constructed first and
    // destroyed last. The tests read their results from there.
    explicit Client(const QString &path) : m_decoder(state)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal;
        // O_NONBLOCK lets readUntil() do its waiting in poll(), where the time is bounded.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The text is kept before it is decoded, so a test can look at frames that change nothing
        // in state. The handler captures this, so a Client has to stay where it was constructed.
        m_assembler.setFrameHandler([this](const QByteArray &text) {
            frames << text;
            m_decoder.ParseFrame(text);
        });
        QObject::connect(&m_decoder, &vc::FrameDecoder::comInfoLine,
                         [this](const QString &line) { infoLines << line; });
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }
    vc::FrameDecoder &decoder() { return m_decoder; }

    // A command as the tool's SendFrame puts it on the line: "<PCU999MXC999ZINF009>" gets lead-in and checksum.
    void send(const QByteArray &callerText) { sendRaw(vc::frame::buildSendFrame(callerText)); }
    // A short write counts as a failure too. QCOMPARE returns from this function only, so the
    // calling test goes on although it is already marked as failed.
    void sendRaw(const QByteArray &bytes) { QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }

    // Reads and decodes until done() holds or timeoutMs of real time pass; returns done().
    bool readUntil(const std::function<bool()> &done, int timeoutMs)
    {
        // done() is asked first, so a condition that already holds returns without reading. One
        // read may complete several frames or none; the assembler keeps a partial frame for the
        // next round, and done() is asked again only after the whole chunk has been decoded.
        const QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            // A poll that timed out or was interrupted goes back to the loop condition, which
            // decides whether time is left.
            if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                m_assembler.feed(QByteArrayView(buf, n));
        }
        return done();
    }
    // The condition never holds, so the full time is used. Tests need that to show that no answer
    // came.
    void readFor(int ms) { readUntil([] { return false; }, ms); }

    int countFrames(const QByteArray &part) const
    {
        return int(std::count_if(frames.cbegin(), frames.cend(), [&](const QByteArray &f) { return f.contains(part); }));
    }
    bool crcErrors() const { return infoLines.contains(QStringLiteral("error : CRC bad")); }

    vc::DeviceState state;
    QList<QByteArray> frames;
    QStringList infoLines;

private:
    int m_fd = -1;
    vc::FrameAssembler m_assembler;
    vc::FrameDecoder m_decoder;
};

// The body of an answer frame from its text (lead-in and checksum cut off).
QByteArray bodyOf(const QByteArray &text)
{
    // Characters 2 to 4 tell the two forms apart: "00999MXC007..." has "999" there and loses its
    // first five characters, while "MXC007..." has "C00" and loses none. The text must hold at
    // least the three checksum characters after that.
    const QByteArray number = text.mid(2, 3);
    const bool leadIn = number.size() == 3 && std::all_of(number.cbegin(), number.cend(), [](char ch) {
        return ch >= '0' && ch <= '9';
    });
    return text.mid(leadIn ? 5 : 0).chopped(3);
}

// Index 10 and value 43 give "PCU999MXC999ZWEE010043". Both have to lie between 0 and 999, since
// three() pads short numbers but does not shorten long ones.
QByteArray eepromLine(int index, int value)
{
    return "PCU999MXC999ZWEE" + vc::test::three(index) + vc::test::three(value);
}

// A macro rather than a function, because QVERIFY2 has to return from the test itself and sim has
// to live until the end of that test.
#define START_SIM(sim, ...)                                                                                       \
    UnitSim sim(__VA_ARGS__);                                                                                    \
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()))

} // namespace

// Each test starts a simulator of its own, so frame counts, EEPROM contents and faults do not
// carry over from one test to the next. A test sends frames through a Client, then compares what
// the decoder put into state with what the simulator reports through its console.
class TestUnitSim : public QObject
{
    Q_OBJECT

private:
    // Asks for the whole EEPROM and waits for the end of the listing.
    static bool readEeprom(Client &c)
    {
        // Cleared before the request, or the flag of an earlier listing would end the wait at
        // once.
        c.state.eepromDumpDone = 0;
        c.send("<PCU999MXC999ZPEE>");
        const bool ok = c.readUntil([&] { return c.state.eepromDumpDone == 1; }, 10000);
        if (!ok)
            qWarning() << c.frames.size() << c.frames.mid(c.frames.size() - 3) << c.infoLines.mid(0, 10);
        return ok;
    }
    static bool write(Client &c, int index, int value)
    {
        // Cleared for the same reason as in readEeprom(). A true result means that the unit
        // acknowledged the write, not that it stored the value; stuckAddress() depends on that
        // difference.
        c.state.answerReceived = false;
        c.send('<' + eepromLine(index, value) + '>');
        return c.readUntil([&] { return c.state.answerReceived; }, 3000);
    }

private Q_SLOTS:
    void infoListing_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("leadInPresent");
        QTest::newRow("with lead-in") << QStringList() << 2;
        QTest::newRow("without lead-in") << QStringList{QStringLiteral("--no-lead-in")} << 1;
    }
    void infoListing()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, leadInPresent);
        START_SIM(sim, QStringList{"--baud", "0", "--address", "7", "--firmware", "2.3", "--mode-switch", "5"} + extra);
        Client c(sim.portPath());
        QVERIFY(c.isOpen());

        c.send("<PCU999MXC999ZINF009>");
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));

        QVERIFY2(!c.crcErrors(), qPrintable(c.infoLines.join('\n')));
        QCOMPARE(c.state.currentAddress, 7);
        QCOMPARE(c.state.leadInPresent, leadInPresent);
        if (leadInPresent == 2)
            QCOMPARE(c.state.leadInNumber, 7);
        // Indexes rise, the listing ends with 99, and every index the tool keeps is in it.
        std::set<int> seen;
        // Starting at -1 lets index 0 pass, and the strict comparison below refuses repeated
        // indexes as well as falling ones.
        int last = -1;
        for (const QByteArray &f : c.frames) {
            const QByteArray body = bodyOf(f);
            QVERIFY2(body.startsWith("MXC007PCU999ZINF"), f.constData());
            // "MXC007PCU999ZINF" is 16 characters long, so the three digits of the index start at
            // position 16.
            const int index = body.mid(16, 3).toInt();
            QVERIFY2(index > last, f.constData());
            last = index;
            seen.insert(index);
        }
        QCOMPARE(last, 99);
        // Indexes of kind None may be absent from the listing. Index 99 is not in the loop because
        // the check above already covers it.
        for (int i = 0; i < 99; ++i)
            if (vc::UnitRecord::indexKind(i) != vc::UnitRecord::CellKind::None)
                QVERIFY2(seen.count(i), qPrintable(QString::number(i)));

        const vc::UnitRecord &u = c.state.units[7];
        QCOMPARE(u.value(0), 2.3f);  // firmware
        QCOMPARE(u.value(29), 5.0);  // mode switch
        QCOMPARE(u.value(28), 2.0);  // normal operation
        QVERIFY(u.value(1) > 5 && u.value(1) < 90); // a water temperature
    }

    void eepromWriteReadBack()
    {
        QTemporaryFile table(QDir::tempPath() + "/unitsim_XXXXXX.dbi");
        QVERIFY(table.open());
        table.write("[EEPROMDATA]\r\n000=0000.0\r\n010=0042.0\r\n011=0007.9\r\n1000=0000.0\r\n");
        // Closing flushes the table so that the simulator process can read all of it. The file
        // stays on disk until table goes out of scope.
        table.close();
        START_SIM(sim, {"--baud", "0", "--eeprom", table.fileName()});
        Client c(sim.portPath());

        QVERIFY(write(c, 246, 3));
        QVERIFY(c.frames.contains("OK"));
        QVERIFY(write(c, 10, 43));
        // The highest index, which is also the last line of the listing checked below.
        QVERIFY(write(c, 999, 12));
        QVERIFY(readEeprom(c));

        // One frame for each index from 000 to 999. In the last one the index is followed by the
        // value without padding: 999 and 12 make "PEE99912".
        QCOMPARE(c.countFrames("ZPEE"), 1000);
        QVERIFY(bodyOf(c.frames.last()).endsWith("PEE99912"));
        const auto &e = c.state.units[1].eeprom;
        QCOMPARE(e[246], 3.0f);
        QCOMPARE(e[10], 43.0f); // written over the start value
        QCOMPARE(e[11], 7.0f);  // start value, cut to a whole number
        QCOMPARE(e[0], 0.0f);
        QCOMPARE(e[500], 255.0f); // erased
        QCOMPARE(sim.command("get eeprom 246"), QStringLiteral("EEPROM 246 3"));
        QCOMPARE(sim.received("WEE"), 3);
        QCOMPARE(sim.received("PEE"), 1);
    }

    // A value beyond a whole number's range is kept at the limit, not wrapped to the other end.
    void writtenValueOutOfRangeSaturates()
    {
        START_SIM(sim, {"--baud", "0"});
        Client c(sim.portPath());
        // Written out by hand because eepromLine() takes whole numbers only. The first three
        // digits are the index, so "0101e20" means index 10 and value 1e20, far above the limit of
        // 2147483647.
        c.send("<PCU999MXC999ZWEE0101e20>");
        QVERIFY(c.readUntil([&] { return c.state.answerReceived; }, 3000));
        QCOMPARE(sim.command("get eeprom 10"), QStringLiteral("EEPROM 10 2147483647"));
    }

    void stuckAddress()
    {
        START_SIM(sim, {"--baud", "0", "--stuck-address", "20,21"});
        Client c(sim.portPath());
        QCOMPARE(sim.command("stuck 30"), QStringLiteral("OK"));
        // The console can still set a stuck address. That gives index 30 a value of its own, 4,
        // which shows that the later write of 9 over the line changed nothing.
        QCOMPARE(sim.command("set eeprom 30 4"), QStringLiteral("OK"));

        for (int i : {20, 21, 22, 30})
            QVERIFY2(write(c, i, 9), qPrintable(QString::number(i))); // acknowledged all the same
        QVERIFY(readEeprom(c));
        const auto &e = c.state.units[1].eeprom;
        QCOMPARE(e[20], 255.0f);
        QCOMPARE(e[21], 255.0f);
        // Index 22 is not stuck and takes the 9, so the 255 at its neighbours comes from the fault
        // and not from writes that fail in general.
        QCOMPARE(e[22], 9.0f);
        QCOMPARE(e[30], 4.0f);

        QCOMPARE(sim.command("unstuck 20"), QStringLiteral("OK"));
        QVERIFY(write(c, 20, 9));
        QCOMPARE(sim.command("get eeprom 20"), QStringLiteral("EEPROM 20 9"));
    }

    void silentUnitStillCounts()
    {
        START_SIM(sim, {"--baud", "0", "--silent"});
        Client c(sim.portPath());
        c.send("<PCU999MXC999ZINF009>");
        c.send("<PCU999MXC999ZUID>");
        c.readFor(400);
        QVERIFY(c.frames.isEmpty());
        // Both requests were counted although neither was answered, so a test can tell a silent
        // unit from a request that was never sent.
        QCOMPARE(sim.received("INF"), 1);
        QCOMPARE(sim.received("UID"), 1);

        QCOMPARE(sim.command("silent off"), QStringLiteral("OK"));
        c.send("<PCU999MXC999ZINF009>");
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));
    }

    // Unlike a silent unit, an unplugged one does not even take the write; the line still counts it.
    void unpluggedUnitHearsNothing()
    {
        START_SIM(sim, {"--baud", "0", "--unplugged"});
        Client c(sim.portPath());
        QCOMPARE(sim.state("pc-link"), QStringLiteral("off"));
        c.send("<PCU999MXC001ZWEE010005>");
        c.readFor(300);
        QVERIFY(c.frames.isEmpty());
        QCOMPARE(sim.received("WEE"), 1);
        // The console reads the EEPROM even with the link off. 255 is the erased value, so the 5
        // did not get in.
        QCOMPARE(sim.command("get eeprom 10"), QStringLiteral("EEPROM 10 255"));

        QCOMPARE(sim.command("pc-link on"), QStringLiteral("OK"));
        c.send("<PCU999MXC001ZWEE010005>");
        QVERIFY(c.readUntil([&] { return c.state.answerReceived; }, 3000));
        QCOMPARE(sim.command("get eeprom 10"), QStringLiteral("EEPROM 10 5"));
    }

    void powerOnValue_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("0") << 0;
        QTest::newRow("8") << 8;
        QTest::newRow("15") << 15;
    }
    void powerOnValue()
    {
        QFETCH(int, position);
        START_SIM(sim, {"--baud", "0", "--address", "3"});
        QCOMPARE(sim.command(QStringLiteral("mode-switch %1").arg(position)), QStringLiteral("OK"));
        Client c(sim.portPath());
        // None of the positions is -1, so a leftover value cannot pass for a decoded one; 0 could,
        // in the first row.
        c.state.powerOnCode = -1;
        c.send("<PCU999MXC003ZPON>");
        QVERIFY(c.readUntil([&] { return c.state.answerReceived; }, 3000));
        QCOMPARE(c.state.powerOnCode, position); // the unit sends position + 19
        // "MXC003PCU999ZPON" takes 16 characters and three zeros follow, so the number starts at
        // position 19. Position 15 gives 15 + 19 = 34.
        QCOMPARE(bodyOf(c.frames.last()).mid(19).toInt(), position + 19);
    }

    void onlyTheAddressedUnitAnswers()
    {
        START_SIM(sim, {"--baud", "0", "--address", "3"});
        Client c(sim.portPath());
        // Neither request is meant for the unit at address 3: the first names address 4, the
        // second a REL device. The later one to MXC999 does reach it, and the PON count includes
        // all three.
        c.send("<PCU999MXC004ZPON>");
        c.send("<PCU999REL999ZPON>");
        c.readFor(300);
        QVERIFY(c.frames.isEmpty());
        c.send("<PCU999MXC999ZPON>");
        QVERIFY(c.readUntil([&] { return c.state.answerReceived; }, 3000));
        QCOMPARE(sim.received("PON"), 3);
    }

    void identity()
    {
        START_SIM(sim, {"--baud", "0", "--device-type", "9", "--uid-broadcast", "1"});
        Client c(sim.portPath());
        // The booster broadcasts on its own, to everyone.
        QVERIFY(c.readUntil([&] { return c.countFrames("999ALL999ZUID") > 0; }, 4000));
        QCOMPARE(c.state.uidDeviceType, 9);
        QCOMPARE(c.state.uidModeSwitch, 8); // a booster's default position
        QCOMPARE(c.state.uid, QStringLiteral("0A1B2C3D4E5F0001"));
        QCOMPARE(c.state.uidRfCoupled, QStringLiteral("0"));

        // Asked, it answers the PC; coupling it to the radio network changes what it reports.
        QCOMPARE(sim.command("mode-switch 2"), QStringLiteral("OK"));
        // Dropped so that only frames arriving from here on can satisfy the wait for an answer
        // addressed to the PC.
        c.frames.clear();
        c.send("<PCU999MXC999ZUID>");
        QVERIFY(c.readUntil([&] { return c.countFrames("PCU999ZUID") > 0; }, 3000));
        QCOMPARE(c.state.uidModeSwitch, 2);
        // After the unit's own UID, "WDA1127Y005" splits into 1 for coupled, 127 for the site, Y
        // for the group and 005 for the number, as the checks below show. No ZUID request follows;
        // the new values come in with a report the unit sends anyway.
        c.sendRaw(vc::frame::buildDirectFrame("<UID0A1B2C3D4E5F0001WDA1127Y005>"));
        QVERIFY(c.readUntil([&] { return c.state.uidRfCoupled == QLatin1String("1"); }, 3000));
        QCOMPARE(c.state.uidSiteNr, 127);
        QCOMPARE(c.state.uidGroup, 'Y');
        QCOMPARE(c.state.uidIdNr, 5);
        QCOMPARE(sim.received("WDA"), 1);
    }

    void relayBoxSwitchesTheSupply()
    {
        START_SIM(sim, {"--baud", "0", "--model-supply"});
        Client c(sim.portPath());
        c.send("<PCU999MXC999ZINF009>");
        c.readFor(300);
        QVERIFY(c.frames.isEmpty()); // no supply, no answer

        c.send("<PCU999REL999ZREL1>");
        c.send("<PCU999MXC999ZINF009>");
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));
        QCOMPARE(sim.state("relay1"), QStringLiteral("on"));

        // The first digit is the relay and the second its state: R21 switches relay 2 on, R10
        // switches relay 1 off. The unit then falls silent although relay 2 is on, so its supply
        // hangs on relay 1.
        c.send("<PCU999REL999ZR21>");
        c.send("<PCU999REL999ZR10>");
        c.frames.clear();
        c.send("<PCU999MXC999ZINF009>");
        c.readFor(300);
        QVERIFY(c.frames.isEmpty());
        QCOMPARE(sim.state("relay1"), QStringLiteral("off"));
        QCOMPARE(sim.state("relay2"), QStringLiteral("on"));
        const auto stats = sim.stats();
        QCOMPARE(stats.value("REL1"), 1);
        QCOMPARE(stats.value("R10"), 1);
        QCOMPARE(stats.value("R21"), 1);
        // The two requests sent without supply are counted as well.
        QCOMPARE(stats.value("INF"), 3);
    }

    void activatorSupply()
    {
        START_SIM(sim, {"--baud", "0", "--activator"});
        Client c(sim.portPath());
        c.sendRaw("<POW1>");
        // No answer frame is awaited here, so the test asks the console repeatedly until the new
        // state shows.
        QTRY_COMPARE_WITH_TIMEOUT(sim.state("activator"), QStringLiteral("on"), 3000);
        // The Z outside the brackets arrives together with the frame and is counted as a kind of
        // its own.
        c.sendRaw("<POW0>Z");
        QTRY_COMPARE_WITH_TIMEOUT(sim.state("activator"), QStringLiteral("off"), 3000);
        QCOMPARE(sim.received("POW1"), 1);
        QCOMPARE(sim.received("POW0"), 1);
        QCOMPARE(sim.received("Z"), 1);
    }

    void selfTestReportsItsSteps()
    {
        START_SIM(sim, {"--baud", "0", "--firmware", "1.2", "--selftest-steps", "3", "--selftest-interval", "50",
                        "--selftest-exit"});
        Client c(sim.portPath());
        int highest = -1;
        double version = 0;
        int exits = 0;
        QObject::connect(&c.decoder(), &vc::FrameDecoder::selfTestProgress, [&](int step, bool, double v) {
            highest = qMax(highest, step);
            version = v;
        });
        QObject::connect(&c.decoder(), &vc::FrameDecoder::serviceModeExitReported, [&] { ++exits; });

        c.send("<PCU999MXC999ZXXX000>");
        QVERIFY(c.readUntil([&] { return c.frames.contains("IISMEXIT"); }, 5000));
        // Two digits of step number come before the version: "001.2" is step 00 of firmware 1.2,
        // and "031.2" is step 03. With three steps asked for, the reports run from 0 to 3.
        QCOMPARE(c.frames.first(), QByteArray("IISMSTART001.2"));
        QVERIFY(c.frames.contains("IISMSTART031.2"));
        QCOMPARE(highest, 3);
        QCOMPARE(version, 1.2);
        QCOMPARE(exits, 1); // the unit leaves service mode after its last step

        // A reset stops a running self-test; the next wake-up starts it from step 0.
        c.frames.clear();
        c.send("<PCU999MXC999ZXXX000>");
        c.send("<PCU999MXC999ZRST>");
        // Six intervals of 50 ms, long enough for further steps to show up if the reset had not
        // stopped the self-test.
        c.readFor(300);
        QCOMPARE(c.frames, QList<QByteArray>{"IISMSTART001.2"});
    }

    void faults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("quietMs");  // no answer before this
        QTest::addColumn<bool>("crcErrors");
        QTest::newRow("bad checksum") << QStringList{"--bad-checksum"} << 0 << true;
        QTest::newRow("late") << QStringList{"--late", "700"} << 300 << false;
    }
    void faults()
    {
        QFETCH(QStringList, args);
        QFETCH(int, quietMs);
        QFETCH(bool, crcErrors);
        START_SIM(sim, QStringList{"--baud", "0"} + args);
        Client c(sim.portPath());
        c.send("<PCU999MXC999ZINF009>");
        if (quietMs > 0) {
            c.readFor(quietMs);
            QVERIFY(c.frames.isEmpty());
        }
        // The tool decodes a frame with a wrong checksum all the same, after logging it.
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));
        // Both rows complete the listing, so the logged checksum error is what tells them apart.
        QCOMPARE(c.crcErrors(), crcErrors);
    }

    // The tool repeats a request whose answer is slow to come; the unit does not start the listing twice.
    void repeatedRequestDuringAListing()
    {
        START_SIM(sim, {"--baud", "0", "--late", "400"});
        Client c(sim.portPath());
        c.send("<PCU999MXC999ZINF009>");
        c.send("<PCU999MXC999ZINF009>");
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));
        // Longer than the 400 ms delay, so a second listing would have begun to arrive by now.
        // Both requests are counted, but index 99, which ends a listing, came once.
        c.readFor(600);
        QCOMPARE(c.countFrames("ZINF099"), 1);
        QCOMPARE(sim.received("INF"), 2);

        c.send("<PCU999MXC999ZINF009>"); // once it is out, the next request is answered again
        // The frames were not cleared, so the count goes from 1 to 2.
        QVERIFY(c.readUntil([&] { return c.countFrames("ZINF099") == 2; }, 5000));
    }

    void lostAnswers()
    {
        START_SIM(sim, {"--baud", "0", "--lose-answers", "50", "--seed", "11"});
        Client c(sim.portPath());
        for (int i = 0; i < 40; ++i)
            c.send('<' + eepromLine(100 + i, 1) + '>');
        c.readFor(1000);
        const int answered = c.countFrames("OK");
        // Half of 40 answers would be 20. The bounds are wide because the share is a matter of
        // chance, and the seed is there to make a run repeatable. All 40 writes are counted, so it
        // is the answers that get lost and not the requests.
        QVERIFY2(answered > 5 && answered < 35, qPrintable(QString::number(answered)));
        QCOMPARE(sim.received("WEE"), 40);

        QCOMPARE(sim.command("lose 100"), QStringLiteral("OK"));
        c.frames.clear();
        c.send("<PCU999MXC999ZINF009>");
        c.readFor(300);
        QVERIFY(c.frames.isEmpty());
    }

    // At 1200 baud a byte takes 8.3 ms: the answer cannot arrive sooner than its length allows.
    void bytesArePacedAtTheLineSpeed()
    {
        START_SIM(sim, {"--baud", "1200"});
        Client c(sim.portPath());
        QElapsedTimer t;
        t.start();
        c.send("<PCU999MXC999ZPON>");
        QVERIFY(c.readUntil([&] { return c.state.answerReceived; }, 5000));
        // Ten bits per byte with start and stop bit, and two bytes more for "<" and ">". An answer
        // text of 29 characters gives 31 * 10 * 1000 / 1200 = 258 ms. The clock starts before the
        // request is sent, so sending can only add to the measured time; 20 ms are allowed for
        // timer inaccuracy.
        const qint64 expectedMs = (c.frames.last().size() + 2) * 10 * 1000 / 1200;
        QVERIFY2(t.elapsed() >= expectedMs - 20, qPrintable(QString::number(t.elapsed())));
    }

    void controlCommands()
    {
        START_SIM(sim, {"--baud", "0"});
        Client c(sim.portPath());
        QCOMPARE(sim.command("set info 3 19.5"), QStringLiteral("OK"));
        QCOMPARE(sim.command("set info 34 66"), QStringLiteral("OK")); // the listing's copy of 5
        QCOMPARE(sim.command("get info 5"), QStringLiteral("INFO 5 66"));
        QCOMPARE(sim.command("say IISM NOT ENTERED"), QStringLiteral("OK"));
        // The text is given without a checksum, and the check for checksum errors at the end shows
        // that the simulator adds a valid one.
        QCOMPARE(sim.command("send MXC001PCU999ZINF00421.7"), QStringLiteral("OK"));
        c.send("<PCU999MXC999ZINF009>");
        QVERIFY(c.readUntil([&] { return c.state.infDone; }, 5000));
        QVERIFY(c.frames.contains("IISM NOT ENTERED"));
        QCOMPARE(c.state.units[1].value(3), 19.5f);
        QCOMPARE(c.state.units[1].value(5), 66.0);
        QVERIFY(!c.crcErrors());

        // Several of these lie one past a value accepted elsewhere: mode switch 16 after 15, a
        // loss of 101 after 100. Others have a word where a number or on/off belongs, or an
        // unknown command. The entry itself is the failure message, so the log names the one that
        // was accepted.
        for (const char *bad : {"set info 99 1", "set info 3 warm", "set info 29 16", "set info 0 1e12",
                                "mode-switch 16", "lose 101", "relay 3 on", "activator on", "frobnicate",
                                "ignore PE on", "ignore PEE maybe", "listing-cut 1000", "unanswered 1000",
                                "pc-link sometimes", "selftest-step 100"})
            QVERIFY2(sim.command(bad).startsWith("ERR "), bad);
    }

    // The tool opens the port as a serial port (line settings, exclusive use), closes it and opens it again
    // (a new session): the line keeps working.
    void serialPortSurvivesReopening()
    {
        START_SIM(sim, {"--baud", "0"});
        for (int round = 0; round < 2; ++round) {
            QSerialPort port(sim.portPath());
            QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
            QVERIFY(port.setBaudRate(38400));
            port.write(vc::frame::buildSendFrame("<PCU999MXC999ZPON>"));
            QByteArray got;
            const QDeadlineTimer deadline(3000);
            // The answer may come in pieces, so they are collected until the closing ">" is there.
            // The short waits let the overall deadline be checked in between.
            while (!got.contains('>') && !deadline.hasExpired())
                if (port.waitForReadyRead(100))
                    got += port.readAll();
            // 00019 is what a unit at mode switch position 0 sends, since the number is the
            // position plus 19.
            QVERIFY2(got.contains("ZPON00019"), got.constData());
            port.close();
        }
        QVERIFY(sim.isRunning());
        // Two requests in one simulator's count: both rounds talked to the same process, which did
        // not end when the port was closed.
        QCOMPARE(sim.received("PON"), 2);
    }
};

// Needs no display, but does create the QCoreApplication that UnitSim::executable() asks for the
// test's folder.
QTEST_GUILESS_MAIN(TestUnitSim)
#include "tst_unitsim.moc"

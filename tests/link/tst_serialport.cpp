// The port and its receiver against a real pseudo-terminal: opening by path, frames both ways, the paced
// send, the status indicator, and a peer that goes away while the port is open.

#include "common/Clock.h"
#include "common/IniFile.h"
#include "link/FrameCodec.h"
#include "link/LinkSession.h"

#include "link/tst_serialpeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

using namespace vc;

namespace {
// Real bytes take real time through the terminal even when the program clock stands still.
bool arrives(const PtyPeer &peer, qsizetype bytes)
{
    return QTest::qWaitFor([&] { return peer.received().size() >= bytes; }, 3000);
}
} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineSettingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("usual") << "38400,N,8,1" << true << 38400 << int(QSerialPort::NoParity) << 8
                               << int(QSerialPort::OneStop);
        QTest::newRow("even 7 2") << "9600,E,7,2" << true << 9600 << int(QSerialPort::EvenParity) << 7
                                  << int(QSerialPort::TwoStop);
        QTest::newRow("blanks, lower case") << " 256000 , o , 8 , 1.5 " << true << 256000
                                            << int(QSerialPort::OddParity) << 8 << int(QSerialPort::OneAndHalfStop);
        QTest::newRow("three fields") << "38400,N,8" << false << 0 << 0 << 0 << 0;
        QTest::newRow("bad parity") << "38400,X,8,1" << false << 0 << 0 << 0 << 0;
        QTest::newRow("bad rate") << "fast,N,8,1" << false << 0 << 0 << 0 << 0;
        QTest::newRow("bad data bits") << "38400,N,9,1" << false << 0 << 0 << 0 << 0;
        QTest::newRow("bad stop bits") << "38400,N,8,3" << false << 0 << 0 << 0 << 0;
    }
    void lineSettingsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto s = LineSettings::parse(text);
        QCOMPARE(s.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QCOMPARE(s->baudRate, baud);
        QCOMPARE(int(s->parity), parity);
        QCOMPARE(int(s->dataBits), dataBits);
        QCOMPARE(int(s->stopBits), stopBits);
    }

    void devicePaths()
    {
        QCOMPARE(SerialComTread::devicePath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(SerialComTread::devicePath(QStringLiteral("/dev/pts/5")), QStringLiteral("/dev/pts/5"));
        // A relative path is a path, not a name under /dev.
        QCOMPARE(SerialComTread::devicePath(QStringLiteral("links/unit")),
                 QDir::current().absoluteFilePath(QStringLiteral("links/unit")));
    }

    // What the watch for a lost port takes as "back": a path or link that leads to a device, a port name
    // the system lists. A pseudo-terminal named directly never counts: its number goes to the next terminal.
    void portPresence()
    {
        PtyPeer peer;
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("unit"));
        QVERIFY(QFile::link(peer.path(), link));
        QVERIFY(SerialComTread::portPresent(link));
        QVERIFY(!SerialComTread::portPresent(peer.path()));
        QVERIFY(!SerialComTread::portPresent(dir.filePath(QStringLiteral("nothing"))));
        QVERIFY(!SerialComTread::portPresent(QStringLiteral("ttyVeloconNothing")));
        QVERIFY(!SerialComTread::portPresent(QString()));
    }

    void framesBothWaysOverAPseudoTerminal()
    {
        PtyPeer peer;
        QVERIFY(peer.isValid());
        LinkSession session;
        QSignalSpy memo(&session, &LinkSession::comMemoLine);
        QSignalSpy received(&session.serial(), &SerialComTread::frameReceived);

        QVERIFY(session.serial().OpenPort(peer.path(), QStringLiteral("38400,N,8,1")));
        QVERIFY(session.serial().isConnected());
        QCOMPARE(session.serial().connectionText(), QStringLiteral("Connected"));
        QCOMPARE(session.serial().connectionStatus(), LineStatus::Connected);

        // Out: lead-in and checksum put in, the text as written logged.
        session.serial().SendFrame(QStringLiteral("<PCU999MXC999ZXXX000>"));
        const QByteArray expected = frame::buildSendFrame("<PCU999MXC999ZXXX000>");
        QVERIFY(expected.startsWith("<00999PCU999MXC999ZXXX000"));
        QVERIFY(arrives(peer, expected.size()));
        QCOMPARE(peer.received(), expected);
        QCOMPARE(memo.size(), 1);
        QCOMPARE(memo.at(0).at(0).toString(), QString::fromLatin1(expected));

        // In: a frame split over two writes with line ends inside, then an "OK", decoded in order.
        const QByteArray inf = frame::wrap("00999PCU001PCU999ZINF005021.5");
        peer.write(inf.left(9) + "\r\n");
        QTest::qWait(30);
        peer.write(inf.mid(9) + "<OK>");
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(0).at(0).toByteArray(), inf.mid(1, inf.size() - 2));
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("OK"));
        QCOMPARE(session.state().currentAddress, 1);
        QCOMPARE(session.state().units[1].value(5), 21.0); // index 5 is an integer cell
        QVERIFY(session.state().answerReceived);
        QCOMPARE(session.state().aliveCount, 10);

        // Raw text goes out exactly as given, each character as the low byte of its code.
        peer.clearReceived();
        session.serial().SendRaw(QStringLiteral("Z") + QChar(0x0141));
        QVERIFY(arrives(peer, 2));
        QCOMPARE(peer.received(), QByteArray("ZA"));

        session.serial().ClosePort();
        QVERIFY(!session.serial().isConnected());
        QCOMPARE(session.serial().connectionText(), QStringLiteral("Not connected"));
    }

    void symbolicLinkOpensLikeItsDevice()
    {
        PtyPeer peer;
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("unit"));
        QVERIFY(QFile::link(peer.path(), link));
        LinkSession session;
        session.setComPortText(link);
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());
        session.serial().SendRaw(QStringLiteral("<x>"));
        QVERIFY(arrives(peer, 3));
        session.CloseRelaisBoxCommunictionPortClick();
    }

    void openingAndClosingSteerTheWindowControls()
    {
        PtyPeer peer;
        LinkSession session;
        QSignalSpy controls(&session, &LinkSession::portControlsChanged);
        QSignalSpy inUse(&session, &LinkSession::portInUseChanged);

        // Nothing open: closing does nothing.
        session.CloseRelaisBoxCommunictionPortClick();
        QCOMPARE(controls.size(), 0);
        QVERIFY(!session.state().stopReceiver);

        LinkSession::PortChoice choice;
        choice.port = peer.path();
        choice.baudRate = QStringLiteral("9600");
        session.setPortChoice(choice);
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());
        QVERIFY(session.state().portOpen);
        QCOMPARE(session.state().portName, peer.path());
        QCOMPARE(session.state().lineSettings, QStringLiteral("9600,N,8,1"));
        QCOMPARE(inUse.last().at(0).toString(), peer.path());
        QCOMPARE(session.portControls(), (LinkSession::PortControls{false, true, false}));

        session.CloseRelaisBoxCommunictionPortClick();
        QVERIFY(session.state().stopReceiver);
        QCOMPARE(session.portControls(), (LinkSession::PortControls{true, false, true}));
        // Closing does not clear portOpen: it says the last opening worked.
        QVERIFY(session.state().portOpen);

        // A port that cannot be opened leaves the controls as they are and portOpen false.
        controls.clear();
        session.setComPortText(QStringLiteral("/nonexistent/ttyNothing"));
        QVERIFY(!session.OpenRelaisBoxCommunictionPortClick());
        QVERIFY(!session.state().portOpen);
        QCOMPARE(controls.size(), 0);
        QCOMPARE(session.serial().connectionText(), QStringLiteral("Not connected"));
        QCOMPARE(session.serial().connectionStatus(), LineStatus::NotConnected);
    }

    void peerGoingAwayClosesThePortAndSwitchesPollingOff()
    {
        auto peer = std::make_unique<PtyPeer>();
        LinkSession session;
        QSignalSpy lost(&session, &LinkSession::portLost);
        QSignalSpy switched(&session, &LinkSession::communicationSwitchChanged);
        QSignalSpy memo(&session, &LinkSession::comMemoLine);
        session.setComPortText(peer->path());
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());
        QVERIFY(session.communicationSwitch());
        session.state().pollCycle = 3;
        session.state().aliveCount = 10;
        session.state().listingStale = false;

        peer->hangUp();
        QTRY_COMPARE(lost.size(), 1);
        QVERIFY(!session.serial().isConnected());
        QVERIFY(!session.communicationSwitch());
        QCOMPARE(switched.size(), 1);
        QCOMPARE(switched.at(0).at(0).toBool(), false);
        QCOMPARE(session.state().pollCycle, 0);
        // The unit behind the port is gone with it, and what it said is not its state any more.
        QCOMPARE(session.state().aliveCount, 0);
        QVERIFY(session.state().listingStale);
        // "Open Com" and the port choice free for another port; "Close com" stops waiting for this one.
        QCOMPARE(session.portControls(), (LinkSession::PortControls{true, true, true}));
        QVERIFY(session.isWaitingForPortReturn());
        QCOMPARE(memo.size(), 1);
        QCOMPARE(memo.at(0).at(0).toString(), lost.at(0).at(0).toString());
        QVERIFY(!memo.at(0).at(0).toString().isEmpty());

        // Reported once, not in a loop; later writes are lost without harm. Once the port thread has handled
        // everything before, and its reports are in, nothing more is on its way.
        auto &serial = static_cast<SerialComTread &>(session.serial());
        serial.settle();
        QCOMPARE(lost.size(), 1);
        session.serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
        serial.settle();
        QCOMPARE(lost.size(), 1);

        // Another adapter: "Open Com" on it works, and polling is back as it was before the loss.
        PtyPeer again;
        session.setComPortText(again.path());
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());
        QVERIFY(!session.isWaitingForPortReturn());
        QVERIFY(session.communicationSwitch());
        QCOMPARE(session.portControls(), (LinkSession::PortControls{false, true, false}));
        session.serial().SendRaw(QStringLiteral("Z"));
        QVERIFY(arrives(again, 1));
    }

    // The adapter is pulled out and plugged in again: the session finds the same device path again and
    // reopens it by itself, unless the user said otherwise meanwhile.
    void lostPortIsReopenedWhenItComesBack_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<bool>("switchAfter");
        QTest::newRow("nothing") << "" << true << true;
        QTest::newRow("switch set on by hand") << "switch on" << true << true;
        QTest::newRow("switch set off by hand") << "switch off" << true << false;
        QTest::newRow("Close com") << "close" << false << false;
        QTest::newRow("another port chosen") << "choose" << false << false;
    }
    void lostPortIsReopenedWhenItComesBack()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reopened);
        QFETCH(bool, switchAfter);
        ManualClock clock;
        ScopedClock scope(&clock);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("unit"));
        auto peer = std::make_unique<PtyPeer>();
        QVERIFY(QFile::link(peer->path(), link));
        LinkSession session;
        QSignalSpy lost(&session, &LinkSession::portLost);
        QSignalSpy returned(&session, &LinkSession::portReturned);
        QSignalSpy memo(&session, &LinkSession::comMemoLine);
        session.setComPortText(link);
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());

        peer->hangUp();
        peer.reset();
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE(lost.size(), 1);
        if (meanwhile == QLatin1String("switch on")) {
            session.setCommunicationSwitch(true);
        } else if (meanwhile == QLatin1String("switch off")) {
            session.setCommunicationSwitch(true);
            session.setCommunicationSwitch(false);
        } else if (meanwhile == QLatin1String("close")) {
            session.CloseRelaisBoxCommunictionPortClick();
            QVERIFY(!session.isWaitingForPortReturn());
            QCOMPARE(session.portControls(), (LinkSession::PortControls{true, false, true}));
        } else if (meanwhile == QLatin1String("choose")) {
            session.setComPortText(QStringLiteral("/nonexistent/ttyOther"));
        }

        // Away for a while: nothing opens, nothing more is said.
        clock.advance(5 * LinkSession::kReturnCheckMs);
        QVERIFY(!session.serial().isConnected());
        QCOMPARE(memo.size(), 1);

        // Back on the same path.
        PtyPeer back;
        QVERIFY(QFile::link(back.path(), link));
        clock.advance(LinkSession::kReturnCheckMs);
        QCOMPARE(session.serial().isConnected(), reopened);
        QCOMPARE(session.communicationSwitch(), switchAfter);
        QCOMPARE(returned.size(), int(reopened));
        QVERIFY(!session.isWaitingForPortReturn());
        if (!reopened) {
            clock.advance(4 * LinkSession::kReturnCheckMs);
            QVERIFY(!session.serial().isConnected());
            QCOMPARE(memo.size(), 1);
            return;
        }
        // One line for the loss, one for the return; the line works and the old values are unknown.
        QCOMPARE(memo.size(), 2);
        QVERIFY(memo.at(1).at(0).toString().contains(link));
        QCOMPARE(session.portControls(), (LinkSession::PortControls{false, true, false}));
        QVERIFY(session.state().listingStale);
        session.serial().SendRaw(QStringLiteral("Z"));
        QVERIFY(arrives(back, 1));
    }

    void portClosedByTheUserIsNotWatched()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        auto peer = std::make_unique<PtyPeer>();
        LinkSession session;
        QSignalSpy lost(&session, &LinkSession::portLost);
        session.setComPortText(peer->path());
        QVERIFY(session.OpenRelaisBoxCommunictionPortClick());
        session.CloseRelaisBoxCommunictionPortClick();
        peer->hangUp();
        static_cast<SerialComTread &>(session.serial()).settle();
        PtyPeer back;
        clock.advance(4 * LinkSession::kReturnCheckMs);
        QCOMPARE(lost.size(), 0);
        QVERIFY(!session.isWaitingForPortReturn());
        QVERIFY(!session.serial().isConnected());
    }

    // The old port's failure is still on its way to this thread when a new port opens: it must not take
    // the new one down.
    void lateFailureOfTheOldPortLeavesTheNewOneOpen()
    {
        auto first = std::make_unique<PtyPeer>();
        PtyPeer second;
        LinkSession session;
        QSignalSpy lost(&session, &LinkSession::portLost);
        QVERIFY(session.serial().OpenPort(first->path(), QStringLiteral("38400,N,8,1")));
        first->hangUp();
        // This thread is busy while the port thread notices the hang-up.
        QThread::msleep(300);
        QVERIFY(session.serial().OpenPort(second.path(), QStringLiteral("38400,N,8,1")));
        // A report the port thread made before the new opening is in once it has been handed over.
        static_cast<SerialComTread &>(session.serial()).settle();
        QCOMPARE(lost.size(), 0);
        QVERIFY(session.serial().isConnected());
        QCOMPARE(session.serial().connectionText(), QStringLiteral("Connected"));
        session.serial().SendRaw(QStringLiteral("Z"));
        QVERIFY(arrives(second, 1));
    }

    // A window thread that cannot keep up: the bytes waiting for it stay within the backlog limit, the
    // oldest beyond it are dropped, and the loss is reported once when it starts and once, counted, when
    // the receiver has caught up.
    void backlogBeyondItsLimitLosesTheOldestBytesAndSaysSo()
    {
        PtyPeer peer;
        LinkSession session;
        QStringList memo;
        connect(&session, &LinkSession::comMemoLine, this, [&](const QString &line) { memo << line; });
        qsizetype decoded = 0;
        connect(&session.serial(), &SerialComTread::frameReceived, this, [&] { ++decoded; });
        QVERIFY(session.serial().OpenPort(peer.path(), QStringLiteral("38400,N,8,1")));

        // The window thread is busy while three backlogs' worth arrives.
        const QByteArray stream = QByteArray("<OK>").repeated(3 * SerialComTread::kBacklogBytes / 4);
        qsizetype sent = 0;
        for (int i = 0; i < 2000 && sent < stream.size(); ++i) {
            sent += peer.offer(stream.mid(sent));
            QThread::msleep(2);
        }
        QCOMPARE(sent, stream.size());
        QVERIFY(static_cast<SerialComTread &>(session.serial()).handoverLength() <= SerialComTread::kHandoverFrames);

        QTRY_COMPARE(memo.filter(QStringLiteral("bytes were dropped")).size(), 1);
        QCOMPARE(memo.filter(QStringLiteral("bytes are being dropped")).size(), 1);
        const QString report = memo.filter(QStringLiteral("bytes were dropped")).first();
        const qint64 dropped = report.section(QLatin1Char(' '), -4, -4).toLongLong();
        QVERIFY2(dropped >= SerialComTread::kBacklogBytes, qPrintable(report));
        // Everything else was decoded (a frame cut by the drop may count once more or less).
        QVERIFY2(qAbs(decoded * 4 + dropped - sent) <= 4,
                 qPrintable(QStringLiteral("%1 frames, %2 dropped").arg(decoded).arg(dropped)));
    }

    void directSendIsPacedAndKeepsLaterTextsBehindIt()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        PtyPeer peer;
        LinkSession session;
        QSignalSpy memo(&session, &LinkSession::comMemoLine);
        QVERIFY(session.serial().OpenPort(peer.path(), QStringLiteral("38400,N,8,1")));

        const QByteArray direct = frame::buildDirectFrame("<UID12345WDA1>");
        QVERIFY(direct.startsWith("<UID12345WDA1"));
        const QByteArray normal = frame::buildSendFrame("<PCU999MXC999ZINF009>");
        session.serial().SendFrameDirect(QStringLiteral("<UID12345WDA1>"));
        session.serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));

        // One byte now and one more per 2 ms of the program clock.
        QVERIFY(arrives(peer, 1));
        QTest::qWait(30);
        QCOMPARE(peer.received().size(), 1);
        clock.advance(2);
        QVERIFY(arrives(peer, 2));
        clock.advance(2 * 3);
        QVERIFY(arrives(peer, 5));
        QTest::qWait(30);
        QCOMPARE(peer.received(), direct.left(5));
        QCOMPARE(memo.size(), 0);

        clock.advance(2 * direct.size());
        QVERIFY(arrives(peer, direct.size() + normal.size()));
        QCOMPARE(peer.received(), direct + normal);
        QCOMPARE(memo.size(), 2);
        QCOMPARE(memo.at(0).at(0).toString(), QString::fromLatin1(direct));
        QCOMPARE(memo.at(1).at(0).toString(), QString::fromLatin1(normal));
    }

    void injectedFrameIsDecodedAtOnce()
    {
        LinkSession session;
        QSignalSpy memo(&session, &LinkSession::comMemoLine);
        session.serial().InjectFrame(QStringLiteral("OK"));
        // No event loop needed: decoded on the calling thread.
        QVERIFY(session.state().answerReceived);
        QVERIFY(session.state().logRequested);
        QCOMPARE(memo.size(), 1);
        QCOMPARE(memo.at(0).at(0).toString(), QStringLiteral("OK"));
    }

    void indicatorBlinksEveryFifthRound_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("roundMs");
        QTest::newRow("service") << 2 << 150;
        QTest::newRow("production") << 9 << 150;
        QTest::newRow("booster station") << 13 << 100;
        QTest::newRow("activator station") << 15 << 100;
    }
    void indicatorBlinksEveryFifthRound()
    {
        QFETCH(int, mode);
        QFETCH(int, roundMs);
        ManualClock clock;
        ScopedClock scope(&clock);
        PtyPeer peer;
        LinkSession session;
        session.setOperatingMode(mode);
        QSignalSpy colors(&session, &LinkSession::activityChanged);
        QSignalSpy texts(&session, &LinkSession::connectionStatusChanged);

        QVERIFY(session.serial().OpenPort(peer.path(), QStringLiteral("38400,N,8,1")));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Connected"));
        clock.advance(4 * roundMs);
        QCOMPARE(colors.size(), 0);
        clock.advance(roundMs);
        QCOMPARE(colors.size(), 1);
        QCOMPARE(colors.at(0).at(0).value<LineActivity>(), LineActivity::Beat);
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("connected"));
        QCOMPARE(texts.last().at(1).value<LineStatus>(), LineStatus::Connected);
        clock.advance(5 * roundMs);
        QCOMPARE(colors.size(), 2);
        QCOMPARE(colors.at(1).at(0).value<LineActivity>(), LineActivity::Pause);

        // Closed: "Not connected" once, then the receiver is gone and the lamp stands still.
        session.serial().ClosePort();
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("Not connected"));
        QCOMPARE(texts.last().at(1).value<LineStatus>(), LineStatus::NotConnected);
        clock.advance(20 * roundMs);
        QCOMPARE(colors.size(), 2);
    }

    void failedOpeningKeepsBlinkingNotConnected()
    {
        ManualClock clock;
        ScopedClock scope(&clock);
        LinkSession session;
        QSignalSpy texts(&session, &LinkSession::connectionStatusChanged);
        QVERIFY(!session.serial().OpenPort(QStringLiteral("/nonexistent/tty"), QStringLiteral("38400,N,8,1")));
        QVERIFY(session.serial().isReceiverRunning());
        clock.advance(3 * 750);
        QCOMPARE(texts.size(), 4);
        for (const auto &t : texts) {
            QCOMPARE(t.at(0).toString(), QStringLiteral("Not connected"));
            QCOMPARE(t.at(1).value<LineStatus>(), LineStatus::NotConnected);
        }
        QCOMPARE(session.serial().activity(), LineActivity::Beat); // none -> beat -> pause -> beat
    }

    void comportInTheSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setings.ini"));
        LinkSession session;
        session.setSettingsFile(path);
        // No file, or no section: nothing selected.
        QCOMPARE(session.readComport(), QStringLiteral("NONE SELECTED"));
        {
            IniFile ini(path);
            QVERIFY(ini.writeString(QStringLiteral("Server"), QStringLiteral("Folder"), QStringLiteral("x")));
        }
        QCOMPARE(session.readComport(), QStringLiteral("NONE SELECTED"));
        QVERIFY(session.writeComport(QStringLiteral("ttyUSB1")));
        QCOMPARE(session.readComport(), QStringLiteral("ttyUSB1"));
        QCOMPARE(IniFile(path).readString(QStringLiteral("Server"), QStringLiteral("Folder")), QStringLiteral("x"));
    }
};

QTEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"

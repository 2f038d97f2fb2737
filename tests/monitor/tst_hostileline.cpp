// A broken or hostile line: a unit (or a loose cable) that sends garbage as fast as the line takes it.
// Whatever the stream, the hand-over between the port thread and the window thread stays bounded, the
// window thread never finds more than a batch of frames ahead of its own events, the serial window's memos
// stay bounded, the live monitor's requests go out on schedule, the link works normally again once the
// stream ends, and the memory the stream left freed is handed back once the line is quiet.

#include "common/Clock.h"
#include "link/FrameCodec.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "monitor/LiveMonitor.h"

#include "link/tst_serialpeer.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QThread>

using namespace vc;

namespace {

// The longest line a memo may show: the cut line and its note.
const int kLongestShownLine = memo::kMaxLineChars + 30;

int longestLine(const QPlainTextEdit *memo)
{
    int longest = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, int(b.text().size()));
    return longest;
}

} // namespace

class TestHostileLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void streams_data()
    {
        QTest::addColumn<QByteArray>("once");
        QTest::addColumn<QByteArray>("repeated");
        // Whether the stream holds answers that show the link as up ("CONNECTED" at some tick), never
        // does ("DISCONNECTED" throughout), or may do either (empty).
        QTest::addColumn<QString>("linkShown");

        // The assembler keeps its text after ">", so every ">" hands the same long frame over again.
        QTest::newRow("long frame, then only >")
            << QByteArray("<" + QByteArray(1890, 'A') + ">") << QByteArray(512, '>') << "DISCONNECTED";
        QByteArray badChecksum = frame::wrap("00001MXC001PCU999ZINF003021.5");
        badChecksum.replace(badChecksum.size() - 4, 3, "000");
        QTest::newRow("bad checksums") << QByteArray() << badChecksum.repeated(16) << "CONNECTED";
        QTest::newRow("service texts")
            << QByteArray() << QByteArray("<IIREPORT " + QByteArray(400, 'x') + ">").repeated(4) << "CONNECTED";
        QTest::newRow("random bytes") << QByteArray() << HostileStream::randomBytes(64 * 1024, 20261215) << QString();
    }
    void streams()
    {
        QFETCH(QByteArray, once);
        QFETCH(QByteArray, repeated);
        QFETCH(QString, linkShown);

        ManualClock clock;
        ScopedClock scope(&clock);
        PtyPeer peer;
        QVERIFY(peer.isValid());
        LinkSession session;
        session.setOperatingMode(1);
        TRS232 window(session);
        auto &serial = static_cast<SerialComTread &>(session.serial()); // the default line is the serial port
        int sentRequests = 0;
        LiveMonitor monitor(
            session.state(), 1,
            [&](const QString &text) {
                ++sentRequests;
                serial.SendFrame(text);
            },
            [&](const QString &text) {
                ++sentRequests;
                serial.SendRaw(text);
            });
        int decoded = 0;
        qint64 decodedBytes = 0;
        connect(&serial, &SerialComTread::frameReceived, this, [&](const QByteArray &text) {
            ++decoded;
            decodedBytes += text.size();
        });
        int releases = 0;
        serial.burstMemory().setRelease([&] { ++releases; });
        bool everUp = false;
        connect(&monitor, &LiveMonitor::ticked, this, [&](const LinkView &v) { everUp = everUp || v.linkUp; });
        QVERIFY(serial.OpenPort(peer.path(), QStringLiteral("38400,N,8,1")));
        monitor.start();
        HostileStream stream(peer, once, repeated);

        // The window thread is busy while the stream pours in: the port thread reads only as far as the
        // hand-over has room, and an event posted now runs after at most the batch already waiting.
        for (int i = 0; i < 5; ++i) {
            stream.fill();
            QThread::msleep(40);
        }
        QVERIFY(serial.handoverLength() <= SerialComTread::kHandoverFrames);
        QVERIFY(serial.handoverLength() > 0);
        int decodedBeforeMarker = -1;
        QObject marker;
        QMetaObject::invokeMethod(&marker, [&] { decodedBeforeMarker = decoded; }, Qt::QueuedConnection);
        QTRY_VERIFY(decodedBeforeMarker >= 0);
        QVERIFY2(decodedBeforeMarker <= 2 * SerialComTread::kHandoverFrames, qPrintable(QString::number(decodedBeforeMarker)));

        // Ten seconds of program time with the stream going on.
        for (int t = 0; t < 10000; t += 100) {
            stream.fill();
            clock.advance(100);
        }
        QVERIFY(serial.handoverPeak() <= SerialComTread::kHandoverFrames);
        QVERIFY(decoded > 0);
        if (!linkShown.isEmpty())
            QCOMPARE(everUp, linkShown == QLatin1String("CONNECTED"));

        // The monitor kept asking on its schedule (a listing every 5 s while up, INF and Z every 100 ms
        // while lost), and every request went out through the flood: each carries one "Z".
        const int minimumRequests = everUp ? 2 : 10;
        QVERIFY2(sentRequests >= minimumRequests, qPrintable(QString::number(sentRequests)));
        QTRY_COMPARE(peer.received().count('Z'), qsizetype(sentRequests));

        // The memos stay bounded, line by line too.
        window.flushMemos();
        for (const QPlainTextEdit *memo : {window.comMemo(), window.comInfo()}) {
            QVERIFY(memo->document()->blockCount() <= TRS232::kComMemoMaxLines);
            QVERIFY2(longestLine(memo) <= kLongestShownLine, qPrintable(memo->objectName()));
        }

        // The stream ends: what the terminal still holds is decoded, the hand-over empties, and a regular
        // answer gets through.
        session.state().infDone = false;
        const QByteArray answer = frame::wrap("00001MXC001PCU999ZINF099000");
        qsizetype written = 0;
        QTRY_VERIFY_WITH_TIMEOUT((written += peer.offer(answer.mid(written))) == answer.size(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(session.state().infDone, 20000);
        QCOMPARE(serial.handoverLength(), 0);

        // What the flood left freed is handed back once the line has been quiet for a while.
        for (int t = 0; t <= BurstMemory::kQuietMs + 300; t += 100)
            clock.advance(100);
        if (decodedBytes >= BurstMemory::kFloodBytes)
            QVERIFY2(releases >= 1, qPrintable(QString::number(decodedBytes)));
        QVERIFY2(serial.burstMemory().bytesSinceRelease() < BurstMemory::kFloodBytes,
                 qPrintable(QString::number(serial.burstMemory().bytesSinceRelease())));
    }
};

QTEST_MAIN(TestHostileLine)
#include "tst_hostileline.moc"

// Checksum and the frames we put on the wire. Expected values are worked out by hand from the rule
// (c = (c + byte) mod 256, then XOR 0xA6), not by the code under test.

#include "link/FrameCodec.h"

#include <QTest>

using namespace vc;

class TestFrameCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("digits");
        QTest::newRow("abc") << QByteArray("abc") << 84 << QByteArray("084");
        QTest::newRow("empty") << QByteArray() << 0 << QByteArray("000");
        QTest::newRow("one char") << QByteArray("a") << 199 << QByteArray("199");
        QTest::newRow("lead-in only") << QByteArray("00999") << 177 << QByteArray("177");
        // Bytes above 127 count as unsigned 8-bit codes.
        QTest::newRow("8-bit") << QByteArray("\xe9\xff") << 232 << QByteArray("232");
        QTest::newRow("sent frame") << QByteArray("00999PCU999MXC999ZXXX000") << 63 << QByteArray("063");
    }
    void checksum()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QFETCH(QByteArray, digits);
        QCOMPARE(int(frame::checksum(text)), value);
        QCOMPARE(frame::checksumText(text), digits);
    }

    void buildFrames_data()
    {
        QTest::addColumn<QByteArray>("caller");
        QTest::addColumn<bool>("withLeadIn");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("station poll") << QByteArray("<PCU999MXC999ZXXX000>") << true
                                      << QByteArray("<00999PCU999MXC999ZXXX000063>");
        // The first and last characters are replaced whatever they are.
        QTest::newRow("any brackets") << QByteArray("xPCU999MXC999ZXXX000]") << true
                                      << QByteArray("<00999PCU999MXC999ZXXX000063>");
        QTest::newRow("direct") << QByteArray("<PCU999MXC999ZUID>") << false
                                << QByteArray("<PCU999MXC999ZUID102>");
        // Nothing between the brackets: the frame is the lead-in alone, never a damaged lead-in.
        QTest::newRow("empty body") << QByteArray("<>") << true << QByteArray("<00999177>");
        QTest::newRow("too short") << QByteArray("<") << true << QByteArray("<00999177>");
        QTest::newRow("nothing") << QByteArray() << false << QByteArray("<000>");
    }
    void buildFrames()
    {
        QFETCH(QByteArray, caller);
        QFETCH(bool, withLeadIn);
        QFETCH(QByteArray, wire);
        QCOMPARE(withLeadIn ? frame::buildSendFrame(caller) : frame::buildDirectFrame(caller), wire);
    }

    void wrapIsWhatAUnitSends()
    {
        QCOMPARE(frame::wrap("PCU001PCU999ZINF00521.5"), QByteArray("<PCU001PCU999ZINF00521.5248>"));
    }
};

QTEST_APPLESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"

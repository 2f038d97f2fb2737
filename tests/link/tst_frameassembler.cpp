// Assembly of received bytes into frame texts, including the buffer rules the units' traffic depends on.

#include "link/FrameAssembler.h"

#include <QTest>

using namespace vc;

class TestFrameAssembler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void feed_data()
    {
        // reads: what successive read calls returned; frames: every text handed over, in order.
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<QByteArray>("textAfter");

        QTest::newRow("one frame") << QByteArrayList{"<ABC123>"} << QByteArrayList{"ABC123"} << QByteArray("ABC123");
        QTest::newRow("split over reads") << QByteArrayList{"<AB", "C1", "", "23>"} << QByteArrayList{"ABC123"}
                                          << QByteArray("ABC123");
        QTest::newRow("two in one read") << QByteArrayList{"<ABC><DE>"} << QByteArrayList{"ABC", "DE"}
                                         << QByteArray("DE");
        QTest::newRow("CR LF anywhere") << QByteArrayList{"\r\n<A\rB", "\nC>\r\n"} << QByteArrayList{"ABC"}
                                        << QByteArray("ABC");
        // A new "<" zero-fills the buffer: the shorter second frame carries nothing of the first.
        QTest::newRow("start clears") << QByteArrayList{"<ABCDEF>", "<XY>"} << QByteArrayList{"ABCDEF", "XY"}
                                      << QByteArray("XY");
        QTest::newRow("restart mid-frame") << QByteArrayList{"<ABCDEF<XY>"} << QByteArrayList{"XY"}
                                           << QByteArray("XY");
        // ">" leaves buffer and position alone, so what follows without "<" is appended.
        QTest::newRow("bytes after end") << QByteArrayList{"<ABC>", "DE>"} << QByteArrayList{"ABC", "ABCDE"}
                                         << QByteArray("ABCDE");
        QTest::newRow("end without start") << QByteArrayList{">"} << QByteArrayList{""} << QByteArray();
        QTest::newRow("no end yet") << QByteArrayList{"<ABC"} << QByteArrayList{} << QByteArray("ABC");
        // A zero byte ends the text handed over.
        QTest::newRow("zero byte") << QByteArrayList{QByteArray("<AB\0CD>", 7)} << QByteArrayList{"AB"}
                                   << QByteArray("AB");
        QTest::newRow("8-bit bytes") << QByteArrayList{"<\xe9\xff\x80>"} << QByteArrayList{"\xe9\xff\x80"}
                                     << QByteArray("\xe9\xff\x80");

        // Positions 0..1900 are written; the byte stored at 1900 sends the position back to 0.
        const QByteArray full(1901, 'a');
        QTest::newRow("1900 no wrap") << QByteArrayList{"<" + QByteArray(1900, 'a') + ">", "b>"}
                                      << QByteArrayList{QByteArray(1900, 'a'), QByteArray(1900, 'a') + "b"}
                                      << QByteArray(1900, 'a') + "b";
        QTest::newRow("wrap overwrites start") << QByteArrayList{"<" + full, "XY>"}
                                               << QByteArrayList{"XY" + QByteArray(1899, 'a')}
                                               << "XY" + QByteArray(1899, 'a');
    }
    void feed()
    {
        QFETCH(QByteArrayList, reads);
        QFETCH(QByteArrayList, frames);
        QFETCH(QByteArray, textAfter);

        QByteArrayList got;
        FrameAssembler assembler([&](const QByteArray &text) { got << text; });
        for (const QByteArray &r : reads)
            assembler.feed(r);
        QCOMPARE(got, frames);
        QCOMPARE(assembler.text(), textAfter);
    }

    void wrapPosition()
    {
        FrameAssembler assembler;
        assembler.feed("<" + QByteArray(1900, 'a'));
        QCOMPARE(assembler.writePosition(), 1900);
        assembler.feed("b");
        QCOMPARE(assembler.writePosition(), 0);
        assembler.feed(QByteArray(5000, 'c'));
        QVERIFY(assembler.writePosition() <= FrameAssembler::kWrapAbove);
        QCOMPARE(assembler.text().size(), FrameAssembler::kWrapAbove + 1);
    }

    void inject()
    {
        QByteArrayList got;
        FrameAssembler assembler([&](const QByteArray &text) { got << text; });
        assembler.feed("<SOMETHING LONGER THAN THE NEXT");
        assembler.inject("IISMSTART011.2");
        QCOMPARE(assembler.text(), QByteArray("IISMSTART011.2"));
        assembler.feed("X>");
        QCOMPARE(got, QByteArrayList{"IISMSTART011.2X"});

        // Oversized text is cut where the buffer wraps rather than overrunning it.
        assembler.inject(QByteArray(3000, 'z'));
        QCOMPARE(assembler.text(), QByteArray(FrameAssembler::kWrapAbove + 1, 'z'));
        QCOMPARE(assembler.writePosition(), 0);
    }
};

QTEST_APPLESS_MAIN(TestFrameAssembler)
#include "tst_frameassembler.moc"

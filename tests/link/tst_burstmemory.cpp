// When the memory a flood left freed is handed back: once per flood, only after the line has been quiet
// for a while, never while bytes keep coming, and never for traffic that stays below a flood.

#include "link/BurstMemory.h"

#include <QTest>

using namespace vc;

namespace {

constexpr qint64 kBeatMs = 150;

} // namespace

class TestBurstMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A script of what the line does: a positive entry is a frame whose text and cost of decoding come to
    // that many bytes, decoded within one beat; a negative one is that many milliseconds of beats without a
    // frame.
    void releases_data()
    {
        QTest::addColumn<QList<qint64>>("script");
        QTest::addColumn<int>("releases");
        QTest::addColumn<bool>("pendingAfter");

        const qint64 flood = BurstMemory::kFloodBytes;
        const qint64 quiet = BurstMemory::kQuietMs;
        QTest::newRow("flood, then quiet") << QList<qint64>{flood, -quiet} << 1 << false;
        QTest::newRow("flood, quiet not long enough") << QList<qint64>{flood, -(quiet - kBeatMs)} << 0 << true;
        QTest::newRow("flood, quiet for long: still once") << QList<qint64>{flood, -10 * quiet} << 1 << false;
        QTest::newRow("just short of a flood") << QList<qint64>{flood - 1, -10 * quiet} << 0 << true;
        QTest::newRow("a frame restarts the quiet spell")
            << QList<qint64>{flood, -(quiet - kBeatMs), 40, -(quiet - kBeatMs)} << 0 << true;
        QTest::newRow("flood in halves") << QList<qint64>{flood / 2, 1000, flood / 2, -quiet} << 1 << false;
        QTest::newRow("two floods, each followed by quiet")
            << QList<qint64>{flood, -quiet, flood, -quiet} << 2 << false;
        QList<qint64> manyShort(int(flood / BurstMemory::kFrameBytes), BurstMemory::kFrameBytes);
        manyShort << -quiet;
        QTest::newRow("flood of frames without text") << manyShort << 1 << false;
        QTest::newRow("two floods with a short pause between")
            << QList<qint64>{flood, -kBeatMs, flood, -quiet} << 1 << false;
    }
    void releases()
    {
        QFETCH(QList<qint64>, script);
        QFETCH(int, releases);
        QFETCH(bool, pendingAfter);

        int released = 0;
        BurstMemory watch([&] { ++released; });
        for (const qint64 step : script) {
            if (step > 0) {
                watch.decoded(step - BurstMemory::kFrameBytes);
                QVERIFY(!watch.beat(kBeatMs));
                continue;
            }
            for (qint64 ms = 0; ms < -step; ms += kBeatMs)
                watch.beat(kBeatMs);
        }
        QCOMPARE(released, releases);
        QCOMPARE(watch.releases(), releases);
        QCOMPARE(watch.bytesSinceRelease() > 0, pendingAfter);
    }
};

QTEST_GUILESS_MAIN(TestBurstMemory)
#include "tst_burstmemory.moc"

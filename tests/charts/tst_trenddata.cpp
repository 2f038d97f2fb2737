// The trend charts' data: the ring that bounds the live samples, and the thinning that draws a long stretch
// with one low and one high point per pixel column, breaking the line at gaps.

#include "charts/TrendData.h"

#include <QTest>

#include <cmath>

using namespace vc::trend;

namespace {

// A one-column table of the given values, one second apart from t = 0.
TrendTable table(const QList<float> &values, qint64 stepMs = 1000)
{
    TrendTable t;
    t.values.resize(1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Sample i sits at i * stepMs, so with the default step a sample's index is its time
        // divided by 1000. The tests below turn indexes into expected times that way.
        t.times.push_back(i * stepMs);
        t.values[0].push_back(values[i]);
    }
    return t;
}

// Joins the segments into one list, so the breaks between them are lost. The y values go back from
// double to float, which restores the original sample exactly and lets callers look for it with
// contains().
QList<float> allPoints(const Thinned &th)
{
    QList<float> out;
    for (const auto &segment : th.segments)
        for (const QPointF &p : segment)
            out.append(float(p.y()));
    return out;
}

} // namespace

// Each test builds its own ring or table, so none depends on another having run first. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestTrendData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ringKeepsTheNewestWithinItsCapacity()
    {
        TrendRing ring(2, 5);
        // Taken while the ring is still empty: the same figure after twelve appends shows that
        // storage is set by the capacity and does not grow with the samples.
        const qsizetype bytes = ring.bytes();
        for (int i = 0; i < 12; ++i) {
            const float v[2] = {float(i), float(-i)};
            ring.append(i * 1000, v);
        }
        QCOMPARE(ring.size(), qsizetype(5));
        QCOMPARE(ring.bytes(), bytes);
        for (qsizetype i = 0; i < 5; ++i) {
            // Row 0 is the oldest kept. Of samples 0 to 11 the last five stay, so row 0 is sample
            // 7 at 7000 ms and row 4 is sample 11.
            QCOMPARE(ring.timeMs(i), (7 + i) * 1000);
            QCOMPARE(ring.value(i, 0), float(7 + i));
            QCOMPARE(ring.value(i, 1), -float(7 + i));
        }
        // Smaller: the newest stay; larger again: nothing comes back, new samples fill up.
        ring.setCapacity(3);
        QCOMPARE(ring.size(), qsizetype(3));
        QCOMPARE(ring.timeMs(0), qint64(9000));
        QCOMPARE(ring.value(2, 0), 11.0f);
        ring.setCapacity(4);
        QCOMPARE(ring.size(), qsizetype(3));
        const float v[2] = {12, -12};
        ring.append(12000, v);
        ring.append(13000, v);
        // Samples 9, 10 and 11 were left. Sample 12 fills the fourth place and 13 pushes out 9, so
        // the rows run from 10000 to 13000 ms.
        QCOMPARE(ring.size(), qsizetype(4));
        QCOMPARE(ring.timeMs(0), qint64(10000));
        QCOMPARE(ring.timeMs(3), qint64(13000));
    }

    void ringGapsAreOneRowAndNeverFirst()
    {
        TrendRing ring(1, 10);
        // With no sample before it a gap has nothing to separate, so it adds no row.
        ring.appendGap(0);
        QCOMPARE(ring.size(), qsizetype(0));
        const float v = 1;
        ring.append(1000, &v);
        ring.appendGap(2000);
        ring.appendGap(3000);
        // One sample and one gap row: the second gap in succession is absorbed by the first.
        QCOMPARE(ring.size(), qsizetype(2));
        QVERIFY(ring.endsWithGap());
        QVERIFY(std::isnan(ring.value(1, 0)));
        ring.append(4000, &v);
        QVERIFY(!ring.endsWithGap());
    }

    void thinningKeepsEverySpike_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("spikeAt");
        QTest::newRow("a million on 800 pixels, spike in the middle") << 1000000 << 800 << 500123;
        QTest::newRow("spike at the very start") << 100000 << 300 << 0;
        QTest::newRow("spike at the very end") << 100000 << 300 << 99999;
        QTest::newRow("fewer samples than pixels") << 500 << 1000 << 250;
    }

    void thinningKeepsEverySpike()
    {
        QFETCH(int, samples);
        QFETCH(int, pixels);
        QFETCH(int, spikeAt);
        QList<float> values(samples);
        for (int i = 0; i < samples; ++i)
            values[i] = 20.0f + float(i % 7) * 0.1f;
        values[spikeAt] = 95.5f;
        // The dip lies half the run away from the spike, wrapping at the end: a spike at 500123 of
        // 1000000 puts it at 123, one at 99999 of 100000 puts it at 49999. Both lie outside the
        // 20.0 to 20.6 of the other samples.
        values[(spikeAt + samples / 2) % samples] = -30.25f;
        const TrendTable t = table(values);
        const Thinned th = thin(t, 0, 0, qint64(samples - 1) * 1000, pixels, 0);
        QCOMPARE(th.segments.size(), qsizetype(1));
        // At most two points per pixel column (and the edge columns).
        QVERIFY2(th.points <= 2 * (pixels + 2), qPrintable(QString::number(th.points)));
        // With a pixel or more per sample nothing may be dropped: 500 samples on 1000 pixels give
        // 500 points.
        if (samples <= pixels)
            QCOMPARE(th.points, qsizetype(samples));
        const QList<float> drawn = allPoints(th);
        QVERIFY(drawn.contains(95.5f));
        QVERIFY(drawn.contains(-30.25f));
        QCOMPARE(th.high, 95.5f);
        QCOMPARE(th.low, -30.25f);
        // Drawn in time order.
        for (qsizetype i = 1; i < th.segments[0].size(); ++i)
            QVERIFY(th.segments[0][i].x() > th.segments[0][i - 1].x());
    }

    void thinningOfAZoomedRangeReachesItsEdges()
    {
        QList<float> values(10000);
        for (int i = 0; i < values.size(); ++i)
            values[i] = float(i);
        const TrendTable t = table(values);
        // Both ends fall between samples: 2000500 lies between samples 2000 and 2001, 3000500
        // between 3000 and 3001.
        const Thinned th = thin(t, 0, 2000500, 3000500, 100, 0);
        QCOMPARE(th.segments.size(), qsizetype(1));
        // The sample just before and just after the range carry the line to the edges.
        QCOMPARE(th.segments[0].first().x(), 2000000.0);
        QCOMPARE(th.segments[0].last().x(), 3001000.0);
        // The low and high count just the samples inside the range. The neighbours 2000 and 3001
        // are drawn but must not widen the scale.
        QCOMPARE(th.low, 2001.0f);
        QCOMPARE(th.high, 3000.0f);
    }

    void thinningBreaksTheLineAtGaps_data()
    {
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<qint64>("maxStep");
        QTest::addColumn<int>("segments");
        const float n = kNoValue;
        QTest::newRow("no gap") << QList<float>{1, 2, 3, 4} << QList<qint64>{0, 1, 2, 3} << qint64(0) << 1;
        QTest::newRow("a row without values") << QList<float>{1, 2, n, 4, 5} << QList<qint64>{0, 1, 2, 3, 4} << qint64(0) << 2;
        // A lone sample between gaps still makes a segment of its own: {1}, {2, 3} and {4}.
        QTest::newRow("two outages") << QList<float>{1, n, 2, 3, n, 4} << QList<qint64>{0, 1, 2, 3, 4, 5} << qint64(0) << 3;
        // The step from 1 to 30 is 29, above the limit of 10, so the line splits there. In the
        // next row a limit of 0 switches this check off.
        QTest::newRow("a pause in time") << QList<float>{1, 2, 3, 4} << QList<qint64>{0, 1, 30, 31} << qint64(10) << 2;
        QTest::newRow("a pause, no limit") << QList<float>{1, 2, 3, 4} << QList<qint64>{0, 1, 30, 31} << qint64(0) << 1;
        // Gaps at the ends must not leave empty segments behind.
        QTest::newRow("gap first and last") << QList<float>{n, 1, 2, n} << QList<qint64>{0, 1, 2, 3} << qint64(0) << 1;
    }

    void thinningBreaksTheLineAtGaps()
    {
        QFETCH(QList<float>, values);
        QFETCH(QList<qint64>, times);
        QFETCH(qint64, maxStep);
        QFETCH(int, segments);
        TrendTable t;
        t.values.resize(1);
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The rows give times and maxStep in seconds; both are scaled to milliseconds here and
            // in the call to thin().
            t.times.push_back(times[i] * 1000);
            t.values[0].push_back(values[i]);
        }
        const Thinned th = thin(t, 0, 0, times.last() * 1000, 500, maxStep * 1000);
        QCOMPARE(th.segments.size(), qsizetype(segments));
        // No point is drawn for a row without values, and no segment spans one.
        for (const auto &segment : th.segments)
            for (const QPointF &p : segment)
                QVERIFY(!std::isnan(p.y()));
    }

    void thinningAGapInsideOnePixelColumnStillBreaks()
    {
        // Thousands of samples per pixel: the outage is far narrower than a pixel and must still show.
        QList<float> values(100000, 50.0f);
        values[40000] = kNoValue;
        const TrendTable t = table(values);
        // About 2000 samples share each of the 50 columns. All values are 50, so just the missing
        // one can cause the break.
        const Thinned th = thin(t, 0, 0, 99999 * 1000, 50, 0);
        QCOMPARE(th.segments.size(), qsizetype(2));
        QVERIFY(th.segments[0].last().x() < 40000 * 1000.0);
        QVERIFY(th.segments[1].first().x() > 40000 * 1000.0);
    }

    void searchesFindTheSampleAtATime()
    {
        const TrendTable t = table({1, 2, 3, 4}, 10);
        QCOMPARE(t.atOrBefore(-1), qsizetype(-1));
        QCOMPARE(t.atOrBefore(0), qsizetype(0));
        // The samples are at 0, 10, 20 and 30 ms. For 25, atOrBefore gives index 2 (20 ms) and
        // lowerBound index 3 (30 ms); before the first sample atOrBefore gives -1.
        QCOMPARE(t.atOrBefore(25), qsizetype(2));
        QCOMPARE(t.atOrBefore(1000), qsizetype(3));
        QCOMPARE(t.lowerBound(25), qsizetype(3));
        QCOMPARE(typicalStepMs(t), qint64(10));
    }

    void columnsGoOnTheirScales_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("axis");
        QTest::newRow("water inlet") << "WaterInletTemp" << int(Axis::Temperature);
        QTest::newRow("heating setpoint") << "fHeatingSetpointTemperature" << int(Axis::Temperature);
        QTest::newRow("fan speed") << "nActualFanspeedForDisplay" << int(Axis::Percent);
        // Containing "Fanspeed" or "Temp" is not enough: counters and error flags with such names
        // must stay off the percent and temperature scales.
        QTest::newRow("remote fan speed counter") << "nRemoteFanspeedCounter" << int(Axis::Other);
        QTest::newRow("room sensor error flag") << "bFlagRoomTempSensError" << int(Axis::Other);
        QTest::newRow("remote room temp counter") << "nRemoteRoomTemperatureCounter" << int(Axis::Other);
        QTest::newRow("panel level") << "CurrentControlPanelLevel" << int(Axis::Other);
    }

    void columnsGoOnTheirScales()
    {
        QFETCH(QString, name);
        QFETCH(int, axis);
        QCOMPARE(int(axisForColumn(name)), axis);
    }
};

// Nothing here opens a window, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(TestTrendData)
#include "tst_trenddata.moc"

// The live monitor's trend: what the recorder takes from each tick, the ring that keeps it bounded, the
// break a lost link leaves in the chart, and the chart's own controls (pause, zoom, cursor, saving).

#include "charts/TrendChart.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "link/DeviceState.h"
#include "link/FrameDecoder.h"
#include "monitor/LiveMonitor.h"
#include "monitor/TrendPage.h"
#include "monitor/TrendRecorder.h"
#include "support/UnitAnswers.h"

#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace vc;
using namespace vc::test;

namespace {

// A unit record at address 1 holding a listing.
void fill(DeviceState &state, const QList<std::pair<int, double>> &values)
{
    // The address is set before the loop, because every value below is stored through
    // currentUnit().
    state.currentAddress = 1;
    for (const auto &[index, value] : values)
        state.currentUnit()->storeInfo(index, value);
}

} // namespace

// Each slot builds its own DeviceState and recorder or page, so the slots share nothing and can
// run in any order. Time is handed in as milliseconds or read from a clock the test moves by hand,
// so hours of ticks pass without waiting.
class TestTrend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsTheValuesAsShown_data()
    {
        // The first two rows differ in where the setpoint comes from: mode 1 takes index 40
        // (21.5), mode 20 takes index 11 (19.0). The third row sets index 15 to 2, and the fan
        // then reads 0 although index 53 still says 60.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("fanSystem");
        QTest::addColumn<float>("setpoint");
        QTest::addColumn<float>("fan");
        QTest::newRow("controller: heating setpoint") << 1 << 1 << 21.5f << 60.0f;
        QTest::newRow("booster: its own setpoint") << 20 << 1 << 19.0f << 60.0f;
        QTest::newRow("fan system off shows 0") << 2 << 2 << 21.5f << 0.0f;
    }

    void recordsTheValuesAsShown()
    {
        QFETCH(int, mode);
        QFETCH(int, fanSystem);
        QFETCH(float, setpoint);
        QFETCH(float, fan);
        DeviceState state;
        // Every index holds a different number, so a series that reads the wrong index fails its
        // comparison. The decimals are quarters and halves, which a float holds exactly, so
        // nothing is lost between the stored double and the sample.
        fill(state, {{1, 48.25}, {2, 47.5}, {3, 20.75}, {4, 21.0}, {11, 19.0}, {40, 21.5}, {53, 60},
                     {15, fanSystem}, {14, 3}});
        TrendRecorder recorder(mode);
        // An empty ring takes its first sample at any time; the one-second spacing needs an
        // earlier sample to count from.
        QVERIFY(recorder.record(state, true, 5000));
        const trend::TrendRing &s = recorder.samples();
        QCOMPARE(s.size(), qsizetype(1));
        QCOMPARE(s.timeMs(0), qint64(5000));
        QCOMPARE(s.value(0, TrendRecorder::WaterInlet), 48.25f);
        QCOMPARE(s.value(0, TrendRecorder::AverageWaterInlet), 47.5f);
        QCOMPARE(s.value(0, TrendRecorder::Room), 20.75f);
        QCOMPARE(s.value(0, TrendRecorder::AverageRoom), 21.0f);
        QCOMPARE(s.value(0, TrendRecorder::Setpoint), setpoint);
        QCOMPARE(s.value(0, TrendRecorder::FanSpeed), fan);
        QCOMPARE(s.value(0, TrendRecorder::PanelLevel), 3.0f);
        // Keeps the column list in step with the series enum: a series added to one but not to the
        // other fails here.
        QCOMPARE(recorder.columns().size(), int(TrendRecorder::kSeries));
    }

    void recordsNothingStaleAndAtMostOnceASecond()
    {
        DeviceState state;
        fill(state, {{1, 40}});
        TrendRecorder recorder(1);
        // Time 0 is a valid sample time and not a mark for "nothing recorded yet".
        QVERIFY(recorder.record(state, true, 0));
        // The setting view ticks every 250 ms.
        QVERIFY(!recorder.record(state, true, 250));
        QVERIFY(!recorder.record(state, true, 999));
        // The second is counted from the last sample taken, not from the last call. If the refused
        // call at 999 had moved the mark, 1000 would be only 1 ms later and refused too.
        QVERIFY(recorder.record(state, true, 1000));
        // Values from before the port was reopened are not drawn.
        state.listingStale = true;
        // Four seconds have passed since the last sample, so only the stale flag can refuse this
        // one. Stale values leave no break either: the size stays at 2.
        QVERIFY(!recorder.record(state, true, 5000));
        QCOMPARE(recorder.samples().size(), qsizetype(2));
        // A replay's listings are no live values either: a break, once.
        state.listingStale = false;
        state.logRequested = true;
        // Adding a break counts as recording, so the call returns true; the next one returns false
        // because the ring already ends with a gap.
        QVERIFY(recorder.record(state, true, 6000));
        QVERIFY(!recorder.record(state, true, 7000));
        QVERIFY(recorder.samples().endsWithGap());
        state.logRequested = false;
        QVERIFY(recorder.record(state, true, 8000));
        // The four entries are the samples at 0 and 1000, the break at 6000 and the sample at
        // 8000.
        QCOMPARE(recorder.samples().size(), qsizetype(4));
    }

    void aDayOfTicksStaysWithinTheHour_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("tickMs");
        // The 250 ms row makes four times as many calls for the same hour and must still end
        // within the same bounds, which holds only if the extra ticks are dropped.
        QTest::newRow("an hour at 1 s ticks") << 60 << 1000;
        QTest::newRow("an hour at 250 ms ticks") << 60 << 250;
        QTest::newRow("ten minutes at 1 s ticks") << 10 << 1000;
    }

    void aDayOfTicksStaysWithinTheHour()
    {
        QFETCH(int, minutes);
        QFETCH(int, tickMs);
        DeviceState state;
        fill(state, {{1, 40}});
        TrendRecorder recorder(1, minutes);
        // Read before the first sample and compared again after the whole day, so the ring must
        // have its full storage from the start and never grow.
        const qsizetype bytes = recorder.samples().bytes();
        const qint64 day = 24 * 3600 * 1000;
        for (qint64 t = 0; t < day; t += tickMs) {
            state.currentUnit()->storeInfo(1, double(t % 7919) / 100.0);
            // Ten seconds of a lost link every twenty minutes.
            const bool up = t % (20 * 60 * 1000) >= 10 * 1000;
            // The result is ignored on purpose: refused ticks are normal here, both between two
            // seconds and during an outage. The day also opens with an outage, since t = 0 to 9999
            // counts as link down.
            recorder.record(state, up, t);
        }
        const trend::TrendRing &s = recorder.samples();
        QCOMPARE(s.bytes(), bytes);
        QVERIFY(s.size() <= s.capacity());
        // The floor leaves room for entries lost to outages: for an hour it is 60 * 60 - 20 = 3580
        // entries.
        QVERIFY(s.size() >= minutes * 60 - 20);
        // It covers the last `minutes`, and more only by the outages in them (no samples while the link is
        // down, ten seconds every twenty minutes).
        const qint64 span = s.timeMs(s.size() - 1) - s.timeMs(0);
        // The 32000 ms of slack are the three ten-second outages that fit in an hour, plus two
        // seconds.
        QVERIFY2(span >= qint64(minutes) * 60 * 1000 && span <= qint64(minutes) * 60 * 1000 + 32000,
                 qPrintable(QString::number(span)));
        // The link is up when the day ends, so the newest sample must come from its last second,
        // at 86399000 or later. A ring that stopped taking samples once full would fail here.
        QVERIFY(s.timeMs(s.size() - 1) >= day - 1000);
    }

    void aLostLinkIsAGapAndAReconnectGoesOn()
    {
        // Declared ahead of the monitor, so the test clock is in place when the monitor is made
        // and, as locals are destroyed in reverse order, is still there when the monitor goes.
        ManualClock clock;
        ScopedClock scope(&clock);
        DeviceState state;
        FrameDecoder decoder(state);
        decoder.setOperatingMode(1);
        LiveMonitor monitor(state, 1, [](const QString &) {}, [](const QString &) {});
        TrendPage *page = monitor.trendPage();
        QVERIFY(page);
        // The page stamps its samples from the same clock that drives the monitor, so advance()
        // moves the ticks and the sample times together.
        page->setClock([&clock] { return clock.nowMs(); });
        // The values go in as answer frames through the decoder instead of straight into the
        // state, so the path from frame to sample is covered too.
        const auto answer = [&](const QByteArray &water) {
            for (const auto &[index, value] : {std::pair{0, QByteArray("2.1")}, {1, water}, {3, QByteArray("21")},
                                               {28, QByteArray("2")}, {53, QByteArray("40")}, {99, QByteArray("0")}})
                decoder.ParseFrame(infAnswer(1, index, value));
        };
        monitor.start();
        // Connected for 30 s, answering every 5 s.
        for (int i = 0; i < 6; ++i) {
            // The answer comes before the clock moves, so each five-second stretch starts with
            // fresh values and the link never falls silent for long.
            answer("45.5");
            clock.advance(5000);
        }
        const qsizetype connected = page->recorder().samples().size();
        // Thirty seconds give about one sample each; the bound of 25 leaves room for the start.
        QVERIFY2(connected >= 25, qPrintable(QString::number(connected)));
        QCOMPARE(monitor.connectionStatusText(), QStringLiteral("CONNECTED"));
        // The unit goes silent: DISCONNECTED about 10 s later, and one break in the samples however long.
        clock.advance(60000);
        QCOMPARE(monitor.connectionStatusText(), QStringLiteral("DISCONNECTED"));
        // A reference to the recorder's own ring, not a copy: the sizes read further down include
        // the samples added after the reconnect.
        const trend::TrendRing &s = page->recorder().samples();
        QVERIFY(s.endsWithGap());
        const qsizetype withGap = s.size();
        // About ten more samples until the silence counts as a lost link, plus one break. A break
        // stored on each tick would add dozens.
        QVERIFY(withGap <= connected + 11);
        // Back: the same ring goes on after the break.
        for (int i = 0; i < 4; ++i) {
            answer("50.0");
            clock.advance(5000);
        }
        QVERIFY(s.size() > withGap + 10);
        QCOMPARE(s.value(s.size() - 1, TrendRecorder::WaterInlet), 50.0f);

        trend::TrendChart *chart = page->chart();
        // The page is never shown in this test, so the chart is told to draw before its segments
        // are counted.
        chart->refresh();
        // One break splits each line in two: the stretch before the outage and the one after it.
        QCOMPARE(chart->segmentCount(TrendRecorder::WaterInlet), 2);
        QCOMPARE(chart->segmentCount(TrendRecorder::FanSpeed), 2);
        // The cursor in the outage reads no value; before it, the value of then.
        const qint64 outage = s.timeMs(withGap - 1) + 20000;
        // The last entry before the reconnect is the break itself, and 20 s later is still well
        // inside the outage. The cursor must show a dash there and not borrow the nearest sample.
        QVERIFY(chart->valuesAt(outage).contains(QStringLiteral("Water inlet -")));
        QVERIFY(chart->valuesAt(s.timeMs(3)).contains(QStringLiteral("Water inlet 45.5 °C")));
    }

    void pauseHoldsThePictureWhileSamplesGoOn()
    {
        DeviceState state;
        fill(state, {{1, 40}, {53, 30}});
        TrendPage page(1);
        qint64 now = 0;
        page.setClock([&now] { return now; });
        page.resize(900, 500);
        page.show();
        trend::TrendChart *chart = page.chart();
        for (; now < 120000; now += 1000)
            page.tick(state, true);
        // The loop ticks at 0, 1000 and so on to 119000 and leaves now at 120000, so the right
        // edge is the last tick and not the current time.
        QCOMPARE(chart->shownToMs(), qint64(119000));
        chart->pauseButton()->click();
        QVERIFY(chart->isPaused());
        QCOMPARE(chart->pauseButton()->text(), QStringLiteral("Resume"));
        for (; now < 180000; now += 1000)
            page.tick(state, true);
        QCOMPARE(chart->shownToMs(), qint64(119000));
        // 120 samples from before the pause and 60 during it: pausing holds the drawing, not the
        // recorder.
        QCOMPARE(page.recorder().samples().size(), qsizetype(180));
        // A switch while paused shows at once, in the paused range.
        chart->setSeriesShown(TrendRecorder::Room, false);
        QCOMPARE(chart->segmentCount(TrendRecorder::Room), 0);
        QCOMPARE(chart->shownToMs(), qint64(119000));
        chart->pauseButton()->click();
        // Resuming jumps straight to the newest sample, without waiting for another tick.
        QCOMPARE(chart->shownToMs(), qint64(179000));
        // The window follows "Keep".
        QCOMPARE(chart->shownFromMs(), qint64(179000 - 3600 * 1000));
        // Until here the window is a full hour ending at 179000, so it starts at -3421000, before
        // the first sample. With two minutes it starts at 59000, and the ring is resized to two
        // entries more than its 120 seconds.
        page.minutesBox()->setValue(2);
        QCOMPARE(chart->shownFromMs(), qint64(179000 - 120 * 1000));
        QCOMPARE(page.recorder().samples().capacity(), qsizetype(122));
    }

    void zoomDrawsTheStretchAtFullDetail()
    {
        DeviceState state;
        fill(state, {{1, 40}});
        TrendPage page(1, nullptr);
        qint64 now = 0;
        page.setClock([&now] { return now; });
        page.resize(900, 500);
        // The page is still hidden while the hour is recorded, so this loop fills the ring without
        // drawing 3600 times.
        for (; now < 3600 * 1000; now += 1000) {
            // One second at 90 degrees in the hour.
            state.currentUnit()->storeInfo(1, now == 1800 * 1000 ? 90.0 : 40.0);
            page.tick(state, true);
        }
        // Shown: drawn from here on.
        page.show();
        trend::TrendChart *chart = page.chart();
        chart->refresh();
        // Seven series of 3600 samples would be 25200 points; fewer means the hour is thinned for
        // drawing. The cursor must still find the single second at 90 degrees.
        QVERIFY2(chart->drawnPoints() < 7 * 3600, qPrintable(QString::number(chart->drawnPoints())));
        QVERIFY(chart->valuesAt(1800 * 1000).contains(QStringLiteral("Water inlet 90 °C")));
        // Twenty seconds around the peak, ten on either side.
        chart->zoomTo(1790 * 1000, 1810 * 1000);
        QVERIFY(chart->isZoomed());
        // New samples do not move a zoomed chart; "Reset zoom" follows them again.
        now += 1000;
        page.tick(state, true);
        QCOMPARE(chart->shownFromMs(), qint64(1790 * 1000));
        chart->resetZoomButton()->click();
        QVERIFY(!chart->isZoomed());
        // After the loop now stood at 3600000, so the extra tick came at 3601000. The chart must
        // catch up with it on reset although it ignored it while zoomed.
        QCOMPARE(chart->shownToMs(), now);
    }

    void savesThePictureAsPngOrPdf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::newRow("png") << "trend.png" << "trend.png";
        // The upper-case suffix must still choose PDF, and the name is kept as typed.
        QTest::newRow("pdf") << "trend.PDF" << "trend.PDF";
        QTest::newRow("no suffix gets png") << "trend" << "trend.png";
    }

    void savesThePictureAsPngOrPdf()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        // The scripted dialogs are a local object, so they are taken out again right after the
        // click. That comes before the first QVERIFY, which would leave the function early on a
        // failure.
        Dialogs::install(&dialogs);
        dialogs.fileAnswers = QStringList{dir.filePath(name)};
        DeviceState state;
        fill(state, {{1, 40}, {3, 20}});
        TrendPage page(1);
        qint64 now = 0;
        page.setClock([&now] { return now; });
        for (; now < 60000; now += 1000)
            page.tick(state, true);
        page.chart()->saveButton()->click();
        Dialogs::install(nullptr);
        QFile file(dir.filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(8);
        if (saved.endsWith(QLatin1String(".png"))) {
            // The hex escape ends at the P, which is no hexadecimal digit, so the literal is the
            // byte 0x89 followed by "PNG".
            QVERIFY(head.startsWith("\x89PNG"));
            const QImage image(dir.filePath(saved));
            // The page was neither shown nor sized, so the picture's width cannot depend on the
            // window on screen.
            QVERIFY(image.width() >= 900);
        } else {
            QVERIFY(head.startsWith("%PDF"));
        }
        // A save that succeeds brings up no message.
        QVERIFY(dialogs.shown.isEmpty());
    }
};

// This main creates a QApplication, which the widgets and charts need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestTrend)
#include "tst_trend.moc"

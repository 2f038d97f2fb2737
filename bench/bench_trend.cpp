// The live trend over a day: a day of poll ticks (one a second, a lost link of half a minute every twenty
// minutes) through the trend page as the live monitor feeds it, the chart drawn once a minute as on screen.
// The resident memory after the first hour and after the whole day must be the same: the ring holds the
// last hour and the chart draws a thinned copy of it, neither grows with the time the program runs.

#include "BenchFiles.h"
#include "BenchMain.h"
#include "charts/TrendChart.h"
#include "link/DeviceState.h"
#include "monitor/TrendPage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <cmath>

using namespace vc;

namespace {

// Resident memory now, in MB (Linux; 0 elsewhere).
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_TrendDayOfTicks(benchmark::State &bench)
{
    const qint64 hour = 3600 * 1000;
    const qint64 day = 24 * hour;
    double before = 0, afterHour = 0, afterDay = 0;
    qsizetype ringBytes = 0, samples = 0;
    qsizetype drawn = 0;
    for (auto _ : bench) {
        DeviceState state;
        state.currentAddress = 1;
        UnitRecord &unit = *state.currentUnit();
        TrendPage page(1);
        qint64 now = 0;
        page.setClock([&now] { return now; });
        page.resize(1000, 600);
        // Drawn by hand once a minute below, not on every tick.
        page.hide();
        before = residentMb();
        for (now = 0; now < day; now += 1000) {
            const double t = double(now) / 60000.0;
            unit.storeInfo(1, 45 + 5 * std::sin(t / 7));
            unit.storeInfo(2, 45 + 4 * std::sin(t / 7));
            unit.storeInfo(3, 20 + std::sin(t / 30));
            unit.storeInfo(4, 20.5);
            unit.storeInfo(40, 21);
            unit.storeInfo(53, std::fmod(t, 100));
            unit.storeInfo(14, int(t) % 4);
            const bool up = now % (20 * 60 * 1000) >= 30 * 1000;
            page.tick(state, up);
            if (now % 60000 == 0) {
                page.chart()->refresh();
                drawn = page.chart()->drawnPoints();
            }
            if (now == hour)
                afterHour = residentMb();
        }
        afterDay = residentMb();
        ringBytes = page.recorder().samples().bytes();
        samples = page.recorder().samples().size();
    }
    bench.counters["ticks"] = double(day / 1000);
    bench.counters["rss_MB_before"] = before;
    bench.counters["rss_MB_after_1h"] = afterHour;
    bench.counters["rss_MB_after_24h"] = afterDay;
    bench.counters["ring_kB"] = double(ringBytes) / 1024.0;
    bench.counters["samples_kept"] = double(samples);
    bench.counters["points_drawn"] = double(drawn);
}
BENCHMARK(BM_TrendDayOfTicks)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return vc::bench::runWith<QApplication>(argc, argv);
}

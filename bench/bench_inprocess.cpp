// What the in-process line costs a test: ten minutes of program time (the production line's longest limit)
// with the live monitor's traffic on it, a listing request every second answered by the simulated unit at
// 38400 baud, played out on the test clock. The figure is the real time that takes; program_per_real says
// how many times faster than the clock on the wall.

#include "BenchMain.h"
#include "link/LinkSession.h"
#include "support/UnitLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kProgramMs = 600000;

void BM_TenMinutesOfPolling(benchmark::State &bs)
{
    double realMs = 0;
    qint64 listings = 0;
    for (auto _ : bs) {
        vc::test::InProcessUnitLine line({QStringLiteral("--uid-broadcast"), QStringLiteral("5")});
        if (!line.isRunning()) {
            bs.SkipWithError(qPrintable(line.errorString()));
            return;
        }
        vc::LinkSession &link = line.session();
        vc::Timer poll;
        QObject::connect(&poll, &vc::Timer::timeout, [&] {
            if (link.state().infDone)
                ++listings;
            link.state().infDone = false;
            link.serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
        });
        poll.start(1000);
        QElapsedTimer timer;
        timer.start();
        line.clock().advance(kProgramMs);
        realMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double n = double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    bs.counters["program_s"] = double(kProgramMs) / 1000;
    bs.counters["real_ms"] = realMs / n;
    bs.counters["listings"] = double(listings) / n;
    bs.counters["program_per_real"] = double(kProgramMs) * n / realMs;
}
BENCHMARK(BM_TenMinutesOfPolling)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

// The programming tasks of the production line against the unit simulator on a pseudo-terminal at 38400
// baud: write a plan of N addresses (each acknowledged before the next), then read the whole EEPROM back and
// compare it with the plan. The figure is the ratio of the measured time to the time the bytes involved
// (every frame out, every answer back) need on the line at 10 bits per byte.

#include "BenchMain.h"
#include "SimulatorLine.h"
#include "link/LinkSession.h"
#include "production/sequence/EepromPlanTasks.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

void BM_WritePlan(benchmark::State &bs, bool verify)
{
    const int n = int(bs.range(0));
    vc::LinkSession link;
    link.setOperatingMode(9);
    const auto sim = vc::bench::startSimulator(bs, link.serial());
    if (!sim)
        return;
    qint64 bytes = 0;
    QObject::connect(&link.serial(), &vc::LineTransport::comMemoLine, [&](const QString &l) { bytes += l.size(); });
    QObject::connect(&link.serial(), &vc::LineTransport::frameReceived,
                     [&](const QByteArray &text) { bytes += text.size() + 2; });
    link.setCommunicationSwitch(false);

    int failures = 0;
    double totalMs = 0;
    qint64 totalBytes = 0;
    for (auto _ : bs) {
        // Fresh values each round, so every write changes the unit; the rest of the EEPROM stays erased.
        const int round = int(bs.iterations());
        vc::EepromValues plan;
        plan.fill(-1);
        for (int i = 0; i < n; ++i)
            plan[size_t(10 + i * (980 / n))] = (i + round) % 200;
        vc::EepromValues expected = plan;
        for (int &v : expected)
            v = v < 0 ? 255 : v;
        bytes = 0;
        QElapsedTimer timer;
        timer.start();
        const bool written = QCoro::waitFor(vc::writeEepromPlan(link, plan, 600000, {}));
        bool agreed = true;
        if (verify)
            agreed = QCoro::waitFor(
                         vc::verifyEepromPlan(link, expected, 60000, {}))
                         .agreed();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        totalBytes += bytes;
        if (!written || !agreed)
            ++failures;
    }
    link.serial().ClosePort();
    if (failures) {
        bs.SkipWithError("the plan was not written and read back as planned");
        return;
    }
    const double runs = double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    const double perRunMs = totalMs / runs;
    const double lineMs = vc::bench::lineMs(double(totalBytes) / runs);
    bs.counters["addresses"] = n;
    bs.counters["bytes"] = double(totalBytes) / runs;
    bs.counters["line_ms"] = lineMs;
    bs.counters["run_ms"] = perRunMs;
    bs.counters["ratio_to_line"] = perRunMs / lineMs;
}

void BM_WritePlanOnly(benchmark::State &bs) { BM_WritePlan(bs, false); }
void BM_WritePlanAndVerify(benchmark::State &bs) { BM_WritePlan(bs, true); }

} // namespace

BENCHMARK(BM_WritePlanOnly)->Arg(14)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WritePlanAndVerify)->Arg(14)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

// Round trip of one acknowledged EEPROM write: WriteSetRepeatDelayAndCheckTimeout of a WEE frame, which the
// unit simulator answers with "OK", over a pseudo-terminal at 38400 baud.
//
// A pseudo-terminal has no line speed of its own: the simulator paces what it sends (the "OK") at 10 bits per
// byte, but our frame reaches it at once. So the figure that matters, ratio_to_line, is the measured time over
// the time of the paced bytes: 1.0 would be a link that adds nothing to the simulated wire. cable_ms is what
// both directions would take on a real cable, for comparison.
//
// The simulator comes from VELOCON_UNITSIM, else from ../bin/unitsim next to this program.

#include "link/FrameCodec.h"
#include "link/LinkSession.h"
#include "support/UnitSim.h"

#include <QApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBaud = 38400;
const QString kFrame = QStringLiteral("<PCU999MXC999ZWEE010005>");
const QByteArray kAnswer = "<OK>";

void BM_AcknowledgedWrite(benchmark::State &bs)
{
    vc::test::UnitSim sim({QStringLiteral("--baud"), QString::number(kBaud), QStringLiteral("--uid-broadcast"),
                           QStringLiteral("0")});
    if (!sim.isRunning()) {
        bs.SkipWithError(qPrintable(sim.errorString()));
        return;
    }
    vc::LinkSession session;
    if (!session.serial().OpenPort(sim.portPath(), QStringLiteral("38400,N,8,1"))) {
        bs.SkipWithError("cannot open the simulator's port");
        return;
    }

    const auto wireMs = [](qsizetype bytes) { return double(bytes) * 10.0 * 1000.0 / kBaud; };
    const qsizetype frameBytes = vc::frame::buildSendFrame(vc::SerialComTread::toWire(kFrame)).size();
    const double lineMs = wireMs(kAnswer.size());
    const double cableMs = wireMs(frameBytes + kAnswer.size());
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : bs) {
        const bool ok = QCoro::waitFor(session.WriteSetRepeatDelayAndCheckTimeout(kFrame, 100));
        if (!ok)
            ++failures;
    }
    const double perWriteMs = double(clock.nsecsElapsed()) / 1e6 / double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    session.serial().ClosePort();
    if (failures)
        bs.SkipWithError("a write was not answered");

    bs.counters["line_ms"] = lineMs;
    bs.counters["cable_ms"] = cableMs;
    bs.counters["write_ms"] = perWriteMs;
    // Time per acknowledged write over the time its paced bytes take on the simulated wire.
    bs.counters["ratio_to_line"] = perWriteMs / lineMs;
}
BENCHMARK(BM_AcknowledgedWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Round trip of one acknowledged EEPROM write: WriteSetRepeatDelayAndCheckTimeout of a WEE frame, which the
// unit simulator answers with "OK", over a pseudo-terminal at 38400 baud.
//
// A pseudo-terminal has no line speed of its own: the simulator paces what it sends (the "OK") at 10 bits per
// byte, but our frame reaches it at once. So the figure that matters, ratio_to_line, is the measured time over
// the time of the paced bytes: 1.0 would be a link that adds nothing to the simulated wire. cable_ms is what
// both directions would take on a real cable, for comparison.

#include "BenchMain.h"
#include "SimulatorLine.h"
#include "link/FrameCodec.h"
#include "link/LinkSession.h"

#include <QApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

const QString kFrame = QStringLiteral("<PCU999MXC999ZWEE010005>");
const QByteArray kAnswer = "<OK>";

void BM_AcknowledgedWrite(benchmark::State &bs)
{
    vc::LinkSession session;
    const auto sim = vc::bench::startSimulator(bs, session.serial());
    if (!sim)
        return;

    const qsizetype frameBytes = vc::frame::buildSendFrame(vc::SerialComTread::toWire(kFrame)).size();
    const double lineMs = vc::bench::lineMs(double(kAnswer.size()));
    const double cableMs = vc::bench::lineMs(double(frameBytes + kAnswer.size()));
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
    return vc::bench::runWith<QApplication>(argc, argv);
}

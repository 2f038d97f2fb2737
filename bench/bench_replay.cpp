// Replay of a remote logger capture: throughput and peak memory. The capture is generated once (status
// listings of 74 values and the end marker, CR LF between frames) and replayed through the serial thread
// object and the frame decoder into day log files with the 68 "Processor info" columns, as the running
// program does. Memory must not grow with the capture's size: the replay reads it in chunks.

#include "BenchFiles.h"
#include "BenchMain.h"
#include "link/DeviceState.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"
#include "logging/LogReplay.h"
#include "monitor/StatusView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>

using namespace vc;

namespace {

void BM_ReplayCapture(benchmark::State &bench)
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("capture.log"));
    const qint64 size = vc::bench::writeCapture(capture, int(bench.range(0)));
    if (size <= 0) {
        bench.SkipWithError("cannot write the capture");
        return;
    }
    const double peakBefore = vc::bench::peakResidentMb();
    qint64 lines = 0;
    int round = 0;
    for (auto _ : bench) {
        const QString logs = dir.filePath(QStringLiteral("logs%1").arg(round++));
        QDir().mkpath(logs);
        DeviceState state;
        FrameDecoder decoder(state);
        SerialComTread serial(decoder);
        SerialFrameInjector injector(serial, state);
        LogLineWriter writer(logs);
        LogReplay replay(writer, [&state] { return StatusView::processorInfoFields(state); });
        replay.setColumnsWriter(StatusView::processorInfoFields(DisplayState()),
                                [&state](QByteArray &out) { StatusView::appendProcessorInfoLine(state, out); });
        QObject::connect(&decoder, &FrameDecoder::listingLogRequested, &replay, [&] {
            replay.onListingLogRequested();
            ++lines;
        });
        const auto outcome = QCoro::waitFor(replay.run(capture, injector));
        if (outcome != LogReplay::Outcome::Finished)
            bench.SkipWithError("replay did not finish");
    }
    bench.SetBytesProcessed(bench.iterations() * size);
    bench.counters["capture_MB"] = double(size) / (1024 * 1024);
    bench.counters["lines"] = double(lines) / double(bench.iterations());
    bench.counters["peak_MB_before"] = peakBefore;
    bench.counters["peak_MB_after"] = vc::bench::peakResidentMb();
}
BENCHMARK(BM_ReplayCapture)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

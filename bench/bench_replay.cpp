// Replay of a remote logger capture: throughput and peak memory. The capture is generated once (status
// listings of 74 values and the end marker, CR LF between frames) and replayed through the serial thread
// object and the frame decoder into day log files with the 68 "Processor info" columns, as the running
// program does. Memory must not grow with the capture's size: the replay reads it in chunks.

#include "BenchMain.h"
#include "link/DeviceState.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"
#include "logging/LogReplay.h"
#include "monitor/StatusView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace vc;

namespace {

// Peak resident memory of the process so far, in MB (Linux; 0 elsewhere).
double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QByteArray infFrame(int index, double value)
{
    const QByteArray body = "00999PCU001PCU999ZINF" + QByteArray::number(index).rightJustified(3, '0')
        + QByteArray::number(value, 'f', 1);
    return frame::wrap(body) + "\r\n";
}

// Writes a capture of about sizeMb megabytes, listing by listing (never whole in memory).
qint64 writeCapture(const QString &path, int sizeMb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    const qint64 target = qint64(sizeMb) * 1024 * 1024;
    qint64 written = 0;
    int n = 0;
    while (written < target) {
        QByteArray listing = "12:00:00 listing\r\n";
        for (int i = 0; i < 74; ++i)
            listing += infFrame(i, 20.0 + (n + i) % 50 / 10.0);
        listing += infFrame(99, 0);
        written += f.write(listing);
        ++n;
    }
    return written;
}

void BM_ReplayCapture(benchmark::State &bench)
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("capture.log"));
    const qint64 size = writeCapture(capture, int(bench.range(0)));
    if (size <= 0) {
        bench.SkipWithError("cannot write the capture");
        return;
    }
    const double peakBefore = peakResidentMb();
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
    bench.counters["peak_MB_after"] = peakResidentMb();
}
BENCHMARK(BM_ReplayCapture)->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

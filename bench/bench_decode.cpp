// Throughput of the receive path: received bytes through the frame assembler into the decoder.
// The stream is what a unit sends for one information listing: INF frames with lead-in and checksum for
// every stored index, then the end marker, CR LF between frames, handed over in 200-byte reads as the
// receive thread takes them.

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray infListing(int *frames)
{
    QByteArray stream;
    int n = 0;
    auto add = [&](int index, const QByteArray &value) {
        const QByteArray content = "00999PCU001PCU999ZINF" + QByteArray::number(index).rightJustified(3, '0') + value;
        stream += vc::frame::wrap(content) + "\r\n";
        ++n;
    };
    for (int index = 0; index < 74; ++index)
        add(index, QByteArray::number(index * 1.25 + 0.5, 'f', 1));
    add(99, "0");
    *frames = n;
    return stream;
}

QList<QByteArray> inReads(const QByteArray &stream, int readSize)
{
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < stream.size(); at += readSize)
        reads << stream.mid(at, readSize);
    return reads;
}

void BM_AssembleAndDecode(benchmark::State &bs)
{
    int framesPerListing = 0;
    const QList<QByteArray> reads = inReads(infListing(&framesPerListing), 200);
    vc::DeviceState state;
    vc::FrameDecoder decoder(state);
    vc::FrameAssembler assembler([&](const QByteArray &text) { decoder.ParseFrame(text); });
    for (auto _ : bs) {
        for (const QByteArray &r : reads)
            assembler.feed(r);
        benchmark::DoNotOptimize(state.infDone);
    }
    bs.counters["frames"] = benchmark::Counter(double(bs.iterations()) * framesPerListing,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleAndDecode);

void BM_AssembleOnly(benchmark::State &bs)
{
    int framesPerListing = 0;
    const QByteArray stream = infListing(&framesPerListing);
    const QList<QByteArray> reads = inReads(stream, 200);
    qsizetype total = 0;
    vc::FrameAssembler assembler([&](const QByteArray &text) { total += text.size(); });
    for (auto _ : bs) {
        for (const QByteArray &r : reads)
            assembler.feed(r);
    }
    benchmark::DoNotOptimize(total);
    bs.SetBytesProcessed(qint64(bs.iterations()) * stream.size());
    bs.counters["frames"] = benchmark::Counter(double(bs.iterations()) * framesPerListing,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleOnly);

void BM_BuildSendFrame(benchmark::State &bs)
{
    const QByteArray command = "<PCU999MXC999ZWEE123456.0>";
    for (auto _ : bs)
        benchmark::DoNotOptimize(vc::frame::buildSendFrame(command));
}
BENCHMARK(BM_BuildSendFrame);

} // namespace

BENCHMARK_MAIN();

// The statistics window's count over a line's whole history: 20,000 record files in the real layout (the
// product section and the 1000-line EEPROM block). "BitBtn1" counts all of them; the reference is the
// same files opened and their first 4 KB read, in the same run and with the same (warm) file cache. The
// count should take no more than twice the reference: it reads only the product section of each record.

#include "BenchMain.h"
#include "RecordHistory.h"
#include "production/stats/RecordStatistics.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

constexpr int kRecords = 20000;

using History = vc::bench::RecordHistory;

History &history()
{
    static History h(kRecords);
    return h;
}

void BM_CountAllRecords(benchmark::State &state)
{
    History &h = history();
    for (auto _ : state) {
        const vc::stats::Tally t = vc::stats::countFiles(h.dir.path(), h.names);
        if (t.passes + t.fails != kRecords) {
            state.SkipWithError("records were not all counted");
            return;
        }
        benchmark::DoNotOptimize(t.timeSum);
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_ReadFirst4KOfEach(benchmark::State &state)
{
    History &h = history();
    const QDir dir(h.dir.path());
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &name : h.names) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                state.SkipWithError("cannot read a record");
                return;
            }
            total += f.read(4096).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

} // namespace

// The reference first, so both see the same warm cache after the files were made.
BENCHMARK(BM_ReadFirst4KOfEach)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CountAllRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv) { return vc::bench::runWith<QCoreApplication>(argc, argv); }

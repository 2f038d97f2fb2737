// A big settings file read the way a start reads it: the settings version, the port (start-up and the
// serial window) and the log viewer, each through its own INI object. Time and peak memory must stay near
// one reading of the file, however many parts of the program look into it.

#include "BenchFiles.h"
#include "BenchMain.h"
#include "common/IniFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace vc;

namespace {

void BM_StartupReads(benchmark::State &bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setings.ini"));
    const qint64 size = vc::bench::writeBigSettings(path, int(bench.range(0)));
    if (size <= 0) {
        bench.SkipWithError("cannot write the settings file");
        return;
    }
    const double peakBefore = vc::bench::peakResidentMb();
    const QString communication = QStringLiteral("Communication");
    for (auto _ : bench) {
        benchmark::DoNotOptimize(IniFile(path).readString(communication, QStringLiteral("VER")));
        benchmark::DoNotOptimize(IniFile(path).readString(communication, QStringLiteral("Comport")));
        benchmark::DoNotOptimize(IniFile(path).readString(communication, QStringLiteral("Comport")));
        benchmark::DoNotOptimize(IniFile(path).readString(QStringLiteral("Logfiles"), QStringLiteral("LOGMANAGER")));
    }
    bench.SetBytesProcessed(bench.iterations() * size);
    bench.counters["file_MB"] = double(size) / (1024 * 1024);
    bench.counters["peak_MB_before"] = peakBefore;
    bench.counters["peak_MB_after"] = vc::bench::peakResidentMb();
}
BENCHMARK(BM_StartupReads)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

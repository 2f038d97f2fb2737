// A big settings file read the way a start reads it: the settings version, the port (start-up and the
// serial window) and the log viewer, each through its own INI object. Time and peak memory must stay near
// one reading of the file, however many parts of the program look into it.

#include "BenchMain.h"
#include "common/IniFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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

// The program's keys, then sizeMb megabytes of other keys (a file something has been appending to).
qint64 writeSettings(const QString &path, int sizeMb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QByteArray text = "[Communication]\r\nComport=ttyUSB0\r\nVER=1\r\nAUTOREADEEPROM=0\r\n[Logfiles]\r\nLOGMANAGER=\r\n"
                      "[History]\r\n";
    const qint64 target = qint64(sizeMb) * 1024 * 1024;
    qint64 written = f.write(text);
    for (int i = 0; written < target; ++i) {
        text = "Entry" + QByteArray::number(i) + "=port ttyUSB" + QByteArray::number(i % 4) + " opened\r\n";
        written += f.write(text);
    }
    return written;
}

void BM_StartupReads(benchmark::State &bench)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setings.ini"));
    const qint64 size = writeSettings(path, int(bench.range(0)));
    if (size <= 0) {
        bench.SkipWithError("cannot write the settings file");
        return;
    }
    const double peakBefore = peakResidentMb();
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
    bench.counters["peak_MB_after"] = peakResidentMb();
}
BENCHMARK(BM_StartupReads)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

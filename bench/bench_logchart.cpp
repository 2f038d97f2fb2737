// A day's log as a chart: a log file of about 100 MB as the replay of a remote logger's capture writes it
// (bench_replay's lines: "Day_000", the time, the 68 "Processor info" columns, 10 s apart), opened as the
// log chart window does (read into the table of its numeric columns, then thinned for a chart 1000 pixels
// wide), beside a raw read of the same file (read in the same pieces, lines counted). The figure to watch is
// the ratio of the two times; the resident memory the table takes is reported as well.

#include "BenchFiles.h"
#include "BenchMain.h"
#include "charts/TrendData.h"
#include "link/DeviceState.h"
#include "logging/LogLineWriter.h"
#include "logging/LogTable.h"
#include "monitor/StatusView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>

using namespace vc;

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The log, written piece by piece: listings whose values move as a unit's do, one line each.
qint64 writeLog(const QString &path, int sizeMb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    DeviceState state;
    state.currentAddress = 1;
    UnitRecord &unit = *state.currentUnit();
    f.write(LogLineWriter::headerLine(StatusView::processorInfoFields(DisplayState())));
    const qint64 target = qint64(sizeMb) * 1024 * 1024;
    ReplayClock clock;
    clock.start(0);
    QByteArray lines;
    for (int n = 0; f.size() + lines.size() < target; ++n) {
        for (int i = 0; i < 74; ++i)
            unit.storeInfo(i, 20.0 + (n + i) % 50 / 10.0);
        clock.advance();
        LogLineWriter::appendReplayLead(lines, clock);
        StatusView::appendProcessorInfoLine(state, lines);
        lines += "\t\r";
        if (lines.size() > (1 << 20)) {
            f.write(lines);
            lines.clear();
        }
    }
    f.write(lines);
    return f.size();
}

struct LogFile
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Day_000_Velocon_RemoteLogger_Logdata.xls"));
    qint64 size = writeLog(path, 100);
};

LogFile &logFile()
{
    static LogFile file;
    return file;
}

// Wall and processor time of the last raw read: on a shared machine the wall time also holds the time other
// programs had the processor, so both ratios are given.
double rawSeconds = 0;
double rawCpuSeconds = 0;

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void BM_LogRawRead(benchmark::State &bench)
{
    LogFile &log = logFile();
    qint64 lines = 0;
    for (auto _ : bench) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        QFile f(log.path);
        if (!f.open(QIODevice::ReadOnly)) {
            bench.SkipWithError("cannot read the log");
            return;
        }
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        lines = 0;
        qint64 n;
        while ((n = f.read(chunk.data(), chunk.size())) > 0)
            for (const char *p = chunk.constData(), *end = p + n; (p = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)))); ++p)
                ++lines;
        rawSeconds = double(t.nsecsElapsed()) / 1e9;
        rawCpuSeconds = cpuSeconds() - cpu;
        benchmark::DoNotOptimize(lines);
    }
    bench.SetBytesProcessed(bench.iterations() * log.size);
    bench.counters["log_MB"] = double(log.size) / (1024 * 1024);
    bench.counters["lines"] = double(lines);
}
BENCHMARK(BM_LogRawRead)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LogOpenAsChart(benchmark::State &bench)
{
    LogFile &log = logFile();
    double before = 0, after = 0, seconds = 0, cpu = 0;
    qint64 lines = 0, bad = 0, columns = 0, points = 0;
    for (auto _ : bench) {
        before = residentMb();
        QElapsedTimer t;
        t.start();
        const double cpuStart = cpuSeconds();
        LogTable table = readLogTable(log.path, [](qint64, qint64) { return true; });
        if (!table.ok()) {
            bench.SkipWithError(qPrintable(table.error));
            return;
        }
        // What the window draws first: every column, thinned for 1000 pixels.
        points = 0;
        const qint64 from = table.samples.timeMs(0);
        const qint64 to = table.samples.timeMs(table.samples.size() - 1);
        for (int c = 0; c < table.columns.size(); ++c)
            points += trend::thin(table.samples, c, from, to, 1000, 30000).points;
        seconds = double(t.nsecsElapsed()) / 1e9;
        cpu = cpuSeconds() - cpuStart;
        after = residentMb();
        lines = table.lines;
        bad = table.badLines;
        columns = table.columns.size();
    }
    bench.SetBytesProcessed(bench.iterations() * log.size);
    bench.counters["lines"] = double(lines);
    bench.counters["bad_lines"] = double(bad);
    bench.counters["numeric_columns"] = double(columns);
    bench.counters["points_all_columns"] = double(points);
    bench.counters["table_MB"] = after - before;
    if (rawSeconds > 0)
        bench.counters["x_raw_read"] = seconds / rawSeconds;
    if (rawCpuSeconds > 0)
        bench.counters["x_raw_read_cpu"] = cpu / rawCpuSeconds;
    bench.counters["open_cpu_s"] = cpu;
}
BENCHMARK(BM_LogOpenAsChart)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vc::bench::runWith<QCoreApplication>(argc, argv);
}

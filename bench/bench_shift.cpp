// A shift of mixed products on the production line: the shift test's products (every family, with and without
// "Enkel configureren", a FAIL, a refused Pelmo, a booster and a Nirvel) over and over through the real
// production, query, label and result windows on the in-process unit line, every record and label checked as
// the shift test checks them. The figures are the program's memory before and after: a line that runs for a
// whole shift must not grow with the products it has made. What the heap still gains is the window style's
// drawings in Qt's pixmap cache, which stops at that cache's limit (10 MB unless set otherwise); with
// QT_PIXMAP_CACHE_LIMIT_KB set (e.g. 1) the bench limits it, and the heap stays where it was.
//
//     QT_QPA_PLATFORM=offscreen build/bench/bench_shift

#include "BenchMain.h"
#include "app/support/ProductionShift.h"

#include <QApplication>
#include <QPixmapCache>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// What the program's heap holds now, in kB (what it asked for and has not given back, without what the
// allocator keeps for later).
double heapInUseKb()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

// A "Vm..." figure of /proc/self/status in kB (0 where there is none).
double statusKb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

void BM_Shift(benchmark::State &bs)
{
    const int products = int(bs.range(0));
    const auto &shift = vc::shift::shiftProducts();
    for (auto _ : bs) {
        if (const int limit = qEnvironmentVariableIntValue("QT_PIXMAP_CACHE_LIMIT_KB"); limit > 0)
            QPixmapCache::setCacheLimit(limit);
        vc::shift::Line line;
        int wrong = 0;
        const auto runProducts = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const vc::shift::Product &p = shift[size_t(i) % shift.size()];
                const QString problem = line.runProduct(p);
                if (!problem.isEmpty() && ++wrong == 1)
                    bs.SkipWithError(qPrintable(QLatin1String(p.name) + QStringLiteral(": ") + problem));
            }
        };
        // One round first: what is made once (pages, fonts, the label window's pictures) is then made.
        runProducts(int(shift.size()));
        const double before = statusKb("VmRSS");
        const double heapBefore = heapInUseKb();
        const int timersBefore = line.clock().pendingCount();
        const double peakBefore = statusKb("VmHWM");
        runProducts(products);
        const double after = statusKb("VmRSS");
        bs.counters["heap_before_kB"] = heapBefore;
        bs.counters["heap_after_kB"] = heapInUseKb();
        bs.counters["timers_before"] = timersBefore;
        bs.counters["timers_after"] = line.clock().pendingCount();
        bs.counters["rss_before_kB"] = before;
        bs.counters["rss_after_kB"] = after;
        bs.counters["peak_before_kB"] = peakBefore;
        bs.counters["peak_after_kB"] = statusKb("VmHWM");
        bs.counters["growth_kB_per_100"] = (after - before) * 100.0 / products;
        bs.counters["wrong_products"] = wrong;
        bs.counters["unexpected_questions"] = double(line.unexpectedQuestions().size());
    }
}
BENCHMARK(BM_Shift)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return vc::bench::runWith<QApplication>(argc, argv);
}

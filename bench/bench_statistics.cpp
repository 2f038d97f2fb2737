// The statistics window's count over a line's whole history: 20,000 record files in the real layout (the
// product section and the 1000-line EEPROM block). "BitBtn1" counts all of them; the reference is the
// same files opened and their first 4 KB read, in the same run and with the same (warm) file cache. The
// count should take no more than twice the reference: it reads only the product section of each record.

#include "BenchMain.h"
#include "production/stats/RecordStatistics.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kRecords = 20000;

struct History
{
    QTemporaryDir dir;
    QStringList names;
    qint64 bytes = 0;

    History()
    {
        QByteArray eeprom = "[EEPROMDATA]\r\n";
        for (int a = 0; a < 1000; ++a)
            eeprom += QByteArray::number(a).rightJustified(3, '0') + " = " + QByteArray::number(a % 256).rightJustified(3, '0') + "\r\n";
        eeprom += "\r\n";
        for (int i = 0; i < kRecords; ++i) {
            const bool pass = i % 7 != 0;
            const QByteArray serial = "20261215" + QByteArray::number(10000000 + i);
            const QString name = QString::fromLatin1((pass ? "" : "FAIL_") + serial + (i % 3 ? "_MXC.DV22.txt" : "_MXC.SO11.txt"));
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(f.fileName()));
            const QByteArray text = "[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.DV22\r\nSERIENUMMER = " + serial
                                    + "\r\nFWVERSIE = 2.30\r\nOrderNr = 0010230394400101\r\nTestTijd = "
                                    + QByteArray::number(40 + i % 50) + ".3\r\nTOnr = \r\nTEST RESULT = "
                                    + (pass ? "1" : "0") + "\r\n" + eeprom;
            f.write(text);
            bytes += text.size();
            names << name;
        }
    }
};

History &history()
{
    static History h;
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

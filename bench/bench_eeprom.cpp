// "Write and compare" of the booster editor over a pseudo-terminal at 38400 baud against the unit
// simulator: the 36 parameters of the write set written one by one (each acknowledged), the whole EEPROM
// read back (1000 answers), and the comparison. The figure is the ratio of the measured time to the time
// the bytes involved (every frame out, every answer back) need on the line at 10 bits per byte.
//
// The operation has waits of its own that no link can shorten: the "Command OK" caption shows for 1 s,
// the read starts 1 s after the write and waits 100 ms after the unit's first answer, and it looks for the
// end of the listing once a second. prescribed_ms counts the first three; ratio_without_prescribed leaves
// them out.
//
// The same operation on the in-process line (the simulator's devices in this process, the test clock moved
// by hand) shows what the tests gain: the program time it plays out (which must match the cable's) against
// the real time it takes.
//
// "Write changes only" against "Write and compare", on the in-process line paced at 38400 baud: a unit that
// differs from the loaded table in 3 of its settings (36, the booster's write set, and 150, a write set as
// large as the example). Both run on the program clock, which the line's pacing moves as the cable
// would; each figure is the program time from the click to the operation's end, so it is line time plus the
// waits the editor prescribes (the caption, the pause before a read, the read's one-second rounds), the same
// for both. ratio is write-changes-only over write-and-compare; with_compare adds the comparison read the
// operator ran before it. Both end by reading the whole listing back (the unit has no read of one address),
// about 32 000 bytes against some 36 per write, so that read sets the whole figure; write_phase_ratio is the
// part that differs, from the first write frame out to the acknowledgement of the last.

#include "BenchMain.h"
#include "SimulatorLine.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/support/BoosterLink.h"
#include "eeprom/support/RecordingMessages.h"
#include "link/LinkSession.h"
#include "support/UnitLine.h"
#include "unitsim/controller.h"
#include "unitsim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

constexpr double kPrescribedMs = 1000 + 1000 + 100;

// What both runs set up on their link: the booster prepared, the editor reporting to a message window that
// keeps its lines (each run checks the verdict), and a count of the bytes both ways.
struct WriteAndCompareRig
{
    explicit WriteAndCompareRig(vc::LinkSession &link) : state(link.state()), editor(link)
    {
        QObject::connect(&link.serial(), &vc::LineTransport::comMemoLine, [this](const QString &l) { bytes += l.size(); });
        QObject::connect(&link.serial(), &vc::LineTransport::frameReceived,
                         [this](const QByteArray &text) { bytes += text.size() + 2; });
        vc::test::prepareBoosterLink(state);
        editor.setMessages(&messages);
    }
    // Fresh values each round, so every write changes the unit.
    void freshValues(int round)
    {
        state.aliveCount = 10;
        for (int i = 0; i < vc::kEepromSize; ++i)
            state.units[1].eeprom[size_t(i)] = float((i + round) % 40 + 10);
        editor.EepromDataToProgramFieldsClick();
        bytes = 0;
    }
    bool wroteOk() const { return messages.lines.value(3) == QLatin1String("EEPROM WRITE OK"); }

    vc::DeviceState &state;
    qint64 bytes = 0;
    vc::test::RecordingMessages messages;
    vc::EepromEditor editor;
};

void BM_WriteAndCompare(benchmark::State &bs)
{
    vc::LinkSession link;
    link.setOperatingMode(20);
    const auto sim = vc::bench::startSimulator(bs, link.serial(),
                                               {QStringLiteral("--device-type"), QStringLiteral("9"),
                                                QStringLiteral("--mode-switch"), QStringLiteral("8")});
    if (!sim)
        return;
    WriteAndCompareRig rig(link);

    int failures = 0;
    double totalMs = 0;
    qint64 totalBytes = 0;
    for (auto _ : bs) {
        rig.freshValues(int(bs.iterations()));
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(rig.editor.WriteAndCompareKVBRRPromClick());
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        totalBytes += rig.bytes;
        if (!rig.wroteOk())
            ++failures;
    }
    link.serial().ClosePort();
    if (failures) {
        bs.SkipWithError("write and compare did not report EEPROM WRITE OK");
        return;
    }
    const double n = double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    const double perRunMs = totalMs / n;
    const double lineMs = vc::bench::lineMs(double(totalBytes) / n);
    bs.counters["bytes"] = double(totalBytes) / n;
    bs.counters["line_ms"] = lineMs;
    bs.counters["run_ms"] = perRunMs;
    bs.counters["prescribed_ms"] = kPrescribedMs;
    bs.counters["ratio_to_line"] = perRunMs / lineMs;
    bs.counters["ratio_without_prescribed"] = (perRunMs - kPrescribedMs) / lineMs;
}
BENCHMARK(BM_WriteAndCompare)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteAndCompareInProcess(benchmark::State &bs)
{
    vc::test::InProcessUnitLine line({QStringLiteral("--device-type"), QStringLiteral("9"), QStringLiteral("--mode-switch"),
                                      QStringLiteral("8"), QStringLiteral("--uid-broadcast"), QStringLiteral("0"),
                                      QStringLiteral("--baud"), QString::number(vc::bench::kSimBaud)});
    if (!line.isRunning()) {
        bs.SkipWithError(qPrintable(line.errorString()));
        return;
    }
    vc::LinkSession &link = line.session();
    link.setOperatingMode(20);
    WriteAndCompareRig rig(link);

    int failures = 0;
    double realMs = 0;
    double programMs = 0;
    qint64 totalBytes = 0;
    for (auto _ : bs) {
        rig.freshValues(int(bs.iterations()));
        const qint64 from = line.clock().nowMs();
        QElapsedTimer timer;
        timer.start();
        auto task = rig.editor.WriteAndCompareKVBRRPromClick();
        line.runUntil([&] { return task.isReady(); }, 120000);
        realMs += double(timer.nsecsElapsed()) / 1e6;
        programMs += double(line.clock().nowMs() - from);
        totalBytes += rig.bytes;
        if (!rig.wroteOk())
            ++failures;
    }
    if (failures) {
        bs.SkipWithError("write and compare did not report EEPROM WRITE OK");
        return;
    }
    const double n = double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    const double lineMs = vc::bench::lineMs(double(totalBytes) / n);
    bs.counters["bytes"] = double(totalBytes) / n;
    bs.counters["line_ms"] = lineMs;
    bs.counters["program_ms"] = programMs / n;
    bs.counters["real_ms"] = realMs / n;
    bs.counters["program_ratio_to_line"] = (programMs / n) / lineMs;
    bs.counters["program_per_real"] = programMs / realMs;
}
BENCHMARK(BM_WriteAndCompareInProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteChangesOnlyAgainstFullWrite(benchmark::State &bs)
{
    const int writeSetSize = int(bs.range(0));
    constexpr int kDiffering = 3;
    vc::test::InProcessUnitLine line({QStringLiteral("--device-type"), QStringLiteral("9"), QStringLiteral("--mode-switch"),
                                      QStringLiteral("8"), QStringLiteral("--uid-broadcast"), QStringLiteral("0"),
                                      QStringLiteral("--baud"), QString::number(vc::bench::kSimBaud)});
    if (!line.isRunning()) {
        bs.SkipWithError(qPrintable(line.errorString()));
        return;
    }
    vc::LinkSession &link = line.session();
    link.setOperatingMode(20);
    WriteAndCompareRig rig(link);
    vc::UnitRecord &unit = rig.state.units[1];
    // The booster's write set, then more addresses up to the size asked for.
    for (int i = 16, n = int(vc::test::kBoosterWriteSet.size()); n < writeSetSize && i < 999; ++i) {
        if (!unit.paramPresent[size_t(i)]) {
            unit.paramPresent[size_t(i)] = 1;
            ++n;
        }
    }
    const auto table = vc::test::boosterImage();
    // The unit holds the table but for three settings.
    const auto unitDiffers = [&] {
        for (int i = 0; i < vc::kEepromSize; ++i)
            line.devices().unit().setEeprom(i, int(table[size_t(i)]));
        for (int i : {8, 84, 133})
            line.devices().unit().setEeprom(i, int(table[size_t(i)]) + 1);
        unit.eeprom = table;
        rig.state.aliveCount = 10;
        rig.editor.EepromDataToProgramFieldsClick();
        rig.bytes = 0;
    };
    // The write phase alone: from the first write frame out to the acknowledgement of the last.
    qint64 firstWrite = -1, lastAck = -1;
    QObject::connect(&link.serial(), &vc::LineTransport::comMemoLine, [&](const QString &l) {
        if (l.contains(QLatin1String("WEE")) && firstWrite < 0)
            firstWrite = line.clock().nowMs();
    });
    QObject::connect(&link.serial(), &vc::LineTransport::frameReceived, [&](const QByteArray &text) {
        if (text.contains("OK"))
            lastAck = line.clock().nowMs();
    });
    const auto writePhase = [&]() -> double {
        const double ms = firstWrite < 0 ? 0.0 : double(lastAck - firstWrite);
        firstWrite = lastAck = -1;
        return ms;
    };
    const auto run = [&](auto start, qint64 &bytes) -> double {
        const qint64 from = line.clock().nowMs();
        auto task = start();
        if (!line.runUntil([&] { return task.isReady(); }, 300000))
            return -1;
        bytes += rig.bytes;
        rig.bytes = 0;
        return double(line.clock().nowMs() - from);
    };

    double fullMs = 0, compareMs = 0, changesMs = 0, fullWriteMs = 0, changesWriteMs = 0;
    qint64 fullBytes = 0, compareBytes = 0, changesBytes = 0;
    int failures = 0;
    for (auto _ : bs) {
        unitDiffers();
        writePhase();
        fullMs += run([&] { return rig.editor.WriteAndCompareKVBRRPromClick(); }, fullBytes);
        fullWriteMs += writePhase();
        if (!rig.wroteOk())
            ++failures;
        unitDiffers();
        compareMs += run([&] { return rig.editor.compareWithUnit(); }, compareBytes);
        if (!rig.editor.comparison() || rig.editor.comparison()->toWrite().size() != kDiffering)
            ++failures;
        writePhase();
        changesMs += run([&] { return rig.editor.writeChangesOnly(); }, changesBytes);
        changesWriteMs += writePhase();
        if (!rig.wroteOk() || rig.editor.comparison()->differing != 0)
            ++failures;
    }
    if (failures || fullMs < 0 || compareMs < 0 || changesMs < 0) {
        bs.SkipWithError("an operation did not end as it should");
        return;
    }
    const double n = double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    bs.counters["write_set"] = writeSetSize;
    bs.counters["differing"] = kDiffering;
    bs.counters["full_ms"] = fullMs / n;
    bs.counters["changes_ms"] = changesMs / n;
    bs.counters["compare_ms"] = compareMs / n;
    bs.counters["full_bytes"] = double(fullBytes) / n;
    bs.counters["changes_bytes"] = double(changesBytes) / n;
    bs.counters["ratio"] = changesMs / fullMs;
    bs.counters["ratio_with_compare"] = (compareMs + changesMs) / fullMs;
    bs.counters["bytes_ratio"] = double(changesBytes) / double(fullBytes);
    bs.counters["full_write_phase_ms"] = fullWriteMs / n;
    bs.counters["changes_write_phase_ms"] = changesWriteMs / n;
    bs.counters["write_phase_ratio"] = changesWriteMs / fullWriteMs;
}
BENCHMARK(BM_WriteChangesOnlyAgainstFullWrite)->Arg(36)->Arg(150)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return vc::bench::runWith<QApplication>(argc, argv);
}

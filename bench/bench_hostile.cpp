// A hostile line against the port, its receiver and the serial window's memos, in real time: a unit that sends
// one 1900-character frame and then nothing but ">" (each of which hands that frame over again), at the
// 3840 bytes/s of a 38400-baud line and as fast as a pseudo-terminal takes it, and random bytes as fast as it
// takes them. Ten seconds of stream each.
//
// Counters: resident memory before the stream, at its peak during it, once the window thread has caught up
// after it and the line has been quiet for a second (what the memos show stays: up to 10000 lines each) and
// after "Clear Log" (MB); how often the receiver handed freed memory back; frames decoded; how late, at worst, a 100 ms timer of the window thread
// fired during the stream (ms); how long the window thread took to catch up after the stream ended (ms).

#include "BenchMain.h"
#include "common/Platform.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "link/tst_serialpeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kStreamMs = 10000;

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Runs the event loop for ms of real time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void stream(benchmark::State &bs, const QByteArray &once, const QByteArray &unit, int bytesPerSecond)
{
    for (auto _ : bs) {
        PtyPeer peer;
        vc::LinkSession session;
        TRS232 window(session);
        window.show();
        auto &serial = static_cast<vc::SerialComTread &>(session.serial());
        qint64 decoded = 0;
        QObject::connect(&serial, &vc::SerialComTread::frameReceived, [&] { ++decoded; });
        if (!peer.isValid() || !serial.OpenPort(peer.path(), QStringLiteral("38400,N,8,1"))) {
            bs.SkipWithError("no pseudo-terminal");
            return;
        }
        runFor(300);
        const qint64 before = vc::residentMemoryBytes();
        qint64 peak = before;

        // The stream: `once`, then `unit` over and over, paced or as fast as the terminal takes it.
        HostileStream unitSends(peer, once, unit);
        qint64 sent = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer feeder;
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            const qint64 due = bytesPerSecond ? bytesPerSecond * elapsed.elapsed() / 1000 - sent : (1 << 20);
            sent += unitSends.offer(due);
        });
        feeder.start(10);

        // A 100 ms timer of the window thread, and how late it fires.
        qint64 worstLateMs = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            worstLateMs = std::max(worstLateMs, elapsed.elapsed() - ticks * 100);
            peak = std::max(peak, vc::residentMemoryBytes());
        });
        ticker.start(100);
        runFor(kStreamMs);
        feeder.stop();
        ticker.stop();
        peak = std::max(peak, vc::residentMemoryBytes());

        // The stream has ended: let the window thread decode what the terminal still holds.
        QElapsedTimer catchUp;
        catchUp.start();
        for (qint64 last = -1; last != decoded && catchUp.elapsed() < 120000;) {
            last = decoded;
            runFor(500);
        }
        const double catchUpMs = double(catchUp.elapsed() - 500);
        // The line has been quiet long enough for the receiver to hand back what the stream left freed.
        runFor(int(vc::BurstMemory::kQuietMs) + 500);
        const qint64 after = vc::residentMemoryBytes();
        const int releases = serial.burstMemory().releases();
        window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        runFor(200);
        const qint64 cleared = vc::residentMemoryBytes();
        serial.ClosePort();

        bs.counters["rss_before_MB"] = mb(before);
        bs.counters["rss_peak_MB"] = mb(peak);
        bs.counters["rss_after_MB"] = mb(after);
        bs.counters["rss_cleared_MB"] = mb(cleared);
        bs.counters["bytes_sent_MB"] = mb(sent);
        bs.counters["frames"] = double(decoded);
        bs.counters["timer_late_max_ms"] = double(worstLateMs);
        bs.counters["catch_up_ms"] = catchUpMs;
        bs.counters["handover_peak"] = serial.handoverPeak();
        bs.counters["memory_releases"] = releases;
    }
}

const QByteArray kLongFrame = "<" + QByteArray(1890, 'A') + ">";

void BM_LongFrameThenGreaterThan_38400Baud(benchmark::State &bs)
{
    stream(bs, kLongFrame, QByteArray(64, '>'), 3840);
}
void BM_LongFrameThenGreaterThan_FullSpeed(benchmark::State &bs)
{
    stream(bs, kLongFrame, QByteArray(4096, '>'), 0);
}
void BM_RandomBytes_FullSpeed(benchmark::State &bs)
{
    stream(bs, {}, HostileStream::randomBytes(1 << 20, 7), 0);
}

BENCHMARK(BM_LongFrameThenGreaterThan_38400Baud)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LongFrameThenGreaterThan_FullSpeed)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RandomBytes_FullSpeed)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return vc::bench::runWith<QApplication>(argc, argv);
}

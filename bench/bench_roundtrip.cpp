// Round trip of one acknowledged EEPROM write: WriteSetRepeatDelayAndCheckTimeout of a WEE frame, which the
// unit simulator answers with "OK", over a pseudo-terminal at 38400 baud. The figure that matters is the
// ratio of the measured time to the time the bytes involved (the frame out, the "OK" back) take on the line
// at 10 bits per byte: 1.0 would be a link that adds nothing to the wire itself.
//
// The simulator comes from VELOCON_UNITSIM, else from ../bin/unitsim next to this program.

#include "link/FrameCodec.h"
#include "link/LinkSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBaud = 38400;
const QString kFrame = QStringLiteral("<PCU999MXC999ZWEE010005>");
const QByteArray kAnswer = "<OK>";

QString simulatorPath()
{
    const QString fromEnv = qEnvironmentVariable("VELOCON_UNITSIM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/unitsim"));
}

// The simulator process; its first line names the device.
struct Simulator
{
    QProcess process;
    QString port;

    bool start(QString *error)
    {
        const QString exe = simulatorPath();
        if (!QFileInfo(exe).isExecutable()) {
            *error = QStringLiteral("unit simulator not found at ") + exe;
            return false;
        }
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(exe, {QStringLiteral("--baud"), QString::number(kBaud), QStringLiteral("--uid-broadcast"),
                            QStringLiteral("0")});
        if (!process.waitForStarted(5000)) {
            *error = process.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (!process.canReadLine() && t.elapsed() < 10000)
            process.waitForReadyRead(100);
        const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("PORT "))) {
            *error = QStringLiteral("no port line from the simulator: ") + line;
            return false;
        }
        port = line.mid(5);
        return true;
    }
    ~Simulator()
    {
        if (process.state() == QProcess::Running) {
            process.write("quit\n");
            if (!process.waitForFinished(1000)) {
                process.kill();
                process.waitForFinished(1000);
            }
        }
    }
};

void BM_AcknowledgedWrite(benchmark::State &bs)
{
    Simulator sim;
    QString error;
    if (!sim.start(&error)) {
        bs.SkipWithError(qPrintable(error));
        return;
    }
    vc::LinkSession session;
    if (!session.serial().OpenPort(sim.port, QStringLiteral("38400,N,8,1"))) {
        bs.SkipWithError("cannot open the simulator's port");
        return;
    }

    const qsizetype bytes = vc::frame::buildSendFrame(vc::SerialComTread::toWire(kFrame)).size() + kAnswer.size();
    const double lineMs = double(bytes) * 10.0 * 1000.0 / kBaud;
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : bs) {
        const bool ok = QCoro::waitFor(session.WriteSetRepeatDelayAndCheckTimeout(kFrame, 100));
        if (!ok)
            ++failures;
    }
    const double perWriteMs = double(clock.nsecsElapsed()) / 1e6 / double(qMax<benchmark::IterationCount>(1, bs.iterations()));
    session.serial().ClosePort();
    if (failures)
        bs.SkipWithError("a write was not answered");

    bs.counters["line_ms"] = lineMs;
    bs.counters["bytes"] = double(bytes);
    bs.counters["write_ms"] = perWriteMs;
    // Time per acknowledged write over the time its bytes take on the wire.
    bs.counters["ratio_to_line"] = perWriteMs / lineMs;
}
BENCHMARK(BM_AcknowledgedWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once
// A LinkSession talking to the simulated devices, on either of two lines, so one test body runs on both:
//
//   - InProcess: the devices of tools/unitsim run in the test's own process at the far end of a LoopbackLine,
//     on a ManualClock the line installs. runUntil() moves that clock, so a seven-second time-out takes as
//     long as the test needs to get there, and every run sees the same order of events.
//   - Pty: the unitsim program on a pseudo-terminal, opened through the serial port; the system clock runs
//     and runUntil() lets real time pass. Slower, but the whole path down to the port is in it.
//
//     auto line = vc::test::UnitLine::start(kind, {"--device-type", "9", "--baud", "0"});
//     QVERIFY2(line->isRunning(), qPrintable(line->errorString()));
//     auto task = line->session().WriteAndCheckTimeout("<PCU999MXC001ZWEE010005>");
//     QVERIFY(line->runUntil([&] { return task.isReady(); }, 10000));
//     QCOMPARE(line->command("get eeprom 10"), "EEPROM 10 5");
//
// The simulator's arguments and console commands are the same on both lines (tools/unitsim/README.md).

#include "common/Clock.h"
#include "link/LinkSession.h"
#include "support/UnitSim.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vc {
class LoopbackLine;
namespace sim {
class Simulator;
}
} // namespace vc

namespace vc::test {

class UnitLine
{
public:
    enum class Kind { InProcess, Pty };
    // "in-process" / "unitsim", for test row names.
    static const char *name(Kind kind);

    // Starts the devices with simArgs and opens the session's line on them at 38400,N,8,1.
    static std::unique_ptr<UnitLine> start(Kind kind, const QStringList &simArgs = {});
    virtual ~UnitLine();
    UnitLine(const UnitLine &) = delete;
    UnitLine &operator=(const UnitLine &) = delete;

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    LinkSession &session() { return *m_session; }

    // One console command and its reply line ("OK", "ERR ...", "EEPROM 10 5", ...), in force on return.
    virtual QString command(const QString &line) = 0;
    QMap<QString, int> stats() { return UnitSim::parseStats(command(QStringLiteral("stats"))); }
    int received(const QString &kind) { return stats().value(kind); }
    QString state(const QString &field) { return UnitSim::stateField(command(QStringLiteral("state")), field); }

    // Runs the program until done() holds or maxMs (program time in-process, real time on the pty) pass.
    virtual bool runUntil(const std::function<bool()> &done, qint64 maxMs) = 0;

protected:
    explicit UnitLine(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    QString m_error;
    std::unique_ptr<LinkSession> m_session;
};

// The in-process line, with what only it has: the clock and the devices themselves.
class InProcessUnitLine final : public UnitLine
{
public:
    explicit InProcessUnitLine(const QStringList &simArgs);
    ~InProcessUnitLine() override;

    QString command(const QString &line) override;
    bool runUntil(const std::function<bool()> &done, qint64 maxMs) override;

    ManualClock &clock() { return m_clock; }
    sim::Simulator &devices() { return *m_devices; }
    LoopbackLine &loopback();

private:
    ManualClock m_clock;
    ScopedClock m_scoped{&m_clock};
    std::unique_ptr<sim::Simulator> m_devices;
};

class PtyUnitLine final : public UnitLine
{
public:
    explicit PtyUnitLine(const QStringList &simArgs);
    ~PtyUnitLine() override;

    QString command(const QString &line) override { return m_sim.command(line); }
    bool runUntil(const std::function<bool()> &done, qint64 maxMs) override;

    UnitSim &sim() { return m_sim; }

private:
    UnitSim m_sim;
};

} // namespace vc::test

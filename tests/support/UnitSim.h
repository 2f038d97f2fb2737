#pragma once
// Runs the unit simulator (tools/unitsim) for a test: starts it with the test's options, learns the device
// path of its pseudo-terminal, changes its behaviour through control commands while the test runs, and
// stops it when the object goes.
//
//     vc::test::UnitSim sim({"--baud", "0", "--mode-switch", "3"});
//     QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
//     port.open(sim.portPath());
//     ...
//     QCOMPARE(sim.command("silent on"), QStringLiteral("OK"));
//     QCOMPARE(sim.received("WEE"), 4);
//
// The executable comes from the environment variable VELOCON_UNITSIM (ctest sets it to <build>/bin/unitsim),
// else from ../bin/unitsim next to the test's folder. With VELOCON_UNITSIM_VERBOSE set, the simulator logs
// every frame; log() returns that log (its stderr) in any case.
//
// The waits here are real time and bounded: the simulator is another process, the program clock of the test
// does not move it.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace vc::test {

class UnitSim
{
public:
    // Starts the simulator with args and waits up to startTimeoutMs for its port line.
    explicit UnitSim(const QStringList &args = {}, int startTimeoutMs = 10000);
    ~UnitSim();
    UnitSim(const UnitSim &) = delete;
    UnitSim &operator=(const UnitSim &) = delete;

    // True once the simulator runs and reported its port.
    bool isRunning() const;
    // Why it does not run, with the simulator's own messages.
    QString errorString() const { return m_error; }
    // The device path to open ("/dev/pts/7").
    QString portPath() const { return m_port; }

    // Sends one control command ("silent on", "set eeprom 10 5", ...) and returns the simulator's one-line
    // reply: "OK", "ERR <reason>" or the data asked for ("STATS ...", "STATE ...", "EEPROM 10 5"). The change
    // is in force when this returns. Empty when no reply came within timeoutMs.
    QString command(const QString &line, int timeoutMs = 5000);
    // Frames the simulator received per command kind ("INF", "WEE", "REL1", "POW1", "Z", "BADCRC", ...).
    QMap<QString, int> stats();
    int received(const QString &kind) { return stats().value(kind); }
    bool resetStats() { return command(QStringLiteral("stats reset")) == QLatin1String("OK"); }
    // One field of the "state" reply, e.g. state("relay1") == "on"; empty when there is no such field.
    QString state(const QString &field);

    // What the simulator wrote on stderr so far.
    QString log() const;
    // Ends the simulator ("quit", then a kill when it does not go within a second).
    void stop();

    static QString executable();
    // The counts of a "STATS INF=2 WEE=4" reply; the value of field in a "STATE a=1 b=on" reply (empty when
    // there is no such field).
    static QMap<QString, int> parseStats(const QString &reply);
    static QString stateField(const QString &reply, const QString &field);

private:
    QString readLine(int timeoutMs);

    QProcess m_process;
    QTemporaryFile m_log;
    QString m_port;
    QString m_error;
};

} // namespace vc::test

#pragma once
// The line of the benchmarks against the unit simulator: the simulator on a pseudo-terminal, pacing what it
// sends like a 38400 baud line, and our port opened on it. lineMs() is the time bytes need on that line.
//
// The simulator comes from VELOCON_UNITSIM, else from ../bin/unitsim next to the benchmark.

#include "link/LineTransport.h"
#include "support/UnitSim.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <memory>

namespace vc::bench {

constexpr int kSimBaud = 38400;

// Time bytes take on the simulated line at 10 bits per byte, in ms.
constexpr double lineMs(double bytes)
{
    return bytes * 10.0 * 1000.0 / kSimBaud;
}

// Starts the simulator at kSimBaud without identity broadcasts (plus extraArgs) and opens its port on serial.
// Null, with the benchmark skipped and the reason given, when either fails.
inline std::unique_ptr<test::UnitSim> startSimulator(benchmark::State &bs, LineTransport &serial,
                                                     const QStringList &extraArgs = {})
{
    auto sim = std::make_unique<test::UnitSim>(QStringList{QStringLiteral("--baud"), QString::number(kSimBaud),
                                                           QStringLiteral("--uid-broadcast"), QStringLiteral("0")}
                                               + extraArgs);
    if (!sim->isRunning()) {
        bs.SkipWithError(qPrintable(sim->errorString()));
        return nullptr;
    }
    if (!serial.OpenPort(sim->portPath(), QStringLiteral("%1,N,8,1").arg(kSimBaud))) {
        bs.SkipWithError("cannot open the simulator's port");
        return nullptr;
    }
    return sim;
}

} // namespace vc::bench

/*
 * Builds a link session whose far end is simulated devices, held either in the test's own process
 * or in a child process behind a pseudo-terminal. start() picks the class, and each constructor
 * leaves the reason for a failure in m_error, which isRunning() tests. A caller has to look at
 * that before using session(): when the child process does not start, there is no session to refer
 * to.
 */
#include "support/UnitLine.h"

#include "link/LoopbackLine.h"
#include "unitsim/loopbackport.h"
#include "unitsim/simulator.h"

#include <QLoggingCategory>
#include <QTest>

namespace vc::test {

namespace {
const QString kLineSettings = QStringLiteral("38400,N,8,1");
} // namespace

const char *UnitLine::name(Kind kind)
{
    return kind == Kind::InProcess ? "in-process" : "unitsim";
}

std::unique_ptr<UnitLine> UnitLine::start(Kind kind, const QStringList &simArgs)
{
    if (kind == Kind::InProcess)
        return std::make_unique<InProcessUnitLine>(simArgs);
    return std::make_unique<PtyUnitLine>(simArgs);
}

UnitLine::~UnitLine() = default;

InProcessUnitLine::InProcessUnitLine(const QStringList &simArgs) : UnitLine(Kind::InProcess)
{
    if (qEnvironmentVariableIsSet("VELOCON_UNITSIM_VERBOSE"))
        QLoggingCategory::setFilterRules(QStringLiteral("unitsim.debug=true"));
    m_session = std::make_unique<LinkSession>(
        [](FrameDecoder &decoder, QObject *parent) { return new LoopbackLine(decoder, parent); });
    sim::SimOptions options;
    // The session exists by now, so bad arguments leave only m_devices null: command() then
    // answers with an empty string, and devices() must not be called.
    if (!options.parse(simArgs, &m_error))
        return;
    m_devices = std::make_unique<sim::Simulator>(new sim::LoopbackPort(&loopback()), options);
    if (!m_devices->isValid()) {
        m_error = m_devices->errorString();
        return;
    }
    m_session->serial().OpenPort(QStringLiteral("loopback"), kLineSettings);
}

InProcessUnitLine::~InProcessUnitLine()
{
    // The devices hold the line's far end; the clock outlives both.
    m_devices.reset();
    m_session.reset();
}

LoopbackLine &InProcessUnitLine::loopback()
{
    // The cast holds because the factory given to the session in the constructor creates a
    // LoopbackLine.
    return static_cast<LoopbackLine &>(m_session->serial());
}

QString InProcessUnitLine::command(const QString &line)
{
    return m_devices ? m_devices->command(line) : QString();
}

bool InProcessUnitLine::runUntil(const std::function<bool()> &done, qint64 maxMs)
{
    return m_clock.advanceUntil(done, maxMs, 10);
}

PtyUnitLine::PtyUnitLine(const QStringList &simArgs) : UnitLine(Kind::Pty), m_sim(simArgs)
{
    if (!m_sim.isRunning()) {
        m_error = m_sim.errorString();
        return;
    }
    m_session = std::make_unique<LinkSession>();
    if (!m_session->serial().OpenPort(m_sim.portPath(), kLineSettings))
        m_error = QStringLiteral("cannot open the simulator's port %1").arg(m_sim.portPath());
}

PtyUnitLine::~PtyUnitLine()
{
    // m_sim belongs to the derived class and would be destroyed before the base's m_session, so
    // the session has to let go of the port here while the simulator still runs.
    m_session.reset();
}

bool PtyUnitLine::runUntil(const std::function<bool()> &done, qint64 maxMs)
{
    return QTest::qWaitFor(done, int(maxMs));
}

} // namespace vc::test

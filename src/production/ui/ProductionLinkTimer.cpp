/*
 * Each tick first picks the interval and sends any frame according to the activity counts in
 * DeviceState, then counts them down, and finally builds the View from what is left.
 */
#include "production/ui/ProductionLinkTimer.h"

#include "common/NumberFormat.h"
#include "link/DeviceState.h"
#include "link/LinkHealth.h"
#include "link/PcFrames.h"

namespace vc {

ProductionLinkTimer::ProductionLinkTimer(DeviceState &state, LinkHealth *health, Senders senders)
    : m_state(state), m_health(health), m_send(std::move(senders))
{
}

ProductionLinkTimer::View ProductionLinkTimer::tick(const Inputs &in)
{
    View v;
    // With the switch off nothing is sent, and the phase and interval keep their last values.
    if (in.communicationSwitchOn) {
        if (m_state.aliveCount >= 1) {
            m_interval = kConnectedIntervalMs;
            // Starting from 0 the phase runs 1, 2, 0, so the first poll falls on the third
            // connected tick.
            m_phase = (m_phase + 1) % 3;
            if (m_phase == 0 && in.waitingForUnplug && m_send.sendFrame)
                m_send.sendFrame(pcframe::informationPoll());
        } else {
            if (m_send.sendRaw)
                m_send.sendRaw(pcframe::nudge());
            m_interval = kLostIntervalMs;
        }
    }
    v.intervalMs = m_interval;

    if (m_health)
        m_health->countDown();
    else
        m_state.aliveCount = qMax(0, m_state.aliveCount - 1);

    --m_state.infAliveCount;
    if (m_state.infAliveCount >= 1) {
        m_state.infAlive = true;
    } else {
        m_state.infAliveCount = 0;
        m_state.infAlive = false;
    }
    v.infAlive = m_state.infAlive;

    // Read after the countdown: without a LinkHealth, a count of 1 still gives the connected
    // interval but connected false.
    v.connected = m_state.aliveCount >= 1;
    if (v.connected) {
        const UnitRecord *unit = m_state.currentUnit();
        v.version = fmt::formatFloat(QStringLiteral("0.0"), unit ? unit->value(0) : 0.0);
    }
    return v;
}

} // namespace vc

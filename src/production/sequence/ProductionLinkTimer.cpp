/*
 * Runs the link from one tick: the alive count picks the pace and what is sent, then both
 * countdowns run, and last the displayed values are refreshed and changed() tells the view.
 */
#include "production/sequence/ProductionLinkTimer.h"

#include "common/NumberFormat.h"
#include "link/LinkSession.h"

namespace vc {

ProductionLinkTimer::ProductionLinkTimer(LinkSession &link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_timer, &Timer::timeout, this, &ProductionLinkTimer::tick);
}

QString ProductionLinkTimer::statusText() const
{
    return m_connected ? QStringLiteral("CONNECTED") : QStringLiteral("DISCONNECTED");
}

void ProductionLinkTimer::tick()
{
    DeviceState &s = m_link.state();
    if (m_link.communicationSwitch()) {
        if (s.aliveCount >= 1) {
            if (m_timer.interval() != kConnectedMs && m_timer.isActive())
                m_timer.setInterval(kConnectedMs);
            // The phase advances only while the unit answers, so after construction it goes 1, 2,
            // 0 and the poll can go out on the third such tick.
            m_phase = (m_phase + 1) % 3;
            if (m_phase == 0 && m_waitingForUnplug)
                m_link.serial().SendFrame(kUnplugPoll);
        } else {
            m_link.serial().SendRaw(QStringLiteral("Z"));
            if (m_timer.interval() != kLostMs && m_timer.isActive())
                m_timer.setInterval(kLostMs);
        }
    }
    m_link.health().countDown();

    // Counts down with the communication switch off too: from 3 the lamp stays on for two ticks
    // and goes out on the third.
    --s.infAliveCount;
    if (s.infAliveCount >= 1) {
        s.infAlive = true;
    } else {
        s.infAliveCount = 0;
        s.infAlive = false;
    }
    m_infActive = s.infAlive;

    m_connected = s.aliveCount >= 1;
    if (m_connected) {
        const UnitRecord *unit = s.currentUnit();
        m_version = fmt::formatFloat(QStringLiteral("0.0"), unit ? unit->value(0) : 0.0);
    }
    Q_EMIT changed();
}

} // namespace vc

/*
 * Turns the shared countdown in DeviceState into an up or down state and signals only the changes,
 * whether the count was altered here or by the decoder.
 */
#include "link/LinkHealth.h"

#include "link/DeviceState.h"

namespace vc {

LinkHealth::LinkHealth(DeviceState &state, const Notifier *answers, QObject *parent)
    : QObject(parent), m_state(state), m_up(state.aliveCount >= 1)
{
    if (answers)
        connect(answers, &Notifier::changed, this, &LinkHealth::update);
}

bool LinkHealth::isUp() const
{
    return m_state.aliveCount >= 1;
}

int LinkHealth::aliveCount() const
{
    return m_state.aliveCount;
}

void LinkHealth::countDown()
{
    m_state.aliveCount = qMax(0, m_state.aliveCount - 1);
    update();
}

void LinkHealth::keepAlive()
{
    m_state.aliveCount = kAnswerCount;
    update();
}

void LinkHealth::reset()
{
    m_state.aliveCount = 0;
    update();
}

void LinkHealth::update()
{
    const bool up = m_state.aliveCount >= 1;
    // m_up holds the last state signalled: 10 to 9 stays silent, 1 to 0 emits false.
    if (up == m_up)
        return;
    m_up = up;
    Q_EMIT linkUpChanged(up);
}

} // namespace vc

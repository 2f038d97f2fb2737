/*
 * Turns the texts POW1 and POW0 arriving on the line into the state of a supply; other texts and
 * other kinds of frame leave that state alone.
 */
#include "activator.h"

#include "line.h"
#include "simlog.h"

namespace vc::sim {

Activator::Activator(Line *line, QObject *parent) : QObject(parent)
{
    connect(line, &Line::frameReceived, this, &Activator::onFrame);
}

void Activator::setSupply(bool on)
{
    if (on == m_supply)
        return;
    m_supply = on;
    qCDebug(lcSim, "activator: supply %s", on ? "on" : "off");
}

void Activator::onFrame(const Frame &f)
{
    if (f.kind != Frame::Text)
        return;
    if (f.text == "POW1")
        setSupply(true);
    else if (f.text == "POW0")
        setSupply(false);
}

} // namespace vc::sim

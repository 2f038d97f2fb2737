/*
 * Keeps the state of two relays, switched by "REL" frames from the line or directly through
 * setRelay(), which announces real changes only.
 */
#include "relaybox.h"

#include "line.h"
#include "simlog.h"

namespace vc::sim {

RelayBox::RelayBox(Line *line, QObject *parent) : QObject(parent)
{
    connect(line, &Line::frameReceived, this, &RelayBox::onFrame);
}

void RelayBox::setRelay(int n, bool on)
{
    if (n < 1 || n > 2 || m_relays[size_t(n - 1)] == on)
        return;
    m_relays[size_t(n - 1)] = on;
    qCDebug(lcSim, "relay box: relay %d %s", n, on ? "on" : "off");
    Q_EMIT relayChanged(n, on);
}

void RelayBox::onFrame(const Frame &f)
{
    if (f.kind != Frame::Data || f.destinationKind() != "REL")
        return;
    // Takes the rest of the body, since command() would cut "REL1" to three characters.
    const QByteArray cmd = f.body.mid(13);
    if (cmd == "REL1") {
        setRelay(1, true);
    } else if (cmd == "REL0") {
        // Up to two signals, relay 1 first; a relay already off stays quiet.
        setRelay(1, false);
        setRelay(2, false);
    } else if (cmd.size() == 3 && cmd.at(0) == 'R' && (cmd.at(1) == '1' || cmd.at(1) == '2')
               && (cmd.at(2) == '0' || cmd.at(2) == '1')) {
        setRelay(cmd.at(1) - '0', cmd.at(2) == '1');
    } else {
        qCDebug(lcSim, "relay box: unknown command %s", cmd.constData());
    }
}

} // namespace vc::sim

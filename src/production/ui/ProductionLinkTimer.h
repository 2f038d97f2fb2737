#pragma once
// The production window's link timer ("Timer1"), without the window: while the production window is up the
// live monitor stands aside, and this keeps the connection display, nudges a lost unit with a single "Z"
// every 200 ms, asks for the information listing every third second while a sequence waits for the PC link
// to be unplugged (the listing's answers are how it sees the unit still there), and counts down both the
// link's and the listing's activity. The window applies the View it returns.

#include <QString>

#include <functional>

namespace vc {

struct DeviceState;
class LinkHealth;

class ProductionLinkTimer
{
public:
    static constexpr int kConnectedIntervalMs = 1000;
    static constexpr int kLostIntervalMs = 200;

    struct Senders
    {
        std::function<void(const QString &)> sendFrame; // lead-in and checksum added
        std::function<void(const QString &)> sendRaw;   // sent as it is
    };

    struct Inputs
    {
        bool communicationSwitchOn = true; // the main window's polling switch
        bool waitingForUnplug = false;     // a sequence waits for the PC link to go
    };

    struct View
    {
        int intervalMs = kConnectedIntervalMs;
        bool connected = false;
        QString version;      // "0.0" form of the unit's INF value 0; empty while disconnected
        bool infAlive = false; // the INF activity lamps: lime when true, red otherwise
    };

    // health may be nullptr (the countdown is then done on state directly).
    ProductionLinkTimer(DeviceState &state, LinkHealth *health, Senders senders);

    // One tick; the returned interval is the one the timer must run with from now on.
    View tick(const Inputs &in);
    // Where the poll phase stands (0, 1, 2): the listing is asked for as it comes back to 0.
    int pollPhase() const { return m_phase; }
    int intervalMs() const { return m_interval; }

private:
    DeviceState &m_state;
    LinkHealth *m_health;
    Senders m_send;
    int m_phase = 0;
    int m_interval = kConnectedIntervalMs;
};

} // namespace vc

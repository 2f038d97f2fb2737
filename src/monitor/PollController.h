#pragma once
// The live monitor's poll tick: asks the connected unit for its information listing (or keeps a station
// step going), counts the link's life down, decides "CONNECTED" or "DISCONNECTED" and hands over to the
// status mapping. One call of tick() is one tick of the main window's poll timer; the result says what the
// displays and the neighbouring windows show afterwards and which interval the timer takes next.
//
//   link lost (aliveCount 0)         link up (aliveCount >= 1)
//   every 100 ms: INF, Z, INF, Z ... every 1000 ms, INF on every fifth tick (a complete listing resets the
//                                    cycle so the next request follows four ticks after it)
//   stations 13/14: "XXX000" every 100 ms while the station's step waits; 15: nothing is sent.

#include "monitor/DisplayUpdate.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace vc {

class LinkHealth;

struct DeviceState;

// What the live monitor's neighbours contribute to a tick.
struct PollInputs
{
    bool productionWindowVisible = false; // the production window polls on its own timer then
    bool communicationSwitchOn = true;    // the main window's CheckBox1
};

// The outcome of one tick.
struct LinkView
{
    int interval = 0;            // the poll timer's next interval (ms)
    bool linkUp = false;
    bool blinkPhase = false;
    bool settingView = false;    // the setting view was shown instead of the normal view
    DisplayUpdate display;       // changes of the live monitor's own displays

    // For the other windows; unset means "leave as it is".
    std::optional<QColor> eepromFieldColour;     // SetKVBFieldsToColor
    bool refillEepromFields = false;             // EepromDataToProgramFieldsClick
    bool clearStatisticsBox = false;             // the serial window's "Statistics timer" box
    std::optional<QString> productionVersion;    // the production window's version display ("0.0")
    std::optional<QString> rfCoupledText;        // the UID window's RF display ("0.")
    std::optional<bool> boosterButtonsEnabled;   // ReadEEPromFromKVB, WriteAndCompareKVBRRProm
    std::optional<int> fanMarkerRow;             // dspSelectedKVBFans: 0 hidden, 1 or 2 beside that row
};

class PollController
{
public:
    using Send = std::function<void(const QString &)>;

    // sendFrame: framed send (lead-in and checksum added); sendRaw: the text as it is.
    PollController(DeviceState &state, int mode, Send sendFrame, Send sendRaw);

    // Whether the board station of modes 13 and 14 has a step waiting for the unit (its test runs and the
    // step is not done): while it says so, each tick sends the wake-up frame. Unset: nothing waits.
    void setStationWaiting(std::function<bool()> waiting) { m_stationWaiting = std::move(waiting); }
    // Who counts the link's answers down (the link session's); without one the countdown runs here on
    // the state directly.
    void setLinkHealth(LinkHealth *health) { m_health = health; }

    LinkView tick(const PollInputs &inputs);

    int mode() const { return m_mode; }
    bool blinkPhase() const { return m_blinkPhase; }
    bool linkUp() const { return m_linkUp; }
    bool linkUpShown() const { return m_linkUpShown; }
    bool normalViewShown() const { return m_normalViewShown; }
    int interval() const { return m_interval; }
    // What the live monitor's displays show after the last tick (the mirror the next tick reads back).
    const DisplayState &shown() const { return m_shown; }
    // Changes made outside a tick (the replay's "READINGFILE" caption) so the mirror stays true.
    void applyExternal(const DisplayUpdate &update) { m_shown.apply(update); }

    // Interval of the first tick after the start-up enables the timer.
    static constexpr int kFirstInterval = 100;

private:
    LinkHealth *m_health = nullptr;
    void poll(LinkView &view);
    void linkLost(LinkView &view);
    void linkIsUp(LinkView &view);

    DeviceState &m_state;
    int m_mode;
    Send m_sendFrame;
    Send m_sendRaw;
    std::function<bool()> m_stationWaiting;

    bool m_blinkPhase = false;
    bool m_linkUp = false;
    bool m_linkUpShown = false;
    bool m_normalViewShown = false;
    bool m_unknownShown = false; // the value displays show "unknown" for stale listing values
    int m_interval = kFirstInterval;
    DisplayState m_shown;
};

} // namespace vc

#pragma once
// What the live monitor's trend chart draws: on every poll tick with a fresh listing, the unit's water inlet
// and room temperatures with their averages, the setpoint, the fan speed and the control-panel level, at
// most one sample a second (the tick runs faster in the setting views and while the link is down), in a
// ring that holds the chosen stretch of time and never more. A lost link leaves one row without values, so
// the chart breaks its lines there instead of drawing across the outage; the samples after a reconnect go
// on in the same ring. While a remote logger's capture is replayed (its listings decoded into the same unit
// record) the chart breaks as well: those are not the unit's values now.
//
// The values are those the status display shows: the fan speed reads 0 while the fan system is off
// (info[15] = 2), as on the "Processor info" page.

#include "charts/TrendData.h"

#include <QList>

namespace vc {

struct DeviceState;

class TrendRecorder
{
public:
    enum Series { WaterInlet, AverageWaterInlet, Room, AverageRoom, Setpoint, FanSpeed, PanelLevel, kSeries };
    static constexpr qint64 kSpacingMs = 1000;
    static constexpr int kDefaultMinutes = 60;
    static constexpr int kMaxMinutes = 24 * 60;

    // mode: the operating mode; the booster's setpoint (mode 20) is its own, the controllers' the heating
    // setpoint.
    explicit TrendRecorder(int mode, int minutes = kDefaultMinutes);

    static QList<trend::Column> columns(int mode);
    QList<trend::Column> columns() const { return columns(m_mode); }

    // How much time the ring keeps (1 to 1440 minutes); the newest samples stay when it shrinks.
    void setMinutes(int minutes);
    int minutes() const { return m_minutes; }

    // One poll tick at nowMs: a sample when the link is up and the listing is fresh, a break when the link
    // is down. True when the ring changed.
    bool record(const DeviceState &state, bool linkUp, qint64 nowMs);

    const trend::TrendRing &samples() const { return m_ring; }

    // The wall clock as the chart reads it: local date and time taken as UTC (see TrendData.h).
    static qint64 wallClockMs();

private:
    int m_mode;
    int m_minutes;
    trend::TrendRing m_ring;
};

} // namespace vc

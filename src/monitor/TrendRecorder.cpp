#include "monitor/TrendRecorder.h"

#include "common/OperatingMode.h"
#include "link/DeviceState.h"

#include <QDateTime>

#include <algorithm>

namespace vc {

namespace {

qsizetype capacityFor(int minutes)
{
    // One sample a second at most, and the break of one outage.
    return qsizetype(minutes) * 60 * 1000 / TrendRecorder::kSpacingMs + 2;
}

int clampMinutes(int minutes)
{
    return std::clamp(minutes, 1, TrendRecorder::kMaxMinutes);
}

} // namespace

TrendRecorder::TrendRecorder(int mode, int minutes)
    : m_mode(mode), m_minutes(clampMinutes(minutes)), m_ring(kSeries, capacityFor(m_minutes))
{
}

QList<trend::Column> TrendRecorder::columns(int mode)
{
    using trend::Axis;
    const bool booster = OperatingMode(mode).isBoosterService();
    return {
        {QStringLiteral("WaterInletTemp"), QStringLiteral("Water inlet"), Axis::Temperature},
        {QStringLiteral("AverageWaterInletTemp"), QStringLiteral("Water inlet avg"), Axis::Temperature},
        {QStringLiteral("RoomTemp"), QStringLiteral("Room"), Axis::Temperature},
        {QStringLiteral("AverageRoomTemp"), QStringLiteral("Room avg"), Axis::Temperature},
        booster ? trend::Column{QStringLiteral("KVBSetpoint"), QStringLiteral("Setpoint"), Axis::Temperature}
                : trend::Column{QStringLiteral("fHeatingSetpointTemperature"), QStringLiteral("Setpoint"),
                                Axis::Temperature},
        {QStringLiteral("nActualFanspeedForDisplay"), QStringLiteral("Fan speed"), Axis::Percent},
        {QStringLiteral("CurrentControlPanelLevel"), QStringLiteral("Control panel level"), Axis::Other},
    };
}

void TrendRecorder::setMinutes(int minutes)
{
    m_minutes = clampMinutes(minutes);
    m_ring.setCapacity(capacityFor(m_minutes));
}

bool TrendRecorder::record(const DeviceState &state, bool linkUp, qint64 nowMs)
{
    // A replay of a remote logger's capture decodes its listings into the same unit record: they are not
    // this unit's values now, and the chart breaks as for a lost link.
    if (!linkUp || state.logRequested) {
        const bool wasGap = m_ring.endsWithGap();
        m_ring.appendGap(nowMs);
        return !wasGap && m_ring.endsWithGap();
    }
    const UnitRecord *unit = state.currentUnit();
    // Values from before the port was opened or lost are not this unit's now.
    if (!unit || state.listingStale)
        return false;
    const qsizetype n = m_ring.size();
    if (n > 0 && !m_ring.endsWithGap() && nowMs - m_ring.timeMs(n - 1) < kSpacingMs)
        return false;

    float v[kSeries];
    v[WaterInlet] = float(unit->value(1));
    v[AverageWaterInlet] = float(unit->value(2));
    v[Room] = float(unit->value(3));
    v[AverageRoom] = float(unit->value(4));
    v[Setpoint] = float(unit->value(OperatingMode(m_mode).isBoosterService() ? 11 : 40));
    v[FanSpeed] = UnitRecord::truncToInt(unit->value(15)) == 2 ? 0.0f : float(unit->value(53));
    v[PanelLevel] = float(unit->value(14));
    m_ring.append(nowMs, v);
    return true;
}

qint64 TrendRecorder::wallClockMs()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace vc

#include "monitor/PollController.h"
#include "common/OperatingMode.h"

#include "link/DeviceState.h"
#include "link/LinkHealth.h"
#include "link/PcFrames.h"
#include "common/NumberFormat.h"
#include "monitor/StatusView.h"

namespace vc {

namespace {
constexpr int kNoUnitAddress = 999;
} // namespace

PollController::PollController(DeviceState &state, int mode, Send sendFrame, Send sendRaw)
    : m_state(state), m_mode(mode), m_sendFrame(std::move(sendFrame)), m_sendRaw(std::move(sendRaw)),
      m_shown(StatusView::designState(mode))
{
}

LinkView PollController::tick(const PollInputs &inputs)
{
    LinkView view;
    m_blinkPhase = !m_blinkPhase;

    if (!inputs.productionWindowVisible && inputs.communicationSwitchOn)
        poll(view);

    // The countdown runs with the switch off too, so a switched-off monitor falls to "DISCONNECTED"; the
    // production window counts down on its own timer.
    if (!inputs.productionWindowVisible) {
        if (m_health)
            m_health->countDown();
        else
            m_state.aliveCount = qMax(0, m_state.aliveCount - 1);
    }

    // Values from before the port was opened or lost are shown as unknown, once, until a listing ends.
    if (m_state.listingStale && !m_unknownShown)
        view.display.merge(StatusView::unknownValues());
    m_unknownShown = m_state.listingStale;

    if (m_state.aliveCount < 1)
        linkLost(view);
    else
        linkIsUp(view);

    view.interval = m_interval;
    view.linkUp = m_linkUp;
    view.blinkPhase = m_blinkPhase;
    m_shown.apply(view.display);
    return view;
}

void PollController::poll(LinkView &)
{
    DeviceState &s = m_state;
    const bool up = s.aliveCount >= 1;
    const bool station = OperatingMode(m_mode).isStation();
    ++s.pollCycle;
    if (up) {
        m_interval = station ? 100 : 1000;
        if (s.pollCycle > 4)
            s.pollCycle = 0;
    } else {
        m_interval = 100;
        if (s.pollCycle >= 2)
            s.pollCycle = 0;
    }

    if (OperatingMode(m_mode).isBoardStation()) {
        m_interval = 100;
        if (m_stationWaiting && m_stationWaiting())
            m_sendFrame(pcframe::wakeUp());
    } else if (OperatingMode(m_mode).isActivatorStation()) {
        m_interval = 100;
    } else if (s.pollCycle == 0) {
        m_sendFrame(pcframe::informationPoll());
    } else if (s.pollCycle == 1 && !up) {
        m_sendRaw(pcframe::nudge());
    }
}

void PollController::linkLost(LinkView &view)
{
    DeviceState &s = m_state;
    DisplayUpdate &u = view.display;
    UnitRecord *unit = s.currentUnit();
    if (unit)
        unit->storeInfo(28, 2);

    if (OperatingMode(m_mode).isBoosterService()) {
        // The booster checks start clean at the next connection.
        s.uidDeviceType = 9;
        s.uidModeSwitch = 8;
        u.hide(QStringLiteral("dspPanelNotConnected"));
        // Not the heat-pump blink's last colour: lime would read as a live booster.
        u.setText(QStringLiteral("KVBStatusInfo"), QStringLiteral("connect KVB"))
            .setColor(QStringLiteral("KVBStatusInfo"), colour::skyBlue);
        u.hide(QStringLiteral("MessageBoxPanel"));
        u.show(QStringLiteral("PanelTabKVB"));
    } else {
        u.show(QStringLiteral("dspPanelNotConnected"));
    }

    m_linkUp = false;
    if (m_linkUp != m_linkUpShown) {
        m_linkUpShown = m_linkUp;
        view.eepromFieldColour = colour::white;
    }

    s.serviceMode = false;
    view.clearStatisticsBox = true;

    u.setText(QStringLiteral("dspConnectionStatus"), QStringLiteral("DISCONNECTED"))
        .setColor(QStringLiteral("dspConnectionStatus"), colour::red)
        .setColor(QStringLiteral("dspConnectionStatusPanel"), colour::red);
    for (const char *name : {"dspTwaterSensor", "dspRuimteSensor", "dspWaterRuimteSensor", "dspBediening"})
        u.hide(QString::fromLatin1(name));

    if (unit) {
        unit->storeInfo(0, 0);
        const QString version = fmt::formatFloat(QStringLiteral("0.0"), unit->value(0));
        u.setText(QStringLiteral("dspVersionInfo2"), version);
        view.productionVersion = version;
    }

    view.boosterButtonsEnabled = false;
    view.fanMarkerRow = 0;
}

void PollController::linkIsUp(LinkView &view)
{
    DeviceState &s = m_state;
    DisplayUpdate &u = view.display;

    m_linkUp = true;
    u.hide(QStringLiteral("dspPanelNotConnected"));
    u.setText(QStringLiteral("dspConnectionStatus"), QStringLiteral("CONNECTED"))
        .setColor(QStringLiteral("dspConnectionStatus"), colour::lime)
        .setColor(QStringLiteral("dspConnectionStatusPanel"), colour::lime);
    view.boosterButtonsEnabled = true;
    if (m_linkUp != m_linkUpShown) {
        m_linkUpShown = m_linkUp;
        view.eepromFieldColour = colour::lightRed;
    }

    u.setText(QStringLiteral("dspUID"), s.uid);
    UnitRecord *unit = s.currentUnit();
    if (unit) {
        if (const std::optional<int> rf = fmt::toInt(s.uidRfCoupled))
            unit->rfCoupled = *rf;
        const QString rfText = fmt::formatFloat(QStringLiteral("0."), unit->rfCoupled);
        u.setText(QStringLiteral("dspRFCoupled"), rfText);
        view.rfCoupledText = rfText;
        if (!s.listingStale) {
            const QString version = fmt::formatFloat(QStringLiteral("0.0"), unit->value(0));
            u.setText(QStringLiteral("dspVersionInfo2"), version);
            view.productionVersion = version;
        }
    }

    // Connected, but the listing values are from before this opening: no view of them until a fresh
    // listing has ended; the identity check needs only the identity answer.
    if (s.listingStale) {
        u.merge(StatusView::identityCheck(s, m_mode));
        if (m_mode != 13 && m_mode != 14)
            m_interval = 1000;
        return;
    }

    if (unit && UnitRecord::truncToInt(unit->value(28)) != 2 && s.currentAddress != kNoUnitAddress) {
        m_interval = 250;
        view.settingView = true;
        u.merge(StatusView::settingView(*unit, m_normalViewShown));
        return;
    }

    // Normal view. An answer that names no unit record (a text answer before any data frame, an address
    // above 254) still shows the link and the identity check; the value fields keep what they show.
    u.merge(StatusView::identityCheck(s, m_mode));
    if (!OperatingMode(m_mode).isBoardStation())
        m_interval = 1000;
    if (!unit)
        return;

    DisplayState current = m_shown;
    current.apply(u);
    StatusView::Normal normal = StatusView::normalView(s, *unit, m_blinkPhase, current);
    u.merge(normal.display);
    view.fanMarkerRow = normal.fanMarkerRow;
    m_normalViewShown = true;

    if (s.takeEndedListing())
        view.refillEepromFields = true;
}

} // namespace vc

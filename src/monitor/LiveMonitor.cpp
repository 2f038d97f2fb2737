/*
 * Runs the poll tick and spreads its result. Each timer timeout gathers the inputs from the hooks,
 * lets the poll controller compute a LinkView, and passes that on to the page widgets, the link
 * symbol, the neighbouring windows' hooks and the trend page, with ticked() last. The controller
 * holds the remembered display state, so changes made outside a tick are given to it as well as to
 * the widgets. Pages are created without a parent and change owner when they are embedded.
 */
#include "monitor/LiveMonitor.h"

#include "common/Clock.h"
#include "link/DeviceState.h"
#include "monitor/MonitorArt.h"
#include "monitor/StatusView.h"
#include "monitor/TrendPage.h"

#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vc {

LiveMonitor::LiveMonitor(DeviceState &state, int operatingMode, Send sendFrame, Send sendRaw, QObject *parent)
    : QObject(parent), m_state(state), m_poll(state, operatingMode, std::move(sendFrame), std::move(sendRaw))
{
    m_page = new MonitorPage;
    m_info = new ProcessorInfoPage;
    m_trend = new TrendPage(operatingMode);
    m_fields.collect(m_page);
    m_fields.collect(m_info);
    // Needs both pages collected first, since the update reaches widgets through the names
    // gathered in m_fields; it brings them to the controller's initial state.
    m_fields.apply(m_poll.shown(), m_poll.shown().names());

    m_ownTimer = new Timer(this);
    m_ownTimer->setObjectName(QStringLiteral("Timer1"));
    useTimer(m_ownTimer);
}

// The page pointers are QPointers, so a page already deleted by its host reads null here, and one
// that still has a parent is left to that parent.
LiveMonitor::~LiveMonitor()
{
    // Pages never embedded are still ours.
    if (m_page && !m_page->parent())
        delete m_page;
    if (m_info && !m_info->parent())
        delete m_info;
    if (m_trend && !m_trend->parent())
        delete m_trend;
}

void LiveMonitor::setStationWaiting(std::function<bool()> waiting)
{
    m_poll.setStationWaiting(std::move(waiting));
}

void LiveMonitor::embedPages(QWidget *monitorHost, QWidget *processorInfoHost)
{
    auto put = [](QWidget *host, QWidget *content) {
        if (!host || !content)
            return;
        if (!host->layout()) {
            auto *l = new QVBoxLayout(host);
            l->setContentsMargins(0, 0, 0, 0);
        }
        // Adding the page to the layout makes host its parent, which is what the destructor checks
        // before deleting.
        host->layout()->addWidget(content);
    };
    put(monitorHost, m_page);
    put(processorInfoHost, m_info);
    // Forces the symbol to be set again: an earlier call may have found no tab above the page, and
    // showLinkSymbol() would otherwise skip an unchanged state.
    m_symbolShown = -1;
    showLinkSymbol(m_poll.linkUp());
}

TrendPage *LiveMonitor::trendPage() const
{
    return m_trend;
}

void LiveMonitor::embedTrendPage(QWidget *host)
{
    if (!host || !m_trend)
        return;
    if (!host->layout()) {
        auto *l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(m_trend);
}

QPushButton *LiveMonitor::rfButton() const
{
    auto *info = qobject_cast<ProcessorInfoPage *>(m_info.data());
    return info ? info->rfButton() : nullptr;
}

void LiveMonitor::useTimer(Timer *timer)
{
    // Without this, a replaced timer would go on causing ticks, and passing the same timer twice
    // would run two ticks per timeout.
    if (m_timer)
        disconnect(m_timer, nullptr, this, nullptr);
    m_timer = timer;
    if (!m_timer)
        return;
    if (m_timer != m_ownTimer && m_ownTimer)
        m_ownTimer->stop();
    connect(m_timer, &Timer::timeout, this, &LiveMonitor::Timer1Timer);
}

void LiveMonitor::start()
{
    if (!m_timer)
        return;
    m_timer->setInterval(m_poll.interval());
    m_timer->start();
}

void LiveMonitor::Timer1Timer()
{
    PollInputs in;
    in.productionWindowVisible = hooks.productionWindowVisible && hooks.productionWindowVisible();
    in.communicationSwitchOn = !hooks.communicationSwitchOn || hooks.communicationSwitchOn();
    const LinkView v = m_poll.tick(in);

    // The timer re-armed itself before this tick; a changed interval counts from now.
    if (m_timer && m_timer->interval() != v.interval)
        m_timer->setInterval(v.interval);

    m_fields.apply(v.display);
    showLinkSymbol(v.linkUp);

    // Optional parts of the view reach a hook only when this tick set them and the hook is
    // assigned; an engaged value such as false or 0 is still passed on.
    if (v.eepromFieldColour && hooks.colourEepromFields)
        hooks.colourEepromFields(*v.eepromFieldColour);
    if (v.clearStatisticsBox && hooks.clearStatisticsBox)
        hooks.clearStatisticsBox();
    if (v.productionVersion && hooks.showProductionVersion)
        hooks.showProductionVersion(*v.productionVersion);
    if (v.rfCoupledText && hooks.showRfCoupled)
        hooks.showRfCoupled(*v.rfCoupledText);
    if (v.boosterButtonsEnabled && hooks.setBoosterButtonsEnabled)
        hooks.setBoosterButtonsEnabled(*v.boosterButtonsEnabled);
    if (v.fanMarkerRow && hooks.showFanMarker)
        hooks.showFanMarker(*v.fanMarkerRow);
    if (v.refillEepromFields && hooks.refillEepromFields)
        hooks.refillEepromFields();
    // Runs with the link down too; the trend page is told the link state along with the values.
    if (m_trend)
        m_trend->tick(m_state, v.linkUp);

    Q_EMIT ticked(v);
}

void LiveMonitor::showReadingFile()
{
    // A replay asks for every listing, tens of thousands a second; the caption only changes on the first.
    if (connectionStatusText() == QLatin1String("READINGFILE"))
        return;
    DisplayUpdate u;
    u.setText(QStringLiteral("dspConnectionStatus"), QStringLiteral("READINGFILE"));
    // The early return above reads the controller's state, not the widget, so updating the widget
    // alone would let each further call through.
    m_poll.applyExternal(u);
    m_fields.apply(u);
}

void LiveMonitor::hideSensorPictures()
{
    DisplayUpdate u;
    for (const char *name : {"dspTwaterSensor", "dspRuimteSensor", "dspWaterRuimteSensor", "dspBediening"})
        u.hide(QLatin1String(name));
    m_poll.applyExternal(u);
    m_fields.apply(u);
}

bool LiveMonitor::valuesKnown() const
{
    return !m_state.listingStale;
}

QList<QPair<QString, QString>> LiveMonitor::processorInfoTexts() const
{
    return StatusView::processorInfoFields(m_poll.shown());
}

void LiveMonitor::showLinkSymbol(bool connected)
{
    if (m_symbolShown == int(connected))
        return;
    // Remembered before the tab search, so a search that finds no tab is not repeated on each
    // tick, only after the link state changes or embedPages() resets it.
    m_symbolShown = int(connected);
    const QIcon icon = connectionIcon(connected);
    // An assigned hook takes the icon instead of the tab, not in addition to it.
    if (hooks.showPageIcon) {
        hooks.showPageIcon(icon);
        return;
    }
    // The tab that holds the monitor page, however deep the page sits in it.
    for (QWidget *w = m_page; w; w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so a tab page's parent is the
        // stack and its grandparent the tab widget. The walk climbs from the monitor page until
        // both match and indexOf() confirms the page, so with nested tab widgets the innermost one
        // gets the icon.
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) {
            tabs->setTabIcon(tabs->indexOf(w), icon);
            return;
        }
    }
}

} // namespace vc

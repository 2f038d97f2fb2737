#pragma once
// The live monitor of the main window: owns the poll timer's tick (Timer1Timer), the picture page and the
// "Processor info" page, and tells the neighbouring windows what changed through its hooks. The main
// window creates it with the link state and the two senders, embeds its pages and starts it at the end of
// the connection start-up.

#include "common/Clock.h"
#include "monitor/DisplayUpdate.h"
#include "monitor/MonitorPages.h"
#include "monitor/PollController.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <functional>

class QPushButton;

namespace vc {


struct DeviceState;
class TrendPage;

class LiveMonitor : public QObject
{
    Q_OBJECT
public:
    using Send = PollController::Send;

    // What the neighbouring windows contribute and receive; unset hooks are skipped (an unset
    // productionWindowVisible reads false, an unset communicationSwitchOn reads true).
    struct Hooks
    {
        std::function<bool()> productionWindowVisible;
        std::function<bool()> communicationSwitchOn;           // the main window's CheckBox1
        std::function<void(const QColor &)> colourEepromFields; // SetKVBFieldsToColor
        std::function<void()> refillEepromFields;               // EepromDataToProgramFieldsClick
        std::function<void(const QString &)> showProductionVersion; // production window's dspVersionInfo2
        std::function<void(const QString &)> showRfCoupled;         // UID window's devCoupled
        std::function<void()> clearStatisticsBox;                   // serial window's "Statistics timer"
        std::function<void(bool)> setBoosterButtonsEnabled;         // ReadEEPromFromKVB, WriteAndCompareKVBRRProm
        std::function<void(int row)> showFanMarker;                 // dspSelectedKVBFans: 0 hidden, 1 or 2
        // The page symbol (connected / disconnected). Unset: the tab of the page that holds the monitor
        // page gets it.
        std::function<void(const QIcon &)> showPageIcon;
    };
    Hooks hooks;

    // state: the link state (not owned). sendFrame/sendRaw: SendFrame and SendRaw of the serial thread.
    LiveMonitor(DeviceState &state, int operatingMode, Send sendFrame, Send sendRaw, QObject *parent = nullptr);
    ~LiveMonitor() override;

    // Whether the board station of modes 13 and 14 has a step waiting for the unit (see PollController).
    void setStationWaiting(std::function<bool()> waiting);

    // The pages. They belong to the monitor until embedded somewhere (then to their new parent).
    QWidget *monitorPage() const { return m_page; }
    QWidget *processorInfoPage() const { return m_info; }
    // The "Trend" page: the chart of the unit's values over time, fed by every tick.
    TrendPage *trendPage() const;
    // Puts the trend page into host, filling it.
    void embedTrendPage(QWidget *host);
    // Puts the pages into the main window's live monitor page (TabSheet1) and "Processor info" page, each
    // filling its host (a layout is made for a host without one).
    void embedPages(QWidget *monitorHost, QWidget *processorInfoHost);
    // "RF" on the "Processor info" page (BitBtn17); the UID tool connects its click.
    QPushButton *rfButton() const;

    // The poll timer (Timer1). The monitor makes its own unless given the main window's.
    void useTimer(Timer *timer);
    Timer *timer() const { return m_timer; }
    // Enables the poll timer; the end of the connection start-up calls it, in every mode.
    void start();

    // One tick of the poll timer.
    void Timer1Timer();

    // What the displays show.
    const PollController &controller() const { return m_poll; }
    void setLinkHealth(LinkHealth *health) { m_poll.setLinkHealth(health); }
    const DisplayState &shown() const { return m_poll.shown(); }
    QString connectionStatusText() const { return shown().text(QStringLiteral("dspConnectionStatus")); }
    // dspConnectionStatus := "READINGFILE" (a replayed listing is being logged).
    void showReadingFile();
    // The sensor pictures hidden, as the main window's normal start wants them until a listing says which.
    void hideSensorPictures();
    // False while the displays show the unit's values as unknown (they were received before the port was
    // last opened or lost, and no listing has ended since).
    bool valuesKnown() const;
    // The "Processor info" texts as shown, in log-column order.
    QList<QPair<QString, QString>> processorInfoTexts() const;
    // The widgets of both pages by object name.
    const DisplayFields &fields() const { return m_fields; }

Q_SIGNALS:
    // After every tick, once the displays and hooks have been served.
    void ticked(const vc::LinkView &view);

private:
    void applyDisplay(const DisplayUpdate &update);
    void showLinkSymbol(bool connected);

    DeviceState &m_state;
    PollController m_poll;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_info;
    QPointer<TrendPage> m_trend;
    DisplayFields m_fields;
    QPointer<Timer> m_timer;
    Timer *m_ownTimer = nullptr;
    int m_symbolShown = -1; // -1 none yet, 0 disconnected, 1 connected
};

} // namespace vc

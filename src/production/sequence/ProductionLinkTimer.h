#pragma once
// The production window's own link timer: while the production window is shown the main window's polling
// stands aside, and this timer keeps the connection display, wakes a unit that is not answering with a
// single "Z" every 200 ms, asks for the listing every third second while a sequence waits for the PC link to
// be unplugged, and keeps the INF activity lamp. All of it only while the communication switch is on; the
// countdown of the link runs regardless.

#include "common/Clock.h"

#include <QObject>
#include <QString>

namespace vc {

class LinkSession;

class ProductionLinkTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectedMs = 1000;
    static constexpr int kLostMs = 200;
    static inline const QString kUnplugPoll = QStringLiteral("<PCU999MXC999ZINF009>");

    explicit ProductionLinkTimer(LinkSession &link, QObject *parent = nullptr);

    void start() { m_timer.start(kLostMs); }
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

    void setWaitingForUnplug(bool on) { m_waitingForUnplug = on; }
    bool waitingForUnplug() const { return m_waitingForUnplug; }

    // What the connection group shows: "CONNECTED"/"DISCONNECTED" and the firmware version ("1.2").
    bool connected() const { return m_connected; }
    QString statusText() const;
    QString versionText() const { return m_version; }
    // The INF activity lamp of the programming pages (lime while listing answers keep coming).
    bool infActive() const { return m_infActive; }

    // One tick (the timer calls it; tests may too).
    void tick();

Q_SIGNALS:
    void changed();

private:
    LinkSession &m_link;
    Timer m_timer;
    int m_phase = 0;
    bool m_waitingForUnplug = false;
    bool m_connected = false;
    bool m_infActive = false;
    QString m_version = QStringLiteral("N/A");
};

} // namespace vc

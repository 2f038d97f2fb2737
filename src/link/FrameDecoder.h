#pragma once
// Decodes each received frame text into DeviceState: answer flags, the unit table, the identity answer,
// service-mode reports and the board stations' hand-off fields. Runs on the main thread.

#include "common/Waits.h"
#include "link/DeviceState.h"
#include "link/StationHandoff.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace vc {

class FrameDecoder : public QObject
{
    Q_OBJECT
public:
    using DateTimeProvider = std::function<QDateTime()>;

    FrameDecoder(DeviceState &state, QObject *parent = nullptr);

    DeviceState &state() { return m_state; }

    // The command-line operating mode; 13 (booster station) and 14 (controller station) route the
    // service-mode texts to a station.
    void setOperatingMode(int mode) { m_mode = mode; }
    int operatingMode() const { return m_mode; }
    // Not owned; either may be nullptr. Mode 13 writes the booster's, mode 14 the controller's.
    void setStations(StationHandoff *booster, StationHandoff *controller);

    // Clock for the time stamp of service-mode lines in ComInfo (default: QDateTime::currentDateTime).
    void setDateTimeProvider(DateTimeProvider provider);
    // "<short date> <short time>" of the system locale.
    static QString timeStamp(const QDateTime &dt);

    // Signalled after every frame, decoded or not: waits in the command operations re-check their flags.
    Notifier *notifier() { return &m_notifier; }

    // Decodes one frame text (the bytes between "<" and ">", up to the first zero byte).
    void ParseFrame(const QByteArray &text);

Q_SIGNALS:
    // Every frame received, as text (the senders log what they send themselves).
    void comMemoLine(const QString &line);
    // Service-mode reports and decoding errors.
    void comInfoLine(const QString &line);
    // An information listing ended while logRequested was set: show "READINGFILE" and write one live-data
    // log record now (logRequested is cleared right after this returns).
    void listingLogRequested();
    // The booster station's version display ("0.0").
    void boosterVersionShown(const QString &text);
    // The decoder wrote a station's hand-off fields (step, stop, start button).
    void stationChanged(vc::StationHandoff *station);

private:
    void textAnswer(const QByteArray &text);
    void dataFrame(const QByteArray &text);
    StationHandoff *modeStation() const;

    DeviceState &m_state;
    int m_mode = 0;
    StationHandoff *m_booster = nullptr;
    StationHandoff *m_controller = nullptr;
    DateTimeProvider m_now;
    Notifier m_notifier;
};

} // namespace vc

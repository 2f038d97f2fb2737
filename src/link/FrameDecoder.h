#pragma once
// Decodes each received frame text into DeviceState: answer flags, the unit table, the identity answer and
// service-mode reports. A unit's self-test reports are passed on as signals; what they mean for a test run
// is decided by whoever runs the test. Runs on the main thread.

#include "common/Waits.h"
#include "link/DeviceState.h"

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

    // The command-line operating mode (kept for the session's callers; decoding does not depend on it).
    void setOperatingMode(int mode) { m_mode = mode; }
    int operatingMode() const { return m_mode; }

    // Clock for the time stamp of service-mode lines in ComInfo (default: QDateTime::currentDateTime).
    void setDateTimeProvider(DateTimeProvider provider);
    // "<short date> <short time>" of the system locale.
    static QString timeStamp(const QDateTime &dt);

    // Signalled after every frame, decoded or not: waits in the command operations re-check their flags.
    Notifier *notifier() { return &m_notifier; }

    // Decodes one frame text (the bytes between "<" and ">", up to the first zero byte).
    void ParseFrame(const QByteArray &text);

    // A run of frames decoded back to back (a replay decodes a few thousand per turn of the event loop):
    // until the matching endRun(), the frames' ComMemo lines are collected and go out as one comMemoFrames
    // at the end, and the notifier fires once at the end instead of after every frame. Runs nest.
    void beginRun() { ++m_runDepth; }
    void endRun();

Q_SIGNALS:
    // Every frame received, as text (the senders log what they send themselves).
    void comMemoLine(const QString &line);
    // The frames of a run (see beginRun), in order, each text followed by a zero byte (a frame text holds
    // none): the same lines comMemoLine would have carried one by one.
    void comMemoFrames(const QByteArray &texts);
    // Service-mode reports and decoding errors.
    void comInfoLine(const QString &line);
    // An information listing ended while logRequested was set: show "READINGFILE" and write one live-data
    // log record now (logRequested is cleared right after this returns).
    void listingLogRequested();
    // A unit in self-test reported a step ("IISMSTART" + two digits of step + three characters of firmware
    // version). versionReported is false when the version did not read as a number (the step still counts).
    void selfTestProgress(int step, bool versionReported, double version);
    // A unit reported leaving service mode ("IISMEXIT"): its self-test ended.
    void serviceModeExitReported();

private:
    void textAnswer(const QByteArray &text);
    void dataFrame(const QByteArray &text);

    DeviceState &m_state;
    int m_mode = 0;
    int m_runDepth = 0;
    bool m_runNotify = false;
    QByteArray m_runFrames;
    DateTimeProvider m_now;
    Notifier m_notifier;
};

} // namespace vc

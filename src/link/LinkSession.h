#pragma once
// Everything of the device link the main window owns: the link state, the frame decoder, the line (the
// serial port with its receiver, or an in-process loopback in tests), the waiting command operations, the
// port choice of the serial window, the communication switch and the opening and closing of the port. The
// windows show what it says and call its operations; it knows none of them.
//
// A port lost by an error (the USB adapter pulled out) is watched for: every half second of the program
// clock the session looks whether the same port name or device path is there again and reopens it, so a
// technician who plugs the adapter back in carries on without a click. A port the user closed stays
// closed. Any reopening after a loss puts the communication switch back as it was at the loss, and the
// unit's listing values count as unknown until a complete listing has arrived over the new opening.

#include "link/DeviceState.h"
#include "link/EepromTransfer.h"
#include "link/FrameDecoder.h"
#include "link/LinkCommands.h"
#include "link/LinkHealth.h"
#include "link/SerialComTread.h"
#include "common/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vc {

class LinkSession : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNoneSelected = QStringLiteral("NONE SELECTED");
    static inline const QString kSettingsSection = QStringLiteral("Communication");
    static inline const QString kSettingsKey = QStringLiteral("Comport");
    // How long "Use selected port" gives a unit to answer after opening.
    static constexpr int kAliveWaitMs = 2500;
    // How often a lost port is looked for.
    static constexpr int kReturnCheckMs = 500;

    // The serial window's choice of port and line (dspComport, dspBaudrate, dspParity, dspDatabits,
    // dspStopBits), with their designed starting values.
    struct PortChoice
    {
        QString port = QStringLiteral("COM3");
        QString baudRate = QStringLiteral("38400");
        QString parity = QStringLiteral("N");
        QString dataBits = QStringLiteral("8");
        QString stopBits = QStringLiteral("1");
        bool operator==(const PortChoice &) const = default;
    };

    // Which of the serial window's port controls can be used.
    struct PortControls
    {
        bool openEnabled = true;     // "Open Com"
        bool closeEnabled = false;   // "Close com"
        bool choiceEnabled = true;   // dspComport and the four line drop-downs
        bool operator==(const PortControls &) const = default;
    };

    // Makes the line end the session talks through; the line decodes into decoder and is a child of parent.
    using LineFactory = std::function<LineTransport *(FrameDecoder &decoder, QObject *parent)>;

    // On the serial port.
    explicit LinkSession(QObject *parent = nullptr);
    // On the line makeLine gives, e.g. a LoopbackLine whose far end a simulated unit serves.
    explicit LinkSession(const LineFactory &makeLine, QObject *parent = nullptr);
    ~LinkSession() override;

    DeviceState &state() { return m_state; }
    FrameDecoder &decoder() { return m_decoder; }
    LineTransport &serial() { return *m_serial; }
    LinkCommands &commands() { return *m_commands; }
    // The EEPROM transfers (write a set, read the listing) every programmer and reader of a unit goes through.
    EepromTransfer &eeprom() { return *m_eeprom; }
    LinkHealth &health() { return *m_health; }

    // The command-line operating mode (decoder routing, receive round).
    void setOperatingMode(int mode);
    int operatingMode() const { return m_mode; }

    // The settings file ("setings.ini") holding the chosen port.
    void setSettingsFile(const QString &path) { m_settingsFile = path; }
    QString settingsFile() const { return m_settingsFile; }
    // "Comport" of section "Communication"; "NONE SELECTED" when absent.
    QString readComport() const;
    // False, with the reason in error when given, when the file could not be written.
    bool writeComport(const QString &port, QString *error = nullptr);
    // Shows port as the chosen one (serial window's dspCurrentComport, main window's dspCurrentComportUser).
    void showCurrentComport(const QString &port);

    PortChoice portChoice() const { return m_choice; }
    void setPortChoice(const PortChoice &choice);
    void setComPortText(const QString &port);
    // "38400,N,8,1" from the choice.
    QString lineSettingsText() const;

    // Scans the ports and offers them as dspComport's items (portListChanged).
    QStringList ListPorts();
    QStringList portList() const { return m_portList; }

    PortControls portControls() const { return m_controls; }
    bool isConnected() const { return m_serial->isConnected(); }

    // Opens the port of the current choice; true when it opened ("portOpen").
    bool OpenRelaisBoxCommunictionPortClick();
    // Closes the port, or stops waiting for a lost one to come back; does nothing otherwise.
    void CloseRelaisBoxCommunictionPortClick();
    // A port was lost by an error and is being watched for.
    bool isWaitingForPortReturn() const { return m_returnWatch.isActive(); }
    // "Use selected port" after its selection check: remembers port in the settings file, shows it,
    // reopens on it and gives a unit up to 2.5 s to answer. Returns whether the port opened.
    QCoro::Task<bool> UseSelectedPort(QString port);
    // Why the last "Use selected port" could not remember its port (the file keeps the old one); empty when
    // it could.
    QString comportSaveError() const { return m_comportSaveError; }

    // The communication switch (CheckBox1 of both windows): polling on or off. Changing it restarts the
    // live monitor's poll cycle.
    bool communicationSwitch() const { return m_switch; }
    void setCommunicationSwitch(bool on);

    // The manual command: polling off around sending "<" + body + ">", then back as it was.
    QCoro::Task<void> ManualCommand(QString body);

    // The waiting command operations (see LinkCommands). A lost port ends the running ones at once.
    QCoro::Task<bool> WriteAndCheckTimeout(QString frame, StopToken stop = {})
    {
        return m_commands->WriteAndCheckTimeout(std::move(frame), stop);
    }
    QCoro::Task<bool> WriteSetRepeatDelayAndCheckTimeout(QString frame, int delayMs, StopToken stop = {})
    {
        return m_commands->WriteSetRepeatDelayAndCheckTimeout(std::move(frame), delayMs, stop);
    }
    QCoro::Task<bool> WriteSetRepeatDelayAndCheckTimeoutINF(QString frame, int delayMs, StopToken stop = {})
    {
        return m_commands->WriteSetRepeatDelayAndCheckTimeoutINF(std::move(frame), delayMs, stop);
    }
    QCoro::Task<bool> WaitForCommandCompletion(StopToken stop = {})
    {
        return m_commands->WaitForCommandCompletion(stop);
    }

    // A token that is stopped when the port is lost or this session goes: for operations that need the
    // line for their whole length (a transfer stops at once instead of timing out on a dead port).
    StopToken lineToken() const { return m_lineScope.token(); }

Q_SIGNALS:
    // The chosen port as shown by dspCurrentComport (serial window) and dspCurrentComportUser (main window).
    void currentComportChanged(const QString &port);
    // The port being opened, for the main window's dspCurrentComportUser.
    void portInUseChanged(const QString &port);
    void portChoiceChanged(const vc::LinkSession::PortChoice &choice);
    void portListChanged(const QStringList &ports);
    void portControlsChanged(const vc::LinkSession::PortControls &controls);
    void communicationSwitchChanged(bool on);
    // The port failed while open; it is closed, the communication switch is off and the session waits
    // for the port to come back.
    void portLost(const QString &errorText);
    // The lost port came back and was reopened; the switch is as it was at the loss.
    void portReturned(const QString &port);
    // Lines for ComMemo (every frame sent and received, port errors) and ComInfo.
    void comMemoLine(const QString &line);
    // Received frames of an injected run for ComMemo, as FrameDecoder::comMemoFrames.
    void comMemoFrames(const QByteArray &texts);
    void comInfoLine(const QString &line);
    // comEdit text and state, and the ComStatus circle, of both windows.
    void connectionStatusChanged(const QString &text, vc::LineStatus status);
    void activityChanged(vc::LineActivity activity);

private:
    void setControls(const PortControls &controls);
    void onPortFailed(const QString &errorText);
    void checkForPortReturn();
    void stopWaitingForPortReturn();

    DeviceState m_state;
    FrameDecoder m_decoder;
    LineTransport *m_serial;
    LinkCommands *m_commands;
    EepromTransfer *m_eeprom;
    int m_mode = 0;
    QString m_settingsFile;
    QString m_comportSaveError;
    PortChoice m_choice;
    QStringList m_portList;
    PortControls m_controls;
    bool m_switch = true;
    // After a loss by error: the port looked for, and the switch state to resume with (forgotten when the
    // user sets the switch in between).
    Timer m_returnWatch;
    QString m_lostPort;
    std::optional<bool> m_resumeSwitch;
    LinkHealth *m_health;
    // Stopped when the port is lost; ends the session's own operations when it goes.
    OpScope m_lineScope;
    OpScope m_scope;
};

// Switches polling off for the length of an operation that needs the line to itself, and back to what it
// was when the operation ends by any path (answered, failed, stopped). restore() puts it back early, for
// operations that hand the line back before their last message.
class PollingPause
{
public:
    struct Switch
    {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    explicit PollingPause(LinkSession &link);
    PollingPause(Switch sw);
    ~PollingPause() { restore(); }
    PollingPause(const PollingPause &) = delete;
    PollingPause &operator=(const PollingPause &) = delete;

    void restore();
    bool wasOn() const { return m_saved; }

private:
    Switch m_switch;
    bool m_saved = false;
    bool m_active = false;
};

} // namespace vc

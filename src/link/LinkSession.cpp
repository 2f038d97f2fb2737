#include "link/LinkSession.h"

#include "common/IniFile.h"
#include "common/Waits.h"

#include <QPointer>

#include <utility>

namespace vc {

LinkSession::LinkSession(QObject *parent)
    : LinkSession([](FrameDecoder &decoder, QObject *owner) { return new SerialPortLine(decoder, owner); }, parent)
{
}

LinkSession::LinkSession(const LineFactory &makeLine, QObject *parent)
    : QObject(parent), m_decoder(m_state), m_serial(makeLine(m_decoder, this)),
      m_commands(new LinkCommands(m_state, *m_serial, m_decoder.notifier(), this)),
      m_eeprom(new EepromTransfer(*this, this)),
      m_health(new LinkHealth(m_state, m_decoder.notifier(), this))
{
    connect(&m_decoder, &FrameDecoder::comMemoLine, this, &LinkSession::comMemoLine);
    connect(&m_decoder, &FrameDecoder::comMemoFrames, this, &LinkSession::comMemoFrames);
    connect(&m_decoder, &FrameDecoder::comInfoLine, this, &LinkSession::comInfoLine);
    connect(m_serial, &LineTransport::comMemoLine, this, &LinkSession::comMemoLine);
    connect(m_serial, &LineTransport::connectionStatusChanged, this, &LinkSession::connectionStatusChanged);
    connect(m_serial, &LineTransport::activityChanged, this, &LinkSession::activityChanged);
    connect(m_serial, &LineTransport::portFailed, this, &LinkSession::onPortFailed);
    connect(&m_returnWatch, &Timer::timeout, this, &LinkSession::checkForPortReturn);
}

LinkSession::~LinkSession()
{
    // Whatever waits on the line unwinds first, while the state it reads still exists.
    m_scope.stop(OpScope::Mode::Now);
    m_lineScope.stop(OpScope::Mode::Now);
    // The line (and the port thread) goes before the decoder it hands frames to; the transfers before the
    // commands they wait in.
    delete m_eeprom;
    delete m_commands;
    delete m_serial;
}

void LinkSession::setOperatingMode(int mode)
{
    m_mode = mode;
    m_decoder.setOperatingMode(mode);
    m_serial->setOperatingMode(mode);
}

QString LinkSession::readComport() const
{
    if (m_settingsFile.isEmpty())
        return kNoneSelected;
    const IniFile ini(m_settingsFile);
    return ini.readString(kSettingsSection, kSettingsKey, kNoneSelected);
}

bool LinkSession::writeComport(const QString &port, QString *error)
{
    if (m_settingsFile.isEmpty()) {
        if (error)
            *error = QStringLiteral("No settings file is known.");
        return false;
    }
    IniFile ini(m_settingsFile);
    const bool written = ini.writeString(kSettingsSection, kSettingsKey, port);
    if (!written && error)
        *error = ini.errorString();
    return written;
}

void LinkSession::showCurrentComport(const QString &port)
{
    Q_EMIT currentComportChanged(port);
}

void LinkSession::setPortChoice(const PortChoice &choice)
{
    if (choice == m_choice)
        return;
    m_choice = choice;
    Q_EMIT portChoiceChanged(m_choice);
}

void LinkSession::setComPortText(const QString &port)
{
    PortChoice c = m_choice;
    c.port = port;
    setPortChoice(c);
}

QString LinkSession::lineSettingsText() const
{
    return LineSettings::join(m_choice.baudRate, m_choice.parity, m_choice.dataBits, m_choice.stopBits);
}

QStringList LinkSession::ListPorts()
{
    m_portList = SerialPortLine::ListPorts();
    Q_EMIT portListChanged(m_portList);
    return m_portList;
}

void LinkSession::setControls(const PortControls &controls)
{
    if (controls == m_controls)
        return;
    m_controls = controls;
    Q_EMIT portControlsChanged(m_controls);
}

bool LinkSession::OpenRelaisBoxCommunictionPortClick()
{
    const QString port = m_choice.port.trimmed();
    m_state.portName = SerialPortLine::devicePath(port);
    Q_EMIT portInUseChanged(port);
    m_state.lineSettings = lineSettingsText();
    m_state.stopReceiver = false;
    m_state.portOpen = false;
    if (m_serial->OpenPort(port, m_state.lineSettings)) {
        m_state.portOpen = true;
        // Whatever is on the line now, the values in hand were received over an earlier opening.
        m_state.listingStale = true;
        stopWaitingForPortReturn();
        setControls(PortControls{false, true, false});
        if (m_resumeSwitch)
            setCommunicationSwitch(*std::exchange(m_resumeSwitch, std::nullopt));
    }
    return m_state.portOpen;
}

void LinkSession::CloseRelaisBoxCommunictionPortClick()
{
    if (isWaitingForPortReturn()) {
        // The user wants the lost port to stay closed. The switch still comes back with a later opening:
        // the loss turned it off, not the user.
        stopWaitingForPortReturn();
        setControls(PortControls{true, false, true});
        return;
    }
    if (!m_serial->isConnected())
        return;
    m_state.stopReceiver = true;
    m_serial->ClosePort();
    setControls(PortControls{true, false, true});
}

QCoro::Task<bool> LinkSession::UseSelectedPort(QString port)
{
    const StopToken alive = m_scope.token();
    m_comportSaveError.clear();
    if (!writeComport(port, &m_comportSaveError) && m_comportSaveError.isEmpty())
        m_comportSaveError = QStringLiteral("The file could not be written.");
    showCurrentComport(port);
    setComPortText(port);
    if (m_controls.closeEnabled) {
        CloseRelaisBoxCommunictionPortClick();
        const bool stopped = co_await WakeUp::yield(alive);
        if (stopped)
            co_return false;
    }
    if (!OpenRelaisBoxCommunictionPortClick())
        co_return false;
    // The live monitor's polling brings the answers; the outcome is reported the same either way.
    co_await waitFor([this] { return m_state.aliveCount >= 1; }, kAliveWaitMs, m_decoder.notifier(), alive);
    co_return !alive.stopRequested();
}

void LinkSession::setCommunicationSwitch(bool on)
{
    m_state.pollCycle = 0;
    if (m_switch == on)
        return;
    // Set by hand while a lost port is away: that is the state to keep.
    m_resumeSwitch.reset();
    m_switch = on;
    Q_EMIT communicationSwitchChanged(on);
}

QCoro::Task<void> LinkSession::ManualCommand(QString body)
{
    const StopToken alive = m_scope.token();
    PollingPause pause(*this);
    const bool done = co_await sleepFor(100, alive);
    if (!done)
        co_return;
    m_serial->SendFrame(QLatin1Char('<') + body + QLatin1Char('>'));
    co_await sleepFor(10, alive);
}

void LinkSession::onPortFailed(const QString &errorText)
{
    // The port is gone but the product in progress is not: stop polling until it is back. The unit behind
    // it is not connected any more, and what it said before is not its state now.
    const bool wasOn = m_switch;
    setCommunicationSwitch(false);
    m_resumeSwitch = wasOn;
    m_health->reset();
    m_state.listingStale = true;
    // "Open Com" and the port choice for another port, "Close com" to stop waiting for this one.
    setControls(PortControls{true, true, true});
    m_lostPort = m_choice.port.trimmed();
    m_returnWatch.start(kReturnCheckMs);
    // Nothing can answer over a port that is gone: waiting operations end now instead of timing out.
    m_lineScope.stop();
    m_commands->stopAll();
    Q_EMIT portLost(errorText);
}

void LinkSession::checkForPortReturn()
{
    // The user chose another port meanwhile: that one is opened by hand.
    if (m_choice.port.trimmed() != m_lostPort) {
        stopWaitingForPortReturn();
        return;
    }
    if (!m_serial->isPortPresent(m_lostPort))
        return;
    // A device node can appear a moment before it may be opened; the next check tries again.
    if (!OpenRelaisBoxCommunictionPortClick())
        return;
    Q_EMIT comMemoLine(QStringLiteral("%1 is back: port reopened").arg(m_lostPort));
    Q_EMIT portReturned(m_lostPort);
}

void LinkSession::stopWaitingForPortReturn()
{
    m_returnWatch.stop();
}

PollingPause::PollingPause(LinkSession &link)
    : PollingPause(Switch{[l = QPointer<LinkSession>(&link)] { return l && l->communicationSwitch(); },
                          [l = QPointer<LinkSession>(&link), line = link.lineToken()](bool on) {
                              // A port lost meanwhile keeps polling off: its return brings polling back.
                              if (l && !line.stopRequested())
                                  l->setCommunicationSwitch(on);
                          }})
{
}

PollingPause::PollingPause(Switch sw) : m_switch(std::move(sw))
{
    m_saved = m_switch.get ? m_switch.get() : false;
    if (m_switch.set)
        m_switch.set(false);
    m_active = true;
}

void PollingPause::restore()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_switch.set)
        m_switch.set(m_saved);
}

} // namespace vc

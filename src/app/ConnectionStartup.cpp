/*
 * Runs the program's start-up as one coroutine: the windows are set up for the operating mode, a
 * serial port is opened where the mode needs one, and then the folder monitor and the live monitor
 * are started. ModeSetup picks the branches, so the mode number itself is looked at only when it
 * is handed on. The coroutine suspends in waitForSerialWindowHidden, which eventFilter wakes
 * through m_serialHidden. After such a wait the stop token has to be asked before a member is
 * used, because the object may be gone by then. Both the results path and the serial path end by
 * emitting finished().
 */
#include "app/ConnectionStartup.h"

#include "app/AppWindows.h"
#include "app/Artwork.h"
#include "app/TForm1.h"
#include "common/FileListBox.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "logging/TDirMonitorThread.h"
#include "monitor/LiveMonitor.h"

#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace vc {

namespace {

// How long one wait for the serial window lasts before it looks again; hiding it wakes the wait at once.
constexpr int kSerialWindowRecheckMs = 60000;

} // namespace

ConnectionStartup::ConnectionStartup(TForm1 &form, AppWindows &windows, LiveMonitor *monitor,
                                     DirMonitor *folderMonitor, QObject *parent)
    : QObject(parent), m_form(form), m_windows(windows), m_monitor(monitor), m_folderMonitor(folderMonitor)
{
}

TRS232 *ConnectionStartup::serialWindow() const
{
    return m_windows.serialWindow();
}

QCoro::Task<void> ConnectionStartup::StartupTimerTimer()
{
    // The flag is not cleared again, so a later call ends here without a second finished().
    if (m_started)
        co_return;
    m_started = true;
    m_running = true;
    // Held in the coroutine's own frame, so it can still be asked after this object has been
    // destroyed during a wait.
    const StopToken alive = m_scope.token();
    LinkSession &link = m_form.link();
    const ModeSetup setup = ModeSetup::forMode(m_form.context().mode);

    link.state().pollCycle = 2;
    link.state().aliveCount = 0;
    applyMode(setup);
    m_form.FormResize();

    // The results modes run where no unit is: no port is opened or asked for (nor written into the settings
    // file), no port list is made, nothing polls; the results window is the program's window.
    if (!setup.serialLine) {
        // A mode that gives no value leaves the one already in the context.
        if (setup.databaseEnabled)
            m_form.context().databaseEnabled = *setup.databaseEnabled;
        if (hooks.openResults)
            hooks.openResults(setup.window == ModeSetup::Window::WallBoard);
        m_form.hide();
        m_form.LogfileTimer->stop();
        m_running = false;
        Q_EMIT finished();
        co_return;
    }

    const QString port = readOrCreateComport();
    link.showCurrentComport(port);
    // Hiding the serial window is all the wait asks for. Nothing checks afterwards that a port was
    // opened, so the monitors are started even when the user cancels.
    if (port == LinkSession::kNoneSelected) {
        showSerialMessage(kNoPortMessage, false);
        co_await waitForSerialWindowHidden();
        if (alive.stopRequested())
            co_return;
    } else {
        link.setComPortText(port);
        m_form.dspCurrentComportUser->setText(port);
        link.OpenRelaisBoxCommunictionPortClick();
        // The open call returns nothing that is used here, so success is read back from the
        // session.
        if (!link.isConnected()) {
            showSerialMessage(kCannotOpenMessage, true);
            co_await waitForSerialWindowHidden();
            if (alive.stopRequested())
                co_return;
        }
    }

    link.ListPorts();
    if (setup.folderMonitor && m_folderMonitor) {
        m_folderMonitor->Watch(m_form.LogFileListBox->directory(), 1);
        m_folderMonitor->Resume();
    }
    m_form.PageControl2->setTabText(m_form.PageControl2->indexOf(m_form.TabSheet1), setup.monitorPageCaption);
    if (TRS232 *serial = serialWindow())
        serial->messageMemo()->hide();
    showStationWindow(setup);

    m_form.LogfileTimer->stop();
    if (m_monitor)
        m_monitor->start();
    // Cleared before the signal, so a slot that asks isRunning() gets false.
    m_running = false;
    Q_EMIT finished();
}

// Applies what the mode gives and leaves the rest as built: an empty caption, a width of 0 or a
// flag that is off changes nothing. It runs before the port is read, so the write set is in the
// link state before the port is opened.
void ConnectionStartup::applyMode(const ModeSetup &setup)
{
    if (!setup.caption.isEmpty())
        m_form.setWindowTitle(setup.caption);
    TRS232 *serial = serialWindow();
    if (serial && setup.hideMessageMemo)
        serial->messageMemo()->hide();
    if (serial && setup.serialWindowWidth > 0)
        serial->resize(setup.serialWindowWidth, serial->height());

    if (setup.productionLine)
        showProductionWindow(setup);

    if (setup.boosterSettingsOnly) {
        QTabWidget *pages = m_form.PageControl1;
        pages->setCurrentIndex(setup.boosterSettingsPage);
        // Hidden tabs keep their place in the page control, so the later indexes in the list still
        // mean the same pages; removing tabs would shift them.
        for (int index : setup.hiddenSettingsTabs)
            pages->setTabVisible(index, false);
    }
    if (setup.boosterIcon)
        m_form.setWindowIcon(artwork::boosterIcon());
    if (setup.boosterWriteSet)
        applyBoosterWriteSet(m_form.link().state());
}

// The order matters: the options are a copy, so the database flag must be settled before they are
// filled in, and the production window gets them before it is shown.
void ConnectionStartup::showProductionWindow(const ModeSetup &setup)
{
    if (setup.openProductionDatabase && hooks.openProductionDatabase)
        hooks.openProductionDatabase();
    if (setup.databaseEnabled)
        m_form.context().databaseEnabled = *setup.databaseEnabled;

    if (ProductionWindowSeam *production = m_windows.production()) {
        ProductionWindowSeam::ModeOptions options;
        options.mode = OperatingMode(setup.mode);
        options.databaseEnabled = m_form.context().databaseEnabled;
        options.productionAuto = setup.productionAuto;
        options.enkelConfig = setup.enkelConfig;
        options.toAuto = setup.toAuto;
        options.hideOrderEntry = setup.hideOrderEntry;
        production->applyModeOptions(options);
    }
    m_form.btnProductieClick();
    m_form.hide();
}

// Main keeps the main window in view, and the production window was already shown by applyMode, so
// both return early. For the others the station's window class is derived from the mode.
void ConnectionStartup::showStationWindow(const ModeSetup &setup)
{
    if (setup.window == ModeSetup::Window::Main || setup.window == ModeSetup::Window::Production)
        return;
    if (setup.databaseEnabled)
        m_form.context().databaseEnabled = *setup.databaseEnabled;
    if (StationWindowSeam *station = m_windows.station(AppWindows::stationWindowClass(OperatingMode(setup.mode))))
        station->openStation();
    m_form.hide();
}

// A missing settings file is created with the "none selected" marker, which is then read back and
// sends the start-up to the serial window. An existing file is left as it is.
QString ConnectionStartup::readOrCreateComport()
{
    LinkSession &link = m_form.link();
    if (!QFileInfo::exists(link.settingsFile()))
        link.writeComport(LinkSession::kNoneSelected);
    return link.readComport();
}

void ConnectionStartup::showSerialMessage(const QString &text, bool alsoInComMemo)
{
    if (TRS232 *serial = serialWindow())
        serial->showInstructions(text, alsoInComMemo);
}

QCoro::Task<void> ConnectionStartup::waitForSerialWindowHidden()
{
    // The pointer turns null when the window is destroyed, which ends the loop below just as
    // hiding does.
    QPointer<QWidget> serial = serialWindow();
    if (!serial || !serial->isVisible())
        co_return;
    serial->installEventFilter(this);
    connect(serial, &QObject::destroyed, &m_serialHidden, &Notifier::notify);
    m_waiting = true;
    const StopToken alive = m_scope.token();
    while (serial && serial->isVisible()) {
        const bool stopped = co_await WakeUp(Clock::instance().nowMs() + kSerialWindowRecheckMs, &m_serialHidden, alive);
        // Leaves without touching a member, since a stop means this object is going.
        if (stopped)
            co_return;
    }
    m_waiting = false;
    if (serial) {
        serial->removeEventFilter(this);
        disconnect(serial, &QObject::destroyed, &m_serialHidden, &Notifier::notify);
    }
}

// Only listens: the event is passed on, so the window still handles its own hiding.
bool ConnectionStartup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == serialWindow())
        m_serialHidden.notify();
    return QObject::eventFilter(watched, event);
}

} // namespace vc

#pragma once
// The connection start-up, half a second after the main window's creation: sets the program up for its
// operating mode (captions, the window the operator works in, the booster service's settings page and
// write set), opens the port remembered in the settings file or lets the user choose one in the serial
// window, fills the port list, starts the folder monitor and finally the live monitor. While the serial
// window asks the user for a port the start-up waits for it to be hidden; the event loop runs on.

#include "common/OpScope.h"
#include "common/Waits.h"
#include "monitor/ModeSetup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class TForm1;
class TRS232;

namespace vc {

class AppWindows;
class LiveMonitor;
class DirMonitor;

class ConnectionStartup : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNoPortMessage = QStringLiteral(
        "There is no communication port selected.\r\nSelect a communication port and hit the button \"Use "
        "selected port\" or press the button \"Auto find KVB PRO\".\r\nPress the cancel button to cancel.");
    static inline const QString kCannotOpenMessage = QStringLiteral(
        "Could not open communication on the slected communication port!\r\nSelect a different communication port "
        "and hit the button \"Use selected port\" or press the button \"Auto find KVB PRO\".\r\nPress the cancel "
        "button to cancel.");

    // What later parts of the program contribute; unset hooks are skipped.
    struct Hooks
    {
        // Modes 9 and 10: the query window's database connection and its lookup.
        std::function<void()> openProductionDatabase;
        // Modes 30 and 31: the statistics window with its dashboard, or the wall board alone.
        std::function<void(bool wallBoardOnly)> openResults;
    };
    Hooks hooks;

    // monitor and folderMonitor may be nullptr. None is owned.
    ConnectionStartup(TForm1 &form, AppWindows &windows, LiveMonitor *monitor, DirMonitor *folderMonitor,
                      QObject *parent = nullptr);

    // The start-up timer's work; runs once (a second call returns at once).
    QCoro::Task<void> StartupTimerTimer();

    bool isRunning() const { return m_running; }
    // The serial window is shown and the start-up waits for the user to hide it.
    bool isWaitingForSerialWindow() const { return m_waiting; }

Q_SIGNALS:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode(const ModeSetup &setup);
    void showProductionWindow(const ModeSetup &setup);
    void showStationWindow(const ModeSetup &setup);
    QString readOrCreateComport();
    void showSerialMessage(const QString &text, bool alsoInComMemo);
    QCoro::Task<void> waitForSerialWindowHidden();
    TRS232 *serialWindow() const;

    TForm1 &m_form;
    AppWindows &m_windows;
    QPointer<LiveMonitor> m_monitor;
    QPointer<DirMonitor> m_folderMonitor;
    Notifier m_serialHidden;
    bool m_started = false;
    bool m_running = false;
    bool m_waiting = false;
    // Last member: a start-up still waiting for the serial window ends when this object goes.
    OpScope m_scope;
};

} // namespace vc

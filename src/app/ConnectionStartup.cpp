#include "app/ConnectionStartup.h"

#include "app/AppWindows.h"
#include "app/Artwork.h"
#include "app/TForm1.h"
#include "common/FileListBox.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "logging/TDirMonitorThread.h"
#include "monitor/LiveMonitor.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace vc {

namespace {

// How long one wait for the serial window lasts before it looks again; hiding it wakes the wait at once.
constexpr int kSerialWindowRecheckMs = 60000;

template<typename T>
T *child(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

void setChecked(QWidget *window, const char *name, const std::optional<bool> &on)
{
    if (!on)
        return;
    if (auto *box = child<QAbstractButton>(window, name))
        box->setChecked(*on);
}

// Hides the tab of page (a page of a tab widget); the page stays as it is.
void hideTab(QWidget *page)
{
    for (QWidget *w = page; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0) {
            tabs->setTabVisible(tabs->indexOf(w), false);
            return;
        }
    }
}

QString windowClass(ModeSetup::Window window)
{
    switch (window) {
    case ModeSetup::Window::Production:
        return QStringLiteral("TProductie");
    case ModeSetup::Window::BoosterStation:
        return QStringLiteral("TKVBProdForm");
    case ModeSetup::Window::ControllerStation:
        return QStringLiteral("TOMXC002ProdForm");
    case ModeSetup::Window::ActivatorStation:
        return QStringLiteral("TP2MasterProdForm");
    case ModeSetup::Window::Main:
        break;
    }
    return QStringLiteral("TForm1");
}

} // namespace

ConnectionStartup::ConnectionStartup(TForm1 &form, AppWindows &windows, LiveMonitor *monitor,
                                     TDirMonitorThread *folderMonitor, QObject *parent)
    : QObject(parent), m_form(form), m_windows(windows), m_monitor(monitor), m_folderMonitor(folderMonitor)
{
}

QWidget *ConnectionStartup::serialWindow() const
{
    return m_windows.serialWindow();
}

QCoro::Task<void> ConnectionStartup::StartupTimerTimer()
{
    if (m_started)
        co_return;
    m_started = true;
    m_running = true;
    QPointer<ConnectionStartup> self(this);
    LinkSession &link = m_form.link();
    const ModeSetup setup = ModeSetup::forMode(m_form.OperatingMode);

    link.state().pollCycle = 2;
    link.state().aliveCount = 0;
    applyMode(setup);
    m_form.FormResize();

    const QString port = readOrCreateComport();
    link.showCurrentComport(port);
    if (port == LinkSession::kNoneSelected) {
        showSerialMessage(kNoPortMessage, false);
        co_await waitForSerialWindowHidden();
        if (!self)
            co_return;
    } else {
        link.setComPortText(port);
        m_form.dspCurrentComportUser->setText(port);
        link.OpenRelaisBoxCommunictionPortClick();
        if (!link.isConnected()) {
            showSerialMessage(kCannotOpenMessage, true);
            co_await waitForSerialWindowHidden();
            if (!self)
                co_return;
        }
    }

    link.ListPorts();
    if (setup.folderMonitor && m_folderMonitor) {
        m_folderMonitor->Watch(m_form.LogFileListBox->directory(), 1);
        m_folderMonitor->Resume();
    }
    m_form.PageControl2->setTabText(m_form.PageControl2->indexOf(m_form.TabSheet1), setup.monitorPageCaption);
    if (auto *memo = child<QPlainTextEdit>(serialWindow(), "MessageMemo"))
        memo->hide();
    showStationWindow(setup);

    m_form.LogfileTimer->stop();
    if (m_monitor)
        m_monitor->start();
    m_running = false;
    Q_EMIT finished();
}

void ConnectionStartup::applyMode(const ModeSetup &setup)
{
    if (!setup.caption.isEmpty())
        m_form.setWindowTitle(setup.caption);
    QWidget *serial = serialWindow();
    if (serial && setup.hideMessageMemo)
        if (auto *memo = child<QPlainTextEdit>(serial, "MessageMemo"))
            memo->hide();
    if (serial && setup.serialWindowWidth > 0)
        serial->resize(setup.serialWindowWidth, serial->height());

    if (setup.productionLine)
        showProductionWindow(setup);

    if (setup.boosterSettingsOnly) {
        QTabWidget *pages = m_form.PageControl1;
        pages->setCurrentIndex(setup.boosterSettingsPage);
        for (int index : setup.hiddenSettingsTabs)
            pages->setTabVisible(index, false);
    }
    if (setup.boosterIcon)
        m_form.setWindowIcon(artwork::boosterIcon());
    if (setup.boosterWriteSet)
        applyBoosterWriteSet(m_form.link().state());
}

void ConnectionStartup::showProductionWindow(const ModeSetup &setup)
{
    QWidget *production = m_windows.productionWindow();
    hideTab(child<QWidget>(production, "TabSheet7"));
    if (setup.openProductionDatabase && hooks.openProductionDatabase)
        hooks.openProductionDatabase();
    if (setup.databaseEnabled)
        m_form.databaseEnabled = *setup.databaseEnabled;

    m_form.btnProductieClick();
    m_form.hide();
    if (auto *order = child<QLineEdit>(production, "OrderNr"))
        order->clear();

    setChecked(production, "CheckBox1", setup.productionAuto);
    setChecked(production, "EnkelConfig", setup.enkelConfig);
    setChecked(production, "TOAuto", setup.toAuto);
    if (setup.hideOrderEntry) {
        for (const char *name : {"TONummer", "OrderNr", "Label2", "Label3", "BitBtn8", "CheckBox1", "EnkelConfig",
                                 "TOAuto"})
            if (auto *w = child<QWidget>(production, name))
                w->hide();
    }
}

void ConnectionStartup::showStationWindow(const ModeSetup &setup)
{
    if (setup.window == ModeSetup::Window::Main || setup.window == ModeSetup::Window::Production)
        return;
    if (setup.databaseEnabled)
        m_form.databaseEnabled = *setup.databaseEnabled;
    if (QWidget *station = m_windows.window(windowClass(setup.window)))
        station->show();
    m_form.hide();
}

QString ConnectionStartup::readOrCreateComport()
{
    LinkSession &link = m_form.link();
    if (!QFileInfo::exists(link.settingsFile()))
        link.writeComport(LinkSession::kNoneSelected);
    return link.readComport();
}

void ConnectionStartup::showSerialMessage(const QString &text, bool alsoInComMemo)
{
    QWidget *serial = serialWindow();
    if (!serial)
        return;
    if (auto *memo = child<QPlainTextEdit>(serial, "MessageMemo")) {
        memo->clear();
        memo->appendPlainText(text);
    }
    if (alsoInComMemo) {
        if (auto *trs = qobject_cast<TRS232 *>(serial))
            trs->appendComMemo(text);
        else if (auto *memo = child<QPlainTextEdit>(serial, "ComMemo"))
            memo->appendPlainText(text);
    }
    serial->show();
    serial->raise();
}

QCoro::Task<void> ConnectionStartup::waitForSerialWindowHidden()
{
    QPointer<QWidget> serial = serialWindow();
    if (!serial || !serial->isVisible())
        co_return;
    QPointer<ConnectionStartup> self(this);
    serial->installEventFilter(this);
    connect(serial, &QObject::destroyed, &m_serialHidden, &Notifier::notify);
    m_waiting = true;
    while (serial && serial->isVisible()) {
        co_await WakeUp(Clock::instance().nowMs() + kSerialWindowRecheckMs, &m_serialHidden);
        if (!self)
            co_return;
    }
    m_waiting = false;
    if (serial) {
        serial->removeEventFilter(this);
        disconnect(serial, &QObject::destroyed, &m_serialHidden, &Notifier::notify);
    }
}

bool ConnectionStartup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == serialWindow())
        m_serialHidden.notify();
    return QObject::eventFilter(watched, event);
}

} // namespace vc

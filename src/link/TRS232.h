#pragma once
// The serial window ("Communication box"): choosing and opening the port, the traffic log, the manual
// command and the twin of the communication switch. It shows what the link session says and forwards the
// user's actions to it; what belongs to the main window (the manual command, the platform tools, leaving
// the window) goes out as signals.

#include "common/OpScope.h"
#include "link/LinkSession.h"
#include "link/MemoLines.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTask>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vc {
// The colours the line's state shows in, in this window and in the main window's status group.
QColor lineStatusColour(LineStatus status);
QColor lineActivityColour(LineActivity activity);
} // namespace vc

class TRS232 : public QDialog
{
    Q_OBJECT
public:
    // ComMemo and ComInfo are cleared when they pass this many lines, so a long run or a hostile line
    // cannot fill the memory; over-long lines are cut, and lines show in batches (see MemoLines.h).
    static constexpr int kComMemoMaxLines = vc::memo::kMaxLines;
    static constexpr int kComInfoMaxLines = vc::memo::kMaxLines;
    // Double-clicks on the "Message " heading that hide MessageMemo.
    static constexpr int kHeadingClicksToHide = 6;

    explicit TRS232(vc::LinkSession &session, QWidget *parent = nullptr);

    // The line shows in the memo at the end of this turn of the event loop, or under a flood with the next
    // batch (at most memo::kRefreshMs later), or at flushMemos().
    void appendComMemo(const QString &line);
    void appendComInfo(const QString &line);
    // Shows the lines appended so far now.
    void flushMemos();

    QPlainTextEdit *comMemo() const { return m_comMemo; }
    QPlainTextEdit *comInfo() const { return m_comInfo; }
    // Instructions of the connection start-up; the main window fills, shows and hides it.
    QPlainTextEdit *messageMemo() const { return m_messageMemo; }
    // Shows the window with text as its only instruction in MessageMemo (shown, whatever hid it before),
    // and also in ComMemo when asked.
    void showInstructions(const QString &text, bool alsoInComMemo = false);
    // "Statistics timer": no action of its own; the live monitor clears it when the link is lost.
    QCheckBox *statisticsTimerBox() const { return m_statistics; }
    QString manualCommandText() const;
    QColor statusColor() const;

    // Handlers, public so the main window and tests can run them as a click would.
    void FormShow();
    QCoro::Task<void> btnDebugClick();
    void btnCancelClick();
    void OpenRelaisBoxCommunictionPortClick();
    void CloseRelaisBoxCommunictionPortClick();
    void BitBtn1Click();
    void Button2Click();
    void CheckBox1Click();
    void MessageHeadingDblClick();

Q_SIGNALS:
    // "Send command" or Enter in SerialCommandEdit: the main window sends "<" + body + ">".
    void manualCommandRequested(const QString &body);
    // The user flipped this window's communication switch (the session has the new state already).
    void communicationSwitchChanged(bool on);
    // "device management": open the system's device manager.
    void openDeviceManagerRequested();
    // "Open Inifile": open the settings file in the system's text editor.
    void openIniFileRequested(const QString &path);
    // "Cancel" or "Exit" hid the window: the main window enables itself again.
    void hiddenByUser();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void build();
    void wire();
    void applyControls(const vc::LinkSession::PortControls &controls);
    void applyChoice(const vc::LinkSession::PortChoice &choice);
    void applySwitch(bool on);
    void pushChoice();
    void scheduleMemoFlush();
    void flushBatches();
    void clearComMemo();
    void clearComInfo();

    vc::LinkSession &m_session;
    int m_headingClicks = 0;

    QLineEdit *m_currentComport = nullptr;
    QListWidget *m_portList = nullptr;
    QPushButton *m_useSelected = nullptr;
    QComboBox *m_comport = nullptr;
    QComboBox *m_baud = nullptr;
    QComboBox *m_dataBits = nullptr;
    QComboBox *m_parity = nullptr;
    QComboBox *m_stopBits = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_close = nullptr;
    QLineEdit *m_comEdit = nullptr;
    QWidget *m_comStatus = nullptr;
    QLabel *m_messageHeading = nullptr;
    QPlainTextEdit *m_comMemo = nullptr;
    QPlainTextEdit *m_messageMemo = nullptr;
    QPlainTextEdit *m_comInfo = nullptr;
    QLineEdit *m_command = nullptr;
    QPushButton *m_send = nullptr;
    QCheckBox *m_switch = nullptr;
    QCheckBox *m_statistics = nullptr;
    QPushButton *m_clearLog = nullptr;
    QPushButton *m_deviceManager = nullptr;
    QPushButton *m_openIni = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_exit = nullptr;
    vc::memo::Batch m_comMemoBatch;
    vc::memo::Batch m_comInfoBatch;
    QTimer m_memoFlush;
    QElapsedTimer m_sinceMemoFlush;
    qint64 m_memoPauseMs = 0;
    // Last member: "Use selected port" still waiting for the unit ends with the window.
    vc::OpScope m_scope;
};

/*
 * Builds the communication dialog and keeps it in step with the LinkSession, which holds the port
 * state. Session signals update the widgets, while the user's clicks and edits go back as session
 * calls or as signals for the owner of the dialog. Log lines don't go straight into the memos:
 * they gather in two batches that a single-shot timer writes out, with a pause that grows when
 * writing is slow. The widgets must exist before the connections are made, and the session's
 * present state is applied last.
 */
#include "link/TRS232.h"

#include "common/Prompts.h"

#include "common/Dialogs.h"
#include "common/Named.h"
#include "link/PcFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using vc::named;

const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kPurple(128, 0, 128);

// The round status lamp next to comEdit.
class StatusCircle : public QWidget
{
public:
    explicit StatusCircle(QWidget *parent) : QWidget(parent) { setFixedSize(22, 22); }
    QColor color() const { return m_color; }
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }

protected:
    // The pen would be cut off at the widget's edge, so the circle is drawn one pixel in: the
    // 22x22 rectangle becomes 20x20 starting at (1,1).
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(m_color);
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }

private:
    QColor m_color = Qt::white;
};

// Sets three palette roles because the widget's type decides which one it paints with: a line edit
// fills with Base, a check box shows Window. Auto-fill makes Qt paint the background of widgets
// that otherwise leave it to their parent.
void setBackground(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The initial text must be in items, since a box that is not editable ignores a text it cannot
// find. For dspComport both are empty, and build() sets its text after making it editable.
QComboBox *dropDown(QWidget *parent, const char *name, const QStringList &items, const QString &initial,
                    bool enabled)
{
    auto *c = named(new QComboBox(parent), name);
    c->addItems(items);
    c->setCurrentText(initial);
    c->setEnabled(enabled);
    return c;
}

} // namespace

// The session is used by reference for as long as the dialog lives, so it must outlive it. build()
// has to run before wire(), which connects the widgets build() creates.
TRS232::TRS232(vc::LinkSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TRS232"));
    setWindowTitle(QStringLiteral("Communication box"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    m_memoFlush.setSingleShot(true);
    connect(&m_memoFlush, &QTimer::timeout, this, &TRS232::flushMemos);
    build();
    wire();
}

// Nothing is connected to pushChoice yet, so the start values set here do not overwrite the port
// choice the session already holds.
void TRS232::build()
{
    // Port selection
    auto *portBox = new QGroupBox(QStringLiteral("Comport"), this);
    m_currentComport = named(new QLineEdit(QStringLiteral("N/A"), portBox), "dspCurrentComport");
    m_currentComport->setReadOnly(true);
    m_portList = named(new QListWidget(portBox), "ListBox1");
    m_portList->setSortingEnabled(true);
    m_useSelected = named(new QPushButton(QStringLiteral("Use selected port"), portBox), "btnDebug");
    auto *portLayout = new QVBoxLayout(portBox);
    portLayout->addWidget(m_currentComport);
    portLayout->addWidget(m_portList);
    portLayout->addWidget(m_useSelected);

    // Line settings and opening
    auto *lineBox = new QGroupBox(QStringLiteral("RS232 settings"), this);
    m_comport = dropDown(lineBox, "dspComport", {}, {}, true);
    m_comport->setEditable(true);
    // Without NoInsert, pressing Return in the box would add the typed text to the port list,
    // which should hold just what the session reports.
    m_comport->setInsertPolicy(QComboBox::NoInsert);
    m_comport->setEditText(QStringLiteral("COM3"));
    m_baud = dropDown(lineBox, "dspBaudrate",
                      {QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                       QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                       QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400"),
                       QStringLiteral("256000")},
                      QStringLiteral("38400"), true);
    m_dataBits = dropDown(lineBox, "dspDatabits", {QStringLiteral("7"), QStringLiteral("8")}, QStringLiteral("8"),
                          false);
    m_parity = dropDown(lineBox, "dspParity", {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O")},
                        QStringLiteral("N"), false);
    m_stopBits = dropDown(lineBox, "dspStopBits", {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1"),
                          false);
    m_open = named(new QPushButton(QStringLiteral("Open Com"), lineBox), "OpenRelaisBoxCommunictionPort");
    m_close = named(new QPushButton(QStringLiteral("Close com"), lineBox), "CloseRelaisBoxCommunictionPort");
    m_close->setEnabled(false);
    m_comEdit = named(new QLineEdit(QStringLiteral("Init"), lineBox), "comEdit");
    m_comEdit->setReadOnly(true);
    m_comStatus = named(new StatusCircle(lineBox), "ComStatus");
    auto *lineLayout = new QGridLayout(lineBox);
    int row = 0;
    // Rows 0 to 4 take the five settings, each widget spanning columns 1 and 2. row then stands at
    // 5 for the two buttons and at 6 for the status line.
    for (auto [label, widget] : {std::pair{"Comport", m_comport}, std::pair{"Baudrate", m_baud},
                                 std::pair{"Databits", m_dataBits}, std::pair{"Parity", m_parity},
                                 std::pair{"Stopbits", m_stopBits}}) {
        lineLayout->addWidget(new QLabel(QLatin1String(label), lineBox), row, 0);
        lineLayout->addWidget(widget, row, 1, 1, 2);
        ++row;
    }
    lineLayout->addWidget(m_open, row, 1);
    lineLayout->addWidget(m_close, row, 2);
    ++row;
    lineLayout->addWidget(m_comEdit, row, 0, 1, 2);
    lineLayout->addWidget(m_comStatus, row, 2, Qt::AlignLeft);

    // Traffic: MessageMemo lies over ComMemo while it is shown.
    m_messageHeading = named(new QLabel(QStringLiteral("Message "), this), "lblMessage");
    m_comMemo = named(new QPlainTextEdit(this), "ComMemo");
    m_comMemo->setReadOnly(true);
    // Nobody edits the logs: without an undo record each appended line costs a third less.
    m_comMemo->setUndoRedoEnabled(false);
    m_messageMemo = named(new QPlainTextEdit(QStringLiteral("MessageMemo"), this), "MessageMemo");
    m_messageMemo->setReadOnly(true);
    auto *infoHeading = new QLabel(QStringLiteral("Communication info"), this);
    m_comInfo = named(new QPlainTextEdit(this), "ComInfo");
    m_comInfo->setReadOnly(true);
    m_comInfo->setUndoRedoEnabled(false);
    auto *memoLayout = new QGridLayout;
    memoLayout->addWidget(m_messageHeading, 0, 0);
    memoLayout->addWidget(infoHeading, 0, 1);
    memoLayout->addWidget(m_comMemo, 1, 0);
    memoLayout->addWidget(m_messageMemo, 1, 0);
    memoLayout->addWidget(m_comInfo, 1, 1);
    // Both memos share cell (1,0), so the stacking order decides which one is seen. ComMemo keeps
    // filling underneath and appears once this one is hidden.
    m_messageMemo->raise();

    // Manual command and tools
    m_command = named(new QLineEdit(vc::pcframe::eepromListing().mid(1).chopped(1), this), "SerialCommandEdit");
    m_send = named(new QPushButton(QStringLiteral("Send command"), this), "Button2");
    m_switch = named(new QCheckBox(QStringLiteral("ON"), this), "CheckBox1");
    m_switch->setChecked(m_session.communicationSwitch());
    m_statistics = named(new QCheckBox(QStringLiteral("Statistics timer"), this), "CheckBox2");
    m_clearLog = named(new QPushButton(QStringLiteral("Clear Log"), this), "BitBtn1");
    m_deviceManager = named(new QPushButton(QStringLiteral("device management"), this), "BitBtn2");
    m_openIni = named(new QPushButton(QStringLiteral("Open Inifile"), this), "BitBtn3");
    m_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    m_exit = named(new QPushButton(QStringLiteral("Exit"), this), "btnExit");
    // In a dialog, Return also presses an auto-default button. The command field already sends on
    // Return, so leaving this on for the buttons could send twice or trigger an unrelated action.
    m_send->setAutoDefault(false);
    for (QPushButton *b : {m_useSelected, m_open, m_close, m_clearLog, m_deviceManager, m_openIni, m_cancel, m_exit})
        b->setAutoDefault(false);

    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(m_command, 1);
    commandRow->addWidget(m_send);
    commandRow->addWidget(m_switch);
    commandRow->addWidget(m_statistics);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_clearLog);
    buttonRow->addWidget(m_deviceManager);
    buttonRow->addWidget(m_openIni);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_cancel);
    buttonRow->addWidget(m_exit);

    auto *top = new QHBoxLayout;
    top->addWidget(portBox);
    top->addWidget(lineBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(memoLayout, 1);
    layout->addLayout(commandRow);
    layout->addLayout(buttonRow);

    // setChecked above sets the tick alone; this also brings the ON/OFF text and the colour in
    // line with the session.
    applySwitch(m_session.communicationSwitch());
    resize(800, 560);
}

// Connects session to widgets first, then widgets to session, and finally copies the state the
// session already has, because signals sent before this point were missed.
void TRS232::wire()
{
    vc::LinkSession *s = &m_session;
    connect(s, &vc::LinkSession::comMemoLine, this, &TRS232::appendComMemo);
    connect(s, &vc::LinkSession::comMemoFrames, this, [this](const QByteArray &texts) {
        if (m_comMemoBatch.addFrames(texts))
            scheduleMemoFlush();
    });
    connect(s, &vc::LinkSession::comInfoLine, this, &TRS232::appendComInfo);
    connect(s, &vc::LinkSession::currentComportChanged, m_currentComport, &QLineEdit::setText);
    connect(s, &vc::LinkSession::portChoiceChanged, this, &TRS232::applyChoice);
    connect(s, &vc::LinkSession::portControlsChanged, this, &TRS232::applyControls);
    connect(s, &vc::LinkSession::communicationSwitchChanged, this, &TRS232::applySwitch);
    // Refilling the list changes the edit text, so what the user typed is taken first and put back
    // last. These changes run pushChoice too, and the final one leaves the session with the port
    // it had before.
    connect(s, &vc::LinkSession::portListChanged, this, [this](const QStringList &ports) {
        const QString text = m_comport->currentText();
        m_comport->clear();
        m_comport->addItems(ports);
        m_comport->setEditText(text);
    });
    connect(s, &vc::LinkSession::connectionStatusChanged, this, [this](const QString &text, vc::LineStatus status) {
        m_comEdit->setText(text);
        setBackground(m_comEdit, vc::lineStatusColour(status));
    });
    connect(s, &vc::LinkSession::activityChanged, this, [this](vc::LineActivity activity) {
        static_cast<StatusCircle *>(m_comStatus)->setColor(vc::lineActivityColour(activity));
    });

    for (QComboBox *c : {m_baud, m_dataBits, m_parity, m_stopBits})
        connect(c, &QComboBox::currentTextChanged, this, &TRS232::pushChoice);
    connect(m_comport, &QComboBox::editTextChanged, this, &TRS232::pushChoice);

    // The returned task is dropped on purpose: a QCoro coroutine runs on without it, and
    // btnDebugClick checks its own stop token after waiting.
    connect(m_useSelected, &QPushButton::clicked, this, [this] { btnDebugClick(); });
    connect(m_open, &QPushButton::clicked, this, &TRS232::OpenRelaisBoxCommunictionPortClick);
    connect(m_close, &QPushButton::clicked, this, &TRS232::CloseRelaisBoxCommunictionPortClick);
    connect(m_clearLog, &QPushButton::clicked, this, &TRS232::BitBtn1Click);
    connect(m_send, &QPushButton::clicked, this, &TRS232::Button2Click);
    connect(m_command, &QLineEdit::returnPressed, this, &TRS232::Button2Click);
    // clicked comes from the user alone, whereas toggled would also fire on setChecked, so
    // applySwitch cannot lead back into CheckBox1Click.
    connect(m_switch, &QCheckBox::clicked, this, &TRS232::CheckBox1Click);
    connect(m_deviceManager, &QPushButton::clicked, this, &TRS232::openDeviceManagerRequested);
    connect(m_openIni, &QPushButton::clicked, this,
            [this] { Q_EMIT openIniFileRequested(m_session.settingsFile()); });
    connect(m_cancel, &QPushButton::clicked, this, &TRS232::btnCancelClick);
    connect(m_exit, &QPushButton::clicked, this, &TRS232::btnCancelClick);

    // The session may have been steered before this window existed.
    applyChoice(m_session.portChoice());
    // Controls equal to the default value are taken as not set yet; the enabling done by build()
    // then stands until the session reports something else.
    if (m_session.portControls() != vc::LinkSession::PortControls{})
        applyControls(m_session.portControls());

    // Mouse events of a text edit arrive at its viewport, so a filter on the memo itself would not
    // see the double clicks.
    m_comMemo->viewport()->installEventFilter(this);
    m_comInfo->viewport()->installEventFilter(this);
    m_messageHeading->installEventFilter(this);
}

// Replaces the earlier instructions and brings MessageMemo back if the heading clicks had hidden
// it. The copy for ComMemo goes through the batch, so it may appear a little later.
void TRS232::showInstructions(const QString &text, bool alsoInComMemo)
{
    m_messageMemo->clear();
    m_messageMemo->appendPlainText(text);
    m_messageMemo->show();
    if (alsoInComMemo)
        appendComMemo(text);
    show();
    raise();
}

// Puts the line in the batch and leaves the widget alone; the batch's answer tells whether a flush
// has to be planned.
void TRS232::appendComMemo(const QString &line)
{
    if (m_comMemoBatch.add(line))
        scheduleMemoFlush();
}

void TRS232::appendComInfo(const QString &line)
{
    if (m_comInfoBatch.add(line))
        scheduleMemoFlush();
}

// Plans one flush for both batches; lines added while the timer runs join it. The wait is what
// remains of the pause since the last flush: with a pause of 100 ms, 30 ms after a flush gives 70,
// and 250 ms after gives -150, clamped to 0. Before the first flush it is 0, which still goes
// through the event loop.
void TRS232::scheduleMemoFlush()
{
    if (m_memoFlush.isActive())
        return;
    const qint64 wait = m_sinceMemoFlush.isValid() ? m_memoPauseMs - m_sinceMemoFlush.elapsed() : 0;
    m_memoFlush.start(int(std::clamp<qint64>(wait, 0, m_memoPauseMs)));
}

// Writes out both batches and sets the next pause from the time that took, so slow memos leave the
// window thread time for other work. If the load factor were 4, a flush of 50 ms would give a
// pause of 200 ms, unless kRefreshMs is larger. The stop keeps a pending timer from flushing again
// right after a direct call.
void TRS232::flushMemos()
{
    m_memoFlush.stop();
    QElapsedTimer took;
    took.start();
    flushBatches();
    m_memoPauseMs = std::max<qint64>(vc::memo::kRefreshMs, vc::memo::kRefreshLoadFactor * took.elapsed());
    // Started after the work, so the pause counts from the end of the flush and not from its
    // beginning.
    m_sinceMemoFlush.start();
}

void TRS232::flushBatches()
{
    for (auto [memo, batch] : {std::pair{m_comMemo, &m_comMemoBatch}, std::pair{m_comInfo, &m_comInfoBatch}}) {
        const vc::memo::Batch::Flush f = batch->take();
        // Clearing has to come before appending, or it would wipe the new lines as well.
        if (f.clearFirst)
            memo->clear();
        // The line count is tested, not the text: a single blank line has an empty text but must
        // still appear, while appending with no lines would add a blank paragraph.
        if (f.lines > 0)
            memo->appendPlainText(f.text);
    }
}

// The batch is reset along with the memo; otherwise lines still waiting there would turn up after
// the clearing. clearComInfo does the same for the other memo.
void TRS232::clearComMemo()
{
    m_comMemoBatch.reset();
    m_comMemo->clear();
}

void TRS232::clearComInfo()
{
    m_comInfoBatch.reset();
    m_comInfo->clear();
}

// The switch has no default, so a compiler can warn when a new status lacks a colour. The return
// after it covers a value outside the enumeration.
QColor vc::lineStatusColour(LineStatus status)
{
    switch (status) {
    case LineStatus::Unknown: return Qt::white;
    case LineStatus::Connected: return kGreen;
    case LineStatus::NotConnected: return kRed;
    }
    return Qt::white;
}

QColor vc::lineActivityColour(LineActivity activity)
{
    switch (activity) {
    case LineActivity::None: return Qt::white;
    case LineActivity::Beat: return kGreen;
    case LineActivity::Pause: return kPurple;
    case LineActivity::Down: return kRed;
    }
    return Qt::white;
}

QString TRS232::manualCommandText() const
{
    return m_command->text();
}

QColor TRS232::statusColor() const
{
    // The cast holds because build() puts a StatusCircle, and nothing else, in m_comStatus.
    return static_cast<StatusCircle *>(m_comStatus)->color();
}

void TRS232::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on every show event, so ports plugged in while the window was hidden are listed. Rebuilding
// the list also drops the selection, and the user has to pick a port again before btnDebugClick
// accepts one.
void TRS232::FormShow()
{
    m_session.showCurrentComport(m_session.readComport());
    m_portList->clear();
    m_portList->addItems(vc::SerialPortLine::ListPorts());
}

// Opens the port selected in the list and tells the operator the outcome: opened and saved, opened
// but not saved, or not opened. It is a coroutine, so the event loop keeps running while it waits,
// and the dialog may change or go away meanwhile.
QCoro::Task<void> TRS232::btnDebugClick()
{
    // Its messages go through the operator prompts: a modal box here would run a second event loop inside
    // this operation.
    const vc::StopToken alive = m_scope.token();
    vc::PromptService &prompts = vc::PromptService::instance();
    QListWidgetItem *item = m_portList->currentItem();
    // A list can have a current item that is not selected, so both are checked.
    if (!item || !item->isSelected()) {
        co_await prompts.ask(vc::Prompt::message(QStringLiteral("Attention!!!"),
                                                 QStringLiteral("No comport selected!\nFirst select an comport!"),
                                                 vc::Dialogs::Ok, vc::Dialogs::Icon::Warning),
                             alive);
        co_return;
    }
    // The item is not touched after this wait, because FormShow may have cleared the list and
    // deleted it by then.
    const bool opened = co_await m_session.UseSelectedPort(item->text());
    // Must come before any member is used again, since the dialog may no longer exist after the
    // wait.
    if (alive.stopRequested())
        co_return;
    const QString saveError = m_session.comportSaveError();
    vc::Prompt prompt;
    if (opened && saveError.isEmpty())
        prompt = vc::Prompt::message(QStringLiteral("Attention!"), QStringLiteral("Comport opened.\nRS232 settings are changed!"),
                                     vc::Dialogs::Ok, vc::Dialogs::Icon::Information);
    else if (opened)
        // The port works now, but the next start would not know it: say so instead of "changed".
        prompt = vc::Prompt::message(
            QStringLiteral("Attention!"),
            QStringLiteral("Comport opened, but it could not be saved in\n%1\n%2\nThe next start will not use it.")
                .arg(QDir::toNativeSeparators(m_session.settingsFile()), saveError),
            vc::Dialogs::Ok, vc::Dialogs::Icon::Warning);
    else
        prompt = vc::Prompt::message(
            QStringLiteral("Attention!!!"),
            QStringLiteral("Could not open selected communicationport!\nSelect a different comport!"), vc::Dialogs::Ok,
            vc::Dialogs::Icon::Warning);
    prompt.parent = this;
    co_await prompts.ask(prompt, alive);
}

// Hides the dialog without destroying it, so its connections stay and the logs go on collecting.
// The signal follows the hiding, so listeners find the window already gone from view.
void TRS232::btnCancelClick()
{
    hide();
    Q_EMIT hiddenByUser();
}

// QDialog's own reject() is not called, so rejected() and finished() are not emitted. The title
// bar's close button ends up here too, through QDialog's close handling.
void TRS232::reject()
{
    // Escape leaves the window like "Cancel".
    btnCancelClick();
}

// The buttons are not switched here; their state comes back from the session through
// applyControls. Closing works the same way.
void TRS232::OpenRelaisBoxCommunictionPortClick()
{
    m_session.OpenRelaisBoxCommunictionPortClick();
}

void TRS232::CloseRelaisBoxCommunictionPortClick()
{
    m_session.CloseRelaisBoxCommunictionPortClick();
}

void TRS232::BitBtn1Click()
{
    clearComMemo();
    clearComInfo();
}

// Passes on the text as typed, without adding brackets or a checksum; whoever handles the signal
// has to take care of framing and sending.
void TRS232::Button2Click()
{
    Q_EMIT manualCommandRequested(m_command->text());
}

// The session is told first, so it already has the new state when listeners of this dialog's
// signal run. A further applySwitch caused by the session's own signal does no harm, as it sets
// the same values again.
void TRS232::CheckBox1Click()
{
    const bool on = m_switch->isChecked();
    m_session.setCommunicationSwitch(on);
    applySwitch(on);
    Q_EMIT communicationSwitchChanged(on);
}

// Counts double clicks with no time limit between them. With a limit of 3, the first two would
// return early and the third would hide the memo and start the count again from 0.
// showInstructions makes the memo visible again.
void TRS232::MessageHeadingDblClick()
{
    if (++m_headingClicks < kHeadingClicksToHide)
        return;
    m_headingClicks = 0;
    m_messageMemo->hide();
    resize(800, height());
}

// Returning true swallows the double click, so the text edit does not also select a word. Other
// events go on to QDialog.
bool TRS232::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_comMemo->viewport()) {
            clearComMemo();
            return true;
        }
        if (watched == m_comInfo->viewport()) {
            clearComInfo();
            return true;
        }
        if (watched == m_messageHeading) {
            MessageHeadingDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TRS232::applyControls(const vc::LinkSession::PortControls &controls)
{
    m_open->setEnabled(controls.openEnabled);
    m_close->setEnabled(controls.closeEnabled);
    // This covers data bits, parity and stop bits as well, which build() had left disabled.
    for (QComboBox *c : {m_comport, m_baud, m_dataBits, m_parity, m_stopBits})
        c->setEnabled(controls.choiceEnabled);
}

void TRS232::applyChoice(const vc::LinkSession::PortChoice &choice)
{
    // Without the blockers, changing the first box would run pushChoice with the new port and the
    // four old settings, and the session would get a mixture.
    const QSignalBlocker b1(m_comport), b2(m_baud), b3(m_dataBits), b4(m_parity), b5(m_stopBits);
    // Setting the text again would move the cursor to the end while the user is typing, so an
    // equal text is left alone.
    if (m_comport->currentText() != choice.port)
        m_comport->setEditText(choice.port);
    // A value missing from the list leaves the box as it is: with "38400" selected, "14400"
    // changes nothing.
    m_baud->setCurrentText(choice.baudRate);
    m_dataBits->setCurrentText(choice.dataBits);
    m_parity->setCurrentText(choice.parity);
    m_stopBits->setCurrentText(choice.stopBits);
}

void TRS232::applySwitch(bool on)
{
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
    m_switch->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    setBackground(m_switch, on ? kLime : kRed);
}

// Sends all five settings whichever box changed, so the session gets a complete choice. It also
// runs while a port name is being typed, so the session sees unfinished names such as "CO" on the
// way to "COM3".
void TRS232::pushChoice()
{
    vc::LinkSession::PortChoice c;
    c.port = m_comport->currentText();
    c.baudRate = m_baud->currentText();
    c.dataBits = m_dataBits->currentText();
    c.parity = m_parity->currentText();
    c.stopBits = m_stopBits->currentText();
    m_session.setPortChoice(c);
}

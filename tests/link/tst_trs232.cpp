// The serial window's handlers, offscreen, with scripted message boxes and the program clock in hand.

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Prompts.h"
#include "common/IniFile.h"
#include "link/FrameCodec.h"
#include "link/TRS232.h"
#include "link/MemoLines.h"

#include "link/tst_serialpeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace vc;

namespace {
// Expected texts are compared whole, so wording and line breaks must match the dialogs exactly.
// This one is expected when the port opened and was also stored, whether the unit answered or the
// wait ran out.
const QString kOpened = QStringLiteral("Comport opened.\nRS232 settings are changed!");
const QString kNoSelection = QStringLiteral("No comport selected!\nFirst select an comport!");
const QString kCannotOpen = QStringLiteral("Could not open selected communicationport!\nSelect a different comport!");
} // namespace

// Each test drives a TRS232 window bound to its own LinkSession and reads the outcome from the
// controls, the session's state, signal spies or the recorded messages. Two kinds of time are
// involved. Program timeouts move only through m_clock->advance(), so they can be checked to the
// millisecond. Bytes through a PtyPeer and queued memo lines need the real event loop, hence
// QTRY_COMPARE and qWait(). A test that mixes both must let real time pass before it claims that
// nothing arrived.
class TestTRS232 : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Its shown list is the one record of what the user was told: message boxes and, through
    // autoAnswer in init(), prompts as well, in order of appearance. The tests count its entries
    // to prove that a message came once, or not yet.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<PromptService> m_prompts;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The window is built on a reference to this session, so the session has to outlive it.
    std::unique_ptr<LinkSession> m_session;
    std::unique_ptr<TRS232> m_window;

    // Looks a control up by its Qt object name and its type; both must fit. The warning names the
    // control that was not found before a caller goes on to use the null result.
    template<typename T>
    T *child(const char *name)
    {
        T *w = m_window->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no %s", name);
        return w;
    }
    // Nothing creates this file in init(). Tests that expect "NONE SELECTED" rely on it being
    // absent until they write it.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("setings.ini")); }

    // Puts a port into ListBox1 and selects it, as the user would after the scan.
    void selectPort(const QString &port)
    {
        auto *list = child<QListWidget>("ListBox1");
        auto found = list->findItems(port, Qt::MatchExactly);
        // A port the scan has already listed is reused, so the list holds no second entry for it.
        // A new item gets the list as its parent, which both inserts it and hands over ownership.
        QListWidgetItem *item = found.isEmpty() ? new QListWidgetItem(port, list) : found.first();
        list->setCurrentItem(item);
        // Whether setCurrentItem() also selects depends on the list's selection mode, so the item
        // is selected explicitly as well.
        item->setSelected(true);
    }

private Q_SLOTS:
    // Runs before every test and every data row, so no state carries over. The clock, dialogs and
    // prompts are installed before the session and window exist, and the settings path is set
    // before the window is built, so neither can start on the real services or on another settings
    // file.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::install(m_clock.get());
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs::install(m_dialogs.get());
        // Questions from inside operations come through the prompts: recorded with the message boxes.
        m_prompts = std::make_unique<PromptService>();
        // Answers at once with 0, so an operation that asks a question does not stall the test. Ok
        // is stored merely to fill the record's button field.
        m_prompts->autoAnswer = [this](const PromptService::Open &o) {
            m_dialogs->shown.append({o.prompt.caption, o.prompt.text, Dialogs::Ok});
            return 0;
        };
        PromptService::install(m_prompts.get());
        m_dir = std::make_unique<QTemporaryDir>();
        m_session = std::make_unique<LinkSession>();
        m_session->setSettingsFile(settingsPath());
        m_window = std::make_unique<TRS232>(*m_session);
    }
    // Takes things down against the order of init(). The window goes before the session it refers
    // to, and both go while the services are still installed. The prompts and clock are
    // uninstalled before their objects are deleted, so no installed pointer dangles. The dialogs
    // and the temporary folder stay until the next init() replaces them.
    void cleanup()
    {
        m_window.reset();
        m_session.reset();
        PromptService::install(nullptr);
        m_prompts.reset();
        Dialogs::install(nullptr);
        Clock::install(nullptr);
        m_clock.reset();
    }

    // Expected state of a window that has been built but not yet shown. That is why
    // dspCurrentComport still reads "N/A" here: showing the window replaces it, as
    // shownReadsTheChosenPort() checks.
    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("dspCurrentComport") << "dspCurrentComport" << "N/A" << true;
        QTest::newRow("btnDebug") << "btnDebug" << "Use selected port" << true;
        QTest::newRow("dspComport") << "dspComport" << "COM3" << true;
        QTest::newRow("dspBaudrate") << "dspBaudrate" << "38400" << true;
        // The three line-format drop-downs start disabled, unlike port and baud rate. They become
        // enabled once a port has been opened and closed again, see openAndCloseButtons().
        QTest::newRow("dspDatabits") << "dspDatabits" << "8" << false;
        QTest::newRow("dspParity") << "dspParity" << "N" << false;
        QTest::newRow("dspStopBits") << "dspStopBits" << "1" << false;
        QTest::newRow("Open Com") << "OpenRelaisBoxCommunictionPort" << "Open Com" << true;
        QTest::newRow("Close com") << "CloseRelaisBoxCommunictionPort" << "Close com" << false;
        QTest::newRow("comEdit") << "comEdit" << "Init" << true;
        QTest::newRow("MessageMemo") << "MessageMemo" << "MessageMemo" << true;
        QTest::newRow("SerialCommandEdit") << "SerialCommandEdit" << "PCU999MXC999ZPEE" << true;
        QTest::newRow("Button2") << "Button2" << "Send command" << true;
        QTest::newRow("CheckBox1") << "CheckBox1" << "ON" << true;
        QTest::newRow("CheckBox2") << "CheckBox2" << "Statistics timer" << true;
        QTest::newRow("BitBtn1") << "BitBtn1" << "Clear Log" << true;
        QTest::newRow("BitBtn2") << "BitBtn2" << "device management" << true;
        QTest::newRow("BitBtn3") << "BitBtn3" << "Open Inifile" << true;
        QTest::newRow("btnCancel") << "btnCancel" << "Cancel" << true;
        QTest::newRow("btnExit") << "btnExit" << "Exit" << true;
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        // Looked up as a plain QWidget because the rows mix control types; the casts below then
        // pick the matching text getter. QAbstractButton covers push buttons and check boxes
        // alike.
        QWidget *w = m_window->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Stays empty for a control type none of the casts knows. Since every row expects some
        // text, such a control fails the comparison instead of slipping through.
        QString shown;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            shown = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            shown = c->currentText();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            shown = m->toPlainText();
        QCOMPARE(shown, text);
        QCOMPARE(w->isEnabled(), enabled);
    }

    void windowFrameAndChoices()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Communication box"));
        QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        // These four are only checked for existence; their contents are covered by the tests that
        // fill them.
        for (const char *name : {"ListBox1", "ComMemo", "ComInfo", "ComStatus"})
            QVERIFY2(m_window->findChild<QWidget *>(QLatin1String(name)), name);
        QVERIFY(child<QComboBox>("dspComport")->isEditable());
        QVERIFY(child<QCheckBox>("CheckBox1")->isChecked());
        // Joins the entries into one string, so a single comparison covers number, order and
        // spelling of the choices.
        auto items = [this](const char *name) {
            QStringList out;
            auto *c = child<QComboBox>(name);
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(items("dspBaudrate"), QStringLiteral("600 1200 2400 4800 9600 19200 38400 57600 115200 230400 256000"));
        QCOMPARE(items("dspDatabits"), QStringLiteral("7 8"));
        QCOMPARE(items("dspParity"), QStringLiteral("N E O"));
        QCOMPARE(items("dspStopBits"), QStringLiteral("1 2"));

        // The choice in the drop-downs is the line the session opens with, and the other way round.
        child<QComboBox>("dspBaudrate")->setCurrentText(QStringLiteral("9600"));
        // The name need not be among the listed ports: the box is editable, and typed text counts
        // as the choice.
        child<QComboBox>("dspComport")->setEditText(QStringLiteral("/dev/ttyUSB3"));
        // The order is baud rate, parity, data bits, stop bits. Only the 9600 was changed above;
        // N, 8 and 1 are the initial choices of the other boxes.
        QCOMPARE(m_session->lineSettingsText(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(m_session->portChoice().port, QStringLiteral("/dev/ttyUSB3"));
        m_session->setComPortText(QStringLiteral("ttyS1"));
        QCOMPARE(child<QComboBox>("dspComport")->currentText(), QStringLiteral("ttyS1"));
        // A new scan may change the list of ports but must not overwrite the name already in the
        // edit field.
        m_session->ListPorts();
        QCOMPARE(child<QComboBox>("dspComport")->currentText(), QStringLiteral("ttyS1"));
    }

    // The stored port is read when the window is shown, so each change to the file is followed by
    // a hide and a new show.
    void shownReadsTheChosenPort()
    {
        QSignalSpy current(m_session.get(), &LinkSession::currentComportChanged);
        // No file, then a file without the section.
        m_window->show();
        QCOMPARE(child<QLineEdit>("dspCurrentComport")->text(), QStringLiteral("NONE SELECTED"));
        m_window->hide();
        // Writing an unrelated section makes the file exist while the Communication section is
        // still missing, which must read the same as no file at all.
        QVERIFY(IniFile(settingsPath()).writeString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("1")));
        m_window->show();
        QCOMPARE(child<QLineEdit>("dspCurrentComport")->text(), QStringLiteral("NONE SELECTED"));
        m_window->hide();
        QVERIFY(IniFile(settingsPath()).writeString(QStringLiteral("Communication"), QStringLiteral("Comport"),
                                                    QStringLiteral("ttyUSB4")));
        m_window->show();
        QCOMPARE(child<QLineEdit>("dspCurrentComport")->text(), QStringLiteral("ttyUSB4"));
        // The main window's display gets the same.
        QCOMPARE(current.last().at(0).toString(), QStringLiteral("ttyUSB4"));
        // Showing the window also fills the port list. The count is compared with a fresh scan
        // because the ports present differ from machine to machine.
        QCOMPARE(child<QListWidget>("ListBox1")->count(), SerialComTread::ListPorts().size());
    }

    // Without a selection the handler reports at once, with no clock step needed, and leaves both
    // the connection and the stored port untouched. Failures use the caption with three
    // exclamation marks; the opened message has one.
    void useSelectedPortWithoutSelection()
    {
        m_window->btnDebugClick();
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("Attention!!!"));
        QCOMPARE(m_dialogs->shown[0].text, kNoSelection);
        QVERIFY(!m_session->isConnected());
        QCOMPARE(m_session->readComport(), QStringLiteral("NONE SELECTED"));
    }

    // Nothing is ever written from the peer's side, so this follows the path where the wait runs
    // its full length.
    void useSelectedPortGivesTheUnitTwoAndAHalfSeconds()
    {
        PtyPeer peer;
        selectPort(peer.path());
        m_window->btnDebugClick();

        // Remembered, shown and opened at once...
        QCOMPARE(m_session->readComport(), peer.path());
        QCOMPARE(child<QLineEdit>("dspCurrentComport")->text(), peer.path());
        QCOMPARE(child<QComboBox>("dspComport")->currentText(), peer.path());
        QVERIFY(m_session->isConnected());
        // The two buttons are always checked as a pair: while the port is open only closing is
        // possible, and the line settings are locked so that they keep describing the open line.
        QVERIFY(!child<QPushButton>("OpenRelaisBoxCommunictionPort")->isEnabled());
        QVERIFY(child<QPushButton>("CloseRelaisBoxCommunictionPort")->isEnabled());
        for (const char *name : {"dspComport", "dspBaudrate", "dspDatabits", "dspParity", "dspStopBits"})
            QVERIFY2(!child<QComboBox>(name)->isEnabled(), name);

        // ...then, with nobody answering, the same message after 2.5 s.
        m_clock->advance(2499);
        // One millisecond short of the limit there is no message; the next step makes it exactly
        // 2500 ms. Checking both sides pins the limit itself, not just that a message comes at
        // some point.
        QCOMPARE(m_dialogs->shown.size(), 0);
        m_clock->advance(1);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("Attention!"));
        QCOMPARE(m_dialogs->shown[0].text, kOpened);
    }

    void useSelectedPortEndsTheWaitWhenTheUnitAnswers()
    {
        PtyPeer peer;
        selectPort(peer.path());
        m_window->btnDebugClick();
        m_clock->advance(500);
        QCOMPARE(m_dialogs->shown.size(), 0);
        // The reply arrives through the event loop in real time while the program clock stands
        // still, so the check after it has to poll.
        peer.write("<OK>");
        QTRY_COMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].text, kOpened);
        // The clock is still at 500 ms, well before 2500, so it was the reply and not the timeout
        // that ended the wait.
        QCOMPARE(m_clock->nowMs(), 500);
    }

    // The port opens, but a settings file that cannot be written keeps the old one: no "settings are
    // changed", but which file and why.
    void useSelectedPortThatCannotBeKept_data()
    {
        QTest::addColumn<QString>("settingsFile");
        QTest::newRow("settings file is a folder") << "setings.ini";
        QTest::newRow("folder missing") << "gone/setings.ini";
    }
    void useSelectedPortThatCannotBeKept()
    {
        QFETCH(QString, settingsFile);
        const QString path = m_dir->filePath(settingsFile);
        // Two ways to make writing fail: a folder created under the file's own name, or a parent
        // folder "gone" that is never created. Only the first needs preparation.
        if (!settingsFile.contains('/'))
            QVERIFY(QDir().mkpath(path));
        m_session->setSettingsFile(path);
        PtyPeer peer;
        selectPort(peer.path());
        m_window->btnDebugClick();
        // A failed save does not undo the opening: the port stays connected and only the final
        // message differs.
        QVERIFY(m_session->isConnected());
        m_clock->advance(2500);
        QCOMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].caption, QStringLiteral("Attention!"));
        // Only the beginning and the end are compared. The lines between give the reason, whose
        // wording depends on the system and on the row.
        const QString text = m_dialogs->shown[0].text;
        QVERIFY2(text.startsWith("Comport opened, but it could not be saved in\n" + QDir::toNativeSeparators(path)
                                 + "\n"),
                 qPrintable(text));
        QVERIFY2(text.endsWith("\nThe next start will not use it."), qPrintable(text));
        QCOMPARE(m_session->readComport(), QStringLiteral("NONE SELECTED"));

        // Once the file can be written again, the port is kept and said to be.
        m_session->setSettingsFile(settingsPath() + ".new");
        // The list selection still stands, so the second click runs the whole sequence again for
        // the same port, this time with a path that can be written.
        m_window->btnDebugClick();
        m_clock->advance(2500);
        QCOMPARE(m_dialogs->shown.size(), 2);
        QCOMPARE(m_dialogs->shown[1].text, kOpened);
    }

    // Three choices in a row: a working port, a second working port, then one that cannot be
    // opened. The message count grows by one each time, so no choice reports twice.
    void choosingAnotherPortClosesTheFirst()
    {
        PtyPeer first, second;
        selectPort(first.path());
        m_window->btnDebugClick();
        m_clock->advance(2500);

        selectPort(second.path());
        m_window->btnDebugClick();
        m_clock->advance(2500);
        QCOMPARE(m_dialogs->shown.size(), 2);
        QCOMPARE(m_session->state().portName, second.path());
        // The first terminal is free again: only the new one carries our frames.
        m_session->serial().SendRaw(QStringLiteral("Z"));
        QTRY_COMPARE(second.received(), QByteArray("Z"));
        // Gives a stray byte time to reach the first terminal. Without the wait the next check
        // could pass just because nothing had arrived yet.
        QTest::qWait(30);
        QCOMPARE(first.received(), QByteArray());

        // A port that does not open: the message, and the controls of a closed port.
        selectPort(QStringLiteral("/nonexistent/ttyGone"));
        m_window->btnDebugClick();
        // A failed opening has no unit to wait for: its message is there without the clock moving
        // on.
        m_clock->advance(0);
        QCOMPARE(m_dialogs->shown.size(), 3);
        QCOMPARE(m_dialogs->shown[2].caption, QStringLiteral("Attention!!!"));
        QCOMPARE(m_dialogs->shown[2].text, kCannotOpen);
        QVERIFY(child<QPushButton>("OpenRelaisBoxCommunictionPort")->isEnabled());
        QVERIFY(!child<QPushButton>("CloseRelaisBoxCommunictionPort")->isEnabled());
        QVERIFY(child<QComboBox>("dspComport")->isEnabled());
        QCOMPARE(child<QLineEdit>("comEdit")->text(), QStringLiteral("Not connected"));
    }

    // The line reports a state; both windows show it in these colours.
    void lineStateColours_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("activity");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("before the first opening") << int(LineStatus::Unknown) << int(LineActivity::None)
                                                  << QColor(Qt::white);
        QTest::newRow("connected, beat") << int(LineStatus::Connected) << int(LineActivity::Beat) << QColor(0, 128, 0);
        QTest::newRow("not connected, down") << int(LineStatus::NotConnected) << int(LineActivity::Down)
                                             << QColor(255, 0, 0);
        // A pause exists only as a line activity. The -1 marks that there is no matching
        // LineStatus; the columns are plain int so that they can hold it.
        QTest::newRow("pause") << -1 << int(LineActivity::Pause) << QColor(128, 0, 128);
    }
    void lineStateColours()
    {
        QFETCH(int, status);
        QFETCH(int, activity);
        QFETCH(QColor, colour);
        // Skipped for -1, which must not be cast to a LineStatus.
        if (status >= 0)
            QCOMPARE(lineStatusColour(LineStatus(status)), colour);
        QCOMPARE(lineActivityColour(LineActivity(activity)), colour);
    }

    // Uses the port typed into the drop-down, while btnDebugClick() takes the one selected in
    // ListBox1.
    void openAndCloseButtons()
    {
        PtyPeer peer;
        child<QComboBox>("dspComport")->setEditText(peer.path());
        child<QPushButton>("OpenRelaisBoxCommunictionPort")->click();
        QVERIFY(m_session->isConnected());
        // Two texts that differ only in their first letter: "Connected" directly on opening,
        // "connected" once the clock has reached 750 ms. The comparison is case-sensitive, so a
        // change of either one shows.
        QCOMPARE(child<QLineEdit>("comEdit")->text(), QStringLiteral("Connected"));
        m_clock->advance(750);
        QCOMPARE(m_window->statusColor(), QColor(0, 128, 0));
        QCOMPARE(child<QLineEdit>("comEdit")->text(), QStringLiteral("connected"));
        child<QPushButton>("CloseRelaisBoxCommunictionPort")->click();
        QVERIFY(!m_session->isConnected());
        QCOMPARE(child<QLineEdit>("comEdit")->text(), QStringLiteral("Not connected"));
        // Closing unlocks all five drop-downs.
        for (const char *name : {"dspComport", "dspBaudrate", "dspDatabits", "dspParity", "dspStopBits"})
            QVERIFY2(child<QComboBox>(name)->isEnabled(), name);
    }

    void memos()
    {
        auto *comMemo = child<QPlainTextEdit>("ComMemo");
        auto *comInfo = child<QPlainTextEdit>("ComInfo");
        m_window->appendComMemo(QStringLiteral("a"));
        m_window->appendComInfo(QStringLiteral("b"));
        // Lines show at the end of the event loop's turn.
        QVERIFY(comMemo->toPlainText().isEmpty());
        QTRY_COMPARE(comMemo->toPlainText(), QStringLiteral("a"));
        // Mouse events of a QPlainTextEdit arrive at its viewport, so the double-click is sent
        // there. It clears only the memo it hits, hence the check that ComInfo keeps its line.
        QTest::mouseDClick(comMemo->viewport(), Qt::LeftButton);
        QVERIFY(comMemo->toPlainText().isEmpty());
        QCOMPARE(comInfo->toPlainText(), QStringLiteral("b"));
        QTest::mouseDClick(comInfo->viewport(), Qt::LeftButton);
        QVERIFY(comInfo->toPlainText().isEmpty());

        // Frames in and out land in ComMemo, decoder reports in ComInfo; "Clear Log" clears both, lines
        // still on their way included.
        m_session->serial().SendFrame(QStringLiteral("<PCU999MXC999ZINF009>"));
        // Feeds a frame in as if the line had received it, so no port has to be open.
        m_session->serial().InjectFrame(QStringLiteral("PCU001PCU999ZINFabc"));
        // Moves queued lines into the memos now, in place of waiting for the event loop's turn.
        m_window->flushMemos();
        // One text block per line: the frame sent and the frame injected.
        QCOMPARE(comMemo->document()->blockCount(), 2);
        // The outgoing line shows the built frame as it goes onto the wire, not the bare text
        // handed to SendFrame().
        QVERIFY(comMemo->toPlainText().startsWith(QString::fromLatin1(frame::buildSendFrame("<PCU999MXC999ZINF009>"))));
        QVERIFY(!comInfo->toPlainText().isEmpty());
        m_window->appendComMemo(QStringLiteral("late"));
        child<QPushButton>("BitBtn1")->click();
        // "late" was still queued when the button was clicked. This flush would bring it into the
        // memo if clearing emptied only the visible text.
        m_window->flushMemos();
        QVERIFY(comMemo->toPlainText().isEmpty());
        QVERIFY(comInfo->toPlainText().isEmpty());

        // An over-long line is cut, with its length noted.
        m_window->appendComInfo(QString(1900, QLatin1Char('A')));
        m_window->flushMemos();
        const QString shown = comInfo->toPlainText();
        // The first kMaxLineChars characters stay, and the note gives the full length of 1900, not
        // the number cut off.
        QCOMPARE(shown, QString(vc::memo::kMaxLineChars, QLatin1Char('A')) + QStringLiteral(" ... (1900 characters)"));
        child<QPushButton>("BitBtn1")->click();
    }

    // Each memo is cleared when it passes 10000 lines, also when the lines come in one burst.
    void memosAreClearedPastTheirLimit_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("oneBurst");
        QTest::newRow("ComMemo") << "ComMemo" << false;
        QTest::newRow("ComInfo") << "ComInfo" << false;
        QTest::newRow("ComInfo, one burst") << "ComInfo" << true;
    }
    void memosAreClearedPastTheirLimit()
    {
        QFETCH(QString, memo);
        QFETCH(bool, oneBurst);
        auto *edit = child<QPlainTextEdit>(qPrintable(memo));
        // Without a burst each line is flushed on its own. With one, lines pile up and the limit
        // has to be applied inside the queue before anything reaches the control.
        auto append = [&](const QString &line) {
            memo == QLatin1String("ComMemo") ? m_window->appendComMemo(line) : m_window->appendComInfo(line);
            if (!oneBurst)
                m_window->flushMemos();
        };
        for (int i = 0; i < TRS232::kComMemoMaxLines; ++i)
            append(QString::number(i));
        m_window->flushMemos();
        // Exactly full is still allowed: the clear comes with the next line, not with the one that
        // reaches the limit.
        QCOMPARE(edit->document()->blockCount(), TRS232::kComMemoMaxLines);
        // This line passes the limit and disappears together with the lines before it, so only the
        // one after it remains.
        append(QStringLiteral("one more"));
        append(QStringLiteral("and the next"));
        m_window->flushMemos();
        QCOMPARE(edit->toPlainText(), QStringLiteral("and the next"));
    }

    // A flood over many turns of the event loop, which the memo takes in batches at its own pace: it ends
    // holding exactly the lines since it last passed its limit, in order, none lost and none twice.
    void memoUnderAFlood()
    {
        auto *comMemo = child<QPlainTextEdit>("ComMemo");
        // One and a half times the limit plus 7, so the limit is passed exactly once. With a limit
        // of 10000 that is 15007 lines, numbered 0 to 15006.
        const int total = 3 * TRS232::kComMemoMaxLines / 2 + 7;
        for (int i = 0; i < total; ++i) {
            m_window->appendComMemo(QString::number(i));
            // Lets the event loop run after every 500 lines, so flushes happen between appends and
            // not just after the last one.
            if (i % 500 == 0)
                QTest::qWait(1);
        }
        const QString last = QString::number(total - 1);
        // Every line has its own number and order is kept, so once the last one shows, all earlier
        // ones have been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(comMemo->document()->lastBlock().text() == last, 20000);
        QStringList expected;
        // The line that passes the limit goes with the ones it clears.
        for (int i = TRS232::kComMemoMaxLines + 1; i < total; ++i)
            expected << QString::number(i);
        // With a limit of 10000, line number 10000 is the 10001st and goes with the clear. Numbers
        // 10001 to 15006 remain, 5006 lines.
        QCOMPARE(comMemo->toPlainText(), expected.join(QLatin1Char('\n')));
        child<QPushButton>("BitBtn1")->click();
    }

    // A run of injected frames reaches the memo as one batch; the memo ends exactly as if each frame had
    // come on its own: the same lines, the same clears at the limit, over-long frames cut the same way.
    void runOfFramesAsOneByOne_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("run");
        const int max = memo::kMaxLines;
        QTest::newRow("run into an empty memo") << 0 << 5;
        QTest::newRow("small run") << 3 << 5;
        // 10 + (max - 10) = max: full, but no clear.
        QTest::newRow("run fills the memo exactly") << 10 << max - 10;
        // 10 + (max - 9) = max + 1: the last frame passes the limit, so the clear leaves nothing
        // behind.
        QTest::newRow("run passes the limit by one") << 10 << max - 9;
        // 1234 + 3 * max + 17 = 3 * max + 1251 lines. Each clear uses up max + 1 of them, so after
        // three clears 1248 lines are left.
        QTest::newRow("run passes the limit several times") << 1234 << 3 * max + 17;
        // The first frame triggers the clear and the second stands alone.
        QTest::newRow("memo full before the run") << max << 2;
    }
    void runOfFramesAsOneByOne()
    {
        QFETCH(int, before);
        QFETCH(int, run);
        // Frame 7 and every thousandth after it exceed the line length by 5 characters, so cutting
        // is tested too. The runs of 5 or fewer frames stop before the first of these.
        const auto frameText = [](int i) {
            return i % 1000 == 7 ? QByteArray(memo::kMaxLineChars + 5, 'L') : "PCU001PCU999ZINF" + QByteArray::number(i);
        };
        memo::Batch oneByOne;
        memo::Batch batched;
        QByteArray texts;
        for (int i = 0; i < before; ++i) {
            oneByOne.add(QString::number(i));
            batched.add(QString::number(i));
        }
        for (int i = 0; i < run; ++i) {
            oneByOne.add(QString::fromLatin1(frameText(i)));
            // addFrames() takes the whole run as one byte array in which each frame ends with a
            // zero byte, the last one included.
            texts += frameText(i) + '\0';
        }
        // A flush is asked for unless one is due already.
        QCOMPARE(batched.addFrames(texts), before == 0);
        // take() hands over what is pending: whether to clear the control first, how many lines
        // there are and their text. Both batches must agree on all three.
        const memo::Batch::Flush expected = oneByOne.take();
        const memo::Batch::Flush got = batched.take();
        QCOMPARE(got.clearFirst, expected.clearFirst);
        QCOMPARE(got.lines, expected.lines);
        QCOMPARE(got.text, expected.text);
        // The count has to survive take(), since the next clear depends on the lines already shown
        // and not only on those still queued.
        QCOMPARE(batched.lineCount(), oneByOne.lineCount());
        // take() has left no flush due, so the false here comes from the empty run itself.
        QVERIFY(!batched.addFrames({}));
    }

    // Through the session: frames injected as a run show in ComMemo in order, after the run ends.
    void injectedRunShowsInComMemo()
    {
        auto *comMemo = child<QPlainTextEdit>("ComMemo");
        LineTransport &line = m_session->serial();
        line.beginInjecting();
        line.InjectFrame(QStringLiteral("PCU001PCU999ZINF003215"));
        line.InjectFrame(QStringLiteral("PCU001PCU999ZINF099"));
        // Even an explicit flush shows nothing while the run is open: the frames are held back
        // until endInjecting() passes them on together.
        m_window->flushMemos();
        QVERIFY(comMemo->toPlainText().isEmpty());
        line.endInjecting();
        m_window->flushMemos();
        QCOMPARE(comMemo->toPlainText(), QStringLiteral("PCU001PCU999ZINF003215\nPCU001PCU999ZINF099"));
        child<QPushButton>("BitBtn1")->click();
    }

    void sixthDoubleClickOnTheHeadingHidesMessageMemo()
    {
        // A width other than 800, so the check below can tell that hiding the memo has resized the
        // window.
        m_window->resize(501, 400);
        auto *heading = child<QLabel>("lblMessage");
        QCOMPARE(heading->text(), QStringLiteral("Message "));
        auto *memo = child<QPlainTextEdit>("MessageMemo");
        // The second round shows that the click count starts afresh after the memo was hidden;
        // otherwise the memo would not take six clicks again.
        for (int round = 0; round < 2; ++round) {
            memo->show();
            for (int i = 0; i < 5; ++i)
                QTest::mouseDClick(heading, Qt::LeftButton);
            // isHidden() reads the memo's own flag. The window is never shown in this test, so
            // isVisible() would be false in either state.
            QVERIFY(!memo->isHidden());
            QTest::mouseDClick(heading, Qt::LeftButton);
            QVERIFY(memo->isHidden());
            QCOMPARE(m_window->width(), 800);
            m_window->resize(501, 400);
        }
    }

    void communicationSwitchTwin()
    {
        QSignalSpy byUser(m_window.get(), &TRS232::communicationSwitchChanged);
        auto *box = child<QCheckBox>("CheckBox1");
        // Any value but 0 would do: it makes the reset by switching off visible.
        m_session->state().pollCycle = 4;
        box->click();
        QVERIFY(!m_session->communicationSwitch());
        QCOMPARE(box->text(), QStringLiteral("OFF"));
        QCOMPARE(box->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(m_session->state().pollCycle, 0);
        // The signal stands for a click by the user. Its count must still be 1 after the session
        // moves the box further down, or the two windows would keep answering each other.
        QCOMPARE(byUser.size(), 1);
        QCOMPARE(byUser.at(0).at(0).toBool(), false);

        // The main window's switch (through the session) moves this one without echoing back.
        m_session->setCommunicationSwitch(true);
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("ON"));
        QCOMPARE(box->palette().color(QPalette::Window), QColor(0, 255, 0));
        QCOMPARE(byUser.size(), 1);
    }

    void manualCommand()
    {
        PtyPeer peer;
        QSignalSpy requested(m_window.get(), &TRS232::manualCommandRequested);
        // The button and the Return key both only request the command, with the text of the edit
        // field. The window sends nothing itself.
        child<QPushButton>("Button2")->click();
        QTest::keyClick(child<QLineEdit>("SerialCommandEdit"), Qt::Key_Return);
        QCOMPARE(requested.size(), 2);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("PCU999MXC999ZPEE"));

        // What the main window then runs: polling off for the send, back as it was afterwards.
        m_session->setComPortText(peer.path());
        QVERIFY(m_session->OpenRelaisBoxCommunictionPortClick());
        // Both starting states are tried, because the switch must return to what it was before and
        // not simply be turned on.
        for (bool on : {true, false}) {
            // Drops bytes left from opening the port or from the round before, so the comparison
            // sees this command alone.
            peer.clearReceived();
            m_session->setCommunicationSwitch(on);
            m_session->ManualCommand(QStringLiteral("PCU999MXC999ZPEE"));
            QVERIFY(!m_session->communicationSwitch());
            m_clock->advance(99);
            // Real time for a frame sent too early to arrive. The send is due at 100 ms on the
            // program clock, and this check stands at 99.
            QTest::qWait(20);
            QVERIFY(peer.received().isEmpty());
            m_clock->advance(1);
            // The command is given without angle brackets; the frame on the wire is built with
            // them.
            QTRY_COMPARE(peer.received(), frame::buildSendFrame("<PCU999MXC999ZPEE>"));
            QVERIFY(!m_session->communicationSwitch());
            m_clock->advance(10);
            // At 110 ms, 10 ms after the send, polling is back in its earlier state.
            QCOMPARE(m_session->communicationSwitch(), on);
        }
    }

    void buttonsForTheMainWindow()
    {
        QSignalSpy hidden(m_window.get(), &TRS232::hiddenByUser);
        QSignalSpy devices(m_window.get(), &TRS232::openDeviceManagerRequested);
        QSignalSpy ini(m_window.get(), &TRS232::openIniFileRequested);
        for (const char *name : {"btnCancel", "btnExit"}) {
            // Each button hides the window, so it has to be shown again for the next one. Both
            // count as hidden by the user.
            m_window->show();
            child<QPushButton>(name)->click();
            QVERIFY(m_window->isHidden());
        }
        QCOMPARE(hidden.size(), 2);
        child<QPushButton>("BitBtn2")->click();
        QCOMPARE(devices.size(), 1);
        child<QPushButton>("BitBtn3")->click();
        QCOMPARE(ini.size(), 1);
        // The signal carries the path of the settings file the session is using, here the one set
        // in init().
        QCOMPARE(ini.at(0).at(0).toString(), settingsPath());
    }
};

// The generated main() creates the application object that widgets need before any test runs. The
// .moc include is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTRS232)
#include "tst_trs232.moc"

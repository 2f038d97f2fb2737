/*
 * Works the log page through its own widgets: live logging on a shared timer, opening a chosen
 * log, replaying a capture with a progress window and Stop, and the notice when lines cannot be
 * stored. Each test builds its own page over the temporary folder made by init(), which also
 * installs scripted dialogs and a recording desktop, so file choices are answered and open
 * requests noted without a real one appearing. In a replay the capture goes to a FrameInjector,
 * each listing end comes back through onListingLogRequested(), and that call yields one line in
 * the day file.
 */
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/FileListBox.h"
#include "common/MessageWindow.h"
#include "common/Platform.h"
#include "link/DeviceState.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "link/SerialComTread.h"
#include "logging/LogfilesPage.h"
#include "logging/TProgressForm.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vc;
using test::readAll;
using test::writeAll;

namespace {

// The index is filled up to three digits, because the value follows it without a separator: index
// 3 with "21.5" gives INF00321.5 inside the frame.
QByteArray infFrame(int index, const QByteArray &value)
{
    return frame::wrap("00999PCU001PCU999ZINF" + QByteArray::number(index).rightJustified(3, '0') + value);
}

// Every frame is a listing end: each asks the replay for a line, as the decoder would.
class ListingEndInjector final : public FrameInjector
{
public:
    // Takes the caller's pointer by reference, so that variable has to be alive whenever a frame
    // is injected, not just during construction.
    explicit ListingEndInjector(LogReplay *&replay) : m_replay(replay) {}
    // The content of the frame does not matter; one frame makes one request, which is why the stop
    // test can use very short ones.
    void InjectFrame(const QByteArray &) override { m_replay->onListingLogRequested(); }

private:
    LogReplay *&m_replay;
};

// A replay of a chosen capture starts at day 0, so both replay tests look for their lines in this
// file.
const QString kReplayDay0 = QStringLiteral("Day_000_Velocon_RemoteLogger_Logdata.xls");

class RecordingMessageWindow final : public MessageWindow
{
public:
    QStringList lines;
    // Starts as neither Red nor Lime, so a colour the test finds later must have been set by the
    // page.
    Colour colour = Colour::Yellow;
    // Counts the calls to show the window and is not lowered by hiding, so it tells how often the
    // operator was disturbed.
    int shown = 0;

    void clear() override { lines.clear(); }
    void setColour(Colour c) override { colour = c; }
    void addLine(const QString &line) override { lines.append(line); }
    void showMessages() override { ++shown; }
    void hideMessages() override {}
    bool exitPressed() const override { return false; }
    void resetExitPressed() override {}
};

} // namespace

class TestLogfilesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void liveLoggingOnTheMainWindowsTimer();
    void openAndBrowse_data();
    void openAndBrowse();
    void replayOfAChosenCapture();
    void stopEndsTheReplay();
    void lostLinesAreShownOncePerEpisode();

private:
    std::unique_ptr<QTemporaryDir> m_dir; // removed with the test object, so no run leaves folders behind
    ScriptedDialogs m_dialogs;
    RecordingDesktop m_desktop;
};

void TestLogfilesPage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A new object drops the answers a former test left, so a dialog without an answer of its own
    // gets none.
    m_dialogs = ScriptedDialogs();
    m_desktop.requests.clear();
    Dialogs::install(&m_dialogs);
    Desktop::install(&m_desktop);
}

void TestLogfilesPage::cleanup()
{
    // The installed pointers lead to members of this object; taking them out keeps them from being
    // used after it is gone.
    Dialogs::install(nullptr);
    Desktop::install(nullptr);
}

// No real time passes here: advancing the manual clock fires the timer and also moves the wall
// clock of the writer, so file contents can be compared to the second.
void TestLogfilesPage::liveLoggingOnTheMainWindowsTimer()
{
    ManualClock clock;
    ScopedClock scoped(&clock);
    Timer logfileTimer; // the main window's, with its design interval
    logfileTimer.setInterval(10000);
    // The second field is no column of the log, so the header and the line expected below hold
    // RoomTemp only.
    LogfilesPage page([] { return LogFields{{"dspRoomTemp", "21.5"}, {"dpsnRemoteModeCounter", "7"}}; }, {});
    page.logger().useTimer(&logfileTimer);
    page.setLogFolder(m_dir->path());
    const QDateTime switchedOn(QDate(2016, 12, 13), QTime(9, 0, 0));
    // Ten seconds on the manual clock make the first line read 09:00:10.
    page.writer().setWallClock([&] { return switchedOn.addMSecs(clock.nowMs()); });
    const QString day = m_dir->filePath("2016_12_13_Velocon_Logdata.xls");

    QCOMPARE(page.dspLogfile->text(), QStringLiteral("none"));
    QTest::mouseClick(page.LogCheckBox, Qt::LeftButton);
    QVERIFY(logfileTimer.isActive());
    // One millisecond short of the 10000 nothing may be written; the last one brings the first
    // line. Switching on does not write a line by itself.
    clock.advance(9999);
    QVERIFY(!QFile::exists(day));
    clock.advance(1);
    QCOMPARE(readAll(day), QByteArray("Date\tTime\tRoomTemp\t\t\r2016/12/13\t09:00:10\t21.5\t\t\r"));
    QCOMPARE(page.dspLogfile->text(), QStringLiteral("2016_12_13_Velocon_Logdata.xls"));

    // The interval follows the number typed. Letters are not taken, and a box left empty goes back to its
    // number, so the interval always matches what the box shows.
    page.Minutes->setFocus();
    // Select all, so that the digits typed next replace the number instead of being added to it.
    QTest::keyClick(page.Minutes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(page.Minutes, "30");
    // The new interval holds as soon as the digits are in, before Return is pressed.
    QCOMPARE(logfileTimer.interval(), 30000);
    QTest::keyClick(page.Minutes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page.Minutes, Qt::Key_Backspace);
    QTest::keyClicks(page.Minutes, "abc");
    QCOMPARE(page.Minutes->text(), QString());
    // Return ends the editing of the empty box, and this brings the 30 back.
    QTest::keyClick(page.Minutes, Qt::Key_Return);
    QCOMPARE(page.Minutes->text(), QStringLiteral("30"));
    QCOMPARE(logfileTimer.interval(), 30000);

    QTest::mouseClick(page.LogCheckBox, Qt::LeftButton);
    QVERIFY(!logfileTimer.isActive());
    // Two full intervals of 30 seconds pass with logging off. The two CRs are the header and the
    // one line from before.
    clock.advance(60000);
    QCOMPARE(readAll(day).count('\r'), 2);
}

// The last two columns are never both true: a log manager that exists takes the file, otherwise
// the desktop does, and with no file and no log manager nothing is started.
void TestLogfilesPage::openAndBrowse_data()
{
    QTest::addColumn<QString>("viewer"); // "" none configured, "present", "missing"
    QTest::addColumn<bool>("selectFile");
    QTest::addColumn<bool>("viewerStarted");
    QTest::addColumn<bool>("defaultProgram");

    QTest::newRow("no log manager: the file's own program") << "" << true << false << true;
    QTest::newRow("log manager with the file") << "present" << true << true << false;
    QTest::newRow("log manager without a file") << "present" << false << true << false;
    QTest::newRow("log manager configured but gone") << "missing" << true << false << true;
    QTest::newRow("nothing chosen, nothing to open") << "" << false << false << false;
}

// Two recorders tell the ways of opening apart: the program starter notes the log manager with its
// arguments, the recording desktop notes files and folders handed to the system.
void TestLogfilesPage::openAndBrowse()
{
    QFETCH(QString, viewer);
    QFETCH(bool, selectFile);
    QFETCH(bool, viewerStarted);
    QFETCH(bool, defaultProgram);

    const QString logs = m_dir->filePath("logfiles");
    QVERIFY(QDir().mkpath(logs));
    writeAll(logs + "/2016_12_13_Velocon_Logdata.xls", "x");
    writeAll(logs + "/notes.txt", "x");
    const QString settings = m_dir->filePath("setings.ini");
    const QString viewerPath = m_dir->filePath("logmanager");
    // For "missing" the settings name the path but no file is made there, which is the case that
    // falls back to the file's own program.
    if (viewer == "present")
        writeAll(viewerPath, "#!/bin/sh\n");
    if (!viewer.isEmpty())
        writeAll(settings, "[Logfiles]\r\nLOGMANAGER=" + viewerPath.toLocal8Bit() + "\r\n");

    LogfilesPage page({}, {});
    page.setLogFolder(logs);
    page.setSettingsFile(settings);
    QList<QPair<QString, QStringList>> started;
    // Returning true makes the page take the program as started, though no process runs.
    page.setProgramStarter([&](const QString &program, const QStringList &args) {
        started.append({program, args});
        return true;
    });
    // The text file in the same folder is not listed.
    QCOMPARE(page.LogFileListBox->fileNames(), QStringList{"2016_12_13_Velocon_Logdata.xls"});
    const QString file = logs + "/2016_12_13_Velocon_Logdata.xls";
    if (selectFile)
        QVERIFY(page.LogFileListBox->selectFile("2016_12_13_Velocon_Logdata.xls"));

    QTest::mouseClick(page.btnOpenLogfile, Qt::LeftButton);
    if (viewerStarted) {
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first, viewerPath);
        QCOMPARE(started.first().second, selectFile ? QStringList{file} : QStringList{});
    } else {
        QVERIFY(started.isEmpty());
    }
    QCOMPARE(m_desktop.wasRequested(Desktop::Action::OpenFile, file), defaultProgram);
    // Counted before the browse button is clicked, as that click adds a folder request of its own.
    QCOMPARE(m_desktop.requests.size(), defaultProgram ? 1 : 0);

    QTest::mouseClick(page.btnBrouwse, Qt::LeftButton);
    QVERIFY(m_desktop.wasRequested(Desktop::Action::OpenFolder, logs));
}

// The running program's path: capture -> serial thread object -> decoder -> listing end -> replay line,
// with the progress window following along.
void TestLogfilesPage::replayOfAChosenCapture()
{
    DeviceState state;
    FrameDecoder decoder(state);
    SerialComTread serial(decoder);
    // The fields are read from the device state at the moment a line is written, so each line
    // shows the value its listing has just brought. A missing unit would show up in the file as
    // -1.
    LogfilesPage page({}, [&state] {
        const UnitRecord *unit = state.currentUnit();
        return LogFields{{"dspRoomTemp", QString::number(unit ? unit->value(3) : -1)}};
    });
    page.setLogFolder(m_dir->path());
    // The injector keeps using the serial object and the state; both are declared before the page
    // and so outlive it.
    page.setFrameInjector(std::make_unique<SerialFrameInjector>(serial, state));
    // This closes the circle: without it the frames would be decoded but no replay line would be
    // asked for.
    connect(&decoder, &FrameDecoder::listingLogRequested, &page, [&] { page.replay().onListingLogRequested(); });
    TProgressForm progress;
    progress.attach(&page.replay());

    // Nothing chosen, or a name that is not there: no replay.
    QSignalSpy started(&page.replay(), &LogReplay::started);
    // No answer is scripted yet, so the dialog returns no file. The wait runs the event loop until
    // the click has been dealt with to its end.
    QCoro::waitFor(page.Button1Click());
    m_dialogs.fileAnswers = QStringList{m_dir->filePath("none.log")};
    QCoro::waitFor(page.Button1Click());
    QCOMPARE(started.size(), 0);

    QByteArray capture = "remote logger\r\n";
    // Each temperature is followed by a frame with index 99, the listing end. Three of them make
    // three lines, at 00:00:10, 00:00:20 and 00:00:30.
    for (const QByteArray &temp : {QByteArray("21.5"), QByteArray("22"), QByteArray("19.25")})
        capture += infFrame(3, temp) + "\r\n" + infFrame(99, "0") + "\r\n";
    const QString path = m_dir->filePath("capture.log");
    writeAll(path, capture);
    m_dialogs.fileAnswers = QStringList{path};
    bool shownWhileRunning = false;
    // Slots run in the order they were connected, and the progress window was attached earlier, so
    // it can be up already when this one looks.
    connect(&page.replay(), &LogReplay::started, this, [&] { shownWhileRunning = progress.isVisible(); });

    QCoro::waitFor(page.Button1Click());
    QVERIFY(shownWhileRunning);
    QVERIFY(!progress.isVisible());
    // The gauge counts bytes of the capture, and a replay that runs to its end fills it.
    QCOMPARE(progress.CGauge1->maximum(), int(capture.size()));
    QCOMPARE(progress.CGauge1->value(), progress.CGauge1->maximum());
    QCOMPARE(progress.StaticText1->text(), QStringLiteral("Reading file : Day 000 00:00:30"));
    QCOMPARE(readAll(m_dir->filePath(kReplayDay0)),
             QByteArray("Date\tTime\tRoomTemp\t\t\r") + "Day_000\t00:00:10\t21.5\t\t\r" + "Day_000\t00:00:20\t22\t\t\r"
                 + "Day_000\t00:00:30\t19.25\t\t\r");
    QVERIFY(page.LogFileListBox->fileNames().contains(kReplayDay0));
    // Each request has been answered, so none is left over after the last line.
    QVERIFY(!state.logRequested);
}

void TestLogfilesPage::stopEndsTheReplay()
{
    LogfilesPage page({}, [] { return LogFields{{"dspUID", "1"}}; });
    page.setLogFolder(m_dir->path());
    LogReplay *replay = &page.replay();
    page.setFrameInjector(std::make_unique<ListingEndInjector>(replay));
    TProgressForm progress;
    progress.attach(replay);
    QSignalSpy finished(replay, &LogReplay::finished);

    QByteArray capture;
    // At 10 bytes a frame this takes 26215 frames, enough that the replay is still going when Stop
    // is clicked.
    while (capture.size() < 256 * 1024)
        capture += "<INF099>\r\n";
    const QString path = m_dir->filePath("big.log");
    writeAll(path, capture);
    m_dialogs.fileAnswers = QStringList{path};
    // Clicked from the event loop while the replay runs, as the operator would.
    QTimer::singleShot(0, &progress, [&] {
        // A failed check returns from this lambda only. Stop would then not be clicked, and the
        // outcome checked below would show it.
        QVERIFY(progress.isVisible());
        QTest::mouseClick(progress.Stop, Qt::LeftButton);
    });

    QCoro::waitFor(page.Button1Click());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<LogReplay::Outcome>(), LogReplay::Outcome::Stopped);
    QVERIFY(!progress.isVisible());
    QVERIFY(progress.CGauge1->value() < progress.CGauge1->maximum());
    QVERIFY(!replay->isRunning());
    // The lines written so far stay and are listed.
    QVERIFY(readAll(m_dir->filePath(kReplayDay0)).count('\r') > 1);
    QVERIFY(page.LogFileListBox->fileNames().contains(kReplayDay0));
}

// The log folder vanishes while live logging runs, and comes back: the page and the message window say so
// once when lines start being lost (which file, why) and once when they are stored again.
void TestLogfilesPage::lostLinesAreShownOncePerEpisode()
{
    // The folder is not created here, so the first two writes fail.
    const QString logs = m_dir->filePath("logs");
    LogfilesPage page([] { return LogFields{{"dspUID", "1"}}; }, {});
    page.setLogFolder(logs);
    RecordingMessageWindow messages;
    page.setMessages(&messages);
    // A child widget counts as visible only when its window is shown, and the checks on the notice
    // depend on that.
    page.show();

    page.logger().writeNow();
    // The second loss belongs to the same episode and must leave one message, shown once.
    page.logger().writeNow();
    QVERIFY(page.LogWriteProblem->isVisible());
    const QString file = QDir::toNativeSeparators(page.writer().now().date().toString("yyyy_MM_dd"));
    QVERIFY2(page.LogWriteProblem->text().contains(QDir::toNativeSeparators(logs)), qPrintable(page.LogWriteProblem->text()));
    QVERIFY(page.LogWriteProblem->text().contains(file));
    QCOMPARE(page.LogWriteProblem->palette().color(QPalette::Window), QColor(Qt::red));
    // The page and the message window carry the same text.
    QCOMPARE(messages.lines, QStringList{page.LogWriteProblem->text()});
    QCOMPARE(messages.colour, MessageWindow::Colour::Red);
    QCOMPARE(messages.shown, 1);

    QVERIFY(QDir().mkpath(logs));
    page.logger().writeNow();
    // As with the losses, a second stored line adds nothing: one message for the loss and one for
    // the recovery make two.
    page.logger().writeNow();
    QCOMPARE(messages.lines.size(), 2);
    QCOMPARE(messages.lines.last(), page.LogWriteProblem->text());
    QVERIFY(page.LogWriteProblem->text().contains(QDir::toNativeSeparators(logs)));
    QVERIFY(page.LogWriteProblem->palette().color(QPalette::Window) != QColor(Qt::red));
    QCOMPARE(messages.colour, MessageWindow::Colour::Lime);
    QCOMPARE(messages.shown, 2);
}

// The tests click on widgets, so they need the application object with a GUI that this macro sets
// up.
QTEST_MAIN(TestLogfilesPage)
#include "tst_logfilespage.moc"

// The whole program object graph (every window, every subsystem wired in) through its connection
// start-up: against the unit simulator, without a port, with a port that cannot be opened, and in each
// operating mode; the replay of a logger capture through the running program.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/Artwork.h"
#include "app/ConnectionStartup.h"
#include "app/TForm1.h"
#include "common/FileListBox.h"
#include "eeprom/KvbSettingsPage.h"
#include "link/FrameCodec.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "logging/LogReplay.h"
#include "logging/LogfilesPage.h"
#include "logging/TDirMonitorThread.h"
#include "logging/TProgressForm.h"
#include "monitor/LiveMonitor.h"
#include "production/db/OrderQuery.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/TStatistiek.h"
#include "production/ui/OtherPage.h"
#include "production/ui/StartPage.h"
#include "production/ui/TMTO.h"
#include "production/ui/TProductie.h"
#include "support/AppTestEnvironment.h"
#include "support/UnitSim.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {

// The program as main() builds it, in a temporary start folder on the manual clock.
class Program
{
public:
    explicit Program(int mode) : windows(mode) { vc::wireSubsystems(windows); }

    bool writeSettings(const QByteArray &communication)
    {
        return env.writeFile(QStringLiteral("inifiles/setings.ini"), "[Communication]\r\n" + communication);
    }
    // Every window, then the main window shown as the launcher does, then the start-up timer's half second.
    void start()
    {
        windows.createAll();
        form().show();
        env.clock.advance(form().StartupTimer->interval());
    }

    TForm1 &form() const { return *windows.mainWindow(); }
    vc::AppSubsystems &parts() const { return *vc::AppSubsystems::of(windows.mainWindow()); }
    TRS232 &serial() const { return *qobject_cast<TRS232 *>(windows.serialWindow()); }
    vc::LinkSession &link() const { return form().link(); }

    QString shownOnMonitorPage(const char *name) const { return labelText(form().TabSheet1, name); }
    QString shownOnProcessorInfo(const char *name) const { return labelText(form().TabSheet2, name); }

    // The simulator answers in real time; the program clock moves on in steps meanwhile.
    bool runUntil(const std::function<bool()> &done, int programMs)
    {
        for (int t = 0; t < programMs && !done(); t += 100) {
            env.clock.advance(100);
            QTest::qWait(5);
        }
        return done();
    }

    // A wait on the simulator, which answers in real time however busy the machine is: the program clock
    // follows the real one, so the unit never looks silent for longer than it was, and the limit is real time.
    bool waitInRealTime(const std::function<bool()> &done, int limitMs = 60000)
    {
        return env.runInRealTime(done, limitMs);
    }

    QStringList visibleWindows() const
    {
        QStringList visible;
        for (const QString &name : vc::AppWindows::creationOrder())
            if (windows.window(name)->isVisible())
                visible << name;
        return visible;
    }

    AppTestEnvironment env;
    vc::AppWindows windows;

private:
    static QString labelText(QWidget *page, const char *name)
    {
        const auto *label = page->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
};

// The memo shows a message's CR LF as one line break.
QString asShown(const QString &message)
{
    return QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

class TestWholeProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectsToTheUnitAndShowsItsValues()
    {
        vc::test::UnitSim sim({"--baud", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        QCOMPARE(sim.command("set info 1 45.6"), QStringLiteral("OK"));
        Program p(1);
        QVERIFY(p.writeSettings("Comport=" + sim.portPath().toLatin1() + "\r\nVER=1\r\n"));
        p.start();

        // The start-up ran through: port open, no questions, monitor and folder monitor running.
        TForm1 &form = p.form();
        QVERIFY(p.link().isConnected());
        QVERIFY(!p.parts().startup->isRunning());
        QCOMPARE(p.visibleWindows(), QStringList({"TForm1"}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Customer mode"));
        QCOMPARE(form.dspCurrentComportUser->text(), sim.portPath());
        QCOMPARE(form.PageControl2->tabText(0), QStringLiteral("OMXC.001"));
        QVERIFY(p.serial().messageMemo()->isHidden());
        QVERIFY(form.Timer1->isActive());
        QVERIFY(!form.LogfileTimer->isActive());
        QVERIFY(p.parts().folderMonitor->isRunning());
        QCOMPARE(QDir(p.parts().folderMonitor->folder()).canonicalPath(),
                 QDir(form.context().folders.logfiles).canonicalPath());
        QVERIFY(QFile::exists(p.env.path("settings/StandardTabel.OMXC")));

        // The unit's values reach both monitor pages; the booster transfer buttons follow the link.
        QVERIFY2(p.runUntil([&] { return p.shownOnMonitorPage("dspConnectionStatus") == "CONNECTED"; }, 20000),
                 qPrintable(p.shownOnMonitorPage("dspConnectionStatus")));
        QVERIFY2(p.runUntil([&] { return p.shownOnProcessorInfo("dspWaterInletTemp") == "45.6"; }, 30000),
                 qPrintable(p.shownOnProcessorInfo("dspWaterInletTemp")));
        QVERIFY(sim.received("INF") >= 1);
        QVERIFY(p.parts().kvbPage->button("ReadEEPromFromKVB")->isEnabled());

        // The manual command goes out with polling paused around it.
        form.Button2->click();
        QVERIFY(!form.CheckBox1->isChecked());
        QVERIFY(p.runUntil([&] { return sim.received("PEE") == 1 && form.CheckBox1->isChecked(); }, 5000));

        // A new log file shows in the list without anyone asking.
        QVERIFY(p.env.writeFile("logfiles/new.xls", "x"));
        QTRY_VERIFY(form.LogFileListBox->fileNames().contains("new.xls"));
    }

    void losingThePortSwitchesPollingOffAndKeepsTheProgram()
    {
        auto sim = std::make_unique<vc::test::UnitSim>(QStringList{"--baud", "0"});
        QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
        Program p(1);
        QVERIFY(p.writeSettings("Comport=" + sim->portPath().toLatin1() + "\r\nVER=1\r\n"));
        p.start();
        TForm1 &form = p.form();
        QVERIFY(p.runUntil([&] { return p.shownOnMonitorPage("dspConnectionStatus") == "CONNECTED"; }, 20000));
        auto *serialSwitch = p.serial().findChild<QCheckBox *>("CheckBox1");
        p.serial().statisticsTimerBox()->setChecked(true);

        sim.reset();
        QTRY_VERIFY(!p.link().isConnected());
        QVERIFY(p.link().isWaitingForPortReturn());
        QVERIFY(!form.CheckBox1->isChecked());
        QCOMPARE(form.CheckBox1->text(), QStringLiteral("OFF"));
        QCOMPARE(form.CheckBox1->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(!serialSwitch->isChecked());
        QCOMPARE(p.link().state().pollCycle, 0);
        QVERIFY(p.serial().findChild<QPushButton *>("OpenRelaisBoxCommunictionPort")->isEnabled());

        // Everything else runs on: the monitor sees the link go, the window and the folder monitor stay.
        QVERIFY(p.runUntil([&] { return p.shownOnMonitorPage("dspConnectionStatus") == "DISCONNECTED"; }, 20000));
        QVERIFY(!p.parts().kvbPage->button("ReadEEPromFromKVB")->isEnabled());
        QVERIFY(!p.serial().statisticsTimerBox()->isChecked());
        QVERIFY(form.Timer1->isActive());
        QVERIFY(form.isVisible());
        QVERIFY(p.parts().folderMonitor->isRunning());
        QCOMPARE(p.env.control.quitCount, 0);

        // Closing stops the folder monitor and ends the program.
        QVERIFY(form.close());
        p.env.clock.advance(form.CloseTimer->interval());
        QVERIFY(!p.parts().folderMonitor->isRunning());
        QCOMPARE(p.env.control.quitCount, 1);
    }

    // The technician pulls the adapter and plugs it in again: the program finds the port on the same path,
    // reopens it and polls on by itself, and values from before the gap are never shown as current. A port
    // the user closed stays closed when its device comes back.
    void returningPortIsReopenedAndPollingResumes()
    {
        QTemporaryDir links;
        const QString link = links.filePath(QStringLiteral("unit-port"));
        const QStringList simArgs{"--baud", "0", "--link", link};
        auto sim = std::make_unique<vc::test::UnitSim>(simArgs);
        QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
        QCOMPARE(sim->command("set info 1 45.3"), QStringLiteral("OK"));
        Program p(1);
        QVERIFY(p.writeSettings("Comport=" + link.toLocal8Bit() + "\r\nVER=1\r\n"));
        p.start();
        TForm1 &form = p.form();
        QVERIFY(p.waitInRealTime([&] { return p.shownOnProcessorInfo("dspWaterInletTemp") == "45.3"; }));

        // Unplugged: the pseudo-terminal and the path to it disappear.
        sim.reset();
        QVERIFY(p.waitInRealTime([&] { return !p.link().isConnected(); }));
        QVERIFY(p.link().isWaitingForPortReturn());
        QVERIFY(p.runUntil([&] { return p.shownOnMonitorPage("dspConnectionStatus") == "DISCONNECTED"; }, 2000));
        QCOMPARE(p.shownOnProcessorInfo("dspWaterInletTemp"), QStringLiteral("-"));
        QVERIFY(!form.CheckBox1->isChecked());

        // Plugged in again, with the unit's room now much colder: no click needed.
        sim = std::make_unique<vc::test::UnitSim>(simArgs);
        QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
        QCOMPARE(sim->command("set info 1 11.1"), QStringLiteral("OK"));
        QVERIFY(p.waitInRealTime([&] { return p.link().isConnected(); }));
        QVERIFY(form.CheckBox1->isChecked());
        QVERIFY2(p.waitInRealTime([&] { return p.shownOnMonitorPage("dspConnectionStatus") == "CONNECTED"; }),
                 qPrintable(p.shownOnMonitorPage("dspConnectionStatus")));
        // Connected before the first listing ends: the old value is not shown meanwhile.
        QVERIFY(p.shownOnProcessorInfo("dspWaterInletTemp") != QStringLiteral("45.3"));
        QVERIFY2(p.waitInRealTime([&] { return p.shownOnProcessorInfo("dspWaterInletTemp") == "11.1"; }),
                 qPrintable(p.shownOnProcessorInfo("dspWaterInletTemp")));
        const QStringList memo = p.serial().comMemo()->toPlainText().split('\n');
        QCOMPARE(memo.filter(QStringLiteral("is back: port reopened")).size(), 1);

        // Closed by the user, then the device goes and comes back: it stays closed.
        p.serial().findChild<QPushButton *>("CloseRelaisBoxCommunictionPort")->click();
        QVERIFY(!p.link().isConnected());
        sim.reset();
        sim = std::make_unique<vc::test::UnitSim>(simArgs);
        QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
        QVERIFY(!p.runUntil([&] { return p.link().isConnected(); }, 3000));
        QVERIFY(!p.link().isWaitingForPortReturn());
    }

    void serialWindowAsksForAPortUntilHidden_data()
    {
        QTest::addColumn<QByteArray>("communication");
        QTest::addColumn<bool>("removeSettingsFile");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("portShown");
        QTest::newRow("no port chosen") << QByteArray("VER=1\r\n") << false << vc::ConnectionStartup::kNoPortMessage
                                        << "NONE SELECTED";
        QTest::newRow("settings file gone")
            << QByteArray("VER=1\r\n") << true << vc::ConnectionStartup::kNoPortMessage << "NONE SELECTED";
        QTest::newRow("port cannot be opened")
            << QByteArray("Comport=/nonexistent/ttyVelocon\r\nVER=1\r\n") << false
            << vc::ConnectionStartup::kCannotOpenMessage << "/nonexistent/ttyVelocon";
    }
    void serialWindowAsksForAPortUntilHidden()
    {
        QFETCH(QByteArray, communication);
        QFETCH(bool, removeSettingsFile);
        QFETCH(QString, message);
        QFETCH(QString, portShown);
        Program p(1);
        QVERIFY(p.writeSettings(communication));
        p.windows.createAll();
        if (removeSettingsFile)
            QVERIFY(QFile::remove(p.env.path("inifiles/setings.ini")));
        p.start();

        TRS232 &serial = p.serial();
        QVERIFY(serial.isVisible());
        QVERIFY(serial.messageMemo()->isVisible());
        QCOMPARE(serial.messageMemo()->toPlainText(), asShown(message));
        QCOMPARE(serial.comMemo()->toPlainText().contains(asShown(message)),
                 message == vc::ConnectionStartup::kCannotOpenMessage);
        QCOMPARE(serial.findChild<QLineEdit *>("dspCurrentComport")->text(), portShown);
        QCOMPARE(p.form().dspCurrentComportUser->text(), portShown);
        if (removeSettingsFile)
            QCOMPARE(p.env.readFile("inifiles/setings.ini"), QByteArray("[Communication]\r\nComport=NONE SELECTED\r\n"));

        // The start-up waits for the user, however long it takes; the event loop runs on.
        p.env.clock.advance(120000);
        QVERIFY(p.parts().startup->isWaitingForSerialWindow());
        QVERIFY(!p.form().Timer1->isActive());
        QVERIFY(!p.parts().folderMonitor->isRunning());

        serial.findChild<QPushButton *>("btnCancel")->click();
        QTRY_VERIFY(p.form().Timer1->isActive());
        QVERIFY(!p.parts().startup->isRunning());
        QVERIFY(serial.messageMemo()->isHidden());
        QVERIFY(p.parts().folderMonitor->isRunning());
        QVERIFY(p.env.dialogs.shown.isEmpty());
    }

    void operatingModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("folderMonitor");
        QTest::addColumn<bool>("databaseEnabled");
        QTest::addColumn<int>("serialWidth");
        const QString computerCaption = vc::computerName() + " " + vc::userName();
        QTest::newRow("customer") << 1 << "Customer mode" << "TForm1" << true << false << 0;
        QTest::newRow("expert") << 2 << "Expert mode" << "TForm1" << true << false << 501;
        QTest::newRow("developer") << 3 << "Welcome developper" << "TForm1" << true << false << 800;
        QTest::newRow("production with database") << 9 << "Welcome production" << "TProductie" << true << true << 800;
        QTest::newRow("production bare") << 12 << "Welcome production" << "TProductie" << true << false << 800;
        QTest::newRow("booster station") << 13 << computerCaption << "TKVBProdForm" << false << false << 0;
        QTest::newRow("controller station") << 14 << computerCaption << "TOMXC002ProdForm" << false << false << 0;
        QTest::newRow("activator station") << 15 << computerCaption << "TP2MasterProdForm" << false << true << 0;
        QTest::newRow("booster service") << 20 << "KVB mode" << "TForm1" << true << false << 0;
        QTest::newRow("unknown mode") << 7 << computerCaption << "TForm1" << true << false << 0;
    }
    void operatingModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(QString, window);
        QFETCH(bool, folderMonitor);
        QFETCH(bool, databaseEnabled);
        QFETCH(int, serialWidth);
        Program p(mode);
        QVERIFY(p.writeSettings("VER=1\r\n"));
        p.windows.createAll();
        const int designedSerialWidth = p.serial().width();
        p.start();
        // No port chosen: the user leaves the serial window with Cancel.
        QVERIFY(p.serial().isVisible());
        p.serial().findChild<QPushButton *>("btnCancel")->click();
        QTRY_VERIFY(!p.parts().startup->isRunning());

        QCOMPARE(p.visibleWindows(), QStringList({window}));
        QCOMPARE(p.form().windowTitle(), caption);
        QCOMPARE(p.parts().folderMonitor->isRunning(), folderMonitor);
        QCOMPARE(p.form().context().databaseEnabled, databaseEnabled);
        QCOMPARE(p.serial().width(), serialWidth ? serialWidth : designedSerialWidth);
        QCOMPARE(p.form().PageControl2->tabText(0), mode == 20 ? QStringLiteral("KVBC.11") : QStringLiteral("OMXC.001"));
        QVERIFY(p.form().Timer1->isActive());
        QVERIFY(p.env.dialogs.shown.isEmpty());
    }

    // The production modes start on the production window with their presets; 9 and 10 open the order
    // database and show the design-time lookup in the query window, 11 and 12 never touch it. Closing the
    // production window ends the program.
    void productionLineStartUp_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<bool>("enkelConfig");
        QTest::addColumn<bool>("toAuto");
        QTest::addColumn<bool>("orderEntry");
        QTest::addColumn<bool>("database");
        QTest::newRow("9: line with database") << 9 << true << false << true << true << true;
        QTest::newRow("10: configure with database") << 10 << false << true << true << true << true;
        QTest::newRow("11: configure without database") << 11 << false << true << true << true << false;
        QTest::newRow("12: bare line") << 12 << false << false << false << false << false;
    }
    void productionLineStartUp()
    {
        QFETCH(int, mode);
        QFETCH(bool, autoMode);
        QFETCH(bool, enkelConfig);
        QFETCH(bool, toAuto);
        QFETCH(bool, orderEntry);
        QFETCH(bool, database);
        Program p(mode);
        QVERIFY(p.writeSettings("VER=1\r\n"));
        for (const char *name : {"Toestellen.ini", "Language.ini", "production.sql"})
            QVERIFY(QFile::copy(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + QLatin1String(name),
                                p.env.path(QStringLiteral("inifiles/") + QLatin1String(name))));
        p.start();
        p.serial().findChild<QPushButton *>("btnCancel")->click();
        QTRY_VERIFY(!p.parts().startup->isRunning());

        auto *production = qobject_cast<vc::TProductie *>(p.windows.productionWindow());
        QVERIFY(production);
        QCOMPARE(p.visibleWindows(), QStringList{"TProductie"});
        QVERIFY(production->Timer1->isActive());
        QCOMPARE(production->PageControl1->currentIndex(), 0);
        QVERIFY(!production->PageControl1->isTabVisible(production->otherPageIndex()));
        QCOMPARE(production->start->CheckBox1->isChecked(), autoMode);
        QCOMPARE(production->start->EnkelConfig->isChecked(), enkelConfig);
        QCOMPARE(production->start->TOAuto->isChecked(), toAuto);
        QCOMPARE(production->start->OrderNr->isVisible(), orderEntry);
        QCOMPARE(production->start->TONummer->isVisible(), orderEntry);
        // The shipped device-type file and language are in force.
        QVERIFY(production->codeTables().findExpertCode(QStringLiteral("MXC.DV22")));
        QCOMPARE(production->start->Label2->text(), QStringLiteral("Scan het productie ordernummer"));

        auto *query = qobject_cast<vc::TMTO *>(p.windows.window("TMTO"));
        QVERIFY(query);
        if (database) {
            QTRY_COMPARE(query->DBGrid1->rowCount(), 1);
            QCOMPARE(query->DBGrid1->item(0, 0)->text(), QStringLiteral("1200"));
            QCOMPARE(query->query().lookupsRun(), 1);
        } else {
            QCOMPARE(query->DBGrid1->rowCount(), 0);
            QCOMPARE(query->query().lookupsRun(), 0);
            QVERIFY(!QFile::exists(p.env.path("inifiles/production.db")));
        }
        QVERIFY(!query->isVisible());
        QVERIFY(vc::PromptService::instance().openPrompts().isEmpty());

        // "Statistiek" (on the page the line does not show) opens the statistics window.
        production->other->BitBtn30->click();
        auto *statistics = qobject_cast<vc::stats::TStatistiek *>(p.windows.window("TStatistiek"));
        QVERIFY(statistics->isVisible());
        // Without the database it lists, and its dashboard reads, the records this line writes: those of
        // ProductionLogfileDir, not of the start folder.
        if (!database) {
            const QString records = QDir::cleanPath(p.env.path("ProductionLogfileDir"));
            QCOMPARE(QDir::cleanPath(statistics->folder()), records);
            QCOMPARE(QDir::cleanPath(statistics->dashboard()->source()->recordFolder()), records);
        }
        // The line lead opens it from the production window with Ctrl+Shift+S.
        statistics->hide();
        production->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(production));
        QTest::keyClick(production, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(statistics->isVisible());

        QCOMPARE(p.env.control.quitCount, 0);
        QVERIFY(production->close());
        p.env.clock.advance(500);
        QCOMPARE(p.env.control.quitCount, 1);
    }

    void boosterServiceOffersOnlyTheBoosterPage()
    {
        Program p(20);
        QVERIFY(p.writeSettings("Comport=/nonexistent/ttyVelocon\r\nVER=1\r\n"));
        p.start();

        QTabWidget *settings = p.form().PageControl1;
        QCOMPARE(settings->currentWidget(), p.form().SettingsKVB);
        for (int i = 0; i < settings->count(); ++i)
            QCOMPARE(settings->isTabVisible(i), settings->widget(i) == p.form().SettingsKVB);
        QCOMPARE(p.form().windowIcon().pixmap(32).toImage(), vc::artwork::boosterIcon().pixmap(32).toImage());

        const vc::DeviceState &state = p.link().state();
        for (int address : {0, 1, 128, 254}) {
            const auto &present = state.units[size_t(address)].paramPresent;
            QCOMPARE(int(std::count(present.begin(), present.end(), 1)), 36);
            for (int index : {0, 15, 74, 78, 84, 98, 105, 132, 140})
                QCOMPARE(present[size_t(index)], quint8(1));
            for (int index : {16, 73, 97, 106, 131, 141, 999})
                QCOMPARE(present[size_t(index)], quint8(0));
        }
    }

    // A logger capture goes through the serial thread object and the decoder like received frames; each
    // listing end shows "READINGFILE" on the monitor page and writes a day-file line of what was decoded.
    void replayOfACaptureThroughTheRunningProgram()
    {
        Program p(1);
        QVERIFY(p.writeSettings("VER=1\r\n"));
        p.windows.createAll();
        auto *progress = qobject_cast<TProgressForm *>(p.windows.window("TProgressForm"));
        QVERIFY(progress);
        vc::LogfilesPage *logs = p.parts().logfiles;
        QCOMPARE(progress->replay(), &logs->replay());
        QCOMPARE(p.form().LogFileListBox, logs->LogFileListBox);

        auto inf = [](int index, const QByteArray &value) {
            return vc::frame::wrap("00999PCU001PCU999ZINF" + QByteArray::number(index).rightJustified(3, '0') + value);
        };
        const QByteArray capture = "remote logger\r\n" + inf(3, "21.5") + "\r\n" + inf(99, "0") + "\r\n";
        QVERIFY(p.env.writeFile("capture.log", capture));
        p.env.dialogs.fileAnswers = QStringList{p.env.path("capture.log")};
        QCoro::waitFor(logs->Button1Click());

        QCOMPARE(p.shownOnMonitorPage("dspConnectionStatus"), QStringLiteral("READINGFILE"));
        QCOMPARE(p.parts().monitor->connectionStatusText(), QStringLiteral("READINGFILE"));
        const QString dayFile = "logfiles/Day_000_Velocon_RemoteLogger_Logdata.xls";
        const QList<QByteArray> lines = p.env.readFile(dayFile).split('\r');
        QVERIFY2(lines.size() >= 2, qPrintable(dayFile));
        QVERIFY(lines[0].startsWith("Date\tTime\t"));
        QVERIFY(lines[1].startsWith("Day_000\t00:00:10\t"));
        const int roomColumn = lines[0].split('\t').indexOf("RoomTemp");
        QVERIFY(roomColumn > 1);
        QCOMPARE(lines[1].split('\t').value(roomColumn), QByteArray("21.5"));
        QVERIFY(p.form().LogFileListBox->fileNames().contains("Day_000_Velocon_RemoteLogger_Logdata.xls"));
    }
};

QTEST_MAIN(TestWholeProgram)
#include "tst_wholeprogram.moc"

// The whole program against the unit simulator on a pseudo-terminal, driven through its windows' buttons:
// the board stations in modes 13 and 14 (a board from Start through its self-test to PASS, with its record
// and label), the activator-unit station in mode 15 (order lookup in the sample database, supply on, a run
// to the connected step, STOP with the FAIL window), and the UID tool opened by "RF" in customer mode.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/ConnectionStartup.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "labels/LabelPrinting.h"
#include "link/LinkSession.h"
#include "monitor/LiveMonitor.h"
#include "production/db/OrderQuery.h"
#include "production/ui/TMTO.h"
#include "production/ui/TResultWindow.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/BoardStationForm.h"
#include "stations/ui/TP2MasterProdForm.h"
#include "stations/ui/TUID.h"
#include "support/AppTestEnvironment.h"
#include "support/UnitSim.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

class Program
{
public:
    Program(int mode, const vc::test::UnitSim &sim) : windows(mode)
    {
        vc::wireSubsystems(windows);
        ok = env.writeFile(QStringLiteral("inifiles/setings.ini"),
                           "[Communication]\r\nComport=" + sim.portPath().toLatin1() + "\r\nVER=1\r\n");
        for (const char *name : {"ACTUNITS.ini", "production.sql", "Toestellen.ini"})
            ok = ok && QFile::copy(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + QLatin1String(name),
                                   env.path(QStringLiteral("inifiles/") + QLatin1String(name)));
    }
    void start()
    {
        windows.createAll();
        windows.mainWindow()->show();
        env.clock.advance(windows.mainWindow()->StartupTimer->interval());
    }
    // The simulator and the database answer in real time; the program clock moves on in small steps meanwhile.
    bool runUntil(const std::function<bool()> &done, int programMs)
    {
        for (int t = 0; t < programMs && !done(); t += 20) {
            env.clock.advance(20);
            QTest::qWait(2);
        }
        return done();
    }
    // A wait on the simulator, which answers in real time however busy the machine is: the program clock
    // follows the real one, so no time limit of the program runs out before the unit could have answered.
    bool waitInRealTime(const std::function<bool()> &done, int limitMs = 90000)
    {
        return env.runInRealTime(done, limitMs);
    }
    vc::LinkSession &link() const { return windows.mainWindow()->link(); }

    bool ok = false;
    AppTestEnvironment env;
    vc::AppWindows windows;
};

} // namespace

class TestStationProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The sample device-type file's station sections expect the simulator's firmware 1.2 on line 1.
    void boardStationThroughItsButtons_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("controller board") << 14 << "TOMXC002ProdForm" << QStringList{};
        QTest::newRow("booster board") << 13 << "TKVBProdForm"
                                       << QStringList{"--device-type", "9", "--mode-switch", "0"};
    }
    void boardStationThroughItsButtons()
    {
        QFETCH(int, mode);
        QFETCH(QString, window);
        QFETCH(QStringList, simArgs);
        vc::test::UnitSim sim(QStringList{"--baud", "0", "--uid-broadcast", "0", "--selftest-interval", "100"}
                              + simArgs);
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(mode, sim);
        QVERIFY(p.ok);
        p.start();
        QVERIFY(p.runUntil([&] { return !vc::AppSubsystems::of(p.windows.mainWindow())->startup->isRunning(); },
                           5000));

        auto *station = qobject_cast<vc::BoardStationForm *>(p.windows.window(window));
        QVERIFY(station);
        QVERIFY(station->isVisible());
        QVERIFY(!p.windows.mainWindow()->isVisible());
        QVERIFY(station->windowTitle().endsWith(u"production line nr : 1"));

        // A board passes once its label is out: the station prints into a file here.
        auto *printer = dynamic_cast<vc::PrinterOutput *>(&station->labelOutput());
        QVERIFY(printer);
        const QString labelFile = p.env.path(QStringLiteral("label.pdf"));
        printer->printer().setOutputFormat(QPrinter::PdfFormat);
        printer->printer().setOutputFileName(labelFile);

        station->btnStart->click();
        QVERIFY(!station->btnStart->isEnabled());
        QVERIFY(p.waitInRealTime([&] { return station->PCTestNr->currentIndex() == station->profile().writeStep; }));
        QCOMPARE(station->dspConnectionStatus->text(), QStringLiteral("CONNECTED"));
        auto *pass = qobject_cast<vc::TResultWindow *>(p.windows.window("TPASS"));
        QVERIFY(p.waitInRealTime([&] { return pass->isVisible(); }));
        QCOMPARE(station->run().testStep(), vc::BoardStationRun::kPassed);
        QVERIFY(station->LogData->toPlainText().endsWith(u"TEST OK"));
        QCOMPARE(station->Memo1->toPlainText(), QStringLiteral("TEST OK"));
        QCOMPARE(station->dspVersionInfo->text(), QStringLiteral("1.2"));
        const QString serial = station->dspProductSnr->text();
        QCOMPARE(serial.size(), 16);
        QVERIFY(serial.startsWith(u"01"));
        QVERIFY(QFile::exists(p.env.path(QStringLiteral("ProductionLogfileDir/%1_%2.txt")
                                             .arg(serial, station->profile().productCode))));
        QCOMPARE(sim.command(QStringLiteral("get eeprom 246")), QStringLiteral("EEPROM 246 1"));
        QVERIFY(QFileInfo(labelFile).size() > 0);
        QVERIFY(station->btnStart->isEnabled());
        pass->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return !pass->isVisible(); }, 1000));

        // Closing the station ends the program.
        QCOMPARE(p.env.control.quitCount, 0);
        QVERIFY(station->close());
        p.env.clock.advance(500);
        QCOMPARE(p.env.control.quitCount, 1);
    }

    void activatorStationThroughItsButtons()
    {
        vc::test::UnitSim sim({"--baud", "0", "--activator", "--uid-broadcast", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(15, sim);
        QVERIFY(p.ok);
        p.start();
        QVERIFY(p.runUntil([&] { return !vc::AppSubsystems::of(p.windows.mainWindow())->startup->isRunning(); },
                           5000));

        auto *station = qobject_cast<vc::TP2MasterProdForm *>(p.windows.window("TP2MasterProdForm"));
        QVERIFY(station);
        QVERIFY(station->isVisible());
        QVERIFY(!p.windows.mainWindow()->isVisible());
        QCOMPARE(station->PCTestNr->currentIndex(), 0);
        QCOMPARE(station->unitTypeButtons[3]->text(), QStringLiteral("ACT-24"));

        // The order's unit type from the sample database, through the query window.
        station->OrderNr->setText(QStringLiteral("0010230394400701"));
        QTest::keyClick(station->OrderNr, Qt::Key_Return);
        QVERIFY(p.runUntil([&] { return station->ConfigCode->text() == u"ACT-24"; }, 10000));
        auto *query = qobject_cast<vc::TMTO *>(p.windows.window("TMTO"));
        QCOMPARE(query->query().lookupsRun(), 1);
        QVERIFY(!query->isVisible());

        station->Start->click();
        QVERIFY(p.runUntil([&] { return sim.state("activator") == u"on"; }, 3000));
        QCOMPARE(sim.command("activator off"), QStringLiteral("OK"));

        station->btnStart->click();
        QVERIFY(!station->btnStart->isEnabled());
        QVERIFY(p.runUntil([&] { return station->PCTestNr->currentIndex() == 1; }, 500));
        p.runUntil([] { return false; }, 2000);
        // The test time counts from Start, shown at the last 100 ms step.
        const double shown = station->testTime->text().toDouble();
        QVERIFY2(shown >= 1.9 && shown <= 2.1, qPrintable(station->testTime->text()));
        station->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return station->PCTestNr->currentIndex() == 2; }, 500));
        QVERIFY(p.runUntil([&] { return sim.state("activator") == u"on"; }, 3000));

        // STOP: FAIL window, supply off, Start again.
        station->BitBtn19->click();
        auto *fail = qobject_cast<vc::TResultWindow *>(p.windows.window("TFAILFORM"));
        QVERIFY(p.runUntil([&] { return fail->isVisible(); }, 1000));
        QVERIFY(p.runUntil([&] { return sim.state("activator") == u"off"; }, 3000));
        QVERIFY(station->btnStart->isEnabled());
        fail->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return !fail->isVisible(); }, 1000));

        // Closing the station ends the program.
        QCOMPARE(p.env.control.quitCount, 0);
        QVERIFY(station->close());
        p.env.clock.advance(500);
        QCOMPARE(p.env.control.quitCount, 1);
    }

    void uidToolCouplesTheUnit()
    {
        vc::test::UnitSim sim({"--baud", "0", "--uid-broadcast", "0"});
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Program p(1, sim);
        QVERIFY(p.ok);
        p.start();
        vc::AppSubsystems *parts = vc::AppSubsystems::of(p.windows.mainWindow());
        QVERIFY(p.runUntil([&] { return !parts->startup->isRunning(); }, 5000));

        auto *tuid = qobject_cast<vc::TUID *>(p.windows.window("TUID"));
        QVERIFY(tuid);
        QCOMPARE(tuid->devCoupled->text(), QStringLiteral("N/A"));
        // "RF" before the unit said who it is does nothing.
        parts->monitor->rfButton()->click();
        QVERIFY(!tuid->isVisible());

        // The identity answer and a whole listing, as the poller gets them.
        p.link().serial().SendFrame(QStringLiteral("<PCU999MXC999ZUID>"));
        QVERIFY(p.runUntil([&] { return p.link().state().uid.size() == 16 && p.link().state().infDone; }, 15000));
        QVERIFY(p.runUntil([&] { return tuid->devCoupled->text() == u"0"; }, 3000));
        parts->monitor->rfButton()->click();
        QVERIFY(tuid->isVisible());
        QCOMPARE(tuid->dspUID->text(), QStringLiteral("0A1B2C3D4E5F0001"));

        tuid->nSiteNr->setValue(127);
        tuid->nGroupNr->setCurrentText(QStringLiteral("Y"));
        tuid->nIDNr->setValue(1);
        tuid->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return sim.state("rf-coupled") == u"1"; }, 3000));
        // The poller shows what the unit now says.
        QVERIFY(p.runUntil([&] { return tuid->devCoupled->text() == u"1"; }, 8000));
        QVERIFY(p.link().communicationSwitch());
        QVERIFY(!p.windows.messageWindow()->isVisible());
    }
};

QTEST_MAIN(TestStationProgram)
#include "tst_stationprogram.moc"

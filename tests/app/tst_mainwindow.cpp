// The main window: its creation (folders, file lists, version information, first run and normal start),
// closing, resizing and the tools of the "Other" and "Logfiles" pages.

#include "app/AppWindows.h"
#include "app/TForm1.h"
#include "common/BuildInfo.h"
#include "common/FileListBox.h"
#include "link/LinkSession.h"
#include "support/AppTestEnvironment.h"
#include "support/UnitSim.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Exercises the main window inside a test environment that holds the program's folder, records
// dialogs, desktop requests and quit requests, and moves the clock by hand. Files, scripted
// answers and hooks are prepared first, because FormCreate reads, asks and calls them while it
// runs. Some tests call FormCreate on a lone form; others let AppWindows::createAll build the full
// set when the serial, production or station windows take part. The settings version decides
// whether creation ends as a first run or goes on to the connection start-up timer.
const QByteArray kFirstRunSettings = "[Communication]\r\nVER=1\r\nAUTOREADEEPROM=0\r\n";
// Looked up among the recorded dialogs, so it has to follow the program's own wording.
const QString kUpgradeQuestion =
    QStringLiteral("Automatic upgrade FAILED!\nDo you want the software to look on the webiste of ORVO?");

// Names are sorted with case taken into account, so upper-case letters come before lower-case
// ones: ProductionLogfileDir stands ahead of inifiles. Plain files are left out.
QStringList foldersIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Blank lines are kept, so an index into the result is the line's number in the memo. An empty
// memo gives one empty string, not an empty list.
QStringList memoLines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstRunInAnEmptyFolder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("folders");
        // Both lists are in the order foldersIn returns. Of these modes only 9 and 10 get
        // ProductionLogfileDir; mode 11 also only configures, but without the database, and gets
        // five folders.
        const QStringList five{"000_TONUMMERS", "inifiles", "logfiles", "settings", "usermanuals"};
        const QStringList six{"000_TONUMMERS", "ProductionLogfileDir", "inifiles", "logfiles", "settings",
                              "usermanuals"};
        QTest::newRow("customer") << 1 << five;
        QTest::newRow("production with database") << 9 << six;
        QTest::newRow("configure only with database") << 10 << six;
        QTest::newRow("configure only without database") << 11 << five;
        QTest::newRow("booster station") << 13 << five;
        QTest::newRow("booster service") << 20 << five;
    }
    void firstRunInAnEmptyFolder()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, folders);
        AppTestEnvironment env;
        // The upgrade question comes up inside FormCreate, so its answer has to be waiting before
        // that call.
        env.dialogs.answers = {vc::Dialogs::No};

        TForm1 form(mode);
        int profileWrites = 0;
        form.hooks.writeStandardProfile = [&](const QString &) { ++profileWrites; };
        form.FormCreate();

        QCOMPARE(foldersIn(env.folder()), folders);
        // The file is compared byte for byte, so the order of the keys and the CR LF line ends
        // count too.
        QCOMPARE(env.readFile("inifiles/setings.ini"), kFirstRunSettings);
        // The context keeps the version found at the start, which was none, although the file now
        // says 1. The next start reads that 1 and takes the normal path.
        QCOMPARE(form.context().settingsVersion, 0);
        // The upgrade check ran (no updater here, so it asked), then the program was told to end.
        QVERIFY(env.dialogs.wasShown(kUpgradeQuestion));
        // The environment counts quit requests instead of ending the process, so the form can
        // still be examined afterwards.
        QCOMPARE(env.control.quitCount, 1);
        QVERIFY(!form.StartupTimer->isActive());
        // A first run stops before the standard profile is written; a normal start writes it once.
        QCOMPARE(profileWrites, 0);
        // The form was never shown, so isVisible would be false whatever the button's state.
        // isHidden looks at the button's own flag.
        QVERIFY(!form.UpgradeButton->isHidden());
    }

    // Where the settings file cannot be written, ending after the first run would make every start a first
    // start. The program says which file and runs on with the defaults.
    void settingsFileThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("obstacle"); // a folder in the way of the file, or a file in the way of its folder
        // The closing slash tells the test what to build: with it a folder is made at that path,
        // without it a plain file.
        QTest::newRow("settings file is a folder") << "inifiles/setings.ini/";
        QTest::newRow("ini folder is a file") << "inifiles";
    }
    void settingsFileThatCannotBeWritten()
    {
        QFETCH(QString, obstacle);
        AppTestEnvironment env;
        if (obstacle.endsWith('/'))
            QVERIFY(QDir().mkpath(env.path(obstacle)));
        else
            QVERIFY(env.writeFile(obstacle, "not a folder"));

        TForm1 form(1);
        int profileWrites = 0;
        form.hooks.writeStandardProfile = [&](const QString &) { ++profileWrites; };
        form.FormCreate();

        // This is the only dialog, so the upgrade question of a first run is not asked here.
        QCOMPARE(env.dialogs.shown.size(), 1);
        QCOMPARE(env.dialogs.shown[0].caption, QString("Attention!"));
        // Only the start and the end are checked; whatever stands between the path and the last
        // sentence is left open. The path is expected with the platform's own separators, which
        // are backslashes on Windows.
        const QString text = env.dialogs.shown[0].text;
        QVERIFY2(text.startsWith("The settings file cannot be written:\n"
                                 + QDir::toNativeSeparators(env.path("inifiles/setings.ini")) + "\n"),
                 qPrintable(text));
        QVERIFY2(text.endsWith("\nThe program runs with default settings; changes to them are not kept."),
                 qPrintable(text));
        QCOMPARE(env.control.quitCount, 0);
        // The form counts as having version 1 although no such value could be stored. That takes
        // it down the normal path: the timer is armed and the profile is written once.
        QCOMPARE(form.context().settingsVersion, 1);
        QVERIFY(form.StartupTimer->isActive());
        QCOMPARE(profileWrites, 1);
    }

    // Zero, a missing key, an empty value and a word all count as no version, so each row must end
    // like a start in an empty folder.
    void unusableVersionCountsAsFirstRun_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("version 0") << QByteArray("[Communication]\r\nVER=0\r\n");
        QTest::newRow("no version key") << QByteArray("[Communication]\r\nComport=COM3\r\n");
        QTest::newRow("empty version") << QByteArray("[Communication]\r\nVER=\r\n");
        QTest::newRow("not a number") << QByteArray("[Communication]\r\nVER=one\r\n");
    }
    void unusableVersionCountsAsFirstRun()
    {
        QFETCH(QByteArray, settings);
        AppTestEnvironment env;
        QVERIFY(env.writeFile("inifiles/setings.ini", settings));

        TForm1 form(1);
        form.FormCreate();

        QCOMPARE(env.control.quitCount, 1);
        const QByteArray written = env.readFile("inifiles/setings.ini");
        // The line breaks on both sides tie the match to a whole line: VER=10 or a longer key
        // ending in VER=1 would not pass.
        QVERIFY(written.contains("\r\nVER=1\r\n"));
        QVERIFY(written.contains("\r\nAUTOREADEEPROM=0\r\n"));
        // Everything else in the file stays as it was.
        if (settings.contains("Comport"))
            QVERIFY(written.contains("Comport=COM3\r\n"));
    }

    void normalStart()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        // Kept to prove that a normal start leaves the settings file untouched, byte for byte.
        const QByteArray before = env.readFile("inifiles/setings.ini");

        TForm1 form(1);
        QStringList calls;
        // Each hook adds to one shared list, so the list shows the order of the calls as well as
        // their number and folder argument.
        form.hooks.writeStandardProfile = [&](const QString &dir) { calls << "profile " + dir; };
        form.hooks.hideSensorPictures = [&] { calls << "hide sensors"; };
        form.hooks.loadDefaultSettingsTable = [&](const QString &dir) { calls << "table " + dir; };
        form.hooks.connectionStartup = [&] { calls << "startup"; };
        // Starts on another page so that the return to page 0 can be seen; from page 0 the later
        // check would prove nothing.
        form.PageControl2->setCurrentIndex(3);

        form.FormCreate();

        const QString settingsDir = env.folder() + "settings/";
        // The profile is written before the settings table is loaded from the same folder. The
        // connection start-up is missing here because it waits for the timer.
        QCOMPARE(calls, QStringList({"profile " + settingsDir, "hide sensors", "table " + settingsDir}));
        QCOMPARE(form.context().settingsVersion, 1);
        QCOMPARE(form.PageControl2->currentIndex(), 0);
        QVERIFY(env.dialogs.shown.isEmpty());
        QCOMPARE(env.control.quitCount, 0);
        QCOMPARE(env.readFile("inifiles/setings.ini"), before);

        // The connection start-up follows half a second later, once.
        QVERIFY(form.StartupTimer->isActive());
        // At 499 ms the three calls from creation are still the only ones; the next millisecond
        // reaches 500 and adds the fourth.
        env.clock.advance(499);
        QCOMPARE(calls.size(), 3);
        env.clock.advance(1);
        QCOMPARE(calls.last(), QStringLiteral("startup"));
        // A repeating half-second timer would fire ten more times in these 5000 ms, so a count of
        // one shows that it fires once.
        env.clock.advance(5000);
        QCOMPARE(calls.count("startup"), 1);
    }

    void versionInformationAndCaption()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        TForm1 form(1);
        form.FormCreate();

        const QStringList lines = memoLines(form.VersionInfo);
        // The lines below are addressed by position, so a line added or removed in the version
        // text shifts the indexes as well as this count.
        QCOMPARE(lines.size(), 22);
        QCOMPARE(lines[0], "ProductName : " + QString(vc::build::productName));
        QCOMPARE(lines[1], "FileVersion : " + QString(vc::build::fileVersion));
        QCOMPARE(lines[2], "CompanyName : " + QString(vc::build::companyName));
        QCOMPARE(lines[3], "Comments : " + QString(vc::build::comments));
        QCOMPARE(lines[7], "Computername : " + vc::computerName());
        // The extra blanks put this colon under the one in the line above: both labels take 13
        // characters before it.
        QCOMPARE(lines[8], "Username     : " + vc::userName());
        QCOMPARE(lines[12], QStringLiteral("Version 1.0.0.66 : (2016-09-12)"));
        QCOMPARE(lines[21], QStringLiteral("------------------------------"));
        QVERIFY(!vc::userName().isEmpty());
        QCOMPARE(form.windowTitle(), vc::computerName() + " " + vc::userName());

        // From here on numbers are written with a decimal point.
        QCOMPARE(QLocale().toString(1.5, 'f', 1), QStringLiteral("1.5"));
    }

    void fileLists()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        // The mix of endings shows that case does not matter (old.XLS and lower.dbi are listed)
        // and that other types are left out (notes.txt, readme.doc, profile.ini). The files exist
        // before FormCreate fills the lists.
        for (const char *file : {"logfiles/2016_12_13_Velocon_Logdata.xls", "logfiles/old.XLS", "logfiles/notes.txt",
                                 "usermanuals/KVB.pdf", "usermanuals/readme.doc", "settings/Booster.DBI",
                                 "settings/lower.dbi", "settings/profile.ini"})
            QVERIFY(env.writeFile(file, "x"));

        TForm1 form(1);
        form.FormCreate();
        QCOMPARE(form.LogFileListBox->fileNames(), QStringList({"2016_12_13_Velocon_Logdata.xls", "old.XLS"}));
        QCOMPARE(form.UserManualListBox->fileNames(), QStringList({"KVB.pdf"}));
        QCOMPARE(form.SettingsFileListBoxKVB->fileNames(), QStringList({"Booster.DBI", "lower.dbi"}));

        // The folder monitor's refresh request re-reads the log files and the settings tables.
        QVERIFY(env.writeFile("logfiles/new.xls", "x"));
        QVERIFY(env.writeFile("settings/new.DBI", "x"));
        QFile::remove(env.path("settings/lower.dbi"));
        // Called by name, as a queued or cross-thread request would be; that works only while the
        // method is known to Qt's meta-object system. In the same thread it runs at once, so the
        // lists are current on the next line.
        QVERIFY(QMetaObject::invokeMethod(&form, "refreshFileLists"));
        QVERIFY(form.LogFileListBox->fileNames().contains("new.xls"));
        // The full comparison covers both directions: the new table has appeared and the deleted
        // one is gone.
        QCOMPARE(form.SettingsFileListBoxKVB->fileNames(), QStringList({"Booster.DBI", "new.DBI"}));
    }

    void subsystemPagesBringTheirOwnFileLists()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        QVERIFY(env.writeFile("logfiles/a.xls", "x"));
        QVERIFY(env.writeFile("settings/A.DBI", "x"));

        TForm1 form(1);
        // The pages start without a parent and are handed over before FormCreate, so creation
        // fills their lists rather than the ones they replace. Once placed inside the form, they
        // are deleted with it.
        auto *logPage = new QWidget;
        auto *logList = new vc::FileListBox(logPage);
        auto *browse = new QPushButton("Browse", logPage);
        browse->setObjectName("btnBrouwse");
        auto *kvbPage = new QWidget;
        auto *tableList = new vc::FileListBox(kvbPage);
        form.useLogfilesPage(logPage, logList, browse);
        form.useKvbSettingsPage(kvbPage, tableList);
        form.FormCreate();

        // The frame's own lists are gone; the pages' lists show the folders and follow refresh requests.
        QCOMPARE(form.findChildren<vc::FileListBox *>().size(), 3); // with the manuals list
        QCOMPARE(form.LogFileListBox, logList);
        QCOMPARE(form.btnBrouwse, browse);
        QCOMPARE(form.SettingsFileListBoxKVB, tableList);
        QVERIFY(logPage->isAncestorOf(logList) && form.PanelLogging->isAncestorOf(logPage));
        QVERIFY(form.SettingsKVB->isAncestorOf(kvbPage));
        QCOMPARE(logList->fileNames(), QStringList({"a.xls"}));
        QCOMPARE(tableList->fileNames(), QStringList({"A.DBI"}));
        QVERIFY(env.writeFile("logfiles/b.xls", "x"));
        QVERIFY(env.writeFile("settings/b.dbi", "x"));
        form.refreshFileLists();
        QCOMPARE(logList->fileNames(), QStringList({"a.xls", "b.xls"}));
        QCOMPARE(tableList->fileNames(), QStringList({"A.DBI", "b.dbi"}));
    }

    void closingStopsEverythingThenEnds()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        // Provides the port that is opened below, so it must be running before the form connects.
        vc::test::UnitSim sim;
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));

        QStringList calls;
        vc::AppWindows windows(1);
        // Runs during createAll, so the stop hooks are in place long before the window is closed.
        windows.prepareMainWindow = [&](TForm1 &form) {
            form.hooks.stopLogImport = [&] { calls << "log import"; };
            form.hooks.stopFolderMonitor = [&] { calls << "folder monitor"; };
        };
        windows.createAll();
        TForm1 &form = *windows.mainWindow();

        // A port is open; the main window shows it.
        vc::LinkSession::PortChoice choice = form.link().portChoice();
        // Only the port is changed; the other choices keep the values the link already had.
        choice.port = sim.portPath();
        form.link().setPortChoice(choice);
        form.OpenRelaisBoxCommunictionPortClick();
        QVERIFY(form.link().isConnected());
        QCOMPARE(form.comEdit->text(), QStringLiteral("Connected"));
        QCOMPARE(form.dspCurrentComportUser->text(), sim.portPath());

        windows.serialWindow()->show();
        form.show();
        // The close is accepted at once and hides the serial window, but the real shutdown waits
        // for CloseTimer. The form must therefore stay alive after it is closed.
        QVERIFY(form.close());
        QVERIFY(!windows.serialWindow()->isVisible());
        env.clock.advance(499);
        // For 499 ms nothing has been stopped and the port is still open.
        QVERIFY(calls.isEmpty());
        QVERIFY(form.link().isConnected());

        env.clock.advance(1);
        // At 500 ms the log import stops first, then the folder monitor. By the end of the same
        // clock step the port is closed and the quit request made.
        QCOMPARE(calls, QStringList({"log import", "folder monitor"}));
        QVERIFY(!form.link().isConnected());
        QCOMPARE(form.comEdit->text(), QStringLiteral("Not connected"));
        QCOMPARE(env.control.quitCount, 1);
        // The timer has stopped itself, so the shutdown does not run a second time.
        QVERIFY(!form.CloseTimer->isActive());
    }

    void deviceManager()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        windows.createAll();
        TForm1 &form = *windows.mainWindow();
        windows.serialWindow()->show();

        // The request is recorded even when the desktop cannot fulfil it; the flag decides whether
        // the user gets the message.
        env.desktop.hasDeviceManager = false;
        form.btnOpenWindowsDeviceManagement->click();
        QVERIFY(!windows.serialWindow()->isVisible());
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenDeviceManager));
        QCOMPARE(env.dialogs.shown.size(), 1);
        QCOMPARE(env.dialogs.shown[0].text, QStringLiteral("This system has no device manager to open."));

        env.desktop.hasDeviceManager = true;
        form.btnOpenWindowsDeviceManagement->click();
        // Still one: when the device manager opens, no message is added.
        QCOMPARE(env.dialogs.shown.size(), 1);
    }

    void serialWindowToolsUseTheDesktop()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        windows.createAll();
        QWidget *serial = windows.serialWindow();

        // Found by object name, so a renamed button has to be followed here.
        serial->findChild<QPushButton *>("BitBtn3")->click();
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenInTextEditor, env.path("inifiles/setings.ini")));
        serial->findChild<QPushButton *>("BitBtn2")->click();
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenDeviceManager));
        // The flag is not set in this test, so the message relies on the environment starting
        // without a device manager.
        QVERIFY(env.dialogs.wasShown("This system has no device manager to open."));
    }

    void settingsFileAndLogFolder()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        TForm1 form(1);
        form.FormCreate();

        form.BitBtn3->click();
        form.btnBrouwse->click();
        // One request per click, so neither button triggers anything besides its own action.
        QCOMPARE(env.desktop.requests.size(), 2);
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenInTextEditor, env.path("inifiles/setings.ini")));
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenFolder, env.path("logfiles/")));
    }

    void manuals()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        QVERIFY(env.writeFile("usermanuals/A.pdf", "x"));
        QVERIFY(env.writeFile("usermanuals/B.pdf", "x"));
        TForm1 form(1);
        form.FormCreate();

        // No row is current after creation, so the first click has nothing to open: it shows the
        // message and makes no request.
        form.btnOpenUsermanual->click();
        QCOMPARE(env.dialogs.shown.size(), 1);
        QCOMPARE(env.dialogs.shown[0].caption, QStringLiteral("Attention!!!"));
        QCOMPARE(env.dialogs.shown[0].text, QStringLiteral("No manual selected!\nFirst select a manual!"));
        QVERIFY(env.desktop.requests.isEmpty());

        form.UserManualListBox->setCurrentRow(0);
        form.btnOpenUsermanual->click();
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenFile, env.path("usermanuals/A.pdf")));

        // The pop-up lists every manual; choosing one selects and opens it.
        form.BitBtn2->click();
        const QList<QAction *> entries = form.ManualsMenu->actions();
        // The clicks return while the menu is open, so the pop-up does not block and its entries
        // can be read here.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1]->text(), QStringLiteral("B.pdf"));
        // Each entry carries its row in the manuals list. Choosing the second entry reads 1 and
        // makes row 1 current before that file is opened.
        QCOMPARE(entries[1]->data().toInt(), 1);
        form.ManualsMenu->hide();
        entries[1]->trigger();
        QCOMPARE(form.UserManualListBox->currentRow(), 1);
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenFile, env.path("usermanuals/B.pdf")));

        // Rebuilt on every click.
        form.BitBtn2->click();
        // Two entries, not four: the old ones are removed before the menu is filled again.
        QCOMPARE(form.ManualsMenu->actions().size(), 2);
        form.ManualsMenu->hide();
    }

    void manualsMenuOfAnEmptyFolderIsEmpty()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        TForm1 form(1);
        form.FormCreate();
        // With no manuals the click is harmless: the menu has no entries and nothing is requested
        // from the desktop.
        form.BitBtn2->click();
        QVERIFY(form.ManualsMenu->actions().isEmpty());
        form.ManualsMenu->hide();
        QVERIFY(env.desktop.requests.isEmpty());
    }

    void productionButtonOpensTheProductionWindow()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        // Joins a widget with the production interface, so the set can hold it as a window and
        // also reach it through production(). Only the opening is counted; the other methods do
        // nothing.
        struct Production final : QWidget, vc::ProductionWindowSeam
        {
            int opened = 0;
            void applyModeOptions(const ModeOptions &) override {}
            void openProduction() override { ++opened; }
            void showUnitVersion(const QString &) override {}
            bool isProductionShown() const override { return false; }
        };
        // Filled by the maker during createAll, so it may be used only after that call and while
        // the set lives.
        Production *made = nullptr;
        windows.setFactory("TProductie", [&made](vc::AppWindows &) { return made = new Production; });
        windows.createAll();
        // The maker gave the widget no name; the set names it after the entry it was made for.
        QCOMPARE(windows.productionWindow()->objectName(), QStringLiteral("TProductie"));
        // The interface is the second base class, so the cast adjusts the address before the two
        // pointers are compared.
        QCOMPARE(windows.production(), static_cast<vc::ProductionWindowSeam *>(made));

        windows.mainWindow()->btnProductie->click();
        QCOMPARE(made->opened, 1);
    }

    // A production or station window left hidden would keep the program, and its single-instance lock,
    // alive: closing the mode's own window ends the program; the other windows do not.
    void closingTheModesWindowEndsTheProgram_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("window");
        // The expected number of quit requests. The pairs matter: modes 9 and 12 belong to
        // TProductie, 14 to TOMXC002ProdForm and 15 to TP2MasterProdForm. TProductie in mode 1 and
        // TKVBProdForm in mode 14 are not the mode's own window.
        QTest::addColumn<int>("quits");
        QTest::newRow("production line") << 9 << "TProductie" << 1;
        QTest::newRow("bare line") << 12 << "TProductie" << 1;
        QTest::newRow("controller station") << 14 << "TOMXC002ProdForm" << 1;
        QTest::newRow("activator station") << 15 << "TP2MasterProdForm" << 1;
        QTest::newRow("another station's window") << 14 << "TKVBProdForm" << 0;
        QTest::newRow("service mode") << 1 << "TProductie" << 0;
    }
    void closingTheModesWindowEndsTheProgram()
    {
        QFETCH(int, mode);
        QFETCH(QString, window);
        QFETCH(int, quits);
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(mode);
        windows.createAll();
        QWidget *w = windows.window(window);
        QVERIFY(w);
        w->show();
        QVERIFY(w->close());
        // Covers the half second that closing the main window takes, so a quit made that way is
        // counted. In the rows that expect 0 it shows that none follows late.
        env.clock.advance(500);
        QCOMPARE(env.control.quitCount, quits);
    }

    void upgradeButtonUsesTheModesAddress()
    {
        AppTestEnvironment env;
        // The address sits under a name reserved never to resolve. Mode 2 must pick the ExpertUrl
        // key.
        QVERIFY(env.writeFile("inifiles/setings.ini",
                              "[Communication]\r\nVER=1\r\n[UPDATE]\r\nExpertUrl=https://expert.invalid/\r\n"));
        // The library is copied in under the name the program looks for, before the click. Its
        // attempt fails, which leads to the question about the website.
        QVERIFY(QFile::copy(UPDATER_FAIL, env.path(vc::updaterLibraryFileName("internetupdate"))));
        TForm1 form(2);
        form.FormCreate();
        form.show();

        bool hiddenWhileAsking = false;
        // Called while the question is up, which is the only moment to see that the button is
        // hidden during the upgrade; once click returns it is back.
        env.dialogs.onMessage = [&](const vc::ScriptedDialogs::Shown &) {
            hiddenWhileAsking = form.UpgradeButton->isHidden();
        };
        env.dialogs.answers = {vc::Dialogs::Yes};
        form.UpgradeButton->click();

        QVERIFY(env.dialogs.wasShown(kUpgradeQuestion));
        QVERIFY(hiddenWhileAsking);
        QVERIFY(!form.UpgradeButton->isHidden());
        QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenUrl, "https://expert.invalid/"));
        // Unlike the first run, an upgrade started from the button leaves the program running.
        QCOMPARE(env.control.quitCount, 0);
    }

    // What the status group paints, not what its palette says: the switch's caption in the switch's colour,
    // and the status circle neutral until a port has been opened.
    void statusColoursArePainted_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("switch on") << "CheckBox1" << true << QColor(0, 255, 0);
        QTest::newRow("switch off") << "CheckBox1" << false << QColor(255, 0, 0);
        QTest::newRow("status circle before any port") << "ComStatus" << true << QColor(Qt::white);
    }
    void statusColoursArePainted()
    {
        QFETCH(QString, widget);
        QFETCH(bool, switchOn);
        QFETCH(QColor, expected);
        AppTestEnvironment env;
        TForm1 form(1);
        // The switch is set before the form is shown, so the first painting already has the right
        // colour. FormCreate is not needed for this.
        form.link().setCommunicationSwitch(switchOn);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *w = form.findChild<QWidget *>(widget);
        QVERIFY(w);
        // Renders the widget into a picture, so the test sees the colours the style really draws.
        const QImage image = w->grab().toImage();
        // The part right of the tick box (the caption) for the switch; the middle for the circle.
        const QRect area = widget == "CheckBox1" ? QRect(image.width() / 2, 0, image.width() / 2, image.height())
                                                 : QRect(image.width() / 3, image.height() / 3, image.width() / 3,
                                                         image.height() / 3);
        int matching = 0;
        // A QRect's bottom and right are its last row and column, so the loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                matching += QColor(image.pixel(x, y)) == expected;
        const int total = area.width() * area.height();
        // More than half must match, since text and smoothed edges may have other colours: of 1440
        // pixels at least 721. On failure the message gives the count and the middle pixel's
        // colour.
        QVERIFY2(matching * 2 > total, qPrintable(QString("%1 of %2 pixels in %3; the middle one is %4")
                                                      .arg(matching)
                                                      .arg(total)
                                                      .arg(expected.name(), QColor(image.pixel(area.center())).name())));
    }

    void communicationSwitchIsMirroredWithTheSerialWindow()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        windows.createAll();
        TForm1 &form = *windows.mainWindow();
        auto *serialSwitch = windows.serialWindow()->findChild<QCheckBox *>("CheckBox1");
        QVERIFY(serialSwitch);

        QCOMPARE(form.CheckBox1->text(), QStringLiteral("ON"));
        QVERIFY(form.link().communicationSwitch());
        // Given a value other than zero so that the return to 0 on switching off can be seen.
        form.link().state().pollCycle = 3;
        form.CheckBox1->click();
        QVERIFY(!form.link().communicationSwitch());
        QCOMPARE(form.link().state().pollCycle, 0);
        QCOMPARE(form.CheckBox1->text(), QStringLiteral("OFF"));
        QCOMPARE(form.CheckBox1->palette().color(QPalette::Window), QColor(255, 0, 0));
        // The twin in the serial window follows although it was not clicked.
        QVERIFY(!serialSwitch->isChecked());

        // The serial window's twin switches the main window's back on.
        serialSwitch->click();
        QVERIFY(form.link().communicationSwitch());
        // It works the other way round too: the main window's box follows a click in the serial
        // window.
        QVERIFY(form.CheckBox1->isChecked());
        QCOMPARE(form.CheckBox1->text(), QStringLiteral("ON"));
        QCOMPARE(form.CheckBox1->palette().color(QPalette::Window), QColor(0, 255, 0));
    }

    void communicationBoxButtonsShowTheSerialWindowWithInstructions()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        windows.createAll();
        TForm1 &form = *windows.mainWindow();
        TRS232 *serial = windows.serialWindow();
        QVERIFY(serial);
        // Leftover text, so the final comparison shows that the instructions replace the memo's
        // content rather than being added to it.
        serial->messageMemo()->setPlainText("old text");

        // Both buttons must do the same. The window and its memo are hidden before each click, so
        // the second button cannot pass on what the first one showed.
        for (QPushButton *b : {form.btnOpenCommunicationBox, form.BitBtn1}) {
            serial->hide();
            serial->messageMemo()->hide();
            b->click();
            QVERIFY(serial->isVisible());
            QVERIFY(serial->messageMemo()->isVisible());
            // The memo shows the text's CR LF as one line break.
            QCOMPARE(serial->messageMemo()->toPlainText(),
                     QStringLiteral("Select a communication port and hit the button \"Use selected port\" or press the "
                                    "button \"Auto find KVB PRO\".\nPress the cancel button to cancel."));
        }
    }

    void layoutFollowsTheWindowSize()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        TForm1 form(1);
        form.FormCreate();

        // On a screen large enough the window keeps its designed size.
        QVERIFY(!form.isSizeable());
        QCOMPARE(form.size(), TForm1::kDesignSize);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // QRect::right is one less than the true edge. In a form 900 wide the group must end at
        // 880, so right() gives 879 and the added 1 makes up for it.
        QCOMPARE(form.GroupBoxStatus->geometry().right() + 1, form.width() - 20);
        QCOMPARE(form.PageControl2->geometry().center().x(), form.rect().center().x());
        QCOMPARE(form.TabSheet1->palette().color(QPalette::Window), QColor(Qt::white));

        form.PageControl2->setCurrentWidget(form.TabSheet5);
        // The page gets its final size only after it has become current and its events have run,
        // so the check is repeated until it holds. One pixel is allowed for rounding.
        QTRY_VERIFY(qAbs(form.PanelOther->geometry().center().x() - form.TabSheet5->rect().center().x()) <= 1);

        // Sizeable (small screens): the status group keeps its distance from the right edge.
        form.setSizeable(true);
        form.resize(900, 600);
        // Repeated until it holds because the new layout may follow the resize with a delay.
        QTRY_COMPARE(form.GroupBoxStatus->geometry().right() + 1, form.width() - 20);
        // The pages must stay inside the smaller window: at a width of 900 their columns may run
        // from 0 to 899 at most.
        QVERIFY(form.PageControl2->geometry().left() >= 0);
        QVERIFY(form.PageControl2->geometry().right() < form.width());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

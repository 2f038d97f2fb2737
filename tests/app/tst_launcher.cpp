// Start-up after the lock: the splash window, the creation of every window in its order, and the message
// window that long operations report to.

#include "app/AppLauncher.h"
#include "app/AppWindows.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "support/AppTestEnvironment.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Runs the start-up steps on a test clock, so the splash time and timer delays pass without real
// waiting. AppLauncher::start shows the splash; when its time is up, AppWindows creates its whole
// set, main window first, and windowsCreated is emitted. The settings version written beforehand
// decides between a normal start and a first run that ends the program. The splash and the message
// window are also tested alone, without the launcher.
class TestLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splashPicturePerMode_data()
    {
        QTest::addColumn<int>("mode");
        // Tells which of the two pictures is expected. Mode 13 still gets Image1; of these rows
        // only mode 20 expects Image2.
        QTest::addColumn<bool>("booster");
        QTest::newRow("customer") << 1 << false;
        QTest::newRow("production") << 9 << false;
        QTest::newRow("booster station") << 13 << false;
        QTest::newRow("booster service") << 20 << true;
    }
    void splashPicturePerMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, booster);
        TForm4 splash(mode);
        splash.showSplash();
        QVERIFY(splash.isVisible());
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::white));
        // isVisible is true only once the parent window is shown too, so these two checks must
        // follow showSplash.
        QCOMPARE(splash.Image1->isVisible(), !booster);
        QCOMPARE(splash.Image2->isVisible(), booster);
        // Both pictures fill the window and are not blank.
        for (QLabel *image : {splash.Image1, splash.Image2}) {
            QCOMPARE(image->geometry(), splash.rect());
            const QImage picture = image->pixmap().toImage();
            QCOMPARE(picture.size(), splash.size());
            QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2) != QColor(Qt::white));
        }
        // Centred on the whole screen, not on the area that task bars leave free.
        QCOMPARE(splash.geometry().center(), splash.screen()->geometry().center());
    }

    void splashForTwoSecondsThenEveryWindowInOrder()
    {
        AppTestEnvironment env;
        // With version 1 on disk this is a normal start. Without it the main window would stay
        // hidden, as in the first-run test.
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(1);
        QStringList created;
        windows.prepareMainWindow = [&](TForm1 &form) {
            // The main window's creation runs before any other window exists.
            created << form.objectName();
            QCOMPARE(vc::AppWindows::current()->window("TRS232"), nullptr);
        };
        vc::AppLauncher launcher(windows);
        QSignalSpy done(&launcher, &vc::AppLauncher::windowsCreated);

        launcher.start();
        QVERIFY(launcher.splash()->isVisible());
        // One millisecond short of two seconds nothing has changed; the next advance reaches 2000
        // and the whole set is created inside that call.
        env.clock.advance(1999);
        QVERIFY(launcher.splash());
        QVERIFY(launcher.splash()->isVisible());
        QVERIFY(!windows.isCreated());

        env.clock.advance(1);
        QCOMPARE(done.size(), 1);
        QCOMPARE(launcher.splash(), nullptr);
        QCOMPARE(created, QStringList({"TForm1"}));
        for (const QString &name : vc::AppWindows::creationOrder()) {
            QWidget *w = windows.window(name);
            QVERIFY2(w, qPrintable(name));
            QCOMPARE(w->objectName(), name);
            QVERIFY(w->isWindow());
            QVERIFY(!w->windowTitle().isEmpty());
        }
        QCOMPARE(vc::AppWindows::creationOrder().size(), 18);
        QCOMPARE(vc::AppWindows::creationOrder().first(), QStringLiteral("TForm1"));
        QCOMPARE(windows.window("TUID")->windowTitle(), QStringLiteral("Set site,group,ID "));
        QVERIFY(windows.mainWindow());
        QCOMPARE(windows.messageWindow()->windowTitle(), QStringLiteral("Message"));
        // The main window's normal start armed its start-up timer; the main window is up.
        QVERIFY(windows.mainWindow()->StartupTimer->isActive());
        QVERIFY(windows.mainWindow()->isVisible());
    }

    void firstRunEndsWithoutShowingTheMainWindow()
    {
        AppTestEnvironment env;
        // Queued before the start because the upgrade question is asked while the windows are
        // being created. No settings version is written, which makes this a first run.
        env.dialogs.answers = {vc::Dialogs::No};
        vc::AppWindows windows(1);
        vc::AppLauncher launcher(windows);
        launcher.start();
        env.clock.advance(vc::AppLauncher::kSplashMs);
        // The quit request is only counted here, and the rest of the set is still created after
        // it.
        QVERIFY(windows.isCreated());
        QCOMPARE(env.control.quitCount, 1);
        QVERIFY(!windows.mainWindow()->isVisible());
    }

    void factoriesRunInCreationOrder()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        vc::AppWindows windows(9);
        QStringList seen;
        // The makers run later, inside createAll, so each lambda copies its name pointer; the
        // literals outlive the loop.
        for (const char *name : {"TRS232", "TProductie", "TP2MasterProdForm"}) {
            windows.setFactory(name, [&seen, name](vc::AppWindows &w) {
                // Each maker finds the windows made before it.
                seen << QString(name) + (w.mainWindow() ? "+main" : "") + (w.window("TRS232") ? "+serial" : "");
                return new QWidget;
            });
        }
        windows.createAll();
        // TRS232 has no "+serial" because a window cannot be looked up while its own maker is
        // still running.
        QCOMPARE(seen, QStringList({"TRS232+main", "TProductie+main+serial", "TP2MasterProdForm+main+serial"}));
        QCOMPARE(windows.mainWindow()->context().mode.value(), 9);
    }

    void windowsLiveUntilTheSetIsDestroyed()
    {
        AppTestEnvironment env;
        QVERIFY(env.writeSettingsVersion("1"));
        // A QPointer turns null when its object is deleted, so both can still be read after the
        // block that destroys the set.
        QPointer<QWidget> main;
        QPointer<QWidget> last;
        {
            vc::AppWindows windows(1);
            windows.createAll();
            QCOMPARE(vc::AppWindows::current(), &windows);
            main = windows.mainWindow();
            last = windows.window("TP2MasterProdForm");
            QVERIFY(main && last);
        }
        QVERIFY(!main);
        QVERIFY(!last);
        // The set withdraws itself as the current one, so callers must expect null once it is
        // gone.
        QCOMPARE(vc::AppWindows::current(), nullptr);
    }

    void messageWindow()
    {
        QWidget main;
        main.setGeometry(100, 100, 800, 600);
        main.show();
        // The frame's final position is known only once the window system has shown the window,
        // and the centring below is measured against it.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TForm3 form(&main);
        vc::MessageWindow &messages = form;

        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(255, 255, 0));
        messages.addLine("Waiting for command completion ...");
        messages.addLine("Sending command to the product ...");
        QCOMPARE(form.lines(), QStringList({"Waiting for command completion ...", "Sending command to the product ..."}));
        messages.setColour(vc::MessageWindow::Colour::Red);
        QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(255, 0, 0));
        messages.setColour(vc::MessageWindow::Colour::Lime);
        QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(0, 255, 0));
        messages.clear();
        QVERIFY(form.lines().isEmpty());

        messages.showMessages();
        QVERIFY(form.isVisible());
        // Integer centring can land one pixel off when the two sizes differ in parity.
        QVERIFY(qAbs(form.frameGeometry().center().x() - main.frameGeometry().center().x()) <= 1);
        QVERIFY(qAbs(form.frameGeometry().center().y() - main.frameGeometry().center().y()) <= 1);
        QVERIFY(!messages.exitPressed());
        form.btnExit->click();
        QVERIFY(!form.isVisible());
        // The press outlives the window: it stays set after the form hides, so an operation can
        // ask for it later and has to reset it before the next use.
        QVERIFY(messages.exitPressed());
        messages.resetExitPressed();
        QVERIFY(!messages.exitPressed());
    }
};

// Builds a QApplication, which widgets need. Slots ending in _data are not tests themselves; they
// supply the rows for the slot of the same name.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"

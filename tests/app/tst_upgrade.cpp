// The upgrade check against real run-time libraries: stand-in updaters that install, fail, find nothing
// or lack a function, dropped into the start folder under the platform's library name.

#include "app/AppSettings.h"
#include "app/UpgradeCheck.h"
#include "support/AppTestEnvironment.h"

#include <QtTest>

namespace {

// The .invalid top-level domain is reserved and never resolves, so this address cannot lead to a
// real site. The tests only compare it with the request recorded in env.desktop.
const QString kAddress = QStringLiteral("https://example.invalid/download");

// Turns the log of updater calls into one entry per call, in call order. Skipping empty parts
// keeps the line break at the end from adding an entry. The rows in which no library gets called
// compare the result with an empty list, so a log that was not written has to read as empty text.
QStringList callLog(const AppTestEnvironment &env)
{
    const QByteArray text = env.readFile(QStringLiteral("updater_calls.log"));
    return QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// QFile::copy does not overwrite and returns false when the target exists, so each base name can
// be placed once per environment.
bool placeUpdater(const AppTestEnvironment &env, const QString &source, const QString &baseName)
{
    return QFile::copy(source, env.path(vc::updaterLibraryFileName(baseName)));
}

// Runs one check with a local UpgradeCheck that is gone on return. The tests therefore judge by
// the outcome, by what env recorded and by the log the updater left.
vc::UpgradeCheck::Outcome runCheck(const AppTestEnvironment &env, int settingsVersion, int mode = 1)
{
    vc::UpgradeCheck check;
    vc::UpgradeCheck::Request request;
    // Has to be the folder placeUpdater copies into, or the check would not find the library.
    request.startFolder = env.folder();
    request.operatingMode = mode;
    request.settingsVersion = settingsVersion;
    request.downloadAddress = kAddress;
    return check.run(request);
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Ending the process shows up as one terminate and no quit. env.control counts these requests,
    // so the test itself goes on and can check them.
    void newerVersionEndsTheProcessAtOnce()
    {
        AppTestEnvironment env;
        QVERIFY(placeUpdater(env, UPDATER_INSTALL, "internetupdate"));

        QCOMPARE(runCheck(env, 1), vc::UpgradeCheck::Outcome::Installing);
        QCOMPARE(env.control.terminateCount, 1);
        QCOMPARE(env.control.quitCount, 0);
        QVERIFY(env.dialogs.shown.isEmpty());
        // A program that has run before lets the updater compare versions.
        QCOMPARE(callLog(env),
                 QStringList({"SetRestartParameters(0)", "SetDirectStart(1)", "CheckForNewVersion()"}));
    }

    // Settings version 0 stands for a first run. The lists are compared whole, so
    // SkipVersionCheck(1) must come exactly between SetRestartParameters(0) and SetDirectStart(1).
    void firstRunSkipsTheVersionComparison()
    {
        AppTestEnvironment env;
        QVERIFY(placeUpdater(env, UPDATER_UPTODATE, "internetupdate"));

        QCOMPARE(runCheck(env, 0), vc::UpgradeCheck::Outcome::UpToDate);
        QCOMPARE(callLog(env), QStringList({"SetRestartParameters(0)", "SkipVersionCheck(1)", "SetDirectStart(1)",
                                            "CheckForNewVersion()"}));
        QVERIFY(env.dialogs.shown.isEmpty());
        QCOMPARE(env.control.terminateCount, 0);
    }

    // Four ways to fail, each answered with Yes and with No, give eight rows. Only the negative
    // result gets as far as calling the library, so it alone expects entries in the log.
    void failureOffersTheDownloadPage_data()
    {
        QTest::addColumn<QString>("library"); // what lies in the start folder as "internetupdate"
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("answer");

        const QStringList all{"SetRestartParameters(0)", "SetDirectStart(1)", "CheckForNewVersion()"};
        for (int answer : {int(vc::Dialogs::Yes), int(vc::Dialogs::No)}) {
            const char *a = answer == vc::Dialogs::Yes ? "yes" : "no";
            QTest::addRow("negative result, %s", a) << QString(UPDATER_FAIL) << all << answer;
            // A library without all four functions is not called at all.
            QTest::addRow("function missing, %s", a) << QString(UPDATER_INCOMPLETE) << QStringList() << answer;
            QTest::addRow("no library, %s", a) << QString() << QStringList() << answer;
            // "text" is a marker and not a path: the test then writes a plain text file under the
            // library's name.
            QTest::addRow("not a library, %s", a) << QStringLiteral("text") << QStringList() << answer;
        }
    }
    void failureOffersTheDownloadPage()
    {
        QFETCH(QString, library);
        QFETCH(QStringList, calls);
        QFETCH(int, answer);

        AppTestEnvironment env;
        if (library == QLatin1String("text"))
            QVERIFY(env.writeFile(vc::updaterLibraryFileName("internetupdate"), "not a library\r\n"));
        else if (!library.isEmpty())
            QVERIFY(placeUpdater(env, library, "internetupdate"));
        // The answer has to be queued before the check runs, because the question is asked during
        // runCheck.
        env.dialogs.answers = {vc::Dialogs::Button(answer)};

        const auto outcome = runCheck(env, 1);

        QCOMPARE(env.dialogs.shown.size(), 1);
        QCOMPARE(env.dialogs.shown[0].caption, QStringLiteral("Attention!"));
        QCOMPARE(env.dialogs.shown[0].text,
                 QStringLiteral("Automatic upgrade FAILED!\nDo you want the software to look on the webiste of ORVO?"));
        QCOMPARE(env.dialogs.shown[0].buttons, vc::Dialogs::Buttons(vc::Dialogs::Yes | vc::Dialogs::No));
        QCOMPARE(callLog(env), calls);
        QCOMPARE(env.control.terminateCount, 0);
        if (answer == vc::Dialogs::Yes) {
            QCOMPARE(outcome, vc::UpgradeCheck::Outcome::SentToWebsite);
            // The count rules out a second request; the next line checks the action and the
            // address of the one that was made.
            QCOMPARE(env.desktop.requests.size(), 1);
            QVERIFY(env.desktop.wasRequested(vc::Desktop::Action::OpenUrl, kAddress));
        } else {
            QCOMPARE(outcome, vc::UpgradeCheck::Outcome::Failed);
            QVERIFY(env.desktop.requests.isEmpty());
        }
    }

    // The first block shows that "internetupgrade" is used when it is alone. The second places
    // both with opposite results: Installing would mean the upgrade library ran, while Failed
    // shows that the update library was taken and that its failure does not lead on to the other
    // one.
    void updateLibraryIsPreferredOverUpgradeLibrary()
    {
        {
            AppTestEnvironment env;
            QVERIFY(placeUpdater(env, UPDATER_INSTALL, "internetupgrade"));
            QCOMPARE(runCheck(env, 1), vc::UpgradeCheck::Outcome::Installing);
        }
        {
            AppTestEnvironment env;
            QVERIFY(placeUpdater(env, UPDATER_INSTALL, "internetupgrade"));
            QVERIFY(placeUpdater(env, UPDATER_FAIL, "internetupdate"));
            // With Yes the outcome would be SentToWebsite instead of Failed.
            env.dialogs.answers = {vc::Dialogs::No};
            QCOMPARE(runCheck(env, 1), vc::UpgradeCheck::Outcome::Failed);
            QCOMPARE(env.control.terminateCount, 0);
        }
    }

    void startFolderBecomesCurrent()
    {
        AppTestEnvironment env;
        QVERIFY(placeUpdater(env, UPDATER_UPTODATE, "internetupdate"));
        QTemporaryDir elsewhere;
        // Starting from another folder makes the comparison below meaningful; otherwise the folder
        // might already be the right one.
        QDir::setCurrent(elsewhere.path());

        runCheck(env, 1);
        // currentPath() has no slash at the end while env.folder() has one, so it is added before
        // comparing.
        QCOMPARE(QDir::currentPath() + QLatin1Char('/'), env.folder());
        QVERIFY(!callLog(env).isEmpty()); // the updater ran in the start folder
    }

    // Modes 1, 2 and 3 have an address of their own. The other modes tried, 9, 20 and the unknown
    // 0, get the general one.
    void downloadAddressPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("address");
        const vc::DownloadAddresses defaults;
        QTest::newRow("customer") << 1 << defaults.customer;
        QTest::newRow("expert") << 2 << defaults.expert;
        QTest::newRow("developer") << 3 << defaults.developer;
        QTest::newRow("production") << 9 << defaults.general;
        QTest::newRow("booster service") << 20 << defaults.general;
        QTest::newRow("unknown") << 0 << defaults.general;
    }
    void downloadAddressPerMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, address);
        QCOMPARE(vc::DownloadAddresses().forMode(mode), address);
        QVERIFY(QUrl(address).isValid());
        QCOMPARE(QUrl(address).scheme(), QStringLiteral("https"));
    }

    // Each address falls back to its default separately: ExpertUrl is set and replaces its
    // default, while the customer key is absent and GeneralUrl is empty, so both keep theirs.
    void downloadAddressesFromTheSettingsFile()
    {
        AppTestEnvironment env;
        const vc::DownloadAddresses defaults;
        QVERIFY(env.writeFile("setings.ini", "[Communication]\r\nVER=1\r\n[UPDATE]\r\nExpertUrl=https://a.invalid/e\r\n"
                                             "GeneralUrl=\r\n"));
        const auto read = vc::DownloadAddresses::read(env.path("setings.ini"));
        QCOMPARE(read.expert, QStringLiteral("https://a.invalid/e"));
        QCOMPARE(read.customer, defaults.customer);
        QCOMPARE(read.general, defaults.general); // empty counts as not set

        // A settings file that does not exist gives the defaults too.
        QCOMPARE(vc::DownloadAddresses::read(env.path("missing.ini")).developer, defaults.developer);
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"

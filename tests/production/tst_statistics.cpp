// Counting production record files: what a record contributes, and the window's buttons over a folder.

#include "production/stats/RecordStatistics.h"
#include "production/stats/TStatistiek.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vc::stats;

namespace {

// A record in the line's layout: the product section, then the long EEPROM block.
QByteArray record(const QByteArray &result, const QByteArray &testTime, bool withEeprom = true)
{
    QByteArray text = "[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.DV22\r\nSERIENUMMER = 2014101316231232\r\n"
                      "FWVERSIE = 2.30\r\nOrderNr = 123456\r\n";
    // A null argument leaves the whole key out, while an empty but non-null one would write the
    // key without a value. The rows for a missing time or result rely on this.
    if (!testTime.isNull())
        text += "TestTijd = " + testTime + "\r\n";
    text += "TOnr = \r\n";
    if (!result.isNull())
        text += "TEST RESULT = " + result + "\r\n";
    if (withEeprom) {
        text += "[EEPROMDATA]\r\n";
        // Keys run from 000 to 999, so 7 becomes 007. At 11 bytes a line the block adds about
        // 11,000 bytes after the product section.
        for (int a = 0; a < 1000; ++a)
            text += QByteArray::number(a).rightJustified(3, '0') + " = 255\r\n";
    }
    return text + "\r\n";
}

// The file is opened without text mode, so the CR LF or LF ends under test reach the disk
// unchanged. It is closed on return, so a reader started afterwards sees the full record. A failed
// check here returns only from this helper: the test is marked failed but its body goes on.
void put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir + u'/' + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Finds a label by object name. A missing label yields a marker such as <no StaticText2>, so the
// comparison fails with a readable message instead of a null pointer being used.
QString text(const QWidget &w, const char *name)
{
    auto *label = w.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

// The tests build up from counting one record, through the average's text and the choice of
// folder, to the whole window. Each test that needs files writes them to its own temporary folder,
// so no record carries over to another test.
class TestStatistics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordCounts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("fails");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<float>("sum");

        QTest::newRow("pass") << record("1", "61.5") << 1 << 0 << 0 << 61.5f;
        // A failed record leaves its time out of the sum, so the average covers passed records
        // only.
        QTest::newRow("fail") << record("0", "61.5") << 0 << 1 << 0 << 0.0f;
        QTest::newRow("result other than exactly 1") << record(" 1x", "3") << 0 << 1 << 0 << 0.0f;
        QTest::newRow("no result is a fail") << record(QByteArray(), "3") << 0 << 1 << 0 << 0.0f;
        // A time that can't be read as a number puts the record under skipped, even though its
        // result is 1. A missing time is different: the next row still passes and adds 0, which
        // pulls the average down.
        QTest::newRow("comma time counts neither way") << record("1", "12,5") << 0 << 0 << 1 << 0.0f;
        QTest::newRow("no time passes with 0") << record("1", QByteArray()) << 1 << 0 << 0 << 0.0f;
        QTest::newRow("quoted values as the profile reader sees them") << record("\"1\"", "'7.25'") << 1 << 0 << 0 << 7.25f;
        QTest::newRow("LF line ends") << record("1", "4").replace("\r\n", "\n") << 1 << 0 << 0 << 4.0f;
        // The section name here also has spaces inside the brackets, which must not stop it from
        // being found.
        QTest::newRow("section name in other case, no EEPROM block")
            << record("1", "9", false).replace("[PRODUCTDATA]", "[ productdata ]") << 1 << 0 << 0 << 9.0f;
        // Only the first product section counts, as for any INI reader; keys after it are another section's.
        QTest::newRow("keys of a later section do not count")
            << QByteArray("[PRODUCTDATA]\r\nTestTijd = 5\r\n[EEPROMDATA]\r\nTEST RESULT = 1\r\n"
                          "[PRODUCTDATA]\r\nTEST RESULT = 1\r\n")
            << 0 << 1 << 0 << 0.0f;
        // A product section after a long block is still found (read past the first blocks).
        QTest::newRow("product section after the EEPROM block")
            << (QByteArray("[EEPROMDATA]\r\n") + QByteArray(20000, 'x') + "\r\n" + record("1", "2", false))
            << 1 << 0 << 0 << 2.0f;
    }
    void recordCounts()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        put(dir.path(), QStringLiteral("r_DV.txt"), content);
        // count() adds to the tally it is given, so each row starts with a fresh one.
        Tally tally;
        count(dir.filePath(QStringLiteral("r_DV.txt")), tally);
        QTEST(tally.passes, "passes");
        QTEST(tally.fails, "fails");
        QTEST(tally.skipped, "skipped");
        QTEST(tally.timeSum, "sum");
    }

    // A file that can't be opened must not look like a failed product: it raises skipped and
    // leaves both other counts at zero.
    void unreadableRecordIsSkipped()
    {
        Tally tally;
        count(QStringLiteral("/nonexistent/r_DV.txt"), tally);
        QCOMPARE(tally.skipped, 1);
        QCOMPARE(tally.passes + tally.fails, 0);
    }

    void averageText_data()
    {
        QTest::addColumn<QList<float>>("times");
        QTest::addColumn<QString>("expected");
        // 184 / 3 is held as a float, 61.33333206..., and printed with 15 significant digits.
        // Doing the sum in double would give 61.3333333333333 and break the comparison.
        QTest::newRow("thirds in single precision") << QList<float>{60, 61, 63} << QStringLiteral("61.3333320617676");
        QTest::newRow("whole") << QList<float>{12, 14} << QStringLiteral("13");
        // With no passes there is nothing to divide by, so a fixed text takes the place of the
        // average.
        QTest::newRow("nothing passed") << QList<float>{} << QString::fromLatin1(noAverageText);
    }
    void averageText()
    {
        QFETCH(QList<float>, times);
        Tally tally;
        for (float t : times) {
            tally.timeSum += t;
            ++tally.passes;
        }
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function.
        QTEST(vc::stats::averageText(tally), "expected");
    }

    void recordFolder_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("expected");
        const QByteArray share = "[PATH]\r\nsServerLogfileDir = \\\\server\\records\\\r\n";
        QTest::newRow("database: network folder") << true << share << "/start/ProductionLogfileDir/"
                                                  << "//server/records/";
        // The settings file still names the share here. Without a database that entry must be
        // ignored in favour of the local folder, and the start folder is used only when the local
        // one is empty.
        QTest::newRow("no database: local records") << false << share << "/start/ProductionLogfileDir/"
                                                    << "/start/ProductionLogfileDir/";
        QTest::newRow("no record folder: start folder") << false << share << QString() << "/start/";
    }
    void recordFolder()
    {
        QFETCH(bool, database);
        QFETCH(QByteArray, settings);
        QFETCH(QString, local);
        QTemporaryDir dir;
        put(dir.path(), QStringLiteral("setings.ini"), settings);
        QTEST(vc::stats::recordFolder(database, dir.filePath(QStringLiteral("setings.ini")), local,
                                      QStringLiteral("/start/")),
              "expected");
    }

    // Every listed record counts, the first one too; names match the filter whatever their case.
    void windowCountsFamilyAndFails()
    {
        QTemporaryDir dir;
        put(dir.path(), QStringLiteral("2014101316231201_MXC.DV22.txt"), record("1", "60"));
        put(dir.path(), QStringLiteral("2014101316231202_MXC.DV22.txt"), record("1", "61"));
        put(dir.path(), QStringLiteral("2014101316231203_MXC.DV23.TXT"), record("1", "63"));
        put(dir.path(), QStringLiteral("FAIL_2014101316231204_MXC.DV22.txt"), record("0", "10"));
        // The name says FAIL_ but the result is 1 and the time has a comma. The record is
        // therefore skipped when contents are counted, yet still belongs to the files named as
        // fails.
        put(dir.path(), QStringLiteral("FAIL_2014101316231205_MXC.DV22.txt"), record("1", "12,5"));
        put(dir.path(), QStringLiteral("2014101316231206_MXC.SO11.txt"), record("1", "99"));
        put(dir.path(), QStringLiteral("FAIL_2014101316231207_MXC.SO11.txt"), record("0", "1"));

        TStatistiek window(dir.path());
        // The spy has to exist before the click, and wait() sees only signals that arrive while it
        // runs. The window must therefore report its count from the event loop, not from inside
        // click().
        QSignalSpy shown(&window, &TStatistiek::countShown);
        window.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        QVERIFY(shown.wait(5000));
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("FilterComboBox1"))->currentIndex(),
                 int(TStatistiek::DvRecords));
        // The passed DV records give (60 + 61 + 63) / 3, the upper-case .TXT file included. The
        // comma record is not among the 3 passes below, or there would be 4.
        QCOMPARE(text(window, "StaticText2"), QStringLiteral("61.3333320617676"));
        QCOMPARE(text(window, "StaticText9"), QStringLiteral("3"));
        QCOMPARE(text(window, "StaticText10"), QStringLiteral("1"));

        window.findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
        QVERIFY(shown.wait(5000));
        // Of the two SO11 records only the passed one counts, so the failed one with time 1 does
        // not lower the 99.
        QCOMPARE(text(window, "StaticText3"), QStringLiteral("99"));

        window.findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click();
        // Three names start with FAIL_, across both families. The label is read straight after the
        // click, so this button must finish its work before click() returns.
        QCOMPARE(text(window, "StaticText7"), QStringLiteral("3"));
        // The other results stay as they were.
        QCOMPARE(text(window, "StaticText5"), QStringLiteral("0"));
    }

    void emptyFolderShowsNoAverage()
    {
        QTemporaryDir dir;
        TStatistiek window(dir.path());
        QSignalSpy shown(&window, &TStatistiek::countShown);
        window.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        // countShown has to be emitted even when there is no file to count, otherwise this wait
        // runs into its timeout.
        QVERIFY(shown.wait(5000));
        QCOMPARE(text(window, "StaticText2"), QString::fromLatin1(noAverageText));
        QCOMPARE(text(window, "StaticText9"), QStringLiteral("0"));
        QCOMPARE(text(window, "StaticText10"), QStringLiteral("0"));
        window.findChild<QPushButton *>(QStringLiteral("BitBtn4"))->click();
        QCOMPARE(text(window, "StaticText7"), QStringLiteral("0"));
    }

    // A record written while the window is open shows up in its list without a button press.
    void listFollowsTheFolder()
    {
        QTemporaryDir dir;
        TStatistiek window(dir.path());
        auto *list = window.findChild<QListWidget *>(QStringLiteral("FileListBox1"));
        QCOMPARE(list->count(), 0);
        put(dir.path(), QStringLiteral("2014101316231201_MXC.DV22.txt"), record("1", "60"));
        // The macro runs the event loop while it polls, which lets the notice of the folder change
        // reach the window.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 5000);
    }

    // A stopped count shows nothing, and the window can go while a worker still runs.
    void stoppedCountShowsNothing()
    {
        QTemporaryDir dir;
        // Names run from 0000 to 0399. The number of files gives the count enough work to be still
        // under way when it is stopped or its window deleted.
        for (int i = 0; i < 400; ++i)
            put(dir.path(), QStringLiteral("%1_MXC.DV22.txt").arg(i, 4, 10, QLatin1Char('0')), record("1", "5"));
        auto *window = new TStatistiek(dir.path());
        QSignalSpy shown(window, &TStatistiek::countShown);
        window->BitBtn1Click();
        window->stopCounting();
        // A stop is a request, so isCounting() may stay true for a while. Polling also handles
        // pending events, so a result that slipped through would show up in the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isCounting(), 5000);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(text(*window, "StaticText5"), QStringLiteral("0"));
        window->BitBtn1Click();
        // The second count has just been started and is not stopped first, so the window's
        // destructor has to cope with a running worker.
        delete window;
        // Waiting for the pool makes a worker that outlived the window finish inside this test,
        // and before the temporary folder is removed.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    }
};

// TStatistiek is a widget and needs a QApplication, which this macro creates when the Widgets
// module is in use.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"

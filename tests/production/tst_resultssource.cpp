// Where the office's results mode reads, in the order it looks (the [Database] of setings.ini, results.db in
// the start folder, the record folder setings.ini names, the local record folder), and what the dashboard
// says about a folder it reads: how many files it has read, not "0 files" beside thousands of results.

#include "production/db/ResultStore.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/DashboardSetup.h"
#include "production/stats/FolderDashboardSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vc;
using namespace vc::stats;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// A board station's record.
void writeRecord(const QString &folder, const QString &serial, bool passed)
{
    QByteArray text = "[PRODUCTDATA]\r\nPRODUCTIONLINE = 1\r\nCONFIGURATIECODE = MXC.OM02\r\nSERIENUMMER = "
                      + serial.toLatin1() + "\r\nFWVERSIE = 4.2\r\nTestTijd = 31.0\r\nTEST RESULT = "
                      + (passed ? "1" : "0") + "\r\n[EEPROMDATA]\r\n";
    for (int a = 0; a < 1000; ++a)
        text += QByteArray::number(a).rightJustified(3, '0') + " = 001\r\n";
    writeFile(folder + u'/' + (passed ? QString() : QStringLiteral("FAIL_")) + serial + QStringLiteral("_MXC.OM02.txt"),
              text);
}

} // namespace

class TestResultsSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resultsModeLooksInOrder_data()
    {
        QTest::addColumn<QByteArray>("settings"); // after [Communication]
        QTest::addColumn<QStringList>("files");   // made in the start folder
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("read");        // the database file or folder, relative to the start folder
        QTest::addColumn<QString>("origin");      // a part of what the page says
        const QByteArray sqlite = "[Database]\r\nDriver=SQLITE\r\nFile=lines.db\r\n";
        const QByteArray server = "[PATH]\r\nsServerLogfileDir=NETWORK\\records\\\r\n";
        const int db = int(DashboardSetup::Kind::Database), folder = int(DashboardSetup::Kind::Folder),
                  refused = int(DashboardSetup::Kind::Refused);
        QTest::newRow("[Database] before results.db") << sqlite + server
                                                      << QStringList{"inifiles/lines.db", "results.db"} << db
                                                      << "inifiles/lines.db" << "the [Database] of setings.ini";
        QTest::newRow("results.db before the records") << server << QStringList{"results.db"} << db << "results.db"
                                                       << "results file of the start folder";
        QTest::newRow("sServerLogfileDir before the local records")
            << server << QStringList{} << folder << "records/" << "sServerLogfileDir";
        QTest::newRow("the local records last") << QByteArray() << QStringList{} << folder << "ProductionLogfileDir/"
                                                << "the local record folder";
        // An office PC never makes the lines' database, nor reads something else when its settings are wrong.
        QTest::newRow("[Database] file missing: refused")
            << sqlite << QStringList{"results.db"} << refused << QString() << "lines.db is not there";
        QTest::newRow("password in clear: refused")
            << QByteArray("[Database]\r\nDriver=PSQL\r\nHost=db01\r\nPassword=secret\r\n") << QStringList{"results.db"}
            << refused << QString() << "cannot be used";
    }
    void resultsModeLooksInOrder()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, files);
        QFETCH(int, kind);
        QFETCH(QString, read);
        QFETCH(QString, origin);
        QTemporaryDir start;
        const QString s = start.path() + u'/';
        writeFile(s + QStringLiteral("inifiles/setings.ini"),
                  "[Communication]\r\nVER=1\r\n" + settings.replace("NETWORK", s.toLocal8Bit()));
        for (const QString &f : files)
            writeFile(s + f, {});
        const DashboardSetup setup = resultsModeSetup(start.path(), s + QStringLiteral("inifiles"));
        QCOMPARE(int(setup.kind), kind);
        const QString said = setup.kind == DashboardSetup::Kind::Refused ? setup.error : setup.origin;
        QVERIFY2(said.contains(origin), qPrintable(said));
        if (setup.kind == DashboardSetup::Kind::Database)
            QCOMPARE(QDir::cleanPath(setup.params.databaseName), QDir::cleanPath(s + read));
        if (setup.kind == DashboardSetup::Kind::Folder)
            QCOMPARE(QDir::cleanPath(setup.recordFolder), QDir::cleanPath(s + read));
        // Nothing was made on the way.
        QCOMPARE(QFile::exists(s + QStringLiteral("inifiles/lines.db")), files.contains(QStringLiteral("inifiles/lines.db")));
        QCOMPARE(QFile::exists(s + QLatin1String(kEmbeddedResultsFile)), files.contains(QStringLiteral("results.db")));

        // The page says what it reads and why that.
        const int refused = int(DashboardSetup::Kind::Refused);
        DashboardPage page;
        page.setSource(makeDashboardSource(setup));
        QVERIFY2(page.sourceText().contains(origin) || page.errorText().contains(origin) || kind == refused,
                 qPrintable(page.sourceText()));
        if (kind == refused) {
            QSignalSpy loaded(&page, &DashboardPage::loaded);
            page.show();
            QVERIFY(loaded.count() == 1 || loaded.wait(5000));
            QVERIFY2(page.errorText().contains(origin), qPrintable(page.errorText()));
        }
    }

    // The folder's line names the files read once they are read (not "(0 files)" beside the results), and
    // the files that were not records.
    void folderLineCountsTheFilesRead()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 3; ++i)
            writeRecord(dir.path(), QStringLiteral("032612151030%1").arg(i, 4, 10, QLatin1Char('0')), i != 1);
        writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a record\r\n");
        DashboardPage page;
        page.setSource(std::make_unique<FolderDashboardSource>(dir.path()));
        QVERIFY2(page.sourceText().endsWith(QStringLiteral("(not read yet)")), qPrintable(page.sourceText()));
        QSignalSpy loaded(&page, &DashboardPage::loaded);
        page.show();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(page.shownData().results, 3);
        QCOMPARE(page.sourceText(), QStringLiteral("Folder: %1 (4 files read, 1 not records)")
                                        .arg(QDir::toNativeSeparators(dir.path())));
        // A record that comes later is read at the next load, and counted.
        writeRecord(dir.path(), QStringLiteral("0326121510309999"), true);
        // A worker quicker than the window thread answers before the load waits: loaded comes at once.
        const qsizetype before = loaded.count();
        page.reload();
        QVERIFY(loaded.count() > before || loaded.wait(10000));
        QCOMPARE(page.shownData().results, 4);
        QVERIFY2(page.sourceText().contains(QStringLiteral("(5 files read, 1 not records)")), qPrintable(page.sourceText()));
    }
};

QTEST_MAIN(TestResultsSource)
#include "tst_resultssource.moc"

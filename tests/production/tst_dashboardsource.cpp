// Record files as results: the statistics' reader turning a record into a row of the results table, the
// folder source (records read into memory) agreeing with the database source over the same records, and
// the import of a folder into the results database (twice adds nothing, a broken file is named with why).

#include "common/Clock.h"
#include "common/OpScope.h"
#include "production/core/ConfigCode.h"
#include "production/db/OrderDatabase.h"
#include "production/sequence/ProductionRecord.h"
#include "production/stats/DatabaseDashboardSource.h"
#include "production/stats/FolderDashboardSource.h"
#include "production/stats/RecordStatistics.h"
#include "support/PgTestDatabase.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vc;
using namespace vc::stats;

namespace {

// Times lie in December 2026 with the seconds at 0; a test that needs seconds adds them itself.
QDateTime at(int day, int hour, int minute = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, 0, ms));
}

// A line record as the production sequence writes it.
QString writeLineRecord(const QDir &dir, const QDateTime &time, int family, const QString &code, bool passed,
                        const QString &testTime, const QString &order, const QString &to, int eepromShift = 0)
{
    RecordData r;
    // The serial number is made from the time, so two records written for the same moment would
    // share a serial and a file name.
    r.familyIndex = family;
    r.configCode = code;
    r.serialNumber = productionSerialNumber(time);
    r.fwVersion = QStringLiteral("2.30");
    r.orderNr = order;
    r.testTime = testTime;
    r.toNumber = to;
    r.passed = passed;
    // Values stay within 0 to 255. The shift lets a test tell one record's block from another's:
    // address 1 holds 1 without a shift and 2 with a shift of 1.
    for (int i = 0; i < RecordData::kEepromValues; ++i)
        r.eeprom[size_t(i)] = (i + eepromShift) % 256;
    // The name is derived from the record, so the fields have to be filled in first.
    const QString name = recordFileName(r);
    QFile f(dir.filePath(name));
    // qFatal ends the whole run. QVERIFY would not do here, since it returns without a value and
    // just from the function it stands in.
    if (!f.open(QIODevice::WriteOnly) || f.write(formatRecord(r)) < 0)
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return name;
}

// A board station's record, in the stations' layout.
QString writeStationRecord(const QDir &dir, int line, const QString &serial, const QString &code, bool passed,
                           const QString &testTime)
{
    // Written out by hand, with the line number in the text and no order, so the reader has to
    // fall back on the serial for the product.
    QByteArray text = "[PRODUCTDATA]\r\nPRODUCTIONLINE = " + QByteArray::number(line) + "\r\nCONFIGURATIECODE = "
                      + code.toLatin1() + "\r\nSERIENUMMER = " + serial.toLatin1() + "\r\nFWVERSIE = 4.2\r\nTestTijd = "
                      + testTime.toLatin1() + "\r\nTEST RESULT = " + (passed ? "1" : "0") + "\r\n[EEPROMDATA]\r\n";
    // All 1000 addresses, padded to three digits, with values from 0 to 6: address 1 holds 1 and
    // address 7 reads "007 = 000".
    for (int a = 0; a < 1000; ++a)
        text += QByteArray::number(a).rightJustified(3, '0') + " = " + QByteArray::number(a % 7).rightJustified(3, '0')
                + "\r\n";
    text += "\r\n";
    // A failed board differs in its file name too: FAIL_ comes before the serial and the config
    // code.
    const QString name = (passed ? QString() : QStringLiteral("FAIL_")) + serial + u'_' + code + QStringLiteral(".txt");
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0)
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return name;
}

// Writes the bytes as they are. The file is not opened in text mode, so the line ends stay exactly
// as the caller gave them.
void writeFile(const QDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

// A record whose EEPROM block stops at address 499 (a copy cut short).
QByteArray cutShort()
{
    // The product section is complete and valid, which leaves the short EEPROM block as the one
    // reason to refuse the record.
    QByteArray text = "[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.DV22\r\nSERIENUMMER = 2026121508000000\r\nTestTijd = 40.0\r\n"
                      "TEST RESULT = 1\r\n[EEPROMDATA]\r\n";
    for (int a = 0; a < 500; ++a)
        text += QByteArray::number(a).rightJustified(3, '0') + " = 001\r\n";
    return text;
}

// A folder of records with every kind the figures tell apart: retests of one order, fails, two families,
// a booster board, and one file that is not a record.
struct History
{
    // The folder is deleted with this object, so a History has to outlive the sources that read
    // it.
    QTemporaryDir dir;
    // Counts the readable records, 42 at the end. The folder holds one file more, the broken one,
    // so progress runs to good + 1.
    int good = 0;
    QString broken = QStringLiteral("FAIL_2026121509000000_MXC.DV22.txt");

    History()
    {
        const QDir d(dir.path());
        for (int i = 0; i < 40; ++i) {
            // Every fifth record fails, counting from 0, which makes 8 fails among the 40.
            const bool pass = i % 5 != 0;
            const int family = i % 3 ? FamilyDV : FamilySO;
            const QString code = family == FamilyDV ? QStringLiteral("MXC.DV22") : QStringLiteral("MXC.SO11");
            // Every fourth product fails first and comes back an hour later.
            const QString order = QStringLiteral("00102303944%1").arg(i / 2, 5, 10, QLatin1Char('0'));
            // The minute differs in each round, so no two serials are equal. i / 2 gives
            // neighbours one order: records 0 and 1 share 0010230394400000, a fail on the 14th at
            // 8 and a pass on the 15th at 9, and importAndAgree asks for that product's history.
            writeLineRecord(d, at(14 + i % 3, 8 + i % 6, i, 10 * i), family, code, pass,
                            QString::number(40 + i % 13) + QStringLiteral(".5"), order, QString());
            ++good;
        }
        writeStationRecord(d, 3, QStringLiteral("0326121510300012"), QStringLiteral("MXC.KV84"), true, QStringLiteral("31.0"));
        writeStationRecord(d, 3, QStringLiteral("0326121510310012"), QStringLiteral("MXC.KV84"), false, QStringLiteral("12.0"));
        good += 2;
        writeFile(d, broken, cutShort());
    }
};

// Runs an event loop until the task has finished, so that a plain test function can use its
// result. The task is moved because it cannot be copied.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Puts the figures of a source in one text, so that two sources can be compared at once and a
// difference shows in the failure message. The lists keep their order, so sorting counts as well;
// shares and mismatch addresses are not part of the text.
QString figures(const DashboardData &d)
{
    QStringList out;
    for (const DayTally &t : d.days)
        out << QStringLiteral("%1:%2/%3/%4/%5/%6").arg(t.day).arg(t.passed).arg(t.failed).arg(t.firstProducts)
                   .arg(t.firstPassed).arg(t.retests);
    for (const CauseTally &c : d.causes)
        out << QStringLiteral("%1/%2:%3").arg(c.step, c.cause).arg(c.count);
    for (const TimeBin &b : d.histogram)
        out << QStringLiteral("%1-%2:%3").arg(b.fromSeconds).arg(b.toSeconds).arg(b.count);
    for (const DayMedian &m : d.medians)
        out << QStringLiteral("%1:%2").arg(m.day).arg(m.medianSeconds);
    out << QString::number(d.results);
    return out.join(u' ');
}

} // namespace

// Each test builds its own folder or database, so none depends on what another one left behind.
class TestDashboardSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept as a member because database() hands out just the parameters, and the server's database
    // has to exist for as long as the test connects to it.
    std::unique_ptr<PgTestDatabase> m_pg;
    // Numbers the SQLite files, so that each call gets a new one.
    int m_made = 0;

    // A results database of the backend to import into; empty with *why when there is none.
    std::optional<ConnectionParams> database(const QString &backend, QString *why)
    {
        if (backend == u"sqlite") {
            const QString file = m_dir.filePath(QStringLiteral("results%1.db").arg(++m_made));
            {
                // No tables are made here, so the import has to start from an empty database. The
                // block ends the handle before removeDatabase, which warns when a connection is
                // still in use.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
                db.setDatabaseName(file);
                db.open();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("make"));
            return ConnectionParams::of(QStringLiteral("QSQLITE"), file);
        }
        m_pg = std::make_unique<PgTestDatabase>(true);
        if (!m_pg->ready()) {
            *why = m_pg->why();
            return std::nullopt;
        }
        // The password is the first line of the server's password file; it is trimmed because
        // readLine keeps the line end.
        QFile pw(m_pg->passwordFile());
        pw.open(QIODevice::ReadOnly);
        ConnectionParams p;
        p.driver = QStringLiteral("QPSQL");
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_pg->port().toInt();
        p.databaseName = m_pg->name();
        p.user = m_pg->user();
        p.password = QString::fromUtf8(pw.readLine()).trimmed();
        return p;
    }

private slots:
    void readRecord_data()
    {
        // Picks the record that readRecord writes. The second column then holds either the row in
        // eight words or, for a record that must be refused, the whole reason.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // serial family passed time line product end eeprom[1] | reason

        // 42.5 s becomes 425 tenths, and order and TO number are joined with a slash as the
        // product. The end time comes from the serial: after 20261215, the digits 09151232 are
        // 09:15:12 and 32 hundredths.
        QTest::newRow("line, passed") << "line-pass"
                                      << "2026121509151232 DV 1 425 0 0010230394400101/TO1234 2026-12-15T09:15:12.320 1";
        // A test time without decimals is still seconds, so 9 becomes 90. The 2 at the end is
        // address 1 of a block written with a shift of 1.
        QTest::newRow("line, failed, TONummer") << "line-fail"
                                                << "2026121509151205 SO 0 90 0 0010230394400101/TO77 2026-12-15T09:15:12.050 2";
        // A station's serial starts with the line and a year of two digits: 03, then 26 12 15,
        // then 10:30:00 and 12 hundredths. With no order in the record, the serial itself is the
        // product.
        QTest::newRow("booster board") << "booster" << "0326121510300012 BOOSTER 1 310 3 0326121510300012 2026-12-15T10:30:00.120 1";
        QTest::newRow("controller board") << "controller" << "1226121510300012 CONTROLLER 0 120 12 1226121510300012 2026-12-15T10:30:00.120 1";
        // No time can be read from X17, so the end time has to come from the file. The word "file"
        // stands in the table because the file's time is known only while the test runs.
        QTest::newRow("serial that is no time") << "odd-serial" << "X17 DV 1 400 0 X17 file 1";
        QTest::newRow("no product section") << "no-section" << "has no [PRODUCTDATA] section";
        QTest::newRow("test result not 0 or 1") << "bad-result" << "has TEST RESULT \"2\", neither 1 nor 0";
        QTest::newRow("test time not a number") << "bad-time" << "has TestTijd \"4x\", not a time in seconds";
        QTest::newRow("EEPROM cut short") << "cut" << "has 500 of the 1000 EEPROM values: the record is cut short";
        // The record has just two values, yet the reason names the address and not the missing
        // rest: a wrong address is reported before the length of the block.
        QTest::newRow("EEPROM address out of order") << "address" << "has EEPROM address \"002\" where 001 belongs";
    }

    void readRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QDir d(dir.path());
        QString name;
        // Both line records get their 12 seconds from addSecs, because at() leaves the seconds at
        // 0.
        if (kind == u"line-pass")
            name = writeLineRecord(d, at(15, 9, 15, 320).addSecs(12), FamilyDV, QStringLiteral("MXC.DV22"), true,
                                   QStringLiteral("42.5"), QStringLiteral("0010230394400101"), QStringLiteral("TO1234"));
        else if (kind == u"line-fail")
            name = writeLineRecord(d, at(15, 9, 15, 5).addSecs(12), FamilySO, QStringLiteral("MXC.SO11"), false,
                                   QStringLiteral("9"), QStringLiteral("0010230394400101"), QStringLiteral("TO77"), 1);
        else if (kind == u"booster")
            name = writeStationRecord(d, 3, QStringLiteral("0326121510300012"), QStringLiteral("MXC.KV84"), true,
                                      QStringLiteral("31.0"));
        else if (kind == u"controller")
            name = writeStationRecord(d, 12, QStringLiteral("1226121510300012"), QStringLiteral("MXC.OM02"), false,
                                      QStringLiteral("12.0"));
        else {
            QByteArray text;
            // A full and valid block, so that "no-section", "bad-result" and "bad-time" each have
            // one thing wrong with them. The kinds "cut" and "address" bring their own block.
            QByteArray eeprom = "[EEPROMDATA]\r\n";
            for (int a = 0; a < 1000; ++a)
                eeprom += QByteArray::number(a).rightJustified(3, '0') + " = 001\r\n";
            if (kind == u"odd-serial")
                text = "[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.DV22\r\nSERIENUMMER = X17\r\nTestTijd = 40\r\nTEST RESULT = 1\r\n" + eeprom;
            else if (kind == u"no-section")
                text = eeprom;
            else if (kind == u"bad-result")
                text = "[PRODUCTDATA]\r\nSERIENUMMER = X17\r\nTestTijd = 40\r\nTEST RESULT = 2\r\n" + eeprom;
            else if (kind == u"bad-time")
                text = "[PRODUCTDATA]\r\nSERIENUMMER = X17\r\nTestTijd = 4x\r\nTEST RESULT = 1\r\n" + eeprom;
            else if (kind == u"cut")
                text = cutShort();
            else if (kind == u"address")
                text = "[PRODUCTDATA]\r\nSERIENUMMER = X17\r\nTestTijd = 40\r\nTEST RESULT = 1\r\n[EEPROMDATA]\r\n000 = 1\r\n002 = 1\r\n";
            // Follows the pattern of serial, underscore and config code, since the config code is
            // checked against the file name below.
            name = QStringLiteral("X17_MXC.DV22.txt");
            writeFile(d, name, text);
        }
        const QString path = d.filePath(name);
        QString reason;
        const auto row = readRecordResult(path, &reason);
        // A refused record must give exactly the expected reason. A good record that is refused by
        // mistake fails here as well, as its expected text is a row.
        if (!row) {
            QCOMPARE(reason, expected);
            return;
        }
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        // The seventh word is the end time. For "file" the word itself goes into the compared
        // text, and the real time is checked separately.
        const QString end = expected.section(u' ', 6, 6) == u"file"
                                ? QStringLiteral("file")
                                : row->endedAt.toString(Qt::ISODateWithMs);
        if (end == u"file")
            QCOMPARE(row->endedAt, QFileInfo(path).lastModified());
        // Each call to arg fills the lowest markers still left, so the calls have to follow the
        // order of the words in the expected text.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(row->serialNumber, row->family)
                     .arg(int(row->passed))
                     .arg(row->testTimeDs)
                     .arg(row->lineNr)
                     .arg(row->effectiveProductKey(), end)
                     .arg(row->eeprom.value(1)),
                 expected);
        QCOMPARE(row->eeprom.size(), ResultRow::kEepromSize);
        QCOMPARE(row->recordFile, name);
        // The last part of the name without its ".txt": FAIL_2026121509151205_MXC.SO11.txt gives
        // MXC.SO11, with or without the FAIL_ in front.
        QCOMPARE(row->configCode, name.section(u'_', -1).chopped(4));
        // What the statistics buttons read of the same file is unchanged.
        const auto product = readProductData(path);
        QVERIFY(product);
        QCOMPARE(product->testResult == u"1", row->passed);
    }

    void importAndAgree_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

    // Importing twice adds nothing, the broken record is named with its reason, and the folder source's
    // figures and rows equal those of the database it was imported into.
    void importAndAgree()
    {
        QFETCH(QString, backend);
        QString why;
        const auto params = database(backend, &why);
        if (!params)
            QSKIP(qPrintable(why));
        // Declared before both sources, so the folder is deleted after they are gone.
        History h;
        DatabaseDashboardSource db(*params);
        QList<std::pair<int, int>> told;
        // Collects each report of the import, so that the last one can be checked against the
        // number of files.
        db.progress = [&](int done, int total) { told.append({done, total}); };

        const auto first = await(db.importFolder(h.dir.path(), {}));
        QVERIFY2(first.ok, qPrintable(first.error));
        // The 42 good records go in although the folder also holds a broken one: a bad file is
        // skipped and does not stop the import.
        QCOMPARE(first.value.imported, h.good);
        QCOMPARE(first.value.alreadyThere, 0);
        QCOMPARE(first.value.skipped.size(), 1);
        QCOMPARE(first.value.skipped.first().file, h.broken);
        QCOMPARE(first.value.skipped.first().reason, QStringLiteral("has 500 of the 1000 EEPROM values: the record is cut short"));
        // Skipped files count as done, so the last report is 43 of 43 and not 42.
        QCOMPARE(told.last(), (std::pair<int, int>{h.good + 1, h.good + 1}));

        const auto second = await(db.importFolder(h.dir.path(), {}));
        QVERIFY2(second.ok, qPrintable(second.error));
        // Records already in the database are recognised and counted apart, while the broken file
        // is read and reported again.
        QCOMPARE(second.value.imported, 0);
        QCOMPARE(second.value.alreadyThere, h.good);
        QCOMPARE(second.value.skipped.size(), 1);

        FolderDashboardSource folder(h.dir.path());
        int lastDone = -1;
        folder.progress = [&](int done, int) { lastDone = done; };
        // No restriction, a single day, one family and one line, so each kind of limit is compared
        // between the sources on its own.
        const QList<ResultFilter> filters = [] {
            ResultFilter all, period, family, line;
            period.fromDay = 20261215;
            period.toDay = 20261215;
            family.family = QStringLiteral("SO");
            line.lineNr = 3;
            return QList<ResultFilter>{all, period, family, line};
        }();
        for (const ResultFilter &f : filters) {
            const auto fromDb = await(db.load(f, {}));
            const auto fromFolder = await(folder.load(f, {}));
            QVERIFY2(fromDb.ok, qPrintable(fromDb.error));
            QVERIFY2(fromFolder.ok, qPrintable(fromFolder.error));
            QCOMPARE(figures(fromFolder.value), figures(fromDb.value));
            QVERIFY(fromDb.value.results > 0);
            // The limit lies far above the 42 records, so whole lists are compared and not just
            // their newest part.
            const auto rowsDb = await(db.results(f, {}, 1000, {}));
            const auto rowsFolder = await(folder.results(f, {}, 1000, {}));
            QVERIFY(rowsDb.ok && rowsFolder.ok);
            // Compares complete rows and their order, which the summed figures above would not
            // show.
            QCOMPARE(rowsFolder.value, rowsDb.value);
        }
        // A product's history from the folder is the database's, with a word on what records do not say.
        const QString order = QStringLiteral("0010230394400000");
        // The order number alone finds the product here. Its two tries are records 0 and 1 of
        // History, the fail and the later pass.
        const auto historyDb = await(db.history(order, 50, {}));
        const auto historyFolder = await(folder.history(order, 50, {}));
        QVERIFY2(historyDb.ok, qPrintable(historyDb.error));
        QVERIFY2(historyFolder.ok, qPrintable(historyFolder.error));
        QCOMPARE(historyDb.value.tries.size(), 2);
        QCOMPARE(historyDb.value.products, 1);
        QCOMPARE(historyFolder.value.tries, historyDb.value.tries);
        // The database's answer has no note, while the folder's must have one.
        QVERIFY(historyDb.value.note.isEmpty());
        QVERIFY(!historyFolder.value.note.isEmpty());
        // The folder source reports the broken file as done too, but leaves it out of recordCount.
        QCOMPARE(lastDone, h.good + 1);
        QCOMPARE(folder.recordCount(), h.good);
        QCOMPARE(folder.skippedFiles().size(), 1);
        QCOMPARE(folder.skippedFiles().first().file, h.broken);
        const auto families = await(folder.families({}));
        QCOMPARE(families.value, (QStringList{QStringLiteral("BOOSTER"), QStringLiteral("DV"), QStringLiteral("SO")}));
        QCOMPARE(await(db.families({})).value, families.value);
        QCOMPARE(await(db.lines({})).value, (QList<int>{0, 3}));
    }

    // Tables an older program made (schema version 1) are upgraded at the first question, their rows kept:
    // the figures count them and the history shows a failed comparison's addresses, expected and read.
    void olderTablesUpgraded()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("results.db"));
        {
            // Builds the old database on a connection of its own, which is closed and removed
            // before the source opens the same file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QString error;
            // The directory comes from the build as a string literal and is joined with the file
            // name at compile time. The script runs on the connection named v1, so that one has to
            // be open already.
            QVERIFY2(runSqlScript(QStringLiteral("v1"), QStringLiteral(VELOCON_RESULTS_V1_DIR "/sqlite.sql"), &error),
                     qPrintable(error));
            QSqlQuery q(db);
            // The insert names no columns, so its values have to follow the column order of the
            // version 1 tables exactly.
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO results VALUES ('2026121508000001', '100/TO1', 'DV', 'MXC.DV22', '100', 'TO1', 0, 400, "
                "'2.30', 1, 9, 'LINE1', '2026-12-15 07:59:20.000', '2026-12-15 08:00:00.000', 20261215, "
                "'verify by read-back', 'eeprom', '2 addresses differ', 'FAIL_2026121508000001_MXC.DV22.txt')")));
            // The serial ties a mismatch to its result; after it come the address, the expected
            // value and the value read, so address 12 should hold 5 and read 7.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO result_mismatch VALUES ('2026121508000001', 12, 5, 7)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO result_mismatch VALUES ('2026121508000001', 254, 1, 0)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
        DatabaseDashboardSource source(ConnectionParams::of(QStringLiteral("QSQLITE"), file));
        ResultFilter f;
        // This first question has to upgrade the tables before it can count the old row.
        const auto figures = await(source.load(f, {}));
        QVERIFY2(figures.ok, qPrintable(figures.error));
        QCOMPARE(figures.value.results, 1);
        QCOMPARE(figures.value.addresses.size(), 2);
        // The row's product is 100/TO1, and the TO number alone must be enough to find it.
        const auto history = await(source.history(QStringLiteral("TO1"), 50, {}));
        QVERIFY2(history.ok, qPrintable(history.error));
        QCOMPARE(history.value.tries.size(), 1);
        QCOMPARE(history.value.tries.first().pcName, QStringLiteral("LINE1"));
        QCOMPARE(history.value.tries.first().mismatches, (QList<ResultRow::Mismatch>{{12, 5, 7}, {254, 1, 0}}));
        {
            // Looks at the file through a separate connection, to see that the new version was
            // stored in the database itself.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QCOMPARE(resultSchemaVersion(db), kResultSchemaVersion);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
    }

    // A product retested: both records count, the second as a retest of the first.
    void folderCountsRetestOnce()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        // Three records on one day: TO1 fails at 8 and passes at 9, and TO2 passes at 10.
        writeLineRecord(d, at(15, 8), FamilyDV, QStringLiteral("MXC.DV22"), false, QStringLiteral("30"),
                        QStringLiteral("0010230394400101"), QStringLiteral("TO1"));
        writeLineRecord(d, at(15, 9), FamilyDV, QStringLiteral("MXC.DV22"), true, QStringLiteral("40"),
                        QStringLiteral("0010230394400101"), QStringLiteral("TO1"));
        writeLineRecord(d, at(15, 10), FamilyDV, QStringLiteral("MXC.DV22"), true, QStringLiteral("50"),
                        QStringLiteral("0010230394400102"), QStringLiteral("TO2"));
        FolderDashboardSource folder(dir.path());
        const auto r = await(folder.load({}, {}));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.value.days.size(), 1);
        // After the day come passed, failed, first products, passed first and retests: two passes,
        // one fail, two products, of which just TO2 passed at its first try, and one retest.
        QCOMPARE(r.value.days.first(), (DayTally{20261215, 2, 1, 2, 1, 1}));
        // A file that came since is read at the next request; one that went makes the folder read afresh.
        writeLineRecord(d, at(16, 8), FamilyDV, QStringLiteral("MXC.DV22"), true, QStringLiteral("50"),
                        QStringLiteral("0010230394400103"), QStringLiteral("TO3"));
        // The same source object answers here, so it has to notice the new file by itself.
        QCOMPARE(await(folder.load({}, {})).value.results, 4);
        // The name is built again from the serial and the config code, with the other fields at
        // their defaults. If it did not match the file written above, the removal would fail and
        // so would the test.
        QVERIFY(QFile::remove(d.filePath(recordFileName([] {
            RecordData x;
            x.serialNumber = productionSerialNumber(at(15, 8));
            x.configCode = QStringLiteral("MXC.DV22");
            return x;
        }()))));
        const auto after = await(folder.load({}, {}));
        QCOMPARE(after.value.results, 3);
        // With the fail at 8 gone, TO1's pass at 9 becomes its first result: both products now
        // passed first and no retest is left.
        QCOMPARE(after.value.days.first(), (DayTally{20261215, 2, 0, 2, 2, 0}));
    }

    // A server that takes the connection and never answers: the request fails at the settings' time limit
    // on the program clock, and the stuck worker is left to end on its own.
    void databaseOutOfTime()
    {
        // The system picks a free port and completes connections on it, but nothing here ever
        // writes an answer.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        ConnectionParams p;
        p.driver = QStringLiteral("QPSQL");
        p.host = QStringLiteral("127.0.0.1");
        p.port = mute.serverPort();
        p.databaseName = QStringLiteral("results");
        p.user = QStringLiteral("velocon");
        p.timeoutMs = 3000;
        // Program time stands still until the test advances it, so the 3000 ms limit is reached
        // exactly and without real waiting. The clock is installed before the source is made and
        // stays until after it is gone.
        ManualClock clock;
        ScopedClock scope(&clock);
        DatabaseDashboardSource db(p);
        // The text names driver, user, host, port and database.
        QCOMPARE(db.description(), QStringLiteral("Database: PostgreSQL velocon@127.0.0.1:%1/results").arg(p.port));
        auto waiting = db.load({}, {});
        // Waits in real time until the worker has connected, so that the request is truly held up
        // by the silent server before the clock moves.
        QVERIFY(QTest::qWaitFor([&] { return mute.hasPendingConnections(); }, 10000));
        // One millisecond short of the limit the request must still be waiting; the next step of 1
        // ms brings it to 3000.
        clock.advance(2999);
        QVERIFY(!waiting.isReady());
        clock.advance(1);
        // These 5000 ms are real time, allowed for the event loop to finish the request once the
        // program clock has passed the limit.
        QVERIFY(QTest::qWaitFor([&] { return waiting.isReady(); }, 5000));
        const auto r = QCoro::waitFor(std::move(waiting));
        QVERIFY(!r.ok);
        // Running out of time is an error and not a cancellation, so a caller can tell it from a
        // stop that was asked for.
        QVERIFY(!r.cancelled);
        QCOMPARE(r.error, QStringLiteral("the database did not answer within 3000 ms"));
        // A product's history is asked the same way, under the same limit.
        auto history = db.history(QStringLiteral("2026121409000001"), 50, {});
        // The limit counts from the start of each request: the clock already stands at 3000, and
        // the history still gets its full 3000 ms.
        clock.advance(2999);
        QVERIFY(!history.isReady());
        clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return history.isReady(); }, 5000));
        const auto h = QCoro::waitFor(std::move(history));
        QVERIFY(!h.ok);
        QCOMPARE(h.error, QStringLiteral("the database did not answer within 3000 ms"));
        mute.close();
        // No check is needed here: nextPendingConnection gives null when no connection is waiting,
        // and deleting null does nothing.
        delete mute.nextPendingConnection();
    }

    // A stopped read ends at once, cancelled; what it read stays read, and the next request finishes.
    // The source going away ends its waiting request without touching it again.
    void stopAndGoAway()
    {
        History h;
        {
            FolderDashboardSource folder(h.dir.path());
            OpScope scope;
            // The request is given the scope's token and is stopped before the test waits for it,
            // so the stop reaches a read that has not finished.
            auto task = folder.load({}, scope.token());
            scope.stop(OpScope::Mode::Now);
            const auto stopped = await(std::move(task));
            QVERIFY(stopped.cancelled);
            // A cancelled reply is not ok either, so code that looks at ok alone will not take its
            // value for a result.
            QVERIFY(!stopped.ok);
            // The same source is asked again with an empty token, so the earlier stop must not
            // carry over; the answer has to hold all 42 records.
            const auto again = await(folder.load({}, {}));
            QVERIFY2(again.ok, qPrintable(again.error));
            QCOMPARE(again.value.results, h.good);
        }
        bool ended = false;
        bool cancelled = false;
        {
            // Held by pointer so that the source can be destroyed while its request is still
            // waiting.
            auto folder = std::make_unique<FolderDashboardSource>(h.dir.path());
            // A coroutine lambda keeps its captures in the lambda object, not in the coroutine, so
            // run has to stay alive until its task has ended. The task it waits for is a parameter
            // and lives in the coroutine itself.
            auto run = [&](QCoro::Task<SourceReply<DashboardData>> t) -> QCoro::Task<void> {
                const auto r = co_await std::move(t);
                cancelled = r.cancelled;
                ended = true;
            };
            auto task = run(folder->load({}, {}));
            // No event loop has run since the request began, so it is still unfinished when its
            // source goes.
            folder.reset();
            // If the request were left hanging after its source, this wait would not return.
            QCoro::waitFor(std::move(task));
        }
        // Shows that the waiting coroutine went on to its end; the next check shows that it was
        // given a cancelled reply.
        QVERIFY(ended);
        QVERIFY(cancelled);
    }
};

// Tasks, sockets and the SQL drivers need an application object and its event loop, but no
// display.
QTEST_GUILESS_MAIN(TestDashboardSource)
#include "tst_dashboardsource.moc"

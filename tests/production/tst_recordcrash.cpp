// A program killed while it writes production records leaves only complete records: this test runs itself a
// second time as a writer that puts records down as fast as it can, kills it in the middle, and reads what
// the record folder holds.

#include "production/sequence/ProductionRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;

namespace {

// Selects the role as well as the folder: when set and not empty, the process becomes the writer;
// otherwise it runs the test.
constexpr char kWriterVariable[] = "VELOCON_RECORD_WRITER_FOLDER";

RecordData sampleRecord(int n)
{
    RecordData d;
    d.familyIndex = 2;
    d.configCode = QStringLiteral("MXC.DV22");
    // Zero padding to six digits keeps serial numbers equally long: n = 7 gives 2026121510000007.
    // The size comparison in the test depends on this.
    d.serialNumber = QStringLiteral("2026121510%1").arg(n, 6, 10, QLatin1Char('0'));
    d.passed = true;
    d.eeprom.fill(255);
    return d;
}

// The writer: records until it is killed.
int writeForever(const QString &folder)
{
    RecordWriter writer(folder, folder + QStringLiteral("/../outbox"));
    for (int n = 0;; ++n) {
        // The modulo keeps n within six digits; after 999999 it starts again at 0.
        const RecordData d = sampleRecord(n % 1000000);
        // Only the local write counts; if it fails, the loop ends and the process exits with 1.
        if (!writer.write(recordFileName(d), formatRecord(d)).localWritten)
            return 1;
    }
}

} // namespace

class TestRecordCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLeavesOnlyWholeRecords();
};

void TestRecordCrash::killedWriterLeavesOnlyWholeRecords()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ProductionLogfileDir");
    const QByteArray whole = formatRecord(sampleRecord(0));
    // The folder is shared by the rounds and files from earlier ones count, so the kill waits for
    // more than 20, 40 and then 60 records.
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterVariable), folder);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return QDir(folder).entryList({"*.txt"}, QDir::Files).size() > 20 * (round + 1); },
                                20000));
        writer.kill();
        // The writer must be gone before the next round starts or the folder is read, or files
        // could still be changing.
        QVERIFY(writer.waitForFinished(10000));
    }
    // Unlike the count above, this listing has no name filter, so a leftover under another name is
    // listed too and fails the suffix check.
    const QStringList names = QDir(folder).entryList(QDir::Files);
    QVERIFY(names.size() > 20);
    for (const QString &name : names) {
        QVERIFY2(name.endsWith("_MXC.DV22.txt"), qPrintable(name));
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A record cut short would differ in size from the reference; the ending check then
        // confirms that its last entry and the closing blank line arrived.
        QCOMPARE(bytes.size(), whole.size());
        QVERIFY2(bytes.endsWith("\r\n999 = 255\r\n\r\n"), qPrintable(name));
    }
}

// Written by hand because the role must be settled before the test runs; otherwise the child would
// start the test again instead of writing.
int main(int argc, char **argv)
{
    const QString folder = qEnvironmentVariable(kWriterVariable);
    if (!folder.isEmpty()) {
        QCoreApplication app(argc, argv);
        return writeForever(folder);
    }
    QCoreApplication app(argc, argv);
    TestRecordCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordcrash.moc"

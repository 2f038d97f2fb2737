// The diagnostic log: lines from any thread land whole, in order per thread, with CR LF; the file turns
// over at its size; what is noted before the folder is known is not lost; no password reaches the file.

#include "common/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace vc;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDiagnosticLog : public QObject
{
    Q_OBJECT

private slots:
    void linesFromEveryThreadLandWhole();
    void turnsOverAtItsSize();
    void secretsAreMasked_data();
    void secretsAreMasked();
};

void TestDiagnosticLog::linesFromEveryThreadLandWhole()
{
    QTemporaryDir dir;
    DiagnosticLog log;
    log.note(u"port", QStringLiteral("before the folder is known"));
    const QString folder = dir.filePath("logfiles"); // made by the log
    log.setFolder(folder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 250; ++i)
                log.note(u"records", QStringLiteral("thread %1 line %2 \u00e9").arg(t).arg(i));
        });
    for (std::thread &t : threads)
        t.join();
    QVERIFY(log.flush());
    QCOMPARE(log.linesLost(), 0);

    const QByteArray text = readAll(QDir(folder).filePath(DiagnosticLog::kFileName));
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 1 + 1000 + 1); // the last split is the empty rest after the final CR LF
    QVERIFY(lines.first().endsWith("\tport\tbefore the folder is known\r"));
    for (int t = 0; t < 4; ++t) {
        int next = 0;
        for (const QByteArray &line : lines) {
            QVERIFY(line.isEmpty() || line.endsWith('\r'));
            if (line.contains("thread " + QByteArray::number(t) + " "))
                QVERIFY2(line.endsWith("\trecords\tthread " + QByteArray::number(t) + " line "
                                       + QByteArray::number(next++) + " \xe9\r"),
                         line.constData());
        }
        QCOMPARE(next, 250);
    }
}

void TestDiagnosticLog::turnsOverAtItsSize()
{
    QTemporaryDir dir;
    DiagnosticLog log;
    log.setFolder(dir.path(), 1000);
    const QString line = QString(60, u'x');
    for (int i = 0; i < 40; ++i) {
        log.note(u"printer", QStringLiteral("%1 %2").arg(i, 2, 10, QLatin1Char('0')).arg(line));
        QVERIFY(log.flush()); // one line per batch, so each write sees the size the last one left
    }
    const QByteArray current = readAll(dir.filePath(DiagnosticLog::kFileName));
    const QByteArray rotated = readAll(dir.filePath(DiagnosticLog::kRotatedFileName));
    QVERIFY(current.size() <= 1000);
    QVERIFY(rotated.size() <= 1000);
    QVERIFY(!rotated.isEmpty());
    QVERIFY(current.contains("\t39 x"));
    // Nothing in between is lost: the rotated file ends where the current one starts.
    const int firstCurrent = current.mid(current.indexOf("\tprinter\t") + 9, 2).toInt();
    QVERIFY(rotated.contains("\t" + QByteArray::number(firstCurrent - 1).rightJustified(2, '0') + " x"));
}

void TestDiagnosticLog::secretsAreMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("ODBC PWD") << "DRIVER={SQL Server};SERVER=s;UID=line;PWD=hunter2;DATABASE=mto"
                              << "DRIVER={SQL Server};SERVER=s;UID=line;PWD=***;DATABASE=mto";
    QTest::newRow("braced value with ;") << "UID=a;Pwd={x;y}z" << "UID=a;Pwd=***z";
    QTest::newRow("password key") << "Password = s3cret at the end" << "Password = *** at the end";
    QTest::newRow("driver's own words stay") << "FATAL:  password authentication failed for user \"line\""
                                             << "FATAL:  password authentication failed for user \"line\"";
    QTest::newRow("line breaks") << "first\r\nsecond\nthird" << "first second third";
}

void TestDiagnosticLog::secretsAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(withoutSecrets(text), masked);
}

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "tst_diagnosticlog.moc"

// The diagnostic log: lines from any thread land whole, in order per thread, with CR LF; the file turns
// over at its size; what is noted before the folder is known is not lost; no password reaches the file.

#include "common/DiagnosticLog.h"
#include "common/IniFile.h"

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
    void passwordsKeptOutAreMaskedAnywhere_data();
    void passwordsKeptOutAreMaskedAnywhere();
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
    // A '}' in a braced value is doubled: the value ends at the first single '}'.
    QTest::newRow("braced value with }}") << "UID=a;PWD={Wk7}}x;PWD=y pass=Wk7}}};DATABASE=mto"
                                          << "UID=a;PWD=***;DATABASE=mto";
    QTest::newRow("braced value of a lone }") << "PWD={}}};UID=a" << "PWD=***;UID=a";
    QTest::newRow("braced value never closed") << "UID=a;PWD={x}};y" << "UID=a;PWD=***";
}

void TestDiagnosticLog::secretsAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(withoutSecrets(text), masked);
}

// A password the program holds is masked wherever it shows, whatever it is made of, even in a driver's own
// words that have no key in front of it.
void TestDiagnosticLog::passwordsKeptOutAreMaskedAnywhere_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("} and ;") << QStringLiteral("Wk7}x;PWD=y pass=Wk7}");
    QTest::newRow("{ and =") << QStringLiteral("{Lp8=Rt{Mq");
    QTest::newRow("blanks") << QStringLiteral("Hx 4 Vy Zb");
    QTest::newRow("not ASCII") << QStringLiteral("Gr\u00fcn\u00df\u00e9Pw7\u20ac");
}

void TestDiagnosticLog::passwordsKeptOutAreMaskedAnywhere()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    DiagnosticLog log;
    log.setFolder(dir.path());
    log.keepOut(password);
    log.note(u"database", QStringLiteral("FATAL: login refused for \"%1\" (%1)").arg(password));
    log.note(u"database", QStringLiteral("connection string DSN=x;PWD={%1}").arg(password));
    log.note(password, QStringLiteral("area"));
    QVERIFY(log.flush());
    const QByteArray text = readAll(QDir(dir.path()).filePath(DiagnosticLog::kFileName));
    QCOMPARE(text.count("\r\n"), 3);
    QVERIFY2(text.contains("\tdatabase\tFATAL: login refused for \"***\" (***)\r\n"), text.constData());
    // No piece of it: its first and last four characters stand for the rest.
    for (const QString &piece : {password.left(4), password.right(4)})
        QVERIFY2(!text.contains(toWindows1252(piece)), text.constData());
}

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "tst_diagnosticlog.moc"

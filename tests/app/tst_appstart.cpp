// The decisions made before any window exists: the operating mode from the command line and the
// single-instance lock.

#include "app/AppStart.h"
#include "common/Platform.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAppStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operatingMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::newRow("no argument") << QStringList() << 1;
        QTest::newRow("empty text") << QStringList{QString()} << 1;
        QTest::newRow("customer") << QStringList{"1"} << 1;
        QTest::newRow("expert") << QStringList{"2"} << 2;
        QTest::newRow("production") << QStringList{"9"} << 9;
        QTest::newRow("booster service") << QStringList{"20"} << 20;
        QTest::newRow("unknown number is kept") << QStringList{"7"} << 7;
        QTest::newRow("negative") << QStringList{"-1"} << -1;
        QTest::newRow("plus sign") << QStringList{"+3"} << 3;
        QTest::newRow("leading blank") << QStringList{" 3"} << 3;
        QTest::newRow("trailing blank") << QStringList{"3 "} << 3;
        QTest::newRow("letters") << QStringList{"abc"} << 1;
        QTest::newRow("number then letters") << QStringList{"9x"} << 1;
        QTest::newRow("decimal") << QStringList{"2.0"} << 1;
        QTest::newRow("beyond 32 bits") << QStringList{"4294967297"} << 1;
        QTest::newRow("largest") << QStringList{"2147483647"} << 2147483647;
        // The whole argument text is one integer, so two numbers are no number.
        QTest::newRow("two arguments") << QStringList{"9", "20"} << 1;
    }
    void operatingMode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QCOMPARE(vc::parseOperatingMode(arguments), mode);
    }

    void instanceName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/opt/orvo/velocon" << "velocon";
        QTest::newRow("windows exe") << "C:/Orvo/Velocon.exe" << "Velocon";
        QTest::newRow("renamed copy") << "/opt/orvo/velocon_production" << "velocon_production";
        QTest::newRow("dots in the name") << "/opt/velocon.v2.exe" << "velocon.v2";
    }
    void instanceName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(vc::instanceName(path), name);
    }

    void lockPathIsNamedAfterTheExecutable()
    {
        const QString a = vc::singleInstanceLockPath("velocon");
        const QString b = vc::singleInstanceLockPath("velocon_copy");
        QVERIFY(a.endsWith("/velocon.lock"));
        QVERIFY(a != b);
        QVERIFY(QFileInfo(QFileInfo(a).absolutePath()).isDir());
    }

    void secondHolderOfTheSameNameIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("velocon.lock");
        vc::SingleInstance first(path);
        QVERIFY(first.tryAcquire());
        QVERIFY(first.tryAcquire()); // asking again keeps it

        vc::SingleInstance second(path);
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.isHeld());

        // Another executable name is another lock.
        vc::SingleInstance other(dir.filePath("velocon_copy.lock"));
        QVERIFY(other.tryAcquire());

        // Once the first copy is gone, the name is free again.
        first.release();
        QVERIFY(second.tryAcquire());
    }

    void lockOfAProcessThatDiedDoesNotBlock()
    {
        // A copy that crashed leaves its lock file behind.
        QTemporaryDir dir;
        const QString path = dir.filePath("velocon.lock");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // pid, application name, host name: the lock file's format. A pid that cannot exist is dead.
            f.write(QByteArray::number(qint64(0x7ffffff0)) + "\nvelocon\n" + QSysInfo::machineHostName().toUtf8()
                    + "\n");
        }
        vc::SingleInstance instance(path);
        QVERIFY(instance.tryAcquire());
    }
};

QTEST_GUILESS_MAIN(TestAppStart)
#include "tst_appstart.moc"

// The source folders stand on each other in one order: a folder includes only from itself and the folders
// below it, so the line and the common base never learn of the windows and stations built on them.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestLayering : public QObject
{
    Q_OBJECT

    // Lowest first.
    const QStringList kOrder{"common", "link", "monitor", "eeprom", "logging", "production", "labels", "stations",
                             "app"};

    // "folder/file:line includes x" for every include of a higher folder in the sources under root.
    QStringList upwardIncludes(const QString &root) const
    {
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([a-z]+)/"));
        QStringList found;
        QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString folder = QDir(root).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
            const qsizetype level = kOrder.indexOf(folder);
            if (level < 0)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            int lineNr = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromLatin1(file.readLine());
                ++lineNr;
                const auto m = include.match(line);
                if (m.hasMatch() && kOrder.indexOf(m.captured(1)) > level)
                    found << QStringLiteral("%1:%2 includes %3")
                                 .arg(QDir(root).relativeFilePath(path))
                                 .arg(lineNr)
                                 .arg(m.captured(1));
            }
        }
        return found;
    }

private Q_SLOTS:
    void noFolderIncludesAHigherOne()
    {
        const QString root = QStringLiteral(VELOCON_SOURCE_DIR "/src");
        QVERIFY(QDir(root + "/link").exists());
        QCOMPARE(upwardIncludes(root), QStringList());
    }

    // The check itself: a link file that reaches for a station is caught.
    void anUpwardIncludeIsFound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("link"));
        QVERIFY(QDir(dir.path()).mkpath("stations"));
        QFile f(dir.filePath("link/Decoder.cpp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#include \"common/Clock.h\"\n  #  include \"stations/core/Handoff.h\"\n");
        f.close();
        QFile g(dir.filePath("stations/Handoff.cpp"));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("#include \"link/Decoder.h\"\n");
        g.close();
        QCOMPARE(upwardIncludes(dir.path()), QStringList{"link/Decoder.cpp:2 includes stations"});
    }
};

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"

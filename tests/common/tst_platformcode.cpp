// The same sources build on Windows and Linux because everything that tells the two apart sits in one
// place, common/Platform.h and .cpp. This test reads the source tree and fails on a platform switch
// (Q_OS_*, _WIN32, __linux__, __APPLE__) or an operating-system header (unistd.h, windows.h, sys/...)
// anywhere else under src/. The simulator (tools/unitsim) plays hardware on Unix pseudo-terminals and is
// not part of the program, so it is not checked.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kPlatformFiles{QStringLiteral("common/Platform.h"), QStringLiteral("common/Platform.cpp")};

// A switch on the system, or a header only one kind of system has. Comments are not code: a line whose
// first characters are // is skipped.
const QRegularExpression kPlatformLine(
    QStringLiteral(R"(\bQ_OS_[A-Z0-9_]+|\b_WIN32\b|\b_WIN64\b|\b__linux__\b|\b__APPLE__\b|\b__unix__\b|)"
                   R"(#\s*include\s*<(unistd|windows|winbase|winsock2|fcntl|pwd|grp|termios|dlfcn|io|)"
                   R"(direct|shellapi|aclapi|lmcons|sddl)\.h>|#\s*include\s*<sys/)"));

QStringList platformCodeOutsidePlatform(const QString &root)
{
    QStringList problems;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (kPlatformFiles.contains(rel))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problems << rel + QStringLiteral(": unreadable");
            continue;
        }
        int lineNo = 0;
        while (!f.atEnd()) {
            ++lineNo;
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1String("//")))
                continue;
            const QRegularExpressionMatch m = kPlatformLine.match(line);
            if (m.hasMatch())
                problems << QStringLiteral("%1:%2: %3").arg(rel).arg(lineNo).arg(m.captured(0));
        }
    }
    problems.sort();
    return problems;
}

void plant(const QString &root, const QString &rel, const QByteArray &text)
{
    QVERIFY(QDir(root).mkpath(QFileInfo(rel).path()));
    QFile f(root + u'/' + rel);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestPlatformCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTreeKeepsPlatformCodeInOnePlace()
    {
        const QString root = QStringLiteral(VELOCON_SOURCE_DIR "/src");
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/common/Platform.cpp")));
        const QStringList problems = platformCodeOutsidePlatform(root);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void plantedPlatformCodeIsFound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString r = dir.path();
        plant(r, "common/Platform.cpp", "#ifdef Q_OS_WIN\n#include <windows.h>\n#endif\n#include <unistd.h>\n");
        plant(r, "common/Platform.h", "#if defined(Q_OS_LINUX)\n#endif\n");
        plant(r, "link/Port.cpp", "#include <QString>\n#ifdef Q_OS_WIN\nint a;\n#endif\n");
        plant(r, "app/Start.cpp", "#include <sys/stat.h>\n");
        plant(r, "logging/Log.cpp", "#if defined(_WIN32) || defined(__linux__)\n#endif\n");
        plant(r, "labels/Print.h", "  #  include <unistd.h>\n");
        plant(r, "eeprom/Quiet.cpp",
              "// on Q_OS_WIN the old tool read <windows.h>\n#include <QtGlobal>\nint q_os_winsome = 0;\n");
        QCOMPARE(platformCodeOutsidePlatform(r),
                 (QStringList{"app/Start.cpp:1: #include <sys/", "labels/Print.h:1: #  include <unistd.h>",
                              "link/Port.cpp:2: Q_OS_WIN", "logging/Log.cpp:1: _WIN32"}));
    }
};

QTEST_GUILESS_MAIN(TestPlatformCode)
#include "tst_platformcode.moc"

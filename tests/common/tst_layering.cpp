// The source folders stand on each other in one order: a folder includes only from itself and the folders it
// is declared to build on, which all lie below it, so the line and the common base never learn of the windows
// and stations built on them. The production and stations folders are layered inside as well:
//
//   app
//   stations/ui ----------> labels, production/ui
//   stations/core --------> production/db
//   labels ---------------> production/core
//   production/ui --------> production/sequence, link
//   production/sequence --> production/db, link
//   production/stats -----> production/db
//   production/db --------> production/core
//   production/core ------> common
//   logging, monitor -----> charts, link
//   eeprom ---------------> link
//   link -----------------> common
//   charts ---------------> common
//   common
//
// (each reaching everything below what it names). What a folder builds on is its library's link list in its
// CMakeLists.txt; the table here must say the same, so the picture and the build cannot drift apart.
//
// Folders without windows: production/core, production/db, production/sequence and stations/core are logic
// that tests drive without a screen; link and common are the base everything stands on. None of them
// includes a Qt Widgets header, directly or through a header of its own, except the files that are the
// windows of link and common themselves: the port window (link/TRS232) and common's message boxes, prompt
// window, file list and window placement (kWindowFiles). charts (the trend chart that the live monitor and
// the log files share), monitor, eeprom, logging, labels, production/stats and the ui folders are views with
// their logic beside them and may use widgets.
//
// A folder the table does not know fails: a new folder takes its place in the picture before its first file.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Layer
{
    QString folder;
    QStringList uses;  // declared, as its CMakeLists.txt links them
    bool noWidgets;
};

// Lowest first.
const QList<Layer> kLayers{
    {"common", {}, true},
    {"link", {"common"}, true},
    {"charts", {"common"}, false},
    {"monitor", {"charts", "link", "common"}, false},
    {"eeprom", {"link", "common"}, false},
    {"logging", {"charts", "link", "common"}, false},
    {"production/core", {"common"}, true},
    {"production/db", {"production/core", "common"}, true},
    {"production/stats", {"production/db", "production/core", "common"}, false},
    {"production/sequence", {"production/db", "production/core", "link", "common"}, true},
    {"production/ui", {"production/sequence", "production/db", "production/core", "link", "common"}, false},
    {"labels", {"production/core", "common"}, false},
    {"stations/core", {"production/db", "production/core", "link", "common"}, true},
    {"stations/ui",
     {"stations/core", "labels", "production/ui", "production/db", "link", "common"},
     false},
    // The application shell puts everything together.
    {"app",
     {"stations/ui", "stations/core", "labels", "production/ui", "production/stats", "logging", "eeprom",
      "monitor", "charts", "link", "common"},
     false},
};
// Folders that hold only the layers inside them.
const QStringList kGroups{"production", "stations"};
// The windows of the folders without windows (folder/base name: its .h and .cpp).
const QStringList kWindowFiles{"common/Dialogs",     "common/FileListBox",     "common/PromptView",
                               "common/PromptWindow", "common/WindowPlacement", "link/TRS232"};

qsizetype levelOf(const QString &folder)
{
    for (qsizetype i = 0; i < kLayers.size(); ++i)
        if (kLayers[i].folder == folder)
            return i;
    return -1;
}

// Everything a layer may include from: itself and all it reaches through what it declares.
QSet<QString> reach(const QString &folder)
{
    QSet<QString> out{folder};
    QStringList todo{folder};
    while (!todo.isEmpty()) {
        const qsizetype level = levelOf(todo.takeLast());
        if (level < 0)
            continue;
        for (const QString &used : kLayers[level].uses)
            if (!out.contains(used)) {
                out.insert(used);
                todo.append(used);
            }
    }
    return out;
}

// The layer an include names: "production/core/X.h" -> production/core, "link/X.h" -> link.
QString layerOfInclude(const QString &path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() >= 3 && kGroups.contains(parts[0]))
        return parts[0] + u'/' + parts[1];
    return parts[0];
}

struct SourceFile
{
    QString rel;                // "production/core/ConfigCode.cpp"
    QString folder;             // "production/core"
    QList<QPair<int, QString>> projectIncludes; // line, "link/LinkSession.h"
    QList<QPair<int, QString>> systemIncludes;  // line, "QWidget"
};

QList<SourceFile> readSources(const QString &root, QStringList &problems)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([\"<])([^\">]+)[\">]"));
    QList<SourceFile> files;
    QDirIterator dirs(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext()) {
        const QString rel = QDir(root).relativeFilePath(dirs.next());
        if (levelOf(rel) < 0 && !kGroups.contains(rel))
            problems << QStringLiteral("%1 is a folder the layering does not know").arg(rel);
    }
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        SourceFile f;
        f.rel = QDir(root).relativeFilePath(it.next());
        f.folder = f.rel.section(u'/', 0, -2);
        if (levelOf(f.folder) < 0) {
            if (!f.folder.contains(u'/') && !kGroups.contains(f.folder))
                continue; // its folder is reported already
            problems << QStringLiteral("%1 is in no layer").arg(f.rel);
            continue;
        }
        QFile file(it.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int lineNr = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine());
            ++lineNr;
            const auto m = include.match(line);
            if (!m.hasMatch())
                continue;
            if (m.captured(1) == u'"' && m.captured(2).contains(u'/'))
                f.projectIncludes.append({lineNr, m.captured(2)});
            else if (m.captured(1) == u'<')
                f.systemIncludes.append({lineNr, m.captured(2)});
        }
        files.append(f);
    }
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) { return a.rel < b.rel; });
    return files;
}

bool isWidgetsHeader(const QString &header, const QString &widgetsDir)
{
    return header == u"QtWidgets" || header.startsWith(QStringLiteral("QtWidgets/"))
        || (!header.contains(u'/') && QFileInfo::exists(widgetsDir + u'/' + header));
}

// Every include that breaks the layering, as "file:line includes x (why)", and every unknown folder.
QStringList layeringProblems(const QString &root, const QString &widgetsDir)
{
    QStringList problems;
    const QList<SourceFile> files = readSources(root, problems);

    // The project's own headers that bring Qt Widgets in, directly or through another of its headers.
    QSet<QString> widgetHeaders;
    for (const SourceFile &f : files)
        for (const auto &[line, header] : f.systemIncludes)
            if (f.rel.endsWith(QStringLiteral(".h")) && isWidgetsHeader(header, widgetsDir))
                widgetHeaders.insert(f.rel);
    for (bool grew = true; grew;) {
        grew = false;
        for (const SourceFile &f : files)
            if (f.rel.endsWith(QStringLiteral(".h")) && !widgetHeaders.contains(f.rel))
                for (const auto &[line, header] : f.projectIncludes)
                    if (widgetHeaders.contains(header)) {
                        widgetHeaders.insert(f.rel);
                        grew = true;
                        break;
                    }
    }

    for (const SourceFile &f : files) {
        const qsizetype level = levelOf(f.folder);
        const QSet<QString> allowed = reach(f.folder);
        const auto where = [&](int line) { return QStringLiteral("%1:%2 includes ").arg(f.rel).arg(line); };
        for (const auto &[line, header] : f.projectIncludes) {
            const QString target = layerOfInclude(header);
            const qsizetype targetLevel = levelOf(target);
            if (targetLevel < 0)
                problems << where(line) + header + QStringLiteral(" (no layer)");
            else if (targetLevel > level)
                problems << where(line) + target + QStringLiteral(" (a higher layer)");
            else if (!allowed.contains(target))
                problems << where(line) + target + QStringLiteral(" (not declared)");
        }
        const bool windowFile = kWindowFiles.contains(f.rel.section(u'.', 0, 0));
        if (!kLayers[level].noWidgets || windowFile)
            continue;
        for (const auto &[line, header] : f.systemIncludes)
            if (isWidgetsHeader(header, widgetsDir))
                problems << where(line) + header + QStringLiteral(" (Qt Widgets)");
        for (const auto &[line, header] : f.projectIncludes)
            if (widgetHeaders.contains(header))
                problems << where(line) + header + QStringLiteral(" (brings Qt Widgets)");
    }
    problems.sort();
    return problems;
}

// What each library says it links, by layer: "velocon_production_db" in src/production/db/CMakeLists.txt.
QMap<QString, QStringList> declaredInCMake(const QString &root)
{
    static const QRegularExpression call(QStringLiteral("velocon_library\\(\\s*(\\w+)\\s+DEPS([^)]*)\\)"));
    QMap<QString, QStringList> out;
    QDirIterator it(root, {"CMakeLists.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString folder = QDir(root).relativeFilePath(QFileInfo(file.fileName()).path());
        const auto m = call.match(QString::fromLatin1(file.readAll()));
        if (!m.hasMatch())
            continue;
        QStringList uses;
        for (const QString &dep : m.captured(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (dep.startsWith(QStringLiteral("velocon_")))
                uses << dep.mid(8).replace(QStringLiteral("production_"), QStringLiteral("production/"))
                            .replace(QStringLiteral("stations_"), QStringLiteral("stations/"));
        std::sort(uses.begin(), uses.end());
        out.insert(folder, uses);
    }
    return out;
}

void plant(const QString &root, const QString &rel, const QByteArray &text)
{
    QVERIFY(QDir(root).mkpath(QFileInfo(rel).path()));
    QFile f(root + u'/' + rel);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString widgetsDir()
{
    return QLibraryInfo::path(QLibraryInfo::HeadersPath) + QStringLiteral("/QtWidgets");
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The table is a picture: every layer builds only on layers below it.
    void everyLayerBuildsOnLowerOnes()
    {
        for (qsizetype i = 0; i < kLayers.size(); ++i)
            for (const QString &used : kLayers[i].uses) {
                const qsizetype level = levelOf(used);
                QVERIFY2(level >= 0 && level < i, qPrintable(kLayers[i].folder + u' ' + used));
            }
    }

    void tableSaysWhatTheBuildLinks()
    {
        const QMap<QString, QStringList> declared = declaredInCMake(QStringLiteral(VELOCON_SOURCE_DIR "/src"));
        QVERIFY(declared.contains("link"));
        for (const Layer &l : kLayers) {
            if (l.folder == u"app")
                continue; // the shell links what exists (src/app/CMakeLists.txt), not one fixed list
            QVERIFY2(declared.contains(l.folder), qPrintable(l.folder));
            QStringList uses = l.uses;
            std::sort(uses.begin(), uses.end());
            QCOMPARE(declared.value(l.folder), uses);
        }
    }

    void theTreeKeepsItsLayers()
    {
        QVERIFY(QFileInfo::exists(widgetsDir() + QStringLiteral("/QWidget")));
        const QString root = QStringLiteral(VELOCON_SOURCE_DIR "/src");
        QVERIFY(QDir(root + "/link").exists());
        const QStringList problems = layeringProblems(root, widgetsDir());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The check itself, on planted sources: each way of breaking the layers is caught, and the allowed
    // includes around them are not.
    void plantedBreaksAreFound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString r = dir.path();
        // Allowed: a layer's own and declared includes, a window file of common using widgets, a view folder.
        plant(r, "common/Clock.h", "#include <QObject>\n");
        plant(r, "common/PromptView.h", "#include <QDialog>\n");
        plant(r, "production/core/Code.h", "#include \"common/Clock.h\"\n");
        plant(r, "production/ui/Page.cpp", "#include <QPushButton>\n#include \"production/core/Code.h\"\n");
        plant(r, "stations/ui/Form.cpp", "#include \"labels/Label.h\"\n#include \"production/core/Code.h\"\n");
        // Upward, across the top-level folders and inside production.
        plant(r, "link/Decoder.cpp",
              "#include \"common/Clock.h\"\n  #  include \"stations/core/Handoff.h\"\n#include \"link/Port.h\"\n");
        plant(r, "production/core/Table.cpp", "#include \"production/sequence/Profile.h\"\n");
        // Lower, but not declared.
        plant(r, "production/sequence/Run.h", "#include \"eeprom/FieldColour.h\"\n");
        // Widgets in a folder without windows, directly and through a window header of its own folder.
        plant(r, "stations/core/Station.cpp", "#include <QColor>\n#include <QPushButton>\n");
        plant(r, "common/Prompts.h", "#include \"common/PromptView.h\"\n");
        plant(r, "common/Prompts.cpp", "#include \"common/Prompts.h\"\n#include <QtWidgets/QLabel>\n");
        // Folders and includes the picture does not know.
        plant(r, "gadgets/Gadget.cpp", "#include \"common/Clock.h\"\n");
        plant(r, "production/extra/Extra.cpp", "");
        plant(r, "production/Loose.cpp", "");
        plant(r, "labels/Label.h", "#include \"production/Old.h\"\n");

        QCOMPARE(layeringProblems(r, widgetsDir()),
                 (QStringList{
                     "common/Prompts.cpp:1 includes common/Prompts.h (brings Qt Widgets)",
                     "common/Prompts.cpp:2 includes QtWidgets/QLabel (Qt Widgets)",
                     "common/Prompts.h:1 includes common/PromptView.h (brings Qt Widgets)",
                     "gadgets is a folder the layering does not know",
                     "labels/Label.h:1 includes production/Old.h (no layer)",
                     "link/Decoder.cpp:2 includes stations/core (a higher layer)",
                     "production/Loose.cpp is in no layer",
                     "production/core/Table.cpp:1 includes production/sequence (a higher layer)",
                     "production/extra is a folder the layering does not know",
                     "production/extra/Extra.cpp is in no layer",
                     "production/sequence/Run.h:1 includes eeprom (not declared)",
                     "stations/core/Station.cpp:2 includes QPushButton (Qt Widgets)",
                 }));
    }

    // A library that links a layer the table does not give it shows up in the comparison above.
    void declaredDependenciesAreRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        plant(dir.path(), "production/sequence/CMakeLists.txt",
              "velocon_library(velocon_production_sequence\n  DEPS velocon_production_db velocon_eeprom Qt6::Core)\n");
        plant(dir.path(), "app/CMakeLists.txt", "add_library(velocon_app STATIC)\n");
        const QMap<QString, QStringList> declared = declaredInCMake(dir.path());
        QCOMPARE(declared.keys(), QStringList{"production/sequence"});
        QCOMPARE(declared.value("production/sequence"), (QStringList{"eeprom", "production/db"}));
    }
};

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"

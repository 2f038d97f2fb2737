/*
 * Checks how INI files are read, edited and saved through IniFile, from the meaning of single
 * lines to a disk that fails. semantics() runs a table in which each row sets up a file, does one
 * operation and compares both the returned value and the bytes left on disk. The other tests cover
 * what a single row can't show: batches, refused reads and writes, Windows-1252 text and the
 * shared parse of a large file. They share one temporary folder but use different file names, so
 * none depends on another's files. Cases that rest on file permissions first probe whether the run
 * obeys them.
 */
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

using vc::IniFile;

namespace {

// A file that cannot be opened gives the same text as kMissing, so a row that expects no file
// compares like any other row.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Replaces the whole content in place; the file is closed on return, so an IniFile made afterwards
// sees all of it. A failing check in here ends only this helper: the failure is recorded, but the
// calling test runs on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// Set where the run is known to have rights that file permissions bind (the second run of this test as an
// unprivileged user): there a refused read or write must be seen, not skipped.
bool permissionsMustBind()
{
    // Only the presence of the variable counts, so setting it to an empty value or to 0 turns the
    // strict mode on as well.
    return qEnvironmentVariableIsSet("VELOCON_PERMISSIONS_BIND");
}

const QByteArray kMissing("<missing>");
// Stands for "the same bytes as before"; semantics() swaps it for the row's own start content when
// it compares.
const QByteArray kUnchanged("<unchanged>");

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void semantics_data();
    void semantics();
    void batchIsOneWrite();
    void unreadableFileGivesDefaults();
    void failedWriteIsReportedAndKeepsOldFile();
    void windows1252RoundTrip();
    void bigFileParsedOnceWhileUnchanged();

private:
    // One folder for the whole run, deleted with the test object. Tests that take permissions away
    // put them back, also so that this cleanup can work.
    QTemporaryDir m_dir;
};

// Each row: the file before (kMissing: no file), one operation, what it returns, and the file after.
// Operations: read S K DEF, int S K DEF, float S K DEF, write S K V, delete S K, erase S, keys S,
// sections, values S, exists S [K].
void TestIniFile::semantics_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("op");
    // Results are compared as text: a bool shows as 1 or 0, and a list is joined with '|'.
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("after");

    const QByteArray basic = "[Port]\r\nName=COM3\r\n";

    // Reading
    QTest::newRow("section and key ignore case") << basic << QStringList{"read", "port", "NAME", "x"} << "COM3"
                                                 << kUnchanged;
    QTest::newRow("missing key gives default") << basic << QStringList{"read", "Port", "Baud", "9600"} << "9600"
                                               << kUnchanged;
    QTest::newRow("missing section gives default") << basic << QStringList{"read", "Other", "Name", "d"} << "d"
                                                   << kUnchanged;
    QTest::newRow("missing file gives default") << kMissing << QStringList{"read", "Port", "Name", "d"} << "d"
                                                << kMissing;
    // Blanks and tabs go at both ends of the section name, the key and the value, but the blank
    // inside "COM 4" stays.
    QTest::newRow("blanks trimmed") << QByteArray(" [ Port ] \r\n \t Name \t=  COM 4 \t\r\n")
                                    << QStringList{"read", "Port", "Name", ""} << "COM 4" << kUnchanged;
    // Qt's own trimming counts U+00A0 as white space, so a parser relying on it would store this
    // key as plain "k" and the lookup would end in the default "d".
    QTest::newRow("no-break space is part of a name") << QByteArray("[A]\r\n\xA0k=1\r\n")
                                                      << QStringList{"read", "A", QStringLiteral(u"\u00A0k"), "d"} << "1"
                                                      << kUnchanged;
    QTest::newRow("first key wins") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << QStringList{"read", "A", "k", ""}
                                    << "1" << kUnchanged;
    // A repeated section is not merged into the first: k stands only under the second [a], so it
    // is not found.
    QTest::newRow("first section wins") << QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n")
                                        << QStringList{"read", "A", "k", "none"} << "none" << kUnchanged;
    QTest::newRow("LF alone accepted") << QByteArray("[A]\nk=v\n") << QStringList{"read", "A", "k", ""} << "v"
                                       << kUnchanged;
    // The quotes protect the outer blanks from trimming and are not part of the value themselves.
    QTest::newRow("quotes stripped") << QByteArray("[A]\r\nk=\" padded \"\r\n") << QStringList{"read", "A", "k", ""}
                                     << " padded " << kUnchanged;
    // The line is split at its first '=' only, so the key is k and the value a=b.
    QTest::newRow("value keeps later =") << QByteArray("[A]\r\nk=a=b\r\n") << QStringList{"read", "A", "k", ""}
                                         << "a=b" << kUnchanged;
    QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=1\r\n") << QStringList{"read", "A", ";k", "d"}
                                       << "d" << kUnchanged;
    // The default is for a key that is absent; a key with nothing after its '=' gives the empty
    // string, not "d".
    QTest::newRow("empty value is a value") << QByteArray("[A]\r\nk=\r\n") << QStringList{"read", "A", "k", "d"}
                                            << "" << kUnchanged;
    QTest::newRow("integer") << QByteArray("[A]\r\nk= 42 \r\n") << QStringList{"int", "A", "k", "7"} << "42"
                             << kUnchanged;
    // A leading '$' marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    QTest::newRow("integer hex") << QByteArray("[A]\r\nk=$1F\r\n") << QStringList{"int", "A", "k", "7"} << "31"
                                 << kUnchanged;
    // The whole value must be a number. Leading digits alone are not taken, so this gives the
    // default 7 and not 4.
    QTest::newRow("integer not a number") << QByteArray("[A]\r\nk=4x\r\n") << QStringList{"int", "A", "k", "7"}
                                          << "7" << kUnchanged;
    QTest::newRow("integer with decimals") << QByteArray("[A]\r\nk=4.5\r\n") << QStringList{"int", "A", "k", "7"}
                                           << "7" << kUnchanged;
    QTest::newRow("float point") << QByteArray("[A]\r\nk=12.5\r\n") << QStringList{"float", "A", "k", "0"} << "12.5"
                                 << kUnchanged;
    // The decimal sign is a point. With a comma the default comes back, not a value cut off at 12.
    QTest::newRow("float comma refused") << QByteArray("[A]\r\nk=12,5\r\n") << QStringList{"float", "A", "k", "-1"}
                                         << "-1" << kUnchanged;
    // The comment and the line without '=' are no keys, and B repeats b in another case, so b is
    // listed once, in its first spelling. The z of section [B] stays out.
    QTest::newRow("keys in file order") << QByteArray("[A]\r\nb=1\r\n;c\r\nnoise\r\na=2\r\nB=3\r\n[B]\r\nz=1\r\n")
                                        << QStringList{"keys", "a"} << "b|a" << kUnchanged;
    // x=1 stands before any section header and makes no section of its own; [a] repeats [A] and is
    // not listed again.
    QTest::newRow("sections") << QByteArray("x=1\r\n[A]\r\n[B]\r\n[a]\r\n") << QStringList{"sections"} << "A|B"
                              << kUnchanged;
    // Each entry is built from the cleaned key and value, not copied from the line; single quotes
    // are stripped just as double ones are.
    QTest::newRow("section values") << QByteArray("[A]\r\n b = 1 \r\nc='q'\r\n") << QStringList{"values", "A"}
                                    << "b=1|c=q" << kUnchanged;
    // With two items in the operation the section is asked for, with three the key. A section
    // without keys still exists.
    QTest::newRow("section exists") << QByteArray("[A]\r\n") << QStringList{"exists", "a"} << "1" << kUnchanged;
    QTest::newRow("value exists") << basic << QStringList{"exists", "Port", "Baud"} << "0" << kUnchanged;

    // Writing
    const QByteArray rich = "; settings\r\n[Port]\r\nName = COM3\r\n\r\n;tail\r\n[Other]\r\nk=v\r\n";
    // Only the matching line is written anew: it keeps the file's spelling "Name" although "name"
    // was given, and loses the blanks around '='.
    QTest::newRow("change keeps other lines") << rich << QStringList{"write", "PORT", "name", "COM7"} << "1"
                                              << QByteArray("; settings\r\n[Port]\r\nName=COM7\r\n\r\n;tail\r\n"
                                                            "[Other]\r\nk=v\r\n");
    // The new line goes right after the last key and not at the end of the section, so the blank
    // line and the comment stay in front of [Other].
    QTest::newRow("new key after last key") << rich << QStringList{"write", "Port", "Baud", "9600"} << "1"
                                            << QByteArray("; settings\r\n[Port]\r\nName = COM3\r\nBaud=9600\r\n\r\n"
                                                          ";tail\r\n[Other]\r\nk=v\r\n");
    // Without a key to follow, the new line goes directly below the header, ahead of the blank
    // line.
    QTest::newRow("new key in empty section") << QByteArray("[A]\r\n\r\n[B]\r\n")
                                              << QStringList{"write", "a", "k", "v"} << "1"
                                              << QByteArray("[A]\r\nk=v\r\n\r\n[B]\r\n");
    // The last line has no line break, so it gets one first; otherwise the new header would be
    // glued to "k=v".
    QTest::newRow("new section at end") << QByteArray("[A]\nk=v") << QStringList{"write", "B", "k", "w"} << "1"
                                        << QByteArray("[A]\nk=v\r\n[B]\r\nk=w\r\n");
    // Reading takes the first of two equal keys, so changing that one is enough for the new value
    // to count.
    QTest::newRow("only first duplicate changed") << QByteArray("[A]\nk=1\nk=2\n") << QStringList{"write", "A", "K", "3"}
                                                  << "1" << QByteArray("[A]\nk=3\nk=2\n");
    // Existing line ends are not converted, even if the file ends up with both kinds.
    QTest::newRow("LF lines kept, CR LF added") << QByteArray("[A]\nk=1\n") << QStringList{"write", "A", "j", "2"}
                                                << "1" << QByteArray("[A]\nk=1\nj=2\r\n");
    QTest::newRow("creates file") << kMissing << QStringList{"write", "Port", "Name", "COM1"} << "1"
                                  << QByteArray("[Port]\r\nName=COM1\r\n");
    // Written as it is, this value would add a line of its own, "b=c", which would read back as
    // another key.
    QTest::newRow("line break refused") << basic << QStringList{"write", "Port", "Name", "a\r\nb=c"} << "0"
                                        << kUnchanged;
    QTest::newRow("control character refused") << basic << QStringList{"write", "Port", "Name", "a\x1b"} << "0"
                                               << kUnchanged;
    // U+0417 has no byte in Windows-1252. The write is refused rather than storing a substitute
    // character.
    QTest::newRow("character outside Windows-1252 refused")
        << basic << QStringList{"write", "Port", "Name", QString::fromUtf8("\u0417")} << "0" << kUnchanged;
    QTest::newRow("Windows-1252 written as it is")
        << basic << QStringList{"write", "Port", "Name", QString::fromUtf8("\u20ac\u00e9")} << "1"
        << QByteArray("[Port]\r\nName=\x80\xe9\r\n");
    // The line "a=b=c" would read back as key a with value b=c, so such a name can't be stored.
    QTest::newRow("= in key refused") << basic << QStringList{"write", "Port", "a=b", "c"} << "0" << kUnchanged;
    QTest::newRow("delete key") << QByteArray("[A]\r\nk=1\r\n;c\r\nj=2\r\n") << QStringList{"delete", "a", "K"} << "1"
                                << QByteArray("[A]\r\n;c\r\nj=2\r\n");
    // The key is gone either way, so this counts as success and the file is left alone.
    QTest::newRow("delete missing key") << basic << QStringList{"delete", "Port", "Baud"} << "1" << kUnchanged;
    // Everything from the header up to the next header goes, including the comment ;c.
    QTest::newRow("erase section") << QByteArray("[A]\r\nk=1\r\n[B]\r\nj=2\r\n;c\r\n[C]\r\n")
                                   << QStringList{"erase", "b"} << "1" << QByteArray("[A]\r\nk=1\r\n[C]\r\n");
}

// The first item of op chooses the call and the rest are its arguments. The fourth is the default
// for a read and the new value for a write.
void TestIniFile::semantics()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, op);
    QFETCH(QString, result);
    QFETCH(QByteArray, after);

    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("t.ini"));
    // Rows share the file name, so what the last row left must go first; a kMissing row relies on
    // there being no file.
    QFile::remove(path);
    if (before != kMissing)
        writeAll(path, before);

    IniFile ini(path);
    const QString cmd = op.value(0);
    // value() gives an empty string for a position the list doesn't have, so short operations such
    // as "sections" need no filler.
    const QString s = op.value(1);
    const QString k = op.value(2);
    const QString v = op.value(3);
    QString got;
    if (cmd == "read")
        got = ini.readString(s, k, v);
    else if (cmd == "int")
        got = QString::number(ini.readInteger(s, k, v.toInt()));
    else if (cmd == "float")
        got = QString::number(ini.readFloat(s, k, v.toDouble()));
    else if (cmd == "write")
        got = QString::number(ini.writeString(s, k, v));
    else if (cmd == "delete")
        got = QString::number(ini.deleteKey(s, k));
    else if (cmd == "erase")
        got = QString::number(ini.eraseSection(s));
    else if (cmd == "keys")
        got = ini.readSection(s).join(u'|');
    else if (cmd == "sections")
        got = ini.readSections().join(u'|');
    else if (cmd == "values")
        got = ini.readSectionValues(s).join(u'|');
    else if (cmd == "exists")
        got = QString::number(op.size() > 2 ? ini.valueExists(s, k) : ini.sectionExists(s));
    else
        QFAIL("unknown operation");
    QCOMPARE(got, result);
    // Checked for reading operations too: looking something up must not touch the file.
    QCOMPARE(readAll(path), after == kUnchanged ? before : after);

    // What was written reads back the same through a fresh object.
    if (cmd == "write" && result == "1")
        QCOMPARE(IniFile(path).readString(s, k), v);
}

// Within a batch, changes collect in the object and reach the file in one go, either by commit()
// or when the object is destroyed.
void TestIniFile::batchIsOneWrite()
{
    const QString path = m_dir.filePath(QStringLiteral("table.dbi"));
    writeAll(path, "[Header]\r\nVersion=1\r\n");
    {
        IniFile ini(path);
        ini.beginBatch();
        for (int i = 0; i <= 1000; ++i)
            QVERIFY(ini.writeInteger(QStringLiteral("Values"), QString::number(i), i * 2));
        // Nothing reached the disk yet, but the object already reads its own writes.
        QCOMPARE(readAll(path), QByteArray("[Header]\r\nVersion=1\r\n"));
        // Key i holds i * 2, so key 500 reads 1000 while the file still has only its header
        // section.
        QCOMPARE(ini.readInteger(QStringLiteral("Values"), QStringLiteral("500"), -1), 1000);
        QVERIFY(ini.commit());
        QVERIFY(!ini.inBatch());
    }
    // A fresh object, so the counts come from what was stored: keys 0 to 1000 are 1001 keys, and
    // the last one holds 2000.
    IniFile back(path);
    QCOMPARE(back.readSection(QStringLiteral("Values")).size(), 1001);
    QCOMPARE(back.readInteger(QStringLiteral("Values"), QStringLiteral("1000"), -1), 2000);
    QVERIFY(readAll(path).startsWith("[Header]\r\nVersion=1\r\n[Values]\r\n0=0\r\n1=2\r\n"));

    // A batch left open is not lost when the object goes away.
    {
        // The inner block matters: ini must be destroyed before the file is read again, since
        // nothing calls commit() here.
        IniFile ini(path);
        ini.beginBatch();
        ini.writeString(QStringLiteral("Header"), QStringLiteral("Version"), QStringLiteral("2"));
    }
    QCOMPARE(IniFile(path).readString(QStringLiteral("Header"), QStringLiteral("Version")), QStringLiteral("2"));
}

// A file that is there but can't be read sets readFailed(), while the reads themselves still
// answer with the caller's defaults.
void TestIniFile::unreadableFileGivesDefaults()
{
    // A folder given as file name cannot be read as a file.
    IniFile folder(m_dir.path());
    QVERIFY(folder.readFailed());
    QCOMPARE(folder.readSections(), QStringList());
    QCOMPARE(folder.readInteger(QStringLiteral("A"), QStringLiteral("k"), 5), 5);

    const QString path = m_dir.filePath(QStringLiteral("locked.ini"));
    writeAll(path, "[A]\r\nk=1\r\n");
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // An account such as root can open the file in spite of its permissions. Then the refusal
    // can't be produced here, and the checks below would fail for no fault of IniFile.
    const bool ignored = QFile(path).open(QIODevice::ReadOnly);
    if (!ignored) {
        IniFile ini(path);
        QVERIFY(ini.readFailed());
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), 5), 5);
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    }
    // Restored before the branch below, because both QFAIL and QSKIP leave the function at once.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ignored) {
        if (permissionsMustBind())
            QFAIL("the file's permissions were ignored where they must bind");
        QSKIP("running with rights that ignore file permissions: only the folder case was checked");
    }
}

// Each way of failing must return false, give an error text and leave the old bytes in place. The
// cases are a missing folder, a full disk, a read-only folder and a read-only file.
void TestIniFile::failedWriteIsReportedAndKeepsOldFile()
{
    // No folder: reported, nothing created.
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/setings.ini"));
    IniFile orphan(nowhere);
    QVERIFY(!orphan.writeInteger(QStringLiteral("A"), QStringLiteral("k"), 1));
    QVERIFY(!orphan.errorString().isEmpty());
    QVERIFY(!QFile::exists(nowhere));

    const QString sub = m_dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(sub));
    const QString path = sub + QStringLiteral("/setings.ini");
    const QByteArray old = "[Port]\r\nName=COM3\r\n";
    writeAll(path, old);

#ifdef Q_OS_UNIX
    // A disk that fills up half-way through the write (a file size limit stands in for it, and holds for
    // every user): the old file must survive whole, and no temporary file may stay behind.
    {
        IniFile ini(path);
        ini.beginBatch();
        // 200 lines of more than 20 bytes each make over 4000 bytes, well past the limit of 1024
        // set below, so the write breaks off part-way.
        for (int i = 0; i < 200; ++i)
            ini.writeString(QStringLiteral("Values"), QString::number(i), QStringLiteral("a long enough value"));
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error that IniFile can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // without special rights.
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = ini.commit();
        // Limit and signal handler are put back before the checks, since a failing QVERIFY returns
        // at once and would leave both in force for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!ok);
        QVERIFY(!ini.errorString().isEmpty());
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("setings.ini")});
        // The changes stay pending, so a later commit can still store them.
        QVERIFY(ini.commit());
        QCOMPARE(IniFile(path).readSection(QStringLiteral("Values")).size(), 200);
    }
    // The second commit stored the 200 values, so the start content is needed again for the cases
    // below.
    writeAll(path, old);
#endif

    // No new file can be made in the folder now, though the file itself stays writable. The write
    // must still fail, so falling back to writing straight into the old file would break this
    // case.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(sub + QStringLiteral("/probe"));
    // Being able to create a file here shows that the permissions don't bind this run. The probe
    // is removed and the folder made writable again before the test ends.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (permissionsMustBind())
            QFAIL("the folder's permissions were ignored where they must bind");
        QSKIP("running with rights that ignore permissions: the read-only folder and file cases were not run");
    }

    IniFile ini(path);
    // Outside a batch a write is stored at once, and when that fails the change is dropped. A
    // failed commit() differs: it keeps its changes pending.
    QVERIFY(!ini.writeString(QStringLiteral("Port"), QStringLiteral("Name"), QStringLiteral("COM9")));
    QVERIFY(!ini.errorString().isEmpty());
    // The object keeps telling what is on disk.
    QCOMPARE(ini.readString(QStringLiteral("Port"), QStringLiteral("Name")), QStringLiteral("COM3"));
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("setings.ini")});
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A read-only file in a writable folder is not replaced behind the user's back.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // On Unix, putting a new file in place of another needs rights on the folder only, so the
    // file's own read-only mark has to be respected by IniFile itself.
    QVERIFY(!ini.writeString(QStringLiteral("Port"), QStringLiteral("Name"), QStringLiteral("COM1")));
    QCOMPARE(readAll(path), old);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Bytes must survive being read and written back, even 0x81. In the test text the literals are
// split after \xFC and \x80 because the 'f' and the '5' that follow would otherwise be read as
// further hex digits.
void TestIniFile::windows1252RoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("lang.ini"));
    // "Prüfung €5" in Windows-1252, and a byte (0x81) with no character of its own.
    const QByteArray text = "[Taal]\r\nT1=Pr\xFC" "fung \x80" "5\r\nT2=\x81\r\n";
    writeAll(path, text);
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("taal"), QStringLiteral("t1")), QStringLiteral(u"Prüfung €5"));
    QVERIFY(ini.writeString(QStringLiteral("Taal"), QStringLiteral("T3"), QStringLiteral(u"é—ß…")));
    // The old lines come back byte for byte and the new one has one byte for each character: E9,
    // 97, DF, 85.
    QCOMPARE(readAll(path), text + "T3=\xE9\x97\xDF\x85\r\n");
    // The bare conversion puts '?' for a character it can't store, whereas writeString() refuses
    // such a value.
    QCOMPARE(vc::toWindows1252(QStringView(u"\u4E2D")), QByteArray("?"));
}

// A big settings file is read by every part of the program that has a setting in it. While it stays the
// same they share one parse; any change, even one that keeps its size, is read afresh.
void TestIniFile::bigFileParsedOnceWhileUnchanged()
{
    const QString path = m_dir.filePath(QStringLiteral("big.ini"));
    QByteArray text = "[Communication]\r\nComport=ttyUSB0\r\nVER=1\r\n[Filler]\r\n";
    // Grows the file to at least 1200 * 1024 = 1228800 bytes; the number of filler keys follows
    // from that and is not fixed.
    for (int i = 0; text.size() < 1200 * 1024; ++i)
        text += "Key" + QByteArray::number(i) + "=some value\r\n";
    writeAll(path, text);
    const QString section = QStringLiteral("Communication");
    const QString key = QStringLiteral("Comport");

    // The counter belongs to the class and the other tests add to it too, so only differences from
    // here on mean anything.
    const quint64 before = IniFile::parses();
    // Each of these objects is gone at the end of its statement, so the one parse has to outlive
    // the object that made it.
    QCOMPARE(IniFile(path).readString(section, key), QStringLiteral("ttyUSB0"));
    QCOMPARE(IniFile(path).readString(section, key), QStringLiteral("ttyUSB0"));
    QCOMPARE(IniFile(path).readInteger(section, QStringLiteral("VER"), 0), 1);
    QCOMPARE(IniFile::parses() - before, quint64(1));

    // Changed in place by someone else, size and all.
    writeAll(path, QByteArray(text).replace("ttyUSB0", "ttyUSB1"));
    // Both names have seven characters, so the file size alone would not give the change away.
    QCOMPARE(IniFile(path).readString(section, key), QStringLiteral("ttyUSB1"));
    QCOMPARE(IniFile::parses() - before, quint64(2));

    // Written through an object: the next one reads the new value.
    {
        IniFile ini(path);
        QVERIFY(ini.writeString(section, key, QStringLiteral("COM7")));
    }
    IniFile after(path);
    QCOMPARE(after.readString(section, key), QStringLiteral("COM7"));
    // Four lines are no filler keys: the two headers, Comport and VER. Every other line break in
    // the text ends one key.
    QCOMPARE(after.readSection(QStringLiteral("Filler")).size(), text.count('\n') - 4);
    QCOMPARE(after.content(), readAll(path));
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"

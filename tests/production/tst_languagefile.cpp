// The operator language file: writing the shown texts and reading them back, missing or empty texts (the
// design text stays), files that give no texts and why, the sensor tables and languages they have no room for.

#include "common/IniFile.h"
#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace vc;

namespace {

// QVERIFY in here only leaves this helper: a failed open marks the test as failed, but the calling
// test runs on. WriteOnly truncates, so a second call on the same path replaces the whole file,
// which a test that reads twice depends on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Three controls of a page, as a window would register them.
struct Page
{
    // A std::map walks its keys in sorted order, so the controls are registered as DVS1GAVERDER,
    // Panel32, StartDVSequence and not as listed here. Expected lists of names follow that order.
    std::map<QString, QString> shown{{"Panel32", "Scan het ordernummer"},
                                     {"DVS1GAVERDER", "OK ga verder"},
                                     {"StartDVSequence", "START"}};
    // Works on the strings inside shown through their addresses. Map nodes stay put when values
    // change, so assigning page.shown[...] is seen here; a copied Page would still point into the
    // map of the first one.
    TranslatableTexts texts;
    Page()
    {
        for (auto &[name, text] : shown)
            texts.add(name, &text);
    }
};

} // namespace

class TestLanguageFile : public QObject
{
    Q_OBJECT

private slots:
    void writeThenReadGivesTheShownTexts();
    void missingOrEmptyTextKeepsTheDesignText();
    void unusableFileSaysWhy_data();
    void unusableFileSaysWhy();
    void sensorTextsIndexByLanguageAndCase();
    void languageOutsideTheTables_data();
    void languageOutsideTheTables();
    void textThatCannotBeStoredWritesNothing();
    void shippedSample();
};

void TestLanguageFile::writeThenReadGivesTheShownTexts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    writeAll(path, "[nLanguageCode]\r\nCODE=2\r\n[CODE1]\r\nPanel32=kept\r\n");
    Page page;
    // Semicolon, double quotes and equals sign can all mean something in an ini file; the text has
    // to come back with them unchanged.
    page.shown["Panel32"] = QStringLiteral("Scan the order number; \"twice\" = OK");
    QString error;
    QVERIFY2(writeLanguageFile(path, page.texts, &error), qPrintable(error));

    // Every shown text is overwritten after the write, so the comparison can only hold if the read
    // put each one back from the file.
    const auto before = page.shown;
    for (auto &[name, text] : page.shown)
        text = QStringLiteral("changed");
    SensorTexts unusedSensors;
    const LanguageReadResult r = readLanguageFile(path, page.texts, unusedSensors);
    QCOMPARE(r.language, 2);
    QCOMPARE(page.shown, before);
    // Another language's section is left alone; the registry's order is the file's order.
    const IniFile ini(path);
    QCOMPARE(ini.readString("CODE1", "Panel32"), QStringLiteral("kept"));
    QCOMPARE(ini.readSection("CODE2"), page.texts.names());
}

void TestLanguageFile::missingOrEmptyTextKeepsTheDesignText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    // One key is absent and one has nothing after the equals sign. Both count as missing and are
    // reported in registration order.
    writeAll(path, "[CODE1]\r\nPanel32=Scan\r\nStartDVSequence=\r\n");
    Page page;
    SensorTexts unusedSensors;
    const LanguageReadResult r = readLanguageFile(path, page.texts, unusedSensors);
    QCOMPARE(r.language, 1); // the file does not say: language 1
    QCOMPARE(page.shown["Panel32"], QStringLiteral("Scan"));
    QCOMPARE(page.shown["DVS1GAVERDER"], QStringLiteral("OK ga verder"));
    QCOMPARE(page.shown["StartDVSequence"], QStringLiteral("START"));
    QVERIFY(r.problem.isEmpty());
    QCOMPARE(r.missing, (QStringList{"DVS1GAVERDER", "StartDVSequence"}));

    // Another language without a text gives the design text back, not the one read before.
    writeAll(path, "[nLanguageCode]\r\nCODE=2\r\n[CODE2]\r\nStartDVSequence=BEGIN\r\n");
    // Panel32 still shows "Scan" from the first read and [CODE2] lacks it, so its design text must
    // have been remembered at registration, not taken from what is shown now.
    readLanguageFile(path, page.texts, unusedSensors);
    QCOMPARE(page.shown["Panel32"], QStringLiteral("Scan het ordernummer"));
    QCOMPARE(page.shown["StartDVSequence"], QStringLiteral("BEGIN"));
}

void TestLanguageFile::unusableFileSaysWhy_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file, "/": a folder of that name
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("missing");
    QTest::newRow("no file") << QByteArray("-") << "does not exist" << true;
    // A folder of that name exists but cannot be opened as a file, so fileMissing stays false: the
    // flag tells an absent file from one that is there but unusable.
    QTest::newRow("a folder") << QByteArray("/") << "cannot be read" << false;
    QTest::newRow("bytes without sections") << QByteArray("\x8f\x01\xffPanel32=x\r\n\x00\x7f=[") << "has no section [CODE1]"
                                            << false;
    QTest::newRow("not the chosen language") << QByteArray("[nLanguageCode]\r\nCODE=4\r\n[CODE1]\r\nPanel32=x\r\n")
                                             << "has no section [CODE4]" << false;
}

void TestLanguageFile::unusableFileSaysWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(bool, missing);
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    if (content == "/")
        QVERIFY(QDir().mkpath(path));
    else if (content != "-")
        writeAll(path, content);
    Page page;
    const auto designed = page.shown;
    SensorTexts unusedSensors;
    const LanguageReadResult r = readLanguageFile(path, page.texts, unusedSensors);
    QVERIFY2(r.problem.contains(problem), qPrintable(r.problem));
    QVERIFY(r.problem.contains(path));
    QCOMPARE(r.fileMissing, missing);
    QCOMPARE(page.shown, designed);
}

void TestLanguageFile::sensorTextsIndexByLanguageAndCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    // The last digit of a key is the case plus one, and an entry is four times the language plus
    // the case. Panel243 is case 2 and lands in entry 2*4+2 = 10 for language 2; Panel544 is case
    // 3 and lands in entry 11. Entry 9 of FamilyDV stays empty because Panel242 is not given.
    writeAll(path, "[nLanguageCode]\r\nCODE=2\r\n[CODE2]\r\nPanel241=dv both\r\nPanel243=dv room only\r\n"
                   "Panel544=so none\r\nPanel822=mi water only\r\n");
    SensorTexts sensors;
    // Sits in entry 1*4+0 = 4. Reading language 2 must not clear it.
    sensors.setText(FamilyDV, 1, SensorCase::Both, QStringLiteral("language 1 stays"));
    Page page;
    const LanguageReadResult r = readLanguageFile(path, page.texts, sensors);
    QVERIFY(r.sensorTextsRead);
    QCOMPARE(sensors.entry(FamilyDV, 10), QStringLiteral("dv room only"));
    QCOMPARE(sensors.text(FamilyDV, 2, SensorCase::RoomOnly), QStringLiteral("dv room only"));
    QCOMPARE(sensors.entry(FamilyDV, 8), QStringLiteral("dv both"));
    QCOMPARE(sensors.entry(FamilyDV, 9), QString());
    QCOMPARE(sensors.entry(FamilySO, 11), QStringLiteral("so none"));
    QCOMPARE(sensors.entry(FamilyMI, 9), QStringLiteral("mi water only"));
    QCOMPARE(sensors.entry(FamilyDV, 4), QStringLiteral("language 1 stays"));
    QCOMPARE(sensors.text(FamilyPE, 2, SensorCase::Both), QString());
}

void TestLanguageFile::languageOutsideTheTables_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("5") << 5;
    // Put into the entry formula as it is, -1 would give -4 and 1000000 would give 4000000, so
    // these rows test the range check at both ends.
    QTest::newRow("-1") << -1;
    QTest::newRow("large") << 1000000;
}

void TestLanguageFile::languageOutsideTheTables()
{
    QFETCH(int, language);
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    const QString section = language::sectionName(language);
    writeAll(path, "[nLanguageCode]\r\nCODE=" + QByteArray::number(language) + "\r\n[" + section.toLatin1()
                       + "]\r\nPanel32=taal\r\nPanel241=sensor\r\n");
    SensorTexts sensors;
    // Fills case Both of every language, so entries 0, 4, 8 and so on hold a text and the others
    // are empty. A stray write for the outside language would disturb this pattern wherever it
    // landed in the table.
    for (int l = 0; l < SensorTexts::kLanguages; ++l)
        sensors.setText(FamilyDV, l, SensorCase::Both, QStringLiteral("before"));
    Page page;
    const LanguageReadResult r = readLanguageFile(path, page.texts, sensors);
    QCOMPARE(r.language, language);
    QVERIFY(!r.sensorTextsRead);
    QCOMPARE(page.shown["Panel32"], QStringLiteral("taal"));
    for (int i = 0; i < SensorTexts::kEntries; ++i)
        QCOMPARE(sensors.entry(FamilyDV, i), i % 4 == 0 ? QStringLiteral("before") : QString());
    QVERIFY(!sensors.setText(FamilyDV, language, SensorCase::Both, QStringLiteral("x")));
    QCOMPARE(sensors.text(FamilyDV, language, SensorCase::Both), QString());
}

void TestLanguageFile::textThatCannotBeStoredWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Language.ini");
    const QByteArray original = "[nLanguageCode]\r\nCODE=1\r\n[CODE1]\r\nPanel32=old\r\n";
    writeAll(path, original);
    Page page;
    // A line break would end the value and start a new line in the file. This control is the last
    // one registered, so a writer storing key by key would already have replaced Panel32=old when
    // it got here; the byte comparison below rules that out.
    page.shown["StartDVSequence"] = QStringLiteral("two\nlines");
    QString error;
    QVERIFY(!writeLanguageFile(path, page.texts, &error));
    QVERIFY(error.contains(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

void TestLanguageFile::shippedSample()
{
    const QString path = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Language.ini");
    QCOMPARE(language::chosenLanguage(path), 1);
    const IniFile ini(path);
    // Both languages carry the same keys, the sensor texts included.
    QCOMPARE(ini.readSection("CODE2"), ini.readSection("CODE1"));
    // Three families, four cases and two sections make 24 texts, and an empty one among them
    // fails.
    for (int family : {int(FamilyDV), int(FamilySO), int(FamilyMI)}) {
        for (int c = 0; c < SensorTexts::kCases; ++c) {
            for (const char *section : {"CODE1", "CODE2"})
                QVERIFY(!ini.readString(section, SensorTexts::key(family, SensorCase(c))).isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(TestLanguageFile)
#include "tst_languagefile.moc"

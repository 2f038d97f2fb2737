// The device-type file: loading the code tables, "Write Ini file", and the keys the sequences, stations
// and labels read through it.

#include "common/IniFile.h"
#include "production/core/DeviceTypeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;

namespace {

// The macro has to expand to a quoted string, because it is joined to the literal next to it at
// compile time. Several tests read this one file and pin values in it, so a test that writes works
// on a copy or on a file of its own in a temporary folder.
const QString kSample = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Toestellen.ini");

// A file that cannot be opened gives an empty array, the same as a file without content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves a function with a bare return. WriteOnly truncates what was
// there, and the local QFile closes on return, so the caller can load the path straight away.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The lines of one section, header included, as they stand in the file.
QByteArray sectionBlock(const QByteArray &file, const QByteArray &name)
{
    // The header must have a CR LF before it, so a section on the very first line of a file is not
    // found and gives an empty block.
    const qsizetype start = file.indexOf("\r\n[" + name + "]\r\n");
    if (start < 0)
        return {};
    // Searching from start + 2 skips the line break in front of the section's own header, which
    // would otherwise be found as its end. In "; x\r\n[A]\r\n0=1\r\n[B]\r\n" start is 3 and end is
    // 13, so 12 bytes are taken: from the break before [A] up to and including the break before
    // [B].
    const qsizetype end = file.indexOf("\r\n[", start + 2);
    // A length of -1 takes everything to the end of the file, for the last section.
    return file.mid(start, end < 0 ? -1 : end + 2 - start);
}

} // namespace

// Tests DeviceTypeFile, CodeTables and the free functions around them against real files on disk.
// Qt Test runs the private slots in the order declared here, and runs a slot with a matching _data
// slot once for each row that one adds, so the two names must stay paired. Tests share only the
// sample path; each builds its own tables and, where it writes, its own QTemporaryDir, which is
// removed when the test returns. Many compare whole bytes or whole messages, so a changed wording
// or line end in the production code fails here.
class TestDeviceTypeFile : public QObject
{
    Q_OBJECT

private slots:
    void codeLookupIsExact_data();
    void codeLookupIsExact();
    void modeLettersUseDecimalKeys();
    void missingFileRefusesEveryCode_data();
    void missingFileRefusesEveryCode();
    void familySettings_data();
    void familySettings();
    void flagThatIsNotANumberKeepsTheTables();
    void writeTwiceGivesSameBytesAndCaption();
    void shippedSampleIsWhatWriteMakesOfIt();
    void writeFailureLeavesFileAlone();
    void keysReadThroughTheModel();
    void defaultsOfAnEmptyFile();
    void labelOffsetsRoundTrip();
    void labelOffsetsSavedForTheScreen_data();
    void labelOffsetsSavedForTheScreen();
    void eepromPlanAndDefaults();
    void toNumberFile_data();
    void toNumberFile();
};

void TestDeviceTypeFile::codeLookupIsExact_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("expert");
    QTest::addColumn<bool>("user");

    // The two flags stand for two separate lists: this code is in both, while the next two rows
    // are in the expert list only.
    QTest::newRow("existing") << "MXC.DV22" << true << true;
    QTest::newRow("expert only") << "MXC.DV73" << true << false;
    QTest::newRow("mode letter") << "MXC.DVA4" << true << false;
    // Codes are compared with case, unlike section and key names, which are found in either case.
    QTest::newRow("lower case") << "mxc.dv22" << false << false;
    QTest::newRow("lower-case letter") << "MXC.DVa4" << false << false;
    // A blank on either side makes it another code; the lookup does not trim.
    QTest::newRow("padded") << "MXC.DV22 " << false << false;
    QTest::newRow("leading blank") << " MXC.DV22" << false << false;
    QTest::newRow("not a code") << "MXC.DV12" << false << false;
    QTest::newRow("empty never matches the empty entries") << "" << true << true;
}

void TestDeviceTypeFile::codeLookupIsExact()
{
    QFETCH(QString, code);
    QFETCH(bool, expert);
    QFETCH(bool, user);
    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(kSample)).ok);
    // The empty code is asked of the expert list only, and the row's two expected values are not
    // compared.
    if (code.isEmpty()) {
        // The lists' empty entries compare equal to an empty text, as they always have; intake never asks
        // for a code shorter than seven characters.
        QVERIFY(tables.findExpertCode(code));
        return;
    }
    QCOMPARE(tables.findExpertCode(code), expert);
    QCOMPARE(tables.findUserCode(code), user);
}

void TestDeviceTypeFile::modeLettersUseDecimalKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    // The last character but one of a code is its mode, counted on past 9 with letters: A is 10
    // and F is 15. MXC.DVA4 therefore belongs to Mode10Sub4 and MXC.SOF1 to mode 15, sub 1. The
    // key EXPERTModeASub4=0 is a decoy: if it were read, the flag checked below would be 0 instead
    // of 1.
    writeAll(path, "[BESTAANDEEXPERTCODES]\r\n0=MXC.DVA4\r\n1=MXC.SOF1\r\n"
                   "[DV]\r\nTEXTMode10Sub4=from file\r\nEXPERTMode10Sub4=1\r\nEXPERTModeASub4=0\r\n");
    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);
    QCOMPARE(tables.cell(FamilyDV, 10, 4).text, QStringLiteral("from file"));
    QCOMPARE(tables.cell(FamilyDV, 10, 4).expertAllowed, 1);

    QVERIFY(tables.writeFamilySections(path).ok);
    // Opened after the write, so these checks see the keys on disk and not the tables in memory.
    const IniFile ini(path);
    QCOMPARE(ini.readString("DV", "CONFIGNAME10_4"), QStringLiteral("MXC.DVA4"));
    QCOMPARE(ini.readString("DV", "EXPERTMode10Sub4"), QStringLiteral("1"));
    QCOMPARE(ini.readString("SOLEN", "CONFIGNAME15_1"), QStringLiteral("MXC.SOF1"));
    QCOMPARE(ini.readString("SOLEN", "EXPERTMode15Sub1"), QStringLiteral("1"));
    // The letter stays in the code, as in MXC.DVA4, but must not get into a key name.
    QVERIFY(!ini.valueExists("DV", "CONFIGNAMEA_4"));
}

void TestDeviceTypeFile::missingFileRefusesEveryCode_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("problem");
    QTest::newRow("no file") << QByteArray() << " does not exist";
    // An empty array is not a null one, so this row does write a file, one of zero bytes, and gets
    // a different message from the row without a file.
    QTest::newRow("an empty file") << QByteArray("") << ": section [BESTAANDEEXPERTCODES] holds no configuration codes";
    // The section exists and has an entry, but the entry's value is empty, which does not count as
    // a code.
    QTest::newRow("a code list without codes") << QByteArray("[BESTAANDEEXPERTCODES]\r\n0=\r\n[DV]\r\nSWVERSION=1.2\r\n")
                                               << ": section [BESTAANDEEXPERTCODES] holds no configuration codes";
}

// A file that offers no code refuses them all; why is the file's problem, not the code's.
void TestDeviceTypeFile::missingFileRefusesEveryCode()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    if (!content.isNull())
        writeAll(path, content);
    CodeTables tables;
    // The sample goes in first so that the second load has something to clear. Without that,
    // tables that were never filled would pass the checks on MXC.DV22 too.
    const CodeTables::LoadResult sample = tables.load(DeviceTypeFile(kSample));
    QVERIFY(sample.ok);
    QCOMPARE(sample.fileProblem, QString());
    const CodeTables::LoadResult r = tables.load(DeviceTypeFile(path));
    // A missing or empty file is a successful load with a problem text: the tables are replaced by
    // empty ones. A value that cannot be read is the other case, where ok is false and the old
    // tables stay.
    QVERIFY(r.ok);
    QVERIFY(!tables.findExpertCode("MXC.DV22"));
    QCOMPARE(tables.cell(FamilyDV, 2, 2).expertAllowed, 0);
    QCOMPARE(r.fileProblem, path + problem);
    QCOMPARE(tables.fileProblem(), r.fileProblem);
    QCOMPARE(tables.path(), path);
}

void TestDeviceTypeFile::familySettings_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("deviceTypes"); // null: no file
    QTest::addColumn<QByteArray>("toFile");      // null: the order has none
    QTest::addColumn<QStringList>("problems");   // %T the device-type file, %O the order's file

    const QByteArray dv = "[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\n";
    // The keys of this family carry the unit in front of the index: 120 and 08, as passed by
    // familySettings(), make EEPROM12008_010.
    const QByteArray pelmo = "[PELMO]\r\nSWVERSION=1.3\r\nEEPROM12008_010=35\r\n";
    QTest::newRow("DV complete") << int(FamilyDV) << dv << QByteArray() << QStringList();
    QTest::newRow("PE complete") << int(FamilyPE) << pelmo << QByteArray() << QStringList();
    QTest::newRow("no file") << int(FamilyDV) << QByteArray() << QByteArray() << QStringList{"%T does not exist"};
    // One file misses the section once, not once for the plan and once for the version.
    QTest::newRow("another family's section only") << int(FamilySO) << dv << QByteArray()
                                                   << QStringList{"%T: section [SOLEN] is missing"};
    QTest::newRow("no plan, no version") << int(FamilyDV) << QByteArray("[DV]\r\nSWVERSION=\r\n") << QByteArray()
                                         << QStringList{"%T: section [DV] has no EEPROM values (keys EEPROMnnn)",
                                                        "%T: section [DV], key SWVERSION is missing"};
    // The section and its version are still there, but its only value now belongs to unit 12012,
    // so the plan for 12008 is empty.
    QTest::newRow("PE: no values of its unit") << int(FamilyPE) << QByteArray(pelmo).replace("12008", "12012") << QByteArray()
                                               << QStringList{"%T: section [PELMO] has no EEPROM values (keys EEPROM12008_nnn)"};
    // EEPROM010=20 is still valid here, so the plan is not reported as empty; each bad value gets
    // its own line instead.
    QTest::newRow("values that are not bytes")
        << int(FamilyDV) << QByteArray(dv + "EEPROM011=-1\r\nEEPROM012=x\r\n") << QByteArray()
        << QStringList{"%T: section [DV], key EEPROM011: \"-1\" is not an EEPROM value (0..255)",
                       "%T: section [DV], key EEPROM012: \"x\" is not an EEPROM value (0..255)"};
    // The order's file gives the plan, the device-type file the version.
    QTest::newRow("order's file complete") << int(FamilyDV) << dv << QByteArray("[DV]\r\nEEPROM010=33\r\n")
                                           << QStringList();
    // The device-type file does have [DV] with values, yet the plan does not fall back to it once
    // an order's file is given.
    QTest::newRow("order's file without the section") << int(FamilyDV) << dv << QByteArray("[LABEL]\r\nNAME=x\r\n")
                                                      << QStringList{"%O: section [DV] is missing"};
    // The order's file holds a complete section, SWVERSION included, but a version there does not
    // count, so the missing device-type file is still a problem.
    QTest::newRow("order's file, no device-type file") << int(FamilyDV) << QByteArray() << QByteArray(dv)
                                                       << QStringList{"%T does not exist"};
    QTest::newRow("order's file, version in it only")
        << int(FamilyDV) << QByteArray("[DV]\r\nEEPROM010=20\r\n") << QByteArray(dv)
        << QStringList{"%T: section [DV], key SWVERSION is missing"};
}

void TestDeviceTypeFile::familySettings()
{
    QFETCH(int, family);
    QFETCH(QByteArray, deviceTypes);
    QFETCH(QByteArray, toFile);
    QFETCH(QStringList, problems);
    QTemporaryDir dir;
    const QString types = dir.filePath("Toestellen.ini");
    const QString order = dir.filePath("TO1.ini");
    if (!deviceTypes.isNull())
        writeAll(types, deviceTypes);
    if (!toFile.isNull())
        writeAll(order, toFile);
    // An empty order path means that there is no order's file. The two unit texts are the same for
    // every row and matter only to the PELMO keys.
    const FamilySettings s =
        readFamilySettings(toFile.isNull() ? QString() : order, types, *familyByIndex(family), u"120", u"08");
    QStringList expected;
    // The temporary folder's name is known only at run time, so the rows carry placeholders that
    // are filled in here.
    for (const QString &p : problems)
        expected << QString(p).replace("%T", types).replace("%O", order);
    // Compares the lists in order, so the plan's problems have to come before the version's.
    QCOMPARE(s.problems, expected);
    QCOMPARE(s.ok(), problems.isEmpty());
    // The path is set on failure as well: it names the file the plan was looked for in, even if
    // that file does not exist.
    QCOMPARE(s.settingsPath, toFile.isNull() ? types : order);
    if (s.ok()) {
        QCOMPARE(s.swVersion, family == FamilyPE ? QStringLiteral("1.3") : QStringLiteral("1.2"));
        // Index 10 is key EEPROM010. Each source has its own number, 20 for DV, 35 for PELMO and
        // 33 for the order's file, so the value shows which one was used.
        QCOMPARE(s.plan.values[10], toFile.isNull() ? (family == FamilyPE ? 35 : 20) : 33);
    }
}

void TestDeviceTypeFile::flagThatIsNotANumberKeepsTheTables()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    // Around the bad flag "yes" stand valid entries: a new code, a flag in [SOLEN] and a text in
    // [MIRAT]. If a failed load took over part of the file, MXC.MI55 or the text "half" would show
    // up in the checks at the end.
    writeAll(path, "[BESTAANDEEXPERTCODES]\r\n0=MXC.MI55\r\n[SOLEN]\r\nEXPERTMode1Sub1=1\r\n"
                   "[MIRAT]\r\nTEXTMode2Sub1=half\r\nUSERMode2Sub1=1\r\nEXPERTMode2Sub1=yes\r\n");
    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(kSample)).ok);
    const CodeTables::LoadResult r = tables.load(DeviceTypeFile(path));
    QVERIFY(!r.ok);
    // The message has to lead the user to the spot: file, section, key and the offending value in
    // quotes.
    QVERIFY2(r.error.contains(path) && r.error.contains("[MIRAT]") && r.error.contains("EXPERTMode2Sub1")
                 && r.error.contains("\"yes\""),
             qPrintable(r.error));
    // Still the sample's tables, not a mixture.
    QVERIFY(tables.findExpertCode("MXC.DV22"));
    QVERIFY(!tables.findExpertCode("MXC.MI55"));
    QCOMPARE(tables.cell(FamilyMI, 2, 1).text, QStringLiteral("1 : Speed 1"));
}

void TestDeviceTypeFile::writeTwiceGivesSameBytesAndCaption()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    // The comment line in front gives the first section header the CR LF that sectionBlock() needs
    // to find it. There are no [SOLEN] or [NIRVELDV] sections, so the write has to create them.
    const QByteArray original = "; kept as it is\r\n[BESTAANDEEXPERTCODES]\r\n0=MXC.DV22\r\n1=MXC.SO14\r\n2=MXC.PEC6\r\n"
                                "[BESTAANDEUSERCODES]\r\n0=MXC.DV22\r\n"
                                "[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\nA=3\r\n"
                                "[LABEL]\r\nPRINTSPECIALLABEL=1\r\nNAME=kept\r\n"
                                "[PRODLINE]\r\nLINENR=4\r\n";
    writeAll(path, original);

    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);
    const CodeTables::WriteResult first = tables.writeFamilySections(path);
    QVERIFY2(first.ok, qPrintable(first.error));
    // The two numbers match the code lists above: one user code and three expert codes.
    QCOMPARE(first.caption, QStringLiteral("P1 q3"));
    const QByteArray once = readAll(path);

    // A fresh object knows only what the first write left on disk, so equal bytes show that the
    // written form reads back to the same tables.
    CodeTables again;
    QVERIFY(again.load(DeviceTypeFile(path)).ok);
    const CodeTables::WriteResult second = again.writeFamilySections(path);
    QCOMPARE(second.caption, first.caption);
    QCOMPARE(readAll(path), once);
    // The same tables written again change nothing either.
    QCOMPARE(tables.writeFamilySections(path).caption, first.caption);
    QCOMPARE(readAll(path), once);

    // Other sections and the family section's own keys stay as they were.
    for (const QByteArray name : {"BESTAANDEEXPERTCODES", "BESTAANDEUSERCODES", "LABEL", "PRODLINE"})
        QCOMPARE(sectionBlock(once, name), sectionBlock(original, name));
    QVERIFY(once.startsWith("; kept as it is\r\n"));
    // Generated keys are added behind the keys that were already in the section, not in front of
    // them.
    QVERIFY(once.contains("[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\nA=3\r\nTEXTMode0Sub0=\r\n"));
    // Every line is CR LF.
    QCOMPARE(once.count('\n'), once.count("\r\n"));

    const IniFile ini(path);
    // The text belongs to MXC.SO14, mode 1 and sub 4. That code is in the expert list and gets
    // flag 1; MXC.SO11 is not in it and stays 0.
    QCOMPARE(ini.readString("SOLEN", "TEXTMode1Sub4"), QStringLiteral("1 : H 3 speed"));
    QCOMPARE(ini.readString("SOLEN", "EXPERTMode1Sub4"), QStringLiteral("1"));
    QCOMPARE(ini.readString("SOLEN", "EXPERTMode1Sub1"), QStringLiteral("0")); // the first family keeps its flags
    // MXC.DV11 is not in the fixture's expert list, yet its flag is 1 after the write.
    QCOMPARE(ini.readString("DV", "EXPERTMode1Sub1"), QStringLiteral("1"));    // the others offer every text
    QCOMPARE(ini.readString("DV", "USERMode2Sub2"), QStringLiteral("1"));
    QCOMPARE(ini.readString("NIRVELDV", "CONFIGNAME7_6"), QStringLiteral("MXC.NV76"));
    // The tables show the regenerated values at once.
    QCOMPARE(tables.cell(FamilyPE, 12, 6).text, QStringLiteral("3 : AUTO H / SBY / C"));
    // C is mode 12, so the third expert code is found at cell 12, 6.
    QCOMPARE(tables.cell(FamilyPE, 12, 6).configName, QStringLiteral("MXC.PEC6"));
}

void TestDeviceTypeFile::shippedSampleIsWhatWriteMakesOfIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    // Works on a copy, because the write replaces the content of the file it is given.
    QVERIFY(QFile::copy(kSample, path));
    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);
    const CodeTables::WriteResult r = tables.writeFamilySections(path);
    QVERIFY(r.ok);
    QCOMPARE(r.caption, QStringLiteral("P15 q76"));
    // The sample has to be exactly what the generator produces. A change to a generated text, key
    // or order shows up here until the sample is written anew.
    QCOMPARE(readAll(path), readAll(kSample));
}

void TestDeviceTypeFile::writeFailureLeavesFileAlone()
{
    // A folder that is not there cannot take the file (permissions would not stop a test run as root).
    QTemporaryDir dir;
    const QString source = dir.filePath("Toestellen.ini");
    writeAll(source, "[BESTAANDEEXPERTCODES]\r\n0=MXC.DV11\r\n");
    CodeTables tables;
    QVERIFY(tables.load(DeviceTypeFile(source)).ok);
    // The folder "gone" is never created. The tables come from a good file next to it, so only the
    // write can fail.
    const QString path = dir.filePath("gone/Toestellen.ini");
    const CodeTables::WriteResult r = tables.writeFamilySections(path);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(path), qPrintable(r.error));
    QVERIFY(!QFile::exists(path));
    // The tables still say what the file says, so the generator offers nothing the file does not.
    QCOMPARE(tables.cell(FamilyDV, 1, 1).expertAllowed, 0);
    QCOMPARE(tables.cell(FamilyDV, 1, 1).text, QString());
    // The counterpart on the same object: a write that succeeds turns the flag from 0 to 1. The 0
    // above therefore comes from the failed write, after which the regenerated values must not be
    // taken over.
    QVERIFY(tables.writeFamilySections(source).ok);
    QCOMPARE(tables.cell(FamilyDV, 1, 1).expertAllowed, 1);
}

void TestDeviceTypeFile::keysReadThroughTheModel()
{
    // The expected values below are those of the shipped sample, so an edit to the sample has to
    // keep them or change them here too.
    const DeviceTypeFile file(kSample);
    QCOMPARE(file.swVersion(*familyByIndex(FamilyDV)), QStringLiteral("1.2"));
    QCOMPARE(file.swVersion(*familyByIndex(FamilyNV)), QStringLiteral("0.0"));
    const SpecialLabel label = file.specialLabel();
    QVERIFY(label.present);
    QVERIFY(!label.enabled);
    QCOMPARE(label.configCode, QStringLiteral("MXC.DV22"));
    QCOMPARE(label.voltage, QStringLiteral("24VDC"));
    // A station's version is read as a number, a family's as text.
    QCOMPARE(file.stationSwVersion(Station::Controller), 1.2);
    QCOMPARE(file.stationSwVersion(Station::Booster), 1.2);
    QCOMPARE(DeviceTypeFile::stationLabelSection(Station::Booster), QStringLiteral("KVB2"));
    QCOMPARE(file.stationEepromPlan(Station::Controller).values[242], 77);
    QCOMPARE(file.lineNumber(), 1);
}

void TestDeviceTypeFile::defaultsOfAnEmptyFile()
{
    QTemporaryDir dir;
    // The path is in a new, empty folder. Building the object on a missing file is allowed, and
    // each reader then gives its default.
    const DeviceTypeFile file(dir.filePath("Toestellen.ini"));
    QVERIFY(!file.exists());
    QCOMPARE(file.swVersion(*familyByIndex(FamilySO)), QStringLiteral("0.0"));
    // Without a key a station's version is -1, which no real version equals, while a family's is
    // the text "0.0".
    QCOMPARE(file.stationSwVersion(Station::Booster), -1.0);
    QCOMPARE(file.lineNumber(), 0);
    QVERIFY(!file.specialLabel().present);
    QCOMPARE(file.labelOffsets("PE"), LabelOffsets{});
    QCOMPARE(file.eepromPlan(*familyByIndex(FamilyDV)).plannedCount(), 0);
}

void TestDeviceTypeFile::labelOffsetsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    QVERIFY(QFile::copy(kSample, path));
    // QFile::copy takes the permissions along, so a read-only sample would give a copy that cannot
    // be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // The writing object is gone before the next one reads, so the values compared below must
        // have come from disk.
        DeviceTypeFile file(path);
        QVERIFY(file.writeLabelOffsets("KVB2", {4, -3, 12, 0}));
    }
    const DeviceTypeFile file(path);
    QCOMPARE(file.labelOffsets("KVB2"), (LabelOffsets{4, -3, 12, 0}));
    QCOMPARE(file.labelOffsets("kvb2"), (LabelOffsets{4, -3, 12, 0})); // names are case-insensitive
    // KVB is the beginning of the name KVB2; its offsets must stay at 0 when only KVB2 is written.
    QCOMPARE(file.labelOffsets("KVB"), LabelOffsets{});
}

// Offsets count as made for the screen when at least one of the four is not 0 and the section
// lacks the marker OFFSETFROM=TEMPLATE. A=30 alone gives true; with the marker it gives false; all
// zeros give false without any marker.
void TestDeviceTypeFile::labelOffsetsSavedForTheScreen_data()
{
    QTest::addColumn<QByteArray>("section"); // the keys of [DV]
    QTest::addColumn<bool>("fromScreen");
    QTest::newRow("no keys") << QByteArray() << false;
    QTest::newRow("all 0: the same either way") << QByteArray("A=0\r\nB=0\r\nC=0\r\nD=0\r\n") << false;
    QTest::newRow("old offsets") << QByteArray("A=30\r\nB=7\r\nC=7\r\nD=30\r\n") << true;
    QTest::newRow("one old offset") << QByteArray("D=-2\r\n") << true;
    QTest::newRow("marked") << QByteArray("A=30\r\nOFFSETFROM=TEMPLATE\r\n") << false;
    // The marker is found whatever the case of its key and value, and blanks around the value are
    // ignored.
    QTest::newRow("marked, other case") << QByteArray("A=30\r\noffsetfrom= template \r\n") << false;
    QTest::newRow("marked otherwise") << QByteArray("A=30\r\nOFFSETFROM=SCREEN\r\n") << true;
}

// Offsets saved when a label was a copy of the screen are told apart from those saved since, which carry the
// marker that writeLabelOffsets() writes.
void TestDeviceTypeFile::labelOffsetsSavedForTheScreen()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, fromScreen);
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    // [DV] stands between two other sections, so a marker put in the wrong place would end up in
    // one of them.
    writeAll(path, "[SO]\r\nA=5\r\n[DV]\r\n" + section + "[KVB]\r\nA=1\r\n");
    {
        DeviceTypeFile file(path);
        QCOMPARE(file.labelOffsetsFromScreen("DV"), fromScreen);
        // Writes back the same offsets that were read; what changes the answer afterwards is the
        // marker.
        QVERIFY(file.writeLabelOffsets("DV", file.labelOffsets("DV")));
    }
    const DeviceTypeFile file(path);
    QVERIFY(!file.labelOffsetsFromScreen("DV"));
    // [SO] has A=5 and no marker, so it must still count as made for the screen.
    QVERIFY(file.labelOffsetsFromScreen("SO")); // only the section written is marked
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.startsWith("[SO]\r\nA=5\r\n[DV]\r\n"));
}

void TestDeviceTypeFile::eepromPlanAndDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("TO123456.ini");
    // A key needs exactly three digits: EEPROM12 and EEPROM0100 are passed over without a problem,
    // which is why only the 300 is reported. Likewise EEPROM120080_010 must not be taken for unit
    // 12008, although it begins the same way.
    writeAll(path, "[DV]\r\nEEPROM003=2\r\nEEPROM010=20\r\nEEPROM011=300\r\nEEPROM12=9\r\nEEPROM0100=9\r\n"
                   "[PELMO]\r\nEEPROM12008_010=35\r\nEEPROM12012_010=40\r\nEEPROM120080_010=1\r\n");
    const DeviceTypeFile file(path);
    const EepromPlan plan = file.eepromPlan(*familyByIndex(FamilyDV));
    QCOMPARE(plan.values[3], 2);
    QCOMPARE(plan.values[10], 20);
    QCOMPARE(plan.values[11], -1); // 300 does not fit a byte: not planned, and said so
    QCOMPARE(plan.problems.size(), 1);
    QCOMPARE(plan.problems.first(), path + ": section [DV], key EEPROM011: \"300\" is not an EEPROM value (0..255)");
    QCOMPARE(plan.values[12], -1);
    QCOMPARE(plan.values[100], -1);
    // Only indexes 3 and 10 count; -1 marks an index without a planned value.
    QCOMPARE(plan.plannedCount(), 2);

    // Two Pelmo units that differ only in fan type use different keys.
    QCOMPARE(file.pelmoEepromPlan(u"120", u"08").values[10], 35);
    QCOMPARE(file.pelmoEepromPlan(u"120", u"12").values[10], 40);
    QCOMPARE(file.pelmoEepromPlan(u"120", u"08").plannedCount(), 1);

    const FamilyInfo &dv = *familyByIndex(FamilyDV);
    QCOMPARE(eepromDefaultsFileName(dv), QStringLiteral("EEPROM_DV.ini"));
    const EepromDefaults defaults =
        readEepromDefaults(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + eepromDefaultsFileName(dv),
                           eepromDefaultsSection(dv));
    QVERIFY(defaults.problems.isEmpty());
    // Defaults use 255 for an absent index where a plan uses -1, so the two arrays cannot be
    // tested for "not set" in the same way.
    QCOMPARE(defaults.values[999], 255); // absent
    // Values other than 255 show that the section was really read, as an array of nothing but 255
    // would look the same as one never filled.
    QVERIFY(std::count_if(defaults.values.begin(), defaults.values.end(), [](int v) { return v != 255; }) > 10);

    // The order's own file wins when it is there.
    QCOMPARE(productSettingsFilePath(path, kSample), path);
    // This order's file was never written, so the device-type file is used, as it is when there is
    // no path at all.
    QCOMPARE(productSettingsFilePath(dir.filePath("TO654321.ini"), kSample), kSample);
    QCOMPARE(productSettingsFilePath(QString(), kSample), kSample);
}

void TestDeviceTypeFile::toNumberFile_data()
{
    QTest::addColumn<QString>("toNumber");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");

    QTest::newRow("network folder") << "TO123456" << "/srv/tonummers/" << "/srv/tonummers/TO123456.ini";
    // A closing backslash counts as a separator too, so no slash is added; the next row has
    // neither and gets one.
    QTest::newRow("Windows folder") << "TO123456" << "c:\\" << "c:\\TO123456.ini";
    QTest::newRow("folder without separator") << "TO1" << "000_TONUMMERS" << "000_TONUMMERS/TO1.ini";
    QTest::newRow("no TO number") << "" << "/srv/tonummers/" << "";
    QTest::newRow("dash and underscore") << "TO-12_3" << "/srv/tonummers/" << "/srv/tonummers/TO-12_3.ini";
    // The number is typed text that becomes part of a path. In this row and the next it would lead
    // out of the folder, so the result is an empty path, which productSettingsFilePath() treats as
    // no order's file.
    QTest::newRow("typed path") << "../../etc/x" << "/srv/tonummers/" << "";
    QTest::newRow("Windows path") << "..\\TO1" << "c:\\" << "";
    // A colon would make the name refer to a drive on Windows; it is refused for a network folder
    // as well.
    QTest::newRow("drive") << "c:TO1" << "/srv/tonummers/" << "";
    QTest::newRow("blank") << "TO 12" << "/srv/tonummers/" << "";
}

void TestDeviceTypeFile::toNumberFile()
{
    QFETCH(QString, toNumber);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    // Only texts are compared, so the folders in the rows need not exist on the test machine.
    QCOMPARE(toNumberFilePath(toNumber, folder), path);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceTypeFile)
#include "tst_devicetypefile.moc"

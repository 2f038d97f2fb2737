// Settings table files (".dbi") and the default profile file written at start-up.
#include "eeprom/SettingsTable.h"
#include "eeprom/StandardProfile.h"

#include <QtTest>
#include <QTemporaryDir>

using namespace vc;

namespace {
// Opened without text translation, so the CR LF pairs stay visible to the tests on every platform.
// A file that cannot be opened gives empty data, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
// Replaces whatever the file held and fails on a short write. The file is closed when the function
// returns, so the code under test finds the full contents. Folders are not created.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
} // namespace

// Tests that touch files each make their own temporary folder, which is removed at the end of the
// test, so they can run in any order.
class TestSettingsTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys();
    void savedValueFormat_data();
    void savedValueFormat();
    void fileLayout();
    void roundTripOfEveryValue();
    void deadBandFieldIsStoredInTenths();
    void missingKeysReadAsZero();
    void badValuesAreReportedAndKeepTheirValue();
    void saveKeepsOtherSections();
    void saveTarget();
    void tableExtension();
    void standardProfileText();
    void standardProfileFile();
};

// Three digits is a minimum width and not a limit: 7 becomes "007", while 1000 keeps its four
// digits. The saved file does use the key 1000.
void TestSettingsTable::keys()
{
    QCOMPARE(settingsTableKey(0), QString("000"));
    QCOMPARE(settingsTableKey(7), QString("007"));
    QCOMPARE(settingsTableKey(999), QString("999"));
    QCOMPARE(settingsTableKey(1000), QString("1000"));
}

// The format is at least four digits before the point and one after it. The sign comes before the
// padding, so -5 becomes -0005.0, and larger numbers such as 12345 widen the field instead of
// being cut.
void TestSettingsTable::savedValueFormat_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("24") << 24.0f << "0024.0";
    QTest::newRow("10") << 10.0f << "0010.0";
    QTest::newRow("1000") << 1000.0f << "1000.0";
    QTest::newRow("negative") << -5.0f << "-0005.0";
    QTest::newRow("five digits") << 12345.0f << "12345.0";
    QTest::newRow("fraction") << 12.5f << "0012.5";
    QTest::newRow("zero") << 0.0f << "0000.0";
}

void TestSettingsTable::savedValueFormat()
{
    QFETCH(float, value);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbi");
    std::array<float, kEepromSize> image{};
    image[123] = value;
    QVERIFY(saveSettingsTable(path, image));
    // The line breaks on both sides pin the whole line, so extra digits or blanks around the value
    // would fail. Key 123 lies inside the table and therefore has a neighbour before and after it.
    QVERIFY(readAll(path).contains("\r\n123=" + line.toLatin1() + "\r\n"));
}

void TestSettingsTable::fileLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbi");
    std::array<float, kEepromSize> image{};
    image[999] = 3;
    QVERIFY(saveSettingsTable(path, image));
    // Splitting at LF leaves the CR on each line, which lets the comparisons below check the line
    // ending too.
    const QList<QByteArray> lines = readAll(path).split('\n');
    // Header, 1001 keys, and the empty rest after the last CR LF.
    QCOMPARE(lines.size(), 1003);
    QCOMPARE(lines[0], QByteArray("[EEPROMDATA]\r"));
    QCOMPARE(lines[1], QByteArray("000=0000.0\r"));
    QCOMPARE(lines[1000], QByteArray("999=0003.0\r"));
    // Key 1000 comes after the last cell set here and is written as zero. It is part of the file
    // layout, so it must not be dropped as surplus.
    QCOMPARE(lines[1001], QByteArray("1000=0000.0\r"));
    QCOMPARE(lines[1002], QByteArray());
    for (int i = 0; i < 1001; ++i)
        QVERIFY(lines[1 + i].startsWith(settingsTableKey(i).toLatin1() + '='));
}

void TestSettingsTable::roundTripOfEveryValue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("all.dbi");
    std::array<float, kEepromSize> image{};
    // Spreads the values over -1000 to 1000.5, with a half added at every third index: index 0
    // gives -999.5 and index 1 gives -963. Halves are exact in a float and need one decimal, so
    // the file format loses nothing.
    for (int i = 0; i < kEepromSize; ++i)
        image[i] = float((i * 37) % 2001 - 1000) + ((i % 3) ? 0.0f : 0.5f);
    QVERIFY(saveSettingsTable(path, image));
    std::array<float, kEepromSize> back;
    // The array has no initial values of its own, so it gets a known one. A cell that loading
    // skipped then cannot match through leftover memory.
    back.fill(-1.0f);
    QVERIFY(loadSettingsTable(path, back).isEmpty());
    for (int i = 0; i < kEepromSize; ++i)
        QCOMPARE(back[i], image[i]);
}

// Follows a value from the edit field through the image to the file. The text "1.5" becomes 15 at
// address 84, whereas the setpoint "24" goes to address 132 unscaled.
void TestSettingsTable::deadBandFieldIsStoredInTenths()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbi");
    KvbPageState page = KvbPageState::initial();
    page.edits["eepDeadBandTR"].text = "1.5";
    page.edits["eepSPT1"].text = "24";
    std::array<float, kEepromSize> image{};
    QVERIFY(!kvbFieldsToImage(page, image));
    QVERIFY(saveSettingsTable(path, image));
    const QByteArray data = readAll(path);
    QVERIFY(data.contains("\r\n084=0015.0\r\n"));
    QVERIFY(data.contains("\r\n132=0024.0\r\n"));
}

void TestSettingsTable::missingKeysReadAsZero()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("part.dbi");
    // Key 1000 is present with 99 to show that loading accepts it without reporting it and without
    // touching the last cells.
    QVERIFY(writeAll(path, "[EEPROMDATA]\r\n008=0030.0\r\n1000=0099.0\r\n"));
    std::array<float, kEepromSize> image;
    // Starts from a non-zero value, so the zeros expected below must come from the load and not
    // from the array's earlier state.
    image.fill(5.0f);
    QVERIFY(loadSettingsTable(path, image).isEmpty());
    QCOMPARE(image[8], 30.0f);
    QCOMPARE(image[0], 0.0f);
    QCOMPARE(image[999], 0.0f);

    // A file that does not exist behaves like one without keys: the image is zeroed and no address
    // is reported. The empty result therefore does not tell a caller that the file was there.
    image.fill(5.0f);
    QVERIFY(loadSettingsTable(dir.filePath("missing.dbi"), image).isEmpty());
    QCOMPARE(image[500], 0.0f);
}

void TestSettingsTable::badValuesAreReportedAndKeepTheirValue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.dbi");
    // A number too large for a parameter cell is no parameter value either (it would reach the unit as
    // "INF" in a write frame).
    QVERIFY(writeAll(path, "[EEPROMDATA]\r\n001=abc\r\n002=1,5\r\n003=0042.0\r\n005=1e39\r\n006=-1e39\r\n"
                           "007=1e38\r\n"));
    // An unreadable value and a missing key end differently: addresses 1, 2, 5 and 6 keep the 7
    // they had, while address 4, absent from the file, becomes 0. The largest float is about
    // 3.4e38, so 1e39 is refused and 1e38 is accepted.
    std::array<float, kEepromSize> image;
    image.fill(7.0f);
    QCOMPARE(loadSettingsTable(path, image), (QList<int>{1, 2, 5, 6}));
    QCOMPARE(image[1], 7.0f);
    QCOMPARE(image[2], 7.0f);
    QCOMPARE(image[3], 42.0f);
    QCOMPARE(image[4], 0.0f);
    QCOMPARE(image[5], 7.0f);
    QCOMPARE(image[6], 7.0f);
    QCOMPARE(image[7], 1e38f);
}

void TestSettingsTable::saveKeepsOtherSections()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.dbi");
    // The foreign section stands first, so the save has to preserve both its text and its place in
    // the file.
    QVERIFY(writeAll(path, "[NOTES]\r\nwho=me\r\n[EEPROMDATA]\r\n005=0001.0\r\n"));
    std::array<float, kEepromSize> image{};
    image[5] = 9;
    QVERIFY(saveSettingsTable(path, image));
    const QByteArray data = readAll(path);
    QVERIFY(data.startsWith("[NOTES]\r\nwho=me\r\n"));
    QVERIFY(data.contains("\r\n005=0009.0\r\n"));
    // The old line must be replaced, not followed by a second one. No other key up to 1000 ends in
    // 005, so the count is exact.
    QCOMPARE(data.count("005="), 1);
}

void TestSettingsTable::saveTarget()
{
    QTemporaryDir dir;
    // The temporary folder starts empty and writeAll does not create folders, so this has to come
    // before any table is written.
    QVERIFY(QDir(dir.path()).mkpath("settings"));
    const QString settings = dir.filePath("settings");
    const QString standard = settings + "/StandardTabel.dbi";
    // A missing default table may be created by Save.
    QCOMPARE(classifySaveTarget(standard, settings), SaveTarget::New);
    // The check for a missing default table has to run before this line, because the same path
    // changes from New to ProtectedDefault once the file exists.
    QVERIFY(writeAll(standard, "[EEPROMDATA]\r\n"));
    QCOMPARE(classifySaveTarget(standard, settings), SaveTarget::ProtectedDefault);
    QVERIFY(writeAll(settings + "/mine.dbi", "x"));
    QCOMPARE(classifySaveTarget(settings + "/mine.dbi", settings), SaveTarget::ExistingFile);
    QCOMPARE(classifySaveTarget(settings + "/other.dbi", settings), SaveTarget::New);
    // The same file reached through another spelling of the path is still the default table.
    QCOMPARE(classifySaveTarget(settings + "/../settings/StandardTabel.dbi", settings),
             SaveTarget::ProtectedDefault);
    // The protection also covers a name that merely ends in the default table's name, so this file
    // is not reported as an ordinary existing one.
    QVERIFY(writeAll(settings + "/MyStandardTabel.dbi", "x"));
    QCOMPARE(classifySaveTarget(settings + "/MyStandardTabel.dbi", settings), SaveTarget::ProtectedDefault);
}

// The extension is recognised in any case and keeps its spelling, so "table.DBI" does not become
// "table.DBI.dbi". An empty path stays empty instead of turning into a bare ".dbi".
void TestSettingsTable::tableExtension()
{
    QCOMPARE(withTableExtension("/a/b/table"), QString("/a/b/table.dbi"));
    QCOMPARE(withTableExtension("/a/b/table.DBI"), QString("/a/b/table.DBI"));
    QCOMPARE(withTableExtension(""), QString());
}

void TestSettingsTable::standardProfileText()
{
    // Qualified because the test slot of the same name hides the function inside the class.
    const QString text = vc::standardProfileText();
    QVERIFY(text.endsWith("\r\n"));
    QVERIFY(!text.contains(QRegularExpression("[^\r]\n")));
    QStringList lines = text.split("\r\n");
    // The text ends in CR LF, so the split leaves an empty last element. It is taken off here so
    // that it neither counts as a line nor fails the pattern below.
    QCOMPARE(lines.takeLast(), QString());
    // The sum is 10 CO2 profiles of 43 lines, 10 heating profiles of 13, 10 cooling profiles of 9
    // and 17 common lines: 430 + 130 + 90 + 17 = 667, headers included. Adding a key to a profile
    // kind shifts this by ten.
    QCOMPARE(lines.size(), 667);
    QStringList sections;
    for (const QString &l : lines) {
        // A line is either a section header or a key with a plain number that has at most one
        // decimal. The pattern rejects blanks, decimal commas and exponents.
        if (l.startsWith('['))
            sections << l;
        else
            QVERIFY2(QRegularExpression("^[A-Za-z0-9]+=-?[0-9]+(\\.[0-9])?$").match(l).hasMatch(), qPrintable(l));
    }
    // Three kinds of ten profiles each and one common section, hence the kinds start at indices 0,
    // 10 and 20.
    QCOMPARE(sections.size(), 31);
    QCOMPARE(sections.first(), QString("[CO2PROFILE0]"));
    QCOMPARE(sections[10], QString("[HEATINGPROFILE0]"));
    QCOMPARE(sections[20], QString("[COOLINGPROFILE0]"));
    QCOMPARE(sections.last(), QString("[COMMONSETTINGS]"));

    // Spot checks, with the lines around them to pin the key order.
    const QString joined = lines.join('\n');
    QVERIFY(joined.startsWith("[CO2PROFILE0]\nAUTOCO2POINT0=400\nAUTOM3HPOINT0=0\nAUTOVOLPOINT0=0.0\n"
                              "AUTOCO2POINT1=740\n"));
    QVERIFY(joined.contains("AUTOVOLPOINT9=3.2\nMANUALM3HPOINT0=0\nMANUALVOLPOINT0=0.0\nMANUALM3HPOINT1=45\n"));
    QVERIFY(joined.contains("MANUALM3HPOINT5=212\nMANUALVOLPOINT5=4.9\n[CO2PROFILE1]\n"));
    QVERIFY(joined.contains("[CO2PROFILE9]\nAUTOCO2POINT0=400\nAUTOM3HPOINT0=0\nAUTOVOLPOINT0=2.4\n"
                            "AUTOCO2POINT1=410\n"));
    QVERIFY(joined.contains("MANUALVOLPOINT5=6.6\n[HEATINGPROFILE0]\nTSETPOINT0=10.0\n"));
    QVERIFY(joined.contains("[HEATINGPROFILE9]\nTSETPOINT0=20.0\nTSETPOINT1=20.0\nTSETPOINT2=21.0\n"
                            "TSETPOINT3=22.0\nTSETPOINT4=24.0\nTSETPOINT5=25.0\nTDELTA=3.0\nCOMSPEED=70\n"
                            "ACTDEADB=1.0\nTWATER=28.0\nWATERDEADB=1.0\nValveDelta=0.2\n[COOLINGPROFILE0]\n"));
    QVERIFY(joined.contains("[HEATINGPROFILE7]\nTSETPOINT0=16.0\nTSETPOINT1=19.0\n"));
    QVERIFY(joined.contains("[COOLINGPROFILE7]\nSPEED0=0\nSPEED1=55\nSPEED2=65\nSPEED3=75\nSPEED4=85\n"
                            "SPEED5=100\nTDELTA=2.0\nMINVENTSPEED=30\n[COOLINGPROFILE8]\nSPEED0=0\nSPEED1=60\n"
                            "SPEED2=90\n"));
    QVERIFY(joined.contains("[COOLINGPROFILE5]\nSPEED0=0\nSPEED1=60\nSPEED2=70\nSPEED3=75\n"));
    // No line break is expected at the end, since the empty last element was removed before
    // joining.
    QVERIFY(joined.endsWith("[COMMONSETTINGS]\nbHeatingEnabled=0\nbHeatingThermostateMode=0\n"
                            "bBlowResidualHeatEnabled=0\nbCoolingEnabled=0\nbCoolingThermostateMode=0\n"
                            "bButtonEnabled=1\nnRoomTemperatureCorrection=0.0\nnPipeSystem=2\n"
                            "fFrostTemperature=5.0\nfFrostDeadBand=2.0\nfSpeedLimitingTemperature=9.0\n"
                            "fSpeedLimitingDeadBand=2.0\nnManualVentilationTime=1\nnNTalVentilators=1\n"
                            "bSendChangeToNetworkKVB=1\nbSendChangeToNetworkVentrel=1"));
}

void TestSettingsTable::standardProfileFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("StandardTabel.OMXC");
    // An existing file is there on purpose: the exact comparison below shows that it is replaced
    // as a whole, not kept or added to.
    QVERIFY(writeAll(path, "old contents that are much longer than nothing"));
    QVERIFY(writeStandardProfile(dir.path()));
    QCOMPARE(readAll(path), vc::standardProfileText().toLatin1());
    // A missing folder is reported as a failure and is not created.
    QVERIFY(!writeStandardProfile(dir.filePath("no/such/folder")));
}

QTEST_APPLESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"

// The board stations' rules apart from the line: the twins' differences, the write plan with its stamp,
// the read-back comparison and the station record.

#include "common/IniFile.h"
#include "stations/core/BoardStation.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace vc;

namespace {

using Changes = QList<std::pair<int, float>>; // image values that differ from the plan

// 13 October 2014, 16:23:12.325 on line 3.
ProductionStamp edgeStamp()
{
    // With 325 ms the hundredths come out as 32 in the stamp and the serial number: the last digit
    // is cut off, where rounding half up would give 33.
    return ProductionStamp{3, QDateTime(QDate(2014, 10, 13), QTime(16, 23, 12, 325))};
}

} // namespace

// Each slot builds its own plan, image or folder, so the tests share no state and their order does
// not matter. A slot ending in _data supplies the rows for the slot of the same name without it.
class TestBoardStation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twinsDiffer()
    {
        const BoardStationProfile &c = BoardStationProfile::controller();
        const BoardStationProfile &b = BoardStationProfile::booster();
        // Pointers are compared, so forMode must hand out the same profile objects as controller()
        // and booster(), not copies. A mode without a board station gives nullptr, which a caller
        // has to check before dereferencing.
        QCOMPARE(BoardStationProfile::forMode(14), &c);
        QCOMPARE(BoardStationProfile::forMode(13), &b);
        QCOMPARE(BoardStationProfile::forMode(15), nullptr);
        QCOMPARE(c.pageCount(), 12);
        QCOMPARE(b.pageCount(), 11);
        // In both profiles the end step is one past the page count: 12 pages end at 13, 11 pages
        // at 12.
        QCOMPARE(c.endStep(), 13);
        QCOMPARE(b.endStep(), 12);
        QCOMPARE(b.windowTitle(3), QStringLiteral("KVB production line nr : 3"));
        QCOMPARE(c.windowTitle(0), QStringLiteral("OMXC002 production line nr : 0"));
    }

    // The stamp lands at 246..249 and 256..260 and makes the serial number; keys of the device-type file
    // plan the rest, a negative or missing key leaves its address out; the booster adds its own three.
    void writePlan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("controller") << 14;
        QTest::newRow("booster") << 13;
    }
    void writePlan()
    {
        QFETCH(int, mode);
        const BoardStationProfile &p = *BoardStationProfile::forMode(mode);
        // EEPROM246=77 collides with the stamp, which has to win with line number 3. EEPROM011
        // stands in another section and must not leak into this station's plan.
        const IniFile types("Toestellen.ini", "[" + p.section.toLatin1()
                                                  + "]\r\nEEPROM000=5\r\nEEPROM010=-3\r\nEEPROM246=77\r\n"
                                                    "EEPROM999=12\r\n[OTHER]\r\nEEPROM011=4\r\n");
        // The vc:: is needed: inside this class the plain name finds the test slot writePlan(),
        // which hides the function under test.
        const BoardEepromPlan plan = vc::writePlan(p, types, edgeStamp());

        // The list comparison also checks the order: addresses come out ascending, with the
        // stamp's merged among those from the file.
        QList<int> expected{0, 246, 247, 248, 249, 256, 257, 258, 259, 260, 999};
        if (mode == 13)
            expected = {0, 243, 244, 245, 246, 247, 248, 249, 256, 257, 258, 259, 260, 999};
        QCOMPARE(plan.writtenAddresses(), expected);
        const std::vector<std::pair<int, int>> values{{0, 5},    {246, 3},  {247, 14}, {248, 10}, {249, 13},
                                                      {256, 16}, {257, 23}, {258, 12}, {259, 32}, {260, 0},
                                                      {999, 12}, {10, -1},  {11, -1}};
        for (const auto &[address, value] : values)
            QCOMPARE(plan.value[address], value);
        if (mode == 13) {
            QCOMPARE(plan.value[243], 9);
            QCOMPARE(plan.value[244], 8);
            QCOMPARE(plan.value[245], 4);
        }
        // Eight fields of two digits each: 03 14 10 13 16 23 12 32. A line number above 99 would
        // not fit its field.
        QCOMPARE(edgeStamp().serialNumber(), QStringLiteral("0314101316231232"));
        // Address and value are each padded to three digits, so 246 and 3 become 246003.
        QCOMPARE(writeFrame(246, 3), QStringLiteral("<PCU999MXC999ZWEE246003>"));
    }

    void unplannedAddressesExpectTheDefaults()
    {
        const BoardStationProfile &p = BoardStationProfile::booster();
        BoardEepromPlan plan;
        plan.value[1] = 7;
        // The keys of this file carry no leading zeros, unlike EEPROM000 in the device-type file.
        // EEPROM_3 exists only in the other station's section, so for the booster address 3 falls
        // back to 255.
        const IniFile defaults("EEPROM_KVB.ini",
                               "[EEPROMKVB]\r\nEEPROM_1=9\r\nEEPROM_2=40\r\n[EEPROMOMXC002]\r\nEEPROM_3=1\r\n");
        completeFromDefaults(plan, p, defaults);
        QCOMPARE(plan.value[1], 7); // planned wins
        QCOMPARE(plan.value[2], 40);
        QCOMPARE(plan.value[3], 255);
        // Completion stops at address 999; the entry after it keeps the unplanned mark.
        QCOMPARE(plan.value[1000], -1);
    }

    void compare_data()
    {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("matching");
        QTest::addColumn<QStringList>("lines");
        using C = Changes;
        // The rows rest on one rule: at least 999 of the 1000 addresses must match, so a single
        // difference is tolerated.
        QTest::newRow("equal") << C{} << true << 1000 << QStringList();
        QTest::newRow("one differs") << C{{17, 3}} << true << 999 << QStringList{"17 : 3 in product moet zijn : 10"};
        // The higher address is listed first, although 17 comes first in the changes.
        QTest::newRow("two differ") << C{{17, 3}, {900, 1}} << false << 998
                                    << QStringList{"900 : 1 in product moet zijn : 10",
                                                   "17 : 3 in product moet zijn : 10"};
        QTest::newRow("address 0 never differs") << C{{0, 99}, {17, 3}} << true << 999
                                                 << QStringList{"17 : 3 in product moet zijn : 10"};
        // 255 at address 254 costs a match but is not listed. With one more difference the count
        // is 998 and the comparison fails, although only one line explains it.
        QTest::newRow("254 holding 255") << C{{254, 255}} << true << 999 << QStringList();
        QTest::newRow("254 holding 255 and one more") << C{{254, 255}, {5, 0}} << false << 998
                                                      << QStringList{"5 : 0 in product moet zijn : 10"};
        // Any other value tried here at 254 counts as a match: only address 5 is missing from the
        // 1000, so this passes.
        QTest::newRow("254 holding something else") << C{{254, 4}, {5, 0}} << true << 999
                                                    << QStringList{"5 : 0 in product moet zijn : 10"};
    }
    void compare()
    {
        // The alias keeps the comma of the pair type out of the macro's arguments.
        QFETCH(Changes, changes);
        QFETCH(bool, passed);
        QFETCH(int, matching);
        QFETCH(QStringList, lines);
        BoardEepromPlan plan;
        std::vector<float> image(1000, 10.0f);
        for (int i = 0; i < 1000; ++i)
            plan.value[i] = 10;
        for (const auto &[address, value] : changes)
            image[address] = value;
        // Only a pointer is passed, without a length, so the image must hold all 1000 values.
        const EepromComparison c = compareEeprom(plan, image.data());
        QCOMPARE(c.passed(), passed);
        QCOMPARE(c.matching, matching);
        QCOMPARE(c.mismatchLines, lines);
    }

    void recordLinesAndName()
    {
        std::vector<float> image(1000, 0.0f);
        image[246] = 3;
        image[999] = 1234;
        StationRecord r{3, "MXC.KV84", "0314101316231232", 1.2, "41.7", 1, image.data()};
        const QStringList lines = r.lines();
        // 8 heading lines, 1000 addresses and an empty last line make 1009; address n therefore
        // stands at index 8 + n.
        QCOMPARE(lines.size(), 1009);
        QCOMPARE(lines.mid(0, 9), (QStringList{"[PRODUCTDATA]", "PRODUCTIONLINE = 3", "CONFIGURATIECODE = MXC.KV84",
                                                "SERIENUMMER = 0314101316231232", "FWVERSIE = 1.2", "TestTijd = 41.7",
                                                "TEST RESULT = 1", "[EEPROMDATA]", "000 = 000"}));
        QCOMPARE(lines.at(8 + 246), QStringLiteral("246 = 003"));
        // Three digits are a minimum width: a longer value is written in full.
        QCOMPARE(lines.at(8 + 999), QStringLiteral("999 = 1234"));
        QCOMPARE(lines.last(), QString());
        QCOMPARE(r.fileName(), QStringLiteral("0314101316231232_MXC.KV84.txt"));
        // The name is worked out from the current result on each call, so changing the result
        // changes the name.
        r.testResult = 0;
        QCOMPARE(r.fileName(), QStringLiteral("FAIL_0314101316231232_MXC.KV84.txt"));
        // A unit without a record reads as zeros rather than anything outside the table.
        r.image = nullptr;
        QCOMPARE(r.lines().at(8 + 999), QStringLiteral("999 = 000"));
    }

    void recordWrittenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<float> image(1000, 7.0f);
        const StationRecord r{3, "MXC.KV84", "0314101316231232", 1.2, "41.7", 1, image.data()};
        // The folder does not exist yet; writing the record has to create it.
        QVERIFY(writeStationRecord(r, dir.filePath("ProductionLogfileDir")));
        QFile f(dir.filePath("ProductionLogfileDir/0314101316231232_MXC.KV84.txt"));
        // Opened without text mode, so the line ends are compared as the bytes on disk.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("[PRODUCTDATA]\r\nPRODUCTIONLINE = 3\r\n"));
        QVERIFY(bytes.endsWith("998 = 007\r\n999 = 007\r\n\r\n"));
        QCOMPARE(bytes.count("\r\n"), 1009);
        // As many line feeds as CR LF pairs means that no line ends in a bare line feed.
        QCOMPARE(bytes.count('\n'), 1009);

        // A folder that cannot be made: nothing is written, the reason is told.
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!writeStationRecord(r, dir.filePath("blocked"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath("blocked/0314101316231232_MXC.KV84.txt")));

        // A disk that takes only the first 4 KB of the record: refused, and nothing under the record's name.
        const QString full = dir.filePath("full");
        // The 1000 address lines alone take 11 bytes each, about 11,000 in all, so the limit
        // strikes in the middle of the record.
        const QByteArray said = test::runWithFileSizeLimit(4096, [&] {
            QString why;
            return writeStationRecord(r, full, &why) ? QByteArray("written") : why.toUtf8();
        });
        // A refusal without a reason and a failure of the helper itself must not pass for the
        // expected error.
        QVERIFY2(said != "written" && !said.isEmpty() && said != "child failed", said.constData());
        // Hidden files are listed too, so a partial file left under a hidden name would also show.
        QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// No GUI application is created, so these tests run without a display.
QTEST_GUILESS_MAIN(TestBoardStation)
#include "tst_boardstation.moc"

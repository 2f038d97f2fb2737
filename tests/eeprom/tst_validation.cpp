// Range checks of the booster page's edit fields: typing marks, leaving clamps, the page check and the
// demo table that switches clamping off.
#include "eeprom/ValueValidation.h"

#include <QtTest>

using namespace vc;

// The checks work on a plain page state of texts, colours, lengths and hints, so these tests need
// no widgets.
class TestValidation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clampOnExit_data();
    void clampOnExit();
    void typingMarksSalmonOnly();
    void classes_data();
    void classes();
    void pageCheckClampsEveryFieldAfterRefill();
    void demoTableSwitchesClampingOff();
    void demoName_data();
    void demoName();
};

// The yellow column separates two ways to end at a limit. A readable number outside the range goes
// to the nearer limit and turns yellow. Text that is not a number goes to the minimum, and the
// colour is left alone.
void TestValidation::clampOnExit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("yellow");

    // Whole-number fields.
    QTest::newRow("above max") << "eepSPT3" << "50" << "45" << true;
    QTest::newRow("below min") << "eepSPT3" << "4" << "5" << true;
    QTest::newRow("letters") << "eepSPT3" << "abc" << "5" << false;
    QTest::newRow("empty") << "eepSPT3" << "" << "5" << false;
    // A whole-number field does not cut off the decimals: 21.5 counts as unreadable and gives 5,
    // not 21.
    QTest::newRow("decimal point in whole field") << "eepSPT3" << "21.5" << "5" << false;
    QTest::newRow("on max bound") << "eepSPT3" << "45" << "45" << false;
    QTest::newRow("on min bound") << "eepSPT3" << "5" << "5" << false;
    QTest::newRow("in range") << "eepHotWaterT2" << "50" << "50" << false;
    QTest::newRow("hot water below") << "eepHotWaterT2" << "23" << "24" << true;
    QTest::newRow("min fan speed design value") << "eepMinFanspeedKVBFan" << "80" << "70" << true;
    QTest::newRow("speed above") << "eepT1520BoostSpeed" << "101" << "100" << true;
    QTest::newRow("boost time zero") << "eepBoostTime" << "0" << "1" << true;
    QTest::newRow("negative") << "eepBoostTime" << "-7" << "1" << true;
    // The number does not fit an int, so it is handled like letters. It ends at the minimum 1, not
    // at the maximum 90, and is not marked yellow.
    QTest::newRow("too large for int") << "eepBoostTime" << "99999999999" << "1" << false;

    // One-decimal fields.
    QTest::newRow("dead band zero") << "eepDeadBandTR" << "0" << "0.1" << true;
    // The limit is written with its decimal, as "5.0" and not "5".
    QTest::newRow("dead band above") << "eepDeadBandTR" << "7.5" << "5.0" << true;
    QTest::newRow("comma is not a number") << "eepDeadBandTR" << "1,5" << "0.1" << false;
    QTest::newRow("dead band on max") << "eepDeadBandTR" << "5.0" << "5.0" << false;
    QTest::newRow("dead band on min") << "eepTDeadBandWater" << "0.1" << "0.1" << false;
    // Text within the range is not reformatted, so "1" does not become "1.0".
    QTest::newRow("in range keeps text as typed") << "eepDeadBandTR" << "1" << "1" << false;
    QTest::newRow("modulation class 102 max") << "eepTModTSETTR" << "9.5" << "9.0" << true;
    // The number is compared as typed, before any rounding: 0.05 is below 0.1, so it is clamped
    // and marked.
    QTest::newRow("just below min") << "eepTModTSETTR" << "0.05" << "0.1" << true;
}

void TestValidation::clampOnExit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, yellow);
    KvbPageState page = KvbPageState::initial();
    page.edits[field].text = text;
    // Starts in the colour that typing leaves behind, so a check that does not touch the colour
    // can be told from one that sets yellow.
    page.edits[field].colour = FieldColour::Salmon;
    // The third argument says that the field is being left, which allows clamping, and the fourth
    // that no demo table is loaded.
    checkKvbField(page, field, true, false);
    QCOMPARE(page.edits.value(field).text, expected);
    QCOMPARE(page.edits.value(field).colour, yellow ? FieldColour::Yellow : FieldColour::Salmon);
}

// While typing, even 99 in a field with a maximum of 45 stays, because a half-typed number may be
// outside the range for a moment. The length limit is already set at this stage, and a demo table
// makes no difference.
void TestValidation::typingMarksSalmonOnly()
{
    for (bool demo : {false, true}) {
        KvbPageState page = KvbPageState::initial();
        page.edits["eepSPT1"].text = "99";
        checkKvbField(page, "eepSPT1", false, demo);
        QCOMPARE(page.edits.value("eepSPT1").text, QString("99"));
        QCOMPARE(page.edits.value("eepSPT1").colour, FieldColour::Salmon);
        QCOMPARE(page.edits.value("eepSPT1").maxLength, 2);
    }
}

// The length limit is the number of characters in the longest limit text: 2 for 90, 3 for 100 and
// 3 for "5.0", where the point counts too.
void TestValidation::classes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("hint");
    QTest::newRow("boost time") << "eepBoostTime" << 2 << "Minimum value = 1\r\nMaximum value = 90";
    QTest::newRow("setpoints") << "eepSPT7" << 2 << "Minimum value = 5\r\nMaximum value = 45";
    QTest::newRow("hot water") << "eepHotWaterT1" << 2 << "Minimum value = 24\r\nMaximum value = 85";
    QTest::newRow("speeds") << "eepT0610ComfortSpeed" << 3 << "Minimum value = 52\r\nMaximum value = 100";
    QTest::newRow("min fan") << "eepMinFanspeedKVBFan" << 2 << "Minimum value = 50\r\nMaximum value = 70";
    QTest::newRow("dead band") << "eepDeadBandTR" << 3 << "Minimum value = 0.1\r\nMaximum value = 5.0";
    QTest::newRow("modulation") << "eepTModTSETTR" << 3 << "Minimum value = 0.1\r\nMaximum value = 9.0";
}

void TestValidation::classes()
{
    QFETCH(QString, field);
    QFETCH(int, maxLength);
    QFETCH(QString, hint);
    KvbPageState page = KvbPageState::initial();
    QCOMPARE(page.edits.value(field).maxLength, 32767); // not limited before the first check
    checkKvbField(page, field, true, false);
    QCOMPARE(page.edits.value(field).maxLength, maxLength);
    QCOMPARE(page.edits.value(field).hint, hint);
}

// Order matters here: the image fills the fields, then the whole page is coloured, then it is
// checked. Colouring after the check would wipe out the yellow marks.
void TestValidation::pageCheckClampsEveryFieldAfterRefill()
{
    std::array<float, kEepromSize> image{};
    image[100] = 80; // min fan speed out of its class
    image[84] = 75;  // 7.5
    // From here on each value lies inside its class, so that only the two fields above are
    // clamped. Addresses 78 and 99 are stored in tenths: 10 and 30 stand for 1.0 and 3.0. A zero
    // left in any of them would add another yellow field.
    for (int i = 132; i <= 138; ++i)
        image[i] = 20;
    for (int i = 8; i <= 15; ++i)
        image[i] = 30;
    image[78] = 10;
    image[99] = 30;
    image[101] = image[102] = image[103] = image[104] = 60;
    image[74] = 15;
    KvbPageState page = KvbPageState::initial();
    kvbImageToFields(image, page);
    setKvbFieldsToColor(page, FieldColour::LightGreen);
    checkKvbPage(page, false);
    QCOMPARE(page.edits.value("eepMinFanspeedKVBFan").text, QString("70"));
    QCOMPARE(page.edits.value("eepMinFanspeedKVBFan").colour, FieldColour::Yellow);
    QCOMPARE(page.edits.value("eepDeadBandTR").text, QString("5.0"));
    QCOMPARE(page.edits.value("eepDeadBandTR").colour, FieldColour::Yellow);
    // Every other field was in range and keeps its colour; all got their class limits.
    for (auto it = page.edits.cbegin(); it != page.edits.cend(); ++it) {
        // Walks over all fields of the page, so a newly added field without a class fails here by
        // keeping the unlimited length.
        QVERIFY2(it->maxLength < 32767, qPrintable(it.key()));
        if (it.key() != "eepMinFanspeedKVBFan" && it.key() != "eepDeadBandTR")
            QCOMPARE(it->colour, FieldColour::LightGreen);
    }
}

void TestValidation::demoTableSwitchesClampingOff()
{
    KvbPageState page = KvbPageState::initial();
    page.edits["eepSPT3"].text = "99";
    page.edits["eepDeadBandTR"].text = "abc";
    // With the demo flag set, neither the page check nor leaving a field changes the text, whether
    // it is too large or not a number at all. The colour stays as it was too.
    checkKvbPage(page, true);
    checkKvbField(page, "eepSPT3", true, true);
    checkKvbField(page, "eepDeadBandTR", true, true);
    QCOMPARE(page.edits.value("eepSPT3").text, QString("99"));
    QCOMPARE(page.edits.value("eepDeadBandTR").text, QString("abc"));
    QCOMPARE(page.edits.value("eepSPT3").colour, FieldColour::White);

    // Uses the same page again without the flag: 99 becomes 45 and "abc" becomes 0.1. The flag
    // belongs to the single call, and the page keeps no memory of it.
    checkKvbPage(page, false);
    QCOMPARE(page.edits.value("eepSPT3").text, QString("45"));
    QCOMPARE(page.edits.value("eepDeadBandTR").text, QString("0.1"));
}

// The whole file name has to match, in any mix of case; "demo2.dbi" shows that a matching
// beginning is not enough.
void TestValidation::demoName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("demo");
    QTest::newRow("upper") << "DEMO.DBI" << true;
    QTest::newRow("lower") << "demo.dbi" << true;
    QTest::newRow("mixed") << "Demo.Dbi" << true;
    QTest::newRow("other") << "demo2.dbi" << false;
    QTest::newRow("default") << "StandardTabel.dbi" << false;
}

void TestValidation::demoName()
{
    QFETCH(QString, name);
    QFETCH(bool, demo);
    QCOMPARE(isDemoTableName(name), demo);
}

QTEST_APPLESS_MAIN(TestValidation)
#include "tst_validation.moc"

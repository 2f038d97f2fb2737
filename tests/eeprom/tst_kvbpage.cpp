// Mapping between the EEPROM image and the booster page's fields, the field colouring and the
// controller fan-speed page.
#include "eeprom/KvbPage.h"
#include "eeprom/ValueValidation.h"

#include <QtTest>

using namespace vc;

namespace {
// The empty braces set every element to zero; without them a local array of floats would hold
// undefined values.
std::array<float, kEepromSize> zeroImage()
{
    std::array<float, kEepromSize> image{};
    return image;
}
} // namespace

// Works on plain page and image values without widgets or a link, so each test builds its own
// image and page and needs no set-up.
class TestKvbPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void imageToFields_data();
    void imageToFields();
    void checkBoxesFollowNonZero();
    void markersMoveOnlyOnExactPositions();
    void fieldsToImageStoresEveryField();
    void fieldsToImageRoundTripsEveryControlledIndex();
    void notANumberLeavesImageUnchanged();
    void colouring();
    void controlsByTag_data();
    void controlsByTag();
    void fanPage();
    void fanLabelOutsideImageShowsNothing();
};

// Some fields show tenths, with one decimal: 10 at index 78 reads "1.0". The others show whole
// numbers, where 12.5 becomes "13".
void TestKvbPage::imageToFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("hot water 1") << "eepHotWaterT1" << 8 << 24.0f << "24";
    QTest::newRow("hot water 8") << "eepHotWaterT8" << 15 << 60.0f << "60";
    QTest::newRow("boost time") << "eepBoostTime" << 74 << 15.0f << "15";
    QTest::newRow("dead band water tenths") << "eepTDeadBandWater" << 78 << 10.0f << "1.0";
    QTest::newRow("dead band TR tenths") << "eepDeadBandTR" << 84 << 15.0f << "1.5";
    QTest::newRow("modulation delta tenths") << "eepTModTSETTR" << 99 << 30.0f << "3.0";
    QTest::newRow("min fan speed") << "eepMinFanspeedKVBFan" << 100 << 80.0f << "80";
    QTest::newRow("T06 comfort") << "eepT0610ComfortSpeed" << 101 << 70.0f << "70";
    QTest::newRow("T15 comfort") << "eepT1520ComfortSpeed" << 102 << 81.0f << "81";
    QTest::newRow("T06 boost") << "eepT0610BoostSpeed" << 103 << 92.0f << "92";
    QTest::newRow("T15 boost") << "eepT1520BoostSpeed" << 104 << 100.0f << "100";
    QTest::newRow("setpoint 1") << "eepSPT1" << 132 << 16.0f << "16";
    QTest::newRow("setpoint 7") << "eepSPT7" << 138 << 25.0f << "25";
    QTest::newRow("whole rounds half up") << "eepSPT3" << 134 << 12.5f << "13";
    QTest::newRow("negative") << "eepSPT2" << 133 << -5.0f << "-5";
}

void TestKvbPage::imageToFields()
{
    QFETCH(QString, field);
    QFETCH(int, index);
    QFETCH(float, value);
    QFETCH(QString, text);
    auto image = zeroImage();
    image[index] = value;
    // Starts from the design state, so the expected text can only appear if the image value
    // replaced the design text.
    KvbPageState page = KvbPageState::initial();
    kvbImageToFields(image, page);
    QCOMPARE(page.edits.value(field).text, text);
}

void TestKvbPage::checkBoxesFollowNonZero()
{
    auto image = zeroImage();
    KvbPageState page = KvbPageState::initial();
    image[139] = 1;
    // Any value other than zero ticks the box, negative ones included.
    image[140] = -3;
    kvbImageToFields(image, page);
    QVERIFY(page.checked.value("eepHeatPumpModeActivated"));
    QVERIFY(page.checked.value("eepBlowResidualHeat"));
    // The same page is filled a second time, which shows that zero clears a box that was ticked.
    image[139] = 0;
    image[140] = 0;
    kvbImageToFields(image, page);
    QVERIFY(!page.checked.value("eepHeatPumpModeActivated"));
    QVERIFY(!page.checked.value("eepBlowResidualHeat"));
}

// One page is used throughout, so the slots 3 and 8 from the first fill are what the later,
// unusable values must leave in place. Index 98 selects a setpoint and index 6 a water
// temperature.
void TestKvbPage::markersMoveOnlyOnExactPositions()
{
    auto image = zeroImage();
    KvbPageState page = KvbPageState::initial();
    image[98] = 3;
    image[6] = 8;
    kvbImageToFields(image, page);
    QCOMPARE(page.markers.value("eepKVBSetpointTemperature").slot, 3);
    QCOMPARE(page.markers.value("eepKVBMinWaterTemperature").slot, 8);

    // Values that are not one of the positions leave the markers where they were.
    image[98] = 2.5f;
    // The water positions end at 8, so 9 is just past the last one; the 0 further down lies before
    // the first.
    image[6] = 9;
    kvbImageToFields(image, page);
    QCOMPARE(page.markers.value("eepKVBSetpointTemperature").slot, 3);
    QCOMPARE(page.markers.value("eepKVBMinWaterTemperature").slot, 8);
    image[98] = 8; // 8 is a water position, not a setpoint position
    image[6] = 0;
    kvbImageToFields(image, page);
    QCOMPARE(page.markers.value("eepKVBSetpointTemperature").slot, 3);
    QCOMPARE(page.markers.value("eepKVBMinWaterTemperature").slot, 8);
}

void TestKvbPage::fieldsToImageStoresEveryField()
{
    KvbPageState page = KvbPageState::initial();
    // Fields in tenths are multiplied by ten on the way back: "1.5" becomes 15, "0.1" becomes 1
    // and "9.0" becomes 90.
    page.edits["eepDeadBandTR"].text = "1.5";
    page.edits["eepTDeadBandWater"].text = "0.1";
    page.edits["eepTModTSETTR"].text = "9.0";
    page.edits["eepSPT4"].text = "21";
    page.checked["eepBlowResidualHeat"] = true;
    auto image = zeroImage();
    // These three indices are not filled from an edit or a box. Giving them values other than zero
    // shows that the call leaves them alone.
    image[6] = 4;
    image[98] = 5;
    image[0] = 77;
    // The result is an optional error; empty means that every field could be read.
    QVERIFY(!kvbFieldsToImage(page, image));
    QCOMPARE(image[84], 15.0f);
    QCOMPARE(image[78], 1.0f);
    QCOMPARE(image[99], 90.0f);
    QCOMPARE(image[135], 21.0f);
    QCOMPARE(image[140], 1.0f);
    QCOMPARE(image[139], 0.0f);
    QCOMPARE(image[100], 80.0f); // design text
    // Selectors and indices without a control are not read back.
    QCOMPARE(image[6], 4.0f);
    QCOMPARE(image[98], 5.0f);
    QCOMPARE(image[0], 77.0f);
}

void TestKvbPage::fieldsToImageRoundTripsEveryControlledIndex()
{
    auto image = zeroImage();
    for (int i = 0; i < kEepromSize; ++i)
        image[i] = float(i % 50 + 1);
    // A box can only give back 1 or 0. The loop had put 40 at index 139, which would have returned
    // as 1 and failed the comparison.
    image[139] = 1;
    image[140] = 0;
    KvbPageState page = KvbPageState::initial();
    kvbImageToFields(image, page);
    auto back = zeroImage();
    QVERIFY(!kvbFieldsToImage(page, back));
    // Only indices with a field are compared; the rest of the second image stays zero.
    for (const KvbField &f : kvbFields())
        QCOMPARE(back[f.index], image[f.index]);
}

void TestKvbPage::notANumberLeavesImageUnchanged()
{
    KvbPageState page = KvbPageState::initial();
    // A valid field ahead of the bad one matters here: if values were stored as they are read,
    // index 84 would already be 20 when the error is found. The image must change completely or
    // not at all.
    page.edits["eepDeadBandTR"].text = "2.0"; // first in order, valid
    page.edits["eepHotWaterT5"].text = "3O";  // letter O
    auto image = zeroImage();
    const auto before = image;
    const std::optional<FieldError> err = kvbFieldsToImage(page, image);
    QVERIFY(err);
    QCOMPARE(err->field, QString("eepHotWaterT5"));
    QCOMPARE(err->text, QString("3O"));
    QVERIFY(err->message().contains("eepHotWaterT5"));
    QVERIFY(image == before);

    page.edits["eepHotWaterT5"].text = "1,5"; // comma is not a decimal separator here
    QVERIFY(kvbFieldsToImage(page, image));
    // An empty field counts as an error too, not as zero.
    page.edits["eepHotWaterT5"].text = "";
    QVERIFY(kvbFieldsToImage(page, image));
    QVERIFY(image == before);
}

void TestKvbPage::colouring()
{
    KvbPageState page = KvbPageState::initial();
    // Starts from a colour other than white, so the check below proves that the call resets the
    // boxes to white whatever colour it is given.
    page.checkColours["eepBlowResidualHeat"] = FieldColour::Lime;
    setKvbFieldsToColor(page, FieldColour::Salmon);
    for (const KvbField &f : kvbFields()) {
        if (f.kind == KvbFieldKind::CheckBox)
            QCOMPARE(page.checkColours.value(f.name), FieldColour::White);
        else
            QCOMPARE(page.edits.value(f.name).colour, FieldColour::Salmon);
    }
    QCOMPARE(page.markers.value("eepKVBSetpointTemperature").colour, FieldColour::Salmon);
    QCOMPARE(page.markers.value("eepKVBMinWaterTemperature").colour, FieldColour::Salmon);
    // Looking up a name with value() adds nothing to the map, so these are still the page's own 24
    // edits and 2 boxes.
    QCOMPARE(page.edits.size(), 24);
    QCOMPARE(page.checked.size(), 2);
}

void TestKvbPage::controlsByTag_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("names");
    // The Tag of an edit is its validation class, so a write of index 101 lights the class-101 fields.
    QTest::newRow("101") << 101
                         << QStringList{"eepDeadBandTR", "eepTDeadBandWater", "eepSPT1", "eepSPT2", "eepSPT3",
                                        "eepSPT4",       "eepSPT5",           "eepSPT6", "eepSPT7"};
    QTest::newRow("105") << 105 << QStringList{"eepMinFanspeedKVBFan"};
    QTest::newRow("139") << 139 << QStringList{"eepHeatPumpModeActivated"};
    QTest::newRow("140") << 140 << QStringList{"eepBlowResidualHeat"};
    // 8 is the image index of a hot-water field but not a tag, so nothing is found: tags and
    // indices must not be mixed up.
    QTest::newRow("8") << 8 << QStringList{};
}

void TestKvbPage::controlsByTag()
{
    QFETCH(int, tag);
    QFETCH(QStringList, names);
    QStringList got = kvbControlsWithTag(tag);
    // Both lists are sorted, so the test does not depend on the order in which the names come
    // back.
    got.sort();
    names.sort();
    QCOMPARE(got, names);
}

void TestKvbPage::fanPage()
{
    auto image = zeroImage();
    // Indices 16 to 33 get 32 to 66, twice their own number, so a text tells at once which index
    // it was taken from.
    for (int i = 16; i <= 33; ++i)
        image[i] = float(i * 2);
    // A selector counts from index 16: 1 leads to index 17, whose value is 34, and 3.7 is cut to 3
    // and leads to index 19, whose value is 38.
    image[34] = 1;    // KVBFSPH1 -> index 17
    image[35] = 3.7f; // KVBFSPC1 -> index 19, cut toward zero
    image[36] = 0;    // KVBFSPH11 -> index 16
    FanPageState page;
    fanImageToFields(image, page);
    QCOMPARE(page.fsp[0], QString("32"));
    QCOMPARE(page.fsp[17], QString("66"));
    QCOMPARE(page.labels[0].text, QString("34"));
    QCOMPARE(page.labels[1].text, QString("38"));
    QCOMPARE(page.labels[2].text, QString("32"));
    // A label moves 55 pixels for each step of its selector away from 1. Selector 1 keeps the
    // design position and 0 moves it 55 to the left. The position uses the uncut 3.7, unlike the
    // index.
    QCOMPARE(fanLabelLeft(40, page.labels[0].selector), 40);
    QCOMPARE(fanLabelLeft(40, page.labels[1].selector), 40 + 148); // 2.7 * 55 = 148.5
    QCOMPARE(fanLabelLeft(40, page.labels[2].selector), 40 - 55);
    QCOMPARE(QString(fanLabelNames()[4]), QString("KVBFSPH13"));
}

void TestKvbPage::fanLabelOutsideImageShowsNothing()
{
    auto image = zeroImage();
    // 16 - 20 is -4 and 16 + 5000 is 5016, both outside the image of 1000 values. The text must
    // then be empty, without reading past either end of the array.
    image[34] = -20;
    image[35] = 5000;
    image[36] = 983; // 16 + 983 = 999, the last index
    image[999] = 7;
    FanPageState page;
    fanImageToFields(image, page);
    QCOMPARE(page.labels[0].text, QString());
    QCOMPARE(page.labels[1].text, QString());
    QCOMPARE(page.labels[2].text, QString("7"));
}

// No application object is created, which is enough because only plain values are tested. A test
// that used widgets here would need a different macro.
QTEST_APPLESS_MAIN(TestKvbPage)
#include "tst_kvbpage.moc"

// The comparison of a settings table with a unit's listing, as plain data: which addresses differ, which
// are unknown, which table values are outside their limits, what "Write changes only" may write, and how
// the parameters are named and shown.
#include "eeprom/SettingsDiff.h"
#include "link/EepromTransfer.h"
#include "support/BoosterLink.h"

#include <QtTest>

#include <functional>

using namespace vc;

namespace {

using Table = std::array<float, kEepromSize>;

// The booster's write set as the unit reports it.
std::array<quint8, kEepromSize> boosterWriteSet()
{
    // Value-initialised to 0, so an address missing from the list counts as one the unit does not
    // take. Without the braces the flags would be indeterminate.
    std::array<quint8, kEepromSize> set{};
    for (int i : test::kBoosterWriteSet)
        set[size_t(i)] = 1;
    return set;
}

// A listing that brought exactly the table, to the end.
EepromListing listingOf(const Table &table)
{
    // Starts from the best case, with the end seen, a record present and every entry arrived, so a
    // test row has to spoil only the one thing it is about. Address 1 comes back as the diff's
    // unitAddress.
    EepromListing l;
    l.end = EepromListing::End::Complete;
    l.address = 1;
    l.hasRecord = true;
    l.values = table;
    l.arrived.fill(1);
    return l;
}

// Keeps the order of the rows, so comparing the result with a list checks the order as well as the
// set of addresses.
QList<int> addressesOf(const SettingsDiff &diff)
{
    QList<int> out;
    for (const SettingsDiff::Row &r : diff.rows)
        out << r.address();
    return out;
}

using Change = std::function<void(Table &table, EepromListing &unit)>;

} // namespace

// The macro specialises a Qt template and therefore has to stand outside any namespace. It must
// also come before the first addColumn and QFETCH of this type, which pass the function through
// the test data table.
Q_DECLARE_METATYPE(Change)

class TestSettingsDiff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs each private slot as a test, except that a slot ending in _data is called first
    // to fill the rows for the slot of the same name. Renaming one of a pair means renaming the
    // other.
    void cases_data();
    void cases();
    void rowsCarryNameMeasureAndValues();
    void parameterInfo_data();
    void parameterInfo();
    void valueAsWritten_data();
    void valueAsWritten();
};

// Each row holds a function that alters an identical table and listing, followed by the expected
// result. Differing and unknown exclude each other for an address, while outOfLimits is counted
// separately and can overlap with differing. The writable column is false also when there is
// simply nothing to write.
void TestSettingsDiff::cases_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("differing");
    QTest::addColumn<int>("unknown");
    QTest::addColumn<int>("outOfLimits");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("toWrite");
    QTest::addColumn<bool>("writable");

    QTest::newRow("no difference") << Change([](Table &, EepromListing &) {}) << 0 << 0 << 0 << QList<int>{}
                                   << QList<int>{} << false;
    // All three addresses are in the write set and within limits in the table, so the same list is
    // expected as rows and as addresses to write.
    QTest::newRow("a few") << Change([](Table &, EepromListing &u) {
        u.values[8] = 50;
        u.values[84] = 12;
        u.values[140] = 1;
    }) << 3 << 0 << 0 << QList<int>{8, 84, 140} << QList<int>{8, 84, 140} << true;
    // Needs an image that holds no 255 at a write-set address, otherwise fewer than 36 would
    // differ. The limits judge the table's value and not the unit's: address 100 allows 50..70,
    // yet a unit holding 255 there adds nothing to outOfLimits. The write set is compared in
    // order, so it must be listed in the order of the rows.
    QTest::newRow("all") << Change([](Table &, EepromListing &u) { u.values.fill(255); }) << 36 << 0 << 0
                         << test::kBoosterWriteSet << test::kBoosterWriteSet << true;
    // Outside the write set the editor writes nothing, so nothing there counts.
    QTest::newRow("outside the write set") << Change([](Table &, EepromListing &u) {
        u.values[16] = 99;
        u.values[999] = 1;
    }) << 0 << 0 << 0 << QList<int>{} << QList<int>{} << false;
    // A lost answer is unknown whatever the image held, and stops every write, the known differences too.
    QTest::newRow("a lost listing entry") << Change([](Table &, EepromListing &u) {
        // Address 8 stays in toWrite() although writable() is false: the list says what differs
        // and could be sent, the flag says whether sending is allowed at all.
        u.values[8] = 50;
        u.arrived[133] = 0;
    }) << 1 << 1 << 0 << QList<int>{8, 133} << QList<int>{8} << false;
    QTest::newRow("lost entry holding the table's value") << Change([](Table &, EepromListing &u) {
        // The value in the listing still equals the table's, and only the arrived mark is cleared.
        // The comparison has to look at the mark before the value, or this address would pass as
        // equal.
        u.arrived[0] = 0;
    }) << 0 << 1 << 0 << QList<int>{0} << QList<int>{} << false;
    QTest::newRow("listing without its end") << Change([](Table &, EepromListing &u) {
        // Every entry arrived here, so nothing is unknown. The missing end alone is enough to
        // block the write.
        u.values[8] = 50;
        u.end = EepromListing::End::Incomplete;
    }) << 1 << 0 << 0 << QList<int>{8} << QList<int>{8} << false;
    // With no entry arrived, all 36 addresses are unknown and none counts as differing, although
    // the values behind the marks still equal the table's.
    QTest::newRow("unit without a record") << Change([](Table &, EepromListing &u) {
        u.hasRecord = false;
        u.arrived.fill(0);
    }) << 0 << 36 << 0 << test::kBoosterWriteSet << QList<int>{} << false;
    // A table value outside its limits is listed, and not written: the rest still is.
    QTest::newRow("value out of the table's limits") << Change([](Table &t, EepromListing &u) {
        // The unit keeps its 60, so address 100 counts twice, once as differing and once as
        // outside its limits. That gives 2 differing, 1 outside, and only address 8 left to write.
        t[100] = 80; // min fan speed, 50..70
        u.values[8] = 50;
    }) << 2 << 0 << 1 << QList<int>{8, 100} << QList<int>{8} << true;
    QTest::newRow("only an out-of-limits value differs") << Change([](Table &t, EepromListing &) {
        // The one difference may not be sent, which leaves toWrite() empty and so writable()
        // false, even with a complete listing.
        t[98] = 9; // setpoint selector, 1..7
    }) << 1 << 0 << 1 << QList<int>{98} << QList<int>{} << false;
    QTest::newRow("out of limits, the unit holds it too") << Change([](Table &t, EepromListing &u) {
        // Being outside the limits is enough for a row, even where table and unit agree. A stored
        // 0 is read as 0.0, below the lowest 0.1.
        t[84] = 0; // dead band 0.0, 0.1..5.0
        u.values[84] = 0;
    }) << 0 << 0 << 1 << QList<int>{84} << QList<int>{} << false;
    QTest::newRow("limits at both ends are inside") << Change([](Table &t, EepromListing &u) {
        // Table and unit are set together so that no difference can add a row. Dead bands are
        // stored in tenths: 1 stands for 0.1 and 50 for 5.0, both exactly on a limit.
        t[84] = u.values[84] = 1;    // 0.1
        t[78] = u.values[78] = 50;   // 5.0
        t[132] = u.values[132] = 5;  // 5..45
        t[133] = u.values[133] = 45;
        t[6] = u.values[6] = 8;      // 1..8
        t[98] = u.values[98] = 1;    // 1..7
    }) << 0 << 0 << 0 << QList<int>{} << QList<int>{} << false;
    // The frame carries 12.5 as 13: a unit holding 13 already has it, one holding 12 does not.
    QTest::newRow("half written as the frame rounds it") << Change([](Table &t, EepromListing &u) {
        // The comparison uses the rounded value that would be sent. Comparing the raw 12.5 with 13
        // would report a difference that no write could ever remove.
        t[0] = 12.5f;
        u.values[0] = 13;
        t[1] = 12.5f;
        u.values[1] = 12;
    }) << 1 << 0 << 0 << QList<int>{1} << QList<int>{1} << true;
}

void TestSettingsDiff::cases()
{
    QFETCH(Change, change);
    QFETCH(int, differing);
    QFETCH(int, unknown);
    QFETCH(int, outOfLimits);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, toWrite);
    QFETCH(bool, writable);

    Table table = test::boosterImage();
    // The listing copies the table before the change is applied, so a row that alters only the
    // table leaves the unit with the old value.
    EepromListing unit = listingOf(table);
    change(table, unit);
    const SettingsDiff diff = compareSettings(table, unit, boosterWriteSet());

    // Counts the addresses of the write set, whatever arrived or differs, so it is the same for
    // every row.
    QCOMPARE(diff.compared, 36);
    QCOMPARE(diff.unitAddress, 1);
    QCOMPARE(diff.differing, differing);
    QCOMPARE(diff.unknown, unknown);
    QCOMPARE(diff.outOfLimits, outOfLimits);
    QCOMPARE(addressesOf(diff), rows);
    QCOMPARE(diff.toWrite(), toWrite);
    QCOMPARE(diff.writable(), writable);
    // The count at the top says what the rows say, and a refused write says why.
    QVERIFY2(diff.summary().contains(differing == 0 && unknown == 0 ? QStringLiteral("No difference")
                                                                    : QStringLiteral("%1 of 36").arg(differing)),
             qPrintable(diff.summary()));
    // A zero count must be left out of the summary, not shown as "0 unknown".
    QCOMPARE(diff.summary().contains(QStringLiteral("%1 unknown").arg(unknown)), unknown > 0);
    QCOMPARE(diff.summary().contains(QStringLiteral("%1 outside").arg(outOfLimits)), outOfLimits > 0);
    // The reason is empty when writing is allowed and also when nothing differs. With address 98
    // set to 9, one value differs but cannot be written, so a reason is required. With address 84
    // at 0 on both sides nothing differs, and the reason stays empty.
    QCOMPARE(diff.reason().isEmpty(), diff.listingEnded && unknown == 0 && (writable || differing == 0));
}

void TestSettingsDiff::rowsCarryNameMeasureAndValues()
{
    Table table = test::boosterImage();
    EepromListing unit = listingOf(table);
    unit.values[84] = 12;     // dead band TR: table 1.5, unit 1.2
    unit.values[74] = 20;     // boost time 15 against 20
    table[100] = 75;          // min fan speed above 70
    unit.arrived[132] = 0;    // setpoint 1 unknown
    const SettingsDiff diff = compareSettings(table, unit, boosterWriteSet());
    // Rows come in ascending address order, not in the order of the changes above. The indices 0
    // to 3 used below depend on it.
    QCOMPARE(addressesOf(diff), (QList<int>{74, 84, 100, 132}));

    const SettingsDiff::Row &boost = diff.rows[0];
    QCOMPARE(boost.parameter.name, QString("Boost Time (min)"));
    QCOMPARE(boost.parameter.measure, QString("min"));
    QCOMPARE(boost.tableText(), QString("15"));
    QCOMPARE(boost.unitText(), QString("20"));
    QCOMPARE(boost.note(), QString("differs"));

    const SettingsDiff::Row &deadBand = diff.rows[1];
    QCOMPARE(deadBand.parameter.name, QString("Deadband TR"));
    QCOMPARE(deadBand.parameter.measure, QString::fromUtf8("ºC"));
    QCOMPARE(deadBand.tableText(), QString("1.5"));
    QCOMPARE(deadBand.unitText(), QString("1.2"));

    const SettingsDiff::Row &fan = diff.rows[2];
    // Table 75 against unit 60 both differs and breaks the limits, so the note has to carry both
    // facts in one text.
    QVERIFY(!fan.withinLimits);
    QVERIFY(!fan.toWrite());
    QCOMPARE(fan.unitText(), QString("60"));
    QCOMPARE(fan.note(), QString("differs; outside the table's limits (50..70 %), not written"));

    const SettingsDiff::Row &setpoint = diff.rows[3];
    // The listing still holds a copy of the table's value at 132. The row must show "?" instead,
    // since that value was never received.
    QVERIFY(!setpoint.known());
    QCOMPARE(setpoint.unitText(), QString("?"));
    QCOMPARE(setpoint.note(), QString("unknown: the unit's value did not arrive"));
}

void TestSettingsDiff::parameterInfo_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    const QString degrees = QString::fromUtf8("ºC");
    QTest::newRow("hot water 1") << 8 << "Min watertemp. hot water 1" << degrees << QString::fromUtf8("24..85 ºC")
                                 << 38.0 << "38";
    QTest::newRow("dead band water") << 78 << "Deadband water" << degrees << QString::fromUtf8("0.1..5.0 ºC")
                                     << 10.0 << "1.0";
    QTest::newRow("modulation delta") << 99 << "Modulation delta TSet TR" << degrees
                                      << QString::fromUtf8("0.1..9.0 ºC") << 255.0 << "25.5";
    QTest::newRow("boost time") << 74 << "Boost Time (min)" << "min" << "1..90 min" << 15.0 << "15";
    QTest::newRow("comfort speed") << 101 << "T06/10/11 Comfort speed (%)" << "%" << "52..100 %" << 70.0 << "70";
    QTest::newRow("heat pump") << 139 << "Heatpumpmode activated" << "" << "0..1" << 1.0 << "1";
    QTest::newRow("water selector") << 6 << "Selected min water temperature" << "" << "1..8" << 3.0 << "3";
    QTest::newRow("setpoint selector") << 98 << "Selected setpoint temperature" << "" << "1..7" << 4.0 << "4";
    // Without a control on the page the name is built from the index, padded to three digits, and
    // measure and limits stay empty.
    QTest::newRow("no control") << 105 << "Parameter 105" << "" << "" << 135.0 << "135";
    QTest::newRow("first") << 0 << "Parameter 000" << "" << "" << -5.0 << "-5";
}

void TestSettingsDiff::parameterInfo()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, measure);
    QFETCH(QString, limits);
    QFETCH(double, value);
    QFETCH(QString, shown);
    // The qualifier is required: inside the class the plain name finds the test slot, which hides
    // the function under test.
    const ParameterInfo p = vc::parameterInfo(index);
    QCOMPARE(p.name, name);
    QCOMPARE(p.measure, measure);
    QCOMPARE(p.limitsText(), limits);
    QCOMPARE(p.format(value), shown);
    // Without limits everything is inside.
    QCOMPARE(p.withinLimits(-100000), limits.isEmpty());
}

// Halves round away from zero, so 12.5 gives 13 and -2.5 gives -3. Rounding to even would give 12
// and -2.
void TestSettingsDiff::valueAsWritten_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("written");
    QTest::newRow("whole") << 24.0 << qint64(24);
    QTest::newRow("half up") << 12.5 << qint64(13);
    QTest::newRow("below half") << 12.4 << qint64(12);
    QTest::newRow("negative half") << -2.5 << qint64(-3);
    QTest::newRow("tenths of a dead band") << double(float(1.5 * 10.0)) << qint64(15);
}

void TestSettingsDiff::valueAsWritten()
{
    QFETCH(double, value);
    QFETCH(qint64, written);
    QCOMPARE(vc::valueAsWritten(value), written);
}

// No application object is created, so code tested here must not need an event loop or widgets.
// The moc output is included afterwards because the Q_OBJECT class is defined in this source file
// itself.
QTEST_APPLESS_MAIN(TestSettingsDiff)
#include "tst_settingsdiff.moc"

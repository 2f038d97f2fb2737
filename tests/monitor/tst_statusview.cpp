// The mapping from a unit's information listing to the live monitor's fields.

#include "common/IniFile.h"
#include "link/DeviceState.h"
#include "monitor/PollController.h"
#include "monitor/StatusView.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace vc;

namespace {

// A unit in normal operation (info[28] = 2) with the given cells.
UnitRecord unitWith(std::initializer_list<std::pair<int, double>> cells)
{
    // Cell 28 gets its value before the listed cells are stored, so a caller can still choose
    // another mode: {{28, 6}} ends with 6, while a list without index 28 leaves 2.
    UnitRecord u;
    u.storeInfo(28, 2);
    for (const auto &[index, value] : cells)
        u.storeInfo(index, value);
    return u;
}

using Cells = QList<QPair<int, double>>;

// One normal-view tick applied to what is shown.
DisplayState normalTick(const DeviceState &state, const UnitRecord &unit, bool blink, DisplayState shown)
{
    // The shown state is both input and target. normalView reads what was on display before the
    // tick and returns changes, and apply lays them over the copy held here. A field that the
    // update does not mention therefore keeps its old text, colour and visibility, which the tests
    // with unknown values rely on. The caller's own state is untouched because the parameter is
    // passed by value.
    shown.apply(StatusView::normalView(state, unit, blink, shown).display);
    return shown;
}

} // namespace

namespace {

// The columns of a log line as the line writer makes them from the texts.
QByteArray lineOf(const QList<QPair<QString, QString>> &fields)
{
    // A tab follows each field, the last one included, so a line of 68 empty fields is 68 tabs and
    // not 67. The names in the pairs play no part in the bytes.
    QByteArray line;
    for (const auto &field : fields)
        line += vc::toWindows1252(field.second) + '\t';
    return line;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the same name plus _data exists, it
// runs first to fill a table, and the test then runs once per row. QFETCH finds a column by its
// name and needs the type given to addColumn, so both places must change together.
class TestStatusView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row is one cell written and one field read back. Several fields may show the same cell,
    // such as cell 1 in three places, so each copy needs a row of its own. Rows also fix the
    // number of decimals: 19.0 is shown as "19.0" for a temperature, but 75.0 as "75" for a fan
    // speed.
    void valueFields_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");

        QTest::newRow("water inlet 0.0") << 1 << 21.45 << "dspWaterInletTemp" << "21.5";
        QTest::newRow("water inlet copy") << 1 << 21.45 << "dspWaterInletTemp2" << "21.5";
        QTest::newRow("water inlet picture") << 1 << 21.45 << "Wi1" << "21.5";
        QTest::newRow("room avg picture 2") << 4 << 19.0 << "Rta2" << "19.0";
        // Rounding to one decimal gives zero here, and the text must not keep the minus sign:
        // "0.0", not "-0.0".
        QTest::newRow("negative near zero") << 3 << -0.04 << "dspRoomTemp" << "0.0";
        // Halves round away from zero. -3.25 is exact in binary, so rounding half to even would
        // give "-3.2" instead of "-3.3".
        QTest::newRow("negative") << 54 << -3.25 << "dspSensor3Temp" << "-3.3";
        QTest::newRow("fanspeed 0.") << 5 << 75.0 << "dspCurrentFanspeed" << "75";
        // A value stored under index 34 must show up in the field that index 5 feeds, and in the
        // next row index 35 is read back through the field for 25. The cell written is thus not
        // always the cell with the same number.
        QTest::newRow("index 34 lands in 5") << 34 << 60.0 << "dspCurrentFanspeed" << "60";
        QTest::newRow("index 35 lands in 25") << 35 << 7.5 << "dspBMSVoltage" << "7.5";
        // This field has no decimals although the value has, and the half again goes up in size:
        // 2.5 becomes "3", where rounding half to even would give "2".
        QTest::newRow("float cell shown whole") << 36 << 2.5 << "dspfAutoSwitchOverHeating" << "3";
        QTest::newRow("setpoint") << 11 << 20.5 << "dspKVBSetpoint2" << "20.5";
        QTest::newRow("cooling setpoint") << 39 << 24.0 << "dspfCoolingSetpointTemperature" << "24.0";
        QTest::newRow("remote fanspeed") << 50 << 55.0 << "dspnRemoteFanspeed" << "55";
        QTest::newRow("standby negative") << 51 << -1.5 << "dspfAutoSwitchOverStandByNegative" << "-1.5";
        QTest::newRow("operating hours") << 70 << 123456.0 << "dspnFanOperatingHours" << "123456";
        QTest::newRow("48 h counter") << 72 << 47.0 << "dspn48HourCounter" << "47";
        QTest::newRow("pipe system") << 57 << 4.0 << "dspnFlag2or4PipeSystem" << "4";
        QTest::newRow("current mode") << 28 << 2.0 << "dspCurrentMode" << "2";
        QTest::newRow("fan speed all three") << 53 << 42.0 << "dspnActualFanspeedForDisplay2" << "42";
        QTest::newRow("fan speed motor") << 53 << 42.0 << "dspMotorSpeed" << "42";
    }

    void valueFields()
    {
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(QString, field);
        QFETCH(QString, text);
        DeviceState state;
        UnitRecord unit = unitWith({});
        unit.storeInfo(index, value);
        const DisplayState shown = normalTick(state, unit, false, StatusView::designState(1));
        QCOMPARE(shown.text(field), text);
    }

    // These three texts come from the device state and not from the unit's listing, which is why
    // an otherwise empty unit is enough. Both numbers are padded with zeros to three digits, 7 to
    // "007" and 45 to "045", while the group is shown as the single character it is.
    void identityFields()
    {
        DeviceState state;
        state.uidSiteNr = 7;
        state.uidGroup = 'C';
        state.uidIdNr = 45;
        const DisplayState shown = normalTick(state, unitWith({}), false, StatusView::designState(1));
        QCOMPARE(shown.text("dspUIDSiteNr"), QStringLiteral("007"));
        QCOMPARE(shown.text("dspUIDGroupNr"), QStringLiteral("C"));
        QCOMPARE(shown.text("dspUIDIDNr"), QStringLiteral("045"));
    }

    // Cell 29 holds the switch position and cell 6 tells whether a panel is present (2) or not
    // (1). The position is shown as one hexadecimal digit, so 10 becomes "A" and 15 becomes "F".
    // It also selects the voltage text and which sensor picture stays visible.
    void modeDigitTable_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<bool>("water");
        QTest::addColumn<bool>("waterRoom");

        QTest::newRow("0") << 0 << 1 << "0" << "N/A" << false << false;
        QTest::newRow("1") << 1 << 1 << "1" << "24V" << false << false;
        QTest::newRow("2") << 2 << 1 << "2" << "24V" << true << false;
        QTest::newRow("3") << 3 << 1 << "3" << "12V" << false << false;
        QTest::newRow("6") << 6 << 1 << "6" << "12V" << true << false;
        // Position 7 is listed twice because its sensor picture depends on the panel: with cell 6
        // at 1 the water picture stays, with 2 the combined one does. Digit and voltage are the
        // same in both rows.
        QTest::newRow("7 without panel") << 7 << 1 << "7" << "24V" << true << false;
        QTest::newRow("7 with panel") << 7 << 2 << "7" << "24V" << false << true;
        QTest::newRow("8") << 8 << 1 << "8" << "12V" << false << true;
        QTest::newRow("9 has no unit letter") << 9 << 1 << "9" << "12" << false << false;
        QTest::newRow("A") << 10 << 1 << "A" << "12V" << true << false;
        QTest::newRow("B") << 11 << 1 << "B" << "12V" << false << true;
        QTest::newRow("C") << 12 << 1 << "C" << "24V" << false << true;
        QTest::newRow("D") << 13 << 1 << "D" << "12V" << true << false;
        QTest::newRow("E") << 14 << 1 << "E" << "N/A" << false << false;
        QTest::newRow("F") << 15 << 1 << "F" << "N/A" << false << false;
    }

    void modeDigitTable()
    {
        QFETCH(int, position);
        QFETCH(int, panel);
        QFETCH(QString, digit);
        QFETCH(QString, voltage);
        QFETCH(bool, water);
        QFETCH(bool, waterRoom);

        DeviceState state;
        DisplayState before = StatusView::designState(1);
        // All three pictures are made visible first, so an expected false can be met only if the
        // tick really hides the picture. Starting from hidden pictures, a tick that did nothing
        // would pass those checks.
        DisplayUpdate allShown;
        allShown.show("dspTwaterSensor").show("dspRuimteSensor").show("dspWaterRuimteSensor");
        before.apply(allShown);
        const DisplayState shown = normalTick(state, unitWith({{29, position}, {6, panel}}), false, before);
        QCOMPARE(shown.text("dspSelectedMode"), digit);
        QCOMPARE(shown.text("dspCurrentSelectedMode"), digit);
        QCOMPARE(shown.text("dspVoltage"), voltage);
        QCOMPARE(shown.isVisible("dspTwaterSensor"), water);
        QCOMPARE(shown.isVisible("dspWaterRuimteSensor"), waterRoom);
        QVERIFY(!shown.isVisible("dspRuimteSensor"));
    }

    // Position 11 first sets known values, "B" and "12V". Position 16 lies just past the last
    // digit F, and the second tick must then leave the texts and the sensor picture of the first
    // one alone instead of clearing them.
    void unknownSwitchPositionKeepsThePreviousTexts()
    {
        DeviceState state;
        DisplayState shown = normalTick(state, unitWith({{29, 11}}), false, StatusView::designState(1));
        shown = normalTick(state, unitWith({{29, 16}}), false, shown);
        QCOMPARE(shown.text("dspSelectedMode"), QStringLiteral("B"));
        QCOMPARE(shown.text("dspCurrentSelectedMode"), QStringLiteral("B"));
        QCOMPARE(shown.text("dspVoltage"), QStringLiteral("12V"));
        QVERIFY(shown.isVisible("dspWaterRuimteSensor"));
    }

    // Levels 2 and 3 are heating and light that many lamps in red; levels 4 to 6 are cooling and
    // light level minus 3 in blue, so 6 gives three. Cell 23 belongs to heating and cell 24 to
    // cooling. While the matching cell is 0, the colour alternates with white on the blink phase;
    // at 1 it is steady.
    void controlPanelLights_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("bc1");      // info[15]
        QTest::addColumn<int>("hot");      // info[23]
        QTest::addColumn<int>("cold");     // info[24]
        QTest::addColumn<bool>("blink");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("lights");
        QTest::addColumn<QColor>("colour");

        // The light count and colour in this row are fillers: the test returns before comparing
        // them when no panel picture is expected.
        QTest::newRow("no panel") << 1 << 2 << 0 << 1 << 1 << false << false << 0 << colour::white;
        QTest::newRow("level 0") << 2 << 0 << 0 << 1 << 1 << false << true << 0 << colour::white;
        QTest::newRow("heating 2, water hot") << 2 << 2 << 0 << 1 << 0 << true << true << 2 << colour::red;
        QTest::newRow("heating 2, blink off") << 2 << 2 << 0 << 0 << 1 << false << true << 2 << colour::red;
        QTest::newRow("heating 2, blink on") << 2 << 2 << 0 << 0 << 1 << true << true << 2 << colour::white;
        // The blink phase is on, yet the lights stay red because cell 23 is 1. Compare the row
        // above, where the same phase turns them white with cell 23 at 0.
        QTest::newRow("heating 3") << 2 << 3 << 0 << 1 << 1 << true << true << 3 << colour::red;
        QTest::newRow("cooling 4") << 2 << 4 << 0 << 0 << 1 << true << true << 1 << colour::blue;
        QTest::newRow("cooling 6, blink on") << 2 << 6 << 0 << 1 << 0 << true << true << 3 << colour::white;
        QTest::newRow("cooling 5, blink off") << 2 << 5 << 0 << 1 << 0 << false << true << 2 << colour::blue;
        // With cell 15 at 2 the level no longer counts: level 3 would light three lamps, but none
        // is shown and the colour goes back to white. The panel picture itself remains.
        QTest::newRow("bc1 mode 2 hides lights") << 2 << 3 << 2 << 1 << 1 << false << true << 0 << colour::white;
    }

    void controlPanelLights()
    {
        QFETCH(int, panel);
        QFETCH(int, level);
        QFETCH(int, bc1);
        QFETCH(int, hot);
        QFETCH(int, cold);
        QFETCH(bool, blink);
        QFETCH(bool, picture);
        QFETCH(int, lights);
        QFETCH(QColor, colour);

        DeviceState state;
        DisplayState before = StatusView::designState(1);
        // The lamps start visible and lime, a colour no row expects. A lamp that the tick forgets
        // to hide or to recolour is therefore noticed.
        DisplayUpdate lit;
        for (const char *l : {"dspLevel1", "dspLevel2", "dspLevel3"})
            lit.show(l).setColor(l, colour::lime);
        before.apply(lit);
        const DisplayState shown = normalTick(
            state, unitWith({{6, panel}, {14, level}, {15, bc1}, {23, hot}, {24, cold}}), blink, before);
        QCOMPARE(shown.isVisible("dspBediening"), picture);
        if (!picture)
            return; // without a panel the lights are not touched
        // The colour is compared for all three lamps, also for those that are hidden. A tick has
        // to recolour the whole set and not just the visible part.
        for (int i = 1; i <= 3; ++i) {
            const QString l = QStringLiteral("dspLevel%1").arg(i);
            QCOMPARE(shown.isVisible(l), i <= lights);
            QCOMPARE(shown.color(l), colour);
        }
    }

    // Cell 53 feeds all three fan speed fields, but with cell 15 at 2 they must read "0" although
    // the listing still reports 80.
    void fanSpeedIsZeroInBc1Mode2()
    {
        DeviceState state;
        const DisplayState shown =
            normalTick(state, unitWith({{53, 80}, {15, 2}}), false, StatusView::designState(1));
        for (const char *f : {"dspMotorSpeed", "dspnActualFanspeedForDisplay", "dspnActualFanspeedForDisplay2"})
            QCOMPARE(shown.text(f), QStringLiteral("0"));
    }

    // Cell 61 selects one of four states. The number of lit lamps counts from the first lamp
    // upward, so comfort (5) lights lamps 1 and 2 and leaves 3 white. The highlighted name is the
    // single caption drawn in sky blue.
    void boosterLights_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("off");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<int>("lit");
        QTest::newRow("off") << 2 << true << QString() << 0;
        QTest::newRow("boost") << 4 << false << "dspBoost" << 3;
        QTest::newRow("comfort") << 5 << false << "dspComfort" << 2;
        QTest::newRow("standby") << 6 << false << "dspSTBY" << 1;
    }

    void boosterLights()
    {
        QFETCH(int, state);
        QFETCH(bool, off);
        QFETCH(QString, highlighted);
        QFETCH(int, lit);
        DeviceState ds;
        const DisplayState shown = normalTick(ds, unitWith({{61, state}}), false, StatusView::designState(20));
        QCOMPARE(shown.isVisible("dspOFF"), off);
        for (const char *t : {"dspSTBY", "dspComfort", "dspBoost"})
            QCOMPARE(shown.color(t), QString::fromLatin1(t) == highlighted ? colour::skyBlue : colour::white);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(shown.color(QStringLiteral("dspKVBLED%1").arg(i)), i <= lit ? colour::skyBlue : colour::white);

        // An unknown state leaves the lights as they were.
        const DisplayState after = normalTick(ds, unitWith({{61, 3}}), false, shown);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(after.color(QStringLiteral("dspKVBLED%1").arg(i)),
                     shown.color(QStringLiteral("dspKVBLED%1").arg(i)));
        QCOMPARE(after.isVisible("dspOFF"), off);
    }

    // Blinking has no timer of its own: the caller passes the phase with each tick and the colour
    // follows from it. This test feeds the result of one tick into the next, as a running monitor
    // would, and collects the colours in between.
    void indicationsBlinkTickByTick()
    {
        DeviceState state;
        const UnitRecord unit = unitWith({{60, 1}, {64, 1}, {58, 0}, {23, 1}});
        DisplayState shown = StatusView::designState(20);
        QList<QColor> status, sensor;
        for (int i = 0; i < 4; ++i) {
            // The phase runs off, on, off, on for i = 0 to 3. The status text is lime and the
            // sensor error red in the off phase; in the on phase they are sky blue and yellow.
            shown = normalTick(state, unit, i % 2, shown);
            status << shown.color("KVBStatusInfo");
            sensor << shown.color("WaterInletSensorError");
        }
        QCOMPARE(shown.text("KVBStatusInfo"), QStringLiteral("KVB in Heatpump mode!!!"));
        QCOMPARE(status, (QList<QColor>{colour::lime, colour::skyBlue, colour::lime, colour::skyBlue}));
        QCOMPARE(sensor, (QList<QColor>{colour::red, colour::yellow, colour::red, colour::yellow}));
        QVERIFY(shown.isVisible("WaterInletSensorError"));
        QVERIFY(!shown.isVisible("RoomSensorError"));
        QVERIFY(shown.isVisible("WaterIsHot"));

        // This listing leaves out cell 64 and sets cells 60 and 23 to 0, so the error picture, the
        // hot water picture and the special text must all be withdrawn. The phase is off, where an
        // active status would be lime, so the sky blue checked below shows that the blinking has
        // ended.
        shown = normalTick(state, unitWith({{60, 0}, {23, 0}}), false, shown);
        QCOMPARE(shown.text("KVBStatusInfo"), QStringLiteral("KVB status info"));
        QCOMPARE(shown.color("KVBStatusInfo"), colour::skyBlue);
        QVERIFY(!shown.isVisible("WaterInletSensorError"));
        QVERIFY(!shown.isVisible("WaterIsHot"));
    }

    // normalView is called directly here because the fan marker row is returned beside the display
    // changes, and normalTick would drop it. Cell 30 gives the row for 1 and 2, while 3 gives 0.
    // Cell 18 decides the second voltage field: visible at 3, hidden at 1.
    void analogVoltageAndFanMarker()
    {
        DeviceState state;
        DisplayState shown = StatusView::designState(1);
        StatusView::Normal n = StatusView::normalView(state, unitWith({{18, 3}, {30, 2}}), false, shown);
        shown.apply(n.display);
        QVERIFY(shown.isVisible("dspBMSVoltage2"));
        QCOMPARE(n.fanMarkerRow, 2);
        // The voltage field is visible from the step before, so this update must hide it actively.
        n = StatusView::normalView(state, unitWith({{18, 1}, {30, 3}}), false, shown);
        shown.apply(n.display);
        QVERIFY(!shown.isVisible("dspBMSVoltage2"));
        QCOMPARE(n.fanMarkerRow, 0);
        QCOMPARE(StatusView::normalView(state, unitWith({{30, 1}}), false, shown).fanMarkerRow, 1);
    }

    // Cell 28 selects the setting view, with its heading and at most one sub-panel. The numbers
    // shown are rounded to whole ones from the cells stored in the test: 35.5 gives "36", 17.2
    // gives "17" and 20.6 gives "21". An empty field name means that there is no number to
    // compare.
    void settingView_data()
    {
        QTest::addColumn<int>("mode");      // info[28]
        QTest::addColumn<int>("panel");     // info[6]
        QTest::addColumn<int>("position");  // info[29]
        QTest::addColumn<QString>("subPanel");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");

        QTest::newRow("fan speed") << 3 << 1 << 1 << "PSetFanSpeed" << "Setting fanspeed" << "dspMotorSpeed2" << "65";
        QTest::newRow("heating") << 4 << 1 << 1 << "PtempsettingHeating" << "Setting min watertemp heating"
                                 << "dspTempSettingHeating" << "36";
        QTest::newRow("cooling") << 5 << 1 << 1 << "PtempsettingCooling" << "Setting min watertemp cooling"
                                 << "dspTempSettingCooling" << "17";
        // The heading of the submode view depends on panel and switch position together. Position
        // 5 with a panel gives the AUTO heading; position 5 without a panel and position 7 with
        // one both give HCBMS. The three rows are needed to separate the two conditions.
        QTest::newRow("submode, no panel") << 6 << 1 << 5 << "pSubmode" << "Setting H / HC / HCBMS" << "" << "";
        QTest::newRow("submode, panel, 7") << 6 << 2 << 7 << "pSubmode" << "Setting H / HC / HCBMS" << "" << "";
        QTest::newRow("submode, panel, 5") << 6 << 2 << 5 << "pSubmode" << "Setting H / HC / AUTO" << "" << "";
        QTest::newRow("test mode") << 8 << 1 << 1 << "" << "TEST MODE" << "" << "";
        QTest::newRow("control panel, none") << 9 << 1 << 1 << "PCP" << "Setting control panel" << "" << "";
        QTest::newRow("KVB setpoint") << 10 << 1 << 1 << "PtempsettingKVB" << "Setting KVB setpoint"
                                      << "dspTempSettingKVB" << "21";
        // Mode 7 has no setting view of its own. The heading keeps the text set beforehand and no
        // sub-panel is opened, but the normal view is still left.
        QTest::newRow("unknown state") << 7 << 1 << 1 << "" << "previous" << "" << "";
    }

    void settingView()
    {
        QFETCH(int, mode);
        QFETCH(int, panel);
        QFETCH(int, position);
        QFETCH(QString, subPanel);
        QFETCH(QString, heading);
        QFETCH(QString, field);
        QFETCH(QString, text);

        UnitRecord unit = unitWith({{53, 65}, {21, 35.5}, {22, 17.2}, {11, 20.6}, {6, panel}, {29, position}});
        // Stored after unitWith, so it replaces the 2 that would mean normal operation.
        unit.storeInfo(28, mode);
        DisplayState shown = StatusView::designState(1);
        DisplayUpdate before;
        // The old heading makes an unchanged text recognisable, and the two pictures are shown so
        // that their disappearance can be observed.
        before.setText("SettingText", "previous").show("dspTwaterSensor").show("dspBediening");
        shown.apply(before);

        // The flag goes in as true and must come back false. It is passed by reference, which lets
        // the function record that the normal view's pictures have been cleared away.
        bool normalViewShown = true;
        shown.apply(StatusView::settingView(unit, normalViewShown));
        QVERIFY(!normalViewShown);
        QVERIFY(shown.isVisible("PanelTabOtherModes"));
        QVERIFY(!shown.isVisible("dspTwaterSensor"));
        QVERIFY(!shown.isVisible("dspBediening"));
        QCOMPARE(shown.text("SettingText"), heading);
        // Every sub-panel is checked, not just the expected one, because two panels open at once
        // would also be wrong.
        for (const char *p : {"PSetFanSpeed", "PtempsettingHeating", "PtempsettingCooling", "PtempsettingKVB", "PCP",
                              "pSubmode"})
            QCOMPARE(shown.isVisible(p), QString::fromLatin1(p) == subPanel);
        if (!field.isEmpty())
            QCOMPARE(shown.text(field), text);
    }

    void submodeLightsAndPanelPicture()
    {
        struct Row
        {
            int submode;
            QColor b, r, g;
        };
        // Cell 18 lights the submode lamps cumulatively: 1 has red alone at full strength, 2 adds
        // blue, 3 adds green. A lamp that is not lit shows its pale shade, light blue or pale
        // green. Each row starts from a fresh design state, so nothing carries over from the row
        // before.
        for (const Row &row : {Row{1, colour::lightBlue, colour::red, colour::paleGreen},
                               Row{2, colour::blue, colour::red, colour::paleGreen},
                               Row{3, colour::blue, colour::red, colour::lime}}) {
            DisplayState shown = StatusView::designState(1);
            bool normal = false;
            shown.apply(StatusView::settingView(unitWith({{28, 6}, {18, row.submode}}), normal));
            QCOMPARE(shown.color("LB"), row.b);
            QCOMPARE(shown.color("LR"), row.r);
            QCOMPARE(shown.color("LG"), row.g);
        }
        DisplayState shown = StatusView::designState(1);
        bool normal = false;
        shown.apply(StatusView::settingView(unitWith({{28, 9}, {6, 1}}), normal));
        QVERIFY(shown.isVisible("ncp"));
        QVERIFY(!shown.isVisible("PCPPicture"));
        // Applied on top of the previous result, so going from 1 to 2 in cell 6 has to hide one
        // picture and show the other.
        shown.apply(StatusView::settingView(unitWith({{28, 9}, {6, 2}}), normal));
        QVERIFY(!shown.isVisible("ncp"));
        QVERIFY(shown.isVisible("PCPPicture"));
    }

    // The order of these columns is the order in the log line. Moving one changes what every later
    // position means, so a few fixed positions are pinned besides the count and the uniqueness of
    // the names.
    void processorInfoColumnsInLogOrder()
    {
        const QStringList cols = StatusView::processorInfoColumns();
        QCOMPARE(cols.size(), 68);
        QCOMPARE(QSet<QString>(cols.begin(), cols.end()).size(), 68);
        for (const QString &c : cols)
            QVERIFY2(c.startsWith("dsp"), qPrintable(c));
        QCOMPARE(cols.first(), QStringLiteral("dspWaterTempSensorInError"));
        QCOMPARE(cols[16], QStringLiteral("dspCurrentSelectedMode"));
        // Together with the prefix check above, this fixes the full name as dsponfigCode2.
        QCOMPARE(cols[29].mid(3), QStringLiteral("onfigCode2"));
        QCOMPARE(cols[61], QStringLiteral("dspUID"));
        QCOMPARE(cols.last(), QStringLiteral("dspn48HourCounter"));
        // Every column is a field with a caption beside it, and the panels follow in column order.
        int lastPanel = 0;
        for (int i = 0; i < cols.size(); ++i) {
            QVERIFY2(!StatusView::caption(cols[i]).isEmpty(), qPrintable(cols[i]));
            // The panel number may stay the same or grow from one column to the next, but not
            // fall. Starting at 0 and ending at 2, the columns form consecutive blocks, one panel
            // after another.
            QVERIFY(StatusView::processorInfoPanel(i) >= lastPanel);
            lastPanel = StatusView::processorInfoPanel(i);
        }
        QCOMPARE(lastPanel, 2);
    }

    void processorInfoFieldsFromTheState()
    {
        DeviceState state;
        state.currentAddress = 3;
        state.uid = QStringLiteral("00A1B2C3D4E5F607");
        state.uidRfCoupled = QStringLiteral("1");
        state.uidSiteNr = 5;
        // A reference into the state and not a copy: the storeInfo calls further down change what
        // processorInfoFields reads. The key has to equal currentAddress, which selects the unit
        // to log.
        UnitRecord &unit = state.units[3];
        unit = unitWith({{1, 45.04}, {29, 12}, {70, 999}, {64, 1}});

        const QList<QPair<QString, QString>> fields = StatusView::processorInfoFields(state);
        QCOMPARE(fields.size(), 68);
        QHash<QString, QString> byName;
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(fields[i].first, StatusView::processorInfoColumns()[i]);
            byName.insert(fields[i].first, fields[i].second);
        }
        QCOMPARE(byName["dspWaterInletTemp"], QStringLiteral("45.0"));
        QCOMPARE(byName["dspCurrentSelectedMode"], QStringLiteral("C"));
        QCOMPARE(byName["dspnFanOperatingHours"], QStringLiteral("999"));
        QCOMPARE(byName["dspWaterTempSensorInError"], QStringLiteral("1"));
        QCOMPARE(byName["dspUID"], state.uid);
        QCOMPARE(byName["dspRFCoupled"], QStringLiteral("1"));
        QCOMPARE(byName["dspUIDSiteNr"], QStringLiteral("005"));
        QCOMPARE(byName["dspCurrentMode"], QStringLiteral("2"));

        // A replayed line logs what the displays show after a tick with the same listing, column for column
        // (a switch position outside the table keeps the design text there too).
        unit.storeInfo(29, 16);
        unit.storeInfo(15, 2);
        unit.storeInfo(53, 70);
        PollController poll(state, 1, [](const QString &) {}, [](const QString &) {});
        state.aliveCount = 10;
        poll.tick({});
        QCOMPARE(StatusView::processorInfoFields(state), StatusView::processorInfoFields(poll.shown()));
        // The controller is new and has ticked once, so there is no earlier digit to keep and the
        // design text "-" remains. The earlier listing with position 12 must not shine through as
        // "C".
        QCOMPARE(StatusView::processorInfoFields(state)[16].second, QStringLiteral("-"));

        // The log line built as bytes: the same texts in Windows-1252, also where a text is not ASCII.
        state.uid = QStringLiteral("UID \u00e9\u20ac\u0101");
        QByteArray line;
        StatusView::appendProcessorInfoLine(state, line);
        QVERIFY(line.contains("\tUID \xe9\x80?\t"));
        QCOMPARE(line, lineOf(StatusView::processorInfoFields(state)));

        // No listing was stored under this address. All columns are then empty, even the identity
        // texts that do not come from a unit, but the line keeps its 68 tabs so that the columns
        // still line up.
        state.currentAddress = 999;
        for (const auto &field : StatusView::processorInfoFields(state))
            QVERIFY2(field.second.isEmpty(), qPrintable(field.first));
        // The line function appends, so the earlier line has to go first.
        line.clear();
        StatusView::appendProcessorInfoLine(state, line);
        QCOMPARE(line, QByteArray(68, '\t'));
    }

    // The columns taken straight from the state are the texts a whole tick shows, for any listing.
    void processorInfoFieldsMatchATick_data()
    {
        QTest::addColumn<int>("seed");
        // The alias is needed for QFETCH as well: a comma inside the template arguments would be
        // read as a separator between macro arguments.
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QString>("rfCoupled");
        QTest::addColumn<char>("group");
        QTest::newRow("blank") << 0 << Cells{} << QString() << char(0);
        // 3e9 is above 2147483647, the largest 32-bit signed integer, and NaN has no integer value
        // at all. Fields shown as whole numbers must give the same text on both routes even for
        // these.
        QTest::newRow("huge, negative, not a number")
            << 0 << Cells{{0, 1e38}, {1, -1e30}, {3, std::nan("")}, {5, 3e9}, {70, 3e9}, {72, -5}, {53, -0.5}}
            << "x" << 'G';
        QTest::newRow("BC1 mode 2, switch beyond F") << 0 << Cells{{15, 2}, {29, 16}, {53, 70}} << "0" << 'A';
        QTest::newRow("switch below 0") << 0 << Cells{{29, -1}} << "" << char(0);
        for (int seed = 1; seed <= 12; ++seed)
            QTest::addRow("random listing %d", seed) << seed << Cells{} << QString::number(seed % 3) << char('A' + seed);
    }

    void processorInfoFieldsMatchATick()
    {
        QFETCH(int, seed);
        QFETCH(Cells, cells);
        QFETCH(QString, rfCoupled);
        QFETCH(char, group);
        DeviceState state;
        state.currentAddress = 7;
        state.uid = QStringLiteral("0123456789ABCDEF");
        state.uidRfCoupled = rfCoupled;
        state.uidGroup = group;
        state.uidSiteNr = seed * 37;
        state.uidIdNr = seed * 5;
        // The order of the writes below matters: random cells first, then a valid switch position,
        // then the row's own cells, and the mode last. Each step may overwrite the one before.
        UnitRecord &unit = state.units[7];
        unit.rfCoupled = seed % 2;
        // A generator with a fixed seed repeats its sequence, so a failing row can be run again
        // with the same listing.
        QRandomGenerator random{quint32(seed)};
        // The drawn number lies between -100000 and 99999 and is divided by 100 or by 1. A draw of
        // 150000 gives 50000 or 500.00, so the listing mixes large whole values with ones that
        // need rounding to a decimal.
        for (int i = 0; seed && i < UnitRecord::kInfoCells; ++i)
            unit.storeInfo(i, (random.bounded(200000) - 100000) / (random.bounded(2) ? 100.0 : 1.0));
        // A random value would nearly always miss the 16 positions of the table and show the
        // design text. Drawing from 0 to 15 makes the digit depend on the listing.
        if (seed)
            unit.storeInfo(29, random.bounded(16));
        for (const auto &[index, value] : cells)
            unit.storeInfo(index, value);
        // The random fill also hits the mode cell, and another mode would make the tick draw a
        // setting view instead of the fields compared here.
        unit.storeInfo(28, 2);

        PollController poll(state, 1, [](const QString &) {}, [](const QString &) {});
        state.aliveCount = 10;
        poll.tick({});
        QCOMPARE(StatusView::processorInfoFields(state), StatusView::processorInfoFields(poll.shown()));
        // The text already in the buffer must survive, which shows that the function appends and
        // does not start a new line by itself.
        QByteArray line = "before\t";
        StatusView::appendProcessorInfoLine(state, line);
        QCOMPARE(line, "before\t" + lineOf(StatusView::processorInfoFields(state)));
    }
};

// Runs the tests under a QCoreApplication, without a window system. That is enough because the
// views under test produce display states as data and no widgets are created.
QTEST_GUILESS_MAIN(TestStatusView)
#include "tst_statusview.moc"

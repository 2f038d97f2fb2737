/*
 * Turns a unit's info cells and identity state into named display changes, and produces the column
 * texts of the "Processor info" page and its log line. It touches no widget: the views return a
 * DisplayUpdate that the caller applies. Cells go through one table of fields and patterns, while
 * codes such as switch position or panel type have rules of their own, many of which leave the
 * display alone on an unknown code. Blinking texts read their last colour from the DisplayState
 * passed in, so the caller has to apply each update to it before the next tick. The column texts
 * take a shorter route that must agree with normalView.
 */
#include "monitor/StatusView.h"
#include "common/OperatingMode.h"

#include "link/DeviceState.h"
#include "common/IniFile.h"
#include "common/NumberFormat.h"

#include <QHash>

namespace vc {

namespace {

// One decimal and whole number. The table below uses both, and the fan speed and setting rules use
// kWhole directly, so changing a pattern here reaches the pages and the log line together.
const QString kFloat = QStringLiteral("0.0");
const QString kWhole = QStringLiteral("0.");

// An info cell shown in one or more fields with one pattern.
struct ValueField
{
    // Both the key in the table and the cell number read from the unit.
    int index;
    // Fields that repeat one value on different pages. Cell 1, for instance, fills
    // dspWaterInletTemp and dspWaterInletTemp2 with the same text, formatted once.
    QStringList fields;
    QString pattern;
};

// The values of the normal view, by INF index. 29 (mode digit table), 53 (fan speed) and 0 (version) are
// shown by their own rules.
const QHash<int, ValueField> &valueFields()
{
    // Built at the first call and constant from then on, so pointers to its entries stay valid;
    // makeColumnRules relies on that while it looks up columns by field name.
    static const QHash<int, ValueField> table = [] {
        const QList<ValueField> list = {
            {1, {"dspWaterInletTemp", "dspWaterInletTemp2"}, kFloat},
            {2, {"dspAverageWaterInletTemp", "dspAverageWaterInletTemp2"}, kFloat},
            {3, {"dspRoomTemp", "dspRoomTemp2"}, kFloat},
            {4, {"dspAverageRoomTemp", "dspAverageRoomTemp2"}, kFloat},
            {5, {"dspCurrentFanspeed"}, kWhole},
            {6, {"dspControlPanelType"}, kWhole},
            {7, {"dspBoostTimeToSet"}, kWhole},
            {8, {"dspDeadBandWaterHeating"}, kFloat},
            {9, {"dspDeadBandWaterCooling"}, kFloat},
            {10, {"dspKVBDeadBandTRoom"}, kFloat},
            {11, {"dspKVBSetpoint", "dspKVBSetpoint2"}, kFloat},
            {12, {"dspFanModulationTempDelta"}, kFloat},
            {14, {"dspCurrentControlPanelLevel"}, kWhole},
            {15, {"dspBC1Mode"}, kWhole},
            {16, {"dspFlagBMSInputBlocked"}, kWhole},
            {17, {"dsponfigCode1ToestelTypeCode"}, kWhole},
            {18, {"dspControlPanelMode"}, kWhole},
            {19, {"dsponfigCode2"}, kWhole},
            {20, {"dspFreshFanSelection"}, kWhole},
            {21, {"dspCurrentMinWaterTemp"}, kFloat},
            {22, {"dspCurrentCoolWaterTemp"}, kFloat},
            {23, {"dspFlagTempSensorHOT"}, kWhole},
            {24, {"dspFlagTempSensorCOOL"}, kWhole},
            {25, {"dspBMSVoltage", "dspBMSVoltage2"}, kFloat},
            {26, {"dspResendToNetworkCounter"}, kWhole},
            {27, {"dspBoostTimer"}, kWhole},
            {28, {"dspCurrentMode"}, kWhole},
            {30, {"dspVentilatorSysteemNu"}, kWhole},
            {31, {"dspConfigCode3"}, kWhole},
            {32, {"dspnMinFanSpeedSOLEN"}, kWhole},
            {33, {"dspnMinFanSpeedKVB"}, kWhole},
            {36, {"dspfAutoSwitchOverHeating"}, kWhole},
            {37, {"dspfAutoSwitchOverStandBy"}, kWhole},
            {38, {"dspfAutoSwitchOverCooling"}, kWhole},
            {39, {"dspfCoolingSetpointTemperature"}, kFloat},
            {40, {"dspfHeatingSetpointTemperature"}, kFloat},
            {41, {"dspnRemoteRoomTemperatureCounter"}, kWhole},
            {42, {"dspfRemoteAverageRoomTemp"}, kFloat},
            {43, {"dspnRemoteSetpointCounter"}, kWhole},
            {44, {"dspfRemoteSetpoint"}, kFloat},
            {45, {"dspbRemoteSetpointModeActive"}, kWhole},
            {46, {"dspbFlagRemoteSetpointTimeoutCounterActive"}, kWhole},
            {47, {"dspnRemoteWaterTempCounter"}, kWhole},
            {48, {"dspfRemoteAverageWaterTemp"}, kFloat},
            {49, {"dspnRemoteFanspeedCounter"}, kWhole},
            {50, {"dspnRemoteFanspeed"}, kWhole},
            {51, {"dspfAutoSwitchOverStandByNegative"}, kFloat},
            {52, {"dspbFlagAutoSwitchOverMode24Enabled"}, kWhole},
            {54, {"dspSensor3Temp"}, kFloat},
            {55, {"dspAverageSensor3Temp"}, kFloat},
            {57, {"dspnFlag2or4PipeSystem"}, kWhole},
            {58, {"dspbFlagRoomTempSensError"}, kWhole},
            {60, {"dspnKVBinHeatPumpMode"}, kWhole},
            {62, {"dspKVBBlowResidualHeat"}, kWhole},
            {63, {"dspAverageSensor3InError"}, kWhole},
            {64, {"dspWaterTempSensorInError"}, kWhole},
            {65, {"dspWaterTempSensorInUse"}, kWhole},
            {66, {"dspbFlagRoomTempSenrInUse"}, kWhole},
            {67, {"dspAverageSensor3InUse"}, kWhole},
            {70, {"dspnFanOperatingHours"}, kWhole},
            {72, {"dspn48HourCounter"}, kWhole},
        };
        QHash<int, ValueField> h;
        // Inserting an index a second time would replace the earlier entry, so fields that share a
        // cell belong together in one entry's list.
        for (const ValueField &f : list)
            h.insert(f.index, f);
        return h;
    }();
    return table;
}

// Formats one cell with its table pattern and sets the text on the fields listed for it.
void showValue(DisplayUpdate &u, const UnitRecord &unit, int index)
{
    // The const lookup returns a copy, whose life the reference extends. An index without an entry
    // gives a default one with no fields, so nothing is set.
    const ValueField &f = valueFields()[index];
    const QString text = fmt::formatFloat(f.pattern, unit.value(index));
    for (const QString &name : f.fields)
        u.setText(name, text);
}

void showValues(DisplayUpdate &u, const UnitRecord &unit, std::initializer_list<int> indexes)
{
    for (int i : indexes)
        showValue(u, unit, i);
}

// Both ends are included. The ranges used by normalView, 19 to 28 and 40 to 52, have no gaps in
// the table; a gap would set no text.
void showRange(DisplayUpdate &u, const UnitRecord &unit, int first, int last)
{
    for (int i = first; i <= last; ++i)
        showValue(u, unit, i);
}

// Reads a cell as a whole-number code, so that the switches and comparisons below don't depend on
// a fraction in the stored value.
int cellInt(const UnitRecord &unit, int index)
{
    return UnitRecord::truncToInt(unit.value(index));
}

// The position of the rotary mode switch: digit, the supply it implies, which sensor picture it shows.
enum class Sensor { None, Water, WaterRoom, ByPanel };
struct SwitchPosition
{
    const char *digit;
    const char *voltage;
    // ByPanel leaves the choice to the control panel type in cell 6, which modeDigits looks up;
    // the other values settle the picture without it.
    Sensor sensor;
};
// The array index is the value of cell 29, so the order of the rows matters. Position 11, for
// example, gives the digit "B", the supply "12V" and the WaterRoom picture. Callers check for 0 to
// 15 before indexing.
constexpr SwitchPosition kSwitchPositions[16] = {
    {"0", "N/A", Sensor::None},       {"1", "24V", Sensor::None},       {"2", "24V", Sensor::Water},
    {"3", "12V", Sensor::None},       {"4", "12V", Sensor::Water},      {"5", "12V", Sensor::None},
    {"6", "12V", Sensor::Water},      {"7", "24V", Sensor::ByPanel},    {"8", "12V", Sensor::WaterRoom},
    {"9", "12", Sensor::None},        {"A", "12V", Sensor::Water},      {"B", "12V", Sensor::WaterRoom},
    {"C", "24V", Sensor::WaterRoom},  {"D", "12V", Sensor::Water},      {"E", "N/A", Sensor::None},
    {"F", "N/A", Sensor::None},
};

// Shows the switch digit, the supply and the matching sensor picture from cell 29. The digit set
// here is read again by normalView for dspCurrentSelectedMode, so this has to run before that
// step.
void modeDigits(DisplayUpdate &u, const UnitRecord &unit)
{
    const int pos = cellInt(unit, 29);
    if (pos < 0 || pos > 15)
        return; // other values leave the previous texts
    const SwitchPosition &p = kSwitchPositions[pos];
    u.setText(QStringLiteral("dspSelectedMode"), QString::fromLatin1(p.digit));
    u.setText(QStringLiteral("dspVoltage"), QString::fromLatin1(p.voltage));
    Sensor sensor = p.sensor;
    // Position 7 is the one row that needs the panel type: type 1 gives the Water picture, type 2
    // the WaterRoom picture and other types none.
    if (sensor == Sensor::ByPanel) {
        const int panel = cellInt(unit, 6);
        sensor = panel == 1 ? Sensor::Water : panel == 2 ? Sensor::WaterRoom : Sensor::None;
    }
    // Both pictures are set at each valid position, so the one belonging to an earlier position
    // disappears when the switch is turned.
    u.setVisible(QStringLiteral("dspTwaterSensor"), sensor == Sensor::Water);
    u.setVisible(QStringLiteral("dspWaterRuimteSensor"), sensor == Sensor::WaterRoom);
    // No row of the table selects this picture, so it is hidden whichever valid position is set.
    u.hide(QStringLiteral("dspRuimteSensor"));
}

// In the order in which they light up: controlPanel shows the first one, two or three of this
// list.
const QStringList kLevelLights = {QStringLiteral("dspLevel1"), QStringLiteral("dspLevel2"),
                                  QStringLiteral("dspLevel3")};
const QStringList kSensorPictures = {QStringLiteral("dspTwaterSensor"), QStringLiteral("dspRuimteSensor"),
                                     QStringLiteral("dspWaterRuimteSensor")};
// The sub-panels that settingView switches between. A new sub-panel has to be added here, or it
// would not be hidden when another setting is chosen.
const QStringList kSettingPanels = {QStringLiteral("PSetFanSpeed"),        QStringLiteral("PtempsettingHeating"),
                                    QStringLiteral("PtempsettingCooling"), QStringLiteral("PtempsettingKVB"),
                                    QStringLiteral("PCP"),                 QStringLiteral("pSubmode")};

// Shows or hides the control panel picture by the type in cell 6 and sets its three level lights
// from cells 14, 15, 23 and 24. Type 1 hides the picture, type 2 shows it with its lights, and
// other types leave the display as it is.
void controlPanel(DisplayUpdate &u, const UnitRecord &unit, bool blinkPhase)
{
    const int panel = cellInt(unit, 6);
    if (panel == 1) {
        u.hide(QStringLiteral("dspBediening"));
        return;
    }
    if (panel != 2)
        return;
    u.show(QStringLiteral("dspBediening"));
    // With cell 15 at 2 the lights go out whatever level cell 14 still holds. normalView shows the
    // fan speed as "0" on the same condition.
    if (cellInt(unit, 15) == 2) {
        for (const QString &l : kLevelLights)
            u.hide(l).setColor(l, colour::white);
        return;
    }
    const int level = cellInt(unit, 14);
    int lights = 0;
    QColor c;
    if (level == 0) {
        // Level 0 leaves lights at 0, so the loop at the end hides the three lights and whitens
        // them.
        c = colour::white;
    } else if (level >= 1 && level <= 3) {
        // Levels 1 to 3 give the number of lights directly. Level 2 shows dspLevel1 and dspLevel2
        // in red; while cell 23 is 0 they turn white on ticks with blinkPhase set.
        lights = level;
        // Heating: red, blinking while the water is not hot enough yet.
        c = (cellInt(unit, 23) == 0 && blinkPhase) ? colour::white : colour::red;
    } else if (level >= 4 && level <= 6) {
        // Levels 4 to 6 are the blue counterpart of 1 to 3. Level 5 gives 5 - 3 = 2 lights, steady
        // blue unless cell 24 is 0, in which case they blink with blinkPhase.
        lights = level - 3;
        c = (cellInt(unit, 24) == 0 && blinkPhase) ? colour::white : colour::blue;
    } else {
        return; // an unknown level leaves the lights as they are
    }
    // Visibility and colour are set for the three lights together, so a drop from level 3 to level
    // 1 hides the two that are no longer needed.
    for (int i = 0; i < 3; ++i)
        u.setVisible(kLevelLights[i], i < lights).setColor(kLevelLights[i], c);
}

// Maps cell 61 to the OFF text, one highlighted name and a row of lit LEDs. The switch only
// decides; the display is changed after it, so an unknown state can leave without a half-made
// change.
void boosterLights(DisplayUpdate &u, const UnitRecord &unit)
{
    const int state = cellInt(unit, 61);
    int lit = 0;
    QString highlighted;
    switch (state) {
    // OFF: no name is highlighted and no LED is lit, so the names and LEDs turn white below.
    case 2:
        break;
    case 4:
        lit = 3;
        highlighted = QStringLiteral("dspBoost");
        break;
    case 5:
        lit = 2;
        highlighted = QStringLiteral("dspComfort");
        break;
    case 6:
        lit = 1;
        highlighted = QStringLiteral("dspSTBY");
        break;
    // An unknown state returns before the first display change, so the last known state stays
    // visible.
    default:
        return;
    }
    u.setVisible(QStringLiteral("dspOFF"), state == 2);
    for (const char *name : {"dspSTBY", "dspComfort", "dspBoost"}) {
        const QString n = QString::fromLatin1(name);
        u.setColor(n, n == highlighted ? colour::skyBlue : colour::white);
    }
    // LEDs are numbered from 1. State 5 has lit at 2, so dspKVBLED1 and dspKVBLED2 turn sky blue
    // and dspKVBLED3 white.
    for (int i = 1; i <= 3; ++i)
        u.setColor(QStringLiteral("dspKVBLED%1").arg(i), i <= lit ? colour::skyBlue : colour::white);
}

// A text that alternates its background between two colours on every tick while it is shown.
QColor alternate(const DisplayState &shown, const QString &name, const QColor &a, const QColor &b)
{
    // The last colour is the only memory of the blink. With a as red and b as yellow, a field now
    // yellow turns red, and the tick after finds red and turns it yellow. A colour set elsewhere
    // between ticks therefore shifts the rhythm.
    return shown.color(name) == a ? b : a;
}

} // namespace

// The order is a contract: it is the column order of the log line, and processorInfoPanel finds a
// column's panel by counting positions. Adding or moving a name means checking the limits there.
const QStringList &StatusView::processorInfoColumns()
{
    static const QStringList columns = {
        // Panel1
        "dspWaterTempSensorInError", "dspWaterTempSensorInUse", "dspAverageRoomTemp", "dspWaterInletTemp",
        "dspAverageWaterInletTemp", "dspRoomTemp", "dspDeadBandWaterHeating", "dspDeadBandWaterCooling",
        "dspKVBDeadBandTRoom", "dspFlagTempSensorHOT", "dspCurrentMinWaterTemp", "dspFlagTempSensorCOOL",
        "dspCurrentCoolWaterTemp", "dspBC1Mode", "dspFlagBMSInputBlocked", "dspBMSVoltage",
        "dspCurrentSelectedMode", "dspSensor3Temp", "dspAverageSensor3Temp", "dspbFlagRoomTempSensError",
        "dspbFlagRoomTempSenrInUse", "dspAverageSensor3InError", "dspAverageSensor3InUse",
        // Panel3
        "dspFreshFanSelection", "dspResendToNetworkCounter", "dspBoostTimer", "dspConfigCode3",
        "dspVentilatorSysteemNu", "dspbFlagAutoSwitchOverMode24Enabled", "dsponfigCode2",
        "dsponfigCode1ToestelTypeCode", "dspFanModulationTempDelta", "dspKVBSetpoint", "dspBoostTimeToSet",
        "dspnMinFanSpeedKVB", "dspnMinFanSpeedSOLEN", "dspnKVBinHeatPumpMode", "dspnFlag2or4PipeSystem",
        "dspKVBBlowResidualHeat", "dspCurrentMode", "dspControlPanelType", "dspControlPanelMode",
        "dspCurrentControlPanelLevel", "dspCurrentFanspeed", "dspnActualFanspeedForDisplay",
        // Panel4
        "dspfAutoSwitchOverStandBy", "dspfAutoSwitchOverHeating", "dspfAutoSwitchOverCooling",
        "dspfCoolingSetpointTemperature", "dspfHeatingSetpointTemperature", "dspnRemoteRoomTemperatureCounter",
        "dspfRemoteAverageRoomTemp", "dspnRemoteFanspeed", "dspnRemoteFanspeedCounter",
        "dspfRemoteAverageWaterTemp", "dspnRemoteWaterTempCounter", "dspbFlagRemoteSetpointTimeoutCounterActive",
        "dspbRemoteSetpointModeActive", "dspfRemoteSetpoint", "dspnRemoteSetpointCounter",
        "dspfAutoSwitchOverStandByNegative", "dspUID", "dspRFCoupled", "dspnFanOperatingHours", "dspUIDSiteNr",
        "dspUIDGroupNr", "dspUIDIDNr", "dspn48HourCounter",
    };
    return columns;
}

// The limits follow the groups of the list above: 23 columns, then 22, then 23. Column 22
// (dspAverageSensor3InUse) is the last on panel 0, 44 (dspnActualFanspeedForDisplay) the last on
// panel 1, and 45 starts panel 2. The column number is not checked against the list.
int StatusView::processorInfoPanel(int column)
{
    return column < 23 ? 0 : column < 45 ? 1 : 2;
}

// Looks a caption up by object name; a name that is not listed gives an empty string. The colon
// and the space after it are part of each text, so a caller needs no separator of its own.
QString StatusView::caption(const QString &objectName)
{
    // QString reads these literals as UTF-8, which the degree signs depend on.
    static const QHash<QString, QString> captions = {
        {"dspWaterInletTemp", "Water Inlet Temp  (ºC) : "},
        {"dspAverageWaterInletTemp", "Avg Water Inlet Temp  (ºC) : "},
        {"dspRoomTemp", "Room Temp  (ºC) : "},
        {"dspAverageRoomTemp", "Avg Room Temp  (ºC) : "},
        {"dspCurrentFanspeed", "Current MAX Fanspeed (%) : "},
        {"dspControlPanelType", "Control Panel Type : "},
        {"dspBoostTimeToSet", "Boost time (min) : "},
        {"dspDeadBandWaterHeating", "Tdeadb water for heating  (ºC) : "},
        {"dspDeadBandWaterCooling", "Tdeadb water for cooling  (ºC) : "},
        {"dspKVBDeadBandTRoom", "Tdeadb room temp (ºC) : "},
        {"dspKVBSetpoint", "KVB setpoint (ºC) : "},
        {"dspFanModulationTempDelta", "Fan mod temp delta (ºC) : "},
        {"dspCurrentControlPanelLevel", "Current Control panel level : "},
        {"dspBC1Mode", "BC1 Mode : "},
        {"dspFlagBMSInputBlocked", "Analog input active : "},
        {"dsponfigCode1ToestelTypeCode", "Config Code 1 TT : "},
        {"dspControlPanelMode", "Controlpanel Mode : "},
        {"dsponfigCode2", "Config Code 2 : "},
        {"dspFreshFanSelection", "Fresh Fan Selection : "},
        {"dspCurrentMinWaterTemp", "Min Water Temp Heating (ºC) : "},
        {"dspCurrentCoolWaterTemp", "Min Water temp Cooling (ºC) : "},
        {"dspFlagTempSensorHOT", "Flag Temp Sensor Hot : "},
        {"dspFlagTempSensorCOOL", "Flag Temp Sensor Cold : "},
        {"dspBMSVoltage", "Analog input Voltage : "},
        {"dspResendToNetworkCounter", "Resend data to network in : "},
        {"dspBoostTimer", "Boost Timer : "},
        {"dspCurrentMode", "Current Mode : "},
        {"dspCurrentSelectedMode", "Selected mode rotary DIP switch : "},
        {"dspVentilatorSysteemNu", "Fan system : "},
        {"dspConfigCode3", "Config code 3 : "},
        {"dspnMinFanSpeedSOLEN", "Min fanspeed SOLEN (%) : "},
        {"dspnMinFanSpeedKVB", "Min fanspeed KVB (%) : "},
        {"dspfAutoSwitchOverHeating", "Auto switch over heating : "},
        {"dspfAutoSwitchOverStandBy", "Auto switch over stby heating : "},
        {"dspfAutoSwitchOverCooling", "Auto switch over cooling : "},
        {"dspfCoolingSetpointTemperature", "Cooling setpoint temperature (ºC) : "},
        {"dspfHeatingSetpointTemperature", "Heating setpoint temperature (ºC) : "},
        {"dspnRemoteRoomTemperatureCounter", "Remote Room T counter : "},
        {"dspfRemoteAverageRoomTemp", "Remote Room Temp avg (ºC) : "},
        {"dspnRemoteSetpointCounter", "Remote setpoint counter : "},
        {"dspfRemoteSetpoint", "Remote setpoint (ºC) : "},
        {"dspbRemoteSetpointModeActive", "Remote setpoint mode active : "},
        {"dspbFlagRemoteSetpointTimeoutCounterActive", "Disable remote timout : "},
        {"dspnRemoteWaterTempCounter", "Rem water temp counter : "},
        {"dspfRemoteAverageWaterTemp", "Remote  avg water temp (ºC) : "},
        {"dspnRemoteFanspeedCounter", "Remote fanspeed counter : "},
        {"dspnRemoteFanspeed", "Remote fanspeed (%) : "},
        {"dspfAutoSwitchOverStandByNegative", "Auto switch over stby cooling: "},
        {"dspbFlagAutoSwitchOverMode24Enabled", "Auto switch enabled for M2/M4 : "},
        {"dspnActualFanspeedForDisplay", "Actual fanspeed (%) : "},
        {"dspSensor3Temp", "Sensor 3  (ºC) : "},
        {"dspAverageSensor3Temp", "Sensor 3 Avg (ºC) : "},
        {"dspnFlag2or4PipeSystem", "2 / 4 pipesystem : "},
        {"dspbFlagRoomTempSensError", "RoomTempSensor in Error : "},
        {"dspnKVBinHeatPumpMode", "KVB in heat pump mode : "},
        {"dspKVBBlowResidualHeat", "KVB blows residual heat : "},
        {"dspAverageSensor3InError", "Sensor 3 in Error : "},
        {"dspWaterTempSensorInError", "WaterTempSensor in Error : "},
        {"dspWaterTempSensorInUse", "WaterTempSensor in use : "},
        {"dspbFlagRoomTempSenrInUse", "RoomTempSensor in use : "},
        {"dspAverageSensor3InUse", "Sensor 3 in use : "},
        {"dspnFanOperatingHours", "Fan operating hours : "},
        {"dspn48HourCounter", "48 hours counter : "},
        {"dspUID", "UID : "},
        {"dspRFCoupled", "RF coupled : "},
        {"dspUIDSiteNr", "Site nr : "},
        {"dspUIDGroupNr", "Group : "},
        {"dspUIDIDNr", "ID nr : "},
        {"dpsnRemoteModeCounter", "Remote mode counter : "},
        {"dspVersionInfo2", "Software version : "},
        {"dspSelectedMode", "Mode switch : "},
        {"dspVoltage", "Supply : "},
        {"dspWaterInletTemp2", "Water Inlet Temp  (ºC) : "},
        {"dspAverageWaterInletTemp2", "Avg Water Inlet Temp  (ºC) : "},
        {"dspRoomTemp2", "Room Temp  (ºC) : "},
        {"dspAverageRoomTemp2", "Avg Room Temp  (ºC) : "},
        {"dspnActualFanspeedForDisplay2", "Fanspeed (%) : "},
        {"dspMotorSpeed", "Fanspeed (%) : "},
        {"dspBMSVoltage2", "Analog input Voltage : "},
        {"dspKVBSetpoint2", "KVB setpoint (ºC) : "},
        {"dspMotorSpeed2", "Fanspeed (%) : "},
        {"dspTempSettingHeating", "Min water temp heating (ºC) : "},
        {"dspTempSettingCooling", "Min water temp cooling (ºC) : "},
        {"dspTempSettingKVB", "KVB setpoint (ºC) : "},
    };
    return captions.value(objectName);
}

// Puts a dash in the value fields and returns the pictures, lights, error texts and setting panels
// to their resting state. PollController merges it once when the listing goes stale, and
// designState builds on it for the start-up display.
DisplayUpdate StatusView::unknownValues()
{
    DisplayUpdate u;
    const QString none = QStringLiteral("-");
    for (const QString &name : processorInfoColumns())
        u.setText(name, none);
    // Fields outside the column list: the repeats on the picture page, the small temperature
    // labels and the setting values. A new value field that is not a column needs its name here,
    // or it would keep an old value when the listing goes stale.
    for (const char *name : {"dspVersionInfo2", "dspSelectedMode", "dspVoltage", "dspWaterInletTemp2",
                             "dspAverageWaterInletTemp2", "dspRoomTemp2", "dspAverageRoomTemp2", "dspMotorSpeed",
                             "dspnActualFanspeedForDisplay2", "dspBMSVoltage2", "dspKVBSetpoint2", "Wi1", "Wi2",
                             "Wia1", "Wia2", "Rt1", "Rt2", "Rta1", "Rta2", "dspMotorSpeed2",
                             "dspTempSettingHeating", "dspTempSettingCooling", "dspTempSettingKVB",
                             "dpsnRemoteModeCounter"})
        u.setText(QString::fromLatin1(name), none);
    // The version is set again after the loop, to "N/A" instead of the dash.
    u.setText(QStringLiteral("dspVersionInfo2"), QStringLiteral("N/A"));

    for (const QString &s : kSensorPictures)
        u.hide(s);
    u.hide(QStringLiteral("dspBediening"));
    for (const QString &l : kLevelLights)
        u.hide(l).setColor(l, colour::white);
    u.hide(QStringLiteral("dspBMSVoltage2"));
    u.hide(QStringLiteral("WaterIsHot"));
    // Yellow is the second colour of the error blink in normalView, so an error that appears after
    // this starts on red.
    u.hide(QStringLiteral("WaterInletSensorError")).setColor(QStringLiteral("WaterInletSensorError"), colour::yellow);
    u.hide(QStringLiteral("RoomSensorError")).setColor(QStringLiteral("RoomSensorError"), colour::yellow);

    // The same look as state 2 in boosterLights: OFF visible, with white names and LEDs.
    u.show(QStringLiteral("dspOFF"));
    for (const char *name : {"dspSTBY", "dspComfort", "dspBoost", "dspKVBLED1", "dspKVBLED2", "dspKVBLED3"})
        u.setColor(QString::fromLatin1(name), colour::white);

    u.hide(QStringLiteral("PanelTabOtherModes"));
    for (const QString &p : kSettingPanels)
        u.hide(p);
    u.hide(QStringLiteral("ncp"));
    u.hide(QStringLiteral("PCPPicture"));
    for (const char *l : {"LB", "LR", "LG"})
        u.setColor(QString::fromLatin1(l), colour::white);
    return u;
}

// Gives the display before the first tick: the unknown values plus the fixed wording.
// PollController starts its mirror from it. The mode affects visibility alone; the texts are the
// same for each mode.
DisplayState StatusView::designState(int mode)
{
    DisplayUpdate u = unknownValues();

    u.setText(QStringLiteral("dspConnectionStatus"), QStringLiteral("DISCONNECTED"))
        .setColor(QStringLiteral("dspConnectionStatus"), colour::red);
    u.setColor(QStringLiteral("dspConnectionStatusPanel"), colour::red);
    // In booster service the KVB panel takes the place of both the not-connected panel and
    // PanelTabOMXC, in line with what linkLost does for that mode.
    u.setVisible(QStringLiteral("dspPanelNotConnected"), !OperatingMode(mode).isBoosterService());
    u.hide(QStringLiteral("MessageBoxPanel")).setText(QStringLiteral("MBMessage"), QString());
    u.setVisible(QStringLiteral("PanelTabOMXC"), !OperatingMode(mode).isBoosterService());
    u.setVisible(QStringLiteral("PanelTabKVB"), OperatingMode(mode).isBoosterService());
    u.setText(QStringLiteral("KVBStatusInfo"), QStringLiteral("KVB status info"))
        .setColor(QStringLiteral("KVBStatusInfo"), colour::skyBlue);

    u.setText(QStringLiteral("WaterIsHot"), QStringLiteral("Water is HOT"));
    u.setText(QStringLiteral("WaterInletSensorError"), QStringLiteral("Water inlet sensor error"));
    u.setText(QStringLiteral("RoomSensorError"), QStringLiteral("Room sensor error"));
    u.setText(QStringLiteral("dspOFF"), QStringLiteral("OFF"));
    u.setText(QStringLiteral("dspSTBY"), QStringLiteral("Standby"));
    u.setText(QStringLiteral("dspComfort"), QStringLiteral("Comfort"));
    u.setText(QStringLiteral("dspBoost"), QStringLiteral("Boost"));
    u.setText(QStringLiteral("SettingText"), QStringLiteral("Setting mode"));
    u.setText(QStringLiteral("ncp"), QStringLiteral("No control panel"));

    DisplayState s;
    s.apply(u);
    return s;
}

// Chooses which main panel is visible. Outside booster service that is PanelTabOMXC, with no check
// of the unit. In booster service the unit has to report device type 9 and mode switch 8 before
// PanelTabKVB appears; otherwise a message says which of the two failed.
DisplayUpdate StatusView::identityCheck(const DeviceState &state, int mode)
{
    DisplayUpdate u;
    if (!OperatingMode(mode).isBoosterService()) {
        u.hide(QStringLiteral("PanelTabKVB")).show(QStringLiteral("PanelTabOMXC"));
        return u;
    }
    // Sets the text but no colour. PollController applies this update to the state normalView
    // reads, so a fixed sky blue here would make the heat-pump blink choose lime on each tick.
    u.setText(QStringLiteral("KVBStatusInfo"), QStringLiteral("KVB info"));
    // The device type is checked first, so a unit that fails both checks gets the message about
    // the wrong device and not the one about its switch.
    if (state.uidDeviceType != 9) {
        u.show(QStringLiteral("MessageBoxPanel"))
            .setText(QStringLiteral("MBMessage"), QStringLiteral("Connected device is not a KVB"))
            .hide(QStringLiteral("PanelTabKVB"));
    } else if (state.uidModeSwitch == 8) {
        u.hide(QStringLiteral("MessageBoxPanel"))
            .show(QStringLiteral("PanelTabKVB"))
            .hide(QStringLiteral("PanelTabOMXC"));
    } else {
        u.show(QStringLiteral("MessageBoxPanel"))
            .setText(QStringLiteral("MBMessage"), QStringLiteral("ModeSwitch is not on Nr 8"))
            .hide(QStringLiteral("PanelTabKVB"));
    }
    return u;
}

// Builds the whole display for a unit in normal operation. shown is the mirror of the current
// display and is read for the blink colours and for texts that may stay unchanged. The order of
// steps matters where a later one copies a text set by an earlier one.
StatusView::Normal StatusView::normalView(const DeviceState &state, const UnitRecord &unit, bool blinkPhase,
                                          const DisplayState &shown)
{
    Normal result;
    DisplayUpdate &u = result.display;

    u.hide(QStringLiteral("PanelTabOtherModes"));
    modeDigits(u, unit);

    u.setText(QStringLiteral("dspUIDSiteNr"), fmt::formatFloat(QStringLiteral("000."), state.uidSiteNr));
    // A group code of zero means none and gives an empty text; otherwise the byte is taken as one
    // Latin-1 character.
    u.setText(QStringLiteral("dspUIDGroupNr"), state.uidGroup ? QString(QChar::fromLatin1(state.uidGroup)) : QString());
    u.setText(QStringLiteral("dspUIDIDNr"), fmt::formatFloat(QStringLiteral("000."), state.uidIdNr));
    // Cells 1 to 4 have to be set before the loop further down, which copies their texts into the
    // small labels.
    showValues(u, unit, {54, 55, 1, 2, 3, 4, 11, 57, 60, 62, 70, 72, 63, 67, 64, 65, 58, 66});

    const QString status = QStringLiteral("KVBStatusInfo");
    if (cellInt(unit, 60) != 1) {
        u.setText(status, QStringLiteral("KVB status info")).setColor(status, colour::skyBlue);
    } else {
        // Alternates lime and sky blue from tick to tick for as long as cell 60 is 1. From the
        // resting sky blue the first tick shows lime.
        u.setText(status, QStringLiteral("KVB in Heatpump mode!!!"))
            .setColor(status, alternate(shown, status, colour::lime, colour::skyBlue));
    }

    u.setVisible(QStringLiteral("WaterIsHot"), cellInt(unit, 23) == 1);
    // Each pair is an error text and the cell that reports it; the text is shown while that cell
    // is 1.
    const std::pair<const char *, int> sensorErrors[] = {{"WaterInletSensorError", 64}, {"RoomSensorError", 58}};
    for (const auto &[name, index] : sensorErrors) {
        const QString n = QString::fromLatin1(name);
        const bool on = cellInt(unit, index) == 1;
        u.setVisible(n, on);
        // The colour alternates only while the error is shown. When it clears, the last colour
        // stays in the mirror and the next error carries on from there.
        if (on)
            u.setColor(n, alternate(shown, n, colour::red, colour::yellow));
    }

    boosterLights(u, unit);

    // Copies four temperatures to their paired labels, Wi1 and Wi2 from dspWaterInletTemp for
    // instance. textAfter is given u as well as the mirror because the new texts are in u and have
    // not reached the mirror yet.
    for (const auto &[from, to] : {std::pair{"dspWaterInletTemp", "Wi"}, std::pair{"dspAverageWaterInletTemp", "Wia"},
                                   std::pair{"dspRoomTemp", "Rt"}, std::pair{"dspAverageRoomTemp", "Rta"}}) {
        const QString text = shown.textAfter(QString::fromLatin1(from), u);
        u.setText(QString::fromLatin1(to) + u'1', text).setText(QString::fromLatin1(to) + u'2', text);
    }

    // While cell 15 is 2 the fan speed reads "0", whatever cell 53 holds. eachProcessorInfoColumn
    // applies the same rule, so a change is needed in both places.
    const QString fan = cellInt(unit, 15) == 2 ? QStringLiteral("0") : fmt::formatFloat(kWhole, unit.value(53));
    for (const char *name : {"dspMotorSpeed", "dspnActualFanspeedForDisplay", "dspnActualFanspeedForDisplay2"})
        u.setText(QString::fromLatin1(name), fan);
    showValues(u, unit, {5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18});

    controlPanel(u, unit, blinkPhase);
    // The voltage on the picture page matters in control panel mode 3 alone; its text is still
    // updated while it is hidden.
    u.setVisible(QStringLiteral("dspBMSVoltage2"), cellInt(unit, 18) == 3);

    showRange(u, unit, 19, 28);
    // Follows the digit chosen by modeDigits. If the switch position was out of range, u has no
    // new digit and the text on display is the one to use.
    u.setText(QStringLiteral("dspCurrentSelectedMode"), shown.textAfter(QStringLiteral("dspSelectedMode"), u));
    showValue(u, unit, 30);

    const int fanSystem = cellInt(unit, 30);
    // Fan systems 1 and 2 put the marker beside that row; another value gives 0, which hides it.
    result.fanMarkerRow = (fanSystem == 1 || fanSystem == 2) ? fanSystem : 0;

    showValues(u, unit, {31, 32, 33, 36, 37, 38, 39});
    showRange(u, unit, 40, 52);
    return result;
}

// Builds the display while cell 28 is not 2, that is, while the unit is being set up. The sensor
// and control panel pictures give way to PanelTabOtherModes with one sub-panel and a heading.
// normalView hides that panel again on return.
DisplayUpdate StatusView::settingView(const UnitRecord &unit, bool &normalViewShown)
{
    DisplayUpdate u;
    for (const QString &s : kSensorPictures)
        u.hide(s);
    u.hide(QStringLiteral("dspBediening"));
    u.show(QStringLiteral("PanelTabOtherModes"));
    // On the first tick after a normal view the six sub-panels are hidden, so one from an earlier
    // visit can't reappear under a mode the switch doesn't know. Clearing the caller's flag skips
    // this on later ticks, until PollController sets it again after a normal view.
    if (normalViewShown) {
        for (const QString &p : kSettingPanels)
            u.hide(p);
        normalViewShown = false;
    }

    const QString heading = QStringLiteral("SettingText");
    // Shows one sub-panel and hides the others, so moving from one setting to the next never leaves two
    // panels on screen.
    auto only = [&u](const QString &panel) {
        for (const QString &p : kSettingPanels)
            u.setVisible(p, p == panel);
    };
    switch (cellInt(unit, 28)) {
    case 3:
        only(QStringLiteral("PSetFanSpeed"));
        u.setText(heading, QStringLiteral("Setting fanspeed"));
        // The settings use whole numbers. Cells 21, 22 and 11 therefore appear here without the
        // decimal that the normal view gives them.
        u.setText(QStringLiteral("dspMotorSpeed2"), fmt::formatFloat(kWhole, unit.value(53)));
        break;
    case 4:
        only(QStringLiteral("PtempsettingHeating"));
        u.setText(heading, QStringLiteral("Setting min watertemp heating"));
        u.setText(QStringLiteral("dspTempSettingHeating"), fmt::formatFloat(kWhole, unit.value(21)));
        break;
    case 5:
        only(QStringLiteral("PtempsettingCooling"));
        u.setText(heading, QStringLiteral("Setting min watertemp cooling"));
        u.setText(QStringLiteral("dspTempSettingCooling"), fmt::formatFloat(kWhole, unit.value(22)));
        break;
    case 6: {
        only(QStringLiteral("pSubmode"));
        // The three labels show the submode by brightness: 1 has light blue and pale green, 2 full
        // blue and pale green, 3 full blue and lime, with red the same in each. Another value
        // leaves the colours alone.
        switch (cellInt(unit, 18)) {
        case 1:
            u.setColor("LB", colour::lightBlue).setColor("LR", colour::red).setColor("LG", colour::paleGreen);
            break;
        case 2:
            u.setColor("LB", colour::blue).setColor("LR", colour::red).setColor("LG", colour::paleGreen);
            break;
        case 3:
            u.setColor("LB", colour::blue).setColor("LR", colour::red).setColor("LG", colour::lime);
            break;
        default:
            break;
        }
        const int panel = cellInt(unit, 6);
        const int pos = cellInt(unit, 29);
        // The heading depends on the panel type and the switch position. Panel 2 at position 7
        // gives the HCBMS wording, at position 5 the AUTO wording; panel 2 at 0 or 8 and above
        // keeps the previous heading.
        if (panel == 1 || (panel == 2 && ((pos >= 1 && pos <= 4) || pos == 7)))
            u.setText(heading, QStringLiteral("Setting H / HC / HCBMS"));
        else if (panel == 2 && (pos == 5 || pos == 6))
            u.setText(heading, QStringLiteral("Setting H / HC / AUTO"));
        break;
    }
    case 8:
        // Test mode has no sub-panel, and a name that matches none hides the six of them.
        only(QString());
        u.setText(heading, QStringLiteral("TEST MODE"));
        break;
    case 9: {
        only(QStringLiteral("PCP"));
        u.setText(heading, QStringLiteral("Setting control panel"));
        const int panel = cellInt(unit, 6);
        // Type 1 shows the "No control panel" text and type 2 the picture. For other types both
        // stay as they were.
        if (panel == 1)
            u.show(QStringLiteral("ncp")).hide(QStringLiteral("PCPPicture"));
        else if (panel == 2)
            u.hide(QStringLiteral("ncp")).show(QStringLiteral("PCPPicture"));
        break;
    }
    case 10:
        only(QStringLiteral("PtempsettingKVB"));
        u.setText(heading, QStringLiteral("Setting KVB setpoint"));
        u.setText(QStringLiteral("dspTempSettingKVB"), fmt::formatFloat(kWhole, unit.value(11)));
        break;
    // An unknown mode keeps the heading and sub-panel already on display.
    default:
        break;
    }
    return u;
}

namespace {

// How a "Processor info" column gets its text in a normal-view tick, worked out once from the tick's own
// rules: a replay asks for the columns once per listing, hundreds of thousands of times, and building the
// whole tick (a hundred fields by name) for 68 of them took most of its time. tst_statusview holds these
// texts to those of the whole tick.
struct ColumnRule
{
    // Design is the fallback for a column that has neither a table entry nor a rule of its own, so
    // a newly added name still yields a text.
    enum Kind { Value, SelectedMode, FanSpeed, Uid, RfCoupled, SiteNr, GroupNr, IdNr, Design } kind = Design;
    int index = 0;
    QString pattern;
    QString text; // Design: the text as designed; SelectedMode: the text when the switch position is unknown
};

// Works out one rule per column, in the order of processorInfoColumns. Sinks that count columns
// depend on the list having the same length and order.
QList<ColumnRule> makeColumnRules()
{
    // Turns the table round, from field name to entry, because columns are known by name. The
    // pointers are used inside this function only; index and pattern are copied into the rule.
    QHash<QString, const ValueField *> byField;
    for (const ValueField &f : valueFields()) {
        for (const QString &name : f.fields)
            byField.insert(name, &f);
    }
    // Mode 1 is as good as another here, since the rules read texts and the mode changes
    // visibility alone.
    const DisplayState design = StatusView::designState(1);
    QList<ColumnRule> rules;
    for (const QString &name : StatusView::processorInfoColumns()) {
        ColumnRule r;
        if (const ValueField *f = byField.value(name)) {
            r.kind = ColumnRule::Value;
            r.index = f->index;
            r.pattern = f->pattern;
        } else if (name == QLatin1String("dspCurrentSelectedMode")) {
            r.kind = ColumnRule::SelectedMode;
            // The column repeats dspSelectedMode, so its fallback is that field's design text, the
            // dash from unknownValues.
            r.text = design.text(QStringLiteral("dspSelectedMode"));
        } else if (name == QLatin1String("dspnActualFanspeedForDisplay")) {
            r.kind = ColumnRule::FanSpeed;
        } else if (name == QLatin1String("dspUID")) {
            r.kind = ColumnRule::Uid;
        } else if (name == QLatin1String("dspRFCoupled")) {
            r.kind = ColumnRule::RfCoupled;
        } else if (name == QLatin1String("dspUIDSiteNr")) {
            r.kind = ColumnRule::SiteNr;
        } else if (name == QLatin1String("dspUIDGroupNr")) {
            r.kind = ColumnRule::GroupNr;
        } else if (name == QLatin1String("dspUIDIDNr")) {
            r.kind = ColumnRule::IdNr;
        } else {
            r.text = design.text(name);
        }
        rules.append(r);
    }
    return rules;
}

} // namespace

namespace {

// Hands each "Processor info" column of the unit at currentAddress to sink, in column order: a number with
// its pattern as sink.number(pattern, value), any other text as sink.text(text). The one place these rules
// live, for the texts and for the log line built as bytes alike.
template<typename Sink>
void eachProcessorInfoColumn(const DeviceState &state, const UnitRecord &unit, Sink &&sink)
{
    // Worked out at the first call and reused for the rest of the run, which is where the time is
    // saved in a replay.
    static const QList<ColumnRule> rules = makeColumnRules();
    static const QString kThreeDigits = QStringLiteral("000.");
    static const QString kZero = QStringLiteral("0");
    for (const ColumnRule &r : rules) {
        switch (r.kind) {
        // Each case calls the sink exactly once. Texts finds the column name by counting calls, so
        // a skipped or doubled call would shift the columns after it.
        case ColumnRule::Value:
            sink.number(r.pattern, unit.value(r.index));
            break;
        case ColumnRule::SelectedMode: {
            const int pos = cellInt(unit, 29);
            // The same limits as in modeDigits. There is no earlier display to keep here, so a
            // position outside them takes the design text.
            if (pos >= 0 && pos <= 15)
                sink.text(QString::fromLatin1(kSwitchPositions[pos].digit));
            else
                sink.text(r.text);
            break;
        }
        case ColumnRule::FanSpeed:
            if (cellInt(unit, 15) == 2)
                sink.text(kZero);
            else
                sink.number(kWhole, unit.value(53));
            break;
        case ColumnRule::Uid:
            sink.text(state.uid);
            break;
        case ColumnRule::RfCoupled:
            // The coupled value from the identity answer comes first, and the one stored in the
            // unit record serves when that text is not a number. linkIsUp makes the same choice
            // but also stores the number; here the record stays unchanged.
            sink.number(kWhole, fmt::toInt(state.uidRfCoupled).value_or(unit.rfCoupled));
            break;
        case ColumnRule::SiteNr:
            sink.number(kThreeDigits, state.uidSiteNr);
            break;
        case ColumnRule::GroupNr:
            sink.text(state.uidGroup ? QString(QChar::fromLatin1(state.uidGroup)) : QString());
            break;
        case ColumnRule::IdNr:
            sink.number(kThreeDigits, state.uidIdNr);
            break;
        case ColumnRule::Design:
            sink.text(r.text);
            break;
        }
    }
}

} // namespace

// Gives the column names and texts straight from the device state, without building a normal view.
// With no current unit it falls back to an empty display, so the caller still gets the full set of
// columns.
QList<QPair<QString, QString>> StatusView::processorInfoFields(const DeviceState &state)
{
    const UnitRecord *unit = state.currentUnit();
    if (!unit)
        return processorInfoFields(DisplayState());
    struct Texts
    {
        // Collects name and text pairs. Numbers are formatted and then go through text, so there
        // is one place that appends.
        const QStringList &columns = processorInfoColumns();
        QList<QPair<QString, QString>> fields;
        void number(const QString &pattern, double value) { text(fmt::formatFloat(pattern, value)); }
        // The number of fields collected so far is the index of the column being added, so the
        // third call gets columns[2].
        void text(const QString &shown) { fields.append({columns[fields.size()], shown}); }
    } texts;
    texts.fields.reserve(texts.columns.size());
    eachProcessorInfoColumn(state, *unit, texts);
    return texts.fields;
}

// Appends one log line's columns to out as Windows-1252 bytes. A tab follows each column, the last
// one included; existing content of out is kept and no line end is added, which leaves both to the
// caller.
void StatusView::appendProcessorInfoLine(const DeviceState &state, QByteArray &out)
{
    const UnitRecord *unit = state.currentUnit();
    if (!unit) {
        // Without a unit the line still has its full number of tabs, so later columns keep their
        // place in the log.
        for (const auto &field : processorInfoFields(DisplayState()))
            out += toWindows1252(field.second) + '\t';
        return;
    }
    struct Bytes
    {
        // Refers to the caller's buffer, so numbers are written into it directly with no QString
        // in between. Their text has to match what formatFloat gives in processorInfoFields.
        QByteArray &out;
        void number(const QString &pattern, double value)
        {
            fmt::appendFloat(out, pattern, value);
            out += '\t';
        }
        void text(const QString &shown) { out += toWindows1252(shown) + '\t'; }
    } bytes{out};
    eachProcessorInfoColumn(state, *unit, bytes);
}

// Reads the columns back from a display state, so it reports what that state holds and not what
// the unit's cells say now.
QList<QPair<QString, QString>> StatusView::processorInfoFields(const DisplayState &shown)
{
    QList<QPair<QString, QString>> fields;
    for (const QString &name : processorInfoColumns())
        fields.append({name, shown.text(name)});
    return fields;
}

} // namespace vc

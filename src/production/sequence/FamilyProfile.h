#pragma once
// What the families' production sequences do differently (where each family's EEPROM plan and firmware version
// stand is the device-type file's: readFamilySettings). One engine (ProductionSequence) runs every family;
// this table is all it knows of a family. DV is the reference; SO, MI and PE differ only where a column says.

#include <QString>

namespace vc {

struct FamilyProfile
{
    int familyIndex;
    int eepromWriteLimitMs;     // task 3
    int ponRepeatMs;            // mode-knob check: PON poll repeat
    bool mode7MountingPicture;  // step 1 shows another picture in mode 7
    bool keepFocusOnSensorStep; // step 10 keeps the focus on "OK ga verder"
    bool sensorInstructions;    // step 10 changes its text and pictures by the fitted sensors
    bool redLedCheck;           // an operator check of the red LEDs after the sensor step (step 11)
    int lastStep;               // the page of the final START
    const char *networkWriteError; // caption of the message when the network copy fails
    // The serial window's "ON" box (the communication switch both windows mirror) is also checked where the
    // programming starts, so the unit is polled from the first task on. The knob check ends with the switch
    // on in every family.
    bool serialWindowOn;
    // The end of the programming turns polling on for a moment before it turns it off; the other families
    // only turn it off.
    bool pollingBlipAtProgrammingEnd;
    const char *pageControl;   // object name of the family page's step pages
};

// SO, DV, MI, PE; nullptr for the families without a sequence (NV, KV).
const FamilyProfile *familyProfile(int familyIndex);

// Limits that every family shares.
namespace sequencelimits {
inline constexpr int kFanCheckMs = 300000;
inline constexpr int kConnectMs = 600000;
inline constexpr int kVerifyMs = 30000;
inline constexpr int kFirmwareMs = 200000;
inline constexpr int kFirmwareCompareAfterMs = 20000;
inline constexpr int kModeKnobMs = 200000;
inline constexpr int kRedLedCheckMs = 300000;
inline constexpr int kSupplyRepeatMs = 100;
inline constexpr int kWriteRepeatMs = 100;
inline constexpr int kInfRepeatMs = 500;
inline constexpr int kKnobSettleMs = 1000;
} // namespace sequencelimits

} // namespace vc

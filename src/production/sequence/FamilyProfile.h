#pragma once
// What the families' production sequences do differently (where each family's EEPROM plan and firmware version
// stand is the device-type file's: readFamilySettings). One engine (ProductionSequence) runs every family;
// this table is all it knows of a family. DV is the reference; SO, MI and PE differ only where a field says.
// Which families have a sequence at all is the family table's (FamilyInfo::reach); tst_familytable
// holds the two together.

#include <QString>

#include <span>

namespace vc {

// One page of a family's sequence, in page order. The engine walks these rows and the production window
// builds the family's pages from the same rows, so the pages and the engine cannot disagree on the order.
struct SequenceStep
{
    // What the engine does on the page; the page's controls follow from it.
    enum class Kind {
        Mount,         // "OK ga verder" (step 1: the product code and the mounting picture)
        KnobToZero,    // the instruction is the button's own caption
        SupplyAndLink, // "OK ga verder"; configuring only goes on at KnobBack
        FansStopped,   // JA, NEE, "OK ga verder": NEE or OK pass, JA or the time-out fail
        KnobToRun,     // "OK ga verder"
        FansRun,       // JA, NEE, "OK ga verder": JA or OK pass, NEE or the time-out fail
        KnobBack,      // "OK ga verder"; clears the task panels of an earlier programming
        Programming,   // the five tasks, START and "OK ga verder"
        KnobCheck,     // requested and measured knob position
        Sensor,        // fitting the sensors and unplugging the PC link
        RedLed,        // PASS and FAIL only
        Final,         // record and label; always the last row
    };
    Kind kind;
    const char *text; // the instruction (Dutch, as the language files' CODE1 has it)
    // FansStopped, FansRun, RedLed: the check's button (name and caption).
    const char *checkButton = nullptr;
    const char *checkCaption = nullptr;
    // The page's "OK ga verder" (or knob button) when its name is not "<F>S<n>GAVERDER".
    const char *goOnName = nullptr;
};

struct FamilyProfile
{
    int familyIndex;
    std::span<const SequenceStep> steps; // the family's pages, 1.. in this order
    int eepromWriteLimitMs;     // task 3
    int ponRepeatMs;            // mode-knob check: PON poll repeat
    bool mode7MountingPicture;  // step 1 shows another picture in mode 7
    bool keepFocusOnSensorStep; // step 10 keeps the focus on "Koppel de PC verbinding los", then "OK ga verder"
    bool sensorInstructions;    // step 10 changes its text and pictures by the fitted sensors
    const char *networkWriteError; // caption of the message when the network copy fails
    // The serial window's "ON" box (the communication switch both windows mirror) is also checked where the
    // programming starts, so the unit is polled from the first task on. The knob check ends with the switch
    // on in every family.
    bool serialWindowOn;
    // The end of the programming turns polling on for a moment before it turns it off; the other families
    // only turn it off.
    bool pollingBlipAtProgrammingEnd;
    const char *pageControl;   // object name of the family page's step pages
    const char *recordToNumberKey; // the record's key of the TO number: "TONummer" or "TOnr"
    // The unit type reference: on the first page (`ToestelTYpe`) and its four lines in the record (PE).
    bool unitTypeReference;

    int lastStep() const { return int(steps.size()); } // the page of the final START
    // The page (1..) of the first step of kind; 0 when the family has none.
    int stepOf(SequenceStep::Kind kind) const;
    bool hasStep(SequenceStep::Kind kind) const { return stepOf(kind) > 0; }
};

// The words a failed product's result names its step or task by (the results table's fail_step): one name
// per kind of step, whatever the family calls the page, so the figures of every family add up.
const char *stepName(SequenceStep::Kind kind);
// The programming step's five tasks, in order.
inline constexpr const char *kProgrammingTaskNames[5] = {"supply on", "connect", "write the plan",
                                                          "verify by read-back", "firmware version"};
// The final step's two parts.
inline constexpr char kRecordTaskName[] = "write the record";
inline constexpr char kLabelTaskName[] = "print the label";

// Every family that has a production sequence, in FamilyIndex order.
std::span<const FamilyProfile> familyProfiles();
// nullptr for a family without a sequence (NV, KV) or anything that is not a family.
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

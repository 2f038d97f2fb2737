#pragma once
// What the two board stations (controller board, mode 14; booster board, mode 13) compute, apart from the
// line and the window: the table of their differences, the EEPROM plan the write step sends, the read-back
// comparison, and the station record with its file name. The station's step machine strings these together;
// keeping them pure lets each rule be tested on its own.

#include "common/OperatingMode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace vc {

class IniFile;

// The twins' differences, one row each.
struct BoardStationProfile
{
    int mode;                       // operating mode
    QString windowClass;            // "TOMXC002ProdForm" / "TKVBProdForm"
    QString titlePrefix;            // followed by the line number
    QString testTimeCaption;
    QString section;                // device-type file section of "SWVERSION" and the EEPROM plan
    QString labelSection;           // device-type file section of the label offsets
    QString defaultFile;            // EEPROM default file in the ini folder
    QString defaultSection;
    QList<std::pair<int, int>> extraPlan; // planned values besides the device-type file's
    bool hasDipSwitchStep;
    int writeStep;                  // then compare, record, make label, print label, end: one step each
    int labelPauseMs;               // before making and before printing the label
    bool pauseStopsStepTimer;       // the controller station stops its step timer during the pause
    bool labelTakesBoosterFields;   // product reference, "30W", "12Vdc" on the label
    QString productCode;
    QString resultFamily;           // the family the results table files its boards under

    int compareStep() const { return writeStep + 1; }
    int recordStep() const { return writeStep + 2; }
    int labelStep() const { return writeStep + 3; }
    int printStep() const { return writeStep + 4; }
    int endStep() const { return writeStep + 5; }
    // The number of step pages: the label page (index labelStep()) is the last; printing shows it too.
    int pageCount() const { return labelStep() + 1; }
    QString windowTitle(int lineNumber) const { return titlePrefix + QString::number(lineNumber); }

    static const BoardStationProfile &controller();
    static const BoardStationProfile &booster();
    // The profile of a board-station mode; nullptr for any other mode.
    static const BoardStationProfile *forMode(OperatingMode mode);
};

// One planned value per EEPROM address 0..1023; -1: not planned (not written).
struct BoardEepromPlan
{
    static constexpr int kSize = 1024;
    std::array<int, kSize> value;

    BoardEepromPlan() { value.fill(-1); }
    QList<int> writtenAddresses() const;
};

// The values the write step stamps into the unit: its line number and the time of the write (take it from
// SerialNumberSource::issueStation(), so the number is one never issued before and matches the stamp).
struct ProductionStamp
{
    int lineNumber = 0;
    QDateTime time;
    // The eight panel values: line, year - 2000, month, day, hour, minute, second, milliseconds / 10.
    std::array<int, 8> fields() const;
    // Each of the eight written with at least two digits, run together: the unit's serial number (the
    // station form of SerialNumberSource).
    QString serialNumber() const;
};

// The write step's plan: the device-type file's "EEPROM000".."EEPROM999" of the profile's section (a
// missing or negative key leaves the address unwritten), the profile's extra values, then the stamp at 246..
// 249 and 256..260.
BoardEepromPlan writePlan(const BoardStationProfile &profile, const IniFile &deviceTypes, const ProductionStamp &stamp);
// The frame the write step sends for one address (link/PcFrames.h).
QString writeFrame(int address, int value);

// The compare step completes the plan for the unplanned addresses from the EEPROM default file (255 when it
// has no key) and compares it with the image read back.
void completeFromDefaults(BoardEepromPlan &plan, const BoardStationProfile &profile, const IniFile &defaults);

struct EepromComparison
{
    int matching = 0;          // addresses that count as equal
    QStringList mismatchLines; // newest first, as the memo shows them
    // The same addresses in address order: address, the value planned, the value read.
    struct Difference
    {
        int address = 0;
        int expected = 0;
        int actual = 0;
    };
    QList<Difference> differences;
    bool agreed = false;       // at most one address differs
    bool passed() const { return agreed; }
};
// The link's station rule (ComparePolicy::station()): address 0 always counts; address 254 counts when the
// unit holds anything but 255 and is never listed; one difference passes. image holds at least 1000 values
// (the unit's EEPROM as read back); plan entries beyond 999 are not read.
EepromComparison compareEeprom(const BoardEepromPlan &plan, const float *image);

// The station record and its file name.
struct StationRecord
{
    int lineNumber = 0;
    QString productCode;
    QString serialNumber;
    double reportedVersion = 0;
    QString testTime;          // as shown ("0.0")
    int testResult = 0;
    const float *image = nullptr; // 1000 values; nullptr: the unit has no record (all read as 0)

    QStringList lines() const;
    QString fileName() const;
};
// Writes the record's lines with CR LF into folder + fileName(), completely or not at all. Returns false
// (and the reason) when the file could not be written.
bool writeStationRecord(const StationRecord &record, const QString &folder, QString *error = nullptr);

} // namespace vc

#pragma once
// The one record of link state: what the units last told us, the answer flags the command operations wait
// on, and the per-address unit table. Written by the frame decoder and read by every window; it lives on
// the main thread only, so it needs no locking.

#include <QString>
#include <QtGlobal>

#include <array>
#include <bit>
#include <vector>

namespace vc {

// One 32-bit cell of the information listing. The unit's listing mixes measured values (floats) and
// counters/states (integers); which one a cell holds is fixed by its index, see UnitRecord::cellKind().
class InfoCell
{
public:
    void setFloat(float v) { m_bits = std::bit_cast<quint32>(v); }
    void setInt(qint32 v) { m_bits = quint32(v); }
    float toFloat() const { return std::bit_cast<float>(m_bits); }
    qint32 toInt() const { return qint32(m_bits); }
    bool operator==(const InfoCell &) const = default;

private:
    quint32 m_bits = 0;
};

struct UnitRecord
{
    static constexpr int kInfoCells = 100;   // INF indexes 0..99 (99 is the end-of-listing marker)
    static constexpr int kEepromSize = 1000; // EEPROM parameters 0..999

    enum class CellKind { None, Float, Int };

    // How the value of an incoming INF index is kept: Float or Int, or None for indexes that are not stored
    // (13, 68, 71, 74..99 and anything outside 0..99).
    static CellKind indexKind(int index);
    static bool isFloatIndex(int index) { return indexKind(index) == CellKind::Float; }
    static bool isIntIndex(int index) { return indexKind(index) == CellKind::Int; }
    // The cell an INF index is written to: the index itself, except 34 -> 5 and 35 -> 25; -1 when not stored.
    static int cellOf(int index);
    // Type of a cell by cell number (cells 34 and 35 are never written and read as None).
    static CellKind cellKind(int cell);

    // Stores an INF value the way the unit's listing is kept: floats as float, integers truncated toward
    // zero (saturated to the 32-bit range). Indexes that are not stored are ignored.
    void storeInfo(int index, double value);
    // The value shown for an INF index (34 and 35 read their target cells); 0 for indexes not stored.
    double value(int index) const;
    // Stores a PEE value, cut toward zero, and marks it read; indexes outside 0..999 are ignored.
    void storeEeprom(int index, double value);
    // Forgets which values arrived. The EEPROM readers do this before a listing, so that an index whose
    // answer is lost (or garbled) shows as missing instead of as whatever the image held before.
    void clearEepromRead() { eepromRead.fill(0); }

    // Truncation toward zero that saturates at the 32-bit range instead of overflowing (NaN gives 0).
    static qint32 truncToInt(double value);

    std::array<InfoCell, kInfoCells> info{};
    std::array<float, kEepromSize> eeprom{};
    std::array<quint8, kEepromSize> paramPresent{};
    // 1 where a PEE answer stored the value since the last clearEepromRead().
    std::array<quint8, kEepromSize> eepromRead{};
    int rfCoupled = 0;
};

struct DeviceState
{
    static constexpr int kUnitCount = 255; // bus addresses 0..254

    // Port (serial window / receive thread)
    QString portName;     // device path of the chosen port
    QString lineSettings; // "38400,N,8,1"
    bool portOpen = false;
    bool stopReceiver = false;

    // Answer flags and link state
    bool answerReceived = false;
    int aliveCount = 0;
    int currentAddress = 0;
    int lastSourceAddress = 0;
    char frameKindChar = 0;
    int leadInPresent = 0; // 2: the last data frame carried a lead-in, 1: it did not
    int leadInNumber = 0;
    bool serviceMode = false;
    int powerOnCode = 0;

    // EEPROM listing and writes
    int eepromLastIndex = 0;
    bool eepromAnswerSeen = false;
    int eepromDumpActive = 0;
    int eepromDumpDone = 0;
    bool eepromEndSeen = false;
    int writeAckPending = 0;

    // Information listing
    bool infDone = false;
    int infAliveCount = 0;
    bool infAlive = false;
    bool commandComplete = false;
    int pollCycle = 0;
    bool logRequested = false;
    // The listing values in `units` were received before the port was last opened or lost: they are not
    // the unit's state now, and the live monitor shows them as unknown until a listing ends (INF 99) again.
    bool listingStale = false;

    // Identity answer
    QString uid;
    int uidDeviceType = 0;
    int uidModeSwitch = 0;
    int uidDigit35 = 0;
    QString uidRfCoupled;
    int uidSiteNr = 0;
    char uidGroup = 0;
    int uidIdNr = 0;

    // Raw command built by the UID tool and sent by the raw-send button.
    QString rawCommandText;

    // Per bus address 0..254. On the heap: the table is about 1.4 MB.
    std::vector<UnitRecord> units = std::vector<UnitRecord>(kUnitCount);

    // The record of a bus address, nullptr for addresses without one (outside 0..254).
    UnitRecord *unitAt(int address)
    {
        return address >= 0 && address < kUnitCount ? &units[size_t(address)] : nullptr;
    }
    const UnitRecord *unitAt(int address) const
    {
        return address >= 0 && address < kUnitCount ? &units[size_t(address)] : nullptr;
    }
    // An EEPROM listing ended since the last call (the fields showing the image are refilled once per listing).
    bool takeEndedListing()
    {
        const bool ended = eepromDumpDone == 1;
        eepromDumpDone = 0;
        return ended;
    }

    UnitRecord *currentUnit() { return unitAt(currentAddress); }
    const UnitRecord *currentUnit() const { return unitAt(currentAddress); }
};

} // namespace vc

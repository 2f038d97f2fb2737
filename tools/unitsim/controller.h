#pragma once
// A controller board or booster on the bus: its status listing, its EEPROM, its identity, its power-on value
// and the self-test it runs on a station's jig, together with the faults a real unit shows now and then.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <array>

namespace vc {
class Timer;
}

namespace vc::sim {

class Line;
struct Frame;

struct UnitOptions
{
    int address = 1;
    int deviceType = 1; // 9 is a booster
    int modeSwitch = 0; // rotary switch position 0..15
    double firmware = 1.2;
    QByteArray uid; // 16 characters; empty: made from the address
    int uidBroadcastSeconds = 5;
    int selftestSteps = 7;
    int selftestIntervalMs = 1000;
    bool selftestExit = false;
    bool leadIn = true;
    bool needsSupply = false; // answers only while the relay box's supply relay is on
    bool pcLink = true;       // the PC link is plugged into the unit
    bool silent = false;
    bool badChecksum = false;
    int losePercent = 0;
    quint32 seed = 1;
    int lateMs = 0;
    QSet<int> stuck;
    QSet<int> unanswered;     // EEPROM writes to these indexes are neither stored nor answered
    QSet<QByteArray> ignored; // commands ("PEE", "WEE", ...) the unit leaves alone, as if never sent
    int listingCut = -1;      // the EEPROM listing breaks off after this index (no end marker); -1: whole
    QSet<int> lostInListing;    // EEPROM indexes the listing leaves out
    QSet<int> garbledInListing; // EEPROM indexes listed with a wrong checksum
};

class Controller : public QObject
{
    Q_OBJECT
public:
    // Mark this unit's frames in the line's send queue; the two listings apart, so a repeated request can
    // see that its listing is still going out.
    enum Tag { kTag = 1, kInfoTag, kEepromTag };
    static constexpr int kEepromSize = 1000;
    static constexpr int kErasedValue = 255;

    Controller(Line *line, const UnitOptions &options, QObject *parent = nullptr);

    // Start values from a settings table (".dbi": "[EEPROMDATA]" with keys "000".."999") or any INI-style list
    // of "index = value" lines; "EEPROM_12 = 3" and "EEPROM012=3" count too. Non-numeric keys are skipped.
    bool loadEeprom(const QString &path, QString *error);

    int address() const { return m_o.address; }
    // Moves the unit to another bus address (its identity keeps the uid it has).
    void setAddress(int address) { m_o.address = qBound(0, address, 998); }
    bool powered() const { return m_powered; }
    void setPowered(bool on);

    // The PC link's plug in the unit: unplugged, the unit neither hears the line nor is heard on it (unlike
    // silent, which still takes every command); what it had not sent yet is lost.
    bool pcLinkPlugged() const { return m_o.pcLink; }
    void setPcLink(bool plugged);
    void setSilent(bool on) { m_o.silent = on; }
    void setBadChecksum(bool on) { m_o.badChecksum = on; }
    void setLosePercent(int percent) { m_o.losePercent = qBound(0, percent, 100); }
    void setLateMs(int ms) { m_o.lateMs = qMax(0, ms); }
    void setStuck(int index, bool stuck);
    void setUnanswered(int index, bool unanswered);
    void setIgnored(const QByteArray &command, bool ignored);
    void setLostInListing(int index, bool lost);
    void setGarbledInListing(int index, bool garbled);
    void setListingCut(int lastIndex) { m_o.listingCut = lastIndex < 0 ? -1 : qMin(lastIndex, kEepromSize - 1); }
    void setModeSwitch(int position) { m_o.modeSwitch = position; }
    void setDeviceType(int type) { m_o.deviceType = type; }
    void setFirmware(double version) { m_o.firmware = version; }
    void setUidBroadcast(int seconds);
    void setSelftestSteps(int steps) { m_o.selftestSteps = qMax(0, steps); }
    void setSelftestIntervalMs(int ms) { m_o.selftestIntervalMs = qMax(1, ms); }
    void setSelftestExit(bool on) { m_o.selftestExit = on; }

    // A value of the status listing; index 0 is the firmware version and 29 the mode switch, 34 and 35 are
    // the listing's second copies of 5 and 25. False when index or value is not acceptable.
    bool setInfo(int index, const QByteArray &value);
    QByteArray info(int index) const;
    bool setEeprom(int index, int value);
    int eeprom(int index) const { return m_eeprom.at(size_t(index)); }

    // BODY as this unit puts it on the line: its lead-in, the body, the checksum (wrong under --bad-checksum).
    QByteArray wireFrame(const QByteArray &body) const;
    // Sends the identity broadcast now (when powered and not silent).
    void broadcastUid();
    // Starts the self-test as a station's wake-up frame does, or stops it.
    void startSelftest();
    void stopSelftest();
    // Puts the self-test at step (starting it when it does not run) and reports that step now; the next
    // steps follow at the usual interval. Lets a test hold the unit at a step with a long interval.
    void setSelftestStep(int step);
    int selftestStep() const { return m_selftestStep; }
    int modeSwitch() const { return m_o.modeSwitch; }
    double firmware() const { return m_o.firmware; }

    // "address=1 device-type=1 ..." for the console's state line.
    QString stateText() const;

private:
    void onFrame(const Frame &f);
    // Whether to answer a command now; counts a lost answer.
    bool willAnswer();
    bool canTalk() const { return m_powered && m_o.pcLink && !m_o.silent; }
    void reply(const QByteArray &wire, int tag = kTag);
    // Drops every frame of this unit that has not started to go out.
    void withdrawAll();
    void broadcast(const QByteArray &wire);
    QByteArray sourceKind() const;
    QByteArray leadIn() const;
    QByteArray dataFrame(const QByteArray &destination, const QByteArray &command, const QByteArray &data,
                         bool garbled = false) const;
    QByteArray identityFields() const;

    void sendInfoListing();
    void sendEepromDump();
    void writeEeprom(const Frame &f);
    void uidWrite(const Frame &f);
    void reportSelftest();
    void nextSelftestStep();
    void reset();

    Line *m_line;
    UnitOptions m_o;
    bool m_powered = true;
    QMap<int, QByteArray> m_info;
    std::array<int, kEepromSize> m_eeprom{};
    QRandomGenerator m_random;

    char m_rfCoupled = '0';
    QByteArray m_site = "001";
    char m_group = 'A';
    QByteArray m_idNr;

    Timer *m_uidTimer;
    Timer *m_selftestTimer;
    int m_selftestStep = -1; // -1: not running
    bool m_selftestExitDue = false;
};

} // namespace vc::sim

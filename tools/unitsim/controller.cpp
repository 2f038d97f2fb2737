/*
 * Simulates one unit on the bus: frames from the line go through onFrame(), which drops what the
 * unit cannot hear or what is not addressed to it and hands the rest to a handler that queues the
 * answer. m_o holds both the settings and the simulated faults, and the setters may change it
 * between two frames. Outgoing frames carry tags, by which a repeated listing request is
 * recognised and by which a power loss, an unplugged link or a reset takes back what is still
 * queued. Two timers act without any request: one broadcasts the identity, the other advances the
 * self-test.
 */
#include "controller.h"

#include "line.h"
#include "simlog.h"

#include "common/Clock.h"
#include "link/DeviceState.h"

#include <QFile>

#include <algorithm>

namespace vc::sim {

namespace {
constexpr int kInfoEnd = 99; // the listing's last index: the tool takes it as "listing complete"

// What a controller in normal operation reports, one value per index of the status listing. 0 (firmware)
// and 29 (mode switch) come from the options; 34 and 35 repeat 5 and 25.
const std::pair<int, const char *> kDefaultInfo[] = {
    {1, "45.3"},  {2, "45.1"},  {3, "21.4"},  {4, "21.3"},  {5, "80"},    {6, "2"},     {7, "30"},
    {8, "2.0"},   {9, "2.0"},   {10, "0.5"},  {11, "21.0"}, {12, "3.0"},  {13, "0"},    {14, "2"},
    {15, "1"},    {16, "0"},    {17, "3"},    {18, "1"},    {19, "0"},    {20, "0"},    {21, "28.0"},
    {22, "18.0"}, {23, "1"},    {24, "0"},    {25, "0.0"},  {26, "12"},   {27, "0"},    {28, "2"},
    {30, "1"},    {31, "0"},    {32, "20"},   {33, "15"},   {36, "30.0"}, {37, "25.0"}, {38, "20.0"},
    {39, "24.0"}, {40, "21.0"}, {41, "0"},    {42, "0.0"},  {43, "0"},    {44, "0.0"},  {45, "0"},
    {46, "0"},    {47, "0"},    {48, "0.0"},  {49, "0"},    {50, "0"},    {51, "22.0"}, {52, "0"},
    {53, "45"},   {54, "22.5"}, {55, "22.4"}, {56, "0"},    {57, "2"},    {58, "0"},    {59, "0"},
    {60, "0"},    {61, "5"},    {62, "0"},    {63, "0"},    {64, "0"},    {65, "1"},    {66, "1"},
    {67, "0"},    {68, "0"},    {69, "0"},    {70, "1234"}, {71, "0"},    {72, "17"},   {73, "0"},
};

QByteArray threeDigits(int n)
{
    return QByteArray::number(n).rightJustified(3, '0');
}

bool isNumber(const QByteArray &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// "000" -> 0, "EEPROM_12" -> 12, "EEPROM012" -> 12; -1 for anything else.
int eepromKeyIndex(QByteArray key)
{
    key = key.trimmed();
    // The prefix matches in any case and is cut off before the underscore, so "eeprom_12" becomes
    // "_12", then "12".
    if (key.toUpper().startsWith("EEPROM"))
        key = key.mid(6);
    if (key.startsWith('_'))
        key = key.mid(1);
    bool ok = false;
    const int index = key.toInt(&ok);
    // toInt() accepts a sign, so without the check on the first character "+5" would count as
    // index 5.
    return ok && !key.isEmpty() && key.at(0) != '-' && key.at(0) != '+' ? index : -1;
}
} // namespace

Controller::Controller(Line *line, const UnitOptions &options, QObject *parent)
    : QObject(parent), m_line(line), m_o(options), m_random(options.seed), m_uidTimer(new Timer(this)),
      m_selftestTimer(new Timer(this))
{
    // Twelve fixed characters and four address digits make the 16 of a uid: address 7 gives
    // "0A1B2C3D4E5F0007". It is built once, here, so a later setAddress() leaves it alone.
    if (m_o.uid.isEmpty())
        m_o.uid = "0A1B2C3D4E5F" + QByteArray::number(m_o.address).rightJustified(4, '0');
    // The id starts as the address but is separate from it: uidWrite() replaces it and
    // setAddress() does not touch it. The modulo keeps it at three digits.
    m_idNr = threeDigits(m_o.address % 1000);
    for (const auto &[index, value] : kDefaultInfo)
        m_info.insert(index, value);
    m_eeprom.fill(kErasedValue);
    // A unit that depends on the supply relay starts dead and stays so until setPowered(true).
    m_powered = !m_o.needsSupply;

    connect(m_line, &Line::frameReceived, this, &Controller::onFrame);
    connect(m_uidTimer, &Timer::timeout, this, &Controller::broadcastUid);
    setUidBroadcast(m_o.uidBroadcastSeconds);
    // Each self-test step arms the timer for the next one, so the sequence ends by simply not
    // starting it again.
    m_selftestTimer->setSingleShot(true);
    connect(m_selftestTimer, &Timer::timeout, this, &Controller::nextSelftestStep);
}

// Returns false, with error filled in, when the file cannot be opened or a valid index has a value
// that is not a number. Lines read before the bad one are already stored by then.
bool Controller::loadEeprom(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    int lineNr = 0;
    while (!file.atEnd()) {
        ++lineNr;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const int index = eepromKeyIndex(line.left(eq));
        if (index < 0 || index >= kEepromSize)
            continue; // other keys of the file, e.g. the ".dbi" tables' extra key 1000
        bool ok = false;
        const double value = line.mid(eq + 1).trimmed().toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("%1:%2: the value of EEPROM index %3 is not a number").arg(path).arg(lineNr).arg(index);
            return false;
        }
        // Indexes the file does not mention keep their value, and of several lines for one index
        // the last wins; "012" and "EEPROM_12" are the same index.
        m_eeprom[size_t(index)] = UnitRecord::truncToInt(value); // whole numbers, cut toward zero
    }
    return true;
}

// Switching on sends nothing by itself. The broadcast timer keeps running while the supply is off;
// broadcast() drops its frames through canTalk() until power is back.
void Controller::setPowered(bool on)
{
    if (on == m_powered)
        return;
    m_powered = on;
    qCDebug(lcSim, "unit %d: supply %s", m_o.address, on ? "on" : "off");
    if (!on) {
        // Whatever was still going out stops with the supply; the self-test starts again from scratch.
        withdrawAll();
        stopSelftest();
    }
}

// Unlike a power loss, unplugging does not stop a running self-test: its steps go on unheard, and
// after plugging in again the reports continue from the step reached by then.
void Controller::setPcLink(bool plugged)
{
    if (plugged == m_o.pcLink)
        return;
    m_o.pcLink = plugged;
    qCDebug(lcSim, "unit %d: PC link %s", m_o.address, plugged ? "plugged in" : "unplugged");
    if (!plugged)
        withdrawAll();
}

void Controller::setStuck(int index, bool stuck)
{
    if (stuck)
        m_o.stuck.insert(index);
    else
        m_o.stuck.remove(index);
}

void Controller::setUnanswered(int index, bool unanswered)
{
    if (unanswered)
        m_o.unanswered.insert(index);
    else
        m_o.unanswered.remove(index);
}

void Controller::setLostInListing(int index, bool lost)
{
    if (lost)
        m_o.lostInListing.insert(index);
    else
        m_o.lostInListing.remove(index);
}

void Controller::setGarbledInListing(int index, bool garbled)
{
    if (garbled)
        m_o.garbledInListing.insert(index);
    else
        m_o.garbledInListing.remove(index);
}

// Stored in upper case because onFrame() looks up the command exactly as it stands in the frame,
// and the commands it knows are upper case.
void Controller::setIgnored(const QByteArray &command, bool ignored)
{
    if (ignored)
        m_o.ignored.insert(command.toUpper());
    else
        m_o.ignored.remove(command.toUpper());
}

// Zero or a negative number turns the broadcast off. A uidWrite() or a direct broadcastUid() still
// sends the identity then.
void Controller::setUidBroadcast(int seconds)
{
    m_o.uidBroadcastSeconds = qMax(0, seconds);
    if (m_o.uidBroadcastSeconds > 0)
        m_uidTimer->start(m_o.uidBroadcastSeconds * 1000);
    else
        m_uidTimer->stop();
}

// The end index is refused because a value there would look like the end of the listing. An index
// below it that has no default, such as 80, is accepted and from then on appears in the listing.
bool Controller::setInfo(int index, const QByteArray &value)
{
    if (index < 0 || index >= kInfoEnd || !isNumber(value))
        return false;
    const double v = value.toDouble();
    // The firmware version and the switch position have the ranges of their own options.
    if ((index == 0 && !(v >= 0 && v < 10)) || (index == 29 && !(v >= 0 && v <= 15)))
        return false;
    // Indexes 34 and 35 are written through to 5 and 25, and info() reads them from there, so the
    // two copies cannot differ. The firmware is kept as a number and shown with one decimal, so
    // "1.26" reads back as "1.3"; a switch position of "7.9" becomes 7. Other values keep the text
    // they were given.
    switch (index) {
    case 0: setFirmware(v); break;
    case 29: setModeSwitch(int(v)); break;
    case 34: m_info.insert(5, value); break;
    case 35: m_info.insert(25, value); break;
    default: m_info.insert(index, value); break;
    }
    return true;
}

QByteArray Controller::info(int index) const
{
    switch (index) {
    case 0: return QByteArray::number(m_o.firmware, 'f', 1);
    case 29: return QByteArray::number(m_o.modeSwitch);
    case 34: return m_info.value(5);
    case 35: return m_info.value(25);
    default: return m_info.value(index);
    }
}

bool Controller::setEeprom(int index, int value)
{
    if (index < 0 || index >= kEepromSize)
        return false;
    m_eeprom[size_t(index)] = value;
    return true;
}

namespace {
QString indexList(const QSet<int> &set)
{
    // QSet has no fixed order; sorting makes the same set give the same text, so {7, 3} reads
    // "3,7".
    QList<int> sorted(set.cbegin(), set.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (int i : sorted)
        texts << QString::number(i);
    return texts.isEmpty() ? QStringLiteral("-") : texts.join(QLatin1Char(','));
}
} // namespace

QString Controller::stateText() const
{
    QStringList ignored;
    for (const QByteArray &c : m_o.ignored)
        ignored << QString::fromLatin1(c);
    // Sorted for the same reason as the index lists: the reply must not depend on hash order.
    ignored.sort();
    // Each arg() fills the lowest placeholder number still left, so the calls below follow the
    // numbers and not the text: pc-link comes sixth in the line but is %13 and therefore the
    // thirteenth call. A new field takes the next free number and adds its call at the end,
    // wherever it stands in the text.
    return QStringLiteral("address=%1 device-type=%2 mode-switch=%3 firmware=%4 powered=%5 pc-link=%13 silent=%6 "
                          "bad-checksum=%7 lose=%8 late=%9 stuck=%10 unanswered=%14 ignore=%15 listing-cut=%16 "
                          "selftest-step=%11 rf-coupled=%12")
        .arg(m_o.address)
        .arg(m_o.deviceType)
        .arg(m_o.modeSwitch)
        .arg(QString::number(m_o.firmware, 'f', 1))
        .arg(m_powered ? "on" : "off")
        .arg(m_o.silent ? "on" : "off")
        .arg(m_o.badChecksum ? "on" : "off")
        .arg(m_o.losePercent)
        .arg(m_o.lateMs)
        .arg(indexList(m_o.stuck))
        .arg(m_selftestStep)
        .arg(QChar::fromLatin1(m_rfCoupled))
        .arg(m_o.pcLink ? "on" : "off")
        .arg(indexList(m_o.unanswered))
        .arg(ignored.isEmpty() ? QStringLiteral("-") : ignored.join(QLatin1Char(',')))
        .arg(m_o.listingCut < 0 ? QStringLiteral("-") : QString::number(m_o.listingCut));
}

void Controller::onFrame(const Frame &f)
{
    if (!m_o.pcLink || !m_powered)
        return; // nothing reaches a unit without its PC link, and an unpowered one hears nothing
    // This frame names its unit by uid and not by bus address, so it has to be handled before the
    // destination checks.
    if (f.kind == Frame::UidWrite) {
        uidWrite(f);
        return;
    }
    if (f.kind != Frame::Data || f.destinationKind() != "MXC")
        return;
    // 999 addresses all units at once. An address that is not three digits comes back as -1 and is
    // not taken for this unit.
    const int to = f.destinationAddress();
    if (to != 999 && to != m_o.address)
        return;

    const QByteArray cmd = f.command();
    // Handled ahead of the fault and busy checks, so a reset works on a silent unit and also
    // breaks off a listing that is still going out.
    if (cmd == "RST") {
        reset();
        return;
    }
    if (cmd != "INF" && cmd != "PEE" && cmd != "WEE" && cmd != "PON" && cmd != "UID" && cmd != "XXX")
        return; // not a command this unit knows
    if (m_o.ignored.contains(cmd)) {
        qCDebug(lcSim, "unit %d: %s ignored (fault)", m_o.address, cmd.constData());
        return;
    }
    // A unit busy sending a listing does not start the same listing again (the tool repeats its request
    // when the answer is slow to come).
    if ((cmd == "INF" && m_line->pending(kInfoTag) > 0) || (cmd == "PEE" && m_line->pending(kEepromTag) > 0)) {
        qCDebug(lcSim, "unit %d: %s ignored, its listing is still going out", m_o.address, cmd.constData());
        return;
    }
    // Decided before the command is carried out: when the answer is lost, a WEE stores nothing and
    // an XXX does not start the self-test.
    if (!willAnswer())
        return;
    if (cmd == "INF")
        sendInfoListing();
    else if (cmd == "PEE")
        sendEepromDump();
    else if (cmd == "WEE")
        writeEeprom(f);
    else if (cmd == "PON")
        // The power-on value: the mode switch position offset by 19.
        reply(dataFrame("PCU999", "PON", "000" + QByteArray::number(m_o.modeSwitch + 19)));
    else if (cmd == "UID")
        reply(dataFrame("PCU999", "UID", identityFields()));
    else if (cmd == "XXX")
        startSelftest();
}

// bounded(100) yields 0 to 99, so 30 percent loses the answer on 0 to 29, and 100 percent loses it
// each time. The generator is seeded from the options and is drawn from just here, so the same
// seed and the same commands lose the same answers.
bool Controller::willAnswer()
{
    if (!canTalk())
        return false;
    if (m_o.losePercent > 0 && int(m_random.bounded(100)) < m_o.losePercent) {
        qCDebug(lcSim, "unit %d: answer lost", m_o.address);
        return false;
    }
    return true;
}

// Answers wait lateMs; identity broadcasts do not pass through here and go out without that delay.
void Controller::reply(const QByteArray &wire, int tag)
{
    m_line->send(wire, m_o.lateMs, tag);
}

// Each tag has to be named here; frames queued under a tag missing from this list would still go
// out after the unit lost its power.
void Controller::withdrawAll()
{
    for (int tag : {kTag, kInfoTag, kEepromTag})
        m_line->withdraw(tag);
}

void Controller::broadcast(const QByteArray &wire)
{
    if (canTalk())
        m_line->send(wire, 0, kTag);
}

QByteArray Controller::sourceKind() const
{
    return m_o.deviceType == 9 ? "KVB" : "MXC";
}

QByteArray Controller::leadIn() const
{
    return m_o.leadIn ? "00" + threeDigits(m_o.address) : QByteArray();
}

QByteArray Controller::dataFrame(const QByteArray &destination, const QByteArray &command,
                                 const QByteArray &data, bool garbled) const
{
    // destination is kind and address ("PCU999"); the source is this unit, except for the identity
    // broadcast, which goes out as "999ALL999".
    const QByteArray source = destination == "ALL999" ? "999" : threeDigits(m_o.address);
    // With unit 7, a status value of 80 at index 5 gives "MXC007PCU999ZINF00580": source,
    // destination, the letter Z, command, three-digit index and value. Lead-in and checksum are
    // added around this.
    const QByteArray body = sourceKind() + source + destination + 'Z' + command + data;
    // A garbled entry gets a wrong checksum whatever the unit-wide badChecksum says.
    return garbled ? Line::encode(leadIn(), body, true) : wireFrame(body);
}

QByteArray Controller::wireFrame(const QByteArray &body) const
{
    return Line::encode(leadIn(), body, m_o.badChecksum);
}

QByteArray Controller::identityFields() const
{
    // uid (16), device type (2), mode switch (1, hexadecimal), a digit, RF coupled, site (3), group, id (3).
    const char modeDigit = "0123456789ABCDEF"[qBound(0, m_o.modeSwitch, 15)];
    // A short uid is filled up with zeros on the right and a long one cut, so the fields behind it
    // keep their places; uidWrite() compares against the same padded form, and the two must change
    // together. Switch position 10 goes out as "A".
    return m_o.uid.leftJustified(16, '0', true) + QByteArray::number(m_o.deviceType % 100).rightJustified(2, '0')
           + modeDigit + '0' + m_rfCoupled + m_site + m_group + m_idNr;
}

void Controller::broadcastUid()
{
    broadcast(dataFrame("ALL999", "UID", identityFields()));
}

void Controller::sendInfoListing()
{
    QList<int> indexes = m_info.keys();
    // These four are not kept in m_info but come from info(), so they are added here and then
    // sorted into place.
    indexes << 0 << 29 << 34 << 35;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int index : indexes)
        reply(dataFrame("PCU999", "INF", threeDigits(index) + info(index)), kInfoTag);
    // Goes out last and under the listing's tag, so a repeated INF is ignored until the end mark
    // has left too.
    reply(dataFrame("PCU999", "INF", threeDigits(kInfoEnd) + "0"), kInfoTag);
}

void Controller::sendEepromDump()
{
    // Index 999 comes last and ends the listing for the tool; a listing that breaks off never gets there.
    const int last = m_o.listingCut >= 0 ? m_o.listingCut : kEepromSize - 1;
    // The cut index itself is still sent: a cut at 10 lists 0 to 10, eleven entries. Leaving out
    // index 999 through lostInListing also takes away the end mark.
    for (int i = 0; i <= last; ++i) {
        if (m_o.lostInListing.contains(i))
            continue;
        reply(dataFrame("PCU999", "PEE", threeDigits(i) + QByteArray::number(m_eeprom[size_t(i)]),
                        m_o.garbledInListing.contains(i)),
              kEepromTag);
    }
}

// An index or value that does not parse, or an index outside 0 to 999, gets no answer at all. An
// index marked both unanswered and stuck behaves as unanswered, since that check returns first.
void Controller::writeEeprom(const Frame &f)
{
    bool okIndex = false;
    bool okValue = false;
    const int index = f.data1().toInt(&okIndex);
    const double value = f.data2().toDouble(&okValue);
    if (!okIndex || !okValue || index < 0 || index >= kEepromSize) {
        qCDebug(lcSim, "unit %d: WEE ignored, index or value not acceptable", m_o.address);
        return;
    }
    if (m_o.unanswered.contains(index)) {
        qCDebug(lcSim, "unit %d: write of EEPROM %d lost (fault)", m_o.address, index);
        return;
    }
    const int kept = UnitRecord::truncToInt(value);
    if (m_o.stuck.contains(index))
        qCDebug(lcSim, "unit %d: EEPROM %d stuck at %d (%d not kept)", m_o.address, index, m_eeprom[size_t(index)], kept);
    else
        m_eeprom[size_t(index)] = kept;
    // A stuck index is acknowledged like a good write, so the fault shows only when the EEPROM is
    // read back.
    reply(Line::plain("OK"));
}

void Controller::uidWrite(const Frame &f)
{
    // "UID" + uid (16) + "WDA" + 0/1 + site (3) + group + id (3): couples the unit to the radio network.
    const QByteArray &b = f.body;
    if (b.mid(3, 16) != m_o.uid.leftJustified(16, '0', true) || b.mid(19, 3) != "WDA" || !m_powered)
        return;
    // Frame::parse() gives this kind only to bodies of at least 30 characters, so the fixed
    // positions up to 29 used here exist.
    m_rfCoupled = b.at(22);
    m_site = b.mid(23, 3);
    m_group = b.at(26);
    m_idNr = b.mid(27, 3);
    qCDebug(lcSim, "unit %d: RF coupled %c, site %s, group %c, id %s", m_o.address, m_rfCoupled, m_site.constData(),
            m_group, m_idNr.constData());
    broadcastUid(); // lets the tool see the new state without waiting for the next broadcast
}

// During a running self-test a further call only reports the current step and does not disturb the
// timer. With no steps and no exit configured the timer is not started, and the unit stays at step
// 0 until it is stopped.
void Controller::startSelftest()
{
    if (m_selftestStep < 0) {
        m_selftestStep = 0;
        m_selftestExitDue = false;
        if (m_o.selftestSteps > 0 || m_o.selftestExit)
            m_selftestTimer->start(m_o.selftestIntervalMs);
    }
    // The station polls while the first step runs; the unit answers every poll with where it is.
    reportSelftest();
}

void Controller::setSelftestStep(int step)
{
    step = qBound(0, step, 99);
    if (m_selftestStep < 0)
        m_selftestExitDue = false;
    m_selftestStep = step;
    // Otherwise the rest of the old interval would cut the new step short. A step at or beyond
    // selftestSteps is allowed; without the exit option the unit then stays there.
    m_selftestTimer->stop();
    if (m_selftestStep < m_o.selftestSteps) {
        m_selftestTimer->start(m_o.selftestIntervalMs);
    } else if (m_o.selftestExit) {
        m_selftestExitDue = true;
        m_selftestTimer->start(m_o.selftestIntervalMs);
    }
    reportSelftest();
}

// Sends nothing and leaves queued reports alone; setPowered() and reset() call withdrawAll() as
// well for that.
void Controller::stopSelftest()
{
    m_selftestTimer->stop();
    m_selftestStep = -1;
    m_selftestExitDue = false;
}

void Controller::reportSelftest()
{
    const QByteArray step = QByteArray::number(m_selftestStep).rightJustified(2, '0');
    // Step 3 with firmware 1.2 reads "IISMSTART031.2": two digits for the step, then the version.
    const QByteArray text = "IISMSTART" + step + QByteArray::number(m_o.firmware, 'f', 1);
    if (canTalk())
        m_line->send(Line::plain(text), m_o.lateMs, kTag);
}

// With selftestSteps at 2 and the exit on, the reports are 00, 01 and 02, one interval apart, and
// IISMEXIT follows one interval after 02. Without the exit the timer is not started after 02, and
// the unit keeps answering XXX with that step.
void Controller::nextSelftestStep()
{
    // A timeout delivered after the self-test was stopped must not start it again.
    if (m_selftestStep < 0)
        return;
    if (m_selftestExitDue) {
        if (canTalk())
            m_line->send(Line::plain("IISMEXIT"), 0, kTag);
        // The self-test ends even when the unit cannot talk and its exit message was not sent.
        stopSelftest();
        return;
    }
    if (m_selftestStep < m_o.selftestSteps) {
        ++m_selftestStep;
        reportSelftest();
    }
    if (m_selftestStep < m_o.selftestSteps) {
        m_selftestTimer->start(m_o.selftestIntervalMs);
    } else if (m_o.selftestExit) {
        m_selftestExitDue = true;
        m_selftestTimer->start(m_o.selftestIntervalMs);
    }
}

// Drops queued frames and the self-test and sends no answer. EEPROM, status values, radio coupling
// and the configured faults stay as they are.
void Controller::reset()
{
    qCDebug(lcSim, "unit %d: reset", m_o.address);
    withdrawAll();
    stopSelftest();
}

} // namespace vc::sim

// Arbitrary bytes off the serial line, through frame assembly and decoding.
//
// Input layout: byte 0 picks the operating mode and a few state flags, byte 1 the size of the reads the
// rest is fed in. Besides "no crash, no undefined behaviour" it checks what must hold for any input:
// the assembler's text never outgrows its buffer, a frame we build ourselves never fails its checksum, and
// the unit table keeps its size.
//
// Every input starts from a blank state. Copying a whole blank unit table (1.4 MB) per input took most of
// the run time, so only the records the decoder may have written are put back: it writes a unit record
// only at the address it has just made current, so the current address after each frame names every
// record an input touched. Every 4096th input compares the whole table with a blank one, so a write that
// this tracking misses is found rather than carried silently into later inputs.

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"

#include <QByteArray>
#include <QString>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_frames: %s\n", what);
    std::abort();
}

bool isBlank(const vc::UnitRecord &u)
{
    static const vc::UnitRecord blank;
    // Bitwise: a NaN stored in the image must count as a change.
    return u.info == blank.info && std::memcmp(u.eeprom.data(), blank.eeprom.data(), sizeof u.eeprom) == 0
        && u.paramPresent == blank.paramPresent && u.eepromRead == blank.eepromRead && u.rfCoupled == blank.rfCoupled;
}

// The state every input starts from, less its unit table.
const vc::DeviceState &blankHead()
{
    static const vc::DeviceState head = [] {
        vc::DeviceState s;
        s.units = {};
        return s;
    }();
    return head;
}

class TouchedUnits
{
public:
    void add(int address)
    {
        if (address >= 0 && address < vc::DeviceState::kUnitCount && !m_seen.test(size_t(address))) {
            m_seen.set(size_t(address));
            m_list[m_count++] = address;
        }
    }
    // Puts the touched records back to blank and forgets them.
    void reset(vc::DeviceState &state)
    {
        for (int i = 0; i < m_count; ++i)
            state.units[size_t(m_list[i])] = vc::UnitRecord{};
        m_seen.reset();
        m_count = 0;
    }

private:
    std::bitset<vc::DeviceState::kUnitCount> m_seen;
    int m_list[vc::DeviceState::kUnitCount] = {};
    int m_count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t control = data[0];
    const size_t chunk = size_t(data[1] % 64) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    static const int modes[] = {1, 2, 9, 13, 14, 15, 20, 3};
    static vc::DeviceState state;
    static TouchedUnits touched;
    static unsigned long inputs = 0;
    {
        std::vector<vc::UnitRecord> units = std::move(state.units);
        state = blankHead();
        state.units = std::move(units);
        touched.reset(state);
    }
    if (++inputs % 4096 == 0) {
        for (const vc::UnitRecord &u : state.units) {
            if (!isBlank(u))
                fail("a unit record written by an earlier input was not put back");
        }
    }
    state.logRequested = control & 0x08;
    // Kept from input to input like the state (a decoder holds nothing of its own between frames but
    // these settings): making one per input was a good share of the time.
    static bool crcBad = false;
    static vc::FrameDecoder decoder(state);
    static const bool wired = [] {
        // UTC: a local time looks the time zone up on disk, for every text answer.
        decoder.setDateTimeProvider([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC); });
        QObject::connect(&decoder, &vc::FrameDecoder::comInfoLine, [](const QString &line) {
            if (line == QLatin1String("error : CRC bad") || line == QLatin1String("error : CRC conversion bad"))
                crcBad = true;
        });
        return true;
    }();
    (void)wired;
    decoder.setOperatingMode(modes[control & 0x07]);
    const auto parse = [&](const QByteArray &text) {
        decoder.ParseFrame(text);
        touched.add(state.currentAddress);
    };

    // The receive path, in reads of the chosen size.
    vc::FrameAssembler assembler([&](const QByteArray &text) {
        if (text.size() > vc::FrameAssembler::kWrapAbove + 1)
            fail("assembled text longer than the buffer allows");
        parse(text);
    });
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(chunk))
        assembler.feed(bytes.sliced(at, std::min<qsizetype>(qsizetype(chunk), bytes.size() - at)));
    if (assembler.writePosition() < 0 || assembler.writePosition() > vc::FrameAssembler::kWrapAbove)
        fail("write position out of range");

    // The injected path takes any text, including the frame characters the assembler filters out.
    assembler.inject(bytes);
    parse(assembler.text());
    parse(bytes.toByteArray());

    // A frame we send must pass our own checksum check when it comes back.
    QByteArray body;
    for (char c : bytes) {
        if (c != '\0')
            body.append(c);
    }
    const QByteArray sent = vc::frame::buildSendFrame("<" + body + ">");
    crcBad = false;
    parse(sent.sliced(1, sent.size() - 2));
    if (crcBad)
        fail("our own frame failed its checksum");

    if (state.units.size() != size_t(vc::DeviceState::kUnitCount))
        fail("unit table resized");
    if (const vc::UnitRecord *u = state.currentUnit()) {
        double sum = 0;
        for (int i = 0; i < vc::UnitRecord::kInfoCells + 2; ++i)
            sum += u->value(i);
        (void)sum;
    }
    return 0;
}

// Arbitrary bytes off the serial line, through frame assembly and decoding.
//
// Input layout: byte 0 picks the operating mode and a few state flags, byte 1 the size of the reads the
// rest is fed in. Besides "no crash, no undefined behaviour" it checks what must hold for any input:
// the assembler's text never outgrows its buffer, a frame we build ourselves never fails its checksum, and
// the unit table keeps its size.

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_frames: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t control = data[0];
    const size_t chunk = size_t(data[1] % 64) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    static const int modes[] = {1, 2, 9, 13, 14, 15, 20, 3};
    // Every input starts from a blank state; copying over a kept one reuses its unit table instead of
    // mapping 1.4 MB afresh each run.
    static const vc::DeviceState blank;
    static vc::DeviceState state;
    state = blank;
    state.logRequested = control & 0x08;
    vc::StationHandoff booster, controller;
    booster.expectedVersion = (control & 0x10) ? 1.2 : 0;
    controller.expectedVersion = (control & 0x20) ? 1.2 : 0;

    vc::FrameDecoder decoder(state);
    decoder.setOperatingMode(modes[control & 0x07]);
    if (!(control & 0x40))
        decoder.setStations(&booster, &controller);
    decoder.setDateTimeProvider([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    bool crcBad = false;
    QObject::connect(&decoder, &vc::FrameDecoder::comInfoLine, [&](const QString &line) {
        if (line == QLatin1String("error : CRC bad") || line == QLatin1String("error : CRC conversion bad"))
            crcBad = true;
    });

    // The receive path, in reads of the chosen size.
    vc::FrameAssembler assembler([&](const QByteArray &text) {
        if (text.size() > vc::FrameAssembler::kWrapAbove + 1)
            fail("assembled text longer than the buffer allows");
        decoder.ParseFrame(text);
    });
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(chunk))
        assembler.feed(bytes.sliced(at, std::min<qsizetype>(qsizetype(chunk), bytes.size() - at)));
    if (assembler.writePosition() < 0 || assembler.writePosition() > vc::FrameAssembler::kWrapAbove)
        fail("write position out of range");

    // The injected path takes any text, including the frame characters the assembler filters out.
    assembler.inject(bytes);
    decoder.ParseFrame(assembler.text());
    decoder.ParseFrame(bytes.toByteArray());

    // A frame we send must pass our own checksum check when it comes back.
    QByteArray body;
    for (char c : bytes) {
        if (c != '\0')
            body.append(c);
    }
    const QByteArray sent = vc::frame::buildSendFrame("<" + body + ">");
    crcBad = false;
    decoder.ParseFrame(sent.sliced(1, sent.size() - 2));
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

// Decoding of received frame texts into the device state.

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/FrameDecoder.h"
#include "support/UnitFrames.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vc;

using test::receivedText;
using test::three;
using test::unitAnswer;

namespace {

// A fixed time with a one-digit minute, so lines with a time stamp can be predicted. textAnswers
// looks for "07" in the stamp, which this time yields only if the minute is padded to two digits.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

} // namespace

// Each test feeds texts to ParseFrame and then reads the results from two sides: the fields of
// DeviceState and the signals the decoder sent out.
class TestFrameDecoder : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeviceState> state;
    // Works on the DeviceState above, not on a copy, so a test can preset fields before a frame
    // and read them afterwards. The order of these members matters: they are destroyed in reverse,
    // the spies before the decoder and the decoder before its state.
    std::unique_ptr<FrameDecoder> decoder;
    // Error lines and time-stamped text answers. An empty list after a data frame means that
    // checksum and fields were accepted.
    std::unique_ptr<QSignalSpy> info;
    // The raw text of each frame parsed outside a run, even when the decoder ignores it.
    std::unique_ptr<QSignalSpy> memo;

    // A spy holds one argument list per emission. The line text is the first argument, and the
    // order of emission is kept, so tests can compare whole sequences.
    QStringList infoLines() const
    {
        QStringList lines;
        for (const QList<QVariant> &args : *info)
            lines << args.at(0).toString();
        return lines;
    }
    // Compares with a default-built record, so it holds only on the fresh state from init. A test
    // that presets a unit's cells must check those cells itself, as wrongChecksum does.
    bool unitsUntouched() const
    {
        const UnitRecord blank;
        for (const UnitRecord &u : state->units) {
            if (u.info != blank.info || u.eeprom != blank.eeprom || u.eepromRead != blank.eepromRead)
                return false;
        }
        return true;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no counter,
    // flag or recorded signal carries over from one row to the next.
    void init()
    {
        // The decoder needs the state to exist, and the spies need the decoder, so the four
        // objects are built in this order.
        state = std::make_unique<DeviceState>();
        decoder = std::make_unique<FrameDecoder>(*state);
        decoder->setDateTimeProvider([] { return kNow; });
        info = std::make_unique<QSignalSpy>(decoder.get(), &FrameDecoder::comInfoLine);
        memo = std::make_unique<QSignalSpy>(decoder.get(), &FrameDecoder::comMemoLine);
    }

    // Characters 2..4 decide whether a lead-in is there; the body fields are counted after it.
    void leadIn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("address");
        // Counting from zero, characters 2..4 are "999", a number, so the body starts at character
        // 5: sender PCU007, receiver PCU999, kind Z, command INF, index 005, value 21.5.
        QTest::newRow("our lead-in") << QByteArray("00999PCU007PCU999ZINF00521.5") << 2 << 999 << 7;
        QTest::newRow("other lead-in") << QByteArray("AB123PCU008PCU999ZINF00521.5") << 2 << 123 << 8;
        // Characters 2..4 are "U00", which is no number, so the body starts at character 0. The 0
        // in the number column is a filler that leadIn does not compare.
        QTest::newRow("none") << QByteArray("PCU009PCU999ZINF00521.5") << 1 << 0 << 9;
        // "U99" is no number, so a body that starts with the sender's own "PCU999" has no lead-in.
        QTest::newRow("PCU999 body") << QByteArray("PCU999PCU999ZINF00521.5") << 1 << 0 << 999;
        // Whatever reads as a number counts, exponent and decimal point included.
        QTest::newRow("exponent") << QByteArray("001e2PCU010PCU999ZINF00521.5") << 2 << 100 << 10;
        // Characters 2..4 are "1.5", which counts as a lead-in and is cut to 1, not rounded to 2.
        QTest::newRow("fraction") << QByteArray("XX1.5PCU011PCU999ZINF00521.5") << 2 << 1 << 11;
    }
    void leadIn()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, present);
        QFETCH(int, number);
        QFETCH(int, address);
        decoder->ParseFrame(receivedText(content));
        QCOMPARE(infoLines(), QStringList());
        QCOMPARE(state->leadInPresent, present);
        if (present == 2)
            QCOMPARE(state->leadInNumber, number);
        QCOMPARE(state->currentAddress, address);
        QCOMPARE(state->lastSourceAddress, address);
        QCOMPARE(state->frameKindChar, 'Z');
        QCOMPARE(state->aliveCount, 10);
        // An address may have no record, and then unitAt gives null; the address checks above hold
        // either way. Index 5 is an integer cell, so 21.5 reads back as 21.
        if (const UnitRecord *u = state->unitAt(address))
            QCOMPARE(u->value(5), 21.0);
    }

    void infCells_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("cell");   // -1: nothing stored
        QTest::addColumn<double>("shown");
        // The cell holds a float, so the expected value is 1.2f widened to double, about
        // 1.20000005. A plain 1.2 would fail the comparison. The -3.25 in the next row is exact in
        // both types and needs no cast.
        QTest::newRow("float 0") << 0 << QByteArray("1.2") << 0 << double(1.2f);
        QTest::newRow("float 55") << 55 << QByteArray("-3.25") << 55 << -3.25;
        QTest::newRow("int 5 cut") << 5 << QByteArray("21.9") << 5 << 21.0;
        // Cutting drops the fraction: -2.7 becomes -2, where rounding down would give -3.
        QTest::newRow("int toward zero") << 28 << QByteArray("-2.7") << 28 << -2.0;
        // Two indexes can share one cell: 34 writes the integer cell 5 and 35 writes the float
        // cell 25. The later of two such values replaces the earlier one.
        QTest::newRow("34 into 5") << 34 << QByteArray("7.8") << 5 << 7.0;
        QTest::newRow("35 into 25") << 35 << QByteArray("7.5") << 25 << 7.5;
        // 1e12 does not fit a 32-bit int, and converting it directly would be undefined in C++.
        // The value is held at the largest int instead.
        QTest::newRow("huge int saturates") << 6 << QByteArray("1e12") << 6 << 2147483647.0;
        // From here on the indexes have no cell. Such a value is dropped without an error line,
        // yet the frame still counts as a sign of life and as part of a running listing.
        QTest::newRow("13 not stored") << 13 << QByteArray("5") << -1 << 0.0;
        QTest::newRow("68 not stored") << 68 << QByteArray("5") << -1 << 0.0;
        QTest::newRow("80 not stored") << 80 << QByteArray("5") << -1 << 0.0;
        QTest::newRow("120 not stored") << 120 << QByteArray("5") << -1 << 0.0;
    }
    void infCells()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, value);
        QFETCH(int, cell);
        QFETCH(double, shown);
        // Preset to the opposite of what is expected, so the check below proves that an ordinary
        // value marks the listing as unfinished again.
        state->infDone = true;
        decoder->ParseFrame(unitAnswer(3, "INF", three(index), value));
        QCOMPARE(infoLines(), QStringList());
        QCOMPARE(state->infDone, false);
        QCOMPARE(state->infAliveCount, 3);
        const UnitRecord &u = state->units[3];
        // The checks below use the cell number as an index, so a row with -1 has to end here.
        if (cell < 0) {
            QVERIFY(unitsUntouched());
            return;
        }
        // Read once by the index sent and once by the cell it lands in: for 34, value(34) and
        // value(5) must both give 7.
        QCOMPARE(u.value(index), shown);
        QCOMPARE(u.value(cell), shown);
        // The kind is asked for by index in one place and by cell in the other. The two must
        // agree, or a redirected index such as 35 would be cut like an integer on its way to a
        // float cell.
        QCOMPARE(UnitRecord::isFloatIndex(index), UnitRecord::cellKind(cell) == UnitRecord::CellKind::Float);
        // Nothing may spill over: each other cell must still equal a default InfoCell.
        for (int c = 0; c < UnitRecord::kInfoCells; ++c) {
            if (c != cell)
                QCOMPARE(u.info[size_t(c)], InfoCell());
        }
    }

    void infEndOfListing()
    {
        // Index 099 carries no reading but ends the listing: it sets infDone and commandComplete
        // and puts pollCycle at 1.
        QSignalSpy logs(decoder.get(), &FrameDecoder::listingLogRequested);
        decoder->ParseFrame(unitAnswer(1, "INF", "099", "0"));
        QVERIFY(state->infDone);
        QCOMPARE(state->pollCycle, 1);
        QVERIFY(state->commandComplete);
        QCOMPARE(logs.count(), 0);

        // The listing's end writes a log record only when one was asked for, and only once.
        state->logRequested = true;
        // The slot runs inside ParseFrame, as sender and receiver share a thread. It records that
        // the request flag is still set while the signal is out; the flag is cleared only
        // afterwards, so a listener may still read it.
        bool requestedDuringSignal = false;
        connect(decoder.get(), &FrameDecoder::listingLogRequested, this,
                [&] { requestedDuringSignal = state->logRequested; });
        decoder->ParseFrame(unitAnswer(1, "INF", "099", "0"));
        QCOMPARE(logs.count(), 1);
        QVERIFY(requestedDuringSignal);
        QVERIFY(!state->logRequested);
        decoder->ParseFrame(unitAnswer(1, "INF", "099", "0"));
        QCOMPARE(logs.count(), 1);
    }

    // A run decodes each frame at once, but lists its frames and tells waiters only at its end; a frame
    // after the run is listed on its own again.
    void runListsAndNotifiesAtItsEnd()
    {
        QSignalSpy frames(decoder.get(), &FrameDecoder::comMemoFrames);
        QSignalSpy notified(decoder->notifier(), &Notifier::changed);
        const QByteArray first = unitAnswer(1, "INF", "005", "21.5");
        const QByteArray second = unitAnswer(1, "INF", "099", "0");
        decoder->beginRun();
        // Runs nest: two calls to beginRun need two calls to endRun. The first endRun below leaves
        // the run open, so the second frame still belongs to it.
        decoder->beginRun();
        decoder->ParseFrame(first);
        // Only the reporting is held back. The state already shows the value in the middle of the
        // run.
        QCOMPARE(state->unitAt(1)->value(5), 21.0);
        decoder->endRun();
        decoder->ParseFrame(second);
        QVERIFY(state->infDone);
        QCOMPARE(frames.count(), 0);
        QCOMPARE(notified.count(), 0);
        decoder->endRun();
        QCOMPARE(frames.count(), 1);
        // The run's frames come as one byte array in order of arrival, with a zero byte after
        // each, the last one included.
        QCOMPARE(frames.first().first().toByteArray(), first + '\0' + second + '\0');
        QCOMPARE(notified.count(), 1);
        // A frame listed with its run is not listed again on its own.
        QCOMPARE(memo->count(), 0);

        decoder->ParseFrame(first);
        QCOMPARE(memo->count(), 1);
        // One notification for the whole run of two frames and one for the single frame after it.
        QCOMPARE(notified.count(), 2);
        // An empty run says nothing.
        decoder->beginRun();
        decoder->endRun();
        QCOMPARE(frames.count(), 1);
        QCOMPARE(notified.count(), 2);
    }

    void addressWithoutRecord()
    {
        // No unit record exists for address 300. The frame is still decoded and becomes the
        // current address, but its value has nowhere to go.
        decoder->ParseFrame(unitAnswer(300, "INF", "005", "21.5"));
        QCOMPARE(state->currentAddress, 300);
        QCOMPARE(state->aliveCount, 10);
        QVERIFY(unitsUntouched());

        // An EEPROM answer from such an address still moves the reader's index to 10 and counts as
        // an answer, so whoever waits for it is not held up.
        decoder->ParseFrame(unitAnswer(300, "PEE", "010", "5"));
        QVERIFY(state->answerReceived);
        QCOMPARE(state->eepromLastIndex, 10);
        QVERIFY(unitsUntouched());
    }

    void eeprom_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("stored");   // -1: nothing stored
        QTest::addColumn<float>("expected");
        QTest::addColumn<bool>("end");
        QTest::newRow("cut") << QByteArray("012") << QByteArray("12.9") << 12 << 12.0f << false;
        QTest::newRow("negative cut") << QByteArray("000") << QByteArray("-3.5") << 0 << -3.0f << false;
        // Index 999 is both a value and the end: 7 is stored in cell 999, and the dump is then
        // marked as finished.
        QTest::newRow("end marker") << QByteArray("999") << QByteArray("7") << 999 << 7.0f << true;
        // "-01" reads as the number -1. It must not be used as an array index, so nothing is
        // stored, but the answer and its index are still noted.
        QTest::newRow("negative index") << QByteArray("-01") << QByteArray("7") << -1 << 0.0f << false;
    }
    void eeprom()
    {
        QFETCH(QByteArray, index);
        QFETCH(QByteArray, value);
        QFETCH(int, stored);
        QFETCH(float, expected);
        QFETCH(bool, end);
        // A dump has to be under way for the test to see that the end marker clears this flag and
        // that other indexes leave it set.
        state->eepromDumpActive = 1;
        decoder->ParseFrame(unitAnswer(2, "PEE", index, value));
        QVERIFY(state->answerReceived);
        QVERIFY(state->eepromAnswerSeen);
        QCOMPARE(state->eepromLastIndex, index.toInt());
        QCOMPARE(state->eepromDumpActive, end ? 0 : 1);
        QCOMPARE(state->eepromDumpDone, end ? 1 : 0);
        QCOMPARE(state->eepromEndSeen, end);
        if (stored < 0) {
            QVERIFY(unitsUntouched());
        } else {
            QCOMPARE(state->units[2].eeprom[size_t(stored)], expected);
            QCOMPARE(state->units[2].eepromRead[size_t(stored)], quint8(1));
        }
    }

    void powerOn()
    {
        decoder->ParseFrame(unitAnswer(1, "PON", "000", "25.7"));
        QCOMPARE(state->powerOnCode, 6);
        QVERIFY(state->answerReceived);
        QCOMPARE(state->aliveCount, 10);
    }

    // A wrong checksum is reported and the frame decoded all the same, except that a parameter value is not
    // kept: it would be shown as the unit's setting and could be written back to it.
    void wrongChecksum_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("live value") << QByteArray("00999PCU001PCU999ZINF00521.5");
        QTest::newRow("parameter") << QByteArray("00999PCU001PCU999ZPEE10060");
    }
    void wrongChecksum()
    {
        QFETCH(QByteArray, content);
        // A value that differs from the 60 in the frame, set without its read flag. If the bad
        // frame were stored, the cell would change from 50 to 60 and the flag from 0 to 1.
        state->units[1].eeprom[100] = 50;
        // The checksum covers the whole text in front of it, lead-in included.
        const int right = frame::checksum(content);
        // One higher and wrapped at 256, so it differs from the right value yet still reads as a
        // three-digit number: 255 gives "000".
        const QByteArray wrong = three((right + 1) % 256);
        decoder->ParseFrame(content + wrong);
        QCOMPARE(memo->size(), 1);
        QCOMPARE(memo->at(0).at(0).toString(), QString::fromLatin1(content + wrong));
        // The second line names the computed checksum first, without padding, and then the three
        // characters as received.
        QCOMPARE(infoLines(), (QStringList{"error : CRC bad", QString::number(right) + " " + wrong}));
        QCOMPARE(state->aliveCount, 10);
        QCOMPARE(state->lastSourceAddress, 1);
        if (content.contains("INF")) {
            QCOMPARE(state->units[1].value(5), 21.0);
        } else {
            // Still an answer: the listing goes on and the reader's count moves.
            QVERIFY(state->answerReceived);
            QCOMPARE(state->eepromLastIndex, 100);
            QCOMPARE(state->units[1].eeprom[100], 50.0f);
            QCOMPARE(state->units[1].eepromRead[100], quint8(0));
        }
    }

    void checksumThatIsNoNumberDropsTheFrame()
    {
        // The last three characters, "x7?", are taken as the checksum. As they do not read as a
        // number, the frame is given up before its value 33.0 for index 6 is stored, unlike a
        // readable but wrong checksum.
        decoder->ParseFrame("00999PCU001PCU999ZINF00633.0x7?");
        QCOMPARE(infoLines(), (QStringList{"error : CRC conversion bad",
                                           QString::number(frame::checksum("00999PCU001PCU999ZINF00633.0"))
                                               + " x7?"}));
        QCOMPARE(state->units[1].value(6), 0.0);
    }

    void conversionErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("lastSource");
        // The decimal sign is a point, so "2,5" is an error and is not read as 2. The sender was
        // read before that and is kept as the last source.
        QTest::newRow("comma value") << QByteArray("PCU001PCU999ZINF0052,5") << "001 005 2,5" << 1;
        QTest::newRow("bad index") << QByteArray("PCU001PCU999ZINF0A521.5") << "001 0A5 21.5" << 1;
        // With an unreadable sender, the last source stays at its initial 0.
        QTest::newRow("bad address") << QByteArray("PCU0x!PCU999ZINF00521.5") << "0x! 005 21.5" << 0;
    }
    void conversionErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fields);
        QFETCH(int, lastSource);
        // A marker value. It must survive, because the current address changes only when address,
        // index and value all read, while the last source needs just the address.
        state->currentAddress = 77;
        decoder->ParseFrame(receivedText(content));
        QCOMPARE(infoLines(), (QStringList{"error : conversion error data1 data2 data3", fields}));
        QCOMPARE(state->currentAddress, 77);
        QCOMPARE(state->lastSourceAddress, lastSource);
        QVERIFY(unitsUntouched());
    }

    void ignoredTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        // The first half of "OK" is no acknowledgement, and a text this short must not be searched
        // for fields.
        QTest::newRow("one char") << QByteArray("O");
        // The receiver is MXC998 and not PCU999, so the frame is passed over without an error
        // line.
        QTest::newRow("not for us") << receivedText("PCU001MXC998ZINF00521.5");
        QTest::newRow("too short") << QByteArray("PCU999ZINF00");
    }
    void ignoredTexts()
    {
        QFETCH(QByteArray, text);
        QSignalSpy notified(decoder->notifier(), &Notifier::changed);
        decoder->ParseFrame(text);
        QCOMPARE(state->aliveCount, 0);
        QVERIFY(unitsUntouched());
        QCOMPARE(infoLines(), QStringList());
        // Still logged and still a reason for waits to look again.
        QCOMPARE(memo->count(), 1);
        QCOMPARE(memo->at(0).at(0).toString(), QString::fromLatin1(text));
        QCOMPARE(notified.count(), 1);
    }

    void ok()
    {
        // Set beforehand so that clearing it is visible. "OK" comes bare, with no addresses and no
        // checksum.
        state->writeAckPending = 1;
        decoder->ParseFrame("OK");
        QCOMPARE(state->writeAckPending, 0);
        QVERIFY(state->answerReceived);
        QCOMPARE(state->aliveCount, 10);
    }

    void textAnswers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("alive");
        QTest::addColumn<bool>("serviceMode");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("answered");
        // Start: serviceMode true, currentAddress 9, answerReceived false.
        QTest::newRow("not entered") << QByteArray("IISM NOT ENTERED") << 0 << false << 9 << false;
        // One character more and the text no longer matches the refusal. It is then an ordinary
        // text answer: it counts as a sign of life and leaves service mode on.
        QTest::newRow("not entered, longer") << QByteArray("IISM NOT ENTERED!") << 10 << true << 9 << false;
        QTest::newRow("exit to") << QByteArray("IISERVICE MODE EXIT TO") << 0 << false << 9 << false;
        // Entering and starting both move the current address to 4.
        QTest::newRow("entering") << QByteArray("IIENTERING SERVICE MODE") << 10 << true << 4 << false;
        QTest::newRow("start") << QByteArray("IISMSTART") << 10 << true << 4 << false;
        // The exit text changes neither service mode nor address here. What it does cause is a
        // signal, which selfTestReports checks.
        QTest::newRow("exit") << QByteArray("IISMEXIT") << 10 << true << 9 << false;
        QTest::newRow("weg ok") << QByteArray("IIWEGOK") << 10 << true << 9 << true;
        QTest::newRow("other") << QByteArray("IIHELLO") << 10 << true << 9 << false;
    }
    void textAnswers()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, alive);
        QFETCH(bool, serviceMode);
        QFETCH(int, address);
        QFETCH(bool, answered);
        state->serviceMode = true;
        state->currentAddress = 9;
        decoder->ParseFrame(text);
        QCOMPARE(state->aliveCount, alive);
        QCOMPARE(state->serviceMode, serviceMode);
        QCOMPARE(state->currentAddress, address);
        QCOMPARE(state->answerReceived, answered);
        QCOMPARE(infoLines(), QStringList{FrameDecoder::timeStamp(kNow) + " " + QString::fromLatin1(text)});
        QVERIFY(FrameDecoder::timeStamp(kNow).contains("07"));
    }

    // Self-test reports come out as signals in every mode: the decoder does not know who runs the test.
    void selfTestReports_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariantList>("progress"); // step, version reported, version; empty: none
        QTest::addColumn<int>("exits");
        QTest::addColumn<bool>("serviceMode");
        using L = QVariantList;
        // After "IISMSTART" come two characters for the step and then the version: "011.2" is step
        // 1, version 1.2.
        QTest::newRow("step and version") << 14 << QByteArray("IISMSTART011.2") << L{1, true, 1.2} << 0 << true;
        QTest::newRow("booster station") << 13 << QByteArray("IISMSTART052.0") << L{5, true, 2.0} << 0 << true;
        QTest::newRow("service mode too") << 2 << QByteArray("IISMSTART011.3") << L{1, true, 1.3} << 0 << true;
        // Step 0 is a real step and is reported; an unreadable one gives no signal.
        QTest::newRow("step 0") << 14 << QByteArray("IISMSTART001.2") << L{0, true, 1.2} << 0 << true;
        // A version that does not read still reports the step.
        QTest::newRow("no version") << 14 << QByteArray("IISMSTART03") << L{3, false, 0.0} << 0 << true;
        QTest::newRow("garbled version") << 14 << QByteArray("IISMSTART03x.y") << L{3, false, 0.0} << 0 << true;
        // "x1" is no step, so nothing is reported although the version would read. The start text
        // itself still switches service mode on.
        QTest::newRow("bad step") << 14 << QByteArray("IISMSTARTx11.2") << L{} << 0 << true;
        QTest::newRow("too short") << 14 << QByteArray("IISMSTART") << L{} << 0 << true;
        QTest::newRow("exit") << 13 << QByteArray("IISMEXIT 13") << L{} << 1 << false;
        QTest::newRow("exit in service mode") << 1 << QByteArray("IISMEXIT") << L{} << 1 << false;
        // The first matching text decides: an exit that also names a start is an exit.
        QTest::newRow("exit before start") << 14 << QByteArray("IISMEXIT IISMSTART011.2") << L{} << 1 << false;
        QTest::newRow("other text") << 14 << QByteArray("IIENTERING SERVICE MODE") << L{} << 0 << true;
    }
    void selfTestReports()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, text);
        QFETCH(QVariantList, progress);
        QFETCH(int, exits);
        QFETCH(bool, serviceMode);
        decoder->setOperatingMode(mode);
        QSignalSpy progressSpy(decoder.get(), &FrameDecoder::selfTestProgress);
        QSignalSpy exitSpy(decoder.get(), &FrameDecoder::serviceModeExitReported);
        decoder->ParseFrame(text);

        // The count comes first, since the checks below read the first emission and a row without
        // progress has none.
        QCOMPARE(progressSpy.size(), progress.isEmpty() ? 0 : 1);
        if (!progress.isEmpty()) {
            QCOMPARE(progressSpy.at(0).at(0).toInt(), progress.at(0).toInt());
            QCOMPARE(progressSpy.at(0).at(1).toBool(), progress.at(1).toBool());
            QCOMPARE(progressSpy.at(0).at(2).toDouble(), progress.at(2).toDouble());
        }
        QCOMPARE(exitSpy.size(), exits);
        QCOMPARE(state->serviceMode, serviceMode);
        // A start or entering text has set address 4; after an exit text the address is still the
        // initial 0.
        QCOMPARE(state->currentAddress, serviceMode ? 4 : 0);
    }

    void identity()
    {
        // Sets the last source to 1. The service-mode text then moves the current address to 4, so
        // the later return to 1 can only come from the identity answer.
        decoder->ParseFrame(unitAnswer(1, "INF", "005", "21.5"));
        decoder->ParseFrame("IIENTERING SERVICE MODE");
        QCOMPARE(state->currentAddress, 4);

        // Identity broadcasts come from address 999 to "ALL".
        decoder->ParseFrame(receivedText("00999PCU999ALL999ZUID0123456789ABCDEF09351123G045"));
        QCOMPARE(infoLines().size(), 1); // the service-mode line only: the checksum was right
        // After "UID" come 16 characters of identity, then "09" for the device type, "3", "5" and
        // "1" for the next three fields, "123" for the site, the group letter and "045" for the
        // number.
        QCOMPARE(state->uid, QString("0123456789ABCDEF"));
        QCOMPARE(state->uidDeviceType, 9);
        QCOMPARE(state->uidModeSwitch, 3);
        QCOMPARE(state->uidDigit35, 5);
        QCOMPARE(state->uidRfCoupled, QString("1"));
        QCOMPARE(state->uidSiteNr, 123);
        QCOMPARE(state->uidGroup, 'G');
        QCOMPARE(state->uidIdNr, 45);
        // An identity answer points back at the unit of the last data frame, not at its own sender.
        QCOMPARE(state->currentAddress, 1);
        // The identity answer came from 999, yet it does not become the last source. Otherwise a
        // second identity answer would point at 999 and not at the unit.
        QCOMPARE(state->lastSourceAddress, 1);

        // Numbers that do not read keep their old values; the rest is taken.
        decoder->ParseFrame(receivedText("PCU999ALL999ZUIDFEDCBA9876543210X9x61777Hzzz"));
        QCOMPARE(state->uid, QString("FEDCBA9876543210"));
        // "X9", "x" and "zzz" leave 9, 3 and 45 from the first answer in place, while 6, 777 and
        // the letter H between them are taken. Each field is judged alone.
        QCOMPARE(state->uidDeviceType, 9);
        QCOMPARE(state->uidModeSwitch, 3);
        QCOMPARE(state->uidDigit35, 6);
        QCOMPARE(state->uidRfCoupled, QString("1"));
        QCOMPARE(state->uidSiteNr, 777);
        QCOMPARE(state->uidGroup, 'H');
        QCOMPARE(state->uidIdNr, 45);
        QCOMPARE(state->currentAddress, 1);
    }

    // The receive path end to end: reads as they come off the line, through the assembler, into the state.
    void streamThroughAssembler()
    {
        // Hands each completed frame straight to the decoder, within the call to feed, so the
        // results can be checked as soon as the last piece is in.
        FrameAssembler assembler([&](const QByteArray &text) { decoder->ParseFrame(text); });
        QSignalSpy notified(decoder->notifier(), &Notifier::changed);
        const QByteArray a = "<" + unitAnswer(1, "INF", "000", "1.5") + ">";
        const QByteArray b = "<" + unitAnswer(1, "INF", "001", "2.5") + ">\r\n";
        const QByteArray c = "<" + unitAnswer(1, "INF", "099", "0") + ">";
        const QByteArray stream = a + b + c;
        // Split where it hurts: inside the lead-in, inside the checksum, between frames; a CR LF mid-frame.
        assembler.feed(stream.left(3));
        // The CR LF is added to the piece and is not part of stream, so the next piece goes on at
        // 3 + 30 = 33.
        assembler.feed(stream.mid(3, 30) + "\r\n");
        // Runs exactly to the end of the second frame and its CR LF, so the last piece is the
        // third frame whole.
        assembler.feed(stream.mid(33, a.size() + b.size() - 33));
        assembler.feed(stream.mid(a.size() + b.size()));

        QCOMPARE(infoLines(), QStringList());
        QCOMPARE(memo->count(), 3);
        // The decoder gets the bare text, without the angle brackets and without any CR LF from
        // inside or between frames.
        QCOMPARE(memo->at(1).at(0).toString(), QString::fromLatin1(unitAnswer(1, "INF", "001", "2.5")));
        QCOMPARE(notified.count(), 3);
        QCOMPARE(state->units[1].value(0), 1.5);
        QCOMPARE(state->units[1].value(1), 2.5);
        QVERIFY(state->infDone);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFrameDecoder)
#include "tst_framedecoder.moc"

#include "link/FrameDecoder.h"

#include "common/NumberFormat.h"
#include "link/FrameCodec.h"

#include <QLocale>
#include <QMetaMethod>

#include <limits>
#include <utility>
#include <optional>
#include <string_view>

namespace vc {

namespace {

// Fixed-position field of a frame; whatever part of it the text holds (frames can be short).
QByteArrayView field(QByteArrayView text, qsizetype pos, qsizetype len)
{
    if (pos >= text.size())
        return {};
    return text.sliced(pos, std::min(len, text.size() - pos));
}

char charAt(QByteArrayView text, qsizetype pos)
{
    return pos < text.size() ? text[pos] : '\0';
}

QString latin1(QByteArrayView text)
{
    return QString::fromLatin1(text);
}

// Whether text holds needle. QByteArray::contains takes a general search made for long texts, which cost
// more than all the rest of decoding a frame of forty characters.
bool holds(QByteArrayView text, std::string_view needle)
{
    return std::string_view(text.data(), size_t(text.size())).find(needle) != std::string_view::npos;
}

std::optional<int> toInt(QByteArrayView text)
{
    return fmt::toInt(text);
}

std::optional<double> toDouble(QByteArrayView text)
{
    return fmt::toDouble(text);
}

} // namespace

FrameDecoder::FrameDecoder(DeviceState &state, QObject *parent)
    : QObject(parent), m_state(state), m_now([] { return QDateTime::currentDateTime(); })
{
}

void FrameDecoder::setDateTimeProvider(DateTimeProvider provider)
{
    m_now = provider ? std::move(provider) : DateTimeProvider([] { return QDateTime::currentDateTime(); });
}

QString FrameDecoder::timeStamp(const QDateTime &dt)
{
    const QLocale locale = QLocale::system();
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(dt.time(), QLocale::ShortFormat);
}

void FrameDecoder::ParseFrame(const QByteArray &received)
{
    const qsizetype zero = received.indexOf('\0');
    const QByteArray text = zero < 0 ? received : received.first(zero);

    if (m_runDepth > 0) {
        // No text and no signal per frame: a replay brings a hundred thousand frames a second, of which the
        // serial window keeps the last few thousand.
        static const QMetaMethod framesSignal = QMetaMethod::fromSignal(&FrameDecoder::comMemoFrames);
        if (isSignalConnected(framesSignal)) {
            m_runFrames.append(text);
            m_runFrames.append('\0');
        }
    } else {
        // Nobody may be listing frames (a replay without the serial window): then the line is not made.
        static const QMetaMethod memoSignal = QMetaMethod::fromSignal(&FrameDecoder::comMemoLine);
        if (isSignalConnected(memoSignal))
            Q_EMIT comMemoLine(latin1(text));
    }

    if (text.size() >= 2) {
        if (text.startsWith("II")) {
            textAnswer(text);
        } else if (text.startsWith("OK")) {
            m_state.writeAckPending = 0;
            m_state.aliveCount = 10;
            m_state.answerReceived = true;
        } else {
            dataFrame(text);
        }
    }
    if (m_runDepth > 0)
        m_runNotify = true;
    else
        m_notifier.notify();
}

void FrameDecoder::endRun()
{
    if (m_runDepth == 0 || --m_runDepth > 0)
        return;
    if (!m_runFrames.isEmpty()) {
        // Handed over whole; the next run starts a buffer of its own rather than sharing this one.
        Q_EMIT comMemoFrames(std::exchange(m_runFrames, QByteArray()));
    }
    if (std::exchange(m_runNotify, false))
        m_notifier.notify();
}

void FrameDecoder::textAnswer(const QByteArray &text)
{
    DeviceState &s = m_state;
    s.aliveCount = 10;
    Q_EMIT comInfoLine(timeStamp(m_now()) + QLatin1Char(' ') + latin1(text));

    if (text == "IISM NOT ENTERED" || text == "IISERVICE MODE EXIT TO") {
        s.serviceMode = false;
        s.aliveCount = 0;
    } else if (text.contains("IISMEXIT")) {
        Q_EMIT serviceModeExitReported();
    } else if (text.contains("IISMSTART")) {
        s.serviceMode = true;
        s.currentAddress = 4;
        if (text.size() < 10)
            return;
        // The self-test report: "IISMSTART", two digits of step, three characters of version.
        const auto step = toInt(field(text, 9, 2));
        if (!step)
            return;
        const auto version = toDouble(field(text, 11, 3));
        Q_EMIT selfTestProgress(*step, version.has_value(), version.value_or(0.0));
    } else if (text == "IIENTERING SERVICE MODE") {
        s.serviceMode = true;
        s.currentAddress = 4;
    } else if (text == "IIWEGOK") {
        s.answerReceived = true;
    }
}

void FrameDecoder::dataFrame(const QByteArray &text)
{
    DeviceState &s = m_state;
    if (text.size() < 16 || (!holds(text, "PCU999") && !holds(text, "999ALL999ZUID")))
        return;
    s.aliveCount = 10;

    // A lead-in is recognised by characters 2..4 reading as a number 0..999 ("00999" -> 999); a body
    // starting with letters ("PCU001...") has none.
    QByteArrayView work(text);
    const auto leadIn = toDouble(field(text, 2, 3));
    if (leadIn && *leadIn >= 0 && *leadIn <= 999) {
        s.leadInPresent = 2;
        s.leadInNumber = int(*leadIn);
        work = work.sliced(5);
    } else {
        s.leadInPresent = 1;
    }

    const QByteArrayView address = field(work, 3, 3);
    const char kind = charAt(work, 12);
    const QByteArrayView command = field(work, 13, 3);
    const QByteArrayView data1 = field(work, 16, 3);
    QByteArrayView data2;
    bool checksumBad = false;
    if (work.size() >= 22) {
        data2 = work.sliced(19, work.size() - 22);
        const QByteArrayView received = work.last(3);
        // The checksum covers everything after "<" but the checksum digits, lead-in included.
        const int computed = frame::checksum(QByteArrayView(text).chopped(3));
        const auto detail = [&] { return QString::number(computed) + QLatin1Char(' ') + latin1(received); };
        const auto receivedValue = toInt(received);
        if (!receivedValue) {
            Q_EMIT comInfoLine(QStringLiteral("error : CRC conversion bad"));
            Q_EMIT comInfoLine(detail());
            return;
        }
        if (*receivedValue != computed) {
            // Reported but not rejected: the units have always been answered this way.
            checksumBad = true;
            Q_EMIT comInfoLine(QStringLiteral("error : CRC bad"));
            Q_EMIT comInfoLine(detail());
        }
    }

    if (address.isEmpty())
        return;

    if (command == "UID") {
        // Identity answer: each number is taken on its own, a field that does not read keeps its old value.
        s.uid = latin1(field(work, 16, 16));
        if (const auto v = toInt(field(work, 32, 2)))
            s.uidDeviceType = *v;
        if (const auto v = toInt(field(work, 34, 1)))
            s.uidModeSwitch = *v;
        if (const auto v = toInt(field(work, 35, 1)))
            s.uidDigit35 = *v;
        s.uidRfCoupled = latin1(field(work, 36, 1));
        if (const auto v = toInt(field(work, 37, 3)))
            s.uidSiteNr = *v;
        s.uidGroup = charAt(work, 40);
        if (const auto v = toInt(field(work, 41, 3)))
            s.uidIdNr = *v;
        s.currentAddress = s.lastSourceAddress;
        return;
    }

    const auto conversionError = [&] {
        Q_EMIT comInfoLine(QStringLiteral("error : conversion error data1 data2 data3"));
        Q_EMIT comInfoLine(latin1(address) + QLatin1Char(' ') + latin1(data1) + QLatin1Char(' ') + latin1(data2));
    };
    const auto addr = toInt(address);
    if (!addr)
        return conversionError();
    s.lastSourceAddress = *addr;
    if (data1.isEmpty())
        return;
    const auto index = toInt(data1);
    if (!index)
        return conversionError();
    if (data2.isEmpty())
        return;
    const auto value = toDouble(data2);
    if (!value)
        return conversionError();
    s.frameKindChar = kind;
    s.currentAddress = *addr;

    // Addresses without an entry (above 254) still count as answers; only their values are not kept.
    UnitRecord *unit = s.unitAt(*addr);
    if (command == "PON") {
        const qint64 code = qint64(UnitRecord::truncToInt(*value)) - 19;
        s.powerOnCode = int(std::max<qint64>(code, std::numeric_limits<int>::min()));
        s.aliveCount = 10;
        s.answerReceived = true;
    } else if (command == "PEE") {
        s.answerReceived = true;
        s.eepromAnswerSeen = true;
        s.aliveCount = 10;
        // A live value from a garbled frame is gone with the next listing; a parameter would be shown as the
        // unit's setting and could be written back to it. Left out, it counts as not read.
        if (unit && !checksumBad)
            unit->storeEeprom(*index, *value);
        s.eepromLastIndex = *index;
        if (*index == 999) {
            s.eepromDumpActive = 0;
            s.eepromDumpDone = 1;
            s.eepromEndSeen = true;
        }
    } else if (command == "INF") {
        s.aliveCount = 10;
        s.infAliveCount = 3;
        s.infDone = false;
        if (*index == 99) {
            s.infDone = true;
            s.listingStale = false;
            s.pollCycle = 1;
            s.commandComplete = true;
            if (s.logRequested) {
                Q_EMIT listingLogRequested();
                s.logRequested = false;
            }
        } else if (unit) {
            unit->storeInfo(*index, *value);
        }
    }
}

} // namespace vc

#include "production/sequence/EepromPlanTasks.h"

#include "common/NumberFormat.h"
#include "link/LinkSession.h"

namespace vc {

namespace {

QString three(int n)
{
    return QString::number(n).rightJustified(3, u'0');
}

constexpr int kWriteRepeatMs = 100;
const QString kReadEeprom = QStringLiteral("<PCU999MXC999ZPEE>");

} // namespace

QString eepromWriteFrame(int address, int value)
{
    return QStringLiteral("<PCU999MXC999ZWEE") + three(address) + three(value) + u'>';
}

QCoro::Task<bool> writeEepromPlan(LinkSession &link, EepromValues plan, qint64 limitMs, StopToken stop)
{
    const qint64 start = Clock::instance().nowMs();
    DeviceState &state = link.state();
    for (int address = 0; address < int(plan.size()); ++address) {
        const int value = plan[size_t(address)];
        if (value < 0)
            continue;
        state.writeAckPending = 1;
        auto write = link.WriteSetRepeatDelayAndCheckTimeout(eepromWriteFrame(address, value), kWriteRepeatMs, stop);
        co_await write;
        if (stop.stopRequested())
            co_return false;
        if (Clock::instance().nowMs() - start > limitMs)
            co_return false;
    }
    co_return true;
}

QCoro::Task<ReadBackResult> verifyEepromPlan(LinkSession &link, EepromValues expected, qint64 limitMs,
                                             const Notifier *wake, StopToken stop)
{
    ReadBackResult result;
    const qint64 start = Clock::instance().nowMs();
    DeviceState &state = link.state();
    state.eepromDumpDone = 0;
    if (UnitRecord *unit = state.currentUnit()) {
        unit->eeprom.fill(255.0f);
        unit->clearEepromRead();
    }
    state.eepromAnswerSeen = false;

    while (Clock::instance().nowMs() - start < limitMs) {
        if (!state.eepromAnswerSeen) {
            link.setCommunicationSwitch(false);
            state.eepromDumpActive = 1;
            auto ask = link.WriteAndCheckTimeout(kReadEeprom, stop);
            co_await ask;
        } else {
            auto wait = waitUntil([&state] { return state.eepromDumpDone == 1; }, start + limitMs, wake, stop);
            co_await wait;
        }
        if (stop.stopRequested())
            co_return result;
        if (state.eepromDumpDone != 1)
            continue;
        // The unit at the address that answered last is the one listed.
        const UnitRecord *unit = state.currentUnit();
        if (!unit)
            co_return result;
        int agree = 0;
        for (int i = 0; i < int(expected.size()); ++i) {
            const double readBack = unit->eeprom[size_t(i)];
            const int planned = expected[size_t(i)];
            // Address 0 is the unit's own; 254 holds what the unit made of it, anything but erased will do.
            if (i == 0 || readBack == planned || (i == 254 && readBack != 255.0)) {
                ++agree;
                continue;
            }
            result.errorLines.prepend(QString::number(i) + QStringLiteral(" : ")
                                      + fmt::formatFloat(QStringLiteral("0."), readBack)
                                      + QStringLiteral(" in product moet zijn : ") + QString::number(planned));
        }
        result.verdict = agree >= int(expected.size()) - 1 ? ReadBackResult::Verdict::Agreed
                                                           : ReadBackResult::Verdict::Differs;
        co_return result;
    }
    co_return result;
}

} // namespace vc

#pragma once
// The waiting command operations. A unit's answer only raises a flag in DeviceState, so each operation
// clears the flag it waits for, sends (and resends on its schedule) and waits until the flag comes up or the
// time runs out. They return as soon as the flag is up: the decoder's notifier wakes them after every frame.
// The event loop runs on while they wait, so frames keep being decoded and timers keep firing.
//
// Time is the program clock's: the resend schedule and the time-outs are checked on it, so a test can play
// out a seven-second wait with a ManualClock.
//
// Each operation ends, returning false, when the caller's stop token is stopped or when this object goes
// away (the link session is closed): it then touches nothing of the link on its way out.

#include "common/Waits.h"
#include "link/DeviceState.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace vc {

class LineTransport;

class LinkCommands : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWriteTimeoutMs = 7000;
    static constexpr int kCompletionTimeoutMs = 10000;
    static constexpr int kRoundMs = 100;

    // answers: raised after every decoded frame (FrameDecoder::notifier()). None owned.
    LinkCommands(DeviceState &state, LineTransport &serial, const Notifier *answers, QObject *parent = nullptr);

    // The production window's abort request: checked at every round of the repeating writes (and at once
    // whenever changed is raised, when given). Pass an empty function to remove it.
    void setAbortCheck(std::function<bool()> aborted, const Notifier *changed = nullptr);

    // Sends at 0, 0.5, 1.0 and 2.0 s until "answerReceived"; false after 7 s.
    QCoro::Task<bool> WriteAndCheckTimeout(QString frame, StopToken stop = {});
    // Sends once per round, rounds delayMs apart, until "answerReceived" (nothing when the flag is already
    // up at the start of a round); false when the round that ends
    // at or after 7 s is over, or as soon as the abort request is seen.
    QCoro::Task<bool> WriteSetRepeatDelayAndCheckTimeout(QString frame, int delayMs, StopToken stop = {});
    // The same waiting for "infAlive" (answerReceived is still cleared at the start).
    QCoro::Task<bool> WriteSetRepeatDelayAndCheckTimeoutINF(QString frame, int delayMs, StopToken stop = {});
    // Waits up to 10 s for "commandComplete", which the caller clears beforehand if it wants a new one.
    QCoro::Task<bool> WaitForCommandCompletion(StopToken stop = {});

    // Ends every running operation (the port is gone: nothing can answer them any more).
    void stopAll() { m_scope.stop(); }
    // Waits suspended in operations right now (tests).
    int pendingWaits() const { return m_scope.pendingWaits(); }

private:
    QCoro::Task<bool> repeatUntil(QString frame, int delayMs, bool DeviceState::*flag, StopToken stop);
    bool aborted() const { return m_aborted && m_aborted(); }

    DeviceState &m_state;
    LineTransport &m_serial;
    std::function<bool()> m_aborted;
    QMetaObject::Connection m_abortConnection;
    // Raised by an answer and by the abort request.
    Notifier m_wake;
    // Last member: destroyed first, so running operations unwind while the rest of this object exists.
    OpScope m_scope;
};

} // namespace vc

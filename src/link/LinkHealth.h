#pragma once
// Whether the unit on the line is answering. Every answer sets the countdown `aliveCount` to 10 (the frame
// decoder does that as it decodes); the live monitor's poll timer, or the production window's own timer,
// counts it down once per tick. The link is up while the countdown is at 1 or more.
//
// This object is the one place that counts down and says whether the link is up, with a change signal, so
// nobody has to read a status text ("DISCONNECTED", "READINGFILE", ...) to find out.

#include "common/Waits.h"

#include <QObject>

namespace vc {

struct DeviceState;

class LinkHealth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool linkUp READ isUp NOTIFY linkUpChanged)
public:
    static constexpr int kAnswerCount = 10;

    // answers: raised after every decoded frame. Not owned.
    LinkHealth(DeviceState &state, const Notifier *answers, QObject *parent = nullptr);

    // Read from the countdown itself: the decoder and tests set it directly.
    bool isUp() const;
    int aliveCount() const;

    // One tick of the countdown.
    void countDown();
    // Counts as an answer (a long transfer keeps the link up while the unit is busy sending).
    void keepAlive();
    // The link is down now (start-up, the port closed).
    void reset();
    // Re-reads the countdown after someone else changed it.
    void update();

Q_SIGNALS:
    void linkUpChanged(bool up);

private:
    DeviceState &m_state;
    bool m_up = false;
};

} // namespace vc

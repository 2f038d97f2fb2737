#pragma once
// The tool's direction of the line, as both lines (the serial port and the in-process loopback) share it:
// texts go out whole and in call order; a paced text (SendFrameDirect) goes a byte at a time with 2 ms of
// the program clock after each, holding back whatever was queued behind it. Only the final write differs
// between the lines, so that is what the owner hands in.
//
// The pacing coroutine runs in the writer's own scope: when the writer goes (with its line), the coroutine
// ends there and then and never resumes into the line it wrote for.

#include "common/OpScope.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}

namespace vc {

class PacedWriter
{
public:
    using Bytes = std::function<void(const QByteArray &)>;

    // write: puts bytes on the line (a byte at a time while pacing); written: a whole text has gone out
    // (the line logs it to ComMemo).
    PacedWriter(Bytes write, Bytes written);
    PacedWriter(const PacedWriter &) = delete;
    PacedWriter &operator=(const PacedWriter &) = delete;

    static constexpr int kPaceMs = 2;

    void queue(QByteArray bytes, bool paced);
    // A paced text is on its way (what is queued now waits for it).
    bool pacing() const { return m_pacing; }
    // Texts waiting behind it.
    qsizetype queued() const { return m_outgoing.size(); }

private:
    struct Outgoing
    {
        QByteArray bytes;
        bool paced = false;
    };
    void pump();
    QCoro::Task<void> writePaced(QByteArray bytes, StopToken stop);

    Bytes m_write;
    Bytes m_written;
    QList<Outgoing> m_outgoing;
    bool m_pacing = false;
    OpScope m_scope; // last: ends the pacing before anything else of the writer goes
};

} // namespace vc

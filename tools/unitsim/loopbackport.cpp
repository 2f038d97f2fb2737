#include "loopbackport.h"

#include "link/LoopbackLine.h"

namespace vc::sim {

LoopbackPort::LoopbackPort(LoopbackLine *line, QObject *parent) : Port(parent), m_line(line)
{
    // The tool's end assembles frames and decodes them on the event loop: bytes of a frame handed over
    // piecemeal would only cost wake-ups of the test clock.
    setWholeChunks(true);
    connect(m_line, &LoopbackLine::bytesArrived, this, &Port::received);
}

qsizetype LoopbackPort::writeOut(const char *data, qsizetype size)
{
    // A closed line swallows the bytes like a cable nobody listens to; the pace goes on all the same.
    m_line->deliver(QByteArray(data, size));
    return size;
}

} // namespace vc::sim

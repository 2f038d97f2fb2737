#pragma once
// The devices' end of an in-process LoopbackLine: what the tool sends arrives here after its line time, what
// the devices say is paced at the port's own speed (setBaud, as on the pseudo-terminal) and handed to the
// tool's end.

#include "port.h"

namespace vc {
class LoopbackLine;
}

namespace vc::sim {

class LoopbackPort : public Port
{
    Q_OBJECT
public:
    // line is not owned and must outlive this object.
    explicit LoopbackPort(LoopbackLine *line, QObject *parent = nullptr);

    LoopbackLine *line() const { return m_line; }

protected:
    qsizetype writeOut(const char *data, qsizetype size) override;

private:
    LoopbackLine *m_line;
};

} // namespace vc::sim

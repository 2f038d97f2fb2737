#pragma once
// The frame log of --verbose: every frame received and sent, relay and supply changes. It goes to stderr,
// so stdout stays free for the port line and the answers to control commands.

#include <QLoggingCategory>

namespace vc::sim {
Q_DECLARE_LOGGING_CATEGORY(lcSim)
}

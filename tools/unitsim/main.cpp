// unitsim: plays the devices on the tool's serial line (a controller board or booster, the relay box and an
// activator unit) on a pseudo-terminal, for demonstrations, training and the tests above the port.

#include "console.h"
#include "consoleinput.h"
#include "pty.h"
#include "simulator.h"
#include "simlog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace vc::sim;

namespace {

// Ends of a socket pair: onSignal() writes to [0] and the notifier in main() watches [1]. The
// handlers are installed only once the pair exists, so they never write to -1.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where calling into Qt is not allowed. write() is async-signal-safe, so
// the handler just leaves a byte and the event loop does the quitting.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &c, 1);
}

// Exits with status 2 without returning to main(), so the link removal at the end of main() does
// not run. Call it only while this run has made no link.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "unitsim: %s\n", qPrintable(message));
    std::exit(2);
}

const char *kDescription = R"(Plays the devices on the tool's serial line on a pseudo-terminal: a controller board or
booster at a bus address, the relay box and (with --activator) an activator unit.
The first line on stdout is "PORT <device path>"; point the tool's port setting at that path (or at --link).

Examples:
  unitsim --link /tmp/unit-port                          controller at address 1, mode switch 0
  unitsim --device-type 9 --eeprom StandardTabel.dbi     booster (mode switch 8) with start values
  unitsim --model-supply --mode-switch 3 --baud 0        production line: answers once REL1 switched the supply on
  unitsim --lose-answers 20 --seed 7 --late 300          a unit that hears badly and answers slowly
)";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("unitsim"));

    QCommandLineParser p;
    // The command list comes from a console without devices; its handlers are never run.
    const QString commands = Console(nullptr, nullptr, nullptr, nullptr).usage();
    p.setApplicationDescription(QString::fromLatin1(kDescription)
                                + QStringLiteral("\nCommands on stdin (one per line, each answered by one line "
                                                 "on stdout):\n")
                                + commands);
    p.addHelpOption();
    SimOptions::declare(p);
    // process() prints its message and exits by itself on --help or an unknown option; the checks
    // of the values are left to read().
    p.process(app);

    SimOptions o;
    QString error;
    if (!o.read(p, &error))
        fail(error);
    // The drawn seed appears in the --verbose log below, so a run with random losses can be
    // repeated with --seed.
    if (!o.seedGiven)
        o.unit.seed = QRandomGenerator::global()->generate();

    qSetMessagePattern(QStringLiteral("[%{time process}] %{message}"));
    QLoggingCategory::setFilterRules(o.verbose ? QStringLiteral("unitsim.debug=true")
                                               : QStringLiteral("unitsim.debug=false"));

    // The Simulator makes itself the parent of the port, which is why nothing here deletes it.
    auto *pty = new Pty;
    pty->setBaud(o.baud); // before opening: the terminal's own speed setting shows it
    if (!pty->open(&error))
        fail(QStringLiteral("cannot create the pseudo-terminal: ") + error);
    const QString ptyPath = pty->path();

    Simulator sim(pty, o);
    if (!sim.isValid())
        fail(sim.errorString());
    ConsoleInput input(&sim.console());
    // Queued because quit() has no effect before exec() runs; a request raised earlier waits for
    // the event loop.
    QObject::connect(&input, &ConsoleInput::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    const QString linkPath = o.linkPath;
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // Tested before exists(), which follows the link and is false once the old pseudo-terminal
        // is gone; link() would then fail on the leftover name.
        if (existing.isSymLink())
            QFile::remove(linkPath); // left over from an earlier run
        else if (existing.exists())
            fail(QStringLiteral("--link: %1 exists and is not a symbolic link").arg(linkPath));
        if (!QFile::link(ptyPath, linkPath))
            fail(QStringLiteral("--link: cannot create %1").arg(linkPath));
    }

    // SIGINT and SIGTERM end the event loop, so the link is removed as on "quit".
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *sn = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(sn, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    qCDebug(lcSim, "unit at address %d, device type %d, mode switch %d, seed %u", o.unit.address, o.unit.deviceType,
            o.unit.modeSwitch, o.unit.seed);
    // Printed when the terminal and the link are ready, so a script can open the port as soon as
    // it reads this. Stdout into a pipe is buffered, hence the flush.
    std::printf("PORT %s\n", qPrintable(ptyPath));
    std::fflush(stdout);
    // Started after the PORT line, so no command's answer can precede it.
    input.start();

    const int rc = app.exec();
    // Another run may have put its own link here meanwhile; only one that still leads to this
    // run's terminal is removed.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).symLinkTarget() == ptyPath)
        QFile::remove(linkPath);
    return rc;
}

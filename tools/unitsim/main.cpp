// unitsim: plays the devices on the tool's serial line (a controller board or booster, the relay box and an
// activator unit) on a pseudo-terminal, for demonstrations, training and the tests above the port.

#include "activator.h"
#include "console.h"
#include "controller.h"
#include "line.h"
#include "pty.h"
#include "relaybox.h"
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

namespace vc::sim {
Q_LOGGING_CATEGORY(lcSim, "unitsim")
}

using namespace vc::sim;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &c, 1);
}

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "unitsim: %s\n", qPrintable(message));
    std::exit(2);
}

int intOption(const QCommandLineParser &p, const QString &name, int min, int max, int fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min || v > max)
        fail(QStringLiteral("--%1 takes a whole number %2..%3").arg(name).arg(min).arg(max));
    return v;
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
    const QList<QCommandLineOption> options = {
        {QStringLiteral("address"), QStringLiteral("Bus address of the unit, 0..998 (default 1)."), QStringLiteral("N")},
        {QStringLiteral("device-type"), QStringLiteral("Device type in the identity answer, 0..99; 9 is a booster (default 1)."), QStringLiteral("N")},
        {QStringLiteral("mode-switch"), QStringLiteral("Rotary mode switch position 0..15 (default 0; 8 for a booster)."), QStringLiteral("N")},
        {QStringLiteral("firmware"), QStringLiteral("Firmware version X.Y (default 1.2)."), QStringLiteral("X.Y")},
        {QStringLiteral("uid"), QStringLiteral("Unit identifier, 16 characters (default 0A1B2C3D4E5F + address)."), QStringLiteral("TEXT")},
        {QStringLiteral("eeprom"), QStringLiteral("Start values of the EEPROM: a settings table (.dbi) or lines 'index = value' (default: all 255)."), QStringLiteral("FILE")},
        {QStringLiteral("uid-broadcast"), QStringLiteral("Identity broadcast every SECONDS; 0 = never (default 5)."), QStringLiteral("SECONDS")},
        {QStringLiteral("selftest-steps"), QStringLiteral("Last step of the self-test a station's wake-up frame starts (default 7)."), QStringLiteral("N")},
        {QStringLiteral("selftest-interval"), QStringLiteral("Time between self-test steps (default 1000)."), QStringLiteral("MS")},
        {QStringLiteral("selftest-exit"), QStringLiteral("After the last self-test step the unit leaves service mode (IISMEXIT).")},
        {QStringLiteral("no-lead-in"), QStringLiteral("The unit's frames carry no lead-in.")},
        {QStringLiteral("model-supply"), QStringLiteral("The unit is powered only while relay 1 of the relay box is on.")},
        {QStringLiteral("activator"), QStringLiteral("An activator unit is on the line too (POW1/POW0).")},
        {QStringLiteral("silent"), QStringLiteral("The unit answers nothing.")},
        {QStringLiteral("bad-checksum"), QStringLiteral("The unit's frames carry wrong checksums.")},
        {QStringLiteral("lose-answers"), QStringLiteral("Share of commands left unanswered, 0..100 (default 0)."), QStringLiteral("PERCENT")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the random losses (default: a new one each run)."), QStringLiteral("N")},
        {QStringLiteral("stuck-address"), QStringLiteral("EEPROM indexes that answer OK to writes but keep their value."), QStringLiteral("N[,N...]")},
        {QStringLiteral("late"), QStringLiteral("The unit answers MS after each command (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("baud"), QStringLiteral("Line speed, 10 bits per byte; 0 = as fast as possible (default 38400)."), QStringLiteral("N")},
        {QStringLiteral("link"), QStringLiteral("Also make a symbolic link PATH to the device (removed at the end)."), QStringLiteral("PATH")},
        {QStringLiteral("verbose"), QStringLiteral("Log every frame received and sent, relay and supply changes on stderr.")},
    };
    p.addOptions(options);
    p.process(app);

    UnitOptions o;
    o.address = intOption(p, QStringLiteral("address"), 0, 998, 1);
    o.deviceType = intOption(p, QStringLiteral("device-type"), 0, 99, 1);
    o.modeSwitch = intOption(p, QStringLiteral("mode-switch"), 0, 15, o.deviceType == 9 ? 8 : 0);
    if (p.isSet(QStringLiteral("firmware"))) {
        bool ok = false;
        o.firmware = p.value(QStringLiteral("firmware")).toDouble(&ok);
        if (!ok || o.firmware < 0 || o.firmware >= 10)
            fail(QStringLiteral("--firmware takes a version 0.0..9.9"));
    }
    if (p.isSet(QStringLiteral("uid"))) {
        o.uid = p.value(QStringLiteral("uid")).toLatin1();
        if (o.uid.size() != 16)
            fail(QStringLiteral("--uid takes exactly 16 characters"));
    }
    o.uidBroadcastSeconds = intOption(p, QStringLiteral("uid-broadcast"), 0, 86400, 5);
    o.selftestSteps = intOption(p, QStringLiteral("selftest-steps"), 0, 99, 7);
    o.selftestIntervalMs = intOption(p, QStringLiteral("selftest-interval"), 1, 3600000, 1000);
    o.selftestExit = p.isSet(QStringLiteral("selftest-exit"));
    o.leadIn = !p.isSet(QStringLiteral("no-lead-in"));
    o.needsSupply = p.isSet(QStringLiteral("model-supply"));
    o.silent = p.isSet(QStringLiteral("silent"));
    o.badChecksum = p.isSet(QStringLiteral("bad-checksum"));
    o.losePercent = intOption(p, QStringLiteral("lose-answers"), 0, 100, 0);
    o.lateMs = intOption(p, QStringLiteral("late"), 0, 600000, 0);
    if (p.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        o.seed = p.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            fail(QStringLiteral("--seed takes a whole number"));
    } else {
        o.seed = QRandomGenerator::global()->generate();
    }
    if (p.isSet(QStringLiteral("stuck-address"))) {
        for (const QString &s : p.value(QStringLiteral("stuck-address")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int i = s.trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= Controller::kEepromSize)
                fail(QStringLiteral("--stuck-address takes EEPROM indexes 0..999, separated by commas"));
            o.stuck.insert(i);
        }
    }
    const int baud = intOption(p, QStringLiteral("baud"), 0, 10000000, 38400);
    const bool verbose = p.isSet(QStringLiteral("verbose"));

    qSetMessagePattern(QStringLiteral("[%{time process}] %{message}"));
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("unitsim.debug=true")
                                             : QStringLiteral("unitsim.debug=false"));

    Pty pty;
    pty.setBaud(baud);
    QString error;
    if (!pty.open(&error))
        fail(QStringLiteral("cannot create the pseudo-terminal: ") + error);

    Line line(&pty);
    Controller unit(&line, o);
    if (p.isSet(QStringLiteral("eeprom")) && !unit.loadEeprom(p.value(QStringLiteral("eeprom")), &error))
        fail(error);
    RelayBox relays(&line);
    if (o.needsSupply)
        QObject::connect(&relays, &RelayBox::relayChanged, &unit, [&unit](int n, bool on) {
            if (n == 1)
                unit.setPowered(on);
        });
    std::unique_ptr<Activator> activator;
    if (p.isSet(QStringLiteral("activator")))
        activator = std::make_unique<Activator>(&line);
    Console console(&line, &unit, &relays, activator.get());
    QObject::connect(&console, &Console::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    const QString linkPath = p.value(QStringLiteral("link"));
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        if (existing.isSymLink())
            QFile::remove(linkPath); // left over from an earlier run
        else if (existing.exists())
            fail(QStringLiteral("--link: %1 exists and is not a symbolic link").arg(linkPath));
        if (!QFile::link(pty.path(), linkPath))
            fail(QStringLiteral("--link: cannot create %1").arg(linkPath));
    }

    // SIGINT and SIGTERM end the event loop, so the link is removed as on "quit".
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *sn = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(sn, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    qCDebug(lcSim, "unit at address %d, device type %d, mode switch %d, seed %u", o.address, o.deviceType,
            o.modeSwitch, o.seed);
    std::printf("PORT %s\n", qPrintable(pty.path()));
    std::fflush(stdout);
    console.start();

    const int rc = app.exec();
    if (!linkPath.isEmpty() && QFileInfo(linkPath).symLinkTarget() == pty.path())
        QFile::remove(linkPath);
    return rc;
}

/*
 * Turns command-line options into SimOptions and builds the simulated line from them. declare()
 * names the options, read() checks and stores their values, and parse() does both for a ready list
 * of arguments. The Simulator then puts a Line on the port, attaches the unit, the relay box and,
 * if asked for, the activator, and gives the Console access to them. Option errors come back as
 * text in *error, while a failed EEPROM load leaves its reason in m_error.
 */
#include "simulator.h"

#include "activator.h"
#include "console.h"
#include "line.h"
#include "port.h"
#include "relaybox.h"
#include "simlog.h"

#include <QCommandLineParser>
#include <QRandomGenerator>

namespace vc::sim {

// Off unless asked for (--verbose, or a test's logging rules): the devices run inside tests as well.
Q_LOGGING_CATEGORY(lcSim, "unitsim", QtInfoMsg)

namespace {

// Leaves out untouched when the option is absent, so the caller's default stands; true then means
// "nothing wrong", not "was given". With 0..998, a value of 999 or "abc" fails and *error names
// the option and its range.
bool intOption(const QCommandLineParser &p, const QString &name, int min, int max, int &out, QString *error)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        *error = QStringLiteral("--%1 takes a whole number %2..%3").arg(name).arg(min).arg(max);
        return false;
    }
    out = v;
    return true;
}

} // namespace

void SimOptions::declare(QCommandLineParser &p)
{
    // An entry without a third string is a plain switch; the others take a value. read() looks the
    // options up by these same names, so a renamed option has to be changed in both places.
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
        {QStringLiteral("unplugged"), QStringLiteral("The PC link is not plugged into the unit at the start.")},
        {QStringLiteral("activator"), QStringLiteral("An activator unit is on the line too (POW1/POW0).")},
        {QStringLiteral("silent"), QStringLiteral("The unit answers nothing.")},
        {QStringLiteral("bad-checksum"), QStringLiteral("The unit's frames carry wrong checksums.")},
        {QStringLiteral("lose-answers"), QStringLiteral("Share of commands left unanswered, 0..100 (default 0)."), QStringLiteral("PERCENT")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the random losses (default: a new one each run)."), QStringLiteral("N")},
        {QStringLiteral("stuck-address"), QStringLiteral("EEPROM indexes that answer OK to writes but keep their value."), QStringLiteral("N[,N...]")},
        {QStringLiteral("unanswered-address"), QStringLiteral("EEPROM indexes whose writes are neither stored nor answered."), QStringLiteral("N[,N...]")},
        {QStringLiteral("ignore"), QStringLiteral("Commands the unit leaves alone, e.g. PEE."), QStringLiteral("CMD[,CMD...]")},
        {QStringLiteral("listing-cut"), QStringLiteral("The EEPROM listing breaks off after index N, without its end."), QStringLiteral("N")},
        {QStringLiteral("lose-eeprom"), QStringLiteral("EEPROM indexes the EEPROM listing leaves out."), QStringLiteral("N[,N...]")},
        {QStringLiteral("garble-eeprom"), QStringLiteral("EEPROM indexes the EEPROM listing sends with a wrong checksum."), QStringLiteral("N[,N...]")},
        {QStringLiteral("late"), QStringLiteral("The unit answers MS after each command (default 0)."), QStringLiteral("MS")},
        {QStringLiteral("baud"), QStringLiteral("Line speed, 10 bits per byte; 0 = as fast as possible (default 38400)."), QStringLiteral("N")},
        {QStringLiteral("link"), QStringLiteral("Also make a symbolic link PATH to the device (removed at the end)."), QStringLiteral("PATH")},
        {QStringLiteral("verbose"), QStringLiteral("Log every frame received and sent, relay and supply changes on stderr.")},
    };
    p.addOptions(options);
}

// Stops at the first bad value with its message in *error. The fields read before that are already
// changed, so the object is not to be used after false.
bool SimOptions::read(const QCommandLineParser &p, QString *error)
{
    UnitOptions &o = unit;
    if (!intOption(p, QStringLiteral("address"), 0, 998, o.address, error)
        || !intOption(p, QStringLiteral("device-type"), 0, 99, o.deviceType, error))
        return false;
    // The default depends on the device type, so that option has to be read first. Device type 9
    // gives position 8, but together with --mode-switch 3 it gives 3.
    o.modeSwitch = o.deviceType == 9 ? 8 : 0;
    if (!intOption(p, QStringLiteral("mode-switch"), 0, 15, o.modeSwitch, error))
        return false;
    if (p.isSet(QStringLiteral("firmware"))) {
        bool ok = false;
        o.firmware = p.value(QStringLiteral("firmware")).toDouble(&ok);
        if (!ok || o.firmware < 0 || o.firmware >= 10) {
            *error = QStringLiteral("--firmware takes a version 0.0..9.9");
            return false;
        }
    }
    if (p.isSet(QStringLiteral("uid"))) {
        // Latin-1 makes one byte of each character, so the size check below counts characters.
        o.uid = p.value(QStringLiteral("uid")).toLatin1();
        if (o.uid.size() != 16) {
            *error = QStringLiteral("--uid takes exactly 16 characters");
            return false;
        }
    }
    // The chain ends at the first failure, so the message is not overwritten by a later one. Note
    // that baud belongs to the simulation as a whole, not to the unit.
    if (!intOption(p, QStringLiteral("uid-broadcast"), 0, 86400, o.uidBroadcastSeconds, error)
        || !intOption(p, QStringLiteral("selftest-steps"), 0, 99, o.selftestSteps, error)
        || !intOption(p, QStringLiteral("selftest-interval"), 1, 3600000, o.selftestIntervalMs, error)
        || !intOption(p, QStringLiteral("lose-answers"), 0, 100, o.losePercent, error)
        || !intOption(p, QStringLiteral("late"), 0, 600000, o.lateMs, error)
        || !intOption(p, QStringLiteral("baud"), 0, 10000000, baud, error))
        return false;
    o.selftestExit = p.isSet(QStringLiteral("selftest-exit"));
    // This and pcLink are true by default, and their options switch them off; hence the negation.
    o.leadIn = !p.isSet(QStringLiteral("no-lead-in"));
    o.needsSupply = p.isSet(QStringLiteral("model-supply"));
    o.pcLink = !p.isSet(QStringLiteral("unplugged"));
    o.silent = p.isSet(QStringLiteral("silent"));
    o.badChecksum = p.isSet(QStringLiteral("bad-checksum"));
    // Kept apart from the seed itself, because 0 is a valid seed: main() draws a random one only
    // when the option is absent.
    seedGiven = p.isSet(QStringLiteral("seed"));
    if (seedGiven) {
        bool ok = false;
        o.seed = p.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed takes a whole number");
            return false;
        }
    }
    // Four lists with the same syntax, each paired with the set in the unit's options that it
    // fills. An absent option has an empty value and adds nothing. If an option is repeated,
    // value() returns the last one only.
    for (auto [name, set] : {std::pair{QStringLiteral("stuck-address"), &o.stuck},
                             std::pair{QStringLiteral("unanswered-address"), &o.unanswered},
                             std::pair{QStringLiteral("lose-eeprom"), &o.lostInListing},
                             std::pair{QStringLiteral("garble-eeprom"), &o.garbledInListing}}) {
        // Empty parts are skipped and blanks trimmed: "12,, 40" gives 12 and 40.
        for (const QString &s : p.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int i = s.trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= Controller::kEepromSize) {
                *error = QStringLiteral("--%1 takes EEPROM indexes 0..999, separated by commas").arg(name);
                return false;
            }
            set->insert(i);
        }
    }
    for (const QString &c : p.value(QStringLiteral("ignore")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (c.trimmed().size() != 3) {
            *error = QStringLiteral("--ignore takes three-letter commands, separated by commas");
            return false;
        }
        // Stored in capitals, so "pee, wee" ignores PEE and WEE.
        o.ignored.insert(c.trimmed().toUpper().toLatin1());
    }
    if (!intOption(p, QStringLiteral("listing-cut"), 0, Controller::kEepromSize - 1, o.listingCut, error))
        return false;
    activator = p.isSet(QStringLiteral("activator"));
    // Only the name is kept here; the Simulator's constructor loads the file, so a file that
    // cannot be read is not reported by read().
    eepromFile = p.value(QStringLiteral("eeprom"));
    linkPath = p.value(QStringLiteral("link"));
    verbose = p.isSet(QStringLiteral("verbose"));
    return true;
}

// For callers in the same process: parse() of the Qt class returns its errors, whereas process(),
// used by main(), would end the program.
bool SimOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser p;
    declare(p);
    // Qt takes the first entry for the program name and skips it, so one is put in front;
    // otherwise the first real argument would be lost.
    if (!p.parse(QStringList{QStringLiteral("unitsim")} + arguments)) {
        *error = p.errorText();
        return false;
    }
    // No option uses positional arguments; a stray word is more likely a value whose option name
    // was forgotten, so it is refused.
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first());
        return false;
    }
    return read(p, error);
}

// Takes over the port: it becomes a child like the line and the devices, and is deleted with them.
// The caller must therefore allocate it with new and not delete it.
Simulator::Simulator(Port *port, const SimOptions &options, QObject *parent)
    : QObject(parent), m_port(port), m_line(new Line(port, this)), m_unit(new Controller(m_line, options.unit, this)),
      m_relays(new RelayBox(m_line, this))
{
    m_port->setParent(this);
    m_port->setBaud(options.baud);
    // The constructor cannot return a failure, so the reason goes to m_error and the building goes
    // on; main() checks isValid() before using the object.
    if (!options.eepromFile.isEmpty())
        m_unit->loadEeprom(options.eepromFile, &m_error);
    // Without this option no connection is made, and switching the relays leaves the unit's power
    // alone.
    if (options.unit.needsSupply)
        connect(m_relays, &RelayBox::relayChanged, m_unit, [this](int n, bool on) {
            // Relay 1 is the supply; changes of relay 2 have no effect on the unit.
            if (n == 1)
                m_unit->setPowered(on);
        });
    if (options.activator)
        m_activator = new Activator(m_line, this);
    // Built last because it receives the pointers to the devices, including the activator that may
    // have been created just above.
    m_console = std::make_unique<Console>(m_line, m_unit, m_relays, m_activator);
}

// Defined here because deleting the Console needs its full type. As a member it goes before the
// QObject base deletes the children, so its pointers to the devices stay valid to its end.
Simulator::~Simulator() = default;

// Uses the same Console that main() connects to stdin, so a line has the same effect either way.
QString Simulator::command(const QString &line)
{
    return m_console->execute(line);
}

} // namespace vc::sim

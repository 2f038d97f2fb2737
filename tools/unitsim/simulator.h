#pragma once
// The devices on one line, put together as the unitsim program's options say: a controller board or
// booster, the relay box (whose relay 1 may gate the unit's supply), an optional activator unit and the
// control console. The unitsim program runs them on a pseudo-terminal; tests run the same devices in their
// own process on a LoopbackPort and the program clock, configured with the same options and driven with the
// same console commands.
//
//     vc::sim::SimOptions o;
//     if (!o.parse({"--device-type", "9", "--baud", "0"}, &error)) ...
//     vc::sim::Simulator sim(new vc::sim::LoopbackPort(&loopbackLine), o);
//     sim.command("mode-switch 3");      // "OK"; or sim.unit().setModeSwitch(3)

#include "controller.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QCommandLineParser;

namespace vc::sim {

class Activator;
class Console;
class Line;
class Port;
class RelayBox;

struct SimOptions
{
    UnitOptions unit;
    int baud = 38400;
    bool activator = false;
    QString eepromFile; // start values of the EEPROM; empty: erased
    QString linkPath;   // the program's symbolic link to its device
    bool verbose = false;
    bool seedGiven = false;

    // Declares the options on parser (for the program's --help).
    static void declare(QCommandLineParser &parser);
    // Takes the options from a parser that has seen the arguments; false with the reason in *error.
    bool read(const QCommandLineParser &parser, QString *error);
    // The same from an argument list without the program name, e.g. {"--baud", "0", "--mode-switch", "3"}.
    bool parse(const QStringList &arguments, QString *error);
};

class Simulator : public QObject
{
    Q_OBJECT
public:
    // Takes port over. A start-value file that cannot be read leaves the EEPROM erased; isValid() says so.
    Simulator(Port *port, const SimOptions &options, QObject *parent = nullptr);
    ~Simulator() override;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    Port &port() { return *m_port; }
    Line &line() { return *m_line; }
    Controller &unit() { return *m_unit; }
    RelayBox &relays() { return *m_relays; }
    // Null without the activator option.
    Activator *activator() { return m_activator; }
    Console &console() { return *m_console; }

    // One control command, e.g. "silent on"; the reply line ("OK", "ERR ...", "STATE ...").
    QString command(const QString &line);

private:
    Port *m_port;
    Line *m_line;
    Controller *m_unit;
    RelayBox *m_relays;
    Activator *m_activator = nullptr;
    std::unique_ptr<Console> m_console;
    QString m_error;
};

} // namespace vc::sim

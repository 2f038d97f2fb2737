#pragma once
// Control commands, one per line, so a test or a trainer can change the devices' behaviour while the tool is
// talking to them. Every command gets exactly one reply line: "OK", "ERR <reason>" or the asked-for data
// ("STATS ...", "STATE ...", "EEPROM i v", "INFO k v"). The unitsim program reads them on standard input
// (ConsoleInput); an in-process test calls execute() and gets the same replies.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vc::sim {

class Activator;
class Controller;
class Line;
class RelayBox;

class Console : public QObject
{
    Q_OBJECT
public:
    Console(Line *line, Controller *unit, RelayBox *relays, Activator *activator, QObject *parent = nullptr);

    // Runs one command line and returns the reply line.
    QString execute(const QString &line);
    // One line per command, for --help.
    QString usage() const;

private:
    struct Command
    {
        QString name;
        QString args;
        QString help;
        int minArgs;
        std::function<QString(const QStringList &args, const QString &rest)> run;
    };

    void addCommands();

    Line *m_line;
    Controller *m_unit;
    RelayBox *m_relays;
    Activator *m_activator;
    std::vector<Command> m_commands;
};

} // namespace vc::sim

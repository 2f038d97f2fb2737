#pragma once
// Control commands on standard input, one per line, so a test or a trainer can change the devices'
// behaviour while the tool is talking to them. Every command gets exactly one line on standard output:
// "OK", "ERR <reason>" or the asked-for data ("STATS ...", "STATE ...", "EEPROM i v", "INFO k v"); a caller
// that waits for that line knows the change is in force before its next frame arrives.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QSocketNotifier;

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

    // Starts reading standard input. When it is a pipe and the writer closes it, quitRequested follows:
    // the simulator never outlives the test that started it.
    void start();
    // Runs one command line and returns the reply line.
    QString execute(const QString &line);
    // One line per command, for --help.
    QString usage() const;

Q_SIGNALS:
    void quitRequested();

private:
    struct Command
    {
        QString name;
        QString args;
        QString help;
        int minArgs;
        std::function<QString(const QStringList &args, const QString &rest)> run;
    };

    void readInput();
    void addCommands();

    Line *m_line;
    Controller *m_unit;
    RelayBox *m_relays;
    Activator *m_activator;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
    std::vector<Command> m_commands;
};

} // namespace vc::sim

#pragma once
// Standard input of the unitsim program: one control command per line, each reply line on standard output.
// When stdin is a pipe and the writer closes it, quitRequested follows: the simulator never outlives the
// test that started it.

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace vc::sim {

class Console;

class ConsoleInput : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleInput(Console *console, QObject *parent = nullptr);
    // Starts reading standard input.
    void start();

Q_SIGNALS:
    void quitRequested();

private:
    void readInput();

    Console *m_console;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
};

} // namespace vc::sim

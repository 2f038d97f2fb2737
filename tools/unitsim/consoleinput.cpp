/*
 * Passes standard input to the console: the notifier created by start() triggers readInput(),
 * which gathers bytes in m_pending, cuts out complete lines, runs each through Console::execute()
 * and prints the reply. Nothing is read before start() is called, and the notifier needs a running
 * event loop.
 */
#include "consoleinput.h"

#include "console.h"

#include <QSocketNotifier>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::sim {

namespace {
void writeLine(const QString &text)
{
    const QByteArray out = text.toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    // Standard output to a pipe is block-buffered, so without the flush a program waiting for the
    // reply would not see it.
    std::fflush(stdout);
}
} // namespace

ConsoleInput::ConsoleInput(Console *console, QObject *parent) : QObject(parent), m_console(console) {}

void ConsoleInput::start()
{
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConsoleInput::readInput);
}

void ConsoleInput::readInput()
{
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        m_notifier->setEnabled(false);
        struct stat st{};
        // A closed pipe means whoever drove us is gone; a terminal or /dev/null just has nothing to say.
        if (::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
            Q_EMIT quitRequested();
        return;
    }
    m_pending.append(buf, n);
    qsizetype nl;
    // One read may bring several lines or part of one; an unfinished line waits in m_pending for
    // the next read.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_pending.left(nl)).trimmed();
        m_pending.remove(0, nl + 1);
        if (line.isEmpty())
            continue;
        writeLine(m_console->execute(line));
        if (line == QLatin1String("quit"))
            Q_EMIT quitRequested();
    }
}

} // namespace vc::sim

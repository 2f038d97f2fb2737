/*
 * Drives the simulator as a child process over its standard streams: commands go in on stdin, one
 * reply line each comes back on stdout, and stderr is collected in a temporary file. The
 * constructor must read the port line before a command is sent, since readLine() hands out lines
 * strictly in order. An empty m_port marks a failed start, and command() then returns an empty
 * string without writing.
 */
#include "support/UnitSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace vc::test {

QString UnitSim::executable()
{
    const QString fromEnv = qEnvironmentVariable("VELOCON_UNITSIM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // A test started by hand from <build>/tests finds the simulator in <build>/bin.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/unitsim"));
}

UnitSim::UnitSim(const QStringList &args, int startTimeoutMs)
{
    const QString exe = executable();
    if (!QFileInfo(exe).isExecutable()) {
        m_error = QStringLiteral("unit simulator not found at '%1' (set VELOCON_UNITSIM)").arg(exe);
        return;
    }
    QStringList all = args;
    if (qEnvironmentVariableIsSet("VELOCON_UNITSIM_VERBOSE") && !all.contains(QLatin1String("--verbose")))
        all << QStringLiteral("--verbose");
    // A file keeps log output apart from the replies on stdout, and it cannot fill up a pipe that
    // nobody reads.
    if (m_log.open())
        m_process.setStandardErrorFile(m_log.fileName());
    m_process.start(exe, all);
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("unit simulator did not start: ") + m_process.errorString();
        return;
    }
    const QString line = readLine(startTimeoutMs);
    if (!line.startsWith(QLatin1String("PORT "))) {
        m_error = QStringLiteral("unit simulator gave no port (got '%1'): %2").arg(line, log());
        stop();
        return;
    }
    // "PORT /dev/pts/7" leaves "/dev/pts/7".
    m_port = line.mid(5);
}

UnitSim::~UnitSim()
{
    stop();
}

bool UnitSim::isRunning() const
{
    return !m_port.isEmpty() && m_process.state() == QProcess::Running;
}

QString UnitSim::readLine(int timeoutMs)
{
    // One deadline covers the whole loop, so output arriving in pieces cannot stretch the wait. A
    // line already buffered is still returned after the process has ended.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired())
            return QString();
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

QString UnitSim::command(const QString &line, int timeoutMs)
{
    if (!isRunning())
        return QString();
    m_process.write(line.toLocal8Bit() + '\n');
    m_process.waitForBytesWritten(timeoutMs);
    return readLine(timeoutMs);
}

QMap<QString, int> UnitSim::stats()
{
    return parseStats(command(QStringLiteral("stats")));
}

QMap<QString, int> UnitSim::parseStats(const QString &reply)
{
    QMap<QString, int> counts;
    if (!reply.startsWith(QLatin1String("STATS")))
        return counts;
    const QStringList pairs = reply.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // "INF=2" is stored as INF with 2; a word without "=" or without a name before it is
        // skipped.
        if (eq > 0)
            counts.insert(pair.left(eq), pair.mid(eq + 1).toInt());
    }
    return counts;
}

QString UnitSim::state(const QString &field)
{
    return stateField(command(QStringLiteral("state")), field);
}

QString UnitSim::stateField(const QString &reply, const QString &field)
{
    // With "=" in the prefix, asking for "relay" does not match "relay1=on".
    const QString prefix = field + QLatin1Char('=');
    for (const QString &pair : reply.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (pair.startsWith(prefix))
            return pair.mid(prefix.size());
    return QString();
}

QString UnitSim::log() const
{
    QFile f(m_log.fileName());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}

void UnitSim::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
    // Closing stdin also gives the simulator an end of input, after the pending "quit" has been
    // written.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(1000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

} // namespace vc::test

/*
 * Connects the Port's queue to a pseudo-terminal, holding the master side for traffic and the
 * slave side for settings and checks. Bytes read from the master go out as received(), and the
 * Port's pump sends through writeOut(). When the terminal is full, the pump stops in waitForRoom()
 * until the write notifier calls resume(). A timer started by open() drops input that nobody
 * reads.
 */
#include "pty.h"

#include "simlog.h"

#include "common/Clock.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vc::sim {

namespace {
// Input that nobody reads for this many checks (one a second) is dropped, as on a cable whose far end is not
// listening; otherwise a tool that opens the port later would first read stale answers and broadcasts.
constexpr int kStaleChecks = 3;

// Call it directly after the failed call, before anything else can overwrite errno.
QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Only the speed the terminal reports; the pacing uses the Port's own number. Unlisted speeds show
// as 38400, including 0, as B0 would mean hang up.
speed_t speedConstant(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B38400;
    }
}
} // namespace

Pty::Pty(QObject *parent) : Port(parent), m_staleTimer(new Timer(this))
{
    m_staleTimer->setInterval(1000);
    connect(m_staleTimer, &Timer::timeout, this, &Pty::checkStaleInput);
}

Pty::~Pty()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool Pty::open(QString *error)
{
    // O_NOCTTY keeps the terminal from becoming the simulator's controlling one. After a failure
    // further down, the descriptors opened so far stay set and the destructor closes them.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = errnoText("grantpt/unlockpt");
        return false;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        *error = errnoText("ptsname");
        return false;
    }
    m_path = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        *error = errnoText("open slave");
        return false;
    }
    // Raw on the slave side: no echo, no CR/LF translation, no line editing; every byte passes as it is.
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0) {
        *error = errnoText("tcgetattr");
        return false;
    }
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speedConstant(baud()));
    ::cfsetospeed(&t, speedConstant(baud()));
    if (::tcsetattr(m_slave, TCSANOW, &t) != 0) {
        *error = errnoText("tcsetattr");
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Pty::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A terminal with room would fire this notifier continuously, so it is on only while the pump
    // waits. Its enabled state is also what waitingForRoom() reports.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
        // Must come before resume(): pump() returns at once while the notifier is enabled.
        m_writeNotifier->setEnabled(false);
        resume();
    });
    m_staleTimer->start();
    return true;
}

// Reads until the non-blocking master is empty. Pieces follow the buffer, not the frames: 600
// waiting bytes can arrive as 512 and 88.
void Pty::readMaster()
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            Q_EMIT received(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}

// A short count is normal: if 20 of 30 bytes fit, the pump remembers the 20 and calls
// waitForRoom().
qsizetype Pty::writeOut(const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_master, data + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EAGAIN
    }
    return done;
}

bool Pty::waitingForRoom() const
{
    // The notifier is null until open() has run, and setBaud() already pumps before that.
    return m_writeNotifier && m_writeNotifier->isEnabled();
}

void Pty::waitForRoom()
{
    m_writeNotifier->setEnabled(true);
}

// Counts checks in which unread input did not shrink: 40, 40, 55 bytes gives 1, 2, 3 and a flush,
// while a drop from 55 to 10 starts again at 0.
void Pty::checkStaleInput()
{
    int waiting = 0;
    if (::ioctl(m_slave, FIONREAD, &waiting) != 0)
        return;
    if (waiting > 0 && waiting >= m_lastInputQueue)
        ++m_staleChecks;
    else
        m_staleChecks = 0;
    m_lastInputQueue = waiting;
    if (m_staleChecks >= kStaleChecks) {
        ::tcflush(m_slave, TCIFLUSH);
        qCDebug(lcSim, "line: nobody reads, %d unread byte(s) dropped", waiting);
        m_staleChecks = 0;
        m_lastInputQueue = 0;
    }
}

} // namespace vc::sim

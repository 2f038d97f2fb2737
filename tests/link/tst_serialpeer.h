#pragma once
// The far end of a pseudo-terminal for the link tests: the port under test opens path(); the test reads
// what arrived, answers, or hangs up like an unplugged adapter.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QString>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer : public QObject
{
public:
    PtyPeer()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            hangUp();
            return;
        }
        char name[128] = {};
        if (ptsname_r(m_master, name, sizeof name) != 0) {
            hangUp();
            return;
        }
        m_path = QString::fromLocal8Bit(name);
        // Holding the terminal side too keeps the master from reporting a hang-up before the port under test
        // opens it; raw, so nothing is echoed back.
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        termios tio{};
        if (m_slave >= 0 && tcgetattr(m_slave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_slave, TCSANOW, &tio);
        }
        m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readMaster(); });
    }
    ~PtyPeer() override { hangUp(); }

    bool isValid() const { return m_master >= 0; }
    QString path() const { return m_path; }

    // Everything received so far, and the texts between "<" and ">" in it.
    QByteArray received() const { return m_received; }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        qsizetype from = 0;
        for (;;) {
            const qsizetype open = m_received.indexOf('<', from);
            if (open < 0)
                return out;
            const qsizetype close = m_received.indexOf('>', open);
            if (close < 0)
                return out;
            out << m_received.mid(open + 1, close - open - 1);
            from = close + 1;
        }
    }
    int frameCount() const { return int(frames().size()); }
    void clearReceived() { m_received.clear(); }

    // Called with the whole text of every frame received (between "<" and ">"); may answer with write().
    std::function<void(const QByteArray &)> onFrame;

    void write(const QByteArray &bytes)
    {
        if (m_master >= 0)
            (void)::write(m_master, bytes.constData(), size_t(bytes.size()));
    }

    // Writes as much of bytes as the terminal takes now (it never blocks); returns how much that was.
    qsizetype offer(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (m_master >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    // Closes the master side: the port under test sees its device go away.
    void hangUp()
    {
        delete m_notifier;
        m_notifier = nullptr;
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = m_master = -1;
    }

private:
    void readMaster()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                return;
            const qsizetype before = m_received.size();
            m_received.append(buf, n);
            if (onFrame)
                dispatch(before);
        }
    }
    void dispatch(qsizetype before)
    {
        // Frames that closed in the new bytes.
        qsizetype close = m_received.indexOf('>', before);
        while (close >= 0) {
            const qsizetype open = m_received.lastIndexOf('<', close);
            if (open >= 0 && open >= m_scanned)
                onFrame(m_received.mid(open + 1, close - open - 1));
            m_scanned = close + 1;
            close = m_received.indexOf('>', close + 1);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
    qsizetype m_scanned = 0;
};

// A hostile or broken unit on the far end: `once` first, then `repeated` over and over, as fast as the
// terminal takes it (the hostile-line tests and benchmark).
class HostileStream
{
public:
    HostileStream(PtyPeer &peer, QByteArray once, QByteArray repeated)
        : m_peer(peer), m_pending(std::move(once)), m_repeated(std::move(repeated))
    {
    }
    // Offers up to budget bytes, stopping early when the terminal is full; returns how many it took.
    qint64 offer(qint64 budget)
    {
        qint64 offered = 0;
        while (offered < budget) {
            if (m_pending.isEmpty())
                m_pending = m_repeated;
            const QByteArray chunk = m_pending.left(budget - offered);
            const qsizetype n = m_peer.offer(chunk);
            m_pending.remove(0, n);
            offered += n;
            if (n < chunk.size())
                break;
        }
        return offered;
    }
    // Offers the repeated part 64 times over, or up to what the terminal takes now.
    qint64 fill() { return offer(64 * std::max<qsizetype>(m_repeated.size(), 1)); }

    // n bytes of noise, the same for the same seed.
    static QByteArray randomBytes(qsizetype n, quint32 seed)
    {
        QRandomGenerator gen(seed);
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(gen.bounded(256));
        return bytes;
    }

private:
    PtyPeer &m_peer;
    QByteArray m_pending;
    QByteArray m_repeated;
};

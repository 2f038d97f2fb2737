#pragma once
// The simulator's end of the serial line: a pseudo-terminal whose slave side the tool opens like a serial port.
//
// Outgoing bytes go through a queue that releases them at the line speed (10 bits per byte), so a listing of a
// thousand frames takes as long as on the real cable. Each queued chunk carries a tag, so a unit that loses its
// supply can take back what it had not sent yet.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;

namespace vc {
class Timer;
}

namespace vc::sim {

class Pty : public QObject
{
    Q_OBJECT
public:
    explicit Pty(QObject *parent = nullptr);
    ~Pty() override;

    // Creates the pseudo-terminal; false with a reason in *error.
    bool open(QString *error);
    // The device path the tool opens ("/dev/pts/7").
    QString path() const { return m_path; }

    // Bytes per second = baud / 10; 0 writes everything at once.
    void setBaud(int baud);
    int baud() const { return m_baud; }

    // Queues bytes to go out no earlier than dueMs on the program clock, after everything queued before.
    void send(const QByteArray &bytes, qint64 dueMs, int tag = 0);
    // Drops the queued chunks of tag that have not started yet; returns how many.
    int withdraw(int tag);
    // Queued chunks of tag, including one going out now.
    int pending(int tag) const;
    bool idle() const { return m_queue.empty(); }

Q_SIGNALS:
    void received(const QByteArray &bytes);

private:
    struct Chunk
    {
        QByteArray bytes;
        qint64 dueMs = 0;
        int tag = 0;
        qsizetype sent = 0;
    };

    void readMaster();
    void pump();
    void schedulePump(qint64 atMs);
    // Writes what the terminal takes now; returns how many bytes that was.
    qsizetype writeOut(const char *data, qsizetype size);
    void checkStaleInput();

    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees a hang-up while the tool closes and reopens
    QString m_path;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;

    int m_baud = 38400;
    std::deque<Chunk> m_queue;
    bool m_lineBusy = false;
    qint64 m_busySinceMs = 0;
    qint64 m_bytesSinceBusy = 0;
    quint64 m_pumpId = 0;
    qint64 m_pumpAtMs = -1;

    Timer *m_staleTimer = nullptr;
    int m_lastInputQueue = 0;
    int m_staleChecks = 0;
};

} // namespace vc::sim

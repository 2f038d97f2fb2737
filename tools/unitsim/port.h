#pragma once
// The devices' end of the line: bytes from the tool come in through received(); what the devices say goes
// out through a queue that releases it at the line speed (10 bits per byte), so a listing of a thousand
// frames takes as long as on the real cable. Each queued chunk carries a tag, so a unit that loses its
// supply can take back what it had not sent yet.
//
// Two ends derive from it: the pseudo-terminal of the unitsim program (Pty) and the in-process loopback of
// the tests (LoopbackPort). Both run on the program clock.

#include <QByteArray>
#include <QObject>

#include <deque>

namespace vc::sim {

class Port : public QObject
{
    Q_OBJECT
public:
    explicit Port(QObject *parent = nullptr);
    ~Port() override;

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
    // Bytes the tool sent.
    void received(const QByteArray &bytes);

protected:
    // Hands bytes to the line (never calling back into this port); returns how many it took. Fewer than size means the line is full for now:
    // the end then calls resume() once there is room again.
    virtual qsizetype writeOut(const char *data, qsizetype size) = 0;
    // Whether the end is waiting for room (nothing goes out until it calls resume()).
    virtual bool waitingForRoom() const { return false; }
    virtual void waitForRoom() {}
    // Goes on sending after waitForRoom(), paced from now on.
    void resume() { pump(); }
    // Hands each chunk over whole, at the moment its last byte is due, instead of a few bytes every 2 ms:
    // the same times for complete frames with far fewer wake-ups, for an end whose reader only ever looks
    // at complete frames.
    void setWholeChunks(bool on) { m_wholeChunks = on; }

private:
    struct Chunk
    {
        QByteArray bytes;
        qint64 dueMs = 0;
        int tag = 0;
        qsizetype sent = 0;
    };

    void pump();
    void schedulePump(qint64 atMs);

    int m_baud = 38400;
    bool m_wholeChunks = false;
    std::deque<Chunk> m_queue;
    bool m_lineBusy = false;
    qint64 m_busySinceMs = 0;
    qint64 m_bytesSinceBusy = 0;
    quint64 m_pumpId = 0;
    qint64 m_pumpAtMs = -1;
};

} // namespace vc::sim

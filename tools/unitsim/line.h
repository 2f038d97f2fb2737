#pragma once
// The shared serial line as the devices on it see it: cuts the bytes the tool sends into frames, checks
// their checksums, counts them per command and hands each one to every device; the devices decide whether it
// is meant for them. The devices send through it as well.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

namespace vc::sim {

class Port;

// One text the tool sent between "<" and ">".
struct Frame
{
    enum Kind {
        Data,     // optional lead-in, body with source, destination and command, checksum
        UidWrite, // "UID" + identity data + checksum, sent without lead-in by the UID tool
        Text,     // anything else, e.g. the activator's "POW1"
    };

    Kind kind = Text;
    QByteArray text;   // everything between "<" and ">"
    QByteArray leadIn; // the five lead-in characters, when present
    QByteArray body;   // Data, UidWrite: without lead-in and checksum; Text: the text
    bool checksumOk = true;

    QByteArray field(int pos, int len) const { return body.mid(pos, len); }
    QByteArray destinationKind() const { return field(6, 3); }
    // -1 when the field is not a number.
    int destinationAddress() const;
    QByteArray command() const { return field(13, 3); }
    QByteArray data1() const { return field(16, 3); }
    QByteArray data2() const { return body.mid(19); }
    // The name the statistics count the frame under.
    QString statsKey() const;

    static Frame parse(const QByteArray &text);
};

class Line : public QObject
{
    Q_OBJECT
public:
    explicit Line(Port *port, QObject *parent = nullptr);

    // "<" + leadIn + body + checksum + ">"; a corrupt checksum is off by one, so it never matches.
    static QByteArray encode(const QByteArray &leadIn, const QByteArray &body, bool corruptChecksum = false);
    // "<" + text + ">": the plain text answers ("OK", "IISMSTART011.2").
    static QByteArray plain(const QByteArray &text) { return '<' + text + '>'; }

    // Puts a complete frame on the line after delayMs; tag identifies the device that sent it.
    void send(const QByteArray &wire, qint64 delayMs, int tag);
    // Takes back what the device with tag has queued but not started to send.
    int withdraw(int tag);
    // How many frames of the device with tag are still queued or going out.
    int pending(int tag) const;

    // Frames received per command since the start or the last reset, e.g. {"WEE": 4, "REL1": 1}.
    const QMap<QString, int> &stats() const { return m_stats; }
    void resetStats() { m_stats.clear(); }
    QString statsLine() const;

    Port *port() const { return m_port; }

Q_SIGNALS:
    // Every frame with a good checksum (frames without a checksum: always).
    void frameReceived(const vc::sim::Frame &frame);

private:
    void take(const QByteArray &bytes);
    void finishFrame();

    Port *m_port;
    QByteArray m_buffer;
    bool m_inFrame = false;
    QMap<QString, int> m_stats;
};

} // namespace vc::sim

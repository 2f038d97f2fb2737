#pragma once
// Files the benchmarks generate, and the memory figure they report. Each file is written piece by piece,
// never whole in memory, so generating a big one does not show up in the peak it is measured against.

#include "link/FrameCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vc::bench {

// Peak resident memory of the process so far, in MB (Linux; 0 elsewhere).
inline double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// One status-listing frame as a remote logger captures it, with the line end it writes after each.
inline QByteArray captureInfFrame(int index, double value)
{
    const QByteArray body = "00999PCU001PCU999ZINF" + QByteArray::number(index).rightJustified(3, '0')
        + QByteArray::number(value, 'f', 1);
    return frame::wrap(body) + "\r\n";
}

// A remote logger's capture of about sizeMb megabytes: listings of 74 values and the end marker, each after
// a time-stamp line of the logger's own. Returns the bytes written, -1 when the file cannot be made.
inline qint64 writeCapture(const QString &path, int sizeMb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    const qint64 target = qint64(sizeMb) * 1024 * 1024;
    qint64 written = 0;
    for (int n = 0; written < target; ++n) {
        QByteArray listing = "12:00:00 listing\r\n";
        for (int i = 0; i < 74; ++i)
            listing += captureInfFrame(i, 20.0 + (n + i) % 50 / 10.0);
        listing += captureInfFrame(99, 0);
        written += f.write(listing);
    }
    return written;
}

// The program's settings file with the keys a start reads, then sizeMb megabytes of other keys (a file
// something has been appending to). Returns the bytes written, -1 when the file cannot be made.
inline qint64 writeBigSettings(const QString &path, int sizeMb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QByteArray text = "[Communication]\r\nComport=ttyUSB0\r\nVER=1\r\nAUTOREADEEPROM=0\r\n[Logfiles]\r\nLOGMANAGER=\r\n"
                      "[History]\r\n";
    const qint64 target = qint64(sizeMb) * 1024 * 1024;
    qint64 written = f.write(text);
    for (int i = 0; written < target; ++i) {
        text = "Entry" + QByteArray::number(i) + "=port ttyUSB" + QByteArray::number(i % 4) + " opened\r\n";
        written += f.write(text);
    }
    return written;
}

} // namespace vc::bench

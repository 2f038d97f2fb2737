#pragma once
// Reading and writing whole files in the logging tests: log files, captures and settings they set up or
// check byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace vc::test {

// The file's bytes, or "<missing>" when it cannot be read (so a comparison names the cause).
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace vc::test

#pragma once
// A line's history of record files in the real layout (the product section and the 1000-line EEPROM block),
// written into a temporary folder: every seventh product failed, two configuration codes.

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace vc::bench {

struct RecordHistory
{
    QTemporaryDir dir;
    QStringList names;
    qint64 bytes = 0;

    explicit RecordHistory(int records)
    {
        QByteArray eeprom = "[EEPROMDATA]\r\n";
        for (int a = 0; a < 1000; ++a)
            eeprom += QByteArray::number(a).rightJustified(3, '0') + " = " + QByteArray::number(a % 256).rightJustified(3, '0') + "\r\n";
        eeprom += "\r\n";
        for (int i = 0; i < records; ++i) {
            const bool pass = i % 7 != 0;
            const QByteArray serial = "20261215" + QByteArray::number(10000000 + i);
            const QString name = QString::fromLatin1((pass ? "" : "FAIL_") + serial + (i % 3 ? "_MXC.DV22.txt" : "_MXC.SO11.txt"));
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(f.fileName()));
            const QByteArray text = "[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.DV22\r\nSERIENUMMER = " + serial
                                    + "\r\nFWVERSIE = 2.30\r\nOrderNr = 0010230394400101\r\nTestTijd = "
                                    + QByteArray::number(40 + i % 50) + ".3\r\nTOnr = \r\nTEST RESULT = "
                                    + (pass ? "1" : "0") + "\r\n" + eeprom;
            f.write(text);
            bytes += text.size();
            names << name;
        }
    }
};

} // namespace vc::bench

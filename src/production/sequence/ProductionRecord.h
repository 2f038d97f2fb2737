#pragma once
// The production record of a product: one text file in INI form that names the product, gives its result and
// test time and lists the 1000 EEPROM values read back from it. formatRecord() is the exact layout;
// RecordWriter puts it down locally and, with the database in use, on the network folder.
//
// A record is written completely or not at all: each copy goes to a temporary file first and is renamed over
// the final name, so a crash or a full disk never leaves half a record where the statistics or a customer
// read it. When the network copy cannot be written (share missing, server down) the record waits in a local
// outbox and is copied as soon as the network folder takes it again: at the next record and every minute.
// It keeps its name all the way, so nothing is copied twice under another name.

#include "common/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

namespace vc {

struct RecordData
{
    static constexpr int kEepromValues = 1000;

    int familyIndex = 0;
    QString configCode;
    QString serialNumber;
    QString fwVersion;
    QString orderNr;
    QString testTime; // "12.3"
    QString toNumber;
    bool passed = false;
    // The special label's texts, when the product settings file asks for a special label.
    bool hasSpecialLabel = false;
    QString specialName, specialConfigCode, specialMaxPower, specialVoltage;
    // Pelmo: unit type reference, width, fan type and control type codes.
    QString peReference, peWidth, peFanType, peControlType;
    // The unit's EEPROM as last read back (255 where nothing was read).
    std::array<double, kEepromValues> eeprom{};
};

// 16 digits: year, month, day, hour, minute, second, then the first two digits of the milliseconds written
// with at least two digits (325 ms -> "32", 5 ms -> "05").
QString productionSerialNumber(const QDateTime &at);
// ["FAIL_"] + serial number + "_" + configuration code + ".txt".
QString recordFileName(const RecordData &record);
// The file's bytes: CR LF line ends, ending in an empty line.
QByteArray formatRecord(const RecordData &record);

class RecordWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kForwardIntervalMs = 60000;

    // localFolder: "ProductionLogfileDir"; outboxFolder: where records wait for the network folder.
    RecordWriter(const QString &localFolder, const QString &outboxFolder, QObject *parent = nullptr);

    // The network folder ("sServerLogfileDir"; the file name is appended). Empty: no network copy.
    void setNetworkFolder(const QString &folder) { m_networkFolder = folder; }
    QString networkFolder() const { return m_networkFolder; }
    QString localFolder() const { return m_localFolder; }

    struct Result
    {
        bool localWritten = false;
        bool networkWritten = false; // also true when no network copy is asked for
        QString localPath;
        QString error;
    };
    // Writes the record locally (the folder is made when missing) and to the network folder; a network copy
    // that fails waits in the outbox. Before that, records waiting in the outbox are forwarded.
    Result write(const QString &fileName, const QByteArray &bytes);

    // Copies waiting records to the network folder; returns how many went.
    int forward();
    int waitingCount() const;

    // Writes bytes to path through a temporary file in the same folder; false with *error when it failed.
    static bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);

Q_SIGNALS:
    void waitingCountChanged(int count);

private:
    QString networkPath(const QString &fileName) const;
    void reportWaiting();

    QString m_localFolder;
    QString m_outboxFolder;
    QString m_networkFolder;
    Timer m_forwardTimer;
    int m_lastReported = -1;
};

} // namespace vc

#pragma once
// The production record of a product: one text file in INI form that names the product, gives its result and
// test time and lists the 1000 EEPROM values read back from it. formatRecord() is the exact layout;
// RecordWriter puts it down locally and, with the database in use, on the network folder.
//
// A record is written completely or not at all: each copy goes to a temporary file first and is renamed over
// the final name, and the size of what landed is checked, so a crash or a full disk never leaves half a
// record where the statistics or a customer read it. When the network copy cannot be written (share
// missing, server down) the record waits in a local outbox and is copied as soon as the network folder
// takes it again: at the next record and every minute. It keeps its name all the way, so nothing is copied
// twice under another name.
//
// A record is kept when one whole copy of it is down: in the local folder, on the network or in the outbox.
// When the local folder cannot take it (the folder is a file, the disk is full), the record still goes to
// the network folder, and failing that to the outbox, which the operator is told; a record that is in none
// of the three is lost, and the product it names does not pass.
//
// One product, one record: its name without "FAIL_" (serial number and code) names the product. When a
// product's result changes after its record was written (STOP while the label prints), the record of the
// new result is written under the same serial number, and only once it is kept is the earlier result's
// file removed from every folder; an earlier copy on a network folder that is away goes when the new one
// is forwarded there.

#include "common/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

namespace vc {
class LineMessages;
}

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
// The other result's file name of the same product ("FAIL_" added or taken away).
QString otherResultFileName(const QString &fileName);
// The file's bytes in Windows-1252: CR LF line ends, ending in an empty line. Empty, with *error, when a
// value cannot be written as it is (a line break or control character, a character the code page lacks):
// such a record is refused rather than written with lines of its own or '?' in it.
// messages: the words of *error (unset: as designed).
QByteArray formatRecord(const RecordData &record, QString *error = nullptr, const LineMessages *messages = nullptr);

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
        // Where a whole copy is: the local path, else the network copy, else the outbox; empty when the
        // record is nowhere.
        QString keptPath;
        QString error;
        bool kept() const { return !keptPath.isEmpty(); }
    };
    // Writes the record locally (the folder is made when missing) and to the network folder; a network copy
    // that fails, or a local one with no network copy to stand for it, waits in the outbox. Before that,
    // records waiting in the outbox are forwarded. Once the record is kept, the other result's file of the
    // same product goes from every folder.
    Result write(const QString &fileName, const QByteArray &bytes);

    // Copies waiting records to the network folder (without one, to the local folder); returns how many went.
    int forward();
    int waitingCount() const;


Q_SIGNALS:
    void waitingCountChanged(int count);

private:
    QString networkPath(const QString &fileName) const;
    bool networkReachable(const QString &fileName) const;
    void reportWaiting();

    QString m_localFolder;
    QString m_outboxFolder;
    QString m_networkFolder;
    Timer m_forwardTimer;
    int m_lastReported = -1;
    QString m_forwardProblem; // the last reason the outbox could not be sent, noted once
};

} // namespace vc

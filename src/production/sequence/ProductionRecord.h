#pragma once
// The production record of a product: one text file in INI form that names the product, gives its result and
// test time and lists the 1000 EEPROM values read back from it. formatRecord() is the exact layout;
// RecordWriter puts it down locally and, with the database in use, on the network folder.
//
// A record is written completely or not at all: each copy goes to a temporary file first and is renamed over
// the final name, and the size of what landed is checked, so a crash or a full disk never leaves half a
// record where the statistics or a customer read it.
//
// The network copy never holds up the window: a share that hangs or is slow to answer is only ever touched
// by a worker thread of its own. A record for the network folder is first put whole into a local outbox,
// and the worker sends the outbox, oldest first; a record leaves the outbox only once it is whole on the
// network folder, so a share that is away (or a program that ends meanwhile) keeps it waiting there, to be
// sent at the next record and every minute. It keeps its name all the way, so nothing is copied twice
// under another name. Nothing is told as copied before the worker has seen it land (copied()).
//
//     write(name) --> local folder (made when missing)
//                 \-> outbox/name --> [worker] network folder/name --> copied(name), out of the outbox
//                                            \-- share away, refused, ... --> notCopied(name, why), waits
//
// A record is kept when one whole copy of it is down: in the local folder or in the outbox. When the local
// folder cannot take it (the folder is a file, the disk is full), the outbox keeps it, which the operator is
// told (without a network folder the outbox waits for the local folder); a record that is in neither is
// lost, and the product it names does not pass.
//
// One product, one record: its name without "FAIL_" (serial number and code) names the product. When a
// product's result changes after its record was written (STOP while the label prints), the record of the
// new result is written under the same serial number, and only once it is kept is the earlier result's
// file removed from every folder; an earlier copy on the network folder goes when the new one lands there.

#include "common/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QThread;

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

class RecordCopier;

class RecordWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kForwardIntervalMs = 60000;

    // How a record lands on the network folder: the whole bytes at path, or false with *error. Called on the
    // worker thread only, so it may block as long as the share does.
    using CopyFunction = std::function<bool(const QString &path, const QByteArray &bytes, QString *error)>;

    // localFolder: "ProductionLogfileDir"; outboxFolder: where records wait for the network folder.
    RecordWriter(const QString &localFolder, const QString &outboxFolder, QObject *parent = nullptr);
    // Never waits for a worker that hangs on the share: it is left to end with the program, and the records
    // it was sending stay in the outbox.
    ~RecordWriter() override;

    // The network folder ("sServerLogfileDir"; the file name is appended). Empty: no network copy.
    void setNetworkFolder(const QString &folder) { m_networkFolder = folder; }
    QString networkFolder() const { return m_networkFolder; }
    QString localFolder() const { return m_localFolder; }
    // The network copy's way down (tests put one that blocks or fails). Default: into the folder when it is
    // there, never making a share that is away.
    void setCopyFunction(CopyFunction copy);

    struct Result
    {
        bool localWritten = false;
        // The record waits in the outbox for the worker: the network copy (or, when the local folder failed
        // and there is no network folder, the local one) is not down yet.
        bool copyQueued = false;
        QString localPath;
        // Where a whole copy is: the local path, else the outbox; empty when the record is nowhere.
        QString keptPath;
        QString error;
        bool kept() const { return !keptPath.isEmpty(); }
    };
    // Writes the record locally (the folder is made when missing) and, with a network folder, into the
    // outbox for the worker; a local copy that fails with no network copy to stand for it waits in the
    // outbox too. Once the record is kept, the other result's file of the same product goes from the local
    // folder and the outbox (and from the network folder when the new one lands there). Returns at once.
    Result write(const QString &fileName, const QByteArray &bytes);
    // The record of a product that has ended, put again where a copy of it is missing, never over a copy
    // that is there: the local folder when it has no file of that name, the worker's copy when it has not
    // landed. What is on file never changes.
    Result restore(const QString &fileName, const QByteArray &bytes);
    // The worker sends the outbox (after the send under way, when one is); returns at once.
    void forward();
    bool isForwarding() const { return m_forwarding; }
    int waitingCount() const;
    // Where the worker puts a record: the network folder, or without one the local folder.
    QString targetPath(const QString &fileName) const;
    // The worker has seen this record land on the network folder (in this program's run).
    bool isCopied(const QString &fileName) const { return m_copied.contains(fileName); }

Q_SIGNALS:
    void waitingCountChanged(int count);
    // The record is whole on the network folder (or, without one, in the local folder) and out of the outbox.
    void copied(const QString &fileName);
    // A send ended with this record still waiting in the outbox, and why.
    void notCopied(const QString &fileName, const QString &why);
    // A send of the outbox ended.
    void forwardFinished();

private:
    QString networkPath(const QString &fileName) const;
    bool queue(const QString &fileName, const QByteArray &bytes, QStringList &errors);
    void sendRound();
    void roundDone(const QStringList &listed, const QStringList &sent, const QString &problem);
    void reportWaiting();

    QString m_localFolder;
    QString m_outboxFolder;
    QString m_networkFolder;
    CopyFunction m_copy;
    Timer m_forwardTimer;
    int m_lastReported = -1;
    QString m_forwardProblem; // the last reason the outbox could not be sent, noted once
    QSet<QString> m_copied;
    QThread *m_thread = nullptr;
    RecordCopier *m_copier = nullptr;
    bool m_forwarding = false;
    bool m_forwardAgain = false;
};

} // namespace vc

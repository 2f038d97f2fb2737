/*
 * Turns a product's data into record bytes and brings them to the local folder and, through an
 * outbox folder, to the network. write() and restore() save locally and queue a copy where one is
 * needed; forward() starts a round in which RecordCopier sends the outbox on its own thread, and
 * roundDone() takes the outcome back on the writer's thread. One round runs at a time. What still
 * waits is read from the outbox folder itself, so it outlives the program. With no network folder
 * set, the outbox feeds the local folder instead.
 */
#include "production/sequence/ProductionRecord.h"

#include "common/DiagnosticLog.h"
#include "production/core/SerialNumberSource.h"
#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "common/WholeFile.h"
#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"
#include "production/sequence/FamilyProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace vc {

QString productionSerialNumber(const QDateTime &at)
{
    return SerialNumberSource::productionText(at);
}

// The outcome is part of the name: serial number 123 with code ABC gives 123_ABC.txt when passed
// and FAIL_123_ABC.txt when not. A retest with the other outcome therefore does not overwrite the
// earlier file; that one has to be deleted by name.
QString recordFileName(const RecordData &record)
{
    return (record.passed ? QString() : QStringLiteral("FAIL_")) + record.serialNumber + u'_' + record.configCode
           + QStringLiteral(".txt");
}

// Its own inverse: FAIL_123_ABC.txt gives 123_ABC.txt and back. Used to delete the result that a
// newer one replaces.
QString otherResultFileName(const QString &fileName)
{
    static const QString fail = QStringLiteral("FAIL_");
    return fileName.startsWith(fail) ? fileName.mid(fail.size()) : fail + fileName;
}

// Returns empty bytes when a [PRODUCTDATA] value is unfit, with the reason in error if one was
// passed, so a caller has to check for that before writing. Only the first unfit value is told,
// although the lines after it are still built.
QByteArray formatRecord(const RecordData &r, QString *error, const LineMessages *messages)
{
    const LineMessages &words = messages ? *messages : LineMessages::designed();
    QByteArray out;
    out.reserve(16 * 1024);
    QString unfit;
    const auto line = [&](const QString &key, const QString &value) {
        // Told in the line's words, as the message it ends up in.
        if (const QString why = words.unfitReason(value); !why.isEmpty() && unfit.isEmpty())
            unfit = words.text(LineMessages::Id::UnfitRecordValue).arg(key, value, why);
        out += key.toLatin1();
        out += " = ";
        out += toWindows1252(value);
        out += "\r\n";
    };
    out += "[PRODUCTDATA]\r\n";
    line(QStringLiteral("CONFIGURATIECODE"), r.configCode);
    line(QStringLiteral("SERIENUMMER"), r.serialNumber);
    line(QStringLiteral("FWVERSIE"), r.fwVersion);
    line(QStringLiteral("OrderNr"), r.orderNr);
    line(QStringLiteral("TestTijd"), r.testTime);
    const FamilyProfile *profile = familyProfile(r.familyIndex);
    line(QLatin1StringView(profile ? profile->recordToNumberKey : "TOnr"), r.toNumber);
    line(QStringLiteral("TEST RESULT"), r.passed ? QStringLiteral("1") : QStringLiteral("0"));
    if (r.hasSpecialLabel) {
        line(QStringLiteral("NAME"), r.specialName);
        line(QStringLiteral("CONFIGCODE"), r.specialConfigCode);
        line(QStringLiteral("MAXPOWER"), r.specialMaxPower);
        line(QStringLiteral("VOLTAGE"), r.specialVoltage);
    }
    if (profile && profile->unitTypeReference) {
        line(QStringLiteral("ToestelTYpe"), r.peReference);
        line(QStringLiteral("ToestelBreedte"), r.peWidth);
        line(QStringLiteral("ToestelVentType"), r.peFanType);
        line(QStringLiteral("ToestelSturingType"), r.peControlType);
    }
    // Decided before the EEPROM lines, whose keys and values are formatted from numbers here.
    if (!unfit.isEmpty()) {
        if (error)
            *error = unfit;
        return {};
    }
    out += "[EEPROMDATA]\r\n";
    const QString pattern = QStringLiteral("000.");
    for (int i = 0; i < RecordData::kEepromValues; ++i)
        line(fmt::formatFloat(pattern, i), fmt::formatFloat(pattern, r.eeprom[size_t(i)]));
    out += "\r\n";
    return out;
}

namespace {

// One send of the outbox, as the worker needs it: nothing of the writer is touched on the worker's thread.
struct Round
{
    QString outbox;
    QString targetFolder; // ends with '/'
    bool toNetwork = false;
    // A copy of the function, so setCopyFunction() during a round changes only the rounds after
    // it.
    RecordWriter::CopyFunction copy;
};

// error is left alone when the file opens, so the caller can tell an empty file (no reason) from
// one that could not be opened.
QByteArray readAll(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return {};
    }
    return f.readAll();
}

bool copyIntoFolderThatIsThere(const QString &path, const QByteArray &bytes, QString *error)
{
    // The network folder itself is never made here: a missing share must not turn into a local folder of
    // that name.
    if (!QFileInfo(path).absoluteDir().exists()) {
        if (error)
            *error = QStringLiteral("%1: the folder is not there").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

} // namespace

// Sends the outbox on a thread of its own; tells the writer what went through roundDone.
class RecordCopier : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker's thread while the writer may add, replace or delete outbox files. The
    // listing is therefore only a starting point, and each file is looked at again before it is
    // read and before it is removed.
    void send(const Round &r)
    {
        const QDir outbox(r.outbox);
        const QStringList listed = outbox.exists()
                                       ? outbox.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)
                                       : QStringList();
        QStringList sent;
        QString problem;
        for (const QString &name : listed) {
            const QString queued = outbox.filePath(name);
            if (!QFileInfo::exists(queued))
                continue; // a later result of the same product took its place
            QString why;
            const QByteArray bytes = readAll(queued, &why);
            // An outbox file that cannot be opened is skipped and the rest still go; a target that
            // refuses a copy ends the round instead, as the next file would meet the same folder.
            if (!why.isEmpty()) {
                problem = why;
                continue;
            }
            const QString target = r.targetFolder + name;
            // A copy that is there already is never written again.
            bool landed = QFileInfo(target).isFile() && readAll(target, nullptr) == bytes;
            if (!landed)
                landed = r.toNetwork ? r.copy(target, bytes, &why) : writeWholeFileMakingFolder(target, bytes, &why);
            if (!landed) {
                problem = why;
                break; // the oldest first: the others wait behind it
            }
            // Written again meanwhile (the same name, other bytes): that one goes on the next send.
            if (readAll(queued, nullptr) == bytes)
                QFile::remove(queued);
            // Only after the new result has landed, so a failed copy never costs the target folder
            // the result it already had.
            QFile::remove(r.targetFolder + otherResultFileName(name));
            sent.append(name);
        }
        // Emitted even when nothing was listed: m_forwarding is cleared only by the slot behind
        // this signal, and without it no later round would start.
        Q_EMIT roundDone(listed, sent, problem);
    }

Q_SIGNALS:
    void roundDone(const QStringList &listed, const QStringList &sent, const QString &problem);
};

RecordWriter::RecordWriter(const QString &localFolder, const QString &outboxFolder, QObject *parent)
    : QObject(parent), m_localFolder(localFolder), m_outboxFolder(outboxFolder), m_copy(copyIntoFolderThatIsThere)
{
    // The constructor starts the timer but sends nothing itself, which leaves the owner time to
    // set the network folder and the copy function before the first round.
    m_forwardTimer.setInterval(kForwardIntervalMs);
    connect(&m_forwardTimer, &Timer::timeout, this, [this] { forward(); });
    // Records an earlier run left waiting go with the first send.
    if (waitingCount() > 0)
        m_forwardTimer.start();
}

RecordWriter::~RecordWriter()
{
    if (!m_thread)
        return;
    // A result that arrives from now on must not reach a writer that is being destroyed. quit()
    // takes effect only once a running send() has returned, hence the limited wait below.
    disconnect(m_copier, nullptr, this, nullptr);
    m_thread->quit();
    // A worker stuck on the share cannot be stopped from outside: give it a moment, then leave it to the end
    // of the process instead of destroying a running thread. Its record stays in the outbox.
    if (m_thread->wait(200))
        delete m_thread;
    else
        diagnose(u"records", QStringLiteral("the network copy of a record still hangs at exit; it waits in %1")
                                 .arg(QDir::toNativeSeparators(m_outboxFolder)));
}

void RecordWriter::setCopyFunction(CopyFunction copy)
{
    m_copy = copy ? std::move(copy) : CopyFunction(copyIntoFolderThatIsThere);
}

// Callers check for an empty network folder first, since that would give a path from the root. An
// empty fileName gives the folder itself with its closing slash, which is what sendRound() needs.
QString RecordWriter::networkPath(const QString &fileName) const
{
    // The setting is written for Windows ("\\server\share\records\"); the name is appended to it.
    QString folder = m_networkFolder;
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + fileName;
}

QString RecordWriter::targetPath(const QString &fileName) const
{
    return m_networkFolder.isEmpty() ? QDir(m_localFolder).filePath(fileName) : networkPath(fileName);
}

// Puts the record in the outbox and makes sure the retry timer runs; it does not start a round. On
// failure the reason is added to errors and the caller goes on.
bool RecordWriter::queue(const QString &fileName, const QByteArray &bytes, QStringList &errors)
{
    QString why;
    if (writeWholeFileMakingFolder(QDir(m_outboxFolder).filePath(fileName), bytes, &why)) {
        if (!m_forwardTimer.isActive())
            m_forwardTimer.start();
        return true;
    }
    errors.append(why);
    return false;
}

RecordWriter::Result RecordWriter::write(const QString &fileName, const QByteArray &bytes)
{
    Result result;
    QStringList errors;
    QString why;
    result.localPath = QDir(m_localFolder).filePath(fileName);
    result.localWritten = writeWholeFileMakingFolder(result.localPath, bytes, &why);
    if (result.localWritten)
        result.keptPath = result.localPath;
    else
        errors.append(why);
    // The outbox serves two cases: a copy for the network, and a record the local folder refused.
    // With no network folder and a good local write nothing is queued; with a failed local write
    // the outbox file is the one that is kept.
    if ((!m_networkFolder.isEmpty() || !result.localWritten) && queue(fileName, bytes, errors)) {
        result.copyQueued = true;
        if (!result.kept())
            result.keptPath = QDir(m_outboxFolder).filePath(fileName);
    }
    // The opposite result goes only when the new one is stored somewhere, so a failed write leaves
    // the earlier record in place. Deleting it from the outbox also keeps a replaced result from
    // being sent later; the copy in the target folder is removed by the worker.
    if (result.kept()) {
        const QString other = otherResultFileName(fileName);
        QFile::remove(QDir(m_localFolder).filePath(other));
        QFile::remove(QDir(m_outboxFolder).filePath(other));
    }
    result.error = errors.join(QStringLiteral("; "));
    if (!errors.isEmpty())
        diagnose(u"records", QStringLiteral("%1: %2; the record is %3")
                                 .arg(fileName, result.error,
                                      result.kept() ? QStringLiteral("kept in ") + QDir::toNativeSeparators(result.keptPath)
                                                    : QStringLiteral("in no folder")));
    if (waitingCount() > 0)
        forward();
    reportWaiting();
    return result;
}

// Puts back what is missing of a record and leaves what exists: a local file or an outbox file of
// that name is not overwritten, and the opposite result is not deleted, unlike in write().
RecordWriter::Result RecordWriter::restore(const QString &fileName, const QByteArray &bytes)
{
    Result result;
    QStringList errors;
    QString why;
    result.localPath = QDir(m_localFolder).filePath(fileName);
    if (QFileInfo(result.localPath).isFile())
        result.localWritten = true;
    else if (!(result.localWritten = writeWholeFileMakingFolder(result.localPath, bytes, &why)))
        errors.append(why);
    if (result.localWritten)
        result.keptPath = result.localPath;
    // With a network folder, a name counts as missing until it is in m_copied, even if the target
    // already has it. Queuing it again does no harm: the worker finds the same bytes there and
    // does not write them again.
    const bool copyMissing = m_networkFolder.isEmpty() ? !result.localWritten : !m_copied.contains(fileName);
    const QString queued = QDir(m_outboxFolder).filePath(fileName);
    if (copyMissing && (QFileInfo(queued).isFile() || queue(fileName, bytes, errors))) {
        result.copyQueued = true;
        if (!result.kept())
            result.keptPath = queued;
    }
    result.error = errors.join(QStringLiteral("; "));
    if (!errors.isEmpty())
        diagnose(u"records", QStringLiteral("%1 again: %2").arg(fileName, result.error));
    if (waitingCount() > 0)
        forward();
    reportWaiting();
    return result;
}

void RecordWriter::forward()
{
    // Any number of calls during a round add up to one further round, which picks up files queued
    // after the running one made its listing.
    if (m_forwarding) {
        m_forwardAgain = true;
        return;
    }
    sendRound();
}

void RecordWriter::sendRound()
{
    m_forwarding = true;
    m_forwardAgain = false;
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("record copies"));
        m_copier = new RecordCopier;
        m_copier->moveToThread(m_thread);
        // The copier lives on the worker's thread and has no parent, so it is deleted when that
        // thread finishes.
        connect(m_thread, &QThread::finished, m_copier, &QObject::deleteLater);
        connect(m_copier, &RecordCopier::roundDone, this, &RecordWriter::roundDone);
        m_thread->start();
    }
    // Records wait for the network folder; without one, for the local folder they could not be written to
    // (a folder that was unusable for a moment must not leave them waiting for good).
    Round r;
    r.outbox = m_outboxFolder;
    r.toNetwork = !m_networkFolder.isEmpty();
    // The closing slash matters, because the worker appends the file name directly.
    r.targetFolder = r.toNetwork ? networkPath(QString()) : QDir(m_localFolder).absolutePath() + u'/';
    r.copy = m_copy;
    RecordCopier *copier = m_copier;
    // Queued, so send() runs on the copier's thread and a hanging share does not block the caller.
    // The round is captured by value for the same reason the worker never reads the writer's
    // members.
    QMetaObject::invokeMethod(copier, [copier, r] { copier->send(r); }, Qt::QueuedConnection);
}

void RecordWriter::roundDone(const QStringList &listed, const QStringList &sent, const QString &problem)
{
    // Cleared before the signals below, because a slot connected to them may call forward() and
    // start a round at once. The check at the end then sees m_forwarding set and does not start a
    // second one.
    m_forwarding = false;
    // The timer tries every minute: a share that stays away is noted once, not on every try.
    if (problem != m_forwardProblem && !problem.isEmpty())
        diagnose(u"records", QStringLiteral("records waiting in %1 cannot be sent: %2")
                                 .arg(QDir::toNativeSeparators(m_outboxFolder), problem));
    // A round without a problem stores an empty text here, so the same trouble coming back later
    // is noted again.
    m_forwardProblem = problem;
    if (waitingCount() == 0)
        m_forwardTimer.stop();
    else if (!m_forwardTimer.isActive())
        m_forwardTimer.start();
    reportWaiting();
    for (const QString &name : sent) {
        m_copied.insert(name);
        Q_EMIT copied(name);
    }
    if (!problem.isEmpty())
        for (const QString &name : listed)
            if (!sent.contains(name))
                Q_EMIT notCopied(name, problem);
    Q_EMIT forwardFinished();
    if (m_forwardAgain && !m_forwarding)
        sendRound();
}
// Counted from the folder each time with the same *.txt filter the worker uses, so there is no
// separate count to keep in step with files the worker removes.
int RecordWriter::waitingCount() const
{
    const QDir outbox(m_outboxFolder);
    return outbox.exists() ? int(outbox.entryList({QStringLiteral("*.txt")}, QDir::Files).size()) : 0;
}

// Called after every step that may change the outbox; listeners hear of it only when the number
// differs from the last one reported.
void RecordWriter::reportWaiting()
{
    const int count = waitingCount();
    if (count != m_lastReported) {
        m_lastReported = count;
        Q_EMIT waitingCountChanged(count);
    }
}

} // namespace vc

#include "ProductionRecord.moc"

#include "production/sequence/ProductionRecord.h"

#include "common/DiagnosticLog.h"

#include "production/core/SerialNumberSource.h"

#include "common/DiagnosticLog.h"
#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "common/WholeFile.h"
#include "production/core/ConfigCode.h"
#include "production/core/LanguageFile.h"
#include "production/sequence/FamilyProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

QString productionSerialNumber(const QDateTime &at)
{
    return SerialNumberSource::productionText(at);
}

QString recordFileName(const RecordData &record)
{
    return (record.passed ? QString() : QStringLiteral("FAIL_")) + record.serialNumber + u'_' + record.configCode
           + QStringLiteral(".txt");
}

QString otherResultFileName(const QString &fileName)
{
    static const QString fail = QStringLiteral("FAIL_");
    return fileName.startsWith(fail) ? fileName.mid(fail.size()) : fail + fileName;
}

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

RecordWriter::RecordWriter(const QString &localFolder, const QString &outboxFolder, QObject *parent)
    : QObject(parent), m_localFolder(localFolder), m_outboxFolder(outboxFolder)
{
    m_forwardTimer.setInterval(kForwardIntervalMs);
    connect(&m_forwardTimer, &Timer::timeout, this, [this] { forward(); });
}

QString RecordWriter::networkPath(const QString &fileName) const
{
    // The setting is written for Windows ("\\server\share\records\"); the name is appended to it.
    QString folder = m_networkFolder;
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + fileName;
}

bool RecordWriter::networkReachable(const QString &fileName) const
{
    // The network folder itself is never made here: a missing share must not turn into a local folder
    // of that name.
    return QFileInfo(networkPath(fileName)).absoluteDir().exists();
}

RecordWriter::Result RecordWriter::write(const QString &fileName, const QByteArray &bytes)
{
    Result result;
    QStringList errors;
    QString why;
    forward();
    result.localPath = QDir(m_localFolder).filePath(fileName);
    result.localWritten = writeWholeFileMakingFolder(result.localPath, bytes, &why);
    if (result.localWritten)
        result.keptPath = result.localPath;
    else
        errors.append(why);
    if (m_networkFolder.isEmpty()) {
        result.networkWritten = true;
    } else {
        const QString target = networkPath(fileName);
        if (!networkReachable(fileName))
            errors.append(QStringLiteral("%1: the folder is not there").arg(target));
        else if (!(result.networkWritten = writeWholeFileMakingFolder(target, bytes, &why)))
            errors.append(why);
        if (result.networkWritten && !result.kept())
            result.keptPath = target;
    }
    if (!result.networkWritten || !result.kept()) {
        const QString queued = QDir(m_outboxFolder).filePath(fileName);
        if (writeWholeFileMakingFolder(queued, bytes, &why)) {
            if (!result.kept())
                result.keptPath = queued;
            if (!m_forwardTimer.isActive())
                m_forwardTimer.start();
        } else {
            errors.append(why);
        }
    }
    if (result.kept()) {
        const QString other = otherResultFileName(fileName);
        QFile::remove(QDir(m_localFolder).filePath(other));
        QFile::remove(QDir(m_outboxFolder).filePath(other));
        // Where the new one is not on the network yet, forward() takes the earlier away when it gets there.
        if (result.networkWritten && !m_networkFolder.isEmpty())
            QFile::remove(networkPath(other));
    }
    result.error = errors.join(QStringLiteral("; "));
    if (!errors.isEmpty())
        diagnose(u"records", QStringLiteral("%1: %2; the record is %3")
                                 .arg(fileName, result.error,
                                      result.kept() ? QStringLiteral("kept in ") + QDir::toNativeSeparators(result.keptPath)
                                                    : QStringLiteral("in no folder")));
    reportWaiting();
    return result;
}

int RecordWriter::forward()
{
    const QDir outbox(m_outboxFolder);
    const QStringList waiting = outbox.exists() ? outbox.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)
                                                : QStringList();
    int sent = 0;
    QString problem;
    // Records wait for the network folder; without one, for the local folder they could not be written to
    // (a folder that was unusable for a moment must not leave them waiting for good).
    const bool toNetwork = !m_networkFolder.isEmpty();
    for (const QString &name : waiting) {
        const QString target = toNetwork ? networkPath(name) : QDir(m_localFolder).filePath(name);
        if (toNetwork && !networkReachable(name)) {
            problem = QStringLiteral("%1: the folder is not there").arg(QDir::toNativeSeparators(target));
            break;
        }
        QFile f(outbox.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(f.fileName()), f.errorString());
            continue;
        }
        const QByteArray bytes = f.readAll();
        f.close();
        QString why;
        if (!writeWholeFileMakingFolder(target, bytes, &why)) {
            problem = why;
            break;
        }
        QFile::remove(outbox.filePath(name));
        QFile::remove(QFileInfo(target).dir().filePath(otherResultFileName(name)));
        ++sent;
    }
    // The timer tries every minute: a share that stays away is noted once, not on every try.
    if (problem != m_forwardProblem && !problem.isEmpty())
        diagnose(u"records", QStringLiteral("records waiting in %1 cannot be sent: %2")
                                 .arg(QDir::toNativeSeparators(m_outboxFolder), problem));
    m_forwardProblem = problem;
    if (waitingCount() == 0)
        m_forwardTimer.stop();
    reportWaiting();
    return sent;
}

int RecordWriter::waitingCount() const
{
    const QDir outbox(m_outboxFolder);
    return outbox.exists() ? int(outbox.entryList({QStringLiteral("*.txt")}, QDir::Files).size()) : 0;
}

void RecordWriter::reportWaiting()
{
    const int count = waitingCount();
    if (count != m_lastReported) {
        m_lastReported = count;
        Q_EMIT waitingCountChanged(count);
    }
}

} // namespace vc

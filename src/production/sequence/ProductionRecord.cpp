#include "production/sequence/ProductionRecord.h"

#include "production/core/SerialNumberSource.h"

#include "common/NumberFormat.h"
#include "production/core/ConfigCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

QByteArray formatRecord(const RecordData &r)
{
    QByteArray out;
    out.reserve(16 * 1024);
    const auto line = [&out](const QString &key, const QString &value) {
        out += key.toLatin1();
        out += " = ";
        out += value.toLatin1();
        out += "\r\n";
    };
    out += "[PRODUCTDATA]\r\n";
    line(QStringLiteral("CONFIGURATIECODE"), r.configCode);
    line(QStringLiteral("SERIENUMMER"), r.serialNumber);
    line(QStringLiteral("FWVERSIE"), r.fwVersion);
    line(QStringLiteral("OrderNr"), r.orderNr);
    line(QStringLiteral("TestTijd"), r.testTime);
    const bool toNummerKey = r.familyIndex == FamilySO || r.familyIndex == FamilyPE;
    line(toNummerKey ? QStringLiteral("TONummer") : QStringLiteral("TOnr"), r.toNumber);
    line(QStringLiteral("TEST RESULT"), r.passed ? QStringLiteral("1") : QStringLiteral("0"));
    if (r.hasSpecialLabel) {
        line(QStringLiteral("NAME"), r.specialName);
        line(QStringLiteral("CONFIGCODE"), r.specialConfigCode);
        line(QStringLiteral("MAXPOWER"), r.specialMaxPower);
        line(QStringLiteral("VOLTAGE"), r.specialVoltage);
    }
    if (r.familyIndex == FamilyPE) {
        line(QStringLiteral("ToestelTYpe"), r.peReference);
        line(QStringLiteral("ToestelBreedte"), r.peWidth);
        line(QStringLiteral("ToestelVentType"), r.peFanType);
        line(QStringLiteral("ToestelSturingType"), r.peControlType);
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

bool RecordWriter::writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    // Never fall back to writing the final file in place: a half record must not appear under its name.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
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

RecordWriter::Result RecordWriter::write(const QString &fileName, const QByteArray &bytes)
{
    Result result;
    forward();
    result.localPath = QDir(m_localFolder).filePath(fileName);
    result.localWritten = writeWhole(result.localPath, bytes, &result.error);
    if (!result.localWritten)
        return result;
    if (m_networkFolder.isEmpty()) {
        result.networkWritten = true;
        return result;
    }
    // The network folder itself is never made here: a missing share must not turn into a local folder
    // of that name.
    const QString target = networkPath(fileName);
    if (QFileInfo(target).absoluteDir().exists())
        result.networkWritten = writeWhole(target, bytes, &result.error);
    else
        result.error = QStringLiteral("%1: the folder is not there").arg(target);
    if (!result.networkWritten) {
        QString queued;
        writeWhole(QDir(m_outboxFolder).filePath(fileName), bytes, &queued);
        if (!m_forwardTimer.isActive())
            m_forwardTimer.start();
    }
    reportWaiting();
    return result;
}

int RecordWriter::forward()
{
    const QDir outbox(m_outboxFolder);
    const QStringList waiting = outbox.exists() ? outbox.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)
                                                : QStringList();
    int sent = 0;
    if (!m_networkFolder.isEmpty()) {
        for (const QString &name : waiting) {
            const QString target = networkPath(name);
            if (!QFileInfo(target).absoluteDir().exists())
                break;
            QFile f(outbox.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            f.close();
            if (!writeWhole(target, bytes, nullptr))
                break;
            QFile::remove(outbox.filePath(name));
            ++sent;
        }
    }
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

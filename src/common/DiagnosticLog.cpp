/*
 * Masks secrets in each line on the calling thread and leaves the writing to one background
 * thread, so callers do not wait for the disk. Lines pass through a queue in State, guarded by its
 * mutex, and stay there until setFolder() names a folder. The counts queued and handled let
 * flush() wait for the lines noted so far. On destruction the writer empties the queue, if it has
 * a folder, before it is joined.
 */
#include "common/DiagnosticLog.h"

#include "common/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vc {

namespace {

// Kept while no folder is set; more than this at start-up is a loop, not a diagnosis.
constexpr std::size_t kMaxEarlyLines = 500;

} // namespace

struct DiagnosticLog::State
{
    mutable std::mutex mutex;
    std::condition_variable wake;    // the writer: lines or the end
    std::condition_variable written; // flush(): the writer got through another batch
    std::deque<QByteArray> lines;
    QStringList secrets; // longest first, so a secret that holds another is masked whole
    QString folder;
    qint64 maxBytes = kDefaultMaxBytes;
    quint64 queued = 0;  // lines noted
    quint64 handled = 0; // lines written or lost
    int lost = 0;
    bool ending = false;
    std::thread writer;

    // The mutex is held except while writing. After ending is set, lines still queued with a
    // folder are written first and the next round returns; without a folder they are dropped.
    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || (!folder.isEmpty() && !lines.empty()); });
            if (folder.isEmpty() || lines.empty()) {
                if (ending)
                    return;
                continue;
            }
            std::deque<QByteArray> batch;
            // Takes the whole queue at once, with copies of the folder and limit, so that note()
            // can go on adding lines during the write.
            batch.swap(lines);
            const QString dir = folder;
            const qint64 limit = maxBytes;
            lock.unlock();
            const int failed = writeBatch(dir, limit, batch);
            lock.lock();
            lost += failed;
            // Failed lines count too; otherwise flush() would wait out its full time after a write
            // error.
            handled += batch.size();
            written.notify_all();
        }
    }

    // Joins the batch into one write and returns how many lines were lost: on failure the whole
    // batch is counted.
    static int writeBatch(const QString &dir, qint64 limit, const std::deque<QByteArray> &batch)
    {
        QByteArray bytes;
        for (const QByteArray &line : batch)
            bytes += line;
        if (!QDir().mkpath(dir))
            return int(batch.size());
        const QString path = QDir(dir).filePath(QString::fromLatin1(kFileName));
        const QFileInfo info(path);
        // Checked before appending: 900 bytes in the file, a batch of 200 and a limit of 1000
        // start a new file. An empty or absent file takes any batch whole, so a single large one
        // can exceed the limit.
        if (info.exists() && info.size() > 0 && info.size() + bytes.size() > limit) {
            const QString rotated = QDir(dir).filePath(QString::fromLatin1(kRotatedFileName));
            // QFile::rename() does not overwrite, so the earlier rotated file has to go first. One
            // older file is kept.
            QFile::remove(rotated);
            QFile::rename(path, rotated);
        }
        QFile file(path);
        // write() may only fill a buffer; flush() brings a full disk to light here, while the loss
        // can still be counted.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()
            || !file.flush())
            return int(batch.size());
        return 0;
    }
};

DiagnosticLog &DiagnosticLog::instance()
{
    static DiagnosticLog log;
    return log;
}

DiagnosticLog::DiagnosticLog() : m_state(new State)
{
    m_state->writer = std::thread([s = m_state] { s->run(); });
}

DiagnosticLog::~DiagnosticLog()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        m_state->ending = true;
    }
    m_state->wake.notify_all();
    // The writer uses State until it returns, so the delete must come after the join.
    m_state->writer.join();
    delete m_state;
}

void DiagnosticLog::setFolder(const QString &logfilesFolder, qint64 maxBytes)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->folder = logfilesFolder;
        m_state->maxBytes = maxBytes;
    }
    // Lines noted before the folder was known may be waiting.
    m_state->wake.notify_all();
}

QString DiagnosticLog::path() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->folder.isEmpty() ? QString()
                                     : QDir(m_state->folder).filePath(QString::fromLatin1(kFileName));
}

void DiagnosticLog::keepOut(const QString &secret)
{
    if (secret.isEmpty())
        return;
    std::lock_guard lock(m_state->mutex);
    QStringList &secrets = m_state->secrets;
    if (secrets.contains(secret))
        return;
    secrets.append(secret);
    // With "abc" and "abcdef" both listed, masking the shorter first would leave "***def" in the
    // log.
    std::stable_sort(secrets.begin(), secrets.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void DiagnosticLog::note(QStringView area, const QString &text)
{
    QString entry = area.toString() + u'\t' + text;
    {
        std::lock_guard lock(m_state->mutex);
        // Done before withoutSecrets() turns line breaks into blanks, after which a secret
        // containing one would no longer match.
        for (const QString &secret : std::as_const(m_state->secrets))
            entry.replace(secret, QStringLiteral("***"));
    }
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                         + u'\t' + withoutSecrets(entry) + QStringLiteral("\r\n");
    const QByteArray bytes = toWindows1252(line);
    {
        std::lock_guard lock(m_state->mutex);
        // Before a folder is set the first lines are kept and later ones dropped. A dropped line
        // is not added to queued, so flush() does not wait for it.
        if (m_state->folder.isEmpty() && m_state->lines.size() >= kMaxEarlyLines) {
            ++m_state->lost;
            return;
        }
        m_state->lines.push_back(bytes);
        ++m_state->queued;
    }
    m_state->wake.notify_all();
}

bool DiagnosticLog::flush(int timeoutMs)
{
    std::unique_lock lock(m_state->mutex);
    // Fixed at the start, so lines noted during the wait do not prolong it. While no folder is
    // set, queued lines stay unhandled and the result is false after the timeout.
    const quint64 target = m_state->queued;
    return m_state->written.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this, target] { return m_state->handled >= target; });
}

int DiagnosticLog::linesLost() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lost;
}

QString withoutSecrets(const QString &text)
{
    // ODBC's PWD=...; and the like, up to the next ';' or blank, or a braced value to its closing '}' (a
    // doubled "}}" stands for one '}' inside it, and a value never closed runs to the end), whatever the key's
    // case.
    static const QRegularExpression secret(
        QStringLiteral(R"(\b(pwd|password|passwd)(\s*[=:]\s*)(\{(?:[^}]|\}\})*\}?|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Keeps the key and its separator: "PWD=abc;UID=x" becomes "PWD=***;UID=x", and
    // "Pwd={a;b}}c};" becomes "Pwd=***;".
    out.replace(secret, QStringLiteral("\\1\\2***"));
    // The pair goes first, so that it leaves one blank instead of two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    return out;
}

} // namespace vc

/*
 * Keeps today's figures for a wall display by asking a data source at a fixed interval, and
 * remembers whether the latest question was answered. The settings are read and bounded once; the
 * model's timer then calls refresh, which waits for the reply as a coroutine and emits changed. A
 * failed reply marks the held figures stale instead of clearing them, and the display reads the
 * result through groups, staleText and belowTarget.
 */
#include "production/stats/WallBoard.h"

#include "common/IniFile.h"
#include "production/stats/FolderDashboardSource.h"

#include <algorithm>

namespace vc::stats {

WallBoardSettings WallBoardSettings::read(const QString &settingsPath)
{
    WallBoardSettings s;
    const IniFile ini(settingsPath);
    const QString section = QLatin1String(kSection);
    // A value outside the range is moved to its nearest end: 2 becomes 5 and 9000 becomes 3600.
    s.refreshSeconds = std::clamp(ini.readInteger(section, QStringLiteral("RefreshSeconds"), s.refreshSeconds), 5, 3600);
    s.yieldTarget = std::clamp(ini.readFloat(section, QStringLiteral("YieldTarget"), s.yieldTarget), 0.0, 100.0);
    s.screen = std::max(1, ini.readInteger(section, QStringLiteral("Screen"), s.screen));
    for (const QString &part : ini.readString(section, QStringLiteral("Lines")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int line = part.trimmed().toInt(&ok);
        if (ok)
            s.lines.append(line);
    }
    return s;
}

WallBoardModel::WallBoardModel(std::unique_ptr<DashboardSource> source, const WallBoardSettings &settings,
                               QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_settings(settings)
{
    hooks.now = [] { return QDateTime::currentDateTime(); };
    m_timer.setInterval(m_settings.refreshSeconds * 1000);
    connect(&m_timer, &Timer::timeout, this, [this] { refresh(); });
}

WallBoardModel::~WallBoardModel()
{
    m_scope.stop(OpScope::Mode::Now);
}

void WallBoardModel::start()
{
    m_timer.start();
    refresh();
}

void WallBoardModel::stop()
{
    // Clearing the waiting mark lets a later start ask at once, even if the stopped question never
    // came back to clear it.
    m_timer.stop();
    m_scope.stop();
    m_waiting = false;
}

QCoro::Task<void> WallBoardModel::refresh()
{
    if (m_waiting || !m_source)
        co_return;
    m_waiting = true;
    // Taken before the wait, so an answer that arrives after stop is recognised and dropped before
    // any member is touched.
    const StopToken stop = m_scope.token();
    auto task = m_source->wallBoard(hooks.now(), stop);
    SourceReply<WallBoardData> reply = co_await task;
    if (stop.stopRequested())
        co_return; // stopped, or the board is going: nothing here is ours any more
    m_waiting = false;
    if (reply.ok) {
        m_data = std::move(reply.value);
        m_hasFigures = true;
        m_stale = false;
        m_failure.clear();
    } else {
        // m_data is left alone, so groups and figuresTime still give the last good answer.
        m_stale = true;
        m_failure = reply.error;
    }
    Q_EMIT changed();
}

QList<WallBoardGroup> WallBoardModel::groups() const
{
    if (m_settings.lines.isEmpty())
        return m_data.groups;
    QList<WallBoardGroup> out;
    for (const WallBoardGroup &g : m_data.groups)
        if (m_settings.lines.contains(g.lineNr))
            out.append(g);
    return out;
}

QString WallBoardModel::staleText() const
{
    if (!m_stale)
        return {};
    const bool folder = dynamic_cast<const FolderDashboardSource *>(m_source.get()) != nullptr;
    const QString why = folder ? QStringLiteral("the record folder cannot be read")
                               : QStringLiteral("the database does not answer");
    if (!m_hasFigures)
        return QStringLiteral("no figures yet, %1").arg(why);
    return QStringLiteral("figures of %1, %2").arg(m_data.asOf.toString(QStringLiteral("HH:mm")), why);
}

bool WallBoardModel::belowTarget(const WallBoardGroup &group) const
{
    // A group without a yield is not below target, and neither is one exactly on it: 95.0 against
    // 95 passes, 94.9 does not.
    const std::optional<double> yield = group.firstPassYield();
    return yield && *yield < m_settings.yieldTarget;
}

} // namespace vc::stats

#pragma once
// The wall board: a screen beside the line that shows, readable from across the hall, how today goes per
// line and per board station (WallBoardQueries.h says what each figure counts). This is its model, with no
// window: it asks its source for today's figures at once and then every RefreshSeconds on the program clock,
// keeps the last figures that came, and knows when they are stale.
//
//     start --> refresh --> source->wallBoard(now) -- answer ------> figures, fresh --> changed()
//                 ^                                \- error or the  -> last figures kept, stale --> changed()
//                 |                                   source's time limit
//                 +---- every RefreshSeconds (a refresh still waiting is not asked twice)
//
// The source does the waiting off the window thread with its own time limit (a database source gives a hung
// worker up), so the board never stalls and a server that stops answering shows as "figures of 10:42, the
// database does not answer" within that limit.
//
// Settings, section [WallBoard] of setings.ini:
//   RefreshSeconds  how often the figures are asked for (5 .. 3600, default 30)
//   YieldTarget     first-pass yield in percent under which the figure shows red (default 95)
//   Screen          the monitor the board fills, 1 the first (default 1)
//   Lines           the line numbers shown, comma-separated (default every line and station)

#include "common/Clock.h"
#include "common/OpScope.h"
#include "production/stats/DashboardSource.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace vc::stats {

struct WallBoardSettings
{
    static constexpr char kSection[] = "WallBoard";
    int refreshSeconds = 30;
    double yieldTarget = 95;
    int screen = 1;
    QList<int> lines; // empty: all

    static WallBoardSettings read(const QString &settingsPath);
};

class WallBoardModel : public QObject
{
    Q_OBJECT
public:
    WallBoardModel(std::unique_ptr<DashboardSource> source, const WallBoardSettings &settings,
                   QObject *parent = nullptr);
    ~WallBoardModel() override;

    struct Hooks
    {
        // The PC's local time: which day is today, and the last hour.
        std::function<QDateTime()> now;
    };
    Hooks hooks;

    // Asks at once, then every refreshSeconds.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // One question now, unless one is still waiting for its answer.
    QCoro::Task<void> refresh();

    const WallBoardSettings &settings() const { return m_settings; }
    DashboardSource *source() const { return m_source.get(); }
    bool hasFigures() const { return m_hasFigures; }
    // The last figures that came, of the lines the settings show.
    QList<WallBoardGroup> groups() const;
    QDateTime figuresTime() const { return m_data.asOf; }
    bool isWaiting() const { return m_waiting; }
    // The last question got no answer: the figures shown are of figuresTime().
    bool isStale() const { return m_stale; }
    // "figures of 10:42, the database does not answer"; empty while fresh.
    QString staleText() const;
    // The source's own words for the last failure (for the small print).
    QString failure() const { return m_failure; }
    bool belowTarget(const WallBoardGroup &group) const;

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<DashboardSource> m_source;
    WallBoardSettings m_settings;
    Timer m_timer;
    WallBoardData m_data;
    bool m_hasFigures = false;
    bool m_stale = false;
    bool m_waiting = false;
    QString m_failure;
    // Last member: a question still waiting ends before the rest of this object goes.
    OpScope m_scope;
};

} // namespace vc::stats

#pragma once
// The order query window's logic (the window TMTO only shows this state and forwards its buttons): one
// lookup at a time, its rows for the grid, the first row's "Waarde" as the result, and the TO number that
// every lookup sets as a side effect. Callers run their lookups through lookupWithRetries(), which holds
// the retry rules of the order intake and the activator station.

#include "common/OpScope.h"
#include "common/Waits.h"
#include "production/db/OrderDatabase.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace vc {

enum class LookupKind {
    ConfigCode,    // "MXC_BESTELREF": up to 3 tries, more than 2 characters; the 3rd answer is not used
    Supply,        // "MXC_VOEDING": up to 3 tries, at least 2 characters; the 3rd answer is still used
    Type,          // the family's type: up to 5 tries, not empty; the 5th answer is not used
    ActivatorType, // "ACT_UNIT_TYPE": as Type, but the 5th answer is used
};

struct RetryRule
{
    int attempts;
    int minimumLength;   // an answer of at least this many characters ends the tries
    bool lastAnswerUsed; // whether the last try's answer may be taken
};
RetryRule retryRule(LookupKind kind);

// The TO number after a lookup whose first row carried orderReference ("OrderNr"): "TO" + its characters
// 7..12 when it has 7 or more, else empty when toAuto, else current unchanged. A reference whose TO part
// holds anything but letters and digits gives no TO number: the TO number names a file.
QString nextToNumber(const QString &current, const QString &orderReference, bool toAuto);

class OrderQuery : public QObject
{
    Q_OBJECT
public:
    // The lookup the window shows at start-up and that "BitBtn4" runs.
    static constexpr char kDesignOrder[] = "0010230394400001";
    static constexpr char kDesignCharacteristic[] = "LOW_PROD_LENGTE";

    explicit OrderQuery(OrderSource &db, QObject *parent = nullptr);

    bool isShown() const { return m_shown; }
    void show();
    // Closing the window also lets its lookup button work again.
    void close();
    bool lookupButtonEnabled() const { return m_buttonEnabled; }

    void setLookup(const QString &orderNumber, const QString &characteristic);
    QString orderNumber() const { return m_order; }
    QString characteristic() const { return m_characteristic; }
    // What the window's query line shows.
    QString queryText() const;
    const QList<QStringList> &rows() const { return m_rows; }
    QString result() const { return m_result; }
    void setResult(const QString &text);

    QString toNumber() const { return m_toNumber; }
    void setToNumber(const QString &text);
    bool toAuto() const { return m_toAuto; }
    void setToAuto(bool on) { m_toAuto = on; }

    // The lookups run under this object's own scope: the window's state stays whole whoever asked for them.
    // The caller's token ends only the caller's part: a stopped caller is told nothing more.

    // GetWaardeClick: runs the current lookup. Disabled lookups, and a second click while one runs, return at
    // once with everything unchanged;
    // a database failure reports kConnectError through connectionError() and leaves the result and the
    // TO number as they were (the lookup button then stays disabled until the window closes).
    QCoro::Task<void> getWaarde(StopToken stop = {});
    // The callers' loop: shows the window, empties the result, tries by the kind's rule while the window
    // stays shown, hides it and returns the value taken (empty when none). A failure ends the tries: the
    // operator has been told once, and the next tries would only wait out the same time limit again.
    // One caller at a time: a new call (a rescan, a double scan) takes the window over. A lookup still
    // running for the caller before is waited for without counting as a try, its answer is not taken, and
    // that caller gets an empty value without closing the window under the new one. A caller stopped on the
    // way gets an empty value at once and the window closes; a lookup in flight ends on its own.
    QCoro::Task<QString> lookupWithRetries(QString orderNumber, QString characteristic, LookupKind kind,
                                           StopToken stop = {});
    // The window's two test buttons; with lookups disabled both only empty the TO number. "BitBtn1" runs the
    // current lookup into the grid and the result (the TO number stays); "BitBtn4" runs the design-time
    // lookup into the grid only.
    QCoro::Task<void> testCurrentLookup(StopToken stop = {});
    QCoro::Task<void> testDesignLookup(StopToken stop = {});
    // Start-up of the modes with a database: connect and run the design-time lookup.
    QCoro::Task<void> startUp(StopToken stop = {});

    int lookupsRun() const { return m_lookupsRun; }

Q_SIGNALS:
    void changed();
    // The window shows the error box with this text ("Error while connecting") and the line of why under
    // it; the driver's own text is in the diagnostic log.
    void connectionError(const QString &text, const QString &why);

private:
    // Waits until the lookup running now has ended; false when stop or alive (the window's scope) ended the
    // wait first.
    QCoro::Task<bool> lookupEnded(StopToken stop, StopToken alive);
    // Runs one lookup into the grid; false (and the error reported) when the database failed.
    QCoro::Task<bool> runIntoGrid(QString orderNumber, QString characteristic, LookupResult *out, StopToken stop);

    OrderSource &m_db;
    bool m_shown = false;
    bool m_buttonEnabled = true;
    QString m_order = QLatin1StringView(kDesignOrder);
    QString m_characteristic = QLatin1StringView(kDesignCharacteristic);
    QList<QStringList> m_rows;
    QString m_result;
    QString m_toNumber;
    bool m_toAuto = true;
    bool m_lastFailed = false;
    bool m_running = false;
    Notifier m_idle; // a lookup has ended
    quint64 m_caller = 0; // the lookupWithRetries that owns the window
    int m_lookupsRun = 0;
    // Last member: a caller waiting for the window ends before the rest goes.
    OpScope m_scope;
};

} // namespace vc

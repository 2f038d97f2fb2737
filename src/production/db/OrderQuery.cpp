/*
 * Looks up order characteristics through an OrderSource and keeps the state the query window
 * shows. The lookups run under the token of m_scope, so they outlast a caller that stops but not
 * this object. getWaarde() and testCurrentLookup() hold m_running while they wait and notify
 * m_idle afterwards; lookupWithRetries() waits on that pair and tells its callers apart by
 * m_caller. After a wait the scope's token is read before any member, because the object may be
 * going.
 */
#include "production/db/OrderQuery.h"

#include <algorithm>

namespace vc {

RetryRule retryRule(LookupKind kind)
{
    switch (kind) {
    case LookupKind::ConfigCode:
        return {3, 3, false};
    case LookupKind::Supply:
        return {3, 2, true};
    case LookupKind::Type:
        return {5, 1, false};
    case LookupKind::ActivatorType:
        // An answer on the last try still found the order's type; throwing it away would send the operator
        // to choose by hand what the database knows.
        return {5, 1, true};
    }
    // Reached only by a value outside the enumeration: one try, and any non-empty answer is taken.
    return {1, 1, true};
}

QString nextToNumber(const QString &current, const QString &orderReference, bool toAuto)
{
    // mid(6, 6) takes what there is: "ABCDEF1234567" gives "TO123456" and "ABCDEF1" gives "TO1".
    // From seven characters on the part is never empty, so a bare "TO" cannot come out.
    if (orderReference.size() >= 7) {
        const QString part = orderReference.mid(6, 6);
        // ASCII ranges on purpose: QChar's own letter test would also accept accented letters. In
        // "ABCDEF12/456" the slash makes the reference count as one without a TO number.
        const bool plain = std::all_of(part.begin(), part.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        });
        if (plain)
            return QStringLiteral("TO") + part;
    }
    return toAuto ? QString() : current;
}

// db is held by reference and must outlive this object.
OrderQuery::OrderQuery(OrderSource &db, QObject *parent) : QObject(parent), m_db(db) {}

void OrderQuery::show()
{
    m_shown = true;
    Q_EMIT changed();
}

void OrderQuery::close()
{
    m_shown = false;
    m_buttonEnabled = true;
    Q_EMIT changed();
}

void OrderQuery::setLookup(const QString &orderNumber, const QString &characteristic)
{
    m_order = orderNumber;
    m_characteristic = characteristic;
    Q_EMIT changed();
}

QString OrderQuery::queryText() const
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the order number is
    // not replaced.
    return QStringLiteral("Waarde, OrderNr uit Kenmerken waar ProduktieNr = %1 en Kenmerk = %2")
        .arg(m_order, m_characteristic);
}

void OrderQuery::setResult(const QString &text)
{
    m_result = text;
    Q_EMIT changed();
}

void OrderQuery::setToNumber(const QString &text)
{
    m_toNumber = text;
    Q_EMIT changed();
}

QCoro::Task<void> OrderQuery::getWaarde(StopToken stop)
{
    const StopToken alive = m_scope.token();
    m_lastFailed = false;
    if (!m_db.isEnabled() || m_running || stop.stopRequested())
        co_return;
    // Set before the first co_await, so that a second call made while the lookup is pending is
    // turned away by the guard above.
    m_running = true;
    m_buttonEnabled = false;
    ++m_lookupsRun;
    Q_EMIT changed();
    const QString order = m_order;
    const QString characteristic = m_characteristic;
    auto task = m_db.lookup(order, characteristic, alive);
    const LookupResult r = co_await task;
    if (alive.stopRequested())
        co_return; // the window is going
    m_running = false;
    m_idle.notify();
    if (r.failed()) {
        // m_result keeps its old value on a failure, so this flag is what stops
        // lookupWithRetries() from taking that value as an answer.
        m_lastFailed = true;
        m_rows.clear();
        Q_EMIT changed();
        Q_EMIT connectionError(QLatin1StringView(OrderDatabase::kConnectError), r.reason);
        co_return;
    }
    m_rows = r.rows;
    m_result = r.value();
    m_toNumber = nextToNumber(m_toNumber, r.orderReference(), m_toAuto);
    m_buttonEnabled = true;
    Q_EMIT changed();
}

QCoro::Task<QString> OrderQuery::lookupWithRetries(QString orderNumber, QString characteristic, LookupKind kind,
                                                   StopToken stop)
{
    if (stop.stopRequested())
        co_return QString();
    const StopToken alive = m_scope.token();
    const RetryRule rule = retryRule(kind);
    // The newest call owns the window. After a wait a call compares its number with m_caller, and
    // an older one leaves without closing the window.
    const quint64 caller = ++m_caller;
    // What the caller left in the TO number before asking; an earlier caller's lookup ending now must not
    // change it.
    const QString toNumber = m_toNumber;
    show();
    setResult(QString());
    QString taken;
    for (int attempt = 1; attempt <= rule.attempts && m_shown; ++attempt) {
        if (m_running) {
            const bool ended = co_await lookupEnded(stop, alive);
            if (alive.stopRequested())
                co_return QString(); // the window is going
            if (!ended || stop.stopRequested())
                break;
            if (caller != m_caller)
                co_return QString();
            setToNumber(toNumber);
            setResult(QString());
        }
        setLookup(orderNumber, characteristic);
        // Started, not awaited: the lookup is the window's and ends on its own when this caller stops.
        getWaarde(alive);
        // With lookups disabled getWaarde() returns without setting m_running, so this wait ends
        // at once and the isEnabled() test below ends the tries.
        const bool ended = co_await lookupEnded(stop, alive);
        if (alive.stopRequested())
            co_return QString(); // the window is going
        if (!ended || stop.stopRequested())
            break;
        if (caller != m_caller)
            co_return QString(); // a newer caller has the window: this answer is not for it, nor for this one
        if (m_lastFailed || !m_db.isEnabled())
            break;
        if (m_result.size() >= rule.minimumLength) {
            // For ConfigCode "ABC" is taken on try 2; on try 3 it still ends the loop, but taken
            // stays empty. Supply would take it on either.
            if (attempt < rule.attempts || rule.lastAnswerUsed)
                taken = m_result;
            break;
        }
    }
    // A stopped caller breaks out of the loop before its number is compared, so it is compared
    // here: only the current owner may close the window.
    if (caller != m_caller)
        co_return QString();
    close();
    co_return stop.stopRequested() ? QString() : taken;
}

QCoro::Task<bool> OrderQuery::lookupEnded(StopToken stop, StopToken alive)
{
    // Tested again after each wake-up, since another waiter may have started the next lookup by
    // then.
    while (m_running) {
        const bool stopped = co_await WakeUp(-1, &m_idle, stop, alive);
        if (stopped)
            co_return false; // the window may be going: nothing of it is read again
    }
    co_return true;
}

// Leaves m_running, the button, the result and the TO number to its caller. The rows are replaced
// on a failure too, before the error is reported.
QCoro::Task<bool> OrderQuery::runIntoGrid(QString orderNumber, QString characteristic, LookupResult *out,
                                          StopToken stop)
{
    ++m_lookupsRun;
    auto task = m_db.lookup(orderNumber, characteristic, stop);
    *out = co_await task;
    if (stop.stopRequested())
        co_return false;
    m_rows = out->rows;
    Q_EMIT changed();
    if (out->failed())
        Q_EMIT connectionError(QLatin1StringView(OrderDatabase::kConnectError), out->reason);
    co_return !out->failed();
}

QCoro::Task<void> OrderQuery::testCurrentLookup(StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return;
    if (!m_db.isEnabled()) {
        setToNumber(QString());
        co_return;
    }
    if (m_running)
        co_return;
    m_running = true;
    m_buttonEnabled = false;
    Q_EMIT changed();
    LookupResult r;
    auto task = runIntoGrid(m_order, m_characteristic, &r, alive);
    const bool ok = co_await task;
    if (alive.stopRequested())
        co_return; // the window is going
    m_running = false;
    m_idle.notify();
    if (!ok)
        co_return; // the button stays disabled until the window closes
    m_result = r.value();
    m_buttonEnabled = true;
    Q_EMIT changed();
}

QCoro::Task<void> OrderQuery::testDesignLookup(StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return;
    if (!m_db.isEnabled()) {
        setToNumber(QString());
        co_return;
    }
    LookupResult r;
    auto task = runIntoGrid(QLatin1StringView(kDesignOrder), QLatin1StringView(kDesignCharacteristic), &r, alive);
    co_await task;
}

QCoro::Task<void> OrderQuery::startUp(StopToken stop)
{
    const StopToken alive = m_scope.token();
    if (stop.stopRequested())
        co_return;
    auto opening = m_db.open(alive);
    const LookupResult opened = co_await opening;
    if (alive.stopRequested() || stop.stopRequested())
        co_return;
    if (opened.failed()) {
        Q_EMIT connectionError(QLatin1StringView(OrderDatabase::kConnectError), opened.reason);
        co_return;
    }
    setLookup(QLatin1StringView(kDesignOrder), QLatin1StringView(kDesignCharacteristic));
    // stop only keeps this lookup from starting. Once it runs it follows the object's scope, and
    // startUp() waits for its end.
    auto task = getWaarde(stop);
    co_await task;
}

} // namespace vc

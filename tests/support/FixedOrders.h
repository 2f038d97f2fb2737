#pragma once
// An order database with fixed answers per order number and characteristic, for tests of the order intake
// and of the production line above it: each lookup finds the one row given for its pair, or nothing. It can
// play a slow server, and it can be filled from an SQL script of the sample database's form.

#include "common/Waits.h"
#include "production/db/OrderDatabase.h"

#include <QFile>
#include <QRegularExpression>

#include <map>

namespace vc::test {

class FixedOrders final : public OrderSource
{
public:
    // (order, characteristic) -> (value, order reference)
    std::map<std::pair<QString, QString>, std::pair<QString, QString>> rows;
    QStringList asks;   // the characteristics asked for, in order
    qint64 delayMs = 0; // a slow server: every answer takes this long on the program clock

    void add(const QString &order, const QString &characteristic, const QString &value, const QString &reference)
    {
        rows[{order, characteristic}] = {value, reference};
    }
    // The rows an SQL script inserts into "Kenmerken" ('order', 'characteristic', 'value', 'reference').
    bool addScript(const QString &path)
    {
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly))
            return false;
        static const QRegularExpression row(QStringLiteral("\\('([^']*)', '([^']*)', '([^']*)', '([^']*)'\\)"));
        for (auto it = row.globalMatch(QString::fromLatin1(script.readAll())); it.hasNext();) {
            const auto m = it.next();
            add(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        }
        return true;
    }
    QString value(const QString &order, const QString &characteristic) const
    {
        const auto it = rows.find({order, characteristic});
        return it == rows.end() ? QString() : it->second.first;
    }
    QString reference(const QString &order, const QString &characteristic) const
    {
        const auto it = rows.find({order, characteristic});
        return it == rows.end() ? QString() : it->second.second;
    }

    bool isEnabled() const override { return true; }
    QCoro::Task<LookupResult> open(StopToken) override { co_return LookupResult{}; }
    QCoro::Task<LookupResult> lookup(QString order, QString characteristic, StopToken stop) override
    {
        asks.append(characteristic);
        if (delayMs > 0)
            co_await sleepFor(delayMs, stop);
        LookupResult r;
        const auto it = rows.find({order, characteristic});
        if (it != rows.end()) {
            r.status = LookupResult::Status::Found;
            r.rows.append({it->second.first, it->second.second});
        }
        co_return r;
    }
};

} // namespace vc::test

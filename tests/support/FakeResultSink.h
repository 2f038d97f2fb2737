#pragma once
// A results sink that keeps what it is handed, or refuses it as an outbox on a full disk would.

#include "production/db/ResultSink.h"

#include <QList>
#include <QString>

namespace vc::test {

class FakeResultSink final : public ResultSink
{
public:
    QList<ResultRow> rows;
    QString refusal; // set: every row is refused with it

    bool submit(const ResultRow &row, QString *error) override
    {
        if (!refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
        rows.append(row);
        return true;
    }
    int waitingCount() const override { return int(rows.size()); }
};

// A row's mismatches as "address:expected:actual" joined by ",".
inline QString mismatchText(const ResultRow &row)
{
    QStringList out;
    for (const ResultRow::Mismatch &m : row.mismatches)
        out << QStringLiteral("%1:%2:%3").arg(m.address).arg(m.expected).arg(m.actual);
    return out.join(u',');
}

} // namespace vc::test

/*
 * Makes up weeks of plausible test results for two production lines and stores them in an SQLite
 * database. sampleResults walks the days, lines and products, and makeRow turns each test into a
 * finished row, failed retests included. Both draw from one seeded generator, so the same
 * arguments give the same rows, and an added, dropped or moved draw changes the rows after it. The
 * caller hands the list to writeSampleResults, which fills only an empty results table.
 */
#include "SampleResults.h"

#include "production/db/OrderDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <cmath>

namespace vc::samples {

namespace {

// The shares must add up to 100, because sampleResults matches them against a draw from 0 to 99.
struct Family
{
    const char *code;
    const char *configCode;
    int share;         // of the products, percent
    // In tenths of a second: 690 is 69.0 s.
    int meanTimeDs;    // test time of a pass
    int failPerMille;  // first results that fail
};
constexpr Family kFamilies[] = {
    {"DV", "MXC.DV22", 50, 690, 70},
    {"SO", "MXC.SO13", 30, 610, 110},
    {"MI", "MXC.MI21", 20, 820, 90},
};

// Weights count relative to their sum, so an entry can be added without rebalancing the others.
struct Failure
{
    const char *step;
    const char *cause;
    int weight;
};
// Roughly how a line's failures fall: most in the EEPROM comparison, then the knob and the operator's checks.
constexpr Failure kFailures[] = {
    {"EEPROM read-back", failcause::kEeprom, 40}, {"Mode knob", failcause::kKnob, 18},
    {"LED check", failcause::kOperator, 14},      {"Firmware version", failcause::kFirmware, 9},
    {"Service mode", failcause::kLink, 8},        {"Supply test", failcause::kTimeout, 7},
    {"Label", failcause::kPrint, 4},
};
// The addresses an EEPROM comparison finds different, the first ones far more often.
constexpr int kAddresses[] = {12, 12, 12, 254, 254, 37, 101, 101, 3, 488, 200};

// Draws one item with a chance proportional to its weight, by walking the list and taking off each
// weight passed. With kFailures (sum 100) a pick of 45 is not below 40, becomes 5, and 5 is below
// 18, so "Mode knob" comes out. The sum of the weights must be above zero.
template <typename T, std::size_t N>
const T &weighted(QRandomGenerator &rng, const T (&items)[N], int T::*weight)
{
    int total = 0;
    for (const T &t : items)
        total += t.*weight;
    int pick = rng.bounded(total);
    for (const T &t : items) {
        if (pick < t.*weight)
            return t;
        pick -= t.*weight;
    }
    // Not reached with positive weights, since pick starts below their sum.
    return items[N - 1];
}

ResultRow makeRow(QRandomGenerator &rng, const Family &family, int line, const QDateTime &ended, bool pass,
                  const QString &productKey, const QString &order, const QString &toNr)
{
    ResultRow r;
    r.serialNumber = ended.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(line).rightJustified(2, u'0');
    r.productKey = productKey;
    r.family = QLatin1String(family.code);
    r.configCode = QLatin1String(family.configCode);
    r.orderNr = order;
    r.toNr = toNr;
    r.passed = pass;
    r.lineNr = line;
    r.operatingMode = 9;
    r.fwVersion = QStringLiteral("2.30");
    r.pcName = QStringLiteral("LINE%1-PC").arg(line);
    r.endedAt = ended;
    if (pass) {
        // A test time around the family's mean, a few slow ones (an operator waiting for a part).
        const double spread = (rng.generateDouble() + rng.generateDouble() + rng.generateDouble() - 1.5) * 120;
        r.testTimeDs = int(family.meanTimeDs + spread + (rng.bounded(20) == 0 ? 400 : 0));
    } else {
        const Failure &f = weighted(rng, kFailures, &Failure::weight);
        r.failStep = QLatin1String(f.step);
        r.failCause = QLatin1String(f.cause);
        // A failed test breaks off early, after 30 to 90 percent of the family's mean time.
        r.testTimeDs = int(family.meanTimeDs * (0.3 + rng.generateDouble() * 0.6));
        if (r.failCause == QLatin1String(failcause::kEeprom)) {
            const int count = 1 + rng.bounded(2);
            for (int i = 0; i < count; ++i) {
                const int address = kAddresses[rng.bounded(int(std::size(kAddresses)))];
                bool seen = false;
                for (const ResultRow::Mismatch &m : r.mismatches)
                    seen = seen || m.address == address;
                // kAddresses repeats its frequent entries, so a second draw can hit the same
                // address; it is then dropped, and the message below counts what is left. The
                // middle value stays between 5 and 11, so it always differs from 255.
                if (!seen)
                    r.mismatches << ResultRow::Mismatch{address, 5 + address % 7, 255};
            }
            r.failMessage = QStringLiteral("%1 address(es) differ").arg(r.mismatches.size());
        } else {
            r.failMessage = QStringLiteral("%1 failed").arg(r.failStep);
        }
    }
    // Tenths of a second times 100 gives milliseconds; the 64-bit type matches what addMSecs
    // takes.
    r.startedAt = ended.addMSecs(-qint64(r.testTimeDs) * 100);
    r.recordFile = (pass ? QString() : QStringLiteral("FAIL_")) + r.serialNumber + u'_' + r.configCode
                   + QStringLiteral(".txt");
    return r;
}

} // namespace

QList<ResultRow> sampleResults(QDate lastDay, int days, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<ResultRow> rows;
    int orderCounter = 0;
    // Both ends count: 28 days start 27 days before lastDay. Sundays use up a day of the span
    // without giving rows.
    for (QDate day = lastDay.addDays(1 - days); day <= lastDay; day = day.addDays(1)) {
        if (day.dayOfWeek() == Qt::Sunday)
            continue;
        const bool saturday = day.dayOfWeek() == Qt::Saturday;
        for (int line = 1; line <= 2; ++line) {
            if (saturday && line == 2)
                continue;
            // A bad day now and then: a new operator, a batch of boards with a wrong setting.
            const int extraFail = rng.bounded(6) == 0 ? 80 : 0;
            const int products = (saturday ? 10 : 22) + rng.bounded(10);
            QDateTime at(day, QTime(7, 0).addSecs(line * 60));
            for (int p = 0; p < products; ++p) {
                at = at.addSecs(150 + rng.bounded(120));
                // Shares 50, 30 and 20 split the draw: 85 loses 50, then 30, and the remaining 5
                // falls within MI's 20.
                int pick = rng.bounded(100);
                const Family *family = &kFamilies[0];
                for (const Family &f : kFamilies) {
                    if (pick < f.share) {
                        family = &f;
                        break;
                    }
                    pick -= f.share;
                }
                // Runs on across days and lines, so each product gets its own order number, TO
                // number and key; its retests reuse them, which ties the results of one product
                // together.
                ++orderCounter;
                const QString order = QStringLiteral("0010%1").arg(230000 + orderCounter, 8, 10, QLatin1Char('0'));
                const QString toNr = QStringLiteral("TO%1").arg(100000 + orderCounter);
                const QString key = order + u'/' + toNr;
                // On a bad day a DV unit fails at 70 + 80 = 150 draws in 1000.
                bool pass = rng.bounded(1000) >= family->failPerMille + extraFail;
                rows << makeRow(rng, *family, line, at, pass, key, order, toNr);
                // A failed product is mended and tested again later that day, twice at most.
                for (int retest = 0; !pass && retest < 2; ++retest) {
                    const QDateTime again = at.addSecs(600 + rng.bounded(1800));
                    if (again.date() != day)
                        break;
                    pass = rng.bounded(100) < 85;
                    rows << makeRow(rng, *family, line, again, pass, key, order, toNr);
                }
            }
        }
    }
    return rows;
}

// Returns true with a count of 0 when the table already holds rows. Both pointers are written
// through without a check, so neither may be null.
bool writeSampleResults(const QString &path, const QList<ResultRow> &rows, int *inserted, QString *error)
{
    *inserted = 0;
    const QString script = QFileInfo(path).dir().filePath(QStringLiteral("production.sql"));
    if (!QFileInfo::exists(path) && QFileInfo::exists(script) && !ensureSqliteDatabase(path, script, error))
        return false;
    // A fresh name keeps addDatabase from replacing a connection that is already open elsewhere in
    // the program.
    const QString name = QStringLiteral("sampleresults-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        // The handle, the query and the inserter live in this block so that they are gone before
        // removeDatabase, which must not run while the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            *error = db.lastError().text();
            ok = false;
        } else if (!ensureResultSchema(db, error)) {
            ok = false;
        } else if (QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM results"), db); !count.next()) {
            *error = count.lastError().text();
            ok = false;
        } else if (count.value(0).toInt() > 0) {
            // Filled before: left as it is.
        } else {
            // One transaction spans all rows: a failed insert rolls back the whole set, so the
            // table stays empty and a later call can fill it.
            ResultInserter inserter(db);
            inserter.setCallerTransaction(true);
            db.transaction();
            for (const ResultRow &r : rows) {
                const ResultInserter::Outcome outcome = inserter.insert(r, error);
                if (outcome == ResultInserter::Outcome::Failed) {
                    ok = false;
                    break;
                }
                if (outcome == ResultInserter::Outcome::Inserted)
                    ++*inserted;
            }
            if (ok)
                ok = db.commit();
            else
                db.rollback();
            if (!ok && error->isEmpty())
                *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace vc::samples

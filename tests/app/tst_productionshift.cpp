// A shift on the production line: products of every family in a row, with and without "Enkel configureren",
// a FAIL with a special label in the middle and a booster after it, a refused Pelmo, control panels that take
// the operator half a minute to mount, scanned on the Start page of the real production window and worked
// through its pages by their buttons. Each product's record is checked byte for byte and its label page field by
// field against what its own family and order say, and its result row against its record: a product must show
// nothing of the one before it.

#include "support/FakeResultSink.h"
#include "support/ProductionShift.h"

#include <QtTest>

using namespace vc::shift;

class TestProductionShift : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyFamilyInARow();
};

void TestProductionShift::everyFamilyInARow()
{
    vc::test::FakeResultSink results;
    Line l(&results);
    QVERIFY(!l.special().name.isEmpty());
    QVERIFY(l.start()->CheckBox1->isChecked());
    for (const Product &p : shiftProducts()) {
        const qsizetype rowsBefore = results.rows.size();
        const QStringList recordsBefore = l.records();
        const QString problem = l.runProduct(p);
        QVERIFY2(problem.isEmpty(), qPrintable(QLatin1String(p.name) + QStringLiteral(": ") + problem));
        // One row for a product that ran, named after its own record; none for one that never started.
        const bool ran = p.end == End::Pass || p.end == End::FailAtLeds;
        QCOMPARE(results.rows.size(), rowsBefore + (ran ? 1 : 0));
        if (!ran)
            continue;
        const vc::ResultRow &row = results.rows.last();
        QVERIFY2(!recordsBefore.contains(row.recordFile) && l.records().contains(row.recordFile),
                 qPrintable(row.recordFile));
        QVERIFY(row.recordFile.contains(row.serialNumber + u'_' + QLatin1String(p.code)));
        QCOMPARE(row.orderNr, QLatin1String(p.order));
        QCOMPARE(row.configCode, QLatin1String(p.code));
        QCOMPARE(row.passed, p.end == End::Pass);
        QCOMPARE(row.failStep, p.end == End::Pass ? QString() : QStringLiteral("LED check"));
        QCOMPARE(row.failCause, p.end == End::Pass ? QString() : QStringLiteral("operator"));
        QCOMPARE(row.mismatches.size(), 0);
    }
    QVERIFY2(l.unexpectedQuestions().isEmpty(), qPrintable(l.unexpectedQuestions().join(u'\n')));
}

QTEST_MAIN(TestProductionShift)
#include "tst_productionshift.moc"

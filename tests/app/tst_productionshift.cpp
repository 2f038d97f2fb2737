// A shift on the production line: products of every family in a row, with and without "Enkel configureren",
// a FAIL in the middle and a refused Pelmo, scanned on the Start page of the real production window and worked
// through its pages by their buttons. Each product's record is checked byte for byte and its label page field by
// field against what its own family and order say: a product must show nothing of the one before it.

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
    Line l;
    QVERIFY(!l.special().name.isEmpty());
    QVERIFY(l.start()->CheckBox1->isChecked());
    for (const Product &p : shiftProducts()) {
        const QString problem = l.runProduct(p);
        QVERIFY2(problem.isEmpty(), qPrintable(QLatin1String(p.name) + QStringLiteral(": ") + problem));
    }
    QVERIFY2(l.unexpectedQuestions().isEmpty(), qPrintable(l.unexpectedQuestions().join(u'\n')));
}

QTEST_MAIN(TestProductionShift)
#include "tst_productionshift.moc"

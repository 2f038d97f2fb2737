// What a board station makes of its unit's self-test reports.

#include "stations/core/StationHandoff.h"

#include <QTest>

using namespace vc;

// One test feeds a single report per row into a fresh StationHandoff, the other ends a run that is
// still waiting for its unit.
class TestStationHandoff : public QObject
{
    Q_OBJECT

    static StationHandoff running(double expected)
    {
        StationHandoff h;
        // No row reports step -1 or version -1, so a field that the report leaves alone can be
        // told from one that it writes. stepDone and testStopped keep the values a StationHandoff
        // starts with.
        h.testStep = -1;
        h.testRunning = 1;
        h.reportedVersion = -1;
        h.expectedVersion = expected;
        h.startEnabled = false;
        return h;
    }

private Q_SLOTS:
    void selfTestReported_data()
    {
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("versionReported");
        QTest::addColumn<double>("version");
        QTest::addColumn<int>("testStep");
        QTest::addColumn<int>("stepDone");
        QTest::addColumn<double>("reported");
        QTest::addColumn<bool>("shown");
        QTest::newRow("right version") << 1.2 << 1 << true << 1.2 << 1 << 1 << 1.2 << true;
        // A mismatch (1.3 expected, 1.2 reported) replaces step 1 by 999, yet the step counts as
        // done and the reported version is kept.
        QTest::newRow("wrong version") << 1.3 << 1 << true << 1.2 << 999 << 1 << 1.2 << false;
        // The mismatch outweighs step 0: stepDone becomes 1 here, while step 0 with the right
        // version leaves it 0.
        QTest::newRow("wrong version at step 0") << 1.3 << 0 << true << 1.2 << 999 << 1 << 1.2 << false;
        QTest::newRow("step 0") << 1.2 << 0 << true << 1.2 << 0 << 0 << 1.2 << true;
        QTest::newRow("later step") << 2.0 << 5 << true << 2.0 << 5 << 1 << 2.0 << true;
        // Without a version only the step is taken.
        QTest::newRow("no version") << 1.2 << 3 << false << 0.0 << 3 << 0 << -1.0 << false;
    }
    void selfTestReported()
    {
        QFETCH(double, expected);
        QFETCH(int, step);
        QFETCH(bool, versionReported);
        QFETCH(double, version);
        QFETCH(int, testStep);
        QFETCH(int, stepDone);
        QFETCH(double, reported);
        QFETCH(bool, shown);
        StationHandoff h = running(expected);
        QCOMPARE(h.selfTestReported(step, versionReported, version), shown);
        QCOMPARE(h.testStep, testStep);
        QCOMPARE(h.stepDone, stepDone);
        QCOMPARE(h.reportedVersion, reported);
        QCOMPARE(h.waitingForUnit(), stepDone == 0);
        // Even a wrong version leaves the run going; ending it is tested through serviceModeLeft.
        QCOMPARE(h.testRunning, 1);
        QVERIFY(!h.testStopped);
    }

    void serviceModeLeftEndsTheRun()
    {
        StationHandoff h = running(1.2);
        h.selfTestReported(2, true, 1.2);
        // Put back to 0 by hand so that the station is waiting, and the 1 checked below can only
        // come from serviceModeLeft.
        h.stepDone = 0;
        QVERIFY(h.waitingForUnit());
        h.serviceModeLeft();
        QCOMPARE(h.testStep, 999);
        QCOMPARE(h.testRunning, 0);
        QCOMPARE(h.stepDone, 1);
        QCOMPARE(h.reportedVersion, 0.0);
        QVERIFY(h.testStopped);
        QVERIFY(h.startEnabled);
        QVERIFY(!h.waitingForUnit());
    }
};

QTEST_GUILESS_MAIN(TestStationHandoff)
#include "tst_stationhandoff.moc"

/*
 * Checks the settings that ModeSetup::forMode gives for an operating mode, and the set of
 * parameters that applyBoosterWriteSet marks in the unit records. perMode runs once for each row
 * of perMode_data, which spells out the expected window, captions and switches of a mode. Two
 * further tests cover what the rows leave out: the settings limits of booster mode 20, and the
 * write set, whose list is compared with one built up by hand. No test needs a running unit,
 * window or clock.
 */
#include "link/DeviceState.h"
#include "monitor/ModeSetup.h"

#include <QTest>

using namespace vc;
using Window = ModeSetup::Window;

// Window is carried through the test table in a QVariant, so it has to be declared as a metatype,
// outside any namespace and before its first use as a column.
Q_DECLARE_METATYPE(ModeSetup::Window)

namespace {
// -1: unset, 0: false, 1: true
int tri(const std::optional<bool> &b)
{
    // An unset optional must not read as false: the table expects -1 for the one and 0 for the
    // other.
    return b ? int(*b) : -1;
}
} // namespace

class TestModeSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row streams its 13 values in the order of the columns below. Qt checks the type of each
    // value as it is added, but two neighbouring ints put the wrong way round would not be noticed
    // there.
    void perMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hideMemo");
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("openDb");
        QTest::addColumn<int>("dbEnabled");
        QTest::addColumn<int>("autoBox");
        QTest::addColumn<int>("enkel");
        QTest::addColumn<int>("toAuto");
        QTest::addColumn<bool>("hideOrder");
        QTest::addColumn<QString>("pageCaption");
        QTest::addColumn<bool>("folderMonitor");

        QTest::newRow("customer") << 1 << "Customer mode" << 0 << false << Window::Main << false << -1 << -1 << -1
                                  << -1 << false << "OMXC.001" << true;
        QTest::newRow("expert") << 2 << "Expert mode" << 501 << true << Window::Main << false << -1 << -1 << -1 << -1
                                << false << "OMXC.001" << true;
        QTest::newRow("developer") << 3 << "Welcome developper" << 800 << true << Window::Main << false << -1 << -1
                                   << -1 << -1 << false << "OMXC.001" << true;
        QTest::newRow("production 9") << 9 << "Welcome production" << 800 << true << Window::Production << true << 1
                                      << -1 << -1 << -1 << false << "OMXC.001" << true;
        QTest::newRow("production 10") << 10 << "Welcome production" << 800 << true << Window::Production << true
                                       << 1 << 0 << 1 << -1 << false << "OMXC.001" << true;
        QTest::newRow("production 11") << 11 << "Welcome production" << 800 << true << Window::Production << false
                                       << 0 << 0 << 1 << -1 << false << "OMXC.001" << true;
        // Production 12 alone sets toAuto, to false, and hides the order entry; modes 9 to 11
        // leave toAuto unset.
        QTest::newRow("production 12") << 12 << "Welcome production" << 800 << true << Window::Production << false
                                       << 0 << 0 << 0 << 0 << true << "OMXC.001" << true;
        QTest::newRow("booster station") << 13 << "" << 0 << false << Window::BoosterStation << false << 0 << -1
                                         << -1 << -1 << false << "OMXC.001" << false;
        QTest::newRow("controller station") << 14 << "" << 0 << false << Window::ControllerStation << false << 0
                                            << -1 << -1 << -1 << false << "OMXC.001" << false;
        QTest::newRow("activator station") << 15 << "" << 0 << false << Window::ActivatorStation << false << 1
                                           << -1 << -1 << -1 << false << "OMXC.001" << false;
        QTest::newRow("booster service") << 20 << "KVB mode" << 0 << false << Window::Main << false << -1 << -1
                                         << -1 << -1 << false << "KVBC.11" << true;
        // A mode without settings of its own gets the main window, no caption, width 0 and each
        // optional left unset.
        QTest::newRow("unknown mode") << 7 << "" << 0 << false << Window::Main << false << -1 << -1 << -1 << -1
                                      << false << "OMXC.001" << true;
        QTest::newRow("results") << 30 << "Results" << 0 << false << Window::Results << false << 0 << -1 << -1 << -1
                                 << false << "OMXC.001" << false;
        QTest::newRow("wall board") << 31 << "Results" << 0 << false << Window::WallBoard << false << 0 << -1 << -1
                                    << -1 << false << "OMXC.001" << false;
    }

    void perMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(bool, hideMemo);
        QFETCH(Window, window);
        QFETCH(bool, openDb);
        QFETCH(int, dbEnabled);
        QFETCH(int, autoBox);
        QFETCH(int, enkel);
        QFETCH(int, toAuto);
        QFETCH(bool, hideOrder);
        QFETCH(QString, pageCaption);
        QFETCH(bool, folderMonitor);

        const ModeSetup s = ModeSetup::forMode(mode);
        QCOMPARE(s.mode, mode);
        QCOMPARE(s.caption, caption);
        QCOMPARE(s.serialWindowWidth, width);
        QCOMPARE(s.hideMessageMemo, hideMemo);
        QCOMPARE(s.window, window);
        // productionLine has no column because it follows from the window: true for the four
        // Production rows, false for the others.
        QCOMPARE(s.productionLine, window == Window::Production);
        QCOMPARE(s.openProductionDatabase, openDb);
        QCOMPARE(tri(s.databaseEnabled), dbEnabled);
        QCOMPARE(tri(s.productionAuto), autoBox);
        QCOMPARE(tri(s.enkelConfig), enkel);
        QCOMPARE(tri(s.toAuto), toAuto);
        QCOMPARE(s.hideOrderEntry, hideOrder);
        QCOMPARE(s.monitorPageCaption, pageCaption);
        QCOMPARE(s.folderMonitor, folderMonitor);
        // Only the results modes run without the serial line.
        QCOMPARE(s.serialLine, !(window == Window::Results || window == Window::WallBoard));
    }

    void boosterModeOnlyReachesTheBoosterPage()
    {
        const ModeSetup s = ModeSetup::forMode(20);
        QVERIFY(s.boosterSettingsOnly);
        QCOMPARE(s.boosterSettingsPage, 2);
        // With tabs 0, 1 and 3 hidden, page 2, the booster page, is the one left to reach.
        QCOMPARE(s.hiddenSettingsTabs, (QList<int>{0, 1, 3}));
        QVERIFY(s.boosterIcon);
        QVERIFY(s.boosterWriteSet);
        for (int mode : {1, 2, 3, 9, 12, 13, 14, 15})
            QVERIFY(!ModeSetup::forMode(mode).boosterWriteSet);
    }

    void boosterWriteSetMarksExactly36Parameters()
    {
        DeviceState state;
        // Flags left from before must go: only the write set stays marked.
        state.units[0].paramPresent[500] = 1;
        state.units[254].paramPresent[16] = 1;
        applyBoosterWriteSet(state);

        QList<int> expected;
        // Three groups make the 36: 16 from 0 to 15, 11 single ones and 9 from 132 to 140.
        for (int i = 0; i <= 15; ++i)
            expected << i;
        expected << 74 << 78 << 84 << 98 << 99 << 100 << 101 << 102 << 103 << 104 << 105;
        for (int i = 132; i <= 140; ++i)
            expected << i;
        QCOMPARE(expected.size(), 36);
        QCOMPARE(boosterWriteSet(), expected);

        // A sample of addresses; 0 and 254 are the ones that got stray flags above.
        for (int address : {0, 1, 127, 254}) {
            const UnitRecord &u = state.units[size_t(address)];
            QList<int> marked;
            for (int p = 0; p < UnitRecord::kEepromSize; ++p) {
                // A flag such as 2 would still count as marked in the next test, so the range is
                // checked on its own.
                QVERIFY2(u.paramPresent[size_t(p)] <= 1, qPrintable(QString::number(p)));
                if (u.paramPresent[size_t(p)])
                    marked << p;
            }
            QCOMPARE(marked, expected);
        }
    }
};

// No widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestModeSetup)
#include "tst_modesetup.moc"

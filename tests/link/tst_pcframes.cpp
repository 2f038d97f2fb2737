// The frames the PC sends, as the units, the relay box and the activator take them: one row per frame of
// the catalogue, with the number forms that have always gone out.

#include "link/PcFrames.h"

#include <QTest>

using namespace vc;

// Checks the text that each pcframe builder returns against a literal. Qt Test runs frames() once
// per row of frames_data(), and the builders already run while the table is filled, so the check
// itself is a plain string comparison that needs no port.
class TestPcFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frames_data()
    {
        // Each row must stream its values in this column order and with these types.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("expected");
        using pcframe::Destination;
        const Destination unit12 = Destination::unit(12, 'K');
        QTest::newRow("write to every unit") << pcframe::eepromWrite(246, 3) << "<PCU999MXC999ZWEE246003>";
        // Three digits is a minimum width, not a limit: 3 goes out as 003, but 1234 stays whole.
        QTest::newRow("write, four digits") << pcframe::eepromWrite(999, 1234) << "<PCU999MXC999ZWEE9991234>";
        // 12.5 goes out as 013; rounding half to even would give 012.
        QTest::newRow("write to one unit, rounded") << pcframe::eepromWrite(5, 12.5, unit12)
                                                    << "<PCU999MXC012KWEE005013>";
        // A unit letter of 0 goes out as Z, while the address stays 001 rather than 999.
        QTest::newRow("write before any answer") << pcframe::eepromWrite(4, 2, Destination::unit(1, 0))
                                                 << "<PCU999MXC001ZWEE004002>";
        QTest::newRow("listing of every unit") << pcframe::eepromListing() << "<PCU999MXC999ZPEE>";
        QTest::newRow("listing of one unit") << pcframe::eepromListing(unit12) << "<PCU999MXC012KPEE>";
        QTest::newRow("information") << pcframe::information() << "<PCU999MXC999ZINF>";
        QTest::newRow("information poll") << pcframe::informationPoll() << "<PCU999MXC999ZINF009>";
        QTest::newRow("knob poll") << pcframe::knobPoll(unit12) << "<PCU999MXC012KPON>";
        QTest::newRow("identity") << pcframe::identity() << "<PCU999MXC999ZUID>";
        QTest::newRow("wake-up") << pcframe::wakeUp() << "<PCU999MXC999ZXXX000>";
        QTest::newRow("reset") << pcframe::reset() << "<PCU999MXC999ZRST>";
        // The one frame here without angle brackets.
        QTest::newRow("nudge") << pcframe::nudge() << "Z";
        QTest::newRow("coupling") << pcframe::coupling("0A1B2C3D4E5F0001", true, 7, "B", 42)
                                  << "<UID0A1B2C3D4E5F0001WDA1007B042>";
        // Differs from the coupling row only in the digit after WDA.
        QTest::newRow("uncoupling") << pcframe::coupling("0A1B2C3D4E5F0001", false, 7, "B", 42)
                                    << "<UID0A1B2C3D4E5F0001WDA0007B042>";
        QTest::newRow("supply on") << pcframe::supplyOn() << "<PCU999REL999ZREL1>";
        // Relay number first, then state: R11 is relay 1 on, R20 relay 2 off.
        QTest::newRow("relay 1 on") << pcframe::relay(1, true) << "<PCU999REL999ZR11>";
        QTest::newRow("relay 2 off") << pcframe::relay(2, false) << "<PCU999REL999ZR20>";
        QTest::newRow("activator on") << pcframe::activatorSupply(true) << "<POW1>";
        QTest::newRow("activator off") << pcframe::activatorSupply(false) << "<POW0>";
    }
    void frames()
    {
        QFETCH(QString, frame);
        QFETCH(QString, expected);
        QCOMPARE(frame, expected);
    }
};

QTEST_GUILESS_MAIN(TestPcFrames)
#include "tst_pcframes.moc"

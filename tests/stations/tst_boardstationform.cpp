// What the board stations' window decides itself, for both stations: its identity, title and captions from
// the profile and the device-type file, "ReadIniSettings", the label page's SAVE (only the profile's label
// section, only the four offsets), printing, and that closing it ends the program.

#include "common/IniFile.h"
#include "common/MessageWindow.h"
#include "labels/LabelPrinting.h"
#include "stations/core/BoardStation.h"
#include "stations/ui/BoardStationForm.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;

namespace {

class Messages final : public MessageWindow
{
public:
    void clear() override { lines.clear(); }
    void setColour(Colour) override {}
    void addLine(const QString &line) override { lines << line; }
    void showMessages() override {}
    void hideMessages() override {}
    bool exitPressed() const override { return false; }
    void resetExitPressed() override {}
    QStringList lines;
};

class Output final : public LabelOutput
{
public:
    explicit Output(QList<QImage> &printed, const QString &failWith) : m_printed(printed), m_failWith(failWith) {}
    bool print(const QImage &bitmap, QString *error) override
    {
        if (!m_failWith.isEmpty()) {
            *error = m_failWith;
            return false;
        }
        m_printed << bitmap;
        return true;
    }
    void setUp(QWidget *) override {}

private:
    QList<QImage> &m_printed;
    QString m_failWith;
};

// A device-type file with both stations' sections, their label sections and the line.
const QByteArray kDeviceTypes = "[OMXC002]\r\nSWVERSION=1.3\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\nEEPROM000=1\r\n"
                                "[KVB2]\r\nA=5\r\nB=6\r\nC=7\r\nD=8\r\n"
                                "[KVB]\r\nSWVERSION=2.1\r\nA=9\r\nEEPROM010=40\r\n"
                                "[PRODLINE]\r\nLINENR=3\r\n";

const BoardStationProfile &profileNamed(const QString &name)
{
    return name == u"controller" ? BoardStationProfile::controller() : BoardStationProfile::booster();
}

struct Station
{
    QTemporaryDir dir;
    Messages messages;
    QList<QImage> printed;
    std::unique_ptr<BoardStationForm> form;

    bool make(const BoardStationProfile &profile, const QByteArray &deviceTypes, const QString &printFailure = {})
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("inifiles")))
            return false;
        if (!deviceTypes.isNull()) {
            QFile f(iniPath());
            if (!f.open(QIODevice::WriteOnly) || f.write(deviceTypes) != deviceTypes.size())
                return false;
        }
        BoardStationForm::Setup setup;
        setup.startFolder = dir.path() + QLatin1Char('/');
        setup.output = std::make_unique<Output>(printed, printFailure);
        setup.messages = &messages;
        form = std::make_unique<BoardStationForm>(profile, std::move(setup));
        return true;
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("inifiles/Toestellen.ini")); }
    QByteArray iniContent() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

class TestBoardStationForm : public QObject
{
    Q_OBJECT

private slots:
    void profiles_data()
    {
        QTest::addColumn<QString>("station");
        QTest::newRow("controller") << "controller";
        QTest::newRow("booster") << "booster";
    }

    // The window is known by the profile's class name; its title, captions, pages and button names come from
    // the profile and the device-type file.
    void identityAndSettings_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("timeCaption");
        QTest::addColumn<double>("expectedVersion");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("writeButton");
        QTest::addColumn<QString>("labelTab");
        QTest::newRow("controller") << "controller" << "TOMXC002ProdForm" << "OMXC002 production line nr : 3"
                                    << "Test Time : " << 1.3 << 12 << "btnStartWriteEEPromToOMXC002" << "Test 12";
        QTest::newRow("booster") << "booster" << "TKVBProdForm" << "KVB production line nr : 3"
                                 << "Test Tijd : " << 2.1 << 11 << "btnStartWriteEEPromToKVB" << "Test 11";
    }
    void identityAndSettings()
    {
        QFETCH(QString, station);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, timeCaption);
        QFETCH(double, expectedVersion);
        QFETCH(int, pages);
        QFETCH(QString, writeButton);
        QFETCH(QString, labelTab);
        const BoardStationProfile &profile = profileNamed(station);
        Station s;
        QVERIFY(s.make(profile, kDeviceTypes));
        BoardStationForm &f = *s.form;

        QCOMPARE(f.objectName(), name);
        QCOMPARE(f.windowTitle(), title);
        QCOMPARE(f.testTimeCaption->text(), timeCaption);
        QCOMPARE(f.expectedVersion(), expectedVersion);
        QCOMPARE(f.PCTestNr->count(), pages);
        QCOMPARE(f.PCTestNr->tabText(profile.writeStep), QStringLiteral("Test %1").arg(profile.writeStep + 1));
        QCOMPARE(f.PCTestNr->tabText(pages - 1), labelTab);
        QCOMPARE(f.btnStartWrite->objectName(), writeButton);
        QCOMPARE(f.btnSetDIPToNr0 != nullptr, profile.hasDipSwitchStep);
        QCOMPARE(f.dspProductCode->text(), profile.productCode);
        // The offsets of the profile's label section.
        const int firstOffset = station == u"controller" ? 1 : 5;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.findChild<QSpinBox *>(QStringLiteral("Offset%1").arg(QChar(u'A' + i)))->value(), firstOffset + i);

        // "ReadIniSettings" reads the file again.
        IniFile ini(s.iniPath());
        QVERIFY(ini.writeInteger(QStringLiteral("PRODLINE"), QStringLiteral("LINENR"), 7));
        QVERIFY(ini.writeString(profile.section, QStringLiteral("SWVERSION"), QStringLiteral("4.5")));
        int reads = 0;
        f.hooks.settingsRead = [&reads] { ++reads; };
        f.ReadIniSettings->click();
        QCOMPARE(reads, 1);
        QCOMPARE(f.lineNumber(), 7);
        QCOMPARE(f.expectedVersion(), 4.5);
        QVERIFY(f.windowTitle().endsWith(u" : 7"));
    }

    // Without a device-type file: line 0 and no expected version the unit could match.
    void withoutTheDeviceTypeFile_data() { profiles_data(); }
    void withoutTheDeviceTypeFile()
    {
        QFETCH(QString, station);
        Station s;
        QVERIFY(s.make(profileNamed(station), QByteArray()));
        QCOMPARE(s.form->lineNumber(), 0);
        QCOMPARE(s.form->expectedVersion(), -1.0);
        QCOMPARE(s.form->windowTitle(), profileNamed(station).titlePrefix + u'0');
    }

    // SAVE writes the four offsets into the profile's label section and leaves every other key and section as
    // it was; a change takes effect at once on the composed label.
    void saveWritesOnlyTheLabelSection_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("otherSection");
        QTest::newRow("controller") << "controller" << "OMXC002" << "KVB2";
        QTest::newRow("booster") << "booster" << "KVB2" << "OMXC002";
    }
    void saveWritesOnlyTheLabelSection()
    {
        QFETCH(QString, station);
        QFETCH(QString, section);
        QFETCH(QString, otherSection);
        Station s;
        QVERIFY(s.make(profileNamed(station), kDeviceTypes));
        IniFile before(s.iniPath());
        auto *spinC = s.form->findChild<QSpinBox *>(QStringLiteral("OffsetC"));
        QVERIFY(spinC);
        s.form->brnMakeLabelClick();
        const QImage composedBefore = s.form->printedLabel();
        spinC->setValue(-20);
        QVERIFY(s.form->printedLabel() != composedBefore);
        s.form->findChild<QPushButton *>(QStringLiteral("BitBtn21"))->click();

        IniFile after(s.iniPath());
        QCOMPARE(after.readInteger(section, QStringLiteral("C"), 0), -20);
        for (const QString &key : {"A", "B", "D"})
            QCOMPARE(after.readString(section, key), before.readString(section, key));
        for (const QString &sec : before.readSections())
            for (const QString &key : before.readSection(sec))
                if (!(sec == section && key == u"C"))
                    QVERIFY2(after.readString(sec, key) == before.readString(sec, key), qPrintable(sec + '/' + key));
        QCOMPARE(after.readSection(otherSection), before.readSection(otherSection));
        QVERIFY(s.messages.lines.isEmpty());
    }

    // A SAVE that cannot write tells the operator and leaves the file as it was.
    void saveThatFailsIsTold()
    {
        Station s;
        QVERIFY(s.make(BoardStationProfile::controller(), kDeviceTypes));
        QDir(s.dir.path()).rename(QStringLiteral("inifiles"), QStringLiteral("gone"));
        QVERIFY(!s.form->BitBtn21Click());
        QCOMPARE(s.messages.lines.size(), 1);
        QVERIFY(s.messages.lines[0].contains(u"could not be saved"));
    }

    // "Print Label" prints the label last composed; a printer failure is told, not swallowed.
    void printingTheComposedLabel()
    {
        Station s;
        QVERIFY(s.make(BoardStationProfile::booster(), kDeviceTypes));
        s.form->setLabelField(LabelField::SerialNumber, QStringLiteral("0314101316231232"));
        s.form->findChild<QPushButton *>(QStringLiteral("brnMakeLabel"))->click();
        s.form->findChild<QPushButton *>(QStringLiteral("btnPrintLabel"))->click();
        QCOMPARE(s.printed.size(), 1);
        QCOMPARE(s.printed[0], s.form->printedLabel());
        QCOMPARE(s.printed[0].size(), QSize(608, 196));

        Station failing;
        QVERIFY(failing.make(BoardStationProfile::booster(), kDeviceTypes, QStringLiteral("out of labels")));
        QVERIFY(!failing.form->btnPrintLabelClick());
        QCOMPARE(failing.messages.lines.size(), 1);
        QVERIFY(failing.messages.lines[0].contains(u"out of labels"));
    }

    void closingEndsTheProgram_data() { profiles_data(); }
    void closingEndsTheProgram()
    {
        QFETCH(QString, station);
        Station s;
        QVERIFY(s.make(profileNamed(station), kDeviceTypes));
        int ended = 0;
        s.form->hooks.endProgram = [&ended] { ++ended; };
        s.form->show();
        QVERIFY(s.form->close());
        QCOMPARE(ended, 1);
    }
};

QTEST_MAIN(TestBoardStationForm)
#include "tst_boardstationform.moc"

// The board stations' window, for both stations: its identity, title and captions from the profile and the
// device-type file, "ReadIniSettings", the label page's SAVE (only the profile's label section, only the four
// offsets) and printing, a run to PASS and STOP through its buttons against a simulated board (what the
// window shows of the run: memos in the run's order, the label's fields, the result), and that closing it
// ends the program.

#include "common/IniFile.h"
#include "common/MessageWindow.h"
#include "common/Prompts.h"
#include "labels/LabelPrinting.h"
#include "production/core/SerialNumberSource.h"
#include "stations/core/BoardStation.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/BoardStationForm.h"
#include "support/UnitLine.h"

#include <QDir>
#include <QTabBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;
using vc::test::InProcessUnitLine;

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
    QCoro::Task<PrintOutcome> print(QImage bitmap, StopToken) override
    {
        if (!m_failWith.isEmpty())
            co_return PrintOutcome{false, m_failWith};
        m_printed << bitmap;
        co_return PrintOutcome{true, {}};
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

// The station's section with the simulator's firmware and two planned addresses, and line 3.
QByteArray runnablePlan(const BoardStationProfile &profile)
{
    return "[" + profile.section.toLatin1() + "]\r\nSWVERSION=1.2\r\nEEPROM010=5\r\nEEPROM011=6\r\n"
           "[PRODLINE]\r\nLINENR=3\r\n";
}

const BoardStationProfile &profileNamed(const QString &name)
{
    return name == u"controller" ? BoardStationProfile::controller() : BoardStationProfile::booster();
}

// Line 3 on 13 October 2014 at 16:23:12.325.
SerialNumber edgeSerial(int lineNumber)
{
    const QDateTime time(QDate(2014, 10, 13), QTime(16, 23, 12, 325));
    return SerialNumber{SerialNumberSource::stationText(lineNumber, time), time};
}

// The window on a start folder of its own, its run on a simulated board.
struct Station
{
    QTemporaryDir dir;
    std::unique_ptr<InProcessUnitLine> line;
    PromptService prompts;
    Messages messages;
    QList<QImage> printed;
    std::unique_ptr<BoardStationForm> form;

    ~Station()
    {
        form.reset();
        line.reset();
    }

    bool make(const BoardStationProfile &profile, const QByteArray &deviceTypes, const QString &printFailure = {},
              const QStringList &simArgs = {})
    {
        if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("inifiles")))
            return false;
        if (!deviceTypes.isNull()) {
            QFile f(iniPath());
            if (!f.open(QIODevice::WriteOnly) || f.write(deviceTypes) != deviceTypes.size())
                return false;
        }
        QStringList args{"--baud", "0", "--uid-broadcast", "0"};
        if (!profile.hasDipSwitchStep)
            args << "--device-type" << "9" << "--mode-switch" << "0";
        line = std::make_unique<InProcessUnitLine>(args + simArgs);
        if (!line->isRunning())
            return false;
        BoardStationRun::Context context{line->session(), prompts, dir.filePath(QStringLiteral("inifiles")),
                                         dir.filePath(QStringLiteral("ProductionLogfileDir")), nullptr, {}, {}, {},
                                         edgeSerial};
        BoardStationForm::Setup setup;
        setup.startFolder = dir.path() + QLatin1Char('/');
        setup.output = std::make_unique<Output>(printed, printFailure);
        setup.messages = &messages;
        setup.health = &line->session().health();
        form = std::make_unique<BoardStationForm>(std::make_unique<BoardStationRun>(profile, std::move(context)),
                                                  std::move(setup));
        return true;
    }
    bool runTo(const std::function<bool()> &done, qint64 maxMs = 120000) { return line->runUntil(done, maxMs); }
    bool resultShown(const QString &window) const
    {
        const auto open = prompts.openPrompts();
        return std::any_of(open.begin(), open.end(), [&](const auto &o) { return o.prompt.presenter == window; });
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
        QCOMPARE(f.run().expectedVersion(), expectedVersion);
        QCOMPARE(f.PCTestNr->count(), pages);
        QCOMPARE(f.PCTestNr->tabText(profile.writeStep), QStringLiteral("Test %1").arg(profile.writeStep + 1));
        QCOMPARE(f.PCTestNr->tabText(pages - 1), labelTab);
        QCOMPARE(f.btnStartWrite->objectName(), writeButton);
        QCOMPARE(f.btnSetDIPToNr0 != nullptr, profile.hasDipSwitchStep);
        QCOMPARE(f.dspProductCode->text(), profile.productCode);
        // Maximised on a line PC's screen, with the side panel on it.
        QVERIFY2(f.minimumSizeHint().width() <= 1366, qPrintable(QString::number(f.minimumSizeHint().width())));
        // The offsets of the profile's label section.
        const int firstOffset = station == u"controller" ? 1 : 5;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.findChild<QSpinBox *>(QStringLiteral("Offset%1").arg(QChar(u'A' + i)))->value(), firstOffset + i);

        // "ReadIniSettings" reads the file again.
        IniFile ini(s.iniPath());
        QVERIFY(ini.writeInteger(QStringLiteral("PRODLINE"), QStringLiteral("LINENR"), 7));
        QVERIFY(ini.writeString(profile.section, QStringLiteral("SWVERSION"), QStringLiteral("4.5")));
        QVERIFY(ini.writeInteger(profile.labelSection, QStringLiteral("B"), -3));
        f.ReadIniSettings->click();
        QCOMPARE(f.run().lineNumber(), 7);
        QCOMPARE(f.run().expectedVersion(), 4.5);
        QVERIFY(f.windowTitle().endsWith(u" : 7"));
        QCOMPARE(f.findChild<QSpinBox *>(QStringLiteral("OffsetB"))->value(), -3);
    }

    // Without a device-type file: line 0 and no expected version the unit could match.
    void withoutTheDeviceTypeFile_data() { profiles_data(); }
    void withoutTheDeviceTypeFile()
    {
        QFETCH(QString, station);
        Station s;
        QVERIFY(s.make(profileNamed(station), QByteArray()));
        QCOMPARE(s.form->run().lineNumber(), 0);
        QCOMPARE(s.form->run().expectedVersion(), -1.0);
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
        // The file's offsets were saved for the screen copy: the page says so until they are saved again.
        QVERIFY(!s.form->offsetNotice->isHidden());
        QVERIFY(s.form->offsetNotice->text().contains(u"SAVE"));
        s.form->findChild<QPushButton *>(QStringLiteral("BitBtn21"))->click();
        QVERIFY(s.form->offsetNotice->isHidden());

        IniFile after(s.iniPath());
        QCOMPARE(after.readInteger(section, QStringLiteral("C"), 0), -20);
        QCOMPARE(after.readString(section, QStringLiteral("OFFSETFROM")), QStringLiteral("TEMPLATE"));
        for (const char *key : {"A", "B", "D"})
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
        QVERIFY(!QCoro::waitFor(failing.form->btnPrintLabelClick()));
        QCOMPARE(failing.messages.lines.size(), 1);
        QVERIFY(failing.messages.lines[0].contains(u"out of labels"));
    }

    // A run through the window's buttons to PASS, and one that fails at the comparison: the window shows the
    // run's memos line for line in the run's order (newest on top in Memo1), fills the label from the record
    // writer, makes and prints it once, and ends on page 0 with the result window.
    void runThroughTheButtons_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("passes");
        QTest::newRow("controller passes") << "controller" << QStringList{} << true;
        QTest::newRow("booster passes") << "booster" << QStringList{} << true;
        QTest::newRow("controller, two addresses differ")
            << "controller" << QStringList{"--stuck-address", "10,11"} << false;
        QTest::newRow("booster, two addresses differ") << "booster" << QStringList{"--stuck-address", "10,11"} << false;
    }
    void runThroughTheButtons()
    {
        QFETCH(QString, station);
        QFETCH(QStringList, simArgs);
        QFETCH(bool, passes);
        const BoardStationProfile &profile = profileNamed(station);
        Station s;
        QVERIFY(s.make(profile, runnablePlan(profile), {}, simArgs));
        BoardStationForm &f = *s.form;
        f.openStation();
        f.btnStart->click();
        QVERIFY(!f.btnStart->isEnabled());
        QVERIFY(s.runTo([&] { return f.PCTestNr->currentIndex() == 1; }));
        QCOMPARE(f.pageColour(1), QColor(255, 255, 0));
        QVERIFY(s.runTo([&] { return f.PCTestNr->currentIndex() == profile.writeStep; }));
        QVERIFY(s.runTo([&] { return !f.run().isRunning(); }));

        for (const auto &[memo, widget] : {std::pair{BoardStationRun::Memo::LogData, f.LogData},
                                           std::pair{BoardStationRun::Memo::Memo1, f.Memo1},
                                           std::pair{BoardStationRun::Memo::Record, f.recordMemo}})
            QCOMPARE(widget->toPlainText(), f.run().memo(memo).join(u'\n'));
        QVERIFY(f.LogData->toPlainText().contains(u"PASS : 246 003 <PCU999MXC999ZWEE246003>"));
        QCOMPARE(f.PCTestNr->currentIndex(), 0);
        QVERIFY(f.btnStart->isEnabled());
        QCOMPARE(f.sideColour(), passes ? QColor(0, 255, 0) : QColor(255, 0, 0));
        QCOMPARE(s.resultShown(QStringLiteral("TPASS")), passes);
        QCOMPARE(s.resultShown(QStringLiteral("TFAILFORM")), !passes);
        if (!passes) {
            QVERIFY(f.Memo1->toPlainText().startsWith(u"TEST FAIL\n"));
            QVERIFY(s.printed.isEmpty());
            return;
        }
        const QString serial = QStringLiteral("0314101316231232");
        QCOMPARE(f.dspProductSnr->text(), serial);
        QCOMPARE(f.stampPanel[7]->text(), QStringLiteral("32"));
        QCOMPARE(f.labelField(LabelField::SerialNumber), serial);
        if (profile.labelTakesBoosterFields) {
            QCOMPARE(f.labelField(LabelField::ProductReference), profile.productCode);
            QCOMPARE(f.labelField(LabelField::Power), QStringLiteral("30W"));
            QCOMPARE(f.labelField(LabelField::SupplyVoltage), QStringLiteral("12Vdc"));
            QCOMPARE(f.labelField(LabelField::FirmwareVersion), QStringLiteral("1.2"));
        }
        QCOMPARE(s.printed.size(), 1);
        QCOMPARE(s.printed[0], f.printedLabel());
        QVERIFY(QFile::exists(f.run().recordPath()));
    }

    // STOP while the unit runs its self-test: FAIL window, side panel red, Start free again; nothing goes on.
    void stopThroughTheButton_data() { profiles_data(); }
    void stopThroughTheButton()
    {
        QFETCH(QString, station);
        Station s;
        QVERIFY(s.make(profileNamed(station), runnablePlan(profileNamed(station)), {}, {"--selftest-interval", "60000"}));
        BoardStationForm &f = *s.form;
        f.openStation();
        f.btnStart->click();
        // The unit holds its first step.
        QVERIFY(s.runTo([&] { return f.run().handoff().stepDone == 1; }));
        s.runTo([] { return false; }, 1000);
        QVERIFY(f.run().isRunning());
        QCOMPARE(f.sideColour(), QColor(255, 255, 0));
        f.BitBtn19->click();
        QVERIFY(s.runTo([&] { return !f.run().isRunning(); }));
        QVERIFY(s.resultShown(QStringLiteral("TFAILFORM")));
        QCOMPARE(f.sideColour(), QColor(255, 0, 0));
        QVERIFY(f.btnStart->isEnabled());
        const int wakeUps = s.line->received(QStringLiteral("XXX"));
        s.runTo([] { return false; }, 2000);
        QCOMPARE(s.line->received(QStringLiteral("XXX")), wakeUps);
        QCOMPARE(f.run().testStep(), BoardStationRun::kFailed);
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

    // The run's page index past the pages (the end of the run, after the print step) shows no page; the run's
    // next page shows again, and so does a page the operator picks.
    void noPageOutsideThePages_data() { profiles_data(); }
    void noPageOutsideThePages()
    {
        QFETCH(QString, station);
        const BoardStationProfile &profile = profileNamed(station);
        Station s;
        QVERIFY(s.make(profile, runnablePlan(profile)));
        BoardStationForm &f = *s.form;
        f.openStation();
        const auto shown = [&] { return f.PCTestNr->currentWidget()->isVisibleTo(f.PCTestNr); };
        BoardStationDisplay d = f.run().display();
        d.page = 3;
        f.showDisplay(d);
        QCOMPARE(f.PCTestNr->currentIndex(), 3);
        QVERIFY(shown());
        for (const int outside : {-1, f.PCTestNr->count(), 888}) {
            d.page = outside;
            f.showDisplay(d);
            QVERIFY2(!shown(), qPrintable(QString::number(outside)));
            // The run's next page shows again, even the one that was hidden.
            d.page = 3;
            f.showDisplay(d);
            QVERIFY(shown());
        }
        d.page = -1;
        f.showDisplay(d);
        QVERIFY(!shown());
        // A tab the operator clicks shows its page, the one hidden too.
        QTest::mouseClick(f.PCTestNr->tabBar(), Qt::LeftButton, {},
                          f.PCTestNr->tabBar()->tabRect(3).center());
        QVERIFY(shown());
        QTest::mouseClick(f.PCTestNr->tabBar(), Qt::LeftButton, {},
                          f.PCTestNr->tabBar()->tabRect(5).center());
        QCOMPARE(f.PCTestNr->currentIndex(), 5);
        QVERIFY(shown());
        // A run ends on page 0, shown.
        f.btnStart->click();
        QVERIFY(s.runTo([&] { return !f.run().isRunning(); }));
        QCOMPARE(f.PCTestNr->currentIndex(), 0);
        QVERIFY(shown());
    }

    // Every self-test page shows a picture of the jig; the control panel's page two (1) and 2)). A site's
    // photograph in the station picture folder takes the drawing's place.
    void selfTestPagesHavePictures_data() { profiles_data(); }
    void selfTestPagesHavePictures()
    {
        QFETCH(QString, station);
        const BoardStationProfile &profile = profileNamed(station);
        Station s;
        QVERIFY(QDir(s.dir.path()).mkpath(QLatin1String(kStepPictureFolder)));
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::magenta);
        QVERIFY(photo.save(s.dir.filePath(QLatin1String(kStepPictureFolder) + u'/' + profile.section + "_Test4.png")));
        QVERIFY(s.make(profile, kDeviceTypes));
        BoardStationForm &f = *s.form;
        QList<QImage> drawn;
        for (int page = 0; page < 7; ++page) {
            for (const QString &name : page == 6 ? QStringList{"ImageTest7", "ImageTest7b"}
                                                 : QStringList{QStringLiteral("ImageTest%1").arg(page + 1)}) {
                auto *l = f.PCTestNr->widget(page)->findChild<QLabel *>(name);
                QVERIFY2(l, qPrintable(name));
                const QImage picture = l->pixmap().toImage();
                QVERIFY2(!picture.isNull() && picture.width() >= 40, qPrintable(name));
                if (page == 3) {
                    QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::magenta));
                    continue;
                }
                // A drawing, not a blank: more than one colour, and each step's its own.
                QVERIFY2(picture.pixelColor(0, 0) != picture.pixelColor(picture.width() / 2, picture.height() / 2),
                         qPrintable(name));
                for (const QImage &other : drawn)
                    QVERIFY2(other != picture, qPrintable(name));
                drawn << picture;
            }
        }
    }
};

QTEST_MAIN(TestBoardStationForm)
#include "tst_boardstationform.moc"

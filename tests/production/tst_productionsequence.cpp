// The production sequence on the in-process unit line and the test clock: one table of family x case (each
// family from code entry to PASS with its record, and where the families differ: write limit, PON repeat,
// the Pelmo keys and red-LED check, STOP while writing, sensor texts), the programming's plan, read-back and
// firmware rules, configuring only, STOP and time-outs at every wait, a new product in the middle of
// programming; the record files with their network copy; and the result row each product ends with.

#include "common/Platform.h"
#include "common/WholeFile.h"
#include "common/Prompts.h"
#include "production/core/DeviceTypeFile.h"
#include "production/sequence/OrderIntake.h"
#include "common/NumberFormat.h"
#include "production/core/SerialNumberSource.h"
#include "production/sequence/ProductionRecord.h"
#include "production/sequence/ProductionSequence.h"
#include "production/ui/ProductionLinkTimer.h"
#include "support/FakeResultSink.h"
#include "support/FileSizeLimit.h"
#include "support/UnitLine.h"
#include "unitsim/simulator.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <limits>

using namespace vc;
using Press = ProductionSequence::Press;

namespace {

// Every Rig writes this text as its Toestellen.ini. Address 10 differs per family (20, 21, 22 and
// 30 to 32 for Pelmo), so a single value shows which section and key the plan came from; the 99
// under [PELMO] must not turn up in a plan. Several tests cut pieces out by exact text, and a
// changed key or line order would make those replacements do nothing. LINENR 4 is the line number
// the result rows are compared with.
const QByteArray kDeviceTypes =
    "[BESTAANDEEXPERTCODES]\r\n0=MXC.DV22\r\n1=MXC.DVA4\r\n2=MXC.SO22\r\n3=MXC.MI22\r\n4=MXC.PE22\r\n"
    "[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\nEEPROM011=28\r\nEEPROM100=1\r\n"
    "[SOLEN]\r\nSWVERSION=1.2\r\nEEPROM010=21\r\nEEPROM011=28\r\nEEPROM100=1\r\n"
    "[MIRAT]\r\nSWVERSION=1.2\r\nEEPROM010=22\r\nEEPROM011=28\r\nEEPROM100=1\r\n"
    // A Pelmo unit's values per width and fan type; plain "EEPROMnnn" keys are not its own.
    "[PELMO]\r\nSWVERSION=1.2\r\nEEPROM010=99\r\nEEPROM12008_010=30\r\nEEPROM12008_011=28\r\nEEPROM12008_100=1\r\n"
    "EEPROM12012_010=31\r\nEEPROM12012_011=28\r\nEEPROM12012_100=1\r\nEEPROM08008_010=32\r\n"
    "[PRODLINE]\r\nLINENR=4\r\n";
// Values only the default file gives (never written, only expected); the simulated unit starts with them.
const QByteArray kDefaultValues = "EEPROM_0=1\r\nEEPROM_1=0\r\nEEPROM_2=1\r\nEEPROM_20=7\r\nEEPROM_254=3\r\n";
// Built from kDefaultValues during static initialisation, which follows the order of definition
// within one source file, so it has to stay below it.
const QByteArray kDefaults = "[EEPROMDV]\r\n" + kDefaultValues;
// Pelmo unit type references: width 120, fan type 08 or 12, control type 02.
const QString kPelmo08 = QStringLiteral("HVEW12345120081234567");
// Both references have the width at characters 9 to 11 and the fan type at 12 and 13: "HVEW" +
// "12345" + "120" + "12" + "1234567". product() cuts them at these positions, so a reference of
// another layout would give other plan keys.
const QString kPelmo12 = QStringLiteral("HVEW12345120121234567");
// The wall clock of every Rig, which stands still while the test clock runs. From it come the
// serial number 2026121510111234 (345 ms gives the last two digits, 34), the planned date values
// 26, 12 and 15, and a start and an end of a result row that are both this moment.
const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 11, 12, 345));

// A QVERIFY in a helper returns from the helper alone: after a failed open the calling test is
// marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not make its folder, and some callers name a folder that
    // does not exist yet, such as "inifiles" or "000_TONUMMERS".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, the same as an empty file. Two absent files would
// therefore compare as equal, so a test that compares contents has to establish elsewhere that
// there is something to compare.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The command of a frame as the tool wrote it ("WEE010020", "PON", "REL1"); empty for the single "Z".
QString commandOf(const QString &written)
{
    // Cuts a frame down to its command: the angle brackets go, then an optional "00999", then
    // three checksum characters at the end and thirteen characters at the front. For WEE010020
    // that means 13 + 9 + 3 = 25 characters between the brackets, of which the last nine before
    // the checksum are returned.
    QString body = written;
    if (!body.startsWith(u'<') || !body.endsWith(u'>'))
        return {};
    body = body.mid(1, body.size() - 2);
    // This prefix is found on some frames and not on others. Taking it off first gives both kinds
    // the same layout, so the fixed offset of 13 below fits either.
    if (body.startsWith(QStringLiteral("00999")))
        body = body.mid(5);
    body.chop(3); // checksum
    // The length is tested after the checksum has gone: a frame with nothing behind its first
    // thirteen characters gives an empty command, and the Rig leaves empty commands out of its
    // list.
    return body.size() > 13 ? body.mid(13) : QString();
}

// The production window's link timer (its Timer1) as the window drives it: the real ProductionLinkTimer on the
// program clock, run at the interval each tick returns, the shown version kept while the unit is connected.
class LineTimer : public QObject
{
public:
    // Keeps references into the link session, in the member and in both sender lambdas, so the
    // session has to outlive this object. The Rig and the system clock test both arrange that by
    // making the line first.
    explicit LineTimer(LinkSession &link)
        : m_link(link),
          m_logic(link.state(), &link.health(),
                  ProductionLinkTimer::Senders{[&link](const QString &t) { link.serial().SendFrame(t); },
                                               [&link](const QString &t) { link.serial().SendRaw(t); }})
    {
        QObject::connect(&m_timer, &Timer::timeout, this, [this] { tick(); });
        m_timer.start(ProductionLinkTimer::kConnectedIntervalMs);
    }
    // Written by the sequence through the context's setWaitingForUnplug and passed on to the timer
    // logic with the next tick, so a change takes effect at that tick and not at once.
    bool waitingForUnplug = false;
    // What the sequence reads as the shown firmware version. It is "N/A" until the first tick that
    // finds a connection, and it keeps the last value when the link drops, because tick() assigns
    // it only while connected.
    QString version = QStringLiteral("N/A");
    bool connected() const { return m_connected; } // the connection display

private:
    void tick()
    {
        ProductionLinkTimer::Inputs in;
        in.communicationSwitchOn = m_link.communicationSwitch();
        in.waitingForUnplug = waitingForUnplug;
        const ProductionLinkTimer::View v = m_logic.tick(in);
        if (m_timer.interval() != v.intervalMs)
            m_timer.setInterval(v.intervalMs);
        m_connected = v.connected;
        if (v.connected)
            version = v.version;
    }
    LinkSession &m_link;
    bool m_connected = false;
    ProductionLinkTimer m_logic;
    Timer m_timer;
};

// Stands in for the label printer: it notes what it is asked to print and finishes at once, or
// holds the print job open for the tests that press STOP during printing. The sequence gets a
// plain pointer to it, so it must live longer than the sequence.
class FakeLabels final : public ProductLabelPrinter
{
public:
    bool special = false;
    SpecialLabel texts;
    QString specialSerial;
    QStringList printed; // serial numbers
    QStringList peReferences; // of the products printed
    bool holdPrinting = false; // printing ends only when the product is stopped
    void setSpecialLabel(bool enabled, const SpecialLabel &t) override
    {
        special = enabled;
        texts = t;
    }
    void setSpecialSerial(const QString &serial) override { specialSerial = serial; }
    // Product, serial number and stop token come in by value. A coroutine keeps its parameters in
    // its own frame, so they stay valid while printing is suspended, whatever the caller does with
    // its own copies.
    QCoro::Task<void> printProductLabel(ProductState product, QString serial, StopToken stop) override
    {
        // Noted before the possible wait below, so a test can read the serial number while the
        // label is still being printed.
        printed.append(serial);
        peReferences.append(product.label.peReference);
        if (holdPrinting) {
            // The condition is never true and the limit is out of reach, which leaves the stop
            // token as the way out. A quarter of the qint64 range still leaves room to add a clock
            // reading to it without overflow.
            auto held = waitUntil([] { return false; }, std::numeric_limits<qint64>::max() / 4, nullptr, stop);
            co_await held;
        }
        co_return;
    }
};

// Builds a product straight from its code, without order intake. In "MXC.DV22" characters 4 and 5
// are the family, 6 the mode and 7 the submode; mode "A" stands for 10, so "MXC.DVA4" gives mode
// 10 and submode 4. The family and submode lookups are dereferenced unchecked, so the code must
// name a family and a submode that exist.
ProductState product(bool enkel, const QString &code, const QString &pelmoReference = kPelmo08)
{
    ProductState p;
    p.orderNr = QStringLiteral("0010230394400001");
    p.configCode = code;
    p.familyCode = code.mid(4, 2);
    p.familyIndex = familyByCode(p.familyCode)->index;
    p.modeNumber = code.at(6) == u'A' ? QStringLiteral("10") : QString(code.at(6));
    p.modeDigitValue = p.modeNumber.toInt();
    p.submodeDigit = code.at(7);
    const auto sub = submodeSetting(p.familyIndex, code.at(7));
    p.controlPanelFitted = sub->controlPanelFitted;
    p.submodeValue = sub->submodeValue;
    p.roomSensor = roomSensorShown(p.familyIndex, p.modeDigitValue);
    p.waterSensor = waterSensorShown(p.modeDigitValue);
    p.enkelConfig = enkel;
    // For a Pelmo unit the plan depends on width and fan type, so they are cut from the reference:
    // HVEW12345120081234567 gives prefix HVEW, width 120 and fan type 08. The control type is a
    // fixed 02 and is not read from the reference.
    if (p.familyIndex == FamilyPE) {
        p.label.peReference = pelmoReference;
        p.peTypePrefix = pelmoReference.left(4);
        p.peWidthCode = pelmoReference.mid(9, 3);
        p.peFanTypeCode = pelmoReference.mid(12, 2);
        p.peControlTypeCode = QStringLiteral("02");
    }
    return p;
}

ProductState dvProduct(bool enkel, const QString &code = QStringLiteral("MXC.DV22"))
{
    return product(enkel, code);
}

// The line, the production window's link timer, the record writer and the engine, in one test folder.
class Rig
{
public:
    // The ini files are written before the unit line is made, because the simulator is given the
    // path of one of them. Extra arguments come behind the standard ones: a test that adds
    // "--mode-switch 5" or "--firmware 1.1" counts on the later value replacing the earlier.
    explicit Rig(const QStringList &simArgs = {}, const QByteArray &deviceTypes = kDeviceTypes)
    {
        ini = dir.filePath("inifiles");
        writeFile(ini + "/Toestellen.ini", deviceTypes);
        // All families get the same default values, each in its own file and section. The
        // simulated unit starts from the DV file whatever family a test runs, so this likeness is
        // what lets SO, MI and PE products agree at read-back.
        for (const char *family : {"DV", "SO", "MI", "PE"})
            writeFile(ini + "/EEPROM_" + family + ".ini", "[EEPROM" + QByteArray(family) + "]\r\n" + kDefaultValues);
        QStringList args{"--model-supply", "--mode-switch", "2", "--firmware", "1.2", "--eeprom",
                         ini + "/EEPROM_DV.ini"};
        line = std::make_unique<test::InProcessUnitLine>(args + simArgs);
        timer = std::make_unique<LineTimer>(line->session());
        records = std::make_unique<RecordWriter>(dir.filePath("ProductionLogfileDir"), dir.filePath("outbox"));
        // The context holds plain pointers and lambdas over this Rig. Everything it points to
        // (line, timer, records, labels, serials, results) is declared before seq, so it still
        // exists when the sequence is destroyed.
        ProductionSequence::Context c;
        c.link = &line->session();
        c.setWaitingForUnplug = [this](bool on) { timer->waitingForUnplug = on; };
        c.shownVersion = [this] { return timer->version; };
        c.records = records.get();
        c.labels = &labels;
        c.iniFolder = ini;
        // The wall clock does not follow the test clock. However long a product runs in test time,
        // its row starts and ends at kNow unless intake started the product's test clock earlier.
        c.now = [] { return kNow; };
        c.serials = &serials;
        // The language file's key of the text stands for it.
        c.sensorText = [](int family, SensorCase k) { return SensorTexts::key(family, k); };
        c.results = &results;
        c.operatingMode = OperatingMode::kProductionDatabase;
        seq = std::make_unique<ProductionSequence>(c);
        // Notes the commands as they go out, with direct repeats folded into one. A poll or a
        // retried write sent ten times in a row is one entry, so expected lists do not depend on
        // how often something was repeated. For counts the tests ask the line with received().
        QObject::connect(&line->session().serial(), &LineTransport::comMemoLine, [this](const QString &t) {
            const QString cmd = commandOf(t);
            if (!cmd.isEmpty() && (sent.isEmpty() || sent.last() != cmd))
                sent.append(cmd);
        });
        // The signal also comes for changes within a step, so a step is noted when it differs from
        // the last one. A product that is configured only and passes leaves 3, 7, 8, 9, 10, 11, 0,
        // where 0 is the state after its end.
        QObject::connect(seq.get(), &ProductionSequence::changed, [this] {
            if (steps.isEmpty() || steps.last() != seq->view().step)
                steps.append(seq->view().step);
        });
    }
    // The sequence goes first because it works with the records, the timer and the line. Doing it
    // here also keeps sent and steps alive meanwhile: they are declared last, would otherwise be
    // destroyed before seq, and the lambdas connected above write to them.
    ~Rig()
    {
        seq.reset();
        records.reset();
        timer.reset();
    }

    bool run(const std::function<bool()> &done, qint64 maxMs) { return line->runUntil(done, maxMs); }
    // Waits in real time for what the record writer's worker does: a thread of its own, which the test clock
    // does not drive.
    bool settle(const std::function<bool()> &done) { return QTest::qWaitFor([&] { return done(); }, 20000); }
    // Waits for exactly this step. That suits pages on which the sequence waits for something; a
    // step that is already past is not found any more, and the call then runs to its limit and
    // returns false.
    bool reach(int step, qint64 maxMs = 60000)
    {
        return run([this, step] { return seq->view().step == step; }, maxMs);
    }
    // True for a PASS as well as a FAIL. A task that failed on page 8 or 9 has not ended the
    // product: it waits there, still running, until START or STOP.
    bool ended(qint64 maxMs = 120000)
    {
        return run([this] { return !seq->isRunning(); }, maxMs);
    }
    sim::Controller &unit() { return line->devices().unit(); }
    // Looks in the local record folder alone, not in the outbox or on the share. Names are sorted,
    // so passed records, which begin with a digit, come before those with "FAIL_".
    QStringList recordNames() const
    {
        return QDir(dir.filePath("ProductionLogfileDir")).entryList({"*.txt"}, QDir::Files, QDir::Name);
    }
    // The addresses written, in the order of their first write: "WEE010020" gives "010". Address 4
    // is written again after the knob check and still appears once, at its first place.
    QStringList writtenAddresses() const
    {
        QStringList out;
        for (const QString &c : sent)
            if (c.startsWith("WEE") && !out.contains(c.mid(3, 3)))
                out.append(c.mid(3, 3));
        return out;
    }
    // Steps 1..7 as an operator who finds everything right; ends on the programming page.
    bool operateToProgramming()
    {
        // Answers that lead on from each page. On page 4 that is No and on page 6 it is Yes; the
        // opposite answer there ends the product with a FAIL.
        const std::pair<int, Press> answers[] = {{1, Press::GoOn}, {2, Press::GoOn}, {3, Press::GoOn}, {4, Press::No},
                                                 {5, Press::GoOn}, {6, Press::Yes},  {7, Press::GoOn}};
        for (const auto &[step, press] : answers) {
            // A product that is configured only shows just pages 3 and 7 of these seven. The
            // others are stepped over here and in the next test, since waiting for them would run
            // into the limit of reach() and return false.
            if (seq->view().step > step && seq->product().enkelConfig)
                continue;
            if (seq->product().enkelConfig && (step < 3 || (step > 3 && step < 7)))
                continue;
            if (!reach(step))
                return false;
            seq->press(press);
        }
        return reach(8);
    }
    // A product configured only, from its start to the unplug step (10), everything going well.
    bool configuredToUnplug(const ProductState &p)
    {
        // Starts at step 3, so the product must be one that is configured only; for another one
        // operateToProgramming() would wait for page 1. Step 9 is passed on the way to 10, which
        // needs a product whose mode is the simulated knob's position, 2 unless a test gives
        // another.
        seq->start(p, 3);
        if (!operateToProgramming() || !programmed())
            return false;
        seq->press(Press::GoOn);
        return reach(10);
    }
    // Stops waiting as soon as the programming has either succeeded or failed, but returns true
    // just for success. False therefore means a failure or a time-out; a test to which the
    // difference matters checks the view's result as well.
    bool programmed(qint64 maxMs = 120000)
    {
        return run([this] { return seq->view().goOnEnabled || seq->view().result == SequenceView::Result::Fail; },
                   maxMs)
               && seq->view().goOnEnabled;
    }

    // Declared first and so destroyed last: the folder is removed after everything that has files
    // in it is gone.
    QTemporaryDir dir;
    QString ini;
    std::unique_ptr<test::InProcessUnitLine> line;
    std::unique_ptr<LineTimer> timer;
    std::unique_ptr<RecordWriter> records;
    FakeLabels labels;
    test::FakeResultSink results;
    // Each product of a test starts from the same fixed time, so each rig has its own source.
    SerialNumberSource serials{kNow};
    std::unique_ptr<ProductionSequence> seq;
    QStringList sent;
    QList<int> steps;
};

// The fourteen addresses a "22" code gets written, in ascending order, which is the order of
// writing. 010, 011 and 100 come from the device-type file, the other eleven from
// applyDerivedValues(). In spite of the name the tests expect the same list for every family.
QStringList dvPlanWrites()
{
    return {"003", "004", "010", "011", "100", "242", "243", "244", "245", "247", "248", "249", "303", "304"};
}

// The WEE commands programming a product of code "MXC.<family>22" on 15 December 2026 whose plan gives
// address 10 the value at10 (and 11, 100 as every family in kDeviceTypes).
QStringList planWrites(const QString &code, int at10)
{
    const QString f = code.mid(4, 2);
    // One value per address of dvPlanWrites(), paired by index, so the two lists must keep the
    // same order and length. Letters and digits go in as character codes: for DV22 address 242
    // gets 68 and address 244 gets 50, so the commands are WEE242068 and WEE244050.
    const int values[] = {1, 2, at10, 28, 1, f.at(0).unicode(), f.at(1).unicode(), '2', '2', 26, 12, 15, 1, 2};
    const QStringList addresses = dvPlanWrites();
    QStringList w;
    for (int i = 0; i < addresses.size(); ++i)
        w.append("WEE" + addresses[i] + QString::number(values[i]).rightJustified(3, u'0'));
    return w;
}

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and calls init() and cleanup()
// around every row. A test builds its own Rig, so rows share no files, unit or clock; what they do
// share is m_prompts, whose answers init() sets back.
class TestProductionSequence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void families_data();
    void families();
    void shippedSamplesPlanEveryFamily();
    void derivedValues_data();
    void derivedValues();
    void planSources_data();
    void planSources();
    void readBackRules_data();
    void readBackRules();
    void firmwareComparedAsText_data();
    void firmwareComparedAsText();
    void configuringOnlyRunsItsSteps();
    void stopAndTimeOutEndWithAFailRecord_data();
    void stopAndTimeOutEndWithAFailRecord();
    void newProductInTheMiddleOfProgramming();
    void refusedToNumberProgramsNothing();
    void settingsProblemsProgramNothing_data();
    void settingsProblemsProgramNothing();
    void productionRunOnTheSystemClockStartsNoNegativeTimer();
    void familyWithoutSequenceIsTold_data();
    void familyWithoutSequenceIsTold();

    void serialNumbers_data();
    void serialNumbers();
    void recordLayoutPerFamily();
    void recordsAreWholeAndFolderIsMade();
    void networkMissingKeepsRecordAndForwardsLater();
    void recordCutShortFailsTheProduct_data();
    void recordCutShortFailsTheProduct();
    void recordKeptWhenTheLocalFolderFails_data();
    void recordKeptWhenTheLocalFolderFails();
    void recordValuesInWindows1252_data();
    void recordValuesInWindows1252();
    void stopWhileTheLabelPrintsLeavesOneRecord_data();
    void stopWhileTheLabelPrintsLeavesOneRecord();
    void recordClickAfterTheEndChangesNothingOnFile_data();
    void recordClickAfterTheEndChangesNothingOnFile();
    void hangingShareHoldsUpNothing_data();
    void hangingShareHoldsUpNothing();
    void testClockRunsFromIntake();
    void eepromBlockOnlyFromThisProduct();
    void unreadableDefaultIsNamed();

    void resultRow_data();
    void resultRow();
    void resultRowsOfAShift();
    void refusedResultRowLeavesTheProduct_data();
    void refusedResultRowLeavesTheProduct();

private:
    // Not a slot, or Qt Test would run it as a test of its own. A failed check in it returns to
    // families() alone, which has nothing left to do after the call.
    void familyFromCodeToPass(Rig &rig, const QString &code, const QString &referenceFile);
    // Installed as the program's prompt service for the length of a row. A test may replace
    // autoAnswer; the next row gets the standard one back from init().
    PromptService m_prompts;
};

void TestProductionSequence::init()
{
    // Installed before a test body runs and so before any Rig exists. The standard answer is the
    // index of "OK", and for a prompt without that button indexOf gives -1, which leaves it open.
    PromptService::install(&m_prompts);
    // Messages (record errors) are acknowledged; everything else stays open for the test to see.
    m_prompts.autoAnswer = [](const PromptService::Open &o) { return int(o.prompt.buttons.indexOf("OK")); };
}

void TestProductionSequence::cleanup()
{
    // Uninstalled after each row, so a prompt raised between two tests does not reach the answers
    // of the test before.
    PromptService::install(nullptr);
}

void TestProductionSequence::families_data()
{
    QTest::addColumn<QString>("code");
    // Picks the branch of families(). The meaning of the next three columns depends on it, so a
    // new kind of row needs a branch there too; a name without one ends in QFAIL.
    QTest::addColumn<QString>("kase");
    QTest::addColumn<QStringList>("simArgs");
    // Depends on kase: the Pelmo unit type reference, the operator's answer to the LED check
    // (empty for none), or the default file to change. Left empty where a branch does not use it.
    QTest::addColumn<QString>("arg");
    // Depends on kase: the reference record's file, "pass" or "fail", a number of polls, the value
    // at address 10, the record's name for the TO number, an ERRORS line, a message title or a
    // sensor text key.
    QTest::addColumn<QString>("expected");

    // From code entry to PASS, the record byte for byte against its reference.
    for (const char *f : {"DV", "SO", "MI", "PE"})
        QTest::addRow("%s: code entry to PASS", f)
            << QStringLiteral("MXC.") + QLatin1StringView(f) + QStringLiteral("22") << "pass" << QStringList() << QString()
            << QStringLiteral("data/%1_passed_record.txt").arg(QString::fromLatin1(f).toLower());

    // The unit leaves some writes unanswered: 7 s each against the family's limit of all writes.
    const QStringList four{"--unanswered-address", "10,11,100,242"};
    const QStringList five{"--unanswered-address", "10,11,100,242,243"};
    // Nine addresses at 7 s each make 63 s, just past DV's 60 s, while the five above make 35 s:
    // inside 60 s but past the 30 s of SO and PE. The addresses must all be in the plan of the
    // family under test, or fewer writes go unanswered than the sum assumes.
    const QStringList nine{"--unanswered-address", "3,4,10,11,100,242,243,244,245"};
    QTest::newRow("DV: 35 s of writes within 60 s") << "MXC.DV22" << "writeLimit" << five << "" << "pass";
    QTest::newRow("DV: 63 s of writes past 60 s") << "MXC.DV22" << "writeLimit" << nine << "" << "fail";
    QTest::newRow("SO: 28 s of writes within 30 s") << "MXC.SO22" << "writeLimit" << four << "" << "pass";
    QTest::newRow("SO: 35 s of writes past 30 s") << "MXC.SO22" << "writeLimit" << five << "" << "fail";
    QTest::newRow("PE: 35 s of writes past 30 s") << "MXC.PE22" << "writeLimit" << five << "" << "fail";

    // The knob check's PON poll to a unit that does not answer it: frames in 3 s.
    const QStringList noPon{"--ignore", "PON"};
    // One poll every 100 ms gives 30 in 3 s, plus one at the edge of the interval. The check
    // allows one more or less, so 30 to 32 pass; at 300 ms it is 10 to 12.
    QTest::newRow("DV: PON every 100 ms") << "MXC.DV22" << "ponRepeat" << noPon << "" << "31";
    QTest::newRow("SO: PON every 300 ms") << "MXC.SO22" << "ponRepeat" << noPon << "" << "11";
    QTest::newRow("MI: PON every 300 ms") << "MXC.MI22" << "ponRepeat" << noPon << "" << "11";

    // Pelmo units read their values by width and fan type: address 10's value.
    QTest::newRow("PE: width 120, fan type 08") << "MXC.PE22" << "fanType" << QStringList() << kPelmo08 << "30";
    // Read from the key EEPROM12012_010, put together from width 120 and fan type 12. The row for
    // fan type 08 expects 30, and a plan made from the plain key EEPROM010 would show 99 in both.
    QTest::newRow("PE: width 120, fan type 12") << "MXC.PE22" << "fanType" << QStringList() << kPelmo12 << "31";

    // The red-LED check, also when only configuring.
    QTest::newRow("PE: configuring only, LEDs PASS") << "MXC.PE22" << "redLed" << QStringList() << "PASS" << "pass";
    QTest::newRow("PE: configuring only, LEDs FAIL") << "MXC.PE22" << "redLed" << QStringList() << "FAIL" << "fail";
    QTest::newRow("PE: LEDs unanswered for 300 s") << "MXC.PE22" << "redLed" << QStringList() << "" << "fail";

    // The expected text is the name of the TO number's line in the record: SO writes "TONummer",
    // MI writes "TOnr".
    QTest::newRow("SO: STOP while writing") << "MXC.SO22" << "stopWhileWriting" << QStringList{"--late", "3000"}
                                            << "" << "TONummer";
    QTest::newRow("MI: STOP while writing") << "MXC.MI22" << "stopWhileWriting" << QStringList{"--late", "3000"}
                                            << "" << "TOnr";

    // Each family expects what its own default file says where nothing is planned: address 21 only there.
    for (const char *f : {"DV", "SO", "MI", "PE"})
        QTest::addRow("%s: its own default file", f)
            << QStringLiteral("MXC.") + QLatin1StringView(f) + QStringLiteral("22") << "defaultsFile" << QStringList()
            << QStringLiteral("EEPROM_%1.ini").arg(QLatin1StringView(f)) << "21 : 255 in product moet zijn : 9";

    // The message when the network copy of a record fails.
    QTest::newRow("DV: network copy fails") << "MXC.DV22" << "networkTitle" << QStringList() << ""
                                            << "KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK";
    for (const char *f : {"SO", "MI", "PE"})
        QTest::addRow("%s: network copy fails", f)
            << QStringLiteral("MXC.") + QLatin1StringView(f) + QStringLiteral("22") << "networkTitle" << QStringList()
            << "" << "KAN BESTAND NIET NAAR NETWERK WEGSCHRIJVEN";

    // The sensor step's text by the fitted sensors (the language file's key stands for the text).
    const auto knob = [](int n) { return QStringList{"--mode-switch", QString::number(n)}; };
    // The simulated knob must stand at the code's mode digit (SO01 at 0, MI72 at 7), or the knob
    // check on step 9 does not pass and the sensor page is not reached.
    QTest::newRow("SO: room and water sensor") << "MXC.SO01" << "sensor" << knob(0) << "" << "Panel541";
    QTest::newRow("SO: water sensor only") << "MXC.SO22" << "sensor" << knob(2) << "" << "Panel542";
    QTest::newRow("SO: no sensor") << "MXC.SO12" << "sensor" << knob(1) << "" << "Panel544";
    QTest::newRow("MI: room and water sensor") << "MXC.MI72" << "sensor" << knob(7) << "" << "Panel821";
    QTest::newRow("MI: water sensor only") << "MXC.MI01" << "sensor" << knob(0) << "" << "Panel822";
    QTest::newRow("MI: no sensor") << "MXC.MI32" << "sensor" << knob(3) << "" << "Panel824";
    QTest::newRow("PE: no text of its own") << "MXC.PE22" << "sensor" << knob(2) << "" << "";
}

void TestProductionSequence::families()
{
    QFETCH(QString, code);
    QFETCH(QString, kase);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    Rig rig(simArgs);
    const FamilyProfile &profile = *familyProfile(familyByCode(code.mid(4, 2))->index);

    if (kase == "pass") {
        familyFromCodeToPass(rig, code, expected);
    } else if (kase == "writeLimit") {
        // In the view's task list index 2 is the writing of the plan, 3 the read-back and 4 the
        // firmware check. The run ends when the writing task is done or the result is Fail; 200 s
        // is well beyond both families' limits.
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        // Taken on reaching page 8, before the earlier tasks are done, so the time measured
        // includes them. For a product that fails it proves no more than that the sequence did not
        // give up before the family's limit.
        const qint64 start = rig.line->clock().nowMs();
        QVERIFY(rig.run([&] { return rig.seq->view().tasks[2] == FieldColour::Lime
                                     || rig.seq->view().result == SequenceView::Result::Fail; }, 200000));
        const bool passed = rig.seq->view().tasks[2] == FieldColour::Lime;
        QCOMPARE(passed, expected == "pass");
        if (!passed) // not before the family's limit
            QVERIFY(rig.line->clock().nowMs() - start > profile.eepromWriteLimitMs);
    } else if (kase == "ponRepeat") {
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        QVERIFY(rig.programmed());
        rig.seq->press(Press::GoOn);
        // Counting starts after the first PON has arrived, so the time the sequence needs to get
        // to the knob check does not enter the count.
        QVERIFY(rig.run([&] { return rig.line->received("PON") > 0; }, 10000));
        const int before = rig.line->received("PON");
        rig.line->clock().advance(3000);
        const int polls = rig.line->received("PON") - before;
        QVERIFY2(qAbs(polls - expected.toInt()) <= 1, qPrintable(QString::number(polls)));
    } else if (kase == "fanType") {
        rig.seq->start(product(true, code, arg), 3);
        QVERIFY(rig.operateToProgramming());
        QVERIFY(rig.programmed());
        // The value is followed all the way: in the plan, in the unit's memory and as the command
        // sent, for example WEE010031. A fault in the key, the writing or the number format shows
        // at a different one of these checks.
        QCOMPARE(rig.seq->plan()[10], expected.toInt());
        QCOMPARE(rig.unit().eeprom(10), expected.toInt());
        QVERIFY(rig.sent.contains("WEE010" + expected.rightJustified(3, u'0')));
        QCOMPARE(rig.writtenAddresses(), dvPlanWrites());
    } else if (kase == "redLed") {
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        QVERIFY(rig.programmed());
        rig.seq->press(Press::GoOn);
        QVERIFY(rig.reach(10));
        // Unplugging lets a product that is configured only pass step 10 by itself, which for PE
        // leads to the LED question on page 11.
        rig.unit().setPcLink(false);
        QVERIFY(rig.reach(11, 20000));
        QCOMPARE(rig.seq->view().question, FieldColour::Yellow);
        QCOMPARE(rig.seq->view().countdown, QStringLiteral("300.0"));
        // The page has no "OK ga verder" that could pass it.
        rig.seq->press(Press::GoOn);
        // Goes to one second before the limit and finds the page still waiting, before any answer
        // is given. Without an answer the 2 s below bring the wait to about 301 s, past the 300 s
        // the countdown started from.
        rig.line->clock().advance(sequencelimits::kRedLedCheckMs - 1000);
        QCOMPARE(rig.seq->view().step, 11);
        if (arg == "PASS")
            rig.seq->press(Press::Yes);
        else if (arg == "FAIL")
            rig.seq->press(Press::No);
        else
            rig.line->clock().advance(2000);
        QVERIFY(rig.ended());
        const bool passed = expected == "pass";
        QCOMPARE(rig.seq->view().result, passed ? SequenceView::Result::Pass : SequenceView::Result::Fail);
        // Step 12 belongs to the PASS: a wrong or absent answer at the LED check goes from 11
        // straight to the end. A record is kept either way, a label is printed for the PASS alone.
        QCOMPARE(rig.steps, passed ? (QList<int>{3, 7, 8, 9, 10, 11, 12, 0}) : (QList<int>{3, 7, 8, 9, 10, 11, 0}));
        QCOMPARE(rig.recordNames().size(), 1);
        QCOMPARE(rig.recordNames().first().startsWith("FAIL_"), !passed);
        QCOMPARE(rig.labels.printed.size(), passed ? 1 : 0);
    } else if (kase == "stopWhileWriting") {
        QSignalSpy results(rig.seq.get(), &ProductionSequence::resultShown);
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        // More than two writes have arrived, so the plan is partly in the unit, and the yellow
        // task on the next line shows that the rest is still to come when STOP is pressed.
        QVERIFY(rig.run([&] { return rig.line->received("WEE") > 2; }, 60000));
        QCOMPARE(rig.seq->view().tasks[2], FieldColour::Yellow);
        rig.seq->stopClicked();
        // The product ends at once, without waiting for the writes' limit.
        QVERIFY(rig.ended(1000));
        QCOMPARE(rig.steps, (QList<int>{3, 7, 8, 0}));
        QCOMPARE(rig.seq->view().result, SequenceView::Result::Fail);
        QCOMPARE(results.size(), 1);
        QCOMPARE(rig.recordNames().size(), 1);
        QVERIFY2(rig.recordNames().first().startsWith("FAIL_"), qPrintable(rig.recordNames().first()));
        const QByteArray record = readFile(rig.seq->lastRecordPath());
        // The product has no TO number, so its line is there with an empty value, directly
        // followed by the failed result. Searching for the two lines together also fixes their
        // order.
        QVERIFY(record.contains("\r\n" + expected.toLatin1() + " = \r\nTEST RESULT = 0\r\n"));
        // The count is taken after the end and must be the same 30 s later: no write already
        // planned may still reach a unit whose product has ended.
        const int writes = rig.line->received("WEE");
        rig.line->clock().advance(30000);
        QCOMPARE(rig.line->received("WEE"), writes);
    } else if (kase == "defaultsFile") {
        const QString path = rig.ini + u'/' + arg;
        // Added after the Rig has started the unit, which therefore still holds 255 at address 21
        // while the file now says 9. The line is put in the family's own file alone, so a family
        // that read another one's defaults would report no difference and fail here.
        writeFile(path, readFile(path) + "EEPROM_21=9\r\n");
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        QVERIFY(rig.programmed()); // one address may differ
        QCOMPARE(rig.seq->errors(), QStringList{expected});
        QCOMPARE(rig.seq->plan()[21], 9);
    } else if (kase == "networkTitle") {
        // The folder is not made, so the copy fails. Stopping on page 3 is a short way to a
        // record, because a failed product's record is copied to the network as well.
        rig.records->setNetworkFolder(rig.dir.filePath("missing-share/"));
        QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.reach(3));
        rig.seq->stopClicked();
        QVERIFY(rig.ended());
        // Told once the copy has been tried, which the window does not wait for.
        QVERIFY(rig.settle([&] { return !messages.isEmpty(); }));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), expected);
        QCOMPARE(messages.first().at(1).toString(), QStringLiteral("ERROR"));
        QCOMPARE(rig.recordNames().size(), 1);
    } else if (kase == "sensor") {
        rig.seq->start(product(true, code), 3);
        QVERIFY(rig.operateToProgramming());
        QVERIFY(rig.programmed());
        rig.seq->press(Press::GoOn);
        QVERIFY(rig.reach(10));
        QCOMPARE(rig.seq->view().sensorText, expected);
        // PE has no sensor text of its own, so its case has to be None. For the other families the
        // case is checked as well as the text, since the view carries both.
        if (expected.isEmpty())
            QCOMPARE(rig.seq->view().sensorCase, SensorCase::None);
        else
            QCOMPARE(SensorTexts::key(profile.familyIndex, rig.seq->view().sensorCase), expected);
    } else {
        // A mistyped kase in the data would otherwise run no check at all and count as passed.
        QFAIL("unknown case");
    }
}

// Reads the sample settings instead of the Rig's own small files, without a unit line or a
// sequence, and checks that each of the four families finds its sections in them.
void TestProductionSequence::shippedSamplesPlanEveryFamily()
{
    const QString samples = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/");
    const DeviceTypeFile types(samples + "Toestellen.ini");
    for (int family : {int(FamilySO), int(FamilyDV), int(FamilyMI), int(FamilyPE)}) {
        const FamilyInfo &info = *familyByIndex(family);
        // The default file in its own section: values other than "erased" are read from it.
        const EepromDefaults defaults = readEepromDefaults(samples + eepromDefaultsFileName(info), eepromDefaultsSection(info));
        QVERIFY2(defaults.problems.isEmpty(), qPrintable(defaults.problems.join(u',')));
        // 255 is the value of an erased address. At least one other value shows that the section
        // was really read and that the result is not all filling.
        QVERIFY2(std::count_if(defaults.values.begin(), defaults.values.end(), [](int v) { return v != 255; }) > 0,
                 info.code);
        // Without its SWVERSION a family expects firmware "0.0", which no unit reports.
        QVERIFY2(types.swVersion(info) != u"0.0", info.code);
    }
    // Every Pelmo unit of the sample orders has its values by width and fan type.
    for (const QString &ref : {QStringLiteral("HVEP-PEL-12008-000002"), QStringLiteral("HVEP-PEL-16012-000002")}) {
        // The same cuts as in product(): HVEP-PEL-12008-000002 gives width 120 and fan type 08.
        // Addresses that are not in the plan hold -1, so a value of 0 or more means that a key for
        // this width and fan type was found.
        const EepromPlan plan = types.pelmoEepromPlan(ref.mid(9, 3), ref.mid(12, 2));
        QVERIFY2(std::count_if(plan.values.begin(), plan.values.end(), [](int v) { return v >= 0; }) > 0,
                 qPrintable(ref));
    }
}

// Runs one product from a typed code to PASS and compares what can be seen from outside: the
// steps, the commands sent, where the communication switch changes, the labels and the bytes of
// the record.
void TestProductionSequence::familyFromCodeToPass(Rig &rig, const QString &code, const QString &referenceFile)
{
    const int family = familyByCode(code.mid(4, 2))->index;
    CodeTables codes;
    QVERIFY(codes.load(DeviceTypeFile(rig.ini + "/Toestellen.ini")).ok);
    OrderIntake intake(codes, nullptr);
    intake.setPelmoReferences({kPelmo12, kPelmo08});
    // Intake is joined to the sequence by this signal alone, so the product checked below is the
    // one intake has built from the code and the prompts, not one from product().
    QObject::connect(&intake, &OrderIntake::productStarted, rig.seq.get(), &ProductionSequence::start);
    QSignalSpy results(rig.seq.get(), &ProductionSequence::resultShown);
    // Takes the first of these texts that the prompt offers; "OK" comes last so that it is not
    // taken before a real choice. "8 ventilatoren 8cm" decides between the two Pelmo references
    // set above, and kPelmo08 is expected at the end. A prompt with none of the texts stays open.
    m_prompts.autoAnswer = [](const PromptService::Open &o) {
        for (const char *b : {"DV T02", "SOLEN T02", "8 ventilatoren 8cm", "OK"})
            if (o.prompt.buttons.contains(QLatin1StringView(b)))
                return int(o.prompt.buttons.indexOf(QLatin1StringView(b)));
        return -1;
    };
    // Where the communication switch (both windows' "ON") changes: the step, and on step 8 the first task
    // not yet done ("end" when all are).
    QStringList switchTrace;
    QObject::connect(&rig.line->session(), &LinkSession::communicationSwitchChanged, [&](bool on) {
        const SequenceView &v = rig.seq->view();
        QString where = QString::number(v.step);
        // Finds the first task that is not Lime and counts from one: "on 8.2" means that the
        // switch went on during page 8 with the first task done and the second not.
        const auto task = std::find_if(v.tasks.begin(), v.tasks.end(), [](FieldColour c) { return c != FieldColour::Lime; });
        if (v.step == 8)
            where += task == v.tasks.end() ? QStringLiteral(".end") : u'.' + QString::number(task - v.tasks.begin() + 1);
        switchTrace.append((on ? QStringLiteral("on ") : QStringLiteral("off ")) + where);
    });
    intake.setOrderNr("0010230394400001");
    intake.setAutoMode(false); // no database type: the operator picks it
    intake.setConfigCode(code);
    // The code alone starts nothing: this call acts on it, so order number, mode and code have to
    // be set before.
    intake.ConfigCodeKeyUp();
    QVERIFY(rig.reach(1, 1000));
    QCOMPARE(rig.seq->product().familyIndex, family);
    QCOMPARE(rig.seq->view().testPanel, FieldColour::Yellow);

    const std::pair<int, Press> answers[] = {{1, Press::GoOn}, {2, Press::GoOn}, {3, Press::GoOn}, {4, Press::No},
                                             {5, Press::GoOn}, {6, Press::Yes}};
    for (const auto &[step, press] : answers) {
        QVERIFY(rig.reach(step));
        rig.seq->press(press);
    }
    QVERIFY(rig.reach(7));
    // Switched off by the test so that the trace begins from a known state with "off 7"; the
    // changes after it show where the sequence itself works the switch. This is why page 7 is not
    // in the list of answers above.
    rig.line->session().setCommunicationSwitch(false);
    rig.seq->press(Press::GoOn);
    QVERIFY(rig.reach(8));
    QVERIFY(rig.programmed());
    for (FieldColour c : rig.seq->view().tasks)
        QCOMPARE(c, FieldColour::Lime);
    QVERIFY(rig.seq->errors().isEmpty());
    rig.seq->press(Press::GoOn);
    QVERIFY(rig.reach(10));
    QCOMPARE(rig.seq->view().knobMeasured, QStringLiteral("2"));
    // The sensor step waits for the PC link to be unplugged, however long that takes.
    rig.line->clock().advance(30000);
    QCOMPARE(rig.seq->view().step, 10);
    rig.unit().setPcLink(false);
    QVERIFY(rig.run([&] { return !rig.timer->connected(); }, 20000));
    // This product is not one that is configured only, so the dropped link does not take it off
    // page 10 by itself: the operator has to press on.
    QCOMPARE(rig.seq->view().step, 10);
    rig.seq->press(Press::GoOn);
    QList<int> steps{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    if (family == FamilyPE) {
        QVERIFY(rig.reach(11));
        rig.seq->press(Press::Yes); // "PASS": the red LEDs work
        // Puts 12 at index 11, which is just before the closing 0, because steps 1 to 11 fill the
        // indexes 0 to 10.
        steps.insert(11, 12);
    }
    QVERIFY(rig.ended());

    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().at(0).toBool(), true);
    QCOMPARE(rig.seq->view().testPanel, FieldColour::Lime);
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Lime);
    QCOMPARE(rig.steps, steps);
    // DV polls from the connect task on and blips polling at the end of the programming; the others poll
    // from the programming's start and only turn polling off at its end.
    const QStringList trace = family == FamilyDV
                                  ? QStringList{"off 7", "on 8.2", "off 8.2", "on 8.end", "off 8.end", "on 9"}
                                  : QStringList{"off 7", "on 8.1", "off 8.2", "on 9"};
    QCOMPARE(switchTrace, trace);

    const int at10 = family == FamilyDV ? 20 : family == FamilySO ? 21 : family == FamilyMI ? 22 : 30;
    // The whole conversation with direct repeats folded: a release, the fourteen writes, the
    // read-back, the version and the knob poll. After the knob has answered, address 4 gets the
    // value 2 once more.
    const QStringList expected = QStringList{"REL1"} + planWrites(code, at10)
                                 + QStringList{"PEE", "INF", "PON", "WEE004002", "INF009"};
    QCOMPARE(rig.sent, expected);

    QCOMPARE(rig.recordNames(), QStringList{"2026121510111234_" + code + ".txt"});
    QCOMPARE(rig.labels.printed, QStringList{"2026121510111234"});
    // The Pelmo label carries the unit type reference.
    QCOMPARE(rig.labels.peReferences, QStringList{family == FamilyPE ? kPelmo08 : QString()});
    QByteArray reference = readFile(QFINDTESTDATA(referenceFile));
    QVERIFY(!reference.isEmpty());
    // The test time is the one value in the record that is not fixed by the test, so the reference
    // file has a placeholder for it. Everything else, the line ends included, has to match byte
    // for byte.
    const QString testTime = rig.seq->view().testTime;
    QVERIFY2(testTime.toDouble() > 30.0, qPrintable(testTime)); // the unplug wait alone took 30 s
    reference.replace("@TESTTIJD@", testTime.toLatin1());
    QCOMPARE(readFile(rig.dir.filePath("ProductionLogfileDir/" + rig.recordNames().first())), reference);
    // After the end the required version reads "0" again; firmwareComparedAsText() looks at it
    // while the product is still running.
    QCOMPARE(rig.seq->requiredVersion(), QStringLiteral("0"));
}

void TestProductionSequence::derivedValues_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("values"); // 3 303 4 304 242 243 244 245
    QTest::newRow("DV22") << "MXC.DV22" << QList<int>{1, 1, 2, 2, 'D', 'V', '2', '2'};
    // Mode A counts as 10, and address 244 gets the first character of that number, the code of
    // "1", not the letter A. Address 245 gets the submode's own character, "4".
    QTest::newRow("mode A: first character of 10") << "MXC.DVA4" << QList<int>{2, 2, 1, 1, 'D', 'V', '1', '4'};
}

void TestProductionSequence::derivedValues()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, values);
    std::array<int, kEepromPlanSize> plan;
    // -1 marks an address that is not planned. Starting from all -1 lets the count at the end show
    // that nothing outside the derived addresses was touched.
    plan.fill(-1);
    // The date goes in as a parameter, so another day than kNow can be tried: 3 February 2031 has
    // to give 31, 2 and 3 at the addresses 247 to 249.
    ProductionSequence::applyDerivedValues(dvProduct(false, code), QDate(2031, 2, 3), plan);
    const int addresses[] = {3, 303, 4, 304, 242, 243, 244, 245};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(plan[size_t(addresses[i])], values[i]);
    QCOMPARE(plan[247], 31);
    QCOMPARE(plan[248], 2);
    QCOMPARE(plan[249], 3);
    // Eight values from the code and three from the date make eleven. A twelfth would mean that
    // the function had set an address the settings files should decide.
    QCOMPARE(std::count_if(plan.begin(), plan.end(), [](int v) { return v >= 0; }), 11);
}

void TestProductionSequence::planSources_data()
{
    QTest::addColumn<QByteArray>("toFile"); // empty: no TO-number file
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("at10");
    QTest::addColumn<bool>("special");

    QTest::newRow("device-type file") << QByteArray() << dvPlanWrites() << 20 << false;
    // An order's file takes the place of the family's values in the device-type file and is not
    // merged with them: 011 and 100, which it does not name, are no longer written, while 500 is
    // added. The derived addresses stay.
    QStringList fromTo = dvPlanWrites();
    fromTo.removeAll("011");
    fromTo.removeAll("100");
    fromTo.append("500");
    QTest::newRow("TO-number file") << QByteArray("[DV]\r\nEEPROM010=33\r\nEEPROM500=9\r\n[LABEL]\r\n"
                                                  "PRINTSPECIALLABEL=1\r\nNAME=Spec\r\nMAXPOWER=9W\r\n")
                                    << fromTo << 33 << true;
}

void TestProductionSequence::planSources()
{
    QFETCH(QByteArray, toFile);
    QFETCH(QStringList, written);
    QFETCH(int, at10);
    QFETCH(bool, special);
    Rig rig;
    ProductState p = dvProduct(true);
    if (!toFile.isEmpty()) {
        // The number and the path of its file are both set, because the sequence is given them as
        // separate fields; the product takes the file's values and shows the number on its panel.
        p.toNumber = "TO123456";
        p.toNumberFile = rig.dir.filePath("000_TONUMMERS/TO123456.ini");
        writeFile(p.toNumberFile, toFile);
    }
    rig.seq->start(p, 3);
    QVERIFY(rig.operateToProgramming());
    QVERIFY(rig.programmed());
    QCOMPARE(rig.writtenAddresses(), written);
    QCOMPARE(rig.seq->plan()[10], at10);
    QCOMPARE(rig.unit().eeprom(10), at10);
    // Only in the default file: expected, never written.
    QCOMPARE(rig.seq->plan()[20], 7);
    QCOMPARE(rig.seq->view().toPanelVisible, !toFile.isEmpty());
    if (!toFile.isEmpty())
        QCOMPARE(rig.seq->view().toPanelText, QStringLiteral("TO NR : TO123456"));
    QCOMPARE(rig.labels.special, special);
    QCOMPARE(rig.labels.texts.name, special ? QStringLiteral("Spec") : QString());

    // The record is written at the end, so the product is stopped once it is programmed; a failed
    // record shows the special label's lines just as well.
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    const QByteArray record = readFile(rig.seq->lastRecordPath());
    // Keys the order's file does not give, CONFIGCODE and VOLTAGE here, still get their line with
    // an empty value. Without a special label none of the four lines is there.
    QCOMPARE(record.contains("\r\nNAME = Spec\r\nCONFIGCODE = \r\nMAXPOWER = 9W\r\nVOLTAGE = \r\n[EEPROMDATA]"), special);
    QCOMPARE(rig.labels.specialSerial.isEmpty(), !special);
}

void TestProductionSequence::readBackRules_data()
{
    QTest::addColumn<QStringList>("unitValues"); // "address=value" set in the unit before programming
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QStringList>("errors");

    const QString line = QStringLiteral("%1 : %2 in product moet zijn : %3");
    QTest::newRow("all agree") << QStringList() << QStringList() << true << QStringList();
    // One difference is accepted and reported, two fail the comparison. The rows that follow lean
    // on this: with 500=7 the accepted difference is used up, so any other address that counts
    // turns a PASS into a FAIL.
    QTest::newRow("one differs") << QStringList{"500=7"} << QStringList() << true
                                 << QStringList{line.arg(500).arg(7).arg(255)};
    // The listing goes upward through the addresses and each difference is put in front, so 600
    // stands above 500.
    QTest::newRow("two differ, newest first") << QStringList{"500=7", "600=8"} << QStringList() << false
                                              << QStringList{line.arg(600).arg(8).arg(255), line.arg(500).arg(7).arg(255)};
    QTest::newRow("a written address that keeps its value")
        << QStringList() << QStringList{"--stuck-address", "11"} << true << QStringList{line.arg(11).arg(255).arg(28)};
    // The unit has 99 at address 0 where the default file says 1. If that were counted, it would
    // be the second difference beside 500 and the row would fail.
    QTest::newRow("address 0 always agrees") << QStringList{"0=99", "500=7"} << QStringList() << true
                                             << QStringList{line.arg(500).arg(7).arg(255)};
    QTest::newRow("address 254 anything but erased") << QStringList{"254=9", "500=7"} << QStringList() << true
                                                     << QStringList{line.arg(500).arg(7).arg(255)};
    // At 254 any value but 255 will do: 9 passed above although the default is 3. An erased 255
    // does count, and together with 500 it makes two.
    QTest::newRow("address 254 erased") << QStringList{"254=255", "500=7"} << QStringList() << false
                                        << QStringList{line.arg(500).arg(7).arg(255), line.arg(254).arg(255).arg(3)};
    // The listing stops partway, so there is no complete image to compare. The task fails, but
    // without any lines about differences.
    QTest::newRow("listing never ends") << QStringList() << QStringList{"--listing-cut", "500"} << false
                                        << QStringList();
}

void TestProductionSequence::readBackRules()
{
    QFETCH(QStringList, unitValues);
    QFETCH(QStringList, simArgs);
    QFETCH(bool, passes);
    QFETCH(QStringList, errors);
    Rig rig(simArgs);
    // Set after the unit has started and before the programming. The addresses used are not in the
    // plan, so the programming does not write over them and they are still different at the
    // read-back.
    for (const QString &kv : unitValues)
        QVERIFY(rig.unit().setEeprom(kv.section('=', 0, 0).toInt(), kv.section('=', 1).toInt()));
    QSignalSpy lines(rig.seq.get(), &ProductionSequence::errorLine);
    rig.seq->start(dvProduct(true), 3);
    QVERIFY(rig.operateToProgramming());
    QCOMPARE(rig.programmed(), passes);
    QCOMPARE(rig.seq->errors(), errors);
    // The signal comes once for each line that is added, so a window that follows the signal shows
    // the same lines as errors().
    QCOMPARE(lines.size(), errors.size());
    QCOMPARE(rig.seq->view().tasks[3], passes ? FieldColour::Lime : FieldColour::Yellow);
    if (!passes) {
        // The firmware check has not begun: a failed read-back stops the tasks after it, and the
        // page waits for the operator.
        QCOMPARE(rig.seq->view().tasks[4], FieldColour::White);
        QCOMPARE(rig.seq->view().step, 8); // waits on its page for START or STOP
        QVERIFY(rig.seq->view().startEnabled);
    }
}

void TestProductionSequence::firmwareComparedAsText_data()
{
    QTest::addColumn<QByteArray>("required");
    QTest::addColumn<QString>("unitFirmware");
    QTest::addColumn<bool>("passes");
    QTest::newRow("1.2 = 1.2") << QByteArray("1.2") << "1.2" << true;
    QTest::newRow("2.3 = 2.3") << QByteArray("2.3") << "2.3" << true;
    // As numbers 2.30 and 2.3 are equal; the comparison is of texts, so this unit does not pass
    // until one of the two is written like the other.
    QTest::newRow("2.30 never matches 2.3") << QByteArray("2.30") << "2.3" << false;
    QTest::newRow("older unit") << QByteArray("1.3") << "1.2" << false;
}

void TestProductionSequence::firmwareComparedAsText()
{
    QFETCH(QByteArray, required);
    QFETCH(QString, unitFirmware);
    QFETCH(bool, passes);
    QByteArray types = kDeviceTypes;
    // Replaces the version in every family section at once, which does no harm because the product
    // under test reads [DV] alone.
    types.replace("SWVERSION=1.2", "SWVERSION=" + required);
    Rig rig({"--firmware", unitFirmware}, types);
    rig.seq->start(dvProduct(true), 3);
    QVERIFY(rig.operateToProgramming());
    const qint64 start = rig.line->clock().nowMs();
    // A unit with another version is not refused at once: the task goes on looking until its
    // limit. The 400 s allowed here therefore have to be longer than kFirmwareMs.
    QCOMPARE(rig.programmed(400000), passes);
    QCOMPARE(rig.seq->view().tasks[4], passes ? FieldColour::Lime : FieldColour::Yellow);
    QCOMPARE(rig.seq->requiredVersion(), QString::fromLatin1(required));
    if (!passes) // the firmware task gives up at its limit, not before
        QVERIFY(rig.line->clock().nowMs() - start >= sequencelimits::kFirmwareMs);
}

void TestProductionSequence::configuringOnlyRunsItsSteps()
{
    Rig rig;
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    // No button is pressed after this. With a product that is configured only the dropped link is
    // enough, whereas a full production run waits for the operator as well.
    rig.unit().setPcLink(false);
    // Passes step 10 by itself once the link drops.
    QVERIFY(rig.ended());
    QCOMPARE(rig.steps, (QList<int>{3, 7, 8, 9, 10, 11, 0}));
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Pass);
    QCOMPARE(rig.recordNames().size(), 1);
    QVERIFY(!rig.recordNames().first().startsWith("FAIL_"));
}

void TestProductionSequence::stopAndTimeOutEndWithAFailRecord_data()
{
    QTest::addColumn<int>("step");          // where the product is when it happens
    QTest::addColumn<QString>("how");       // "stop", "timeout", "no", "yes"
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<qint64>("waitMs");     // program time to let pass before it

    for (int s : {1, 2, 3, 5, 7})
        QTest::addRow("STOP at step %d", s) << s << "stop" << QStringList() << qint64(0);
    QTest::newRow("fans stopped: time-out") << 4 << "timeout" << QStringList() << qint64(sequencelimits::kFanCheckMs);
    // Page 4 and page 6 ask opposite things: on page 4 Yes is the failing answer, on page 6 it is
    // No. Both failing answers are in the table.
    QTest::newRow("fans stopped: JA") << 4 << "yes" << QStringList() << qint64(0);
    QTest::newRow("fans stopped: STOP") << 4 << "stop" << QStringList() << qint64(0);
    QTest::newRow("fans run: NEE") << 6 << "no" << QStringList() << qint64(0);
    QTest::newRow("fans run: time-out") << 6 << "timeout" << QStringList() << qint64(sequencelimits::kFanCheckMs);
    // One second over the limit, so that the failure is there when the test looks. The 90 s for
    // unanswered writes likewise go past DV's limit of 60 s for all writes.
    QTest::newRow("connect: silent unit, then STOP") << 8 << "timeout" << QStringList{"--silent"}
                                                     << qint64(sequencelimits::kConnectMs + 1000);
    QTest::newRow("writes unanswered, then STOP") << 8 << "timeout" << QStringList{"--ignore", "WEE"} << qint64(90000);
    QTest::newRow("STOP while writing") << 8 << "stop" << QStringList{"--late", "3000"} << qint64(8000);
    // The knob stands at 5 where the code asks for 2, so the programming passes and the failure
    // comes at step 9.
    QTest::newRow("knob in the wrong place, then STOP") << 9 << "timeout" << QStringList{"--mode-switch", "5"}
                                                        << qint64(sequencelimits::kModeKnobMs + 1000);
    QTest::newRow("STOP while waiting for the unplug") << 10 << "stop" << QStringList() << qint64(20000);
}

void TestProductionSequence::stopAndTimeOutEndWithAFailRecord()
{
    QFETCH(int, step);
    QFETCH(QString, how);
    QFETCH(QStringList, simArgs);
    QFETCH(qint64, waitMs);
    Rig rig(simArgs);
    QSignalSpy results(rig.seq.get(), &ProductionSequence::resultShown);
    rig.seq->start(dvProduct(false), 1);
    const std::pair<int, Press> answers[] = {{1, Press::GoOn}, {2, Press::GoOn}, {3, Press::GoOn}, {4, Press::No},
                                             {5, Press::GoOn}, {6, Press::Yes},  {7, Press::GoOn}};
    for (const auto &[s, press] : answers) {
        // Leaves off before the page where the row wants something to happen, so that this page is
        // still unanswered.
        if (s >= step)
            break;
        QVERIFY(rig.reach(s));
        rig.seq->press(press);
    }
    if (step == 9 || step == 10) {
        QVERIFY(rig.reach(8));
        QVERIFY(rig.programmed());
        rig.seq->press(Press::GoOn);
    }
    QVERIFY(rig.reach(step, 120000));
    rig.line->clock().advance(waitMs);
    // From step 8 on a time-out does not end the product: the page shows Fail and waits, and STOP
    // has to end it. On the fan pages the time-out ends it by itself, so for those rows nothing is
    // pressed.
    if (how == "stop" || step >= 8) {
        QVERIFY2(rig.seq->isRunning(), "a failed task waits on its page");
        if (how == "timeout")
            QTRY_COMPARE(rig.seq->view().result, SequenceView::Result::Fail);
        rig.seq->stopClicked();
    } else if (how != "timeout") {
        rig.seq->press(how == "yes" ? Press::Yes : Press::No);
    }
    QVERIFY(rig.ended(5000));
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Fail);
    QCOMPARE(rig.seq->view().testPanel, FieldColour::Red);
    QVERIFY(!rig.seq->passFlag());
    const QStringList names = rig.recordNames();
    QCOMPARE(names.size(), 1);
    QVERIFY2(names.first().startsWith("FAIL_"), qPrintable(names.first()));
    QVERIFY(readFile(rig.seq->lastRecordPath()).contains("\r\nTEST RESULT = 0\r\n"));
    QVERIFY(rig.labels.printed.isEmpty());
    QVERIFY(!results.isEmpty());
    // Nothing of the ended product goes on sending.
    const QStringList sent = rig.sent;
    rig.line->clock().advance(30000);
    QStringList later = rig.sent.mid(sent.size());
    // INF009 may still go out after the end and is not counted. Any other command in these 30 s
    // would belong to the ended product and fails the test.
    later.removeAll("INF009");
    QCOMPARE(later, QStringList());
}

void TestProductionSequence::newProductInTheMiddleOfProgramming()
{
    Rig rig({"--late", "200"});
    rig.seq->start(dvProduct(true), 3);
    QVERIFY(rig.operateToProgramming());
    // Address 10 is the third in the plan, after 3 and 4, so the unit holding 20 there means that
    // several writes are done and most are still to come.
    QVERIFY(rig.run([&] { return rig.unit().eeprom(10) == 20; }, 60000)); // writing has begun
    QVERIFY(rig.seq->view().tasks[2] == FieldColour::Yellow);
    const int writes = rig.line->received("WEE");

    // Started without a STOP: the new product takes the place of the running one. The checks below
    // show what that means: no further write, no read-back, the tasks back to white, and no record
    // for the product replaced.
    rig.seq->start(dvProduct(false), 1);
    QCOMPARE(rig.seq->view().step, 1);
    QVERIFY(rig.seq->isRunning());
    rig.line->clock().advance(60000);
    QCOMPARE(rig.line->received("WEE"), writes);
    QCOMPARE(rig.line->received("PEE"), 0);
    QCOMPARE(rig.seq->view().step, 1);
    QCOMPARE(rig.seq->view().tasks[2], FieldColour::White);
    QVERIFY(rig.recordNames().isEmpty());
    // The new product runs normally.
    QVERIFY(rig.operateToProgramming());
    QVERIFY(rig.programmed());
}

void TestProductionSequence::refusedToNumberProgramsNothing()
{
    Rig rig;
    writeFile(rig.dir.filePath("evil.ini"), "[DV]\r\nEEPROM010=99\r\n");
    ProductState p = dvProduct(true);
    // The number is a path that leads out of the TO-number folder. The programming has to fail
    // before its first write, with one message that quotes the number as it was given.
    p.toNumber = "../evil";
    p.toNumberFile = rig.dir.filePath("000_TONUMMERS/../evil.ini");
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    rig.seq->start(p, 3);
    QVERIFY(rig.operateToProgramming());
    QVERIFY(!rig.programmed());
    QCOMPARE(rig.line->received("WEE"), 0);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().at(1).toString().contains("../evil"));
}

void TestProductionSequence::settingsProblemsProgramNothing_data()
{
    QTest::addColumn<QByteArray>("deviceTypes");
    QTest::addColumn<QByteArray>("toFile"); // empty: no TO-number file
    QTest::addColumn<QString>("problem");   // what the message and the ERRORS memo name

    QByteArray noDv = kDeviceTypes;
    // The text must be the [DV] section exactly as it stands in kDeviceTypes. If the two drift
    // apart nothing is replaced, and the row runs with complete settings.
    noDv.replace("[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\nEEPROM011=28\r\nEEPROM100=1\r\n", "");
    QTest::newRow("no family section") << noDv << QByteArray() << "Toestellen.ini: section [DV] is missing";
    QTest::newRow("an empty device-type file") << QByteArray() << QByteArray() << "Toestellen.ini: section [DV] is missing";
    QByteArray noVersion = kDeviceTypes;
    noVersion.replace("[DV]\r\nSWVERSION=1.2\r\n", "[DV]\r\n");
    QTest::newRow("no SWVERSION") << noVersion << QByteArray() << "Toestellen.ini: section [DV], key SWVERSION is missing";
    QByteArray noPlan = kDeviceTypes;
    noPlan.replace("EEPROM010=20\r\nEEPROM011=28\r\nEEPROM100=1\r\n[SOLEN]", "[SOLEN]");
    QTest::newRow("an empty plan") << noPlan << QByteArray()
                                   << "Toestellen.ini: section [DV] has no EEPROM values (keys EEPROMnnn)";
    QByteArray badValue = kDeviceTypes;
    // The lines for 011 and 100 are the same under [DV], [SOLEN] and [MIRAT], and replace()
    // changes every match. Taking "[SOLEN]" along ties the change to the lines directly above it,
    // which are those of [DV]. The value 280 is one that does not fit in a byte.
    badValue.replace("EEPROM011=28\r\nEEPROM100=1\r\n[SOLEN]", "EEPROM011=280\r\nEEPROM100=1\r\n[SOLEN]");
    QTest::newRow("a value that is not a byte")
        << badValue << QByteArray() << "Toestellen.ini: section [DV], key EEPROM011: \"280\" is not an EEPROM value (0..255)";
    QTest::newRow("an order's file without the family section")
        << kDeviceTypes << QByteArray("[LABEL]\r\nNAME=Custom\r\n") << "TO123456.ini: section [DV] is missing";
    // An order's file with good values does not make up for a missing family section in the
    // device-type file, where the required version comes from.
    QTest::newRow("an order's file, the device-type file without the section")
        << noDv << QByteArray("[DV]\r\nEEPROM010=33\r\n") << "Toestellen.ini: section [DV] is missing";
}

// A unit programmed without its order's values, or checked against no firmware version, must not pass: the
// programming fails before it writes anything, and says what is missing where.
void TestProductionSequence::settingsProblemsProgramNothing()
{
    QFETCH(QByteArray, deviceTypes);
    QFETCH(QByteArray, toFile);
    QFETCH(QString, problem);
    Rig rig({}, deviceTypes);
    ProductState p = dvProduct(true);
    if (!toFile.isEmpty()) {
        p.toNumber = "TO123456";
        p.toNumberFile = rig.dir.filePath("000_TONUMMERS/TO123456.ini");
        writeFile(p.toNumberFile, toFile);
    }
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    rig.seq->start(p, 3);
    QVERIFY(rig.operateToProgramming());
    QVERIFY(!rig.programmed());
    // The task before the writing is done and the writing task itself is the one that stays
    // yellow: the settings are judged there, ahead of the first write.
    QCOMPARE(rig.seq->view().tasks[1], FieldColour::Lime);
    QCOMPARE(rig.seq->view().tasks[2], FieldColour::Yellow);
    QCOMPARE(rig.line->received("WEE"), 0);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), ProductionSequence::kSettingsError);
    const QString said = messages.first().at(1).toString();
    // Compared at the end of the text, so the words in front of the file name are free. The same
    // problem has to stand as the one line in ERRORS.
    QVERIFY2(said.endsWith(problem), qPrintable(said));
    QCOMPARE(rig.seq->errors().size(), 1);
    QVERIFY2(rig.seq->errors().first().endsWith(problem), qPrintable(rig.seq->errors().first()));
    // It waits on its page: no record, no PASS, until STOP or START again.
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Fail);
    QVERIFY(rig.seq->isRunning());
    QVERIFY(rig.recordNames().isEmpty());
}

void TestProductionSequence::familyWithoutSequenceIsTold_data()
{
    QTest::addColumn<int>("familyIndex");
    QTest::addColumn<QString>("named");
    QTest::newRow("NV") << int(FamilyNV) << "NV";
    QTest::newRow("KV") << int(FamilyKV) << "KV";
    QTest::newRow("no family") << int(NoFamily) << "0";
}

// A product whose family has no profile does not start: the operator is told so, rather than left on a page
// where nothing ever happens.
void TestProductionSequence::familyWithoutSequenceIsTold()
{
    QFETCH(int, familyIndex);
    QFETCH(QString, named);
    Rig rig;
    ProductState p = dvProduct(false);
    // Everything else in the product stays that of a valid DV product, so the refusal can come
    // from the family alone.
    p.familyIndex = familyIndex;
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    QSignalSpy asked(&m_prompts, &PromptService::opened);
    const qsizetype sentBefore = rig.sent.size();
    rig.seq->start(p, 1);
    QVERIFY(!rig.seq->isRunning());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), ProductionSequence::kNoSequenceCaption);
    QCOMPARE(messages.first().at(1).toString(), ProductionSequence::kNoSequenceText.arg(named));
    // Told in two ways that are checked apart: the sequence's own signal, and a prompt that was
    // opened once.
    QCOMPARE(asked.size(), 1);
    rig.line->clock().advance(5000);
    // Given five seconds to do something all the same: no step is shown, no new command goes out
    // and no record is made.
    QCOMPARE(rig.seq->view().step, 0);
    QCOMPARE(rig.sent.size(), sentBefore);
    QVERIFY(rig.recordNames().isEmpty());
}

// On the real clock a wait without a limit stands on a deadline further off than any timer: a production run
// must not hand the timer a wrapped, negative interval (the warning came by the hundred in every run).
void TestProductionSequence::productionRunOnTheSystemClockStartsNoNegativeTimer()
{
    // From here on a warning with these words fails the test even if every other check holds.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("negative interval")));
    const QString ini = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/");
    // This line runs on the system clock, so the limits given to runUntil() below are real time.
    // The Rig is tied to the test clock and cannot be used, which is why its wiring is repeated
    // here in short.
    test::PtyUnitLine line({"--baud", "0", "--model-supply", "--mode-switch", "2", "--firmware", "1.2", "--eeprom",
                            ini + "EEPROM_DV.ini"});
    QVERIFY2(line.isRunning(), qPrintable(line.errorString()));
    QTemporaryDir dir;
    RecordWriter records(dir.filePath("ProductionLogfileDir"), dir.filePath("outbox"));
    LineTimer timer(line.session());
    // Printer, results, serial numbers, clock and sensor texts are left at the context's defaults;
    // the run has to reach PASS with those too. The sequence is declared last and so is destroyed
    // before all it refers to.
    ProductionSequence::Context c;
    c.link = &line.session();
    c.setWaitingForUnplug = [&timer](bool on) { timer.waitingForUnplug = on; };
    c.shownVersion = [&timer] { return timer.version; };
    c.records = &records;
    c.iniFolder = ini;
    ProductionSequence seq(c);
    const auto at = [&](int step) { return line.runUntil([&] { return seq.view().step == step; }, 30000); };

    seq.start(dvProduct(true), 3);
    QVERIFY(at(3));
    seq.press(Press::GoOn);
    QVERIFY(at(7));
    seq.press(Press::GoOn);
    QVERIFY(at(8));
    QVERIFY(line.runUntil([&] { return seq.view().goOnEnabled; }, 60000));
    seq.press(Press::GoOn);
    QVERIFY(at(10));
    // The in-process rigs reach into the simulated unit directly; here the link is pulled by a
    // command to the simulator, which confirms it with "OK".
    QCOMPARE(line.command("pc-link off"), QStringLiteral("OK"));
    QVERIFY(line.runUntil([&] { return !seq.isRunning(); }, 30000));
    QCOMPARE(seq.view().result, SequenceView::Result::Pass);
}

void TestProductionSequence::serialNumbers_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("serial");
    // The last two digits are the first two of the milliseconds written as a plain number: 325
    // gives 32, 50 gives 50, and 5 is padded to 05. So 50 ms and 505 ms both come to 50.
    QTest::newRow("325 ms") << 325 << "2014101316231232";
    QTest::newRow("5 ms") << 5 << "2014101316231205";
    QTest::newRow("50 ms") << 50 << "2014101316231250";
    QTest::newRow("0 ms") << 0 << "2014101316231200";
}

void TestProductionSequence::serialNumbers()
{
    QFETCH(int, ms);
    QFETCH(QString, serial);
    const QDateTime at(QDate(2014, 10, 13), QTime(16, 23, 12, ms));
    QCOMPARE(productionSerialNumber(at), serial);
    // Two records in the same hundredth of a second, or at 50 and 505 ms, never share a number.
    SerialNumberSource numbers(at);
    const QString first = numbers.issueAt(at).text;
    // In the 325 ms row this asks for 326 ms, which by the rule above would end in 32 again. The
    // source has to give another number, since the serial number also names the record file.
    const QString second = numbers.issueAt(at.addMSecs(1)).text;
    const QString third = numbers.issueAt(at.addMSecs(500)).text;
    QCOMPARE(first, serial);
    QVERIFY(second != first);
    QVERIFY(third != first && third != second);
}

void TestProductionSequence::recordLayoutPerFamily()
{
    RecordData d;
    d.configCode = "MXC.PE41";
    d.serialNumber = "2014101316231232";
    d.fwVersion = "1.2";
    d.orderNr = "42";
    d.testTime = "3.5";
    d.toNumber = "TO1";
    d.eeprom.fill(255);
    d.eeprom[7] = 7;
    d.familyIndex = FamilyPE;
    d.peReference = "HVEWxxxxx120081234567";
    d.peWidth = "120";
    d.peFanType = "08";
    d.peControlType = "02";
    const QByteArray pe = formatRecord(d);
    QVERIFY(pe.startsWith("[PRODUCTDATA]\r\nCONFIGURATIECODE = MXC.PE41\r\nSERIENUMMER = 2014101316231232\r\n"
                          "FWVERSIE = 1.2\r\nOrderNr = 42\r\nTestTijd = 3.5\r\nTONummer = TO1\r\nTEST RESULT = 0\r\n"
                          "ToestelTYpe = HVEWxxxxx120081234567\r\nToestelBreedte = 120\r\nToestelVentType = 08\r\n"
                          "ToestelSturingType = 02\r\n[EEPROMDATA]\r\n000 = 255\r\n"));
    QVERIFY(pe.contains("\r\n007 = 007\r\n"));
    QVERIFY(pe.endsWith("\r\n999 = 255\r\n\r\n"));
    // The header, 7 product lines, 4 Pelmo lines, the block's header, 1000 addresses and an empty
    // line at the end: 1014 line ends. An extra or lost line anywhere shows in this sum.
    QCOMPARE(pe.count("\r\n"), 1 + 7 + 4 + 1 + 1000 + 1);
    QCOMPARE(recordFileName(d), QStringLiteral("FAIL_2014101316231232_MXC.PE41.txt"));

    // Only the family index changes and the code remains a PE one. That the TO number's name
    // changes and the Pelmo lines go shows that the layout follows the index and not the code; the
    // file name keeps the code.
    d.familyIndex = FamilyDV;
    d.passed = true;
    const QByteArray dv = formatRecord(d);
    QVERIFY(dv.contains("\r\nTOnr = TO1\r\nTEST RESULT = 1\r\n[EEPROMDATA]\r\n"));
    QCOMPARE(recordFileName(d), QStringLiteral("2014101316231232_MXC.PE41.txt"));
    d.familyIndex = FamilySO;
    QVERIFY(formatRecord(d).contains("\r\nTONummer = TO1\r\n"));
}

void TestProductionSequence::recordsAreWholeAndFolderIsMade()
{
    QTemporaryDir dir;
    // Modes without the folder made at start-up: the first record makes it.
    RecordWriter writer(dir.filePath("ProductionLogfileDir"), dir.filePath("outbox"));
    const RecordWriter::Result r = writer.write("a.txt", "one\r\n");
    QVERIFY2(r.localWritten, qPrintable(r.error));
    QVERIFY(!r.copyQueued); // nothing waits for a network folder there is none of
    QCOMPARE(readFile(r.localPath), QByteArray("one\r\n"));
    // Overwritten as a whole; no temporary file stays behind.
    QVERIFY(writer.write("a.txt", "two\r\n").localWritten);
    QCOMPARE(readFile(r.localPath), QByteArray("two\r\n"));
    QCOMPARE(QDir(dir.filePath("ProductionLogfileDir")).entryList(QDir::Files), QStringList{"a.txt"});
    // A folder that cannot be made: reported, nothing written.
    writeFile(dir.filePath("blocked"), "file, not a folder");
    // The parent of this folder is an ordinary file, so the folder cannot be made.
    RecordWriter blocked(dir.filePath("blocked/records"), dir.filePath("outbox2"));
    const RecordWriter::Result b = blocked.write("a.txt", "x");
    QVERIFY(!b.localWritten);
    QVERIFY(!b.error.isEmpty());
}

void TestProductionSequence::networkMissingKeepsRecordAndForwardsLater()
{
    Rig rig;
    const QString share = rig.dir.filePath("share/records/");
    rig.records->setNetworkFolder(share);
    QSignalSpy waiting(rig.records.get(), &RecordWriter::waitingCountChanged);
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    rig.seq->start(dvProduct(true), 3);
    // Stopped on page 3 for a quick record; the network copy does not depend on the result.
    QVERIFY(rig.reach(3));
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    // The worker tells once it has tried the share.
    QVERIFY(rig.settle([&] { return !messages.isEmpty(); }));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK"));
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Red);
    const QStringList local = rig.recordNames();
    QCOMPARE(local.size(), 1);
    // The record is in the local folder and waits for the network at the same time, and the count
    // and the last signal have to agree on that.
    QCOMPARE(rig.records->waitingCount(), 1);
    QCOMPARE(waiting.last().at(0).toInt(), 1);
    QVERIFY2(!QDir(share).exists(), "a missing share is never made locally");

    // The share comes back: within a minute the record is there, once, under its own name, and the record
    // panel says so.
    QVERIFY(QDir().mkpath(share));
    // Two clocks are at work: advancing the test clock starts the next attempt, and settle() then
    // waits in real time for the worker thread that does the copying.
    rig.line->clock().advance(RecordWriter::kForwardIntervalMs);
    QVERIFY(rig.settle([&] { return rig.records->waitingCount() == 0 && !rig.records->isForwarding(); }));
    QCOMPARE(QDir(share).entryList(QDir::Files), local);
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Lime);
    QCOMPARE(readFile(share + local.first()), readFile(rig.seq->lastRecordPath()));
    QCOMPARE(rig.records->waitingCount(), 0);
    QCOMPARE(waiting.last().at(0).toInt(), 0);
    // One more interval after the copy has landed: nothing is left to forward, so the share keeps
    // its one file.
    rig.line->clock().advance(RecordWriter::kForwardIntervalMs);
    QVERIFY(rig.settle([&] { return !rig.records->isForwarding(); }));
    QCOMPARE(QDir(share).entryList(QDir::Files), local);
}

namespace {

// Every file in a folder (records and any temporary file beside them), by name.
QStringList filesIn(const QString &folder)
{
    // A folder that does not exist gives an empty list too, so a comparison with an empty list
    // also holds where the folder was not made. Hidden files are included so that a leftover
    // temporary file shows.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

void TestProductionSequence::recordCutShortFailsTheProduct_data()
{
    QTest::addColumn<bool>("withShare");
    QTest::newRow("local folder only") << false;
    QTest::newRow("with the network folder") << true;
}

void TestProductionSequence::recordCutShortFailsTheProduct()
{
    QFETCH(bool, withShare);
    Rig rig;
    const QString share = rig.dir.filePath("share");
    if (withShare) {
        QVERIFY(QDir().mkpath(share));
        rig.records->setNetworkFolder(share + "/");
    }
    // Everything up to the unplug page runs before the limit is set, so the limit meets little
    // else but the writing of the record.
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    // From here the disk takes 4 KB of a file: the record (11 KB) does not fit in any folder.
    const QByteArray said = test::runWithFileSizeLimit(4096, [&] {
        QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
        rig.unit().setPcLink(false);
        if (!rig.ended())
            return QByteArray("still running");
        QByteArray out = rig.seq->view().result == SequenceView::Result::Pass ? "PASS" : "FAIL";
        out += rig.labels.printed.isEmpty() ? ", no label" : ", label";
        out += messages.isEmpty() ? ", not told" : ", told: " + messages.first().at(0).toString().toUtf8();
        out += rig.seq->lastRecordPath().isEmpty() ? ", kept nowhere" : ", kept";
        return out;
    });
    // No folder could take the record, so the product fails although its tests were good, gets no
    // label, and the operator is told why.
    QCOMPARE(said, QByteArray("FAIL, no label, told: KAN BESTAND NIET WEGSCHRIJVEN, kept nowhere"));
    // Nothing cut short under a record's name, nor left behind half-written.
    QCOMPARE(filesIn(rig.dir.filePath("ProductionLogfileDir")), QStringList());
    QCOMPARE(filesIn(rig.dir.filePath("outbox")), QStringList());
    QCOMPARE(filesIn(share), QStringList());
}

void TestProductionSequence::recordKeptWhenTheLocalFolderFails_data()
{
    QTest::addColumn<bool>("localBlocked");  // "ProductionLogfileDir" is a file
    QTest::addColumn<bool>("outboxBlocked"); // so is the outbox
    QTest::addColumn<bool>("withShare");
    QTest::addColumn<QString>("orderNr");
    QTest::addColumn<QString>("keptIn"); // folder of the record; empty: nowhere, the product fails

    const QString order = QStringLiteral("0010230394400001");
    QTest::newRow("local folder a file: the outbox keeps it") << true << false << false << order << "outbox";
    // The outbox keeps it until the worker has it on the network folder.
    QTest::newRow("local folder a file: the outbox keeps it for the network") << true << false << true << order
                                                                                << "outbox";
    QTest::newRow("local folder and outbox files: nowhere") << true << true << false << order << "";
    // Written as it stands, this order number would put a second "TEST RESULT = 1" line in the
    // record. The value is refused even though both folders work.
    QTest::newRow("order number with lines of its own") << false << false << false
                                                         << QStringLiteral("X\r\nTEST RESULT = 1") << "";
    QTest::newRow("order number Windows-1252 cannot hold")
        << false << false << true << QString::fromUtf8("\u0417\u0430\u043a\u0430\u0437") << "";
}

void TestProductionSequence::recordKeptWhenTheLocalFolderFails()
{
    QFETCH(bool, localBlocked);
    QFETCH(bool, outboxBlocked);
    QFETCH(bool, withShare);
    QFETCH(QString, orderNr);
    QFETCH(QString, keptIn);
    Rig rig;
    if (localBlocked)
        writeFile(rig.dir.filePath("ProductionLogfileDir"), "a file, not a folder");
    if (outboxBlocked)
        writeFile(rig.dir.filePath("outbox"), "a file, not a folder");
    if (withShare) {
        QVERIFY(QDir().mkpath(rig.dir.filePath("share")));
        rig.records->setNetworkFolder(rig.dir.filePath("share") + "/");
    }
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    ProductState p = dvProduct(true);
    p.orderNr = orderNr;
    QVERIFY(rig.configuredToUnplug(p));
    // The standard answer is put aside so that the message stays open. It is put back before the
    // prompt is answered, so later messages are acknowledged by themselves again.
    const auto answerOk = m_prompts.autoAnswer;
    m_prompts.autoAnswer = [](const PromptService::Open &) { return -1; };
    rig.unit().setPcLink(false);
    // The operator reads the message before the label window can come up over it.
    QVERIFY(rig.run([&] { return !m_prompts.openPrompts().isEmpty(); }, 60000));
    // With the message open for ten seconds the product still waits: no label is printed and it
    // has not ended.
    rig.line->clock().advance(10000);
    QVERIFY(rig.labels.printed.isEmpty());
    QVERIFY(rig.seq->isRunning());
    m_prompts.autoAnswer = answerOk;
    QVERIFY(m_prompts.answer("OK"));
    QVERIFY(rig.ended());

    const bool kept = !keptIn.isEmpty();
    QCOMPARE(rig.seq->view().result, kept ? SequenceView::Result::Pass : SequenceView::Result::Fail);
    QCOMPARE(rig.labels.printed.size(), kept ? 1 : 0);
    // Red even when the outbox has kept the record and the product passes, because the local
    // folder did not get it.
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Red);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first().at(0).toString(), ProductionSequence::kRecordLocalError);
    const QString text = messages.first().at(1).toString();
    // One language, the line's: a value the record cannot hold is told in its words, the system's own account
    // of a failed write is in the diagnostic log.
    for (const char *english : {"holds", "cannot", "line break", "not there", "No such", "irectory", "ermission"})
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));
    // The ordinary order number means that a folder failed, so the message points to the log; the
    // other two rows are about a value, so it has to name the field.
    QVERIFY2(text.contains(orderNr == u"0010230394400001" ? u"velocon-diagnostics.log" : u"OrderNr"), qPrintable(text));
    if (kept) {
        // The operator is told where the record is, and it is there whole.
        const QString path = rig.dir.filePath(keptIn + "/2026121510111234_MXC.DV22.txt");
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QCOMPARE(rig.seq->lastRecordPath(), path);
        const QByteArray record = readFile(path);
        QVERIFY(record.contains("\r\nTEST RESULT = 1\r\n"));
        QVERIFY(record.endsWith("\r\n999 = 255\r\n\r\n"));
        // The same sum as for the layout test without the four Pelmo lines: 1 + 7 + 1 + 1000 + 1 =
        // 1010.
        QCOMPARE(record.count("\r\n"), 1 + 7 + 1 + 1000 + 1);
        if (withShare) {
            // The worker takes it on to the network folder, whole, and out of the outbox.
            const QString copy = rig.dir.filePath("share/2026121510111234_MXC.DV22.txt");
            QVERIFY(rig.settle([&] { return rig.records->waitingCount() == 0 && !rig.records->isForwarding(); }));
            QCOMPARE(readFile(copy), record);
            // Once the copy has landed the outbox no longer has the record, so the path kept for
            // the product has moved along to the network folder.
            QCOMPARE(rig.seq->lastRecordPath(), copy);
        } else if (keptIn == u"outbox") {
            // With no network folder the outbox waits for the local folder: usable again, it gets the
            // record within a minute and nothing is left waiting.
            QVERIFY(rig.settle([&] { return !rig.records->isForwarding(); }));
            QCOMPARE(rig.records->waitingCount(), 1);
            // Takes away the file that stood in the folder's place. The folder itself is not made
            // here; the next attempt has to do that before it can put the record in it.
            QVERIFY(QFile::remove(rig.dir.filePath("ProductionLogfileDir")));
            rig.line->clock().advance(RecordWriter::kForwardIntervalMs);
            QVERIFY(rig.settle([&] { return rig.records->waitingCount() == 0 && !rig.records->isForwarding(); }));
            QCOMPARE(filesIn(rig.dir.filePath("ProductionLogfileDir")), QStringList{"2026121510111234_MXC.DV22.txt"});
            QCOMPARE(readFile(rig.dir.filePath("ProductionLogfileDir/2026121510111234_MXC.DV22.txt")), record);
            QCOMPARE(rig.records->waitingCount(), 0);
        }
    } else {
        // Told once: the failed record meets the same fault, and the operator has read it.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(rig.seq->lastRecordPath().isEmpty(), qPrintable(rig.seq->lastRecordPath()));
        for (const char *folder : {"ProductionLogfileDir", "outbox", "share"})
            QCOMPARE(QDir(rig.dir.filePath(folder)).entryList({"*.txt"}, QDir::Files), QStringList());
    }
}

void TestProductionSequence::recordValuesInWindows1252_data()
{
    QTest::addColumn<QString>("orderNr");
    QTest::addColumn<QByteArray>("written"); // the line's bytes; empty: the record is refused
    QTest::newRow("ASCII") << "0010230394400001" << QByteArray("OrderNr = 0010230394400001\r\n");
    // In Windows-1252 the letter ü is the byte FC and the euro sign the byte 80. The expected text
    // is split before the "5" because a hexadecimal escape runs on for as long as hex digits
    // follow and would swallow it.
    QTest::newRow("Latin-1 and the euro sign") << QString::fromUtf8("M\u00fcller \u20ac5")
                                               << QByteArray("OrderNr = M\xfcller \x80" "5\r\n");
    QTest::newRow("CR LF") << "X\r\nTEST RESULT = 1" << QByteArray();
    QTest::newRow("LF alone") << "X\nY" << QByteArray();
    QTest::newRow("tab") << "12\t3" << QByteArray();
    QTest::newRow("C1 control") << QString(QChar(0x85)) << QByteArray();
    QTest::newRow("Cyrillic") << QString::fromUtf8("\u0417\u0430\u043a\u0430\u0437") << QByteArray();
    // A character outside the basic plane takes two units in a QString, so both halves have to be
    // refused and none may slip through as a character of its own.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001F600") << QByteArray();
}

void TestProductionSequence::recordValuesInWindows1252()
{
    QFETCH(QString, orderNr);
    QFETCH(QByteArray, written);
    RecordData d;
    d.familyIndex = FamilyDV;
    d.configCode = "MXC.DV22";
    d.serialNumber = "2014101316231232";
    d.orderNr = orderNr;
    d.eeprom.fill(255);
    QString error;
    const QByteArray bytes = formatRecord(d, &error);
    if (written.isEmpty()) {
        QVERIFY(bytes.isEmpty());
        // A refusal gives no bytes at all, not a record with the value left out, and the text
        // begins with the name of the field.
        QVERIFY2(error.startsWith("OrderNr "), qPrintable(error));
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(bytes.contains("\r\n" + written + "TestTijd = \r\n"));
    }
}

void TestProductionSequence::stopWhileTheLabelPrintsLeavesOneRecord_data()
{
    QTest::addColumn<QString>("share"); // the network folder while the label prints, then at STOP
    // Two states parted by ", ": the first holds while the record of the PASS is written and the
    // label prints, the second from just before STOP. Empty means that no network folder is set.
    QTest::newRow("no network folder") << "";
    QTest::newRow("network there") << "there, there";
    QTest::newRow("network away, then back") << "away, there";
    QTest::newRow("network there, then away") << "there, away";
}

void TestProductionSequence::stopWhileTheLabelPrintsLeavesOneRecord()
{
    QFETCH(QString, share);
    Rig rig;
    rig.labels.holdPrinting = true;
    const QString folder = rig.dir.filePath("share");
    const QString away = rig.dir.filePath("share-away");
    // Takes the share away and brings it back by renaming it, so what was copied to it goes and
    // returns with it. Asking for the state it already has does nothing.
    const auto put = [&](const QString &where) {
        if (where == "there" && !QDir(folder).exists())
            QVERIFY(QDir().rename(away, folder));
        if (where == "away" && QDir(folder).exists())
            QVERIFY(QDir().rename(folder, away));
    };
    if (!share.isEmpty()) {
        QVERIFY(QDir().mkpath(away));
        rig.records->setNetworkFolder(folder + "/");
        put(share.section(", ", 0, 0));
    }
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    rig.unit().setPcLink(false);
    QVERIFY(rig.run([&] { return rig.seq->view().labelPanel == FieldColour::Yellow; }, 60000));
    QCOMPARE(rig.labels.printed.size(), 1);
    const QString serial = rig.labels.printed.first();
    QCOMPARE(rig.recordNames(), QStringList{serial + "_MXC.DV22.txt"});
    // The record is written before the label is printed, so at this moment a record of the PASS is
    // on file. It is kept here as the measure for the one that replaces it.
    const QByteArray passed = readFile(rig.dir.filePath("ProductionLogfileDir/" + serial + "_MXC.DV22.txt"));
    QVERIFY(passed.contains("\r\nFWVERSIE = 1.2\r\n"));

    if (!share.isEmpty())
        put(share.section(", ", 1, 1));
    // The operator takes his time over the label before he stops.
    rig.line->clock().advance(45000);
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Fail);
    // One product, one record: the later result under the product's own serial number, the earlier gone.
    const QStringList one{"FAIL_" + serial + "_MXC.DV22.txt"};
    QCOMPARE(rig.recordNames(), one);
    // What the product had at the end of its test (firmware version, test time, EEPROM block): only the result
    // is another.
    QByteArray failed = passed;
    // The expected record is the passed one with one line changed. Serial number, firmware
    // version, test time and EEPROM block have to be the very same bytes.
    failed.replace("\r\nTEST RESULT = 1\r\n", "\r\nTEST RESULT = 0\r\n");
    QCOMPARE(readFile(rig.seq->lastRecordPath()), failed);
    QCOMPARE(rig.results.rows.size(), 1);
    // The row has the time in tenths of a second and the record as text: "TestTijd = " is 11
    // characters long, and what follows up to the line end must be the tenths divided by ten with
    // one decimal.
    QCOMPARE(QString::number(rig.results.rows.first().testTimeDs / 10.0, 'f', 1),
             QString::fromLatin1(passed.mid(passed.indexOf("TestTijd = ") + 11).split('\r').first()));
    // The page's record panel: still that one record, as it was.
    rig.seq->press(Press::Record);
    QCOMPARE(rig.recordNames(), one);
    QCOMPARE(readFile(rig.seq->lastRecordPath()), failed);
    if (share.isEmpty())
        return;
    // When the share was away at STOP it comes back with the copy of the earlier PASS still on it.
    // After the next attempt that copy has to be gone and the failed record there in its place.
    put("there");
    rig.line->clock().advance(RecordWriter::kForwardIntervalMs);
    QVERIFY(rig.settle([&] { return filesIn(folder) == one && rig.records->waitingCount() == 0; }));
    QCOMPARE(filesIn(folder), one);
    QCOMPARE(filesIn(rig.dir.filePath("outbox")), QStringList());
    QCOMPARE(readFile(folder + "/" + one.first()), readFile(rig.seq->lastRecordPath()));
}

void TestProductionSequence::recordClickAfterTheEndChangesNothingOnFile_data()
{
    QTest::addColumn<QString>("share"); // the network folder: none, there, or away at the end and back later
    QTest::newRow("no network folder") << "";
    QTest::newRow("network there") << "there";
    QTest::newRow("network away at the end, then back") << "away";
}

// An operator who sees the record panel red after a network error clicks it: what is on file stays exactly as
// the product ended, and only the copy that failed is tried again.
void TestProductionSequence::recordClickAfterTheEndChangesNothingOnFile()
{
    QFETCH(QString, share);
    Rig rig;
    const QString folder = rig.dir.filePath("share");
    if (!share.isEmpty())
        rig.records->setNetworkFolder(folder + "/");
    if (share == "there")
        QVERIFY(QDir().mkpath(folder));
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    rig.unit().setPcLink(false);
    QVERIFY(rig.ended());
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Pass);
    QCOMPARE(rig.recordNames().size(), 1);
    const QString name = rig.recordNames().first();
    const QString local = rig.dir.filePath("ProductionLogfileDir/" + name);
    const QByteArray record = readFile(local);
    QVERIFY(record.contains("\r\nFWVERSIE = 1.2\r\n"));
    // With the share away the panel settles at red, since the local record is good but the copy
    // failed; without a share or with it there, it becomes lime.
    const FieldColour settled = share == "away" ? FieldColour::Red : FieldColour::Lime;
    QVERIFY(rig.settle([&] { return rig.seq->view().recordPanel == settled; }));
    const qsizetype told = messages.size();
    QCOMPARE(told, share == "away" ? 1 : 0);

    // A minute later, the clicks.
    rig.line->clock().advance(60000);
    rig.seq->press(Press::Record);
    QCOMPARE(readFile(local), record);
    QCOMPARE(rig.recordNames(), QStringList{name});
    QVERIFY(rig.settle([&] { return !rig.records->isForwarding(); }));
    QCOMPARE(rig.seq->view().recordPanel, settled);
    if (share == "away") {
        // Still away: still waiting, and the operator who asked is told again.
        QCOMPARE(rig.records->waitingCount(), 1);
        QCOMPARE(messages.size(), told + 1);
        QVERIFY(QDir().mkpath(folder));
        // A click does not wait for the next interval: no test time passes here, and the copy
        // still lands as soon as the share is back.
        rig.seq->press(Press::Record);
        QVERIFY(rig.settle([&] { return rig.seq->view().recordPanel == FieldColour::Lime; }));
    }
    QCOMPARE(readFile(local), record);
    if (!share.isEmpty()) {
        QCOMPARE(filesIn(folder), QStringList{name});
        QCOMPARE(readFile(folder + "/" + name), record);
        // Landed once: a further click puts nothing anywhere again.
        QVERIFY(QFile::remove(folder + "/" + name));
        rig.seq->press(Press::Record);
        QVERIFY(rig.settle([&] { return !rig.records->isForwarding(); }));
        QCOMPARE(filesIn(folder), QStringList());
    }
    QCOMPARE(rig.records->waitingCount(), 0);
    QCOMPARE(filesIn(rig.dir.filePath("outbox")), QStringList());
    QCOMPARE(rig.results.rows.size(), 1);
    // A local copy that went is put back, as it was.
    QVERIFY(QFile::remove(local));
    rig.seq->press(Press::Record);
    QCOMPARE(readFile(local), record);
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Lime);
}

namespace {

// The network copy as a share that hangs: every copy waits until the test lets it go, then lands or is
// refused. A copy asked for on the window thread is never held (it would hang the test) but noted.
struct HangingShare
{
    // The first semaphore counts copies that have begun, so the test can tell that the worker is
    // really held; the second has one permit for each copy the test lets go.
    QSemaphore entered, released;
    // Atomic because the copy function and the test may look at it from different threads. The
    // bool below it is plain: it is set before the first copy is asked for.
    std::atomic<bool> onWindowThread{false};
    bool lands = true;
};

// The returned function holds a share of the state, so the semaphores live as long as the worker
// can still be waiting on one of them.
RecordWriter::CopyFunction hangingCopy(std::shared_ptr<HangingShare> share)
{
    return [share](const QString &path, const QByteArray &bytes, QString *error) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            share->onWindowThread = true;
            return false;
        }
        // Announced before it blocks; the other way round the test could not see that a copy is
        // hanging.
        share->entered.release();
        share->released.acquire();
        if (share->lands)
            return writeWholeFile(path, bytes, error);
        *error = path + QStringLiteral(": the share did not answer");
        return false;
    };
}

} // namespace

void TestProductionSequence::hangingShareHoldsUpNothing_data()
{
    QTest::addColumn<bool>("lands"); // what the share does once it answers
    QTest::newRow("the copy lands") << true;
    QTest::newRow("the copy fails") << false;
}

void TestProductionSequence::hangingShareHoldsUpNothing()
{
    QFETCH(bool, lands);
    Rig rig;
    const QString folder = rig.dir.filePath("share");
    QVERIFY(QDir().mkpath(folder));
    rig.records->setNetworkFolder(folder + "/");
    auto share = std::make_shared<HangingShare>();
    share->lands = lands;
    rig.records->setCopyFunction(hangingCopy(share));
    // However the test ends, the share answers in the end.
    const auto answer = qScopeGuard([share] { share->released.release(1000); });
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);

    // The share hangs from the product's record on: the product goes on to its label and PASS all the same.
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    rig.unit().setPcLink(false);
    QVERIFY(rig.ended());
    // Waits in real time, at most 10 s, because the copy is begun by the worker's thread and not
    // by the test clock.
    QVERIFY(share->entered.tryAcquire(1, 10000));
    QVERIFY(!share->onWindowThread);
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Pass);
    QCOMPARE(rig.labels.printed.size(), 1);
    // value(0) gives an empty name when there is no record, so the check two lines on fails in an
    // orderly way where first() on an empty list would not.
    const QString name = rig.recordNames().value(0);
    const QByteArray record = readFile(rig.dir.filePath("ProductionLogfileDir/" + name));
    QVERIFY(!record.isEmpty());
    // Nothing is told as copied while it hangs: the panel waits, the record waits in the outbox.
    rig.line->clock().advance(5000);
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Yellow);
    QCOMPARE(rig.records->waitingCount(), 1);
    QCOMPARE(filesIn(folder), QStringList());
    QVERIFY(messages.isEmpty());
    // The line goes on with the next product meanwhile; its record waits behind the first.
    rig.unit().setPcLink(true);
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    QCOMPARE(rig.records->waitingCount(), 2);
    QCOMPARE(rig.seq->view().recordPanel, FieldColour::Yellow);

    // More permits than the two records need, so that no attempt hangs from here on, repeated ones
    // included.
    share->released.release(100);
    QVERIFY(rig.settle([&] { return !rig.records->isForwarding(); }));
    QVERIFY(!share->onWindowThread);
    if (lands) {
        QCOMPARE(rig.records->waitingCount(), 0);
        QCOMPARE(filesIn(folder).size(), 2);
        QCOMPARE(readFile(folder + "/" + name), record);
        QCOMPARE(rig.seq->view().recordPanel, FieldColour::Lime);
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(rig.records->waitingCount(), 2);
        QCOMPARE(filesIn(folder), QStringList());
        QCOMPARE(rig.seq->view().recordPanel, FieldColour::Red);
        // Two records failed to be copied, but the operator is told once.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK"));
        QVERIFY(rig.seq->errors().first().contains("the share did not answer"));
    }
}

// The test clock runs from intake: the minutes spent mounting the control panel are in the record's test
// time and in the result row.
void TestProductionSequence::testClockRunsFromIntake()
{
    Rig rig;
    CodeTables codes;
    QVERIFY(codes.load(DeviceTypeFile(rig.ini + "/Toestellen.ini")).ok);
    OrderIntake intake(codes, nullptr);
    QObject::connect(&intake, &OrderIntake::productStarted, rig.seq.get(), &ProductionSequence::start);
    // The control panel prompt stays open while other prompts are acknowledged, so the test
    // decides how long the mounting takes.
    m_prompts.autoAnswer = [](const PromptService::Open &o) {
        return o.prompt.caption == OrderIntake::kControlPanelCaption ? -1 : int(o.prompt.buttons.indexOf("OK"));
    };
    intake.setOrderNr("0010230394400001");
    intake.setEnkelConfig(true);
    intake.setConfigCode("MXC.DVA4"); // with a control panel
    intake.ConfigCodeKeyUp();
    QVERIFY(rig.run([&] { return !m_prompts.openPrompts().isEmpty(); }, 5000));
    rig.line->clock().advance(45000);
    QVERIFY(m_prompts.answer(OrderIntake::kControlPanelButton));
    QVERIFY(rig.reach(3, 5000));
    rig.line->clock().advance(2000);
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    const QByteArray record = readFile(rig.seq->lastRecordPath());
    // 45 s at the control panel prompt and 2 s on page 3 make 47.0 s, which is 470 tenths in the
    // row. A clock that started with the first step would show about 2 s.
    QVERIFY2(record.contains("\r\nTestTijd = 47.0\r\n"), record.left(200).constData());
    QCOMPARE(rig.results.rows.size(), 1);
    QCOMPARE(rig.results.rows.first().testTimeDs, 470);
    // It started before the product's first step: when intake started its test clock.
    QVERIFY(rig.results.rows.first().startedAt <= kNow.addMSecs(-45000));
}

void TestProductionSequence::eepromBlockOnlyFromThisProduct()
{
    Rig rig;
    // From the block's header to the end of the record, so a 255 in the product lines is not
    // counted.
    const auto eepromBlock = [&] {
        const QByteArray record = readFile(rig.seq->lastRecordPath());
        return record.mid(record.indexOf("[EEPROMDATA]"));
    };
    const auto stoppedAtStep3 = [&] {
        rig.seq->start(dvProduct(true), 3);
        QVERIFY(rig.reach(3));
        rig.seq->stopClicked();
        QVERIFY(rig.ended());
    };
    // Nothing read on a fresh line: every address says so.
    stoppedAtStep3();
    // All thousand addresses read 255 when nothing was read, the same value an erased address has.
    QCOMPARE(eepromBlock().count(" = 255\r\n"), 1000);

    // A product read back: its own values.
    QVERIFY(rig.configuredToUnplug(dvProduct(true)));
    rig.unit().setPcLink(false);
    QVERIFY(rig.ended());
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Pass);
    QVERIFY(eepromBlock().contains("\r\n010 = 020\r\n"));

    // The next product never reached its read-back: none of the unit before it.
    rig.unit().setPcLink(true);
    stoppedAtStep3();
    QCOMPARE(eepromBlock().count(" = 255\r\n"), 1000);
}

// A default value that is no byte leaves its address unchecked: the programming fails, and the operator reads
// which file, section, key and value.
void TestProductionSequence::unreadableDefaultIsNamed()
{
    Rig rig;
    // Replaces the Rig's own default file. The simulated unit has already started from the sound
    // one, so the bad line concerns the sequence alone.
    writeFile(rig.ini + "/EEPROM_DV.ini", kDefaults + "EEPROM_500=seven\r\n");
    rig.seq->start(dvProduct(true), 3);
    QVERIFY(rig.operateToProgramming());
    QVERIFY(!rig.programmed());
    QCOMPARE(rig.seq->view().result, SequenceView::Result::Fail);
    const QStringList errors = rig.seq->errors();
    // The filters are applied one after another, so a single line has to name the file, the key
    // and the value together.
    QVERIFY2(errors.filter("EEPROM_DV.ini").filter("EEPROM_500").filter("\"seven\"").size() == 1,
             qPrintable(errors.join(u'\n')));
}

// Each product's end hands one row to the results sink: PASS per family, FAIL per kind of failure, with the
// step that failed in words, the read-back image and the addresses a failed comparison found.
void TestProductionSequence::resultRow_data()
{
    QTest::addColumn<QString>("code");
    // Names the way the product is brought to its end; resultRow() has a path for each name, and
    // rows with the same name follow the same one.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("failStep"); // empty: PASS
    QTest::addColumn<QString>("failCause");
    QTest::addColumn<QString>("failMessage"); // what the message says
    QTest::addColumn<QString>("fwVersion");
    QTest::addColumn<bool>("readBack");      // the row carries the read-back image
    QTest::addColumn<QString>("mismatches");

    for (const char *f : {"DV", "SO", "MI", "PE"})
        QTest::addRow("%s: PASS", f) << QStringLiteral("MXC.") + QLatin1StringView(f) + QStringLiteral("22") << "pass"
                                     << QStringList() << "" << "" << "" << "1.2" << true << "";
    QTest::newRow("DV: fans stopped, time-out") << "MXC.DV22" << "fansTimeOut" << QStringList() << "fans stopped?"
                                                << "timeout" << "no answer within 300 s" << "" << false << "";
    QTest::newRow("SO: fans run, NEE") << "MXC.SO22" << "fansNo" << QStringList() << "fans run?" << "operator"
                                       << "answered NEE" << "" << false << "";
    QTest::newRow("PE: red LEDs, FAIL") << "MXC.PE22" << "ledFail" << QStringList() << "LED check" << "operator"
                                        << "answered FAIL" << "1.2" << true << "";
    QTest::newRow("MI: STOP at the knob") << "MXC.MI22" << "stopAtStep2" << QStringList() << "knob to 0" << "stop"
                                          << "STOP" << "" << false << "";
    QTest::newRow("DV: STOP while writing") << "MXC.DV22" << "stopWhileWriting" << QStringList{"--late", "3000"}
                                            << "write the plan" << "stop" << "STOP" << "" << false << "";
    QTest::newRow("DV: STOP while the label prints") << "MXC.DV22" << "stopWhileLabel" << QStringList()
                                                     << "print the label" << "stop" << "STOP" << "1.2" << true << "";
    // The message lists the newest difference first and in the operator's words, while the row's
    // mismatches go upward by address as address:expected:found, so 500:255:7 means 255 expected
    // and 7 read. The version is empty because the firmware task comes after the read-back.
    QTest::newRow("SO: two addresses differ, then STOP")
        << "MXC.SO22" << "eeprom" << QStringList() << "verify by read-back" << "eeprom"
        << "600 : 8 in product moet zijn : 255; 500 : 7 in product moet zijn : 255" << "" << true
        << "500:255:7,600:255:8";
    QTest::newRow("DV: another firmware, then STOP") << "MXC.DV22" << "firmware" << QStringList{"--firmware", "1.1"}
                                                     << "firmware version" << "firmware"
                                                     << "the unit shows 1.1, 1.2 is required" << "1.1" << true << "";
    QTest::newRow("MI: knob in the wrong place, then STOP")
        << "MXC.MI22" << "knob" << QStringList{"--mode-switch", "5"} << "mode knob" << "knob"
        << "the knob reads 5, 2 is asked" << "1.2" << true << "";
    QTest::newRow("DV: silent unit, then STOP") << "MXC.DV22" << "connect" << QStringList{"--silent"} << "connect"
                                                << "link" << "no unit answered within 600 s" << "" << false << "";
    QTest::newRow("DV: no SWVERSION, then STOP") << "MXC.DV22" << "settings" << QStringList() << "write the plan"
                                                 << "settings" << "Toestellen.ini: section [DV], key SWVERSION" << ""
                                                 << false << "";
    // What failed in a try that START replaced is not the product's failure.
    QTest::newRow("DV: read-back fails, passes again, then STOP")
        << "MXC.DV22" << "retry" << QStringList() << "programming" << "stop" << "STOP" << "1.2" << true << "";
    QTest::newRow("MI: knob right on the second try, then STOP")
        << "MXC.MI22" << "knobAgain" << QStringList{"--mode-switch", "5"} << "sensors and unplug" << "stop" << "STOP"
        << "1.2" << true << "";
    // The message column is empty because the text differs from run to run; an empty text is
    // contained in any other, and a check further down makes sure that a failed row does have a
    // message.
    QTest::newRow("DV: record kept nowhere") << "MXC.DV22" << "record" << QStringList() << "write the record"
                                             << "record" << "" << "1.2" << true << "";
}

void TestProductionSequence::resultRow()
{
    QFETCH(QString, code);
    QFETCH(QString, how);
    QFETCH(QStringList, simArgs);
    QFETCH(QString, failStep);
    QFETCH(QString, failCause);
    QFETCH(QString, failMessage);
    QFETCH(QString, fwVersion);
    QFETCH(bool, readBack);
    QFETCH(QString, mismatches);
    QByteArray types = kDeviceTypes;
    if (how == "settings")
        types.replace("[DV]\r\nSWVERSION=1.2\r\n", "[DV]\r\n");
    Rig rig(simArgs, types);
    if (how == "record") {
        writeFile(rig.dir.filePath("ProductionLogfileDir"), "a file, not a folder");
        writeFile(rig.dir.filePath("outbox"), "a file, not a folder");
    }
    // Two differences, since a single one would still pass. They are put in the unit before the
    // programming and show up at its read-back.
    if (how == "eeprom" || how == "retry") {
        QVERIFY(rig.unit().setEeprom(500, 7));
        QVERIFY(rig.unit().setEeprom(600, 8));
    }
    // These cases need no more than the short path from step 3. The others start at page 1,
    // because some of them fail on a page that a product configured only does not show.
    const bool configuring = how == "pass" || how == "ledFail" || how == "stopWhileLabel" || how == "record";
    ProductState p = product(configuring, code);
    // A TO number without a file: the values still come from the device-type file, and the number
    // appears in the product key.
    p.toNumber = QStringLiteral("TO777");
    const auto toStep = [&](int step) {
        const std::pair<int, Press> answers[] = {{1, Press::GoOn}, {2, Press::GoOn}, {3, Press::GoOn},
                                                 {4, Press::No},   {5, Press::GoOn}, {6, Press::Yes}};
        for (const auto &[s, press] : answers) {
            if (s >= step)
                break;
            QVERIFY(rig.reach(s));
            rig.seq->press(press);
        }
        QVERIFY(rig.reach(step));
    };
    // For failures that leave the product on its page. The result is there before the end,
    // isRunning() shows that no end has come yet, and STOP then brings it; the row must give the
    // first cause and not the STOP.
    const auto failedOnItsPageThenStop = [&](qint64 maxMs) {
        QVERIFY(rig.run([&] { return rig.seq->view().result == SequenceView::Result::Fail; }, maxMs));
        QVERIFY(rig.seq->isRunning());
        rig.seq->stopClicked();
    };

    if (configuring) {
        rig.labels.holdPrinting = how == "stopWhileLabel";
        QVERIFY(rig.configuredToUnplug(p));
        rig.unit().setPcLink(false);
        if (p.familyIndex == FamilyPE) {
            QVERIFY(rig.reach(11, 20000));
            rig.seq->press(how == "ledFail" ? Press::No : Press::Yes);
        }
        if (how == "stopWhileLabel") {
            QVERIFY(rig.run([&] { return rig.seq->view().labelPanel == FieldColour::Yellow; }, 60000));
            rig.seq->stopClicked();
        }
    } else if (how == "fansTimeOut" || how == "fansNo" || how == "stopAtStep2") {
        rig.seq->start(p, 1);
        toStep(how == "fansTimeOut" ? 4 : how == "fansNo" ? 6 : 2);
        if (how == "fansTimeOut")
            rig.line->clock().advance(sequencelimits::kFanCheckMs);
        else if (how == "fansNo")
            rig.seq->press(Press::No);
        else
            rig.seq->stopClicked();
    } else {
        rig.seq->start(p, 1);
        toStep(7);
        rig.seq->press(Press::GoOn);
        QVERIFY(rig.reach(8));
        if (how == "stopWhileWriting") {
            QVERIFY(rig.run([&] { return rig.line->received("WEE") > 2; }, 60000));
            rig.seq->stopClicked();
        } else if (how == "knob" || how == "knobAgain") {
            QVERIFY(rig.programmed());
            rig.seq->press(Press::GoOn);
            if (how == "knob") {
                failedOnItsPageThenStop(sequencelimits::kModeKnobMs + 60000);
            } else {
                QVERIFY(rig.run([&] { return rig.seq->view().result == SequenceView::Result::Fail; },
                                sequencelimits::kModeKnobMs + 60000));
                // The knob is turned after the first check has failed, and the check is asked for
                // again on its own, without a new programming.
                rig.unit().setModeSwitch(2);
                rig.seq->press(Press::KnobCheck);
                QVERIFY(rig.reach(10));
                rig.seq->stopClicked();
            }
        } else if (how == "retry") {
            QVERIFY(!rig.programmed());
            QVERIFY(rig.unit().setEeprom(500, 255));
            QVERIFY(rig.unit().setEeprom(600, 255));
            rig.seq->press(Press::Start);
            // START has to clear the old failure first. Without this wait programmed() would find
            // the Fail of the first try still in the view and return at once.
            QVERIFY(rig.run([&] { return rig.seq->view().result == SequenceView::Result::None; }, 10000));
            QVERIFY(rig.programmed());
            rig.seq->stopClicked();
        } else {
            // Shared by the failed read-back, the wrong firmware, the silent unit and the missing
            // version. The silent unit takes 600 s to fail, so the limit is set by that one.
            failedOnItsPageThenStop(sequencelimits::kConnectMs + 60000);
        }
    }
    QVERIFY(rig.ended());

    const bool passed = failStep.isEmpty();
    QCOMPARE(rig.seq->view().result, passed ? SequenceView::Result::Pass : SequenceView::Result::Fail);
    QCOMPARE(rig.results.rows.size(), 1);
    const ResultRow &row = rig.results.rows.first();
    QCOMPARE(row.serialNumber, QStringLiteral("2026121510111234"));
    // The order number and the TO number with a slash between them; a product without a TO number
    // keeps the slash.
    QCOMPARE(row.productKey, QStringLiteral("0010230394400001/TO777"));
    QCOMPARE(row.family, code.mid(4, 2));
    QCOMPARE(row.configCode, code);
    QCOMPARE(row.orderNr, QStringLiteral("0010230394400001"));
    QCOMPARE(row.toNr, QStringLiteral("TO777"));
    QCOMPARE(row.passed, passed);
    // The test time the panel shows at the end, in tenths.
    QVERIFY2(qAbs(row.testTimeDs - qRound(rig.seq->view().testTime.toDouble() * 10)) <= 1,
             qPrintable(QString::number(row.testTimeDs) + " " + rig.seq->view().testTime));
    QCOMPARE(row.fwVersion, fwVersion);
    QCOMPARE(row.lineNr, 4);
    QCOMPARE(row.operatingMode, OperatingMode::kProductionDatabase);
    QCOMPARE(row.pcName, computerName());
    // Start and end are the same because the Rig's wall clock stands still; how long the product
    // took is in the test time alone.
    QCOMPARE(row.startedAt, kNow);
    QCOMPARE(row.endedAt, kNow);
    QCOMPARE(row.failStep, failStep);
    QCOMPARE(row.failCause, failCause);
    QVERIFY2(row.failMessage.contains(failMessage), qPrintable(row.failMessage));
    QCOMPARE(row.failMessage.isEmpty(), passed);
    QCOMPARE(test::mismatchText(row), mismatches);
    // The kept record's name; none kept, none named.
    QCOMPARE(row.recordFile, rig.recordNames().value(0));
    QCOMPARE(row.recordFile.isEmpty(), how == "record");
    // Either a complete image or none: a product that ended before its read-back has no image at
    // all, not one filled with 255.
    QCOMPARE(row.eeprom.size(), readBack ? ResultRow::kEepromSize : 0);
    if (readBack) {
        const int at10 = code.contains("DV") ? 20 : code.contains("SO") ? 21 : code.contains("MI") ? 22 : 30;
        QCOMPARE(row.eeprom[10], at10);
        QCOMPARE(row.eeprom[500], how == "eeprom" ? 7 : 255);
    }
    QVERIFY2(row.problem().isEmpty(), qPrintable(row.problem()));
    // Writing the record again from the last page adds no row.
    rig.seq->press(Press::Record);
    QCOMPARE(rig.results.rows.size(), 1);
}

// A shift of mixed families with failures in the middle: one row per product, each with only its own
// findings; a product replaced before its end has none.
void TestProductionSequence::resultRowsOfAShift()
{
    Rig rig;
    const auto withTo = [](ProductState p, const QString &to) {
        p.toNumber = to;
        return p;
    };
    const auto pass = [&](const ProductState &p) {
        rig.unit().setPcLink(true);
        // Each passed product leaves the link unplugged, so it is plugged in again before the next
        // one starts.
        QVERIFY(rig.configuredToUnplug(p));
        rig.unit().setPcLink(false);
        if (p.familyIndex == FamilyPE) {
            QVERIFY(rig.reach(11, 20000));
            rig.seq->press(Press::Yes);
        }
        QVERIFY(rig.ended());
    };

    // Replaced in the middle of its programming: no end, no row.
    rig.seq->start(withTo(dvProduct(true), "TO0"), 3);
    QVERIFY(rig.operateToProgramming());
    rig.seq->start(withTo(dvProduct(true), "TO1"), 3);
    QCOMPARE(rig.results.rows.size(), 0);
    // Ends the replacement without a result as well: of the two products started so far neither
    // gives a row, and the TO1 counted below is the one started next.
    rig.seq->cancel();

    pass(withTo(dvProduct(true), "TO1"));
    // Two addresses differ: the comparison fails and the operator gives up.
    QVERIFY(rig.unit().setEeprom(500, 7));
    QVERIFY(rig.unit().setEeprom(600, 8));
    rig.unit().setPcLink(true);
    rig.seq->start(withTo(product(true, "MXC.SO22"), "TO2"), 3);
    QVERIFY(rig.operateToProgramming());
    QVERIFY(!rig.programmed());
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    // The unit is shared by all products of this shift. Put back to 255, these addresses no longer
    // disturb the read-back of the PE and the last DV product.
    QVERIFY(rig.unit().setEeprom(500, 255));
    QVERIFY(rig.unit().setEeprom(600, 255));
    // Stopped before anything was read.
    rig.seq->start(withTo(product(true, "MXC.MI22"), "TO3"), 3);
    QVERIFY(rig.reach(3));
    rig.seq->stopClicked();
    QVERIFY(rig.ended());
    pass(withTo(product(true, "MXC.PE22"), "TO4"));
    pass(product(true, "MXC.DV22")); // no TO number

    const QList<ResultRow> &rows = rig.results.rows;
    // Seven products were started; the two that were replaced or cancelled have no row.
    QCOMPARE(rows.size(), 5);
    QStringList families, keys, serials, records;
    for (const ResultRow &r : rows) {
        families << r.family + (r.passed ? " PASS" : " FAIL");
        keys << r.productKey;
        serials << r.serialNumber;
        records << r.recordFile;
    }
    QCOMPARE(families, (QStringList{"DV PASS", "SO FAIL", "MI FAIL", "PE PASS", "DV PASS"}));
    QCOMPARE(keys, (QStringList{"0010230394400001/TO1", "0010230394400001/TO2", "0010230394400001/TO3",
                                "0010230394400001/TO4", "0010230394400001/"}));
    // The wall clock stands still for the whole shift, so the five numbers differ only because the
    // source does not issue the same one twice.
    serials.removeDuplicates();
    QCOMPARE(serials.size(), 5);
    // Each row names its own record.
    QStringList onDisk = rig.recordNames();
    // Rows come in the order of production and the folder is listed by name, so the names from the
    // rows are sorted before the two are compared.
    records.sort();
    QCOMPARE(records, onDisk);

    QCOMPARE(rows[1].failCause, QStringLiteral("eeprom"));
    QCOMPARE(test::mismatchText(rows[1]), QStringLiteral("500:255:7,600:255:8"));
    QCOMPARE(rows[1].eeprom.value(500), 7);
    // Nothing of the product before: no image, no firmware version, no mismatches.
    QCOMPARE(rows[2].failStep, QStringLiteral("supply and PC link"));
    QCOMPARE(rows[2].failCause, QStringLiteral("stop"));
    QCOMPARE(rows[2].eeprom.size(), 0);
    QCOMPARE(rows[2].fwVersion, QString());
    QCOMPARE(rows[2].mismatches.size(), 0);
    for (const int i : {3, 4}) {
        QCOMPARE(rows[i].failStep, QString());
        QCOMPARE(rows[i].failCause, QString());
        QCOMPARE(rows[i].failMessage, QString());
        QCOMPARE(rows[i].mismatches.size(), 0);
        QCOMPARE(rows[i].eeprom.value(500), 255);
        QCOMPARE(rows[i].fwVersion, QStringLiteral("1.2"));
    }
}

// The outbox refuses a row: the operator is told, ERRORS names it, and the product keeps its result and record.
void TestProductionSequence::refusedResultRowLeavesTheProduct_data()
{
    QTest::addColumn<bool>("passes");
    QTest::newRow("PASS") << true;
    QTest::newRow("FAIL") << false;
}

void TestProductionSequence::refusedResultRowLeavesTheProduct()
{
    QFETCH(bool, passes);
    Rig rig;
    // The sink refuses every row with this text from now on. The text must not reach the
    // operator's message, which is checked at the end.
    rig.results.refusal = QStringLiteral("no space left on device");
    QSignalSpy messages(rig.seq.get(), &ProductionSequence::message);
    QSignalSpy results(rig.seq.get(), &ProductionSequence::resultShown);
    if (passes) {
        QVERIFY(rig.configuredToUnplug(dvProduct(true)));
        rig.unit().setPcLink(false);
    } else {
        rig.seq->start(dvProduct(true), 3);
        QVERIFY(rig.reach(3));
        rig.seq->stopClicked();
    }
    QVERIFY(rig.ended());
    QCOMPARE(rig.seq->view().result, passes ? SequenceView::Result::Pass : SequenceView::Result::Fail);
    // The result is shown once and stays what the test found: a refused row turns no PASS into a
    // FAIL and costs neither the label nor the record.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().at(0).toBool(), passes);
    QCOMPARE(rig.labels.printed.size(), passes ? 1 : 0);
    QCOMPARE(rig.recordNames().size(), 1);
    QCOMPARE(rig.recordNames().first().startsWith("FAIL_"), !passes);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(), ProductionSequence::kResultError);
    const QString text = messages.first().at(1).toString();
    // In the line's language throughout: the store's own words are in the diagnostic log, not in the message.
    QVERIFY2(text.contains("2026121510111234") && text.contains("velocon-diagnostics.log")
                 && text.contains(passes ? "blijft PASS" : "blijft FAIL") && !text.contains("no space left"),
             qPrintable(text));
    // One line of ERRORS has to name the serial number and say that its result was not stored.
    QVERIFY2(rig.seq->errors().filter("2026121510111234").filter("niet bewaard").size() == 1,
             qPrintable(rig.seq->errors().join(u'\n')));
}

// Makes a main() with a QCoreApplication, so the test runs without a display. The include after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProductionSequence)
#include "tst_productionsequence.moc"

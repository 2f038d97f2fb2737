// Order intake on the Start page: codes to panels, label fields and the family's first step; the order
// lookup with its TO number; the questions it asks; every key release restarting it.

#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/Waits.h"
#include "production/core/DeviceTypeFile.h"
#include "production/core/LanguageFile.h"
#include "production/db/OrderQuery.h"
#include "production/sequence/OrderIntake.h"
#include "support/FixedOrders.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>

using namespace vc;
using vc::test::FixedOrders;

namespace {

// The position in this list becomes the code's key in the [BESTAANDEEXPERTCODES] section that
// deviceTypes writes, so MXC.DV22 is key 0 and MXC.PE44 key 12. A code a test expects to be
// accepted has to stand here. MXC.DV99 must stay out, because refusedCodes uses it as a
// well-formed code that does not exist.
const char *const kCodes[] = {"MXC.DV22", "MXC.DV00", "MXC.DVA4", "MXC.DV71", "MXC.SO14", "MXC.KV11",
                              "MXC.NV11", "MXC.PE41", "MXC.MI13", "MXC.SO72", "MXC.PE01", "MXC.MI14", "MXC.PE44"};

// One order that answers every family's questions: a mains-fed unit of each family's type.
const QString kOrder = QStringLiteral("0010230394400301");
// Fills the fake database for kOrder with one answer per family question, so the same order number
// can be combined with a code of several families. It adds no MXC_BESTELREF row: tests that use it
// set the configuration code themselves and do not scan the order.
void fillOrder(FixedOrders &db)
{
    // The rows share one reference. A TO number is "TO" plus the last six characters of the
    // reference, as rescanWhileTheDatabaseIsSlow checks, so this one stands for TO100301.
    const QString ref = QStringLiteral("VO2026100301");
    // The pairs are plain C strings read as Latin-1. In the PURCHASE_REF value, characters 10 to
    // 14 are 08004, a unit for which kFamilySettings has a key (EEPROM08004_010). Changing that
    // part of the reference needs a matching key there.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"MXC_VOEDING", "ja"},
             {"INT_SLN_TYPE", "T02"},
             {"DVN_TYPE", "T03"},
             {"MIR_TYPE", "02"},
             {"INT_KVB_TYPE", "KVB2"},
             {"PURCHASE_REF", "HVEW-PEL-08004-000001"}})
        db.rows[{kOrder, QLatin1String(key)}] = {QLatin1String(value), ref};
}

// What each family's products are programmed with: a plan and a firmware version (Pelmo: per unit type).
const QByteArray kFamilySettings = "[SOLEN]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\n[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\n"
                                   "[MIRAT]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\n[PELMO]\r\nSWVERSION=1.2\r\n"
                                   "EEPROM08004_010=1\r\nEEPROM08008_010=1\r\nEEPROM12008_010=1\r\nEEPROM12012_010=1\r\n"
                                   "EEPROM16008_010=1\r\nEEPROM09907_010=1\r\n";

// Builds a complete device-type file: the code list first, then whatever family sections the
// caller passes. Taking the sections as a parameter lets a test leave one out or damage it while
// the list of codes stays the same.
QByteArray deviceTypes(const QByteArray &familySettings)
{
    QByteArray file = "[BESTAANDEEXPERTCODES]\r\n";
    int i = 0;
    for (const char *code : kCodes)
        file += QByteArray::number(i++) + "=" + code + "\r\n";
    return file + familySettings;
}

} // namespace

// Each test drives a real OrderIntake with m_tables, answers its windows through m_prompts and,
// where a lookup matters, gives it an OrderQuery over FixedOrders. Results are read from the
// intake's signals and its view. Qt Test uses one object for all functions and rows, so anything
// kept in the members must be reset in init.
class TestOrderIntake : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: a slot ending in _data fills the table, then the slot
    // without that ending runs once per row, with init and cleanup around each run. Renaming one
    // of a pair without the other separates a test from its rows.
    void codeToProduct_data();
    void codeToProduct();
    void refusedCodes_data();
    void refusedCodes();
    void settingsProblemsKeepTheProductFromStarting_data();
    void settingsProblemsKeepTheProductFromStarting();
    void controlPanelPromptComesFirst();
    void controlPanelPromptNamesThePartAndEveryStep_data();
    void controlPanelPromptNamesThePartAndEveryStep();
    void everyKeyReleaseRestarts();
    void orderLookupGivesCodeTypeAndToNumber();
    void unsafeToNumberIsNeverAPath_data();
    void unsafeToNumberIsNeverAPath();
    void unfitValueToldInOneLanguage_data();
    void unfitValueToldInOneLanguage();
    void unfitValuesAreRefused_data();
    void unfitValuesAreRefused();
    void pelmoUnitChoice_data();
    void pelmoUnitChoice();
    void pelmoReferencesFromTheirFile_data();
    void pelmoReferencesFromTheirFile();
    void modePresets_data();
    void modePresets();
    void labelFieldsStartFreshForEveryProduct_data();
    void labelFieldsStartFreshForEveryProduct();
    void boosterLabelFieldsAtIntake();
    void rescanWhileTheDatabaseIsSlow_data();
    void rescanWhileTheDatabaseIsSlow();

private:
    // Runs a key release to its end: the intake's waits are on prompts and lookups that resolve in the loop.
    void release(OrderIntake &intake)
    {
        // The key release only sets the intake going. The first pass of the event loop lets it
        // continue, and the second serves work that the first has queued. Tests whose result may
        // need more turns wait for it with QTRY_COMPARE after this call.
        intake.ConfigCodeKeyUp();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Replaced by init for every run, which also deletes the previous folder with its files, so no
    // TO file or changed device-type file reaches the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
    CodeTables m_tables;
    // One service for the whole test object, installed globally by init. Its autoAnswer may hold
    // references to a test's local variables, so init has to replace it before another prompt is
    // opened.
    PromptService m_prompts;
    QStringList m_asked; // captions of the prompts, in order
    QString m_answer;    // button the script clicks; empty leaves prompts open
};

// Gives each row a fresh folder, a valid device-type file with all codes and family settings, and
// a prompt script that follows m_answer. Tests change one of these afterwards and can rely on the
// rest being in order.
void TestOrderIntake::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile f(m_dir->filePath("Toestellen.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(deviceTypes(kFamilySettings));
    // Closing writes out the buffered bytes. DeviceTypeFile opens the file by its name, so without
    // this it could read an incomplete file.
    f.close();
    DeviceTypeFile file(f.fileName());
    QVERIFY(m_tables.load(file).ok);

    PromptService::install(&m_prompts);
    m_asked.clear();
    m_answer.clear();
    // The default script notes the caption and clicks the button whose text equals m_answer. An
    // index of -1 leaves the prompt open, and indexOf also gives -1 when the prompt has no such
    // button. An answer meant for one window therefore leaves a different window waiting.
    m_prompts.autoAnswer = [this](const PromptService::Open &o) {
        m_asked.append(o.prompt.caption);
        return m_answer.isEmpty() ? -1 : int(o.prompt.buttons.indexOf(m_answer));
    };
}

void TestOrderIntake::cleanup()
{
    // m_prompts is a member of this object, so the global pointer is taken back after each run and
    // cannot outlive what it points to.
    PromptService::install(nullptr);
}

// In a code such as MXC.DV71, characters 4 and 5 are the family (DV), character 6 the mode (7) and
// character 7 the submode (1). The rows give what the intake must derive from these. The submode
// value is not simply the digit: 2 gives 2 and 3 gives 3, but 0 and 4 give 1.
void TestOrderIntake::codeToProduct_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("enkel");
    QTest::addColumn<QString>("answer");      // the choice the operator makes when asked
    QTest::addColumn<QString>("asked");       // captions of the prompts shown
    QTest::addColumn<int>("firstStep");       // 0: nothing starts
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("toestel");
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QString>("modeNumber");
    QTest::addColumn<QString>("labelType");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("bms");
    QTest::addColumn<int>("submodeValue");
    QTest::addColumn<QString>("colours"); // bed geenBed room geenRoom water geenWater: W L R

    // The blank at the end of "DV T03 " belongs to the button's text and is needed, because the
    // script looks for an exact match. The label type must still come out as T03 without it.
    QTest::newRow("DV without order: type chosen") << "MXC.DV22" << false << "DV T03 " << OrderIntake::kChoiceDv << 1
                                                   << int(FamilyDV) << "Duvan" << "2 : AAN/UIT" << "2" << "T03"
                                                   << "11W" << "Not connected" << 2 << "WRWWLW";
    // Differs from the row above in enkelConfig and in the type chosen: the same code must now
    // start at step 3, and T01 gives 5W.
    QTest::newRow("configure only starts at 3") << "MXC.DV22" << true << "DV T01" << OrderIntake::kChoiceDv << 3
                                                << int(FamilyDV) << "Duvan" << "2 : AAN/UIT" << "2" << "T01" << "5W"
                                                << "Not connected" << 2 << "WRWWLW";
    QTest::newRow("DV unknown type keeps the default power")
        << "MXC.DV22" << false << "NIET BEKEND" << OrderIntake::kChoiceDv << 1 << int(FamilyDV) << "Duvan"
        << "2 : AAN/UIT" << "2" << "N/A" << "15W" << "Not connected" << 2 << "WRWWLW";
    // The mode digit is 0, but the mode number becomes 1 and the label type DEMO. The power still
    // follows the chosen type: T02 gives 7W.
    QTest::newRow("demo mode is mode 1 with DEMO") << "MXC.DV00" << false << "DV T02" << OrderIntake::kChoiceDv << 1
                                                   << int(FamilyDV) << "Duvan" << "0 : DEMO" << "1" << "DEMO" << "7W"
                                                   << "Not connected" << 1 << "WRWWLW";
    // Two windows are expected, in this order: the type choice, then the control panel. In the
    // colours, submode 4 turns the bed pair from WR into LW and the room pair stays white.
    QTest::newRow("mode A is 10; submode 4 fits the panel")
        << "MXC.DVA4" << false << "DV T04" << QString(OrderIntake::kChoiceDv + "|" + OrderIntake::kControlPanelCaption)
        << 1 << int(FamilyDV) << "Duvan" << "A : KOELBALK 1" << "10" << "T04" << "13W" << "Not connected" << 1
        << "LWWWLW";
    // Mode 7 is what changes the BMS box and the room pair: geenRoom turns red here, where the
    // other DV rows have it white. The check at the end of codeToProduct also expects the room
    // field to be enabled for this mode alone.
    QTest::newRow("mode 7 has the BMS input") << "MXC.DV71" << false << "DV T01" << OrderIntake::kChoiceDv << 1
                                              << int(FamilyDV) << "Duvan" << "7 : 0-10V input (BMS)" << "7" << "T01"
                                              << "5W" << "0-10V input" << 1 << "WRWRLW";
    // Power depends on the family as well as the type: T04 is 26W for a SOLEN, where the DV row
    // with T04 expects 13W. The water pair is WR here and LW for the DV rows.
    QTest::newRow("SO type choice and power") << "MXC.SO14" << false << "SOLEN T04"
                                              << QString(OrderIntake::kChoiceSo + "|" + OrderIntake::kControlPanelCaption)
                                              << 1 << int(FamilySO) << "SOLEN" << "1 : AAN/UIT" << "1" << "T04" << "26W"
                                              << "Not connected" << 1 << "LWWWWR";
    QTest::newRow("MI asks nothing") << "MXC.MI13" << false << "" << "" << 1 << int(FamilyMI) << "Mirat"
                                     << "1 : AAN/UIT" << "1" << "" << "10W" << "" << 3 << "WRWWWR";
    // Step 0 means that productStarted must not be sent. The product is then read from the intake
    // itself, as there is no signal to take it from.
    QTest::newRow("KV opens its page and starts nothing") << "MXC.KV11" << false << "" << "" << 0 << int(FamilyKV)
                                                          << "KVB" << "1 : AAN/UIT" << "1" << "" << "30W" << ""
                                                          << 1 << "WRWWWR";
}

// Runs one code through an intake without a database and compares the prompts, the first step, the
// product and the panel with the row. The order of the captions counts, as they are compared as
// one joined string.
void TestOrderIntake::codeToProduct()
{
    QFETCH(QString, code);
    QFETCH(bool, enkel);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(int, firstStep);
    QFETCH(int, page);
    QFETCH(QString, toestel);
    QFETCH(QString, modeText);
    QFETCH(QString, modeNumber);
    QFETCH(QString, labelType);
    QFETCH(QString, power);
    QFETCH(QString, bms);
    QFETCH(int, submodeValue);
    QFETCH(QString, colours);

    OrderIntake intake(m_tables, nullptr);
    intake.setEnkelConfig(enkel);
    // The spy has to exist before the key release, since signals sent earlier would not be
    // recorded.
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    // The panel prompt is answered with its only button; choice windows with the row's entry.
    m_prompts.autoAnswer = [&](const PromptService::Open &o) {
        m_asked.append(o.prompt.caption);
        // The panel window gets button 0 whatever the row's answer is, so a row needs to name the
        // choice entry only. This function refers to local variables of the test and is replaced
        // by the next init.
        return o.prompt.caption == OrderIntake::kControlPanelCaption ? 0 : int(o.prompt.buttons.indexOf(answer));
    };
    intake.setConfigCode(code.toLower()); // the edit is upper-case
    release(intake);

    QCOMPARE(m_asked.join(u'|'), asked);
    QCOMPARE(started.size(), firstStep ? 1 : 0);
    // Because one branch yields a new value, the conditional gives a temporary, and the const
    // reference keeps it alive to the end of the test. With a started product this is the state as
    // it was sent, not the intake's current one.
    const ProductState &p = firstStep ? started.first().at(0).value<ProductState>() : intake.product();
    if (firstStep) {
        QCOMPARE(started.first().at(1).toInt(), firstStep);
        QCOMPARE(p.enkelConfig, enkel);
    }
    const IntakeView &v = intake.view();
    QVERIFY(!v.codeErrorVisible);
    QCOMPARE(v.page, page);
    QCOMPARE(p.configCode, code);
    QCOMPARE(p.familyIndex, page);
    QCOMPARE(v.panelToestel, toestel);
    QCOMPARE(v.panelMode, modeText);
    QCOMPARE(p.modeNumber, modeNumber);
    QCOMPARE(p.label.type, labelType);
    QCOMPARE(p.label.power, power);
    QCOMPARE(p.label.bmsBox, bms);
    QCOMPARE(p.submodeValue, submodeValue);
    // A colour outside the three expected ones becomes a question mark, which no row contains, so
    // it fails the comparison and shows its position in the string.
    const auto letter = [](FieldColour c) {
        return c == FieldColour::Lime ? u'L' : c == FieldColour::Red ? u'R' : c == FieldColour::White ? u'W' : u'?';
    };
    // The letters follow the order of the colours column. For MXC.DVA4 they give LWWWLW: bed lime,
    // geenBed to geenRoom white, water lime, geenWater white.
    QString shown;
    for (FieldColour c : {v.bed, v.geenBed, v.room, v.geenRoom, v.water, v.geenWater})
        shown += QChar(letter(c));
    QCOMPARE(shown, colours);
    QCOMPARE(v.roomEnabled, code.at(6) == u'7');
}

// The rows lie around the valid length of eight. Six characters are still being typed and show no
// error, seven and nine show it, and eight characters show it when the code is not in the list.
void TestOrderIntake::refusedCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("errorShown");
    QTest::newRow("six characters: nothing yet") << "MXC.DV" << false;
    QTest::newRow("seven characters, not a code") << "MXC.DV2" << true;
    QTest::newRow("not an existing code") << "MXC.DV99" << true;
    QTest::newRow("nine characters") << "MXC.DV221" << true;
}

// A refused code must stop before any question is asked, so both the signal spy and the list of
// captions stay empty. When the error is shown, geenWater turns red and the device name on the
// panel is blank.
void TestOrderIntake::refusedCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, errorShown);
    OrderIntake intake(m_tables, nullptr);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    intake.setConfigCode(code);
    release(intake);
    QCOMPARE(intake.view().codeErrorVisible, errorShown);
    QVERIFY(started.isEmpty());
    QVERIFY(m_asked.isEmpty());
    if (errorShown) {
        QCOMPARE(intake.view().geenWater, FieldColour::Red);
        QVERIFY(intake.view().panelToestel.isEmpty());
    }
}

// Each row spoils one thing in an otherwise valid file. The problem text is the part after the
// path, because the folder differs in every run.
void TestOrderIntake::settingsProblemsKeepTheProductFromStarting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("problem"); // after the file's path
    QTest::addColumn<QString>("asked");

    QByteArray noDv = kFamilySettings;
    // The text to remove must equal the section in kFamilySettings exactly. A replace that finds
    // nothing leaves the file valid, and the product would then start where the row expects a
    // problem.
    noDv.replace("[DV]\r\nSWVERSION=1.2\r\nEEPROM010=20\r\n", "");
    // Before the control panel is mounted.
    QTest::newRow("no family section") << deviceTypes(noDv) << "MXC.DVA4" << ": section [DV] is missing"
                                       << OrderIntake::kSettingsCaption;
    // Removes the version line and keeps the section header and EEPROM010, so the message has to
    // name the key and not the section.
    QByteArray noVersion = kFamilySettings;
    noVersion.replace("[MIRAT]\r\nSWVERSION=1.2\r\n", "[MIRAT]\r\n");
    QTest::newRow("no SWVERSION") << deviceTypes(noVersion) << "MXC.MI13" << ": section [MIRAT], key SWVERSION is missing"
                                  << OrderIntake::kSettingsCaption;
    // The unit chosen in this row has the reference HVEPxxxxx12008xxxxx02, and its characters 10
    // to 14 select the keys that begin with EEPROM12008_. The other units keep their keys, so the
    // check has to be made for the chosen unit.
    QByteArray otherUnits = kFamilySettings;
    otherUnits.replace("EEPROM12008_010=1\r\n", "");
    QTest::newRow("no values of the Pelmo unit")
        << deviceTypes(otherUnits) << "MXC.PE41" << ": section [PELMO] has no EEPROM values (keys EEPROM12008_nnn)"
        << OrderIntake::kChoicePe + u'|' + OrderIntake::kSettingsCaption;
    // An empty file offers no code: the panel says so instead of blaming the code.
    QTest::newRow("an empty device-type file")
        << QByteArray("") << "MXC.DV22" << ": section [BESTAANDEEXPERTCODES] holds no configuration codes" << "";
}

// First the faulty file must hold the product back and name the problem, on the panel and, except
// for the empty file, in a window. Then the file is corrected and the same intake must start the
// same code, which shows that the refusal leaves nothing behind.
void TestOrderIntake::settingsProblemsKeepTheProductFromStarting()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, code);
    QFETCH(QString, problem);
    QFETCH(QString, asked);
    const QString path = m_dir->filePath("Toestellen.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    // A local table, since the intake has to keep working with it after the reload further down.
    // Loading a new file into this object must be enough to clear the problem.
    CodeTables tables;
    // Loading succeeds even for the empty file or one without a family section. These problems
    // come to light when a code is used, not at load time.
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);

    OrderIntake intake(tables, nullptr);
    // The references stand in the order of the unit choice's entries. "8 ventilatoren 12cm" is the
    // fifth entry and takes the fifth reference, and the others are not used here.
    intake.setPelmoReferences({"x", "x", "x", "x", "HVEPxxxxx12008xxxxx02", "x"});
    intake.setOrderNr("123"); // the database type stands: no type choice
    intake.setAutoMode(!code.contains("PE"));
    // For the PE row this answers the unit choice, but it matches no button of the settings
    // window. For the other rows it is empty. Either way the settings window stays open for the
    // checks below.
    m_answer = code.contains("PE") ? QStringLiteral("8 ventilatoren 12cm") : QString();
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    intake.setConfigCode(code);
    release(intake);
    QCOMPARE(m_asked.join(u'|'), asked);
    QVERIFY(started.isEmpty());
    QVERIFY(intake.view().codeErrorVisible);
    QCOMPARE(intake.view().codeProblem, path + problem);
    QCOMPARE(intake.view().page, 0);
    // With an empty file only the panel tells the problem, so there is no window to inspect or
    // close. In the other rows the one open window must carry the same text as the panel.
    if (!asked.isEmpty()) {
        const QList<PromptService::Open> open = m_prompts.openPrompts();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().prompt.text, path + problem);
        QVERIFY(m_prompts.answer("OK"));
    }

    // Put right, the same code starts, and the panel no longer names the problem.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(deviceTypes(kFamilySettings));
    f.close();
    // Loads into the same object that the intake was made with. The intake is neither rebuilt nor
    // told of the change.
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);
    // The corrected run can meet other windows than the first: MXC.DVA4 now gets as far as the
    // control panel, and the Pelmo asks for its unit again.
    m_answer = code.contains("PE") ? QStringLiteral("8 ventilatoren 12cm") : OrderIntake::kControlPanelButton;
    release(intake);
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(!intake.view().codeErrorVisible);
    QCOMPARE(intake.view().codeProblem, QString());
}

// m_answer is empty here, so the panel window stays open after the release. That gives the test a
// moment to see that nothing has started before it clicks the button itself.
void TestOrderIntake::controlPanelPromptComesFirst()
{
    OrderIntake intake(m_tables, nullptr);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    intake.setOrderNr("123"); // with an order and Auto the database type stands: no choice window
    intake.setConfigCode("MXC.DVA4");
    release(intake);
    QCOMPARE(m_asked, QStringList{OrderIntake::kControlPanelCaption});
    QVERIFY2(started.isEmpty(), "the sequence waits until the panel is mounted");
    QVERIFY(m_prompts.answer(OrderIntake::kControlPanelButton));
    QTRY_COMPARE(started.size(), 1);
    // No type from the database (there is none): the label keeps the default power.
    QCOMPARE(intake.product().label.type, QString());
    QCOMPARE(intake.product().label.power, QStringLiteral("15W"));
}

// The control-panel window gets every family's four steps and the part number the device-type file names for
// the family, or where that number belongs when it names none.
void TestOrderIntake::controlPanelPromptNamesThePartAndEveryStep_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partNumbers"); // the section as the device-type file holds it
    QTest::addColumn<QString>("shown");
    QTest::newRow("MI") << "MXC.MI14" << "MI=BP 4711-MI\r\nPE=BP-PE" << "BP 4711-MI";
    // The blanks around the value in the file must not reach the window: " BP-PE " is shown as
    // BP-PE.
    QTest::newRow("PE") << "MXC.PE44" << "MI=BP 4711-MI\r\nPE= BP-PE " << "BP-PE";
    QTest::newRow("DV without one")
        << "MXC.DVA4" << "MI=BP 4711-MI" << "Onderdeelnummer ontbreekt: [BEDIENINGSPANEEL] DV= in Toestellen.ini";
}

void TestOrderIntake::controlPanelPromptNamesThePartAndEveryStep()
{
    QFETCH(QString, code);
    QFETCH(QString, partNumbers);
    QFETCH(QString, shown);
    // init loaded m_tables before this section was added and the test does not load it again. The
    // expected number can therefore only come from a read of the file made after this point.
    QFile f(m_tables.path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write("[BEDIENINGSPANEEL]\r\n" + partNumbers.toLatin1() + "\r\n");
    f.close();

    OrderIntake intake(m_tables, nullptr);
    // "8 ventilatoren 8cm" is the second entry, so it takes this reference. The 12008 in it has
    // settings in the file, and the intake gets past the settings check to the panel window. The
    // size in the entry's text need not match the reference.
    intake.setPelmoReferences({"x", "HVEPxxxxx12008xxxxx02", "x", "x", "x", "x"});
    intake.setOrderNr("123"); // with an order and Auto the database type stands: no choice window
    // Stays empty if the panel window does not appear, which the QVERIFY after the release reports
    // before the prompt is looked into.
    std::optional<Prompt> panel;
    m_prompts.autoAnswer = [&](const PromptService::Open &o) {
        if (o.prompt.caption == OrderIntake::kControlPanelCaption)
            panel = o.prompt;
        // Answers the Pelmo's unit choice. The panel window has no button of this name, so it gets
        // -1 and stays open, and the test can expect that nothing has started.
        return int(o.prompt.buttons.indexOf(QStringLiteral("8 ventilatoren 8cm")));
    };
    if (code.contains(u"PE"))
        intake.setAutoMode(false); // the Pelmo's unit is chosen
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    intake.setConfigCode(code);
    release(intake);
    QVERIFY(panel);
    QCOMPARE(panel->presenter, OrderIntake::kControlPanelPresenter);
    QCOMPARE(panel->detail, code.mid(4, 2));
    QCOMPARE(panel->reference, shown);
    // The fourth step is the fourth line, index 3. With fewer lines value() returns an empty
    // string, so the comparison fails instead of reading past the end.
    QCOMPARE(panel->text.split(u'\n').value(3), QStringLiteral("4) krulsnoer monteren"));
    QCOMPARE(panel->escapeButton, int(Prompt::kNoEscape));
    QVERIFY(started.isEmpty());
}

// Follows one intake through three key releases: one whose question is left open, one that
// replaces it and is answered, and one after the product has started.
void TestOrderIntake::everyKeyReleaseRestarts()
{
    OrderIntake intake(m_tables, nullptr);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    intake.setConfigCode("MXC.DV22");
    release(intake);
    QCOMPARE(m_prompts.openPrompts().size(), 1); // the type choice waits
    // A second release ends the first intake (its prompt closes) and asks again.
    release(intake);
    // One open prompt after two questions means that the first one was closed. Closing may take
    // another turn of the event loop, hence the retry.
    QTRY_COMPARE(m_prompts.openPrompts().size(), 1);
    QCOMPARE(m_asked.size(), 2);
    QVERIFY(m_prompts.answer("DV T02"));
    // Exactly one start is expected for the one answer given: the intake that was cut short by the
    // second release must not start a product of its own.
    QTRY_COMPARE(started.size(), 1);
    // With the code complete, each further release starts the product over.
    m_answer = "DV T02";
    release(intake);
    QTRY_COMPARE(started.size(), 2);
    QCOMPARE(started.last().at(1).toInt(), 1);
}

// Scans an order from the Enter key to the started product. The database gives the code, the type
// and the reference from which the TO number is made, and no window may appear.
void TestOrderIntake::orderLookupGivesCodeTypeAndToNumber()
{
    FixedOrders db;
    // A row is found by order number and question, and holds the answer and the reference. From
    // 123456789012 the last six digits give TO789012.
    db.rows[{"0010230394400001", "MXC_BESTELREF"}] = {"MXC.DV22", "123456789012"};
    db.rows[{"0010230394400001", "DVN_TYPE"}] = {"T02", "123456789012"};
    OrderQuery query(db);
    OrderIntake intake(m_tables, &query);
    intake.setDatabaseInUse(true);
    intake.setToNumberFolder(m_dir->path() + "/");
    // The product takes a TO file when one with the number's name exists in the set folder, so it
    // has to be written before the scan.
    QFile to(m_dir->filePath("TO789012.ini"));
    QVERIFY(to.open(QIODevice::WriteOnly));
    to.write("[DV]\r\nEEPROM010=33\r\n"); // the order's own plan
    to.close();
    QSignalSpy started(&intake, &OrderIntake::productStarted);

    intake.setOrderNr("0010230394400001");
    // A key other than Enter must not start a lookup, though the order number is already complete.
    // The check on the next line comes before the Enter key is sent.
    intake.OrderNrKeyUp('A');
    QVERIFY(db.asks.isEmpty());
    intake.OrderNrKeyUp(OrderIntake::kEnterKey);
    QTRY_COMPARE(started.size(), 1);
    QCOMPARE(intake.view().configCode, QStringLiteral("MXC.DV22"));
    QCOMPARE(intake.view().toNumber, QStringLiteral("TO789012"));
    QCOMPARE(intake.view().toNumberColour, FieldColour::Lime);
    const ProductState p = started.first().at(0).value<ProductState>();
    QCOMPARE(p.toNumberFile, m_dir->filePath("TO789012.ini"));
    QCOMPARE(p.label.type, QStringLiteral("T02"));
    QCOMPARE(p.label.power, QStringLiteral("7W"));
    QVERIFY(m_asked.isEmpty());
    // The order of the questions matters: the code has to be known first, because the family in it
    // decides which type is asked for. A DV asks DVN_TYPE, while a Mirat asks MIR_TYPE.
    QCOMPARE(db.asks, (QStringList{"MXC_BESTELREF", "DVN_TYPE"}));
}

// The accepted rows consist of letters, digits, a dash and an underscore. Dots, slashes,
// backslashes, blanks and the empty number are refused.
void TestOrderIntake::unsafeToNumberIsNeverAPath_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "TO123456" << true;
    QTest::newRow("dash and underscore") << "TO-12_3" << true;
    QTest::newRow("parent folder") << "../TO1" << false;
    QTest::newRow("dots only") << ".." << false;
    QTest::newRow("backslash") << "..\\x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("blank") << "TO 1" << false;
    QTest::newRow("empty") << "" << false;
}

// Checks the rule twice: directly on the two functions, and through an intake that is given the
// number by hand. A refused number does not hold the product back, it only leaves toNumberFile
// empty.
void TestOrderIntake::unsafeToNumberIsNeverAPath()
{
    QFETCH(QString, to);
    QFETCH(bool, safe);
    QCOMPARE(isSafeToNumber(to), safe);
    // An accepted number gives a path although this test makes no file in that folder. A refused
    // one gives an empty path.
    QCOMPARE(toNumberFilePath(to, "dir/").isEmpty(), !safe);

    // Typed by hand and used by an intake: no file of that name is looked at, the product takes none.
    QTemporaryDir outside;
    OrderIntake intake(m_tables, nullptr);
    intake.setToNumberFolder(outside.filePath("inner") + "/");
    QDir().mkpath(outside.filePath("inner"));
    // Placed one level above the folder the intake uses. For "../TO1" the joined path would be
    // inner/../TO1.ini, which is this file, so the row fails if the number is used as a path.
    QFile escaped(outside.filePath("TO1.ini"));
    QVERIFY(escaped.open(QIODevice::WriteOnly));
    escaped.close();
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    m_answer = "DV T01";
    // The row with an empty number is passed on as a null QString.
    intake.setToNumber(to.isEmpty() ? QString() : to);
    intake.setConfigCode("MXC.DV22");
    release(intake);
    QTRY_COMPARE(started.size(), 1);
    const ProductState p = started.first().at(0).value<ProductState>();
    QVERIFY(p.toNumberFile.isEmpty()); // no file exists inside the folder, and none outside is taken
}

// The reason named depends on the value: a line break, another control character by its code
// point, or a character that Windows-1252 does not have.
void TestOrderIntake::unfitValueToldInOneLanguage_data()
{
    QTest::addColumn<QString>("field"); // "order", "to"
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("english");  // the line's language file gives English texts
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Five Cyrillic letters, none of them in Windows-1252. The expected message names just the
    // first, U+0417.
    const QString cyrillic = QString::fromUtf8("\u0417\u0430\u043a\u0430\u0437");
    // CR and LF together are told as one line break, not as two control characters.
    QTest::newRow("line break") << "order" << "X\r\nY" << false << "Ongeldige invoer"
                                << "Ordernummer wordt niet gebruikt: het bevat een regeleinde";
    QTest::newRow("tab in the TO number") << "to" << "TO\t1" << false << "Ongeldige invoer"
                                          << "TO nummer wordt niet gebruikt: het bevat het stuurteken U+0009";
    QTest::newRow("not in the code page") << "order" << cyrillic << false << "Ongeldige invoer"
                                          << QString::fromUtf8("Ordernummer wordt niet gebruikt: het bevat het teken "
                                                               "\"\u0417\", dat Windows-1252 niet kent");
    QTest::newRow("in English") << "order" << cyrillic << true << "Invalid input"
                                << QString::fromUtf8("Order number is not used: it holds the character \"\u0417\", "
                                                     "which Windows-1252 cannot hold");
}

// The refusal is told in one language, the line's, field and reason included.
void TestOrderIntake::unfitValueToldInOneLanguage()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, english);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    LineMessages messages;
    TranslatableTexts language;
    // Ties the line's messages to the language object. The texts set below under LineMessages keys
    // must reach the intake through messages, which is the object it is given.
    messages.registerWith(language);
    if (english) {
        using Id = LineMessages::Id;
        // The message is put together from these parts. UnfitInput takes the field name as %1 and
        // the reason as %2, and the reason has the character as its own %1. If one part were left
        // out, that part would stay Dutch in the middle of an English sentence.
        const std::pair<Id, const char *> texts[] = {
            {Id::UnfitCaption, "Invalid input"},
            {Id::UnfitInput, "%1 is not used: it holds %2"},
            {Id::NotInCodePage, "the character \"%1\", which Windows-1252 cannot hold"},
            {Id::FieldOrderNr, "Order number"}};
        for (const auto &[id, t] : texts)
            QVERIFY(language.setText(LineMessages::key(id), QString::fromUtf8(t)));
    }
    OrderIntake intake(m_tables, nullptr);
    intake.setMessages(&messages);
    QStringList told;
    m_prompts.autoAnswer = [&](const PromptService::Open &o) {
        told << o.prompt.caption + u'|' + o.prompt.text;
        return -1;
    };
    // For the "to" row the order number is a fit one, so the TO number is the only value that can
    // be refused.
    intake.setOrderNr(field == "order" ? value : QStringLiteral("0010230394400001"));
    if (field == "to")
        intake.setToNumber(value);
    intake.setConfigCode(QStringLiteral("MXC.DV22"));
    release(intake);
    // Comparing the whole list also checks that the refusal is told once and that no other window
    // follows it.
    QCOMPARE(told, QStringList{caption + u'|' + text});
}

void TestOrderIntake::unfitValuesAreRefused_data()
{
    QTest::addColumn<QString>("field"); // "order", "to", "code"
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("order number with lines of its own") << "order" << "X\r\nTEST RESULT = 1" << true;
    QTest::newRow("order number with a tab") << "order" << "12\t3" << true;
    QTest::newRow("order number in Cyrillic") << "order" << QString::fromUtf8("\u0417\u0430\u043a\u0430\u0437")
                                              << true;
    // The euro sign is in Windows-1252 but not in Latin-1, so this row fails if the check is made
    // against Latin-1.
    QTest::newRow("order number in Windows-1252") << "order" << QString::fromUtf8("M\u00fcller \u20ac5") << false;
    QTest::newRow("TO number with a line break") << "to" << "TO1\n" << true;
    // With the control character the code is eight characters long, the length of a valid one. It
    // must be refused as an unfit value, under that caption, and not as an unknown code.
    QTest::newRow("code with a control character") << "code" << "MXC.DV2\x01" << true;
}

// Puts the value in one field and fit values in the others. A refused value opens the one window
// that tells so and starts nothing, and an accepted one must reach the product unchanged. An unfit
// order number is then also scanned.
void TestOrderIntake::unfitValuesAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    OrderIntake intake(m_tables, nullptr);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    m_answer = "DV T02";
    intake.setOrderNr(field == "order" ? value : QStringLiteral("0010230394400001"));
    if (field == "to")
        intake.setToNumber(value);
    intake.setConfigCode(field == "code" ? value : QStringLiteral("MXC.DV22"));
    release(intake);
    if (!refused) {
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.first().at(0).value<ProductState>().orderNr, value);
        return;
    }
    QCOMPARE(m_asked, QStringList{OrderIntake::kUnfitValueCaption});
    QVERIFY(started.isEmpty());

    // Scanned, it goes no further than the order number: nothing is looked up with it.
    if (field != "order")
        return;
    // A second intake with a database, as the first had none and could not have shown a lookup.
    // The order has no rows, but the test looks at the questions asked, not at the answers.
    FixedOrders db;
    OrderQuery query(db);
    OrderIntake scanning(m_tables, &query);
    scanning.setDatabaseInUse(true);
    scanning.setOrderNr(value);
    scanning.OrderNrKeyUp(OrderIntake::kEnterKey);
    QCoreApplication::processEvents();
    // m_asked still holds the caption from the first intake, so the scan's own refusal makes two.
    QCOMPARE(m_asked.size(), 2);
    QCOMPARE(m_asked.last(), OrderIntake::kUnfitValueCaption);
    QVERIFY(db.asks.isEmpty());
}

void TestOrderIntake::pelmoUnitChoice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("fan");
    // References: prefix (1..4), width (10..12), fan type (13..14), control type (20..21).
    QTest::newRow("control type 02") << "8 ventilatoren 12cm" << true << "120" << "08";
    // The reference chosen here ends in 99, yet the product must get control type 02: with the
    // prefix HVEW the last two characters are not used.
    QTest::newRow("HVEW is always 02") << "4 ventilatoren 8cm" << true << "080" << "04";
    QTest::newRow("control type 03 refused") << "12 ventilatoren 8cm" << false << "" << "";
}

// The chosen entry selects a reference by its position, and the reference is cut into codes by
// character position. A refused unit shows the code error and leaves the page at 0.
void TestOrderIntake::pelmoUnitChoice()
{
    QFETCH(QString, entry);
    QFETCH(bool, starts);
    QFETCH(QString, width);
    QFETCH(QString, fan);
    OrderIntake intake(m_tables, nullptr);
    // The rows use the first, third and fifth entries. For HVEPxxxxx12008xxxxx02, characters 10 to
    // 12 give width 120, 13 and 14 give fan type 08, and 20 and 21 give control type 02.
    intake.setPelmoReferences({"HVEWxxxxx08004xxxxx99", "x", "HVEPxxxxx08012xxxxx03", "x", "HVEPxxxxx12008xxxxx02",
                               "x"});
    intake.setAutoMode(false); // the unit choice shows only without "Auto"
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    m_answer = entry;
    intake.setConfigCode("MXC.PE41");
    release(intake);
    QCOMPARE(m_asked.value(0), OrderIntake::kChoicePe);
    if (starts)
        QTRY_COMPARE(started.size(), 1);
    else
        QVERIFY(started.isEmpty());
    QCOMPARE(intake.view().codeErrorVisible, !starts);
    QCOMPARE(intake.view().page, starts ? int(FamilyPE) : 0);
    if (starts) {
        const ProductState p = started.first().at(0).value<ProductState>();
        QCOMPARE(p.peWidthCode, width);
        QCOMPARE(p.peFanTypeCode, fan);
        QCOMPARE(p.peControlTypeCode, QStringLiteral("02"));
        QCOMPARE(p.label.power, QStringLiteral("30W"));
    }
}

void TestOrderIntake::pelmoReferencesFromTheirFile_data()
{
    QTest::addColumn<QString>("file"); // relative to the samples' ini folder, or written by the test
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("width"); // empty: refused
    QTest::addColumn<QString>("fan");
    QTest::newRow("shipped: 8 fans of 12 cm") << "PELMOUNITS.ini" << "8 ventilatoren 12cm" << "120" << "12";
    // The codes come from the reference in the file, not from the entry's words: "12 ventilatoren
    // 8cm" gives width 160 and fan type 08 in the shipped file.
    QTest::newRow("shipped: 12 fans of 8 cm") << "PELMOUNITS.ini" << "12 ventilatoren 8cm" << "160" << "08";
    QTest::newRow("shipped: 4 fans of 8 cm") << "PELMOUNITS.ini" << "4 ventilatoren 8cm" << "080" << "08";
    // The written file does have this entry, but under [OTHER]. It must count as absent, because
    // only [PELMOUNITS] is read.
    QTest::newRow("entry the file lacks") << "written" << "4 ventilatoren 12cm" << "" << "";
    // The written line has blanks around the equals sign and after the value. They must be
    // dropped, or the character positions would shift: 09907 gives width 099 and fan type 07.
    // kFamilySettings has an EEPROM09907 key for this row.
    QTest::newRow("entry the file has") << "written" << "12 ventilatoren 12cm" << "099" << "07";
    QTest::newRow("no file") << "missing" << "8 ventilatoren 8cm" << "" << "";
}

void TestOrderIntake::pelmoReferencesFromTheirFile()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(QString, width);
    QFETCH(QString, fan);
    // For the "missing" row nothing is created under this name, and the fresh folder from init
    // guarantees that no earlier row left one.
    QString path = m_dir->filePath(OrderIntake::kPelmoUnitsFile);
    if (file == u"written") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[PELMOUNITS]\r\n12 ventilatoren 12cm = HVEPxxxxx09907xxxxx02 \r\n[OTHER]\r\n"
                "4 ventilatoren 12cm=HVEPxxxxx08012xxxxx02\r\n");
    } else if (file != u"missing") {
        path = QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + file;
    }
    const QStringList references = OrderIntake::readPelmoReferences(path);
    // The list has one place per entry, also when the file is missing or lacks entries, because
    // the entry's position is used to find its reference. A shorter list would move the later
    // ones.
    QCOMPARE(references.size(), OrderIntake::pelmoChoiceEntries().size());

    OrderIntake intake(m_tables, nullptr);
    intake.setPelmoReferences(references);
    intake.setAutoMode(false);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    m_answer = entry;
    intake.setConfigCode("MXC.PE41");
    release(intake);
    QCOMPARE(m_asked.value(0), OrderIntake::kChoicePe);
    QCOMPARE(intake.view().codeErrorVisible, width.isEmpty());
    if (width.isEmpty()) {
        QVERIFY(started.isEmpty());
        return;
    }
    QTRY_COMPARE(started.size(), 1);
    const ProductState p = started.first().at(0).value<ProductState>();
    QCOMPARE(p.peWidthCode, width);
    QCOMPARE(p.peFanTypeCode, fan);
    QCOMPARE(p.peControlTypeCode, QStringLiteral("02"));
}

// Modes 10 and 11 give the same four settings. Mode 12 switches all four off, order entry
// included.
void TestOrderIntake::modePresets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("autoMode");
    QTest::addColumn<bool>("enkel");
    QTest::addColumn<bool>("toAuto");
    QTest::addColumn<bool>("orderEntry");
    QTest::newRow("9") << 9 << true << false << true << true;
    QTest::newRow("10") << 10 << false << true << true << true;
    QTest::newRow("11") << 11 << false << true << true << true;
    QTest::newRow("12") << 12 << false << false << false << false;
}

void TestOrderIntake::modePresets()
{
    QFETCH(int, mode);
    QFETCH(bool, autoMode);
    QFETCH(bool, enkel);
    QFETCH(bool, toAuto);
    QFETCH(bool, orderEntry);
    OrderIntake intake(m_tables, nullptr);
    intake.applyOperatingMode(mode);
    QCOMPARE(intake.view().autoMode, autoMode);
    QCOMPARE(intake.view().enkelConfig, enkel);
    QCOMPARE(intake.view().toAuto, toAuto);
    QCOMPARE(intake.view().orderEntryVisible, orderEntry);
}

// In each pair the first product sets label fields that the second would not set itself, such as a
// BMS box, mains supply or the type DEMO. A value left over from it would then show on the second
// label.
void TestOrderIntake::labelFieldsStartFreshForEveryProduct_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("code");
    QTest::newRow("Pelmo after a mains-fed Solen") << "MXC.SO14" << "MXC.PE41";
    QTest::newRow("Pelmo after a mains-fed booster") << "MXC.KV11" << "MXC.PE41";
    QTest::newRow("Mirat after a DV with BMS input") << "MXC.DV71" << "MXC.MI13";
    QTest::newRow("Mirat after a Solen with BMS input") << "MXC.SO72" << "MXC.MI13";
    QTest::newRow("Pelmo after a Pelmo DEMO") << "MXC.PE01" << "MXC.PE41";
    QTest::newRow("DV after a mains-fed Solen") << "MXC.SO14" << "MXC.DV22";
    QTest::newRow("booster after a DV DEMO") << "MXC.DV00" << "MXC.KV11";
}

// Compares the label of a product made alone with the label of the same product made after another
// one on the same intake. They must agree field by field, whatever the correct values are.
void TestOrderIntake::labelFieldsStartFreshForEveryProduct()
{
    QFETCH(QString, before);
    QFETCH(QString, code);
    FixedOrders db;
    fillOrder(db);
    m_answer = OrderIntake::kControlPanelButton;
    // The label fields of each intake as it hands them to the label window.
    const auto labelOf = [&](const QStringList &codes) {
        // Query and intake are new for each call, so the run with one code stands for a line that
        // has just started. Within one call the codes share the intake, which is where leftovers
        // could come from.
        OrderQuery query(db);
        OrderIntake intake(m_tables, &query);
        intake.setOrderNr(kOrder);
        QSignalSpy ready(&intake, &OrderIntake::labelFieldsReady);
        for (const QString &c : codes) {
            intake.setConfigCode(c);
            // Counted before the release, because the signal may already be sent during it.
            // Counted afterwards, the wait below would look for a second signal and run into its
            // limit.
            const qsizetype was = ready.size();
            release(intake);
            // QVERIFY returns without a value and cannot be used in a function that returns a
            // label. On a timeout the label's first field carries a message with the code instead.
            if (!QTest::qWaitFor([&] { return ready.size() > was; }, 5000))
                return ProductLabelFields{QStringLiteral("<no label fields for %1>").arg(c)};
        }
        return ready.last().at(0).value<ProductState>().label;
    };
    const ProductLabelFields alone = labelOf({code});
    // Without this, two labels that were both left empty would compare as equal and the test would
    // prove nothing.
    QVERIFY(!alone.power.isEmpty());
    // The same product after another one has the same label as on a line that just started.
    const ProductLabelFields afterwards = labelOf({before, code});
    QCOMPARE(afterwards.type, alone.type);
    QCOMPARE(afterwards.power, alone.power);
    QCOMPARE(afterwards.supply, alone.supply);
    QCOMPARE(afterwards.sticker230, alone.sticker230);
    QCOMPARE(afterwards.bmsBox, alone.bmsBox);
    QCOMPARE(afterwards.caption, alone.caption);
    QCOMPARE(afterwards.peReference, alone.peReference);
}

// A KV code opens its page and sends its label fields without productStarted, so a receiver that
// waits for a started product would miss the booster's label.
void TestOrderIntake::boosterLabelFieldsAtIntake()
{
    // A booster starts no sequence: its label fields go out at intake or never.
    FixedOrders db;
    fillOrder(db);
    OrderQuery query(db);
    OrderIntake intake(m_tables, &query);
    intake.setOrderNr(kOrder);
    QSignalSpy ready(&intake, &OrderIntake::labelFieldsReady);
    QSignalSpy started(&intake, &OrderIntake::productStarted);
    QSignalSpy pages(&intake, &OrderIntake::pageChosen);
    intake.setConfigCode("MXC.KV11");
    release(intake);
    QTRY_COMPARE(ready.size(), 1);
    const ProductLabelFields label = ready.first().at(0).value<ProductState>().label;
    // The type is the INT_KVB_TYPE answer from fillOrder. The supply and the 230 sticker follow
    // from the same order, which describes a mains-fed unit.
    QCOMPARE(label.type, QStringLiteral("KVB2"));
    QCOMPARE(label.power, QStringLiteral("30W"));
    QCOMPARE(label.supply, QStringLiteral("240Vac"));
    QVERIFY(label.sticker230);
    QVERIFY(started.isEmpty());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().at(0).toInt(), int(FamilyKV));
}

void TestOrderIntake::rescanWhileTheDatabaseIsSlow_data()
{
    // Simulated milliseconds between the two scans. 1900 lies just before the first answer at
    // 2000, and 50 is a scanner reading the same label twice.
    QTest::addColumn<qint64>("rescanAfterMs"); // into the first lookup, which takes 2 s
    QTest::addColumn<QString>("secondOrder");
    QTest::newRow("double scan") << qint64(50) << kOrder;
    QTest::newRow("same order during a slow answer") << qint64(1900) << kOrder;
    QTest::newRow("next order during a slow answer") << qint64(1000) << "0010230394400302";
}

// Scans a second time while the first lookup is still waiting. Only the second scan may lead to a
// product, and its code, type and TO number must belong to the second order.
void TestOrderIntake::rescanWhileTheDatabaseIsSlow()
{
    QFETCH(qint64, rescanAfterMs);
    QFETCH(QString, secondOrder);
    // Time moves only when the test advances this clock, so the two-second answers take no real
    // time and the second scan falls at an exact moment. The clock is declared first and so
    // outlives the query and the intake that wait on it.
    ManualClock clock;
    ScopedClock scoped(&clock);
    FixedOrders db;
    db.delayMs = 2000;
    db.rows[{kOrder, "MXC_BESTELREF"}] = {"MXC.DV22", "VO2026100301"};
    db.rows[{kOrder, "DVN_TYPE"}] = {"T03", "VO2026100301"};
    // The second order has another family and another reference, so data mixed up from the two
    // scans would show in the code, the type or the TO number.
    db.rows[{"0010230394400302", "MXC_BESTELREF"}] = {"MXC.MI13", "VO2026100302"};
    db.rows[{"0010230394400302", "MIR_TYPE"}] = {"02", "VO2026100302"};
    OrderQuery query(db);
    OrderIntake intake(m_tables, &query);
    QSignalSpy started(&intake, &OrderIntake::productStarted);

    intake.setOrderNr(kOrder);
    intake.OrderNrKeyUp(OrderIntake::kEnterKey);
    clock.advance(rescanAfterMs);
    // Confirms that the lookup window is up, and so that the second scan really comes during the
    // first lookup.
    QVERIFY(query.isShown());
    intake.setOrderNr(secondOrder);
    intake.OrderNrKeyUp(OrderIntake::kEnterKey);
    // The first lookup ends without closing the window under the second.
    clock.advanceUntil([&] { return db.asks.size() >= 2; }, 10000, 10);
    // By now the second question has been put. The window belongs to the running lookup, so the
    // end of the first one must not have hidden it.
    QVERIFY(query.isShown());
    // The start needs two answers of two seconds each, one for the code and one for the type. The
    // limit of 30 simulated seconds leaves ample room for that.
    QVERIFY(clock.advanceUntil([&] { return !started.isEmpty(); }, 30000, 10));

    const ProductState p = started.first().at(0).value<ProductState>();
    QCOMPARE(p.orderNr, secondOrder);
    QCOMPARE(p.configCode, secondOrder == kOrder ? QStringLiteral("MXC.DV22") : QStringLiteral("MXC.MI13"));
    QCOMPARE(p.toNumber, secondOrder == kOrder ? QStringLiteral("TO100301") : QStringLiteral("TO100302"));
    QCOMPARE(p.label.type, secondOrder == kOrder ? QStringLiteral("T03") : QStringLiteral("02"));
    // Each scan asked once for its code: no try was spent on the lookup that was still running.
    QCOMPARE(db.asks.count("MXC_BESTELREF"), 2);
    // Runs well past any answer still due. A late result of the first scan would add a second
    // start, and a window left up would show in the last check.
    clock.advance(10000);
    QCOMPARE(started.size(), 1);
    QVERIFY(!query.isShown());
}

// Runs with a QCoreApplication, as the prompts are answered through PromptService and no widget is
// needed. The moc file is included below because the class with Q_OBJECT is declared in this
// source file.
QTEST_GUILESS_MAIN(TestOrderIntake)
#include "tst_orderintake.moc"

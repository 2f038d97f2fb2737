// The settings editor with its page widgets: settings table files (Open, Save, Delete), the default table
// at start-up, the fields' own checks, the +/- buttons while disconnected and the verifier's report.
#include "common/Dialogs.h"
#include "common/Prompts.h"
#include "common/FileListBox.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/SettingsTable.h"
#include "link/LinkSession.h"
#include "support/RecordingMessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

using namespace vc;

namespace {

// A file that can't be opened reads as empty, so a contains() check on a missing file simply
// fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the section header and one key=value line per entry, in ascending index order because
// QMap iterates sorted. Values go in as raw text, so a test can also plant something that is not a
// number.
bool writeTable(const QString &path, const QMap<int, QString> &values)
{
    QByteArray data = "[EEPROMDATA]\r\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        data += settingsTableKey(it.key()).toLatin1() + '=' + it.value().toLatin1() + "\r\n";
    QFile f(path);
    // A short write counts as failure. The QFile closes when it leaves scope, so the table is on
    // disk before the caller opens it.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The tests read the colour of line edits from the Base role, and that of check boxes and markers
// from Window, so pick the helper by widget type.
QColor baseOf(QWidget *w)
{
    return w->palette().color(QPalette::Base);
}
QColor windowOf(QWidget *w)
{
    return w->palette().color(QPalette::Window);
}
// Goes through the same colour table as the fields. fromRgb() gives an opaque colour, which the
// QCOMPAREs against palette colours rely on.
QColor colour(FieldColour c)
{
    return QColor::fromRgb(fieldColourRgb(c));
}

} // namespace

// The tests drive the editor through the page's real buttons and fields, then look at three
// places: the widgets, the image in the session's units[0].eeprom, and what the scripted dialogs
// and the message recorder collected. Tests put values straight into the image or write a table
// file first, so no unit has to be connected.
class TestEepromEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void objectNames();
    void mainWindowsFileList();
    void coloursFromPixels();
    void defaultTableAtStartUp();
    void defaultTableMissingGivesZeros();
    void openFillsFieldsSalmon();
    void openDemoTableSwitchesClampingOff_data();
    void openDemoTableSwitchesClampingOff();
    void badValuesAreReportedOnce_data();
    void badValuesAreReportedOnce();
    void saveNewFile();
    void saveExistingAsksFirst_data();
    void saveExistingAsksFirst();
    void saveNeverOverwritesDefaultTable();
    void saveStopsAtFieldThatIsNotANumber();
    void saveCancelledOnlyRefreshes();
    void deleteAsksFirst();
    void typingAndLeavingAField();
    void checkBoxGoesToImage();
    void markersFollowTheImage();
    void stepWhileDisconnected_data();
    void stepWhileDisconnected();
    void writeWhileDisconnectedOnlyRefills();
    void writeStopsAtFieldThatIsNotANumber();
    void verifyWithEmptyWriteSet();
    void fanPageFollowsTheImage();

private:
    void openFile(const QString &name);

    // These are plain pointers, made anew in init() and deleted in cleanup(). The editor is given
    // the session, both pages and the recorder, so it has to be deleted before them.
    QTemporaryDir *m_dir = nullptr;
    QString m_settings;
    ScriptedDialogs *m_dialogs = nullptr;
    LinkSession *m_link = nullptr;
    KvbSettingsPage *m_page = nullptr;
    FanSettingsPage *m_fan = nullptr;
    EepromEditor *m_editor = nullptr;
    test::RecordingMessages *m_messages = nullptr;
};

// Qt Test runs this before each test function and again before each data row, so tables, image
// values and scripted answers never carry over from one to the next.
void TestEepromEditor::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(QDir(m_dir->path()).mkpath("settings"));
    m_settings = m_dir->filePath("settings");
    m_dialogs = new ScriptedDialogs;
    // From here on questions and file choices take their replies from the answers and fileAnswers
    // queues, and each message is logged in shown. A test must queue its replies before it clicks.
    Dialogs::install(m_dialogs);
    m_link = new LinkSession;
    m_page = new KvbSettingsPage;
    m_fan = new FanSettingsPage;
    m_messages = new test::RecordingMessages;
    m_editor = new EepromEditor(*m_link);
    // This is the folder that loadDefaultTable() reads when it is called without an argument.
    m_editor->setSettingsFolder(m_settings);
    m_editor->attach(m_page, m_fan);
    m_editor->setMessages(m_messages);
}

void TestEepromEditor::cleanup()
{
    delete m_editor;
    delete m_page;
    delete m_fan;
    delete m_link;
    delete m_messages;
    // Uninstalled before the delete, so that Dialogs is not left pointing at a destroyed object.
    Dialogs::install(nullptr);
    delete m_dialogs;
    // Deleting the QTemporaryDir also removes the folder and the tables the test wrote.
    delete m_dir;
}

// Opens a table as an operator would: select it in the list, then press the Open button. The list
// is read again first because tests write their files after init(). A failed check returns from
// this helper alone; the calling test is marked as failed but runs on.
void TestEepromEditor::openFile(const QString &name)
{
    m_editor->refreshFileList();
    QVERIFY2(m_page->settingsFileList()->selectFile(name), qPrintable(name));
    m_page->button("BitBtn14")->click();
}

// Other code finds these widgets by name, so a renamed one would go unnoticed when compiling.
// Missing names are collected first, so that one failure lists them all.
void TestEepromEditor::objectNames()
{
    QStringList missing;
    for (const KvbField &f : kvbFields())
        if (!m_page->findChild<QWidget *>(f.name))
            missing << f.name;
    for (const char *name :
         {"KVBEEPromSettings", "ParentPanelEEPromSettings", "eepKVBMinWaterTemperature", "eepKVBSetpointTemperature",
          "BitBtn6", "BitBtn11", "BitBtn9", "BitBtn10", "ReadEEPromFromKVB", "WriteAndCompareKVBRRProm",
          "btnReadEEPromSettingsPCS", "WriteEEPromToKVB", "CompareReadEEPRomDataWithWrittenData", "SendCommand",
          "EepromDataToProgramFields", "PCFieldsToEEPROM", "CheckKVBGetallen", "SettingsFileListBoxKVB", "BitBtn14",
          "BitBtn15", "BitBtn16", "dspSelectedKVBFans", "CompareWithUnit", "EepromCompareWindow", "CompareCount",
          "CompareTable", "WriteChangesOnly"})
        if (!m_page->findChild<QWidget *>(name))
            missing << name;
    for (int n = 1; n <= 18; ++n)
        if (!m_fan->findChild<QLineEdit *>(QString("FSP%1").arg(n)))
            missing << QString("FSP%1").arg(n);
    for (const char *name : {"KVBFSPH1", "KVBFSPC1", "KVBFSPH11", "KVBFSPH12", "KVBFSPH13", "btnReadEEPromSettings"})
        if (!m_fan->findChild<QWidget *>(name))
            missing << name;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));

    // Only the page's data controls carry the "eep" prefix (colouring goes by it).
    QStringList extra;
    // Names that start with eepKVB are let through because the two markers are called that.
    for (QWidget *w : m_page->panel()->findChildren<QWidget *>())
        if (w->objectName().startsWith("eep") && !findKvbField(w->objectName())
            && !w->objectName().startsWith("eepKVB"))
            extra << w->objectName();
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(", ")));
    QCOMPARE(m_page->button("BitBtn6")->property("Tag").toInt(), 2006);
    QCOMPARE(m_page->button("BitBtn10")->property("Tag").toInt(), 1098);
    QCOMPARE(m_page->captionText(), QString("KVB eeprom settings : "));
    // No table has been loaded and no page check has run, so the 80 stands. In
    // defaultTableAtStartUp the same 80 comes out as 70.
    QCOMPARE(m_page->edit("eepMinFanspeedKVBFan")->text(), QString("80"));
}

void TestEepromEditor::mainWindowsFileList()
{
    // The main window's "Settings" group: its own list in a box layout.
    QWidget window;
    auto *group = new QWidget(&window);
    auto *layout = new QVBoxLayout(group);
    auto *list = new FileListBox(group);
    list->setObjectName("SettingsFileListBoxKVB");
    layout->addWidget(list);
    // The page gives up its own list and moves its file buttons into the group that holds the new
    // one. The checks below show this: one list in the window, none left in the page, and the Open
    // button two levels below the group.
    m_page->useFileList(list);
    QCOMPARE(window.findChildren<FileListBox *>().size(), 1);
    QCOMPARE(m_page->findChildren<FileListBox *>().size(), 0);
    QCOMPARE(m_page->button("BitBtn14")->parentWidget()->parentWidget(), group);
    // The mask is upper case, yet mine.dbi is found further down, so the match has to ignore case.
    QCOMPARE(list->mask(), QString("*.DBI"));

    // Called with a folder, this also points the list at that folder. There is no default table in
    // it, so the image starts from zeros.
    m_editor->loadDefaultTable(m_settings);
    QCOMPARE(list->directory(), m_settings);
    QVERIFY(writeTable(m_settings + "/mine.dbi", {{132, "0030.0"}}));
    m_editor->refreshFileList();
    QVERIFY(list->selectFile("mine.dbi"));
    m_page->button("BitBtn14")->click();
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("30"));

    // A later list in a panel without a box layout: the page takes it, the buttons stay where they are.
    QWidget other;
    auto *second = new FileListBox(&other);
    m_page->useFileList(second);
    QCOMPARE(m_page->settingsFileList(), second);
    QCOMPARE(m_page->button("BitBtn14")->parentWidget()->parentWidget(), group);
}

// The colour comes in as a pixel value and has to be turned back into a FieldColour. The checks
// read the editor's own page record instead of the widget's palette.
void TestEepromEditor::coloursFromPixels()
{
    m_editor->SetKVBFieldsToColor(QColor(255, 128, 128));
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::LightRed);
    m_editor->SetKVBFieldsToColor(QColor(1, 2, 3)); // not a state colour: ignored
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::LightRed);
    m_editor->SetKVBFieldsToColor(QColor(Qt::white));
    QCOMPARE(m_editor->page().edits.value("eepSPT1").colour, FieldColour::White);
}

void TestEepromEditor::defaultTableAtStartUp()
{
    // 999 belongs to no field checked here; it shows that the load covers the image and not just
    // what the page displays.
    QVERIFY(writeTable(m_settings + "/StandardTabel.dbi", {{8, "0030.0"}, {100, "0080.0"}, {84, "0015.0"}, {999, "0007.0"}}));
    m_editor->loadDefaultTable();

    const DeviceState &s = m_link->state();
    // Samples of the units that receive the table, with both ends, 0 and 128. Unit 129, just past
    // the end, and unit 254 must stay at zero.
    for (int u : {0, 1, 64, 128}) {
        QCOMPARE(s.units[u].eeprom[8], 30.0f);
        QCOMPARE(s.units[u].eeprom[999], 7.0f);
    }
    QCOMPARE(s.units[129].eeprom[8], 0.0f);
    QCOMPARE(s.units[254].eeprom[999], 0.0f);

    QCOMPARE(m_page->edit("eepHotWaterT1")->text(), QString("30"));
    // This field is kept in tenths: the 15 at index 84 is shown as 1.5.
    QCOMPARE(m_page->edit("eepDeadBandTR")->text(), QString("1.5"));
    // The page check after the refill clamps the minimum fan speed; the fields end up white.
    QCOMPARE(m_page->edit("eepMinFanspeedKVBFan")->text(), QString("70"));
    QCOMPARE(baseOf(m_page->edit("eepMinFanspeedKVBFan")), colour(FieldColour::White));
    QCOMPARE(baseOf(m_page->edit("eepSPT1")), colour(FieldColour::White));
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestEepromEditor::defaultTableMissingGivesZeros()
{
    // Planted so that the zero below proves the image was cleared and not merely left alone.
    m_link->state().units[5].eeprom[10] = 44;
    m_editor->loadDefaultTable();
    QCOMPARE(m_link->state().units[5].eeprom[10], 0.0f);
    QVERIFY(m_dialogs->shown.isEmpty());
    // Zeros are out of range for most fields: the page check puts in the minimums.
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("5"));
}

// Covers the three ways a value reaches the page: 132 as a whole number (30), 78 in tenths (20
// becomes 2.0) and 139 as a check box (1 is checked).
void TestEepromEditor::openFillsFieldsSalmon()
{
    QVERIFY(writeTable(m_settings + "/mine.dbi", {{132, "0030.0"}, {139, "0001.0"}, {78, "0020.0"}}));
    openFile("mine.dbi");
    QCOMPARE(m_link->state().units[0].eeprom[132], 30.0f);
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("30"));
    QCOMPARE(m_page->edit("eepTDeadBandWater")->text(), QString("2.0"));
    QVERIFY(m_page->checkBox("eepHeatPumpModeActivated")->isChecked());
    QVERIFY(!m_editor->demoTableLoaded());
    // After an Open the edits turn salmon, whereas the start-up load leaves them white. Check
    // boxes stay white in both cases.
    for (const KvbField &f : kvbFields()) {
        if (f.kind == KvbFieldKind::CheckBox)
            QCOMPARE(windowOf(m_page->checkBox(f.name)), colour(FieldColour::White));
        else
            QCOMPARE(baseOf(m_page->edit(f.name)), colour(FieldColour::Salmon));
    }
    QCOMPARE(windowOf(m_page->marker("eepKVBSetpointTemperature")), colour(FieldColour::Salmon));
}

// Both spellings must count as the demo table, also where file names are case-sensitive.
void TestEepromEditor::openDemoTableSwitchesClampingOff_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << "DEMO.DBI";
    QTest::newRow("lower case") << "demo.dbi";
}

// 99 is above the setpoint maximum of 45. The demo table keeps it, and keeps 80 for the fan speed
// that is otherwise cut to 70. Opening another table must switch clamping back on, and there the
// same 99 becomes 45.
void TestEepromEditor::openDemoTableSwitchesClampingOff()
{
    QFETCH(QString, name);
    QVERIFY(writeTable(m_settings + "/" + name, {{132, "0099.0"}, {100, "0080.0"}}));
    QVERIFY(writeTable(m_settings + "/other.dbi", {{132, "0099.0"}}));
    openFile(name);
    QVERIFY(m_editor->demoTableLoaded());
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("99"));
    QCOMPARE(m_page->edit("eepMinFanspeedKVBFan")->text(), QString("80"));
    // Called directly in place of a real focus change: leaving the field must not clamp either
    // while the demo table is loaded.
    m_editor->fieldExit("eepSPT1");
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("99"));

    openFile("other.dbi");
    QVERIFY(!m_editor->demoTableLoaded());
    QCOMPARE(m_page->edit("eepSPT1")->text(), QString("45"));
}

// A table with values that are no numbers: one message that names the file and the keys, however many
// there are; the other values load, the bad ones keep what the image held.
void TestEepromEditor::badValuesAreReportedOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("badCount");
    QTest::addColumn<QString>("keys");
    QTest::newRow("open, two keys") << "bad.dbi" << 2 << "003, 004";
    // Indices 3 to 999 are bad, which makes 997. The message names the first 20 and counts the
    // rest: 997 - 20 = 977.
    QTest::newRow("default table at start-up, every key")
        << "StandardTabel.dbi" << 997 << "003, 004, 005, 006, 007, 008, 009, 010, 011, 012, 013, 014, 015, 016, "
                                         "017, 018, 019, 020, 021, 022 and 977 more";
}
void TestEepromEditor::badValuesAreReportedOnce()
{
    QFETCH(QString, file);
    QFETCH(int, badCount);
    QFETCH(QString, keys);
    QMap<int, QString> values{{0, "0005.0"}, {1, "0006.0"}, {2, "0007.0"}};
    // Odd indices get a letter and even ones a decimal comma, which must be refused as well and
    // not be read as 1.
    for (int i = 3; i < 3 + badCount; ++i)
        values.insert(i, i % 2 ? "x" : "1,0");
    QVERIFY(writeTable(m_settings + "/" + file, values));
    // Index 3 is bad in both rows, so this 17 must survive the load, while the valid 7 at index 2
    // replaces what was there.
    m_link->state().units[0].eeprom[3] = 17;
    // The default table takes the start-up path and other files go through the list and the Open
    // button; both must give the same message.
    if (file == QLatin1String(kDefaultTableName))
        m_editor->loadDefaultTable();
    else
        openFile(file);
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].caption, QString("Attention"));
    QCOMPARE(m_dialogs->shown[0].text, "Error opening file\n" + QDir::toNativeSeparators(m_settings + "/" + file)
                                           + "\nValues that are not numbers (kept as they were): " + keys);
    QCOMPARE(m_link->state().units[0].eeprom[3], 17.0f);
    QCOMPARE(m_link->state().units[0].eeprom[2], 7.0f);
}

void TestEepromEditor::saveNewFile()
{
    m_page->edit("eepSPT2")->setText("24");
    // setText() does not emit textEdited(), which Qt sends for user input alone, so the test emits
    // it by hand to make the editor take the text as typed.
    Q_EMIT m_page->edit("eepSPT2")->textEdited("24");
    // The name is given without an extension; the save has to add .dbi.
    m_dialogs->fileAnswers << m_settings + "/fresh";
    m_page->button("BitBtn15")->click();
    const QByteArray data = readAll(m_settings + "/fresh.dbi");
    // Values are written with four digits and one decimal, so 24 becomes 0024.0. The line break in
    // front makes sure the whole key is matched. Index 1000 was never set, yet it is written too.
    QVERIFY(data.contains("\r\n133=0024.0\r\n"));
    QVERIFY(data.contains("\r\n1000=0000.0\r\n"));
    QVERIFY(m_page->settingsFileList()->fileNames().contains("fresh.dbi"));
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestEepromEditor::saveExistingAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes") << int(Dialogs::Yes) << true;
    QTest::newRow("no") << int(Dialogs::No) << false;
}

// The old file holds key 1 alone, so finding key 1000 afterwards tells whether it was overwritten.
void TestEepromEditor::saveExistingAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    const QString path = m_settings + "/old.dbi";
    QVERIFY(writeTable(path, {{1, "0001.0"}}));
    m_dialogs->fileAnswers << path;
    m_dialogs->answers << Dialogs::Button(answer);
    m_page->button("BitBtn15")->click();
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].caption, QString("Caution!"));
    QCOMPARE(m_dialogs->shown[0].text, QString("Filename already exist! Do you want to overwrite?"));
    QCOMPARE(readAll(path).contains("1000=0000.0"), written);
}

// No answer is queued because no question may be asked: the name is refused outright, and the file
// must stay the same byte for byte.
void TestEepromEditor::saveNeverOverwritesDefaultTable()
{
    const QString path = m_settings + "/StandardTabel.dbi";
    QVERIFY(writeTable(path, {{1, "0001.0"}}));
    const QByteArray before = readAll(path);
    m_dialogs->fileAnswers << path;
    m_page->button("BitBtn15")->click();
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].caption, QString("Error!"));
    QCOMPARE(m_dialogs->shown[0].text,
             QString("Filename StandardTabel.dbi is the default table! Please use a different filename!!!"));
    QCOMPARE(readAll(path), before);
}

// One good edit (30 in eepSPT1) is paired with a bad one (2x in eepSPT3). The 20 at index 132 must
// remain, so all fields have to be checked before the first goes into the image; otherwise a
// refused save would leave it half updated.
void TestEepromEditor::saveStopsAtFieldThatIsNotANumber()
{
    m_link->state().units[0].eeprom[132] = 20;
    m_page->edit("eepSPT3")->setText("2x");
    Q_EMIT m_page->edit("eepSPT3")->textEdited("2x");
    m_page->edit("eepSPT1")->setText("30");
    Q_EMIT m_page->edit("eepSPT1")->textEdited("30");
    m_dialogs->fileAnswers << m_settings + "/never.dbi";
    m_page->button("BitBtn15")->click();
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY(m_dialogs->shown[0].text.contains("eepSPT3"));
    QVERIFY(m_dialogs->shown[0].text.contains("2x"));
    QVERIFY(!QFile::exists(m_settings + "/never.dbi"));
    QCOMPARE(m_link->state().units[0].eeprom[132], 20.0f); // the image is untouched
}

// With no file name queued, the file dialog counts as cancelled. The table was written after the
// list was last read, so seeing it in the list proves the refresh, and the folder listing proves
// that nothing was saved.
void TestEepromEditor::saveCancelledOnlyRefreshes()
{
    QVERIFY(writeTable(m_settings + "/appeared.dbi", {}));
    m_page->button("BitBtn15")->click();
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(m_page->settingsFileList()->fileNames(), QStringList{"appeared.dbi"});
    QCOMPARE(QDir(m_settings).entryList(QDir::Files), QStringList{"appeared.dbi"});
}

void TestEepromEditor::deleteAsksFirst()
{
    QVERIFY(writeTable(m_settings + "/a.dbi", {}));
    m_editor->refreshFileList();
    QVERIFY(m_page->settingsFileList()->selectFile("a.dbi"));
    m_dialogs->answers << Dialogs::No;
    m_page->button("BitBtn16")->click();
    QVERIFY(QFile::exists(m_settings + "/a.dbi"));
    QCOMPARE(m_dialogs->shown.last().text, QString("Delete File?"));
    QCOMPARE(m_dialogs->shown.last().caption, QString("Attention"));
    m_dialogs->answers << Dialogs::Yes;
    // The file is not selected again: answering No must leave the selection as it was.
    m_page->button("BitBtn16")->click();
    QVERIFY(!QFile::exists(m_settings + "/a.dbi"));
    QVERIFY(m_page->settingsFileList()->fileNames().isEmpty());
    // Nothing selected: nothing to delete, no harm.
    m_dialogs->answers << Dialogs::Yes;
    m_page->button("BitBtn16")->click();
    // An empty name joined to the folder gives the folder itself, hence the check that it still
    // exists.
    QVERIFY(QDir(m_settings).exists());
}

void TestEepromEditor::typingAndLeavingAField()
{
    m_page->show();
    // Keyboard focus needs a window that is really on screen; without it, moving the focus would
    // not trigger the exit check below.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QLineEdit *spt3 = m_page->edit("eepSPT3");
    spt3->setFocus(Qt::OtherFocusReason);
    // The typed digits must replace the old text. Added to it, they would run into the
    // two-character limit.
    spt3->selectAll();
    QTest::keyClicks(spt3, "50");
    QCOMPARE(spt3->text(), QString("50"));
    QCOMPARE(baseOf(spt3), colour(FieldColour::Salmon));
    // A third character is refused: class 101 allows two.
    QTest::keyClicks(spt3, "1");
    QCOMPARE(spt3->text(), QString("50"));
    QCOMPARE(spt3->toolTip(), QString("Minimum value = 5\nMaximum value = 45"));

    // Moving the focus on runs the exit check of the field being left: 50 is above the maximum of
    // 45, so it becomes 45 and turns yellow. The editor's page record has to follow the widget.
    m_page->edit("eepSPT4")->setFocus(Qt::TabFocusReason);
    QCOMPARE(spt3->text(), QString("45"));
    QCOMPARE(baseOf(spt3), colour(FieldColour::Yellow));
    QCOMPARE(m_editor->page().edits.value("eepSPT3").text, QString("45"));

    // A longer text put in by the program is shown in full.
    m_link->state().units[0].eeprom[84] = 123;
    // 123 in tenths would be 12.3. The refill brings it into the field's range, so it shows 5.0.
    m_editor->EepromDataToProgramFieldsClick();
    QCOMPARE(m_page->edit("eepDeadBandTR")->text(), QString("5.0"));
}

void TestEepromEditor::checkBoxGoesToImage()
{
    // A click changes the page; the image follows when PCFieldsToEEPROMClick() copies the fields
    // over. Doing it twice covers both setting and clearing index 140.
    m_page->checkBox("eepBlowResidualHeat")->click();
    QVERIFY(m_editor->PCFieldsToEEPROMClick());
    QCOMPARE(m_link->state().units[0].eeprom[140], 1.0f);
    m_page->checkBox("eepBlowResidualHeat")->click();
    QVERIFY(m_editor->PCFieldsToEEPROMClick());
    QCOMPARE(m_link->state().units[0].eeprom[140], 0.0f);
}

void TestEepromEditor::markersFollowTheImage()
{
    // Taken by reference, so the assignments below change the session's own image. A copy would
    // leave the markers where they were.
    auto &img = m_link->state().units[0].eeprom;
    img[6] = 8;
    img[98] = 3;
    m_editor->EepromDataToProgramFieldsClick();
    // The value picks the field by its number, and the marker sits 3 pixels to the left of it: 8
    // at index 6 goes to eepHotWaterT8, 3 at index 98 to eepSPT3.
    QCOMPARE(m_page->marker("eepKVBMinWaterTemperature")->x(), m_page->edit("eepHotWaterT8")->x() - 3);
    QCOMPARE(m_page->marker("eepKVBSetpointTemperature")->x(), m_page->edit("eepSPT3")->x() - 3);
    // A half rounds up: 2.5 selects field 3, not 2.
    img[98] = 2.5f;
    m_editor->EepromDataToProgramFieldsClick();
    QCOMPARE(m_page->marker("eepKVBSetpointTemperature")->x(), m_page->edit("eepSPT3")->x() - 3);
}

// The rows show the limits: the setpoint number stays within 1 to 7 and the water number stops at
// 8. Stepping down from 0, which is below the range, gives 1.
void TestEepromEditor::stepWhileDisconnected_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("after");
    QTest::addColumn<QString>("markerField");
    QTest::newRow("setpoint down at 1") << "BitBtn10" << 98 << 1.0f << 1.0f << "eepSPT1";
    QTest::newRow("setpoint down from 0") << "BitBtn10" << 98 << 0.0f << 1.0f << "eepSPT1";
    QTest::newRow("setpoint up at 6") << "BitBtn9" << 98 << 6.0f << 7.0f << "eepSPT7";
    QTest::newRow("setpoint up at 7") << "BitBtn9" << 98 << 7.0f << 7.0f << "eepSPT7";
    QTest::newRow("water up at 8") << "BitBtn6" << 6 << 8.0f << 8.0f << "eepHotWaterT8";
    QTest::newRow("water up at 3") << "BitBtn6" << 6 << 3.0f << 4.0f << "eepHotWaterT4";
    QTest::newRow("water down at 5") << "BitBtn11" << 6 << 5.0f << 4.0f << "eepHotWaterT4";
}

// Without a connection the buttons change the image directly and move the marker at once. No
// transfer may start, so there is no command, no message window and no busy state.
void TestEepromEditor::stepWhileDisconnected()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(float, before);
    QFETCH(float, after);
    QFETCH(QString, markerField);
    // A count of zero is what makes the session disconnected; writeStopsAtFieldThatIsNotANumber
    // sets 10 to get past that.
    m_link->state().aliveCount = 0;
    m_link->state().units[0].eeprom[index] = before;
    m_page->button(button)->click();
    QCOMPARE(m_link->state().units[0].eeprom[index], after);
    const QString marker = index == 98 ? "eepKVBSetpointTemperature" : "eepKVBMinWaterTemperature";
    QCOMPARE(m_page->marker(marker)->x(), m_page->edit(markerField)->x() - 3);
    QCOMPARE(windowOf(m_page->marker(marker)), colour(FieldColour::Salmon));
    QVERIFY(m_editor->lastCommand().isEmpty()); // nothing sent
    QVERIFY(!m_messages->shown);
    QVERIFY(!m_editor->isBusy());
}

// The image holds 22 and the page 30. While disconnected, Write refills the page from the image
// and does not copy the page into it, so both end at 22. The checks follow the click directly, so
// this path has to finish within it.
void TestEepromEditor::writeWhileDisconnectedOnlyRefills()
{
    m_link->state().aliveCount = 0;
    m_link->state().units[0].eeprom[133] = 22;
    m_page->edit("eepSPT2")->setText("30");
    Q_EMIT m_page->edit("eepSPT2")->textEdited("30");
    m_page->button("WriteEEPromToKVB")->click();
    QCOMPARE(m_page->edit("eepSPT2")->text(), QString("22")); // unsaved edit discarded
    QCOMPARE(m_link->state().units[0].eeprom[133], 22.0f);
    QVERIFY(m_editor->lastCommand().isEmpty());
    QVERIFY(!m_editor->isBusy());
}

void TestEepromEditor::writeStopsAtFieldThatIsNotANumber()
{
    // Asked from inside the transfer: through the operator prompts, not a modal box.
    PromptService prompts;
    PromptService::install(&prompts);
    QStringList asked;
    // Logs the question and answers it at once with 0, so the transfer doesn't wait for an
    // operator.
    prompts.autoAnswer = [&](const PromptService::Open &o) {
        asked << o.prompt.text;
        return 0;
    };
    m_link->state().aliveCount = 10;
    m_link->state().units[0].paramPresent[0] = 1;
    // An empty field counts as not a number too.
    m_page->edit("eepBoostTime")->setText("");
    Q_EMIT m_page->edit("eepBoostTime")->textEdited("");
    m_page->button("WriteAndCompareKVBRRProm")->click();
    QCoreApplication::processEvents();
    // Uninstalled before the first check: a failing QCOMPARE returns immediately and would leave
    // the service pointing at a local object that is gone.
    PromptService::install(nullptr);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains("eepBoostTime"));
    QVERIFY(m_dialogs->shown.isEmpty());
    QVERIFY(m_editor->lastCommand().isEmpty());
    QVERIFY(!m_messages->shown);
    // Stopping early must still end the busy state and leave the communication switch on.
    QVERIFY(!m_editor->isBusy());
    QVERIFY(m_link->communicationSwitch());
}

// Nothing has been written, so there is nothing to compare and no mismatch to find: the verdict is
// OK, without lines for single addresses. It comes fourth, after three blank lines.
void TestEepromEditor::verifyWithEmptyWriteSet()
{
    m_page->button("CompareReadEEPRomDataWithWrittenData")->click();
    QCOMPARE(m_messages->lines, (QStringList{" ", " ", " ", "EEPROM WRITE OK", " ",
                                             "Waiting for command completion ..."}));
    QCOMPARE(m_messages->colour, TransferMessages::Colour::Lime);
    QVERIFY(m_messages->shown);
    QCOMPARE(baseOf(m_page->edit("eepSPT1")), colour(FieldColour::LightGreen));
}

// Field n shows index n + 15: 16 goes to field 1 and 33 to field 18. Indices 34 and 35 place the
// labels by field number: 1 puts label 0 above field 1, and 3 puts label 1 two steps further, 110
// pixels or 55 a step.
void TestEepromEditor::fanPageFollowsTheImage()
{
    auto &img = m_link->state().units[0].eeprom;
    img[16] = 40;
    img[17] = 45;
    img[33] = 99;
    img[34] = 1;
    img[35] = 3;
    m_editor->EepromDataToProgramFieldsClick();
    QCOMPARE(m_fan->field(1)->text(), QString("40"));
    QCOMPARE(m_fan->field(18)->text(), QString("99"));
    QCOMPARE(m_fan->label(0)->text(), QString("45"));
    QCOMPARE(m_fan->label(0)->x(), m_fan->field(1)->x());
    QCOMPARE(m_fan->label(1)->x(), m_fan->field(1)->x() + 110);
}

// The test class is declared in this .cpp, so its moc output must be included here, after the
// class; without it the meta-object is missing when linking.
QTEST_MAIN(TestEepromEditor)
#include "tst_eepromeditor.moc"

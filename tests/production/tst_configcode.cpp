// Configuration codes: the grammar, and the code generator's lists on the shipped device-type file.

#include "production/core/CodeGenerator.h"
#include "production/core/ConfigCode.h"
#include "production/core/DeviceTypeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;

// Each test runs once per row of the function with the same name plus _data. Together they go from
// the code's text, through the meaning of its last digit, to the generator that builds a code from
// choices in lists.
class TestConfigCode : public QObject
{
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void submodeDigit_data();
    void submodeDigit();
    void generatorLists_data();
    void generatorLists();
    void generatorRefusesCodeThatDoesNotExist();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test.
    CodeTables sampleTables();
};

void TestConfigCode::grammar_data()
{
    // Only valid rows use the last four columns; the refused rows fill them with zeros that are
    // never compared.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("mode");    // digit value
    QTest::addColumn<int>("modeNumber");
    QTest::addColumn<int>("submode");

    // Read as family DV, mode digit 2 and submode digit 2, after the fixed prefix "MXC.".
    QTest::newRow("design placeholder") << "MXC.DV22" << true << int(FamilyDV) << 2 << 2 << 2;
    // The mode is a single hexadecimal digit, so A stands for 10 and the code keeps its eight
    // characters.
    QTest::newRow("mode A is ten") << "MXC.DVA4" << true << int(FamilyDV) << 10 << 10 << 4;
    QTest::newRow("mode F is fifteen") << "MXC.PEF6" << true << int(FamilyPE) << 15 << 15 << 6;
    // The one row where the digit and the mode number differ: digit 0 runs as mode 1, while the
    // text must still come back with its 0.
    QTest::newRow("demo mode runs as mode 1") << "MXC.SO00" << true << int(FamilySO) << 0 << 1 << 0;
    QTest::newRow("booster") << "MXC.KV84" << true << int(FamilyKV) << 8 << 8 << 4;
    // From here on each row breaks the grammar in one way: letter case, blanks, length, a digit
    // out of range, family or prefix. Nothing is trimmed or converted to upper case first.
    QTest::newRow("lower case") << "mxc.dv22" << false << 0 << 0 << 0 << 0;
    QTest::newRow("lower-case family") << "MXC.dv22" << false << 0 << 0 << 0 << 0;
    QTest::newRow("lower-case mode letter") << "MXC.DVa4" << false << 0 << 0 << 0 << 0;
    QTest::newRow("trailing blank") << "MXC.DV22 " << false << 0 << 0 << 0 << 0;
    QTest::newRow("leading blank") << " MXC.DV22" << false << 0 << 0 << 0 << 0;
    QTest::newRow("seven characters") << "MXC.DV2" << false << 0 << 0 << 0 << 0;
    // Mode 10 written in decimal makes nine characters; the valid spelling is the one with A.
    QTest::newRow("decimal mode") << "MXC.DV104" << false << 0 << 0 << 0 << 0;
    QTest::newRow("submode 7") << "MXC.DV27" << false << 0 << 0 << 0 << 0;
    QTest::newRow("mode G") << "MXC.DVG1" << false << 0 << 0 << 0 << 0;
    QTest::newRow("unknown family") << "MXC.XX11" << false << 0 << 0 << 0 << 0;
    QTest::newRow("other prefix") << "MXD.DV22" << false << 0 << 0 << 0 << 0;
}

void TestConfigCode::grammar()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<ConfigCode> code = ConfigCode::parse(text);
    // Compared before the code is read, because an empty optional must not be dereferenced below.
    QCOMPARE(code.has_value(), valid);
    if (!valid)
        return;
    QFETCH(int, family);
    QFETCH(int, mode);
    QFETCH(int, modeNumber);
    QFETCH(int, submode);
    QCOMPARE(code->family().index, family);
    QCOMPARE(code->modeDigitValue(), mode);
    QCOMPARE(code->modeNumber(), modeNumber);
    QCOMPARE(code->submodeDigitValue(), submode);
    // Parsing loses nothing: the text is given back exactly as it was read.
    QCOMPARE(code->text(), text);
    // The file's keys carry the mode in decimal while the code carries one hexadecimal digit.
    QCOMPARE(devicetype::configNameKey(mode, submode), QStringLiteral("CONFIGNAME%1_%2").arg(mode).arg(submode));
}

void TestConfigCode::submodeDigit_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QChar>("digit");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<int>("value");

    // The digit carries two facts. 1 to 3 mean no control panel and are the submode itself; 4 to 6
    // mean a panel is fitted and the submode is the digit less 3, so 6 is submode 3 with a panel.
    QTest::newRow("1 without panel") << int(FamilyDV) << QChar('1') << true << false << 1;
    QTest::newRow("3 without panel") << int(FamilyMI) << QChar('3') << true << false << 3;
    QTest::newRow("4 is panel 1") << int(FamilySO) << QChar('4') << true << true << 1;
    QTest::newRow("6 is panel 3") << int(FamilyNV) << QChar('6') << true << true << 3;
    // Digit 0 leaves both facts to the family: SO gets a panel and submode 2, DV and NV no panel
    // and submode 1, PE a panel and submode 1.
    QTest::newRow("SO default") << int(FamilySO) << QChar('0') << true << true << 2;
    QTest::newRow("DV default") << int(FamilyDV) << QChar('0') << true << false << 1;
    QTest::newRow("NV default") << int(FamilyNV) << QChar('0') << true << false << 1;
    QTest::newRow("PE default") << int(FamilyPE) << QChar('0') << true << true << 1;
    QTest::newRow("7 is not a submode") << int(FamilyDV) << QChar('7') << false << false << 0;
}

void TestConfigCode::submodeDigit()
{
    QFETCH(int, family);
    QFETCH(QChar, digit);
    QFETCH(bool, known);
    const std::optional<SubmodeSetting> s = submodeSetting(family, digit);
    // An unknown digit gives an empty result and not a default, so the caller can tell it from
    // digit 0.
    QCOMPARE(s.has_value(), known);
    if (!known)
        return;
    QFETCH(bool, panel);
    QFETCH(int, value);
    QCOMPARE(s->controlPanelFitted, panel);
    QCOMPARE(s->submodeValue, value);
}

CodeTables TestConfigCode::sampleTables()
{
    CodeTables tables;
    // The folder macro must be a quoted string set by the build, as it is joined to the path at
    // compile time.
    const DeviceTypeFile file(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/Toestellen.ini"));
    const CodeTables::LoadResult r = tables.load(file);
    if (!r.ok)
        qFatal("sample device-type file: %s", qPrintable(r.error));
    return tables;
}

void TestConfigCode::generatorLists_data()
{
    // modeRow and submodeRow are positions in the lists, counted from 0, and not the digits of the
    // code. bediening says whether the row chooses a control panel.
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("panelChoice");
    QTest::addColumn<QStringList>("modeItems");
    QTest::addColumn<bool>("bediening");
    QTest::addColumn<int>("modeRow");
    QTest::addColumn<QStringList>("submodeItems");
    QTest::addColumn<int>("submodeRow");
    QTest::addColumn<QString>("code");

    // The character before the colon is the mode digit that ends up in the code: "B : AUTO MODE"
    // leads to MXC.MIB3. SO, DV, MI and NV share this list.
    const QStringList fourModes{"1 : AAN/UIT", "2 : AAN/UIT", "7 : 0-10V input (BMS)", "B : AUTO MODE"};
    // Submode 2 is absent here, so row 1 is "3 : Speed 1,2 Analog in" and the code ends in 3. A
    // digit taken from the row's position would give 2.
    QTest::newRow("SO mode 1 without panel")
        << int(FamilySO) << "SOLEN" << true << fourModes << false << 0
        << QStringList{"1 : Speed 1", "3 : Speed 1,2 Analog in"} << 1 << "MXC.SO13";
    // With a panel the list still counts from 1, but the code's digit is 3 higher: "1 : H 3 speed"
    // gives 4, hence MXC.SO14.
    QTest::newRow("SO mode 1 with panel: first entry is digit 4")
        << int(FamilySO) << "SOLEN" << true << fourModes << true << 0
        << QStringList{"1 : H 3 speed", "2 : H/C Manueel, H3 C3 speed", "3 : H/C Via 0-10V in, H3 C3 speed"} << 0
        << "MXC.SO14";
    QTest::newRow("DV mode 2") << int(FamilyDV) << "Duvan" << false << fourModes << false << 1
                               << QStringList{"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in"} << 1
                               << "MXC.DV22";
    QTest::newRow("MI mode B") << int(FamilyMI) << "MIRAT" << false << fourModes << false << 3
                               << QStringList{"1 : AUTO HEATING", "3 : AUTO H / SBY / C"} << 1 << "MXC.MIB3";
    // Row 2 of the modes is 7, and submode 3 with a panel becomes digit 6: MXC.NV76.
    QTest::newRow("NV mode 7 with panel")
        << int(FamilyNV) << "Nirvel DV" << true << fourModes << true << 2
        << QStringList{"1 : H 3 speed via Analog in 0-10V", "2 : H/C Manueel / AUTO, H3 C3 speed via Analog in 0-10V",
                       "3 : H/C AUTO, H3 STBY C3 speed via Analog in 0-10V"}
        << 2 << "MXC.NV76";
    // PE has its own two modes, so row 1 is C here. Submode 3 with a panel again becomes 6.
    QTest::newRow("PE mode C with panel")
        << int(FamilyPE) << "PELMO" << true << QStringList{"4 : AAN/UIT", "C : AUTO MODE"} << true << 1
        << QStringList{"1 : AUTO HEATING", "3 : AUTO H / SBY / C"} << 1 << "MXC.PEC6";
    QTest::newRow("PE mode 4 without panel")
        << int(FamilyPE) << "PELMO" << true << QStringList{"4 : AAN/UIT", "C : AUTO MODE"} << false << 0
        << QStringList{"1 : Speed 1", "2 : AUTO Speed 1,2", "3 : Speed 1,2 Analog in"} << 0 << "MXC.PE41";
}

void TestConfigCode::generatorLists()
{
    QFETCH(int, family);
    QFETCH(QString, caption);
    QFETCH(bool, panelChoice);
    QFETCH(QStringList, modeItems);
    QFETCH(bool, bediening);
    QFETCH(int, modeRow);
    QFETCH(QStringList, submodeItems);
    QFETCH(int, submodeRow);
    QFETCH(QString, code);

    const CodeTables tables = sampleTables();
    CodeGenerator gen(tables);
    // The choices go in the order family, panel, mode, submode. The family fills the mode list,
    // and the panel must be known before the mode, because the submode list depends on both.
    gen.chooseFamily(family);
    QCOMPARE(gen.state().familyIndex, family);
    QCOMPARE(gen.state().familyCaption, caption);
    QCOMPARE(gen.state().controlPanelChoice, panelChoice);
    QCOMPARE(gen.state().modeItems, modeItems);
    // Choosing a family does not preselect a panel, even for one whose digit 0 stands for a panel,
    // such as SO.
    QVERIFY(!gen.state().controlPanelFitted);

    if (bediening) {
        gen.chooseControlPanel(true);
        QCOMPARE(gen.state().bedShade, PanelShade::Lime);
        QCOMPARE(gen.state().geenBedShade, PanelShade::White);
    } else {
        // Families without a panel choice pass through here as well; answering "no panel" for them
        // must not disturb the code.
        gen.chooseControlPanel(false);
        QCOMPARE(gen.state().bedShade, PanelShade::White);
        QCOMPARE(gen.state().geenBedShade, PanelShade::Red);
    }
    // Modes and submodes are chosen by their full list text, so the texts in the rows must match
    // the device-type file to the letter.
    gen.chooseMode(modeItems.at(modeRow));
    QCOMPARE(gen.state().submodeItems, submodeItems);
    gen.chooseSubmode(submodeItems.at(submodeRow));
    QCOMPARE(gen.state().generatedCode, code);
    QCOMPARE(gen.state().generatedShade, PanelShade::White);

    // Choosing the family again starts over: no panel, no submodes.
    gen.chooseFamily(family);
    QVERIFY(gen.state().submodeItems.isEmpty());
    QVERIFY(!gen.state().controlPanelFitted);
}

void TestConfigCode::generatorRefusesCodeThatDoesNotExist()
{
    // The shipped file offers submode 2 of SO mode 1 nowhere; a table whose DV flags offer every text but
    // whose code list lacks MXC.DV73 shows "GEEN CODE" on red for it.
    QTemporaryDir dir;
    const QString path = dir.filePath("Toestellen.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Both submodes of mode 7 are flagged for DV, but the list of existing codes holds only
    // MXC.DV71.
    f.write("[BESTAANDEEXPERTCODES]\r\n0=MXC.DV71\r\n[DV]\r\nTEXTMode7Sub1=1 : 0-10V in\r\nEXPERTMode7Sub1=1\r\n"
            "TEXTMode7Sub3=3 : AutoChangeOver 0-10V in\r\nEXPERTMode7Sub3=1\r\n");
    // Closed before loading, so that the text is on disk when the file is opened again by its
    // path.
    f.close();
    CodeTables tables;
    // The DeviceTypeFile lives only for this statement, so the tables must work on with what
    // load() took from it.
    QVERIFY(tables.load(DeviceTypeFile(path)).ok);
    CodeGenerator gen(tables);
    gen.chooseFamily(FamilyDV);
    gen.chooseMode(QStringLiteral("7 : 0-10V input (BMS)"));
    // The list follows the flags alone, so submode 3 is offered although no code exists for it;
    // the check comes when it is chosen.
    QCOMPARE(gen.state().submodeItems, (QStringList{"1 : 0-10V in", "3 : AutoChangeOver 0-10V in"}));
    gen.chooseSubmode(gen.state().submodeItems.at(1));
    QCOMPARE(gen.state().generatedCode, QStringLiteral("GEEN CODE"));
    QCOMPARE(gen.state().generatedShade, PanelShade::Red);
    // Choosing an existing code after a refused one must replace both the text and the red shade.
    gen.chooseSubmode(gen.state().submodeItems.at(0));
    QCOMPARE(gen.state().generatedCode, QStringLiteral("MXC.DV71"));
    QCOMPARE(gen.state().generatedShade, PanelShade::White);
}

// No widgets are used here, so a main without a GUI application is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestConfigCode)
#include "tst_configcode.moc"

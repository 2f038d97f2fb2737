// The whole program on the production line with the sample order database (mode 9) against the unit simulator
// on a pseudo-terminal: one DV product scanned, mounted, checked, programmed, knob-checked and unplugged through
// the production window's own buttons and the operator prompts, the unit's knob and PC link changed through
// the simulator's console, to PASS with its record, whose network copy fails and is put down by the record
// panel without a byte of the record changing; and the program killed while it writes a record, which leaves
// only whole records behind.
//
// The kill: the test runs itself again as the program on the line. At the moment the sequence starts writing
// its record, that process may no longer grow any file past a few kilobytes (a file-size limit), so the
// system kills it in the middle of writing the record, wherever the writer keeps its temporary file.

#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/ConnectionStartup.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "common/PromptView.h"
#include "common/Prompts.h"
#include "production/core/ConfigCode.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/Panels.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/StartPage.h"
#include "production/ui/TProductie.h"
#include "production/ui/TResultWindow.h"
#include "support/AppTestEnvironment.h"
#include "support/ProductionShift.h"
#include "support/UnitSim.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

constexpr char kOrder[] = "0010230394400201"; // MXC.DV22, type T02, TO number TO100201 in the sample database
constexpr char kChildFolder[] = "VELOCON_LINE_CHILD_FOLDER";
// The kill comes when the file being written passes this size; a record is about 11 KB.
constexpr rlim_t kFileSizeLimit = 4096;

QString sample(const QString &name)
{
    return QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + name;
}

// What is wrong with a record file; empty when it is whole: the product lines, "[EEPROMDATA]" with the
// addresses 000..999 in order, CR LF after every line, and the empty last line.
QString recordProblem(const QByteArray &bytes)
{
    if (!bytes.endsWith("\r\n\r\n"))
        return QStringLiteral("does not end with the empty line");
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last LF
    for (const QByteArray &l : lines)
        if (!l.endsWith('\r'))
            return QStringLiteral("a line without CR LF: ") + QString::fromLatin1(l);
    if (lines.value(0) != "[PRODUCTDATA]\r")
        return QStringLiteral("first line ") + QString::fromLatin1(lines.value(0));
    const qsizetype eeprom = lines.indexOf("[EEPROMDATA]\r");
    if (eeprom < 0)
        return QStringLiteral("no [EEPROMDATA]");
    if (lines.size() != eeprom + 1 + 1000 + 1)
        return QStringLiteral("%1 lines after [EEPROMDATA]").arg(lines.size() - eeprom - 1);
    static const QRegularExpression value(QStringLiteral("^(\\d{3}) = \\d{3,}\r$"));
    for (int a = 0; a < 1000; ++a) {
        const auto m = value.match(QString::fromLatin1(lines[eeprom + 1 + a]));
        if (!m.hasMatch() || m.captured(1).toInt() != a)
            return QStringLiteral("EEPROM line %1: ").arg(a) + QString::fromLatin1(lines[eeprom + 1 + a]);
    }
    return lines.last() == "\r" ? QString() : QStringLiteral("last line not empty");
}

// The value of "key = value" in the record's product lines.
QString recordValue(const QByteArray &bytes, const QByteArray &key)
{
    for (const QByteArray &l : bytes.split('\n'))
        if (l.startsWith(key + " = "))
            return QString::fromLatin1(l.mid(key.size() + 3).chopped(1));
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(key));
}

// The program on the line as main() builds it, in a temporary start folder (or the one given) on the manual
// clock, with the operator prompts shown as the program shows them, so the test clicks their buttons.
class Line
{
public:
    using Pace = AppTestEnvironment::Pace;

    explicit Line(const vc::test::UnitSim &sim, const QString &folder = QString())
        : env(folder), windows(9), view(prompts)
    {
        vc::PromptService::install(&prompts);
        vc::wireSubsystems(windows);
        ok = env.writeFile(QStringLiteral("inifiles/setings.ini"),
                           "[Communication]\r\nComport=" + sim.portPath().toLatin1()
                               + "\r\nVER=1\r\nAUTOREADEEPROM=0\r\n[PATH]\r\nsServerLogfileDir="
                               + env.path(QStringLiteral("network/")).toLocal8Bit()
                               + "\r\nsServerTONrDir=" + env.path(QStringLiteral("tonumbers/")).toLocal8Bit()
                               + "\r\n");
        for (const char *folder : {"network", "tonumbers"})
            ok = ok && QDir().mkpath(env.path(QLatin1String(folder)));
        for (const char *name : {"Toestellen.ini", "Language.ini", "EEPROM_DV.ini", "EEPROM_SO.ini", "EEPROM_PE.ini",
                                 "PELMOUNITS.ini", "production.sql"}) {
            const QString file = QLatin1String(name);
            ok = ok && QFile::copy(sample(file), env.path(QStringLiteral("inifiles/") + file));
        }
    }
    ~Line() { vc::PromptService::install(nullptr); }

    bool start()
    {
        windows.createAll();
        windows.mainWindow()->show();
        env.clock.advance(windows.mainWindow()->StartupTimer->interval());
        production = qobject_cast<vc::TProductie *>(windows.productionWindow());
        line = production ? production->findChild<vc::ProductionLine *>() : nullptr;
        return line
            && runUntil([&] { return !vc::AppSubsystems::of(windows.mainWindow())->startup->isRunning(); });
    }

    // The simulator and the database answer in real time: the program clock follows the real one, so no
    // limit of the program passes sooner than on the line. Fast moves the program clock on 20 times quicker,
    // for waits nothing outside the program takes part in (the link going quiet, the label window's steps).
    bool runUntil(const std::function<bool()> &done, Pace pace = Pace::RealTime, int limitMs = 90000)
    {
        return env.runInRealTime(done, limitMs, pace);
    }

    vc::ProductionSequence &sequence() const { return line->sequence(); }
    int step() const { return sequence().view().step; }
    bool atStep(int step) { return runUntil([&] { return this->step() == step; }); }

    // A control of the DV page by its name.
    template<typename T = QPushButton>
    T *dv(const char *name) const
    {
        T *w = line->page(vc::FamilyDV)->findChild<T *>(QLatin1StringView(name));
        if (!w)
            qFatal("no %s on the DV page", name);
        return w;
    }
    // Clicks a button of the prompt window with that caption once it shows.
    bool clickPrompt(const QString &caption, const QString &button)
    {
        QPushButton *b = nullptr;
        const bool shown = runUntil([&] {
            for (const auto &open : prompts.openPrompts())
                if (open.prompt.caption == caption)
                    if (QDialog *d = view.dialog(open.id); d && d->isVisible())
                        for (QPushButton *p : d->findChildren<QPushButton *>())
                            if (p->text() == button)
                                b = p;
            return b != nullptr;
        });
        if (shown)
            b->click();
        return shown;
    }
    QWidget *labelWindow() const { return windows.window(QStringLiteral("TPrintLabel")); }
    vc::TResultWindow *result(const char *name) const
    {
        return qobject_cast<vc::TResultWindow *>(windows.window(QLatin1String(name)));
    }
    QStringList files(const QString &folder) const
    {
        return QDir(env.path(folder)).entryList(QDir::Files, QDir::Name);
    }

    // Tells why a step of the line did not come, with the prompts open then; false.
    bool said(const QString &what) const
    {
        QStringList open;
        for (const auto &o : prompts.openPrompts())
            open << o.prompt.caption + QStringLiteral(": ") + o.prompt.text;
        QStringList tasks;
        for (vc::FieldColour c : sequence().view().tasks)
            tasks << QString::number(int(c));
        qWarning().noquote() << what << "; open prompts:" << open.join(QStringLiteral(" | ")) << "; tasks"
                             << tasks.join(u',') << "; errors:" << sequence().errors().mid(0, 5).join(u'|');
        return false;
    }

    // The order scanned: the code and the TO number come from the database, and the product (without a
    // control panel) starts at its first step.
    bool scanOrder()
    {
        vc::StartPage *start = production->start;
        start->OrderNr->setText(QLatin1String(kOrder));
        QTest::keyClick(start->OrderNr, Qt::Key_Return);
        if (!runUntil([&] { return start->ConfigCode->text() == u"MXC.DV22"; }))
            return said(QStringLiteral("code \"%1\"").arg(start->ConfigCode->text()));
        return atStep(1) || said(QStringLiteral("step %1").arg(step()));
    }
    // The PC link unplugged at the sensor step: the line sees the link go quiet.
    bool unplugged()
    {
        return runUntil([&] { return production->dspConnectionStatus->text() == u"DISCONNECTED"; }, Pace::Fast)
            || said(QStringLiteral("still connected"));
    }
    // Clicks a button of the DV page and waits for the step it leads to.
    bool click(const char *button, int next)
    {
        dv(button)->click();
        return atStep(next)
            || said(QStringLiteral("%1 led to step %2, not %3").arg(QLatin1String(button)).arg(step()).arg(next));
    }
    bool turnKnob(vc::test::UnitSim &sim, int position)
    {
        return sim.command(QStringLiteral("mode-switch %1").arg(position)) == u"OK" || said(QStringLiteral("knob"));
    }
    // Steps 1 to 10 as the operator goes through them, the knob turned as each page asks: the fans stand
    // still on 0 and run on 1; the programming runs by itself, and its "OK ga verder" comes when all five tasks
    // ended well; the knob still on 0 is not the product's mode 2 until the operator turns it.
    bool toTheSensorStep(vc::test::UnitSim &sim)
    {
        return click("DVS1GAVERDER", 2) && turnKnob(sim, 0) && click("DVS3GAVERDER", 3) && click("DVS2GAVERDER", 4)
            && click("DVNEE4", 5) && turnKnob(sim, 1) && click("BitBtn16", 6) && click("DVJA6", 7)
            && turnKnob(sim, 0) && click("BitBtn17", 8)
            && (runUntil([&] { return dv("DVS4GAVERDER")->isEnabled(); }) || said(QStringLiteral("programming")))
            && click("DVS4GAVERDER", 9)
            && (runUntil([&] { return dv<QLabel>("DVGemetenValue")->text() == u"0"; }) || said(QStringLiteral("knob")))
            && turnKnob(sim, 2) && (atStep(10) || said(QStringLiteral("knob check")));
    }

    // Clicks a button of a family's page (kinds as vc::shift::familyButton) and waits for the step it leads to
    // (none: -1).
    bool click(int family, int step, const char *kind, int next)
    {
        QPushButton *b = vc::shift::familyButton(line->page(family), step, kind);
        if (!b || !b->isEnabled())
            return said(QStringLiteral("no usable %1 on step %2").arg(QLatin1String(kind)).arg(step));
        b->click();
        return next < 0 || atStep(next)
            || said(QStringLiteral("%1 of step %2 led to step %3, not %4").arg(QLatin1String(kind)).arg(step).arg(this->step()).arg(next));
    }

    bool ok = false;
    AppTestEnvironment env;
    vc::PromptService prompts;
    vc::AppWindows windows;
    vc::PromptView view;
    vc::TProductie *production = nullptr;
    vc::ProductionLine *line = nullptr;
};

QStringList unitArguments(const QString &eepromFile = QStringLiteral("EEPROM_DV.ini"))
{
    // The unit announces itself now and then (its identity broadcast): that is how the line sees it come up.
    return {"--baud", "0", "--model-supply", "--mode-switch", "0", "--firmware", "1.2",
            "--eeprom", sample(eepromFile)};
}

// The program on the line in its own process: a product stopped at step 2 (a "FAIL_" record), then a product
// to its record, during which the process is killed. Returns only when the kill did not come.
int lineUntilKilled(const QString &folder)
{
    vc::test::UnitSim sim(unitArguments());
    if (!sim.isRunning())
        return 2;
    Line p(sim, folder);
    if (!p.ok || !p.start() || !p.scanOrder())
        return 3;
    p.dv("DVS1GAVERDER")->click();
    if (!p.atStep(2))
        return 4;
    p.production->BitBtn19->click();
    vc::TResultWindow *fail = p.result("TFAILFORM");
    if (!p.runUntil([&] { return fail->isVisible(); }))
        return 5;
    fail->BitBtn1->click();
    if (!p.runUntil([&] { return !p.sequence().isRunning(); })
        || p.files(QStringLiteral("ProductionLogfileDir")).size() != 1)
        return 6;

    if (!p.scanOrder() || !p.toTheSensorStep(sim))
        return 7;
    QObject::connect(&p.sequence(), &vc::ProductionSequence::changed, [&] {
        if (p.sequence().view().recordPanel != vc::FieldColour::Yellow)
            return;
        // Writing the record starts now: from here on no file may grow past the limit, so writing the record
        // is what kills the program. Said first on the unbuffered error stream.
        std::fputs("writing the record\n", stderr);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{kFileSizeLimit, kFileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &small);
    });
    if (sim.command(QStringLiteral("pc-link off")) != u"OK" || !p.unplugged())
        return 8;
    p.dv("DVS8GAVERDER")->click();
    p.runUntil([&] { return !p.sequence().isRunning(); }, Line::Pace::Fast);
    return 9; // still alive
}

} // namespace

class TestProductionProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dvProductThroughTheProductionWindow()
    {
        vc::test::UnitSim sim(unitArguments());
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Line p(sim);
        QVERIFY(p.ok);
        QVERIFY(p.start());
        QVERIFY(p.production->isVisible());
        QVERIFY(p.production->start->CheckBox1->isChecked());
        QVERIFY(!p.production->start->EnkelConfig->isChecked());
        // The installation's Pelmo units are what the line offers.
        QCOMPARE(p.line->intake().pelmoReferences().value(4), QStringLiteral("HVEP-PEL-12012-000002"));
        // Labels are looked at on the screen only.
        p.labelWindow()->findChild<QCheckBox *>(QStringLiteral("EnablePrinting"))->setChecked(false);

        QVERIFY(p.scanOrder());
        QCOMPARE(p.production->start->TONummer->text(), QStringLiteral("TO100201"));
        QCOMPARE(p.production->PageControl1->currentWidget(), p.production->familyPage(vc::FamilyDV));
        // "OK" beside the code takes the product in again from its first step.
        p.dv("DVS1GAVERDER")->click();
        QVERIFY(p.atStep(2));
        p.production->start->Start->click();
        QVERIFY(p.atStep(1));

        QVERIFY(sim.resetStats());
        QVERIFY(p.toTheSensorStep(sim));
        for (const char *task : {"DVTask1", "DVTask2", "DVTask3", "DVTask4", "DVTask5"})
            QCOMPARE(vc::panels::panelColour(p.dv<QLabel>(task)), vc::panels::lime);
        QCOMPARE(p.dv<QLabel>("DVGemetenValue")->text(), QStringLiteral("2"));
        QCOMPARE(sim.state(QStringLiteral("relay1")), QStringLiteral("on"));
        QVERIFY(sim.received(QStringLiteral("WEE")) > 1);
        QVERIFY(sim.received(QStringLiteral("PEE")) >= 1);
        QVERIFY(sim.received(QStringLiteral("PON")) >= 2);
        // The submode went to address 4, the mode's first character to 244.
        QCOMPARE(sim.command(QStringLiteral("get eeprom 4")), QStringLiteral("EEPROM 4 2"));
        QCOMPARE(sim.command(QStringLiteral("get eeprom 244")), QStringLiteral("EEPROM 244 50"));

        // Unplugged: the link goes quiet; "OK ga verder" then writes the record and opens the label window. The
        // network share is away just then.
        QCOMPARE(sim.command(QStringLiteral("pc-link off")), QStringLiteral("OK"));
        QVERIFY(p.unplugged());
        QVERIFY(QDir().rename(p.env.path(QStringLiteral("network")), p.env.path(QStringLiteral("network-away"))));
        QWidget *labels = p.labelWindow();
        p.dv("DVS8GAVERDER")->click();
        QVERIFY(p.runUntil([&] { return labels->isVisible(); }, Line::Pace::Fast));
        QWidget *dvLabel = labels->findChild<QWidget *>(QStringLiteral("LabelPageDV"));
        dvLabel->findChild<QPushButton *>(QStringLiteral("PrintingOK"))->click();
        vc::TResultWindow *pass = p.result("TPASS");
        QVERIFY(p.runUntil([&] { return pass->isVisible(); }, Line::Pace::Fast));
        pass->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return !p.sequence().isRunning() && !pass->isVisible(); }, Line::Pace::Fast));
        QCOMPARE(vc::panels::panelColour(p.production->TestPanel), vc::panels::lime);

        // The operator reads that the network copy failed and sees the record panel red; the share is back,
        // and he clicks the panel: the copy goes, and the record stays byte for byte as the product ended.
        QVERIFY(p.clickPrompt(QStringLiteral("KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK"), QStringLiteral("OK")));
        auto *recordPanel = p.dv<QLabel>("LogDVData");
        QCOMPARE(vc::panels::panelColour(recordPanel), vc::panels::red);
        QStringList records = p.files(QStringLiteral("ProductionLogfileDir"));
        QCOMPARE(records.size(), 1);
        const QByteArray ended = p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first());
        QCOMPARE(p.files(QStringLiteral("ProductionOutbox")), records);
        QVERIFY(p.files(QStringLiteral("network-away")).isEmpty());
        QVERIFY(QDir().rename(p.env.path(QStringLiteral("network-away")), p.env.path(QStringLiteral("network"))));
        p.production->PageControl1->setCurrentWidget(p.production->familyPage(vc::FamilyDV));
        p.line->page(vc::FamilyDV)->pageControl()->setCurrentIndex(10);
        QVERIFY(recordPanel->isEnabled());
        QTest::mouseClick(recordPanel, Qt::LeftButton);
        QVERIFY(p.runUntil([&] { return vc::panels::panelColour(recordPanel) == vc::panels::lime; }, Line::Pace::Fast));
        QCOMPARE(p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first()), ended);
        QCOMPARE(p.env.readFile(QStringLiteral("network/") + records.first()), ended);
        // A minute later, once more: nothing on file changes.
        QVERIFY(!p.runUntil([] { return false; }, Line::Pace::Fast, 3000));
        QTest::mouseClick(recordPanel, Qt::LeftButton);
        QVERIFY(!p.runUntil([] { return false; }, Line::Pace::Fast, 500));
        QCOMPARE(vc::panels::panelColour(recordPanel), vc::panels::lime);
        QCOMPARE(p.files(QStringLiteral("ProductionLogfileDir")), records);
        QCOMPARE(p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first()), ended);
        QCOMPARE(p.env.readFile(QStringLiteral("network/") + records.first()), ended);
        p.production->PageControl1->setCurrentWidget(p.production->start);

        records = p.files(QStringLiteral("ProductionLogfileDir"));
        QCOMPARE(records.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{16}_MXC\\.DV22\\.txt$")).match(records.first()).hasMatch(),
                 qPrintable(records.first()));
        const QByteArray record = p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first());
        QCOMPARE(recordProblem(record), QString());
        QCOMPARE(recordValue(record, "CONFIGURATIECODE"), QStringLiteral("MXC.DV22"));
        QCOMPARE(recordValue(record, "SERIENUMMER"), records.first().left(16));
        QCOMPARE(recordValue(record, "FWVERSIE"), QStringLiteral("1.2"));
        QCOMPARE(recordValue(record, "OrderNr"), QLatin1String(kOrder));
        QCOMPARE(recordValue(record, "TOnr"), QStringLiteral("TO100201"));
        QCOMPARE(recordValue(record, "TEST RESULT"), QStringLiteral("1"));
        // What the unit holds now, as read back.
        QCOMPARE(recordValue(record, "004"), QStringLiteral("002"));
        QCOMPARE(recordValue(record, "244"), QStringLiteral("050"));
        QVERIFY(recordValue(record, "TestTijd").toDouble() > 1.0);
        // The network folder has the same record; nothing waits in the outbox.
        QCOMPARE(p.files(QStringLiteral("network")), records);
        QCOMPARE(p.env.readFile(QStringLiteral("network/") + records.first()), record);
        QVERIFY(p.files(QStringLiteral("ProductionOutbox")).isEmpty());
        QVERIFY(!p.windows.messageWindow()->isVisible());
    }

    // The Pelmo unit choice closed with Esc and with its frame: the window stays and no product starts, least
    // of all one of its last entry ("12 ventilatoren 12cm"); the entry then clicked is the product's, and the
    // control-panel window that follows names the panel's part number and its fourth step.
    void closedChoiceWindowStartsNoProduct()
    {
        vc::test::UnitSim sim(unitArguments(QStringLiteral("EEPROM_PE.ini")));
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Line p(sim);
        QVERIFY(p.ok);
        QVERIFY(p.start());
        vc::StartPage *start = p.production->start;
        start->CheckBox1->setChecked(false); // without "Auto" the operator names the Pelmo's unit
        start->OrderNr->setText(QStringLiteral("0010230394400501")); // MXC.PE44 in the sample database
        QTest::keyClick(start->OrderNr, Qt::Key_Return);
        QDialog *choice = nullptr;
        QVERIFY(p.runUntil([&] {
            for (const auto &open : p.prompts.openPrompts())
                if (open.prompt.caption == vc::OrderIntake::kChoicePe)
                    choice = p.view.dialog(open.id);
            return choice && choice->isVisible();
        }));
        QLabel *reference = p.line->page(vc::FamilyPE)->findChild<QLabel *>(QStringLiteral("ToestelTYpe"));
        QVERIFY(reference);
        QWidget *panel = p.windows.window(vc::OrderIntake::kControlPanelPresenter);
        QVERIFY(panel);

        const QPointer<QDialog> window = choice;
        QTest::keyClick(choice, Qt::Key_Escape);
        p.runUntil([] { return false; }, Line::Pace::RealTime, 1500);
        QVERIFY2(window, "Esc took the window away");
        QVERIFY(!choice->close());
        p.runUntil([] { return false; }, Line::Pace::RealTime, 1500);
        QVERIFY2(window, "closing took the window away");
        QVERIFY(choice->isVisible());
        QVERIFY(!panel->isVisible());
        QVERIFY(!p.sequence().isRunning());
        QVERIFY2(!reference->text().contains(QStringLiteral("HVEP-PEL-16012")), qPrintable(reference->text()));

        for (QPushButton *b : choice->findChildren<QPushButton *>())
            if (b->text() == u"8 ventilatoren 8cm")
                b->click();
        QVERIFY(p.runUntil([&] { return panel->isVisible(); }));
        QVERIFY(!window || !window->isVisible()); // answered: the window goes
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("PanelPartNumber"))->text(), QStringLiteral("BED.PE.001"));
        QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("Caption4"))->isHidden());
        QVERIFY(panel->isMaximized());
        panel->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        QVERIFY(p.atStep(1));
        QCOMPARE(reference->text(), QStringLiteral("HVEP-PEL-12008-000002"));

        // Given up: the product ends as a FAIL of its own unit.
        p.production->BitBtn19->click();
        vc::TResultWindow *fail = p.result("TFAILFORM");
        QVERIFY(p.runUntil([&] { return fail->isVisible(); }));
        fail->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return !p.sequence().isRunning(); }));
        const QStringList records = p.files(QStringLiteral("ProductionLogfileDir"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(recordValue(p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first()), "ToestelTYpe"),
                 QStringLiteral("HVEP-PEL-12008-000002"));
    }

    void otherFamiliesThroughTheProductionWindow_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("eeprom"); // the family's EEPROM as a new unit has it
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("toNumber");
        QTest::addColumn<QString>("reference"); // Pelmo: the unit type reference
        QTest::newRow("SO with a control panel") << "0010230394400101" << "MXC.SO14" << "EEPROM_SO.ini" << 1
                                                  << "TO100101" << "";
        QTest::newRow("PE with the red LEDs") << "0010230394400501" << "MXC.PE44" << "EEPROM_PE.ini" << 4 << "TO100501"
                                              << "HVEP-PEL-12008-000002";
    }
    void otherFamiliesThroughTheProductionWindow()
    {
        QFETCH(QString, order);
        QFETCH(QString, code);
        QFETCH(QString, eeprom);
        QFETCH(int, mode);
        QFETCH(QString, toNumber);
        QFETCH(QString, reference);
        const int family = vc::familyByCode(code.mid(4, 2))->index;
        vc::test::UnitSim sim(unitArguments(eeprom));
        QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
        Line p(sim);
        QVERIFY(p.ok);
        QVERIFY(p.start());
        p.labelWindow()->findChild<QCheckBox *>(QStringLiteral("EnablePrinting"))->setChecked(false);

        vc::StartPage *start = p.production->start;
        start->OrderNr->setText(order);
        QTest::keyClick(start->OrderNr, Qt::Key_Return);
        QVERIFY(p.runUntil([&] { return start->ConfigCode->text() == code; }));
        QCOMPARE(start->TONummer->text(), toNumber);
        if (vc::submodeSetting(family, code.at(7))->controlPanelFitted) {
            // The control-panel window: mounted, its button pressed.
            QWidget *panel = p.windows.window(vc::OrderIntake::kControlPanelPresenter);
            QVERIFY(panel);
            QVERIFY(p.runUntil([&] { return panel->isVisible(); }));
            panel->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        }
        QVERIFY(p.atStep(1));
        QCOMPARE(p.production->PageControl1->currentWidget(), p.production->familyPage(family));

        // The operator's way, the knob turned as the pages ask.
        QVERIFY(p.click(family, 1, "go", 2) && p.turnKnob(sim, 0) && p.click(family, 2, "go", 3)
                && p.click(family, 3, "go", 4) && p.click(family, 4, "NEE", 5) && p.turnKnob(sim, 1)
                && p.click(family, 5, "go", 6) && p.click(family, 6, "JA", 7) && p.turnKnob(sim, 0)
                && p.click(family, 7, "go", 8));
        QPushButton *programmed = vc::shift::familyButton(p.line->page(family), 8, "go");
        QVERIFY(p.runUntil([&] { return programmed->isEnabled(); }) || p.said(QStringLiteral("programming")));
        QVERIFY(p.click(family, 8, "go", 9) && p.turnKnob(sim, mode) && p.atStep(10));
        QCOMPARE(sim.command(QStringLiteral("pc-link off")), QStringLiteral("OK"));
        QVERIFY(p.unplugged());
        QVERIFY(p.click(family, 10, "go", -1));
        if (family == vc::FamilyPE) {
            QVERIFY(p.atStep(11));
            QVERIFY(p.click(family, 11, "PASS", -1));
        }
        QWidget *labels = p.labelWindow();
        QVERIFY(p.runUntil([&] { return labels->isVisible(); }, Line::Pace::Fast));
        const auto page = vc::LabelWindowSeam::pageOfFamily(family);
        labels->findChild<QWidget *>(QStringLiteral("LabelPage") + vc::labelProfile(*page).offsetSection)
            ->findChild<QPushButton *>(QStringLiteral("PrintingOK"))
            ->click();
        vc::TResultWindow *pass = p.result("TPASS");
        QVERIFY(p.runUntil([&] { return pass->isVisible(); }, Line::Pace::Fast));
        pass->BitBtn1->click();
        QVERIFY(p.runUntil([&] { return !p.sequence().isRunning() && !pass->isVisible(); }, Line::Pace::Fast));

        const QStringList records = p.files(QStringLiteral("ProductionLogfileDir"));
        QCOMPARE(records.size(), 1);
        QVERIFY2(records.first().endsWith(u'_' + code + QStringLiteral(".txt")), qPrintable(records.first()));
        const QByteArray record = p.env.readFile(QStringLiteral("ProductionLogfileDir/") + records.first());
        QCOMPARE(recordProblem(record), QString());
        QCOMPARE(recordValue(record, "CONFIGURATIECODE"), code);
        QCOMPARE(recordValue(record, "TONummer"), toNumber);
        QCOMPARE(recordValue(record, "TEST RESULT"), QStringLiteral("1"));
        QCOMPARE(recordValue(record, "FWVERSIE"), QStringLiteral("1.2"));
        if (!reference.isEmpty()) {
            QCOMPARE(recordValue(record, "ToestelTYpe"), reference);
            QCOMPARE(recordValue(record, "ToestelBreedte"), reference.mid(9, 3));
            QCOMPARE(recordValue(record, "ToestelVentType"), reference.mid(12, 2));
        }
        // The unit carries its family and mode.
        QCOMPARE(sim.command(QStringLiteral("get eeprom 242")), QStringLiteral("EEPROM 242 %1").arg(int(code.at(4).unicode())));
        QCOMPARE(sim.command(QStringLiteral("get eeprom 243")), QStringLiteral("EEPROM 243 %1").arg(int(code.at(5).unicode())));
        // The network copy is made by a thread of its own, which the window does not wait for.
        QVERIFY(p.runUntil([&] { return p.files(QStringLiteral("network")) == records; }, Line::Pace::Fast));
    }

    void killedWhileWritingARecordLeavesOnlyWholeRecords()
    {
        QTemporaryDir dir;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFolder), dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(dir.path());
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted(30000));
        QVERIFY(program.waitForFinished(240000));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::CrashExit, qPrintable(QString::number(program.exitCode()) + said));
        QVERIFY2(said.endsWith(QStringLiteral("writing the record\n")), qPrintable(said));

        // The stopped product's record, whole, in both folders; of the product killed in the middle of its record
        // nothing that could be taken for a record.
        QDirIterator all(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList everything;
        while (all.hasNext())
            everything << all.next();
        for (const char *folder : {"ProductionLogfileDir", "network"}) {
            const QDir d(dir.filePath(QLatin1String(folder)));
            const QStringList names = d.entryList(QDir::Files);
            QVERIFY2(names.size() == 1, qPrintable(everything.join(u'\n')));
            QVERIFY2(names.first().startsWith(QStringLiteral("FAIL_")), qPrintable(names.first()));
            QFile f(d.filePath(names.first()));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(recordProblem(f.readAll()), QString());
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString childFolder = qEnvironmentVariable(kChildFolder);
    if (!childFolder.isEmpty())
        return lineUntilKilled(childFolder);
    TestProductionProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_productionprogram.moc"

#pragma once
// A production line of one workplace for a shift of products: the real production window with its family
// pages, query window, label window (its printer replaced by a recorder) and result windows, on the in-process
// unit line and the program clock, in a temporary start folder with the shipped sample files. The operator's
// part is played through the windows' own buttons; a new unit is on the jig for every product.
//
// runProduct() takes one product of the shift from its scan to its result and checks its record byte for byte
// and its label page field by field against what its own family and order say; the shift test and the shift
// benchmark both run products through it.
//
// The orders are those of the sample database (read from its script), plus a Pelmo in demo production (whose
// TO-number file asks for a special label) and a Pelmo whose unit cannot be built. Mounting a control panel
// takes the operator half a minute, which the product's test time counts.

#include "common/Prompts.h"
#include "common/WindowSeams.h"
#include "labels/LabelLayout.h"
#include "labels/LabelPage.h"
#include "labels/TPrintLabel.h"
#include "production/core/ConfigCode.h"
#include "production/db/OrderQuery.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/StartPage.h"
#include "production/ui/TMTO.h"
#include "production/ui/TProductie.h"
#include "production/ui/TResultWindow.h"
#include "support/FixedOrders.h"
#include "support/UnitLine.h"
#include "unitsim/controller.h"
#include "unitsim/simulator.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <set>

namespace vc::shift {

using namespace vc;

inline QString sample(const QString &name)
{
    return QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + name;
}

// The label printer: what it was given to print.
class RecordingOutput final : public LabelOutput
{
public:
    explicit RecordingOutput(int *count) : m_count(count) {}
    QCoro::Task<PrintOutcome> print(QImage, StopToken) override
    {
        ++*m_count;
        co_return PrintOutcome{true, {}};
    }
    void setUp(QWidget *) override {}

private:
    int *m_count;
};

enum class End {
    Pass,
    FailAtLeds, // the operator sees the red LEDs fail (Pelmo): a FAIL record after a programmed unit
    Refused,    // the code is refused: back on the Start page, nothing starts
    NoSequence, // KV, NV: intake only
};

using F = LabelWindowSeam::Field;

// A button of a family's page by the name its page table gives it: kind "go" is the step's "OK ga verder"
// (or the button in its place), "JA", "NEE" the fan questions' answers, "PASS", "FAIL" the red-LED check's.
inline QPushButton *familyButton(FamilyStepPage *page, int step, const char *kind)
{
    const FamilyPageLayout &layout = page->entry();
    const QString prefix = QLatin1String(layout.prefix);
    const SequenceStep &s = layout.steps[size_t(step - 1)];
    QString name;
    if (qstrcmp(kind, "go") == 0)
        name = s.goOnName ? QLatin1String(s.goOnName) : prefix + QStringLiteral("S%1GAVERDER").arg(step);
    else if (qstrcmp(kind, "PASS") == 0 || qstrcmp(kind, "FAIL") == 0)
        name = prefix + QLatin1String(kind);
    else
        name = prefix + QLatin1String(kind) + QString::number(step);
    return page->findChild<QPushButton *>(name);
}

// One product of the shift: its order, what the order says, and how the operator finds it.
struct Product
{
    const char *name;
    const char *order;
    const char *code;      // what the database gives for the order
    bool enkel;            // "Enkel configureren" while it runs
    int knob;              // the product's mode as the knob check asks it
    End end;
    // The label window's fields of the family's page after intake, by what the family and the order say;
    // every other field shows its design text. A product reference and serial number come with the record.
    std::map<F, QString> label;
    bool sticker230 = false;
    bool specialLabel = false; // its settings turn the special label on
};

inline const std::vector<Product> &shiftProducts()
{
    static const std::vector<Product> products = {
        {"Solen T01 on 24 V, control panel", "0010230394400101", "MXC.SO14", false, 1, End::Pass,
         {{F::Type, "T01"}, {F::Power, "15W"}, {F::SupplyVoltage, "24VDC"}, {F::BmsBox, "Not connected"}}},
        {"Pelmo after a 24 V Solen, configuring only", "0010230394400501", "MXC.PE44", true, 4, End::Pass,
         {{F::Power, "30W"}, {F::ArticleCode, "HVEP-PEL-12008-000002"}}},
        {"DV with BMS input", "0010230394400202", "MXC.DV71", false, 7, End::Pass,
         {{F::Type, "T03"}, {F::Power, "11W"}, {F::BmsBox, "0-10V input"}}},
        {"Mirat after a DV with BMS input, configuring only", "0010230394400302", "MXC.MI73", true, 7, End::Pass,
         {{F::Type, "04"}, {F::Power, "10W"}}},
        {"Pelmo DEMO with a special label whose red LEDs fail", "0010230394400503", "MXC.PE01", false, 1,
         End::FailAtLeds,
         {{F::FamilyCaption, "Pelmo DEMO"}, {F::Power, "30W"}, {F::ArticleCode, "HVEP-PEL-08008-000002"}},
         false,
         true},
        {"mains-fed booster after a special label", "0010230394400601", "MXC.KV84", false, 0, End::NoSequence,
         {{F::Type, "KVB-2"}, {F::Power, "30W"}, {F::SupplyVoltage, "240Vac"}},
         true},
        {"Pelmo after a Pelmo DEMO, control panel", "0010230394400502", "MXC.PEC6", false, 12, End::Pass,
         {{F::Power, "30W"}, {F::ArticleCode, "HVEP-PEL-16012-000002"}}},
        {"Pelmo whose unit cannot be built", "0010230394400504", "MXC.PE41", false, 0, End::Refused, {}},
        {"Nirvel", "0010230394400401", "MXC.NV14", false, 0, End::NoSequence, {}},
        {"mains-fed Solen T03, configuring only", "0010230394400102", "MXC.SO22", true, 2, End::Pass,
         {{F::Type, "T03"}, {F::Power, "25W"}, {F::SupplyVoltage, "240Vac"}, {F::BmsBox, "Not connected"}},
         true},
        {"DV after a Solen, configuring only", "0010230394400201", "MXC.DV22", true, 2, End::Pass,
         {{F::Type, "T02"}, {F::Power, "7W"}, {F::BmsBox, "Not connected"}}},
    };
    return products;
}

inline int familyOf(const Product &p)
{
    return familyByCode(QString::fromLatin1(p.code).mid(4, 2))->index;
}

// Tenths of a second, rounded half up, as the record writes its test time.
inline QString tenths(qint64 ms)
{
    const qint64 t = (ms + 50) / 100;
    return QStringLiteral("%1.%2").arg(t / 10).arg(t % 10);
}

// The values of the sample device-type file's special label, which every product's record carries.
struct SpecialLabelValues
{
    QString name, configCode, maxPower, voltage;
};

// The record of a product as the line must write it: from the product's order and code, its result and
// timing, and the unit's EEPROM as it is on the jig now (the last thing the line did to it was read it back).
inline QByteArray expectedRecord(const Product &p, const QString &serial, bool passed, const QString &testTime,
                          const QString &toNumber, const QString &peReference, const SpecialLabelValues &special,
                          const sim::Controller &unit)
{
    const int family = familyOf(p);
    QStringList lines{QStringLiteral("[PRODUCTDATA]"),
                      QStringLiteral("CONFIGURATIECODE = ") + QLatin1String(p.code),
                      QStringLiteral("SERIENUMMER = ") + serial,
                      QStringLiteral("FWVERSIE = 1.2"),
                      QStringLiteral("OrderNr = ") + QLatin1String(p.order),
                      QStringLiteral("TestTijd = ") + testTime,
                      (family == FamilySO || family == FamilyPE ? QStringLiteral("TONummer = ")
                                                                : QStringLiteral("TOnr = "))
                          + toNumber,
                      QStringLiteral("TEST RESULT = ") + (passed ? u'1' : u'0'),
                      QStringLiteral("NAME = ") + special.name,
                      QStringLiteral("CONFIGCODE = ") + special.configCode,
                      QStringLiteral("MAXPOWER = ") + special.maxPower,
                      QStringLiteral("VOLTAGE = ") + special.voltage};
    if (family == FamilyPE)
        lines << QStringLiteral("ToestelTYpe = ") + peReference
              << QStringLiteral("ToestelBreedte = ") + peReference.mid(9, 3)
              << QStringLiteral("ToestelVentType = ") + peReference.mid(12, 2)
              << QStringLiteral("ToestelSturingType = ") + peReference.mid(19, 2);
    lines << QStringLiteral("[EEPROMDATA]");
    for (int a = 0; a < 1000; ++a)
        lines << QString::number(a).rightJustified(3, u'0') + QStringLiteral(" = ")
                     + QString::number(unit.eeprom(a)).rightJustified(3, u'0');
    lines << QString();
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The production line of one workplace, in a temporary start folder. results: where the products' result
// rows go (none: the record files only).
class Line
{
public:
    explicit Line(ResultSink *results = nullptr)
    {
        QDir(dir.path()).mkpath(QStringLiteral("inifiles"));
        for (const char *name : {"Toestellen.ini", "Language.ini", "EEPROM_DV.ini", "EEPROM_SO.ini", "EEPROM_MI.ini",
                                 "EEPROM_PE.ini", "PELMOUNITS.ini"})
            QFile::copy(sample(QLatin1String(name)), ini(QLatin1String(name)));
        // The network folders of the records and the TO numbers.
        for (const char *folder : {"network", "tonumbers"})
            QDir(dir.path()).mkpath(QLatin1String(folder));
        QFile settings(ini(QStringLiteral("setings.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Communication]\r\nVER=1\r\n[PATH]\r\nsServerLogfileDir="
                           + dir.filePath(QStringLiteral("network/")).toLocal8Bit() + "\r\nsServerTONrDir="
                           + dir.filePath(QStringLiteral("tonumbers/")).toLocal8Bit() + "\r\n");
        settings.close();
        // A Pelmo in demo production is an existing code at this workplace.
        QFile types(ini(QStringLiteral("Toestellen.ini")));
        if (types.open(QIODevice::ReadWrite)) {
            QByteArray bytes = types.readAll();
            bytes.replace("76=MXC.KV84\r\n", "76=MXC.KV84\r\n77=MXC.PE01\r\n");
            types.resize(0);
            types.write(bytes);
            types.close();
            // The Pelmo in demo production's order has a TO-number file of its own that asks for a special label.
            bytes.replace("PRINTSPECIALLABEL=0", "PRINTSPECIALLABEL=1");
            QFile to(dir.filePath(QStringLiteral("tonumbers/TO100503.ini")));
            if (to.open(QIODevice::WriteOnly))
                to.write(bytes);
        }
        orders.addScript(sample(QStringLiteral("production.sql")));
        orders.add("0010230394400503", "MXC_BESTELREF", "MXC.PE01", "VO2026100503");
        orders.add("0010230394400503", "PURCHASE_REF", "HVEP-PEL-08008-000002", "VO2026100503");
        // Control type 03: no such unit is built.
        orders.add("0010230394400504", "MXC_BESTELREF", "MXC.PE41", "VO2026100504");
        orders.add("0010230394400504", "PURCHASE_REF", "HVEP-PEL-12008-000003", "VO2026100504");

        unitLine = std::make_unique<test::InProcessUnitLine>(
            QStringList{"--baud", "0", "--model-supply", "--firmware", "1.2", "--eeprom", ini("EEPROM_DV.ini")});
        PromptService::install(&prompts);
        // Mounting the control panel is done at once; the result windows are the operator's to click; anything
        // else (a message) is seen and acknowledged, and the shift fails on it.
        prompts.autoAnswer = [this](const PromptService::Open &o) {
            if (o.prompt.presenter == u"TPASS" || o.prompt.presenter == u"TFAILFORM")
                return -1;
            asked.append(o.prompt.caption + QStringLiteral(": ") + o.prompt.text);
            // The control panel is mounted by the operator's hands (runProduct), from now on.
            if (o.prompt.caption == OrderIntake::kControlPanelCaption) {
                mountingFromMs = clock().nowMs();
                return -1;
            }
            const qsizetype mounted = o.prompt.buttons.indexOf(QStringLiteral("OK ga verder"));
            return int(mounted >= 0 ? mounted : o.prompt.buttons.indexOf(QStringLiteral("OK")));
        };
        query = std::make_unique<TMTO>(orders, prompts);
        pass = std::make_unique<TPASS>(prompts);
        fail = std::make_unique<TFAILFORM>(prompts);
        TPrintLabel::Setup setup;
        setup.startFolder = dir.path() + u'/';
        setup.output = std::make_unique<RecordingOutput>(&printed);
        labels = std::make_unique<TPrintLabel>(std::move(setup));
        frame = std::make_unique<TProductie>(TProductie::Context{unitLine->session(), prompts, OperatingMode(9),
                                                                 dir.filePath(QStringLiteral("inifiles"))});
        frame->hooks.labelWindow = [this] { return static_cast<LabelWindowSeam *>(labels.get()); };
        frame->useOrderQuery(&query->query());
        frame->useResultWindows(pass.get(), fail.get());
        line = new ProductionLine(*frame, &query->query(),
                                  ProductionLine::Folders{ini(QString()), dir.filePath("000_TONUMMERS/"),
                                                          dir.filePath("ProductionLogfileDir/"),
                                                          dir.filePath("ProductionOutbox/")},
                                  results);
        ProductionWindowSeam::ModeOptions options;
        options.mode = OperatingMode(9);
        options.databaseEnabled = true;
        frame->applyModeOptions(options);
        frame->openProduction();

        QObject::connect(&line->intake(), &OrderIntake::productStarted, [this] {
            // The test clock runs from intake, mounting the control panel included.
            startedMs = mountingFromMs >= 0 ? mountingFromMs : clock().nowMs();
            mountingFromMs = -1;
            recordMs = -1;
            ++started;
        });
        QObject::connect(&line->sequence(), &ProductionSequence::changed, [this] {
            if (recordMs < 0 && line->sequence().view().recordPanel == FieldColour::Yellow)
                recordMs = clock().nowMs();
        });
    }
    ~Line()
    {
        frame.reset();
        PromptService::install(nullptr);
    }

    QString ini(const QString &name) const { return dir.filePath(QStringLiteral("inifiles/") + name); }
    ManualClock &clock() { return unitLine->clock(); }
    sim::Controller &unit() { return unitLine->devices().unit(); }
    ProductionSequence &sequence() { return line->sequence(); }
    StartPage *start() { return frame->start; }
    bool run(const std::function<bool()> &done, qint64 ms = 600000) { return unitLine->runUntil(done, ms); }

    // Why the shift stopped; false.
    bool said(const QString &what)
    {
        qWarning().noquote() << what << "| step" << sequence().view().step << "| asked" << asked.join(u'|')
                             << "| errors" << sequence().errors().mid(0, 5).join(u'|');
        return false;
    }
    bool atStep(int step)
    {
        return run([&] { return sequence().view().step == step; })
            || said(QStringLiteral("step %1 never came").arg(step));
    }
    QPushButton *button(int family, int step, const char *kind) { return familyButton(line->page(family), step, kind); }
    // The operator clicks a button of the step shown and waits for the next step.
    bool click(int family, int step, const char *kind, int next)
    {
        QPushButton *b = button(family, step, kind);
        if (!b || !b->isEnabled())
            return said(QStringLiteral("no usable %1 on step %2").arg(QLatin1String(kind)).arg(step));
        b->click();
        return next < 0 || atStep(next);
    }

    // A new unit on the jig: the family's EEPROM as delivered, the knob on 0, the PC link plugged in.
    bool newUnit(int family)
    {
        const char *defaults = family == FamilySO   ? "EEPROM_SO.ini"
                               : family == FamilyMI ? "EEPROM_MI.ini"
                               : family == FamilyPE ? "EEPROM_PE.ini"
                                                    : "EEPROM_DV.ini";
        QString error;
        if (!unit().loadEeprom(ini(QLatin1String(defaults)), &error))
            return said(error);
        unit().setModeSwitch(0);
        unit().setPcLink(true);
        return true;
    }

    // The operator's way through a product that runs its sequence, from the first page to its result.
    bool operate(const Product &p)
    {
        const int f = familyOf(p);
        if (!atStep(p.enkel ? 3 : 1))
            return false;
        if (!p.enkel && !(click(f, 1, "go", 2) && click(f, 2, "go", 3)))
            return false;
        if (!click(f, 3, "go", p.enkel ? 7 : 4))
            return false;
        if (!p.enkel
            && !(click(f, 4, "NEE", 5) && click(f, 5, "go", 6) && click(f, 6, "JA", 7)))
            return false;
        if (!click(f, 7, "go", 8))
            return false;
        if (!run([&] { return button(f, 8, "go")->isEnabled() || sequence().view().result != SequenceView::Result::None; })
            || !button(f, 8, "go")->isEnabled())
            return said(QStringLiteral("programming"));
        if (!click(f, 8, "go", 9))
            return false;
        unit().setModeSwitch(p.knob);
        if (!atStep(10))
            return false;
        unit().setPcLink(false);
        if (!run([&] { return frame->dspConnectionStatus->text() == u"DISCONNECTED"; }))
            return said(QStringLiteral("still connected"));
        if (!p.enkel && !click(f, 10, "go", -1))
            return false;
        if (f == FamilyPE) {
            if (!atStep(11))
                return false;
            if (!click(f, 11, p.end == End::Pass ? "PASS" : "FAIL", -1))
                return false;
        }
        if (p.end == End::Pass && !p.enkel) {
            // Not configuring only: the label window stays for the operator's "Printing OK".
            if (!run([&] { return labels->isVisible() && labels->autoPrintStep() == 4; }))
                return said(QStringLiteral("label window"));
            labels->page(*LabelWindowSeam::pageOfFamily(f))->printingOkButton()->click();
        }
        TResultWindow *result = p.end == End::Pass ? static_cast<TResultWindow *>(pass.get()) : fail.get();
        if (!run([&] { return result->isVisible(); }))
            return said(QStringLiteral("no result window"));
        result->BitBtn1->click();
        return run([&] { return !sequence().isRunning() && !result->isVisible(); })
            || said(QStringLiteral("the product did not end"));
    }

    // The special label's texts of the device-type file, which every record carries.
    SpecialLabelValues special() const
    {
        QSettings types(ini(QStringLiteral("Toestellen.ini")), QSettings::IniFormat);
        return {types.value("LABEL/NAME").toString(), types.value("LABEL/CONFIGCODE").toString(),
                types.value("LABEL/MAXPOWER").toString(), types.value("LABEL/VOLTAGE").toString()};
    }

    // The label page of the product's family: its own texts, and the design text everywhere else.
    QString labelProblem(const Product &p, const std::map<F, QString> &own)
    {
        const auto page = LabelWindowSeam::fieldsPageOfFamily(familyOf(p));
        if (!page)
            return {};
        for (F field : {F::FamilyCaption, F::Type, F::ProductReference, F::SerialNumber, F::Power, F::SupplyVoltage,
                        F::BmsBox, F::ArticleCode}) {
            const std::optional<LabelField> lf = labelFieldOf(*page, field);
            if (!lf)
                continue;
            const auto it = own.find(field);
            const QString expected = it != own.end() ? it->second : labelProfile(*page).entry(*lf)->text;
            if (labels->field(*page, field) != expected)
                return QStringLiteral("label field %1 shows \"%2\", not \"%3\"")
                    .arg(int(field))
                    .arg(labels->field(*page, field), expected);
        }
        if (labels->page(*page)->canvas()->mainsStickerVisible() != p.sticker230)
            return QStringLiteral("the 230 V sticker is wrong");
        return {};
    }

    // One product of the shift, from its scan to its result, checked; the problem found, or empty.
    QString runProduct(const Product &p)
    {
        const int family = familyOf(p);
        if (!newUnit(family))
            return QStringLiteral("no new unit");
        start()->EnkelConfig->setChecked(p.enkel);
        const QStringList recordsBefore = records();
        const int startedBefore = started;
        const int printedBefore = printed;
        frame->PageControl1->setCurrentWidget(start());
        start()->OrderNr->setText(QLatin1String(p.order));
        QTest::keyClick(start()->OrderNr, Qt::Key_Return);
        if (!run([&] { return start()->ConfigCode->text() == QLatin1String(p.code) && !query->isVisible(); }))
            return QStringLiteral("the order gave \"%1\"").arg(start()->ConfigCode->text());
        const QString reference = orders.reference(QLatin1String(p.order), QStringLiteral("MXC_BESTELREF"));
        const QString toNumber = reference.size() >= 7 ? QStringLiteral("TO") + reference.mid(6, 6) : QString();

        if (p.end == End::Refused || p.end == End::NoSequence) {
            if (p.end == End::Refused) {
                if (!run([&] { return line->intake().view().codeErrorVisible; }))
                    return QStringLiteral("no code error");
                if (!run([&] { return frame->PageControl1->currentWidget() == start(); }, 2000))
                    return QStringLiteral("not back on the Start page");
            }
            run([] { return false; }, 3000);
            if (started != startedBefore || sequence().isRunning() || records() != recordsBefore)
                return QStringLiteral("a product started");
            if (printed != printedBefore)
                return QStringLiteral("a label was printed");
            if (labels->specialLabelMode())
                return QStringLiteral("the special label of a product before is still on");
            return p.end == End::NoSequence ? labelProblem(p, p.label) : QString();
        }

        if (!run([&] { return started > startedBefore || mountingFromMs >= 0; }))
            return QStringLiteral("the product did not start");
        if (mountingFromMs >= 0) {
            clock().advance(kMountingMs);
            if (!prompts.answer(OrderIntake::kControlPanelButton))
                return QStringLiteral("no control-panel window to close");
            if (!run([&] { return started > startedBefore; }))
                return QStringLiteral("the product did not start after mounting");
        }
        if (frame->PageControl1->currentWidget() != frame->familyPage(family))
            return QStringLiteral("not on the family's page");
        if (const QString problem = labelProblem(p, p.label); !problem.isEmpty())
            return QStringLiteral("after intake: ") + problem;
        if (!operate(p))
            return QStringLiteral("the operator could not go on");
        if (labels->specialLabelMode() != p.specialLabel)
            return QStringLiteral("the special label is %1").arg(p.specialLabel ? "off" : "on");

        // One new record, named and written for this product.
        QStringList fresh = records();
        for (const QString &r : recordsBefore)
            fresh.removeOne(r);
        if (fresh.size() != 1)
            return QStringLiteral("records: ") + fresh.join(u',');
        const bool passed = p.end == End::Pass;
        static const QRegularExpression fileName(QStringLiteral("^(FAIL_)?(\\d{16})_(.*)\\.txt$"));
        const auto m = fileName.match(fresh.first());
        if (!m.hasMatch() || m.captured(1).isEmpty() != passed || m.captured(3) != QLatin1String(p.code))
            return QStringLiteral("record named ") + fresh.first();
        const QString serial = m.captured(2);
        // The network copy is a thread's of its own: the line does not wait for it, the check does.
        if (!QTest::qWaitFor([&] { return line->records().waitingCount() == 0 && !line->records().isForwarding(); },
                             20000))
            return QStringLiteral("the network copy never went");
        QFile file(dir.filePath(QStringLiteral("ProductionLogfileDir/") + fresh.first()));
        QFile network(dir.filePath(QStringLiteral("network/") + fresh.first()));
        if (!file.open(QIODevice::ReadOnly) || !network.open(QIODevice::ReadOnly))
            return QStringLiteral("no record, or no network copy");
        const QByteArray record = file.readAll();
        if (network.readAll() != record)
            return QStringLiteral("the network copy differs");
        if (recordMs < startedMs)
            return QStringLiteral("no record written while the product ran");
        const QByteArray expected =
            expectedRecord(p, serial, passed, tenths(recordMs - startedMs), toNumber,
                           orders.value(QLatin1String(p.order), QStringLiteral("PURCHASE_REF")), special(), unit());
        if (record != expected) {
            const QList<QByteArray> got = record.split('\n'), want = expected.split('\n');
            for (qsizetype i = 0; i < qMax(got.size(), want.size()); ++i)
                if (got.value(i) != want.value(i))
                    return QStringLiteral("record line %1: \"%2\", expected \"%3\"")
                        .arg(i + 1)
                        .arg(QString::fromLatin1(got.value(i).trimmed()), QString::fromLatin1(want.value(i).trimmed()));
        }
        // The unit holds its own family and submode, whatever came before it.
        const QString code = QLatin1String(p.code);
        if (unit().eeprom(242) != code.at(4).unicode() || unit().eeprom(243) != code.at(5).unicode()
            || unit().eeprom(245) != code.at(7).unicode())
            return QStringLiteral("the unit was not programmed as its code says");

        if (passed) {
            std::map<F, QString> printedLabel = p.label;
            printedLabel[F::ProductReference] = code;
            printedLabel[F::SerialNumber] = serial;
            if (const QString problem = labelProblem(p, printedLabel); !problem.isEmpty())
                return QStringLiteral("printed: ") + problem;
        }
        if (printed != printedBefore + (passed ? 1 : 0))
            return QStringLiteral("%1 labels printed").arg(printed - printedBefore);
        if (labels->isVisible())
            return QStringLiteral("the label window stays open");
        if (frame->PageControl1->currentWidget() != start())
            return QStringLiteral("not back on the Start page");
        return {};
    }

    // Every question asked of the operator but mounting a control panel (a record that could not be written,
    // ...).
    QStringList unexpectedQuestions() const
    {
        QStringList out;
        for (const QString &q : asked)
            if (!q.startsWith(OrderIntake::kControlPanelCaption))
                out << q;
        return out;
    }

    QStringList records() const
    {
        return QDir(dir.filePath("ProductionLogfileDir")).entryList({"*.txt"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    // The sample database's orders.
    test::FixedOrders orders;
    std::unique_ptr<test::InProcessUnitLine> unitLine;
    PromptService prompts;
    QStringList asked;
    int printed = 0;
    std::unique_ptr<TMTO> query;
    std::unique_ptr<TPASS> pass;
    std::unique_ptr<TFAILFORM> fail;
    std::unique_ptr<TPrintLabel> labels;
    std::unique_ptr<TProductie> frame;
    ProductionLine *line = nullptr;
    static constexpr qint64 kMountingMs = 30000;
    int started = 0;
    qint64 mountingFromMs = -1; // the control-panel window of the product being taken in opened then
    qint64 startedMs = 0;
    qint64 recordMs = -1;
};

} // namespace vc::shift

#include "production/ui/ProductionLine.h"

#include "common/IniFile.h"
#include "link/LinkSession.h"
#include "production/db/OrderQuery.h"
#include "production/ui/FamilyStepPage.h"
#include "production/ui/Panels.h"
#include "production/ui/StartPage.h"
#include "production/ui/TProductie.h"
#include "common/WindowSeams.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTextCursor>

#include <utility>

namespace vc {

namespace {

QColor colourOf(FieldColour c)
{
    switch (c) {
    case FieldColour::Lime: return panels::lime;
    case FieldColour::Red: return panels::red;
    case FieldColour::Yellow: return panels::yellow;
    default: return panels::white;
    }
}

// Forwards to whichever label printer the line uses at the time (none: no label).
class LabelRelay final : public ProductLabelPrinter
{
public:
    ProductLabelPrinter **target;
    explicit LabelRelay(ProductLabelPrinter **t) : target(t) {}
    void setSpecialLabel(bool enabled, const SpecialLabel &texts) override
    {
        if (*target)
            (*target)->setSpecialLabel(enabled, texts);
    }
    void setSpecialSerial(const QString &serial) override
    {
        if (*target)
            (*target)->setSpecialSerial(serial);
    }
    QCoro::Task<void> printProductLabel(ProductState product, QString serial, StopToken stop) override
    {
        if (*target) {
            auto print = (*target)->printProductLabel(std::move(product), std::move(serial), stop);
            co_await print;
        }
    }
};

} // namespace

// The label window as the sequence needs it, found through the frame's hook when it is used.
class LabelWindowPrinter final : public ProductLabelPrinter
{
public:
    // enkelConfig: the Start page's "Enkel configureren" as it is when the label is done.
    LabelWindowPrinter(TProductie &frame, std::function<bool()> enkelConfig)
        : m_frame(frame), m_enkelConfig(std::move(enkelConfig))
    {
    }
    LabelWindowSeam *seam() const { return m_frame.hooks.labelWindow ? m_frame.hooks.labelWindow() : nullptr; }

    void setSpecialLabel(bool enabled, const SpecialLabel &t) override
    {
        if (LabelWindowSeam *w = seam()) {
            w->setSpecialLabelMode(enabled);
            // The boxes take the file's texts whenever it has the key, also with the special label off: the
            // operator prints such labels by hand from the "LABEL" button.
            if (t.present)
                w->setSpecialLabelTexts({t.name, t.configCode, t.maxPower, t.voltage});
        }
    }
    void setSpecialSerial(const QString &serial) override
    {
        if (LabelWindowSeam *w = seam())
            w->setSpecialSerialNumber(serial);
    }
    QCoro::Task<void> printProductLabel(ProductState product, QString serial, StopToken stop) override
    {
        LabelWindowSeam *w = seam();
        const auto page = LabelWindowSeam::pageOfFamily(product.familyIndex);
        if (!w || !page)
            co_return;
        w->setField(*page, LabelWindowSeam::Field::ProductReference, product.configCode);
        w->setField(*page, LabelWindowSeam::Field::SerialNumber, serial);
        if (product.familyIndex == FamilyPE)
            w->setField(*page, LabelWindowSeam::Field::ArticleCode, product.label.peReference);
        LabelWindowSeam::AutoPrint request;
        request.familyIndex = product.familyIndex;
        request.finishWithoutOperator = m_enkelConfig;
        auto print = w->runAutoPrint(request, stop);
        co_await print;
    }
    // Intake's label fields of the product's family page, as a whole: the page starts from its design texts,
    // so a field this product does not set shows nothing of the product before.
    void fill(const ProductState &p)
    {
        LabelWindowSeam *w = seam();
        const auto page = LabelWindowSeam::fieldsPageOfFamily(p.familyIndex);
        if (!w || !page)
            return;
        w->clearPage(*page);
        using F = LabelWindowSeam::Field;
        const ProductLabelFields &l = p.label;
        const std::pair<F, const QString &> fields[] = {{F::FamilyCaption, l.caption}, {F::Type, l.type},
                                                         {F::Power, l.power},          {F::SupplyVoltage, l.supply},
                                                         {F::BmsBox, l.bmsBox},        {F::ArticleCode, l.peReference}};
        for (const auto &[field, text] : fields)
            if (!text.isEmpty())
                w->setField(*page, field, text);
        w->setMainsStickerVisible(*page, l.sticker230);
    }

private:
    TProductie &m_frame;
    std::function<bool()> m_enkelConfig;
};

ProductionLine::ProductionLine(TProductie &frame, OrderQuery *query, const Folders &folders, ResultSink *results)
    : QObject(&frame), m_frame(frame), m_folders(folders)
{
    StartPage *start = frame.start;
    m_intake = std::make_unique<OrderIntake>(frame.codeTables(), query);
    m_intake->setMessages(&frame.lineMessages());
    m_intake->setAutoMode(start->CheckBox1->isChecked());
    m_intake->setEnkelConfig(start->EnkelConfig->isChecked());
    m_intake->setToAuto(start->TOAuto->isChecked());

    m_records = std::make_unique<RecordWriter>(folders.records, folders.outbox);
    // "Enkel configureren" counts as it is when a step asks, not as it was at intake.
    const auto enkelConfig = [this] { return m_intake->view().enkelConfig; };
    auto *labelWindow = new LabelWindowPrinter(frame, enkelConfig);
    m_labels = labelWindow;
    m_labelWindow = labelWindow;
    applySettings();
    // The start-up decides whether the database is in use after the windows were made, and "ReadIniSettings"
    // reads the network folders again: the folders follow both.
    connect(&frame, &TProductie::modeOptionsApplied, this, &ProductionLine::applySettings);
    connect(frame.ReadIniSettings, &QPushButton::clicked, this, &ProductionLine::applySettings);

    auto *relay = new LabelRelay(&m_labels);
    ProductionSequence::Context c;
    c.link = &frame.link();
    c.records = m_records.get();
    c.labels = relay;
    c.iniFolder = folders.ini;
    c.enkelConfig = enkelConfig;
    c.setWaitingForUnplug = [this](bool on) { m_frame.waitingForUnplug = on; };
    c.shownVersion = [this] { return m_frame.dspVersionInfo2->text(); };
    c.messages = &frame.lineMessages();
    c.sensorText = [this](int family, SensorCase k) {
        return m_frame.sensorTexts().text(family, m_frame.language(), k);
    };
    c.results = results;
    c.operatingMode = frame.operatingMode();
    m_sequence = std::make_unique<ProductionSequence>(c);
    // The relay lives as long as the sequence that uses it.
    connect(m_sequence.get(), &QObject::destroyed, [relay, labelWindow] {
        delete relay;
        delete labelWindow;
    });

    // Start page -> intake.
    connect(start->OrderNr, &QLineEdit::textChanged, this, [this](const QString &t) { m_intake->setOrderNr(t); });
    connect(start->OrderNr, &QLineEdit::returnPressed, this, [this] {
        m_intake->OrderNrKeyUp(OrderIntake::kEnterKey);
    });
    connect(start->BitBtn8, &QPushButton::clicked, this, [this] {
        m_intake->BitBtn8Click();
    });
    // Every key release in the code edit is a new intake.
    connect(start->ConfigCode, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_intake->setConfigCode(t);
        m_intake->ConfigCodeKeyUp();
    });
    connect(start->ConfigCode, &QLineEdit::returnPressed, this, [this] {
        m_intake->ConfigCodeKeyUp();
    });
    connect(start->Start, &QPushButton::clicked, this, [this] {
        m_intake->setConfigCode(m_frame.start->ConfigCode->text());
        m_intake->StartClick();
    });
    connect(start->TONummer, &QLineEdit::textEdited, this, [this](const QString &t) { m_intake->setToNumber(t); });
    connect(start->CheckBox1, &QCheckBox::toggled, this, [this](bool on) { m_intake->setAutoMode(on); });
    connect(start->EnkelConfig, &QCheckBox::toggled, this, [this](bool on) { m_intake->setEnkelConfig(on); });
    connect(start->TOAuto, &QCheckBox::toggled, this, [this](bool on) { m_intake->setToAuto(on); });
    connect(m_intake.get(), &OrderIntake::changed, this, &ProductionLine::showIntake);
    connect(m_intake.get(), &OrderIntake::orderNrSelected, this, [this] { m_frame.start->OrderNr->selectAll(); });
    connect(m_intake.get(), &OrderIntake::pageChosen, this, [this](int page) {
        QWidget *p = page == 0 ? m_frame.start : m_frame.familyPage(page);
        if (p)
            m_frame.PageControl1->setCurrentWidget(p);
    });
    connect(m_intake.get(), &OrderIntake::labelFieldsReady, this, [this](const ProductState &p) {
        if (m_labels)
            m_labels->setSpecialLabel(false, {});
        if (m_labels == m_labelWindow)
            m_labelWindow->fill(p);
    });
    connect(m_intake.get(), &OrderIntake::productStarted, this, [this](const ProductState &p, int firstStep) {
        m_runningFamily = p.familyIndex;
        // A new product shows its family's page, also when the Start page was up for the scan.
        if (QWidget *page = m_frame.familyPage(p.familyIndex))
            m_frame.PageControl1->setCurrentWidget(page);
        m_shownStep = -1;
        m_sequence->start(p, firstStep);
        showSequence();
    });

    // Frame and pages -> sequence.
    connect(&frame, &TProductie::stopRequested, this, [this] { m_sequence->stopClicked(); });
    // The program is ending, not the product failing: no record, no FAIL window.
    connect(&frame, &TProductie::closing, this, [this] {
        m_sequence->cancel();
        m_intake->cancel();
    });
    // While the Start page is up the run waits between its pages, so a scan for the next product is not
    // taken away from the operator.
    connect(frame.PageControl1, &QTabWidget::currentChanged, this,
            [this] { m_sequence->setHeld(m_frame.PageControl1->currentWidget() == m_frame.start); });
    m_sequence->setHeld(frame.PageControl1->currentWidget() == frame.start);
    // Each family page shows the sequence while its family runs, and only its buttons reach the sequence then.
    for (int family = FamilySO; family <= FamilyKV; ++family) {
        FamilyStepPage *steps = page(family);
        if (!steps)
            continue;
        connect(steps, &FamilyStepPage::pressed, this, [this, family](ProductionSequence::Press button) {
            if (m_runningFamily == family)
                m_sequence->press(button);
        });
        connect(m_sequence.get(), &ProductionSequence::changed, steps, [this, steps, family] {
            if (m_runningFamily == family)
                steps->showView(m_sequence->view(), m_sequence->product());
        });
    }
    connect(m_sequence.get(), &ProductionSequence::changed, this, &ProductionLine::showSequence);
    connect(m_sequence.get(), &ProductionSequence::errorLine, this, [this](const QString &line) {
        QTextCursor top(m_frame.Memo1->document());
        top.movePosition(QTextCursor::Start);
        top.insertText(line + u'\n');
    });
    connect(m_sequence.get(), &ProductionSequence::resultShown, this, &ProductionLine::onResult);
    // The programming or the knob check starting again takes down the FAIL window of its last try.
    connect(m_sequence.get(), &ProductionSequence::resultHidden, &m_frame, &TProductie::hideResult);

    m_outboxLabel = new QLabel(start);
    m_outboxLabel->setObjectName(QStringLiteral("OutboxCount"));
    m_outboxLabel->hide();
    if (auto *box = qobject_cast<QBoxLayout *>(start->layout()))
        box->insertWidget(box->count() - 1, m_outboxLabel);
    const auto showWaiting = [this](int count) {
        m_outboxLabel->setText(QStringLiteral("Records wachtend op het netwerk: %1").arg(count));
        m_outboxLabel->setVisible(count > 0);
    };
    connect(m_records.get(), &RecordWriter::waitingCountChanged, this, showWaiting);
    showWaiting(m_records->waitingCount());
    // The result rows waiting for the database, under the records waiting for the network.
    m_resultsLabel = new QLabel(start);
    m_resultsLabel->setObjectName(QStringLiteral("ResultsWaiting"));
    m_resultsLabel->hide();
    if (auto *box = qobject_cast<QBoxLayout *>(start->layout()))
        box->insertWidget(box->indexOf(m_outboxLabel) + 1, m_resultsLabel);
    showResultsWaiting(results ? results->waitingCount() : 0);
    showIntake();
    showSequence();
}

ProductionLine::~ProductionLine()
{
    m_sequence->cancel();
    m_intake->cancel();
}

void ProductionLine::showResultsWaiting(int count)
{
    if (!m_resultsLabel)
        return;
    m_resultsLabel->setText(QStringLiteral("Resultaten wachtend op de database: %1").arg(count));
    m_resultsLabel->setVisible(count > 0);
}

void ProductionLine::useLabels(ProductLabelPrinter *labels)
{
    m_labels = labels;
}

FamilyStepPage *ProductionLine::page(int familyIndex) const
{
    QWidget *host = m_frame.familyPage(familyIndex);
    return host ? host->findChild<FamilyStepPage *>() : nullptr;
}

void ProductionLine::applySettings()
{
    const bool database = m_frame.databaseEnabled();
    m_intake->setDatabaseInUse(database);
    m_intake->setToNumberFolder(database ? m_frame.serverFolders().toNumberDir : m_folders.toNumbers);
    m_records->setNetworkFolder(database ? m_frame.serverFolders().logfileDir : QString());
    m_intake->setPelmoReferences(
        OrderIntake::readPelmoReferences(QDir(m_folders.ini).filePath(OrderIntake::kPelmoUnitsFile)));
}

void ProductionLine::showIntake()
{
    const IntakeView &v = m_intake->view();
    StartPage *s = m_frame.start;
    if (s->ConfigCode->text() != v.configCode)
        s->ConfigCode->setText(v.configCode);
    if (s->TONummer->text() != v.toNumber)
        s->TONummer->setText(v.toNumber);
    panels::paint(s->TONummer, colourOf(v.toNumberColour));
    // The panel names a problem of the settings files in place of its own text, which comes back after.
    if (!v.codeProblem.isEmpty()) {
        if (!m_codeErrorOwnText)
            m_codeErrorOwnText = s->CodeErrorPanel->text();
        s->CodeErrorPanel->setWordWrap(true);
        s->CodeErrorPanel->setText(v.codeProblem);
    } else if (m_codeErrorOwnText) {
        s->CodeErrorPanel->setText(*std::exchange(m_codeErrorOwnText, std::nullopt));
    }
    s->CodeErrorPanel->setVisible(v.codeErrorVisible);
    s->PanelToestel->setText(v.panelToestel);
    s->PanelMode->setText(v.panelMode);
    panels::paint(s->PanelBed, colourOf(v.bed));
    panels::paint(s->PanelGeenBed, colourOf(v.geenBed));
    s->PanelBed->setEnabled(v.bedEnabled);
    s->PanelGeenBed->setEnabled(v.bedEnabled);
    panels::paint(s->PanelRuimteSensor, colourOf(v.room));
    panels::paint(s->PanelGeenRuimteSensor, colourOf(v.geenRoom));
    s->PanelRuimteSensor->setEnabled(v.roomEnabled);
    s->PanelGeenRuimteSensor->setEnabled(v.roomEnabled);
    panels::paint(s->PanelWaterTempSensor, colourOf(v.water));
    panels::paint(s->PanelGeenWaterTempSensor, colourOf(v.geenWater));
}

void ProductionLine::showSequence()
{
    const SequenceView &v = m_sequence->view();
    panels::paint(m_frame.TestPanel, colourOf(v.testPanel));
    m_frame.TestTijd->setText(v.testTime);
    // STOP does something only while a product runs.
    m_frame.BitBtn19->setEnabled(m_sequence->isRunning());
    if (v.step > 0 && v.step != m_shownStep) {
        m_shownStep = v.step;
        if (QWidget *p = m_frame.familyPage(m_runningFamily))
            m_frame.PageControl1->setCurrentWidget(p);
    }
    if (v.step == 0)
        m_shownStep = 0;
}

void ProductionLine::onResult(bool passed)
{
    // A task that failed on its page leaves the product on the line: its record comes when it ends.
    if (FamilyStepPage *p = m_sequence->isRunning() ? nullptr : page(m_runningFamily)) {
        QFile record(m_sequence->lastRecordPath());
        if (record.open(QIODevice::ReadOnly))
            p->showRecord(fromWindows1252(record.readAll()));
    }
    if (!m_sequence->isRunning()) {
        // The product has ended: back to the Start page for the next one.
        m_frame.PageControl1->setCurrentWidget(m_frame.start);
    }
    m_frame.showResult(passed);
}

} // namespace vc

/*
 * Runs the label window: one tab per label page, the special label's edit boxes and copy series,
 * and the automatic print sequence. A timer ticks m_sequence, which acts on the window through the
 * callbacks given to it in the constructor, and each print goes through m_setup.output. Printing
 * and waiting are coroutines on the window's thread, so the window can be closed or destroyed
 * while one is suspended. They therefore hold stop tokens in local variables and check them after
 * a wait before touching a member. A label must be made before it is printed, as printing sends
 * the bitmap last composed.
 */
#include "labels/TPrintLabel.h"

#include "common/IniFile.h"
#include "common/WindowPlacement.h"
#include "labels/LabelPage.h"
#include "production/core/DeviceTypeFile.h"
#include "production/core/SerialNumberSource.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vc {

namespace {

constexpr int kSequenceTickMs = 500;
constexpr int kCopyPauseMs = 100;
// How long one wait for the window to be hidden lasts before it looks again (no limit as such).
constexpr qint64 kHiddenRecheckMs = 60 * 60 * 1000;

} // namespace

// The callbacks use widgets that are created further down, so the timer driving the sequence
// starts only near the end of the constructor. Without an output or a serial number source in the
// setup, the system's printers and the shared source are used.
TPrintLabel::TPrintLabel(Setup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_setup(std::move(setup)),
      m_sequence({
          [this](Page p) { selectPage(p); },
          [this](Page p) { makeLabel(p); },
          [this](Page p) { printPage(p); },
          [this] { return m_enablePrinting->isChecked(); },
          [this] { return isVisible(); },
          [this] { return m_printsRunning > 0; },
          {},
          [this] { finish(); },
      })
{
    setObjectName(QStringLiteral("PrintLabel"));
    setWindowTitle(QStringLiteral("PrintLabel"));
    if (!m_setup.output)
        m_setup.output = std::make_unique<PrinterOutput>();
    if (!m_setup.serials)
        m_setup.serials = &SerialNumberSource::shared();

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_enablePrinting = new QCheckBox(QStringLiteral("Enable printing"));
    m_enablePrinting->setObjectName(QStringLiteral("EnablePrinting"));
    m_enablePrinting->setChecked(true);
    m_printerSettings = new QPushButton(QStringLiteral("PRINTER Settings"));
    m_printerSettings->setObjectName(QStringLiteral("PrinterSettings"));
    top->addWidget(m_enablePrinting);
    top->addWidget(m_printerSettings);
    top->addStretch(1);
    layout->addLayout(top);
    m_offsetNotice = new QLabel;
    m_offsetNotice->setObjectName(QStringLiteral("OffsetNotice"));
    m_offsetNotice->setWordWrap(true);
    m_offsetNotice->setMargin(6);
    m_offsetNotice->setStyleSheet(QStringLiteral("#OffsetNotice { background-color: #ffd27f; }"));
    m_offsetNotice->hide();
    layout->addWidget(m_offsetNotice);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("LabelPages"));
    // Tabs are added in the order of the Page values, so a tab's index is its Page; selectPage()
    // and activePage() convert between them with a plain cast.
    for (int i = 0; i < kPageCount; ++i) {
        const Page page = Page(i);
        auto *p = new LabelPage(labelProfile(page), LabelPage::Kind::Window);
        p->setObjectName(QStringLiteral("LabelPage") + labelProfile(page).offsetSection);
        m_pages[std::size_t(i)] = p;
        m_tabs->addTab(p, labelProfile(page).caption);
        connect(p, &LabelPage::makeLabelClicked, this, [this, page] { makeLabel(page); });
        connect(p, &LabelPage::printClicked, this, [this] { printPage(activePage()); });
        connect(p, &LabelPage::printingOkClicked, this, &TPrintLabel::finish);
        connect(p, &LabelPage::saveClicked, this, [this] { saveOffsets(); });
    }
    layout->addWidget(m_tabs);

    // The special label's own controls.
    LabelPage *osnel = page(Page::Osnel);
    auto *form = new QFormLayout;
    for (int n = 1; n <= 5; ++n) {
        auto *e = new QLineEdit;
        e->setObjectName(QStringLiteral("E%1").arg(n));
        m_edits[std::size_t(n - 1)] = e;
        form->addRow(QStringLiteral("E%1").arg(n), e);
    }
    m_copies = new QSpinBox;
    m_copies->setObjectName(QStringLiteral("Copies"));
    m_copies->setRange(1, 999);
    m_copies->setValue(1);
    form->addRow(QStringLiteral("Aantal te printen : "), m_copies);
    m_printCopies = new QPushButton(QStringLiteral("print"));
    m_printCopies->setObjectName(QStringLiteral("PrintCopies"));
    m_cancelCopies = new QPushButton(QStringLiteral("cancel"));
    m_cancelCopies->setObjectName(QStringLiteral("CancelCopies"));
    // Cancel is enabled only while a series runs; showCopiesRunning() switches the two buttons in
    // opposite directions.
    m_cancelCopies->setEnabled(false);
    auto *copyButtons = new QHBoxLayout;
    copyButtons->addWidget(m_printCopies);
    copyButtons->addWidget(m_cancelCopies);
    form->addRow(QString(), copyButtons);
    osnel->extras()->addLayout(form);
    connect(m_printCopies, &QPushButton::clicked, this, [this] { printSpecialCopies(m_copies->value()); });
    connect(m_cancelCopies, &QPushButton::clicked, this, &TPrintLabel::cancelSpecialCopies);
    connect(m_printerSettings, &QPushButton::clicked, this, [this] { m_setup.output->setUp(this); });

    readOffsets();
    loadTemplates();

    connect(&m_timer, &Timer::timeout, this, [this] { m_sequence.tick(); });
    m_timer.start(kSequenceTickMs);

    // The size is fixed last, since the templates read above can change the size of the pages.
    adjustSize();
    setFixedSize(sizeHint());
}

TPrintLabel::~TPrintLabel() = default;

// The parts are joined without a separator between them, so startFolder has to end with a slash.
// templateFolder() relies on the same.
QString TPrintLabel::deviceTypeFilePath() const
{
    return m_setup.startFolder + QStringLiteral("inifiles/") + QString::fromLatin1(devicetype::kFileName);
}

QString TPrintLabel::templateFolder() const
{
    return m_setup.startFolder + QString::fromLatin1(kTemplateFolder) + QLatin1Char('/');
}

// One reading of the file serves all pages. The notice comes after the loop because it gathers the
// flags that readSettings() sets.
void TPrintLabel::readOffsets()
{
    const DeviceTypeFile file(deviceTypeFilePath());
    for (LabelPage *p : m_pages)
        p->readSettings(file);
    showOffsetNotice();
}

// Builds the list anew on each call, so a page drops out once its offsets are saved, and the
// notice disappears when no page is left.
void TPrintLabel::showOffsetNotice()
{
    // Said in the window, where the offsets are set, for as long as it holds: not a message per label.
    QStringList pages;
    for (const LabelPage *p : m_pages)
        if (p->offsetsFromScreen())
            pages << p->profile().caption;
    m_offsetNotice->setText(screenOffsetsNotice(pages));
    m_offsetNotice->setVisible(!pages.isEmpty());
}

// The gate file decides for the whole folder: without it no template is tried and nothing is
// reported. With it, each listed page is tried on its own, so one unreadable picture costs only
// that page its template. That counts as a remark, not a failure, and does not bring up the
// message window.
void TPrintLabel::loadTemplates()
{
    const QString folder = templateFolder();
    if (!QFileInfo::exists(folder + QString::fromLatin1(kTemplateGateFile)))
        return; // no product templates at all: every page keeps its built-in one
    for (const Page p : {Page::Duvan, Page::Solen, Page::Pelmo, Page::NirvelDuvan, Page::Mirat}) {
        const QString path = folder + labelProfile(p).templateFile;
        QString error;
        if (!page(p)->loadTemplateFile(path, &error))
            tell(QStringLiteral("Label template %1 could not be read (%2); the %3 label keeps its built-in "
                                "template.")
                     .arg(QDir::toNativeSeparators(path), error, labelProfile(p).caption),
                 false);
    }
}

// Without a message window the line is dropped. A failure also turns the window red and brings it
// up; other lines are just added.
void TPrintLabel::tell(const QString &line, bool failure)
{
    if (!m_setup.messages)
        return;
    m_setup.messages->addLine(line);
    if (failure) {
        m_setup.messages->setColour(MessageWindow::Colour::Red);
        m_setup.messages->showMessages();
    }
}

// A tab widget with no current tab reports -1, which becomes the first page here.
LabelWindowSeam::Page TPrintLabel::activePage() const
{
    return Page(qBound(0, m_tabs->currentIndex(), kPageCount - 1));
}

void TPrintLabel::selectPage(Page p)
{
    m_tabs->setCurrentIndex(int(p));
}

// Not every page has every field: labelFieldOf() gives nothing for a field that page p lacks, and
// the text is then dropped. field() returns an empty string in the same case.
void TPrintLabel::setField(Page p, Field f, const QString &text)
{
    if (const std::optional<LabelField> lf = labelFieldOf(p, f))
        page(p)->setFieldText(*lf, text);
}

QString TPrintLabel::field(Page p, Field f) const
{
    const std::optional<LabelField> lf = labelFieldOf(p, f);
    return lf ? page(p)->fieldText(*lf) : QString();
}

void TPrintLabel::setMainsStickerVisible(Page p, bool visible)
{
    page(p)->canvas()->setMainsStickerVisible(visible);
}

// Puts back the profile's own texts, which need not be empty, and takes the sticker off. Offsets,
// template and the last composed bitmap stay, so the cleared state reaches the printed label only
// with the next makeLabel().
void TPrintLabel::clearPage(Page p)
{
    LabelPage *target = page(p);
    for (const LabelFieldLayout &entry : target->profile().fields)
        target->setFieldText(entry.field, entry.text);
    target->canvas()->setMainsStickerVisible(false);
}

void TPrintLabel::setSpecialLabelMode(bool on)
{
    m_sequence.setSpecialLabelMode(on);
}

// E1, E2, E4 and E5 feed T1, T2, T4 and T5. Index 2 is passed over because T3 holds the serial
// number, which setSpecialSerialNumber() or fillSpecialTexts() supplies.
void TPrintLabel::setSpecialLabelTexts(const SpecialLabelTexts &t)
{
    m_edits[0]->setText(t.name);
    m_edits[1]->setText(t.configCode);
    m_edits[3]->setText(t.maxPower);
    m_edits[4]->setText(t.voltage);
}

LabelWindowSeam::SpecialLabelTexts TPrintLabel::specialLabelTexts() const
{
    return {m_edits[0]->text(), m_edits[1]->text(), m_edits[3]->text(), m_edits[4]->text()};
}

void TPrintLabel::setSpecialSerialNumber(const QString &serial)
{
    page(Page::Osnel)->setFieldText(LabelField::T3, serial);
}

// Outside special-label mode each call takes a new number from the serial source, so it must run
// once per label and not merely to refresh the view. Editing an offset calls the page's compose()
// directly and so uses up no number.
void TPrintLabel::fillSpecialTexts()
{
    LabelPage *osnel = page(Page::Osnel);
    osnel->setFieldText(LabelField::T1, m_edits[0]->text());
    osnel->setFieldText(LabelField::T2, m_edits[1]->text());
    // In special-label mode T3 carries the record's serial number; otherwise every label gets its own.
    if (!m_sequence.specialLabelMode())
        osnel->setFieldText(LabelField::T3, m_setup.serials->issue().text);
    osnel->setFieldText(LabelField::T4, m_edits[3]->text());
    osnel->setFieldText(LabelField::T5, m_edits[4]->text());
}

// The texts must be in the fields before compose(), which renders the fields as they stand.
void TPrintLabel::makeLabel(Page p)
{
    if (p == Page::Osnel)
        fillSpecialTexts();
    page(p)->compose();
}

// Sends the bitmap last composed. It is passed by value, so a label made while the job runs does
// not alter that job. The buttons drop the returned task; a QCoro task starts at once and runs on
// without it, which is why the stop token is needed.
QCoro::Task<bool> TPrintLabel::printPage(Page p)
{
    const StopToken stop = m_scope.token();
    // A counter, not a flag: a second print can be asked for while the first is waiting, and the
    // sequence must see printing as busy until both have ended.
    ++m_printsRunning;
    const PrintOutcome outcome = co_await m_setup.output->print(page(p)->printedLabel(), stop);
    // The window is going: nothing of it may be touched.
    if (stop.stopRequested())
        co_return false;
    --m_printsRunning;
    if (outcome.printed)
        co_return true;
    tell(QStringLiteral("The %1 label was not printed: %2.").arg(labelProfile(p).caption, outcome.error), true);
    co_return false;
}

// Saves the page on show only. Edited offsets on other tabs stay unsaved until SAVE is pressed
// there.
bool TPrintLabel::saveOffsets()
{
    QString error;
    if (page(activePage())->saveOffsets(deviceTypeFilePath(), &error)) {
        showOffsetNotice();
        return true;
    }
    tell(QStringLiteral("The label offsets could not be saved in %1: %2")
             .arg(QDir::toNativeSeparators(deviceTypeFilePath()), error),
         true);
    return false;
}

// Makes and prints the copies one after another, composing anew each time so that each copy can
// carry its own serial number. Two tokens are in play: the one from m_copiesScope ends the series
// on cancel, the one from m_scope tells that the window is going. Each early return leaves the
// buttons alone; a series that runs out or stops at a failed print puts them back at the end.
QCoro::Task<void> TPrintLabel::printSpecialCopies(int copies)
{
    // One series at a time: a second one would print between the first one's copies, each with its own
    // number, and the operator could not tell how many went out.
    if (m_copiesRunning)
        co_return;
    const StopToken stop = m_copiesScope.token();
    showCopiesRunning(true);
    for (int i = 0; i < copies; ++i) {
        makeLabel(Page::Osnel);
        const bool painted = co_await sleepFor(kCopyPauseMs, stop);
        // Cancelled or the window going: cancel has put the buttons back, and nothing else is touched.
        if (!painted)
            co_return;
        // A printer that fails fails every copy after it too: one message, not a message per copy. The copy
        // being printed when "cancel" comes still ends (and tells its failure); no copy comes after it.
        const StopToken window = m_scope.token();
        const bool printed = co_await printPage(Page::Osnel);
        // After a cancel the operator may already have started a new series while this copy was
        // still printing. Going on here would print more copies, or reset the buttons of that new
        // series.
        if (window.stopRequested() || stop.stopRequested())
            co_return;
        if (!printed)
            break;
        const bool paused = co_await sleepFor(kCopyPauseMs, stop);
        if (!paused)
            co_return;
    }
    showCopiesRunning(false);
}

// Puts the buttons back itself, because the stopped series returns without touching them and may
// still be waiting for its last copy.
void TPrintLabel::cancelSpecialCopies()
{
    if (!m_copiesRunning)
        return;
    m_copiesScope.stop();
    showCopiesRunning(false);
}

// The flag and the buttons change together. The flag also stops a series asked for in code, which
// no disabled button would hold back.
void TPrintLabel::showCopiesRunning(bool running)
{
    m_copiesRunning = running;
    m_printCopies->setEnabled(!running);
    m_cancelCopies->setEnabled(running);
}

// The family index goes in first, so the sequence has it from step 1 on.
void TPrintLabel::startAutoPrint(int familyIndex)
{
    m_sequence.setFamilyIndex(familyIndex);
    m_sequence.setStep(1);
}

// The step is reset before the window hides, because hiding wakes runAutoPrint(), and its caller
// may start the next label; a reset after that could undo the new start.
void TPrintLabel::finish()
{
    m_sequence.setStep(0);
    hide();
}

void TPrintLabel::openSpecialLabelPage()
{
    selectPage(Page::Osnel);
    show();
    raise();
}

// Shows the window, starts the sequence and waits until the window is hidden, whether by finish()
// or by the operator closing it; both count as Finished. The request is taken by value so that it
// lives through the waits.
QCoro::Task<LabelWindowSeam::AutoPrintEnd> TPrintLabel::runAutoPrint(AutoPrint request, StopToken stop)
{
    // The caller's STOP, or this window going (its scope): either ends the wait without touching the window.
    const StopToken window = m_scope.token();
    m_sequence.setFinishWithoutOperator(std::move(request.finishWithoutOperator));
    show();
    raise();
    // One turn of the event loop lets the window appear before the sequence starts.
    const bool shown = co_await yieldOnce(stop, window);
    if (!shown)
        co_return AutoPrintEnd::Stopped;
    startAutoPrint(request.familyIndex);
    for (;;) {
        // The wait also ends without the window being hidden when its time is up; the loop then
        // simply waits again.
        const bool hidden =
            co_await waitFor([this] { return isHidden(); }, kHiddenRecheckMs, &m_hidden, stop, window);
        if (window.stopRequested() || stop.stopRequested())
            co_return AutoPrintEnd::Stopped;
        if (hidden)
            co_return AutoPrintEnd::Finished;
    }
}

// The window is centred anew each time it is shown; without a centreOn widget it keeps its place.
void TPrintLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_setup.centreOn)
        placeWindowCentredOn(this, m_setup.centreOn->frameGeometry().center());
}

// Only wakes the wait in runAutoPrint(), which checks isHidden() for itself, so a hide event that
// does not really hide the window does not end the run.
void TPrintLabel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_hidden.notify();
}

} // namespace vc

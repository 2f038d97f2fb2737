/*
 * Assembles the production window from a top panel and a set of tabs, then loads the device-type
 * tables, server folders and language texts from the ini folder. Two timers drive it afterwards:
 * Timer1 runs the link's tick and paints its outcome on the status panel and lamps, and Timer2
 * steers the focus, the blinking error panel and the product summary. Other windows are reached
 * through hooks, which may be unset, and through the signals emitted here. Results are asked as
 * prompts, and an answered one prepares the page and the link's health for the next unit. Load
 * problems end up in the memo on the ERRORS tab, the graver ones in a message box as well.
 */
#include "production/ui/TProductie.h"

#include "common/Clock.h"
#include "link/LinkSession.h"
#include "production/db/OrderQuery.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/OtherPage.h"
#include "production/ui/Panels.h"
#include "production/ui/StartPage.h"
#include "production/ui/TResultWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vc {

namespace {

const QString kDisconnected = QStringLiteral("DISCONNECTED");
const QString kConnected = QStringLiteral("CONNECTED");

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The order matters: the pages exist before FormCreate runs, because loading refreshes the Other
// page, writes problems to Memo1 and fills the texts registered while the pages were built.
TProductie::TProductie(const Context &context, QWidget *parent)
    : QWidget(parent), m_link(context.link), m_prompts(context.prompts), m_mode(context.mode),
      m_iniFolder(context.iniFolder)
{
    setObjectName(QStringLiteral("TProductie"));
    setWindowTitle(QStringLiteral("Production page"));
    m_options.mode = m_mode;

    // The frame sits centred in the window at any size.
    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("FramePanel"));
    frame->setMaximumWidth(1100);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(buildTopPanel());
    PageControl1 = new QTabWidget(frame);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    frameLayout->addWidget(PageControl1, 1);
    auto *outer = new QHBoxLayout(this);
    // The side stretches have factor 0 and the frame 1, so the frame takes the width first, up to
    // 1100, and the sides share the rest. A 1300 pixel wide window leaves about 100 on each side,
    // less the layout's margins.
    outer->addStretch(0);
    outer->addWidget(frame, 1);
    outer->addStretch(0);

    buildPages();

    // The timer logic gets its ways of sending as two functions, one for framed text and one for
    // raw text. Each asks m_link for its serial port at the moment of sending.
    m_linkTimer = std::make_unique<ProductionLinkTimer>(
        m_link.state(), &m_link.health(),
        ProductionLinkTimer::Senders{[this](const QString &t) { m_link.serial().SendFrame(t); },
                                     [this](const QString &t) { m_link.serial().SendRaw(t); }});
    // Only set up here; openProduction starts it and FormClose stops it. Timer2 below starts at
    // once, but its handler does nothing while the window is not visible.
    Timer1 = new Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(ProductionLinkTimer::kConnectedIntervalMs);
    connect(Timer1, &Timer::timeout, this, &TProductie::Timer1Timer);
    Timer2 = new Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &Timer::timeout, this, &TProductie::Timer2Timer);
    Timer2->start();

    resize(1024, 740);
    FormCreate();
}

TProductie::~TProductie() = default;

// The panel is made as a child of the window and moves under the frame when the constructor adds
// it to the frame's layout.
QWidget *TProductie::buildTopPanel()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);

    TestPanel = new QWidget(top);
    TestPanel->setObjectName(QStringLiteral("TestPanel"));
    panels::paint(TestPanel, panels::white);
    auto *test = new QHBoxLayout(TestPanel);
    test->addWidget(label(QStringLiteral("TestTijdLabel"), QStringLiteral("Test Tijd : "), TestPanel));
    TestTijd = label(QStringLiteral("TestTijd"), QStringLiteral("00:00"), TestPanel);
    QFont big = TestTijd->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    TestTijd->setFont(big);
    test->addWidget(TestTijd);
    BitBtn19 = button(QStringLiteral("BitBtn19"), QStringLiteral("STOP"), TestPanel);
    BitBtn19->setFont(big);
    connect(BitBtn19, &QPushButton::clicked, this, &TProductie::BitBtn19Click);
    test->addWidget(BitBtn19);
    row->addWidget(TestPanel);

    auto *connection = new QGroupBox(top);
    connection->setObjectName(QStringLiteral("ConnectionGroup"));
    auto *c = new QGridLayout(connection);
    dspConnectionStatusPanel = panels::make(QStringLiteral("dspConnectionStatusPanel"), QString(), connection);
    dspConnectionStatusPanel->setFixedSize(24, 24);
    panels::paint(dspConnectionStatusPanel, panels::red);
    dspConnectionStatus = panels::make(QStringLiteral("dspConnectionStatus"), kDisconnected, connection);
    panels::paint(dspConnectionStatus, panels::red);
    StaticText2 = label(QStringLiteral("StaticText2"), QStringLiteral("FW V :"), connection);
    // A QLabel has no double-click signal, so the window watches the label's events in
    // eventFilter.
    StaticText2->installEventFilter(this);
    dspVersionInfo2 = label(QStringLiteral("dspVersionInfo2"), QStringLiteral("N/A"), connection);
    c->addWidget(dspConnectionStatusPanel, 0, 0);
    c->addWidget(dspConnectionStatus, 0, 1, 1, 2);
    c->addWidget(StaticText2, 1, 1);
    c->addWidget(dspVersionInfo2, 1, 2);
    row->addWidget(connection);

    auto *buttons = new QGridLayout;
    BitBtn28 = button(QStringLiteral("BitBtn28"), QStringLiteral("RS232"), top);
    connect(BitBtn28, &QPushButton::clicked, this, &TProductie::BitBtn28Click);
    ReadIniSettings = button(QStringLiteral("ReadIniSettings"), QStringLiteral("ReadIniSettings"), top);
    connect(ReadIniSettings, &QPushButton::clicked, this, &TProductie::ReadIniSettingsClick);
    BitBtn27 = button(QStringLiteral("BitBtn27"), QStringLiteral("LABEL"), top);
    connect(BitBtn27, &QPushButton::clicked, this, &TProductie::BitBtn27Click);
    // Maintenance: regenerate the device-type file's family sections, and the language file's round trip.
    BitBtn7 = button(QStringLiteral("BitBtn7"), QStringLiteral("Write Ini file"), top);
    connect(BitBtn7, &QPushButton::clicked, this, &TProductie::BitBtn7Click);
    BitBtn35 = button(QStringLiteral("BitBtn35"), QStringLiteral("WriteIniFileLanguage"), top);
    connect(BitBtn35, &QPushButton::clicked, this, &TProductie::BitBtn35Click);
    ReadLanguageFile = button(QStringLiteral("ReadLanguageFile"), QStringLiteral("Read Language File"), top);
    connect(ReadLanguageFile, &QPushButton::clicked, this, &TProductie::ReadLanguageFileClick);
    // Hidden explicitly, so showing the window does not bring them up. Their slots stay connected,
    // and FormCreate calls the language one directly.
    for (QPushButton *hidden : {BitBtn7, BitBtn35, ReadLanguageFile})
        hidden->hide();
    buttons->addWidget(BitBtn28, 0, 0);
    buttons->addWidget(ReadIniSettings, 0, 1);
    buttons->addWidget(BitBtn27, 1, 0);
    buttons->addWidget(BitBtn7, 1, 1);
    buttons->addWidget(BitBtn35, 2, 0);
    buttons->addWidget(ReadLanguageFile, 2, 1);
    row->addLayout(buttons);
    row->addStretch(1);
    return top;
}

// Tabs are added in a fixed order: Start at index 0, which openProduction relies on, then the
// family pages, ERRORS and Other. Controls register their texts here, so this must run before the
// language file is read.
void TProductie::buildPages()
{
    start = new StartPage(PageControl1);
    PageControl1->addTab(start, QStringLiteral("Start"));
    start->registerTexts(m_texts);
    m_messages.registerWith(m_texts);

    for (const FamilyPageEntry &entry : familyPages()) {
        auto *page = new QWidget(PageControl1);
        page->setObjectName(QLatin1StringView(entry.objectName));
        PageControl1->addTab(page, QLatin1StringView(entry.caption));
        // Stored for every entry, also one without a build function, so that position i here
        // matches position i in familyPages(); familyPage depends on that.
        m_familyPages.push_back(page);
        if (entry.build) {
            FamilyPageHost host{*this, entry.familyIndex, page, m_texts};
            entry.build(host);
        }
    }

    ErrorsPage = new QWidget(PageControl1);
    ErrorsPage->setObjectName(QStringLiteral("ErrorsPage"));
    auto *errors = new QVBoxLayout(ErrorsPage);
    Memo1 = new QPlainTextEdit(ErrorsPage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    BitBtn24 = button(QStringLiteral("BitBtn24"), QStringLiteral("clear"), ErrorsPage);
    connect(BitBtn24, &QPushButton::clicked, this, &TProductie::BitBtn24Click);
    errors->addWidget(Memo1, 1);
    errors->addWidget(BitBtn24, 0, Qt::AlignLeft);
    PageControl1->addTab(ErrorsPage, QStringLiteral("ERRORS"));

    other = new OtherPage(m_tables, PageControl1);
    // The hook is tested when the signal arrives, not when connecting, so it may be set after the
    // window is made.
    connect(other, &OtherPage::statisticsRequested, this, [this] {
        if (hooks.showStatistics)
            hooks.showStatistics();
    });
    PageControl1->addTab(other, QStringLiteral("Other"));
}

// Finds the entry's position by its family index and returns the page stored at the same position,
// or null when no entry has that index.
QWidget *TProductie::familyPage(int familyIndex) const
{
    const auto pages = familyPages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].familyIndex == familyIndex)
            return m_familyPages[i];
    return nullptr;
}

// Looked up instead of fixed, because the position depends on the number of family pages. With
// four of them, Start is 0, the families 1 to 4, ERRORS 5 and Other 6.
int TProductie::otherPageIndex() const
{
    return PageControl1->indexOf(other);
}

QString TProductie::deviceTypeFilePath() const
{
    return QDir(m_iniFolder).filePath(QLatin1StringView(devicetype::kFileName));
}

QString TProductie::languageFilePath() const
{
    return QDir(m_iniFolder).filePath(QLatin1StringView(language::kFileName));
}

void TProductie::FormCreate()
{
    ReadIniSettingsClick();
    ReadLanguageFileClick();
}

// Also run by FormCreate, so the button repeats the loading done at start. A failed load goes to
// the memo and a message box; a load that succeeds but has a file problem leaves a memo line only.
// The Other page is refreshed in either case.
void TProductie::ReadIniSettingsClick()
{
    const DeviceTypeFile file(deviceTypeFilePath());
    const CodeTables::LoadResult loaded = m_tables.load(file);
    m_serverFolders = ServerFolders::read(QDir(m_iniFolder).filePath(QStringLiteral("setings.ini")));
    other->refresh();
    if (!loaded.ok)
        reportLoadError(loaded.error);
    else if (!loaded.fileProblem.isEmpty())
        addError(loaded.fileProblem); // every code is refused; the code error panel says why
}

// The memo line is written first and remains after the box is dismissed. The box is not awaited,
// so the caller goes on while it is open.
void TProductie::reportLoadError(const QString &text)
{
    addError(text);
    showError(QStringLiteral("Error"), text);
}

// Caption and text are taken by value: callers do not wait, and their strings may be gone while
// the box is still up.
QCoro::Task<void> TProductie::showError(QString caption, QString text)
{
    Prompt p = Prompt::message(caption, text, Dialogs::Ok, Dialogs::Icon::Critical);
    p.parent = this;
    co_await m_prompts.ask(p, m_scope.token());
}

// Reads into the registered texts and the sensor texts, then reports one of two things: a problem
// with the file as a whole, or the list of controls for which it had no text.
void TProductie::ReadLanguageFileClick()
{
    const LanguageReadResult read = readLanguageFile(languageFilePath(), m_texts, m_sensors);
    m_language = read.language;
    // One report for the whole file, not one per control: the controls show their designed texts.
    if (!read.problem.isEmpty()) {
        const QString text = QDir::toNativeSeparators(read.problem) + QStringLiteral("; the designed texts are shown");
        // A file that is not there is a choice (no translation); one that is there but unusable is a fault.
        if (read.fileMissing)
            addError(text);
        else
            reportLoadError(text);
    } else if (!read.missing.isEmpty()) {
        addError(QStringLiteral("%1: no text in [%2] for %3; their designed texts are shown")
                     .arg(QDir::toNativeSeparators(languageFilePath()), language::sectionName(read.language),
                          read.missing.join(QStringLiteral(", "))));
    }
    // Stands outside the chain above, so it can add a second line to the memo, also when the file
    // itself had a problem.
    if (!read.sensorTextsRead)
        addError(QStringLiteral("%1: language %2 has no sensor texts (languages 0 to 4 have)")
                     .arg(QDir::toNativeSeparators(languageFilePath()))
                     .arg(read.language));
}

// On failure it returns early, so the button keeps its caption and the Other page is not
// refreshed.
void TProductie::BitBtn7Click()
{
    const CodeTables::WriteResult written = m_tables.writeFamilySections(deviceTypeFilePath());
    if (!written.ok) {
        reportLoadError(written.error);
        return;
    }
    BitBtn7->setText(written.caption);
    other->refresh();
}

// Writes from the same registered texts that ReadLanguageFileClick fills, to the same path.
void TProductie::BitBtn35Click()
{
    QString error;
    if (!writeLanguageFile(languageFilePath(), m_texts, &error))
        reportLoadError(error);
}

// Stops nothing by itself: whoever is connected to stopRequested has to end the running test.
void TProductie::BitBtn19Click()
{
    Q_EMIT stopRequested();
}

void TProductie::BitBtn24Click()
{
    Memo1->clear();
}

// Two things can be absent: the hook itself, or the label window it returns. In both cases the
// click does nothing.
void TProductie::BitBtn27Click()
{
    if (LabelWindowSeam *labels = hooks.labelWindow ? hooks.labelWindow() : nullptr)
        labels->openSpecialLabelPage();
}

void TProductie::BitBtn28Click()
{
    if (hooks.showSerialWindow)
        hooks.showSerialWindow();
}

void TProductie::StaticText2DblClick()
{
    if (hooks.showMainWindow)
        hooks.showMainWindow();
}

// Returning true consumes the double-click, so the label does not handle it too. Other events, and
// those of other objects, take the normal way.
bool TProductie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StaticText2 && event->type() == QEvent::MouseButtonDblClick) {
        StaticText2DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Painted at once from the present link state, since the next Timer1 tick may be some time off or
// the timer not yet started. From then on Timer1Timer repaints it.
void TProductie::addInfLamp(QWidget *lamp)
{
    panels::paint(lamp, m_link.state().infAlive ? panels::lime : panels::red);
    m_infLamps.emplace_back(lamp);
}

void TProductie::addError(const QString &line)
{
    Memo1->appendPlainText(line);
}

// The optional fields have three states: unset leaves a box as it is, true checks it and false
// clears it. With productionAuto false CheckBox1 is cleared; with productionAuto unset it keeps
// what the operator chose.
void TProductie::applyModeOptions(const ModeOptions &options)
{
    m_options = options;
    m_mode = options.mode;
    if (options.productionAuto)
        start->CheckBox1->setChecked(*options.productionAuto);
    if (options.enkelConfig)
        start->EnkelConfig->setChecked(*options.enkelConfig);
    // A change here emits toggled, which passes the new value on to the order query if
    // useOrderQuery has connected one.
    if (options.toAuto)
        start->TOAuto->setChecked(*options.toAuto);
    if (options.hideOrderEntry)
        start->hideOrderEntry();
    // The line's operators have no use for the code generator.
    if (options.mode.isProductionLine())
        PageControl1->setTabVisible(otherPageIndex(), false);
    // Emitted last, so listeners find the boxes, the order entry and the tabs already in their new
    // state.
    Q_EMIT modeOptionsApplied();
}

// Can be called again after a close: it restarts the link timer that FormClose stopped, returns to
// the Start tab and empties the order number.
void TProductie::openProduction()
{
    show();
    raise();
    activateWindow();
    Timer1->start();
    PageControl1->setCurrentIndex(0);
    start->OrderNr->clear();
}

void TProductie::showUnitVersion(const QString &text)
{
    dspVersionInfo2->setText(text);
}

// Gathers the inputs, lets the link timer do one step and copies the resulting view to the
// controls. The view also carries the period until the next tick, so the polling rate is decided
// by the link logic and not here.
void TProductie::Timer1Timer()
{
    ProductionLinkTimer::Inputs in;
    in.communicationSwitchOn = m_link.communicationSwitch();
    in.waitingForUnplug = waitingForUnplug;
    const ProductionLinkTimer::View v = m_linkTimer->tick(in);
    if (Timer1->interval() != v.intervalMs)
        Timer1->setInterval(v.intervalMs);

    const QColor lamp = v.infAlive ? panels::lime : panels::red;
    // The list holds QPointers, which turn null when a lamp is destroyed; those entries are
    // skipped.
    for (const QPointer<QWidget> &l : m_infLamps)
        if (l)
            panels::paint(l, lamp);

    const QColor status = v.connected ? panels::lime : panels::red;
    dspConnectionStatus->setText(v.connected ? kConnected : kDisconnected);
    panels::paint(dspConnectionStatus, status);
    panels::paint(dspConnectionStatusPanel, status);
    // Updated only while connected, so after a drop the last known version stays readable beside
    // "DISCONNECTED".
    if (v.connected)
        dspVersionInfo2->setText(v.version);
}

// Runs every 500 ms. While a result window is visible it returns early, so the blinking and the
// summary stand still until that window has gone.
void TProductie::Timer2Timer()
{
    if (!isVisible())
        return;
    // The pass window is looked at first, so it wins if both should be visible.
    TResultWindow *result = nullptr;
    if (m_pass && m_pass->isVisible())
        result = m_pass;
    else if (m_fail && m_fail->isVisible())
        result = m_fail;

    if (result) {
        // A scan while the result is up must not land in OrderNr: the focus goes to a button that does
        // nothing, and to the result's button as soon as its window is the active one.
        if (start->NeutralButton->isEnabled())
            start->NeutralButton->setFocus();
        if (result->isActiveWindow())
            result->BitBtn1->setFocus();
        return;
    }
    // With "Auto" checked, OrderNr takes the focus back every half second, ready for a scan. The
    // operator can stay in another field of this page only with it unchecked.
    if (PageControl1->currentWidget() == start && start->CheckBox1->isChecked())
        start->OrderNr->setFocus();
    // Flips at each tick, so one full change from yellow to red and back takes a second. The panel
    // is painted even while hidden.
    m_blink = !m_blink;
    panels::paint(start->CodeErrorPanel, m_blink ? panels::yellow : panels::red);
    // Only the length counts here, not whether the code exists: at 7 or 9 characters the summary
    // is hidden, at 8 it is shown.
    start->CONFIGPANEL->setVisible(start->ConfigCode->text().size() == 8);
}

// Ties TONummer and the query's number together in both directions. Each side writes only when the
// other differs, which ends the loop: a typed "A1" goes to the query, and a changed signal that
// follows finds the same text and stops. Passing null lets go of the query, and the connected
// functions then do nothing.
void TProductie::useOrderQuery(OrderQuery *query)
{
    m_query = query;
    if (!query)
        return;
    // Handed over once now, because toggled fires only on a later change.
    query->setToAuto(start->TOAuto->isChecked());
    connect(query, &OrderQuery::changed, this, [this] {
        if (m_query && start->TONummer->text() != m_query->toNumber())
            start->TONummer->setText(m_query->toNumber());
    });
    connect(start->TONummer, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_query && m_query->toNumber() != text)
            m_query->setToNumber(text);
    });
    connect(start->TOAuto, &QCheckBox::toggled, this, [this](bool on) {
        if (m_query)
            m_query->setToAuto(on);
    });
}

void TProductie::useResultWindows(TResultWindow *pass, TResultWindow *fail)
{
    m_pass = pass;
    m_fail = fail;
}

// Asks the result as a prompt, taken from the matching window or, without one, built here with a
// single button. Its index 0 is also the escape button, so Escape counts as pressing it.
QCoro::Task<PromptOutcome> TProductie::showResult(bool pass, StopToken stop)
{
    TResultWindow *window = pass ? m_pass.data() : m_fail.data();
    Prompt p;
    if (window) {
        p = window->prompt();
    } else {
        p.caption = pass ? QStringLiteral("PASS") : QStringLiteral("PASS/FAIL");
        p.buttons = QStringList{pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")};
        p.escapeButton = 0;
    }
    // The caller's token when it has one (its sequence stops with it), else the result windows' own.
    const StopToken alive = m_scope.token();
    // While this waits the window may be destroyed. The local copy of the scope's token outlives
    // it in the coroutine, and is tested before resultButtonDone touches any member.
    const PromptOutcome outcome = co_await m_prompts.ask(p, stop.stoppable() ? stop : m_resultScope.token());
    if (!alive.stopRequested() && outcome.answered())
        resultButtonDone();
    co_return outcome;
}

// Reaches the results that were asked without a stoppable token of the caller's; the others end
// with their own sequence.
void TProductie::hideResult()
{
    m_resultScope.stop();
}

// With EnkelConfig checked the Start tab comes back with the focus on the code's OK button, so the
// same configuration can be started again with one key. The focus is moved only if this window is
// the active one.
void TProductie::resultButtonDone()
{
    if (start->EnkelConfig->isChecked()) {
        PageControl1->setCurrentWidget(start);
        if (isActiveWindow())
            start->Start->setFocus();
    }
    // The next unit is a different one: "DISCONNECTED" until it answers.
    m_link.health().reset();
}

// Listeners to closing run before the link timer stops. Only in a production line mode does
// closing this window end the program as well, and only if the hook is set.
void TProductie::FormClose()
{
    Q_EMIT closing();
    Timer1->stop();
    if (m_mode.isProductionLine() && hooks.endProgram)
        hooks.endProgram();
}

// The base class decides first; FormClose runs only for an event still accepted, so a refused
// close leaves the timer and the program running.
void TProductie::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

} // namespace vc

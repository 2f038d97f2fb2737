/*
 * Puts an ActivatorStation on screen and keeps no test state of its own. The constructor creates
 * the station, builds the widgets and connects the station's changed signal to refresh(). Clicks
 * and typing go to the station, and what they alter comes back through that signal, when refresh()
 * copies the state into the widgets. The tabs are selected by the station's page number, so their
 * order in build() has to match its page numbering.
 */
#include "stations/ui/TP2MasterProdForm.h"

#include "common/Named.h"
#include "stations/ui/StationLook.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vc {

namespace {

using stationlook::large;
using stationlook::paintByName;

// The instruction pages of the later steps: the board stations' pages, without an action at this station.
const char *const kLaterPages[][2] = {
    {"Test 4", "Testing sensors (15 and 40 deg C)"},
    {"Test 5", "Testing 0-10V out and analog input"},
    {"Test 6", "Test all leds and press min (-) button 1 sec to continue"},
    {"Test 7", "check the 3 leds on the control panel and press the button"},
    {"Test 8", "Writing Configuration Data to EEPROM"},
    {"Test 9", "Read and compare EEPROM data"},
    {"Test 10", "Logging Data to Files : "},
    {"Test 11", "Printing Label : "},
};

} // namespace

TP2MasterProdForm::TP2MasterProdForm(ActivatorStation::Context context, const QString &iniFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TP2MasterProdForm"));
    setWindowTitle(QStringLiteral("Activator unit station"));
    // Reading the units also fills m_unitsProblem, and build() shows both the codes and the
    // problem, so this has to come first. The window is the station's parent and deletes it.
    m_station = new ActivatorStation(std::move(context), ActivatorUnits::read(iniFolder, &m_unitsProblem), this);
    build();
    // Connected only after build(), because refresh() uses the widgets without testing them. The
    // direct call below gives the window its first state without waiting for a change.
    connect(m_station, &ActivatorStation::changed, this, &TP2MasterProdForm::refresh);
    refresh();
}

TP2MasterProdForm::~TP2MasterProdForm() = default;

// Builds a page with one large centred text. "panel" receives the text label, for callers that
// colour it later, and "ok" receives a button, which is created only when this pointer is given.
// The page has no parent until addTab() takes it over.
QWidget *TP2MasterProdForm::instructionPage(const QString &text, QLabel **panel, QPushButton **ok)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *instruction = new QLabel(text);
    instruction->setFont(large(24));
    instruction->setAlignment(Qt::AlignCenter);
    instruction->setWordWrap(true);
    instruction->setMinimumHeight(80);
    layout->addWidget(instruction);
    layout->addStretch(1);
    if (ok) {
        *ok = new QPushButton(QStringLiteral("OK"));
        (*ok)->setFont(large(28));
        (*ok)->setMinimumSize(160, 70);
        layout->addWidget(*ok, 0, Qt::AlignCenter);
        layout->addStretch(1);
    }
    if (panel)
        *panel = instruction;
    return page;
}

void TP2MasterProdForm::build()
{
    PCTestNr = named(new QTabWidget, QStringLiteral("PCTestNr"));

    // "Start": order entry and the unit types.
    auto *start = new QWidget;
    auto *form = new QGridLayout(start);
    auto *orderLabel = new QLabel(QStringLiteral("Scan Order Nr : "));
    orderLabel->setFont(large(18));
    OrderNr = named(new QLineEdit, QStringLiteral("OrderNr"));
    OrderNr->setFont(large(18, false));
    // Lets eventFilter() see the keys released in this field.
    OrderNr->installEventFilter(this);
    BitBtn8 = named(new QPushButton(QStringLiteral("OK")), QStringLiteral("BitBtn8"));
    auto *typeLabel = new QLabel(QStringLiteral("Configuratie code : "));
    typeLabel->setFont(large(18));
    ConfigCode = named(new QLineEdit, QStringLiteral("ConfigCode"));
    ConfigCode->setFont(large(18, false));
    Start = named(new QPushButton(QStringLiteral("OK")), QStringLiteral("Start"));
    form->addWidget(orderLabel, 0, 0);
    form->addWidget(OrderNr, 0, 1);
    form->addWidget(BitBtn8, 0, 2);
    form->addWidget(typeLabel, 1, 0);
    form->addWidget(ConfigCode, 1, 1);
    form->addWidget(Start, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (int i = 0; i < ActivatorUnits::kButtons; ++i) {
        // The list of codes needs an entry for each button, because at() does not allow an index
        // past the end. An empty code leaves its button in place but disabled.
        auto *b = named(new QPushButton(m_station->units().codes.at(i)), QStringLiteral("UnitType%1").arg(i + 1));
        b->setMinimumSize(110, 60);
        b->setFont(large(16));
        b->setEnabled(!b->text().isEmpty());
        // The station is told the button's position, not its text, so the buttons have to stay in
        // the order of the codes.
        connect(b, &QPushButton::clicked, this, [this, i] { m_station->chooseType(i); });
        unitTypeButtons[size_t(i)] = b;
        buttons->addWidget(b);
    }
    form->addLayout(buttons, 2, 0, 1, 3);
    // The problem gets its own row under the buttons; without one, row 3 stays empty.
    if (!m_unitsProblem.isEmpty()) {
        auto *problem = new QLabel(m_unitsProblem);
        problem->setWordWrap(true);
        form->addWidget(problem, 3, 0, 1, 3);
    }
    form->setRowStretch(4, 1);
    PCTestNr->addTab(start, QStringLiteral("Start"));

    // The tab titles are not the page numbers: after "Start" at index 0, "Test 1" is index 1 and
    // "Test 3" is index 2.
    PCTestNr->addTab(instructionPage(QStringLiteral("Connect PC cable and Power supply to the activator unit"),
                                     &connectPanel, &BitBtn1),
                     QStringLiteral("Test 1"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // paintByName() builds its style rule from the object name, and instructionPage() sets none,
    // so the label needs one before refresh() first colours it.
    connectPanel->setObjectName(QStringLiteral("PanelTest1"));
    PCTestNr->addTab(instructionPage(QStringLiteral("PC is connecting to the Activator Unit"), &connectingPanel),
                     QStringLiteral("Test 3"));
    connectingPanel->setObjectName(QStringLiteral("PanelTest3"));
    // Each entry holds the tab title first and the instruction second. The eight pages take
    // indexes 3 to 10. Their labels are not kept, as refresh() does not colour them.
    for (const auto &page : kLaterPages)
        PCTestNr->addTab(instructionPage(QString::fromLatin1(page[1])), QString::fromLatin1(page[0]));

    // Side panel.
    sidePanel = named(new QWidget, QStringLiteral("Panel1"));
    auto *side = new QVBoxLayout(sidePanel);
    btnStart = named(new QPushButton(QStringLiteral("Start")), QStringLiteral("btnStart"));
    BitBtn19 = named(new QPushButton(QStringLiteral("STOP")), QStringLiteral("BitBtn19"));
    BitBtn28 = named(new QPushButton(QStringLiteral("RS232")), QStringLiteral("BitBtn28"));
    for (QPushButton *b : {btnStart, BitBtn19}) {
        b->setFont(large(22));
        b->setMinimumSize(150, 60);
    }
    testTime = named(new QLabel(QStringLiteral("0.0")), QStringLiteral("dspTestTime"));
    testTime->setFont(large(20));
    dspVersionInfo = named(new QLabel, QStringLiteral("dspVersionInfo"));
    dspConnectionStatus = named(new QLabel(QStringLiteral("DISCONNECTED")), QStringLiteral("dspConnectionStatus"));
    auto *figures = new QFormLayout;
    figures->addRow(QStringLiteral("Test Tijd : "), testTime);
    figures->addRow(QStringLiteral("FW V :"), dspVersionInfo);
    side->addWidget(btnStart);
    side->addLayout(figures);
    side->addWidget(dspConnectionStatus);
    side->addStretch(1);
    side->addWidget(BitBtn28);
    side->addWidget(BitBtn19);

    auto *layout = new QHBoxLayout(this);
    // The stretch gives extra width to the pages, while the side panel keeps to the width it
    // needs.
    layout->addWidget(PCTestNr, 1);
    layout->addWidget(sidePanel);

    // The field is upper case; what the operator types there is the unit type as much as a button is.
    connect(ConfigCode, &QLineEdit::textEdited, m_station, &ActivatorStation::enterUnitType);
    connect(BitBtn8, &QPushButton::clicked, this, &TP2MasterProdForm::BitBtn8Click);
    connect(Start, &QPushButton::clicked, this, &TP2MasterProdForm::StartClick);
    connect(btnStart, &QPushButton::clicked, this, &TP2MasterProdForm::btnStartClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TP2MasterProdForm::BitBtn1Click);
    connect(BitBtn19, &QPushButton::clicked, this, &TP2MasterProdForm::BitBtn19Click);
    connect(BitBtn28, &QPushButton::clicked, this, &TP2MasterProdForm::BitBtn28Click);
    resize(1100, 650);
}

void TP2MasterProdForm::openStation()
{
    // Selected by hand, because refresh() changes the tab only while a test is running.
    PCTestNr->setCurrentIndex(ActivatorStation::StartPage);
    m_station->open();
    showMaximized();
    raise();
    activateWindow();
    // The focus is set last, on the shown and activated window, so a scanned order number lands in
    // this field at once.
    OrderNr->setFocus();
}

QCoro::Task<void> TP2MasterProdForm::BitBtn8Click()
{
    // Reached from the OK button and, through eventFilter(), from Enter in the order field. The
    // text is read when the lookup starts.
    co_await m_station->lookUpOrder(OrderNr->text());
}

void TP2MasterProdForm::StartClick()
{
    // Not the start of the run, despite the name: this asks for the supply, and btnStartClick()
    // calls start().
    m_station->supplyOn();
}

void TP2MasterProdForm::btnStartClick()
{
    m_station->start();
}

void TP2MasterProdForm::BitBtn1Click()
{
    m_station->unitConnected();
}

void TP2MasterProdForm::BitBtn19Click()
{
    m_station->stop();
}

void TP2MasterProdForm::BitBtn28Click()
{
    // The hook is optional; without it the button does nothing.
    if (hooks.showSerialWindow)
        hooks.showSerialWindow();
}

bool TP2MasterProdForm::eventFilter(QObject *watched, QEvent *event)
{
    // A scanner ends the order number with Enter; its release runs the lookup.
    if (watched == OrderNr && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, and
        // either may end the number. The event is then passed on, so the field still handles the
        // key itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            BitBtn8Click();
    }
    return QWidget::eventFilter(watched, event);
}

void TP2MasterProdForm::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, and the program is ended after that. Without a hook
    // the window just closes.
    QWidget::closeEvent(event);
    if (hooks.endProgram)
        hooks.endProgram();
}

void TP2MasterProdForm::refresh()
{
    const ActivatorStation &s = *m_station;
    // The text is set only when it differs, since setText() moves the cursor to the end. It does
    // not emit textEdited either, so the new text is not sent back to the station as typing.
    if (ConfigCode->text() != s.unitType()) {
        // The operator's typing comes back in upper case: the cursor stays where they type. A type from a
        // lookup or a button is a new text, with the cursor at its end.
        const bool echo = ConfigCode->text().toUpper() == s.unitType();
        // Read before setText(), which would lose it. Typing "b" between "A" and "C" gives "AbC"
        // with the cursor at 2; the station's "ABC" matches it in upper case, so the cursor goes
        // back to 2. If a lookup turns "AB" into "XY1" there is no match, and the cursor stays at
        // the end.
        const int cursor = ConfigCode->cursorPosition();
        ConfigCode->setText(s.unitType());
        if (echo)
            ConfigCode->setCursorPosition(cursor);
    }
    // An invalid colour takes the red away again and restores the field's design look.
    paintByName(ConfigCode, s.unitTypeMissing() ? QColor(255, 0, 0) : QColor());
    // value() gives false for an index past the end, so a shorter list simply leaves the remaining
    // buttons white.
    const QList<bool> chosen = s.chosenButtons();
    for (int i = 0; i < ActivatorUnits::kButtons; ++i)
        paintByName(unitTypeButtons[size_t(i)], chosen.value(i) ? QColor(0, 255, 0) : QColor(255, 255, 255));
    BitBtn8->setEnabled(!s.isLookingUp());
    btnStart->setEnabled(s.startEnabled());
    paintByName(sidePanel, s.sidePanelColour());
    paintByName(connectPanel, s.instructionColour(ActivatorStation::ConnectPage));
    paintByName(connectingPanel, s.instructionColour(ActivatorStation::ConnectingPage));
    testTime->setText(s.testTime());
    // The window follows the station's page only during a test. Outside one, a refresh leaves the
    // operator on the tab they opened.
    if (PCTestNr->currentIndex() != s.page() && s.testRunning())
        PCTestNr->setCurrentIndex(s.page());
}

} // namespace vc

/*
 * The program's main window: it builds the status bar and the pages, owns the link session and
 * shows that session's signals in its widgets. After construction FormCreate settles the folders
 * and the settings and then takes one of two ways, a normal start or a first run. A normal start
 * arms StartupTimer, which hands over to the connection start-up hook; a first run checks for an
 * update and quits. Closing works in two steps as well: FormClose arms CloseTimer, and its handler
 * stops the workers, closes the port and quits. Other parts replace or fill pages through embed,
 * useLogfilesPage and useKvbSettingsPage.
 */
#include "app/TForm1.h"

#include "app/AppControl.h"
#include "app/AppSettings.h"
#include "app/AppWindows.h"
#include "app/VersionInfo.h"
#include "common/Clock.h"
#include "common/DiagnosticLog.h"
#include "common/Dialogs.h"
#include "common/FileListBox.h"
#include "common/Platform.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kStatusTop = 4;
constexpr int kStatusHeight = 58;
constexpr int kStatusRightMargin = 20;
// The pages begin below the status group with a gap of 4: 4 + 58 + 4 = 66.
constexpr int kPagesTop = kStatusTop + kStatusHeight + 4;
constexpr QSize kPageControlSize{1008, 668};
constexpr QSize kLoggingPanelSize{760, 540};
constexpr QSize kOtherPanelSize{900, 560};

const QString kOpenBoxMessage = QStringLiteral(
    "Select a communication port and hit the button \"Use selected port\" or press the button \"Auto find KVB "
    "PRO\".\r\nPress the cancel button to cancel.");

// The page has no parent yet. The caller must add it to a tab widget or a layout, which then owns
// it.
QWidget *pageWithLayout(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// A child larger than its parent is put at 0 rather than at a negative position, so its top left
// corner stays visible. In a parent 1000 wide a child of 760 goes to x = 120; in one 700 wide it
// goes to 0, not to -30.
void centreInParent(QWidget *child)
{
    const QWidget *parent = child ? child->parentWidget() : nullptr;
    if (!parent)
        return;
    child->move(qMax(0, (parent->width() - child->width()) / 2), qMax(0, (parent->height() - child->height()) / 2));
}

// Several palette roles are set because widgets paint from different ones: plain widgets from
// Window, input fields from Base. A plain child widget paints its background only with
// autoFillBackground on.
void setBackground(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    // Buttons (the communication switch) paint their face with this one.
    pal.setColor(QPalette::Button, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

// Builds widgets and connections only; folders, settings and the settings file of the link follow
// in FormCreate. The timers are set up here but not started.
TForm1::TForm1(int operatingMode, QWidget *parent) : QWidget(parent)
{
    m_context.mode = vc::OperatingMode(operatingMode);
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Orvo_Velocon"));

    StartupTimer = new vc::Timer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setInterval(500);
    StartupTimer->setSingleShot(true);
    connect(StartupTimer, &vc::Timer::timeout, this, &TForm1::StartupTimerTimer);

    CloseTimer = new vc::Timer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setInterval(500);
    CloseTimer->setSingleShot(true);
    connect(CloseTimer, &vc::Timer::timeout, this, &TForm1::CloseTimerTimer);

    Timer1 = new vc::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    LogfileTimer = new vc::Timer(this);
    LogfileTimer->setObjectName(QStringLiteral("LogfileTimer"));
    LogfileTimer->setInterval(10000);

    buildStatusGroup();
    buildPages();
    setSizeable(false);

    // Created after the widgets, because the connections below need them to exist.
    m_link = new vc::LinkSession(this);
    m_link->setOperatingMode(operatingMode);
    connect(m_link, &vc::LinkSession::currentComportChanged, dspCurrentComportUser, &QLineEdit::setText);
    connect(m_link, &vc::LinkSession::portInUseChanged, dspCurrentComportUser, &QLineEdit::setText);
    connect(m_link, &vc::LinkSession::connectionStatusChanged, this, [this](const QString &text, vc::LineStatus s) {
        comEdit->setText(text);
        setBackground(comEdit, vc::lineStatusColour(s));
    });
    connect(m_link, &vc::LinkSession::activityChanged, this, [this](vc::LineActivity a) {
        ComStatus->setStyleSheet(QStringLiteral("border-radius: 8px; background-color: %1;")
                                     .arg(vc::lineActivityColour(a).name()));
    });
    connect(m_link, &vc::LinkSession::communicationSwitchChanged, this, &TForm1::showCommunicationSwitch);
    // A port that fails while open switches polling off as if the user had; the user reopens it.
    connect(m_link, &vc::LinkSession::portLost, this, [this] {
        // setChecked does not emit clicked, so the handler is called by hand to switch the session
        // off as well.
        CheckBox1->setChecked(false);
        CheckBox1Click();
    });
    // The signal reports later changes only, so the starting state is fetched once here.
    showCommunicationSwitch(m_link->communicationSwitch());
}

// Deletes the children itself so that the link session goes last: other parts may still use it
// while they are being destroyed. Left to the base class, the link would go at its place in the
// child list.
TForm1::~TForm1()
{
    // One at a time: a part going may take others with it.
    for (;;) {
        const QObjectList parts = children();
        // Searched afresh in a new copy of the list each round, since the last delete may have
        // removed more than one entry.
        const auto next = std::find_if(parts.cbegin(), parts.cend(), [this](QObject *o) { return o != m_link; });
        if (next == parts.cend())
            break;
        delete *next;
    }
    delete m_link;
}

void TForm1::buildStatusGroup()
{
    GroupBoxStatus = new QGroupBox(QStringLiteral("Communication"), this);
    GroupBoxStatus->setObjectName(QStringLiteral("GroupBoxStatus"));
    auto *row = new QHBoxLayout(GroupBoxStatus);
    row->setContentsMargins(6, 2, 6, 4);

    ComStatus = new QWidget(GroupBoxStatus);
    ComStatus->setObjectName(QStringLiteral("ComStatus"));
    ComStatus->setFixedSize(16, 16);
    // Neutral until the receiver reports a state, as the serial window's circle.
    ComStatus->setStyleSheet(QStringLiteral("border-radius: 8px; background-color: white;"));

    comEdit = new QLineEdit(QStringLiteral("Init"), GroupBoxStatus);
    comEdit->setObjectName(QStringLiteral("comEdit"));
    comEdit->setReadOnly(true);
    comEdit->setFixedWidth(100);

    dspCurrentComportUser = new QLineEdit(QStringLiteral("N/A"), GroupBoxStatus);
    dspCurrentComportUser->setObjectName(QStringLiteral("dspCurrentComportUser"));
    dspCurrentComportUser->setReadOnly(true);
    // Wide enough for a device path; the tooltip carries paths that still do not fit.
    dspCurrentComportUser->setFixedWidth(190);
    // textChanged also fires when the text is set by code, so the tooltip follows each way the
    // port name gets here. The cursor at 0 keeps the start of a long path in view.
    connect(dspCurrentComportUser, &QLineEdit::textChanged, dspCurrentComportUser, [this](const QString &port) {
        dspCurrentComportUser->setToolTip(port);
        dspCurrentComportUser->setCursorPosition(0);
    });

    CheckBox1 = new QCheckBox(QStringLiteral("ON"), GroupBoxStatus);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Connected to clicked rather than toggled: setChecked in showCommunicationSwitch then does
    // not run this handler again.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);

    btnOpenCommunicationBox = button(QStringLiteral("btnOpenCommunicationBox"), QStringLiteral("Open communciation box"),
                                     GroupBoxStatus);
    connect(btnOpenCommunicationBox, &QPushButton::clicked, this, &TForm1::btnOpenCommunicationBoxClick);
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("send serial command"), GroupBoxStatus);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    SendRawSerial = button(QStringLiteral("SendRawSerial"), QStringLiteral("SendRawSerial"), GroupBoxStatus);
    connect(SendRawSerial, &QPushButton::clicked, this, &TForm1::SendRawSerialClick);

    row->addWidget(ComStatus);
    row->addWidget(comEdit);
    row->addWidget(dspCurrentComportUser);
    row->addWidget(CheckBox1);
    row->addWidget(btnOpenCommunicationBox);
    row->addWidget(Button2);
    row->addWidget(SendRawSerial);
    // Measured after the row is filled, since an earlier size hint would miss widgets. FormResize
    // places the group by this width.
    GroupBoxStatus->setFixedSize(GroupBoxStatus->sizeHint().width(), kStatusHeight);
}

// The order of the tabs matters to other code: normalStart opens page 0, and ConnectionStartup
// selects and hides PageControl1 tabs by index. A tab inserted in front shifts those numbers.
void TForm1::buildPages()
{
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->resize(kPageControlSize);

    // Live monitor page: the monitor brings its page and lays it out itself.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    setBackground(TabSheet1, Qt::white);
    PageControl2->addTab(TabSheet1, QStringLiteral("OMXC.001"));

    TabSheet2 = pageWithLayout(QStringLiteral("TabSheet2"));
    PageControl2->addTab(TabSheet2, QStringLiteral("Processor info"));

    TabSheetTrend = pageWithLayout(QStringLiteral("TabSheetTrend"));
    PageControl2->addTab(TabSheetTrend, QStringLiteral("Trend"));

    // Settings page with the nested page control of the EEPROM editor.
    TabSheet3 = pageWithLayout(QStringLiteral("TabSheet3"));
    PageControl1 = new QTabWidget(TabSheet3);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet3->layout()->addWidget(PageControl1);
    SettingsFan = pageWithLayout(QStringLiteral("SettingsFan"));
    SettingsTemperature = pageWithLayout(QStringLiteral("SettingsTemperature"));
    // Made without pageWithLayout because it gets a horizontal layout below, and a widget can hold
    // only one layout.
    SettingsKVB = new QWidget;
    SettingsKVB->setObjectName(QStringLiteral("SettingsKVB"));
    SettingsOsnel = pageWithLayout(QStringLiteral("SettingsOsnel"));
    PageControl1->addTab(SettingsFan, QStringLiteral("Fan Settings"));
    PageControl1->addTab(SettingsTemperature, QStringLiteral("Temperature settings"));
    PageControl1->addTab(SettingsKVB, QStringLiteral("KVB"));
    PageControl1->addTab(SettingsOsnel, QStringLiteral("Osnel"));
    {
        auto *row = new QHBoxLayout(SettingsKVB);
        SettingsKvbHost = pageWithLayout(QStringLiteral("SettingsKvbHost"));
        auto *files = new QGroupBox(QStringLiteral("Settings"), SettingsKVB);
        files->setObjectName(QStringLiteral("PanelSettingsFiles"));
        // Kept so that useKvbSettingsPage can delete the whole box, with the list inside it, in
        // one go.
        PanelSettingsFiles = files;
        auto *filesLayout = new QVBoxLayout(files);
        SettingsFileListBoxKVB = new vc::FileListBox(files);
        SettingsFileListBoxKVB->setObjectName(QStringLiteral("SettingsFileListBoxKVB"));
        filesLayout->addWidget(SettingsFileListBoxKVB);
        files->setFixedWidth(220);
        // The stretch gives the host the width that the 220 of the file box leaves over.
        row->addWidget(SettingsKvbHost, 1);
        row->addWidget(files);
    }
    PageControl2->addTab(TabSheet3, QStringLiteral("Settings"));

    // Logfiles page.
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    // The panel is in no layout, so nothing moves it when the page changes size; the filter sees
    // the resize and centres it again.
    TabSheet4->installEventFilter(this);
    PanelLogging = new QGroupBox(QStringLiteral("Logfiles"), TabSheet4);
    PanelLogging->setObjectName(QStringLiteral("PanelLogging"));
    PanelLogging->resize(kLoggingPanelSize);
    {
        auto *grid = new QGridLayout(PanelLogging);
        LoggingHost = pageWithLayout(QStringLiteral("LoggingHost"));
        LogFileListBox = new vc::FileListBox(PanelLogging);
        LogFileListBox->setObjectName(QStringLiteral("LogFileListBox"));
        btnBrouwse = button(QStringLiteral("btnBrouwse"), QStringLiteral("Browse"), PanelLogging);
        connect(btnBrouwse, &QPushButton::clicked, this, &TForm1::btnBrouwseClick);
        // The host spans both rows on the left, with the list and the browse button beside it.
        // useLogfilesPage later puts its page over the same 2 by 2 cells.
        grid->addWidget(LoggingHost, 0, 0, 2, 1);
        grid->addWidget(LogFileListBox, 0, 1);
        grid->addWidget(btnBrouwse, 1, 1, Qt::AlignLeft);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }
    PageControl2->addTab(TabSheet4, QStringLiteral("Logfiles"));

    // "Other" page.
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    TabSheet5->installEventFilter(this);
    PanelOther = buildOtherPanel();
    PageControl2->addTab(TabSheet5, QStringLiteral("Other"));
}

// TabSheet5 must exist before this is called, as it becomes the panel's parent. The panel has a
// fixed starting size and is centred by FormResize and eventFilter instead of being stretched by a
// layout.
QWidget *TForm1::buildOtherPanel()
{
    auto *panel = new QWidget(TabSheet5);
    panel->setObjectName(QStringLiteral("PanelOther"));
    panel->resize(kOtherPanelSize);
    auto *grid = new QGridLayout(panel);

    auto *info = new QGroupBox(QStringLiteral("Version"), panel);
    auto *infoLayout = new QVBoxLayout(info);
    VersionInfo = new QPlainTextEdit(info);
    VersionInfo->setObjectName(QStringLiteral("VersionInfo"));
    VersionInfo->setReadOnly(true);
    UpgradeButton = button(QStringLiteral("UpgradeButton"), QStringLiteral("Check for latest version"), info);
    connect(UpgradeButton, &QPushButton::clicked, this, &TForm1::UpgradeButtonClick);
    infoLayout->addWidget(VersionInfo);
    infoLayout->addWidget(UpgradeButton);

    auto *tools = new QGroupBox(QStringLiteral("Tools"), panel);
    auto *toolsLayout = new QVBoxLayout(tools);
    btnOpenWindowsDeviceManagement = button(QStringLiteral("btnOpenWindowsDeviceManagement"),
                                            QStringLiteral("Open windows device management"), tools);
    connect(btnOpenWindowsDeviceManagement, &QPushButton::clicked, this,
            &TForm1::btnOpenWindowsDeviceManagementClick);
    BitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("Open Inifile"), tools);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    toolsLayout->addWidget(btnOpenWindowsDeviceManagement);
    toolsLayout->addWidget(BitBtn3);
    toolsLayout->addStretch();

    auto *manuals = new QGroupBox(QStringLiteral("Usermanuals"), panel);
    auto *manualsLayout = new QGridLayout(manuals);
    UserManualListBox = new vc::FileListBox(manuals);
    UserManualListBox->setObjectName(QStringLiteral("UserManualListBox"));
    btnOpenUsermanual = button(QStringLiteral("btnOpenUsermanual"), QStringLiteral("Open selected manual"), manuals);
    connect(btnOpenUsermanual, &QPushButton::clicked, this, &TForm1::btnOpenUsermanualClick);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("Manuals"), manuals);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("connection"), manuals);
    // Shares the slot of the status group's button, so both show the same instructions.
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::btnOpenCommunicationBoxClick);
    btnProductie = button(QStringLiteral("btnProductie"), QStringLiteral("btnProductie"), manuals);
    connect(btnProductie, &QPushButton::clicked, this, &TForm1::btnProductieClick);
    manualsLayout->addWidget(UserManualListBox, 0, 0, 1, 4);
    manualsLayout->addWidget(btnOpenUsermanual, 1, 0);
    manualsLayout->addWidget(BitBtn2, 1, 1);
    manualsLayout->addWidget(BitBtn1, 1, 2);
    manualsLayout->addWidget(btnProductie, 1, 3);

    // Left empty here; BitBtn2Click fills it from the manuals list each time it opens.
    ManualsMenu = new QMenu(this);
    ManualsMenu->setObjectName(QStringLiteral("ManualsMenu"));

    grid->addWidget(info, 0, 0, 2, 1);
    grid->addWidget(tools, 0, 1);
    grid->addWidget(manuals, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return panel;
}

// Puts content into a host page, which takes ownership of it. A host without a layout, such as
// TabSheet1, gets a vertical one first; a null host or content changes nothing.
void TForm1::embed(QWidget *host, QWidget *content)
{
    if (!host || !content)
        return;
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->addWidget(content);
}

// Swaps the built-in log page for one brought from outside. The new list takes the old one's place
// in LogFileListBox, which other methods use without a null test, so a call without a list is
// refused. FormCreate sets the mask and folder on the list present at that time; a list handed
// over later does not get them from it.
void TForm1::useLogfilesPage(QWidget *page, vc::FileListBox *logFileList, QPushButton *browseButton)
{
    if (!page || !logFileList)
        return;
    // Deleting a widget also takes it out of its layout and drops its connections, so the cells
    // are free for the new page.
    delete LoggingHost;
    delete LogFileListBox;
    delete btnBrouwse;
    LoggingHost = nullptr;
    LogFileListBox = logFileList;
    btnBrouwse = browseButton;
    // The cast relies on buildPages having given PanelLogging a grid layout; another layout type
    // there would break it.
    static_cast<QGridLayout *>(PanelLogging->layout())->addWidget(page, 0, 0, 2, 2);
    // The panel grows when the new page needs more room but does not go below 760 by 540.
    PanelLogging->resize(PanelLogging->sizeHint().expandedTo(kLoggingPanelSize));
}

void TForm1::useKvbSettingsPage(QWidget *page, vc::FileListBox *settingsFileList)
{
    if (!page || !settingsFileList)
        return;
    // This also deletes the file list inside the box, so SettingsFileListBoxKVB points to nothing
    // valid until it is assigned two lines further on.
    delete PanelSettingsFiles;
    PanelSettingsFiles = nullptr;
    SettingsFileListBoxKVB = settingsFileList;
    embed(SettingsKvbHost, page);
}

void TForm1::setSizeable(bool on)
{
    m_sizeable = on;
    if (on) {
        // A fixed size is a minimum and a maximum in one, so both limits must be lifted before the
        // user can resize the window.
        setMinimumSize(320, 240);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Start within the screen that was found too small.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            resize(size().boundedTo(screen->availableGeometry().size()));
    } else {
        setFixedSize(kDesignSize);
    }
}

// ----------------------------------------------------------------------------------------------------------
// Creation

void TForm1::FormCreate()
{
    // Numbers are always written with a decimal point, whatever the user's locale says.
    QLocale::setDefault(QLocale::c());

    // The working directory at this moment is the base of the folders. They must be settled and
    // created before the log, the lists and the settings file are pointed at them.
    m_context.folders = vc::AppFolders::forStart(QDir::currentPath(), m_context.mode);
    m_context.folders.createMissing();
    vc::DiagnosticLog::instance().setFolder(m_context.folders.logfiles);
    LogFileListBox->setMask(QStringLiteral("*.xls"));
    LogFileListBox->setDirectory(m_context.folders.logfiles);
    UserManualListBox->setMask(QStringLiteral("*.pdf"));
    UserManualListBox->setDirectory(m_context.folders.usermanuals);
    SettingsFileListBoxKVB->setMask(QStringLiteral("*.DBI"));
    SettingsFileListBoxKVB->setDirectory(m_context.folders.settings);
    QDir::setCurrent(m_context.folders.start);
    // Must be known before StartupTimer fires, because the connection start-up reads the
    // remembered port through the link.
    m_link->setSettingsFile(m_context.folders.settingsFile());

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Only the height is tested, and with no primary screen the test is skipped. After the message
    // the window becomes resizable, so it can be fitted to the screen.
    if (screen && screen->geometry().height() < kMinimumScreenHeight) {
        vc::Dialogs::instance().message(
            this, QStringLiteral("Attention!"),
            QStringLiteral("This program needs a minimum screen resolution of 1024 * 768 pixels!"), vc::Dialogs::Ok,
            vc::Dialogs::Icon::Warning);
        setSizeable(true);
    }

    const QString computer = vc::computerName();
    const QString user = vc::userName();
    VersionInfo->setPlainText(vc::versionInfoLines(vc::VersionBlock::ofProgram(), computer, user).join(QLatin1Char('\n')));
    setWindowTitle(vc::computerUserCaption(computer, user));

    // The link state starts with the port closed, poll cycle 0 and service mode off; nothing to reset here.
    m_context.settingsVersion = vc::readSettingsVersion(m_context.folders.settingsFile());
    // A version of 0 is taken as a first start; other values lead to a normal one.
    if (m_context.settingsVersion != 0)
        normalStart();
    else
        firstRun();
}

// Each hook is optional and skipped when unset. The standard profile is written before the default
// table is loaded, both with the same settings folder.
void TForm1::normalStart()
{
    if (hooks.writeStandardProfile)
        hooks.writeStandardProfile(m_context.folders.settings);
    if (hooks.hideSensorPictures)
        hooks.hideSensorPictures();
    if (hooks.loadDefaultSettingsTable)
        hooks.loadDefaultSettingsTable(m_context.folders.settings);

    // Fires 500 ms later from the event loop, so FormCreate has long returned when the connection
    // start-up begins.
    StartupTimer->start();
    PageControl2->setCurrentIndex(0);
}

// Once the settings are written, this path checks for an update and ends the program. StartupTimer
// is not started, so no port is opened in such a run.
void TForm1::firstRun()
{
    QString error;
    if (!vc::writeFirstRunSettings(m_context.folders.settingsFile(), &error)) {
        // Ending here would make every start a first start, with nothing said about why. Say which file it
        // is and run on as a normal start would, with the settings the first run would have written.
        vc::Dialogs::instance().message(
            this, QStringLiteral("Attention!"),
            QStringLiteral("The settings file cannot be written:\n%1\n%2\nThe program runs with default settings; "
                           "changes to them are not kept.")
                .arg(QDir::toNativeSeparators(m_context.folders.settingsFile()), error),
            vc::Dialogs::Ok, vc::Dialogs::Icon::Warning);
        // Nothing was read from the file, so the value is set by hand; an update check passes it
        // on in its request.
        m_context.settingsVersion = 1;
        normalStart();
        return;
    }
    // Runs the same check as the button does, and the program quits only once it has returned.
    UpgradeButtonClick();
    vc::AppControl::instance().quit();
}

// ----------------------------------------------------------------------------------------------------------
// Resizing and closing

void TForm1::FormResize()
{
    // The group sits 20 from the right edge: in a window 1024 wide a group of 700 starts at 1024 -
    // 700 - 20 = 304. In a window too narrow for it, it starts at 0.
    GroupBoxStatus->move(qMax(0, width() - GroupBoxStatus->width() - kStatusRightMargin), kStatusTop);

    const int availableHeight = qMax(0, height() - kPagesTop);
    // The pages take their design size or less if the window is smaller, and are centred in what
    // is left. At 1024 by 768 the free height is 768 - 66 = 702, so the 1008 by 668 pages land at
    // x = 8 and y = 66 + 17 = 83. At a width of 640 they shrink to 640 and start at 0.
    const QSize pages(qMin(kPageControlSize.width(), width()), qMin(kPageControlSize.height(), availableHeight));
    PageControl2->setGeometry((width() - pages.width()) / 2, kPagesTop + (availableHeight - pages.height()) / 2,
                              pages.width(), pages.height());

    centreInParent(PanelLogging);
    centreInParent(PanelOther);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The pages get their size from the page control when they are shown; keep their panels placed.
    if (event->type() == QEvent::Resize) {
        if (watched == TabSheet4)
            centreInParent(PanelLogging);
        else if (watched == TabSheet5)
            centreInParent(PanelOther);
    }
    // Resizes are only watched, not consumed, so the pages still handle them.
    return QWidget::eventFilter(watched, event);
}

// First half of closing: the rest waits for CloseTimer, so the close event returns before the
// workers are stopped and the port is closed.
void TForm1::FormClose()
{
    if (QWidget *serial = otherWindow("TRS232"))
        serial->hide();
    CloseTimer->start();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

// Second half of closing. The log import and the folder monitor are stopped first, then the port
// is closed, and quitting comes last so that all of this has been done by then.
void TForm1::CloseTimerTimer()
{
    CloseTimer->stop();
    if (hooks.stopLogImport)
        hooks.stopLogImport();
    if (hooks.stopFolderMonitor)
        hooks.stopFolderMonitor();
    CloseRelaisBoxCommunictionPortClick();
    vc::AppControl::instance().quit();
}

// The work itself lives behind the hook; with the hook unset no port is opened from here.
void TForm1::StartupTimerTimer()
{
    StartupTimer->stop();
    if (hooks.connectionStartup)
        hooks.connectionStartup();
}

// ----------------------------------------------------------------------------------------------------------
// Tools

void TForm1::UpgradeButtonClick()
{
    // Hidden while the check runs, so it cannot be pressed a second time meanwhile.
    UpgradeButton->hide();
    vc::UpgradeCheck check;
    if (hooks.updaterLibrary)
        check.setLibraryFactory(hooks.updaterLibrary);
    vc::UpgradeCheck::Request request;
    request.startFolder = m_context.folders.start;
    request.operatingMode = m_context.mode;
    request.settingsVersion = m_context.settingsVersion;
    // Read from the settings file at each check, so an edited address counts without a restart.
    request.downloadAddress = vc::DownloadAddresses::read(m_context.folders.settingsFile()).forMode(m_context.mode);
    request.parent = this;
    check.run(request);
    UpgradeButton->show();
}

void TForm1::btnOpenWindowsDeviceManagementClick()
{
    if (QWidget *serial = otherWindow("TRS232"))
        serial->hide();
    openDeviceManager();
}

void TForm1::openDeviceManager()
{
    // The vc:: prefix is needed: without it the name would find this method, which would then call
    // itself.
    if (!vc::openDeviceManager())
        vc::Dialogs::instance().message(this, QStringLiteral("Attention!"),
                                        QStringLiteral("This system has no device manager to open."),
                                        vc::Dialogs::Ok, vc::Dialogs::Icon::Information);
}

void TForm1::BitBtn3Click()
{
    vc::openInTextEditor(m_context.folders.settingsFile());
}

void TForm1::btnBrouwseClick()
{
    vc::openFolder(LogFileListBox->directory());
}

void TForm1::btnOpenUsermanualClick()
{
    const QString manual = UserManualListBox->fileName();
    // An empty name means no row is selected; the user is told and nothing is opened.
    if (manual.isEmpty()) {
        vc::Dialogs::instance().message(this, QStringLiteral("Attention!!!"),
                                        QStringLiteral("No manual selected!\nFirst select a manual!"));
        return;
    }
    vc::openWithDefaultProgram(manual);
}

// The menu is rebuilt at each press, so it matches the list as it is now; clear() also removes the
// earlier entries and their connections. Each entry carries its row number, which
// ManualsMenuItemClick turns back into a selection. popup returns at once and does not block the
// caller.
void TForm1::BitBtn2Click()
{
    ManualsMenu->clear();
    const QStringList names = UserManualListBox->fileNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction *entry = ManualsMenu->addAction(names.at(i));
        entry->setData(i);
        connect(entry, &QAction::triggered, this, [this, i] { ManualsMenuItemClick(i); });
    }
    ManualsMenu->popup(QCursor::pos());
}

// The row is checked again because the list may have become shorter since the menu was filled.
// Selecting the row first lets the button's own handler open the manual, just as if the user had
// picked it in the list.
void TForm1::ManualsMenuItemClick(int index)
{
    if (index < 0 || index >= UserManualListBox->count())
        return;
    UserManualListBox->setCurrentRow(index);
    btnOpenUsermanualClick();
}

// Also called by ConnectionStartup for the production modes. With no window set or no production
// window it does nothing.
void TForm1::btnProductieClick()
{
    const vc::AppWindows *windows = vc::AppWindows::current();
    if (vc::ProductionWindowSeam *production = windows ? windows->production() : nullptr)
        production->openProduction();
}

void TForm1::btnOpenCommunicationBoxClick()
{
    const vc::AppWindows *windows = vc::AppWindows::current();
    if (TRS232 *serial = windows ? windows->serialWindow() : nullptr)
        serial->showInstructions(kOpenBoxMessage);
}

// The display is set here directly too, so caption and colour follow the click even if the session
// reports no change.
void TForm1::CheckBox1Click()
{
    m_link->setCommunicationSwitch(CheckBox1->isChecked());
    showCommunicationSwitch(CheckBox1->isChecked());
}

// The one place that sets the tick, the caption and the colour together, so they cannot disagree.
// Clicks, a lost port and changes from the session all end here.
void TForm1::showCommunicationSwitch(bool on)
{
    CheckBox1->setChecked(on);
    CheckBox1->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    setBackground(CheckBox1, on ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

// The text comes from the serial window's input, so without that window nothing is sent.
void TForm1::Button2Click()
{
    if (auto *serial = qobject_cast<TRS232 *>(otherWindow("TRS232")))
        sendManualCommand(serial->manualCommandText());
}

void TForm1::sendManualCommand(const QString &body)
{
    // Runs on by itself: polling off, send, polling back as it was.
    m_link->ManualCommand(body);
}

// Goes straight to the serial line with the raw text held in the link state, so the polling steps
// of ManualCommand do not apply here.
void TForm1::SendRawSerialClick()
{
    m_link->serial().SendFrameDirect(m_link->state().rawCommandText);
}

void TForm1::OpenRelaisBoxCommunictionPortClick()
{
    m_link->OpenRelaisBoxCommunictionPortClick();
}

void TForm1::CloseRelaisBoxCommunictionPortClick()
{
    m_link->CloseRelaisBoxCommunictionPortClick();
}

// Rereads the log and settings lists; the manuals list is not part of it.
void TForm1::refreshFileLists()
{
    LogFileListBox->refresh();
    SettingsFileListBoxKVB->refresh();
}

// Looks a window up by its class name in the current window set. The result is nullptr when there
// is no such set, so callers must test it before use.
QWidget *TForm1::otherWindow(const char *className) const
{
    const vc::AppWindows *windows = vc::AppWindows::current();
    return windows ? windows->window(QLatin1String(className)) : nullptr;
}

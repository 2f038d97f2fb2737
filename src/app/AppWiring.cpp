#include "app/AppWiring.h"

#include "app/AppWindows.h"
#include "app/ConnectionStartup.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "common/DiagnosticLog.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/StandardProfile.h"
#include "eeprom/TransferMessages.h"
#include "link/LinkSession.h"
#include "link/TRS232.h"
#include "logging/LogReplay.h"
#include "logging/LogfilesPage.h"
#include "logging/TDirMonitorThread.h"
#include "logging/TProgressForm.h"
#include "monitor/LiveMonitor.h"
#include "monitor/StatusView.h"
#include "production/db/ResultStore.h"
#include "production/stats/DashboardPage.h"
#include "production/stats/DashboardSetup.h"
#include "production/stats/TStatistiek.h"
#include "production/stats/WallBoard.h"
#include "production/stats/WallBoardPage.h"
#include "production/ui/TMTO.h"
#include "production/ui/ProductionLine.h"
#include "production/ui/TProductie.h"
#include "production/ui/TBedieningspaneel.h"
#include "production/ui/TResultWindow.h"

#if VELOCON_HAVE_LABELS
#include "labels/TPrintLabel.h"
#endif

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>

namespace vc {

namespace {

// The settings pages are wider than the page control; they scroll rather than being cut off.
void embedScrolling(QWidget *host, QWidget *page)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    TForm1::embed(host, area);
}

// Without the production database the line's and the stations' records are in the local record folder
// (every mode that writes records writes them there), never in the start folder.
QString statisticsFolder(const TForm1 &main)
{
    const AppContext &c = main.context();
    return stats::recordFolder(c.databaseEnabled, c.folders.settingsFile(),
                               c.folders.start + QStringLiteral("ProductionLogfileDir/"), c.folders.start);
}

// Where this mode's dashboard and wall board read: the results mode looks where the lines send, every other
// mode reads what it sends itself.
stats::DashboardSetup resultsSetup(const TForm1 &main, int mode, const QString &records)
{
    const AppFolders &f = main.context().folders;
    if (OperatingMode(mode).isResultsOnly())
        return stats::resultsModeSetup(f.start, f.inifiles);
    return stats::dashboardSetup(f.start, f.inifiles, mode, records);
}

// Opens the wall board over its own source (its questions never wait behind the dashboard's), full screen on
// the monitor the settings name; one board at a time. endsProgram: the board is the program's only window.
void openWallBoard(AppWindows &w, stats::TStatistiek *statistics, bool endsProgram)
{
    TForm1 *main = w.mainWindow();
    if (auto *open = statistics->findChild<stats::WallBoardPage *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    const stats::WallBoardSettings settings = stats::WallBoardSettings::read(main->context().folders.settingsFile());
    auto *model = new stats::WallBoardModel(
        stats::makeDashboardSource(resultsSetup(*main, w.operatingMode(), statisticsFolder(*main))), settings);
    // A child of the statistics window (as a window of its own), so it goes with it at the end.
    auto *board = new stats::WallBoardPage(model, statistics);
    if (endsProgram)
        QObject::connect(board, &stats::WallBoardPage::closed, main, [main] { main->close(); });
    else
        board->setAttribute(Qt::WA_DeleteOnClose);
    model->start();
    board->showOnScreen(settings.screen);
}

} // namespace

void wireProduction(AppWindows &windows)
{
    windows.setFactory(QStringLiteral("TStatistiek"), [](AppWindows &w) {
        TForm1 *main = w.mainWindow();
        const QString records = statisticsFolder(*main);
        auto *statistics = new stats::TStatistiek(records);
        // The dashboard reads the results where this mode sends them (the results mode: where the lines send
        // them); it loads once it is looked at.
        const stats::DashboardSetup setup = resultsSetup(*main, w.operatingMode(), records);
        if (!setup.note.isEmpty())
            diagnose(u"dashboard", QStringLiteral("the dashboard reads the record folder: %1").arg(setup.note));
        if (!setup.error.isEmpty())
            diagnose(u"dashboard", setup.error);
        statistics->dashboard()->setSource(stats::makeDashboardSource(setup));
        QObject::connect(statistics, &stats::TStatistiek::wallBoardRequested, statistics,
                         [&w, statistics] { openWallBoard(w, statistics, false); });
        // In the results mode the statistics window is the program's window: closing it ends the program.
        if (OperatingMode(w.operatingMode()) == OperatingMode::kResults)
            QObject::connect(statistics, &stats::TStatistiek::closed, main, [main] { main->close(); });
        return statistics;
    });
    windows.setFactory(QStringLiteral("TMTO"), [](AppWindows &w) {
        return new TMTO(w.operatingMode(), w.context()->folders.inifiles, PromptService::instance());
    });
    windows.setFactory(QStringLiteral("TFAILFORM"), [](AppWindows &) { return new TFAILFORM(PromptService::instance()); });
    windows.setFactory(QStringLiteral("TPASS"), [](AppWindows &) { return new TPASS(PromptService::instance()); });
    windows.setFactory(QStringLiteral("TBedieningspaneel"),
                       [](AppWindows &) { return new TBedieningspaneel(PromptService::instance()); });
    windows.setFactory(QStringLiteral("TProductie"), [](AppWindows &w) {
        TForm1 *main = w.mainWindow();
        const OperatingMode mode(w.operatingMode());
        auto *production = new TProductie(
            TProductie::Context{main->link(), PromptService::instance(), mode, main->context().folders.inifiles});
        TProductie::Hooks &h = production->hooks;
        h.showSerialWindow = [&w] {
            if (TRS232 *serial = w.serialWindow()) {
                serial->show();
                serial->raise();
            }
        };
        h.showMainWindow = [main] {
            main->show();
            main->raise();
        };
        h.labelWindow = [&w] { return w.labelWindow(); };
        h.showStatistics = [&w, main] {
            auto *statistics = qobject_cast<stats::TStatistiek *>(w.window(QStringLiteral("TStatistiek")));
            if (!statistics)
                return;
            const QString records = statisticsFolder(*main);
            statistics->setFolder(records);
            // The network record folder is known once the mode is set up: the dashboard follows it too.
            stats::DashboardPage *dashboard = statistics->dashboard();
            if (!dashboard->source() || dashboard->source()->recordFolder() != records) {
                const AppFolders &f = main->context().folders;
                dashboard->setSource(
                    stats::makeDashboardSource(stats::dashboardSetup(f.start, f.inifiles, w.operatingMode(), records)));
            }
            statistics->show();
            statistics->raise();
        };
        // The line lead's way to the statistics: the "Other" page with its "Statistiek" is hidden on the line,
        // and a key combination needs no page the operator's work could hide. A scanner types digits and
        // Enter, never this.
        auto *statisticsKey = new QShortcut(kStatisticsShortcut, production);
        statisticsKey->setContext(Qt::WindowShortcut);
        QObject::connect(statisticsKey, &QShortcut::activated, production, [s = h.showStatistics] { s(); });
        // The production window is the line's working window: closing it ends the program as closing the
        // main window does (port closed, folder monitor stopped).
        h.endProgram = [main] { main->close(); };
        if (auto *query = qobject_cast<TMTO *>(w.window(QStringLiteral("TMTO"))))
            production->useOrderQuery(&query->query());
        production->useResultWindows(qobject_cast<TResultWindow *>(w.window(QStringLiteral("TPASS"))),
                                     qobject_cast<TResultWindow *>(w.window(QStringLiteral("TFAILFORM"))));
        // Records are kept in every production mode: the folder is made when the first record is written.
        const AppFolders &f = main->context().folders;
        auto *tmto = qobject_cast<TMTO *>(w.window(QStringLiteral("TMTO")));
        AppSubsystems *parts = AppSubsystems::of(main);
        ResultStore *results = parts ? parts->resultStore() : nullptr;
        auto *line = new ProductionLine(*production, tmto ? &tmto->query() : nullptr,
                                        ProductionLine::Folders{f.inifiles, f.toNumbers,
                                                                f.start + QStringLiteral("ProductionLogfileDir/"),
                                                                f.start + QStringLiteral("ProductionOutbox/")},
                                        results);
        if (results)
            QObject::connect(results, &ResultStore::waitingCountChanged, line, &ProductionLine::showResultsWaiting);
        return production;
    });
}

void wireSubsystems(AppWindows &windows)
{
    windows.prepareMainWindow = [&windows](TForm1 &form) { new AppSubsystems(form, windows); };
    windows.setFactory(QStringLiteral("TProgressForm"), [](AppWindows &w) {
        auto *progress = new TProgressForm;
        if (AppSubsystems *parts = AppSubsystems::of(w.mainWindow()))
            progress->attach(&parts->logfiles->replay());
        return progress;
    });
    wireProduction(windows);
    wireStations(windows);
#if VELOCON_HAVE_LABELS
    windows.setFactory(QStringLiteral("TPrintLabel"), [](AppWindows &w) {
        TPrintLabel::Setup setup;
        if (TForm1 *main = w.mainWindow()) {
            setup.startFolder = main->context().folders.start;
            setup.centreOn = main;
        }
        setup.messages = w.messageWindow();
        return new TPrintLabel(std::move(setup));
    });
#endif
    windows.windowsCreated = [](AppWindows &w) {
        if (AppSubsystems *parts = AppSubsystems::of(w.mainWindow()))
            parts->windowsCreated();
    };
}

AppSubsystems::AppSubsystems(TForm1 &form, AppWindows &windows) : QObject(&form), m_form(form), m_windows(windows)
{
    setObjectName(QStringLiteral("AppSubsystems"));
    wireMonitor();
    wireEeprom();
    wireLogging();

    folderMonitor = new DirMonitor(this);
    connect(folderMonitor, &DirMonitor::refreshRequested, &form, [&form](int slot) {
        if (slot == 1)
            form.refreshFileLists();
    });
    form.hooks.stopFolderMonitor = [m = folderMonitor] { m->Terminate(); };

    startup = new ConnectionStartup(form, windows, monitor, folderMonitor, this);
    startup->hooks.openResults = [&windows](bool wallBoardOnly) {
        auto *statistics = qobject_cast<stats::TStatistiek *>(windows.window(QStringLiteral("TStatistiek")));
        if (!statistics)
            return;
        if (wallBoardOnly) {
            openWallBoard(windows, statistics, true);
            return;
        }
        statistics->showDashboard();
        statistics->showMaximized();
        statistics->raise();
    };
    startup->hooks.openProductionDatabase = [&windows] {
        if (auto *query = qobject_cast<TMTO *>(windows.window(QStringLiteral("TMTO"))))
            query->startUp();
    };
    form.hooks.connectionStartup = [s = startup] { s->StartupTimerTimer(); };
}

AppSubsystems::~AppSubsystems()
{
    // The editor keeps a pointer to the message adapter, which goes with this object's members.
    editor->setMessages(nullptr);
}

AppSubsystems *AppSubsystems::of(const QWidget *mainWindow)
{
    return mainWindow ? mainWindow->findChild<AppSubsystems *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void AppSubsystems::wireMonitor()
{
    LinkSession &link = m_form.link();
    monitor = new LiveMonitor(
        link.state(), m_form.context().mode, [&link](const QString &t) { link.serial().SendFrame(t); },
        [&link](const QString &t) { link.serial().SendRaw(t); }, this);
    monitor->setLinkHealth(&link.health());
    monitor->useTimer(m_form.Timer1);
    monitor->embedPages(m_form.TabSheet1, m_form.TabSheet2);
    m_form.hooks.hideSensorPictures = [m = monitor] { m->hideSensorPictures(); };

    LiveMonitor::Hooks &h = monitor->hooks;
    h.productionWindowVisible = [this] {
        const ProductionWindowSeam *production = m_windows.production();
        return production && production->isProductionShown();
    };
    h.communicationSwitchOn = [&link] { return link.communicationSwitch(); };
    h.showProductionVersion = [this](const QString &v) {
        if (ProductionWindowSeam *production = m_windows.production())
            production->showUnitVersion(v);
    };
    h.showRfCoupled = [this](const QString &v) {
        if (UidWindowSeam *uid = m_windows.uid())
            uid->showRfCoupled(v);
    };
    h.clearStatisticsBox = [this] {
        if (TRS232 *serial = m_windows.serialWindow())
            serial->statisticsTimerBox()->setChecked(false);
    };
    // The EEPROM hooks follow with the editor.
}

void AppSubsystems::wireEeprom()
{
    kvbPage = new KvbSettingsPage;
    kvbPage->useFileList(m_form.SettingsFileListBoxKVB);
    embedScrolling(m_form.SettingsKvbHost, kvbPage);
    fanPage = new FanSettingsPage;
    embedScrolling(m_form.SettingsFan, fanPage);

    editor = new EepromEditor(m_form.link(), this);
    editor->attach(kvbPage, fanPage);
    EepromEditor::Hooks h;
    h.setPageControlEnabled = [pages = m_form.PageControl2](bool on) { pages->setEnabled(on); };
    editor->setHooks(h);

    m_form.hooks.writeStandardProfile = [](const QString &settingsFolder) { writeStandardProfile(settingsFolder); };
    m_form.hooks.loadDefaultSettingsTable = [e = editor](const QString &settingsFolder) {
        e->loadDefaultTable(settingsFolder);
    };

    monitor->hooks.colourEepromFields = [e = editor](const QColor &c) { e->SetKVBFieldsToColor(c); };
    monitor->hooks.refillEepromFields = [e = editor] { e->EepromDataToProgramFieldsClick(); };
    monitor->hooks.setBoosterButtonsEnabled = [p = kvbPage](bool on) { p->setTransferButtonsEnabled(on); };
    monitor->hooks.showFanMarker = [p = kvbPage](int row) { p->showSelectedFans(row); };
}

void AppSubsystems::wireLogging()
{
    LinkSession &link = m_form.link();
    LiveMonitor *m = monitor;
    logfiles = new LogfilesPage([m] { return m->processorInfoTexts(); },
                                [&link] { return StatusView::processorInfoFields(link.state()); });
    m_form.useLogfilesPage(logfiles, logfiles->LogFileListBox, logfiles->btnBrouwse);
    logfiles->logger().useTimer(m_form.LogfileTimer);
    logfiles->logger().setValuesKnown([m] { return m->valuesKnown(); });
    logfiles->setFrameInjector(std::make_unique<SerialFrameInjector>(link.serial(), link.state()));
    logfiles->replay().setColumnsWriter(StatusView::processorInfoFields(DisplayState()), [&link](QByteArray &out) {
        StatusView::appendProcessorInfoLine(link.state(), out);
    });

    LogfilesPage *page = logfiles;
    connect(&link.decoder(), &FrameDecoder::listingLogRequested, page, [m, page] {
        m->showReadingFile();
        page->replay().onListingLogRequested();
    });
    m_form.hooks.stopLogImport = [page] { page->replay().requestStop(); };
}

ResultStore *AppSubsystems::resultStore()
{
    if (m_resultsAsked)
        return m_results;
    m_resultsAsked = true;
    const AppContext &c = m_form.context();
    if (!c.mode.isProductionLine() && !c.mode.isBoardStation())
        return nullptr;
    m_results = makeResultStore(c.folders.start, c.folders.inifiles, c.mode).release();
    m_results->setParent(this);
    return m_results;
}

void AppSubsystems::windowsCreated()
{
    if (TForm3 *messages = m_windows.messageWindow()) {
        m_messages = std::make_unique<MessageWindowAdapter>(*messages, messages, messages->Memo1);
        editor->setMessages(m_messages.get());
        logfiles->setMessages(messages);
    }
    logfiles->setLogFolder(m_form.context().folders.logfiles);
    logfiles->setSettingsFile(m_form.context().folders.settingsFile());
}

} // namespace vc

#pragma once
// Plugs the subsystems into the application's windows: the makers of their windows, their pages on the
// main window and the main window's hooks. The one place that knows them all.

#include <QKeySequence>
#include <QObject>

#include <memory>

class TForm1;

namespace vc {

class AppWindows;
class ConnectionStartup;
class EepromEditor;
class FanSettingsPage;
class KvbSettingsPage;
class LiveMonitor;
class LogfilesPage;
class MessageWindowAdapter;
class DirMonitor;
class ResultStore;

// Opens the statistics window from the production window (the line lead's key; the README names it).
inline const QKeySequence kStatisticsShortcut{Qt::CTRL | Qt::SHIFT | Qt::Key_S};

// Sets the makers and hooks of windows so that createAll() builds the whole program.
void wireSubsystems(AppWindows &windows);
// The production line's windows: the query window, PASS and FAIL, the production window.
void wireProduction(AppWindows &windows);
// The stations' windows and the UID tool.
void wireStations(AppWindows &windows);

// The subsystems of the main window, made while the main window is prepared (before its creation
// handler) and living as long as it does.
class AppSubsystems : public QObject
{
    Q_OBJECT
public:
    AppSubsystems(TForm1 &form, AppWindows &windows);
    ~AppSubsystems() override;

    // Those of a main window; nullptr when it has none.
    static AppSubsystems *of(const QWidget *mainWindow);

    // The other windows exist: the EEPROM editor reports to the message window, the log page gets the
    // folders the main window's creation made.
    void windowsCreated();

    // Where the line and the board stations hand their result rows: made when first asked for (by their
    // windows, after the main window has read the settings), in the modes that run products; nullptr in the
    // others, which make no results.
    ResultStore *resultStore();

    LiveMonitor *monitor = nullptr;
    KvbSettingsPage *kvbPage = nullptr;
    FanSettingsPage *fanPage = nullptr;
    EepromEditor *editor = nullptr;
    LogfilesPage *logfiles = nullptr;
    DirMonitor *folderMonitor = nullptr;
    ConnectionStartup *startup = nullptr;

private:
    void wireMonitor();
    void wireEeprom();
    void wireLogging();

    TForm1 &m_form;
    AppWindows &m_windows;
    std::unique_ptr<MessageWindowAdapter> m_messages;
    ResultStore *m_results = nullptr; // a child of this
    bool m_resultsAsked = false;
};

} // namespace vc

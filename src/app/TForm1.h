#pragma once
// The main window: owner of the program's folders and settings file, frame of the live monitor, settings,
// log-file and "Other" pages, and home of the small tools (upgrade check, device manager, settings file,
// manuals, log folder). What happens when it is created, resized and closed is here; the live monitor,
// the EEPROM editor, the log files and the device link plug into the pages and the hooks below.

#include "common/AppContext.h"
#include "app/UpgradeCheck.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace vc {
class FileListBox;
class LinkSession;
class Timer;
} // namespace vc

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // The size the window is designed for; it can be resized only on screens smaller than that.
    static constexpr QSize kDesignSize{1024, 740};
    static constexpr int kMinimumScreenHeight = 768;

    // Builds the window. The creation handler FormCreate() runs separately, once the parts that plug into
    // the window (pages, hooks) are in place.
    explicit TForm1(int operatingMode, QWidget *parent = nullptr);
    // Everything plugged into the window goes before the device link it may use.
    ~TForm1() override;

    // What other subsystems do at the main window's moments. Unset hooks are skipped.
    struct Hooks
    {
        // Normal start: drop the controller's default profile into the settings folder ("StandardTabel.OMXC").
        std::function<void(const QString &settingsFolder)> writeStandardProfile;
        // Normal start: load "StandardTabel.dbi" of the settings folder into the EEPROM image and fields.
        std::function<void(const QString &settingsFolder)> loadDefaultSettingsTable;
        // Normal start: the live monitor's sensor pictures hidden until a listing says which one applies.
        std::function<void()> hideSensorPictures;
        // The start-up timer's work (connection start-up), half a second after a normal start.
        std::function<void()> connectionStartup;
        // Closing: stop a running logger-capture import, stop the folder monitor.
        std::function<void()> stopLogImport;
        std::function<void()> stopFolderMonitor;
        // Makes the updater library loader of the upgrade check (tests); unset: QLibrary.
        std::function<std::unique_ptr<vc::RuntimeLibrary>()> updaterLibrary;
    };
    Hooks hooks;

    // Creation handler: folders, file lists, screen check, version information, settings file; then the
    // normal start (start-up timer) or the first run (settings file, upgrade check, end).
    void FormCreate();

    // The device link: link state, decoder, port, command operations. Lives as long as the window.
    vc::LinkSession &link() const { return *m_link; }
    void FormResize();
    void FormClose();
    void CloseTimerTimer();
    void StartupTimerTimer();

    void UpgradeButtonClick();
    void btnOpenWindowsDeviceManagementClick();
    // Starts the system's device manager, or says there is none (also the serial window's button).
    void openDeviceManager();
    void BitBtn3Click();
    void btnBrouwseClick();
    void btnOpenUsermanualClick();
    void BitBtn2Click();
    void ManualsMenuItemClick(int index);
    void btnProductieClick();
    void btnOpenCommunicationBoxClick();
    void CheckBox1Click();
    // Sends the serial window's manual command (also its "Send command" button and Enter).
    void Button2Click();
    void sendManualCommand(const QString &body);
    void SendRawSerialClick();
    void OpenRelaisBoxCommunictionPortClick();
    void CloseRelaisBoxCommunictionPortClick();

    // Whether the window can be resized (only on screens below the minimum resolution).
    bool isSizeable() const { return m_sizeable; }
    void setSizeable(bool on);

    // Puts a subsystem's widget into one of the hosts below (their layouts stack widgets top to bottom).
    static void embed(QWidget *host, QWidget *content);
    // A subsystem's "Logfiles" page, with its own log-file list (and Browse button), takes the place of the
    // frame's list and button in PanelLogging. Call before FormCreate(), which points the list at the log
    // folder; refreshFileLists() refreshes it from then on.
    void useLogfilesPage(QWidget *page, vc::FileListBox *logFileList, QPushButton *browseButton);
    // Likewise the booster settings page with its own settings-table list, on the "KVB" page.
    void useKvbSettingsPage(QWidget *page, vc::FileListBox *settingsFileList);

    // The program's mode, folders and settings version (filled in by FormCreate()); the subsystems and the
    // other windows get it from here or from the window registry.
    vc::AppContext &context() { return m_context; }
    const vc::AppContext &context() const { return m_context; }

    // --- Timers -----------------------------------------------------------------------------------------
    vc::Timer *StartupTimer = nullptr; // 500 ms, one shot
    vc::Timer *CloseTimer = nullptr;   // 500 ms, one shot
    vc::Timer *Timer1 = nullptr;       // the live monitor's poll timer; its owner connects and starts it
    vc::Timer *LogfileTimer = nullptr; // the live-data log timer, 10000 ms; its owner connects and starts it

    // --- Status group (top right) -----------------------------------------------------------------------
    QGroupBox *GroupBoxStatus = nullptr;
    QLineEdit *comEdit = nullptr;
    QWidget *ComStatus = nullptr;
    QLineEdit *dspCurrentComportUser = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *btnOpenCommunicationBox = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *SendRawSerial = nullptr;

    // --- Pages ------------------------------------------------------------------------------------------
    QTabWidget *PageControl2 = nullptr; // the main page control
    QWidget *TabSheet1 = nullptr;       // the live monitor page (white): host for the monitor's page
    QWidget *TabSheet2 = nullptr;       // "Processor info": host for the information panels
    QWidget *TabSheetTrend = nullptr;   // "Trend": host for the live monitor's trend chart
    QWidget *TabSheet3 = nullptr;       // "Settings"
    QTabWidget *PageControl1 = nullptr; // "Fan Settings", "Temperature settings", "KVB", "Osnel"
    QWidget *SettingsFan = nullptr;     // host
    QWidget *SettingsTemperature = nullptr;
    QWidget *SettingsKVB = nullptr;     // holds SettingsKvbHost and PanelSettingsFiles
    QWidget *SettingsKvbHost = nullptr; // host for the booster settings editor
    QWidget *PanelSettingsFiles = nullptr; // the frame's settings-table list (see useKvbSettingsPage())
    QWidget *SettingsOsnel = nullptr;
    vc::FileListBox *SettingsFileListBoxKVB = nullptr;
    QWidget *TabSheet4 = nullptr;       // "Logfiles"
    QGroupBox *PanelLogging = nullptr;  // group "Logfiles", centred on the page
    QWidget *LoggingHost = nullptr;     // host for the live-data log controls
    vc::FileListBox *LogFileListBox = nullptr;
    QPushButton *btnBrouwse = nullptr;  // the page's own after useLogfilesPage()
    QWidget *TabSheet5 = nullptr;       // "Other"
    QWidget *PanelOther = nullptr;      // centred on the page
    QPlainTextEdit *VersionInfo = nullptr;
    vc::FileListBox *UserManualListBox = nullptr;
    QPushButton *btnOpenUsermanual = nullptr;
    QPushButton *BitBtn2 = nullptr; // "Manuals"
    QPushButton *BitBtn1 = nullptr; // "connection"
    QPushButton *btnProductie = nullptr;
    QPushButton *btnOpenWindowsDeviceManagement = nullptr;
    QPushButton *BitBtn3 = nullptr; // "Open Inifile"
    QPushButton *UpgradeButton = nullptr;
    QMenu *ManualsMenu = nullptr;   // the "Manuals" pop-up, rebuilt on every click

public Q_SLOTS:
    // Re-reads the log-file list and the settings-table list (asked for by the folder monitor).
    void refreshFileLists();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStatusGroup();
    void buildPages();
    QWidget *buildOtherPanel();
    void normalStart();
    void firstRun();
    QWidget *otherWindow(const char *className) const;
    void showCommunicationSwitch(bool on);

    vc::AppContext m_context;
    vc::LinkSession *m_link = nullptr;
    bool m_sizeable = false;
};

#pragma once
// The content of the main window's "Logfiles" tab: the live logging switch and interval, the current file,
// the list of log files with "Open", "Chart" and "Browse", and "read external logfile" (the replay of a remote
// logger's capture). The page owns the line writer, the live logger and the replay; it only forwards its
// controls to them and shows what they report. The progress window follows the replay on its own (see
// TProgressForm::attach).
//
// The log folder is known only once the main window has made its folders: setLogFolder() then points the
// file list and the writer at it.
//
// Lines that cannot be stored are not lost without a word: the first failure of an episode is shown on the
// page (LogWriteProblem, on red) and in the message window, with the file and the system's reason, and so
// is the first line stored again.

#include "logging/LiveLogger.h"
#include "logging/LogLineWriter.h"
#include "logging/LogReplay.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace QCoro {
template<typename T>
class Task;
}

namespace vc {

class FileListBox;
class LogChartWindow;
class MessageWindow;
class Timer;

class LogfilesPage : public QWidget
{
    Q_OBJECT
public:
    // Where the external log-manager program is configured: this key of the settings file ("setings.ini").
    static inline const QString kViewerSection = QStringLiteral("Logfiles");
    static inline const QString kViewerKey = QStringLiteral("LOGMANAGER");

    // Starts program with arguments without waiting for it; true when it started.
    using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

    // liveFields: the "Processor info" texts as shown (live lines). replayFields: the texts of the listing
    // the decoder has just finished (replayed lines).
    LogfilesPage(LogFieldProvider liveFields, LogFieldProvider replayFields, QWidget *parent = nullptr);
    ~LogfilesPage() override;

    // Points the file list (mask "*.xls") and the line writer at the log folder.
    void setLogFolder(const QString &folder);
    QString logFolder() const { return m_writer->folder(); }
    // The settings file that names the external log-manager program ([Logfiles] LOGMANAGER); read at
    // every "Open", so a changed path takes effect without a restart.
    void setSettingsFile(const QString &path) { m_settingsFile = path; }
    // The external log-manager program configured in settingsFile; empty when none.
    static QString logViewerProgram(const QString &settingsFile);
    // How the replay hands capture frames to the decoder (the serial thread object in the program).
    void setFrameInjector(std::unique_ptr<FrameInjector> injector);
    // Where log-file failures are reported besides the page (not owned; may be nullptr). A message window
    // that is also a QObject is forgotten when it goes away.
    void setMessages(MessageWindow *messages);
    // Replaces the program starter (tests); the default starts a detached process.
    void setProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }

    LogLineWriter &writer() { return *m_writer; }
    LiveLogger &logger() { return *m_logger; }
    LogReplay &replay() { return *m_replay; }

    // Handlers of the controls.
    void LogCheckBoxClick();
    void MinutesChange();
    void btnOpenLogfileClick();
    void btnBrouwseClick();
    // "Chart" and a double click on a file: the selected log file as a chart, in the log chart window.
    // Returns the window (nullptr when no file is selected).
    LogChartWindow *btnChartLogfileClick();
    LogChartWindow *chartWindow() const;
    // Asks for a capture file and replays it; returns when the replay has ended (or nothing was chosen).
    QCoro::Task<void> Button1Click();

    QCheckBox *LogCheckBox = nullptr;
    QSpinBox *Minutes = nullptr;
    QLabel *dspLogfile = nullptr;
    FileListBox *LogFileListBox = nullptr;
    QPushButton *btnOpenLogfile = nullptr;
    QPushButton *btnBrouwse = nullptr;
    QPushButton *btnChartLogfile = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *LogWriteProblem = nullptr;

private:
    void showWriteProblem(const QString &message, bool failing);

    LogLineWriter *m_writer;
    LiveLogger *m_logger;
    LogReplay *m_replay;
    std::unique_ptr<FrameInjector> m_injector;
    QString m_settingsFile;
    ProgramStarter m_startProgram;
    MessageWindow *m_messages = nullptr;
    QPointer<LogChartWindow> m_chart;
    QPointer<QObject> m_messagesObject;
    bool m_messagesWatched = false;
    // Last member: a replay started here ends before the injector it feeds goes.
    OpScope m_scope;
};

} // namespace vc

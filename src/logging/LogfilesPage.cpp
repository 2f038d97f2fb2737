/*
 * Builds the log files page and ties its controls to one writer shared by live logging and by the
 * replay of capture files. The check box and the spin box steer the live logger, while Button1 has
 * a chosen capture replayed. Both ways of logging end in the writer, whose signals come back here
 * to show the current file, a write failure or a recovery. Opening and charting work on the file
 * chosen in the list. A frame injector must be set before Button1 does anything, and setLogFolder
 * gives the writer and the list their folder.
 */
#include "logging/LogfilesPage.h"

#include "common/Dialogs.h"
#include "common/FileListBox.h"
#include "common/IniFile.h"
#include "common/MessageWindow.h"
#include "common/Platform.h"
#include "logging/LogChartWindow.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {

namespace {

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The logger and the replay each take a reference to the writer, so m_writer must stay declared
// before them: members are initialised in the order of their declaration, not of this list.
LogfilesPage::LogfilesPage(LogFieldProvider liveFields, LogFieldProvider replayFields, QWidget *parent)
    : QWidget(parent),
      m_writer(new LogLineWriter(QString(), this)),
      m_logger(new LiveLogger(*m_writer, std::move(liveFields), this)),
      m_replay(new LogReplay(*m_writer, std::move(replayFields), this)),
      m_startProgram([](const QString &program, const QStringList &arguments) {
          // Detached, so the started program keeps running when this one ends.
          return QProcess::startDetached(program, arguments);
      })
{
    setObjectName(QStringLiteral("LogfilesPage"));

    LogCheckBox = new QCheckBox(QStringLiteral("Log data into file"), this);
    LogCheckBox->setObjectName(QStringLiteral("LogCheckBox"));
    // Holds seconds in spite of its name, from 5 to 3600 (one hour), as the label beside it says.
    Minutes = new QSpinBox(this);
    Minutes->setObjectName(QStringLiteral("Minutes"));
    Minutes->setRange(5, 3600);
    Minutes->setSingleStep(10);
    // Set before valueChanged is connected, so MinutesChange does not run for it. The logger's own
    // starting interval has to agree with this number.
    Minutes->setValue(10);
    dspLogfile = new QLabel(QStringLiteral("none"), this);
    dspLogfile->setObjectName(QStringLiteral("dspLogfile"));
    dspLogfile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("read external logfile"), this);
    LogFileListBox = new FileListBox(this);
    LogFileListBox->setObjectName(QStringLiteral("LogFileListBox"));
    LogFileListBox->setMask(QStringLiteral("*.xls"));
    btnOpenLogfile = button(QStringLiteral("btnOpenLogfile"), QStringLiteral("Open"), this);
    btnBrouwse = button(QStringLiteral("btnBrouwse"), QStringLiteral("Browse"), this);
    btnChartLogfile = button(QStringLiteral("btnChartLogfile"), QStringLiteral("Chart"), this);
    LogWriteProblem = new QLabel(this);
    LogWriteProblem->setObjectName(QStringLiteral("LogWriteProblem"));
    LogWriteProblem->setWordWrap(true);
    LogWriteProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A label normally leaves its background unpainted; without this the red from showWriteProblem
    // would not be seen.
    LogWriteProblem->setAutoFillBackground(true);
    LogWriteProblem->hide();

    auto *interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Log every :"), this));
    interval->addWidget(Minutes);
    interval->addWidget(new QLabel(QStringLiteral("Seconds"), this));
    interval->addStretch();
    auto *current = new QHBoxLayout;
    current->addWidget(new QLabel(QStringLiteral("Current file "), this));
    current->addWidget(dspLogfile, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(LogCheckBox);
    left->addLayout(interval);
    left->addLayout(current);
    left->addWidget(LogWriteProblem);
    left->addStretch();
    left->addWidget(Button1, 0, Qt::AlignLeft);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btnOpenLogfile);
    fileButtons->addWidget(btnChartLogfile);
    fileButtons->addWidget(btnBrouwse);
    fileButtons->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(LogFileListBox, 1);
    right->addLayout(fileButtons);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // toggled also fires when code changes the box, so setting it from the program switches
    // logging just as a click does.
    connect(LogCheckBox, &QCheckBox::toggled, this, &LogfilesPage::LogCheckBoxClick);
    // The box takes digits only and goes back to its last number when left empty or out of range, so the
    // interval always matches the number shown.
    connect(Minutes, &QSpinBox::valueChanged, this, &LogfilesPage::MinutesChange);
    connect(btnOpenLogfile, &QPushButton::clicked, this, &LogfilesPage::btnOpenLogfileClick);
    connect(btnBrouwse, &QPushButton::clicked, this, &LogfilesPage::btnBrouwseClick);
    connect(btnChartLogfile, &QPushButton::clicked, this, [this] { btnChartLogfileClick(); });
    connect(LogFileListBox, &QListWidget::itemDoubleClicked, this, [this] { btnChartLogfileClick(); });
    // The task is dropped on purpose: the coroutine runs up to its first suspension and then
    // continues from the event loop, so the click does not wait for the replay to end.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_writer, &LogLineWriter::lineWritten, dspLogfile, &QLabel::setText);
    connect(m_writer, &LogLineWriter::writeProblem, this, [this](const QString &m) { showWriteProblem(m, true); });
    connect(m_writer, &LogLineWriter::writeRecovered, this,
            [this](const QString &m) { showWriteProblem(m, false); });
}

void LogfilesPage::setMessages(MessageWindow *messages)
{
    m_messages = messages;
    // The window may or may not be a QObject. If it is, its deletion can be noticed later;
    // m_messagesWatched remembers which case holds, because a null m_messagesObject alone could
    // mean either "deleted" or "never a QObject".
    m_messagesObject = dynamic_cast<QObject *>(messages);
    m_messagesWatched = !m_messagesObject.isNull();
}

void LogfilesPage::showWriteProblem(const QString &message, bool failing)
{
    LogWriteProblem->setText(message);
    // Starts from the page's palette each time, so a recovery message loses the red of the failure
    // before it.
    QPalette p = palette();
    if (failing)
        p.setColor(QPalette::Window, Qt::red);
    LogWriteProblem->setPalette(p);
    LogWriteProblem->show();
    // A watched window is used only while it still exists. One that is not a QObject cannot be
    // watched, so it must outlive its use here or be replaced through setMessages.
    if (m_messages && (!m_messagesWatched || m_messagesObject)) {
        m_messages->setColour(failing ? MessageWindow::Colour::Red : MessageWindow::Colour::Lime);
        m_messages->addLine(message);
        m_messages->showMessages();
    }
}

LogfilesPage::~LogfilesPage() = default;

// Both must point to the same folder, or the list would not show the files being written.
void LogfilesPage::setLogFolder(const QString &folder)
{
    m_writer->setFolder(folder);
    LogFileListBox->setDirectory(folder);
}

// Empty when there is no settings file. The result is not checked here; btnOpenLogfileClick tests
// that it names an existing file.
QString LogfilesPage::logViewerProgram(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return QString();
    return IniFile(settingsFile).readString(kViewerSection, kViewerKey).trimmed();
}

// A running replay holds a plain reference to the current injector. One handed in meanwhile is not
// kept but destroyed on return.
void LogfilesPage::setFrameInjector(std::unique_ptr<FrameInjector> injector)
{
    // Never while a replay is using the current one.
    if (!m_replay->isRunning())
        m_injector = std::move(injector);
}

void LogfilesPage::LogCheckBoxClick()
{
    m_logger->setEnabled(LogCheckBox->isChecked());
}

void LogfilesPage::MinutesChange()
{
    // The box has no prefix or suffix, so the text is the bare number, such as "10"; either one
    // would end up in what the logger is given.
    m_logger->setIntervalText(Minutes->text());
}

void LogfilesPage::btnOpenLogfileClick()
{
    const QString file = LogFileListBox->fileName();
    const QString viewer = logViewerProgram(m_settingsFile);
    // Starting may fail; nothing is reported, as with any program the user starts from here.
    if (!viewer.isEmpty() && QFileInfo(viewer).isFile()) {
        // With no file chosen the list is empty rather than holding one empty argument, and the
        // viewer starts without a file.
        m_startProgram(viewer, file.isEmpty() ? QStringList() : QStringList{file});
        return;
    }
    // Without a log manager, the program the system associates with the file; with no file chosen there
    // is nothing to hand it.
    if (!file.isEmpty())
        openWithDefaultProgram(file);
}

void LogfilesPage::btnBrouwseClick()
{
    openFolder(logFolder());
}

LogChartWindow *LogfilesPage::chartWindow() const
{
    return m_chart;
}

// One window serves each chart in turn, loaded anew with the chosen file. Returns null when no
// file is chosen.
LogChartWindow *LogfilesPage::btnChartLogfileClick()
{
    const QString file = LogFileListBox->fileName();
    if (file.isEmpty())
        return nullptr;
    if (!m_chart)
        m_chart = new LogChartWindow(this);
    m_chart->open(file);
    m_chart->show();
    m_chart->raise();
    return m_chart;
}

QCoro::Task<void> LogfilesPage::Button1Click()
{
    // Only an early way out before the dialog: should a replay start while the dialog is open, run
    // itself ends as AlreadyRunning.
    if (m_replay->isRunning() || !m_injector)
        co_return;
    const QString capture = Dialogs::instance().openFileName(this, QStringLiteral("Open"), QString(),
                                                            QStringLiteral("All files (*)"));
    if (capture.isEmpty() || !QFileInfo(capture).isFile())
        co_return;

    // Taken before the wait and kept in the coroutine, so it can still be asked once the page is
    // gone. Handing it to run also ends the replay before it could touch an injector that went
    // with the page.
    const StopToken alive = m_scope.token();
    co_await m_replay->run(capture, *m_injector, alive);
    // No member may be touched after the wait unless the page is still there. The list is read
    // again however the replay ended, since a stopped one leaves its day files too.
    if (!alive.stopRequested())
        LogFileListBox->refresh();
}

} // namespace vc

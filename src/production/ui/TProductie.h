#pragma once
// The production window ("Production page"): the frame the line works in. A test panel with the test clock
// and STOP, the connection group, the small buttons (serial window, reload of the device-type file, label
// window, and the hidden maintenance buttons), and the page control: "Start", one page per family (built by
// the family's sequence, see FamilyPages.h), "ERRORS" and "Other" (code generator, statistics).
//
// Two timers on the program clock:
//   Timer1  1000 ms (200 ms while the unit is lost): connection display, "Z" while lost, the unplug poll,
//           the INF activity lamps (ProductionLinkTimer); runs while the window is open.
//   Timer2  500 ms: keeps the focus where a scan belongs (on the result window's button while one is up,
//           else on OrderNr with "Auto"), blinks the code error, shows the product summary only for a code
//           of exactly eight characters.
//
// Closing the window ends a running product without a record (the program is going, not the product
// failing) and, in the production modes, ends the program.

#include "common/OperatingMode.h"
#include "common/Prompts.h"
#include "common/WindowSeams.h"
#include "production/core/DeviceTypeFile.h"
#include "production/core/LanguageFile.h"
#include "production/ui/ProductionLinkTimer.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vc {

class LinkSession;
class OrderQuery;
class OtherPage;
class StartPage;
class Timer;
class TResultWindow;

class TProductie final : public QWidget, public ProductionWindowSeam
{
    Q_OBJECT
public:
    // What the frame asks of the windows above it; unset hooks do nothing.
    struct Hooks
    {
        std::function<void()> showSerialWindow;   // "RS232"
        std::function<void()> showMainWindow;     // double click on "FW V :"
        std::function<void()> showStatistics;     // "Statistiek"
        std::function<LabelWindowSeam *()> labelWindow; // "LABEL"
        std::function<void()> endProgram;         // closing in the production modes
    };

    struct Context
    {
        LinkSession &link;
        PromptService &prompts;
        OperatingMode mode;
        QString iniFolder; // "inifiles" under the start folder
    };

    explicit TProductie(const Context &context, QWidget *parent = nullptr);
    ~TProductie() override;

    Hooks hooks;

    // --- ProductionWindowSeam
    void applyModeOptions(const ModeOptions &options) override;
    void openProduction() override;
    void showUnitVersion(const QString &text) override;
    bool isProductionShown() const override { return isVisible(); }

    // --- Controls
    QWidget *TestPanel = nullptr;
    QLabel *TestTijd = nullptr;
    QPushButton *BitBtn19 = nullptr; // STOP
    QLabel *dspConnectionStatusPanel = nullptr;
    QLabel *dspConnectionStatus = nullptr;
    QLabel *StaticText2 = nullptr; // "FW V :"
    QLabel *dspVersionInfo2 = nullptr;
    QPushButton *BitBtn28 = nullptr; // "RS232"
    QPushButton *ReadIniSettings = nullptr;
    QPushButton *BitBtn27 = nullptr; // "LABEL"
    QPushButton *BitBtn7 = nullptr;  // "Write Ini file" (hidden)
    QPushButton *BitBtn35 = nullptr; // "WriteIniFileLanguage" (hidden)
    QPushButton *ReadLanguageFile = nullptr; // "Read Language File" (hidden)
    QTabWidget *PageControl1 = nullptr;
    StartPage *start = nullptr;
    QWidget *ErrorsPage = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn24 = nullptr; // "clear"
    OtherPage *other = nullptr;
    Timer *Timer1 = nullptr;
    Timer *Timer2 = nullptr;

    // The page of a family (FamilyIndex 1..6); nullptr for anything else.
    QWidget *familyPage(int familyIndex) const;
    int otherPageIndex() const;

    // --- Handlers
    void FormCreate();
    void ReadIniSettingsClick();
    void ReadLanguageFileClick();
    void BitBtn7Click();
    void BitBtn35Click();
    void BitBtn19Click();
    void BitBtn24Click();
    void BitBtn27Click();
    void BitBtn28Click();
    void StaticText2DblClick();
    void Timer1Timer();
    void Timer2Timer();
    void FormClose();

    // --- What the sequences share with the frame
    // (STOP and closing reach the sequence as stopRequested and closing; whether a product passed is the
    // sequence's own.)
    // A sequence waits for the PC link to be unplugged: Timer1 asks for the listing every third second.
    bool waitingForUnplug = false;

    const CodeTables &codeTables() const { return m_tables; }
    const ServerFolders &serverFolders() const { return m_serverFolders; }
    QString deviceTypeFilePath() const;
    QString languageFilePath() const;
    // The language the file chose, and the sensor step's texts.
    int language() const { return m_language; }
    const SensorTexts &sensorTexts() const { return m_sensors; }
    // The parts of the line's messages in the chosen language.
    const LineMessages &lineMessages() const { return m_messages; }
    TranslatableTexts &translatableTexts() { return m_texts; }
    // The INF activity lamps of the programming pages; Timer1 paints them.
    void addInfLamp(QWidget *lamp);
    // A line on the ERRORS page.
    void addError(const QString &line);
    bool databaseEnabled() const { return m_options.databaseEnabled; }
    OperatingMode operatingMode() const { return m_mode; }
    LinkSession &link() { return m_link; }
    PromptService &prompts() { return m_prompts; }

    // The query window's lookups set the TO number; the operator's edits and "Auto" go back to it.
    void useOrderQuery(OrderQuery *query);
    void useResultWindows(TResultWindow *pass, TResultWindow *fail);
    // Shows PASS or FAIL full screen and waits for its button, then does what the result button does:
    // back to the Start page's code "OK" when only configuring, and the link shown as lost until the next
    // unit answers.
    QCoro::Task<PromptOutcome> showResult(bool pass, StopToken stop = {});
    // Takes down a result window shown without a caller's token, as if it had never been answered (the link
    // stays as it is): the product it belongs to goes on.
    void hideResult();

Q_SIGNALS:
    // STOP: a running product ends as failed.
    void stopRequested();
    // The window closed: a running product and intake end at once, with no record and no result window.
    void closing();
    // The start-up applied the operating mode's options (whether the database is in use among them).
    void modeOptionsApplied();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopPanel();
    void buildPages();
    void resultButtonDone();
    void reportLoadError(const QString &text);
    QCoro::Task<void> showError(QString caption, QString text);

    LinkSession &m_link;
    PromptService &m_prompts;
    OperatingMode m_mode;
    QString m_iniFolder;
    ModeOptions m_options;
    CodeTables m_tables;
    ServerFolders m_serverFolders;
    TranslatableTexts m_texts;
    SensorTexts m_sensors;
    LineMessages m_messages;
    int m_language = 1;
    std::unique_ptr<ProductionLinkTimer> m_linkTimer;
    std::vector<QPointer<QWidget>> m_infLamps;
    std::vector<QWidget *> m_familyPages;
    QPointer<OrderQuery> m_query;
    QPointer<TResultWindow> m_pass;
    QPointer<TResultWindow> m_fail;
    bool m_blink = false;
    bool m_closing = false;
    // The result windows shown for the sequence; hideResult() ends them.
    OpScope m_resultScope;
    // Last member: prompts still open when the window goes end with it.
    OpScope m_scope;
};

} // namespace vc

#pragma once
// One run of a board station (controller board, mode 14; booster board, mode 13), driven by the station's
// BoardStationProfile. The unit under test runs its own self-test and reports its steps; from the profile's
// first own step on the station takes over:
//
//   Start: RST, 200 ms, communication switch on, wake-up frames every 100 ms until the unit reports a step
//     |
//     v
//   steps 0..6   the unit's reports move testStep (the operator follows the pages)
//     |            a version other than the expected one, the unit leaving service mode --> FAIL
//     v
//   [controller] DIP-switch check (step 7): the switch must read 0, twice; 30 s each ---------> FAIL
//   EEPROM write: the plan with line number and time stamp, one frame per address, 7 s each --> FAIL
//   read back and compare: RST, listing, 30 s per try, tried again until it passes or fails --> FAIL
//   station record, complete or not at all, never over a record of the same board ------------> FAIL
//   make the label (pause), print the label (pause); a failed print: print again, or FAIL -----> FAIL
//     |
//     v
//   PASS: testStep 888, PASS window                     FAIL: testStep 999, FAIL window, as STOP
//
// STOP ends every waiting step at once (nothing is sent for the run afterwards) and fails the run. The
// owner's going away ends the run without touching anything of it. The page buttons of the write, compare,
// record and DIP-switch steps run their step on their own outside a run; during a run the run owns them.
// The unit leaving service mode ends such a step as it ends a run. A record is passed only after a
// comparison of the current stamp passed; a write, or a comparison that fails or never gets its listing,
// makes the next record a failed one. Start forgets the last board (its stamp, serial number and colours)
// and refuses a line number that cannot make a serial number, as the write step does.
//
// At the end of a run (PASS or FAIL; not when the station goes) the board's result row goes to the results
// sink, when there is one: keyed by the board's serial number, or by a number issued for it when it failed
// before its write step gave it one. A FAIL row names the step the run failed in (stationstep) and the kind
// of failure (failcause); the first failure of the run counts. A row the sink refuses is told to the operator
// and in the record memo, and changes nothing of the board's result.
//
// Everything the window shows goes out through display() with changed(), the three memos through
// memoCleared()/memoLine(), and the label page through BoardStationLabel, which the window implements.
// The run sends its wake-up frames itself (they belong to the run, and a test without a live monitor needs
// them too): the live monitor's station hook (LiveMonitor::setStationWaiting) stays unset in these modes,
// or each wake-up would go out twice.

#include "common/OpScope.h"
#include "common/Prompts.h"
#include "common/Clock.h"
#include "common/Waits.h"
#include "production/db/ResultSink.h"
#include "stations/core/BoardStation.h"
#include "stations/core/StationHandoff.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vc {

class LinkSession;
struct SerialNumber;

// The words a failed board's result row names the step of its run by (the results table's fail_step).
namespace stationstep {
inline constexpr char kReset[] = "reset";
inline constexpr char kSelfTest[] = "self-test";
inline constexpr char kDipSwitch[] = "DIP switch";
inline constexpr char kWrite[] = "EEPROM write";
inline constexpr char kCompare[] = "read back and compare";
inline constexpr char kRecord[] = "record";
inline constexpr char kMakeLabel[] = "make the label";
inline constexpr char kPrintLabel[] = "print the label";
} // namespace stationstep

// The station's label page, as the run sees it (the window implements it; Make Label, Print Label).
class BoardStationLabel
{
public:
    virtual ~BoardStationLabel() = default;
    // The record writer's fields.
    virtual void setSerialNumber(const QString &serial) = 0;
    // Booster: product reference, power "30W", voltage "12Vdc".
    virtual void setBoosterFields(const QString &productReference, const QString &power,
                                  const QString &voltage) = 0;
    // The firmware version the unit reported, "0.0", when it is the expected one (booster label).
    virtual void setFirmwareVersion(const QString &version) = 0;
    virtual void makeLabel() = 0;
    // Prints the label made last; false with the reason in *why (which must outlive the wait) when it was
    // not printed. The job prints off the window thread while the run waits for it.
    virtual QCoro::Task<bool> printLabel(QString *why, StopToken stop) = 0;
};

// What the station window shows, all of it; the window draws it after every changed().
struct BoardStationDisplay
{
    QString title;                  // "... production line nr : " + line number
    int page = 0;                   // index of the step page shown; -1: none
    QList<QColor> stepPanels;       // the instruction panel of each page; invalid: its design colour
    QColor sidePanel;               // invalid: design colour
    QString testTime = QStringLiteral("0.0");
    QString firmwareVersion = QStringLiteral("0.0"); // "FW V :"
    bool startEnabled = true;       // side panel "Start"
    bool dipButtonEnabled = true;   // "Test if Button is set to 0" (controller)
    bool dipOkVisible = false;      // the large green "OK"
    bool writeStartEnabled = true;  // the write page's "Start"
    bool compareStartEnabled = true;// the compare page's "Start"
    bool recordButtonEnabled = true;// "Write data to PC"
    QString writingAddress;         // "Writing : ", three digits
    QColor writingColour;
    // "Line Nr : ", "Year : ", "Month : ", "Day : ", "Hour : ", "Min : ", "Sec : ", "MSec : ", "00" each
    std::array<QString, 8> stampPanel;
    QString productCode;            // "Product code : "
    QString productSerial;          // "Product snr : "
    QColor recordMemoColour;
};

class BoardStationRun : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPrintAgain = QStringLiteral("PRINT AGAIN");
    static inline const QString kResultError = QStringLiteral("CANT WRITE RESULT TO DATABASE !!!");
    static constexpr int kTickMs = 200;          // the step display
    static constexpr int kWakeUpMs = 100;
    static constexpr int kWaitLimitMs = 30000;   // DIP-switch waits, one try of the comparison
    static constexpr int kFirstOwnStep = 7;      // the unit's reports move the run up to here
    static constexpr int kPassed = 888;
    // The line number is the serial number's first two digits.
    static constexpr int kMaxLineNumber = 99;
    static constexpr int kFailed = 999;

    enum class Memo {
        LogData, // the write page
        Memo1,   // the compare page, newest line on top
        Record,  // the record page
    };

    struct Context
    {
        LinkSession &link;
        PromptService &prompts;
        // The ini folder ("Toestellen.ini", the EEPROM default file) and the record folder
        // ("ProductionLogfileDir").
        QString iniFolder;
        QString recordFolder;
        // The label page; nullptr: the label steps make and print nothing.
        BoardStationLabel *label = nullptr;
        // The PASS and FAIL windows' prompts (they show the prompts addressed to them); unset: as they ask.
        Prompt passPrompt;
        Prompt failPrompt;
        // The status poller at its fastest (phase 0, 100 ms); unset leaves it as it is.
        std::function<void()> pollFast;
        // The write step's serial number and time stamp for a line; unset: SerialNumberSource::shared().
        std::function<SerialNumber(int lineNumber)> issueSerial;
        // Where each run's result row goes at its end; unset: nowhere.
        ResultSink *results = nullptr;
    };

    BoardStationRun(const BoardStationProfile &profile, Context context, QObject *parent = nullptr);
    ~BoardStationRun() override;

    const BoardStationProfile &profile() const { return m_profile; }
    // The label page, when the window that implements it is made after the run.
    void setLabel(BoardStationLabel *label) { m_context.label = label; }

    // The window is open: the step display runs from now on and the settings are read.
    void open();
    bool isOpen() const { return m_tick.isActive(); }

    // "ReadIniSettings": expected firmware version and line number from the device-type file.
    void readIniSettings();
    QString deviceTypeFile() const;
    int lineNumber() const { return m_lineNumber; }
    // Why the line number cannot make serial numbers (Start and the write step refuse it); empty when it can.
    QString lineNumberProblem() const;
    double expectedVersion() const { return m_handoff.expectedVersion; }

    // "Start" (ignored while disabled).
    void start();
    // "STOP".
    void stop();
    // The page buttons, outside a run: "Test if Button is set to 0", the write and compare pages' "Start",
    // "Write data to PC". Ignored while their button is disabled or a run is going.
    void dipSwitchButton();
    void writeButton();
    void compareButton();
    void recordButton();

    // The step display (every 200 ms while open).
    void tick();

    // Whether a run is going (from Start to its PASS or FAIL).
    bool isRunning() const { return m_running; }
    // The run waits for the unit's next report (the wake-up frames go out).
    bool waitingForUnit() const { return m_handoff.waitingForUnit(); }
    const StationHandoff &handoff() const { return m_handoff; }
    int testStep() const { return m_handoff.testStep; }
    int testResult() const { return m_testResult; }
    // 999 while waiting for the listing, 0 after a mismatch, 1 after a pass.
    int compareState() const { return m_compareState; }
    const BoardEepromPlan &plan() const { return m_plan; }
    // The stamp of the last write step (unset before one ran).
    std::optional<ProductionStamp> stamp() const { return m_stamp; }
    // The record file last written (empty before one was).
    QString recordPath() const { return m_recordPath; }

    const BoardStationDisplay &display() const { return m_display; }
    QStringList memo(Memo memo) const;

Q_SIGNALS:
    void changed();
    void memoCleared(vc::BoardStationRun::Memo memo);
    // atTop: the line goes on top (Memo1), otherwise below the others.
    void memoLine(vc::BoardStationRun::Memo memo, const QString &line, bool atTop);
    // The run ended: 888 passed, 999 failed or stopped.
    void finished(int testStep);

private:
    enum class WaitEnd { SawZero, TimedOut, Stopped };

    QCoro::Task<void> run();
    QCoro::Task<bool> dipSwitchCheck(StopToken stop);
    QCoro::Task<WaitEnd> dipSwitchWait(StopToken stop);
    QCoro::Task<bool> writeEeprom(StopToken stop);
    // true: passed; false: failed; unset: no listing within the limit (tried again by the run).
    QCoro::Task<std::optional<bool>> readCompare(StopToken stop);
    QCoro::Task<bool> writeRecord(StopToken stop);
    QCoro::Task<bool> labelStep(bool print, StopToken stop);
    // Prints the label; a failed print asks the operator to print again or to fail the run. True once
    // printed (or without a label page).
    QCoro::Task<bool> printLabel(StopToken stop);
    // A page button's step on its own; nothing while a run or another such step is going, as it would run
    // into their steps.
    QCoro::Task<void> manual(int which);
    bool busy() const { return m_running || m_manualRunning; }
    void finish(bool passed);
    // Why the run fails, for its result row: kept unless a failure is noted already; nothing outside a run.
    void noteFailure(const char *cause, const QString &message, QList<ResultRow::Mismatch> mismatches = {});
    ResultRow resultRow(bool passed);
    void submitResult(bool passed);
    void showResult(bool passed);
    QCoro::Task<void> askResult(bool passed);
    void unitEnded();
    void forgetLastBoard();
    void failRecordedBoard();
    // A message box for the operator, outside any step.
    QCoro::Task<void> tell(QString caption, QString text);
    // The record of the same board (serial number and product code) already in the record folder, either
    // result; empty when there is none.
    QString recordOnFile(const StationRecord &record) const;

    void onSelfTest(int step, bool versionReported, double version);
    void onServiceModeLeft();
    void sendWakeUp();
    void setPanel(int page, const QColor &colour);
    void clearMemo(Memo memo);
    void addLine(Memo memo, const QString &line, bool atTop = false);
    void notify();
    QString serialFromPanel() const;

    const BoardStationProfile &m_profile;
    Context m_context;
    StationHandoff m_handoff;
    int m_lineNumber = 0;
    int m_testResult = 0;
    int m_compareState = 0;
    bool m_running = false;
    bool m_manualRunning = false; // a page button's step
    bool m_failShown = false; // in this run
    bool m_passOpen = false;
    bool m_failOpen = false;
    qint64 m_testStartMs = 0;
    BoardEepromPlan m_plan;
    std::optional<ProductionStamp> m_stamp;
    // The image the last comparison saw (read back in this listing; 255 where nothing arrived).
    std::optional<std::array<float, 1000>> m_comparedImage;
    QString m_recordPath;
    std::optional<StationRecord> m_recorded; // what m_recordPath holds (its image: m_comparedImage)
    BoardStationDisplay m_display;
    // Of the run's result row.
    const char *m_stage = stationstep::kReset; // the step the run is in
    struct Failure
    {
        QString step, cause, message;
        QList<ResultRow::Mismatch> mismatches;
    };
    std::optional<Failure> m_failure;
    QString m_unitVersion; // as the unit reported it in this run
    QDateTime m_runStartedAt;
    qint64 m_runStartMs = 0;
    QStringList m_memos[3];
    Notifier m_changed;
    Timer m_tick;
    Timer m_wakeUp;
    // The run's operations: STOP and a new board end them.
    OpScope m_scope;
    // Never stopped, only destroyed (last member, so first): a run reads it after each of its waits to tell
    // "STOP" from "the station is going", and the result windows live under it.
    OpScope m_lifetime;
};

} // namespace vc

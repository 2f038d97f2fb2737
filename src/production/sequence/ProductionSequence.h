#pragma once
// The production sequence of one product: the family's pages that tell the operator what to mount, switch or
// check, and the PC tasks that power the unit through the relay box, program and verify its EEPROM, check the
// firmware version and the mode knob and wait for the PC link to be unplugged; at the end the record, the
// label and PASS or FAIL. One engine for every family; FamilyProfile says where a family differs, and its
// steps are the pages in their order, which the engine walks by kind (the numbers below are those steps'
// pages).
//
//   1 mount ---OK--> 2 knob 0 ---OK--> 3 supply+PC ---OK--> 4 fans stopped? (300 s) ---NEE/OK--> 5 knob 1
//                                           |  configuring only                 |JA, time-out: FAIL end
//                                           v                                   v
//   6 fans run? (300 s) ---JA/OK--> 7 knob 0 ---OK--> 8 programming -----------> OK --> 9 mode knob
//      | NEE, time-out: FAIL end                       |  1 supply on (REL1 x3, 100 ms)
//                                                      |  2 connect (600 s)
//                                                      |  3 write the plan (60 s DV, 30 s others)
//                                                      |  4 verify by read-back (30 s)
//                                                      |  5 firmware version (200 s)
//                                                      '-- a task failed: FAIL shown; START again, or STOP
//   9 PON twice 1 s apart = mode, then submode -> address 4 (200 s) ---> 10 unplug the PC link (no limit)
//      '-- failed: FAIL shown; the check again, or STOP                      | configuring only: at once
//                                                                          --OK--> [PE: 11 red LEDs: PASS or FAIL, 300 s]
//   last page: record, label when passed ---> PASS end (record, PASS)
//
//   STOP at any point: FAIL end (a "FAIL_" record, FAIL). A new product (start()) or the window closing
//   (cancel()) ends the run at once, without a record: nothing of it sends afterwards.
//
//   The PASS end and the FAIL end each hand the product's one result row to the results sink (when there is
//   one), after the record: the record's serial number is its key. A FAIL row names the step or task that
//   failed (stepName(), kProgrammingTaskNames) and the kind of failure (failcause): the first failure of the
//   product counts, so a task that failed and was then given up with STOP stays the reason; a programming or
//   knob check started again forgets the failure of its try. A row the sink refuses is told to the operator
//   and in ERRORS, and changes nothing of the product: its record is its proof, and a PASS stays a PASS.
//
//   While the window shows the Start page (setHeld) the run neither turns to its next page nor passes; a
//   task under way goes on, and STOP or a failed check still ends the product at once. After the end the last page's panels write the
//   record and print the label again.
//
// Every wait runs on the program clock under the engine's OpScope. The view shows SequenceView and forwards
// the operator's buttons through press() and stopClicked().

#include "common/FieldColour.h"
#include "common/OpScope.h"
#include "common/Waits.h"
#include "production/core/DeviceTypeFile.h"
#include "production/core/LanguageFile.h"
#include "production/core/SerialNumberSource.h"
#include "production/db/ResultSink.h"
#include "production/sequence/FamilyProfile.h"
#include "production/sequence/ProductState.h"
#include "production/sequence/ProductionRecord.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace vc {

class LinkSession;

// The label window as the sequence needs it.
class ProductLabelPrinter
{
public:
    virtual ~ProductLabelPrinter() = default;
    // The product settings file's special label: on or off, and its texts (E1, E2, E4, E5).
    virtual void setSpecialLabel(bool enabled, const SpecialLabel &texts) = 0;
    // The record's serial number for the special label (T3), when the special label is on.
    virtual void setSpecialSerial(const QString &serial) = 0;
    // Makes and prints the product's label; returns when the operator has ended printing.
    virtual QCoro::Task<void> printProductLabel(ProductState product, QString serial, StopToken stop) = 0;
};

struct SequenceView
{
    int step = 0; // 0 idle; 1.. the page shown
    FieldColour testPanel = FieldColour::White;
    QString testTime = QStringLiteral("0.0");
    std::array<FieldColour, 5> tasks{FieldColour::White, FieldColour::White, FieldColour::White, FieldColour::White,
                                     FieldColour::White};
    FieldColour question = FieldColour::White; // fan and LED questions, "Gevraagd : " of the knob check
    QString countdown;                         // seconds left of the running task, one decimal
    // The buttons (ProductionSequence::Press) that do something now; the page disables the others.
    int accepted = 0;
    bool goOnEnabled = false;                  // "OK ga verder" of the programming page (from accepted)
    bool startEnabled = false;                 // "START" of the programming page (from accepted)
    bool toPanelVisible = false;               // "TO NR : " + TO number
    QString toPanelText;
    QString knobRequested, knobMeasured;
    FieldColour knobRequestedColour = FieldColour::White;
    FieldColour knobMeasuredColour = FieldColour::White;
    SensorCase sensorCase = SensorCase::None;
    QString sensorText; // worked out by the sensor step; empty when the language has none for the case
    FieldColour recordPanel = FieldColour::White;
    FieldColour labelPanel = FieldColour::White;
    QString productCode;   // "Product code : "
    QString productSerial; // "Product snr : "
    enum class Result { None, Pass, Fail };
    Result result = Result::None;
};

class ProductionSequence : public QObject
{
    Q_OBJECT
public:
    // The operator's buttons on the family page.
    enum class Press {
        GoOn = 1,      // "OK ga verder"
        Yes = 2,       // "JA", "PASS" of the LED check
        No = 4,        // "NEE", "FAIL" of the LED check
        Start = 8,     // "START" of the programming page
        KnobCheck = 16, // "SetModeButtonCorrect"
        Record = 32,   // the last page's "Wegschrijven gegevens naar de PC": the missing copies of the record
        Label = 64     // the last page's "Afdrukken Label ": the label again
    };
    static inline const QString kRecordLocalError = QStringLiteral("KAN BESTAND NIET WEGSCHRIJVEN");
    // Caption of the message when the settings files cannot give the product its plan or firmware version.
    static inline const QString kSettingsError = QStringLiteral("Attention!");
    // A product of a family that has no sequence here (its family has no FamilyProfile): it does not start.
    static inline const QString kNoSequenceCaption = QStringLiteral("Attention!");
    static inline const QString kNoSequenceText =
        QStringLiteral("Familie %1 heeft geen productie sequentie: het product start niet");
    // Caption of the message when the result row of a product could not be handed to the results sink.
    static inline const QString kResultError = QStringLiteral("KAN RESULTAAT NIET WEGSCHRIJVEN");

    struct Context
    {
        LinkSession *link = nullptr;         // required
        // The production window's link timer: asks for the listing every third second while set (the
        // answers keep the link up until the operator unplugs it), and keeps `infAlive` and the firmware
        // version the connection group shows.
        std::function<void(bool)> setWaitingForUnplug;
        std::function<QString()> shownVersion;
        RecordWriter *records = nullptr;     // required
        ProductLabelPrinter *labels = nullptr; // optional: no label without it
        QString iniFolder;                   // "Toestellen.ini", "EEPROM_xx.ini"
        // "Enkel configureren" on the Start page, read whenever a step depends on it (the operator may
        // change it while the product runs); unset, the product's own setting from intake counts.
        std::function<bool()> enkelConfig;
        // Wall clock of the serial numbers and the programming date (tests fix it).
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The program's one serial-number source: numbers never repeat across the line, labels and stations.
        SerialNumberSource *serials = &SerialNumberSource::shared();
        // The sensor instruction of the chosen language.
        std::function<QString(int familyIndex, SensorCase)> sensorText;
        // The parts of the record and result messages in the chosen language; unset: as designed.
        const LineMessages *messages = nullptr;
        // Where each product's result row goes at its end; unset: the record files only.
        ResultSink *results = nullptr;
        // The program's operating mode, as the result rows give it.
        int operatingMode = 0;
    };

    explicit ProductionSequence(Context context, QObject *parent = nullptr);
    ~ProductionSequence() override;

    // Starts product at firstStep (1, or the supply step configuring only), ending any product still on the
    // line. A family without a profile does not start: the operator gets kNoSequenceText.
    void start(const ProductState &product, int firstStep);
    // The STOP button: the product ends as failed.
    void stopClicked();
    // A button of the page; one the sequence does not accept now (SequenceView::accepted) does nothing.
    void press(Press button);
    // The window goes: the run ends at once, without a record.
    void cancel();
    // The window shows the Start page instead of the family's: hold the run between pages.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    bool isRunning() const { return m_running; }
    const SequenceView &view() const { return m_view; }
    const ProductState &product() const { return m_product; }
    bool passFlag() const { return m_passFlag; }
    // The ERRORS memo, newest first.
    const QStringList &errors() const { return m_errors; }
    // The plan of the last programming (value per address, -1 none), as written and then expected.
    const std::array<int, kEepromPlanSize> &plan() const { return m_plan; }
    // Where the record last written is kept (the local folder, else the network or outbox copy); empty
    // when it could not be written anywhere.
    QString lastRecordPath() const { return m_lastRecordPath; }
    // SWVERSION as the firmware task read it; "0" after a record, empty before the first.
    QString requiredVersion() const { return m_requiredVersion; }

    // The derived EEPROM values of a product, written over the file's values.
    static void applyDerivedValues(const ProductState &product, const QDate &today,
                                   std::array<int, kEepromPlanSize> &plan);

Q_SIGNALS:
    void changed();
    // A line at the top of the ERRORS memo.
    void errorLine(const QString &line);
    // The PASS or FAIL window; resultHidden when the programming starts again.
    void resultShown(bool passed);
    void resultHidden();
    // Operator messages (record write errors, a refused TO number); also asked through the prompts.
    void message(const QString &caption, const QString &text);

private:
    enum class Outcome { Done, Failed, Stopped, Superseded };

    QCoro::Task<void> run(StopToken thisRun, int firstStep);
    QCoro::Task<Outcome> waitPress(int accepted, qint64 deadlineMs, Press *pressed);
    QCoro::Task<Outcome> operatorCheck(bool yesPasses, int limitMs, bool goOnPasses = true);
    QCoro::Task<Outcome> programming();
    QCoro::Task<Outcome> supplyOn();
    QCoro::Task<Outcome> connectUnit();
    QCoro::Task<Outcome> writePlan();
    QCoro::Task<Outcome> verifyPlan();
    QCoro::Task<Outcome> checkFirmware();
    QCoro::Task<Outcome> modeKnob();
    QCoro::Task<Outcome> sensorStep();
    QCoro::Task<Outcome> programmingPage();
    QCoro::Task<Outcome> knobPage();
    QCoro::Task<Outcome> finalStart();
    // Waits while the run is held; what a wait that returned tells, as interrupted().
    QCoro::Task<Outcome> unheld();
    QCoro::Task<void> printAgain();
    // What the operator must read about a record that is not in the local folder: where it is kept, or that
    // it is nowhere (and the product failed).
    struct RecordNotice
    {
        QString caption, text;
    };
    std::optional<RecordNotice> writeRecord();
    // The ended product's record where a copy of it is missing.
    void restoreRecord();
    std::optional<RecordNotice> recordKept(const RecordWriter::Result &written);
    void recordCopied(const QString &fileName);
    void recordNotCopied(const QString &fileName, const QString &why);
    void showRecordPanel();
    void endFailed();
    void endPassed();
    // Why the product fails, for its result row: kept unless a failure is noted already.
    void noteFailure(const QString &step, const char *cause, const QString &message,
                     QList<ResultRow::Mismatch> mismatches = {});
    // The step, task or part of a step under way, as a result row names it.
    QString currentStepName() const;
    ResultRow resultRow(bool passed) const;
    void submitResult(bool passed);
    // What a wait that returned tells: the run was replaced, STOP was pressed, or it goes on.
    Outcome interrupted(StopToken thisRun) const;
    bool current(StopToken thisRun) const { return !thisRun.stopRequested(); }
    bool enkelConfig() const { return m_c.enkelConfig ? m_c.enkelConfig() : m_product.enkelConfig; }
    void setStep(int step);
    void setTask(int index, FieldColour colour);
    void setDeadline(qint64 limitMs);
    void tick();
    void showMessage(const QString &caption, const QString &text);
    // Lines at the top of the ERRORS memo, given newest first.
    void addErrors(const QStringList &newestFirst);
    void update();

    Context m_c;
    const FamilyProfile *m_profile = nullptr;
    ProductState m_product;
    SequenceView m_view;
    QStringList m_errors;
    std::array<int, kEepromPlanSize> m_plan{};
    bool m_hasSpecialLabel = false;
    SpecialLabel m_special;
    QString m_requiredVersion;
    QString m_settingsVersion; // SWVERSION as the programming read it with the plan
    QString m_lastRecordPath;
    QString m_recordSerial; // of the product's record, once written
    // The product as its record gives it, made when the record is first written (the end of its test).
    std::optional<RecordData> m_recordData;
    qint64 m_recordMs = -1; // the program clock then
    // The record last written for the product: its name and bytes, and where its copies are.
    struct RecordOnFile
    {
        enum class Copy { Done, Waiting, Failed }; // the worker's copy (Done also when none is asked for)
        QString name;
        QByteArray bytes;
        bool local = false;
        Copy copy = Copy::Done;
        bool tellCopyFailure = false; // a copy that fails is told once per write
    };
    RecordOnFile m_record;
    QString m_recordNoticeRead; // the record message the operator has read for this product
    // Of the product's result row.
    struct Failure
    {
        QString step;
        QString cause; // failcause::k*
        QString message;
        QList<ResultRow::Mismatch> mismatches;
    };
    std::optional<Failure> m_failure;
    const char *m_part = nullptr; // the programming task or the part of the final step under way
    QString m_unitVersion;        // the firmware version the unit showed the firmware task
    QDateTime m_startedAt;
    bool m_resultSent = false;
    bool m_running = false;
    bool m_passFlag = false;
    bool m_stopPressed = false;
    bool m_held = false;
    bool m_printingAgain = false;
    int m_pressed = 0;
    int m_waitingFor = 0; // the presses the run waits for now
    StopToken m_token; // of the run in progress
    qint64 m_startMs = 0;
    qint64 m_deadlineMs = -1;
    Timer m_tick;
    Notifier m_wake;
    // Which run is current: a new start or cancel() stops it (the runs before read as superseded), STOP does
    // not. Nothing waits on it; the waits use m_token.
    OpScope m_runScope;
    // Last member: destroyed first, so a run unwinds while everything it touches is still there.
    OpScope m_scope;
};

} // namespace vc

#include "stations/core/BoardStationRun.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "common/Platform.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"
#include "production/core/SerialNumberSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vc {

namespace {

const QColor kYellow{255, 255, 0};
const QColor kLime{0, 255, 0};
const QColor kRed{255, 0, 0};
const QColor kWhite{255, 255, 255};
// The address the comparison makes current before its listing; the board's answers then move it to its own.
constexpr int kListingAddress = 5;

QString digits(int value, int width)
{
    const QString body = QString::number(qAbs(qint64(value))).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + body : body;
}

QString oneDecimal(double value)
{
    return fmt::formatFloat(QStringLiteral("0.0"), value);
}

} // namespace

BoardStationRun::BoardStationRun(const BoardStationProfile &profile, Context context, QObject *parent)
    : QObject(parent), m_profile(profile), m_context(std::move(context))
{
    if (m_context.passPrompt.buttons.isEmpty()) {
        m_context.passPrompt.caption = QStringLiteral("PASS");
        m_context.passPrompt.buttons = QStringList{QStringLiteral("PASS")};
        m_context.passPrompt.escapeButton = 0;
        m_context.passPrompt.presenter = QStringLiteral("TPASS");
    }
    if (m_context.failPrompt.buttons.isEmpty()) {
        m_context.failPrompt.caption = QStringLiteral("PASS/FAIL");
        m_context.failPrompt.buttons = QStringList{QStringLiteral("FAIL")};
        m_context.failPrompt.escapeButton = 0;
        m_context.failPrompt.presenter = QStringLiteral("TFAILFORM");
    }
    m_display.stepPanels = QList<QColor>(m_profile.pageCount());
    m_display.productCode = m_profile.productCode;
    m_display.title = m_profile.windowTitle(0);
    for (QString &s : m_display.stampPanel)
        s = QStringLiteral("00");

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &Timer::timeout, this, &BoardStationRun::tick);
    m_wakeUp.setInterval(kWakeUpMs);
    connect(&m_wakeUp, &Timer::timeout, this, &BoardStationRun::sendWakeUp);

    FrameDecoder &decoder = m_context.link.decoder();
    connect(&decoder, &FrameDecoder::selfTestProgress, this, &BoardStationRun::onSelfTest);
    connect(&decoder, &FrameDecoder::serviceModeExitReported, this, &BoardStationRun::onServiceModeLeft);
    m_testStartMs = Clock::instance().nowMs();
}

// Whatever still waits resumes when the scopes go (the last members) and finds its lifetime token stopped.
BoardStationRun::~BoardStationRun() = default;

void BoardStationRun::open()
{
    readIniSettings();
    m_display.page = 0;
    m_handoff.testStep = 0;
    if (!m_tick.isActive())
        m_tick.start();
    notify();
}

QString BoardStationRun::deviceTypeFile() const
{
    return QDir(m_context.iniFolder).filePath(QStringLiteral("Toestellen.ini"));
}

void BoardStationRun::readIniSettings()
{
    const IniFile ini(deviceTypeFile());
    m_handoff.expectedVersion = ini.readFloat(m_profile.section, QStringLiteral("SWVERSION"), -1.0);
    m_lineNumber = ini.readInteger(QStringLiteral("PRODLINE"), QStringLiteral("LINENR"), 0);
    m_display.title = m_profile.windowTitle(m_lineNumber);
    notify();
}

QStringList BoardStationRun::memo(Memo memo) const
{
    return m_memos[int(memo)];
}

void BoardStationRun::notify()
{
    m_display.startEnabled = m_handoff.startEnabled;
    Q_EMIT changed();
}

void BoardStationRun::setPanel(int page, const QColor &colour)
{
    if (page >= 0 && page < m_display.stepPanels.size())
        m_display.stepPanels[page] = colour;
}

void BoardStationRun::clearMemo(Memo memo)
{
    m_memos[int(memo)].clear();
    Q_EMIT memoCleared(memo);
}

void BoardStationRun::addLine(Memo memo, const QString &line, bool atTop)
{
    if (atTop)
        m_memos[int(memo)].prepend(line);
    else
        m_memos[int(memo)].append(line);
    Q_EMIT memoLine(memo, line, atTop);
}

// --- Start, STOP, the result ----------------------------------------------------------------------------

void BoardStationRun::start()
{
    if (!m_handoff.startEnabled || busy())
        return;
    // Refused before the self-test, not after it: the operator would follow seven steps for nothing.
    if (const QString problem = lineNumberProblem(); !problem.isEmpty()) {
        tell(QStringLiteral("LINE NUMBER"), problem);
        return;
    }
    run();
}

QString BoardStationRun::lineNumberProblem() const
{
    // The line number is the first two digits of the 16-digit serial number and goes into the unit's
    // EEPROM as it is: a number with a sign or a third digit would stand in the panel, the serial number and
    // the unit differently.
    if (m_lineNumber >= 0 && m_lineNumber <= kMaxLineNumber)
        return {};
    return QStringLiteral("LINENR = %1 in [PRODLINE] of %2: a production line number is 0 to %3.")
        .arg(m_lineNumber)
        .arg(QDir::toNativeSeparators(deviceTypeFile()))
        .arg(kMaxLineNumber);
}

QCoro::Task<void> BoardStationRun::tell(QString caption, QString text)
{
    const StopToken stop = m_scope.token();
    const PromptOutcome seen = co_await m_context.prompts.ask(Prompt::message(caption, text), stop);
    Q_UNUSED(seen);
}

void BoardStationRun::stop()
{
    noteFailure(failcause::kStop, QStringLiteral("STOP"));
    // Queued: the waits end from the event loop, never inside the click.
    m_scope.stop();
    m_display.sidePanel = kRed;
    showResult(false);
    m_handoff.testRunning = 0;
    m_handoff.testStep = kFailed;
    m_handoff.stepDone = 1;
    m_handoff.reportedVersion = 0;
    m_handoff.startEnabled = true;
    m_handoff.testStopped = true;
    m_wakeUp.stop();
    m_changed.notify();
    notify();
}

void BoardStationRun::finish(bool passed)
{
    // The row first: it reads the run as it ended, before the result clears the firmware version.
    submitResult(passed);
    m_running = false;
    m_wakeUp.stop();
    m_handoff.startEnabled = true;
    m_handoff.testRunning = 0;
    m_display.page = 0;
    if (passed) {
        m_handoff.testStep = kPassed;
        m_display.sidePanel = kLime;
        showResult(true);
    } else {
        // As STOP does, once: a run STOP ended has shown its FAIL window already.
        m_display.sidePanel = kRed;
        if (!m_failShown)
            showResult(false);
        m_handoff.testStep = kFailed;
        m_handoff.stepDone = 1;
        m_handoff.reportedVersion = 0;
        m_handoff.testStopped = true;
    }
    notify();
    Q_EMIT finished(m_handoff.testStep);
}

void BoardStationRun::noteFailure(const char *cause, const QString &message, QList<ResultRow::Mismatch> mismatches)
{
    if (!m_running || m_failure)
        return;
    m_failure = Failure{QLatin1StringView(m_stage), QLatin1StringView(cause), message, std::move(mismatches)};
}

ResultRow BoardStationRun::resultRow(bool passed)
{
    ResultRow r;
    // A board that failed before its write step has no serial number of its own: its row gets one that
    // is never issued again, so it stands apart from every other board's.
    if (m_stamp) {
        r.serialNumber = m_stamp->serialNumber();
    } else {
        const SerialNumber issued = m_context.issueSerial ? m_context.issueSerial(m_lineNumber)
                                                          : SerialNumberSource::shared().issueStation(m_lineNumber);
        r.serialNumber = issued.text;
    }
    r.productKey = r.serialNumber;
    r.family = m_profile.resultFamily;
    r.configCode = m_profile.productCode;
    r.passed = passed;
    r.testTimeDs = int((Clock::instance().nowMs() - m_runStartMs + 50) / 100);
    r.fwVersion = m_unitVersion;
    r.lineNr = m_lineNumber;
    r.operatingMode = m_profile.mode;
    r.pcName = computerName();
    r.startedAt = m_runStartedAt;
    r.endedAt = QDateTime::currentDateTime();
    if (!passed) {
        const Failure f = m_failure.value_or(Failure{QLatin1StringView(m_stage), {}, {}, {}});
        r.failStep = f.step;
        r.failCause = f.cause;
        r.failMessage = f.message.size() > 400 ? f.message.left(397) + QStringLiteral("...") : f.message;
        r.mismatches = f.mismatches;
    }
    if (m_recorded)
        r.recordFile = QFileInfo(m_recordPath).fileName();
    if (m_comparedImage) {
        r.eeprom.reserve(ResultRow::kEepromSize);
        for (int i = 0; i < ResultRow::kEepromSize; ++i)
            r.eeprom.append(int((*m_comparedImage)[size_t(i)]));
    }
    return r;
}

void BoardStationRun::submitResult(bool passed)
{
    if (!m_context.results)
        return;
    const ResultRow row = resultRow(passed);
    QString error;
    if (m_context.results->submit(row, &error))
        return;
    // The record (when there is one) is the board's proof: the board keeps its result.
    const QString text = QStringLiteral("The result of board %1 is not kept for the database; the board stays %2. %3")
                             .arg(row.serialNumber, passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), error);
    addLine(Memo::Record, text, true);
    tell(kResultError, text);
}

void BoardStationRun::showResult(bool passed)
{
    if (!passed)
        m_failShown = true;
    bool &open = passed ? m_passOpen : m_failOpen;
    // One window of each at a time: it stays up until the operator closes it.
    if (open)
        return;
    open = true;
    askResult(passed);
}

QCoro::Task<void> BoardStationRun::askResult(bool passed)
{
    const StopToken alive = m_lifetime.token();
    // Not under the run's scope: the result window stays up after the run and after STOP, until the station
    // goes.
    co_await m_context.prompts.ask(passed ? m_context.passPrompt : m_context.failPrompt, alive);
    if (alive.stopRequested())
        co_return;
    (passed ? m_passOpen : m_failOpen) = false;
}

void BoardStationRun::forgetLastBoard()
{
    // A new board is on the jig: nothing the last one left on the pages belongs to it, least of all its
    // serial number, which a record made now would otherwise claim.
    m_testResult = 0;
    m_stamp.reset();
    m_recorded.reset(); // before the image it points into
    m_comparedImage.reset();
    for (QString &s : m_display.stampPanel)
        s = QStringLiteral("00");
    m_display.productSerial.clear();
    m_display.recordMemoColour = QColor();
    m_display.writingAddress.clear();
    m_display.writingColour = QColor();
    m_display.dipOkVisible = false;
    for (int page = kFirstOwnStep; page < m_display.stepPanels.size(); ++page)
        setPanel(page, QColor());
    for (const Memo memo : {Memo::LogData, Memo::Memo1, Memo::Record})
        clearMemo(memo);
}

// --- The unit's reports ---------------------------------------------------------------------------------

void BoardStationRun::onSelfTest(int step, bool versionReported, double version)
{
    if (!m_running || m_handoff.testRunning != 1 || m_handoff.testStep == kFailed)
        return;
    if (m_handoff.testStep >= kFirstOwnStep) {
        // The station's own steps count from here; a late report only still tells a wrong firmware.
        if (versionReported && version != m_handoff.expectedVersion) {
            m_handoff.reportedVersion = version;
            m_unitVersion = oneDecimal(version);
            noteFailure(failcause::kFirmware, QStringLiteral("the unit reports %1, %2 is expected")
                                                  .arg(oneDecimal(version), oneDecimal(m_handoff.expectedVersion)));
            unitEnded();
        }
        return;
    }
    const bool expected = m_handoff.selfTestReported(std::min(step, kFirstOwnStep), versionReported, version);
    if (versionReported)
        m_unitVersion = oneDecimal(version);
    if (expected && m_context.label)
        m_context.label->setFirmwareVersion(oneDecimal(m_handoff.reportedVersion));
    if (m_handoff.testStep == kFailed) {
        noteFailure(failcause::kFirmware, QStringLiteral("the unit reports %1, %2 is expected")
                                              .arg(oneDecimal(version), oneDecimal(m_handoff.expectedVersion)));
        unitEnded();
    }
    m_changed.notify();
    notify();
}

void BoardStationRun::onServiceModeLeft()
{
    // A page button's step ends as a run's would: the board it works on is gone.
    if (m_manualRunning) {
        unitEnded();
        m_changed.notify();
        notify();
        return;
    }
    // A board unplugged after its run leaves that run's result as it was.
    if (!m_running)
        return;
    noteFailure(failcause::kLink, QStringLiteral("the unit left service mode"));
    m_handoff.serviceModeLeft();
    unitEnded();
    m_changed.notify();
    notify();
}

void BoardStationRun::unitEnded()
{
    m_handoff.testStep = kFailed;
    m_handoff.testStopped = true;
    // Ends whatever step waits; the run then fails.
    m_scope.stop();
}

void BoardStationRun::sendWakeUp()
{
    if (m_running && m_handoff.waitingForUnit())
        m_context.link.serial().SendFrame(pcframe::wakeUp());
}

// --- The step display -----------------------------------------------------------------------------------

void BoardStationRun::tick()
{
    m_display.title = m_profile.windowTitle(m_lineNumber);
    const qint64 now = Clock::instance().nowMs();
    if (m_handoff.testRunning == 0) {
        m_testStartMs = now;
        m_display.testTime = QStringLiteral("0.0");
    } else {
        m_display.testTime = oneDecimal(double(now - m_testStartMs) * 0.001);
        const int step = m_handoff.testStep;
        m_display.page = step >= 0 && step < m_profile.pageCount() ? step : -1;
        if (step == 0) {
            setPanel(0, kYellow);
        } else if (step >= 1 && step <= 6) {
            setPanel(step - 1, kLime);
            setPanel(step, kYellow);
        } else if (step == kFirstOwnStep) {
            setPanel(6, kLime);
        } else if (step == kFirstOwnStep + 1 && m_profile.hasDipSwitchStep) {
            setPanel(kFirstOwnStep, kLime);
        }
    }
    m_display.firmwareVersion = oneDecimal(m_handoff.reportedVersion);
    notify();
}

// --- The run --------------------------------------------------------------------------------------------

QCoro::Task<void> BoardStationRun::run()
{
    const StopToken alive = m_lifetime.token();
    const StopToken stop = m_scope.token();
    m_running = true;
    m_failShown = false;
    m_handoff.startEnabled = false;
    forgetLastBoard();
    m_stage = stationstep::kReset;
    m_failure.reset();
    m_unitVersion.clear();
    m_runStartedAt = QDateTime::currentDateTime();
    m_runStartMs = Clock::instance().nowMs();
    notify();

    LinkSession &link = m_context.link;
    link.serial().SendFrame(pcframe::reset());
    const bool slept = co_await sleepFor(200, stop);
    if (alive.stopRequested())
        co_return;
    if (!slept) {
        finish(false);
        co_return;
    }

    link.setCommunicationSwitch(true);
    link.state().pollCycle = 0;
    if (m_context.pollFast)
        m_context.pollFast();
    m_handoff.testStep = 0;
    m_handoff.testRunning = 1;
    m_handoff.stepDone = 0;
    m_handoff.reportedVersion = 0;
    m_handoff.testStopped = false;
    m_display.writeStartEnabled = true;
    m_display.compareStartEnabled = true;
    m_display.sidePanel = kYellow;
    setPanel(0, kYellow);
    for (int page = 1; page <= 6; ++page)
        setPanel(page, kWhite);
    m_testStartMs = Clock::instance().nowMs();
    m_wakeUp.start();
    m_stage = stationstep::kSelfTest;
    notify();

    // The unit's self-test moves the run up to the station's own steps.
    // No time limit: the operator follows the unit's steps for as long as they take, and STOP ends it.
    while (m_handoff.testStep < kFirstOwnStep && !m_handoff.testStopped) {
        const bool stopped = co_await WakeUp(-1, &m_changed, stop);
        if (alive.stopRequested())
            co_return;
        if (stopped)
            break;
    }
    m_wakeUp.stop();
    if (stop.stopRequested() || m_handoff.testStep != kFirstOwnStep || m_handoff.testStopped) {
        finish(false);
        co_return;
    }

    if (m_profile.hasDipSwitchStep) {
        const bool ok = co_await dipSwitchCheck(stop);
        if (alive.stopRequested())
            co_return;
        if (!ok) {
            finish(false);
            co_return;
        }
    }

    const bool written = co_await writeEeprom(stop);
    if (alive.stopRequested())
        co_return;
    if (!written) {
        finish(false);
        co_return;
    }

    // A try without a complete listing neither passes nor fails: the step is tried again.
    std::optional<bool> compared;
    while (!compared && !stop.stopRequested()) {
        compared = co_await readCompare(stop);
        if (alive.stopRequested())
            co_return;
    }
    if (!compared.value_or(false)) {
        finish(false);
        co_return;
    }

    const bool recorded = co_await writeRecord(stop);
    if (alive.stopRequested())
        co_return;
    if (!recorded) {
        finish(false);
        co_return;
    }

    for (const bool print : {false, true}) {
        const bool labelled = co_await labelStep(print, stop);
        if (alive.stopRequested())
            co_return;
        if (!labelled) {
            failRecordedBoard();
            finish(false);
            co_return;
        }
    }
    finish(true);
}

// --- DIP switch -----------------------------------------------------------------------------------------

QCoro::Task<BoardStationRun::WaitEnd> BoardStationRun::dipSwitchWait(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    LinkSession &link = m_context.link;
    DeviceState &state = link.state();
    state.uidModeSwitch = -1;
    const qint64 started = Clock::instance().nowMs();
    // The identity answer is no acknowledgement, so each request lasts its full time-out; the switch is
    // looked at between requests.
    while (Clock::instance().nowMs() - started < kWaitLimitMs && state.uidModeSwitch != 0 && !stop.stopRequested()) {
        const bool answered = co_await link.WriteSetRepeatDelayAndCheckTimeout(pcframe::identity(), 100, stop);
        Q_UNUSED(answered);
        if (alive.stopRequested())
            co_return WaitEnd::Stopped;
        const bool slept = co_await sleepFor(1, stop);
        if (alive.stopRequested() || !slept)
            co_return WaitEnd::Stopped;
    }
    if (stop.stopRequested())
        co_return WaitEnd::Stopped;
    co_return state.uidModeSwitch == 0 ? WaitEnd::SawZero : WaitEnd::TimedOut;
}

QCoro::Task<bool> BoardStationRun::dipSwitchCheck(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    const int page = m_profile.writeStep - 1;
    m_stage = stationstep::kDipSwitch;
    m_display.dipOkVisible = false;
    m_display.dipButtonEnabled = false;
    setPanel(page, kYellow);
    notify();

    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            m_display.dipOkVisible = true;
            notify();
            const bool slept = co_await sleepFor(100, stop);
            if (alive.stopRequested())
                co_return false;
            Q_UNUSED(slept);
        }
        const WaitEnd end = co_await dipSwitchWait(stop);
        if (alive.stopRequested())
            co_return false;
        if (end != WaitEnd::SawZero) {
            // A switch never seen at 0 within the limit is a failed step, not a pass.
            if (end == WaitEnd::TimedOut) {
                addLine(Memo::LogData, QStringLiteral("TEST FAIL"));
                noteFailure(failcause::kKnob, QStringLiteral("the DIP switch did not read 0 within %1 s")
                                                  .arg(kWaitLimitMs / 1000));
            }
            setPanel(page, kRed);
            m_handoff.testStep = kFailed;
            m_display.dipButtonEnabled = true;
            notify();
            co_return false;
        }
    }
    setPanel(page, kLime);
    addLine(Memo::LogData, QStringLiteral("TEST OK"));
    ++m_handoff.testStep;
    m_display.dipButtonEnabled = true;
    notify();
    co_return true;
}

// --- EEPROM write ---------------------------------------------------------------------------------------

QCoro::Task<bool> BoardStationRun::writeEeprom(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    LinkSession &link = m_context.link;
    const int page = m_profile.writeStep;
    m_stage = stationstep::kWrite;
    setPanel(page, kYellow);
    m_display.writeStartEnabled = false;
    // A new stamp has not been compared: until a comparison passes, a record of it is a failed one.
    m_testResult = 0;
    if (const QString problem = lineNumberProblem(); !problem.isEmpty()) {
        noteFailure(failcause::kSettings, problem);
        notify();
        const PromptOutcome seen =
            co_await m_context.prompts.ask(Prompt::message(QStringLiteral("LINE NUMBER"), problem), stop);
        if (alive.stopRequested())
            co_return false;
        Q_UNUSED(seen);
        setPanel(page, kRed);
        m_handoff.testStep = kFailed;
        m_display.writeStartEnabled = true;
        notify();
        co_return false;
    }

    const SerialNumber issued = m_context.issueSerial ? m_context.issueSerial(m_lineNumber)
                                                      : SerialNumberSource::shared().issueStation(m_lineNumber);
    m_stamp = ProductionStamp{m_lineNumber, issued.time};
    {
        const IniFile deviceTypes(deviceTypeFile());
        m_plan = writePlan(m_profile, deviceTypes, *m_stamp);
    }
    const std::array<int, 8> fields = m_stamp->fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_display.stampPanel[i] = digits(fields[i], 2);
    clearMemo(Memo::LogData);
    notify();

    // The memo line of the address going out: address, value, frame.
    QString line;
    EepromTransfer::WriteOptions options = EepromTransfer::WriteOptions::station();
    options.sending = [this, &line](int a, double v, const QString &frame) {
        line = digits(a, 3) + QLatin1Char(' ') + digits(int(v), 3) + QLatin1Char(' ') + frame;
        m_display.writingAddress = digits(a, 3);
        m_display.writingColour = kYellow;
        notify();
    };
    options.done = [this, &line](int, bool answered) {
        if (answered) {
            addLine(Memo::LogData, QStringLiteral("PASS : ") + line);
            m_display.writingColour = kLime;
        } else {
            addLine(Memo::LogData, QStringLiteral("FAIL : ") + line);
            m_display.writingColour = kRed;
            m_handoff.testStep = kFailed;
            m_handoff.testStopped = true;
        }
        notify();
    };
    const BoardEepromPlan *plan = &m_plan;
    const auto valueAt = [plan](int a) -> std::optional<double> {
        const int v = plan->value[size_t(a)];
        return v < 0 ? std::nullopt : std::optional<double>(v);
    };
    auto write = link.eeprom().write(BoardEepromPlan::kSize, valueAt, std::move(options), stop);
    const EepromTransfer::WriteResult written = co_await write;
    if (alive.stopRequested())
        co_return false;
    const bool ended = written.end != EepromTransfer::WriteResult::End::Written;
    if (ended)
        addLine(Memo::LogData, QStringLiteral("TEST STOPPED"));
    if (written.end == EepromTransfer::WriteResult::End::Unanswered)
        noteFailure(failcause::kLink, QStringLiteral("address %1 was not acknowledged").arg(written.unansweredAddress));

    if (!ended) {
        setPanel(page, kLime);
        addLine(Memo::LogData, QStringLiteral("TEST OK"));
        notify();
        const bool slept = co_await sleepFor(3000, stop);
        if (alive.stopRequested())
            co_return false;
        if (slept) {
            ++m_handoff.testStep;
            m_display.writeStartEnabled = true;
            notify();
            co_return true;
        }
    }
    setPanel(page, kRed);
    m_handoff.testStep = kFailed;
    m_display.writeStartEnabled = true;
    notify();
    co_return false;
}

// --- Read back and compare ------------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> BoardStationRun::readCompare(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    LinkSession &link = m_context.link;
    DeviceState &state = link.state();
    const int page = m_profile.compareStep();
    m_stage = stationstep::kCompare;

    link.serial().SendFrame(pcframe::reset());
    setPanel(page, kYellow);
    m_display.compareStartEnabled = false;
    // Only a comparison that passes now makes a passed record; one that fails, is stopped or sees no listing
    // leaves the board failed, whatever an earlier one found.
    m_testResult = 0;
    clearMemo(Memo::Memo1);
    state.currentAddress = kListingAddress;
    {
        const IniFile defaults(QDir(m_context.iniFolder).filePath(m_profile.defaultFile));
        completeFromDefaults(m_plan, m_profile, defaults);
    }
    m_compareState = 999;
    notify();

    // Only what this listing brings counts: a value left over from an earlier board (or an earlier try)
    // must never make a board pass. Whichever address the board answers from, its image starts unread.
    auto read = link.eeprom().readListing(EepromTransfer::ReadOptions::station(kWaitLimitMs), stop);
    const EepromListing listing = co_await read;
    if (alive.stopRequested())
        co_return false;
    if (listing.complete() && !stop.stopRequested()) {
        // No unit record (an address outside the table) means no values: nothing read counts as 255.
        const std::array<float, kListingSize> image = listing.erasedWhereUnread();
        m_comparedImage = image;
        const EepromComparison c = compareEeprom(m_plan, image.data());
        for (auto it = c.mismatchLines.crbegin(); it != c.mismatchLines.crend(); ++it)
            addLine(Memo::Memo1, *it, true);
        if (c.passed()) {
            setPanel(page, kLime);
            m_compareState = 1;
            addLine(Memo::Memo1, QStringLiteral("TEST OK"), true);
            m_testResult = 1;
            ++m_handoff.testStep;
        } else {
            setPanel(page, kRed);
            m_compareState = 0;
            addLine(Memo::Memo1, QStringLiteral("TEST FAIL"), true);
            m_handoff.testStep = kFailed;
            QList<ResultRow::Mismatch> mismatches;
            for (const EepromComparison::Difference &d : c.differences)
                mismatches.append({d.address, d.expected, d.actual});
            noteFailure(failcause::kEeprom, c.mismatchLines.join(QStringLiteral("; ")), mismatches);
        }
    }
    m_display.compareStartEnabled = true;
    if (stop.stopRequested()) {
        m_handoff.testStep = kFailed;
        notify();
        co_return false;
    }
    notify();
    if (m_compareState == 999)
        co_return std::nullopt;
    co_return m_compareState == 1;
}

// --- Record ---------------------------------------------------------------------------------------------

QString BoardStationRun::serialFromPanel() const
{
    if (!m_stamp)
        return QStringLiteral("0000000000000000");
    QString serial;
    for (const QString &s : m_display.stampPanel)
        serial += s;
    return serial;
}

QString BoardStationRun::recordOnFile(const StationRecord &record) const
{
    // Either result's name: a failed record and a passed one of the same serial number are one board's two
    // records.
    StationRecord other = record;
    for (const int result : {0, 1}) {
        other.testResult = result;
        const QString path = QDir(m_context.recordFolder).filePath(other.fileName());
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QCoro::Task<bool> BoardStationRun::writeRecord(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    const int page = m_profile.recordStep();
    m_stage = stationstep::kRecord;
    m_display.recordButtonEnabled = false;
    setPanel(page, kYellow);

    const QString serial = serialFromPanel();
    m_display.productSerial = serial;
    if (BoardStationLabel *label = m_context.label) {
        label->setSerialNumber(serial);
        if (m_profile.labelTakesBoosterFields)
            label->setBoosterFields(m_profile.productCode, QStringLiteral("30W"), QStringLiteral("12Vdc"));
    }

    StationRecord record;
    record.lineNumber = m_lineNumber;
    record.productCode = m_profile.productCode;
    record.serialNumber = serial;
    record.reportedVersion = m_handoff.reportedVersion;
    record.testTime = m_display.testTime;
    record.testResult = m_testResult;
    const UnitRecord *unit = m_context.link.state().currentUnit();
    record.image = m_comparedImage ? m_comparedImage->data() : unit ? unit->eeprom.data() : nullptr;
    clearMemo(Memo::Record);
    for (const QString &line : record.lines())
        addLine(Memo::Record, line);

    // One board, one record: a record of this serial number on file already (passed or failed) is never
    // replaced. Outside a run the serial number is the last write step's, so "Write data to PC" pressed
    // twice, or after the run's own record, would otherwise write over that board's record.
    const QString onFile = recordOnFile(record);
    QString error;
    if (onFile.isEmpty() && writeStationRecord(record, m_context.recordFolder, &error)) {
        m_recordPath = QDir(m_context.recordFolder).filePath(record.fileName());
        m_recorded = record;
        setPanel(page, kLime);
        m_display.recordMemoColour = kLime;
        ++m_handoff.testStep;
        m_display.recordButtonEnabled = true;
        notify();
        co_return true;
    }

    notify();
    const QString text = onFile.isEmpty() ? QStringLiteral("ERROR")
                                          : QStringLiteral("A record of serial number %1 is on file already: %2. "
                                                           "It is kept; write the EEPROM again for a new serial "
                                                           "number.")
                                                .arg(serial, QDir::toNativeSeparators(onFile));
    noteFailure(failcause::kRecord, text == QStringLiteral("ERROR") && !error.isEmpty() ? error : text);
    const PromptOutcome seen =
        co_await m_context.prompts.ask(Prompt::message(QStringLiteral("CANT WRITE FILE TO PC !!!"), text), stop);
    if (alive.stopRequested())
        co_return false;
    Q_UNUSED(seen);
    m_display.recordMemoColour = kRed;
    setPanel(page, kRed);
    m_handoff.testStep = kFailed;
    m_handoff.testStopped = true;
    m_display.recordButtonEnabled = true;
    notify();
    co_return false;
}

void BoardStationRun::failRecordedBoard()
{
    // One board, one record: a board that fails after its passed record was written (no label, STOP) is
    // failed on file too. The failed record goes down first, so one of the two is on file at every moment.
    if (!m_recorded || m_recorded->testResult == 0 || m_recordPath.isEmpty())
        return;
    StationRecord failed = *m_recorded;
    failed.testResult = 0;
    QString error;
    if (!writeStationRecord(failed, m_context.recordFolder, &error)) {
        addLine(Memo::Record, QStringLiteral("The passed record could not be marked failed: %1").arg(error), true);
        m_display.recordMemoColour = kRed;
        return;
    }
    QFile::remove(m_recordPath);
    m_recordPath = QDir(m_context.recordFolder).filePath(failed.fileName());
    m_recorded = failed;
}

// --- Label ----------------------------------------------------------------------------------------------

QCoro::Task<bool> BoardStationRun::labelStep(bool print, StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    const int labelPage = m_profile.labelStep();
    BoardStationLabel *label = m_context.label;
    m_stage = print ? stationstep::kPrintLabel : stationstep::kMakeLabel;
    if (m_profile.pauseStopsStepTimer) {
        // The label page stays on screen for the pause: the step display would move the page on.
        m_tick.stop();
        m_display.page = labelPage;
        notify();
        const bool slept = co_await sleepFor(m_profile.labelPauseMs, stop);
        if (alive.stopRequested())
            co_return false;
        m_tick.start();
        if (!slept)
            co_return false;
        if (print) {
            const bool printed = co_await printLabel(stop);
            if (alive.stopRequested() || !printed)
                co_return false;
        } else if (label) {
            label->makeLabel();
        }
        ++m_handoff.testStep;
        notify();
        co_return true;
    }

    m_display.page = labelPage;
    if (print) {
        ++m_handoff.testStep;
        const bool printed = co_await printLabel(stop);
        if (alive.stopRequested() || !printed)
            co_return false;
    } else {
        if (label)
            label->makeLabel();
        ++m_handoff.testStep;
    }
    notify();
    const bool slept = co_await sleepFor(m_profile.labelPauseMs, stop);
    if (alive.stopRequested())
        co_return false;
    co_return slept;
}

QCoro::Task<bool> BoardStationRun::printLabel(StopToken stop)
{
    const StopToken alive = m_lifetime.token();
    BoardStationLabel *label = m_context.label;
    if (!label)
        co_return true;
    // A board whose label never came out is not done: the operator mends the printer (PRINTER Settings on
    // the label page stays usable) and prints again, or fails the run.
    for (;;) {
        QString error;
        const bool printed = co_await label->printLabel(&error, stop);
        if (alive.stopRequested() || stop.stopRequested())
            co_return false;
        if (printed)
            co_return true;
        Prompt ask;
        ask.caption = QStringLiteral("PRINT LABEL");
        ask.text = QStringLiteral("The label was not printed: %1.").arg(error);
        ask.buttons = QStringList{kPrintAgain, QStringLiteral("FAIL")};
        // Closed: the board fails, as it would without a label; it never passes unlabelled.
        ask.escapeButton = 1;
        ask.icon = Dialogs::Icon::Warning;
        const PromptOutcome answer = co_await m_context.prompts.ask(ask, stop);
        if (alive.stopRequested())
            co_return false;
        if (!answer.is(kPrintAgain)) {
            if (!stop.stopRequested())
                noteFailure(failcause::kPrint, ask.text);
            co_return false;
        }
    }
}

// --- The page buttons outside a run ---------------------------------------------------------------------

void BoardStationRun::dipSwitchButton()
{
    if (m_profile.hasDipSwitchStep && m_display.dipButtonEnabled)
        manual(0);
}

void BoardStationRun::writeButton()
{
    if (m_display.writeStartEnabled)
        manual(1);
}

void BoardStationRun::compareButton()
{
    if (m_display.compareStartEnabled)
        manual(2);
}

void BoardStationRun::recordButton()
{
    if (m_display.recordButtonEnabled)
        manual(3);
}

QCoro::Task<void> BoardStationRun::manual(int which)
{
    if (busy())
        co_return;
    const StopToken alive = m_lifetime.token();
    const StopToken stop = m_scope.token();
    m_handoff.testStopped = false;
    m_manualRunning = true;
    switch (which) {
    case 0: {
        const bool ok = co_await dipSwitchCheck(stop);
        Q_UNUSED(ok);
        break;
    }
    case 1: {
        const bool ok = co_await writeEeprom(stop);
        Q_UNUSED(ok);
        break;
    }
    case 2: {
        const std::optional<bool> ok = co_await readCompare(stop);
        Q_UNUSED(ok);
        break;
    }
    default: {
        const bool ok = co_await writeRecord(stop);
        Q_UNUSED(ok);
        break;
    }
    }
    if (alive.stopRequested())
        co_return;
    m_manualRunning = false;
}

} // namespace vc

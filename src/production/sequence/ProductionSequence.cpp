#include "production/sequence/ProductionSequence.h"

#include "common/NumberFormat.h"
#include "common/Platform.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"
#include "production/core/ConfigCode.h"
#include "production/sequence/EepromPlanTasks.h"
#include "production/sequence/OrderIntake.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include <limits>

namespace vc {

namespace {

constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max() / 4;

QString oneDecimal(double v)
{
    return fmt::formatFloat(QStringLiteral("0.0"), v);
}

QString hexDigit(int v)
{
    return v < 0 ? QString::number(v) : QString::number(v, 16).toUpper();
}

qint64 nowMs()
{
    return Clock::instance().nowMs();
}

// The results table's longest texts: a row with more is refused as a whole.
constexpr int kFailStepLength = 60;
constexpr int kFailMessageLength = 400;

QString clipped(const QString &text, int length)
{
    return text.size() <= length ? text : text.left(length - 3) + QStringLiteral("...");
}

QString seconds(qint64 ms)
{
    return QString::number(ms / 1000);
}

} // namespace

ProductionSequence::ProductionSequence(Context context, QObject *parent) : QObject(parent), m_c(std::move(context))
{
    Q_ASSERT(m_c.link && m_c.records);
    if (!m_c.setWaitingForUnplug)
        m_c.setWaitingForUnplug = [](bool) {};
    m_plan.fill(-1);
    m_tick.setInterval(250);
    connect(&m_tick, &Timer::timeout, this, &ProductionSequence::tick);
    connect(m_c.link->decoder().notifier(), &Notifier::changed, &m_wake, &Notifier::notify);
    connect(&m_c.link->health(), &LinkHealth::linkUpChanged, &m_wake, &Notifier::notify);
    // The link timer changes `infAlive` on its ticks without a signal: look again at every tick of ours.
    connect(&m_tick, &Timer::timeout, &m_wake, &Notifier::notify);
    connect(m_c.records, &RecordWriter::copied, this, &ProductionSequence::recordCopied);
    connect(m_c.records, &RecordWriter::notCopied, this, &ProductionSequence::recordNotCopied);
}

ProductionSequence::~ProductionSequence()
{
    // The runs learn that they are superseded before their waits end.
    m_runScope.stop(OpScope::Mode::Now);
    m_scope.stop(OpScope::Mode::Now);
}

void ProductionSequence::applyDerivedValues(const ProductState &p, const QDate &today,
                                            std::array<int, kEepromPlanSize> &plan)
{
    plan[3] = plan[303] = p.controlPanelFitted ? 2 : 1;
    plan[4] = plan[304] = p.submodeValue;
    plan[242] = p.familyCode.size() > 0 ? p.familyCode.at(0).unicode() : 0;
    plan[243] = p.familyCode.size() > 1 ? p.familyCode.at(1).unicode() : 0;
    plan[244] = p.modeNumber.isEmpty() ? 0 : p.modeNumber.at(0).unicode();
    plan[245] = p.submodeDigit.unicode();
    plan[247] = today.year() - 2000;
    plan[248] = today.month();
    plan[249] = today.day();
}

void ProductionSequence::start(const ProductState &product, int firstStep)
{
    const FamilyProfile *profile = familyProfile(product.familyIndex);
    cancel();
    if (!profile) {
        // Intake only starts families the family table gives a sequence; one without a profile is a table
        // out of step, and the operator must not wait for a sequence that never comes.
        const FamilyInfo *family = familyByIndex(product.familyIndex);
        const QString name = family ? QLatin1StringView(family->code) : QString::number(product.familyIndex);
        showMessage(kNoSequenceCaption, kNoSequenceText.arg(name));
        return;
    }
    m_profile = profile;
    m_product = product;
    m_token = m_scope.token();
    m_running = true;
    m_passFlag = false;
    m_stopPressed = false;
    m_hasSpecialLabel = false;
    m_special = {};
    m_recordSerial.clear();
    m_recordData.reset();
    m_recordMs = -1;
    m_record = {};
    m_recordNoticeRead.clear();
    m_failure.reset();
    m_part = nullptr;
    m_unitVersion.clear();
    // The test clock runs from intake: mounting the control panel is part of the product's test time.
    const qint64 now = nowMs();
    m_startMs = product.intakeMs >= 0 ? qMin(product.intakeMs, now) : now;
    m_startedAt = m_c.now().addMSecs(m_startMs - now);
    m_resultSent = false;
    // What the units told before belongs to earlier products: a record only shows what this product's
    // read-back brought.
    for (UnitRecord &unit : m_c.link->state().units)
        unit.clearEepromRead();
    if (m_c.labels)
        m_c.labels->setSpecialLabel(false, {});
    m_waitingFor = 0;
    m_printingAgain = false;
    m_view = SequenceView{};
    m_view.testPanel = FieldColour::Yellow;
    m_deadlineMs = -1;
    m_tick.start();
    // The run shows its first page at once.
    run(m_runScope.token(), firstStep);
}

void ProductionSequence::cancel()
{
    m_runScope.stop();
    m_running = false;
    m_scope.stop();
    m_tick.stop();
    m_c.setWaitingForUnplug(false);
}

void ProductionSequence::stopClicked()
{
    m_passFlag = false;
    if (!m_running)
        return;
    m_stopPressed = true;
    m_scope.stop();
}

void ProductionSequence::press(Press button)
{
    if ((m_view.accepted & int(button)) == 0)
        return;
    if (button == Press::Record) {
        restoreRecord();
        return;
    }
    if (button == Press::Label) {
        printAgain();
        return;
    }
    m_pressed |= int(button);
    m_wake.notify();
}

void ProductionSequence::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    m_wake.notify();
    if (!held && m_running)
        tick();
}

void ProductionSequence::update()
{
    int accepted = m_waitingFor;
    // Once the product has ended its record's missing copies can be put down and its label printed again (one
    // print at a time).
    if (!m_running && m_profile) {
        accepted |= int(Press::Record);
        if (!m_printingAgain && m_c.labels)
            accepted |= int(Press::Label);
    }
    m_view.accepted = accepted;
    m_view.goOnEnabled = (accepted & int(Press::GoOn)) != 0;
    m_view.startEnabled = (accepted & int(Press::Start)) != 0;
    Q_EMIT changed();
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::unheld()
{
    const StopToken thisRun = m_runScope.token();
    if (m_held && !m_stopPressed) {
        auto wait = waitUntil([this] { return !m_held || m_stopPressed; }, kNoLimit, &m_wake, m_token);
        co_await wait;
    }
    co_return interrupted(thisRun);
}

QCoro::Task<void> ProductionSequence::printAgain()
{
    const StopToken thisRun = m_runScope.token();
    m_printingAgain = true;
    m_view.labelPanel = FieldColour::Yellow;
    update();
    auto print = m_c.labels->printProductLabel(m_product, m_view.productSerial, m_scope.token());
    co_await print;
    if (!current(thisRun))
        co_return;
    m_printingAgain = false;
    m_view.labelPanel = FieldColour::Lime;
    update();
}

ProductionSequence::Outcome ProductionSequence::interrupted(StopToken thisRun) const
{
    if (!current(thisRun))
        return Outcome::Superseded;
    if (m_stopPressed)
        return Outcome::Stopped;
    return Outcome::Done;
}

void ProductionSequence::setStep(int step)
{
    m_view.step = step;
    m_part = nullptr;
    update();
}

void ProductionSequence::setTask(int index, FieldColour colour)
{
    m_view.tasks[size_t(index)] = colour;
    update();
}

void ProductionSequence::setDeadline(qint64 limitMs)
{
    m_deadlineMs = limitMs < 0 ? -1 : nowMs() + limitMs;
    tick();
}

void ProductionSequence::tick()
{
    const qint64 now = nowMs();
    // The test clock shown stands still while the Start page is up.
    if (!m_held)
        m_view.testTime = oneDecimal(double(now - m_startMs) / 1000.0);
    m_view.countdown = m_deadlineMs < 0 ? QString() : oneDecimal(double(qMax<qint64>(0, m_deadlineMs - now)) / 1000.0);
    update();
}

void ProductionSequence::addErrors(const QStringList &newestFirst)
{
    // The memo shows the newest line on top: lines go in from the oldest.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        m_errors.prepend(*it);
        Q_EMIT errorLine(*it);
    }
}

void ProductionSequence::showMessage(const QString &caption, const QString &text)
{
    Q_EMIT message(caption, text);
    PromptService::instance().ask(Prompt::message(caption, text, Dialogs::Ok, Dialogs::Icon::Critical));
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::waitPress(int accepted, qint64 deadlineMs, Press *pressed)
{
    const StopToken thisRun = m_runScope.token();
    m_pressed = 0;
    m_waitingFor = accepted;
    update();
    auto wait = waitUntil([this, accepted] { return (m_pressed & accepted) != 0; },
                          deadlineMs < 0 ? kNoLimit : deadlineMs, &m_wake, m_token);
    const bool got = co_await wait;
    if (current(thisRun)) {
        m_waitingFor = 0;
        update();
    }
    if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
        co_return o;
    if (!got)
        co_return Outcome::Failed;
    const int hit = m_pressed & accepted;
    *pressed = Press(hit & -hit);
    co_return Outcome::Done;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::operatorCheck(bool yesPasses, int limitMs, bool goOnPasses)
{
    m_view.question = FieldColour::Yellow;
    setDeadline(limitMs);
    Press p = Press::GoOn;
    auto wait = waitPress(int(Press::Yes) | int(Press::No) | (goOnPasses ? int(Press::GoOn) : 0), m_deadlineMs, &p);
    const Outcome o = co_await wait;
    m_deadlineMs = -1;
    if (o == Outcome::Failed)
        noteFailure(currentStepName(), failcause::kTimeout,
                    QStringLiteral("no answer within %1 s").arg(seconds(limitMs)));
    if (o != Outcome::Done)
        co_return o;
    const bool passed = p == Press::GoOn || ((p == Press::Yes) == yesPasses);
    if (!passed) {
        // The LED check's buttons are "PASS" and "FAIL", the fan checks' "JA" and "NEE".
        const bool ledCheck = !goOnPasses;
        const QString answer = p == Press::Yes ? (ledCheck ? QStringLiteral("PASS") : QStringLiteral("JA"))
                                               : (ledCheck ? QStringLiteral("FAIL") : QStringLiteral("NEE"));
        noteFailure(currentStepName(), failcause::kOperator, QStringLiteral("answered ") + answer);
        co_return Outcome::Failed;
    }
    m_view.question = FieldColour::Lime;
    update();
    co_return Outcome::Done;
}

QCoro::Task<void> ProductionSequence::run(StopToken thisRun, int step)
{
    const FamilyProfile &profile = *m_profile;
    for (;;) {
        if (!current(thisRun))
            co_return;
        auto hold = unheld();
        const Outcome held = co_await hold;
        if (held == Outcome::Superseded)
            co_return;
        if (m_stopPressed) {
            endFailed();
            co_return;
        }
        setStep(step);
        Outcome o = Outcome::Done;
        int next = step + 1;
        Press p = Press::GoOn;
        using K = SequenceStep::Kind;
        const K kind = profile.steps[size_t(step - 1)].kind;
        switch (kind) {
        case K::Mount:
        case K::KnobToZero:
        case K::KnobToRun: {
            auto t = waitPress(int(Press::GoOn), -1, &p);
            o = co_await t;
            break;
        }
        case K::SupplyAndLink: {
            auto t = waitPress(int(Press::GoOn), -1, &p);
            o = co_await t;
            if (enkelConfig())
                next = profile.stepOf(K::KnobBack);
            break;
        }
        case K::FansStopped:
        case K::FansRun: {
            auto t = operatorCheck(kind == K::FansRun, sequencelimits::kFanCheckMs);
            o = co_await t;
            break;
        }
        case K::KnobBack: {
            auto t = waitPress(int(Press::GoOn), -1, &p);
            o = co_await t;
            if (o == Outcome::Done) {
                m_view.tasks.fill(FieldColour::White);
                m_view.question = FieldColour::White;
            }
            break;
        }
        case K::Programming: {
            auto t = programmingPage();
            o = co_await t;
            break;
        }
        case K::KnobCheck: {
            auto t = knobPage();
            o = co_await t;
            break;
        }
        case K::Sensor: {
            auto t = sensorStep();
            o = co_await t;
            if (o == Outcome::Done && !enkelConfig()) {
                auto w = waitPress(int(Press::GoOn), -1, &p);
                o = co_await w;
            }
            break;
        }
        case K::RedLed: {
            // Only "PASS" or "FAIL" answer it: the page has no "OK ga verder" to pass it by.
            auto t = operatorCheck(true, sequencelimits::kRedLedCheckMs, false);
            o = co_await t;
            break;
        }
        case K::Final: {
            auto t = finalStart();
            o = co_await t;
            if (o == Outcome::Done) {
                auto hold = unheld();
                const Outcome held = co_await hold;
                if (held == Outcome::Superseded)
                    co_return;
                if (m_passFlag)
                    endPassed();
                else
                    endFailed();
                co_return;
            }
            break;
        }
        }
        if (o == Outcome::Superseded)
            co_return;
        // A failed check ends the product at once, like STOP: the operator sees FAIL wherever the window is.
        if (o != Outcome::Done) {
            endFailed();
            co_return;
        }
        step = next;
    }
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::programmingPage()
{
    const StopToken thisRun = m_runScope.token();
    for (;;) {
        auto t = programming();
        const Outcome o = co_await t;
        if (o == Outcome::Superseded || o == Outcome::Stopped)
            co_return o;
        if (m_profile->pollingBlipAtProgrammingEnd)
            m_c.link->setCommunicationSwitch(true);
        m_deadlineMs = -1;
        int accepted = int(Press::Start);
        if (o == Outcome::Done) {
            accepted |= int(Press::GoOn);
        } else {
            m_view.result = SequenceView::Result::Fail;
            Q_EMIT resultShown(false);
        }
        m_c.link->setCommunicationSwitch(false);
        update();
        Press p = Press::GoOn;
        auto w = waitPress(accepted, -1, &p);
        const Outcome pressed = co_await w;
        if (pressed != Outcome::Done)
            co_return pressed;
        if (p == Press::GoOn && current(thisRun))
            co_return Outcome::Done;
    }
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::programming()
{
    m_view.tasks.fill(FieldColour::White);
    m_view.toPanelVisible = false;
    // START again: what failed in the last try is not why the product fails, should it fail now.
    m_failure.reset();
    // The result windows go, whoever's they are: this try's FAIL as much as the PASS of the product before,
    // which the operator may have left standing.
    m_view.result = SequenceView::Result::None;
    Q_EMIT resultHidden();
    if (m_profile->serialWindowOn)
        m_c.link->setCommunicationSwitch(true);
    update();
    QCoro::Task<Outcome> (ProductionSequence::*const tasks[])() = {
        &ProductionSequence::supplyOn, &ProductionSequence::connectUnit, &ProductionSequence::writePlan,
        &ProductionSequence::verifyPlan, &ProductionSequence::checkFirmware};
    for (int i = 0; i < 5; ++i) {
        m_part = kProgrammingTaskNames[i];
        setTask(i, FieldColour::Yellow);
        auto t = (this->*tasks[i])();
        const Outcome o = co_await t;
        if (o != Outcome::Done)
            co_return o;
        setTask(i, FieldColour::Lime);
    }
    m_part = nullptr;
    co_return Outcome::Done;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::supplyOn()
{
    const StopToken thisRun = m_runScope.token();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto s = sleepFor(sequencelimits::kSupplyRepeatMs, m_token);
            co_await s;
            if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
                co_return o;
        }
        m_c.link->serial().SendFrame(pcframe::supplyOn());
    }
    co_return Outcome::Done;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::connectUnit()
{
    const StopToken thisRun = m_runScope.token();
    setDeadline(sequencelimits::kConnectMs);
    m_c.link->setCommunicationSwitch(true);
    const DeviceState *state = &m_c.link->state();
    auto wait = waitUntil([state] { return state->aliveCount >= 1; }, m_deadlineMs, &m_wake, m_token);
    const bool up = co_await wait;
    if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
        co_return o;
    m_c.link->setCommunicationSwitch(false);
    if (!up)
        noteFailure(currentStepName(), failcause::kLink,
                    QStringLiteral("no unit answered within %1 s").arg(seconds(sequencelimits::kConnectMs)));
    co_return up ? Outcome::Done : Outcome::Failed;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::writePlan()
{
    const StopToken thisRun = m_runScope.token();
    setDeadline(m_profile->eepromWriteLimitMs);
    m_plan.fill(-1);

    const QString deviceTypePath = QDir(m_c.iniFolder).filePath(QLatin1StringView(devicetype::kFileName));
    if (!m_product.toNumber.isEmpty() && !isSafeToNumber(m_product.toNumber)) {
        // Never read a settings file through a TO number that could point outside its folder, and never program
        // the general values in its place either: the order asked for its own.
        const QString text =
            QStringLiteral("TO nummer \"%1\" is ongeldig: alleen letters, cijfers, - en _ zijn toegestaan")
                .arg(m_product.toNumber);
        noteFailure(currentStepName(), failcause::kSettings, text);
        showMessage(QStringLiteral("Attention!"), text);
        co_return Outcome::Failed;
    }
    const FamilySettings settings = readFamilySettings(m_product.toNumberFile, deviceTypePath,
                                                       *familyByIndex(m_product.familyIndex), m_product.peWidthCode,
                                                       m_product.peFanTypeCode);
    if (settings.settingsPath != deviceTypePath) {
        m_view.toPanelVisible = true;
        m_view.toPanelText = QStringLiteral("TO NR : ") + m_product.toNumber;
    }
    if (!settings.ok()) {
        // Intake refuses such a product, but the files may have changed since: a unit programmed without its
        // order's values must fail here, not pass with the defaults.
        addErrors(settings.problems);
        noteFailure(currentStepName(), failcause::kSettings, settings.problems.join(QStringLiteral("; ")));
        showMessage(kSettingsError, settings.problems.join(u'\n'));
        co_return Outcome::Failed;
    }
    m_plan = settings.plan.values;
    m_settingsVersion = settings.swVersion;
    const SpecialLabel &special = settings.specialLabel;
    m_hasSpecialLabel = special.present;
    m_special = special;
    if (m_c.labels)
        m_c.labels->setSpecialLabel(special.present && special.enabled, special);
    applyDerivedValues(m_product, m_c.now().date(), m_plan);
    update();

    auto write = writeEepromPlan(*m_c.link, m_plan, m_profile->eepromWriteLimitMs, m_token);
    const bool written = co_await write;
    if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
        co_return o;
    if (!written)
        noteFailure(currentStepName(), failcause::kTimeout,
                    QStringLiteral("the writes took longer than %1 s").arg(seconds(m_profile->eepromWriteLimitMs)));
    co_return written ? Outcome::Done : Outcome::Failed;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::verifyPlan()
{
    const StopToken thisRun = m_runScope.token();
    setDeadline(sequencelimits::kVerifyMs);
    const FamilyInfo &family = *familyByIndex(m_product.familyIndex);
    const EepromDefaults defaults = readEepromDefaults(
        QDir(m_c.iniFolder).filePath(eepromDefaultsFileName(family)), eepromDefaultsSection(family));
    // A default that cannot be read leaves the unit's value there unchecked: named in ERRORS, and the check
    // fails, as a plan value that is not a byte does.
    addErrors(defaults.problems);
    for (size_t i = 0; i < m_plan.size(); ++i)
        if (m_plan[i] < 0)
            m_plan[i] = defaults.values[i];
    auto verify = verifyEepromPlan(*m_c.link, m_plan, sequencelimits::kVerifyMs, m_token);
    const ReadBackResult result = co_await verify;
    if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
        co_return o;
    addErrors(result.errorLines);
    if (result.verdict == ReadBackResult::Verdict::Differs) {
        QList<ResultRow::Mismatch> mismatches;
        for (const ListingComparison::Verdict &v : result.differences)
            mismatches.append({v.address, v.planned, int(qRound(v.held))});
        noteFailure(currentStepName(), failcause::kEeprom, result.errorLines.join(QStringLiteral("; ")),
                    mismatches);
    } else if (result.verdict == ReadBackResult::Verdict::NoListing) {
        noteFailure(currentStepName(), failcause::kTimeout,
                    QStringLiteral("no whole listing within %1 s").arg(seconds(sequencelimits::kVerifyMs)));
    } else if (!defaults.problems.isEmpty()) {
        noteFailure(currentStepName(), failcause::kSettings, defaults.problems.join(QStringLiteral("; ")));
    }
    co_return result.agreed() && defaults.problems.isEmpty() ? Outcome::Done : Outcome::Failed;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::checkFirmware()
{
    const StopToken thisRun = m_runScope.token();
    setDeadline(sequencelimits::kFirmwareMs);
    const qint64 start = nowMs();
    DeviceState &state = m_c.link->state();
    if (UnitRecord *unit = state.currentUnit())
        unit->storeInfo(0, 0.0);
    state.infDone = false;
    state.infAlive = false;
    m_requiredVersion = m_settingsVersion;
    const double required = fmt::toDoubleDef(m_requiredVersion, 0.0);
    const double before = fmt::toDoubleDef(m_c.shownVersion ? m_c.shownVersion() : QString(), 0.0);

    for (;;) {
        const qint64 elapsed = nowMs() - start;
        if (elapsed >= sequencelimits::kFirmwareMs) {
            noteFailure(currentStepName(), failcause::kFirmware,
                        QStringLiteral("the unit shows %1, %2 is required")
                            .arg(m_unitVersion.isEmpty() ? QStringLiteral("nothing") : m_unitVersion,
                                 m_requiredVersion));
            co_return Outcome::Failed;
        }
        if (before >= required || elapsed >= sequencelimits::kFirmwareCompareAfterMs || state.infDone) {
            const UnitRecord *unit = state.currentUnit();
            // Compared as text: "2.30" in the file never matches a unit that shows "2.3".
            const QString shown = oneDecimal(unit ? unit->value(0) : 0.0);
            m_unitVersion = shown;
            if (shown == m_requiredVersion) {
                auto quiet = waitUntil([&state] { return !state.infAlive; }, m_deadlineMs, &m_wake, m_token);
                const bool ended = co_await quiet;
                if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
                    co_return o;
                if (!ended)
                    noteFailure(currentStepName(), failcause::kTimeout,
                                QStringLiteral("the unit showed %1 but went on answering the information request")
                                    .arg(shown));
                co_return ended ? Outcome::Done : Outcome::Failed;
            }
        }
        if (!state.infAlive) {
            auto ask = m_c.link->WriteSetRepeatDelayAndCheckTimeoutINF(pcframe::information(), sequencelimits::kInfRepeatMs, m_token);
            co_await ask;
        } else {
            const bool stopped = co_await WakeUp(qMin(nowMs() + 250, m_deadlineMs), &m_wake, m_token);
            Q_UNUSED(stopped);
        }
        if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
            co_return o;
        tick();
    }
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::knobPage()
{
    for (;;) {
        auto t = modeKnob();
        const Outcome o = co_await t;
        m_deadlineMs = -1;
        if (o == Outcome::Superseded)
            co_return o;
        m_c.link->setCommunicationSwitch(true);
        if (o != Outcome::Failed)
            co_return o;
        m_view.result = SequenceView::Result::Fail;
        Q_EMIT resultShown(false);
        update();
        Press p = Press::KnobCheck;
        auto w = waitPress(int(Press::KnobCheck), -1, &p);
        const Outcome again = co_await w;
        if (again != Outcome::Done)
            co_return again;
        m_view.result = SequenceView::Result::None;
        Q_EMIT resultHidden();
    }
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::modeKnob()
{
    const StopToken thisRun = m_runScope.token();
    DeviceState &state = m_c.link->state();
    const int requested = m_product.modeNumberValue();
    // The check again: the last try's failure is not the product's.
    m_failure.reset();
    for (int matches = 0;;) {
        setDeadline(sequencelimits::kModeKnobMs);
        const qint64 start = nowMs();
        m_view.question = FieldColour::Yellow;
        m_view.knobRequestedColour = m_view.knobMeasuredColour = FieldColour::White;
        m_view.knobRequested = hexDigit(requested);
        state.powerOnCode = -1;
        while (state.powerOnCode != requested) {
            if (nowMs() - start >= sequencelimits::kModeKnobMs) {
                noteFailure(currentStepName(), failcause::kKnob,
                            QStringLiteral("the knob reads %1, %2 is asked")
                                .arg(hexDigit(state.powerOnCode), hexDigit(requested)));
                co_return Outcome::Failed;
            }
            m_view.knobMeasured = hexDigit(state.powerOnCode);
            update();
            const QString frame =
                pcframe::knobPoll(pcframe::Destination::unit(state.lastSourceAddress, state.frameKindChar));
            auto ask = m_c.link->WriteSetRepeatDelayAndCheckTimeout(frame, m_profile->ponRepeatMs, m_token);
            co_await ask;
            if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
                co_return o;
        }
        m_view.knobMeasured = hexDigit(state.powerOnCode);
        m_view.knobRequestedColour = m_view.knobMeasuredColour = m_view.question = FieldColour::Lime;
        update();
        if (++matches == 1) {
            // The knob must still be in place a second later.
            auto settle = sleepFor(sequencelimits::kKnobSettleMs, m_token);
            co_await settle;
            if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
                co_return o;
            continue;
        }
        auto write = m_c.link->WriteSetRepeatDelayAndCheckTimeout(
            pcframe::eepromWrite(4, m_product.submodeValue), sequencelimits::kWriteRepeatMs,
            m_token);
        const bool answered = co_await write;
        if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
            co_return o;
        if (!answered)
            noteFailure(currentStepName(), failcause::kLink,
                        QStringLiteral("the unit did not acknowledge its submode"));
        co_return answered ? Outcome::Done : Outcome::Failed;
    }
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::sensorStep()
{
    const StopToken thisRun = m_runScope.token();
    if (m_profile->sensorInstructions) {
        const bool room = m_product.roomSensor == SensorShown::Fitted;
        const bool water = m_product.waterSensor == SensorShown::Fitted;
        m_view.sensorCase = room && water ? SensorCase::Both
                            : water       ? SensorCase::WaterOnly
                            : room        ? SensorCase::RoomOnly
                                          : SensorCase::None;
        m_view.sensorText = m_c.sensorText ? m_c.sensorText(m_product.familyIndex, m_view.sensorCase) : QString();
    }
    update();
    m_c.setWaitingForUnplug(true);
    const DeviceState *state = &m_c.link->state();
    auto wait = waitUntil([state] { return state->aliveCount < 1; }, kNoLimit, &m_wake, m_token);
    co_await wait;
    if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
        co_return o;
    m_c.setWaitingForUnplug(false);
    co_return Outcome::Done;
}

QCoro::Task<ProductionSequence::Outcome> ProductionSequence::finalStart()
{
    const StopToken thisRun = m_runScope.token();
    m_passFlag = true;
    m_part = kRecordTaskName;
    if (const std::optional<RecordNotice> notice = writeRecord()) {
        // Read before the label window comes up over it.
        Q_EMIT message(notice->caption, notice->text);
        m_recordNoticeRead = notice->text;
        auto read = PromptService::instance().ask(
            Prompt::message(notice->caption, notice->text, Dialogs::Ok, Dialogs::Icon::Critical), m_token);
        co_await read;
        if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
            co_return o;
    }
    // A record that is nowhere has failed the product already: no label for it.
    if (m_passFlag && m_c.labels) {
        m_part = kLabelTaskName;
        m_view.labelPanel = FieldColour::Yellow;
        update();
        auto print = m_c.labels->printProductLabel(m_product, m_view.productSerial, m_token);
        co_await print;
        if (const Outcome o = interrupted(thisRun); o != Outcome::Done)
            co_return o;
        m_view.labelPanel = FieldColour::Lime;
        update();
    }
    co_return Outcome::Done;
}

std::optional<ProductionSequence::RecordNotice> ProductionSequence::writeRecord()
{
    m_view.recordPanel = FieldColour::Yellow;
    update();
    // A product has one record, made from what it had at the end of its test: written again (the result
    // changed: STOP while the label printed) it keeps its serial number, firmware version, test time and
    // EEPROM block, and only its result changes.
    if (!m_recordData) {
        RecordData d;
        d.familyIndex = m_product.familyIndex;
        d.configCode = m_product.configCode;
        d.serialNumber = m_c.serials->issueAt(m_c.now()).text;
        d.fwVersion = m_requiredVersion;
        d.orderNr = m_product.orderNr;
        m_recordMs = nowMs();
        d.testTime = oneDecimal(double(m_recordMs - m_startMs) / 1000.0);
        d.toNumber = m_product.toNumber;
        d.hasSpecialLabel = m_hasSpecialLabel;
        d.specialName = m_special.name;
        d.specialConfigCode = m_special.configCode;
        d.specialMaxPower = m_special.maxPower;
        d.specialVoltage = m_special.voltage;
        d.peReference = m_product.label.peReference;
        d.peWidth = m_product.peWidthCode;
        d.peFanType = m_product.peFanTypeCode;
        d.peControlType = m_product.peControlTypeCode;
        d.eeprom.fill(255);
        if (const UnitRecord *unit = m_c.link->state().currentUnit())
            for (size_t i = 0; i < d.eeprom.size(); ++i)
                if (unit->eepromRead[i])
                    d.eeprom[i] = unit->eeprom[i];
        m_recordData = d;
        // The firmware version belongs to this record: a product after it that never reads one carries "0".
        m_requiredVersion = QStringLiteral("0");
    }
    RecordData &d = *m_recordData;
    d.passed = m_passFlag;
    m_recordSerial = d.serialNumber;
    if (m_hasSpecialLabel && m_special.enabled && m_c.labels)
        m_c.labels->setSpecialSerial(d.serialNumber);

    m_view.productCode = d.configCode;
    m_view.productSerial = d.serialNumber;
    m_record = {};
    m_record.name = recordFileName(d);
    RecordWriter::Result written;
    const LineMessages &words = m_c.messages ? *m_c.messages : LineMessages::designed();
    m_record.bytes = formatRecord(d, &written.error, &words);
    if (!m_record.bytes.isEmpty())
        written = m_c.records->write(m_record.name, m_record.bytes);
    if (!written.kept() && m_running) {
        // A product never passes without its record. (A product that has ended keeps the record it has.)
        m_passFlag = false;
        noteFailure(QLatin1StringView(kRecordTaskName), failcause::kRecord, written.error);
    }
    return recordKept(written);
}

void ProductionSequence::restoreRecord()
{
    // The record is on file as the product ended: only a copy of it that is missing is put down again. A
    // record that could not be made at all (a value no record can hold) has nothing to put anywhere.
    if (m_record.bytes.isEmpty())
        return;
    m_view.recordPanel = FieldColour::Yellow;
    update();
    const RecordWriter::Result written = m_c.records->restore(m_record.name, m_record.bytes);
    if (const std::optional<RecordNotice> notice = recordKept(written))
        showMessage(notice->caption, notice->text);
}

std::optional<ProductionSequence::RecordNotice> ProductionSequence::recordKept(const RecordWriter::Result &written)
{
    const LineMessages &words = m_c.messages ? *m_c.messages : LineMessages::designed();
    m_lastRecordPath = written.kept() ? written.keptPath : QString();
    m_record.local = written.localWritten;
    m_record.copy = written.copyQueued ? RecordOnFile::Copy::Waiting : RecordOnFile::Copy::Done;
    m_record.tellCopyFailure = true;
    showRecordPanel();
    std::optional<RecordNotice> notice;
    if (!written.kept()) {
        m_errors.prepend(written.error);
        Q_EMIT errorLine(written.error);
        // One language per message: a value the record cannot hold is told in the line's words; the
        // system's own account of a failed write is in the diagnostic log.
        const QString why = m_record.bytes.isEmpty() ? written.error : words.text(LineMessages::Id::SeeDiagnosticLog);
        notice = RecordNotice{kRecordLocalError,
                              QStringLiteral("ERROR\n") + words.text(LineMessages::Id::RecordNowhere) + u'\n' + why};
    } else if (!written.localWritten) {
        notice = RecordNotice{kRecordLocalError,
                              QStringLiteral("ERROR\n")
                                  + words.text(LineMessages::Id::RecordKeptIn)
                                        .arg(QDir::toNativeSeparators(written.keptPath))
                                  + u'\n' + words.text(LineMessages::Id::SeeDiagnosticLog)};
    }
    update();
    return notice;
}

void ProductionSequence::showRecordPanel()
{
    // Lime only once every copy asked for is down; yellow while the network copy is under way.
    using Copy = RecordOnFile::Copy;
    m_view.recordPanel = !m_record.local || m_record.copy == Copy::Failed ? FieldColour::Red
                         : m_record.copy == Copy::Waiting                 ? FieldColour::Yellow
                                                                          : FieldColour::Lime;
}

void ProductionSequence::recordCopied(const QString &fileName)
{
    if (!m_profile || fileName != m_record.name || m_record.copy == RecordOnFile::Copy::Done)
        return;
    m_record.copy = RecordOnFile::Copy::Done;
    // Without a network folder the outbox waited for the local folder.
    if (m_c.records->networkFolder().isEmpty())
        m_record.local = true;
    // Where the record is kept now that it has left the outbox.
    if (m_lastRecordPath.isEmpty() || !QFileInfo::exists(m_lastRecordPath))
        m_lastRecordPath = m_c.records->targetPath(fileName);
    showRecordPanel();
    update();
}

void ProductionSequence::recordNotCopied(const QString &fileName, const QString &why)
{
    if (!m_profile || fileName != m_record.name || m_record.copy != RecordOnFile::Copy::Waiting)
        return;
    m_record.copy = RecordOnFile::Copy::Failed;
    showRecordPanel();
    update();
    // The record waits in the outbox and goes once the folder takes it again; the operator is told once.
    if (std::exchange(m_record.tellCopyFailure, false)) {
        addErrors({why});
        showMessage(QLatin1StringView(m_profile->networkWriteError), QStringLiteral("ERROR"));
    }
}

void ProductionSequence::endFailed()
{
    // STOP is the reason only where nothing failed before it.
    if (m_stopPressed)
        noteFailure(currentStepName(), failcause::kStop, QStringLiteral("STOP"));
    m_running = false;
    m_passFlag = false;
    m_tick.stop();
    tick();
    m_deadlineMs = -1;
    m_c.setWaitingForUnplug(false);
    m_view.step = 0;
    m_view.testPanel = FieldColour::Red;
    // The failed record meets the fault the passed one met (a full disk, a refused order number): the
    // operator has read that message for this product already.
    if (const std::optional<RecordNotice> notice = writeRecord(); notice && notice->text != m_recordNoticeRead)
        showMessage(notice->caption, notice->text);
    m_view.result = SequenceView::Result::Fail;
    m_c.link->setCommunicationSwitch(true);
    submitResult(false);
    update();
    Q_EMIT resultShown(false);
}

void ProductionSequence::endPassed()
{
    m_running = false;
    m_tick.stop();
    tick();
    m_deadlineMs = -1;
    m_view.step = 0;
    m_view.testPanel = FieldColour::Lime;
    m_view.result = SequenceView::Result::Pass;
    m_c.link->setCommunicationSwitch(true);
    submitResult(true);
    update();
    Q_EMIT resultShown(true);
}

void ProductionSequence::noteFailure(const QString &step, const char *cause, const QString &message,
                                     QList<ResultRow::Mismatch> mismatches)
{
    if (m_failure)
        return;
    m_failure = Failure{step, QLatin1StringView(cause), message, std::move(mismatches)};
}

QString ProductionSequence::currentStepName() const
{
    if (m_part)
        return QLatin1StringView(m_part);
    if (!m_profile || m_view.step < 1 || m_view.step > m_profile->lastStep())
        return {};
    return QLatin1StringView(stepName(m_profile->steps[size_t(m_view.step - 1)].kind));
}

ResultRow ProductionSequence::resultRow(bool passed) const
{
    ResultRow r;
    r.serialNumber = m_recordSerial;
    // The order and TO number name the physical product across its retests; without an order the serial
    // number stands for it.
    if (!m_product.orderNr.isEmpty())
        r.productKey = m_product.orderNr + u'/' + m_product.toNumber;
    r.family = m_product.familyCode;
    r.configCode = m_product.configCode;
    r.orderNr = m_product.orderNr;
    r.toNr = m_product.toNumber;
    r.passed = passed;
    // The test time of the record, when there is one: the end of the test, not a later change of result.
    r.testTimeDs = int(((m_recordMs >= 0 ? m_recordMs : nowMs()) - m_startMs + 50) / 100);
    r.fwVersion = m_unitVersion;
    r.lineNr = DeviceTypeFile(QDir(m_c.iniFolder).filePath(QLatin1StringView(devicetype::kFileName))).lineNumber();
    r.operatingMode = m_c.operatingMode;
    r.pcName = computerName();
    r.startedAt = m_startedAt;
    r.endedAt = m_c.now();
    if (!passed) {
        const Failure f = m_failure.value_or(Failure{currentStepName(), {}, {}, {}});
        r.failStep = clipped(f.step, kFailStepLength);
        r.failCause = f.cause;
        r.failMessage = clipped(f.message, kFailMessageLength);
        r.mismatches = f.mismatches;
    }
    if (!m_lastRecordPath.isEmpty())
        r.recordFile = QFileInfo(m_lastRecordPath).fileName();
    // What this product's read-back brought, as its record lists it (255 where nothing arrived); nothing when
    // nothing was read.
    if (const UnitRecord *unit = m_c.link->state().currentUnit();
        unit && std::any_of(unit->eepromRead.begin(), unit->eepromRead.end(), [](quint8 read) { return read; })) {
        r.eeprom.reserve(ResultRow::kEepromSize);
        for (int i = 0; i < ResultRow::kEepromSize; ++i)
            r.eeprom.append(unit->eepromRead[size_t(i)] ? int(qRound(unit->eeprom[size_t(i)])) : 255);
    }
    return r;
}

void ProductionSequence::submitResult(bool passed)
{
    // One row per product, at its one end.
    if (!m_c.results || m_resultSent)
        return;
    m_resultSent = true;
    const ResultRow row = resultRow(passed);
    QString error;
    if (m_c.results->submit(row, &error))
        return;
    // The record is the product's proof and is kept (or its own message said it is not): the row is extra,
    // so the product keeps its result. The operator learns that this product is missing from the database.
    // The store's own account (the driver's or the system's words) is in the diagnostic log: the operator's
    // lines are in the line's language throughout.
    const LineMessages &words = m_c.messages ? *m_c.messages : LineMessages::designed();
    addErrors({words.text(LineMessages::Id::ResultNotKeptLine).arg(row.serialNumber)});
    showMessage(kResultError, QStringLiteral("ERROR\n")
                                  + words.text(LineMessages::Id::ResultNotKept)
                                        .arg(row.serialNumber, passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
                                  + u'\n' + words.text(LineMessages::Id::SeeDiagnosticLog));
}

} // namespace vc

/*
 * Keeps the state of the activator station and sends the supply frames; a window only has to read
 * that state after changed(). The unit type arrives by order lookup, button or typing,
 * independently of the test run. start(), unitConnected() and stop() move the step, and the
 * timer's tick() turns the step into page, panel colour and test time. The lookup and the FAIL
 * prompt are coroutines that check a token from m_scope on resuming, because the station may have
 * been destroyed while they waited.
 */
#include "stations/core/ActivatorStation.h"

#include "common/IniFile.h"
#include "common/NumberFormat.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"
#include "production/db/OrderQuery.h"

#include <QDir>
#include <QFileInfo>

namespace vc {

namespace {
const QColor kYellow{255, 255, 0};
const QColor kLime{0, 255, 0};
const QColor kRed{255, 0, 0};
} // namespace

ActivatorUnits ActivatorUnits::read(const QString &iniFolder, QString *problem)
{
    ActivatorUnits units;
    const QString path = QDir(iniFolder).filePath(kFileName);
    QStringList keys;
    if (QFileInfo::exists(path)) {
        const IniFile ini(path);
        keys = ini.readSection(kSection);
    }
    // value(i) gives an empty string past the end of the list, so three keys yield three codes and
    // four empty entries.
    for (int i = 0; i < kButtons; ++i)
        units.codes.append(keys.value(i));
    if (problem) {
        // Cleared first, so an empty text afterwards means the number of types fitted the buttons.
        problem->clear();
        if (keys.isEmpty())
            *problem = QStringLiteral("No unit types in section [%1] of %2").arg(kSection, path);
        else if (keys.size() > kButtons)
            // Said, not dropped: an operator looking for one of these would otherwise think it was never set up.
            *problem = QStringLiteral("Section [%1] of %2 has %3 unit types; the buttons hold the first %4, so %5 "
                                      "can only be typed in.")
                           .arg(kSection, path)
                           .arg(keys.size())
                           .arg(kButtons)
                           .arg(keys.mid(kButtons).join(QStringLiteral(", ")));
    }
    return units;
}

ActivatorStation::ActivatorStation(Context context, ActivatorUnits units, QObject *parent)
    : QObject(parent), m_context(std::move(context)), m_units(std::move(units))
{
    // Padding and then cutting leaves exactly kButtons entries whatever the caller passed;
    // setUnitType() and chooseType() index the list relying on that.
    while (m_units.codes.size() < ActivatorUnits::kButtons)
        m_units.codes.append(QString());
    m_units.codes = m_units.codes.mid(0, ActivatorUnits::kButtons);
    m_chosen = QList<bool>(ActivatorUnits::kButtons, false);
    if (m_context.failPrompt.buttons.isEmpty()) {
        // As the FAIL window asks it, for a station made without one.
        m_context.failPrompt.caption = QStringLiteral("PASS/FAIL");
        m_context.failPrompt.buttons = QStringList{QStringLiteral("FAIL")};
        m_context.failPrompt.escapeButton = 0;
        m_context.failPrompt.presenter = QStringLiteral("TFAILFORM");
    }
    m_startMs = Clock::instance().nowMs();
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &Timer::timeout, this, &ActivatorStation::tick);
}

void ActivatorStation::open()
{
    if (!m_timer.isActive())
        m_timer.start();
}

ActivatorStation::~ActivatorStation() = default;

QColor ActivatorStation::instructionColour(int page) const
{
    return page >= 0 && page < 3 ? m_instruction[page] : QColor();
}

// The order number is taken by value because the coroutine keeps using it after the caller has
// returned.
QCoro::Task<void> ActivatorStation::lookUpOrder(QString orderNumber)
{
    // One lookup at a time: a second Enter while the query window still tries would interleave them.
    if (m_lookingUp)
        co_return;
    m_lookingUp = true;
    m_chosen.fill(false);
    Q_EMIT changed();

    QString found;
    if (m_context.orders) {
        // The token is fetched before suspending, as m_scope itself may be gone on resuming. After
        // a stop no member may be touched, not even m_lookingUp.
        const StopToken alive = m_scope.token();
        found = co_await m_context.orders->lookupWithRetries(orderNumber, kCharacteristic, LookupKind::ActivatorType,
                                                             alive);
        if (alive.stopRequested())
            co_return; // this station is gone
    }
    m_lookingUp = false;
    // Empty covers both a lookup without result and a station without an OrderQuery. The button
    // marks were already cleared at the start.
    if (found.isEmpty()) {
        m_unitType.clear();
        m_unitTypeMissing = true;
    } else {
        setUnitType(found);
    }
    Q_EMIT changed();
}

void ActivatorStation::setUnitType(const QString &type)
{
    // The unit-type field holds upper case only; a type the database spells otherwise is still its type.
    m_unitType = type.toUpper();
    m_unitTypeMissing = false;
    // Each button whose code equals the type regardless of case is marked; an empty code never
    // matches, so unused buttons stay unmarked.
    for (int i = 0; i < ActivatorUnits::kButtons; ++i) {
        const QString &code = m_units.codes.at(i);
        m_chosen[i] = !code.isEmpty() && code.toUpper() == m_unitType;
    }
}

// An index out of range or a button without a type changes nothing. Only the pressed button is
// marked, even if another one holds the same code.
void ActivatorStation::chooseType(int button)
{
    if (button < 0 || button >= ActivatorUnits::kButtons || m_units.codes.at(button).isEmpty())
        return;
    m_chosen.fill(false);
    m_unitType = m_units.codes.at(button).toUpper();
    m_unitTypeMissing = false;
    m_chosen[button] = true;
    Q_EMIT changed();
}

void ActivatorStation::enterUnitType(const QString &text)
{
    m_unitType = text.toUpper();
    m_unitTypeMissing = false;
    Q_EMIT changed();
}

void ActivatorStation::supplyOn()
{
    m_context.link.serial().SendRaw(pcframe::activatorSupply(true));
}

// Ignored while Start is disabled, which lasts from here until stop(). The start time is taken
// afresh so that the test time counts from this press rather than from the last tick.
void ActivatorStation::start()
{
    if (!m_startEnabled)
        return;
    m_context.link.state().pollCycle = 0;
    if (m_context.pollFast)
        m_context.pollFast();
    m_testStep = 0;
    m_testRunning = true;
    m_startEnabled = false;
    m_sideColour = kYellow;
    m_startMs = Clock::instance().nowMs();
    Q_EMIT changed();
}

// Only the step and the finished page's colour change here; the page itself turns at the next
// tick(), which sees step 1.
void ActivatorStation::unitConnected()
{
    m_instruction[ConnectPage] = kLime;
    m_testStep = 1;
    m_context.link.serial().SendRaw(pcframe::activatorSupply(true));
    Q_EMIT changed();
}

// The supply-off frame is sent before the operator is asked anything, so switching off does not
// wait for the FAIL window. showFail() runs up to its first wait and then continues on its own, as
// its task is not awaited here.
void ActivatorStation::stop()
{
    m_sideColour = kRed;
    m_testRunning = false;
    m_testStep = kStopped;
    m_startEnabled = true;
    m_context.link.serial().SendRaw(pcframe::activatorSupply(false));
    Q_EMIT changed();
    showFail();
}

QCoro::Task<void> ActivatorStation::showFail()
{
    // One FAIL window at a time: a second STOP while it is up changes nothing the operator has to see.
    if (m_failOpen)
        co_return;
    // Set before the wait, so a further stop() still sends its frame but asks no second question.
    // It is released only once the prompt has ended and the station still exists.
    m_failOpen = true;
    const StopToken stop = m_scope.token();
    co_await m_context.prompts.ask(m_context.failPrompt, stop);
    if (stop.stopRequested())
        co_return;
    m_failOpen = false;
}

void ActivatorStation::tick()
{
    // While running, 12340 ms since the start become 12.34 s, formatted to one decimal. While idle
    // the start time follows the clock and the display stays at 0.0, so the time of a stopped run
    // disappears at the next tick. The page is left alone then, so the operator keeps seeing where
    // the run ended.
    const qint64 now = Clock::instance().nowMs();
    if (m_testRunning) {
        m_testTime = fmt::formatFloat(QStringLiteral("0.0"), double(now - m_startMs) * 0.001);
        if (m_testStep == 0) {
            m_page = ConnectPage;
            m_instruction[ConnectPage] = kYellow;
        } else if (m_testStep == 1) {
            m_page = ConnectingPage;
            m_instruction[ConnectingPage] = kYellow;
        }
    } else {
        m_startMs = now;
        m_testTime = QStringLiteral("0.0");
    }
    Q_EMIT changed();
}

} // namespace vc

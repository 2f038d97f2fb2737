#pragma once
// The activator-unit station (mode 15): the operator scans the production order number and the station
// looks up the unit type of that order, or the operator picks one of the seven unit-type buttons; the
// station then switches the unit's supply on and off over the line. A run has two steps only:
//
//   idle (order entry) --Start--> step 0: "connect PC cable and power supply" --OK--> step 1: supply on,
//                                  "PC is connecting"
//   STOP at any time (also before Start): FAIL window, supply off, step 999, Start enabled again.
//   There is no PASS end.
//
// The window only shows this state: the page of the running step, its instruction panel's colour, the
// test time (every 100 ms on the program clock), the unit type and which buttons hold it.

#include "common/OpScope.h"
#include "common/Prompts.h"
#include "common/Clock.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace vc {

class LinkSession;
class OrderQuery;

// The unit types the buttons offer: section [ACTUNITS] of "ACTUNITS.ini" in the ini folder, whose keys are
// the type codes in the order of the buttons (the first seven; the values are the maker's and not used here).
struct ActivatorUnits
{
    static constexpr int kButtons = 7;
    static inline const QString kFileName = QStringLiteral("ACTUNITS.ini");
    static inline const QString kSection = QStringLiteral("ACTUNITS");

    // kButtons entries; a button without a type has an empty caption.
    QStringList codes;

    // Reads iniFolder/ACTUNITS.ini. A missing or empty file leaves every button without a type and says so
    // in problem; so does a section with more types than buttons (it names those without one).
    static ActivatorUnits read(const QString &iniFolder, QString *problem = nullptr);
};

class ActivatorStation : public QObject
{
    Q_OBJECT
public:
    static inline const QString kCharacteristic = QStringLiteral("ACT_UNIT_TYPE");
    static constexpr int kTickMs = 100;
    static constexpr int kStopped = 999;

    enum Page { StartPage = 0, ConnectPage = 1, ConnectingPage = 2 };

    struct Context
    {
        LinkSession &link;
        // The query window's lookups; without one every lookup finds nothing.
        OrderQuery *orders = nullptr;
        PromptService &prompts;
        // The FAIL window's prompt (it shows the prompts addressed to it).
        Prompt failPrompt;
        // The status poller at its fastest (100 ms); unset leaves it as it is.
        std::function<void()> pollFast;
    };

    ActivatorStation(Context context, ActivatorUnits units, QObject *parent = nullptr);
    ~ActivatorStation() override;

    // The window is open: the step display runs from now on.
    void open();
    bool isOpen() const { return m_timer.isActive(); }

    // "OK" beside the order number (and Enter in it): looks the unit type of the order up (five tries).
    QCoro::Task<void> lookUpOrder(QString orderNumber);
    bool isLookingUp() const { return m_lookingUp; }
    // One of the seven unit-type buttons.
    void chooseType(int button);
    // Typed into the unit-type field by hand (kept in upper case; the buttons stay as they are).
    void enterUnitType(const QString &text);
    // "OK" beside the unit type: the unit's supply on.
    void supplyOn();
    // "Start".
    void start();
    // "OK" on the page "Test 1": the unit is connected.
    void unitConnected();
    // "STOP".
    void stop();
    // The step display, every 100 ms.
    void tick();

    const ActivatorUnits &units() const { return m_units; }
    QString unitType() const { return m_unitType; }
    // The unit-type field is red after a lookup that found nothing.
    bool unitTypeMissing() const { return m_unitTypeMissing; }
    // Which buttons are lime (they hold the unit type).
    QList<bool> chosenButtons() const { return m_chosen; }
    int testStep() const { return m_testStep; }
    bool testRunning() const { return m_testRunning; }
    bool startEnabled() const { return m_startEnabled; }
    // The side panel: none (its design colour), yellow running, red stopped.
    QColor sidePanelColour() const { return m_sideColour; }
    int page() const { return m_page; }
    // The instruction panels of pages 1 and 2; invalid while untouched.
    QColor instructionColour(int page) const;
    // "Test Tijd : " in seconds, "0.0".
    QString testTime() const { return m_testTime; }

Q_SIGNALS:
    void changed();

private:
    void setUnitType(const QString &type);
    QCoro::Task<void> showFail();

    Context m_context;
    ActivatorUnits m_units;
    QString m_unitType;
    bool m_unitTypeMissing = false;
    QList<bool> m_chosen;
    bool m_lookingUp = false;
    int m_testStep = 0;
    bool m_testRunning = false;
    bool m_startEnabled = true;
    QColor m_sideColour;
    int m_page = StartPage;
    QColor m_instruction[3];
    qint64 m_startMs = 0;
    QString m_testTime = QStringLiteral("0.0");
    bool m_failOpen = false;
    Timer m_timer;
    // Last member: a lookup or FAIL window still open when the station goes ends here.
    OpScope m_scope;
};

} // namespace vc

#pragma once
// The activator-unit station's window (mode 15): order entry with the unit-type buttons on "Start", the
// instruction pages of the run, and the side panel with Start, STOP, RS232 and the test time. A view of
// ActivatorStation: it shows the station's state after every change and hands the clicks on. Closing it
// ends the program.

#include "common/WindowSeams.h"
#include "stations/core/ActivatorStation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vc {

class TP2MasterProdForm final : public QWidget, public StationWindowSeam
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> showSerialWindow; // "RS232"
        std::function<void()> endProgram;       // closing the window
    };
    Hooks hooks;

    TP2MasterProdForm(ActivatorStation::Context context, const QString &iniFolder, QWidget *parent = nullptr);
    ~TP2MasterProdForm() override;

    ActivatorStation &station() { return *m_station; }
    // Why the unit-type buttons are empty (no ACTUNITS.ini); empty when they are not.
    QString unitsProblem() const { return m_unitsProblem; }

    // StationWindowSeam: maximised on its start page.
    void openStation() override;

    QCoro::Task<void> BitBtn8Click(); // "OK" beside the order number
    void StartClick();                // "OK" beside the unit type
    void btnStartClick();             // "Start"
    void BitBtn1Click();              // "OK" on "Test 1"
    void BitBtn19Click();             // "STOP"
    void BitBtn28Click();             // "RS232"

    QTabWidget *PCTestNr = nullptr;
    QLineEdit *OrderNr = nullptr;
    QPushButton *BitBtn8 = nullptr;
    QLineEdit *ConfigCode = nullptr;
    QPushButton *Start = nullptr;
    std::array<QPushButton *, ActivatorUnits::kButtons> unitTypeButtons{};
    QLabel *connectPanel = nullptr;    // page 1's instruction
    QPushButton *BitBtn1 = nullptr;
    QLabel *connectingPanel = nullptr; // page 2's instruction
    QWidget *sidePanel = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *BitBtn19 = nullptr;
    QPushButton *BitBtn28 = nullptr;
    QLabel *testTime = nullptr;
    QLabel *dspVersionInfo = nullptr;
    QLabel *dspConnectionStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QWidget *instructionPage(const QString &text, QLabel **panel = nullptr, QPushButton **ok = nullptr);
    void refresh();

    QString m_unitsProblem;
    ActivatorStation *m_station = nullptr;
};

} // namespace vc

#pragma once
// The production window's "Start" page: where a product enters the line. This is its set of controls and
// their design-time state; order intake drives them (the OK buttons, key releases in the two edits), the
// frame's timers keep the focus, blink the code error and show the product summary, and the operating
// mode's presets check, clear or hide the order entry.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace vc {

class TranslatableTexts;

class StartPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartPage(QWidget *parent = nullptr);

    // Its translatable controls: the labels, the code panels and "Enkel configureren".
    void registerTexts(TranslatableTexts &texts);

    QLabel *Panel32 = nullptr;       // the page's heading: what the operator does here
    QLabel *Label2 = nullptr;        // order number prompt
    QLineEdit *OrderNr = nullptr;
    QPushButton *BitBtn8 = nullptr;  // "OK": order lookup
    QLabel *Label1 = nullptr;        // configuration code prompt
    QLineEdit *ConfigCode = nullptr; // upper case
    QPushButton *Start = nullptr;    // "OK": code intake
    QCheckBox *CheckBox1 = nullptr;  // "Auto"
    QCheckBox *EnkelConfig = nullptr;
    QLabel *Label3 = nullptr;        // "TO nummer"
    QLineEdit *TONummer = nullptr;   // upper case
    QCheckBox *TOAuto = nullptr;     // "Auto"
    // Takes the focus while a result window is up, so a scan typed meanwhile lands nowhere.
    QPushButton *NeutralButton = nullptr;

    QWidget *CONFIGPANEL = nullptr;  // the product summary
    QLabel *PanelToestel = nullptr;
    QLabel *PanelMode = nullptr;
    QLabel *PanelBed = nullptr;
    QLabel *PanelGeenBed = nullptr;
    QLabel *PanelRuimteSensor = nullptr;
    QLabel *PanelGeenRuimteSensor = nullptr;
    QLabel *PanelWaterTempSensor = nullptr;
    QLabel *PanelGeenWaterTempSensor = nullptr;
    QLabel *CodeErrorPanel = nullptr; // "ERROR code bestaat niet ", hidden until a code is refused

    // Mode 12: no order entry at all.
    void hideOrderEntry();
};

} // namespace vc

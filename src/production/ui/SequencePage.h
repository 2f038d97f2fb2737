#pragma once
// A family's sequence page inside the production window: its own page control with one page per step
// ("Stap 1" ...), the instructions, the operator's buttons, the programming's task panels, the knob values,
// the sensor instruction and the record and label panels. It shows a SequenceView and reports the buttons;
// the sequence (ProductionSequence) decides everything.

#include "production/sequence/ProductionSequence.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <array>

namespace vc {

struct FamilyPageHost;

class SequencePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDvSteps = 11;

    // The DV page's builder for the production window's family pages.
    static void buildDv(FamilyPageHost &host);

    explicit SequencePage(QWidget *parent = nullptr);

    QTabWidget *PCDV = nullptr;
    // Per step (index = step - 1): the instruction panel and the "OK ga verder" of the page (nullptr on
    // step 11, which has none).
    std::array<QLabel *, kDvSteps> instruction{};
    std::array<QPushButton *, kDvSteps> goOn{};
    QPushButton *BitBtn6 = nullptr;  // "JA", step 4
    QPushButton *BitBtn12 = nullptr; // "NEE", step 4
    QPushButton *DVSTOPFANS = nullptr;
    QPushButton *BitBtn10 = nullptr; // "JA", step 6
    QPushButton *BitBtn11 = nullptr; // "NEE", step 6
    QPushButton *DVSTARTFANS = nullptr;
    std::array<QLabel *, 2> question{}; // the fan questions of steps 4 and 6
    std::array<QLabel *, kDvSteps> countdown{};
    std::array<QLabel *, 5> tasks{};
    QLabel *TODV = nullptr;
    QLabel *infLamp = nullptr;
    QPushButton *StartDVSequence = nullptr;
    QLabel *Gevraagd = nullptr; // "Gevraagd : " with the requested mode
    QLabel *Gemeten = nullptr;  // "Gemeten : " with the measured mode
    QLabel *requestedValue = nullptr;
    QLabel *measuredValue = nullptr;
    QPushButton *SetModeButtonCorrect = nullptr;
    QPushButton *SetSensorList = nullptr;
    QPushButton *unplugButton = nullptr; // "Koppel de PC verbinding los"
    QLabel *recordPanel = nullptr;       // "Wegschrijven gegevens naar de PC"
    QLabel *labelPanel = nullptr;        // "Afdrukken Label "
    QPlainTextEdit *recordMemo = nullptr;
    QLabel *productCode = nullptr;
    QLabel *productSerial = nullptr;
    QPushButton *BitBtn18 = nullptr; // final "START"

    // Shows the sequence's state: the step's page, colours, texts and which buttons work.
    void showView(const SequenceView &view);
    // The last record's text in the record memo.
    void showRecord(const QString &text);

Q_SIGNALS:
    void pressed(vc::ProductionSequence::Press button);
};

} // namespace vc

/*
 * Builds one tab per production step in a single constructor loop, then keeps those tabs in line
 * with a SequenceView. Widgets sit in arrays indexed by step minus 1, or in named members filled
 * in by the step that has them, and showView relies on them all existing. Clicks travel the other
 * way: the wired buttons emit pressed with a Press value and change nothing on the page
 * themselves. buildDv places the page in its host and registers its translatable texts and its
 * lamp.
 */
#include "production/ui/SequencePage.h"

#include "common/NumberFormat.h"
#include "production/core/LanguageFile.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/Panels.h"
#include "production/ui/TProductie.h"
#include "production/ui/TranslatableWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vc {

namespace {

// Maps the view's colours to the panel palette. White and anything not listed come out white, so a
// new FieldColour needs its own case here to be visible.
QColor colourOf(FieldColour c)
{
    switch (c) {
    case FieldColour::Lime: return panels::lime;
    case FieldColour::Red: return panels::red;
    case FieldColour::Yellow: return panels::yellow;
    default: return panels::white;
    }
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    return b;
}

// The instruction of each step as designed; the language file replaces them at start-up.
const char *const kInstructions[SequencePage::kDvSteps] = {
    "Monteer de controller in de Duvan en sluit de 3 polige kabel op de blok aan",
    "Zet de roterende keuze knop op STAND 0",
    "Sluit eerst de voeding +24V aan en dan de PC aansluiting",
    "Draaien er ventilatoren ?",
    "Zet de roterende keuze knop op STAND 1",
    "Draaien de ventilatoren?",
    "Zet de roterende keuze knop op STAND 0",
    "Volg de taken ",
    "Draai met een shroevendraaier aan de mode knop",
    "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : ",
    "De PC zal een aantal taken uitvoeren",
};

// The "OK ga verder" of each page; the caption of step 2's is its instruction.
const char *const kGoOnNames[SequencePage::kDvSteps] = {
    "DVS1GAVERDER", "DVS3GAVERDER", "DVS2GAVERDER", "DVS5GAVERDER", "BitBtn16", "DVS7GAVERDER",
    "BitBtn17",     "DVS4GAVERDER", "DVS6GAVERDER", "DVS8GAVERDER", nullptr,
};

// Same order as the tasks of SequenceView: showView colours panel t from tasks[t], so moving a
// line here would light up the wrong task.
const char *const kTasks[5] = {
    "1 : aanzetten spanning (PC opdracht)",
    "2 : Druk op de min knop tot de 3 leds aan gaan en terug uit gaan  (OPERATOR opdracht)",
    "3 : eeprom instellingen doen (PC opdracht)",
    "4 : nakijken eeprom (PC opdracht)",
    "5 : Nakijken Firmware versie (PC opdracht)",
};

} // namespace

// The host page must not have a layout yet, as Qt refuses to install a second one. The new page is
// a child of host.page and is deleted with it.
void SequencePage::buildDv(FamilyPageHost &host)
{
    auto *layout = new QVBoxLayout(host.page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new SequencePage(host.page);
    layout->addWidget(page);
    for (int i = 0; i < kDvSteps; ++i) {
        addTranslatable(host.texts, page->instruction[size_t(i)]);
        // Indexes 4 and 6 are the buttons of steps 5 and 7, whose captions are not registered
        // here. The null test covers step 11, which has no such button.
        if (i != 4 && i != 6 && page->goOn[size_t(i)])
            addTranslatable(host.texts, page->goOn[size_t(i)]);
    }
    addTranslatable(host.texts, page->StartDVSequence);
    host.frame.addInfLamp(page->infLamp);
}

// Each pass makes the parts common to all steps, then the step's own widgets, then the go-on
// button. The order matters because the vertical layout stacks widgets as they are added. The
// widgets are parented to their tab page, so Qt deletes them with it and the member pointers own
// nothing.
SequencePage::SequencePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DVSequencePage"));
    PCDV = new QTabWidget(this);
    PCDV->setObjectName(QStringLiteral("PCDV"));
    QFont big = font();
    big.setPointSize(big.pointSize() + 4);

    for (int i = 0; i < kDvSteps; ++i) {
        const int step = i + 1;
        auto *page = new QWidget(PCDV);
        page->setObjectName(QStringLiteral("DVStap%1").arg(step));
        auto *v = new QVBoxLayout(page);
        QLabel *text = panels::make(QStringLiteral("DVS%1Text").arg(step), QString::fromUtf8(kInstructions[i]), page);
        text->setFont(big);
        panels::paint(text, panels::white);
        instruction[size_t(i)] = text;
        v->addWidget(text);
        // Made for every step because showView writes to all eleven. It is placed in the layout
        // later, since four steps put it in a spot of their own.
        QLabel *left = new QLabel(page);
        left->setObjectName(QStringLiteral("DVS%1Countdown").arg(step));
        countdown[size_t(i)] = left;
        // A null name means no button, and goOn stays null there. For step 2, i is 1, so the
        // caption is the same kInstructions[1] that the panel above shows.
        if (kGoOnNames[i])
            goOn[size_t(i)] = button(QString::fromLatin1(kGoOnNames[i]),
                                     step == 2 ? QString::fromUtf8(kInstructions[1]) : QStringLiteral("OK ga verder"), page);

        if (step == 1) {
            auto *row = new QHBoxLayout;
            row->addWidget(panels::make(QStringLiteral("DVProductCode"), QStringLiteral("OMXC.001"), page));
            row->addWidget(panels::make(QStringLiteral("DVPartNumber"), QString(), page));
            v->addLayout(row);
        } else if (step == 4 || step == 6) {
            // Steps 4 and 6 share this branch, and stopCheck picks the names and members. For step
            // 6 it is false, so the question goes to index 1 and the answers to BitBtn10 and
            // BitBtn11.
            const bool stopCheck = step == 4;
            QLabel *q = panels::make(stopCheck ? QStringLiteral("DVS4Question") : QStringLiteral("DVS6Question"),
                                     QString::fromUtf8(kInstructions[i]), page);
            panels::paint(q, panels::white);
            question[stopCheck ? 0 : 1] = q;
            QPushButton *yes = button(stopCheck ? QStringLiteral("BitBtn6") : QStringLiteral("BitBtn10"),
                                      QStringLiteral("JA"), page);
            QPushButton *no = button(stopCheck ? QStringLiteral("BitBtn12") : QStringLiteral("BitBtn11"),
                                     QStringLiteral("NEE"), page);
            QPushButton *check = button(stopCheck ? QStringLiteral("DVSTOPFANS") : QStringLiteral("DVSTARTFANS"),
                                        stopCheck ? QStringLiteral("DVSTOPFANS") : QStringLiteral("DVSTARTFANS"), page);
            (stopCheck ? BitBtn6 : BitBtn10) = yes;
            (stopCheck ? BitBtn12 : BitBtn11) = no;
            (stopCheck ? DVSTOPFANS : DVSTARTFANS) = check;
            // Both fan steps emit the same Yes and No, and the signal carries no step number, so
            // the receiver has to know which step is running.
            connect(yes, &QPushButton::clicked, this, [this] { Q_EMIT pressed(ProductionSequence::Press::Yes); });
            connect(no, &QPushButton::clicked, this, [this] { Q_EMIT pressed(ProductionSequence::Press::No); });
            auto *row = new QHBoxLayout;
            row->addWidget(yes);
            row->addWidget(no);
            row->addWidget(check);
            v->addWidget(q);
            v->addLayout(row);
            v->addWidget(left);
        } else if (step == 8) {
            for (int t = 0; t < 5; ++t) {
                tasks[size_t(t)] = panels::make(QStringLiteral("DVTask%1").arg(t + 1), QString::fromUtf8(kTasks[t]), page);
                tasks[size_t(t)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                panels::paint(tasks[size_t(t)], panels::white);
                v->addWidget(tasks[size_t(t)]);
            }
            auto *row = new QHBoxLayout;
            TODV = panels::make(QStringLiteral("TODV"), QStringLiteral("TO NR : "), page);
            // Hidden until a view sets toPanelVisible; the explicit hide keeps it hidden when the
            // page itself is shown.
            TODV->hide();
            infLamp = panels::make(QStringLiteral("DVInfLamp"), QStringLiteral("INF"), page);
            infLamp->setFixedWidth(48);
            StartDVSequence = button(QStringLiteral("StartDVSequence"), QStringLiteral("START"), page);
            connect(StartDVSequence, &QPushButton::clicked, this,
                    [this] { Q_EMIT pressed(ProductionSequence::Press::Start); });
            row->addWidget(StartDVSequence);
            row->addWidget(left, 1);
            row->addWidget(TODV);
            row->addWidget(infLamp);
            v->addLayout(row);
        } else if (step == 9) {
            auto *grid = new QGridLayout;
            Gevraagd = panels::make(QStringLiteral("DVGevraagd"), QStringLiteral("Gevraagd : "), page);
            Gemeten = panels::make(QStringLiteral("DVGemeten"), QStringLiteral("Gemeten : "), page);
            requestedValue = panels::make(QStringLiteral("DVRequestedMode"), QString(), page);
            measuredValue = panels::make(QStringLiteral("DVMeasuredMode"), QString(), page);
            for (QLabel *l : {Gevraagd, Gemeten, requestedValue, measuredValue}) {
                l->setFont(big);
                panels::paint(l, panels::white);
            }
            grid->addWidget(Gevraagd, 0, 0);
            grid->addWidget(requestedValue, 0, 1);
            grid->addWidget(Gemeten, 1, 0);
            grid->addWidget(measuredValue, 1, 1);
            v->addLayout(grid);
            SetModeButtonCorrect = button(QStringLiteral("SetModeButtonCorrect"), QStringLiteral("SetModeButtonCorrect"), page);
            connect(SetModeButtonCorrect, &QPushButton::clicked, this,
                    [this] { Q_EMIT pressed(ProductionSequence::Press::KnobCheck); });
            v->addWidget(SetModeButtonCorrect);
            v->addWidget(left);
        } else if (step == 10) {
            SetSensorList = button(QStringLiteral("SetSensorList"), QStringLiteral("SetSensorList"), page);
            unplugButton = button(QStringLiteral("DVUnplug"), QStringLiteral("Koppel de PC verbinding los"), page);
            auto *row = new QHBoxLayout;
            row->addWidget(SetSensorList);
            row->addWidget(unplugButton);
            v->addLayout(row);
        } else if (step == 11) {
            auto *row = new QHBoxLayout;
            recordPanel = panels::make(QStringLiteral("DVRecordPanel"), QStringLiteral("Wegschrijven gegevens naar de PC"), page);
            labelPanel = panels::make(QStringLiteral("DVLabelPanel"), QStringLiteral("Afdrukken Label "), page);
            panels::paint(recordPanel, panels::white);
            panels::paint(labelPanel, panels::white);
            row->addWidget(recordPanel);
            row->addWidget(labelPanel);
            v->addLayout(row);
            auto *grid = new QGridLayout;
            grid->addWidget(new QLabel(QStringLiteral("Product code : "), page), 0, 0);
            productCode = new QLabel(page);
            productCode->setObjectName(QStringLiteral("DVProductCodeValue"));
            grid->addWidget(productCode, 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Product snr : "), page), 1, 0);
            productSerial = new QLabel(page);
            productSerial->setObjectName(QStringLiteral("DVProductSerialValue"));
            grid->addWidget(productSerial, 1, 1);
            v->addLayout(grid);
            recordMemo = new QPlainTextEdit(page);
            recordMemo->setObjectName(QStringLiteral("DVRecordMemo"));
            recordMemo->setReadOnly(true);
            v->addWidget(recordMemo, 1);
            BitBtn18 = button(QStringLiteral("BitBtn18"), QStringLiteral("START"), page);
            v->addWidget(BitBtn18);
        }
        // The go-on buttons emit the same GoOn whatever their step. Adding the button here, after
        // the branches, puts it below the step's own widgets.
        if (QPushButton *ok = goOn[size_t(i)]) {
            connect(ok, &QPushButton::clicked, this, [this] { Q_EMIT pressed(ProductionSequence::Press::GoOn); });
            v->addWidget(ok);
        }
        // Steps 4, 6, 8 and 9 have already placed their countdown above the button. A new step
        // that does the same must be added to this test, and a step that does not must pass it, or
        // its label stays outside the layout.
        if (step != 4 && step != 6 && step != 8 && step != 9)
            v->addWidget(left);
        v->addStretch(1);
        PCDV->addTab(page, QStringLiteral("Stap %1").arg(step));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PCDV);
}

void SequencePage::showView(const SequenceView &v)
{
    // A step of 1 to 11 selects its tab, even when the operator has clicked another one: step 9
    // gives index 8. Step 0 with a result returns to the first tab, and step 0 without one leaves
    // the current tab alone.
    if (v.step >= 1 && v.step <= kDvSteps)
        PCDV->setCurrentIndex(v.step - 1);
    else if (v.step == 0 && v.result != SequenceView::Result::None)
        PCDV->setCurrentIndex(0);
    // At step 0 this is -1, which matches no index, so every countdown is cleared. At step 8 it is
    // 7 and only that label gets text.
    const int page = v.step - 1;
    for (int i = 0; i < kDvSteps; ++i)
        countdown[size_t(i)]->setText(i == page ? v.countdown : QString());
    // The view has one question colour for several steps, so it goes only to the question of the
    // running step. The other fan question keeps the colour it last had.
    if (v.step == 4 || v.step == 6)
        panels::paint(question[v.step == 4 ? 0 : 1], colourOf(v.question));
    for (int t = 0; t < 5; ++t)
        panels::paint(tasks[size_t(t)], colourOf(v.tasks[size_t(t)]));
    // Index 7 is step 8, the only go-on button that showView switches on and off.
    goOn[7]->setEnabled(v.goOnEnabled);
    StartDVSequence->setEnabled(v.startEnabled);
    TODV->setVisible(v.toPanelVisible);
    TODV->setText(v.toPanelText);
    // Step 9 uses the same question colour for this caption. On other steps it goes back to white,
    // so a fan answer cannot colour it.
    panels::paint(Gevraagd, colourOf(v.step == 9 ? v.question : FieldColour::White));
    requestedValue->setText(v.knobRequested);
    measuredValue->setText(v.knobMeasured);
    panels::paint(requestedValue, colourOf(v.knobRequestedColour));
    panels::paint(measuredValue, colourOf(v.knobMeasuredColour));
    // An empty text leaves the instruction as it is, which keeps the designed or translated
    // wording until the view supplies one. Once replaced, the earlier wording is not restored
    // here.
    if (!v.sensorText.isEmpty())
        instruction[9]->setText(v.sensorText);
    panels::paint(recordPanel, colourOf(v.recordPanel));
    panels::paint(labelPanel, colourOf(v.labelPanel));
    productCode->setText(v.productCode);
    productSerial->setText(v.productSerial);
}

// Replaces the whole memo. showView does not touch it, so refreshing the view leaves the record on
// screen.
void SequencePage::showRecord(const QString &text)
{
    recordMemo->setPlainText(text);
}

} // namespace vc

/*
 * Lays out the entry of order number, configuration code and TO number above an error panel and a
 * configuration summary. The constructor creates the widgets first and arranges them last; the
 * error panel and the summary start hidden, and nothing here shows them. The two other methods
 * work on the widgets it made: registerTexts hands the fixed captions to the language texts, and
 * hideOrderEntry reduces the page to the configuration code part.
 */
#include "production/ui/StartPage.h"

#include "common/Named.h"
#include "production/core/LanguageFile.h"
#include "production/ui/Panels.h"
#include "production/ui/TranslatableWidgets.h"

#include <QFont>
#include <QValidator>
#include <QGridLayout>
#include <QVBoxLayout>

namespace vc {

namespace {

// Codes, order and TO numbers are upper case whatever the scanner or keyboard sends.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Works by rewriting the text in place, since Qt passes the input by reference: "mxc.dv22"
    // becomes "MXC.DV22". It rejects nothing. Returning Acceptable every time means the line edit
    // never holds back its returnPressed or editingFinished signal because of the content.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

StartPage::StartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet1"));
    QFont big = font();
    big.setPointSize(big.pointSize() + 6);

    Panel32 = panels::make(QStringLiteral("Panel32"), QStringLiteral("Nieuw product"), this);
    Panel32->setFont(big);
    Panel32->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Scan het productie ordernummer"), this);
    OrderNr = named(new QLineEdit(this), QStringLiteral("OrderNr"));
    OrderNr->setFont(big);
    BitBtn8 = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("BitBtn8"));
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Configuratie code"), this);
    ConfigCode = named(new QLineEdit(this), QStringLiteral("ConfigCode"));
    ConfigCode->setFont(big);
    // Parented to the line edit because setValidator does not take ownership; this way the
    // validator is deleted with its field.
    ConfigCode->setValidator(new UpperCaseValidator(ConfigCode));
    ConfigCode->setPlaceholderText(QStringLiteral("MXC.DV22"));
    Start = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Start"));
    CheckBox1 = named(new QCheckBox(QStringLiteral("Auto"), this), QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    EnkelConfig = named(new QCheckBox(QStringLiteral("Enkel configureren"), this), QStringLiteral("EnkelConfig"));
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("TO nummer"), this);
    TONummer = named(new QLineEdit(this), QStringLiteral("TONummer"));
    TONummer->setValidator(new UpperCaseValidator(TONummer));
    TOAuto = named(new QCheckBox(QStringLiteral("Auto"), this), QStringLiteral("TOAuto"));
    TOAuto->setChecked(true);
    NeutralButton = named(new QPushButton(this), QStringLiteral("NeutralButton"));
    NeutralButton->setFlat(true);
    NeutralButton->setFixedSize(16, 16);

    // The summary panels are children of this widget, so hiding or showing it acts on the whole
    // summary at once.
    CONFIGPANEL = named(new QWidget(this), QStringLiteral("CONFIGPANEL"));
    PanelToestel = panels::make(QStringLiteral("PanelToestel"), QString(), CONFIGPANEL);
    PanelToestel->setFont(big);
    PanelMode = panels::make(QStringLiteral("PanelMode"), QString(), CONFIGPANEL);
    PanelBed = panels::make(QStringLiteral("PanelBed"), QStringLiteral("Bediening"), CONFIGPANEL);
    PanelGeenBed = panels::make(QStringLiteral("PanelGeenBed"), QStringLiteral("Geen Bediening"), CONFIGPANEL);
    PanelRuimteSensor = panels::make(QStringLiteral("PanelRuimteSensor"), QStringLiteral("Ruimte T sensor"), CONFIGPANEL);
    PanelGeenRuimteSensor =
        panels::make(QStringLiteral("PanelGeenRuimteSensor"), QStringLiteral("Geen Ruimte T sensor"), CONFIGPANEL);
    PanelWaterTempSensor =
        panels::make(QStringLiteral("PanelWaterTempSensor"), QStringLiteral("Water T sensor"), CONFIGPANEL);
    PanelGeenWaterTempSensor =
        panels::make(QStringLiteral("PanelGeenWaterTempSensor"), QStringLiteral("Geen Water T sensor"), CONFIGPANEL);
    for (QLabel *p : {PanelToestel, PanelMode, PanelBed, PanelGeenBed, PanelRuimteSensor, PanelGeenRuimteSensor,
                      PanelWaterTempSensor, PanelGeenWaterTempSensor})
        panels::paint(p, panels::white);
    auto *summary = new QGridLayout(CONFIGPANEL);
    summary->addWidget(PanelToestel, 0, 0, 1, 2);
    summary->addWidget(PanelMode, 1, 0, 1, 2);
    summary->addWidget(PanelBed, 2, 0);
    summary->addWidget(PanelGeenBed, 2, 1);
    summary->addWidget(PanelRuimteSensor, 3, 0);
    summary->addWidget(PanelGeenRuimteSensor, 3, 1);
    summary->addWidget(PanelWaterTempSensor, 4, 0);
    summary->addWidget(PanelGeenWaterTempSensor, 4, 1);
    // An explicit hide outlasts the parent being shown, so the summary stays away until something
    // shows it.
    CONFIGPANEL->hide();

    CodeErrorPanel = panels::make(QStringLiteral("CodeErrorPanel"), QStringLiteral("ERROR code bestaat niet "), this);
    CodeErrorPanel->setFont(big);
    panels::paint(CodeErrorPanel, panels::red);
    CodeErrorPanel->hide();

    // Three columns: field, button, check box. A label spans all three with its field in the row
    // below, so Label2 in row 0 belongs to OrderNr in row 1. The TO row has no OK button, and
    // NeutralButton takes that middle cell.
    auto *grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0, 1, 3);
    grid->addWidget(OrderNr, 1, 0);
    grid->addWidget(BitBtn8, 1, 1);
    grid->addWidget(CheckBox1, 1, 2);
    grid->addWidget(Label1, 2, 0, 1, 3);
    grid->addWidget(ConfigCode, 3, 0);
    grid->addWidget(Start, 3, 1);
    grid->addWidget(EnkelConfig, 3, 2);
    grid->addWidget(Label3, 4, 0, 1, 3);
    grid->addWidget(TONummer, 5, 0);
    grid->addWidget(TOAuto, 5, 2);
    grid->addWidget(NeutralButton, 5, 1, Qt::AlignCenter);
    // Extra width goes to the entry fields, so the buttons and check boxes keep to the right.
    grid->setColumnStretch(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel32);
    layout->addLayout(grid);
    layout->addWidget(CodeErrorPanel);
    layout->addWidget(CONFIGPANEL);
    layout->addStretch(1);
}

void StartPage::registerTexts(TranslatableTexts &texts)
{
    // PanelToestel and PanelMode are not in the list; they start without a caption. The list type
    // is spelled out because the pointers have different classes and a common type could not be
    // deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{Panel32, Label1, Label2, Label3, EnkelConfig, PanelBed, PanelGeenBed,
                                                       PanelRuimteSensor, PanelGeenRuimteSensor, PanelWaterTempSensor,
                                                       PanelGeenWaterTempSensor, CodeErrorPanel})
        addTranslatable(texts, w);
}

void StartPage::hideOrderEntry()
{
    // Of the entry grid this leaves Label1, ConfigCode, Start and NeutralButton. The hidden fields
    // still exist and keep their text and check marks, and nothing here shows them again.
    for (QWidget *w : std::initializer_list<QWidget *>{TONummer, OrderNr, Label2, Label3, BitBtn8, CheckBox1,
                                                       EnkelConfig, TOAuto})
        w->hide();
}

} // namespace vc

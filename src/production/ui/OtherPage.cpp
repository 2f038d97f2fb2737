/*
 * Turns clicks on the code page into choices on m_generator and shows the generator's state on the
 * widgets. Each choice handler makes its choice and then calls refresh(), which sets captions,
 * list items, enabled flags and colours from state(). No choice is kept in the widgets, apart from
 * the current row that a list click leaves for its handler to read. The constructor ends with
 * refresh(), so every widget that function touches has to exist by then.
 */
#include "production/ui/OtherPage.h"

#include "production/ui/Panels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vc {

namespace {

// White leaves the switch and shares the last return, which also covers a value outside the enum.
QColor shade(PanelShade s)
{
    switch (s) {
    case PanelShade::Lime: return panels::lime;
    case PanelShade::Red: return panels::red;
    case PanelShade::White: break;
    }
    return panels::white;
}

// Refills the list only when its texts differ from items. clear() drops the current row and
// refresh() runs after every click, so an unconditional refill would take away the highlight of
// the row just clicked.
void setItems(QListWidget *list, const QStringList &items)
{
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    if (shown == items)
        return;
    list->clear();
    list->addItems(items);
}

} // namespace

OtherPage::OtherPage(const CodeTables &tables, QWidget *parent) : QWidget(parent), m_generator(tables)
{
    setObjectName(QStringLiteral("TabSheet7"));

    auto *buttons = new QHBoxLayout;
    for (int family = kFirstCodeFamily; family <= kLastCodeFamily; ++family) {
        auto *b = new QPushButton(QLatin1StringView(familyByIndex(family)->displayName), this);
        b->setObjectName(QStringLiteral("BitBtn%1").arg(family));
        // family is captured by value because the loop goes on changing it.
        connect(b, &QPushButton::clicked, this, [this, family] { BitBtnFamilyClick(family); });
        // The array starts at kFirstCodeFamily, so that family lands in slot 0. It has five slots,
        // and a wider family range needs a larger array.
        familyButtons[size_t(family - kFirstCodeFamily)] = b;
        buttons->addWidget(b);
    }

    Toestel = panels::make(QStringLiteral("Toestel"), QString(), this);
    Toestel->setProperty("Tag", 0);
    Bed = panels::make(QStringLiteral("Bed"), QStringLiteral("Bediening"), this);
    GeenBed = panels::make(QStringLiteral("GeenBed"), QStringLiteral("Geen Bediening"), this);
    panels::onClick(Bed, [this] { BedClick(); });
    panels::onClick(GeenBed, [this] { GeenBedClick(); });
    CodeLabel = panels::make(QStringLiteral("CodeLabel"), QStringLiteral("Code : "), this);
    // The code's caption shares the "Geen Bediening" handler, as the window was designed.
    panels::onClick(CodeLabel, [this] { GeenBedClick(); });
    ModeListBox = new QListWidget(this);
    ModeListBox->setObjectName(QStringLiteral("ModeListBox"));
    // itemClicked comes from the mouse only, so moving through the list with the arrow keys
    // chooses nothing.
    connect(ModeListBox, &QListWidget::itemClicked, this, [this] { ModeListBoxClick(); });
    SubmodeListBox = new QListWidget(this);
    SubmodeListBox->setObjectName(QStringLiteral("SubmodeListBox"));
    connect(SubmodeListBox, &QListWidget::itemClicked, this, [this] { SubmodeListBoxClick(); });
    GeneratedCode = panels::make(QStringLiteral("GeneratedCode"), QString(), this);
    QFont big = GeneratedCode->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    GeneratedCode->setFont(big);
    BitBtn30 = new QPushButton(QStringLiteral("Statistiek"), this);
    BitBtn30->setObjectName(QStringLiteral("BitBtn30"));
    connect(BitBtn30, &QPushButton::clicked, this, &OtherPage::statisticsRequested);

    auto *grid = new QGridLayout;
    grid->addLayout(buttons, 0, 0, 1, 2);
    grid->addWidget(Toestel, 1, 0, 1, 2);
    grid->addWidget(Bed, 2, 0);
    grid->addWidget(GeenBed, 2, 1);
    grid->addWidget(ModeListBox, 3, 0);
    grid->addWidget(SubmodeListBox, 3, 1);
    grid->addWidget(CodeLabel, 4, 0);
    grid->addWidget(GeneratedCode, 4, 1);
    auto *layout = new QVBoxLayout(this);
    // The stretch of 1 gives spare height to the grid, and the button below keeps its own.
    layout->addLayout(grid, 1);
    layout->addWidget(BitBtn30, 0, Qt::AlignLeft);
    refresh();
}

void OtherPage::BitBtnFamilyClick(int familyIndex)
{
    m_generator.chooseFamily(familyIndex);
    refresh();
}

void OtherPage::BedClick()
{
    m_generator.chooseControlPanel(true);
    refresh();
}

void OtherPage::GeenBedClick()
{
    m_generator.chooseControlPanel(false);
    refresh();
}

void OtherPage::ModeListBoxClick()
{
    // Without a current row, as after a refill, no choice is made and the page is only shown
    // again. The item's text is what identifies the mode to the generator.
    if (const QListWidgetItem *item = ModeListBox->currentItem())
        m_generator.chooseMode(item->text());
    refresh();
}

void OtherPage::SubmodeListBoxClick()
{
    if (const QListWidgetItem *item = SubmodeListBox->currentItem())
        m_generator.chooseSubmode(item->text());
    refresh();
}

void OtherPage::refresh()
{
    const CodeGenerator::State &s = m_generator.state();
    Toestel->setText(s.familyCaption);
    Toestel->setProperty("Tag", s.familyIndex);
    // Disabling also blocks the click, since the filter behind panels::onClick ignores a disabled
    // panel.
    Bed->setEnabled(s.controlPanelChoice);
    GeenBed->setEnabled(s.controlPanelChoice);
    panels::paint(Bed, shade(s.bedShade));
    panels::paint(GeenBed, shade(s.geenBedShade));
    // Runs also from a click in this same list, whose items may be deleted here, so a handler must
    // not use its item after refresh().
    setItems(ModeListBox, s.modeItems);
    setItems(SubmodeListBox, s.submodeItems);
    GeneratedCode->setText(s.generatedCode);
    panels::paint(GeneratedCode, shade(s.generatedShade));
}

} // namespace vc

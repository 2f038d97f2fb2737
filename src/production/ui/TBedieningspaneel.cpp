/*
 * Lays out the mounting steps as a row of drawn pictures over captions, and leaves showing, hiding
 * and answering to a PromptWindow made in the constructor. A prompt's family code and part number
 * arrive through the aboutToShow callback and go to showFamily, which picks the curly cord's
 * picture and fills the part number panel. The hidden callback sends an empty pair the same way,
 * so nothing of one product is left for the next. The button and the close request both go to that
 * PromptWindow, which holds the open prompt.
 */
#include "production/ui/TBedieningspaneel.h"

#include "production/sequence/OrderIntake.h"
#include "production/ui/Panels.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QGridLayout>
#include <QVBoxLayout>

namespace vc {

namespace {

// A picture that shrinks with the window, keeping its proportions: four pictures at full size are wider than
// the smallest screen the line runs on, and a window that cannot be made as small as the screen is never
// really maximised.
class Picture final : public QLabel
{
public:
    // The full-size pixmap is kept in m_full and each resize scales from it. Scaling the label's
    // current pixmap instead would lose detail with every shrink and could not win it back.
    Picture(const QPixmap &full, QWidget *parent) : QLabel(parent), m_full(full)
    {
        setAlignment(Qt::AlignCenter);
        // Preferred lets the layout go below the size hint, down to minimumSizeHint; a fixed
        // policy would hold the window at the full width of the pictures.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setPixmap(m_full);
    }
    // Both hints come from m_full, not from the pixmap now shown. QLabel's own hint follows the
    // current pixmap, so a picture once shrunk would never ask for its old size again.
    QSize sizeHint() const override { return m_full.size(); }
    // A third of 240 by 160 is 80 by 53, so four pictures side by side need 320 pixels instead of
    // 960, spacing aside.
    QSize minimumSizeHint() const override { return m_full.size() / 3; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The largest size of the same proportions that fits the label, never above the original.
        // For a 240 by 160 picture, a label of 120 by 200 gives 120 by 80, and one of 480 by 320
        // gives 480 by 320, cut back to 240 by 160.
        const QSize fit = m_full.size().scaled(size(), Qt::KeepAspectRatio).boundedTo(m_full.size());
        // An empty fit, as in a label without height, keeps the old pixmap. The size comparison
        // spares a smooth rescale when a resize leaves the fit unchanged, and at full size m_full
        // is used as it is.
        if (!fit.isEmpty() && pixmap().size() != fit)
            setPixmap(fit == m_full.size() ? m_full : m_full.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

private:
    QPixmap m_full;
};

QLabel *sketch(const QString &name, const QString &caption, const QColor &tint, QWidget *parent)
{
    auto *l = new Picture(panels::sketch(caption, tint, QSize(240, 160)), parent);
    l->setObjectName(name);
    return l;
}

QLabel *caption(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 4);
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// The same constant names the widget and the presenter given to PromptWindow, and the window is a
// top-level one even when it has a parent.
TBedieningspaneel::TBedieningspaneel(PromptService &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_window(new PromptWindow(prompts, this, OrderIntake::kControlPanelPresenter))
{
    setObjectName(OrderIntake::kControlPanelPresenter);
    setWindowTitle(QStringLiteral("Bedieningspaneel"));

    Heading = new QLabel(OrderIntake::kControlPanelCaption, this);
    Heading->setObjectName(QStringLiteral("Heading"));
    QFont big = Heading->font();
    big.setPointSize(big.pointSize() + 12);
    big.setBold(true);
    Heading->setFont(big);
    Heading->setAlignment(Qt::AlignCenter);

    const QColor board(190, 220, 190);
    Image1 = sketch(QStringLiteral("Image1"), QStringLiteral("stekker"), board, this);
    Image2 = sketch(QStringLiteral("Image2"), QStringLiteral("print in het doosje"), board, this);
    Image3 = sketch(QStringLiteral("Image3"), QStringLiteral("kabel door het ronde gat"), board, this);
    Caption1 = caption(QStringLiteral("Caption1"), QStringLiteral("1) Verbind de stekker"), this);
    Caption2 = caption(QStringLiteral("Caption2"), QStringLiteral("2) Schuif de print in het doosje"), this);
    Caption3 = caption(QStringLiteral("Caption3"), QStringLiteral("3) de kabel moet in het ronde gat"), this);
    Caption4 = caption(QStringLiteral("Caption4"), QStringLiteral("4) krulsnoer monteren"), this);
    ImageSO = sketch(QStringLiteral("ImageSO"), QStringLiteral("krulsnoer Solen"), QColor(255, 220, 170), this);
    ImageDV = sketch(QStringLiteral("ImageDV"), QStringLiteral("krulsnoer Duvan"), QColor(170, 210, 255), this);
    PanelPartNumber = panels::make(QStringLiteral("PanelPartNumber"), QString(), this);
    panels::paint(PanelPartNumber, panels::white);
    PanelPartNumber->setMinimumWidth(240);

    BitBtn1 = new QPushButton(OrderIntake::kControlPanelButton, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(big);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TBedieningspaneel::BitBtn1Click);

    auto *grid = new QGridLayout;
    grid->addWidget(Image1, 0, 0, Qt::AlignCenter);
    grid->addWidget(Image2, 0, 1, Qt::AlignCenter);
    grid->addWidget(Image3, 0, 2, Qt::AlignCenter);
    // Both cords share row 0, column 3. That works because showFamily never has the two visible
    // together; another family picture in this cell must keep to the same rule.
    grid->addWidget(ImageSO, 0, 3, Qt::AlignCenter);
    grid->addWidget(ImageDV, 0, 3, Qt::AlignCenter);
    grid->addWidget(Caption1, 1, 0, Qt::AlignCenter);
    grid->addWidget(Caption2, 1, 1, Qt::AlignCenter);
    grid->addWidget(Caption3, 1, 2, Qt::AlignCenter);
    grid->addWidget(Caption4, 1, 3, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addStretch(1);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(PanelPartNumber, 0, Qt::AlignCenter);
    layout->addWidget(BitBtn1, 0, Qt::AlignCenter);
    // Hides both cords explicitly before the first show; otherwise they would appear with the
    // window, one over the other.
    showFamily(QString(), QString());

    // The prompt's detail is the family code and its reference the part number. A prompt with
    // detail "SO" shows ImageSO and hides ImageDV.
    m_window->aboutToShow = [this](const Prompt &p) { showFamily(p.detail, p.reference); };
    m_window->hidden = [this] { showFamily(QString(), QString()); };
}

// The comparison is exact, including case. Any other code, the empty one included, hides both
// pictures while Caption4 stays.
void TBedieningspaneel::showFamily(const QString &familyCode, const QString &partNumber)
{
    // The fourth step is every family's; only SO and DV have a picture of their curly cord.
    ImageSO->setVisible(familyCode == u"SO");
    ImageDV->setVisible(familyCode == u"DV");
    PanelPartNumber->setText(partNumber);
}

void TBedieningspaneel::BitBtn1Click()
{
    m_window->press();
}

void TBedieningspaneel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A scan or Enter meanwhile goes to the button, never to the Start page's edits behind.
    BitBtn1->setFocus(Qt::OtherFocusReason);
}

// When closeAnswers() returns true the event is ignored and Qt leaves the window up; otherwise
// QWidget's handling lets it close.
void TBedieningspaneel::closeEvent(QCloseEvent *event)
{
    if (m_window->closeAnswers()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace vc

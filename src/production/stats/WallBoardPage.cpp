/*
 * Draws a WallBoardModel as a window of large type: a title, a stale bar, a line for an empty
 * board and a grid of panels, one per group. The constructor builds the fixed labels once; each
 * changed signal of the model then runs rebuild(), which rewrites them and replaces all panels by
 * new ones. Labels carry their kind of type as a dynamic property, which applySizes() turns into
 * pixels after a rebuild and on each resize. The readers at the end find panels and labels by
 * object name, so the names given in rebuild() must stay in step with them.
 */
#include "production/stats/WallBoardPage.h"

#include "production/stats/WallBoard.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vc::stats {

namespace {

// Colours that read from afar on black: no dark red on black, no pale green on white.
const QColor kBackground(0, 0, 0);
const QColor kText(255, 255, 255);
const QColor kDim(170, 170, 170);
const QColor kGood(46, 204, 64);
const QColor kBad(255, 65, 54);
const QColor kStaleBar(255, 220, 0);

// Sets no type size: a caller tags the label with kSizeProperty, and applySizes() skips a label
// without that tag.
QLabel *label(QWidget *parent, const QString &name, const QColor &colour, Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(align | Qt::AlignVCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

void setColour(QLabel *l, const QColor &colour)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
}

// Sizes are parts of the board's height, so the same board reads on a 24" monitor and a 55" screen.
enum class Size { Title, Name, Figure, Caption, Failure };
// The fraction of the window's height a kind of text gets as pixel size. At a height of 1080 a
// Figure is 1080 / 7 = 154 pixels and a Caption 1080 / 34 = 31, before applySizes() shrinks them
// for more rows.
double share(Size s)
{
    switch (s) {
    case Size::Title: return 1.0 / 22;
    case Size::Name: return 1.0 / 16;
    case Size::Figure: return 1.0 / 7;
    case Size::Caption: return 1.0 / 34;
    case Size::Failure: return 1.0 / 34;
    }
    return 1.0 / 30;
}

const char *kSizeProperty = "wallBoardSize";

// Rounded to whole percents, so 97.6 reads "98%"; a group without a yield shows "-". The red or
// green comes from the model's belowTarget(), not from this rounded text.
QString yieldText(const WallBoardGroup &g)
{
    const std::optional<double> y = g.firstPassYield();
    return y ? QLocale::c().toString(*y, 'f', 0) + u'%' : QStringLiteral("-");
}

} // namespace

// The model must not be null: it is reparented and read before the constructor returns.
WallBoardPage::WallBoardPage(WallBoardModel *model, QWidget *parent) : QWidget(parent, Qt::Window), m_model(model)
{
    setObjectName(QStringLiteral("WallBoard"));
    setWindowTitle(QStringLiteral("Wall board"));
    m_model->setParent(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    m_title = label(this, QStringLiteral("WallBoardTitle"), kText);
    m_title->setProperty(kSizeProperty, int(Size::Title));
    m_stale = label(this, QStringLiteral("WallBoardStale"), Qt::black, Qt::AlignHCenter);
    m_stale->setProperty(kSizeProperty, int(Size::Title));
    // A child label paints no background by default, so the yellow set below would not show
    // without this.
    m_stale->setAutoFillBackground(true);
    QPalette stalePal = m_stale->palette();
    stalePal.setColor(QPalette::Window, kStaleBar);
    m_stale->setPalette(stalePal);
    m_stale->hide();
    m_empty = label(this, QStringLiteral("WallBoardEmpty"), kDim, Qt::AlignHCenter);
    m_empty->setProperty(kSizeProperty, int(Size::Name));
    // The panels have a widget of their own, so rebuild() can empty the grid without touching the
    // labels above it.
    m_panels = new QWidget(this);
    m_grid = new QGridLayout(m_panels);
    m_grid->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(m_title);
    layout->addWidget(m_stale);
    layout->addWidget(m_empty);
    layout->addWidget(m_panels, 1);

    connect(m_model, &WallBoardModel::changed, this, &WallBoardPage::rebuild);
    rebuild();
}

WallBoardPage::~WallBoardPage() = default;

// With two monitors, 2 takes screens[1], while 0 or 3 falls back on the primary screen.
void WallBoardPage::showOnScreen(int number)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = number >= 1 && number <= screens.size() ? screens[number - 1] : QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(screen->geometry());
        // The native window does not exist before the first show; then windowHandle() is null and
        // the geometry alone picks the monitor.
        if (QWindow *w = windowHandle())
            w->setScreen(screen);
    }
    showFullScreen();
}

void WallBoardPage::rebuild()
{
    const QList<WallBoardGroup> groups = m_model->groups();
    // Without figures the null time leaves the title at a bare "Today".
    const QDateTime when = m_model->hasFigures() ? m_model->figuresTime() : QDateTime();
    m_title->setText(when.isValid() ? QStringLiteral("Today, %1   %2")
                                          .arg(QLocale::c().toString(when.date(), QStringLiteral("ddd d MMM")),
                                               when.toString(QStringLiteral("HH:mm")))
                                    : QStringLiteral("Today"));
    m_stale->setText(m_model->staleText());
    m_stale->setToolTip(m_model->failure());
    m_stale->setVisible(m_model->isStale());
    m_empty->setText(!m_model->hasFigures() ? QStringLiteral("Waiting for the figures ...")
                                            : QStringLiteral("No results today"));
    m_empty->setVisible(groups.isEmpty());

    // takeAt() only detaches the item, so panel and item are both deleted here, and the panel
    // takes its labels along. Deleting at once keeps old panels out of the lookups by name and out
    // of applySizes().
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Up to three panels side by side; more go on a second row.
    const int columns = std::min<int>(3, std::max<int>(1, int(groups.size())));
    for (int i = 0; i < groups.size(); ++i) {
        const WallBoardGroup &g = groups[i];
        auto *panel = new QWidget(m_panels);
        panel->setObjectName(QStringLiteral("WallBoardPanel%1").arg(i));
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(12, 8, 12, 8);
        grid->setVerticalSpacing(2);
        auto *name = label(panel, QStringLiteral("name"), kText);
        name->setProperty(kSizeProperty, int(Size::Name));
        name->setText(g.name());
        grid->addWidget(name, 0, 0, 1, 4);
        // part is also the value label's object name, by which panelText() finds it. Zero failures
        // are dim, so red under FAIL means at least one.
        const struct
        {
            const char *part;
            const char *caption;
            QString value;
            QColor colour;
        } figures[] = {
            {"passed", "PASS", QString::number(g.passed), kGood},
            {"failed", "FAIL", QString::number(g.failed), g.failed > 0 ? kBad : kDim},
            {"yield", "first pass", yieldText(g), m_model->belowTarget(g) ? kBad : kGood},
            {"perHour", "per hour", QString::number(g.lastHour), kText},
        };
        int column = 0;
        for (const auto &f : figures) {
            auto *value = label(panel, QLatin1String(f.part), f.colour, Qt::AlignHCenter);
            value->setProperty(kSizeProperty, int(Size::Figure));
            value->setText(f.value);
            auto *caption = label(panel, QString::fromLatin1(f.part) + QStringLiteral("Caption"), kDim, Qt::AlignHCenter);
            caption->setProperty(kSizeProperty, int(Size::Caption));
            caption->setText(QLatin1String(f.caption));
            grid->addWidget(value, 1, column);
            grid->addWidget(caption, 2, column);
            ++column;
        }
        QStringList failures;
        // A failure without a config code shows its serial number. All four texts go into one
        // arg() call, so a "%1" inside a cause is not taken for a marker.
        for (const WallBoardFailure &f : g.lastFailures)
            failures << QStringLiteral("%1  %2  %3: %4")
                            .arg(f.at.toString(QStringLiteral("HH:mm")), f.configCode.isEmpty() ? f.serialNumber : f.configCode,
                                 f.step, f.cause);
        auto *list = label(panel, QStringLiteral("failures"), kText);
        list->setProperty(kSizeProperty, int(Size::Failure));
        list->setText(failures.isEmpty() ? QStringLiteral("No failures today")
                                         : QStringLiteral("Last failures:\n") + failures.join(u'\n'));
        list->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(list, 3, 0, 1, 4);
        grid->setRowStretch(4, 1);
        // With five groups there are three columns, and index 4 lands in row 1, column 1.
        m_grid->addWidget(panel, i / columns, i % columns);
    }
    // The new labels still have the default font, and the number of rows may have changed.
    applySizes();
}

// Panel text is divided by the square root of the number of rows. Four panels make (4 + 2) / 3 = 2
// rows, so at a height of 1080 a Figure drops from 154 to 109 pixels; the title and the stale bar
// keep their size.
void WallBoardPage::applySizes()
{
    // Several rows of panels share the height: their type shrinks with them.
    const int rows = std::max(1, (panelCount() + 2) / 3);
    // A lower window counts as 300 high. A Caption then works out at 8 pixels, which the minimum
    // below lifts to 10.
    const int h = std::max(height(), 300);
    for (QLabel *l : findChildren<QLabel *>()) {
        const QVariant v = l->property(kSizeProperty);
        if (!v.isValid())
            continue;
        const Size s = Size(v.toInt());
        const bool inPanel = s != Size::Title;
        const double px = h * share(s) / (inPanel ? std::sqrt(double(rows)) : 1.0);
        QFont f = l->font();
        f.setPixelSize(std::max(10, int(px)));
        f.setBold(s != Size::Caption && s != Size::Failure);
        l->setFont(f);
    }
}

void WallBoardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySizes();
}

void WallBoardPage::keyPressEvent(QKeyEvent *event)
{
    // close() leads to closeEvent(), so Escape sends closed() just as the window's close button
    // does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WallBoardPage::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

// isHidden() and not isVisible(), so the bar's text can be read even when the window itself was
// never shown.
QString WallBoardPage::staleBarText() const { return m_stale->isHidden() ? QString() : m_stale->text(); }

int WallBoardPage::panelCount() const { return m_grid->count(); }

// part is an object name from rebuild(), such as "name", "passed", "yieldCaption" or "failures".
// An unknown group or part gives an empty string.
QString WallBoardPage::panelText(int group, const char *part) const
{
    const QWidget *panel = m_panels->findChild<QWidget *>(QStringLiteral("WallBoardPanel%1").arg(group));
    const QLabel *l = panel ? panel->findChild<QLabel *>(QLatin1String(part)) : nullptr;
    return l ? l->text() : QString();
}

QColor WallBoardPage::yieldColour(int group) const
{
    const QWidget *panel = m_panels->findChild<QWidget *>(QStringLiteral("WallBoardPanel%1").arg(group));
    const QLabel *l = panel ? panel->findChild<QLabel *>(QStringLiteral("yield")) : nullptr;
    return l ? l->palette().color(QPalette::WindowText) : QColor();
}

} // namespace vc::stats

/*
 * Shows inspection results as five charts with a product table under them, all fed by one
 * replaceable source that is read in coroutines. A change of filter ends in reload(), which loads
 * one data set, keeps it in m_data with the filter it was asked for in m_shownFilter, and redraws
 * the charts from it. A click on a bar or point goes through chartClicked() to showProducts(),
 * which asks the source for the products under that kept filter, and a double click on a row opens
 * its record file. Each run takes a stop token before it asks the source and tests it after the
 * wait, before it touches the page, so a stopped run changes nothing. CSV export and chart saving
 * use what is already loaded and do not ask the source.
 */
#include "DashboardPage.h"

#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/WholeFile.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QToolTip>
#include <QUrl>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace vc::stats {

namespace {

// The table lists at most this many products of a bar, newest first.
constexpr int kTableLimit = 500;

const QColor kPassColour(0x3c, 0x9a, 0x4a);
const QColor kFailColour(0xc8, 0x3c, 0x32);
const QColor kLineColour(0x1f, 0x4e, 0x9a);
const QColor kBarColour(0x5b, 0x7f, 0xb8);

// removeAllSeries() deletes the series, but removeAxis() hands the axis back to the caller, so
// each axis has to be deleted here or it would leak on every redraw. Both go because showData()
// builds new ones each time.
void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// The chart takes ownership of the axis. Category i sits at x = i, which is what lets a line drawn
// over the bars share this axis.
QBarCategoryAxis *categoryAxis(QChart *chart, const QStringList &categories)
{
    auto *axis = new QBarCategoryAxis;
    axis->append(categories);
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

// Under many bars there is room for the day of the month only ("dd-MM" -> "dd"); the period is named above
// the charts and the table names the whole date.
QStringList shortDays(const QStringList &days)
{
    // Ten days or fewer keep "dd-MM"; from eleven on, "05-03" becomes "05".
    if (days.size() <= 10)
        return days;
    QStringList out;
    for (const QString &d : days)
        out << d.left(2);
    return out;
}

// The full text of a bar, shown when the pointer rests on it.
void tipOnHover(QBarSet *set, QWidget *view, std::function<QString(int)> text)
{
    // The view is the context object, so the connection ends with the view or with the bar set,
    // whichever goes first. The text function is moved into the handler and outlives the caller,
    // so it must hold copies of its data and no references to locals.
    QObject::connect(set, &QBarSet::hovered, view, [view, text = std::move(text)](bool on, int index) {
        if (on)
            QToolTip::showText(QCursor::pos(), text(index), view);
        else
            QToolTip::hideText();
    });
}

// Makes an axis from zero up to at least max and adds it to the chart, which then owns it; the
// caller still has to attach its series. With whole set the labels are printed as integers.
QValueAxis *valueAxis(QChart *chart, Qt::Alignment side, double max, const QString &title, bool whole)
{
    auto *axis = new QValueAxis;
    // The lower bound keeps the range from collapsing to 0..0 when there is no data: a maximum of
    // 0 gives 0..1 for counts and 0..0.1 otherwise. applyNiceNumbers() may then widen the range to
    // round tick values.
    axis->setRange(0, std::max(max, whole ? 1.0 : 0.1));
    axis->setLabelFormat(whole ? QStringLiteral("%d") : QStringLiteral("%.0f"));
    axis->applyNiceNumbers();
    axis->setTitleText(title);
    chart->addAxis(axis, side);
    return axis;
}

// A fixed 0 to 100 scale on the right, so that a percentage line can lie over bars whose counts
// are read on the left.
QValueAxis *percentAxis(QChart *chart, const QString &title)
{
    auto *axis = new QValueAxis;
    axis->setRange(0, 100);
    axis->setLabelFormat(QStringLiteral("%d%%"));
    axis->setTitleText(title);
    chart->addAxis(axis, Qt::AlignRight);
    return axis;
}

// Draws values[i] at x = i, the middle of bar i on a category axis. The click handlers of the
// lines depend on this: they round the clicked x to get back the index.
QLineSeries *lineOver(QChart *chart, const QString &name, const QList<double> &values, QAbstractAxis *x,
                      QAbstractAxis *y)
{
    auto *line = new QLineSeries;
    line->setName(name);
    QPen pen(kLineColour);
    pen.setWidthF(2.5);
    line->setPen(pen);
    line->setPointsVisible(true);
    for (qsizetype i = 0; i < values.size(); ++i)
        line->append(double(i), values[i]);
    // The series has to be in the chart before its axes are attached; Qt Charts refuses to attach
    // an axis to a series it does not hold.
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    return line;
}

// An empty list gives 0, since max_element() would return end(), which must not be read.
// valueAxis() then puts its own minimum in place of the 0.
template <typename T>
double maxOf(const QList<T> &values)
{
    return values.isEmpty() ? 0.0 : double(*std::max_element(values.begin(), values.end()));
}

// Values go in unchanged and in order, so the index that hovered and clicked report is the index
// in the data lists.
QBarSet *barSet(const QString &name, const QList<int> &values, const QColor &colour)
{
    auto *set = new QBarSet(name);
    set->setColor(colour);
    set->setBorderColor(colour.darker(120));
    for (int v : values)
        set->append(v);
    return set;
}

} // namespace

namespace {

// Draws the chart at size onto a painter whose device is that size. The chart is laid out at that size for
// the drawing and given back its own size after, in the same call: nothing is painted on screen between.
void drawChart(QChart &chart, QPainter &painter, QSizeF size)
{
    const QRectF before = chart.geometry();
    // A new geometry would normally be laid out by a later event. activate() does it at once, so
    // that render() draws the chart at the new size and not with the old positions.
    chart.setGeometry(QRectF(QPointF(0, 0), size));
    if (chart.layout())
        chart.layout()->activate();
    chart.scene()->render(&painter, QRectF(QPointF(0, 0), size), chart.sceneBoundingRect());
    chart.setGeometry(before);
    if (chart.layout())
        chart.layout()->activate();
}

} // namespace

// A "pdf" suffix in any case gives a PDF; any other suffix gives PNG data. On failure it returns
// false and fills *error, which must not be null; on success *error is left alone.
bool writeChartPicture(QChartView &view, const QString &path, QString *error, QSize size)
{
    // A chart on screen is drawn at least as large as the manager sees it; a hidden one (the page not open)
    // at the asked size.
    QChart *chart = view.chart();
    // expandedTo() takes the larger of each side on its own: a view of 800 x 300 with 640 x 400
    // asked gives 800 x 400.
    const QSize drawn = view.isVisible() ? view.size().expandedTo(size) : size;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf") {
        QPdfWriter pdf(path);
        // At 72 dots per inch one device unit is one point, so a page of 800 x 400 points without
        // margins is a device of 800 x 400, the size drawChart() fills. Resolution, page size and
        // margins are set before painting begins because they fix that device.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(drawn), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(chart->title());
        pdf.setCreator(QStringLiteral("Velocon"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            *error = QStringLiteral("Cannot write %1").arg(path);
            return false;
        }
        drawChart(*chart, painter, QSizeF(drawn));
        painter.end();
        // The file is complete only after painter.end(), so its size is looked at here. A missing
        // file also reports size 0 and so counts as a failure.
        if (QFileInfo(path).size() <= 0) {
            *error = QStringLiteral("Cannot write %1").arg(path);
            return false;
        }
        return true;
    }
    // Twice the pixels with a pixel ratio of 2 keeps the layout at the drawn size but makes it
    // sharper: 800 x 400 is saved as 1600 x 800 pixels. The ratio has to be set before the painter
    // is made, as the painter takes its scale from it.
    QImage image(drawn * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so whatever the chart leaves uncovered would show as
    // noise without this fill.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawChart(*chart, painter, QSizeF(drawn));
    // The painter must be finished before the image it paints on is written out.
    painter.end();
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    return true;
}

DashboardPage::DashboardPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Dashboard"));
    // Calls that leave the page go through replaceable functions. Where one is unset, its user
    // copes: no openFile is reported as a failure to open, no chooseFolder counts as no folder
    // chosen, and no today falls back to the current date.
    hooks.openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    hooks.chooseFolder = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Folder of record files to import"));
    };
    hooks.today = [] { return QDate::currentDate(); };

    m_description = new QLabel(QStringLiteral("No results source"), this);
    m_description->setObjectName(QStringLiteral("DashboardSource"));

    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("DashboardPeriod"));
    // The position of an item is cast to Period and back in filterChoice(), setFilterChoice() and
    // periodChanged(), so the order here must stay that of the enum.
    m_period->addItems({QStringLiteral("Today"), QStringLiteral("This week"), QStringLiteral("Last 30 days"),
                        QStringLiteral("Date range")});
    m_period->setCurrentIndex(int(Period::Last30Days));
    // The two dates start out spanning seven days with both ends counted, for example the 4th to
    // the 10th. They stay disabled until "Date range" is chosen, in line with the period preset
    // above.
    m_from = new QDateEdit(QDate::currentDate().addDays(-6), this);
    m_from->setObjectName(QStringLiteral("DashboardFrom"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("DashboardTo"));
    for (QDateEdit *e : {m_from, m_to}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setEnabled(false);
    }
    m_family = new QComboBox(this);
    m_family->setObjectName(QStringLiteral("DashboardFamily"));
    // Item 0 here and in the line box means no restriction. loadChoices() removes only the items
    // after it and falls back to it, so it must stay first.
    m_family->addItem(QStringLiteral("All families and stations"), QString());
    m_line = new QComboBox(this);
    m_line->setObjectName(QStringLiteral("DashboardLine"));
    m_line->addItem(QStringLiteral("All lines"), -1);
    m_outcome = new QComboBox(this);
    m_outcome->setObjectName(QStringLiteral("DashboardOutcome"));
    m_outcome->addItem(QStringLiteral("PASS and FAIL"), int(ResultFilter::Outcome::All));
    m_outcome->addItem(QStringLiteral("PASS"), int(ResultFilter::Outcome::Passed));
    m_outcome->addItem(QStringLiteral("FAIL"), int(ResultFilter::Outcome::Failed));

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("DashboardRefresh"));
    m_exportCsv = new QPushButton(QStringLiteral("Export CSV..."), this);
    m_exportCsv->setObjectName(QStringLiteral("DashboardExportCsv"));
    m_saveChart = new QPushButton(QStringLiteral("Save chart..."), this);
    m_saveChart->setObjectName(QStringLiteral("DashboardSaveChart"));
    auto *chartMenu = new QMenu(m_saveChart);
    // Each action captures its chart by value, since the loop variable is gone by the time the
    // menu is used.
    for (Chart c : kCharts)
        chartMenu->addAction(chartTitle(c), this, [this, c] { saveChart(c); });
    m_saveChart->setMenu(chartMenu);
    m_import = new QPushButton(QStringLiteral("Import record files..."), this);
    m_import->setObjectName(QStringLiteral("DashboardImport"));
    // Stays hidden until setSource() gets a source that can import.
    m_import->hide();

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Period"), this));
    filters->addWidget(m_period);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("to"), this));
    filters->addWidget(m_to);
    filters->addSpacing(12);
    filters->addWidget(m_family);
    filters->addWidget(m_line);
    filters->addWidget(m_outcome);
    filters->addStretch(1);
    filters->addWidget(m_refresh);
    filters->addWidget(m_exportCsv);
    filters->addWidget(m_saveChart);
    filters->addWidget(m_import);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DashboardStatus"));
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("DashboardError"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("DashboardProgress"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("DashboardCancel"));
    m_progress->hide();
    m_cancel->hide();
    auto *busy = new QHBoxLayout;
    busy->addWidget(m_status, 1);
    busy->addWidget(m_progress, 1);
    busy->addWidget(m_cancel);
    m_importSummary = new QPlainTextEdit(this);
    m_importSummary->setObjectName(QStringLiteral("DashboardImportSummary"));
    m_importSummary->setReadOnly(true);
    m_importSummary->setMaximumHeight(110);
    m_importSummary->hide();

    // This fills m_views, so it has to run before the grid below takes the views out of it.
    buildCharts();
    auto *charts = new QWidget(this);
    auto *grid = new QGridLayout(charts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_views[int(Chart::Days)], 0, 0, 1, 2);
    grid->addWidget(m_views[int(Chart::Causes)], 0, 2);
    grid->addWidget(m_views[int(Chart::TestTime)], 1, 0);
    grid->addWidget(m_views[int(Chart::Medians)], 1, 1);
    grid->addWidget(m_views[int(Chart::Addresses)], 1, 2);

    auto *tablePart = new QWidget(this);
    auto *tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableCaption = new QLabel(QStringLiteral("Click a bar to list its products"), tablePart);
    m_tableCaption->setObjectName(QStringLiteral("DashboardTableCaption"));
    m_table = new QTableWidget(0, int(resultHeader().size()), tablePart);
    m_table->setObjectName(QStringLiteral("DashboardProducts"));
    m_table->setHorizontalHeaderLabels(resultHeader());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setToolTip(QStringLiteral("Double click a product to open its record file"));
    tableLayout->addWidget(m_tableCaption);
    tableLayout->addWidget(m_table, 1);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(charts);
    splitter->addWidget(tablePart);
    // When the page grows, the charts get three parts of the extra height and the table one.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(filters);
    layout->addLayout(busy);
    layout->addWidget(m_error);
    layout->addWidget(m_importSummary);
    layout->addWidget(splitter, 1);

    // The signals are connected only now, so the starting values set above trigger no load. The
    // handlers drop the returned task: a QCoro task starts at once and runs on without its handle.
    const auto changed = [this] { reload(); };
    // The date boxes are enabled or disabled first, then the new period is loaded.
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] {
        periodChanged();
        reload();
    });
    connect(m_from, &QDateEdit::dateChanged, this, changed);
    connect(m_to, &QDateEdit::dateChanged, this, changed);
    for (QComboBox *box : {m_family, m_line, m_outcome})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    connect(m_refresh, &QPushButton::clicked, this, changed);
    connect(m_exportCsv, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importRecords(); });
    connect(m_cancel, &QPushButton::clicked, this, &DashboardPage::cancel);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { openRecord(row); });
}

DashboardPage::~DashboardPage()
{
    // The source may still report progress while its read unwinds: nobody is there to show it.
    if (m_source)
        m_source->progress = nullptr;
}

void DashboardPage::buildCharts()
{
    for (Chart c : kCharts) {
        auto *chart = new QChart;
        chart->setTitle(chartTitle(c));
        // Without animation a redraw is in its final state at once, so a picture saved right after
        // it shows the full bars.
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->legend()->setAlignment(Qt::AlignBottom);
        chart->setMargins(QMargins(4, 4, 4, 4));
        // The view takes ownership of its chart, and m_views is indexed by the enum value, so
        // chart values have to fit that array.
        auto *view = new QChartView(chart, this);
        view->setObjectName(QStringLiteral("DashboardChart%1").arg(int(c)));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(260, 200);
        m_views[int(c)] = view;
    }
}

QChartView *DashboardPage::chartView(Chart chart) const { return m_views[int(chart)]; }

// Replaces the source the page reads from and takes ownership of it. Null is allowed and leaves an
// empty page without an import button.
void DashboardPage::setSource(std::unique_ptr<DashboardSource> source)
{
    // Whatever the old source is doing ends before it goes.
    for (OpScope *scope : {&m_loadScope, &m_tableScope, &m_importScope, &m_scope})
        scope->stop(OpScope::Mode::Now);
    // The callback captures this page, so it is taken off before the old source is destroyed and
    // cannot be called while that source is torn down.
    if (m_source)
        m_source->progress = nullptr;
    m_source = std::move(source);
    // A run that finds its token stopped returns before it clears its own flag, so the flags are
    // cleared here.
    m_loading = m_importing = false;
    hideProgress();
    // Figures and rows of the old source are dropped and drawn as empty, so that no bar can be
    // clicked which the new source knows nothing of.
    m_data = {};
    m_rows.clear();
    showData();
    fillTable();
    m_error->hide();
    m_importSummary->hide();
    if (!m_source) {
        m_description->setText(QStringLiteral("No results source"));
        m_import->hide();
        return;
    }
    showSourceLine();
    m_import->setVisible(m_source->canImport());
    m_source->progress = [this](int done, int total) { showProgress(done, total); };
    // A page nobody looks at reads nothing (the window is made at start-up; a folder source reads every
    // record): it loads when it is shown.
    m_choicesWanted = true;
    if (isVisible()) {
        m_choicesWanted = false;
        // Neither call is waited for, so choices and figures load side by side. They use different
        // scopes: a filter change stops the running load but not the reading of the choices.
        loadChoices();
        reload();
    }
}

void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_source)
        return;
    // The choices are read once per source, at the first showing, while the figures are read at
    // each showing.
    if (m_choicesWanted) {
        m_choicesWanted = false;
        loadChoices();
    }
    // Opened again the next morning, it shows the figures of now.
    reload();
}

// Reads the item data, not the visible texts, so labels can change freely. The dates are passed on
// even when the period is not a range.
FilterChoice DashboardPage::filterChoice() const
{
    FilterChoice c;
    c.period = Period(m_period->currentIndex());
    c.from = m_from->date();
    c.to = m_to->date();
    c.family = m_family->currentData().toString();
    c.lineNr = m_line->currentData().toInt();
    c.outcome = ResultFilter::Outcome(m_outcome->currentData().toInt());
    return c;
}

void DashboardPage::setFilterChoice(const FilterChoice &c)
{
    {
        // With all six boxes blocked, setting them causes no loads of their own; the single
        // reload() after this block reads the finished choice. The blockers also silence the
        // period handler, which is why periodChanged() is called by hand at the end.
        const QSignalBlocker b1(m_period), b2(m_from), b3(m_to), b4(m_family), b5(m_line), b6(m_outcome);
        m_period->setCurrentIndex(int(c.period));
        // An invalid date leaves the box as it is.
        if (c.from.isValid())
            m_from->setDate(c.from);
        if (c.to.isValid())
            m_to->setDate(c.to);
        // A family or line the source has not named (yet) is still asked for.
        int f = m_family->findData(c.family);
        if (f < 0) {
            m_family->addItem(c.family, c.family);
            f = m_family->count() - 1;
        }
        m_family->setCurrentIndex(f);
        int l = m_line->findData(c.lineNr);
        if (l < 0) {
            m_line->addItem(QStringLiteral("Line %1").arg(c.lineNr), c.lineNr);
            l = m_line->count() - 1;
        }
        m_line->setCurrentIndex(l);
        // An outcome that is not in the box gives -1, which becomes item 0, "PASS and FAIL".
        m_outcome->setCurrentIndex(std::max(0, m_outcome->findData(int(c.outcome))));
        periodChanged();
    }
    reload();
}

// Today is asked for on each call, so "Today" and the other relative periods move on while the
// program stays open over midnight.
ResultFilter DashboardPage::currentFilter() const
{
    return filterFor(filterChoice(), hooks.today ? hooks.today() : QDate::currentDate());
}

void DashboardPage::showSourceLine()
{
    if (!m_source)
        return;
    const QString line = m_source->description();
    m_description->setText(m_source->origin.isEmpty() ? line : line + QStringLiteral(" \u2014 ") + m_source->origin);
}

QString DashboardPage::sourceText() const { return m_description->text(); }

// isHidden() looks at the label's own hidden flag, not at whether it is on screen, so an error is
// reported even while the page itself is not shown. A hidden label still holds its last text,
// hence the test.
QString DashboardPage::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString DashboardPage::statusText() const { return m_status->text(); }

void DashboardPage::periodChanged()
{
    const bool range = m_period->currentIndex() == int(Period::Range);
    m_from->setEnabled(range);
    m_to->setEnabled(range);
}

// Needs a source: both callers check m_source first. The lists are read one after the other, and
// the boxes are touched only when both replies are in.
QCoro::Task<void> DashboardPage::loadChoices()
{
    const StopToken stop = m_scope.token();
    auto familiesTask = m_source->families(stop);
    const SourceReply<QStringList> families = co_await familiesTask;
    // setSource() stops this scope before it replaces the source, so a token that is not stopped
    // also means m_source is still the one asked and may be used again below.
    if (stop.stopRequested())
        co_return;
    auto linesTask = m_source->lines(stop);
    const SourceReply<QList<int>> lines = co_await linesTask;
    if (stop.stopRequested())
        co_return;
    // The boxes keep what is chosen; filling them changes no filter.
    const QSignalBlocker b1(m_family), b2(m_line);
    // The chosen family is read before any item is removed, because removing items moves the
    // current index. If the reply lacks it, it is added back, so the filter stays what the user
    // set. When the reply failed, the box is left untouched.
    if (families.ok) {
        const QString chosen = m_family->currentData().toString();
        while (m_family->count() > 1)
            m_family->removeItem(1);
        for (const QString &f : families.value)
            m_family->addItem(f, f);
        if (!chosen.isEmpty() && m_family->findData(chosen) < 0)
            m_family->addItem(chosen, chosen);
        m_family->setCurrentIndex(std::max(0, m_family->findData(chosen)));
    }
    if (lines.ok) {
        const int chosen = m_line->currentData().toInt();
        while (m_line->count() > 1)
            m_line->removeItem(1);
        for (int l : lines.value)
            m_line->addItem(QStringLiteral("Line %1").arg(l), l);
        // -1 is the entry for all lines, which is never removed, so only real line numbers are
        // added back.
        if (chosen >= 0 && m_line->findData(chosen) < 0)
            m_line->addItem(QStringLiteral("Line %1").arg(chosen), chosen);
        m_line->setCurrentIndex(std::max(0, m_line->findData(chosen)));
    }
    // One message is shown even if both reads failed, and the families' error comes first.
    if (!families.ok || !lines.ok)
        showError(!families.ok ? families.error : lines.error);
}

QCoro::Task<void> DashboardPage::reload()
{
    // A newer filter takes over: the running load and table query are told to end, and their replies,
    // whenever they come, are dropped.
    m_loadScope.stop();
    m_tableScope.stop();
    if (!m_source)
        co_return;
    const StopToken stop = m_loadScope.token();
    // The filter is fixed here for the whole run, so the status text and m_shownFilter name what
    // was asked for even if "today" changes during the wait.
    const ResultFilter filter = currentFilter();
    m_loading = true;
    // The rows are dropped at once, but the charts keep the old figures until a good reply comes.
    // A bar clicked in the meantime is still looked up with the old m_shownFilter, which matches
    // it.
    m_rows.clear();
    fillTable();
    m_tableCaption->setText(QStringLiteral("Click a bar to list its products"));
    m_status->setText(QStringLiteral("Loading %1 ...").arg(filterText(filter)));
    auto task = m_source->load(filter, stop);
    const SourceReply<DashboardData> reply = co_await task;
    if (stop.stopRequested())
        co_return; // superseded, cancelled, or the page is going: nothing here is ours any more
    m_loading = false;
    hideProgress();
    // A folder source tells how many files it has read only once it has read them.
    showSourceLine();
    // Tested before ok, so that a cancelled read is not reported as an error. After a cancelled or
    // failed read m_data and m_shownFilter stay as they were, so charts, table queries and export
    // still fit together.
    if (reply.cancelled) {
        m_status->setText(QStringLiteral("Cancelled"));
    } else if (!reply.ok) {
        showError(reply.error);
        m_status->setText(QStringLiteral("No figures for %1").arg(filterText(filter)));
    } else {
        m_error->hide();
        // Data and filter have to change together, and before showData(): clicks are resolved
        // against m_data and then queried with m_shownFilter.
        m_data = reply.value;
        m_shownFilter = filter;
        showData();
        m_status->setText(QStringLiteral("%1 results: %2").arg(m_data.results).arg(filterText(filter)));
    }
    // Also sent after a failed or cancelled reply, but not for a run whose token was stopped.
    Q_EMIT loaded();
}

// Turns a clicked position into a selection; a position that selects nothing is ignored.
void DashboardPage::chartClicked(Chart chart, int index, int set)
{
    if (const std::optional<ChartSelection> sel = selectionAt(chart, index, set, m_data))
        showProducts(*sel);
}

QCoro::Task<void> DashboardPage::showProducts(ChartSelection selection)
{
    // Only the last clicked bar counts: the query of an earlier click is stopped and its reply
    // dropped.
    m_tableScope.stop();
    if (!m_source)
        co_return;
    const StopToken stop = m_tableScope.token();
    // The products behind a bar are those of the filter the bar was drawn for.
    const ResultFilter filter = m_shownFilter;
    const QString caption = selectionCaption(selection);
    m_tableCaption->setText(caption + QStringLiteral(" ..."));
    auto task = m_source->results(filter, selection, kTableLimit, stop);
    const SourceReply<QList<ResultRow>> reply = co_await task;
    if (stop.stopRequested())
        co_return;
    // On failure the table is emptied, so that rows of an earlier bar do not stand under this
    // caption. A cancelled query shows no error.
    if (!reply.ok) {
        m_rows.clear();
        fillTable();
        m_tableCaption->setText(caption);
        if (!reply.cancelled)
            showError(reply.error);
    } else {
        m_rows = reply.value;
        fillTable();
        // A full page of rows may not be all there are, so 500 rows read "(the newest 500)", while
        // 37 rows read "(37)".
        m_tableCaption->setText(m_rows.size() >= kTableLimit
                                    ? QStringLiteral("%1 (the newest %2)").arg(caption).arg(kTableLimit)
                                    : QStringLiteral("%1 (%2)").arg(caption).arg(m_rows.size()));
    }
    // Sent after a failed query too, once the table is empty.
    Q_EMIT productsShown();
}

QCoro::Task<void> DashboardPage::importRecords()
{
    // m_importing keeps a second import from starting while one runs.
    if (!m_source || !m_source->canImport() || m_importing)
        co_return;
    const QString folder = hooks.chooseFolder ? hooks.chooseFolder(this) : QString();
    // The folder dialog runs its own event loop, in which the source can be replaced or removed,
    // so m_source is tested again after it.
    if (folder.isEmpty() || !m_source)
        co_return;
    m_importScope.stop();
    const StopToken stop = m_importScope.token();
    m_importing = true;
    m_import->setEnabled(false);
    m_status->setText(QStringLiteral("Importing %1 ...").arg(folder));
    auto task = m_source->importFolder(folder, stop);
    const SourceReply<ImportSummary> reply = co_await task;
    // After cancel() there is nothing left to do here: it has already cleared the flag, enabled
    // the button and set the status text.
    if (stop.stopRequested())
        co_return;
    m_importing = false;
    m_import->setEnabled(true);
    hideProgress();
    if (reply.cancelled) {
        m_status->setText(QStringLiteral("Import cancelled"));
        Q_EMIT importShown();
        co_return;
    }
    if (!reply.ok) {
        showError(reply.error);
        m_status->setText(QStringLiteral("Import of %1 failed").arg(folder));
        Q_EMIT importShown();
        co_return;
    }
    m_importSummary->setPlainText(QStringLiteral("Import of %1\n").arg(folder) + importSummaryText(reply.value));
    m_importSummary->show();
    // On every path past the token check this signal is sent once; here it comes before the
    // reload, so the charts do not have the new rows yet.
    Q_EMIT importShown();
    // The new rows show in the charts. Nothing of the page is touched after this.
    co_await reload();
}

// Stops the load and the import, but not a table query or the reading of the choices. The stopped
// runs return without tidying up, so status, flags, button and progress bar are settled here. The
// charts keep the figures of the last good load.
void DashboardPage::cancel()
{
    m_loadScope.stop();
    m_importScope.stop();
    // The flags have to be read before they are cleared below, since they decide the text. With
    // nothing running the status is left alone.
    if (m_loading || m_importing)
        m_status->setText(m_importing ? QStringLiteral("Import cancelled") : QStringLiteral("Cancelled"));
    m_loading = m_importing = false;
    m_import->setEnabled(true);
    hideProgress();
}

// The progress bar and Cancel show only once a source reports progress (a long read); a quick query shows
// nothing.
void DashboardPage::hideProgress()
{
    m_progress->hide();
    m_cancel->hide();
}

void DashboardPage::showProgress(int done, int total)
{
    // A report that arrives after cancel() or after the end would bring the bar back, so it is
    // ignored.
    if (!m_loading && !m_importing)
        return;
    // The range goes first because QProgressBar ignores a value outside it. A total of 0 or less
    // gives the range 0..0, which Qt shows as a busy bar. The value is clamped: 12 of 10 shows as
    // 10.
    m_progress->setRange(0, std::max(total, 0));
    m_progress->setValue(std::clamp(done, 0, std::max(total, 0)));
    m_progress->show();
    m_cancel->show();
}

void DashboardPage::showError(const QString &text)
{
    // An empty text gets a general message, so that the red line is never blank. It stays until a
    // load succeeds or the source is replaced.
    m_error->setText(text.isEmpty() ? QStringLiteral("The source gave no figures") : text);
    m_error->show();
}

// Rebuilds all five charts from m_data; with empty data they come out empty. It has to run after
// every change of m_data, because the click handlers pass on only an index, which chartClicked()
// looks up in the current m_data.
void DashboardPage::showData()
{
    using Kind = Chart;
    {
        QChart *chart = m_views[int(Kind::Days)]->chart();
        clearChart(chart);
        const DaySeries s = daySeries(m_data);
        auto *bars = new QStackedBarSeries;
        bars->append(barSet(QStringLiteral("PASS"), s.passed, kPassColour));
        bars->append(barSet(QStringLiteral("FAIL"), s.failed, kFailColour));
        chart->addSeries(bars);
        // The bars are stacked, so the axis must reach the sum of both parts: 8 PASS and 3 FAIL
        // need 11, not 8.
        QList<double> totals;
        for (qsizetype i = 0; i < s.passed.size(); ++i)
            totals << s.passed[i] + s.failed[i];
        QBarCategoryAxis *x = categoryAxis(chart, shortDays(s.days));
        QValueAxis *y = valueAxis(chart, Qt::AlignLeft, maxOf(totals), QStringLiteral("Results"), true);
        bars->attachAxis(x);
        bars->attachAxis(y);
        QLineSeries *yield =
            lineOver(chart, QStringLiteral("First-pass yield"), s.yieldPercent, x, percentAxis(chart, QString()));
        // The set numbers follow the order of the two append() calls above: 0 is PASS, 1 is FAIL.
        for (int set = 0; set < 2; ++set) {
            connect(bars->barSets()[set], &QBarSet::clicked, this,
                    [this, set](int index) { chartClicked(Chart::Days, index, set); });
            // The series is captured by value because s ends with this block while the bars live
            // on. value(i) gives a default for an index outside the lists instead of failing.
            tipOnHover(bars->barSets()[set], m_views[int(Kind::Days)], [s](int i) {
                return QStringLiteral("%1: %2 PASS, %3 FAIL, first-pass yield %4%")
                    .arg(s.days.value(i)).arg(s.passed.value(i)).arg(s.failed.value(i))
                    .arg(s.yieldPercent.value(i), 0, 'f', 1);
            });
        }
        // A click on the line belongs to neither bar set, so -1 is passed. The point is in axis
        // values, so x = 3.2 rounds to day 3.
        connect(yield, &QLineSeries::clicked, this,
                [this](const QPointF &p) { chartClicked(Chart::Days, qRound(p.x()), -1); });
    }
    {
        QChart *chart = m_views[int(Kind::Causes)]->chart();
        clearChart(chart);
        const ParetoSeries s = paretoSeries(m_data);
        // Under the bar the cause and its share; the step with it when the pointer rests on the bar.
        QStringList labels;
        // Position i has to be the same cause in s and in m_data.causes, as the label takes the
        // name from one and the share from the other. A failure without a cause is named by its
        // step, and a share of 41.7 is written as 42%.
        for (qsizetype i = 0; i < s.causes.size(); ++i) {
            const CauseTally &c = m_data.causes[i];
            labels << QStringLiteral("%1<br>%2%").arg(c.cause.isEmpty() ? c.step : c.cause)
                          .arg(s.sharePercent[i], 0, 'f', 0);
        }
        auto *bars = new QBarSeries;
        bars->append(barSet(QStringLiteral("FAIL"), s.counts, kFailColour));
        bars->setLabelsVisible(true);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        chart->addSeries(bars);
        QBarCategoryAxis *x = categoryAxis(chart, labels);
        QValueAxis *y = valueAxis(chart, Qt::AlignLeft, maxOf(s.counts), QStringLiteral("Failures"), true);
        bars->attachAxis(x);
        bars->attachAxis(y);
        lineOver(chart, QStringLiteral("Cumulative share"), s.cumulativePercent, x, percentAxis(chart, QString()));
        connect(bars->barSets()[0], &QBarSet::clicked, this,
                [this](int index) { chartClicked(Chart::Causes, index, 0); });
        tipOnHover(bars->barSets()[0], m_views[int(Kind::Causes)], [s](int i) {
            return QStringLiteral("%1: %2 FAIL, %3% of the failures (%4% with those before)")
                .arg(s.causes.value(i)).arg(s.counts.value(i)).arg(s.sharePercent.value(i), 0, 'f', 1)
                .arg(s.cumulativePercent.value(i), 0, 'f', 1);
        });
    }
    {
        QChart *chart = m_views[int(Kind::TestTime)]->chart();
        clearChart(chart);
        const HistogramSeries s = histogramSeries(m_data);
        auto *bars = new QBarSeries;
        // Nearly full width makes neighbouring bars almost touch, as in a histogram.
        bars->setBarWidth(0.95);
        bars->append(barSet(QStringLiteral("Passed products"), s.counts, kBarColour));
        chart->addSeries(bars);
        // Many bins are named by where they start.
        QStringList bins = s.bins;
        // Up to six bins keep their full names. With seven or more, only the start is written, so
        // bins starting at 0, 10 and 20 are labelled 0, 10 and 20.
        if (bins.size() > 6) {
            bins.clear();
            for (const TimeBin &b : m_data.histogram)
                bins << QString::number(b.fromSeconds);
        }
        QBarCategoryAxis *x = categoryAxis(chart, bins);
        x->setTitleText(QStringLiteral("seconds"));
        QValueAxis *y = valueAxis(chart, Qt::AlignLeft, maxOf(s.counts), QStringLiteral("Products"), true);
        bars->attachAxis(x);
        bars->attachAxis(y);
        connect(bars->barSets()[0], &QBarSet::clicked, this,
                [this](int index) { chartClicked(Chart::TestTime, index, 0); });
    }
    {
        QChart *chart = m_views[int(Kind::Medians)]->chart();
        clearChart(chart);
        const MedianSeries s = medianSeries(m_data);
        QBarCategoryAxis *x = categoryAxis(chart, shortDays(s.days));
        // A tenth of headroom keeps the highest point off the upper edge: a maximum of 40 gives at
        // least 44.
        QValueAxis *y = valueAxis(chart, Qt::AlignLeft, maxOf(s.seconds) * 1.1, QStringLiteral("Seconds"), false);
        QLineSeries *line = lineOver(chart, QStringLiteral("Median test time"), s.seconds, x, y);
        // This chart has only the line, so its points are clicked in place of bars, with set 0.
        connect(line, &QLineSeries::clicked, this,
                [this](const QPointF &p) { chartClicked(Chart::Medians, qRound(p.x()), 0); });
    }
    {
        QChart *chart = m_views[int(Kind::Addresses)]->chart();
        clearChart(chart);
        const AddressSeries s = addressSeries(m_data);
        auto *bars = new QBarSeries;
        bars->append(barSet(QStringLiteral("Failed comparisons"), s.counts, kFailColour));
        bars->setLabelsVisible(true);
        chart->addSeries(bars);
        QBarCategoryAxis *x = categoryAxis(chart, s.addresses);
        QValueAxis *y = valueAxis(chart, Qt::AlignLeft, maxOf(s.counts), QStringLiteral("Failures"), true);
        bars->attachAxis(x);
        bars->attachAxis(y);
        connect(bars->barSets()[0], &QBarSet::clicked, this,
                [this](int index) { chartClicked(Chart::Addresses, index, 0); });
    }
}

// Table row r shows m_rows[r], and openRecord() relies on that, so the table must not be sorted or
// filtered on its own. It has to be called after each change of m_rows.
void DashboardPage::fillTable()
{
    // Surplus rows are removed with their items. setItem() below hands each new item to the table,
    // which deletes the one it replaces.
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList cells = resultCells(m_rows[r]);
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // An empty table keeps its column widths instead of shrinking them to the headings.
    if (!m_rows.isEmpty())
        m_table->resizeColumnsToContents();
}

// Exports what is on the page, the last loaded figures with their own filter and the listed
// products, not what the filter boxes say while a load is running. It returns false both when the
// dialog is cancelled and when writing fails; only a failure shows an error.
bool DashboardPage::exportCsv()
{
    const QString path = Dialogs::instance().saveFileName(this, QStringLiteral("Export the dashboard as CSV"),
                                                          QStringLiteral("dashboard.csv"),
                                                          QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return false;
    const QString text = dashboardCsv(m_shownFilter, m_data, m_tableCaption->text(), m_rows);
    QString error;
    if (!writeWholeFile(path, toWindows1252(text), &error)) {
        showError(error);
        return false;
    }
    m_status->setText(QStringLiteral("Exported to %1").arg(path));
    return true;
}

bool DashboardPage::saveChart(Chart chart)
{
    QString path = Dialogs::instance().saveFileName(this, QStringLiteral("Save the chart"),
                                                    QStringLiteral("chart.png"),
                                                    QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"));
    if (path.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is what follows the last dot, so "week.12" becomes "week.12.png", while
    // "chart.PDF" is kept and written as a PDF.
    if (suffix != u"png" && suffix != u"pdf")
        path += QStringLiteral(".png");
    QString error;
    if (!writeChartPicture(*m_views[int(chart)], path, &error)) {
        showError(error);
        return false;
    }
    m_status->setText(QStringLiteral("Saved %1").arg(path));
    return true;
}

bool DashboardPage::openRecord(int row)
{
    // The row may come from outside the table, so it is checked against m_rows before it is used.
    if (row < 0 || row >= m_rows.size() || !m_source)
        return false;
    const ResultRow &r = m_rows[row];
    const QString path = recordPath(m_source->recordFolder(), r.recordFile);
    // An empty path means that no file can be opened. The message then tells a product without a
    // record file from one whose file was not found in the record folder.
    if (path.isEmpty()) {
        showError(r.recordFile.isEmpty()
                      ? QStringLiteral("%1 has no record file").arg(r.serialNumber)
                      : QStringLiteral("Record file %1 is not in %2")
                            .arg(r.recordFile, m_source->recordFolder().isEmpty() ? QStringLiteral("a known folder")
                                                                                  : m_source->recordFolder()));
        return false;
    }
    // An unset hook and a failed open are reported in the same way.
    if (!hooks.openFile || !hooks.openFile(path)) {
        showError(QStringLiteral("Cannot open %1").arg(path));
        return false;
    }
    return true;
}

} // namespace vc::stats

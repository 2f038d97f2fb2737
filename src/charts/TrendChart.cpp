/*
 * Draws columns of time-stamped samples as lines on a zoomable chart, with a switch per column, a
 * cursor read-out and saving as PNG or PDF. Changes to the visible range or the shown columns end
 * in draw(), which thins the samples to the plot's width, matches the line series to the result,
 * fits the value axes and places the cursor again. m_from and m_to hold the range last drawn;
 * refresh() chooses a range from the samples unless the user has zoomed or paused. m_columns,
 * m_shown, m_colours and m_series are parallel lists indexed by column, so setSamples() replaces
 * them together.
 */
#include "charts/TrendChart.h"

#include "common/Dialogs.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vc::trend {

namespace {

// Distinct on white and in print; the first ones go to the live monitor's seven series.
const QList<QColor> kColours{QColor(0xd6, 0x27, 0x28), QColor(0xff, 0x7f, 0x0e), QColor(0x1f, 0x77, 0xb4),
                             QColor(0x17, 0xbe, 0xcf), QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                             QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                             QColor(0xbc, 0xbd, 0x22)};

// Slot 12 with ten colours takes entry 2 at darker(140); slot must not be negative.
QColor colourOf(int slot)
{
    const QColor base = kColours[slot % kColours.size()];
    // Past the first round the same hues come back darker.
    return slot < kColours.size() ? base : base.darker(100 + 40 * (slot / int(kColours.size())));
}

// The unit brings its own leading space, so callers append it directly; Other gives an empty
// string and leaves the number bare.
QString unitOf(Axis axis)
{
    switch (axis) {
    case Axis::Temperature:
        return QStringLiteral(" °C");
    case Axis::Percent:
        return QStringLiteral(" %");
    case Axis::Other:
        break;
    }
    return QString();
}

// Formats in UTC, so the text does not depend on the machine's time zone: 0 gives 1970/01/01
// 00:00:00.
QString defaultTimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// Draws the chart at size onto a painter whose device is that size, and gives it back its own size after,
// in the same call: nothing is painted on screen between.
void drawChart(QChart &chart, QPainter &painter, QSizeF size)
{
    const QRectF before = chart.geometry();
    chart.setGeometry(QRectF(QPointF(0, 0), size));
    // Activating the layout applies the new geometry now; otherwise render() could still draw the
    // old arrangement.
    if (chart.layout())
        chart.layout()->activate();
    chart.scene()->render(&painter, QRectF(QPointF(0, 0), size), chart.sceneBoundingRect());
    chart.setGeometry(before);
    if (chart.layout())
        chart.layout()->activate();
}

} // namespace

// Chooses PDF by the suffix, in either case, and writes PNG for anything else. error must not be
// null, as it is written on each failure.
bool writeChartPicture(QChartView &view, const QString &path, QString *error, QSize size)
{
    QChart *chart = view.chart();
    // A visible view widens each dimension separately: a view of 1000x400 with a size of 800x600
    // is drawn at 1000x600.
    const QSize drawn = view.isVisible() ? view.size().expandedTo(size) : size;
    const QString cannot = QStringLiteral("Cannot write %1").arg(path);
    if (QFileInfo(path).suffix().toLower() == u"pdf") {
        QPdfWriter pdf(path);
        // At 72 dots per inch one device unit is one point, so the page measures exactly the drawn
        // size in painter units.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(drawn), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(chart->title());
        pdf.setCreator(QStringLiteral("Velocon"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            *error = cannot;
            return false;
        }
        drawChart(*chart, painter, QSizeF(drawn));
        // The document is completed by end(), so the file size can only be judged after it.
        painter.end();
        if (QFileInfo(path).size() <= 0) {
            *error = cannot;
            return false;
        }
        return true;
    }
    // Twice the pixels at a device pixel ratio of 2: a drawing of 800x600 is saved as 1600x1200
    // while the painter still works in 800x600 units.
    QImage image(drawn * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawChart(*chart, painter, QSizeF(drawn));
    }
    if (!image.save(path, "PNG")) {
        *error = cannot;
        return false;
    }
    return true;
}

// The chart's view: the rubber band zooms (QChartView's own), and the mouse moves the cursor.
class TrendChart::Canvas : public QChartView
{
public:
    Canvas(QChart *chart, TrendChart *owner) : QChartView(chart), m_owner(owner)
    {
        setRubberBand(QChartView::HorizontalRubberBand);
        setRenderHint(QPainter::Antialiasing);
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The base class goes first so that dragging the rubber band keeps working.
        QChartView::mouseMoveEvent(event);
        // Converts from view to scene to chart coordinates, since plotArea() and mapToValue() use
        // the chart's. Outside the plot the cursor stays at its last time.
        const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
        if (!chart()->plotArea().contains(at))
            return;
        const QPointF value = chart()->mapToValue(at, m_owner->m_anchor);
        m_owner->showCursor(qint64(std::llround(value.x())));
    }

private:
    TrendChart *m_owner;
};

// Builds the chart first, then its view, then the controls around it. The view takes ownership of
// the chart, and the layouts make this widget the parent of the view.
TrendChart::TrendChart(QWidget *parent) : QWidget(parent), m_timeText(defaultTimeText)
{
    setObjectName(QStringLiteral("TrendChart"));
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_time = new QDateTimeAxis;
    m_time->setFormat(QStringLiteral("hh:mm:ss"));
    m_time->setTickCount(7);
    m_degrees = new QValueAxis;
    m_degrees->setTitleText(QStringLiteral("°C"));
    m_degrees->setLabelFormat(QStringLiteral("%.1f"));
    m_percent = new QValueAxis;
    m_percent->setTitleText(QStringLiteral("%"));
    m_percent->setRange(0, 100);
    m_percent->setLabelFormat(QStringLiteral("%d"));
    m_other = new QValueAxis;
    m_other->setTitleText(QStringLiteral("value"));
    m_other->setLabelFormat(QStringLiteral("%g"));
    m_chart->addAxis(m_time, Qt::AlignBottom);
    m_chart->addAxis(m_degrees, Qt::AlignLeft);
    m_chart->addAxis(m_percent, Qt::AlignRight);
    m_chart->addAxis(m_other, Qt::AlignRight);
    // An empty series that is never removed, so converting between positions and values works even
    // with all columns switched off. It must be in the chart before axes can be attached to it.
    m_anchor = new QLineSeries;
    m_chart->addSeries(m_anchor);
    m_anchor->attachAxis(m_time);
    m_anchor->attachAxis(m_degrees);
    for (QLegendMarker *m : m_chart->legend()->markers(m_anchor))
        m->setVisible(false);

    m_view = new Canvas(m_chart, this);
    m_view->setObjectName(QStringLiteral("TrendChartView"));
    m_view->setMinimumSize(400, 260);
    // As a child of the chart the line uses chart coordinates, the same as plotArea(); the high Z
    // value keeps it above the curves.
    m_cursorLine = new QGraphicsLineItem(m_chart);
    m_cursorLine->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
    m_cursorLine->setZValue(20);
    m_cursorLine->hide();

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TrendSeries"));
    m_list->setMaximumWidth(230);
    m_pause = new QPushButton(QStringLiteral("Pause"), this);
    m_pause->setObjectName(QStringLiteral("TrendPause"));
    m_reset = new QPushButton(QStringLiteral("Reset zoom"), this);
    m_reset->setObjectName(QStringLiteral("TrendResetZoom"));
    m_save = new QPushButton(QStringLiteral("Save chart..."), this);
    m_save->setObjectName(QStringLiteral("TrendSaveChart"));
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("TrendCursor"));
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_readout->setWordWrap(true);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("TrendNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_save);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(buttons);
    left->addWidget(m_view, 1);
    left->addWidget(m_readout);
    left->addWidget(m_note);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(left, 1);
    row->addWidget(m_list);
    // Hidden until setLive(true), because pausing has no meaning for fixed samples.
    m_pause->hide();

    connect(m_pause, &QPushButton::clicked, this, [this] { setPaused(!m_paused); });
    connect(m_reset, &QPushButton::clicked, this, &TrendChart::resetZoom);
    connect(m_save, &QPushButton::clicked, this, [this] { saveChart(); });
    // Also fires for the ranges draw() sets itself; axisRangeChanged() filters those out.
    connect(m_time, &QDateTimeAxis::rangeChanged, this, [this] { axisRangeChanged(); });
    // itemChanged reports other edits of an item too, so only a check state that differs from
    // m_shown is passed on.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int column = m_list->row(item);
        if (column >= 0 && column < m_shown.size() && m_shown[column] != (item->checkState() == Qt::Checked))
            setSeriesShown(column, item->checkState() == Qt::Checked);
    });
}

TrendChart::~TrendChart() = default;

QChartView *TrendChart::chartView() const
{
    return m_view;
}

// Keeps only the pointer: samples must stay alive while the chart may draw from them. Null is
// accepted and gives an empty chart. Any zoom is dropped.
void TrendChart::setSamples(const Samples *samples, const QList<Column> &columns, const QList<bool> &shown)
{
    for (const QList<QLineSeries *> &lines : std::as_const(m_series))
        for (QLineSeries *s : lines) {
            // removeSeries() hands ownership back, so the series must be deleted here.
            m_chart->removeSeries(s);
            delete s;
        }
    m_samples = samples;
    m_columns = columns;
    m_shown = shown;
    // A shorter list is filled up with false, so columns without an entry start switched off.
    m_shown.resize(columns.size());
    m_series = QList<QList<QLineSeries *>>(columns.size());
    m_zoomed = false;
    // The series on at first take the first, most distinct colours.
    m_colours = QList<QColor>(columns.size());
    // Two passes: with shown = {no, yes, no, yes}, columns 1 and 3 get slots 0 and 1, then columns
    // 0 and 2 get slots 2 and 3.
    int slot = 0;
    for (bool first : {true, false})
        for (int c = 0; c < columns.size(); ++c)
            if (m_shown[c] == first)
                m_colours[c] = colourOf(slot++);
    // Filling the list would otherwise emit itemChanged and start setSeriesShown() on half-built
    // items.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int c = 0; c < columns.size(); ++c) {
        auto *item = new QListWidgetItem(columns[c].title, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(m_shown[c] ? Qt::Checked : Qt::Unchecked);
        QPixmap swatch(12, 12);
        swatch.fill(m_colours[c]);
        item->setIcon(QIcon(swatch));
        item->setToolTip(columns[c].name + unitOf(columns[c].axis));
    }
    refresh();
}

void TrendChart::setLive(bool live)
{
    m_live = live;
    m_pause->setVisible(live);
}

// Values under one minute are raised to 60000 ms before the comparison, so asking for 30000 twice
// signals at most once.
void TrendChart::setWindowMs(qint64 ms)
{
    ms = std::max<qint64>(ms, 60 * 1000);
    if (ms == m_windowMs)
        return;
    m_windowMs = ms;
    Q_EMIT windowChanged(ms);
    refresh();
}

// Affects the axis labels only; the cursor's text is made by m_timeText.
void TrendChart::setTimeFormat(const QString &format)
{
    m_time->setFormat(format);
}

void TrendChart::setTitle(const QString &title)
{
    m_chart->setTitle(title);
}

// An empty text hides the label, so it takes no room in the layout.
void TrendChart::setNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

QString TrendChart::note() const
{
    return m_note->text();
}

// Call this after samples were added. A paused or zoomed live chart stays as it is, while a zoomed
// chart that is not live draws its range again.
void TrendChart::refresh()
{
    if (m_live && (m_paused || m_zoomed))
        return;
    if (m_zoomed) {
        draw(m_from, m_to);
        return;
    }
    if (!m_samples || m_samples->isEmpty()) {
        draw(0, 1000);
        return;
    }
    // The last sample is taken as the newest, so samples must be in time order. Live shows the
    // window that ends there; otherwise the whole span is shown, at least one second wide: a
    // single sample at 5000 gives 5000 to 6000.
    const qint64 newest = m_samples->timeMs(m_samples->size() - 1);
    if (m_live)
        draw(newest - m_windowMs, newest);
    else
        draw(m_samples->timeMs(0), std::max(newest, m_samples->timeMs(0) + 1000));
}

// Resuming also drops the zoom, since refresh() would otherwise return without drawing. Does
// nothing when the chart is not live.
void TrendChart::setPaused(bool paused)
{
    if (!m_live)
        return;
    m_paused = paused;
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (!paused) {
        m_zoomed = false;
        refresh();
    }
}

// An empty or reversed range is ignored. On a live chart the zoom also stops refresh() from
// following new samples until it is reset.
void TrendChart::zoomTo(qint64 fromMs, qint64 toMs)
{
    if (toMs <= fromMs)
        return;
    m_zoomed = true;
    draw(fromMs, toMs);
}

void TrendChart::resetZoom()
{
    m_zoomed = false;
    // On a paused live chart this resumes as well, through setPaused() so that the button's text
    // follows.
    if (m_live && m_paused)
        setPaused(false);
    else
        refresh();
}

bool TrendChart::isSeriesShown(int column) const
{
    return column >= 0 && column < m_shown.size() && m_shown[column];
}

// Serves both callers in code and the list's check boxes, so it brings the item into line with
// m_shown. An unknown column is ignored.
void TrendChart::setSeriesShown(int column, bool shown)
{
    if (column < 0 || column >= m_shown.size())
        return;
    m_shown[column] = shown;
    if (QListWidgetItem *item = m_list->item(column)) {
        // Without the blocker setCheckState() would report back through itemChanged.
        const QSignalBlocker quiet(m_list);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    // A paused or zoomed chart still shows the switch at once, in the range it shows.
    draw(m_from, m_to);
}

// Counts only lines that hold points: a shown column without data keeps one empty series and gives
// 0.
int TrendChart::segmentCount(int column) const
{
    if (column < 0 || column >= m_series.size())
        return 0;
    int n = 0;
    for (QLineSeries *s : m_series[column])
        if (s->count() > 0)
            ++n;
    return n;
}

QValueAxis *TrendChart::axisFor(Axis axis) const
{
    switch (axis) {
    case Axis::Temperature:
        return m_degrees;
    case Axis::Percent:
        return m_percent;
    case Axis::Other:
        break;
    }
    return m_other;
}

// The one place that changes the line series after setSamples(). Each unbroken stretch of a column
// becomes its own series, so gaps stay open. Existing series are reused, and only the difference
// in number is created or deleted.
void TrendChart::draw(qint64 from, qint64 to)
{
    // Setting the time axis below emits rangeChanged; the flag keeps axisRangeChanged() from
    // taking that for a zoom and calling draw() again.
    m_drawing = true;
    m_from = from;
    m_to = to;
    m_drawnPoints = 0;
    // One point per pixel column of the plot, or of the view before it is laid out.
    const int pixels = std::max(200, int(m_chart->plotArea().width() > 0 ? m_chart->plotArea().width() : m_view->width()));
    // Indexed by the integer value of Axis, which must therefore stay within 0 to 2. The
    // infinities mark an axis without points.
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool used[3] = {false, false, false};
    for (int c = 0; c < m_columns.size(); ++c) {
        QList<QLineSeries *> &lines = m_series[c];
        Thinned thinned;
        if (m_shown[c] && m_samples)
            thinned = thin(*m_samples, c, from, to, pixels, m_maxStepMs);
        // A shown column keeps one series even when empty, so it stays in the legend.
        const qsizetype want = m_shown[c] ? std::max<qsizetype>(thinned.segments.size(), 1) : 0;
        // A hidden column wants 0 series, so all of its lines go, and its legend entry with them.
        while (lines.size() > want) {
            QLineSeries *s = lines.takeLast();
            m_chart->removeSeries(s);
            delete s;
        }
        while (lines.size() < want) {
            auto *s = new QLineSeries;
            s->setName(m_columns[c].title);
            QPen pen(m_colours[c]);
            pen.setWidthF(1.5);
            s->setPen(pen);
            // The series must belong to the chart before its axes are attached.
            m_chart->addSeries(s);
            s->attachAxis(m_time);
            s->attachAxis(axisFor(m_columns[c].axis));
            // Only a column's first line has a legend entry.
            if (!lines.isEmpty())
                for (QLegendMarker *m : m_chart->legend()->markers(s))
                    m->setVisible(false);
            lines.append(s);
        }
        // replace() swaps all points in one step instead of updating the chart for each. A series
        // without a segment is emptied, which clears old points from the placeholder.
        for (qsizetype i = 0; i < lines.size(); ++i)
            lines[i]->replace(i < thinned.segments.size() ? thinned.segments[i] : QList<QPointF>());
        m_drawnPoints += thinned.points;
        if (m_shown[c]) {
            const int a = int(m_columns[c].axis);
            used[a] = true;
            if (thinned.points > 0) {
                low[a] = std::min(low[a], thinned.low);
                high[a] = std::max(high[a], thinned.high);
            }
        }
    }
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC),
                     QDateTime::fromMSecsSinceEpoch(to, Qt::UTC));
    // Temperatures and other values take the range of what is shown, with a margin; percentages 0 to 100.
    const auto fit = [](QValueAxis *axis, float lo, float hi, bool fromZero) {
        // No points on this axis: use 0 to 1 rather than pass infinities to setRange().
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            lo = 0;
            hi = 1;
        }
        if (fromZero)
            lo = std::min(lo, 0.0f);
        // Five percent of the span, at least 0.5. Temperatures from 20 to 80 get a margin of 3 and
        // the range 17 to 83; other values from 5 to 7 start at 0 and end at 8. applyNiceNumbers()
        // may then widen either range.
        const float margin = std::max((hi - lo) * 0.05f, 0.5f);
        // Levels, counters and flags start at 0 and need nothing below it.
        axis->setRange(fromZero && lo >= 0 ? 0.0f : std::floor(lo - margin), std::ceil(hi + margin));
        axis->applyNiceNumbers();
    };
    fit(m_degrees, low[int(Axis::Temperature)], high[int(Axis::Temperature)], false);
    fit(m_other, low[int(Axis::Other)], high[int(Axis::Other)], true);
    // The top grows with values above 100, so a peak of 130 gives 0 to 130 instead of being cut
    // off.
    m_percent->setRange(0, std::max(100.0f, std::isfinite(high[int(Axis::Percent)]) ? high[int(Axis::Percent)] : 0.0f));
    m_percent->setVisible(used[int(Axis::Percent)]);
    m_other->setVisible(used[int(Axis::Other)]);
    m_drawing = false;
    // The scales and the plot area may have moved, so the line needs a new position.
    placeCursor();
}

// Turns a change made in the view into a zoom. A range equal to the one last drawn is ignored, so
// it does not count as a zoom.
void TrendChart::axisRangeChanged()
{
    if (m_drawing)
        return;
    // The rubber band or a right click changed the time scale: draw that range afresh, thinned for it.
    const qint64 from = m_time->min().toMSecsSinceEpoch();
    const qint64 to = m_time->max().toMSecsSinceEpoch();
    if (to <= from || (from == m_from && to == m_to))
        return;
    m_zoomed = true;
    draw(from, to);
}

// Up to seven significant digits, as in "21.5 °C"; a missing value is a dash without a unit.
QString TrendChart::valueText(int column, float v) const
{
    if (std::isnan(v))
        return QStringLiteral("-");
    return QString::number(double(v), 'g', 7) + unitOf(m_columns[column].axis);
}

// Lists the time, then title and value of each shown column, taking the last sample at or before t
// without interpolating.
QString TrendChart::valuesAt(qint64 t) const
{
    QStringList parts{m_timeText(t)};
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!m_shown[c])
            continue;
        float v = kNoValue;
        if (m_samples) {
            // With m_maxStepMs at 5000, a sample at 10000 still counts for 15000 but not for
            // 16000; zero or less lifts the limit. An index below 0 means there is no sample that
            // early.
            const qsizetype i = m_samples->atOrBefore(t);
            // A sample from before a longer pause than the line bridges is no value for this time.
            if (i >= 0 && (m_maxStepMs <= 0 || t - m_samples->timeMs(i) <= m_maxStepMs))
                v = m_samples->value(i, c);
        }
        parts << m_columns[c].title + u' ' + valueText(c, v);
    }
    return parts.join(QStringLiteral("   "));
}

// The text is set even for a time outside the drawn range; only the line is hidden then.
void TrendChart::showCursor(qint64 t)
{
    m_cursor = t;
    m_cursorOn = true;
    m_readout->setText(valuesAt(t));
    placeCursor();
}

QString TrendChart::cursorText() const
{
    return m_readout->text();
}

// m_cursorOn and m_cursor are left alone when the line is hidden, so it returns once a drawn range
// includes its time again.
void TrendChart::placeCursor()
{
    if (!m_cursorOn || m_cursor < m_from || m_cursor > m_to) {
        m_cursorLine->hide();
        return;
    }
    const QRectF plot = m_chart->plotArea();
    // Only x is used; the axis minimum merely supplies a valid y for the mapping.
    const qreal x = m_chart->mapToPosition(QPointF(double(m_cursor), m_degrees->min()), m_anchor).x();
    m_cursorLine->setLine(x, plot.top(), x, plot.bottom());
    m_cursorLine->show();
}

// Calls draw() directly because refresh() does nothing on a paused or zoomed live chart.
void TrendChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Thinned for the old width: draw again for the new one.
    draw(m_from, m_to);
}

// False means cancelled or failed; only a failure shows a message.
bool TrendChart::saveChart()
{
    QString path = Dialogs::instance().saveFileName(this, QStringLiteral("Save the chart"), QStringLiteral("chart.png"),
                                                    QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"));
    if (path.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Another suffix is kept and extended, so chart.jpg becomes chart.jpg.png and the name matches
    // the format written.
    if (suffix != u"png" && suffix != u"pdf")
        path += QStringLiteral(".png");
    QString error;
    if (!writeChartPicture(*m_view, path, &error)) {
        Dialogs::instance().message(this, QStringLiteral("Error"), error);
        return false;
    }
    // Shares the cursor's label, so the next mouse move over the plot replaces this text.
    m_readout->setText(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace vc::trend

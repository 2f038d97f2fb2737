#pragma once
// One chart of values over time, for the live monitor's trend page and for a log file: a list of series
// to switch on and off beside the chart, temperatures on the left-hand scale, percentages on the right and
// everything else (levels, counters, flags) on a second right-hand scale. Drag across the chart to zoom in
// on a stretch of time, right-click to zoom out, "Reset zoom" to see all again; moving the mouse
// over the chart reads the values at that time under it. "Save chart..." writes a PNG picture or a PDF page.
//
// The chart draws from Samples it does not own, thinned to the chart's width (see thin()): a file of a
// million lines is drawn with a few thousand points and its spikes stay. Live, refresh() follows the
// newest sample over the last window of time; "Pause" holds the picture still while the samples go on
// coming, "Resume" follows them again.

#include "charts/TrendData.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QCheckBox;
class QChart;
class QChartView;
class QDateTimeAxis;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QValueAxis;

namespace vc::trend {

// Draws the chart of view into path: a PNG picture (twice the size in pixels) or, for a name ending in
// ".pdf", a PDF page of that size in points. A chart on screen is drawn at least as large as it is shown.
bool writeChartPicture(QChartView &view, const QString &path, QString *error, QSize size = QSize(900, 560));

class TrendChart : public QWidget
{
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr);
    ~TrendChart() override;

    // The samples to draw (not owned; nullptr draws nothing), their columns and which are on at first.
    void setSamples(const Samples *samples, const QList<Column> &columns, const QList<bool> &shown);
    // Live: follows the newest windowMs of the samples and offers "Pause".
    void setLive(bool live);
    bool isLive() const { return m_live; }
    void setWindowMs(qint64 ms);
    qint64 windowMs() const { return m_windowMs; }
    // A longer time between two samples breaks the line (0: only a sample without values does).
    void setMaxStepMs(qint64 ms) { m_maxStepMs = ms; }
    // How a time is written under the cursor and on the time scale ("hh:mm:ss").
    void setTimeText(std::function<QString(qint64)> text) { m_timeText = std::move(text); }
    void setTimeFormat(const QString &format);
    void setTitle(const QString &title);
    // The line under the chart (what was skipped, why nothing is shown).
    void setNote(const QString &text);
    QString note() const;

    // Draws again: live and neither paused nor zoomed, the newest window of time; otherwise the range shown.
    void refresh();

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    bool isZoomed() const { return m_zoomed; }
    void zoomTo(qint64 fromMs, qint64 toMs);
    void resetZoom();
    qint64 shownFromMs() const { return m_from; }
    qint64 shownToMs() const { return m_to; }

    bool isSeriesShown(int column) const;
    void setSeriesShown(int column, bool shown);
    // The line segments drawn for a column (gaps split a column's line) and the points drawn in all.
    int segmentCount(int column) const;
    qsizetype drawnPoints() const { return m_drawnPoints; }
    // "14:03:20   Water inlet 45.5 °C   Fan speed 60 %": the values at t, "-" where there is none.
    QString valuesAt(qint64 t) const;
    // Moves the cursor to t (what the mouse does).
    void showCursor(qint64 t);
    QString cursorText() const;

    // Asks for a file name and saves; false when nothing was saved.
    bool saveChart();
    QChartView *chartView() const;
    QChart *chart() const { return m_chart; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *resetZoomButton() const { return m_reset; }
    QListWidget *seriesList() const { return m_list; }

Q_SIGNALS:
    void windowChanged(qint64 ms);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    void draw(qint64 from, qint64 to);
    void axisRangeChanged();
    void placeCursor();
    QValueAxis *axisFor(Axis axis) const;
    QString valueText(int column, float v) const;

    const Samples *m_samples = nullptr;
    QList<Column> m_columns;
    QList<bool> m_shown;
    QList<QList<QLineSeries *>> m_series;
    QList<QColor> m_colours;
    bool m_live = false;
    bool m_paused = false;
    bool m_zoomed = false;
    bool m_drawing = false;
    qint64 m_windowMs = 3600 * 1000;
    qint64 m_maxStepMs = 0;
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_cursor = -1;
    bool m_cursorOn = false;
    qsizetype m_drawnPoints = 0;
    std::function<QString(qint64)> m_timeText;

    QChart *m_chart = nullptr;
    Canvas *m_view = nullptr;
    QDateTimeAxis *m_time = nullptr;
    QValueAxis *m_degrees = nullptr;
    QValueAxis *m_percent = nullptr;
    QValueAxis *m_other = nullptr;
    QLineSeries *m_anchor = nullptr; // empty, on the time and degree scales: maps mouse positions to times
    QGraphicsLineItem *m_cursorLine = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_readout = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace vc::trend

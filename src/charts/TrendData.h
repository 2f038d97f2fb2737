#pragma once
// Values over time as the trend charts draw them: the live monitor's recent values in a ring of fixed
// size, and a whole log file in a table. Both are read through Samples, so one chart and one thinning
// step serve both.
//
// Times are milliseconds of a clock without time zone: a log line's "2024/03/05 14:00:10" and the live
// monitor's local time both become the UTC instant with the same date and time, so the chart shows the
// times as they were written and never shifts them by an hour in summer.
//
// A value that is NaN is no value: the link was lost there, or the file's cell held no number. The chart
// breaks its line there rather than drawing across.

#include <QList>
#include <QPointF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vc::trend {

inline constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// Which scale a series is drawn against.
enum class Axis { Temperature, Percent, Other };

struct Column
{
    QString name;  // the log column's name (without "dsp"), or the live series' key
    QString title; // what the legend and the series list say
    Axis axis = Axis::Other;
};

// The scale a log column belongs on, from its name.
Axis axisForColumn(const QString &name);

class Samples
{
public:
    virtual ~Samples() = default;
    virtual qsizetype size() const = 0;
    virtual qint64 timeMs(qsizetype i) const = 0; // never decreasing with i
    virtual float value(qsizetype i, int column) const = 0;

    bool isEmpty() const { return size() == 0; }
    // The first sample at or after t.
    qsizetype lowerBound(qint64 t) const;
    // The last sample at or before t, -1 when there is none.
    qsizetype atOrBefore(qint64 t) const;
};

// The newest samples of a fixed number of columns, at most capacity of them: the oldest goes when a new one
// comes. Its memory is taken once, when it is made or its capacity changes, never per sample.
class TrendRing final : public Samples
{
public:
    TrendRing(int columns, qsizetype capacity);

    int columns() const { return m_columns; }
    qsizetype capacity() const { return m_capacity; }
    // Keeps the newest samples that fit.
    void setCapacity(qsizetype capacity);
    void clear();

    // values: one per column.
    void append(qint64 timeMs, const float *values);
    // A row without values: the line breaks here. A second gap in a row adds nothing.
    void appendGap(qint64 timeMs);
    bool endsWithGap() const;

    qsizetype size() const override { return m_size; }
    qint64 timeMs(qsizetype i) const override { return m_times[slot(i)]; }
    float value(qsizetype i, int column) const override { return m_values[size_t(slot(i)) * m_columns + column]; }
    // Bytes the ring holds for its samples.
    qsizetype bytes() const;

private:
    size_t slot(qsizetype i) const { return size_t((m_first + i) % m_capacity); }

    int m_columns;
    qsizetype m_capacity;
    qsizetype m_first = 0;
    qsizetype m_size = 0;
    std::vector<qint64> m_times;
    std::vector<float> m_values;
};

// A whole file's samples, column by column.
class TrendTable final : public Samples
{
public:
    std::vector<qint64> times;
    std::vector<std::vector<float>> values; // values[column][row]

    qsizetype size() const override { return qsizetype(times.size()); }
    qint64 timeMs(qsizetype i) const override { return times[size_t(i)]; }
    float value(qsizetype i, int column) const override { return values[size_t(column)][size_t(i)]; }
};

// One column between fromMs and toMs, thinned for a chart `pixels` wide: of the samples that fall on one
// pixel column the lowest and the highest are kept, in the order they came, so a spike of one sample stays
// as high as it was however many samples share its pixel. A column with two samples or fewer keeps them all.
// The line breaks (a new segment) at a sample without value and where the time between two samples is
// longer than maxStepMs (0: never). The sample just outside each end is included so the line runs to the
// chart's edges.
struct Thinned
{
    QList<QList<QPointF>> segments;
    qsizetype points = 0;
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
};
Thinned thin(const Samples &samples, int column, qint64 fromMs, qint64 toMs, int pixels, qint64 maxStepMs);

// The typical time between samples (the median of the first steps), for a log's maxStepMs.
qint64 typicalStepMs(const Samples &samples);

} // namespace vc::trend

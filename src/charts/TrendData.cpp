/*
 * Stores samples by time and turns one column of them into line segments short enough to draw. The
 * two binary searches work on any Samples, and thin() uses them to find its range before walking
 * it once. They rely on times that never decrease, and the ring does not check this when a row is
 * appended, so its callers must add rows in time order. A gap is stored as an ordinary row of NaN
 * values, which thin() later turns into a break in the line.
 */
#include "charts/TrendData.h"

#include <algorithm>

namespace vc::trend {

Axis axisForColumn(const QString &name)
{
    // The unit's temperatures and the settings in degrees; the fan speeds are percentages. Counters, flags,
    // modes and codes go on a scale of their own.
    if (name.contains(QLatin1String("Fanspeed"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("FanSpeed"), Qt::CaseInsensitive))
        return name.contains(QLatin1String("Counter")) ? Axis::Other : Axis::Percent;
    // This test stands before the temperature words, so a name that holds both goes on the other
    // scale: "TempErrorCounter" gives Other, not Temperature.
    if (name.contains(QLatin1String("Counter")) || name.contains(QLatin1String("Error"))
        || name.contains(QLatin1String("InUse")) || name.startsWith(QLatin1String("Flag"))
        || name.startsWith(QLatin1String("bFlag")))
        return Axis::Other;
    if (name.contains(QLatin1String("Temp")) || name.contains(QLatin1String("Setpoint"))
        || name.contains(QLatin1String("DeadBand")))
        return Axis::Temperature;
    return Axis::Other;
}

// Samples before lo are earlier than t and those from hi on are not, until the two meet. With
// times 10, 20, 20, 30, t = 20 gives 1, the first of the equal ones, and t = 31 gives 4, which is
// size() and no valid index.
qsizetype Samples::lowerBound(qint64 t) const
{
    qsizetype lo = 0;
    qsizetype hi = size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeMs(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Searches for the first sample later than t and steps back one. With times 10, 20, 20, 30, t = 20
// ends at lo = 3 and gives 2, the last of the equal ones; t = 5 gives -1.
qsizetype Samples::atOrBefore(qint64 t) const
{
    qsizetype lo = 0;
    qsizetype hi = size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeMs(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// A capacity of at least 1 keeps the modulo in slot() from dividing by zero.
TrendRing::TrendRing(int columns, qsizetype capacity) : m_columns(std::max(columns, 1)), m_capacity(std::max<qsizetype>(capacity, 1))
{
    m_times.resize(size_t(m_capacity));
    m_values.resize(size_t(m_capacity) * size_t(m_columns));
}

void TrendRing::setCapacity(qsizetype capacity)
{
    capacity = std::max<qsizetype>(capacity, 1);
    if (capacity == m_capacity)
        return;
    const qsizetype keep = std::min(m_size, capacity);
    std::vector<qint64> times(static_cast<size_t>(capacity));
    std::vector<float> values(size_t(capacity) * size_t(m_columns));
    for (qsizetype i = 0; i < keep; ++i) {
        // Skips the oldest rows that no longer fit: with 5 rows and a new capacity of 3, rows 2, 3
        // and 4 are copied. The reads go through the old layout, so the members may change only
        // after this loop.
        const qsizetype from = m_size - keep + i;
        times[size_t(i)] = timeMs(from);
        for (int c = 0; c < m_columns; ++c)
            values[size_t(i) * m_columns + c] = value(from, c);
    }
    m_times = std::move(times);
    m_values = std::move(values);
    m_capacity = capacity;
    // The copy starts with its oldest row in slot 0.
    m_first = 0;
    m_size = keep;
}

void TrendRing::clear()
{
    m_first = 0;
    m_size = 0;
}

// Until the ring is full a row goes in the first free slot; after that it overwrites the oldest,
// and m_first moves on so that index 0 is again the oldest. With capacity 3 the fourth row lands
// in slot 0 and the reading order becomes slots 1, 2, 0.
void TrendRing::append(qint64 timeMs, const float *values)
{
    size_t at;
    if (m_size < m_capacity) {
        at = slot(m_size);
        ++m_size;
    } else {
        at = size_t(m_first);
        m_first = (m_first + 1) % m_capacity;
    }
    m_times[at] = timeMs;
    std::copy(values, values + m_columns, m_values.begin() + qsizetype(at) * m_columns);
}

// One column with a value is enough for the newest row not to be a gap.
bool TrendRing::endsWithGap() const
{
    if (m_size == 0)
        return false;
    for (int c = 0; c < m_columns; ++c)
        if (!std::isnan(value(m_size - 1, c)))
            return false;
    return true;
}

void TrendRing::appendGap(qint64 timeMs)
{
    // Nothing before it to break from, or broken already.
    if (m_size == 0 || endsWithGap())
        return;
    std::vector<float> none(size_t(m_columns), kNoValue);
    // The gap takes a slot like any row, so in a full ring it pushes out the oldest one.
    append(timeMs, none.data());
}

qsizetype TrendRing::bytes() const
{
    return qsizetype(m_times.capacity() * sizeof(qint64) + m_values.capacity() * sizeof(float));
}

Thinned thin(const Samples &samples, int column, qint64 fromMs, qint64 toMs, int pixels, qint64 maxStepMs)
{
    Thinned out;
    const qsizetype n = samples.size();
    if (n == 0 || toMs < fromMs)
        return out;
    pixels = std::max(pixels, 1);
    // One sample further out on each side, held within the valid indexes. With times 10, 20, 30,
    // 40 and a range of 15 to 25, first is 0 and last is 2.
    const qsizetype first = std::max<qsizetype>(samples.lowerBound(fromMs) - 1, 0);
    qsizetype last = samples.atOrBefore(toMs) + 1;
    last = std::min(last, n - 1);
    if (last < first)
        return out;

    // At least 1, so a range of a single instant does not divide by zero.
    const double span = double(std::max<qint64>(toMs - fromMs, 1));
    QList<QPointF> segment;
    // The pixel column being gathered: its lowest and highest sample.
    qint64 bucket = std::numeric_limits<qint64>::min();
    qsizetype lowAt = -1, highAt = -1, count = 0;
    float lowValue = 0, highValue = 0;
    qint64 previousTime = 0;
    bool havePrevious = false;

    // Writes the gathered pixel column in time order, as one point when the lowest and highest are
    // the same sample. Values 5, 9, 2 on one pixel leave 9 and then 2.
    const auto flush = [&] {
        if (count == 0)
            return;
        const qsizetype a = std::min(lowAt, highAt);
        const qsizetype b = std::max(lowAt, highAt);
        segment.append(QPointF(double(samples.timeMs(a)), double(samples.value(a, column))));
        if (b != a)
            segment.append(QPointF(double(samples.timeMs(b)), double(samples.value(b, column))));
        count = 0;
    };
    // Flushes first, so the points gathered so far end the old segment. An empty segment is not
    // stored, so leading or repeated gaps add nothing.
    const auto breakLine = [&] {
        flush();
        if (!segment.isEmpty()) {
            out.points += segment.size();
            out.segments.append(std::move(segment));
            segment = QList<QPointF>();
        }
        bucket = std::numeric_limits<qint64>::min();
    };

    for (qsizetype i = first; i <= last; ++i) {
        const float v = samples.value(i, column);
        const qint64 t = samples.timeMs(i);
        if (std::isnan(v)) {
            breakLine();
            havePrevious = false;
            continue;
        }
        // With maxStepMs at 5000, samples at 1000 and 7000 are split, while a step of exactly 5000
        // is still joined.
        if (havePrevious && maxStepMs > 0 && t - previousTime > maxStepMs)
            breakLine();
        havePrevious = true;
        previousTime = t;

        // Samples outside the range (the one on each side) get a pixel column of their own.
        const qint64 b = t < fromMs ? -1 : t > toMs ? qint64(pixels) : qint64(double(t - fromMs) / span * pixels);
        // For a range of 0 to 1000 on 100 pixels, times 255 and 259 both fall in column 25 and are
        // gathered together.
        if (b != bucket) {
            flush();
            bucket = b;
        }
        if (count == 0 || v < lowValue) {
            lowValue = v;
            lowAt = i;
        }
        if (count == 0 || v > highValue) {
            highValue = v;
            highAt = i;
        }
        ++count;
        // The neighbours outside the range do not stretch low and high. With no value inside, low
        // stays above high.
        if (t >= fromMs && t <= toMs) {
            out.low = std::min(out.low, v);
            out.high = std::max(out.high, v);
        }
    }
    // Without this the last pixel column and the last segment would be lost.
    breakLine();
    return out;
}

qint64 typicalStepMs(const Samples &samples)
{
    std::vector<qint64> steps;
    const qsizetype n = std::min<qsizetype>(samples.size(), 201);
    for (qsizetype i = 1; i < n; ++i) {
        const qint64 d = samples.timeMs(i) - samples.timeMs(i - 1);
        if (d > 0)
            steps.push_back(d);
    }
    if (steps.empty())
        return 0;
    // Only the middle element needs its sorted place. Steps of 1000, 1000 and 60000 give 1000, so
    // one long pause does not count; an even number of steps gives the upper of the two middle
    // ones.
    std::nth_element(steps.begin(), steps.begin() + qsizetype(steps.size() / 2), steps.end());
    return steps[steps.size() / 2];
}

} // namespace vc::trend

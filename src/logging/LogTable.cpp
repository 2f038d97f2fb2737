#include "logging/LogTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace vc {

namespace {

constexpr qint64 kChunk = 1 << 20;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

// "Date", "Time", the columns, and the empty field after the line's last TAB.
const std::string_view kHeaderStart = "Date\tTime\t";

int digits(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "hh:mm:ss" as milliseconds of the day; -1 when it is not a time.
qint64 timeOfDay(std::string_view s)
{
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        return -1;
    const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
    if (h < 0 || m < 0 || sec < 0 || h > 23 || m > 59 || sec > 59)
        return -1;
    return (qint64(h) * 3600 + m * 60 + sec) * 1000;
}

struct Reader
{
    explicit Reader(LogTable &t) : table(t) {}

    LogTable &table;
    qsizetype fieldCount = 0; // of every line, as the header has them
    int columnCount = 0;
    bool haveHeader = false;
    bool styleKnown = false;
    qint64 lastTime = std::numeric_limits<qint64>::min();
    std::vector<std::vector<float>> values; // every column, numbers or not
    std::vector<char> hasNumber;
    std::vector<std::string_view> fields;
    // The dates of a live log repeat on thousands of lines: one conversion per date.
    std::string lastDate;
    qint64 lastDateMs = -1;

    bool header(std::string_view line)
    {
        if (line.substr(0, kHeaderStart.size()) != kHeaderStart)
            return false;
        split(line);
        fieldCount = qsizetype(fields.size());
        // The columns end at the first empty name (the line's last TAB and the extra TAB before CR).
        for (size_t i = 2; i < fields.size() && !fields[i].empty(); ++i) {
            const QString name = QString::fromLatin1(fields[i].data(), qsizetype(fields[i].size()));
            table.columns.append({name, name, trend::axisForColumn(name)});
        }
        columnCount = int(table.columns.size());
        values.resize(size_t(columnCount));
        hasNumber.assign(size_t(columnCount), 0);
        haveHeader = true;
        return columnCount > 0;
    }

    void split(std::string_view line)
    {
        fields.clear();
        size_t from = 0;
        while (true) {
            const size_t tab = line.find('\t', from);
            if (tab == std::string_view::npos) {
                fields.push_back(line.substr(from));
                return;
            }
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
    }

    qint64 dateMs(std::string_view s)
    {
        if (s.size() == 7 && s.substr(0, 4) == "Day_") {
            if (styleKnown && !table.dayNumbers)
                return -1;
            const int day = digits(s, 4, 3);
            if (day < 0)
                return -1;
            styleKnown = true;
            table.dayNumbers = true;
            return day * kDayMs;
        }
        if (s.size() != 10 || s[4] != '/' || s[7] != '/' || (styleKnown && table.dayNumbers))
            return -1;
        if (s == lastDate)
            return lastDateMs;
        const QDate d(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
        if (!d.isValid())
            return -1;
        styleKnown = true;
        lastDate.assign(s);
        lastDateMs = QDateTime(d, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        return lastDateMs;
    }

    // Room for the lines still to come, judged from those so far: the columns then grow once instead of
    // doubling (and holding half their memory unused) as the file goes on.
    void reserveFor(qint64 bytesPerLine, qint64 fileBytes)
    {
        const size_t rows = size_t(fileBytes / std::max<qint64>(bytesPerLine, 1) * 21 / 20 + 16);
        table.samples.times.reserve(rows);
        for (auto &column : values)
            column.reserve(rows);
    }

    void line(std::string_view text)
    {
        // The field count first, so a bad line leaves nothing behind.
        if (qsizetype(std::count(text.begin(), text.end(), '\t')) + 1 != fieldCount) {
            ++table.badLines;
            return;
        }
        const size_t dateEnd = text.find('\t');
        const size_t timeEnd = text.find('\t', dateEnd + 1);
        const qint64 day = dateMs(text.substr(0, dateEnd));
        const qint64 time = timeOfDay(text.substr(dateEnd + 1, timeEnd - dateEnd - 1));
        if (day < 0 || time < 0 || day + time < lastTime) {
            ++table.badLines;
            return;
        }
        lastTime = day + time;
        table.samples.times.push_back(lastTime);
        const char *p = text.data() + timeEnd + 1;
        const char *const end = text.data() + text.size();
        for (int c = 0; c < columnCount; ++c) {
            const char *tab = static_cast<const char *>(std::memchr(p, '\t', size_t(end - p)));
            const char *cellEnd = tab ? tab : end;
            float v = trend::kNoValue;
            if (number(p, cellEnd, v))
                hasNumber[size_t(c)] = 1;
            values[size_t(c)].push_back(v);
            p = tab ? tab + 1 : end;
        }
        ++table.lines;
    }

    // The values are written as "-12.5", "48", "0.0": those are read here digit by digit; anything else
    // (an exponent, a plus sign) by the library, which takes several times as long.
    static bool number(const char *p, const char *end, float &out)
    {
        static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        if (p == end)
            return false;
        const char *s = p;
        const bool negative = *s == '-';
        if (negative)
            ++s;
        quint64 mantissa = 0;
        int digitCount = 0;
        int decimals = 0;
        bool point = false;
        bool plain = s != end;
        for (; s != end && plain; ++s) {
            const char c = *s;
            if (c >= '0' && c <= '9') {
                mantissa = mantissa * 10 + quint64(c - '0');
                ++digitCount;
                decimals += point;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain && digitCount > 0 && digitCount <= 18 && decimals <= 9) {
            const double v = double(mantissa) / kScale[decimals];
            out = float(negative ? -v : v);
            return true;
        }
        float v = 0;
        const auto [at, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || at != end)
            return false;
        out = v;
        return true;
    }

    void finish()
    {
        QList<trend::Column> numeric;
        for (int c = 0; c < columnCount; ++c) {
            if (!hasNumber[size_t(c)])
                continue;
            numeric.append(table.columns[c]);
            values[size_t(c)].shrink_to_fit();
            table.samples.values.push_back(std::move(values[size_t(c)]));
        }
        table.columns = numeric;
        table.samples.times.shrink_to_fit();
    }
};

} // namespace

QString LogTable::skippedNote() const
{
    if (badLines == 0)
        return QString();
    return QStringLiteral("%1 of %2 lines skipped (cut short, wrong number of columns, unreadable date or time, "
                          "or out of time order).")
        .arg(badLines)
        .arg(badLines + lines);
}

QString LogTable::timeText(qint64 ms) const
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (dayNumbers)
        return QStringLiteral("Day_%1 ").arg(ms / kDayMs, 3, 10, QLatin1Char('0')) + t.toString(QStringLiteral("hh:mm:ss"));
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

LogTable readLogTable(const QString &path, const LogReadProgress &progress)
{
    LogTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        table.error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return table;
    }
    const QString notALog = QStringLiteral("%1 is not a log file: its first line is not a log file's header "
                                           "(\"Date\", \"Time\" and the column names, separated by TABs).")
                                .arg(QFileInfo(path).fileName());
    const qint64 total = file.size();
    qint64 done = 0;
    Reader reader(table);
    QByteArray buffer;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    bool atEnd = false;
    while (!atEnd) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0) {
            table.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return table;
        }
        atEnd = n == 0;
        done += n;
        buffer.append(chunk.constData(), n);
        const char *p = buffer.constData();
        const qsizetype size = buffer.size();
        qsizetype from = 0;
        // Lines end in CR (the writer's), LF or CR LF; the text after the last end waits for the next piece,
        // unless the file ends there (a line cut short by the end of the file).
        // Where the next CR and the next LF are, each searched for again only once passed.
        qsizetype cr = -1, lf = -1;
        const auto next = [&](char c, qsizetype &at) {
            if (at >= from)
                return;
            const void *hit = std::memchr(p + from, c, size_t(size - from));
            at = hit ? qsizetype(static_cast<const char *>(hit) - p) : size;
        };
        while (from < size) {
            next('\r', cr);
            next('\n', lf);
            const qsizetype end = std::min(cr, lf);
            if (end == size && !atEnd)
                break;
            const std::string_view text(p + from, size_t(end - from));
            from = end + 1;
            if (text.empty())
                continue;
            if (!reader.haveHeader) {
                if (!reader.header(text)) {
                    table.error = notALog;
                    return table;
                }
                continue;
            }
            reader.line(text);
            if (reader.table.lines == 1000)
                reader.reserveFor((done - qint64(size - from)) / 1001, total);
        }
        buffer.remove(0, std::min(from, size));
        if (!reader.haveHeader && done >= 64 * 1024) {
            // No line end in the first 64 kB: not a file of lines at all.
            table.error = notALog;
            return table;
        }
        if (progress && !progress(done, total)) {
            table.cancelled = true;
            return table;
        }
    }
    if (!reader.haveHeader) {
        table.error = notALog;
        return table;
    }
    reader.finish();
    return table;
}

} // namespace vc

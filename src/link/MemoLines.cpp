#include "link/MemoLines.h"

#include <cstring>

namespace vc::memo {

namespace {

QString cutNote(qsizetype size)
{
    return QStringLiteral(" ... (%1 characters)").arg(size);
}

} // namespace

void Batch::clearPending()
{
    // Keeps the capacity: under a flood the same text fills up again before the next flush.
    m_pending.resize(0);
    m_pendingLines = 0;
    m_clear = true;
    m_count = 0;
}

template <typename View>
void Batch::appendShown(View line)
{
    if (m_pendingLines++ > 0)
        m_pending += QLatin1Char('\n');
    if (line.size() <= kMaxLineChars) {
        m_pending += line;
    } else {
        m_pending += line.first(kMaxLineChars);
        m_pending += cutNote(line.size());
    }
}

bool Batch::add(const QString &line)
{
    // The line that passes the limit is appended and cleared with the rest.
    if (++m_count > kMaxLines)
        clearPending();
    else
        appendShown(QStringView(line));
    return due();
}

bool Batch::addFrames(QByteArrayView texts)
{
    const char *p = texts.data();
    const char *const end = p + texts.size();
    qsizetype lines = 0;
    for (const char *at = p; at < end; ++lines) {
        const void *zero = std::memchr(at, 0, size_t(end - at));
        at = zero ? static_cast<const char *>(zero) + 1 : end;
    }
    if (lines == 0)
        return false;

    // Of these lines, those up to the last clear they cause would be dropped by it: skip them unmade. Each
    // clear takes the lines that fill the memo up to its limit and the one that passes it.
    qsizetype skip = 0;
    while (lines - skip > qsizetype(kMaxLines - m_count)) {
        skip += kMaxLines - m_count + 1;
        clearPending();
    }
    for (; skip > 0; --skip)
        p = static_cast<const char *>(std::memchr(p, 0, size_t(end - p))) + 1;
    while (p < end) {
        const void *zero = std::memchr(p, 0, size_t(end - p));
        const char *lineEnd = zero ? static_cast<const char *>(zero) : end;
        appendShown(QLatin1StringView(p, lineEnd - p));
        ++m_count;
        p = lineEnd + 1;
    }
    return due();
}

Batch::Flush Batch::take()
{
    Flush f{std::exchange(m_clear, false), std::exchange(m_pending, QString()), std::exchange(m_pendingLines, 0)};
    m_due = false;
    return f;
}

void Batch::reset()
{
    m_pending.clear();
    m_pendingLines = 0;
    m_clear = false;
    m_count = 0;
}

} // namespace vc::memo

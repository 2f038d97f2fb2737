#include "link/MemoLines.h"

#include <utility>

namespace vc::memo {

QString shownLine(const QString &line)
{
    if (line.size() <= kMaxLineChars)
        return line;
    return line.left(kMaxLineChars) + QStringLiteral(" ... (%1 characters)").arg(line.size());
}

bool Batch::add(const QString &line)
{
    // The line that passes the limit is appended and cleared with the rest.
    if (++m_count > kMaxLines) {
        m_pending.clear();
        m_clear = true;
        m_count = 0;
    } else {
        m_pending << shownLine(line);
    }
    return !std::exchange(m_due, true);
}

Batch::Flush Batch::take()
{
    Flush f{std::exchange(m_clear, false), std::exchange(m_pending, {})};
    m_due = false;
    return f;
}

void Batch::reset()
{
    m_pending.clear();
    m_clear = false;
    m_count = 0;
}

} // namespace vc::memo

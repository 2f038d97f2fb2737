#pragma once
// What the serial window's memos keep, and when they show it. A broken or hostile line can hand over a
// 1900-character frame thousands of times a second, and laying out text costs the window thread far more
// than decoding it. So an over-long line is cut (its full length noted), each memo is cleared when it passes
// its line limit, and lines are shown in batches: everything that arrived during one turn of the event loop
// goes into the memo at once, which costs one layout instead of one per line.

#include <QString>
#include <QStringList>

namespace vc::memo {

// ComMemo and ComInfo are cleared when they pass this many lines.
constexpr int kMaxLines = 10000;
// Characters of a line that are shown; the longest regular frame is well below this.
constexpr int kMaxLineChars = 300;

// The line as a memo shows it.
QString shownLine(const QString &line);

// The lines on their way into one memo, with the memo's line count kept alongside, so the limit is applied
// as each line arrives whatever the batching.
class Batch
{
public:
    // Takes one line; false when a flush is already due (the caller schedules one on true).
    bool add(const QString &line);
    // What the next flush does: clear the memo first (it passed its limit), then append these lines.
    struct Flush
    {
        bool clearFirst = false;
        QStringList lines;
    };
    Flush take();
    // The memo was cleared by hand: nothing pending, nothing in it.
    void reset();
    // Lines the memo holds once the pending ones are shown.
    int lineCount() const { return m_count; }

private:
    QStringList m_pending;
    bool m_clear = false;
    bool m_due = false;
    int m_count = 0;
};

} // namespace vc::memo

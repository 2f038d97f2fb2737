#pragma once
// What the serial window's memos keep, and when they show it. A broken or hostile line can hand over a
// 1900-character frame thousands of times a second, and laying out text costs the window thread far more
// than decoding it. So an over-long line is cut (its full length noted), each memo is cleared when it passes
// its line limit, and lines are shown in batches: everything that arrived since the last batch goes into the
// memo at once, and under a flood a memo takes a batch at most every kRefreshMs. Putting a line into a memo's
// document costs microseconds; a replayed capture or a hostile line brings a million lines a second, of which
// the memo keeps the last kMaxLines at most, so lines that a later clear would drop never reach the document.

#include <QByteArrayView>
#include <QString>

#include <utility>

namespace vc::memo {

// ComMemo and ComInfo are cleared when they pass this many lines.
constexpr int kMaxLines = 10000;
// Characters of a line that are shown; the longest regular frame is well below this.
constexpr int kMaxLineChars = 300;
// The shortest time between two batches of the memos (real time: it paces what the screen shows). A line
// after a quiet spell shows at the end of the event loop's turn.
constexpr int kRefreshMs = 100;
// Under a flood a batch holds up to kMaxLines lines and takes tens of milliseconds; the next one waits this
// many times as long, so the memos never take more than a small share of the window thread.
constexpr int kRefreshLoadFactor = 10;

// The lines on their way into one memo, with the memo's line count kept alongside, so the limit is applied
// as each line arrives whatever the batching. They wait as one text, ready for the memo: a line costs no
// allocation of its own, and lines that a clear drops before the next flush are never made into text.
class Batch
{
public:
    // Takes one line; false when a flush is already due (the caller schedules one on true).
    bool add(const QString &line);
    // Takes the frame texts of FrameDecoder::comMemoFrames (Latin-1, each followed by a zero byte) as one
    // line each, exactly as add() would one by one.
    bool addFrames(QByteArrayView texts);
    // What the next flush does: clear the memo first (it passed its limit), then append these lines.
    struct Flush
    {
        bool clearFirst = false;
        // The lines, separated by line feeds.
        QString text;
        int lines = 0;
    };
    Flush take();
    // The memo was cleared by hand: nothing pending, nothing in it.
    void reset();
    // Lines the memo holds once the pending ones are shown.
    int lineCount() const { return m_count; }

private:
    bool due() { return !std::exchange(m_due, true); }
    void clearPending();
    // The line as the memo shows it (cut after kMaxLineChars, with its length), after the lines before it.
    template <typename View>
    void appendShown(View line);

    QString m_pending;
    int m_pendingLines = 0;
    bool m_clear = false;
    bool m_due = false;
    int m_count = 0;
};

} // namespace vc::memo

#pragma once
// Collects received bytes into frame texts. The receive thread feeds whatever one read returned; each ">"
// hands the text collected since the last "<" to the callback.
//
// The buffer keeps the unit firmware's rules, which the units' odd traffic relies on: "<" zero-fills the
// buffer and restarts at position 0; ">" hands over the text up to the first zero byte but leaves buffer and
// position alone, so bytes after a ">" without a new "<" are appended to the previous text; CR and LF are
// dropped anywhere; after every stored byte a position above 1900 wraps to 0 (a runaway stream overwrites
// the start instead of growing).

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <functional>

namespace vc {

class FrameAssembler
{
public:
    static constexpr int kBufferSize = 2000;
    static constexpr int kWrapAbove = 1900;

    using FrameHandler = std::function<void(const QByteArray &text)>;

    explicit FrameAssembler(FrameHandler onFrame = {});

    void setFrameHandler(FrameHandler onFrame) { m_onFrame = std::move(onFrame); }

    // Takes received bytes in order; calls the handler once per ">" (possibly several times per call).
    void feed(QByteArrayView bytes);

    // Replaces the buffer content with text (cut to what fits before the wrap), as if it had just been
    // received between "<" and ">"; the write position goes to its end.
    void inject(QByteArrayView text);

    // The collected text up to its first zero byte.
    QByteArray text() const;
    // The same into out, in the storage out already has when nothing else shares it (a replay hands
    // millions of frames through here).
    void copyText(QByteArray &out) const;
    int writePosition() const { return m_pos; }
    // Zero-fills the buffer and restarts at position 0 (what a "<" does).
    void clear();

private:
    std::array<char, kBufferSize> m_buf{};
    int m_pos = 0;
    int m_dirtyEnd = 0; // one past the highest position written since the last clear
    FrameHandler m_onFrame;
};

} // namespace vc

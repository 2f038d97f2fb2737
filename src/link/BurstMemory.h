#pragma once
// A flood on the line (a hostile or broken unit, one stuck repeating a long frame) makes the program
// allocate and free hundreds of megabytes within seconds: frame texts, hand-over queues, memo lines. The
// C library keeps what was freed for reuse, so after the flood the program would go on holding its peak.
// This watch is told of every frame decoded and is ticked on a steady beat; once the frames since the last
// release stand for at least kFloodBytes and the line has then been quiet for kQuietMs, it hands the freed
// memory back (once per flood: a quiet line costs nothing). A frame stands for its text and kFrameBytes more:
// a stream of short garbage frames allocates far more in memo lines and reports than in frame text.
//
// Ordinary polling brings some 75 short frames every five seconds, so it passes kFloodBytes about every
// quarter of an hour, and then costs one release of a millisecond or so in a quiet moment.

#include <QtGlobal>

#include <functional>

namespace vc {

class BurstMemory
{
public:
    static constexpr qint64 kFloodBytes = 4 * 1024 * 1024;
    static constexpr qint64 kQuietMs = 1000;
    static constexpr qint64 kFrameBytes = 256;

    using Release = std::function<void()>;

    // release defaults to releaseFreedMemory() (common/Platform.h).
    explicit BurstMemory(Release release = {});

    // A frame with a text of this many bytes was decoded.
    void decoded(qsizetype textBytes)
    {
        m_sinceRelease += textBytes + kFrameBytes;
        m_heard = true;
    }
    // Called every beatMs of program time; true when it released memory on this beat.
    bool beat(qint64 beatMs);

    qint64 bytesSinceRelease() const { return m_sinceRelease; }
    int releases() const { return m_releases; }
    // Tests count the releases instead of making them.
    void setRelease(Release release);

private:
    Release m_release;
    qint64 m_sinceRelease = 0;
    qint64 m_quietMs = 0;
    bool m_heard = false;
    int m_releases = 0;
};

} // namespace vc

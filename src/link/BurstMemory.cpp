/*
 * Adds up quiet beats after traffic and calls the release once both thresholds are met.
 */
#include "link/BurstMemory.h"

#include "common/Platform.h"

namespace vc {

BurstMemory::BurstMemory(Release release)
{
    setRelease(std::move(release));
}

void BurstMemory::setRelease(Release release)
{
    m_release = release ? std::move(release) : Release(&releaseFreedMemory);
}

bool BurstMemory::beat(qint64 beatMs)
{
    // The beat after a frame adds no quiet time: with 250 ms beats, the fifth releases at the
    // earliest.
    if (m_heard) {
        m_heard = false;
        m_quietMs = 0;
        return false;
    }
    m_quietMs += beatMs;
    if (m_sinceRelease < kFloodBytes || m_quietMs < kQuietMs)
        return false;
    m_sinceRelease = 0;
    ++m_releases;
    m_release();
    return true;
}

} // namespace vc

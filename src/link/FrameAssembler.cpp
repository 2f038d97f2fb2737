#include "link/FrameAssembler.h"

#include <algorithm>
#include <cstring>

namespace vc {

FrameAssembler::FrameAssembler(FrameHandler onFrame) : m_onFrame(std::move(onFrame)) {}

void FrameAssembler::clear()
{
    // Only the part written since the last clear can be non-zero.
    std::memset(m_buf.data(), 0, size_t(m_dirtyEnd));
    m_dirtyEnd = 0;
    m_pos = 0;
}

void FrameAssembler::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        const char ch = *p++;
        switch (ch) {
        case '<':
            clear();
            break;
        case '>':
            if (m_onFrame)
                m_onFrame(text());
            break;
        case '\r':
        case '\n':
            break;
        default:
            m_buf[size_t(m_pos)] = ch;
            if (++m_pos > m_dirtyEnd)
                m_dirtyEnd = m_pos;
            if (m_pos > kWrapAbove)
                m_pos = 0;
            break;
        }
    }
}

void FrameAssembler::inject(QByteArrayView text)
{
    clear();
    // Positions above the wrap limit are never written, so the text always ends in a zero byte.
    const int n = int(std::min<qsizetype>(text.size(), kWrapAbove + 1));
    std::memcpy(m_buf.data(), text.data(), size_t(n));
    m_dirtyEnd = n;
    m_pos = n > kWrapAbove ? 0 : n;
}

QByteArray FrameAssembler::text() const
{
    QByteArray out;
    copyText(out);
    return out;
}

void FrameAssembler::copyText(QByteArray &out) const
{
    // Everything from m_dirtyEnd on is zero.
    const void *zero = std::memchr(m_buf.data(), 0, size_t(m_dirtyEnd));
    const qsizetype n = zero ? static_cast<const char *>(zero) - m_buf.data() : qsizetype(m_dirtyEnd);
    out.resize(n);
    if (n > 0)
        std::memcpy(out.data(), m_buf.data(), size_t(n));
}

} // namespace vc

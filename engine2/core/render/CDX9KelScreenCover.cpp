#include "engine2/core/render/CDX9KelScreenCover.h"

#include <algorithm>

namespace Vorna2 {

CDX9KelScreenCover g_ScreenCover;

void CDX9KelScreenCover::Begin(int width, int height, float depth) {
    m_Rects.clear();
    m_iWidth = width;
    m_iHeight = height;
    m_fDepth = depth;
}

void CDX9KelScreenCover::Add(const RECT& rect) {
    // Less than three pixels across leaves no inside once a pixel is kept
    // clear of each edge.
    if (rect.right - rect.left < 3 || rect.bottom - rect.top < 3) return;
    // A rectangle inside one already noted adds nothing (a button on its
    // panel); one noted inside the new one goes.
    auto inside = [](const RECT& a, const RECT& b) {
        return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
    };
    for (const RECT& r : m_Rects)
        if (inside(rect, r)) return;
    m_Rects.erase(std::remove_if(m_Rects.begin(), m_Rects.end(), [&](const RECT& r) { return inside(r, rect); }),
                  m_Rects.end());
    m_Rects.push_back(rect);
}

int CDX9KelScreenCover::Find(float x, float y, float depth) const {
    if (m_iWidth <= 0 || m_iHeight <= 0 || !(depth > m_fDepth + 1e-4f) || !(depth <= 1.0f)) return -1;
    // To the GUI's pixels: its quads stand half a pixel up and left of the
    // pixel grid, and a pixel's whole width inside each edge keeps every
    // pixel centre a triangle inside could cover within the rectangle.
    const float px = (x + 1.0f) * 0.5f * static_cast<float>(m_iWidth);
    const float py = (1.0f - y) * 0.5f * static_cast<float>(m_iHeight);
    for (size_t i = 0; i < m_Rects.size(); ++i) {
        const RECT& r = m_Rects[i];
        if (px >= static_cast<float>(r.left + 1) && px <= static_cast<float>(r.right - 1) &&
            py >= static_cast<float>(r.top + 1) && py <= static_cast<float>(r.bottom - 1))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Vorna2

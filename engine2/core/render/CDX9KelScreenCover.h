#pragma once
// The parts of the window that the GUI keeps the 3D scene out of in the
// frame being drawn. The GUI is drawn before the scene and writes its depth,
// near the viewer, wherever a control is at least half opaque; a control
// that is so at every pixel of its rectangle covers that rectangle whole. A
// drawing of the scene may leave out a triangle that lies wholly inside such
// a rectangle and behind the GUI's depth: none of its pixels could pass the
// depth test, so the picture is the same without it.
#include "platform/os/WinTypes.h"

#include <vector>

namespace Vorna2 {

class CDX9KelScreenCover {
public:
    // A frame's GUI starts afresh: no rectangle, for a window of this size
    // (in the GUI's pixels), with the GUI's depth in the device's range 0-1.
    void Begin(int width, int height, float depth);
    // A rectangle (window pixels, right and bottom exclusive) covered whole.
    void Add(const RECT& rect);
    void Clear() { m_Rects.clear(); }
    bool Empty() const { return m_Rects.empty(); }

    // The rectangle that holds a point given in the device's normalised
    // coordinates (x and y -1 to 1, y up; depth 0 to 1) a pixel inside its
    // edges and behind the GUI's depth: its index, or -1.
    int Find(float x, float y, float depth) const;

    const std::vector<RECT>& Rects() const { return m_Rects; }

private:
    std::vector<RECT> m_Rects;
    int m_iWidth = 0;
    int m_iHeight = 0;
    float m_fDepth = 0.0f;
};

// The one screen cover of the campaign engine: the GUI fills it as it draws,
// the scene's drawings read it.
extern CDX9KelScreenCover g_ScreenCover;

} // namespace Vorna2

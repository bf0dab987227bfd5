#pragma once
// Window rectangles in the screen-size tests: how a failure names one,
// whether two cover each other, whether one lies inside another.
#include <sstream>
#include <string>

#include "platform/os/WinTypes.h"

namespace VornaTest {

inline std::string DescribeRect(const RECT& r) {
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return s.str();
}

inline bool RectsOverlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool RectInside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace VornaTest

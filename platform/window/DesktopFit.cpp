/*
 * Fits a window to the desktop: it clamps the window's corner, decides whether a requested size is
 * more than the display can show, and builds the line reported when the desktop's size is used
 * instead.
 */
#include "platform/window/DesktopFit.h"

#include <algorithm>

namespace Platform {

POINT KeepOnDesktop(POINT place, int width, int height, int desktopWidth, int desktopHeight) {
    POINT p = place;
    // Example: place.x 900 with width 300 on a 1024-wide desktop gives min(900, 724) = 724, while
    // width 1200 gives max(0, -176) = 0.
    p.x = std::min<LONG>(p.x, std::max(0, desktopWidth - width));
    p.y = std::min<LONG>(p.y, std::max(0, desktopHeight - height));
    return p;
}

bool PassesDisplay(int width, int height, bool windowed, int lastModeWidth, int lastModeHeight, int desktopWidth,
                   int desktopHeight) {
    const bool tooWide = width > lastModeWidth && width > desktopWidth;
    const bool tooTall = height > desktopHeight && (windowed || height > lastModeHeight);
    return tooWide || tooTall;
}

std::string DesktopSizeTakenLine(const std::string& settingsFile, int askedWidth, int askedHeight, int takenWidth,
                                 int takenHeight) {
    return settingsFile + ": a window of " + std::to_string(askedWidth) + " x " + std::to_string(askedHeight) +
           " was asked for; the desktop's " + std::to_string(takenWidth) + " x " + std::to_string(takenHeight) +
           " is taken";
}

} // namespace Platform

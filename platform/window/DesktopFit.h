#pragma once
// How a program window meets the desktop: where it may lie and what size a
// display can show. Both programs' window objects and render devices take
// these rules, so a window is placed and sized the same way in each.
#include "platform/os/WinTypes.h"

#include <string>

namespace Platform {

// The top-left corner of a window whose client area is width x height, asked
// for at `place` on a desktop of desktopWidth x desktopHeight: `place` where
// the client area fits; where it would pass the desktop's right or bottom
// edge, moved left and up just as far as it must, never past (0, 0). A
// window larger than the desktop lies at 0 on that axis.
POINT KeepOnDesktop(POINT place, int width, int height, int desktopWidth, int desktopHeight);

// Whether a size asked for is one the display cannot show, so that the
// desktop's size is taken instead: wider than the widest display mode (the
// last one listed) and than the desktop; or, for a window, taller than the
// desktop itself, since a window lies on the desktop whatever modes the
// display has; or, full screen, taller than that mode and than the desktop,
// since full screen the display takes any listed mode. Signed comparisons,
// as the settings are read.
bool PassesDisplay(int width, int height, bool windowed, int lastModeWidth, int lastModeHeight, int desktopWidth,
                   int desktopHeight);

// The line a program gives when the window size of its settings file was
// put aside for the desktop's, without its line end:
// "<file>: a window of W x H was asked for; the desktop's W' x H' is taken".
std::string DesktopSizeTakenLine(const std::string& settingsFile, int askedWidth, int askedHeight, int takenWidth,
                                 int takenHeight);

} // namespace Platform

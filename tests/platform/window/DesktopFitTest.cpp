// Where a window may lie on the desktop and which sizes give way to the
// desktop's: the rules both programs place and size their windows by.
#include "platform/window/DesktopFit.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopFit, AWindowIsMovedTowardsTheCornerJustAsFarAsItMustToLieWholeOnTheDesktop) {
    struct Case {
        const char* name;
        int x, y, width, height, desktopWidth, desktopHeight;
        int expX, expY;
    } cases[] = {
        {"fits: the place asked for", 102, 76, 800, 600, 1024, 768, 102, 76},
        {"fits to the pixel", 102, 76, 922, 692, 1024, 768, 102, 76},
        {"one pixel too wide", 102, 76, 923, 600, 1024, 768, 101, 76},
        {"one pixel too tall", 102, 76, 800, 693, 1024, 768, 102, 75},
        {"as large as the desktop", 102, 76, 1024, 768, 1024, 768, 0, 0},
        {"larger than the desktop: no further than the corner", 102, 76, 1300, 5000, 1024, 768, 0, 0},
        {"too wide only", 160, 120, 1500, 600, 1600, 1200, 100, 120},
        {"no desktop known", 0, 0, 640, 480, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT p = Platform::KeepOnDesktop(POINT{c.x, c.y}, c.width, c.height, c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(p.x, c.expX);
        EXPECT_EQ(p.y, c.expY);
    }
}

// The width gives way where it passes the widest mode and the desktop; the
// height of a window where it passes the desktop itself, even on a desktop
// set below the display's largest mode, and full screen only where it also
// passes that mode, which the display can take.
TEST(DesktopFit, AWindowTallerThanTheDesktopOrASizeWiderThanTheWidestModeAndTheDesktopPassesTheDisplay) {
    struct Case {
        const char* name;
        int width, height;
        bool windowed;
        int modeWidth, modeHeight;
        bool passes;
    } cases[] = {
        // Desktop 1024 x 768 throughout.
        {"the desktop's own size, windowed", 1024, 768, true, 1024, 768, false},
        {"the desktop's own size, full screen", 1024, 768, false, 1024, 768, false},
        {"a window far taller than the screen", 1024, 5000, true, 1024, 768, true},
        {"full screen one pixel taller than mode and desktop", 1024, 769, false, 1024, 768, true},
        {"one pixel wider than mode and desktop, windowed", 1025, 768, true, 1024, 768, true},
        {"one pixel wider than mode and desktop, full screen", 1025, 768, false, 1024, 768, true},
        {"a window one pixel taller than a desktop below the largest mode", 800, 769, true, 1280, 1024, true},
        {"full screen taller than the desktop, within the largest mode", 1280, 1024, false, 1280, 1024, false},
        {"a window wider than the desktop, within the widest mode", 1280, 600, true, 1280, 1024, false},
        {"a window taller than the widest mode, within the desktop", 640, 700, true, 640, 480, false},
        {"full screen taller than the widest mode, within the desktop", 640, 700, false, 640, 480, false},
        {"the unset -1, windowed", -1, -1, true, 1024, 768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::PassesDisplay(c.width, c.height, c.windowed, c.modeWidth, c.modeHeight, 1024, 768),
                  c.passes);
    }
    EXPECT_EQ(Platform::DesktopSizeTakenLine("/game/engine.ini", 1024, 5000, 1024, 768),
              "/game/engine.ini: a window of 1024 x 5000 was asked for; the desktop's 1024 x 768 is taken");
}

} // namespace

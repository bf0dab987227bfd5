#pragma once
// The place a windowed program window takes on the desktop, for both
// programs' window objects: a tenth of the desktop from its corner where the
// client area fits, else nearer the corner just as far as it must.
#include "platform/os/WinTypes.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace VornaTest {

// Makes a window of each size with App::CreateWnd and checks where it lies;
// (tenthX, tenthY) is the program's own place on this desktop.
template <class App> void ExpectWindowsKeptOnTheDesktop(int tenthX, int tenthY) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(sw, 200);
    ASSERT_GT(sh, 200);
    struct Case {
        const char* name;
        int width, height, expX, expY;
    } cases[] = {
        {"fits to the pixel", sw - tenthX, sh - tenthY, tenthX, tenthY},
        {"one pixel too wide", sw - tenthX + 1, 100, tenthX - 1, tenthY},
        {"one pixel too tall", 100, sh - tenthY + 1, tenthX, tenthY - 1},
        {"as large as the desktop", sw, sh, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        ASSERT_EQ(app.CreateWnd(c.width, c.height, false, nullptr, true), S_OK);
        int x = -1, y = -1;
        SDL_GetWindowPosition(Platform::GetSdlWindow(app.m_hWnd), &x, &y);
        EXPECT_EQ(x, c.expX);
        EXPECT_EQ(y, c.expY);
    }
}

} // namespace VornaTest

#pragma once
// For tests that write a GUI's input fields themselves: the same presses and
// releases given to the platform's window state as well, so the repeat
// gates (which go by the presses the window saw) see them as a player's.
#include "platform/window/DirectInput.h"
#include "platform/window/Window.h"

namespace VornaTest {

// Takes every waiting event into the platform's state (the messages they
// make are dropped), as one pass of a main loop does.
// A quit asked for meanwhile stays asked for.
inline void TakePlatformEvents() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
    }
}

// The left mouse button (0), right (1) or middle (2) went down or up.
inline void PlatformButton(int button, bool down) {
    Platform::InjectMouseButton(nullptr, button, down, 0, 0);
    TakePlatformEvents();
}

// A key (DIK code) went down or up.
inline void PlatformKey(BYTE dik, bool down) {
    Platform::InjectKey(nullptr, dik, down);
    TakePlatformEvents();
}

} // namespace VornaTest

#pragma once
// For tests that write a GUI's input fields themselves: the same presses and
// releases given to the platform's window state as well, so the repeat
// gates (which go by the presses the window saw) see them as a player's.
#include "platform/window/DirectInput.h"
#include "platform/window/Window.h"

#include <initializer_list>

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

// What a player gives while a screen comes up, all queued at once: the
// pointer to (x, y) of the window, a click there, each key (DIK code)
// pressed and let go, a character typed and a wheel turn.
inline void QueueAClickKeysTextAndAWheelTurn(HWND window, int x, int y, std::initializer_list<BYTE> keys) {
    Platform::InjectMouseMove(window, x, y);
    Platform::InjectMouseButton(window, 0, true, x, y);
    Platform::InjectMouseButton(window, 0, false, x, y);
    for (const BYTE key : keys) {
        Platform::InjectKey(window, key, true);
        Platform::InjectKey(window, key, false);
    }
    Platform::InjectText(window, "k");
    Platform::InjectWheel(window, 1);
}

// "abc" typed as a keyboard sends it (each key's press, its character, its
// release), then the pointer to (x, y) of the window and a click there, all
// queued at once: what a slow frame finds waiting when Save is clicked
// right after a name is typed.
inline void QueueAbcTypedThenAClick(HWND window, int x, int y) {
    const BYTE keys[] = {DIK_A, DIK_B, DIK_C};
    const char* const letters[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        Platform::InjectKey(window, keys[i], true);
        Platform::InjectText(window, letters[i]);
        Platform::InjectKey(window, keys[i], false);
    }
    Platform::InjectMouseMove(window, x, y);
    Platform::InjectMouseButton(window, 0, true, x, y);
    Platform::InjectMouseButton(window, 0, false, x, y);
}

} // namespace VornaTest

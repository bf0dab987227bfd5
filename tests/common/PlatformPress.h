#pragma once
// For tests that write a GUI's input fields themselves: the same presses and
// releases given to the platform's window state as well, so the repeat
// gates (which go by the presses the window saw) see them as a player's.
#include "platform/window/DirectInput.h"
#include "platform/window/Window.h"

#include <cstring>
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

// The key (DIK code) that types a character on an ordinary keyboard:
// letters of either case, digits and the space; 0 for any other.
inline BYTE KeyOfCharacter(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const struct {
        const char* characters;
        BYTE firstKey;
    } rows[] = {{"1234567890", DIK_1}, {"qwertyuiop", DIK_Q}, {"asdfghjkl", DIK_A}, {"zxcvbnm", DIK_Z}, {" ", DIK_SPACE}};
    for (const auto& row : rows)
        if (const char* at = c ? std::strchr(row.characters, c) : nullptr)
            return static_cast<BYTE>(row.firstKey + (at - row.characters));
    return 0;
}

// Text typed as a keyboard sends it, queued: for each character its key's
// press, the character, the key's release; a capital between a press and a
// release of Shift. Characters without a key of KeyOfCharacter come as
// text alone.
inline void QueueTypedText(HWND window, const char* text) {
    for (; *text; ++text) {
        const char character[2] = {*text, 0};
        const BYTE key = KeyOfCharacter(*text);
        const bool capital = *text >= 'A' && *text <= 'Z';
        if (capital) Platform::InjectKey(window, DIK_LSHIFT, true);
        if (key) Platform::InjectKey(window, key, true);
        Platform::InjectText(window, character);
        if (key) Platform::InjectKey(window, key, false);
        if (capital) Platform::InjectKey(window, DIK_LSHIFT, false);
    }
}

// A key (DIK code) pressed and let go, `times` times over, queued.
inline void QueueKeyTaps(HWND window, BYTE dik, int times = 1) {
    for (int i = 0; i < times; ++i) {
        Platform::InjectKey(window, dik, true);
        Platform::InjectKey(window, dik, false);
    }
}

// Keys and clicks queued with the times a player made them, as the X window
// system stamps each key and button event (its own clock, in ms): each key
// or click `pace` ms after the one before, held down `hold` ms. What a
// program held up finds waiting when it goes on.
struct MadeInput {
    HWND window;
    DWORD pace;
    DWORD hold = 40;
    DWORD at = 7000000u;

    // A key (DIK code) pressed and let go, `times` times over.
    void Tap(BYTE dik, int times = 1) {
        for (int i = 0; i < times; ++i) {
            Platform::InjectKey(window, dik, true, Platform::MadeAt{at});
            Platform::InjectKey(window, dik, false, Platform::MadeAt{at + hold});
            at += pace;
        }
    }
    // Lower-case letters and digits, each its key's press, its character
    // and the key's release.
    void Type(const char* text) {
        for (; *text; ++text) {
            const char character[2] = {*text, 0};
            const BYTE key = KeyOfCharacter(*text);
            Platform::InjectKey(window, key, true, Platform::MadeAt{at});
            Platform::InjectText(window, character);
            Platform::InjectKey(window, key, false, Platform::MadeAt{at + hold});
            at += pace;
        }
    }
    // The left mouse button pressed and let go at (x, y) of the window.
    void Click(int x, int y) {
        Platform::InjectMouseButton(window, 0, true, x, y, Platform::MadeAt{at});
        Platform::InjectMouseButton(window, 0, false, x, y, Platform::MadeAt{at + hold});
        at += pace;
    }
};

// Keys made 150 ms apart over a name box that shows nothing: characters
// and Backspaces, two of them one after the other, and the name they leave
// when each acts (the box's Backspace acts at most once in 100 ms).
inline void QueueTypingWithBackspacesMadeApart(HWND window) {
    MadeInput keys{window, 150};
    keys.Type("abc");
    keys.Tap(DIK_BACK);
    keys.Type("e");
    keys.Tap(DIK_BACK, 2);
    keys.Type("f");
}
inline constexpr const char* kTypingWithBackspacesMadeApartLeaves = "af";

// Keys queued at once over a name box that shows "xyz": Backspaces, then
// characters typed, and the name they leave when each acts in its order
// (every Backspace with a frame of its own).
struct BackspacesThenTyped {
    const char* name;
    int backspaces;
    const char* typed;
    const char* left;
};
inline constexpr BackspacesThenTyped kBackspacesThenTyped[] = {
    {"a Backspace and a character", 1, "d", "xyd"},
    {"forty Backspaces and a name", 40, "s03", "s03"},
};
inline void QueueBackspacesThenTyped(HWND window, const BackspacesThenTyped& keys) {
    QueueKeyTaps(window, DIK_BACK, keys.backspaces);
    QueueTypedText(window, keys.typed);
}

// "abc" typed as a keyboard sends it, then the pointer to (x, y) of the
// window and a click there, all queued at once: what a slow frame finds
// waiting when Save is clicked right after a name is typed.
inline void QueueAbcTypedThenAClick(HWND window, int x, int y) {
    QueueTypedText(window, "abc");
    Platform::InjectMouseMove(window, x, y);
    Platform::InjectMouseButton(window, 0, true, x, y);
    Platform::InjectMouseButton(window, 0, false, x, y);
}

} // namespace VornaTest

#pragma once
// The "once per interval" gates the engines and the games put on held keys
// and buttons. Main thread only.
#include "platform/os/WinTypes.h"

#include <bitset>
#include <initializer_list>

namespace Platform {

// The keys (by DIK code) and mouse buttons (0 left, 1 right, 2 middle,
// 3 first extra) whose presses a gate takes for its own.
struct PressWatch {
    std::bitset<256> keys;
    std::bitset<4> buttons;

    // Every key and every button: for gates fed by clicks and hot keys alike.
    static PressWatch AnyInput();
    static PressWatch Keys(std::initializer_list<int> diks);
    static PressWatch Button(int index);
    static PressWatch LeftButton() { return Button(0); }
};

// A gate over `stamp` (milliseconds of timeGetTime of the last time it let a
// press through, 0 = not armed), asked while a key or button it watches is
// down. One rule for every gate:
// - a press counts only when it is real: a watched key or button went down
//   since the gate was last asked, or one is down in the window's own state
//   now and none was let go since then. A consumer that still sees a press
//   already let go, or the keyboard's own repeat after a release, is no press;
// - an unarmed gate arms with the current time and lets the press through;
// - an armed gate refuses every press until more than `interval` ms have
//   passed since it armed. After that a new press goes through at once (and
//   arms the gate again), so a press a single frame sees is never spent on
//   freeing the gate; a press held on frees the gate, and the next ask while
//   it is still held goes through: a held key acts once per little more than
//   the interval.
// A reset of the input state (ResetInputState) forgets what every gate saw.
bool PassRepeatGate(DWORD& stamp, DWORD interval, const PressWatch& watch);

} // namespace Platform

#pragma once
// The "once per interval" gates the engines and the games put on held keys
// and buttons. Main thread only.
#include "platform/os/WinTypes.h"

#include <bitset>
#include <functional>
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

// The repeat of one key that a control paces itself, as a keyboard repeats a
// held key: the first act of a hold comes as soon as the control's gate lets
// it; after it the same hold acts again only once the key has been down
// `delayMs` since that first act, and from then on whenever the gate lets it.
// While it waits the gate is not asked: a gate shared with other controls
// would be armed by the ask and hold their presses back. A hold ends when the
// key is up for the control, when it was let go (and maybe pressed again)
// between two asks however short the release, and with a reset of the input
// state. Main thread only.
class HeldKeyRepeat {
public:
    HeldKeyRepeat(int dik, DWORD delayMs) : m_iDik(dik), m_dwDelay(delayMs) {}
    // Asked once a frame. `down`: the key is down for the control now (down
    // in the frame's keyboard state, and the control takes keys). `gate` is
    // asked only when the key may act; true when the key acts this frame.
    bool Acts(bool down, const std::function<bool()>& gate);

private:
    enum class Phase { First, Waiting, Repeating };
    int m_iDik;
    DWORD m_dwDelay;
    // What the last ask saw: the key down, its releases and the resets of
    // the input state so far.
    bool m_bDown = false;
    DWORD m_dwReleases = 0;
    DWORD m_dwResets = 0;
    Phase m_Phase = Phase::First;
    DWORD m_dwFirstAct = 0;
};

} // namespace Platform

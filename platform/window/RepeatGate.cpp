#include "platform/window/RepeatGate.h"

#include "platform/os/Clock.h"
#include "platform/window/InputState.h"

#include <unordered_map>

namespace Platform {

namespace {

// What a gate saw when it was last asked: the counts of presses and releases.
struct GateAsk {
    DWORD presses = 0;
    DWORD releases = 0;
};

// By gate (the address of its stamp).
std::unordered_map<const DWORD*, GateAsk>& LastAsks() {
    static auto& asks = *new std::unordered_map<const DWORD*, GateAsk>;
    return asks;
}

// Whether a key or button is down in the window's state (not only reported
// down for a press already let go).
bool AnythingHeld(const Detail::SystemInput& in) {
    for (BYTE k : in.keys)
        if (k) return true;
    for (BYTE b : in.buttons)
        if (b) return true;
    return false;
}

} // namespace

void Detail::ForgetRepeatGateAsks() { LastAsks().clear(); }

bool PassRepeatGate(DWORD& stamp, DWORD interval) {
    const DWORD now = timeGetTime();
    const auto& in = Detail::Input();
    GateAsk& last = LastAsks()[&stamp];
    const bool newPress = last.presses != in.allPresses;
    const bool heldOn = last.releases == in.allReleases && AnythingHeld(in);
    last.presses = in.allPresses;
    last.releases = in.allReleases;
    const bool repeat = heldOn && stamp != 0 && static_cast<DWORD>(now - stamp) > interval;
    if (!newPress && !repeat) return false;
    stamp = now != 0 ? now : 1;
    return true;
}

} // namespace Platform

#include "platform/window/RepeatGate.h"

#include "platform/os/Clock.h"
#include "platform/window/InputState.h"

#include <unordered_map>

namespace Platform {

PressWatch PressWatch::AnyInput() {
    PressWatch w;
    w.keys.set();
    w.buttons.set();
    return w;
}

PressWatch PressWatch::Keys(std::initializer_list<int> diks) {
    PressWatch w;
    for (int k : diks)
        if (k >= 0 && k < 256) w.keys.set(static_cast<size_t>(k));
    return w;
}

PressWatch PressWatch::Button(int index) {
    PressWatch w;
    if (index >= 0 && index < 4) w.buttons.set(static_cast<size_t>(index));
    return w;
}

namespace {

// What a gate saw of each key and button when it last asked about it: the
// counts of its presses and releases.
struct GateAsk {
    DWORD keyPresses[256] = {};
    DWORD keyReleases[256] = {};
    DWORD buttonPresses[4] = {};
    DWORD buttonReleases[4] = {};
};

// By gate (the address of its stamp).
std::unordered_map<const DWORD*, GateAsk>& LastAsks() {
    static auto& asks = *new std::unordered_map<const DWORD*, GateAsk>;
    return asks;
}

// Whether a watched key or button is really pressed for a gate that last saw
// `last`: `fresh` when one went down since, `heldOn` when one is down now and
// none was let go since. Takes what it saw into `last`.
void Look(const Detail::SystemInput& in, const PressWatch& watch, GateAsk& last, bool& fresh, bool& heldOn) {
    bool down = false, released = false;
    fresh = false;
    for (size_t k = 0; k < 256; ++k) {
        if (!watch.keys.test(k)) continue;
        fresh = fresh || last.keyPresses[k] != in.keyPresses[k];
        released = released || last.keyReleases[k] != in.keyReleases[k];
        down = down || in.keys[k] != 0;
        last.keyPresses[k] = in.keyPresses[k];
        last.keyReleases[k] = in.keyReleases[k];
    }
    for (size_t b = 0; b < 4; ++b) {
        if (!watch.buttons.test(b)) continue;
        fresh = fresh || last.buttonPresses[b] != in.buttonPresses[b];
        released = released || last.buttonReleases[b] != in.buttonReleases[b];
        down = down || in.buttons[b] != 0;
        last.buttonPresses[b] = in.buttonPresses[b];
        last.buttonReleases[b] = in.buttonReleases[b];
    }
    heldOn = down && !released;
}

} // namespace

void Detail::ForgetRepeatGateAsks() { LastAsks().clear(); }

bool PassRepeatGate(DWORD& stamp, DWORD interval, const PressWatch& watch) {
    const DWORD now = timeGetTime();
    bool fresh = false, heldOn = false;
    Look(Detail::Input(), watch, LastAsks()[&stamp], fresh, heldOn);
    const bool armed = stamp != 0;
    const bool over = armed && static_cast<DWORD>(now - stamp) > interval;
    if (!fresh && !heldOn) {
        if (over) stamp = 0;
        return false;
    }
    if (armed && !over) return false;
    if (armed && !fresh) {
        // Held on past the interval: free the gate; the next ask passes.
        stamp = 0;
        return false;
    }
    stamp = now != 0 ? now : 1;
    return true;
}

bool HeldKeyRepeat::Acts(bool down, const std::function<bool()>& gate) {
    const Detail::SystemInput& in = Detail::Input();
    const bool known = m_iDik >= 0 && m_iDik < 256;
    const DWORD releases = known ? in.keyReleases[m_iDik] : 0;
    const bool sameHold = down && m_bDown && releases == m_dwReleases && in.resets == m_dwResets;
    m_bDown = down;
    m_dwReleases = releases;
    m_dwResets = in.resets;
    if (!sameHold) m_Phase = Phase::First;
    if (!down) return false;
    const DWORD now = timeGetTime();
    if (m_Phase == Phase::Waiting) {
        if (static_cast<DWORD>(now - m_dwFirstAct) < m_dwDelay) return false;
        m_Phase = Phase::Repeating;
    }
    if (!gate()) return false;
    if (m_Phase == Phase::First) {
        m_Phase = Phase::Waiting;
        m_dwFirstAct = now;
    }
    return true;
}

} // namespace Platform

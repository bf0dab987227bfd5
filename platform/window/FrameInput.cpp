#include "platform/window/FrameInput.h"

#include "platform/os/Clock.h"
#include "platform/window/DirectInput.h"
#include "platform/window/EventTimes.h"
#include "platform/window/InputState.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Platform {

namespace {

using Detail::MadeTime;
using Detail::MadeTimeOf;

// What the events taken since the loop last found nothing waiting changed.
struct FrameChanges {
    bool keyPressed[256] = {};
    bool buttons[4] = {};
    bool buttonWentDown = false;
    bool anyButton = false;
    bool wheel = false;
    bool text = false;
    // A press of a key that makes no character.
    bool keyWithoutText = false;
};

// The longest wait a press keeps behind the one before it: a pause between
// two presses longer than this (while the program was held for longer
// still) is taken as this long. Every repeat gate of the programs frees
// itself within it.
constexpr DWORD kLongestPace = 1000;

// The last press of a key or mouse button the loop took: when the player
// made it (where the window system tells), when the frame that took it read
// its input, and what of the same key or button was already waiting then
// (the program had not kept up with the player's hands): a press, or a
// button's release. Those keep the pace they were made at, counted from
// that frame's read: a frame's controls see its presses when it has read
// them, before it is drawn, so a press behind another reaches them at least
// its made gap after that one, never the gap and a draw.
struct TakenPress {
    enum class Stage { None, Taken, Read };
    Stage stage = Stage::None;
    MadeTime made;
    DWORD readMs = 0;
    bool pressWaits = false;
    bool releaseWaits = false;
};

struct Pace {
    TakenPress keys[256];
    // A button's press is paced against the press before it, its release
    // against its own press: nothing adds up through the release between.
    TakenPress buttons[4];
    // What the window system told of the event right behind the last event
    // taken (a time is told just before its event).
    MadeTime ahead;
};

struct State {
    FrameChanges changed;
    Pace pace;
    bool screenSetWaits = false;
};

State& S() {
    static State& s = *new State;
    return s;
}

// The button index (0 left, 1 right, 2 middle, 3 first extra) of a mouse
// button event; -1 for other buttons.
int ButtonIndex(const SDL_MouseButtonEvent& b) {
    switch (b.button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// When the player made `e`: told by the window system's event taken right
// before it, when that one stands for an event of its kind.
MadeTime MadeTimeFor(const SDL_Event& e) {
    const MadeTime& ahead = S().pace.ahead;
    return ahead.known && ahead.type == e.type ? ahead : MadeTime{};
}

// Whether a press that waited behind `earlier` (`waited`: it was already
// waiting when the frame that took `earlier` read its input), of its key or
// button, may now be taken: no sooner after that read than the player made
// it after that one. Presses that did not wait, and those whose times the
// window system does not tell, go as the other rules let them.
bool KeepsItsPace(const TakenPress& earlier, bool waited, const MadeTime& made) {
    if (!waited || !made.known || !earlier.made.known || earlier.stage != TakenPress::Stage::Read) return true;
    // A time earlier than the earlier event's (a clock set back) asks for
    // no wait.
    const auto after = static_cast<std::int32_t>(made.ms - earlier.made.ms);
    if (after <= 0) return true;
    const DWORD pace = std::min(static_cast<DWORD>(after), kLongestPace);
    return timeGetTime() - earlier.readMs >= pace;
}

void NoteTakenPress(TakenPress& press, const MadeTime& made) {
    press = TakenPress{};
    press.stage = TakenPress::Stage::Taken;
    press.made = made;
}

// The events of the types first to last waiting in SDL's queue, in order.
std::vector<SDL_Event> Waiting(Uint32 first, Uint32 last) {
    std::vector<SDL_Event> events;
    const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, first, last);
    if (count <= 0) return events;
    events.resize(static_cast<std::size_t>(count));
    const int got = SDL_PeepEvents(events.data(), count, SDL_PEEKEVENT, first, last);
    events.resize(static_cast<std::size_t>(std::max(got, 0)));
    return events;
}

// At the end of a frame's input: which of the keys and buttons it took
// have another press, or a button its release, already waiting behind; the
// frame reads its input now.
void NoteFrameRead() {
    Pace& pace = S().pace;
    const auto taken = [](const TakenPress& p) { return p.stage == TakenPress::Stage::Taken; };
    const bool keyTaken = std::any_of(std::begin(pace.keys), std::end(pace.keys), taken);
    const bool buttonTaken = std::any_of(std::begin(pace.buttons), std::end(pace.buttons), taken);
    if (!keyTaken && !buttonTaken) return;
    if (VideoUp() && keyTaken)
        for (const SDL_Event& e : Waiting(SDL_KEYDOWN, SDL_KEYDOWN))
            if (const BYTE dik = DikFromScancode(e.key.keysym.scancode); dik && !e.key.repeat && taken(pace.keys[dik]))
                pace.keys[dik].pressWaits = true;
    if (VideoUp() && buttonTaken)
        for (const SDL_Event& e : Waiting(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP))
            if (const int index = ButtonIndex(e.button); index >= 0 && taken(pace.buttons[index]))
                (e.type == SDL_MOUSEBUTTONDOWN ? pace.buttons[index].pressWaits : pace.buttons[index].releaseWaits) =
                    true;
    const DWORD now = timeGetTime();
    for (TakenPress* group : {pace.keys, pace.buttons}) {
        const std::size_t count = group == pace.keys ? 256 : 4;
        for (std::size_t i = 0; i < count; ++i)
            if (taken(group[i])) {
                group[i].stage = TakenPress::Stage::Read;
                group[i].readMs = now;
            }
    }
}

// The queue was rebuilt: no press waits behind another any more, and no
// time told stands before the event it was told for.
void ForgetWaits() {
    Pace& pace = S().pace;
    for (TakenPress* group : {pace.keys, pace.buttons}) {
        const std::size_t count = group == pace.keys ? 256 : 4;
        for (std::size_t i = 0; i < count; ++i) group[i].pressWaits = group[i].releaseWaits = false;
    }
    pace.ahead = MadeTime{};
}

// What a key down is to the order of text and keys. The keyboard's own
// repeat is no press, and a key the devices do not know changes nothing
// they report; a press whose text follows it at once makes a character (the
// window system queues the two together); any other press makes none.
enum class KeyPress { Ignored, MakesCharacter, MakesNoCharacter };

KeyPress KindOfPress(const SDL_Event& e, const SDL_Event* next) {
    if (next && next->type == SDL_TEXTINPUT) return KeyPress::MakesCharacter;
    if (e.key.repeat || !DikFromScancode(e.key.keysym.scancode)) return KeyPress::Ignored;
    return KeyPress::MakesNoCharacter;
}

// Every event SDL holds, taken out in order.
std::vector<SDL_Event> TakeAllEvents() {
    std::vector<SDL_Event> events;
    SDL_Event chunk[64];
    for (;;) {
        const int got = SDL_PeepEvents(chunk, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (got <= 0) break;
        events.insert(events.end(), chunk, chunk + got);
    }
    return events;
}

bool IsInput(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    // The window system's times of key and button events: each stands just
    // before its event and goes with it.
    case SDL_SYSWMEVENT: return true;
    default: return false;
    }
}

} // namespace

void ScreenSet() { S().screenSetWaits = true; }

void FramePresented() {
    if (!S().screenSetWaits) return;
    if (VideoUp()) {
        SDL_PumpEvents();
        Detail::DropForScreen();
    }
    S().screenSetWaits = false;
}

bool ScreenSetWaits() { return S().screenSetWaits; }

namespace Detail {

bool WaitsForNextFrame(const SDL_Event& e, const SDL_Event* next) {
    const auto& in = Input();
    const FrameChanges& changed = S().changed;
    Pace& pace = S().pace;
    switch (e.type) {
    case SDL_KEYDOWN: {
        const BYTE dik = DikFromScancode(e.key.keysym.scancode);
        if (dik && changed.keyPressed[dik] && !in.keys[dik]) return true;
        if (dik && !e.key.repeat && !KeepsItsPace(pace.keys[dik], pace.keys[dik].pressWaits, MadeTimeFor(e)))
            return true;
        switch (KindOfPress(e, next)) {
        case KeyPress::MakesCharacter: return changed.anyButton || changed.keyWithoutText;
        case KeyPress::MakesNoCharacter: return changed.text;
        case KeyPress::Ignored: return false;
        }
        return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int index = ButtonIndex(e.button);
        if (index < 0) return false;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (changed.buttons[index] && (in.buttons[index] != 0) != down) return true;
        const TakenPress& press = pace.buttons[index];
        if (!KeepsItsPace(press, down ? press.pressWaits : press.releaseWaits, MadeTimeFor(e))) return true;
        return changed.text;
    }
    case SDL_TEXTINPUT: return changed.anyButton || changed.keyWithoutText;
    case SDL_MOUSEWHEEL: return changed.wheel;
    case SDL_MOUSEMOTION: return changed.buttonWentDown;
    default: return false;
    }
}

void NoteTaken(const SDL_Event& e, const SDL_Event* next) {
    FrameChanges& changed = S().changed;
    Pace& pace = S().pace;
    const MadeTime made = MadeTimeFor(e);
    pace.ahead = MadeTimeOf(e);
    switch (e.type) {
    case SDL_KEYDOWN:
        if (const BYTE dik = DikFromScancode(e.key.keysym.scancode)) {
            changed.keyPressed[dik] = true;
            if (!e.key.repeat) NoteTakenPress(pace.keys[dik], made);
        }
        if (KindOfPress(e, next) == KeyPress::MakesNoCharacter) changed.keyWithoutText = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (const int index = ButtonIndex(e.button); index >= 0) {
            if (e.type == SDL_MOUSEBUTTONDOWN) NoteTakenPress(pace.buttons[index], made);
            changed.buttons[index] = true;
            changed.anyButton = true;
            if (e.type == SDL_MOUSEBUTTONDOWN) changed.buttonWentDown = true;
        }
        break;
    case SDL_TEXTINPUT: changed.text = true; break;
    case SDL_MOUSEWHEEL: changed.wheel = true; break;
    default: break;
    }
}

void FrameDrained() {
    S().changed = FrameChanges{};
    NoteFrameRead();
}

void ForgetFrameInput() {
    S().changed = FrameChanges{};
    S().pace = Pace{};
    S().screenSetWaits = false;
}

void DropForScreen() {
    if (!VideoUp()) return;
    ForgetWaits();
    // Everything waiting is taken out in order and put back as the rule
    // leaves it; nothing else reads the queue meanwhile.
    std::vector<SDL_Event> events = TakeAllEvents();
    if (events.empty()) return;
    const SystemInput& in = Input();
    // Each key and button as the queued events leave it, and the events
    // that left it so; a focus loss lets go of everything.
    bool keyDown[256], buttonDown[4];
    for (int k = 0; k < 256; ++k) keyDown[k] = in.keys[k] != 0;
    for (int b = 0; b < 4; ++b) buttonDown[b] = in.buttons[b] != 0;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t lastKey[256], lastButton[4];
    for (auto& i : lastKey) i = kNone;
    for (auto& i : lastButton) i = kNone;
    bool focusLost = false;
    // The pointer's last place: the last motion or button event, which carry
    // where the pointer was; the motion summed for the mouse device.
    std::size_t lastPointer = kNone;
    Sint32 movedX = 0, movedY = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& e = events[i];
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The keyboard's own repeat is no press.
            if (e.type == SDL_KEYDOWN && e.key.repeat) break;
            if (const BYTE dik = DikFromScancode(e.key.keysym.scancode)) {
                keyDown[dik] = e.type == SDL_KEYDOWN;
                lastKey[dik] = i;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const int index = ButtonIndex(e.button); index >= 0) {
                buttonDown[index] = e.type == SDL_MOUSEBUTTONDOWN;
                lastButton[index] = i;
            }
            lastPointer = i;
            break;
        case SDL_MOUSEMOTION:
            movedX += e.motion.xrel;
            movedY += e.motion.yrel;
            lastPointer = i;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                focusLost = true;
                for (bool& k : keyDown) k = false;
                for (bool& b : buttonDown) b = false;
            }
            break;
        default: break;
        }
    }
    // What the program holds once it has taken the events kept (a focus loss
    // among them lets go of everything) is brought to what the queued events
    // left: the last event of each key and button whose state differs stays,
    // a button's press where the pointer was last seen.
    std::vector<std::size_t> changes;
    for (int k = 0; k < 256; ++k) {
        const bool heldAfter = !focusLost && in.keys[k] != 0;
        if (keyDown[k] != heldAfter && lastKey[k] != kNone) changes.push_back(lastKey[k]);
    }
    for (int b = 0; b < 4; ++b) {
        const bool heldAfter = !focusLost && in.buttons[b] != 0;
        if (buttonDown[b] != heldAfter && lastButton[b] != kNone) changes.push_back(lastButton[b]);
    }
    // The pointer comes to its last place with one move when a motion or a
    // button event (which carries the pointer's place) goes; the motion
    // summed for the mouse device. A queue of nothing but the presses that
    // stay needs no move: rule 3 applied twice leaves what it left once.
    bool pointerGoes = false;
    for (std::size_t i = 0; i < events.size() && !pointerGoes; ++i) {
        const Uint32 type = events[i].type;
        pointerGoes = type == SDL_MOUSEMOTION ||
                      ((type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) &&
                       std::find(changes.begin(), changes.end(), i) == changes.end());
    }
    std::vector<SDL_Event> kept;
    kept.reserve(events.size() + changes.size() + 1);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& e = events[i];
        if (!IsInput(e.type)) kept.push_back(e);
        else if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
        if (i != lastPointer || !pointerGoes) continue;
        SDL_Event move{};
        if (e.type == SDL_MOUSEMOTION) {
            move.motion = e.motion;
        } else {
            move.motion.timestamp = e.button.timestamp;
            move.motion.windowID = e.button.windowID;
            move.motion.which = e.button.which;
            move.motion.x = e.button.x;
            move.motion.y = e.button.y;
        }
        move.motion.type = SDL_MOUSEMOTION;
        move.motion.state = 0;
        move.motion.xrel = movedX;
        move.motion.yrel = movedY;
        kept.push_back(move);
    }
    for (const std::size_t i : changes) {
        SDL_Event change = events[i];
        if (change.type == SDL_KEYDOWN) change.key.repeat = 0;
        if ((change.type == SDL_MOUSEBUTTONDOWN || change.type == SDL_MOUSEBUTTONUP) && lastPointer != kNone) {
            const SDL_Event& at = events[lastPointer];
            const bool motion = at.type == SDL_MOUSEMOTION;
            change.button.windowID = motion ? at.motion.windowID : at.button.windowID;
            change.button.x = motion ? at.motion.x : at.button.x;
            change.button.y = motion ? at.motion.y : at.button.y;
        }
        kept.push_back(change);
    }
    if (!kept.empty()) SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
}

} // namespace Detail

} // namespace Platform

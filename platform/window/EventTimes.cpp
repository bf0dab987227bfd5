/*
 * Reads and builds the X11 event that SDL queues as SDL_SYSWMEVENT before each key or button
 * event, to learn when the player made it. TakeEventTimes turns these events on and filters them
 * as they are queued; MadeTimeOf maps an X event to the SDL event type and time it stands for, and
 * QueueMadeTime does the reverse. Without the X11 driver, all three do nothing and no time is ever
 * known.
 */
#include "platform/window/EventTimes.h"

#include <SDL_syswm.h>

namespace Platform::Detail {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// X11 numbers the buttons 1 left, 2 middle, 3 right, 4-7 the wheel's turns
// (SDL makes wheel events of their presses and nothing of their releases),
// 8 and 9 the extra buttons.
bool IsPressableButton(unsigned int button) { return button <= 3 || button == 8 || button == 9; }

int KeepTimesOnly(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    // Every other event passes; a window-system event stays only when it carries a key or
    // pressable-button time, so wheel turns and other X events never reach the queue.
    return MadeTimeOf(*event).known ? 1 : 0;
}

} // namespace

void TakeEventTimes() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(&KeepTimesOnly, nullptr);
}

MadeTime MadeTimeOf(const SDL_Event& e) {
    MadeTime made;
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return made;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    switch (x.type) {
    case KeyPress:
    case KeyRelease:
        made.type = x.type == KeyPress ? SDL_KEYDOWN : SDL_KEYUP;
        made.ms = static_cast<DWORD>(x.xkey.time);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!IsPressableButton(x.xbutton.button)) return made;
        made.type = x.type == ButtonPress ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        made.ms = static_cast<DWORD>(x.xbutton.time);
        break;
    default: return made;
    }
    made.known = true;
    return made;
}

void QueueMadeTime(Uint32 type, int button, DWORD ms) {
    // Maps the button index (0 left, 1 right, 2 middle, 3 first extra) to X11's button numbers;
    // the check below rejects any index outside 0..3 before this table is read.
    static const unsigned int xButton[] = {1, 3, 2, 8};
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    XEvent& x = msg.msg.x11.event;
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        x.type = type == SDL_KEYDOWN ? KeyPress : KeyRelease;
        x.xkey.time = ms;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (button < 0 || button > 3) return;
        x.type = type == SDL_MOUSEBUTTONDOWN ? ButtonPress : ButtonRelease;
        x.xbutton.button = xButton[button];
        x.xbutton.time = ms;
        break;
    default: return;
    }
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    SDL_PushEvent(&e);
}

#else

void TakeEventTimes() {}
MadeTime MadeTimeOf(const SDL_Event&) { return {}; }
void QueueMadeTime(Uint32, int, DWORD) {}

#endif

} // namespace Platform::Detail

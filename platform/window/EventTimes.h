#pragma once
// The times at which the player made the key and button events, where the
// window system tells them. On X11 every key and button event carries the
// server's time of the event (milliseconds, wrapping at 2^32); SDL passes
// each X event on to the program, when asked, as an event of its own
// (SDL_SYSWMEVENT) queued right before the key or button event it makes of
// it. Other window systems and the headless drivers tell no time: their
// events are taken as they come. Main thread only, but for the filter SDL
// calls from whichever thread queues an event.
#include "platform/os/WinTypes.h"

#include <SDL.h>

namespace Platform::Detail {

// When the player made the event queued right behind a window system's
// event: `type` is the SDL event it stands before (SDL_KEYDOWN, SDL_KEYUP,
// SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP), `ms` the window system's time.
struct MadeTime {
    bool known = false;
    Uint32 type = 0;
    DWORD ms = 0;
};

// Asks SDL for the window system's events and keeps, of them, only those
// that tell when a key or button event was made (every other one is
// dropped as it is queued). Called right after the video system starts:
// SDL flushes its queue when its filter is set.
void TakeEventTimes();

// The time a window system's event (SDL_SYSWMEVENT) tells for the event
// behind it; unknown for any other event or an event of no key or button.
MadeTime MadeTimeOf(const SDL_Event& e);

// Queues the window system's event for a key or button event made at `ms`,
// as X11 gives it, for the event queued next (tests and tools).
void QueueMadeTime(Uint32 type, int button, DWORD ms);

} // namespace Platform::Detail

#include "platform/window/QuitEvent.h"

#include <SDL.h>

namespace Platform {

void PostQuitEvent() {
    // SDL's queue has a lock of its own; the event system, once up, stays
    // up for the program's life, so it does not go away meanwhile.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

} // namespace Platform

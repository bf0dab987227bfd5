// Preloaded into a program by an X test (LD_PRELOAD), this draws every frame
// of the program's window slowly: the buffer swap that shows a frame returns
// no sooner than $VORNA_TEST_FRAME_MS milliseconds after the one before it
// returned, so the program's frames come that far apart as long as it draws
// them faster on its own, most of that time between the frame's read of its
// input and its present, as a slow draw spends it. With $VORNA_TEST_FRAMES
// set, the time of every swap's return (ms of the monotonic clock) is
// written to that file, a line each, for a failure's message. Without the
// variables every swap goes straight through. The program knows nothing of
// it.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace {

long g_frameMs = 0;
FILE* g_frames = nullptr;

// Read once as the library loads, on the main thread before the program
// starts.
__attribute__((constructor)) void ReadFrameLength() {
    if (const char* ms = getenv("VORNA_TEST_FRAME_MS")) g_frameMs = strtol(ms, nullptr, 10);
    if (g_frameMs < 0 || g_frameMs > 2000) g_frameMs = 0;
    if (const char* file = getenv("VORNA_TEST_FRAMES")) g_frames = fopen(file, "w");
}

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000ll + t.tv_nsec;
}

} // namespace

// The video system's buffer swap, as the graphics device calls it for each
// frame it presents (the window's type stays opaque here).
extern "C" void SDL_GL_SwapWindow(void* window) {
    using Swap = void (*)(void*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static long long last = 0;
    if (real) real(window);
    if (g_frameMs > 0 && last > 0) {
        const long long until = last + g_frameMs * 1000000ll;
        for (long long now = NowNs(); now < until; now = NowNs()) {
            const long long rest = until - now;
            timespec wait{static_cast<time_t>(rest / 1000000000ll), static_cast<long>(rest % 1000000000ll)};
            nanosleep(&wait, nullptr);
        }
    }
    last = NowNs();
    if (g_frames) {
        fprintf(g_frames, "%lld\n", last / 1000000ll);
        fflush(g_frames);
    }
}

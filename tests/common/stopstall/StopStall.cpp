// Preloaded into a program by an X test of a stop (LD_PRELOAD), this makes
// the program's stop slow for itself as VORNA_TEST_STOP_STALL says
// (common/StopStall.h), as the drivers' stop is made slow: when the thread
// the stop signals run on ("stop signals") is about to end the process by
// SIGTERM or SIGINT, it spins or sleeps first. Every other call, and every
// call without the variable, goes straight through. The program knows
// nothing of it; the tests use it to show that their measure finds a stop
// that spins or sleeps.
//
// With VORNA_TEST_HOLD_WINDOW=1 it also holds the thread that makes the
// program's first window for 20 s before the window is made: both programs
// make it with their log's line "CDX9KelApp::CreateWnd(): " written up to
// its "OK", and nothing holds their log meanwhile, so a stop there comes in
// the middle of a line. The window is made late, not never: a program no
// stop ends goes on.
#include "common/StopStall.h"

#include <atomic>
#include <ctime>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

namespace {

VornaTest::StopStall g_stall = VornaTest::StopStall::None;
bool g_holdWindow = false;

// Read once as the library loads, on the main thread before the program
// starts.
__attribute__((constructor)) void ReadStall() {
    g_stall = VornaTest::StopStallAsked();
    g_holdWindow = VornaTest::HoldWindowAsked();
}

bool OnTheStopThread() {
    char name[16] = {};
    return pthread_getname_np(pthread_self(), name, sizeof name) == 0 && strcmp(name, "stop signals") == 0;
}

} // namespace

extern "C" int raise(int signalNumber) {
    if (g_stall != VornaTest::StopStall::None && (signalNumber == SIGTERM || signalNumber == SIGINT) &&
        OnTheStopThread())
        VornaTest::StallTheStop(g_stall);
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "raise"));
    return real ? real(signalNumber) : -1;
}

// The video system's window maker, as the program's window layer calls it
// (the window itself is of no concern here: its type stays opaque).
extern "C" void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, unsigned flags) {
    static std::atomic<bool> held{false};
    if (g_holdWindow && !held.exchange(true)) {
        timespec rest{20, 0};
        while (::nanosleep(&rest, &rest) != 0) {
        }
    }
    using Maker = void* (*)(const char*, int, int, int, int, unsigned);
    static const auto real = reinterpret_cast<Maker>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
    return real ? real(title, x, y, w, h, flags) : nullptr;
}

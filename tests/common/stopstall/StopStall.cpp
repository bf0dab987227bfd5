// Preloaded into a program by an X test of a stop (LD_PRELOAD), this makes
// the program's stop slow for itself as VORNA_TEST_STOP_STALL says
// (common/StopStall.h), as the drivers' stop is made slow: when the thread
// the stop signals run on ("stop signals") is about to end the process by
// SIGTERM or SIGINT, it spins or sleeps first. Every other call, and every
// call without the variable, goes straight through. The program knows
// nothing of it; the tests use it to show that their measure finds a stop
// that spins or sleeps.
#include "common/StopStall.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

namespace {

VornaTest::StopStall g_stall = VornaTest::StopStall::None;

// Read once as the library loads, on the main thread before the program
// starts.
__attribute__((constructor)) void ReadStall() { g_stall = VornaTest::StopStallAsked(); }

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

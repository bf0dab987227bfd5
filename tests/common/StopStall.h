#pragma once
// A stop made slow on purpose, for the tests that show their measure of a
// stop finds one slow for itself: VORNA_TEST_STOP_STALL=spin keeps the stop
// busy for 2 s of processor time before it goes on, =sleep keeps it asleep
// for 2 s. The drivers' stop cleanup takes it, and a library the X tests
// preload into a program; nothing else reads the variable. The same library
// holds a program as it makes its window when VORNA_TEST_HOLD_WINDOW=1, so
// that a stop comes while its log's line for that is still being written.
// Header only.
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace VornaTest {

enum class StopStall { None, Spin, Sleep };

// What the environment asks for. Read it on the main thread before the stop
// signals are taken: the stop's own thread reads nothing that another
// thread may be setting.
inline StopStall StopStallAsked() {
    const char* stall = std::getenv("VORNA_TEST_STOP_STALL");
    if (stall && std::strcmp(stall, "spin") == 0) return StopStall::Spin;
    if (stall && std::strcmp(stall, "sleep") == 0) return StopStall::Sleep;
    return StopStall::None;
}

// Whether the environment asks for the program to be held as it makes its
// window (read as StopStallAsked is).
inline bool HoldWindowAsked() {
    const char* hold = std::getenv("VORNA_TEST_HOLD_WINDOW");
    return hold && std::strcmp(hold, "1") == 0;
}

// Spins or sleeps on the calling thread as `stall` says.
inline void StallTheStop(StopStall stall) {
    if (stall == StopStall::Spin) {
        const auto threadSeconds = [] {
            timespec t{};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
        };
        const double until = threadSeconds() + 2.0;
        while (threadSeconds() < until) {
        }
    } else if (stall == StopStall::Sleep) {
        timespec rest{2, 0};
        while (::nanosleep(&rest, &rest) != 0) {
        }
    }
}

} // namespace VornaTest

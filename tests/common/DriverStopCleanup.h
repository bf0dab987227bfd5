#pragma once
// What the headless drivers do on a stop signal before it ends them
// (Platform::EndOnStopSignals): their temporary folder removed. The tests
// of the stop tests make that slow on purpose, to show that the stop tests
// catch a stop that is slow for itself: VORNA_TEST_STOP_STALL=spin keeps
// the stop busy first for 2 s of processor time, =sleep keeps it asleep for
// 2 s. Nothing else reads the variable.
#include "PrivateDataHome.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace VornaTest {

namespace DriverStopDetail {
inline double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
inline void SpinThenRemove() {
    const double until = ThreadCpuSeconds() + 2.0;
    while (ThreadCpuSeconds() < until) {
    }
    RemoveTemporaryDataHome();
}
inline void SleepThenRemove() {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    RemoveTemporaryDataHome();
}
} // namespace DriverStopDetail

// The cleanup for Platform::EndOnStopSignals. The environment is read here,
// on the main thread before the signals are taken: the stop's own thread
// reads nothing that another thread may be setting.
inline void (*DriverStopCleanup())() {
    const char* stall = std::getenv("VORNA_TEST_STOP_STALL");
    if (stall && std::strcmp(stall, "spin") == 0) return &DriverStopDetail::SpinThenRemove;
    if (stall && std::strcmp(stall, "sleep") == 0) return &DriverStopDetail::SleepThenRemove;
    return &RemoveTemporaryDataHome;
}

} // namespace VornaTest

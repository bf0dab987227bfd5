#pragma once
// What the headless drivers do on a stop signal before it ends them
// (Platform::EndOnStopSignals): their temporary folder removed. The tests
// of the stop tests make that slow on purpose (StopStall.h), to show that
// the stop tests catch a stop that is slow for itself.
#include "PrivateDataHome.h"
#include "StopStall.h"

namespace VornaTest {

namespace DriverStopDetail {
inline StopStall g_stall = StopStall::None;
inline void StallThenRemove() {
    StallTheStop(g_stall);
    RemoveTemporaryDataHome();
}
} // namespace DriverStopDetail

// The cleanup for Platform::EndOnStopSignals. The environment is read here,
// on the main thread before the signals are taken.
inline void (*DriverStopCleanup())() {
    DriverStopDetail::g_stall = StopStallAsked();
    if (DriverStopDetail::g_stall == StopStall::None) return &RemoveTemporaryDataHome;
    return &DriverStopDetail::StallThenRemove;
}

} // namespace VornaTest

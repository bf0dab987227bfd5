#pragma once
// A write that holds a program's log, for the logs' tests of a stop signal
// that comes meanwhile, and the run of both programs' logs through real
// stop signals. Both logs take a line's time text under their lock, so a
// time text source that does not come back holds the log as a write into a
// full pipe would. Header only; the engines' logs take the sources as plain
// functions, so the state is this header's own.
#include "TestFolder.h"
#include "platform/os/StopSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace VornaTest::HeldLog {

inline std::atomic<bool> g_held{false}, g_released{false};
inline std::string (*g_timeText)() = nullptr;

// Makes the next HeldTime hold until Release, and then give `timeText`'s
// text.
inline void Arm(std::string (*timeText)()) {
    g_held.store(false);
    g_released.store(false);
    g_timeText = timeText;
}

// A time text that holds its write until Release.
inline std::string HeldTime() {
    g_held.store(true);
    while (!g_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return g_timeText ? g_timeText() : std::string();
}

// A time text that never comes back: the process ends with 4 after 20 s,
// which no test expects.
inline std::string StuckTime() {
    g_held.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::_Exit(4);
}

// Waits until a write is held (HeldTime or StuckTime).
inline void WaitUntilHeld() {
    while (!g_held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline void Release() { g_released.store(true); }

// Runs `write` on a thread of its own, held in its time text (the log's
// source set to HeldTime, which then gives `timeText`'s text), runs `stop`
// meanwhile, then lets the write end. What `stop` returned.
inline bool WhileAWriteIsHeld(std::string (*timeText)(), const std::function<void()>& write,
                              const std::function<bool()>& stop) {
    Arm(timeText);
    std::thread writer(write);
    WaitUntilHeld();
    const bool stopped = stop();
    Release();
    writer.join();
    return stopped;
}

// Waits for a signal to end the process; still here after 20 s, it ends
// with 4.
[[noreturn]] inline void WaitForTheEnd() {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::_Exit(4);
}

// A program's log stopped before the main loop, each run in a child process
// of a death test: `open` opens it at a path behind the program's stop
// signals (EndOnStopSignalsUntilTheLoop) with a line left open, then
// SIGTERM, or SIGINT, ends the process by that signal, and the log reads as
// `stopped` gives it for the signal's name. Then SIGTERM while `writeHeld`
// holds the log for good (a write whose time text is StuckTime): the
// signal still ends the process, and the log reads `held`.
inline void ExpectStopsEndTheProgramsLog(const char* fileName, void (*open)(const std::string& path),
                                         void (*writeHeld)(), const std::function<std::string(const char*)>& stopped,
                                         const std::string& held) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const std::string path = (FreshFolder() / fileName).string();
        EXPECT_EXIT(
            {
                open(path);
                ::kill(::getpid(), signal);
                WaitForTheEnd();
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(ReadText(path), stopped(name));
    }
    const std::string path = (FreshFolder() / fileName).string();
    EXPECT_EXIT(
        {
            open(path);
            std::thread([] {
                WaitUntilHeld();
                ::kill(::getpid(), SIGTERM);
            }).detach();
            writeHeld();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(ReadText(path), held);
}

} // namespace VornaTest::HeldLog

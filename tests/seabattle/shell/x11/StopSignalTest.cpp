// The seabattle program stopped by SIGTERM or SIGINT from outside, as a
// player's terminal or a logout stops it, at marks of its start that its log
// shows: before its message loop (just after "Begin", and while its screens
// load) the signal ends it at once, by that signal; from the loop on it
// quits through the loop with 0. Either way it spends little processor time
// after the signal, ends soon even on a loaded machine (before the loop its
// stop's own thread hardly sleeps) and leaves no temporary file; a stop made
// slow on purpose is found slow. In the loop the signal comes once the
// window has shown its first frames: a signal in the loop's very first
// frame waits for that frame, which makes the shaders of the menu on their
// first use (0.1 to 0.2 s of processor time here), as a closed window waits
// for it.
#include "common/DemoData.h"
#include "common/ProgramStop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

class SeabattleStopSignals : public VornaTest::ProgramStopTest {
protected:
    void SetUp() override {
        ProgramStopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        fs::create_directories(m_program);
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
    }
    fs::path m_program;
};

TEST_F(SeabattleStopSignals, AStopSignalBeforeTheLoopEndsTheProgramByItAndFromTheLoopOnQuitsIt) {
    const VornaTest::StartMark marks[] = {
        {"after Begin", "Begin\n", true},
        {"while the screens load", "CVR3CIIScreenManager::LoadScreens() : Begin\n", true},
        {"after Start Main Loop", "CDX9KelEngine::Run() : Start Main Loop\n", false},
    };
    for (const VornaTest::StartMark& mark : marks)
        for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
            SCOPED_TRACE(std::string(name) + " " + mark.name);
            // In the loop the signal waits for the window's first frames
            // (FramesShown).
            const VornaTest::SignalledEnd end =
                StopAt(m_program, "seabattle", m_program / "Vorna3Log.log", mark, signal,
                       mark.beforeTheLoop ? std::function<bool()>() : [&] { return FramesShown(2); });
            ExpectStoppedAsTheMarkSays(end, mark, signal, name);
        }
}

// The bounds above catch a stop slow for itself: made to spin or to sleep
// for 2 s on purpose, a stop while the screens load is found slow.
TEST_F(SeabattleStopSignals, AStopMadeToSpinOrSleepBeforeTheLoopIsFoundSlow) {
    ExpectSlowStopsFound(m_program, "seabattle", m_program / "Vorna3Log.log",
                         {"while the screens load", "CVR3CIIScreenManager::LoadScreens() : Begin\n", true},
                         VORNA_STOP_STALL_LIB);
}

} // namespace

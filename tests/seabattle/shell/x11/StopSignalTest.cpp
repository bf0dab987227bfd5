// The seabattle program stopped by SIGTERM or SIGINT from outside, as a
// player's terminal or a logout stops it, at marks of its start that its log
// shows: before its message loop (just after "Begin", and while its screens
// load) the signal ends it at once, by that signal; from the loop on it
// quits through the loop with 0; before the loop its log's last lines say
// so: "Stopped by SIGTERM before the main loop" (or SIGINT) at the start of
// a line, where "End" would stand, and the counts after it, a line it was
// writing ended first. Either way it spends little processor time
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
#include <regex>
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

// The log's last lines once a stop signal ended the program before its
// loop: the stop's numbered line naming the signal, the first of a line,
// after text that ends with `before`, then the counts; no "End".
void ExpectLogEndedByTheStop(const std::string& log, const char* signalName, const std::string& before = "\n") {
    const std::regex tail(std::string("\n\\| [0-9]+ \\| [^|\n]+ \\|         \\| Stopped by ") + signalName +
                          " before the main loop\n\nERRORS COUNT: [0-9]+\nERRORS STRINGS: ([0-9]+, )*\n"
                          "WARNINGS COUNT: [0-9]+\nWARNINGS STRINGS: ([0-9]+, )*\n$");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, tail)) << log;
    EXPECT_TRUE(log.substr(0, size_t(found.position(0)) + 1).ends_with(before)) << log;
    EXPECT_EQ(log.find(" |         | End\n"), std::string::npos) << log;
}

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
            if (mark.beforeTheLoop) ExpectLogEndedByTheStop(end.log, name);
        }
}

// A stop before the loop in the middle of a log line (the program held as
// it makes its window, its line for that written up to its "OK") ends the
// program the same way, and its log ends that line before the stop's line:
// it ended in the middle of it, as a crash leaves a log.
TEST_F(SeabattleStopSignals, AStopInTheMiddleOfALogLineEndsThatLineBeforeItsOwn) {
    ExpectMidLineStops(m_program, "seabattle", m_program / "Vorna3Log.log", VORNA_STOP_STALL_LIB,
                       [](const std::string& log, const char* name) {
                           ExpectLogEndedByTheStop(log, name, std::string(" |         | ") + kMidLine.line + "\n");
                       });
}

// The bounds above catch a stop slow for itself: made to spin or to sleep
// for 2 s on purpose, a stop while the screens load is found slow.
TEST_F(SeabattleStopSignals, AStopMadeToSpinOrSleepBeforeTheLoopIsFoundSlow) {
    ExpectSlowStopsFound(m_program, "seabattle", m_program / "Vorna3Log.log",
                         {"while the screens load", "CVR3CIIScreenManager::LoadScreens() : Begin\n", true},
                         VORNA_STOP_STALL_LIB);
}

} // namespace

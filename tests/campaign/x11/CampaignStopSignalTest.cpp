// The campaign program stopped by SIGTERM or SIGINT from outside, as a
// player's terminal or a logout stops it, at marks of its start that its log
// shows: before its message loop (just after "Begin", while the start
// pictures show, while its screens load) the signal ends it at once, by that
// signal; from the loop on it quits through the loop with 0. Before the
// loop its log's last line says so, "Stopped by SIGTERM before the main
// loop" (or SIGINT) where "End" would stand, after the error count when
// there were errors and with a line it was writing ended first. Either way it
// spends little processor time after the signal, ends soon even on a loaded
// machine (before the loop its stop's own thread hardly sleeps) and leaves
// no temporary file; a stop made slow on purpose is found slow. In the loop
// the signal comes once the window has shown its first frames: a signal in
// the loop's very first frame waits for that frame, which makes the shaders
// of the first screen on their first use, as a closed window waits for it.
// The marks after the pictures are reached without them (a start sequence
// of its text alone), which spares ten seconds a run.
#include "common/DemoData.h"
#include "common/NotRegularFiles.h"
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

class CampaignStopSignals : public VornaTest::ProgramStopTest {
protected:
    void SetUp() override {
        ProgramStopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pictures = MakeProgramFolder("program");
        m_quick = MakeProgramFolder("quick");
        const fs::path start = fs::path("Campaign") / "Screens" / "start.xml";
        VornaTest::OwnFoldersAbove(m_quick, start);
        fs::remove(m_quick / start);
        VornaTest::WriteText(m_quick / start,
                             "<?xml version=\"1.0\" ?>\n<Screen><Dialogs><Start>"
                             "<Borders><t>0</t><l>0</l><b>100</b><r>100</r></Borders><Controls>"
                             "<Text><Borders><t>45</t><l>0</l><b>55</b><r>100</r></Borders><Font>Title</Font>"
                             "<Text>Loading the campaign</Text></Text>"
                             "</Controls></Start></Dialogs></Screen>\n");
    }
    fs::path MakeProgramFolder(const char* name) {
        const fs::path folder = m_dir / name;
        fs::create_directories(folder);
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaign", folder / "campaign");
        VornaTest::LinkDemoData(folder);
        return folder;
    }

    // The first picture, the logo, in the program's window: its gold ring
    // at the top of its anchor.
    bool LogoShown() {
        if (!m_window)
            m_window = VornaTest::FindWindowOf(m_display, DefaultRootWindow(m_display), m_pid,
                                               XInternAtom(m_display, "_NET_WM_PID", False));
        return m_window && Pixel(1024 / 2, 768 * 17 / 100).Near({235, 195, 90}, 40);
    }

    fs::path m_pictures, m_quick;
};

// The log's last lines once a stop signal ended the program before its
// loop: the error count, when there were errors, then the stop's stamped
// line naming the signal, after text that ends with `before`; no "End".
void ExpectLogEndedByTheStop(const std::string& log, const char* signalName, const std::string& before = "\n") {
    const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    const std::regex tail("\n(All Errors:\n [0-9]+\n)?" + stamp + " Stopped by " + signalName +
                          " before the main loop\n$");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, tail)) << log;
    EXPECT_TRUE(log.substr(0, size_t(found.position(0)) + 1).ends_with(before)) << log;
    EXPECT_FALSE(std::regex_search(log, std::regex("\n" + stamp + " End\n"))) << log;
}

TEST_F(CampaignStopSignals, AStopSignalBeforeTheLoopEndsTheProgramByItAndFromTheLoopOnQuitsIt) {
    const struct {
        VornaTest::StartMark mark;
        bool pictures; // the demo's start pictures shown, the logo awaited in the window
    } marks[] = {
        {{"after Begin", "Begin\n", true}, false},
        {{"during the start pictures", "CDX9KelCIIScreenManager::LoadScreens()\n", true}, true},
        {{"while the screens load", "CDX9KelCIIScreenManager::LoadScreens()\n", true}, false},
        {{"after Start Main Loop", "CDX9KelEngine::Run() : Start Main Loop\n", false}, false},
    };
    for (const auto& [mark, pictures] : marks)
        for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
            SCOPED_TRACE(std::string(name) + " " + mark.name);
            const fs::path folder = pictures ? m_pictures : m_quick;
            // In the loop the signal waits for the window's first frames
            // (FramesShown).
            std::function<bool()> shown;
            if (pictures)
                shown = [&] { return LogoShown(); };
            else if (!mark.beforeTheLoop)
                shown = [&] { return FramesShown(2); };
            const VornaTest::SignalledEnd end =
                StopAt(folder, "campaign", folder / "VornaLog.log", mark, signal, shown);
            ExpectStoppedAsTheMarkSays(end, mark, signal, name);
            if (mark.beforeTheLoop) ExpectLogEndedByTheStop(end.log, name);
        }
}

// A stop before the loop in the middle of a log line (the program held as
// it makes its window, its line for that written up to its "OK") ends the
// program the same way, and its log ends that line before the stop's line:
// it ended in the middle of it, as a crash leaves a log.
TEST_F(CampaignStopSignals, AStopInTheMiddleOfALogLineEndsThatLineBeforeItsOwn) {
    ExpectMidLineStops(m_quick, "campaign", m_quick / "VornaLog.log", VORNA_STOP_STALL_LIB,
                       [](const std::string& log, const char* name) {
                           ExpectLogEndedByTheStop(log, name, std::string(" ") + kMidLine.line + "\n");
                       });
}

// The bounds above catch a stop slow for itself: made to spin or to sleep
// for 2 s on purpose, a stop while the screens load is found slow.
TEST_F(CampaignStopSignals, AStopMadeToSpinOrSleepBeforeTheLoopIsFoundSlow) {
    ExpectSlowStopsFound(m_quick, "campaign", m_quick / "VornaLog.log",
                         {"while the screens load", "CDX9KelCIIScreenManager::LoadScreens()\n", true},
                         VORNA_STOP_STALL_LIB);
}

} // namespace

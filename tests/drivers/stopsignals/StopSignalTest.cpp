// The drivers stopped by SIGTERM part-way through long work: while they load,
// and two and four seconds into the run, each ends within a second, by the
// signal, prints no result, hash or figure of the work it did not finish, and
// leaves nothing in its temporary folder. VORNA_STOP_RUNS=10 runs ten rounds
// of the three moments instead of one.
#include "StopSignalRuns.h"
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kEndWithinSeconds = 1.0;

void ExpectStopped(const std::vector<VornaTest::StopRun>& runs,
                   const std::function<bool(const std::string& line)>& isResult) {
    std::printf("%s\n", VornaTest::StopSummary(runs, kEndWithinSeconds).c_str());
    for (const VornaTest::StopRun& r : runs) {
        SCOPED_TRACE("SIGTERM " + std::to_string(r.delaySeconds) + " s after the start");
        EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
        EXPECT_LT(r.endSeconds, kEndWithinSeconds) << r.HowItEnded();
        std::istringstream lines(r.out);
        std::string printed;
        for (std::string line; std::getline(lines, line);)
            if (isResult(line)) printed += line + "\n";
        EXPECT_EQ(printed, "");
        // By then the run has its temporary folder; at 0.01 s the signal
        // may come before the driver takes it, when nothing is cleaned.
        if (r.delaySeconds >= 2.0) {
            EXPECT_TRUE(r.leftInTemp.empty()) << r.leftInTemp.size() << " left, first " << r.leftInTemp.front();
        }
    }
}

bool StartsWithAny(const std::string& line, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// A program folder of the run's own for campaignsim, which keeps its log
// and settings beside itself.
fs::path CampaignsimFolder(const fs::path& runFolder) {
    const fs::path dir = runFolder / "program";
    fs::create_directories(dir);
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n");
    VornaTest::LinkDemoData(dir);
    std::error_code ec;
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim", ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim");
    return dir / "campaignsim";
}

} // namespace

// A battle of up to an hour of game time lasts several seconds of the
// driver's work.
TEST(StopSignal, ALongBattleEndsWithinASecondOfSIGTERMAndPrintsNoResult) {
    const fs::path battlesim = fs::path(VORNA_BIN_DIR) / "battlesim";
    ASSERT_TRUE(fs::exists(battlesim));
    const std::vector<VornaTest::StopRun> runs =
        VornaTest::RunAndStop([&](const fs::path&) { return battlesim; },
                              {"battle", "demo_battle.btlmapxml", "--minutes", "60"}, VornaTest::FreshFolder(),
                              VornaTest::StopDelays(1));
    ExpectStopped(runs, [](const std::string& line) {
        return StartsWithAny(line, {"result ", "winner ", "side ", "shots_lost_ships ", "log ", "hash ", "timing ",
                                    "update_ms "}) ||
               line.find(" hash ") != std::string::npos;
    });
}

// The computer playing both sides of the demo campaign takes minutes.
TEST(StopSignal, ALongComputerAgainstComputerCampaignEndsWithinASecondOfSIGTERMAndPrintsNoReport) {
    const std::vector<VornaTest::StopRun> runs = VornaTest::RunAndStop(
        &CampaignsimFolder, {"campaign", "demo_campaign.xml", "--ai-vs-ai", "--seed", "5", "--max-frames", "100000"},
        VornaTest::FreshFolder(), VornaTest::StopDelays(1));
    ExpectStopped(runs, [](const std::string& line) {
        return StartsWithAny(line, {"map ", "turn ", "sailed ", "separation ", "scores ", "final save ", "frames ",
                                    "saved ", "["});
    });
}

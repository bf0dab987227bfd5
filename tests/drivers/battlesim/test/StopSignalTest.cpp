// battlesim stopped by SIGTERM part-way through a long battle: while it
// loads, and two and four seconds into the run, it ends within a second, by
// the signal, prints no result, hash or figure of the battle it did not
// finish, and leaves nothing in its temporary folder.
#include "TestFolder.h"
#include "common/StopSignalRuns.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of the battle command that tell how the battle went.
bool IsResultLine(const std::string& line) {
    for (const char* prefix : {"result ", "winner ", "side ", "shots_lost_ships ", "log ", "hash ", "timing ",
                               "update_ms "})
        if (line.rfind(prefix, 0) == 0) return true;
    return line.find(" hash ") != std::string::npos;
}

} // namespace

TEST(BattlesimStopSignal, ALongBattleEndsWithinASecondOfSIGTERMAndPrintsNoResult) {
    const fs::path work = VornaTest::FreshFolder();
    const fs::path battlesim = fs::path(VORNA_BIN_DIR) / "battlesim";
    ASSERT_TRUE(fs::exists(battlesim));
    const std::vector<VornaTest::StopRun> runs = VornaTest::RunAndStop(
        [&](const fs::path&) { return battlesim; }, {"battle", "demo_battle.btlmapxml", "--minutes", "60"}, work,
        VornaTest::StopDelays(2));
    for (const VornaTest::StopRun& r : runs) {
        SCOPED_TRACE("SIGTERM " + std::to_string(r.delaySeconds) + " s after the start");
        EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
        EXPECT_LT(r.endSeconds, 1.0) << r.HowItEnded();
        std::istringstream lines(r.out);
        std::string printed;
        for (std::string line; std::getline(lines, line);)
            if (IsResultLine(line)) printed += line + "\n";
        EXPECT_EQ(printed, "");
        // By then the run has its temporary folder; at 0.01 s the signal
        // may come before the driver takes it, when nothing is cleaned.
        if (r.delaySeconds >= 2.0) {
            EXPECT_TRUE(r.leftInTemp.empty()) << r.leftInTemp.size() << " left, first " << r.leftInTemp.front();
        }
    }
}

// campaignsim stopped by SIGTERM part-way through a long campaign the
// computer plays on both sides: while it loads, and two and four seconds
// into the run, it ends within a second, by the signal, prints nothing of
// its report (maps, turns, scores, final save, frames, state dump), and
// leaves nothing in its temporary folder.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/StopSignalRuns.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of the campaign command's report.
bool IsReportLine(const std::string& line) {
    for (const char* prefix : {"map ", "turn ", "sailed ", "separation ", "scores ", "final save ", "frames ", "["})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// A program folder of the run's own: the driver keeps its log and settings
// beside itself.
fs::path ProgramFolder(const fs::path& runFolder) {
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

TEST(CampaignsimStopSignal, ALongComputerAgainstComputerCampaignEndsWithinASecondOfSIGTERMAndPrintsNoReport) {
    const fs::path work = VornaTest::FreshFolder();
    const std::vector<VornaTest::StopRun> runs = VornaTest::RunAndStop(
        &ProgramFolder, {"campaign", "demo_campaign.xml", "--ai-vs-ai", "--seed", "5", "--max-frames", "100000"}, work,
        VornaTest::StopDelays(2));
    for (const VornaTest::StopRun& r : runs) {
        SCOPED_TRACE("SIGTERM " + std::to_string(r.delaySeconds) + " s after the start");
        EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
        EXPECT_LT(r.endSeconds, 1.0) << r.HowItEnded();
        std::istringstream lines(r.out);
        std::string printed;
        for (std::string line; std::getline(lines, line);)
            if (IsReportLine(line)) printed += line + "\n";
        EXPECT_EQ(printed, "");
        // By then the run has its temporary folder; at 0.01 s the signal
        // may come before the driver takes it, when nothing is cleaned.
        if (r.delaySeconds >= 2.0) {
            EXPECT_TRUE(r.leftInTemp.empty()) << r.leftInTemp.size() << " left, first " << r.leftInTemp.front();
        }
    }
}

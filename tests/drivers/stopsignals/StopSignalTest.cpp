// The drivers stopped by SIGTERM part-way through long work: while they load,
// and two and four seconds into the run, each ends promptly by the signal
// (what that means: StopLimits), prints no result, hash or figure of the work
// it did not finish, and leaves nothing in its temporary folder; a driver
// made slow after the signal on purpose is found slow. VORNA_STOP_RUNS=10
// runs ten rounds of the three moments instead of one. Stopped the moment
// their temporary folder appears, or the moment a save's temporary copy
// does, they leave neither behind.
#include "StopSignalRuns.h"
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void ExpectStopped(const std::vector<VornaTest::StopRun>& runs,
                   const std::function<bool(const std::string& line)>& isResult) {
    std::printf("%s\n", VornaTest::StopSummary(runs).c_str());
    for (const VornaTest::StopRun& r : runs) {
        SCOPED_TRACE("SIGTERM " + std::to_string(r.delaySeconds) + " s after the start");
        EXPECT_EQ(VornaTest::StopFaults(r), "") << r.out << r.err;
        std::istringstream lines(r.out);
        std::string printed;
        for (std::string line; std::getline(lines, line);)
            if (isResult(line)) printed += line + "\n";
        EXPECT_EQ(printed, "");
        // Also at 0.01 s: a signal before the driver takes the signals
        // comes before it makes its folder.
        EXPECT_TRUE(r.leftInTemp.empty()) << r.leftInTemp.size() << " left, first " << r.leftInTemp.front();
    }
}

// The driver made slow on purpose once a signal 2 s into its work has come
// (its stop spinning, or asleep, for 2 s: VORNA_TEST_STOP_STALL): it still
// ends by the signal, and the measure above finds the stop slow for what it
// did, whatever else the machine is doing.
void ExpectSlowStopsFound(const std::function<fs::path(const fs::path& runFolder)>& program,
                          const std::vector<std::string>& arguments) {
    const struct {
        const char* stall;
        const char* fault; // what StopFaults says of it
    } stalls[] = {{"spin", "of processor time after the signal"}, {"sleep", "its stop asleep"}};
    for (const auto& s : stalls) {
        SCOPED_TRACE(std::string("a stop made to ") + s.stall);
        const std::vector<VornaTest::StopRun> runs =
            VornaTest::RunAndStop(program, arguments, VornaTest::FreshFolder(), {2.0}, 1, 20.0,
                                  {std::string("VORNA_TEST_STOP_STALL=") + s.stall});
        const VornaTest::StopRun& r = runs.front();
        const std::string faults = VornaTest::StopFaults(r);
        std::printf("a stop made to %s: %s\n", s.stall, faults.c_str());
        EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
        EXPECT_NE(faults.find(s.fault), std::string::npos) << faults;
    }
}

// How many runs of a stop at a given step: VORNA_STOP_RUNS when given, else
// `runs`.
int StopRounds(int runs) {
    const char* text = std::getenv("VORNA_STOP_RUNS");
    const int asked = text ? std::atoi(text) : 0;
    return asked > 0 ? asked : runs;
}

// The files below `folder` whose names hold ".tmp".
std::vector<std::string> TemporaryCopies(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            found.push_back(fs::relative(e.path(), folder).string());
    return found;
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
TEST(StopSignal, ALongBattleEndsPromptlyOnSIGTERMAndPrintsNoResult) {
    const fs::path battlesim = fs::path(VORNA_BIN_DIR) / "battlesim";
    ASSERT_TRUE(fs::exists(battlesim));
    const auto program = [&](const fs::path&) { return battlesim; };
    const std::vector<std::string> arguments{"battle", "demo_battle.btlmapxml", "--minutes", "60"};
    const std::vector<VornaTest::StopRun> runs =
        VornaTest::RunAndStop(program, arguments, VornaTest::FreshFolder(), VornaTest::StopDelays(1));
    ExpectStopped(runs, [](const std::string& line) {
        return StartsWithAny(line, {"result ", "winner ", "side ", "shots_lost_ships ", "log ", "hash ", "timing ",
                                    "update_ms "}) ||
               line.find(" hash ") != std::string::npos;
    });
    ExpectSlowStopsFound(program, arguments);
}

// The computer playing both sides of the demo campaign takes minutes.
TEST(StopSignal, ALongComputerAgainstComputerCampaignEndsPromptlyOnSIGTERMAndPrintsNoReport) {
    const std::vector<std::string> arguments{"campaign", "demo_campaign.xml", "--ai-vs-ai", "--seed", "5",
                                             "--max-frames", "100000"};
    const std::vector<VornaTest::StopRun> runs =
        VornaTest::RunAndStop(&CampaignsimFolder, arguments, VornaTest::FreshFolder(), VornaTest::StopDelays(1));
    ExpectStopped(runs, [](const std::string& line) {
        return StartsWithAny(line, {"map ", "turn ", "sailed ", "separation ", "scores ", "final save ", "frames ",
                                    "saved ", "["});
    });
    ExpectSlowStopsFound(&CampaignsimFolder, arguments);
}

namespace {

// A driver's run as the tests below stop it: the program (given the run's
// folder, where it may lay a program folder of its own), its arguments and
// the run's own folder for its files (its --out or --data-home, "" for its
// temporary folder).
struct DriverRun {
    const char* name;
    std::function<fs::path(const fs::path& runFolder)> program;
    std::vector<std::string> arguments;
    const char* filesFlag;  // "--out" or "--data-home", null for none
    const char* saveFolder; // below the files folder: where its saves go
    const char* saveTmp;    // what a save's temporary copy's name holds
};

fs::path Battlesim(const fs::path&) { return fs::path(VORNA_BIN_DIR) / "battlesim"; }

} // namespace

// SIGTERM the moment the driver's temporary folder appears, when the driver
// may just have made it: the run ends by the signal and leaves no folder.
TEST(StopSignal, ARunStoppedAsItsTemporaryFolderAppearsLeavesNoFolder) {
    const DriverRun drivers[] = {
        {"battlesim", &Battlesim, {"frames", "--frames", "5"}, nullptr, "", ""},
        {"campaignsim", &CampaignsimFolder, {"frames", "--frames", "30"}, nullptr, "", ""},
    };
    const fs::path work = VornaTest::FreshFolder();
    for (const DriverRun& d : drivers) {
        for (int i = 0; i < StopRounds(5); ++i) {
            SCOPED_TRACE(std::string(d.name) + " run " + std::to_string(i));
            const fs::path home = work / (std::string(d.name) + std::to_string(i));
            fs::create_directories(home / "tmp");
            const VornaTest::WatchedStop stop = VornaTest::RunAndStopWhenMade(
                d.program(home), d.arguments, home, {home / "tmp"}, [](const std::string&) { return true; });
            const VornaTest::StopRun& r = stop.run;
            ASSERT_TRUE(r.signalled) << r.HowItEnded() << "\n" << r.out << r.err;
            EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
            EXPECT_TRUE(r.leftInTemp.empty()) << "left " << r.leftInTemp.front() << " (the signal came at "
                                              << stop.made << ")";
        }
    }
}

// SIGTERM the moment a save's temporary copy appears in the run's folder:
// the run ends by the signal and leaves no temporary copy there (the folder
// is the run's own and stays). Whether the save itself was cut or had just
// been finished when the signal came is only counted: either way nothing of
// it may stay but the whole save.
TEST(StopSignal, ARunStoppedDuringASaveLeavesNoTemporaryCopy) {
    const DriverRun drivers[] = {
        {"battlesim",
         &Battlesim,
         {"savegame", "demo_scenario.scnrxml", "--seed", "1", "--at", "harbour", "--save", "slot"},
         "--out",
         "Saves",
         ".v3savebin.tmp"},
        {"campaignsim",
         &CampaignsimFolder,
         {"campaign", "demo_campaign.xml", "--ai-vs-ai", "--seed", "5", "--max-frames", "100000"},
         "--data-home",
         "Wexmoor Tarnfield/Saves",
         ".wxsave.tmp"},
    };
    const fs::path work = VornaTest::FreshFolder();
    for (const DriverRun& d : drivers) {
        int cut = 0;
        const int rounds = StopRounds(3);
        for (int i = 0; i < rounds; ++i) {
            SCOPED_TRACE(std::string(d.name) + " run " + std::to_string(i));
            const fs::path home = work / (std::string(d.name) + std::to_string(i));
            const fs::path files = home / "files", saves = files / d.saveFolder;
            fs::create_directories(saves / "System");
            std::vector<std::string> arguments = d.arguments;
            arguments.push_back(d.filesFlag);
            arguments.push_back(files.string());
            const std::string copy = d.saveTmp;
            const VornaTest::WatchedStop stop = VornaTest::RunAndStopWhenMade(
                d.program(home), arguments, home, {saves, saves / "System"},
                [&](const std::string& name) { return name.find(copy) != std::string::npos; });
            const VornaTest::StopRun& r = stop.run;
            ASSERT_TRUE(r.signalled) << "no save began: " << r.HowItEnded() << "\n" << r.out << r.err;
            EXPECT_TRUE(r.EndedByTheSignal()) << r.HowItEnded() << "\n" << r.out << r.err;
            const std::vector<std::string> left = TemporaryCopies(files);
            EXPECT_TRUE(left.empty()) << left.size() << " left, first " << left.front();
            const std::string target = stop.made.substr(0, stop.made.find(".tmp"));
            cut += !fs::exists(saves / target) && !fs::exists(saves / "System" / target);
        }
        std::printf("%s: %d of %d saves cut by the signal, the others finished before it\n", d.name, cut, rounds);
    }
}

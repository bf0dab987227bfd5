// battlesim scenario run as a program on the watched demo scenario (the
// computer leads both sides of each battle): harbour, battle,
// harbour, battle, end; every transition through its loading screen; the
// ships that sank in the first battle are missing from the second, and the
// survivors are the very same ship objects.
#include <gtest/gtest.h>
#include "platform/os/Paths.h"

#include "TestFolder.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct ScenarioRunResult {
    int exitCode = -1;
    std::string out;
};

// The game's log and its autosaves go to a folder of the test's own, never
// beside the programs.
ScenarioRunResult Scenario(const std::string& args, const std::string& file = "demo_scenario_auto.scnrxml",
                           fs::path out = {}) {
    if (out.empty()) out = VornaTest::FreshFolder();
    const std::string command = "'" + (fs::path(VORNA_BIN_DIR) / "battlesim").string() + "' scenario '" + file +
                                "' --step-ms 60 --out '" + out.string() + "/' " + args + " 2>&1";
    ScenarioRunResult run;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    const int status = ::pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(ScenarioCommand, DemoScenarioPlaysThroughBothStepsWithTheSameShips) {
    const ScenarioRunResult run = Scenario("--auto --seed 2");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::vector<std::string> states;
    std::map<int, std::set<int>> shipsByBattle;
    std::set<int> sunkInFirst;
    int battle = 0;
    bool sawScore = false;
    unsigned humanLoss = 0, computerLoss = 0;
    int lossReports = 0;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "state") {
            std::string event, screenWord, screen;
            w >> event >> screenWord >> screen;
            states.push_back(event + ":" + screen);
        } else if (key == "battle") {
            int number = 0;
            std::string sideWord;
            w >> number;
            if (!(w >> sideWord) || sideWord != "side") continue;
            std::string rest;
            std::getline(w, rest);
            const size_t at = rest.find(" ship ");
            ASSERT_NE(at, std::string::npos) << line;
            shipsByBattle[number].insert(std::stoi(rest.substr(at + 6)));
            battle = number;
        } else if (key == "sunk" && battle == 1) {
            int serial = 0;
            w >> serial;
            sunkInFirst.insert(serial);
        } else if (key == "score") {
            sawScore = true;
        } else if (key == "loss") {
            // "loss <side words> value V ships N": the results screen adds V
            // to that side's losses, once per battle.
            std::string rest;
            std::getline(w, rest);
            const size_t at = rest.find(" value ");
            ASSERT_NE(at, std::string::npos) << line;
            const unsigned value = static_cast<unsigned>(std::stoul(rest.substr(at + 7)));
            (rest.find("Blue Squadron") != std::string::npos ? humanLoss : computerLoss) += value;
        } else if (key == "scenario_losses") {
            unsigned human = 0, computer = 0;
            w >> human >> computer;
            EXPECT_EQ(human, humanLoss) << line;
            EXPECT_EQ(computer, computerLoss) << line;
            ++lossReports;
        }
    }
    const std::vector<std::string> expected = {
        "begin:loading",     "harbour:harbour_game", "to_battle:loading", "battle:battle_game",
        "results:battle_results", "to_harbour:loading",  "harbour:harbour_game", "to_battle:loading",
        "battle:battle_game", "results:battle_results", "last_step:battle_results", "end:scenario_end"};
    EXPECT_EQ(states, expected) << run.out;
    EXPECT_TRUE(sawScore);
    EXPECT_EQ(lossReports, 2) << run.out;
    ASSERT_EQ(shipsByBattle.size(), 2u) << run.out;
    // With this seed the first battle sinks a ship, so the hand-over back to
    // the harbour has a loss to drop.
    EXPECT_FALSE(sunkInFirst.empty()) << run.out;
    // Every survivor of battle 1 fights battle 2 as the same object; no sunk
    // ship comes back.
    for (int serial : shipsByBattle[1]) {
        if (sunkInFirst.count(serial)) {
            EXPECT_EQ(shipsByBattle[2].count(serial), 0u) << "sunk ship " << serial << " came back";
        }
    }
    size_t survivorsBack = 0;
    for (int serial : shipsByBattle[2])
        if (shipsByBattle[1].count(serial)) ++survivorsBack;
    EXPECT_EQ(survivorsBack, shipsByBattle[1].size() - sunkInFirst.size()) << run.out;
}

// A scenario file of a player's own (the demo's watched scenario with its
// first harbour file renamed to 100,000 parts of "a/", 200 KB) names the
// harbour by a path longer than any the system takes: the harbour is refused
// at once through the reader's own line, which shows the path cut as a path
// text holds it, and the run ends without a signal.
TEST(ScenarioCommand, OverlongHarbourFileNameIsRefusedWithTheCutPath) {
    const fs::path scenarios = fs::path(VORNA_BIN_DIR) / "Data" / "Scenarios";
    std::string text = VornaTest::ReadText(scenarios / "demo_scenario_auto.scnrxml");
    const std::string harbour = "<File>demo_harbour.hrbmapxml</File>";
    const size_t at = text.find(harbour);
    ASSERT_NE(at, std::string::npos);
    std::string name;
    for (int i = 0; i < 100000; ++i) name += "a/";
    name += "harbour.hrbmapxml";
    text.replace(at, harbour.size(), "<File>" + name + "</File>");
    const fs::path dir = VornaTest::FreshFolder();
    const fs::path file = dir / "own.scnrxml";
    VornaTest::WriteText(file, text);
    fs::create_directories(dir / "out");
    // The game takes the scenario's name relative to its scenario folder.
    const std::string relative = fs::relative(file, scenarios).string();
    const ScenarioRunResult run = Scenario("--auto --seed 1", relative, dir / "out");
    ASSERT_GE(run.exitCode, 0) << run.out.substr(0, 4000);
    const std::string path = (fs::path(VORNA_BIN_DIR) / "Data").string() + "\\Harbour_Maps\\" + name;
    const std::string line = "CVR3GAMEIO::LoadHarbourMapFromFile() : xml file not read : " +
                             path.substr(0, Platform::kMaxPathBytes) + "\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out.substr(0, 4000);
    EXPECT_EQ(run.out.find(path.substr(0, Platform::kMaxPathBytes + 1)), std::string::npos);
}

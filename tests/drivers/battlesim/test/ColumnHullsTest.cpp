// The demo battles and the watched duel, fought headless for ten minutes at
// 16 and 60 ms frames: no two ships of one side ever sail through each
// other, in straight runs and turns alike (consecutive ships of a column
// that touch lie at most a tenth of a hull in each other, any two ships at
// most 0.15 of one), and the dump gives every ship its hull length. The runs go side by side, each a program of its own.
#include "BattlesimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The number after `key` on a line, or nan when it is missing or "none".
double After(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + " ");
    if (at == std::string::npos) return std::nan("");
    std::istringstream in(line.substr(at + key.size() + 2));
    double v = std::nan("");
    in >> v;
    return v;
}

} // namespace

TEST(ColumnHulls, ColumnsNeverSailThroughThemselves) {
    // Hulls of one side that meet are held apart by the contact answer.
    // Consecutive ships of a column lie no deeper in each other than a tenth
    // of the shortest hull. Ships of different columns may lie somewhat
    // deeper: the answer stops a touching ship's way and brakes the end that
    // touched, but a turn begun before the touch goes on, slowed only by the
    // water, and swings the bow further in (an eighth of a hull was seen
    // when two column leaders met bow to bow, each turning about 10 degrees
    // after the touch); they still lie no deeper than 0.15 of the shortest
    // hull.
    const struct {
        const char* what;
        const char* args;
    } cases[] = {
        {"fleets 16 ms seed 1", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 16 --seed 1"},
        {"fleets 16 ms seed 2", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 16 --seed 2"},
        {"fleets 16 ms seed 5", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 16 --seed 5"},
        {"fleets 60 ms seed 2", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 60 --seed 2"},
        {"fleets 60 ms seed 7", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 60 --seed 7"},
        {"fleets 60 ms seed 11", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 60 --seed 11"},
        {"battle 60 ms", "battle demo_battle.btlmapxml --minutes 10 --step-ms 60"},
        {"duel 16 ms",
         "duel demo_duel_watched.duelxml --buy \"h1=0,0;h2=1;c1=1,1\" --limit-s 600 --step-ms 16"},
    };
    std::vector<std::future<BattlesimTest::SimRun>> futures;
    for (const auto& c : cases)
        futures.push_back(std::async(std::launch::async, [args = std::string(c.args)] {
            return BattlesimTest::Battlesim(args, false);
        }));
    for (std::size_t i = 0; i < futures.size(); ++i) {
        const BattlesimTest::SimRun run = futures[i].get();
        const char* what = cases[i].what;
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.out;
        std::istringstream in(run.out);
        std::string line;
        std::vector<std::string> hulls;
        unsigned ships = 0;
        double shortest = 1e9;
        while (std::getline(in, line)) {
            if (line.rfind("hulls ", 0) == 0) {
                hulls.push_back(line);
            } else if (line.rfind("ship ", 0) == 0 && line.find(" length ") != std::string::npos) {
                ++ships;
                EXPECT_GT(After(line, "length"), 5.0) << what << ": " << line;
                shortest = std::min(shortest, After(line, "length"));
            }
        }
        const unsigned sides = static_cast<unsigned>(hulls.size());
        for (const std::string& h : hulls) {
            // The least gap of any two hulls of the side (negative: how deep
            // they lay in each other), the consecutive ships of a column
            // among them.
            EXPECT_GT(After(h, "least_gap"), -0.15 * shortest) << what << ": " << h;
            EXPECT_GT(After(h, "column_gap"), -0.1 * shortest) << what << ": " << h;
        }
        EXPECT_EQ(sides, 2u) << what << "\n" << run.out;
        EXPECT_GT(ships, 0u) << what;
    }
}

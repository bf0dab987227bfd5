// The demo battles and the watched duel, fought headless for ten minutes at
// 16 and 60 ms frames: the ships of a column never lie in each other (the
// hull gap between consecutive ships stays open, in straight runs and turns
// alike), ships of one side give way to each other, and the dump gives every
// ship its hull length. The runs go side
// by side, each a program of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    std::string what;
    int exitCode = -1;
    std::string out;
};

Outcome Battlesim(const std::string& what, const std::string& args) {
    const std::string command =
        "'" + (fs::path(VORNA_BIN_DIR) / "battlesim").string() + "' " + args + " 2>/dev/null";
    Outcome run;
    run.what = what;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    const int status = ::pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    // ownClear: no two hulls of a side ever lie in each other (a ship gives
    // way to its own side, also where a turn swings its bow or stern into
    // another); spaced: consecutive ships of a formed column stay a hull
    // length apart, centre to centre. The fleets' seeds are ones where ships
    // of different columns met and lay in each other while the look-ahead
    // saw only straight lines and gave too little warning to take way off.
    const struct {
        const char* what;
        const char* args;
        bool ownClear;
        bool spaced;
    } cases[] = {
        {"fleets 16 ms", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 16", true, true},
        {"fleets 60 ms", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 60 --seed 2", true, true},
        {"fleets 60 ms seed 7", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 60 --seed 7", true, true},
        {"fleets 16 ms seed 2", "battle demo_fleets.btlmapxml --minutes 10 --step-ms 16 --seed 2", true, true},
        {"battle 60 ms", "battle demo_battle.btlmapxml --minutes 10 --step-ms 60", true, true},
        {"duel 16 ms",
         "duel demo_duel_watched.duelxml --buy \"h1=0,0;h2=1;c1=1,1\" --limit-s 600 --step-ms 16", true, true},
    };
    std::vector<std::future<Outcome>> futures;
    for (const auto& c : cases)
        futures.push_back(std::async(std::launch::async, Battlesim, std::string(c.what), std::string(c.args)));
    for (std::size_t i = 0; i < futures.size(); ++i) {
        const Outcome run = futures[i].get();
        EXPECT_EQ(run.exitCode, 0) << run.what << "\n" << run.out;
        std::istringstream in(run.out);
        std::string line;
        unsigned sides = 0, ships = 0;
        while (std::getline(in, line)) {
            if (line.rfind("hulls ", 0) == 0) {
                ++sides;
                // Consecutive ships of a column: their hulls stay apart.
                const double gap = After(line, "column_gap");
                EXPECT_GT(gap, 0.0) << run.what << ": " << line;
                if (cases[i].ownClear) {
                    EXPECT_GT(After(line, "least_gap"), 0.0) << run.what << ": " << line;
                }
                if (cases[i].spaced) {
                    EXPECT_GE(After(line, "column_spacing"), 1.0) << run.what << ": " << line;
                }
            } else if (line.rfind("ship ", 0) == 0 && line.find(" length ") != std::string::npos) {
                ++ships;
                EXPECT_GT(After(line, "length"), 5.0) << run.what << ": " << line;
            }
        }
        EXPECT_EQ(sides, 2u) << run.what << "\n" << run.out;
        EXPECT_GT(ships, 0u) << run.what;
    }
}

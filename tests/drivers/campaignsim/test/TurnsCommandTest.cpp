// campaignsim turns: maps played turn after turn headless, the player's side
// scripted through the map screen or played by a second computer player;
// the fixture maps for a mine, a grounding and a ram.
#include "SimFolder.h"
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
};

Result Turns(const std::string& arguments) {
    Result r;
    const std::string command = "cd '" + VornaTest::CampaignSimFolder() + "' && ./campaignsim turns " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Script(const char* name) { return std::string(VORNA_SOURCE_DIR "/tests/drivers/campaignsim/scripts/") + name; }

// The unit line of a unit, empty when absent.
std::string UnitLine(const std::string& out, const std::string& name) {
    const std::size_t at = out.find("\"" + name + "\" at ");
    if (at == std::string::npos) return {};
    const std::size_t start = out.rfind('\n', at) + 1;
    return out.substr(start, out.find('\n', at) - start);
}

double Field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + " ");
    return at == std::string::npos ? -1.0 : std::stod(line.substr(at + key.size() + 2));
}

std::string Hash(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("state hash ([0-9a-f]+)")) ? m[1].str() : std::string();
}

} // namespace

TEST(TurnsCommand, TheScriptedPlayerSailsFiresAndTheTurnsRunToTheRoundCount) {
    const Result r = Turns("test_skirmish.map --script " + Script("turns_player.txt") + " --seed 1 --frame-ms 100 --log");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("turn 1 done"), std::string::npos);
    EXPECT_NE(r.out.find("turn 2 done"), std::string::npos);
    EXPECT_NE(r.out.find("end map turn 3"), std::string::npos) << r.out;
    // The map's two rounds end with the turn line of the third and the end.
    const std::size_t turn = r.out.find("------------------- TURN : 3 ------------------------\n");
    ASSERT_NE(turn, std::string::npos);
    EXPECT_NE(r.out.find("m_uRound >= m_uRoundsCount : End Map \n", turn), std::string::npos);
    EXPECT_NE(r.out.find("AI start proc\n"), std::string::npos);
    EXPECT_NE(r.out.find("Calculate Round result\n"), std::string::npos);
    // The player's ships moved and fired; somebody took damage on each side.
    EXPECT_GT(Field(UnitLine(r.out, "Osprey"), "sailed"), 10.0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("volleys player (\\d+) ai (\\d+)")));
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_GT(std::stoi(m[2]), 0);
    double player = 0.0, ai = 0.0;
    for (const char* name : {"Osprey", "Petrel"}) player += Field(UnitLine(r.out, name), "damage");
    for (const char* name : {"Quail", "Raven"}) ai += Field(UnitLine(r.out, name), "damage");
    EXPECT_GT(player, 0.0);
    EXPECT_GT(ai, 0.0);
    // The second turn wrote its autosave through the saver hook.
    EXPECT_NE(r.out.find("AUTOSAVE\n"), std::string::npos);
    // Nothing had to be sunk: the map's end button leads to the next map.
    EXPECT_NE(r.out.find(" mission complete\n"), std::string::npos) << r.out;
}

TEST(TurnsCommand, TheSameSeedGivesTheSameGameBetweenTwoComputerPlayers) {
    const Result a = Turns("test_skirmish.map --ai-vs-ai --seed 5 --rounds 1 --frame-ms 100");
    const Result b = Turns("test_skirmish.map --ai-vs-ai --seed 5 --rounds 1 --frame-ms 100");
    ASSERT_EQ(a.exitCode, 0) << a.out;
    ASSERT_FALSE(Hash(a.out).empty());
    EXPECT_EQ(Hash(a.out), Hash(b.out));
    EXPECT_NE(a.out.find("mode ai-vs-ai"), std::string::npos);
}

TEST(TurnsCommand, ThreeSeedsDoNotAllPlayTheSameGame) {
    std::string hashes[3];
    for (int seed = 1; seed <= 3; ++seed) {
        const Result r = Turns("test_skirmish.map --ai-vs-ai --rounds 1 --frame-ms 100 --seed " + std::to_string(seed));
        ASSERT_EQ(r.exitCode, 0) << r.out;
        hashes[seed - 1] = Hash(r.out);
    }
    EXPECT_FALSE(hashes[0] == hashes[1] && hashes[1] == hashes[2]);
}

// A column at rest turns only once it has way on: full ahead with the rudder
// over plans a route of no length, and go tells why on the map's notice and
// in the log instead of sailing nothing in silence. Full ahead with the
// rudder amidships sails, with no refusal.
TEST(TurnsCommand, GoForAColumnAtRestWithTheRudderOverShowsWhyNothingSails) {
    const std::string why = "A column at rest first gathers way on a straight course";
    const Result over = Turns("demo_strait.map --rounds 1 --script " + Script("turns_rest_rudder.txt") +
                              " --seed 1 --frame-ms 100 --log");
    ASSERT_EQ(over.exitCode, 0) << over.out;
    EXPECT_NE(over.out.find("turn 1 notice \"" + why + "\"\n"), std::string::npos) << over.out;
    EXPECT_NE(over.out.find("Go refused : " + why + "\n"), std::string::npos) << over.out;
    for (const char* ship : {"Aurora", "Dauntless"}) {
        const std::string line = UnitLine(over.out, ship);
        EXPECT_DOUBLE_EQ(Field(line, "used"), 0.0) << line;
    }
    const Result ahead =
        Turns("demo_strait.map --rounds 1 --script " + Script("turns_ahead.txt") + " --seed 1 --frame-ms 100 --log");
    ASSERT_EQ(ahead.exitCode, 0) << ahead.out;
    EXPECT_EQ(ahead.out.find("Go refused"), std::string::npos) << ahead.out;
    EXPECT_EQ(ahead.out.find(why), std::string::npos) << ahead.out;
    for (const char* ship : {"Aurora", "Dauntless"}) {
        const std::string line = UnitLine(ahead.out, ship);
        EXPECT_GT(Field(line, "used"), 290.0) << line;
    }
}

// Go for a column at rest that sails nothing names the reason in the log and
// on the map's notice: no speed ordered (the Cape's first turn as the map
// gives it: rudder amidships, speed 0), or a speed ordered with the rudder
// over. Neither names the other's reason, and nothing sails.
TEST(TurnsCommand, GoAtRestThatSailsNothingNamesTheReasonInTheLogAndTheNotice) {
    const struct {
        const char* map;
        const char* script;
        const char* reason;
        const char* other;
    } cases[] = {
        {"demo_cape.map", "turns_rest_go.txt", "No speed is ordered",
         "A column at rest first gathers way on a straight course"},
        {"demo_strait.map", "turns_rest_rudder.txt", "A column at rest first gathers way on a straight course",
         "No speed is ordered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.script);
        const Result r =
            Turns(std::string(c.map) + " --rounds 1 --script " + Script(c.script) + " --seed 1 --frame-ms 100 --log");
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("Go refused : ") + c.reason + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("turn 1 notice \"") + c.reason + "\"\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.other), std::string::npos) << r.out;
        const std::string line = UnitLine(r.out, "Aurora");
        EXPECT_DOUBLE_EQ(Field(line, "used"), 0.0) << line;
    }
}

// A program that draws two frames a second: every frame is longer than the
// longest step a column takes at once, and both sides still sail their
// turn and the computer's phase ends.
TEST(TurnsCommand, ATurnAtTwoFramesASecondSailsBothSidesAndEnds) {
    const Result r =
        Turns("demo_strait.map --rounds 1 --script " + Script("turns_ahead.txt") + " --seed 1 --frame-ms 500");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* ship : {"Aurora", "Dauntless"}) {
        const std::string line = UnitLine(r.out, ship);
        EXPECT_GT(Field(line, "used"), 290.0) << line;
    }
    for (const char* ship : {"Harrier", "Kestrel"}) {
        const std::string line = UnitLine(r.out, ship);
        EXPECT_GT(Field(line, "sailed"), 10.0) << line;
    }
}

TEST(TurnsCommand, AShipOnAMineIsDamagedStopsForTheTurnAndTheMineGoes) {
    const Result r = Turns("test_mine.map --script " + Script("turns_ahead.txt") + " --seed 1 --frame-ms 40");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string ship = UnitLine(r.out, "Osprey");
    EXPECT_GT(Field(ship, "damage"), 0.0) << ship;
    EXPECT_DOUBLE_EQ(Field(ship, "speed"), 0.514);
    EXPECT_DOUBLE_EQ(Field(ship, "used"), 300.0);
    // The leader left its column for one of its own.
    EXPECT_DOUBLE_EQ(Field(ship, "ships"), 1.0);
    EXPECT_NE(UnitLine(r.out, "Petrel").find("ships 1 "), std::string::npos);
    EXPECT_NE(r.out.find("mines 0 contacts 0"), std::string::npos) << r.out;
    // The enemy ship that had to be sunk is still afloat: the map's end
    // button shows the failed mission.
    EXPECT_NE(r.out.find(" mission failed\n"), std::string::npos) << r.out;
}

TEST(TurnsCommand, AShipRunAgroundIsStrandedAndTheLastOneEndsTheMap) {
    const Result r = Turns("test_aground.map --script " + Script("turns_ahead.txt") + " --seed 1 --frame-ms 40 --log");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string ship = UnitLine(r.out, "Osprey");
    EXPECT_NE(ship.find("stranded"), std::string::npos) << ship;
    // Alone in its column, it keeps the column.
    EXPECT_NE(ship.find("column 1.0 ships 1"), std::string::npos) << ship;
    EXPECT_NE(r.out.find("Collision with ground : Osprey\n"), std::string::npos);
    EXPECT_NE(r.out.find("All Player ships on ground : End Map \n"), std::string::npos);
    EXPECT_NE(r.out.find("contacts 0"), std::string::npos);
}

TEST(TurnsCommand, ARamStopsBothColumnsAndSplitsTheRammedOne) {
    const Result r = Turns("test_ram.map --script " + Script("turns_ahead.txt") + " --seed 1 --frame-ms 40 --log");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Ramm attack : Osprey Quail\n"), std::string::npos) << r.out;
    const std::string rammer = UnitLine(r.out, "Osprey");
    EXPECT_DOUBLE_EQ(Field(rammer, "speed"), 0.514);
    EXPECT_DOUBLE_EQ(Field(rammer, "used"), 300.0);
    // The rammed column fell apart into single ships; the rammed ship's
    // column was slowed (the computer's phase then moves the other one).
    const std::string rammed = UnitLine(r.out, "Quail");
    EXPECT_NE(rammed.find("ships 1 speed 0.514"), std::string::npos) << rammed;
    EXPECT_NE(UnitLine(r.out, "Raven").find("ships 1 "), std::string::npos);
    EXPECT_NE(r.out.find("contacts 0"), std::string::npos);
}

// A script that sails its first turn and only ends the second: the columns
// have way on and their turn left, the map asks for the moves to be
// finished at every press, and the run stops after a few with the reason
// instead of pressing End turn for ever.
TEST(TurnsCommand, AnEndTurnRefusedForUnfinishedMovesStopsTheScriptWithTheReason) {
    std::filesystem::create_directories(VORNA_TEST_TMP);
    const std::string script = std::string(VORNA_TEST_TMP) + "/turns_only_end.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs("1 sail 50 100\n1 end\n2 end\n", f);
        std::fclose(f);
    }
    const Result r = Turns("demo_strait.map --rounds 3 --script " + script + " --seed 1 --frame-ms 100 --max-frames 20000");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("script stops: turn 2: end turn refused 4 times, the map asks to finish the moves (2 columns "
                         "can still move; the turn has no sail order)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("end frames turn 2 "), std::string::npos) << r.out;
}

TEST(TurnsCommand, BadOptionsAndScriptsAreRefused) {
    EXPECT_EQ(Turns("test_mine.map").exitCode, 2);
    EXPECT_EQ(Turns("test_mine.map --ai-vs-ai --script " + Script("turns_ahead.txt")).exitCode, 2);
    EXPECT_EQ(Turns("test_mine.map --script /nonexistent").exitCode, 2);
    std::filesystem::create_directories(VORNA_TEST_TMP);
    const std::string bad = std::string(VORNA_TEST_TMP) + "/turns_bad_script.txt";
    if (FILE* f = std::fopen(bad.c_str(), "w")) {
        std::fputs("1 select 0\n1 sail away\n", f);
        std::fclose(f);
    }
    const Result r = Turns("test_mine.map --script " + bad);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("bad script line 2"), std::string::npos) << r.out;
    EXPECT_EQ(Turns("no_such_map.map --ai-vs-ai").exitCode, 1);
}

// Go on a column from a game saved at the Cape, turn 10: column 2
// (Dauntless, Eider, Falcon) sails full ahead with its rudder hard to port,
// and Gannet lies close beside its track. Go moves the column whole, its
// leader first and the followers behind it, or tells why it does not; a
// touch of two hulls on the way, own ships' included, is a ram; and Go on a
// column that has used its turn is refused with the reason on the screen
// and in the log. Played on with every column straight on, the turn ends.
#include "SavedGamePlay.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>


namespace {

class ColumnGoCommand : public VornaTest::SavedGamePlay {
protected:
    ColumnGoCommand() : SavedGamePlay("cape-turn10") {}
    // Plays the save with the player's orders; the driver's output with the
    // log.
    std::string Play(const std::string& orders, int frames = 3000) {
        return SavedGamePlay::Play(orders, frames, "--log");
    }
    // Where the state dump places a unit of side 1 (false when it is not
    // listed).
    static bool Place(const std::string& out, const std::string& name, float& x, float& z) {
        const std::string key = "side 1 unit \"" + name + "\" at ";
        const size_t at = out.rfind(key);
        if (at == std::string::npos) return false;
        std::istringstream in(out.substr(at + key.size()));
        return static_cast<bool>(in >> x >> z);
    }
};

TEST_F(ColumnGoCommand, GoMovesTheColumnWholeUntilATouchOfTwoHullsRams) {
    // Where the save has them.
    const struct {
        const char* name;
        float x, z;
    } start[] = {{"Dauntless", 4.45f, -125.51f}, {"Eider", -3.11f, -113.80f}, {"Falcon", -0.78f, -99.98f}};
    const struct {
        const char* what;
        const char* orders;
    } cases[] = {
        {"Dauntless, Go", "10 select 3\n10 go\n"},
        {"Gannet, Go; Dauntless, Go", "10 select 6\n10 go\n10 select 3\n10 go\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Play(c.orders);
        ASSERT_NE(out.find("map \"demo_cape.map\" turn 10"), std::string::npos) << out;
        if (out.find("Go refused") != std::string::npos) continue;
        EXPECT_EQ(out.find("Column ships touch"), std::string::npos);
        EXPECT_EQ(out.find("Heave to"), std::string::npos);
        // The column sailed whole, or a ship of it touched an own ship (Gannet
        // lies close to its track) and rammed it: the rammer sails alone at
        // 0.514 with its turn used (300), and the column came apart.
        const bool whole = out.find("column side 1: \"Dauntless\" \"Eider\" \"Falcon\"\n") != std::string::npos;
        const bool rammer = out.find("column side 1 ships 1 speed 0x1.072b02p-1 used 0x1.2cp+8 ") != std::string::npos;
        EXPECT_NE(whole, rammer) << out;
        if (!whole) continue;
        // It sailed whole: every ship of it is away from where it lay.
        for (const auto& s : start) {
            float x = 0.0f, z = 0.0f;
            ASSERT_TRUE(Place(out, s.name, x, z)) << s.name;
            EXPECT_GT(std::hypot(x - s.x, z - s.z), 5.0f) << s.name;
        }
    }
}

TEST_F(ColumnGoCommand, GoOnAColumnThatHasUsedItsTurnIsRefusedWithTheReason) {
    const std::string out = Play("10 select 0\n10 go\n10 go\n");
    EXPECT_NE(out.find("Go refused : Aurora has used this turn's movement\n"), std::string::npos) << out;
}

// Go on Dauntless, Gannet and Dauntless again, then every column straight
// on and End turn: the rams on the way (own ships of other columns in the
// way) end the moves they end, and turn 11 comes.
TEST_F(ColumnGoCommand, TheTurnEndsAfterOwnShipsRammedEachOther) {
    const std::string out = Play("10 select 3\n10 go\n10 select 6\n10 go\n10 select 3\n10 go\n10 sail 50 100\n10 end\n",
                                 20000);
    ASSERT_NE(out.find("map demo_cape.map \"The Cape\" frame "), std::string::npos) << out;
    ASSERT_NE(out.find("\nturn 10 frame "), std::string::npos) << out;
    EXPECT_NE(out.find("\nturn 11 frame "), std::string::npos) << out;
    EXPECT_EQ(out.find("script stops"), std::string::npos) << out;
    EXPECT_EQ(out.find("Heave to"), std::string::npos);
    // Own ships touched and rammed: the columns came apart.
    EXPECT_NE(out.find("\nmap demo_cape.map rams own-side "), std::string::npos) << out;
    EXPECT_EQ(out.find("\nmap demo_cape.map rams own-side 0 "), std::string::npos) << out;
    EXPECT_NE(out.find("columns player 5 "), std::string::npos) << out;
}

// The first column's Go, then Dauntless chosen and Go: the Go is
// Dauntless's column's, which sails until its follower Eider runs into
// Gannet, lying beside the track. That touch ends the move: Eider has used
// its turn, Dauntless and Falcon, one column still, can sail on, and End
// turn is refused naming Dauntless. Go again with Dauntless chosen sails
// them on until the next touch or the turn's end; once Dauntless and Gannet
// have sailed their turns, End turn gives the turn to the computer.
TEST_F(ColumnGoCommand, GoWithDauntlessChosenSailsDauntlessUntilItsTurnIsUsed) {
    const std::string chosen = "CDX9KelGameMap::SetActivePlayerObject : 3\n";
    {
        SCOPED_TRACE("one Go on Dauntless");
        const std::string out = Play("10 select 0\n10 go\n10 select 3\n10 go\n10 end\n");
        const size_t choice = out.find(chosen);
        ASSERT_NE(choice, std::string::npos) << out;
        const size_t touch = out.find("Hulls touch : ", choice);
        ASSERT_NE(touch, std::string::npos) << out;
        const std::string first = "Hulls touch : Eider Gannet\n";
        EXPECT_EQ(out.substr(touch, first.size()), first);
        EXPECT_NE(out.find("End turn refused : Dauntless can still sail this turn: choose it and press Go\n", touch),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("column side 1: \"Dauntless\" \"Falcon\"\n"), std::string::npos) << out;
        EXPECT_NE(out.find("column side 1: \"Eider\"\n"), std::string::npos) << out;
        // Dauntless itself sailed, and Falcon behind it.
        for (const auto& s : {std::make_pair("Dauntless", std::make_pair(4.45f, -125.51f)),
                              std::make_pair("Falcon", std::make_pair(-0.78f, -99.98f))}) {
            float x = 0.0f, z = 0.0f;
            ASSERT_TRUE(Place(out, s.first, x, z)) << s.first;
            EXPECT_GT(std::hypot(x - s.second.first, z - s.second.second), 5.0f) << s.first;
        }
    }
    {
        SCOPED_TRACE("Go on Dauntless until it has sailed, then Gannet");
        const std::string out =
            Play("10 select 0\n10 go\n10 select 3\n10 go\n10 go\n10 go\n10 select 6\n10 go\n10 end\n", 20000);
        EXPECT_EQ(out.find("script stops"), std::string::npos) << out;
        EXPECT_EQ(out.find("End turn refused"), std::string::npos) << out;
        EXPECT_NE(out.find("AI start proc\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nturn 11 frame "), std::string::npos) << out;
        // Every ship sailed in turn 10, Dauntless the furthest of its column.
        float sailed[7] = {};
        const char* ships[] = {"Aurora", "Boreas", "Cygnet", "Dauntless", "Eider", "Falcon", "Gannet"};
        for (int i = 0; i < 7; ++i) {
            const std::string key = std::string("sailed in turn 10 \"") + ships[i] + "\" ";
            const size_t at = out.find(key);
            ASSERT_NE(at, std::string::npos) << ships[i] << "\n" << out;
            sailed[i] = std::stof(out.substr(at + key.size()));
            EXPECT_GT(sailed[i], 5.0f) << ships[i];
        }
        EXPECT_GT(sailed[3], sailed[4]);
        EXPECT_GT(sailed[3], sailed[5]);
    }
}

} // namespace

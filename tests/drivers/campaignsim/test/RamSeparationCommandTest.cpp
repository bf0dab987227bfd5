// Two own monitors after a ram, from a game saved at the Strait, turn 4:
// Aurora (icon 0), the leader of a column, lies bow to bow with its first
// follower Boreas (icon 1). Aurora full ahead with the rudder amidships
// rams Boreas; both go on at 0.514, Aurora with its turn used. The two are
// pushed apart until they are more than 6 apart with water between their
// hulls, so that either, at either end of the rudder bar and at 0.514,
// turns away from the other and sails its next move whole: Boreas in turn
// 4 (its column still has its move), Aurora in turn 5. With the rudder
// amidships either runs into the other again, and that is a ram. Every
// other column is ordered amidships at speed 0.
#include "SavedGamePlay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>


namespace {

class RamSeparationCommand : public VornaTest::SavedGamePlay {
protected:
    RamSeparationCommand() : SavedGamePlay("strait-turn4-bow-to-bow") {}
    // Plays the save with the player's orders up to the beginning of
    // turn 6; the driver's output.
    std::string Play(const std::string& orders) { return SavedGamePlay::Play(orders, 8000); }
    // The rams of own ships counted when the turn began (-1: not reached).
    static int RamsAtTurn(const std::string& out, int turn) {
        const size_t at = out.find("\nturn " + std::to_string(turn) + " frame ");
        if (at == std::string::npos) return -1;
        const std::string key = "rams own-side ";
        const size_t rams = out.find(key, at);
        if (rams == std::string::npos) return -1;
        return std::atoi(out.c_str() + rams + key.size());
    }
    // The way the ship sailed in the turn (-1: not listed).
    static float Sailed(const std::string& out, int turn, const std::string& name) {
        const std::string key = "sailed in turn " + std::to_string(turn) + " \"" + name + "\" ";
        const size_t at = out.find(key);
        return at == std::string::npos ? -1.0f : std::strtof(out.c_str() + at + key.size(), nullptr);
    }
};

// Aurora's ram, then every other column amidships at speed 0, in turn 4.
const std::string kRam = "4 select 0\n4 rudder 50\n4 speed 100\n4 go\n";
const std::string kOthers4 = "4 sail 50 0\n4 end\n";
const std::string kOthers5 = "5 sail 50 0\n5 end\n";

TEST_F(RamSeparationCommand, AfterARamEitherShipTurnsAwayAndSailsItsNextMoveWhole) {
    // Speed 32 % of the monitors' 1.6: the 0.514 the ram left them at.
    const struct {
        const char* what;
        int turn;
        const char* ship;
        std::string orders;
    } cases[] = {
        {"Boreas at hard port", 4, "Boreas", kRam + "4 select 1\n4 rudder 0\n4 speed 32\n4 go\n" + kOthers4 + kOthers5},
        {"Boreas at hard starboard", 4, "Boreas",
         kRam + "4 select 1\n4 rudder 100\n4 speed 32\n4 go\n" + kOthers4 + kOthers5},
        {"Aurora at hard port", 5, "Aurora", kRam + kOthers4 + "5 select 0\n5 rudder 0\n5 speed 32\n5 go\n" + kOthers5},
        {"Aurora at hard starboard", 5, "Aurora",
         kRam + kOthers4 + "5 select 0\n5 rudder 100\n5 speed 32\n5 go\n" + kOthers5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Play(c.orders);
        ASSERT_EQ(RamsAtTurn(out, 5), 1) << "Aurora's ram in turn 4\n" << out;
        EXPECT_NE(out.find("\nseparation "), std::string::npos) << out;
        EXPECT_EQ(RamsAtTurn(out, c.turn + 1), 1) << "no second ram\n" << out;
        // A ram would have stopped it within a unit or two; the whole move
        // at 0.514 is over eight.
        EXPECT_GT(Sailed(out, c.turn, c.ship), 8.0f) << out;
    }
}

TEST_F(RamSeparationCommand, EitherShipHeldStraightAtTheOtherRamsItAgain) {
    // The rams of the turn of the straight move: Aurora's first one and
    // Boreas's in turn 4, Aurora's second in turn 5.
    const struct {
        const char* what;
        int turn, rams;
        std::string orders;
    } cases[] = {
        {"Boreas amidships", 4, 2, kRam + "4 select 1\n4 rudder 50\n4 speed 32\n4 go\n" + kOthers4 + kOthers5},
        {"Aurora amidships", 5, 1, kRam + "4 select 1\n4 rudder 50\n4 speed 0\n4 go\n" + kOthers4 +
                                       "5 select 0\n5 rudder 50\n5 speed 32\n5 go\n" + kOthers5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = Play(c.orders);
        ASSERT_EQ(RamsAtTurn(out, 5) - RamsAtTurn(out, 4), c.turn == 4 ? 2 : 1) << out;
        ASSERT_GE(RamsAtTurn(out, c.turn + 1), 0) << out;
        EXPECT_EQ(RamsAtTurn(out, c.turn + 1) - RamsAtTurn(out, c.turn), c.rams) << out;
    }
}

} // namespace

// Go on a column from a game saved at the Cape, turn 10: column 2
// (Dauntless, Eider, Falcon) sails full ahead with its rudder hard to port,
// and Gannet lies close beside its track. Go moves the column whole, its
// leader first and the followers behind it, or tells why it does not; a
// touch of two hulls on the way, own ships' included, is a ram; and Go on a
// column that has used its turn is refused with the reason on the screen
// and in the log. Played on with every column straight on, the turn ends.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class ColumnGoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir = VornaTest::FreshFolder();
        VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n");
        VornaTest::LinkDemoData(dir);
        std::error_code ec;
        fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim", ec);
        if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", dir / "campaignsim");
        const fs::path saves = dir / "documents" / "Wexmoor Tarnfield" / "Saves";
        fs::create_directories(saves);
        fs::copy_file(fs::path(VORNA_SOURCE_DIR) / "tests/drivers/campaignsim/test/saves/cape-turn10.wxsave",
                      saves / "cape-turn10.wxsave");
    }
    // Plays the save with the player's orders; the driver's output with the
    // log.
    std::string Play(const std::string& orders, int frames = 3000) {
        VornaTest::WriteText(dir / "orders.txt", orders);
        const std::string command = "cd '" + dir.string() +
                                    "' && ./campaignsim campaign --load cape-turn10 --script orders.txt "
                                    "--max-frames " + std::to_string(frames) + " --frame-ms 50 --log --data-home '" +
                                    (dir / "documents").string() + "' 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
        return out;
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
    fs::path dir;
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

} // namespace

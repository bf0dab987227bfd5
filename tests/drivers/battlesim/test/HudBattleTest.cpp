// battlesim battle with an input script: the demo battle against the
// computer on the real battle screen, the human player's HUD driven by keys
// and clicks as a hand gives them. The ordered ship runs at full speed and
// turns, every HUD dialog stands at its place, the picture shows the HUD,
// the markers and the ships on the sea; clicks on ships and icons and the
// hot keys choose the commanded ship, and the cursor over a ship opens its
// popup.
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

struct HudRun {
    int exitCode = -1;
    std::string out;
};

HudRun Battle(const std::string& script, const std::string& args, const fs::path& folder) {
    const fs::path dir = folder / "out";
    fs::create_directories(dir);
    const fs::path scriptFile = folder / "input.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = "'" + (fs::path(VORNA_BIN_DIR) / "battlesim").string() +
                                "' battle demo_human.btlmapxml --script '" + scriptFile.string() + "' " + args +
                                " --out '" + dir.string() + "/' 2>/dev/null";
    HudRun run;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
    const int status = ::pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The first line that begins with `prefix`, or "".
std::string Line(const std::string& out, const std::string& prefix) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line;
    return std::string();
}

// The number after the word `key` in `line`; NaN when absent.
double Field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + " ");
    if (at == std::string::npos) return std::nan("");
    return std::atof(line.c_str() + at + key.size() + 2);
}

// The pixel a ship is drawn at, from a report ("hud at "name" x y").
bool ShipAt(const std::string& out, const std::string& name, int& x, int& y) {
    const std::string line = Line(out, "hud at \"" + name + "\"");
    return !line.empty() && std::sscanf(line.c_str() + 9 + name.size(), "%d %d", &x, &y) == 2;
}

} // namespace

TEST(HudBattleTest, FullSpeedAndATurnUnderTheHudAreOrderedAndDrawn) {
    const fs::path dir = VornaTest::FreshFolder();
    const fs::path shot = dir / "battle.png";
    const HudRun run = Battle("# full speed ahead, then the rudder to starboard\n"
                           "10 key down UP\n60 key up UP\n70 key down RIGHT\n80 key up RIGHT\n",
                           "--frames 400 --shot '" + shot.string() + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The HUD's dialogs at their places on the 1024 x 768 screen.
    struct Place {
        const char* line;
    } places[] = {
        {"dialog battle_game_timer 442 8 140 40 visible 1"},
        {"dialog battle_game_compase 918 6 100 100 visible 1"},
        {"dialog battle_game_time 8 8 246 42 visible 1"},
        {"dialog battle_game_ship_name 8 56 246 34 visible 1"},
        {"dialog battle_game_ship_properties_1 8 94 246 154 visible 1"},
        {"dialog battle_game_ship_properties_2 8 252 390 174 visible 1"},
        {"dialog battle_game_ship_properties_3 770 160 246 118 visible 1"},
        {"dialog battle_game_artillery 816 112 200 42 visible 1"},
        {"dialog battle_game_movement_panel 762 506 256 110 visible 1"},
        {"dialog battle_game_movement_panel_lock 762 506 256 110 visible 0"},
        {"dialog battle_game_central_icons_check 382 638 260 32 visible 1"},
        {"dialog battle_game_central_icons_states 142 672 740 16 visible 1"},
        {"dialog battle_game_central_icons_1 142 688 740 72 visible 1"},
        {"dialog battle_game_central_icons_2 142 688 740 72 visible 0"},
        {"dialog battle_game_central_icons_3 142 688 740 72 visible 0"},
        {"dialog battle_game_ship_player "},
        {"dialog battle_game_ship_enemy "},
        {"dialog battle_game_log 370 56 284 164 visible 0"},
    };
    for (const Place& p : places) EXPECT_NE(run.out.find(p.line), std::string::npos) << p.line;
    // The commanded column runs at its full speed, its leader's rudder to
    // starboard, and the ship has come round to starboard.
    const std::string ship = Line(run.out, "hud ship \"South 1-1\"");
    ASSERT_FALSE(ship.empty()) << run.out;
    EXPECT_NEAR(Field(ship, "column_ordered"), Field(ship, "column_max"), 0.01);
    EXPECT_GT(Field(ship, "column_max"), 0.0);
    EXPECT_GT(Field(ship, "speed"), 0.5);
    EXPECT_GT(Field(ship, "ordered_rudder"), 0.0);
    EXPECT_GT(Field(ship, "heading"), 1.0);
    const std::string controls = Line(run.out, "hud controls");
    EXPECT_EQ(Field(controls, "speed_item"), 8.0);
    EXPECT_GE(Field(controls, "rudder_bar"), 1.0);
    EXPECT_NE(run.out.find("hud texts timer \"00 : 30\" name \"South 1-1\""), std::string::npos);
    EXPECT_NE(run.out.find("hud marker active 0 \"PlayerActiveLider\""), std::string::npos);
    EXPECT_NE(run.out.find("hud marker enemy 0 \"EnemyLider2\""), std::string::npos);

    // The picture: mostly sea, with the ships, the HUD's panels and the
    // compass card's red north needle.
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    auto at = [&](int x, int y) { return px + 3 * (static_cast<long>(y) * w + x); };
    long sea = 0, notSea = 0;
    for (long i = 0; i < static_cast<long>(w) * h; ++i) {
        const unsigned char* p = px + 3 * i;
        if (p[2] > p[0] + 20) ++sea;
        else ++notSea;
    }
    EXPECT_GT(sea, static_cast<long>(w) * h / 3);
    EXPECT_GT(notSea, static_cast<long>(w) * h / 40);
    long red = 0;
    for (int y = 6; y < 106; ++y)
        for (int x = 918; x < 1018; ++x) {
            const unsigned char* p = at(x, y);
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++red;
        }
    EXPECT_GT(red, 30);
    // The timer's digits in their warm colour.
    long digits = 0;
    for (int y = 8; y < 48; ++y)
        for (int x = 442; x < 582; ++x) {
            const unsigned char* p = at(x, y);
            if (p[0] > 200 && p[1] > 170 && p[2] < 160) ++digits;
        }
    EXPECT_GT(digits, 20);
    stbi_image_free(px);
}

TEST(HudBattleTest, ClicksOnShipsAndIconsAndHotKeysChooseTheCommandedShip) {
    const fs::path dir = VornaTest::FreshFolder();
    // Where the ships stand at frame 10.
    const HudRun where = Battle("", "--frames 10", dir / "where");
    ASSERT_EQ(where.exitCode, 0) << where.out;
    int x = 0, y = 0, ex = 0, ey = 0;
    ASSERT_TRUE(ShipAt(where.out, "South 2-1", x, y)) << where.out;
    ASSERT_TRUE(ShipAt(where.out, "North 1-1", ex, ey)) << where.out;

    // The pointer rests on an own ship: its popup and cursor (seen at frame
    // 30); a click then commands it (and the camera comes to it).
    std::ostringstream script;
    script << "10 click " << x << " " << y << "\n30 click " << x << " " << y << "\n";
    const HudRun own = Battle(script.str(), "--frames 50 --report-every 30", dir / "own");
    ASSERT_EQ(own.exitCode, 0) << own.out;
    const size_t at30 = own.out.find("hud frame 30 ");
    ASSERT_NE(at30, std::string::npos) << own.out;
    const std::string popup = Line(own.out.substr(at30), "hud popup");
    EXPECT_NE(popup.find("hud popup player 1 enemy 0"), std::string::npos) << popup;
    EXPECT_NE(popup.find("text \"South 2-1\""), std::string::npos) << popup;
    const size_t atEnd = own.out.find("hud frame -1 ");
    ASSERT_NE(atEnd, std::string::npos);
    EXPECT_NE(own.out.find("hud ship \"South 2-1\"", atEnd), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("hud selected 3 page 1 position 0", atEnd), std::string::npos) << own.out;

    // The pointer on an enemy ship: the enemy popup with the hit chance.
    std::ostringstream enemyScript;
    enemyScript << "10 click " << ex << " " << ey << "\n";
    const HudRun enemy = Battle(enemyScript.str(), "--frames 40", dir / "enemy");
    ASSERT_EQ(enemy.exitCode, 0) << enemy.out;
    const std::string enemyPopup = Line(enemy.out, "hud popup");
    EXPECT_NE(enemyPopup.find("hud popup player 0 enemy 1"), std::string::npos) << enemyPopup;
    EXPECT_NE(enemyPopup.find("\"North 1-1\" accuracy \""), std::string::npos) << enemyPopup;
    // The commanded ship stays as it was.
    EXPECT_NE(enemy.out.find("hud selected 0 page 0 position 0"), std::string::npos);

    // An icon, then the hot key of column 3, then that of column 2.
    const HudRun keys = Battle("5 press battle_game_central_icons_1 Icon_South_1-2\n"
                            "30 key down 4\n32 key up 4\n60 key down 3\n62 key up 3\n",
                            "--frames 80 --report-every 25", dir / "keys");
    ASSERT_EQ(keys.exitCode, 0) << keys.out;
    const size_t at25 = keys.out.find("hud frame 25 ");
    const size_t at50 = keys.out.find("hud frame 50 ");
    const size_t keysEnd = keys.out.find("hud frame -1 ");
    ASSERT_NE(at25, std::string::npos);
    ASSERT_NE(at50, std::string::npos);
    ASSERT_NE(keysEnd, std::string::npos);
    EXPECT_NE(keys.out.find("hud selected 1 page 0 position 1", at25), std::string::npos);
    EXPECT_LT(keys.out.find("hud selected 1 page 0 position 1", at25), at50);
    EXPECT_LT(keys.out.find("hud selected 5 page 2 position 0", at50), keysEnd);
    EXPECT_NE(keys.out.find("hud selected 3 page 1 position 0", keysEnd), std::string::npos);
    // A follower's orders come from its leader: the lock panel shows at 25.
    EXPECT_NE(keys.out.find("hud icons 1 items 3 selected 1 visible 1", at25), std::string::npos);
}

// Column 2 commanded by its key, the battle left for the pause menu and its
// save screen, a name typed and the save confirmed: back on the battle, the
// icon row is column 2's and its icons command their ships. (It showed
// column 1's icons, which took no click, until a column key was pressed.)
TEST(HudBattleTest, BackFromTheSaveScreenTheIconRowIsTheCommandedColumnsAndTakesClicks) {
    const fs::path dir = VornaTest::FreshFolder();
    const HudRun run = Battle("5 key down 3\n7 key up 3\n"
                              "60 press battle_game_menu MenuButton\n"
                              "160 press BattleMenuDialog BattleMenuSave\n"
                              "# the name box of the save screen, then a name\n"
                              "260 click 382 510\n280 type s1\n"
                              "360 press SaveDialog SaveButton\n"
                              "460 press SaveCheckDialog SaveOK\n"
                              "540 press battle_game_central_icons_2 Icon_South_2-2\n",
                              "--frames 600 --report-every 520", dir);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const size_t at520 = run.out.find("hud frame 520 ");
    const size_t atEnd = run.out.find("hud frame -1 ");
    ASSERT_NE(at520, std::string::npos) << run.out;
    ASSERT_NE(atEnd, std::string::npos) << run.out;
    const std::string back = run.out.substr(at520, atEnd - at520);
    EXPECT_NE(back.find("hud selected 3 page 1 position 0"), std::string::npos) << back;
    EXPECT_NE(back.find("hud icons 1 items 3 selected -1 visible 0"), std::string::npos) << back;
    EXPECT_NE(back.find("hud icons 2 items 2 selected 0 visible 1"), std::string::npos) << back;
    EXPECT_NE(run.out.find("hud selected 4 page 1 position 1", atEnd), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dialog battle_game_central_icons_2 142 688 740 72 visible 1", atEnd), std::string::npos);
}

namespace {

// One ship of the commanded player's first column in one report.
struct ColumnShip {
    long frame = 0; // -1 for the report after the last frame
    int index = 0;
    double x = 0.0, z = 0.0, speed = 0.0, ordered = 0.0;
    // Contacts with ships of its own side (an enemy alongside is no pile-up).
    int contacts = 0, backing = 0;
};

std::vector<ColumnShip> FirstColumn(const std::string& out) {
    std::vector<ColumnShip> ships;
    std::istringstream in(out);
    std::string line;
    long frame = 0;
    while (std::getline(in, line)) {
        if (line.rfind("hud frame ", 0) == 0) frame = std::atol(line.c_str() + 10);
        // The contacts of the ship line before it; "(other)" is a ship not
        // of the player's side.
        if (line.rfind("hud contact ", 0) == 0 && !ships.empty() && ships.back().frame == frame &&
            line.find(" with \"(other)\"") == std::string::npos)
            ++ships.back().contacts;
        if (line.rfind("hud column 0 ship ", 0) != 0) continue;
        ColumnShip s;
        s.frame = frame;
        s.index = std::atoi(line.c_str() + 18);
        s.x = Field(line, "x");
        s.z = Field(line, "z");
        s.speed = Field(line, "speed");
        s.ordered = Field(line, "ordered");
        s.backing = static_cast<int>(Field(line, "backing"));
        ships.push_back(s);
    }
    return ships;
}

} // namespace

TEST(HudBattleTest, AColumnInAHardTurnStaysClearAndMakesWayUnderItsLeadersOrders) {
    // Full ahead with the rudder hard to port: the demo ships once turned
    // on a circle smaller than their length, so the leader came round onto
    // its followers and the column piled up. They turn on circles longer
    // than themselves now and the followers keep their stations clear of
    // the hull ahead: the column comes round without a touch. Then astern,
    // then full ahead with the rudder amidships: the leader makes way again
    // under its order and the followers go with it.
    const fs::path dir = VornaTest::FreshFolder();
    const HudRun run = Battle("10 key down UP\n80 key up UP\n100 key down LEFT\n400 key up LEFT\n"
                              "15000 key down DOWN\n15400 key up DOWN\n"
                              "17000 key down UP\n17400 key up UP\n"
                              "17000 key down RIGHT\n17002 key up RIGHT\n17100 key down RIGHT\n17102 key up RIGHT\n"
                              "17200 key down RIGHT\n17202 key up RIGHT\n",
                              "--frames 30000 --report-every 500", dir);
    ASSERT_EQ(run.exitCode, 0) << run.out.substr(0, 4000);
    const std::vector<ColumnShip> ships = FirstColumn(run.out);
    ASSERT_FALSE(ships.empty());
    // The column does not pile up: no ship of it touches another while the
    // rudder is hard over.
    for (const ColumnShip& s : ships) {
        if (s.frame > 0 && s.frame <= 15000) {
            EXPECT_EQ(s.contacts, 0) << "ship " << s.index << " at frame " << s.frame;
        }
    }
    // Full ahead, rudder amidships (the panel shows item 8 and the bar at 0).
    const std::string controls = Line(run.out.substr(run.out.find("hud frame -1 ")), "hud controls");
    EXPECT_NE(controls.find("speed_item 8 rudder_bar 0 "), std::string::npos) << controls;
    // From 160 s after that order on, no ship of the column touches another.
    for (const ColumnShip& s : ships) {
        if (s.frame >= 25000 || s.frame == -1) {
            EXPECT_EQ(s.contacts, 0) << "ship " << s.index << " at frame " << s.frame;
        }
    }
    // At the end every ship is under way ahead, none backing off, and the
    // leader has run well clear of where the pile was (the farthest it got
    // from there: running on, it may meet the edge of the sea and turn).
    const ColumnShip* leaderAt20000 = nullptr;
    for (const ColumnShip& s : ships)
        if (s.frame == 20000 && s.index == 0) leaderAt20000 = &s;
    ASSERT_NE(leaderAt20000, nullptr);
    double farthest = 0.0;
    int last = 0;
    for (const ColumnShip& s : ships) {
        if (s.index == 0 && (s.frame > 20000 || s.frame == -1))
            farthest = std::max(farthest, std::hypot(s.x - leaderAt20000->x, s.z - leaderAt20000->z));
        if (s.frame != -1) continue;
        ++last;
        EXPECT_EQ(s.backing, 0) << "ship " << s.index;
        EXPECT_GT(s.ordered, 3.0) << "ship " << s.index;
        EXPECT_GT(s.speed, 3.0) << "ship " << s.index;
    }
    EXPECT_GT(farthest, 30.0);
    // The leader and a follower at least: a follower held up by a touch in
    // the fight may fall so far behind that it sails as a column of its own.
    EXPECT_GE(last, 2);
}

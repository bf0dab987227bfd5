// The campaign program in a real X window, played through the X server's
// test extension as a user plays it: the logo, the menu, the scenario's
// loading picture and the first map; and a save made by the driver loaded
// from the menu's load dialog. A picture of the window is kept at every step
// in the test's folder, and each step is checked by the colour of its
// dialogs at their places. In an 800 x 600 window, forty saves run past
// the foot of the load dialog's list: the wheel brings the last one into
// view whole.
#include "campaign/x11/CampaignWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::ScreenBox;

namespace {

// The sky of the first map's loading picture, and the map screen's turn
// panel at the top right, over the sea (in a 1024 x 768 window).
constexpr int kLoadingSkyX = 100, kLoadingSkyY = 40;
constexpr int kTurnPanelX = 740, kTurnPanelY = 42;

class CampaignPlayTest : public VornaTest::CampaignWindowTest {};

// The list's letters over its dark field.
bool Letter(const Rgb& c) { return c.r > 170 && c.g > 170 && c.b > 170; }

class CampaignLoadList : public VornaTest::CampaignWindowTest {
protected:
    CampaignLoadList() : CampaignWindowTest(800, 600) {}

    // The bands of rows of the list, top to bottom, that hold letters (left
    // of its scroll bar): one a line the list shows.
    std::vector<std::pair<int, int>> Lines(const ScreenBox& list) const {
        std::vector<std::pair<int, int>> lines;
        bool in = false;
        for (int y = list.top; y < list.bottom; ++y) {
            const bool ink = CountPixels(list.left, y, list.Width() - 24, 1, Letter) > 0;
            if (ink && !in) lines.push_back({y, y});
            if (ink) lines.back().second = y;
            in = ink;
        }
        return lines;
    }
    static std::string Describe(const std::vector<std::pair<int, int>>& lines) {
        std::string text = "lines:";
        for (const auto& [top, bottom] : lines) text += " " + std::to_string(top) + ".." + std::to_string(bottom);
        return text;
    }
};

TEST_F(CampaignPlayTest, FromTheLogoToTheFirstMap) {
    ASSERT_TRUE(StartCampaign()) << Report();

    // The logo fills the window with its sky; a click goes on to the menu.
    ASSERT_TRUE(FromTheLogoToTheMenu("1_logo", "2_menu")) << Report();

    // Start: the scenario screen with the strait's loading picture, whose
    // sky is orange at the top.
    const ScreenBox start = Screen("menu.xml").Control("Campaign", 0);
    ASSERT_TRUE(ClickUntil(start.X(), start.Y(), [&] {
        const Rgb sky = Pixel(kLoadingSkyX, kLoadingSkyY);
        return sky.r > 120 && sky.r > sky.b + 30;
    })) << Report();
    Picture("3_loading");

    // Its Start button loads the first map: the map screen's turn panel
    // stands at the top right and the loading picture is gone.
    const ScreenBox loadingStart = Screen("scenario.xml").Control("Loading", 0);
    ASSERT_TRUE(ClickUntil(loadingStart.X(), loadingStart.Y(),
                           [&] { return LogHas("CDX9KelGameMap::LoadMap() : demo_strait.map"); }))
        << Report();
    ASSERT_TRUE(WaitForLog("CDX9KelGameMap::LoadMap() : OK", FramesMs(240))) << Report();
    ASSERT_TRUE(WaitFor([&] {
        const Rgb sky = Pixel(kLoadingSkyX, kLoadingSkyY);
        return !(sky.r > 120 && sky.r > sky.b + 30);
    })) << Report();
    const bool screen = WaitFor([&] { return PanelAt(kTurnPanelX, kTurnPanelY); });
    WaitFrames(1);
    Picture("4_map1");
    EXPECT_TRUE(screen) << "the map screen's turn panel is not at its place";
    EXPECT_TRUE(LogHas("CDX9KelGameMap::LoadMap() : demo_strait.map"));
    // The map's system save was written for a restart of the mission.
    EXPECT_TRUE(fs::exists(SaveFolder() / "System" / "last_map.wxsave"));
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(CampaignPlayTest, ASavedCampaignLoadsFromTheLoadDialog) {
    // A save made on the first map by the driver.
    ASSERT_TRUE(MakeSave("Evening"));
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();

    // "Load game": the dialog lists the save and shows its header.
    const ScreenBox loadGame = Screen("menu.xml").Control("Campaign", 3);
    const ScreenBox dialog = Screen("load.xml").Dialog("Load");
    const bool shown = ClickUntil(loadGame.X(), loadGame.Y(), [&] { return Bevelled(dialog); });
    if (!shown) Picture("5_load_dialog_not_shown");
    ASSERT_TRUE(shown) << Report();
    WaitFrames(1);
    Picture("5_load_dialog");
    const ScreenBox list = Screen("load.xml").Control("Load", 0);
    Click(list.XAt(30), list.top + 10);
    // The load button shares the screens' half-second switch gate: it is
    // held until the loading begins.
    const ScreenBox load = Screen("load.xml").Control("Load", 1);
    ASSERT_TRUE(ClickUntil(load.X(), load.Y(), [&] {
        const Rgb sky = Pixel(kLoadingSkyX, kLoadingSkyY);
        return (sky.r > 120 && sky.r > sky.b + 30) || LogHas("CDX9KelGameMap::LoadFromSave()");
    })) << Report();
    ASSERT_TRUE(WaitForLog("CDX9KelGameMap::LoadFromSave() : OK", FramesMs(240))) << Report();
    // The map screen over the loaded map: its turn panel at the top right.
    const bool map = WaitFor([&] { return PanelAt(kTurnPanelX, kTurnPanelY); });
    WaitFrames(1);
    Picture("6_loaded_map");
    ASSERT_TRUE(map) << Report();
    EXPECT_TRUE(LogHas("CDX9KelGameMap::LoadFromSave() : demo_strait.map"));
    EXPECT_EQ(Terminate(), 0);
}

// Forty saves in the 800 x 600 window: the load dialog's list shows the
// first twenty-five whole; the wheel over it, a notch at a time until the
// list no longer moves, brings the last save into view, whole at the list's
// foot: its letters as tall as every other line's, clear of the foot.
TEST_F(CampaignLoadList, TheWheelBringsTheLastOfFortySavesIntoViewWhole) {
    // Copies of one save the driver made, "save 01" the newest.
    ASSERT_TRUE(MakeSave("made"));
    const fs::path made = m_dir / "made.wxsave";
    fs::rename(SaveFolder() / "made.wxsave", made);
    for (const fs::directory_entry& e : fs::directory_iterator(SaveFolder()))
        if (e.is_regular_file()) fs::remove(e.path());
    const auto now = fs::file_time_type::clock::now();
    for (int i = 1; i <= 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save %02d.wxsave", i);
        fs::copy_file(made, SaveFolder() / name);
        fs::last_write_time(SaveFolder() / name, now - std::chrono::minutes(i));
    }
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();

    const ScreenBox loadGame = Screen("menu.xml").Control("Campaign", 3);
    const ScreenBox dialog = Screen("load.xml").Dialog("Load");
    ASSERT_TRUE(ClickUntil(loadGame.X(), loadGame.Y(), [&] { return Bevelled(dialog); })) << Report();
    const ScreenBox list = Screen("load.xml").Control("Load", 0);
    ASSERT_TRUE(WaitFor([&] { return Lines(list).size() >= 25; })) << Describe(Lines(list));
    Picture("1_load_40");
    const std::vector<std::pair<int, int>> top = Lines(list);

    MovePointer(list.XAt(30), list.Y());
    std::vector<std::pair<int, int>> lines = top;
    int still = 0;
    for (int notch = 0; notch < 60 && still < 3; ++notch) {
        Wheel(5);
        const std::vector<std::pair<int, int>> now = Lines(list);
        still = now == lines ? still + 1 : 0;
        lines = now;
    }
    WaitFrames(2);
    Picture("2_load_40_end");
    lines = Lines(list);
    ASSERT_NE(lines, top) << "the wheel does not scroll the list";
    ASSERT_GE(lines.size(), 3u);
    // The names' letters reach a row more or less from line to line; the
    // lowest of the whole lines between the first and the last is the
    // measure.
    int height = list.Height();
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) height = std::min(height, lines[i].second - lines[i].first);
    const std::pair<int, int> last = lines.back();
    EXPECT_GE(last.second - last.first, height) << "the last line is cut\n" << Describe(lines);
    EXPECT_LT(last.second, list.bottom - 2) << "the last line touches the list's foot\n" << Describe(lines);
    EXPECT_EQ(Terminate(), 0);
}

} // namespace

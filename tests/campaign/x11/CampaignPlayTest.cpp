// The campaign program in a real X window, played through the X server's
// test extension as a user plays it: the logo, the menu, the scenario's
// loading picture and the first map; and a save made by the driver loaded
// from the menu's load dialog. A picture of the window is kept at every step
// in the test's folder, and each step is checked by the colour of its
// dialogs at their places.
#include "campaign/x11/CampaignWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

} // namespace

#pragma once
// The campaign program in a real X window on its map screen: the places of
// the map screen's dialogs and controls (from "map.xml" as the window shows
// it), the unit icons and their movement flags, and numbered pictures of
// the window for each step of a test.
#include "campaign/x11/CampaignWindow.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace VornaTest {

// The movement flags over the icons: green while the column can move, pink
// once it has sailed its turn.
inline bool FlagGreen(const Rgb& c) { return c.g > 150 && c.r < 130 && c.g > c.b + 50; }
inline bool FlagPink(const Rgb& c) { return c.r > 180 && c.g < 110 && c.b < 140; }
// The red letters of an enemy's name in the unit hint: thin letters on the
// hint's dark panel, most of their pixels blended with it.
inline bool HintRed(const Rgb& c) { return c.r > 150 && c.r > 2 * c.g && c.r > 2 * c.b; }
// The strait's loading picture has an orange sky.
inline bool StraitSky(const Rgb& c) { return c.r > 120 && c.r > c.b + 30; }
// The red ring under a marked target (and the red markers of the global map).
inline bool RingRed(const Rgb& c) { return c.r > 170 && c.g < 90 && c.b < 90; }

class CampaignMapWindowTest : public CampaignWindowTest {
protected:
    using CampaignWindowTest::CampaignWindowTest;

    void SetUp() override {
        CampaignWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pMap = std::make_unique<ScreenPlaces>(Screen("map.xml"));
        ASSERT_TRUE(m_pMap->Loaded());
    }

    // A numbered picture of the window, the step's name after the number,
    // once the program has drawn what it took last.
    void Step(const std::string& name) {
        WaitFrames(1);
        char number[16];
        std::snprintf(number, sizeof number, "%02d_", ++m_iStep);
        EXPECT_FALSE(Picture(number + name).empty()) << name;
    }

    ScreenBox Dialog(const std::string& name) const { return m_pMap->Dialog(name); }
    ScreenBox Control(const std::string& dialog, int index, int sub = -1) const {
        return m_pMap->Control(dialog, index, sub);
    }
    // A dialog of the map screen is shown when its panel covers much of its
    // place.
    bool Shown(const std::string& dialog) const { return Bevelled(Dialog(dialog)); }
    // The icon of player unit i (the map lays them out in its Icons dialog)
    // and the movement flag above it.
    ScreenBox Icon(int i) const {
        const ScreenBox d = Dialog("Icons");
        const double shift = 10.09 * i;
        return {d.XAt(1.09 + shift), d.YAt(4.16), d.XAt(9.2 + shift), d.YAt(97.5)};
    }
    Rgb Flag(int i) const {
        const ScreenBox f = Control("IconsFlags", i);
        return Pixel(f.X(), f.Y());
    }

    // The loading screen's Start, pressed until the program names the map
    // file it loads; then the load's end and the map screen's panels.
    // Whether the map screen came up.
    bool LoadTheMapByItsStart(const ScreenBox& start, const std::string& mapFile) {
        const bool pressed = ClickUntil(start.X(), start.Y(),
                                        [&] { return LogHas("CDX9KelGameMap::LoadMap() : " + mapFile); });
        return pressed && WaitForLog("CDX9KelGameMap::LoadMap() : OK", FramesMs(240)) &&
               WaitFor([&] { return Shown("MapControl") && Shown("Movement"); });
    }

    // One of the drivers' test saves ("cape-turn10.wxsave") put in the save
    // folder, the only save there; the test's pictures are named on the
    // output.
    void PutTestSave(const std::string& file) {
        namespace fs = std::filesystem;
        fs::create_directories(SaveFolder());
        fs::copy_file(fs::path(VORNA_SOURCE_DIR) / "tests/drivers/campaignsim/test/saves" / file, SaveFolder() / file);
        std::printf("pictures in %s\n", m_dir.c_str());
        std::fflush(stdout);
    }

    // The load dialog's Load button, pressed until the program loads the
    // save chosen in its list; then the load's end, with the map named by
    // its file, and the map screen's panels. Whether the map screen came up.
    bool LoadTheChosenSave(const std::string& mapFile) {
        const ScreenBox button = Screen("load.xml").Control("Load", 1);
        return ClickUntil(button.X(), button.Y(), [&] { return LogHas("CDX9KelGameMap::LoadFromSave()"); }) &&
               WaitForLog("CDX9KelGameMap::LoadFromSave() : OK", FramesMs(240)) &&
               LogHas("CDX9KelGameMap::LoadFromSave() : " + mapFile) &&
               WaitFor([&] { return Shown("MapControl") && Shown("Movement"); });
    }
    // From the menu: the load dialog, the first save of its list chosen and
    // loaded.
    bool LoadTheFirstSave(const std::string& mapFile) {
        const ScreenPlaces load = Screen("load.xml");
        const ScreenBox loadGame = Screen("menu.xml").Control("Campaign", 3);
        if (!ClickUntil(loadGame.X(), loadGame.Y(), [&] { return Bevelled(load.Dialog("Load")); })) return false;
        const ScreenBox list = load.Control("Load", 0);
        Click(list.XAt(30), list.top + 10);
        return LoadTheChosenSave(mapFile);
    }

    std::unique_ptr<ScreenPlaces> m_pMap;
    int m_iStep = 0;
};

} // namespace VornaTest

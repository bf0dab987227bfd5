// The campaign's game scene as the program runs it, headless on an
// offscreen device: its frame holds the columns while the physical manager
// has contacts for the game to resolve, and a save the disk refuses, the
// player's or an autosave, tells the player the system's reason through the
// saver the scene hands its map.
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/map/CDX9KelMapScreen.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "campaign/shell/CEngine.h"
#include "campaign/shell/CScene.h"
#include "engine2/core/CDX9KelFPSCounter.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/ui/UISceneSlots.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Paths.h"

#include "common/DemoData.h"
#include "common/Engine2SceneFixture.h"
#include "common/PlatformPress.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VornaCampaign;

namespace {

class CSceneTest : public VornaTest::Engine2SceneFixtureOf<CScene> {
protected:
    CSceneTest() : Engine2SceneFixtureOf(320, 240) {}
    static void SetUpTestSuite() {
        VornaTest::LinkDemoData(Platform::ProgramFolder());
        // The program's engine object registers the managers' slots as the
        // program starts; naming it keeps it in this one.
        static_cast<void>(&g_Engine);
    }

    // The program's own scene on the managers of the program's engine, with
    // the Strait loaded as a scenario's first map would be.
    void SetUp() override {
        Engine2SceneFixtureOf::SetUp();
        if (HasFatalFailure()) return;
        g_GameSaver.SetDocumentsFolder((folder / "documents").string());
        ASSERT_TRUE(scene.Init()) << Log();
        ASSERT_NE(scene.m_pGameMap, nullptr);
        physics = Vorna2::GetPhysicalManager(&scene);
        ASSERT_NE(physics, nullptr) << "the campaign's engine registers the physical manager";
        ASSERT_TRUE(scene.m_pGameMap->SetPlayerSide(1));
        ASSERT_TRUE(scene.m_pGameMap->LoadMap("demo_strait.map")) << Log();
        Vorna2::g_FPSCounter.m_fFrameTime = 1.0f;
    }
    CDX9KelGameMap& map() { return *scene.m_pGameMap; }
    // The index of the unit of that name in its side; -1 when none.
    int Unit(int side, const char* name) {
        const GameMapSide& s = map().Side(side);
        for (std::size_t i = 0; i < s.m_GameObjects.size(); ++i)
            if (RecordText(s.m_GameObjects[i]->m_Unit.m_szName) == name) return static_cast<int>(i);
        return -1;
    }

    void TearDown() override {
        Platform::FailFileWritesForTests(0);
        Engine2SceneFixtureOf::TearDown();
    }

    // The map's screen made the active one, as the scenario's loading step
    // leaves it: the map's frame runs only there.
    void ShowTheMapScreen() {
        Vorna2::CDX9KelCIIScreenManager* screens = Vorna2::GetScreenManager(&scene);
        ASSERT_NE(screens, nullptr);
        const int id = screens->FindScreenId("map.xml");
        ASSERT_GE(id, 0);
        ASSERT_TRUE(screens->SetActiveScreen(id));
        ASSERT_TRUE(map().IsMapScreenActive());
    }
    // The names of the files in the player's saves folder (the system's
    // saves have a folder of their own inside it).
    std::vector<std::string> Saves() {
        const std::filesystem::path saves =
            std::filesystem::path(Platform::NativePath(g_GameSaver.SavePath("x", false))).parent_path();
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(saves, error))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        return names;
    }

    Vorna2::CDX9KelPhysicalManager* physics = nullptr;
};

// A column under way stands still in every frame that begins with a
// contact pending (here the push that parts two rammed enemy corvettes)
// and sails on in the frame after the contact is over.
TEST_F(CSceneTest, AColumnUnderWayWaitsWhileAContactIsPendingAndSailsOnOnceItIsOver) {
    // The player's corvettes, full ahead with the rudder amidships.
    const int unit = Unit(SIDE_1, "Dauntless");
    ASSERT_GE(unit, 0);
    GameColumnRecord* column = map().Side(SIDE_1).m_GameObjects[static_cast<std::size_t>(unit)]->m_pColumn;
    ASSERT_NE(column, nullptr);
    ASSERT_GE(column->m_Ships.size(), 2u);
    ASSERT_TRUE(map().SetActivePlayerObject(unit));
    column->m_fRudder = 0.0f;
    column->m_fCurrentSpeed = column->m_fOrderedSpeed = column->m_fSpeedLimit;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
    const D3DXMATRIX& leader = *column->m_Ships[0].m_pWorld;
    const auto travelled = [&] {
        for (const ColumnMoveEntry& e : g_ColumnMovement.m_Entries)
            if (e.m_pColumn == column) return e.m_fTravelled;
        return -1.0f;
    };
    const auto way = [&](float x, float z) { return std::hypot(leader._41 - x, leader._43 - z); };
    // Under way.
    for (int frame = 0; frame < 3; ++frame) {
        const float before = travelled(), x = leader._41, z = leader._43;
        scene.Process();
        EXPECT_GT(travelled(), before) << "frame " << frame;
        EXPECT_GT(way(x, z), 0.0f) << "frame " << frame;
    }

    // Two enemy corvettes side by side, rammed: Kestrel is pushed away from
    // Lapwing until they part.
    const int kestrel = Unit(SIDE_2, "Kestrel"), lapwing = Unit(SIDE_2, "Lapwing");
    ASSERT_TRUE(kestrel >= 0 && lapwing >= 0);
    Vorna2::CDX9KelSceneObject* pushed = map().Side(SIDE_2).m_SceneObjects[static_cast<std::size_t>(kestrel)];
    Vorna2::CDX9KelSceneObject* rammer = map().Side(SIDE_2).m_SceneObjects[static_cast<std::size_t>(lapwing)];
    D3DXMATRIX beside = pushed->m_mWorld;
    beside._41 += 4.0f;
    ASSERT_TRUE(Vorna2::CDX9KelSceneObject::SetTransform(&beside, rammer, scene.m_pSceneTree));
    Vorna2::CDX9KelContact ram;
    ram.m_pObjectA = pushed;
    ram.m_pObjectB = rammer;
    ram.m_iKind = Vorna2::KEL_CONTACT_RAM;
    physics->m_Contacts.push_back(ram);

    int held = 0;
    for (; physics->HasContacts() && held < 5000; ++held) {
        const float before = travelled(), x = leader._41, z = leader._43;
        scene.Process();
        ASSERT_EQ(travelled(), before) << "frame " << held << " of the contact";
        ASSERT_EQ(way(x, z), 0.0f) << "frame " << held << " of the contact";
    }
    ASSERT_FALSE(physics->HasContacts());
    EXPECT_GT(held, 10) << "the push took some frames";
    // The frame after the one that ended the contact.
    const float before = travelled(), x = leader._41, z = leader._43;
    scene.Process();
    EXPECT_GT(travelled(), before);
    EXPECT_GT(way(x, z), 0.0f);
}

// Save pressed in the save dialog on a full disk: nothing is saved, the
// dialog stays, and its second line gives the system's reason as the scene's
// saver words it.
TEST_F(CSceneTest, ASaveOnAFullDiskShowsTheSystemsReasonOnTheDialogsSecondLine) {
    ASSERT_NO_FATAL_FAILURE(ShowTheMapScreen());
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_TRUE(s.m_pSaveName != nullptr && s.m_pSaveButton != nullptr && s.m_pSaveInfo[1] != nullptr);
    s.ShowOnTop(s.m_SaveMenu);
    map().ProcSaveMenu();
    s.m_pSaveName->SetText("strait");
    Platform::FailFileWritesForTests(ENOSPC);
    s.m_pSaveButton->m_iState = Vorna2::ButtonPressed;
    Vorna2::g_Utils.SetGateStamp(0, 0);
    VornaTest::PlatformButton(0, true);
    map().ProcSaveMenu();
    VornaTest::PlatformButton(0, false);
    Platform::FailFileWritesForTests(0);
    EXPECT_TRUE(s.IsVisible(s.m_SaveMenu));
    EXPECT_EQ(s.m_pSaveInfo[0]->m_strText, "Not saved: the file could not be written");
    EXPECT_EQ(s.m_pSaveInfo[1]->m_strText, "(no space left on device)");
    EXPECT_EQ(Saves(), std::vector<std::string>{});
}

// An autosave the disk refuses at the start of a turn is told on the move
// notice with the system's reason, and the turn goes on; the next turn's
// autosave, written, tells nothing.
TEST_F(CSceneTest, AnAutosaveNotWrittenIsToldOnTheMoveNoticeAndTheTurnGoesOn) {
    ASSERT_NO_FATAL_FAILURE(ShowTheMapScreen());
    CDX9KelMapScreen& s = map().m_MapScreen;
    // The round's result is worked out over the scene's frames, then the
    // new turn begins with its autosave.
    const auto nextTurn = [&] {
        const unsigned round = map().m_Turn.m_uRound;
        map().m_Turn.m_iGlobalState = GAME_MAP_GLOBAL_STATE_ROUND_RESULT;
        for (int frame = 0; frame < 2000 && map().m_Turn.m_uRound == round; ++frame) scene.Process();
        ASSERT_EQ(map().m_Turn.m_uRound, round + 1) << Log();
    };
    ASSERT_TRUE(map().m_Turn.m_bAutosave);
    const std::string first = "autosave" + std::to_string(map().m_Turn.m_uAutosaveIndex + 1);
    Platform::FailFileWritesForTests(ENOSPC);
    ASSERT_NO_FATAL_FAILURE(nextTurn());
    Platform::FailFileWritesForTests(0);
    EXPECT_EQ(map().m_Turn.m_iGlobalState, GAME_MAP_GLOBAL_STATE_PLAYER);
    EXPECT_GE(map().m_Turn.m_iActivePlayerObject, 0);
    EXPECT_TRUE(s.IsVisible(s.m_MoveNotice));
    EXPECT_EQ(s.GetMoveNoticeText(), "Autosave " + first + " not written (no space left on device)");
    EXPECT_NE(Log().find("autosave " + first + " not written\n"), std::string::npos) << Log();
    EXPECT_EQ(Saves(), std::vector<std::string>{});

    s.Hide(s.m_MoveNotice);
    const std::string second = "autosave" + std::to_string(map().m_Turn.m_uAutosaveIndex + 1);
    ASSERT_NE(second, first);
    ASSERT_NO_FATAL_FAILURE(nextTurn());
    EXPECT_EQ(Saves(), std::vector<std::string>{second + ".wxsave"});
    EXPECT_FALSE(s.IsVisible(s.m_MoveNotice)) << s.GetMoveNoticeText();
}

} // namespace

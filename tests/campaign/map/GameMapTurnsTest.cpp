// The game map's turn operations on the demo map, headless on an offscreen
// device: the column operations, the removal of lost units as they sink,
// and the reset of a map before a save of the same map is loaded.
#include "campaign/battle/CDX9KelBattleSystem.h"
#include "campaign/battle/GunGroups.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/ai/CDX9KelAISystem.h"
#include "campaign/shell/GameMapSaveLink.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "campaign/save/GameRunState.h"
#include "campaign/save/GameSaveFile.h"
#include "common/FullDisk.h"
#include "common/PlatformPress.h"
#include "engine2/core/CDX9KelApp.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/ui/UISceneSlots.h"
#include "engine2/ui/sound/COALSoundData.h"
#include "engine2/ui/sound/COALSoundManager.h"
#include "engine2/ui/sound/COALSoundResource.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/core/scene/CDXSceneTree.h"
#include "engine2/core/scene/Geometry.h"
#include "engine2/world/particles/CDXParticleSystemManager.h"
#include "engine2/world/particles/ParticleSceneSlot.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Clock.h"
#include "platform/os/Paths.h"

#include "TestFolder.h"
#include "common/CampaignMapScene.h"
#include "common/DemoData.h"
#include "common/OffscreenDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VornaCampaign;

namespace {

// Whether two ships of the column touch hull to hull, and which.
std::string TouchingPair(const GameColumnRecord& column) {
    for (std::size_t i = 0; i < column.m_Ships.size(); ++i)
        for (std::size_t j = i + 1; j < column.m_Ships.size(); ++j)
            if (Vorna2::CDX9KelPhysicalManager::HullsTouch(column.m_Ships[i].m_pSceneObject,
                                                         column.m_Ships[j].m_pSceneObject))
                return std::to_string(i) + "-" + std::to_string(j);
    return "";
}

// One order held by a column for some turns, from the map's start places:
// the unit whose column sails, the rudder and the speeds as shares of the
// column's limits (the speed it has at the start, the one ordered) and the
// frame-time factor.
struct ColumnOrderRow {
    int unit;
    float rudder, start, ordered, frame;
    int turns;
    std::string what;
};

// How the column came through: how its move ended (empty: every turn
// sailed to its end; "ram in the column"; "ram with " another ship;
// "aground"; "obstacle"; "left the fight") and in which turn, and how far
// the leader and follower 1 sailed in the first turn.
struct ColumnRowOutcome {
    std::string ended;
    std::string ships; // of a ram in the column: which ran onto which (0 the leader)
    int turn = -1;
    float leaderWay = 0.0f, followerWay = 0.0f;
    // After a ram: how the push that parts the two ended.
    std::string separation;
};

class GameMapTurnsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }

    void SetUp() override {
        folder = VornaTest::FreshFolder();
        logPath = (folder / "VornaLog.log").string();
        Vorna2::g_Log.Reset();
        Vorna2::g_Log.SetCopyStream(nullptr);
        Vorna2::g_Log.Open(logPath);
        ASSERT_TRUE(dev.Create(320, 240));
        dev.m_pDevice->AddRef();
        render.m_pD3DDevice = dev.m_pDevice;
        render.m_iWidth = app.m_iWidth = 320;
        render.m_iHeight = app.m_iHeight = 240;
        app.m_hWnd = dev.m_hWnd;
        Vorna2::RegisterGUISceneSlot();
        Vorna2::RegisterScreenSceneSlot("");
        Vorna2::RegisterPhysicsSceneSlot();
        Vorna2::RegisterParticleSceneSlot();
        scene.m_pApp = &app;
        scene.m_pRender = &render;
        scene.m_mapName = "demo_strait.map";
        ASSERT_TRUE(scene.Init()) << Log();
        ASSERT_TRUE(scene.m_loaded) << Log();
    }
    void TearDown() override {
        g_BattleSystem.m_stdvSinking.clear();
        scene.Release();
        for (auto slot : {Vorna2::KEL_SCENE_GUI_MANAGER, Vorna2::KEL_SCENE_SCREEN_MANAGER,
                          Vorna2::KEL_SCENE_PHYSICAL_MANAGER, Vorna2::KEL_SCENE_PARTICLES_MANAGER})
            Vorna2::CDX9KelScene::RegisterManager(slot, nullptr);
        app.m_hWnd = nullptr;
        render.m_pD3DDevice = nullptr;
        dev.m_pDevice->Release();
        g_BattleSystem.SetMapLists({});
        Vorna2::g_Log.Reset();
    }
    CDX9KelGameMap& map() { return scene.m_map; }
    std::string Log() { return VornaTest::ReadText(logPath); }
    GameMapSide& player() { return map().Side(map().m_iPlayerSide); }
    GameMapSide& enemySide() { return map().Side(map().m_iPlayerSide == SIDE_1 ? SIDE_2 : SIDE_1); }
    // The index of the enemy ship of that name in its side; -1 when none.
    int EnemyIndex(const std::string& name) {
        GameMapSide& enemies = enemySide();
        for (std::size_t i = 0; i < enemies.m_GameObjects.size(); ++i)
            if (RecordText(enemies.m_GameObjects[i]->m_Unit.m_szName) == name) return static_cast<int>(i);
        return -1;
    }

    // The frames of the campaign scene for one row: the physical manager,
    // the column movement while no contact is open, then the map's step.
    // Where two hulls touch, the next frame's contact test finds it and the
    // map rams: all movement stopped; the rammer alone in a column of its
    // own with its turn used; every ship of the rammed ship's column alone;
    // both at 0.514. The row ends there, as it ends where the column runs
    // aground, meets an obstacle or leaves the fight. Elsewhere no two hulls
    // of the column touch and every route is sailed to its end (or given up
    // by the overrun rule).
    void SailColumnRow(const ColumnOrderRow& row, ColumnRowOutcome& out) {
        Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
        ASSERT_NE(physics, nullptr);
        ASSERT_TRUE(map().SetActivePlayerObject(row.unit));
        GameColumnRecord* column = player().m_GameObjects[static_cast<std::size_t>(row.unit)]->m_pColumn;
        ASSERT_NE(column, nullptr);
        const std::vector<ColumnShip> ships = column->m_Ships;
        ASSERT_GE(ships.size(), 3u);
        ASSERT_EQ(TouchingPair(*column), "") << "the map places them apart";
        ASSERT_FALSE(physics->HasContacts());
        const auto place = [](const ColumnShip& ship) { return ship.m_pSceneObject->m_mWorld; };
        const auto shipIndex = [&](const Vorna2::CDX9KelSceneObject* o) {
            for (std::size_t i = 0; i < ships.size(); ++i)
                if (ships[i].m_pSceneObject == o) return static_cast<int>(i);
            return -1;
        };
        const auto inColumn = [&](const Vorna2::CDX9KelSceneObject* o) { return shipIndex(o) >= 0; };
        column->m_fCurrentSpeed = row.start * column->m_fSpeedLimit;
        for (int turn = 0; turn < row.turns; ++turn) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            out.turn = turn;
            CDX9KelColumnMovement::ResetColumnsForTurn({column});
            column->m_fRudder = row.rudder * column->m_fTurnLimit;
            column->m_fOrderedSpeed = row.ordered * column->m_fSpeedLimit;
            ASSERT_TRUE(map().PlanColumnRoute(column));
            // A column at rest with the rudder over turns on the spot and
            // sails nothing: it gathers way straight on.
            if (!map().PlannedRouteHasWay()) {
                column->m_fRudder = 0.0f;
                ASSERT_TRUE(map().PlanColumnRoute(column));
                if (!map().PlannedRouteHasWay()) continue; // at rest and ordered to stay so
            }
            const SeaPathHandle route = g_SeaPathGenerator.Get(map().m_Turn.m_iPlannedRoute);
            ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
            const int overruns = g_ColumnMovement.m_iOverruns;
            const std::size_t logFrom = Log().size();
            bool touching = false;
            int frames = 0;
            for (; !g_ColumnMovement.m_Entries.empty() && frames < 40000; ++frames) {
                const D3DXMATRIX leaderWas = place(ships[0]), followerWas = place(ships[1]);
                physics->Process();
                // The ships of the columns as they stand before the map
                // answers a contact.
                std::vector<std::vector<ColumnShip>> columnsBefore;
                if (physics->HasContacts())
                    for (const GameMapSide* side : {&player(), &enemySide()})
                        for (const GameColumnRecord* c : side->m_Columns) columnsBefore.push_back(c->m_Ships);
                else
                    g_ColumnMovement.Update(row.frame);
                map().Proc();
                if (turn == 0) {
                    const D3DXMATRIX leader = place(ships[0]), follower = place(ships[1]);
                    out.leaderWay += std::hypot(leader._41 - leaderWas._41, leader._43 - leaderWas._43);
                    out.followerWay += std::hypot(follower._41 - followerWas._41, follower._43 - followerWas._43);
                }
                const Vorna2::CDX9KelContact* ram = nullptr;
                for (const Vorna2::CDX9KelContact& c : physics->m_Contacts)
                    if (c.m_iKind == Vorna2::KEL_CONTACT_RAM) ram = &c;
                if (ram != nullptr) {
                    SCOPED_TRACE("rammed in frame " + std::to_string(frames));
                    const bool own = inColumn(ram->m_pObjectA) && inColumn(ram->m_pObjectB);
                    const Vorna2::CDX9KelSceneObject* stranger =
                        inColumn(ram->m_pObjectA) ? ram->m_pObjectB : ram->m_pObjectA;
                    const GameMapPlace at = map().FindSideObject(stranger);
                    const GameObjectRecord* other =
                        at.side > 0 ? map().Side(at.side).m_GameObjects[static_cast<std::size_t>(at.index)] : nullptr;
                    out.ended = own ? "ram in the column"
                                    : "ram with " + (other ? RecordText(other->m_Unit.m_szName) : std::string("?"));
                    if (own)
                        out.ships = "ship " + std::to_string(shipIndex(ram->m_pObjectB)) + " on ship " +
                                    std::to_string(shipIndex(ram->m_pObjectA));
                    EXPECT_TRUE(g_ColumnMovement.m_Entries.empty());
                    EXPECT_FALSE(g_ColumnMovement.m_bMoving);
                    EXPECT_TRUE(g_SeaPathGenerator.m_Paths.empty());
                    const GameColumnRecord* rammer = map().GetColumnOfSceneObject(ram->m_pObjectB);
                    const GameColumnRecord* rammed = map().GetColumnOfSceneObject(ram->m_pObjectA);
                    ASSERT_TRUE(rammer && rammed);
                    EXPECT_EQ(rammer->m_Ships.size(), 1u);
                    EXPECT_FLOAT_EQ(rammer->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit);
                    EXPECT_FLOAT_EQ(rammer->m_fCurrentSpeed, 0.514f);
                    EXPECT_FLOAT_EQ(rammed->m_fCurrentSpeed, 0.514f);
                    bool found = false;
                    for (const std::vector<ColumnShip>& was : columnsBefore) {
                        bool held = false;
                        for (const ColumnShip& s : was) held = held || s.m_pSceneObject == ram->m_pObjectA;
                        if (!held) continue;
                        found = true;
                        for (const ColumnShip& s : was)
                            EXPECT_EQ(map().GetColumnOfSceneObject(s.m_pSceneObject)->m_Ships.size(), 1u);
                    }
                    EXPECT_TRUE(found);
                    // Then the rammed ship is pushed away from the rammer,
                    // all movement waiting, until the two are more than 6
                    // apart with water between their hulls; unless the
                    // push runs it into a third
                    // ship or the coast: a ship in two contacts at once has
                    // them both handled, and the push ends there.
                    Vorna2::CDX9KelSceneObject* const pushed = ram->m_pObjectA;
                    Vorna2::CDX9KelSceneObject* const rammerShip = ram->m_pObjectB;
                    int separation = 0;
                    bool metAnother = false;
                    for (; physics->HasContacts() && separation < 20000; ++separation) {
                        physics->Process();
                        for (const Vorna2::CDX9KelContact& c : physics->m_Contacts) {
                            const bool pair = (c.m_pObjectA == pushed && c.m_pObjectB == rammerShip) ||
                                              (c.m_pObjectA == rammerShip && c.m_pObjectB == pushed);
                            if (!pair && (c.m_pObjectA == pushed || c.m_pObjectB == pushed)) metAnother = true;
                        }
                        map().Proc();
                    }
                    ASSERT_LT(separation, 20000);
                    out.separation = metAnother ? "the push met another" : "water between";
                    float gap = 0.0f;
                    ASSERT_TRUE(Vorna2::CDX9KelPhysicalManager::HullGap(pushed, rammerShip, &gap));
                    const D3DXVECTOR3 pushedAt(pushed->m_mWorld._41, pushed->m_mWorld._42, pushed->m_mWorld._43);
                    const D3DXVECTOR3 rammerAt(rammerShip->m_mWorld._41, rammerShip->m_mWorld._42,
                                               rammerShip->m_mWorld._43);
                    const float apart = Vorna2::GetDistance(&pushedAt, &rammerAt);
                    if (!metAnother) {
                        EXPECT_GT(gap, Vorna2::CDX9KelPhysicalManager::kRamClearance)
                            << "after " << separation << " frames of separation";
                        EXPECT_GT(apart, Vorna2::CDX9KelPhysicalManager::kRamSeparation)
                            << "after " << separation << " frames of separation";
                    }
                    return;
                }
                // Hulls that touch are found by the next frame's contact
                // test.
                const bool touchNow = !TouchingPair(*column).empty();
                ASSERT_FALSE(touching && touchNow) << "frame " << frames << ": hulls " << TouchingPair(*column)
                                                   << " touch and no ram followed";
                touching = touchNow;
            }
            ASSERT_LT(frames, 40000);
            ASSERT_FALSE(touching) << "the last frame left hulls touching";
            if (route->m_WayPoints.empty() || g_ColumnMovement.m_iOverruns > overruns) continue;
            // Stopped short: by the ground, an obstacle or the map's edge.
            const std::string log = Log().substr(logFrom);
            out.ended = log.find("Collision with ground : ") != std::string::npos ? "aground"
                        : log.find("Collision with unit : ") != std::string::npos ? "obstacle"
                        : log.find("leafs fight") != std::string::npos            ? "left the fight"
                                                                                   : "";
            ASSERT_NE(out.ended, "") << "the route ended short in frame " << frames << "\n" << log;
            return;
        }
    }

    // A ship of either side by its name: its side and index (side -1 when
    // none), and its scene object.
    struct NamedShip {
        int side = -1, index = -1;
        Vorna2::CDX9KelSceneObject* object = nullptr;
    };
    NamedShip Ship(const std::string& name) {
        for (int side : {SIDE_1, SIDE_2}) {
            const GameMapSide& s = map().Side(side);
            for (std::size_t i = 0; i < s.m_GameObjects.size(); ++i)
                if (RecordText(s.m_GameObjects[i]->m_Unit.m_szName) == name)
                    return {side, static_cast<int>(i), s.m_SceneObjects[i]};
        }
        return {};
    }
    // Go clicked once, with the active unit's column.
    void PressGo() {
        CDX9KelMapScreen& s = map().m_MapScreen;
        ASSERT_NE(s.m_pGo, nullptr);
        s.m_pGo->SetVisible(true);
        s.m_pGo->m_iState = Vorna2::ButtonPressed;
        // The button's gate is shared with earlier presses of the test.
        Vorna2::g_Utils.SetGateStamp(1, 0);
        VornaTest::PlatformButton(0, true);
        map().ProcPlayerPhase();
        VornaTest::PlatformButton(0, false);
        s.m_pGo->m_iState = Vorna2::ButtonNormal;
    }

    // The map as it starts, again: its columns whole, its ships at their
    // start places, no contact open, nothing moving.
    void RestartMap() {
        map().StopAllMovement();
        map().ClearMap(true);
        ASSERT_TRUE(map().ResetIconsDialog());
        ASSERT_TRUE(map().SetPlayerSide(1));
        ASSERT_TRUE(map().LoadMap("demo_strait.map")) << Log();
    }
    // A place on the screen over an own ship (ship > 0: not the active
    // one) or over open sea (ship -1), with no enemy there.
    struct Spot {
        int x = -1, y = -1, ship = -1;
    };
    void FindHoverSpots(Spot& onShip, Spot& onSea) {
        map().m_bPressFromOtherScreen = false;
        scene.m_pCameraManager->Update();
        const std::vector<Vorna2::CDX9KelSceneObject*>& own = *map().m_pPlayerSceneObjects;
        const std::vector<Vorna2::CDX9KelSceneObject*>& enemies = *map().m_pEnemySceneObjects;
        for (int py = 0; py < 240; py += 2)
            for (int px = 0; px < 320; px += 2) {
                if (scene.PickSceneObjectAt(enemies, px, py) >= 0) continue;
                const int picked = scene.PickSceneObjectAt(own, px, py);
                if (picked > 0 && onShip.ship < 0) onShip = {px, py, picked};
                if (picked < 0 && onSea.x < 0) onSea = {px, py, -1};
            }
        ASSERT_GT(onShip.ship, 0) << "no ship of the player's but the active one in view";
        ASSERT_GE(onSea.x, 0);
    }
    void HoverFor2Frames(const Spot& spot) {
        Platform::InjectMouseMove(dev.m_hWnd, spot.x, spot.y);
        VornaTest::TakePlatformEvents();
        for (int frame = 0; frame < 2; ++frame) map().Proc();
    }

    std::filesystem::path folder;
    std::string logPath;
    VornaTest::OffscreenDevice dev;
    Vorna2::CDX9KelRender render;
    Vorna2::CDX9KelApp app;
    VornaTest::CampaignMapScene scene;
};

TEST_F(GameMapTurnsTest, ShipsLeaveTheirColumnsAndColumnsSplitAndGo) {
    GameMapSide& side = player();
    GameColumnRecord* column = side.m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->m_Ships.size(), 3u);
    column->m_fTimeUsed = 120.0f;
    column->m_fCurrentSpeed = 1.5f;
    column->m_fOrderedSpeed = 1.7f;
    column->m_fRudder = 0.02f;
    const std::size_t columns = side.m_Columns.size();

    // The second ship of the column gets one of its own with the orders.
    Vorna2::CDX9KelSceneObject* second = column->m_Ships[1].m_pSceneObject;
    GameObjectRecord* secondRecord = column->m_Ships[1].m_pObject;
    ASSERT_TRUE(map().DetachShipFromColumn(second, secondRecord, &side.m_Columns));
    ASSERT_EQ(side.m_Columns.size(), columns + 1);
    GameColumnRecord* own = side.m_Columns.back();
    EXPECT_EQ(secondRecord->m_pColumn, own);
    ASSERT_EQ(own->m_Ships.size(), 1u);
    EXPECT_EQ(own->m_Ships[0].m_pSceneObject, second);
    EXPECT_EQ(column->m_Ships.size(), 2u);
    EXPECT_FLOAT_EQ(own->m_fTimeUsed, 120.0f);
    EXPECT_FLOAT_EQ(own->m_fCurrentSpeed, 1.5f);
    EXPECT_FLOAT_EQ(own->m_fOrderedSpeed, 1.7f);
    EXPECT_FLOAT_EQ(own->m_fRudder, 0.02f);

    // Alone in its column: nothing to detach.
    EXPECT_FALSE(map().DetachShipFromColumn(second, secondRecord, &side.m_Columns));
    EXPECT_EQ(side.m_Columns.size(), columns + 1);
    // A record that names a column not holding its ship creates no column
    // and takes no entry from that column.
    secondRecord->m_pColumn = column;
    EXPECT_FALSE(map().DetachShipFromColumn(second, secondRecord, &side.m_Columns));
    EXPECT_EQ(side.m_Columns.size(), columns + 1);
    EXPECT_EQ(column->m_Ships.size(), 2u);
    secondRecord->m_pColumn = own;

    // The four corvettes fall apart into four columns.
    GameColumnRecord* corvettes = side.m_GameObjects[3]->m_pColumn;
    ASSERT_EQ(corvettes->m_Ships.size(), 4u);
    EXPECT_TRUE(map().SplitColumn(corvettes, &side.m_Columns));
    EXPECT_EQ(corvettes->m_Ships.size(), 1u);
    EXPECT_EQ(side.m_Columns.size(), columns + 4);

    // A column that is not in the list is not removed; one that is goes,
    // and its ship forgets it.
    GameColumnRecord stranger;
    EXPECT_FALSE(map().RemoveColumnEntry(&stranger, &side.m_Columns));
    EXPECT_TRUE(map().RemoveColumnEntry(own, &side.m_Columns));
    EXPECT_EQ(secondRecord->m_pColumn, nullptr);
    EXPECT_EQ(side.m_Columns.size(), columns + 3);
}

TEST_F(GameMapTurnsTest, AFloodedShipSinksFrameByFrameAndThenLeavesTheMap) {
    GameMapSide& side = player();
    GameObjectRecord* record = side.m_GameObjects[1];
    Vorna2::CDX9KelSceneObject* object = side.m_SceneObjects[1];
    const std::string name = record->m_Unit.m_szName;
    const std::size_t units = side.m_GameObjects.size();
    const std::size_t icons = map().m_MapScreen.m_pIconList ? map().m_MapScreen.m_pIconList->m_Buttons.size() : 0;
    record->m_pBattleData->m_bAlive = 0;
    record->m_pBattleData->m_iDeathKind = DEATH_ROLL;
    g_BattleSystem.m_stdvSinking.push_back(object);
    object->m_mWorld._42 = 0.0f;
    // Nothing moves the ship on the waves here (the wave pass may skip it):
    // it settles and rolls over by itself, frame by frame.
    int frames = 0;
    while (map().FindGameObjectByName(name.c_str()).side > 0 && frames < 2000) {
        ASSERT_TRUE(map().ProcDeathQueue());
        ++frames;
        if (frames == 100) {
            EXPECT_LT(object->m_mWorld._42, 0.0f);
            const Vorna2::CDX9KelFloatRecord* f = map().PhysicsRecordOf(object);
            ASSERT_NE(f, nullptr);
            EXPECT_GT(std::fabs(f->m_fRollBias), 1.0f);
        }
    }
    EXPECT_GT(frames, 100) << "the ship sank before it reached -2.0";
    EXPECT_LT(frames, 2000);
    EXPECT_FALSE(map().ProcDeathQueue()) << "the sinking list is empty";
    EXPECT_EQ(side.m_GameObjects.size(), units - 1);
    EXPECT_EQ(side.m_SceneObjects.size(), units - 1);
    EXPECT_EQ(side.m_AnimatedModels.size(), units - 1);
    EXPECT_NE(Log().find("Player Unit destroy : " + name + "\n"), std::string::npos);
    // A lost unit counts its whole durability as the loss.
    EXPECT_GT(map().m_iPlayerLoss, 0);
    if (icons > 0) {
        EXPECT_EQ(map().m_MapScreen.m_pIconList->m_Buttons.size(), icons - 1);
    }
    EXPECT_EQ(CDX9KelGameMap::GetUnitDamageValue(nullptr), 0);
}

TEST_F(GameMapTurnsTest, ASaveOfTheSameMapKeepsTheTargetsAFullClearDoesNot) {
    ASSERT_FALSE(map().m_Params.m_stdvSide2Targets.empty());
    map().ClearMap(false);
    EXPECT_FALSE(map().IsMapLoaded());
    EXPECT_TRUE(map().Side(1).m_GameObjects.empty());
    EXPECT_TRUE(map().m_NoSideGameObjects.empty());
    EXPECT_EQ(map().m_Turn.m_uRound, 1u);
    EXPECT_EQ(g_AISystem.GetStep(), GAME_AI_STEP_DONE);
    EXPECT_FALSE(map().m_Params.m_stdvSide2Targets.empty()) << "a save of the same map does not read them again";
}

TEST_F(GameMapTurnsTest, AFullClearForgetsTheTargetsAndTheScenery) {
    map().ClearMap(true);
    EXPECT_FALSE(map().IsMapLoaded());
    EXPECT_TRUE(map().m_Params.m_stdvSide2Targets.empty());
    EXPECT_EQ(map().m_pWater, nullptr);
    // A second clear of no map does nothing.
    map().ClearMap(true);
    EXPECT_FALSE(map().IsMapLoaded());
}

TEST_F(GameMapTurnsTest, AnotherColumnCannotBeTakenWhileOneMoves) {
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    GameObjectRecord* other = player().m_GameObjects[3];
    ASSERT_NE(other->m_pColumn, player().m_GameObjects[0]->m_pColumn);
    g_ColumnMovement.m_bMoving = true;
    EXPECT_FALSE(map().SetActivePlayerObject(3));
    EXPECT_EQ(map().m_Turn.m_iActivePlayerObject, 0);
    // A ship of the same column may be taken.
    EXPECT_TRUE(map().SetActivePlayerObject(1));
    g_ColumnMovement.m_bMoving = false;
    EXPECT_TRUE(map().SetActivePlayerObject(3));
    EXPECT_FALSE(map().SetActivePlayerObject(99));
}

// A route planned from the movement orders shows its markers on the sea; a
// column at rest with its rudder over gathers no way and gets no route to
// show; cleared routes show nothing.
TEST_F(GameMapTurnsTest, APlannedRouteShowsItsMarkers) {
    GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    column->m_fCurrentSpeed = 0.0f;
    column->m_fRudder = 0.0f;
    column->m_fOrderedSpeed = column->m_fSpeedLimit * 0.75f;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    std::vector<const D3DXMATRIX*> markers;
    g_SeaPathGenerator.CollectMarkers(&markers);
    EXPECT_FALSE(markers.empty());

    column->m_fRudder = column->m_fTurnLimit;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    g_SeaPathGenerator.CollectMarkers(&markers);
    EXPECT_TRUE(markers.empty());

    column->m_fRudder = 0.0f;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    map().StopAllMovement();
    g_SeaPathGenerator.CollectMarkers(&markers);
    EXPECT_TRUE(markers.empty());
}

// A turn is sailed at the speed the column has (the ordered speed does not
// enter it): the arc is that speed times the time left long, with a marker
// every 8 units along it and the last at its end once fewer than 16 remain.
// Every marker the arc holds is shown, on the turning circle.
TEST_F(GameMapTurnsTest, AHardTurnShowsAMarkerEveryEightUnitsOfItsArc) {
    GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    const D3DXMATRIX start = *column->m_Ships[0].m_pWorld;
    struct Row {
        float speed;
        std::size_t markers;
    } rows[] = {{0.514f, 1}, {0.913f, 1}, {1.1f, 2}, {1.6f, 3}};
    for (const Row& row : rows) {
        column->m_fTimeUsed = 0.0f;
        column->m_fCurrentSpeed = row.speed;
        column->m_fOrderedSpeed = column->m_fSpeedLimit;
        column->m_fRudder = -column->m_fTurnLimit;
        ASSERT_TRUE(map().PlanColumnRoute(column)) << row.speed;
        std::vector<const D3DXMATRIX*> markers;
        g_SeaPathGenerator.CollectMarkers(&markers);
        ASSERT_EQ(markers.size(), row.markers) << "speed " << row.speed;
        const float arc = row.speed * map().m_Turn.m_fTurnMoveLimit * kWorldUnitsPerRouteUnit;
        const float radius = row.speed / column->m_fTurnLimit * kWorldUnitsPerRouteUnit;
        // The centre lies on the leader's side, on the turning side.
        const float cx = start._41 + radius * start._11, cz = start._43 + radius * start._13;
        for (const D3DXMATRIX* m : markers)
            EXPECT_NEAR(std::hypot(m->_41 - cx, m->_43 - cz), radius, 0.01f) << "speed " << row.speed;
        // The last marker stands at the end of the arc: a chord of the angle
        // arc / radius.
        const float chord = 2.0f * radius * std::sin(arc / radius / 2.0f);
        EXPECT_NEAR(std::hypot(markers.back()->_41 - start._41, markers.back()->_43 - start._43), chord, 0.01f)
            << "speed " << row.speed;
    }
}

} // namespace

namespace {

TEST_F(GameMapTurnsTest, TheGlobalMapPlacesAMarkerPerLivingUnitAndShowsAUnitsPicture) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.m_GlobalMapControls.m_pDialog, nullptr);
    ASSERT_TRUE(map().ShowGlobalMap());
    EXPECT_TRUE(s.IsVisible(s.m_GlobalMap));
    EXPECT_TRUE(s.IsVisible(s.m_GlobalMapControls));
    const std::size_t players = player().m_GameObjects.size();
    const std::size_t enemies = map().Side(2).m_GameObjects.size();
    for (std::size_t i = 0; i < CDX9KelMapScreen::kPlayerMarkers; ++i)
        EXPECT_EQ(s.m_pPlayerMarkers[i]->m_bVisible, i < players) << i;
    for (std::size_t i = 0; i < CDX9KelMapScreen::kAIMarkers; ++i)
        EXPECT_EQ(s.m_pAIMarkers[i]->m_bVisible, i < enemies) << i;
    // A unit further east stands further right on the overview.
    const auto& objects = player().m_SceneObjects;
    std::size_t west = 0, east = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->m_mWorld._41 < objects[west]->m_mWorld._41) west = i;
        if (objects[i]->m_mWorld._41 > objects[east]->m_mWorld._41) east = i;
    }
    ASSERT_NE(west, east);
    EXPECT_LT(s.m_pPlayerMarkers[west]->m_Rect.left, s.m_pPlayerMarkers[east]->m_Rect.left);
    // Each marker is centred on its unit's place on the chart, the chart's
    // corner included (the map spans the scene box).
    const RECT& chart = s.m_GlobalMapControls.m_pDialog->m_Rect;
    ASSERT_GT(chart.left, 0);
    ASSERT_GT(chart.top, 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const RECT& m = s.m_pPlayerMarkers[i]->m_Rect;
        Vorna2::CDX9KelSceneObject* o = objects[i];
        const float fx = (o->m_mWorld._41 + o->m_vCenter.x - map().m_vSceneMin.x) / (map().m_vSceneMax.x - map().m_vSceneMin.x);
        const float fz = (o->m_mWorld._43 + o->m_vCenter.z - map().m_vSceneMin.z) / (map().m_vSceneMax.z - map().m_vSceneMin.z);
        EXPECT_NEAR((m.left + m.right) / 2.0f, chart.left + fx * (chart.right - chart.left), 2.0f) << i;
        EXPECT_NEAR((m.top + m.bottom) / 2.0f, chart.bottom - fz * (chart.bottom - chart.top), 2.0f) << i;
    }
    // A lost unit has no marker.
    map().Side(2).m_GameObjects[0]->m_pBattleData->m_bAlive = 0;
    ASSERT_TRUE(map().ShowGlobalMap());
    EXPECT_FALSE(s.m_pAIMarkers[0]->m_bVisible);

    // The unit's picture: 340 x 460 in the middle of the window, one at a time.
    ASSERT_TRUE(map().ShowUnitInfoDialog(player().m_GameObjects[0])) << Log();
    Vorna2::CDX9KelGUIManager* gui = s.GetGUI();
    const Vorna2::CDX9KelGUIDialog* info = gui->GetDialog(map().m_iUnitInfoDialog);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_Rect.right - info->m_Rect.left, 340);
    EXPECT_EQ(info->m_Rect.bottom - info->m_Rect.top, 460);
    EXPECT_EQ(info->m_Rect.left, (gui->m_iClientWidth - 340) / 2);
    EXPECT_TRUE(info->m_bAutoInvisible);
    const int first = map().m_iUnitInfoDialog;
    ASSERT_TRUE(map().ShowUnitInfoDialog(player().m_GameObjects[1]));
    EXPECT_EQ(gui->GetDialog(first), nullptr) << "the previous picture went";
    GameObjectRecord mine;
    EXPECT_FALSE(map().ShowUnitInfoDialog(&mine)) << "a unit without texts has no picture";
}

// A marker of the chart pressed opens its unit's card when the button comes
// up: opened while the button is held, the card went under the chart (which
// the held button raises every frame) and hid itself at once.
TEST_F(GameMapTurnsTest, AChartMarkerOpensItsCardWhenTheButtonComesUp) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_TRUE(map().ShowGlobalMap()) << Log();
    Vorna2::CDX9KelGUIManager* gui = s.GetGUI();
    ASSERT_NE(gui, nullptr);
    Vorna2::CDX9KelGUIButton* marker = s.m_pPlayerMarkers[0];
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->m_bVisible);
    s.m_GlobalMapControls.m_pDialog->m_bMouseIn = true;
    marker->m_bMouseOver = true;
    marker->m_iState = Vorna2::ButtonPressed;
    VornaTest::PlatformButton(0, true);
    gui->m_bLeftButton = true;
    map().ProcMapControl();
    EXPECT_LT(map().m_iUnitInfoDialog, 0) << "no card while the button is held";
    marker->m_iState = Vorna2::ButtonHover;
    VornaTest::PlatformButton(0, false);
    gui->m_bLeftButton = false;
    map().ProcMapControl();
    ASSERT_GE(map().m_iUnitInfoDialog, 0);
    const Vorna2::CDX9KelGUIDialog* card = gui->GetDialog(map().m_iUnitInfoDialog);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->m_bVisible);
    EXPECT_EQ(gui->m_Dialogs.back().get(), card) << "the card is on top";
    // Another frame with the button up opens nothing more.
    const int id = map().m_iUnitInfoDialog;
    map().ProcMapControl();
    EXPECT_EQ(map().m_iUnitInfoDialog, id);
}

TEST_F(GameMapTurnsTest, TheSaveMenuListsTheSavesAndShowsThePickedSavesHeader) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.m_SaveMenu.m_pDialog, nullptr);
    ASSERT_NE(s.m_pSaveList, nullptr);
    std::vector<std::string> saves = {"harbour", "strait turn 3"};
    int listed = 0;
    map().m_SaveLister = [&] {
        ++listed;
        return saves;
    };
    map().m_SaveHeaderReader = [](const std::string& name, GameSaveHeader* header) {
        if (name != "strait turn 3") return; // unreadable: the header stays cleared
        std::snprintf(header->m_szTime, sizeof header->m_szTime, "%s", "Fri Dec 11 04:00:00 2026");
        std::snprintf(header->m_szPlayerSideName, sizeof header->m_szPlayerSideName, "%s", "Northern Squadron");
        std::snprintf(header->m_szMapTitle, sizeof header->m_szMapTitle, "%s", "The Strait");
        std::snprintf(header->m_szMapName, sizeof header->m_szMapName, "%s", "demo_strait.map");
        header->m_iTurn = 3;
    };
    auto texts = [&] {
        std::vector<std::string> out;
        for (const Vorna2::CDX9KelGUIText* text : s.m_pSaveInfo) out.push_back(text->m_strText);
        return out;
    };
    const std::vector<std::string> empty(4);

    s.ShowOnTop(s.m_SaveMenu);
    s.m_pSaveName->SetText("left over");
    map().ProcSaveMenu();
    // The saves in order and an empty line for a new save, selected.
    ASSERT_EQ(s.m_pSaveList->m_Elements.size(), 3u);
    std::string element;
    s.m_pSaveList->m_Elements[1]->GetText(&element);
    EXPECT_EQ(element, "strait turn 3");
    EXPECT_EQ(s.m_pSaveList->m_iSelected, 2);
    EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), "");
    EXPECT_EQ(texts(), empty);

    // A save picked from the list: its name to overwrite and its header.
    ASSERT_TRUE(s.m_pSaveList->SelectElement(1));
    map().ProcSaveMenu();
    EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), "strait turn 3");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Time : Fri Dec 11 04:00:00 2026", "State : Northern Squadron",
                                                 "Map : demo_strait.map", "Turn : 3"}));
    // A save whose header cannot be read shows no header.
    ASSERT_TRUE(s.m_pSaveList->SelectElement(0));
    map().ProcSaveMenu();
    EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), "harbour");
    EXPECT_EQ(texts(), empty);
    map().ProcSaveMenu();
    EXPECT_EQ(listed, 1) << "the list is read once while the menu shows";

    // Shown again: a save made since is offered.
    s.Hide(s.m_SaveMenu);
    map().ProcSaveMenu();
    saves.push_back("cape");
    s.ShowOnTop(s.m_SaveMenu);
    map().ProcSaveMenu();
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(s.m_pSaveList->m_Elements.size(), 4u);
    EXPECT_EQ(s.m_pSaveList->m_iSelected, 3);
}

// Save pressed in the save dialog with the campaign's saver behind it, as
// the game scene connects them. A missing or refused name, or a file that
// cannot be written, saves nothing: the dialog stays up with the name in
// its box and its first line says why. A good name then saves and closes
// the dialog.
TEST_F(GameMapTurnsTest, ASaveNotMadeKeepsTheDialogWithTheNameAndSaysWhy) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.m_SaveMenu.m_pDialog, nullptr);
    ASSERT_TRUE(s.m_pSaveName != nullptr && s.m_pSaveButton != nullptr);
    for (const Vorna2::CDX9KelGUIText* text : s.m_pSaveInfo) ASSERT_NE(text, nullptr);
    const std::filesystem::path documents = folder / "documents";
    CDX9KelGameSaver saver;
    saver.SetDocumentsFolder(documents.string());
    GameMapSaveLink link(&map());
    ASSERT_TRUE(saver.SetSaveObjects(&link));
    map().m_SaveWriter = [&](const std::string& name, bool system) {
        SaveWriteResult result = SaveWriteResult::Written;
        const bool written = saver.WriteSave(name.c_str(), system, &result);
        EXPECT_EQ(written, result == SaveWriteResult::Written);
        return result;
    };
    map().m_SaveFailureReason = [&] { return saver.GetWriteFailureReason(); };
    map().m_SaveLister = [] { return std::vector<std::string>{}; };
    const std::filesystem::path saves = documents / "Wexmoor Tarnfield" / "Saves";
    auto filesInSaves = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(saves, error))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        return names;
    };
    auto pressSave = [&] {
        s.m_pSaveButton->m_iState = Vorna2::ButtonPressed;
        Vorna2::g_Utils.SetGateStamp(0, 0);
        VornaTest::PlatformButton(0, true);
        map().ProcSaveMenu();
        VornaTest::PlatformButton(0, false);
        s.m_pSaveButton->m_iState = Vorna2::ButtonNormal;
    };
    s.ShowOnTop(s.m_SaveMenu);
    map().ProcSaveMenu();

    // Each refused name breaks one rule of save names, and the line names
    // that rule. The box takes neither a control character nor a fiftieth
    // character from the keyboard, so the name is set in it as the list
    // sets a picked save's name.
    // A file the system could not write is told the system's reason on the
    // line below (a full disk through the platform's write, as a full tmpfs
    // fails it); a failure the system gave no reason for, without one.
    const std::string longest(49, 'n'), tooLong(50, 'n');
    const char* const notWritten = "Not saved: the file could not be written";
    const struct {
        std::string name;
        bool writeFails;
        int diskError; // the error the platform's write fails with, 0 for none
        const char* line;
        const char* reason;    // the line below, "" for none
        const char* saverLine; // the saver's own log line, if any
    } rows[] = {
        {"", false, 0, "Not saved: type a name", "", nullptr},
        {"a/b", false, 0, "Not saved: a name cannot hold /", "", "save name not allowed : a/b"},
        {"a\\b", true, 0, "Not saved: a name cannot hold \\", "", "save name not allowed : a\\b"},
        {"c:d", false, 0, "Not saved: a name cannot hold : as its second character", "", "save name not allowed : c:d"},
        {".hidden", false, 0, "Not saved: a name cannot begin with a dot", "", "save name not allowed : .hidden"},
        {"a..b", false, 0, "Not saved: a name cannot hold ..", "", "save name not allowed : a..b"},
        {"a../b", false, 0, "Not saved: a name cannot hold ..", "", "save name not allowed : a../b"},
        {"tab\tname", false, 0, "Not saved: a name cannot hold a control character", "",
         "save name not allowed : tab\tname"},
        {tooLong, false, 0, "Not saved: a name has at most 49 characters", "", "save name not allowed : nnnnn"},
        {longest, true, 0, notWritten, "", nullptr}, // the longest name is no fault
        {longest, false, EDQUOT, notWritten, "(disk quota exceeded)", nullptr},
        {"strait", false, ENOSPC, notWritten, "(no space left on device)",
         " : write failed : No space left on device\n"},
        {"strait", true, 0, notWritten, "", "WriteSave : save not written : "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("name \"" + row.name + "\"");
        saver.SetWriteFailsForTest(row.writeFails);
        Platform::FailFileWritesForTests(row.diskError);
        s.m_pSaveName->SetText(row.name.c_str());
        const std::size_t from = Log().size();
        pressSave();
        Platform::FailFileWritesForTests(0);
        EXPECT_TRUE(s.IsVisible(s.m_SaveMenu));
        EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), row.name);
        EXPECT_EQ(s.m_pSaveInfo[0]->m_strText, row.line);
        EXPECT_EQ(s.m_pSaveInfo[1]->m_strText, row.reason);
        for (int k = 2; k < 4; ++k) EXPECT_EQ(s.m_pSaveInfo[k]->m_strText, "") << "text " << k;
        const std::string log = Log().substr(from);
        EXPECT_NE(log.find(std::string("ProcSaveMenu : save ") + row.name + " not written"), std::string::npos) << log;
        if (row.saverLine) {
            EXPECT_NE(log.find(row.saverLine), std::string::npos) << log;
        }
        EXPECT_EQ(filesInSaves(), std::vector<std::string>{});
    }

    // The same name once the file can be written: saved, and the dialog goes.
    saver.SetWriteFailsForTest(false);
    pressSave();
    EXPECT_FALSE(s.IsVisible(s.m_SaveMenu));
    EXPECT_EQ(filesInSaves(), std::vector<std::string>{"strait.wxsave"});
    map().ProcSaveMenu();
    s.ShowOnTop(s.m_SaveMenu);
    map().ProcSaveMenu();
    EXPECT_EQ(s.m_pSaveInfo[0]->m_strText, "") << "the dialog opens without the last refusal";
}

// The save dialog with the campaign's saver behind it, as the game scene
// connects them, on a saves folder of the game's own.
class GameMapSaveDialogTest : public GameMapTurnsTest {
protected:
    void SetUp() override {
        GameMapTurnsTest::SetUp();
        if (HasFatalFailure()) return;
        saver.SetDocumentsFolder((folder / "documents").string());
        ASSERT_TRUE(saver.SetSaveObjects(&link));
        map().m_SaveWriter = [this](const std::string& name, bool system) {
            SaveWriteResult result = SaveWriteResult::Written;
            saver.WriteSave(name.c_str(), system, &result);
            return result;
        };
        map().m_SaveFailureReason = [this] { return saver.GetWriteFailureReason(); };
        map().m_SaveLister = [this] {
            saver.UpdateSaveList();
            return saver.GetSaveNames();
        };
        map().m_SaveHeaderReader = [this](const std::string& name, GameSaveHeader* header) {
            saver.ReadSaveHeader(name.c_str(), header, false);
        };
        saves = std::filesystem::path(Platform::NativePath(saver.SavePath("x", false))).parent_path();
        ASSERT_NE(map().m_MapScreen.m_SaveMenu.m_pDialog, nullptr);
    }
    void TearDown() override {
        Platform::SetClock(nullptr);
        saver.SetSaveObjects(nullptr);
        GameMapTurnsTest::TearDown();
    }
    void Open() {
        CDX9KelMapScreen& s = map().m_MapScreen;
        s.ShowOnTop(s.m_SaveMenu);
        map().ProcSaveMenu();
    }
    void PressSave() {
        CDX9KelMapScreen& s = map().m_MapScreen;
        s.m_pSaveButton->m_iState = Vorna2::ButtonPressed;
        Vorna2::g_Utils.SetGateStamp(0, 0);
        VornaTest::PlatformButton(0, true);
        map().ProcSaveMenu();
        VornaTest::PlatformButton(0, false);
        s.m_pSaveButton->m_iState = Vorna2::ButtonNormal;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const Vorna2::CDX9KelGUIText* e : map().m_MapScreen.m_pSaveList->m_Elements) lines.push_back(e->m_strText);
        return lines;
    }

    CDX9KelGameSaver saver;
    GameMapSaveLink link{&map()};
    std::filesystem::path saves;
};

// Every save of the folder has its line in the save dialog's list whatever
// its name - one or three spaces (blank lines), a letter, spaces before a
// letter, the longest name - and picking a line puts that save's own name
// in the box and shows its own time. Each was saved from the box, with no
// question, as every campaign name is.
TEST_F(GameMapSaveDialogTest, EverySaveHasItsLineWithItsOwnTimeWhateverItsName) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    Platform::ManualClock clock;
    clock.SetMilliseconds(100000);
    Platform::SetClock(&clock);
    const std::time_t first = 1700000000;
    const std::vector<std::string> names{" ", "   ", "a", "  b", std::string(kMaxSaveNameLength, 'z')};
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("\"" + names[i] + "\"");
        clock.SetNow(first + static_cast<std::time_t>(3600 * i));
        Open();
        s.m_pSaveName->SetText(names[i].c_str());
        PressSave();
        ASSERT_FALSE(s.IsVisible(s.m_SaveMenu)) << Log();
        map().ProcSaveMenu();
        // The list shows the newest first: the first name last.
        std::filesystem::last_write_time(saves / (names[i] + ".wxsave"), now - std::chrono::hours(names.size() - i));
    }
    Open();
    std::vector<std::string> lines(names.rbegin(), names.rend());
    lines.push_back(""); // the line of a new save
    ASSERT_EQ(Lines(), lines);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        SCOPED_TRACE("line " + std::to_string(k) + " \"" + lines[k] + "\"");
        ASSERT_TRUE(s.m_pSaveList->SelectElement(static_cast<int>(k)));
        map().ProcSaveMenu();
        EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), lines[k]);
        const std::size_t i = names.size() - 1 - k;
        EXPECT_EQ(s.m_pSaveInfo[0]->m_strText, "Time : " + Platform::LocalTimeText(first + static_cast<std::time_t>(3600 * i)));
    }
}

// A save on a full disk (a small tmpfs over the saves folder, filled up)
// keeps the dialog with the name in its box and tells the system's reason;
// the save of that name made before the disk filled stays whole and no
// temporary file is left.
TEST_F(GameMapSaveDialogTest, ASaveOnAFullDiskSaysSoAndKeepsThePreviousSave) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    std::filesystem::create_directories(saves);
    VornaTest::FullTmpfs disk(saves);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    Open();
    s.m_pSaveName->SetText("strait");
    PressSave();
    ASSERT_FALSE(s.IsVisible(s.m_SaveMenu)) << Log();
    map().ProcSaveMenu();
    const std::string before = VornaTest::ReadText(saves / "strait.wxsave");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(disk.Fill());
    for (const char* name : {"strait", "new one"}) {
        SCOPED_TRACE(name);
        Open();
        s.m_pSaveName->SetText(name);
        PressSave();
        EXPECT_TRUE(s.IsVisible(s.m_SaveMenu));
        EXPECT_EQ(map().ReadEditBoxText(s.m_pSaveName), name);
        EXPECT_EQ(s.m_pSaveInfo[0]->m_strText, "Not saved: the file could not be written");
        EXPECT_EQ(s.m_pSaveInfo[1]->m_strText, "(no space left on device)");
        s.Hide(s.m_SaveMenu);
        map().ProcSaveMenu();
    }
    EXPECT_EQ(VornaTest::ReadText(saves / "strait.wxsave"), before);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(saves)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"filler", "strait.wxsave"}));
    EXPECT_NE(Log().find("strait.wxsave : write failed : No space left on device\n"), std::string::npos) << Log();
}

} // namespace

namespace {

// A column sails the routes its movement panel gives, with the demo's
// hulls, turn after turn, in the campaign scene's frames: at rudders and
// speeds across what the sliders allow, gathering way from rest, under
// way, slowing and stopping at its route's end, in short frames and in the
// longest a column moves through. Each follower follows the ship ahead by
// the follower rule alone, so a leader held on a tight circle can come
// round onto its own column: that touch is a ram, with all it brings, and
// ends the row, as a ram on another ship, the shore or an obstacle ends
// it. No row has two hulls of the column touch without a ram. How the
// rows ended is printed; after a ram the two are pushed apart until they
// are more than 6 apart with water between their hulls. The table runs as four tests, one for each
// column in each frame length, so they can run side by side.
struct ColumnTableCase {
    float frame;
    int unit;
};
void PrintTo(const ColumnTableCase& c, std::ostream* os) { *os << "frame " << c.frame << ", unit " << c.unit; }
class GameMapColumnTableTest : public GameMapTurnsTest, public ::testing::WithParamInterface<ColumnTableCase> {};

TEST_P(GameMapColumnTableTest, AColumnsHullsTouchOnlyAsARamAtEveryRudderAndSpeed) {
    const float f = GetParam().frame;
    const int unit = GetParam().unit;
    const float rudders[] = {-1.0f, -0.8f, -0.6f, -0.3f, -0.1f, 0.0f, 0.1f, 0.3f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    const struct {
        const char* what;
        float start, ordered; // shares of the column's speed limit
    } speeds[] = {
        {"from rest to full ahead", 0.0f, 1.0f}, {"full ahead", 1.0f, 1.0f}, {"full to half", 1.0f, 0.5f},
        {"full to stop", 1.0f, 0.0f},            {"half to full", 0.5f, 1.0f}, {"half ahead", 0.5f, 0.5f},
        {"slow ahead", 0.25f, 0.25f},            {"dead slow", 0.1f, 0.1f},  {"a third", 0.35f, 0.35f},
    };
    std::map<std::string, int> ends; // how the rows ended
    for (const float rudder : rudders)
        for (const auto& speed : speeds) {
            const ColumnOrderRow row{unit, rudder, speed.start, speed.ordered, f, 6,
                                     "frame " + std::to_string(f) + " unit " + std::to_string(unit) + " rudder " +
                                         std::to_string(rudder) + " " + speed.what};
            SCOPED_TRACE(row.what);
            ColumnRowOutcome out;
            ASSERT_NO_FATAL_FAILURE(SailColumnRow(row, out));
            ++ends[out.ended.empty() ? "sailed every turn" : out.ended];
            if (!out.separation.empty()) ++ends["separation ended: " + out.separation];
            if (!out.ended.empty())
                std::printf("%s: %s %s in turn %d\n", row.what.c_str(), out.ended.c_str(), out.ships.c_str(),
                            out.turn + 1);
            ASSERT_NO_FATAL_FAILURE(RestartMap());
        }
    for (const auto& [key, n] : ends) std::printf("%s: %d\n", key.c_str(), n);
}

INSTANTIATE_TEST_SUITE_P(FramesAndColumns, GameMapColumnTableTest,
                         ::testing::Values(ColumnTableCase{1.0f, 0}, ColumnTableCase{1.0f, 3},
                                           ColumnTableCase{CDX9KelColumnMovement::kLongestStep, 0},
                                           ColumnTableCase{CDX9KelColumnMovement::kLongestStep, 3}),
                         [](const ::testing::TestParamInfo<ColumnTableCase>& info) {
                             return std::string(info.param.frame > 1.0f ? "LongestFrames" : "ShortFrames") +
                                    (info.param.unit == 0 ? "Monitors" : "Corvettes");
                         });

// A hard or middling rudder held for one turn, the column at its ordered
// speed: the leader sails its arc and follower 1 follows it round the
// whole way, rather than waiting at its station while the leader turns.
// Any touch on the way is a ram.
TEST_F(GameMapTurnsTest, FollowersFollowTheirLeaderRoundItsArc) {
    const ColumnOrderRow rows[] = {
        {0, 0.5f, 0.5f, 0.5f, 1.0f, 1, "the monitors at half speed, half rudder"},
        {0, 1.0f, 1.0f, 1.0f, 1.0f, 1, "the monitors at full speed, full rudder"},
        {3, 0.75f, 0.5f, 0.5f, 1.0f, 1, "the corvettes at half speed, three quarters rudder"},
    };
    for (const ColumnOrderRow& row : rows) {
        SCOPED_TRACE(row.what);
        ColumnRowOutcome out;
        ASSERT_NO_FATAL_FAILURE(SailColumnRow(row, out));
        std::printf("%s: leader %.2f, follower 1 %.2f%s%s\n", row.what.c_str(), out.leaderWay, out.followerWay,
                    out.ended.empty() ? "" : ", ", out.ended.c_str());
        EXPECT_GT(out.leaderWay, 5.0f);
        EXPECT_GT(out.followerWay, 0.5f * out.leaderWay);
        ASSERT_NO_FATAL_FAILURE(RestartMap());
    }
}

// The station a follower keeps behind the ship ahead, with the demo's hull
// models: past the two hulls' reach by the margin where they are longer
// than the column spacing, and never short of the spacing, neither behind
// a ship without a hull nor in a column that keeps a wider spacing.
TEST_F(GameMapTurnsTest, AFollowersStationClearsBothHullsAndNeverFallsShortOfTheSpacing) {
    using Vorna2::CDX9KelPhysicalManager;
    const ColumnShip monitor = player().m_GameObjects[0]->m_pColumn->m_Ships[0];
    const ColumnShip monitor2 = player().m_GameObjects[0]->m_pColumn->m_Ships[1];
    const ColumnShip corvette = player().m_GameObjects[3]->m_pColumn->m_Ships[0];
    const ColumnShip corvette2 = player().m_GameObjects[3]->m_pColumn->m_Ships[1];
    ASSERT_EQ(std::string(monitor.m_pObject->m_Unit.m_szModel1), "c2monitor.x");
    ASSERT_EQ(std::string(corvette.m_pObject->m_Unit.m_szModel1), "c2corvette.x");
    Vorna2::CDX9KelSceneObject bare; // a ship whose model has no hull
    ColumnShip hullless;
    hullless.m_pSceneObject = &bare;
    const auto reach = [](const ColumnShip& s) { return CDX9KelPhysicalManager::HullReach(s.m_pSceneObject); };
    ASSERT_GT(reach(corvette), 0.0f);
    ASSERT_GT(reach(monitor), reach(corvette));
    ASSERT_LT(reach(corvette) + CDX9KelColumnMovement::kStationMargin, 10.0f) << "a corvette alone fits the spacing";
    const struct {
        const char* what;
        ColumnShip follower, ahead;
        float spacing, station;
    } cases[] = {
        {"monitor behind monitor", monitor2, monitor, 10.0f, 2 * reach(monitor) + CDX9KelColumnMovement::kStationMargin},
        {"corvette behind monitor", corvette, monitor, 10.0f,
         reach(corvette) + reach(monitor) + CDX9KelColumnMovement::kStationMargin},
        {"corvette behind corvette", corvette2, corvette, 10.0f,
         2 * reach(corvette) + CDX9KelColumnMovement::kStationMargin},
        // The spacing is the floor.
        {"corvette behind a ship without a hull", corvette, hullless, 10.0f, 10.0f},
        {"monitor behind monitor, wide spacing", monitor2, monitor, 40.0f, 40.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDX9KelColumnMovement movement;
        movement.m_fSpacing = c.spacing;
        const float station = movement.StationDistance(c.follower, c.ahead);
        EXPECT_NEAR(station, c.station, 1e-4f);
        EXPECT_GE(station, c.spacing);
        if (!c.ahead.m_pObject) continue;
        // In line ahead at that distance the hulls are clear; at the bare
        // spacing of 10 two real hulls would touch.
        Vorna2::CDX9KelSceneObject* f = c.follower.m_pSceneObject;
        Vorna2::CDX9KelSceneObject* a = c.ahead.m_pSceneObject;
        const D3DXMATRIX followerWas = f->m_mWorld, aheadWas = a->m_mWorld;
        D3DXMatrixIdentity(&a->m_mWorld); // heading -z
        f->m_mWorld = a->m_mWorld;
        f->m_mWorld._43 = station;
        EXPECT_FALSE(CDX9KelPhysicalManager::HullsTouch(f, a));
        f->m_mWorld._43 = 10.0f;
        EXPECT_TRUE(CDX9KelPhysicalManager::HullsTouch(f, a));
        f->m_mWorld = followerWas;
        a->m_mWorld = aheadWas;
    }
}

// A column's leader runs aground while the column sails: all movement
// stops, so its followers stop where they are, clear of it. The grounding
// is logged once, however often the stranded ship touches the ground again,
// and shown; the leader's flag turns grey at once, its column's stays green.
TEST_F(GameMapTurnsTest, ALeaderRunAgroundStopsItsColumnAndIsLoggedOnce) {
    GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->m_Ships.size(), 3u);
    const std::vector<ColumnShip> ships = column->m_Ships;
    Vorna2::CDX9KelSceneObject* leader = ships[0].m_pSceneObject;
    GameObjectRecord* leaderRecord = ships[0].m_pObject;
    const std::string name = leaderRecord->m_Unit.m_szName;
    CDX9KelColumnMovement::ResetColumnsForTurn({column});
    column->m_fCurrentSpeed = column->m_fOrderedSpeed = column->m_fSpeedLimit;
    column->m_fRudder = 0.3f * column->m_fTurnLimit;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
    for (int frame = 0; frame < 300; ++frame) g_ColumnMovement.Update(1.0f);
    ASSERT_FALSE(g_ColumnMovement.m_Entries.empty()) << "still under way";

    Vorna2::CDX9KelContact ground;
    ground.m_pObjectB = leader;
    ground.m_iKind = Vorna2::KEL_CONTACT_LARGE;
    EXPECT_TRUE(map().ProcContact(ground));
    Vorna2::CDX9KelContact again = ground;
    EXPECT_TRUE(map().ProcContact(again)); // a push puts it on the ground again
    const std::string log = Log();
    const std::string line = "Collision with ground : " + name + "\n";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "one grounding, one line";
    ASSERT_EQ(leaderRecord->m_pMovementState->m_bCanSink, 0);
    EXPECT_TRUE(map().m_MapScreen.IsVisible(map().m_MapScreen.m_MoveNotice));
    EXPECT_EQ(map().m_MapScreen.GetMoveNoticeText(), name + " has run aground and cannot move again");
    ASSERT_NE(map().m_MapScreen.m_pIconFlags[1], nullptr);
    EXPECT_EQ(map().m_MapScreen.m_pIconFlags[0]->m_dwSavedColour, MapColour::kGrey);
    EXPECT_EQ(map().m_MapScreen.m_pIconFlags[1]->m_dwSavedColour, MapColour::kGreen);
    // Stopped: nothing sails on, and the column the leader left lies where
    // it stopped, clear of it.
    EXPECT_TRUE(g_ColumnMovement.m_Entries.empty());
    EXPECT_FALSE(g_ColumnMovement.m_bMoving);
    EXPECT_EQ(map().m_Turn.m_iPlannedRoute, -1);
    GameColumnRecord* rest = map().GetColumnOfSceneObject(ships[1].m_pSceneObject);
    ASSERT_NE(rest, nullptr);
    EXPECT_NE(rest, map().GetColumnOfSceneObject(leader));
    std::vector<D3DXMATRIX> stopped;
    for (const ColumnShip& s : ships) stopped.push_back(*s.m_pWorld);
    for (int frame = 0; frame < 100; ++frame) g_ColumnMovement.Update(1.0f);
    for (std::size_t i = 0; i < ships.size(); ++i) {
        EXPECT_FLOAT_EQ(ships[i].m_pWorld->_41, stopped[i]._41) << i;
        EXPECT_FLOAT_EQ(ships[i].m_pWorld->_43, stopped[i]._43) << i;
    }
    GameColumnRecord whole;
    whole.m_Ships = ships;
    EXPECT_EQ(TouchingPair(whole), "");
}

} // namespace

namespace {

// A game loaded with its running state: the movement panel shows the
// active column's orders at once, not the sliders of the map before.
TEST_F(GameMapTurnsTest, TheMovementPanelShowsTheActiveColumnsOrdersAfterALoad) {
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_TRUE(s.m_pRudder && s.m_pSpeed);
    GameMapSaveLink link(&map());
    GameRunState state;
    ASSERT_TRUE(link.GetRunState(state));
    const GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    std::size_t at = 0;
    while (at < player().m_Columns.size() && player().m_Columns[at] != column) ++at;
    ASSERT_LT(at, state.m_Columns[map().m_iPlayerSide - 1].size());
    RunStateColumn& saved = state.m_Columns[map().m_iPlayerSide - 1][at];
    saved.m_fRudder = saved.m_fTurnLimit * 0.5f;
    saved.m_fOrderedSpeed = saved.m_fSpeedLimit;
    ASSERT_TRUE(link.SetRunState(state));
    EXPECT_NEAR(s.m_pRudder->m_iPosition, s.m_pRudder->m_iMaximum * 0.75, 1.0);
    EXPECT_EQ(s.m_pSpeed->m_iPosition, s.m_pSpeed->m_iMaximum);
}

// A game saved while its active column was under way, with the rudder a
// little over, goes on as it was: Go sails the route of the column's speed
// and orders, not the one planned while the save was loading (from a
// column at rest with no orders, which has no length with the rudder over:
// Go only showed the notice for a column at rest).
TEST_F(GameMapTurnsTest, GoAfterALoadSailsTheActiveColumnsOrdersFromItsSpeed) {
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    GameMapSaveLink link(&map());
    GameRunState state;
    ASSERT_TRUE(link.GetRunState(state));
    std::size_t at = 0;
    while (at < player().m_Columns.size() && player().m_Columns[at] != column) ++at;
    ASSERT_LT(at, state.m_Columns[map().m_iPlayerSide - 1].size());
    RunStateColumn& saved = state.m_Columns[map().m_iPlayerSide - 1][at];
    saved.m_fCurrentSpeed = saved.m_fSpeedLimit * 0.6f;
    saved.m_fRudder = saved.m_fTurnLimit * 0.16f;
    saved.m_fOrderedSpeed = saved.m_fSpeedLimit;
    // What the loading left: the column at rest with no orders, its route
    // planned from that.
    column->m_fCurrentSpeed = column->m_fOrderedSpeed = 0.0f;
    column->m_fRudder = column->m_fTurnLimit * 0.16f;
    ASSERT_TRUE(map().PlanColumnRoute(column));
    ASSERT_FALSE(map().PlannedRouteHasWay());
    state.m_iPlannedRoute = map().m_Turn.m_iPlannedRoute;

    ASSERT_TRUE(link.SetRunState(state));
    ASSERT_TRUE(map().PlannedRouteHasWay());
    const SeaPathHandle route = g_SeaPathGenerator.Get(map().m_Turn.m_iPlannedRoute);
    ASSERT_NE(route, nullptr);
    EXPECT_FLOAT_EQ(route->m_Params.m_fStartSpeed, saved.m_fCurrentSpeed);
    EXPECT_FLOAT_EQ(route->m_Params.m_fStartTurn, saved.m_fRudder);
    ASSERT_FALSE(route->m_Segments.empty());
    EXPECT_FLOAT_EQ(route->m_Segments[0].m_fSpeed, saved.m_fOrderedSpeed);
    // Go sails it: the column gathers no notice and uses its time.
    CDX9KelColumnMovement::ResetColumnsForTurn({column});
    ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
    const float x = column->m_Ships[0].m_pWorld->_41, z = column->m_Ships[0].m_pWorld->_43;
    for (int frames = 0; !g_ColumnMovement.m_Entries.empty() && frames < 20000; ++frames) g_ColumnMovement.Update(1.0f);
    EXPECT_GT(std::hypot(column->m_Ships[0].m_pWorld->_41 - x, column->m_Ships[0].m_pWorld->_43 - z), 1.0f);
}

} // namespace

namespace {

// A route planned for the whole turn uses the whole turn: the column is
// finished when it arrives, so the end of the turn is not refused for a
// sliver of movement time that no order can use.
TEST_F(GameMapTurnsTest, AColumnThatSailedItsRouteToItsEndHasUsedItsTurn) {
    for (const float rudder : {0.0f, 0.16f}) {
        SCOPED_TRACE(rudder);
        GameColumnRecord* column = player().m_GameObjects[3]->m_pColumn;
        CDX9KelColumnMovement::ResetColumnsForTurn({column});
        column->m_fCurrentSpeed = column->m_fSpeedLimit * 0.5f;
        column->m_fRudder = rudder * column->m_fTurnLimit;
        column->m_fOrderedSpeed = column->m_fSpeedLimit;
        ASSERT_TRUE(map().PlanColumnRoute(column));
        ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
        for (int frames = 0; !g_ColumnMovement.m_Entries.empty() && frames < 20000; ++frames) g_ColumnMovement.Update(1.0f);
        EXPECT_TRUE(map().m_Turn.IsColumnFinished(column->m_fTimeUsed)) << column->m_fTimeUsed;
        EXPECT_NEAR(column->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit, 0.5f);
    }
}

// End turn refused: the notice names the column the turn waits for, and
// says nothing once every column has sailed its time.
TEST_F(GameMapTurnsTest, EndTurnRefusedNamesTheColumnThatCanStillSail) {
    ASSERT_GE(player().m_Columns.size(), 2u);
    for (GameColumnRecord* c : player().m_Columns) {
        c->m_fCurrentSpeed = c->m_fSpeedLimit * 0.5f;
        c->m_fTimeUsed = map().m_Turn.m_fTurnMoveLimit;
    }
    EXPECT_EQ(map().WhyTurnCannotEnd(), "");
    GameColumnRecord* waiting = player().m_Columns[1];
    waiting->m_fTimeUsed = 0.0f;
    const std::string leader = waiting->m_Ships[0].m_pObject->m_Unit.m_szName;
    EXPECT_EQ(map().WhyTurnCannotEnd(), leader + " can still sail this turn: choose it and press Go");
    g_ColumnMovement.m_bMoving = true;
    EXPECT_EQ(map().WhyTurnCannotEnd(), "A column is still sailing: let it finish its move");
    g_ColumnMovement.m_bMoving = false;
}

// A ram leaves the rammed ship's column at speed 0.514 with its time
// still to sail: that column can still move, so End turn is refused and
// the refusal names it, while columns slower than 0.2 (the rest of the
// rammed column here) do not hold the turn.
TEST_F(GameMapTurnsTest, AColumnARamSlowedStillHoldsEndTurnAndIsNamed) {
    GameColumnRecord* monitors = player().m_GameObjects[0]->m_pColumn;
    GameColumnRecord* corvettes = player().m_GameObjects[3]->m_pColumn;
    ASSERT_TRUE(monitors && corvettes && monitors != corvettes);
    ASSERT_EQ(monitors->m_Ships.size(), 3u);
    ASSERT_TRUE(map().SetActivePlayerObject(3));
    for (GameColumnRecord* c : player().m_Columns) {
        c->m_fCurrentSpeed = c->m_fSpeedLimit * 0.5f;
        c->m_fTimeUsed = map().m_Turn.m_fTurnMoveLimit;
    }
    monitors->m_fCurrentSpeed = 0.1f;
    monitors->m_fTimeUsed = 40.0f;
    ASSERT_EQ(map().WhyTurnCannotEnd(), "") << "a column slower than 0.2 holds nothing";

    const ColumnShip rammed = monitors->m_Ships[1];
    Vorna2::CDX9KelContact touch;
    touch.m_pObjectB = corvettes->m_Ships[0].m_pSceneObject; // the ship that moved
    touch.m_pObjectA = rammed.m_pSceneObject;
    touch.m_fAngleBToA = 0.0f;
    touch.m_fAngleAToB = 1.57f;
    touch.m_iKind = Vorna2::KEL_CONTACT_HULLS;
    map().ProcContact(touch);
    const GameColumnRecord* slowed = map().GetColumnOfSceneObject(rammed.m_pSceneObject);
    ASSERT_NE(slowed, nullptr);
    ASSERT_EQ(slowed->m_Ships.size(), 1u);
    ASSERT_FLOAT_EQ(slowed->m_fCurrentSpeed, 0.514f);
    ASSERT_LT(slowed->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit - 8.0f);
    const std::string name = RecordText(rammed.m_pObject->m_Unit.m_szName);
    const std::string why = name + " can still sail this turn: choose it and press Go";
    EXPECT_EQ(map().WhyTurnCannotEnd(), why);

    // End turn pressed: refused, the notice and the log name the column.
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.m_pEndTurn, nullptr);
    const std::size_t logFrom = Log().size();
    s.m_pEndTurn->SetVisible(true);
    s.m_pEndTurn->m_iState = Vorna2::ButtonPressed;
    VornaTest::PlatformButton(0, true);
    map().ProcessTurn();
    VornaTest::PlatformButton(0, false);
    s.m_pEndTurn->m_iState = Vorna2::ButtonNormal;
    EXPECT_EQ(map().m_Turn.m_iGlobalState, GAME_MAP_GLOBAL_STATE_PLAYER);
    EXPECT_TRUE(s.IsVisible(s.m_FinishMov));
    EXPECT_EQ(s.GetMoveNoticeText(), why);
    EXPECT_NE(Log().find("End turn refused : " + why + "\n", logFrom), std::string::npos) << Log();
    EXPECT_EQ(Log().find("AI start proc", logFrom), std::string::npos);
}

// Go for a column at rest that would sail nothing starts nothing, and the
// move notice says why in the log's words: no speed is ordered (whatever
// the rudder), or a speed is ordered with the rudder over (from rest a
// column turns only once it has way on). Under way, the same orders sail,
// but not while a contact is still open (two enemy corvettes being pushed
// apart after a ram): Go is refused like the others, in the log too (it
// was shown on the notice alone).
TEST_F(GameMapTurnsTest, GoThatWouldSailNothingStartsNothingAndTheNoticeSaysWhy) {
    const char* const straightFirst = "A column at rest first gathers way on a straight course";
    const char* const noSpeed = "No speed is ordered";
    const char* const inContact = "Ships are still in contact: wait a moment";
    // Shares of the column's limits; no reason: the column sails.
    const struct {
        float start, ordered, rudder;
        bool contact; // a ram's push still parts two ships
        const char* why;
    } rows[] = {
        {0.0f, 1.0f, 0.5f, false, straightFirst}, {0.0f, 0.3f, -1.0f, false, straightFirst},
        {0.0f, 0.0f, 0.0f, false, noSpeed},       {0.0f, 0.0f, 1.0f, false, noSpeed},
        {0.5f, 1.0f, 0.5f, true, inContact},      {0.5f, 1.0f, 0.5f, false, nullptr},
    };
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
    ASSERT_NE(physics, nullptr);
    CDX9KelMapScreen& s = map().m_MapScreen;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("start ") + std::to_string(row.start) + " ordered " + std::to_string(row.ordered) +
                     " rudder " + std::to_string(row.rudder) + (row.contact ? ", a contact open" : ""));
        ASSERT_NO_FATAL_FAILURE(RestartMap());
        const NamedShip dauntless = Ship("Dauntless");
        ASSERT_NE(dauntless.object, nullptr);
        ASSERT_TRUE(map().SetActivePlayerObject(dauntless.index));
        GameColumnRecord* column = map().GetColumnOfSceneObject(dauntless.object);
        ASSERT_NE(column, nullptr);
        // The orders as the panel's sliders give them, and their route.
        column->m_fCurrentSpeed = row.start * column->m_fSpeedLimit;
        column->m_fOrderedSpeed = row.ordered * column->m_fSpeedLimit;
        column->m_fRudder = row.rudder * column->m_fTurnLimit;
        ASSERT_TRUE(map().PlanColumnRoute(column));
        physics->m_Contacts.clear();
        if (row.contact) {
            const NamedShip kestrel = Ship("Kestrel"), lapwing = Ship("Lapwing");
            ASSERT_TRUE(kestrel.object != nullptr && lapwing.object != nullptr);
            Vorna2::CDX9KelContact ram;
            ram.m_pObjectA = kestrel.object;
            ram.m_pObjectB = lapwing.object;
            ram.m_iKind = Vorna2::KEL_CONTACT_RAM;
            physics->m_Contacts.push_back(ram);
        }
        s.Hide(s.m_MoveNotice);
        const std::size_t logFrom = Log().size();
        ASSERT_NO_FATAL_FAILURE(PressGo());
        physics->m_Contacts.clear();
        const std::string log = Log().substr(logFrom);
        if (row.why == nullptr) {
            EXPECT_TRUE(g_ColumnMovement.m_bMoving);
            EXPECT_NE(log.find("Go : Dauntless"), std::string::npos) << log;
            EXPECT_EQ(log.find("Go refused"), std::string::npos) << log;
            continue;
        }
        EXPECT_FALSE(g_ColumnMovement.m_bMoving);
        EXPECT_TRUE(g_ColumnMovement.m_Entries.empty());
        EXPECT_FLOAT_EQ(column->m_fTimeUsed, 0.0f);
        EXPECT_TRUE(s.m_pGo->m_bVisible && !s.m_pStop->m_bVisible) << "Go stays for the next order";
        EXPECT_TRUE(s.IsVisible(s.m_MoveNotice));
        EXPECT_EQ(s.GetMoveNoticeText(), row.why);
        EXPECT_NE(log.find(std::string("Go refused : ") + row.why + "\n"), std::string::npos) << log;
        EXPECT_FALSE(s.m_pGo->PopUpShown()) << "Go's own help is not the answer";
    }
}

} // namespace

namespace {

// A ram and a mine are heard: each makes its one-shot sound where it
// happens, beside its particles.
TEST_F(GameMapTurnsTest, RamsAndMinesMakeTheirSounds) {
    Vorna2::COALSoundManager& sound = Vorna2::g_SoundManager;
    const std::filesystem::path ini = folder / "engine.ini";
    VornaTest::WriteText(ini, "[Sound Settings]\nMusicVolume=100\nEffectsVolume=100\n");
    if (!sound.Init(scene.m_pCameraManager, ini.string().c_str()) || !sound.IsOpen())
        GTEST_SKIP() << "no sound device (the null one of OpenAL Soft serves)";
    ASSERT_FALSE(g_BattleSystem.m_szRamSound.empty());
    ASSERT_FALSE(g_BattleSystem.m_szExplosionSound.empty());
    auto heard = [&](const std::string& file) {
        int n = 0;
        const std::string name = std::filesystem::path(Platform::ToSlashes(file)).filename().string();
        for (const Vorna2::COALSoundResource* r : sound.GetResources())
            if (r && r->m_pData && std::string(r->m_pData->m_szName).find(name) != std::string::npos) ++n;
        return n;
    };
    const int rams = heard(g_BattleSystem.m_szRamSound), explosions = heard(g_BattleSystem.m_szExplosionSound);

    Vorna2::CDX9KelContact ram;
    ram.m_pObjectB = player().m_SceneObjects[0];
    ram.m_pObjectA = map().Side(2).m_SceneObjects[0];
    ram.m_fAngleBToA = 0.0f;
    ram.m_fAngleAToB = 1.5f;
    ram.m_iKind = Vorna2::KEL_CONTACT_HULLS;
    EXPECT_FALSE(map().ProcContact(ram));
    EXPECT_EQ(heard(g_BattleSystem.m_szRamSound), rams + 1);

    ASSERT_FALSE(map().m_NoSideSceneObjects.empty());
    Vorna2::CDX9KelContact mine;
    mine.m_pObjectB = player().m_SceneObjects[3];
    mine.m_pObjectA = map().m_NoSideSceneObjects[0];
    mine.m_iKind = Vorna2::KEL_CONTACT_SMALL;
    EXPECT_TRUE(map().ProcContact(mine));
    EXPECT_EQ(heard(g_BattleSystem.m_szExplosionSound), explosions + 1);
    sound.ReleaseResources();
}

// A mine's hit in the player's phase ends the ship's turn: it leaves its
// column, and its flag turns pink at once, not at the next turn; the rest
// of its old column can still sail.
TEST_F(GameMapTurnsTest, AMinesHitShowsTheShipsTurnOverAtOnce) {
    ASSERT_EQ(map().m_Turn.m_iGlobalState, GAME_MAP_GLOBAL_STATE_PLAYER);
    ASSERT_FALSE(map().m_NoSideSceneObjects.empty());
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.m_pIconFlags[4], nullptr);
    GameColumnRecord* column = player().m_GameObjects[3]->m_pColumn;
    ASSERT_NE(column, nullptr);
    ASSERT_GT(column->m_Ships.size(), 1u);
    ASSERT_EQ(s.m_pIconFlags[3]->m_dwSavedColour, MapColour::kGreen);
    Vorna2::CDX9KelContact mine;
    mine.m_pObjectB = player().m_SceneObjects[3];
    mine.m_pObjectA = map().m_NoSideSceneObjects[0];
    mine.m_iKind = Vorna2::KEL_CONTACT_SMALL;
    EXPECT_TRUE(map().ProcContact(mine));
    EXPECT_NE(Log().find("Mine explosion : "), std::string::npos) << Log();
    EXPECT_EQ(s.m_pIconFlags[3]->m_dwSavedColour, MapColour::kPink);
    EXPECT_EQ(s.m_pIconFlags[4]->m_dwSavedColour, MapColour::kGreen);
}

// The player's attacks in one turn, on the demo map: the monitor Aurora
// fires its fore turret and then its left broadside at Kestrel abeam to
// port, and a third group after them; before the third the two ships have
// rammed. Every attack that begins fires and ends with the battle system
// idle and the player's panels back; a group whose guns cannot reach the
// target (the broadside at 2200 m, beyond its 1800) is neither offered nor
// begun, and the next attack starts all the same.
TEST_F(GameMapTurnsTest, EveryAttackThatBeginsFiresAndEndsAndTheNextCanStart) {
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    GameMapSide& enemies = enemySide();
    const int kestrel = EnemyIndex("Kestrel");
    ASSERT_GE(kestrel, 0);
    Vorna2::CDX9KelSceneObject* own = player().m_SceneObjects[0];
    GameObjectRecord* aurora = player().m_GameObjects[0];
    ASSERT_EQ(RecordText(aurora->m_Unit.m_szName), "Aurora");
    Vorna2::CDX9KelSceneObject* target = enemies.m_SceneObjects[static_cast<std::size_t>(kestrel)];
    GameObjectRecord* enemy = enemies.m_GameObjects[static_cast<std::size_t>(kestrel)];
    CDX9KelAnimatedModel* model = player().m_AnimatedModels[0];
    CDX9KelMapScreen& screen = map().m_MapScreen;
    ASSERT_NE(screen.m_pGunGroups, nullptr);
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);

    // Kestrel abeam to port of Aurora (positive bearings lie towards the
    // negated first row, ahead is the negated third).
    auto place = [&](float distance) {
        const D3DXMATRIX& w = own->m_mWorld;
        D3DXVECTOR3 ahead(-w._31, 0.0f, -w._33), port(w._11, 0.0f, w._13);
        D3DXVec3Normalize(&ahead, &ahead);
        D3DXVec3Normalize(&port, &port);
        const float bearing = -1.7f;
        const D3DXVECTOR3 at =
            D3DXVECTOR3(w._41, w._42, w._43) + (ahead * std::cos(bearing) - port * std::sin(bearing)) * distance;
        D3DXMATRIX m = target->m_mWorld;
        m._41 = at.x;
        m._43 = at.z;
        target->SetWorldMatrix(m);
        ASSERT_FALSE(physics != nullptr && physics->IsLineBlocked(own, target));
    };
    auto groupReady = [&](int group) {
        const PartRecord* part = GetGroupPart(*aurora->m_pBattleData, group);
        return part != nullptr && !part->m_stdvGuns.empty() && part->m_stdvGuns[0].m_bReady != 0;
    };
    auto offered = [&](int group) {
        map().ResetGunButtons();
        map().SearchTargetsForActivePlayerObject();
        return CDX9KelMapScreen::GetButtonColour(screen.m_pGunGroups->m_Buttons[static_cast<std::size_t>(group)]) ==
               MapColour::kBrightGreen;
    };
    // The group chosen, the target clicked; the frames run until the map
    // waits for nothing. Whether the attack began.
    auto attack = [&](int group) {
        screen.m_pGunGroups->SetSelection(group);
        const bool begun = map().AttackEnemyUnit(kestrel);
        for (int frame = 0; frame < 20000; ++frame) {
            if (g_BattleSystem.m_iState == BATTLE_SYSTEM_IDLE &&
                map().m_Turn.m_iBattleWait == GAME_MAP_BATTLE_WAIT_NONE)
                break;
            g_BattleSystem.ProcBombardment();
            g_BattleSystem.ProcAttackTurn(10.0f);
            map().Proc();
        }
        EXPECT_EQ(g_BattleSystem.m_iState, BATTLE_SYSTEM_IDLE) << "group " << group;
        EXPECT_EQ(map().m_Turn.m_iBattleWait, GAME_MAP_BATTLE_WAIT_NONE) << "group " << group;
        return begun;
    };

    // Beyond the broadside's range: the turret is offered and fires, the
    // broadside is neither offered nor begun, and keeps its guns.
    ASSERT_NO_FATAL_FAILURE(place(120.0f));
    EXPECT_TRUE(offered(0));
    EXPECT_FALSE(offered(3));
    EXPECT_TRUE(attack(0));
    EXPECT_FALSE(groupReady(0));
    const std::size_t begun = Log().find("Aurora attack Kestrel");
    EXPECT_FALSE(attack(3));
    EXPECT_TRUE(groupReady(3));
    EXPECT_EQ(Log().find("Aurora attack Kestrel", begun + 1), std::string::npos) << Log();
    EXPECT_NE(Log().find("gun group 3 of Aurora cannot fire at Kestrel"), std::string::npos);

    // Closer, in the broadside's range: it is offered and fires.
    ASSERT_NO_FATAL_FAILURE(place(60.0f));
    EXPECT_TRUE(offered(3));
    EXPECT_TRUE(attack(3));
    EXPECT_FALSE(groupReady(3));

    // Kestrel rams Aurora; the third group fires at the ship that rammed.
    Vorna2::CDX9KelContact ram;
    ram.m_pObjectA = target;
    ram.m_pObjectB = own;
    ram.m_fAngleBToA = 0.0f;
    ram.m_fAngleAToB = -1.7f;
    ram.m_iKind = Vorna2::KEL_CONTACT_HULLS;
    map().ProcContact(ram);
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    int third = -1;
    for (int g : {1, 2, 4})
        if (third < 0 && CanGroupFireAt(own, aurora, model, g, target, enemy)) third = g;
    ASSERT_GE(third, 0) << "no third group bears on Kestrel";
    EXPECT_TRUE(offered(third));
    EXPECT_TRUE(attack(third));
    EXPECT_FALSE(groupReady(third));
}

// What the player sees of an attack on Kestrel by Aurora: the target's
// card, the gun group's mark and the click go by one check. A group that
// cannot fire shows why on the card, and a click with it begins nothing,
// shows the reason and logs it; one that can shows its hit chance, is
// marked and fires. The broadside's guns draw on the ship's powder: at 0
// it is neither offered nor begun.
TEST_F(GameMapTurnsTest, TheTargetsCardTheMarkAndTheClickAgreeAndARefusalSaysWhy) {
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    GameMapSide& enemies = enemySide();
    const int kestrel = EnemyIndex("Kestrel");
    ASSERT_GE(kestrel, 0);
    Vorna2::CDX9KelSceneObject* own = player().m_SceneObjects[0];
    GameObjectRecord* aurora = player().m_GameObjects[0];
    ASSERT_EQ(RecordText(aurora->m_Unit.m_szName), "Aurora");
    Vorna2::CDX9KelSceneObject* target = enemies.m_SceneObjects[static_cast<std::size_t>(kestrel)];
    CDX9KelMapScreen& screen = map().m_MapScreen;
    ASSERT_NE(screen.m_pGunGroups, nullptr);
    ASSERT_NE(screen.m_pUnitCondition, nullptr);
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
    const D3DXMATRIX ownAt = own->m_mWorld;
    const BattleDataBlock fresh = *aurora->m_pBattleData;
    // Group 3 is the left middle broadside: two guns on the powder, 1800 m.
    const PartRecord* broadside = GetGroupPart(fresh, 3);
    ASSERT_NE(broadside, nullptr);
    ASSERT_EQ(broadside->m_stdvGuns.size(), 2u);
    ASSERT_EQ(broadside->m_stdvGuns[0].m_iShells, -1);
    ASSERT_GT(fresh.m_iGunpowder, 0);

    // Kestrel at `distance` world units on a bearing from Aurora (negative:
    // to port, where the left broadside bears).
    auto place = [&](float distance, float bearing) {
        own->SetWorldMatrix(ownAt);
        const D3DXMATRIX& w = own->m_mWorld;
        D3DXVECTOR3 ahead(-w._31, 0.0f, -w._33), port(w._11, 0.0f, w._13);
        D3DXVec3Normalize(&ahead, &ahead);
        D3DXVec3Normalize(&port, &port);
        const D3DXVECTOR3 at =
            D3DXVECTOR3(w._41, w._42, w._43) + (ahead * std::cos(bearing) - port * std::sin(bearing)) * distance;
        D3DXMATRIX m = target->m_mWorld;
        m._41 = at.x;
        m._43 = at.z;
        target->SetWorldMatrix(m);
        ASSERT_FALSE(physics != nullptr && physics->IsLineBlocked(own, target));
    };
    auto offered = [&](int group) {
        map().ResetGunButtons();
        map().SearchTargetsForActivePlayerObject();
        return CDX9KelMapScreen::GetButtonColour(screen.m_pGunGroups->m_Buttons[static_cast<std::size_t>(group)]) ==
               MapColour::kBrightGreen;
    };
    auto allGuns = [&](int group, auto change) {
        for (GunRecord& g : const_cast<PartRecord*>(GetGroupPart(*aurora->m_pBattleData, group))->m_stdvGuns)
            change(g);
    };

    struct Case {
        const char* what;
        int group;
        float distance, bearing;
        std::function<void()> prepare;
        EFireRefusal refusal;
        const char* card;
    };
    const std::vector<Case> cases = {
        {"in range abeam", 3, 60.0f, -1.7f, [] {}, FIRE_OK, nullptr},
        {"beyond its 1800 m", 3, 120.0f, -1.7f, [] {}, FIRE_OUT_OF_RANGE, "Out of range"},
        {"the other beam's broadside", 6, 60.0f, -1.7f, [] {}, FIRE_OUTSIDE_ARC, "Outside the arc"},
        {"fired this turn", 3, 60.0f, -1.7f, [&] { allGuns(3, [](GunRecord& g) { g.m_bReady = 0; }); },
         FIRE_NOT_READY, "Fired this turn"},
        // The gun that is ready got further than the one that fired.
        {"one gun fired, the other out of range", 3, 120.0f, -1.7f,
         [&] { const_cast<PartRecord*>(GetGroupPart(*aurora->m_pBattleData, 3))->m_stdvGuns[0].m_bReady = 0; },
         FIRE_OUT_OF_RANGE, "Out of range"},
        {"no powder", 3, 60.0f, -1.7f, [&] { aurora->m_pBattleData->m_iGunpowder = 0; }, FIRE_NO_POWDER,
         "No powder"},
        {"turret without shells", 0, 60.0f, -1.7f, [&] { allGuns(0, [](GunRecord& g) { g.m_iShells = 0; }); },
         FIRE_NO_SHELLS, "No shells"},
        {"guns out of action", 3, 60.0f, -1.7f, [&] { allGuns(3, [](GunRecord& g) { g.m_bCanShoot = 0; }); },
         FIRE_CANNOT_SHOOT, "Guns out of action"},
        {"no group chosen", -1, 60.0f, -1.7f, [] {}, FIRE_NO_GROUP, "Choose a gun group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *aurora->m_pBattleData = fresh;
        ASSERT_NO_FATAL_FAILURE(place(c.distance, c.bearing));
        c.prepare();
        const BattleDataBlock before = *aurora->m_pBattleData;
        if (c.group >= 0)
            screen.m_pGunGroups->SetSelection(c.group);
        else
            screen.ClearGunSelection();
        EXPECT_EQ(map().AttackRefusal(kestrel), c.refusal);

        // The button is up before the click.
        ASSERT_NE(screen.GetGUI(), nullptr);
        screen.GetGUI()->m_bLeftButton = false;
        map().ProcPickEnemyUnit();
        map().m_bBlockedNotice = false;
        map().ShowAttackCard(kestrel, {100, 100});
        const std::string card = screen.m_pUnitCondition->m_strText;
        if (c.group >= 0) {
            EXPECT_EQ(offered(c.group), c.refusal == FIRE_OK);
        }
        const std::size_t logged = Log().size();
        const bool begun = map().AttackEnemyUnit(kestrel);
        EXPECT_EQ(begun, c.refusal == FIRE_OK);
        if (c.refusal == FIRE_OK) {
            EXPECT_EQ(card.rfind("Accuracy: ", 0), 0u) << card;
            EXPECT_NE(card, "Accuracy: 0%");
            for (int frame = 0; frame < 20000; ++frame) {
                if (g_BattleSystem.m_iState == BATTLE_SYSTEM_IDLE &&
                    map().m_Turn.m_iBattleWait == GAME_MAP_BATTLE_WAIT_NONE)
                    break;
                g_BattleSystem.ProcBombardment();
                g_BattleSystem.ProcAttackTurn(10.0f);
                map().Proc();
            }
            EXPECT_EQ(map().m_Turn.m_iBattleWait, GAME_MAP_BATTLE_WAIT_NONE);
            EXPECT_LT(aurora->m_pBattleData->m_iGunpowder, fresh.m_iGunpowder) << "the broadside fired";
            continue;
        }
        EXPECT_EQ(card, c.card);
        EXPECT_EQ(CDX9KelMapScreen::RefusalText(c.refusal), std::string(c.card));
        // The click shows the reason, keeps it up and writes it to the log;
        // nothing fired.
        EXPECT_EQ(screen.m_pUnitCondition->m_strText, c.card);
        EXPECT_TRUE(map().m_bBlockedNotice);
        const std::string line = std::string("gun group ") + std::to_string(c.group) +
                                 " of Aurora cannot fire at Kestrel : " + c.card;
        EXPECT_NE(Log().find(line, logged), std::string::npos) << Log().substr(logged);
        EXPECT_EQ(Log().find("Aurora attack Kestrel", logged), std::string::npos);
        EXPECT_EQ(g_BattleSystem.m_iState, BATTLE_SYSTEM_IDLE);
        EXPECT_EQ(aurora->m_pBattleData->m_iGunpowder, before.m_iGunpowder);
        for (int g = 0; g < 8; ++g)
            if (const PartRecord* part = GetGroupPart(*aurora->m_pBattleData, g))
                for (std::size_t k = 0; k < part->m_stdvGuns.size(); ++k) {
                    EXPECT_EQ(part->m_stdvGuns[k].m_bReady, GetGroupPart(before, g)->m_stdvGuns[k].m_bReady);
                    EXPECT_EQ(part->m_stdvGuns[k].m_iShells, GetGroupPart(before, g)->m_stdvGuns[k].m_iShells);
                }
        // The held button repeats the order: refused, logged once. A new
        // click, after the button was up, is logged again.
        const std::size_t first = Log().find(line, logged);
        Vorna2::CDX9KelGUIManager* gui = screen.GetGUI();
        gui->m_bLeftButton = true;
        map().ProcPickEnemyUnit();
        EXPECT_FALSE(map().AttackEnemyUnit(kestrel));
        EXPECT_EQ(Log().find(line, first + 1), std::string::npos);
        gui->m_bLeftButton = false;
        map().ProcPickEnemyUnit();
        EXPECT_FALSE(map().AttackEnemyUnit(kestrel));
        EXPECT_NE(Log().find(line, first + 1), std::string::npos);
    }

    // Kestrel beyond the west island: the card is the blocked hint, and the
    // click says so in the log as well.
    *aurora->m_pBattleData = fresh;
    own->SetWorldMatrix(ownAt);
    screen.m_pGunGroups->SetSelection(0);
    const D3DXVECTOR3 from(ownAt._41, 0.0f, ownAt._43), island(-150.0f, 0.0f, -40.0f);
    D3DXVECTOR3 across = island - from;
    D3DXVec3Normalize(&across, &across);
    D3DXMATRIX behind = target->m_mWorld;
    behind._41 = island.x + across.x * 60.0f;
    behind._43 = island.z + across.z * 60.0f;
    target->SetWorldMatrix(behind);
    ASSERT_TRUE(physics != nullptr && physics->IsLineBlocked(own, target));
    EXPECT_EQ(map().AttackRefusal(kestrel), FIRE_LINE_BLOCKED);
    EXPECT_FALSE(offered(0));
    map().m_bBlockedNotice = false;
    map().ShowAttackCard(kestrel, {100, 100});
    EXPECT_EQ(screen.m_pUnitCondition->m_strText, screen.m_sHandicap);
    const std::size_t logged = Log().size();
    map().ProcPickEnemyUnit();
    EXPECT_FALSE(map().AttackEnemyUnit(kestrel));
    EXPECT_TRUE(map().m_bBlockedNotice);
    EXPECT_EQ(screen.m_pUnitCondition->m_strText, screen.m_sHandicap);
    EXPECT_NE(Log().find("gun group 0 of Aurora cannot fire at Kestrel : Line of fire blocked", logged),
              std::string::npos);
}

} // namespace

namespace {

// A press on a panel is the panel's: a ship of the player's under the
// cursor behind it is not chosen, neither while a slider's thumb is held
// (its dialog keeps the mouse and counts no control as hovered) nor on a
// panel below the active dialog (the map sees the press before the GUI
// raises that panel). The same press over open sea chooses the ship.
TEST_F(GameMapTurnsTest, APressOnAPanelNeverChoosesTheShipBehindIt) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    Vorna2::CDX9KelGUIManager* gui = s.GetGUI();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    // The map screen has been seen with the button up: a press now is the
    // map's own, not one held over from another screen.
    map().m_bPressFromOtherScreen = false;
    scene.m_pCameraManager->Update();
    // A point of the window over another ship of the player's.
    const std::vector<Vorna2::CDX9KelSceneObject*>& ships = *map().m_pPlayerSceneObjects;
    int x = -1, y = -1, ship = -1;
    for (int py = 0; py < 240 && ship < 0; py += 2)
        for (int px = 0; px < 320 && ship < 0; px += 2) {
            const int picked = scene.PickSceneObjectAt(ships, px, py);
            if (picked > 0) x = px, y = py, ship = picked;
        }
    ASSERT_GT(ship, 0) << "no ship of the player's but the active one in view";
    Platform::InjectMouseMove(dev.m_hWnd, x, y);
    VornaTest::TakePlatformEvents();
    ASSERT_EQ(scene.PickSceneObject(ships), ship);

    Vorna2::CDX9KelGUIDialog* movement = s.m_Movement.m_pDialog;
    ASSERT_NE(movement, nullptr);
    ASSERT_NE(gui->m_Dialogs.back().get(), movement) << "the movement panel is not the active dialog";
    auto press = [&] {
        VornaTest::PlatformButton(0, true);
        gui->m_bLeftButton = true;
        map().ProcPickPlayerUnit();
        VornaTest::PlatformButton(0, false);
        gui->m_bLeftButton = false;
        map().ProcPickPlayerUnit();
    };
    struct Case {
        const char* what;
        bool thumbHeld;
        int hoveredControl;
    };
    for (const Case& c : {Case{"a slider's thumb held", true, -1}, Case{"a control of a panel below the active one", false, 2}}) {
        SCOPED_TRACE(c.what);
        movement->m_bPopUpOpen = c.thumbHeld;
        movement->m_iHoveredControl = c.hoveredControl;
        gui->m_iHoverDialog = movement->m_iID;
        press();
        EXPECT_EQ(map().m_Turn.m_iActivePlayerObject, 0);
    }
    movement->m_bPopUpOpen = false;
    movement->m_iHoveredControl = -1;
    gui->m_iHoverDialog = -1;
    press();
    EXPECT_EQ(map().m_Turn.m_iActivePlayerObject, ship) << "the press over open sea";
}

// A map that ends after its last round shows its end and writes its end
// line as the log's errors are written: that one line adds one to the
// count (here already holding the sounds that the fixture cannot make),
// and nothing else on the way to the end does.
TEST_F(GameMapTurnsTest, TheEndOfAMapCountsItsEndLineAsAnError) {
    const int errors = Vorna2::g_Log.GetErrorCount();
    CDX9KelMapScreen& s = map().m_MapScreen;
    map().m_Turn.m_uRound = map().m_Turn.m_uRoundsCount;
    map().m_Turn.m_iGlobalState = GAME_MAP_GLOBAL_STATE_ROUND_RESULT;
    const std::size_t logFrom = Log().size();
    for (int frame = 0; frame < 20000 && !s.IsVisible(s.m_MissionEnd); ++frame) {
        g_BattleSystem.ProcRoundResult();
        map().Proc();
    }
    ASSERT_TRUE(s.IsVisible(s.m_MissionEnd)) << Log();
    const std::string log = Log().substr(logFrom);
    const std::string line = "m_uRound >= m_uRoundsCount : End Map \n";
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "written once";
    EXPECT_EQ(Vorna2::g_Log.GetErrorCount(), errors + 1) << log;
    // Further frames with the end shown write it no more.
    for (int frame = 0; frame < 5; ++frame) map().Proc();
    EXPECT_EQ(Vorna2::g_Log.GetErrorCount(), errors + 1) << Log();
}

// The cursor on an own ship other than the active one, no gun group
// chosen, puts up that ship's name card in green, and the card is still up
// when the frame is over: the enemy's hover, which runs after the own one,
// finds no enemy there and leaves it. Over open sea the card goes.
TEST_F(GameMapTurnsTest, AnotherOwnShipUnderTheCursorKeepsItsNameCardUp) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.GetGUI(), nullptr);
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    Spot onShip, onSea;
    ASSERT_NO_FATAL_FAILURE(FindHoverSpots(onShip, onSea));
    const std::string name = RecordText((*map().m_pPlayerGameObjects)[static_cast<std::size_t>(onShip.ship)]->m_Unit.m_szName);
    for (const Spot& spot : {onShip, onSea, onShip}) {
        SCOPED_TRACE(spot.ship > 0 ? "on " + name : std::string("on open sea"));
        ASSERT_EQ(map().m_MapScreen.GetSelectedGunGroup(), -1);
        HoverFor2Frames(spot);
        if (spot.ship < 0) {
            EXPECT_FALSE(s.IsVisible(s.m_UnitDescription));
            continue;
        }
        EXPECT_TRUE(s.IsVisible(s.m_UnitDescription));
        ASSERT_NE(s.m_pUnitName, nullptr);
        EXPECT_EQ(s.m_pUnitName->m_strText, name);
        EXPECT_EQ(s.m_pUnitName->m_dwColor, MapColour::kGreen);
        EXPECT_EQ(map().m_Turn.m_iActivePlayerObject, 0) << "a hover chooses nothing";
    }
}

// A gun group chosen while an own ship's name card is up: the own ship's
// hover then stands aside for the attack, and when the cursor leaves the
// ship for open sea the card goes all the same.
TEST_F(GameMapTurnsTest, WithAGunGroupChosenTheOwnShipsNameCardGoesOverOpenSea) {
    CDX9KelMapScreen& s = map().m_MapScreen;
    ASSERT_NE(s.GetGUI(), nullptr);
    ASSERT_NE(s.m_pGunGroups, nullptr);
    ASSERT_TRUE(map().SetActivePlayerObject(0));
    Spot onShip, onSea;
    ASSERT_NO_FATAL_FAILURE(FindHoverSpots(onShip, onSea));
    HoverFor2Frames(onShip);
    ASSERT_TRUE(s.IsVisible(s.m_UnitDescription)) << "the card is up before the gun group is chosen";
    s.m_pGunGroups->SetSelection(0);
    HoverFor2Frames(onSea);
    ASSERT_EQ(s.GetSelectedGunGroup(), 0) << "the group stays chosen";
    EXPECT_FALSE(s.IsVisible(s.m_UnitDescription));
    // Back over the own ship with the group chosen, no card comes up.
    HoverFor2Frames(onShip);
    EXPECT_FALSE(s.IsVisible(s.m_UnitDescription));
    s.ClearGunSelection();
}

// The route's planning looks for land along it with the route finder's
// own sphere checks: a straight route from just south of the west island
// shows all its markers, also those past the shore, and says in the log
// and on the screen that it runs the leader aground; the same route in
// open water says nothing.
TEST_F(GameMapTurnsTest, APlannedRouteShowsWhereItMeetsLand) {
    GameColumnRecord* column = player().m_GameObjects[0]->m_pColumn;
    ASSERT_NE(column, nullptr);
    Vorna2::CDX9KelSceneObject* leader = column->m_Ships[0].m_pSceneObject;
    const std::string name = column->m_Ships[0].m_pObject->m_Unit.m_szName;
    column->m_fCurrentSpeed = column->m_fOrderedSpeed = column->m_fSpeedLimit;
    column->m_fRudder = 0.0f;
    const D3DXMATRIX start = leader->m_mWorld;
    struct Case {
        float x, z;   // where the leader lies, heading north as the map places it
        bool land;
    };
    for (const Case c : {Case{-150.0f, -75.0f, true}, Case{start._41, start._43, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z));
        map().m_MapScreen.Hide(map().m_MapScreen.m_MoveNotice);
        D3DXMATRIX at = start;
        at._41 = c.x;
        at._43 = c.z;
        leader->m_mWorld = at;
        const std::size_t logBefore = Log().size();
        ASSERT_TRUE(map().PlanColumnRoute(column));
        const SeaPathHandle route = g_SeaPathGenerator.Get(map().m_Turn.m_iPlannedRoute);
        ASSERT_NE(route, nullptr);
        ASSERT_GT(route->m_WayPoints.size(), 2u);
        const std::string log = Log().substr(logBefore);
        const int ground = map().m_iPlannedGroundPoint;
        if (!c.land) {
            EXPECT_EQ(ground, -1);
            for (const SeaWayPoint& wp : route->m_WayPoints) EXPECT_TRUE(wp.m_bVisible);
            EXPECT_EQ(log.find("Route meets land"), std::string::npos);
            EXPECT_FALSE(map().m_MapScreen.IsVisible(map().m_MapScreen.m_MoveNotice));
            continue;
        }
        ASSERT_GE(ground, 0);
        ASSERT_LT(static_cast<std::size_t>(ground), route->m_WayPoints.size() - 1) << "the route runs on past the shore";
        // The whole route stays drawn, past the land as well.
        for (std::size_t i = 0; i < route->m_WayPoints.size(); ++i) EXPECT_TRUE(route->m_WayPoints[i].m_bVisible) << i;
        // The way points before it are clear of the island, the one there
        // is not: it names the island itself.
        Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
        ASSERT_NE(physics, nullptr);
        const D3DXMATRIX& hit = route->m_WayPoints[static_cast<std::size_t>(ground)].m_mPlacement;
        ASSERT_TRUE(physics->TestSphere(hit._41, 0.0f, hit._43, 4.0f));
        EXPECT_NE(log.find("Route meets land : " + name + "\n"), std::string::npos) << log;
        EXPECT_TRUE(map().m_MapScreen.IsVisible(map().m_MapScreen.m_MoveNotice));
        EXPECT_EQ(map().m_MapScreen.GetMoveNoticeText(), "This route runs " + name + " aground where its markers reach the shore");
    }
    leader->m_mWorld = start;
}

// Every touch of two hulls is a ram, two ships of one column as well: a
// follower run up against the ship ahead rams it. The ram rule's line; the
// rammer leaves its column with its turn used; the column it rammed falls
// apart into single ships; both at speed 0.514; the contact stays, of kind
// 0, for the physical manager to part the two. In the computer's phase the
// computer learns of it.
TEST_F(GameMapTurnsTest, TwoShipsOfOneColumnThatTouchRamEachOther) {
    // The corvettes in the player's phase, the monitors in the computer's.
    for (const bool computersPhase : {false, true}) {
        SCOPED_TRACE(computersPhase ? "computer's phase" : "player's phase");
        GameColumnRecord* column = player().m_GameObjects[computersPhase ? 0 : 3]->m_pColumn;
        ASSERT_NE(column, nullptr);
        ASSERT_GE(column->m_Ships.size(), 3u);
        const std::vector<ColumnShip> ships = column->m_Ships;
        const std::size_t columns = player().m_Columns.size();
        column->m_fCurrentSpeed = column->m_fOrderedSpeed = column->m_fSpeedLimit;
        column->m_fRudder = 0.0f;
        column->m_fTimeUsed = 10.0f;
        // The column sails when its follower runs up against the ship ahead.
        ASSERT_TRUE(map().PlanColumnRoute(column));
        ASSERT_TRUE(g_ColumnMovement.AddColumn(column, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
        map().m_Turn.m_iGlobalState = computersPhase ? GAME_MAP_GLOBAL_STATE_AI : GAME_MAP_GLOBAL_STATE_PLAYER;
        map().m_Turn.m_bContactReselect = false;
        g_AISystem.m_bUnitLost = false;
        Vorna2::CDX9KelContact touch;
        touch.m_pObjectB = ships[1].m_pSceneObject; // the follower that moved
        touch.m_pObjectA = ships[0].m_pSceneObject; // the ship ahead
        touch.m_fAngleBToA = 0.0f;
        touch.m_fAngleAToB = 3.1f;
        touch.m_iKind = Vorna2::KEL_CONTACT_HULLS;
        EXPECT_FALSE(map().ProcContact(touch)) << "the contact stays";
        EXPECT_EQ(touch.m_iKind, Vorna2::KEL_CONTACT_RAM);
        const std::string rammer = ships[1].m_pObject->m_Unit.m_szName;
        const std::string rammed = ships[0].m_pObject->m_Unit.m_szName;
        EXPECT_NE(Log().find("Ramm attack : " + rammer + " " + rammed + "\n"), std::string::npos) << Log();
        // The player hears of a ram of the own move only; the column fell
        // apart, so no ship of it is named to sail on.
        CDX9KelMapScreen& screen = map().m_MapScreen;
        EXPECT_EQ(screen.IsVisible(screen.m_MoveNotice), !computersPhase);
        if (!computersPhase) {
            EXPECT_EQ(screen.GetMoveNoticeText(), rammer + " ran into " + rammed + " and has used its turn");
        }
        screen.Hide(screen.m_MoveNotice);
        // Every ship of the old column now sails alone.
        EXPECT_EQ(player().m_Columns.size(), columns + ships.size() - 1);
        for (const ColumnShip& s : ships) {
            const GameColumnRecord* own = map().GetColumnOfSceneObject(s.m_pSceneObject);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->m_Ships.size(), 1u);
        }
        const GameColumnRecord* a = map().GetColumnOfSceneObject(ships[1].m_pSceneObject);
        const GameColumnRecord* b = map().GetColumnOfSceneObject(ships[0].m_pSceneObject);
        EXPECT_FLOAT_EQ(a->m_fCurrentSpeed, 0.514f);
        EXPECT_FLOAT_EQ(b->m_fCurrentSpeed, 0.514f);
        EXPECT_FLOAT_EQ(a->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit);
        EXPECT_LT(b->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit);
        EXPECT_EQ(map().m_Turn.m_bContactReselect, !computersPhase);
        EXPECT_EQ(g_AISystem.m_bUnitLost, computersPhase);
        // The two parted (the touch was not the physical manager's): the
        // next touch is another move's.
        map().ProcContacts();
        map().m_Turn.m_iGlobalState = GAME_MAP_GLOBAL_STATE_PLAYER;
    }
    g_AISystem.m_bUnitLost = false;
}

// A column sailed into an own ship of another column rams it, as every ram
// goes: found by the physical manager as the column moves, the ram rule's
// line, all movement stopped (the moving column and the planned routes
// gone), the rammer out of its column with its turn used and its flag
// shown so at once, the rammed ship's column split into single ships, both
// at speed 0.514, the Ram particles at the rammer's bow; the contact stays
// for the physical manager to part the two, and once it is over the
// player's unit is chosen again.
TEST_F(GameMapTurnsTest, AColumnSailedIntoAnOwnShipOfAnotherColumnRamsIt) {
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
    Vorna2::CDXParticleSystemManager* particles = Vorna2::GetParticleSystemManager(&scene);
    ASSERT_NE(physics, nullptr);
    ASSERT_NE(particles, nullptr);
    ASSERT_TRUE(map().SetActivePlayerObject(3));
    GameColumnRecord* corvettes = player().m_GameObjects[3]->m_pColumn;
    GameColumnRecord* monitors = player().m_GameObjects[0]->m_pColumn;
    ASSERT_TRUE(corvettes && monitors);
    const std::vector<ColumnShip> corvetteShips = corvettes->m_Ships, monitorShips = monitors->m_Ships;
    ASSERT_EQ(monitorShips.size(), 3u);
    Vorna2::CDX9KelSceneObject* rammer = corvetteShips[0].m_pSceneObject;
    Vorna2::CDX9KelSceneObject* target = monitorShips[1].m_pSceneObject;
    // The second monitor lies across the corvettes' bows, 30 ahead.
    const D3DXVECTOR3 heading = SeaHeading(rammer->m_mWorld);
    const float height = target->m_mWorld._42;
    target->m_mWorld = SeaRotateAbout(rammer->m_mWorld, rammer->m_mWorld._41, rammer->m_mWorld._43, 1.5707963f);
    target->m_mWorld._41 += heading.x * 30.0f;
    target->m_mWorld._43 += heading.z * 30.0f;
    target->m_mWorld._42 = height;
    ASSERT_TRUE(Vorna2::g_pSceneTree && Vorna2::g_pSceneTree->IsMade());
    Vorna2::g_pSceneTree->MoveSceneObject(target);

    CDX9KelColumnMovement::ResetColumnsForTurn({corvettes});
    corvettes->m_fCurrentSpeed = corvettes->m_fOrderedSpeed = corvettes->m_fSpeedLimit;
    corvettes->m_fRudder = 0.0f;
    ASSERT_TRUE(map().PlanColumnRoute(corvettes));
    ASSERT_TRUE(g_ColumnMovement.AddColumn(corvettes, g_SeaPathGenerator, map().m_Turn.m_iPlannedRoute));
    g_ColumnMovement.m_bMoving = true;
    const std::size_t systems = particles->m_Standalone.size();
    const std::size_t logFrom = Log().size();
    // The campaign scene's frame: the columns move while no contact is
    // open, the physical manager tests what moved, the map answers.
    auto frame = [&] {
        if (!physics->HasContacts()) g_ColumnMovement.Update(1.0f);
        physics->Process();
    };
    const Vorna2::CDX9KelContact* ram = nullptr;
    for (int n = 0; n < 4000 && ram == nullptr && !g_ColumnMovement.m_Entries.empty(); ++n) {
        frame();
        for (const Vorna2::CDX9KelContact& c : physics->m_Contacts)
            if (c.m_iKind == Vorna2::KEL_CONTACT_HULLS) ram = &c;
    }
    ASSERT_NE(ram, nullptr) << "the corvettes' leader never touched the monitor";
    ASSERT_EQ(ram->m_pObjectB, rammer) << "the ship that moved rams";
    ASSERT_EQ(ram->m_pObjectA, target);
    map().ProcContacts();
    ASSERT_EQ(physics->m_Contacts.size(), 1u);
    EXPECT_EQ(physics->m_Contacts[0].m_iKind, Vorna2::KEL_CONTACT_RAM) << "kept for the physical manager";

    const std::string rammerName = corvetteShips[0].m_pObject->m_Unit.m_szName;
    const std::string targetName = monitorShips[1].m_pObject->m_Unit.m_szName;
    EXPECT_NE(Log().find("Ramm attack : " + rammerName + " " + targetName + "\n", logFrom), std::string::npos) << Log();
    EXPECT_NE(Log().find("Hulls touch : " + rammerName + " " + targetName + "\n", logFrom), std::string::npos) << Log();
    // The notice tells the player that the rammer's move is over and that
    // the ships it led sail on under the next one.
    EXPECT_TRUE(map().m_MapScreen.IsVisible(map().m_MapScreen.m_MoveNotice));
    EXPECT_EQ(map().m_MapScreen.GetMoveNoticeText(),
              rammerName + " ran into " + targetName + " and has used its turn; " +
                  RecordText(corvetteShips[1].m_pObject->m_Unit.m_szName) + " sails on with Go");
    EXPECT_TRUE(g_ColumnMovement.m_Entries.empty());
    EXPECT_FALSE(g_ColumnMovement.m_bMoving);
    EXPECT_TRUE(g_SeaPathGenerator.m_Paths.empty());
    EXPECT_EQ(map().m_Turn.m_iPlannedRoute, -1);
    // The rammer sails alone, its turn used; the corvettes it led stay one
    // column under the next ship.
    GameColumnRecord* a = map().GetColumnOfSceneObject(rammer);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_Ships.size(), 1u);
    EXPECT_FLOAT_EQ(a->m_fCurrentSpeed, 0.514f);
    EXPECT_FLOAT_EQ(a->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit);
    EXPECT_EQ(map().GetColumnOfSceneObject(corvetteShips[1].m_pSceneObject)->m_Ships.size(), corvetteShips.size() - 1);
    EXPECT_EQ(map().m_MapScreen.m_pIconFlags[3]->m_dwSavedColour, MapColour::kPink);
    EXPECT_EQ(map().m_MapScreen.m_pIconFlags[4]->m_dwSavedColour, MapColour::kGreen);
    // The monitors fell apart.
    for (const ColumnShip& s : monitorShips) EXPECT_EQ(map().GetColumnOfSceneObject(s.m_pSceneObject)->m_Ships.size(), 1u);
    EXPECT_FLOAT_EQ(map().GetColumnOfSceneObject(target)->m_fCurrentSpeed, 0.514f);
    EXPECT_LT(map().GetColumnOfSceneObject(target)->m_fTimeUsed, map().m_Turn.m_fTurnMoveLimit);
    if (!g_BattleSystem.m_szRamParticles.empty()) {
        EXPECT_EQ(particles->m_Standalone.size(), systems + 1);
    }
    // The two are parted; then the player's unit is chosen again.
    EXPECT_TRUE(map().m_Turn.m_bContactReselect);
    const std::size_t reselectFrom = Log().size();
    for (int n = 0; n < 2000 && physics->HasContacts(); ++n) {
        frame();
        map().ProcContacts();
    }
    EXPECT_FALSE(physics->HasContacts());
    EXPECT_FALSE(map().m_Turn.m_bContactReselect);
    EXPECT_NE(Log().find("CDX9KelGameMap::SetActivePlayerObject : 3\n", reselectFrom), std::string::npos);
    EXPECT_FALSE(Vorna2::CDX9KelPhysicalManager::HullsTouch(rammer, target));
}

// Go on a corvette alone in its column: it sails into a ship lying across
// its bow, and the push that parts the two carries that ship into a third
// lying just beyond it. The ship that moved is the rammer of each touch, so
// both the corvette and the pushed ship have used their turns; the notice
// tells the two touches in order, the corvette running into the ship it
// sailed into and that one pushed into the third (it did not sail), and
// names the player's ships whose turn they used: the pushed ship too,
// whether it had sailed part of its turn or lay at rest with all of it.
// Ships of the enemy's are told the same way; their turns are not the
// player's to hear of.
TEST_F(GameMapTurnsTest, TheNoticeTellsEveryTouchOfAMoveAndWhichShipWasPushed) {
    struct Row {
        const char* what;
        std::string sails, pushed, third;
        // The pushed ship's column, when it is the player's.
        float speed, used;
        std::string notice;
    };
    const Row rows[] = {
        {"the Strait's turn 4: Dauntless had sailed part of its turn", "Eider", "Dauntless", "Gannet", 0.514f, 31.2f,
         "Eider ran into Dauntless; Dauntless was pushed into Gannet. Eider and Dauntless have used their turns"},
        {"Dauntless at rest with its whole turn, pushed into an enemy", "Eider", "Dauntless", "Harrier", 0.0f, 0.0f,
         "Eider ran into Dauntless; Dauntless was pushed into Harrier. Eider and Dauntless have used their turns"},
        // Dauntless leads the corvettes: nothing lies ahead of it.
        {"an enemy pushed into another", "Dauntless", "Harrier", "Ibis", 0.0f, 0.0f,
         "Dauntless ran into Harrier; Harrier was pushed into Ibis. Dauntless has used its turn"},
    };
    Vorna2::CDX9KelPhysicalManager* physics = Vorna2::GetPhysicalManager(&scene);
    ASSERT_NE(physics, nullptr);
    ASSERT_TRUE(Vorna2::g_pSceneTree && Vorna2::g_pSceneTree->IsMade());
    // Every corvette sails alone; each row starts from the map's places.
    const NamedShip dauntless = Ship("Dauntless");
    ASSERT_EQ(dauntless.side, map().m_iPlayerSide);
    ASSERT_TRUE(map().SplitColumn(map().GetColumnOfSceneObject(dauntless.object), &player().m_Columns));
    std::map<Vorna2::CDX9KelSceneObject*, D3DXMATRIX> start;
    for (int side : {SIDE_1, SIDE_2})
        for (Vorna2::CDX9KelSceneObject* o : map().Side(side).m_SceneObjects) start[o] = o->m_mWorld;
    const float limit = map().m_Turn.m_fTurnMoveLimit;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (auto& [object, world] : start) {
            object->m_mWorld = world;
            Vorna2::g_pSceneTree->MoveSceneObject(object);
        }
        CDX9KelColumnMovement::ResetColumnsForTurn(player().m_Columns);
        CDX9KelColumnMovement::ResetColumnsForTurn(enemySide().m_Columns);
        const NamedShip sails = Ship(row.sails), pushed = Ship(row.pushed), third = Ship(row.third);
        ASSERT_TRUE(sails.object && pushed.object && third.object);
        GameColumnRecord* sailing = map().GetColumnOfSceneObject(sails.object);
        ASSERT_EQ(sailing->m_Ships.size(), 1u);
        sailing->m_fCurrentSpeed = sailing->m_fOrderedSpeed = sailing->m_fSpeedLimit;
        sailing->m_fRudder = 0.0f;
        GameColumnRecord* pushedColumn = map().GetColumnOfSceneObject(pushed.object);
        ASSERT_NE(pushedColumn, nullptr);
        if (pushed.side == map().m_iPlayerSide) {
            pushedColumn->m_fCurrentSpeed = row.speed;
            pushedColumn->m_fTimeUsed = row.used;
        }
        // The pushed ship lies across the corvette's bow, 30 ahead; the third
        // beside it, on the far side, with half a unit of water between
        // their hulls.
        const D3DXMATRIX& bow = sails.object->m_mWorld;
        const D3DXVECTOR3 heading = SeaHeading(bow);
        auto across = [&](Vorna2::CDX9KelSceneObject* o, float ahead) {
            const float height = o->m_mWorld._42;
            o->m_mWorld = SeaRotateAbout(bow, bow._41, bow._43, 1.5707963f);
            o->m_mWorld._41 += heading.x * ahead;
            o->m_mWorld._43 += heading.z * ahead;
            o->m_mWorld._42 = height;
        };
        across(pushed.object, 30.0f);
        float gap = -1.0f, ahead = 30.0f;
        while (gap < 0.5f && ahead < 60.0f) {
            across(third.object, ahead += 0.05f);
            ASSERT_TRUE(Vorna2::CDX9KelPhysicalManager::HullGap(pushed.object, third.object, &gap));
        }
        ASSERT_LT(gap, 0.6f);
        Vorna2::g_pSceneTree->MoveSceneObject(pushed.object);
        Vorna2::g_pSceneTree->MoveSceneObject(third.object);

        const std::size_t logFrom = Log().size();
        ASSERT_TRUE(map().SetActivePlayerObject(sails.index));
        ASSERT_NO_FATAL_FAILURE(PressGo());
        ASSERT_NE(Log().find("Go : " + row.sails + "\n", logFrom), std::string::npos) << Log().substr(logFrom);
        // The campaign scene's frames until both touches are over.
        const std::string second = "Hulls touch : " + row.pushed + " " + row.third + "\n";
        for (int n = 0; n < 20000 && (physics->HasContacts() || Log().find(second, logFrom) == std::string::npos);
             ++n) {
            if (!physics->HasContacts()) g_ColumnMovement.Update(1.0f);
            physics->Process();
            map().ProcContacts();
        }
        const std::string log = Log().substr(logFrom);
        const std::size_t first = log.find("Hulls touch : " + row.sails + " " + row.pushed + "\n");
        ASSERT_NE(first, std::string::npos) << log;
        ASSERT_NE(log.find(second, first), std::string::npos) << log;
        EXPECT_FALSE(physics->HasContacts());

        CDX9KelMapScreen& screen = map().m_MapScreen;
        EXPECT_TRUE(screen.IsVisible(screen.m_MoveNotice));
        EXPECT_EQ(screen.GetMoveNoticeText(), row.notice);
        EXPECT_EQ(screen.GetMoveNoticeText().find(row.pushed + " ran into"), std::string::npos);
        // The pushed ship's turn is used; the third's is not.
        EXPECT_FLOAT_EQ(map().GetColumnOfSceneObject(pushed.object)->m_fTimeUsed, limit);
        EXPECT_FALSE(map().m_Turn.IsColumnFinished(map().GetColumnOfSceneObject(third.object)->m_fTimeUsed));
        for (const NamedShip& ship : {sails, pushed, third}) {
            if (ship.side != map().m_iPlayerSide) continue;
            EXPECT_EQ(screen.m_pIconFlags[ship.index]->m_dwSavedColour,
                      ship.object == third.object ? MapColour::kGreen : MapColour::kPink)
                << ship.index;
        }
        screen.Hide(screen.m_MoveNotice);
    }
}

// What is left of a rammer's column sails on with Go while the column's
// used movement is not past the turn's limit less 8: at 291.9 and 292.0 of
// 300 the notice offers it and Go sails it; at 292.1 the notice offers
// nothing and Go for it is refused.
TEST_F(GameMapTurnsTest, TheRestOfARammersColumnSailsOnWithGoUntilItsMovementIsUsedUp) {
    ASSERT_FLOAT_EQ(map().m_Turn.m_fTurnMoveLimit, 300.0f);
    const struct {
        float used;
        bool sails;
    } rows[] = {{291.9f, true}, {292.0f, true}, {292.1f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.used);
        ASSERT_NO_FATAL_FAILURE(RestartMap());
        const NamedShip dauntless = Ship("Dauntless"), eider = Ship("Eider"), aurora = Ship("Aurora");
        ASSERT_TRUE(dauntless.object && eider.object && aurora.object);
        GameColumnRecord* corvettes = map().GetColumnOfSceneObject(dauntless.object);
        ASSERT_EQ(corvettes->m_Ships.size(), 4u);
        ASSERT_EQ(corvettes->m_Ships[1].m_pSceneObject, eider.object);
        corvettes->m_fCurrentSpeed = corvettes->m_fOrderedSpeed = corvettes->m_fSpeedLimit;
        corvettes->m_fRudder = 0.0f;
        ASSERT_TRUE(map().SetActivePlayerObject(dauntless.index));
        std::size_t logFrom = Log().size();
        ASSERT_NO_FATAL_FAILURE(PressGo());
        ASSERT_NE(Log().find("Go : Dauntless Eider Falcon Gannet\n", logFrom), std::string::npos) << Log().substr(logFrom);
        // The column has sailed that much of its turn when its leader runs
        // into Aurora.
        corvettes->m_fTimeUsed = row.used;
        Vorna2::CDX9KelContact touch;
        touch.m_pObjectB = dauntless.object;
        touch.m_pObjectA = aurora.object;
        touch.m_fAngleBToA = 0.0f;
        touch.m_fAngleAToB = 1.57f;
        touch.m_iKind = Vorna2::KEL_CONTACT_HULLS;
        EXPECT_FALSE(map().ProcContact(touch));
        CDX9KelMapScreen& s = map().m_MapScreen;
        EXPECT_EQ(s.GetMoveNoticeText(),
                  std::string("Dauntless ran into Aurora and has used its turn") + (row.sails ? "; Eider sails on with Go" : ""));
        // The two parted, Eider chosen and Go.
        map().ProcContacts();
        ASSERT_FLOAT_EQ(map().GetColumnOfSceneObject(eider.object)->m_fTimeUsed, row.used);
        ASSERT_TRUE(map().SetActivePlayerObject(eider.index));
        logFrom = Log().size();
        ASSERT_NO_FATAL_FAILURE(PressGo());
        const std::string log = Log().substr(logFrom);
        EXPECT_EQ(g_ColumnMovement.m_bMoving, row.sails);
        if (row.sails) {
            EXPECT_NE(log.find("Go : Eider Falcon Gannet\n"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("Go refused : Eider has used this turn's movement\n"), std::string::npos) << log;
            EXPECT_EQ(s.GetMoveNoticeText(), "Eider has used this turn's movement");
        }
    }
}

} // namespace

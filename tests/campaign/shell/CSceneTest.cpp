// The campaign's game scene as the program runs it, headless on an
// offscreen device: its frame holds the columns while the physical manager
// has contacts for the game to resolve.
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/routes/CDX9KelSeaPath.h"
#include "campaign/shell/CEngine.h"
#include "campaign/shell/CScene.h"
#include "engine2/core/CDX9KelFPSCounter.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Paths.h"

#include "common/DemoData.h"
#include "common/Engine2SceneFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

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

} // namespace

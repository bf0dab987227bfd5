// Ships of one player under the player's speed orders, moved by the
// player's movement system on the physics test world: a ship ordered full
// ahead at another of its side keeps the order until the hulls touch and
// then answers the touch as any contact (backing off); a leader ordered full
// astern with its follower close behind never has its engine working ahead;
// the hulls never lie deeper in each other than a tenth of a hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "seabattle/battle/CVR3GAMEAnimatedShip.h"
#include "seabattle/battle/CVR3GAMEArtilleryShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapMovementSystem.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/battle/MotionWorld.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"

using namespace SeaBattle;

namespace {

constexpr float kPi = 3.14159265f;

class OwnShipsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* c : columns) delete c;
        for (auto& s : ships) {
            s->m_pMovementShip = nullptr; // the movement parts belong to the motion world
            s->m_pColumn = nullptr;
            s->Release();
        }
    }
    // A ship of the player at (x, z), heading `heading` from +z towards +x.
    CVR3GAMEBattleMapShip* AddShip(float x, float z, float heading) {
        CVR3GAMEMovementShip* move = world.AddShip(x, z);
        if (!move) return nullptr;
        auto ship = std::make_unique<CVR3GAMEBattleMapShip>();
        ship->m_pMovementShip = move;
        ship->m_pPhysicalObject = move->m_pPhysicalObject;
        ship->m_pSceneObject = move->m_pPhysicalObject->GetSceneObject();
        ship->m_pAnimatedShip = new CVR3GAMEAnimatedShip();
        ship->m_pBattleShip = new CVR3GAMEBattleSystemShip();
        ship->m_pArtilleryShip = new CVR3GAMEArtilleryShip();
        ship->m_pInfoShip = new CVR3GAMEInformationShip();
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, heading);
        m._41 = x;
        m._43 = z;
        ship->m_pSceneObject->SetWorldMatrix(&m);
        ship->m_pSceneObject->m_bMoved = true;
        list.push_back(ship.get());
        ships.push_back(std::move(ship));
        return list.back();
    }
    // The player's columns from where the ships stand.
    bool Form() {
        world.world.m_tree.UpdateMovedObjects();
        movement.Init(&columns, nullptr);
        return movement.CreateShipsColumnsUsingPositions(&list);
    }
    // One 20 ms frame: the physics, then the player's movement.
    void Frame() {
        world.world.Frame(20);
        movement.Proc();
    }
    // The speed order the HUD gives for a speed item: 0 full astern, 4 stop,
    // 8 full ahead (9 items).
    static void HudSpeed(CVR3GAMEBattleMapShip* leader, int item) {
        CVR3GAMEBattleMapShipsColumn* column = leader->m_pColumn;
        const float speed = item >= 4 ? column->m_fMaxSpeed / 4.0f * static_cast<float>(item - 4)
                                      : leader->m_pMovementShip->m_fMaxSpeed / 4.0f * static_cast<float>(item - 4);
        column->SetSpeed(speed, false);
    }
    // How deep two hulls lie in each other, seen from above (0 when apart).
    static float Depth(const CVR3GAMEBattleMapShip* a, const CVR3GAMEBattleMapShip* b) {
        D3DXVECTOR2 ca[4], cb[4];
        Corners(a, ca);
        Corners(b, cb);
        float depth = 1e30f;
        const D3DXVECTOR2* owners[2] = {ca, cb};
        for (const D3DXVECTOR2* o : owners)
            for (int e = 0; e < 2; ++e) {
                D3DXVECTOR2 axis = o[e + 1] - o[e];
                D3DXVec2Normalize(&axis, &axis);
                float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
                for (int i = 0; i < 4; ++i) {
                    amin = std::min(amin, D3DXVec2Dot(&ca[i], &axis));
                    amax = std::max(amax, D3DXVec2Dot(&ca[i], &axis));
                    bmin = std::min(bmin, D3DXVec2Dot(&cb[i], &axis));
                    bmax = std::max(bmax, D3DXVec2Dot(&cb[i], &axis));
                }
                depth = std::min(depth, std::min(amax - bmin, bmax - amin));
            }
        return std::max(0.0f, depth);
    }
    static void Corners(const CVR3GAMEBattleMapShip* s, D3DXVECTOR2* out) {
        const D3DXMATRIX& w = s->m_pSceneObject->m_mWorld;
        const float hx = 0.5f * VornaTest::MotionWorld::kWidth, hz = 0.5f * VornaTest::MotionWorld::kLength;
        const float xs[4] = {-hx, hx, hx, -hx}, zs[4] = {-hz, -hz, hz, hz};
        for (int i = 0; i < 4; ++i)
            out[i] = D3DXVECTOR2(xs[i] * w._11 + zs[i] * w._31 + w._41, xs[i] * w._13 + zs[i] * w._33 + w._43);
    }

    VornaTest::MotionWorld world;
    std::vector<std::unique_ptr<CVR3GAMEBattleMapShip>> ships;
    std::vector<CVR3GAMEBattleMapShip*> list;
    std::vector<CVR3GAMEBattleMapShipsColumn*> columns;
    CVR3GAMEBattleMapMovementSystem movement;
};

} // namespace

TEST_F(OwnShipsTest, FullAheadAtAnOwnShipKeepsTheOrderUntilTheHullsTouchThenBacksOff) {
    // A lone ship 30 units short of an own ship lying stopped across its bow.
    CVR3GAMEBattleMapShip* runner = AddShip(0.0f, 0.0f, 0.0f);
    CVR3GAMEBattleMapShip* across = AddShip(0.0f, 30.0f, kPi / 2);
    ASSERT_TRUE(runner && across);
    ASSERT_TRUE(Form());
    ASSERT_EQ(columns.size(), 2u);
    ASSERT_NE(runner->m_pColumn, across->m_pColumn);
    CVR3GAMEMovementShip* m = runner->m_pMovementShip;
    HudSpeed(runner, 8);
    const float ordered = m->m_fOrderedSpeed;
    ASSERT_NEAR(ordered, m->m_fMaxSpeed, 0.01f);
    int frame = 0, touched = -1;
    float speedBefore = 0.0f, deepest = 0.0f;
    for (; frame < 150 * 50 && touched < 0; ++frame) {
        Frame();
        deepest = std::max(deepest, Depth(runner, across));
        if (m->m_bInContact) {
            touched = frame;
            break;
        }
        // Until the touch the order stands and the engine works for it in
        // full: nothing holds it back.
        ASSERT_FLOAT_EQ(m->m_fOrderedSpeed, ordered) << "frame " << frame;
        ASSERT_FLOAT_EQ(m->m_fTargetForce, m->ForceForSpeed(ordered)) << "frame " << frame;
        speedBefore = m->m_fSpeed;
    }
    ASSERT_GE(touched, 0) << "the hulls never touched";
    EXPECT_GT(speedBefore, 0.95f * ordered) << "it met the other ship at the ordered speed";
    // The touch, on the bow, makes it back off at half its astern speed.
    EXPECT_TRUE(m->m_bBackingOff);
    EXPECT_FLOAT_EQ(m->m_fOrderedSpeed, m->m_fMinSpeed * 0.5f);
    // Its engine comes round and it gathers way astern (the force takes
    // seconds to turn); the hulls never lay deep in each other.
    bool astern = false;
    for (int i = 0; i < 20 * 50; ++i) {
        Frame();
        deepest = std::max(deepest, Depth(runner, across));
        astern = astern || m->m_fSpeed < 0.0f;
    }
    EXPECT_TRUE(astern);
    EXPECT_LT(deepest, 0.1f * VornaTest::MotionWorld::kLength);
}

TEST_F(OwnShipsTest, FullAsternNeverWorksTheEngineAheadWithAFollowerCloseBehind) {
    // A column of two, the follower close behind its leader.
    CVR3GAMEBattleMapShip* leader = AddShip(0.0f, 0.0f, 0.0f);
    CVR3GAMEBattleMapShip* follower = AddShip(0.0f, -8.0f, 0.0f);
    ASSERT_TRUE(leader && follower);
    ASSERT_TRUE(Form());
    ASSERT_EQ(leader->m_pColumn, follower->m_pColumn);
    ASSERT_EQ(leader->m_pColumn->GetLeader(), leader->m_pMovementShip);
    CVR3GAMEMovementShip* m = leader->m_pMovementShip;
    HudSpeed(leader, 0);
    ASSERT_LT(m->m_fOrderedSpeed, 0.0f);
    float deepest = 0.0f;
    float sternmost = 0.0f;
    for (int frame = 0; frame < 120 * 50; ++frame) {
        Frame();
        ASSERT_LE(m->m_fTargetForce, 0.0f) << "frame " << frame;
        ASSERT_LE(m->m_fForce, 0.0f) << "frame " << frame;
        sternmost = std::min(sternmost, VornaTest::MotionWorld::Position(m).z);
        deepest = std::max(deepest, Depth(leader, follower));
    }
    EXPECT_LT(sternmost, -1.0f) << "the leader made way astern";
    EXPECT_LT(deepest, 0.1f * VornaTest::MotionWorld::kLength);
}

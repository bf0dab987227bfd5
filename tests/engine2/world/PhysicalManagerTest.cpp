#include "engine2/core/CDX9KelFPSCounter.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/render/CDX9KelBaseCameraManager.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/CDXSceneTree.h"
#include "engine2/core/scene/Geometry.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "engine2/world/water/CDX9KelActiveWater.h"

#include "common/OffscreenDevice.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace Vorna2;

namespace {

const std::string kDemo = std::string(VORNA_BIN_DIR) + "/";

// A contact of `kind` between A and B, as the collision pass records one.
CDX9KelContact Contact(CDX9KelSceneObject* a, CDX9KelSceneObject* b, int kind) {
    CDX9KelContact c;
    c.m_pObjectA = a;
    c.m_pObjectB = b;
    c.m_iKind = kind;
    return c;
}

D3DXVECTOR3 Position(const CDX9KelSceneObject* o) {
    return D3DXVECTOR3(o->m_mWorld._41, o->m_mWorld._42, o->m_mWorld._43);
}

// A sea of one height everywhere.
class FlatWater : public CDX9KelActiveWater {
public:
    explicit FlatWater(float h) : m_fLevel(h) {}
    float GetHeight(float, float) const override { return m_fLevel; }
    float m_fLevel;
};

class Engine2PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Log.Reset();
        ASSERT_TRUE(dev.Create(64, 64));
        const D3DXVECTOR3 lo(-400, -50, -400), hi(400, 50, 400);
        ASSERT_TRUE(tree.CreateEmptySceneTree(50.0f, &lo, &hi, false, nullptr));
        ASSERT_TRUE(cameras.Init(64, 64, dev.m_hWnd));
        ASSERT_TRUE(physics.Init(&cameras, &tree));
        g_FPSCounter.m_fFrameTime = 1.0f;
    }
    void TearDown() override {
        physics.Release();
        tree.ClearObjects();
        res.DeleteAllModels();
        res.ReleaseAllTextures();
        res.ReleaseAllXFiles();
    }
    // An object of the demo model at (x, y, z), bow along +z.
    CDX9KelSceneObject* Add(const char* folder, const char* file, float x, float y, float z) {
        CDX9KelModel* model = res.CreateModel(dev.m_pDevice, (kDemo + folder).c_str(), file);
        if (!model) return nullptr;
        auto* o = new CDX9KelSceneObject();
        D3DXMatrixTranslation(&o->m_mWorld, x, y, z);
        o->AddModel(model);
        if (!tree.AddSceneObject(o)) {
            delete o;
            return nullptr;
        }
        return o;
    }
    CDX9KelSceneObject* Ship(float x, float z, CDX9KelFloatRecord* record) {
        CDX9KelSceneObject* o = Add("Models/Units/", "c2ship_lod0.x", x, 0.0f, z);
        if (o && record) physics.AddObject(o, record);
        return o;
    }

    VornaTest::OffscreenDevice dev;
    CDX9KelGraphicsResManager res;
    CDXSceneTree tree;
    CDX9KelBaseCameraManager cameras;
    CDX9KelPhysicalManager physics;
    CDX9KelFloatRecord records[4];
};

} // namespace

TEST_F(Engine2PhysicsTest, HullsTouchByTheirFiveSpheresAndAreRecordedOnce) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* a = Ship(0.0f, 0.0f, &records[0]);
    CDX9KelSceneObject* b = Ship(4.0f, 0.0f, &records[1]);
    ASSERT_TRUE(a && b);
    // Beam 3: the half-size hulls (radius 1.5) of ships 4 apart do not touch,
    // although their bounding spheres overlap.
    ASSERT_LT(4.0f, a->m_fRadius + b->m_fRadius);
    b->m_bMoved = true;
    physics.Process();
    EXPECT_FALSE(physics.HasContacts());
    EXPECT_FALSE(b->m_bMoved);

    const D3DXVECTOR3 closer(-1.1f, 0.0f, 0.0f);
    ASSERT_TRUE(CDX9KelSceneObject::Translate(&closer, &tree, b));
    physics.Process();
    ASSERT_EQ(physics.m_Contacts.size(), 1u);
    const CDX9KelContact& c = physics.m_Contacts[0];
    EXPECT_EQ(c.m_iKind, KEL_CONTACT_HULLS);
    EXPECT_EQ(c.m_pObjectA, a);
    EXPECT_EQ(c.m_pObjectB, b);
    // A lies on B's left (negated first row): a positive turn of about pi/2.
    EXPECT_NEAR(c.m_fAngleBToA, 1.5707964f, 1e-3);
    // Touching again, either one moved, adds nothing.
    a->m_bMoved = b->m_bMoved = true;
    physics.Process();
    EXPECT_EQ(physics.m_Contacts.size(), 1u);
}

TEST_F(Engine2PhysicsTest, SmallObjectsMeetTheFullSizeHullAndLargeOnesTheirTriangles) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* ship = Ship(0.0f, 0.0f, &records[0]);
    ASSERT_NE(ship, nullptr);
    CDX9KelSceneObject* buoy = Add("Models/Statics/", "c2buoy.x", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(buoy, nullptr);
    ASSERT_LE(buoy->m_fRadius, CDX9KelPhysicalManager::kLargeRadius);
    // The buoy's centre level with the ship's, beside the ship's middle:
    // outside the half-size hull (1.5 + r) but inside the full-size one (3 + r).
    const float r = buoy->m_fRadius;
    const float level = ship->UpdateCenter().y - buoy->m_vCenter.y;
    for (const float side : {3.3f + r, 2.25f + r}) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, side, level, 0.0f);
        ASSERT_TRUE(CDX9KelSceneObject::SetTransform(&m, buoy, &tree));
        ship->m_bMoved = true;
        physics.Process();
        EXPECT_EQ(physics.m_Contacts.size(), side < 3.0f + r ? 1u : 0u) << side;
    }
    ASSERT_EQ(physics.m_Contacts.size(), 1u);
    EXPECT_EQ(physics.m_Contacts[0].m_iKind, KEL_CONTACT_SMALL);
    EXPECT_EQ(physics.m_Contacts[0].m_pObjectA, buoy);

    // A large island: its triangles, not its sphere, decide.
    CDX9KelSceneObject* island = Add("Models/Statics/", "c2island.x", 0.0f, 0.0f, 150.0f);
    ASSERT_NE(island, nullptr);
    ASSERT_GT(island->m_fRadius, CDX9KelPhysicalManager::kLargeRadius);
    CDX9KelSceneObject* near = Ship(0.0f, 135.0f, &records[1]);
    ASSERT_NE(near, nullptr);
    near->m_bMoved = true;
    physics.Process();
    ASSERT_EQ(physics.m_Contacts.size(), 2u);
    EXPECT_EQ(physics.m_Contacts[1].m_iKind, KEL_CONTACT_LARGE);
    EXPECT_EQ(physics.m_Contacts[1].m_pObjectA, island);
    EXPECT_FALSE(CDX9KelPhysicalManager::SphereTouchesTriangles(island, D3DXVECTOR3(0, 0, 150), 0.0f));
    EXPECT_FALSE(CDX9KelPhysicalManager::SphereTouchesTriangles(island, D3DXVECTOR3(0, 40, 150), 1.0f));
}

TEST_F(Engine2PhysicsTest, RammedShipsAreSeparatedUntilApartOrHandled) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* a = Ship(0.0f, 0.0f, &records[0]);
    CDX9KelSceneObject* b = Ship(0.0f, 5.0f, &records[1]);
    CDX9KelSceneObject* far = Ship(100.0f, 0.0f, &records[2]);
    CDX9KelContact ram = Contact(a, b, KEL_CONTACT_RAM);
    physics.m_Contacts.push_back(ram);
    physics.Process();
    ASSERT_EQ(physics.m_Contacts.size(), 1u);
    // Pushed away from B, which stands ahead of it.
    EXPECT_NEAR(a->m_mWorld._43, -0.008f, 1e-6);
    EXPECT_TRUE(a->m_mWorld._31 != 0.0f); // turned a little about the world up axis
    // Apart by more than 6: over.
    ram.m_pObjectB = far;
    physics.m_Contacts[0] = ram;
    physics.Process();
    EXPECT_TRUE(physics.m_Contacts.empty());
    // Two contacts of one object: both handled, the ram is over.
    physics.m_Contacts = {ram, ram};
    physics.m_Contacts[0].m_pObjectB = b;
    physics.m_Contacts[1].m_iKind = KEL_CONTACT_SMALL;
    physics.Process();
    ASSERT_EQ(physics.m_Contacts.size(), 1u);
    EXPECT_EQ(physics.m_Contacts[0].m_iKind, KEL_CONTACT_SMALL);
    EXPECT_EQ(physics.m_Contacts[0].m_bHandled, 1);
}

// Long hulls still touch with their centres more than 6 apart: the pair is
// pushed apart, and on past where they no longer touch, until there is
// water between them: hulls that merely no longer touch would touch again
// at the first step ahead either of them takes, and the game would answer
// with another ram, and again at every move after it.
TEST_F(Engine2PhysicsTest, RammedLongHullsAreSeparatedUntilWaterLiesBetweenThem) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* a = Add("Models/Units/", "c2monitor.x", 0.0f, 0.0f, 0.0f);
    CDX9KelSceneObject* b = Add("Models/Units/", "c2monitor.x", 0.0f, 0.0f, 10.0f);
    ASSERT_TRUE(a && b);
    physics.AddObject(a, &records[0]);
    physics.AddObject(b, &records[1]);
    ASSERT_TRUE(CDX9KelPhysicalManager::HullsTouch(a, b));
    physics.m_Contacts.push_back(Contact(a, b, KEL_CONTACT_RAM));
    physics.Process();
    ASSERT_EQ(physics.m_Contacts.size(), 1u) << "the hulls still touch";
    int frames = 1, apartAt = -1;
    // The gap before the last push (the frame that finds the water between
    // them ends the contact and pushes no more).
    float gap = 0.0f, gapBefore = 0.0f;
    for (; physics.HasContacts() && frames < 5000; ++frames) {
        if (apartAt < 0 && !CDX9KelPhysicalManager::HullsTouch(a, b)) apartAt = frames;
        gapBefore = gap;
        ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
        physics.Process();
    }
    EXPECT_LT(frames, 5000);
    ASSERT_GT(apartAt, 0);
    EXPECT_GT(frames, apartAt + 10) << "the push went on after the hulls came apart";
    ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
    EXPECT_GT(gap, CDX9KelPhysicalManager::kRamClearance);
    EXPECT_LE(gapBefore, CDX9KelPhysicalManager::kRamClearance) << "it ends at the first frame with water between";
    // Apart, they are found no more when they move.
    a->m_bMoved = b->m_bMoved = true;
    physics.Process();
    EXPECT_FALSE(physics.HasContacts());
}

// A ram's push ends at the first frame that finds the two more than 6
// apart with water between their hulls, whichever of the two comes last:
// corvettes side by side have the water before they stand 6 apart, long
// monitors stand 6 apart long before their hulls are clear. Each pair is
// set as a ram leaves it, B run into A until the hulls overlap a little.
TEST_F(Engine2PhysicsTest, ARamsPushEndsMoreThanSixApartWithWaterBetweenTheHulls) {
    physics.m_bWavePass = 0;
    const float pi = 3.14159265f;
    struct Pair {
        const char* what;
        const char *fileA, *fileB;
        float yawB;         // B's heading; A's bow points along +z
        float fromX, fromZ; // the side of A that B comes from
        bool waterLast;     // the hulls clear after the centres are 6 apart
    } const pairs[] = {
        {"two corvettes side by side", "c2corvette.x", "c2corvette.x", 0.0f, 1.0f, 0.0f, false},
        {"two monitors bow to bow", "c2monitor.x", "c2monitor.x", pi, 0.0f, 1.0f, true},
        {"two monitors bow to stern", "c2monitor.x", "c2monitor.x", 0.0f, 0.0f, 1.0f, true},
        {"a T: a monitor's bow into another's side", "c2monitor.x", "c2monitor.x", -pi / 2.0f, 1.0f, 0.0f, true},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        physics.Release();
        tree.ClearObjects();
        CDX9KelSceneObject* a = Add("Models/Units/", p.fileA, 0.0f, 0.0f, 0.0f);
        CDX9KelSceneObject* b = Add("Models/Units/", p.fileB, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(a && b);
        physics.AddObject(a, &records[0]);
        physics.AddObject(b, &records[1]);
        const auto placeB = [&](float distance) {
            D3DXMATRIX m, t;
            D3DXMatrixRotationY(&m, p.yawB);
            D3DXMatrixTranslation(&t, p.fromX * distance, 0.0f, p.fromZ * distance);
            D3DXMatrixMultiply(&m, &m, &t);
            return CDX9KelSceneObject::SetTransform(&m, b, &tree);
        };
        float start = 40.0f;
        ASSERT_TRUE(placeB(start));
        while (start > 0.0f && !CDX9KelPhysicalManager::HullsTouch(a, b)) ASSERT_TRUE(placeB(start -= 0.05f));
        ASSERT_TRUE(placeB(start - 0.3f));
        ASSERT_TRUE(CDX9KelPhysicalManager::HullsTouch(a, b));
        const auto apart = [&] {
            const D3DXVECTOR3 pa = Position(a), pb = Position(b);
            return GetDistance(&pa, &pb);
        };
        const float reach = CDX9KelPhysicalManager::HullReach(a) + CDX9KelPhysicalManager::HullReach(b) +
                            CDX9KelPhysicalManager::kRamClearance;
        const float bound =
            (std::max(CDX9KelPhysicalManager::kRamSeparation, reach) - apart()) / CDX9KelPhysicalManager::kRamPush;
        physics.m_Contacts.push_back(Contact(a, b, KEL_CONTACT_RAM));
        // The frame that finds the two far enough apart ends the contact and
        // pushes no more: the pair as the frame before it found them.
        int frames = 0;
        float distance = 0.0f, gap = 0.0f, distanceBefore = 0.0f, gapBefore = 0.0f;
        for (; physics.HasContacts() && frames <= static_cast<int>(bound) + 1; ++frames) {
            distanceBefore = distance;
            gapBefore = gap;
            distance = apart();
            ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
            physics.Process();
        }
        ASSERT_GT(frames, 1);
        ASSERT_FALSE(physics.HasContacts()) << "still pushed after " << frames << " frames";
        ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
        EXPECT_GT(apart(), CDX9KelPhysicalManager::kRamSeparation) << "gap " << gap;
        EXPECT_GT(gap, CDX9KelPhysicalManager::kRamClearance) << "apart " << apart();
        // The frame before the last found one of the two short.
        if (p.waterLast) {
            EXPECT_GT(distanceBefore, CDX9KelPhysicalManager::kRamSeparation);
            EXPECT_LE(gapBefore, CDX9KelPhysicalManager::kRamClearance);
        } else {
            EXPECT_LE(distanceBefore, CDX9KelPhysicalManager::kRamSeparation);
            EXPECT_GT(gapBefore, CDX9KelPhysicalManager::kRamClearance);
        }
    }
}

// The water between two hulls is the least distance between the surfaces
// of their five spheres each: side by side, level, the middle spheres face
// each other across the distance less the hull's width; it is not above 0
// exactly where the hulls touch, and there is none to measure without a
// hull.
TEST_F(Engine2PhysicsTest, TheGapBetweenHullsIsTheirNearestSpheresSurfacesDistance) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* a = Add("Models/Units/", "c2monitor.x", 0.0f, 0.0f, 0.0f);
    CDX9KelSceneObject* b = Add("Models/Units/", "c2monitor.x", 0.0f, 0.0f, 0.0f);
    CDX9KelSceneObject* bare = Add("Models/Statics/", "c2buoy.x", 0.0f, 0.0f, 40.0f);
    ASSERT_TRUE(a && b && bare);
    D3DXVECTOR3 c[5];
    float r[5];
    ASSERT_TRUE(CDX9KelPhysicalManager::GetHullSpheres(a, a->m_Models.back(), false, c, r));
    const float width = 2.0f * r[0];
    float gap = 0.0f;
    for (const float dx : {width + 3.0f, width + 0.5f, width, width - 1.0f}) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, dx, 0.0f, 0.0f);
        ASSERT_TRUE(CDX9KelSceneObject::SetTransform(&m, b, &tree));
        ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
        EXPECT_NEAR(gap, dx - width, 1e-4) << dx;
    }
    // Bow to bow along the keel line and at an angle, near and far.
    for (const float z : {5.0f, 12.0f, 14.0f, 15.0f, 16.0f, 20.0f, 30.0f})
        for (const float yaw : {0.0f, 0.7f, 3.14159265f}) {
            D3DXMATRIX m, t;
            D3DXMatrixRotationY(&m, yaw);
            D3DXMatrixTranslation(&t, 1.0f, 0.0f, z);
            D3DXMatrixMultiply(&m, &m, &t);
            ASSERT_TRUE(CDX9KelSceneObject::SetTransform(&m, b, &tree));
            ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
            EXPECT_EQ(gap <= 0.0f, CDX9KelPhysicalManager::HullsTouch(a, b)) << z << " " << yaw << " gap " << gap;
            EXPECT_EQ(CDX9KelPhysicalManager::HullGap(b, a, &gap), true);
        }
    EXPECT_FALSE(CDX9KelPhysicalManager::HullGap(a, bare, &gap));
    EXPECT_FALSE(CDX9KelPhysicalManager::HullGap(bare, a, &gap));
    EXPECT_FALSE(CDX9KelPhysicalManager::HullGap(a, b, nullptr));
}

// A ship pushed out of a ram onto the coast touches it at every step of
// the push; the game answers each touch (the first strands it) and takes
// the contact away, and the push goes on regardless: it ends where the
// two rammed ships stand more than 6 apart with water between their
// hulls, within the frames the push needs to carry A that far and past
// both hulls' reach.
TEST_F(Engine2PhysicsTest, ARamsPushEndsWhenItDrivesTheShipOntoTheCoast) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* island = Add("Models/Statics/", "c2island.x", 0.0f, 0.0f, 150.0f);
    CDX9KelSceneObject* a = Ship(0.0f, 135.0f, &records[0]);
    CDX9KelSceneObject* b = Ship(0.0f, 130.0f, &records[1]);
    ASSERT_TRUE(island && a && b);
    ASSERT_TRUE(CDX9KelPhysicalManager::HullsTouch(a, b));
    physics.m_Contacts.push_back(Contact(a, b, KEL_CONTACT_RAM));
    const D3DXVECTOR3 pa(a->m_mWorld._41, 0.0f, a->m_mWorld._43), pb(b->m_mWorld._41, 0.0f, b->m_mWorld._43);
    const D3DXVECTOR3 apart = pa - pb;
    const float reach = CDX9KelPhysicalManager::HullReach(a) + CDX9KelPhysicalManager::HullReach(b) +
                        CDX9KelPhysicalManager::kRamClearance;
    const float bound = (std::max(CDX9KelPhysicalManager::kRamSeparation, reach) - D3DXVec3Length(&apart)) /
                        CDX9KelPhysicalManager::kRamPush;
    int frames = 0, coast = 0;
    for (; physics.HasContacts() && frames < 100000; ++frames) {
        physics.Process();
        for (auto it = physics.m_Contacts.begin(); it != physics.m_Contacts.end();) {
            if (it->m_iKind == KEL_CONTACT_LARGE) {
                EXPECT_EQ(it->m_pObjectA, island);
                EXPECT_EQ(it->m_pObjectB, a);
                ++coast;
                it = physics.m_Contacts.erase(it);
            } else {
                ++it;
            }
        }
    }
    EXPECT_GT(coast, 0) << "the push met the coast";
    EXPECT_LE(frames, static_cast<int>(bound) + 1);
    float gap = 0.0f;
    ASSERT_TRUE(CDX9KelPhysicalManager::HullGap(a, b, &gap));
    EXPECT_GT(gap, CDX9KelPhysicalManager::kRamClearance);
    const D3DXVECTOR3 at = Position(a), from = Position(b);
    EXPECT_GT(GetDistance(&at, &from), CDX9KelPhysicalManager::kRamSeparation);
}

// A contact never outlives either of its objects: removing an object (a
// registered ship or the scenery it touched) takes its contacts and hits.
TEST_F(Engine2PhysicsTest, ContactsGoWithTheirObjects) {
    physics.m_bWavePass = 0;
    CDX9KelSceneObject* a = Ship(0.0f, 0.0f, &records[0]);
    CDX9KelSceneObject* b = Ship(0.0f, 5.0f, &records[1]);
    CDX9KelSceneObject* c = Ship(50.0f, 0.0f, &records[2]);
    CDX9KelSceneObject* rock = Add("Models/Units/", "c2ship_lod0.x", 80.0f, 0.0f, 0.0f);
    ASSERT_TRUE(a && b && c && rock);
    physics.m_Contacts = {Contact(a, b, KEL_CONTACT_HULLS), Contact(rock, c, KEL_CONTACT_LARGE)};
    physics.m_Hits = {b, c};
    EXPECT_TRUE(physics.RemoveObject(b));
    ASSERT_EQ(physics.m_Contacts.size(), 1u);
    EXPECT_EQ(physics.m_Contacts[0].m_pObjectA, rock);
    EXPECT_EQ(physics.m_Hits, std::vector<CDX9KelSceneObject*>{c});
    // The rock was never registered; its contact goes all the same.
    EXPECT_FALSE(physics.RemoveObject(rock));
    EXPECT_TRUE(physics.m_Contacts.empty());
}

TEST_F(Engine2PhysicsTest, WavePassFollowsTheWaterNearTheCameraOnly) {
    physics.m_bCollisionPass = 0;
    FlatWater water(1.0f);
    physics.SetWater(&water);
    CDX9KelSceneObject* atLimit = Ship(0.0f, 200.0f, &records[0]);
    CDX9KelSceneObject* beyond = Ship(0.0f, -200.5f, &records[1]);
    CDX9KelSceneObject* hidden = Ship(50.0f, 0.0f, &records[2]);
    CDX9KelSceneObject* inactive = Ship(-50.0f, 0.0f, &records[3]);
    ASSERT_TRUE(atLimit && beyond && hidden && inactive);
    hidden->m_bVisible = false;
    records[3].m_bActive = 0;
    cameras.GetActiveCamera()->m_vEye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    // A very long frame changes nothing.
    g_FPSCounter.m_fFrameTime = 10.5f;
    physics.Process();
    EXPECT_FLOAT_EQ(atLimit->m_mWorld._42, 0.0f);
    g_FPSCounter.m_fFrameTime = 1.0f;
    physics.Process();
    // Flat water one unit up: the ends equal the centre, so the height step
    // is f x hc / 80 and nothing tilts.
    EXPECT_NEAR(atLimit->m_mWorld._42, 1.0f / 80.0f, 1e-5);
    EXPECT_FLOAT_EQ(beyond->m_mWorld._42, 0.0f);
    EXPECT_FLOAT_EQ(hidden->m_mWorld._42, 0.0f);
    EXPECT_FLOAT_EQ(inactive->m_mWorld._42, 0.0f);
    // A flooded ship (height offset) sits lower: it rises less.
    records[0].m_fHeightOffset = 0.5f;
    const float before = atLimit->m_mWorld._42;
    physics.Process();
    EXPECT_NEAR(atLimit->m_mWorld._42 - before, (1.0f - before - 0.5f) / 80.0f, 1e-5);
    // The water forgets the manager and the manager the water, whichever goes.
    physics.Release();
    EXPECT_EQ(physics.GetWater(), &water);
    EXPECT_TRUE(physics.m_Objects.empty());
}

TEST_F(Engine2PhysicsTest, DeletingTheWaterClearsTheManagersLink) {
    auto* water = new FlatWater(0.0f);
    physics.SetWater(water);
    EXPECT_EQ(water->m_pPhysicalManager, &physics);
    delete water;
    EXPECT_EQ(physics.GetWater(), nullptr);
    FlatWater second(0.0f);
    {
        CDX9KelPhysicalManager other;
        other.SetWater(&second);
        // Another manager takes the water over.
        physics.SetWater(&second);
        EXPECT_EQ(other.GetWater(), nullptr);
    }
    EXPECT_EQ(second.m_pPhysicalManager, &physics);
}

TEST(Engine2PhysicsRule, StepRuleTable) {
    struct Case {
        float f, h1, hc, h2, y1, y2, bias, lever;
        bool applied;
        float height, angle;
    };
    const float tilt = std::acos(3.0f / std::sqrt(9.0f + 1.0f));
    const Case cases[] = {
        {0.05f, 1, 0.5f, 0, 0, 0, 0, 3, false, 0, 0},
        {10.5f, 1, 0.5f, 0, 0, 0, 0, 3, false, 0, 0},
        {1, 2, 0.6f, 2, 0, 0, 0, 3, true, 0.6f / 60, 0},     // both ends above
        {1, -2, 0.6f, -2, 0, 0, 0, 3, true, 0.6f / 120, 0},  // both below
        {1, 1, 0.4f, 0, 0, 0, 0, 3, true, 0.4f / 80, tilt / 100},
        {1, 0, 0.4f, 1, 0, 0, 0, 3, true, 0.4f / 80, -tilt / 100},
        {1, 0, 0, 0, 0, 0.5f, 0.1f, 1, true, 0, 0.6f / 100},
        {0.2f, 0, 0, 0, 0, 0, 0.2f, 1, true, 0, 0},          // 0.2 / 20 = 0.01
        {0.1f, 0, 0, 0, 0, 7, 0, 1, true, 0, 0},             // 0.7 > pi/5: dropped
    };
    for (const Case& c : cases) {
        float h = -1, a = -1;
        EXPECT_EQ(CDX9KelPhysicalManager::StepRule(c.f, c.h1, c.hc, c.h2, c.y1, c.y2, c.bias, c.lever, &h, &a),
                  c.applied);
        EXPECT_NEAR(h, c.height, 1e-6) << c.f << " " << c.h1;
        if (c.f == 0.2f)
            EXPECT_NEAR(a, 0.01f, 1e-6);
        else
            EXPECT_NEAR(a, c.angle, 1e-6) << c.f << " " << c.h1;
    }
}

TEST_F(Engine2PhysicsTest, SphereQueriesAndTheLineOfFire) {
    CDX9KelSceneObject* a = Ship(0.0f, 0.0f, &records[0]);
    CDX9KelSceneObject* b = Ship(0.0f, 40.0f, &records[1]);
    CDX9KelSceneObject* close = Ship(80.0f, 0.0f, &records[2]);
    CDX9KelSceneObject* closer = Ship(83.0f, 0.0f, &records[3]);
    ASSERT_TRUE(a && b && close && closer);
    EXPECT_FALSE(physics.IsLineBlocked(a, b));
    // Ships 3 apart: no test spheres between them, never blocked.
    EXPECT_FALSE(physics.IsLineBlocked(close, closer));
    CDX9KelSceneObject* buoy = Add("Models/Statics/", "c2buoy.x", 0.0f, 0.0f, 20.0f);
    ASSERT_NE(buoy, nullptr);
    EXPECT_TRUE(physics.IsLineBlocked(a, b));
    ASSERT_EQ(physics.m_Hits.size(), 1u);
    EXPECT_EQ(physics.m_Hits[0], buoy);

    EXPECT_TRUE(physics.TestSphere(0.0f, 0.5f, 20.0f, 1.0f));
    EXPECT_EQ(physics.m_Hits[0], buoy);
    EXPECT_FALSE(physics.TestSphere(0.0f, 0.5f, -100.0f, 1.0f));
    EXPECT_TRUE(physics.m_Hits.empty());
    EXPECT_FALSE(physics.TestSpheres({{0.0f, 0.5f, 20.0f, 1.0f}}, buoy, nullptr));
}

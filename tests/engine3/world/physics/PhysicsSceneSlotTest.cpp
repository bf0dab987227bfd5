// The physics slot's mesh reader: a collision model built from the demo hull
// model has the hull's extent, and a unit that is no model gives nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "TestFolder.h"
#include "common/HostileModels.h"
#include "common/OffscreenDevice.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/resources/CDX9KelModel.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"

using namespace Vorna3D;

namespace {

TEST(PhysicsSceneSlot, CollisionModelsReadTheMeshOfAModelResource) {
    VornaTest::OffscreenDevice gfx;
    if (!gfx.Create()) GTEST_SKIP() << "no GL context";
    CDX9KelGraphicsResManager res;
    ASSERT_TRUE(res.Init(gfx.m_pDevice));
    const std::string models = std::string(VORNA_BIN_DIR) + "/Data/Models/";
    CDX9KelModel* hull = res.CreateModelFromFile(models.c_str(), "hull.x", "", "");
    ASSERT_NE(hull, nullptr);
    ASSERT_TRUE(hull->ComputeBoundingBox());

    CDX9KelCollisionMesh mesh;
    ASSERT_TRUE(ReadModelCollisionMesh(hull, &mesh));
    ASSERT_FALSE(mesh.stdvPositions.empty());
    ASSERT_EQ(mesh.stdvIndices.size() % 3, 0u);
    for (unsigned i : mesh.stdvIndices) ASSERT_LT(i, mesh.stdvPositions.size());
    D3DXVECTOR3 lo = mesh.stdvPositions[0], hi = lo;
    for (const D3DXVECTOR3& p : mesh.stdvPositions) {
        lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The reader sees the same mesh the model's box was measured on.
    EXPECT_NEAR(hi.x - lo.x, hull->m_vBoxMax.x - hull->m_vBoxMin.x, 1e-3f);
    EXPECT_NEAR(hi.z - lo.z, hull->m_vBoxMax.z - hull->m_vBoxMin.z, 1e-3f);

    CDX9KelCollisionModel::SetMeshReader(&ReadModelCollisionMesh);
    CDX9KelCollisionModel model;
    EXPECT_TRUE(model.CreateFromModel(hull));
    CDX9KelCollisionModel::SetMeshReader(nullptr);

    CDX9KelSceneUnit notAModel;
    EXPECT_FALSE(ReadModelCollisionMesh(&notAModel, &mesh));
    EXPECT_FALSE(ReadModelCollisionMesh(nullptr, &mesh));
    res.Release();
}

std::size_t FaceCopies(const CDX9KelCollisionModel::NODE* n) {
    if (!n) return 0;
    std::size_t copies = n->stdvFaces.size();
    for (const auto* c : n->apChildren) copies += FaceCopies(c);
    return copies;
}

// Each leaf's vertices times its faces, summed over the leaves.
std::size_t VertexFacePairs(const CDX9KelCollisionModel::NODE* n) {
    if (!n) return 0;
    std::size_t pairs = n->IsLeaf() ? n->stdvVertices.size() * n->stdvFaces.size() : 0;
    for (const auto* c : n->apChildren) pairs += VertexFacePairs(c);
    return pairs;
}

// The most faces and the most vertices one leaf holds.
std::pair<std::size_t, std::size_t> LargestLeaf(const CDX9KelCollisionModel::NODE* n) {
    if (!n) return {0, 0};
    std::pair<std::size_t, std::size_t> most{0, 0};
    if (n->IsLeaf()) most = {n->stdvFaces.size(), n->stdvVertices.size()};
    for (const auto* c : n->apChildren) {
        const auto child = LargestLeaf(c);
        most = {std::max(most.first, child.first), std::max(most.second, child.second)};
    }
    return most;
}

// Models that load but would make a hull whose contacts cost thousands of
// times the demo hulls' are refused as hulls, each ship with one counted
// line that names the file and the limit beside the ship's own line; the
// demo hulls are built.
TEST(PhysicsSceneSlot, HullsPastTheLimitsAreRefusedWithTheFileAndTheLimit) {
    VornaTest::OffscreenDevice gfx;
    if (!gfx.Create()) GTEST_SKIP() << "no GL context";
    CDX9KelGraphicsResManager res;
    ASSERT_TRUE(res.Init(gfx.m_pDevice));
    const std::filesystem::path dir = VornaTest::FreshFolder();
    const std::string folder = dir.string() + "/";
    const std::string log = folder + "hulls.log";
    g_Log.Open(log.c_str());
    CDX9KelCollisionModel::SetMeshReader(&ReadModelCollisionMesh);
    for (const VornaTest::HostileHull& h : VornaTest::HostileHulls()) {
        SCOPED_TRACE(h.file);
        ASSERT_TRUE(h.write(dir / h.file));
        CDX9KelModel* model = res.CreateModelFromFile(folder.c_str(), h.file, "", "");
        ASSERT_NE(model, nullptr) << "the model itself loads";
        const std::size_t counted = g_Log.GetWarningLines().size() + g_Log.GetErrorLines().size();
        CDX9KelCollisionModel hull;
        EXPECT_FALSE(hull.CreateFromModel(model));
        EXPECT_EQ(hull.GetRoot(), nullptr);
        EXPECT_EQ(hull.GetLimitRefusal(), h.limit);
        EXPECT_EQ(g_Log.GetWarningLines().size() + g_Log.GetErrorLines().size(), counted + 1);
        const std::string text = VornaTest::ReadText(log);
        EXPECT_NE(text.find("CDX9KelCollisionModel::CreateFromModel : " + folder + h.file + ": " + h.limit + "\n"),
                  std::string::npos)
            << text;
    }
    // A compact hull at the most faces a leaf may hold is built from its
    // file without a line: one leaf of 256 faces and their 768 vertices.
    {
        const std::size_t counted = g_Log.GetWarningLines().size() + g_Log.GetErrorLines().size();
        ASSERT_TRUE(VornaTest::WriteCompactHullModel(dir / "compact_hull_256.x", 256, 16.0f));
        CDX9KelModel* model = res.CreateModelFromFile(folder.c_str(), "compact_hull_256.x", "", "");
        ASSERT_NE(model, nullptr);
        CDX9KelCollisionModel hull;
        ASSERT_TRUE(hull.CreateFromModel(model));
        EXPECT_EQ(hull.GetLeafCount(), 1u);
        EXPECT_EQ(LargestLeaf(hull.GetRoot()), std::make_pair(std::size_t{256}, std::size_t{768}));
        EXPECT_EQ(g_Log.GetWarningLines().size() + g_Log.GetErrorLines().size(), counted);
    }
    // The demo hulls are built, far within the limits: 8 and 4 leaves, 70
    // and 40 face copies, leaves of at most 14 faces and 22 vertices, and
    // 380 and 428 vertex-face pairs in their leaves.
    const std::string models = std::string(VORNA_BIN_DIR) + "/Data/Models/";
    for (const char* file : {"cruiser_collision.x", "ram_collision.x"}) {
        SCOPED_TRACE(file);
        CDX9KelModel* model = res.CreateModelFromFile(models.c_str(), file, "", "");
        ASSERT_NE(model, nullptr);
        CDX9KelCollisionModel hull;
        ASSERT_TRUE(hull.CreateFromModel(model));
        EXPECT_TRUE(hull.GetLimitRefusal().empty());
        EXPECT_LE(hull.GetLeafCount() * 8u, CDX9KelCollisionModel::kMaxLeaves);
        EXPECT_LE(FaceCopies(hull.GetRoot()) * 16u, CDX9KelCollisionModel::kMaxFaceCopies);
        const auto [faces, vertices] = LargestLeaf(hull.GetRoot());
        EXPECT_LE(VertexFacePairs(hull.GetRoot()) * 64u, CDX9KelCollisionModel::kMaxVertexFacePairs);
        EXPECT_LE(faces * 8u, CDX9KelCollisionModel::kMaxLeafFaces);
        EXPECT_LE(vertices * 8u, CDX9KelCollisionModel::kMaxLeafVertices);
    }
    CDX9KelCollisionModel::SetMeshReader(nullptr);
    g_Log.Reset();
    res.Release();
}

} // namespace

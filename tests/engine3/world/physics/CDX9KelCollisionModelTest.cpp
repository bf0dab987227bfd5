#include "engine3/world/physics/CDX9KelCollisionModel.h"

#include "ShipWorld.h"
#include "common/HostileModels.h"
#include "platform/d3dx/d3dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace Vorna3D;
using VornaTest::MakeBoxMesh;

namespace {

// Limits that no mesh of these tests reaches, for tests of the octree's shape.
constexpr std::size_t kNone = ~std::size_t{0};
constexpr CDX9KelCollisionModel::Limits kNoLimits{~0u, kNone, kNone, kNone, kNone};

bool Build(CDX9KelCollisionModel& m, const CDX9KelCollisionMesh& mesh, const D3DXMATRIX* local = nullptr,
           const CDX9KelCollisionModel::Limits* limits = nullptr) {
    const auto* positions = mesh.stdvPositions.data();
    const auto vertices = static_cast<unsigned>(mesh.stdvPositions.size());
    const auto faces = static_cast<unsigned>(mesh.stdvIndices.size() / 3);
    if (limits) return m.CreateFromTriangles(positions, nullptr, vertices, mesh.stdvIndices.data(), faces, local, *limits);
    return m.CreateFromTriangles(positions, nullptr, vertices, mesh.stdvIndices.data(), faces, local);
}

// Builds the mesh under the load limits and checks it is kept, or refused
// with the model left empty and `refusal` as the limit it broke; true when
// kept.
bool KeptOrRefusedAs(CDX9KelCollisionModel& m, const CDX9KelCollisionMesh& mesh, const char* refusal) {
    const bool kept = Build(m, mesh);
    EXPECT_EQ(kept, *refusal == '\0');
    EXPECT_EQ(m.GetLimitRefusal(), refusal);
    if (!kept) {
        EXPECT_EQ(m.GetRoot(), nullptr);
        EXPECT_TRUE(m.GetFaces().empty());
        EXPECT_EQ(m.GetLeafCount(), 0u);
    }
    return kept;
}

void ForEachNode(const CDX9KelCollisionModel::NODE* n, int depth,
                 const std::function<void(const CDX9KelCollisionModel::NODE*, int)>& f) {
    if (!n) return;
    f(n, depth);
    for (const auto* c : n->apChildren) ForEachNode(c, depth + 1, f);
}

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

} // namespace

TEST(CollisionModel, BoxGivesExtentsFacesAndAnOctreeOfItsCells) {
    CDX9KelCollisionModel m;
    const auto mesh = MakeBoxMesh(10.0f, 6.0f, 40.0f, 2.0f);
    ASSERT_TRUE(Build(m, mesh));
    EXPECT_FLOAT_EQ(m.GetWidth(), 10.0f);
    EXPECT_FLOAT_EQ(m.GetHeight(), 6.0f);
    EXPECT_FLOAT_EQ(m.GetLength(), 40.0f);
    EXPECT_FLOAT_EQ(m.GetCellSize(), 12.0f);
    EXPECT_EQ(m.GetFaces().size(), mesh.stdvIndices.size() / 3);
    // Face record: centre two thirds of the way to the far edge's midpoint;
    // normal = cross product of the unit edges (45 degrees at the first corner here).
    const auto& f = m.GetFaces()[0];
    const D3DXVECTOR3 mid = (f.avCorners[1] + f.avCorners[2]) * 0.5f;
    const D3DXVECTOR3 c = f.avCorners[0] + (mid - f.avCorners[0]) * 0.6666f;
    EXPECT_FLOAT_EQ(f.vCentre.x, c.x);
    EXPECT_FLOAT_EQ(f.vCentre.z, c.z);
    EXPECT_NEAR(D3DXVec3Length(&f.vNormal), std::sqrt(0.5f), 1e-5f);
    const D3DXVECTOR3 e1 = f.avCorners[1] - f.avCorners[0];
    EXPECT_NEAR(D3DXVec3Dot(&f.vNormal, &e1), 0.0f, 1e-5f);

    // Only z (40) exceeds the cell (12): 40 -> 20 -> 10, so four leaves of
    // 10 x 6 x 10, each holding the vertices and faces of its box.
    EXPECT_EQ(m.GetLeafCount(), 4u);
    unsigned leaves = 0, verticesInLeaves = 0;
    ForEachNode(m.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE* n, int) {
        if (!n->IsLeaf()) {
            // Only the lower-x/lower-y octants 0 and 3 exist when x and y are not split.
            for (int o : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(n->apChildren[o], nullptr);
            return;
        }
        ++leaves;
        EXPECT_FLOAT_EQ(n->vMax.z - n->vMin.z, 10.0f);
        EXPECT_FALSE(n->stdvFaces.empty());
        for (const auto& v : n->stdvVertices) {
            EXPECT_GE(v.vPosition.z, n->vMin.z);
            EXPECT_LE(v.vPosition.z, n->vMax.z);
        }
        verticesInLeaves += static_cast<unsigned>(n->stdvVertices.size());
    });
    EXPECT_EQ(leaves, 4u);
    // Vertices on a leaf boundary belong to both leaves (bounds included).
    EXPECT_GT(verticesInLeaves, m.GetVertices().size());
}

TEST(CollisionModel, LocalMatrixPlacesTheMesh) {
    CDX9KelCollisionModel m;
    const D3DXMATRIX local = Translation(0.0f, 2.0f, 5.0f);
    ASSERT_TRUE(Build(m, MakeBoxMesh(4.0f, 4.0f, 4.0f, 4.0f), &local));
    EXPECT_FLOAT_EQ(m.GetBoxMin().y, 0.0f);
    EXPECT_FLOAT_EQ(m.GetBoxMax().z, 7.0f);
}

TEST(CollisionModel, FlatAndDegenerateMeshesEndTheirOctree) {
    // A single flat triangle: cell size from the largest extent, depth bounded.
    const D3DXVECTOR3 tri[3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 60}};
    const unsigned idx[3] = {0, 1, 2};
    CDX9KelCollisionModel flat;
    ASSERT_TRUE(flat.CreateFromTriangles(tri, nullptr, 3, idx, 1, nullptr, kNoLimits));
    EXPECT_GT(flat.GetCellSize(), 0.0f);
    int deepest = 0;
    ForEachNode(flat.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE*, int d) { deepest = std::max(deepest, d); });
    EXPECT_LE(deepest, CDX9KelCollisionModel::kMaxDepth);
    EXPECT_GT(flat.GetLeafCount(), 1u);
    EXPECT_LE(flat.GetLeafCount(), 4096u);

    // All corners in one point: a single leaf.
    const D3DXVECTOR3 same[3] = {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}};
    CDX9KelCollisionModel point;
    ASSERT_TRUE(point.CreateFromTriangles(same, nullptr, 3, idx, 1, nullptr));
    EXPECT_EQ(point.GetLeafCount(), 1u);
    EXPECT_TRUE(point.GetRoot()->IsLeaf());
}

TEST(CollisionModel, BadMeshesAreRefusedAndLeaveTheModelEmpty) {
    const D3DXVECTOR3 tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const unsigned ok[3] = {0, 1, 2};
    const unsigned outOfRange[3] = {0, 1, 3};
    const D3DXVECTOR3 nan[3] = {{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 0, 1}};
    CDX9KelCollisionModel m;
    EXPECT_FALSE(m.CreateFromTriangles(tri, nullptr, 3, ok, 0, nullptr));       // no faces
    EXPECT_FALSE(m.CreateFromTriangles(tri, nullptr, 0, ok, 1, nullptr));       // no vertices
    EXPECT_FALSE(m.CreateFromTriangles(tri, nullptr, 3, outOfRange, 1, nullptr));
    EXPECT_FALSE(m.CreateFromTriangles(nan, nullptr, 3, ok, 1, nullptr));
    EXPECT_FALSE(m.CreateFromTriangles(nullptr, nullptr, 3, ok, 1, nullptr));
    EXPECT_EQ(m.GetRoot(), nullptr);
    EXPECT_TRUE(m.GetFaces().empty());
    // No source, no reader, or a reader without a mesh.
    CDX9KelSceneUnit unit;
    CDX9KelCollisionModel::SetMeshReader(nullptr);
    EXPECT_FALSE(m.CreateFromModel(&unit));
    CDX9KelCollisionModel::SetMeshReader(&VornaTest::ReadTableMesh);
    EXPECT_FALSE(m.CreateFromModel(nullptr));
    EXPECT_FALSE(m.CreateFromModel(&unit));
    VornaTest::MeshTable()[&unit] = MakeBoxMesh(2, 2, 2, 1);
    EXPECT_TRUE(m.CreateFromModel(&unit));
    VornaTest::MeshTable().erase(&unit);
    CDX9KelCollisionModel::SetMeshReader(nullptr);
}

TEST(CollisionModel, IntersectFindsTouchingHullsOnly) {
    CDX9KelCollisionModel a, b;
    ASSERT_TRUE(Build(a, MakeBoxMesh(10.0f, 6.0f, 40.0f, 2.0f)));
    ASSERT_TRUE(Build(b, MakeBoxMesh(10.0f, 6.0f, 40.0f, 2.0f)));
    struct Case {
        float dx, dz;
        bool hit;
    } cases[] = {
        {10.0f, 0.0f, true},   // side by side, faces touching
        {10.05f, 3.0f, true},  // within the touch band
        {10.5f, 0.0f, false},  // half a unit apart
        {0.0f, 40.0f, true},   // bow on stern
        {30.0f, 0.0f, false},  // far apart
        {0.0f, 80.0f, false},
    };
    for (const Case& c : cases) {
        const D3DXMATRIX bToA = Translation(c.dx, 0.0f, c.dz), aToB = Translation(-c.dx, 0.0f, -c.dz);
        std::vector<D3DXVECTOR4> points;
        EXPECT_EQ(a.Intersect(b, bToA, aToB, &points), c.hit) << c.dx << ", " << c.dz;
        EXPECT_EQ(points.empty(), !c.hit);
        for (const auto& p : points) {
            // Every point lies on the touching plane, in the frame its mark names.
            const float x = p.w == CDX9KelCollisionModel::kOtherFrameMark ? p.x + c.dx : p.x;
            const float z = p.w == CDX9KelCollisionModel::kOtherFrameMark ? p.z + c.dz : p.z;
            if (c.dz == 0.0f || c.dx != 0.0f) EXPECT_NEAR(x, 5.0f, 0.11f);
            else EXPECT_NEAR(z, 20.0f, 0.11f);
        }
    }
    // A model without an octree meets nothing.
    CDX9KelCollisionModel empty;
    EXPECT_FALSE(a.Intersect(empty, Translation(0, 0, 0), Translation(0, 0, 0), nullptr));
}

TEST(CollisionModel, CreateFromMeshReadsItsTrianglesThroughAClone) {
    // A tetrahedron with 16-bit indices and a position-only layout.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(4, 4, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &mesh), D3D_OK);
    float* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), D3D_OK);
    const float pos[12] = {0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 8};
    std::copy(pos, pos + 12, v);
    mesh->UnlockVertexBuffer();
    WORD* ix = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ix)), D3D_OK);
    const WORD idx[12] = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3};
    std::copy(idx, idx + 12, ix);
    mesh->UnlockIndexBuffer();

    CDX9KelCollisionModel m;
    const D3DXMATRIX local = Translation(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(m.CreateFromMesh(mesh, &local));
    EXPECT_EQ(m.GetFaces().size(), 4u);
    EXPECT_FLOAT_EQ(m.GetWidth(), 4.0f);
    EXPECT_FLOAT_EQ(m.GetHeight(), 3.0f);
    EXPECT_FLOAT_EQ(m.GetLength(), 8.0f);
    EXPECT_FLOAT_EQ(m.GetBoxMin().x, 1.0f);

    // An index past the vertices is refused.
    ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ix)), D3D_OK);
    ix[5] = 9;
    mesh->UnlockIndexBuffer();
    EXPECT_FALSE(m.CreateFromMesh(mesh, nullptr));
    EXPECT_EQ(m.GetRoot(), nullptr);
    EXPECT_FALSE(m.CreateFromMesh(nullptr, nullptr));
    mesh->Release();
}

namespace {

bool MeetsBox(const CDX9KelCollisionModel::FACE& f, const D3DXVECTOR3& mn, const D3DXVECTOR3& mx) {
    D3DXVECTOR3 lo = f.avCorners[0], hi = f.avCorners[0];
    for (const D3DXVECTOR3& c : f.avCorners) {
        D3DXVec3Minimize(&lo, &lo, &c);
        D3DXVec3Maximize(&hi, &hi, &c);
    }
    return lo.x <= mx.x && hi.x >= mn.x && lo.y <= mx.y && hi.y >= mn.y && lo.z <= mx.z && hi.z >= mn.z;
}

bool Inside(const D3DXVECTOR3& p, const D3DXVECTOR3& mn, const D3DXVECTOR3& mx) {
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

} // namespace

// Every leaf holds, in the mesh's order, each face whose box meets the
// leaf's and each vertex inside it, whatever the mesh's shape: random
// meshes, flat, long and with faces that span many leaves.
TEST(CollisionModel, EveryLeafHoldsTheFacesAndVerticesOfItsBoxInOrder) {
    std::mt19937 random(2122);
    struct Shape {
        const char* name;
        float x, y, z;
        int vertices, faces;
    } shapes[] = {{"hull", 10, 6, 60, 300, 400}, {"flat", 80, 0, 50, 200, 300}, {"long and thin", 2, 1, 90, 100, 150},
                  {"few vertices, many faces", 30, 0.5f, 30, 4, 500}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        std::uniform_real_distribution<float> ux(0, s.x), uy(0, s.y), uz(0, s.z);
        CDX9KelCollisionMesh mesh;
        for (int v = 0; v < s.vertices; ++v) mesh.stdvPositions.emplace_back(ux(random), uy(random), uz(random));
        for (int i = 0; i < s.faces * 3; ++i) mesh.stdvIndices.push_back(random() % s.vertices);
        CDX9KelCollisionModel m;
        ASSERT_TRUE(Build(m, mesh, nullptr, &kNoLimits));
        unsigned leaves = 0;
        ForEachNode(m.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE* n, int) {
            if (!n->IsLeaf()) return;
            ++leaves;
            std::vector<const CDX9KelCollisionModel::FACE*> faces;
            for (const auto& f : m.GetFaces())
                if (MeetsBox(f, n->vMin, n->vMax)) faces.push_back(&f);
            ASSERT_EQ(n->stdvFaces.size(), faces.size());
            for (std::size_t i = 0; i < faces.size(); ++i)
                EXPECT_EQ(std::memcmp(&n->stdvFaces[i], faces[i], sizeof(CDX9KelCollisionModel::FACE)), 0) << i;
            std::vector<const CDX9KelCollisionModel::VERTEX*> vertices;
            for (const auto& v : m.GetVertices())
                if (Inside(v.vPosition, n->vMin, n->vMax)) vertices.push_back(&v);
            ASSERT_EQ(n->stdvVertices.size(), vertices.size());
            for (std::size_t i = 0; i < vertices.size(); ++i)
                EXPECT_EQ(std::memcmp(&n->stdvVertices[i], vertices[i], sizeof(CDX9KelCollisionModel::VERTEX)), 0)
                    << i;
        });
        EXPECT_EQ(leaves, m.GetLeafCount());
        EXPECT_GT(leaves, 1u);
    }
}

// A flat mesh that lists one large triangle again and again puts every copy
// in each of its thousands of leaves: past the most face copies the leaves
// may hold, the mesh is refused and the model left empty (a 10 MB file of a
// million such faces took the battle program past 20 GB). The same
// triangle fewer times is kept. Here the leaves are not limited and the
// copies may reach 2,097,152, so that the count is kept over thousands of
// leaves.
TEST(CollisionModel, FacesThatEveryLeafWouldHoldAreRefusedPastTheMostCopies) {
    const D3DXVECTOR3 tri[3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 60}};
    constexpr std::size_t kMostCopies = 2u * CDX9KelCollisionModel::kMaxElements;
    CDX9KelCollisionModel m;
    auto repeated = [&](unsigned times) {
        const std::vector<unsigned> indices = [&] {
            std::vector<unsigned> i;
            for (unsigned f = 0; f < times; ++f) i.insert(i.end(), {0u, 1u, 2u});
            return i;
        }();
        return m.CreateFromTriangles(tri, nullptr, 3, indices.data(), times, nullptr,
                                     {~0u, kMostCopies, kNone, kNone, kNone});
    };
    ASSERT_TRUE(repeated(1));
    const unsigned leaves = m.GetLeafCount();
    ASSERT_GT(leaves, 1000u);
    std::size_t copies = 0;
    ForEachNode(m.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE* n, int) { copies += n->stdvFaces.size(); });
    // The triangle covers about half of the leaves.
    const std::size_t perFace = copies;
    ASSERT_GT(perFace, leaves / 3u);
    EXPECT_TRUE(repeated(static_cast<unsigned>(kMostCopies / perFace)));
    EXPECT_FALSE(repeated(static_cast<unsigned>(kMostCopies / perFace + 1)));
    EXPECT_EQ(m.GetRoot(), nullptr);
    EXPECT_TRUE(m.GetFaces().empty());
    EXPECT_EQ(m.GetLeafCount(), 0u);
}

// A hull is kept at the most leaves and face copies and refused past either,
// the model left empty and the limit named. The triangle's box is the whole
// 16 x 1 x 16 hull, whose cell (2) splits it into 8 x 8 leaves that each
// hold every copy; 32 wide, it has twice the leaves.
TEST(CollisionModel, HullsAreKeptAtTheLimitsAndRefusedPastThem) {
    struct Case {
        const char* what;
        float width;
        unsigned copies;
        const char* refusal; // empty: kept
    } const cases[] = {
        {"64 leaves holding 32 faces each", 16.0f, 32, ""},
        {"one face more", 16.0f, 33, "more than 2048 face copies"},
        {"128 leaves", 32.0f, 1, "more than 64 octree leaves"},
        {"more faces than copies", 16.0f, 2049, "more than 2048 face copies"},
    };
    ASSERT_EQ(CDX9KelCollisionModel::kMaxLeaves, 64u);
    ASSERT_EQ(CDX9KelCollisionModel::kMaxFaceCopies, 2048u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDX9KelCollisionMesh mesh;
        mesh.stdvPositions = {{0, 0, 0}, {c.width, 0, 16}, {0, 1, 16}};
        for (unsigned f = 0; f < c.copies; ++f) mesh.stdvIndices.insert(mesh.stdvIndices.end(), {0u, 1u, 2u});
        CDX9KelCollisionModel m;
        if (!KeptOrRefusedAs(m, mesh, c.refusal)) continue;
        std::size_t copies = 0;
        ForEachNode(m.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE* n, int) { copies += n->stdvFaces.size(); });
        EXPECT_EQ(m.GetLeafCount(), CDX9KelCollisionModel::kMaxLeaves);
        EXPECT_EQ(copies, CDX9KelCollisionModel::kMaxFaceCopies);
    }
    // A mesh refused for another reason names no limit.
    const D3DXVECTOR3 nan[3] = {{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 0, 1}};
    const unsigned idx[3] = {0, 1, 2};
    CDX9KelCollisionModel m;
    EXPECT_FALSE(m.CreateFromTriangles(nan, nullptr, 3, idx, 1, nullptr));
    EXPECT_TRUE(m.GetLimitRefusal().empty());
}

// Two leaves in contact test each one's vertices against the other's faces,
// so a leaf is kept at the most faces and vertices and the hull refused
// past either, and a hull is kept while its leaves' vertices times faces sum
// to at most what one such leaf has; refused hulls are left empty
// with the limit named. A compact hull (a cube) is one leaf holding all its
// faces; a 32 x 8 x 64 hull of cell 16 has 8 leaves (32 x 8 x 32, 4), each
// here holding the triangles of its own cell. Unused vertices (which the
// model loader drops, but a caller may pass) still count where they lie.
TEST(CollisionModel, LeavesAreKeptAtTheMostFacesAndVerticesAndRefusedPastThem) {
    struct Case {
        const char* what;
        int cellsX, cellsZ, facesPerCell;
        float cellX, height, cellZ;
        int unusedVertices;
        const char* refusal; // empty: kept
        unsigned leaves;     // when kept, each holding facesPerCell faces
    } const cases[] = {
        {"16 m cube of 256 faces", 1, 1, 256, 16, 16, 16, 0, "", 1},
        {"16 m cube of 257 faces", 1, 1, 257, 16, 16, 16, 0, "more than 256 faces in an octree leaf", 0},
        {"16 m cube of 2,048 faces", 1, 1, 2048, 16, 16, 16, 0, "more than 256 faces in an octree leaf", 0},
        {"64 m cube of 256 faces", 1, 1, 256, 64, 64, 64, 0, "", 1},
        {"4 leaves of 128 faces", 2, 2, 128, 16, 8, 16, 0, "", 4},
        {"4 leaves of 129 faces", 2, 2, 129, 16, 8, 16, 0, "more than 196608 vertex-face pairs in its octree leaves",
         0},
        {"8 leaves of 256 faces", 2, 4, 256, 16, 8, 16, 0, "more than 196608 vertex-face pairs in its octree leaves", 0},
        {"4 leaves of 257 faces", 2, 2, 257, 16, 8, 16, 0, "more than 256 faces in an octree leaf", 0},
        {"one face and 765 unused vertices", 1, 1, 1, 16, 16, 16, 765, "", 1},
        {"one face and 766 unused vertices", 1, 1, 1, 16, 16, 16, 766, "more than 768 vertices in an octree leaf", 0},
        {"256 faces and one unused vertex", 1, 1, 256, 16, 16, 16, 1, "more than 768 vertices in an octree leaf", 0},
    };
    ASSERT_EQ(CDX9KelCollisionModel::kMaxLeafFaces, 256u);
    ASSERT_EQ(CDX9KelCollisionModel::kMaxLeafVertices, 768u);
    ASSERT_EQ(CDX9KelCollisionModel::kMaxVertexFacePairs, 768u * 256u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDX9KelCollisionMesh mesh;
        for (const auto& p : VornaTest::ScatteredTriangleCorners(c.cellsX, c.cellsZ, c.facesPerCell, c.cellX, c.height,
                                                                 c.cellZ)) {
            mesh.stdvIndices.push_back(static_cast<unsigned>(mesh.stdvPositions.size()));
            mesh.stdvPositions.emplace_back(p[0], p[1], p[2]);
        }
        for (int v = 0; v < c.unusedVertices; ++v) {
            const float t = (static_cast<float>(v) + 0.5f) / static_cast<float>(c.unusedVertices);
            mesh.stdvPositions.emplace_back(t * c.cellX, 0.5f * c.height, (1.0f - t) * c.cellZ);
        }
        CDX9KelCollisionModel m;
        if (!KeptOrRefusedAs(m, mesh, c.refusal)) continue;
        EXPECT_EQ(m.GetLeafCount(), c.leaves);
        ForEachNode(m.GetRoot(), 0, [&](const CDX9KelCollisionModel::NODE* n, int) {
            if (!n->IsLeaf()) return;
            EXPECT_EQ(n->stdvFaces.size(), static_cast<std::size_t>(c.facesPerCell));
            EXPECT_EQ(n->stdvVertices.size(), 3u * c.facesPerCell + c.unusedVertices);
        });
    }
}

// Mesh adjacency: the neighbour of each face across each of its edges, the
// same for every mesh as the search by sorted edges that came before the
// table of waiting edges, which is kept here to compare with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3dx/d3dx9.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

D3DXVECTOR3 PositionOf(ID3DXMesh* m, DWORD v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, m->Vertex(v), sizeof p);
    return p;
}

// The earlier search: edges grouped by sorting their pairs of position
// representatives, each group told the group of the reverse pair, then the
// faces in order, an edge joining the first edge of the reverse pair that
// still waits for a neighbour.
std::vector<DWORD> ReferenceAdjacency(ID3DXMesh* mesh) {
    const DWORD faces = mesh->GetNumFaces();
    const DWORD vertices = mesh->GetNumVertices();
    const size_t edges = size_t(faces) * 3;
    std::vector<DWORD> rep(vertices);
    {
        auto key = [&](DWORD v) {
            const D3DXVECTOR3 p = PositionOf(mesh, v);
            return std::make_tuple(p.x, p.y, p.z);
        };
        std::vector<DWORD> byPosition(vertices);
        std::iota(byPosition.begin(), byPosition.end(), 0u);
        std::sort(byPosition.begin(), byPosition.end(), [&](DWORD a, DWORD b) {
            const auto ka = key(a), kb = key(b);
            return ka < kb || (!(kb < ka) && a < b);
        });
        for (size_t i = 0; i < byPosition.size(); ++i) {
            const DWORD v = byPosition[i];
            rep[v] = i > 0 && !(key(byPosition[i - 1]) < key(v)) ? rep[byPosition[i - 1]] : v;
        }
    }
    auto from = [&](size_t edge) { return rep[mesh->Index(edge)]; };
    auto to = [&](size_t edge) { return rep[mesh->Index(edge - edge % 3 + (edge % 3 + 1) % 3)]; };
    std::vector<DWORD> order(edges);
    std::iota(order.begin(), order.end(), 0u);
    auto pairLess = [&](DWORD x, DWORD y) { return from(x) != from(y) ? from(x) < from(y) : to(x) < to(y); };
    std::sort(order.begin(), order.end(), [&](DWORD x, DWORD y) { return pairLess(x, y) || (!pairLess(y, x) && x < y); });
    std::vector<DWORD> group(edges);
    DWORD groups = 0;
    for (size_t i = 0; i < edges; ++i) {
        if (i > 0 && pairLess(order[i - 1], order[i]))
            ++groups;
        group[order[i]] = groups;
    }
    if (edges > 0)
        ++groups;
    std::vector<DWORD> reverse(groups, kNone);
    for (size_t i = 0; i < edges; ++i) {
        if (i > 0 && !pairLess(order[i - 1], order[i]))
            continue;
        const DWORD edge = order[i];
        const DWORD a = from(edge), b = to(edge);
        auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(b, a),
                                   [&](DWORD x, const std::pair<DWORD, DWORD>& k) {
                                       return from(x) != k.first ? from(x) < k.first : to(x) < k.second;
                                   });
        if (it != order.end() && from(*it) == b && to(*it) == a)
            reverse[group[edge]] = group[*it];
    }
    std::vector<DWORD> waiting(groups, kNone);
    std::vector<DWORD> adjacency(edges, kNone);
    for (size_t edge = 0; edge < edges; ++edge) {
        const DWORD g = group[edge];
        const DWORD r = reverse[g];
        if (r != kNone && waiting[r] != kNone && adjacency[waiting[r]] == kNone) {
            adjacency[waiting[r]] = static_cast<DWORD>(edge / 3);
            adjacency[edge] = waiting[r] / 3;
            continue;
        }
        if (waiting[g] == kNone)
            waiting[g] = static_cast<DWORD>(edge);
    }
    return adjacency;
}

// A mesh of the given positions and faces (three corners each).
ID3DXMesh* MakeMesh(const std::vector<D3DXVECTOR3>& positions, const std::vector<DWORD>& corners, bool wide) {
    ID3DXMesh* m = nullptr;
    if (D3DXCreateMeshFVF(static_cast<DWORD>(corners.size() / 3), static_cast<DWORD>(positions.size()),
                          wide ? D3DXMESH_32BIT : 0, D3DFVF_XYZ, nullptr, &m) != D3D_OK)
        return nullptr;
    for (DWORD v = 0; v < positions.size(); ++v)
        std::memcpy(m->Vertex(v), &positions[v], sizeof(D3DXVECTOR3));
    for (size_t i = 0; i < corners.size(); ++i)
        m->SetIndex(i, corners[i]);
    return m;
}

std::vector<DWORD> Adjacency(ID3DXMesh* m) {
    std::vector<DWORD> a(size_t(m->GetNumFaces()) * 3, 0x12345678u);
    EXPECT_EQ(m->GenerateAdjacency(0.0f, a.data()), D3D_OK);
    return a;
}

struct MeshCase {
    std::string name;
    std::vector<D3DXVECTOR3> positions;
    std::vector<DWORD> corners;
    std::vector<DWORD> expected; // empty: only compared with the earlier search
};

// Hand-made meshes, with what each face's neighbours are.
std::vector<MeshCase> HandMadeMeshes() {
    const std::vector<D3DXVECTOR3> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    return {
        {"a quad of two triangles", square, {0, 2, 1, 1, 2, 3}, {kNone, 1, kNone, 0, kNone, kNone}},
        {"two triangles facing the same way on one edge are not neighbours", square, {0, 2, 1, 2, 1, 3},
         {kNone, kNone, kNone, kNone, kNone, kNone}},
        {"split vertices at one position still join their faces",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {0, 2, 1, 3, 4, 5},
         {kNone, 1, kNone, 0, kNone, kNone}},
        // Four faces on the edge 1-2: the first two of opposite directions
        // that meet become neighbours, the others have none there.
        {"four faces on one edge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}},
         {0, 1, 2, 3, 1, 2, 2, 1, 4, 2, 1, 5},
         {kNone, 2, kNone, kNone, kNone, kNone, 0, kNone, kNone, kNone, kNone, kNone}},
        {"the same triangle five times", square, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2},
         std::vector<DWORD>(15, kNone)},
        // An edge that joins at once never waits: the third face finds no
        // waiting reverse edge, the fourth waits and the fifth joins it.
        {"a triangle and its reverse three times", square, {0, 1, 2, 0, 2, 1, 0, 1, 2, 0, 2, 1, 0, 1, 2, 0, 2, 1},
         {1, 1, 1, 0, 0, 0, kNone, kNone, kNone, 4, 4, 4, 3, 3, 3, kNone, kNone, kNone}},
        // A face with a repeated corner has an edge from a vertex to itself,
        // which is its own reverse; a face may join itself.
        {"faces with a repeated corner", square, {0, 0, 1, 0, 0, 1, 1, 1, 1},
         {1, 0, 0, 0, kNone, kNone, 2, 2, kNone}},
        {"one face", square, {0, 1, 2}, {kNone, kNone, kNone}},
    };
}

TEST(MeshAdjacency, HandMadeMeshesGetTheirNeighboursAsTheEarlierSearchGaveThem) {
    for (const MeshCase& c : HandMadeMeshes()) {
        SCOPED_TRACE(c.name);
        for (bool wide : {false, true}) {
            ID3DXMesh* m = MakeMesh(c.positions, c.corners, wide);
            ASSERT_NE(m, nullptr);
            const std::vector<DWORD> a = Adjacency(m);
            EXPECT_EQ(a, c.expected);
            EXPECT_EQ(a, ReferenceAdjacency(m));
            m->Release();
        }
    }
}

// Random meshes: few positions (so that many faces share edges and vertices
// share positions), faces with repeated corners among them.
TEST(MeshAdjacency, RandomAndDegenerateMeshesGetTheSameNeighboursAsTheEarlierSearch) {
    std::mt19937 random(78);
    struct Shape {
        int vertices, positions, faces;
    } shapes[] = {{3, 3, 40}, {4, 2, 30}, {6, 6, 12}, {8, 5, 60}, {16, 16, 200}, {40, 25, 300}, {200, 200, 150}};
    for (const Shape& s : shapes) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::to_string(s.vertices) + " vertices at " + std::to_string(s.positions) +
                         " positions, " + std::to_string(s.faces) + " faces, round " + std::to_string(round));
            std::vector<D3DXVECTOR3> places(s.positions);
            for (int i = 0; i < s.positions; ++i)
                places[i] = {static_cast<float>(i % 7), static_cast<float>(i / 7), 0.5f};
            std::vector<D3DXVECTOR3> positions(s.vertices);
            for (int v = 0; v < s.vertices; ++v)
                positions[v] = places[v < s.positions ? v : random() % s.positions];
            std::vector<DWORD> corners(size_t(s.faces) * 3);
            for (DWORD& c : corners)
                c = random() % s.vertices;
            ID3DXMesh* m = MakeMesh(positions, corners, round % 2 == 1);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(Adjacency(m), ReferenceAdjacency(m));
            m->Release();
        }
    }
}

} // namespace

/*
 * Builds an octree collision model from a triangle mesh and tests two such models for contact. A
 * mesh can come from the registered reader (CreateFromModel), from a D3DX mesh (CreateFromMesh) or
 * from raw arrays. All three reach CreateFromTriangles, which transforms the vertices by a local
 * matrix, derives face centres and normals, the bounding box, the extents and an x–z outline, then
 * splits the box recursively with Build. Every builder calls Release first, and a refused build
 * leaves the model empty with m_strLimitRefusal naming the limit that was passed. Intersect walks
 * both trees, pruning by sphere-against-box tests, and at leaf pairs tests each leaf's vertices
 * against the other's faces, collecting contact points tagged by frame.
 */
#include "engine3/world/physics/CDX9KelCollisionModel.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/scene/CDX9KelSceneUnit.h"
#include "engine3/core/scene/Geometry.h"
#include "platform/d3dx/d3dx9.h"

#include <algorithm>
#include <cmath>

namespace Vorna3D {

namespace {

// These values seed the min/max boxes so that the first minimize and maximize take real
// coordinates.
constexpr float kBoxStart = 10000.0f;
// A vertex closer than this (squared) to a face's plane, inside the face, touches it.
constexpr float kTouchSquared = 0.01f;

bool IsFiniteVec(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The test compares the face's corner bounds with the box, bounds included. A face whose bounds
// meet the box counts even when the triangle passes beside it, so a leaf may hold extra faces but
// never misses one that touches it.
bool FaceMeetsBox(const CDX9KelCollisionModel::FACE& f, const D3DXVECTOR3& mn, const D3DXVECTOR3& mx) {
    D3DXVECTOR3 lo = f.avCorners[0], hi = f.avCorners[0];
    for (int i = 1; i < 3; ++i) {
        D3DXVec3Minimize(&lo, &lo, &f.avCorners[i]);
        D3DXVec3Maximize(&hi, &hi, &f.avCorners[i]);
    }
    return lo.x <= mx.x && hi.x >= mn.x && lo.y <= mx.y && hi.y >= mn.y && lo.z <= mx.z && hi.z >= mn.z;
}

// Tests the vertices of one leaf (taken through toFaces) against the faces of
// another; appends hits with the mark. Only vertices inside the face leaf's
// face box are candidates, which usually leaves none or a few.
bool TestLeaf(const std::vector<CDX9KelCollisionModel::VERTEX>& verts, const D3DXMATRIX& toFaces,
              const CDX9KelCollisionModel::NODE& faceLeaf, float mark, std::vector<D3DXVECTOR4>* pts) {
    const auto& faces = faceLeaf.stdvFaces;
    if (verts.empty() || faces.empty()) return false;
    const D3DXVECTOR3& bmin = faceLeaf.vFaceMin;
    const D3DXVECTOR3& bmax = faceLeaf.vFaceMax;
    // The thread_local scratch buffer is reused across calls, so each leaf test avoids a fresh
    // allocation and threads never share it.
    thread_local std::vector<D3DXVECTOR3> moved;
    moved.clear();
    for (const auto& v : verts) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &v.vPosition, &toFaces);
        // First filter: the vertex must lie in the leaf's face box, which Build grew by reach, so
        // a vertex within touch distance of any face in the leaf passes.
        if (p.x < bmin.x || p.x > bmax.x || p.y < bmin.y || p.y > bmax.y || p.z < bmin.z || p.z > bmax.z) continue;
        moved.push_back(p);
    }
    if (moved.empty()) return false;
    // reach = sqrt(0.01) = 0.1, the touch distance itself.
    const float reach = std::sqrt(kTouchSquared);
    bool found = false;
    for (const auto& f : faces) {
        D3DXVECTOR3 lo = f.avCorners[0], hi = f.avCorners[0];
        for (int i = 1; i < 3; ++i) {
            D3DXVec3Minimize(&lo, &lo, &f.avCorners[i]);
            D3DXVec3Maximize(&hi, &hi, &f.avCorners[i]);
        }
        // Each face's bounds are grown by reach, so a vertex 0.05 above a flat face still passes
        // this box.
        lo -= D3DXVECTOR3(reach, reach, reach);
        hi += D3DXVECTOR3(reach, reach, reach);
        D3DXVECTOR3 n;
        bool planeMade = false;
        float d0 = 0.0f;
        for (const D3DXVECTOR3& p : moved) {
            if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) continue;
            // The plane is built only when some vertex survives the face's box. The normal is
            // normalised here because a stored normal has the length sin(angle) between its edges.
            if (!planeMade) {
                D3DXVec3Normalize(&n, &f.vNormal);
                d0 = D3DXVec3Dot(&n, &f.avCorners[0]);
                planeMade = true;
            }
            const float dist = D3DXVec3Dot(&n, &p) - d0;
            // The signed distance is squared: 0.08 gives 0.0064 and is kept, while 0.2 gives 0.04
            // and is dropped.
            if (dist * dist > kTouchSquared) continue;
            // A ray along the normal from the vertex confirms that it lies over the triangle, not
            // just near its plane.
            if (!IsRayIntersectingTriangle(&p, &n, &f.avCorners[0], &f.avCorners[1], &f.avCorners[2])) continue;
            // The w component carries the mark so the caller knows which frame the point is in.
            // The loop keeps going after a hit, so every touching vertex is recorded.
            if (pts) pts->push_back(D3DXVECTOR4(p.x, p.y, p.z, mark));
            found = true;
        }
    }
    return found;
}

} // namespace

// The reader stays null until set; while it is null, CreateFromModel always fails.
CollisionMeshReader CDX9KelCollisionModel::s_pfnMeshReader = nullptr;

bool CDX9KelCollisionModel::CreateFromModel(const CDX9KelSceneUnit* pSource) {
    Release();
    if (!pSource || !s_pfnMeshReader) return false;
    CDX9KelCollisionMesh mesh;
    if (!s_pfnMeshReader(pSource, &mesh)) return false;
    // At least one vertex and one whole triangle are required. Indices past the last multiple of 3
    // are dropped by the division.
    if (mesh.stdvPositions.empty() || mesh.stdvIndices.size() < 3) return false;
    bool ok = false;
    // The counts are checked here, before they are narrowed to unsigned for CreateFromTriangles.
    if (mesh.stdvPositions.size() > kMaxElements) RefuseForSize(kMaxElements, "vertices");
    else if (mesh.stdvIndices.size() / 3 > kMaxElements) RefuseForSize(kMaxElements, "faces");
    else
        ok = CreateFromTriangles(mesh.stdvPositions.data(), nullptr,
                                 static_cast<unsigned>(mesh.stdvPositions.size()), mesh.stdvIndices.data(),
                                 static_cast<unsigned>(mesh.stdvIndices.size() / 3), &pSource->m_mLocal);
    // The ship's own line says that it failed; this one says which file and why.
    if (!m_strLimitRefusal.empty())
        g_Log.Write(LOG_WARNING, "%s%s%s%s\n", "CDX9KelCollisionModel::CreateFromModel : ",
                    mesh.strFile.empty() ? "collision mesh" : mesh.strFile.c_str(), ": ", m_strLimitRefusal.c_str());
    return ok;
}

void CDX9KelCollisionModel::RefuseForSize(std::size_t limit, const char* what) {
    // For example, (64, "faces") yields "more than 64 faces". Release clears the text, so it must
    // be read before the next build.
    m_strLimitRefusal = "more than " + std::to_string(limit) + " " + what;
}

bool CDX9KelCollisionModel::CreateFromMesh(ID3DXMesh* pMesh, const D3DXMATRIX* pLocal) {
    Release();
    if (!pMesh) return false;
    ID3DXMesh* clone = nullptr;
    // The clone keeps 32-bit indices only when the source had them, and sits in system memory so
    // its buffers can be locked and read.
    const DWORD options = D3DXMESH_SYSTEMMEM | (pMesh->GetOptions() & D3DXMESH_32BIT);
    if (FAILED(pMesh->CloneMeshFVF(options, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, &clone)) || !clone) return false;
    const DWORD vertexCount = clone->GetNumVertices();
    const DWORD faceCount = clone->GetNumFaces();
    const bool wide = (clone->GetOptions() & D3DXMESH_32BIT) != 0;
    // 24 bytes is six floats, position then normal, which is the layout the copy loop reads.
    bool ok = vertexCount > 0 && faceCount > 0 && vertexCount <= kMaxElements && faceCount <= kMaxElements &&
              clone->GetNumBytesPerVertex() == 24;
    void* vb = nullptr;
    void* ib = nullptr;
    // The locks are attempted only when the checks pass. Each buffer is unlocked only if it was
    // locked, and the clone is released on every path after cloning.
    if (ok && FAILED(clone->LockVertexBuffer(0, &vb))) vb = nullptr;
    if (ok && FAILED(clone->LockIndexBuffer(0, &ib))) ib = nullptr;
    ok = ok && vb && ib;
    if (ok) {
        std::vector<D3DXVECTOR3> positions(vertexCount), normals(vertexCount);
        const float* v = static_cast<const float*>(vb);
        for (DWORD i = 0; i < vertexCount; ++i) {
            positions[i] = D3DXVECTOR3(v[6 * i], v[6 * i + 1], v[6 * i + 2]);
            normals[i] = D3DXVECTOR3(v[6 * i + 3], v[6 * i + 4], v[6 * i + 5]);
        }
        std::vector<unsigned> indices(3 * static_cast<std::size_t>(faceCount));
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = wide ? static_cast<const DWORD*>(ib)[i] : static_cast<const WORD*>(ib)[i];
        ok = CreateFromTriangles(positions.data(), normals.data(), vertexCount, indices.data(), faceCount, pLocal);
    }
    if (vb) clone->UnlockVertexBuffer();
    if (ib) clone->UnlockIndexBuffer();
    clone->Release();
    return ok;
}

CDX9KelCollisionModel::NODE::~NODE() {
    // Deleting a node deletes its whole subtree recursively.
    for (NODE*& c : apChildren) {
        delete c;
        c = nullptr;
    }
}

bool CDX9KelCollisionModel::NODE::IsLeaf() const {
    for (const NODE* c : apChildren)
        if (c) return false;
    return true;
}

void CDX9KelCollisionModel::Release() {
    delete m_pRoot;
    m_pRoot = nullptr;
    m_stdvVertices.clear();
    // shrink_to_fit returns the memory, not only the size, so an emptied model holds no vertex or
    // face storage.
    m_stdvVertices.shrink_to_fit();
    m_stdvFaces.clear();
    m_stdvFaces.shrink_to_fit();
    m_stdvOutline.clear();
    m_strLimitRefusal.clear();
    m_uLeafCount = 0;
    m_fCellSize = 0.0f;
    m_vMin = m_vMax = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_fWidth = m_fHeight = m_fLength = 0.0f;
}

bool CDX9KelCollisionModel::CreateFromTriangles(const D3DXVECTOR3* pPositions, const D3DXVECTOR3* pNormals,
                                                unsigned vertexCount, const unsigned* pIndices, unsigned faceCount,
                                                const D3DXMATRIX* pLocal, const Limits& limits) {
    Release();
    if (!pPositions || !pIndices || vertexCount == 0 || faceCount == 0) return false;
    if (vertexCount > kMaxElements || faceCount > kMaxElements) {
        RefuseForSize(kMaxElements, vertexCount > kMaxElements ? "vertices" : "faces");
        return false;
    }
    // Every face lies in the box and so in at least one leaf.
    if (faceCount > limits.faceCopies) {
        RefuseForSize(limits.faceCopies, "face copies");
        return false;
    }
    D3DXMATRIX local;
    if (pLocal) local = *pLocal;
    else D3DXMatrixIdentity(&local);

    m_stdvVertices.resize(vertexCount);
    for (unsigned i = 0; i < vertexCount; ++i) {
        D3DXVECTOR3 p;
        // Positions move into model space through `local`, while normals are copied unchanged.
        D3DXVec3TransformCoord(&p, &pPositions[i], &local);
        if (!IsFiniteVec(p)) {
            // A single non-finite vertex empties the whole model.
            Release();
            return false;
        }
        m_stdvVertices[i].vPosition = p;
        m_stdvVertices[i].vNormal = pNormals ? pNormals[i] : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    m_stdvFaces.resize(faceCount);
    for (unsigned f = 0; f < faceCount; ++f) {
        FACE& face = m_stdvFaces[f];
        for (int c = 0; c < 3; ++c) {
            const unsigned idx = pIndices[3 * static_cast<std::size_t>(f) + c];
            if (idx >= vertexCount) {
                // An index out of range empties the model, discarding the faces already made.
                Release();
                return false;
            }
            face.avCorners[c] = m_stdvVertices[idx].vPosition;
        }
        const D3DXVECTOR3 mid = (face.avCorners[1] + face.avCorners[2]) * 0.5f;
        // The centre is two-thirds of the way from corner 0 toward the midpoint of the opposite
        // edge. For corners (0,0,0), (3,0,0) and (0,3,0) the midpoint is (1.5,1.5,0) and the
        // centre is about (0.9999,0.9999,0).
        face.vCentre = face.avCorners[0] + (mid - face.avCorners[0]) * 0.6666f;
        D3DXVECTOR3 e1 = face.avCorners[1] - face.avCorners[0], e2 = face.avCorners[2] - face.avCorners[0];
        D3DXVec3Normalize(&e1, &e1);
        D3DXVec3Normalize(&e2, &e2);
        // The normal's direction follows the winding 0→1→2, and its length is the sine of the
        // angle between the unit edges.
        D3DXVec3Cross(&face.vNormal, &e1, &e2);
    }

    m_vMin = D3DXVECTOR3(kBoxStart, kBoxStart, kBoxStart);
    m_vMax = D3DXVECTOR3(-kBoxStart, -kBoxStart, -kBoxStart);
    for (const VERTEX& v : m_stdvVertices) {
        D3DXVec3Minimize(&m_vMin, &m_vMin, &v.vPosition);
        D3DXVec3Maximize(&m_vMax, &m_vMax, &v.vPosition);
    }
    m_fWidth = m_vMax.x - m_vMin.x;
    m_fHeight = m_vMax.y - m_vMin.y;
    m_fLength = m_vMax.z - m_vMin.z;
    BuildOutline();

    // Twice the smallest extent, but never so small that a flat mesh is split
    // without end; a mesh with no extent at all is a single leaf.
    const float smallest = std::min({m_fWidth, m_fHeight, m_fLength});
    const float largest = std::max({m_fWidth, m_fHeight, m_fLength});
    // Worked example: extents 100×2×50 give max(4, 1.5625) = 4, and a flat 100×0×50 gives 1.5625.
    // All-zero extents give 0, so no axis is ever split.
    m_fCellSize = std::max(2.0f * smallest, largest / 64.0f);
    std::vector<unsigned> faces, vertices;
    // The root starts with every face and vertex that meets the full box.
    for (unsigned f = 0; f < faceCount; ++f)
        if (FaceMeetsBox(m_stdvFaces[f], m_vMin, m_vMax)) faces.push_back(f);
    for (unsigned v = 0; v < vertexCount; ++v)
        if (IsPointInBox(&m_stdvVertices[v].vPosition, &m_vMin, &m_vMax)) vertices.push_back(v);
    m_pRoot = new NODE;
    std::size_t faceCopies = 0, vertexFacePairs = 0;
    if (!Build(m_pRoot, m_vMin, m_vMax, 0, faces, vertices, limits, &faceCopies, &vertexFacePairs)) {
        // The refusal is moved aside because Release clears it, then restored so the caller can
        // still read it.
        const std::string why = std::move(m_strLimitRefusal);
        Release();
        m_strLimitRefusal = why;
        return false;
    }
    return true;
}

void CDX9KelCollisionModel::BuildOutline() {
    // The convex hull of the vertices' x, z (monotone chain).
    std::vector<D3DXVECTOR2> pts;
    pts.reserve(m_stdvVertices.size());
    // Only the x and z coordinates are kept. They are sorted by x then z, and exact duplicates are
    // removed so the chain does not repeat points.
    for (const VERTEX& v : m_stdvVertices) pts.emplace_back(v.vPosition.x, v.vPosition.z);
    std::sort(pts.begin(), pts.end(), [](const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    m_stdvOutline.clear();
    // With fewer than 3 distinct points, the outline is just those points.
    if (pts.size() < 3) {
        m_stdvOutline = pts;
        return;
    }
    const auto cross = [](const D3DXVECTOR2& o, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<D3DXVECTOR2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // This pass builds the upper hull, starting at the second-to-last point. `lower` stops it from
    // popping into the lower hull.
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // The chain ends on its first point again, so that repeat is removed. Worked example: the
    // corners of a unit square plus (0.5,0.5) yield only the four corners.
    hull.resize(k - 1);
    m_stdvOutline = std::move(hull);
}

bool CDX9KelCollisionModel::Build(NODE* node, const D3DXVECTOR3& vMin, const D3DXVECTOR3& vMax, int depth,
                                  const std::vector<unsigned>& faces, const std::vector<unsigned>& vertices,
                                  const Limits& limits, std::size_t* pFaceCopies, std::size_t* pVertexFacePairs) {
    node->vCentre = vMin + (vMax - vMin) * 0.5f;
    // The radius is the half-diagonal, so the node's sphere encloses its box.
    node->fRadius = GetDistance(&node->vCentre, &vMax);
    node->vMin = vMin;
    node->vMax = vMax;

    // Octants by (x, y, z) halves, 0 = lower, 1 = upper.
    static const int kOctants[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                       {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    bool anyChild = false;
    if (depth < kMaxDepth) {
        const float* lo = vMin;
        const float* hi = vMax;
        for (int o = 0; o < 8; ++o) {
            float cmin[3], cmax[3];
            bool exists = true;
            for (int a = 0; a < 3; ++a) {
                const float ext = hi[a] - lo[a];
                cmin[a] = lo[a];
                cmax[a] = hi[a];
                // An axis longer than the cell size is halved. A shorter axis keeps its whole
                // extent, and only the lower-half octants exist along it. With a cell of 4, an
                // extent of 10 splits to 5, then 2.5, and stops there.
                if (ext > m_fCellSize) {
                    if (kOctants[o][a] == 0) cmax[a] -= ext * 0.5f;
                    else cmin[a] += ext * 0.5f;
                } else if (kOctants[o][a] == 1) {
                    exists = false;
                }
            }
            if (!exists) continue;
            const D3DXVECTOR3 bmin(cmin), bmax(cmax);
            // When no axis splits, only octant 0 survives, with the parent's own box. It is
            // skipped, so the node becomes a leaf, as it also does at kMaxDepth.
            if (bmin == vMin && bmax == vMax) continue;
            // A child's box lies in its parent's, so what meets the child's
            // box is among what meets the parent's: each child looks only at
            // those, in the same order.
            std::vector<unsigned> childFaces, childVertices;
            for (unsigned f : faces)
                if (FaceMeetsBox(m_stdvFaces[f], bmin, bmax)) childFaces.push_back(f);
            for (unsigned v : vertices)
                if (IsPointInBox(&m_stdvVertices[v].vPosition, &bmin, &bmax)) childVertices.push_back(v);
            node->apChildren[o] = new NODE;
            anyChild = true;
            // A child's refusal aborts the whole build at once; CreateFromTriangles then releases
            // the partial tree.
            if (!Build(node->apChildren[o], bmin, bmax, depth + 1, childFaces, childVertices, limits, pFaceCopies,
                       pVertexFacePairs))
                return false;
        }
    }
    if (anyChild) return true;

    if (++m_uLeafCount > limits.uLeaves) {
        RefuseForSize(limits.uLeaves, "octree leaves");
        return false;
    }
    // The leaf holds every vertex inside its box (bounds included) and every
    // face its box meets, so a large face that crosses a leaf without a
    // corner in it is still found there. A leaf pair in contact costs one
    // leaf's vertices times the other's faces: past the limits in one leaf
    // the mesh is refused. Faces that meet many leaves are copied into
    // each: past the limit in all the mesh is refused.
    if (faces.size() > limits.leafFaces) {
        RefuseForSize(limits.leafFaces, "faces in an octree leaf");
        return false;
    }
    if (vertices.size() > limits.leafVertices) {
        RefuseForSize(limits.leafVertices, "vertices in an octree leaf");
        return false;
    }
    *pFaceCopies += faces.size();
    if (*pFaceCopies > limits.faceCopies) {
        RefuseForSize(limits.faceCopies, "face copies");
        return false;
    }
    // A leaf holds at most kMaxElements vertices and faces, so their
    // product fits.
    *pVertexFacePairs += vertices.size() * faces.size();
    if (*pVertexFacePairs > limits.vertexFacePairs) {
        RefuseForSize(limits.vertexFacePairs, "vertex-face pairs in its octree leaves");
        return false;
    }
    node->stdvVertices.reserve(vertices.size());
    // The leaf keeps copies of its vertices and faces, not indices, so TestLeaf reads them without
    // going back to the model.
    for (unsigned v : vertices) node->stdvVertices.push_back(m_stdvVertices[v]);
    const float reach = std::sqrt(kTouchSquared);
    node->vFaceMin = D3DXVECTOR3(kBoxStart, kBoxStart, kBoxStart);
    node->vFaceMax = D3DXVECTOR3(-kBoxStart, -kBoxStart, -kBoxStart);
    node->stdvFaces.reserve(faces.size());
    for (unsigned i : faces) {
        const FACE& f = m_stdvFaces[i];
        node->stdvFaces.push_back(f);
        for (const D3DXVECTOR3& c : f.avCorners) {
            D3DXVec3Minimize(&node->vFaceMin, &node->vFaceMin, &c);
            D3DXVec3Maximize(&node->vFaceMax, &node->vFaceMax, &c);
        }
    }
    // The face box is grown by reach so that TestLeaf's first filter keeps vertices lying just
    // outside the faces.
    node->vFaceMin -= D3DXVECTOR3(reach, reach, reach);
    node->vFaceMax += D3DXVECTOR3(reach, reach, reach);
    return true;
}

void CDX9KelCollisionModel::Walk(const NODE* a, const CDX9KelCollisionModel& other, const NODE* b,
                                 const D3DXMATRIX& otherToThis, const D3DXMATRIX& thisToOther,
                                 std::vector<D3DXVECTOR4>* pPoints, bool* pFound) const {
    D3DXVECTOR3 bCentre;
    // b's centre moves into this model's frame while its radius is used as stored, and the pair is
    // pruned when that sphere misses a's box.
    D3DXVec3TransformCoord(&bCentre, &b->vCentre, &otherToThis);
    if (!IsSphereIntersectingBox(&bCentre, &a->vMin, &a->vMax, b->fRadius)) return;
    // a descends to its leaves before b does, so each leaf of a meets each leaf of b that survives
    // pruning.
    if (!a->IsLeaf()) {
        for (const NODE* c : a->apChildren)
            if (c) Walk(c, other, b, otherToThis, thisToOther, pPoints, pFound);
        return;
    }
    if (!b->IsLeaf()) {
        for (const NODE* c : b->apChildren)
            if (c) Walk(a, other, c, otherToThis, thisToOther, pPoints, pFound);
        return;
    }
    // b's vertices are tested against a's faces first, giving points in this model's frame with
    // mark 0. A hit skips the reverse test.
    if (TestLeaf(b->stdvVertices, otherToThis, *a, 0.0f, pPoints)) {
        *pFound = true;
        return;
    }
    // The reverse test puts a's vertices in the other model's frame and marks its points with
    // kOtherFrameMark.
    if (TestLeaf(a->stdvVertices, thisToOther, *b, kOtherFrameMark, pPoints)) *pFound = true;
}

bool CDX9KelCollisionModel::Intersect(const CDX9KelCollisionModel& other, const D3DXMATRIX& otherToThis,
                                      const D3DXMATRIX& thisToOther, std::vector<D3DXVECTOR4>* pPoints) const {
    // Both models must be built. Points are appended to pPoints without clearing it, and the
    // result is true when any contact was found.
    if (!m_pRoot || !other.m_pRoot) return false;
    bool found = false;
    Walk(m_pRoot, other, other.m_pRoot, otherToThis, thisToOther, pPoints, &found);
    return found;
}

} // namespace Vorna3D

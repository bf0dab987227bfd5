/*
 * Divides an axis-aligned box into a tree of halved boxes and files scene objects in every leaf
 * their bounding spheres touch. Each leaf keeps an object list with reusable entries, and the tree
 * keeps a table of filed objects with reusable slots. CreateEmptySceneTree must run first: it
 * checks the box, counts leaves with CountLeaves, builds nodes with BuildNode and can turn the
 * leaf boxes into line buffers. Adding, moving and removing objects share the found-leaf list
 * filled by the sphere query, and each object keeps its own (leaf, entry) pairs so it can be taken
 * out again. The frustum query walks the same tree into the found-object list.
 */
#include "engine3/core/scene/CDXSceneTree.h"

#include <cmath>
#include <cstring>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/scene/Geometry.h"
#include "platform/gfx/d3d9.h"
#include "platform/os/MessageBox.h"

namespace Vorna3D {

namespace {

// Starting sizes reserved for each leaf's two lists, the object table and the two query lists;
// each list still grows past them when needed.
constexpr std::size_t kLeafCapacity = 10;
constexpr std::size_t kTableCapacity = 200;
constexpr std::size_t kFoundLeafCapacity = 2000;
constexpr std::size_t kFoundObjectCapacity = 200;
// Bounds on the build, so that a tiny node size cannot split without end.
constexpr int kMaxDepth = 16;
// A tree of L leaves has fewer than 2 L nodes (each level at least doubles).
constexpr std::uint64_t kMaxNodes = 2 * CDXSceneTree::kMaxLeaves;

// Which half each child position takes on x, y and z (0 lower, 1 upper).
constexpr int kHalves[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                               {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

// The twelve edges of a box by corner number (order of m_vCorners).
constexpr DWORD kEdges[12][2] = {{0, 2}, {2, 4}, {4, 6}, {6, 0}, {1, 3}, {3, 5},
                                 {5, 7}, {7, 1}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};

// Position and colour of one line end, laid out as the D3DFVF_XYZ | D3DFVF_DIFFUSE format that
// CreateTreeBuffers and Render declare.
struct LineVertex {
    float x, y, z;
    DWORD colour;
};
// Render passes sizeof(LineVertex) as the stream stride, so the struct must stay three floats and
// one DWORD with no padding.
static_assert(sizeof(LineVertex) == 16);

// Axis 0 is x, 1 is y and any other value z; the second overload returns a reference so BuildNode
// can move one face of a child box.
float Axis(const D3DXVECTOR3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float& Axis(D3DXVECTOR3& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// Appends each leaf under pNode whose box meets the sphere when pCentre is given, or else the box
// pMin–pMax; a subtree whose box misses is skipped whole.
void CollectLeafs(CDXSceneTreeNode* pNode, std::vector<CDXSceneTreeNode*>& out, const D3DXVECTOR3* pCentre,
                  float fRadius, const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax)
{
    // Absent child positions are null, so the recursion simply returns for them.
    if (!pNode) return;
    const bool meets = pCentre ? IsSphereIntersectingBox(pCentre, &pNode->m_vMin, &pNode->m_vMax, fRadius)
                               : IsBoxIntersectingBox(pMin, pMax, &pNode->m_vMin, &pNode->m_vMax);
    if (!meets) return;
    if (pNode->IsLeaf()) {
        out.push_back(pNode);
        return;
    }
    // Children are visited in position order 0 to 7, so found leaves come out in depth-first
    // order.
    for (CDXSceneTreeNode* child : pNode->m_pChildren) CollectLeafs(child, out, pCentre, fRadius, pMin, pMax);
}

// Appends every leaf under pNode in the same depth-first order as CollectLeafs, with no shape
// test.
void CollectLeafList(CDXSceneTreeNode* pNode, std::vector<CDXSceneTreeNode*>& out)
{
    if (!pNode) return;
    if (pNode->IsLeaf()) {
        out.push_back(pNode);
        return;
    }
    for (CDXSceneTreeNode* child : pNode->m_pChildren) CollectLeafList(child, out);
}

} // namespace

// ---------------------------------------------------------------- node

CDXSceneTreeNode::CDXSceneTreeNode()
{
    m_vObjects.reserve(kLeafCapacity);
    m_vFreeEntries.reserve(kLeafCapacity);
}

CDXSceneTreeNode::~CDXSceneTreeNode()
{
    // The children's destructors recurse, so deleting the root frees the whole subtree; null
    // positions are harmless to delete.
    for (CDXSceneTreeNode* child : m_pChildren) delete child;
}

DWORD CDXSceneTreeNode::AddSceneObject(CDX9KelSceneObject* pObject)
{
    // Freed entries come back last freed first; one is reused only if still in range and empty,
    // otherwise a message box warns, the stale entry is dropped and the object is appended
    // instead.
    if (!m_vFreeEntries.empty()) {
        const DWORD entry = m_vFreeEntries.back();
        m_vFreeEntries.pop_back();
        if (entry < m_vObjects.size() && m_vObjects[entry] == nullptr) {
            m_vObjects[entry] = pObject;
            return entry;
        }
        MessageBoxA(nullptr, "CDXSceneTreeNode::AddSceneObject() fatal error", nullptr, MB_ICONEXCLAMATION);
    }
    m_vObjects.push_back(pObject);
    // The index stays valid for this object until RemoveEntry frees it, since entries are nulled
    // rather than erased.
    return static_cast<DWORD>(m_vObjects.size() - 1);
}

void CDXSceneTreeNode::RemoveEntry(DWORD entry)
{
    // An out-of-range or already empty entry is ignored, so no entry is put on the free list
    // twice.
    if (entry >= m_vObjects.size() || m_vObjects[entry] == nullptr) return;
    m_vObjects[entry] = nullptr;
    m_vFreeEntries.push_back(entry);
}

// ---------------------------------------------------------------- tree

CDXSceneTree::CDXSceneTree()
{
    D3DXMatrixIdentity(&m_mWorld);
    m_vObjects.reserve(kTableCapacity);
    m_vFreeSlots.reserve(kTableCapacity);
    m_vFoundLeafs.reserve(kFoundLeafCapacity);
    m_vFoundObjects.reserve(kFoundObjectCapacity);
}

CDXSceneTree::~CDXSceneTree()
{
    // Filed objects are not deleted here; only Release deletes the owned ones.
    ReleaseBuffers();
    delete m_pRoot;
}

bool CDXSceneTree::CreateEmptySceneTree(const char* szName, float fNodeSize, const D3DXVECTOR3* pMin,
                                        const D3DXVECTOR3* pMax, bool bMakeBuffers, IDirect3DDevice9* pDevice)
{
    // The first two messages are stored with a Cyrillic first letter (cp1251).
    if (!szName || !*szName) {
        g_Log.Write(3, "%s", "\xD1" "DXSceneTree : CreateEmptySceneTree : not tree name\n");
        return false;
    }
    if (!pMin || !pMax) {
        g_Log.Write(3, "%s", "\xD1" "DXSceneTree : CreateEmptySceneTree : pMin == NULL || pMax == NULL \n");
        return false;
    }
    // Any axis of pMin above pMax (or not a number) is refused.
    if (!(pMin->x <= pMax->x) || !(pMin->y <= pMax->y) || !(pMin->z <= pMax->z)) {
        g_Log.Write(3, "%s", "CDXSceneTree : CreateEmptySceneTree : pMin > pMax \n");
        return false;
    }
    // The negated test also refuses a NaN node size; 0 is allowed and splits every axis with any
    // extent, within the leaf cap.
    if (!(fNodeSize >= 0.0f)) {
        g_Log.Write(3, "%s", "CDXSceneTree : CreateEmptySceneTree : fNodeSize < 0 \n");
        return false;
    }
    // Counting first refuses an oversized box before any node is allocated; a count of 0 means a
    // non-finite edge or node size.
    const std::uint64_t leaves = CountLeaves(*pMax - *pMin, fNodeSize);
    if (leaves == 0 || leaves > kMaxLeaves) {
        g_Log.Write(3, "CDXSceneTree : CreateEmptySceneTree : box too large for the node size : leaves > %llu \n",
                    static_cast<unsigned long long>(kMaxLeaves));
        return false;
    }
    m_strName = szName;
    m_fNodeSize = fNodeSize;
    // Any previous tree is deleted with all its nodes, and the counters restart with the root as
    // the only node.
    delete m_pRoot;
    m_pRoot = new CDXSceneTreeNode();
    m_dwEmptyPositions = 0;
    m_dwLeafCount = 0;
    m_dwNodeCount = 1;
    if (!BuildNode(m_pRoot, *pMin, *pMax, 0)) {
        // Rounding split one level more than counted and the leaves passed
        // the cap: refused all the same, never built with holes.
        g_Log.Write(3, "CDXSceneTree : CreateEmptySceneTree : box too large for the node size : leaves > %llu \n",
                    static_cast<unsigned long long>(kMaxLeaves));
        delete m_pRoot;
        m_pRoot = nullptr;
        m_strName.clear();
        m_dwLeafCount = 0;
        return false;
    }
    if (bMakeBuffers && pDevice) m_bBuffersReady = CreateTreeBuffers(pDevice);
    m_bCreated = true;
    return true;
}

std::uint64_t CDXSceneTree::CountLeaves(const D3DXVECTOR3& edges, float fNodeSize)
{
    if (!std::isfinite(edges.x) || !std::isfinite(edges.y) || !std::isfinite(edges.z) || !std::isfinite(fNodeSize))
        return 0;
    float e[3] = {edges.x, edges.y, edges.z};
    // Example: edges (400, 100, 400) at node size 50: level one halves all three (8 leaves, edges
    // 200, 50, 200), level two halves x and z (32), level three again (128, edges 50, 50, 50),
    // level four splits nothing, so 128 is returned, as BuildNode builds.
    std::uint64_t leaves = 1;
    // Counted as far as the box needs to reach the node size, past the
    // build's depth bound: a box the bound would leave with leaves larger
    // than the node size (a border no map needs) counts above the cap and
    // is refused. Every level with a split doubles the count, so this ends.
    for (;;) {
        bool any = false;
        // Each level halves every edge still longer than the node size.
        for (float& a : e)
            if (a > fNodeSize) {
                a *= 0.5f;
                leaves *= 2;
                any = true;
            }
        // The loop ends once a level splits nothing or the count has passed the cap; a returned
        // count above kMaxLeaves is refused by the caller.
        if (!any || leaves > kMaxLeaves) break;
    }
    return leaves;
}

// Halves an axis only while its extent exceeds m_fNodeSize and depth is below kMaxDepth; each
// child position takes the lower or upper half of split axes and cannot exist if it needs the
// upper half of an unsplit axis.
bool CDXSceneTree::BuildNode(CDXSceneTreeNode* pNode, const D3DXVECTOR3& min, const D3DXVECTOR3& max, int depth)
{
    pNode->m_vMin = min;
    pNode->m_vMax = max;
    const D3DXVECTOR3 corners[8] = {{min.x, max.y, min.z}, {min.x, min.y, min.z}, {max.x, max.y, min.z},
                                    {max.x, min.y, min.z}, {max.x, max.y, max.z}, {max.x, min.y, max.z},
                                    {min.x, max.y, max.z}, {min.x, min.y, max.z}};
    // The corner order is what kEdges numbers for the line buffers and what IsBoxInFrustum
    // receives.
    std::memcpy(pNode->m_vCorners, corners, sizeof corners);
    const D3DXVECTOR3 half = (max - min) * 0.5f;
    const bool mayGrow = depth < kMaxDepth;
    bool split[3];
    for (int a = 0; a < 3; ++a) split[a] = mayGrow && Axis(max, a) - Axis(min, a) > m_fNodeSize;

    for (int pos = 0; pos < 8; ++pos) {
        D3DXVECTOR3 cmin = min, cmax = max;
        bool exists = true;
        for (int a = 0; a < 3; ++a) {
            if (kHalves[pos][a] == 0) {
                if (split[a]) Axis(cmax, a) -= Axis(half, a);
            } else if (split[a]) {
                Axis(cmin, a) += Axis(half, a);
            } else {
                exists = false;
            }
        }
        // Example: x and z split, y not: positions 0 to 3 become the four x–z quarters and
        // position 4 needs the upper y half, so four children. Position 0 fails only when no axis
        // splits, which leaves m_pChildren[0] null, the test IsLeaf uses.
        if (!exists || (cmin == min && cmax == max)) {
            ++m_dwEmptyPositions;
            if (pos == 0) {
                // Nothing splits: this node is a leaf. Leaves are counted as
                // they are built, so a box whose halves round just above the
                // node size, and split once more than the count before the
                // build expects, stops at the cap all the same.
                if (m_dwLeafCount >= kMaxLeaves) return false;
                ++m_dwLeafCount;
                return true;
            }
            // Positions 4 to 7 all take the upper y half, so once position 4 is absent none of the
            // rest exists.
            if (pos == 4) return true; // the vertical axis is not split
            continue;
        }
        // The node cap stops creation, and a false result unwinds to CreateEmptySceneTree, which
        // deletes the partly built tree.
        if (m_dwNodeCount >= kMaxNodes) return false;
        pNode->m_pChildren[pos] = new CDXSceneTreeNode();
        ++m_dwNodeCount;
        if (!BuildNode(pNode->m_pChildren[pos], cmin, cmax, depth + 1)) return false;
    }
    return true;
}

void CDXSceneTree::ReleaseBuffers()
{
    if (m_pVB) m_pVB->Release();
    if (m_pIB) m_pIB->Release();
    // Pointers and the ready flag are cleared so a later call releases nothing twice and Render
    // draws nothing.
    m_pVB = nullptr;
    m_pIB = nullptr;
    m_bBuffersReady = false;
}

bool CDXSceneTree::CreateTreeBuffers(IDirect3DDevice9* pDevice)
{
    if (!pDevice || !m_pRoot) return false;
    ReleaseBuffers();
    std::vector<CDXSceneTreeNode*> leafs;
    CollectLeafList(m_pRoot, leafs);
    std::vector<LineVertex> vertices;
    std::vector<DWORD> indices;
    // Each leaf gives 8 vertices and 24 indices (its 12 edges as index pairs): 128 leaves make
    // 1024 vertices (16384 bytes) and 3072 32-bit indices (12288 bytes).
    vertices.reserve(leafs.size() * 8);
    indices.reserve(leafs.size() * 24);
    for (const CDXSceneTreeNode* leaf : leafs) {
        // base shifts the corner numbers of kEdges onto this leaf's own eight vertices.
        const auto base = static_cast<DWORD>(vertices.size());
        for (const D3DXVECTOR3& c : leaf->m_vCorners) vertices.push_back({c.x, c.y, c.z, m_dwLineColor});
        for (const auto& e : kEdges) {
            indices.push_back(base + e[0]);
            indices.push_back(base + e[1]);
        }
    }
    const UINT vbBytes = static_cast<UINT>(vertices.size() * sizeof(LineVertex));
    const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(DWORD));
    // If either creation fails, whatever was made is released, so both buffers exist or neither
    // does.
    if (FAILED(pDevice->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                                           &m_pVB, nullptr)) ||
        FAILED(pDevice->CreateIndexBuffer(ibBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, &m_pIB,
                                          nullptr))) {
        ReleaseBuffers();
        return false;
    }
    void* data = nullptr;
    if (FAILED(m_pVB->Lock(0, vbBytes, &data, 0)) || !data) {
        g_Log.Write(3, "%s", "CDXSceneTree::CreateTreeBuffers : memcpy_s \n");
        ReleaseBuffers();
        return false;
    }
    std::memcpy(data, vertices.data(), vbBytes);
    m_pVB->Unlock();
    data = nullptr;
    if (FAILED(m_pIB->Lock(0, ibBytes, &data, 0)) || !data) {
        g_Log.Write(3, "%s", "CDXSceneTree::CreateTreeBuffers : memcpy_s \n");
        ReleaseBuffers();
        return false;
    }
    std::memcpy(data, indices.data(), ibBytes);
    m_pIB->Unlock();
    // The counts are set only after both copies succeed; Render draws m_dwIndexCount / 2 lines
    // from them.
    m_dwVertexCount = static_cast<DWORD>(vertices.size());
    m_dwIndexCount = static_cast<DWORD>(indices.size());
    return true;
}

void CDXSceneTree::CollectLeafsInSphere(CDXSceneTreeNode* pNode, const D3DXVECTOR3* pCentre, float fRadius)
{
    // A null centre returns at once, because CollectLeafs reads a null centre as a request for the
    // box test.
    if (!pCentre) return;
    CollectLeafs(pNode, m_vFoundLeafs, pCentre, fRadius, nullptr, nullptr);
}

void CDXSceneTree::CollectLeafsInBox(CDXSceneTreeNode* pNode, const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax)
{
    if (!pMin || !pMax) return;
    CollectLeafs(pNode, m_vFoundLeafs, nullptr, 0.0f, pMin, pMax);
}

bool CDXSceneTree::FileInFoundLeafs(CDX9KelSceneObject* pObject)
{
    const std::size_t n = m_vFoundLeafs.size();
    // The entry list is rebuilt with at least eight slots, the first n filled in found-leaf order
    // and the rest left default-constructed.
    pObject->m_vLeafEntries.assign(n > 8 ? n : 8, SKelLeafEntry{});
    for (std::size_t i = 0; i < n; ++i) {
        CDXSceneTreeNode* leaf = m_vFoundLeafs[i];
        pObject->m_vLeafEntries[i] = SKelLeafEntry{leaf, leaf->AddSceneObject(pObject)};
    }
    return true;
}

bool CDXSceneTree::AddSceneObject(CDX9KelSceneObject* pObject)
{
    if (!pObject) return false;
    // An index other than -1 marks an object already filed in some tree.
    if (pObject->m_iTreeIndex != -1) {
        g_Log.Write(3, "%s", "CDXSceneTree::AddSceneObject : Object already is in a tree\n");
        return false;
    }
    m_vFoundLeafs.clear();
    const D3DXVECTOR3 centre = *pObject->GetPosition();
    CollectLeafsInSphere(m_pRoot, &centre, pObject->m_fRadius);
    // A sphere touching no leaf, such as one wholly outside the tree's box, leaves the object
    // unfiled and the table unchanged.
    if (m_vFoundLeafs.empty()) return false;
    FileInFoundLeafs(pObject);
    m_dwFaces += pObject->m_dwFaces;
    pObject->m_strTreeName = m_strName;
    // Slots freed by RemoveSceneObject are reused last freed first; m_iTreeIndex records the slot
    // so Holds and removal can find it.
    if (!m_vFreeSlots.empty()) {
        const DWORD slot = m_vFreeSlots.back();
        m_vFreeSlots.pop_back();
        m_vObjects[slot] = pObject;
        pObject->m_iTreeIndex = static_cast<int>(slot);
    } else {
        m_vObjects.push_back(pObject);
        pObject->m_iTreeIndex = static_cast<int>(m_vObjects.size() - 1);
    }
    return true;
}

bool CDXSceneTree::Holds(const CDX9KelSceneObject* pObject) const
{
    if (!pObject || pObject->m_iTreeIndex < 0) return false;
    const auto index = static_cast<std::size_t>(pObject->m_iTreeIndex);
    return index < m_vObjects.size() && m_vObjects[index] == pObject;
}

bool CDXSceneTree::RemoveSceneObject(CDX9KelSceneObject* pObject)
{
    if (!pObject) return false;
    // The name alone is not proof: two trees may share a name, so the object
    // must also stand in this tree's table at its index.
    const int index = pObject->m_iTreeIndex;
    if (pObject->m_strTreeName != m_strName || !Holds(pObject)) {
        g_Log.Write(3, "%s", "CDXSceneTree::AddSceneObject : Object is in other tree\n");
        return false;
    }
    for (const SKelLeafEntry& e : pObject->m_vLeafEntries)
        if (e.pLeaf) e.pLeaf->RemoveEntry(e.dwEntry);
    pObject->m_vLeafEntries.clear();
    m_vObjects[static_cast<std::size_t>(index)] = nullptr;
    m_vFreeSlots.push_back(static_cast<DWORD>(index));
    // The face total is clamped at zero instead of wrapping when it is already below the object's
    // count.
    m_dwFaces -= (m_dwFaces < pObject->m_dwFaces ? m_dwFaces : pObject->m_dwFaces);
    pObject->m_iTreeIndex = -1;
    pObject->m_strTreeName.clear();
    return true;
}

bool CDXSceneTree::UpdateSceneObject(CDX9KelSceneObject* pObject)
{
    if (!Holds(pObject)) return false;
    // The loop stops at the first entry without a leaf, since FileInFoundLeafs fills entries from
    // the front.
    for (SKelLeafEntry& e : pObject->m_vLeafEntries) {
        if (!e.pLeaf) break;
        e.pLeaf->RemoveEntry(e.dwEntry);
        e.pLeaf = nullptr;
    }
    m_vFoundLeafs.clear();
    const D3DXVECTOR3 centre = *pObject->GetPosition();
    CollectLeafsInSphere(m_pRoot, &centre, pObject->m_fRadius);
    // If the moved sphere touches no leaf, the object keeps its table slot but sits in no leaf,
    // and false is returned.
    if (m_vFoundLeafs.empty()) return false;
    return FileInFoundLeafs(pObject);
}

void CDXSceneTree::UpdateMovedObjects()
{
    if (!m_bCreated) return;
    // The table scan is skipped while the marks match the last scan; m_uSeenMarks starts at all
    // ones and Release resets it there, so the next call scans unless Marks returns that same
    // value.
    const std::uint64_t marks = SceneMovedFlag::Marks();
    if (marks == m_uSeenMarks) return;
    m_uSeenMarks = marks;
    for (CDX9KelSceneObject* p : m_vObjects) {
        if (p && p->m_bMoved) {
            UpdateSceneObject(p);
            p->m_bMoved = false;
        }
    }
}

bool CDXSceneTree::CollectObjectsInFrustum(CDXSceneTreeNode* pNode, const D3DXPLANE* pFrustum)
{
    if (!pNode || !pFrustum) return false;
    // A box outside the frustum ends this branch with true; false means only a null node or
    // frustum.
    if (!IsBoxInFrustum(pFrustum, pNode->m_vCorners)) return true;
    if (!pNode->IsLeaf()) {
        for (CDXSceneTreeNode* child : pNode->m_pChildren)
            if (child) CollectObjectsInFrustum(child, pFrustum);
        return true;
    }
    ++m_dwVisitedLeafs;
    for (CDX9KelSceneObject* p : pNode->m_vObjects) {
        if (!p || !p->m_bVisible) continue;
        // Only the last appended object is compared: an object in leaves visited one after another
        // is listed once, but one met again after another object is listed and its faces counted
        // again.
        if (!m_vFoundObjects.empty() && m_vFoundObjects.back() == p) continue;
        m_vFoundObjects.push_back(p);
        m_dwVisibleFaces += p->m_dwFaces;
    }
    return true;
}

bool CDXSceneTree::CollectVisibleObjects(const D3DXPLANE* pFrustum)
{
    m_vFoundObjects.clear();
    m_dwVisitedLeafs = 0;
    m_dwVisibleFaces = 0;
    // Returns false only when there is no root or no frustum.
    return CollectObjectsInFrustum(m_pRoot, pFrustum);
}

void CDXSceneTree::Render(IDirect3DDevice9* pDevice)
{
    if (!pDevice || !m_pVB || !m_pIB || !m_bBuffersReady || !m_bCreated) return;
    pDevice->SetTransform(D3DTS_WORLD, &m_mWorld);
    pDevice->SetStreamSource(0, m_pVB, 0, sizeof(LineVertex));
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    pDevice->SetIndices(m_pIB);
    pDevice->SetTexture(0, nullptr);
    // A line list uses two indices per line, hence half the index count as the primitive count.
    pDevice->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, m_dwVertexCount, 0, m_dwIndexCount / 2);
}

void CDXSceneTree::Release()
{
    ReleaseBuffers();
    // Resetting the marks makes the next UpdateMovedObjects compare against the start value again.
    m_uSeenMarks = ~std::uint64_t{0};
    // The reference lets each table slot be nulled in place; the nodes themselves are kept, only
    // their entries for these objects are freed.
    for (CDX9KelSceneObject*& p : m_vObjects) {
        if (!p) continue;
        for (const SKelLeafEntry& e : p->m_vLeafEntries)
            if (e.pLeaf) e.pLeaf->RemoveEntry(e.dwEntry);
        p->m_vLeafEntries.clear();
        p->m_iTreeIndex = -1;
        p->m_strTreeName.clear();
        // An object the tree does not own lives on with its units (a 3D GUI
        // dialog, for one); only an object about to go lets its units go.
        if (!p->m_bNotOwned) {
            p->DetachUnits();
            delete p;
        }
        p = nullptr;
    }
    m_vObjects.clear();
    m_vFreeSlots.clear();
    m_vFoundObjects.clear();
    m_vFoundLeafs.clear();
    m_dwFaces = 0;
}

} // namespace Vorna3D

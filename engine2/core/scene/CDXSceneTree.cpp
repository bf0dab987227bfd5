/*
 * Keeps scene objects in an octree whose leaves record which objects' bounding spheres touch them,
 * and uses it for frustum culling and sphere queries. CreateEmptySceneTree checks the box, counts
 * its leaves with LeavesForBox, builds the nodes through Subdivide and can make a vertex and index
 * buffer holding a wire box per leaf. Objects are added, moved and removed through a sphere query
 * that fills m_FoundLeaves, after which the object is slotted into each found leaf. Each object
 * keeps its (leaf, slot) places so it can be taken out again. UpdateVisibility walks the nodes
 * inside the frustum and fills the visible-object and render lists for the frame. The tree must be
 * made before objects are added, and replacing a tree deletes every object it holds.
 */
#include "engine2/core/scene/CDXSceneTree.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/core/scene/Geometry.h"

#include <cmath>
#include <cstring>

namespace Vorna2 {

// Cleared by the destructor only while it still points at the tree being destroyed, so destroying
// some other tree leaves it alone.
CDXSceneTree* g_pSceneTree = nullptr;

namespace {

// Starting capacity of the found-leaves, render and visible-object lists.
constexpr size_t kListReserve = 100;

// The halves (x, y, z) of the eight children: 0 lower, 1 upper.
constexpr int kChildHalves[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

// Index 0 picks x, 1 picks y and any other value z; returning a reference lets Subdivide move one
// face of a child box.
float& Axis(D3DXVECTOR3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float AxisOf(const D3DXVECTOR3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Laid out to match kLeafBoxFVF, position then diffuse colour; the static_assert keeps the struct
// equal to the 16-byte stride given to SetStreamSource and used for the buffer sizes.
struct LeafVertex {
    float x, y, z;
    D3DCOLOR color;
};
static_assert(sizeof(LeafVertex) == 16);

// The cap is a double, hence %.0f.
void LogBoxTooLarge() {
    g_Log.Write(LOG_ERROR, "%s%.0f%s",
                "Error : CDXSceneTree : CreateEmptySceneTree : box too large for the node size : leaves > ",
                CDXSceneTree::kMaxSceneTreeLeaves, " \n");
}

// Subdivides the node while its edges are longer than the node size. Every
// unmade child adds to allLeaves; every node that stays a leaf adds to leaves,
// and the build stops (false) before leaves passes the cap: the split rounds
// in float, so a box whose corners are no exact binary fractions can split
// once more than LeavesForBox counted.
bool Subdivide(CDXSceneTreeNode* node, float nodeSize, DWORD& allLeaves, DWORD& leaves) {
    const D3DXVECTOR3 half = (node->m_vMax - node->m_vMin) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR3 lo = node->m_vMin, hi = node->m_vMax;
        bool made = true;
        for (int a = 0; a < 3; ++a) {
            const bool longer = AxisOf(node->m_vMax, a) - AxisOf(node->m_vMin, a) > nodeSize;
            // A child on the upper half of an axis too short to split is not made, since the lower
            // child already spans that whole edge.
            if (kChildHalves[i][a]) {
                if (longer) Axis(lo, a) += AxisOf(half, a);
                else made = false;
            } else if (longer) {
                Axis(hi, a) -= AxisOf(half, a);
            }
        }
        // A child with the node's own box means no axis was long enough; only child 0 reaches this
        // check that way, because any child with an upper bit on a short axis is already unmade.
        if (made && lo == node->m_vMin && hi == node->m_vMax) made = false;
        if (!made) {
            ++allLeaves;
            if (i == 0) {
                // Nothing splits: the node is a leaf.
                if (leaves >= CDXSceneTree::kMaxSceneTreeLeaves) return false;
                ++leaves;
                return true;
            }
            // Children 4 to 7 all take the upper y half, so when child 4 is unmade none of them
            // would be made. Example: a node of 0..200 by 0..50 by 0..200 at node size 100 makes
            // children 0 to 3, each 100 by 50 by 100, and stops here.
            if (i == 4) return true;
            continue;
        }
        auto* child = new CDXSceneTreeNode();
        child->m_vMin = lo;
        child->m_vMax = hi;
        node->m_pChildren[i] = child;
        // A false from any depth unwinds the whole build; the partial nodes already hang from the
        // root, which the caller deletes.
        if (!Subdivide(child, nodeSize, allLeaves, leaves)) return false;
    }
    return true;
}

} // namespace

// Deletes the whole subtree recursively; null child slots are skipped by delete.
CDXSceneTreeNode::~CDXSceneTreeNode() {
    for (CDXSceneTreeNode*& c : m_pChildren) {
        delete c;
        c = nullptr;
    }
}

// A node is a leaf exactly when Subdivide made none of its children; an inner node can still have
// null child slots.
bool CDXSceneTreeNode::IsLeaf() const {
    for (const CDXSceneTreeNode* c : m_pChildren)
        if (c) return false;
    return true;
}

// Leaf vertices are in world coordinates, so the identity world matrix draws them where the leaves
// are.
CDXSceneTree::CDXSceneTree() {
    D3DXMatrixIdentity(&m_mWorld);
    m_FoundLeaves.reserve(kListReserve);
    m_RenderList.reserve(kListReserve);
    m_VisibleObjects.reserve(kListReserve);
}

// Frees the buffers and every node, but not the scene objects, which only ClearObjects deletes.
CDXSceneTree::~CDXSceneTree() {
    if (g_pSceneTree == this) g_pSceneTree = nullptr;
    m_bTreeMade = false;
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    delete m_pRoot;
    m_pRoot = nullptr;
}

// The result is the product of the three edges' halving counts. Example at node size 100: an edge
// of 25 600 halves 8 times before reaching 100, an edge of 260 halves twice (260, 130), so 256 x 4
// x 256 = 262 144 leaves. Working in double keeps the difference of two large finite floats from
// overflowing.
double CDXSceneTree::LeavesForBox(float nodeSize, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
    double leaves = 1.0;
    for (int a = 0; a < 3; ++a) {
        const float lower = AxisOf(lo, a), upper = AxisOf(hi, a);
        if (!std::isfinite(lower) || !std::isfinite(upper)) return HUGE_VAL;
        // Each level halves the edge while it is longer than the node size.
        for (double edge = double(upper) - double(lower); edge > double(nodeSize); edge *= 0.5) {
            leaves *= 2.0;
            // Returning once past the cap keeps a node size of 0 from halving for as long as a
            // double allows; callers only compare the result with the cap.
            if (leaves > kMaxSceneTreeLeaves) return leaves;
        }
    }
    return leaves;
}

bool CDXSceneTree::CreateEmptySceneTree(float nodeSize, const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax,
                                        bool makeBuffers, IDirect3DDevice9* device) {
    if (!pMin || !pMax) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree : CreateEmptySceneTree : pMin == NULL || pMax == NULL \n");
        return false;
    }
    // A NaN passes this test because every comparison with it is false, hence the next check.
    if (nodeSize < 0.0f) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree : CreateEmptySceneTree : fNodeSize < 0 \n");
        return false;
    }
    // A node size that is no number would make one leaf of any box.
    if (nodeSize != nodeSize) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree : CreateEmptySceneTree : fNodeSize is not a number \n");
        return false;
    }
    // A box inverted on any axis is refused.
    if (pMin->x > pMax->x || pMin->y > pMax->y || pMin->z > pMax->z) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree : CreateEmptySceneTree : pMin > pMax \n");
        return false;
    }
    // Also refuses infinite or NaN corners, which the test above lets through, because
    // LeavesForBox counts them as endless.
    if (LeavesForBox(nodeSize, *pMin, *pMax) > kMaxSceneTreeLeaves) {
        LogBoxTooLarge();
        return false;
    }
    // The new tree is built beside the old one: a box refused while building
    // leaves the tree as any other refusal does.
    auto* root = new CDXSceneTreeNode();
    root->m_vMin = *pMin;
    root->m_vMax = *pMax;
    DWORD allLeaves = 0, leaves = 0;
    if (!Subdivide(root, nodeSize, allLeaves, leaves)) {
        delete root;
        LogBoxTooLarge();
        return false;
    }
    // Objects point into the old leaves through their stored places, so they are cleared and
    // deleted before those leaves go.
    if (m_pRoot) {
        ClearObjects();
        delete m_pRoot;
    }
    m_fNodeSize = nodeSize;
    m_dwAllLeaves = allLeaves;
    m_pRoot = root;
    // Without makeBuffers, m_bBuffersMade keeps its value; after a replacement ClearObjects has
    // already set it false.
    if (makeBuffers) m_bBuffersMade = CreateTreeBuffers(device);
    m_bTreeMade = true;
    return true;
}

void CDXSceneTree::CollectLeaves(CDXSceneTreeNode* node, std::vector<CDXSceneTreeNode*>& out) const {
    if (!node) return;
    if (node->IsLeaf()) {
        out.push_back(node);
        return;
    }
    for (CDXSceneTreeNode* c : node->m_pChildren) CollectLeaves(c, out);
}

bool CDXSceneTree::CreateTreeBuffers(IDirect3DDevice9* device) {
    if (!device || !m_pRoot) return false;
    std::vector<CDXSceneTreeNode*> leaves;
    CollectLeaves(m_pRoot, leaves);
    std::vector<LeafVertex> vertices;
    std::vector<DWORD> indices;
    // Twelve edges as index pairs into the 8 corners: four around the face with bit 4 clear, four
    // around the face with bit 4 set, then four joining corner c to c + 4.
    static constexpr DWORD kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    for (const CDXSceneTreeNode* leaf : leaves) {
        const DWORD base = static_cast<DWORD>(vertices.size());
        // Corner c takes the maximum on x, y and z where its bits 1, 2 and 4 are set. Example: 4
        // leaves give 32 vertices and 96 indices, so 512 and 384 bytes.
        for (int c = 0; c < 8; ++c)
            vertices.push_back({(c & 1) ? leaf->m_vMax.x : leaf->m_vMin.x, (c & 2) ? leaf->m_vMax.y : leaf->m_vMin.y,
                                (c & 4) ? leaf->m_vMax.z : leaf->m_vMin.z, m_WireColor});
        for (DWORD e : kEdges) indices.push_back(base + e);
    }
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    const UINT vbBytes = static_cast<UINT>(vertices.size() * sizeof(LeafVertex));
    const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(DWORD));
    if (vbBytes == 0) return false;
    // The managed pool lets the buffers survive a device reset; 32-bit indices allow more than 65
    // 535 vertices.
    if (FAILED(device->CreateVertexBuffer(vbBytes, 0, kLeafBoxFVF, D3DPOOL_MANAGED, &m_pVB, nullptr)) ||
        FAILED(device->CreateIndexBuffer(ibBytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &m_pIB, nullptr))) {
        SafeReleaseCom(m_pVB);
        SafeReleaseCom(m_pIB);
        return false;
    }
    void* data = nullptr;
    if (FAILED(m_pVB->Lock(0, vbBytes, &data, 0)) || !data) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree::CreateTreeBuffers : memcpy_s \n");
        return false;
    }
    std::memcpy(data, vertices.data(), vbBytes);
    m_pVB->Unlock();
    data = nullptr;
    if (FAILED(m_pIB->Lock(0, ibBytes, &data, 0)) || !data) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDXSceneTree::CreateTreeBuffers : memcpy_s \n");
        return false;
    }
    std::memcpy(data, indices.data(), ibBytes);
    m_pIB->Unlock();
    // The counts are set only after both copies succeed, and RenderLeafBoxes draws from them.
    m_dwVertexCount = static_cast<DWORD>(vertices.size());
    m_dwIndexCount = static_cast<DWORD>(indices.size());
    return true;
}

void CDXSceneTree::FindLeaves(CDXSceneTreeNode* node, const D3DXVECTOR3& centre, float radius) {
    // A subtree whose box the sphere misses is skipped whole; null child slots stop at the !node
    // test.
    if (!node || !SphereIntersectsBox(&centre, &node->m_vMin, &node->m_vMax, radius)) return;
    if (node->IsLeaf()) {
        m_FoundLeaves.push_back(node);
        return;
    }
    for (CDXSceneTreeNode* c : node->m_pChildren) FindLeaves(c, centre, radius);
}

void CDXSceneTree::FindLeavesInSphere(const D3DXVECTOR3& centre, float radius) {
    m_FoundLeaves.clear();
    FindLeaves(m_pRoot, centre, radius);
}

void CDXSceneTree::InsertIntoFoundLeaves(CDX9KelSceneObject* object) {
    object->m_Leaves.reserve(m_FoundLeaves.size() > 8 ? m_FoundLeaves.size() : 8);
    for (CDXSceneTreeNode* leaf : m_FoundLeaves) {
        CDXSceneTreeSlot place;
        place.leaf = leaf;
        // A free slot is reused only while its index is in range and its entry is null; otherwise
        // the object is appended. The stored (leaf, slot) lets ClearSlots null exactly this entry
        // later.
        if (!leaf->m_FreeSlots.empty() && leaf->m_FreeSlots.back() < leaf->m_Objects.size() &&
            !leaf->m_Objects[leaf->m_FreeSlots.back()]) {
            place.slot = leaf->m_FreeSlots.back();
            leaf->m_FreeSlots.pop_back();
            leaf->m_Objects[place.slot] = object;
        } else {
            place.slot = static_cast<DWORD>(leaf->m_Objects.size());
            leaf->m_Objects.push_back(object);
        }
        object->m_Leaves.push_back(place);
    }
}

// Nulls each stored entry and puts its index on the leaf's free list, so the leaf's vector never
// shrinks and other objects' slot numbers stay valid.
void CDXSceneTree::ClearSlots(CDX9KelSceneObject* object) {
    for (const CDXSceneTreeSlot& place : object->m_Leaves) {
        if (!place.leaf || place.slot >= place.leaf->m_Objects.size()) continue;
        place.leaf->m_Objects[place.slot] = nullptr;
        place.leaf->m_FreeSlots.push_back(place.slot);
    }
    object->m_Leaves.clear();
}

bool CDXSceneTree::AddSceneObject(CDX9KelSceneObject* object) {
    // A non-empty place list means the object is already in some leaf.
    if (!object || !m_pRoot || !object->m_Leaves.empty()) return false;
    const D3DXVECTOR3 centre = object->UpdateCenter();
    FindLeavesInSphere(centre, object->m_fRadius);
    if (m_FoundLeaves.empty()) return false;
    InsertIntoFoundLeaves(object);
    m_Objects.push_back(object);
    // The id is the list index at insertion plus m_dwIdBase; removals make it only a hint, which
    // FindSceneObject uses.
    object->m_dwId = m_dwIdBase + static_cast<DWORD>(m_Objects.size() - 1);
    return true;
}

bool CDXSceneTree::MoveSceneObject(CDX9KelSceneObject* object) {
    if (!object || !m_pRoot) return false;
    // Clearing first frees this object's slots, so re-insertion into the same leaves can reuse
    // them.
    ClearSlots(object);
    const D3DXVECTOR3 centre = object->UpdateCenter();
    FindLeavesInSphere(centre, object->m_fRadius);
    // When the new sphere touches no leaf, the object stays in the object list but in no leaf.
    if (m_FoundLeaves.empty()) return false;
    InsertIntoFoundLeaves(object);
    return true;
}

int CDXSceneTree::FindSceneObject(const CDX9KelSceneObject* object) const {
    if (!object) return -1;
    // Signed 64-bit arithmetic keeps an id below m_dwIdBase from wrapping.
    const long long hint = static_cast<long long>(object->m_dwId) - m_dwIdBase;
    const long long count = static_cast<long long>(m_Objects.size());
    if (hint >= 0 && hint < count && m_Objects[size_t(hint)] == object) return static_cast<int>(hint);
    // Removals move later objects down: look just below the hint first.
    long long from = hint - static_cast<long long>(m_dwRemoved);
    if (from < 0) from = 0;
    // Removals only shift objects toward the front. Example: an object added at index 10 sits at 7
    // after three removals before it; with m_dwRemoved 3 this scans 7 to 9.
    for (long long i = from; i < hint && i < count; ++i)
        if (m_Objects[size_t(i)] == object) return static_cast<int>(i);
    for (long long i = 0; i < count; ++i)
        if (m_Objects[size_t(i)] == object) return static_cast<int>(i);
    return -1;
}

bool CDXSceneTree::RemoveSceneObject(CDX9KelSceneObject* object) {
    const int index = FindSceneObject(object);
    if (index < 0) return false;
    ClearSlots(object);
    // Erasing shifts later objects down one, which is why ids become hints.
    m_Objects.erase(m_Objects.begin() + index);
    ++m_dwRemoved;
    // Drops the object from this frame's visible list too; the object itself is not deleted here.
    for (size_t i = 0; i < m_VisibleObjects.size();)
        if (m_VisibleObjects[i] == object) m_VisibleObjects.erase(m_VisibleObjects.begin() + long(i));
        else ++i;
    return true;
}

void CDXSceneTree::Visit(CDXSceneTreeNode* node, const D3DXPLANE* frustum, const D3DXVECTOR3& cameraPosition) {
    // A node outside the frustum is pruned with its whole subtree; only leaves contribute objects.
    if (!node || !BoxInFrustum(frustum, &node->m_vMin, &node->m_vMax)) return;
    if (!node->IsLeaf()) {
        for (CDXSceneTreeNode* c : node->m_pChildren) Visit(c, frustum, cameraPosition);
        return;
    }
    ++m_dwVisibleLeaves;
    for (CDX9KelSceneObject* o : node->m_Objects) {
        if (!o || !o->m_bVisible) continue;
        // An object whose sphere spans several visible leaves is met once per leaf; only a repeat
        // directly after itself is skipped here.
        if (!m_VisibleObjects.empty() && m_VisibleObjects.back() == o) continue;
        m_VisibleObjects.push_back(o);
        // The object counts as visible even when SelectLOD gives no model for this camera
        // position.
        if (CDX9KelModel* model = o->SelectLOD(cameraPosition)) m_RenderList.push_back(model);
    }
}

void CDXSceneTree::UpdateVisibility(const D3DXPLANE* frustum, const D3DXVECTOR3& cameraPosition) {
    m_RenderList.clear();
    m_VisibleObjects.clear();
    m_dwVisibleLeaves = 0;
    // The lists are cleared first, so a null frustum leaves nothing visible.
    if (!frustum) return;
    Visit(m_pRoot, frustum, cameraPosition);
}

void CDXSceneTree::RenderLeafBoxes(IDirect3DDevice9* device) {
    if (!device || !m_pVB || !m_pIB || !m_bBuffersMade || !m_bTreeMade) return;
    device->SetTransform(D3DTS_WORLD, &m_mWorld);
    device->SetStreamSource(0, m_pVB, 0, sizeof(LeafVertex));
    device->SetFVF(kLeafBoxFVF);
    device->SetIndices(m_pIB);
    device->SetTexture(0, nullptr);
    // Each line takes two indices, so 96 indices for 4 leaves draw 48 lines, 12 per leaf.
    device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, m_dwVertexCount, 0, m_dwIndexCount / 2);
}

void CDXSceneTree::ClearObjects() {
    // The leaf boxes are released here as well; CreateEmptySceneTree rebuilds them only with
    // makeBuffers.
    SafeReleaseCom(m_pVB);
    SafeReleaseCom(m_pIB);
    m_bBuffersMade = false;
    m_FoundLeaves.clear();
    m_RenderList.clear();
    m_VisibleObjects.clear();
    for (CDX9KelSceneObject* o : m_Objects) {
        // Slots are cleared before the delete so no leaf keeps a pointer to a deleted object.
        ClearSlots(o);
        delete o;
    }
    m_Objects.clear();
}

} // namespace Vorna2

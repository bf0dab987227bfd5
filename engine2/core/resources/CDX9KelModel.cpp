/*
 * Loads .x frame hierarchies through D3DX with an allocator, CAllocateHierarchy, that copies
 * names, adds missing normals, fetches material textures through CDX9KelGraphicsResManager and
 * turns skinned meshes into indexed vertex-blended meshes. CDX9KelModel first asks the manager for
 * an already-loaded hierarchy by file name, and on a miss loads one, binds each bone to its frame
 * by name and registers the result. It then builds a CDX9KelBoundsRecord tree shaped like the
 * frame tree and fills frame matrices and per-frame boxes from it. Each draw or pick recomputes
 * the frames' combined matrices from the records' local matrices and the model's world matrix,
 * then walks the frames to draw each mesh container or intersect a ray.
 */
#include "engine2/core/resources/CDX9KelModel.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vorna2 {

namespace {

// The most bones that may affect one face before the device's blend-matrix caps are compared. A
// skin asking for more is treated as asking for this many.
constexpr DWORD kMaxFaceInfluences = 12;

HRESULT AllocateName(LPCSTR name, LPSTR* out) {
    *out = nullptr;
    if (!name) return S_OK;
    // Names are capped: a 300-character name is stored as its first MAX_PATH-1 characters. The
    // caller owns the new[] copy, and a null name gives a null copy and success.
    const size_t len = strnlen(name, MAX_PATH - 1);
    char* copy = new (std::nothrow) char[len + 1];
    if (!copy) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CAllocateHierarchy::AllocateName : memcpy_s \n");
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, name, len);
    copy[len] = '\0';
    *out = copy;
    return S_OK;
}

} // namespace

// ---------------------------------------------------------------------------
HRESULT CAllocateHierarchy::CreateFrame(LPCSTR name, D3DXFRAME** newFrame) {
    if (!newFrame) return E_FAIL;
    *newFrame = nullptr;
    // Value-initialised, so every pointer starts null. DestroyFrame frees the frame as this
    // derived type.
    auto* f = new (std::nothrow) D3DXFRAME_DERIVED{};
    if (!f) return E_OUTOFMEMORY;
    const HRESULT hr = AllocateName(name, &f->Name);
    if (FAILED(hr)) {
        delete f;
        return hr;
    }
    D3DXMatrixIdentity(&f->TransformationMatrix);
    D3DXMatrixIdentity(&f->CombinedTransformationMatrix);
    *newFrame = f;
    return S_OK;
}

HRESULT CAllocateHierarchy::CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* meshData,
                                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                                DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                                D3DXMESHCONTAINER** newMeshContainer) {
    if (!newMeshContainer) return E_FAIL;
    *newMeshContainer = nullptr;
    // Only plain meshes with a vertex format are accepted. Any other mesh data fails the
    // container, and with it the whole load.
    if (!m_pResources || !meshData || meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh ||
        meshData->pMesh->GetFVF() == 0)
        return E_FAIL;
    ID3DXMesh* loaded = meshData->pMesh;
    // Exactly one device reference is held here, whether it came from m_pDevice or from the mesh,
    // and every exit path releases it.
    IDirect3DDevice9* device = m_pDevice;
    if (!device) loaded->GetDevice(&device);
    else device->AddRef();
    auto* c = new (std::nothrow) D3DXMESHCONTAINER_DERIVED{};
    if (!c) {
        SafeReleaseCom(device);
        return E_OUTOFMEMORY;
    }
    // DestroyMeshContainer can tear down a half-built container, because {} zeroed every field and
    // each step below fills fields one at a time.
    auto fail = [&](HRESULT hr) {
        DestroyMeshContainer(c);
        SafeReleaseCom(device);
        return hr;
    };
    HRESULT hr = AllocateName(name, &c->Name);
    if (FAILED(hr)) return fail(hr);
    const DWORD faces = loaded->GetNumFaces();
    // m_dwFaces is a running total over every container this allocator builds. LoadFromFile reads
    // it once the load finishes. The faces are counted on the mesh as loaded.
    m_dwFaces += faces;

    // A mesh without normals gets them computed.
    if (!(loaded->GetFVF() & D3DFVF_NORMAL)) {
        ID3DXMesh* withNormals = nullptr;
        // The clone keeps the mesh's options. In this branch the container holds only the clone
        // and takes no reference to loaded.
        hr = loaded->CloneMeshFVF(loaded->GetOptions(), loaded->GetFVF() | D3DFVF_NORMAL, device, &withNormals);
        if (FAILED(hr)) return fail(hr);
        D3DXComputeNormals(withNormals, nullptr);
        c->MeshData.pMesh = withNormals;
    } else {
        c->MeshData.pMesh = loaded;
        loaded->AddRef();
    }
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    ID3DXMesh* mesh = c->MeshData.pMesh;

    // There is always at least one material slot, so a mesh with no materials still draws subset 0
    // with the grey default.
    c->NumMaterials = std::max<DWORD>(1, numMaterials);
    c->pMaterials = new (std::nothrow) D3DXMATERIAL[c->NumMaterials]();
    c->ppTextures = new (std::nothrow) IDirect3DBaseTexture9*[c->NumMaterials]();
    if (!c->pMaterials || !c->ppTextures) return fail(E_OUTOFMEMORY);
    if (numMaterials > 0 && materials) {
        for (DWORD i = 0; i < numMaterials; ++i) {
            c->pMaterials[i].MatD3D = materials[i].MatD3D;
            c->pMaterials[i].pTextureFilename = nullptr;
            // Texture names are resolved against m_Folder. A texture that fails to load leaves its
            // slot null, and the file name is not kept, so pTextureFilename stays null.
            if (materials[i].pTextureFilename && materials[i].pTextureFilename[0])
                c->ppTextures[i] = m_pResources->CreateTextureFromFile(
                    device, materials[i].pTextureFilename, m_Folder.empty() ? nullptr : m_Folder.c_str(), true, 0,
                    nullptr);
        }
    } else {
        c->pMaterials[0].MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        c->pMaterials[0].MatD3D.Ambient = c->pMaterials[0].MatD3D.Diffuse;
    }
    // Three adjacency entries per face.
    c->pAdjacency = new (std::nothrow) DWORD[size_t(faces) * 3 + 1];
    if (!c->pAdjacency) return fail(E_OUTOFMEMORY);
    if (adjacency) std::memcpy(c->pAdjacency, adjacency, size_t(faces) * 3 * sizeof(DWORD));
    else mesh->GenerateAdjacency(0.0f, c->pAdjacency);

    if (skinInfo) {
        c->pSkinInfo = skinInfo;
        skinInfo->AddRef();
        // pOrigMesh takes its own reference because GenerateSkinnedMesh releases MeshData.pMesh.
        // That reference keeps the loaded mesh alive, and picking uses it later.
        c->pOrigMesh = mesh;
        mesh->AddRef();
        const DWORD bones = skinInfo->GetNumBones();
        // At least one slot, so a skin with zero bones still gets an array.
        c->pBoneOffsetMatrices = new (std::nothrow) D3DXMATRIX[std::max<DWORD>(1, bones)];
        if (!c->pBoneOffsetMatrices) return fail(E_OUTOFMEMORY);
        for (DWORD b = 0; b < bones; ++b) c->pBoneOffsetMatrices[b] = *skinInfo->GetBoneOffsetMatrix(b);
        hr = GenerateSkinnedMesh(device, c);
        if (FAILED(hr)) return fail(hr);
    } else {
        // A skinned mesh stays in bone-combination order: its table's face
        // ranges depend on it.
        hr = c->MeshData.pMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                                c->pAdjacency, nullptr, nullptr, nullptr);
        if (FAILED(hr)) return fail(hr);
    }
    SafeReleaseCom(device);
    *newMeshContainer = c;
    return S_OK;
}

HRESULT CAllocateHierarchy::GenerateSkinnedMesh(IDirect3DDevice9* device, D3DXMESHCONTAINER_DERIVED* c) {
    // Releases the current drawable mesh and any earlier combination buffer, so a second call
    // rebuilds both from pOrigMesh.
    if (!c->pSkinInfo || !device) return E_FAIL;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    SafeReleaseCom(c->MeshData.pMesh);
    SafeReleaseCom(c->pBoneCombinationBuf);
    IDirect3DIndexBuffer9* ib = nullptr;
    if (FAILED(c->pOrigMesh->GetIndexBuffer(&ib)) || !ib) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CAllocateHierarchy : GenerateSkinnedMesh : SkinnedMesh has no Index Buffer\n");
        return E_FAIL;
    }
    DWORD maxFaceInfl = 0;
    const HRESULT hr = c->pSkinInfo->GetMaxFaceInfluences(ib, c->pOrigMesh->GetNumFaces(), &maxFaceInfl);
    ib->Release();
    if (FAILED(hr)) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CAllocateHierarchy : GenerateSkinnedMesh : SkinnedMesh has no Face Influences\n");
        return E_FAIL;
    }
    maxFaceInfl = std::min(maxFaceInfl, kMaxFaceInfluences);
    // For example, a device with MaxVertexBlendMatrixIndex 255 has 256 matrices and accepts up to
    // 12 influences. One reporting 0 has a single matrix and rejects a skin needing 4.
    if (caps.MaxVertexBlendMatrixIndex + 1 < maxFaceInfl) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CAllocateHierarchy : GenerateSkinnedMesh : HW not support NumMaxFaceInfl\n");
        return E_FAIL;
    }
    // The palette is half the device's matrices and at most the bone count. For example, 256
    // matrices and 40 bones give 40 entries, and 256 matrices and 300 bones give 128.
    c->NumPaletteEntries = std::min<DWORD>((caps.MaxVertexBlendMatrixIndex + 1) / 2, c->pSkinInfo->GetNumBones());
    if (FAILED(c->pSkinInfo->ConvertToIndexedBlendedMesh(c->pOrigMesh, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE,
                                                         c->NumPaletteEntries, c->pAdjacency, nullptr, nullptr,
                                                         nullptr, &c->NumInfl, &c->NumAttributeGroups,
                                                         &c->pBoneCombinationBuf, &c->MeshData.pMesh)))
        return E_FAIL;
    return S_OK;
}

HRESULT CAllocateHierarchy::DestroyFrame(D3DXFRAME* frameToFree) {
    if (frameToFree) {
        // Name was allocated with new[] in AllocateName, and CreateFrame built the frame as
        // D3DXFRAME_DERIVED, hence the derived delete.
        delete[] frameToFree->Name;
        delete static_cast<D3DXFRAME_DERIVED*>(frameToFree);
    }
    return S_OK;
}

// Also used by CreateMeshContainer's failure path, so every field may still be null. Textures go
// back to the manager, which frees each one only at its last reference.
HRESULT CAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* base) {
    auto* c = static_cast<D3DXMESHCONTAINER_DERIVED*>(base);
    if (!c) return S_OK;
    delete[] c->Name;
    delete[] c->pAdjacency;
    if (c->ppTextures) {
        for (DWORD i = 0; i < c->NumMaterials; ++i)
            if (c->ppTextures[i] && m_pResources) m_pResources->ReleaseTexture(c->ppTextures[i]);
        delete[] c->ppTextures;
    }
    if (c->pMaterials)
        for (DWORD i = 0; i < c->NumMaterials; ++i) delete[] c->pMaterials[i].pTextureFilename;
    delete[] c->pMaterials;
    delete[] c->pBoneOffsetMatrices;
    delete[] c->ppBoneMatrixPtrs;
    SafeReleaseCom(c->pBoneCombinationBuf);
    SafeReleaseCom(c->MeshData.pMesh);
    SafeReleaseCom(c->pSkinInfo);
    SafeReleaseCom(c->pOrigMesh);
    delete c;
    return S_OK;
}

// ---------------------------------------------------------------------------
CDX9KelBoundsRecord::CDX9KelBoundsRecord() { D3DXMatrixIdentity(&m_mLocal); }

CDX9KelBoundsRecord::~CDX9KelBoundsRecord() {
    delete m_pChild;
    // Siblings one after another, so long chains do not deepen the stack.
    CDX9KelBoundsRecord* s = m_pSibling;
    while (s) {
        CDX9KelBoundsRecord* next = s->m_pSibling;
        // Each sibling is detached before it is deleted, so its own destructor does not walk the
        // rest of the chain again.
        s->m_pSibling = nullptr;
        delete s;
        s = next;
    }
}

// Each frame name with the first frame of that name in D3DXFrameFind's
// order: a frame, the frames below it, then its siblings.
using FramesByName = std::unordered_map<std::string_view, D3DXFRAME*>;

// Keys are views into the frames' Name buffers, so the map is only good while the hierarchy lives.
// emplace keeps the first frame found under a duplicated name.
void IndexFrames(D3DXFRAME* frame, FramesByName& byName) {
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->Name) byName.emplace(frame->Name, frame);
        IndexFrames(frame->pFrameFirstChild, byName);
    }
}

// Each bone pointer aims at a frame's CombinedTransformationMatrix, so drawing sees every later
// UpdateFrameMatrices without rebinding. A bone with no name, or a name no frame has, returns
// false, and LoadFromFile then drops the load.
bool SetupBoneMatrixPointers(D3DXFRAME* frame, const FramesByName& byName) {
    for (; frame; frame = frame->pFrameSibling) {
        auto* c = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
        for (; c; c = static_cast<D3DXMESHCONTAINER_DERIVED*>(c->pNextMeshContainer)) {
            if (!c->pSkinInfo) continue;
            const DWORD bones = c->pSkinInfo->GetNumBones();
            delete[] c->ppBoneMatrixPtrs;
            // The array is rebuilt on every call and zeroed, so slots left unbound stay null.
            c->ppBoneMatrixPtrs = new D3DXMATRIX*[std::max<DWORD>(1, bones)]();
            for (DWORD b = 0; b < bones; ++b) {
                const char* name = c->pSkinInfo->GetBoneName(b);
                const auto it = name ? byName.find(name) : byName.end();
                if (it == byName.end()) return false;
                c->ppBoneMatrixPtrs[b] = &static_cast<D3DXFRAME_DERIVED*>(it->second)->CombinedTransformationMatrix;
            }
        }
        if (frame->pFrameFirstChild && !SetupBoneMatrixPointers(frame->pFrameFirstChild, byName)) return false;
    }
    return true;
}

// Binds every skinned container's bones to their frames, looking each name
// up in one index of the hierarchy, so a file of many bones and frames costs
// their sum, not their product.
bool SetupBoneMatrixPointers(D3DXFRAME* root) {
    FramesByName byName;
    IndexFrames(root, byName);
    return SetupBoneMatrixPointers(root, byName);
}

CDX9KelModel::CDX9KelModel() { D3DXMatrixIdentity(&m_mWorld); }

CDX9KelModel::~CDX9KelModel() {
    // The bounds tree belongs to the model.
    delete m_pBounds;
    m_pBounds = nullptr;
}

CDX9KelBoundsRecord* CDX9KelModel::BuildBounds(const D3DXFRAME* frame) {
    CDX9KelBoundsRecord* first = nullptr;
    // link always points at the last record's sibling field, so each new record is appended and
    // sibling order matches the frames. Local matrices are copied now, at build time.
    CDX9KelBoundsRecord** link = &first;
    for (; frame; frame = frame->pFrameSibling) {
        auto* r = new CDX9KelBoundsRecord();
        r->m_mLocal = frame->TransformationMatrix;
        r->m_pChild = BuildBounds(frame->pFrameFirstChild);
        *link = r;
        link = &r->m_pSibling;
    }
    return first;
}

HRESULT CDX9KelModel::LoadFromFile(CDX9KelGraphicsResManager* resources, IDirect3DDevice9* device, const char* folder,
                                   const char* fileName) {
    if (!resources) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelModel : LoadFromFile : m_pGrahResManager == NULL \n");
        return E_FAIL;
    }
    if (!fileName) return E_FAIL;
    m_FileName = fileName;
    // On a hit, the model gets the shared tree, its own controller clone and the stored face
    // count, and skips the load.
    m_pFrameRoot = resources->GetXFile(fileName, &m_pAnimController, &m_dwFaces);
    if (!m_pFrameRoot) {
        // Texture names are relative to the model's folder: the file and its
        // textures are read from there, and the process's current directory
        // is left alone.
        CAllocateHierarchy alloc(resources, device);
        std::string path;
        if (folder && folder[0]) {
            alloc.m_Folder = Platform::WithTrailingSeparator(folder);
            path = alloc.m_Folder;
        }
        // Kept whole: a path longer than the system takes is refused by the
        // file layer, never cut into the name of some other file.
        path += fileName;
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
        const HRESULT hr =
            D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, device, &alloc, nullptr, &root, &controller);
        if (FAILED(hr) || !root) return E_FAIL;
        if (!SetupBoneMatrixPointers(root)) {
            g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelModel : LoadFromFile : SetupBoneMatrixPointers \n");
            D3DXFrameDestroy(root, &alloc);
            SafeReleaseCom(controller);
            return E_FAIL;
        }
        // Only a fresh load takes its face count from the allocator.
        m_dwFaces = alloc.m_dwFaces;
        // The manager keeps its own clone of the controller, and this model keeps the controller
        // as loaded.
        if (!resources->AddXFile(fileName, root, controller, m_dwFaces)) {
            D3DXFrameDestroy(root, &alloc);
            SafeReleaseCom(controller);
            return E_FAIL;
        }
        m_pFrameRoot = root;
        m_pAnimController = controller;
    }
    if (FAILED(D3DXFrameCalculateBoundingSphere(m_pFrameRoot, &m_vSphereCenter, &m_fSphereRadius))) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelModel : LoadFromFile : D3DXFrameCalculateBoundingSphere\n");
        return E_FAIL;
    }
    // Without a controller the set count is left as it was.
    if (m_pAnimController) m_dwAnimationSets = m_pAnimController->GetMaxNumAnimationSets();
    delete m_pBounds;
    m_pBounds = BuildBounds(m_pFrameRoot);
    // The matrices must be computed before the boxes, which are read through each frame's
    // CombinedTransformationMatrix.
    UpdateFrameMatrices(m_pFrameRoot, m_pBounds, &m_mWorld);
    UpdateFrameBoundingBoxes(m_pFrameRoot, m_pBounds);
    return S_OK;
}

// Walks frames and records in step and stops at whichever chain ends first. Combined = local ×
// parent, so with D3DX row vectors a point is moved by its own frame first. Local matrices come
// from the records copied by BuildBounds, not from the frames.
void CDX9KelModel::UpdateFrameMatrices(D3DXFRAME* frame, CDX9KelBoundsRecord* record, const D3DXMATRIX* parentMatrix) {
    for (; frame && record; frame = frame->pFrameSibling, record = record->m_pSibling) {
        auto* f = static_cast<D3DXFRAME_DERIVED*>(frame);
        if (parentMatrix) D3DXMatrixMultiply(&f->CombinedTransformationMatrix, &record->m_mLocal, parentMatrix);
        else f->CombinedTransformationMatrix = record->m_mLocal;
        if (frame->pFrameFirstChild)
            UpdateFrameMatrices(frame->pFrameFirstChild, record->m_pChild, &f->CombinedTransformationMatrix);
    }
}

// Only each frame's first mesh container is measured, and frames without a mesh keep their old
// box. For example, a box from (0,0,0) to (2,2,1) gives centre (1,1,0.5) and a diagonal of 3, so
// radius 1.5.
void CDX9KelModel::UpdateFrameBoundingBoxes(D3DXFRAME* frame, CDX9KelBoundsRecord* record) {
    for (; frame && record; frame = frame->pFrameSibling, record = record->m_pSibling) {
        auto* f = static_cast<D3DXFRAME_DERIVED*>(frame);
        if (frame->pMeshContainer && frame->pMeshContainer->MeshData.pMesh) {
            D3DXVECTOR3 lo, hi;
            if (SUCCEEDED(D3DXComputeBoundingBoxMesh(frame->pMeshContainer->MeshData.pMesh, &lo, &hi))) {
                // Every corner of the mesh's box, so that a turned frame
                // still gives a box whose minimum lies below its maximum.
                for (int corner = 0; corner < 8; ++corner) {
                    const D3DXVECTOR3 c(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
                    D3DXVECTOR3 p;
                    D3DXVec3TransformCoord(&p, &c, &f->CombinedTransformationMatrix);
                    if (corner == 0) record->m_vBoxMin = record->m_vBoxMax = p;
                    D3DXVec3Minimize(&record->m_vBoxMin, &record->m_vBoxMin, &p);
                    D3DXVec3Maximize(&record->m_vBoxMax, &record->m_vBoxMax, &p);
                }
                record->m_vCenter = (record->m_vBoxMin + record->m_vBoxMax) * 0.5f;
                const D3DXVECTOR3 diag = record->m_vBoxMax - record->m_vBoxMin;
                record->m_fRadius = D3DXVec3Length(&diag) * 0.5f;
            }
        }
        if (frame->pFrameFirstChild) UpdateFrameBoundingBoxes(frame->pFrameFirstChild, record->m_pChild);
    }
}

void CDX9KelModel::Render(IDirect3DDevice9* device, float timeStep, const D3DXMATRIX* viewProjection, UINT passCount) {
    // Draws once, then skips until m_bDrawn is cleared. An invisible model is skipped too.
    if (!m_bVisible || m_bDrawn) return;
    Draw(device, timeStep, viewProjection, passCount);
    m_bDrawn = true;
}

void CDX9KelModel::RenderAgain(IDirect3DDevice9* device, float timeStep, const D3DXMATRIX* viewProjection,
                               UINT passCount) {
    // Ignores both flags and advances the animation again.
    Draw(device, timeStep, viewProjection, passCount);
}

void CDX9KelModel::Draw(IDirect3DDevice9* device, float timeStep, const D3DXMATRIX* viewProjection, UINT passCount) {
    if (!device || !m_pFrameRoot) return;
    if (m_pAnimController) {
        // The frame's time step is slowed by m_fAnimationDivisor. For example, 0.02 with a divisor
        // of 2 advances 0.01.
        const float step = timeStep / m_fAnimationDivisor;
        m_pAnimController->AdvanceTime(step, nullptr);
        m_fAnimationTime += step;
    }
    UpdateFrameMatrices(m_pFrameRoot, m_pBounds, &m_mWorld);
    // Forced so the first texture of this draw reaches the device even if it equals the last one
    // set, since other draws may have changed stage 0 in between.
    m_bForceTexture = true;
    DrawFrame(device, m_pFrameRoot, viewProjection, passCount);
}

void CDX9KelModel::DrawFrame(IDirect3DDevice9* device, D3DXFRAME* frame, const D3DXMATRIX* viewProjection,
                             UINT passCount) {
    for (; frame; frame = frame->pFrameSibling) {
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
            DrawContainer(device, static_cast<D3DXMESHCONTAINER_DERIVED*>(c), static_cast<D3DXFRAME_DERIVED*>(frame),
                          viewProjection, passCount);
        if (frame->pFrameFirstChild) DrawFrame(device, frame->pFrameFirstChild, viewProjection, passCount);
    }
}

void CDX9KelModel::SetTexture(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture) {
    const DWORD key = static_cast<DWORD>(reinterpret_cast<uintptr_t>(texture));
    // Skips the device call when the same texture is set twice in a row within one draw.
    if (!m_bForceTexture && key == m_dwLastTexture) return;
    device->SetTexture(0, texture);
    m_dwLastTexture = key;
    m_bForceTexture = false;
}

void CDX9KelModel::DrawContainer(IDirect3DDevice9* device, D3DXMESHCONTAINER_DERIVED* c, D3DXFRAME_DERIVED* frame,
                                 const D3DXMATRIX* viewProjection, UINT passCount) {
    ID3DXMesh* mesh = c->MeshData.pMesh;
    if (!mesh) return;
    if (c->pSkinInfo) {
        // Indexed vertex blending: a palette of bone matrices per combination.
        if (!c->pBoneCombinationBuf || !c->ppBoneMatrixPtrs) return;
        // The weight count is one less than the influences: 4 influences select 3 weights, and a
        // single influence selects D3DVBF_0WEIGHTS.
        device->SetRenderState(D3DRS_VERTEXBLEND, c->NumInfl == 1 ? D3DVBF_0WEIGHTS : c->NumInfl - 1);
        if (c->NumInfl) device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        const auto* combos = static_cast<const D3DXBONECOMBINATION*>(c->pBoneCombinationBuf->GetBufferPointer());
        for (DWORD g = 0; g < c->NumAttributeGroups; ++g) {
            // Each attribute group loads its own palette. UINT_MAX marks an unused entry, and
            // bones left unbound are skipped.
            for (DWORD e = 0; e < c->NumPaletteEntries; ++e) {
                const DWORD bone = combos[g].BoneId[e];
                if (bone == UINT_MAX || !c->ppBoneMatrixPtrs[bone]) continue;
                D3DXMATRIX m;
                // Bone offset first, then the bone frame's combined matrix.
                D3DXMatrixMultiply(&m, &c->pBoneOffsetMatrices[bone], c->ppBoneMatrixPtrs[bone]);
                device->SetTransform(D3DTS_WORLDMATRIX(e), &m);
            }
            const DWORD attrib = combos[g].AttribId;
            SetTexture(device, attrib < c->NumMaterials ? c->ppTextures[attrib] : nullptr);
            if (attrib < c->NumMaterials) device->SetMaterial(&c->pMaterials[attrib].MatD3D);
            // After ConvertToIndexedBlendedMesh the subset id is the attribute group's index.
            mesh->DrawSubset(g);
        }
        // Blending is switched off again so later non-skinned draws are not blended.
        device->SetRenderState(D3DRS_VERTEXBLEND, 0);
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
        return;
    }
    if (!m_pEffect || !m_pEffect->m_pEffect) {
        // Without an effect, non-skinned meshes draw with the fixed-function pipeline, one subset
        // per material.
        device->SetTransform(D3DTS_WORLD, &frame->CombinedTransformationMatrix);
        for (DWORD i = 0; i < c->NumMaterials; ++i) {
            SetTexture(device, c->ppTextures[i]);
            device->SetMaterial(&c->pMaterials[i].MatD3D);
            mesh->DrawSubset(i);
        }
        return;
    }
    ID3DXEffect* fx = m_pEffect->m_pEffect;
    const D3DXMATRIX& world = frame->CombinedTransformationMatrix;
    D3DXMATRIX inverse, inverseTranspose, wvp;
    // A singular world matrix falls back to identity, so the inverse-transpose handed to the
    // effect is never undefined.
    if (!D3DXMatrixInverse(&inverse, nullptr, &world)) D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    if (viewProjection) D3DXMatrixMultiply(&wvp, &world, viewProjection);
    else wvp = world;
    auto set = [&](EKelEffectHandle h, const D3DXMATRIX& m) {
        if (m_pEffect->Handle(h)) fx->SetMatrix(m_pEffect->Handle(h), &m);
    };
    set(KEL_FX_MATRIX_WORLD, world);
    set(KEL_FX_MATRIX_WORLD_INVERSE_TRANSPOSE, inverseTranspose);
    set(KEL_FX_MATRIX_WORLD_VIEW_PROJ, wvp);
    // Passes 0 to passCount-1 run here. D3DX only accepts BeginPass between the effect's Begin and
    // End, which this method does not call.
    for (UINT p = 0; p < passCount; ++p) {
        fx->BeginPass(p);
        for (DWORD i = 0; i < c->NumMaterials; ++i) {
            const D3DMATERIAL9& mat = c->pMaterials[i].MatD3D;
            if (m_pEffect->Handle(KEL_FX_TEXTURE_MAIN))
                fx->SetTexture(m_pEffect->Handle(KEL_FX_TEXTURE_MAIN), c->ppTextures[i]);
            if (m_pEffect->Handle(KEL_FX_MATERIAL_DIFFUSE))
                fx->SetValue(m_pEffect->Handle(KEL_FX_MATERIAL_DIFFUSE), &mat.Diffuse, sizeof mat.Diffuse);
            if (m_pEffect->Handle(KEL_FX_MATERIAL_AMBIENT))
                fx->SetValue(m_pEffect->Handle(KEL_FX_MATERIAL_AMBIENT), &mat.Ambient, sizeof mat.Ambient);
            if (m_pEffect->Handle(KEL_FX_MATERIAL_SPECULAR))
                fx->SetValue(m_pEffect->Handle(KEL_FX_MATERIAL_SPECULAR), &mat.Specular, sizeof mat.Specular);
            if (m_pEffect->Handle(KEL_FX_MATERIAL_EMISSIVE))
                fx->SetValue(m_pEffect->Handle(KEL_FX_MATERIAL_EMISSIVE), &mat.Emissive, sizeof mat.Emissive);
            if (m_pEffect->Handle(KEL_FX_MATERIAL_POWER))
                fx->SetFloat(m_pEffect->Handle(KEL_FX_MATERIAL_POWER), mat.Power);
            // Values set inside a pass reach the device only through CommitChanges, which is why
            // it comes before each subset.
            fx->CommitChanges();
            mesh->DrawSubset(i);
        }
        fx->EndPass();
    }
}

// The ray is moved into each mesh's space: TransformCoord moves the origin with translation, and
// TransformNormal turns the direction without it. The first hit in walk order is returned, not the
// nearest, and its distance is measured along the moved direction.
bool CDX9KelModel::PickFrame(D3DXFRAME* frame, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                             float* outDistance) {
    for (; frame; frame = frame->pFrameSibling) {
        auto* f = static_cast<D3DXFRAME_DERIVED*>(frame);
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            if (!c->MeshData.pMesh) continue;
            D3DXMATRIX inverse;
            // Frames with a singular matrix are skipped.
            if (!D3DXMatrixInverse(&inverse, nullptr, &f->CombinedTransformationMatrix)) continue;
            D3DXVECTOR3 o, d;
            D3DXVec3TransformCoord(&o, &origin, &inverse);
            D3DXVec3TransformNormal(&d, &direction, &inverse);
            BOOL hit = FALSE;
            float dist = 0.0f;
            // A skinned container is tested on its mesh as loaded.
            ID3DXMesh* mesh = static_cast<D3DXMESHCONTAINER_DERIVED*>(c)->pOrigMesh
                                  ? static_cast<D3DXMESHCONTAINER_DERIVED*>(c)->pOrigMesh
                                  : c->MeshData.pMesh;
            if (SUCCEEDED(D3DXIntersect(mesh, &o, &d, &hit, nullptr, nullptr, nullptr, &dist, nullptr, nullptr)) &&
                hit) {
                if (outDistance) *outDistance = dist;
                return true;
            }
        }
        if (frame->pFrameFirstChild && PickFrame(frame->pFrameFirstChild, origin, direction, outDistance))
            return true;
    }
    return false;
}

bool CDX9KelModel::Pick(const D3DXVECTOR3& rayOrigin, const D3DXVECTOR3& rayDirection, float* outDistance) {
    if (!m_pFrameRoot) return false;
    // The matrices are refreshed first so the ray meets the model where m_mWorld currently places
    // it.
    UpdateFrameMatrices(m_pFrameRoot, m_pBounds, &m_mWorld);
    return PickFrame(m_pFrameRoot, rayOrigin, rayDirection, outDistance);
}

bool CDX9KelModel::GetModelBoundingBox(D3DXVECTOR3* outMin, D3DXVECTOR3* outMax, CDX9KelModel* model) {
    if (!model || !model->m_pFrameRoot || !outMin || !outMax || !model->m_pBounds) return false;
    // Translation is taken from the world matrix's fourth row, and only the translation is applied
    // to the box.
    const D3DXVECTOR3 t(model->m_mWorld._41, model->m_mWorld._42, model->m_mWorld._43);
    const D3DXFRAME* root = model->m_pFrameRoot;
    const CDX9KelBoundsRecord* r = model->m_pBounds;
    // A lone root frame uses the root record's box. A root whose first child has no children uses
    // that child's box. Any other tree falls back to a cube around the bounding sphere.
    if (!root->pFrameFirstChild && !root->pFrameSibling) {
        *outMin = t + r->m_vBoxMin;
        *outMax = t + r->m_vBoxMax;
    } else if (root->pFrameFirstChild && !root->pFrameFirstChild->pFrameFirstChild && r->m_pChild) {
        *outMin = t + r->m_pChild->m_vBoxMin;
        *outMax = t + r->m_pChild->m_vBoxMax;
    } else {
        // For example, a sphere centred at (0,1,0) with radius 2 and t = (10,0,0) gives a min of
        // (8,-1,-2) and a max of (12,3,2).
        const D3DXVECTOR3 s(model->m_fSphereRadius, model->m_fSphereRadius, model->m_fSphereRadius);
        *outMin = t + model->m_vSphereCenter - s;
        *outMax = t + model->m_vSphereCenter + s;
    }
    return true;
}

bool CDX9KelModel::FindFrameByName(const char* name, D3DXFRAME* rootFrame, CDX9KelBoundsRecord* rootRecord,
                                   D3DXFRAME** outFrame, CDX9KelBoundsRecord** outRecord) {
    if (!name || !rootFrame) return false;
    // The order is that of a search that looks at a frame, then searches
    // from its next sibling, then from its first child: a whole sibling
    // chain first, then the chains below it, the last sibling's first. Each
    // chain is walked in a loop and the first children wait on a stack, so
    // a model of many siblings does not deepen the call stack.
    struct Pending {
        D3DXFRAME* frame;
        CDX9KelBoundsRecord* record;
    };
    std::vector<Pending> pending;
    // Records are walked in step with frames. A null rootRecord gives a null outRecord for
    // whichever frame is found.
    Pending chain{rootFrame, rootRecord};
    for (;;) {
        CDX9KelBoundsRecord* record = chain.record;
        for (D3DXFRAME* frame = chain.frame; frame; frame = frame->pFrameSibling) {
            if (CDX9KelUtils::GetIdenticalString(frame->Name, name)) {
                if (outFrame) *outFrame = frame;
                if (outRecord) *outRecord = record;
                return true;
            }
            if (frame->pFrameFirstChild)
                pending.push_back({frame->pFrameFirstChild, record ? record->m_pChild : nullptr});
            record = record ? record->m_pSibling : nullptr;
        }
        if (pending.empty()) return false;
        chain = pending.back();
        pending.pop_back();
    }
}

} // namespace Vorna2

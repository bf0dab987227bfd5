// Frame hierarchies from ".x" files, built through the caller's allocator.
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "platform/d3dx/AnimationData.h"
#include "platform/d3dx/XFileReader.h"
#include "platform/os/Paths.h"

namespace {

thread_local std::string t_meshError;
thread_local std::string t_meshSizeRefusal;

HRESULT Fail(const std::string& why, HRESULT hr = D3DXERR_INVALIDDATA) {
    t_meshError = why;
    return hr;
}

// Builds the loaded mesh: FVF XYZ (+ NORMAL) (+ TEX1), faces in file order.
HRESULT BuildMesh(const XFile::Mesh& src, DWORD options, IDirect3DDevice9* device, ID3DXMesh** out) {
    // The vertex layout follows the data present. For example, positions and normals without
    // texture coordinates give XYZ|NORMAL, and ElementOffset for TEXCOORD below is then negative,
    // so that copy is skipped.
    DWORD fvf = D3DFVF_XYZ | (src.normals.empty() ? 0u : D3DFVF_NORMAL) | (src.texCoords.empty() ? 0u : D3DFVF_TEX1);
    DWORD nv = static_cast<DWORD>(src.positions.size());
    DWORD nf = static_cast<DWORD>(src.triangles.size());
    // The caller's 32-bit flag is dropped and set again only from the vertex count. For example,
    // 70000 vertices exceed 0xFFFF and get 32-bit indices, while 60000 keep 16-bit indices even if
    // the caller asked for 32-bit.
    DWORD opts = (options & ~D3DXMESH_32BIT) | (nv > 0xFFFF ? D3DXMESH_32BIT : 0u);
    HRESULT hr = D3DXCreateMeshFVF(nf, nv, opts, fvf, device, out);
    if (FAILED(hr))
        return hr;
    ID3DXMesh* m = *out;
    // A negative offset means the layout has no such element; the loop relies on this to skip data
    // that was left out of the FVF.
    int no = m->ElementOffset(D3DDECLUSAGE_NORMAL, 0), to = m->ElementOffset(D3DDECLUSAGE_TEXCOORD, 0);
    for (DWORD v = 0; v < nv; ++v) {
        // Twelve bytes are three floats. Position leads an XYZ layout, so it is written at the
        // start of each vertex.
        std::memcpy(m->Vertex(v), &src.positions[v], 12);
        if (no >= 0)
            std::memcpy(m->Vertex(v) + no, &src.normals[v], 12);
        if (to >= 0)
            std::memcpy(m->Vertex(v) + to, &src.texCoords[v], 8);
    }
    // Face f fills indices 3f to 3f+2. For example, face 2 fills indices 6, 7 and 8, keeping the
    // file's face order.
    for (DWORD f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            m->SetIndex(size_t(f) * 3 + k, src.triangles[f][k]);
    DWORD* attr = nullptr;
    m->LockAttributeBuffer(0, &attr);
    // Face f gets attributes[f], which keeps each triangle paired with the material id read for
    // it.
    for (DWORD f = 0; f < nf; ++f)
        attr[f] = src.attributes[f];
    m->UnlockAttributeBuffer();
    return D3D_OK;
}

// Walks the parsed frame tree depth-first and creates every frame and mesh container through the
// caller's allocator. It records each frame's name and matrix address for binding animations
// later.
class HierarchyBuilder {
public:
    HierarchyBuilder(DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc)
        : m_options(options), m_device(device), m_alloc(alloc) {}

    // After *out is set, a later failure returns with the partly built frame still linked to its
    // parent. A single D3DXFrameDestroy of the root in LoadScene then frees everything built so
    // far.
    HRESULT Frame(XFile::Frame& src, D3DXFRAME** out) {
        *out = nullptr;
        D3DXFRAME* f = nullptr;
        HRESULT hr = m_alloc->CreateFrame(src.name.empty() ? nullptr : src.name.c_str(), &f);
        if (FAILED(hr) || !f)
            return Fail("the allocator refused frame '" + src.name + "'", FAILED(hr) ? hr : E_FAIL);
        *out = f;
        f->TransformationMatrix = src.transform;
        // This points into the allocator's frame, so it stays usable only while the hierarchy
        // lives; the animation controller is given these addresses as its outputs.
        m_frames.push_back({src.name, &f->TransformationMatrix});
        // tail is the link to fill next, so containers are appended in file order without walking
        // the list. A container the allocator returns as null leaves the link untouched.
        D3DXMESHCONTAINER** tail = &f->pMeshContainer;
        for (auto& mesh : src.meshes) {
            D3DXMESHCONTAINER* c = nullptr;
            hr = Container(mesh, &c);
            if (FAILED(hr))
                return hr;
            if (c) {
                *tail = c;
                tail = &c->pNextMeshContainer;
            }
        }
        D3DXFRAME** child = &f->pFrameFirstChild;
        for (auto& ch : src.children) {
            // Each recursive call writes into the previous child's pFrameSibling, so children keep
            // file order.
            hr = Frame(ch, child);
            if (FAILED(hr))
                return hr;
            // Frame succeeded, so *child now holds a non-null frame whose sibling link is the next
            // slot.
            child = &(*child)->pFrameSibling;
        }
        return D3D_OK;
    }

    // Holds every created frame in depth-first pre-order, unnamed ones included. A frame's
    // position in this list becomes its animation output index.
    std::vector<std::pair<std::string, D3DXMATRIX*>> m_frames;

private:
    // src is taken by non-const reference because its geometry vectors are emptied once the mesh
    // holds them.
    HRESULT Container(XFile::Mesh& src, D3DXMESHCONTAINER** out) {
        ID3DXMesh* mesh = nullptr;
        HRESULT hr = BuildMesh(src, m_options, m_device, &mesh);
        if (FAILED(hr))
            return Fail("cannot build mesh '" + src.name + "'", hr);
        // The mesh holds the vertices and faces now: the file's copies go
        // before the allocator makes its own (swapped out, as assigning an
        // empty list would keep their storage).
        std::vector<D3DXVECTOR3>().swap(src.positions);
        std::vector<D3DXVECTOR3>().swap(src.normals);
        std::vector<D3DXVECTOR2>().swap(src.texCoords);
        std::vector<std::array<DWORD, 3>>().swap(src.triangles);
        std::vector<DWORD>().swap(src.attributes);
        // Three neighbour entries per face, so 100 faces need 300 DWORDs, sized from the built
        // mesh.
        std::vector<DWORD> adjacency(size_t(mesh->GetNumFaces()) * 3);
        mesh->GenerateAdjacency(0, adjacency.data());

        // Ambient is fixed to opaque black rather than read from the file. The texture name
        // pointers borrow src's strings, which are still alive when CreateMeshContainer is called.
        std::vector<D3DXMATERIAL> materials(src.materials.size());
        for (size_t i = 0; i < materials.size(); ++i) {
            const auto& m = src.materials[i];
            D3DMATERIAL9& d = materials[i].MatD3D;
            d.Diffuse = m.diffuse;
            d.Ambient = {0, 0, 0, 1};
            d.Specular = m.specular;
            d.Emissive = m.emissive;
            d.Power = m.power;
            materials[i].pTextureFilename =
                m.textureFile.empty() ? nullptr : const_cast<LPSTR>(m.textureFile.c_str());
        }

        // Stays null for meshes without bones, so the allocator receives no skin information for
        // them.
        ID3DXSkinInfo* skin = nullptr;
        if (!src.skin.empty()) {
            // The influence tables are sized by the built mesh's vertex count, with one bone per
            // skin weight entry read from the file.
            hr = D3DXCreateSkinInfo(mesh->GetNumVertices(), nullptr, static_cast<DWORD>(src.skin.size()), &skin);
            if (FAILED(hr)) {
                mesh->Release();
                return Fail("cannot create skin information", hr);
            }
            for (DWORD b = 0; b < src.skin.size(); ++b) {
                const auto& sw = src.skin[b];
                skin->SetBoneName(b, sw.bone.c_str());
                skin->SetBoneOffsetMatrix(b, &sw.offset);
                // The vertex and weight arrays are passed in parallel, and the count comes from
                // the vertex list.
                skin->SetBoneInfluence(b, static_cast<DWORD>(sw.vertices.size()), sw.vertices.data(),
                                       sw.weights.data());
            }
        }

        D3DXMESHDATA data{};
        data.Type = D3DXMESHTYPE_MESH;
        data.pMesh = mesh;
        // Right after this call, the mesh and skin references held here are released whether it
        // succeeded or not. Anything the allocator keeps must therefore hold its own reference.
        hr = m_alloc->CreateMeshContainer(src.name.empty() ? nullptr : src.name.c_str(), &data,
                                          materials.empty() ? nullptr : materials.data(), nullptr,
                                          static_cast<DWORD>(materials.size()), adjacency.data(), skin, out);
        mesh->Release();
        SafeReleaseCom(skin);
        if (FAILED(hr))
            return Fail("the allocator refused mesh '" + src.name + "'", hr);
        return D3D_OK;
    }

    DWORD m_options;
    IDirect3DDevice9* m_device;
    ID3DXAllocateHierarchy* m_alloc;
};

// Each top-level frame is linked as the sibling of the one before, so several root frames in the
// file form one chain under root.
HRESULT LoadScene(XFile::Scene& scene, DWORD meshOptions, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                  D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController) {
    HierarchyBuilder b(meshOptions, device, alloc);
    D3DXFRAME* root = nullptr;
    D3DXFRAME** next = &root;
    HRESULT hr = D3D_OK;
    for (auto& f : scene.frames) {
        hr = b.Frame(f, next);
        if (FAILED(hr))
            break;
        next = &(*next)->pFrameSibling;
    }
    if (FAILED(hr)) {
        // Frees whatever was built through the same allocator. A root that is still null, because
        // the first frame failed, is simply skipped by D3DXFrameDestroy.
        D3DXFrameDestroy(root, alloc);
        return hr;
    }
    // Skipped when no controller pointer is passed or the file has no animation sets;
    // *animController then stays null.
    if (animController && !scene.animationSets.empty()) {
        auto data = std::make_shared<ID3DXAnimationController::Data>();
        std::vector<D3DXMATRIX*> outputs;
        // Each animation drives the first frame of its name; the names are
        // looked up once, so a file of many frames and animations loads in
        // time that grows with their sum, not their product.
        std::unordered_map<std::string_view, int> firstOfName;
        // The string_view keys point into b.m_frames, which outlives the map. emplace keeps the
        // first index for a repeated name: with two frames named Arm at slots 3 and 7, Arm's
        // animations drive slot 3. Unnamed frames still take an output slot but cannot be
        // targeted.
        for (const auto& [name, matrix] : b.m_frames) {
            if (!name.empty())
                firstOfName.emplace(name, static_cast<int>(outputs.size()));
            outputs.push_back(matrix);
        }
        for (const auto& set : scene.animationSets) {
            std::vector<int> map;
            for (const auto& an : set.animations) {
                const auto found = firstOfName.find(an.frame);
                // -1 marks an animation whose frame name matches no frame.
                map.push_back(found == firstOfName.end() ? -1 : found->second);
            }
            data->outputOf.push_back(std::move(map));
        }
        data->scene.ticksPerSecond = scene.ticksPerSecond;
        // scene's animation sets are moved out here; scene is not read again after this.
        data->scene.animationSets = std::move(scene.animationSets);
        UINT sets = static_cast<UINT>(data->scene.animationSets.size());
        hr = ID3DXAnimationController::Create(data, outputs, static_cast<UINT>(outputs.size()), sets, 2, 30,
                                              animController);
        if (FAILED(hr)) {
            D3DXFrameDestroy(root, alloc);
            return Fail("cannot create the animation controller", hr);
        }
    }
    *frameHierarchy = root;
    return D3D_OK;
}

} // namespace

// The pointer refers to this thread's string and can change with the next load on the same thread.
const char* D3DXGetLastMeshError() { return t_meshError.c_str(); }

const char* D3DXGetLastMeshSizeRefusal() { return t_meshSizeRefusal.c_str(); }

// The ID3DXLoadUserData argument is unnamed and never used, so no user-data callbacks run.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD sizeOfMemory, DWORD meshOptions,
                                           IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                                           ID3DXLoadUserData*, D3DXFRAME** frameHierarchy,
                                           ID3DXAnimationController** animController) {
    // The outputs are nulled before argument checks, so even an invalid call leaves no stale
    // pointers.
    if (frameHierarchy)
        *frameHierarchy = nullptr;
    if (animController)
        *animController = nullptr;
    // Cleared on every call, so a size refusal describes only this load.
    t_meshSizeRefusal.clear();
    if (!memory || !alloc || !frameHierarchy)
        return Fail("invalid call", D3DERR_INVALIDCALL);
    XFile::Scene scene;
    std::string error;
    bool tooLarge = false;
    // tooLarge separates size refusals from other parse errors; both still return the parser's
    // message.
    if (!XFile::Parse(static_cast<const char*>(memory), sizeOfMemory, scene, error, &tooLarge)) {
        if (tooLarge)
            t_meshSizeRefusal = error;
        return Fail(error);
    }
    // The error text is cleared only after parsing succeeds; a failure inside LoadScene sets it
    // again.
    t_meshError.clear();
    return LoadScene(scene, meshOptions, device, alloc, frameHierarchy, animController);
}

HRESULT D3DXLoadMeshHierarchyFromXA(LPCSTR filename, DWORD meshOptions, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData*, D3DXFRAME** frameHierarchy,
                                    ID3DXAnimationController** animController) {
    if (frameHierarchy)
        *frameHierarchy = nullptr;
    if (animController)
        *animController = nullptr;
    t_meshSizeRefusal.clear();
    if (!filename || !alloc || !frameHierarchy)
        return Fail("invalid call", D3DERR_INVALIDCALL);
    XFile::Scene scene;
    std::string error;
    bool tooLarge = false;
    if (!XFile::ParseFile(filename, scene, error, &tooLarge)) {
        if (tooLarge)
            t_meshSizeRefusal = std::string(filename) + ": " + error;
        // A missing file gives D3DERR_NOTFOUND and an existing but unparsable one gives
        // D3DXERR_INVALIDDATA. This is decided only after the parse fails.
        return Fail(std::string(filename) + ": " + error, Platform::FileExists(filename) ? D3DXERR_INVALIDDATA
                                                                                        : D3DERR_NOTFOUND);
    }
    t_meshError.clear();
    return LoadScene(scene, meshOptions, device, alloc, frameHierarchy, animController);
}

HRESULT D3DXFrameDestroy(D3DXFRAME* frameRoot, ID3DXAllocateHierarchy* alloc) {
    if (!alloc)
        return D3DERR_INVALIDCALL;
    // Siblings iteratively, children recursively (depth is capped by the reader).
    while (frameRoot) {
        // The sibling is read before DestroyFrame, because the frame cannot be touched afterwards.
        D3DXFRAME* sibling = frameRoot->pFrameSibling;
        D3DXMESHCONTAINER* c = frameRoot->pMeshContainer;
        // All containers of the frame are destroyed first, then its children, then the frame
        // itself.
        while (c) {
            D3DXMESHCONTAINER* nextC = c->pNextMeshContainer;
            alloc->DestroyMeshContainer(c);
            c = nextC;
        }
        if (frameRoot->pFrameFirstChild)
            D3DXFrameDestroy(frameRoot->pFrameFirstChild, alloc);
        alloc->DestroyFrame(frameRoot);
        frameRoot = sibling;
    }
    return D3D_OK;
}

// Depth-first pre-order search that returns the first match. A null name matches nothing, though
// the whole tree is still walked.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* frameRoot, LPCSTR name) {
    for (const D3DXFRAME* f = frameRoot; f; f = f->pFrameSibling) {
        if (name && f->Name && std::strcmp(f->Name, name) == 0)
            return const_cast<D3DXFRAME*>(f);
        if (D3DXFRAME* hit = D3DXFrameFind(f->pFrameFirstChild, name))
            return hit;
    }
    return nullptr;
}

HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* frameRoot, D3DXVECTOR3* objectCenter,
                                         FLOAT* objectRadius) {
    if (!frameRoot || !objectCenter || !objectRadius)
        return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> points;
    // Held in std::function so the lambda can call itself for each child list.
    std::function<void(const D3DXFRAME*, const D3DXMATRIX&)> walk = [&](const D3DXFRAME* f, const D3DXMATRIX& parent) {
        for (; f; f = f->pFrameSibling) {
            // The local matrix is applied before the parent's, so transforms accumulate from the
            // root downward.
            D3DXMATRIX m = f->TransformationMatrix * parent;
            for (const D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
                ID3DXMesh* mesh = c->MeshData.pMesh;
                if (!mesh)
                    continue;
                for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
                    D3DXVECTOR3 p;
                    // Reads the first twelve bytes of each vertex as its position, the place where
                    // BuildMesh writes it.
                    std::memcpy(&p, mesh->Vertex(v), sizeof(p));
                    D3DXVec3TransformCoord(&p, &p, &m);
                    points.push_back(p);
                }
            }
            walk(f->pFrameFirstChild, m);
        }
    };
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    walk(frameRoot, id);
    // With no mesh vertices anywhere, the result is a zero sphere at the origin instead of a call
    // with zero points.
    if (points.empty()) {
        *objectCenter = D3DXVECTOR3(0, 0, 0);
        *objectRadius = 0;
        return D3D_OK;
    }
    return D3DXComputeBoundingSphere(points.data(), static_cast<DWORD>(points.size()), sizeof(D3DXVECTOR3),
                                     objectCenter, objectRadius);
}

/*
 * Keeps shared Direct3D 9 resources (textures, loaded frame hierarchies with their animation
 * controllers, effects, models and graphic objects) in vectors of records, and looks up each
 * file-backed kind by name with a linear search. Textures, hierarchies and effects are counted:
 * asking again for the same name raises the record's count and returns the stored object, and a
 * release lowers the count and frees the object only at the last one. Models load through
 * CDX9KelModel::LoadFromFile, which comes back here for a shared hierarchy and, through
 * CAllocateHierarchy, for each material's texture, so destroying a hierarchy hands its textures
 * back to this manager. Effects and graphic objects hear of device loss and reset through OnLost
 * and Restore.
 */
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/resources/CDX9KelBaseGrapRes.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "platform/d3dx/ImageReason.h"
#include "platform/os/ResultCodes.h"

#include <cstring>
#include <new>
#include <string>

namespace Vorna2 {

// Parameter names for effects, one for each of the KEL_FX_HANDLE_COUNT slots, listed in slot
// order.
const char* const kKelEffectHandleNames[KEL_FX_HANDLE_COUNT] = {
    "g_LightDir",        "g_LightDiffuse",       "g_LightAmbient",
    "g_SunVector",       "g_SunColor",           "g_SunShininess",
    "g_SunStrength",     "g_MatrixWorld",        "g_MatrixWorldInverseTranspose",
    "g_MatrixWorldViewProj", "g_MatrixView",     "g_MatrixViewProj",
    "g_MatrixViewInverse", "g_VectorViewPos",    "g_MaterialDiffuse",
    "g_MaterialAmbient", "g_MaterialSpecular",   "g_MaterialEmissive",
    "g_MaterialPower",   "g_TextureMain",        "g_TextureNormal",
    "g_TextureNoise",    "g_Time"};

// The holder's view-projection starts as identity rather than holding undefined values.
CDX9KelEffect::CDX9KelEffect() { D3DXMatrixIdentity(&m_mViewProjection); }

namespace {

// Copies a name into a fixed record field.
void CopyName(char (&out)[CDX9KelGraphicsResManager::kNameSize], const char* name) {
    // The whole field is zeroed first, and at most kNameSize-1 characters are copied, so the last
    // byte stays zero and the name is always terminated. A longer name is stored cut to that
    // length.
    std::memset(out, 0, sizeof out);
    std::strncpy(out, name, sizeof out - 1);
}

// Why the picture reader refused the file (the scans of a JPEG past the
// limit, a PNG's data past its pixels...), on the line after the texture
// failure line; a note the log does not count, so a failed texture stays
// one error. Nothing when the reader gave no reason.
void LogImageFailureReason(const std::string& path) {
    const char* why = D3DXGetLastImageReason();
    if (*why) g_Log.Write(LOG_INFO, "Texture reason: %s: %s\n", path.c_str(), why);
}

} // namespace

// Textures are released first. When models and hierarchies are destroyed afterwards, their mesh
// containers' ReleaseTexture calls find no record and return false, so the already-released
// textures are not touched. Models go before hierarchies, so each model's ReleaseXFile still finds
// its record.
CDX9KelGraphicsResManager::~CDX9KelGraphicsResManager() {
    ReleaseAllTextures();
    DeleteAllModels();
    ReleaseAllEffects();
    ReleaseAllXFiles();
    DeleteAllGrapRes();
}

// ---------------------------------------------------------------------------
// Textures.
int CDX9KelGraphicsResManager::FindTexture(const char* fileName) const {
    // The index returned is a position in m_Textures. ReleaseTexture's erase shifts later records,
    // so an index holds only until the next release.
    if (!fileName) return -1;
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (CDX9KelUtils::GetIdenticalString(m_Textures[i].name, fileName)) return static_cast<int>(i);
    return -1;
}

int CDX9KelGraphicsResManager::FindTextureIndex(const IDirect3DBaseTexture9* texture) const {
    if (!texture) return -1;
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i].texture == texture) return static_cast<int>(i);
    return -1;
}

int CDX9KelGraphicsResManager::GetTextureCount(int index) const {
    // An index outside the vector gives a count of 0 instead of failing.
    return index >= 0 && size_t(index) < m_Textures.size() ? m_Textures[size_t(index)].count : 0;
}

IDirect3DBaseTexture9* CDX9KelGraphicsResManager::CreateTextureFromFile(IDirect3DDevice9* device,
                                                                        const char* fileName, const char* folder,
                                                                        bool plainLoad, D3DCOLOR colorKey,
                                                                        D3DXIMAGE_INFO* outImageInfo) {
    if (!fileName || !fileName[0]) return nullptr;
    // The lookup is keyed on fileName alone, and the folder plays no part in it: the same name
    // asked for from another folder returns the texture loaded first. A hit only raises the count
    // and hands back the stored pointer and image info, and each such return needs its own
    // ReleaseTexture. A hit needs no device, because the device is checked only before a real
    // load.
    const int found = FindTexture(fileName);
    if (found >= 0) {
        TextureRecord& r = m_Textures[size_t(found)];
        ++r.count;
        if (outImageInfo) *outImageInfo = r.info;
        return r.texture;
    }
    if (!device) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelGraphicsResManager : CreateTextureFromFile : pD3DDevice == NULL \n");
        return nullptr;
    }
    // The folder and name are joined whole, as a path text holds them.
    const std::string path = CDX9KelUtils::CutPath(std::string(folder ? folder : "") + fileName);
    D3DXIMAGE_INFO info{};
    // The image info is read before loading so that its ResourceType can choose the creator (2D,
    // volume or cube). The same info is stored in the record for later hits.
    HRESULT hr = D3DXGetImageInfoFromFileA(path.c_str(), &info);
    if (FAILED(hr)) {
        g_Log.Write(LOG_ERROR, "Texture not found: %s, DirectX Error String: %s\n", path.c_str(),
                    DXGetErrorStringA(hr));
        LogImageFailureReason(path);
        // A picture claiming more pixels than any texture has is refused
        // before it is decoded; a note beside the error says which file and
        // what size.
        if (*D3DXGetLastImageSizeRefusal())
            g_Log.Write(LOG_INFO, "Texture too large: %s\n", D3DXGetLastImageSizeRefusal());
        return nullptr;
    }
    IDirect3DBaseTexture9* base = nullptr;
    IUnknown* made = nullptr;
    const char* failedCall = nullptr;
    switch (info.ResourceType) {
    case D3DRTYPE_TEXTURE: {
        IDirect3DTexture9* t = nullptr;
        // A plain load takes every D3DX default. Otherwise the Ex call asks for one mip level in
        // the managed pool and applies colorKey, and in D3DX a key of 0 turns colour keying off.
        // Volume and cube files ignore both plainLoad and colorKey.
        if (plainLoad) {
            hr = D3DXCreateTextureFromFileA(device, path.c_str(), &t);
            failedCall = "D3DXCreateTextureFromFile failed: ";
        } else {
            hr = D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                              D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, colorKey, nullptr, nullptr,
                                              &t);
            failedCall = "D3DXCreateTextureFromFileEx failed: ";
        }
        made = t;
        break;
    }
    case D3DRTYPE_VOLUMETEXTURE: {
        IDirect3DVolumeTexture9* t = nullptr;
        hr = D3DXCreateVolumeTextureFromFileA(device, path.c_str(), &t);
        failedCall = "D3DXCreateVolumeTextureFromFile failed: ";
        made = t;
        break;
    }
    case D3DRTYPE_CUBETEXTURE: {
        IDirect3DCubeTexture9* t = nullptr;
        hr = D3DXCreateCubeTextureFromFileA(device, path.c_str(), &t);
        failedCall = "D3DXCreateCubeTextureFromFile failed: ";
        made = t;
        break;
    }
    default:
        g_Log.Write(LOG_ERROR, "Texture of no known kind: %s\n", path.c_str());
        return nullptr;
    }
    // A call that reports success but gives no texture is still a failure, logged as E_FAIL. The
    // reader's reason is only asked for when the D3DX call itself failed.
    if (FAILED(hr) || !made) {
        g_Log.Write(LOG_ERROR, "%s%s, DirectX Error String: %s\n", failedCall, path.c_str(),
                    DXGetErrorStringA(FAILED(hr) ? hr : E_FAIL));
        if (FAILED(hr)) LogImageFailureReason(path);
        SafeReleaseCom(made);
        return nullptr;
    }
    // QueryInterface adds a reference to base, so after made is released the record owns exactly
    // one reference.
    hr = made->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base));
    made->Release();
    if (FAILED(hr) || !base) return nullptr;
    TextureRecord r;
    CopyName(r.name, fileName);
    r.texture = base;
    r.info = info;
    r.count = 1;
    m_Textures.push_back(r);
    if (outImageInfo) *outImageInfo = info;
    return base;
}

// Returns false for a null pointer or a texture this manager did not create. Only the last release
// frees the texture and erases the record, which moves the records after it down by one.
bool CDX9KelGraphicsResManager::ReleaseTexture(IDirect3DBaseTexture9* texture) {
    const int i = FindTextureIndex(texture);
    if (i < 0) return false;
    TextureRecord& r = m_Textures[size_t(i)];
    if (r.count > 1) {
        --r.count;
        return true;
    }
    SafeReleaseCom(r.texture);
    m_Textures.erase(m_Textures.begin() + i);
    return true;
}

void CDX9KelGraphicsResManager::ReleaseAllTextures() {
    // Frees every texture whatever its count, so any pointer handed out earlier is no longer
    // valid.
    for (TextureRecord& r : m_Textures) SafeReleaseCom(r.texture);
    m_Textures.clear();
}

// ---------------------------------------------------------------------------
// Frame hierarchies.
int CDX9KelGraphicsResManager::FindXFileIndex(const char* fileName) const {
    if (!fileName) return -1;
    for (size_t i = 0; i < m_XFiles.size(); ++i)
        if (CDX9KelUtils::GetIdenticalString(m_XFiles[i].name, fileName)) return static_cast<int>(i);
    return -1;
}

// Hierarchies are matched by their root pointer here, because ReleaseXFile receives only the root.
int CDX9KelGraphicsResManager::FindXFileByFrame(const D3DXFRAME* rootFrame) const {
    if (!rootFrame) return -1;
    for (size_t i = 0; i < m_XFiles.size(); ++i)
        if (m_XFiles[i].root == rootFrame) return static_cast<int>(i);
    return -1;
}

bool CDX9KelGraphicsResManager::AddXFile(const char* fileName, D3DXFRAME* rootFrame,
                                         ID3DXAnimationController* controller, DWORD faceCount) {
    // The record keeps its own clone of the controller, with the same output, set, track and event
    // capacities. The caller keeps the controller it passed in, and nothing is added if cloning
    // fails. No check is made for an existing record with the same name.
    if (!rootFrame || !fileName) return false;
    XFileRecord r;
    if (controller &&
        FAILED(controller->CloneAnimationController(controller->GetMaxNumAnimationOutputs(),
                                                    controller->GetMaxNumAnimationSets(), controller->GetMaxNumTracks(),
                                                    controller->GetMaxNumEvents(), &r.controller)))
        return false;
    CopyName(r.name, fileName);
    r.root = rootFrame;
    r.count = 1;
    r.faces = faceCount;
    m_XFiles.push_back(r);
    return true;
}

// Every caller shares one frame tree, but each caller of a hierarchy that has a controller gets a
// fresh clone, so their animation times move separately. The count is raised first and taken back
// if cloning fails. The face count is the one stored when the file was loaded.
D3DXFRAME* CDX9KelGraphicsResManager::GetXFile(const char* fileName, ID3DXAnimationController** outController,
                                               DWORD* outFaceCount) {
    const int i = FindXFileIndex(fileName);
    if (i < 0) return nullptr;
    XFileRecord& r = m_XFiles[size_t(i)];
    ++r.count;
    if (r.controller) {
        if (!outController) return nullptr;
        ID3DXAnimationController* c = r.controller;
        if (FAILED(c->CloneAnimationController(c->GetMaxNumAnimationOutputs(), c->GetMaxNumAnimationSets(),
                                               c->GetMaxNumTracks(), c->GetMaxNumEvents(), outController))) {
            --r.count;
            return nullptr;
        }
    } else if (outController) {
        *outController = nullptr;
    }
    if (outFaceCount) *outFaceCount = r.faces;
    return r.root;
}

bool CDX9KelGraphicsResManager::ReleaseXFile(D3DXFRAME* rootFrame) {
    const int i = FindXFileByFrame(rootFrame);
    if (i < 0) return false;
    XFileRecord& r = m_XFiles[size_t(i)];
    if (r.count > 1) {
        --r.count;
        return true;
    }
    // Root and controller are copied out before the erase, because erase invalidates r.
    // D3DXFrameDestroy then frees the tree through CAllocateHierarchy, whose DestroyMeshContainer
    // returns each texture to this manager.
    D3DXFRAME* root = r.root;
    ID3DXAnimationController* controller = r.controller;
    m_XFiles.erase(m_XFiles.begin() + i);
    CAllocateHierarchy alloc(this);
    D3DXFrameDestroy(root, &alloc);
    SafeReleaseCom(controller);
    return true;
}

void CDX9KelGraphicsResManager::ReleaseAllXFiles() {
    // Destroys every hierarchy from the back, whatever its count, with the same teardown as a last
    // ReleaseXFile.
    while (!m_XFiles.empty()) {
        XFileRecord r = m_XFiles.back();
        m_XFiles.pop_back();
        CAllocateHierarchy alloc(this);
        D3DXFrameDestroy(r.root, &alloc);
        SafeReleaseCom(r.controller);
    }
}

// ---------------------------------------------------------------------------
// Effects.
int CDX9KelGraphicsResManager::FindEffect(const char* fileName) const {
    if (!fileName) return -1;
    for (size_t i = 0; i < m_Effects.size(); ++i)
        if (CDX9KelUtils::GetIdenticalString(m_Effects[i].name, fileName)) return static_cast<int>(i);
    return -1;
}

int CDX9KelGraphicsResManager::FindEffectIndex(const CDX9KelEffect* holder) const {
    if (!holder) return -1;
    // Fast path: the holder's stored slot is trusted only if the record in that slot still points
    // back at this holder. Otherwise the whole vector is scanned.
    if (holder->m_iIndex >= 0 && size_t(holder->m_iIndex) < m_Effects.size() &&
        m_Effects[size_t(holder->m_iIndex)].holder == holder)
        return holder->m_iIndex;
    for (size_t i = 0; i < m_Effects.size(); ++i)
        if (m_Effects[i].holder == holder) return static_cast<int>(i);
    return -1;
}

CDX9KelEffect* CDX9KelGraphicsResManager::CreateEffectFromFile(IDirect3DDevice9* device, const char* fileName,
                                                               const char* path) {
    if (!fileName || !fileName[0]) return nullptr;
    // Effects are keyed on fileName. path, when given, is the file actually read and is not part
    // of the key.
    const int found = FindEffect(fileName);
    if (found >= 0) {
        ++m_Effects[size_t(found)].count;
        return m_Effects[size_t(found)].holder;
    }
    if (!device) {
        g_Log.Write(LOG_ERROR, "%s", "Error : CDX9KelGraphicsResManager : CreateEffectFromFile : pD3DDevice == NULL \n");
        return nullptr;
    }
    const std::string file = CDX9KelUtils::CutPath(path ? path : fileName);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The error buffer receives the effect compiler's messages, which are logged below when a load
    // fails.
    const HRESULT hr = D3DXCreateEffectFromFileA(device, file.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    if (FAILED(hr) || !effect) {
        g_Log.Write(LOG_ERROR, "Error : CDX9KelGraphicsResManager : CreateEffectFromFile : D3DXCreateEffectFromFile :%s\n",
                    DXGetErrorStringA(FAILED(hr) ? hr : E_FAIL));
        if (errors && errors->GetBufferPointer())
            g_Log.Write(LOG_ERROR, "Error : CDX9KelGraphicsResManager : CreateEffectFromFile : D3DXCreateEffectFromFile :%s\n",
                        static_cast<const char*>(errors->GetBufferPointer()));
        SafeReleaseCom(errors);
        SafeReleaseCom(effect);
        return nullptr;
    }
    SafeReleaseCom(errors);
    // The holder owns the effect. Its m_iIndex is the slot the record is about to take, which is
    // what FindEffectIndex's fast path checks.
    auto* holder = new (std::nothrow) CDX9KelEffect();
    if (!holder) {
        effect->Release();
        return nullptr;
    }
    holder->m_pEffect = effect;
    holder->m_iIndex = static_cast<int>(m_Effects.size());
    EffectRecord r;
    CopyName(r.name, fileName);
    r.holder = holder;
    r.count = 1;
    m_Effects.push_back(r);
    return holder;
}

void CDX9KelGraphicsResManager::ReleaseAllEffects() {
    // Frees each effect and deletes its holder whatever its count, so every holder pointer handed
    // out dangles afterwards.
    for (EffectRecord& r : m_Effects) {
        if (r.holder) SafeReleaseCom(r.holder->m_pEffect);
        delete r.holder;
        r.holder = nullptr;
    }
    m_Effects.clear();
}

// ---------------------------------------------------------------------------
// Models.
CDX9KelModel* CDX9KelGraphicsResManager::CreateModel(IDirect3DDevice9* device, const char* folder,
                                                     const char* fileName) {
    if (!device || !folder || !folder[0] || !fileName || !fileName[0]) return nullptr;
    // Each call builds a new model, even for a file already loaded. Only the frame hierarchy is
    // shared, through GetXFile inside LoadFromFile.
    auto* model = new (std::nothrow) CDX9KelModel();
    if (!model) return nullptr;
    if (FAILED(model->LoadFromFile(this, device, folder, fileName))) {
        g_Log.Write(LOG_ERROR, "X-file not load: %s from folder: %s\n", fileName, folder);
        // A file that asks for more frames, meshes, data objects or triangles
        // than a model may have: a note beside the error says which file and
        // which limit.
        if (*D3DXGetLastMeshSizeRefusal())
            g_Log.Write(LOG_INFO, "X-file too large: %s\n", D3DXGetLastMeshSizeRefusal());
        // Undoes whatever LoadFromFile acquired before it failed, either the hierarchy reference
        // or the controller.
        ReleaseModelResources(model);
        delete model;
        return nullptr;
    }
    m_Models.push_back(model);
    // The id is the base plus the model's position at push time. For example, with base 1000 the
    // third model added gets 1002.
    model->m_iId = static_cast<int>(m_dwModelIdBase + m_Models.size() - 1);
    return model;
}

void CDX9KelGraphicsResManager::ReleaseModelResources(CDX9KelModel* model) {
    if (!model) return;
    // The root is nulled after its hierarchy reference is dropped, so a second call does nothing
    // to the hierarchy.
    if (model->m_pFrameRoot) ReleaseXFile(model->m_pFrameRoot);
    model->m_pFrameRoot = nullptr;
    SafeReleaseCom(model->m_pAnimController);
}

void CDX9KelGraphicsResManager::DeleteAttachedModels() {
    // i does not advance after an erase, because the next model has moved into slot i.
    for (size_t i = 0; i < m_Models.size();) {
        CDX9KelModel* m = m_Models[i];
        if (m && m->m_bAttached) {
            ReleaseModelResources(m);
            delete m;
            m_Models.erase(m_Models.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void CDX9KelGraphicsResManager::DeleteAllModels() {
    for (CDX9KelModel* m : m_Models) {
        ReleaseModelResources(m);
        delete m;
    }
    m_Models.clear();
}

// ---------------------------------------------------------------------------
// Graphic objects.
bool CDX9KelGraphicsResManager::AddGrapRes(CDX9KelBaseGrapRes* object) {
    if (!object) return false;
    m_GrapRes.push_back(object);
    return true;
}

bool CDX9KelGraphicsResManager::DeleteGrapRes(const char* name) {
    // Removes every object whose name matches within kNameSize characters, and returns true even
    // when none matched.
    if (!name || !name[0]) return false;
    for (size_t i = 0; i < m_GrapRes.size();) {
        CDX9KelBaseGrapRes* o = m_GrapRes[i];
        if (o && std::strncmp(o->m_szName, name, CDX9KelBaseGrapRes::kNameSize) == 0) {
            o->Release();
            delete o;
            m_GrapRes.erase(m_GrapRes.begin() + long(i));
        } else {
            ++i;
        }
    }
    return true;
}

void CDX9KelGraphicsResManager::DeleteAllGrapRes() {
    for (CDX9KelBaseGrapRes* o : m_GrapRes) {
        if (!o) continue;
        o->Release();
        delete o;
    }
    m_GrapRes.clear();
}

void CDX9KelGraphicsResManager::ProcessGrapRes() {
    // Objects are processed in the order they were added.
    for (CDX9KelBaseGrapRes* o : m_GrapRes)
        if (o) o->Process();
}

void CDX9KelGraphicsResManager::OnLost() {
    // D3DX effects need OnLostDevice before the device is reset and OnResetDevice after it, which
    // Restore gives. Graphic objects are told in the same order.
    for (EffectRecord& r : m_Effects)
        if (r.holder && r.holder->m_pEffect) r.holder->m_pEffect->OnLostDevice();
    for (CDX9KelBaseGrapRes* o : m_GrapRes)
        if (o) o->OnLost();
}

void CDX9KelGraphicsResManager::Restore() {
    for (EffectRecord& r : m_Effects)
        if (r.holder && r.holder->m_pEffect) r.holder->m_pEffect->OnResetDevice();
    for (CDX9KelBaseGrapRes* o : m_GrapRes)
        if (o) o->Restore();
}

} // namespace Vorna2

/*
 * Loads Direct3D resources and registers each with the manager of its kind: textures from image
 * files or created empty on the device, effects from files, mesh hierarchies with their animation
 * controllers, and models built on those. A load by folder and name first asks
 * ShareByNameAndFolder for an existing resource and returns that instead of loading again. On
 * device loss, the default-pool objects are dropped in OnLost and rebuilt in Restore from the
 * sizes and formats each resource stored. File textures, marked by usage 0, keep their texture
 * across the loss. Failures are logged with the path cut by CutPath, and the loader's own reason
 * follows on an information line.
 */
#include "engine3/core/resources/CDX9KelGraphicResources.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelModel.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "platform/d3dx/ImageReason.h"
#include "platform/os/ResultCodes.h"

namespace Vorna3D {

namespace {
// Folder and file name joined without a separator, whole: a path longer
// than the system takes is refused by the file layer, never cut into the
// name of some other file.
std::string JoinPath(const char* folder, const char* file) { return std::string(folder) + file; }

// A loader's reason, which names the path it was given, with the path
// shown as a path text holds it, as in the texture lines.
std::string WithShownPath(const std::string& why, const std::string& path) {
    // Every occurrence of the full path inside the reason is replaced by its cut form. For
    // example, a reason naming the path twice gets both copies replaced, and the text around them
    // is kept.
    const std::string shown = CDX9KelUtils::CutPath(path);
    // The empty-path check is needed, not cosmetic: find("") matches at every position and would
    // never advance `from`. When CutPath returns a text of the path's own length, the reason is
    // returned unchanged.
    if (path.empty() || shown.size() == path.size()) return why;
    std::string text;
    std::size_t from = 0;
    // The search runs over the original reason, resuming just past each match. The replacements
    // written into `text` are therefore never rescanned.
    for (std::size_t at = why.find(path); at != std::string::npos; at = why.find(path, from)) {
        text.append(why, from, at - from).append(shown);
        from = at + path.size();
    }
    // This appends the tail after the last match. When nothing matched, it appends the whole
    // reason.
    return text.append(why, from, std::string::npos);
}

// Why the picture reader refused the file at `path` (the scans of a JPEG
// past the limit, a PNG's data past its pixels...), on the line after the
// texture failure line, naming the file as that line shows it; an
// information line the log does not count, so a failed texture stays one
// error. Nothing when the reader gave no reason.
void LogImageFailureReason(const std::string& path, const std::string& shown) {
    // This is read right after the failing call. An empty string means the reader recorded no
    // reason, and then no line is written.
    const char* why = D3DXGetLastImageReason();
    if (*why)
        g_Log.Write(LOG_INFO, "%s%s%s%s\n", "Texture reason: ", shown.c_str(), ": ", WithShownPath(why, path).c_str());
}
} // namespace

// ---------------------------------------------------------------------------
void CDX9KelGraphicResourceTexture::Release() { SafeReleaseCom(m_pTexture); }

// Only textures with a non-zero usage give up their texture here. These are the ones
// CreateDinamicTexture made in the default pool. File textures, with usage 0, are left alone.
void CDX9KelGraphicResourceTexture::OnLost(int) {
    if (m_dwUsage != 0)
        SafeReleaseCom(m_pTexture);
}

// This rebuilds a dropped non-file texture from its stored width, height, levels, usage and format
// in the default pool. On failure it logs and leaves m_pTexture null, so a later Restore tries
// again.
void CDX9KelGraphicResourceTexture::Restore(IDirect3DDevice9* pDevice) {
    if (m_dwUsage == 0 || m_pTexture || !pDevice)
        return;
    IDirect3DTexture9* t = nullptr;
    if (FAILED(pDevice->CreateTexture(m_dwWidth, m_dwHeight, m_dwMipLevels, m_dwUsage,
                                      static_cast<D3DFORMAT>(m_dwFormat), D3DPOOL_DEFAULT, &t, nullptr))) {
        g_Log.Write(3, "CDX9KelGraphicResourceTexture::Restore() : f_pD3DDevice->CreateTexture failed \n");
        return;
    }
    m_pTexture = t;
}

void CDX9KelGraphicResourceEffect::Release() { SafeReleaseCom(m_pEffect); }
// The effect object itself is kept across the loss. Only its device-dependent state is dropped
// here, and Restore rebuilds it with OnResetDevice. The device argument is not needed for that.
void CDX9KelGraphicResourceEffect::OnLost(int) {
    if (m_pEffect)
        m_pEffect->OnLostDevice();
}
void CDX9KelGraphicResourceEffect::Restore(IDirect3DDevice9*) {
    if (m_pEffect)
        m_pEffect->OnResetDevice();
}

// D3DXFrameDestroy frees the frames and mesh containers through the allocator passed to it. That
// is why a CAllocateHierarchy is built here, as in the load.
CDX9KelGraphicResourceFrame::~CDX9KelGraphicResourceFrame() {
    if (m_pFrameRoot) {
        CAllocateHierarchy alloc;
        D3DXFrameDestroy(m_pFrameRoot, &alloc);
        m_pFrameRoot = nullptr;
    }
    SafeReleaseCom(m_pAnimController);
}

void CDX9KelGraphicResourceDepthStencil::Release() { SafeReleaseCom(m_pSurface); }
// The surface is always dropped on loss. Restore recreates it from the stored size, format and
// discard flag, without multisampling. Its result is not checked, so a failure leaves the surface
// null for the next Restore.
void CDX9KelGraphicResourceDepthStencil::OnLost(int) { SafeReleaseCom(m_pSurface); }
void CDX9KelGraphicResourceDepthStencil::Restore(IDirect3DDevice9* pDevice) {
    if (m_pSurface || !pDevice)
        return;
    pDevice->CreateDepthStencilSurface(m_dwWidth, m_dwHeight, m_Format, D3DMULTISAMPLE_NONE, 0, m_bDiscard,
                                       &m_pSurface, nullptr);
}

void CDX9KelGraphicOffscreenSurface::Release() { SafeReleaseCom(m_pSurface); }
void CDX9KelGraphicOffscreenSurface::OnLost(int) { SafeReleaseCom(m_pSurface); }
void CDX9KelGraphicOffscreenSurface::Restore(IDirect3DDevice9* pDevice) {
    // Restore never recreates surfaces of the managed or scratch pool. Any other pool gets a new
    // surface with the stored size and format, so the old contents are not carried over.
    if (m_pSurface || !pDevice || m_Pool == D3DPOOL_MANAGED || m_Pool == D3DPOOL_SCRATCH)
        return;
    pDevice->CreateOffscreenPlainSurface(m_dwWidth, m_dwHeight, m_Format, m_Pool, &m_pSurface, nullptr);
}

// ---------------------------------------------------------------------------
CDX9KelGraphicResourceTexture* CDX9KelTextureManager::CreateTextureFromFile(const char* szFolder,
                                                                           const char* szFileName,
                                                                           IDirect3DDevice9* pDevice,
                                                                           bool bPlainLoad, D3DCOLOR colorKey) {
    // A null or empty folder or name returns null with no log line. A texture already registered
    // under the same name and folder is returned even when no device is given.
    if (!szFolder || !szFileName || !*szFolder || !*szFileName)
        return nullptr;
    if (CDX9KelBaseResource* shared = ShareByNameAndFolder(szFileName, szFolder))
        return static_cast<CDX9KelGraphicResourceTexture*>(shared);
    if (!pDevice) {
        g_Log.Write(3, "CDX9KelTextureManager::CreateTextureFromFile : pD3DDevice == NULL \n");
        return nullptr;
    }
    std::string path = JoinPath(szFolder, szFileName);
    const std::string shown = CDX9KelUtils::CutPath(path); // as the lines quote it
    D3DXIMAGE_INFO info{};
    // The file header is read first. It chooses the creator below and supplies the size, depth,
    // mip count and formats stored on the resource.
    HRESULT hr = D3DXGetImageInfoFromFileA(path.c_str(), &info);
    if (FAILED(hr)) {
        g_Log.Write(3, "%s%s%s%s\n", "Texture not found: ", shown.c_str(), ", DirectX Error String: ",
                    DXGetErrorStringA(hr));
        // The reader's reason, when there is one, goes on the line after the error line.
        LogImageFailureReason(path, shown);
        // A picture claiming more pixels than any texture has is refused
        // before it is decoded; a note beside the error says which file and
        // what size.
        if (*D3DXGetLastImageSizeRefusal())
            g_Log.Write(LOG_INFO, "%s%s\n", "Texture too large: ", D3DXGetLastImageSizeRefusal());
        return nullptr;
    }
    IDirect3DBaseTexture9* base = nullptr;
    IUnknown* created = nullptr;
    const char* what = nullptr;
    switch (info.ResourceType) {
    case D3DRTYPE_TEXTURE: {
        IDirect3DTexture9* t = nullptr;
        // The plain load uses the D3DX defaults. The other path asks for the file's size and
        // format, a single mip level, usage 0 and the managed pool, with colorKey as the colour
        // replaced by transparent black.
        if (bPlainLoad) {
            hr = D3DXCreateTextureFromFileA(pDevice, path.c_str(), &t);
            what = "D3DXCreateTextureFromFile failed: ";
        } else {
            hr = D3DXCreateTextureFromFileExA(pDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, colorKey,
                                              nullptr, nullptr, &t);
            what = "D3DXCreateTextureFromFileEx failed: ";
        }
        created = t;
        break;
    }
    // Volume and cube images ignore bPlainLoad and colorKey.
    case D3DRTYPE_VOLUMETEXTURE: {
        IDirect3DVolumeTexture9* t = nullptr;
        hr = D3DXCreateVolumeTextureFromFileA(pDevice, path.c_str(), &t);
        what = "D3DXCreateVolumeTextureFromFile failed: ";
        created = t;
        break;
    }
    case D3DRTYPE_CUBETEXTURE: {
        IDirect3DCubeTexture9* t = nullptr;
        hr = D3DXCreateCubeTextureFromFileA(pDevice, path.c_str(), &t);
        what = "D3DXCreateCubeTextureFromFile failed: ";
        created = t;
        break;
    }
    // No reason line is written in this case, because the header was read without error.
    default:
        // Only 2D, volume and cube images make texture resources.
        g_Log.Write(3, "%s%s%s%s\n", "Texture not found: ", shown.c_str(), ", DirectX Error String: ",
                    DXGetErrorStringA(D3DXERR_INVALIDDATA));
        return nullptr;
    }
    // A success code with no object is still logged as a failure, but the reason line is added
    // only when hr itself failed.
    if (FAILED(hr) || !created) {
        g_Log.Write(3, "%s%s%s%s\n", what, shown.c_str(), ", DirectX Error String: ", DXGetErrorStringA(hr));
        if (FAILED(hr))
            LogImageFailureReason(path, shown);
        return nullptr;
    }
    // The object is held as the common base texture interface. The Release that follows drops the
    // creator's reference, so the resource keeps the one QueryInterface added.
    created->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base));
    created->Release();
    auto* res = new CDX9KelGraphicResourceTexture();
    res->m_pTexture = base;
    // Sizes and formats come from the file header, not from the created texture.
    res->m_dwWidth = info.Width;
    res->m_dwHeight = info.Height;
    res->m_dwDepth = info.Depth;
    res->m_dwMipLevels = info.MipLevels;
    res->m_dwFormat = info.Format;
    res->m_dwResourceType = info.ResourceType;
    res->m_dwImageFileFormat = info.ImageFileFormat;
    // Usage 0 marks a file texture: OnLost keeps it and Restore returns at once.
    res->m_dwUsage = 0;
    res->m_strFileName = szFileName;
    res->m_strFolder = szFolder;
    if (!AddNewResource(res))
        return nullptr;
    return res;
}

// There is no sharing lookup here, so each call creates its own default-pool texture. The usage
// given is what lets OnLost and Restore drop and rebuild it; with usage 0 it is treated like a
// file texture.
CDX9KelGraphicResourceTexture* CDX9KelTextureManager::CreateDinamicTexture(const char* szName, DWORD width,
                                                                          DWORD height, DWORD levels, DWORD usage,
                                                                          D3DFORMAT format,
                                                                          IDirect3DDevice9* pDevice) {
    if (!pDevice)
        return nullptr;
    IDirect3DTexture9* t = nullptr;
    if (FAILED(pDevice->CreateTexture(width, height, levels, usage, format, D3DPOOL_DEFAULT, &t, nullptr))) {
        g_Log.Write(3, "CDX9KelTextureManager::CreateDinamicTexture : CreateTexture failed\n");
        return nullptr;
    }
    auto* res = new CDX9KelGraphicResourceTexture();
    res->m_pTexture = t;
    res->m_strName = szName ? szName : "";
    res->m_dwWidth = width;
    res->m_dwHeight = height;
    res->m_dwMipLevels = levels;
    res->m_dwUsage = usage;
    res->m_dwFormat = format;
    res->m_dwResourceType = D3DRTYPE_TEXTURE;
    if (!AddNewResource(res))
        return nullptr;
    return res;
}

// Sharing and argument checks work as in CreateTextureFromFile. The effect is compiled with
// optimisation level 3 and validation skipped.
CDX9KelGraphicResourceEffect* CDX9KelEffectManager::CreateEffectFromFile(const char* szFolder,
                                                                        const char* szFileName,
                                                                        IDirect3DDevice9* pDevice) {
    if (!szFolder || !szFileName || !*szFolder || !*szFileName)
        return nullptr;
    if (CDX9KelBaseResource* shared = ShareByNameAndFolder(szFileName, szFolder))
        return static_cast<CDX9KelGraphicResourceEffect*>(shared);
    if (!pDevice) {
        g_Log.Write(3, "Error : CDX9KelEffectManager::CreateEffectFromFile : pD3DDevice == NULL \n");
        return nullptr;
    }
    std::string path = JoinPath(szFolder, szFileName);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(pDevice, path.c_str(), nullptr, nullptr,
                                           D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_SKIPVALIDATION, nullptr,
                                           &effect, &errors);
    if (FAILED(hr)) {
        g_Log.Write(3, "%s%s\n", "Error : CDX9KelEffectManager::CreateEffectFromFile : D3DXCreateEffectFromFile :",
                    DXGetErrorStringA(hr));
        // The compiler's messages name the full path, so they are cut to the form the log shows.
        if (errors)
            g_Log.Write(3, "%s%s\n",
                        "Error : CDX9KelEffectManager::CreateEffectFromFile : D3DXCreateEffectFromFile :",
                        WithShownPath(static_cast<const char*>(errors->GetBufferPointer()), path).c_str());
        // The error buffer is released on both the failure and the success paths.
        SafeReleaseCom(errors);
        return nullptr;
    }
    SafeReleaseCom(errors);
    auto* res = new CDX9KelGraphicResourceEffect();
    res->m_pEffect = effect;
    res->m_strFileName = szFileName;
    res->m_strFolder = szFolder;
    if (!AddNewResource(res))
        return nullptr;
    // Only newly loaded effects are appended here. Shared ones returned above are not.
    m_vNewEffects.push_back(res);
    return res;
}

// Both out pointers are cleared before any lookup, so every later return leaves them null or set.
// A shared frame gives the caller a fresh clone of its kept controller, with the same output, set,
// track and event limits, so callers do not share playback state.
bool CDX9KelFrameManager::CreateFrameFromFile(CDX9KelGraphicResourceFrame** ppFrame,
                                              ID3DXAnimationController** ppController, const char* szFileName,
                                              const char* szFolder, IDirect3DDevice9* pDevice) {
    if (!ppFrame || !ppController || !szFileName || !szFolder)
        return false;
    *ppFrame = nullptr;
    *ppController = nullptr;
    if (CDX9KelBaseResource* shared = ShareByNameAndFolder(szFileName, szFolder)) {
        auto* f = static_cast<CDX9KelGraphicResourceFrame*>(shared);
        if (f->m_pAnimController) {
            ID3DXAnimationController* c = f->m_pAnimController;
            c->CloneAnimationController(c->GetMaxNumAnimationOutputs(), c->GetMaxNumAnimationSets(),
                                        c->GetMaxNumTracks(), c->GetMaxNumEvents(), ppController);
        }
        *ppFrame = f;
        return true;
    }
    // The folder is given to the loader with the name instead of changing
    // the process's current directory (other threads run meanwhile).
    std::string path = JoinPath(szFolder, szFileName);
    // The allocator is given the device and, while the hierarchy loads, counts faces and notes
    // skinning. Both are copied to the resource below.
    CAllocateHierarchy alloc(pDevice);
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    HRESULT hr = D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, &alloc, nullptr, &root,
                                             &controller);
    // The mesh layer's message is logged only if it recorded one. A controller made before the
    // failure is released.
    if (FAILED(hr) || !root) {
        if (*D3DXGetLastMeshError())
            g_Log.Write(2, "%s%s\n", "CDX9KelFrameManager::CreateFrameFromFile : ", WithShownPath(D3DXGetLastMeshError(), path).c_str());
        SafeReleaseCom(controller);
        return false;
    }
    auto* res = new CDX9KelGraphicResourceFrame();
    res->m_pFrameRoot = root;
    res->m_dwFaces = alloc.m_dwFaces;
    res->m_bSkinned = alloc.m_bSkinned;
    res->m_strFileName = szFileName;
    res->m_strFolder = szFolder;
    // For a new load, the resource keeps a clone as the template later sharers copy from, and the
    // caller gets the original. If cloning fails, deleting res frees the hierarchy through its
    // destructor.
    if (controller &&
        FAILED(controller->CloneAnimationController(controller->GetMaxNumAnimationOutputs(),
                                                    controller->GetMaxNumAnimationSets(),
                                                    controller->GetMaxNumTracks(), controller->GetMaxNumEvents(),
                                                    &res->m_pAnimController))) {
        controller->Release();
        delete res;
        return false;
    }
    // When registration fails, the controller and the resource are released here, because nothing
    // else holds them yet. On success the count is 1, for this caller's reference.
    if (!AddResource(res)) {
        SafeReleaseCom(controller);
        delete res;
        return false;
    }
    res->m_dwRefCount = 1;
    *ppFrame = res;
    *ppController = controller;
    return true;
}

// The frame and effect are loaded through the owner, so they are registered with its managers and
// shared by folder and name. A missing or failed effect leaves the model with a null effect rather
// than failing. The device argument is unused.
CDX9KelModel* CDX9KelModelManager::CreateModelFromFile(CDX9KelGraphicsResManager* pOwner, const char* szFolder,
                                                      const char* szFileName, const char* szEffectFolder,
                                                      const char* szEffectFileName, IDirect3DDevice9*) {
    if (!pOwner || !szFolder || !szFileName || !*szFolder || !*szFileName)
        return nullptr;
    CDX9KelGraphicResourceFrame* frame = nullptr;
    ID3DXAnimationController* controller = nullptr;
    if (!pOwner->CreateFrameFromFile(&frame, &controller, szFileName, szFolder))
        return nullptr;
    CDX9KelGraphicResourceEffect* effect = nullptr;
    if (szEffectFolder && szEffectFileName && *szEffectFolder && *szEffectFileName)
        effect = pOwner->CreateEffectFromFile(szEffectFolder, szEffectFileName);
    auto* model = new CDX9KelModel();
    model->m_pResManager = pOwner;
    model->m_pFrame = frame;
    model->m_pAnimController = controller;
    model->m_pEffect = effect;
    // If Init fails, Release hands back what the model took before it is deleted.
    if (!model->Init()) {
        model->Release();
        delete model;
        return nullptr;
    }
    if (!AddNewResource(model))
        return nullptr;
    return model;
}

// Both the texture and effect managers must be set, and the object must be one this manager holds.
// A count of 1 or less means this call drops the last reference.
bool CDX9KelGraphicObjectsManager::ReleaseGraphicObject(CDX9KelBaseResource* pObject) {
    if (!m_pTextureManager || !m_pEffectManager || !Holds(pObject))
        return false;
    // The last reference: the object's textures, effects and surfaces go
    // back to their managers first, so a released map leaves nothing behind.
    if (pObject->m_dwRefCount <= 1)
        pObject->ReleaseHeldResources();
    return ReleaseResource(pObject);
}

// Forcing the count to 0 sends each object down ReleaseGraphicObject's last-reference branch. When
// that call refuses, for example when the managers are unset, the object is released, deleted and
// its slot freed here.
void CDX9KelGraphicObjectsManager::ReleaseAll() {
    for (std::size_t i = 0; i < m_vResources.size(); ++i) {
        CDX9KelBaseResource* p = m_vResources[i];
        if (!p)
            continue;
        p->m_dwRefCount = 0;
        if (!ReleaseGraphicObject(p)) {
            // Without the manager references the object still goes.
            p->Release();
            delete p;
            FreeSlot(static_cast<DWORD>(i));
        }
    }
}

// A null or empty folder returns false. Otherwise each object from that folder loses one
// reference, and the result is true whatever the individual releases return.
bool CDX9KelGraphicObjectsManager::ReleaseByFolder(const char* szFolder) {
    if (!szFolder || !*szFolder)
        return false;
    for (CDX9KelBaseResource* p : m_vResources)
        if (p && p->m_strFolder == szFolder)
            ReleaseGraphicObject(p);
    return true;
}

} // namespace Vorna3D

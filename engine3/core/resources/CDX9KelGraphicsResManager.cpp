/*
 * Front end over one manager per resource kind, built in Init around a single device. Each Create
 * call checks that its manager exists, passes the stored device on, and logs a refused file with
 * its cut path. On device loss, OnLost and then Restore run over all managers in the same order.
 * Release tears them down with models first, so the frames, textures and effects models hold are
 * returned before their managers go. ReleaseResource and ReleaseByFolder dispatch on a resource's
 * type or folder to the owning manager.
 */
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelModel.h"

namespace Vorna3D {

namespace {

// A refused file's folder and name as its line shows them, cut as a path
// text holds them: a name from a data file may be of any length.
std::string ShownPath(const char* szFolder, const char* szFileName) {
    // A null folder or name counts as empty, so a refusal caused by a null argument can still be
    // logged.
    return CDX9KelUtils::CutPath(std::string(szFolder ? szFolder : "") + (szFileName ? szFileName : ""));
}

} // namespace

// A null device fails before any manager exists. Each manager is initialised with its resource
// type and a count. The graphic objects manager is handed the texture and effect managers, without
// which ReleaseGraphicObject refuses everything.
bool CDX9KelGraphicsResManager::Init(IDirect3DDevice9* pD3DDevice) {
    if (!pD3DDevice) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::Init() : pD3DDevice == NULL \n");
        return false;
    }
    m_pD3DDevice = pD3DDevice;
    m_pTextureManager = new CDX9KelTextureManager();
    m_pEffectManager = new CDX9KelEffectManager();
    m_pGraphObjectManager = new CDX9KelGraphicObjectsManager();
    m_pFrameManager = new CDX9KelFrameManager();
    m_pModelManager = new CDX9KelModelManager();
    m_pDepthStencilManager = new CDX9KelDepthStencilManager();
    m_pOffsreenSurfaceManager = new CDX9KelOffscreenSurfaceManager();
    m_pTextureManager->Init(KEL_RESOURCE_TEXTURE, 100);
    m_pEffectManager->Init(KEL_RESOURCE_EFFECT, 10);
    m_pGraphObjectManager->Init(KEL_RESOURCE_GRAPHIC_OBJECT, 10);
    m_pFrameManager->Init(KEL_RESOURCE_FRAME, 20);
    m_pModelManager->Init(KEL_RESOURCE_MODEL, 50);
    m_pDepthStencilManager->Init(KEL_RESOURCE_DEPTH_STENCIL, 5);
    m_pOffsreenSurfaceManager->Init(KEL_RESOURCE_OFFSCREEN_SURFACE, 5);
    m_pGraphObjectManager->m_pTextureManager = m_pTextureManager;
    m_pGraphObjectManager->m_pEffectManager = m_pEffectManager;
    return true;
}

// The lambda runs a manager's ReleaseAll, deletes it and nulls the pointer. A second Release
// therefore does nothing.
void CDX9KelGraphicsResManager::Release() {
    // Models first: they give their hierarchies, textures and effects back.
    auto drop = [](auto*& manager) {
        if (manager) {
            manager->ReleaseAll();
            delete manager;
            manager = nullptr;
        }
    };
    drop(m_pModelManager);
    if (m_pFrameManager) {
        // The frame manager's ReleaseAll keeps hierarchies a model still
        // holds; what remains now belongs to nobody.
        m_pFrameManager->CDX9KelBaseResourceManager::ReleaseAll();
        delete m_pFrameManager;
        m_pFrameManager = nullptr;
    }
    drop(m_pGraphObjectManager);
    drop(m_pTextureManager);
    drop(m_pEffectManager);
    drop(m_pDepthStencilManager);
    drop(m_pOffsreenSurfaceManager);
}

// Every manager that exists is updated, textures first and models last.
void CDX9KelGraphicsResManager::Update(float fTimeStep) {
    for (CDX9KelBaseResourceManager* m :
         std::initializer_list<CDX9KelBaseResourceManager*>{m_pTextureManager, m_pEffectManager,
                                                            m_pDepthStencilManager, m_pOffsreenSurfaceManager,
                                                            m_pGraphObjectManager, m_pFrameManager,
                                                            m_pModelManager})
        if (m)
            m->Update(fTimeStep);
}

// OnLost and Restore visit the managers in the same order, with graphic objects last. Restore
// gives each manager the device stored by Init.
void CDX9KelGraphicsResManager::OnLost() {
    for (CDX9KelBaseResourceManager* m :
         std::initializer_list<CDX9KelBaseResourceManager*>{m_pTextureManager, m_pEffectManager,
                                                            m_pDepthStencilManager, m_pOffsreenSurfaceManager,
                                                            m_pFrameManager, m_pModelManager,
                                                            m_pGraphObjectManager})
        if (m)
            m->OnLost(0);
}

void CDX9KelGraphicsResManager::Restore() {
    for (CDX9KelBaseResourceManager* m :
         std::initializer_list<CDX9KelBaseResourceManager*>{m_pTextureManager, m_pEffectManager,
                                                            m_pDepthStencilManager, m_pOffsreenSurfaceManager,
                                                            m_pFrameManager, m_pModelManager,
                                                            m_pGraphObjectManager})
        if (m)
            m->Restore(m_pD3DDevice);
}

// A null folder is refused here, while an empty one is refused by the texture manager. Either way,
// that failure is logged at level 2 with the cut path.
CDX9KelGraphicResourceTexture* CDX9KelGraphicsResManager::CreateTextureFromFile(const char* szFolder,
                                                                               const char* szFileName,
                                                                               bool bPlainLoad,
                                                                               D3DCOLOR colorKey) {
    if (!szFileName || !*szFileName || !szFolder)
        return nullptr;
    if (!m_pTextureManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateTextureFromFile() : m_pTextureManager == NULL \n");
        return nullptr;
    }
    auto* t = m_pTextureManager->CreateTextureFromFile(szFolder, szFileName, m_pD3DDevice, bPlainLoad, colorKey);
    if (!t)
        g_Log.Write(2, "%s%s\n", "CDX9KelGraphicsResManager::CreateTextureFromFile() : not create texture from file : ",
                    ShownPath(szFolder, szFileName).c_str());
    return t;
}

// No name or device check is made here. The texture manager refuses a null device, and a null name
// is logged as empty.
CDX9KelGraphicResourceTexture* CDX9KelGraphicsResManager::CreateDinamicTexture(const char* szName, DWORD width,
                                                                              DWORD height, DWORD levels,
                                                                              DWORD usage, D3DFORMAT format) {
    if (!m_pTextureManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateDinamicTexture() : m_pTextureManager == NULL \n");
        return nullptr;
    }
    auto* t = m_pTextureManager->CreateDinamicTexture(szName, width, height, levels, usage, format, m_pD3DDevice);
    if (!t)
        g_Log.Write(3, "%s%s\n", "CDX9KelGraphicsResManager::CreateDinamicTexture() : not create dinamic texture : ",
                    szName ? szName : "");
    return t;
}

// Folder and name checks, including null and empty ones, are left to the effect manager. It also
// logs its own reasons before this line.
CDX9KelGraphicResourceEffect* CDX9KelGraphicsResManager::CreateEffectFromFile(const char* szFolder,
                                                                             const char* szFileName) {
    if (!m_pEffectManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateEffectFromFile() : m_pEffectManager == NULL \n");
        return nullptr;
    }
    auto* e = m_pEffectManager->CreateEffectFromFile(szFolder, szFileName, m_pD3DDevice);
    if (!e)
        g_Log.Write(3, "%s%s\n", "CDX9KelGraphicsResManager::CreateEffectFromFile() : not create effect from file : ",
                    ShownPath(szFolder, szFileName).c_str());
    return e;
}

// Only an object not yet in any slot (index -1) and of the graphic object type is accepted.
bool CDX9KelGraphicsResManager::AddGraphicObject(CDX9KelBaseResource* pObject) {
    if (!m_pGraphObjectManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::AddGraphicObject() : m_pGraphObjectManager == NULL\n");
        return false;
    }
    if (!pObject || pObject->m_iSlotIndex != -1 || pObject->m_dwType != KEL_RESOURCE_GRAPHIC_OBJECT ||
        !m_pGraphObjectManager->AddResource(pObject)) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::AddGraphicObject() : failed m_pGraphObjectManager->AddGraphicObject\n");
        return false;
    }
    return true;
}

bool CDX9KelGraphicsResManager::CreateFrameFromFile(CDX9KelGraphicResourceFrame** ppFrame,
                                                    ID3DXAnimationController** ppController,
                                                    const char* szFileName, const char* szFolder) {
    if (!m_pFrameManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateFrameFromFile() : m_pFrameManager == NULL \n");
        return false;
    }
    if (!m_pFrameManager->CreateFrameFromFile(ppFrame, ppController, szFileName, szFolder, m_pD3DDevice)) {
        g_Log.Write(3, "%s%s\n", "CDX9KelGraphicsResManager::CreateFrameFromFile() : not create frame from file : ",
                    ShownPath(szFolder, szFileName).c_str());
        return false;
    }
    return true;
}

// Model creation goes through this manager's own frame and effect calls, so their failures are
// logged there as well.
CDX9KelModel* CDX9KelGraphicsResManager::CreateModelFromFile(const char* szFolder, const char* szFileName,
                                                            const char* szEffectFolder,
                                                            const char* szEffectFileName) {
    if (!m_pModelManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateFrameFromFile() : m_pModelManager == NULL \n");
        return nullptr;
    }
    auto* m = m_pModelManager->CreateModelFromFile(this, szFolder, szFileName, szEffectFolder, szEffectFileName,
                                                   m_pD3DDevice);
    if (!m)
        g_Log.Write(3, "%s%s\n", "CDX9KelGraphicsResManager::CreateModelFromFile() : not create model from file : ",
                    ShownPath(szFolder, szFileName).c_str());
    return m;
}

// The surface is created with discard on and no multisampling. The same values are stored so
// Restore can rebuild it after a device loss.
CDX9KelGraphicResourceDepthStencil* CDX9KelGraphicsResManager::CreateDepthStencil(const char* szName, DWORD width,
                                                                                 DWORD height, D3DFORMAT format) {
    if (!m_pDepthStencilManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateDepthStencil() : m_pDepthStencilManager == NULL \n");
        return nullptr;
    }
    if (!m_pD3DDevice) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateFrameFromFile() : m_pD3DDevice == NULL \n");
        return nullptr;
    }
    IDirect3DSurface9* s = nullptr;
    if (FAILED(m_pD3DDevice->CreateDepthStencilSurface(width, height, format, D3DMULTISAMPLE_NONE, 0, TRUE, &s,
                                                       nullptr))) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateFrameFromFile() : pGRDepthStencil == NULL \n");
        return nullptr;
    }
    auto* r = new CDX9KelGraphicResourceDepthStencil();
    r->m_pSurface = s;
    r->m_strName = szName ? szName : "";
    r->m_Format = format;
    r->m_bFlag = true;
    r->m_dwWidth = width;
    r->m_dwHeight = height;
    r->m_bDiscard = TRUE;
    // Registered like every other resource, so ReleaseResource finds it.
    if (!m_pDepthStencilManager->AddNewResource(r))
        return nullptr;
    return r;
}

// The surface is always A8R8G8B8 in system memory. Since OnLost drops it and Restore creates a
// blank one, its contents do not survive a device loss.
CDX9KelGraphicOffscreenSurface* CDX9KelGraphicsResManager::CreateOffscreenSurface(const char* szName, DWORD width,
                                                                                 DWORD height) {
    if (!m_pOffsreenSurfaceManager) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateOffscreenSurface() : m_pOffsreenSurfaceManager == NULL \n");
        return nullptr;
    }
    if (!m_pD3DDevice) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateOffscreenSurface() : m_pD3DDevice == NULL \n");
        return nullptr;
    }
    IDirect3DSurface9* s = nullptr;
    if (FAILED(m_pD3DDevice->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s,
                                                         nullptr))) {
        g_Log.Write(3, "CDX9KelGraphicsResManager::CreateOffscreenSurface() : pGRSurface == NULL \n");
        return nullptr;
    }
    auto* r = new CDX9KelGraphicOffscreenSurface();
    r->m_pSurface = s;
    r->m_strName = szName ? szName : "";
    r->m_dwWidth = width;
    r->m_dwHeight = height;
    if (!m_pOffsreenSurfaceManager->AddNewResource(r))
        return nullptr;
    return r;
}

// The resource's type picks its manager. Graphic objects go through ReleaseGraphicObject, so their
// held resources are returned first. An unknown type or a missing manager returns false.
bool CDX9KelGraphicsResManager::ReleaseResource(CDX9KelBaseResource* pResource) {
    if (!pResource) return false;
    CDX9KelBaseResourceManager* owner = nullptr;
    switch (pResource->m_dwType) {
    case KEL_RESOURCE_TEXTURE: owner = m_pTextureManager; break;
    case KEL_RESOURCE_EFFECT: owner = m_pEffectManager; break;
    case KEL_RESOURCE_GRAPHIC_OBJECT:
        return m_pGraphObjectManager && m_pGraphObjectManager->ReleaseGraphicObject(pResource);
    case KEL_RESOURCE_FRAME: owner = m_pFrameManager; break;
    case KEL_RESOURCE_MODEL: owner = m_pModelManager; break;
    case KEL_RESOURCE_DEPTH_STENCIL: owner = m_pDepthStencilManager; break;
    case KEL_RESOURCE_OFFSCREEN_SURFACE: owner = m_pOffsreenSurfaceManager; break;
    default: break;
    }
    return owner && owner->ReleaseResource(pResource);
}

// Models are released before frames, and frames before textures and effects, with graphic objects
// last. A null or empty folder is handled by each manager; the graphic objects manager ignores it.
void CDX9KelGraphicsResManager::ReleaseByFolder(const char* szFolder) {
    for (CDX9KelBaseResourceManager* m :
         std::initializer_list<CDX9KelBaseResourceManager*>{m_pModelManager, m_pFrameManager, m_pTextureManager,
                                                            m_pEffectManager})
        if (m)
            m->ReleaseByFolder(szFolder);
    if (m_pGraphObjectManager)
        m_pGraphObjectManager->ReleaseByFolder(szFolder);
}

} // namespace Vorna3D

/*
 * The scene owns the per-frame world: the font with its text helper, the graphics resources, the
 * cameras, the lights, the render system, the optional managers made from registered factories,
 * the octrees, the cursors and the pick list. Init builds these in a fixed order; each step is
 * logged and returns early when its object already exists. Process advances them every frame, and
 * RenderFrame draws and presents. OnLost and Restore bracket a lost device, and m_bSuspended stops
 * both frame methods between them. Release deletes the objects, first detaching the pointers that
 * the render system and the managers still hold.
 */
#include "engine3/core/CDX9KelScene.h"

#include <algorithm>
#include <new>

#include "engine3/core/CDX9KelApp.h"
#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/CDXFont.h"
#include "engine3/core/render/CDX9KelCameraManager.h"
#include "engine3/core/render/CDX9KelLightManager.h"
#include "engine3/core/render/CDX9KelRender.h"
#include "engine3/core/render/CDX9KelRenderSystem.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/resources/CDX9KelModel.h"
#include "engine3/core/scene/CDXSceneTree.h"
#include "engine3/core/scene/Geometry.h"
#include "platform/window/CursorFile.h"

namespace Vorna3D {

namespace {

// One factory per slot, shared by every scene. A null slot means the manager is not installed and
// InitSlot skips it, so a manager is made only if RegisterManager ran before Init.
KelSceneManagerFactory g_ManagerFactories[KEL_SCENE_MANAGER_SLOTS] = {};

// Read from the scene's data folder by InitRenderSystem.
constexpr const char* kEngineIni = "engine.ini";

} // namespace

void CDX9KelScene::RegisterManager(EKelSceneManagerSlot slot, KelSceneManagerFactory factory) {
    if (slot >= 0 && slot < KEL_SCENE_MANAGER_SLOTS) g_ManagerFactories[slot] = factory;
}

// The space is reserved up front, so picking seldom has to grow the list.
CDX9KelScene::CDX9KelScene() { m_vPickList.reserve(kPickReserve); }

CDX9KelScene::~CDX9KelScene() { Release(); }

IDirect3DDevice9* CDX9KelScene::GetDevice() const { return m_pRender ? m_pRender->GetDevice() : nullptr; }

// Every scene reads the step from the one global FPS counter.
float CDX9KelScene::GetFrameStep() const { return g_FPSCounter.m_fFrameStep; }

HWND CDX9KelScene::GetHWND() const { return m_pApp ? m_pApp->m_hWnd : nullptr; }

int CDX9KelScene::GetWidth() const { return m_pApp ? m_pApp->m_iWidth : 0; }

int CDX9KelScene::GetHeight() const { return m_pApp ? m_pApp->m_iHeight : 0; }

// ---------------------------------------------------------------------------
// Start-up.

bool CDX9KelScene::InitFPSCounter() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitFPSCounter(): ");
    // When the counter already runs, the begun log line is left without OK and the call still
    // succeeds.
    if (m_bFPSCounter) return true;
    Vorna3D::InitFPSCounter(m_fTimeBase);
    m_bFPSCounter = true;
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitScreenText() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitScreenText(): ");
    if (m_pFont) return true;
    m_pFont = new (std::nothrow) CDXFont();
    // A failure here returns false without freeing what was made; Release frees it later.
    if (!m_pFont) return false;
    if (FAILED(m_pFont->CreateText(GetDevice()))) return false;
    // The helper holds the font's own font and sprite pointers, so Release deletes it before the
    // font.
    m_pTextHelper = new (std::nothrow) CDX9KelTextHelper(m_pFont->m_pFont, m_pFont->m_pSprite);
    if (!m_pTextHelper) return false;
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitGrahicsResManager() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitGrahicsResManager(): ");
    if (m_pGraphicsResManager) return true;
    m_pGraphicsResManager = new (std::nothrow) CDX9KelGraphicsResManager();
    // When Init fails, the manager stays in its member for Release to free.
    if (!m_pGraphicsResManager || !m_pGraphicsResManager->Init(GetDevice())) return false;
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitBaseCameraManager() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitBaseCameraManager(): ");
    if (m_pCameraManager) return true;
    m_pCameraManager = new (std::nothrow) CDX9KelCameraManager();
    if (!m_pCameraManager) return false;
    // The full-screen flag and the size come from the render device's actual back buffer, not from
    // the settings file.
    m_pCameraManager->m_bFullScreen = m_pRender->m_iFullScreen != 0;
    if (!m_pCameraManager->SetWindow(static_cast<int>(m_pRender->GetBackBufferWidth()),
                                     static_cast<int>(m_pRender->GetBackBufferHeight()), GetHWND()))
        return false;
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitLightManager() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitLightManager(): ");
    if (m_pLightManager) return true;
    m_pLightManager = new (std::nothrow) CDX9KelLightManager();
    if (!m_pLightManager || !m_pLightManager->Init()) return false;
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitRenderSystem() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitRenderSystem(): Begin\n");
    if (m_pRenderSystem) return true;
    m_pRenderSystem = new (std::nothrow) CDX9KelRenderSystem();
    if (!m_pRenderSystem) return false;
    // Only objects already made are wired in, which is why Init makes the camera and light
    // managers before this step.
    if (m_pRender) m_pRenderSystem->SetRender(m_pRender);
    if (m_pCameraManager) m_pRenderSystem->SetCameraManager(m_pCameraManager);
    if (m_pLightManager) m_pRenderSystem->SetLightManager(m_pLightManager);
    m_pRenderSystem->SetGraphicsResManager(m_pGraphicsResManager);
    // The folder is joined without a separator, so it must end in one: "data\" gives
    // "data\engine.ini".
    if (!m_pRenderSystem->Init(GetDevice(), m_pRender, GetHWND(), m_strDataFolder + kEngineIni)) return false;
    g_Log.Write(LOG_INFO, "CDX9KelScene::InitRenderSystem(): End\n");
    return true;
}

// bExistsResult is the answer when the slot is already filled: true for the GUI, particle and
// physics managers, false for the screen and 3D GUI managers. A second Init therefore fails at
// InitScreenManager if that manager was installed.
bool CDX9KelScene::InitSlot(EKelSceneManagerSlot slot, const char* szStep, bool bExistsResult) {
    g_Log.Write(LOG_INFO, "%s%s%s", "CDX9KelScene::", szStep, "(): ");
    if (m_pManagers[slot]) return bExistsResult;
    if (!g_ManagerFactories[slot]) {
        g_Log.Write(LOG_TEXT, "not installed\n");
        return true;
    }
    IDX9KelSceneManager* m = g_ManagerFactories[slot]();
    if (!m) return false;
    // The manager is stored before its Init, so a failed Init still leaves it for Release to
    // delete.
    m_pManagers[slot] = m;
    if (!m->Init(this)) return false;
    // The GUI manager reaches the render system only after its Init succeeded.
    if (slot == KEL_SCENE_SGUI_MANAGER && m_pRenderSystem) m_pRenderSystem->SetSGUIManager(m);
    // A manager made after a tree was activated gets that tree at once.
    if (m_pActiveSceneTree) m->SetSceneTree(m_pActiveSceneTree);
    g_Log.Write(LOG_TEXT, "OK\n");
    return true;
}

bool CDX9KelScene::InitSGUIManager() { return InitSlot(KEL_SCENE_SGUI_MANAGER, "InitSGUIManager", true); }
bool CDX9KelScene::InitParticleSysManager() {
    return InitSlot(KEL_SCENE_PARTICLES_MANAGER, "InitParticleSysManager", true);
}
bool CDX9KelScene::InitPhysicalManager() { return InitSlot(KEL_SCENE_PHYSICAL_MANAGER, "InitPhysicalManager", true); }
bool CDX9KelScene::InitScreenManager() { return InitSlot(KEL_SCENE_SCREEN_MANAGER, "InitScreenManager", false); }
bool CDX9KelScene::Init3DGUIManager() { return InitSlot(KEL_SCENE_GUI3D_MANAGER, "Init3DGUIManager", false); }

bool CDX9KelScene::Init() {
    if (!m_pRender) return false;
    // The order matters: the camera manager needs the render device's size, the render system gets
    // the managers made before it, and the GUI manager needs the render system. The first failure
    // stops the chain and leaves the earlier objects made.
    if (!InitFPSCounter() || !InitScreenText() || !InitGrahicsResManager() || !InitBaseCameraManager() ||
        !InitLightManager() || !InitRenderSystem() || !InitSGUIManager() || !InitParticleSysManager() ||
        !InitPhysicalManager() || !InitScreenManager() || !Init3DGUIManager())
        return false;
    // The window is shown only after every step succeeded.
    if (HWND hWnd = GetHWND()) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Frames.

void CDX9KelScene::Process() {
    // This is true between OnLost and Restore, while device objects are gone.
    if (m_bSuspended) return;
    const float step = GetFrameStep();
    IDX9KelSceneManager* sgui = m_pManagers[KEL_SCENE_SGUI_MANAGER];
    // While the GUI holds the mouse, the camera gets neither its update nor a new frustum. With
    // control off, the frustum is still rebuilt.
    if (m_pCameraManager && m_pCameraManager->m_pActiveCamera && !(sgui && sgui->HoldsMouse())) {
        CDX9KelBaseCamera* cam = m_pCameraManager->m_pActiveCamera;
        if (m_pCameraManager->m_bControl) cam->Update(&g_Input, step);
        cam->UpdateFrustum();
    }
    if (sgui) {
        // With GUI input off, the hover is cleared, so nothing stays highlighted under a cursor
        // the GUI no longer follows.
        if (m_bGUIInput)
            sgui->Process(step);
        else
            sgui->ClearHover();
    }
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_GUI3D_MANAGER]) m->Process(step);
    if (m_pRenderSystem) m_pRenderSystem->Update(step);
    if (m_pGraphicsResManager) m_pGraphicsResManager->Update(step);
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_SCREEN_MANAGER]) m->Process(step);
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PHYSICAL_MANAGER]) m->Process(step);
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PARTICLES_MANAGER]) m->Process(step);
    // Objects moved by any manager this frame are re-filed in the tree after all managers have
    // run.
    if (m_pActiveSceneTree) m_pActiveSceneTree->UpdateMovedObjects();
    // Light changes are cleared last, so every system this frame saw them.
    if (m_pLightManager) m_pLightManager->ResetChanged();
}

void CDX9KelScene::RenderFrame() {
    if (m_bSuspended || !m_pRender) return;
    // The chosen cursor is set again every frame; SetCurrentCursor ignores an index out of range.
    if (m_iCurrentCursor >= 0) SetCurrentCursor(m_iCurrentCursor);
    m_pRender->BeginRender(m_ClearColor);
    IDirect3DDevice9* device = GetDevice();
    // The camera is applied before the render system draws, so the scene uses this frame's view.
    if (m_pCameraManager && m_pCameraManager->m_pActiveCamera && device)
        m_pCameraManager->m_pActiveCamera->Apply(device);
    if (m_bFPSCounter) UpdateFPSCounter();
    if (m_pRenderSystem)
        m_pRenderSystem->Render(device, m_ClearColor, GetFrameStep(), m_bDrawSceneTree, m_bGUIVisible);
    // The statistics are drawn in their own sprite batch on top of the rendered frame.
    if (m_bShowStatistics && m_pFont && m_pFont->m_pSprite && m_pTextHelper) {
        m_pFont->m_pSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
        DrawStatistics();
        m_pFont->m_pSprite->End();
    }
    m_pRender->EndRender();
    // The screenshot is saved after drawing ends and before Present, so it holds this frame's
    // finished picture.
    if (m_pRenderSystem && m_pRenderSystem->HasScreenshot()) m_pRenderSystem->SaveScreenshot();
    m_pRender->Present();
    if (m_pCameraManager) m_pCameraManager->EndFrame();
}

void CDX9KelScene::DrawStatistics() {
    if (!m_bShowStatistics || !m_pFont || !m_pTextHelper) return;
    CDX9KelTextHelper* t = m_pTextHelper;
    t->SetInsertionPos(5, 5);
    // Red and green at 250 of 255 with no blue give a near-white yellow.
    t->SetForegroundColor(250.0f / 255.0f, 250.0f / 255.0f, 0.0f, 1.0f);
    t->DrawFormattedTextLine("%s", m_bReleaseBuild ? "VORNA 3 DX9 ENGINE (release build)\n"
                                                   : "VORNA 3 DX9 ENGINE (debug build)\n");
    // No decimals: 59.6 frames per second shows as "60".
    t->DrawFormattedTextLine("FPS: %.0f\n", static_cast<double>(g_FPSCounter.m_fFPS));
    // The tree lines appear only when the active tree's own statistics flag is on.
    if (m_pActiveSceneTree && m_pActiveSceneTree->m_bStatistics) {
        const CDXSceneTree* tree = m_pActiveSceneTree;
        t->DrawTextLine("");
        t->DrawFormattedTextLine("All Scene Tree Leafs: %i\n", static_cast<int>(tree->m_dwLeafCount));
        t->DrawFormattedTextLine("Visible Scene Tree Leafs: %i\n", static_cast<int>(tree->m_dwVisitedLeafs));
        t->DrawTextLine("");
        t->DrawFormattedTextLine("All Scene Faces: %d\n", static_cast<int>(tree->m_dwFaces));
        t->DrawFormattedTextLine("Visible Scene Faces: %d\n", static_cast<int>(tree->m_dwVisibleFaces));
    }
}

// ---------------------------------------------------------------------------
// Device loss.

void CDX9KelScene::OnLost() {
    // Everything below releases once per loss; a second report of the same
    // loss finds the scene already suspended.
    if (m_bSuspended) return;
    g_Log.Write(LOG_INFO, "CDX9KelScene::OnLost() : Begin\n");
    // The font, the render system, the particle manager and the graphics resources release their
    // device objects here.
    if (m_pFont) m_pFont->OnLost();
    if (m_pRenderSystem) m_pRenderSystem->OnLost();
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PARTICLES_MANAGER]) m->OnLost();
    if (m_pGraphicsResManager) m_pGraphicsResManager->OnLost();
    // Suspension is set only after everything has released, and it stops Process and RenderFrame
    // until Restore.
    m_bSuspended = true;
    g_Log.Write(LOG_INFO, "CDX9KelScene::OnLost() : End\n");
}

void CDX9KelScene::Restore() {
    g_Log.Write(LOG_INFO, "CDX9KelScene::Restore() : Begin\n");
    // Resources are restored first; the cameras then rebuild for the new back-buffer size, before
    // the font, the render system and the managers. Restore clears the suspension whether or not
    // OnLost ran.
    if (m_pGraphicsResManager) m_pGraphicsResManager->Restore();
    if (m_pCameraManager && m_pRender)
        m_pCameraManager->Restore(static_cast<int>(m_pRender->GetBackBufferWidth()),
                                  static_cast<int>(m_pRender->GetBackBufferHeight()));
    if (m_pFont) m_pFont->Restore();
    if (m_pRenderSystem) m_pRenderSystem->Restore();
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_SGUI_MANAGER]) m->Restore();
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PARTICLES_MANAGER]) m->Restore();
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PHYSICAL_MANAGER]) m->Restore();
    m_bSuspended = false;
    // The cursor is set directly here; the stored index stays unchanged.
    if (m_iCurrentCursor >= 0 && m_iCurrentCursor < static_cast<int>(m_vCursors.size()))
        SetCursor(m_vCursors[m_iCurrentCursor]);
    g_Log.Write(LOG_INFO, "CDX9KelScene::Restore() : End\n");
}

void CDX9KelScene::Release() {
    // The trees go first, and every pointer to them is cleared before the objects holding those
    // pointers are deleted.
    for (CDXSceneTree*& tree : m_vSceneTrees) {
        if (!tree) continue;
        tree->Release();
        delete tree;
        tree = nullptr;
    }
    m_vSceneTrees.clear();
    m_pActiveSceneTree = nullptr;
    if (m_pRenderSystem) m_pRenderSystem->SetSceneTree(nullptr);
    for (IDX9KelSceneManager* m : m_pManagers)
        if (m) m->SetSceneTree(nullptr);
    delete m_pTextHelper;
    m_pTextHelper = nullptr;
    if (m_pFont) {
        m_pFont->Release();
        delete m_pFont;
        m_pFont = nullptr;
    }
    if (m_pCameraManager) {
        // The render system's cameras go with the manager.
        if (m_pRenderSystem) {
            // These cameras belong to the camera manager, so the render system forgets them before
            // the manager frees them.
            m_pRenderSystem->m_pLightCamera1 = m_pRenderSystem->m_pLightCamera2 = nullptr;
            m_pRenderSystem->m_pReflectionCamera = nullptr;
            m_pRenderSystem->SetCameraManager(nullptr);
        }
        m_pCameraManager->ReleaseAll();
        delete m_pCameraManager;
        m_pCameraManager = nullptr;
    }
    if (m_pLightManager) {
        if (m_pRenderSystem) m_pRenderSystem->SetLightManager(nullptr);
        m_pLightManager->Release();
        delete m_pLightManager;
        m_pLightManager = nullptr;
    }
    // The render system is deleted after the camera and light managers are detached, and before
    // the managers it may reference.
    if (m_pRenderSystem) {
        m_pRenderSystem->Release();
        delete m_pRenderSystem;
        m_pRenderSystem = nullptr;
    }
    for (EKelSceneManagerSlot slot : {KEL_SCENE_SCREEN_MANAGER, KEL_SCENE_SGUI_MANAGER, KEL_SCENE_GUI3D_MANAGER,
                                      KEL_SCENE_PARTICLES_MANAGER, KEL_SCENE_PHYSICAL_MANAGER}) {
        if (IDX9KelSceneManager* m = m_pManagers[slot]) {
            m->Release();
            delete m;
            m_pManagers[slot] = nullptr;
        }
    }
    // Graphics resources go last, after everything that used them.
    if (m_pGraphicsResManager) {
        m_pGraphicsResManager->Release();
        delete m_pGraphicsResManager;
        m_pGraphicsResManager = nullptr;
    }
    for (HCURSOR c : m_vCursors) DestroyCursor(c);
    m_vCursors.clear();
    // -1 stops RenderFrame from setting a cursor that no longer exists.
    m_iCurrentCursor = -1;
    m_vPickList.clear();
}

// ---------------------------------------------------------------------------
// Cursors and screenshots.

int CDX9KelScene::AddCursorFromFile(const char* szPath) {
    HCURSOR cursor = LoadCursorFromFileA(szPath);
    // On failure a warning names the file, with its path cut, and the loader's error, and the
    // result is -1.
    if (!cursor) {
        g_Log.Write(LOG_WARNING, "%s%s%s%s%s", "CDX9KelScene::AddCursorFromFile() : not load cursor : ",
                    CDX9KelUtils::CutPath(szPath ? szPath : "").c_str(), " : ", Platform::GetLastCursorFileError(),
                    "\n");
        return -1;
    }
    m_vCursors.push_back(cursor);
    // The index is the cursor's position in load order: the third cursor loaded returns 2.
    return static_cast<int>(m_vCursors.size()) - 1;
}

bool CDX9KelScene::SetCurrentCursor(int index) {
    if (index < 0 || index >= static_cast<int>(m_vCursors.size())) return false;
    SetCursor(m_vCursors[index]);
    // The index is remembered so that RenderFrame and Restore set the cursor again.
    m_iCurrentCursor = index;
    return true;
}

bool CDX9KelScene::MakeScreenshot(const char* szName) {
    if (!szName || !*szName || !m_pRenderSystem) return false;
    // This only requests the shot; the render system saves it at the end of the next RenderFrame.
    // "shot1" becomes the folder plus "shot1.jpg", so the folder needs a trailing separator.
    m_pRenderSystem->SetScreenshot(m_strScreenshotFolder + szName + ".jpg");
    return true;
}

// ---------------------------------------------------------------------------
// Octrees.

bool CDX9KelScene::CreateSceneTree(const char* szName, const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax,
                                   bool bBuffers, float fNodeSize, int* pIndex) {
    // -1 is written first, so the caller sees -1 on any failure.
    if (pIndex) *pIndex = -1;
    g_Log.Write(LOG_INFO, "CDX9KelScene::CreateSceneTree(): Begin\n");
    auto* tree = new (std::nothrow) CDXSceneTree();
    if (!tree) {
        g_Log.Write(LOG_ERROR, " new pSceneTree == NULL\n");
        return false;
    }
    if (!tree->CreateEmptySceneTree(szName, fNodeSize, pMin, pMax, bBuffers, GetDevice())) {
        g_Log.Write(LOG_ERROR, " CreateEmptySceneTree failed\n");
        tree->Release();
        delete tree;
        return false;
    }
    // Slots freed by DeleteSceneTree are reused, so other indices never move: with trees at 0, 1
    // and 2, deleting 1 makes the next tree take index 1.
    auto free = std::find(m_vSceneTrees.begin(), m_vSceneTrees.end(), nullptr);
    // With no free slot, the index equals the size before push_back, the new last position.
    const int index = static_cast<int>(free - m_vSceneTrees.begin());
    if (free != m_vSceneTrees.end())
        *free = tree;
    else
        m_vSceneTrees.push_back(tree);
    if (pIndex) *pIndex = index;
    g_Log.Write(LOG_INFO, "CDX9KelScene::CreateSceneTree(): End\n");
    return true;
}

CDXSceneTree* CDX9KelScene::GetSceneTree(int index) const {
    if (index < 0 || index >= static_cast<int>(m_vSceneTrees.size())) return nullptr;
    return m_vSceneTrees[index];
}

bool CDX9KelScene::DeleteSceneTree(int index) {
    CDXSceneTree* tree = GetSceneTree(index);
    if (!tree) return false;
    // Deleting the active tree detaches it from the render system and every manager first, so none
    // keeps a pointer to freed memory.
    if (m_pActiveSceneTree == tree) {
        m_pActiveSceneTree = nullptr;
        if (m_pRenderSystem) m_pRenderSystem->SetSceneTree(nullptr);
        for (IDX9KelSceneManager* m : m_pManagers)
            if (m) m->SetSceneTree(nullptr);
    }
    tree->Release();
    delete tree;
    m_vSceneTrees[index] = nullptr;
    return true;
}

bool CDX9KelScene::SetActiveSceneTree(int index) {
    CDXSceneTree* tree = GetSceneTree(index);
    if (!tree) return false;
    m_pActiveSceneTree = tree;
    // Only the render system and the physics manager are told here; other managers get the tree
    // only if InitSlot makes them afterwards.
    if (m_pRenderSystem) m_pRenderSystem->SetSceneTree(tree);
    if (IDX9KelSceneManager* m = m_pManagers[KEL_SCENE_PHYSICAL_MANAGER]) m->SetSceneTree(tree);
    return true;
}

bool CDX9KelScene::AddSceneObjectInTree(int index, CDX9KelSceneObject* pObject) {
    CDXSceneTree* tree = GetSceneTree(index);
    if (!tree) {
        g_Log.Write(LOG_ERROR, "%s%i%s", "CDX9KelScene::AddSceneObjectInTree : not found Scene Tree Number: ", index,
                    "\n");
        return false;
    }
    // Both add paths log an error on failure and leave the object outside the tree.
    if (!tree->AddSceneObject(pObject)) {
        g_Log.Write(LOG_ERROR, "CDX9KelScene::AddSceneObjectInTree : AddSceneObject failed\n");
        return false;
    }
    return true;
}

bool CDX9KelScene::AddSceneObjectInActiveTree(CDX9KelSceneObject* pObject) {
    if (!m_pActiveSceneTree) {
        g_Log.Write(LOG_ERROR, "CDX9KelScene::AddSceneObjectInActiveTree : not found active scene tree\n");
        return false;
    }
    if (!m_pActiveSceneTree->AddSceneObject(pObject)) {
        g_Log.Write(LOG_ERROR, "CDX9KelScene::AddSceneObjectInActiveTree : AddSceneObject failed\n");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Picking.

bool CDX9KelScene::PickSceneObjects() {
    POINT p{0, 0};
    GetCursorPos(&p);
    // The cursor is turned into client coordinates of the scene's window before the pick.
    ScreenToClient(GetHWND(), &p);
    return PickSceneObjectsAt(p.x, p.y);
}

bool CDX9KelScene::PickSceneObjectsAt(int x, int y) {
    // The list is cleared first, so a failed pick leaves it empty.
    m_vPickList.clear();
    if (!m_pActiveSceneTree || !m_pRender || !m_pCameraManager || !m_pCameraManager->m_pActiveCamera) return false;
    CDX9KelBaseCamera* cam = m_pCameraManager->m_pActiveCamera;
    const int width = static_cast<int>(m_pRender->GetBackBufferWidth());
    const int height = static_cast<int>(m_pRender->GetBackBufferHeight());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 dir, origin;
    // An identity world matrix gives the ray in world space, from the screen point through the
    // camera's view and projection.
    if (!ComputePickRay(&identity, &cam->m_mView, static_cast<float>(width), static_cast<float>(height),
                        &cam->m_mProjection, static_cast<float>(x), static_cast<float>(y), &dir, &origin))
        return false;
    // A ray that never comes down to the sea stops at the far plane.
    D3DXVECTOR3 ground;
    if (!GetPickRayGroundPoint(&origin, &dir, cam->m_fFar, &ground)) return false;
    // The box spans the ray from origin to ground point: origin (0,10,0) and ground (5,0,-3) give
    // min (0,0,-3) and max (5,10,0).
    const D3DXVECTOR3 boxMin(std::min(origin.x, ground.x), std::min(origin.y, ground.y), std::min(origin.z, ground.z));
    const D3DXVECTOR3 boxMax(std::max(origin.x, ground.x), std::max(origin.y, ground.y), std::max(origin.z, ground.z));
    CDXSceneTree* tree = m_pActiveSceneTree;
    tree->m_vFoundLeafs.clear();
    // The overlapping leaves are gathered into the tree's own m_vFoundLeafs, which is cleared just
    // before.
    tree->CollectLeafsInBox(tree->m_pRoot, &boxMin, &boxMax);
    for (CDXSceneTreeNode* leaf : tree->m_vFoundLeafs) {
        for (CDX9KelSceneObject* obj : leaf->m_vObjects) {
            if (!obj) continue;
            const D3DXVECTOR3 centre = *obj->GetPosition();
            // A cheap sphere test comes before the mesh test; objects with a radius of 0 or less
            // are never picked.
            if (obj->m_fRadius <= 0.0f || !D3DXSphereBoundProbe(&centre, obj->m_fRadius, &origin, &dir)) continue;
            // The object's first model decides.
            CDX9KelModel* model = nullptr;
            for (const SKelSceneLOD& lod : obj->m_vLODs) {
                for (CDX9KelSceneUnit* u : lod.m_vUnits)
                    if ((model = dynamic_cast<CDX9KelModel*>(u))) break;
                if (model) break;
            }
            float distance = 0.0f;
            // The model tests the same screen point against its mesh and returns the hit distance.
            if (!model || !model->IntersectRay(x, y, width, height, &cam->m_mProjection, &cam->m_mView, &distance))
                continue;
            // The distance is kept in m_fReserved for the sort below.
            obj->m_fReserved = distance;
            m_vPickList.push_back(obj);
        }
    }
    // The farthest object comes first; a stable sort keeps leaf order for ties. Distances 12.0,
    // 3.5 and 7.0 end up as 12.0, 7.0, 3.5.
    std::stable_sort(m_vPickList.begin(), m_vPickList.end(),
                     [](const CDX9KelSceneObject* a, const CDX9KelSceneObject* b) { return a->m_fReserved > b->m_fReserved; });
    return true;
}

} // namespace Vorna3D

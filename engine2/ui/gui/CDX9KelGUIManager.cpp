/*
 * Owns every dialog, font and loaded texture of the GUI and runs them each frame. Update numbers
 * left-button presses and walks the dialogs from the top of the stack down. Controls are then
 * drawn from m_DrawList in two walks: a blended colour walk, and a depth-only walk that keeps the
 * later 3D scene off opaque GUI pixels and reports wholly covered rectangles to g_ScreenCover.
 * Positions in m_Dialogs are the stacking order with the top last, and dialog ids come from a
 * running count, so a deleted id is never handed out again. The Add* methods load textures and
 * effects by name, check them, and pass them to the chosen dialog.
 */
#include "engine2/ui/gui/CDX9KelGUIManager.h"

#include <algorithm>
#include <tinyxml.h>

#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/XMLValues.h"
#include "engine2/core/render/CDX9KelRenderSystem.h"
#include "engine2/core/render/CDX9KelScreenCover.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIScrollText.h"
#include "engine2/ui/gui/CDX9KelGUIStateBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/window/Window.h"

namespace Vorna2 {

namespace {
// Milliseconds during which SetActiveDialog ignores raise requests while a pop-up dialog is on
// top.
constexpr DWORD kPopUpGuardMs = 300;
// Font pages are loaded with this colour key, so D3DX replaces texels of that colour with
// transparent black.
constexpr D3DCOLOR kFontColourKey = 0xFF000000u;
} // namespace

CDX9KelGUIManager::~CDX9KelGUIManager() { Release(); }

bool CDX9KelGUIManager::Init(HWND window, IDirect3DDevice9* device, CDX9KelGraphicsResManager* resourceManager,
                             CDX9KelRenderSystem* renderSystem) {
    // The resource manager may be null; textures are then loaded straight through D3DX and
    // released by this manager. The client size is read once here and is used for the projection
    // and the screen cover.
    if (!window || !device || !renderSystem) return false;
    m_hWnd = window;
    m_pDevice = device;
    m_pResourceManager = resourceManager;
    m_pRenderSystem = renderSystem;
    RECT client{};
    GetClientRect(window, &client);
    m_iClientWidth = client.right - client.left;
    m_iClientHeight = client.bottom - client.top;
    return true;
}

int CDX9KelGUIManager::AddDialog(int left, int top, int right, int bottom, const char* backgroundImage, bool drag) {
    if (!(right - left > 0 && bottom - top > 0)) return -1;
    auto dialog = std::make_unique<CDX9KelGUIDialog>();
    // Ids count all dialogs ever added. Example: with ids 0, 1 and 2 added and 1 deleted, size 2
    // plus 1 removed gives the new id 3.
    const int id = static_cast<int>(m_Dialogs.size()) + m_iRemovedDialogs;
    if (FAILED(dialog->Setup(this, id, left, top, right, bottom, drag))) return -1;
    // The dialog is in the list before its background is added, since AddImage finds it by id. The
    // background thus becomes its first control, drawn under all later ones.
    m_Dialogs.push_back(std::move(dialog));
    if (backgroundImage && *backgroundImage &&
        FAILED(AddImage(id, backgroundImage, "", "", 0xFFFFFFFFu, false, left, top, right, bottom))) {
        // A dialog without its background belongs to no screen: it goes at
        // once rather than stay under the cursor on every screen.
        DeleteDialog(id);
        return -1;
    }
    return id;
}

int CDX9KelGUIManager::GetDialogIndex(int id) const {
    const int count = static_cast<int>(m_Dialogs.size());
    if (id < 0) return -1;
    // Tries the position equal to the id, then a window of positions sized by the deletion count,
    // then every position. All three loops test the stored id, so whichever finds it returns the
    // position holding that id.
    if (id < count && m_Dialogs[static_cast<std::size_t>(id)]->m_iID == id) return id;
    for (int i = std::max(0, count - m_iRemovedDialogs); i < std::min(count, id + m_iRemovedDialogs + 1); ++i)
        if (m_Dialogs[static_cast<std::size_t>(i)]->m_iID == id) return i;
    for (int i = 0; i < count; ++i)
        if (m_Dialogs[static_cast<std::size_t>(i)]->m_iID == id) return i;
    return -1;
}

CDX9KelGUIDialog* CDX9KelGUIManager::GetDialog(int id) const {
    const int i = GetDialogIndex(id);
    return i < 0 ? nullptr : m_Dialogs[static_cast<std::size_t>(i)].get();
}

bool CDX9KelGUIManager::DeleteDialog(int id) {
    const int i = GetDialogIndex(id);
    if (i < 0) return false;
    CDX9KelGUIDialog* dialog = m_Dialogs[static_cast<std::size_t>(i)].get();
    // The draw list holds raw pointers to controls, so this dialog's controls are removed from it
    // before the dialog is released and destroyed.
    m_DrawList.erase(std::remove_if(m_DrawList.begin(), m_DrawList.end(),
                                    [dialog](CDX9KelGUIControl* c) { return c->m_pDialog == dialog; }),
                     m_DrawList.end());
    // Ids that pointed at this dialog are cleared, so no later frame looks for it.
    if (m_iInputLockDialog == id) m_iInputLockDialog = -1;
    if (m_iHoverDialog == id) m_iHoverDialog = -1;
    dialog->Release();
    m_Dialogs.erase(m_Dialogs.begin() + i);
    // Counted so that the next AddDialog does not hand out an id still in use.
    ++m_iRemovedDialogs;
    return true;
}

bool CDX9KelGUIManager::SetDialogVisible(int id, bool visible) {
    CDX9KelGUIDialog* d = GetDialog(id);
    if (!d) return false;
    // A reset is marked pending only when the value really changes. Setting the same value again
    // leaves m_iResetPending as it is.
    if (d->m_bVisible != visible) d->m_iResetPending = 0;
    d->m_bVisible = visible;
    return true;
}

bool CDX9KelGUIManager::SetDialogProc(int id, bool proc) {
    CDX9KelGUIDialog* d = GetDialog(id);
    if (!d) return false;
    if (d->m_bProc != proc) d->m_iResetPending = 0;
    d->m_bProc = proc;
    return true;
}

bool CDX9KelGUIManager::SetDialogShown(int id, bool shown) {
    CDX9KelGUIDialog* d = GetDialog(id);
    if (!d) return false;
    d->m_bShown = shown;
    return true;
}

bool CDX9KelGUIManager::SetDialogAutoInvisible(int id, bool autoInvisible) {
    CDX9KelGUIDialog* d = GetDialog(id);
    if (!d) return false;
    d->m_bAutoInvisible = autoInvisible;
    return true;
}

// While an auto-invisible dialog is up, raise requests are held off. The first one only starts the
// guard clock and returns; those within kPopUpGuardMs of it are ignored; a later one clears the
// clock and goes ahead. Unsigned subtraction keeps the elapsed time right across a wrap of
// timeGetTime.
bool CDX9KelGUIManager::SetActiveDialog(int id) {
    if (m_bPopUpActive) {
        const DWORD now = timeGetTime();
        if (m_dwPopUpGuard == 0) {
            m_dwPopUpGuard = now;
            return true;
        }
        if (now - m_dwPopUpGuard <= kPopUpGuardMs) return true;
        m_dwPopUpGuard = 0;
    }
    // Every request that passes the guard ends the pop-up state, even one for an unknown id.
    m_bPopUpActive = false;
    const int i = GetDialogIndex(id);
    if (i < 0) return false;
    // The last position is the top, so raising that dialog changes nothing.
    if (i == static_cast<int>(m_Dialogs.size()) - 1) return true;
    m_Dialogs.back()->m_bIsTop = false;
    // The rotation moves the dialog to the end and keeps the others in order. Example: A B C D
    // with B raised gives A C D B.
    std::rotate(m_Dialogs.begin() + i, m_Dialogs.begin() + i + 1, m_Dialogs.end());
    CDX9KelGUIDialog* top = m_Dialogs.back().get();
    // m_bBroughtUp tells the raised dialog to let go by the press held while it came up. A visible
    // auto-invisible dialog starts the pop-up state, which guards against another raise right
    // after.
    top->m_bBroughtUp = true;
    if (top->m_bAutoInvisible && top->m_bVisible) m_bPopUpActive = true;
    return true;
}

// An override cursor, when set, replaces the system cursor. Otherwise the screen position is
// converted to client coordinates when a window is known.
POINT CDX9KelGUIManager::GetCursor() const {
    if (m_bCursorOverride) return m_CursorOverride;
    POINT p{};
    GetCursorPos(&p);
    if (m_hWnd) ScreenToClient(m_hWnd, &p);
    return p;
}

void CDX9KelGUIManager::Update() {
    // A new press number is issued when the left button is down and either was not down at the
    // previous update or m_bLeftPressed is set. The counter skips 0 when it wraps, since dialogs
    // use 0 for no press.
    if (m_bLeftButton && (!m_bLeftSeenDown || m_bLeftPressed) && ++m_dwPress == 0) m_dwPress = 1;
    m_bLeftSeenDown = m_bLeftButton;
    // Hover and the draw list start empty each frame; only what is set or added during this
    // frame's walk counts.
    m_iHoverDialog = -1;
    m_DrawList.clear();
    // A dialog may raise itself while the walk runs, so the walk goes over
    // the stacking order as it was at the start of the frame.
    std::vector<CDX9KelGUIDialog*> order;
    for (auto& d : m_Dialogs) order.push_back(d.get());
    // The walk runs from the back of m_Dialogs, the top, downward, so the top dialog sees the
    // mouse first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->Update();
    // Controls read m_strTyped during the walk, such as the edit box. It is emptied only after
    // every dialog has seen it, so each character is offered in one frame only.
    m_strTyped.clear();
}

void CDX9KelGUIManager::RenderDrawList() {
    if (!m_pDevice) return;
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    // The negative height turns y downward, as in client coordinates. z runs from -100 to 100.
    D3DXMatrixOrthoLH(&projection, static_cast<float>(m_iClientWidth), -static_cast<float>(m_iClientHeight), -100.0f,
                      100.0f);
    m_pDevice->SetTransform(D3DTS_VIEW, &view);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    DrawControls();
}

// Walks m_DrawList once, in order. In the colour walk each run of neighbouring controls with one
// effect shares a single Begin and End. In the depth walk every control counts as having no
// effect, so the whole list is one run on the fixed pipeline.
void CDX9KelGUIManager::WalkDrawList(bool depthWalk) {
    const CDX9KelGUIControl* previous = nullptr;
    std::size_t i = 0;
    while (i < m_DrawList.size()) {
        // A run of controls sharing one effect is drawn inside one begin and
        // end of it. The depth walk draws every control on the fixed
        // pipeline, whose alpha test decides where depth is written.
        CDX9KelEffect* effect = depthWalk ? nullptr : m_DrawList[i]->m_pEffect;
        std::size_t end = i + 1;
        while (end < m_DrawList.size() && (depthWalk ? nullptr : m_DrawList[end]->m_pEffect) == effect) ++end;
        UINT passes = 0;
        ID3DXEffect* fx = effect ? effect->m_pEffect : nullptr;
        const bool begun = fx && SUCCEEDED(fx->Begin(&passes, 0));
        if (!begun) passes = 0;
        for (std::size_t k = i; k < end; ++k) {
            CDX9KelGUIControl* c = m_DrawList[k];
            // A control with no texel at or above the alpha reference would write no depth, so the
            // depth walk skips it.
            if (depthWalk && IsSeeThrough(c)) continue;
            // The texture is bound again after a control drawn another way,
            // since an effect binds its textures itself.
            const bool setTexture = !previous || !previous->m_bVisible || previous->m_pTexture != c->m_pTexture ||
                                    (depthWalk ? false : previous->m_pEffect != c->m_pEffect);
            // The texture is left bound only when the previous control was visible and used the
            // same texture and, in the colour walk, the same effect.
            c->Render(setTexture, passes);
            previous = c;
            // A control that covers its whole rectangle reports it to g_ScreenCover. The rectangle
            // is first cut to the image's clip rectangle when clipping is on, so only the drawn
            // part counts.
            if (depthWalk && CoversItsRect(c)) {
                RECT r = c->m_Rect;
                if (c->m_iType == GUI_CONTROL_TYPE_IMAGE) {
                    const auto* image = static_cast<const CDX9KelGUIImage*>(c);
                    if (image->m_bClipOn) {
                        r.left = std::max(r.left, image->m_Clip.left);
                        r.top = std::max(r.top, image->m_Clip.top);
                        r.right = std::min(r.right, image->m_Clip.right);
                        r.bottom = std::min(r.bottom, image->m_Clip.bottom);
                    }
                }
                g_ScreenCover.Add(r);
            }
        }
        if (begun) fx->End();
        i = end;
    }
}

// See-through means a plain textured control whose texture is listed and has no texel at the alpha
// reference. Controls without a texture, with an effect or a second texture, or with an unlisted
// texture stay in the depth walk.
bool CDX9KelGUIManager::IsSeeThrough(const CDX9KelGUIControl* c) const {
    // An effect or a second texture may make its own alpha.
    if (!c || !c->m_pTexture || c->m_pEffect || c->m_pTexture2) return false;
    for (const LoadedTexture& t : m_Textures)
        if (t.texture == c->m_pTexture) return !t.opaque;
    return false;
}

bool CDX9KelGUIManager::CoversItsRect(const CDX9KelGUIControl* c) const {
    // A control covers its rectangle for sure only when all of these hold: it is a visible image
    // in a visible dialog, with its own texture, no effect and no second texture. Its colour's
    // alpha byte must be 0xFF, and every texel of its texture must pass the alpha reference.
    if (!c || c->m_iType != GUI_CONTROL_TYPE_IMAGE || !c->m_bVisible || !c->m_pDialog || !c->m_pDialog->m_bVisible ||
        !c->m_pTexture || c->m_pEffect || c->m_pTexture2 || (c->m_dwColor >> 24) != 0xFFu)
        return false;
    for (const LoadedTexture& t : m_Textures)
        if (t.texture == c->m_pTexture) return t.solid;
    return false;
}

void CDX9KelGUIManager::ScanAlpha(IDirect3DTexture9* texture, bool* someOpaque, bool* allOpaque) {
    // A texture that cannot be read is drawn as before (some texel opaque)
    // but covers nothing for sure; one without alpha is opaque throughout.
    *someOpaque = true;
    *allOpaque = false;
    if (!texture) return;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc))) return;
    if (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_R5G6B5 || desc.Format == D3DFMT_R8G8B8) {
        *allOpaque = true;
        return;
    }
    // Only A8R8G8B8 is read texel by texel. Other formats with alpha keep the defaults above.
    if (desc.Format != D3DFMT_A8R8G8B8) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return;
    // The scan stops once both an opaque and a faint texel have been seen, since neither result
    // can change after that. An empty surface ends with neither, so its controls are left out of
    // the depth walk.
    bool some = false, all = desc.Width > 0 && desc.Height > 0;
    for (UINT y = 0; y < desc.Height && (all || !some); ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (UINT x = 0; x < desc.Width && (all || !some); ++x) {
            // The alpha is the fourth byte of each four-byte texel in the locked row.
            const bool opaque = row[size_t(x) * 4 + 3] >= kGUIDepthAlphaRef;
            some = some || opaque;
            all = all && opaque;
        }
    }
    texture->UnlockRect(0);
    *someOpaque = some;
    *allOpaque = all;
}

void CDX9KelGUIManager::DrawControls() {
    if (!m_pDevice) return;
    // Colours first, blended in stacking order, the depth buffer left alone.
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    WalkDrawList(false);
    // The GUI is drawn before the 3D scene, so it keeps the scene off its
    // pixels through the depth buffer: a second walk writes the controls'
    // depth (near the viewer) and no colour wherever a control is at least
    // half opaque. Fainter texels, such as the clear parts of a quad or the
    // soft edges of glyphs, write no depth: the scene shows through them,
    // while over a panel they stay, guarded by the panel's depth. Controls
    // whose texture has no such texel are left out of this walk.
    DWORD alphaTest = 0, alphaRef = 0, alphaFunc = 0;
    // The alpha-test states are saved and put back after the depth walk. The other states changed
    // here are set to fixed values afterwards instead.
    m_pDevice->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    m_pDevice->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    m_pDevice->GetRenderState(D3DRS_ALPHAFUNC, &alphaFunc);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_pDevice->SetRenderState(D3DRS_ALPHAREF, kGUIDepthAlphaRef);
    m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // The walk notes the rectangles it covers whole, at its depth: the
    // controls' z through the projection above (-100 to 100).
    g_ScreenCover.Begin(m_iClientWidth, m_iClientHeight, (kGUIVertexZ + 100.0f) / 200.0f);
    WalkDrawList(true);
    m_pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                          D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    // Afterwards colour writes are back on and the depth test uses LESSEQUAL. Depth testing and
    // writing stay enabled and blending stays off for the scene drawn after the GUI.
    m_pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    m_pDevice->SetRenderState(D3DRS_ALPHAREF, alphaRef);
    m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, alphaFunc);
}

// The draw list goes first, since it points into the dialogs' controls. Fonts go before the
// textures their pages were loaded into.
void CDX9KelGUIManager::Release() {
    m_DrawList.clear();
    for (auto& d : m_Dialogs) d->Release();
    m_Dialogs.clear();
    m_Fonts.clear();
    for (auto& t : m_Textures) {
        // Textures that came through the resource manager go back to it. The rest were created
        // here and are released directly.
        if (t.shared && m_pResourceManager)
            m_pResourceManager->ReleaseTexture(t.texture);
        else
            ReleaseGUIObject(t.texture);
    }
    m_Textures.clear();
    m_iHoverDialog = m_iInputLockDialog = -1;
}

// ---- resources ----

IDirect3DTexture9* CDX9KelGUIManager::LoadTexture(const std::string& name, D3DCOLOR colourKey, D3DXIMAGE_INFO* info) {
    // The cache key is name and colour key together, so one file loaded with two keys becomes two
    // textures. A cache hit hands back the stored image info too.
    if (name.empty() || !m_pDevice) return nullptr;
    for (const LoadedTexture& t : m_Textures)
        if (t.name == name && t.key == colourKey) {
            if (info) *info = t.info;
            return t.texture;
        }
    std::string full, folder, file;
    if (!CDX9KelUtils::SplitExeFolderPath(name.c_str(), &full, &folder, &file)) return nullptr;
    // A texture counts as shared when a resource manager exists, and that flag decides how Release
    // frees it.
    LoadedTexture loaded{name, colourKey, nullptr, {}, m_pResourceManager != nullptr};
    if (m_pResourceManager) {
        // The resource manager takes the file and folder apart, while D3DX takes the full path and
        // makes one mip level in the managed pool.
        IDirect3DBaseTexture9* base = m_pResourceManager->CreateTextureFromFile(m_pDevice, file.c_str(), folder.c_str(),
                                                                               false, colourKey, &loaded.info);
        if (!base) return nullptr;
        // Controls draw flat images only; a cube or volume file is no GUI
        // texture.
        if (base->GetType() != D3DRTYPE_TEXTURE) {
            m_pResourceManager->ReleaseTexture(base);
            return nullptr;
        }
        loaded.texture = static_cast<IDirect3DTexture9*>(base);
    } else if (FAILED(D3DXCreateTextureFromFileExA(m_pDevice, full.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                   colourKey, &loaded.info, nullptr, &loaded.texture)) ||
               !loaded.texture) {
        return nullptr;
    }
    // Each new texture is scanned once, at load. IsSeeThrough and CoversItsRect use the stored
    // results.
    ScanAlpha(loaded.texture, &loaded.opaque, &loaded.solid);
    m_Textures.push_back(loaded);
    if (info) *info = loaded.info;
    return loaded.texture;
}

CDX9KelEffect* CDX9KelGUIManager::LoadEffect(const std::string& name) {
    if (name.empty() || !m_pDevice || !m_pRenderSystem) return nullptr;
    return m_pRenderSystem->LoadEffect(m_pDevice, name.c_str());
}

// Only the first texture is required. A null or empty name for the second texture or the effect
// leaves that pointer null. Images load with colour key 0, which D3DX takes as no keying.
bool CDX9KelGUIManager::LoadImageSettings(const char* texture, const char* texture2, const char* effect,
                                          GUIImageSettings& out) {
    D3DXIMAGE_INFO info{};
    out.texture = LoadTexture(texture ? texture : "", 0, &info);
    if (!out.texture) return false;
    out.popUpWidth = static_cast<int>(info.Width);
    out.popUpHeight = static_cast<int>(info.Height);
    out.texture2 = LoadTexture(texture2 ? texture2 : "", 0, nullptr);
    out.effect = LoadEffect(effect ? effect : "");
    return true;
}

// ---- fonts ----

const CDX9KelGUIFont* CDX9KelGUIManager::GetFont(int id) const {
    // Font ids are positions in m_Fonts, which only grows until Release.
    if (id < 0 || id >= static_cast<int>(m_Fonts.size())) return nullptr;
    return m_Fonts[static_cast<std::size_t>(id)].get();
}

int CDX9KelGUIManager::LoadBitmapFontFromFile(const char* fileName) {
    if (!fileName || !*fileName || !m_pDevice) return -1;
    std::string full, folder;
    if (!CDX9KelUtils::SplitExeFolderPath(fileName, &full, &folder, nullptr)) return -1;
    std::string text;
    TiXmlDocument doc;
    if (!CDX9KelUtils::ReadScreenFile(full, text) || !ParseXmlFileText(text, doc)) {
        g_Log.Write(-1, "CDX9KelGUIManager::LoadBitmapFontFromFile: Error : xml file not read : %s\n",
                    CDX9KelUtils::CutPath(fileName).c_str());
        return -1;
    }
    // The file needs a font root holding pages and a page element with a file attribute. Only the
    // first page is used.
    const TiXmlElement* root = doc.FirstChildElement("font");
    if (!root) {
        g_Log.Write(-1, "CDX9KelGUIManager::LoadBitmapFontFromFile: Error : XML file is damaged:%s\n",
                    CDX9KelUtils::CutPath(fileName).c_str());
        return -1;
    }
    const TiXmlElement* pages = root->FirstChildElement("pages");
    const TiXmlElement* page = pages ? pages->FirstChildElement("page") : nullptr;
    const char* pageFile = page ? page->Attribute("file") : nullptr;
    if (!pageFile) return -1;
    // The page lies beside the font file; the texture loader wants a name
    // relative to the program folder.
    const std::string programFolder = Platform::ProgramFolder();
    // When the font's folder lies under the program folder, that prefix is cut off, so P/fonts/
    // becomes fonts/. Otherwise the folder is used as it is.
    std::string relativeFolder = folder;
    if (relativeFolder.compare(0, programFolder.size(), programFolder) == 0)
        relativeFolder = relativeFolder.substr(programFolder.size());
    IDirect3DTexture9* texture = LoadTexture(relativeFolder + pageFile, kFontColourKey, nullptr);
    if (!texture) {
        g_Log.Write(-1, "CDX9KelGUIManager::LoadBitmapFontFromFile: Error : not read texture: %s form folder: %s\n",
                    CDX9KelUtils::CutPath(pageFile).c_str(), CDX9KelUtils::CutPath(folder).c_str());
        return -1;
    }
    auto font = std::make_unique<CDX9KelGUIFont>();
    // A failed font leaves its page texture cached until Release.
    if (!font->LoadFontFromFile(root, texture)) {
        g_Log.Write(-1, "CDX9KelGUIManager::LoadBitmapFontFromFile: Error : pFont->LoadFontFromFile: %s\n",
                    CDX9KelUtils::CutPath(fileName).c_str());
        return -1;
    }
    // The returned id is the font's position.
    m_Fonts.push_back(std::move(font));
    return static_cast<int>(m_Fonts.size()) - 1;
}

// ---- control factory ----

CDX9KelGUIDialog* CDX9KelGUIManager::FactoryDialog(int dialogId) const {
    // Without a device or render system, as before a successful Init, every factory call fails as
    // if the dialog were unknown.
    return m_pDevice && m_pRenderSystem ? GetDialog(dialogId) : nullptr;
}

HRESULT CDX9KelGUIManager::AddImage(int dialogId, const char* texture, const char* texture2, const char* effect,
                                    D3DCOLOR colour, bool zoom, int left, int top, int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings image;
    if (!LoadImageSettings(texture, texture2, effect, image)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddImage() : pTexture == NULL\n");
        return E_FAIL;
    }
    const HRESULT hr = dialog->AddImage(left, top, right, bottom, image, colour, zoom, true);
    if (FAILED(hr)) g_Log.Write(-1, "Error : CDX9KelGUIManager::AddImage() : m_stdvDialogs[iNum]->AddImage\n");
    return hr;
}

HRESULT CDX9KelGUIManager::AddText(int dialogId, int font, int format, const char* effect, D3DCOLOR colour,
                                   const std::string& text, int left, int top, int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    const HRESULT hr = dialog->AddText(left, top, right, bottom, font, format, nullptr, LoadEffect(effect ? effect : ""),
                                       colour, text, true);
    if (FAILED(hr)) g_Log.Write(-1, "Error : CDX9KelGUIManager::AddText() : m_stdvDialogs[iNum]->AddText\n");
    return hr;
}

HRESULT CDX9KelGUIManager::AddButton(int dialogId, const char* effect, int* mirror, int font, const std::string& text,
                                     D3DCOLOR colour, const char* texture, const char* texture2, int left, int top,
                                     int right, int bottom, bool shift) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings image;
    if (!LoadImageSettings(texture, texture2, effect, image)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddButton() : pTexture == NULL\n");
        return E_FAIL;
    }
    CDX9KelGUIButton* button = nullptr;
    const HRESULT hr = dialog->AddButton(left, top, right, bottom, font, text, colour, image, mirror, &button);
    // m_bShift is set only on success, when button points at the new control.
    if (SUCCEEDED(hr)) button->m_bShift = shift;
    return hr;
}

HRESULT CDX9KelGUIManager::AddCheckButton(int dialogId, const char* effect, int* mirror, int font,
                                          const std::string& text, D3DCOLOR colour, const char* texture,
                                          const char* texture2, int left, int top, int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings image;
    if (!LoadImageSettings(texture, texture2, effect, image)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddCheckButton() : pTexture == NULL\n");
        return E_FAIL;
    }
    return dialog->AddCheckButton(left, top, right, bottom, font, text, colour, image, mirror);
}

HRESULT CDX9KelGUIManager::AddButtonPopUp(int dialogId, const char* effect, int buttonId, int font,
                                          const std::string& text, D3DCOLOR colour, const char* texture,
                                          const char* texture2, int left, int top, int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings image;
    if (!LoadImageSettings(texture, texture2, effect, image)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddButtonPopUp() : pTexture == NULL\n");
        return E_FAIL;
    }
    // The texture is loaded before the button is looked up. An unknown button id still fails, with
    // E_FAIL from SetButtonPopUp.
    return dialog->SetButtonPopUp(buttonId, left, top, right, bottom, font, text, colour, image);
}

// All four parts are loaded, and missing ones are left null. The result requires only the thumb
// and the track; callers ignore it and test each texture themselves, so they can log which one is
// missing.
bool CDX9KelGUIManager::LoadScrollSettings(const ScrollFiles& f, GUIScrollBarSettings& out) {
    LoadImageSettings(f.bar.c_str(), f.barAdd.c_str(), f.barEffect.c_str(), out.thumb);
    LoadImageSettings(f.track.c_str(), f.trackAdd.c_str(), f.trackEffect.c_str(), out.track);
    LoadImageSettings(f.arrow1.c_str(), f.arrow1Add.c_str(), f.arrow1Effect.c_str(), out.arrow1);
    LoadImageSettings(f.arrow2.c_str(), f.arrow2Add.c_str(), f.arrow2Effect.c_str(), out.arrow2);
    return out.thumb.texture && out.track.texture;
}

HRESULT CDX9KelGUIManager::AddScrollBar(int dialogId, const ScrollFiles& files, bool vertical, int left, int top,
                                        int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIScrollBarSettings bar;
    LoadScrollSettings(files, bar);
    if (!bar.thumb.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddScrollBar() : pBarTexture == NULL\n");
        return E_FAIL;
    }
    if (!bar.track.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddScrollBar() : pTrackTexture == NULL\n");
        return E_FAIL;
    }
    // A plain scroll bar gets no mirror, and needs no arrow textures here.
    return dialog->AddScrollBar(left, top, right, bottom, bar, nullptr, vertical);
}

HRESULT CDX9KelGUIManager::AddScrollText(int dialogId, const ScrollFiles& files, int left, int top, int right,
                                         int bottom, CDX9KelGUIScrollText** out) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIScrollBarSettings bar;
    LoadScrollSettings(files, bar);
    if (!bar.thumb.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddScrollBar() : pBarTexture == NULL\n");
        return E_FAIL;
    }
    if (!bar.track.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddScrollBar() : pTrackTexture == NULL\n");
        return E_FAIL;
    }
    if (!bar.arrow1.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddScrollBar() : pArrow1Texture == NULL\n");
        return E_FAIL;
    }
    const HRESULT hr = dialog->AddScrollText(left, top, right, bottom, bar, out);
    if (FAILED(hr)) g_Log.Write(-1, "CDX9KelGUIManager::AddScrollText : Error : m_stdvDialogs[iNum]->AddScrollText\n");
    return hr;
}

HRESULT CDX9KelGUIManager::AddListBox(int dialogId, int font, D3DCOLOR textColour, const char* selBar,
                                      const ScrollFiles& files, int left, int top, int right, int bottom,
                                      CDX9KelGUIListBox** out) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings selection;
    // The selection bar takes no second texture and no effect.
    if (!LoadImageSettings(selBar, "", "", selection)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddListBox() : pSelBarTexture == NULL\n");
        return E_FAIL;
    }
    GUIScrollBarSettings bar;
    LoadScrollSettings(files, bar);
    if (!bar.thumb.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddListBox() : pBarTexture == NULL\n");
        return E_FAIL;
    }
    if (!bar.track.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddListBox() : pTrackTexture == NULL\n");
        return E_FAIL;
    }
    // CDX9KelGUIListBox::Init also refuses a missing second arrow, so that case fails inside
    // dialog->AddListBox.
    if (!bar.arrow1.texture) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddListBox() : pArrow1Texture == NULL\n");
        return E_FAIL;
    }
    // The list is made without selection or text out pointers. Callers reach it through out
    // instead.
    const HRESULT hr =
        dialog->AddListBox(left, top, right, bottom, textColour, font, selection, bar, nullptr, nullptr, out);
    if (FAILED(hr)) g_Log.Write(-1, "CDX9KelGUIManager::AddListBox : Error : m_stdvDialogs[iNum]->AddListBox\n");
    return hr;
}

HRESULT CDX9KelGUIManager::AddStateBar(int dialogId, const char* texture, const char* texture2, const char* effect,
                                       D3DCOLOR colour, bool vertical, int left, int top, int right, int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    GUIImageSettings image;
    if (!LoadImageSettings(texture, texture2, effect, image)) {
        g_Log.Write(-1, "Error : CDX9KelGUIManager::AddStateBar() : pTexture == NULL\n");
        return E_FAIL;
    }
    return dialog->AddStateBar(left, top, right, bottom, image, colour, vertical);
}

HRESULT CDX9KelGUIManager::AddEditBox(int dialogId, int font, D3DCOLOR colour, int left, int top, int right,
                                      int bottom) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    return dialog->AddEditBox(left, top, right, bottom, font, colour);
}

HRESULT CDX9KelGUIManager::AddRadioList(int dialogId, bool mustSelect, CDX9KelGUIRadioList** out) {
    CDX9KelGUIDialog* dialog = FactoryDialog(dialogId);
    if (!dialog) return E_FAIL;
    return dialog->AddRadioList(mustSelect, out);
}

} // namespace Vorna2

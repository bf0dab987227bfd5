/*
 * Runs the flat screen interface for one window: it owns the dialogs and bitmap fonts, takes each
 * frame's input, updates the dialogs and draws their controls. Dialogs live in slots of m_vDialogs
 * addressed by index, with freed indices kept in m_vFreeSlots for reuse, and m_vDrawOrder lists
 * those indices bottom first. Each frame SetInput copies the mouse and keyboard state. Update then
 * numbers left-button presses, empties the render list and updates dialogs from the top down.
 * Render draws whatever the list holds in order, grouping neighbours that share an effect, and
 * Release deletes dialogs and fonts.
 */
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"

#include <algorithm>
#include <tinyxml.h>

#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/core/SafeXml.h"
#include "platform/os/Clock.h"
#include "platform/window/RepeatGate.h"
#include "platform/window/Window.h"

namespace Vorna3D {

bool CDX9KelSGUIManager::Init(HWND hWnd) {
    if (!hWnd) return false;
    m_hWnd = hWnd;
    // Restore runs first so the client size is known before any dialog exists; Init still returns
    // true if GetClientRect fails, and the size then stays as it was.
    Restore();
    m_vDialogs.reserve(kReservedDialogs);
    m_vDrawOrder.reserve(kReservedDialogs);
    m_vRenderList.reserve(kReservedRenderList);
    return true;
}

void CDX9KelSGUIManager::Restore() {
    RECT client = {};
    // With no window or a failed GetClientRect the previous client size is kept, so Render's
    // projection keeps its last extent.
    if (m_hWnd && GetClientRect(m_hWnd, &client)) {
        m_iClientWidth = client.right - client.left;
        m_iClientHeight = client.bottom - client.top;
    }
}

void CDX9KelSGUIManager::Update(float fElapsed) {
    // A new press number is taken when the button is down and either the last update saw it up or
    // SetInput saw a fresh press. A wrap to 0 is pushed to 1 because 0 means no press in
    // HeldPress. Example: held down over two frames gives 1, then 1. Released and pressed again
    // between two updates, it gives 2 through m_bLeftPressed.
    if (m_bMouseButtons[0] && (!m_bLeftSeenDown || m_bLeftPressed) && ++m_dwPress == 0) m_dwPress = 1;
    m_bLeftSeenDown = m_bMouseButtons[0];
    m_iHoverDialog = -1;
    // The render list starts empty each frame, so Render, which returns at once on an empty list,
    // draws only what is added during this frame's walk.
    m_vRenderList.clear();
    // Dialogs brought to the top during the walk change the next frame's order.
    const std::vector<DWORD> order = m_vDrawOrder;
    // Walks the copy from its end, so the topmost dialog updates first; a slot holding null reads
    // as null through GetDialog and is passed over.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (CDX9KelSGUIDialog* d = GetDialog(static_cast<int>(*it))) d->Update(fElapsed);
    // Typed text lasts one update only: whatever the dialogs did not take this frame is dropped
    // here.
    m_strTyped.clear();
}

void CDX9KelSGUIManager::Release() {
    // Each dialog is released, deleted and its slot set to null; m_vDialogs, m_vFreeSlots and
    // m_vDrawOrder keep their entries, so GetDialog reads null for every old index.
    m_vRenderList.clear();
    for (CDX9KelSGUIDialog*& d : m_vDialogs) {
        if (!d) continue;
        d->Release();
        delete d;
        d = nullptr;
    }
    for (CDX9KelSGUIBitmapFont*& f : m_vFonts) {
        delete f;
        f = nullptr;
    }
    m_vFonts.clear();
    m_iHoverDialog = -1;
    m_iExclusiveDialog = -1;
}

CDX9KelSGUIDialog* CDX9KelSGUIManager::GetDialog(int index) const {
    // Negative or past-the-end indices give null, as does a slot emptied by Release.
    if (index < 0 || static_cast<size_t>(index) >= m_vDialogs.size()) return nullptr;
    return m_vDialogs[index];
}

CDX9KelSGUIDialog* CDX9KelSGUIManager::FindDialog(const char* szName) const {
    // A linear search in slot order: the first dialog whose GetName() compares equal wins, and
    // null slots are passed over.
    if (!szName) return nullptr;
    for (CDX9KelSGUIDialog* d : m_vDialogs)
        if (d && d->GetName() == szName) return d;
    return nullptr;
}

CDX9KelSGUIDialog* CDX9KelSGUIManager::InitDialog(const char* szName, bool bCheckUnique, LONG left, LONG top,
                                                  LONG right, LONG bottom) {
    // Checks run in this order. A missing or empty name, and a taken name (only when bCheckUnique
    // is set), are logged; an empty rectangle is not.
    if (!szName || !*szName) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIManager::InitDialog() : not name\n");
        return nullptr;
    }
    if (bCheckUnique && FindDialog(szName)) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIManager::InitDialog() : not unique name\n");
        return nullptr;
    }
    // Example: left 10 and right 10 give width 0 and return null; a dialog needs at least one
    // pixel each way.
    if (right - left < 1 || bottom - top < 1) return nullptr;
    auto* dialog = new CDX9KelSGUIDialog();
    // A dialog whose own Init fails is deleted here and never takes a slot.
    if (!dialog->Init(this, szName, left, top, right, bottom)) {
        delete dialog;
        return nullptr;
    }
    DWORD index;
    // An index freed earlier is reused, the last one freed first; otherwise the dialog goes at the
    // end, so its index equals the old size.
    if (m_vFreeSlots.empty()) {
        index = static_cast<DWORD>(m_vDialogs.size());
        m_vDialogs.push_back(dialog);
    } else {
        index = m_vFreeSlots.back();
        m_vFreeSlots.pop_back();
        m_vDialogs[index] = dialog;
    }
    dialog->m_iIndex = static_cast<int>(index);
    // Appended to the draw order, so a new dialog is drawn last and updated first, above all
    // others.
    m_vDrawOrder.push_back(index);
    return dialog;
}

bool CDX9KelSGUIManager::BringToFront(CDX9KelSGUIDialog* pDialog) {
    // Refuses a dialog that is not sitting in its own slot, such as a pointer to one already
    // released.
    if (!pDialog || pDialog->GetIndex() == -1 || GetDialog(pDialog->GetIndex()) != pDialog) return false;
    auto it = std::find(m_vDrawOrder.begin(), m_vDrawOrder.end(), static_cast<DWORD>(pDialog->GetIndex()));
    if (it == m_vDrawOrder.end()) return false;
    // m_bBroughtUp is raised only when the dialog really moves; one already last keeps its place
    // and the flag untouched. Example: order 3, 0, 5; bringing up 0 gives 3, 5, 0 and sets the
    // flag.
    if (it + 1 != m_vDrawOrder.end()) pDialog->m_bBroughtUp = true;
    m_vDrawOrder.erase(it);
    m_vDrawOrder.push_back(static_cast<DWORD>(pDialog->GetIndex()));
    return true;
}

bool CDX9KelSGUIManager::BringToFront(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_vDialogs.size()) return false;
    return BringToFront(m_vDialogs[index]);
}

CDX9KelSGUIBitmapFont* CDX9KelSGUIManager::GetFont(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_vFonts.size()) return nullptr;
    return m_vFonts[index];
}

bool CDX9KelSGUIManager::AllowInput(DWORD period, const Platform::PressWatch& watch) {
    return Platform::PassRepeatGate(m_dwInputTime, period, watch);
}

bool CDX9KelSGUIManager::IsKeyDown(int dik) const {
    return m_pKeyboardState && dik >= 0 && dik < 256 && (m_pKeyboardState[dik] & 0x80) != 0;
}

void CDX9KelSGUIManager::SetInput(CDX9KelInput& input) {
    m_Cursor = {input.m_iCursorX, input.m_iCursorY};
    m_bMouseButtons[0] = input.m_bLeftDown;
    // A press is found by the input's press counter moving since the last call, so a click
    // released before this frame still counts. Example: seen 7 and now 8 gives true and stores 8;
    // the next call with 8 gives false.
    m_bLeftPressed = input.m_dwLeftPresses != m_dwLeftPressesSeen;
    m_dwLeftPressesSeen = input.m_dwLeftPresses;
    m_bMouseButtons[1] = input.m_bRightDown;
    m_bMouseButtons[2] = input.m_bMiddleDown;
    m_fWheel = input.m_fWheel;
    m_cChar = static_cast<signed char>(input.m_cChar);
    m_strTyped = input.TakeTyped();
    // Only the pointer is kept; IsKeyDown reads the input's bytes through it until the next
    // SetInput.
    m_pKeyboardState = input.m_KeyboardState;
}

int CDX9KelSGUIManager::LoadBitmapFontFromFile(const char* szXmlPath, const char* szFontFolder) {
    // A missing or empty path or folder returns -1 without a log entry.
    if (!szXmlPath || !*szXmlPath || !szFontFolder || !*szFontFolder) return -1;
    TiXmlDocument doc;
    if (!LoadXmlFile(szXmlPath, doc)) {
        g_Log.Write(LOG_ERROR, "CDX9KelSGUIManager::LoadBitmapFontFromFile: XML file not read : %s\n",
                    CDX9KelUtils::CutPath(szXmlPath).c_str());
        return -1;
    }
    // The document's top element must be named font; anything else is reported as damaged.
    const TiXmlElement* root = doc.FirstChildElement("font");
    if (!root) {
        g_Log.Write(LOG_ERROR, "CDX9KelGUIManager::LoadBitmapFontFromFile: XML file is damaged:%s\n",
                    CDX9KelUtils::CutPath(szXmlPath).c_str());
        return -1;
    }
    auto* font = new CDX9KelSGUIBitmapFont();
    if (!font->LoadFontFromFile(root, szFontFolder, m_pGraphicsResManager, szXmlPath)) {
        g_Log.Write(LOG_ERROR, "CDX9KelGUIManager::LoadBitmapFontFromFile: pFont->LoadFontFromFile: %s\n",
                    CDX9KelUtils::CutPath(szFontFolder).c_str());
        // A font that fails to load is deleted and never gets an index.
        delete font;
        return -1;
    }
    m_vFonts.push_back(font);
    // Indices follow load order from 0 and stay valid until Release, the only place fonts are
    // removed; text controls keep this number and look the font up with GetFont.
    return static_cast<int>(m_vFonts.size()) - 1;
}

void CDX9KelSGUIManager::Render(IDirect3DDevice9* pDevice, float fElapsed, int shaderLevel, DWORD maxAnisotropy) {
    // With nothing listed the device keeps all its states, including the sampler states the end of
    // this method would set.
    if (!pDevice || m_vRenderList.empty()) return;
    pDevice->SetFVF(SGUI_VERTEX_FVF);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The screen is blended: a glyph's soft edge and the thin stroke of a "$"
    // have little alpha, and the 3D passes' alpha-test reference would cut
    // them away. Every pixel with any coverage is drawn; the reference is
    // given back afterwards.
    DWORD alphaRef = 0;
    pDevice->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    pDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    // The negative height makes y grow downward, as client pixels do. With an identity view, an
    // effect-drawn control's placement comes from its m_mWorld, which is multiplied into this
    // projection below.
    D3DXMatrixOrthoLH(&projection, static_cast<float>(m_iClientWidth), -static_cast<float>(m_iClientHeight), -100.0f,
                      100.0f);
    pDevice->SetTransform(D3DTS_VIEW, &view);
    pDevice->SetTransform(D3DTS_PROJECTION, &projection);

    // The texture bound by the last plain control; a control whose texture matches it is told not
    // to bind again. Example: three labels in a row on one font texture bind once.
    const IDirect3DBaseTexture9* lastTexture = nullptr;
    const size_t count = m_vRenderList.size();
    for (size_t i = 0; i < count;) {
        CDX9KelSGUIBaseControl* control = m_vRenderList[i];
        if (!control) {
            ++i;
            continue;
        }
        CDX9KelGraphicResourceEffect* effect = control->m_pEffect;
        if (!effect) {
            const IDirect3DBaseTexture9* texture = control->m_pTexture ? control->m_pTexture->m_pTexture : nullptr;
            const bool bind = texture != lastTexture;
            // Linear filtering is set only around a filtered control's draw and point filtering is
            // put back, so the next control starts from point again.
            if (control->m_bFiltered) {
                pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
                pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            }
            control->Render(pDevice, fElapsed, bind, 0);
            if (control->m_bFiltered) {
                pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
                pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            }
            // Only a drawn control leaves its texture bound.
            if (bind && control->m_bVisible && control->m_pVB && texture) lastTexture = texture;
            ++i;
            continue;
        }
        // Controls that share an effect are drawn inside one Begin/End, with
        // the technique of the render system's shader level. Each control
        // gives the effect its transform and texture and is drawn once per
        // pass.
        ID3DXEffect* fx = effect->m_pEffect;
        const char* technique = shaderLevel == 2 ? "Hight" : shaderLevel == 1 ? "Middle" : "Low";
        UINT passes = 0;
        // When the technique or Begin fails, the batch's controls are still walked past, but none
        // of them is drawn.
        const bool begun = fx && SUCCEEDED(fx->SetTechnique(fx->GetTechniqueByName(technique))) &&
                           SUCCEEDED(fx->Begin(&passes, 0));
        // The batch takes the run of neighbours with this effect; a null entry or another effect
        // ends it, and controls with the same effect further on start a new Begin/End.
        for (; i < count && m_vRenderList[i] && m_vRenderList[i]->m_pEffect == effect; ++i) {
            CDX9KelSGUIBaseControl* c = m_vRenderList[i];
            if (!begun || !c->m_bVisible || !c->m_pTexture || !c->m_pTexture->m_pTexture || !c->m_pVB) continue;
            D3DXMATRIX transform;
            D3DXMatrixMultiply(&transform, &c->m_mWorld, &projection);
            fx->SetMatrix(kEffectMatrix, &transform);
            fx->SetTexture(kEffectTexture, c->m_pTexture->m_pTexture);
            for (UINT pass = 0; pass < passes; ++pass) {
                if (FAILED(fx->BeginPass(pass))) continue;
                fx->CommitChanges();
                c->Render(pDevice, fElapsed, false, 0);
                fx->EndPass();
            }
        }
        if (begun) fx->End();
        // The effect bound its own textures, so the next plain control must bind its texture
        // again.
        lastTexture = nullptr;
    }

    // Filters and anisotropy are set to fixed values for the passes that follow, not to what they
    // were on entry; only the alpha reference is put back as saved.
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, maxAnisotropy);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->SetRenderState(D3DRS_ALPHAREF, alphaRef);
}

} // namespace Vorna3D

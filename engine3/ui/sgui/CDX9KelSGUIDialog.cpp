/*
 * Keeps a dialog's controls and runs them each frame. Update puts a visible dialog's controls at
 * the front of the manager's render list and applies the visibility lock and the one-time resets.
 * Unless another dialog holds exclusive input, it then tracks the cursor, bring-to-front and
 * dragging by the top strip, and calls UpdateMouse on each control, top of the stack first. The
 * Add functions check the name and, if asked, the bounds, and load any texture and effect from the
 * program folder. FileControl then runs the new control's Init and files it last in m_vControls,
 * or deletes it along with any parts it had already filed. The dialog owns every filed control and
 * deletes them in Release, which the destructor calls.
 */
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"

#include <algorithm>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonCheck.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonState.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"

namespace Vorna3D {

CDX9KelSGUIDialog::~CDX9KelSGUIDialog() { Release(); }

// Fails only for a null manager; a null name becomes an empty one. The work rectangle is derived
// here, so m_bBorders and the border sizes must be set before Init or followed by UpdateWorkRect.
bool CDX9KelSGUIDialog::Init(CDX9KelSGUIManager* pManager, const char* szName, LONG left, LONG top, LONG right,
                             LONG bottom) {
    if (!pManager) return false;
    m_pManager = pManager;
    m_Rect = {left, top, right, bottom};
    UpdateWorkRect();
    m_strName = szName ? szName : "";
    m_vControls.reserve(kReservedControls);
    return true;
}

// Must run again after any change to m_Rect or the border sizes. Example: m_Rect (0,0,200,100)
// with borders on and the default sizes gives (5,20,195,95); the 20-pixel strip at the top is the
// drag area in Update.
void CDX9KelSGUIDialog::UpdateWorkRect() {
    m_WorkRect = m_Rect;
    if (m_bBorders) {
        m_WorkRect.top += m_iBorderTop;
        m_WorkRect.left += m_iBorderLeft;
        m_WorkRect.right -= m_iBorderRight;
        m_WorkRect.bottom -= m_iBorderBottom;
    }
}

// Always returns true. The move is taken as a delta from the current corner: MoveTo(110,50) from
// left 100, top 40 moves both rectangles and each non-part control by (10,10). Controls flagged
// m_bPart are left out of the loop.
bool CDX9KelSGUIDialog::MoveTo(LONG x, LONG y) {
    const LONG dx = x - m_Rect.left, dy = y - m_Rect.top;
    if (dx == 0 && dy == 0) return true;
    m_Rect.left += dx, m_Rect.right += dx, m_Rect.top += dy, m_Rect.bottom += dy;
    UpdateWorkRect();
    for (CDX9KelSGUIBaseControl* c : m_vControls)
        if (c && !c->m_bPart) c->MoveBy(dx, dy);
    return true;
}

bool CDX9KelSGUIDialog::LockInput() {
    // Fails whenever any dialog holds the lock, this one included, so calling it again while
    // holding is a harmless false.
    if (!m_pManager || m_pManager->m_iExclusiveDialog != -1) return false;
    m_pManager->m_iExclusiveDialog = m_iIndex;
    // Every other dialog stops taking input now: each returns its controls
    // to rest once (a hovered button would otherwise keep its look).
    for (CDX9KelSGUIDialog* d : m_pManager->m_vDialogs)
        if (d && d != this) d->m_bControlsNeedReset = true;
    return true;
}

bool CDX9KelSGUIDialog::UnlockInput() {
    // A dialog with index -1 never counts as the holder, even when no one holds the lock (-1 in
    // both places).
    if (!m_pManager || m_iIndex == -1 || m_pManager->m_iExclusiveDialog != m_iIndex) return false;
    m_pManager->m_iExclusiveDialog = -1;
    return true;
}

CDX9KelSGUIBaseControl* CDX9KelSGUIDialog::FindControl(const char* szName) const {
    // A null or empty name never matches; with duplicate names the first filed control wins.
    if (!szName || !*szName) return nullptr;
    for (CDX9KelSGUIBaseControl* c : m_vControls)
        if (c && c->m_strName == szName) return c;
    return nullptr;
}

// Only a control of this dialog that is really in the list moves. The end of the list is the top:
// Update and ResetControlsOnce walk from the end, so it reacts first.
bool CDX9KelSGUIDialog::MoveControlToTop(CDX9KelSGUIBaseControl* pControl) {
    if (!pControl || pControl->m_pDialog != this) return false;
    auto it = std::find(m_vControls.begin(), m_vControls.end(), pControl);
    if (it == m_vControls.end()) return false;
    m_vControls.erase(it);
    m_vControls.push_back(pControl);
    return true;
}

// Each control frees its buffers before it is deleted; null slots are skipped. The list is
// emptied, so a second call does nothing.
void CDX9KelSGUIDialog::Release() {
    for (CDX9KelSGUIBaseControl*& c : m_vControls) {
        if (!c) continue;
        c->ReleaseBuffers();
        delete c;
        c = nullptr;
    }
    m_vControls.clear();
}

// Runs at most once per request. The request comes from SetVisible(false) or another dialog's
// LockInput. The copy keeps the walk valid if a Reset reorders m_vControls, and the walk goes top
// first, as in Update.
void CDX9KelSGUIDialog::ResetControlsOnce() {
    if (!m_bControlsNeedReset) return;
    const std::vector<CDX9KelSGUIBaseControl*> controls = m_vControls;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (*it) (*it)->Reset();
    m_bControlsNeedReset = false;
}

// Needs m_pManager set; Update checks it before calling. Example: press 7 is held when the dialog
// turns visible, and the dialog had not taken 7 itself. Then 7 becomes the refused press and every
// update returns true until HeldPress gives 0 or a new number. A press the dialog took before
// being brought up is never refused.
bool CDX9KelSGUIDialog::RefusesHeldPress() {
    if (m_bVisible && !m_bWasVisible) m_bBroughtUp = true;
    m_bWasVisible = m_bVisible;
    const DWORD press = m_pManager->HeldPress();
    if (m_bBroughtUp) {
        m_bBroughtUp = false;
        if (press != 0 && press != m_dwPressTaken) m_dwPressRefused = press;
    }
    return press != 0 && press == m_dwPressRefused;
}

void CDX9KelSGUIDialog::Update(float fElapsed) {
    if (!m_pManager) return;
    CDX9KelSGUIManager& manager = *m_pManager;
    // Must run before the early returns below, so the hidden-to-shown change is seen even on
    // frames when the dialog does not process input.
    const bool refused = RefusesHeldPress();
    m_bCursorOver = false;

    if (m_bVisible) {
        auto& list = manager.m_vRenderList;
        // Inserted before whatever is already in the list, so a dialog updated later in the frame
        // ends up ahead of the ones updated before it.
        list.insert(list.begin(), m_vControls.begin(), m_vControls.end());
    }
    if (m_bVisibleLock) {
        // With m_bVisibleLock set, being visible keeps the exclusive lock and hiding gives it
        // back; LockInput still fails while another dialog holds it.
        if (m_bVisible && manager.m_iExclusiveDialog != m_iIndex)
            LockInput();
        else if (!m_bVisible && manager.m_iExclusiveDialog == m_iIndex)
            UnlockInput();
    }
    if (!m_bVisible || !m_bProc) {
        ResetControlsOnce();
        return;
    }
    if (manager.m_iExclusiveDialog != -1 && manager.m_iExclusiveDialog != m_iIndex) {
        ResetControlsOnce();
        return;
    }
    // With m_bAutoInvisible set, the dialog hides itself as soon as it is not the last dialog of
    // the manager, that is, once another dialog comes after it.
    m_bIsLast = !manager.m_vDialogs.empty() && manager.m_vDialogs.back() == this;
    if (m_bAutoInvisible && !m_bIsLast) {
        m_bVisible = false;
        return;
    }

    m_Cursor = manager.m_Cursor;
    // A press the dialog lets go by does not hold the cursor for it.
    if (refused) m_bPressedInside = false;
    // m_bPressedInside keeps the dialog following the cursor after a press that began inside, even
    // once the pointer leaves the rectangle during a drag.
    if (SGUIPointInRect(m_Rect, m_Cursor.x, m_Cursor.y) || m_bPressedInside) {
        m_bCursorOver = true;
        manager.m_iHoverDialog = m_iIndex;
        if (manager.m_bMouseButtons[0] && !refused) {
            m_dwPressTaken = manager.HeldPress();
            if (manager.m_iHoverDialog == m_iIndex) manager.BringToFront(this);
            m_DragDelta = {0, 0};
            m_bPressedInside = true;
            // The anchor is reset to the cursor on each held frame below, so the delta is the
            // movement since the last frame. Example: anchor (100,10) and cursor (105,12) give
            // (5,2), and the dialog moves by that much.
            if (m_DragAnchor.x != -1 || m_DragAnchor.y != -1)
                m_DragDelta = {m_Cursor.x - m_DragAnchor.x, m_Cursor.y - m_DragAnchor.y};
            // Dragging starts only when the press lands in the strip between the outer top and the
            // work top, for instance y from 0 to 19 with the default 20-pixel border.
            if (m_bBorders && !m_bCaptured) {
                LockInput();
                m_DragAnchor = m_Cursor;
                if (m_Cursor.x >= m_Rect.left && m_Cursor.x < m_Rect.right && m_Cursor.y >= m_Rect.top &&
                    m_Cursor.y < m_WorkRect.top)
                    m_bDragging = true;
            }
            if (m_bDragging && (m_DragDelta.x != 0 || m_DragDelta.y != 0))
                MoveTo(m_Rect.left + m_DragDelta.x, m_Rect.top + m_DragDelta.y);
        } else {
            // Only a drag gives the lock back here; the anchor of -1,-1 makes the next press start
            // with a zero delta.
            if (m_bDragging) UnlockInput();
            m_DragAnchor = {-1, -1};
            m_bDragging = false;
            m_bPressedInside = false;
        }
    }

    // The controls of a dialog that lets the held press go by follow the
    // cursor, but to them the button is up until they get a press of their
    // own.
    const bool leftPressed = manager.m_bLeftPressed;
    if (refused) {
        // The controls see the left button up and just released, so none of them acts on the
        // refused press.
        manager.m_bMouseButtons[0] = manager.m_bLeftPressed = false;
        manager.m_bLeftLetGo = true;
    }
    // Controls may move themselves to the top while reacting; walk a copy.
    const std::vector<CDX9KelSGUIBaseControl*> controls = m_vControls;
    // Reverse order: the last filed control, the top one, reacts first. A composite is filed after
    // the parts its Init added, so it comes before them.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (*it) (*it)->UpdateMouse(fElapsed);
    if (refused) {
        // A refused press is always a held one, so the button is put back as down and the
        // manager's other flags as they were.
        manager.m_bMouseButtons[0] = true;
        manager.m_bLeftPressed = leftPressed;
        manager.m_bLeftLetGo = false;
    }
}

// ---- creating controls ----

bool CDX9KelSGUIDialog::BordersHold(LONG left, LONG top, LONG right, LONG bottom) const {
    // Inclusive test against the outer rectangle, not the work rectangle, so a control may cover
    // the border strip. With m_Rect (0,0,200,100), a control at (0,0,200,100) passes and one at
    // (0,0,201,100) fails.
    return m_Rect.left <= left && m_Rect.top <= top && right <= m_Rect.right && bottom <= m_Rect.bottom;
}

void CDX9KelSGUIDialog::LogControl(const char* operation, const char* message, const char* control,
                                   const char* separator) const {
    // Example line: "CDX9KelSGUIDialog::AddImage: not init. Dialog : Main. Control : Ok", where
    // the separator sits between the dialog name and "Control".
    g_Log.Write(LOG_ERROR, "CDX9KelSGUIDialog::%s: %s%s%sControl : %s\n", operation, message, m_strName.c_str(),
                separator, control);
}

bool CDX9KelSGUIDialog::LoadResources(const char* operation, const char* szName, const char* szTexture,
                                      const char* szEffect, CDX9KelGraphicResourceTexture** ppTexture,
                                      CDX9KelGraphicResourceEffect** ppEffect) {
    CDX9KelGraphicsResManager* res = m_pManager ? m_pManager->GetGraphicsResManager() : nullptr;
    // A null ppTexture skips the texture; a given one makes it required, so a null path, a path
    // that cannot be split or a failed load logs and returns false.
    if (ppTexture) {
        *ppTexture = nullptr;
        std::string folder, file;
        if (res && szTexture && g_Utils.SplitExeFolderPathString(szTexture, folder, file))
            *ppTexture = res->CreateTextureFromFile(folder.c_str(), file.c_str(), false, 0);
        if (!*ppTexture) {
            LogControl(operation, "not create texture. Dialog : ", szName, ". ");
            return false;
        }
    }
    *ppEffect = nullptr;
    if (szEffect && *szEffect) {
        std::string folder, file;
        if (res && g_Utils.SplitExeFolderPathString(szEffect, folder, file))
            *ppEffect = res->CreateEffectFromFile(folder.c_str(), file.c_str());
        if (!*ppEffect) {
            LogControl(operation, "not create effect. Dialog : ", szName, ". ");
            return false;
        }
    }
    return true;
}

bool CDX9KelSGUIDialog::SetControlEffect(CDX9KelSGUIBaseControl* pControl, const char* szEffect) {
    // Returns true without change for no control or no path.
    if (!pControl || !szEffect || !*szEffect) return true;
    CDX9KelGraphicResourceEffect* effect = nullptr;
    if (!LoadResources("SetControlEffect", pControl->GetName().c_str(), nullptr, szEffect, nullptr, &effect))
        return false;
    // Reached only when the effect was created; a failure leaves the control's current effect in
    // place.
    pControl->m_pEffect = effect;
    return true;
}

namespace {

// Runs a control's Init and files it; a control that fails is deleted with
// whatever parts its Init had added to the dialog already.
template <class Control, class InitFn>
Control* FileControl(std::vector<CDX9KelSGUIBaseControl*>& controls, Control* control, const char* szName,
                     InitFn init, bool& failed) {
    // The size before Init marks where any parts the control's Init files into the dialog begin.
    const size_t before = controls.size();
    // The name is set before Init, so Init already sees it.
    control->m_strName = szName;
    if (!init(control)) {
        // Parts are removed from the back down to the old size. Example: before = 3 and Init filed
        // two parts, so indices 4 and then 3 are erased and deleted.
        for (size_t i = controls.size(); i > before; --i) {
            CDX9KelSGUIBaseControl* part = controls[i - 1];
            controls.erase(controls.begin() + static_cast<long>(i - 1));
            delete part;
        }
        delete control;
        failed = true;
        return nullptr;
    }
    // The control goes after its own parts, that is, on top of them.
    controls.push_back(control);
    failed = false;
    return control;
}

} // namespace

CDX9KelSGUIControlImage* CDX9KelSGUIDialog::AddImage(IDirect3DDevice9* pDevice, const char* szName,
                                                     bool bBorderTest, const char* szTexture, const char* szEffect,
                                                     bool bZoom, LONG left, LONG top, LONG right, LONG bottom,
                                                     float r, float g, float b, float a) {
    // A name is required. The texture is required too: LoadResources is given a texture slot, so a
    // null szTexture fails with a log.
    if (!szName || !*szName) return nullptr;
    if (bBorderTest && !BordersHold(left, top, right, bottom)) {
        LogControl("AddImage", "borders out of dialog. Dialog : ", szName, " ");
        return nullptr;
    }
    CDX9KelGraphicResourceTexture* texture = nullptr;
    CDX9KelGraphicResourceEffect* effect = nullptr;
    if (!LoadResources("AddImage", szName, szTexture, szEffect, &texture, &effect)) return nullptr;
    bool failed = false;
    auto* image = FileControl(
        m_vControls, new CDX9KelSGUIControlImage(), szName,
        [&](CDX9KelSGUIControlImage* c) {
            return c->Init(pDevice, this, texture, effect, bZoom, left, top, right, bottom, r, g, b, a);
        },
        failed);
    if (failed) LogControl("AddImage", "not init. Dialog : ", szName, ". ");
    return image;
}

CDX9KelSGUIText* CDX9KelSGUIDialog::AddText(IDirect3DDevice9* pDevice, const char* szName, bool bBorderTest,
                                            int iFont, int iFormat, const char* szEffect, const char* szText,
                                            LONG left, LONG top, LONG right, LONG bottom, float r, float g, float b,
                                            float a) {
    if (!szName || !*szName) return nullptr;
    if (bBorderTest && !BordersHold(left, top, right, bottom)) {
        LogControl("AddText", "borders out of dialog. Dialog : ", szName, " ");
        return nullptr;
    }
    // Text takes no texture; only the optional effect is loaded.
    CDX9KelGraphicResourceEffect* effect = nullptr;
    if (!LoadResources("AddText", szName, nullptr, szEffect, nullptr, &effect)) return nullptr;
    bool failed = false;
    auto* text = FileControl(
        m_vControls, new CDX9KelSGUIText(), szName,
        [&](CDX9KelSGUIText* c) {
            return c->Init(pDevice, this, iFont, iFormat, effect, szText, left, top, right, bottom, r, g, b, a);
        },
        failed);
    if (failed) LogControl("AddText", "not init. Dialog : ", szName, ". ");
    return text;
}

template <class Button>
Button* CDX9KelSGUIDialog::AddButtonOf(const char* operation, IDirect3DDevice9* pDevice, const char* szName,
                                       bool bBorderTest, int iFont, int iFormat, const char* szText,
                                       const SGUITextureDesc& texture, LONG left, LONG top, LONG right, LONG bottom,
                                       const float imageColor[4], const float textRect[4],
                                       const float textColor[4]) {
    // Buttons load nothing here; the texture description goes to the button's Init.
    if (!szName || !*szName) return nullptr;
    if (bBorderTest && !BordersHold(left, top, right, bottom)) {
        LogControl(operation, "borders out of dialog. Dialog : ", szName, " ");
        return nullptr;
    }
    bool failed = false;
    Button* button = FileControl(
        m_vControls, new Button(), szName,
        [&](Button* c) {
            return c->Init(pDevice, this, iFont, iFormat, szText, texture, left, top, right, bottom, imageColor,
                           textRect, textColor);
        },
        failed);
    if (failed) LogControl(operation, "not init. Dialog : ", szName, ". ");
    return button;
}

CDX9KelSGUIControlButton* CDX9KelSGUIDialog::AddButton(IDirect3DDevice9* pDevice, const char* szName,
                                                       bool bBorderTest, int iFont, int iFormat, const char* szText,
                                                       const SGUITextureDesc& texture, LONG left, LONG top,
                                                       LONG right, LONG bottom, const float imageColor[4],
                                                       const float textRect[4], const float textColor[4]) {
    return AddButtonOf<CDX9KelSGUIControlButton>("AddButton", pDevice, szName, bBorderTest, iFont, iFormat, szText,
                                                  texture, left, top, right, bottom, imageColor, textRect, textColor);
}

CDX9KelSGUIControlButtonCheck* CDX9KelSGUIDialog::AddCheckButton(IDirect3DDevice9* pDevice, const char* szName,
                                                                 bool bBorderTest, int iFont, int iFormat,
                                                                 const char* szText, const SGUITextureDesc& texture,
                                                                 LONG left, LONG top, LONG right, LONG bottom,
                                                                 const float imageColor[4], const float textRect[4],
                                                                 const float textColor[4]) {
    auto* button = AddButtonOf<CDX9KelSGUIControlButtonCheck>("AddCheckButton", pDevice, szName, bBorderTest, iFont,
                                                              iFormat, szText, texture, left, top, right, bottom,
                                                              imageColor, textRect, textColor);
    if (button) {
        // Set after Init, so these override whatever the button's Init left in them.
        button->m_iType = SGUI_CONTROL_BUTTON_CHECK;
        button->m_bInteractive = true;
    }
    return button;
}

CDX9KelSGUIControlButtonState* CDX9KelSGUIDialog::AddStateButton(IDirect3DDevice9* pDevice, const char* szName,
                                                                 int iFont, int iFormat, const char* szText,
                                                                 const SGUITextureDesc& texture, LONG left, LONG top,
                                                                 LONG right, LONG bottom, const float imageColor[4],
                                                                 const float textRect[4], const float textColor[4]) {
    // State buttons always pass the border test; there is no parameter to skip it.
    auto* button = AddButtonOf<CDX9KelSGUIControlButtonState>("AddStateButton", pDevice, szName, true, iFont,
                                                              iFormat, szText, texture, left, top, right, bottom,
                                                              imageColor, textRect, textColor);
    if (button) button->m_iType = SGUI_CONTROL_BUTTON_STATE;
    return button;
}

} // namespace Vorna3D

/*
 * Holds a dialog's controls in draw and mouse order and adds new ones inside the dialog's
 * rectangle. Each frame it feeds the manager's draw list and decides whether the dialog takes the
 * mouse. Update checks, in turn, the input lock, the topmost rule for auto-invisible dialogs,
 * hover and dragging by the top border strip, and then passes the cursor to the controls from last
 * to first. Controls flagged as parts are skipped by moves and by the next and last walks, because
 * the control that owns them moves them. A press already held when the dialog comes up is hidden
 * from its controls for as long as it stays held.
 */
#include "engine2/ui/gui/CDX9KelGUIDialog.h"

#include <algorithm>

#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIScrollText.h"
#include "engine2/ui/gui/CDX9KelGUIStateBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "platform/os/Clock.h"
#include "platform/window/RepeatGate.h"

namespace Vorna2 {

CDX9KelGUIDialog::~CDX9KelGUIDialog() { Release(); }

HRESULT CDX9KelGUIDialog::Setup(CDX9KelGUIManager* manager, int id, int left, int top, int right, int bottom,
                                bool drag) {
    // A null manager or negative id is refused; the id is what the manager's hover and input-lock
    // records hold for this dialog.
    if (!manager || id < 0) return E_FAIL;
    m_pManager = manager;
    m_iID = id;
    m_Rect = {left, top, right, bottom};
    m_bDrag = drag;
    ComputeInner();
    return S_OK;
}

void CDX9KelGUIDialog::ComputeInner() {
    m_Inner = m_Rect;
    // Only a draggable dialog has borders, and the strip from its outer top to its inner top is
    // the drag handle used in Update.
    if (m_bDrag)
        m_Inner = {m_Rect.left + m_iBorderLeft, m_Rect.top + m_iBorderTop, m_Rect.right - m_iBorderRight,
                   m_Rect.bottom - m_iBorderBottom};
}

bool CDX9KelGUIDialog::MoveTo(int x, int y) {
    const int dx = x - m_Rect.left, dy = y - m_Rect.top;
    OffsetGUIRect(m_Rect, dx, dy);
    ComputeInner();
    // Parts are skipped because their owning control moves them in its own MoveBy.
    for (auto& control : m_Controls)
        if (!control->m_bIsPart) control->MoveBy(dx, dy);
    return true;
}

bool CDX9KelGUIDialog::ContainsRect(int left, int top, int right, int bottom) const {
    // Edges count as inside, so a control may share the dialog's borders exactly.
    return left >= m_Rect.left && top >= m_Rect.top && right <= m_Rect.right && bottom <= m_Rect.bottom;
}

HRESULT CDX9KelGUIDialog::AddImage(int left, int top, int right, int bottom, const GUIImageSettings& image,
                                   D3DCOLOR colour, bool highlight, bool checkRect, CDX9KelGUIImage** out) {
    // With checkRect false an item may lie outside the dialog, as button hint parts do.
    if (checkRect && !ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, image, colour, highlight);
}

HRESULT CDX9KelGUIDialog::AddText(int left, int top, int right, int bottom, int font, int align,
                                  IDirect3DTexture9* texture2, CDX9KelEffect* effect, D3DCOLOR colour,
                                  const std::string& text, bool checkRect, CDX9KelGUIText** out) {
    if (checkRect && !ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, font, align, texture2, effect, colour, text);
}

HRESULT CDX9KelGUIDialog::AddButton(int left, int top, int right, int bottom, int font, const std::string& text,
                                    D3DCOLOR textColour, const GUIImageSettings& image, int* mirror,
                                    CDX9KelGUIButton** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, font, text, textColour, image, mirror);
}

HRESULT CDX9KelGUIDialog::AddCheckButton(int left, int top, int right, int bottom, int font, const std::string& text,
                                         D3DCOLOR textColour, const GUIImageSettings& image, int* mirror,
                                         CDX9KelGUICheckButton** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    CDX9KelGUICheckButton* button = nullptr;
    HRESULT hr = Emplace(&button, left, top, right, bottom, font, text, textColour, image, mirror);
    if (FAILED(hr)) return hr;
    // Made through the push-button path and then turned into a toggling check button, since
    // without m_bToggles its UpdateMouse ignores the mouse; out may be null here.
    button->m_iType = GUI_CONTROL_TYPE_CHECKBUTTON;
    button->m_bToggles = true;
    if (out) *out = button;
    return S_OK;
}

HRESULT CDX9KelGUIDialog::AddScrollBar(int left, int top, int right, int bottom, const GUIScrollBarSettings& bar,
                                       int* mirror, bool vertical, CDX9KelGUIScrollBar** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, bar, mirror, vertical);
}

HRESULT CDX9KelGUIDialog::AddRadioList(bool mustSelect, CDX9KelGUIRadioList** out) {
    // A radio list gets no rectangle and no containment check.
    return Emplace(out, 0, mustSelect);
}

HRESULT CDX9KelGUIDialog::AddScrollText(int left, int top, int right, int bottom, const GUIScrollBarSettings& bar,
                                        CDX9KelGUIScrollText** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, bar);
}

HRESULT CDX9KelGUIDialog::AddEditBox(int left, int top, int right, int bottom, int font, D3DCOLOR colour,
                                     CDX9KelGUIEditBox** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, font, colour, static_cast<std::string*>(nullptr));
}

HRESULT CDX9KelGUIDialog::AddListBox(int left, int top, int right, int bottom, D3DCOLOR textColour, int font,
                                     const GUIImageSettings& selectionBar, const GUIScrollBarSettings& bar,
                                     int* selectedOut, std::string* textOut, CDX9KelGUIListBox** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, textColour, font, selectionBar, bar, selectedOut, textOut);
}

HRESULT CDX9KelGUIDialog::AddStateBar(int left, int top, int right, int bottom, const GUIImageSettings& image,
                                      D3DCOLOR colour, bool vertical, CDX9KelGUIStateBar** out) {
    if (!ContainsRect(left, top, right, bottom)) return E_FAIL;
    return Emplace(out, left, top, right, bottom, image, colour, vertical, 100);
}

HRESULT CDX9KelGUIDialog::SetButtonPopUp(int id, int left, int top, int right, int bottom, int font,
                                         const std::string& text, D3DCOLOR textColour, const GUIImageSettings& image) {
    // An unknown id or a control that is not a button fails; check buttons pass, being derived
    // from buttons.
    auto* button = dynamic_cast<CDX9KelGUIButton*>(GetControl(id));
    if (!button) return E_FAIL;
    return button->SetPopUp(left, top, right, bottom, font, text, textColour, image);
}

int CDX9KelGUIDialog::GetControlIndex(int id) const {
    // Linear search returning the first control with that id, or -1.
    for (std::size_t i = 0; i < m_Controls.size(); ++i)
        if (m_Controls[i]->m_iID == id) return static_cast<int>(i);
    return -1;
}

CDX9KelGUIControl* CDX9KelGUIDialog::GetControl(int id) const {
    const int i = GetControlIndex(id);
    return i < 0 ? nullptr : m_Controls[static_cast<std::size_t>(i)].get();
}

bool CDX9KelGUIDialog::DeleteControl(int id) {
    const int i = GetControlIndex(id);
    if (i < 0) return false;
    // The draw list of the frame must not keep a pointer to it.
    if (m_pManager) {
        auto& list = m_pManager->m_DrawList;
        list.erase(std::remove(list.begin(), list.end(), m_Controls[static_cast<std::size_t>(i)].get()), list.end());
    }
    // Released while still in the list, then erased.
    m_Controls[static_cast<std::size_t>(i)]->Release();
    m_Controls.erase(m_Controls.begin() + i);
    ++m_iRemovedControls;
    return true;
}

bool CDX9KelGUIDialog::MoveControlToBack(int id) {
    const int i = GetControlIndex(id);
    if (i < 0) return false;
    // Moves one control to the end and keeps the rest in order; e.g. [A, B, C, D] with i = 1 gives
    // [A, C, D, B].
    std::rotate(m_Controls.begin() + i, m_Controls.begin() + i + 1, m_Controls.end());
    return true;
}

bool CDX9KelGUIDialog::MoveControlToFront(int id) {
    const int i = GetControlIndex(id);
    if (i < 0) return false;
    // Moves one control to the start; e.g. [A, B, C, D] with i = 2 gives [C, A, B, D]. Indices of
    // the others shift, but ids stay.
    std::rotate(m_Controls.begin(), m_Controls.begin() + i, m_Controls.begin() + i + 1);
    return true;
}

int CDX9KelGUIDialog::GetNextControl(int index) const {
    // -2 ends a walk and -1 starts one at index 0; the result is an index into the list, not an
    // id.
    if (index == -2) return -1;
    for (int i = std::max(0, index + 1); i < static_cast<int>(m_Controls.size()); ++i)
        if (!m_Controls[static_cast<std::size_t>(i)]->m_bIsPart) return i;
    return -1;
}

int CDX9KelGUIDialog::GetLastControl() const {
    for (int i = static_cast<int>(m_Controls.size()) - 1; i >= 0; --i)
        if (!m_Controls[static_cast<std::size_t>(i)]->m_bIsPart) return i;
    return -1;
}

bool CDX9KelGUIDialog::IsClickReady(DWORD milliseconds) {
    // All controls of the dialog pass this one stored click time to the gate.
    return Platform::PassRepeatGate(m_dwClickTime, milliseconds, Platform::PressWatch::AnyInput());
}

bool CDX9KelGUIDialog::LockInput() {
    // Only one dialog holds the lock at a time; a further call by the holder also returns false,
    // and Update ignores the result.
    if (!m_pManager || m_pManager->m_iInputLockDialog != -1) return false;
    m_pManager->m_iInputLockDialog = m_iID;
    return true;
}

bool CDX9KelGUIDialog::UnlockInput() {
    // Only the holder can clear the lock.
    if (!m_pManager || m_pManager->m_iInputLockDialog != m_iID) return false;
    m_pManager->m_iInputLockDialog = -1;
    return true;
}

void CDX9KelGUIDialog::MouseLeaveAll() {
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it) (*it)->MouseLeave();
}

// On the update where the dialog turns visible, a press already held that the dialog did not take
// itself is marked refused, e.g. when it is shown while the button that opened it is still down.
bool CDX9KelGUIDialog::RefusesHeldPress() {
    if (m_bVisible && !m_bWasVisible) m_bBroughtUp = true;
    m_bWasVisible = m_bVisible;
    const DWORD press = m_pManager->HeldPress();
    if (m_bBroughtUp) {
        m_bBroughtUp = false;
        if (press != 0 && press != m_dwPressTaken) m_dwPressRefused = press;
    }
    // True only while the held press is the refused one; with no press held, HeldPress gives 0 and
    // this is false.
    return press != 0 && press == m_dwPressRefused;
}

void CDX9KelGUIDialog::Update() {
    if (!m_pManager) return;
    CDX9KelGUIManager& manager = *m_pManager;
    // Run before the visibility checks, so a hidden or unprocessed dialog still notices when it is
    // brought up.
    const bool refused = RefusesHeldPress();
    // Saved so the real flag can be restored after the controls' walk.
    const bool leftPressed = manager.m_bLeftPressed;
    m_bMouseIn = false;
    m_iHoveredControl = -1;
    if (m_bVisible) {
        std::vector<CDX9KelGUIControl*> mine;
        mine.reserve(m_Controls.size());
        for (auto& c : m_Controls) mine.push_back(c.get());
        // Every control, parts included, goes to the front of the draw list, ahead of what dialogs
        // updated earlier this frame put there.
        manager.m_DrawList.insert(manager.m_DrawList.begin(), mine.begin(), mine.end());
    }
    if (!(m_bVisible && m_bProc)) {
        // A reset queued when the dialog hid itself makes its controls leave once, on the next
        // update where it is not processing.
        if (m_iResetPending != -1) {
            MouseLeaveAll();
            m_iResetPending = -1;
        }
        return;
    }
    // While another dialog holds the input lock, this one draws but takes no input.
    if (manager.m_iInputLockDialog != -1 && manager.m_iInputLockDialog != m_iID) return;
    m_bIsTop = !manager.m_Dialogs.empty() && manager.m_Dialogs.back().get() == this;
    // An auto-invisible dialog hides as soon as it is not the last of the manager's dialogs, and
    // queues a control reset for its next update.
    if (m_bAutoInvisible && !m_bIsTop) {
        m_bVisible = false;
        m_iResetPending = 0;
        return;
    }
    const POINT cursor = manager.GetCursor();
    // A press the dialog lets go by does not hold the cursor for it.
    if (refused) m_bPressed = false;
    // Once a hover dialog is set, this dialog's controls leave, unless it is dragging, which lets
    // a drag go on.
    if (manager.m_iHoverDialog != -1 && !m_bDragging) {
        MouseLeaveAll();
        return;
    }
    // An open pop-up covers the window, so the dialog keeps the mouse
    // wherever the cursor is.
    if (!GUIPointInRect(m_Rect, cursor) && !m_bPressed && !m_bPopUpOpen) {
        MouseLeaveAll();
        return;
    }
    m_bMouseIn = true;
    manager.m_iHoverDialog = m_iID;
    if (manager.m_bLeftButton && !refused) {
        // The press is recorded as taken, so it is not refused if the dialog is hidden and shown
        // again while it stays held.
        m_dwPressTaken = manager.HeldPress();
        manager.SetActiveDialog(m_iID);
        m_iDragDX = m_iDragDY = 0;
        m_bPressed = true;
        // -1 marks the first frame of a press, which gives a zero delta; e.g. last (100, 20) and
        // cursor (110, 25) move the dialog by 10 and 5.
        if (m_iLastX != -1) {
            m_iDragDX = cursor.x - m_iLastX;
            m_iDragDY = cursor.y - m_iLastY;
        }
        if (m_bDrag && !m_bPopUpOpen) {
            LockInput();
            m_iLastX = cursor.x;
            m_iLastY = cursor.y;
            const RECT strip{m_Rect.left, m_Rect.top, m_Rect.right, m_Inner.top};
            // Dragging starts only when the press lands in the top strip, then goes on wherever
            // the cursor moves until release.
            if (GUIPointInRect(strip, cursor)) m_bDragging = true;
            if (m_bDragging && (m_iDragDX != 0 || m_iDragDY != 0))
                MoveTo(m_Rect.left + m_iDragDX, m_Rect.top + m_iDragDY);
        }
    } else {
        // On release the lock, last position, drag and pressed flag are all cleared.
        UnlockInput();
        m_iLastX = m_iLastY = -1;
        m_bDragging = false;
        m_bPressed = false;
    }
    // The dialog covers what lies under it and its controls follow the
    // cursor, but to a dialog that lets the held press go by the button is
    // up until it gets a press of its own.
    if (refused) {
        // The controls see the button as up with m_bLeftLetGo set, so push buttons ask only for
        // normal and check buttons change nothing.
        manager.m_bLeftButton = manager.m_bLeftPressed = false;
        manager.m_bLeftLetGo = true;
    }
    m_iHoveredControl = -1;
    // A control may reorder the list (a pop-up moves itself to the end), so
    // the walk goes over the controls as they were at its start.
    std::vector<CDX9KelGUIControl*> order;
    // Snapshot taken before any control runs, so a pop-up moving itself to the end does not
    // disturb the walk.
    for (auto& c : m_Controls) order.push_back(c.get());
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->UpdateMouse(cursor);
    if (refused) {
        // A refused press is always a held one, so the button is put back as down for the dialogs
        // updated after this one.
        manager.m_bLeftButton = true;
        manager.m_bLeftPressed = leftPressed;
        manager.m_bLeftLetGo = false;
    }
}

void CDX9KelGUIDialog::Release() {
    // Each control is released before the list is emptied.
    for (auto& c : m_Controls) c->Release();
    m_Controls.clear();
}

} // namespace Vorna2

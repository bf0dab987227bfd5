/*
 * Each line is a dialog text control kept in m_vItems, and every line is m_iItemHeight tall, taken
 * from the font's line height. AddItem appends a line, reusing a text control that Clear set aside
 * when there is one. UpdateScrollBar then fits the bar's count and m_iScrollStep to the overflow,
 * and PlaceItems moves every line up by the position times the step. UpdateMouse selects the
 * visible line under a click, steps the bar with the wheel, and places the lines again whenever
 * the bar's position differs from m_iSeenPosition.
 */
#include "engine3/ui/sgui/CDX9KelSGUIControlListBox.h"

#include <algorithm>

#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBar.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"

namespace Vorna3D {

bool CDX9KelSGUIControlListBox::Init(CDX9KelSGUIDialog* pDialog, int iFont, const char* szTextEffect, LONG left,
                                     LONG top, LONG right, LONG bottom, const float normalColor[4],
                                     const float selectedColor[4]) {
    // The manager is needed here to look up the font.
    if (!pDialog || right - left < 1 || bottom - top < 1 || !pDialog->GetManager())
        return false;
    const CDX9KelSGUIBitmapFont* pFont = pDialog->GetManager()->GetFont(iFont);
    if (!pFont)
        return false;
    m_pDialog = pDialog;
    m_iFont = iFont;
    // A null effect is stored as an empty string; AddItem passes an empty one on as nullptr.
    m_strTextEffect = szTextEffect ? szTextEffect : "";
    m_Rect = {left, top, right, bottom};
    // A null colour array keeps the default white.
    for (int i = 0; i < 4; ++i) {
        if (normalColor)
            m_NormalColor[i] = normalColor[i];
        if (selectedColor)
            m_SelectedColor[i] = selectedColor[i];
    }
    m_iItemHeight = pFont->m_iLineHeight;
    m_iType = SGUI_CONTROL_LIST_BOX;
    return true;
}

int CDX9KelSGUIControlListBox::ScrollPosition() const { return m_pScrollBar ? m_pScrollBar->GetPosition() : 0; }

void CDX9KelSGUIControlListBox::UpdateVisibility(CDX9KelSGUIText* pItem) const {
    pItem->m_bVisible = pItem->m_Rect.top >= m_Rect.top && pItem->m_Rect.bottom <= m_Rect.bottom;
}

void CDX9KelSGUIControlListBox::PlaceItems() {
    // The position is recorded so that UpdateMouse can tell when the bar has moved.
    m_iSeenPosition = ScrollPosition();
    const LONG offset = static_cast<LONG>(m_iSeenPosition) * m_iScrollStep;
    for (size_t i = 0; i < m_vItems.size(); ++i) {
        CDX9KelSGUIText* pItem = m_vItems[i];
        const LONG top = m_Rect.top + static_cast<LONG>(i) * m_iItemHeight - offset;
        pItem->SetRect(m_Rect.left, top, m_Rect.right, top + m_iItemHeight);
        pItem->m_ClipRect = m_Rect;
        pItem->m_bClip = true;
        UpdateVisibility(pItem);
    }
}

int CDX9KelSGUIControlListBox::AddItem(IDirect3DDevice9* pDevice, const char* szText) {
    if (!pDevice || !szText || !*szText || !m_pDialog)
        return -1;
    CDX9KelSGUIText* pItem = nullptr;
    if (!m_vSpareItems.empty()) {
        pItem = m_vSpareItems.back();
        // A line whose text cannot be made is no line, whether its text
        // control is a spare one or a new one: the spare stays spare.
        if (!pItem->SetText(szText))
            return -1;
        // The spare is taken off the list only after its text was set.
        m_vSpareItems.pop_back();
        // A reused control is recoloured to normal, since a new one gets the normal colour through
        // AddText.
        pItem->SetColor(m_NormalColor[0], m_NormalColor[1], m_NormalColor[2], m_NormalColor[3]);
    } else {
        pItem = m_pDialog->AddText(pDevice, (m_strName + "_text").c_str(), true, m_iFont, 0,
                                   m_strTextEffect.empty() ? nullptr : m_strTextEffect.c_str(), szText, m_Rect.left,
                                   m_Rect.top, m_Rect.right, m_Rect.bottom, m_NormalColor[0], m_NormalColor[1],
                                   m_NormalColor[2], m_NormalColor[3]);
        if (!pItem)
            return -1;
    }
    pItem->m_bPart = true;
    m_vItems.push_back(pItem);
    // The content height counts every line, visible or not.
    m_iContentHeight += m_iItemHeight;
    // A list without a scroll bar simply shows what fits.
    UpdateScrollBar();
    PlaceItems();
    return static_cast<int>(m_vItems.size()) - 1;
}

bool CDX9KelSGUIControlListBox::Clear() {
    // The selected line gets its normal colour back before it becomes a spare, so a reused line
    // does not start in the selected colour.
    if (m_iSelected >= 0 && static_cast<size_t>(m_iSelected) < m_vItems.size())
        m_vItems[static_cast<size_t>(m_iSelected)]->SetColor(m_NormalColor[0], m_NormalColor[1], m_NormalColor[2],
                                                             m_NormalColor[3]);
    for (CDX9KelSGUIText* pItem : m_vItems) {
        // Lines are hidden, not destroyed; their controls stay in the dialog.
        pItem->m_bVisible = false;
        m_vSpareItems.push_back(pItem);
    }
    m_vItems.clear();
    m_iSelected = -1;
    m_strSelectedText.clear();
    m_iContentHeight = 0;
    m_iSeenPosition = 0;
    // Without a scroll bar the lines are still cleared, but the result is false.
    if (!m_pScrollBar)
        return false;
    // Nothing left to scroll: the bar goes back to the top with no positions.
    m_pScrollBar->m_iCount = 0;
    m_pScrollBar->m_iPosition = 0;
    m_pScrollBar->Layout();
    return UpdateScrollBar();
}

bool CDX9KelSGUIControlListBox::Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_vItems.size())
        return false;
    if (m_iSelected >= 0 && static_cast<size_t>(m_iSelected) < m_vItems.size())
        m_vItems[static_cast<size_t>(m_iSelected)]->SetColor(m_NormalColor[0], m_NormalColor[1], m_NormalColor[2],
                                                             m_NormalColor[3]);
    CDX9KelSGUIText* pItem = m_vItems[static_cast<size_t>(index)];
    pItem->SetColor(m_SelectedColor[0], m_SelectedColor[1], m_SelectedColor[2], m_SelectedColor[3]);
    // The text is copied, so GetSelectedText keeps it even if the line is later cleared.
    m_strSelectedText = pItem->GetText();
    m_iSelected = index;
    return true;
}

bool CDX9KelSGUIControlListBox::UpdateScrollBar() {
    if (!m_pScrollBar)
        return false;
    const LONG height = m_Rect.bottom - m_Rect.top;
    // Content that fits leaves the bar's count and m_iScrollStep as they were.
    if (m_iContentHeight < height)
        return true;
    const LONG overflow = m_iContentHeight - height;
    const int maxCount = m_pScrollBar->m_iMaxCount;
    if (maxCount <= 0) {
        // A track too short for any position: nothing scrolls.
        m_pScrollBar->m_iCount = 0;
        m_pScrollBar->m_iPosition = 0;
        m_pScrollBar->Layout();
        // With count 0 no offset is ever applied, so this step has no effect until the bar gets
        // room.
        m_iScrollStep = std::max<LONG>(kMinScrollStep, overflow + 1);
        return false;
    }
    // Example: a list 100 high with 340 of content overflows by 240; with a maximum of 20 the step
    // is max(240 / 20 + 1, 10) = 13, and the count is (240 + 12) / 13 = 19. Position 19 then
    // scrolls 247, which covers the 240 of overflow.
    const LONG step = std::max<LONG>(overflow / maxCount + 1, kMinScrollStep);
    // Rounded up: the last position scrolls the whole overflow, so the last
    // line lies wholly inside the list there. The step is above overflow /
    // maximum, so the count stays within the maximum.
    const int count = std::clamp(static_cast<int>((overflow + step - 1) / step), 0, maxCount);
    m_pScrollBar->m_iCount = count;
    // The position is pulled back into the new range.
    if (m_pScrollBar->m_iPosition > count)
        m_pScrollBar->m_iPosition = count;
    // The new step is kept only if the bar could be laid out.
    if (!m_pScrollBar->Layout())
        return false;
    m_iScrollStep = step;
    return true;
}

bool CDX9KelSGUIControlListBox::SetRect(LONG left, LONG top, LONG right, LONG bottom) {
    if (right - left < 1 || bottom - top < 1)
        return false;
    m_Rect = {left, top, right, bottom};
    UpdateScrollBar();
    PlaceItems();
    return true;
}

// Resizing keeps the top-left corner and goes through SetRect, so the lines are placed again.
bool CDX9KelSGUIControlListBox::Resize(LONG width, LONG height) {
    if (width < 1 || height < 1)
        return false;
    return SetRect(m_Rect.left, m_Rect.top, m_Rect.left + width, m_Rect.top + height);
}

bool CDX9KelSGUIControlListBox::MoveTo(LONG x, LONG y) {
    const LONG dx = x - m_Rect.left, dy = y - m_Rect.top;
    if (dx == 0 && dy == 0)
        return true;
    return MoveBy(dx, dy);
}

bool CDX9KelSGUIControlListBox::MoveBy(LONG dx, LONG dy) {
    if (dx == 0 && dy == 0)
        return false;
    m_Rect.left += dx, m_Rect.right += dx, m_Rect.top += dy, m_Rect.bottom += dy;
    // A move only shifts the lines and their clip rectangle; nothing is placed again, because the
    // offsets inside the list stay the same.
    for (CDX9KelSGUIText* pItem : m_vItems) {
        pItem->MoveBy(dx, dy);
        pItem->m_ClipRect = m_Rect;
    }
    return true;
}

void CDX9KelSGUIControlListBox::UpdateMouse(float fElapsed) {
    if (!m_bVisible || !m_bEnabled)
        return;
    CDX9KelSGUIBaseControl::UpdateMouse(fElapsed);
    CDX9KelSGUIManager* pManager = GetManager();
    if (!pManager)
        return;
    const POINT cursor = m_pDialog->GetCursor();
    // Each selection needs a grant from the manager's AllowInput for kSelectPeriod.
    if (m_bHovered && pManager->m_bMouseButtons[0] && pManager->AllowInput(kSelectPeriod)) {
        for (size_t i = 0; i < m_vItems.size(); ++i) {
            const CDX9KelSGUIText* pItem = m_vItems[i];
            // Hidden lines, including those only partly inside the list, cannot be picked.
            if (pItem->m_bVisible && SGUIPointInRect(pItem->m_Rect, cursor.x, cursor.y)) {
                Select(static_cast<int>(i));
                break;
            }
        }
    }
    if (!m_pScrollBar)
        return;
    // The wheel over the bar itself is left to the bar, whose own UpdateMouse reacts to it;
    // otherwise one notch would step twice.
    if (m_bHovered && !SGUIPointInRect(m_pScrollBar->m_Rect, cursor.x, cursor.y)) {
        // Wheel up moves towards position 0. At either end, SetPosition refuses the value and
        // nothing changes.
        if (pManager->m_fWheel > 0.0f)
            m_pScrollBar->SetPosition(m_pScrollBar->GetPosition() - 1);
        else if (pManager->m_fWheel < 0.0f)
            m_pScrollBar->SetPosition(m_pScrollBar->GetPosition() + 1);
    }
    // This also catches position changes that the bar made on its own, through its arrows, a drag
    // or a click on the track.
    if (m_pScrollBar->GetPosition() != m_iSeenPosition)
        PlaceItems();
}

} // namespace Vorna3D

/*
 * Keeps a scrolled column of text lines inside a dialog. The list draws nothing itself: it adds a
 * vertical scroll bar, a hidden selection image and one text control per element to its dialog as
 * parts, and moves them. The bar is handed m_iScrollMirror, and m_iScrollShown records the
 * position the elements are laid out for; each update shifts them by the difference times m_iStep.
 * ComputeScrollRange and FitScrollBar turn the content height into the bar's step and position
 * count whenever elements are added or cleared or the rectangle changes. A selection writes its
 * index and text to the optional out pointers.
 */
#include "engine2/ui/gui/CDX9KelGUIListBox.h"

#include <algorithm>

#include "engine2/core/CDX9KelLog.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"

namespace Vorna2 {

// Turns the overflow into a bar step and a position count. Example: content 300, window 100, limit
// 50 gives overflow 200 and step 200/50+1 = 5, raised to 10, so positions = ceil(200/10) = 20.
// Content 1000, window 100, limit 30 gives step 900/30+1 = 31 and positions ceil(900/31) = 30.
// Content that fits returns a default-constructed range.
GUIScrollRange ComputeScrollRange(int contentHeight, int windowHeight, int limit) {
    GUIScrollRange r;
    if (contentHeight <= windowHeight) return r;
    const unsigned overflow = static_cast<unsigned>(contentHeight - windowHeight);
    // A bar too short to have positions cannot scroll: one step covers all.
    unsigned s = limit > 0 ? overflow / static_cast<unsigned>(limit) + 1 : overflow + 1;
    // A step never drops below 10 units, so small overflows scroll in coarse steps. Example:
    // overflow 25 with limit 50 gives step 1, raised to 10, and 3 positions.
    s = std::max(s, 10u);
    r.step = static_cast<int>(s);
    // Rounded up: the last position scrolls the whole overflow, so the last
    // line lies wholly inside the window there. The step is above overflow /
    // limit, so the count stays within the limit.
    r.positions = static_cast<int>(std::min((overflow + s - 1) / s, static_cast<unsigned>(std::max(0, limit))));
    return r;
}

HRESULT CDX9KelGUIListBox::Init(CDX9KelGUIDialog* dialog, int left, int top, int right, int bottom,
                                D3DCOLOR textColour, int font, const GUIImageSettings& selectionBar,
                                const GUIScrollBarSettings& bar, int* selectedOut, std::string* textOut) {
    // The list must be at least as wide as its bar strip, and the selection image and all four bar
    // textures must be loaded. Otherwise nothing is added to the dialog.
    if (!dialog || right - left < m_iBarWidth || !selectionBar.texture || !bar.thumb.texture || !bar.track.texture ||
        !bar.arrow1.texture || !bar.arrow2.texture)
        return E_FAIL;
    m_pDialog = dialog;
    m_Rect = {left, top, right, bottom};
    m_dwTextColour = textColour;
    m_iFont = font;
    m_pSelectedOut = selectedOut;
    m_pTextOut = textOut;
    // The parts are added before the list itself is appended, so they sit earlier in the dialog's
    // control order. The bar gets m_iScrollMirror as its mirror, and UpdateMouse treats a change
    // of that value as a scroll.
    if (FAILED(dialog->AddScrollBar(right - m_iBarWidth, top, right, bottom, bar, &m_iScrollMirror, true,
                                    &m_pScrollBar))) {
        g_Log.Write(-1, "CDX9KelGUIListBox::Init : Error : m_pDialog->AddScrollBar\n");
        m_pScrollBar = nullptr;
        return E_FAIL;
    }
    m_pScrollBar->m_bIsPart = true;
    if (FAILED(dialog->AddImage(left, top, right, bottom, selectionBar, 0xFFFFFFFFu, false, true, &m_pSelectionBar))) {
        // Without its selection image the list is not made, so the bar already added is removed
        // from the dialog again.
        dialog->DeleteControl(m_pScrollBar->m_iID);
        m_pScrollBar = nullptr;
        return E_FAIL;
    }
    m_pSelectionBar->m_bIsPart = true;
    m_pSelectionBar->m_bVisible = false;
    m_pSelectionBar->m_bClipOn = true;
    // The selection image is clipped to the list without the bar strip, so a partly scrolled
    // selected line draws neither over the bar nor outside the list.
    m_pSelectionBar->m_Clip = ClipRect();
    m_iType = GUI_CONTROL_TYPE_LISTBOX;
    // An unknown font id keeps the default line height.
    if (const CDX9KelGUIFont* f = dialog->m_pManager->GetFont(font)) m_iLineHeight = f->m_iLineHeight;
    SetScreenWorld();
    return S_OK;
}

RECT CDX9KelGUIListBox::ClipRect() const { return {m_Rect.left, m_Rect.top, m_Rect.right - m_iBarWidth, m_Rect.bottom}; }

// An element counts as visible when its top or bottom edge lies within the list, edges included. A
// line partly scrolled out still draws, cut by its clip rectangle.
void CDX9KelGUIListBox::UpdateVisibility(CDX9KelGUIText* text) const {
    const RECT& r = text->m_Rect;
    text->m_bVisible = (r.top >= m_Rect.top && r.top <= m_Rect.bottom) ||
                       (r.bottom >= m_Rect.top && r.bottom <= m_Rect.bottom);
}

// The selection image takes the selected element's rectangle and visibility. With no valid
// selection it is hidden.
void CDX9KelGUIListBox::PlaceSelectionBar() {
    if (!m_pSelectionBar) return;
    if (m_iSelected < 0 || m_iSelected >= static_cast<int>(m_Elements.size())) {
        m_pSelectionBar->m_bVisible = false;
        return;
    }
    const CDX9KelGUIText* e = m_Elements[static_cast<std::size_t>(m_iSelected)];
    m_pSelectionBar->SetRect(e->m_Rect.left, e->m_Rect.top, e->m_Rect.right, e->m_Rect.bottom);
    m_pSelectionBar->m_Clip = ClipRect();
    m_pSelectionBar->m_bVisible = e->m_bVisible;
}

int CDX9KelGUIListBox::AddElement(const char* text) {
    if (!text || !m_pDialog) return -1;
    CDX9KelGUIText* element = nullptr;
    // Each element starts as one line at the list's top, left of the bar strip, in the list's font
    // and colour.
    if (FAILED(m_pDialog->AddText(m_Rect.left, m_Rect.top, m_Rect.right - m_iBarWidth, m_Rect.top + m_iLineHeight,
                                  m_iFont, AlignNo, nullptr, nullptr, m_dwTextColour, text, false, &element))) {
        g_Log.Write(-1, "CDX9KelGUIListBox::AddElement: Error : m_pDialog->AddText failed\n");
        return -1;
    }
    if (!element) {
        g_Log.Write(-1, "CDX9KelGUIListBox::AddElement: Error : pText == NULL\n");
        return -1;
    }
    // Below the last element, wherever the list is scrolled to.
    element->MoveBy(0, m_iContentHeight - m_iScrollShown * m_iStep);
    element->m_bIsPart = true;
    element->m_Clip = ClipRect();
    m_Elements.push_back(element);
    UpdateVisibility(element);
    // The new line was moved down by content height minus scroll offset. Example: three lines of
    // 20 (content 60), scrolled to position 2 with step 10, put it 60 - 20 = 40 below the top. The
    // content then grows by one line height, whatever the text's own height.
    m_iContentHeight += m_iLineHeight;
    // A failed range update returns -1, although the element is already in the list.
    if (!UpdateScrollRange()) return -1;
    return static_cast<int>(m_Elements.size()) - 1;
}

bool CDX9KelGUIListBox::SelectElement(int index) {
    // An index out of range changes nothing. A valid one updates the index, the copied text, both
    // out pointers and the selection image.
    if (m_Elements.empty() || index < 0 || index > static_cast<int>(m_Elements.size()) - 1) return false;
    m_iSelected = index;
    if (m_pSelectedOut) *m_pSelectedOut = index;
    m_Elements[static_cast<std::size_t>(index)]->GetText(&m_strSelectedText);
    if (m_pTextOut) *m_pTextOut = m_strSelectedText;
    PlaceSelectionBar();
    return true;
}

void CDX9KelGUIListBox::ClearElements() {
    // Elements are the dialog's controls and the list only holds pointers, so each one is deleted
    // through the dialog before the pointers are dropped.
    for (CDX9KelGUIText* e : m_Elements) m_pDialog->DeleteControl(e->m_iID);
    m_Elements.clear();
    m_iContentHeight = 0;
    m_iSelected = -1;
    PlaceSelectionBar();
    UpdateScrollRange();
}

bool FitScrollBar(CDX9KelGUIScrollBar& bar, int contentHeight, int windowHeight, int& scrollMirror, int& step,
                  const std::function<void()>& relayout) {
    // When the content fits, the bar goes back to position 0 with no range. The mirror is reset so
    // UpdateMouse sees no scroll, and every element is laid out from the top again.
    if (contentHeight <= windowHeight) {
        bar.SetPosition(0, false);
        scrollMirror = 0;
        const bool ok = bar.SetMaxPosition(0);
        relayout();
        return ok;
    }
    const GUIScrollRange range = ComputeScrollRange(contentHeight, windowHeight, bar.m_iLimit);
    // A shorter range pulls the bar back inside it before the new maximum is set.
    if (bar.m_iPosition > range.positions) bar.SetPosition(range.positions, false);
    if (!bar.SetMaxPosition(range.positions)) return false;
    // Elements are laid out again only when the step changes, since their offsets were computed
    // with the old step.
    if (range.step != step) {
        step = range.step;
        relayout();
    }
    return true;
}

bool CDX9KelGUIListBox::UpdateScrollRange() {
    if (!m_pScrollBar) return false;
    return FitScrollBar(*m_pScrollBar, m_iContentHeight, m_Rect.bottom - m_Rect.top, m_iScrollMirror, m_iStep,
                        [this] { Relayout(); });
}

// Every element at its place for the shown scroll position.
void CDX9KelGUIListBox::Relayout() {
    // Catching m_iScrollShown up with the mirror here leaves UpdateMouse nothing to shift on the
    // next frame.
    m_iScrollShown = m_iScrollMirror;
    int y = m_Rect.top - m_iScrollShown * m_iStep;
    for (CDX9KelGUIText* e : m_Elements) {
        e->SetRect(m_Rect.left, y, m_Rect.right - m_iBarWidth, y + m_iLineHeight);
        e->m_Clip = ClipRect();
        UpdateVisibility(e);
        // Lines follow one another by their own text height, or by the line height when that
        // height is 0.
        y += e->GetTextHeight() > 0 ? e->GetTextHeight() : m_iLineHeight;
    }
    PlaceSelectionBar();
}

int CDX9KelGUIListBox::UpdateMouse(const POINT& cursor) {
    const int base = CDX9KelGUIControl::UpdateMouse(cursor);
    if (base == -1 || !m_pScrollBar) return -1;
    CDX9KelGUIManager* manager = GetManager();
    // Clicks and the wheel count only when the base update returns 1 and the cursor is off the bar
    // strip.
    if (base == 1 && !GUIPointInRect(m_pScrollBar->m_Rect, cursor)) {
        // The dialog's click window is shared: a press on the scroll bar is
        // the bar's, so the list asks for the window only beside the bar.
        if (manager->m_bLeftButton && m_pDialog->IsClickReady(CDX9KelGUIDialog::kClickWindowMs)) {
            // The first visible element under the cursor is selected. Hidden elements lying at the
            // list's edge are skipped.
            for (std::size_t i = 0; i < m_Elements.size(); ++i)
                if (m_Elements[i]->m_bVisible && GUIPointInRect(m_Elements[i]->m_Rect, cursor)) {
                    SelectElement(static_cast<int>(i));
                    break;
                }
        }
        // Wheel up asks the bar for one position toward the top, and wheel down one toward the
        // end. The list then follows whatever the mirror holds.
        if (manager->m_fWheel > 0.0f)
            m_pScrollBar->SetPosition(m_pScrollBar->m_iPosition - 1, true);
        else if (manager->m_fWheel < 0.0f)
            m_pScrollBar->SetPosition(m_pScrollBar->m_iPosition + 1, true);
    }
    if (m_iScrollMirror != m_iScrollShown) {
        // Elements move by the position change times the step. Example: shown 2, mirror 3, step 10
        // gives dy = -10, so every line rises 10 units.
        const int dy = (m_iScrollShown - m_iScrollMirror) * m_iStep;
        for (CDX9KelGUIText* e : m_Elements) {
            e->MoveBy(0, dy);
            e->m_Clip = ClipRect();
            UpdateVisibility(e);
        }
        m_iScrollShown = m_iScrollMirror;
        PlaceSelectionBar();
    }
    return base == 1 ? 1 : base;
}

// The bar, selection image and elements belong to the dialog, so Release only forgets the pointers
// to them.
void CDX9KelGUIListBox::Release() {
    m_pScrollBar = nullptr;
    m_pSelectionBar = nullptr;
    m_Elements.clear();
    CDX9KelGUIControl::Release();
}

bool CDX9KelGUIListBox::SetRect(int left, int top, int right, int bottom) {
    // A rectangle narrower than the bar strip, or one with no height, is refused before anything
    // moves.
    if (right - left < m_iBarWidth || bottom - top < 1) return false;
    m_Rect = {left, top, right, bottom};
    if (m_pScrollBar) m_pScrollBar->SetRect(right - m_iBarWidth, top, right, bottom);
    if (m_pSelectionBar) m_pSelectionBar->m_Clip = ClipRect();
    Relayout();
    return UpdateScrollRange();
}

bool CDX9KelGUIListBox::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || !m_pDialog) return false;
    // Resize keeps the top-left corner and goes through SetRect, so the bar, the clip and the
    // scroll range follow.
    return SetRect(m_Rect.left, m_Rect.top, m_Rect.left + width, m_Rect.top + height);
}

bool CDX9KelGUIListBox::MoveTo(int x, int y) {
    const int dx = x - m_Rect.left, dy = y - m_Rect.top;
    // An unchanged position returns at once.
    if (dx == 0 && dy == 0) return true;
    return MoveBy(dx, dy);
}

bool CDX9KelGUIListBox::MoveBy(int dx, int dy) {
    if (!CDX9KelGUIControl::MoveBy(dx, dy)) return false;
    if (m_pScrollBar) m_pScrollBar->MoveBy(dx, dy);
    for (CDX9KelGUIText* e : m_Elements) {
        e->MoveBy(dx, dy);
        e->m_Clip = ClipRect();
    }
    // The selection image moves with the rest, then is placed again so its clip matches the moved
    // list.
    if (m_pSelectionBar) m_pSelectionBar->MoveBy(dx, dy);
    PlaceSelectionBar();
    return true;
}

} // namespace Vorna2

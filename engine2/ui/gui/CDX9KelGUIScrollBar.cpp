/*
 * Builds a scroll bar from four dialog controls: a track image, a thumb button and two arrow
 * buttons. Init adds them to the dialog and marks them as parts, deleting the ones already made if
 * a later step fails. Layout splits the bar's rectangle into arrows and track, and PlaceThumb
 * sizes the thumb from the maximum and puts it at the position. SetPosition and SetMaxPosition
 * keep these in step and copy the position into the caller's mirror. UpdateMouse turns the wheel,
 * arrow presses, track clicks and thumb drags into positions. During a drag DragThumb moves the
 * thumb pixel by pixel, and on release PlaceThumb snaps it back.
 */
#include "engine2/ui/gui/CDX9KelGUIScrollBar.h"

#include <algorithm>

#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"

namespace Vorna2 {

HRESULT CDX9KelGUIScrollBar::Init(CDX9KelGUIDialog* dialog, int left, int top, int right, int bottom,
                                  const GUIScrollBarSettings& bar, int* mirror, bool vertical) {
    // All four textures are required. The bar must also lie inside the dialog before anything is
    // created.
    if (!dialog || !bar.thumb.texture || !bar.track.texture || !bar.arrow1.texture || !bar.arrow2.texture)
        return E_FAIL;
    if (!dialog->ContainsRect(left, top, right, bottom)) return E_FAIL;
    m_pDialog = dialog;
    m_Rect = {left, top, right, bottom};
    m_bVertical = vertical;
    m_pMirror = mirror;
    m_iType = GUI_CONTROL_TYPE_SCROLLBAR;
    // undo deletes whichever parts exist, in reverse order of creation, and nulls the pointers. It
    // returns E_FAIL, so each failing step below is a single return.
    auto undo = [&] {
        for (CDX9KelGUIControl* part : std::initializer_list<CDX9KelGUIControl*>{m_pArrow2, m_pArrow1, m_pThumb,
                                                                                  m_pTrack})
            if (part) dialog->DeleteControl(part->m_iID);
        m_pArrow1 = m_pArrow2 = m_pThumb = nullptr;
        m_pTrack = nullptr;
        return E_FAIL;
    };
    if (FAILED(dialog->AddImage(left, top, right, bottom, bar.track, 0xFFFFFFFFu, false, false, &m_pTrack)))
        return undo();
    m_pTrack->m_bIsPart = true;
    if (FAILED(dialog->AddButton(left, top, right, bottom, -1, "", 0, bar.thumb, nullptr, &m_pThumb))) return undo();
    if (FAILED(dialog->AddButton(left, top, right, bottom, -1, "", 0, bar.arrow1, nullptr, &m_pArrow1)))
        return undo();
    if (FAILED(dialog->AddButton(left, top, right, bottom, -1, "", 0, bar.arrow2, nullptr, &m_pArrow2)))
        return undo();
    // The thumb and both arrows, and any image part they carry, are flagged as parts just like the
    // track.
    for (CDX9KelGUIButton* b : {m_pThumb, m_pArrow1, m_pArrow2}) {
        b->m_bIsPart = true;
        if (b->m_pImagePart) b->m_pImagePart->m_bIsPart = true;
    }
    m_pArrow1->m_bShift = m_pArrow2->m_bShift = false;
    SetScreenWorld();
    if (!Layout()) return undo();
    return S_OK;
}

bool CDX9KelGUIScrollBar::Layout() {
    if (!m_pArrow1 || !m_pArrow2 || !m_pThumb || !m_pTrack) return false;
    const RECT& r = m_Rect;
    // t is the bar's thickness and len its length. For example, a vertical bar 20 wide and 100
    // tall gets two 20x20 arrows at its ends and a track from top+20 to bottom-20, 60 px long. The
    // check 2*t < len (40 < 100) ensures the track is not empty.
    const int t = m_bVertical ? r.right - r.left : r.bottom - r.top;
    const int len = m_bVertical ? r.bottom - r.top : r.right - r.left;
    if (!(2 * t < len)) return false;
    bool ok;
    if (m_bVertical) {
        ok = m_pArrow1->SetRect(r.left, r.top, r.right, r.top + t) &&
             m_pArrow2->SetRect(r.left, r.bottom - t, r.right, r.bottom) &&
             m_pTrack->SetRect(r.left, r.top + t, r.right, r.bottom - t);
    } else {
        ok = m_pArrow1->SetRect(r.left, r.top, r.left + t, r.bottom) &&
             m_pArrow2->SetRect(r.right - t, r.top, r.right, r.bottom) &&
             m_pTrack->SetRect(r.left + t, r.top, r.right - t, r.bottom);
    }
    return ok && PlaceThumb();
}

bool CDX9KelGUIScrollBar::PlaceThumb() {
    if (!m_pThumb || !m_pTrack) return false;
    const RECT& track = m_pTrack->m_Rect;
    const int len = m_bVertical ? track.bottom - track.top : track.right - track.left;
    // m_iLimit is the largest maximum that SetMaxPosition will accept, derived from the current
    // track length.
    m_iLimit = std::max(0, len - 5);
    const int m = m_iMaximum;
    if (m <= 0) {
        m_iStep = 0;
    } else {
        // With a track 60 long and maximum 10, c = 50/10 = 5 and x = 3.0. Because c < m, c =
        // min(5, 1) = 1, so the step is 1 and the thumb is 50 px. With a track 200 long and
        // maximum 2, c = 99 and x = 10. Because c > m, c = 10, so the step is 10 and the thumb is
        // 180 px.
        int c = (len - m) / m;
        const float x = static_cast<float>(len) * 5.0f / 100.0f;
        if (c < m)
            c = std::min(c, static_cast<int>(x / 3.0f));
        else if (c > m)
            c = static_cast<int>(x);
        m_iStep = std::max(c, 1);
    }
    // The thumb takes what the steps leave of the track. If nothing is left, the placement fails
    // and so does Layout.
    const int thumbLen = len - m_iStep * m;
    if (thumbLen < 1) return false;
    // The thumb starts step*position pixels into the track, so the positions 0..maximum lie on a
    // grid of m_iStep pixels.
    const int offset = m_iStep * m_iPosition;
    if (m_bVertical)
        return m_pThumb->SetRect(track.left, track.top + offset, track.right, track.top + offset + thumbLen);
    return m_pThumb->SetRect(track.left + offset, track.top, track.left + offset + thumbLen, track.bottom);
}

int CDX9KelGUIScrollBar::ThumbLength() const {
    const RECT& r = m_pThumb->m_Rect;
    return m_bVertical ? r.bottom - r.top : r.right - r.left;
}

// The mirror is written only when the value changes. relayout false lets a drag change the
// position while leaving the thumb where the cursor put it.
bool CDX9KelGUIScrollBar::SetPosition(int p, bool relayout) {
    if (p < 0 || p > m_iMaximum || !m_pTrack) return false;
    if (p != m_iPosition) {
        m_iPosition = p;
        if (m_pMirror) *m_pMirror = p;
        if (relayout) PlaceThumb();
    }
    return true;
}

bool CDX9KelGUIScrollBar::SetMaxPosition(int m) {
    // The new maximum is clamped to [0, m_iLimit] before the layout is rebuilt; for example, -3
    // becomes 0.
    m_iMaximum = std::clamp(m, 0, m_iLimit);
    return Layout();
}

int CDX9KelGUIScrollBar::PositionFromPoint(const POINT& p) const {
    // A zero step means a maximum of 0, so every point stands for position 0.
    if (m_iStep == 0) return 0;
    const RECT& track = m_pTrack->m_Rect;
    const int along = m_bVertical ? p.y : p.x;
    const int start = m_bVertical ? track.top : track.left;
    const int end = m_bVertical ? track.bottom : track.right;
    if (along < start || along >= end) return -1;
    // Half the thumb is subtracted so the point is treated as the thumb's centre. With the track
    // top at 20, a 50 px thumb, step 1 and a click at y = 70, l = 70 - 25 - 20 = 25. That gives
    // position 25, clamped to the maximum (10 when the maximum is 10).
    const int l = std::max(0, along - ThumbLength() / 2 - start);
    return std::min(m_iMaximum, l / m_iStep);
}

// The thumb follows the cursor's movement since the last frame along the
// bar; a movement that would carry it past an end of the track takes it to
// that end, so a fast drag (or a slow frame) reaches the end it was aimed at.
void CDX9KelGUIScrollBar::DragThumb(const POINT& cursor) {
    // m_iLastX of -1 means no reference point has been recorded, so there is no movement to apply.
    if (m_iLastX == -1) return;
    m_iDragDX = cursor.x - m_iLastX;
    m_iDragDY = cursor.y - m_iLastY;
    const RECT& track = m_pTrack->m_Rect;
    const RECT& thumb = m_pThumb->m_Rect;
    if (m_bVertical) {
        // The clamp keeps the thumb inside the track. The std::max keeps the upper bound from
        // falling below the track start when the thumb is at least as long as the track.
        const int top = std::clamp(thumb.top + m_iDragDY, track.top, std::max(track.top, track.bottom - ThumbLength()));
        if (top != thumb.top) m_pThumb->MoveTo(thumb.left, top);
    } else {
        const int left =
            std::clamp(thumb.left + m_iDragDX, track.left, std::max(track.left, track.right - ThumbLength()));
        if (left != thumb.left) m_pThumb->MoveTo(left, thumb.top);
    }
    const RECT& moved = m_pThumb->m_Rect;
    const POINT centre{(moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2};
    // The position is read from the moved thumb's centre. A centre off the track gives -1 and
    // leaves the position unchanged.
    const int p = PositionFromPoint(centre);
    if (p >= 0) SetPosition(p, false);
}

int CDX9KelGUIScrollBar::UpdateMouse(const POINT& cursor) {
    const int base = CDX9KelGUIControl::UpdateMouse(cursor);
    // Nothing is handled when the base control rejects the cursor or a part is missing.
    if (base == -1 || !m_pThumb || !m_pTrack) return -1;
    CDX9KelGUIManager* manager = GetManager();
    // The thumb shows its press a frame after the button went down on it;
    // the drag counts from the cursor of that frame (kept below as the
    // grab), so what the cursor moved since is not lost, even when it has
    // left the bar by then.
    const bool grabbed = !m_bDragging && m_pThumb->m_iState == ButtonPressed;
    if (base == 1) {
        // The wheel moves the position by one per call: wheel up lowers it and wheel down raises
        // it. SetPosition refuses to go past 0 or the maximum.
        if (manager->m_fWheel > 0.0f)
            SetPosition(m_iPosition - 1, true);
        else if (manager->m_fWheel < 0.0f)
            SetPosition(m_iPosition + 1, true);
        if (m_pArrow1->m_iState == ButtonPressed) {
            // IsClickReady with kArrowRepeatMs makes a held arrow step once per interval rather
            // than once per call.
            if (m_pDialog->IsClickReady(kArrowRepeatMs)) SetPosition(m_iPosition - 1, true);
        } else if (m_pArrow2->m_iState == ButtonPressed) {
            if (m_pDialog->IsClickReady(kArrowRepeatMs)) SetPosition(m_iPosition + 1, true);
        } else if (!grabbed) {
            // A press on the track outside the thumb jumps straight to the position under the
            // cursor.
            if (!GUIPointInRect(m_pThumb->m_Rect, cursor) && manager->m_bLeftButton &&
                GUIPointInRect(m_pTrack->m_Rect, cursor)) {
                const int p = PositionFromPoint(cursor);
                if (p >= 0) SetPosition(p, true);
            }
            // While the left button is held on the thumb, the cursor is recorded as the grab point
            // for the next frame; otherwise the grab point is cleared.
            const bool grab = manager->m_bLeftButton && GUIPointInRect(m_pThumb->m_Rect, cursor);
            m_iLastX = grab ? cursor.x : -1;
            m_iLastY = grab ? cursor.y : -1;
            return 1;
        }
        // An arrow press ends the frame here unless the thumb was just grabbed.
        if (!grabbed) return 1;
    } else if (!m_bDragging && !(grabbed && m_iLastX != -1)) {
        m_iLastX = m_iLastY = -1;
        return base;
    }
    if (grabbed) {
        m_bDragging = true;
        // m_bPopUpOpen stays set on the dialog for as long as the drag lasts and is cleared on
        // release.
        m_pDialog->m_bPopUpOpen = true;
        // If no grab point was recorded, the drag starts from the cursor of this frame.
        if (m_iLastX == -1) {
            m_iLastX = cursor.x;
            m_iLastY = cursor.y;
        }
    }
    // The cursor's movement up to the release counts too: under a slow frame
    // the last movement and the release come in the same frame.
    DragThumb(cursor);
    // While the button is held, this frame's cursor becomes the reference for the next DragThumb.
    // On release the drag ends and PlaceThumb snaps the thumb from its free pixel spot back onto
    // the step grid of the position.
    if (manager->m_bLeftButton) {
        m_iLastX = cursor.x;
        m_iLastY = cursor.y;
    } else {
        m_bDragging = false;
        m_pDialog->m_bPopUpOpen = false;
        m_iLastX = m_iLastY = -1;
        PlaceThumb();
    }
    return 1;
}

bool CDX9KelGUIScrollBar::SetRect(int left, int top, int right, int bottom) {
    // An empty or inverted rectangle is rejected before anything changes. Layout can still fail on
    // a rectangle that is too short for its thickness.
    if (right - left < 1 || bottom - top < 1) return false;
    m_Rect = {left, top, right, bottom};
    return Layout();
}

bool CDX9KelGUIScrollBar::Resize(int width, int height) {
    if (width <= 0 || height <= 0 || !m_pDialog) return false;
    // The top-left corner is kept, and the size goes through SetRect and Layout.
    return SetRect(m_Rect.left, m_Rect.top, m_Rect.left + width, m_Rect.top + height);
}

bool CDX9KelGUIScrollBar::MoveTo(int x, int y) {
    const int dx = x - m_Rect.left, dy = y - m_Rect.top;
    // A zero move returns true without calling the base or moving the parts.
    if (dx == 0 && dy == 0) return true;
    return MoveBy(dx, dy);
}

bool CDX9KelGUIScrollBar::MoveBy(int dx, int dy) {
    // The base moves the bar's own rectangle first. Each part that exists is then shifted by the
    // same amount, so the layout is kept without recomputing it.
    if (!CDX9KelGUIControl::MoveBy(dx, dy)) return false;
    for (CDX9KelGUIControl* part : std::initializer_list<CDX9KelGUIControl*>{m_pTrack, m_pThumb, m_pArrow1, m_pArrow2})
        if (part) part->MoveBy(dx, dy);
    return true;
}

} // namespace Vorna2

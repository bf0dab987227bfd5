/*
 * A scroll bar built from parts in the same dialog: a bar button that slides along a track image,
 * with an optional pair of arrow buttons at its ends. Layout puts the arrows at both ends and the
 * track between them, then calls PlaceBar. PlaceBar derives m_iMaxCount from the track's length, a
 * step per position from m_iMode and m_iCount, and the bar's length and its offset of position
 * times step. UpdateMouse steps the position with the arrows and the wheel, jumps to a clicked
 * point on the track, and drags the bar freely, reading m_iPosition back through PointToPosition
 * until the release snaps the bar. The owner sets m_iCount and calls Layout, as the list box does.
 */
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBar.h"

#include <algorithm>

#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"

namespace Vorna3D {

namespace {

// These are given to AddButton for parts made with font -1 and an empty caption.
const float kTextRect[4] = {0.0f, 0.0f, 100.0f, 100.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Every part is first made over the whole bar rectangle; Layout gives the arrows and the track
// their real places afterwards.
CDX9KelSGUIControlButton* AddPartButton(IDirect3DDevice9* pDevice, CDX9KelSGUIDialog* pDialog,
                                        const std::string& name, const SGUITextureDesc& texture,
                                        const float color[4], const RECT& r) {
    CDX9KelSGUIControlButton* pButton = pDialog->AddButton(pDevice, name.c_str(), false, -1, 0, "", texture, r.left,
                                                           r.top, r.right, r.bottom, color, kTextRect, kWhite);
    if (pButton) {
        pButton->m_bPart = true;
        pButton->SetShift(false);
    }
    return pButton;
}

// This replaces a part button's per-state texture rectangles and drops its text colours. A missing
// part, or a null or empty list, returns false and leaves the button as it was.
bool SetStatesOf(CDX9KelSGUIControlButton* pButton, const std::vector<SGUIStateRect>* states) {
    if (!pButton || !states || states->empty())
        return false;
    pButton->m_vStateTextureRects = *states;
    pButton->m_vStateTextColors.clear();
    pButton->m_bTextureStates = true;
    pButton->ResetState();
    return true;
}

} // namespace

bool CDX9KelSGUIControlScrollBar::Init(IDirect3DDevice9* pDevice, CDX9KelSGUIDialog* pDialog,
                                       const SGUITextureDesc& bar, const float barColor[4],
                                       const SGUITextureDesc& track, const float trackColor[4],
                                       const SGUITextureDesc& arrow1, const float arrow1Color[4],
                                       const SGUITextureDesc& arrow2, const float arrow2Color[4], bool bVertical,
                                       LONG left, LONG top, LONG right, LONG bottom) {
    // The bar and the track are required; the arrows are optional.
    if (!pDialog || bar.strFile.empty() || track.strFile.empty())
        return false;
    m_pDialog = pDialog;
    m_bVertical = bVertical;
    const RECT r = {left, top, right, bottom};
    m_pBar = AddPartButton(pDevice, pDialog, m_strName + "_bar", bar, barColor ? barColor : kWhite, r);
    if (!m_pBar)
        return false;
    // The bar is stretched over many sizes: filtered, not point sampled.
    m_pBar->m_bFiltered = true;
    if (m_pBar->m_pImage)
        m_pBar->m_pImage->m_bFiltered = true;
    const float* tc = trackColor ? trackColor : kWhite;
    m_pTrack = pDialog->AddImage(pDevice, (m_strName + "_track").c_str(), false, track.strFile.c_str(), nullptr,
                                 false, left, top, right, bottom, tc[0], tc[1], tc[2], tc[3]);
    if (!m_pTrack)
        return false;
    m_pTrack->m_bPart = true;
    m_pTrack->SetTextureRect(track.rect[0], track.rect[1], track.rect[2], track.rect[3]);
    // Arrows are made only when both textures are given; a single one gives no arrows.
    if (!arrow1.strFile.empty() && !arrow2.strFile.empty()) {
        m_pArrow1 = AddPartButton(pDevice, pDialog, m_strName + "_arrow1", arrow1, arrow1Color ? arrow1Color : kWhite,
                                  r);
        m_pArrow2 = AddPartButton(pDevice, pDialog, m_strName + "_arrow2", arrow2, arrow2Color ? arrow2Color : kWhite,
                                  r);
        if (!m_pArrow1 || !m_pArrow2)
            return false;
    }
    m_iType = SGUI_CONTROL_SCROLL_BAR;
    // SetRect runs Layout, so Init fails too when the parts cannot be laid out.
    return SetRect(left, top, right, bottom);
}

bool CDX9KelSGUIControlScrollBar::Layout() {
    if (!m_pTrack)
        return false;
    const LONG width = m_Rect.right - m_Rect.left, height = m_Rect.bottom - m_Rect.top;
    // The size is the bar's thickness across its direction: its width when vertical.
    const LONG size = m_bVertical ? width : height;
    if (size <= 0)
        return false;
    // Square arrows unless the screen file gives their length along the bar.
    const LONG arrow = m_iArrowLength > 0 ? m_iArrowLength : size;
    m_iArrowSize = arrow;
    // Example: a vertical bar 16 wide and 200 tall with no arrow length gets two 16 by 16 arrows
    // and a track from top + 16 to bottom − 16, which is 168 long.
    const LONG arrowW = m_bVertical ? size : arrow, arrowH = m_bVertical ? arrow : size;
    RECT track = m_Rect;
    if (m_pArrow1 && m_pArrow2) {
        if (!m_pArrow1->SetRect(m_Rect.left, m_Rect.top, m_Rect.left + arrowW, m_Rect.top + arrowH) ||
            !m_pArrow2->SetRect(m_Rect.right - arrowW, m_Rect.bottom - arrowH, m_Rect.right, m_Rect.bottom))
            return false;
        if (m_bVertical) {
            track.top += arrow;
            track.bottom -= arrow;
        } else {
            track.left += arrow;
            track.right -= arrow;
        }
    }
    // A track shorter than nothing (the arrows take the whole bar) is refused here.
    if (!m_pTrack->SetRect(track.left, track.top, track.right, track.bottom))
        return false;
    return PlaceBar();
}

bool CDX9KelSGUIControlScrollBar::PlaceBar() {
    if (!m_pTrack || !m_pBar)
        return false;
    const RECT& t = m_pTrack->m_Rect;
    const LONG length = m_bVertical ? t.bottom - t.top : t.right - t.left;
    const int n = m_iCount;
    // In mode 0 there is one position per kPixelsPerPosition pixels of track. In mode 1 the
    // maximum is the track length minus kPixelsPerPosition, and never below 0.
    m_iMaxCount = m_iMode == 0 ? static_cast<int>(length / kPixelsPerPosition)
                               : static_cast<int>(std::max<LONG>(length - kPixelsPerPosition, 0));
    int step = 0;
    if (n >= 1) {
        if (m_iMode == 0) {
            // Mode 0 uses the count itself as the step and shortens the bar by (count − 1) × step;
            // with count 4 on a 168 track the step is 4 and the bar is 156 long.
            step = n;
        } else {
            // Example for mode 1 on a 168 track with count 19: (168 − 19) / 19 = 7. That is below
            // 19, but above the 2 that a third of 5% (8.4 / 3) truncates to, so the step is 2 and
            // the bar is 168 − 38 = 130 long. Position 19 then ends exactly at the track's end.
            step = static_cast<int>((length - n) / n);
            const float fivePercent = static_cast<float>(length) * 5.0f / 100.0f;
            if (step >= n)
                step = static_cast<int>(fivePercent);
            else if (step > static_cast<int>(fivePercent / 3.0f))
                step = static_cast<int>(fivePercent / 3.0f);
            step = std::max(step, 1);
        }
    }
    m_iStep = step;
    LONG shorten = 0;
    if (m_iMode == 0)
        shorten = n > 0 ? static_cast<LONG>(n - 1) * step : 0;
    else
        shorten = static_cast<LONG>(n) * step;
    const LONG barLength = length - shorten;
    // The result is still true, even though the bar was not placed.
    if (barLength < 1)
        return true; // no room: the bar keeps its place
    const LONG offset = static_cast<LONG>(m_iPosition) * step;
    if (m_bVertical)
        return m_pBar->SetRect(t.left, t.top + offset, t.right, t.top + offset + barLength);
    return m_pBar->SetRect(t.left + offset, t.top, t.left + offset + barLength, t.bottom);
}

bool CDX9KelSGUIControlScrollBar::SetPosition(int position) {
    // Positions run from 0 to m_iCount inclusive.
    if (position < 0 || position > m_iCount || !m_pTrack)
        return false;
    // The same position leaves the bar where it is, which keeps a dragged bar from being moved
    // back.
    if (position == m_iPosition)
        return true;
    m_iPosition = position;
    PlaceBar();
    return true;
}

// This maps a point to a position along the track; it returns -1 outside the track or when the bar
// or track is missing.
int CDX9KelSGUIControlScrollBar::PointToPosition(POINT pt) const {
    if (!m_pTrack || !m_pBar)
        return -1;
    const RECT& t = m_pTrack->m_Rect;
    const LONG start = m_bVertical ? t.top : t.left, end = m_bVertical ? t.bottom : t.right;
    const LONG c = Along(pt);
    if (c < start || c >= end)
        return -1;
    LONG d = c - start;
    if (m_iMode == 0) {
        const RECT& b = m_pBar->m_Rect;
        // Mode 0 takes half the bar's length off, so the point counts as the bar's middle.
        // Example: track start 16, bar 156, step 4, point at 100 gives d = 84 − 78 = 6, which is
        // position 1.
        d -= (m_bVertical ? b.bottom - b.top : b.right - b.left) / 2;
        d = std::max<LONG>(d, 0);
    }
    // A step of 0 maps every point to 0, and the result is capped at the count.
    const int position = m_iStep ? static_cast<int>(d / m_iStep) : 0;
    return std::min(position, m_iCount);
}

bool CDX9KelSGUIControlScrollBar::SetTrackTextureRect(float leftU, float topV, float rightU, float bottomV) {
    return m_pTrack && m_pTrack->SetTextureRect(leftU, topV, rightU, bottomV);
}

bool CDX9KelSGUIControlScrollBar::SetBarStates(const std::vector<SGUIStateRect>* states) {
    return SetStatesOf(m_pBar, states);
}
bool CDX9KelSGUIControlScrollBar::SetArrow1States(const std::vector<SGUIStateRect>* states) {
    return SetStatesOf(m_pArrow1, states);
}
bool CDX9KelSGUIControlScrollBar::SetArrow2States(const std::vector<SGUIStateRect>* states) {
    return SetStatesOf(m_pArrow2, states);
}

bool CDX9KelSGUIControlScrollBar::SetRect(LONG left, LONG top, LONG right, LONG bottom) {
    if (right - left < 1 || bottom - top < 1)
        return false;
    m_Rect = {left, top, right, bottom};
    return Layout();
}

void CDX9KelSGUIControlScrollBar::ForEachPart(void (*fn)(CDX9KelSGUIBaseControl*, LONG, LONG), LONG dx, LONG dy) {
    // The arrows, the bar and the track are visited in that order; missing parts are skipped.
    for (CDX9KelSGUIBaseControl* p : {static_cast<CDX9KelSGUIBaseControl*>(m_pArrow1),
                                      static_cast<CDX9KelSGUIBaseControl*>(m_pArrow2),
                                      static_cast<CDX9KelSGUIBaseControl*>(m_pBar),
                                      static_cast<CDX9KelSGUIBaseControl*>(m_pTrack)})
        if (p)
            fn(p, dx, dy);
}

bool CDX9KelSGUIControlScrollBar::MoveTo(LONG x, LONG y) {
    const LONG dx = x - m_Rect.left, dy = y - m_Rect.top;
    if (dx == 0 && dy == 0)
        return true;
    return MoveBy(dx, dy);
}

bool CDX9KelSGUIControlScrollBar::MoveBy(LONG dx, LONG dy) {
    if (dx == 0 && dy == 0)
        return false;
    m_Rect.left += dx, m_Rect.right += dx, m_Rect.top += dy, m_Rect.bottom += dy;
    // Moving shifts each part as it is, without a new Layout, since only the offset changes.
    ForEachPart([](CDX9KelSGUIBaseControl* p, LONG x, LONG y) { p->MoveBy(x, y); }, dx, dy);
    return true;
}

bool CDX9KelSGUIControlScrollBar::Resize(LONG width, LONG height) {
    if (width == 0 || height == 0 || !m_pDialog)
        return false;
    m_Rect.right = m_Rect.left + width;
    m_Rect.bottom = m_Rect.top + height;
    // Resizing keeps the top-left corner and lays everything out again.
    return Layout();
}

void CDX9KelSGUIControlScrollBar::UpdateMouse(float fElapsed) {
    if (!m_bVisible || !m_bEnabled || !m_pBar || !m_pTrack)
        return;
    CDX9KelSGUIBaseControl::UpdateMouse(fElapsed);
    CDX9KelSGUIManager* pManager = GetManager();
    if (!pManager)
        return;
    const POINT cursor = m_pDialog->GetCursor();
    const bool down = pManager->m_bMouseButtons[0];
    // The hovered branch returns in every case, so the drag-following code below runs only on
    // frames when the control is not hovered.
    if (m_bHovered) {
        if (pManager->m_fWheel > 0.0f)
            SetPosition(m_iPosition - 1);
        else if (pManager->m_fWheel < 0.0f)
            SetPosition(m_iPosition + 1);
        // A held arrow steps once for each grant from the manager's AllowInput for kArrowPeriod.
        if (m_pArrow1 && m_pArrow1->GetState() == SGUI_BUTTON_PRESSED && pManager->AllowInput(kArrowPeriod)) {
            SetPosition(m_iPosition - 1);
            return;
        }
        if (m_pArrow2 && m_pArrow2->GetState() == SGUI_BUTTON_PRESSED && pManager->AllowInput(kArrowPeriod)) {
            SetPosition(m_iPosition + 1);
            return;
        }
        if (m_pBar->GetState() == SGUI_BUTTON_PRESSED) {
            // The drag counts from where the bar was pressed: the pointer's
            // way to the next frame moves the bar too.
            if (!m_bDragging)
                m_DragAnchor = cursor;
            m_bDragging = true;
            // The dialog stays marked captured until the release below clears it.
            m_pDialog->m_bCaptured = true;
        }
        // A click on the bar itself makes no jump along the track.
        if (SGUIPointInRect(m_pBar->m_Rect, cursor.x, cursor.y))
            return;
        // A press on the track outside the bar jumps straight to the position under the pointer.
        if (down && SGUIPointInRect(m_pTrack->m_Rect, cursor.x, cursor.y)) {
            const int position = PointToPosition(cursor);
            if (position >= 0)
                SetPosition(position);
        }
        return;
    }
    if (!m_bDragging)
        return;
    if (!down) {
        m_bDragging = false;
        m_pDialog->m_bCaptured = false;
        // {-1, -1} marks the anchor as unset; the first dragging frame after this only sets the
        // anchor and moves nothing.
        m_DragAnchor = {-1, -1};
        PlaceBar(); // snaps to the position's step
        return;
    }
    LONG delta = 0;
    if (m_DragAnchor.x != -1 || m_DragAnchor.y != -1)
        delta = Along(cursor) - Along(m_DragAnchor);
    else
        m_DragAnchor = cursor;
    // The pointer's raw move along the bar is recorded even when the bar cannot follow it.
    m_DragDelta = m_bVertical ? POINT{0, delta} : POINT{delta, 0};
    if (delta == 0)
        return;
    // A move that would pass an end of the track stops the bar at that end.
    // The anchor follows the bar, not the pointer: a pointer gone past the
    // end has to come back to where it holds the bar before the bar moves
    // back, so the bar stays under the pointer.
    const RECT& b = m_pBar->m_Rect;
    const RECT& t = m_pTrack->m_Rect;
    // The start limit is zero or less and the end limit zero or more. Example: a track from 16 to
    // 184 with the bar from 20 to 150 gives −4 and 34, so a pull of −10 moves the bar only −4.
    const LONG towardsStart = std::min<LONG>(m_bVertical ? t.top - b.top : t.left - b.left, 0);
    const LONG towardsEnd = std::max<LONG>(m_bVertical ? t.bottom - b.bottom : t.right - b.right, 0);
    const LONG move = std::clamp(delta, towardsStart, towardsEnd);
    const LONG anchor = Along(m_DragAnchor) + move;
    m_DragAnchor = m_bVertical ? POINT{cursor.x, anchor} : POINT{anchor, cursor.y};
    if (move == 0)
        return;
    m_pBar->MoveBy(m_bVertical ? 0 : move, m_bVertical ? move : 0);
    // The position is read at the bar's leading edge, where the bar layout
    // puts position x step. Mode 0's point to position takes half the bar
    // off a point itself, so it gets the bar's centre; mode 1's does not, so
    // it gets the leading edge. A bar at the end of its track reads the last
    // position, one at its start position 0.
    const RECT& moved = m_pBar->m_Rect;
    const POINT at = m_iMode == 0 ? POINT{(moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2}
                                  : POINT{moved.left, moved.top};
    const int position = PointToPosition(at);
    // The position changes but PlaceBar is not called, so the bar stays exactly where it was
    // dragged until the release snaps it.
    if (position >= 0)
        m_iPosition = position;
}

} // namespace Vorna3D

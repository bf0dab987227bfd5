/*
 * A button that cycles through normal, hover, checked, checked-hover and locked looks of its own.
 * UpdateMouse turns the manager's mouse state into a request in m_iOwnRequested. ApplyOwnState
 * then moves m_iOwnState to that request, keeps m_dwChecked in step with the rest looks, and
 * paints the image's texture rectangle and the text colour picked by the state's index. Every
 * request goes through ApplyOwnState, which clears it afterwards, so a request lasts for one call
 * only.
 */
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonState.h"

#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"

namespace Vorna3D {

void CDX9KelSGUIControlButtonState::Reset() {
    // Hover looks return to rest; normal, checked and locked buttons stay.
    if (m_iOwnState == SGUI_STATE_HOVER || m_iOwnState == SGUI_STATE_CHECKED_HOVER) {
        // The checked flag picks the rest look that the hover falls back to, so a checked button
        // that loses its hover stays checked.
        m_iOwnRequested = m_dwChecked ? SGUI_STATE_CHECKED : SGUI_STATE_NORMAL;
        ApplyOwnState();
    }
    m_Popup.Hide();
}

void CDX9KelSGUIControlButtonState::ApplyOwnState() {
    const int r = m_iOwnRequested;
    int& s = m_iOwnState;
    const bool hover = s == SGUI_STATE_HOVER || s == SGUI_STATE_CHECKED_HOVER;
    const bool rest = s == SGUI_STATE_NORMAL || s == SGUI_STATE_CHECKED;
    switch (r) {
    case SGUI_STATE_NORMAL:
    case SGUI_STATE_CHECKED:
        // Leaving a hover look calls Shift(1), which mirrors the Shift(-1) made when the hover was
        // entered from rest, so the two calls stay paired.
        if (hover) Shift(1);
        s = r;
        // Only a rest request changes the checked flag; hover and locked requests keep it as it
        // was.
        m_dwChecked = r == SGUI_STATE_CHECKED ? 1 : 0;
        break;
    case SGUI_STATE_HOVER:
    case SGUI_STATE_CHECKED_HOVER:
        if (s != r) {
            // A move from one hover look to the other, say HOVER to CHECKED_HOVER, calls no Shift,
            // because the state was not at rest.
            if (rest) Shift(-1);
            s = r;
        }
        break;
    case SGUI_STATE_LOCKED:
        if (s != r) {
            if (hover) Shift(1);
            s = r;
        }
        break;
    default:
        break;
    }
    // A NONE request passes through the switch without effect and repaints nothing. A state index
    // beyond either vector leaves that part's look unchanged.
    if (r != SGUI_STATE_NONE && s >= 0) {
        const size_t i = static_cast<size_t>(s);
        if (m_pImage && i < m_vStateTextureRects.size()) {
            const float* t = m_vStateTextureRects[i].v;
            m_pImage->SetTextureRect(t[0], t[1], t[2], t[3]);
        }
        if (m_pText && i < m_vStateTextColors.size()) {
            const float* c = m_vStateTextColors[i].v;
            m_pText->SetColor(c[0], c[1], c[2], c[3]);
        }
    }
    // The request is cleared, so the next frame's request starts again from NONE.
    m_iOwnRequested = SGUI_STATE_NONE;
}

void CDX9KelSGUIControlButtonState::UpdateMouse(float fElapsed) {
    if (!m_bVisible || !m_bEnabled) return;
    HoverGrown((m_iOwnState == SGUI_STATE_HOVER || m_iOwnState == SGUI_STATE_CHECKED_HOVER) && m_bShift);
    CDX9KelSGUIManager* manager = GetManager();
    if (!manager) return;
    const bool down = manager->m_bMouseButtons[0];
    // A locked button, or one with a lock requested, ignores the mouse.
    if (m_iOwnState != SGUI_STATE_LOCKED && m_iOwnRequested != SGUI_STATE_LOCKED) {
        if (!m_bHovered) {
            if (m_iOwnState == SGUI_STATE_HOVER)
                m_iOwnRequested = SGUI_STATE_NORMAL;
            else if (m_iOwnState == SGUI_STATE_CHECKED_HOVER)
                m_iOwnRequested = SGUI_STATE_CHECKED;
        } else if (manager->m_bLeftLetGo) {
            // Entered with the mouse button held by a press that is not the
            // button's own: it toggles on none and asks for no look (no
            // hover) until the button is up.
        } else if (!down) {
            if (m_iOwnState == SGUI_STATE_NORMAL)
                m_iOwnRequested = SGUI_STATE_HOVER;
            else if (m_iOwnState == SGUI_STATE_CHECKED)
                m_iOwnRequested = SGUI_STATE_CHECKED_HOVER;
        } else if (manager->AllowInput(kClickPeriod)) {
            // A click toggles straight to the rest look of the other side: checked-hover with
            // m_dwChecked 1 requests NORMAL. It does so only when the manager grants AllowInput
            // for kClickPeriod.
            m_iOwnRequested = m_dwChecked ? SGUI_STATE_NORMAL : SGUI_STATE_CHECKED;
        }
    }
    // A hotkey of a state button only takes its turn of the shared timer.
    if (m_iHotKey >= 0 && manager->IsKeyDown(m_iHotKey)) manager->AllowInput(kHotKeyPeriod, Platform::PressWatch::Keys({m_iHotKey}));
    ApplyOwnState();
    if (m_Popup.Exists()) m_Popup.Update(m_bHovered, m_pDialog);
}

} // namespace Vorna3D

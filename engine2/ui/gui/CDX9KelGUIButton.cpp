/*
 * Drives push and check buttons built from an image part and a text part, which the owning dialog
 * holds as separate controls flagged as parts. UpdateMouse, run during the dialog's update, only
 * records a wanted look in m_iRequested. Render then accepts or drops that request against the
 * current state, moves the parts for the one-pixel shift, recolours them through ApplyLook and
 * writes the state to the caller's mirror. ReadMirror, at the top of Render, takes a forced reset
 * or disable before any request. A hint made by SetPopUp stays hidden until the cursor has rested
 * on the button for m_dwPopUpDelay milliseconds.
 */
#include "engine2/ui/gui/CDX9KelGUIButton.h"

#include "engine2/ui/gui/CDX9KelGUIFont.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "platform/os/Clock.h"

namespace Vorna2 {

namespace {
// Factors for the colour helpers: push buttons change contrast on hover and scale on pressed or
// disabled, and check buttons use their own pair below.
constexpr float kHoverContrast = 0.7f;
constexpr float kPressedScale = 0.8f;
constexpr float kCheckHoverContrast = 0.8f;
constexpr float kCheckedScale = 0.7f;

// Where the parts of a check button stand in each look, relative to normal.
int CheckShift(int state) { return state == ButtonHover ? -1 : state == ButtonPressed ? 1 : 0; }
} // namespace

HRESULT CDX9KelGUIButton::Init(CDX9KelGUIDialog* dialog, int left, int top, int right, int bottom, int font,
                               const std::string& text, D3DCOLOR textColour, const GUIImageSettings& image,
                               int* mirror) {
    if (!dialog) return E_FAIL;
    // Fails only when all three are missing: no font, empty text and no texture.
    if (font < 0 && text.empty() && !image.texture) return E_FAIL;
    m_pDialog = dialog;
    m_Rect = {left, top, right, bottom};
    m_dwTextColour = textColour;
    m_pMirror = mirror;
    m_iType = GUI_CONTROL_TYPE_BUTTON;
    if (image.texture) {
        // The image must lie inside the dialog; it is added with the dialog's own check off and
        // flagged as a part, so the dialog's moves and control walks leave it to the button.
        if (!dialog->ContainsRect(m_Rect)) return E_FAIL;
        if (FAILED(dialog->AddImage(left, top, right, bottom, image, m_dwImageColour, false, false, &m_pImagePart)))
            return E_FAIL;
        m_pImagePart->m_bIsPart = true;
    }
    if (font >= 0 && !text.empty()) {
        if (!dialog->ContainsRect(m_Rect) ||
            FAILED(dialog->AddText(left, top, right, bottom, font, AlignCenter, nullptr, nullptr, textColour, text,
                                   false, &m_pTextPart))) {
            // Removes the image part already added, so a failed Init leaves no stray part in the
            // dialog.
            if (m_pImagePart) dialog->DeleteControl(m_pImagePart->m_iID);
            m_pImagePart = nullptr;
            return E_FAIL;
        }
        m_pTextPart->m_bIsPart = true;
        // The caption stands on its line in the button's middle, where a
        // moved or resized button lays it too (text is drawn from the top
        // of its rectangle).
        const CDX9KelGUIManager* manager = GetManager();
        const CDX9KelGUIFont* face = manager ? manager->GetFont(font) : nullptr;
        // Only a line shorter than the button is centred, otherwise the caption keeps the full
        // rect; e.g. top 10, bottom 50 and line height 16 give cy 30 and a caption from 22 to 38.
        if (face && face->m_iLineHeight > 0 && face->m_iLineHeight < bottom - top) {
            const int cy = top + (bottom - top) / 2;
            m_pTextPart->SetRect(left, cy - face->m_iLineHeight / 2, right, cy + face->m_iLineHeight / 2);
        }
    }
    SetScreenWorld();
    return S_OK;
}

// The new hint is built hidden and the old one is dropped only after that succeeds, so a failure
// leaves the previous hint in place.
HRESULT CDX9KelGUIButton::SetPopUp(int left, int top, int right, int bottom, int font, const std::string& text,
                                   D3DCOLOR textColour, const GUIImageSettings& image) {
    if (!m_pDialog || (font < 0 && text.empty() && !image.texture)) return E_FAIL;
    CDX9KelGUIImage* hintImage = nullptr;
    CDX9KelGUIText* hintText = nullptr;
    if (image.texture) {
        // Hint parts are added without the dialog's containment check, so they may reach outside
        // the dialog.
        if (FAILED(m_pDialog->AddImage(left, top, right, bottom, image, 0xFFFFFFFFu, false, false, &hintImage)))
            return E_FAIL;
        hintImage->m_bIsPart = true;
        hintImage->m_bVisible = false;
    }
    if (font >= 0 && !text.empty()) {
        if (FAILED(m_pDialog->AddText(left, top, right, bottom, font, AlignCenter, nullptr, nullptr, textColour, text,
                                      false, &hintText))) {
            if (hintImage) m_pDialog->DeleteControl(hintImage->m_iID);
            return E_FAIL;
        }
        hintText->m_bIsPart = true;
        hintText->m_bVisible = false;
    }
    // Both old hint parts are deleted only once every new part exists.
    if (m_pPopUpImage) m_pDialog->DeleteControl(m_pPopUpImage->m_iID);
    if (m_pPopUpText) m_pDialog->DeleteControl(m_pPopUpText->m_iID);
    m_pPopUpImage = hintImage;
    m_pPopUpText = hintText;
    return S_OK;
}

void CDX9KelGUIButton::Mirror() {
    if (m_pMirror) *m_pMirror = m_iState;
}

void CDX9KelGUIButton::ReadMirror() {
    if (!m_pMirror) return;
    if (*m_pMirror == kButtonForceNormal || *m_pMirror == kButtonForceDisabled) {
        const int next = *m_pMirror == kButtonForceNormal ? ButtonNormal : ButtonDisabled;
        // The parts come back from wherever the old look put them.
        if (m_bShift) {
            // Undoes the current look's shift: a check button's parts sit at CheckShift of its
            // state, and a push button's parts sit at -1 only in hover, so moving by -was puts
            // them back in the normal place.
            const int was = m_iType == GUI_CONTROL_TYPE_CHECKBUTTON ? CheckShift(m_iState)
                                                                    : (m_iState == ButtonHover ? -1 : 0);
            if (was != 0) MovePartsBy(-was, -was);
        }
        // Setting the request too makes this same Render recolour for the forced state, since a
        // request equal to the state skips the transition but still applies the look.
        m_iState = m_iRequested = next;
        // The write-in is taken once; from now on the mirror shows the state.
        Mirror();
    }
}

int CDX9KelGUIButton::BaseTest(const POINT& cursor) {
    if (m_iState != ButtonHover) return CDX9KelGUIControl::UpdateMouse(cursor);
    // In hover the rectangle grows by one pixel right and bottom for the base test only and is put
    // back before returning.
    ++m_Rect.right, ++m_Rect.bottom;
    const int r = CDX9KelGUIControl::UpdateMouse(cursor);
    --m_Rect.right, --m_Rect.bottom;
    return r;
}

// Only records a request for Render: -1 from the base test is passed on, a disabled button (or one
// with disable pending) answers 0 and asks for nothing, and otherwise it answers 1.
int CDX9KelGUIButton::UpdateMouse(const POINT& cursor) {
    const int base = BaseTest(cursor);
    if (base == -1) return -1;
    if (m_iState == ButtonDisabled || m_iRequested == ButtonDisabled) return 0;
    const bool over = base == 1;
    // The fresh-press flag lasts one update: it is cleared here and set only when the held button
    // was pressed since the last frame, which lets Render go from normal straight to pressed.
    m_bFreshPress = false;
    if (over) {
        if (GetManager()->m_bLeftButton) {
            m_iRequested = ButtonPressed;
            m_bFreshPress = GetManager()->m_bLeftPressed;
        } else if (GetManager()->m_bLeftLetGo) {
            // Entered with the mouse button held by a press that is not
            // the button's own: it stays normal until the button is up.
            if (m_iState != ButtonNormal) m_iRequested = ButtonNormal;
        } else if (m_iState != ButtonHover) {
            m_iRequested = ButtonHover;
        }
    } else if (m_iState != ButtonNormal) {
        m_iRequested = ButtonNormal;
    }
    // Called whether or not the cursor is over the button, so leaving it hides the hint and
    // restarts its wait.
    UpdatePopUp(cursor, over);
    return 1;
}

void CDX9KelGUIButton::ApplyLook(int state) {
    // Colours are always derived from the stored base colours, not the parts' current ones, so
    // repeated calls do not compound.
    D3DCOLOR image = m_dwImageColour, text = m_dwTextColour;
    if (state == ButtonHover) {
        image = GUIColourAdjustContrast(image, kHoverContrast);
        text = GUIColourAdjustContrast(text, kHoverContrast);
    } else if (state == ButtonPressed || state == ButtonDisabled) {
        image = GUIColourScale(image, kPressedScale);
        text = GUIColourScale(text, kPressedScale);
    }
    if (m_pImagePart) m_pImagePart->SetColor(image);
    if (m_pTextPart) m_pTextPart->SetColor(text);
}

void CDX9KelGUIButton::Render(bool, unsigned) {
    if (!m_bVisible) return;
    ReadMirror();
    const int req = m_iRequested;
    if (req != -1 && req != m_iState) {
        // Pressed is taken from hover, or from normal only with a fresh press; hover is taken from
        // normal or pressed; disabled and normal are taken from any state. E.g. pressed asked
        // while normal with no fresh press is dropped, and the current look is reapplied.
        const bool allowed = (req == ButtonHover && (m_iState == ButtonNormal || m_iState == ButtonPressed)) ||
                             (req == ButtonPressed && m_iState == ButtonHover) ||
                             (req == ButtonPressed && m_iState == ButtonNormal && m_bFreshPress) ||
                             req == ButtonDisabled || req == ButtonNormal;
        m_bFreshPress = false;
        if (allowed) {
            // Entering hover lifts the parts one pixel up and left, and leaving hover puts them
            // back, so hover to pressed returns them to their normal place.
            if (m_bShift) {
                if (req == ButtonHover) MovePartsBy(-1, -1);
                if (m_iState == ButtonHover) MovePartsBy(1, 1);
            }
            m_iState = req;
            Mirror();
        }
    }
    // Any request, even a dropped or unchanged one, recolours for the current state; -1 marks that
    // no request is waiting.
    if (req != -1) {
        ApplyLook(m_iState);
        m_iRequested = -1;
    }
}

void CDX9KelGUIButton::HidePopUp() {
    m_iPopUpX = m_iPopUpY = -1;
    // A start time of 0 makes UpdatePopUp begin a new wait on the next frame the cursor is over
    // the button.
    m_dwPopUpStart = 0;
    if (m_pPopUpImage) m_pPopUpImage->m_bVisible = false;
    if (m_pPopUpText) m_pPopUpText->m_bVisible = false;
}

void CDX9KelGUIButton::MouseLeave() {
    // Only a hovered or pressed button is reset; a disabled one stays disabled.
    if (m_iState != ButtonHover && m_iState != ButtonPressed) return;
    if (m_bShift && m_iState == ButtonHover) MovePartsBy(1, 1);
    ApplyLook(ButtonNormal);
    m_iState = ButtonNormal;
    m_iRequested = -1;
    Mirror();
    HidePopUp();
}

void CDX9KelGUIButton::UpdatePopUp(const POINT& cursor, bool over) {
    if (!m_pPopUpImage && !m_pPopUpText) return;
    const DWORD now = timeGetTime();
    // Start time 0 means no wait is running, so the first frame over the button records the time
    // and the spot.
    if (over && m_dwPopUpStart == 0) {
        m_dwPopUpStart = now;
        m_iPopUpX = cursor.x;
        m_iPopUpY = cursor.y;
        return;
    }
    if (over && cursor.x == m_iPopUpX && cursor.y == m_iPopUpY) {
        // The cursor must stay on the exact same pixel. Unsigned subtraction keeps the elapsed
        // time right across a wrap of timeGetTime, and after the delay the hint is reopened on
        // each frame while the cursor stays still.
        if (now - m_dwPopUpStart > m_dwPopUpDelay) OpenPopUp(cursor);
        return;
    }
    // Leaving the button or moving the cursor at all hides the hint and restarts the wait.
    HidePopUp();
}

void CDX9KelGUIButton::OpenPopUp(const POINT& cursor) {
    PlacePopUp(cursor);
    if (m_pPopUpImage) m_pPopUpImage->m_bVisible = true;
    if (m_pPopUpText) m_pPopUpText->m_bVisible = true;
    if (CDX9KelGUIManager* manager = GetManager()) manager->SetActiveDialog(m_pDialog->m_iID);
    // The hint parts go to the end of the dialog's control list, the first place the dialog's
    // reverse mouse walk reaches.
    if (m_pPopUpImage) m_pDialog->MoveControlToBack(m_pPopUpImage->m_iID);
    if (m_pPopUpText) m_pDialog->MoveControlToBack(m_pPopUpText->m_iID);
}

bool CDX9KelGUIButton::PopUpShown() const {
    return (m_pPopUpText && m_pPopUpText->m_bVisible) || (m_pPopUpImage && m_pPopUpImage->m_bVisible);
}

void CDX9KelGUIButton::PlacePopUp(const POINT& cursor) {
    CDX9KelGUIManager* manager = GetManager();
    if (!manager) return;
    // Reached only when at least one hint part exists; the image, when present, sets the size, and
    // the text is then laid over its rect.
    CDX9KelGUIControl* face = m_pPopUpImage ? static_cast<CDX9KelGUIControl*>(m_pPopUpImage) : m_pPopUpText;
    const int w = face->m_Rect.right - face->m_Rect.left, h = face->m_Rect.bottom - face->m_Rect.top;
    int x = cursor.x + kPopUpCursorGap;
    // Flips to the cursor's left when the hint would pass the client's right edge; e.g. width 800,
    // hint 200 and cursor x 700 give 932 > 800, so x = 700 - 200 - 32 = 468.
    if (x + w > manager->m_iClientWidth) x = cursor.x - w - kPopUpCursorGap;
    int y = cursor.y;
    if (y + h > manager->m_iClientHeight) y = cursor.y - h;
    if (m_pPopUpImage) {
        m_pPopUpImage->MoveTo(x, y);
        const RECT& r = m_pPopUpImage->m_Rect;
        if (m_pPopUpText) m_pPopUpText->SetRect(r.left, r.top, r.right, r.bottom);
    } else {
        m_pPopUpText->MoveTo(x, y);
    }
}

void CDX9KelGUIButton::SetVisible(bool visible) {
    m_bVisible = visible;
    if (m_pTextPart) m_pTextPart->m_bVisible = visible;
    if (m_pImagePart) m_pImagePart->m_bVisible = visible;
    MouseLeave();
    // The state becomes normal whatever it was, disabled included, and the mirror then shows it.
    m_iState = ButtonNormal;
    Mirror();
}

void CDX9KelGUIButton::MovePartsBy(int dx, int dy) {
    if (m_pImagePart) m_pImagePart->MoveBy(dx, dy);
    if (m_pTextPart) m_pTextPart->MoveBy(dx, dy);
}

bool CDX9KelGUIButton::SetRect(int left, int top, int right, int bottom) {
    if (right - left < 1 || bottom - top < 1) return false;
    m_Rect = {left, top, right, bottom};
    bool ok = true;
    // The call comes before && ok, so every part is set even after an earlier failure; m_Rect
    // keeps the new value even when a part refuses.
    if (m_pImagePart) ok = m_pImagePart->SetRect(left, top, right, bottom) && ok;
    if (m_pTextPart) {
        const CDX9KelGUIManager* manager = GetManager();
        const CDX9KelGUIFont* font = manager ? manager->GetFont(m_pTextPart->m_iFont) : nullptr;
        // Without a font the caption takes the full height; e.g. top 0, bottom 40 and line height
        // 20 give cy 20 and a caption from 10 to 30.
        const int h = font ? font->m_iLineHeight : bottom - top;
        const int cy = top + (bottom - top) / 2;
        ok = m_pTextPart->SetRect(left, cy - h / 2, right, cy + h / 2) && ok;
    }
    return ok;
}

bool CDX9KelGUIButton::MoveTo(int x, int y) {
    const int dx = x - m_Rect.left, dy = y - m_Rect.top;
    OffsetGUIRect(m_Rect, dx, dy);
    bool ok = true;
    // Parts move by the same delta rather than to x, y, so a hover shift or a centred caption
    // keeps its offset.
    if (m_pImagePart) ok = m_pImagePart->MoveTo(m_pImagePart->m_Rect.left + dx, m_pImagePart->m_Rect.top + dy) && ok;
    if (m_pTextPart) ok = m_pTextPart->MoveTo(m_pTextPart->m_Rect.left + dx, m_pTextPart->m_Rect.top + dy) && ok;
    return ok;
}

bool CDX9KelGUIButton::Resize(int width, int height) {
    if (!CDX9KelGUIControl::Resize(width, height)) return false;
    // Parts follow only when the base accepts the size, and each part takes the given width and
    // height as they are.
    if (m_pImagePart) m_pImagePart->Resize(width, height);
    if (m_pTextPart) m_pTextPart->Resize(width, height);
    return true;
}

bool CDX9KelGUIButton::MoveBy(int dx, int dy) {
    if (!CDX9KelGUIControl::MoveBy(dx, dy)) return false;
    MovePartsBy(dx, dy);
    return true;
}

// ---- check button ----

int CDX9KelGUICheckButton::UpdateMouse(const POINT& cursor) {
    // Without m_bToggles the check button ignores the mouse and answers 0; AddCheckButton sets it.
    if (!m_bToggles) return 0;
    const int base = BaseTest(cursor);
    if (base == -1) return -1;
    if (m_iState == ButtonDisabled || m_iRequested == ButtonDisabled) return 0;
    const bool over = base == 1;
    const CDX9KelGUIManager* manager = GetManager();
    if (over && manager->m_bLeftButton) {
        // The dialog's click gate decides whether this held button counts as a click, and a click
        // flips the request between unchecked and checked.
        if (m_pDialog->IsClickReady(CDX9KelGUIDialog::kClickWindowMs))
            m_iRequested = m_iState == ButtonPressed ? ButtonNormal : ButtonPressed;
    } else if (over && manager->m_bLeftLetGo) {
        // Entered with the mouse button held by a press that is not the
        // button's own: it toggles on none and asks for no look (no hover)
        // until the button is up.
    } else if (m_iState != ButtonPressed) {
        // A checked button keeps its state and asks for no hover look as the cursor comes or goes.
        m_iRequested = over ? ButtonHover : ButtonNormal;
    }
    UpdatePopUp(cursor, over);
    return 1;
}

void CDX9KelGUICheckButton::ApplyLook(int state) {
    D3DCOLOR image = m_dwImageColour, text = m_dwTextColour;
    if (state == ButtonHover) {
        image = GUIColourAdjustContrast(image, kCheckHoverContrast);
        text = GUIColourAdjustContrast(text, kCheckHoverContrast);
    } else if (state == ButtonPressed || state == ButtonDisabled) {
        image = GUIColourScale(image, kCheckedScale);
        text = GUIColourScale(text, kCheckedScale);
    }
    if (m_pImagePart) m_pImagePart->SetColor(image);
    if (m_pTextPart) m_pTextPart->SetColor(text);
}

void CDX9KelGUICheckButton::Render(bool, unsigned) {
    if (!m_bVisible) return;
    ReadMirror();
    const int req = m_iRequested;
    if (req != -1 && req != m_iState) {
        // Unlike the push button, checked is taken from normal or hover without needing a fresh
        // press.
        const bool allowed = (req == ButtonHover && (m_iState == ButtonNormal || m_iState == ButtonPressed)) ||
                             (req == ButtonPressed && (m_iState == ButtonNormal || m_iState == ButtonHover)) ||
                             req == ButtonDisabled || req == ButtonNormal;
        if (allowed) {
            if (m_bShift) {
                // Parts move by the difference of the two positions; e.g. hover (-1) to checked
                // (1) moves them two pixels down and right, and checked to normal moves them one
                // pixel up and left.
                const int d = CheckShift(req) - CheckShift(m_iState);
                if (d != 0) MovePartsBy(d, d);
            }
            m_iState = req;
            Mirror();
        }
    }
    if (req != -1) {
        ApplyLook(m_iState);
        m_iRequested = -1;
    }
}

void CDX9KelGUICheckButton::MouseLeave() {
    // Only hover is undone, so a checked button stays checked when the cursor leaves.
    if (m_iState != ButtonHover) return;
    if (m_bShift) MovePartsBy(1, 1);
    ApplyLook(ButtonNormal);
    m_iState = ButtonNormal;
    m_iRequested = -1;
    Mirror();
    HidePopUp();
}

} // namespace Vorna2

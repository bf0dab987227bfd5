/*
 * Groups check buttons into a radio list that tracks one selected index, or -1 for none, and sets
 * button states by writing m_iRequested. AddButton marks each button as a part that does not
 * toggle by itself. SetSelection and SetButtonDisabled change the selection from code. UpdateMouse
 * lets each button react to the cursor and turns a fresh press into the new selection, asking the
 * old one to return to normal. With must-select, the first button added starts pressed, and the
 * selected button ignores the mouse, so a click cannot release it.
 */
#include "engine2/ui/gui/CDX9KelGUIRadioList.h"

#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "platform/os/Clock.h"
#include "platform/window/RepeatGate.h"

namespace Vorna2 {

HRESULT CDX9KelGUIRadioList::Init(CDX9KelGUIDialog* dialog, int value, bool mustSelect) {
    if (!dialog) return E_FAIL;
    m_pDialog = dialog;
    m_iValue = value;
    m_bMustSelect = mustSelect;
    m_iType = GUI_CONTROL_TYPE_RADIOLIST;
    return S_OK;
}

// Returns the new button's index, or -1 for a null button, which is not stored.
int CDX9KelGUIRadioList::AddButton(CDX9KelGUICheckButton* button) {
    if (!button) return -1;
    button->m_bToggles = false;
    button->m_bIsPart = true;
    m_Buttons.push_back(button);
    // Under must-select the first button is pressed and selected at once, so the list does not
    // start without a selection.
    if (m_bMustSelect && m_Buttons.size() == 1) {
        button->m_iRequested = ButtonPressed;
        m_iSelected = 0;
    }
    return static_cast<int>(m_Buttons.size()) - 1;
}

bool CDX9KelGUIRadioList::SetSelection(int index) {
    const int count = static_cast<int>(m_Buttons.size());
    // Accepts -1 to clear the selection and 0..count-1 otherwise; for example, with 3 buttons,
    // -1..2 pass and 3 fails. Any index fails on an empty list.
    if (count == 0 || index < -1 || index > count - 1) return false;
    if (index == -1) {
        if (m_iSelected >= 0) m_Buttons[static_cast<std::size_t>(m_iSelected)]->m_iRequested = ButtonNormal;
        m_iSelected = -1;
        return true;
    }
    if (m_iSelected >= 0 && m_iSelected != index)
        m_Buttons[static_cast<std::size_t>(m_iSelected)]->m_iRequested = ButtonNormal;
    m_Buttons[static_cast<std::size_t>(index)]->m_iRequested = ButtonPressed;
    m_iSelected = index;
    return true;
}

bool CDX9KelGUIRadioList::SetButtonDisabled(int index, bool disabled) {
    // Refused outright under must-select. Disabling the selected button drops the selection to -1
    // without pressing any other button.
    if (m_bMustSelect || index < 0 || index >= static_cast<int>(m_Buttons.size())) return false;
    CDX9KelGUICheckButton* button = m_Buttons[static_cast<std::size_t>(index)];
    if (disabled) {
        if (m_iSelected == index) m_iSelected = -1;
        button->m_iRequested = ButtonDisabled;
    } else {
        button->m_iRequested = ButtonNormal;
    }
    return true;
}

bool CDX9KelGUIRadioList::MoveBy(int dx, int dy) {
    if (!CDX9KelGUIControl::MoveBy(dx, dy)) return false;
    for (CDX9KelGUICheckButton* button : m_Buttons) button->MoveBy(dx, dy);
    return true;
}

int CDX9KelGUIRadioList::UpdateMouse(const POINT& cursor) {
    CDX9KelGUIManager* manager = GetManager();
    if (!manager) return -1;
    for (std::size_t k = 0; k < m_Buttons.size(); ++k) {
        const int i = static_cast<int>(k);
        CDX9KelGUICheckButton* button = m_Buttons[k];
        // Under must-select the selected button gets no mouse handling, so clicking it again
        // cannot release it.
        if (m_bMustSelect && i == m_iSelected) continue;
        // m_bToggles is on only for the duration of the button's own UpdateMouse and is off again
        // before the state is checked.
        button->m_bToggles = true;
        button->UpdateMouse(cursor);
        button->m_bToggles = false;
        // A button only just pressed becomes the selection only when the repeat gate passes for
        // the left button. It uses the manager's m_dwRadioGuard and kGuardMs, which every radio
        // list of that manager shares.
        if (i != m_iSelected && button->m_iState == ButtonPressed &&
            Platform::PassRepeatGate(manager->m_dwRadioGuard, kGuardMs, Platform::PressWatch::LeftButton())) {
            if (m_iSelected >= 0) m_Buttons[static_cast<std::size_t>(m_iSelected)]->m_iRequested = ButtonNormal;
            m_iSelected = i;
        }
        // Without must-select, a selected button that the mouse has turned back to normal leaves
        // the list with no selection.
        if (!m_bMustSelect && i == m_iSelected && button->m_iState == ButtonNormal) m_iSelected = -1;
    }
    return 1;
}

void CDX9KelGUIRadioList::Release() {
    // Only this list of pointers is cleared; the buttons themselves are not deleted here.
    m_Buttons.clear();
    CDX9KelGUIControl::Release();
}

} // namespace Vorna2

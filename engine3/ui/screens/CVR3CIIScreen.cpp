/*
 * Runs a loaded screen: showing and hiding its dialogs when the manager switches screens, and
 * turning button presses into screen switches, dialog toggles, show-while-checked dialogs or a
 * quit request. SetScreenDialogVisible records each dialog's old visibility on every call, and
 * Activate reads that record for dialogs that keep their last visibility. Update walks each dialog
 * entry's actions in file order, and RunAction tracks each button's previous state in the action
 * itself to detect the moment of a press or release.
 */
#include "engine3/ui/screens/CVR3CIIScreen.h"

#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "platform/window/Window.h"

namespace Vorna3D {

// The entry owns its actions and deletes them; the dialog it points to is not deleted here.
CVR3CIIScreenDialogEntry::~CVR3CIIScreenDialogEntry() {
    for (CVR3CIIScreenAction* a : stdvActions) delete a;
    stdvActions.clear();
}

void SetScreenDialogVisible(CDX9KelSGUIDialog* pDialog, bool bVisible) {
    if (!pDialog) return;
    // The previous visibility is overwritten on every call, even when nothing changes: hiding
    // twice leaves false as the previous value, so a dialog that keeps its last visibility would
    // then stay hidden on the next Activate.
    pDialog->m_bPrevVisible = pDialog->m_bVisible;
    if (pDialog->m_bVisible != bVisible) {
        pDialog->m_bVisible = bVisible;
        pDialog->m_bControlsNeedReset = true;
    }
}

// Null entries and entries without a dialog are skipped; with duplicate names, the earliest in
// file order wins.
CVR3CIIScreenDialogEntry* CVR3CIIScreen::FindDialogEntry(const CVR3CIIScreen* pScreen, const char* szName) {
    if (!pScreen || !szName) return nullptr;
    for (CVR3CIIScreenDialogEntry* e : pScreen->m_stdvDialogs)
        if (e && e->pDialog && e->pDialog->GetName() == szName) return e;
    return nullptr;
}

void CVR3CIIScreen::Deactivate() {
    for (CVR3CIIScreenDialogEntry* e : m_stdvDialogs) {
        if (!e || !e->pDialog) continue;
        // A box left open on a screen that goes keeps no hold on the input:
        // hidden, it could never give it back.
        e->pDialog->UnlockInput();
        SetScreenDialogVisible(e->pDialog, false);
    }
    m_bActive = 0;
}

void CVR3CIIScreen::Activate() {
    CDX9KelSGUIManager* gui = m_pManager ? m_pManager->GetSGUIManager() : nullptr;
    for (CVR3CIIScreenDialogEntry* e : m_stdvDialogs) {
        CDX9KelSGUIDialog* d = e ? e->pDialog : nullptr;
        if (!d) continue;
        // With m_bUseLastVisible, the visibility before the last SetScreenDialogVisible call
        // decides, which after Deactivate is the visibility the screen was left with; otherwise
        // the dialog's initial flag decides.
        const bool hidden = d->m_bUseLastVisible ? !d->m_bPrevVisible : !d->m_bInitVisible;
        if (hidden) {
            SetScreenDialogVisible(d, false);
            continue;
        }
        SetScreenDialogVisible(d, true);
        // Raised one after another, the screen's dialogs stack in file order.
        if (gui) gui->BringToFront(d);
    }
    m_bActive = 1;
    ++m_uActivations;
}

void CVR3CIIScreen::Update() {
    if (!m_bActive) return;
    for (CVR3CIIScreenDialogEntry* e : m_stdvDialogs) {
        if (!e) continue;
        // The break skips only the rest of this dialog's actions; the outer loop goes on with the
        // next dialog.
        for (CVR3CIIScreenAction* a : e->stdvActions)
            if (a && RunAction(*a)) break;
    }
}

bool CVR3CIIScreen::RunAction(CVR3CIIScreenAction& action) {
    CDX9KelSGUIControlButton* button = action.pControl;
    if (!button || !m_pManager) return false;
    // Kept as an int so it can be stored in iLastState, where -1 means no state seen yet.
    const int state = static_cast<int>(button->GetState());
    const bool pressed = state == SGUI_BUTTON_PRESSED;
    CDX9KelSGUIManager* gui = m_pManager->GetSGUIManager();

    switch (action.iType) {
    case SCREEN_ACTION_GO_TO_SCREEN:
        if (button->GetType() != SGUI_CONTROL_BUTTON || action.stdvObjects.empty()) return false;
        // This fires on any frame the button reads pressed, not only on the press edge; the switch
        // gate and the stamp SetScreen sets keep a held button from switching again at once.
        if (pressed && m_pManager->IsSwitchAllowed(CVR3CIIScreenManager::kSwitchGate))
            return m_pManager->SetScreen(action.stdvObjects.front().c_str());
        return false;

    case SCREEN_ACTION_TOGGLE_DIALOGS:
        if (button->GetType() != SGUI_CONTROL_BUTTON) return false;
        // Edge detection: only the step into pressed toggles. A button already pressed at its
        // first evaluation (last state -1) also counts as a new press.
        if (pressed && action.iLastState != SGUI_BUTTON_PRESSED) {
            for (const std::string& name : action.stdvObjects) {
                CVR3CIIScreenDialogEntry* target = FindDialogEntry(this, name.c_str());
                if (!target || !target->pDialog) continue;
                CDX9KelSGUIDialog* d = target->pDialog;
                SetScreenDialogVisible(d, !d->m_bVisible);
                if (d->m_bVisible && gui) gui->BringToFront(d);
            }
            // Stamped once per press, after all the named dialogs have been toggled.
            m_pManager->StampToggle();
        }
        action.iLastState = state;
        return false;

    case SCREEN_ACTION_SHOW_WHILE_CHECKED:
        if (button->GetType() != SGUI_CONTROL_BUTTON_CHECK) return false;
        if (pressed && action.iLastState != SGUI_BUTTON_PRESSED) {
            // The wait gate lets a frame pass now and then before the dialogs
            // show; the last state stays, so the next frame tries again.
            if (m_pManager->IsWaitPassed()) return false;
            for (const std::string& name : action.stdvObjects) {
                CVR3CIIScreenDialogEntry* target = FindDialogEntry(this, name.c_str());
                if (!target || !target->pDialog) continue;
                SetScreenDialogVisible(target->pDialog, true);
                if (gui) gui->BringToFront(target->pDialog);
            }
        } else if (!pressed && (action.iLastState == SGUI_BUTTON_PRESSED || action.iLastState == -1)) {
            for (const std::string& name : action.stdvObjects) {
                CVR3CIIScreenDialogEntry* target = FindDialogEntry(this, name.c_str());
                if (target) SetScreenDialogVisible(target->pDialog, false);
            }
        }
        action.iLastState = state;
        return false;

    case SCREEN_ACTION_QUIT:
        if (button->GetType() != SGUI_CONTROL_BUTTON) return false;
        // Only posts the quit message and returns false, so Update goes on with the remaining
        // actions.
        if (pressed && m_pManager->IsSwitchAllowed(CVR3CIIScreenManager::kSwitchGate)) PostQuitMessage(0);
        return false;

    default:
        return false;
    }
}

void CVR3CIIScreen::Release() {
    for (CVR3CIIScreenDialogEntry* e : m_stdvDialogs) delete e;
    m_stdvDialogs.clear();
    // The activation count is kept.
    m_bActive = 0;
}

} // namespace Vorna3D

/*
 * Runs the screen modules of the duel and of the load and save screens. Each Init reads attribute
 * names from its XML element through ModuleBinding, looks up the named dialogs and controls, and
 * fails as soon as one is missing. Each Proc runs every frame, does nothing while its screen is
 * inactive, and clears a once-per-visit flag then so the contents are refreshed on the next visit.
 * The load and save screens share BindCommon and ProcList: the save list is rebuilt once per
 * visit, a line-to-entry map ties each list line to its save, and a confirmation dialog stands
 * between the button and the action on OK. A file-scope stamp gates the buttons of both screens
 * together.
 */
#include "seabattle/shell/CCIIModuleSaves.h"

#include <cstdio>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlListBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "platform/os/Clock.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/shell/ModuleBinding.h"

namespace SeaBattle {

using namespace Vorna3D;

namespace {

// Every text control of the dialog with that name, in dialog order.
std::vector<CDX9KelSGUIText*> TextsNamed(const CDX9KelSGUIDialog* pDialog, const std::string& name) {
    std::vector<CDX9KelSGUIText*> texts;
    // Controls that are not texts are dropped by the dynamic_cast. Dialog order is kept because
    // ShowPlayer pairs text i with the loss count of level i.
    for (CDX9KelSGUIBaseControl* c : pDialog->m_vControls)
        if (auto* t = dynamic_cast<CDX9KelSGUIText*>(c); t && t->GetName() == name) texts.push_back(t);
    return texts;
}

void SetText(CDX9KelSGUIText* text, const std::string& value) {
    // A null control is skipped, so a caller need not check it first.
    if (text) text->SetText(value.c_str());
}

// The stamp of the load and save screens' shared button gate; 0 = free.
DWORD g_dwButtonStamp = 0;

} // namespace

// ---- the duel's start ----

bool CCIIModuleDuelLoad::Init(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) {
    // The element name must equal kElementName. The screen is stored before any binding, so it is
    // set even when a later step fails.
    if (!IsElement(pElement, kElementName) || !pScreen) return false;
    m_pScreen = pScreen;
    const ModuleBinding bind("CCIIModuleDuelLoad", pElement, pScreen);
    if (!bind.Attribute("dialog", m_strDialog) || !bind.Attribute("control", m_strControl)) return false;
    // A missing duel file is told under the scenario start's name.
    if (!ModuleBinding("CCIIModuleScenarioBegin", pElement, pScreen).Attribute("duel", m_strDuel)) return false;
    if (!bind.Attribute("loadscreen", m_strLoadScreen)) return false;
    CDX9KelSGUIDialog* dialog = bind.Dialog(m_strDialog);
    if (!dialog) return false;
    m_pButton = bind.Button(dialog, m_strControl);
    // Init succeeds only when the dialog and its button were both found.
    return m_pButton != nullptr;
}

void CCIIModuleDuelLoad::Proc() {
    if (!m_pScreen || !m_pScreen->IsActive()) return;
    // Because && short-circuits, IsTimePassed is asked only on a frame where the button is
    // pressed.
    if (IsPressed(m_pButton) && g_Utils.IsTimePassed(kGate))
        CVR3GAMEManager::Get().BeginDuelFromFile(m_strDuel, m_strLoadScreen);
}

// ---- the duel's battle results ----

bool CCIIModuleDuelBattleResults::Init(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) {
    if (!IsElement(pElement, kElementName) || !pScreen) return false;
    m_pScreen = pScreen;
    if (!ModuleBinding("CCIIModuleDuelBattleResults", pElement, pScreen).Attribute("DialogNext", m_strDialogNext))
        return false;
    const ModuleBinding bind("CCIIModuleScenarioBattleResults", pElement, pScreen);
    if (!bind.Attribute("ControlNext", m_strControlNext) || !bind.Attribute("Player1", m_strPlayer1) ||
        !bind.Attribute("Player2", m_strPlayer2))
        return false;
    // The element is asked directly, so a missing DialogPlayers is logged here and refused before
    // bind.Attribute reads it.
    if (!pElement->Attribute("DialogPlayers")) {
        ModuleBinding::LogMissingAttribute("CCIIModuleScenarioBattleResults", "DialogPlayer1");
        return false;
    }
    if (!bind.Attribute("DialogPlayers", m_strDialogPlayers) ||
        !bind.Attribute("ControlPlayer1", m_strControlPlayer1) ||
        !bind.Attribute("ControlPlayer2", m_strControlPlayer2))
        return false;
    CDX9KelSGUIDialog* next = bind.Dialog(m_strDialogNext);
    if (!next) return false;
    m_pButtonNext = bind.Button(next, m_strControlNext);
    if (!m_pButtonNext) return false;
    CDX9KelSGUIDialog* players = bind.Dialog(m_strDialogPlayers);
    if (!players) return false;
    // The number of texts is not checked here. ShowPlayer compares it with the level count each
    // time it shows a side.
    m_stdvPlayer1Types = TextsNamed(players, m_strControlPlayer1);
    m_stdvPlayer2Types = TextsNamed(players, m_strControlPlayer2);
    return true;
}

bool CCIIModuleDuelBattleResults::ShowPlayer(const std::string& name, const std::vector<CDX9KelSGUIText*>& texts,
                                             const char* listName) {
    CVR3GAMEManager& manager = CVR3GAMEManager::Get();
    CVR3GAMEBattleMap* map = manager.GetBattleMap();
    // With no battle map, or no player of that name, the side is logged and nothing is shown.
    CVR3GAMEBattleMapPlayer* player = map ? map->GetPlayer(&name) : nullptr;
    if (!player) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CCIIModuleScenarioBattleResults::Proc() : not found battle map player : ",
                    name.c_str(), "\n");
        return false;
    }
    // The lines show the ships lost; with fewer lines than levels the
    // message says so and nothing is shown.
    const std::vector<uint32_t>& counts = player->m_stdvLossesByLevel;
    if (counts.size() != texts.size()) {
        g_Log.Write(LOG_ERROR, "%s%s%s", "CCIIModuleScenarioBattleResults::Proc() : size != ", listName,
                    ".size() \n");
        return false;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        char line[16];
        // Sixteen characters hold any int written with %i: at most 11 characters plus the
        // terminator.
        std::snprintf(line, sizeof line, "%i", static_cast<int>(counts[i]));
        texts[i]->SetText(line);
    }
    // The side's lost value goes to the duel's director of the same name. A missing duel or
    // director is skipped without a message.
    if (CVR3GAMEDuel* duel = manager.GetDuel())
        if (CVR3GAMEDuelPlayerDirector* d = duel->GetPlayer(name.c_str())) d->m_dwLostMoney = player->m_uLostValue;
    return true;
}

void CCIIModuleDuelBattleResults::Proc() {
    if (!m_pScreen) return;
    // Leaving the screen clears m_bShown, so the losses are written again on the next visit.
    if (!m_pScreen->IsActive()) {
        m_bShown = false;
        return;
    }
    CVR3GAMEManager& manager = CVR3GAMEManager::Get();
    if (!manager.IsDuelRunning()) return;
    // Next ends the duel and returns before anything is shown, so that frame writes no results.
    if (IsPressed(m_pButtonNext) && g_Utils.IsTimePassed(kGate)) {
        manager.DuelEnd();
        return;
    }
    if (m_bShown) return;
    // The flag is set before showing, so a side that fails is not retried until the next visit.
    // Player 2 is shown only when player 1 succeeded.
    m_bShown = true;
    if (ShowPlayer(m_strPlayer1, m_stdvPlayer1Types, "m_stdvPlayer1Types"))
        ShowPlayer(m_strPlayer2, m_stdvPlayer2Types, "m_stdvPlayer2Types");
}

// ---- the duel's end ----

bool CCIIModuleDuelEnd::Init(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) {
    if (!IsElement(pElement, kElementName) || !pScreen) return false;
    m_pScreen = pScreen;
    const ModuleBinding bind("CCIIModuleDuelEnd", pElement, pScreen);
    if (!bind.Attribute("Dialog", m_strDialog) || !bind.Attribute("ButtonEnd", m_strButtonEnd) ||
        !bind.Attribute("TextResult", m_strTextResult) || !bind.Attribute("NextScreen", m_strNextScreen))
        return false;
    CDX9KelSGUIDialog* dialog = bind.Dialog(m_strDialog);
    if (!dialog) return false;
    m_pButtonEnd = bind.Button(dialog, m_strButtonEnd);
    if (!m_pButtonEnd) return false;
    m_pTextResult = bind.Text(dialog, m_strTextResult);
    return m_pTextResult != nullptr;
}

void CCIIModuleDuelEnd::Proc() {
    if (!m_pScreen) return;
    if (!m_pScreen->IsActive()) {
        m_bShown = false;
        return;
    }
    if (IsPressed(m_pButtonEnd) && g_Utils.IsTimePassed(kGate)) {
        // The screen changes only when the screen has a manager. The press is still taken, since
        // the method returns either way.
        if (CVR3CIIScreenManager* screens = m_pScreen->GetManager()) screens->SetScreen(m_strNextScreen.c_str());
        return;
    }
    if (m_bShown) return;
    m_bShown = true;
    const CVR3GAMEDuel* duel = CVR3GAMEManager::Get().GetDuel();
    // With no duel, m_bShown is already true, so the score is not tried again this visit.
    if (!duel) return;
    char line[16];
    // The percent sign is passed as a %s argument, so it is printed literally: a score of 75 gives
    // "75%".
    std::snprintf(line, sizeof line, "%i%s", duel->GetScore(), "%");
    m_pTextResult->SetText(line);
}

// ---- the load and save screens ----

bool CCIIModuleGameLoad::BindCommon(const TiXmlElement* pElement, CVR3CIIScreen* pScreen, const char* className,
                                    const char* dialogAttribute, const char* buttonAttribute) {
    m_pScreen = pScreen;
    // className heads the messages, while the dialog and button attribute names differ between the
    // two screens. The other seven attribute names are the same for both.
    const ModuleBinding bind(className, pElement, pScreen);
    if (!bind.Attribute(dialogAttribute, m_strDialog) || !bind.Attribute(buttonAttribute, m_strButton) ||
        !bind.Attribute("TextTime", m_strTextTime) || !bind.Attribute("TextScenario", m_strTextScenario) ||
        !bind.Attribute("TextPlayer", m_strTextPlayer) || !bind.Attribute("ListSaves", m_strListSaves) ||
        !bind.Attribute("DialogCheck", m_strDialogCheck) || !bind.Attribute("ButtonOK", m_strButtonOK) ||
        !bind.Attribute("ButtonCancel", m_strButtonCancel))
        return false;
    CDX9KelSGUIDialog* dialog = bind.Dialog(m_strDialog);
    if (!dialog) return false;
    // The pointers are assigned in order and the first one not found stops binding. A failed Init
    // can therefore leave some pointers set and others null.
    if (!(m_pButton = bind.Button(dialog, m_strButton)) || !(m_pTextTime = bind.Text(dialog, m_strTextTime)) ||
        !(m_pTextScenario = bind.Text(dialog, m_strTextScenario)) ||
        !(m_pTextPlayer = bind.Text(dialog, m_strTextPlayer)) || !(m_pList = bind.ListBox(dialog, m_strListSaves)))
        return false;
    if (!(m_pDialogCheck = bind.Dialog(m_strDialogCheck))) return false;
    return (m_pButtonOK = bind.Button(m_pDialogCheck, m_strButtonOK)) &&
           (m_pButtonCancel = bind.Button(m_pDialogCheck, m_strButtonCancel));
}

bool CCIIModuleGameLoad::Init(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) {
    if (!IsElement(pElement, kElementName) || !pScreen) return false;
    return BindCommon(pElement, pScreen, "CCIIModuleScenarioBattleResults", "DialogLoad", "ButtonLoad");
}

bool CCIIModuleGameLoad::ButtonGate() {
    const DWORD now = ::timeGetTime();
    // The stamp is cleared once more than kButtonGate ms have passed. The unsigned subtraction
    // stays right when timeGetTime wraps. Example: a press at 10000 stores 10000; a call at 10300
    // gives 300, not above 500, and is refused; a call at 10600 gives 600, clears the stamp and is
    // let through with the new stamp 10600.
    if (g_dwButtonStamp != 0 && static_cast<DWORD>(now - g_dwButtonStamp) > kButtonGate) g_dwButtonStamp = 0;
    if (g_dwButtonStamp != 0) return false;
    // Because 0 means free, a time of exactly 0 is stored as 1 so the gate still closes.
    g_dwButtonStamp = now ? now : 1;
    return true;
}

void CCIIModuleGameLoad::ShowCheck() {
    m_pDialogCheck->SetVisible(true);
    // Input is locked while the check dialog is shown and unlocked by HideCheck, so both calls
    // must stay paired.
    m_pDialogCheck->LockInput();
    if (CDX9KelSGUIManager* gui = m_pDialogCheck->GetManager()) gui->BringToFront(m_pDialogCheck);
}

void CCIIModuleGameLoad::HideCheck() {
    m_pDialogCheck->SetVisible(false);
    m_pDialogCheck->UnlockInput();
}

const SVR3GAMESaveListEntry* CCIIModuleGameLoad::EntryOfLine(int line, size_t* pIndex) const {
    const CVR3GAMEIO* io = CVR3GAMEManager::Get().GetGameIO();
    // A line of -1, meaning no selection, or a line past the map gives null.
    if (!io || line < 0 || static_cast<size_t>(line) >= m_vLineEntries.size()) return nullptr;
    const size_t index = m_vLineEntries[static_cast<size_t>(line)];
    // The mapped index is checked against the current save list, which can change after the map
    // was built.
    if (index >= io->m_vSaveList.size()) return nullptr;
    // pIndex is written only on success.
    if (pIndex) *pIndex = index;
    return io->m_vSaveList[index];
}

void CCIIModuleGameLoad::OnSelection(int index) {
    std::string time, scenario, player;
    CVR3GAMEIO* io = CVR3GAMEManager::Get().GetGameIO();
    size_t entry = 0;
    // io is used only after EntryOfLine succeeded, and EntryOfLine returns null when io is null.
    // On any failure all three summary texts show a single space.
    if (!EntryOfLine(index, &entry) || !io->LoadAnySaveInfo(entry, &time, &scenario, &player))
        time = scenario = player = " ";
    SetText(m_pTextTime, time);
    SetText(m_pTextScenario, scenario);
    SetText(m_pTextPlayer, player);
}

bool CCIIModuleGameLoad::ProcList() {
    if (!m_pScreen) return false;
    if (!m_pScreen->IsActive()) {
        m_bShown = false;
        return false;
    }
    if (!m_bShown) {
        m_bShown = true;
        CVR3GAMEIO* io = CVR3GAMEManager::Get().GetGameIO();
        // Saves are found again on each visit, so files added since the last visit appear in the
        // list.
        if (io) io->FindSaveFiles();
        m_pList->Clear();
        m_vLineEntries.clear();
        IDirect3DDevice9* device = m_pScreen->GetManager() ? m_pScreen->GetManager()->GetDevice() : nullptr;
        for (size_t i = 0; io && i < io->m_vSaveList.size(); ++i) {
            const size_t lines = m_pList->GetCount();
            m_pList->AddItem(device, io->m_vSaveList[i]->m_strName.c_str());
            // AddItem may add no line. The map gets an entry only when the line count grew, so
            // later lines keep pointing at their own saves.
            if (m_pList->GetCount() > lines) m_vLineEntries.push_back(i);
        }
        m_pList->Select(0);
        // Setting -1 after Select(0) makes the check below see a changed selection and show the
        // summary of the line now selected.
        m_iSelected = -1;
        SetText(m_pTextTime, " ");
        SetText(m_pTextScenario, " ");
        SetText(m_pTextPlayer, " ");
    }
    if (m_pList->GetSelected() != m_iSelected) {
        m_iSelected = m_pList->GetSelected();
        OnSelection(m_iSelected);
    }
    return true;
}

void CCIIModuleGameLoad::Proc() {
    if (!ProcList()) return;
    CVR3GAMEManager& manager = CVR3GAMEManager::Get();
    CVR3GAMEIO* io = manager.GetGameIO();
    // The branches exclusive of each other, so one press acts per frame. Load needs a selection.
    // ButtonGate is reached only after a press is seen, so the stamp is not taken on idle frames.
    if (IsPressed(m_pButton) && m_iSelected >= 0 && ButtonGate()) {
        ShowCheck();
    } else if (IsPressed(m_pButtonCancel) && ButtonGate()) {
        HideCheck();
    } else if (IsPressed(m_pButtonOK) && ButtonGate()) {
        HideCheck();
        const SVR3GAMESaveListEntry* found = EntryOfLine(m_iSelected);
        if (!io || !found) return;
        // Copied: a load may list the saves again.
        const SVR3GAMESaveListEntry entry = *found;
        bool loaded = false;
        // A save whose kind matches neither key leaves loaded false and gets the message.
        if (entry.m_strKind == io->GetScenarioSaveKey())
            loaded = manager.ScenarioLoad(entry.m_strName);
        else if (entry.m_strKind == io->GetDuelSaveKey())
            loaded = manager.DuelLoad(entry.m_strName);
        // A refused save changed nothing; the screen says so.
        if (!loaded) SetText(m_pTextScenario, "This save cannot be loaded");
    }
}

bool CCIIModuleGameSave::Init(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) {
    if (!IsElement(pElement, kElementName) || !pScreen) return false;
    if (!BindCommon(pElement, pScreen, "CCIIModuleGameSave", "DialogSave", "ButtonSave")) return false;
    const ModuleBinding bind("CCIIModuleGameSave", pElement, pScreen);
    if (!bind.Attribute("EditBox", m_strEditBox) || !bind.Attribute("NextScreen", m_strNextScreen)) return false;
    // The dialog is looked up again by name, since BindCommon did not keep it. It was found there,
    // so the lookup finds it again here.
    m_pEditBox = bind.EditBox(bind.Dialog(m_strDialog), m_strEditBox);
    return m_pEditBox != nullptr;
}

const char* CCIIModuleGameSave::NameRefusedLine(ESaveNameFault fault) {
    // The 64 in the TooLong line must match kMaxSaveNameLength. A change of the limit stops the
    // build here until the text is changed too.
    static_assert(CVR3GAMEIO::kMaxSaveNameLength == 64, "the line names the longest name");
    switch (fault) {
    case ESaveNameFault::None:
        return nullptr;
    case ESaveNameFault::Empty:
        return "Not saved: type a name";
    case ESaveNameFault::TooLong:
        return "Not saved: a name has at most 64 characters";
    case ESaveNameFault::LeadingDot:
        return "Not saved: a name cannot begin with a dot";
    case ESaveNameFault::TwoDots:
        return "Not saved: a name cannot hold ..";
    case ESaveNameFault::Slash:
        return "Not saved: a name cannot hold /";
    case ESaveNameFault::Backslash:
        return "Not saved: a name cannot hold \\";
    case ESaveNameFault::Colon:
        return "Not saved: a name cannot hold :";
    case ESaveNameFault::ControlCharacter:
        return "Not saved: a name cannot hold a control character";
    case ESaveNameFault::OnlySpaces:
        return "Not saved: a name needs more than spaces";
    }
    // Reached only by a value outside the named enumerators.
    return nullptr;
}

std::string CCIIModuleGameSave::NotWrittenLine(const std::string& reason) {
    // Example: the reason "no space left on device" gives "Not saved: the file could not be
    // written (no space left on device)". An empty reason gives the line alone.
    return reason.empty() ? std::string(kNotWrittenLine) : std::string(kNotWrittenLine) + " (" + reason + ")";
}

void CCIIModuleGameSave::OnSelection(int index) {
    CCIIModuleGameLoad::OnSelection(index);
    const SVR3GAMESaveListEntry* entry = EntryOfLine(index);
    // The edit box takes the selected save's name, so OK saves under that name. With no entry the
    // box is emptied.
    m_pEditBox->SetText(entry ? entry->m_strName.c_str() : "");
}

void CCIIModuleGameSave::Proc() {
    if (!ProcList()) return;
    CVR3GAMEManager& manager = CVR3GAMEManager::Get();
    // Save needs a non-empty typed name before the check dialog opens.
    if (IsPressed(m_pButton) && !m_pEditBox->GetText().empty() && ButtonGate()) {
        ShowCheck();
    } else if (IsPressed(m_pButtonCancel) && ButtonGate()) {
        HideCheck();
    } else if (IsPressed(m_pButtonOK) && ButtonGate()) {
        HideCheck();
        const std::string name = m_pEditBox->GetText();
        CVR3CIIScreenManager* screens = m_pScreen->GetManager();
        // The next screen is set before saving, so a save that succeeds leaves without another
        // step.
        if (screens) screens->SetScreen(m_strNextScreen.c_str());
        ESaveFailure failure = ESaveFailure::None;
        std::string reason;
        if (manager.IsScenarioRunning())
            manager.ScenarioSave(name, &failure, &reason);
        else if (manager.IsDuelRunning())
            manager.DuelSave(name, &failure, &reason);
        // With neither a scenario nor a duel running, failure stays None and the screen simply
        // moves on.
        if (failure == ESaveFailure::None) return;
        // A save that was not written keeps the player here, in the same
        // visit (the list and the typed name as they were), told why, so
        // that the game is not left unsaved unawares.
        if (screens) screens->SetScreenOf(m_pScreen);
        // A refused name is told the rule it breaks, found by the check that
        // refused it.
        const char* why =
            failure == ESaveFailure::NameRefused ? NameRefusedLine(CVR3GAMEIO::CheckNewSaveName(name)) : nullptr;
        // Without a rule line, the text falls back to the not-written line with the system's
        // reason.
        SetText(m_pTextScenario, why ? std::string(why) : NotWrittenLine(reason));
    }
}

} // namespace SeaBattle

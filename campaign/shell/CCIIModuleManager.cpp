/*
 * Builds the campaign's screen modules from a screen file's elements and runs them once per call
 * of their Proc. AddModule picks a module class by element name and lets its Init bind to the
 * screen's dialogs and controls. It keeps the module only when that binding succeeds. Each Proc
 * acts only while its screen is active. The logo module moves to the next screen after a set time
 * or on input; the scenario module starts a scenario when its button's state is 2; the load module
 * fills the save list each time its dialog shows, refreshes the header texts when the selection
 * changes, and loads the selected save.
 */
#include "campaign/shell/CCIIModuleManager.h"

#include "campaign/shell/CDX9KelGameScenario.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/CDX9Kelinput.h"
#include "engine2/core/XMLValues.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "platform/os/Clock.h"

#include <cstring>
#include <tinyxml.h>

namespace VornaCampaign {

using Vorna2::CDX9KelCIIScreen;
using Vorna2::CDX9KelGUIControl;
using Vorna2::CDX9KelGUIDialog;
using Vorna2::g_Log;

namespace {

// DirectInput codes of the keys that move a logo on.
constexpr BYTE kKeySpace = 57;
// Space and Enter are both polled with a 200 ms delay in CCIIModuleLogo::Proc.
constexpr BYTE kKeyEnter = 28;

// Copies the text, reading null as empty, and truncates it to at most keep characters; with keep
// 39, a 50-character dialog name keeps its first 39.
std::string Cut(const char* text, std::size_t keep) {
    std::string s = text ? text : "";
    if (s.size() > keep) s.resize(keep);
    return s;
}

// Returns null when either the element or its child of that name is missing, so callers can treat
// both cases as empty text.
const char* ChildText(const TiXmlElement* element, const char* name) {
    const TiXmlElement* child = element ? element->FirstChildElement(name) : nullptr;
    return child ? Vorna2::GetXMLValueText(child) : nullptr;
}

// A null control never matches, so callers can test a missing index and a wrong type with one
// call.
bool IsType(const CDX9KelGUIControl* control, int type) { return control && control->m_iType == type; }

// The screen's dialog of that name, null when it has none.
CDX9KelGUIDialog* FindScreenDialog(const CDX9KelCIIScreen* screen, const std::string& name) {
    // A null screen gives index -1, so GetDialog is reached only with a real screen and a found
    // dialog.
    const int index = screen ? screen->FindDialog(name) : -1;
    return index < 0 ? nullptr : screen->GetDialog(index);
}

bool DialogShown(const CDX9KelGUIDialog* dialog) { return dialog && dialog->m_bVisible; }

} // namespace

// ---- manager ----

bool CCIIModuleManager::AddModule(const TiXmlElement* element, CDX9KelCIIScreen* screen) {
    // A null element is treated as nothing to add rather than as an error.
    if (!element) return true;
    std::unique_ptr<Vorna2::CDX9KelCIIModule> module;
    const char* error = nullptr;
    // Only the element's own name chooses the module; its children are read later by that module's
    // Init.
    const std::string name = element->Value();
    if (name == "Scenario") {
        module = std::make_unique<CCIIModuleScenario>();
        error = "CScreenModuleManager::AddModule: Error : module Scenario not create \n";
    } else if (name == "LoadGame") {
        module = std::make_unique<CCIIModuleLoadGame>();
        error = "CScreenModuleManager::AddModule: Error : module LoadGame not create \n";
    } else if (name == "Logo") {
        module = std::make_unique<CCIIModuleLogo>();
        error = "CScreenModuleManager::AddModule: Error : module Logo not create \n";
    } else {
        // Unknown names are skipped with true, so the caller goes on to the screen's remaining
        // elements.
        return true;
    }
    // On failure the error is logged and the unique_ptr destroys the module at scope exit, so the
    // screen simply lacks it.
    if (!module->Init(element, screen)) {
        g_Log.Write(-1, "%s", error);
        return true;
    }
    // The manager's list takes ownership; only modules that passed Init are ever stored.
    m_Modules.push_back(std::move(module));
    return true;
}

// ---- logo ----

DWORD CCIIModuleLogo::s_dwPressStamp = 0;

// Both a Next and a Time child are required. The screen is stored only after they are found, so a
// failed Init leaves m_pScreen null and Proc does nothing.
bool CCIIModuleLogo::Init(const TiXmlElement* element, CDX9KelCIIScreen* screen) {
    if (!element || !screen) return false;
    const TiXmlElement* next = element->FirstChildElement("Next");
    const TiXmlElement* time = element->FirstChildElement("Time");
    if (!next || !time) return false;
    m_pScreen = screen;
    m_strNext = Cut(Vorna2::GetXMLValueText(next), 260);
    // m_iTime is compared against timeGetTime differences, so it counts milliseconds.
    m_iTime = Vorna2::ReadXMLInt(time);
    return true;
}

void CCIIModuleLogo::Proc() {
    // Nothing advances while the screen is inactive or has no manager to switch screens.
    if (!m_pScreen || !m_pScreen->m_bActive || !m_pScreen->m_pManager) return;
    const DWORD now = timeGetTime();
    // 0 marks the start as not yet taken, so a clock reading of exactly 0 is stored as 1.
    if (m_dwStart == 0) m_dwStart = now ? now : 1;
    // The DWORD subtraction stays correct across timer wraparound. With a start of 1000 and
    // m_iTime 3000, the screen moves on once now reaches 4001.
    bool next = static_cast<long long>(now - m_dwStart) > static_cast<long long>(m_iTime);
    // The shared stamp clears once more than kPressGapMs has passed since the last accepted press.
    if (s_dwPressStamp != 0 && now - s_dwPressStamp > kPressGapMs) s_dwPressStamp = 0;
    // A held left button counts only when no press was accepted in the last 200 ms on any logo
    // screen, because the stamp is static.
    if (Vorna2::g_Input.m_bLeftHeld && s_dwPressStamp == 0) {
        s_dwPressStamp = now ? now : 1;
        next = true;
    }
    if (Vorna2::g_Input.IsMouseClicked()) next = true;
    if (Vorna2::g_Input.IsKeyPressedDelayed(kKeySpace, 200) || Vorna2::g_Input.IsKeyPressedDelayed(kKeyEnter, 200))
        next = true;
    // m_dwStart is never reset, so returning to this screen later moves on at once if its time has
    // already passed.
    if (next) m_pScreen->m_pManager->SetActiveScreenByName(m_strNext);
}

// ---- scenario start ----

bool CCIIModuleScenario::Init(const TiXmlElement* element, CDX9KelCIIScreen* screen) {
    // A File child is required; its text is truncated to 260 characters, and an empty result is
    // logged as a failure.
    if (!element || !screen) return false;
    m_strFile = Cut(ChildText(element, "File"), 260);
    if (m_strFile.empty()) {
        g_Log.Write(-1, "%s", "Error : CCIIModuleScenario::Init : not read scenario file\n");
        return false;
    }
    const TiXmlElement* dialogName = element->FirstChildElement("Dialog");
    if (!dialogName) return false;
    // The Dialog child's text, truncated to 39 characters, names a dialog that must already exist
    // on the screen.
    CDX9KelGUIDialog* dialog = FindScreenDialog(screen, Cut(Vorna2::GetXMLValueText(dialogName), 39));
    if (!dialog) {
        g_Log.Write(-1, "%s", "Error : CCIIModuleScenario::Init : not found Dialog\n");
        return false;
    }
    // The dialog must have at least a control 0 before any index is probed.
    if (!GetDialogControl(dialog, 0)) return false;
    CDX9KelGUIControl* button = nullptr;
    // The button is taken from index 2 when that control is a button, otherwise from index 1.
    if (IsType(GetDialogControl(dialog, 2), Vorna2::GUI_CONTROL_TYPE_BUTTON)) button = GetDialogControl(dialog, 2);
    else if (IsType(GetDialogControl(dialog, 1), Vorna2::GUI_CONTROL_TYPE_BUTTON)) button = GetDialogControl(dialog, 1);
    if (!button) {
        g_Log.Write(-1, "%s", "Error : CCIIModuleScenario::Init : Dialog Control is not GUI_CONTROL_TYPE_BUTTON\n");
        return false;
    }
    m_pScreen = screen;
    m_pStartButton = static_cast<Vorna2::CDX9KelGUIButton*>(button);
    return true;
}

void CCIIModuleScenario::Proc() {
    if (!m_pScreen || !m_pScreen->m_bActive || !m_pStartButton) return;
    // A button state of 2 starts the scenario on every call it persists; LoadScenario switches
    // away from this screen when it succeeds.
    if (m_pStartButton->m_iState == 2) g_GameScenario.LoadScenario(m_strFile.c_str());
}

// ---- load game ----

bool CCIIModuleLoadGame::Init(const TiXmlElement* element, CDX9KelCIIScreen* screen) {
    // Here the dialog name is the element's own text, not a child's, truncated to 39 characters.
    if (!element || !screen) return false;
    const std::string name = Cut(Vorna2::GetXMLValueText(element), 39);
    if (name.empty()) {
        g_Log.Write(-1, "%s", "Error : CCIIModuleLoadGame::Init : not read Dialog\n");
        return false;
    }
    CDX9KelGUIDialog* dialog = FindScreenDialog(screen, name);
    if (!dialog) {
        g_Log.Write(-1, "%s", "Error : CCIIModuleLoadGame::Init : not found m_pGUILoadDialog\n");
        return false;
    }
    // The dialog must have a control 14 before the layout below is probed.
    if (!GetDialogControl(dialog, 14)) return false;
    // k shifts every index down by one when control 0 is not an image. With an image, the list is
    // 10, the button 13 (or 12), and the texts 14 to 17 (or 13 to 16); without one, each is one
    // lower.
    const int k = IsType(GetDialogControl(dialog, 0), Vorna2::GUI_CONTROL_TYPE_IMAGE) ? 0 : -1;
    // Logs the bad index and returns false, so each check can return its result directly.
    auto wrongType = [](int index, const char* type) {
        g_Log.Write(-1, "%s%i%s", "Error : CCIIModuleLoadGame::Init : Dialog Control ", index, type);
        return false;
    };
    CDX9KelGUIControl* list = GetDialogControl(dialog, 10 + k);
    if (!IsType(list, Vorna2::GUI_CONTROL_TYPE_LISTBOX)) return wrongType(10 + k, " is not GUI_CONTROL_TYPE_LISTBOX\n");
    int buttonAt = 13 + k;
    if (!IsType(GetDialogControl(dialog, buttonAt), Vorna2::GUI_CONTROL_TYPE_BUTTON)) buttonAt = 12 + k;
    if (!IsType(GetDialogControl(dialog, buttonAt), Vorna2::GUI_CONTROL_TYPE_BUTTON))
        return wrongType(buttonAt, " is not GUI_CONTROL_TYPE_BUTTON\n");
    Vorna2::CDX9KelGUIText* texts[4] = {};
    for (int i = 0; i < 4; ++i) {
        CDX9KelGUIControl* text = GetDialogControl(dialog, buttonAt + 1 + i);
        if (!IsType(text, Vorna2::GUI_CONTROL_TYPE_TEXT))
            return wrongType(buttonAt + 1 + i, " is not GUI_CONTROL_TYPE_TEXT\n");
        texts[i] = static_cast<Vorna2::CDX9KelGUIText*>(text);
    }
    // Members are assigned only after every control has checked out, so a failed Init leaves the
    // module inert.
    m_pScreen = screen;
    m_pGUILoadDialog = dialog;
    m_pSaveList = static_cast<Vorna2::CDX9KelGUIListBox*>(list);
    m_pLoadButton = static_cast<Vorna2::CDX9KelGUIButton*>(GetDialogControl(dialog, buttonAt));
    m_pTimeText = texts[0];
    m_pStateText = texts[1];
    m_pMapText = texts[2];
    m_pTurnText = texts[3];
    return true;
}

// -1 (no selection) and any line past the recorded names both give null.
const std::string* CCIIModuleLoadGame::NameOfLine(int line) const {
    if (line < 0 || static_cast<std::size_t>(line) >= m_stdvLineNames.size()) return nullptr;
    return &m_stdvLineNames[static_cast<std::size_t>(line)];
}

void CCIIModuleLoadGame::ShowHeader(int index) {
    const std::string* name = NameOfLine(index);
    // A line without a recorded save passes null as the save name.
    g_GameSaver.ReadSaveHeader(name ? name->c_str() : nullptr, &m_Header, false);
    // A turn of -1 is read as no usable header, and all four texts are blanked.
    if (m_Header.m_iTurn == -1) {
        for (Vorna2::CDX9KelGUIText* text : {m_pTimeText, m_pStateText, m_pMapText, m_pTurnText}) text->SetText("");
        return;
    }
    // snprintf truncates each label to 127 characters, so a long header field cannot overrun the
    // buffer.
    char line[128];
    std::snprintf(line, sizeof line, "%s%s", "Time : ", m_Header.m_szTime);
    m_pTimeText->SetText(line);
    std::snprintf(line, sizeof line, "%s%s", "State : ", m_Header.m_szPlayerSideName);
    m_pStateText->SetText(line);
    std::snprintf(line, sizeof line, "%s%s", "Map : ", m_Header.m_szMapTitle);
    m_pMapText->SetText(line);
    std::snprintf(line, sizeof line, "%s%i", "Turn : ", m_Header.m_iTurn);
    m_pTurnText->SetText(line);
}

void CCIIModuleLoadGame::Proc() {
    if (!m_pScreen || !m_pGUILoadDialog) return;
    // Hiding the dialog or leaving the screen clears m_bFilled, so the next show rebuilds the
    // list.
    if (!m_pScreen->m_bActive || !DialogShown(m_pGUILoadDialog)) {
        m_bFilled = false;
        return;
    }
    if (!m_bFilled) {
        // The list is rebuilt whenever the dialog shows, so a save made since
        // the last time is offered.
        g_GameSaver.UpdateSaveList();
        m_pSaveList->ClearElements();
        m_stdvLineNames.clear();
        for (const std::string& name : g_GameSaver.GetSaveNames()) {
            // A name is recorded only when AddElement actually added a line, which keeps
            // m_stdvLineNames index-aligned with the list's lines.
            const std::size_t lines = m_pSaveList->m_Elements.size();
            m_pSaveList->AddElement(name.c_str());
            if (m_pSaveList->m_Elements.size() > lines) m_stdvLineNames.push_back(name);
        }
        // m_iSelected is read back from the list rather than set to 0, since the list decides what
        // an empty list's selection is.
        m_pSaveList->SelectElement(0);
        m_iSelected = m_pSaveList->m_iSelected;
        ShowHeader(m_iSelected);
        m_bFilled = true;
    } else if (m_pSaveList->m_iSelected != m_iSelected) {
        m_iSelected = m_pSaveList->m_iSelected;
        ShowHeader(m_iSelected);
    }
    // A load needs the button in state 2, a manager, and kSwitchIntervalMs passed since the
    // manager's m_dwSwitchStamp; otherwise the frame ends here.
    if (m_pLoadButton->m_iState != 2 || !m_pScreen->m_pManager ||
        !Vorna2::CDX9KelUtils::IsTimePassedOn(m_pScreen->m_pManager->m_dwSwitchStamp,
                                              Vorna2::CDX9KelCIIScreenManager::kSwitchIntervalMs))
        return;
    const std::string* line = NameOfLine(m_iSelected);
    if (!line) return;
    const std::string name = *line;
    char scenarioFile[kRecordTextSize], mapName[kRecordTextSize];
    std::memcpy(scenarioFile, m_Header.m_szScenarioFile, sizeof scenarioFile);
    std::memcpy(mapName, m_Header.m_szMapName, sizeof mapName);
    // The dialog is hidden only after a successful load; on failure it stays open for another
    // choice.
    if (g_GameScenario.LoadSavedGame(scenarioFile, mapName, name.c_str(), false) &&
        m_pGUILoadDialog->m_pManager)
        m_pGUILoadDialog->m_pManager->SetDialogVisible(m_pGUILoadDialog->m_iID, false);
}

} // namespace VornaCampaign

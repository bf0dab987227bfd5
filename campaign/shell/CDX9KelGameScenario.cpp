/*
 * Holds the running campaign scenario in g_GameScenario. It reads a scenario XML into a separate
 * values record and swaps that record in only when it checks out, then drives the loading dialog
 * through loading a map or a saved game. SetScenarioScreen binds the screen and the manager, the
 * screen's first dialog as the loading dialog (button, text, picture) and its last dialog as the
 * end dialog (two score texts). Most of the other methods skip any step or return false where
 * these pointers are null. LoadScenario, LoadSavedGame and ProcNextMap set m_strMapToLoad or
 * m_strPendingSave and reset m_iLoadingStep to 0; each later ProcLoading call advances the step
 * until it loads, switches screen and sets the step to -1. ProcNextMap adds each side's losses to
 * the other side's score and shows the end dialog after the last map.
 */
#include "campaign/shell/CDX9KelGameScenario.h"

#include "campaign/data/DataFiles.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "campaign/save/ICampaignMapLink.h"
#include "campaign/shell/DialogControls.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/XMLValues.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIManager.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"

#include <cstring>
#include <tinyxml.h>

namespace VornaCampaign {

using Vorna2::CDX9KelGUIButton;
using Vorna2::CDX9KelGUIControl;
using Vorna2::CDX9KelGUIDialog;
using Vorna2::CDX9KelGUIText;
using Vorna2::g_Log;

// The single scenario instance that the screen modules call into.
CDX9KelGameScenario g_GameScenario;

namespace {

// Upper limits of a scenario's lists; entries past them are left out.
constexpr std::size_t kMaxScenarioMaps = 1000;
// The unit lists are capped separately from maps; images share the map limit.
constexpr std::size_t kMaxScenarioUnits = 10000;

// Truncates to keep characters and reads null as empty.
std::string Cut(const char* text, std::size_t keep) {
    std::string s = text ? text : "";
    if (s.size() > keep) s.resize(keep);
    return s;
}

bool IsType(const CDX9KelGUIControl* control, int type) { return control && control->m_iType == type; }

// A missing child leaves out unchanged, so a field absent from the file keeps whatever value the
// caller seeded.
void ReadText(const TiXmlElement* root, const char* name, std::string& out) {
    if (const TiXmlElement* e = root->FirstChildElement(name)) out = Cut(Vorna2::GetXMLValueText(e), 39);
}

// Same rule as ReadText: a missing tag leaves the old value.
void ReadInt(const TiXmlElement* root, const char* name, int& out) {
    if (const TiXmlElement* e = root->FirstChildElement(name)) out = Vorna2::ReadXMLInt(e);
}

// Unit names: each child element's name, cut, with "_" read as a blank.
void ReadUnitNames(const TiXmlElement* list, std::vector<std::string>& out) {
    // The list is cleared first, so a present but empty element yields an empty list.
    out.clear();
    for (const TiXmlElement* e = list->FirstChildElement(); e && out.size() < kMaxScenarioUnits;
         e = e->NextSiblingElement()) {
        // Names come from the element name, not its text. Since XML names cannot contain spaces,
        // "_" stands for a blank; for example, Heavy_Tank is read as "Heavy Tank".
        std::string name = Cut(e->Value(), 39);
        for (char& c : name)
            if (c == '_') c = ' ';
        out.push_back(name);
    }
}

} // namespace

// Returns false only when there is no Scenario root. Every other missing part leaves the matching
// field as the caller set it.
bool ReadScenarioDocument(const TiXmlDocument& doc, ScenarioFileValues& v) {
    const TiXmlElement* root = doc.FirstChildElement("Scenario");
    if (!root) return false;
    ReadText(root, "ScenarioName", v.m_strScenarioName);
    ReadText(root, "PlayerSideName", v.m_strPlayerSideName);
    ReadText(root, "AISideName", v.m_strAISideName);
    ReadInt(root, "PlayerSide", v.m_iPlayerSide);
    ReadInt(root, "PlayerMaxScore", v.m_iPlayerMaxScore);
    ReadInt(root, "AIMaxScore", v.m_iAIMaxScore);
    const TiXmlElement* maps = root->FirstChildElement("Maps");
    // With no Maps element, the images and unit lists are not read either.
    if (!maps) return true;
    v.m_stdvMaps.clear();
    // Comments are skipped. An element contributes its name and a text node its text, each
    // truncated to 259 characters. The list stops at kMaxScenarioMaps entries.
    for (const TiXmlNode* n = maps->FirstChild(); n && v.m_stdvMaps.size() < kMaxScenarioMaps; n = n->NextSibling()) {
        if (n->Type() == TiXmlNode::TINYXML_COMMENT) continue;
        if (n->Type() == TiXmlNode::TINYXML_ELEMENT || n->Type() == TiXmlNode::TINYXML_TEXT)
            v.m_stdvMaps.push_back(Cut(n->Value(), 259));
    }
    const TiXmlElement* images = root->FirstChildElement("Images");
    // With no Images element, the unit lists are left unread.
    if (!images) return true;
    v.m_stdvImages.clear();
    // Image names are each element's text, truncated to 39 characters and capped like the maps.
    for (const TiXmlElement* e = images->FirstChildElement(); e && v.m_stdvImages.size() < kMaxScenarioMaps;
         e = e->NextSiblingElement())
        v.m_stdvImages.push_back(Cut(Vorna2::GetXMLValueText(e), 39));
    if (const TiXmlElement* units = root->FirstChildElement("PlayerMobileUnits"))
        ReadUnitNames(units, v.m_stdvPlayerMobileUnits);
    if (const TiXmlElement* units = root->FirstChildElement("AIMobileUnits")) ReadUnitNames(units, v.m_stdvAIMobileUnits);
    return true;
}

CDX9KelGameScenario::CDX9KelGameScenario() = default;

CDX9KelGameScenario::~CDX9KelGameScenario() {
    m_stdvMaps.clear();
    m_stdvImages.clear();
    m_stdvPlayerMobileUnits.clear();
    m_stdvAIMobileUnits.clear();
    m_stdvLostPlayerUnits.clear();
    m_stdvLostAIUnits.clear();
}

// Returns total as a whole percentage of maxScore, truncated and clamped to the 32-bit maximum.
// For example, 45 of 60 gives "75%" and 1 of 3 gives "33%". A maxScore of zero or less gives "0%".
std::string CDX9KelGameScenario::ScoreText(std::uint32_t total, int maxScore) {
    if (maxScore <= 0) return "0%";
    const double share = static_cast<double>(total) / static_cast<double>(maxScore) * 100.0;
    const std::uint32_t percent = share >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(share);
    char text[32];
    std::snprintf(text, sizeof text, "%u%s", percent, "%");
    return text;
}

bool CDX9KelGameScenario::SetScenarioScreen(Vorna2::CDX9KelCIIScreen* screen,
                                            Vorna2::CDX9KelCIIScreenManager* manager) {
    // The screen and manager are stored before the dialog checks, so they stay set even when
    // binding later fails.
    if (!screen || !manager) return false;
    g_Log.Write(7, "%s", "CDX9KelGameScenario::SetScenarioScreen\n");
    m_pScenarioScreen = screen;
    m_pScreenManager = manager;
    const std::size_t dialogs = screen->GetEntries().size();
    // A screen with no dialogs is reported as not loaded.
    if (dialogs == 0) {
        g_Log.Write(-1, "%s", "Error : CDX9KelGameScenario::SetScenarioScreen : Scenario Screen is not loaded\n");
        return false;
    }
    auto controlError = [](int index, const char* type) {
        g_Log.Write(-1, "%s%i%s", "Error : CDX9KelGameScenario::SetScenarioScreen : Loading Dialog Control ", index,
                    type);
    };
    m_pGUIDialogLoading = screen->GetDialog(0);
    if (!m_pGUIDialogLoading) {
        g_Log.Write(-1, "%s", "Error : CDX9KelGameScenario::SetScenarioScreen : m_pGUIDialogLoading == NULL\n");
        return false;
    }
    int buttonAt = -1;
    // The loading button is at index 2, or at 1 when 2 is not a button, and its text must sit
    // right after it.
    if (IsType(GetDialogControl(m_pGUIDialogLoading, 2), Vorna2::GUI_CONTROL_TYPE_BUTTON)) buttonAt = 2;
    else if (IsType(GetDialogControl(m_pGUIDialogLoading, 1), Vorna2::GUI_CONTROL_TYPE_BUTTON)) buttonAt = 1;
    if (buttonAt < 0) {
        controlError(1, " is not GUI_CONTROL_TYPE_BUTTON\n");
        // Clearing the loading dialog makes ShowLoadingPicture refuse, so scenario loads fail
        // rather than use half-bound controls.
        m_pGUIDialogLoading = nullptr;
        return false;
    }
    CDX9KelGUIControl* text = GetDialogControl(m_pGUIDialogLoading, buttonAt + 1);
    if (!IsType(text, Vorna2::GUI_CONTROL_TYPE_TEXT)) {
        controlError(buttonAt + 1, " is not GUI_CONTROL_TYPE_TEXT\n");
        m_pGUIDialogLoading = nullptr;
        return false;
    }
    m_pLoadingButton = static_cast<CDX9KelGUIButton*>(GetDialogControl(m_pGUIDialogLoading, buttonAt));
    m_pLoadingText = static_cast<CDX9KelGUIText*>(text);

    // The end dialog is the screen's last dialog; on a one-dialog screen this is the loading
    // dialog itself.
    m_pGUIDialogEnd = screen->GetDialog(static_cast<int>(dialogs) - 1);
    if (!m_pGUIDialogEnd) {
        g_Log.Write(-1, "%s", "Error : CDX9KelGameScenario::SetScenarioScreen : m_pGUIDialogEnd == NULL\n");
        return false;
    }
    if (!GetDialogControl(m_pGUIDialogEnd, 1)) {
        m_pGUIDialogEnd = nullptr;
        return false;
    }
    // When control 0 is an image, the two score texts start at 1, otherwise at 0; the first is
    // side 1 and the second side 2.
    const int first = IsType(GetDialogControl(m_pGUIDialogEnd, 0), Vorna2::GUI_CONTROL_TYPE_IMAGE) ? 1 : 0;
    for (int i = first; i < first + 2; ++i) {
        if (!IsType(GetDialogControl(m_pGUIDialogEnd, i), Vorna2::GUI_CONTROL_TYPE_TEXT)) {
            controlError(i, " is not GUI_CONTROL_TYPE_TEXT\n");
            m_pGUIDialogEnd = nullptr;
            return false;
        }
    }
    m_pSide1ScoreText = static_cast<CDX9KelGUIText*>(GetDialogControl(m_pGUIDialogEnd, first));
    m_pSide2ScoreText = static_cast<CDX9KelGUIText*>(GetDialogControl(m_pGUIDialogEnd, first + 1));
    return true;
}

// Visibility goes through the dialog's manager by id, and a null dialog or manager is skipped.
void CDX9KelGameScenario::ShowDialog(CDX9KelGUIDialog* dialog, bool show) {
    if (dialog && dialog->m_pManager) dialog->m_pManager->SetDialogVisible(dialog->m_iID, show);
}

bool CDX9KelGameScenario::ActivateScreen(const char* name) {
    return m_pScreenManager && m_pScreenManager->SetActiveScreenByName(name);
}

// Screen 0 is the fallback whenever a load fails.
void CDX9KelGameScenario::ActivateStartScreen() {
    if (m_pScreenManager) m_pScreenManager->SetActiveScreen(0);
}

bool CDX9KelGameScenario::ShowLoadingPicture(std::size_t mapIndex) {
    // The map index must have an image, which is why LoadScenario requires at least as many images
    // as maps.
    if (!m_pGUIDialogLoading || mapIndex >= m_stdvImages.size()) return false;
    CDX9KelGUIDialog* dialog = m_pGUIDialogLoading;
    // The previous picture is removed first, so the dialog holds at most one picture, and the id
    // stays -1 if adding the new one fails.
    if (m_iPictureId >= 0) dialog->DeleteControl(m_iPictureId);
    m_iPictureId = -1;
    const std::string& image = m_stdvImages[mapIndex];
    const std::string file = m_strImageFolder + image;
    const RECT r = dialog->m_Rect;
    // The image name must pass IsSafeDataFileName and be non-empty. The picture is then added from
    // m_strImageFolder, spanning the dialog's rectangle.
    if (!IsSafeDataFileName(image.c_str()) || image.empty() || !dialog->m_pManager ||
        FAILED(dialog->m_pManager->AddImage(dialog->m_iID, file.c_str(), "", "", 0xFFFFFFFFu, false, r.left, r.top,
                                            r.right, r.bottom))) {
        g_Log.Write(-1, "%s%s%s", "Error : CDX9KelGameScenario::LoadScenario : Not loading image : ",
                    Vorna2::CDX9KelUtils::CutPath(image).c_str(), "\n");
        return false;
    }
    // The new picture's id is taken from the dialog's last control and brought to the front so it
    // draws over the other controls.
    m_iPictureId = dialog->m_Controls.back()->m_iID;
    dialog->MoveControlToFront(m_iPictureId);
    return true;
}

bool CDX9KelGameScenario::LoadScenario(const char* fileName) {
    if (!fileName || !*fileName) return false;
    std::string path;
    // The file is looked up under the executable's folder joined with m_strFolder.
    Vorna2::CDX9KelUtils::GetExeFolderPath(path, (m_strFolder + fileName).c_str());
    // The scenario is read apart and replaces the running one only when the
    // file is usable, so a bad file leaves the campaign as it was.
    ScenarioFileValues v;
    // The values record is seeded with the current names, side and maximum scores, so tags missing
    // from the file keep the running values.
    v.m_strScenarioName = m_szScenarioName;
    v.m_strPlayerSideName = m_szPlayerSideName;
    v.m_strAISideName = m_szAISideName;
    v.m_iPlayerSide = m_iPlayerSide;
    v.m_iPlayerMaxScore = m_iPlayerMaxScore;
    v.m_iAIMaxScore = m_iAIMaxScore;
    TiXmlDocument doc;
    if (!IsSafeDataFileName(fileName) || !LoadXmlFile(path, doc) || !ReadScenarioDocument(doc, v)) {
        g_Log.Write(-1, "%s%s%s", "Error : CDX9KelGameScenario::LoadScenario : xml file not read : ", path.c_str(),
                    "\n");
        return false;
    }
    // At least one map, and an image for each map, are required before anything is replaced.
    if (v.m_stdvMaps.empty() || v.m_stdvImages.size() < v.m_stdvMaps.size()) {
        g_Log.Write(-1, "Error : CDX9KelGameScenario::LoadScenario : %zu maps and %zu images : %s\n",
                    v.m_stdvMaps.size(), v.m_stdvImages.size(), path.c_str());
        return false;
    }
    // Every map name must pass IsSafeDataFileName, or the whole scenario is refused.
    for (const std::string& map : v.m_stdvMaps) {
        if (!IsSafeDataFileName(map.c_str())) {
            g_Log.Write(-1, "Error : CDX9KelGameScenario::LoadScenario : map name \"%s\" is not a file name : %s\n",
                        Vorna2::CDX9KelUtils::CutPath(map).c_str(), path.c_str());
            return false;
        }
    }
    // The names are truncated to fit the fixed character arrays.
    std::snprintf(m_szScenarioFile, sizeof m_szScenarioFile, "%s", fileName);
    std::snprintf(m_szScenarioName, sizeof m_szScenarioName, "%s", v.m_strScenarioName.c_str());
    std::snprintf(m_szPlayerSideName, sizeof m_szPlayerSideName, "%s", v.m_strPlayerSideName.c_str());
    std::snprintf(m_szAISideName, sizeof m_szAISideName, "%s", v.m_strAISideName.c_str());
    m_iPlayerSide = v.m_iPlayerSide;
    m_iPlayerMaxScore = v.m_iPlayerMaxScore;
    m_iAIMaxScore = v.m_iAIMaxScore;
    m_stdvMaps = std::move(v.m_stdvMaps);
    m_stdvImages = std::move(v.m_stdvImages);
    m_stdvPlayerMobileUnits = std::move(v.m_stdvPlayerMobileUnits);
    m_stdvAIMobileUnits = std::move(v.m_stdvAIMobileUnits);
    m_stdvLostPlayerUnits.clear();
    m_stdvLostAIUnits.clear();
    // A new campaign starts with clean scores.
    m_uAILossCounter = m_uPlayerScoreTotal = m_uPlayerLossCounter = m_uAIScoreTotal = 0;

    // The loading button is shown and the text hidden, so ProcLoading waits for the button before
    // loading the first map.
    ShowDialog(m_pGUIDialogLoading, true);
    ShowDialog(m_pGUIDialogEnd, false);
    // By this point the new scenario has already replaced the old one, so a missing picture fails
    // the call with the new data kept.
    if (!ShowLoadingPicture(0)) return false;
    if (m_pLoadingButton) m_pLoadingButton->SetVisible(true);
    if (m_pLoadingText) m_pLoadingText->m_bVisible = false;
    // Clearing the pending save makes ProcLoading take the map path.
    m_strPendingSave.clear();
    m_strMapToLoad = m_stdvMaps.front();
    m_iLoadingStep = 0;
    if (m_pScreenManager && m_pScenarioScreen) m_pScreenManager->SetActiveScreen(m_pScenarioScreen->m_iID);
    return true;
}

bool CDX9KelGameScenario::LoadSavedGame(const char* scenarioFile, const char* mapName, const char* saveName,
                                        bool system) {
    if (!scenarioFile || !mapName || !saveName || !m_pScreenManager) return false;
    // The save is read and checked whole before the running scenario is
    // replaced: a save that will not load leaves the campaign as it was.
    if (!m_pGameSaver || !m_pGameSaver->CheckSave(saveName, system)) return false;
    if (!LoadScenario(scenarioFile)) return false;
    // The saved map must be in the freshly loaded scenario's list; its index picks the loading
    // picture.
    const int map = FindMap(mapName);
    if (map < 0) return false;
    m_bSystemSave = system;
    ShowDialog(m_pGUIDialogLoading, true);
    if (!ShowLoadingPicture(static_cast<std::size_t>(map))) return false;
    // The button is hidden and the text shown: a saved game loads without waiting for a press.
    if (m_pLoadingButton) m_pLoadingButton->SetVisible(false);
    if (m_pLoadingText) m_pLoadingText->m_bVisible = true;
    // The pending save takes priority over m_strMapToLoad, which LoadScenario has set to the first
    // map, in ProcLoading.
    m_strPendingSave = Cut(saveName, kPathKeep);
    m_iLoadingStep = 0;
    if (m_pScenarioScreen) m_pScreenManager->SetActiveScreen(m_pScenarioScreen->m_iID);
    return true;
}

void CDX9KelGameScenario::ProcLoading() {
    // -1 means idle; only the three loaders restart the sequence at 0.
    if (m_iLoadingStep == -1) return;
    // The first two calls only count 0 to 1 to 2, so the load happens on the third call at the
    // earliest.
    if (m_iLoadingStep < 2) {
        ++m_iLoadingStep;
        return;
    }
    // A pending save is loaded in one step, and the screen switches to "map.xml" on success or to
    // screen 0 on failure.
    if (!m_strPendingSave.empty()) {
        const bool loaded = m_pGameSaver && m_pGameSaver->LoadSave(m_strPendingSave.c_str(), m_bSystemSave);
        m_bSaveLoaded = loaded;
        if (loaded) ActivateScreen("map.xml");
        else ActivateStartScreen();
        m_strPendingSave.clear();
        m_iLoadingStep = -1;
        return;
    }
    // With neither a save nor a map pending, the step only counts up.
    if (m_strMapToLoad.empty()) {
        ++m_iLoadingStep;
        return;
    }
    // At step 2 the map waits for the loading button's state 2, which hides the button, shows the
    // text and moves to step 3; the map loads on the next call.
    if (m_iLoadingStep < 3) {
        if (m_pLoadingButton && m_pLoadingButton->m_iState == 2) {
            m_pLoadingButton->SetVisible(false);
            if (m_pLoadingText) m_pLoadingText->m_bVisible = true;
            m_iLoadingStep = 3;
        }
        return;
    }
    bool loaded = false;
    if (m_pGameMap) {
        // The map is cleared and given the player side before LoadMap reads the new file.
        m_pGameMap->ClearMap(true);
        m_pGameMap->SetPlayerSide(m_iPlayerSide);
        loaded = m_pGameMap->LoadMap(m_strMapToLoad.c_str());
    }
    if (loaded) ActivateScreen("map.xml");
    else ActivateStartScreen();
    m_iLoadingStep = -1;
}

bool CDX9KelGameScenario::ProcNextMap(const char* mapName) {
    if (!m_pScreenManager || !mapName) return false;
    // The finished map must be in the scenario's list; its position decides what comes next.
    const int map = FindMap(mapName);
    if (map < 0) return false;
    // Each side scores what the other side lost. If the AI lost 12 and the player lost 5, the
    // player gains 12 and the AI gains 5. The loss counters are not reset here.
    m_uPlayerScoreTotal += m_uAILossCounter;
    m_uAIScoreTotal += m_uPlayerLossCounter;
    const std::size_t next = static_cast<std::size_t>(map) + 1;
    // With a map left, the loading dialog is prepared exactly as in LoadScenario, waiting for the
    // button.
    if (next < m_stdvMaps.size()) {
        ShowDialog(m_pGUIDialogLoading, true);
        if (!ShowLoadingPicture(next)) return false;
        if (m_pLoadingButton) m_pLoadingButton->SetVisible(true);
        if (m_pLoadingText) m_pLoadingText->m_bVisible = false;
        m_strPendingSave.clear();
        m_strMapToLoad = m_stdvMaps[next];
        m_iLoadingStep = 0;
        if (m_pScenarioScreen) m_pScreenManager->SetActiveScreen(m_pScenarioScreen->m_iID);
        return true;
    }
    // After the last map, the end dialog replaces the loading dialog and receives focus.
    if (m_pScenarioScreen) m_pScreenManager->SetActiveScreen(m_pScenarioScreen->m_iID);
    ShowDialog(m_pGUIDialogLoading, false);
    ShowDialog(m_pGUIDialogEnd, true);
    if (m_pGUIDialogEnd && m_pGUIDialogEnd->m_pManager) m_pGUIDialogEnd->m_pManager->SetActiveDialog(m_pGUIDialogEnd->m_iID);
    const std::string player = ScoreText(m_uPlayerScoreTotal, m_iPlayerMaxScore);
    const std::string ai = ScoreText(m_uAIScoreTotal, m_iAIMaxScore);
    // The player's score goes to the side-1 text when the player side is 1, and otherwise to the
    // side-2 text.
    if (m_pSide1ScoreText) m_pSide1ScoreText->SetText(m_iPlayerSide == 1 ? player : ai);
    if (m_pSide2ScoreText) m_pSide2ScoreText->SetText(m_iPlayerSide == 1 ? ai : player);
    return true;
}

int CDX9KelGameScenario::FindMap(const char* name) const {
    if (!name) return -1;
    // A linear search returns the first exact match, or -1 when there is none.
    for (std::size_t i = 0; i < m_stdvMaps.size(); ++i)
        if (m_stdvMaps[i] == name) return static_cast<int>(i);
    return -1;
}

void CDX9KelGameScenario::AddLostPlayerUnit(const char* name) {
    if (!name) return;
    // Only names from the scenario's player unit list are recorded, and each call adds one entry,
    // so repeated losses of the same name are all kept.
    for (const std::string& unit : m_stdvPlayerMobileUnits)
        if (unit == name) {
            m_stdvLostPlayerUnits.push_back(unit);
            return;
        }
}

void CDX9KelGameScenario::AddLostAIUnit(const char* name) {
    if (!name) return;
    // Same rule for the AI side: an unknown name is ignored and repeats are kept.
    for (const std::string& unit : m_stdvAIMobileUnits)
        if (unit == name) {
            m_stdvLostAIUnits.push_back(unit);
            return;
        }
}

} // namespace VornaCampaign

// The human director's battle HUD: binding to the battle screen's dialogs
// and controls, the localised texts, the ship icons and the start of a
// battle.
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/LocalizedText.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonCheck.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlRadioList.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBarHard.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollCheckList.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"

#include <algorithm>
#include <cstring>

namespace SeaBattle {

using namespace Vorna3D;

namespace {

// Folder prefix joined to each ship's icon texture name; FindLeftIcon splits the joined path back
// into folder and file to compare it with an existing texture.
constexpr const char* kTexturesFolder = "Data\\Textures\\";

// Binds `slot` to the dialog's control of this name and kind; a later match
// replaces an earlier one, no match leaves the slot as it is.
template <class Control>
void BindControl(const CDX9KelSGUIDialog* dialog, const char* name, int kind, Control*& slot) {
    // Every control is checked with no early exit, so the last control with this name and kind
    // wins. Null controls are skipped. The static_cast relies on the type code matching the
    // control's real class.
    for (CDX9KelSGUIBaseControl* c : dialog->m_vControls)
        if (c && c->GetType() == kind && c->GetName() == name) slot = static_cast<Control*>(c);
}

// When there are no localised names or no text for the key, `out` is left as it was, so a text set
// earlier survives a missing key.
void LookUp(const char* key, std::string& out) {
    const ILocalizedNames* names = GetLocalizedNames();
    const char* text = names ? names->GetLocalizedName(key) : nullptr;
    if (text) out = text;
}

// One key per log format, in the same order as m_strLogFormats: the key at index i fills format i
// in InitGUI's loop.
const char* const kLogKeys[CVR3GAMEBattleMapPlayerDirectorHuman::kLogFormats] = {
    "_LN_GUI_Battle_Log_Ship_Death",           "_LN_GUI_Battle_Log_Ship_Runaway_Damage",
    "_LN_GUI_Battle_Log_Ship_Runaway_Flooding", "_LN_GUI_Battle_Log_Ship_Runaway_Fire",
    "_LN_GUI_Battle_Log_Ship_Runaway_Heel",    "_LN_GUI_Battle_Log_Ship_Runaway_Gunpowder",
    "_LN_GUI_Battle_Log_Ship_Outmap",          "_LN_GUI_Battle_Log_Column_Outfight",
    "_LN_GUI_Battle_Log_Column_Runaway",       "_LN_GUI_Battle_Log_Player_Lost_Ships"};

} // namespace

// The map and the GUI file name are stored before CreateMapGUI runs, so they stay set even when it
// fails. On failure no texts are looked up.
bool CVR3GAMEBattleMapPlayerDirectorHuman::InitGUI(CVR3GAMEBattleMap* pMap, const std::string& guiFile) {
    if (!pMap) return false;
    m_pBattleMap = pMap;
    m_strMapGUIFile = guiFile;
    if (!CreateMapGUI(guiFile)) return false;
    LookUp("_LN_UNITS_Ton", m_strTon);
    LookUp("_LN_UNITS_Knot", m_strKnot);
    LookUp("_LN_UNITS_Degree", m_strDegree);
    LookUp("_LN_UNITS_Inch", m_strInch);
    // Each log format string is filled from its key. A key with no localised text leaves that
    // format unchanged.
    for (int i = 0; i < kLogFormats; ++i) LookUp(kLogKeys[i], m_strLogFormats[i]);
    LookUp("_LN_GUI_Battle_Column_Returning", m_strLockReturning);
    LookUp("_LN_GUI_Battle_No_Ship_Left", m_strLockNoShip);
    return true;
}

// A null screen or one with no dialog entries is refused; the empty case is also logged. Nothing
// is bound in either case.
bool CVR3GAMEBattleMapPlayerDirectorHuman::SetMapScreen(CVR3CIIScreen* pScreen) {
    if (!pScreen) return false;
    if (pScreen->GetDialogEntries().empty()) {
        g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirectorHuman::SetMapScreen() : screen empty\n");
        return false;
    }
    // The screen is kept before any binding, so it stays set even if every binder fails.
    m_pMapScreen = pScreen;
    using Binder = bool (CVR3GAMEBattleMapPlayerDirectorHuman::*)(CDX9KelSGUIDialog*);
    // One row per dialog: its name, the member function that binds its controls, and that
    // function's name for the error log.
    struct Entry {
        const char* dialog;
        Binder binder;
        const char* name;
    };
    // The row with a null binder marks the movement lock dialog, which is bound inline below
    // rather than through a member.
    static const Entry kTable[] = {
        {"battle_game_movement_panel_lock", nullptr, nullptr},
        {"battle_game_compase", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogCompase, "LoadDialogCompase"},
        {"battle_game_timer", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogTimer, "LoadDialogTimer"},
        {"battle_game_ship_name", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogShipName, "LoadDialogShipName"},
        {"battle_game_ship_properties_1", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage1,
         "LoadDialogParamPage1"},
        {"battle_game_ship_properties_2", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage2,
         "LoadDialogParamPage2"},
        {"battle_game_ship_properties_3", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage3,
         "LoadDialogParamPage3"},
        {"battle_game_time", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogTime, "LoadDialogTime"},
        {"battle_game_artillery", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogArtillery, "LoadDialogArtillery"},
        {"battle_game_central_icons_check", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPages,
         "LoadDialogIconsPages"},
        {"battle_game_central_icons_1", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage1,
         "LoadDialogIconsPage1"},
        {"battle_game_central_icons_2", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage2,
         "LoadDialogIconsPage2"},
        {"battle_game_central_icons_3", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage3,
         "LoadDialogIconsPage3"},
        {"battle_game_central_icons_states", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogShipsStates,
         "LoadDialogShipsStates"},
        {"battle_game_movement_panel", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogMovement,
         "LoadDialogMovement"},
        {"battle_game_ship_player", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogPlayerShipPopUp,
         "LoadDialogPlayerShipPopUp"},
        {"battle_game_ship_enemy", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogEnemyShipPopUp,
         "LoadDialogEnemyShipPopUp"},
        {"battle_game_log", &CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogMapLog, "LoadDialogMapLog"},
    };
    // A null entry or null dialog yields an empty name, which matches no row, so no binder is ever
    // called with a null dialog.
    for (const CVR3CIIScreenDialogEntry* entry : pScreen->GetDialogEntries()) {
        CDX9KelSGUIDialog* dialog = entry ? entry->pDialog : nullptr;
        const std::string name = dialog ? dialog->GetName() : std::string();
        // Only the first row whose name matches is used (see the break below). Dialogs with names
        // not in the table are ignored.
        for (const Entry& e : kTable) {
            if (name != e.dialog) continue;
            // Lock dialog: it is stored, and its text control named "LockText" is looked up by
            // dynamic_cast. The last match wins.
            if (!e.binder) {
                m_pDialogMovementLock = dialog;
                // Reset first, so a lock dialog without a "LockText" control does not keep a
                // pointer from an earlier screen.
                m_pLockText = nullptr;
                for (CDX9KelSGUIBaseControl* c : dialog->m_vControls)
                    if (auto* text = dynamic_cast<CDX9KelSGUIText*>(c); text && c->GetName() == "LockText")
                        m_pLockText = text;
                // Keeps a copy of the text the lock control holds at bind time. Without such a
                // control, m_strLockFollower is left as it was.
                if (m_pLockText) m_strLockFollower = m_pLockText->GetText();
            } else if (!(this->*e.binder)(dialog)) {
                g_Log.Write(LOG_ERROR, "%s%s%s", "CVR3GAMEBattleMapPlayerDirectorHuman::SetMapScreen() : ", e.name,
                            "() failed\n");
            }
            break;
        }
    }
    // True once the screen is accepted, whatever the individual binders returned.
    return true;
}

// Each LoadDialog function has the same shape: refuse a null dialog, store it, then bind controls
// by name and kind. A control that is not found leaves its slot unchanged, yet the function still
// returns true.
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogCompase(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogCompase = d;
    BindControl(d, "Compase", SGUI_CONTROL_IMAGE, m_pCompase);
    return true;
}

// Binds the timer text control.
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogTimer(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogTimer = d;
    BindControl(d, "Timer", SGUI_CONTROL_TEXT, m_pTimer);
    return true;
}

// Binds the ship name text control.
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogShipName(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogShipName = d;
    BindControl(d, "ShipName", SGUI_CONTROL_TEXT, m_pShipName);
    return true;
}

// Seven text controls of the first property page, each found by its own name.
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage1(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogParamPage1 = d;
    BindControl(d, "CurrentSpeed", SGUI_CONTROL_TEXT, m_pCurrentSpeed);
    BindControl(d, "ShipMaxSpeed", SGUI_CONTROL_TEXT, m_pShipMaxSpeed);
    BindControl(d, "ColumnMaxSpeed", SGUI_CONTROL_TEXT, m_pColumnMaxSpeed);
    BindControl(d, "Damage", SGUI_CONTROL_TEXT, m_pDamage);
    BindControl(d, "Fire", SGUI_CONTROL_TEXT, m_pFire);
    BindControl(d, "Flooding", SGUI_CONTROL_TEXT, m_pFlooding);
    BindControl(d, "Heel", SGUI_CONTROL_TEXT, m_pHeel);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage2(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogParamPage2 = d;
    // The seven group names give both the index into m_pGunsCount and m_pGunsName and the middle
    // of the control names.
    static const char* const kGroups[7] = {"Right1", "Right2", "Left1", "Left2", "Bow", "Center", "Stern"};
    for (int g = 0; g < 7; ++g) {
        const std::string base = std::string("Guns") + kGroups[g];
        // Example: g = 4 gives base "GunsBow", so slot 4 binds "GunsBowCount" and "GunsBowName".
        BindControl(d, (base + "Count").c_str(), SGUI_CONTROL_TEXT, m_pGunsCount[g]);
        BindControl(d, (base + "Name").c_str(), SGUI_CONTROL_TEXT, m_pGunsName[g]);
    }
    BindControl(d, "Shells", SGUI_CONTROL_TEXT, m_pShells);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogParamPage3(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogParamPage3 = d;
    BindControl(d, "Displacement", SGUI_CONTROL_TEXT, m_pDisplacement);
    // The controls numbered 1 to 3 fill slots 0 to 2 of the armour texts and the crew images.
    BindControl(d, "Armour1", SGUI_CONTROL_TEXT, m_pArmour[0]);
    BindControl(d, "Armour2", SGUI_CONTROL_TEXT, m_pArmour[1]);
    BindControl(d, "Armour3", SGUI_CONTROL_TEXT, m_pArmour[2]);
    BindControl(d, "Crew1", SGUI_CONTROL_IMAGE, m_pCrew[0]);
    BindControl(d, "Crew2", SGUI_CONTROL_IMAGE, m_pCrew[1]);
    BindControl(d, "Crew3", SGUI_CONTROL_IMAGE, m_pCrew[2]);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogTime(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogTime = d;
    // The time speed radio list; InitBattleMap later selects kTimeNormal on it.
    BindControl(d, "TimeSpeedCheck", SGUI_CONTROL_RADIO_LIST, m_pTimeSpeedCheck);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogArtillery(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogArtillery = d;
    BindControl(d, "ArtilleryFireCheck", SGUI_CONTROL_RADIO_LIST, m_pArtilleryFireCheck);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPages(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogIconsPages = d;
    BindControl(d, "IconsCheck", SGUI_CONTROL_RADIO_LIST, m_pIconsCheck);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage1(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogIconsPage[0] = d;
    BindControl(d, "Icons", SGUI_CONTROL_SCROLL_CHECK_LIST, m_pIcons[0]);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage2(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogIconsPage[1] = d;
    BindControl(d, "Icons", SGUI_CONTROL_SCROLL_CHECK_LIST, m_pIcons[1]);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogIconsPage3(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogIconsPage[2] = d;
    BindControl(d, "Icons", SGUI_CONTROL_SCROLL_CHECK_LIST, m_pIcons[2]);
    return true;
}

// The three lamp lists are emptied and refilled on every load, so binding the dialog again does
// not duplicate lamps.
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogShipsStates(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogShipsStates = d;
    m_stdvFloodLamps.clear();
    m_stdvFireLamps.clear();
    m_stdvLeavingLamps.clear();
    for (CDX9KelSGUIBaseControl* c : d->m_vControls) {
        // Only image controls count, which makes the static_cast below valid. Several images may
        // share a name; each lamp's index is its position among the same-named images in the
        // dialog's control order.
        if (!c || c->GetType() != SGUI_CONTROL_IMAGE) continue;
        auto* image = static_cast<CDX9KelSGUIControlImage*>(c);
        if (c->GetName() == "Flood") m_stdvFloodLamps.push_back(image);
        else if (c->GetName() == "Fire") m_stdvFireLamps.push_back(image);
        else if (c->GetName() == "Leaving") m_stdvLeavingLamps.push_back(image);
    }
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogMovement(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogMovement = d;
    // The speed list and rule bar bound here are reset by InitBattleMap to item 4 and position 0.
    BindControl(d, "MovSpeedCheck", SGUI_CONTROL_RADIO_LIST, m_pMovSpeedCheck);
    BindControl(d, "RuleBar", SGUI_CONTROL_SCROLL_BAR_HARD, m_pRuleBar);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogPlayerShipPopUp(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogPlayerPopUp = d;
    BindControl(d, "Name", SGUI_CONTROL_TEXT, m_pPlayerPopUpName);
    BindControl(d, "Damage", SGUI_CONTROL_TEXT, m_pPlayerPopUpDamage);
    BindControl(d, "Speed", SGUI_CONTROL_TEXT, m_pPlayerPopUpSpeed);
    return true;
}

// The enemy popup binds one more text than the player popup: "Accuracy".
bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogEnemyShipPopUp(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogEnemyPopUp = d;
    BindControl(d, "Name", SGUI_CONTROL_TEXT, m_pEnemyPopUpName);
    BindControl(d, "Damage", SGUI_CONTROL_TEXT, m_pEnemyPopUpDamage);
    BindControl(d, "Speed", SGUI_CONTROL_TEXT, m_pEnemyPopUpSpeed);
    BindControl(d, "Accuracy", SGUI_CONTROL_TEXT, m_pEnemyPopUpAccuracy);
    return true;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::LoadDialogMapLog(CDX9KelSGUIDialog* d) {
    if (!d) return false;
    m_pDialogMapLog = d;
    BindControl(d, "Player", SGUI_CONTROL_TEXT, m_pLogPlayer);
    BindControl(d, "Report", SGUI_CONTROL_TEXT, m_pLogReport);
    // The log dialog's close button, bound by kind SGUI_CONTROL_BUTTON.
    BindControl(d, "Close", SGUI_CONTROL_BUTTON, m_pLogClose);
    return true;
}

// Needs m_pBattleMap, which InitGUI sets. Each control is reset only if it was bound; unbound
// controls are skipped silently.
bool CVR3GAMEBattleMapPlayerDirectorHuman::InitBattleMap() {
    if (!m_pBattleMap) return false;
    if (m_pMovSpeedCheck) m_pMovSpeedCheck->SetSelected(4);
    if (m_pRuleBar) m_pRuleBar->SetPosition(0);
    if (m_pTimeSpeedCheck) m_pTimeSpeedCheck->SetSelected(kTimeNormal);
    m_iLastTimeSpeedItem = kTimeNormal;
    // The log dialog starts hidden, and its shown time is cleared with the lost and leave flags.
    if (m_pDialogMapLog) SetScreenDialogVisible(m_pDialogMapLog, false);
    m_dwLogShownAt = 0;
    m_bPlayerLost = false;
    m_bLeaveBattle = false;
    // The map's time factor is set to 1.0 together with the kTimeNormal selection above.
    m_pBattleMap->SetTimeSpeed(1.0f);
    // Icons are built before the 3D GUI is placed in the scene tree. A failure at either step
    // returns false, with the resets above already done.
    if (!CreateShipsIcons()) {
        g_Log.Write(LOG_ERROR,
                    "CVR3GAMEBattleMapPlayerDirectorHuman::InitBattleMap() : CreateSGUIPlayerShipsIcons() failed\n");
        return false;
    }
    if (!Set3DGUIInMapSceneTree()) {
        g_Log.Write(LOG_ERROR,
                    "CVR3GAMEBattleMapPlayerDirectorHuman::InitBattleMap() : Set3DGUIInMapSceneTree() failed\n");
        return false;
    }
    // Runs only after both steps above have succeeded.
    SelectFirstShip();
    UpdateEnemyMarkers();
    // The screen as it stands now is the HUD's own; a later showing of it is
    // a return to the battle.
    m_uScreenActivations = m_pMapScreen ? m_pMapScreen->GetActivations() : 0;
    return true;
}

namespace {

// An icon button that an earlier battle left in the page dialog for a ship
// of this name and icon texture, and that this battle has not taken yet.
CDX9KelSGUIControlButtonCheck* FindLeftIcon(const CDX9KelSGUIDialog* dialog, const std::string& name,
                                            const std::string& texture,
                                            const std::vector<CDX9KelSGUIControlButtonCheck*>& taken) {
    // If the path cannot be split, no old icon is reused and the caller builds a new one.
    std::string folder, file;
    if (!g_Utils.SplitExeFolderPathString(texture.c_str(), folder, file)) return nullptr;
    for (CDX9KelSGUIBaseControl* c : dialog->m_vControls) {
        auto* icon = dynamic_cast<CDX9KelSGUIControlButtonCheck*>(c);
        // A candidate must be a check button with this exact name whose image has a texture.
        if (!icon || icon->m_strName != name || !icon->m_pImage || !icon->m_pImage->m_pTexture) continue;
        // Icons already taken are skipped, so two ships with the same name and texture get two
        // different icons instead of sharing one.
        if (std::find(taken.begin(), taken.end(), icon) != taken.end()) continue;
        const CDX9KelGraphicResourceTexture* t = icon->m_pImage->m_pTexture;
        // Both the file name and the folder must match the stored texture's fields.
        if (t->m_strFileName == file && t->m_strFolder == folder) return icon;
    }
    return nullptr;
}

} // namespace

// First tries to add the icon as it is. A list with an item width and height above 0 gets one more
// try after the icon is resized to that size. Otherwise the failure is logged and false makes
// CreateShipsIcons stop.
bool CVR3GAMEBattleMapPlayerDirectorHuman::AddIcon(CDX9KelSGUIControlScrollCheckList* list,
                                                   CDX9KelSGUIControlButtonCheck* icon, const std::string& ship) {
    if (list->AddItem(icon)) return true;
    // A ship of another icon size than the list's first: it takes the
    // list's size, so that icon i stays the icon of ship i.
    if (list->m_iItemWidth > 0 && list->m_iItemHeight > 0 &&
        icon->Resize(list->m_iItemWidth, list->m_iItemHeight) && list->AddItem(icon))
        return true;
    g_Log.Write(LOG_ERROR, "%s%s%s",
                "CVR3GAMEBattleMapPlayerDirectorHuman::AddIcon() : icon not added to its list for ship : ",
                ship.c_str(), "\n");
    return false;
}

bool CVR3GAMEBattleMapPlayerDirectorHuman::CreateShipsIcons() {
    // Without a player or without the first icon list, nothing is cleared or built.
    if (!m_pPlayer || !m_pIcons[0]) return false;
    for (CDX9KelSGUIControlScrollCheckList* list : m_pIcons)
        if (list) list->Clear();
    // All lists and the ship-to-icon map are emptied, so a failure part way leaves only the icons
    // built so far.
    m_stdmIcons.clear();
    // Fonts come from the scene's screen manager. With no scene or no such manager, every font
    // lookup fails, so the first ship aborts the build.
    const CVR3CIIScreenManager* screens =
        m_pScene ? dynamic_cast<CVR3CIIScreenManager*>(m_pScene->GetManager(KEL_SCENE_SCREEN_MANAGER)) : nullptr;
    // Icons an earlier battle made are used again: the page dialogs keep
    // their controls from battle to battle, and a new set each battle would
    // pile up in them.
    std::vector<CDX9KelSGUIControlButtonCheck*> taken;
    int page = 0;
    for (CVR3GAMEBattleMapShipsColumn* column : m_pPlayer->m_stdvColumns) {
        // One column per page; columns past kPages get no icons.
        if (page >= kPages) break;
        // The page is taken before the null check, so a null column leaves its page empty.
        // Example: columns A, null, B put A on page 0, nothing on page 1 and B on page 2.
        const int p = page++;
        if (!column) continue;
        CDX9KelSGUIDialog* dialog = m_pDialogIconsPage[p];
        CDX9KelSGUIControlScrollCheckList* list = m_pIcons[p];
        // A page that is in use but lacks its list or dialog fails the whole build.
        if (!list || !dialog) {
            g_Log.Write(LOG_ERROR, "CVR3GAMEBattleMapPlayerDirectorHuman::CreateShipsIcons() : not correct loading "
                                   "ships icons dialogs\n");
            return false;
        }
        for (CVR3GAMEBattleMapShip* ship : column->m_stdvBattleShips) {
            // A null ship or a ship with no info returns false without a log entry.
            const CVR3GAMEInformationShip* info = ship ? ship->m_pInfoShip : nullptr;
            if (!info) return false;
            const CVR3CIIScreenFont* font = screens ? screens->GetFont(info->IconFont.c_str()) : nullptr;
            if (!font) {
                g_Log.Write(LOG_ERROR, "%s%s%s",
                            "CVR3GAMEBattleMapPlayerDirectorHuman::CreateShipsIcons() : not found font for info ship : ",
                            info->m_strName.c_str(), "\n");
                return false;
            }
            SGUITextureDesc texture;
            // The texture path is the folder prefix plus the info's icon texture name.
            texture.strFile = kTexturesFolder + info->IconTexture;
            const CVR3GAMEInformationIconRect& b = info->IconBorders;
            // Control names are single words: blanks of the ship's name become '_'.
            std::string iconName = "Icon_" + ship->m_strName;
            // Example: a ship named "Big Ship" gets the control name "Icon_Big_Ship".
            std::replace(iconName.begin(), iconName.end(), ' ', '_');
            CDX9KelSGUIControlButtonCheck* icon = FindLeftIcon(dialog, iconName, texture.strFile, taken);
            if (icon) {
                // A reused icon takes the size of this ship's icon borders and has its caption
                // reset to the ship's name.
                icon->Resize(b.right - b.left, b.bottom - b.top);
                if (icon->m_pText) icon->m_pText->SetText(ship->m_strName.c_str());
            } else {
                const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                // Each component of the text position is multiplied by 100, so 0.25 becomes 25.
                const float textRect[4] = {info->TextRelativePosition.x * 100.0f, info->TextRelativePosition.y * 100.0f,
                                           info->TextRelativePosition.z * 100.0f, info->TextRelativePosition.w * 100.0f};
                // The text colour is the font's colour unless the info lists text colours, in
                // which case the first of them is used.
                const float* textColor = font->color;
                float firstColor[4];
                if (!info->TextColors.empty()) {
                    const CVR3GAMEInformationFloat4& c = info->TextColors.front();
                    firstColor[0] = c.x;
                    firstColor[1] = c.y;
                    firstColor[2] = c.z;
                    firstColor[3] = c.w;
                    textColor = firstColor;
                }
                // m_pScene is known to be non-null here, because a font was found only through the
                // scene's manager.
                icon = dialog->AddCheckButton(m_pScene->GetDevice(), iconName.c_str(), false, font->iFont,
                                              font->iFormat, ship->m_strName.c_str(), texture, b.left, b.top, b.right,
                                              b.bottom, white, textRect, textColor);
            }
            if (!icon) {
                g_Log.Write(LOG_ERROR, "%s%s%s",
                            "CVR3GAMEBattleMapPlayerDirectorHuman::CreateShipsIcons() : not create icon for ship : ",
                            info->m_strName.c_str(), "\n");
                return false;
            }
            // The icon is marked as taken before it is added to the list, so later ships in this
            // build cannot reuse it.
            taken.push_back(icon);
            // Per-state rectangles and colours are set only when the info has both lists; the
            // vectors are passed by pointer for SetStates to read.
            if (!info->TextCoordinates.empty() && !info->TextColors.empty()) {
                std::vector<SGUIStateRect> rects, colours;
                for (const CVR3GAMEInformationFloat4& r : info->TextCoordinates) rects.push_back({{r.x, r.y, r.z, r.w}});
                for (const CVR3GAMEInformationFloat4& c : info->TextColors) colours.push_back({{c.x, c.y, c.z, c.w}});
                icon->SetStates(&rects, &colours);
            }
            icon->ResetState();
            // A failed add aborts the build, and this ship does not enter m_stdmIcons.
            if (!AddIcon(list, icon, ship->m_strName)) return false;
            // The icon is keyed by ship pointer, and each ship in a column is added to the list in
            // order.
            m_stdmIcons[ship] = icon;
        }
    }
    return true;
}

} // namespace SeaBattle

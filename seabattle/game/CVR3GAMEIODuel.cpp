// Duel files ("duelxml"): the duel's names and screens, its battle map and
// artillery lists, and per player the money and the ship types on offer.
// Every element of the root is required; a missing one fails the duel.
#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/ui/gui3d/CVR3GUI3DManager.h"
#include "engine3/ui/sound/CVR3SOUNDManager.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/game/FileValues.h"

using namespace Vorna3D;

namespace SeaBattle {

namespace {

// A required text element of the root, localised.
bool ReadRequired(const TiXmlElement* root, const char* name, std::string& out) {
    // Returns ReadXMLString's result, so each || chain in LoadDuelDataFromXML stops at the first
    // read that fails.
    return ReadXMLString(root->FirstChildElement(name), true, out);
}

} // namespace

bool CVR3GAMEIO::LoadDuelFromFile(const char* fileName) {
    if (!m_pBattleMap || !m_pDuel || !fileName || !*fileName) return false;
    // A duel and a scenario never run together: the scenario stops here, so
    // that nothing of the duel is taken for the scenario's (its results, its
    // saves, its harbour).
    if (m_pScenario) m_pScenario->Clear();
    // A binary-form duel records its file name and returns true without reading or clearing the
    // duel.
    const EVR3GAMEFileForm form = GetFileForm(VR3_KIND_DUEL, fileName);
    if (form == VR3_FORM_BINARY) {
        m_pDuel->m_strFileName = fileName;
        return true;
    }
    if (form != VR3_FORM_TEXT) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelFromFile() : file expansion parser not defined\n");
        return false;
    }
    TiXmlDocument doc;
    // Any result other than READ_DOCUMENT counts as failure, and the duel is left untouched.
    if (ReadKindFile(VR3_KIND_DUEL, FOLDER_DUEL, fileName, "CVR3GAMEIO::LoadDuelFromFile()", doc) != READ_DOCUMENT)
        return false;
    // Cleared before loading, so the artillery lists and the players' ship types do not append to
    // the previous duel's.
    m_pDuel->Clear();
    if (!LoadDuelDataFromXML(doc)) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelFromFile() : LoadDuelDataFromXML() failed for file : %s\n",
                    CDX9KelUtils::CutPath(MakePath(FOLDER_DUEL, fileName)).c_str());
        // A duel that failed half way is not kept.
        m_pDuel->Clear();
        return false;
    }
    // The file name is set only after a complete load.
    m_pDuel->m_strFileName = fileName;
    return true;
}

bool CVR3GAMEIO::LoadDuelDataFromXML(const TiXmlDocument& doc) {
    if (!m_pDuel) return false;
    // Clears the game world before reading, even if the root then proves missing.
    ClearGameWorld();
    const TiXmlElement* root = doc.RootElement();
    if (!root) return false;
    CVR3GAMEDuel& duel = *m_pDuel;
    duel.m_pScene = m_pScene;
    // Read only to require the element; the number itself comes from ReadCheckedInt below.
    std::string shipsTypesCount;
    if (!ReadRequired(root, "DuelName", duel.m_strDuelName) ||
        !ReadRequired(root, "DuelHumanName", duel.m_strHumanName) ||
        !ReadRequired(root, "DuelComputerName", duel.m_strComputerName) ||
        !ReadRequired(root, "ScreenLoad", duel.m_strScreenLoad) ||
        !ReadRequired(root, "ScreenDuel", duel.m_strScreenDuel) ||
        !ReadRequired(root, "ScreenDuelEnd", duel.m_strScreenDuelEnd) ||
        !ReadRequired(root, "ScreenBattle", duel.m_strScreenBattle))
        return false;
    // The screen is looked up right after ScreenBattle is read, so an unknown name fails before
    // the remaining elements are read.
    Vorna3D::CVR3CIIScreen* battleScreen = duel.FindScreen(duel.m_strScreenBattle);
    if (!battleScreen) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : not found BattleMap screen :%s\n",
                    CDX9KelUtils::CutPath(duel.m_strScreenBattle).c_str());
        return false;
    }
    // A null battle map just skips the assignment. CreateBattleMapPlayerDirectorHuman later passes
    // this screen to SetMapScreen.
    if (m_pBattleMap) m_pBattleMap->m_pBattleScreen = battleScreen;
    if (!ReadRequired(root, "ScreenBattleEnd", duel.m_strScreenBattleEnd) ||
        !ReadRequired(root, "BattleMap", duel.m_strBattleMap) ||
        !ReadRequired(root, "ShipsTypesCount", shipsTypesCount) || !ReadRequired(root, "Money", duel.m_strMoney))
        return false;
    duel.m_iShipsTypesCount =
        ReadCheckedInt(root->FirstChildElement("ShipsTypesCount"), "CVR3GAMEIO::LoadDuelDataFromXML()", "ShipsTypesCount");
    // The count of ship levels the end of the battle counts per side: out of
    // the range that count is kept in, the battle would be fought and end
    // without results, so the duel is refused now.
    constexpr int kMaxLevels = static_cast<int>(CVR3GAMEBattleMapPlayerDirector::kMaxShipLevels);
    // Zero, negative values and values above kMaxShipLevels are refused. For example, a count of 0
    // fails here, while 1 passes.
    if (duel.m_iShipsTypesCount < 1 || duel.m_iShipsTypesCount > kMaxLevels) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : ShipsTypesCount out of 1..%d : %d\n", kMaxLevels,
                    duel.m_iShipsTypesCount);
        return false;
    }

    const TiXmlElement* lists = root->FirstChildElement("ArtilleryLists");
    if (!lists) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : not found xml node ''ArtilleryLists''\n");
        return false;
    }
    // An entry without an element still pushes an empty name, so the vector holds one slot per
    // entry.
    for (const VR3ListEntry& e : VR3ListEntries(lists)) {
        std::string name;
        if (e.element) ReadXMLString(e.element, false, name);
        duel.m_stdvArtilleryLists.push_back(name);
    }
    const TiXmlElement* players = root->FirstChildElement("Players");
    if (!players) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : not found xml node ''Players''\n");
        return false;
    }
    // One failed player aborts the whole duel, and LoadDuelFromFile then clears it.
    for (const VR3ListEntry& e : VR3ListEntries(players)) {
        if (!LoadDuelPlayerDataFromXML(e.element)) {
            g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : LoadDuelPlayerDataFromXML() failed\n");
            return false;
        }
    }
    // Prepare runs only after every player and its ship types are loaded.
    if (!duel.Prepare()) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelDataFromXML() : m_pDuel->Prepare() failed\n");
        return false;
    }
    return true;
}

bool CVR3GAMEIO::LoadDuelPlayerDataFromXML(const TiXmlElement* pPlayer) {
    if (!pPlayer || !m_pDuel) return false;
    std::string name, screen, money;
    // PlayerName is localised, while Screen and Money are read as written.
    if (!ReadXMLString(pPlayer->FirstChildElement("PlayerName"), true, name)) return false;
    if (!ReadXMLString(pPlayer->FirstChildElement("Screen"), false, screen)) return false;
    // The Money text is read only to require the element; its number is read again with
    // ReadCheckedInt below.
    if (!ReadXMLString(pPlayer->FirstChildElement("Money"), false, money)) return false;
    CVR3GAMEDuelPlayerDirector* director = nullptr;
    // The director is created only when CreatePlayer succeeds. Either failure is logged as a
    // CreatePlayer failure.
    if (m_pDuel->CreatePlayer(name.c_str())) director = m_pDuel->CreateDirector(name.c_str(), m_pScene);
    if (!director) {
        g_Log.Write(3, "CVR3GAMEIO::LoadDuelPlayerDataFromXML() : m_pDuel->CreatePlayer() failed\n");
        return false;
    }
    director->m_strScreen = screen;
    // Negative sums are no money at all.
    const int value = ReadCheckedInt(pPlayer->FirstChildElement("Money"), "CVR3GAMEIO::LoadDuelPlayerDataFromXML()", "Money");
    // For example, -50 gives 0 and 1200 gives 1200.
    director->m_dwStartMoney = value > 0 ? static_cast<uint32_t>(value) : 0;
    // Current money starts equal to the start money.
    director->m_dwMoney = director->m_dwStartMoney;
    for (const VR3ListEntry& e : VR3ListEntries(pPlayer->FirstChildElement("ShipsTypes"))) {
        // A failed ship type is logged at level 2 and skipped, and the player still loads.
        if (!CreateDuelPayerDirectorShipTypeFromXML(e.element, director))
            g_Log.Write(2, "CVR3GAMEIO::LoadDuelPlayerDataFromXML() : CreateDuelPayerDirectorShipTypeFromXML() failed\n");
    }
    return true;
}

bool CVR3GAMEIO::CreateDuelPayerDirectorShipTypeFromXML(const TiXmlElement* pType,
                                                       CVR3GAMEDuelPlayerDirector* pDirector) {
    if (!pType || !pDirector) return false;
    const TiXmlElement* info = pType->FirstChildElement("InfoObjectFile");
    std::string infoFile;
    if (!ReadXMLString(info, false, infoFile)) {
        g_Log.Write(3, "CVR3GAMEIO::CreateDuelPayerDirectorShipTypeFromXML() : not found 'InfoFile' attribute\n");
        return false;
    }
    // Created before any ship type is allocated, so a failure here leaves nothing to free.
    CVR3GAMEInformationShip* record = CreateInformationShip(infoFile.c_str());
    if (!record) {
        g_Log.Write(3, "CVR3GAMEIO::CreateDuelPayerDirectorShipTypeFromXML() : CreateInformationShip() failed\n");
        return false;
    }
    auto* type = new CVR3GAMEDuelShipType();
    type->m_pInfo = record;
    // The info file keeps its own slot, and the loop fills slots 1 to 5 by position in kFollowing.
    type->m_strFiles[CVR3GAMEDuelShipType::FILE_INFO] = infoFile;
    static constexpr const char* kFollowing[] = {"SceneObjectFile", "MovementObjectFile", "AnimatedObjectFile",
                                                 "BattleObjectFile", "ArtilleryObjectFile"};
    // Each file element follows the one before it.
    const TiXmlElement* last = info;
    // Each name is searched among the siblings after the last one found. With SceneObjectFile and
    // AnimatedObjectFile present but MovementObjectFile absent, AnimatedObjectFile is still found
    // after SceneObjectFile. An element placed before SceneObjectFile is never found, and its slot
    // stays empty.
    for (int i = 0; i < 5; ++i) {
        const TiXmlElement* e = last ? last->NextSiblingElement(kFollowing[i]) : nullptr;
        if (e) {
            ReadXMLString(e, false, type->m_strFiles[i + 1]);
            last = e;
        }
    }
    // The type is stored on the director even when some of its file slots stayed empty.
    pDirector->m_stdvShipTypes.push_back(type);
    return true;
}

} // namespace SeaBattle

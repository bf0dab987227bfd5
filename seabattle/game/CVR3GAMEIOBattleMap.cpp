// Battle map files: the battlefield's base map and environment, its
// borders, time limit and scenery, the players with their start positions
// and ships, and the directors that drive them.
#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/SafeXml.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEComputerPlayerBehaviourOne.h"
#include "seabattle/game/CVR3GAMEIO.h"

#include <new>

using namespace Vorna3D;

namespace SeaBattle {

namespace {

// A column battle distance from a map file is taken from this on.
constexpr float kMinColumnBattleDistance = 6.0f;

// The four border vectors, in the order the file must give them.
struct BorderSlot {
    const char* element;
    D3DXVECTOR3 CVR3GAMEBattleMap::*field;
};
// Pointer to a member of CVR3GAMEBattleMap, so one loop in LoadBattleMapFromXML writes all four
// border fields through map->*field.
constexpr BorderSlot kBorders[4] = {
    {"MinBattleBorders", &CVR3GAMEBattleMap::m_vMinBattleBorders},
    {"MaxBattleBorders", &CVR3GAMEBattleMap::m_vMaxBattleBorders},
    {"MinActiveBorders", &CVR3GAMEBattleMap::m_vMinActiveBorders},
    {"MaxActiveBorders", &CVR3GAMEBattleMap::m_vMaxActiveBorders},
};

// The map's four borders must already be read when this runs; in LoadBattleMapFromXML the players
// are built only after the border loop has filled them.
void CopyBorders(const CVR3GAMEBattleMap* map, CVR3GAMEBattleMapPlayer* player) {
    player->m_vMinActiveBorders = map->m_vMinActiveBorders;
    player->m_vMaxActiveBorders = map->m_vMaxActiveBorders;
    player->m_vMinBattleBorders = map->m_vMinBattleBorders;
    player->m_vMaxBattleBorders = map->m_vMaxBattleBorders;
}

// Appends one matrix per list entry and skips entries without an element. Nothing is cleared
// first, so a reload must empty m_stdvLeadersPositions beforehand, as LoadBattleMapPlayerFromXML
// does.
void ReadLeadersPositions(const TiXmlElement* player, CVR3GAMEBattleMapPlayer* target) {
    const TiXmlElement* list = player->FirstChildElement("LeadersPositions");
    for (const VR3ListEntry& e : VR3ListEntries(list))
        if (e.element) target->m_stdvLeadersPositions.push_back(ReadXMLMatrix(e.element));
}

// The column battle distance of a director's "Behaviour" element, when it
// has one of at least kMinColumnBattleDistance and the director a behaviour.
void ApplyBattleDistance(const TiXmlElement* director, CVR3GAMEComputerPlayerBaseBehaviour* behaviour) {
    const TiXmlElement* e = director->FirstChildElement("Behaviour");
    // Without a Behaviour element or a created behaviour, the behaviour's own distance stays as it
    // is.
    if (!e || !behaviour) return;
    const float distance = ReadXMLColumnBattleDistance(e);
    // A read of 4.5 is ignored and leaves the current value, while 6.0 or 12.0 replaces it.
    if (distance >= kMinColumnBattleDistance) behaviour->m_fColumnBattleDistance = distance;
}

// Each name under EnemysPlayers is passed to the map's SetPlayerDirectorEnemy for director d.
// Entries without an element are skipped.
void ReadEnemies(const TiXmlElement* director, CVR3GAMEBattleMap* map, CVR3GAMEBattleMapPlayerDirector* d) {
    for (const VR3ListEntry& e : VR3ListEntries(director->FirstChildElement("EnemysPlayers"))) {
        if (!e.element) continue;
        std::string name;
        ReadXMLString(e.element, true, name);
        map->SetPlayerDirectorEnemy(d, &name);
    }
}

} // namespace

// Fails on a missing map or an empty file name. A binary-form file returns true without being
// read; only the text form is parsed.
bool CVR3GAMEIO::LoadBattleMapFromFile(const char* fileName, bool playersExist, const char* imposedEnvironment) {
    if (!m_pBattleMap || !fileName || !*fileName)
        return false;
    // Cleared before the form check, so an unknown form or an unreadable file still leaves the map
    // empty.
    m_pBattleMap->ClearMap();
    switch (GetFileForm(VR3_KIND_BATTLE_MAP, fileName)) {
    case VR3_FORM_TEXT:
        break;
    case VR3_FORM_BINARY:
        return true;
    default:
        g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromFile() : file expansion parser not defined\n");
        return false;
    }
    const std::string path = MakePath(FOLDER_BATTLE_MAPS, fileName);
    TiXmlDocument doc;
    if (!LoadXmlFile(path, doc)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadBattleMapFromFile() : xml file not read : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    // The parsed document is handed on. This returns false only when its root is missing or one of
    // the required parts fails.
    return LoadBattleMapFromXML(doc, playersExist, imposedEnvironment);
}

// Steps run in a fixed order: base map, scene activation, required borders, optional time limit,
// static objects, players, then directors. Borders come before players because each player copies
// them, and players come before directors, which refer to players by name.
bool CVR3GAMEIO::LoadBattleMapFromXML(const TiXmlDocument& doc, bool playersExist, const char* imposedEnvironment) {
    CVR3GAMEBattleMap* map = m_pBattleMap;
    const TiXmlElement* root = doc.FirstChildElement("BattleMap");
    if (!map || !root)
        return false;
    const TiXmlElement* base = root->FirstChildElement("BaseMap");
    if (!base) {
        g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : not found BaseMap node\n");
        return false;
    }
    // Fills m_BaseMap, whose m_iSceneTreeIndex is later the tree every static object is inserted
    // into.
    if (!LoadBaseMapFromXML(&map->m_BaseMap, base, imposedEnvironment))
        return false;
    // Runs once the base map is loaded and before any static object is placed in its scene tree.
    map->ActivateMapScene();

    // All four borders are required. A missing one returns false even though the base map is
    // already loaded and activated.
    for (const BorderSlot& b : kBorders) {
        const TiXmlElement* e = root->FirstChildElement(b.element);
        if (!e) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadBattleMapFromXML() : not found '", b.element, "' node\n");
            return false;
        }
        map->*(b.field) = ReadXMLAttributeVector3(e);
    }
    // TimeLimit is optional; when it is absent, m_iTimeLimit is left as it stands.
    if (const TiXmlElement* e = root->FirstChildElement("TimeLimit"))
        map->m_iTimeLimit = ReadXMLInt(e);

    // An entry lacking SceneObjectWorld or SceneObjectFile aborts the whole load with false. An
    // object that fails to be created or inserted only skips that entry.
    for (const VR3ListEntry& entry : VR3ListEntries(root->FirstChildElement("StaticObjects"))) {
        const TiXmlElement* world = entry.element ? entry.element->FirstChildElement("SceneObjectWorld") : nullptr;
        const TiXmlElement* file = entry.element ? entry.element->FirstChildElement("SceneObjectFile") : nullptr;
        if (!world || !file)
            return false;
        std::string name;
        ReadXMLString(file, true, name);
        CDX9KelSceneObject* object = CreateSceneObjectFromFile(name.c_str());
        if (!object) {
            g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : CreateSceneObjectFromFile() failed\n");
            continue;
        }
        const D3DXMATRIX m = ReadXMLMatrix(world);
        // A null m_pScene counts as a failed insert.
        if (!m_pScene || !m_pScene->AddSceneObjectInTree(map->m_BaseMap.m_iSceneTreeIndex, object)) {
            g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : AddSceneObjectInTree() failed\n");
            // No tree holds it: given back at once rather than lost.
            DeleteSceneObject(object);
            continue;
        }
        // The transform is set only after the object sits in the tree.
        object->SetTransform(&m);
    }

    // With playersExist, each entry updates the player of the same name already on the map.
    // Otherwise each entry builds a new player with its ships.
    for (const VR3ListEntry& entry : VR3ListEntries(root->FirstChildElement("Players"))) {
        if (playersExist) {
            LoadBattleMapPlayerFromXML(entry.element);
            continue;
        }
        CVR3GAMEBattleMapPlayer* player = CreateBattleMapPlayerFromXML(entry.element);
        // AddPlayer is also called with null when creation failed. On refusal, the code frees the
        // player here itself.
        if (!map->AddPlayer(player)) {
            g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : m_pBattleMap->AddPlayer() failed\n");
            if (player) {
                // Each ship goes through DeleteBattleShip and its slot is nulled before the player
                // itself is deleted.
                for (CVR3GAMEBattleMapShip*& s : player->m_stdvShips) {
                    DeleteBattleShip(s);
                    s = nullptr;
                }
                delete player;
            }
        }
    }

    // Element names other than Computer/computer and Human/human are ignored. A failed director is
    // only logged, and the load still returns true.
    for (const VR3ListEntry& entry : VR3ListEntries(root->FirstChildElement("Directors"))) {
        if (!entry.element)
            continue;
        const std::string kind = entry.element->Value();
        if (kind == "Computer" || kind == "computer") {
            if (!CreateBattleMapPlayerDirectorComputer(entry.element))
                g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : CreateBattleMapPlayerDirectorComputer() failed\n");
        } else if (kind == "Human" || kind == "human") {
            if (!CreateBattleMapPlayerDirectorHuman(entry.element))
                g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : CreateBattleMapPlayerDirectorHuman() failed\n");
        }
    }
    return true;
}

// Returns null when the element or the map is missing, when allocation fails, or when PlayerName
// or RunawayPosition is absent. A half-built player is deleted before null is returned.
CVR3GAMEBattleMapPlayer* CVR3GAMEIO::CreateBattleMapPlayerFromXML(const TiXmlElement* pElement) {
    if (!pElement || !m_pBattleMap)
        return nullptr;
    // With nothrow, a failed allocation yields null instead of throwing.
    auto* player = new (std::nothrow) CVR3GAMEBattleMapPlayer;
    if (!player) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerFromXML() : pBattleMapPlayer = new CVR3GAMEBattleMapPlayer failed\n");
        return nullptr;
    }
    const TiXmlElement* name = pElement->FirstChildElement("PlayerName");
    const TiXmlElement* runaway = pElement->FirstChildElement("RunawayPosition");
    if (!name || !runaway) {
        delete player;
        return nullptr;
    }
    ReadXMLString(name, true, player->m_strPlayerName);
    player->m_vRunawayPosition = ReadXMLAttributeVector3(runaway);
    CopyBorders(m_pBattleMap, player);
    ReadLeadersPositions(pElement, player);
    // The result of CreateBattleShipForPlayerFromXML is not checked, so a failed ship does not
    // fail the player.
    for (const VR3ListEntry& e : VR3ListEntries(pElement->FirstChildElement("Ships")))
        if (e.element)
            CreateBattleShipForPlayerFromXML(e.element, player);
    return player;
}

// Refreshes an existing player found by name: runaway position, borders and leader positions. Its
// ships are left untouched. A missing RunawayPosition returns with the player unchanged.
void CVR3GAMEIO::LoadBattleMapPlayerFromXML(const TiXmlElement* pElement) {
    const TiXmlElement* nameElement = pElement ? pElement->FirstChildElement("PlayerName") : nullptr;
    if (!nameElement || !m_pBattleMap)
        return;
    std::string name;
    ReadXMLString(nameElement, true, name);
    CVR3GAMEBattleMapPlayer* player = m_pBattleMap->GetPlayer(&name);
    if (!player) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadBattleMapPlayerFromXML() : m_pBattleMap->GetPlayer() for '",
                    name.c_str(), "'failed\n");
        return;
    }
    const TiXmlElement* runaway = pElement->FirstChildElement("RunawayPosition");
    if (!runaway)
        return;
    player->m_vRunawayPosition = ReadXMLAttributeVector3(runaway);
    CopyBorders(m_pBattleMap, player);
    // Cleared because ReadLeadersPositions only appends.
    player->m_stdvLeadersPositions.clear();
    ReadLeadersPositions(pElement, player);
}

// A failed CreateBehaviour is only logged, and ApplyBattleDistance then does nothing if the
// behaviour is null. A missing name, a failed creation or cast, SetMapScreen failing or a missing
// BattleMapGUI returns false.
bool CVR3GAMEIO::CreateBattleMapPlayerDirectorHuman(const TiXmlElement* pElement) {
    const TiXmlElement* nameElement = pElement ? pElement->FirstChildElement("PlayerName") : nullptr;
    if (!nameElement || !m_pBattleMap)
        return false;
    std::string name;
    ReadXMLString(nameElement, true, name);
    // The cast yields null if the created director is not a human director, and that is reported
    // the same way as a failed creation.
    auto* human = dynamic_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(m_pBattleMap->CreateHuman(&name));
    if (!human) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorHuman() : m_pBattleMap->CreateHuman() failed\n");
        return false;
    }
    if (!human->CreateBehaviour())
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorHuman() : CreateBehaviour() failed \n");
    ApplyBattleDistance(pElement, human->m_pCurrentBehaviour);
    ReadEnemies(pElement, m_pBattleMap, human);
    // m_pBattleScreen is the screen that duel loading assigns from ScreenBattle.
    if (!human->SetMapScreen(m_pBattleMap->m_pBattleScreen)) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorHuman() : pPlayerHuman->SetMapScreen() failed\n");
        return false;
    }
    const TiXmlElement* gui = pElement->FirstChildElement("BattleMapGUI");
    if (!gui) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorHumanFromScenarioXML() : 'BattleMapGUI' not found \n");
        return false;
    }
    std::string file;
    ReadXMLString(gui, true, file);
    // The GUI file is resolved against the executable's folder, and InitGUI's result becomes the
    // method's result.
    return human->InitGUI(m_pBattleMap, g_Utils.GetExeFolderPathString(file.c_str()));
}

bool CVR3GAMEIO::CreateBattleMapPlayerDirectorComputer(const TiXmlElement* pElement) {
    const TiXmlElement* nameElement = pElement ? pElement->FirstChildElement("PlayerName") : nullptr;
    if (!nameElement || !m_pBattleMap)
        return false;
    std::string name;
    ReadXMLString(nameElement, true, name);
    auto* computer = dynamic_cast<CVR3GAMEBattleMapPlayerDirectorComputer*>(m_pBattleMap->CreateComputer(&name));
    if (!computer) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorComputer() : m_pBattleMap->CreateComputer() failed\n");
        return false;
    }
    // Unlike the human director, a computer director requires a Behaviour element, whose integer
    // selects the behaviour kind.
    const TiXmlElement* behaviour = pElement->FirstChildElement("Behaviour");
    if (!behaviour) {
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerDirectorComputer() : not found Behaviour node\n");
        return false;
    }
    const int type = ReadXMLInt(behaviour);
    // Only kKindOne triggers CreateBehaviour here; any other value creates no behaviour in this
    // method.
    if (type == CVR3GAMEComputerPlayerBehaviourOne::kKindOne && !computer->CreateBehaviour())
        g_Log.Write(3, "%s%d%s", "CVR3GAMEIO::CreateBattleMapPlayerDirectorComputer() : CreateBehaviour() failed for type : ",
                    type, "\n");
    ApplyBattleDistance(pElement, computer->m_pBehaviour);
    ReadEnemies(pElement, m_pBattleMap, computer);
    // Returns true even when behaviour creation failed, once the director exists.
    return true;
}

} // namespace SeaBattle

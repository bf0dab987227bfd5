// Scenario files (the common part read for every start and load, and the
// begin part that hands out the starting ships), harbour map files, and the
// hand-over of the sides' ships from the harbour to the battle and back.
#include <tinyxml.h>

#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelScene.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/SafeXml.h"
#include "engine3/core/XMLReaders.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include <algorithm>
#include <map>
#include <memory>

#include "engine3/core/scene/CDXSceneTree.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sound/CVR3SOUNDManager.h"
#include "engine3/ui/gui3d/CVR3GUI3DManager.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/CDX9KelPhysicalObjectShip.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEAnimatedShip.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleMapShipsColumn.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/battle/CVR3GAMEMovementShip.h"
#include "seabattle/game/CVR3GAMEBaseMap.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/game/CVR3GAMEShipType.h"
#include "seabattle/game/FileValues.h"

using namespace Vorna3D;

namespace SeaBattle {

// Builds a temporary "Ship" element whose six children carry the entry's file paths, then passes
// it to CreateBattleShipFromXML. The caller gets either a ship whose setup finished or null: a
// ship that comes back uninitialised is deleted here, and a null result is passed through
// unchanged.
CVR3GAMEBattleMapShip* CVR3GAMEIO::CreateFleetShip(const SVR3GAMEFleetShip& entry) {
    // The entry is the ship element it was read from, so the one ship
    // builder serves it.
    TiXmlElement element("Ship");
    // Pairs each child element name with the entry field holding its path; the children are
    // appended in this order.
    const std::pair<const char*, const std::string*> files[] = {
        {"SceneObjectFile", &entry.SceneObjectFile},         {"MovementObjectFile", &entry.MovementObjectFile},
        {"AnimatedObjectFile", &entry.AnimatedObjectFile},   {"BattleObjectFile", &entry.BattleObjectFile},
        {"ArtilleryObjectFile", &entry.ArtilleryObjectFile}, {"InfoObjectFile", &entry.InfoObjectFile}};
    // TinyXML's InsertEndChild adds a copy of the node, so the stack-local child and text can go
    // out of scope after each pass.
    for (const auto& f : files) {
        TiXmlElement child(f.first);
        child.InsertEndChild(TiXmlText(f.second->c_str()));
        element.InsertEndChild(child);
    }
    // Set by the builder to report whether the ship's setup finished; it is checked only when a
    // ship pointer comes back.
    bool initialised = false;
    CVR3GAMEBattleMapShip* ship = CreateBattleShipFromXML(&element, false, &initialised);
    if (ship && !initialised) {
        DeleteBattleShip(ship);
        return nullptr;
    }
    return ship;
}

// ---- the common part of a scenario file ----

namespace {

// The texts of a list's children (localised), in order.
std::vector<std::string> ReadTextList(const TiXmlElement* list) {
    // Gives one string per list entry, in order. An entry without an element still adds an empty
    // string, so each result keeps the position of its entry.
    std::vector<std::string> out;
    for (const VR3ListEntry& e : VR3ListEntries(list)) {
        std::string text;
        if (e.element) ReadXMLString(e.element, true, text);
        out.push_back(text);
    }
    return out;
}

// A null element gives an empty string. Text is localised by default; file paths elsewhere are
// read with false so they stay as written.
std::string ReadText(const TiXmlElement* e, bool localise = true) {
    std::string text;
    if (e) ReadXMLString(e, localise, text);
    return text;
}

// Gives null for a null scene, and also when the scene's screen manager slot holds something that
// is not a CVR3CIIScreenManager, because of the dynamic_cast.
Vorna3D::CVR3CIIScreenManager* ScreensOf(Vorna3D::CDX9KelScene* scene) {
    return scene ? dynamic_cast<Vorna3D::CVR3CIIScreenManager*>(scene->GetManager(Vorna3D::KEL_SCENE_SCREEN_MANAGER))
                 : nullptr;
}

// The next sibling element of that name after `from`.
const TiXmlElement* NextNamed(const TiXmlElement* from, const char* name) {
    // Only later siblings are searched, so the order of elements in the file matters: a StartMoney
    // placed before PlayerName is not found by NextNamed(PlayerName, "StartMoney").
    return from ? from->NextSiblingElement(name) : nullptr;
}

} // namespace

// Reads the part of a scenario file shared by every start and load. The name must be non-empty,
// and the scene, both maps and the scenario object must all exist. Only the text form is read. The
// file name is recorded only after all of it was read, so BeginScenarioFromScenarioFile opens the
// same file again for the begin part.
bool CVR3GAMEIO::LoadCommonScenarioFromFile(const char* fileName) {
    if (!fileName || !*fileName || !m_pScene || !m_pBattleMap || !m_pHarbourMap || !m_pScenario) return false;
    // A scenario and a duel never run together.
    if (m_pDuel) m_pDuel->Clear();
    const std::string name = fileName;
    switch (GetFileForm(VR3_KIND_SCENARIO, fileName)) {
    case VR3_FORM_TEXT: {
        // Scenario names are resolved inside the scenarios folder.
        const std::string path = MakePath(FOLDER_SCENARIOS, fileName);
        TiXmlDocument doc;
        if (!LoadXmlFile(path, doc)) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadCommonScenarioFromFile() : xml file not read : ",
                        CDX9KelUtils::CutPath(path).c_str(), "\n");
            return false;
        }
        // Reset happens only after the XML parsed, so an unreadable file leaves the previous
        // scenario's data untouched.
        m_pScenario->Reset();
        if (!LoadCommonScenarioDataFromXML(doc)) {
            g_Log.Write(3, "%s%s%s",
                        "CVR3GAMEIO::LoadCommonScenarioFromFile() : LoadCommonScenarioDataFromXML() failed for file : ",
                        CDX9KelUtils::CutPath(path).c_str(), "\n");
            return false;
        }
        break;
    }
    case VR3_FORM_BINARY:
        // No binary scenarios are made: a binary name is refused rather than
        // starting a scenario without steps.
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioFromFile() : binary format not supported\n");
        return false;
    default:
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioFromFile() : file expansion parser not defined\n");
        return false;
    }
    // Recorded last: a failed read never stores the name of the file that failed.
    m_pScenario->m_strFileName = name;
    return true;
}

// Order matters: the maps are cleared first, and the ships go with them, before sounds, 3D GUI
// items and the physics bodies left behind. The battle processing singleton is reset last.
void CVR3GAMEIO::ClearGameWorld() {
    if (m_pHarbourMap) m_pHarbourMap->Clear();
    if (m_pBattleMap) m_pBattleMap->Clear();
    Vorna3D::CVR3SOUNDManager::Get().DeleteAllSources();
    if (m_pScene) {
        if (auto* gui3d = dynamic_cast<Vorna3D::CVR3GUI3DManager*>(m_pScene->GetManager(Vorna3D::KEL_SCENE_GUI3D_MANAGER)))
            gui3d->Clear();
        // The ships went with the maps, and their bodies with them; what is
        // left no game owns.
        if (Vorna3D::CDX9KelPhysicalManager* physics = Vorna3D::GetPhysicalManager(m_pScene)) physics->Clear();
    }
    BattleProcessingState::Get().ClearBattleProcessing(false);
}

// Clears the whole game world before reading, so a failure partway through leaves an empty world
// and a partly filled scenario. Reading order is: the four names, the artillery list, the harbour,
// the battle map, the end screen, then the two money sums. Each of these elements is required; the
// first missing one stops the read.
bool CVR3GAMEIO::LoadCommonScenarioDataFromXML(const TiXmlDocument& doc) {
    const TiXmlElement* root = doc.FirstChildElement("Scenario");
    if (!root || !m_pScenario || !m_pHarbourMap || !m_pBattleMap) return false;
    ClearGameWorld();
    CVR3GAMEScenario& s = *m_pScenario;
    // Four required text elements, read with localisation. Any element read before a missing one
    // has already been written into the scenario.
    const struct {
        const char* element;
        std::string* target;
    } names[] = {{"ScenarioName", &s.ScenarioName},
                 {"HumanPlayerName", &s.HumanPlayerName},
                 {"ComputerPlayerName", &s.ComputerPlayerName},
                 {"ArtilleryList", &s.ArtilleryList}};
    for (const auto& n : names) {
        const TiXmlElement* e = root->FirstChildElement(n.element);
        if (!e) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found ", n.element, " node\n");
            return false;
        }
        *n.target = ReadText(e);
    }
    // The artillery list path just read is loaded at once; if it fails, the harbour and battle
    // parts are never read.
    if (!LoadBattleArtilleryList(s.ArtilleryList.c_str())) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : LoadBattleArtilleryList() failed for : ",
                    CDX9KelUtils::CutPath(s.ArtilleryList).c_str(), "\n");
        return false;
    }
    const TiXmlElement* harbour = root->FirstChildElement("Harbour");
    if (!harbour) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found Harbour node\n");
        return false;
    }
    if (!LoadCommonScenarioHarbourDataFromXML(harbour)) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : LoadCommonScenarioHarbourDataFromXML() failed \n");
        return false;
    }
    const TiXmlElement* battle = root->FirstChildElement("BattleMap");
    if (!battle) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found BattleMap node\n");
        return false;
    }
    if (!LoadCommonScenarioBattleMapDataFromXML(battle)) {
        g_Log.Write(3,
                    "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : LoadCommonScenarioBattleMapDataFromXML() failed \n");
        return false;
    }
    const TiXmlElement* end = root->FirstChildElement("ScenarioEndScreen");
    if (!end) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found ScenarioEndScreen node\n");
        return false;
    }
    s.ScenarioEndScreen = ReadText(end);
    const TiXmlElement* humanSum = root->FirstChildElement("HumanSumMoney");
    if (!humanSum) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found HumanSumMoney node\n");
        return false;
    }
    static const char* const kOp = "CVR3GAMEIO::LoadCommonScenarioDataFromXML()";
    // ReadCheckedInt's result is converted to uint32_t, so a negative sum wraps; for example, -1
    // becomes 4294967295.
    s.HumanSumMoney = static_cast<uint32_t>(ReadCheckedInt(humanSum, kOp, "HumanSumMoney"));
    const TiXmlElement* computerSum = root->FirstChildElement("ComputerSumMoney");
    if (!computerSum) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioDataFromXML() : not found ComputerSumMoney node\n");
        return false;
    }
    s.ComputerSumMoney = static_cast<uint32_t>(ReadCheckedInt(computerSum, kOp, "ComputerSumMoney"));
    return true;
}

// Checks that all four required elements exist before reading any of them, so a missing one leaves
// these scenario fields unchanged. It then resolves the two screens by name and reads the optional
// bonus factor and money text. Players are created before the directors are read.
bool CVR3GAMEIO::LoadCommonScenarioHarbourDataFromXML(const TiXmlElement* pHarbour) {
    static const char* const kPrefix = "CVR3GAMEIO::LoadCommonScenarioHarbourDataFromXML() : ";
    CVR3GAMEScenario& s = *m_pScenario;
    const TiXmlElement* files = pHarbour->FirstChildElement("MapFiles");
    if (!files) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'MapFiles' node\n");
        return false;
    }
    const TiXmlElement* screens = pHarbour->FirstChildElement("LoadMapScreens");
    if (!screens) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'LoadMapScreens' node\n");
        return false;
    }
    const TiXmlElement* harbourScreen = pHarbour->FirstChildElement("HarbourScreen");
    if (!harbourScreen) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'HarbourScreen' node\n");
        return false;
    }
    const TiXmlElement* columnsScreen = pHarbour->FirstChildElement("ColumnsScreen");
    if (!columnsScreen) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'ColumnsScreen' node\n");
        return false;
    }
    // Non-element list entries become empty strings, so file and load-screen positions stay
    // aligned with the list.
    s.m_vHarbourMapFiles = ReadTextList(files);
    s.m_vHarbourLoadScreens = ReadTextList(screens);
    s.HarbourScreen = ReadText(harbourScreen);
    s.ColumnsScreen = ReadText(columnsScreen);
    // Both screens are looked up by the names just read. The harbour map keeps the pointers, and
    // the human director receives them later through SetMapScreen and SetColumnsScreen.
    Vorna3D::CVR3CIIScreenManager* manager = ScreensOf(m_pScene);
    Vorna3D::CVR3CIIScreen* screen = manager ? manager->FindScreen(s.HarbourScreen.c_str()) : nullptr;
    if (!screen) {
        g_Log.Write(3, "%s%s%s%s", kPrefix, "not found Harbour screen :",
                    CDX9KelUtils::CutPath(s.HarbourScreen).c_str(), "\n");
        return false;
    }
    m_pHarbourMap->m_pHarbourScreen = screen;
    screen = manager->FindScreen(s.ColumnsScreen.c_str());
    if (!screen) {
        g_Log.Write(3, "%s%s%s%s", kPrefix, "not found Harbour Columns screen :",
                    CDX9KelUtils::CutPath(s.ColumnsScreen).c_str(), "\n");
        return false;
    }
    m_pHarbourMap->m_pColumnsScreen = screen;
    // Optional: when absent, the factor keeps whatever value the scenario holds after Reset. Only
    // a value that is present but not finite refuses the file.
    if (const TiXmlElement* e = pHarbour->FirstChildElement("DestroyEnemyBonusFactor")) {
        static const char* const kOp = "CVR3GAMEIO::LoadCommonScenarioHarbourDataFromXML()";
        s.DestroyEnemyBonusFactor = ReadCheckedFloat(e, kOp, "DestroyEnemyBonusFactor");
        // A factor that is no number would turn every reward into nothing
        // or into the largest sum: the file is refused.
        if (!IsFinite(s.DestroyEnemyBonusFactor)) {
            LogNotFinite(e, kOp, "DestroyEnemyBonusFactor");
            return false;
        }
    }
    // Optional text; when absent, the previous value is kept.
    if (const TiXmlElement* e = pHarbour->FirstChildElement("Money")) s.Money = ReadText(e);

    const TiXmlElement* players = pHarbour->FirstChildElement("Players");
    if (!players) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'Players' node\n");
        return false;
    }
    // A player whose creation fails is only logged by CreateHarbourPlayerFromScenarioXML; the load
    // goes on.
    for (const VR3ListEntry& e : VR3ListEntries(players))
        if (e.element) CreateHarbourPlayerFromScenarioXML(e.element);
    const TiXmlElement* directors = pHarbour->FirstChildElement("Directors");
    if (!directors) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'Directors' node\n");
        return false;
    }
    // The element name picks the director kind. A Human or Computer director that fails refuses
    // the file. Any other name is logged at level 2 and skipped.
    for (const VR3ListEntry& e : VR3ListEntries(directors)) {
        if (!e.element) continue;
        const std::string kind = e.element->Value();
        if (kind == "Human") {
            if (!CreateHarbourPlayerDirectorHumanFromScenarioXML(e.element)) {
                g_Log.Write(3, "%s%s", kPrefix, "CreateHarbourPlayerDirectorHumanFromScenarioXML() failed\n");
                return false;
            }
        } else if (kind == "Computer") {
            if (!CreateHarbourPlayerDirectorComputerFromScenarioXML(e.element)) {
                g_Log.Write(3, "%s%s", kPrefix, "CreateHarbourPlayerDirectorComputerFromScenarioXML() failed\n");
                return false;
            }
        } else {
            g_Log.Write(2, "%s%s%s%s", kPrefix, "not found parser for director :", kind.c_str(), "\n");
        }
    }
    return true;
}

// A player entry without PlayerName is skipped silently; a failed CreatePlayer is logged but not
// returned.
void CVR3GAMEIO::CreateHarbourPlayerFromScenarioXML(const TiXmlElement* pPlayer) {
    const TiXmlElement* e = pPlayer ? pPlayer->FirstChildElement("PlayerName") : nullptr;
    if (!e) return;
    const std::string name = ReadText(e);
    if (!m_pHarbourMap->CreatePlayer(name.c_str()))
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::CreateHarbourPlayerFromScenarioXML() : m_pHarbourMap->CreatePlayer() '",
                    name.c_str(), "' failed\n");
}

// Creates the human director by name, then reads StartMoney and AddMoney, which must follow
// PlayerName in that order. Next come the ship types, whose count must lie in 1..kMaxShipLevels,
// and the list of types to buy. Screen assignment failures are only logged.
bool CVR3GAMEIO::CreateHarbourPlayerDirectorHumanFromScenarioXML(const TiXmlElement* pDirector) {
    static const char* const kPrefix = "CVR3GAMEIO::CreateHarbourPlayerDirectorHumanFromScenarioXML() : ";
    const TiXmlElement* nameElement = pDirector->FirstChildElement("PlayerName");
    if (!nameElement) return false;
    const std::string name = ReadText(nameElement);
    CVR3GAMEHarbourMapPlayerDirectorHuman* human = m_pHarbourMap->CreateHuman(name.c_str());
    if (!human) {
        g_Log.Write(3, "%s%s%s%s", kPrefix, "m_pHarbourMap->CreateHuman() '", name.c_str(), "' failed\n");
        return false;
    }
    const TiXmlElement* start = NextNamed(nameElement, "StartMoney");
    if (!start) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'StartMoney' node\n");
        return false;
    }
    const TiXmlElement* add = NextNamed(start, "AddMoney");
    if (!add) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'AddMoney' node\n");
        return false;
    }
    static const char* const kOp = "CVR3GAMEIO::CreateHarbourPlayerDirectorHumanFromScenarioXML()";
    // Money is signed: a negative sum is kept (it only locks the shop).
    human->m_iMoney = ReadCheckedInt(start, kOp, "StartMoney");
    // The add sum is read with the same rules as the start sum; a negative value is kept.
    human->m_iAddMoney = ReadCheckedInt(add, kOp, "AddMoney");
    // The ship types are the levels the end of each battle counts; the
    // count must lie where that count is kept, or the battle would be
    // fought and end without results. Reading stops once past it.
    constexpr size_t kMaxLevels = CVR3GAMEBattleMapPlayerDirector::kMaxShipLevels;
    // A failed type is logged and the loop goes on. After a successful add, reading stops once the
    // count passes the limit. With a limit of 8, the ninth type added ends the loop and the check
    // below refuses the file.
    for (const VR3ListEntry& e : VR3ListEntries(pDirector->FirstChildElement("ShipsTypes"))) {
        if (!e.element || !CreateHarbourHumanShipTypeFromScenarioXML(e.element, human))
            g_Log.Write(3, "%s%s", kPrefix, "CreateHarbourHumanShipTypeFromScenarioXML() failed\n");
        else if (human->m_stdvShipsTypes.size() > kMaxLevels)
            break;
    }
    // The count is stored before it is checked, so a refused count is still recorded in the
    // scenario.
    m_pScenario->m_iShipLevelCount = static_cast<int32_t>(human->m_stdvShipsTypes.size());
    if (human->m_stdvShipsTypes.empty() || human->m_stdvShipsTypes.size() > kMaxLevels) {
        g_Log.Write(3, "%s%s%u%s%zu%s", kPrefix, "ship types count out of 1..", static_cast<unsigned>(kMaxLevels),
                    " : ", human->m_stdvShipsTypes.size(), "\n");
        return false;
    }
    // An entry without an element pushes -1, so positions in the buy list still match the entries
    // of the file.
    for (const VR3ListEntry& e : VR3ListEntries(pDirector->FirstChildElement("ShipsTypesToBuy")))
        human->m_stdviShipsToBuy.push_back(e.element ? ReadCheckedInt(e.element, kOp, "ShipsTypesToBuy") : -1);
    // The screens were resolved by LoadCommonScenarioHarbourDataFromXML, which runs this function
    // only after both were found.
    if (!human->SetMapScreen(m_pHarbourMap->m_pHarbourScreen))
        g_Log.Write(3, "%s%s", kPrefix, "SetMapScreen() failed\n");
    if (!human->SetColumnsScreen(m_pHarbourMap->m_pColumnsScreen))
        g_Log.Write(3, "%s%s", kPrefix, "SetColumnsScreen() failed\n");
    return true;
}

// Reads one ship type. InfoObjectFile comes first and is read unlocalised. The five other file
// paths must follow it as siblings in a fixed order. Every sibling element after
// ArtilleryObjectFile adds a localised name. The type is handed to the director only on success;
// on an early return the unique_ptr destroys it.
bool CVR3GAMEIO::CreateHarbourHumanShipTypeFromScenarioXML(const TiXmlElement* pShipType,
                                                           CVR3GAMEHarbourMapPlayerDirectorHuman* pDirector) {
    static const char* const kPrefix = "CVR3GAMEIO::CreateHarbourHumanShipTypeFromScenarioXML() : ";
    if (!pShipType || !pDirector) return false;
    const TiXmlElement* info = pShipType->FirstChildElement("InfoObjectFile");
    const std::string infoFile = ReadText(info, false);
    if (infoFile.empty()) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'InfoFile' attribut\n");
        return false;
    }
    auto type = std::make_unique<CVR3GAMEShipType>();
    // The information object is built from the info file before any other path is read; if it
    // cannot be built, the type is refused.
    type->m_pInformation = CreateInformationShip(infoFile.c_str());
    if (!type->m_pInformation) {
        g_Log.Write(3, "%s%s", kPrefix, "CreateInformationShip() failed\n");
        return false;
    }
    std::string* targets[] = {&type->SceneObjectFile, &type->MovementObjectFile, &type->AnimatedObjectFile,
                              &type->BattleObjectFile, &type->ArtilleryObjectFile};
    const char* names[] = {"SceneObjectFile", "MovementObjectFile", "AnimatedObjectFile", "BattleObjectFile",
                           "ArtilleryObjectFile"};
    const TiXmlElement* at = info;
    // Each search starts after the element found last and skips unrelated siblings. A required
    // file that is missing, or placed before its predecessor, ends the read with false.
    for (int i = 0; i < 5; ++i) {
        at = NextNamed(at, names[i]);
        if (!at) return false;
        *targets[i] = ReadText(at, false);
    }
    // Starts after the last element matched, ArtilleryObjectFile, so every later sibling counts as
    // a name whatever its tag.
    for (const TiXmlElement* e = at->NextSiblingElement(); e; e = e->NextSiblingElement())
        type->m_stdvNames.push_back(ReadText(e));
    // Ownership moves into the director's vector only here, after every read has succeeded.
    pDirector->m_stdvShipsTypes.push_back(type.release());
    return true;
}

// Creates the computer director and picks one fleet scheme for it. The scenario's m_iFleetScheme
// chooses the scheme: -1 means draw one at random, a value below -1 refuses the file, and any
// other value is used as it stands. The chosen scheme's steps then fill the director's fleet
// progress.
bool CVR3GAMEIO::CreateHarbourPlayerDirectorComputerFromScenarioXML(const TiXmlElement* pDirector) {
    static const char* const kPrefix = "CVR3GAMEIO::CreateHarbourPlayerDirectorComputerFromScenarioXML() : ";
    const TiXmlElement* nameElement = pDirector->FirstChildElement("PlayerName");
    if (!nameElement) return false;
    const std::string name = ReadText(nameElement);
    CVR3GAMEHarbourMapPlayerDirectorComputer* computer = m_pHarbourMap->CreateComputer(name.c_str());
    if (!computer) {
        g_Log.Write(3, "%s%s%s%s", kPrefix, "m_pHarbourMap->CreateComputer() '", name.c_str(), "' failed\n");
        return false;
    }
    const TiXmlElement* schemes = pDirector->FirstChildElement("FleetSchemes");
    if (!schemes) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'FleetSchemes' node\n");
        return false;
    }
    const std::vector<VR3ListEntry> schemeList = VR3ListEntries(schemes);
    // The count attribute is read separately from the real number of schemes, and the two can
    // differ.
    const int count = ReadCheckedAttributeInt(
        schemes, "count", "CVR3GAMEIO::CreateHarbourPlayerDirectorComputerFromScenarioXML()", "FleetSchemes count");
    // A reference: the drawn or clamped index is written back into the scenario, so the chosen
    // scheme stays recorded there.
    int32_t& index = m_pScenario->m_iFleetScheme;
    if (index < -1) {
        g_Log.Write(3, "%s%s", kPrefix, "pSchemeNode == NULL\n");
        return false;
    }
    if (index == -1) {
        // Drawn among the schemes that exist, however many the count claims.
        const int drawable = std::min(count, static_cast<int>(schemeList.size()));
        index = drawable > 0 ? static_cast<int32_t>(CDX9KelUtils::GetRandomInt(static_cast<unsigned>(drawable))) : 0;
    }
    // Clamped to the count first, then checked against the real list below. For example, count 3,
    // two entries and a stored index of 5 gives 3, which is past the list, so the scheme is null
    // and the file is refused.
    if (index > count) index = count;
    const TiXmlElement* scheme =
        index >= 0 && static_cast<size_t>(index) < schemeList.size() ? schemeList[static_cast<size_t>(index)].element
                                                                        : nullptr;
    if (!scheme) {
        g_Log.Write(3, "%s%s", kPrefix, "pSchemeNode == NULL\n");
        return false;
    }
    // The progress object is created once and reused; clearing it keeps steps from an earlier
    // scenario from carrying over.
    if (!computer->m_pFleetProgress)
        computer->m_pFleetProgress = new CVR3GAMEFleetProgress();
    else
        computer->m_pFleetProgress->clear();
    // Each child of the scheme is one step. A step without an element makes the loader return
    // false, which refuses the file.
    for (const VR3ListEntry& step : VR3ListEntries(scheme)) {
        if (!LoadHarbourComputerFleetProgressMapFromScenarioXML(step.element, computer->m_pFleetProgress)) {
            g_Log.Write(3, "%s%s", kPrefix, "LoadHarbourComputerFleetProgressMapFromScenarioXML() failed \n");
            return false;
        }
    }
    return true;
}

// Reads one step as a list of fleet ships and appends it to the progress as a single entry. The
// ships are collected locally and pushed only at the end, so a step that fails adds nothing. The
// name attribute is optional, but all six file elements are required for each ship.
bool CVR3GAMEIO::LoadHarbourComputerFleetProgressMapFromScenarioXML(const TiXmlElement* pStep,
                                                                    CVR3GAMEFleetProgress* pProgress) {
    if (!pStep || !pProgress) return false;
    std::vector<SVR3GAMEFleetShip> ships;
    for (const VR3ListEntry& e : VR3ListEntries(pStep)) {
        if (!e.element) return false;
        SVR3GAMEFleetShip ship;
        if (const char* n = ReadXMLAttributeString(e.element, "name", true)) ship.name = n;
        const std::pair<const char*, std::string*> files[] = {
            {"SceneObjectFile", &ship.SceneObjectFile},         {"MovementObjectFile", &ship.MovementObjectFile},
            {"AnimatedObjectFile", &ship.AnimatedObjectFile},   {"BattleObjectFile", &ship.BattleObjectFile},
            {"ArtilleryObjectFile", &ship.ArtilleryObjectFile}, {"InfoObjectFile", &ship.InfoObjectFile}};
        for (const auto& f : files) {
            const TiXmlElement* fe = e.element->FirstChildElement(f.first);
            // A missing file element refuses the whole step; ships already read for it are
            // discarded with the local vector.
            if (!fe) return false;
            *f.second = ReadText(fe);
        }
        ships.push_back(std::move(ship));
    }
    pProgress->push_back(std::move(ships));
    return true;
}

// All four required elements are checked before any is read. Only the battle screen is resolved
// here; the results screen name is only stored.
bool CVR3GAMEIO::LoadCommonScenarioBattleMapDataFromXML(const TiXmlElement* pBattle) {
    static const char* const kPrefix = "CVR3GAMEIO::LoadCommonScenarioBattleMapDataFromXML() : ";
    CVR3GAMEScenario& s = *m_pScenario;
    const char* required[] = {"MapFiles", "LoadMapScreens", "BattleScreen", "BattleResultsScreen"};
    const TiXmlElement* found[4] = {};
    for (int i = 0; i < 4; ++i) {
        found[i] = pBattle->FirstChildElement(required[i]);
        if (!found[i]) {
            g_Log.Write(3, "%s%s%s%s", kPrefix, "not found '", required[i], "' node\n");
            return false;
        }
    }
    s.m_vBattleMapFiles = ReadTextList(found[0]);
    s.m_vBattleLoadScreens = ReadTextList(found[1]);
    s.BattleScreen = ReadText(found[2]);
    s.BattleResultsScreen = ReadText(found[3]);
    Vorna3D::CVR3CIIScreenManager* manager = ScreensOf(m_pScene);
    Vorna3D::CVR3CIIScreen* screen = manager ? manager->FindScreen(s.BattleScreen.c_str()) : nullptr;
    if (!screen) {
        g_Log.Write(3, "%s%s%s%s", kPrefix, "not found BattleMap screen :",
                    CDX9KelUtils::CutPath(s.BattleScreen).c_str(), "\n");
        return false;
    }
    // The battle map keeps the pointer to the screen found in the screen manager.
    m_pBattleMap->m_pBattleScreen = screen;
    const TiXmlElement* players = pBattle->FirstChildElement("Players");
    if (!players) {
        g_Log.Write(3, "%s%s", kPrefix, "not found 'Players' node\n");
        return false;
    }
    // Players whose creation fails are logged by CreateBattleMapPlayerFromScenarioXML and skipped;
    // the load still succeeds.
    for (const VR3ListEntry& e : VR3ListEntries(players))
        if (e.element) CreateBattleMapPlayerFromScenarioXML(e.element);
    return true;
}

// A player without PlayerName is ignored silently. CreatePlayer takes a pointer to the name
// string, which lives until this function returns.
void CVR3GAMEIO::CreateBattleMapPlayerFromScenarioXML(const TiXmlElement* pPlayer) {
    const TiXmlElement* e = pPlayer ? pPlayer->FirstChildElement("PlayerName") : nullptr;
    if (!e) return;
    const std::string name = ReadText(e);
    if (!m_pBattleMap->CreatePlayer(&name))
        g_Log.Write(3, "CVR3GAMEIO::CreateBattleMapPlayerFromScenarioXML() : CreatePlayer() failed\n");
}

// ---- the begin part: starting ships and the directors' first step ----

bool CVR3GAMEIO::BeginScenarioFromScenarioFile() {
    // Needs the file name stored by a successful LoadCommonScenarioFromFile; an empty name returns
    // false. Only the text form is read.
    if (!m_pScenario || !m_pHarbourMap || !m_pBattleMap) return false;
    const std::string& name = m_pScenario->m_strFileName;
    if (name.empty()) return false;
    if (GetFileForm(VR3_KIND_SCENARIO, name.c_str()) != VR3_FORM_TEXT) {
        g_Log.Write(3, "CVR3GAMEIO::LoadCommonScenarioFromFile() : file expansion parser not defined\n");
        return false;
    }
    const std::string path = MakePath(FOLDER_SCENARIOS, name.c_str());
    TiXmlDocument doc;
    if (!LoadXmlFile(path, doc)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadCommonScenarioFromFile() : xml file not read : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    if (!BeginScenarioFromXML(doc)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadCommonScenarioFromFile() : BeginScenarioFromXML() failed for file : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    return true;
}

// Runs only the harbour begin part. The battle map's time speed is set to 1.0 only after that part
// succeeds.
bool CVR3GAMEIO::BeginScenarioFromXML(const TiXmlDocument& doc) {
    const TiXmlElement* root = doc.FirstChildElement("Scenario");
    const TiXmlElement* harbour = root ? root->FirstChildElement("Harbour") : nullptr;
    if (!harbour) {
        g_Log.Write(3, "CVR3GAMEIO::BeginScenarioFromXML() : not found Harbour node\n");
        return false;
    }
    if (!BeginScenarioHarbourFromXML(harbour)) {
        g_Log.Write(3, "CVR3GAMEIO::BeginScenarioFromXML() : BeginScenarioHarbourFromXML() failed \n");
        return false;
    }
    m_pBattleMap->SetTimeSpeed(1.0f);
    return true;
}

// Checks every start ship first, then builds the ships player by player, then starts each director
// on step 0. A director of an unknown kind is logged and skipped.
bool CVR3GAMEIO::BeginScenarioHarbourFromXML(const TiXmlElement* pHarbour) {
    const TiXmlElement* players = pHarbour->FirstChildElement("Players");
    if (!players) {
        g_Log.Write(3, "CVR3GAMEIO::BeginScenarioHarbourFromXML() : not found 'Players' node\n");
        return false;
    }
    // If the check fails, nothing is built.
    if (!CheckStartShips(players)) return false;
    for (const VR3ListEntry& e : VR3ListEntries(players))
        if (e.element) BeginScenarioLoadHarbourPlayerDataFromXML(e.element);
    const TiXmlElement* directors = pHarbour->FirstChildElement("Directors");
    if (!directors) {
        g_Log.Write(3, "CVR3GAMEIO::BeginScenarioHarbourFromXML() : not found 'Directors' node\n");
        return false;
    }
    for (const VR3ListEntry& e : VR3ListEntries(directors)) {
        if (!e.element) continue;
        const std::string kind = e.element->Value();
        if (kind != "Human" && kind != "Computer") {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::BeginScenarioHarbourFromXML() : not found parser for director :",
                        kind.c_str(), "\n");
            continue;
        }
        // Human and Computer directors both go through the same begin call, which attaches the
        // harbour map and initialises step 0; only the log text depends on the kind.
        if (!HarbourPlayerDirectorHumanBeginScenarioXML(e.element)) {
            g_Log.Write(3, kind == "Human"
                               ? "CVR3GAMEIO::BeginScenarioHarbourFromXML() : HarbourPlayerDirectorHumanBeginScenarioXML() failed\n"
                               : "CVR3GAMEIO::BeginScenarioHarbourFromXML() : HarbourPlayerDirectorComputerBeginScenarioXML() failed\n");
            return false;
        }
    }
    return true;
}

namespace {

// A side starts with at most this many ships (the demo starts three): each
// costs megabytes, and a file of a few hundred kilobytes could ask for
// thousands.
constexpr size_t kMaxStartShips = 100;

} // namespace

// Counts start ships per harbour player, keyed by the player pointer, so a player listed twice
// adds up across its entries. Each ship's SceneObjectWorld must be finite. A human side may not
// have more ships than the berths its director currently holds. Returns false at the first breach,
// before any ship is built.
bool CVR3GAMEIO::CheckStartShips(const TiXmlElement* pPlayers) {
    static const char* const kPrefix = "CVR3GAMEIO::BeginScenarioHarbourFromXML() : ";
    // Every start ship is counted, and its place read, before any is built.
    std::map<const CVR3GAMEHarbourMapPlayer*, size_t> counts;
    for (const VR3ListEntry& p : VR3ListEntries(pPlayers)) {
        if (!p.element) continue;
        const std::string name = ReadText(p.element->FirstChildElement("PlayerName"));
        const CVR3GAMEHarbourMapPlayer* player = m_pHarbourMap->GetPlayer(name.c_str());
        if (!player) continue; // its ships are never built
        // The first use of a player creates its count at zero through operator[].
        size_t& count = counts[player];
        for (const VR3ListEntry& e : VR3ListEntries(p.element->FirstChildElement("StartShips"))) {
            if (!e.element) continue;
            // Counts before checking, so with a limit of 100 the 101st ship with an element
            // refuses the file.
            if (++count > kMaxStartShips) {
                g_Log.Write(3, "%sstart ships more than %zu : %s\n", kPrefix, kMaxStartShips, name.c_str());
                return false;
            }
            if (!IsFinite(ReadXMLMatrix(e.element->FirstChildElement("SceneObjectWorld")))) {
                LogNotFinite(e.element, "CVR3GAMEIO::BeginScenarioHarbourFromXML()",
                             "SceneObjectWorld of start ship " + std::to_string(count) + " of " + name);
                return false;
            }
        }
    }
    // The human side's ships are moored at the berths of the harbour loaded
    // for the first step: no more ships than berths.
    for (const auto& [player, count] : counts) {
        // Only a director of the human type is compared with berths; other sides are bounded only
        // by kMaxStartShips.
        const auto* human = dynamic_cast<const CVR3GAMEHarbourMapPlayerDirectorHuman*>(player->m_pDirector);
        if (human && count > human->m_stdvShipsPositions.size()) {
            g_Log.Write(3, "%sstart ships more than berths (%zu > %zu) : %s\n", kPrefix, count,
                        human->m_stdvShipsPositions.size(), player->m_strName.c_str());
            return false;
        }
    }
    return true;
}

// Builds each start ship for the named harbour player. A player missing from the harbour map is
// logged and gets no ships.
void CVR3GAMEIO::BeginScenarioLoadHarbourPlayerDataFromXML(const TiXmlElement* pPlayer) {
    const std::string name = ReadText(pPlayer->FirstChildElement("PlayerName"));
    CVR3GAMEHarbourMapPlayer* player = m_pHarbourMap->GetPlayer(name.c_str());
    if (!player) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::BeginScenarioLoadHarbourPlayerDataFromXML() : not found player : ",
                    name.c_str(), "\n");
        return;
    }
    for (const VR3ListEntry& e : VR3ListEntries(pPlayer->FirstChildElement("StartShips")))
        if (e.element) CreateBattleShipForPlayerFromXML(e.element, player);
}

// Looks up the director by player name, attaches the harbour map and initialises it for step 0.
// Because of &&, InitHarbourMap is not called when the attach fails.
bool CVR3GAMEIO::HarbourPlayerDirectorHumanBeginScenarioXML(const TiXmlElement* pDirector) {
    const std::string name = ReadText(pDirector->FirstChildElement("PlayerName"));
    CVR3GAMEHarbourMapPlayerDirector* director = m_pHarbourMap->GetDirector(name.c_str());
    if (!director) {
        g_Log.Write(3, "%s%s%s",
                    "CVR3GAMEIO::HarbourPlayerDirectorHumanBeginScenarioXML() : m_pHarbourMap->GetDirector() '",
                    name.c_str(), "' failed\n");
        return false;
    }
    return director->AttachHarbourMap(m_pHarbourMap) && director->InitHarbourMap(0);
}

// ---- harbour map files ----

bool CVR3GAMEIO::LoadHarbourMapFromFile(const char* fileName, const char* imposedEnvironment) {
    // The current map is cleared before the form check, so even a refused file leaves the harbour
    // map cleared.
    if (!m_pHarbourMap || !fileName || !*fileName) return false;
    m_pHarbourMap->ClearMap();
    switch (GetFileForm(VR3_KIND_HARBOUR_MAP, fileName)) {
    case VR3_FORM_TEXT:
        break;
    case VR3_FORM_BINARY:
        g_Log.Write(3, "CVR3GAMEIO::LoadHarbourMapFromFile() : binary format not supported\n");
        return false;
    default:
        g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromFile() : file expansion parser not defined\n");
        return false;
    }
    const std::string path = MakePath(FOLDER_HARBOUR_MAPS, fileName);
    TiXmlDocument doc;
    if (!LoadXmlFile(path, doc)) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadHarbourMapFromFile() : xml file not read : ",
                    CDX9KelUtils::CutPath(path).c_str(), "\n");
        return false;
    }
    return LoadHarbourMapFromXML(doc, imposedEnvironment);
}

// Makes two passes over the Directors list. The first checks every berth matrix of the "Human" or
// "human" directors before anything is built. Then the base map is loaded and its scene activated,
// the static objects are placed, and the second pass loads the berths into the human directors.
bool CVR3GAMEIO::LoadHarbourMapFromXML(const TiXmlDocument& doc, const char* imposedEnvironment) {
    CVR3GAMEHarbourMap* map = m_pHarbourMap;
    const TiXmlElement* root = doc.FirstChildElement("HarbourMap");
    if (!map || !root) return false;
    // A berth that is no place would put a moored ship nowhere: the file is
    // refused before anything of it is built.
    for (const VR3ListEntry& d : VR3ListEntries(root->FirstChildElement("Directors"))) {
        if (!d.element) continue;
        const std::string kind = d.element->Value();
        if (kind != "Human" && kind != "human") continue;
        // Counts element entries only, starting at 1, so the third berth with an element is logged
        // as "berth 3".
        int berth = 0;
        for (const VR3ListEntry& e : VR3ListEntries(d.element->FirstChildElement("ShipsPositions"))) {
            if (!e.element) continue;
            ++berth;
            if (!IsFinite(ReadXMLMatrix(e.element))) {
                LogNotFinite(e.element, "CVR3GAMEIO::LoadHarbourMapFromXML()",
                             "ShipsPositions berth " + std::to_string(berth) + " of " +
                                 ReadText(d.element->FirstChildElement("PlayerName")));
                return false;
            }
        }
    }
    const TiXmlElement* base = root->FirstChildElement("BaseMap");
    if (!base) {
        g_Log.Write(3, "CVR3GAMEIO::LoadHarbourMapFromXML() : not found BaseMap node\n");
        return false;
    }
    // The base map must load before its scene is activated and before static objects are added to
    // its scene tree.
    if (!LoadBaseMapFromXML(&map->m_BaseMap, base, imposedEnvironment)) return false;
    map->ActivateMapScene();
    for (const VR3ListEntry& entry : VR3ListEntries(root->FirstChildElement("StaticObjects"))) {
        const TiXmlElement* world = entry.element ? entry.element->FirstChildElement("SceneObjectWorld") : nullptr;
        const TiXmlElement* file = entry.element ? entry.element->FirstChildElement("SceneObjectFile") : nullptr;
        // An entry missing its world or file element refuses the whole file; objects placed by
        // earlier entries stay in the tree.
        if (!world || !file) return false;
        const std::string name = ReadText(file);
        CDX9KelSceneObject* object = CreateSceneObjectFromFile(name.c_str());
        // An object that cannot be created is logged and skipped; the remaining objects are still
        // placed.
        if (!object) {
            g_Log.Write(3, "CVR3GAMEIO::LoadHarbourMapFromXML() : CreateSceneObjectFromFile() failed\n");
            continue;
        }
        const D3DXMATRIX m = ReadXMLMatrix(world);
        // If the object cannot be added to the base map's tree, it is deleted here, since no tree
        // holds it.
        if (!m_pScene || !m_pScene->AddSceneObjectInTree(map->m_BaseMap.m_iSceneTreeIndex, object)) {
            g_Log.Write(3, "CVR3GAMEIO::LoadHarbourMapFromXML() : AddSceneObjectInTree() failed\n");
            DeleteSceneObject(object);
            continue;
        }
        // The world matrix and visibility flags are set only after the object is in the tree.
        object->SetWorldMatrix(&m);
        object->m_bVisible = true;
        object->m_bFlag2 = true;
    }
    for (const VR3ListEntry& e : VR3ListEntries(root->FirstChildElement("Directors"))) {
        if (!e.element) continue;
        const std::string kind = e.element->Value();
        if (kind != "Human" && kind != "human") continue;
        // A failed director is only logged; the map still loads.
        if (!LoadHarbourPlayerDirectorHumanFromXML(e.element))
            g_Log.Write(3, "CVR3GAMEIO::LoadBattleMapFromXML() : CreateBattleMapPlayerDirectorHuman() failed\n");
    }
    return true;
}

// Finds the named director and requires it to be the human kind; the dynamic_cast yields null for
// any other kind. Berths are replaced only when a ShipsPositions element is present; otherwise the
// earlier berths are kept.
bool CVR3GAMEIO::LoadHarbourPlayerDirectorHumanFromXML(const TiXmlElement* pDirector) {
    const TiXmlElement* nameElement = pDirector->FirstChildElement("PlayerName");
    if (!nameElement) return false;
    const std::string name = ReadText(nameElement);
    auto* human = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(m_pHarbourMap->GetDirector(name.c_str()));
    if (!human) {
        g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::LoadHarbourPlayerDirectorHumanFromXML() : m_pHarbourMap->GetDirector() '",
                    name.c_str(), "' failed\n");
        return false;
    }
    if (const TiXmlElement* positions = pDirector->FirstChildElement("ShipsPositions")) {
        human->m_stdvShipsPositions.clear();
        for (const VR3ListEntry& e : VR3ListEntries(positions))
            if (e.element) human->m_stdvShipsPositions.push_back(ReadXMLMatrix(e.element));
    }
    return true;
}

// ---- the hand-over between harbour and battle ----

bool CVR3GAMEIO::SetHarbourDataToBattleMap() {
    // First checks that every harbour player has a matching battle player, then prepares the
    // harbour data. For each player it then checks the column count, moves the ships into battle
    // columns and places the columns. The harbour environment is activated with false only when
    // every player succeeded.
    if (!m_pBattleMap || !m_pHarbourMap) return false;
    // Everything that can refuse is checked before a ship moves: a battle
    // player for each side and no more columns than start positions.
    for (CVR3GAMEHarbourMapPlayer* hp : m_pHarbourMap->m_stdvPlayers) {
        if (!hp) continue;
        if (!m_pBattleMap->GetPlayer(&hp->m_strName)) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SetHarbourDataToBattleMap() : m_pBattleMap->GetPlayer() failed : ",
                        hp->m_strName.c_str(), "\n");
            return false;
        }
    }
    if (!m_pHarbourMap->PrepareDataForBattleMap()) return false;
    for (CVR3GAMEHarbourMapPlayer* hp : m_pHarbourMap->m_stdvPlayers) {
        if (!hp) continue;
        CVR3GAMEBattleMapPlayer* bp = m_pBattleMap->GetPlayer(&hp->m_strName);
        // A player with more columns than kStartPositions is refused before any of its own ships
        // move.
        if (hp->m_stdvColumns.size() > CVR3GAMEBattleMapPlayer::kStartPositions) {
            g_Log.Write(3, "%s%s%s",
                        "CVR3GAMEIO::SetHarbourDataToBattleMap() : pBattlePlayer->SetColumnsOnStartPositions() failed : ",
                        hp->m_strName.c_str(), "\n");
            return false;
        }
        // The battle player and its start positions are filled only after the copy has built its
        // columns.
        if (!CopyBattlePlayerFromHarbourPlayer(hp, bp)) {
            g_Log.Write(3, "CVR3GAMEIO::SetHarbourDataToBattleMap() : CopyBattlePlayerFromHarbourPlayer() failed \n");
            return false;
        }
        if (!bp->SetColumnsOnStartPositions()) {
            g_Log.Write(3, "%s%s%s",
                        "CVR3GAMEIO::SetHarbourDataToBattleMap() : pBattlePlayer->SetColumnsOnStartPositions() failed : ",
                        hp->m_strName.c_str(), "\n");
            return false;
        }
    }
    ActivateMapEnvironment(m_pHarbourMap->m_BaseMap.m_pEnvironment, false);
    return true;
}

// Turns each harbour column into a new battle column. Each ship is added to the battle player and
// to the new column, reset to the identity world matrix, made visible, marked as owned, and put
// into the active scene tree together with its effects. The new column passes to the battle player
// only after AddBattleMapShipsColumn accepts it.
bool CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer(CVR3GAMEHarbourMapPlayer* pHarbourPlayer,
                                                   CVR3GAMEBattleMapPlayer* pBattlePlayer) {
    if (!pHarbourPlayer || !pBattlePlayer || !m_pScene) return false;
    for (CVR3GAMEBattleMapShipsColumn* harbourColumn : pHarbourPlayer->m_stdvColumns) {
        if (!harbourColumn) continue;
        auto column = std::make_unique<CVR3GAMEBattleMapShipsColumn>();
        for (CVR3GAMEBattleMapShip* ship : harbourColumn->m_stdvBattleShips) {
            if (!ship) continue;
            // The harbour column only names the ship; the battle column
            // takes it over.
            if (ship->m_pColumn == harbourColumn) ship->m_pColumn = nullptr;
            if (!pBattlePlayer->AddBattleMapShip(ship)) {
                g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pBattlePlayer->AddBattleMapShip() failed\n");
                return false;
            }
            if (!column->AddShip(ship, -1, true)) {
                g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pNewBattleColumn->AddShip() failed\n");
                return false;
            }
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            ship->m_pSceneObject->SetWorldMatrix(&identity);
            ship->m_pSceneObject->m_bVisible = true;
            ship->m_pSceneObject->m_bFlag2 = true;
            // Marked as owned before it enters the active tree; CopyHarbourPlayerFromBattlePlayer
            // sets the flag back when the ship leaves the battle tree.
            ship->m_pSceneObject->m_bNotOwned = false;
            if (!m_pScene->AddSceneObjectInActiveTree(ship->m_pSceneObject)) {
                g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : m_pScene->AddSceneObjectInActiveTree() failed\n");
                return false;
            }
            if (ship->m_pAnimatedShip) ship->m_pAnimatedShip->AddEffectsToSceneTree(m_pScene->m_pActiveSceneTree, true);
        }
        // The new column must still have index -1 when it is handed over. If it is refused, the
        // unique_ptr destroys it on return.
        if (column->m_iIndex != -1 || !pBattlePlayer->AddBattleMapShipsColumn(column.get())) {
            g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pBattlePlayer->AddBattleMapShipsColumn() failed\n");
            return false;
        }
        // Released only after the battle player has accepted the column; the ships are linked and
        // speed limits updated on the placed column.
        CVR3GAMEBattleMapShipsColumn* placed = column.release();
        placed->LinkShipsInLine();
        placed->UpdateSpeedLimits();
    }
    return true;
}

// Requires the computer's battle director and the human's harbour director. Every battle player
// must have a harbour player of the same name. The human's battle result is then taken, the
// harbour columns are dropped, and each battle player's surviving ships are copied back. The
// battle environment is deactivated last.
bool CVR3GAMEIO::SetBattleMapDataToHarbour() {
    if (!m_pBattleMap || !m_pHarbourMap || !m_pScenario) return false;
    if (!m_pBattleMap->GetPlayerDirector(&m_pScenario->ComputerPlayerName)) return false;
    if (!m_pHarbourMap->GetDirector(m_pScenario->HumanPlayerName.c_str())) return false;
    CVR3GAMEHarbourMapPlayer* human = m_pHarbourMap->GetPlayer(m_pScenario->HumanPlayerName.c_str());
    CVR3GAMEBattleMapPlayer* computerBattle = m_pBattleMap->GetPlayer(&m_pScenario->ComputerPlayerName);
    for (CVR3GAMEBattleMapPlayer* bp : m_pBattleMap->GetPlayers()) {
        if (bp && !m_pHarbourMap->GetPlayer(bp->m_strPlayerName.c_str())) {
            g_Log.Write(3, "%s%s%s", "CVR3GAMEIO::SetHarbourDataToBattleMap() : m_pHarbourMap->GetPlayer() failed : ",
                        bp->m_strPlayerName.c_str(), "\n");
            return false;
        }
    }
    // The enemy's lost value of this battle, before the copy clears it.
    if (human && computerBattle) human->m_iBattleResult = static_cast<int32_t>(computerBattle->m_uLostValue);
    // The harbour columns still name the ships that went to battle, sunk
    // ones too: they go before a ship comes back, and each survivor is
    // listed once by the copy below.
    for (CVR3GAMEHarbourMapPlayer* hp : m_pHarbourMap->m_stdvPlayers) {
        if (!hp) continue;
        for (CVR3GAMEBattleMapShipsColumn* c : hp->m_stdvColumns) {
            if (!c) continue;
            // The vector is emptied first, so deleting the column does not reach the ships it
            // listed.
            c->m_stdvBattleShips.clear(); // the ships are the battle's now
            delete c;
        }
        // After this, every harbour player has no columns until the copy below refills them.
        hp->m_stdvColumns.clear();
    }
    for (CVR3GAMEBattleMapPlayer* bp : m_pBattleMap->GetPlayers()) {
        if (!bp) continue;
        CVR3GAMEHarbourMapPlayer* hp = m_pHarbourMap->GetPlayer(bp->m_strPlayerName.c_str());
        if (!CopyHarbourPlayerFromBattlePlayer(bp, hp)) {
            g_Log.Write(3, "CVR3GAMEIO::SetHarbourDataToBattleMap() : CopyHarbourPlayerFromBattlePlayer() failed \n");
            return false;
        }
    }
    m_pBattleMap->DeactivateEnvironment();
    return true;
}

bool CVR3GAMEIO::CopyHarbourPlayerFromBattlePlayer(CVR3GAMEBattleMapPlayer* pBattlePlayer,
                                                   CVR3GAMEHarbourMapPlayer* pHarbourPlayer) {
    if (!pBattlePlayer || !pHarbourPlayer || !m_pScene || !m_pBattleMap) return false;
    CDXSceneTree* battleTree = m_pScene->GetSceneTree(m_pBattleMap->m_BaseMap.m_iSceneTreeIndex);
    if (!battleTree) return false;
    const float experience = pBattlePlayer->m_uSurvivingShips
                                 ? pBattlePlayer->m_fLostDurability / static_cast<float>(pBattlePlayer->m_uSurvivingShips)
                                 : 0.0f;
    // A copy, so calls made on the ship during the loop cannot disturb the iteration.
    const std::vector<CVR3GAMEBattleMapShip*> ships = pBattlePlayer->m_stdvBattleShips;
    for (CVR3GAMEBattleMapShip* ship : ships) {
        if (!ship || ship->m_bSunk) continue;
        if (ship->m_pPhysicalObject) {
            // The draught force is applied again as a constant force and the velocities are
            // zeroed, so the ship rests in harbour without motion left over from the battle.
            if (ship->m_pMovementShip)
                ship->m_pPhysicalObject->AddConstantForce(CVR3GAMEMovementShip::kDraughtForce,
                                                          &ship->m_pMovementShip->m_vForceDirection,
                                                          &ship->m_pMovementShip->m_vDraughtForcePosition, 0.0f);
            ship->m_pPhysicalObject->ResetVelocities();
        }
        if (ship->m_pMovementShip) ship->m_pMovementShip->ResetMotion();
        if (ship->m_pAnimatedShip) ship->m_pAnimatedShip->ResetEffects();
        if (ship->m_pPhysicalObject) ship->m_pPhysicalObject->SetActive(true);
        UpdateShipCrewExperience(ship, experience);
        ExtinguishShipFires(ship);
        // Gunpowder is refilled to the loaded amount.
        if (ship->m_pBattleShip) ship->m_pBattleShip->Gunpowder = ship->m_pBattleShip->GunpowderLoaded;
        ship->m_bWithdrawn = false;
        // -1 detaches the ship from any player index; the harbour player's AddBattleMapShip below
        // takes it in.
        ship->m_iPlayerIndex = -1;
        if (ship->m_pColumn) ship->m_pColumn->RemoveShip(ship);
        ship->m_pColumn = nullptr;
        CDX9KelSceneObject* object = ship->m_pSceneObject;
        // Set back to not owned as the ship leaves the battle tree, the reverse of the copy into
        // battle.
        object->m_bNotOwned = true;
        object->StopParticles();
        if (!battleTree->RemoveSceneObject(object))
            g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pBattleSceneTree->DeleteSceneObject() failed\n");
        // With false, the ship's effects are taken out of the battle tree, matching the true used
        // when the ship entered it.
        if (ship->m_pAnimatedShip) ship->m_pAnimatedShip->AddEffectsToSceneTree(battleTree, false);
        if (!pHarbourPlayer->AddBattleMapShip(ship)) {
            g_Log.Write(3, "CVR3GAMEIO::CopyBattlePlayerFromHarbourPlayer() : pHarbourPlayer->AddBattleMapShip() failed\n");
            return false;
        }
        // The battle player no longer owns it: its release must not touch
        // the harbour index the ship has now.
        std::erase(pBattlePlayer->m_stdvShips, ship);
    }
    // Releases what the battle player still owns, including the sunk ships skipped above.
    pBattlePlayer->ReleaseBattleObjects();
    return true;
}

} // namespace SeaBattle

// campaignsim inspect: reads a campaign map with everything its units name
// (descriptions, gun types, animated ship models, model and effect files)
// and prints a validation report.
//   campaignsim inspect <map> [--root FOLDER]
// <map> is a file path, or a name in FOLDER's "Maps" folder. FOLDER is the
// folder the campaign's data lie in (default: the driver's own folder).
// Exit code: 0 when nothing is wrong, 1 when the report lists problems,
// 2 for bad options.
#include "Registry.h"
#include "InspectReport.h"

#include "campaign/map/CDX9KelMapParameters.h"
#include "campaign/routes/CDX9KelColumnMovement.h"
#include "campaign/ai/CDX9KelAISystem.h"
#include "campaign/data/CDX9KelDataIO.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/resources/CDX9KelModel.h"
#include "engine2/core/scene/CDX9KelSceneObject.h"
#include "engine2/world/physics/CDX9KelPhysicalManager.h"
#include "platform/os/Paths.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

using namespace VornaCampaign;

namespace {

// Tests the blocks in a fixed order, so a record with movement counts as a ship even if it also
// has texts or battle data. One with texts but no movement is a fort. Battle data alone makes a
// mine. The callers compare against these exact strings.
const char* KindOf(const GameObjectRecord& o) {
    if (o.m_pMovement) return "Ship";
    if (o.m_pTexts) return "Fort";
    if (o.m_pBattleData) return "Mine";
    return "none";
}

// Adds up the guns on every part in all three part lists. For example, two towers with one gun
// each and six hull parts with two each give 14.
size_t GunCount(const BattleDataBlock& b) {
    size_t n = 0;
    for (const auto* list : {&b.m_stdvMGTowers, &b.m_stdvDesignParts, &b.m_stdvPipes})
        for (const PartRecord& p : *list) n += p.m_stdvGuns.size();
    return n;
}

// Open water a ship needs around its sphere at its start place.
constexpr float kSeaRoom = 2.0f;

// A column starts in line ahead: each follower heads as the leader does,
// astern of the ship before it at its station distance (as the column
// movement keeps it with the ships' hulls). A column that starts abreast
// swings its followers into its leader at the first move.
void CheckLineAhead(CampaignSim::InspectReport& report, size_t number, const MapColumnRecord& column,
                    const std::vector<MapUnitRecord>& units, const std::vector<D3DXMATRIX>& places,
                    const std::map<std::string, size_t>& unitIndex) {
    // The vectors line, names and ships are filled together, so index i means the same ship in
    // each. A returned index can therefore be used to look up names.
    std::vector<D3DXMATRIX> line;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<Vorna2::CDX9KelSceneObject>> ships;
    for (const std::string& name : column.m_stdvShipNames) {
        const auto found = unitIndex.find(name);
        // A name that has no entry in unitIndex (its description did not load) or no place is
        // skipped. The line checked is then made of the remaining ships only.
        if (found == unitIndex.end() || found->second >= places.size()) continue;
        const MapUnitRecord& u = units[found->second];
        // The hull the game tests ships with is the last model's.
        const char* last = *u.m_szModel3 ? u.m_szModel3 : *u.m_szModel2 ? u.m_szModel2 : u.m_szModel1;
        // If the model does not load, the ship goes into the line without a model; no problem is
        // reported for it here.
        auto ship = std::make_unique<Vorna2::CDX9KelSceneObject>();
        if (Vorna2::CDX9KelModel* model = report.LoadModel("Models/Units/", last)) ship->AddModel(model);
        ship->m_mWorld = places[found->second];
        line.push_back(places[found->second]);
        names.push_back(name);
        ships.push_back(std::move(ship));
    }
    // The leader keeps station 0, and each follower is measured from the ship kept just before it.
    // Ships A, B, C give {0, d(B,A), d(C,B)}.
    std::vector<float> stations(line.size(), 0.0f);
    for (size_t i = 1; i < ships.size(); ++i) {
        ColumnShip follower, ahead;
        follower.m_pSceneObject = ships[i].get();
        ahead.m_pSceneObject = ships[i - 1].get();
        stations[i] = g_ColumnMovement.StationDistance(follower, ahead);
    }
    std::string why;
    // Only a result above 0 is reported, so only a follower can be named as out of line.
    const int out = FindShipOutOfLine(line, stations, why);
    if (out > 0)
        report.Problem("column " + std::to_string(number) + " is not in line ahead: " + names[static_cast<size_t>(out)] +
                       " " + why);
}

} // namespace

// Steps run in this order: options, artillery, map, scenery, units, columns, parameters. Units
// must come before columns and parameters, because those checks look names up in the unit tables
// built in the unit loop.
CAMPAIGNSIM_COMMAND(inspect, "<map> [--root FOLDER]") {
    std::string root = args.Get("root", Platform::ProgramFolder());
    // The trailing separator lets every path below be formed by plain concatenation of root and a
    // relative folder.
    root = Platform::WithTrailingSeparator(root);
    const std::string map = args.Get("");
    if (map.empty()) {
        std::fprintf(stderr, "inspect: name a map file\n");
        return 2;
    }
    // A map file that exists as given is used as is. Otherwise the name is looked for under the
    // root: "north.map" with root "C:/game/" becomes "C:/game/Maps/north.map".
    const std::string mapPath = Platform::FileExists(map) ? map : root + "Maps/" + map;
    // The readers' own lines go to the driver's log and are shown at the end.
    Vorna2::g_Log.SetCopyStream(nullptr);
    Vorna2::g_Log.Open();
    CampaignSim::InspectReport report(root);
    report.Line("inspect " + map);

    // The artillery is read before any unit because the list is passed to each unit's description
    // read below.
    std::vector<GunType> artillery;
    // A partial load is reported but not fatal; the gun types that did load are still listed and
    // used.
    if (!g_DataIO.LoadArtillery((root + "Data/Artillery/Artillery.xml").c_str(), &artillery))
        report.Problem("the artillery list does not load whole");
    std::string names;
    for (const GunType& t : artillery) names += std::string(" ") + t.m_szName;
    report.Line("artillery " + std::to_string(artillery.size()) + ":" + names);
    if (artillery.empty()) report.Problem("the artillery list has no gun types");

    MapDescriptionRecord desc;
    std::vector<D3DXMATRIX> statics, places;
    std::vector<MapUnitRecord> units;
    std::vector<MapColumnRecord> columns;
    // Without a map there is nothing further to check, so the report ends here with the problems
    // found so far.
    if (!g_DataIO.ReadGameMap(mapPath.c_str(), &desc, &statics, &units, &places, &columns)) {
        report.Problem("the map file " + mapPath + " does not read");
        return report.Finish();
    }
    report.Line("map \"" + std::string(desc.m_szName) + "\" statics " + std::to_string(statics.size()) + " units " +
                std::to_string(units.size()) + " columns " + std::to_string(columns.size()));
    report.CheckFile("Textures/", desc.m_szSkyTexture, "sky texture");
    report.CheckFile("Textures/", desc.m_szWaterTexture, "water texture");

    // The scenery as the game places it, its last model being the one that
    // ships run aground on.
    std::vector<std::unique_ptr<Vorna2::CDX9KelSceneObject>> ground;
    std::vector<std::string> groundNames;
    // Entry i of the description's static objects is placed by statics[i]. A static gets a
    // collision object only when its first model loads and it has a placement.
    for (size_t i = 0; i < desc.m_stdvStaticObjects.size(); ++i) {
        const MapStaticObjectRecord& s = desc.m_stdvStaticObjects[i];
        const Vorna2::CDX9KelModel* model = report.LoadModel("Models/Statics/", s.m_szModel1);
        report.Line(std::string("static ") + s.m_szName + " " + s.m_szModel1 + " faces " +
                    std::to_string(model ? model->m_dwFaces : 0));
        report.CheckModels("Models/Statics/", s, s.m_szName);
        const char* last = *s.m_szModel3 ? s.m_szModel3 : *s.m_szModel2 ? s.m_szModel2 : s.m_szModel1;
        Vorna2::CDX9KelModel* collision = model && i < statics.size() ? report.LoadModel("Models/Statics/", last) : nullptr;
        if (collision == nullptr) continue;
        auto object = std::make_unique<Vorna2::CDX9KelSceneObject>();
        object->AddModel(collision);
        object->m_mWorld = statics[i];
        ground.push_back(std::move(object));
        groundNames.push_back(s.m_szName);
    }

    // Both tables hold only units whose description loaded. A column or parameter naming any other
    // unit is therefore reported as naming no unit.
    std::map<std::string, std::pair<int, std::string>> unitInfo; // name -> side, kind
    std::map<std::string, size_t> unitIndex;                      // name -> place in the file
    for (size_t i = 0; i < units.size(); ++i) {
        const MapUnitRecord& u = units[i];
        const std::string name = u.m_szName;
        const int side = GetSide(u);
        const D3DXMATRIX& m = places[i];
        bool outside = false;
        // The position is the matrix's translation (x in _41, z in _43), and height is not
        // checked. The bounds are inclusive, so a unit exactly on the map's edge counts as inside.
        if (m._41 < desc.m_vMapMin.x || m._41 > desc.m_vMapMax.x || m._43 < desc.m_vMapMin.z ||
            m._43 > desc.m_vMapMax.z)
            outside = true;

        GameObjectRecord object;
        object.m_Unit = u;
        if (!g_DataIO.LoadGameObjectXML((root + "Data/Parameters/" + u.m_szDescriptionFile).c_str(), &object,
                                        artillery)) {
            report.Line("unit " + name + " side " + std::to_string(side));
            report.Problem("unit " + name + ": description " + u.m_szDescriptionFile + " does not load");
            // A unit whose description fails gets only its line and this problem; the later side,
            // model and grounding checks are skipped.
            continue;
        }
        const std::string kind = KindOf(object);
        unitInfo[name] = {side, kind};
        unitIndex[name] = i;
        std::string line = "unit " + name + " side " + std::to_string(side) + " " + kind;
        if (!object.m_pBattleData) {
            report.Problem("unit " + name + ": description " + u.m_szDescriptionFile + " gives no battle data");
        } else {
            const BattleDataBlock& b = *object.m_pBattleData;
            line += " parts " + std::to_string(b.m_stdvDesignParts.size()) + " towers " +
                    std::to_string(b.m_stdvMGTowers.size()) + " pipes " + std::to_string(b.m_stdvPipes.size()) +
                    " guns " + std::to_string(GunCount(b));
            if (kind == "Ship" && b.m_stdvDesignParts.size() != 6)
                report.Problem("ship " + name + " has " + std::to_string(b.m_stdvDesignParts.size()) +
                               " hull parts, not 6");
        }
        // A unit of no side must be a mine, and a unit of side 1 or 2 must be a ship or a fort.
        if (side == SIDE_UNSIDE && kind != "Mine") report.Problem("unit " + name + " of no side is no mine");
        if ((side == SIDE_1 || side == SIDE_2) && kind != "Ship" && kind != "Fort")
            report.Problem("unit " + name + " of side " + std::to_string(side) + " is neither ship nor fort");
        // The animated-model check returns text that is appended to the unit's report line.
        if (side == SIDE_1 || side == SIDE_2) line += report.CheckAnimatedModel(u, object);
        report.Line(line);
        if (outside) report.Problem("unit " + name + " stands outside the map area");
        // A ship whose sphere, grown by a little sea room, touches the
        // scenery runs aground on its first move.
        if (kind == "Ship")
            if (const Vorna2::CDX9KelModel* model = report.LoadModel("Models/Units/", u.m_szModel1)) {
                // The model's sphere centre is added to the unit's position without applying its
                // rotation. At (100, 0, 50), with centre (0, 3, -2) and radius 10, the test uses
                // centre (100, 3, 48) and radius 12.
                const D3DXVECTOR3 centre = D3DXVECTOR3(m._41, m._42, m._43) + model->m_vSphereCenter;
                for (size_t g = 0; g < ground.size(); ++g)
                    if (Vorna2::CDX9KelPhysicalManager::SphereTouchesTriangles(ground[g].get(), centre,
                                                                               model->m_fSphereRadius + kSeaRoom)) {
                        report.Problem("ship " + name + " stands on or against the ground of " +
                                       groundNames[g]);
                        // Only the first scenery object the ship touches is reported.
                        break;
                    }
            }
        // The raw side text is quoted so the map's entry can be found.
        if (side == SIDE_NONE) report.Problem("unit " + name + " has no side (\"" + u.m_szSide + "\")");
        report.CheckModels("Models/Units/", u, u.m_szName);
    }

    // The set spans all columns, so the second column that names a ship is the one reported.
    std::set<std::string> placed;
    for (size_t c = 0; c < columns.size(); ++c) {
        const MapColumnRecord& column = columns[c];
        std::string line = "column " + std::to_string(c + 1) + " speed " + std::to_string(column.m_fSpeed) + " ships";
        // Names that are no unit add no side, so they cannot trigger the mixed-sides problem.
        std::set<int> sides;
        for (const std::string& ship : column.m_stdvShipNames) {
            line += " " + ship;
            const auto found = unitInfo.find(ship);
            if (found == unitInfo.end()) {
                report.Problem("column " + std::to_string(c + 1) + " names " + ship + ", which is no unit");
                continue;
            }
            sides.insert(found->second.first);
            if (found->second.second != "Ship") report.Problem("column ship " + ship + " is no ship");
            if (!placed.insert(ship).second) report.Problem("ship " + ship + " stands in two columns");
        }
        if (column.m_stdvShipNames.empty()) report.Problem("column " + std::to_string(c + 1) + " is empty");
        if (sides.size() > 1) report.Problem("column " + std::to_string(c + 1) + " mixes the sides");
        report.Line(line);
        // Column numbers in the report start at 1.
        CheckLineAhead(report, c + 1, column, units, places, unitIndex);
    }

    // The map's parameters name units to destroy and the computer's
    // purposes: each name must be a unit of the map.
    MapParameters params;
    // The parameters are found from the map's file name alone, under the root's Data/Maps folder,
    // wherever the map itself was read from.
    const std::string paramsPath = root + "Data/Maps/" + MapParameterFileName(std::filesystem::path(mapPath).filename().string());
    // A map without parameters is not a problem; it only gets a report line.
    if (!Platform::FileExists(paramsPath)) {
        report.Line("parameters none");
    } else if (!LoadMapParameters(paramsPath, &params)) {
        report.Problem("the map parameters " + paramsPath + " do not read");
    } else {
        // Each checked name must be a unit whose description loaded.
        auto named = [&](const std::string& what, const std::string& unit) {
            if (unitInfo.find(unit) == unitInfo.end()) report.Problem(what + " \"" + unit + "\" names no unit of the map");
        };
        for (const std::string& t : params.m_stdvSide1Targets) named("side 1 target", t);
        for (const std::string& t : params.m_stdvSide2Targets) named("side 2 target", t);
        // The tasks are loaded into an AI system so that their purposes can be read back through
        // GetTasks.
        CDX9KelAISystem ai;
        if (params.m_pTasks) ai.LoadTasks(params.m_pTasks.get());
        size_t purposes = 0;
        for (const AITask& task : ai.GetTasks())
            for (const AIPurpose& purpose : task.m_stdvPurposes) {
                ++purposes;
                named("purpose", purpose.m_szName);
                for (const std::string& t : purpose.m_stdvTargets) named("purpose target", t);
            }
        report.Line("parameters targets " + std::to_string(params.m_stdvSide1Targets.size()) + " " +
                    std::to_string(params.m_stdvSide2Targets.size()) + " purposes " + std::to_string(purposes));
    }
    // Finish gives the exit code: 0 when no problem was reported, 1 otherwise.
    return report.Finish();
}

// The load of a battle map from its file, as the battle program loads one:
// the game's reader (LoadBattleMapFromFile) on the headless game session,
// with the map's scene tree, sea, players, ships and directors. Two maps:
//   - demo_battle: the demo strait as it ships (800 x 120 x 800 at a node
//     size of 50: 1,024 leaves);
//   - cap_battle: the same file with a node size of 12.5, which splits its
//     box into 64 x 16 x 64 = 65,536 leaves, the most a map's tree may have.
// The loads of the two maps take turns; the previous map is cleared between
// loads, outside the time. Prints per map the median, fastest and slowest
// load in milliseconds, with the leaves of the loaded map's tree.
// Then the refusal of a harbour map whose file name is too long to be a
// path: 400,000 parts of "a/" (800 KB, under the scenario reader's cap), as
// a hostile scenario may name one; median, fastest and slowest of as many
// refusals as loads.
// usage: bench_seabattle_map_load [loads] (default 15 of each map)
#include "bench/BenchReport.h"
#include "common/DemoData.h"
#include "common/GameSession.h"
#include "engine3/core/scene/CDXSceneTree.h"
#include "platform/os/Paths.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/shell/CScene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace SeaBattle;

namespace {

constexpr const char* kDemoMap = "demo_battle.btlmapxml";
constexpr const char* kCapMap = "cap_battle.btlmapxml";
constexpr const char* kDemoNodeSize = "<NodeSize>50</NodeSize>";
constexpr const char* kCapNodeSize = "<NodeSize>12.5</NodeSize>";
constexpr int kLoads = 15;

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

struct MapLoads {
    const char* file;
    std::vector<double> ms;
    DWORD leaves = 0;
};

// One load of the map, as the game loads it; false when it failed.
bool LoadOnce(CVR3GAMEIO& io, MapLoads& loads) {
    CVR3GAMEBattleMap* map = io.m_pBattleMap;
    map->Clear();
    const auto start = std::chrono::steady_clock::now();
    const bool loaded = io.LoadBattleMapFromFile(loads.file, false, nullptr);
    const auto end = std::chrono::steady_clock::now();
    if (!loaded) return false;
    loads.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    const Vorna3D::CDXSceneTree* tree = io.m_pScene->GetSceneTree(map->m_BaseMap.m_iSceneTreeIndex);
    loads.leaves = tree ? tree->m_dwLeafCount : 0;
    return true;
}

void Report(MapLoads& loads) {
    std::sort(loads.ms.begin(), loads.ms.end());
    const std::string name =
        std::string("map_load/") + std::string(loads.file).substr(0, std::string(loads.file).find('.'));
    const std::string leaves = "leaves=" + std::to_string(loads.leaves) + " loads=" + std::to_string(loads.ms.size());
    VornaBench::Figure(name + "_median", loads.ms[loads.ms.size() / 2], "ms", leaves);
    VornaBench::Figure(name + "_fastest", loads.ms.front(), "ms");
    VornaBench::Figure(name + "_slowest", loads.ms.back(), "ms");
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vorna_bench_map_load";
    const fs::path maps = dir / "Battle_Maps";
    fs::create_directories(maps);
    VornaTest::LinkDemoData(Platform::ProgramFolder());
    fs::copy_file(fs::path(VORNA_BIN_DIR) / "engine.ini", dir / "engine.ini", fs::copy_options::overwrite_existing);

    VornaTest::GameSession session;
    VornaTest::GameSession::Options options;
    options.dataFolder = dir.string() + "/";
    if (!session.Start(options)) {
        std::fprintf(stderr, "bench_seabattle_map_load: the game did not start (see %s)\n", session.LogPath().c_str());
        return 1;
    }
    CVR3GAMEIO io;
    io.m_pScene = session.Scene();
    io.m_pBattleMap = CVR3GAMEManager::Get().GetBattleMap();
    io.InitFrom(std::string(VORNA_BIN_DIR) + "/folders.ini", Platform::ProgramFolder(), session.DataFolder());
    if (!io.LoadBattleArtilleryList("demo_guns.artlstxml")) {
        std::fprintf(stderr, "bench_seabattle_map_load: the demo's guns did not load (see %s)\n",
                     session.LogPath().c_str());
        return 1;
    }
    // Both maps are read from the bench's own folder: the demo map as it
    // ships and its copy at the leaf cap.
    std::string demo;
    const bool read = Platform::ReadFile(io.MakePath(CVR3GAMEIO::FOLDER_BATTLE_MAPS, kDemoMap), demo);
    const std::size_t at = demo.find(kDemoNodeSize);
    if (!read || at == std::string::npos) {
        std::fprintf(stderr, "bench_seabattle_map_load: %s has no %s\n", kDemoMap, kDemoNodeSize);
        return 1;
    }
    std::string cap = demo;
    cap.replace(at, std::string(kDemoNodeSize).size(), kCapNodeSize);
    if (!WriteFile(maps / kDemoMap, demo) || !WriteFile(maps / kCapMap, cap)) {
        std::fprintf(stderr, "bench_seabattle_map_load: cannot write into %s\n", maps.c_str());
        return 1;
    }
    io.m_strFolders[CVR3GAMEIO::FOLDER_BATTLE_MAPS] = maps.string() + "/";

    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : kLoads;
    MapLoads loads[] = {{kDemoMap, {}}, {kCapMap, {}}};
    for (int i = 0; i < count; ++i)
        for (MapLoads& l : loads)
            if (!LoadOnce(io, l)) {
                std::fprintf(stderr, "bench_seabattle_map_load: %s did not load (see %s)\n", l.file,
                             session.LogPath().c_str());
                return 1;
            }
    io.m_pBattleMap->Clear();
    for (MapLoads& l : loads) Report(l);

    std::string longName;
    longName.reserve(800020);
    for (int i = 0; i < 400000; ++i) longName += "a/";
    longName += "harbour.hrbmapxml";
    io.m_pHarbourMap = CVR3GAMEManager::Get().GetHarbourMap();
    MapLoads refusals{"harbour_long_name", {}};
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = io.LoadHarbourMapFromFile(longName.c_str(), nullptr);
        const auto end = std::chrono::steady_clock::now();
        if (loaded) {
            std::fprintf(stderr, "bench_seabattle_map_load: a harbour map of an 800 KB name loaded\n");
            return 1;
        }
        refusals.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(refusals.ms.begin(), refusals.ms.end());
    const std::string bytes = "name_bytes=" + std::to_string(longName.size()) + " refusals=" + std::to_string(count);
    VornaBench::Figure("map_load/harbour_long_name_refusal_median", refusals.ms[refusals.ms.size() / 2], "ms", bytes);
    VornaBench::Figure("map_load/harbour_long_name_refusal_fastest", refusals.ms.front(), "ms");
    VornaBench::Figure("map_load/harbour_long_name_refusal_slowest", refusals.ms.back(), "ms");
    session.Stop();
    return 0;
}

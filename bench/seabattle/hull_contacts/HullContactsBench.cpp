// The CPU time of a battle whose ships test hulls that cost far more than the
// demo's in every contact. Two ships whose bounding spheres meet walk their
// hulls' octrees together and test, in every pair of leaves that meet, each
// leaf's vertices against the other's faces, every physics step. The battle
// is fought by battlesim battle (the computer on both sides, headless) from
// a program folder of the bench's own: a copy of battlesim beside links to
// the game's data, except the cruiser's collision hull
// (Data/Models/cruiser_collision.x), which is written for each battle:
//   - demo: the demo hull (10.5 m long, 8 leaves of at most 14 faces);
//   - compact_16m_256: a 16 m cube of 256 distinct large triangles, one
//     octree leaf at the most faces and vertices a leaf may hold (and so at
//     the most vertex-face pairs a hull's leaves may hold);
//   - compact_64m_256: the same at 64 m, six times the cruiser's length, so
//     that ships meet far more often;
//   - compact_16m_257: one face more, which the hull refuses;
//   - compact_16m_2048: 2,048 faces in the cube (180 KB), refused;
//   - leaves_4x128: a 16 x 4 x 16 m hull of 4 leaves of 8 x 4 x 8 m, each
//     holding 128 faces of its own (the most vertex-face pairs);
//   - leaves_8x256: an 8 x 2 x 16 m hull of 8 leaves of 4 x 2 x 4 m, each
//     holding 256 faces of its own (the most faces a leaf may hold and the
//     most face copies a hull may have), refused for its pairs;
//   - leaves_64x32: a 1 x 0.25 x 16 m hull of 64 leaves of 0.5 x 0.25 x 0.5 m,
//     each holding 32 faces of its own (the most leaves, face copies and
//     vertex-face pairs at once).
// Prints the CPU time (user and system) of each battle's process in seconds
// with its multiple of the demo battle's, its wall time, peak resident size,
// result and hash, the hull file's size, and whether the log refused the
// hull.
// usage: bench_seabattle_hull_contacts [--minutes M] [--map FILE] [name...]
//   (default 1 minute of the demo strait, demo_battle.btlmapxml; names pick
//   battles, the demo's is always fought first)
#include "bench/BenchReport.h"
#include "bench/common/DemoBattleRun.h"
#include "common/HostileModels.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHull = "Data/Models/cruiser_collision.x";

// Links every entry of `from` into `to` but the one on the way to `keep`
// (a path relative to `from`), into whose folder it descends; `keep` itself
// is left for the battles to write.
bool LinkAllBut(const fs::path& from, const fs::path& to, const fs::path& keep) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return false;
    const std::string first = keep.begin()->string();
    const fs::path rest = keep.lexically_relative(first);
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        if (name == first) {
            if (rest != "." && !rest.empty() && !LinkAllBut(e.path(), to / name, rest)) return false;
            continue;
        }
        fs::create_symlink(e.path(), to / name, ec);
        if (ec) return false;
    }
    return !ec;
}

// The program folder: battlesim itself (the program finds its data beside
// its own file, so it is a file of this folder, not a link) and links to
// the rest of the game's folder but the cruiser's hull.
bool MakeProgramFolder(const fs::path& bin, const fs::path& dir) {
    return LinkAllBut(bin, dir, kHull) && BenchBattle::PlaceBattlesim(bin, dir);
}

// Whether the battle's log refused the hull for its size.
bool HullRefused(const BenchBattle::Battle& b) {
    return b.output.find("CDX9KelCollisionModel::CreateFromModel : ") != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 1;
    std::string map = "demo_battle.btlmapxml";
    std::vector<std::string> picked;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--minutes") == 0) minutes = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--map") == 0) map = argv[++i];
        else picked.emplace_back(argv[i]);
    }
    if (minutes < 1 || minutes > 60) minutes = 1;
    const fs::path bin = VORNA_BIN_DIR;
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_hull_contacts_" + std::to_string(getpid()));
    const std::string demoHull = BenchBattle::ReadText(bin / kHull);
    using Writer = std::function<bool(const fs::path&)>;
    struct Variant {
        const char* name;
        Writer write;
    } const variants[] = {
        {"demo",
         [&](const fs::path& p) {
             std::ofstream out(p, std::ios::binary | std::ios::trunc);
             out << demoHull;
             return !demoHull.empty() && static_cast<bool>(out);
         }},
        {"compact_16m_256", [](const fs::path& p) { return VornaTest::WriteCompactHullModel(p, 256, 16.0f); }},
        {"compact_64m_256", [](const fs::path& p) { return VornaTest::WriteCompactHullModel(p, 256, 64.0f); }},
        {"compact_16m_257", [](const fs::path& p) { return VornaTest::WriteCompactHullModel(p, 257, 16.0f); }},
        {"compact_16m_2048", [](const fs::path& p) { return VornaTest::WriteCompactHullModel(p, 2048, 16.0f); }},
        {"leaves_4x128",
         [](const fs::path& p) { return VornaTest::WriteScatteredTrianglesModel(p, 2, 2, 128, 8.0f, 4.0f, 8.0f); }},
        {"leaves_8x256",
         [](const fs::path& p) { return VornaTest::WriteScatteredTrianglesModel(p, 2, 4, 256, 4.0f, 2.0f, 4.0f); }},
        {"leaves_64x32",
         [](const fs::path& p) { return VornaTest::WriteScatteredTrianglesModel(p, 2, 32, 32, 0.5f, 0.25f, 0.5f); }},
    };
    if (!MakeProgramFolder(bin, dir)) {
        std::fprintf(stderr, "bench_seabattle_hull_contacts: cannot make the program folder %s from %s\n", dir.c_str(),
                     bin.c_str());
        return 1;
    }
    int status = 0;
    double demoCpu = 0.0;
    for (const Variant& v : variants) {
        bool wanted = picked.empty() || std::strcmp(v.name, "demo") == 0;
        for (const std::string& name : picked) wanted = wanted || name == v.name;
        if (!wanted) continue;
        const std::string name = std::string("hull_contacts/") + v.name + "_cpu";
        const fs::path hull = dir / kHull;
        std::error_code ec;
        fs::remove(hull, ec);
        const bool written = v.write(hull);
        const BenchBattle::Battle b = written ? BenchBattle::Fight(dir, map, minutes) : BenchBattle::Battle{};
        if (!b.ran) {
            std::printf("%s error: battlesim battle failed (see %s)\n", name.c_str(), (dir / "battle.out").c_str());
            status = 1;
            continue;
        }
        if (demoCpu == 0.0) demoCpu = b.cpuSeconds;
        char extra[320];
        std::snprintf(extra, sizeof extra,
                      "x_demo=%.2f wall_s=%.1f peak_mb=%.0f hull_kb=%ju result=%s hash=%s refused=%s",
                      demoCpu > 0.0 ? b.cpuSeconds / demoCpu : 0.0, b.wallSeconds, static_cast<double>(b.peakKb) / 1e3,
                      static_cast<std::uintmax_t>((fs::file_size(hull, ec) + 512) / 1024), b.result.c_str(),
                      b.hash.c_str(), HullRefused(b) ? "yes" : "no");
        VornaBench::Figure(name, b.cpuSeconds, "s", extra);
    }
    // A failed battle leaves the folder with its output.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

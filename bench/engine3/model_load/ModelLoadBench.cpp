// The load of a large text ".x" model as the battle program loads a ship's
// model: the graphics resource manager's CreateModelFromFile on a headless
// device, with the hierarchy allocator's normals, tangent frame and
// optimisation. Two models are written into the bench's own folder, each
// about 28 MB by default, as exporters write them (six decimals, a value
// and its separator per line):
//   - grid: one smooth mesh on a grid of quads, a position, normal and
//     texture coordinate per grid point, one material;
//   - cone: a flat-shaded cone of triangles around one tip, one normal per
//     face, so the tip and every rim point carry several normals;
//   - terse: triangles on a grid of whole-number points, nothing else, the
//     least text per vertex and face (the engine computes the normals).
//
// Memory is measured twice, both as what the load adds over the state after
// the same load of a demo model (the demo cruiser hull, loaded and released
// first, so the program's own start and the device are in the baseline):
//   - heap: the highest sum of live operator new blocks during the load,
//     minus the live sum before it;
//   - rss: the process's peak resident size after the load minus its peak
//     after the demo model's load.
// Each is given in MB and as a multiple of the file's size. Each model loads
// in a process of its own (after the demo hull), so the resident peak is
// that model's.
// usage: bench_engine3_model_load [megabytes] [grid|cone|terse]
//   (default 28 MB and every model; a model named loads alone, in the
//   program's own process, e.g. under a heap profiler)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bench/BenchReport.h"
#include "common/OffscreenDevice.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/resources/CDX9KelModel.h"

// ---- the heap counter ----
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* Counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void Uncounted(void* p) {
    if (!p) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

using namespace Vorna3D;
namespace fs = std::filesystem;

namespace {

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A grid of `side` x `side` points as one text mesh with normals, texture
// coordinates and a material list; faces are quads.
bool WriteGridModel(const fs::path& path, int side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const long points = static_cast<long>(side) * side;
    const long quads = static_cast<long>(side - 1) * (side - 1);
    auto height = [side](int x, int z) {
        return 3.0 * std::sin(x * 0.071) * std::cos(z * 0.053) + 0.37 * ((x * 7 + z * 13) % side) / side;
    };
    std::fprintf(f, "xof 0303txt 0032\n\nFrame Grid {\n FrameTransformMatrix {\n"
                    "  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
                    "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n"
                    " Mesh Grid {\n  %ld;\n",
                 points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "  %.6f;%.6f;%.6f;%c\n", x * 0.25 - side * 0.125, height(x, z), z * 0.25 - side * 0.125,
                         z == side - 1 && x == side - 1 ? ';' : ',');
    auto faces = [&] {
        std::fprintf(f, "  %ld;\n", quads);
        for (int z = 0; z + 1 < side; ++z)
            for (int x = 0; x + 1 < side; ++x) {
                const long a = static_cast<long>(z) * side + x;
                std::fprintf(f, "  4;%ld,%ld,%ld,%ld;%c\n", a, a + side, a + side + 1, a + 1,
                             z == side - 2 && x == side - 2 ? ';' : ',');
            }
    };
    faces();
    std::fprintf(f, "  MeshNormals {\n  %ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const double dx = height(x + 1, z) - height(x - 1, z), dz = height(x, z + 1) - height(x, z - 1);
            const double len = std::sqrt(dx * dx + 0.25 + dz * dz);
            std::fprintf(f, "  %.6f;%.6f;%.6f;%c\n", -dx / len, 0.5 / len, -dz / len,
                         z == side - 1 && x == side - 1 ? ';' : ',');
        }
    faces();
    std::fprintf(f, "  }\n  MeshTextureCoords {\n  %ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "  %.6f;%.6f;%c\n", static_cast<double>(x) / (side - 1),
                         static_cast<double>(z) / (side - 1), z == side - 1 && x == side - 1 ? ';' : ',');
    std::fprintf(f, "  }\n  MeshMaterialList {\n  1;\n  %ld;\n", quads);
    for (long i = 0; i < quads; ++i) std::fprintf(f, "  0%s\n", i + 1 == quads ? ";" : ",");
    std::fprintf(f, "   Material {\n    0.800000;0.800000;0.800000;1.000000;;\n    8.000000;\n"
                    "    0.100000;0.100000;0.100000;;\n    0.000000;0.000000;0.000000;;\n   }\n  }\n }\n}\n");
    return std::fclose(f) == 0;
}

// A cone of `segments` triangles, flat-shaded: each face lists its own
// normal at all three corners.
bool WriteConeModel(const fs::path& path, int segments) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const double pi = 3.14159265358979323846;
    std::fprintf(f, "xof 0303txt 0032\n\nFrame Cone {\n Mesh Cone {\n  %d;\n  0.000000;2.000000;0.000000;,\n",
                 segments + 1);
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * i / segments;
        std::fprintf(f, "  %.6f;0.000000;%.6f;%c\n", std::cos(a), std::sin(a), i + 1 == segments ? ';' : ',');
    }
    auto faces = [&](bool normals) {
        std::fprintf(f, "  %d;\n", segments);
        for (int i = 0; i < segments; ++i) {
            const char end = i + 1 == segments ? ';' : ',';
            if (normals)
                std::fprintf(f, "  3;%d,%d,%d;%c\n", i, i, i, end);
            else
                std::fprintf(f, "  3;0,%d,%d;%c\n", i + 1, (i + 1) % segments + 1, end);
        }
    };
    faces(false);
    std::fprintf(f, "  MeshNormals {\n  %d;\n", segments);
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * (i + 0.5) / segments;
        std::fprintf(f, "  %.6f;0.447214;%.6f;%c\n", 0.894427 * std::cos(a), 0.894427 * std::sin(a),
                     i + 1 == segments ? ';' : ',');
    }
    faces(true);
    std::fprintf(f, "  }\n }\n}\n");
    return std::fclose(f) == 0;
}

// Two triangles per cell of a `side` x `side` grid of whole-number points.
bool WriteTerseModel(const fs::path& path, int side) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const long points = static_cast<long>(side) * side;
    const long triangles = 2L * (side - 1) * (side - 1);
    std::fprintf(f, "xof 0303txt 0032\nMesh Terse {\n%ld;\n", points);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            std::fprintf(f, "%d;%d;%d;%c\n", x, (x * 7 + z * 3) % 5, z, z == side - 1 && x == side - 1 ? ';' : ',');
    std::fprintf(f, "%ld;\n", triangles);
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            const long a = static_cast<long>(z) * side + x;
            const bool last = z == side - 2 && x == side - 2;
            std::fprintf(f, "3;%ld,%ld,%ld;,\n3;%ld,%ld,%ld;%c\n", a, a + side, a + 1, a + 1, a + side, a + side + 1,
                         last ? ';' : ',');
        }
    std::fprintf(f, "}\n");
    return std::fclose(f) == 0;
}

struct Load {
    bool ok = false;
    double seconds = 0;
    long long heapAdded = 0;
    long rssAddedKb = 0;
};

// Loads the model and releases it; the figures are the load's own.
Load LoadOnce(CDX9KelGraphicsResManager& res, const std::string& folder, const char* file) {
    Load l;
    const long long liveBefore = g_live.load();
    g_peak.store(liveBefore);
    const long rssBefore = PeakRssKb();
    const auto start = std::chrono::steady_clock::now();
    CDX9KelModel* model = res.CreateModelFromFile(folder.c_str(), file, "", "");
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.heapAdded = g_peak.load() - liveBefore;
    l.rssAddedKb = PeakRssKb() - rssBefore;
    l.ok = model != nullptr;
    if (model) res.ReleaseResource(model);
    return l;
}

// The demo hull, then the model, on a device of this process's own;
// prints the figures and gives the process's exit code.
int LoadInOwnProcess(const fs::path& dir, const char* model, const std::string& shape) {
    VornaTest::OffscreenDevice gfx;
    if (!gfx.Create()) {
        std::fprintf(stderr, "bench_engine3_model_load: no GL context\n");
        return 1;
    }
    CDX9KelGraphicsResManager res;
    if (!res.Init(gfx.m_pDevice)) {
        std::fprintf(stderr, "bench_engine3_model_load: the resource manager did not start\n");
        return 1;
    }
    const std::string models = std::string(VORNA_BIN_DIR) + "/Data/Models/";
    const Load demo = LoadOnce(res, models, "cruiser_hull.x");
    const std::string file = std::string(model) + ".x";
    const Load l = LoadOnce(res, dir.string() + "/", file.c_str());
    if (!demo.ok || !l.ok) {
        std::fprintf(stderr, "bench_engine3_model_load: %s did not load (see %s)\n",
                     demo.ok ? file.c_str() : "cruiser_hull.x", (dir / "Vorna3Log.log").c_str());
        return 1;
    }
    const double fileMb = static_cast<double>(fs::file_size(dir / file)) / 1e6;
    const std::string name = std::string("model_load/") + model;
    char size[32];
    std::snprintf(size, sizeof size, "file_mb=%.3f ", fileMb);
    VornaBench::Figure(name + "_demo_hull_first", demo.seconds * 1e3, "ms");
    VornaBench::Figure(name, l.seconds * 1e3, "ms", size + shape);
    VornaBench::Figure(name + "_heap_added", static_cast<double>(l.heapAdded) / 1e6, "MB");
    VornaBench::Figure(name + "_heap_ratio", static_cast<double>(l.heapAdded) / 1e6 / fileMb, "x_file");
    VornaBench::Figure(name + "_rss_added", static_cast<double>(l.rssAddedKb) / 1e3, "MB");
    VornaBench::Figure(name + "_rss_ratio", static_cast<double>(l.rssAddedKb) / 1e3 / fileMb, "x_file");
    res.Release();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 28.0;
    VornaTest::UseHeadlessDrivers();
    // A folder of this run's own: the models are large, and go at the end
    // of a run that loaded them all.
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_model_load_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.Open((dir / "Vorna3Log.log").c_str());
    // About 156 bytes of the file per grid point.
    const int side = std::max(4, static_cast<int>(std::sqrt(megabytes * 1e6 / 156.0)));
    // About 115 bytes per segment.
    const int segments = std::max(8, static_cast<int>(megabytes * 1e6 / 115.0));
    // About 60 bytes per point.
    const int terseSide = std::max(4, static_cast<int>(std::sqrt(megabytes * 1e6 / 60.0)));
    if (!WriteGridModel(dir / "grid.x", side) || !WriteConeModel(dir / "cone.x", segments) ||
        !WriteTerseModel(dir / "terse.x", terseSide)) {
        std::fprintf(stderr, "bench_engine3_model_load: cannot write into %s\n", dir.c_str());
        return 1;
    }

    struct Model {
        const char* name;
        std::string shape;
    } bigModels[] = {
        {"grid", "vertices=" + std::to_string(static_cast<long>(side) * side) +
                     " quads=" + std::to_string(static_cast<long>(side - 1) * (side - 1))},
        {"cone", "vertices=" + std::to_string(segments + 1) + " triangles=" + std::to_string(segments)},
        {"terse", "vertices=" + std::to_string(static_cast<long>(terseSide) * terseSide) +
                      " triangles=" + std::to_string(2L * (terseSide - 1) * (terseSide - 1))},
    };
    // Each model in a process of its own, so that the peak resident size
    // is that model's alone.
    int status = 0;
    if (argc > 2) {
        status = 1;
        for (const Model& m : bigModels)
            if (std::string(argv[2]) == m.name) status = LoadInOwnProcess(dir, m.name, m.shape);
        if (status) std::fprintf(stderr, "bench_engine3_model_load: %s did not load\n", argv[2]);
    } else {
        for (const Model& m : bigModels) {
            const pid_t child = fork();
            if (child == 0) std::_Exit(LoadInOwnProcess(dir, m.name, m.shape));
            int rc = 1;
            if (child < 0 || waitpid(child, &rc, 0) != child || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) status = 1;
        }
    }
    // A failed load leaves the folder with its log.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

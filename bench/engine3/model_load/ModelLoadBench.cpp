// The load of a large text ".x" model as the battle program loads a ship's
// model: the graphics resource manager's CreateModelFromFile on a headless
// device, with the hierarchy allocator's normals, tangent frame and
// optimisation. The models (bench/common/ModelFiles.h) are written into the
// bench's own folder: grid, cone and terse of about the size asked for, and
// the hand-made frames, faces3 and fan16, which may be read or refused.
//
// Memory is measured twice, both as what the load adds over the state after
// the same load of a demo model (the demo cruiser hull, loaded and released
// first, so the program's own start and the device are in the baseline):
//   - heap: the highest sum of live operator new blocks during the load,
//     minus the live sum before it;
//   - rss: the process's peak resident size after the load minus its peak
//     after the demo model's load.
// Each is given in MB and as a multiple of the file's size; the load's line
// says whether the model was read or refused. Each model loads in a process
// of its own (after the demo hull), so the resident peak is that model's.
// usage: bench_engine3_model_load [megabytes] [grid|cone|terse|frames|faces3|fan16]
//   (default 28 MB and every model; a model named loads alone, in the
//   program's own process, e.g. under a heap profiler)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchReport.h"
#include "bench/common/HeapCounter.h"
#include "bench/common/ModelFiles.h"
#include "common/OffscreenDevice.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/resources/CDX9KelModel.h"

using namespace Vorna3D;
namespace fs = std::filesystem;

namespace {

struct Load {
    bool ok = false;
    double seconds = 0;
    long long heapAdded = 0;
    long rssAddedKb = 0;
};

// Loads the model and releases it; the figures are the load's own.
Load LoadOnce(CDX9KelGraphicsResManager& res, const std::string& folder, const char* file) {
    Load l;
    const long long liveBefore = VornaBench::LiveHeap();
    VornaBench::ResetHeapPeak();
    const long rssBefore = VornaBench::PeakRssKb();
    const auto start = std::chrono::steady_clock::now();
    CDX9KelModel* model = res.CreateModelFromFile(folder.c_str(), file, "", "");
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.heapAdded = VornaBench::HeapPeak() - liveBefore;
    l.rssAddedKb = VornaBench::PeakRssKb() - rssBefore;
    l.ok = model != nullptr;
    if (model) res.ReleaseResource(model);
    return l;
}

// The demo hull, then the model, on a device of this process's own;
// prints the figures and gives the process's exit code.
int LoadInOwnProcess(const fs::path& dir, const VornaBench::BenchModel& m) {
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
    const std::string file = std::string(m.name) + ".x";
    const Load l = LoadOnce(res, dir.string() + "/", file.c_str());
    if (!demo.ok || (!l.ok && !m.mayBeRefused)) {
        std::fprintf(stderr, "bench_engine3_model_load: %s did not load (see %s)\n",
                     demo.ok ? file.c_str() : "cruiser_hull.x", (dir / "Vorna3Log.log").c_str());
        return 1;
    }
    const double fileMb = static_cast<double>(fs::file_size(dir / file)) / 1e6;
    const std::string name = std::string("model_load/") + m.name;
    char size[32];
    std::snprintf(size, sizeof size, "file_mb=%.3f ", fileMb);
    VornaBench::Figure(name + "_demo_hull_first", demo.seconds * 1e3, "ms");
    VornaBench::Figure(name, l.seconds * 1e3, "ms", size + m.shape + (l.ok ? " read" : " refused"));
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
    // A folder of this run's own: the models are large, and each goes once
    // it has been loaded.
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_model_load_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.Open((dir / "Vorna3Log.log").c_str());
    // Each model in a process of its own, so that the peak resident size
    // is that model's.
    int status = 0;
    bool named = false;
    for (const VornaBench::BenchModel& m : VornaBench::BenchModels(megabytes)) {
        if (argc > 2 && std::string(argv[2]) != m.name) continue;
        named = true;
        const fs::path file = dir / (std::string(m.name) + ".x");
        if (!m.write(file)) {
            std::fprintf(stderr, "bench_engine3_model_load: cannot write into %s\n", dir.c_str());
            return 1;
        }
        int failed = 0;
        if (argc > 2) {
            failed = LoadInOwnProcess(dir, m);
        } else {
            const pid_t child = fork();
            if (child == 0) std::_Exit(LoadInOwnProcess(dir, m));
            int rc = 1;
            failed = child < 0 || waitpid(child, &rc, 0) != child || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0;
        }
        if (failed) {
            std::fprintf(stderr, "bench_engine3_model_load: %s did not load\n", m.name);
            status = 1;
        }
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    if (!named) {
        std::fprintf(stderr, "bench_engine3_model_load: no model named %s\n", argv[2]);
        status = 1;
    }
    // A failed load leaves the folder with its log.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

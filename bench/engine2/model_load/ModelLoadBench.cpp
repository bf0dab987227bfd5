// The load of a large text ".x" model as the campaign loads its units'
// models: four units of one model, as the demo strait map has four
// corvettes of a side, each taking its three levels of detail from the
// file through the graphics resource manager's CreateModel on a headless
// device (the first one reads the file, the others share its frames and
// build their own bounds records) and updating their frame matrices and
// bounds as the map does; a unit whose first model is refused takes no
// other. The models (bench/common/ModelFiles.h) are written into the
// bench's own folder: grid, cone and terse of about the size asked for, and
// the hand-made frames, faces3 and fan16, which may be read or refused.
//
// Memory is measured twice, both as what the four units add over the state
// after the same loads of a demo unit's model (the demo monitor, loaded and
// deleted first, so the program's own start and the device are in the
// baseline):
//   - heap: the highest sum of live operator new blocks during the loads,
//     minus the live sum before them;
//   - rss: the process's peak resident size after the loads minus its peak
//     after the demo model's.
// Each is given in MB and as a multiple of the file's size; the line of the
// loads' time says whether the model was read or refused. Each model loads
// in a process of its own, so the resident peak is that model's.
// usage: bench_engine2_model_load [megabytes] [grid|cone|terse|frames|faces3|fan16]
//   (default 28 MB and every model; a model named loads alone, in the
//   program's own process)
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
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/core/resources/CDX9KelModel.h"

using namespace Vorna2;
namespace fs = std::filesystem;

namespace {

constexpr int kUnits = 4;
constexpr int kLevelsOfDetail = 3;

struct Load {
    bool ok = false;
    double seconds = 0;
    long long heapAdded = 0;
    long rssAddedKb = 0;
};

// A model as the map loads one: created, then its frame matrices and
// bounds brought up to date.
CDX9KelModel* LoadUpdatedModel(CDX9KelGraphicsResManager& res, IDirect3DDevice9* device, const std::string& folder,
                               const char* file) {
    CDX9KelModel* m = res.CreateModel(device, folder.c_str(), file);
    if (!m) return nullptr;
    m->UpdateFrameMatrices(m->m_pFrameRoot, m->m_pBounds, &m->m_mWorld);
    m->UpdateFrameBoundingBoxes(m->m_pFrameRoot, m->m_pBounds);
    return m;
}

// The units' models, then all of them deleted; the figures are the loads'.
Load LoadUnits(CDX9KelGraphicsResManager& res, IDirect3DDevice9* device, const std::string& folder, const char* file) {
    Load l;
    const long long liveBefore = VornaBench::LiveHeap();
    VornaBench::ResetHeapPeak();
    const long rssBefore = VornaBench::PeakRssKb();
    const auto start = std::chrono::steady_clock::now();
    l.ok = true;
    for (int unit = 0; unit < kUnits; ++unit) {
        if (!LoadUpdatedModel(res, device, folder, file)) {
            l.ok = false;
            continue;
        }
        for (int lod = 1; lod < kLevelsOfDetail; ++lod) LoadUpdatedModel(res, device, folder, file);
    }
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.heapAdded = VornaBench::HeapPeak() - liveBefore;
    l.rssAddedKb = VornaBench::PeakRssKb() - rssBefore;
    res.DeleteAllModels();
    res.ReleaseAllXFiles();
    res.ReleaseAllTextures();
    return l;
}

// The demo unit's model, then the model, on a device of this process's
// own; prints the figures and gives the process's exit code.
int LoadInOwnProcess(const fs::path& dir, const VornaBench::BenchModel& m) {
    VornaTest::OffscreenDevice dev;
    if (!dev.Create(256, 256)) {
        std::fprintf(stderr, "bench_engine2_model_load: no GL context\n");
        return 1;
    }
    int status = 0;
    {
        CDX9KelGraphicsResManager res;
        const Load demo = LoadUnits(res, dev.m_pDevice, std::string(VORNA_BIN_DIR) + "/Models/Units/", "c2monitor.x");
        const std::string file = std::string(m.name) + ".x";
        const Load l = LoadUnits(res, dev.m_pDevice, dir.string() + "/", file.c_str());
        if (!demo.ok || (!l.ok && !m.mayBeRefused)) {
            std::fprintf(stderr, "bench_engine2_model_load: %s did not load (see %s)\n",
                         demo.ok ? file.c_str() : "c2monitor.x", (dir / "VornaLog.log").c_str());
            status = 1;
        } else {
            const double fileMb = static_cast<double>(fs::file_size(dir / file)) / 1e6;
            const std::string name = std::string("campaign_model_load/") + m.name;
            char size[32];
            std::snprintf(size, sizeof size, "file_mb=%.3f ", fileMb);
            VornaBench::Figure(name + "_demo_units_first", demo.seconds * 1e3, "ms");
            VornaBench::Figure(name + "_units", l.seconds * 1e3, "ms",
                               size + m.shape + " units=" + std::to_string(kUnits) + (l.ok ? " read" : " refused"));
            VornaBench::Figure(name + "_heap_added", static_cast<double>(l.heapAdded) / 1e6, "MB");
            VornaBench::Figure(name + "_heap_ratio", static_cast<double>(l.heapAdded) / 1e6 / fileMb, "x_file");
            VornaBench::Figure(name + "_rss_added", static_cast<double>(l.rssAddedKb) / 1e3, "MB");
            VornaBench::Figure(name + "_rss_ratio", static_cast<double>(l.rssAddedKb) / 1e3 / fileMb, "x_file");
        }
        res.ReleaseAllEffects();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 28.0;
    VornaTest::UseHeadlessDrivers();
    // A folder of this run's own: the models are large, and each goes once
    // it has been loaded.
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_campaign_model_load_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.SetCopyStream(nullptr);
    g_Log.Open((dir / "VornaLog.log").string());
    int status = 0;
    bool named = false;
    for (const VornaBench::BenchModel& m : VornaBench::BenchModels(megabytes)) {
        if (argc > 2 && std::string(argv[2]) != m.name) continue;
        named = true;
        const fs::path file = dir / (std::string(m.name) + ".x");
        if (!m.write(file)) {
            std::fprintf(stderr, "bench_engine2_model_load: cannot write into %s\n", dir.c_str());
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
            std::fprintf(stderr, "bench_engine2_model_load: %s did not load\n", m.name);
            status = 1;
        }
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    if (!named) {
        std::fprintf(stderr, "bench_engine2_model_load: no model named %s\n", argv[2]);
        status = 1;
    }
    // A failed load leaves the folder with its log.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

// A skinned text ".x" model of many bones as the campaign loads it: the
// graphics resource manager's CreateModel on a headless device, which binds
// every bone to its frame by name. The bones are frames of the root chain,
// each named once in the skin.
//   skinned_model/bones_N_load   the load, in milliseconds
// usage: bench_engine2_skinned_model [bones...]   (default 8000 16382,
//   the most bones a skin of this model may have: with the frame below the
//   first bone and the skinned frame it has 16,384 frames, a model's most)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "common/ManyBonesModel.h"
#include "common/OffscreenDevice.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"
#include "engine2/core/resources/CDX9KelModel.h"

using namespace Vorna2;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(2, std::atoi(argv[i])));
    if (counts.empty()) counts = {8000, 16382};
    VornaTest::UseHeadlessDrivers();
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_campaign_skinned_model_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.Open((dir / "VornaLog.log").string());
    VornaTest::OffscreenDevice dev;
    if (!dev.Create(256, 256)) {
        std::fprintf(stderr, "bench_engine2_skinned_model: no GL context\n");
        return 1;
    }
    int status = 0;
    {
        CDX9KelGraphicsResManager res;
        for (int bones : counts) {
            const std::string file = "bones_" + std::to_string(bones) + ".x";
            if (!VornaTest::WriteManyBonesModel(dir / file, bones)) {
                std::fprintf(stderr, "bench_engine2_skinned_model: cannot write into %s\n", dir.c_str());
                return 1;
            }
            char size[40];
            std::snprintf(size, sizeof size, "file_mb=%.3f", static_cast<double>(fs::file_size(dir / file)) / 1e6);
            const auto t0 = Clock::now();
            CDX9KelModel* model = res.CreateModel(dev.m_pDevice, (dir.string() + "/").c_str(), file.c_str());
            const double load = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (!model) {
                std::fprintf(stderr, "bench_engine2_skinned_model: %s did not load\n", file.c_str());
                status = 1;
                continue;
            }
            VornaBench::Figure("skinned_model/bones_" + std::to_string(bones) + "_load", load, "ms", size);
            res.DeleteAllModels();
            res.ReleaseAllXFiles();
            fs::remove(dir / file);
        }
        res.ReleaseAllTextures();
        res.ReleaseAllEffects();
    }
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

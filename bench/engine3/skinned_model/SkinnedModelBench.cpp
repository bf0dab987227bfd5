// A skinned text ".x" model of many bones as the battle program loads and
// poses it: CreateModelFromFile on a headless device, then the model's
// frame matrices, which hand every bone its matrix before each draw. The
// bones are frames of the root chain, each named once in the skin.
//   skinned_model/bones_N_load          the load, in milliseconds
//   skinned_model/bones_N_first_update  the first matrices update (the
//                                       bones are found by name)
//   skinned_model/bones_N_update        a later update (median of 5)
// usage: bench_engine3_skinned_model [bones...]   (default 8000 16382,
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
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"
#include "engine3/core/resources/CDX9KelModel.h"

using namespace Vorna3D;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::max(2, std::atoi(argv[i])));
    if (counts.empty()) counts = {8000, 16382};
    VornaTest::UseHeadlessDrivers();
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_skinned_model_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.Open((dir / "Vorna3Log.log").c_str());
    VornaTest::OffscreenDevice gfx;
    if (!gfx.Create()) {
        std::fprintf(stderr, "bench_engine3_skinned_model: no GL context\n");
        return 1;
    }
    CDX9KelGraphicsResManager res;
    if (!res.Init(gfx.m_pDevice)) {
        std::fprintf(stderr, "bench_engine3_skinned_model: the resource manager did not start\n");
        return 1;
    }
    int status = 0;
    for (int bones : counts) {
        const std::string file = "bones_" + std::to_string(bones) + ".x";
        if (!VornaTest::WriteManyBonesModel(dir / file, bones)) {
            std::fprintf(stderr, "bench_engine3_skinned_model: cannot write into %s\n", dir.c_str());
            return 1;
        }
        char size[40];
        std::snprintf(size, sizeof size, "file_mb=%.3f", static_cast<double>(fs::file_size(dir / file)) / 1e6);
        auto t0 = Clock::now();
        CDX9KelModel* model = res.CreateModelFromFile((dir.string() + "/").c_str(), file.c_str(), "", "");
        const double load = MsSince(t0);
        if (!model) {
            std::fprintf(stderr, "bench_engine3_skinned_model: %s did not load\n", file.c_str());
            status = 1;
            continue;
        }
        t0 = Clock::now();
        model->UpdateFrameMatrices();
        const double first = MsSince(t0);
        std::vector<double> later;
        for (int i = 0; i < 5; ++i) {
            t0 = Clock::now();
            model->UpdateFrameMatrices();
            later.push_back(MsSince(t0));
        }
        std::sort(later.begin(), later.end());
        const std::string name = "skinned_model/bones_" + std::to_string(bones);
        VornaBench::Figure(name + "_load", load, "ms", size);
        VornaBench::Figure(name + "_first_update", first, "ms");
        VornaBench::Figure(name + "_update", later[later.size() / 2], "ms");
        res.ReleaseResource(model);
        fs::remove(dir / file);
    }
    res.Release();
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

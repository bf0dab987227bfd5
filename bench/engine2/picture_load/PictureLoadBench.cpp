// The campaign's texture loading of one large picture held in a small file:
// the graphics resource manager's CreateTextureFromFile with plain load
// (every mip level, as models, the water and the map load theirs) and
// without (one level, as the GUI and particles load theirs). The figures are
// described in bench/PictureLoad.h.
// usage: bench_engine2_picture_load [side] [picture...]   (default 4096)
#include <memory>

#include "bench/PictureLoad.h"
#include "common/OffscreenDevice.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/resources/CDX9KelGraphicsResManager.h"

using namespace Vorna2;

int main(int argc, char** argv) {
    VornaTest::UseHeadlessDrivers();
    std::unique_ptr<VornaTest::OffscreenDevice> device;
    std::unique_ptr<CDX9KelGraphicsResManager> res;
    IDirect3DBaseTexture9* texture = nullptr;
    VornaBench::PictureLoader loader;
    loader.start = [&](const std::filesystem::path& dir) {
        g_Log.Open((dir / ("VornaLog_" + std::to_string(getpid()) + ".log")).string());
        device = std::make_unique<VornaTest::OffscreenDevice>();
        res = std::make_unique<CDX9KelGraphicsResManager>();
        return device->Create();
    };
    loader.load = [&](const std::string& folder, const std::string& file, bool mips) {
        texture = res->CreateTextureFromFile(device->m_pDevice, file.c_str(), folder.c_str(), mips, 0, nullptr);
        return texture != nullptr;
    };
    loader.unload = [&] {
        if (texture) res->ReleaseTexture(texture);
        texture = nullptr;
    };
    return VornaBench::RunPictureLoads("bench_engine2_picture_load", "picture_load_campaign", argc, argv, loader);
}

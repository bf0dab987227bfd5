// The battle program's texture loading of one large picture held in a small
// file: the graphics resource manager's CreateTextureFromFile with plain load
// (every mip level, as models and the sky load theirs) and without (one
// level, as dialogs and fonts load theirs). The figures are described in
// bench/PictureLoad.h.
// usage: bench_engine3_picture_load [side] [picture...]   (default 4096)
#include <memory>

#include "bench/PictureLoad.h"
#include "common/OffscreenDevice.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/resources/CDX9KelGraphicResources.h"
#include "engine3/core/resources/CDX9KelGraphicsResManager.h"

using namespace Vorna3D;

int main(int argc, char** argv) {
    VornaTest::UseHeadlessDrivers();
    std::unique_ptr<VornaTest::OffscreenDevice> device;
    std::unique_ptr<CDX9KelGraphicsResManager> res;
    CDX9KelGraphicResourceTexture* texture = nullptr;
    VornaBench::PictureLoader loader;
    loader.start = [&](const std::filesystem::path& dir) {
        g_Log.Open((dir / ("Vorna3Log_" + std::to_string(getpid()) + ".log")).c_str());
        device = std::make_unique<VornaTest::OffscreenDevice>();
        res = std::make_unique<CDX9KelGraphicsResManager>();
        return device->Create() && res->Init(device->m_pDevice);
    };
    loader.load = [&](const std::string& folder, const std::string& file, bool mips) {
        texture = res->CreateTextureFromFile(folder.c_str(), file.c_str(), mips, 0);
        return texture != nullptr;
    };
    loader.unload = [&] {
        if (texture) res->ReleaseResource(texture);
        texture = nullptr;
    };
    return VornaBench::RunPictureLoads("bench_engine3_picture_load", "picture_load_battle", argc, argv, loader);
}

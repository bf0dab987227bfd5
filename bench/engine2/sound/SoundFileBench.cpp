// A demo sound followed by a long sparse tail (it costs no disk), opened as
// the campaign opens its sounds (COALOggSoundData::Open): how long the
// reader takes to give its answer, and whether it opened the file.
//   sound_file/demo_open            the demo sound itself (median of 5)
//   sound_file/tail_<G>GB_open      the sound with G gigabytes (10^9 bytes)
//                                   after it; opened=0 when refused
//   sound_file/fake_pages_<M>MiB_open  the sound followed by fake page headers
//                                   to M MiB - 1 bytes; read_mb: what the
//                                   open read from the file
//   sound_file/spread_64MiB_open    the sound spread to exactly 64 MiB (its
//                                   last page at the end, a hole before it)
//   sound_file/spread_64MiB_plus1_open  the same one byte longer (refused)
//   sound_file/grown_read           the sound opened, then fake page headers
//                                   appended to 64 MiB, then read to its end:
//                                   the time of the reading, and read_mb
// usage: bench_engine2_sound_file [gigabytes... | <M>MiB...]
//        (default: 100 and 64MiB)
#include <unistd.h>

#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "tests/common/HostileSounds.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/ui/sound/COALOggSoundData.h"

using namespace Vorna2;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kDemoSound = "Sounds/MainMenu.ogg";

// One open and close; the milliseconds the open took.
double TimedOpen(const std::string& path, bool& opened) {
    COALOggSoundData sound;
    const auto t0 = Clock::now();
    opened = sound.Open(path.c_str());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    sound.Close();
    return ms;
}

// The median of up to five opens; a slow open (over a second) is not repeated.
double MedianOpen(const std::string& path, bool& opened) {
    std::vector<double> times{TimedOpen(path, opened)};
    while (times.size() < 5 && times.front() < 1000.0) times.push_back(TimedOpen(path, opened));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> tails;
    std::vector<int> fakes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 3 && arg.compare(arg.size() - 3, 3, "MiB") == 0)
            fakes.push_back(std::atoi(arg.c_str()));
        else
            tails.push_back(std::atof(arg.c_str()));
    }
    if (tails.empty() && fakes.empty()) {
        tails = {100.0};
        fakes = {64};
    }
    const fs::path demo = fs::path(VORNA_BIN_DIR) / kDemoSound;
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_sound_file_" + std::to_string(getpid()));
    fs::create_directories(dir);
    g_Log.SetCopyStream(nullptr);
    g_Log.Open((dir / "VornaLog.log").string());
    // Buffers are made on a device's context, as in the game.
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (context) alcMakeContextCurrent(context);

    int status = 0;
    bool opened = false;
    const double demoMs = MedianOpen(demo.string(), opened);
    if (!opened) {
        std::fprintf(stderr, "bench_engine2_sound_file: the demo sound %s did not open\n", demo.c_str());
        status = 1;
    }
    VornaBench::Figure("sound_file/demo_open", demoMs, "ms",
                       "file_kb=" + std::to_string(fs::file_size(demo) / 1024) + " opened=" + (opened ? "1" : "0"));
    for (double gigabytes : tails) {
        char name[64];
        std::snprintf(name, sizeof name, "tail_%gGB", gigabytes);
        const fs::path file = dir / (std::string(name) + ".ogg");
        std::error_code ec;
        fs::copy_file(demo, file, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::resize_file(file, fs::file_size(demo) + static_cast<std::uintmax_t>(gigabytes * 1e9), ec);
        if (ec) {
            std::fprintf(stderr, "bench_engine2_sound_file: cannot make %s: %s\n", file.c_str(), ec.message().c_str());
            status = 1;
            continue;
        }
        const double ms = MedianOpen(file.string(), opened);
        VornaBench::Figure(std::string("sound_file/") + name + "_open", ms, "ms", opened ? "opened=1" : "opened=0");
        fs::remove(file, ec);
    }
    const std::string sound = HostileSounds::ReadAll(demo);
    for (int mib : fakes) {
        const std::string name = "fake_pages_" + std::to_string(mib) + "MiB";
        const fs::path file = dir / (name + ".ogg");
        std::error_code ec;
        fs::copy_file(demo, file, fs::copy_options::overwrite_existing, ec);
        if (ec || !HostileSounds::AppendFakePages(file, (int64_t{mib} << 20) - 1)) {
            std::fprintf(stderr, "bench_engine2_sound_file: cannot make %s\n", file.c_str());
            status = 1;
            continue;
        }
        const int64_t before = HostileSounds::ProcessBytesRead();
        const double ms = TimedOpen(file.string(), opened);
        char extra[96];
        std::snprintf(extra, sizeof extra, "opened=%d read_mb=%.1f", opened ? 1 : 0,
                      static_cast<double>(HostileSounds::ProcessBytesRead() - before) / 1e6);
        VornaBench::Figure("sound_file/" + name + "_open", ms, "ms", extra);
        fs::remove(file, ec);
    }
    for (int extraByte = 0; extraByte <= 1; ++extraByte) {
        const fs::path file = dir / "spread.ogg";
        if (!HostileSounds::WriteSpread(sound, file, (int64_t{64} << 20) + extraByte)) {
            std::fprintf(stderr, "bench_engine2_sound_file: cannot make %s\n", file.c_str());
            status = 1;
            continue;
        }
        const double ms = MedianOpen(file.string(), opened);
        VornaBench::Figure(extraByte ? "sound_file/spread_64MiB_plus1_open" : "sound_file/spread_64MiB_open", ms,
                           "ms", opened ? "opened=1" : "opened=0");
        std::error_code ec;
        fs::remove(file, ec);
    }
    {
        const fs::path file = dir / "grown.ogg";
        std::error_code ec;
        fs::copy_file(demo, file, fs::copy_options::overwrite_existing, ec);
        COALOggSoundData data;
        if (ec || !data.Open(file.string().c_str()) || !data.m_bStreamed) {
            std::fprintf(stderr, "bench_engine2_sound_file: the streamed sound %s did not open\n", file.c_str());
            status = 1;
        } else if (!HostileSounds::AppendFakePages(file, (int64_t{64} << 20) - 1)) {
            std::fprintf(stderr, "bench_engine2_sound_file: cannot grow %s\n", file.c_str());
            status = 1;
        } else {
            const int64_t before = HostileSounds::ProcessBytesRead();
            const auto t0 = Clock::now();
            int64_t bytes = 0;
            int uploaded = 0;
            for (int i = 0; i < 100000 && data.Fill(data.m_stdvBuffers[0], COALSoundData::kFillBytes, uploaded) ==
                                              COALSoundData::FILL_MORE;
                 ++i)
                bytes += uploaded;
            bytes += uploaded;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            char extra[96];
            std::snprintf(extra, sizeof extra, "pcm_kb=%lld read_mb=%.1f", static_cast<long long>(bytes / 1024),
                          static_cast<double>(HostileSounds::ProcessBytesRead() - before) / 1e6);
            VornaBench::Figure("sound_file/grown_read", ms, "ms", extra);
        }
        data.Close();
        fs::remove(file, ec);
    }
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    fs::remove_all(dir);
    return status;
}

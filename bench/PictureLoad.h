#pragma once
// The memory a program's texture loading takes for one large picture held
// in a small file, shared by the two programs' benchmarks. Each picture is
// loaded, as the program loads textures, in a process of its own after the
// device is made and a small picture was loaded and let go; the figures:
//   <prefix>/<picture>_<levels>_peak_added  the highest resident memory
//       during the load above the resident memory before it, in MiB, with
//       the picture's decoded size (its levels included) and twice that,
//       the goal: a loaded texture keeps one copy in memory for its locks
//       and the GL driver another;
//   ..._peak_ratio  the same as a multiple of the decoded size;
//   ..._kept        the resident memory the loaded texture holds, in MiB;
//   ..._time        the load's time, in milliseconds;
//   ..._cpu_time    the processor time the load took (user and system), in
//       milliseconds: what a picture costs, however busy the machine is.
// <levels> is "mips" for a load with every mip level, "one_level" for the
// loader that makes only the picture itself.
// Pictures: png_rgb and png_rgba (side x side, rows repeating the first,
// about 60 and 75 KB at 4096), png_picture (side x side RGB, shading with a
// grain of noise, every row different, as a paint program writes a large
// picture: about 16 MB at 4096, and a third dearer to load), jpeg_bare (the headers of a JPEG of side x
// side with no scan data, under a kilobyte; the decoder reads it whole),
// jpeg_most_blocks (a progressive JPEG of side x side, 4 components, the
// costliest the reader takes: the first 358 scans of the script below,
// whose scans name 100 times the frame's blocks), jpeg_420_100_scans (a
// progressive 4:2:0 JPEG of side x side in the costliest script of 100
// scans: every DC bit of every component, then luma coefficients one bit a
// scan, 71 times the frame's blocks). Their cost beside png_picture's is the
// goal: at most 3 times.
// Pictures the loader refuses, each in a process of its own like the rest:
//   <prefix>/<picture>_refused_peak_added  the highest resident memory
//       during the refused load above the resident memory before it, in
//       MiB (the goal: at most 16);
//   <prefix>/<picture>_refused_time         the refused load's time, in ms
//       (the goal: under a second).
// jpeg_most_scans (side x side, 4 components, in the most scans a legal
// progressive script has: 3,542, each coefficient of each component in a
// band of its own, one bit a scan; about 2.3 MB at 4096; the decoder took
// several times what png_rgb takes), jpeg_100k_scans and jpeg_1m_scans (a progressive JPEG of side x side made
// of 100,000 or 1,000,000 empty scans, 1.4 and 14 MB), jpeg_150k_scans_fill_byte
// (150,000 such scans behind one 0xFF fill byte, 2.1 MB),
// jpeg_4096_sequential_scans (side x side, 4 components, 4,096 empty
// sequential scans each naming every component, 64 KB) and
// jpeg_4095_refinements (a progressive DC scan of 4 components and 4,095
// identical empty refinements of it, 64 KB), png_1gb_data and png_3gb_data
// (a 1 x 1 PNG whose data inflates to 1 or 3 GiB, 1 and 3 MB).
// A load of one of them that succeeds fails the run (its figures are given).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/ProcessMemory.h"
#include "common/LargePictures.h"

namespace VornaBench {

struct PictureLoader {
    // Makes the device and the resource manager; false when it cannot.
    std::function<bool(const std::filesystem::path& dir)> start;
    // Loads folder + file as a texture, with every mip level or one level;
    // false when it failed. The texture stays held until unload.
    std::function<bool(const std::string& folder, const std::string& file, bool mips)> load;
    std::function<void()> unload;
};

namespace detail {

inline bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && f.good();
}

// Bytes of a side x side picture at 4 bytes a pixel, with its mip levels.
inline double DecodedMib(unsigned side, bool mips) {
    double bytes = 0;
    for (unsigned s = side;; s /= 2) {
        bytes += 4.0 * s * s;
        if (!mips || s == 1) break;
    }
    return bytes / (1024.0 * 1024.0);
}

// One load of the picture; a picture to be refused is measured for what
// its refusal takes and fails the run when it loads.
inline int MeasureOne(const char* program, const char* prefix, PictureLoader& loader,
                      const std::filesystem::path& dir, const std::string& picture, unsigned side, bool mips,
                      bool refused) {
    if (!loader.start(dir)) {
        std::fprintf(stderr, "%s: no device\n", program);
        return 1;
    }
    // The first load of a small picture brings in every path a load takes.
    if (!loader.load(dir.string() + "/", "warm.png", mips)) {
        std::fprintf(stderr, "%s: the small picture did not load (see the log in %s)\n", program, dir.c_str());
        return 1;
    }
    loader.unload();
    const long before = ResidentKb();
    const bool reset = ResetPeakResident();
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    const bool ok = loader.load(dir.string() + "/", picture + ".pic", mips);
    const double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long peak = PeakResidentKb();
    const long kept = ResidentKb();
    loader.unload();
    if (!ok && !refused) {
        std::fprintf(stderr, "%s: %s did not load (see the log in %s)\n", program, picture.c_str(), dir.c_str());
        return 1;
    }
    if (!reset) std::fprintf(stderr, "%s: the peak cannot be reset here; the peak is the process's\n", program);
    const double added = (peak - before) / 1024.0;
    const double fileKb = static_cast<double>(std::filesystem::file_size(dir / (picture + ".pic"))) / 1024.0;
    char extra[96];
    if (refused) {
        const std::string name = std::string(prefix) + "/" + picture + "_refused";
        std::snprintf(extra, sizeof extra, "goal_mib=16 file_kb=%.1f", fileKb);
        Figure(name + "_peak_added", added, "MiB", extra);
        Figure(name + "_time", ms, "ms", "goal_ms=1000");
        Figure(name + "_cpu_time", cpuMs, "ms");
        if (ok) std::fprintf(stderr, "%s: %s loaded; it should have been refused\n", program, picture.c_str());
        return ok ? 1 : 0;
    }
    const std::string name = std::string(prefix) + "/" + picture + (mips ? "_mips" : "_one_level");
    const double decoded = DecodedMib(side, mips);
    std::snprintf(extra, sizeof extra, "decoded_mib=%.1f goal_mib=%.1f file_kb=%.1f", decoded, 2 * decoded, fileKb);
    Figure(name + "_peak_added", added, "MiB", extra);
    Figure(name + "_peak_ratio", added / decoded, "x_decoded");
    Figure(name + "_kept", (kept - before) / 1024.0, "MiB");
    Figure(name + "_time", ms, "ms");
    Figure(name + "_cpu_time", cpuMs, "ms");
    return 0;
}

} // namespace detail

// `prefix` begins each figure's name. Naming pictures measures those alone.
// usage: <program> [side] [picture...]   (default 4096, the largest side a picture may have)
inline int RunPictureLoads(const char* program, const char* prefix, int argc, char** argv, PictureLoader& loader) {
    const unsigned side = argc > 1 ? static_cast<unsigned>(std::max(16, std::min(4096, std::atoi(argv[1])))) : 4096;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string(program) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        bool refused;
    } pictures[] = {
        {"png_rgb", [&] { return VornaTest::RepeatedRowPng(side, side, false); }, false},
        {"png_rgba", [&] { return VornaTest::RepeatedRowPng(side, side, true); }, false},
        {"png_picture", [&] { return VornaTest::PicturePng(side, side); }, false},
        {"jpeg_bare", [&] { return VornaTest::BareJpegHeaders(uint16_t(side), uint16_t(side)); }, false},
        {"jpeg_most_blocks",
         [&] {
             return VornaTest::ScriptedJpeg(
                 {uint16_t(side), uint16_t(side), 4, true, VornaTest::ProgressiveScriptNaming(4, 100)});
         },
         false},
        {"jpeg_420_100_scans",
         [&] {
             return VornaTest::ScriptedJpeg({uint16_t(side), uint16_t(side), 3, true,
                                             VornaTest::FirstScansOfLargestScript(3, 100), true, 0, true});
         },
         false},
        {"jpeg_most_scans",
         [&] {
             return VornaTest::ScriptedJpeg(
                 {uint16_t(side), uint16_t(side), 4, true, VornaTest::LargestProgressiveScript(4)});
         },
         true},
        {"jpeg_100k_scans", [&] { return VornaTest::EmptyScansJpeg(uint16_t(side), uint16_t(side), 100000); }, true},
        {"jpeg_1m_scans", [&] { return VornaTest::EmptyScansJpeg(uint16_t(side), uint16_t(side), 1000000); }, true},
        {"jpeg_150k_scans_fill_byte",
         [&] {
             return VornaTest::BehindFillBytes(VornaTest::EmptyScansJpeg(uint16_t(side), uint16_t(side), 150000), 1);
         },
         true},
        {"jpeg_4096_sequential_scans",
         [&] {
             return VornaTest::ScriptedJpeg(
                 {uint16_t(side), uint16_t(side), 4, false, VornaTest::RepeatedSequentialScript(4, 4096), false});
         },
         true},
        {"jpeg_4095_refinements",
         [&] {
             return VornaTest::ScriptedJpeg(
                 {uint16_t(side), uint16_t(side), 4, true, VornaTest::RepeatedRefinementScript(4, 4095), false});
         },
         true},
        {"png_1gb_data", [] { return VornaTest::InflatingPng(1, 1, uint64_t(1) << 30); }, true},
        {"png_3gb_data", [] { return VornaTest::InflatingPng(1, 1, uint64_t(3) << 30); }, true},
    };
    std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
    auto wanted = [&](const char* name) {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    };
    bool written = detail::WriteBytes(dir / "warm.png", VornaTest::RepeatedRowPng(64, 64, true));
    for (const auto& p : pictures)
        written = written && (!wanted(p.name) || detail::WriteBytes(dir / (std::string(p.name) + ".pic"), p.make()));
    if (!written) {
        std::fprintf(stderr, "%s: cannot write into %s\n", program, dir.c_str());
        return 1;
    }
    int status = 0;
    for (const auto& p : pictures)
        for (bool mips : {true, false}) {
            if (!wanted(p.name) || (p.refused && mips)) continue;
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0)
                std::_Exit(detail::MeasureOne(program, prefix, loader, dir, p.name, side, mips, p.refused));
            int rc = 1;
            if (child < 0 || waitpid(child, &rc, 0) != child || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) status = 1;
        }
    // A failed load leaves the folder with its log.
    std::error_code ignored;
    if (status == 0) std::filesystem::remove_all(dir, ignored);
    return status;
}

} // namespace VornaBench

// What the three settings files ("engine.ini", "folders.ini", "local.ini")
// cost the programs when each is padded with blank lines to the readers' cap
// of 4 MiB, against the demo files. Each run is a driver in a process of its
// own, from a program folder of the bench's own: a link to the driver and to
// every entry of the game's folder but the settings files, which are written
// there (and the battle's engine.ini also in its run folder) as
//   - demo: the demo files;
//   - padded: each demo file followed by blank lines up to exactly 4 MiB.
// Runs: battlesim frames --frames 60, campaignsim frames --frames 60 and
// campaignsim map demo_strait.map. Prints each run's wall time in seconds
// and peak resident size in MB, with its exit code (0, or 1 for errors in
// its log; anything else is a failed run).
// usage: bench_platform_ini_files [--bin FOLDER]   (default: this build's
//   programs; another build's folder measures its programs the same way)
#include "bench/BenchReport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCap = 4u << 20;
const char* const kIniFiles[] = {"engine.ini", "folders.ini", "local.ini"};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The program folder: the driver (a file of this folder: the programs find
// their data beside their own file) and links to the game's data, without
// the settings files, saves, screenshots, logs and other programs.
bool MakeProgramFolder(const fs::path& bin, const fs::path& dir, const char* driver) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return false;
    for (const fs::directory_entry& e : fs::directory_iterator(bin, ec)) {
        const std::string name = e.path().filename().string();
        if (name == "Saves" || name == "Screenshots" || name.ends_with(".log") || name.ends_with(".ini")) continue;
        if (e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none) continue;
        fs::create_symlink(e.path(), dir / name, ec);
        if (ec) return false;
    }
    fs::create_hard_link(bin / driver, dir / driver, ec);
    if (ec) fs::copy_file(bin / driver, dir / driver, ec);
    return !ec;
}

struct Run {
    bool ran = false;
    int code = -1;
    double seconds = 0;
    long peakKb = 0;
};

Run Start(const fs::path& dir, const std::vector<std::string>& args) {
    Run r;
    const fs::path out = dir / "run.out";
    std::fflush(stdout); // the child must not write the parent's pending lines again
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(out.c_str(), "a", stderr))
            std::_Exit(127);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv((dir / args[0]).c_str(), argv.data());
        std::_Exit(127);
    }
    if (child < 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakKb = usage.ru_maxrss;
    r.code = WEXITSTATUS(status);
    r.ran = r.code <= 1;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    fs::path bin = VORNA_BIN_DIR;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--bin") == 0) bin = argv[i + 1];
    const fs::path root = fs::temp_directory_path() / ("vorna_bench_ini_files_" + std::to_string(getpid()));
    struct Command {
        const char* name;
        const char* driver;
        std::vector<std::string> args; // after the driver; the run folder's option follows
        const char* runFlag;
    } commands[] = {
        {"battlesim_frames", "battlesim", {"frames", "--frames", "60"}, "--out"},
        {"campaignsim_frames", "campaignsim", {"frames", "--frames", "60"}, "--data-home"},
        {"campaignsim_map", "campaignsim", {"map", "demo_strait.map"}, "--data-home"},
    };
    struct Prepared {
        std::string name;
        fs::path program;
        std::vector<std::string> args;
        bool ready = false;
    };
    std::vector<Prepared> runs;
    for (const char* variant : {"demo", "padded"}) {
        for (const Command& c : commands) {
            const fs::path dir = root / (std::string(c.name) + "_" + variant), program = dir / "program",
                           run = dir / "run";
            std::error_code ec;
            fs::create_directories(run, ec);
            bool ready = !ec && MakeProgramFolder(bin, program, c.driver);
            for (const char* f : kIniFiles) {
                std::string text = ReadText(bin / f);
                if (std::strcmp(variant, "padded") == 0 && text.size() < kCap) text.append(kCap - text.size(), '\n');
                ready = ready && WriteText(program / f, text);
                if (std::strcmp(f, "engine.ini") == 0) ready = ready && WriteText(run / f, text);
            }
            std::vector<std::string> args{c.driver};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.push_back(c.runFlag);
            args.push_back(run.string());
            runs.push_back({std::string("ini_files/") + c.name + "_" + variant, program, args, ready});
        }
    }
    // The files' times lie well before the runs, as a player's do: more than
    // the two seconds within which the readers compare a file they keep with
    // its bytes at every read.
    ::sleep(3);
    int failed = 0;
    for (const Prepared& p : runs) {
        const Run r = p.ready ? Start(p.program, p.args) : Run{};
        if (!r.ran) {
            std::printf("%-40s failed (exit code %d)\n", p.name.c_str(), r.code);
            ++failed;
            continue;
        }
        const std::string extra = "exit=" + std::to_string(r.code);
        VornaBench::Figure(p.name + "_seconds", r.seconds, "s", extra);
        VornaBench::Figure(p.name + "_peak_mb", static_cast<double>(r.peakKb) / 1024.0, "MB", extra);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return failed == 0 ? 0 : 1;
}

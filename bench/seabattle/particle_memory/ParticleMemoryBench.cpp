// The memory a battle takes when its particle files ask for large pools or
// many emitters. Every ship of the demo strait (2 x 8 ships) places its own
// copies of the smoke, wake and bow wave systems, and every shot, hit, fire
// and flooding places more; each copy builds the pools and buffers of all
// its emitters. The battle is fought by battlesim battle (the computer on
// both sides, headless) from a program folder of the bench's own: a copy of
// battlesim beside links to the game's data, except the particle files of
// Particles/, which are written for each battle:
//   - demo: the demo files (one emitter each, 48 to 128 particles);
//   - every_file_1024: every file with its emitter's pool at 1,024
//     particles, the most one emitter may have;
//   - every_file_16x64: every file with its emitter written 16 times,
//     each under a name of its own with a pool of 64 (the most emitters one
//     system may have, together holding the most it may hold);
//   - every_file_16x1024: every file with 16 such emitters of 1,024 each,
//     which the reader refuses (more than 1,024 particles together);
//   - smoke_536_emitters: the smoke's emitter written 536 times without
//     its indentation (a 1 MB file), the other files the demo's;
//   - smoke_one_65536_pool: the smoke's emitter with a pool of 65,536;
//   - smoke_ten_65536_pools: that emitter ten times.
// Prints the peak resident size of each battle's process in MB, with its
// multiple of the demo battle's, the battle's wall time, result and hash,
// and whether the log refused a particle file.
// usage: bench_seabattle_particle_memory [--minutes M] [--map FILE]
//   (default 1 minute of the demo strait, demo_battle.btlmapxml)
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
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>; // file name in Particles/ -> text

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

bool IsParticleFile(const fs::path& p) { return p.extension() == ".xml"; }

// The program folder: battlesim itself (the program finds its data beside
// its own file, so it is a file of this folder, not a link) and a link to
// every other entry of the game's folder but Particles, whose entries are
// linked one by one but for the particle files, which each battle writes.
bool MakeProgramFolder(const fs::path& bin, const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir / "Particles", ec);
    if (ec) return false;
    for (const fs::directory_entry& e : fs::directory_iterator(bin, ec)) {
        const std::string name = e.path().filename().string();
        if (name == "battlesim" || name == "Particles") continue;
        fs::create_symlink(e.path(), dir / name, ec);
        if (ec) return false;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(bin / "Particles", ec)) {
        if (IsParticleFile(e.path())) continue;
        fs::create_symlink(e.path(), dir / "Particles" / e.path().filename(), ec);
        if (ec) return false;
    }
    fs::create_hard_link(bin / "battlesim", dir / "battlesim", ec);
    if (ec) fs::copy_file(bin / "battlesim", dir / "battlesim", ec);
    return !ec;
}

// The demo's particle files, by name.
Files DemoFiles(const fs::path& bin) {
    Files files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(bin / "Particles", ec))
        if (IsParticleFile(e.path())) files[e.path().filename().string()] = ReadText(e.path());
    return files;
}

// The file with its (first) emitter's pool at `pool` particles and that
// emitter written `copies` times, each copy named after its number; with
// `compact` each line of the emitter loses its indentation and line end.
// Empty when the file has no emitter with a pool.
std::string Rewrite(const std::string& file, int pool, int copies, bool compact = false) {
    static const std::regex emitterRe(R"re(<(EmitterPoint|EmitterBox) Name="([^"]*)">[\s\S]*?</\1>)re");
    static const std::regex poolRe(R"(<MaxParticles>\s*[0-9]+\s*</MaxParticles>)");
    std::smatch m;
    if (!std::regex_search(file, m, emitterRe)) return {};
    std::string emitter = m.str(0);
    if (!std::regex_search(emitter, poolRe)) return {};
    emitter = std::regex_replace(emitter, poolRe, "<MaxParticles>" + std::to_string(pool) + "</MaxParticles>",
                                 std::regex_constants::format_first_only);
    if (compact) {
        std::istringstream lines(emitter);
        std::string joined;
        for (std::string line; std::getline(lines, line);) joined += line.substr(line.find_first_not_of(" \t"));
        emitter = joined;
    }
    const std::string head = "<" + m.str(1) + " Name=\"" + m.str(2) + "\">";
    std::string emitters;
    for (int i = 0; i < copies; ++i) {
        std::string copy = emitter;
        if (copies > 1) copy.replace(0, head.size(), "<" + m.str(1) + " Name=\"" + m.str(2) + std::to_string(i) + "\">");
        emitters += copy;
        if (!compact) emitters += "\n    ";
    }
    return m.prefix().str() + emitters + m.suffix().str();
}

// Every file rewritten, or empty when one cannot be.
Files EveryFile(const Files& demo, int pool, int copies) {
    Files files;
    for (const auto& [name, text] : demo) {
        files[name] = Rewrite(text, pool, copies);
        if (files[name].empty()) return {};
    }
    return files;
}

// The demo files with one of them replaced; empty when it cannot be.
Files OneFile(const Files& demo, const std::string& name, const std::string& text) {
    if (text.empty() || !demo.count(name)) return {};
    Files files = demo;
    files[name] = text;
    return files;
}

struct Battle {
    bool ran = false;
    long peakKb = 0;
    double seconds = 0.0;
    std::string result, hash;
    bool refused = false;
};

// One battle in a process of its own, with its output in files of the
// folder; the peak resident size is that process's.
Battle Fight(const fs::path& dir, const std::string& map, int minutes) {
    Battle b;
    const fs::path out = dir / "battle.out";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(out.c_str(), "a", stderr)) std::_Exit(127);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        const std::string program = (dir / "battlesim").string(), limit = std::to_string(minutes);
        execl(program.c_str(), "battlesim", "battle", map.c_str(), "--seed", "42", "--minutes", limit.c_str(),
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    if (child < 0) return b;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return b;
    b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    b.peakKb = usage.ru_maxrss;
    std::istringstream lines(ReadText(out));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("result ", 0) == 0) b.result = line.substr(7, line.find(' ', 7) - 7);
        if (line.rfind("hash ", 0) == 0) b.hash = line.substr(5);
        if (line.find("CDX9KelParticlesSystemsManager::CreatePSFromFile() : ") != std::string::npos)
            b.refused = true;
    }
    // Exit code 1 means only that the log has errors (a refused file is one).
    b.ran = WEXITSTATUS(status) <= 1 && !b.result.empty() && !b.hash.empty();
    return b;
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 1;
    std::string map = "demo_battle.btlmapxml";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--map") == 0) map = argv[i + 1];
    }
    if (minutes < 1 || minutes > 60) minutes = 1;
    const fs::path bin = VORNA_BIN_DIR;
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_particle_memory_" + std::to_string(getpid()));
    const Files demo = DemoFiles(bin);
    const std::string smoke = demo.count("smoke.xml") ? demo.at("smoke.xml") : std::string();
    struct Variant {
        const char* name;
        Files files;
    } variants[] = {
        {"demo", demo},
        {"every_file_1024", EveryFile(demo, 1024, 1)},
        {"every_file_16x64", EveryFile(demo, 64, 16)},
        {"every_file_16x1024", EveryFile(demo, 1024, 16)},
        {"smoke_536_emitters", OneFile(demo, "smoke.xml", Rewrite(smoke, 64, 536, true))},
        {"smoke_one_65536_pool", OneFile(demo, "smoke.xml", Rewrite(smoke, 65536, 1))},
        {"smoke_ten_65536_pools", OneFile(demo, "smoke.xml", Rewrite(smoke, 65536, 10))},
    };
    bool made = !demo.empty();
    for (const Variant& v : variants) made = made && !v.files.empty();
    if (!made || !MakeProgramFolder(bin, dir)) {
        std::fprintf(stderr, "bench_seabattle_particle_memory: cannot make the program folder %s from %s\n",
                     dir.c_str(), bin.c_str());
        return 1;
    }
    int status = 0;
    long demoKb = 0;
    for (const Variant& v : variants) {
        const std::string name = std::string("particle_memory/") + v.name + "_peak_rss";
        bool written = true;
        std::size_t largest = 0;
        for (const auto& [file, text] : v.files) {
            written = written && WriteText(dir / "Particles" / file, text);
            largest = std::max(largest, text.size());
        }
        const Battle b = written ? Fight(dir, map, minutes) : Battle{};
        if (!b.ran) {
            std::printf("%s error: battlesim battle failed (see %s)\n", name.c_str(), (dir / "battle.out").c_str());
            status = 1;
            continue;
        }
        if (demoKb == 0) demoKb = b.peakKb;
        char extra[256];
        std::snprintf(extra, sizeof extra, "x_demo=%.2f wall_s=%.1f largest_file_kb=%zu result=%s hash=%s refused=%s",
                      static_cast<double>(b.peakKb) / static_cast<double>(demoKb), b.seconds,
                      (largest + 512) / 1024, b.result.c_str(), b.hash.c_str(), b.refused ? "yes" : "no");
        VornaBench::Figure(name, static_cast<double>(b.peakKb) / 1e3, "MB", extra);
    }
    // A failed battle leaves the folder with its output.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

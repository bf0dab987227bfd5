// The memory a battle takes when its funnel smoke asks for large particle
// pools. Every ship of the demo strait (2 x 8 ships) places its own copy of
// the smoke system, and each copy builds the pools and buffers of all its
// emitters. The battle is fought by battlesim battle (the computer on both
// sides, headless) from a program folder of the bench's own: a copy of
// battlesim beside links to the game's data, except Particles/smoke.xml,
// which is in turn
//   - demo: the demo file (one emitter of 64 particles);
//   - one_full_pool: that emitter with the largest pool one emitter may
//     have (65,536 particles);
//   - ten_full_pools: that emitter ten times, each under a name of its own
//     (2.5 KB of text each).
// Prints the peak resident size of each battle's process in MB, with the
// battle's result and hash, and whether the log refused the smoke file.
// usage: bench_seabattle_particle_memory [--minutes M] [--map FILE]
//   (default 1 minute of the demo strait, demo_battle.btlmapxml)
#include "bench/BenchReport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The program folder: battlesim itself (the program finds its data beside
// its own file, so it is a file of this folder, not a link) and a link to
// every other entry of the game's folder but Particles, whose files are
// linked one by one but for smoke.xml.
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
        if (e.path().filename() == "smoke.xml") continue;
        fs::create_symlink(e.path(), dir / "Particles" / e.path().filename(), ec);
        if (ec) return false;
    }
    fs::create_hard_link(bin / "battlesim", dir / "battlesim", ec);
    if (ec) fs::copy_file(bin / "battlesim", dir / "battlesim", ec);
    return !ec;
}

// The demo smoke with its pool at `pool` particles and its emitter written
// `copies` times, each copy named after its number; empty when the demo
// file is not as expected.
std::string SmokeFile(const std::string& demo, int pool, int copies) {
    const std::string count = "<MaxParticles>64</MaxParticles>";
    const std::string open = "<EmitterPoint Name=\"Smoke\">", close = "</EmitterPoint>";
    const std::size_t from = demo.find(open), to = demo.find(close);
    if (demo.find(count) == std::string::npos || from == std::string::npos || to == std::string::npos || to < from)
        return {};
    std::string emitter = demo.substr(from, to + close.size() - from);
    emitter.replace(emitter.find(count), count.size(), "<MaxParticles>" + std::to_string(pool) + "</MaxParticles>");
    std::string emitters;
    for (int i = 0; i < copies; ++i) {
        std::string copy = emitter;
        if (copies > 1) copy.replace(0, open.size(), "<EmitterPoint Name=\"Smoke" + std::to_string(i) + "\">");
        emitters += copy + "\n    ";
    }
    return demo.substr(0, from) + emitters + demo.substr(to + close.size());
}

struct Battle {
    bool ran = false;
    long peakKb = 0;
    std::string result, hash;
    bool refused = false;
};

// One battle in a process of its own, with its output in files of the
// folder; the peak resident size is that process's.
Battle Fight(const fs::path& dir, const std::string& map, int minutes) {
    Battle b;
    const fs::path out = dir / "battle.out";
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
    b.peakKb = usage.ru_maxrss;
    std::istringstream lines(ReadText(out));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("result ", 0) == 0) b.result = line.substr(7, line.find(' ', 7) - 7);
        if (line.rfind("hash ", 0) == 0) b.hash = line.substr(5);
        if (line.find("the emitters ask for more than") != std::string::npos) b.refused = true;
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
    const std::string demo = ReadText(bin / "Particles" / "smoke.xml");
    struct Variant {
        const char* name;
        std::string smoke;
    } variants[] = {
        {"demo", demo},
        {"one_full_pool", SmokeFile(demo, 65536, 1)},
        {"ten_full_pools", SmokeFile(demo, 65536, 10)},
    };
    if (demo.empty() || variants[1].smoke.empty() || !MakeProgramFolder(bin, dir)) {
        std::fprintf(stderr, "bench_seabattle_particle_memory: cannot make the program folder %s from %s\n",
                     dir.c_str(), bin.c_str());
        return 1;
    }
    int status = 0;
    for (const Variant& v : variants) {
        const std::string name = std::string("particle_memory/") + v.name + "_peak_rss";
        const Battle b = WriteText(dir / "Particles" / "smoke.xml", v.smoke) ? Fight(dir, map, minutes) : Battle{};
        if (!b.ran) {
            std::printf("%s error: battlesim battle failed (see %s)\n", name.c_str(), (dir / "battle.out").c_str());
            status = 1;
            continue;
        }
        VornaBench::Figure(name, static_cast<double>(b.peakKb) / 1e3, "MB",
                           "smoke_kb=" + std::to_string((v.smoke.size() + 512) / 1024) + " result=" + b.result +
                               " hash=" + b.hash + " refused=" + (b.refused ? "yes" : "no"));
    }
    // A failed battle leaves the folder with its output.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

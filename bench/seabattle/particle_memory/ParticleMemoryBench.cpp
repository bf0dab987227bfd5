// The memory and processor time a battle takes when its particle files ask
// for large pools, many emitters or many effectors. Every ship of the demo
// strait (2 x 8 ships) places its own copies of the smoke, wake and bow wave
// systems, and every shot, hit, fire and flooding places more; each copy
// builds the pools and buffers of all its emitters, and its effectors run
// over its live particles at every step. The battle is fought by battlesim battle (the computer on
// both sides, headless) from a program folder of the bench's own: a copy of
// battlesim beside links to the game's data, except the particle files of
// Particles/, which are written for each battle:
//   - demo: the demo files (one emitter each, 48 to 340 particles);
//   - every_file_1024: every file with its emitter's pool at 1,024
//     particles, the most one emitter may have, without its effectors (the
//     memory of the pools; the battles at the limits on effectors below
//     fill such pools and run effectors over them);
//   - every_file_16x64: every file with its emitter written 16 times,
//     each under a name of its own with a pool of 64 (the most emitters one
//     system may have, together holding the most it may hold), without
//     effectors;
//   - every_file_16x1024: every file with 16 such emitters of 1,024 each,
//     which the reader refuses (more than 1,024 particles together);
//   - smoke_536_emitters: the smoke's emitter written 536 times without
//     its indentation (a 1 MB file), the other files the demo's;
//   - smoke_one_65536_pool: the smoke's emitter with a pool of 65,536;
//   - smoke_ten_65536_pools: that emitter ten times;
//   - at the limits on effectors (16 an emitter; 4,096 particles x
//     effectors a system, the sum over its emitters of pool times
//     effectors), the smoke's emitter with each pool kept full by its births
//     (as many a tick as it holds) and its effectors made up from its own
//     (a fade, a growth and the wind) and, past them, frame steps with a
//     window (the look is then worked out at every step rather than when
//     drawn), fades, growths, pushes (with a start velocity, so no step is
//     put off) and accelerations in turn:
//     smoke_256_16_effectors_12x64_bare_full (one emitter of 256 with 16,
//     12 of 64 without effectors), smoke_1024_4_effectors_full (one emitter
//     of 1,024 with 4), smoke_16x64_4_effectors_full (16 of 64 with 4 each:
//     1,024 particles in 16 emitters, the most a file may ask for), and
//     every_file_1024_4_effectors_full and every_file_16x64_4_effectors_full
//     (every file as the second and the third);
//   - smoke_1024_no_effectors_full: one emitter of 1,024 without effectors,
//     its pool kept full: the battle gives the first emitter of a funnel
//     smoke its wind, a push, so all its particles step at every step;
//   - refused smoke files: one emitter of 20 with 17 effectors; just over
//     4,096 particles x effectors, one of 257 with 16 (4,112), one of 1,023
//     with 4 beside one of 1 with 5 (4,097), 16 of 64 with 5 each (full,
//     5,120); 16 of 64 with 11 and with 16 (full), with 462 each, and one of
//     1,024 with 7,600 (the last two with short fades, compact).
// Prints for each battle the peak resident size of its process in MB, with
// its multiple of the demo battle's, the battle's wall time, result and
// hash, and the reader's refusal if the log has one (its words joined by
// '_'); then the process's processor time (user and system) with its
// multiple of the demo battle's.
// Each battle is fought `runs` times, one battle after the other each time;
// a battle's figures are those of its run of least processor time (other
// programs of the machine only ever add to it), its peak the largest.
// usage: bench_seabattle_particle_memory [--minutes M] [--map FILE] [--runs N]
//   (default 1 minute of the demo strait, demo_battle.btlmapxml, 3 runs)
#include "bench/BenchReport.h"
#include "bench/common/DemoBattleRun.h"

#include <unistd.h>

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
    return BenchBattle::PlaceBattlesim(bin, dir);
}

// The demo's particle files, by name.
Files DemoFiles(const fs::path& bin) {
    Files files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(bin / "Particles", ec))
        if (IsParticleFile(e.path())) files[e.path().filename().string()] = BenchBattle::ReadText(e.path());
    return files;
}

// `count` effectors named "Extra<n>", the kinds a file may name in turn:
// a frame step with a window (which has the look effectors worked out at
// every step rather than when drawn), a colour fade, a growth, a push (with
// a start velocity, so no step is put off) and an acceleration; `terse`
// writes colour fades of no children instead, to put many in a file.
std::string ExtraEffectors(int count, bool terse) {
    static const char* const kinds[] = {
        R"(<CommonFrames Name="Extra%d"><StartTime>0</StartTime><EndTime>100</EndTime></CommonFrames>)",
        R"(<CommonColor Name="Extra%d"><EndColor><a>0</a><r>0.4</r><g>0.4</g><b>0.4</b></EndColor></CommonColor>)",
        R"(<CommonScale Name="Extra%d"><ParticleEndWidth>5</ParticleEndWidth><ParticleEndHeight>5</ParticleEndHeight></CommonScale>)",
        R"(<CommonMovement Name="Extra%d"><Movement><x>0</x><y>1</y><z>0</z></Movement><Velocity>0.01</Velocity><Acceleration>0.1</Acceleration><UseParticleDir>0</UseParticleDir></CommonMovement>)",
        R"(<UniqueMovementAcellFromStartSpeed Name="Extra%d"><Movement><x>0</x><y>1</y><z>0</z></Movement><Acceleration>0.1</Acceleration><UseParticleDir>1</UseParticleDir><EndSpeed>0.5</EndSpeed></UniqueMovementAcellFromStartSpeed>)",
    };
    std::string text;
    char one[512];
    for (int i = 0; i < count; ++i) {
        std::snprintf(one, sizeof one, terse ? R"(<CommonColor Name="Extra%d"/>)" : kinds[i % 5], i);
        text += one;
    }
    return text;
}

// How a file's (first) emitter is rewritten: its pool; with `full` as many
// births a tick as the pool holds, so the pool stays full; with
// `effectors` >= 0 that many effectors: the file's own and then
// ExtraEffectors, or ExtraEffectors alone when the file has more of its
// own. Then the emitter is written `copies` times, and `bare` more times
// without its effectors (with a pool of `barePool` when given, and
// `bareEffectors` of ExtraEffectors when given), each copy named after its
// number; with `compact` each line of the emitter loses its indentation and
// line end.
struct Shape {
    int pool = 0;
    int copies = 1;
    bool compact = false;
    bool full = false;
    int effectors = -1;
    bool terse = false; // the added effectors terse (ExtraEffectors)
    int bare = 0;
    int barePool = 0; // the pool of the copies without effectors; 0: `pool`
    int bareEffectors = 0; // ExtraEffectors given to those copies
};

// The file rewritten to `shape`; empty when the file has no emitter with a
// pool.
std::string Rewrite(const std::string& file, const Shape& shape) {
    static const std::regex emitterRe(R"re(<(EmitterPoint|EmitterBox) Name="([^"]*)">[\s\S]*?</\1>)re");
    static const std::regex poolRe(R"(<MaxParticles>\s*[0-9]+\s*</MaxParticles>)");
    static const std::regex birthsRe(R"(<ParticlesToCreation>\s*[0-9]+\s*</ParticlesToCreation>)");
    static const std::regex effectorRe(R"re(<(CommonMovement|CommonScale|CommonColor|CommonFrames|UniqueMovementAcellFromStartSpeed)[ >])re");
    std::smatch m;
    if (!std::regex_search(file, m, emitterRe)) return {};
    std::string emitter = m.str(0);
    if (!std::regex_search(emitter, poolRe)) return {};
    emitter = std::regex_replace(emitter, poolRe, "<MaxParticles>" + std::to_string(shape.pool) + "</MaxParticles>",
                                 std::regex_constants::format_first_only);
    if (shape.full)
        emitter = std::regex_replace(emitter, birthsRe,
                                     "<ParticlesToCreation>" + std::to_string(shape.pool) + "</ParticlesToCreation>",
                                     std::regex_constants::format_first_only);
    static const std::regex ownRe(R"(<Effectors>[\s\S]*?</Effectors>\s*)");
    const std::string stripped = std::regex_replace(emitter, ownRe, "");
    std::string bare = stripped;
    if (shape.barePool > 0) {
        const std::string pool = std::to_string(shape.barePool);
        bare = std::regex_replace(bare, poolRe, "<MaxParticles>" + pool + "</MaxParticles>",
                                  std::regex_constants::format_first_only);
        if (shape.full)
            bare = std::regex_replace(bare, birthsRe, "<ParticlesToCreation>" + pool + "</ParticlesToCreation>",
                                      std::regex_constants::format_first_only);
    }
    if (shape.bareEffectors > 0)
        bare.insert(bare.rfind("</"), "<Effectors>" + ExtraEffectors(shape.bareEffectors, shape.terse) + "</Effectors>");
    if (shape.effectors >= 0) {
        auto own = std::distance(std::sregex_iterator(emitter.begin(), emitter.end(), effectorRe),
                                 std::sregex_iterator());
        if (own > shape.effectors) {
            emitter = stripped;
            own = 0;
        }
        const std::string extra = ExtraEffectors(shape.effectors - static_cast<int>(own), shape.terse);
        const std::size_t close = emitter.find("</Effectors>");
        if (close != std::string::npos)
            emitter.insert(close, extra);
        else
            emitter.insert(emitter.rfind("</"), "<Effectors>" + extra + "</Effectors>");
    }
    auto compact = [&shape](const std::string& text) {
        if (!shape.compact) return text;
        std::istringstream lines(text);
        std::string joined;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos) joined += line.substr(first);
        }
        return joined;
    };
    const std::string head = "<" + m.str(1) + " Name=\"" + m.str(2) + "\">";
    std::string emitters;
    const int total = shape.copies + shape.bare;
    for (int i = 0; i < total; ++i) {
        std::string copy = compact(i < shape.copies ? emitter : bare);
        if (total > 1)
            copy.replace(0, head.size(), "<" + m.str(1) + " Name=\"" + m.str(2) + std::to_string(i) + "\">");
        emitters += copy;
        if (!shape.compact) emitters += "\n    ";
    }
    return m.prefix().str() + emitters + m.suffix().str();
}

// Every file rewritten, or empty when one cannot be.
Files EveryFile(const Files& demo, const Shape& shape) {
    Files files;
    for (const auto& [name, text] : demo) {
        files[name] = Rewrite(text, shape);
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

// The reader's refusal of a particle file in the battle's log, its words
// joined by '_'; empty when no file was refused.
std::string ParticleRefusal(const BenchBattle::Battle& b) {
    static const std::string head = "CDX9KelParticlesSystemsManager::CreatePSFromFile() : ";
    const std::size_t at = b.output.find(head);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + head.size(), end = b.output.find('\n', from);
    const std::string line = b.output.substr(from, end == std::string::npos ? std::string::npos : end - from);
    const std::size_t to = line.rfind(" : ");
    std::string refusal = to != std::string::npos && to > 0 ? line.substr(0, to) : "yes";
    for (char& c : refusal)
        if (c == ' ') c = '_';
    return refusal;
}

} // namespace

int main(int argc, char** argv) {
    int minutes = 1, runs = 3;
    std::string map = "demo_battle.btlmapxml";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--map") == 0) map = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    }
    if (minutes < 1 || minutes > 60) minutes = 1;
    if (runs < 1 || runs > 20) runs = 3;
    const fs::path bin = VORNA_BIN_DIR;
    const fs::path dir = fs::temp_directory_path() / ("vorna_bench_particle_memory_" + std::to_string(getpid()));
    const Files demo = DemoFiles(bin);
    const std::string smoke = demo.count("smoke.xml") ? demo.at("smoke.xml") : std::string();
    // A shape of a file: pool, copies, full, effectors, bare copies, compact,
    // the bare copies' pool and effectors.
    auto shape = [](int pool, int copies, bool full = false, int effectors = -1, int bare = 0,
                    bool compact = false, int barePool = 0, int bareEffectors = 0) {
        Shape s;
        s.bareEffectors = bareEffectors;
        s.barePool = barePool;
        s.bare = bare;
        s.terse = compact;
        s.pool = pool;
        s.copies = copies;
        s.full = full;
        s.effectors = effectors;
        s.compact = compact;
        return s;
    };
    auto smokeAs = [&](const Shape& s) { return OneFile(demo, "smoke.xml", Rewrite(smoke, s)); };
    struct Variant {
        const char* name;
        Files files;
    } variants[] = {
        {"demo", demo},
        {"every_file_1024", EveryFile(demo, shape(1024, 0, false, -1, 1))},
        {"every_file_16x64", EveryFile(demo, shape(64, 0, false, -1, 16))},
        {"every_file_16x1024", EveryFile(demo, shape(1024, 0, false, -1, 16))},
        {"smoke_536_emitters", smokeAs(shape(64, 536, false, -1, 0, true))},
        {"smoke_one_65536_pool", smokeAs(shape(65536, 1))},
        {"smoke_ten_65536_pools", smokeAs(shape(65536, 10))},
        {"smoke_256_16_effectors_12x64_bare_full", smokeAs(shape(256, 1, true, 16, 12, false, 64))},
        {"smoke_1024_4_effectors_full", smokeAs(shape(1024, 1, true, 4))},
        {"smoke_16x64_4_effectors_full", smokeAs(shape(64, 16, true, 4))},
        {"every_file_1024_4_effectors_full", EveryFile(demo, shape(1024, 1, true, 4))},
        {"every_file_16x64_4_effectors_full", EveryFile(demo, shape(64, 16, true, 4))},
        {"smoke_1024_no_effectors_full", smokeAs(shape(1024, 0, true, -1, 1))},
        {"smoke_20_17_effectors", smokeAs(shape(20, 1, false, 17))},
        {"smoke_257_16_effectors", smokeAs(shape(257, 1, false, 16))},
        {"smoke_1023_4_effectors_1_5_effectors", smokeAs(shape(1023, 1, false, 4, 1, false, 1, 5))},
        {"smoke_16x64_5_effectors_full", smokeAs(shape(64, 16, true, 5))},
        {"smoke_16x64_11_effectors", smokeAs(shape(64, 16, false, 11))},
        {"smoke_16x64_16_effectors_full", smokeAs(shape(64, 16, true, 16))},
        {"smoke_16x64_462_effectors", smokeAs(shape(64, 16, false, 462, 0, true))},
        {"smoke_1024_7600_effectors", smokeAs(shape(1024, 1, false, 7600, 0, true))},
    };
    bool made = !demo.empty();
    for (const Variant& v : variants) made = made && !v.files.empty();
    if (!made || !MakeProgramFolder(bin, dir)) {
        std::fprintf(stderr, "bench_seabattle_particle_memory: cannot make the program folder %s from %s\n",
                     dir.c_str(), bin.c_str());
        return 1;
    }
    // The battles of every run, by variant.
    std::vector<std::vector<BenchBattle::Battle>> battles(std::size(variants));
    int status = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
        for (std::size_t k = 0; k < std::size(variants); ++k) {
            const Variant& v = variants[k];
            bool written = true;
            for (const auto& [file, text] : v.files) written = written && WriteText(dir / "Particles" / file, text);
            const BenchBattle::Battle b = written ? BenchBattle::Fight(dir, map, minutes) : BenchBattle::Battle{};
            if (!b.ran) {
                std::printf("particle_memory/%s error: battlesim battle failed (see %s)\n", v.name,
                            (dir / "battle.out").c_str());
                status = 1;
                break;
            }
            battles[k].push_back(b);
        }
    }
    long demoKb = 0;
    double demoCpu = 0.0;
    for (std::size_t k = 0; k < std::size(variants) && status == 0; ++k) {
        const Variant& v = variants[k];
        const std::string name = std::string("particle_memory/") + v.name;
        std::size_t largest = 0;
        for (const auto& [file, text] : v.files) largest = std::max(largest, text.size());
        BenchBattle::Battle b = battles[k].front();
        for (const BenchBattle::Battle& other : battles[k]) {
            if (other.cpuSeconds < b.cpuSeconds) {
                const long peak = std::max(b.peakKb, other.peakKb);
                b = other;
                b.peakKb = peak;
            } else {
                b.peakKb = std::max(b.peakKb, other.peakKb);
            }
        }
        if (demoKb == 0) demoKb = b.peakKb;
        if (demoCpu == 0.0) demoCpu = b.cpuSeconds;
        const std::string refusal = ParticleRefusal(b);
        char extra[512];
        std::snprintf(extra, sizeof extra, "x_demo=%.2f wall_s=%.1f largest_file_kb=%zu result=%s hash=%s refused=%s",
                      static_cast<double>(b.peakKb) / static_cast<double>(demoKb), b.wallSeconds,
                      (largest + 512) / 1024, b.result.c_str(), b.hash.c_str(), refusal.empty() ? "no" : refusal.c_str());
        VornaBench::Figure(name + "_peak_rss", static_cast<double>(b.peakKb) / 1e3, "MB", extra);
        std::snprintf(extra, sizeof extra, "x_demo=%.2f runs=%zu", demoCpu > 0.0 ? b.cpuSeconds / demoCpu : 0.0,
                      battles[k].size());
        VornaBench::Figure(name + "_cpu", b.cpuSeconds, "s", extra);
    }
    // A failed battle leaves the folder with its output.
    std::error_code ignored;
    if (status == 0) fs::remove_all(dir, ignored);
    return status;
}

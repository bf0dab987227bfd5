// A battle fought by battlesim in a process of its own, from a program folder
// a benchmark made for it, with the figures of that process: what the
// hostile-file benchmarks compare against the demo battle.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace BenchBattle {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// battlesim in the program folder `dir`, as a file of its own (the program
// finds its data beside its own file, so a link to it would not do).
inline bool PlaceBattlesim(const std::filesystem::path& bin, const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove(dir / "battlesim", ec);
    std::filesystem::create_hard_link(bin / "battlesim", dir / "battlesim", ec);
    if (ec) std::filesystem::copy_file(bin / "battlesim", dir / "battlesim", ec);
    return !ec;
}

struct Battle {
    bool ran = false;
    double cpuSeconds = 0.0;  // the process's user and system time
    double wallSeconds = 0.0;
    long peakKb = 0;          // the process's peak resident size
    std::string result, hash;
    std::string output;       // what battlesim printed, its log's lines among them
};

// `battlesim battle MAP --seed 42 --minutes M` from `dir`, its output kept in
// dir/battle.out. A battle that did not end with a result and a hash has
// `ran` false; exit code 1 means only that the log has errors (a refused
// file is one).
inline Battle Fight(const std::filesystem::path& dir, const std::string& map, int minutes) {
    Battle b;
    const std::filesystem::path out = dir / "battle.out";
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
    b.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    b.peakKb = usage.ru_maxrss;
    b.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    b.output = ReadText(out);
    std::istringstream lines(b.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("result ", 0) == 0) b.result = line.substr(7, line.find(' ', 7) - 7);
        if (line.rfind("hash ", 0) == 0) b.hash = line.substr(5);
    }
    b.ran = WEXITSTATUS(status) <= 1 && !b.result.empty() && !b.hash.empty();
    return b;
}

} // namespace BenchBattle

#pragma once
// Folders deep in the file system, for runs of the programs installed far
// below the root: folder names of 200 characters one inside the other until
// the path has the length asked for. Every path a program builds from such a
// folder is far longer than the 260 characters of older file layers.
#include "common/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornaTest {

// `root` + "/ddd…/…/eee…/" + `last`, `length` bytes in all, made with its
// parents. `root` must be shorter than `length` by the last name and 10 more.
inline std::filesystem::path DeepFolder(const std::filesystem::path& root, std::size_t length,
                                        const std::string& last) {
    constexpr std::size_t kName = 200;
    std::string path = root.string();
    // What the folders between root and last add, each with its separator.
    std::size_t rest = length - path.size() - 1 - last.size();
    while (rest > 0) {
        std::size_t n = std::min(kName, rest - 1);
        if (rest - n - 1 == 1) --n; // a lone separator byte could not be a folder
        path += "/" + std::string(n, 'd');
        rest -= n + 1;
    }
    path += "/" + last;
    std::filesystem::create_directories(path);
    EXPECT_EQ(path.size(), length) << path;
    return path;
}

// A program folder of the demo data `length` bytes long under `root`, with
// the driver `driver` beside its data as a program of its own.
inline std::filesystem::path DeepProgramFolder(const std::filesystem::path& root, std::size_t length,
                                               const std::string& driver) {
    namespace fs = std::filesystem;
    const fs::path program = DeepFolder(root, length, "game");
    std::error_code ec;
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / driver, program / driver, ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / driver, program / driver);
    LinkDemoData(program);
    return program;
}

// Removes a tree of deep folders when the test ends, whatever its result:
// a path near the system's limit left behind would trouble whatever walks
// the test folders next.
class DeepFolderRemover {
public:
    explicit DeepFolderRemover(std::filesystem::path root) : m_root(std::move(root)) {}
    ~DeepFolderRemover() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    DeepFolderRemover(const DeepFolderRemover&) = delete;
    DeepFolderRemover& operator=(const DeepFolderRemover&) = delete;

private:
    std::filesystem::path m_root;
};

// Removes the entry `name` of the open folder `parent` with everything
// below it, level by level through open folders, so a tree past the
// system's path limit goes as well.
inline void RemoveLevels(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    std::vector<std::string> entries;
    if (DIR* d = ::fdopendir(::dup(fd))) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") entries.push_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& e : entries) RemoveLevels(fd, e.c_str());
    ::close(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A program folder past the system's path limit, which no single path can
// name: `root` + "/ddd…/…/" + `last`, `length` bytes in all, made level by
// level, each level opened from the one above. The folder's levels below
// `root` go when the object does.
class FarProgramFolder {
public:
    FarProgramFolder(const std::filesystem::path& root, std::size_t length, const std::string& last)
        : m_root(root) {
        std::filesystem::create_directories(root);
        m_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::size_t made = root.string().size();
        std::size_t rest = length - made - 1 - last.size();
        std::vector<std::string> levels;
        while (rest > 0) {
            std::size_t n = std::min<std::size_t>(200, rest - 1);
            if (rest - n - 1 == 1) --n; // a lone separator byte could not be a folder
            levels.push_back(std::string(n, 'd'));
            rest -= n + 1;
        }
        levels.push_back(last);
        for (const std::string& level : levels) {
            if (m_first.empty()) m_first = level;
            ::mkdirat(m_fd, level.c_str(), 0755);
            const int next = ::openat(m_fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(m_fd);
            m_fd = next;
            if (m_fd < 0) break;
            made += 1 + level.size();
        }
        EXPECT_EQ(made, length);
        EXPECT_GE(m_fd, 0);
    }
    ~FarProgramFolder() {
        if (m_fd >= 0) ::close(m_fd);
        const int root = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return;
        RemoveLevels(root, m_first.c_str());
        ::close(root);
    }
    FarProgramFolder(const FarProgramFolder&) = delete;
    FarProgramFolder& operator=(const FarProgramFolder&) = delete;

    // Lays the build's program `program` into the folder (a hard link, else a copy).
    bool AddProgram(const std::string& program) const {
        const std::string from = (std::filesystem::path(VORNA_BIN_DIR) / program).string();
        if (::linkat(AT_FDCWD, from.c_str(), m_fd, program.c_str(), 0) == 0) return true;
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::openat(m_fd, program.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        bool ok = in >= 0 && out >= 0;
        char buffer[1 << 16];
        ssize_t n = 0;
        while (ok && (n = ::read(in, buffer, sizeof buffer)) > 0) ok = ::write(out, buffer, n) == n;
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        return ok && n == 0;
    }

    // A text file in the folder, written whole; "" when it cannot be read.
    std::string ReadFile(const std::string& name) const {
        std::string text;
        const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return text;
    }

    struct Run {
        bool ended = false; // by itself, before the guard below stopped it
        int exitCode = -1;
        std::string out, err;
    };
    // "./program arguments…" started in the folder, with `environment` set on
    // top of this process's own (an empty value removes the variable). A run
    // still going after `guard` is killed: a program that hangs fails its
    // test instead of holding the suite.
    Run Start(const std::string& program, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment = {},
              std::chrono::seconds guard = std::chrono::seconds(120)) const {
        Run run;
        const std::filesystem::path outFile = m_root / (program + ".out"), errFile = m_root / (program + ".err");
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> words{"./" + program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // The child's environment is made here: after the fork only the calls
        // that start the program run.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string variable(*e);
            if (!environment.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
        }
        for (const auto& [name, value] : environment)
            if (!value.empty()) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::fchdir(m_fd) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
        if (pid < 0) return run;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + guard;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.ended = WIFEXITED(status);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(outFile);
        run.err = WithoutSanitizerLines(ReadText(errFile));
        return run;
    }

private:
    // The error output less the lines a sanitizer's runtime adds in a
    // sanitizer build ("==PID==WARNING: ..."): from such a folder it cannot
    // read the program's name either, and says so.
    static std::string WithoutSanitizerLines(const std::string& text) {
        std::string kept;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, end - at);
            const std::size_t digits = line.find_first_not_of("0123456789", 2);
            const bool sanitizer = line.rfind("==", 0) == 0 && digits != std::string::npos && digits > 2 &&
                                   line.compare(digits, 2, "==") == 0;
            if (!sanitizer) kept += line;
            at = end;
        }
        return kept;
    }

    static std::string ReadText(const std::filesystem::path& p) {
        std::string s;
        if (FILE* f = std::fopen(p.c_str(), "rb")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }

    std::filesystem::path m_root;
    std::string m_first;
    int m_fd = -1;
};

} // namespace VornaTest

#pragma once
// Things that are no regular file, put where a program expects a data file:
// a FIFO nobody writes to, a link to a device that never ends, a folder. A
// reader that opened them as files would wait for ever (the FIFO) or read
// without end (the device), so each read runs in a child process that is
// killed after a generous wait: a reader that blocks fails its test instead
// of stalling the run.
#include <gtest/gtest.h>

#include "common/DemoData.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace VornaTest {

enum class NotRegular { Fifo, Device, Folder };

struct NotRegularKind {
    NotRegular kind;
    const char* name;
    // What the programs' lines call it.
    const char* what;
};

inline const NotRegularKind kNotRegularKinds[] = {
    {NotRegular::Fifo, "FIFO", "a FIFO"},
    {NotRegular::Device, "device", "a character device"}, // a link to /dev/zero
    {NotRegular::Folder, "folder", "a folder"},
};

// Replaces whatever stands at `path` by the given kind.
inline void PutNotRegular(const std::filesystem::path& path, NotRegular kind) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path.parent_path());
    switch (kind) {
    case NotRegular::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
    case NotRegular::Device: std::filesystem::create_symlink("/dev/zero", path); break;
    case NotRegular::Folder: std::filesystem::create_directory(path); break;
    }
}

// Linked folders on the way to `relative` below `base` (a program folder of
// the demo data, whose folders are links) become folders of their own that
// link to the same entries, so one file there can be replaced without
// touching the built demo data.
inline void OwnFoldersAbove(const std::filesystem::path& base, const std::filesystem::path& relative) {
    namespace fs = std::filesystem;
    fs::path at = base;
    for (auto it = relative.begin(); it != relative.end() && std::next(it) != relative.end(); ++it) {
        at /= *it;
        if (!fs::is_symlink(at)) continue;
        const fs::path target = fs::read_symlink(at);
        fs::remove(at);
        fs::create_directory(at);
        for (const fs::directory_entry& e : fs::directory_iterator(target))
            fs::create_symlink(e.path(), at / e.path().filename());
    }
}

// How many lines of a program's log hold `note` and end in `file`.
inline int LinesNaming(const std::string& log, const std::string& note, const std::string& file) {
    int found = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string_view line(log.data() + start, end - start);
        if (line.find(note) != std::string_view::npos && line.size() >= file.size() &&
            line.substr(line.size() - file.size()) == file)
            ++found;
        start = end + 1;
    }
    return found;
}

// How many lines of a program's log say that a path ending in `file` was
// refused for being `what` (both programs write the same note).
inline int RefusalLines(const std::string& log, const std::string& what, const std::string& file) {
    return LinesNaming(log, "OpenFile() : not a regular file (" + what + "), not read : ", file);
}

// The settings file "[Grafic Settings]" with the window's size, padded with
// blank lines to `size` bytes.
inline std::string SettingsOfSize(size_t size) {
    std::string text = "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n";
    text.append(size - text.size(), '\n');
    return text;
}

// A settings file in place of engine.ini that the log names, and the line
// that names it: one that reads as missing, past the 4 MiB the settings are
// read from or not a text file (binary bytes, NUL line ends), and ones read
// whose byte-order marks are of more than one kind: a UTF-8 mark followed by
// a UTF-16 one, the other way round, and three runs of marks.
struct NamedSettingsFile {
    const char* name;
    std::string text;
    std::string note;
};

inline std::vector<NamedSettingsFile> NamedSettingsFiles() {
    constexpr size_t kSize = (4u << 20) + 1;
    std::string binary;
    for (int i = 0; i < 2048; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    const std::string nul(1, '\0');
    return {
        {"past 4 MiB", SettingsOfSize(kSize),
         "Profile : a settings file of " + std::to_string(kSize) + " bytes (more than 4194304), read as missing : "},
        {"binary", binary, "Profile : read as no settings: not a text file : "},
        {"NUL line ends", "[Grafic Settings]" + nul + "FullScreen=0" + nul + "Width=1024" + nul + "Height=768" + nul,
         "Profile : read as no settings: not a text file : "},
        {"a UTF-8 mark followed by a UTF-16 one", "\xEF\xBB\xBF\xFF\xFE[Grafic Settings]\nFullScreen=0\nWidth=1024\n",
         "Profile : a UTF-8 byte-order mark followed by a UTF-16 one, read as UTF-8, never written : "},
        {"a UTF-16 mark followed by a UTF-8 one", "\xFF\xFE\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\n",
         "Profile : a UTF-16 byte-order mark followed by a UTF-8 one, read as UTF-8, never written : "},
        {"UTF-8, UTF-16 LE, UTF-8 marks",
         "\xEF\xBB\xBF\xFF\xFE\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\n",
         "Profile : a UTF-8 byte-order mark followed by a UTF-16 one and a UTF-8 one, read as UTF-8, never written : "},
    };
}

// Runs `body` in a child process; its result is the child's exit code. -1
// when the child still ran after `limit` (it is killed) or died by a signal.
// The child leaves by _exit, so no handler of the parent's runs twice; what
// it has to tell goes through files (the programs' logs are written through
// to their files line by line).
inline int RunInChild(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the read still blocked after " << limit.count() << " s";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As RunDriverOnNotRegular below, with `file` replaced by what `put` lays at
// its path.
inline int RunDriverWithFile(const std::filesystem::path& dir, const std::string& driver,
                             const std::string& arguments, const std::string& runFlag, const char* file,
                             bool inRunFolder, const std::function<void(const std::filesystem::path&)>& put) {
    namespace fs = std::filesystem;
    const fs::path program = dir / "program", run = dir / "run";
    fs::create_directories(program);
    fs::create_directories(run);
    std::error_code ec;
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / driver, program / driver, ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / driver, program / driver);
    LinkDemoData(program);
    const fs::path base = inRunFolder ? run : program;
    OwnFoldersAbove(base, file);
    put(base / file);
    const std::string command = "cd '" + program.string() + "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                                "timeout -s KILL 240 ./" + driver + " " + arguments + " " + runFlag + " '" +
                                run.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run of a driver built beside the programs, on a program folder of the
// demo data of its own under `dir` ("program", the driver linked in) and a
// run folder of its own ("run", given to the driver after `runFlag`), with
// `file` (under the run folder when `inRunFolder`, else under the program
// folder) replaced by `kind`. The run is killed after 240 s: one that waits
// on the file never ends by itself. Returns the exit code, or -1 when the
// run did not end by itself.
inline int RunDriverOnNotRegular(const std::filesystem::path& dir, const std::string& driver,
                                 const std::string& arguments, const std::string& runFlag, const char* file,
                                 bool inRunFolder, NotRegular kind) {
    return RunDriverWithFile(dir, driver, arguments, runFlag, file, inRunFolder,
                             [kind](const std::filesystem::path& path) { PutNotRegular(path, kind); });
}

} // namespace VornaTest

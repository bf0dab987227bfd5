#pragma once
// A built program started as a user starts it from a terminal, in a program
// folder of the demo data, with the environment changed as a case asks
// (variables removed with `env -u`, others set). A guard ends a run that
// does not end by itself, so a program that runs on fails its test instead
// of holding the suite; the guard is no measure of time.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace VornaTest {

// A folder with the built program `program` (a hard link, else a copy) and
// the demo data beside it.
inline std::filesystem::path DemoProgramFolder(const std::filesystem::path& folder, const std::string& program) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / program, folder / program, ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / program, folder / program, fs::copy_options::overwrite_existing);
    LinkDemoData(folder);
    return folder;
}

// An X display name (":N") no server answers on: neither its socket nor its
// lock file exists.
inline std::string FreeDisplayName() {
    struct stat st{};
    for (int n = 271; n < 999; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (::stat(socket.c_str(), &st) != 0 && ::stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
    return std::string();
}

struct TerminalRun {
    bool ended = false; // by itself, before the guard ended it
    int exitCode = -1;
    std::string err;
};

// "./program" started in `folder` with the variables of `environment` set,
// those with an empty value removed; stopped by the guard after
// `guardSeconds` when still running. The error output is kept in the folder.
inline TerminalRun RunFromTerminal(const std::filesystem::path& folder, const std::string& program,
                                   const std::map<std::string, std::string>& environment, int guardSeconds = 120) {
    const std::filesystem::path err = folder / (program + ".err"), rc = folder / (program + ".rc");
    std::string command = "cd '" + folder.string() + "' && env";
    for (const auto& [name, value] : environment)
        if (value.empty()) command += " -u " + name;
    for (const auto& [name, value] : environment)
        if (!value.empty()) command += " '" + name + "=" + value + "'";
    // The guard's own status for a run it ended is 137 (killed).
    command += " timeout -s KILL " + std::to_string(guardSeconds) + " ./" + program + " >/dev/null 2>'" +
               err.string() + "'; echo $? >'" + rc.string() + "'";
    TerminalRun run;
    const int shell = std::system(command.c_str());
    if (shell != 0) return run;
    const std::string code = ReadText(rc);
    if (code.empty()) return run;
    run.exitCode = std::atoi(code.c_str());
    run.ended = run.exitCode != 137;
    run.err = ReadText(err);
    return run;
}

} // namespace VornaTest

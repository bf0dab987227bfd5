#pragma once
// Folders deep in the file system, for runs of the programs installed far
// below the root: folder names of 200 characters one inside the other until
// the path has the length asked for. Every path a program builds from such a
// folder is far longer than the 260 characters of older file layers.
#include "common/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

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

} // namespace VornaTest

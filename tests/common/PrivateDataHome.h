#pragma once
// The per-user data folder of a headless run (a driver, a benchmark): never
// the player's. The programs keep their saves, autosaves and settings under
// $XDG_DATA_HOME; a run of the game's code for a test or a figure points
// that variable at a folder of its own before anything reads it. Without a
// folder given by the caller it is a fresh folder in the system's temporary
// folder, removed when the process ends; a given folder is made when
// missing and kept (so that a later run can load what this one saved).
// What the environment says is not asked: a player's session may well set
// $XDG_DATA_HOME itself.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace VornaTest {

namespace PrivateDataHomeDetail {
inline std::string& Folder() {
    static std::string folder;
    return folder;
}
inline std::string& Removed() {
    static std::string removed;
    return removed;
}
// Held while the temporary folder is made, named in Removed() and checked,
// so that a removal from another thread finds it whole or not yet made.
inline std::mutex& Making() {
    static std::mutex making;
    return making;
}
inline void RemoveAtExit() {
    std::error_code ec;
    if (!Removed().empty()) std::filesystem::remove_all(Removed(), ec);
}
} // namespace PrivateDataHomeDetail

// Removes the temporary folder UsePrivateDataHome made (a folder the caller
// gave is kept), as the end of the process would. Made for a run cut short
// while its other threads may still write files into the folder, or make it
// again (a game's start makes its data folder when it is missing): the
// folder is removed again until it has stayed away for 50 looks a
// millisecond apart (at most about a fifth of a second in all). It may come
// from another thread at any moment, also while UsePrivateDataHome makes the
// folder; from then on UsePrivateDataHome makes no folder (it waits for the
// end of the process), so call it only on the way out.
inline void RemoveTemporaryDataHome() {
    // Never released: the process ends while it is held.
    PrivateDataHomeDetail::Making().lock();
    const std::string& folder = PrivateDataHomeDetail::Removed();
    if (folder.empty()) return;
    int away = 0;
    for (int look = 0; look < 200 && away < 50; ++look) {
        std::error_code ec;
        if (std::filesystem::exists(folder, ec) || ec) {
            std::filesystem::remove_all(folder, ec);
            away = 0;
            continue;
        }
        ++away;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Points $XDG_DATA_HOME at `given` (made when missing), or at a fresh
// temporary folder named after `program` when `given` is empty. Returns the
// folder with a trailing '/', empty when no folder could be made (then
// $XDG_DATA_HOME names a folder that does not exist, so nothing is written
// to the player's folder either).
inline std::string UsePrivateDataHome(const std::string& program, const std::string& given = std::string()) {
    namespace fs = std::filesystem;
    // Held to the end, so that a removal waits until the folder is made and
    // found there, and a run told it has its folder never loses it first.
    const std::lock_guard<std::mutex> making(PrivateDataHomeDetail::Making());
    std::error_code ec;
    fs::path folder;
    if (!given.empty()) {
        folder = fs::absolute(given, ec);
        if (ec) folder = given;
        fs::create_directories(folder, ec);
    } else {
        const fs::path root = fs::temp_directory_path(ec);
        const auto stamp = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate =
                (ec ? fs::path("/tmp") : root) /
                (program + "-data-" + std::to_string(stamp % 1000000007ull) + "-" + std::to_string(counter++));
            std::error_code made;
            if (fs::create_directory(candidate, made) && !made) {
                folder = candidate;
                break;
            }
        }
        if (!folder.empty()) {
            const bool first = PrivateDataHomeDetail::Removed().empty();
            PrivateDataHomeDetail::Removed() = folder.string();
            if (first) std::atexit(&PrivateDataHomeDetail::RemoveAtExit);
        }
    }
    const bool ok = !folder.empty() && fs::is_directory(folder, ec);
    const std::string text = (folder.empty() ? fs::temp_directory_path(ec) / (program + "-no-data-folder") : folder)
                                 .string();
    ::setenv("XDG_DATA_HOME", text.c_str(), 1);
    PrivateDataHomeDetail::Folder() = ok ? (text.back() == '/' ? text : text + "/") : std::string();
    return PrivateDataHomeDetail::Folder();
}

// The folder the last UsePrivateDataHome chose, with a trailing '/'; empty
// before it or when it failed.
inline const std::string& PrivateDataHome() { return PrivateDataHomeDetail::Folder(); }

} // namespace VornaTest

/*
 * Writes each held report to stderr at once and keeps its replay under one mutex, up to
 * kMaxHeldReports.
 */
#include "platform/os/HeldReports.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {
std::mutex g_heldLock;
std::vector<std::function<void()>> g_held;
} // namespace

namespace Platform {

void HoldReport(const std::string& line, std::function<void()> replay) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    const std::lock_guard<std::mutex> guard(g_heldLock);
    if (g_held.size() < static_cast<size_t>(kMaxHeldReports)) g_held.push_back(std::move(replay));
}

void ReplayHeldReports() {
    std::vector<std::function<void()>> held;
    {
        const std::lock_guard<std::mutex> guard(g_heldLock);
        // The list is swapped out under the lock and replayed outside it, so a replay that holds a
        // new report cannot deadlock.
        held.swap(g_held);
    }
    for (const std::function<void()>& replay : held) replay();
}

} // namespace Platform

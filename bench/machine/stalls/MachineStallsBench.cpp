// How often the machine itself holds a busy program up: one thread per
// processor spins on the monotonic clock for a while and notes every gap
// between two readings. A program that does nothing but read the clock
// should never wait; where it does, the machine (another program, or the
// host of a virtual machine taking a processor away) held it up, and a
// frame that ran across such a gap was slow for that reason alone. The
// figures put the frame benchmarks' 99th percentiles beside what the
// machine does to any program at the same time.
// Prints: the longest gap any thread saw; the gaps over 10 and over 50 ms
// per second of one thread; the share of 20 ms windows in which some thread
// was held up over 10 ms (a frame drawn by threads on every processor waits
// for the one held up: when that share passes 1 %, so does the share of
// such frames slowed by the machine, and their 99th percentile measures it).
// usage: bench_machine_stalls [seconds] [threads]   (default 5, one per processor)
#include "bench/BenchReport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kWindowMs = 20.0;
constexpr double kHeldMs = 10.0;

struct Gaps {
    double longestMs = 0.0;
    long over10 = 0, over50 = 0;
    std::vector<char> held; // per 20 ms window from the common start: held up in it
};

Gaps Spin(Clock::time_point start, double seconds) {
    Gaps g;
    g.held.assign(size_t(seconds * 1000.0 / kWindowMs) + 2, 0);
    auto window = [start, &g](Clock::time_point t) {
        const double ms = std::chrono::duration<double, std::milli>(t - start).count();
        return std::min(g.held.size() - 1, size_t(std::max(0.0, ms) / kWindowMs));
    };
    Clock::time_point previous = Clock::now();
    for (;;) {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - previous).count();
        g.longestMs = std::max(g.longestMs, gap);
        if (gap > kHeldMs) {
            ++g.over10;
            for (size_t w = window(previous); w <= window(now); ++w) g.held[w] = 1;
        }
        if (gap > 50.0) ++g.over50;
        previous = now;
        if (std::chrono::duration<double>(now - start).count() >= seconds) break;
    }
    return g;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0;
    const unsigned threads =
        argc > 2 ? unsigned(std::max(1, std::atoi(argv[2]))) : std::max(1u, std::thread::hardware_concurrency());
    std::vector<Gaps> results(threads);
    std::vector<std::thread> pool;
    const Clock::time_point start = Clock::now();
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back([&results, i, start, seconds] { results[i] = Spin(start, seconds); });
    for (std::thread& t : pool) t.join();

    double longest = 0.0;
    long over10 = 0, over50 = 0;
    std::vector<char> held(results[0].held.size(), 0);
    for (const Gaps& g : results) {
        longest = std::max(longest, g.longestMs);
        over10 += g.over10;
        over50 += g.over50;
        for (size_t w = 0; w < held.size() && w < g.held.size(); ++w) held[w] |= g.held[w];
    }
    // The last window is cut short by the end of the run.
    const size_t windows = held.size() - 1;
    long heldWindows = 0;
    for (size_t w = 0; w < windows; ++w) heldWindows += held[w];
    const double threadSeconds = seconds * threads;
    VornaBench::Figure("machine/longest_stall", longest, "ms", "threads=" + std::to_string(threads));
    VornaBench::Figure("machine/stalls_over_10ms", double(over10) / threadSeconds, "per s");
    VornaBench::Figure("machine/stalls_over_50ms", double(over50) / threadSeconds, "per s");
    VornaBench::Figure("machine/windows_held_up", windows ? 100.0 * double(heldWindows) / double(windows) : 0.0, "%",
                       "20 ms windows in which some thread waited over 10 ms");
    return 0;
}

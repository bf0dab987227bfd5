#pragma once
// Runs of a driver stopped by SIGTERM part-way: each run is started as a
// child process with its own temporary folder and output files, sent SIGTERM
// a given time after its start, and watched until it ends. What a run shows:
// how it ended and how long after the signal, what it spent on the way
// (processor time over all its threads, and how long its stop's own thread
// slept once woken), what it printed and what it left in its temporary
// folder.
#include "common/ProcessTimes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VornaTest {

struct StopRun {
    double delaySeconds = 0.0;  // from the start to the signal
    bool signalled = false;     // the signal was sent (the run had not ended before it)
    bool ended = false;         // it ended within the guard after the signal
    double endSeconds = -1.0;   // from the signal to its end
    double cpuSeconds = -1.0;   // processor time after the signal, over all its threads
    double asleepSeconds = 0.0; // the stop's own thread asleep once the signal woke it
    int status = 0;             // as waitpid gave it
    std::string out, err;       // what it printed
    std::vector<std::string> leftInTemp; // what it left in its temporary folder

    bool EndedByTheSignal() const {
        return ended && ((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                         (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM));
    }
    std::string HowItEnded() const {
        if (!signalled) return "ended before the signal";
        if (!ended) return "still running when the guard ran out";
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
};

// Why a run does not count as ended promptly by the signal; empty when it
// does.
inline std::string StopFaults(const StopRun& r, const StopLimits& limits = {}) {
    std::string faults;
    const auto add = [&faults](const std::string& fault) { faults += (faults.empty() ? "" : "; ") + fault; };
    char text[160];
    if (!r.EndedByTheSignal()) add("not ended by the signal: " + r.HowItEnded());
    if (r.ended && !(r.cpuSeconds >= 0.0 && r.cpuSeconds <= limits.cpuSeconds)) {
        std::snprintf(text, sizeof text, "%.3f s of processor time after the signal (at most %.1f s)", r.cpuSeconds,
                      limits.cpuSeconds);
        add(text);
    }
    if (r.asleepSeconds > limits.asleepSeconds) {
        std::snprintf(text, sizeof text, "its stop asleep %.3f s (at most %.1f s)", r.asleepSeconds,
                      limits.asleepSeconds);
        add(text);
    }
    if (r.ended && r.endSeconds > limits.endSeconds) {
        std::snprintf(text, sizeof text, "ended %.3f s after the signal (at most %.1f s)", r.endSeconds,
                      limits.endSeconds);
        add(text);
    }
    return faults;
}

// The moments a stopped run is tested at: while the driver loads, and two
// and four seconds into its work, round after round; `rounds` rounds, or
// the number VORNA_STOP_RUNS asks for (the stress run asks for 10).
inline std::vector<double> StopDelays(int rounds) {
    const char* text = std::getenv("VORNA_STOP_RUNS");
    const int asked = text ? std::atoi(text) : 0;
    std::vector<double> delays;
    for (int round = 0; round < (asked > 0 ? asked : rounds); ++round)
        for (const double at : {0.01, 2.0, 4.0}) delays.push_back(at);
    return delays;
}

// One line for the test's output: how many runs ended promptly by the
// signal, of how many, and at each moment the most any run took: processor
// time, sleep of its stop and time to its end after the signal.
inline std::string StopSummary(const std::vector<StopRun>& runs, const StopLimits& limits = {}) {
    size_t good = 0;
    for (const StopRun& r : runs) good += StopFaults(r, limits).empty();
    char part[160];
    std::snprintf(part, sizeof part, " of %zu runs ended promptly by the signal; the most after it:", runs.size());
    std::string text = std::to_string(good) + part;
    std::vector<double> moments;
    for (const StopRun& r : runs)
        if (std::find(moments.begin(), moments.end(), r.delaySeconds) == moments.end())
            moments.push_back(r.delaySeconds);
    for (const double at : moments) {
        double cpu = -1.0, asleep = 0.0, end = -1.0;
        for (const StopRun& r : runs)
            if (r.delaySeconds == at) {
                cpu = std::max(cpu, r.cpuSeconds);
                asleep = std::max(asleep, r.asleepSeconds);
                end = std::max(end, r.endSeconds);
            }
        std::snprintf(part, sizeof part, " (signal at %.2f s) cpu %.3f s, asleep %.3f s, end %.3f s;", at, cpu,
                      asleep, end);
        text += part;
    }
    return text;
}

// Starts `argv` (the program's path first) in the program's folder, with
// `temp` as its temporary folder (TMPDIR), `environment` ("NAME=value")
// besides the test's own, and its output in `out` and `err`. The child's
// pid, or -1 when it could not be started.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& temp,
                          const std::filesystem::path& out, const std::filesystem::path& err,
                          const std::vector<std::string>& environment = {}) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> argStrings = argv;
    std::vector<char*> args;
    for (std::string& a : argStrings) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> envStrings{"TMPDIR=" + temp.string()};
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string dir = std::filesystem::path(argv.front()).parent_path().string(), outText = out.string(),
                      errText = err.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Starts a program with `arguments` once for each delay, `atOnce` runs at a
// time (one after the other by default), and sends each run SIGTERM its
// delay after its start. `programFor` gives the program of a run (it may lay
// a program folder of its own into the run's folder, which it is given); the
// run starts in the program's folder, with `environment` ("NAME=value") set.
// A run still going `guardSeconds` after its signal is killed and counts as
// not ended. Each run's folder, with its temporary folder (TMPDIR) and
// output files, lies in `work`. The runs are few at a time so that they do
// not crowd the processor themselves. While a run ends, its stop's thread
// ("stop signals", when the run has one yet) is looked at every millisecond
// or so for how long it sleeps.
inline std::vector<StopRun> RunAndStop(
    const std::function<std::filesystem::path(const std::filesystem::path& runFolder)>& programFor,
    const std::vector<std::string>& arguments, const std::filesystem::path& work, const std::vector<double>& delays,
    size_t atOnce = 1, double guardSeconds = 20.0, const std::vector<std::string>& environment = {}) {
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    struct Child {
        pid_t pid = -1;
        Clock::time_point started, signalled;
        fs::path temp, out, err;
        double cpuAtSignal = -1.0;
        StopThreadWatch stopThread;
    };
    std::vector<StopRun> runs(delays.size());
    std::vector<Child> children(delays.size());
    const auto start = [&](size_t i) {
        runs[i].delaySeconds = delays[i];
        Child& c = children[i];
        const fs::path home = work / ("run" + std::to_string(i));
        c.temp = home / "tmp";
        c.out = home / "out.txt";
        c.err = home / "err.txt";
        fs::create_directories(c.temp);
        const fs::path program = programFor(home);
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        c.started = Clock::now();
        c.pid = StartProgram(argv, c.temp, c.out, c.err, environment);
    };
    size_t next = 0, running = 0;
    while (next < runs.size() || running > 0) {
        for (; next < runs.size() && running < std::max<size_t>(atOnce, 1); ++next) {
            start(next);
            running += children[next].pid > 0;
        }
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < next; ++i) {
            Child& c = children[i];
            StopRun& r = runs[i];
            if (c.pid <= 0) continue;
            int status = 0;
            rusage usage{};
            if (::wait4(c.pid, &status, WNOHANG, &usage) == c.pid) {
                r.status = status;
                r.ended = r.signalled;
                if (r.signalled) {
                    r.endSeconds = std::chrono::duration<double>(Clock::now() - c.signalled).count();
                    if (c.cpuAtSignal >= 0.0) r.cpuSeconds = std::max(0.0, CpuSeconds(usage) - c.cpuAtSignal);
                    r.asleepSeconds = c.stopThread.AsleepSeconds();
                }
                c.pid = -1;
                --running;
            } else if (!r.signalled && now - c.started >= std::chrono::duration<double>(r.delaySeconds)) {
                // What the run had spent, and its stop's thread as it was,
                // the moment before the signal.
                c.stopThread.BeforeTheSignal(c.pid);
                c.cpuAtSignal = ProcessCpuSeconds(c.pid);
                ::kill(c.pid, SIGTERM);
                c.signalled = Clock::now();
                r.signalled = true;
            } else if (r.signalled && now - c.signalled >= std::chrono::duration<double>(guardSeconds)) {
                ::kill(c.pid, SIGKILL);
                ::waitpid(c.pid, &status, 0);
                r.status = status;
                r.asleepSeconds = c.stopThread.AsleepSeconds();
                c.pid = -1;
                --running;
            } else if (r.signalled) {
                c.stopThread.Look();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        runs[i].out = read(children[i].out);
        runs[i].err = read(children[i].err);
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(children[i].temp, ec))
            runs[i].leftInTemp.push_back(e.path().filename().string());
    }
    return runs;
}

// One run of `program` (started in its folder, with `home`/tmp as its
// temporary folder and its output in `home`) sent SIGTERM the moment an entry
// whose name `trigger` accepts is made in one of `watched` (folders that
// exist before the start): the run is stopped at a given step of its work,
// however long it takes to get there. A run that ends before, or is still
// going `guardSeconds` after its start (it is killed then), is not signalled
// or not ended. `made` is the name that set the signal off.
struct WatchedStop {
    StopRun run;
    std::string made;
};
inline WatchedStop RunAndStopWhenMade(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      const std::filesystem::path& home,
                                      const std::vector<std::filesystem::path>& watched,
                                      const std::function<bool(const std::string& name)>& trigger,
                                      double guardSeconds = 240.0) {
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    WatchedStop result;
    StopRun& r = result.run;
    const fs::path temp = home / "tmp", out = home / "out.txt", err = home / "err.txt";
    fs::create_directories(temp);
    const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (events < 0) return result;
    for (const fs::path& folder : watched)
        if (::inotify_add_watch(events, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(events);
            return result;
        }
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const Clock::time_point started = Clock::now();
    Clock::time_point signalled;
    pid_t pid = StartProgram(argv, temp, out, err);
    alignas(inotify_event) char buffer[64 * 1024];
    while (pid > 0) {
        if (!r.signalled) {
            pollfd wait{events, POLLIN, 0};
            ::poll(&wait, 1, 5);
            for (;;) {
                const ssize_t n = ::read(events, buffer, sizeof buffer);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    if (r.signalled || e->len == 0 || !trigger(e->name)) continue;
                    ::kill(pid, SIGTERM);
                    signalled = Clock::now();
                    r.signalled = true;
                    result.made = e->name;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            r.status = status;
            r.ended = r.signalled;
            if (r.signalled) r.endSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();
            pid = -1;
        } else if (Clock::now() - started >= std::chrono::duration<double>(guardSeconds)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.status = status;
            pid = -1;
        }
    }
    ::close(events);
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    r.out = read(out);
    r.err = read(err);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(temp, ec))
        r.leftInTemp.push_back(e.path().filename().string());
    return result;
}

} // namespace VornaTest

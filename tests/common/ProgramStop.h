#pragma once
// A program in a real X window stopped by SIGTERM or SIGINT at a mark of its
// start that its log shows (a line it writes): how it ended, how long after
// the signal, what it spent after the signal over all its threads, how long
// its stop's own thread slept on the way (before the loop, where that thread
// ends it), and the temporary files it left. A mark before the program's
// message loop holds the program there (SIGSTOP) the moment the test sees
// the line, so the signal falls where the line says however fast the
// program moves on, and lets it go on (SIGCONT) right after the signal: the
// signal comes as the program works on from the mark. Header only, beside
// X11Program.h.
#include "common/ProcessTimes.h"
#include "common/X11Program.h"

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornaTest {

struct StartMark {
    const char* name;     // for the test's messages
    const char* line;     // the log line whose appearance is the mark
    bool beforeTheLoop;   // whether it comes before the message loop's first pass
};

struct SignalledEnd {
    bool signalled = false;      // the mark came and the signal was sent
    bool heldBeforeTheLoop = false; // a mark before the loop: the program was held there, the loop not begun
    bool ended = false;          // it ended within the guard after the signal
    int status = 0;              // as wait4 gave it
    double endSeconds = -1.0;    // from the signal to its end
    double cpuSeconds = -1.0;    // processor time after the signal, over all its threads
    bool stopThreadSeen = false; // a mark before the loop: its stop's own thread was there at the signal
    double asleepSeconds = 0.0;  // a mark before the loop: that thread asleep once the signal woke it
    std::vector<std::string> temporaryFiles; // left behind
    std::string log;             // its log as it ended

    bool KilledBy(int signalNumber) const {
        return ended && WIFSIGNALED(status) && WTERMSIG(status) == signalNumber;
    }
    bool ExitedWith(int code) const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string HowItEnded() const {
        if (!signalled) return "the mark never came";
        if (!ended) return "still running when the guard ran out";
        if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
};

class ProgramStopTest : public X11ProgramTest {
protected:
    // Starts `program` in `folder` (its log at `log`), waits for `mark` in
    // the log, and then for `shown` when given (what the window shows at the
    // mark; up to the time of 120 slow frames in all), sends `signalNumber`
    // and waits up to `guardSeconds` for the end (then kills the program).
    // `environment` is set for the program besides the test's own. The
    // program's temporary folder (TMPDIR) is one of the test's own; what is
    // left there, and every file whose name holds ".tmp" below `folder` and
    // the program's data folder, counts as a temporary file left.
    SignalledEnd StopAt(const std::filesystem::path& folder, const std::string& program,
                        const std::filesystem::path& log, const StartMark& mark, int signalNumber,
                        const std::function<bool()>& shown = {}, double guardSeconds = 20.0,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
        namespace fs = std::filesystem;
        using Clock = std::chrono::steady_clock;
        SignalledEnd end;
        const fs::path temp = m_dir / "tmp";
        std::error_code ec;
        fs::remove_all(temp, ec);
        fs::create_directories(temp);
        fs::remove(log, ec);
        environment.emplace_back("TMPDIR", temp.string());
        Launch(folder, program, environment);
        if (m_pid <= 0) return end;
        const pid_t pid = m_pid;
        const bool seen =
            WaitFor(
                [&] {
                    return ProgramGone() || (ReadText(log).find(mark.line) != std::string::npos && (!shown || shown()));
                },
                FramesMs(120), 2) &&
            !ProgramGone();
        if (!seen) return Reap(end, pid, log, temp, folder);
        if (mark.beforeTheLoop) {
            ::kill(pid, SIGSTOP);
            int status = 0;
            if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
                // It ended before it could be held.
                m_pid = -1;
                end.status = status;
                return Reap(end, pid, log, temp, folder);
            }
            end.heldBeforeTheLoop = ReadText(log).find("Start Main Loop") == std::string::npos;
        }
        // Before the loop the signal ends the program on its stop's own
        // thread, which is watched for how long it sleeps on the way; from
        // the loop on that thread only hands the quit over and waits again.
        StopThreadWatch stopThread;
        if (mark.beforeTheLoop) {
            stopThread.BeforeTheSignal(pid);
            end.stopThreadSeen = stopThread.Found();
        }
        const double cpuAtSignal = ProcessCpuSeconds(pid);
        const Clock::time_point signalled = Clock::now();
        ::kill(pid, signalNumber);
        if (mark.beforeTheLoop) ::kill(pid, SIGCONT);
        end.signalled = true;
        int status = 0;
        rusage usage{};
        while (Clock::now() - signalled < std::chrono::duration<double>(guardSeconds)) {
            if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
                end.ended = true;
                end.status = status;
                end.endSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();
                if (cpuAtSignal >= 0.0) end.cpuSeconds = CpuSeconds(usage) - cpuAtSignal;
                m_pid = -1;
                break;
            }
            SleepMs(1);
            stopThread.Look();
        }
        end.asleepSeconds = stopThread.AsleepSeconds();
        return Reap(end, pid, log, temp, folder);
    }

    // How promptly a program must stop: at most 0.3 s of processor time
    // after the signal, and the drivers' bounds for the rest (before the
    // loop its stop's thread asleep at most 1 s once woken; the end within
    // 10 s, a bound a loaded machine meets: the processor time and the sleep
    // are the program's own share).
    static StopLimits ProgramStopLimits() {
        StopLimits limits;
        limits.cpuSeconds = 0.3;
        return limits;
    }

    // What a stop signal at `mark` must give: before the loop, the program
    // held there (the loop not begun) and ended by the signal; from the loop
    // on, its quit through the loop with 0. Either way within
    // ProgramStopLimits and no temporary file left.
    static void ExpectStoppedAsTheMarkSays(const SignalledEnd& end, const StartMark& mark, int signalNumber,
                                           const char* signalName) {
        char asleep[64] = "";
        if (mark.beforeTheLoop) std::snprintf(asleep, sizeof asleep, ", its stop asleep %.3f s", end.asleepSeconds);
        std::printf("%s %s: %s, %.3f s of processor time after the signal%s, ended %.3f s after it\n", signalName,
                    mark.name, end.HowItEnded().c_str(), end.cpuSeconds, asleep, end.endSeconds);
        ASSERT_TRUE(end.signalled) << end.log;
        const StopLimits limits = ProgramStopLimits();
        if (mark.beforeTheLoop) {
            EXPECT_TRUE(end.heldBeforeTheLoop) << end.log;
            EXPECT_TRUE(end.KilledBy(signalNumber)) << end.HowItEnded() << "\n" << end.log;
            EXPECT_EQ(end.log.find("Start Main Loop"), std::string::npos) << end.log;
            EXPECT_TRUE(end.stopThreadSeen) << "no thread \"stop signals\" to watch";
            EXPECT_LE(end.asleepSeconds, limits.asleepSeconds);
        } else {
            EXPECT_TRUE(end.ExitedWith(0)) << end.HowItEnded() << "\n" << end.log;
            EXPECT_NE(end.log.find("CDX9KelEngine::Run() : Release\n"), std::string::npos) << end.log;
        }
        EXPECT_GE(end.cpuSeconds, 0.0);
        EXPECT_LE(end.cpuSeconds, limits.cpuSeconds);
        EXPECT_LE(end.endSeconds, limits.endSeconds);
        EXPECT_TRUE(end.temporaryFiles.empty()) << end.temporaryFiles.size() << " left, first "
                                                << end.temporaryFiles.front();
    }

    // The program's stop made slow on purpose before the loop: spinning, or
    // asleep, for 2 s once the signal at `mark` came (VORNA_TEST_STOP_STALL,
    // through `stallLibrary` preloaded into the program). The signal still
    // ends the program, and ProgramStopLimits find the stop slow for what it
    // did: too much processor time, or its thread asleep too long.
    void ExpectSlowStopsFound(const std::filesystem::path& folder, const std::string& program,
                              const std::filesystem::path& log, const StartMark& mark, const char* stallLibrary) {
        const StopLimits limits = ProgramStopLimits();
        for (const bool spin : {true, false}) {
            const char* stall = spin ? "spin" : "sleep";
            SCOPED_TRACE(std::string("a stop made to ") + stall + " " + mark.name);
            const SignalledEnd end = StopAt(folder, program, log, mark, SIGTERM, {}, 20.0,
                                            StallEnvironment(stallLibrary, "VORNA_TEST_STOP_STALL", stall));
            std::printf("a stop made to %s %s: %s, %.3f s of processor time after the signal, its stop asleep "
                        "%.3f s\n",
                        stall, mark.name, end.HowItEnded().c_str(), end.cpuSeconds, end.asleepSeconds);
            ASSERT_TRUE(end.signalled) << end.log;
            EXPECT_TRUE(end.KilledBy(SIGTERM)) << end.HowItEnded() << "\n" << end.log;
            EXPECT_TRUE(end.stopThreadSeen);
            if (spin)
                EXPECT_GT(end.cpuSeconds, limits.cpuSeconds);
            else
                EXPECT_GT(end.asleepSeconds, limits.asleepSeconds);
        }
    }

    // The mark of a stop in the middle of a log line: the program held as it
    // makes its window (VORNA_TEST_HOLD_WINDOW), its log's line for that
    // written up to its "OK". Both programs write it so.
    static constexpr StartMark kMidLine{"while its log's line for its window is open", "CDX9KelApp::CreateWnd(): ",
                                        true};

    // SIGTERM and SIGINT at kMidLine, the program held there through
    // `stallLibrary` preloaded into it (as ExpectSlowStopsFound makes a stop
    // slow): each ends it as at any mark before the loop
    // (ExpectStoppedAsTheMarkSays), and `expectLog` looks at its log with
    // the signal's name.
    void ExpectMidLineStops(const std::filesystem::path& folder, const std::string& program,
                            const std::filesystem::path& log, const char* stallLibrary,
                            const std::function<void(const std::string& log, const char* signalName)>& expectLog) {
        for (const auto& [signalNumber, signalName] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
            SCOPED_TRACE(signalName);
            const SignalledEnd end = StopAt(folder, program, log, kMidLine, signalNumber, {}, 20.0,
                                            StallEnvironment(stallLibrary, "VORNA_TEST_HOLD_WINDOW", "1"));
            ExpectStoppedAsTheMarkSays(end, kMidLine, signalNumber, signalName);
            expectLog(end.log, signalName);
        }
    }

    // Whether the program's window has shown `n` frames since the first
    // time this was asked (for a mark in the running loop: the signal then
    // falls into the loop's usual frames, not its first one, which still
    // makes the shaders its screen draws with on their first use).
    bool FramesShown(long n) {
        if (!m_damage) {
            m_window = FindWindowOf(m_display, DefaultRootWindow(m_display), m_pid,
                                    XInternAtom(m_display, "_NET_WM_PID", False));
            if (!m_window) return false;
            m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
            m_iFrames = 0;
        }
        return Frames() >= n;
    }

private:
    // The environment that preloads `stallLibrary` into a program and sets
    // `variable` to `value` for it (common/StopStall.h).
    static std::vector<std::pair<std::string, std::string>> StallEnvironment(const char* stallLibrary,
                                                                            const char* variable, const char* value) {
        // A sanitized program would refuse a library loaded before its
        // sanitizer's.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        return {{"LD_PRELOAD", stallLibrary}, {variable, value}, {"ASAN_OPTIONS", asanOptions}};
    }

    SignalledEnd& Reap(SignalledEnd& end, pid_t pid, const std::filesystem::path& log,
                       const std::filesystem::path& temp, const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        if (m_pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            m_pid = -1;
        }
        ForgetWindow();
        end.log = ReadText(log);
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(temp, ec))
            end.temporaryFiles.push_back(e.path().string());
        for (const fs::path& below : {folder, m_dir / "documents"})
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(below, ec))
                if (e.path().filename().string().find(".tmp") != std::string::npos)
                    end.temporaryFiles.push_back(e.path().string());
        return end;
    }
};

} // namespace VornaTest

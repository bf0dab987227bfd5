#include "platform/os/StopSignals.h"
#include "platform/os/Paths.h"
#include "TestFolder.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Where the cleanup leaves its mark; set by the test before the process
// under test starts.
char g_mark[4096];

void MarkCleanup() {
    if (FILE* f = std::fopen(g_mark, "wb")) {
        std::fputs("cleaned\n", f);
        std::fclose(f);
    }
}

// A cleanup that would hold the process for 20 s and then end it with a
// status of its own: only a second signal ends it sooner, by that signal.
void StuckCleanup() {
    MarkCleanup();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::_Exit(3);
}

// The file the main thread makes once it has begun to end by itself.
std::string EndMark() { return std::string(g_mark) + ".end"; }
void MakeEndMark() {
    if (FILE* f = std::fopen(EndMark().c_str(), "wb")) std::fclose(f);
}

// A cleanup that lasts until the main thread has begun to end by itself,
// and 2 s more: time for a process whose end does not wait to be gone.
void CleanupPastTheEnd() {
    MarkCleanup();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(EndMark()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

// Busy for up to 20 s; a process still here then ends with status 4, which
// no case expects.
[[noreturn]] void WorkOn() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    std::_Exit(4);
}

// The main thread waits on a thread that never ends, as a run waiting on a
// loader would.
[[noreturn]] void WaitOnAThread() {
    std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(20)); }).join();
    std::_Exit(4);
}

// The window layer's event system started after the handlers: it leaves the
// signals to them, so no quit message takes the signal.
[[noreturn]] void WithEventsRunning() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) std::_Exit(5);
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 2000; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) std::_Exit(6);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::_Exit(4);
}

[[noreturn]] void SignalThenWork(int signalNumber) {
    ::kill(::getpid(), signalNumber);
    WorkOn();
}

} // namespace

// A stop signal ends the process by that signal, after the cleanup, whatever
// the process is doing when it comes.
TEST(StopSignalsDeathTest, AStopSignalEndsTheProcessByItselfAfterTheCleanup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = VornaTest::FreshFolder();
    struct Case {
        const char* name;
        int signalNumber;
        void (*cleanup)();
        void (*run)(int signalNumber);
    } cases[] = {
        {"SIGTERM while busy", SIGTERM, &MarkCleanup, &SignalThenWork},
        {"SIGINT while busy", SIGINT, &MarkCleanup, &SignalThenWork},
        {"SIGTERM without a cleanup", SIGTERM, nullptr, &SignalThenWork},
        {"SIGTERM while waiting on a thread", SIGTERM, &MarkCleanup,
         [](int s) {
             std::thread([s] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                 ::kill(::getpid(), s);
             }).detach();
             WaitOnAThread();
         }},
        {"SIGTERM with the event system running", SIGTERM, &MarkCleanup, [](int) { WithEventsRunning(); }},
        {"a second SIGTERM while the cleanup is stuck", SIGTERM, &StuckCleanup,
         [](int s) {
             ::kill(::getpid(), s);
             // The second signal once the cleanup has begun (its mark is
             // there), however long the machine takes to get to it.
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             while (!fs::exists(g_mark) && std::chrono::steady_clock::now() < until)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             ::kill(::getpid(), s);
             WorkOn();
         }},
        {"a normal end while the cleanup runs", SIGTERM, &CleanupPastTheEnd,
         [](int s) {
             ::kill(::getpid(), s);
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             while (!fs::exists(g_mark) && std::chrono::steady_clock::now() < until)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             std::atexit(&MakeEndMark);
             std::exit(0);
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path mark = dir / ("mark" + std::to_string(i));
        std::snprintf(g_mark, sizeof g_mark, "%s", mark.c_str());
        EXPECT_EXIT(
            {
                if (!Platform::EndOnStopSignals(c.cleanup)) std::_Exit(2);
                c.run(c.signalNumber);
            },
            ::testing::KilledBySignal(c.signalNumber), "");
        EXPECT_EQ(fs::exists(mark), c.cleanup != nullptr);
    }
}

// Without a signal nothing changes: the process ends with its own status.
TEST(StopSignalsDeathTest, WithoutASignalTheProcessEndsAsItWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path mark = VornaTest::FreshFolder() / "mark";
    std::snprintf(g_mark, sizeof g_mark, "%s", mark.c_str());
    EXPECT_EXIT(
        {
            if (!Platform::EndOnStopSignals(&MarkCleanup)) std::_Exit(2);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_FALSE(fs::exists(mark));
}

// The thread the signals are acted on is there under its name, "stop
// signals", as soon as they are taken, so that it can be watched from
// outside from the first moment on.
TEST(StopSignalsDeathTest, TheStopsThreadHasItsNameOnceTheSignalsAreTaken) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!Platform::EndOnStopSignalsUntilTheLoop()) std::_Exit(2);
            std::error_code ec;
            for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task", ec)) {
                char name[32] = {};
                if (FILE* f = std::fopen((task.path() / "comm").c_str(), "rb")) {
                    if (!std::fgets(name, sizeof name, f)) name[0] = 0;
                    std::fclose(f);
                }
                if (std::string(name) == "stop signals\n") std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Held standard output shows nothing of what a run printed when a stop
// signal ends it, however much that was, and everything when it ends as it
// should.
TEST(StopSignalsDeathTest, HeldOutputShowsNothingOfARunCutShortAndAllOfAFinishedOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path out = VornaTest::FreshFolder() / "out.txt";
    std::string line(99, 'x');
    line += '\n';
    constexpr int kLines = 1000; // far more than a stream's usual buffer
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "ended by SIGTERM" : "ended normally");
        std::filesystem::remove(out);
        const std::function<bool(int)> expected = stopped
                                                      ? std::function<bool(int)>(::testing::KilledBySignal(SIGTERM))
                                                      : std::function<bool(int)>(::testing::ExitedWithCode(0));
        EXPECT_EXIT(
            {
                // A stream fresh as a program's at its start: the test
                // runner has printed on this one.
                std::fflush(stdout);
                if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(2);
                Platform::HoldStandardOutput();
                if (!Platform::EndOnStopSignals(nullptr)) std::_Exit(2);
                for (int i = 0; i < kLines; ++i) std::fputs(line.c_str(), stdout);
                if (stopped) SignalThenWork(SIGTERM);
                std::exit(0);
            },
            expected, "");
        EXPECT_EQ(VornaTest::ReadText(out).size(), stopped ? 0u : kLines * line.size());
    }
}

// A stop signal while a thread saves one large file after another: the
// process ends by the signal and leaves no temporary file of a write beside
// the target, and the target, when there is one, whole.
TEST(StopSignalsDeathTest, AStopSignalDuringAnAtomicWriteLeavesNoTemporaryFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = VornaTest::FreshFolder() / "saves";
    fs::create_directories(dir);
    const std::string target = (dir / "save.bin").string();
    constexpr size_t kBytes = 64u << 20;
    auto copies = [&dir] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                found.push_back(e.path().filename().string());
        return found;
    };
    EXPECT_EXIT(
        {
            if (!Platform::EndOnStopSignals(nullptr)) std::_Exit(2);
            std::thread([&target] {
                const std::string bytes(kBytes, 's');
                for (;;) Platform::WriteFileAtomic(target, bytes);
            }).detach();
            // The signal once a write has made its temporary file.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (copies().empty() && std::chrono::steady_clock::now() < until) {
            }
            ::kill(::getpid(), SIGTERM);
            WorkOn();
        },
        ::testing::KilledBySignal(SIGTERM), "");
    const std::vector<std::string> left = copies();
    EXPECT_TRUE(left.empty()) << left.size() << " left, first " << left.front();
    std::error_code ec;
    if (fs::exists(target)) {
        EXPECT_EQ(fs::file_size(target, ec), kBytes);
    }
}

namespace {

// The quits a loop that took the signals over was given.
std::atomic<int> g_quits{0};

// The file the reporter of a stop before the loop writes the signal's name
// into.
std::string StopMark() { return std::string(g_mark) + ".stop"; }
void MarkStopName(const char* signalName) {
    if (FILE* f = std::fopen(StopMark().c_str(), "wb")) {
        std::fputs(signalName, f);
        std::fclose(f);
    }
}
void CountQuit() { g_quits.fetch_add(1); }

// Waits up to 20 s for `n` quits, then ends the process normally: with 0
// when exactly `n` came.
[[noreturn]] void EndAfterQuits(int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_quits.load() < n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(g_quits.load() == n ? 0 : 3);
}

} // namespace

// A program's stop signals end it by the signal until its loop begins and
// are the loop's quits from then on; the drivers' signals end them to the
// last. A signal taken before the hand-over ends the process even when the
// hand-over comes before the end: nothing after the hand-over runs. A
// program's stop before its loop is told, with the signal's name, to the
// program's reporter before the process ends (its log's last line); a quit
// in the loop and a driver's stop are not.
TEST(StopSignalsDeathTest, AProgramsSignalsEndItUntilTheLoopBeginsAndAreQuitsFromThenOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = VornaTest::FreshFolder();
    struct Case {
        const char* name;
        bool untilTheLoop; // a program's signals, else a driver's
        int signalNumber;
        void (*run)(int signalNumber);
        bool killed; // else two quits and a normal end
        const char* reported = nullptr; // the name the stop's reporter was given
    } cases[] = {
        {"SIGTERM before the loop", true, SIGTERM, &SignalThenWork, true, "SIGTERM"},
        {"SIGINT before the loop", true, SIGINT, &SignalThenWork, true, "SIGINT"},
        {"SIGTERM taken just before the hand-over", true, SIGTERM,
         [](int s) {
             ::kill(::getpid(), s);
             Platform::HandStopSignalsToTheLoop(&CountQuit);
             MarkCleanup();
             WorkOn();
         },
         true, "SIGTERM"},
        {"SIGTERM and SIGINT in the loop", true, SIGTERM,
         [](int) {
             Platform::HandStopSignalsToTheLoop(&CountQuit);
             ::kill(::getpid(), SIGTERM);
             ::kill(::getpid(), SIGINT);
             EndAfterQuits(2);
         },
         false},
        {"a driver's SIGTERM after a hand-over", false, SIGTERM,
         [](int s) {
             Platform::HandStopSignalsToTheLoop(&CountQuit);
             SignalThenWork(s);
         },
         true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path mark = dir / ("mark" + std::to_string(i));
        std::snprintf(g_mark, sizeof g_mark, "%s", mark.c_str());
        const std::function<bool(int)> expected =
            c.killed ? std::function<bool(int)>(::testing::KilledBySignal(c.signalNumber))
                     : std::function<bool(int)>(::testing::ExitedWithCode(0));
        EXPECT_EXIT(
            {
                Platform::SetStopBeforeTheLoopReporter(&MarkStopName);
                if (!(c.untilTheLoop ? Platform::EndOnStopSignalsUntilTheLoop()
                                     : Platform::EndOnStopSignals(nullptr)))
                    std::_Exit(2);
                c.run(c.signalNumber);
            },
            expected, "");
        EXPECT_FALSE(fs::exists(mark)) << "the process went on after the hand-over";
        EXPECT_EQ(VornaTest::ReadText(StopMark()), c.reported ? c.reported : "");
    }
}

// A signal sent as the loop begins, from another thread, at moments spread
// around the hand-over: each run takes it exactly once, either as the end
// of the process by the signal or as one quit of the loop and a normal end;
// none loses it (the run would wait out its 20 s and end with 3) or takes it
// both ways (the normal end would wait for the stop for ever).
TEST(StopSignalsDeathTest, ASignalAsTheLoopBeginsIsTakenOnce) {
    constexpr int kRuns = 60;
    int killed = 0, quit = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The child's normal end flushes what it holds: nothing of ours.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!Platform::EndOnStopSignalsUntilTheLoop()) std::_Exit(2);
            // Both sides wait on the clock from a common start, once both
            // run: the hand-over 1 ms after it, the signal from none to
            // nearly 2 ms after it (a signal takes a while to be handled,
            // so runs of both kinds come).
            const auto spin = [](long us) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
                while (std::chrono::steady_clock::now() < until) {
                }
            };
            std::atomic<bool> ready{false}, go{false};
            const long handOverAfter = 1000, signalAfter = (run % 20) * 100;
            std::thread sender([&] {
                ready.store(true);
                while (!go.load()) {
                }
                spin(signalAfter);
                ::kill(::getpid(), SIGTERM);
            });
            while (!ready.load()) {
            }
            go.store(true);
            spin(handOverAfter);
            Platform::HandStopSignalsToTheLoop(&CountQuit);
            sender.join();
            EndAfterQuits(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            ++killed;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++quit;
        else
            ADD_FAILURE() << "run " << run << ": "
                          << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                : "signal " + std::to_string(WTERMSIG(status)));
    }
    std::printf("%d runs ended by the signal, %d quit through the loop\n", killed, quit);
}

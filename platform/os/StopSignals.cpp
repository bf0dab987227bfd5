#include "platform/os/StopSignals.h"
#include "platform/os/Paths.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

// Where the signals stand. Watching: the next one ends the process.
// Stopping: one is being acted on (a second ends the process at once).
// HandedOver: each one is a quit for the program's message loop. The
// handlers and the hand-over each move from Watching in one atomic step, so
// a signal that comes as the loop begins is taken by exactly one of them.
enum StopState : int { kWatching, kStopping, kHandedOver };
std::atomic<int> g_state{kWatching};

// The handlers only write the signal's number into the pipe, marked when it
// is a quit: the thread that reads it does the rest outside any handler,
// as the number tells it, without looking at the state again.
constexpr unsigned char kQuitMark = 0x80;
int g_pipe[2] = {-1, -1};
std::atomic<void (*)()> g_cleanup{nullptr};
std::atomic<void (*)()> g_quit{nullptr};
// Whether the program's loop may take the signals over.
std::atomic<bool> g_mayHandOver{false};
std::atomic<Platform::StopBeforeTheLoopReporter> g_stopReporter{nullptr};

const char* SignalName(int signalNumber) { return signalNumber == SIGINT ? "SIGINT" : "SIGTERM"; }

[[noreturn]] void EndBySignal(int signalNumber) {
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    // Only when the signal could not end the process: the shell's status for it.
    ::_exit(128 + signalNumber);
}

extern "C" void OnStopSignal(int signalNumber) {
    const int savedErrno = errno;
    unsigned char message = static_cast<unsigned char>(signalNumber);
    int state = kWatching;
    if (!g_state.compare_exchange_strong(state, kStopping)) {
        if (state == kStopping) EndBySignal(signalNumber);
        message |= kQuitMark;
    }
    // A stop whose message cannot be written ends the process here; a quit
    // that cannot (a pipe full of quits nobody took) is one too many.
    if (::write(g_pipe[1], &message, 1) != 1 && !(message & kQuitMark)) EndBySignal(signalNumber);
    errno = savedErrno;
}

// A process that reaches its normal end while a stop signal is being acted
// on waits here for the signal to end it: its end would otherwise race the
// cleanup and print what it held back. Exit handlers run last registered
// first, and the output is flushed after them all.
void WaitForTheStop() {
    if (g_state.load() != kStopping) return;
    for (;;) ::pause();
}

void WatchStopSignals() {
    for (;;) {
        unsigned char message = 0;
        const ssize_t n = ::read(g_pipe[0], &message, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return; // the pipe is gone: nothing left to wait for
        if (message & kQuitMark) {
            if (void (*quit)() = g_quit.load()) quit();
            continue;
        }
        Platform::RemoveUnfinishedWrites();
        if (void (*cleanup)() = g_cleanup.load()) cleanup();
        // A program's stop that came before its loop took the signals.
        const Platform::StopBeforeTheLoopReporter reporter = g_stopReporter.load();
        if (g_mayHandOver.load() && reporter) reporter(SignalName(message));
        EndBySignal(message);
    }
}

bool TakeStopSignals(void (*cleanup)(), bool mayHandOver) {
    g_cleanup.store(cleanup);
    g_mayHandOver.store(mayHandOver);
    if (g_pipe[0] >= 0) return true;
    int ends[2];
    if (::pipe(ends) != 0) return false;
    for (int fd : ends) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    // The watcher takes no stop signal itself until it acts on one: a signal
    // meant for the process then lands on a thread that is not in the middle
    // of the cleanup.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int s : kStopSignals) sigaddset(&stops, s);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    bool started = true;
    try {
        g_pipe[0] = ends[0];
        g_pipe[1] = ends[1];
        std::thread watcher(&WatchStopSignals);
        // Named before the signals are taken, so that from then on the
        // thread is found among the process's own by its name.
        ::pthread_setname_np(watcher.native_handle(), "stop signals");
        watcher.detach();
    } catch (...) {
        started = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        ::close(ends[0]);
        ::close(ends[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    std::atexit(&WaitForTheStop);
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : kStopSignals) {
        // A program leaves a signal ignored that it was started with ignored
        // (SIGINT of a job a script put in the background), as the window
        // layer would.
        struct sigaction was{};
        if (mayHandOver && ::sigaction(s, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
    return true;
}

} // namespace

namespace Platform {

bool EndOnStopSignals(void (*cleanup)()) { return TakeStopSignals(cleanup, false); }

bool EndOnStopSignalsUntilTheLoop() { return TakeStopSignals(nullptr, true); }

void SetStopBeforeTheLoopReporter(StopBeforeTheLoopReporter reporter) { g_stopReporter.store(reporter); }

void HandStopSignalsToTheLoop(void (*quit)()) {
    if (!quit || !g_mayHandOver.load()) return;
    // The quit is there before any signal can be handed over.
    g_quit.store(quit);
    int state = kWatching;
    if (g_state.compare_exchange_strong(state, kHandedOver) || state == kHandedOver) return;
    // A signal came first and ends the process: the loop never begins.
    for (;;) ::pause();
}

void HoldStandardOutput() {
    if (::isatty(STDOUT_FILENO)) return;
    // Static, so that it outlives everything that may still print while
    // the process ends; its pages are only taken as output fills them.
    static char buffer[8u << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

} // namespace Platform

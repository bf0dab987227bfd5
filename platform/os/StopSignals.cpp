#include "platform/os/StopSignals.h"
#include "platform/os/Paths.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

// The handlers only write the signal's number into the pipe: the thread
// that reads it does the rest outside any handler.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signalsSeen{0};
std::atomic<void (*)()> g_cleanup{nullptr};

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
    if (g_signalsSeen.fetch_add(1) > 0) EndBySignal(signalNumber);
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (::write(g_pipe[1], &number, 1) != 1) EndBySignal(signalNumber);
    errno = savedErrno;
}

// A process that reaches its normal end while a stop signal is being acted
// on waits here for the signal to end it: its end would otherwise race the
// cleanup and print what it held back. Exit handlers run last registered
// first, and the output is flushed after them all.
void WaitForTheStop() {
    if (g_signalsSeen.load() == 0) return;
    for (;;) ::pause();
}

void WatchStopSignals() {
    unsigned char number = 0;
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], &number, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        return; // the pipe is gone: nothing left to wait for
    }
    Platform::RemoveUnfinishedWrites();
    if (void (*cleanup)() = g_cleanup.load()) cleanup();
    EndBySignal(number);
}

} // namespace

namespace Platform {

bool EndOnStopSignals(void (*cleanup)()) {
    g_cleanup.store(cleanup);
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
        std::thread(&WatchStopSignals).detach();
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
    for (int s : kStopSignals) ::sigaction(s, &action, nullptr);
    return true;
}

void HoldStandardOutput() {
    if (::isatty(STDOUT_FILENO)) return;
    // Static, so that it outlives everything that may still print while
    // the process ends; its pages are only taken as output fills them.
    static char buffer[8u << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

} // namespace Platform

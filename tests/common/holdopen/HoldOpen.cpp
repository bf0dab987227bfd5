// Preloaded into a program by an X test (LD_PRELOAD), this holds one of the
// program's loads while the test gives its input: the first open of a file
// whose path ends in $VORNA_HOLD_OPEN makes the file "held" in the folder
// $VORNA_HOLD_DIR and waits until that folder holds a file "release" (two
// minutes at most), then opens the file as asked. Every other open, and
// every open without both variables, goes straight through. The program
// knows nothing of it; it stands for a disk or a machine slow to give the
// file.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> g_held{false};

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void HoldIfNamed(const char* path) {
    if (!path || g_held.load()) return;
    const char* suffix = getenv("VORNA_HOLD_OPEN");
    const char* dir = getenv("VORNA_HOLD_DIR");
    if (!suffix || !*suffix || !dir || !*dir) return;
    const size_t n = strlen(path), m = strlen(suffix);
    if (n < m || strcmp(path + n - m, suffix) != 0) return;
    if (g_held.exchange(true)) return;
    char held[4096], release[4096];
    snprintf(held, sizeof held, "%s/held", dir);
    snprintf(release, sizeof release, "%s/release", dir);
    static const auto realOpen = Next<int (*)(const char*, int, ...)>("open");
    const int fd = realOpen(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    const timespec nap{0, 10 * 1000 * 1000};
    for (int i = 0; i < 12000 && access(release, F_OK) != 0; ++i) nanosleep(&nap, nullptr);
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    HoldIfNamed(path);
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    HoldIfNamed(path);
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    HoldIfNamed(path);
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    HoldIfNamed(path);
    static const auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    HoldIfNamed(path);
    static const auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}

} // extern "C"

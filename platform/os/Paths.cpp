#include "platform/os/Paths.h"
#include "platform/os/HeldReports.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
thread_local DWORD t_lastError = 0;

bool Exists(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

std::atomic<Platform::RefusedFileReporter> g_refusedFileReporter{nullptr};

// The temporary files of the atomic writes under way. A write makes its file
// and renames it (or removes it) holding the lock, so the removal on the way
// out, which takes the lock for good, sees every file there is or will be.
std::mutex g_unfinishedLock;
std::vector<std::string> g_unfinished;

// The error number every atomic write fails its write step with, for tests;
// 0 when writes go to the disk as they are.
std::atomic<int> g_writeErrorForTests{0};

// The running executable's full path; empty when it cannot be read or is
// longer than a path may be. `tooLong` (optional) tells the second case: the
// system names no file whose path passes its limit.
std::string ExecutablePath(bool* tooLong = nullptr) {
    if (tooLong) *tooLong = false;
    char buf[Platform::kMaxPathBytes + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if ((n < 0 && errno == ENAMETOOLONG) || (n > 0 && static_cast<size_t>(n) > Platform::kMaxPathBytes)) {
        if (tooLong) *tooLong = true;
        return std::string();
    }
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

// What a file that is no regular file is, for the refusal's line.
const char* WhatIsNotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// The entry of folder `dir` whose name equals `name` ignoring case, or "".
std::string FindCaseInsensitive(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}
} // namespace

namespace Platform {

std::string ToSlashes(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string SingleSlashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
    return out;
}

std::string NativePath(std::string_view path) {
    // Refused before any work: no file of either program needs a longer path,
    // and the system refuses one anyway.
    if (path.size() > kMaxPathBytes) return std::string();
    std::string s = ToSlashes(path);
    if (s.empty() || Exists(s)) return s;

    // Walk the components, mending the case of each one that is missing. The
    // result grows in place, so the walk costs the length of the path once.
    std::string result;
    result.reserve(s.size());
    size_t pos = 0;
    if (s[0] == '/') {
        result = "/";
        pos = 1;
    }
    bool lost = false; // once a component matches nothing, keep the rest as given
    while (pos <= s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        const std::string_view part(s.data() + pos, next - pos);
        if (!part.empty()) {
            const size_t base = result.size();
            result.append(part);
            if (!lost && part != "." && part != ".." && !Exists(result)) {
                const std::string dir = base == 0 ? std::string(".") : result.substr(0, base);
                const std::string match = FindCaseInsensitive(dir, std::string(part));
                if (!match.empty()) {
                    result.resize(base);
                    result.append(match);
                } else {
                    lost = true;
                }
            }
        }
        if (next < s.size()) result += '/';
        pos = next + 1;
    }
    return result;
}

FILE* OpenFile(std::string_view path, const char* mode) {
    if (path.empty() || !mode) return nullptr;
    std::string m;
    for (const char* c = mode; *c; ++c)
        if (*c != 't') m += *c;
    if (m.empty() || m[0] != 'r' || m.find('+') != std::string::npos)
        return std::fopen(NativePath(path).c_str(), m.c_str());

    // Reading. The descriptor is opened without blocking, so a FIFO with no
    // writer cannot hold the open; what it names is then told from the open
    // descriptor itself, so nothing can be swapped in between the test and
    // the read.
    const std::string native = NativePath(path);
    if (native.empty()) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    auto refuse = [&](mode_t what) -> FILE* {
        const std::string given(path);
        const char* const kind = WhatIsNotAFile(what);
        if (const RefusedFileReporter reporter = g_refusedFileReporter.load()) {
            reporter(given.c_str(), kind);
        } else {
            HoldReport(RefusedFileLine(given, kind),
                       [given, kind] {
                           if (const RefusedFileReporter later = g_refusedFileReporter.load())
                               later(given.c_str(), kind);
                       });
        }
        errno = EINVAL;
        return nullptr;
    };
    struct stat st{};
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all; it is still named as what it is.
        if (errno == ENXIO && ::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(st.st_mode);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(st.st_mode);
    }
    // Reads of a regular file never wait anyway; the flag goes so the stream
    // behaves exactly as one from fopen.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

void SetRefusedFileReporter(RefusedFileReporter reporter) { g_refusedFileReporter.store(reporter); }

std::string RefusedFileLine(std::string_view path, std::string_view what) {
    return "OpenFile() : not a regular file (" + std::string(what) + "), not read : " + std::string(path);
}

bool FileExists(std::string_view path) {
    struct stat st{};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st{};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderTree(std::string_view path) {
    if (path.empty()) return false;
    const std::string native = NativePath(path);
    // Each level in turn from the top; a level that exists (made by someone
    // else meanwhile, too) is passed by.
    for (size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
        const std::string level = native.substr(0, end);
        if (!level.empty() && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    return DirectoryExists(native);
}

bool ReadFile(std::string_view path, std::string& out, size_t maxBytes) {
    out.clear();
    FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    struct stat st{};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        std::fclose(f);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    const bool ok = got == out.size() && !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool ReadTextFile(std::string_view path, std::string& out, size_t maxBytes) {
    if (!ReadFile(path, out, maxBytes)) return false;
    std::erase(out, '\r');
    return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view data, WriteFailure* failure) {
    WriteFailure ignored;
    WriteFailure& failed = failure ? *failure : ignored;
    failed = WriteFailure{};
    // The error number is taken where the step failed, before a cleanup call
    // can change it.
    auto fail = [&failed](WriteFailure::Step step, int error) {
        if (failed.step == WriteFailure::Step::None) failed = WriteFailure{step, error};
    };
    const std::string target = NativePath(path);
    if (target.empty()) {
        fail(WriteFailure::Step::Open, 0);
        return false;
    }
    std::string tmp = target + ".tmpXXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = -1;
    {
        const std::lock_guard<std::mutex> guard(g_unfinishedLock);
        fd = ::mkstemp(name.data());
        if (fd < 0) {
            fail(WriteFailure::Step::Open, errno);
            return false;
        }
        tmp = name.data();
        try {
            g_unfinished.push_back(tmp);
        } catch (...) {
            fail(WriteFailure::Step::Open, ENOMEM);
            ::close(fd);
            ::unlink(name.data());
            return false;
        }
    }
    size_t done = 0;
    bool ok = true;
    if (const int error = g_writeErrorForTests.load(); error != 0) {
        fail(WriteFailure::Step::Write, error);
        ok = false;
    }
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(WriteFailure::Step::Write, errno);
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A full disk may only show when the bytes go to it: at the flush or the
    // close.
    if (ok && ::fsync(fd) != 0) {
        fail(WriteFailure::Step::Write, errno);
        ok = false;
    }
    // mkstemp creates 0600; give the file the usual permissions.
    if (ok && ::fchmod(fd, 0644) != 0) {
        fail(WriteFailure::Step::Write, errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        fail(WriteFailure::Step::Write, errno);
        ok = false;
    }
    const std::lock_guard<std::mutex> guard(g_unfinishedLock);
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        fail(WriteFailure::Step::Rename, errno);
        ok = false;
    }
    if (!ok) ::unlink(name.data());
    std::erase(g_unfinished, tmp);
    return ok;
}

std::string WriteFailureReason(const WriteFailure& failure) {
    if (failure.error == 0) return "the path cannot be named";
    char buffer[256];
    // The GNU strerror_r: the text may be a static one instead of the buffer.
    return ::strerror_r(failure.error, buffer, sizeof buffer);
}

std::string WriteFailureReasonInSentence(const WriteFailure& failure) {
    if (failure.error == 0) return std::string();
    std::string reason = WriteFailureReason(failure);
    // "No space left on device" becomes "no space left on device"; a first
    // word in capitals ("RPC ...") stays as it is.
    const auto upper = [&reason](size_t i) {
        return i < reason.size() && reason[i] >= 'A' && reason[i] <= 'Z';
    };
    if (upper(0) && !upper(1)) reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

void FailFileWritesForTests(int error) { g_writeErrorForTests.store(error); }

void RemoveUnfinishedWrites() {
    // Never released: the process ends while it is held.
    g_unfinishedLock.lock();
    for (const std::string& name : g_unfinished) ::unlink(name.c_str());
}

std::string ProgramFolder() {
    const std::string p = ExecutablePath();
    if (p.empty()) return "./";
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string CommonDocumentsFolder() {
    const char* variable = CommonDocumentsVariable();
    if (!variable) return std::string();
    const std::string value = std::getenv(variable);
    return WithTrailingSeparator(std::strcmp(variable, "HOME") == 0 ? value + "/.local/share" : value);
}

const char* CommonDocumentsVariable() {
    for (const char* variable : {"XDG_DATA_HOME", "HOME"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return variable;
    }
    return nullptr;
}

FolderTooLong CheckFolderLengths(bool userDataFolderUsed) {
    bool tooLong = false;
    ExecutablePath(&tooLong);
    if (tooLong) return FolderTooLong::ProgramFolder;
    if (userDataFolderUsed && CommonDocumentsFolder().size() > kMaxPathBytes) return FolderTooLong::UserDataFolder;
    return FolderTooLong::None;
}

std::string FolderTooLongLine(FolderTooLong which) {
    if (which == FolderTooLong::None) return std::string();
    // The program is named as it was started: its own path is what cannot
    // be read. The system names the executable, its name and terminator
    // included, within the limit, so a folder a little shorter than the limit
    // fails as well; the line says only what is known.
    const std::string limit = std::to_string(kMaxPathBytes) + " bytes";
    const std::string program = program_invocation_short_name;
    if (which == FolderTooLong::ProgramFolder) return program + " : the program folder cannot be named within " + limit;
    // The folder is told by what the user set: the variable it comes from.
    const char* variable = CommonDocumentsVariable();
    return program + " : the user-data folder (from " + (variable ? variable : "HOME") + ") is longer than " + limit;
}

std::string WithTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

} // namespace Platform

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size) {
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    fileName[0] = '\0';
    bool tooLong = false;
    const std::string path = ExecutablePath(&tooLong);
    if (path.empty()) {
        SetLastError(tooLong ? ERROR_FILENAME_EXCED_RANGE : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // A name that does not fit is cut to the buffer, terminator included,
    // and the whole buffer's size returned: a caller tells the cut name by
    // that result and must not build paths from it.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.data(), path.size());
    fileName[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string p = Platform::NativePath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (::mkdir(p.c_str(), 0755) == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    switch (errno) {
    case EEXIST: SetLastError(ERROR_ALREADY_EXISTS); break;
    case ENOENT:
    case ENOTDIR: SetLastError(ERROR_PATH_NOT_FOUND); break;
    case EACCES:
    case EPERM:
    case EROFS: SetLastError(ERROR_ACCESS_DENIED); break;
    default: SetLastError(ERROR_PATH_NOT_FOUND); break;
    }
    return FALSE;
}

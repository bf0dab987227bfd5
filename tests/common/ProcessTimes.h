#pragma once
// What a child process spends while it ends, read from outside as the
// system counts it: its processor time over all its threads (ended threads
// included), and how one of its threads spent its time (running, waiting
// for a processor, or asleep). A stop that takes long on a busy machine only
// waits for processors; one that spins spends processor time; one that
// blocks sleeps. Header only; Linux.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace VornaTest {

namespace ProcessTimesDetail {
// The bytes of a small /proc file; what was read before an error (a
// process that ends while its file is read fails the read with ESRCH, which
// a stream would throw from).
inline std::string ReadSmall(const std::filesystem::path& p) {
    std::string text;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}
} // namespace ProcessTimesDetail

// The processor time `pid` has spent so far, user and system, over all its
// threads: its /proc stat counts (in clock ticks, 10 ms as a rule). -1 when
// it cannot be read (the process is gone).
inline double ProcessCpuSeconds(pid_t pid) {
    const std::string stat =
        ProcessTimesDetail::ReadSmall(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
    // "pid (name) state ppid ... utime stime ...": the name may hold spaces
    // and brackets, so the fields are counted from its last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(stat.substr(close + 1));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip; // state .. cmajflt
    long long utime = -1, stime = -1;
    fields >> utime >> stime;
    if (!fields || utime < 0 || stime < 0) return -1.0;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The processor time of a reaped child over all its threads, as wait4 gives
// it.
inline double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The thread of `pid` with the given name (as the thread named itself, at
// most 15 characters); 0 when there is none.
inline pid_t FindThread(pid_t pid, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, ec)) {
        std::string comm = ProcessTimesDetail::ReadSmall(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        pid_t tid = 0;
        const std::string id = task.path().filename().string();
        std::from_chars(id.data(), id.data() + id.size(), tid);
        return tid;
    }
    return 0;
}

// How a thread spent its time so far: on a processor and waiting in line
// for one, in seconds (/proc schedstat). Not `ok` when it cannot be read
// (the thread is gone).
struct ThreadSchedule {
    bool ok = false;
    double ran = 0.0, waited = 0.0;
};
inline ThreadSchedule ReadThreadSchedule(pid_t pid, pid_t tid) {
    ThreadSchedule s;
    const std::string text = ProcessTimesDetail::ReadSmall(std::filesystem::path("/proc") / std::to_string(pid) /
                                                           "task" / std::to_string(tid) / "schedstat");
    std::istringstream fields(text);
    std::uint64_t ranNs = 0, waitedNs = 0;
    if (!(fields >> ranNs >> waitedNs)) return s;
    s.ok = true;
    s.ran = static_cast<double>(ranNs) / 1e9;
    s.waited = static_cast<double>(waitedNs) / 1e9;
    return s;
}

// How long a thread slept once it had woken, from looks at its schedule
// taken one after the other (each with the time of the look, in seconds
// of any steady clock): the time since the first look that found it had run
// since the first look of all, less what it ran and waited for a processor
// meanwhile. A thread asleep before it is woken (a stop's thread, until a
// signal wakes it) counts nothing of that; what a busy machine makes it
// wait for a processor counts nothing either. The waits of a look are only
// credited once the thread runs again, so the last look may count its
// current wait as sleep: a few scheduling rounds at most.
class SleepAfterWaking {
public:
    void Look(double at, const ThreadSchedule& s) {
        if (!s.ok) return;
        if (!m_started) {
            m_started = true;
            m_first = s;
            return;
        }
        if (!m_woken) {
            if (s.ran <= m_first.ran) return;
            m_woken = true;
            m_wokenAt = at;
            m_woke = s;
        }
        m_lastAt = at;
        m_last = s;
    }
    double Seconds() const {
        if (!m_woken) return 0.0;
        const double slept = (m_lastAt - m_wokenAt) - (m_last.ran - m_woke.ran) - (m_last.waited - m_woke.waited);
        return slept > 0.0 ? slept : 0.0;
    }

private:
    bool m_started = false, m_woken = false;
    ThreadSchedule m_first, m_woke, m_last;
    double m_wokenAt = 0.0, m_lastAt = 0.0;
};

// The stop's own thread of a process (the thread the platform's stop
// signals run on, named "stop signals"), watched while a stop signal ends
// the process: BeforeTheSignal the moment before the signal is sent, then
// Look every millisecond or so until the process has ended. AsleepSeconds
// is how long the thread slept once the signal woke it (SleepAfterWaking);
// a process without that thread counts nothing.
class StopThreadWatch {
public:
    void BeforeTheSignal(pid_t pid) {
        m_pid = pid;
        m_tid = FindThread(pid, "stop signals");
        Look();
    }
    void Look() {
        if (m_tid == 0) return;
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        m_sleep.Look(now, ReadThreadSchedule(m_pid, m_tid));
    }
    bool Found() const { return m_tid != 0; }
    double AsleepSeconds() const { return m_sleep.Seconds(); }

private:
    pid_t m_pid = 0, m_tid = 0;
    SleepAfterWaking m_sleep;
};

// How promptly a stopped process must end. Waiting for a processor is not
// the process's own doing, and a busy machine makes a process of many
// threads wait long before each of them has ended: its own share is the
// processor time it spends after the signal and the time its stop's thread
// sleeps once woken. The end itself only has to come within a bound that a
// loaded machine meets, so that a stop that blocks for good fails too.
struct StopLimits {
    double cpuSeconds = 1.0;
    double asleepSeconds = 1.0;
    double endSeconds = 10.0;
};

} // namespace VornaTest

/*
 * Turns the fatal signals (segmentation faults, bus errors, illegal instructions, arithmetic
 * faults and traps) into one appended log line followed by an immediate exit. InstallCrashFilter
 * settles everything the handler needs in advance: the native log path in a fixed buffer, an
 * optional line counter, the local UTC offset and an alternate signal stack. It does so because
 * the handler calls only open, write, close, clock_gettime and _exit, and formats text with its
 * own helpers. The handler writes either the full line from FormatCrashLine or, after
 * InstallPlainCrashFilter, the short line from FormatPlainCrashLine for fewer signals.
 */
#include "platform/os/CrashFilter.h"
#include "platform/os/Paths.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

std::atomic<UINT> g_errorMode{0};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
// One byte more than the longest native path, so that the terminator always fits.
constexpr std::size_t kPathCapacity = Platform::kMaxPathBytes + 1;
// Size of each alternate signal stack; the handler's frame, including its 512-byte line buffer,
// must fit in it.
constexpr std::size_t kAltStackSize = 64 * 1024;

// Written before the handlers are installed and read only inside them.
char g_logPath[kPathCapacity];
// Gives the handler the last line number written; while null, the logged number stays 0.
std::atomic<Platform::CrashLineCounterFn> g_lineCounter{nullptr};
// Set only by InstallPlainCrashFilter, and it selects the short line format.
std::atomic<bool> g_plainLines{false};
// Seconds east of UTC as of install time; the handler adds it by hand because localtime_r is not
// async-signal-safe.
std::atomic<long> g_utcOffsetSeconds{0};
// Set on the handler's first entry, so a fault inside the handler, or on another thread meanwhile,
// exits at once without logging.
volatile sig_atomic_t g_inHandler = 0;

// The fault lies at or just below the stack pointer: the thread ran into the
// guard page below its stack.
bool IsStackOverflow(std::uintptr_t faultAddress, std::uintptr_t sp) {
    // A fault up to 64 KiB below sp or less than 4 KiB above it counts. With sp 0x70000000, a
    // fault at 0x6fff8000 (32 KiB below) matches, but one at 0x6ff00000 (1 MiB below) does not.
    constexpr std::uintptr_t kBelow = 64 * 1024, kAbove = 4096;
    return faultAddress + kBelow >= sp && faultAddress < sp + kAbove;
}

// Reads pc and sp from the register state the kernel hands an SA_SIGINFO handler. With no context,
// or on another architecture, both stay 0, which disables overflow detection and logs address 0.
void ProgramCounterAndStack(void* context, std::uintptr_t& pc, std::uintptr_t& sp) {
    pc = sp = 0;
    if (!context) return;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    pc = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    sp = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
#endif
}

// Loops because write may accept fewer bytes than asked. It stops at the first error or zero-byte
// write, since a crashing process has nowhere to report it.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void CrashHandler(int signalNumber, siginfo_t* info, void* context) {
    // The exit status is 128 plus the signal number, for example 139 for SIGSEGV (11).
    if (g_inHandler) _exit(128 + signalNumber);
    g_inHandler = 1;
    std::uintptr_t pc, sp;
    ProgramCounterAndStack(context, pc, sp);
    // For the memory signals, si_addr is the faulting address; a null info gives 0.
    const auto faultAddress = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    const bool overflow = signalNumber == SIGSEGV && sp != 0 && IsStackOverflow(faultAddress, sp);
    if (g_plainLines.load()) {
        // An empty path writes nothing. The plain format records only the signals PlainCrashLogged
        // accepts.
        if (g_logPath[0] && (overflow || Platform::PlainCrashLogged(signalNumber, info ? info->si_code : 0))) {
            char line[64];
            const std::size_t n = Platform::FormatPlainCrashLine(line, sizeof line, pc);
            // The file is opened anew for each crash, with O_APPEND so the line lands at the end,
            // and O_CREAT makes the file if it is missing.
            const int fd = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) {
                WriteAll(fd, line, n);
                ::close(fd);
            }
        }
        _exit(128 + signalNumber);
    }
    // The text is null for a signal outside CrashExceptionText's switch, and then no line is
    // written.
    const char* text = Platform::CrashExceptionText(signalNumber, info ? info->si_code : 0, overflow);
    if (text && g_logPath[0]) {
        DWORD number = 0;
        if (Platform::CrashLineCounterFn counter = g_lineCounter.load()) {
            const DWORD c = counter();
            // The number is one past the counter's result, except that the value tested here
            // restarts it at 1.
            number = c == 4294967294u ? 1u : c + 1u;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char line[512];
        // n is the count of bytes formatted, at most 512. The line has no terminator and is
        // written by length.
        const std::size_t n = Platform::FormatCrashLine(line, sizeof line, number,
                                                        static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds.load(),
                                                        text, pc);
        const int fd = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteAll(fd, line, n);
            ::close(fd);
        }
    }
    _exit(128 + signalNumber);
}

// Appends text to out[pos..size); returns the new position.
std::size_t Put(char* out, std::size_t size, std::size_t pos, const char* text) {
    while (*text && pos < size) out[pos++] = *text++;
    return pos;
}

// Collects digits lowest first, pads them to minDigits, then copies them out reversed; a value of
// 0 still gives one digit. For v 255, base 16, minDigits 4 and pad '0', the collected "ff00" is
// written as "00ff".
std::size_t PutUnsigned(char* out, std::size_t size, std::size_t pos, unsigned long long v, unsigned base,
                        int minDigits, char pad) {
    char digits[32];
    int n = 0;
    do {
        const unsigned d = static_cast<unsigned>(v % base);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= base;
    } while (v != 0 && n < 32);
    while (n < minDigits && n < 32) digits[n++] = pad;
    while (n > 0 && pos < size) out[pos++] = digits[--n];
    return pos;
}

} // namespace

// Swaps in the new mode and returns the previous one as a single atomic step.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

namespace Platform {

// Maps a signal and its si_code to the text placed before the hex address, which is why every
// string ends in "0x ". Any SIGFPE code not listed, FPE_FLTINV included, gets the
// invalid-operation text, and SIGTRAP always gets single-step.
const char* CrashExceptionText(int signalNumber, int signalCode, bool stackOverflow) {
    switch (signalNumber) {
    case SIGSEGV:
        return stackOverflow ? "EXCEPTION_STACK_OVERFLOW : 0x " : "EXCEPTION_ACCESS_VIOLATION : 0x ";
    case SIGBUS:
        return signalCode == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT : 0x " : "EXCEPTION_IN_PAGE_ERROR : 0x ";
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION : 0x "
                                                                    : "EXCEPTION_ILLEGAL_INSTRUCTION : 0x ";
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO : 0x ";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW : 0x ";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO : 0x ";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW : 0x ";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW : 0x ";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT : 0x ";
        case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED : 0x ";
        default: return "EXCEPTION_FLT_INVALID_OPERATION : 0x ";
        }
    case SIGTRAP: return "EXCEPTION_SINGLE_STEP : 0x ";
    default: return nullptr;
    }
}

// Builds "| N | Thu Jan  1 00:00:00 1970 | ERROR   | " plus the text, the hex address and a
// newline, from seconds already shifted to local time. Output stops at `size`, so an overlong line
// is cut (losing its newline), and no terminator is ever written.
std::size_t FormatCrashLine(char* out, std::size_t size, DWORD lineNumber, long long localSeconds, const char* text,
                            std::uintptr_t address) {
    static const char kDays[] = "SunMonTueWedThuFriSat";
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    long long days = localSeconds / 86400, secs = localSeconds % 86400;
    // Division truncates toward zero, so -1 gives days 0 and secs -1. This step moves it to day -1
    // at 86399, which is 23:59:59.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Day -1 gives ((-1)+11)%7 = 3, "Wed"; day 0 gives 4, "Thu", the three-letter group at index 4
    // of kDays.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // The count uses years starting in March, so the leap day falls last. For day 0 the steps give
    // era 4, doe 135080, yoe 369, doy 306 and mp 10, which yield day 1, month 1 and year 1970.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9; // 1..12
    // mp counts months from March, so January and February (mp 10 and 11) belong to the following
    // year, hence the +1.
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char dayName[4] = {kDays[weekday * 3], kDays[weekday * 3 + 1], kDays[weekday * 3 + 2], 0};
    char monthName[4] = {kMonths[(month - 1) * 3], kMonths[(month - 1) * 3 + 1], kMonths[(month - 1) * 3 + 2], 0};
    std::size_t pos = 0;
    pos = Put(out, size, pos, "| ");
    pos = PutUnsigned(out, size, pos, lineNumber, 10, 1, '0');
    pos = Put(out, size, pos, " | ");
    pos = Put(out, size, pos, dayName);
    pos = Put(out, size, pos, " ");
    pos = Put(out, size, pos, monthName);
    // The day is padded with spaces to three characters: "Jan  1", "Jan 31".
    pos = PutUnsigned(out, size, pos, static_cast<unsigned long long>(day), 10, 3, ' ');
    pos = Put(out, size, pos, " ");
    pos = PutUnsigned(out, size, pos, static_cast<unsigned long long>(secs / 3600), 10, 2, '0');
    pos = Put(out, size, pos, ":");
    pos = PutUnsigned(out, size, pos, static_cast<unsigned long long>(secs / 60 % 60), 10, 2, '0');
    pos = Put(out, size, pos, ":");
    pos = PutUnsigned(out, size, pos, static_cast<unsigned long long>(secs % 60), 10, 2, '0');
    pos = Put(out, size, pos, " ");
    // PutUnsigned takes no sign, so a negative year is written as "-" followed by its magnitude.
    if (year < 0) pos = Put(out, size, pos, "-");
    pos = PutUnsigned(out, size, pos, static_cast<unsigned long long>(year < 0 ? -year : year), 10, 1, '0');
    pos = Put(out, size, pos, " | ERROR   | ");
    pos = Put(out, size, pos, text ? text : "");
    pos = PutUnsigned(out, size, pos, address, 16, 1, '0');
    pos = Put(out, size, pos, "\n");
    return pos;
}

// The plain format logs every SIGSEGV, SIGBUS except misalignment, and SIGFPE only for integer
// division by zero.
bool PlainCrashLogged(int signalNumber, int signalCode) {
    switch (signalNumber) {
    case SIGSEGV: return true;
    case SIGBUS: return signalCode != BUS_ADRALN;
    case SIGFPE: return signalCode == FPE_INTDIV;
    default: return false;
    }
}

// Address 0x4010a0 gives "EXCEPTION : 0x 4010a0\n"; the hex digits are lowercase.
std::size_t FormatPlainCrashLine(char* out, std::size_t size, std::uintptr_t address) {
    std::size_t pos = Put(out, size, 0, "EXCEPTION : 0x ");
    pos = PutUnsigned(out, size, pos, address, 16, 1, '0');
    return Put(out, size, pos, "\n");
}

// The flag is set after InstallCrashFilter, which clears it first; no counter is passed because
// the plain line carries no number.
void InstallPlainCrashFilter(const char* logPath) {
    InstallCrashFilter(logPath, nullptr);
    g_plainLines.store(true);
}

void InstallCrashFilter(const char* logPath, CrashLineCounterFn lineCounter) {
    g_plainLines.store(false);
    // Block the handlers while the path changes.
    sigset_t fatal, old;
    sigemptyset(&fatal);
    for (int s : kFatalSignals) sigaddset(&fatal, s);
    // Blocks the fatal signals on this thread while the globals change, so that a fault here
    // cannot run the handler on a half-copied path; the old mask is restored at the end.
    pthread_sigmask(SIG_BLOCK, &fatal, &old);

    // The path as the file system spells it, settled now: the handler may not allocate.
    // NativePath refuses a path longer than the room here, so it is never cut.
    const std::string path = logPath && *logPath ? NativePath(logPath) : std::string();
    // A path too long to fit with its terminator, like an empty or null logPath, leaves g_logPath
    // empty. The handler then logs nothing but still exits.
    const std::size_t n = path.size() < kPathCapacity ? path.size() : 0;
    if (n) std::memcpy(g_logPath, path.data(), n);
    g_logPath[n] = '\0';
    g_lineCounter.store(lineCounter);
    const std::time_t now = std::time(nullptr);
    tm local{};
    // If localtime_r fails, the previously stored offset stays in place.
    if (localtime_r(&now, &local)) g_utcOffsetSeconds.store(local.tm_gmtoff);

    // The installing thread keeps its alternate stack for good.
    static ScopedAlternateSignalStack* s_mainStack = new ScopedAlternateSignalStack;
    (void)s_mainStack;

    struct sigaction sa{};
    sa.sa_sigaction = CrashHandler;
    // SA_ONSTACK runs the handler on the thread's alternate stack when it has one, which a stack
    // overflow needs because the thread's own stack is used up.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the handler runs, the other fatal signals are blocked on that thread.
    sa.sa_mask = fatal;
    for (int s : kFatalSignals) sigaction(s, &sa, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Restores the default actions for the fatal signals, but leaves the stored path, counter and
// offset as they were.
void RemoveCrashFilter() {
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals) sigaction(s, &sa, nullptr);
}

// Registers a 64 KiB heap block as the calling thread's alternate stack. If the thread already has
// an enabled one, it returns without allocating.
ScopedAlternateSignalStack::ScopedAlternateSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    m_stack = std::malloc(kAltStackSize);
    if (!m_stack) return;
    stack_t st{};
    st.ss_sp = m_stack;
    st.ss_size = kAltStackSize;
    // On a failed registration the block is freed and the pointer cleared, leaving the destructor
    // nothing to undo.
    if (sigaltstack(&st, nullptr) != 0) {
        std::free(m_stack);
        m_stack = nullptr;
    }
}

// The stack is disabled before it is freed, so the thread never stays registered on freed memory.
ScopedAlternateSignalStack::~ScopedAlternateSignalStack() {
    if (!m_stack) return;
    stack_t st{};
    st.ss_flags = SS_DISABLE;
    sigaltstack(&st, nullptr);
    std::free(m_stack);
}

} // namespace Platform

#include "engine2/core/CDX9KelLog.h"

#include "platform/os/Clock.h"
#include "platform/os/HeldReports.h"
#include "engine2/core/CDX9KelUtils.h"
#include "platform/os/Paths.h"
#include "platform/os/Profile.h"
#include "platform/os/StopSignals.h"

#include <chrono>
#include <cstdlib>

namespace Vorna2 {

CDX9KelLog g_Log;

namespace {
// Runs before the static objects that existed when the log was first opened
// (the clock among them) are destroyed.
void CloseAtExit() { g_Log.Close(); }

// A path in a report: cut to the room of a path text, so a path is quoted
// whole.
std::string_view ShownPath(const char* path) {
    const std::string_view whole(path ? path : "");
    return whole.substr(0, CDX9KelUtils::kPathSize - 1);
}

// A FIFO, device or folder in place of a data file, refused by the platform
// before anything was read; the reader's own failure line follows.
void ReportRefusedFile(const char* path, const char* what) {
    g_Log.Write(LOG_INFO, "%s\n", Platform::RefusedFileLine(ShownPath(path), what).c_str());
}

// A settings file past the size the profile functions read: it reads as
// missing, so every setting in it takes its default.
void ReportOversizedSettings(const char* path, unsigned long long size, unsigned long long limit) {
    g_Log.Write(LOG_INFO, "%s\n", Platform::OversizedSettingsLine(ShownPath(path), size, limit).c_str());
}

// A settings file that holds bytes no text file holds: it reads as missing,
// so every setting in it takes its default.
void ReportNotTextSettings(const char* path) {
    g_Log.Write(LOG_INFO, "%s\n", Platform::NotTextSettingsLine(ShownPath(path)).c_str());
}

// A settings file that starts with byte-order marks of two kinds (`marks`
// names them as they stand): its settings are read, and no write of a
// setting reaches it.
void ReportMixedMarksSettings(const char* path, const char* marks, const char* encoding) {
    g_Log.Write(LOG_INFO, "%s\n", Platform::MixedMarksSettingsLine(ShownPath(path), marks, encoding).c_str());
}

// A stop signal ends the program before its main loop: the log's last lines
// say so.
void ReportStopBeforeTheLoop(const char* signalName) { g_Log.EndByStopSignal(signalName); }
} // namespace

CDX9KelLog::~CDX9KelLog() { Close(); }

void CDX9KelLog::Open() {
    std::string path;
    CDX9KelUtils::GetExeFolderPath(path, "VornaLog.log");
    Open(path);
}

void CDX9KelLog::Open(const std::string& path) {
    if (this == &g_Log) {
        static const bool registered = std::atexit(CloseAtExit) == 0;
        (void)registered;
        Platform::SetRefusedFileReporter(ReportRefusedFile);
        Platform::SetOversizedSettingsReporter(ReportOversizedSettings);
        Platform::SetNotTextSettingsReporter(ReportNotTextSettings);
        Platform::SetMixedMarksSettingsReporter(ReportMixedMarksSettings);
        Platform::SetStopBeforeTheLoopReporter(ReportStopBeforeTheLoop);
    }
    {
        std::lock_guard<std::timed_mutex> guard(m_lock);
        m_path = path;
        m_errorCount = 0;
        m_bLineOpen = false;
        if (m_path.empty()) return;
        FILE* f = Platform::OpenFile(m_path, "wt");
        if (!f) return;
        std::fclose(f);
        PutLocked(LOG_INFO, "%s", "Begin\n");
        if (this != &g_Log) return;
        m_bTakingHeldReports = true;
    }
    // What the platform reported before the log opened ("local.ini" is read
    // before it), in the order it came. The platform wrote each to the error
    // stream when it came, so they are not copied there again.
    Platform::ReplayHeldReports();
    std::lock_guard<std::timed_mutex> guard(m_lock);
    m_bTakingHeldReports = false;
}

void CDX9KelLog::Write(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteV(level, format, args);
    va_end(args);
}

void CDX9KelLog::WriteV(int level, const char* format, va_list args) {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    WriteLocked(level, format, args);
}

void CDX9KelLog::PutLocked(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLocked(level, format, args);
    va_end(args);
}

std::string CDX9KelLog::TimeText() const {
    if (m_timeText) return m_timeText();
    char buffer[CDX9KelUtils::kDateTimeSize];
    return CDX9KelUtils::GetDateTimeString(buffer);
}

void CDX9KelLog::WriteLocked(int level, const char* format, va_list args) {
    if (m_path.empty() || !format) return;
    FILE* f = Platform::OpenFile(m_path, "at");
    if (!f) return;
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    const bool counted = level != LOG_CONTINUE && level != LOG_INFO;
    // A message carries its own line ends and Write adds none, with one
    // deliberate exception here: every counted error has a line of its own,
    // so the summary's count is the number of error lines. A stamped error
    // starts a fresh line when an opening line is still open (an unstamped
    // one completes it, as "OK" would), and an error's text that does not
    // end its line gets a line end added.
    if (counted) {
        ++m_errorCount;
        if (level != LOG_ERROR && m_bLineOpen) std::fputc('\n', f);
        if (text.empty() || text.back() != '\n') text += '\n';
    }
    if (level != LOG_ERROR && level != LOG_CONTINUE) std::fprintf(f, "%s%s", TimeText().c_str(), " ");
    std::fputs(text.c_str(), f);
    if (!text.empty()) m_bLineOpen = text.back() != '\n';
    // The line is whole in the file before its copy goes out: a copy that
    // waits (a full pipe nobody reads) leaves the file holding every line up
    // to it, whatever ends the program meanwhile.
    std::fclose(f);
    if (m_copy && !m_bTakingHeldReports) {
        std::fprintf(m_copy, "%s%s%s", TimeText().c_str(), " ", text.c_str());
        std::fflush(m_copy);
    }
}

void CDX9KelLog::Close() {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    CloseLocked("End\n");
}

bool CDX9KelLog::EndByStopSignal(const char* signalName) {
    std::unique_lock<std::timed_mutex> guard(m_lock, std::chrono::milliseconds(kStopLockWaitMs));
    if (!guard.owns_lock()) return false;
    if (m_path.empty()) return true;
    FILE* const copy = m_copy;
    m_copy = nullptr;
    if (m_bLineOpen) PutLocked(LOG_CONTINUE, "%s", "\n");
    CloseLocked(("Stopped by " + std::string(signalName) + " before the main loop\n").c_str());
    m_copy = copy;
    return true;
}

void CDX9KelLog::CloseLocked(const char* endLine) {
    if (m_path.empty()) return;
    // The summary starts a line of its own too: the one other line end the
    // log adds to what it was given.
    if (m_errorCount != 0) PutLocked(LOG_CONTINUE, "%s%d%s", m_bLineOpen ? "\nAll Errors:\n " : "All Errors:\n ",
                                     m_errorCount, "\n");
    PutLocked(LOG_INFO, "%s", endLine);
    m_path.clear();
}

std::string CDX9KelLog::GetPath() const {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    return m_path;
}

int CDX9KelLog::GetErrorCount() const {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    return m_errorCount;
}

void CDX9KelLog::SetTimeTextSource(TimeTextFn fn) {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    m_timeText = fn;
}

void CDX9KelLog::SetCopyStream(FILE* stream) {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    m_copy = stream;
}

void CDX9KelLog::Reset() {
    std::lock_guard<std::timed_mutex> guard(m_lock);
    m_path.clear();
    m_errorCount = 0;
    m_bLineOpen = false;
    m_timeText = nullptr;
    m_copy = stderr;
    m_bTakingHeldReports = false;
}

} // namespace Vorna2

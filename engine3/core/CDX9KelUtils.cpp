/*
 * Implements the single shared utilities object: paths under the program's folder, bounded
 * C-string path texts, name splitting, percentage rectangles, two clock gates, random numbers,
 * float helpers and a heap check. The path methods start from ExeFolder, the module file name up
 * to its last separator, and the char-buffer variants go through CopyPath and AppendPath, which
 * cut to the buffer size. Only the two gates and the start time keep state in the object; the
 * other helpers are static. Random values come from rand_s.
 */
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/core/CDX9KelLog.h"
#include "platform/os/Clock.h"
#include "platform/os/Crt.h"
#include "platform/os/Paths.h"
#include "platform/window/RepeatGate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Vorna3D {

// Built during static initialization, so the start time is taken then.
CDX9KelUtils g_Utils;

namespace {

// The length of `text` counted up to `max` characters.
std::size_t BoundedLength(const char* text, std::size_t max) {
    std::size_t n = 0;
    while (n < max && text[n]) ++n;
    return n;
}

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The program's folder with its trailing separator; empty when unreadable.
std::string ExeFolder() {
    char module[CDX9KelUtils::kPathSize];
    const DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
    // A result of the buffer's whole size is a cut name: no folder at all.
    if (n == 0 || n >= sizeof module) return std::string();
    std::string path(module, n);
    const std::size_t sep = LastSeparator(path);
    // The folder keeps its separator, e.g. "C:\game\run.exe" gives "C:\game\".
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// A parent edge plus a float offset, the offset truncated; a sum beyond
// the range of a LONG saturates (a NaN offset adds nothing).
LONG EdgePlus(LONG edge, float offset) {
    // Only a NaN compares unequal to itself.
    if (!(offset == offset)) return edge;
    // Computed in double so a LONG plus an offset cannot overflow before the clamps below; edge
    // 10, offset -2.7 gives 8.
    const double v = static_cast<double>(edge) + std::trunc(static_cast<double>(offset));
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

} // namespace

CDX9KelUtils::CDX9KelUtils() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Read from timeGetTime, the same millisecond clock IsTenMsPassed uses.
    m_dwStartTime = timeGetTime();
}

bool CDX9KelUtils::GetExeFolderPath(const char* name, char* out) const {
    if (!out) return false;
    // Copied before out is cleared below, since clearing would erase a name that aliases out.
    const std::string relative = name ? name : ""; // `name` may be `out`
    const std::string folder = ExeFolder();
    out[0] = '\0';
    if (folder.empty()) return false;
    CopyPath(out, folder.c_str());
    AppendPath(out, relative.c_str());
    return true;
}

std::string CDX9KelUtils::GetExeFolderPathString(const char* name) const {
    const std::string folder = ExeFolder();
    // With folder "C:\game\", "data\a.txt" gives "C:\game\data\a.txt"; a null name gives the
    // folder alone.
    return folder.empty() ? folder : folder + (name ? name : "");
}

bool CDX9KelUtils::SplitExeFolderPathString(const char* relativeName, std::string& folder,
                                            std::string& fileName) const {
    folder.clear();
    fileName.clear();
    if (!relativeName) return false;
    const std::string full = GetExeFolderPathString(relativeName);
    if (full.empty()) return false;
    // Never npos: a non-empty ExeFolder result ends with a separator. "data\a.txt" splits into
    // "...\data\" and "a.txt"; a name ending in a separator gives an empty fileName.
    const std::size_t sep = LastSeparator(full);
    folder = full.substr(0, sep + 1);
    fileName = full.substr(sep + 1);
    return true;
}

bool CDX9KelUtils::SplitExeFolderPath(const char* relativeName, char* folder, char* fileName) const {
    // Outputs are cleared first so they are empty on every false return.
    if (folder) folder[0] = '\0';
    if (fileName) fileName[0] = '\0';
    std::string f, n;
    if (!SplitExeFolderPathString(relativeName, f, n)) return false;
    if (folder) CopyPath(folder, f.c_str());
    if (fileName) CopyPath(fileName, n.c_str());
    return true;
}

std::string CDX9KelUtils::GetFolderFromPath(const char* path) {
    const std::string p = path ? path : "";
    const std::size_t sep = LastSeparator(p);
    // "save" gives "save/"; a null path gives "/".
    return sep == std::string::npos ? p + "/" : p.substr(0, sep + 1);
}

bool CDX9KelUtils::AppendPath(char* buffer, const char* name, std::size_t size) {
    if (!buffer || size == 0) return false;
    // Bounded by size - 1, so an unterminated buffer is cut to size - 1 characters by the next
    // line.
    const std::size_t have = BoundedLength(buffer, size - 1);
    buffer[have] = '\0';
    if (!name) return true;
    const std::size_t add = std::strlen(name);
    const std::size_t room = size - 1 - have;
    const std::size_t n = add < room ? add : room;
    // memmove tolerates a name that lies inside buffer. Size 8, "abc" plus "defgh": room 4, result
    // "abcdefg", returns false.
    std::memmove(buffer + have, name, n);
    buffer[have + n] = '\0';
    return n == add;
}

bool CDX9KelUtils::CopyPath(char* buffer, const char* text, std::size_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    return AppendPath(buffer, text, size);
}

std::string CDX9KelUtils::CutPath(const std::string& path) {
    char buffer[kPathSize];
    // The result is at most kPathSize - 1 characters.
    CopyPath(buffer, path.c_str());
    return buffer;
}

bool CDX9KelUtils::GetIdenticalString(const char* a, const char* b) {
    if (!a || !b) return false;
    // Only the first 260 characters count: two long texts that share them compare equal.
    const std::size_t na = BoundedLength(a, kCompareLength), nb = BoundedLength(b, kCompareLength);
    return na == nb && std::memcmp(a, b, na) == 0;
}

bool CDX9KelUtils::GetFileNameWithoutExtension(const char* name, std::string& out) {
    out.clear();
    if (!name || !*name) return false;
    const char* dot = std::strrchr(name, '.');
    // "a.b.txt" gives "a.b"; "readme" gives an empty out but still returns true.
    if (dot) out.assign(name, dot);
    return true;
}

bool CDX9KelUtils::GetNameBeforeDot(const char* text, std::string& out) {
    out.clear();
    if (!text || !*text) return false;
    // The first dot: "a.b.txt" gives "a".
    const char* dot = std::strchr(text, '.');
    out = dot ? std::string(text, dot) : std::string(text);
    return true;
}

bool CDX9KelUtils::GetFileExtension(const char* text, std::string& out) {
    out.clear();
    if (!text || !*text) return false;
    const char* dot = std::strrchr(text, '.');
    // "a.b.txt" gives "txt"; "file." gives an empty out and returns true.
    out = dot ? std::string(dot + 1) : std::string(text);
    return true;
}

void CDX9KelUtils::ReplaceChar(char* text, char from, char to) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == from) *text = to;
}

void CDX9KelUtils::ReplaceChar(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

char* CDX9KelUtils::GetDateTimeString(char* buffer) {
    if (!buffer) return buffer;
    // Cut to 25 characters so a buffer of 26 holds it.
    CopyPath(buffer, Platform::LocalTimeText().c_str(), 26);
    return buffer;
}

RECT CDX9KelUtils::GetRectFromPercents(LONG parentLeft, LONG parentTop, LONG parentRight, LONG parentBottom,
                                       float left, float top, float right, float bottom) {
    RECT r{0, 0, 0, 0};
    const float spanX = right - left, spanY = bottom - top;
    // Written as a negation so NaN spans also yield the zero rectangle; left 10, right 5 gives
    // span -5 and the zero rectangle.
    if (!(spanX >= 0.0f && spanX <= 100.0f && spanY >= 0.0f && spanY <= 100.0f)) return r;
    // Spans are taken in float so the subtraction cannot overflow a LONG.
    const float w = static_cast<float>(parentRight) - static_cast<float>(parentLeft);
    const float h = static_cast<float>(parentBottom) - static_cast<float>(parentTop);
    // Parent 100..300, left 25%: 100 + trunc(25 × 200 / 100) = 150.
    r.left = EdgePlus(parentLeft, left * w / 100.0f);
    r.right = EdgePlus(parentLeft, right * w / 100.0f);
    r.top = EdgePlus(parentTop, top * h / 100.0f);
    r.bottom = EdgePlus(parentTop, bottom * h / 100.0f);
    return r;
}

bool CDX9KelUtils::IsTimePassed(DWORD interval) { return Platform::PassRepeatGate(m_dwTimeStamp, interval, Platform::PressWatch::AnyInput()); }

bool CDX9KelUtils::IsTenMsPassed() {
    const DWORD now = timeGetTime();
    // 0 marks the gate as not armed, so a clock reading of exactly 0 leaves it unarmed for one
    // more call.
    if (m_dwTenMsStamp == 0) {
        m_dwTenMsStamp = now;
        return false;
    }
    // Unsigned subtraction survives clock wraparound: stamp 0xFFFFFFF8 and now 5 give 13, which
    // exceeds 10.
    if (now - m_dwTenMsStamp > kTenMs) {
        m_dwTenMsStamp = 0;
        return true;
    }
    return false;
}

unsigned CDX9KelUtils::GetRandomInt(unsigned n) {
    // Avoids a modulo by zero.
    if (n == 0) return 0;
    unsigned v = 0;
    rand_s(&v);
    return v % n;
}

float CDX9KelUtils::GetRandomFloat(float a, float b) {
    unsigned v = 0;
    rand_s(&v);
    // Dividing by 2^32 keeps r in [0, 1).
    const double r = static_cast<double>(v) / 4294967296.0;
    const float f = static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * r);
    // Rounding to float must not reach b itself.
    if (a < b && f >= b) return std::nextafter(b, a);
    return f;
}

bool CDX9KelUtils::IsEqual(float a, float b, float eps) {
    const float e = std::fabs(eps);
    // a 1.00005, b 1, eps 0.0001 gives true; a negative eps counts by its magnitude.
    return b - e <= a && a <= b + e;
}

float CDX9KelUtils::Sign(float x) {
    if (IsEqual(x, 0.0f, 0.0001f)) return 0.0f;
    return x > 0.0f ? 1.0f : -1.0f;
}

int CDX9KelUtils::SolveQuadratic(float a, float b, float c, float* x1, float* x2) {
    if (a == 0.0f) {
        // The outputs are left untouched, even when c is also 0.
        if (b == 0.0f) return 0; // no equation left to solve
        // 2x + 4 = 0 gives -2.
        const float root = -c / b;
        if (x1) *x1 = root;
        if (x2) *x2 = root;
        return 1;
    }
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) return 0;
    const float s = std::sqrt(d);
    // For x² - 3x + 2: d = 1, s = 1, x1 = 2 and x2 = 1.
    if (x1) *x1 = (s - b) / (2.0f * a);
    if (x2) *x2 = (-b - s) / (2.0f * a);
    // A tiny positive discriminant reports 1, though the two written roots may differ slightly.
    return d < 0.0001f ? 1 : 2;
}

bool CDX9KelUtils::CheckMemory() {
    const char* verdict = nullptr;
    bool fine = true;
    // Any other code hits default, logs nothing and returns true.
    switch (_heapchk()) {
    case _HEAPOK: verdict = "CDX9KelUtils::CheckMemory : heap is fine ____ "; break;
    case _HEAPEMPTY: verdict = "CDX9KelUtils::CheckMemory : heap is empty ____ "; fine = false; break;
    case _HEAPBADBEGIN: verdict = "CDX9KelUtils::CheckMemory : bad start of heap ____ "; fine = false; break;
    case _HEAPBADNODE: verdict = "CDX9KelUtils::CheckMemory : bad node in heap ____ "; fine = false; break;
    default: break;
    }
    if (verdict) g_Log.Write(LOG_INFO, "%s%s%s", verdict, "", "\n");
    return fine;
}

} // namespace Vorna3D

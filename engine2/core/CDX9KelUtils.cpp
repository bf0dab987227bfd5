/*
 * Small helpers for the whole campaign: paths under the program's folder, name splitting, interval
 * gates, two random streams, rectangles from percentages, a quadratic solver and a heap check.
 * Paths start from the module's file name, lose the file part and are cut to kPathSize - 1
 * characters by CutToPath. Game randomness comes from rand_s. Effects use a separate xorshift
 * stream whose state lives in g_effectRandom, so particle draws never use up game draws. The gates
 * keep their stamps in g_Utils; IsTimePassedOn passes any caller's own stamp to the platform
 * repeat gate.
 */
#include "engine2/core/CDX9KelUtils.h"

#include "engine2/core/CDX9KelLog.h"
#include "platform/os/Clock.h"
#include "platform/os/Crt.h"
#include "platform/os/Paths.h"
#include "platform/window/RepeatGate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Vorna2 {

CDX9KelUtils g_Utils;

namespace {

// The longest text a path buffer holds; one byte is kept for the terminator.
constexpr std::size_t kMaxText = CDX9KelUtils::kPathSize - 1;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Shortens in place to kMaxText characters; shorter text is left as it is.
void CutToPath(std::string& s) {
    if (s.size() > kMaxText) s.resize(kMaxText);
}

// One uniform value of the secure source, or 0 when it fails.
std::uint32_t SecureRandom() {
    unsigned int value = 0;
    // A nonzero rand_s result is a failure, and the draw then counts as 0: GetRandomInt returns 0
    // and GetRandomFloat returns a.
    if (rand_s(&value) != 0) return 0;
    return value;
}

} // namespace

CDX9KelUtils::CDX9KelUtils() {
    m_dwStartTime = timeGetTime();
    // Seeds std::rand from the calendar second; the random helpers below draw from rand_s and the
    // xorshift stream, not std::rand.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

bool CDX9KelUtils::GetExeFolderPath(std::string& out, const char* name) {
    out.clear();
    char module[kPathSize];
    const DWORD length = GetModuleFileNameA(nullptr, module, kPathSize);
    // A result of the buffer's whole size is a cut name: no folder at all.
    if (length == 0 || length >= kPathSize) return false;
    std::string path(module, length);
    std::size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    path.resize(cut);
    if (name) path += name;
    CutToPath(path);
    out = path;
    return true;
}

bool CDX9KelUtils::SplitExeFolderPath(const char* name, std::string* fullPath, std::string* folder,
                                      std::string* fileName) {
    if (fullPath) fullPath->clear();
    if (folder) folder->clear();
    if (fileName) fileName->clear();
    if (!name) return false;
    std::string full;
    if (!GetExeFolderPath(full, name)) return false;
    // The same walk on the full path: "C:\g\data\x.txt" gives last at the start of "x.txt", which
    // becomes the file name, and the folder is "C:\g\data\".
    std::size_t last = full.size();
    while (last > 0 && !IsSeparator(full[last - 1])) --last;
    if (fullPath) *fullPath = full;
    if (fileName) *fileName = full.substr(last);
    if (folder) {
        // The folder ends with the separator it was cut at.
        *folder = full.substr(0, last > 0 ? last - 1 : 0) + (last > 0 ? std::string(1, full[last - 1]) : "/");
        CutToPath(*folder);
    }
    return true;
}

std::string CDX9KelUtils::CutPath(const std::string& path) {
    return path.substr(0, kMaxText);
}

bool CDX9KelUtils::ReadScreenFile(const std::string& path, std::string& out) {
    // The platform reader enforces the size limit; the code below only looks into why it failed.
    if (Platform::ReadTextFile(path, out, kMaxScreenFileBytes)) return true;
    // Tell a file refused for its size from one that is missing: the callers'
    // own lines do not say which. A note, as the caller's line is the error.
    // A path that names no regular file had a line of its own from the open.
    if (!Platform::FileExists(path)) return false;
    if (FILE* f = Platform::OpenFile(path, "rb")) {
        // The size comes from ftell at the end of the file; a failed seek counts as not large, so
        // nothing is logged.
        const bool large = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > long(kMaxScreenFileBytes);
        std::fclose(f);
        if (large)
            g_Log.Write(LOG_INFO, "CDX9KelUtils::ReadScreenFile : file larger than %zu bytes not read : %s\n",
                        kMaxScreenFileBytes, path.c_str());
    }
    return false;
}

bool CDX9KelUtils::GetIdenticalString(const char* a, const char* b) {
    if (!a || !b) return false;
    // strnlen stops at kCompareLength, so two texts that both reach that length and share those
    // first bytes compare equal.
    const std::size_t la = strnlen(a, kCompareLength), lb = strnlen(b, kCompareLength);
    return la == lb && std::memcmp(a, b, la) == 0;
}

bool CDX9KelUtils::GetFileNameWithoutExtension(std::string& out, const char* name) {
    out.clear();
    if (!name) return true;
    // The last '.' counts: "a.b.txt" gives "a.b".
    const char* dot = std::strrchr(name, '.');
    if (dot) out.assign(name, static_cast<std::size_t>(dot - name));
    CutToPath(out);
    return true;
}

bool CDX9KelUtils::GetFileExtension(std::string& out, const char* name) {
    out.clear();
    if (!name) return false;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    // "a.b.txt" gives "txt"; "name." gives an empty text and true.
    out = dot + 1;
    CutToPath(out);
    return true;
}

bool CDX9KelUtils::ReplaceUnderscores(char* text) {
    if (!text) return false;
    for (char* p = text; *p; ++p)
        if (*p == '_') *p = ' ';
    return true;
}

char* CDX9KelUtils::GetDateTimeString(char* buffer) {
    std::string text = Platform::LocalTimeText();
    // The day of the month is written with two digits ("Dec 09").
    if (text.size() > 8 && text[8] == ' ') text[8] = '0';
    // snprintf writes at most kDateTimeSize - 1 characters and always adds the terminator, so the
    // caller's buffer needs 26 bytes.
    std::snprintf(buffer, kDateTimeSize, "%s", text.c_str());
    return buffer;
}

const char* CDX9KelUtils::GetDateTimeString() { return GetDateTimeString(m_szDateTime); }

bool CDX9KelUtils::IsTimePassedOn(DWORD& stamp, DWORD intervalMs, const Platform::PressWatch& watch) {
    return Platform::PassRepeatGate(stamp, intervalMs, watch);
}

bool CDX9KelUtils::IsTimePassed(DWORD intervalMs) { return IsTimePassedOn(m_dwTimeStamp, intervalMs); }

bool CDX9KelUtils::IsTimePassed2(DWORD intervalMs) { return IsTimePassedOn(m_dwTimeStamp2, intervalMs); }

int CDX9KelUtils::GetRandomInt(int n) {
    // A modulo by zero would end the program; no value is drawn then.
    if (n <= 0) return 0;
    // n = 6 gives a value from 0 to 5.
    return static_cast<int>(SecureRandom() % static_cast<std::uint32_t>(n));
}

float CDX9KelUtils::GetRandomFloat(float a, float b) {
    // Dividing by 2^32 maps the 32-bit draw into [0, 1): a draw of 2^31 gives 0.5, so a = 2 and b
    // = 4 give 3.
    const double r = static_cast<double>(SecureRandom()) / 4294967296.0;
    const float value = static_cast<float>(a + (b - a) * r);
    // Rounding to float may reach b for values just below 1; keep [a, b).
    return (a < b && value >= b) ? std::nextafter(b, a) : value;
}

namespace {

// The xorshift state must not be zero: shifting and xoring zero only ever gives zero.
std::uint32_t g_effectRandom = 0x9E3779B9u;

// Each call advances the state by three shift-xor steps and returns the new state.
std::uint32_t EffectRandom() {
    std::uint32_t x = g_effectRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_effectRandom = x;
    return x;
}

} // namespace

// A zero seed is replaced by the start value, since a zero state would stay zero.
void CDX9KelUtils::SeedEffectRandom(std::uint32_t seed) { g_effectRandom = seed ? seed : 0x9E3779B9u; }

float CDX9KelUtils::GetEffectRandomFloat(float a, float b) {
    const double r = static_cast<double>(EffectRandom()) / 4294967296.0;
    const float value = static_cast<float>(a + (b - a) * r);
    return (a < b && value >= b) ? std::nextafter(b, a) : value;
}

D3DXVECTOR3 CDX9KelUtils::GetEffectRandomUnitVector() {
    // A z uniform in [-1, 1) and an angle uniform in [-pi, pi) give a direction uniform over the
    // sphere. fmax keeps rounding from taking a square root of a negative number.
    const float z = GetEffectRandomFloat(0.0f, 1.0f) * 2.0f - 1.0f;
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    const float angle = GetEffectRandomFloat(0.0f, 1.0f) * 6.2831855f - 3.1415927f;
    return D3DXVECTOR3(r * std::cos(angle), r * std::sin(angle), z);
}

D3DXVECTOR3 CDX9KelUtils::GetRandomUnitVector() {
    const float z = GetRandomFloat(0.0f, 1.0f) * 2.0f - 1.0f;
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    const float angle = GetRandomFloat(0.0f, 1.0f) * 6.2831855f - 3.1415927f;
    return D3DXVECTOR3(r * std::cos(angle), r * std::sin(angle), z);
}

FRECT CDX9KelUtils::GetRectFromPercents(const FRECT& parent, float left, float top, float right, float bottom) {
    FRECT out;
    const float spanX = right - left, spanY = bottom - top;
    // The comparison is negated so that a NaN span also fails and all-zero edges are returned.
    // Example: parent 100..300, left 25, right 75 gives 150..250.
    if (!(spanX >= 0.0f && spanX <= 100.0f && spanY >= 0.0f && spanY <= 100.0f)) return out;
    const float w = parent.right - parent.left, h = parent.bottom - parent.top;
    out.left = parent.left + std::trunc(left * w / 100.0f);
    out.right = parent.left + std::trunc(right * w / 100.0f);
    out.top = parent.top + std::trunc(top * h / 100.0f);
    out.bottom = parent.top + std::trunc(bottom * h / 100.0f);
    return out;
}

RECT CDX9KelUtils::GetRectFromIntPercents(const RECT& parent, float left, float top, float right, float bottom) {
    RECT out{0, 0, 0, 0};
    const float spanX = right - left, spanY = bottom - top;
    if (!(spanX >= 0.0f && spanX <= 100.0f && spanY >= 0.0f && spanY <= 100.0f)) return out;
    const float w = static_cast<float>(parent.right - parent.left);
    const float h = static_cast<float>(parent.bottom - parent.top);
    // Computed in double and clamped to LONG's range: base 10, pct 50, span 101 gives trunc(50.5)
    // = 50, so the edge is 60.
    auto edge = [](LONG base, float pct, float span) {
        const double v = std::trunc(static_cast<double>(pct) * span / 100.0);
        // Absurd percentages must not overflow the conversion.
        const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, v));
        return static_cast<LONG>(base + static_cast<LONG>(clamped));
    };
    out.left = edge(parent.left, left, w);
    out.right = edge(parent.left, right, w);
    out.top = edge(parent.top, top, h);
    out.bottom = edge(parent.top, bottom, h);
    return out;
}

void CDX9KelUtils::SolveQuadraticEquation(float a, float b, float c, float* x1, float* x2) {
    float r1 = kNoRootX1, r2 = kNoRootX2;
    if (a == 0.0f) {
        // b = 2 and c = -4 give both roots 2; a = b = 0 leaves the marker.
        if (b != 0.0f) r1 = r2 = -c / b;
    } else {
        // a = 1, b = -3, c = 2 gives d = 1, r1 = 2, r2 = 1; a zero d gives two equal roots.
        const float d = b * b - 4.0f * a * c;
        if (d >= 0.0f) {
            const float s = std::sqrt(d);
            r1 = (s - b) / (2.0f * a);
            r2 = (-b - s) / (2.0f * a);
        }
    }
    if (x1) *x1 = r1;
    if (x2) *x2 = r2;
}

bool CDX9KelUtils::CheckMemory() {
    const char* text = nullptr;
    bool result = true;
    // A heap-check result not listed below writes no line and still returns true.
    switch (_heapchk()) {
    case _HEAPOK: text = "CDX9KelUtils::CheckMemory : heap is fine ____ "; break;
    case _HEAPEMPTY: text = "CDX9KelUtils::CheckMemory : heap is empty ____ "; result = false; break;
    case _HEAPBADBEGIN: text = "CDX9KelUtils::CheckMemory : bad start of heap ____ "; result = false; break;
    case _HEAPBADNODE: text = "CDX9KelUtils::CheckMemory : bad node in heap ____ "; result = false; break;
    default: break;
    }
    if (text) g_Log.Write(LOG_CONTINUE, "%s%s%s", text, "", "\n");
    return result;
}

void TranslateMatrix(const D3DXVECTOR3* v, D3DXMATRIX* m) {
    if (!v || !m) return;
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, v->x, v->y, v->z);
    // The translation is multiplied on the right, so with row vectors it applies after m's
    // existing transform.
    D3DXMatrixMultiply(m, m, &t);
}

} // namespace Vorna2

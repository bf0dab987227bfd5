#include "platform/os/Profile.h"
#include "platform/os/CodePage.h"
#include "platform/os/HeldReports.h"
#include "platform/os/Paths.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// An INI file larger than this is not a settings file; it reads as missing,
// and a write that would make a file larger is refused.
constexpr size_t kMaxIniBytes = 4u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// As strcasecmp(name, b) == 0 with `name` read as a C string: a name holding
// a '\0' compares only up to it.
bool SameName(std::string_view name, const char* b, size_t bLength) {
    const size_t nul = name.find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    return name.size() == bLength && ::strncasecmp(name.data(), b, bLength) == 0;
}

enum class LineKind { Other, Section, Key };

// One line of the file, without its line end; every view points into it.
struct LineInfo {
    LineKind kind = LineKind::Other;
    std::string_view name;  // the section's or the key's trimmed name
    std::string_view value; // for a key line: its trimmed value
};

LineInfo Classify(std::string_view text) {
    LineInfo info;
    const std::string_view t = Trim(text);
    if (!t.empty() && t[0] == '[') {
        const size_t close = t.find(']');
        info.kind = LineKind::Section;
        info.name = Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
    } else if (!t.empty() && t[0] != ';') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos) {
            info.kind = LineKind::Key;
            info.name = Trim(t.substr(0, eq));
            info.value = Trim(t.substr(eq + 1));
        }
    }
    return info;
}

// Finds the line ends of a text ("\r\n", "\n", or a lone "\r"), from its
// start towards its end, in one pass: each '\n' is searched for once,
// whatever the lone '\r's before it, so a file of a million of them costs
// no more than its bytes.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : text_(text) {}
    // The first line end at or after `from` (which never goes back from one
    // call to the next): its position, and its length (1 or 2) in `length`;
    // the text's size, with length 0, when there is none.
    size_t Next(size_t from, size_t& length) {
        const size_t n = text_.size();
        if (!newlineKnown_ || newline_ < from) {
            const void* nl = from < n ? std::memchr(text_.data() + from, '\n', n - from) : nullptr;
            newline_ = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text_.data()) : n;
            newlineKnown_ = true;
        }
        const void* cr = from < newline_ ? std::memchr(text_.data() + from, '\r', newline_ - from) : nullptr;
        const size_t at = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text_.data()) : newline_;
        if (at == n) length = 0;
        else length = text_[at] == '\r' && at + 1 < n && text_[at + 1] == '\n' ? 2 : 1;
        return at;
    }

private:
    std::string_view text_;
    size_t newline_ = 0;
    bool newlineKnown_ = false;
};

// Calls f(text, begin, end) for every line that holds more than blanks: text
// is the line without its line end ("\r\n", "\n" or a lone "\r", as editors
// of every system save them), [begin, end) the line with its line end. A
// last line without a line end counts. Blank lines, which a settings file
// may hold by the million, are passed over byte by byte.
template <class F> void ForEachFilledLine(std::string_view data, F&& f) {
    const size_t n = data.size();
    LineEnds ends(data);
    size_t pos = 0, lineStart = 0;
    while (pos < n) {
        const char c = data[pos];
        if (c == '\n' || c == '\r') {
            lineStart = ++pos;
            continue;
        }
        if (IsBlank(c)) {
            ++pos;
            continue;
        }
        size_t length = 0;
        const size_t end = ends.Next(pos, length);
        f(data.substr(lineStart, end - lineStart), lineStart, end + length);
        pos = lineStart = end + length;
    }
}

// The line end a write gives the lines it adds, and keeps: "\r\n" in a file
// that holds one, else a lone "\r" where the file's first line end is one,
// else "\n".
std::string_view LineEndOf(std::string_view data) {
    if (data.find("\r\n") != std::string_view::npos) return "\r\n";
    const size_t first = data.find_first_of("\r\n");
    return first != std::string_view::npos && data[first] == '\r' ? "\r" : "\n";
}

// Appends whole lines of the file (a region starting at a line's start and
// ending after a line end or at the file's end) as the writer stores them:
// in a file whose line end is "\r\n" every line end becomes one; in another
// the line ends stay as they are. A last line without one gains `eol`.
void AppendLines(std::string& out, std::string_view region, std::string_view eol) {
    const size_t lastEnd = region.find_last_of("\r\n");
    const size_t tail = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    if (eol == "\r\n") {
        // Lines ending in "\r\n" stay as they are; a lone "\n" or "\r" becomes "\r\n".
        LineEnds ends(region.substr(0, tail));
        size_t copyFrom = 0, pos = 0, length = 0;
        while (pos < tail) {
            const size_t at = ends.Next(pos, length);
            if (length == 1) {
                out.append(region.substr(copyFrom, at - copyFrom));
                out += "\r\n";
                copyFrom = at + 1;
            }
            pos = at + (length > 0 ? length : 1);
        }
        out.append(region.substr(copyFrom, tail - copyFrom));
    } else {
        out.append(region.substr(0, tail));
    }
    if (tail == region.size()) return;
    out.append(region.substr(tail));
    out.append(eol);
}

// What a read of a settings file found.
enum class IniRead {
    Text,      // its text
    Missing,   // nothing: no such file, not a regular file, no permission
    Oversized, // a regular file larger than the cap: read as missing
    NotText,   // bytes that are not text: read as missing
};

// How the file's text is stored; a write keeps it.
enum class IniEncoding { Cp1251, Utf8, Utf16LE, Utf16BE };

// A settings file as read.
struct IniFile {
    IniRead read = IniRead::Missing;
    IniEncoding encoding = IniEncoding::Cp1251;
    std::string marks;            // the byte-order marks it starts with, as they stand
    std::string text;             // the text in code page 1251
    std::string bytes;            // the file's bytes when they are not `text`
    bool bytesAreText = true;     // `bytes` is empty and the text is the file's bytes
    // How the text came through into the code page: a write needs Exact.
    Platform::TextFidelity fidelity = Platform::TextFidelity::Exact;
    // Marks of more than one kind (UTF-8, UTF-16 LE, UTF-16 BE) in any order,
    // named as they stand (MarksNamed): read, never written. Empty for marks
    // of one kind, or none.
    std::string mixedMarks;
    unsigned long long size = 0;  // of a file that reads as missing
};

// A file as the readers see it: its bytes and, in file order, its section
// headers and the key lines below each. Comments, blank lines, other lines
// and keys above the first header cost nothing beyond their bytes.
struct ParsedIni {
    struct Span {
        uint32_t at = 0, size = 0;
    };
    struct Key {
        Span name, value;
    };
    struct Section {
        Span name;
        uint32_t firstKey = 0, keyCount = 0;
    };
    std::string data;
    std::vector<Section> sections;
    std::vector<Key> keys;
    // Text, or why the file reads as missing and its size: such a copy is
    // kept only so that the next read of the same file does not name it
    // again.
    IniRead read = IniRead::Text;
    unsigned long long refusedSize = 0;
    // The file's bytes where they are not `data` (a file with a mark, in
    // UTF-8 or UTF-16, or with a NUL tail; a file not read as text), so that a
    // later read can tell whether they changed.
    std::string fileBytes;
    bool bytesAreData = true;

    std::string_view FileBytes() const { return bytesAreData ? data : fileBytes; }
    std::string_view View(Span s) const { return std::string_view(data).substr(s.at, s.size); }
    Span SpanOf(std::string_view part) const {
        return {static_cast<uint32_t>(part.data() - data.data()), static_cast<uint32_t>(part.size())};
    }
};

std::shared_ptr<ParsedIni> Parse(std::string data) {
    auto parsed = std::make_shared<ParsedIni>();
    parsed->data = std::move(data);
    ForEachFilledLine(parsed->data, [&](std::string_view text, size_t, size_t) {
        const LineInfo info = Classify(text);
        if (info.kind == LineKind::Section) {
            ParsedIni::Section s;
            s.name = parsed->SpanOf(info.name);
            s.firstKey = static_cast<uint32_t>(parsed->keys.size());
            parsed->sections.push_back(s);
        } else if (info.kind == LineKind::Key && !parsed->sections.empty()) {
            parsed->keys.push_back({parsed->SpanOf(info.name), parsed->SpanOf(info.value)});
            ++parsed->sections.back().keyCount;
        }
    });
    parsed->sections.shrink_to_fit();
    parsed->keys.shrink_to_fit();
    return parsed;
}

// Each file is parsed once and kept, keyed by its absolute path with its case
// resolved, with what stat said of it when it was read. Every read stats the
// file again and reads it anew when it is another file (device, inode: the
// settings tools replace the file by renaming a new one over it) or its size,
// modification or change time differs. File times are only as fine as the
// file system keeps them (whole seconds on many, two seconds on FAT), so a
// file changed within that step before the read could be changed again with
// the same times: its copy is trusted by no later read, which reads the bytes
// again and parses them only when they differ. A write through this process
// drops its file's copy. The sound thread and the main thread both read
// settings, so the copies are kept under a lock.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct CachedIni {
    FileStamp stamp;
    bool settled = false; // the stamp alone vouches for the bytes
    std::shared_ptr<const ParsedIni> parsed;
};

// The coarsest step of file times the readers allow for: FAT's two seconds
// (which also covers whole seconds, and the few ms by which the kernel's file
// time clock lags the real one). A file whose times are not older than the
// read by more than this may still be changing within one time stamp.
constexpr long long kTimeStepNs = 2'000'000'000;
// More files than any program reads; past it the copies are dropped.
constexpr size_t kMaxCachedFiles = 64;

std::mutex g_cacheLock;
std::unordered_map<std::string, CachedIni> g_cache;
// File times as a file system with times of this step would keep them (0:
// as stat gives them); see Platform::SetProfileFileTimeStep.
std::atomic<long long> g_fileTimeStepNs{0};
// The time of a read (null: the real-time clock); see Platform::SetProfileClock.
std::atomic<long long (*)()> g_clock{nullptr};
std::atomic<Platform::OversizedSettingsReporter> g_oversizedReporter{nullptr};
std::atomic<Platform::NotTextSettingsReporter> g_notTextReporter{nullptr};
std::atomic<Platform::MixedMarksSettingsReporter> g_mixedMarksReporter{nullptr};

// The byte-order mark of an encoding; "" for code page 1251, which has none.
std::string_view MarkOf(IniEncoding encoding) {
    switch (encoding) {
    case IniEncoding::Utf8: return "\xEF\xBB\xBF";
    case IniEncoding::Utf16LE: return "\xFF\xFE";
    case IniEncoding::Utf16BE: return "\xFE\xFF";
    case IniEncoding::Cp1251: break;
    }
    return {};
}

// The encoding whose mark `bytes` starts with; code page 1251 for none.
IniEncoding MarkedEncoding(std::string_view bytes) {
    for (const IniEncoding e : {IniEncoding::Utf8, IniEncoding::Utf16LE, IniEncoding::Utf16BE})
        if (bytes.substr(0, MarkOf(e).size()) == MarkOf(e)) return e;
    return IniEncoding::Cp1251;
}

// Drops the run of `encoding`'s marks that `body` starts with.
void SkipMarks(std::string_view& body, IniEncoding encoding) {
    const std::string_view mark = MarkOf(encoding);
    while (!mark.empty() && body.substr(0, mark.size()) == mark) body.remove_prefix(mark.size());
}

// The runs of marks a file starts with, each a run of one mark (a mark
// repeated counts once): the first three, how many there are, and which
// kinds stand among them.
struct MarkRuns {
    static constexpr size_t kNamed = 3;
    IniEncoding named[kNamed] = {};
    size_t count = 0;
    bool little = false, big = false; // UTF-16 marks of either byte order
    IniEncoding lastUtf16 = IniEncoding::Cp1251; // the UTF-16 one nearest the text
};

// Marks of more than one kind at a file's start, as they stand, in words that
// follow "it starts with " in a refused write's reason and head the log's
// line: "a UTF-8 byte-order mark followed by a UTF-16 one", "a UTF-16
// byte-order mark followed by a UTF-8 one and a UTF-16 one"; a UTF-16 mark is
// named with its byte order ("UTF-16 LE", "UTF-16 BE") where both stand among
// them. Past three runs the rest are counted: "..., a UTF-8 one and 4 more".
std::string MarksNamed(const MarkRuns& runs) {
    auto name = [&](IniEncoding e) -> std::string {
        if (e == IniEncoding::Utf8) return "UTF-8";
        if (!(runs.little && runs.big)) return "UTF-16";
        return e == IniEncoding::Utf16LE ? "UTF-16 LE" : "UTF-16 BE";
    };
    std::string text = "a " + name(runs.named[0]) + " byte-order mark followed by a " + name(runs.named[1]) + " one";
    if (runs.count == 3) text += " and a " + name(runs.named[2]) + " one";
    if (runs.count > 3)
        text += ", a " + name(runs.named[2]) + " one and " + std::to_string(runs.count - MarkRuns::kNamed) + " more";
    return text;
}

// The name of a text's encoding, as the log gives it.
const char* EncodingName(IniEncoding encoding) {
    switch (encoding) {
    case IniEncoding::Utf8: return "UTF-8";
    case IniEncoding::Utf16LE: return "UTF-16 LE";
    case IniEncoding::Utf16BE: return "UTF-16 BE";
    case IniEncoding::Cp1251: break;
    }
    return "code page 1251";
}

// Reads the whole settings file at `path` and takes its text in code page
// 1251, in whichever form an editor saved it:
// - A file that starts with a byte-order mark is read in its encoding: EF BB
//   BF as UTF-8, FF FE as UTF-16 little-endian, FE FF as UTF-16 big-endian
//   (as editors save "UTF-8 with BOM" and "Unicode"), '?' standing for each
//   character the code page lacks (and for each sequence that is no
//   character). More marks of the same kind right after it (an editor that
//   added its own) are marks too. No mark is part of the first line; a write
//   puts them back as they stood. A file without one is code page 1251.
// - Marks of more than one kind, UTF-8 and UTF-16 of either byte order, in
//   any order and number (tools that each put their mark before another's),
//   are all marks. The text behind them is UTF-8 unless NUL bytes stand
//   inside it: UTF-8 text holds none, and UTF-16 text holds one in nearly
//   every character, so it is then read in the UTF-16 of the UTF-16 mark
//   nearest it. Such a file is never written back: which form it should keep
//   is not known.
// - The NUL tail: the NUL bytes (in UTF-16, the zero bytes) after the last
//   byte that is not NUL, as a crash or a cut power leaves them at the end
//   of a file, are no part of the text (in UTF-16 the tail starts after the
//   code unit that holds that last byte). A file of nothing but NULs is an
//   empty text.
// - A NUL byte (a NUL character in UTF-16) before that last byte, inside the
//   text, is no text file's (binary data, a file of NUL line ends, UTF-16
//   without its mark): no settings are read from it.
// A regular file larger than the cap reads as missing.
IniFile ReadIniFile(const std::string& path) {
    IniFile file;
    std::string bytes;
    if (!Platform::ReadFile(path, bytes, kMaxIniBytes)) {
        struct stat st{};
        const std::string native = Platform::NativePath(path);
        if (!native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) > kMaxIniBytes) {
            file.read = IniRead::Oversized;
            file.size = static_cast<unsigned long long>(st.st_size);
        }
        return file;
    }
    std::string_view body(bytes);
    file.encoding = MarkedEncoding(body);
    if (file.encoding != IniEncoding::Cp1251) {
        // Each pass takes a run of one mark; the next run's mark differs.
        MarkRuns runs;
        for (IniEncoding mark = file.encoding; mark != IniEncoding::Cp1251; mark = MarkedEncoding(body)) {
            if (runs.count < MarkRuns::kNamed) runs.named[runs.count] = mark;
            ++runs.count;
            if (mark != IniEncoding::Utf8) runs.lastUtf16 = mark;
            runs.little = runs.little || mark == IniEncoding::Utf16LE;
            runs.big = runs.big || mark == IniEncoding::Utf16BE;
            SkipMarks(body, mark);
        }
        if (runs.count > 1) {
            file.mixedMarks = MarksNamed(runs);
            const size_t lastByte = body.find_last_not_of('\0');
            const bool nulInside =
                lastByte != std::string_view::npos && body.substr(0, lastByte).find('\0') != std::string_view::npos;
            file.encoding = nulInside ? runs.lastUtf16 : IniEncoding::Utf8;
        }
        file.marks.assign(bytes.data(), static_cast<size_t>(body.data() - bytes.data()));
    }
    const bool wide = file.encoding == IniEncoding::Utf16LE || file.encoding == IniEncoding::Utf16BE;
    size_t end = body.size();
    while (end > 0 && body[end - 1] == '\0') --end;
    if (wide && end % 2 != 0 && end < body.size()) ++end;
    body = body.substr(0, end);
    if (file.encoding == IniEncoding::Cp1251 && body.size() == bytes.size()) {
        file.text = std::move(bytes);
    } else {
        switch (file.encoding) {
        case IniEncoding::Cp1251: file.text.assign(body); break;
        case IniEncoding::Utf8: file.fidelity = Platform::Utf8TextToCp1251(body, file.text); break;
        case IniEncoding::Utf16LE:
        case IniEncoding::Utf16BE:
            file.fidelity = Platform::Utf16ToCp1251(body, file.encoding == IniEncoding::Utf16BE, file.text);
            break;
        }
        file.bytes = std::move(bytes);
        file.bytesAreText = false;
    }
    if (file.text.find('\0') != std::string::npos) {
        file.read = IniRead::NotText;
        if (file.bytesAreText) file.bytes = std::move(file.text);
        file.bytesAreText = false;
        file.size = file.bytes.size();
        file.text.clear();
        return file;
    }
    file.read = IniRead::Text;
    return file;
}

// The file's text as it is stored: its marks, then the text in its encoding.
std::string Encoded(const IniFile& file, std::string_view text) {
    switch (file.encoding) {
    case IniEncoding::Utf8: return file.marks + Platform::Cp1251ToUtf8(text);
    case IniEncoding::Utf16LE: return file.marks + Platform::Cp1251ToUtf16(text, false);
    case IniEncoding::Utf16BE: return file.marks + Platform::Cp1251ToUtf16(text, true);
    case IniEncoding::Cp1251: break;
    }
    return std::string(text);
}

// Names a settings file that reads as missing, or one read whose marks are
// of more than one kind, to its reporter; the readers call it once per read
// of the file, outside their lock. Without a reporter (the program's log is
// not open yet) the report is held for the log, in the words it gives it.
void ReportSettingsFile(const std::string& path, const IniFile& file) {
    if (file.read == IniRead::Oversized) {
        const unsigned long long size = file.size;
        auto report = [path, size] {
            if (const Platform::OversizedSettingsReporter reporter = g_oversizedReporter.load())
                reporter(path.c_str(), size, kMaxIniBytes);
        };
        if (g_oversizedReporter.load()) return report();
        Platform::HoldReport(Platform::OversizedSettingsLine(path, size, kMaxIniBytes), report);
    } else if (file.read == IniRead::NotText) {
        auto report = [path] {
            if (const Platform::NotTextSettingsReporter reporter = g_notTextReporter.load()) reporter(path.c_str());
        };
        if (g_notTextReporter.load()) return report();
        Platform::HoldReport(Platform::NotTextSettingsLine(path), report);
    } else if (file.read == IniRead::Text && !file.mixedMarks.empty()) {
        const std::string marks = file.mixedMarks;
        const char* const encoding = EncodingName(file.encoding);
        auto report = [path, marks, encoding] {
            if (const Platform::MixedMarksSettingsReporter reporter = g_mixedMarksReporter.load())
                reporter(path.c_str(), marks.c_str(), encoding);
        };
        if (g_mixedMarksReporter.load()) return report();
        Platform::HoldReport(Platform::MixedMarksSettingsLine(path, marks, encoding), report);
    }
}

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

timespec RoundedDown(const timespec& t, long long stepNs) {
    if (stepNs <= 0) return t;
    long long ns = Ns(t);
    ns -= ((ns % stepNs) + stepNs) % stepNs;
    return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

// The cache's key: the path as the file system takes it, made absolute so
// that a change of the current folder never finds another folder's copy, and
// with each run of separators made one, so that "folder//engine.ini" (a
// folder with its separator joined to "\\engine.ini") and
// "folder/engine.ini" share one copy.
std::string CacheKey(const char* fileName) {
    std::string path = Platform::NativePath(fileName);
    if (path.empty()) return path;
    if (path[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return std::string();
        path = std::string(cwd) + "/" + path;
    }
    return Platform::SingleSlashes(path);
}

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    const long long step = g_fileTimeStepNs.load(std::memory_order_relaxed);
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = RoundedDown(st.st_mtim, step);
    stamp.changed = RoundedDown(st.st_ctim, step);
    return true;
}

// Whether the file holds exactly `bytes`. It is read block by block into a
// buffer kept from call to call (the callers hold g_cacheLock): a file read
// again only to be compared costs no block of its size.
bool HoldsBytes(const std::string& path, std::string_view bytes) {
    FILE* f = Platform::OpenFile(path, "rb");
    if (!f) return false;
    struct stat st{};
    bool same = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<unsigned long long>(st.st_size) == bytes.size();
    static char block[64 << 10];
    size_t at = 0;
    while (same) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        if (n == 0) break;
        same = n <= bytes.size() - at && std::memcmp(block, bytes.data() + at, n) == 0;
        at += n;
    }
    same = same && at == bytes.size() && !std::ferror(f);
    std::fclose(f);
    return same;
}

// The file as the readers keep it: parsed when it was read as text, else an
// empty copy that says why it reads as missing and holds what tells a later
// read whether the file is still the one refused.
std::shared_ptr<const ParsedIni> Kept(IniFile&& file) {
    if (file.read == IniRead::Text) {
        std::shared_ptr<ParsedIni> parsed = Parse(std::move(file.text));
        if (!file.bytesAreText) {
            parsed->fileBytes = std::move(file.bytes);
            parsed->bytesAreData = false;
        }
        return parsed;
    }
    auto refused = std::make_shared<ParsedIni>();
    refused->read = file.read;
    refused->refusedSize = file.size;
    refused->fileBytes = std::move(file.bytes);
    refused->bytesAreData = false;
    return refused;
}

// LoadIni's work under the cache's lock. A file that reads as missing is
// kept like any other, so that reading its keys one by one names it once:
// `named` is set only when the file was read afresh and refused, and not
// for the same reason at the same size as the copy kept from the read before
// (a file whose times changed, not its bytes, is not named again), or when
// it was read afresh with marks of two kinds.
std::shared_ptr<const ParsedIni> LoadIniLocked(const std::string& key, IniFile& named) {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    FileStamp before;
    if (!StampOf(key, before)) {
        g_cache.erase(key);
        return nullptr;
    }
    std::shared_ptr<const ParsedIni> known;
    if (auto it = g_cache.find(key); it != g_cache.end()) {
        if (it->second.settled && it->second.stamp == before) return it->second.parsed;
        known = std::move(it->second.parsed);
        g_cache.erase(it);
    }
    long long nowNs = 0;
    if (long long (*clock)() = g_clock.load(std::memory_order_relaxed)) {
        nowNs = clock();
    } else {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        nowNs = Ns(now);
    }
    std::shared_ptr<const ParsedIni> parsed;
    if (known && HoldsBytes(key, known->FileBytes())) {
        parsed = std::move(known);
    } else {
        IniFile file = ReadIniFile(key);
        if (file.read == IniRead::Missing) return nullptr;
        if (file.read != IniRead::Text && !(known && known->read == file.read && known->refusedSize == file.size)) {
            named.read = file.read;
            named.size = file.size;
        } else if (file.read == IniRead::Text && !file.mixedMarks.empty()) {
            named.read = file.read;
            named.mixedMarks = file.mixedMarks;
            named.encoding = file.encoding;
        }
        parsed = Kept(std::move(file));
    }
    // Settled when the file stood still while it was read and its times
    // lie more than a time step before the read. A file refused for its size
    // is settled at once: the same stamp is the same size.
    FileStamp after;
    if (!StampOf(key, after) || !(after == before)) return parsed;
    const long long settledBefore = nowNs - kTimeStepNs;
    const bool settled = (Ns(before.modified) < settledBefore && Ns(before.changed) < settledBefore) ||
                         static_cast<unsigned long long>(before.size) > kMaxIniBytes;
    if (g_cache.size() >= kMaxCachedFiles) g_cache.clear();
    g_cache[key] = CachedIni{before, settled, parsed};
    return parsed;
}

// The parsed file, or null when it is missing or cannot be read (too large,
// not a text file, not a regular file, no permission). A file that reads as
// missing for its size or its bytes, or one with marks of two kinds, is
// named to its reporter when it is read, not at every key taken from the
// kept copy.
std::shared_ptr<const ParsedIni> LoadIni(LPCSTR fileName) {
    if (!fileName) return nullptr;
    const std::string key = CacheKey(fileName);
    if (key.empty()) return nullptr;
    IniFile named;
    std::shared_ptr<const ParsedIni> parsed = LoadIniLocked(key, named);
    ReportSettingsFile(key, named);
    return parsed && parsed->read == IniRead::Text ? parsed : nullptr;
}

void DropCachedIni(LPCSTR fileName) {
    const std::string key = CacheKey(fileName);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cache.erase(key);
}

// Writers of one file take turns: each holds a lock file beside it (the
// file's name with ".lock") from its read of the file to the rename of the
// new file over it, so that no write reads a file another write is about to
// replace. A lock on the file itself would go with the old file at the
// rename. The lock file is made once and never removed: a writer waiting on
// a removed one would hold a lock no other writer sees. The locks belong to
// the open file, and each write opens its own, so threads of one process take
// turns as processes do. Readers take no lock: the rename shows them the old
// file or the new one whole.
class WriterTurn {
public:
    // Waits for the turn. A writer that makes no progress (its file stays as
    // it was) for kStallNs, or a wait past kMaxWaitNs, gives up.
    explicit WriterTurn(const char* fileName) {
        const std::string target = CacheKey(fileName);
        if (target.empty()) return;
        const std::string lockPath = target + ".lock";
        // A lock file that is a link is followed to a file that exists but
        // never makes one; a lock file another user made is locked read only.
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat st{};
        if (fd_ < 0 && (errno == ELOOP || errno == EACCES || errno == EPERM) && ::stat(lockPath.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            fd_ = ::open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // No lock file (a folder this process cannot write to, which the
        // write itself then fails on): the write goes on as it would alone.
        if (fd_ < 0) return;
        FileStamp seen;
        StampOf(target, seen);
        const long long start = Monotonic();
        long long progress = start, pauseNs = 50'000;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                // The file system keeps no such locks: as without a lock file.
                Close();
                return;
            }
            const long long now = Monotonic();
            FileStamp stamp;
            StampOf(target, stamp);
            if (!(stamp == seen)) {
                seen = stamp;
                progress = now;
            }
            if (now - progress > kStallNs || now - start > kMaxWaitNs) {
                Close();
                refused_ = true;
                return;
            }
            const timespec pause{0, static_cast<long>(pauseNs)};
            ::nanosleep(&pause, nullptr);
            pauseNs = pauseNs * 2 > kMaxPauseNs ? kMaxPauseNs : pauseNs * 2;
        }
    }
    ~WriterTurn() { Close(); }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // False when another writer kept the file too long.
    bool Taken() const { return !refused_; }

private:
    // A writer holding the lock with no write done for this long is stuck.
    static constexpr long long kStallNs = 5'000'000'000LL;
    // Other writers writing on and on keep this one waiting no longer.
    static constexpr long long kMaxWaitNs = 30'000'000'000LL;
    static constexpr long long kMaxPauseNs = 2'000'000;

    static long long Monotonic() {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return Ns(t);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_); // closing the last descriptor drops the lock
        fd_ = -1;
    }

    int fd_ = -1;
    bool refused_ = false;
};

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a list of names, each '\0'-terminated, plus a final '\0', cut to size.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    DWORD n = 0;
    for (std::string_view name : names) {
        for (char c : name) {
            if (n + 2 >= size) break;
            out[n++] = c;
        }
        if (n + 2 > size) break;
        out[n++] = '\0';
    }
    out[n] = '\0';
    if (n + 1 < size) out[n + 1] = '\0';
    return n > 0 ? n : 0;
}

DWORD CopyValue(std::string_view v, LPSTR out, DWORD size) {
    if (!out || size == 0) return 0;
    const size_t n = v.size() < size - 1 ? v.size() : size - 1;
    if (n > 0) std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Finds the stored value of section/key; false when either is missing.
bool FindValue(const ParsedIni& ini, LPCSTR section, LPCSTR key, std::string_view& value) {
    const size_t sectionLength = std::strlen(section), keyLength = std::strlen(key);
    for (const ParsedIni::Section& s : ini.sections) {
        if (!SameName(ini.View(s.name), section, sectionLength)) continue;
        for (uint32_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
            if (SameName(ini.View(ini.keys[k].name), key, keyLength)) {
                value = Unquote(ini.View(ini.keys[k].value));
                return true;
            }
        }
    }
    return false;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName) {
    const std::shared_ptr<const ParsedIni> ini = LoadIni(fileName);
    if (!section || !key) {
        std::vector<std::string_view> names;
        if (ini && !section) {
            for (const ParsedIni::Section& s : ini->sections) names.push_back(ini->View(s.name));
        } else if (ini) {
            const size_t sectionLength = std::strlen(section);
            for (const ParsedIni::Section& s : ini->sections) {
                if (!SameName(ini->View(s.name), section, sectionLength)) continue;
                for (uint32_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k)
                    names.push_back(ini->View(ini->keys[k].name));
            }
        }
        return CopyList(names, out, size);
    }
    std::string_view value;
    if (ini && FindValue(*ini, section, key, value)) return CopyValue(value, out, size);
    return CopyValue(Trim(defaultValue ? defaultValue : ""), out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key) return static_cast<UINT>(defaultValue);
    const std::shared_ptr<const ParsedIni> ini = LoadIni(fileName);
    std::string_view found;
    if (!ini || !FindValue(*ini, section, key, found) || found.empty()) return static_cast<UINT>(defaultValue);
    const std::string value(found); // the digits are read up to its end or a '\0'
    const char* p = value.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    unsigned long long v = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2;; ++p) {
            int d;
            if (*p >= '0' && *p <= '9') d = *p - '0';
            else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
            else break;
            v = (v * 16 + static_cast<unsigned>(d)) & 0xFFFFFFFFull;
        }
    } else {
        for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFFFFFull;
    }
    const UINT u = static_cast<UINT>(v);
    return negative ? static_cast<UINT>(0u - u) : u;
}

namespace {

// Why the calling thread's last write returned FALSE; see
// Platform::LastProfileWriteRefusal.
thread_local std::string t_writeRefusal;

BOOL Refused(std::string why) {
    t_writeRefusal = std::move(why);
    return FALSE;
}

std::string CapText() { return std::to_string(kMaxIniBytes >> 20) + " MiB"; }

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    t_writeRefusal.clear();
    if (!fileName || !*fileName) return Refused("no settings file is named");
    if (!section) return Refused("no section is named");
    const WriterTurn turn(fileName);
    if (!turn.Taken()) return Refused("another program kept writing it");
    // A missing file starts empty; a file that exists but cannot be read (no
    // permission, too large, not a text file) is never replaced by one
    // holding only this key. A file with a byte-order mark is written back
    // in its encoding behind the same marks, and only when every character
    // of it has its byte in the text edited here, so that no character of it
    // is lost; a NUL tail is left off. One whose marks are of more than one
    // kind is not written.
    IniFile file = ReadIniFile(fileName);
    if (file.read != IniRead::Text || !file.mixedMarks.empty())
        ReportSettingsFile(Platform::NativePath(fileName), file);
    if (file.read != IniRead::Text) {
        if (file.read == IniRead::NotText) return Refused("it is not a text file");
        if (file.read == IniRead::Oversized)
            return Refused("it is larger than the " + CapText() + " a settings file may have");
        if (Platform::FileExists(fileName)) return Refused("it cannot be read");
        file.text.clear();
    }
    if (!file.mixedMarks.empty()) return Refused("it starts with " + file.mixedMarks);
    switch (file.fidelity) {
    case Platform::TextFidelity::Exact: break;
    case Platform::TextFidelity::Lacking: return Refused("it holds a character that code page 1251 lacks");
    case Platform::TextFidelity::Cut: return Refused("it ends inside a character");
    case Platform::TextFidelity::Malformed:
        return Refused(file.encoding == IniEncoding::Utf8 ? "it is not valid UTF-8" : "it is not valid UTF-16");
    }
    const std::string& data = file.text;
    const std::string_view eol = LineEndOf(data);

    // Locate the section (first occurrence), the key within it, the section's
    // end and the end of its last line that is not blank, as byte offsets at
    // line starts.
    const size_t npos = std::string::npos;
    const size_t sectionLength = std::strlen(section), keyLength = key ? std::strlen(key) : 0;
    size_t sectionBegin = npos, sectionEnd = npos, keyBegin = npos, keyEnd = npos, lastFilledEnd = npos;
    ForEachFilledLine(data, [&](std::string_view text, size_t begin, size_t end) {
        const bool inSection = sectionBegin != npos && sectionEnd == npos;
        const LineInfo info = Classify(text);
        if (info.kind == LineKind::Section) {
            if (inSection) sectionEnd = begin;
            if (sectionBegin == npos && SameName(info.name, section, sectionLength)) {
                sectionBegin = begin;
                lastFilledEnd = end;
            }
        } else if (inSection) {
            lastFilledEnd = end;
            if (key && info.kind == LineKind::Key && keyBegin == npos && SameName(info.name, key, keyLength)) {
                keyBegin = begin;
                keyEnd = end;
            }
        }
    });
    if (sectionBegin != npos && sectionEnd == npos) sectionEnd = data.size();

    // The file becomes its bytes up to `cutFrom`, the inserted line, and its
    // bytes from `cutTo` on.
    size_t cutFrom = data.size(), cutTo = data.size();
    std::string insert;
    if (!key) {
        if (sectionBegin == npos) return TRUE;
        cutFrom = sectionBegin;
        cutTo = sectionEnd;
    } else if (!value) {
        if (keyBegin == npos) return TRUE;
        cutFrom = keyBegin;
        cutTo = keyEnd;
    } else if (keyBegin != npos) {
        cutFrom = keyBegin;
        cutTo = keyEnd;
        insert = std::string(key) + "=" + value + std::string(eol);
    } else if (sectionBegin != npos) {
        cutFrom = cutTo = lastFilledEnd;
        insert = std::string(key) + "=" + value + std::string(eol);
    } else {
        insert = "[" + std::string(section) + "]" + std::string(eol) + key + "=" + value + std::string(eol);
    }

    // A file past the readers' cap would read as missing from then on, losing
    // every setting in it: the write is refused and the file stays as it was.
    const std::string pastCap = "it would grow past the " + CapText() + " a settings file may have";
    if (insert.size() > kMaxIniBytes) return Refused(pastCap);
    std::string out;
    AppendLines(out, std::string_view(data).substr(0, cutFrom), eol);
    out += insert;
    AppendLines(out, std::string_view(data).substr(cutTo), eol);
    if (file.encoding != IniEncoding::Cp1251) out = Encoded(file, out);
    if (out.size() > kMaxIniBytes) return Refused(pastCap);
    Platform::WriteFailure failure;
    const bool written = Platform::WriteFileAtomic(fileName, out, &failure);
    // The next read looks at the file again, whether or not it was replaced.
    DropCachedIni(fileName);
    return written ? TRUE : Refused(Platform::WriteFailureReason(failure));
}

namespace Platform {

void SetProfileFileTimeStep(long long stepNs) {
    g_fileTimeStepNs.store(stepNs > 0 ? stepNs : 0, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cache.clear();
}

void SetOversizedSettingsReporter(OversizedSettingsReporter reporter) { g_oversizedReporter.store(reporter); }

void SetNotTextSettingsReporter(NotTextSettingsReporter reporter) { g_notTextReporter.store(reporter); }

void SetMixedMarksSettingsReporter(MixedMarksSettingsReporter reporter) { g_mixedMarksReporter.store(reporter); }

std::string OversizedSettingsLine(std::string_view path, unsigned long long size, unsigned long long limit) {
    return "Profile : a settings file of " + std::to_string(size) + " bytes (more than " + std::to_string(limit) +
           "), read as missing : " + std::string(path);
}

std::string NotTextSettingsLine(std::string_view path) {
    return "Profile : read as no settings: not a text file : " + std::string(path);
}

std::string MixedMarksSettingsLine(std::string_view path, std::string_view marks, std::string_view encoding) {
    return "Profile : " + std::string(marks) + ", read as " + std::string(encoding) + ", never written : " +
           std::string(path);
}

std::string LastProfileWriteRefusal() { return t_writeRefusal; }

void SetProfileClock(long long (*clock)()) {
    g_clock.store(clock, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    g_cache.clear();
}

} // namespace Platform

#include "platform/os/Profile.h"
#include "platform/os/HeldReports.h"
#include "TestFolder.h"
#include "common/SettingsForms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The readers' cap: a larger file reads as missing.
constexpr size_t kCap = 4u << 20;

// Sets the file's modification time (seconds, nanoseconds).
void SetModified(const std::string& path, const timespec& t) {
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

// Dates the files 10 s back and waits until their change times (which no
// call can set) lie more than the coarsest file time step (2 s) in the past,
// as a player's settings files do: the readers then keep their parsed copies.
void Settle(const std::vector<std::string>& paths) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    timespec latest{};
    for (const std::string& path : paths) {
        SetModified(path, {now.tv_sec - 10, now.tv_nsec});
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (st.st_ctim.tv_sec > latest.tv_sec ||
            (st.st_ctim.tv_sec == latest.tv_sec && st.st_ctim.tv_nsec > latest.tv_nsec))
            latest = st.st_ctim;
    }
    for (int i = 0; i < 400; ++i) {
        ::clock_gettime(CLOCK_REALTIME, &now);
        const long long age = (now.tv_sec - latest.tv_sec) * 1000000000LL + (now.tv_nsec - latest.tv_nsec);
        if (age > 2200000000LL) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Writes the bytes into the existing file itself (same inode), as an editor
// that saves in place does.
void WriteInPlace(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(text.size())), 0);
    std::fclose(f);
}

// What the profile functions told their reporters of settings files that
// read as missing, "oversized" (with the size and the cap) or "not text", and
// of files read whose marks are of two kinds: the marks as the reporter
// names them, ", read as " and the encoding the text was read in.
struct SettingsNote {
    std::string kind, path;
    unsigned long long size, limit;
};
std::mutex g_notesLock;
std::vector<SettingsNote> g_notes;
void NoteOversized(const char* path, unsigned long long size, unsigned long long limit) {
    const std::lock_guard<std::mutex> guard(g_notesLock);
    g_notes.push_back({"oversized", path, size, limit});
}
void NoteNotText(const char* path) {
    const std::lock_guard<std::mutex> guard(g_notesLock);
    g_notes.push_back({"not text", path, 0, kCap});
}
void NoteMixedMarks(const char* path, const char* marks, const char* encoding) {
    const std::lock_guard<std::mutex> guard(g_notesLock);
    g_notes.push_back({std::string(marks) + ", read as " + encoding, path, 0, kCap});
}

// Collects the reporters' notes in g_notes while it lives.
struct SettingsNotes {
    SettingsNotes() {
        g_notes.clear();
        Platform::SetOversizedSettingsReporter(&NoteOversized);
        Platform::SetNotTextSettingsReporter(&NoteNotText);
        Platform::SetMixedMarksSettingsReporter(&NoteMixedMarks);
    }
    ~SettingsNotes() {
        Platform::SetOversizedSettingsReporter(nullptr);
        Platform::SetNotTextSettingsReporter(nullptr);
        Platform::SetMixedMarksSettingsReporter(nullptr);
    }
    // Expects `count` notes of the kind since the last call and none of
    // another, each naming `file` (and, for an oversized one, its size);
    // clears them.
    static void Expect(size_t count, const std::string& kind, const std::string& file, unsigned long long size = 0) {
        const std::lock_guard<std::mutex> guard(g_notesLock);
        EXPECT_EQ(g_notes.size(), count) << kind;
        for (const SettingsNote& n : g_notes) {
            EXPECT_EQ(n.kind, kind);
            EXPECT_EQ(n.path, file);
            if (kind == "oversized") {
                EXPECT_EQ(n.size, size);
            }
            EXPECT_EQ(n.limit, kCap);
        }
        g_notes.clear();
    }
};

std::string Read(const char* section, const char* key, const char* def, const std::string& file, DWORD size = 260) {
    std::string buf(size, 'x');
    const DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
    EXPECT_EQ(n, std::char_traits<char>::length(buf.c_str()));
    return buf.c_str();
}

TEST(Profile, ReadsStringsAsTheProfileFunctionsDo) {
    const auto ini = (VornaTest::FreshFolder() / "engine.ini").string();
    VornaTest::WriteText(ini,
                         "; comment\r\n"
                         "[Grafic Settings]\r\n"
                         "  Width = 1024  \r\n"
                         "Name=\"quoted value\"\r\n"
                         "width=800\r\n"
                         ";Height=1\r\n"
                         "Empty=\r\n"
                         "[Other]\n"
                         "Width=5\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Grafic Settings", "Width", "d", "1024"},      // trimmed, first occurrence wins
        {"grafic settings", "WIDTH", "d", "1024"},      // names ignore case
        {"Grafic Settings", "Name", "d", "quoted value"}, // one pair of quotes stripped
        {"Grafic Settings", "Height", "d", "d"},        // commented out
        {"Grafic Settings", "Empty", "d", ""},          // present but empty
        {"Missing", "Width", "dflt", "dflt"},
        {"Other", "Width", "d", "5"},
        {"Other", "Missing", nullptr, ""},
    };
    // A file just written is read each time; a settled one from the copy
    // kept after its first read: both give the same answers.
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled file" : "fresh file");
        if (settled) Settle({ini});
        for (int pass = 0; pass < 2; ++pass)
            for (const Case& c : cases)
                EXPECT_EQ(Read(c.section, c.key, c.def, ini), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(Read("Grafic Settings", "Name", "", ini, 6), "quote"); // cut to size - 1
        EXPECT_EQ(Read("Grafic Settings", "Width", "default", ini + ".missing"), "default");
    }
}

TEST(Profile, ReadsIntegers) {
    const auto ini = (VornaTest::FreshFolder() / "a.ini").string();
    VornaTest::WriteText(ini, "[S]\nA=42\nB=-1\nC=  7abc\nD=abc\nE=\nF=0x1F\nG=+3\n");
    struct Case {
        const char* key;
        int def;
        int expected;
    } cases[] = {{"A", 0, 42}, {"B", 0, -1}, {"C", 0, 7}, {"D", 5, 0}, {"E", 9, 9}, {"F", 0, 31}, {"G", 0, 3}, {"Z", -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("S", c.key, c.def, ini.c_str())), c.expected) << c.key;
}

TEST(Profile, WritesKeepOtherLinesAndOrder) {
    const auto ini = (VornaTest::FreshFolder() / "w.ini").string();
    VornaTest::WriteText(ini, "; settings\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "Y", "20", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("A", "new", "n", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("C", "k", "v", ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("B", "z", nullptr, ini.c_str()));
    EXPECT_EQ(VornaTest::ReadText(ini), "; settings\n[A]\nx=1\nY=20\nnew=n\n\n[B]\n[C]\nk=v\n");
}

TEST(Profile, FailedWriteKeepsTheOldFile) {
    const auto dir = VornaTest::FreshFolder();
    const auto ini = (dir / "missing-folder" / "w.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", ini.c_str()));
    EXPECT_EQ(Platform::LastProfileWriteRefusal(), "No such file or directory");

    // A settings file too large to read is refused, not replaced by one key.
    const auto big = (dir / "big.ini").string();
    const std::string content = "[A]\nx=1\n" + std::string(5u << 20, ';') + "\n";
    VornaTest::WriteText(big, content);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "y", "2", big.c_str()));
    EXPECT_EQ(Platform::LastProfileWriteRefusal(), "it is larger than the 4 MiB a settings file may have");
    EXPECT_EQ(std::filesystem::file_size(big), content.size());
    // A write that succeeds leaves no reason behind.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "1", (dir / "w.ini").c_str()));
    EXPECT_EQ(Platform::LastProfileWriteRefusal(), "");
}

TEST(Profile, ListsSectionsAndKeysAsDoubleTerminatedLists) {
    const auto ini = (VornaTest::FreshFolder() / "l.ini").string();
    VornaTest::WriteText(ini, "[One]\r\na=1\r\n;b=2\r\nno equals sign\r\nc = 3\r\n[Two]\r\n");
    char buf[64];
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("One\0Two\0\0", 9));
    n = GetPrivateProfileStringA("one", nullptr, "", buf, sizeof buf, ini.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("a\0c\0\0", 5));
    // A list cut by a small buffer still ends in two terminators.
    std::memset(buf, 'x', sizeof buf);
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 5, ini.c_str());
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, 5u);
    EXPECT_EQ(buf[n - 1], '\0');
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(std::string(buf), "One");
}

TEST(Profile, WritesKeepCrLfLineEndsAndCreateMissingFiles) {
    const auto dir = VornaTest::FreshFolder();
    const auto crlf = (dir / "crlf.ini").string();
    VornaTest::WriteText(crlf, "[A]\r\nx=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", crlf.c_str()));
    EXPECT_EQ(VornaTest::ReadText(crlf), "[A]\r\nx=2\r\n");
    const auto fresh = (dir / "new.ini").string();
    EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", "Width", "800", fresh.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("grafic settings", "width", -1, fresh.c_str()), 800u);
    EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", nullptr, nullptr, fresh.c_str()));
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, fresh.c_str())), -1);
}

// Every read looks at the file again: a settings tool writing it from
// another process, in place or by renaming a new file over it, is seen by
// the next read, whatever of size and times it kept.
TEST(ProfileCopy, AFileChangedSinceItWasReadIsReadAnew) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string before = "[Grafic Settings]\nWidth=1024\n";
    struct Case {
        const char* name;
        void (*change)(const std::string& path);
        int expected;
    } cases[] = {
        {"rewritten in place, same size, later time",
         [](const std::string& p) {
             timespec t = Modified(p);
             WriteInPlace(p, "[Grafic Settings]\nWidth=2048\n");
             SetModified(p, {t.tv_sec + 1, t.tv_nsec});
         },
         2048},
        {"rewritten in place, same size, same time",
         [](const std::string& p) {
             const timespec t = Modified(p);
             WriteInPlace(p, "[Grafic Settings]\nWidth=2048\n");
             SetModified(p, t);
         },
         2048},
        {"rewritten in place, another size",
         [](const std::string& p) {
             const timespec t = Modified(p);
             WriteInPlace(p, "[Grafic Settings]\nWidth=640\n");
             SetModified(p, t);
         },
         640},
        {"replaced by a file renamed over it, same size and time",
         [](const std::string& p) {
             const std::string aside = p + ".new";
             VornaTest::WriteText(aside, "[Grafic Settings]\nWidth=2048\n");
             SetModified(aside, Modified(p));
             fs::rename(aside, p);
         },
         2048},
        {"removed", [](const std::string& p) { fs::remove(p); }, -1},
        {"written through the writer",
         [](const std::string& p) { EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", "Width", "800", p.c_str())); },
         800},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files.push_back((dir / ("engine" + std::to_string(i) + ".ini")).string());
        VornaTest::WriteText(files.back(), before);
    }
    Settle(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const Case& c = cases[i];
        const std::string& ini = files[i];
        SCOPED_TRACE(c.name);
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
        c.change(ini);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), c.expected);
        EXPECT_EQ(Read("Grafic Settings", "Width", "-1", ini), std::to_string(c.expected));
    }
}

// Files no settings file looks like: each is read, or refused as a whole
// when it passes the cap, with the answers of a small file. A refused one is
// named to the reporter with its size at each read, so the log tells why
// every setting in it took its default.
TEST(Profile, HostileFilesReadAsTheirSettingsOrAsMissing) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string head = "[Grafic Settings]\r\nWidth=800\r\n";
    auto padded = [](std::string text, size_t size, const char* line) {
        while (text.size() + std::strlen(line) <= size) text += line;
        text.append(size - text.size(), ' ');
        return text;
    };
    std::string manySections, manyKeys = "[Grafic Settings]\n";
    while (manySections.size() < kCap - 32) manySections += "[\n";
    manySections += "[Grafic Settings]\n";
    manySections += "Width=800\n";
    while (manyKeys.size() < kCap - 16) manyKeys += "k=\n";
    manyKeys += "Width=800\n";
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    std::string utf16NoMark;
    for (char c : std::string("[Grafic Settings]\r\nWidth=800\r\n")) (utf16NoMark += c) += '\0';
    const std::string nul(1, '\0');
    // Lone CR line ends to the cap with one LF at the very end: each line end
    // is found without a search for that LF from every line.
    std::string loneCr = "[Grafic Settings]\rWidth=800\r";
    while (loneCr.size() < kCap - 1) loneCr += "k\r";
    loneCr.resize(kCap - 1);
    loneCr += "\n";
    struct Case {
        const char* name;
        std::string text;
        int width;          // "Grafic Settings"/"Width", -1 when it reads as missing
        const char* listed; // the sections' list, '|' for each '\0'
        const char* note;   // the kind of note a first read gives, or null
    } cases[] = {
        {"blank lines up to the cap", padded(head, kCap, "\n"), 800, "Grafic Settings|", nullptr},
        {"blank CRLF lines up to the cap", padded(head, kCap, "\r\n"), 800, "Grafic Settings|", nullptr},
        {"blank lines one byte past the cap", padded(head, kCap + 1, "\n"), -1, "", "oversized"},
        {"a long line, 1 MiB past the cap", head + std::string((kCap + (1u << 20)) - head.size(), 'x'), -1, "",
         "oversized"},
        {"blank lines before the section", padded("", kCap - head.size(), "\n") + head, 800, "Grafic Settings|",
         nullptr},
        {"a section header on every line", manySections, 800, nullptr, nullptr},
        {"an empty key on every line", manyKeys, 800, "Grafic Settings|", nullptr},
        {"keys above the first section", "Width=1\n" + head, 800, "Grafic Settings|", nullptr},
        {"no line end at all", "[Grafic Settings] Width=800", -1, "Grafic Settings|", nullptr},
        // No text file holds a NUL byte: binary data, NUL line ends, UTF-16
        // without its byte-order mark, or one NUL among the settings.
        {"a '\\0' in the section's name", "[Grafic Settings" + nul + "x]\nWidth=800", -1, "", "not text"},
        {"NUL line ends", "[Grafic Settings]" + nul + "Width=800" + nul, -1, "", "not text"},
        {"binary bytes", binary, -1, "", "not text"},
        {"UTF-16 without its mark", utf16NoMark, -1, "", "not text"},
        {"lone CR line ends up to the cap, one LF last", loneCr, 800, "Grafic Settings|", nullptr},
        // NULs after the last byte that is not NUL are a tail, no part of the
        // text, also after a last line without its line end; a file of them
        // alone is an empty text. A NUL with text after it is inside the text.
        {"a NUL tail after a last line without its end", "[Grafic Settings]\nWidth=800" + std::string(3, '\0'), 800,
         "Grafic Settings|", nullptr},
        {"nothing but NULs", std::string(64, '\0'), -1, "", nullptr},
        {"NULs with a byte after them", "[Grafic Settings]\nWidth=800\n" + nul + nul + "x", -1, "", "not text"},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) {
        files.push_back((dir / ("h" + std::to_string(files.size()) + ".ini")).string());
        VornaTest::WriteText(files.back(), c.text);
    }
    // Each file is read fresh, then again once its copy is kept. A file that
    // reads as missing is named at its first read only: neither the next
    // key nor the read after its times changed (its bytes did not) names it
    // again.
    for (const bool settled : {false, true}) {
        if (settled) Settle(files);
        for (size_t i = 0; i < files.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + (settled ? ", settled" : ", fresh"));
            const std::string& ini = files[i];
            EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("grafic settings", "WIDTH", -1, ini.c_str())), c.width);
            SettingsNotes::Expect(c.note && !settled ? 1 : 0, c.note ? c.note : "", ini, c.text.size());
            if (!c.listed) continue;
            std::vector<char> buf(256, 'x');
            const DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 256, ini.c_str());
            std::string listed(buf.data(), got);
            for (char& ch : listed)
                if (ch == '\0') ch = '|';
            EXPECT_EQ(listed, c.listed);
            SettingsNotes::Expect(0, "", ini);
        }
    }
}

// UTF-16 text with its byte-order mark, as a Windows editor saves "Unicode".
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A settings file in UTF-16 with its byte-order mark, in either byte order,
// is read as its text: the values, a Cyrillic one in code page 1251, '?' for
// a character the code page lacks. A write keeps the file UTF-16 in its
// byte order with every other line.
TEST(Profile, Utf16FilesWithAByteOrderMarkReadAsTheirText) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::u16string text =
        u"; \u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438\r\n"
        u"[Grafic Settings]\r\nFullScreen=0\r\nWidth=1024\r\nHeight=768\r\n"
        u"[Local Settings]\r\nName=\u0424\u043B\u043E\u0442\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string ini = (dir / (bigEndian ? "be.ini" : "le.ini")).string();
        VornaTest::WriteText(ini, Utf16(text, bigEndian));
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "FullScreen", -1, ini.c_str())), 0);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Height", -1, ini.c_str())), 768);
        EXPECT_EQ(Read("Local Settings", "Name", "", ini), "\xD4\xEB\xEE\xF2");
        std::vector<char> buf(256, 'x');
        const DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 256, ini.c_str());
        EXPECT_EQ(std::string(buf.data(), got + 1), std::string("Grafic Settings\0Local Settings\0", 32));

        ASSERT_TRUE(WritePrivateProfileStringA("Grafic Settings", "Height", "720", ini.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA("Sound Settings", "MusicVolume", "80", ini.c_str()));
        EXPECT_EQ(VornaTest::ReadText(ini),
                  Utf16(u"; \u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438\r\n"
                        u"[Grafic Settings]\r\nFullScreen=0\r\nWidth=1024\r\nHeight=720\r\n"
                        u"[Local Settings]\r\nName=\u0424\u043B\u043E\u0442\r\n"
                        u"[Sound Settings]\r\nMusicVolume=80\r\n",
                        bigEndian));
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Height", -1, ini.c_str())), 720);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Sound Settings", "MusicVolume", -1, ini.c_str())), 80);
    }
    // A NUL character inside the text is no more text in UTF-16 than a NUL
    // byte elsewhere.
    const std::string nul = (dir / "nul.ini").string();
    VornaTest::WriteText(nul, Utf16(std::u16string(u"[Grafic Settings]\r\n") + u'\0' + u"Width=800\r\n", false));
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, nul.c_str())), -1);
    SettingsNotes::Expect(1, "not text", nul);
    EXPECT_FALSE(WritePrivateProfileStringA("Grafic Settings", "Width", "640", nul.c_str()));
    EXPECT_EQ(Platform::LastProfileWriteRefusal(), "it is not a text file");
    SettingsNotes::Expect(1, "not text", nul);
    SettingsNotes::Expect(0, "", "");
}

// A file with a mark whose text does not come whole into the code page
// reads its values as far as they do, '?' standing for each character the
// code page lacks and for each sequence that is no character. It is not
// written, so that nothing of it is lost; the refusal names what is wrong
// with it (the worst, when there are several), and the file stays as it was.
TEST(Profile, AFileWhoseTextDoesNotComeWholeIsNotWrittenAndTheRefusalSaysWhy) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string lacks = "it holds a character that code page 1251 lacks";
    const std::string notUtf8 = "it is not valid UTF-8", notUtf16 = "it is not valid UTF-16";
    const std::string endsInside = "it ends inside a character";
    // The value of "Name", last in the file, after "Width=1".
    auto utf8 = [](std::string name) { return "\xEF\xBB\xBF[Local Settings]\nWidth=1\nName=" + name; };
    auto utf16 = [](std::u16string name, bool bigEndian) {
        return Utf16(u"[Local Settings]\r\nWidth=1\r\nName=" + name, bigEndian);
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* value;
        std::string reason;
    } cases[] = {
        {"UTF-16 LE, characters the code page lacks", utf16(u"\u8266\u968A\r\n", false), "??", lacks},
        {"UTF-16 BE, characters the code page lacks", utf16(u"\u8266\u968A\r\n", true), "??", lacks},
        {"UTF-8, characters the code page lacks", utf8("\xE8\x89\xA6\xE9\x9A\x8A\xD0\xA4\n"), "??\xD4", lacks},
        {"UTF-8, a sequence cut short", utf8("a\xD0\n"), "a?", notUtf8},
        {"UTF-8, an overlong form", utf8("a\xC0\xAF\n"), "a?", notUtf8},
        {"UTF-8, an encoded surrogate", utf8("a\xED\xA0\x80\n"), "a?", notUtf8},
        {"UTF-8, FF FE inside", utf8("a\xFF\xFE\n"), "a??", notUtf8},
        {"UTF-8, a character the code page lacks and bytes no UTF-8 holds", utf8("\xE8\x89\xA6\xFF\n"), "??", notUtf8},
        {"UTF-8, cut inside its last character", utf8("a\xE2\x82"), "a?", endsInside},
        {"UTF-8, cut inside its last character before a NUL tail", utf8("a\xD0") + std::string(3, '\0'), "a?",
         endsInside},
        {"UTF-8, a character the code page lacks, then cut", utf8("\xE8\x89\xA6\xD0"), "??", endsInside},
        {"UTF-8, cut where no character begins so", utf8("a\xE0\x80"), "a?", notUtf8},
        {"UTF-16 LE of an odd length", utf16(u"ab", false) + "c", "ab?", endsInside},
        {"UTF-16 BE of an odd length", utf16(u"ab", true) + "c", "ab?", endsInside},
        {"UTF-16 LE cut inside a surrogate pair", utf16(u"a\xD83D", false), "a?", endsInside},
        {"UTF-16 LE, an unpaired surrogate", utf16(u"a\xDE00" u"b\r\n", false), "a?b", notUtf16},
        {"UTF-16 BE, an unpaired surrogate, then cut", utf16(u"a\xDE00" u"b", true) + "c", "a?b?", notUtf16},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = (dir / ("t" + std::to_string(n++) + ".ini")).string();
        VornaTest::WriteText(ini, c.bytes);
        EXPECT_EQ(Read("Local Settings", "Name", "", ini), c.value);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Local Settings", "Width", -1, ini.c_str())), 1);
        EXPECT_FALSE(WritePrivateProfileStringA("Local Settings", "Width", "2", ini.c_str()));
        EXPECT_EQ(Platform::LastProfileWriteRefusal(), c.reason);
        EXPECT_TRUE(VornaTest::ReadText(ini) == c.bytes) << "the file changed";
        SettingsNotes::Expect(0, "", ini);
    }
}

// A file whose byte-order marks are of more than one kind (UTF-8, UTF-16
// LE, UTF-16 BE), in any order and number, reads as its text: "[Grafic
// Settings]" on the first line is a header behind the marks. The text is
// UTF-8, or UTF-16 in the byte order of the UTF-16 mark nearest it when it
// is that. The file is named once per read, with its marks in the order
// they stand and the encoding it was read in, and once by a write, which it
// refuses with the reason naming the marks so; the file stays as it was. (A
// UTF-16 mark before a UTF-8 one was read as UTF-16 throughout: no
// settings, nothing named, and a write refused for characters the code
// page lacks. A third run of marks, or UTF-16 marks of both orders, stood
// in the first line: its section lost, or the whole file read as nothing.)
TEST(Profile, ByteOrderMarksOfTwoKindsAreReadNamedAndNotWritten) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string text = "[Grafic Settings]\nWidth=1024\n[Local Settings]\nName=\xD4\xEB\xEE\xF2\n";
    auto encoded = [&](VornaTest::SettingsEncoding encoding) {
        return VornaTest::SettingsBytes({"", encoding, 0, "\r\n", 0, false}, text);
    };
    const std::string utf8Mark = "\xEF\xBB\xBF", le = "\xFF\xFE", be = "\xFE\xFF";
    const std::string utf8First = "a UTF-8 byte-order mark followed by a UTF-16 one";
    const std::string utf16First = "a UTF-16 byte-order mark followed by a UTF-8 one";
    const struct {
        const char* name;
        std::string bytes;
        std::string marks;
        const char* encoding;
    } cases[] = {
        {"UTF-8 text", utf8Mark + le + encoded(VornaTest::SettingsEncoding::Utf8), utf8First, "UTF-8"},
        {"UTF-8 text behind runs of marks", utf8Mark + utf8Mark + be + be + encoded(VornaTest::SettingsEncoding::Utf8),
         utf8First, "UTF-8"},
        {"UTF-16 LE text", utf8Mark + le + encoded(VornaTest::SettingsEncoding::Utf16LE), utf8First, "UTF-16 LE"},
        {"UTF-16 BE text with a NUL tail",
         utf8Mark + be + encoded(VornaTest::SettingsEncoding::Utf16BE) + std::string(3, '\0'), utf8First,
         "UTF-16 BE"},
        {"UTF-16 LE mark first, UTF-8 text", le + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf8), utf16First,
         "UTF-8"},
        {"UTF-16 BE mark first, UTF-8 text behind runs of marks",
         be + be + utf8Mark + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf8), utf16First, "UTF-8"},
        {"UTF-16 LE mark first, UTF-16 LE text", le + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf16LE),
         utf16First, "UTF-16 LE"},
        {"UTF-16 BE mark first, UTF-16 BE text with a NUL tail",
         be + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf16BE) + std::string(3, '\0'), utf16First,
         "UTF-16 BE"},
        // Three kinds, and a kind that comes back: every run is marks.
        {"UTF-8, UTF-16 LE, UTF-8 marks, UTF-8 text",
         utf8Mark + le + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf8),
         "a UTF-8 byte-order mark followed by a UTF-16 one and a UTF-8 one", "UTF-8"},
        {"UTF-16 LE, UTF-8, UTF-16 LE marks, UTF-16 LE text",
         le + utf8Mark + le + encoded(VornaTest::SettingsEncoding::Utf16LE),
         "a UTF-16 byte-order mark followed by a UTF-8 one and a UTF-16 one", "UTF-16 LE"},
        {"UTF-16 LE then BE marks, UTF-16 BE text", le + be + encoded(VornaTest::SettingsEncoding::Utf16BE),
         "a UTF-16 LE byte-order mark followed by a UTF-16 BE one", "UTF-16 BE"},
        {"UTF-16 LE, UTF-16 BE, UTF-8 marks, UTF-8 text",
         le + be + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf8),
         "a UTF-16 LE byte-order mark followed by a UTF-16 BE one and a UTF-8 one", "UTF-8"},
        {"UTF-16 BE, UTF-16 LE, UTF-8 marks, UTF-16 LE text",
         be + le + utf8Mark + encoded(VornaTest::SettingsEncoding::Utf16LE),
         "a UTF-16 BE byte-order mark followed by a UTF-16 LE one and a UTF-8 one", "UTF-16 LE"},
        {"UTF-8, UTF-16 BE, UTF-16 LE marks, UTF-16 LE text",
         utf8Mark + be + be + le + encoded(VornaTest::SettingsEncoding::Utf16LE),
         "a UTF-8 byte-order mark followed by a UTF-16 BE one and a UTF-16 LE one", "UTF-16 LE"},
        {"six runs of marks, UTF-8 text",
         utf8Mark + le + utf8Mark + be + utf8Mark + utf8Mark + le + encoded(VornaTest::SettingsEncoding::Utf8),
         "a UTF-8 byte-order mark followed by a UTF-16 LE one, a UTF-8 one and 3 more", "UTF-8"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = (dir / ("m" + std::to_string(n++) + ".ini")).string();
        const std::string note = c.marks + ", read as " + c.encoding;
        VornaTest::WriteText(ini, c.bytes);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
        SettingsNotes::Expect(1, note, ini);
        EXPECT_EQ(Read("Local Settings", "Name", "", ini), "\xD4\xEB\xEE\xF2");
        std::vector<char> buf(256, 'x');
        const DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 256, ini.c_str());
        EXPECT_EQ(std::string(buf.data(), got + 1), std::string("Grafic Settings\0Local Settings\0", 32));
        SettingsNotes::Expect(0, "", ini);

        EXPECT_FALSE(WritePrivateProfileStringA("Grafic Settings", "Width", "800", ini.c_str()));
        EXPECT_EQ(Platform::LastProfileWriteRefusal(), "it starts with " + c.marks);
        EXPECT_TRUE(VornaTest::ReadText(ini) == c.bytes) << "the file changed";
        SettingsNotes::Expect(1, note, ini);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
        SettingsNotes::Expect(0, "", ini);
    }
}

// A report made while no reporter of its kind is set (a program reads the
// settings that say where its log lies before it opens the log) goes to the
// error stream at once and is held: once the reporters are set, the held
// reports reach them in the order they were made, each once. A file read
// again from its kept copy is not named again. (Such a report went nowhere:
// the log never named the file.)
TEST(Profile, AReportMadeBeforeAnyReporterIsSetReachesItOnceItIs) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string notText = (dir / "folders.ini").string(), marks = (dir / "local.ini").string();
    VornaTest::WriteText(notText, std::string("[User Data]\nUseLocalDirectory=1\n\0\nScreens=x\n", 44));
    VornaTest::WriteText(marks, "\xFF\xFE\xEF\xBB\xBF\xFF\xFE[Local Settings]\nLanguage=English\n");
    const std::string mixed = "a UTF-16 byte-order mark followed by a UTF-8 one and a UTF-16 one";
    // What earlier tests of this process left held, with no reporter to take it.
    Platform::ReplayHeldReports();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("User Data", "UseLocalDirectory", 0, notText.c_str())), 0);
    EXPECT_EQ(Read("Local Settings", "Language", "", marks), "English");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("User Data", "UseLocalDirectory", 0, notText.c_str())), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Profile : read as no settings: not a text file : " + notText + "\n" + "Profile : " + mixed +
                  ", read as UTF-8, never written : " + marks + "\n");
    const SettingsNotes notes;
    Platform::ReplayHeldReports();
    {
        const std::lock_guard<std::mutex> guard(g_notesLock);
        ASSERT_EQ(g_notes.size(), 2u);
        EXPECT_EQ(g_notes[0].kind, "not text");
        EXPECT_EQ(g_notes[0].path, notText);
        EXPECT_EQ(g_notes[1].kind, mixed + ", read as UTF-8");
        EXPECT_EQ(g_notes[1].path, marks);
        g_notes.clear();
    }
    Platform::ReplayHeldReports();
    SettingsNotes::Expect(0, "", "");
}

// Every run of three and four marks of more than one kind, with text of
// each encoding its marks allow (UTF-8, or the UTF-16 of the UTF-16 mark
// nearest it), reads its first section and its Cyrillic value; the file is
// named once, and a write is refused with the marks the note named. (16 of
// the 24 triples, and 66 of the 78 runs of four, read without their first
// section or as nothing, most of them with no line.)
TEST(Profile, EveryRunOfMarksOfMoreThanOneKindIsReadAsMarks) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string text = "[Grafic Settings]\nWidth=1024\n[Local Settings]\nName=\xD4\xEB\xEE\xF2\n";
    const struct {
        const char* name;
        std::string bytes;
        VornaTest::SettingsEncoding encoding;
    } kinds[] = {{"UTF-8", "\xEF\xBB\xBF", VornaTest::SettingsEncoding::Utf8},
                 {"UTF-16 LE", "\xFF\xFE", VornaTest::SettingsEncoding::Utf16LE},
                 {"UTF-16 BE", "\xFE\xFF", VornaTest::SettingsEncoding::Utf16BE}};
    int files = 0;
    for (const int length : {3, 4}) {
        int runs = 1;
        for (int i = 0; i < length; ++i) runs *= 3;
        for (int run = 0; run < runs; ++run) {
            std::string marks, name;
            int nearestUtf16 = -1;
            bool oneKind = true;
            for (int i = 0, r = run, first = run % 3; i < length; ++i, r /= 3) {
                marks += kinds[r % 3].bytes;
                name += std::string(i ? " " : "") + kinds[r % 3].name;
                if (r % 3 != 0) nearestUtf16 = r % 3;
                oneKind = oneKind && r % 3 == first;
            }
            if (oneKind) continue;
            for (const int textKind : {0, nearestUtf16}) {
                SCOPED_TRACE(name + " marks, " + kinds[textKind].name + " text");
                const std::string ini = (dir / ("r" + std::to_string(files++) + ".ini")).string();
                const std::string bytes =
                    marks + VornaTest::SettingsBytes({"", kinds[textKind].encoding, 0, "\r\n", 0, false}, text);
                VornaTest::WriteText(ini, bytes);
                EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
                EXPECT_EQ(Read("Local Settings", "Name", "", ini), "\xD4\xEB\xEE\xF2");
                std::string note;
                {
                    const std::lock_guard<std::mutex> guard(g_notesLock);
                    EXPECT_EQ(g_notes.size(), 1u);
                    if (g_notes.size() == 1) note = g_notes[0].kind;
                    g_notes.clear();
                }
                const std::string readAs = std::string(", read as ") + kinds[textKind].name;
                if (note.size() < readAs.size() || note.substr(note.size() - readAs.size()) != readAs) {
                    ADD_FAILURE() << "named as \"" << note << "\"";
                    continue;
                }
                EXPECT_FALSE(WritePrivateProfileStringA("Grafic Settings", "Width", "800", ini.c_str()));
                EXPECT_EQ(Platform::LastProfileWriteRefusal(),
                          "it starts with " + note.substr(0, note.size() - readAs.size()));
                EXPECT_TRUE(VornaTest::ReadText(ini) == bytes) << "the file changed";
                SettingsNotes::Expect(1, note, ini);
            }
        }
    }
}

// A settings file in any form an editor, another system or a crash leaves
// it in reads as its text: "[Grafic Settings]" on the first line is a header
// behind any byte-order mark, a lone CR ends a line, a NUL tail is no part
// of the text, a Cyrillic value comes in code page 1251. A write puts each
// key into the section that was read (no second "[Grafic Settings]") and
// leaves the file's marks, encoding and line ends as they were, without the
// NUL tail; nothing is named. A file with a NUL inside its text stays no text
// file: it reads as missing, is named, and is not written, with the reason.
TEST(Profile, EveryFormOfASettingsFileReadsAsItsTextAndIsWrittenBackInIt) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string text = "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n\n"
                             "[Local Settings]\n; \xD4\xEB\xEE\xF2\nName=\xD4\xEB\xEE\xF2\n";
    const std::string written = "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=720\nRefreshRate=75\n\n"
                                "[Local Settings]\n; \xD4\xEB\xEE\xF2\nName=\xD4\xEB\xEE\xF2\n"
                                "[Sound Settings]\nMusicVolume=80\n";
    int n = 0;
    for (const VornaTest::SettingsForm& form : VornaTest::SettingsForms()) {
        SCOPED_TRACE(form.name);
        const std::string ini = (dir / ("f" + std::to_string(n++) + ".ini")).string();
        const std::string bytes = VornaTest::SettingsBytes(form, text);
        VornaTest::WriteText(ini, bytes);
        auto width = [&] {
            return static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str()));
        };
        std::vector<char> buf(256, 'x');
        const DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 256, ini.c_str());
        const std::string sections(buf.data(), got + 1);
        if (!form.IsText()) {
            EXPECT_EQ(width(), -1);
            EXPECT_EQ(sections, std::string(1, '\0'));
            SettingsNotes::Expect(1, "not text", ini);
            EXPECT_FALSE(WritePrivateProfileStringA("Grafic Settings", "Height", "720", ini.c_str()));
            EXPECT_EQ(Platform::LastProfileWriteRefusal(), "it is not a text file");
            EXPECT_TRUE(VornaTest::ReadText(ini) == bytes) << "the file changed";
            SettingsNotes::Expect(1, "not text", ini);
            continue;
        }
        EXPECT_EQ(sections, std::string("Grafic Settings\0Local Settings\0", 32));
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "FullScreen", -1, ini.c_str())), 0);
        EXPECT_EQ(width(), 1024);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Height", -1, ini.c_str())), 768);
        EXPECT_EQ(Read("Local Settings", "Name", "", ini), "\xD4\xEB\xEE\xF2");

        EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", "Height", "720", ini.c_str()));
        EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", "RefreshRate", "75", ini.c_str()));
        EXPECT_TRUE(WritePrivateProfileStringA("Sound Settings", "MusicVolume", "80", ini.c_str()));
        EXPECT_EQ(Platform::LastProfileWriteRefusal(), "");
        const std::string after = VornaTest::ReadText(ini);
        EXPECT_TRUE(after == VornaTest::SettingsBytes(form, written, false))
            << "written as:\n" << after << "\nnot as:\n" << VornaTest::SettingsBytes(form, written, false);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Height", -1, ini.c_str())), 720);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Sound Settings", "MusicVolume", -1, ini.c_str())), 80);
        SettingsNotes::Expect(0, "", ini);
    }
}

// A write that would make the file larger than the readers take is refused
// (FALSE) and leaves the file as it was, so no setting in it is lost; so is
// a write into a file already past the cap, which is named with its size.
TEST(Profile, AWritePastTheCapIsRefusedAndKeepsTheFile) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const std::string huge(kCap, '7');
    auto sized = [](size_t size) {
        std::string text = "[Grafic Settings]\nWidth=800\n";
        text.append(size - text.size(), '\n');
        return text;
    };
    struct Case {
        const char* name;
        std::string text; // "" for no file
        const char* section;
        const char* key;
        const char* value;
        bool written;
        int width; // read afterwards
    } cases[] = {
        {"a longer value ending at the cap", sized(kCap - 1), "Grafic Settings", "Width", "1024", true, 1024},
        {"a longer value one byte past it", sized(kCap), "Grafic Settings", "Width", "1024", false, 800},
        {"a new section past it", sized(kCap - 8), "Sound Settings", "MusicVolume", "100", false, 800},
        {"a removed key in a file at the cap", sized(kCap), "Grafic Settings", "Width", nullptr, true, -1},
        {"a value as large as the cap in a new file", "", "Grafic Settings", "Width", huge.c_str(), false, -1},
        {"a file already past the cap", sized(kCap + 1), "Grafic Settings", "Width", "1024", false, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = (dir / ("w" + std::to_string(n++) + ".ini")).string();
        if (!c.text.empty()) VornaTest::WriteText(ini, c.text);
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, ini.c_str()) != FALSE, c.written);
        EXPECT_EQ(Platform::LastProfileWriteRefusal(),
                  c.written                ? ""
                  : c.text.size() > kCap ? "it is larger than the 4 MiB a settings file may have"
                                         : "it would grow past the 4 MiB a settings file may have");
        SettingsNotes::Expect(c.text.size() > kCap ? 1 : 0, "oversized", ini, c.text.size());
        if (!c.written) {
            EXPECT_EQ(fs::exists(ini), !c.text.empty());
            if (!c.text.empty()) {
                EXPECT_TRUE(VornaTest::ReadText(ini) == c.text) << "the file changed";
            }
        } else {
            EXPECT_LE(fs::file_size(ini), kCap);
        }
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), c.width);
        SettingsNotes::Expect(c.text.size() > kCap ? 1 : 0, "oversized", ini, c.text.size());
    }
}

// The sound thread reads its volumes while the main thread reads and writes
// settings: readers on several threads always find a whole file's value.
TEST(ProfileCopy, ReadersOnSeveralThreadsSeeWholeFiles) {
    const fs::path dir = VornaTest::FreshFolder();
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back((dir / ("t" + std::to_string(i) + ".ini")).string());
        VornaTest::WriteText(files.back(), "[Sound Settings]\nMusicVolume=100\n");
    }
    Settle(files);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int i = 0; i < 400 || !done; ++i) {
                const int v = static_cast<int>(
                    GetPrivateProfileIntA("Sound Settings", "MusicVolume", -1, files[(t + i) % 3].c_str()));
                if (v < 50 || v > 100) ++wrong;
                if (i > 100000) break;
            }
        });
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(WritePrivateProfileStringA("Sound Settings", "MusicVolume", std::to_string(50 + i % 51).c_str(),
                                               files[static_cast<size_t>(i % 3)].c_str()));
    done = true;
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A program's start reads its settings key by key (15 of "engine.ini" in the
// battle program), on two threads: a settings file that reads as missing is
// named once for all of them, not once a key. A file changed into another
// that still reads as missing is named again; one that reads as text is read.
TEST(ProfileCopy, AFileThatReadsAsMissingIsNamedOncePerReadNotOnceAKey) {
    const SettingsNotes notes;
    const fs::path dir = VornaTest::FreshFolder();
    const char* const keys[] = {"FullScreen", "Width", "Height", "RefreshRate", "MultisapleType",
                                "VSync", "Anisotropy", "ReflRefrTexture", "ShadersLevel", "WaterType",
                                "MusicVolume", "EffectsVolume", "BattleDebug", "ArtilleryDebug", "MovementDebug"};
    std::string oversized = "[Grafic Settings]\nWidth=800\n";
    oversized.append(kCap + 1 - oversized.size(), '\n');
    // NULs inside the text: NULs only at its end would be a NUL tail.
    const std::string binary = "[Grafic Settings]\n" + std::string(64, '\0') + "Width=800\n";
    struct Case {
        const char* kind;
        std::string first, second; // two files that both read as missing
    } cases[] = {
        {"oversized", oversized, oversized + "\n"},
        {"not text", binary, binary + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string ini = (dir / (std::string(c.kind) + ".ini")).string();
        for (const std::string* text : {&c.first, &c.second}) {
            VornaTest::WriteText(ini, *text);
            std::atomic<int> found{0};
            std::vector<std::thread> readers;
            for (int t = 0; t < 2; ++t)
                readers.emplace_back([&] {
                    for (int pass = 0; pass < 3; ++pass)
                        for (const char* key : keys)
                            if (static_cast<int>(GetPrivateProfileIntA("Grafic Settings", key, -1, ini.c_str())) != -1)
                                ++found;
                });
            for (std::thread& r : readers) r.join();
            EXPECT_EQ(found.load(), 0);
            SettingsNotes::Expect(1, c.kind, ini, text->size());
        }
        VornaTest::WriteText(ini, "[Grafic Settings]\nWidth=800\n");
        for (const char* key : keys) GetPrivateProfileIntA("Grafic Settings", key, -1, ini.c_str());
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 800);
        SettingsNotes::Expect(0, "", ini);
    }
}

// Times as a file system that keeps them in steps of `stepNs` would give
// them, for the length of a test.
struct CoarseFileTimes {
    explicit CoarseFileTimes(long long stepNs) { Platform::SetProfileFileTimeStep(stepNs); }
    ~CoarseFileTimes() { Platform::SetProfileFileTimeStep(0); }
};

// On a file system that keeps whole seconds (or FAT's two), a file rewritten
// in place with its size within the time stamp of a read keeps every time
// the reader looks at: the next read still sees the new value.
TEST(ProfileCopy, ASameSizeChangeWithinACoarseTimeStampIsSeen) {
    const fs::path dir = VornaTest::FreshFolder();
    for (const long long step : {1'000'000'000LL, 2'000'000'000LL}) {
        SCOPED_TRACE("time step " + std::to_string(step / 1'000'000) + " ms");
        const CoarseFileTimes coarse(step);
        // Starts a little into a time stamp, so that the write, the reads and
        // the change below share it.
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            const long long into = ((now.tv_sec * 1'000'000'000LL) + now.tv_nsec) % step;
            if (into >= 100'000'000 && into < 300'000'000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string ini = (dir / ("coarse" + std::to_string(step / 1'000'000) + ".ini")).string();
        VornaTest::WriteText(ini, "[Grafic Settings]\nWidth=1024\n");
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
        WriteInPlace(ini, "[Grafic Settings]\nWidth=2048\n");
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 2048);
        WriteInPlace(ini, "[Grafic Settings]\nWidth=4096\n");
        EXPECT_EQ(Read("Grafic Settings", "Width", "-1", ini), "4096");
    }
}

// The time of each read, as the test sets it.
std::atomic<long long> g_readTimeNs{0};
long long ReadTime() { return g_readTimeNs.load(); }

struct FixedReadTime {
    FixedReadTime() { Platform::SetProfileClock(&ReadTime); }
    ~FixedReadTime() { Platform::SetProfileClock(nullptr); }
};

// What the reader compares of a file, with its times in steps of `stepNs`.
struct CoarseStamp {
    long long modified = 0, changed = 0, size = -1;
    ino_t inode = 0;
    bool operator==(const CoarseStamp&) const = default;
};

CoarseStamp CoarseStampOf(const std::string& path, long long stepNs) {
    struct stat st{};
    CoarseStamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    const auto down = [stepNs](const timespec& t) {
        const long long ns = t.tv_sec * 1'000'000'000LL + t.tv_nsec;
        return ns - ns % stepNs;
    };
    s = {down(st.st_mtim), down(st.st_ctim), static_cast<long long>(st.st_size), st.st_ino};
    return s;
}

// FAT keeps file times in steps of two seconds: a settings file written at
// the start of a step and rewritten in place with its size anywhere within
// that step keeps every time and size the reader compares. Only the rule
// that trusts a copy no sooner than two seconds after the file's times makes
// the next read look at the bytes again, so a change made 0.2, 1.2, 1.8 or
// even 2.0 s into the step (the copy read just before it) is seen. A rule of
// one second would have trusted the copies read 1.2, 1.8 and 2.0 s into the
// step and kept the old value. The same reads made one second later show
// what it would do: the two-second rule one second later is the one-second
// rule now.
TEST(ProfileCopy, ASameSizeChangeAnywhereInATwoSecondTimeStampIsSeen) {
    constexpr long long kStep = 2'000'000'000LL;
    const fs::path dir = VornaTest::FreshFolder();
    const CoarseFileTimes coarse(kStep);
    const FixedReadTime fixed;
    const struct Case {
        long long intoStepMs;
        bool oneSecondRuleSeesIt;
    } cases[] = {{200, true}, {1200, false}, {1800, false}, {2000, false}};
    // The files' real times must all lie in one step: the rows start early
    // in a step and take a few ms; a machine so slow that they crossed into
    // the next one tries again.
    bool sameStep = false;
    for (int attempt = 0; attempt < 3 && !sameStep; ++attempt) {
        long long now = 0;
        for (int i = 0; i < 400; ++i) {
            timespec t{};
            ::clock_gettime(CLOCK_REALTIME, &t);
            now = t.tv_sec * 1'000'000'000LL + t.tv_nsec;
            if (now % kStep >= 50'000'000 && now % kStep < 800'000'000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const long long stepStart = now - now % kStep;
        sameStep = true;
        for (const Case& c : cases) {
            for (const bool oneSecondLater : {false, true}) {
                SCOPED_TRACE(std::to_string(c.intoStepMs) + " ms into the step" +
                             (oneSecondLater ? ", read one second later" : ""));
                const std::string ini = (dir / ("step" + std::to_string(c.intoStepMs) + (oneSecondLater ? "late" : "") +
                                                "-" + std::to_string(attempt) + ".ini"))
                                            .string();
                VornaTest::WriteText(ini, "[Grafic Settings]\nWidth=1024\n");
                g_readTimeNs = stepStart + c.intoStepMs * 1'000'000LL + (oneSecondLater ? kStep / 2 : 0);
                EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
                const CoarseStamp before = CoarseStampOf(ini, kStep);
                WriteInPlace(ini, "[Grafic Settings]\nWidth=2048\n");
                const CoarseStamp after = CoarseStampOf(ini, kStep);
                sameStep = sameStep && before == after && before.modified == stepStart && before.changed == stepStart;
                if (!sameStep) break;
                const int expected = !oneSecondLater || c.oneSecondRuleSeesIt ? 2048 : 1024;
                EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())),
                          expected);
            }
            if (!sameStep) break;
        }
    }
    EXPECT_TRUE(sameStep) << "the files' times never stayed within one step";
}

// The keys a file holds, "section/key=value" each.
std::vector<std::string> Keys(const std::string& ini) {
    std::vector<std::string> all;
    std::vector<char> sections(1 << 16), keys(1 << 20);
    GetPrivateProfileStringA(nullptr, nullptr, "", sections.data(), static_cast<DWORD>(sections.size()), ini.c_str());
    for (const char* s = sections.data(); *s; s += std::strlen(s) + 1) {
        GetPrivateProfileStringA(s, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), ini.c_str());
        for (const char* k = keys.data(); *k; k += std::strlen(k) + 1)
            all.push_back(std::string(s) + "/" + k + "=" + Read(s, k, "", ini));
    }
    return all;
}

// What writer `w` writes as its key `k`: the two writers share both
// sections, and each writes a section the file does not hold yet.
bool WriteKey(const std::string& ini, int w, int k) {
    const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
    return WritePrivateProfileStringA(k % 2 ? "Grafic Settings" : "Sound Settings", key.c_str(),
                                    std::to_string(k).c_str(), ini.c_str()) != FALSE;
}

// Every key the writers wrote, and the one the file started with, once each.
void ExpectEveryKey(const std::string& ini, int writers, int keysEach) {
    std::vector<std::string> expected{"Grafic Settings/Width=1024"};
    for (int w = 0; w < writers; ++w)
        for (int k = 0; k < keysEach; ++k)
            expected.push_back(std::string(k % 2 ? "Grafic Settings" : "Sound Settings") + "/W" + std::to_string(w) +
                               "K" + std::to_string(k) + "=" + std::to_string(k));
    std::vector<std::string> got = Keys(ini);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// The two settings tools saving one file at once, key by key: every key of
// both is kept, in every round.
TEST(ProfileWriters, TwoProcessesWritingDistinctKeysKeepEveryKey) {
    const fs::path dir = VornaTest::FreshFolder();
    constexpr int kKeys = 200;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string ini = (dir / ("engine" + std::to_string(round) + ".ini")).string();
        VornaTest::WriteText(ini, "[Grafic Settings]\nWidth=1024\n");
        // Both start when the pipe closes.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int w = 0; w < 2; ++w) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(start[1]);
                char c;
                while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
                }
                int failed = 0;
                for (int k = 0; k < kKeys; ++k) failed += WriteKey(ini, w, k) ? 0 : 1;
                ::_exit(failed == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
        }
        ExpectEveryKey(ini, 2, kKeys);
    }
}

// Threads of one process take turns as processes do, and a reader meanwhile
// never sees the file lose a key.
TEST(ProfileWriters, ThreadsWritingDistinctKeysKeepEveryKey) {
    const std::string ini = (VornaTest::FreshFolder() / "engine.ini").string();
    VornaTest::WriteText(ini, "[Grafic Settings]\nWidth=1024\n");
    constexpr int kWriters = 4, kKeys = 100;
    std::atomic<int> failed{0}, writing{kWriters}, shrank{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int k = 0; k < kKeys; ++k) failed += WriteKey(ini, w, k) ? 0 : 1;
            --writing;
        });
    threads.emplace_back([&] {
        std::vector<char> keys(1 << 16);
        size_t seen = 0;
        while (writing > 0) {
            size_t count = 0;
            for (const char* section : {"Grafic Settings", "Sound Settings"}) {
                GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                         ini.c_str());
                for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) ++count;
            }
            if (count < seen) ++shrank;
            seen = count;
        }
    });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(shrank.load(), 0);
    ExpectEveryKey(ini, kWriters, kKeys);
}

// Another writer holding the file's turn: readers go on at once; a writer
// waits for the turn, and gives up with FALSE, leaving the file as it was,
// when the holder writes nothing for seconds.
TEST(ProfileWriters, AWriterWaitsForTheTurnAndGivesUpOnAStuckHolder) {
    const std::string ini = (VornaTest::FreshFolder() / "engine.ini").string();
    const std::string text = "[Grafic Settings]\nWidth=1024\n";
    VornaTest::WriteText(ini, text);
    auto hold = [&] {
        const int fd = ::open((ini + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return fd;
    };
    int held = hold();
    auto write = [&](const char* value) {
        return std::async(std::launch::async, [&ini, value] {
            return WritePrivateProfileStringA("Grafic Settings", "Width", value, ini.c_str()) != FALSE;
        });
    };
    std::future<bool> waiting = write("2048");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 1024);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "wrote in its turn";
    ::close(held);
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 2048);

    const std::string written = VornaTest::ReadText(ini);
    held = hold();
    EXPECT_FALSE(write("4096").get());
    ::close(held);
    EXPECT_EQ(VornaTest::ReadText(ini), written);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 2048);
}

// Whatever stands where the lock file goes, the write goes on as it would
// alone: a link is followed to a file that exists (which stays as it was)
// but never makes one, and a folder there costs no setting.
TEST(ProfileWriters, WhatStandsInTheLockFilesPlaceNeverStopsAWrite) {
    const fs::path dir = VornaTest::FreshFolder();
    const std::string elsewhere = (dir / "elsewhere.txt").string();
    VornaTest::WriteText(elsewhere, "kept");
    struct Case {
        const char* name;
        void (*place)(const fs::path& lock, const fs::path& dir);
    } cases[] = {
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
        {"a link to a file", [](const fs::path& lock, const fs::path& d) { fs::create_symlink(d / "elsewhere.txt", lock); }},
        {"a link to nothing", [](const fs::path& lock, const fs::path& d) { fs::create_symlink(d / "made.txt", lock); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = (dir / ("engine" + std::to_string(n++) + ".ini")).string();
        c.place(ini + ".lock", dir);
        EXPECT_TRUE(WritePrivateProfileStringA("Grafic Settings", "Width", "800", ini.c_str()));
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Grafic Settings", "Width", -1, ini.c_str())), 800);
    }
    EXPECT_EQ(VornaTest::ReadText(elsewhere), "kept");
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
}

} // namespace

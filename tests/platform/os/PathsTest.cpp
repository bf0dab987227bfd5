#include "platform/os/Paths.h"
#include "platform/os/FileSearch.h"
#include "TestFolder.h"
#include "common/FullDisk.h"
#include "common/NotRegularFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A per-user folder on a fresh account: none of its parents exist yet.
TEST(Paths, CreateFolderTreeMakesTheMissingParentsOwnerOnly) {
    const fs::path root = VornaTest::FreshFolder();
    const std::string deep = (root / "home" / ".local" / "share").string() + "/Vorna\\Battle\\";
    ASSERT_TRUE(Platform::CreateFolderTree(deep));
    for (const fs::path& made : {root / "home", root / "home" / ".local", root / "home/.local/share/Vorna/Battle"}) {
        struct stat st{};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // An existing folder is no failure; a file in the way is.
    EXPECT_TRUE(Platform::CreateFolderTree(deep));
    VornaTest::WriteText(root / "file", "x");
    EXPECT_FALSE(Platform::CreateFolderTree((root / "file").string()));
    EXPECT_FALSE(Platform::CreateFolderTree((root / "file" / "below").string()));
    EXPECT_FALSE(Platform::CreateFolderTree(""));
}

// Paths from data files go through NativePath whatever their length. A path
// longer than the system's limit is refused before any part of it is looked
// at or copied, and every call built on NativePath then fails, creating and
// writing nothing; paths up to the limit keep their case mending.
TEST(Paths, OverlongPathsAreRefusedAndLongOnesStillMended) {
    const fs::path root = VornaTest::FreshFolder();
    fs::create_directories(root / "Sub");
    VornaTest::WriteText(root / "Sub" / "real.txt", "found");
    const std::string base = root.string() + "/";
    // `base` + "./" repeated + `tail`, padded with "./" to exactly `length`
    // bytes (a "/" more when the padding comes out odd).
    auto padded = [&](size_t length, const std::string& tail) {
        std::string p = base;
        while (p.size() + tail.size() + 2 <= length) p += "./";
        if (p.size() + tail.size() < length) p += "/";
        return p + tail;
    };
    std::string manyParts = base;
    for (int i = 0; i < 100000; ++i) manyParts += "a/";
    manyParts += "harbour.hrbmapxml";
    const std::string longName = base + std::string(Platform::kMaxPathBytes + 1 - base.size(), 'b');

    struct Case {
        const char* name;
        std::string path;
        bool refused;
        const char* mendedEnd; // how the mended path ends, when taken
    };
    const Case cases[] = {
        {"100,000 parts of 'a/' (200 KB)", manyParts, true, nullptr},
        {"one name one byte over the limit", longName, true, nullptr},
        {"backslashes one byte over the limit", padded(Platform::kMaxPathBytes + 1, "Sub\\real.txt"), true, nullptr},
        {"many parts at the limit, another case", padded(Platform::kMaxPathBytes, "SUB/Real.TXT"), false,
         "/Sub/real.txt"},
        {"many parts below the limit, another case", padded(4000, "sub\\REAL.txt"), false, "/Sub/real.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string native = Platform::NativePath(c.path);
        if (!c.refused) {
            ASSERT_LE(c.path.size(), Platform::kMaxPathBytes);
            ASSERT_GE(native.size(), std::strlen(c.mendedEnd));
            EXPECT_EQ(native.substr(native.size() - std::strlen(c.mendedEnd)), c.mendedEnd);
            // Below the system's limit the mended path opens.
            if (native.size() < Platform::kMaxPathBytes) {
                std::string text;
                EXPECT_TRUE(Platform::ReadFile(c.path, text));
                EXPECT_EQ(text, "found");
                EXPECT_TRUE(Platform::FileExists(c.path));
            }
            continue;
        }
        EXPECT_GT(c.path.size(), Platform::kMaxPathBytes);
        EXPECT_EQ(native, "");
        EXPECT_EQ(Platform::OpenFile(c.path, "rb"), nullptr);
        EXPECT_FALSE(Platform::FileExists(c.path));
        EXPECT_FALSE(Platform::DirectoryExists(c.path));
        std::string text = "old";
        EXPECT_FALSE(Platform::ReadFile(c.path, text));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(Platform::WriteFileAtomic(c.path, "new"));
        EXPECT_FALSE(Platform::CreateFolderTree(c.path));
        EXPECT_FALSE(CreateDirectoryA(c.path.c_str(), nullptr));
        // A search in a folder too long to look up finds nothing, not the
        // entries of the current folder.
        WIN32_FIND_DATAA data{};
        EXPECT_EQ(FindFirstFileA((c.path + "/*").c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    // Nothing was made beside the one file of the test.
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root))
        entries.push_back(e.path().lexically_relative(root).string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Sub", "Sub/real.txt"}));
}

struct Refusal {
    std::string path;
    std::string what;
};
std::vector<Refusal> g_refusals;
void NoteRefusal(const char* path, const char* what) { g_refusals.push_back({path, what}); }

// A FIFO, a device, a folder or a socket where a data file is expected, put
// there directly or behind a link: every way of opening a file for reading
// refuses it at once, with errno EINVAL and one note to the reporter naming
// the path as given, and reads nothing. A regular file, also behind a link
// and under another case, still reads. Each read runs in a child, so one
// that blocks fails the test instead of stalling it.
TEST(Paths, OnlyRegularFilesAreReadAndTheRestIsRefusedWithoutWaiting) {
    const fs::path root = VornaTest::FreshFolder();
    VornaTest::WriteText(root / "Real.txt", "found");
    fs::create_symlink(root / "Real.txt", root / "link_to_real.txt");
    VornaTest::PutNotRegular(root / "fifo", VornaTest::NotRegular::Fifo);
    fs::create_symlink(root / "fifo", root / "link_to_fifo");
    VornaTest::PutNotRegular(root / "device", VornaTest::NotRegular::Device);
    VornaTest::PutNotRegular(root / "folder", VornaTest::NotRegular::Folder);
    // A socket's path must be short: it is made in a folder of its own under
    // /tmp and linked into the test's folder.
    char socketFolder[] = "/tmp/vorna_socket_XXXXXX";
    ASSERT_NE(::mkdtemp(socketFolder), nullptr);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketFile = std::string(socketFolder) + "/socket";
    std::strcpy(address.sun_path, socketFile.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const std::string socketPath = (root / "socket").string();
    fs::create_symlink(socketFile, socketPath);

    struct Case {
        const char* name;
        std::string path;
        const char* what; // null: a regular file, read
    };
    const Case cases[] = {
        {"FIFO", (root / "fifo").string(), "a FIFO"},
        {"link to a FIFO", (root / "link_to_fifo").string(), "a FIFO"},
        {"FIFO by another case and separator", root.string() + "\\FIFO", "a FIFO"},
        {"link to /dev/zero", (root / "device").string(), "a character device"},
        {"folder", (root / "folder").string(), "a folder"},
        {"link to a socket", socketPath, "a socket"},
        {"regular file", (root / "Real.txt").string(), nullptr},
        {"link to a regular file", (root / "link_to_real.txt").string(), nullptr},
        {"regular file by another case", (root / "REAL.TXT").string(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child reports by bits: 1 an open gave a stream, 2 errno was not
        // EINVAL, 4 a whole-file read succeeded or kept text, 8 the notes
        // were not one per call with the path and its kind; 16 a regular
        // file did not read.
        const int code = VornaTest::RunInChild([&] {
            Platform::SetRefusedFileReporter(NoteRefusal);
            int bits = 0;
            if (!c.what) {
                std::string text;
                FILE* f = Platform::OpenFile(c.path, "rb");
                if (!f || !Platform::ReadFile(c.path, text) || text != "found" || !g_refusals.empty()) bits |= 16;
                if (f) std::fclose(f);
                return bits;
            }
            for (const char* mode : {"rb", "r", "rt"}) {
                errno = 0;
                if (FILE* f = Platform::OpenFile(c.path, mode)) {
                    std::fclose(f);
                    bits |= 1;
                }
                if (errno != EINVAL) bits |= 2;
            }
            std::string text = "old";
            if (Platform::ReadFile(c.path, text) || !text.empty()) bits |= 4;
            text = "old";
            if (Platform::ReadTextFile(c.path, text) || !text.empty()) bits |= 4;
            if (g_refusals.size() != 5) bits |= 8;
            for (const Refusal& r : g_refusals)
                if (r.path != c.path || r.what != c.what) bits |= 8;
            return bits;
        });
        EXPECT_EQ(code, 0);
    }
    ::close(listener);
    fs::remove_all(socketFolder);
}

// A save is written to a new file that is renamed over the old name: a FIFO
// or a link there is replaced by a regular file holding the save (what a
// link pointed at is untouched), and nothing waits for a reader. A folder
// of that name cannot be replaced: the write fails and leaves it.
TEST(Paths, AnAtomicWriteReplacesAFifoOrALinkByANewFile) {
    const fs::path root = VornaTest::FreshFolder();
    VornaTest::WriteText(root / "elsewhere" / "kept.txt", "kept");
    fs::create_symlink(root / "elsewhere" / "kept.txt", root / "link.sav");
    fs::create_symlink(root / "nowhere" / "missing.txt", root / "dangling.sav");
    VornaTest::PutNotRegular(root / "fifo.sav", VornaTest::NotRegular::Fifo);
    VornaTest::PutNotRegular(root / "device.sav", VornaTest::NotRegular::Device);
    VornaTest::PutNotRegular(root / "folder.sav", VornaTest::NotRegular::Folder);
    for (const char* name : {"link.sav", "dangling.sav", "fifo.sav", "device.sav", "folder.sav"}) {
        SCOPED_TRACE(name);
        const std::string path = (root / name).string();
        const int code = VornaTest::RunInChild([&] { return Platform::WriteFileAtomic(path, "saved") ? 0 : 1; });
        if (std::string(name) == "folder.sav") {
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(root / name)));
            continue;
        }
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / name)));
        EXPECT_EQ(VornaTest::ReadText(root / name), "saved");
    }
    EXPECT_EQ(VornaTest::ReadText(root / "elsewhere" / "kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    // No temporary file is left beside the saves.
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A failed atomic write says where it failed and the system's reason: the
// temporary file not made, its bytes not written (a file-size limit in a
// child, as a full disk refuses them after the open worked), or the new file
// not renamed over the target (a folder there). The old file stays whole and
// no temporary file is left.
TEST(Paths, AFailedAtomicWriteSaysWhereAndWhyAndKeepsTheOldFile) {
    const fs::path root = VornaTest::FreshFolder();
    VornaTest::WriteText(root / "slot.sav", "old save");
    fs::create_directories(root / "folder.sav" / "inside");
    using Step = Platform::WriteFailure::Step;
    struct Case {
        const char* name;
        fs::path path;
        rlim_t sizeLimit; // 0: none
        Step step;
        int error;
    } cases[] = {
        {"past the file-size limit", root / "slot.sav", 100, Step::Write, EFBIG},
        {"in a folder that is not there", root / "missing" / "slot.sav", 0, Step::Open, ENOENT},
        {"over a folder", root / "folder.sav", 0, Step::Rename, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path.string();
        const int code = VornaTest::RunInChild([&] {
            if (c.sizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.sizeLimit, c.sizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
            }
            Platform::WriteFailure failure;
            failure.error = -1;
            if (Platform::WriteFileAtomic(path, std::string(1000, 's'), &failure)) return 1;
            if (failure.step != c.step) return 2;
            return failure.error == c.error ? 0 : 3;
        });
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(Platform::WriteFailureReason({Step::Write, ENOSPC}), "No space left on device");
    EXPECT_EQ(Platform::WriteFailureReason({Step::Write, EFBIG}), "File too large");
    EXPECT_EQ(Platform::WriteFailureReason({Step::Open, 0}), "the path cannot be named");
    EXPECT_EQ(VornaTest::ReadText(root / "slot.sav"), "old save");
    EXPECT_TRUE(fs::is_directory(root / "folder.sav" / "inside"));
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // A write that worked leaves no failure behind.
    Platform::WriteFailure failure{Step::Write, EFBIG};
    EXPECT_TRUE(Platform::WriteFileAtomic((root / "slot.sav").string(), "new save", &failure));
    EXPECT_EQ(failure.step, Step::None);
    EXPECT_EQ(failure.error, 0);
}

// A full disk, where the system allows a small tmpfs to be mounted, and the
// tests' stand-in for one fail an atomic write alike: at its write step with
// ENOSPC, the old file whole and no temporary file left. The reason reads in
// a sentence as the system words it, its first letter small.
TEST(Paths, AFullDiskAndItsStandInFailAWriteAlikeAndTheReasonReadsInASentence) {
    using Step = Platform::WriteFailure::Step;
    const fs::path root = VornaTest::FreshFolder();
    const auto failsAsAFullDisk = [](const fs::path& folder) {
        const std::string path = (folder / "slot.sav").string();
        Platform::WriteFailure failure;
        EXPECT_FALSE(Platform::WriteFileAtomic(path, std::string(64 * 1024, 's'), &failure));
        EXPECT_EQ(failure.step, Step::Write);
        EXPECT_EQ(failure.error, ENOSPC);
        EXPECT_EQ(VornaTest::ReadText(folder / "slot.sav"), "old save");
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    };
    {
        SCOPED_TRACE("the stand-in");
        VornaTest::WriteText(root / "slot.sav", "old save");
        Platform::FailFileWritesForTests(ENOSPC);
        failsAsAFullDisk(root);
        Platform::FailFileWritesForTests(0);
        EXPECT_TRUE(Platform::WriteFileAtomic((root / "other.sav").string(), "written"));
    }
    {
        SCOPED_TRACE("a full tmpfs");
        fs::create_directories(root / "disk");
        VornaTest::FullTmpfs disk(root / "disk");
        if (disk.Mounted()) {
            VornaTest::WriteText(root / "disk" / "slot.sav", "old save");
            ASSERT_TRUE(disk.Fill());
            failsAsAFullDisk(root / "disk");
        }
    }
    const struct {
        int error;
        const char* reason;
    } reasons[] = {
        {ENOSPC, "no space left on device"},
        {EDQUOT, "disk quota exceeded"},
        {EROFS, "read-only file system"},
        {EACCES, "permission denied"},
        {EIO, "input/output error"},
        {0, ""}, // no reason the system gave
    };
    for (const auto& r : reasons)
        EXPECT_EQ(Platform::WriteFailureReasonInSentence({Step::Write, r.error}), r.reason) << r.error;
}

// The executable's name is given whole when it fits; a buffer too short
// gets the name cut to it, terminator included, and the buffer's own size
// as the result, by which a caller tells the cut name from a whole one.
TEST(Paths, TheModuleFileNameIsWholeOrCutToTheBufferWithItsSize) {
    const std::string folder = Platform::ProgramFolder();
    ASSERT_EQ(folder.back(), '/');
    std::vector<char> name(Platform::kMaxPathBytes + 1, 'x');
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    ASSERT_GT(length, folder.size());
    const std::string whole(name.data());
    EXPECT_EQ(whole.size(), length);
    EXPECT_EQ(whole.substr(0, folder.size()), folder);
    std::vector<char> exact(length + 1, 'x');
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact.data(), length + 1), length);
    EXPECT_EQ(std::string(exact.data()), whole);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // Room for all but the terminator, for half of it, for the terminator alone.
    for (const DWORD size : {length, length / 2, DWORD{1}}) {
        SCOPED_TRACE(size);
        std::vector<char> small(size + 8, 'x');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetModuleFileNameA(nullptr, small.data(), size), size);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::string(small.data()), whole.substr(0, size - 1));
        EXPECT_EQ(small[size], 'x'); // nothing written past the buffer
    }
    // No buffer at all: nothing, and the reason.
    char none = 'x';
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameA(nullptr, &none, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(none, 'x');
}

// The per-user data folder, from $XDG_DATA_HOME or else $HOME, is checked
// with its trailing separator against the limit, and only for a program
// that uses it; the line names the variable the folder came from. The
// program folder of this test is short, so the data folder alone decides.
TEST(Paths, AUserDataFolderPastTheLimitIsReportedWithItsLine) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    const std::string at = "/" + std::string(Platform::kMaxPathBytes - 2, 'u'); // 4,096 with its '/'
    const std::string homeAt = "/" + std::string(Platform::kMaxPathBytes - 15, 'h'); // + "/.local/share/"
    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        Platform::FolderTooLong expected;
        const char* variable; // named in the line
    };
    const Case cases[] = {
        {"$XDG_DATA_HOME at the limit", at, home, Platform::FolderTooLong::None, ""},
        {"$XDG_DATA_HOME with a separator at the limit", at + "/", home, Platform::FolderTooLong::None, ""},
        {"$XDG_DATA_HOME one byte past it", at + "u", home, Platform::FolderTooLong::UserDataFolder, "XDG_DATA_HOME"},
        {"$XDG_DATA_HOME one byte past it, $HOME past it too", at + "u", homeAt + "h",
         Platform::FolderTooLong::UserDataFolder, "XDG_DATA_HOME"},
        {"$HOME's data folder at the limit", std::nullopt, homeAt, Platform::FolderTooLong::None, ""},
        {"$HOME's data folder one byte past it", std::nullopt, homeAt + "h", Platform::FolderTooLong::UserDataFolder,
         "HOME"},
        {"$XDG_DATA_HOME empty, $HOME's data folder one byte past it", std::string(), homeAt + "h",
         Platform::FolderTooLong::UserDataFolder, "HOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
        if (c.home) ::setenv("HOME", c.home->c_str(), 1); else ::unsetenv("HOME");
        EXPECT_EQ(Platform::CheckFolderLengths(true), c.expected);
        // A program that does not use the folder is not stopped by it.
        EXPECT_EQ(Platform::CheckFolderLengths(false), Platform::FolderTooLong::None);
        EXPECT_EQ(Platform::FolderTooLongLine(c.expected),
                  c.expected == Platform::FolderTooLong::None
                      ? std::string()
                      : std::string(program_invocation_short_name) + " : the user-data folder (from " + c.variable +
                            ") is longer than 4096 bytes");
    }
    if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    if (home) ::setenv("HOME", home->c_str(), 1); else ::unsetenv("HOME");
}

} // namespace

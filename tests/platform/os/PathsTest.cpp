#include "platform/os/Paths.h"
#include "platform/os/FileSearch.h"
#include "TestFolder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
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

} // namespace

// The campaign installed deep in the file system: from a program folder of
// 3,900 bytes the campaign's map loads every unit's description and model
// as from a folder near the root, and with the documents folder as deep a
// game saved on the first map loads again. Past the limit the driver ends
// at once with a line that says so.
#include "TestFolder.h"
#include "common/DeepFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFolderBytes = 3900;

struct Result {
    int exitCode = -1;
    std::string out;
};

// campaignsim run from the program folder `program` (the driver beside it).
Result RunIn(const fs::path& program, const std::string& arguments) {
    Result r;
    const std::string command = "cd '" + program.string() +
                                "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./campaignsim " + arguments +
                                " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines of a campaign log that say a file was not read.
std::string UnreadLines(const std::string& log) {
    std::string lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("not read") != std::string::npos || line.find("not found") != std::string::npos ||
            line.find("Not loading") != std::string::npos)
            lines += line.substr(0, 300) + "\n";
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST(DeepProgramFolder, TheMapLoadsEveryUnitAndASaveInADeepDocumentsFolderLoadsAgain) {
    const fs::path root = VornaTest::FreshFolder();
    const VornaTest::DeepFolderRemover remover(root / "deep");
    const fs::path program = VornaTest::DeepProgramFolder(root / "deep", kFolderBytes, "campaignsim");
    const fs::path near = VornaTest::DeepProgramFolder(root / "near", (root / "near").string().size() + 5, "campaignsim");
    ASSERT_EQ(program.string().size(), kFolderBytes);

    // Every unit with its three levels of detail, as from the near folder,
    // and no line about a file the map could not read.
    const Result nearMap = RunIn(near, "map demo_strait.map");
    ASSERT_EQ(nearMap.exitCode, 0) << nearMap.out;
    ASSERT_NE(nearMap.out.find("unit side 2 #5 \"Merlin\" ship at 180.0 190.0 column 2.1 animated yes lods 3\n"),
              std::string::npos)
        << nearMap.out;
    const Result deepMap = RunIn(program, "map demo_strait.map");
    EXPECT_EQ(deepMap.exitCode, 0);
    EXPECT_EQ(deepMap.out, nearMap.out);
    const std::string log = VornaTest::ReadText(program / "VornaLog.log");
    EXPECT_NE(log.find("CDX9KelGameMap::LoadMap() : OK"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(UnreadLines(log), "");

    // The documents folder as deep: the saves and the system save of the
    // loaded map go there, and the save loads in a fresh process.
    const fs::path documents = VornaTest::DeepFolder(root / "deep" / "documents", kFolderBytes, "home");
    const std::string home = " --data-home '" + documents.string() + "'";
    const Result first = RunIn(program, "campaign demo_campaign.xml --max-frames 40 --save-at 1:deep" + home);
    EXPECT_EQ(first.exitCode, 1) << first.out.substr(0, 4000); // the frames run out on the first map
    EXPECT_NE(first.out.find("saved deep"), std::string::npos) << first.out.substr(0, 4000);
    const fs::path saves = documents / "Wexmoor Tarnfield" / "Saves";
    EXPECT_TRUE(fs::is_regular_file(saves / "deep.wxsave"));
    EXPECT_TRUE(fs::is_regular_file(saves / "System" / "last_map.wxsave"));
    const Result loaded = RunIn(program, "campaign --load deep --max-frames 40" + home);
    EXPECT_NE(loaded.out.find("map demo_strait.map"), std::string::npos) << loaded.out.substr(0, 4000);
    EXPECT_EQ(UnreadLines(VornaTest::ReadText(program / "VornaLog.log")), "");
}

// Past the limit the system cannot name the driver's own path: the run ends
// at once with one line that says so, as it does for a "--data-home" folder
// below which the campaign's saves would pass the limit.
TEST(DeepProgramFolder, PastTheLimitTheCampaignDriverEndsAtOnceWithALineThatSaysSo) {
    const fs::path root = VornaTest::FreshFolder();
    {
        const VornaTest::FarProgramFolder program(root / "far", 4098, "game");
        ASSERT_TRUE(program.AddProgram("campaignsim"));
        const VornaTest::FarProgramFolder::Run run = program.Start("campaignsim", {"map", "demo_strait.map"});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "campaignsim : the program folder cannot be named within 4096 bytes\n");
        EXPECT_EQ(run.out, "");
    }

    const VornaTest::DeepFolderRemover remover(root / "deep");
    const fs::path home = VornaTest::DeepFolder(root / "deep", 4095, "home");
    const std::string command = "cd '" + std::string(VORNA_BIN_DIR) +
                                "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./campaignsim campaign "
                                "demo_campaign.xml --max-frames 40 --data-home '" + home.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(out, "campaignsim : the files of the --data-home folder are longer than 4096 bytes\n");
    EXPECT_TRUE(fs::is_empty(home));
}

// The battle program installed deep in the file system: from a program
// folder of 3,900 bytes, whose data files lie at paths of nearly the
// system's 4,096, the demo data loads without a warning, a battle is fought
// to the same end as from the build's folder, and a game saved into the
// program folder (where the player's files go when "folders.ini" keeps them
// beside the program) loads again to the same state. Past the limit the
// driver ends at once with a line that says so.
#include "BattlesimRun.h"
#include "TestFolder.h"
#include "common/DeepFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace BattlesimTest;

constexpr std::size_t kProgramFolderBytes = 3900;

std::string HashLine(const std::string& out) {
    const std::vector<std::string> hashes = Lines(out, "hash");
    return hashes.empty() ? std::string() : hashes.back();
}

} // namespace

TEST(DeepProgramFolder, DemoLoadsCleanlyTheBattleEndsAsInTheBuildFolderAndASaveLoadsAgain) {
    const fs::path root = VornaTest::FreshFolder();
    const VornaTest::DeepFolderRemover remover(root / "deep");
    const fs::path program = VornaTest::DeepProgramFolder(root / "deep", kProgramFolderBytes, "battlesim");
    ASSERT_EQ(program.string().size(), kProgramFolderBytes);

    // The menus with every screen, font, picture and sound, no line about a
    // file; the log is kept in the program folder.
    const SimRun frames = BattlesimIn(program, "frames --frames 60" + Out(program));
    EXPECT_EQ(frames.exitCode, 0) << frames.out.substr(0, 4000);
    const std::string log = VornaTest::ReadText(program / "Vorna3Log.log");
    ASSERT_NE(log.find("CScene::Init()"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find(" | ERROR   | "), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find(" | WARNING | "), std::string::npos) << log.substr(0, 4000);

    // The map's sky, sea, models and screens are all found: the battle ends
    // as the one fought from the build's folder.
    const std::string battle = "battle demo_battle.btlmapxml --seed 3 --minutes 1";
    const SimRun deep = BattlesimIn(program, battle + Out(root / "deep_battle"));
    const SimRun near = Battlesim(battle + Out(root / "near_battle"));
    ASSERT_EQ(near.exitCode, 0) << near.out.substr(0, 4000);
    EXPECT_EQ(deep.exitCode, 0) << deep.out.substr(0, 4000);
    ASSERT_FALSE(HashLine(near.out).empty()) << near.out.substr(0, 4000);
    EXPECT_EQ(HashLine(deep.out), HashLine(near.out)) << deep.out.substr(0, 4000);

    // A game saved 30 s into its first battle, into the saves folder of the
    // program folder, loads in a fresh process to the state it saved.
    const SimRun save = BattlesimIn(program, "savegame demo_scenario.scnrxml --seed 1 --at 30 --save deep" + Out(program));
    ASSERT_EQ(save.exitCode, 0) << save.out.substr(0, 4000);
    const std::vector<std::string> saved = Lines(save.out, "save_state");
    ASSERT_FALSE(saved.empty()) << save.out.substr(0, 4000);
    EXPECT_TRUE(fs::is_regular_file(program / "Saves" / "deep.v3savebin"));
    const SimRun load = BattlesimIn(program, "loadgame deep --frames 20" + Out(program));
    ASSERT_EQ(load.exitCode, 0) << load.out.substr(0, 4000);
    EXPECT_EQ(Lines(load.out, "save_state"), saved);
}

// Past the limit the system cannot name the driver's own path, so no path
// built from its folder could be used: whatever the command, the run ends
// at once with one line that says so. That holds from a folder a little
// shorter than the limit too, where the folder and the driver's name
// together pass it. An "--out" folder whose files would pass the limit ends
// the run the same way, before anything is written.
TEST(DeepProgramFolder, PastTheLimitTheBattleDriverEndsAtOnceWithALineThatSaysSo) {
    const fs::path root = VornaTest::FreshFolder();
    for (const std::size_t length : {std::size_t{4090}, std::size_t{4098}, std::size_t{4101}}) {
        SCOPED_TRACE(length);
        const VornaTest::FarProgramFolder program(root / "far", length, "game");
        ASSERT_TRUE(program.AddProgram("battlesim"));
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"frames", "--frames", "5"},
              std::vector<std::string>{"battle", "demo_battle.btlmapxml", "--out", (root / "out").string()}}) {
            const VornaTest::FarProgramFolder::Run run = program.Start("battlesim", command);
            EXPECT_TRUE(run.ended);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, "battlesim : the program folder cannot be named within 4096 bytes\n");
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_FALSE(fs::exists(root / "out"));

    const fs::path out = VornaTest::DeepFolder(root / "deep", 4095, "out");
    const VornaTest::DeepFolderRemover remover(root / "deep");
    const SimRun run = Battlesim("frames --frames 5 --out '" + out.string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "battlesim : the files of the --out folder are longer than 4096 bytes\n");
    EXPECT_TRUE(fs::is_empty(out));
}

// A FIFO, a link to /dev/zero or a folder in place of each kind of file the
// battle program reads (an ini, a screen file, a font, a picture, a sound, a
// model, a save), in a program folder of the demo data: the program refuses
// it with a line naming it and goes on to its end, where it would otherwise
// wait for a writer or read for ever. Each run is killed after a generous
// wait, so a reader that blocks fails the test instead of stalling it.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/NotRegularFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Kind {
    const char* name;
    // Relative to the program folder, or to the run's --out folder.
    const char* file;
    bool inOut;
    const char* command;
};

const Kind kKinds[] = {
    {"ini", "engine.ini", true, "frames --frames 5"},
    {"xml", "Screens/main_menu.scrxml", false, "frames --frames 5"},
    {"font", "Interface/Fonts/normal.xml", false, "frames --frames 5"},
    {"picture", "Interface/Textures/button.png", false, "frames --frames 5"},
    {"sound", "Sound/Music/menu1.ogg", false, "frames --frames 5"},
    {"model", "Data/Models/ram_hull.x", false, "battle demo_battle.btlmapxml --minutes 1"},
    {"save", "Saves/hostile.v3savebin", true, "loadgame hostile"},
};

// Rows are named by their kind in the test's output.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class NotRegularFiles : public ::testing::TestWithParam<Kind> {};

TEST_P(NotRegularFiles, AreRefusedWithALineAndTheProgramGoesOn) {
    const Kind& kind = GetParam();
    const fs::path root = VornaTest::FreshFolder();
    for (const VornaTest::NotRegularKind& type : VornaTest::kNotRegularKinds) {
        SCOPED_TRACE(type.name);
        const fs::path dir = root / type.name;
        const int code = VornaTest::RunDriverOnNotRegular(dir, "battlesim", kind.command, "--out", kind.file,
                                                          kind.inOut, type.kind);
        // 0, or 1 for the errors in its log; never killed while it waited.
        EXPECT_GE(code, 0) << "battlesim " << kind.command;
        EXPECT_LE(code, 1) << "battlesim " << kind.command;
        const std::string log = VornaTest::ReadText(dir / "run" / "Vorna3Log.log");
        EXPECT_GE(VornaTest::RefusalLines(log, type.what, fs::path(kind.file).filename().string()), 1) << log;
    }
}

// A save is written to a new file renamed over the old name: a FIFO or a
// link in the save's place is replaced by the save (what the link pointed
// at is untouched), and the game saved never waits for a reader.
TEST(SaveOverNotRegularFile, ReplacesAFifoOrALinkByTheSave) {
    const fs::path root = VornaTest::FreshFolder();
    VornaTest::WriteText(root / "elsewhere.txt", "kept");
    for (const char* type : {"FIFO", "link"}) {
        SCOPED_TRACE(type);
        const fs::path out = root / type;
        const fs::path save = out / "Saves" / "slot.v3savebin";
        if (std::string(type) == "FIFO") {
            VornaTest::PutNotRegular(save, VornaTest::NotRegular::Fifo);
        } else {
            fs::create_directories(save.parent_path());
            fs::create_symlink(root / "elsewhere.txt", save);
        }
        const std::string command = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout -s KILL 240 '" +
                                    (fs::path(VORNA_BIN_DIR) / "battlesim").string() +
                                    "' savegame demo_scenario.scnrxml --seed 1 --at harbour --save slot --out '" +
                                    out.string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save)));
        EXPECT_GT(fs::file_size(save), 450u);
    }
    EXPECT_EQ(VornaTest::ReadText(root / "elsewhere.txt"), "kept");
}

// A settings file in place of engine.ini that reads as missing, or whose
// byte-order marks are of more than one kind (in any order), is named in
// the log, with the size of one too large, once in the whole run, however
// many keys the program takes from it.
TEST(BattleNamedSettingsFile, OneLineNamesItInTheWholeRun) {
    for (const VornaTest::NamedSettingsFile& c : VornaTest::NamedSettingsFiles()) {
        SCOPED_TRACE(c.name);
        const fs::path dir = VornaTest::FreshFolder();
        const int code = VornaTest::RunDriverWithFile(
            dir, "battlesim", "frames --frames 5", "--out", "engine.ini", true,
            [&c](const fs::path& path) { VornaTest::WriteText(path, c.text); });
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 1);
        const std::string log = VornaTest::ReadText(dir / "run" / "Vorna3Log.log");
        EXPECT_EQ(VornaTest::LinesNaming(log, c.note, "engine.ini"), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(BattleProgram, NotRegularFiles, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace

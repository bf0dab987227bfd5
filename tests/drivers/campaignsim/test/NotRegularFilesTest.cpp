// A FIFO, a link to /dev/zero or a folder in place of each kind of file the
// campaign reads (an ini, a screen file, a font, a picture, a sound, a
// model, a save), in a program folder of the demo data: the program refuses
// it with a line naming it and goes on to its end, where it would otherwise
// wait for a writer or read for ever. Each run is killed after a generous
// wait, so a reader that blocks fails the test instead of stalling it.
#include "TestFolder.h"
#include "common/NotRegularFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Kind {
    const char* name;
    // Relative to the program folder, or to the run's data home.
    const char* file;
    bool inDataHome;
    const char* command;
};

const Kind kKinds[] = {
    {"ini", "engine.ini", false, "frames --frames 30"},
    {"xml", "Campaign/Screens/menu.xml", false, "frames --frames 30"},
    {"font", "UI/Fonts/main.xml", false, "frames --frames 30"},
    {"picture", "UI/Textures/button.png", false, "frames --frames 30"},
    {"sound", "Sounds/MainMenu.ogg", false, "frames --frames 30"},
    {"model", "Models/Path/c2marker.x", false, "frames --frames 30"},
    {"save", "Wexmoor Tarnfield/Saves/hostile.wxsave", true, "campaign --load hostile --max-frames 10"},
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
        const int code = VornaTest::RunDriverOnNotRegular(dir, "campaignsim", kind.command, "--data-home", kind.file,
                                                          kind.inDataHome, type.kind);
        // 0, or 1 where the run could not do its work; never killed while
        // it waited.
        EXPECT_GE(code, 0) << "campaignsim " << kind.command;
        EXPECT_LE(code, 1) << "campaignsim " << kind.command;
        const std::string log = VornaTest::ReadText(dir / "program" / "VornaLog.log");
        EXPECT_GE(VornaTest::RefusalLines(log, type.what, fs::path(kind.file).filename().string()), 1) << log;
    }
}

// A settings file in place of engine.ini that reads as missing, or whose
// byte-order marks are of more than one kind (in any order), is named in
// the log, with the size of one too large, once in the whole run, however
// many keys the program takes from it.
TEST(CampaignNamedSettingsFile, OneLineNamesItInTheWholeRun) {
    for (const VornaTest::NamedSettingsFile& c : VornaTest::NamedSettingsFiles()) {
        SCOPED_TRACE(c.name);
        const fs::path dir = VornaTest::FreshFolder();
        const int code = VornaTest::RunDriverWithFile(
            dir, "campaignsim", "frames --frames 30", "--data-home", "engine.ini", false,
            [&c](const fs::path& path) { VornaTest::WriteText(path, c.text); });
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 1);
        const std::string log = VornaTest::ReadText(dir / "program" / "VornaLog.log");
        EXPECT_EQ(VornaTest::LinesNaming(log, c.note, "engine.ini"), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(CampaignProgram, NotRegularFiles, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace

// A FIFO, a link to /dev/zero or a folder in place of each kind of file the
// campaign reads (an ini, a screen file, a font, a picture, a sound, a
// model, a save), in a program folder of the demo data: the program refuses
// it with a line naming it and goes on to its end, where it would otherwise
// wait for a writer or read for ever. Each run is killed after a generous
// wait, so a reader that blocks fails the test instead of stalling it.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/NotRegularFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>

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
        const fs::path program = dir / "program";
        const fs::path home = dir / "home";
        fs::create_directories(program);
        fs::create_directories(home);
        std::error_code ec;
        fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", program / "campaignsim", ec);
        if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", program / "campaignsim");
        VornaTest::LinkDemoData(program);
        const fs::path base = kind.inDataHome ? home : program;
        VornaTest::OwnFoldersAbove(base, kind.file);
        VornaTest::PutNotRegular(base / kind.file, type.kind);

        const std::string command = "cd '" + program.string() + "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " +
                                    "timeout -s KILL 240 ./campaignsim " + kind.command + " --data-home '" +
                                    home.string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        // 0, or 1 where the run could not do its work; never killed while
        // it waited.
        EXPECT_LE(WEXITSTATUS(status), 1) << "campaignsim " << kind.command;
        const std::string log = VornaTest::ReadText(program / "VornaLog.log");
        EXPECT_GE(VornaTest::RefusalLines(log, type.what, fs::path(kind.file).filename().string()), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(CampaignProgram, NotRegularFiles, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace

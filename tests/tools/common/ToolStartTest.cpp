// The dialog programs started where their folders cannot serve: each says
// so in one line and ends before it opens the display (there is none here).
#include "common/DeepFolders.h"
#include "common/ProgramStart.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The error output with the clock times wx puts before its lines
// ("22:14:49: Error: ...") left out, so two runs a second apart compare.
std::string WithoutTimes(const std::string& text) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        const bool timed = line.size() >= 10 && line[2] == ':' && line[5] == ':' && line.compare(8, 2, ": ") == 0 &&
                           line.find_first_not_of("0123456789", 0) == 2;
        kept += timed ? line.substr(10) : line;
        at = end;
    }
    return kept;
}

} // namespace

TEST(ToolStart, AFolderPastThePathLimitEndsTheToolWithALineBeforeItsDialog) {
    const std::filesystem::path root = VornaTest::FreshFolder();
    const std::map<std::string, std::string> noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (const std::string tool : {"gfxconfig", "legacyconfig", "sysinfo"}) {
        SCOPED_TRACE(tool);
        const VornaTest::FarProgramFolder far(root / "far", 4098, "tools");
        ASSERT_TRUE(far.AddProgram(tool));
        const VornaTest::FarProgramFolder::Run run = far.Start(tool, {}, noDisplay);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, tool + " : the program folder cannot be named within 4096 bytes\n");
        EXPECT_EQ(run.out, "");
    }
}

// The per-user data folder is checked only by the tools that use it, and
// only where the battle program's "folders.ini" asks for it: gfxconfig and
// sysinfo with UseLocalDirectory=1, legacyconfig never. The line names the
// variable the folder comes from. A tool that uses no such folder starts as
// with an ordinary home: here, with no display, it ends on the display as
// it does then, not on the folder.
TEST(ToolStart, AUserDataFolderPastThePathLimitEndsOnlyTheToolsThatUseIt) {
    const std::filesystem::path root = VornaTest::FreshFolder();
    const std::string longFolder = "/" + std::string(4096, 'x');
    const std::map<std::string, std::string> noDisplay{
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"XDG_DATA_HOME", ""}};
    std::map<std::string, std::string> longHome = noDisplay;
    longHome["HOME"] = longFolder;
    std::map<std::string, std::string> longXdg = noDisplay;
    longXdg["XDG_DATA_HOME"] = longFolder;
    struct Case {
        std::string tool;
        bool useLocal; // UseLocalDirectory=1 in "folders.ini" (the demo has 0)
        bool refused;
    };
    const Case cases[] = {
        {"gfxconfig", false, false}, {"sysinfo", false, false}, {"legacyconfig", false, false},
        {"gfxconfig", true, true},   {"sysinfo", true, true},   {"legacyconfig", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + (c.useLocal ? " UseLocalDirectory=1" : " UseLocalDirectory=0"));
        const std::filesystem::path folder =
            VornaTest::DemoProgramFolder(root / (c.tool + (c.useLocal ? "-local" : "-demo")), c.tool);
        if (c.useLocal) {
            std::string folders = VornaTest::ReadText(folder / "folders.ini");
            const std::size_t at = folders.find("UseLocalDirectory=0");
            ASSERT_NE(at, std::string::npos) << folders;
            folders.replace(at, 19, "UseLocalDirectory=1");
            VornaTest::WriteText(folder / "folders.ini", folders);
        }
        const VornaTest::TerminalRun usual = VornaTest::RunFromTerminal(folder, c.tool, noDisplay);
        ASSERT_TRUE(usual.ended);
        ASSERT_NE(usual.exitCode, 0) << "a dialog opened without a display";
        for (const auto& [environment, variable] :
             {std::pair{longHome, std::string("HOME")}, std::pair{longXdg, std::string("XDG_DATA_HOME")}}) {
            SCOPED_TRACE(variable);
            const VornaTest::TerminalRun run = VornaTest::RunFromTerminal(folder, c.tool, environment);
            EXPECT_TRUE(run.ended);
            if (c.refused) {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err,
                          c.tool + " : the user-data folder (from " + variable + ") is longer than 4096 bytes\n");
            } else {
                EXPECT_EQ(run.exitCode, usual.exitCode);
                EXPECT_EQ(WithoutTimes(run.err), WithoutTimes(usual.err));
                EXPECT_EQ(run.err.find("user-data folder"), std::string::npos) << run.err;
            }
        }
    }
}

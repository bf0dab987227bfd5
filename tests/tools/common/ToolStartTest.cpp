// The dialog programs started where their folders cannot serve: each says
// so in one line and ends before it opens the display (there is none here).
#include "common/DeepFolders.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(ToolStart, AFolderPastThePathLimitEndsTheToolWithALineBeforeItsDialog) {
    const std::filesystem::path root = VornaTest::FreshFolder();
    const std::map<std::string, std::string> noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    std::map<std::string, std::string> longDataHome = noDisplay;
    longDataHome["XDG_DATA_HOME"] = "/" + std::string(4096, 'x');
    for (const std::string tool : {"gfxconfig", "legacyconfig", "sysinfo"}) {
        SCOPED_TRACE(tool);
        {
            const VornaTest::FarProgramFolder far(root / "far", 4098, "tools");
            ASSERT_TRUE(far.AddProgram(tool));
            const VornaTest::FarProgramFolder::Run run = far.Start(tool, {}, noDisplay);
            EXPECT_TRUE(run.ended);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, tool + " : the program folder cannot be named within 4096 bytes\n");
            EXPECT_EQ(run.out, "");
        }
        const VornaTest::FarProgramFolder near(root / "near", (root / "near").string().size() + 6, "tools");
        ASSERT_TRUE(near.AddProgram(tool));
        const VornaTest::FarProgramFolder::Run run = near.Start(tool, {}, longDataHome);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, tool + " : the user-data folder is longer than 4096 bytes\n");
    }
}

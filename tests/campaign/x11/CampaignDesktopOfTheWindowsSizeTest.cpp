// The campaign program on a desktop of 1024 x 768 set below the display's
// largest mode of 1280 x 1024, an X server of the test's own: a window as
// large as the desktop lies whole on it, at its corner; a smaller one keeps
// its place a tenth of the desktop from the corner; a height "engine.ini"
// asks for that no display shows (a "0" typed too many), or one past the
// desktop though within the largest mode, runs at the desktop's size, with
// one information line that says so, and the menu comes.
#include "common/DesktopBelowItsLargestMode.h"
#include "campaign/x11/CampaignWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using CampaignOnADesktopOfTheWindowsSize =
    VornaTest::OnOwnDesktopBelowItsLargestMode<VornaTest::CampaignWindowTest, 1024, 768, 1280, 1024>;

TEST_F(CampaignOnADesktopOfTheWindowsSize, TheWindowLiesWholeOnTheDesktopAndAHeightNoDisplayShowsIsTheDesktops) {
    struct Case {
        const char* name;
        int askedWidth, askedHeight;
        int width, height, x, y;
        bool line; // the line that the desktop's size was taken
    } cases[] = {
        {"1024 x 768", 1024, 768, 1024, 768, 0, 0, false},
        // 1024 / 2 - 1024 / 2.5 = 102.4 and 768 / 2 - 768 / 2.5 = 76.8, cut.
        {"800 x 600", 800, 600, 800, 600, 102, 76, false},
        {"a height of 5000", 1024, 5000, 1024, 768, 0, 0, true},
        {"a height past the desktop, within the largest mode", 800, 900, 1024, 768, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornaTest::WriteText(m_program / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=" +
                                                           std::to_string(c.askedWidth) + "\nHeight=" +
                                                           std::to_string(c.askedHeight) +
                                                           "\n[Campaign Settings]\nScreenFolder=PlayScreens\\\n");
        std::filesystem::remove(m_log);
        m_iWidth = c.width;
        m_iHeight = c.height;
        ASSERT_TRUE(StartCampaign()) << Report();
        int x = -1, y = -1;
        ASSERT_TRUE(VornaTest::ScreenPlaceOf(m_display, m_window, &x, &y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_TRUE(FromTheLogoToTheMenu("", std::string("menu_") + std::to_string(c.askedHeight))) << Report();
        EXPECT_EQ(Terminate(), 0);
        const std::string log = Log();
        const std::string file =
            std::filesystem::canonical(m_program).string() + "/engine.ini: a window of ";
        const std::size_t at = log.find(file);
        if (c.line) {
            const std::string asked = std::to_string(c.askedWidth) + " x " + std::to_string(c.askedHeight);
            EXPECT_NE(log.find(" " + file + asked + " was asked for; the desktop's 1024 x 768 is taken\n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(log.find(file, at + 1), std::string::npos) << log; // one line
        } else {
            EXPECT_EQ(at, std::string::npos) << log;
        }
        // The one error is the start sequence's screen, which the fixture
        // leaves out; the size adds none.
        EXPECT_NE(log.find("All Errors:\n 1\n"), std::string::npos) << log;
    }
}

} // namespace

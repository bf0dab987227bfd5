// The seabattle program on a desktop of 1024 x 768 set below the display's
// largest mode of 1280 x 1024, an X server of the test's own: a window as
// large as the desktop lies whole on it (its top-left corner at the
// desktop's), so a hand reaches the harbour's Buy at the right edge; a
// smaller window keeps its place a tenth of the desktop from the corner;
// sizes "engine.ini" asks for that no display shows, and a window taller
// than the desktop though within the largest mode, run at the desktop's size
// with a line that says so, an unset width without one.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/DesktopBelowItsLargestMode.h"
#include "common/X11Program.h"
#include "WindowPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;

namespace {

using namespace SeabattleWindow;

class DesktopOfTheWindowsSize
    : public VornaTest::OnOwnDesktopBelowItsLargestMode<VornaTest::X11ProgramTest, 1024, 768, 1280, 1024> {
protected:
    void SetUp() override {
        OnOwnDesktopBelowItsLargestMode::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        fs::create_directories(m_program / "Saves");
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
    }

    // Starts the program with the display settings given and waits for its
    // main loop and window of width x height.
    void Start(const std::string& settings, int width, int height) {
        VornaTest::WriteText(m_program / "engine.ini", "[Grafic Settings]\n" + settings);
        fs::remove(m_program / "Vorna3Log.log");
        Launch(m_program, "seabattle", {});
        ASSERT_TRUE(WaitForWindow([&] { return LogHas("Start Main Loop") || ProgramGone(); }, width, height))
            << ProgramState() << "\n" << Log();
    }
    std::string Log() const { return VornaTest::ReadText(m_program / "Vorna3Log.log"); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Where the window's client area lies on the screen.
    Place WindowPlace() const {
        Place p{-1, -1};
        EXPECT_TRUE(VornaTest::ScreenPlaceOf(m_display, m_window, &p.x, &p.y));
        return p;
    }
    Rgb At(Place p) const { return Pixel(p.x, p.y); }

    fs::path m_program;
};

// The window is made as large as the desktop: it lies at the desktop's
// corner, whole on the screen, and Buy at the harbour panel's right edge
// takes a click (the box that asks opens).
TEST_F(DesktopOfTheWindowsSize, AWindowAsLargeAsTheDesktopLiesWholeOnItAndTheHarboursBuyTakesAClick) {
    ASSERT_NO_FATAL_FAILURE(Start("FullScreen=0\nWidth=1024\nHeight=768\n", 1024, 768));
    const Place place = WindowPlace();
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    // The main menu, standing still; Start: the harbour shows the shop's
    // cards.
    Rgb menu;
    ASSERT_TRUE(WaitFor([&] {
        const Rgb before = menu;
        menu = At(kMenuPanel);
        WaitFrames(1);
        return menu.Valid() && menu.Sum() > 0 && menu.Near(before, 0);
    })) << "nothing drawn, or the menu does not stand still";
    auto menuShown = [&] { return At(kMenuPanel).Near(menu, 8); };
    ASSERT_TRUE(ClickUntil(kStart.x, kStart.y, [&] { return !menuShown(); }, 3, FramesMs(20), menuShown)) << Log();
    ASSERT_TRUE(WaitFor([&] { return Light(At(kShopCard)); }, FramesMs(240))) << Log();
    // Buy: the box that asks opens over the harbour.
    auto asked = [&] { return At(kAskStrip).Near(kStrip, 14); };
    ASSERT_FALSE(asked());
    EXPECT_TRUE(ClickUntil(kBuy.x, kBuy.y, asked, 3, FramesMs(20), [&] { return !asked(); })) << Log();
    EXPECT_FALSE(Picture("harbour_buy_asked").empty());
    EXPECT_EQ(Terminate(), 0);
}

// A window that fits keeps its place a tenth of the desktop from the corner
// (1024 / 2 - 1024 / 2.5 = 102.4, 768 / 2 - 768 / 2.5 = 76.8, cut); sizes
// no display shows (a height far past the screen, a width of 0) are run at
// the desktop's size with one information line that names "engine.ini",
// the size asked for and the size taken, and so is a window taller than the
// desktop that the largest mode would hold (it would run off the desktop);
// an unset width is taken as the desktop's without a line. No case counts an
// error.
TEST_F(DesktopOfTheWindowsSize, AWindowThatFitsKeepsItsPlaceAndASizeNoDisplayShowsIsTheDesktopsWithALine) {
    struct Case {
        const char* name;
        const char* settings;
        int width, height, x, y;
        const char* asked; // the size the line names, "" for no line
    } cases[] = {
        {"800 x 600", "FullScreen=0\nWidth=800\nHeight=600\n", 800, 600, 102, 76, ""},
        {"a height of 5000", "FullScreen=0\nWidth=1024\nHeight=5000\n", 1024, 768, 0, 0, "1024 x 5000"},
        {"a height past the desktop, within the largest mode", "FullScreen=0\nWidth=800\nHeight=900\n", 1024, 768, 0,
         0, "800 x 900"},
        {"a width of 0", "FullScreen=0\nWidth=0\nHeight=600\n", 1024, 768, 0, 0, "0 x 600"},
        {"no width", "FullScreen=0\nHeight=600\n", 1024, 768, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(c.settings, c.width, c.height));
        const Place place = WindowPlace();
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
        EXPECT_EQ(Terminate(), 0);
        const std::string log = Log();
        const std::string file = fs::canonical(m_program).string() + "/engine.ini: a window of ";
        const std::size_t at = log.find(file);
        if (*c.asked) {
            const std::string line =
                " |         | " + file + c.asked + " was asked for; the desktop's 1024 x 768 is taken\n";
            EXPECT_NE(log.find(line), std::string::npos) << log;
            EXPECT_EQ(log.find(file, at + 1), std::string::npos) << log; // one line
        } else {
            EXPECT_EQ(at, std::string::npos) << log;
        }
        EXPECT_NE(log.find("ERRORS COUNT: 0\n"), std::string::npos) << log;
    }
}

} // namespace

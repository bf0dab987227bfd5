// The seabattle program's main menu in a real X window: its Info box checked
// by a click shows the note; Options (or Controls) and Back bring the menu
// back with the box still ticked and the note shown beside it, and the next
// click on the box takes both away. The box and the note are seen in the
// window's pixels: the box's green tick, the note's plain slate panel.
#include "TestFolder.h"
#include "common/DemoData.h"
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

class MainMenuInfoBox : public VornaTest::X11ProgramTest {
protected:
    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        fs::create_directories(m_program);
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
        m_log = m_program / "Vorna3Log.log";
        Launch(m_program, "seabattle", {});
    }
    std::string Log() const { return VornaTest::ReadText(m_log); }
    bool MenuShown() const { return Pixel(kMenuPanel.x, kMenuPanel.y).Near(m_menu, 8); }
    // The box's tick (green on its light square), seen with the pointer
    // away from the box.
    bool Ticked() const {
        return CountPixels(kInfoTick.x - 8, kInfoTick.y - 8, 16, 16, [](const Rgb& c) {
                   return c.Near({20, 120, 30}, 30);
               }) > 12;
    }
    // The note's panel, along its right edge where its text never reaches:
    // unlike the empty backdrop (seen where no dialog lies) all the way down.
    bool NoteShown() const {
        const Rgb backdrop = Pixel(kAway.x, kAway.y);
        return CountPixels(kInfoNoteEdge.x - 2, kInfoNoteEdge.y - 50, 4, 100, [&](const Rgb& c) {
                   return !c.Near(backdrop, 12);
               }) == 400;
    }
    // One quick click on the box, as a hand clicks (a press held on checks
    // and unchecks it again and again); clicked again, up to three times,
    // only while the note shows no change. Whether the note came to be
    // shown as `shown`.
    bool ClickTheBox(bool shown) {
        auto done = [&] { return NoteShown() == shown; };
        bool taken = false;
        for (int click = 0; click < 3 && !taken; ++click) {
            Click(kInfoCheck.x, kInfoCheck.y);
            taken = WaitFor(done, FramesMs(20));
        }
        MovePointer(kAway.x, kAway.y);
        return taken;
    }

    fs::path m_program, m_log;
    Rgb m_menu;
};

TEST_F(MainMenuInfoBox, TheBoxAndItsNoteAgreeAfterAnotherScreenAndBack) {
    ASSERT_TRUE(WaitForWindow([&] { return Log().find("Start Main Loop") != std::string::npos; }, 1024, 768))
        << Log();
    ASSERT_TRUE(WaitFor([&] {
        const Rgb before = m_menu;
        m_menu = Pixel(kMenuPanel.x, kMenuPanel.y);
        WaitFrames(1);
        return m_menu.Valid() && m_menu.Sum() > 0 && m_menu.Near(before, 0);
    })) << "nothing drawn, or the menu does not stand still";
    MovePointer(kAway.x, kAway.y);
    ASSERT_FALSE(NoteShown());
    ASSERT_FALSE(Ticked());

    struct Away {
        const char* name;
        Place button, back;
    } aways[] = {{"options", kMenuOptions, kOptionsBack}, {"controls", kMenuControls, kControlsBack}};
    for (const Away& away : aways) {
        SCOPED_TRACE(away.name);
        ASSERT_TRUE(ClickTheBox(true)) << Log();
        EXPECT_TRUE(Ticked());
        auto menu = [&] { return MenuShown(); };
        ASSERT_TRUE(ClickUntil(away.button.x, away.button.y, [&] { return !menu(); }, 3, FramesMs(20), menu))
            << Log();
        ASSERT_TRUE(ClickUntil(away.back.x, away.back.y, menu, 3, FramesMs(20), [&] { return !menu(); })) << Log();
        MovePointer(kAway.x, kAway.y);
        WaitFrames(4);
        EXPECT_FALSE(Picture(std::string("back_from_") + away.name).empty());
        EXPECT_TRUE(Ticked()) << "the box lost its tick";
        EXPECT_TRUE(NoteShown()) << "the box is ticked, the note is not shown";
        // The next click takes the tick and the note away together.
        ASSERT_TRUE(ClickTheBox(false)) << Log();
        EXPECT_FALSE(Ticked());
    }
    EXPECT_EQ(Terminate(), 0);
}

} // namespace

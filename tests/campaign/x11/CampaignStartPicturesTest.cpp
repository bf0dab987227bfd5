// The campaign's start pictures in a real X window, on the demo's start
// sequence (the logo, then the sea, five seconds each): a close request as
// a window manager sends it ends the program soon and cleanly, without the
// pictures left, and SIGTERM or SIGINT ends it at once, by the signal; keys
// and clicks given meanwhile do not shorten them, and press nothing of the
// screens that follow. Each step waits on what the window shows, never on a guess
// of how long the start takes.
#include "common/DemoData.h"
#include "common/ScreenPlaces.h"
#include "common/X11Program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class CampaignStartPictures : public VornaTest::X11ProgramTest {
protected:
    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        namespace fs = std::filesystem;
        m_program = m_dir / "program";
        fs::create_directories(m_program);
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaign", m_program / "campaign");
        VornaTest::LinkDemoData(m_program);
        ASSERT_TRUE(fs::exists(m_program / "Campaign" / "Screens" / "start.xml"));
    }

    // Starts the program (with the variables given set) and waits for its
    // window at the demo's size.
    bool Start(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        Launch(m_program, "campaign", environment);
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        XWindowAttributes a{};
        return WaitFor(
            [&] {
                if (ProgramGone()) return true;
                m_window = VornaTest::FindWindowOf(m_display, DefaultRootWindow(m_display), m_pid, pidAtom);
                return m_window && XGetWindowAttributes(m_display, m_window, &a) && a.map_state == IsViewable &&
                       a.width == kWidth && a.height == kHeight;
            },
            VornaTest::FramesMs(120)) &&
               !ProgramGone();
    }

    // The first picture: the logo's gold ring at the top of its anchor.
    bool LogoShown() const { return Pixel(kWidth / 2, kHeight * 17 / 100).Near({235, 195, 90}, 40); }
    // The second picture: the sun over the sea.
    bool SeaShown() const { return Pixel(kWidth * 72 / 100, kHeight * 53 / 100).Near({255, 226, 150}, 40); }

    // Wait for the picture; false (with a picture of the window) when it
    // does not come.
    bool WaitForLogo() { return WaitForPicture([&] { return LogoShown(); }, "logo"); }
    bool WaitForSea() { return WaitForPicture([&] { return SeaShown(); }, "sea"); }
    bool WaitForPicture(const std::function<bool()>& shown, const std::string& name) {
        if (WaitFor([&] { return shown() || ProgramGone(); }, VornaTest::FramesMs(120), 20) && shown()) return true;
        Picture(name + "_not_shown");
        return false;
    }

    void RequestClose() { VornaTest::SendCloseRequest(m_display, m_window); }

    // Gives the quit, then waits for the end: the program's exit code (-1
    // when it did not end by itself within 40 slow frames, or ended by a
    // signal: then the signal), how long the end took after the quit, and
    // whether the window showed the sea meanwhile.
    struct End {
        int exitCode = -1;
        int signal = 0;
        long ms = -1;
        bool seaShown = false;
    };
    End QuitAndWait(const std::function<void()>& quit) {
        End end;
        const Clock::time_point at = Clock::now();
        quit();
        WaitFor(
            [&] {
                end.seaShown = end.seaShown || SeaShown();
                return ProgramGone();
            },
            VornaTest::FramesMs(40), 5);
        end.ms = MsSince(at);
        siginfo_t info{};
        if (EndedAs(info) && info.si_code != CLD_EXITED) end.signal = info.si_status;
        end.exitCode = WaitForExit(0);
        return end;
    }

    // A clean end: the main loop ran and was left, and the log was closed
    // after the release.
    void ExpectACleanEnd(const End& end, const std::string& what) {
        std::printf("%s: the program ended %ld ms after the quit\n", what.c_str(), end.ms);
        EXPECT_EQ(end.exitCode, 0) << ProgramState();
        const std::string log = VornaTest::ReadText(m_program / "VornaLog.log");
        const std::size_t cut = log.find("CDXGUIScreenManager::ProcStartDialog() : a quit ends the start pictures\n");
        const std::size_t loop = log.find("CDX9KelEngine::Run() : Start Main Loop\n");
        const std::size_t release = log.find("CDX9KelEngine::Run() : Release\n");
        EXPECT_NE(cut, std::string::npos) << log;
        EXPECT_NE(loop, std::string::npos) << log;
        EXPECT_NE(release, std::string::npos) << log;
        EXPECT_LT(cut, loop) << log;
        EXPECT_LT(loop, release) << log;
        EXPECT_EQ(log.find("All Errors"), std::string::npos) << log;
        ASSERT_GE(log.size(), 5u);
        EXPECT_EQ(log.substr(log.size() - 5), " End\n") << log;
        // Each picture lasts five seconds; the end comes well before the
        // next would end, even on a busy machine.
        EXPECT_LT(end.ms, 3000);
    }

    // A stop signal before the main loop: the program ended by it at once,
    // the loop never begun.
    void ExpectEndedBy(const End& end, int signal, const std::string& what) {
        std::printf("%s: the program ended %ld ms after the signal\n", what.c_str(), end.ms);
        EXPECT_EQ(end.signal, signal) << ProgramState();
        const std::string log = VornaTest::ReadText(m_program / "VornaLog.log");
        EXPECT_EQ(log.find("CDX9KelEngine::Run() : Start Main Loop\n"), std::string::npos) << log;
        EXPECT_LT(end.ms, 3000);
    }

    // The pointer to (x, y) of the window and a click there, and a key
    // pressed and let go, given at once: no frame is drawn while a picture
    // shows, so none is waited for.
    void ClickNow(int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    void KeyNow(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

    VornaTest::ScreenPlaces Menu() const {
        return VornaTest::ScreenPlaces(m_program / "Campaign" / "Screens" / "menu.xml", kWidth, kHeight);
    }
    // The logo screen after the pictures: the same picture on a button,
    // its ring drawn a shade darker than the start's own.
    bool LogoScreenShown() const { return Pixel(kWidth / 2, kHeight * 17 / 100).Near({200, 166, 77}, 20); }
    // The menu: the Start button's face on its panel.
    bool MenuShown() const {
        const VornaTest::ScreenBox start = Menu().Control("Campaign", 0);
        return Pixel(start.X(), start.top + 6).Near({60, 90, 140}, 12);
    }

    // The logo screen after the pictures: it shows its whole time (nothing
    // given before it skips it), the menu follows and stays, the program
    // running, while frames go by; Quit, clicked then, ends the program.
    void ExpectTheLogoScreenItsTimeThenTheMenuUntilQuit(const VornaTest::ScreenBox& quit) {
        ASSERT_TRUE(WaitForPicture([&] { return LogoScreenShown(); }, "logo_screen")) << ProgramState();
        const Clock::time_point logo = Clock::now();
        Picture("logo_screen");
        const bool menu = WaitFor([&] { return MenuShown() || ProgramGone(); }, VornaTest::FramesMs(120), 20) &&
                          MenuShown();
        const long shownFor = MsSince(logo);
        std::printf("the logo screen showed for %ld ms after it was seen\n", shownFor);
        Picture(menu ? "menu" : "menu_not_shown");
        ASSERT_TRUE(menu) << ProgramState();
        // A logo skipped by a kept click gives way on the next frames; the
        // bound leaves the test time to see the logo late on a busy machine.
        EXPECT_GE(shownFor, kLogoMs / 2);
        ASSERT_TRUE(WaitFrames(6)) << ProgramState();
        EXPECT_FALSE(ProgramGone());
        EXPECT_TRUE(MenuShown());
        Click(quit.X(), quit.Y());
        EXPECT_EQ(WaitForExit(), 0) << ProgramState();
    }

    // The variables that make the program hold its first open of a file
    // whose path ends in `suffix` until the test lets it go on (the test
    // library tests/common/holdopen, preloaded): a load held as long as the
    // test needs, with no switch in the program.
    std::vector<std::pair<std::string, std::string>> HoldingTheLoadOf(const std::string& suffix) const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {{"LD_PRELOAD", VORNA_HOLD_OPEN_LIB},
                {"VORNA_HOLD_OPEN", suffix},
                {"VORNA_HOLD_DIR", m_dir.string()},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    }
    // Waits until the program holds its load; false when it never does.
    bool WaitForTheHold() {
        const std::filesystem::path held = m_dir / "held";
        return WaitFor([&] { return std::filesystem::exists(held) || ProgramGone(); }, VornaTest::FramesMs(120)) &&
               std::filesystem::exists(held);
    }
    void ReleaseTheHold() { VornaTest::WriteText(m_dir / "release", ""); }
    bool LogHas(const std::string& text) const {
        return VornaTest::ReadText(m_program / "VornaLog.log").find(text) != std::string::npos;
    }

    static constexpr int kWidth = 1024, kHeight = 768;
    static constexpr long kLogoMs = 3000; // the logo screen's time in the demo's "logo.xml"
    std::filesystem::path m_program;
};

TEST_F(CampaignStartPictures, SIGTERMOrSIGINTDuringTheFirstPictureEndsTheProgramByItWithoutTheSecond) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        std::filesystem::remove(m_program / "VornaLog.log");
        ASSERT_TRUE(Start()) << ProgramState();
        ASSERT_TRUE(WaitForLogo()) << ProgramState();
        const End end = QuitAndWait([&, signal = signal] { ::kill(m_pid, signal); });
        EXPECT_FALSE(end.seaShown) << "the second picture is not shown";
        ExpectEndedBy(end, signal, std::string(name) + " in the first picture");
    }
}

TEST_F(CampaignStartPictures, SIGTERMDuringTheSecondPictureEndsTheProgramByIt) {
    ASSERT_TRUE(Start()) << ProgramState();
    ASSERT_TRUE(WaitForSea()) << ProgramState();
    ExpectEndedBy(QuitAndWait([&] { ::kill(m_pid, SIGTERM); }), SIGTERM, "SIGTERM in the second picture");
}

TEST_F(CampaignStartPictures, ClosingTheWindowDuringTheFirstPictureEndsTheProgramWithoutTheSecond) {
    ASSERT_TRUE(Start()) << ProgramState();
    ASSERT_TRUE(WaitForLogo()) << ProgramState();
    const End end = QuitAndWait([&] { RequestClose(); });
    EXPECT_FALSE(end.seaShown) << "the second picture is not shown";
    ExpectACleanEnd(end, "the window closed in the first picture");
}

// Keys and clicks during a picture do not cut it short: the sea comes a
// whole picture's time after the logo.
TEST_F(CampaignStartPictures, KeysAndClicksDoNotShortenThePictures) {
    ASSERT_TRUE(Start()) << ProgramState();
    ASSERT_TRUE(WaitForLogo()) << ProgramState();
    const Clock::time_point logo = Clock::now();
    for (const KeySym key : {XK_Escape, XK_space, XK_Return}) KeyNow(key);
    ClickNow(kWidth / 2, kHeight / 2);
    ASSERT_TRUE(WaitForSea()) << ProgramState();
    const long shownFor = MsSince(logo);
    std::printf("the logo showed for %ld ms after it was seen\n", shownFor);
    // A picture cut short by the input would give way at once; the bound
    // leaves the test seconds to see the logo late on a busy machine.
    EXPECT_GE(shownFor, 2500);
    // The program goes on to its main loop and ends on a quit as usual.
    EXPECT_TRUE(WaitFor([&] {
        return VornaTest::ReadText(m_program / "VornaLog.log").find("Start Main Loop") != std::string::npos ||
               ProgramGone();
    }, VornaTest::FramesMs(120)));
    EXPECT_EQ(Terminate(), 0) << ProgramState();
    const std::string log = VornaTest::ReadText(m_program / "VornaLog.log");
    EXPECT_EQ(log.find("a quit ends the start pictures"), std::string::npos) << log;
    EXPECT_NE(log.find("CDX9KelEngine::Run() : Release\n"), std::string::npos) << log;
}

// A player who clicks and presses keys while the pictures show, twice on
// the place where the menu's Quit button will be, presses nothing: the logo
// screen after the pictures stays its whole time and the menu follows it,
// the program running. Quit, clicked once the menu shows, ends it.
TEST_F(CampaignStartPictures, ClicksAndKeysDuringThePicturesPressNothingOfTheScreensAfterThem) {
    const VornaTest::ScreenBox quit = Menu().Control("Campaign", 5);
    ASSERT_TRUE(quit.Valid());
    ASSERT_TRUE(Start()) << ProgramState();
    // The window's frames are counted from here on.
    m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
    m_iFrames = 0;
    ASSERT_TRUE(WaitForLogo()) << ProgramState();
    ClickNow(quit.X(), quit.Y());
    KeyNow(XK_Return);
    KeyNow(XK_space);
    ASSERT_TRUE(WaitForSea()) << ProgramState();
    ClickNow(quit.X(), quit.Y());
    ASSERT_NO_FATAL_FAILURE(ExpectTheLogoScreenItsTimeThenTheMenuUntilQuit(quit));
    const std::string log = VornaTest::ReadText(m_program / "VornaLog.log");
    EXPECT_NE(log.find("CDX9KelEngine::Run() : Release\n"), std::string::npos) << log;
}

// Clicks and keys given while the screens load, after the pictures and
// before the loop's first frame (the load held until they are given): two
// clicks where the menu's Quit will lie, Space and Enter. They press
// nothing: the logo screen stays its whole time, the menu follows it and
// the program runs on; Quit, clicked once the menu shows, ends it.
TEST_F(CampaignStartPictures, ClicksAndKeysWhileTheScreensLoadPressNothingOfTheScreensAfterThem) {
    const VornaTest::ScreenBox quit = Menu().Control("Campaign", 5);
    ASSERT_TRUE(quit.Valid());
    // The last screen of the list is held: the pictures are over, the
    // screens before it load, the loop has not begun.
    ASSERT_TRUE(Start(HoldingTheLoadOf("/info.xml"))) << ProgramState();
    m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
    m_iFrames = 0;
    ASSERT_TRUE(WaitForTheHold()) << ProgramState();
    EXPECT_FALSE(LogHas("Start Main Loop"));
    ClickNow(quit.X(), quit.Y());
    ClickNow(quit.X(), quit.Y());
    KeyNow(XK_space);
    KeyNow(XK_Return);
    ReleaseTheHold();
    ASSERT_NO_FATAL_FAILURE(ExpectTheLogoScreenItsTimeThenTheMenuUntilQuit(quit));
}

// Space or the left button pressed while a picture shows and held on into
// the loop skips the logo screen, as a held button, Space or Enter does
// on the logo: the menu shows well before the logo's time is out. Let go, the
// program runs on.
TEST_F(CampaignStartPictures, SpaceOrTheLeftButtonHeldFromThePicturesIntoTheLoopSkipsTheLogo) {
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "the left button" : "Space");
        std::filesystem::remove(m_program / "VornaLog.log");
        ASSERT_TRUE(Start()) << ProgramState();
        m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);
        m_iFrames = 0;
        ASSERT_TRUE(WaitForSea()) << ProgramState();
        // Pressed and held where no control of the menu lies.
        const KeyCode space = XKeysymToKeycode(m_display, XK_space);
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 8, 8, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
        if (button)
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        else
            XTestFakeKeyEvent(m_display, space, True, CurrentTime);
        XSync(m_display, False);
        const bool loop = WaitFor([&] { return LogHas("Start Main Loop") || ProgramGone(); },
                                  VornaTest::FramesMs(120), 10) &&
                          LogHas("Start Main Loop");
        const Clock::time_point started = Clock::now();
        const bool menu = loop && WaitFor([&] { return MenuShown() || ProgramGone(); }, VornaTest::FramesMs(40), 10) &&
                          MenuShown();
        const long ms = MsSince(started);
        if (button)
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        else
            XTestFakeKeyEvent(m_display, space, False, CurrentTime);
        XSync(m_display, False);
        std::printf("%s: the menu showed %ld ms after the loop began\n", button ? "button" : "Space", ms);
        Picture(button ? "menu_button" : "menu_space");
        ASSERT_TRUE(menu) << ProgramState();
        // Kept, the logo screen gives way no sooner than its time after its
        // first frame, which comes after the loop began; skipped, on the
        // loop's first frames, however slow.
        EXPECT_LT(ms, kLogoMs * 5 / 6) << "the logo screen kept its time";
        ASSERT_TRUE(WaitFrames(4)) << ProgramState();
        EXPECT_TRUE(MenuShown());
        EXPECT_EQ(Terminate(), 0) << ProgramState();
    }
}

} // namespace

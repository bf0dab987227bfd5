// The seabattle program in a real X window, played from its main menu with
// the X server's test extension as a hand plays it: Start, then in the
// harbour Buy and OK (a fourth ship joins the fleet's list), Columns, the
// three ships into two columns, To battle and OK; in the battle the arrows
// ask for full speed and a turn. Places come from the screens' files; each
// step is seen in the window's pixels (an icon card appears where the list
// was empty, a dialog's dark top strip stands where it opens) and in the
// program's log, and each screen's picture is saved.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/X11Program.h"
#include "WindowPlaces.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;

namespace {

using namespace SeabattleWindow;

class PlayFromTheMenu : public VornaTest::X11ProgramTest {
protected:
    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        // The saves stay in the test's own folder, not in the shared one.
        fs::create_directories(m_program / "Saves");
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
        m_log = m_program / "Vorna3Log.log";
        Launch(m_program, "seabattle", Environment());
    }
    // The variables the program starts with.
    virtual std::vector<std::pair<std::string, std::string>> Environment() const { return {}; }

    std::string Log() const { return VornaTest::ReadText(m_log); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitForLog(const std::string& text, int ms) const {
        return WaitFor([&] { return LogHas(text); }, ms);
    }
    Rgb At(Place p) const { return Pixel(p.x, p.y); }
    bool LightAt(Place p) const { return Light(At(p)); }
    bool WaitForLight(Place p, int ms = FramesMs(40)) const {
        return WaitFor([&] { return LightAt(p); }, ms);
    }
    // The button at the place held down until `taken` holds, then let go
    // (the screens' gates take a press on its second frame down, and a
    // press held on takes again); pressed again, up to three times, only
    // while `notTaken` holds.
    bool PressUntil(Place p, const std::function<bool()>& taken, const std::function<bool()>& notTaken) {
        return ClickUntil(p.x, p.y, taken, 3, FramesMs(20), notTaken);
    }
    // A dialog's dark top strip (its panel's texture) at the place.
    bool StripAt(Place p) const { return At(p).Near(kStrip, 14); }
    // Whether the save screen's name box shows letters (light pixels right
    // of where the empty box's cursor stands).
    bool NameBoxHasLetters() const {
        return CountPixels(kSaveName.x - 150 + 6, kSaveName.y - 12, 280, 24, Light) > 0;
    }
    // The light pixels of the save screen's name box: its letters and the
    // cursor after them.
    int NameInk() const { return CountPixels(kSaveName.x - 150, kSaveName.y - 12, 292, 24, Light); }
    // The pixels of a box of the window, 0xRRGGBB each; empty when it cannot
    // be read.
    std::vector<unsigned long> Box(int left, int top, int width, int height) const {
        std::vector<unsigned long> out;
        XImage* image = XGetImage(m_display, m_window, left, top, width, height, AllPlanes, ZPixmap);
        if (!image) return out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }
    // Whether the battle plays: the sea and the ships left of the pause
    // menu's place change from one frame the program shows to the next (a
    // paused battle stands still, its sea too, while the program goes on
    // drawing its frames). Looks at each fresh frame, up to `frames` of
    // them; false once that many frames came without a change, or none came
    // in the time of 4 slow frames each.
    bool BattlePlays(int frames) {
        std::vector<unsigned long> before = Box(40, 160, 300, 300);
        long seen = Frames();
        const long until = seen + frames;
        bool plays = false;
        WaitFor(
            [&] {
                const long now = Frames();
                if (now == seen) return false;
                seen = now;
                const std::vector<unsigned long> box = Box(40, 160, 300, 300);
                int changed = 0;
                for (size_t i = 0; i < box.size() && i < before.size(); ++i) changed += box[i] != before[i];
                plays = !box.empty() && changed > 200;
                before = box;
                return plays || now >= until;
            },
            FramesMs(std::max(40, 4 * frames)), 20);
        return plays;
    }

    // The pixels of two looks at the same box that differ by more than
    // `tolerance` in a colour channel (a button's own look changes by far
    // more than the sea seen through its panel).
    static int Differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) >
                    tolerance) {
                    ++n;
                    break;
                }
        return n;
    }

    // Waits for the program's main loop and window (1024 x 768) and for its
    // main menu to stand still; keeps the colour of the menu's panel.
    void WaitForTheMenu() {
        ASSERT_TRUE(WaitForWindow([&] { return LogHas("Start Main Loop"); }, 1024, 768)) << Log();
        const bool still = WaitFor([&] {
            const Rgb before = m_menu;
            m_menu = At(kMenuPanel);
            WaitFrames(1);
            return m_menu.Valid() && m_menu.Sum() > 0 && m_menu.Near(before, 0);
        });
        ASSERT_TRUE(still) << "nothing drawn, or the menu does not stand still";
    }
    bool MenuShown() const { return At(kMenuPanel).Near(m_menu, 8); }
    // The program's exit code once it has ended (-2 for a signal), -1 while
    // it runs.
    int Ended() {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != m_pid) return m_pid <= 0 ? -2 : -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    // A key held down while the program draws `frames` frames.
    void HoldKeyFrames(KeySym key, int frames) {
        const long until = Frames() + frames + 1;
        HoldKey(key, [&] { return Frames() >= until; }, FramesMs(4 * frames + 40));
    }
    // From the main menu through the harbour into the battle: Start, Buy and
    // OK, Columns, the three ships into two columns, To battle and OK.
    void PlayIntoTheBattle() {
        // Start: the loading screen takes the menu's place, then the harbour
        // shows the shop's cards.
        auto menuShown = [&] { return MenuShown(); };
        ASSERT_TRUE(PressUntil(kStart, [&] { return !menuShown(); }, menuShown)) << Log();
        ASSERT_TRUE(WaitForLight(kShopCard, FramesMs(240))) << Log();
        const Rgb fleetEnd = At(kFleetForward);
        // Buy: the box that asks opens over the harbour, its strip where the
        // harbour shows none; OK in it: a fourth ship, and the fleet list's
        // forward button over the end of its panel.
        auto asked = [&] { return StripAt(kAskStrip); };
        ASSERT_FALSE(asked());
        EXPECT_TRUE(PressUntil(kBuy, asked, [&] { return !asked(); })) << Log();
        EXPECT_TRUE(PressUntil(kAskOk, [&] { return !At(kFleetForward).Near(fleetEnd); }, asked)) << Log();
        EXPECT_FALSE(Picture("harbour").empty());
        // On to the columns (the shop's cards go): a ship into column 1, one
        // into column 2, the third into column 1. A press on Add is let go as
        // soon as the card shows: held on, it adds one ship more.
        auto harbour = [&] { return LightAt(kShopCard); };
        ASSERT_TRUE(PressUntil(kNext, [&] { return !harbour(); }, harbour)) << Log();
        const Place adds[3] = {kAdd[0], kAdd[1], kAdd[0]};
        for (int i = 0; i < 3; ++i) {
            auto card = [&] { return LightAt(kColumnCard[i]); };
            EXPECT_TRUE(PressUntil(adds[i], card, [&] { return !card(); })) << "ship " << i << "\n" << Log();
        }
        EXPECT_FALSE(Picture("columns").empty());
        // To battle: the box that asks; OK: the battle begins.
        ASSERT_FALSE(asked());
        ASSERT_TRUE(PressUntil(kNext, asked, [&] { return !asked(); })) << Log();
        const std::string begun = "CVR3GAMEManager::ScenarioFromHarbourToBattle() : OK";
        ASSERT_TRUE(PressUntil(kAskOk, [&] { return LogHas(begun); }, asked)) << Log();
    }

    // The battle's speed orders -4 to 4 (the movement panel at the window's
    // bottom right): the index of the one checked, its look unlike the
    // other eight; -1 when no item looks unlike the rest.
    int CheckedSpeedItem() const {
        constexpr int kLeft = 1024 - 262 + 6, kTop = 768 - 262 + 30, kStep = 27;
        std::vector<Rgb> looks;
        for (int i = 0; i < 9; ++i) {
            long r = 0, g = 0, b = 0, n = 0;
            CountPixels(kLeft + kStep * i + 3, kTop + 2, 19, 4, [&](const Rgb& c) {
                r += c.r, g += c.g, b += c.b, ++n;
                return true;
            });
            if (n == 0) return -1;
            looks.push_back({static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)});
        }
        int odd = -1;
        for (int i = 0; i < 9; ++i) {
            int alike = 0;
            for (int j = 0; j < 9; ++j) alike += j != i && looks[static_cast<size_t>(i)].Near(looks[static_cast<size_t>(j)], 12);
            if (alike == 0) {
                if (odd >= 0) return -1;
                odd = i;
            }
        }
        return odd;
    }
    fs::path m_program, m_log;
    Rgb m_menu;
};

TEST_F(PlayFromTheMenu, StartHarbourBuyColumnsAndOnIntoTheBattle) {
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheBattle());
    ASSERT_TRUE(WaitForLog("CVR3GAMEManager::ScenarioSave() : autosave_battle_begin", FramesMs(240))) << Log();
    // Full speed ahead and a turn by the keys, each held for a few frames
    // (the HUD takes one order a key per half second).
    for (int i = 0; i < 4; ++i) HoldKeyFrames(XK_Up, 3);
    HoldKeyFrames(XK_Right, 6);
    WaitFrames(4);
    EXPECT_FALSE(Picture("battle").empty());
    // Time at double speed: its check button takes the press (its look,
    // seen with the pointer resting on it, turns to the checked one) and
    // the battle plays on.
    MovePointer(kTimeDouble.x, kTimeDouble.y);
    auto doubleBox = [&] { return Box(kTimeDouble.x - 36, kTimeDouble.y - 14, 72, 28); };
    const std::vector<unsigned long> resting = doubleBox();
    EXPECT_TRUE(Press(kTimeDouble.x, kTimeDouble.y, [&] { return Differing(doubleBox(), resting, 48) > 20; }))
        << Log();
    EXPECT_TRUE(BattlePlays(60)) << Log();
    EXPECT_FALSE(Picture("battle_double_time").empty());
    const std::string log = Log();
    EXPECT_EQ(log.find("CVR3GAMEHarbourMapPlayerDirectorHuman"), std::string::npos) << log;
    for (const char* failure : {"LoadBattleMapFromFile() failed", "SetHarbourDataToBattleMap() failed",
                                "InitDirectorsBehaviours() failed", "not set current battle map game screen"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure;
}

// Saved from the pause menu: after the save the battle plays on. The program
// quit by its menus and started again; the load screen lists the save and
// loading it brings the battle back.
TEST_F(PlayFromTheMenu, ABattleSavedFromThePauseMenuLoadsAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheBattle());
    ASSERT_TRUE(WaitForLog("CVR3GAMEManager::ScenarioSave() : autosave_battle_begin", FramesMs(240))) << Log();
    // The pause menu, its Save: the save screen, whose name box shows the
    // list's first save's name in light letters.
    auto paused = [&] { return StripAt(kPauseStrip); };
    ASSERT_TRUE(PressUntil(kBattleMenu, paused, [&] { return !paused(); })) << Log();
    auto saveScreen = [&] { return StripAt(kSavesStrip); };
    ASSERT_TRUE(PressUntil(kPauseSave, saveScreen, paused)) << Log();
    ASSERT_TRUE(WaitFor([&] { return NameBoxHasLetters(); })) << Log();
    // Backspace held until the box is empty, then a name typed. The box is
    // clicked first, and again should the click that gives it the keyboard
    // not have been taken.
    for (int attempt = 0; attempt < 3 && NameBoxHasLetters(); ++attempt) {
        Click(kSaveName.x, kSaveName.y);
        HoldKey(XK_BackSpace, [&] { return !NameBoxHasLetters(); }, FramesMs(60));
    }
    ASSERT_FALSE(NameBoxHasLetters());
    Type("mine");
    ASSERT_TRUE(WaitFor([&] { return NameBoxHasLetters(); }));
    EXPECT_FALSE(Picture("save_screen").empty());
    // Save: the question; OK: the save.
    const std::string line = "CVR3GAMEManager::ScenarioSave() : m";
    auto check = [&] { return StripAt(kCheckStrip); };
    ASSERT_TRUE(PressUntil(kSaveOrLoad, check, [&] { return !check(); })) << Log();
    ASSERT_TRUE(PressUntil(kCheckOk, [&] { return LogHas(line); }, check)) << Log();
    // The name as typed: each short press gives its letter once, however
    // slow the frames are.
    std::string name;
    {
        const std::string log = Log();
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos);
        const size_t from = at + line.size() - 1;
        name = log.substr(from, log.find('\n', from) - from);
    }
    EXPECT_EQ(name, "mine");
    // Written: the save's own OK follows its line.
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = Log();
        return log.find("CVR3GAMEManager::ScenarioSave() : OK", log.find("ScenarioSave() : " + name)) !=
               std::string::npos;
    })) << Log();
    ASSERT_TRUE(fs::exists(m_program / "Saves" / (name + ".v3savebin"))) << Log();
    // Back in the battle, which plays on: its sea moves again.
    EXPECT_TRUE(BattlePlays(60)) << Log();
    EXPECT_FALSE(Picture("battle_after_save").empty());
    EXPECT_EQ(Log().find("failed", Log().find("ScenarioSave() : " + name)), std::string::npos) << Log();
    // The pause menu stands the battle still again; its Main menu, then
    // Quit, end the program cleanly.
    EXPECT_TRUE(ClickUntil(
        kBattleMenu.x, kBattleMenu.y, [&] { return paused() && !BattlePlays(6); }, 4, FramesMs(20),
        [&] { return !paused(); }))
        << Log();
    EXPECT_FALSE(Picture("paused_after_save").empty());
    ASSERT_TRUE(ClickUntil(kPauseLeave.x, kPauseLeave.y, [&] { return MenuShown(); })) << Log();
    int status = -1;
    const bool ended = ClickUntil(kMenuQuit.x, kMenuQuit.y, [&] { return (status = Ended()) >= 0; });
    ASSERT_TRUE(ended) << "the program did not quit";
    EXPECT_EQ(status, 0);
    // Only the saved game is left to load: the program's own autosaves go.
    for (const fs::directory_entry& e : fs::directory_iterator(m_program / "Saves"))
        if (e.path().stem() != name) fs::remove(e.path());

    // Started again: Load, the save (the only one, so selected), Load and OK.
    fs::rename(m_log, m_dir / "first_run.log");
    Launch(m_program, "seabattle", {});
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    auto loadScreen = [&] { return StripAt(kSavesStrip); };
    ASSERT_TRUE(PressUntil(kMenuLoad, loadScreen, [&] { return MenuShown(); })) << Log();
    EXPECT_FALSE(Picture("load_screen").empty());
    ASSERT_TRUE(PressUntil(kSaveOrLoad, check, [&] { return !check(); })) << Log();
    ASSERT_TRUE(PressUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : "); }, check))
        << Log();
    ASSERT_TRUE(WaitForLog("CVR3GAMEManager::ScenarioLoad( 1 ) : OK", FramesMs(240))) << Log();
    WaitFrames(4);
    EXPECT_FALSE(Picture("loaded_battle").empty());
    const std::string log = Log();
    EXPECT_NE(log.find("CVR3GAMEManager::ScenarioLoad( 0 ) : " + name + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("LOAD_SCENARIO ) not set"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
}

// The harbour's save screen: a name typed into the name box, then four
// short presses of Backspace, each held 0.12 s as a hand presses it, take
// its last four letters, one a press; the save is written under what is
// left.
TEST_F(PlayFromTheMenu, EachShortPressOfBackspaceTakesOneLetterOfTheSavesName) {
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    // Start: the harbour; its Menu, its Save: the save screen, with no save
    // yet to choose and an empty name box.
    auto menuShown = [&] { return MenuShown(); };
    ASSERT_TRUE(PressUntil(kStart, [&] { return !menuShown(); }, menuShown)) << Log();
    ASSERT_TRUE(WaitForLight(kShopCard, FramesMs(240))) << Log();
    auto harbourMenu = [&] { return StripAt(kPauseStrip); };
    ASSERT_TRUE(PressUntil(kHarbourMenu, harbourMenu, [&] { return !harbourMenu(); })) << Log();
    auto saveScreen = [&] { return StripAt(kSavesStrip); };
    ASSERT_TRUE(PressUntil(kPauseSave, saveScreen, harbourMenu)) << Log();
    WaitFrames(2);
    ASSERT_EQ(NameInk(), 0);
    // The box clicked until its cursor shows; a name typed.
    ASSERT_TRUE(ClickUntil(kSaveName.x, kSaveName.y, [&] { return NameInk() > 0; })) << Log();
    const int cursorOnly = NameInk();
    Type("abcdefghijkl");
    ASSERT_TRUE(WaitFor([&] { return NameInk() > cursorOnly; })) << Log();
    WaitFrames(2);
    int ink = NameInk();
    EXPECT_FALSE(Picture("name_typed").empty());
    // Four presses of 0.12 s, each waited on until the box shows fewer
    // letters.
    for (int press = 1; press <= 4; ++press) {
        PressKeyFor(XK_BackSpace, 120);
        EXPECT_TRUE(WaitFor([&] { return NameInk() < ink; })) << "press " << press << " took nothing";
        WaitFrames(2);
        ink = NameInk();
    }
    EXPECT_FALSE(Picture("name_shortened").empty());
    // Save, the question, OK: the save is written under the name left.
    const std::string line = "CVR3GAMEManager::ScenarioSave() : ";
    const size_t from = Log().size();
    auto check = [&] { return StripAt(kCheckStrip); };
    ASSERT_TRUE(PressUntil(kSaveOrLoad, check, [&] { return !check(); })) << Log();
    ASSERT_TRUE(PressUntil(kCheckOk, [&] { return Log().find(line + "OK", from) != std::string::npos; }, check))
        << Log();
    const std::string log = Log();
    const size_t at = log.find(line, from);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.substr(at + line.size(), log.find('\n', at) - at - line.size()), "abcdefgh") << log.substr(from);
    EXPECT_TRUE(fs::exists(m_program / "Saves" / "abcdefgh.v3savebin")) << Log();
    EXPECT_EQ(Terminate(), 0);
}

// In the battle, Down tapped twice 0.2 s apart while the program is held
// (stopped, as a busy machine holds it): let go, the program takes both
// taps at the pace they were made, each after the key's 100 ms gate has
// freed itself, and the speed order steps twice, from 0 to -2.
TEST_F(PlayFromTheMenu, DownTappedTwiceWhileTheProgramIsHeldStepsTheSpeedOrderTwice) {
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheBattle());
    ASSERT_TRUE(WaitForLog("CVR3GAMEManager::ScenarioSave() : autosave_battle_begin", FramesMs(240))) << Log();
    ASSERT_TRUE(WaitFrames(6));
    ASSERT_EQ(CheckedSpeedItem(), 4) << "speed order " << CheckedSpeedItem() - 4;
    ASSERT_NO_FATAL_FAILURE(KeysWhileHeld({XK_Down, XK_Down}, 200));
    WaitFor([&] { return CheckedSpeedItem() == 2; });
    ASSERT_TRUE(WaitFrames(4));
    EXPECT_FALSE(Picture("battle_down_twice").empty());
    EXPECT_EQ(CheckedSpeedItem(), 2) << "speed order " << CheckedSpeedItem() - 4;
    EXPECT_EQ(Ended(), -1) << "the program runs";
}

// The battle's load held (the test library tests/common/holdopen, preloaded,
// stops the program at its first open of the battle's map until the test
// lets it go on): Up pressed twice while "Loading..." shows acts on nothing,
// and the battle opens at speed order 0; Up pressed once it shows asks for
// speed order 1.
class PlayFromTheMenuWithTheBattleLoadHeld : public PlayFromTheMenu {
protected:
    std::vector<std::pair<std::string, std::string>> Environment() const override {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {{"LD_PRELOAD", VORNA_HOLD_OPEN_LIB},
                {"VORNA_HOLD_OPEN", "/demo_scenario_1.btlmapxml"},
                {"VORNA_HOLD_DIR", m_dir.string()},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    }
    void KeyNow(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }
};

TEST_F(PlayFromTheMenuWithTheBattleLoadHeld, UpPressedTwiceWhileTheBattleLoadsLeavesItAtSpeedOrderZero) {
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheBattle());
    const fs::path held = m_dir / "held";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(held) || Ended() != -1; }, FramesMs(240))) << Log();
    ASSERT_TRUE(fs::exists(held)) << Log();
    EXPECT_FALSE(Picture("loading").empty());
    KeyNow(XK_Up);
    KeyNow(XK_Up);
    VornaTest::WriteText(m_dir / "release", "");
    ASSERT_TRUE(WaitForLog("CVR3GAMEManager::ScenarioSave() : autosave_battle_begin", FramesMs(240))) << Log();
    ASSERT_TRUE(WaitFrames(6));
    EXPECT_FALSE(Picture("battle").empty());
    EXPECT_EQ(CheckedSpeedItem(), 4) << "speed order " << CheckedSpeedItem() - 4;
    // Up tapped once the battle shows asks for the next order.
    Key(XK_Up);
    WaitFrames(4);
    EXPECT_FALSE(Picture("battle_up").empty());
    EXPECT_EQ(CheckedSpeedItem(), 5) << "speed order " << CheckedSpeedItem() - 4;
    EXPECT_EQ(Ended(), -1) << "the program runs";
}

} // namespace

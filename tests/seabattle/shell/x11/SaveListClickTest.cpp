// The seabattle program in a real 800 x 600 window, played through the X
// server's test extension: with eleven saves the load and save screens'
// list reaches under the main menu's Load and the harbour menu's Save. The
// press on either button, held until its screen shows, chooses no save:
// each screen opens on the list's first save (and the save screen with its
// name in the name box), not on the save under the pointer. A save the
// player does choose is replaced after the screen's question, OK. With
// twenty-six saves the lists run past their foot: the wheel and the scroll
// bar beside each list bring the newest save into view, to be loaded or
// replaced. With twenty-six and with forty saves the bar, dragged down and
// back up in the load screen and in the battle's and the harbour's save
// screens, stays under the pointer and reaches the first save, the newest
// and one between them. A name the game refuses keeps the harbour's save
// screen, with the name and the reason, until a good name is saved; keys
// given while the program is held act in their order and as often as
// given, and on a program that draws slowly at the pace given. Places come from the screens' files; each step is seen in the
// window's pixels and in the program's log, and its picture is kept in the
// test's folder.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/X11Program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;

namespace {

constexpr int kWidth = 800, kHeight = 600;
struct Place {
    int x, y;
};
// Places in the 800 x 600 window, from the screens' files: the main menu
// stands at the left edge, its middle 90 from the top; the harbour's menu,
// the load and save screens and their question in the middle of the window.
constexpr Place kMenuStart = {16 + 128, 90 + 96};
constexpr Place kMenuLoad = {16 + 128, 90 + 228};
constexpr Place kMenuPanel = {16 + 14, 90 + 360};                 // main menu: its panel
constexpr Place kHarbourMenu = {8 + 68, 8 + 24};                   // harbour: Menu
constexpr Place kHarbourMenuStrip = {260 + 20, 185 + 11};          // harbour's menu: its top strip
constexpr Place kShopCard = {8 + 14 + 40, 64 + 32 + 20};           // harbour: the shop's first card, light
constexpr Place kHarbourMenuSave = {260 + 140, 185 + 130};         // harbour's menu: Save
constexpr Place kSavesStrip = {100 + 500, 80 + 22};                // load / save screen: its top strip
constexpr Place kSavesBack = {100 + 410, 80 + 406};                // load / save screen: Back
constexpr Place kSaveButton = {100 + 190, 80 + 406};               // save screen: Save
constexpr Place kCheckStrip = {250 + 270, 240 + 6};                // the screen's question: its top strip
constexpr Place kCheckOk = {250 + 80, 240 + 88};                   // the screen's question: OK
constexpr Place kBattleMenu = {400 + 76 + 48, 8 + 20};             // battle: Menu
constexpr Place kPauseStrip = {260 + 20, 185 + 11};                // battle's pause menu: its top strip
constexpr Place kPauseSave = {260 + 140, 185 + 130};               // battle's pause menu: Save
constexpr Place kPauseLeave = {260 + 140, 185 + 174};              // battle's pause menu: Main menu
// The save list (both screens) and the save screen's name box.
constexpr int kListLeft = 100 + 20, kListTop = 80 + 70, kListRight = 100 + 320;
constexpr int kNameLeft = 100 + 22, kNameTop = 80 + 332, kNameRight = 100 + 318, kNameBottom = 80 + 360;
// The save screens' scenario text and the texts below it, beside the list.
constexpr int kReasonLeft = 100 + 350, kReasonTop = 80 + 100, kReasonRight = 100 + 590, kReasonBottom = 80 + 290;
// The line height of the demo's "Line" font.
constexpr int kRowHeight = 19;
// The foot of the list on the load screen and on the save screens; the
// scroll bar beside the list, as high as it, with square arrows at its ends
// and its track between them.
constexpr int kLoadListBottom = 80 + 330, kSaveListBottom = 80 + 292;
constexpr int kBarLeft = 100 + 326, kBarRight = 100 + 342;
constexpr int kArrow = kBarRight - kBarLeft;
constexpr int kTrackTop = kListTop + kArrow;

// The dark strip along the top of a dialog's panel.
constexpr Rgb kStrip = {27, 37, 52};
// Letters: the list's (light blue-grey, the chosen line's yellow) and the
// name box's (white), over their dark fields.
bool Ink(const Rgb& c) { return c.r > 170; }
bool ChosenInk(const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 130; }
// The middle save's name ends far wider than any other name in the lists:
// its line is the only one wider than kWideWidth.
constexpr const char* kWideEnd = " MMMMMMMMMMMM";
constexpr int kWideWidth = 215;
// How far a drag to an end of the track goes past it.
constexpr int kBeyond = 12;
// The scroll bar's light bar over its dark track.
bool BarLook(const Rgb& c) { return c.Sum() > 190; }

class SaveListClick : public VornaTest::X11ProgramTest {
protected:
    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_program = m_dir / "program";
        fs::create_directories(m_program / "Saves");
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", m_program / "seabattle");
        VornaTest::LinkDemoData(m_program);
        std::string ini = VornaTest::ReadText(m_program / "engine.ini");
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"Width=", "800"}, {"Height=", "600"}}) {
            const size_t at = ini.find(key);
            ASSERT_NE(at, std::string::npos) << key;
            ini.replace(at + key.size(), ini.find('\n', at) - at - key.size(), value);
        }
        fs::remove(m_program / "engine.ini");
        VornaTest::WriteText(m_program / "engine.ini", ini);
        m_log = m_program / "Vorna3Log.log";
    }

    // Started (with the given variables), its Start: the scenario's first
    // harbour; the harbour's Menu, its Save: the save screen, with no save to
    // choose and its name box empty.
    void IntoTheHarbourSaveScreen(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        Launch(m_program, "seabattle", environment);
        ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());
        ASSERT_TRUE(HoldUntil(kMenuStart, [&] { return !MenuShown(); })) << Log();
        ASSERT_TRUE(
            WaitFor([&] { return LogHas("CVR3GAMEManager::BeginScenarioFromFile() : OK"); }, FramesMs(240)))
            << Log();
        WaitFrames(2);
        ASSERT_TRUE(HoldUntil(kHarbourMenu, [&] { return StripAt(kHarbourMenuStrip); })) << Log();
        ASSERT_TRUE(HoldUntil(kHarbourMenuSave, [&] { return StripAt(kSavesStrip); })) << Log();
        WaitFrames(2);
        ASSERT_EQ(NameWidth(), 0) << "no save to choose: the name box is empty";
    }

    // Saves of these names, each a copy of one the driver made in the
    // scenario's first harbour.
    // `at` is where the driver saves: "harbour" or whole seconds of battle.
    void MakeSaves(const std::vector<std::string>& names, const std::string& at = "harbour") {
        const fs::path maker = m_dir / ("maker_" + at);
        const std::string make = "cd '" + std::string(VORNA_BIN_DIR) +
                                 "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./battlesim savegame"
                                 " demo_scenario.scnrxml --at " + at + " --save made --out '" +
                                 maker.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        for (const std::string& name : names)
            fs::copy_file(maker / "Saves" / "made.v3savebin", m_program / "Saves" / (name + ".v3savebin"));
    }
    // Eleven saves named so that each line of the list is as wide as its
    // place in it: "m", "mm", and so on.
    void MakeSaves() {
        std::vector<std::string> names;
        for (int i = 1; i <= 11; ++i) names.push_back(std::string(static_cast<size_t>(i), 'm'));
        MakeSaves(names);
    }
    // The saves with their bytes, by name.
    std::map<std::string, std::string> Saves() const {
        std::map<std::string, std::string> saves;
        for (const fs::directory_entry& e : fs::directory_iterator(m_program / "Saves"))
            if (e.is_regular_file()) saves[e.path().stem().string()] = VornaTest::ReadText(e.path());
        return saves;
    }

    // Save pressed in a save screen where `name` is chosen: the program asks
    // first and changes nothing before OK; OK replaces that save and no
    // other. `question` names a picture of the question, when wanted.
    void ReplaceTheChosenSave(const std::string& name, const std::string& question = "") {
        const std::map<std::string, std::string> before = Saves();
        ASSERT_EQ(before.count(name), 1u) << name;
        ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
        if (!question.empty()) {
            EXPECT_FALSE(Picture(question).empty());
        }
        EXPECT_TRUE(Saves() == before) << "a save changed before OK";
        const size_t from = Log().size();
        ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioSave() : OK", from); }))
            << Log();
        EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioSave() : " + name + "\n", from)) << Log();
        std::map<std::string, std::string> after = Saves();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_NE(after[name], before.at(name)) << name << " was not replaced";
        after[name] = before.at(name);
        EXPECT_TRUE(after == before) << "another save changed";
    }

    // Save, the question's OK: the save written under `saved`, the name the
    // box holds, and the harbour back.
    void SaveTheName(const std::string& saved) {
        const size_t from = Log().size();
        ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
        ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioSave() : OK", from); }))
            << Log();
        EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioSave() : " + saved + "\n", from)) << Log();
        EXPECT_TRUE(fs::is_regular_file(m_program / "Saves" / (saved + ".v3savebin")));
        ASSERT_TRUE(WaitFor([&] { return Ink(Pixel(kShopCard.x, kShopCard.y)) && !StripAt(kSavesStrip); })) << Log();
    }
    // From the harbour, its menu's Save: the save screen again, with the
    // newest save's name in the box; the box clicked and its name taken away
    // by Backspaces, each waited on, down to the box's `cursor` alone.
    void EmptyTheNextSavesBox(int cursor) {
        ASSERT_TRUE(HoldUntil(kHarbourMenu, [&] { return StripAt(kHarbourMenuStrip); })) << Log();
        ASSERT_TRUE(HoldUntil(kHarbourMenuSave, [&] { return StripAt(kSavesStrip); })) << Log();
        WaitFrames(2);
        const int named = NameWidth();
        ASSERT_GT(named, cursor) << "the newest save's name";
        const int nameX = (kNameLeft + kNameRight) / 2, nameY = (kNameTop + kNameBottom) / 2;
        ASSERT_TRUE(ClickUntil(nameX, nameY, [&] { return NameWidth() > named; })) << Log();
        for (int width = NameWidth(); width > cursor; width = NameWidth()) {
            PressKeyFor(XK_BackSpace, 120);
            ASSERT_TRUE(WaitFor([&] { return NameWidth() < width; })) << "a Backspace took nothing";
        }
        ASSERT_EQ(NameWidth(), cursor) << "the box holds its cursor alone";
    }
    // When each frame of a program drawn slowly was shown, as the preloaded
    // library wrote it: ms of the monotonic clock, the test's steady clock.
    static std::vector<long> FramesShown(const fs::path& file) {
        std::vector<long> at;
        std::istringstream lines(VornaTest::ReadText(file));
        for (long t = 0; lines >> t;) at.push_back(t);
        return at;
    }
    // Whether the first frames shown after the program was last held (the
    // longest pause, of over 200 ms) came less than `ms` apart: those took
    // what was given while it was held.
    static bool FramesAfterTheHoldCameUnder(const fs::path& file, long ms) {
        const std::vector<long> at = FramesShown(file);
        size_t held = 0;
        for (size_t i = 1; i < at.size(); ++i)
            if (at[i] - at[i - 1] > 200) held = i;
        if (held == 0 || held + 4 > at.size()) return false;
        for (size_t i = held + 1; i < held + 4; ++i)
            if (at[i] - at[i - 1] >= ms) return false;
        return true;
    }
    // The longest time between two frames shown from `fromMs` to `toMs`.
    static long LongestFrameBetween(const fs::path& file, long fromMs, long toMs) {
        const std::vector<long> at = FramesShown(file);
        long longest = 0;
        for (size_t i = 1; i < at.size(); ++i)
            if (at[i] > fromMs && at[i] <= toMs) longest = std::max(longest, at[i] - at[i - 1]);
        return longest;
    }
    // How far apart the frames came, for a failure's message.
    static std::string FrameTimes(const fs::path& file) {
        const std::vector<long> at = FramesShown(file);
        std::vector<long> apart;
        for (size_t i = 1; i < at.size(); ++i) apart.push_back(at[i] - at[i - 1]);
        if (apart.empty()) return "no frames were written";
        std::sort(apart.begin(), apart.end());
        return std::to_string(apart.size()) + " frames " + std::to_string(apart[apart.size() / 2]) +
               " ms apart (median), at most " + std::to_string(apart.back()) + " ms";
    }
    std::string Log() const { return VornaTest::ReadText(m_log); }
    bool LogHas(const std::string& text, size_t from = 0) const { return Log().find(text, from) != std::string::npos; }
    bool StripAt(Place p) const { return Pixel(p.x, p.y).Near(kStrip, 14); }
    bool MenuShown() const { return Pixel(kMenuPanel.x, kMenuPanel.y).Near(m_menu, 8); }

    // Waits for the program's window and for its main menu to stand still;
    // keeps the colour of the menu's panel.
    void WaitForTheMenu() {
        ASSERT_TRUE(WaitForWindow([&] { return LogHas("Start Main Loop"); }, kWidth, kHeight)) << Log();
        const bool still = WaitFor([&] {
            const Rgb before = m_menu;
            m_menu = Pixel(kMenuPanel.x, kMenuPanel.y);
            WaitFrames(1);
            return m_menu.Valid() && m_menu.Sum() > 0 && m_menu.Near(before, 0);
        });
        ASSERT_TRUE(still) << "nothing drawn, or the menu does not stand still";
    }
    // The button at the place held down until `shown` holds (the screen it
    // opens is drawn), then let go.
    bool HoldUntil(Place p, const std::function<bool()>& shown) { return ClickUntil(p.x, p.y, shown); }

    // The leftmost and rightmost column of a box that hold ink; {-1, -1}
    // for none.
    std::pair<int, int> InkSpan(int left, int top, int right, int bottom,
                                const std::function<bool(const Rgb&)>& ink = Ink) const {
        // One read of the window for the whole box: a box watched closely
        // must not keep the X server from the input it is given meanwhile.
        std::pair<int, int> span{-1, -1};
        XImage* image = XGetImage(m_display, m_window, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (!image) return span;
        for (int x = 0; x < right - left; ++x)
            for (int y = 0; y < bottom - top; ++y) {
                const unsigned long p = XGetPixel(image, x, y);
                if (ink({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                         static_cast<int>(p & 0xFF)})) {
                    if (span.first < 0) span.first = left + x;
                    span.second = left + x;
                    break;
                }
            }
        XDestroyImage(image);
        return span;
    }
    int RowTop(int row) const { return kListTop + row * kRowHeight; }
    int RowAt(int y) const { return (y - kListTop) / kRowHeight; }
    // The width of a line's letters; 0 for none.
    int RowWidth(int row) const {
        const auto span = InkSpan(kListLeft, RowTop(row) + 2, kListRight, RowTop(row) + kRowHeight - 2);
        return span.first < 0 ? 0 : span.second - span.first + 1;
    }
    int NameWidth() const {
        const auto span = InkSpan(kNameLeft + 2, kNameTop + 3, kNameRight - 2, kNameBottom - 3);
        return span.first < 0 ? 0 : span.second - span.first + 1;
    }
    // The lines of letters the save's texts beside the list show, from the
    // scenario's text down.
    int ReasonLines() const {
        int lines = 0;
        bool inLine = false;
        for (int y = kReasonTop; y < kReasonBottom; ++y) {
            const bool ink = CountPixels(kReasonLeft, y, kReasonRight - kReasonLeft, 1, Ink) > 0;
            if (ink && !inLine) ++lines;
            inLine = ink;
        }
        return lines;
    }
    // Whether a line shows the chosen line's yellow letters.
    bool RowChosen(int row) const {
        return CountPixels(kListLeft, RowTop(row) + 2, kListRight - kListLeft, kRowHeight - 4, ChosenInk) > 8;
    }

    // The bands of rows of the list, top to bottom, that hold letters: one
    // a line the list shows.
    std::vector<std::pair<int, int>> Lines(int listBottom) const {
        std::vector<std::pair<int, int>> lines;
        for (int y = kListTop; y < listBottom; ++y) {
            if (CountPixels(kListLeft, y, kListRight - kListLeft, 1, Ink) == 0) continue;
            if (!lines.empty() && lines.back().second == y - 1) lines.back().second = y;
            else lines.emplace_back(y, y);
        }
        return lines;
    }
    bool LineChosen(const std::pair<int, int>& line) const {
        return CountPixels(kListLeft, line.first, kListRight - kListLeft, line.second - line.first + 1, ChosenInk) > 8;
    }
    int LineWidth(const std::pair<int, int>& line) const {
        const auto span = InkSpan(kListLeft, line.first, kListRight, line.second + 1);
        return span.first < 0 ? 0 : span.second - span.first + 1;
    }
    // The rows of the bar in the scroll bar's middle column, {-1, -1} for none.
    std::pair<int, int> Bar(int listBottom) const {
        std::pair<int, int> bar{-1, -1};
        for (int y = kTrackTop; y < listBottom - kArrow; ++y)
            if (BarLook(Pixel(kBarLeft + 4, y))) {
                if (bar.first < 0) bar.first = y;
                bar.second = y;
            }
        return bar;
    }
    // Whether the bar stands at the far end of its track (the foot of the
    // list's lines in view).
    bool BarAtEnd(int listBottom) const { return BarLook(Pixel(kBarLeft + 4, listBottom - kArrow - 2)); }
    std::string DescribeLines(int listBottom) const {
        std::string text;
        for (const auto& [top, bottom] : Lines(listBottom))
            text += " " + std::to_string(top) + ".." + std::to_string(bottom);
        return "lines:" + text;
    }

    // The bar pressed in its middle and dragged along its track, a few
    // pixels a frame, up to `travel` pixels (down when positive) or until
    // `reached` holds; then let go. Whether `reached` held. All the way the
    // pointer stays on the bar, which follows it.
    bool DragBar(int listBottom, int travel, const std::function<bool()>& reached) {
        const std::pair<int, int> bar = Bar(listBottom);
        EXPECT_GE(bar.first, 0) << "no bar";
        if (bar.first < 0) return false;
        const int x = kBarLeft + kArrow / 2, grip = (bar.first + bar.second) / 2;
        MovePointer(x, grip);
        Button(true);
        WaitForTheProgramToSeeIt();
        bool held = reached();
        for (int moved = 0; !held && moved != travel;) {
            moved = travel > 0 ? std::min(travel, moved + 4) : std::max(travel, moved - 4);
            MovePointer(x, grip + moved);
            // Where the pointer holds the bar, stopped at the track's ends.
            const int lead =
                std::clamp(bar.first + moved, kTrackTop, listBottom - kArrow - 1 - (bar.second - bar.first));
            EXPECT_NEAR(Bar(listBottom).first, lead, 1) << "the bar does not follow the pointer at " << grip + moved;
            held = reached();
        }
        Button(false);
        WaitForTheProgramToSeeIt();
        return held;
    }
    // The bar dragged down to the end of its track, or up to its start, and
    // the pointer a little further.
    bool DragBarToTheEnd(int listBottom) {
        const std::pair<int, int> bar = Bar(listBottom);
        DragBar(listBottom, (listBottom - kArrow - 1) - bar.second + kBeyond, [] { return false; });
        return WaitFor([&] { return BarAtEnd(listBottom); });
    }
    bool DragBarToTheStart(int listBottom) {
        const std::pair<int, int> bar = Bar(listBottom);
        DragBar(listBottom, kTrackTop - bar.first - kBeyond, [] { return false; });
        return WaitFor([&] { return Bar(listBottom).first == kTrackTop; });
    }
    // The line of the wide name, standing whole in the list two lines or
    // more away from its top and foot; {-1, -1} when there is none.
    std::pair<int, int> WideLine(int listBottom) const {
        for (const auto& line : Lines(listBottom))
            if (LineWidth(line) > kWideWidth && line.first > kListTop + 2 * kRowHeight &&
                line.second < listBottom - 2 * kRowHeight)
                return line;
        return {-1, -1};
    }
    // The line chosen with a click; on a save screen its name also goes
    // into the name box.
    void Choose(const std::pair<int, int>& line, bool saveScreen, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(ClickUntil(kListLeft + 40, (line.first + line.second) / 2, [&] { return LineChosen(line); }))
            << Log();
        if (saveScreen) {
            EXPECT_TRUE(WaitFor([&] { return std::abs(NameWidth() - LineWidth(line)) <= 3; }))
                << NameWidth() << " against " << LineWidth(line);
        }
        EXPECT_FALSE(Picture(what).empty());
    }
    // On a load or save screen: the bar dragged down to the end of its
    // track, the list's last line (the newest save) chosen; back up to its
    // start, the first line (the first save) chosen; down again until the
    // wide name stands in the list, that line chosen.
    void ChooseTheEndsAndTheMiddle(int listBottom, bool saveScreen, const std::string& screen) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(DragBarToTheEnd(listBottom)) << "the dragged bar is not at the end";
        auto lines = Lines(listBottom);
        ASSERT_FALSE(lines.empty());
        EXPECT_GT(lines.back().second, listBottom - kRowHeight) << "the last line is not at the list's foot";
        ASSERT_NO_FATAL_FAILURE(Choose(lines.back(), saveScreen, screen + "_last"));

        ASSERT_TRUE(DragBarToTheStart(listBottom)) << "the dragged bar is not at the start";
        lines = Lines(listBottom);
        ASSERT_FALSE(lines.empty());
        EXPECT_LT(lines.front().first, kListTop + kRowHeight / 2) << "the list does not show its first line";
        ASSERT_NO_FATAL_FAILURE(Choose(lines.front(), saveScreen, screen + "_first"));

        const int track = listBottom - kArrow - kTrackTop;
        ASSERT_TRUE(DragBar(listBottom, track, [&] { return WideLine(listBottom).first >= 0; }))
            << "the drag never brings the middle save into view; " << DescribeLines(listBottom);
        const std::pair<int, int> wide = WideLine(listBottom);
        ASSERT_GE(wide.first, 0) << "the middle save left the list on the release";
        EXPECT_NE(Bar(listBottom).first, kTrackTop);
        EXPECT_FALSE(BarAtEnd(listBottom));
        ASSERT_NO_FATAL_FAILURE(Choose(wide, saveScreen, screen + "_middle"));
    }

    // Saves "save 01" on, the one in the middle of them a battle with a
    // wide name, the others harbours. The load screen chooses the first,
    // the newest and the middle save and loads the middle one, into its
    // battle; the battle's save screen chooses the three and replaces the
    // middle one. The load screen again loads the newest, into its harbour,
    // and the harbour's save screen chooses the three and replaces the first.
    void DragTheBarsOfEveryScreen(int count) {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) names.push_back((i < 10 ? "save 0" : "save ") + std::to_string(i));
        std::string& middle = names[static_cast<size_t>(count / 2)];
        middle += kWideEnd;
        const std::string between = middle, newest = names.back();
        std::vector<std::string> harbours = names;
        harbours.erase(std::find(harbours.begin(), harbours.end(), between));
        ASSERT_NO_FATAL_FAILURE(MakeSaves(harbours));
        ASSERT_NO_FATAL_FAILURE(MakeSaves({between}, "5"));
        Launch(m_program, "seabattle", {});
        ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());

        // The load screen: the three chosen, the middle one loaded.
        ASSERT_TRUE(HoldUntil(kMenuLoad, [&] { return StripAt(kSavesStrip); })) << Log();
        ASSERT_TRUE(WaitFor([&] { return Lines(kLoadListBottom).size() == 13; })) << DescribeLines(kLoadListBottom);
        ASSERT_NO_FATAL_FAILURE(ChooseTheEndsAndTheMiddle(kLoadListBottom, false, "load"));
        ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
        size_t from = Log().size();
        ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : OK", from); }))
            << Log();
        EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : " + between + "\n", from)) << Log();

        // The battle's pause menu, its Save: the three chosen, the middle one
        // replaced; the battle again.
        auto paused = [&] { return StripAt(kPauseStrip); };
        ASSERT_TRUE(ClickUntil(kBattleMenu.x, kBattleMenu.y, paused, 4, FramesMs(20), [&] { return !paused(); }))
            << Log();
        auto saves = [&] { return StripAt(kSavesStrip); };
        ASSERT_TRUE(ClickUntil(kPauseSave.x, kPauseSave.y, saves, 4, FramesMs(20), paused)) << Log();
        ASSERT_TRUE(WaitFor([&] { return Lines(kSaveListBottom).size() == 11; })) << DescribeLines(kSaveListBottom);
        ASSERT_NO_FATAL_FAILURE(ChooseTheEndsAndTheMiddle(kSaveListBottom, true, "battle_save"));
        ASSERT_NO_FATAL_FAILURE(ReplaceTheChosenSave(between));

        // Its Main menu, the load screen again: the newest loaded.
        ASSERT_TRUE(ClickUntil(kBattleMenu.x, kBattleMenu.y, paused, 4, FramesMs(20), [&] { return !paused(); }))
            << Log();
        ASSERT_TRUE(ClickUntil(kPauseLeave.x, kPauseLeave.y, [&] { return MenuShown(); })) << Log();
        ASSERT_TRUE(HoldUntil(kMenuLoad, [&] { return StripAt(kSavesStrip); })) << Log();
        ASSERT_TRUE(WaitFor([&] { return Lines(kLoadListBottom).size() == 13; })) << DescribeLines(kLoadListBottom);
        ASSERT_TRUE(DragBarToTheEnd(kLoadListBottom)) << "the dragged bar is not at the end";
        ASSERT_NO_FATAL_FAILURE(Choose(Lines(kLoadListBottom).back(), false, "load_newest"));
        ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
        from = Log().size();
        ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : OK", from); }))
            << Log();
        EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : " + newest + "\n", from)) << Log();

        // The harbour's menu, its Save: the three chosen, then the first
        // chosen again and replaced.
        WaitFrames(2);
        ASSERT_TRUE(HoldUntil(kHarbourMenu, [&] { return StripAt(kHarbourMenuStrip); })) << Log();
        ASSERT_TRUE(HoldUntil(kHarbourMenuSave, [&] { return StripAt(kSavesStrip); })) << Log();
        ASSERT_TRUE(WaitFor([&] { return Lines(kSaveListBottom).size() == 11; })) << DescribeLines(kSaveListBottom);
        ASSERT_NO_FATAL_FAILURE(ChooseTheEndsAndTheMiddle(kSaveListBottom, true, "harbour_save"));
        ASSERT_TRUE(DragBarToTheStart(kSaveListBottom)) << "the dragged bar is not at the start";
        ASSERT_NO_FATAL_FAILURE(Choose(Lines(kSaveListBottom).front(), true, "harbour_save_first_again"));
        ASSERT_NO_FATAL_FAILURE(ReplaceTheChosenSave(Saves().begin()->first));
        EXPECT_EQ(Terminate(), 0);
    }

    fs::path m_program, m_log;
    Rgb m_menu;
};

TEST_F(SaveListClick, LoadAndSaveOpenOnTheFirstSaveNotTheOneUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(MakeSaves());
    Launch(m_program, "seabattle", {});
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());

    // The main menu's Load, held until the load screen shows over it: the
    // first save is chosen, not the one under the pointer.
    const int underLoad = RowAt(kMenuLoad.y);
    ASSERT_GT(underLoad, 0);
    ASSERT_LT(underLoad, 11);
    ASSERT_FALSE(StripAt(kSavesStrip));
    ASSERT_TRUE(HoldUntil(kMenuLoad, [&] { return StripAt(kSavesStrip); })) << Log();
    WaitFrames(2);
    EXPECT_FALSE(Picture("load_screen").empty());
    EXPECT_TRUE(RowChosen(0));
    EXPECT_FALSE(RowChosen(underLoad)) << "the press chose line " << underLoad;
    ASSERT_TRUE(HoldUntil(kSavesBack, [&] { return MenuShown(); })) << Log();

    // Start: the scenario's first harbour (its own autosave joins the
    // saves); its Menu: the harbour's menu.
    ASSERT_TRUE(HoldUntil(kMenuStart, [&] { return !MenuShown(); })) << Log();
    ASSERT_TRUE(WaitFor([&] { return LogHas("CVR3GAMEManager::BeginScenarioFromFile() : OK"); }, FramesMs(240)))
        << Log();
    WaitFrames(2);
    EXPECT_FALSE(Picture("harbour").empty());
    ASSERT_FALSE(StripAt(kHarbourMenuStrip));
    ASSERT_TRUE(HoldUntil(kHarbourMenu, [&] { return StripAt(kHarbourMenuStrip); })) << Log();
    EXPECT_FALSE(Picture("harbour_menu").empty());

    // Its Save, held until the save screen shows: the first save is chosen
    // and its name stands in the name box.
    const int underSave = RowAt(kHarbourMenuSave.y);
    ASSERT_GT(underSave, 0);
    ASSERT_LT(underSave, 11);
    const std::map<std::string, std::string> before = Saves();
    ASSERT_GE(before.size(), 11u);
    ASSERT_FALSE(StripAt(kSavesStrip));
    ASSERT_TRUE(HoldUntil(kHarbourMenuSave, [&] { return StripAt(kSavesStrip); })) << Log();
    WaitFrames(2);
    EXPECT_FALSE(Picture("save_screen").empty());
    EXPECT_TRUE(RowChosen(0));
    EXPECT_FALSE(RowChosen(underSave)) << "the press chose line " << underSave;
    const int first = RowWidth(0), under = RowWidth(underSave);
    ASSERT_GT(first, 0);
    ASSERT_GT(std::abs(under - first), 10) << "the lines are too much alike to tell apart";
    EXPECT_NEAR(NameWidth(), first, 3) << "the name box does not show the first save's name";

    // A save the player chooses: its name goes into the box; Save asks
    // first, OK replaces that save and no other.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before) names.push_back(name);
    std::sort(names.begin(), names.end());
    const int chosen = 3;
    const std::string name = names[chosen];
    ASSERT_TRUE(ClickUntil(kListLeft + 40, RowTop(chosen) + kRowHeight / 2, [&] { return RowChosen(chosen); }))
        << Log();
    EXPECT_TRUE(WaitFor([&] { return std::abs(NameWidth() - RowWidth(chosen)) <= 3; }));
    EXPECT_FALSE(Picture("save_chosen").empty());
    ASSERT_FALSE(StripAt(kCheckStrip));
    ASSERT_NO_FATAL_FAILURE(ReplaceTheChosenSave(name, "save_question"));
    EXPECT_EQ(Terminate(), 0);
}

// Twenty-six saves: the main menu's Load shows thirteen of them and the
// harbour's Save eleven, each list with its scroll bar beside it. The wheel
// over the load screen's list brings the bar to the end of its track, where
// the newest save stands whole at the foot of the list: chosen, it is the
// one the game loads. In the harbour's Save the bar, dragged down to the end
// of its track, does the same: the newest save, chosen, is replaced after
// the screen's question.
TEST_F(SaveListClick, TheNewestOfTwentySixSavesIsReachedByTheWheelAndByTheBar) {
    std::vector<std::string> names;
    for (int i = 1; i <= 26; ++i) names.push_back((i < 10 ? "save 0" : "save ") + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(MakeSaves(names));
    const std::string newest = names.back();
    Launch(m_program, "seabattle", {});
    ASSERT_NO_FATAL_FAILURE(WaitForTheMenu());

    // Load: thirteen lines, the bar at the top of its track.
    ASSERT_TRUE(HoldUntil(kMenuLoad, [&] { return StripAt(kSavesStrip); })) << Log();
    EXPECT_TRUE(WaitFor([&] { return Lines(kLoadListBottom).size() == 13; })) << DescribeLines(kLoadListBottom);
    EXPECT_FALSE(Picture("load_26").empty());
    EXPECT_EQ(Bar(kLoadListBottom).first, kTrackTop);
    ASSERT_FALSE(BarAtEnd(kLoadListBottom));

    // The wheel over the lines, a notch at a time, until the bar stands at
    // the end of its track; the newest save is the list's last line.
    MovePointer(kListLeft + 150, kListTop + 100);
    for (int notch = 0; notch < 40 && !BarAtEnd(kLoadListBottom); ++notch) Wheel(5);
    ASSERT_TRUE(BarAtEnd(kLoadListBottom)) << "the wheel does not bring the bar to the end of its track";
    WaitFrames(2);
    EXPECT_FALSE(Picture("load_wheeled").empty());
    auto lines = Lines(kLoadListBottom);
    ASSERT_FALSE(lines.empty());
    auto last = lines.back();
    ASSERT_TRUE(ClickUntil(kListLeft + 40, (last.first + last.second) / 2, [&] { return LineChosen(last); }))
        << Log();
    ASSERT_FALSE(StripAt(kCheckStrip));
    ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
    size_t from = Log().size();
    ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : OK", from); }))
        << Log();
    EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioLoad( 0 ) : " + newest + "\n", from)) << Log();

    // The loaded scenario's harbour, its menu, its Save: eleven lines (its
    // own autosave comes first), the bar at the top of its track.
    WaitFrames(2);
    ASSERT_FALSE(StripAt(kHarbourMenuStrip));
    ASSERT_TRUE(HoldUntil(kHarbourMenu, [&] { return StripAt(kHarbourMenuStrip); })) << Log();
    ASSERT_FALSE(StripAt(kSavesStrip));
    ASSERT_TRUE(HoldUntil(kHarbourMenuSave, [&] { return StripAt(kSavesStrip); })) << Log();
    EXPECT_TRUE(WaitFor([&] { return Lines(kSaveListBottom).size() == 11; })) << DescribeLines(kSaveListBottom);
    EXPECT_FALSE(Picture("save_26").empty());
    const std::map<std::string, std::string> before = Saves();
    ASSERT_GE(before.size(), 26u);
    const std::pair<int, int> bar = Bar(kSaveListBottom);
    ASSERT_EQ(bar.first, kTrackTop);
    ASSERT_FALSE(BarAtEnd(kSaveListBottom));

    // The bar taken in the middle and dragged down to the end of its track,
    // a few pixels a frame; let go, it stays there.
    const int x = kBarLeft + kArrow / 2, grip = (bar.first + bar.second) / 2;
    const int travel = (kSaveListBottom - kArrow - 1) - bar.second;
    MovePointer(x, grip);
    Button(true);
    WaitForTheProgramToSeeIt();
    for (int moved = 0; moved < travel;) {
        moved = std::min(travel, moved + 6);
        MovePointer(x, grip + moved);
    }
    Button(false);
    WaitForTheProgramToSeeIt();
    ASSERT_TRUE(WaitFor([&] { return BarAtEnd(kSaveListBottom); })) << "the dragged bar is not at the end";
    EXPECT_FALSE(Picture("save_dragged").empty());

    // The list's last line, chosen: the newest save's name goes into the
    // box; Save asks first, OK replaces that save and no other.
    lines = Lines(kSaveListBottom);
    ASSERT_FALSE(lines.empty());
    last = lines.back();
    ASSERT_TRUE(ClickUntil(kListLeft + 40, (last.first + last.second) / 2, [&] { return LineChosen(last); }))
        << Log();
    EXPECT_TRUE(WaitFor([&] { return std::abs(NameWidth() - LineWidth(last)) <= 3; }));
    EXPECT_FALSE(Picture("save_newest_chosen").empty());
    ASSERT_FALSE(StripAt(kCheckStrip));
    ASSERT_NO_FATAL_FAILURE(ReplaceTheChosenSave(newest));
    EXPECT_EQ(Terminate(), 0);
}

// The harbour's save screen with no saves yet: "a/b" typed into the name
// box, Save and the question's OK keep the save screen, the name in its box
// and the reason in the save's texts beside the list, and write nothing.
// The box clicked again, three short Backspaces and "fixed1": Save and OK
// write that save and bring the harbour back.
TEST_F(SaveListClick, ARefusedNameKeepsTheSaveScreenWithTheNameAndTheReason) {
    ASSERT_NO_FATAL_FAILURE(IntoTheHarbourSaveScreen());
    ASSERT_EQ(ReasonLines(), 0) << "no save to choose: its texts are empty";

    // The box clicked until its cursor shows; "a/b" typed.
    const int nameX = (kNameLeft + kNameRight) / 2, nameY = (kNameTop + kNameBottom) / 2;
    ASSERT_TRUE(ClickUntil(nameX, nameY, [&] { return NameWidth() > 0; })) << Log();
    const int cursor = NameWidth();
    Type("a");
    Key(XK_slash);
    Type("b");
    ASSERT_TRUE(WaitFor([&] { return NameWidth() > cursor + 12; })) << Log();
    // Save, the question, OK: the save screen stays, without its question.
    const size_t from = Log().size();
    ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
    ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioSave() : a/b\n", from); }))
        << Log();
    ASSERT_TRUE(WaitFor([&] { return ReasonLines() >= 2; })) << "no reason shown; " << Log();
    WaitFrames(2);
    EXPECT_FALSE(Picture("refused_name").empty());
    EXPECT_TRUE(StripAt(kSavesStrip));
    EXPECT_FALSE(StripAt(kCheckStrip));
    EXPECT_TRUE(LogHas("CVR3GAMEIO::SaveScenario() : save name not allowed : a/b", from)) << Log();
    EXPECT_FALSE(LogHas("CVR3GAMEManager::ScenarioSave() : OK", from)) << Log();
    const int typed = NameWidth();
    EXPECT_GE(typed, cursor + 12) << "the name left its box";
    EXPECT_TRUE(Saves().empty());

    // The box clicked again, three short Backspaces, each waited on until the
    // name is shorter; "fixed1" typed.
    ASSERT_TRUE(ClickUntil(nameX, nameY, [&] { return NameWidth() > typed; })) << Log();
    int width = NameWidth();
    for (int press = 1; press <= 3; ++press) {
        PressKeyFor(XK_BackSpace, 120);
        ASSERT_TRUE(WaitFor([&] { return NameWidth() < width; })) << "press " << press << " took nothing";
        WaitFrames(2);
        width = NameWidth();
    }
    Type("fixed1");
    ASSERT_TRUE(WaitFor([&] { return NameWidth() > typed; })) << Log();
    ASSERT_TRUE(HoldUntil(kSaveButton, [&] { return StripAt(kCheckStrip); })) << Log();
    ASSERT_TRUE(HoldUntil(kCheckOk, [&] { return LogHas("CVR3GAMEManager::ScenarioSave() : OK", from); })) << Log();
    EXPECT_TRUE(LogHas("CVR3GAMEManager::ScenarioSave() : fixed1\n", from)) << Log();
    EXPECT_TRUE(fs::is_regular_file(m_program / "Saves" / "fixed1.v3savebin"));
    // The harbour again: its shop's first card shows, the save screen does
    // not.
    EXPECT_TRUE(WaitFor([&] { return Ink(Pixel(kShopCard.x, kShopCard.y)) && !StripAt(kSavesStrip); })) << Log();
    EXPECT_FALSE(Picture("saved_fixed1").empty());
    EXPECT_EQ(Terminate(), 0);
}

// The harbour's save screen: a name typed into the name box; then, while
// the program is held (as a busy machine holds it), keys given one after
// the other, at once or 0.15 s apart as a player taps them. Let go, the
// program takes each in the order given and as often as given: Save and
// the question's OK write the name they leave and bring the harbour back.
// Its menu opens the save screen again for the next, with the newest
// save's name in the box, which Backspaces take away first.
TEST_F(SaveListClick, KeysGivenWhileTheProgramIsHeldActInTheirOrderAndAsOftenAsGiven) {
    ASSERT_NO_FATAL_FAILURE(IntoTheHarbourSaveScreen());
    const int nameX = (kNameLeft + kNameRight) / 2, nameY = (kNameTop + kNameBottom) / 2;
    ASSERT_TRUE(ClickUntil(nameX, nameY, [&] { return NameWidth() > 0; })) << Log();
    const int cursor = NameWidth();
    bool first = true;
    for (const VornaTest::KeysGivenWhileHeld& keys : VornaTest::kKeysGivenWhileHeld) {
        SCOPED_TRACE(keys.saved);
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(EmptyTheNextSavesBox(cursor));
        }
        first = false;
        if (*keys.typed) {
            Type(keys.typed);
            ASSERT_TRUE(WaitFor([&] { return NameWidth() > cursor + 12; })) << Log();
        }
        WaitFrames(2);
        ASSERT_NO_FATAL_FAILURE(KeysWhileHeld(keys.held, keys.apartMs));
        WaitFrames(2);
        EXPECT_FALSE(Picture(std::string(keys.saved) + "_typed").empty());
        ASSERT_NO_FATAL_FAILURE(SaveTheName(keys.saved));
    }
    EXPECT_EQ(Terminate(), 0);
}

// A program that draws slowly: the buffer swap that shows each frame held
// until 60 ms after the one before, so the frames come 60 ms apart with
// most of each between its read of its input and its present (a pace that
// counted from the present would take the second of two taps 120 ms after
// the first, past the box's gate). In the harbour's save screen, after
// "abcdef": two Backspaces given 40 ms apart while the program is held
// reach the name box in frames less than its 100 ms apart, and the box
// takes one of them ("abcde"). A machine too busy to draw those frames
// under 100 ms apart lets the box take both, as it should: the two are
// given again, up to four times, until frames that quick took them (and
// when none did, "abcd" is saved, the two not judged). Then, the box
// emptied and "abcdefghijkl" typed, ten Backspaces tapped 150 ms apart
// while the program runs each take a character ("ab"): the box keeps up
// with the taps (judged where the frames came evenly, as the library sets
// them; the name left is saved either way).
TEST_F(SaveListClick, OnAProgramThatDrawsSlowlyKeysKeepThePaceTheyWereGivenAt) {
    const fs::path frames = m_dir / "frames.txt";
    ASSERT_NO_FATAL_FAILURE(IntoTheHarbourSaveScreen(
        {{"LD_PRELOAD", VORNA_SLOW_DRAW_LIB}, {"VORNA_TEST_FRAME_MS", "60"}, {"VORNA_TEST_FRAMES", frames.string()}}));
    const int nameX = (kNameLeft + kNameRight) / 2, nameY = (kNameTop + kNameBottom) / 2;
    ASSERT_TRUE(ClickUntil(nameX, nameY, [&] { return NameWidth() > 0; })) << Log();
    const int cursor = NameWidth();
    // Typed, a character at a time, until it shows; the box's width then.
    const auto typed = [&](const char* text) {
        const int before = NameWidth();
        Type(text);
        EXPECT_TRUE(WaitFor([&] { return NameWidth() > before; })) << Log();
        WaitFrames(2);
        return NameWidth();
    };
    const int bothTaken = typed("abcd");
    bool quick = false;
    for (int attempt = 0; attempt < 4 && !quick; ++attempt) {
        const int oneTaken = typed("e");
        typed("f");
        ASSERT_NO_FATAL_FAILURE(KeysWhileHeld({XK_BackSpace, XK_BackSpace}, 40));
        WaitFrames(4);
        const int now = NameWidth();
        quick = FramesAfterTheHoldCameUnder(frames, 100);
        if (quick) {
            EXPECT_EQ(now, oneTaken) << "not one Backspace taken; " << FrameTimes(frames);
            break;
        }
        // Frames too slow for the box's gate: it takes one or both.
        ASSERT_TRUE(now == oneTaken || now == bothTaken) << "the box took none; " << FrameTimes(frames);
        if (now == oneTaken) {
            ASSERT_NO_FATAL_FAILURE(PressKeyFor(XK_BackSpace, 40));
            ASSERT_TRUE(WaitFor([&] { return NameWidth() == bothTaken; })) << "a Backspace took nothing";
        }
    }
    // A machine that never drew them so quickly leaves the box with both
    // taken each time: nothing to judge of the two, but the ten below.
    if (!quick)
        std::printf("The two Backspaces were not judged: no frames under 100 ms apart took them; %s\n",
                    FrameTimes(frames).c_str());
    const std::string saved = quick ? "abcde" : "abcd";
    EXPECT_FALSE(Picture("slow_" + saved + "_typed").empty());
    ASSERT_NO_FATAL_FAILURE(SaveTheName(saved)) << FrameTimes(frames);

    ASSERT_NO_FATAL_FAILURE(EmptyTheNextSavesBox(cursor));
    Type("abcdefghijkl");
    ASSERT_TRUE(WaitFor([&] { return NameWidth() > cursor + 60; })) << Log();
    WaitFrames(2);
    // Each tap 40 ms down, the next 150 ms after it; meanwhile the box is
    // watched for each character it takes, and how long after its tap.
    const KeyCode backspace = XKeysymToKeycode(m_display, XK_BackSpace);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> tapped, taken;
    int width = NameWidth();
    const auto watch = [&](Clock::time_point until) {
        do {
            if (const int now = NameWidth(); now >= 0 && now < width) {
                width = now;
                taken.push_back(Clock::now());
            }
            VornaTest::SleepMs(5);
        } while (Clock::now() < until);
    };
    for (int tap = 0; tap < 10; ++tap) {
        // 150 ms after the tap before, however late this test got to it: the
        // X server stamps each tap as it takes it.
        const auto at = tapped.empty() ? Clock::now() : tapped.back() + std::chrono::milliseconds(150);
        watch(at);
        tapped.push_back(Clock::now());
        XTestFakeKeyEvent(m_display, backspace, True, CurrentTime);
        XSync(m_display, False);
        watch(at + std::chrono::milliseconds(40));
        XTestFakeKeyEvent(m_display, backspace, False, CurrentTime);
        XSync(m_display, False);
    }
    WaitFor([&] {
        watch(Clock::now());
        return taken.size() >= 10;
    });
    WaitFrames(4);
    watch(Clock::now());
    // Judged where the program drew its frames as evenly as the library
    // sets them: a tap that had to wait for a frame much longer than the
    // next one did can reach the box's gate less than its 100 ms after the
    // one before, and be taken as one with it (a busy machine's stalls).
    const auto ms = [](Clock::time_point t) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    const long uneven = LongestFrameBetween(frames, ms(tapped.front()), ms(Clock::now()));
    if (uneven < 75)
        EXPECT_EQ(taken.size(), 10u) << FrameTimes(frames);
    else
        std::printf("The ten Backspaces were not judged: a frame of %ld ms came among them; %zu taken\n", uneven,
                    taken.size());
    // How long after its tap the box showed each character gone: a figure
    // for the one who reads the run, not a limit.
    long latest = 0;
    for (size_t i = 0; i < std::min(taken.size(), tapped.size()); ++i)
        latest = std::max(latest, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        taken[i] - tapped[i])
                                                        .count()));
    RecordProperty("BackspaceShownAtMostMsAfterItsTap", static_cast<int>(latest));
    std::printf("Backspaces shown at most %ld ms after their taps; %s\n", latest, FrameTimes(frames).c_str());
    const std::string left = std::string("abcdefghijkl").substr(0, 12 - std::min<size_t>(taken.size(), 12));
    EXPECT_FALSE(Picture("slow_" + left + "_typed").empty());
    ASSERT_NO_FATAL_FAILURE(SaveTheName(left)) << FrameTimes(frames);
    EXPECT_EQ(Terminate(), 0);
}

// In every screen with a save list, with twenty-six and with forty saves,
// the bar dragged down and back up reaches the first and the newest save
// and one between them.
TEST_F(SaveListClick, TheBarDraggedDownAndUpReachesEverySaveOfTwentySix) { DragTheBarsOfEveryScreen(26); }
TEST_F(SaveListClick, TheBarDraggedDownAndUpReachesEverySaveOfForty) { DragTheBarsOfEveryScreen(40); }

} // namespace

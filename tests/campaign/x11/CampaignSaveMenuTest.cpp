// The map's save dialog in a real 800 x 600 window, played through the X
// server's test extension: with nine saves its list reaches under the map
// menu's "Save game", and the press on that button, held until the dialog
// shows, chooses no save. The dialog opens on its empty line for a new save
// with an empty name; Save pressed at once writes nothing and leaves every
// save as it was, byte for byte. A save the player does choose is replaced
// by Save without a question. Keys given while the program is held act in
// their order and as often as given. Each step is seen in the window's
// pixels at the places "map.xml" gives and in the program's log; pictures
// are kept in the test's folder.
#include "campaign/x11/CampaignMapWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::ScreenBox;
using VornaTest::StraitSky;

namespace {

// The saves, newest first as the dialog lists them.
const std::vector<std::string> kSaves = {"alpha", "bravo",  "charlie", "delta", "echo",
                                         "foxtrot", "golf", "hotel",   "india"};
// The rows of the save list: the line height of the demo's "Line" font, and
// the scroll bar along the list's right edge.
constexpr int kRowHeight = 16, kListBar = 20;
// The list's selection bar (orange over the dialog's dark panel).
bool Chosen(const Rgb& c) { return c.r > 130 && c.r > c.b + 70 && c.g > 80; }
// The letters of the demo's fonts: light grey to white.
bool Letter(const Rgb& c) { return c.r > 170 && c.g > 170 && c.b > 170; }

class CampaignSaveMenu : public VornaTest::CampaignMapWindowTest {
protected:
    explicit CampaignSaveMenu(int width = 800, int height = 600) : CampaignMapWindowTest(width, height) {}

    // Every save of the saves folder with its bytes; none while there is no
    // such folder.
    std::map<std::string, std::string> Saves() const {
        std::map<std::string, std::string> saves;
        std::error_code error;
        for (const fs::directory_entry& e : fs::directory_iterator(SaveFolder(), error))
            if (e.is_regular_file()) saves[e.path().filename().string()] = VornaTest::ReadText(e.path());
        return saves;
    }
    ScreenBox Row(int i) const {
        const ScreenBox list = Control("SaveMenu", 0);
        return {list.left, list.top + i * kRowHeight, list.right - kListBar, list.top + (i + 1) * kRowHeight};
    }
    int RowAt(int y) const { return (y - Control("SaveMenu", 0).top) / kRowHeight; }
    // Whether the row shows the selection bar over much of its width.
    bool RowChosen(int i) const {
        const ScreenBox r = Row(i);
        return CountPixels(r.left, r.top + 2, r.Width(), r.Height() - 4, Chosen) > r.Width() * (r.Height() - 4) / 3;
    }
    // The letters in a box shrunk by two pixels each side (the name box's
    // frame around it is light too).
    int LettersIn(const ScreenBox& b) const {
        return CountPixels(b.left + 2, b.top + 2, b.Width() - 4, b.Height() - 4, Letter);
    }
    // The name box's cursor and letters: the text starts at the box's left
    // edge, and the light frame around the box lies outside it. The thin
    // cursor is drawn a little darker than the letters.
    int NameInk() const {
        const ScreenBox b = Control("SaveMenu", 1);
        return CountPixels(b.left, b.top + 2, b.Width() - 2, b.Height() - 4,
                           [](const Rgb& c) { return c.r > 120 && c.g > 120 && c.b > 120; });
    }
    // Started, its Start: the strait's map.
    void StartTheFirstMap() {
        ASSERT_TRUE(StartCampaign()) << Report();
        ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();
        const ScreenBox start = Screen("menu.xml").Control("Campaign", 0);
        ASSERT_TRUE(ClickUntil(start.X(), start.Y(), [&] { return StraitSky(Pixel(30, 100)); })) << Report();
        const ScreenBox loadingStart = Screen("scenario.xml").Control("Loading", 0);
        ASSERT_TRUE(WaitFor([&] { return !StraitSky(Pixel(loadingStart.X(), loadingStart.top + 3)); }));
        ASSERT_TRUE(LoadTheMapByItsStart(loadingStart, "demo_strait.map")) << Report();
    }
    // The map's Menu, its "Save game" held until the save dialog shows.
    void OpenTheSaveDialog() {
        const ScreenBox menuButton = Control("MapControl", 3);
        ASSERT_TRUE(ClickUntil(menuButton.X(), menuButton.Y(), [&] { return Shown("MapMenu"); })) << Report();
        const ScreenBox saveGame = Control("MapMenu", 0);
        ASSERT_TRUE(ClickUntil(saveGame.X(), saveGame.Y(), [&] { return Bevelled(Dialog("SaveMenu")); }))
            << Report();
        WaitFrames(2);
    }
    // The empty name box clicked until it takes the focus (its cursor
    // shows), then `name` (if any) typed into it.
    void TypeAName(const std::string& name) {
        const ScreenBox nameBox = Control("SaveMenu", 1);
        ASSERT_EQ(NameInk(), 0);
        ASSERT_TRUE(ClickUntil(nameBox.XAt(50), nameBox.Y(), [&] { return NameInk() > 0; })) << Report();
        const int cursorOnly = NameInk();
        if (name.empty()) return;
        Type(name);
        ASSERT_TRUE(WaitFor([&] { return NameInk() > cursorOnly; })) << Report();
    }
    // Save clicked until the dialog goes: the saves it wrote.
    std::vector<std::string> SavedByTheSaveButton() {
        const std::map<std::string, std::string> before = Saves();
        const ScreenBox saveButton = Control("SaveMenu", 2);
        EXPECT_TRUE(ClickUntil(saveButton.X(), saveButton.Y(), [&] { return !Bevelled(Dialog("SaveMenu")); }))
            << Report();
        std::vector<std::string> written;
        for (const auto& [name, bytes] : Saves())
            if (!before.count(name)) written.push_back(name);
        return written;
    }
    // The save's header: the four texts under the name box.
    int HeaderLetters() const {
        const ScreenBox first = Control("SaveMenu", 3), last = Control("SaveMenu", 6);
        return LettersIn({first.left, first.top, last.right, last.bottom});
    }
};

TEST_F(CampaignSaveMenu, SaveGameClickedOverTheListChoosesNoSave) {
    // Nine saves, each a copy of one the driver made on the first map, one
    // minute older than the one before.
    ASSERT_TRUE(MakeSave("made"));
    const fs::path made = SaveFolder() / "made.wxsave";
    const auto now = fs::file_time_type::clock::now();
    for (std::size_t i = 0; i < kSaves.size(); ++i) {
        const fs::path save = SaveFolder() / (kSaves[i] + ".wxsave");
        fs::copy_file(made, save);
        fs::last_write_time(save, now - std::chrono::minutes(static_cast<int>(i) + 1));
    }
    fs::remove(made);
    const std::map<std::string, std::string> before = Saves();
    ASSERT_EQ(before.size(), kSaves.size());

    // Start, its Start: the first map.
    ASSERT_NO_FATAL_FAILURE(StartTheFirstMap());
    Step("map");

    // Menu: the map's menu; its "Save game" lies over a save's row of the
    // list the dialog will show.
    const ScreenBox menuButton = Control("MapControl", 3);
    ASSERT_TRUE(ClickUntil(menuButton.X(), menuButton.Y(), [&] { return Shown("MapMenu"); })) << Report();
    Step("map_menu");
    const ScreenBox saveGame = Control("MapMenu", 0);
    const int under = RowAt(saveGame.Y());
    ASSERT_GE(under, 0);
    ASSERT_LT(under, static_cast<int>(kSaves.size())) << "the list does not reach the button";
    const int empty = static_cast<int>(kSaves.size());

    // "Save game" held down until the dialog shows over it, then let go.
    const ScreenBox saveMenu = Dialog("SaveMenu");
    ASSERT_TRUE(ClickUntil(saveGame.X(), saveGame.Y(), [&] { return Bevelled(saveMenu); })) << Report();
    WaitFrames(2);
    Step("save_dialog");
    // The empty line for a new save is chosen, not the save under the
    // pointer; the name box and the header are empty.
    EXPECT_TRUE(RowChosen(empty));
    EXPECT_FALSE(RowChosen(under)) << "the click chose " << kSaves[static_cast<std::size_t>(under)];
    EXPECT_EQ(LettersIn(Control("SaveMenu", 1)), 0);
    EXPECT_EQ(HeaderLetters(), 0);

    // Save at once: with no name nothing is written, and the dialog stays.
    const std::size_t from = LogSize();
    const ScreenBox saveButton = Control("SaveMenu", 2);
    ASSERT_TRUE(ClickUntil(saveButton.X(), saveButton.Y(),
                           [&] { return LogHas("CDX9KelGameMap::ProcSaveMenu : save  not written", from); }))
        << Report();
    WaitFrames(2);
    Step("saved_nothing");
    EXPECT_TRUE(Bevelled(saveMenu));
    EXPECT_TRUE(Saves() == before) << "a save changed";
    const std::size_t afterRefusal = LogSize();

    // A save the player chooses: its name and header show; Save replaces
    // it with the running game, without a question, and the dialog goes.
    const int chosen = 2;
    const std::string name = kSaves[chosen] + ".wxsave";
    const ScreenBox row = Row(chosen);
    ASSERT_TRUE(ClickUntil(row.XAt(30), row.Y(), [&] { return RowChosen(chosen); })) << Report();
    EXPECT_TRUE(WaitFor([&] { return LettersIn(Control("SaveMenu", 1)) > 0 && HeaderLetters() > 0; }));
    EXPECT_FALSE(RowChosen(empty));
    Step("save_chosen");
    ASSERT_TRUE(ClickUntil(saveButton.X(), saveButton.Y(), [&] { return !Bevelled(saveMenu); })) << Report();
    WaitFrames(2);
    Step("replaced");
    std::map<std::string, std::string> after = Saves();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[name], before.at(name)) << "the chosen save was not replaced";
    after[name] = before.at(name);
    EXPECT_TRUE(after == before) << "another save changed";
    EXPECT_FALSE(LogHas("not written", afterRefusal)) << Report();
    EXPECT_EQ(Terminate(), 0);
}

// A name the saver refuses ("a/b" would leave the saves folder): Save
// writes nothing, and the dialog stays up with the name in its box and a
// line under the box that says why.
TEST_F(CampaignSaveMenu, ARefusedNameKeepsTheDialogAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(StartTheFirstMap());
    ASSERT_NO_FATAL_FAILURE(OpenTheSaveDialog());
    const ScreenBox saveMenu = Dialog("SaveMenu");
    const ScreenBox nameBox = Control("SaveMenu", 1);
    const ScreenBox firstLine = Control("SaveMenu", 3);
    // The shared typing helper names keys by their characters, which the
    // slash has none of: its key is pressed by its own name.
    ASSERT_NO_FATAL_FAILURE(TypeAName("a"));
    Key(XK_slash);
    Type("b");
    WaitFrames(2);
    EXPECT_EQ(LettersIn(firstLine), 0);
    Step("name_typed");

    const std::size_t from = LogSize();
    const ScreenBox saveButton = Control("SaveMenu", 2);
    ASSERT_TRUE(ClickUntil(saveButton.X(), saveButton.Y(),
                           [&] { return LogHas("CDX9KelGameMap::ProcSaveMenu : save a/b not written", from); }))
        << Report();
    EXPECT_TRUE(LogHas("CDX9KelGameSaver::WriteSave : save name not allowed : a/b", from)) << Report();
    EXPECT_TRUE(WaitFor([&] { return LettersIn(firstLine) > 0; })) << "no line says why";
    WaitFrames(2);
    Step("name_refused");
    EXPECT_TRUE(Bevelled(saveMenu));
    EXPECT_GT(LettersIn(nameBox), 0) << "the name left its box";
    EXPECT_TRUE(Saves().empty()) << "a file was written";
    EXPECT_EQ(Terminate(), 0);
}

// A name typed into the save dialog's name box, which keeps the focus while
// the player turns to the map's Menu button beside the dialog (a press on
// another dialog is none of the box's); the menu's "Save game" then hides
// the dialog, and held again until the dialog shows, brings it back. That
// press lands beside the box and takes its focus: what is typed then does
// not go in (no cursor, no letter).
TEST_F(CampaignSaveMenu, TheNameBoxHasNoFocusWhenSaveGameBringsTheDialogBack) {
    ASSERT_NO_FATAL_FAILURE(StartTheFirstMap());
    ASSERT_NO_FATAL_FAILURE(OpenTheSaveDialog());
    const ScreenBox menuButton = Control("MapControl", 3);
    const ScreenBox saveGame = Control("MapMenu", 0);
    const ScreenBox saveMenu = Dialog("SaveMenu");
    const ScreenBox nameBox = Control("SaveMenu", 1);
    ASSERT_TRUE(saveGame.Y() < nameBox.top || saveGame.Y() >= nameBox.bottom) << "the press lands on the name box";

    // The name box takes the focus (its cursor shows) and a name.
    ASSERT_NO_FATAL_FAILURE(TypeAName("kilo"));
    const int named = NameInk();
    Step("name_typed");

    // Menu brings the map menu over the dialog; its "Save game" hides the
    // dialog, and held until the dialog shows, brings it back.
    // (The menu's button shows where the dialog's list did.)
    ASSERT_TRUE(PressUntilChanged(menuButton.X(), menuButton.Y(), saveGame.X(), saveGame.top + 2)) << Report();
    Step("menu_over_the_dialog");
    ASSERT_TRUE(ClickUntil(saveGame.X(), saveGame.Y(), [&] { return !Bevelled(saveMenu); })) << Report();
    WaitFrames(2);
    ASSERT_TRUE(ClickUntil(saveGame.X(), saveGame.Y(), [&] { return Bevelled(saveMenu); })) << Report();
    WaitFrames(2);
    Type("x");
    WaitFrames(3);
    Step("reopened_typed");
    EXPECT_EQ(NameInk(), 0) << "the name box kept the focus (" << named << " before)";
    EXPECT_EQ(Terminate(), 0);
}

// The save dialog in a 1024 x 768 window.
class CampaignSaveMenuLarge : public CampaignSaveMenu {
protected:
    CampaignSaveMenuLarge() : CampaignSaveMenu(1024, 768) {}
};

// A name typed into the save dialog's name box, then four short presses of
// Backspace, each held 0.12 s as a hand presses it: they take its last four
// letters, one a press, and Save writes the save under what is left.
TEST_F(CampaignSaveMenuLarge, EachShortPressOfBackspaceTakesOneLetterOfTheSavesName) {
    ASSERT_NO_FATAL_FAILURE(StartTheFirstMap());
    ASSERT_NO_FATAL_FAILURE(OpenTheSaveDialog());
    ASSERT_NO_FATAL_FAILURE(TypeAName("abcdefghijkl"));
    WaitFrames(2);
    int ink = NameInk();
    Step("name_typed");
    // Four presses of 0.12 s, each waited on until the box shows fewer
    // letters.
    for (int press = 1; press <= 4; ++press) {
        PressKeyFor(XK_BackSpace, 120);
        EXPECT_TRUE(WaitFor([&] { return NameInk() < ink; })) << "press " << press << " took nothing";
        WaitFrames(2);
        ink = NameInk();
    }
    Step("name_shortened");

    // Save: the dialog goes, and the one save written bears the name left.
    EXPECT_EQ(SavedByTheSaveButton(), std::vector<std::string>{"abcdefgh.wxsave"}) << Report();
    EXPECT_EQ(Terminate(), 0);
}

// A name typed into the save dialog's name box; then, while the program is
// held (as a busy machine holds it), keys given one after the other, at
// once or 0.15 s apart as a player taps them. Let go, the program takes
// each in the order given and as often as given: Save writes the name they
// leave. The dialog opens again for the next.
TEST_F(CampaignSaveMenu, KeysGivenWhileTheProgramIsHeldActInTheirOrderAndAsOftenAsGiven) {
    ASSERT_NO_FATAL_FAILURE(StartTheFirstMap());
    for (const VornaTest::KeysGivenWhileHeld& keys : VornaTest::kKeysGivenWhileHeld) {
        SCOPED_TRACE(keys.saved);
        ASSERT_NO_FATAL_FAILURE(OpenTheSaveDialog());
        ASSERT_NO_FATAL_FAILURE(TypeAName(keys.typed));
        WaitFrames(2);
        ASSERT_NO_FATAL_FAILURE(KeysWhileHeld(keys.held, keys.apartMs));
        WaitFrames(2);
        Step(std::string(keys.saved) + "_typed");
        EXPECT_EQ(SavedByTheSaveButton(), std::vector<std::string>{std::string(keys.saved) + ".wxsave"}) << Report();
    }
    EXPECT_EQ(Terminate(), 0);
}

} // namespace

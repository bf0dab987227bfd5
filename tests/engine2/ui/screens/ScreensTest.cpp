// Screen files, "defaults.xml", "screens.slt" and "start.xml" written into a
// fresh folder and read by the screen manager.
#include <initializer_list>
#include <tinyxml.h>

#include <filesystem>
#include <functional>

#include "common/OversizedImages.h"
#include "engine2/core/CDX9KelUtils.h"
#include "engine2/core/render/CDX9KelRender.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/GuiTestSupport.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"
#include "platform/window/Window.h"

namespace GuiTest {
namespace {

// Builds the Borders element from four whole percentages in the order top, left, bottom, right;
// for example Borders(10, 0, 20, 20) on the 320 x 240 view spans x 0 to 64 and y 24 to 48, the
// toggle button that Click(30, 36) presses.
std::string Borders(int t, int l, int b, int r) {
    return "<Borders><t>" + std::to_string(t) + "</t><l>" + std::to_string(l) + "</l><b>" + std::to_string(b) +
           "</b><r>" + std::to_string(r) + "</r></Borders>";
}
// An opaque white colour, with alpha and every channel at 255, given to both fonts in
// defaults.xml.
std::string White() { return "<Color><a>255</a><r>255</r><g>255</g><b>255</b></Color>"; }

// Each test gets a fresh folder, a GUI world drawn at 320 x 240, and a screen manager reading from
// that folder's Screens subfolder; start waits are recorded rather than slept.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = VornaTest::FreshFolder();
        // Without a context the world cannot draw, so the whole test is skipped rather than
        // failed.
        if (!m_World.Create(m_Folder)) GTEST_SKIP() << "no GL context";
        m_Screens.Init(&Gui(), nullptr, nullptr);
        // The manager looks screen files up in this folder; the stored path keeps a trailing
        // slash.
        m_Screens.m_strScreenFolder = FromExe(m_Folder / "Screens") + "/";
        // The hook stands in for the start-picture wait: it records the requested milliseconds and
        // returns true only in the wait whose 1-based count equals m_QuitInWait. With m_QuitInWait
        // at 0 the size is at least 1 after the push, so no wait returns true. With 2, the second
        // wait returns true, which the quit test reads as a quit in that wait.
        m_Screens.m_StartWait = [this](DWORD ms) {
            m_Waits.push_back(ms);
            return m_Waits.size() == m_QuitInWait;
        };
        // Every test begins with a complete defaults file with no extra fonts; tests that need a
        // broken one overwrite it afterwards.
        WriteDefaults("");
    }
    CDX9KelGUIManager& Gui() { return m_World.m_Gui; }
    void Write(const std::string& name, const std::string& text) {
        VornaTest::WriteText(m_Folder / "Screens" / name, text);
    }
    // fontsExtra goes into Fonts ahead of Normal, so DefaultsRefusals can slip a comment in there.
    // Both fonts read font.xml, Normal with format 1 and Line with format 0. The comment inside
    // Textures sits among real entries, and LoadDefaults still succeeds with it. The entry Empty
    // has no file, so GetDefaultTexture refuses it.
    void WriteDefaults(const std::string& fontsExtra) {
        const std::string w = m_World.m_White, r = m_World.m_Red, b = m_World.m_Blue;
        Write("defaults.xml",
              "<Main><Fonts>" + fontsExtra + "<Normal><File>" + FromExe(m_Folder / "font.xml") +
                  "</File><Format>1</Format>" + White() + "</Normal><Line><File>" + FromExe(m_Folder / "font.xml") +
                  "</File><Format>0</Format>" + White() +
                  "</Line></Fonts><Textures><!-- shared looks --><DialogBackground>" + w +
                  "</DialogBackground><Button>" + w + "</Button><PopUp>" + b + "</PopUp><ScrollBar>" + r +
                  "</ScrollBar><ScrollTrack>" + w + "</ScrollTrack><ScrollButUp>" + b + "</ScrollButUp><ScrollButDown>" +
                  b + "</ScrollButDown><ScrollButLeft>" + r + "</ScrollButLeft><ScrollButRight>" + r +
                  "</ScrollButRight><ListBoxSel>" + b + "</ListBoxSel><StateBar>" + r +
                  "</StateBar><Empty/></Textures><Effects><Gui>Effects\\gui.fx</Gui></Effects></Main>");
    }
    // The menu: one dialog with every control kind and every action, a
    // hidden dialog for the toggle and one for the check button.
    void WriteMenu() {
        // One control of each kind the menu uses, with percentages of the Main dialog. The actions
        // are Type 1 with Objects 1, which toggles dialog 1; Type 2 with Objects 2 on a check
        // button, which ties dialog 2 to the check; Type 3, which quits; and Type 0 with Objects
        // other.xml, which switches screens. The second Type 2 sits on a plain button and makes no
        // action. The third scroll bar has an empty first arrow and is expected to fail. The two
        // check buttons nested in RadioList are its members.
        const std::string controls =
            "<Text>" + Borders(0, 0, 10, 50) + "<Font>Normal</Font><Text>Menu</Text></Text>"
            "<Image>" + Borders(0, 50, 10, 60) + "<Texture>" + m_World.m_Red + "</Texture><Zoom>1</Zoom></Image>"
            "<Button>" + Borders(10, 0, 20, 20) + "<Font>Line</Font><Texture>Default</Texture><Text>Toggle</Text>"
            "<Action><Type>1</Type><Objects>1</Objects></Action>"
            "<PopUp>" + Borders(0, 0, 10, 30) + "<Text>Shows a dialog</Text></PopUp></Button>"
            "<CheckButton>" + Borders(10, 20, 20, 40) + "<Texture>Default</Texture>"
            "<Action><Type>2</Type><Objects>2</Objects></Action></CheckButton>"
            "<Button>" + Borders(10, 40, 20, 60) + "<Texture>Default</Texture><Action><Type>3</Type></Action></Button>"
            "<Button>" + Borders(10, 60, 20, 80) + "<Texture>Default</Texture>"
            "<Action><Type>0</Type><Objects>other.xml</Objects></Action></Button>"
            "<Button>" + Borders(10, 80, 20, 100) + "<Texture>Default</Texture>"
            "<Action><Type>2</Type><Objects>1</Objects></Action></Button>"
            "<ScrollBar>" + Borders(25, 90, 75, 100) + "<TextureBar>Default</TextureBar>"
            "<TextureTrack>Default</TextureTrack></ScrollBar>"
            "<ScrollBar>" + Borders(90, 0, 100, 40) + "<TextureBar>Default</TextureBar>"
            "<TextureTrack>Default</TextureTrack><Vertical>0</Vertical></ScrollBar>"
            "<ScrollBar>" + Borders(90, 50, 100, 90) + "<TextureBar>Default</TextureBar>"
            "<TextureTrack>Default</TextureTrack><TextureArrow1></TextureArrow1></ScrollBar>"
            "<RadioList>" + Borders(25, 0, 35, 20) + "<OneButtonAlwaysDown/>"
            "<CheckButton>" + Borders(25, 0, 35, 10) + "<Texture>Default</Texture></CheckButton>"
            "<CheckButton>" + Borders(25, 10, 35, 20) + "<Texture>Default</Texture></CheckButton></RadioList>"
            "<EditBox>" + Borders(40, 0, 50, 40) + "<Font>Line</Font></EditBox>"
            "<ScrollText>" + Borders(55, 0, 85, 40) + "<TextureBar>Default</TextureBar><TextureTrack>Default</TextureTrack>"
            "<Text><Normal>First paragraph of the text.</Normal><Unknown>Second.</Unknown></Text></ScrollText>"
            "<ListBox>" + Borders(25, 45, 85, 85) + "<TextureSelBar>Default</TextureSelBar>"
            "<TextureBar>Default</TextureBar><TextureTrack>Default</TextureTrack><Font>Line</Font></ListBox>"
            "<StateBar>" + Borders(40, 45, 45, 85) + "<Texture>Default</Texture></StateBar>"
            "<Kind>" + Borders(0, 0, 10, 10) + "</Kind>";
        // Dialog ids follow the order of the elements: Main is 0, Toggled 1 and Checked 2, and the
        // tests use those numbers in GetDialog. Both extra dialogs start hidden.
        Write("menu.xml", "<Screen><Dialogs><Main>" + Borders(0, 0, 100, 100) +
                              "<Background>Default</Background><Controls>" + controls +
                              "</Controls></Main><Toggled>" + Borders(20, 20, 40, 40) +
                              "<Visible>0</Visible></Toggled><Checked>" + Borders(50, 50, 70, 70) +
                              "<Visible>0</Visible><Proc>0</Proc></Checked></Dialogs></Screen>");
        // The second screen has one draggable dialog and no controls; it stays hidden while the
        // menu is the active screen.
        Write("other.xml", "<Screen><Dialogs><Only>" + Borders(10, 10, 90, 90) + "<Drag>1</Drag></Only></Dialogs></Screen>");
    }
    // One frame as the game scene runs it: input, the GUI step, the screens'
    // actions, then the drawing that applies the looks.
    void Frame(LONG x, LONG y, bool down, DWORD ms = 20) {
        // The cursor is forced each frame, so Update reads exactly (x, y) whatever the real
        // pointer does.
        Gui().SetCursorOverride({x, y});
        // A platform button event is injected only when the state changes. Holding the button over
        // several frames therefore gives one press and one release.
        if (down != Gui().m_bLeftButton) VornaTest::PlatformButton(0, down);
        Gui().m_bLeftButton = down;
        // The order matters: the GUI first takes the input into its controls, then the screen
        // manager acts on what those controls report, and only then does the draw list run. The
        // check-button dialog shows up a frame after the release, which follows from this order.
        Gui().Update();
        m_Screens.Update();
        Gui().RenderDrawList();
        // The test clock moves on after the frame, 20 ms by default, so timed behaviour sees the
        // frames as spaced.
        m_World.m_Clock.Advance(ms);
    }
    // A press of a button whose centre is at (x, y): hover, press, release.
    void Click(LONG x, LONG y) {
        // Hover with the button up, two frames held down, then release. The last frame advances
        // the clock 400 ms instead of 20, which keeps the next click apart from this one.
        Frame(x, y, false);
        Frame(x, y, true);
        Frame(x, y, true);
        Frame(x, y, false, 400);
    }
    std::filesystem::path m_Folder;
    GuiWorld m_World;
    CDX9KelCIIScreenManager m_Screens;
    // Milliseconds passed to each start wait, in call order.
    std::vector<DWORD> m_Waits;
    // The start wait (counted from 1) in which a quit comes; 0: none.
    std::size_t m_QuitInWait = 0;
};

TEST_F(Screens, ScreenListSkipsCommentsEmptyLinesAndRepeatsAndSplitsLongLines) {
    // The list mixes a comment line starting with %, an empty line, CRLF and LF endings, a repeat
    // of menu.xml, and a final 60-character line with no line end.
    Write("screens.slt", "% the list\r\n\r\nmenu.xml\r\nother.xml\nmenu.xml\n" + std::string(60, 'x'));
    ASSERT_TRUE(m_Screens.LoadScreensList());
    ASSERT_EQ(m_Screens.m_Screens.size(), 4u);
    // The repeated menu.xml gives no second entry, and the comment and empty lines give none at
    // all.
    EXPECT_EQ(m_Screens.m_Screens[0]->m_strName, "menu.xml");
    EXPECT_EQ(m_Screens.m_Screens[1]->m_strName, "other.xml");
    // The 60-character line comes back as two names, of 39 and 11 characters.
    EXPECT_EQ(m_Screens.m_Screens[2]->m_strName, std::string(39, 'x'));
    EXPECT_EQ(m_Screens.m_Screens[3]->m_strName, std::string(11, 'x'));
    // Adding a name already in the list is refused with -1.
    EXPECT_EQ(m_Screens.AddScreen("other.xml"), -1);
    // Id 1 is other.xml; deleting it succeeds.
    EXPECT_TRUE(m_Screens.DeleteScreen(1));
    // Three screens left and one deleted: the next id is 4, never a used one.
    EXPECT_EQ(m_Screens.AddScreen("new.xml"), 3 + 1);
}

TEST_F(Screens, MenuBuildsEveryControlKindAndStartsOnScreenZero) {
    WriteMenu();
    // A dialog with no Borders cannot be created, so this screen is dropped, and the log names its
    // file.
    Write("broken.xml", "<Screen><Dialogs><NoBorders/></Dialogs></Screen>");
    Write("screens.slt", "menu.xml\nbroken.xml\nother.xml\n");
    LogCapture log(m_Folder);
    ASSERT_TRUE(m_Screens.LoadScreens());
    // The broken screen is dropped; the others load.
    ASSERT_EQ(m_Screens.m_Screens.size(), 2u);
    EXPECT_NE(log.Text().find("dialog not create from file : broken.xml"), std::string::npos);
    // The first listed screen is active once loading ends.
    EXPECT_EQ(m_Screens.m_iActiveScreen, 0);
    CDX9KelCIIScreen* menu = m_Screens.GetScreen("menu.xml");
    ASSERT_NE(menu, nullptr);
    // One entry per dialog in menu.xml.
    ASSERT_EQ(menu->GetEntries().size(), 3u);
    CDX9KelGUIDialog* main = menu->GetDialog(0);
    bool kinds[10] = {};
    // Each control's type marks a slot, parts included; all ten types, 0 to 9, must turn up in
    // Main.
    for (const auto& c : main->m_Controls) kinds[c->m_iType] = true;
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(kinds[k]) << "control kind " << k;
    // Background first, from the DialogBackground entry.
    EXPECT_EQ(main->m_Controls[0]->m_iType, GUI_CONTROL_TYPE_IMAGE);
    // Two scroll bars (the one with an empty first arrow fails).
    int bars = 0;
    // Only stand-alone scroll bars are counted; those made as parts of the list box and the scroll
    // text are skipped.
    for (const auto& c : main->m_Controls)
        if (c->m_iType == GUI_CONTROL_TYPE_SCROLLBAR && !c->m_bIsPart) ++bars;
    EXPECT_EQ(bars, 2);
    // Toggle, check-button dialogs, quit, switch: the button with type 2 has
    // no action.
    ASSERT_EQ(menu->GetEntries()[0]->actions.size(), 4u);
    // A dialog written with Visible 0 is both invisible and not shown.
    EXPECT_FALSE(menu->GetDialog(1)->m_bVisible);
    EXPECT_FALSE(menu->GetDialog(1)->m_bShown);
    EXPECT_TRUE(main->m_bVisible);
    // Loaded but inactive screens keep their dialogs hidden.
    EXPECT_FALSE(m_Screens.GetScreen("other.xml")->GetDialog(0)->m_bVisible);
    // Fonts are looked up by their name in defaults.xml; an unknown name gives an entry whose
    // fontId is -1.
    EXPECT_EQ(m_Screens.GetFont("Line").format, 0);
    EXPECT_EQ(m_Screens.GetFont("Nothing").fontId, -1);
}

TEST_F(Screens, ToggleCheckButtonAndSwitchActions) {
    WriteMenu();
    Write("screens.slt", "menu.xml\nother.xml\n");
    ASSERT_TRUE(m_Screens.LoadScreens());
    CDX9KelCIIScreen* menu = m_Screens.GetScreen("menu.xml");
    // Toggle button at 10-20 % height, 0-20 % width of 320 x 240.
    Click(30, 36);
    EXPECT_TRUE(menu->GetDialog(1)->m_bVisible);
    Click(30, 36);
    EXPECT_FALSE(menu->GetDialog(1)->m_bVisible);
    // The check button shows its dialog on the second frame after it is
    // checked, and hides it when unchecked.
    Frame(94, 36, false);
    Frame(94, 36, true);
    EXPECT_FALSE(menu->GetDialog(2)->m_bVisible);
    Frame(94, 36, false);
    EXPECT_FALSE(menu->GetDialog(2)->m_bVisible);
    Frame(94, 36, false);
    EXPECT_TRUE(menu->GetDialog(2)->m_bVisible);
    // 400 ms with the button up keeps the next press apart from the one before; the second press
    // and release uncheck the button and hide the dialog on the release frame.
    Frame(94, 36, false, 400);
    Frame(94, 36, true);
    Frame(94, 36, true);
    Frame(94, 36, false);
    EXPECT_FALSE(menu->GetDialog(2)->m_bVisible);
    // Switch to the other screen.
    Click(222, 36);
    EXPECT_EQ(m_Screens.m_iActiveScreen, m_Screens.FindScreenId("other.xml"));
    // Switching hides the old screen's dialogs and shows the new screen's dialogs.
    EXPECT_FALSE(menu->GetDialog(0)->m_bVisible);
    EXPECT_TRUE(m_Screens.GetScreen("other.xml")->GetDialog(0)->m_bVisible);
}

// The press that switched the screen, held on over a button of the new
// screen, does not press that button; a new press does, at once, however
// soon after the switch.
TEST_F(Screens, OnlyANewPressSwitchesBackAndAtOnce) {
    WriteMenu();
    // A button on the other screen, under the cursor, switches back.
    Write("other.xml", "<Screen><Dialogs><Only>" + Borders(10, 10, 90, 90) + "<Controls><Button>" +
                           Borders(5, 70, 15, 95) +
                           "<Action><Type>0</Type><Objects>menu.xml</Objects></Action></Button></Controls>"
                           "</Only></Dialogs></Screen>");
    Write("screens.slt", "menu.xml\nother.xml\n");
    ASSERT_TRUE(m_Screens.LoadScreens());
    const int menu = m_Screens.FindScreenId("menu.xml"), other = m_Screens.FindScreenId("other.xml");
    // Hover, press, hold: the switch to the other screen has happened by the held frame.
    Frame(222, 36, false);
    Frame(222, 36, true);
    Frame(222, 36, true);
    ASSERT_EQ(m_Screens.m_iActiveScreen, other);
    // 800 ms more of the same press over the back button must not switch back.
    for (int i = 0; i < 8; ++i) Frame(222, 36, true, 100);
    EXPECT_EQ(m_Screens.m_iActiveScreen, other) << "held on";
    // The release and one frame with the button up are followed by a fresh press; it switches back
    // by its held frame, only 50 ms after the release.
    Frame(222, 36, false, 30);
    Frame(222, 36, false);
    Frame(222, 36, true);
    Frame(222, 36, true);
    EXPECT_EQ(m_Screens.m_iActiveScreen, menu) << "a new press";
}

TEST_F(Screens, QuitActionPostsTheQuitMessage) {
    WriteMenu();
    Write("screens.slt", "menu.xml\nother.xml\n");
    ASSERT_TRUE(m_Screens.LoadScreens());
    MSG msg{};
    // Empties the queue first, so only messages posted by the click are looked at.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    // The quit button spans 40 to 60 % of 320, which is 128 to 192 px, so 158 is inside.
    Click(158, 36);
    bool quit = false;
    // WM_QUIT is searched for among everything queued, not just the first message.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) quit = true;
    EXPECT_TRUE(quit);
}

TEST_F(Screens, DefaultsRefusals) {
    LogCapture log(m_Folder);
    Write("screens.slt", "menu.xml\n");
    // A comment among the fonts makes LoadDefaults fail, and LoadScreens then fails with its own
    // line naming LoadDefaults.
    WriteDefaults("<!-- a comment counts as a font -->");
    EXPECT_FALSE(m_Screens.LoadScreens());
    EXPECT_NE(log.Text().find("Error : CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false"),
              std::string::npos);
    // Empty Fonts, Textures and Effects lists are refused.
    Write("defaults.xml", "<Main><Fonts/><Textures/><Effects/></Main>");
    EXPECT_FALSE(m_Screens.LoadDefaults());
    // A list of comments alone has no entry.
    for (const char* list : {"Textures", "Effects"}) {
        WriteDefaults("");
        std::string text = VornaTest::ReadText(m_Folder / "Screens" / "defaults.xml");
        const std::string open = std::string("<") + list + ">", close = std::string("</") + list + ">";
        // The open and close tags are both in the file WriteDefaults just wrote; from is the first
        // character after the open tag.
        const std::size_t from = text.find(open) + open.size();
        text.replace(from, text.find(close) - from, "<!-- none yet -->");
        Write("defaults.xml", text);
        EXPECT_FALSE(m_Screens.LoadDefaults()) << list;
    }
    WriteDefaults("");
    EXPECT_TRUE(m_Screens.LoadDefaults());
    std::string file;
    // A texture is looked up by its entry name and yields the file written for it, here the
    // world's red texture.
    EXPECT_TRUE(m_Screens.GetDefaultTexture("ScrollButLeft", file));
    EXPECT_EQ(file, m_World.m_Red);
    EXPECT_FALSE(m_Screens.GetDefaultTexture("Empty", file));
    // With good defaults but no list file, LoadScreens fails on the missing list.
    std::filesystem::remove(m_Folder / "Screens" / "screens.slt");
    EXPECT_FALSE(m_Screens.LoadScreens());
    EXPECT_NE(log.Text().find("ScreensList == NULL"), std::string::npos);
}

// Borders with their four percentages as texts.
std::string BordersText(const char* t, const char* l, const char* b, const char* r) {
    // Takes the percentages as text, so values such as "nan", "1e999" or 2147483647 reach the
    // parser as written.
    return std::string("<Borders><t>") + t + "</t><l>" + l + "</l><b>" + b + "</b><r>" + r + "</r></Borders>";
}

// The line of the log that holds every one of `parts`, empty when none does.
std::string LineWith(const std::string& log, std::initializer_list<std::string> parts) {
    // Walks the log one '\n'-ended line at a time, the last line needing no newline, and returns
    // the first line that holds every part. A carriage return stays in the returned line. An empty
    // log gives an empty string; with no parts at all, the first line is returned.
    std::size_t from = 0;
    while (from < log.size()) {
        std::size_t end = log.find('\n', from);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(from, end - from);
        bool all = true;
        for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
        if (all) return line;
        from = end + 1;
    }
    return {};
}

// Screen files a player may drop into the folder: each hostile one is dropped
// or loses the element it cannot use, with a line naming the file, and every
// other listed screen still loads. Borders keep their rule that only the
// spans are checked (a control may reach past 100 %); percentages whose span
// is not a number, or whose pixel edges no int holds, make nothing.
TEST_F(Screens, HostileScreenFilesLoseWhatTheyCannotUseAndTheOthersLoad) {
    // The cases pin the 1048576 named in the size line; a file of exactly cap bytes loads, while
    // cap + 1 is refused.
    const std::size_t cap = CDX9KelUtils::kMaxScreenFileBytes;
    // The largest int as a percentage, so the pixel edges reckoned from it cannot fit in an int.
    const std::string far = "2147483647";
    auto screen = [](const std::string& dialogs) { return "<Screen><Dialogs>" + dialogs + "</Dialogs></Screen>"; };
    // Pads a valid one-dialog screen with trailing spaces after its closing tag, to exactly size
    // bytes.
    auto padded = [&](std::size_t size) {
        std::string text = screen("<Big>" + Borders(10, 10, 90, 90) + "</Big>");
        text.resize(size, ' ');
        return text;
    };
    // Each case gives the file, its text, whether the screen survives, how many stand-alone
    // controls its one dialog keeps, and which log lines must name the file.
    const struct {
        const char* file;
        std::string text;
        bool kept;                       // the screen loads
        std::size_t items;               // controls of its dialog (not their parts)
        std::vector<std::string> lines;  // log lines, each with the file's name
    } cases[] = {
        {"far.xml", screen("<Far>" + BordersText(far.c_str(), far.c_str(), far.c_str(), far.c_str()) + "</Far>"), false,
         0,
         {"Warning : CDX9KelCIIScreen::LoadFromXML : Borders out of range : dialog Far in file : ",
          "Error : CDX9KelCIIScreen::LoadFromXML : dialog not create from file : "}},
        {"nan.xml", screen("<Odd>" + BordersText("0", "nan", "50", "50") + "</Odd>"), false, 0,
         {"Borders out of range : dialog Odd in file : "}},
        {"endless.xml", screen("<Wide>" + BordersText("0", "1e999", "50", "1e999") + "</Wide>"), false, 0,
         {"Borders out of range : dialog Wide in file : "}},
        {"control.xml",
         screen("<Main>" + Borders(0, 0, 50, 50) + "<Controls><Button>" +
                BordersText(far.c_str(), far.c_str(), far.c_str(), far.c_str()) +
                "<Texture>Default</Texture></Button><Image>" + BordersText("0", "91.9", "10", "100.01") + "<Texture>" +
                m_World.m_Red + "</Texture></Image></Controls></Main>"),
         true, 1, {"Borders out of range : Button in dialog Main in file : "}},
        {"popup.xml",
         screen("<Main>" + Borders(0, 0, 50, 50) + "<Controls><Button>" + Borders(20, 0, 30, 20) +
                "<Texture>Default</Texture><PopUp>" + BordersText("0", "nan", "10", "10") +
                "</PopUp></Button></Controls></Main>"),
         true, 1, {"Borders out of range : PopUp in dialog Main in file : "}},
        {"atcap.xml", padded(cap), true, 0, {}},
        {"oversize.xml", padded(cap + 1), false, 0,
         {"CDX9KelUtils::ReadScreenFile : file larger than 1048576 bytes not read : ",
          "Error : CDX9KelCIIScreen::LoadFromXML : xml file not read : "}},
    };
    // other.xml comes first in the list, so it stays screen 0 whatever happens to the files listed
    // after it.
    std::string list = "other.xml\n";
    for (const auto& c : cases) {
        Write(c.file, c.text);
        list += std::string(c.file) + "\n";
    }
    Write("other.xml", screen("<Only>" + Borders(10, 10, 90, 90) + "</Only>"));
    Write("screens.slt", list);
    // The capture starts after the files are written, so its text holds only what loading logs.
    LogCapture log(m_Folder);
    ASSERT_TRUE(m_Screens.LoadScreens());
    const std::string text = log.Text();
    ASSERT_NE(m_Screens.GetScreen("other.xml"), nullptr);
    // The good screen loads in full next to the hostile ones.
    EXPECT_EQ(m_Screens.GetScreen("other.xml")->GetEntries().size(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CDX9KelCIIScreen* s = m_Screens.GetScreen(c.file);
        // The screen is found exactly when the case expects it to survive.
        ASSERT_EQ(s != nullptr, c.kept);
        if (s) {
            ASSERT_EQ(s->GetEntries().size(), 1u);
            std::size_t items = 0;
            // Controls are reached through the GUI by the entry's dialog id, and parts of
            // composite controls are not counted.
            for (const auto& control : Gui().GetDialog(s->GetEntries()[0]->dialogId)->m_Controls)
                if (!control->m_bIsPart) ++items;
            EXPECT_EQ(items, c.items);
        }
        // Each expected text must share a single log line with the file's name, so a message that
        // names another file does not pass.
        for (const std::string& line : c.lines) EXPECT_NE(LineWith(text, {line, c.file}), "") << line << "\n" << text;
    }
}

// "screens.slt" and "defaults.xml" above the cap are not read either, and
// each refusal names the file.
TEST_F(Screens, ListAndDefaultsAboveTheCapAreNotRead) {
    const std::size_t cap = CDX9KelUtils::kMaxScreenFileBytes;
    LogCapture log(m_Folder);
    // The list is a good line followed by cap comment characters, cap + 10 bytes in all, so the
    // size alone refuses it.
    Write("screens.slt", "other.xml\n" + std::string(cap, '%'));
    EXPECT_FALSE(m_Screens.LoadScreensList());
    // Nothing from the good first line is kept once the file is refused.
    EXPECT_TRUE(m_Screens.m_Screens.empty());
    EXPECT_NE(LineWith(log.Text(), {"file larger than 1048576 bytes not read : ", "screens.slt"}), "") << log.Text();
    EXPECT_NE(log.Text().find("Error : CDXGUIScreenManager::LoadScreensList() : ScreensList == NULL"),
              std::string::npos);

    std::string defaults = VornaTest::ReadText(m_Folder / "Screens" / "defaults.xml");
    // The real defaults padded with spaces to one byte over the cap; cutting the same text back to
    // cap bytes then loads.
    defaults.resize(cap + 1, ' ');
    Write("defaults.xml", defaults);
    EXPECT_FALSE(m_Screens.LoadDefaults());
    EXPECT_NE(LineWith(log.Text(), {"file larger than 1048576 bytes not read : ", "defaults.xml"}), "") << log.Text();
    defaults.resize(cap);
    Write("defaults.xml", defaults);
    EXPECT_TRUE(m_Screens.LoadDefaults());
}

TEST_F(Screens, AMissingDefaultsOrStartFileIsOneErrorAndTheFileIsNamedBesideIt) {
    CDX9KelRender render;
    // ProcStartDialog draws through m_pRender, so a render on the world's device is lent to the
    // manager for this test.
    render.m_pD3DDevice = m_World.m_Device.m_pDevice;
    m_Screens.m_pRender = &render;
    Write("screens.slt", "menu.xml\n");
    const struct {
        const char* file;
        std::function<bool()> load;
        const char* error; // the one counted line
        const char* note;  // the line naming the file
    } cases[] = {
        {"defaults.xml", [this] { return m_Screens.LoadScreens(); },
         "Error : CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false\n",
         "CDX9KelCIIScreenManager::LoadDefaults : xml file not read : "},
        {"start.xml", [this] { return m_Screens.ProcStartDialog(); },
         "Error : CDXGUIScreenManager::ProcStartDialog() : LoadFromXML \n",
         "CDXGUIScreenManager::ProcStartDialog() : xml file not read : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from whole defaults, so only the file removed next is missing:
        // defaults.xml for LoadScreens and start.xml for ProcStartDialog.
        WriteDefaults("");
        std::filesystem::remove(m_Folder / "Screens" / c.file);
        LogCapture log(m_Folder);
        EXPECT_FALSE(c.load());
        const std::string text = log.Text();
        // The missing file counts as exactly one error in the log.
        EXPECT_EQ(g_Log.GetErrorCount(), 1) << text;
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        const std::size_t note = text.find(c.note);
        ASSERT_NE(note, std::string::npos) << text;
        // The file's name appears after the note text.
        EXPECT_NE(text.find(c.file, note), std::string::npos) << text;
        // The eight characters before the note are not "Error : ", so the line naming the file is
        // not itself an error line.
        EXPECT_NE(text.compare(note - 8, 8, "Error : "), 0) << text;
    }
    // The pointer was only copied from the world and is cleared before render goes out of scope.
    render.m_pD3DDevice = nullptr;
}

// A file refused for its size is one error, its reader's or caller's own
// line; the line that names the file and says why is a note the log does
// not count. (The size lines were once counted as a second error.)
TEST_F(Screens, AFileRefusedForItsSizeIsOneErrorWithANoteNamingIt) {
    CDX9KelRender render;
    render.m_pD3DDevice = m_World.m_Device.m_pDevice;
    const std::size_t cap = CDX9KelUtils::kMaxScreenFileBytes;
    // Pads any text with spaces to cap + 1 bytes, one byte over the limit.
    auto padded = [cap](std::string text) {
        text.resize(cap + 1, ' ');
        return text;
    };
    const std::string screen = "<Screen><Dialogs><Big>" + Borders(10, 10, 90, 90) + "</Big></Dialogs></Screen>";
    const std::string sizeNote = "CDX9KelUtils::ReadScreenFile : file larger than 1048576 bytes not read : ";
    const std::filesystem::path screens = m_Folder / "Screens";
    // A PNG header declaring 16 x 4097 pixels; the texture loader refuses it for its size and logs
    // "Texture too large".
    const std::vector<uint8_t> tall = VornaTest::PngHeader(16, 4097);
    const struct {
        const char* kind;
        std::filesystem::path file;
        std::string text;
        std::function<bool()> load; // false: refused
        const char* error;          // the one counted line
        std::string note;           // the line naming the file
    } cases[] = {
        {"picture", m_Folder / "huge.png",
         std::string(tall.begin(), tall.end()),
         [this] {
             // The picture case goes through the texture loader rather than the screen manager; a
             // null texture counts as refused.
             return m_World.m_Resources.CreateTextureFromFile(m_World.m_Device.m_pDevice, "huge.png",
                                                              (m_Folder.string() + "/").c_str(), true, 0,
                                                              nullptr) != nullptr;
         },
         "Texture not found: ", "Texture too large: "},
        {"screen file", screens / "big.xml", padded(screen),
         [this] { return m_Screens.LoadScreens() && m_Screens.GetScreen("big.xml") != nullptr; },
         "Error : CDX9KelCIIScreen::LoadFromXML : xml file not read : big.xml", sizeNote},
        {"screens list", screens / "screens.slt", padded("menu.xml\n"), [this] { return m_Screens.LoadScreens(); },
         "Error : CDXGUIScreenManager::LoadScreensList() : ScreensList == NULL", sizeNote},
        {"defaults", screens / "defaults.xml", "", [this] { return m_Screens.LoadScreens(); },
         "Error : CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false", sizeNote},
        {"start dialog", screens / "start.xml", padded(screen),
         [this, &render] {
             // The render is lent only for this call and taken back afterwards, whether or not the
             // call succeeds.
             m_Screens.m_pRender = &render;
             const bool shown = m_Screens.ProcStartDialog();
             m_Screens.m_pRender = nullptr;
             return shown;
         },
         "Error : CDXGUIScreenManager::ProcStartDialog() : LoadFromXML", sizeNote},
        {"bitmap font", m_Folder / "big_font.xml", padded(TestFontXml("font_0.bmp")),
         [this] { return Gui().LoadBitmapFontFromFile(FromExe(m_Folder / "big_font.xml").c_str()) >= 0; },
         "LoadBitmapFontFromFile: Error : xml file not read : ", sizeNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Fresh defaults and a list naming big.xml every pass, so only the case's own file is
        // oversized.
        WriteDefaults("");
        Write("screens.slt", "big.xml\n");
        std::string text = c.text;
        if (text.empty()) text = padded(VornaTest::ReadText(screens / "defaults.xml"));
        VornaTest::WriteText(c.file, text);
        LogCapture log(m_Folder);
        EXPECT_FALSE(c.load());
        const std::string logText = log.Text();
        EXPECT_EQ(g_Log.GetErrorCount(), 1) << logText;
        EXPECT_NE(logText.find(c.error), std::string::npos) << logText;
        // The note must name the file's own name, without its folder.
        const std::string note = LineWith(logText, {c.note, c.file.filename().string()});
        EXPECT_NE(note, "") << logText;
        // The note line carries no "Error : ", so the log does not count it as a second error.
        EXPECT_EQ(note.find("Error : "), std::string::npos) << note;
        // Removes the oversized file, so it cannot affect the cases after it.
        std::filesystem::remove(c.file);
    }
    render.m_pD3DDevice = nullptr;
}

TEST_F(Screens, StartSequenceShowsItsFirstDialogAndLeavesNothingBehind) {
    CDX9KelRender render;
    render.m_pD3DDevice = m_World.m_Device.m_pDevice;
    m_Screens.m_pRender = &render;
    std::vector<DWORD> centre;
    // Called once per frame the start sequence shows, with the frame index. It keeps the centre
    // pixel (160, 120) with alpha masked off.
    m_Screens.m_StartFrameShown = [&](int) {
        const auto px = m_World.m_Device.Pixels();
        centre.push_back(m_World.m_Device.At(px, 160, 120) & 0xFFFFFFu);
    };
    // The Start dialog layers a red image, a text and a blue image. The Second dialog and the Logo
    // module are extra content beyond the first dialog.
    Write("start.xml", "<Screen><Dialogs><Start>" + Borders(0, 0, 100, 100) + "<Controls><Image>" +
                           Borders(0, 0, 100, 100) + "<Texture>" + m_World.m_Red +
                           "</Texture></Image><Text>" + Borders(40, 0, 60, 100) +
                           "<Font>Normal</Font><Text>Loading</Text></Text><Image>" + Borders(0, 0, 100, 100) +
                           "<Texture>" + m_World.m_Blue + "</Texture></Image></Controls></Start><Second>" +
                           Borders(0, 0, 10, 10) + "</Second></Dialogs><Modules><Logo/></Modules></Screen>");
    LogCapture log(m_Folder);
    ASSERT_TRUE(m_Screens.LoadDefaults());
    const std::size_t dialogs = Gui().m_Dialogs.size();
    EXPECT_TRUE(m_Screens.ProcStartDialog());
    // Three frames are shown and only two 5000 ms waits are made; a frame holding only text gets
    // no wait of its own.
    EXPECT_EQ(m_Waits, (std::vector<DWORD>{5000, 5000}));
    ASSERT_EQ(centre.size(), 3u);
    // The first frame shows the red picture, and the last shows the blue one drawn over it.
    EXPECT_EQ(centre[0], 0xFF0000u);
    EXPECT_EQ(centre[2], 0x0000FFu);
    // Every dialog made for the start screen has been removed by the time it returns.
    EXPECT_EQ(Gui().m_Dialogs.size(), dialogs);
    // The modules are not run; a line in the log says so.
    EXPECT_NE(log.Text().find("modules of start.xml are left out"), std::string::npos);
    Write("start.xml", "<Screen/>");
    // A start file with no dialog is refused.
    EXPECT_FALSE(m_Screens.ProcStartDialog());
    EXPECT_NE(log.Text().find("StartDialog == NULL"), std::string::npos);
    render.m_pD3DDevice = nullptr;
}

// A quit during a start picture ends the sequence there: the pictures left
// are not drawn, nothing of the start screen stays, and the screens still
// load (the quit is the main loop's to act on).
TEST_F(Screens, AQuitDuringAStartPictureEndsTheSequenceAndTheScreensStillLoad) {
    CDX9KelRender render;
    render.m_pD3DDevice = m_World.m_Device.m_pDevice;
    m_Screens.m_pRender = &render;
    std::vector<int> shown;
    // Records the index of every frame the start sequence shows.
    m_Screens.m_StartFrameShown = [&](int index) { shown.push_back(index); };
    // Three pictures; the text goes over the last one.
    const auto image = [&](const std::string& texture) {
        return "<Image>" + Borders(0, 0, 100, 100) + "<Texture>" + texture + "</Texture></Image>";
    };
    Write("start.xml", "<Screen><Dialogs><Start>" + Borders(0, 0, 100, 100) + "<Controls>" + image(m_World.m_Red) +
                           image(m_World.m_Blue) + "<Text>" + Borders(40, 0, 60, 100) +
                           "<Font>Normal</Font><Text>Loading</Text></Text>" + image(m_World.m_White) +
                           "</Controls></Start></Dialogs></Screen>");
    WriteMenu();
    Write("screens.slt", "menu.xml\nother.xml\n");
    const std::string quitLine = "a quit ends the start pictures";
    struct Case {
        std::size_t quitInWait;
        std::vector<int> shown;
        std::size_t waits;
    };
    // Red, blue, then text and white count as four frames with three waits; the text frame has no
    // wait. A quit in wait 1 or 2 stops the frames there. A quit in the last wait, 3, comes after
    // all four frames have been shown.
    const Case cases[] = {
        {0, {0, 1, 2, 3}, 3},
        {1, {0}, 1},
        {2, {0, 1}, 2},
        {3, {0, 1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quit in wait " + std::to_string(c.quitInWait));
        // Releases everything so LoadScreens starts fresh each pass, start sequence included.
        m_Screens.Release();
        m_Waits.clear();
        shown.clear();
        m_QuitInWait = c.quitInWait;
        LogCapture log(m_Folder);
        const std::size_t dialogs = Gui().m_Dialogs.size();
        // LoadScreens shows start.xml before it loads the list, and it still succeeds when the
        // pictures were cut short.
        ASSERT_TRUE(m_Screens.LoadScreens());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(m_Waits, std::vector<DWORD>(c.waits, 5000));
        // The quit line appears only in the passes where a wait reported a quit.
        EXPECT_EQ(log.Text().find(quitLine) != std::string::npos, c.quitInWait != 0) << log.Text();
        EXPECT_EQ(g_Log.GetErrorCount(), 0) << log.Text();
        // The start screen is gone and the listed screens are there, the
        // first one active.
        EXPECT_EQ(m_Screens.m_Screens.size(), 2u);
        EXPECT_EQ(m_Screens.m_iActiveScreen, 0);
        EXPECT_EQ(m_Screens.FindScreenId("start.xml"), -1);
        // The start screen's dialogs are gone; only the two listed screens' four dialogs were
        // added.
        EXPECT_EQ(Gui().m_Dialogs.size(), dialogs + 4) << "the menu's three dialogs and the other screen's one";
        // Releases each screen's dialogs so the next pass starts from the same GUI.
        for (const auto& screen : m_Screens.m_Screens) screen->Release(true);
    }
    render.m_pD3DDevice = nullptr;
}

// Clicks, keys, wheel turns and text given while the start pictures show
// were meant for no screen: the sequence drops them when it ends, whether
// it ran to its end or a close request cut it short. The pointer's place
// (one move), the window's focus changes and the close request stay for the
// main loop, in order.
TEST_F(Screens, InputGivenDuringTheStartPicturesIsDroppedWhenTheyEnd) {
    CDX9KelRender render;
    render.m_pD3DDevice = m_World.m_Device.m_pDevice;
    m_Screens.m_pRender = &render;
    const auto image = [&](const std::string& texture) {
        return "<Image>" + Borders(0, 0, 100, 100) + "<Texture>" + texture + "</Texture></Image>";
    };
    Write("start.xml", "<Screen><Dialogs><Start>" + Borders(0, 0, 100, 100) + "<Controls>" + image(m_World.m_Red) +
                           image(m_World.m_Blue) + "</Controls></Start></Dialogs></Screen>");
    // Only the defaults are loaded; ProcStartDialog is called on its own here.
    ASSERT_TRUE(m_Screens.LoadDefaults());
    HWND w = m_World.m_Device.m_hWnd;
    const struct {
        bool closed;
        std::vector<UINT> loopSees;
    } cases[] = {
        {false, {WM_KILLFOCUS, WM_SETFOCUS, WM_MOUSEMOVE, WM_KILLFOCUS, WM_SETFOCUS}},
        {true, {WM_MOUSEMOVE, WM_KILLFOCUS, WM_SETFOCUS, WM_DESTROY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed ? "closed in the first picture" : "to the end");
        // Each case starts with an empty queue and reset input state, so only what its waits
        // inject is seen.
        Platform::FlushMessages();
        Platform::ResetInputState();
        int waits = 0;
        // Each wait injects a full round of input at a new x (21, then 22); in the closed case it
        // also asks to close and reports a quit.
        m_Screens.m_StartWait = [&](DWORD) {
            ++waits;
            Platform::InjectMouseMove(w, 20 + waits, 30);
            Platform::InjectMouseButton(w, 0, true, 20 + waits, 30);
            Platform::InjectMouseButton(w, 0, false, 20 + waits, 30);
            Platform::InjectKey(w, DIK_SPACE, true);
            Platform::InjectKey(w, DIK_SPACE, false);
            Platform::InjectText(w, "x");
            Platform::InjectWheel(w, 1);
            Platform::InjectFocus(w, false);
            Platform::InjectFocus(w, true);
            if (c.closed) Platform::InjectClose(w);
            return c.closed;
        };
        // The sequence succeeds either way; the closed case stops after the first of its two
        // pictures.
        EXPECT_TRUE(m_Screens.ProcStartDialog());
        EXPECT_EQ(waits, c.closed ? 1 : 2);
        std::vector<UINT> seen;
        MSG msg{};
        POINT last{-1, -1};
        // Reads up to WM_QUIT; the order of what is left is compared in full.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            seen.push_back(msg.message);
            // Keeps the last pointer position, taken from the message's low and high words.
            if (msg.message == WM_MOUSEMOVE) last = POINT{LOWORD(msg.lParam), HIWORD(msg.lParam)};
        }
        // Clicks, keys, text and wheel are gone. Exactly one move is left, and the focus changes
        // and the close (WM_DESTROY) remain in order.
        EXPECT_EQ(seen, c.loopSees);
        // The one move left carries the position of the last wait's move.
        EXPECT_EQ(last.x, 20 + waits);
        EXPECT_EQ(last.y, 30);
        // The last focus change injected was a gain, so the window ends with focus.
        EXPECT_TRUE(Platform::HasFocus(w));
    }
    render.m_pD3DDevice = nullptr;
}

} // namespace
} // namespace GuiTest

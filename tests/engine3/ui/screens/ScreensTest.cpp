// Screen files, the screens list and defaults, dialog placement, refusals of
// bad elements, button actions with their gates, and the sound-line module,
// on a real screen GUI (offscreen device) with the demo's fonts and textures.
#include "common/OversizedImages.h"
#include "common/PlatformPress.h"
#include "engine3/core/SafeXml.h"
#include "engine3/ui/screens/CCIIModuleSoundLine.h"
#include "engine3/ui/screens/CVR3CIIModuleManager.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlRadioList.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBar.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBarHard.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollCheckList.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "engine3/ui/sound/CVR3SOUNDManager.h"
#include "engine3/ui/sgui/GuiTestSupport.h"

#include <tinyxml.h>

#include <functional>

using namespace Vorna3D;
using SguiTest::GuiWorld;
using SguiTest::LogCapture;
namespace fs = std::filesystem;

namespace {

// The engine knows no program's modules; this manager makes sound-line
// modules only, which is what the module tests below need.
class SoundLineModules : public CVR3CIIModuleManager {
public:
    // Returns true in every case, so the caller never sees a failure from here. Only a sound-line
    // element whose Init succeeds is kept in m_stdvModules. A sound line whose Init fails is
    // deleted at once, and any other element is passed over without a log line; the module test
    // relies on both.
    bool AddModule(const TiXmlElement* pElement, CVR3CIIScreen* pScreen) override {
        // Value() is checked for null before it is used to build a std::string. Building a
        // std::string from a null pointer is undefined, so the order of these tests matters.
        if (!pElement || !pElement->Value() || std::string(pElement->Value()) != CCIIModuleSoundLine::kElementName)
            return true;
        auto* module = new CCIIModuleSoundLine();
        if (module->Init(pElement, pScreen))
            m_stdvModules.push_back(module);
        else
            delete module;
        return true;
    }
};

// Holds two fonts. "Normal" has a Color element and loads. "NoColor" has none, and the defaults
// test expects it to be refused with a "not create font" line. The size test also pads this same
// text past the XML size cap.
constexpr const char* kDefaults = R"(<Main><Fonts>
  <Normal><File>Fonts\normal.xml</File><Format>1</Format><Color r="1" g="1" b="1" a="1"/></Normal>
  <NoColor><File>Fonts\normal.xml</File><Format>1</Format></NoColor>
</Fonts></Main>)";

// A dialog element with the given placement and controls.
std::string Dialog(const std::string& name, const std::string& placement, const std::string& controls = "",
                   const std::string& extra = "") {
    // Places extra between the placement and <Controls>, which is where the tests put UniqueName,
    // Visible and UsingLastVisibleForScreen. For example, Dialog("A", kCentre) yields
    // <A>…placement…<Controls></Controls></A>.
    return "<" + name + ">" + placement + extra + "<Controls>" + controls + "</Controls></" + name + ">";
}
// Gives position type 1 on both axes and a 300 x 200 rectangle. The placement test shows that type
// 1 on x puts the left edge at half the 1024-pixel width (512), not at a centred position.
const std::string kCentre = R"(<PositionType x="1" y="1"/><Borders l="0" t="0" r="300" b="200"/>)";

// Every button gets the same local borders (10,10)-(110,40), the button texture and the Normal
// font, with the name also used as its text. element switches the tag, for example to CheckButton,
// which show-while-checked actions need.
std::string Button(const std::string& name, const std::string& action, const char* element = "Button") {
    return std::string("<") + element + "><Name>" + name +
           R"(</Name><BordersLocal l="10" t="10" r="110" b="40"/><ImageTexture>Textures\button.png</ImageTexture>)" +
           "<Font>Normal</Font><Text>" + name + "</Text>" + action + "</" + element + ">";
}
// The tests use type 0 as go-to-screen with the screen name as text, type 1 as toggle and type 2
// as show-while-checked, both naming dialogs by child element names, and type 3 as quit.
std::string Action(int type, const std::string& objects) {
    return "<Action><Type>" + std::to_string(type) + "</Type>" + objects + "</Action>";
}

// Each test writes its screens, list and defaults into a fresh folder, which also serves as the
// screens folder. Textures and fonts come from the Interface folder beside the binaries.
class ScreensTest : public ::testing::Test {
protected:
    // The placement expectations depend on this 1024 x 768 size. For example, a right-anchored
    // dialog shifted by -210 starts at 1024 - 210 = 814.
    ScreensTest() : m_world(1024, 768) {}
    // The log capture starts before the world is created, so lines from creation are captured too.
    // defaults.xml is written before InitWith; LoadScreens reads it later through LoadDefaults.
    void SetUp() override {
        m_dir = VornaTest::FreshFolder();
        m_log = std::make_unique<LogCapture>(m_dir);
        if (!m_world.Create()) GTEST_SKIP() << "no GL context";
        VornaTest::WriteText(m_dir / "defaults.xml", kDefaults);
        // A trailing "/" is appended because the manager joins folder and file names directly; the
        // size test builds paths as GetScreensFolder() + "big.scrxml".
        const std::string ui = GuiWorld::FromExe(fs::path(VORNA_BIN_DIR) / "Interface") + "/";
        ASSERT_TRUE(m_screens.InitWith(&m_world.m_Gui, m_world.m_pDevice, m_world.m_hWnd, ui,
                                       GuiWorld::FromExe(m_dir) + "/"));
        // Without this call, <Modules> entries would reach no manager. With it, every screen's
        // modules go to the sound-line manager above.
        m_screens.SetModuleManager(&m_modules);
    }
    // Modules are released before the screen manager. Once the test body ends, nothing is left in
    // the module list.
    void TearDown() override {
        m_modules.ReleaseModules();
        m_screens.Release();
    }
    // The extension of file decides whether the list accepts it; only .scrxml entries load as
    // screen files here.
    void WriteScreen(const std::string& file, const std::string& dialogs, const std::string& modules = "") {
        VornaTest::WriteText(m_dir / file,
                             "<Screen><Dialogs>" + dialogs + "</Dialogs><Modules>" + modules + "</Modules></Screen>");
    }
    void WriteList(const std::string& text) { VornaTest::WriteText(m_dir / "screens.slt", text); }
    CDX9KelSGUIDialog* Find(const char* name) { return m_world.m_Gui.FindDialog(name); }
    std::string Log() { return m_log->Text(); }
    // Returns "(none)" when no screen is current, for example after an empty list.
    std::string Current() {
        CVR3CIIScreen* s = m_screens.GetCurrentScreen();
        return s ? s->GetName() : "(none)";
    }
    // Returns null both when the dialog is missing and when the named control is not a button (the
    // dynamic_cast fails).
    CDX9KelSGUIControlButton* ButtonOf(const char* dialog, const char* name) {
        CDX9KelSGUIDialog* d = Find(dialog);
        return d ? dynamic_cast<CDX9KelSGUIControlButton*>(d->FindControl(name)) : nullptr;
    }
    // Presses a button for one update of the screens, then lets it go.
    void Press(CDX9KelSGUIControlButton* b, DWORD thenMs = 16) {
        // The platform button and the control's state are both set by hand. Update therefore sees
        // a press without a GUI frame running, and the release comes in the second Update.
        VornaTest::PlatformButton(0, true);
        b->m_dwState = SGUI_BUTTON_PRESSED;
        m_screens.Update();
        VornaTest::PlatformButton(0, false);
        b->m_dwState = SGUI_BUTTON_NORMAL;
        m_screens.Update();
        // The clock only moves after both updates, so the press and the release happen at the same
        // instant. The default advance of 16 ms stands for one frame, and callers pass larger
        // values to step past or stay within the half-second gate.
        m_world.m_Clock.Advance(thenMs);
    }

    // Members are destroyed in reverse order: the screen manager first, then the modules, the log
    // capture and finally the world with its device.
    GuiWorld m_world;
    fs::path m_dir;
    std::unique_ptr<LogCapture> m_log;
    SoundLineModules m_modules;
    CVR3CIIScreenManager m_screens;
};

TEST_F(ScreensTest, TheListLoadsEachScreenOnceAndRefusesWrongExtensions) {
    WriteScreen("main.scrxml", Dialog("MainDialog", kCentre));
    WriteScreen("second.scrxml", Dialog("SecondDialog", kCentre));
    // 56 'x' characters plus ".scrxml" make a 63-character line. The list reads it as 49
    // characters and then 14, and neither piece forms a usable entry.
    const std::string longName(56, 'x');
    // The line starting with '%' and the empty line are skipped. The second main.scrxml is logged
    // as a duplicate, and hud.txt is refused for its extension. second.scrxml is read across its
    // carriage return, and old.scrbin takes a slot without a screen.
    WriteList("% a comment line\n\nmain.scrxml\nmain.scrxml\nhud.txt\r\nsecond.scrxml\r\nold.scrbin\n" +
              longName + ".scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    const std::string log = Log();
    // main, second (read across a carriage return), the reserved binary slot.
    ASSERT_EQ(m_screens.GetScreenCount(), 3u);
    EXPECT_EQ(m_screens.FindScreenIndex("main"), 0);
    EXPECT_EQ(m_screens.FindScreenIndex("second"), 1);
    // The .scrbin entry holds index 2 but has no screen object behind it.
    EXPECT_EQ(m_screens.GetScreen(2), nullptr);
    EXPECT_EQ(Current(), "main");
    EXPECT_NE(log.find("CVR3CIIScreenManager::CreateScreen() : screen already in list. Name : main\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("CVR3CIIScreenManager::CreateScreen() : not found correct expansion for file : hud.txt\n"),
              std::string::npos);
    // The 63-character line is read as 49 + 14 characters: two refused entries.
    EXPECT_NE(log.find("not found correct expansion for file : " + std::string(49, 'x') + "\n"), std::string::npos);
    // The 14-character remainder, 7 x's plus ".scrxml", has the right extension. No such file
    // exists, so the screen itself cannot be made.
    EXPECT_NE(log.find("CVR3CIIScreenManager::CreateScreen() : not create screen : " + std::string(7, 'x') + "\n"),
              std::string::npos);
    // Loading makes the first screen current and shows only its dialogs.
    EXPECT_TRUE(Find("MainDialog")->IsVisible());
    EXPECT_FALSE(Find("SecondDialog")->IsVisible());
}

TEST_F(ScreensTest, DefaultsAndListFailuresAndEmptyList) {
    // An empty list still succeeds with zero screens, and the defaults are loaded anyway.
    WriteList("");
    ASSERT_TRUE(m_screens.LoadScreens());
    EXPECT_EQ(m_screens.GetScreenCount(), 0u);
    EXPECT_EQ(Current(), "(none)");
    ASSERT_NE(m_screens.GetFont("Normal"), nullptr);
    // iFormat comes from the <Format> element of the Normal font.
    EXPECT_EQ(m_screens.GetFont("Normal")->iFormat, 1);
    EXPECT_EQ(m_screens.GetFont("NoColor"), nullptr);
    EXPECT_NE(Log().find("CVR3CIIScreenManager::LoadDefaults() : not create font : NoColor\n"), std::string::npos);

    // With no list file, LoadScreens fails as a whole.
    fs::remove(m_dir / "screens.slt");
    EXPECT_FALSE(m_screens.LoadScreens());
    EXPECT_NE(Log().find("CDX9KelCIIScreenManager::LoadScreens() : LoadScreensList() failed\n"), std::string::npos);
    // An unclosed XML document makes LoadDefaults fail, and that failure fails LoadScreens.
    VornaTest::WriteText(m_dir / "defaults.xml", "<Main><Fonts><Normal>");
    EXPECT_FALSE(m_screens.LoadScreens());
    EXPECT_NE(Log().find("CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() failed\n"), std::string::npos);
}

// A file refused for its size is one error, its reader's own line naming
// it. A picture's error gives the path; the size the picture claims is an
// information line beside it, not counted (it was once a second error).
TEST_F(ScreensTest, AFileRefusedForItsSizeIsOneErrorNamingIt) {
    // Each file is padded with spaces to one byte over kMaxXmlFileBytes. It therefore stays
    // well-formed and is refused for its size alone.
    const size_t cap = kMaxXmlFileBytes;
    auto padded = [cap](std::string text) {
        text.resize(cap + 1, ' ');
        return text;
    };
    // A picture header claiming 16 x 4097 pixels, one pixel over the 4096 limit that the expected
    // note names.
    const std::vector<uint8_t> tall = VornaTest::PngHeader(16, 4097);
    const std::string screens = m_screens.GetScreensFolder();
    const std::string folder = m_dir.string() + "/";
    const struct {
        const char* kind;
        std::string file;
        std::string text;
        std::function<bool()> load; // false: refused
        std::string error;          // the one counted line
        std::string note;           // an information line naming the file, where there is one
    } cases[] = {
        {"picture", "huge.png", std::string(tall.begin(), tall.end()),
         [&] { return m_world.m_Res.CreateTextureFromFile(folder.c_str(), "huge.png", true, 0) != nullptr; },
         "Texture not found: " + folder + "huge.png, DirectX Error String: ",
         "Texture too large: " + folder + "huge.png: image of 16 x 4097 pixels, larger than 4096 a side\n"},
        {"screen file", "big.scrxml", padded("<Screen><Dialogs>" + Dialog("Big", kCentre) + "</Dialogs></Screen>"),
         [&] {
             // A local screen is loaded straight from the file, without going through the screens
             // list.
             CVR3CIIScreen screen;
             return CVR3CIIScreen::LoadFromXML(&m_screens, (screens + "big.scrxml").c_str(), &screen, "big");
         },
         "CVR3CIIScreen::LoadFromXML() : not read xml file : " + screens + "big.scrxml\n", ""},
        {"screens list", "screens.slt", padded("big.scrxml\n"), [&] { return m_screens.LoadScreensList(); },
         "CVR3CIIScreenManager::LoadScreensList() : not read screens list : " + screens + "screens.slt\n", ""},
        {"defaults", "defaults.xml", padded(kDefaults), [&] { return m_screens.LoadDefaults(); },
         "CVR3CIIScreenManager::LoadDefaults() : not read XML file : " + screens + "defaults.xml\n", ""},
        {"bitmap font", "big_font.xml", padded(SguiTest::TestFontXml("big_font_0.bmp")),
         [&] { return m_world.m_Gui.LoadBitmapFontFromFile((folder + "big_font.xml").c_str(), folder.c_str()) >= 0; },
         "CDX9KelSGUIManager::LoadBitmapFontFromFile: XML file not read : " + folder + "big_font.xml\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        VornaTest::WriteText(m_dir / c.file, c.text);
        // The error-line count and the log length are taken before the load. Only the text that
        // this case adds is searched, and exactly one new error line is allowed.
        const size_t errors = g_Log.GetErrorLines().size();
        const size_t before = Log().size();
        EXPECT_FALSE(c.load());
        const std::string text = Log().substr(before);
        EXPECT_EQ(g_Log.GetErrorLines().size(), errors + 1) << text;
        const size_t error = text.find(c.error);
        ASSERT_NE(error, std::string::npos) << text;
        // rfind from the error's start finds the nearest "| ERROR   | " at or before it. Requiring
        // it exactly 12 characters earlier proves that the counted line is the message's own line.
        EXPECT_EQ(text.rfind("| ERROR   | ", error), error - 12) << text;
        if (!c.note.empty()) {
            const size_t note = text.find(c.note);
            ASSERT_NE(note, std::string::npos) << text;
            // For the note, the prefix is the 13-character " |         | " with an empty level
            // column. This marks an information line, not a second error.
            EXPECT_EQ(text.rfind(" |         | ", note), note - 13) << text;
        }
        // Each case's file is deleted once its check is done.
        fs::remove(m_dir / c.file);
    }
}

TEST_F(ScreensTest, DialogsArePlacedByAnchorShiftOrPercentAndBadPlacementsAreRefused) {
    struct Case {
        const char* name;
        const char* placement;
        RECT expected;  // all -1: not created
    };
    // Traced on 1024 x 768. RightTop: 1024 - 210 = 814 wide to 1014, with the top at shift 5.
    // Percent: 25% and 75% of the width give 256 and 768, and of the height 192 and 576; its shift
    // of 50 leaves no trace. Bottom: 768 - 50 = 718 for the top and a left edge at shift 10, with
    // a width of 105.9 - 5 truncated to 100.
    const Case cases[] = {
        {"RightTop", R"(<PositionType x="2" y="0"/><PositionShift x="-210" y="5"/><Borders l="0" t="0" r="200" b="100"/>)",
         {814, 5, 1014, 105}},
        {"CentreX", R"(<PositionType x="1" y="0"/><Borders l="0" t="0" r="200" b="100"/>)", {512, 0, 712, 100}},
        {"Percent", R"(<PositionType x="3" y="3"/><PositionShift x="50" y="50"/><Borders l="25" t="25" r="75" b="75"/>)",
         {256, 192, 768, 576}},
        {"Bottom", R"(<PositionType x="0" y="2"/><PositionShift x="10" y="-50"/><Borders l="5" t="5" r="105.9" b="45"/>)",
         {10, 718, 110, 758}},
        {"NoType", R"(<Borders l="0" t="0" r="200" b="100"/>)", {-1, -1, -1, -1}},
        {"BadType", R"(<PositionType x="4" y="0"/><Borders l="0" t="0" r="200" b="100"/>)", {-1, -1, -1, -1}},
        {"NoBorders", R"(<PositionType x="0" y="0"/>)", {-1, -1, -1, -1}},
    };
    std::string dialogs;
    // All seven dialogs go into one screen file. The refused ones must not stop the others from
    // loading.
    for (const Case& c : cases) dialogs += Dialog(c.name, c.placement);
    WriteScreen("main.scrxml", dialogs);
    WriteList("main.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    for (const Case& c : cases) {
        CDX9KelSGUIDialog* d = Find(c.name);
        if (c.expected.left == -1) {
            EXPECT_EQ(d, nullptr) << c.name;
            EXPECT_NE(Log().find(std::string("CVR3CIIScreen::CreateDialogFromXML() : not create dialog : ") + c.name +
                                 "\n"),
                      std::string::npos)
                << c.name;
            continue;
        }
        ASSERT_NE(d, nullptr) << c.name;
        const RECT r = d->GetRect();
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("CVR3CIIScreen::CreateDialogFromXML() : not correct position type\n"), std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateDialogFromXML() : not found Borders node\n"), std::string::npos);
    // Only the four placed dialogs get entries on the screen.
    EXPECT_EQ(m_screens.FindScreen("main")->GetDialogEntries().size(), 4u);
}

// Values no screen can hold (the largest int, a percent of a billion) are
// refused with a log line, never added to a corner past the range of a
// pixel count; the dialog's other controls load.
TEST_F(ScreensTest, PlacesOutOfThePixelRangeAreRefusedWithALogLine) {
    // Closes each Image element below; every control string opens its own <Image> and appends
    // this.
    const std::string image = R"(<Texture>Textures\panel.png</Texture></Image>)";
    const std::string controls =
        R"(<Image><Name>FarRight</Name><BordersLocal l="0" t="0" r="2147483647" b="20"/>)" + image +
        R"(<Image><Name>FarUp</Name><BordersLocal l="0" t="-2147483647" r="20" b="20"/>)" + image +
        R"(<Image><Name>FarPercent</Name><BordersPercent l="1e9" t="0" r="1e9" b="50"/>)" + image +
        R"(<Image><Name>FarDown</Name><BordersLocal l="0" t="0" r="20" b="2147483647"/>)" + image +
        R"(<Image><Name>Inside</Name><BordersLocal l="10" t="10" r="200" b="40"/>)" + image;
    struct Case {
        const char* name;
        std::string placement;
        bool made;
    } cases[] = {
        {"Controls", kCentre, true},
        {"HugeShift", R"(<PositionType x="2" y="0"/><PositionShift x="2147483647" y="0"/><Borders l="0" t="0" r="200" b="100"/>)",
         false},
        {"HugeWidth", R"(<PositionType x="1" y="1"/><Borders l="-2147483647" t="0" r="2147483647" b="100"/>)", false},
        {"HugePercent", R"(<PositionType x="3" y="3"/><Borders l="1e9" t="0" r="1e9" b="50"/>)", false},
        // Only the bottom edge is past the range: the height of Borders, the
        // shift that pushes a short dialog down, a percent near the limit.
        {"TallBorders", R"(<PositionType x="0" y="0"/><Borders l="0" t="0" r="200" b="2000000"/>)", false},
        {"LowShift", R"(<PositionType x="0" y="0"/><PositionShift x="0" y="1048500"/><Borders l="0" t="0" r="200" b="100"/>)",
         false},
        {"PercentLow", R"(<PositionType x="3" y="3"/><Borders l="0" t="136500" r="50" b="136600"/>)", false},
    };
    std::string dialogs;
    // Only the "Controls" dialog carries the far-off images. The others are empty, so any refusal
    // among them comes from placement alone.
    for (const Case& c : cases) dialogs += Dialog(c.name, c.placement, c.made ? controls : "");
    WriteScreen("main.scrxml", dialogs);
    WriteList("main.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    const std::string log = Log();
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.name) != nullptr, c.made) << c.name;
        if (!c.made) {
            EXPECT_NE(log.find(std::string("CVR3CIIScreen::CreateDialogFromXML() : not create dialog : ") + c.name),
                      std::string::npos)
                << c.name << "\n" << log;
        }
    }
    EXPECT_NE(log.find("CVR3CIIScreen::CreateDialogFromXML() : Borders or PositionShift out of range : HugeShift\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("CVR3CIIScreen::CreateDialogFromXML() : rectangle out of range : HugePercent\n"),
              std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateDialogFromXML() : Borders or PositionShift out of range : TallBorders\n"),
              std::string::npos)
        << log;
    for (const char* name : {"LowShift", "PercentLow"})
        EXPECT_NE(log.find(std::string("CVR3CIIScreen::CreateDialogFromXML() : rectangle out of range : ") + name + "\n"),
                  std::string::npos)
            << name << "\n" << log;
    CDX9KelSGUIDialog* d = Find("Controls");
    ASSERT_NE(d, nullptr);
    // Each out-of-range image is dropped with its own log line, while "Inside" in the same dialog
    // still loads.
    for (const char* name : {"FarRight", "FarUp", "FarPercent", "FarDown"}) {
        EXPECT_EQ(d->FindControl(name), nullptr) << name;
        EXPECT_NE(log.find(std::string("CVR3CIIScreen : rectangle out of range in Borders of control ") + name + "\n"),
                  std::string::npos)
            << name;
    }
    EXPECT_NE(d->FindControl("Inside"), nullptr);
}

TEST_F(ScreensTest, BadControlsAndActionsAreDroppedAndTheRestLoads) {
    // Controls in order: a text with an unknown font, a text without borders, an unknown Widget
    // and an empty ScrollText. Then a list box without borders and a check list without scroll
    // buttons, followed by an edit box and an image that are both valid.
    const std::string controls =
        R"(<Text><BordersLocal l="0" t="0" r="50" b="20"/><Font>Missing</Font><Text>a</Text></Text>)"
        R"(<Text><Font>Normal</Font><Text>a</Text></Text>)"
        R"(<Widget><Name>Odd</Name></Widget><ScrollText/>)"
        R"(<ListBox><Name>NoBox</Name><Font>Normal</Font></ListBox>)"
        R"(<ScrollCheckList><Name>NoArrows</Name><BordersLocal l="0" t="0" r="90" b="20"/></ScrollCheckList>)"
        R"(<EditBox><Name>Edit</Name><BordersLocal l="0" t="50" r="90" b="70"/><Font>Normal</Font><Text>abc</Text></EditBox>)"
        R"(<Image><Name>Pic</Name><BordersPercent l="0" t="0" r="50" b="50"/><Texture>Textures\panel.png</Texture></Image>)" +
        Button("GoNowhere", Action(0, "")) + Button("WrongKind", Action(2, "<Objects><X/></Objects>")) +
        Button("NoType", "<Action><Objects>main</Objects></Action>") +
        Button("Go", Action(0, "<Objects>main</Objects>")) +
        Button("Toggle", Action(1, "<Objects><A/><B/></Objects>")) +
        Button("Check", Action(2, "<Objects><A/></Objects>"), "CheckButton");
    // Three dialogs share one name. The second is refused as not unique, and the third is made
    // because UniqueName 0 waives the check.
    WriteScreen("main.scrxml",
                Dialog("MainDialog", kCentre, controls) + Dialog("MainDialog", kCentre) +
                    Dialog("MainDialog", kCentre, "", "<UniqueName>0</UniqueName>"));
    WriteList("main.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    const std::string log = Log();
    EXPECT_NE(log.find("CVR3CIIScreen::CreateTextXML() : not found default font : Missing\n"), std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateTextXML() : not load Borders node from XML\n"), std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateListBoxXML() : not load 'Borders' node from XML\n"), std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateScrollCheckListXML() : not load 'ScrollButton1' node from XML\n"),
              std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateButtonXML() : CreateAction() failed for control :GoNowhere\n"),
              std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateButtonXML() : CreateAction() failed for control :WrongKind\n"),
              std::string::npos);
    EXPECT_NE(log.find("CVR3CIIScreen::CreateButtonXML() : CreateAction() failed for control :NoType\n"),
              std::string::npos);
    // The second dialog of the same name is refused; one that waives the
    // check is made.
    EXPECT_NE(log.find("CDX9KelSGUIManager::InitDialog() : not unique name\n"), std::string::npos);
    const CVR3CIIScreen* screen = m_screens.FindScreen("main");
    ASSERT_EQ(screen->GetDialogEntries().size(), 2u);

    // Entry 0 is the first MainDialog, the one carrying all the controls.
    CDX9KelSGUIDialog* d = screen->GetDialogEntries()[0]->pDialog;
    EXPECT_NE(d->FindControl("Pic"), nullptr);
    EXPECT_NE(d->FindControl("Edit"), nullptr);
    EXPECT_EQ(d->FindControl("NoBox"), nullptr);
    EXPECT_EQ(d->FindControl("NoArrows"), nullptr);
    // Buttons whose action failed are still created; only their actions are dropped.
    for (const char* name : {"GoNowhere", "WrongKind", "NoType", "Go", "Toggle", "Check"})
        EXPECT_NE(d->FindControl(name), nullptr) << name;
    const auto& actions = screen->GetDialogEntries()[0]->stdvActions;
    // Only the three good actions remain, in document order: Go, Toggle, Check. Go-to-screen takes
    // its target as text, and toggle takes child element names.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0]->iType, SCREEN_ACTION_GO_TO_SCREEN);
    EXPECT_EQ(actions[0]->stdvObjects, std::vector<std::string>{"main"});
    EXPECT_EQ(actions[1]->stdvObjects, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(actions[2]->iType, SCREEN_ACTION_SHOW_WHILE_CHECKED);
}

TEST_F(ScreensTest, ActionsSwitchBehindTheGateToggleOnTopAndDanglingTargetsDoNothing) {
    WriteScreen("one.scrxml",
                Dialog("OneDialog", kCentre,
                       Button("ToTwo", Action(0, "<Objects>two</Objects>")) +
                           Button("ToNowhere", Action(0, "<Objects>nowhere</Objects>"))) +
                    Dialog("OneNote", kCentre, "", "<Visible>0</Visible>"));
    WriteScreen("two.scrxml", Dialog("TwoDialog", kCentre,
                                     Button("ToOne", Action(0, "<Objects>one</Objects>")) +
                                         Button("Toggle", Action(1, "<Objects><TwoNote/><Gone/></Objects>"))) +
                                  Dialog("TwoNote", kCentre, "", "<Visible>0</Visible>") +
                                  Dialog("TwoLast", kCentre, "", "<UsingLastVisibleForScreen>1</UsingLastVisibleForScreen>"));
    WriteList("one.scrxml\ntwo.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    ASSERT_EQ(Current(), "one");

    // Counting from this press at 0 ms: the press gets through, but the screen it names does not
    // exist, so nothing changes.
    Press(ButtonOf("OneDialog", "ToNowhere"));
    EXPECT_EQ(Current(), "one");
    // A press within half a second of the one the gate let through is
    // ignored; one after it switches.
    Press(ButtonOf("OneDialog", "ToTwo"), 500);
    // ToTwo was pressed at 16 ms, within half a second of 0 ms, so it was ignored; the clock then
    // stood at 516 ms.
    EXPECT_EQ(Current(), "one");
    // At 516 ms, more than 500 ms after the press let through, the switch happens and the clock
    // moves on to 532 ms.
    Press(ButtonOf("OneDialog", "ToTwo"));
    EXPECT_EQ(Current(), "two");
    EXPECT_FALSE(Find("OneDialog")->IsVisible());
    EXPECT_TRUE(Find("TwoDialog")->IsVisible());
    // TwoNote starts hidden because of its Visible 0 and stays hidden when its screen is shown.
    EXPECT_FALSE(Find("TwoNote")->IsVisible());

    // A double click on the button that switched: its second click, on the
    // next screen's button in the same place, does not press it.
    CDX9KelSGUIControlButton* back = ButtonOf("TwoDialog", "ToOne");
    // At 532 ms this press is 16 ms after the switch at 516 ms and is ignored; the clock moves on
    // to 1022 ms.
    Press(back, 490);
    EXPECT_EQ(Current(), "two");
    // The way back, more than half a second after the switch.
    Press(back);
    // 1022 - 516 = 506 ms, past the gate.
    EXPECT_EQ(Current(), "one");

    // SetScreen to the current screen only stamps the gate.
    EXPECT_TRUE(m_screens.SetScreen("one"));
    EXPECT_FALSE(m_screens.SetScreen("nowhere"));
    // Moves 600 ms past the stamp left by the SetScreen("one") call above.
    m_world.m_Clock.Advance(600);
    ASSERT_TRUE(m_screens.SetScreen("two"));

    // Toggle: shown on top of the screen's dialogs, then hidden; the name
    // that matches no dialog is passed over.
    CDX9KelSGUIControlButton* toggle = ButtonOf("TwoDialog", "Toggle");
    // Only the control's state is set here, not the platform button. The toggle reacts to the
    // change to pressed: the second Update, with the button still held, shows TwoNote only once.
    toggle->m_dwState = SGUI_BUTTON_PRESSED;
    m_screens.Update();
    m_screens.Update();  // held: nothing more
    EXPECT_TRUE(Find("TwoNote")->IsVisible());
    // m_vDrawOrder ends with TwoNote's index, so it is drawn after every other dialog.
    EXPECT_EQ(m_world.m_Gui.m_vDrawOrder.back(), static_cast<DWORD>(Find("TwoNote")->GetIndex()));
    toggle->m_dwState = SGUI_BUTTON_NORMAL;
    // This release has to come before Press so that the next pressed state counts as a new press.
    // The clock has not moved since SetScreen("two"), and both toggles take effect.
    m_screens.Update();
    Press(toggle);
    EXPECT_FALSE(Find("TwoNote")->IsVisible());

    // A dialog that uses its last visibility comes back as it was left.
    SetScreenDialogVisible(Find("TwoLast"), false);
    m_world.m_Clock.Advance(600);
    ASSERT_TRUE(m_screens.SetScreen("one"));
    ASSERT_TRUE(m_screens.SetScreen("two"));
    EXPECT_FALSE(Find("TwoLast")->IsVisible());
}

TEST_F(ScreensTest, ShowWhileCheckedAndQuit) {
    WriteScreen("one.scrxml",
                Dialog("OneDialog", kCentre,
                       Button("Show", Action(2, "<Objects><OneNote/></Objects>"), "CheckButton") +
                           Button("Quit", Action(3, ""))) +
                    Dialog("OneNote", kCentre));
    WriteList("one.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    // The first look at an unchecked button hides the dialogs it names.
    EXPECT_TRUE(Find("OneNote")->IsVisible());
    // The dialog loads visible. The first Update sees the check button unchecked and hides every
    // dialog that the action names.
    m_screens.Update();
    EXPECT_FALSE(Find("OneNote")->IsVisible());

    CDX9KelSGUIControlButton* show = ButtonOf("OneDialog", "Show");
    show->m_dwState = SGUI_BUTTON_PRESSED;
    // Up to three 16 ms updates are allowed for the checked state to show the dialog. The loop
    // stops as soon as it is visible.
    for (int i = 0; i < 3 && !Find("OneNote")->IsVisible(); ++i) {
        m_screens.Update();
        m_world.m_Clock.Advance(16);
    }
    EXPECT_TRUE(Find("OneNote")->IsVisible());
    show->m_dwState = SGUI_BUTTON_NORMAL;
    m_screens.Update();
    // Unchecking hides the dialog again on the next Update.
    EXPECT_FALSE(Find("OneNote")->IsVisible());

    // Messages already queued are flushed first, so only a WM_QUIT posted by the Quit press is
    // seen.
    Platform::FlushMessages();
    Press(ButtonOf("OneDialog", "Quit"));
    MSG msg = {};
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) quit = msg.wParam == 0;
    EXPECT_TRUE(quit);
}

TEST_F(ScreensTest, ModulesUnknownKindsAreIgnoredAndTheSoundLinePostsItsRequestsOncePerVisit) {
    WriteScreen("one.scrxml", Dialog("OneDialog", kCentre),
                R"(<NoSuchModule/><SoundLine LineType="1"/>)"
                R"(<SoundLine LineName="TestPlay" LineType="1" Action="2" BreakTime="300"><I>a.xml</I><I>b.xml</I></SoundLine>)"
                R"(<SoundLine LineName="TestStop" Action="1"/><SoundLine LineName="TestPause" Action="3"/>)");
    WriteScreen("two.scrxml", Dialog("TwoDialog", kCentre));
    WriteList("one.scrxml\ntwo.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    const std::string log = Log();
    // The unknown module element leaves no trace in the log. The sound line without LineName is
    // logged by its own Init and dropped.
    EXPECT_EQ(log.find("NoSuchModule"), std::string::npos) << log;
    EXPECT_NE(log.find("CCIIModuleSoundLine::Init() : not found 'LineName' attribute in module node\n"),
              std::string::npos);
    // The three named sound lines remain, in file order, so module 0 is TestPlay.
    ASSERT_EQ(m_modules.GetModuleCount(), 3u);
    auto* play = dynamic_cast<CCIIModuleSoundLine*>(m_modules.GetModule(0));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetSounds().size(), 2u);
    // find rather than equality: the stored name only has to contain the file given in <I>.
    EXPECT_NE(play->GetSounds()[0].find("a.xml"), std::string::npos);
    CVR3SOUNDManager& sound = CVR3SOUNDManager::Get();
    CVR3SOUNDLine* line = sound.FindSoundLine("TestPlay");
    ASSERT_EQ(line, play->GetLine());
    // The sound manager is a process-wide singleton, so requests are counted from here rather than
    // from zero.
    const size_t before = line->GetRequestCount();

    // No sound thread runs here, so the posted requests stay in the lines.
    m_modules.ProcModules();
    m_modules.ProcModules();
    // Two ProcModules calls post one set of four requests: requests are posted once per visit to
    // the screen, not once per call.
    EXPECT_EQ(line->GetRequestCount() - before, 4u);  // stop, clear, replace, play
    EXPECT_EQ(sound.FindSoundLine("TestStop")->GetRequestCount(), 1u);
    EXPECT_EQ(sound.FindSoundLine("TestPause")->GetRequestCount(), 1u);

    ASSERT_TRUE(m_screens.SetScreen("two"));
    m_modules.ProcModules();
    // While another screen is current, processing posts nothing.
    EXPECT_EQ(line->GetRequestCount() - before, 4u);
    m_world.m_Clock.Advance(600);
    ASSERT_TRUE(m_screens.SetScreen("one"));
    m_modules.ProcModules();
    // Coming back starts a new visit, with four more requests after the 600 ms needed to pass the
    // gate.
    EXPECT_EQ(line->GetRequestCount() - before, 8u);
}

// An effect for screen controls whose three techniques paint in one colour
// each: "Hight" red, "Middle" green, "Low" blue.
std::string TintEffect() {
    // Each fragment shader adds 0.0 times a texture sample. The sampler stays in the shader while
    // the output is the technique's plain colour.
    std::string fx = "<Effect>";
    for (auto [name, colour] : {std::pair{"Hight", "1.0, 0.0, 0.0"}, {"Middle", "0.0, 1.0, 0.0"},
                                {"Low", "0.0, 0.0, 1.0"}}) {
        fx += std::string("<Technique name=\"") + name + "\"><Pass name=\"P0\">"
              "<RenderState name=\"ZENABLE\" value=\"0\"/><RenderState name=\"ALPHABLENDENABLE\" value=\"0\"/>"
              "<RenderState name=\"ALPHATESTENABLE\" value=\"0\"/><RenderState name=\"CULLMODE\" value=\"1\"/>"
              "<VertexShader><![CDATA[\nuniform mat4 g_MatrixWorldViewProj;\nin vec3 vPosition;\nin vec2 vTexCoord0;\n"
              "out vec2 fUV;\nvoid main() { fUV = vTexCoord0; "
              "gl_Position = vorna_Clip(g_MatrixWorldViewProj * vec4(vPosition, 1.0)); }\n]]></VertexShader>"
              "<FragmentShader><![CDATA[\nuniform sampler2D g_TextureLayer1;\nin vec2 fUV;\nout vec4 outColor;\n"
              "void main() { outColor = vec4(" + colour + ", 1.0) + 0.0 * texture(g_TextureLayer1, fUV); }\n"
              "]]></FragmentShader></Pass></Technique>";
    }
    return fx + "</Effect>";
}

// Shared by both ScrollBar elements: bar and arrows use the button texture, the track uses the
// check texture.
const char* const kScrollBarTextures =
    R"(<BarTexture>Textures\button.png</BarTexture><TrackTexture>Textures\check.png</TrackTexture>)"
    R"(<Arrow1Texture>Textures\button.png</Arrow1Texture><Arrow2Texture>Textures\button.png</Arrow2Texture>)";

// Every child a control's Part names is read: the scroll bar's mode and
// arrow length, the flags' own defaults when missing, the pop-up's image
// colour, and the effects of buttons, edit boxes, pop-ups and scroll bars.
TEST_F(ScreensTest, ScreenFilesReadWhatTheirControlsCanDo) {
    // The effect is written into the test folder, and its path is given relative to the executable
    // folder, as the *PathAfterExeFolder elements expect.
    VornaTest::WriteText(m_dir / "tint.fx", TintEffect());
    const std::string fx = GuiWorld::FromExe(m_dir / "tint.fx");
    const std::string check = R"(<CheckButton><Name>C1</Name><BordersLocal l="0" t="150" r="40" b="170"/>)"
                              R"(<ImageTexture>Textures\check.png</ImageTexture></CheckButton>)";
    const std::string controls =
        R"(<Button><Name>Tinted</Name><BordersLocal l="10" t="10" r="110" b="40"/>)"
        R"(<ImageTexture>Textures\button.png</ImageTexture><Font>Normal</Font><Text>Go</Text>)"
        "<ImageEffectPathAfterExeFolder>" + fx + "</ImageEffectPathAfterExeFolder>"
        "<TextEffectPathAfterExeFolder>" + fx + "</TextEffectPathAfterExeFolder>"
        R"(<PopUp><BordersLocal l="0" t="0" r="60" b="20"/><ImageTexture>Textures\popup.png</ImageTexture>)"
        R"(<ImageColor r="0.5" g="0.25" b="1" a="0.75"/><Font>Normal</Font><Text>Tip</Text>)"
        "<ImageEffectPathAfterExeFolder>" + fx + "</ImageEffectPathAfterExeFolder>"
        "<TextEffectPathAfterExeFolder>" + fx + "</TextEffectPathAfterExeFolder></PopUp></Button>"
        R"(<Button><Name>Plain</Name><BordersLocal l="120" t="10" r="220" b="40"/>)"
        R"(<ImageTexture>Textures\button.png</ImageTexture>)"
        "<ImageEffectPathAfterExeFolder>missing.fx</ImageEffectPathAfterExeFolder></Button>"
        R"(<EditBox><Name>Edit</Name><BordersLocal l="10" t="50" r="110" b="70"/><Font>Normal</Font>)"
        "<TextEffectPathAfterExeFolder>" + fx + "</TextEffectPathAfterExeFolder></EditBox>"
        R"(<ScrollBar><Name>Scroll</Name><BordersLocal l="270" t="10" r="290" b="190"/>)" + std::string(kScrollBarTextures) +
        "<ProcType>1</ProcType><ArrowVerticalTypeSize>12</ArrowVerticalTypeSize>"
        "<TrackEffect>" + fx + "</TrackEffect><BarEffect>" + fx + "</BarEffect>"
        "<Arrow1Effect>" + fx + "</Arrow1Effect><Arrow2Effect>" + fx + "</Arrow2Effect></ScrollBar>"
        R"(<ScrollBar><Name>Wide</Name><BordersLocal l="10" t="80" r="210" b="100"/><Vertical>0</Vertical>)" +
        std::string(kScrollBarTextures) + "</ScrollBar>"
        R"(<ScrollBarHard><Name>Slider</Name><BordersLocal l="230" t="10" r="254" b="190"/><SliderSize x="24" y="16"/>)"
        R"(<BarTexture>Textures\button.png</BarTexture><WorkTexture>Textures\popup.png</WorkTexture>)"
        R"(<TrackTexture>Textures\check.png</TrackTexture><WorkEffect>)" + fx + "</WorkEffect></ScrollBarHard>"
        "<RadioList><Name>Radio</Name>" + check + "</RadioList>"
        R"(<ScrollCheckList><Name>Checks</Name><BordersLocal l="10" t="110" r="210" b="140"/>)"
        R"(<ScrollButton1><BordersLocal l="10" t="110" r="30" b="140"/><ImageTexture>Textures\button.png</ImageTexture></ScrollButton1>)"
        R"(<ScrollButton2><BordersLocal l="190" t="110" r="210" b="140"/><ImageTexture>Textures\button.png</ImageTexture></ScrollButton2>)"
        "</ScrollCheckList>";
    WriteScreen("main.scrxml", Dialog("MainDialog", kCentre, controls));
    WriteList("main.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    CDX9KelSGUIDialog* d = Find("MainDialog");
    ASSERT_NE(d, nullptr);
    const std::string log = Log();

    auto* tinted = dynamic_cast<CDX9KelSGUIControlButton*>(d->FindControl("Tinted"));
    ASSERT_NE(tinted, nullptr);
    const CDX9KelGraphicResourceEffect* effect = tinted->m_pImage->m_pEffect;
    ASSERT_NE(effect, nullptr) << log;
    // The pointer is the same for image, text, pop-up and edit box. Every control naming the same
    // file refers to one shared effect object.
    EXPECT_EQ(tinted->m_pText->m_pEffect, effect);
    ASSERT_NE(tinted->m_Popup.m_pImage, nullptr);
    EXPECT_EQ(tinted->m_Popup.m_pImage->m_pEffect, effect);
    EXPECT_EQ(tinted->m_Popup.m_pText->m_pEffect, effect);
    const float* c = tinted->m_Popup.m_pImage->m_Color;
    // Exact float comparisons hold here because 0.5, 0.25, 1 and 0.75 are all exactly
    // representable.
    EXPECT_TRUE(c[0] == 0.5f && c[1] == 0.25f && c[2] == 1.0f && c[3] == 0.75f);
    // An effect that cannot be made is logged; the button stays and draws plainly.
    auto* plain = dynamic_cast<CDX9KelSGUIControlButton*>(d->FindControl("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_pImage->m_pEffect, nullptr);
    // missing.fx cannot be made into an effect. The message is logged, the Plain button is kept
    // and its image has no effect.
    EXPECT_NE(log.find("not create effect. Dialog : "), std::string::npos) << log;

    auto* edit = dynamic_cast<CDX9KelSGUIControlEditBox*>(d->FindControl("Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->m_pText->m_pEffect, effect);

    // Mode 1 and 12-pixel arrows; "Vertical" missing reads as the scroll bar's own default.
    auto* scroll = dynamic_cast<CDX9KelSGUIControlScrollBar*>(d->FindControl("Scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->m_bVertical);
    EXPECT_EQ(scroll->m_iMode, 1);
    const RECT& arrow = scroll->m_pArrow1->GetRect();
    EXPECT_EQ(arrow.bottom - arrow.top, 12);
    // The 12-pixel arrow spans the bar's full 20-pixel width, and the track starts where the first
    // arrow ends.
    EXPECT_EQ(arrow.right - arrow.left, 20);
    EXPECT_EQ(scroll->m_pTrack->GetRect().top, arrow.bottom);
    for (const CDX9KelSGUIBaseControl* part : {static_cast<const CDX9KelSGUIBaseControl*>(scroll->m_pTrack),
                                                static_cast<const CDX9KelSGUIBaseControl*>(scroll->m_pBar->m_pImage),
                                                static_cast<const CDX9KelSGUIBaseControl*>(scroll->m_pArrow1->m_pImage),
                                                static_cast<const CDX9KelSGUIBaseControl*>(scroll->m_pArrow2->m_pImage)})
        EXPECT_EQ(part->m_pEffect, effect);
    auto* wide = dynamic_cast<CDX9KelSGUIControlScrollBar*>(d->FindControl("Wide"));
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(wide->m_bVertical);
    // ProcType absent: the Wide bar stays in mode 0.
    EXPECT_EQ(wide->m_iMode, 0);

    // Flags without a default of their control's take the element reader's (true).
    auto* slider = dynamic_cast<CDX9KelSGUIControlScrollBarHard*>(d->FindControl("Slider"));
    ASSERT_NE(slider, nullptr) << log;
    EXPECT_TRUE(slider->m_bVertical);
    EXPECT_EQ(slider->m_pWork->m_pEffect, effect);
    auto* radio = dynamic_cast<CDX9KelSGUIControlRadioList*>(d->FindControl("Radio"));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->m_bMustSelect);
    auto* checks = dynamic_cast<CDX9KelSGUIControlScrollCheckList*>(d->FindControl("Checks"));
    ASSERT_NE(checks, nullptr);
    EXPECT_TRUE(checks->m_bHorizontal);
    EXPECT_FALSE(checks->m_bMustSelect);
}

// A control with an effect is drawn through it, with the technique the
// graphics settings' "ShadersLevel" selects for the whole render system.
TEST_F(ScreensTest, ControlsWithAnEffectDrawThroughTheShaderLevelsTechnique) {
    VornaTest::WriteText(m_dir / "tint.fx", TintEffect());
    const std::string fx = GuiWorld::FromExe(m_dir / "tint.fx");
    WriteScreen("main.scrxml",
                Dialog("MainDialog", kCentre,
                       R"(<Button><Name>Tinted</Name><BordersLocal l="10" t="10" r="110" b="40"/>)"
                       R"(<ImageTexture>Textures\button.png</ImageTexture>)"
                       "<ImageEffectPathAfterExeFolder>" + fx + "</ImageEffectPathAfterExeFolder></Button>"
                       R"(<Image><Name>Pic</Name><BordersLocal l="120" t="10" r="220" b="40"/>)"
                       R"(<Texture>Textures\panel.png</Texture><EffectPathAfterExeFolder>)" + fx +
                       "</EffectPathAfterExeFolder></Image>"));
    WriteList("main.scrxml\n");
    ASSERT_TRUE(m_screens.LoadScreens());
    CDX9KelSGUIDialog* d = Find("MainDialog");
    ASSERT_NE(d, nullptr);
    const RECT button = d->FindControl("Tinted")->GetRect(), image = d->FindControl("Pic")->GetRect();
    // Render draws what the last update listed, so one frame must run before the first Render.
    m_world.Frame(0, 0, false); // the frame's update lists what is drawn
    IDirect3DDevice9* dev = m_world.m_pDevice;
    const int w = m_world.m_iWidth, h = m_world.m_iHeight;
    struct Case {
        int level;
        DWORD colour;
    } cases[] = {{2, 0xFFFF0000u}, {1, 0xFF00FF00u}, {0, 0xFF0000FFu}, {5, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Clearing to opaque black before each level means any pixel left black was not drawn by
        // this level.
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
        m_world.m_Gui.Render(dev, 0.016f, c.level, 1);
        dev->EndScene();
        std::vector<DWORD> px(size_t(w) * h);
        ASSERT_TRUE(Platform::ReadBackBuffer(dev, 0, 0, w, h, px.data()));
        for (const RECT& r : {button, image}) {
            // Row times width plus column indexes the read-back buffer. OR-ing in 0xFF000000
            // ignores alpha, and samples 5 pixels inside two opposite corners check the whole
            // rectangle's colour.
            EXPECT_EQ(px[size_t(r.top + 5) * w + r.left + 5] | 0xFF000000u, c.colour);
            EXPECT_EQ(px[size_t(r.bottom - 5) * w + r.right - 5] | 0xFF000000u, c.colour);
            // Three rows below the shared bottom edge, at 43, nothing may be drawn.
            EXPECT_EQ(px[size_t(r.bottom + 3) * w + r.left + 5] | 0xFF000000u, 0xFF000000u); // outside stays clear
        }
    }
}

} // namespace

/*
 * Builds a fixture whose screens are written as XML into a fresh folder, loaded by a screen
 * manager bound to the GUI and the module manager, and driven one frame at a time. SetUp opens the
 * log, resets input and the logo's press stamp, writes the screens and a three-map scenario, and
 * points the global scenario and saver at the fake map. TearDown releases the modules and resets
 * the log. Frame feeds the scenario, the modules, the GUI and the screen manager a cursor and a
 * button state, then advances the world's clock; Idle and Click are built from it, and Borders,
 * TextAt and ButtonAt build the markup of the screen files.
 */
#pragma once
// The campaign's screens on the offscreen device: a logo, a menu with the
// scenario start, a load-game dialog, the scenario screen and a map screen,
// with the campaign's module manager, a scenario file of three maps and a
// map that records what it is asked. Frames run in the game scene's order:
// the scenario's loading step, the modules, then the GUI and the screens.
#include "../save/FakeMapLink.h"
#include "../save/SaveTestSupport.h"
#include "engine2/ui/gui/GuiTestSupport.h"

#include "campaign/shell/CCIIModuleManager.h"
#include "campaign/shell/CDX9KelGameScenario.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "engine2/core/CDX9Kelinput.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"

namespace CampaignScreensTest {

using namespace GuiTest;
using CampaignSaveTest::FakeMapLink;
using VornaCampaign::CDX9KelGameScenario;

// Markup of a rectangle in the order top, left, bottom, right: Borders(20, 30, 30, 70) gives
// <t>20</t><l>30</l><b>30</b><r>70</r>.
inline std::string Borders(int t, int l, int b, int r) {
    return "<Borders><t>" + std::to_string(t) + "</t><l>" + std::to_string(l) + "</l><b>" + std::to_string(b) +
           "</b><r>" + std::to_string(r) + "</r></Borders>";
}
// A text control in the Normal font that defaults.xml defines; the inner Text element is the
// caption, the outer one the control.
inline std::string TextAt(int t, int l, int b, int r, const std::string& text) {
    return "<Text>" + Borders(t, l, b, r) + "<Font>Normal</Font><Text>" + text + "</Text></Text>";
}
// A button in the Line font with the default texture; `action` is raw markup placed after the
// caption, empty for a button that does nothing, as the menu's Load button gets one that opens
// load.xml.
inline std::string ButtonAt(int t, int l, int b, int r, const std::string& text, const std::string& action = "") {
    return "<Button>" + Borders(t, l, b, r) + "<Font>Line</Font><Texture>Default</Texture><Text>" + text + "</Text>" +
           action + "</Button>";
}

class CampaignScreens : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = VornaTest::FreshFolder();
        // GTEST_SKIP returns from SetUp at once, so without a GL context nothing below runs and
        // derived fixtures must check IsSkipped() before going on.
        if (!m_World.Create(m_Folder)) GTEST_SKIP() << "no GL context";
        // The log is reset and opened in the fresh folder with no copy stream, so Log() reads only
        // this test's lines.
        g_Log.Reset();
        g_Log.SetCopyStream(nullptr);
        g_Log.Open((m_Folder / "VornaLog.log").string());
        Vorna2::g_Input.Reset();
        // The press stamp is static and outlives a test; zero starts every test from the same logo
        // state.
        VornaCampaign::CCIIModuleLogo::s_dwPressStamp = 0;
        m_Screens.Init(&Gui(), nullptr, &m_Modules);
        // The trailing slash matches the folders BindScenario sets, which end in one too.
        m_Screens.m_strScreenFolder = FromExe(m_Folder / "Screens") + "/";
        m_Screens.m_StartWait = [](DWORD) { return false; };
        // Screens and scenario are written before the scenario is bound and the saver is pointed
        // at it, the documents folder and the fake map.
        WriteScreens();
        WriteScenario("demo.xml", 3, 3);
        BindScenario(VornaCampaign::g_GameScenario);
        VornaCampaign::g_GameSaver.SetDocumentsFolder((m_Folder / "docs").string());
        VornaCampaign::g_GameSaver.SetScenario(&VornaCampaign::g_GameScenario);
        VornaCampaign::g_GameSaver.SetSaveObjects(&m_Map);
    }
    void TearDown() override {
        // The modules the screens made are released before the log is reset, so lines they write
        // on release still land in this test's log.
        m_Modules.Release();
        g_Log.Reset();
    }

    CDX9KelGUIManager& Gui() { return m_World.m_Gui; }
    void Write(const std::string& name, const std::string& text) {
        VornaTest::WriteText(m_Folder / "Screens" / name, text);
    }
    // A scenario of `maps` maps ("first_map.map", "map_2.map", ...) with
    // `images` loading pictures.
    void WriteScenario(const std::string& file, int maps, int images, int playerSide = 1) {
        std::string m, i;
        // With maps = 3 this gives <first_map.map/><map_2.map/><map_3.map/>: only the first map
        // has its own name.
        for (int k = 0; k < maps; ++k) m += k == 0 ? "<first_map.map/>" : "<map_" + std::to_string(k + 1) + ".map/>";
        // Images alternate by index: three images are blue.bmp, red.bmp, blue.bmp.
        for (int k = 0; k < images; ++k) i += "<Image>" + std::string(k % 2 ? "red.bmp" : "blue.bmp") + "</Image>";
        VornaTest::WriteText(m_Folder / file,
                             "<?xml version=\"1.0\" ?>\n<Scenario><ScenarioName>Demo campaign</ScenarioName>"
                             "<PlayerSideName>North</PlayerSideName><AISideName>South</AISideName>"
                             "<PlayerSide>" + std::to_string(playerSide) + "</PlayerSide>"
                             "<PlayerMaxScore>200</PlayerMaxScore><AIMaxScore>400</AIMaxScore>"
                             "<Maps><!-- play order -->" + m + "</Maps><Images>" + i + "</Images>"
                             "<PlayerMobileUnits><Dauntless/><Iron_Duke/></PlayerMobileUnits>"
                             "<AIMobileUnits><Raider/></AIMobileUnits></Scenario>");
    }
    void BindScenario(CDX9KelGameScenario& scenario) {
        // Files and images of the scenario are both looked for in the test folder.
        scenario.m_strFolder = FromExe(m_Folder) + "/";
        scenario.m_strImageFolder = FromExe(m_Folder) + "/";
        // Tests that make a scenario of their own bind it the same way, to the fake map and the
        // global saver.
        scenario.SetGameMap(&m_Map);
        scenario.SetGameSaver(&VornaCampaign::g_GameSaver);
    }
    void WriteScreens() {
        // The three colour textures of the world stand in for every texture the screens name.
        const std::string w = m_World.m_White, r = m_World.m_Red, b = m_World.m_Blue;
        const std::string font = FromExe(m_Folder / "font.xml");
        const std::string kWhite = "<Color><a>255</a><r>255</r><g>255</g><b>255</b></Color>";
        // The two fonts differ only in Format: Normal (1) is used by TextAt, Line (0) by ButtonAt
        // and the list.
        Write("defaults.xml",
              "<Main><Fonts><Normal><File>" + font + "</File><Format>1</Format>" + kWhite + "</Normal><Line><File>" +
                  font + "</File><Format>0</Format>" + kWhite + "</Line></Fonts><Textures><DialogBackground>" + w +
                  "</DialogBackground><Button>" + w + "</Button><ScrollBar>" + r + "</ScrollBar><ScrollTrack>" + w +
                  "</ScrollTrack><ScrollButUp>" + b + "</ScrollButUp><ScrollButDown>" + b +
                  "</ScrollButDown><ListBoxSel>" + b + "</ListBoxSel></Textures><Effects><Gui>Effects\\gui.fx</Gui></Effects></Main>");
        // The logo goes to menu.xml after 3000 ms; the Unknown module is one no module is made
        // for, so these five screens make three modules.
        Write("logo.xml", "<Screen><Dialogs><Logo>" + Borders(0, 0, 100, 100) + "<Background>Default</Background>"
                          "</Logo></Dialogs><Modules><Logo><Next>menu.xml</Next><Time>3000</Time></Logo>"
                          "<Unknown/></Modules></Screen>");
        // The menu has no background: the start button's image, caption
        // and the button are its controls 0 to 2.
        Write("menu.xml", "<Screen><Dialogs><Main>" + Borders(0, 0, 100, 100) + "<Controls>" +
                          ButtonAt(20, 30, 30, 70, "Start") + TextAt(0, 0, 10, 100, "Campaign") +
                          ButtonAt(40, 30, 50, 70, "Load", "<Action><Type>0</Type><Objects>load.xml</Objects></Action>") +
                          "</Controls></Main></Dialogs><Modules><Scenario><File>demo.xml</File><Dialog>Main</Dialog>"
                          "</Scenario></Modules></Screen>");
        // The load dialog: the background (0), the list's nine parts and
        // the list (10), the load button's image, caption and the button
        // (13), the four header texts, then a title and labels.
        std::string load = "<ListBox>" + Borders(10, 15, 60, 95) +
                           "<TextureSelBar>Default</TextureSelBar><TextureBar>Default</TextureBar>"
                           "<TextureTrack>Default</TextureTrack><Font>Line</Font></ListBox>";
        // The load button below the list, from 72 to 80.
        load += ButtonAt(72, 30, 80, 70, "Load game");
        // Four header texts, one under another: tops 82, 86, 90, 94.
        for (int i = 0; i < 4; ++i) load += TextAt(82 + 4 * i, 0, 86 + 4 * i, 100, "");
        load += TextAt(0, 0, 8, 100, "Load");
        // Eight labels left of the list, tops 10 to 24 in steps of 2.
        for (int i = 0; i < 8; ++i) load += TextAt(10 + 2 * i, 0, 12 + 2 * i, 10, "-");
        Write("load.xml", "<Screen><Dialogs><Load>" + Borders(0, 0, 100, 100) + "<Background>Default</Background>"
                          "<Controls>" + load + "</Controls></Load></Dialogs><Modules><LoadGame>Load</LoadGame>"
                          "</Modules></Screen>");
        // The scenario screen: a Loading dialog with an image-only button and a caption, and an
        // End dialog that starts hidden with two empty texts and a Result title.
        Write("scenario.xml",
              "<Screen><Dialogs><Loading>" + Borders(0, 0, 100, 100) + "<Background>Default</Background><Controls>" +
                  "<Button>" + Borders(80, 35, 90, 65) + "<Texture>Default</Texture></Button>" +
                  TextAt(80, 35, 90, 65, "Loading") +
                  "</Controls></Loading><End>" + Borders(0, 0, 100, 100) +
                  "<Background>Default</Background><Visible>0</Visible><Controls>" + TextAt(40, 0, 50, 50, "") +
                  TextAt(40, 50, 50, 100, "") + TextAt(20, 0, 30, 100, "Result") + "</Controls></End></Dialogs></Screen>");
        Write("map.xml", "<Screen><Dialogs><Map>" + Borders(0, 0, 100, 100) + "</Map></Dialogs></Screen>");
        // Only the files listed here are loaded, one per line.
        Write("screens.slt", "logo.xml\nmenu.xml\nload.xml\nscenario.xml\nmap.xml\n");
    }
    bool LoadScreens(CDX9KelGameScenario& scenario) {
        // A screen that fails to load fails the whole call; otherwise the result is whether the
        // scenario accepted the scenario.xml screen.
        if (!m_Screens.LoadScreens()) return false;
        return scenario.SetScenarioScreen(m_Screens.GetScreen("scenario.xml"), &m_Screens);
    }
    // One frame as the game scene runs it.
    void Frame(LONG x, LONG y, bool down, DWORD ms = 20, CDX9KelGameScenario* scenario = nullptr) {
        (scenario ? *scenario : VornaCampaign::g_GameScenario).ProcLoading();
        // A platform button event is sent only when the state changes, so a button held over
        // several frames is one press and one release.
        if (down != (Vorna2::g_Input.m_bLeftHeld != 0)) VornaTest::PlatformButton(0, down);
        Vorna2::g_Input.m_bLeftHeld = down ? 1 : 0;
        m_Modules.Proc();
        // The cursor is overridden before Update so the GUI hit-tests this frame's position, not
        // the real pointer.
        Gui().SetCursorOverride({x, y});
        Gui().m_bLeftButton = down;
        Gui().Update();
        m_Screens.Update();
        Gui().RenderDrawList();
        // The clock advances after the frame, so a frame's own work sees the time before its `ms`.
        m_World.m_Clock.Advance(ms);
    }
    void Idle(int frames, CDX9KelGameScenario* scenario = nullptr) {
        // (-100, -100) lies outside every control here, so idle frames hover and press nothing.
        for (int i = 0; i < frames; ++i) Frame(-100, -100, false, 20, scenario);
    }
    // Centre of a control in client pixels.
    static POINT Centre(const Vorna2::CDX9KelGUIControl* c) {
        // Integer halves: a rect from 10 to 31 gives 20.
        return {(c->m_Rect.left + c->m_Rect.right) / 2, (c->m_Rect.top + c->m_Rect.bottom) / 2};
    }
    // Hover, press for two frames, release.
    void Click(const Vorna2::CDX9KelGUIControl* c, CDX9KelGameScenario* scenario = nullptr) {
        const POINT p = Centre(c);
        // One frame hovering first, so the press lands on a control that is already under the
        // cursor.
        Frame(p.x, p.y, false, 20, scenario);
        Frame(p.x, p.y, true, 20, scenario);
        Frame(p.x, p.y, true, 20, scenario);
        // The release frame advances the clock 400 ms instead of 20.
        Frame(p.x, p.y, false, 400, scenario);
    }
    std::string ActiveScreen() const {
        const auto* s = m_Screens.GetScreenById(m_Screens.m_iActiveScreen);
        // Empty when no screen has the active id.
        return s ? s->m_strName : "";
    }
    std::string Log() const { return VornaTest::ReadText(m_Folder / "VornaLog.log"); }
    static std::string Text(const Vorna2::CDX9KelGUIText* t) {
        std::string s;
        // A null text gives the empty string.
        if (t) t->GetText(&s);
        return s;
    }

    // m_World is declared before the screen and module managers, so it is built before them and
    // destroyed after them.
    std::filesystem::path m_Folder;
    GuiWorld m_World;
    CDX9KelCIIScreenManager m_Screens;
    VornaCampaign::CCIIModuleManager m_Modules;
    FakeMapLink m_Map;
};

} // namespace CampaignScreensTest

// The campaign's screen modules: the logo that goes on by time, click or
// key, the scenario start button, and the load-game dialog with its list of
// saves, header texts and load button.
#include "CampaignScreensFixture.h"

#include "campaign/save/GameSaveFile.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "platform/os/Paths.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace CampaignScreensTest {
namespace {

using VornaCampaign::CCIIModuleLoadGame;
using VornaCampaign::CCIIModuleLogo;
using VornaCampaign::g_GameSaver;
using VornaCampaign::g_GameScenario;

// Loads every screen into the global scenario before each test; a test that fails to load them
// prints the log.
class Modules : public CampaignScreens {
protected:
    void SetUp() override {
        CampaignScreens::SetUp();
        // The base SetUp's skip only left that function, so this one must stop too.
        if (IsSkipped()) return;
        ASSERT_TRUE(LoadScreens(g_GameScenario)) << Log();
    }
    template <class T>
    T* Find() {
        // The first module of type T in the manager's order, nullptr where none is.
        for (std::size_t i = 0; i < m_Modules.GetModuleCount(); ++i)
            if (auto* m = dynamic_cast<T*>(m_Modules.GetModule(i))) return m;
        return nullptr;
    }
    // Saves of the sample map under the given names, one turn apart, each an
    // hour older than the one before it, so the list (newest first) keeps
    // the given order.
    void WriteSaves(std::initializer_list<const char*> names) {
        // Saves are written for the scenario the global one holds, so demo.xml is loaded first.
        g_GameScenario.LoadScenario("demo.xml");
        int turn = 3;
        const auto now = std::filesystem::file_time_type::clock::now();
        for (const char* name : names) {
            CampaignSaveTest::SampleSave s;
            CampaignSaveTest::FillSample(s, turn);
            m_Map.Fill(s.data, "map_2.map", "Second map");
            m_Map.m_iTurn = s.data.m_iTurn;
            ASSERT_TRUE(g_GameSaver.WriteSave(name, false)) << Log();
            // Worked through: the first name (turn 3) gets now, the second (turn 4) now minus one
            // hour, so the first name is newest and heads the list.
            std::filesystem::last_write_time(Platform::NativePath(g_GameSaver.SavePath(name, false)), now - std::chrono::hours(turn - 3));
            ++turn;
        }
        // The fake map's calls from writing are dropped, so a test sees only those of loading; the
        // logo screen is shown again.
        m_Map.m_Calls.clear();
        m_Screens.SetActiveScreenByName("logo.xml");
    }
};

TEST_F(Modules, EachModuleOfTheScreensIsMadeAndUnknownOnesAreIgnored) {
    // Logo, scenario and load-game modules; the Unknown module makes none and no error line.
    EXPECT_EQ(m_Modules.GetModuleCount(), 3u);
    ASSERT_NE(Find<CCIIModuleLogo>(), nullptr);
    EXPECT_EQ(Find<CCIIModuleLogo>()->m_iTime, 3000);
    EXPECT_EQ(Find<CCIIModuleLogo>()->m_strNext, "menu.xml");
    EXPECT_NE(Find<VornaCampaign::CCIIModuleScenario>(), nullptr);
    EXPECT_NE(Find<CCIIModuleLoadGame>(), nullptr);
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_F(Modules, TheLogoGoesOnAfterItsTimeAndAtOnceWhenShownAgain) {
    ASSERT_EQ(ActiveScreen(), "logo.xml");
    // 145 frames of 20 ms bring the clock to 2900 ms, short of the logo's 3000; ten more pass it.
    for (int i = 0; i < 145; ++i) Frame(-100, -100, false, 20);
    EXPECT_EQ(ActiveScreen(), "logo.xml");
    for (int i = 0; i < 10; ++i) Frame(-100, -100, false, 20);
    EXPECT_EQ(ActiveScreen(), "menu.xml");
    // Shown again after its time has run out, the logo goes on within two idle frames.
    m_Screens.SetActiveScreenByName("logo.xml");
    Idle(2);
    EXPECT_EQ(ActiveScreen(), "menu.xml");
}

TEST_F(Modules, SpaceEnterOrAClickTakeTheLogoOnEarly) {
    ASSERT_EQ(ActiveScreen(), "logo.xml");
    Idle(3);
    // The key is given both as a platform event and in the input's keyboard state, held for one
    // idle frame, then let go.
    VornaTest::PlatformKey(57, true);
    Vorna2::g_Input.m_KeyboardState[57] = 0x80;
    Idle(1);
    VornaTest::PlatformKey(57, false);
    Vorna2::g_Input.m_KeyboardState[57] = 0;
    EXPECT_EQ(ActiveScreen(), "menu.xml");

    // Shown again well within its time, the logo waits for a click.
    m_Screens.SetActiveScreenByName("logo.xml");
    Idle(3);
    EXPECT_EQ(ActiveScreen(), "logo.xml");
    // One pressed frame inside the logo's dialog, with 300 ms passing, takes it on.
    Frame(5, 5, true, 300);
    EXPECT_EQ(ActiveScreen(), "menu.xml");
}

TEST_F(Modules, TheStartButtonStartsTheScenario) {
    m_Screens.SetActiveScreenByName("menu.xml");
    Idle(1);
    const auto* menu = m_Screens.GetScreen("menu.xml")->GetDialog(0);
    // Control 2: the start button's image and caption stand before it, and the menu has no
    // background.
    Click(VornaCampaign::GetDialogControl(menu, 2));
    EXPECT_STREQ(g_GameScenario.m_szScenarioFile, "demo.xml");
    EXPECT_EQ(ActiveScreen(), "scenario.xml");
    // The scenario starts at its first map.
    EXPECT_EQ(g_GameScenario.m_strMapToLoad, "first_map.map");
}

TEST_F(Modules, TheLoadDialogListsTheSavesAndLoadsTheChosenOne) {
    WriteSaves({"autosave1", "Evening"});
    CCIIModuleLoadGame* load = Find<CCIIModuleLoadGame>();
    ASSERT_NE(load, nullptr);
    // With a background image first, the list is the dialog's control 10
    // (its nine parts stand before it), the load button 13 after its image
    // and caption, and the header texts follow it.
    const auto& controls = load->m_pGUILoadDialog->m_Controls;
    ASSERT_GE(controls.size(), 18u);
    EXPECT_EQ(load->m_pSaveList, controls[10].get());
    EXPECT_EQ(load->m_pLoadButton, controls[13].get());
    // The header texts run from 14 to 17, time first and turn last.
    EXPECT_EQ(load->m_pTimeText, controls[14].get());
    EXPECT_EQ(load->m_pTurnText, controls[17].get());
    m_Screens.SetActiveScreenByName("load.xml");
    Idle(1);
    ASSERT_TRUE(load->m_bFilled);
    ASSERT_EQ(load->m_pSaveList->m_Elements.size(), 2u);
    EXPECT_EQ(load->m_iSelected, 0);
    // The selected first line is autosave1, turn 3; its header time is the world clock's time at
    // which the saves were written.
    EXPECT_EQ(Text(load->m_pTimeText), "Time : " + Platform::LocalTimeText(m_World.m_Clock.Now()));
    EXPECT_EQ(Text(load->m_pStateText), "State : North");
    EXPECT_EQ(Text(load->m_pMapText), "Map : Second map");
    EXPECT_EQ(Text(load->m_pTurnText), "Turn : 3");

    load->m_pSaveList->SelectElement(1);
    // One frame after a new selection the header shows that save's turn.
    Idle(1);
    EXPECT_EQ(Text(load->m_pTurnText), "Turn : 4");
    Click(load->m_pLoadButton);
    // Loading hides the dialog and goes to the scenario screen with the chosen save pending.
    EXPECT_FALSE(load->m_pGUILoadDialog->m_bVisible);
    EXPECT_EQ(ActiveScreen(), "scenario.xml");
    EXPECT_EQ(g_GameScenario.m_strPendingSave, "Evening");
    // Three idle frames of the scenario's loading step load the save into the fake map; one more
    // goes on to map.xml.
    Idle(3);
    EXPECT_EQ(m_Map.m_iTurn, 4);
    Idle(1);
    EXPECT_EQ(ActiveScreen(), "map.xml");
}

TEST_F(Modules, ASaveMadeSinceTheDialogLastShowedIsListed) {
    WriteSaves({"autosave1"});
    CCIIModuleLoadGame* load = Find<CCIIModuleLoadGame>();
    m_Screens.SetActiveScreenByName("load.xml");
    Idle(1);
    EXPECT_EQ(load->m_pSaveList->m_Elements.size(), 1u);
    m_Screens.SetActiveScreenByName("menu.xml");
    Idle(1);
    // Leaving the load screen empties the list, so the next showing reads the folder again and
    // lists the new save.
    EXPECT_FALSE(load->m_bFilled);
    WriteSaves({"autosave2"});
    m_Screens.SetActiveScreenByName("load.xml");
    Idle(1);
    EXPECT_EQ(load->m_pSaveList->m_Elements.size(), 2u);
}

// Every save of the folder has its line in the load list whatever its name
// - one or three spaces (blank lines), a letter, spaces before a letter, the
// longest name - and picking a line shows that save's own time and turn,
// and loads that save.
TEST_F(Modules, EverySaveHasItsLineWithItsOwnHeaderAndLoadsWhateverItsName) {
    g_GameScenario.LoadScenario("demo.xml");
    const std::string longest(VornaCampaign::kMaxSaveNameLength, 'z');
    // Newest first, as the list shows them.
    const std::vector<std::string> names{" ", "   ", "a", "  b", longest};
    const auto now = std::filesystem::file_time_type::clock::now();
    std::vector<std::string> times;
    for (std::size_t i = 0; i < names.size(); ++i) {
        CampaignSaveTest::SampleSave s;
        CampaignSaveTest::FillSample(s, 3 + static_cast<int>(i));
        m_Map.Fill(s.data, "map_2.map", "Second map");
        m_Map.m_iTurn = s.data.m_iTurn;
        ASSERT_TRUE(g_GameSaver.WriteSave(names[i].c_str(), false)) << Log();
        std::filesystem::last_write_time(Platform::NativePath(g_GameSaver.SavePath(names[i].c_str(), false)),
                                         now - std::chrono::hours(i));
        VornaCampaign::GameSaveHeader header;
        g_GameSaver.ReadSaveHeader(names[i].c_str(), &header, false);
        times.push_back(header.m_szTime);
        ASSERT_TRUE(i == 0 || times[i] != times[i - 1]) << times[i];
        m_World.m_Clock.SetNow(m_World.m_Clock.Now() + 3600);
    }
    m_Map.m_Calls.clear();
    CCIIModuleLoadGame* load = Find<CCIIModuleLoadGame>();
    ASSERT_NE(load, nullptr);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + " \"" + names[i] + "\"");
        m_Screens.SetActiveScreenByName("load.xml");
        Idle(1);
        // Each round shows the dialog anew and checks the whole list before picking line i.
        ASSERT_EQ(load->m_pSaveList->m_Elements.size(), names.size());
        for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(Text(load->m_pSaveList->m_Elements[k]), names[k]);
        load->m_pSaveList->SelectElement(static_cast<int>(i));
        Idle(1);
        EXPECT_EQ(Text(load->m_pTimeText), "Time : " + times[i]);
        EXPECT_EQ(Text(load->m_pTurnText), "Turn : " + std::to_string(3 + i));
        Click(load->m_pLoadButton);
        EXPECT_EQ(ActiveScreen(), "scenario.xml");
        EXPECT_EQ(g_GameScenario.m_strPendingSave, names[i]);
        Idle(3);
        // Save i was written at turn 3 + i, which the fake map must now hold.
        EXPECT_EQ(m_Map.m_iTurn, static_cast<int>(3 + i));
    }
}

TEST_F(Modules, AnEmptyListShowsNoHeader) {
    CCIIModuleLoadGame* load = Find<CCIIModuleLoadGame>();
    m_Screens.SetActiveScreenByName("load.xml");
    Idle(1);
    EXPECT_TRUE(load->m_pSaveList->m_Elements.empty());
    // No save selected: the headers stay empty, and the load button leaves the screen where it is.
    EXPECT_EQ(Text(load->m_pTimeText), "");
    EXPECT_EQ(Text(load->m_pTurnText), "");
    Click(load->m_pLoadButton);
    EXPECT_EQ(ActiveScreen(), "load.xml");
}

TEST_F(Modules, TheLoadButtonWithoutACaptionIsControlTwelve) {
    // After the background and the list (10), a load button without a
    // caption: its image at 11, the button at 12 (13 is no button); the four
    // header texts follow it. Without the background the list's own track
    // image stands first, so the list is looked for at 10 all the same and
    // the dialog is not bound.
    std::string controls = "<ListBox>" + Borders(30, 15, 60, 95) +
                           "<TextureSelBar>Default</TextureSelBar><TextureBar>Default</TextureBar>"
                           "<TextureTrack>Default</TextureTrack><Font>Line</Font></ListBox>";
    controls += "<Button>" + Borders(66, 30, 72, 70) + "<Texture>Default</Texture></Button>";
    for (int i = 0; i < 4; ++i) controls += TextAt(74 + 5 * i, 0, 79 + 5 * i, 100, "");
    controls += TextAt(0, 0, 5, 100, "Load");
    for (bool background : {true, false}) {
        SCOPED_TRACE(background ? "background" : "none");
        Write("bare.xml", "<Screen><Dialogs><Load>" + Borders(0, 0, 100, 100) +
                              (background ? "<Background>Default</Background>" : "") + "<Controls>" + controls +
                              "</Controls></Load></Dialogs><Modules><LoadGame>Load</LoadGame></Modules></Screen>");
        Write("screens.slt", "bare.xml\n");
        // A screen and module manager of their own, reading only bare.xml from the same screen
        // folder.
        CDX9KelCIIScreenManager screens;
        VornaCampaign::CCIIModuleManager modules;
        screens.Init(&Gui(), nullptr, &modules);
        screens.m_strScreenFolder = m_Screens.m_strScreenFolder;
        ASSERT_TRUE(screens.LoadScreens());
        if (!background) {
            // Without the background the list is not at control 10, so no module is made and the
            // log says why.
            EXPECT_EQ(modules.GetModuleCount(), 0u);
            EXPECT_NE(Log().find("Error : CCIIModuleLoadGame::Init : Dialog Control 10 is not GUI_CONTROL_TYPE_LISTBOX\n"),
                      std::string::npos);
            continue;
        }
        ASSERT_EQ(modules.GetModuleCount(), 1u) << Log();
        auto* load = dynamic_cast<CCIIModuleLoadGame*>(modules.GetModule(0));
        ASSERT_NE(load, nullptr);
        const auto& list = load->m_pGUILoadDialog->m_Controls;
        EXPECT_EQ(load->m_pSaveList, list[10].get());
        // With no caption the button is 12 and the header texts 13 to 16.
        EXPECT_EQ(load->m_pLoadButton, list[12].get());
        EXPECT_EQ(load->m_pTimeText, list[13].get());
        EXPECT_EQ(load->m_pTurnText, list[16].get());
        // Released each round, since the managers go out of scope with the loop body.
        modules.Release();
    }
}

TEST_F(Modules, TheStartButtonIsFoundByItsPlaceAmongAllControls) {
    // A button's image and caption stand before it in the dialog's list.
    const std::string captioned = ButtonAt(20, 30, 30, 70, "Start"),
                      bare = "<Button>" + Borders(20, 30, 30, 70) + "<Texture>Default</Texture></Button>",
                      title = TextAt(0, 0, 10, 100, "Campaign");
    struct Case {
        const char* name;
        bool background;
        std::string controls;
        // In these cases the module finds its button only at place 1 or 2; where the button stands
        // at 3 (after a background and caption, or after the title) no module is made.
        int button; // its place in the list, -1 when the module is not made
    };
    const Case cases[] = {
        {"caption, no background", false, captioned + title, 2},
        {"no caption, background", true, bare + title, 2},
        {"no caption, no background", false, bare + title, 1},
        {"caption after a background", true, captioned + title, -1},
        {"title before the button", false, title + captioned, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("start.xml", "<Screen><Dialogs><Main>" + Borders(0, 0, 100, 100) +
                               (c.background ? "<Background>Default</Background>" : "") + "<Controls>" + c.controls +
                               "</Controls></Main></Dialogs><Modules><Scenario><File>demo.xml</File>"
                               "<Dialog>Main</Dialog></Scenario></Modules></Screen>");
        Write("screens.slt", "start.xml\n");
        CDX9KelCIIScreenManager screens;
        VornaCampaign::CCIIModuleManager modules;
        screens.Init(&Gui(), nullptr, &modules);
        screens.m_strScreenFolder = m_Screens.m_strScreenFolder;
        ASSERT_TRUE(screens.LoadScreens());
        if (c.button < 0) {
            EXPECT_EQ(modules.GetModuleCount(), 0u);
            EXPECT_NE(Log().find("Error : CCIIModuleScenario::Init : Dialog Control is not GUI_CONTROL_TYPE_BUTTON\n"),
                      std::string::npos);
        } else {
            ASSERT_EQ(modules.GetModuleCount(), 1u) << Log();
            auto* start = dynamic_cast<VornaCampaign::CCIIModuleScenario*>(modules.GetModule(0));
            ASSERT_NE(start, nullptr);
            // The module's button must be the dialog's control at the case's place.
            const auto* dialog = screens.GetScreen("start.xml")->GetDialog(0);
            EXPECT_EQ(start->m_pStartButton, dialog->m_Controls[static_cast<std::size_t>(c.button)].get());
        }
        modules.Release();
    }
}

TEST_F(Modules, ModulesThatCannotBindAreLoggedAndLeftOut) {
    // Without a background the list is control 9; here control 9 is a text.
    std::string controls;
    // Sixteen texts: whatever place the module looks at is a text, not a list or button.
    for (int i = 0; i < 16; ++i) controls += TextAt(i * 5, 0, i * 5 + 5, 100, "-");
    // Each module here fails a different way: wrong control, a dialog named None, no dialog, a
    // scenario start whose control is no button, one with no file, and a logo with no time.
    Write("broken.xml", "<Screen><Dialogs><Load>" + Borders(0, 0, 100, 100) + "<Controls>" + controls +
                            "</Controls></Load></Dialogs><Modules><LoadGame>Load</LoadGame><LoadGame>None</LoadGame>"
                            "<LoadGame/><Scenario><File>demo.xml</File><Dialog>Load</Dialog></Scenario>"
                            "<Scenario><Dialog>Load</Dialog></Scenario><Logo><Next>menu.xml</Next></Logo></Modules>"
                            "</Screen>");
    Write("screens.slt", "broken.xml\n");
    CDX9KelCIIScreenManager screens;
    VornaCampaign::CCIIModuleManager modules;
    screens.Init(&Gui(), nullptr, &modules);
    screens.m_strScreenFolder = m_Screens.m_strScreenFolder;
    ASSERT_TRUE(screens.LoadScreens());
    // No module is made, yet the screen itself still loads.
    EXPECT_EQ(modules.GetModuleCount(), 0u);
    const std::string log = Log();
    for (const char* line :
         {"Error : CCIIModuleLoadGame::Init : Dialog Control 9 is not GUI_CONTROL_TYPE_LISTBOX\n",
          "Error : CCIIModuleLoadGame::Init : not found m_pGUILoadDialog\n",
          "Error : CCIIModuleLoadGame::Init : not read Dialog\n",
          "CScreenModuleManager::AddModule: Error : module LoadGame not create \n",
          "Error : CCIIModuleScenario::Init : Dialog Control is not GUI_CONTROL_TYPE_BUTTON\n",
          "Error : CCIIModuleScenario::Init : not read scenario file\n",
          "CScreenModuleManager::AddModule: Error : module Scenario not create \n",
          "CScreenModuleManager::AddModule: Error : module Logo not create \n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    modules.Release();
}

} // namespace
} // namespace CampaignScreensTest

// One game, one process, from mode to mode as a player goes: a scenario's
// battle left through the pause menu for the main menu, a duel begun there,
// saved through the save screen of the battle's pause menu and loaded again,
// the duel's results and end, then a new scenario. Each mode begins from a
// world the other left empty: the duel runs as a duel (its save kind, its
// results screen, its score), the scenario as a scenario, and nothing of one
// is read after the other freed it (the AddressSanitizer run of this test
// sees every such read).
#include "common/PlatformPress.h"
#include "common/DemoData.h"
#include "common/FullDisk.h"
#include "common/DemoGameSession.h"
#include "common/NotRegularFiles.h"
#include "TestFolder.h"
#include "engine3/core/CDX9KelLog.h"
#include "engine3/core/CDX9KelUtils.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlListBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "engine3/core/scene/CDX9KelSceneObject.h"
#include "engine3/world/physics/CDX9KelPhysicalManager.h"
#include "engine3/world/physics/PhysicsSceneSlot.h"
#include "platform/os/Paths.h"
#include "seabattle/battle/BattleProcessingState.h"
#include "seabattle/battle/CVR3GAMEBattleLog.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayer.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/battle/CVR3GAMEBattleSystemShip.h"
#include "seabattle/game/CVR3GAMEInformationShip.h"
#include "seabattle/game/CVR3GAMEDuel.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/game/CVR3GAMESaveImage.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/shell/CCIIModuleManager.h"
#include "seabattle/shell/CCIIModuleSaves.h"
#include "seabattle/shell/CCIIModuleScenarioBattleResults.h"
#include "seabattle/shell/CScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace SeaBattle;
using namespace Vorna3D;

namespace {

class GameModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    void SetUp() override {
        m_dir = VornaTest::FreshFolder();
        ASSERT_TRUE(VornaTest::StartDemoSession(m_session, m_dir));
        m_pScreens = m_session.Screens();
        ASSERT_NE(m_pScreens, nullptr);
    }
    void TearDown() override {
        // The screens' shared button gate is left as found, open: the next
        // test's first press goes through.
        m_session.Clock().Advance(1);
        if (g_Utils.IsTimePassed(0)) {
            m_session.Clock().Advance(1);
            g_Utils.IsTimePassed(0);
        }
        m_session.Stop();
        CVR3GAMEIO::s_bFailSaveWritesForTests = false;
    }

    std::string Log() { return VornaTest::ReadText(m_dir / "Vorna3Log.log"); }
    CVR3GAMEManager& Manager() { return CVR3GAMEManager::Get(); }
    bool Wait() {
        for (int i = 0; i < 200 && Manager().GetPendingState() != CVR3GAMEManager::STATE_NONE; ++i)
            m_session.Frame(false);
        return Manager().GetPendingState() == CVR3GAMEManager::STATE_NONE;
    }
    // The module of that kind on the named screen.
    template <class T>
    T* ModuleOn(const char* screen) {
        CCIIModuleManager* modules = m_session.Scene()->GetModuleManager();
        for (size_t i = 0; modules && i < modules->GetModuleCount(); ++i)
            if (auto* m = dynamic_cast<T*>(modules->GetModule(i)); m && m->GetScreen() == m_pScreens->FindScreen(screen))
                return m;
        return nullptr;
    }
    // Presses a button for one frame of the game, past every gate.
    void Press(CDX9KelSGUIControlButton* button) {
        m_session.Clock().Advance(1100);
        VornaTest::PlatformButton(0, true);
        button->m_dwState = SGUI_BUTTON_PRESSED;
        m_session.Frame(false);
        VornaTest::PlatformButton(0, false);
        button->m_dwState = SGUI_BUTTON_NORMAL;
    }
    std::string SavePath(const std::string& file) {
        return Platform::NativePath(Manager().GetGameIO()->GetFolder(CVR3GAMEIO::FOLDER_USER_SAVES) + file);
    }
    // Begins the scenario, puts the whole fleet into the first column and
    // takes it into the battle.
    void IntoScenarioBattle(const char* file) {
        CVR3GAMEManager& manager = Manager();
        ASSERT_TRUE(manager.BeginScenarioFromFile(file));
        ASSERT_TRUE(Wait());
        CVR3GAMEScenario* s = manager.GetScenario();
        ASSERT_EQ(m_session.CurrentScreen(), s->HarbourScreen) << Log();
        auto* human = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(
            manager.GetHarbourMap()->GetDirector(s->HumanPlayerName.c_str()));
        ASSERT_NE(human, nullptr);
        for (CVR3GAMEBattleMapShip* ship : human->m_pPlayer->m_stdvHarbourShips)
            human->m_stdvColumns[0].push_back(ship);
        ASSERT_TRUE(manager.ScenarioFromHarbourToBattle());
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), s->BattleScreen) << Log();
    }
    size_t Bodies() {
        size_t n = 0;
        for (CDX9KelBasePhysicalObject* o : GetPhysicalManager(m_session.Scene())->GetObjects())
            if (o) ++n;
        return n;
    }
    // Begins the demo duel, buys a ram and a cruiser into the first column
    // of each side and starts its battle.
    void IntoDuelBattle() {
        ASSERT_TRUE(Manager().BeginDuelFromFile("demo_duel.duelxml", "loading"));
        ASSERT_TRUE(Wait());
        CVR3GAMEDuel* duel = Manager().GetDuel();
        ASSERT_EQ(duel->m_stdvDirectors.size(), 2u) << Log();
        for (CVR3GAMEDuelPlayerDirector* d : duel->m_stdvDirectors)
            for (int type : {0, 1}) {
                d->ClearSelection();
                d->m_iSelectedShop = type;
                ASSERT_TRUE(d->AddShip(0));
            }
        bool warn = false;
        ASSERT_TRUE(duel->ChooseDifficulty(1, &warn));
        ASSERT_TRUE(duel->BeginBattle());
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), duel->m_strScreenBattle) << Log();
    }
    bool SaveListed(const std::string& name) {
        CVR3GAMEIO* io = Manager().GetGameIO();
        io->FindSaveFiles();
        for (const SVR3GAMESaveListEntry* e : io->m_vSaveList)
            if (e->m_strName == name) return true;
        return false;
    }
    CVR3GAMEBattleMapPlayerDirectorHuman* BattleHuman() {
        for (CVR3GAMEBattleMapPlayerDirector* d : Manager().GetBattleMap()->GetDirectors())
            if (auto* h = dynamic_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(d)) return h;
        return nullptr;
    }

    // A player's left click in the middle of a control shown on the current
    // screen: the mouse goes there, holds the button down for two frames,
    // lets go and moves away; the screens' gates are then open again.
    void Click(const char* dialog, const char* control) {
        CDX9KelSGUIBaseControl* c = m_session.FindShownButton(dialog, control);
        ASSERT_NE(c, nullptr) << m_session.CurrentScreen() << ": " << dialog << " " << control;
        ClickAt(c);
    }
    // A click on a control, the cursor resting on it two frames first; with
    // `onArrival` the button goes down in the frame the cursor gets there,
    // as a quick player's or a scripted click does.
    void ClickAt(const CDX9KelSGUIBaseControl* c, bool onArrival = false) {
        const RECT r = c->GetRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Platform::InjectMouseMove(m_session.Window(), x, y);
        if (!onArrival) m_session.Frames(2, false);
        Platform::InjectMouseButton(m_session.Window(), 0, true, x, y);
        m_session.Frames(2, false);
        Platform::InjectMouseButton(m_session.Window(), 0, false, x, y);
        m_session.Frames(2, false);
        Platform::InjectMouseMove(m_session.Window(), 2, 2);
        m_session.Frame(false);
        m_session.Clock().Advance(1100);
    }
    void ClickOnArrival(const CDX9KelSGUIBaseControl* c) { ClickAt(c, true); }
    // The main menu's Duel as a player plays it: the duel's menu shows and
    // stays, each fleet buys its first ship type into its first column, and
    // Normal, then Ok, begin the battle. Each side's battle player then holds
    // the one ship it bought.
    void DuelByClicks() {
        ASSERT_EQ(m_session.CurrentScreen(), "main_menu");
        ASSERT_NO_FATAL_FAILURE(Click("MainMenuDialog", "DuelButton"));
        ASSERT_TRUE(Wait());
        // The duel's menu waits for the player, however many frames go by.
        m_session.Frames(30, false);
        ASSERT_EQ(m_session.CurrentScreen(), "duel_menu") << Log();
        EXPECT_EQ(Manager().GetPendingState(), CVR3GAMEManager::STATE_NONE);
        for (const char* fleet : {"BlueFleet", "RedFleet"}) {
            ASSERT_NO_FATAL_FAILURE(Click("duel_menu_menu", fleet));
            ASSERT_NE(m_session.CurrentScreen(), "duel_menu") << fleet;
            // The shop's first icon (its name is the type's and its picture's).
            CDX9KelSGUIDialog* shop = m_session.Dialog(m_session.CurrentScreen(), "duel_player_ships");
            ASSERT_NE(shop, nullptr);
            const CDX9KelSGUIBaseControl* icon = nullptr;
            for (const CDX9KelSGUIBaseControl* c : shop->m_vControls)
                if (c->GetType() == SGUI_CONTROL_BUTTON_CHECK && c->GetName().rfind("Shop_0", 0) == 0) icon = c;
            ASSERT_NE(icon, nullptr);
            ClickAt(icon);
            ASSERT_NO_FATAL_FAILURE(Click("duel_player_column_1", "Add"));
            ASSERT_NO_FATAL_FAILURE(Click("duel_player_back", "ToMenu"));
            ASSERT_EQ(m_session.CurrentScreen(), "duel_menu") << fleet;
        }
        for (CVR3GAMEDuelPlayerDirector* d : Manager().GetDuel()->m_stdvDirectors)
            ASSERT_EQ(d->m_stdvColumns[0].size(), 1u) << d->m_pPlayer->m_strName;
        ASSERT_NO_FATAL_FAILURE(Click("duel_menu_menu", "Normal"));
        ASSERT_NO_FATAL_FAILURE(Click("duel_menu_check_begin_battle", "Ok"));
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), "battle_game") << Log();
        for (const std::string name : {"Blue Squadron", "Red Squadron"}) {
            CVR3GAMEBattleMapPlayer* p = Manager().GetBattleMap()->GetPlayer(&name);
            ASSERT_NE(p, nullptr) << name;
            EXPECT_EQ(p->m_stdvShips.size(), 1u) << name;
        }
        m_session.Frames(20, false);
        EXPECT_EQ(m_session.CurrentScreen(), "battle_game");
        EXPECT_EQ(Log().find("sunk or withdrawn"), std::string::npos);
    }
    // The battle's Menu, then its Main menu.
    void LeaveBattleByPauseMenu() {
        ASSERT_NO_FATAL_FAILURE(Click("battle_game_menu", "MenuButton"));
        ASSERT_EQ(m_session.CurrentScreen(), "battle_menu");
        ASSERT_NO_FATAL_FAILURE(Click("BattleMenuDialog", "BattleMenuLeave"));
        ASSERT_EQ(m_session.CurrentScreen(), "main_menu");
    }

    // Every ship of both sides of the running battle goes down; returns the
    // ship type names the sides sailed.
    std::set<std::string> SinkEveryShip() {
        std::set<std::string> types;
        for (CVR3GAMEBattleMapPlayer* p : Manager().GetBattleMap()->GetPlayers())
            for (CVR3GAMEBattleMapShip* ship : p ? p->m_stdvBattleShips : std::vector<CVR3GAMEBattleMapShip*>()) {
                ship->m_bSunk = true;
                if (ship->m_pInfoShip) types.insert(ship->m_pInfoShip->ShipTypeName);
            }
        return types;
    }
    // The results screen's shown count texts of a side add up to all the
    // ships it lost; the hidden ones (levels never counted) stay at 0.
    void ExpectEveryLossShown(const std::string& side, const std::vector<CDX9KelSGUIText*>& texts) {
        const CVR3GAMEBattleMapPlayer* p = Manager().GetBattleMap()->GetPlayer(&side);
        ASSERT_NE(p, nullptr) << side;
        EXPECT_EQ(p->m_uLostShips, p->m_stdvBattleShips.size()) << side;
        uint32_t shown = 0;
        for (const CDX9KelSGUIText* t : texts) {
            const uint32_t n = static_cast<uint32_t>(std::stoul(t->GetText()));
            if (t->IsVisible()) shown += n;
            else EXPECT_EQ(n, 0u) << side << ": a hidden count holds " << n;
        }
        EXPECT_EQ(shown, p->m_uLostShips) << side;
    }

    // Every ship of both sides sunk, both demo types among them, then on to
    // the mode's results screen: each side's shown counts add up to its losses.
    template <class Results>
    void ExpectEveryLossCounted(const std::function<bool()>& toResults, const char* screen) {
        EXPECT_EQ(SinkEveryShip(), (std::set<std::string>{"Broadside cruiser", "Ram ship"}));
        ASSERT_TRUE(toResults()) << Log();
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), screen) << Log();
        m_session.Frames(3, false);
        auto* results = ModuleOn<Results>(screen);
        ASSERT_NE(results, nullptr);
        ExpectEveryLossShown("Blue Squadron", results->m_stdvPlayer1Types);
        ExpectEveryLossShown("Red Squadron", results->m_stdvPlayer2Types);
        EXPECT_EQ(Log().find("size != "), std::string::npos) << Log();
    }

    VornaTest::GameSession m_session;
    fs::path m_dir;
    CVR3CIIScreenManager* m_pScreens = nullptr;
};

// The battle screen the program brings up itself shuts the screens' switch
// gate as a player's switch does: a click on the battle's Menu right after
// it came up (the second click of a double click on the duel's Ok) is
// refused; the same click once the gate's interval has passed opens the
// pause menu.
TEST_F(GameModes, TheBattleScreenComingUpRefusesASwitchWithinTheGatesInterval) {
    ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
    CDX9KelSGUIBaseControl* menu = m_session.FindShownButton("battle_game_menu", "MenuButton");
    ASSERT_NE(menu, nullptr);
    const DWORD shown = timeGetTime();
    const RECT r = menu->GetRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Platform::InjectMouseMove(m_session.Window(), x, y);
    m_session.Frame(false);
    Platform::InjectMouseButton(m_session.Window(), 0, true, x, y);
    m_session.Frames(2, false);
    Platform::InjectMouseButton(m_session.Window(), 0, false, x, y);
    m_session.Frames(2, false);
    ASSERT_LT(timeGetTime() - shown, CVR3CIIScreenManager::kSwitchGate);
    EXPECT_EQ(m_session.CurrentScreen(), "battle_game");
    Platform::InjectMouseMove(m_session.Window(), 2, 2);
    m_session.Frame(false);
    m_session.Clock().Advance(CVR3CIIScreenManager::kSwitchGate + 100);
    ASSERT_NO_FATAL_FAILURE(Click("battle_game_menu", "MenuButton"));
    EXPECT_EQ(m_session.CurrentScreen(), "battle_menu");
}

TEST_F(GameModes, AScenarioThenADuelSavedAndLoadedThenAScenarioAgainEachRunAsItself) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    m_session.Frames(100, false);
    const size_t scenarioBodies = Bodies();
    // The pause menu, and its way to the main menu.
    ASSERT_TRUE(m_pScreens->SetScreen("battle_menu"));
    m_session.Frames(3, false);
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    m_session.Frames(3, false);

    // The duel: the scenario gives way to it, harbour and all.
    ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
    CVR3GAMEDuel* duel = manager.GetDuel();
    EXPECT_TRUE(manager.IsDuelRunning());
    EXPECT_FALSE(manager.IsScenarioRunning());
    EXPECT_TRUE(manager.GetHarbourMap()->m_stdvPlayers.empty());
    EXPECT_TRUE(manager.GetHarbourMap()->m_stdvDirectors.empty());
    m_session.Frames(100, false);

    // Saved from the battle's pause menu: a duel save, and the battle again.
    ASSERT_TRUE(m_pScreens->SetScreen("battle_menu"));
    m_session.Frames(2, false);
    ASSERT_TRUE(m_pScreens->SetScreen("save_game"));
    auto* save = ModuleOn<CCIIModuleGameSave>("save_game");
    ASSERT_NE(save, nullptr);
    m_session.Frame(false);
    save->m_pEditBox->SetText("duel after scenario");
    Press(save->m_pButton);
    Press(save->m_pButtonOK);
    EXPECT_TRUE(fs::exists(SavePath("duel after scenario.v3cbsavebin"))) << Log();
    EXPECT_FALSE(fs::exists(SavePath("duel after scenario.v3savebin")));
    EXPECT_EQ(m_session.CurrentScreen(), duel->m_strScreenBattle);

    // Loaded again: still the duel.
    ASSERT_TRUE(manager.DuelLoad("duel after scenario")) << Log();
    ASSERT_TRUE(Wait());
    ASSERT_EQ(m_session.CurrentScreen(), duel->m_strScreenBattle) << Log();
    EXPECT_TRUE(manager.IsDuelRunning());
    EXPECT_FALSE(manager.IsScenarioRunning());
    m_session.Frames(50, false);

    // The player leaves the battle: the duel's results, then its end.
    CVR3GAMEBattleMapPlayerDirectorHuman* human = BattleHuman();
    ASSERT_NE(human, nullptr);
    human->m_bLeaveBattle = true;
    m_session.Frames(3, false);
    EXPECT_EQ(m_session.CurrentScreen(), duel->m_strScreenBattleEnd) << Log();
    auto* results = ModuleOn<CCIIModuleDuelBattleResults>(duel->m_strScreenBattleEnd.c_str());
    ASSERT_NE(results, nullptr);
    Press(results->m_pButtonNext);
    EXPECT_EQ(m_session.CurrentScreen(), duel->m_strScreenDuelEnd) << Log();
    EXPECT_EQ(Log().find("ScenarioSave() : autosave_harbor"), std::string::npos) << "the duel went to a harbour";

    // A new scenario: the duel gives way to it.
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    EXPECT_FALSE(manager.IsDuelRunning());
    EXPECT_TRUE(duel->m_stdvDirectors.empty());
    m_session.Frames(100, false);
    // The same battle as the first: the bodies of the ships of the games
    // before are gone with their ships.
    EXPECT_EQ(Bodies(), scenarioBodies);
}

// Every ship the demo fleets sail is counted on the results screens: the
// counts a side's screen shows add up to the ships it lost, in the scenario
// (whose shop's two types decide how many levels it counts) and in the duel.
TEST_F(GameModes, TheResultsScreensCountEveryShipTheDemoFleetsLose) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    ASSERT_NO_FATAL_FAILURE(ExpectEveryLossCounted<CCIIModuleScenarioBattleResults>(
        [&] { return manager.ScenarioFromBattleToMissionResults(); }, "battle_results"));
    ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
    ASSERT_NO_FATAL_FAILURE(ExpectEveryLossCounted<CCIIModuleDuelBattleResults>(
        [&] { return manager.DuelFromBattleToResults(); }, "duel_results"));
}

TEST_F(GameModes, BattleAutosavesAreSavesOfTheRunningScenarioOrDuel) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    // A short interval: the eight minutes of the game are the battle map
    // test's; here what each autosave writes.
    manager.GetBattleMap()->m_dwAutoSaveInterval = 1000;
    // The second slot cannot be written (a folder stands in its place).
    fs::create_directories(SavePath("autosave_battle_2.v3savebin"));
    for (int i = 0; i < 3; ++i) {
        m_session.Clock().Advance(1001);
        m_session.Frame(false);
    }
    EXPECT_TRUE(fs::is_regular_file(SavePath("autosave_battle_1.v3savebin"))) << Log();
    EXPECT_TRUE(fs::is_regular_file(SavePath("autosave_battle_3.v3savebin"))) << Log();
    EXPECT_NE(Log().find("CVR3GAMEBattleMap::AutoSave() : save failed : autosave_battle_2"), std::string::npos);
    EXPECT_TRUE(SaveListed("autosave_battle_1"));
    // The autosave loads as the game it saved.
    ASSERT_TRUE(manager.ScenarioLoad("autosave_battle_3")) << Log();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(m_session.CurrentScreen(), manager.GetScenario()->BattleScreen) << Log();

    // In a duel's battle the slots begin again, as duel saves.
    ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
    manager.GetBattleMap()->m_dwAutoSaveInterval = 1000;
    m_session.Clock().Advance(1001);
    m_session.Frame(false);
    EXPECT_TRUE(fs::is_regular_file(SavePath("autosave_battle_1.v3cbsavebin"))) << Log();
    EXPECT_TRUE(SaveListed("autosave_battle_1"));
}

// A save refused after its file was opened (a full disk, here a file-size
// limit of the process that saves) says that the write failed and why, not
// that the file could not be opened; a finished save that cannot take the
// place of a folder of its name says that. The old save keeps its bytes. The
// child logs into a log of its own, which the limit leaves room for.
TEST_F(GameModes, ASaveWhoseWriteFailsSaysWhyAndKeepsTheOldSave) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_TRUE(manager.BeginScenarioFromFile("demo_scenario.scnrxml"));
    ASSERT_TRUE(Wait());
    ASSERT_TRUE(manager.ScenarioSave("slot")) << Log();
    const std::string path = SavePath("slot.v3savebin");
    const std::string old = VornaTest::ReadText(path);
    constexpr rlim_t kLimit = 1024;
    ASSERT_GT(old.size(), kLimit);
    const fs::path childLog = m_dir / "child.log";
    const int code = VornaTest::RunInChild([&] {
        Vorna3D::g_Log.Open(childLog.string().c_str());
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        return manager.ScenarioSave("slot") ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(VornaTest::ReadText(path), old);
    const std::string log = VornaTest::ReadText(childLog);
    EXPECT_NE(log.find(" | ERROR   | CVR3GAMEIO::SaveScenario() : write failed in file : "), std::string::npos) << log;
    EXPECT_NE(log.find("slot.v3savebin : File too large \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not open file"), std::string::npos) << log;

    fs::create_directories(SavePath("folder.v3savebin/inside"));
    EXPECT_FALSE(manager.ScenarioSave("folder"));
    EXPECT_NE(Log().find("CVR3GAMEIO::SaveScenario() : not renamed over file : "), std::string::npos) << Log();
    EXPECT_NE(Log().find("folder.v3savebin : Is a directory \n"), std::string::npos) << Log();
}

// A save that reads well but does not fit its scenario is refused before the
// running game gives way: the battle goes on as it was.
TEST_F(GameModes, ASaveThatDoesNotFitItsScenarioLeavesTheRunningGameAsItWas) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    m_session.Frames(20, false);
    ASSERT_TRUE(manager.ScenarioSave("fits"));
    std::string bytes = VornaTest::ReadText(SavePath("fits.v3savebin"));
    SVR3ScenarioSave good;
    std::string error;
    ASSERT_TRUE(ReadScenarioSave(bytes, good, error)) << error;
    ASSERT_FALSE(good.Battle.Human.Columns.empty());
    ASSERT_FALSE(good.Battle.Human.Columns[0].Ships.empty());

    const struct {
        const char* name;
        std::function<void(SVR3ScenarioSave&)> change;
        const char* why;
    } cases[] = {
        {"scheme", [](SVR3ScenarioSave& s) { s.FleetScheme = 9; }, "fleet scheme index 9"},
        {"column", [](SVR3ScenarioSave& s) { s.Battle.Human.Columns[0].Ships[0] = "Nobody"; }, "Nobody"},
        {"twice",
         [](SVR3ScenarioSave& s) { s.Battle.Computer.Columns[0].Ships.push_back(s.Battle.Computer.Columns[0].Ships[0]); },
         "a column names a ship"},
        {"types", [](SVR3ScenarioSave& s) { s.Bought.push_back(0); }, "count of ship types"},
        {"players", [](SVR3ScenarioSave& s) { s.ComputerName = "Green Squadron"; }, "players are not the save's"},
    };
    const CVR3GAMEBattleMap* map = manager.GetBattleMap();
    const std::string human = manager.GetScenario()->HumanPlayerName;
    const size_t ships = map->GetPlayer(&human)->m_stdvBattleShips.size();
    const CVR3GAMEBattleMapShip* first = map->GetPlayer(&human)->m_stdvBattleShips[0];
    const size_t bodies = Bodies();
    for (const auto& c : cases) {
        SVR3ScenarioSave bad = good;
        c.change(bad);
        VornaTest::WriteText(SavePath(std::string(c.name) + ".v3savebin"), WriteScenarioSave(bad));
        EXPECT_FALSE(manager.ScenarioLoad(c.name)) << c.name;
        EXPECT_NE(Log().find(c.why), std::string::npos) << c.name;
        EXPECT_EQ(manager.GetPendingState(), CVR3GAMEManager::STATE_NONE);
        EXPECT_TRUE(manager.IsScenarioRunning());
        EXPECT_EQ(m_session.CurrentScreen(), manager.GetScenario()->BattleScreen) << c.name;
        ASSERT_NE(map->GetPlayer(&human), nullptr) << c.name;
        EXPECT_EQ(map->GetPlayer(&human)->m_stdvBattleShips.size(), ships) << c.name;
        EXPECT_EQ(map->GetPlayer(&human)->m_stdvBattleShips[0], first) << c.name;
        EXPECT_EQ(Bodies(), bodies) << c.name;
    }
    // The battle plays on, and the save that fits loads.
    m_session.Frames(20, false);
    ASSERT_TRUE(manager.ScenarioLoad("fits")) << Log();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(m_session.CurrentScreen(), manager.GetScenario()->BattleScreen);
}

// A transition whose loading screen cannot be shown is refused; the end of a
// scenario is stamped on the battle map.
// A save that is not written, in the harbour's save screen, in a scenario
// battle's and in a duel battle's: after the question and OK the save
// screen is back in the same visit - the list as it was (a save put into
// the folder meanwhile is not listed), the typed name in its box - and the
// scenario text says why: a refused name (refused before any write is
// tried) or a file that could not be written. The text stays until the
// player picks another save, which shows that save's texts and name; a
// good name then saves and goes on to the screen after the save. Each name
// refused breaks one rule of save names, and the text names that rule (the
// box takes no control character from the keyboard, so the name is set in
// it as the list sets a picked save's name).
TEST_F(GameModes, ASaveThatIsNotWrittenKeepsItsScreenAndTheNameAndSaysWhy) {
    CVR3GAMEManager& manager = Manager();
    // A file the system could not write is told the system's reason (a full
    // disk through the platform's write, as a full tmpfs fails it); a
    // failure the system gave no reason for, without one.
    const struct {
        std::string name;
        bool writesFail;
        int diskError; // the error the platform's write fails with, 0 for none
        std::string line;
    } failures[] = {
        {"a/b", false, 0, "Not saved: a name cannot hold /"},
        {"x:y", false, 0, "Not saved: a name cannot hold :"},
        {".hidden", false, 0, "Not saved: a name cannot begin with a dot"},
        {"a..b", false, 0, "Not saved: a name cannot hold .."},
        {"a../b", false, 0, "Not saved: a name cannot hold .."},
        {"tab\tname", false, 0, "Not saved: a name cannot hold a control character"},
        {std::string(65, 'n'), false, 0, "Not saved: a name has at most 64 characters"},
        {"   ", false, 0, "Not saved: a name needs more than spaces"},
        {"a\\b", true, 0, "Not saved: a name cannot hold \\"},
        {"full disk", true, 0, CCIIModuleGameSave::kNotWrittenLine},
        {"full disk", false, ENOSPC, "Not saved: the file could not be written (no space left on device)"},
        {std::string(64, 'n'), false, EROFS, "Not saved: the file could not be written (read-only file system)"},
    };
    const auto saveFails = [&](const char* screen, const std::string& kind, const std::string& next) {
        SCOPED_TRACE(screen);
        auto* save = ModuleOn<CCIIModuleGameSave>(screen);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(m_pScreens->SetScreen(screen));
        m_session.Frame(false);
        const size_t listed = save->m_pList->GetCount();
        ASSERT_GE(listed, 2u) << "two saves to pick from";
        VornaTest::WriteText(SavePath("put meanwhile" + kind), "not listed in this visit");
        for (const auto& f : failures) {
            SCOPED_TRACE(f.name);
            CVR3GAMEIO::s_bFailSaveWritesForTests = f.writesFail;
            Platform::FailFileWritesForTests(f.diskError);
            save->m_pEditBox->SetText(f.name.c_str());
            Press(save->m_pButton);
            EXPECT_TRUE(save->m_pDialogCheck->IsVisible()) << "every name is asked about";
            Press(save->m_pButtonOK);
            CVR3GAMEIO::s_bFailSaveWritesForTests = false;
            Platform::FailFileWritesForTests(0);
            EXPECT_FALSE(fs::exists(SavePath(f.name + kind)));
            EXPECT_EQ(m_session.CurrentScreen(), screen);
            EXPECT_FALSE(save->m_pDialogCheck->IsVisible());
            EXPECT_TRUE(save->m_pEditBox->m_pDialog->IsVisible());
            m_session.Frames(2, false);
            EXPECT_EQ(save->m_pTextScenario->GetText(), f.line);
            EXPECT_EQ(save->m_pEditBox->GetText(), f.name);
            EXPECT_EQ(save->m_pList->GetCount(), listed) << "the list was filled again";
        }
        // Another save picked: its texts and its name.
        ASSERT_TRUE(save->m_pList->Select(1));
        m_session.Frame(false);
        std::string time, scenario, player;
        ASSERT_TRUE(manager.GetGameIO()->LoadAnySaveInfo(1, &time, &scenario, &player));
        EXPECT_EQ(save->m_pTextScenario->GetText(), scenario);
        EXPECT_EQ(save->m_pEditBox->GetText(), save->m_pList->GetSelectedText());
        // A good name is saved, and the game goes on.
        save->m_pEditBox->SetText("fixed1");
        Press(save->m_pButton);
        Press(save->m_pButtonOK);
        EXPECT_TRUE(fs::is_regular_file(SavePath("fixed1" + kind))) << Log();
        EXPECT_EQ(m_session.CurrentScreen(), next);
        fs::remove(SavePath("put meanwhile" + kind));
    };

    // The harbour, with two saves to pick from.
    ASSERT_TRUE(manager.BeginScenarioFromFile("demo_scenario.scnrxml"));
    ASSERT_TRUE(Wait());
    ASSERT_TRUE(manager.ScenarioSave("harbour 1"));
    ASSERT_TRUE(manager.ScenarioSave("harbour 2"));
    ASSERT_NO_FATAL_FAILURE(saveFails("save_game_harbour", ".v3savebin", manager.GetScenario()->HarbourScreen));
    EXPECT_NE(Log().find("CVR3GAMEIO::SaveScenario() : save name not allowed : a/b"), std::string::npos);
    EXPECT_NE(Log().find("CVR3GAMEIO::SaveScenario() : not open file : "), std::string::npos);
    EXPECT_NE(Log().find("full disk.v3savebin : No space left on device \n"), std::string::npos);

    // A scenario's battle and a duel's.
    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    ASSERT_NO_FATAL_FAILURE(saveFails("save_game", ".v3savebin", manager.GetScenario()->BattleScreen));
    ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
    ASSERT_NO_FATAL_FAILURE(saveFails("save_game", ".v3cbsavebin", manager.GetDuel()->m_strScreenBattle));
    EXPECT_NE(Log().find("CVR3GAMEIO::SaveDuel() : save name not allowed : x:y"), std::string::npos);
}

// A save on a full disk (a small tmpfs over the saves folder, filled up)
// keeps the save screen with the name in its box and tells the system's
// reason; the save of that name made before the disk filled stays whole and
// no temporary file is left.
TEST_F(GameModes, ASaveOnAFullDiskSaysSoAndKeepsThePreviousSave) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_TRUE(manager.BeginScenarioFromFile("demo_scenario.scnrxml"));
    ASSERT_TRUE(Wait());
    const fs::path saves = fs::path(SavePath("x")).parent_path();
    fs::create_directories(saves);
    VornaTest::FullTmpfs disk(saves);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    ASSERT_TRUE(manager.ScenarioSave("harbour 1")) << Log();
    const std::string before = VornaTest::ReadText(saves / "harbour 1.v3savebin");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(disk.Fill());
    auto* save = ModuleOn<CCIIModuleGameSave>("save_game_harbour");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(m_pScreens->SetScreen("save_game_harbour"));
    m_session.Frame(false);
    for (const char* name : {"harbour 1", "harbour 2"}) {
        SCOPED_TRACE(name);
        save->m_pEditBox->SetText(name);
        Press(save->m_pButton);
        Press(save->m_pButtonOK);
        m_session.Frames(2, false);
        EXPECT_EQ(m_session.CurrentScreen(), "save_game_harbour");
        EXPECT_EQ(save->m_pEditBox->GetText(), name);
        EXPECT_EQ(save->m_pTextScenario->GetText(), "Not saved: the file could not be written (no space left on device)");
    }
    EXPECT_EQ(VornaTest::ReadText(saves / "harbour 1.v3savebin"), before);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(saves)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"filler", "harbour 1.v3savebin"}));
    EXPECT_NE(Log().find("harbour 2.v3savebin : No space left on device \n"), std::string::npos) << Log();
}

TEST_F(GameModes, TransitionsWithoutTheirLoadingScreenAreRefused) {
    CVR3GAMEManager& manager = Manager();
    EXPECT_FALSE(manager.BeginDuelFromFile("demo_duel.duelxml", "no_such_screen"));
    EXPECT_EQ(manager.GetPendingState(), CVR3GAMEManager::STATE_NONE);
    EXPECT_EQ(m_session.CurrentScreen(), "main_menu");

    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    CVR3GAMEScenario* s = manager.GetScenario();
    ASSERT_GE(s->m_vHarbourLoadScreens.size(), 2u);
    s->m_vHarbourLoadScreens[1] = "no_such_screen";
    EXPECT_FALSE(manager.ScenarioFromBattleToHarbour());
    EXPECT_EQ(manager.GetPendingState(), CVR3GAMEManager::STATE_NONE);

    EXPECT_EQ(manager.GetBattleMap()->GetEndTime(), 0u);
    m_session.Clock().Advance(5000);
    const DWORD now = ::timeGetTime();
    EXPECT_TRUE(manager.ScenarioEnd());
    EXPECT_EQ(manager.GetBattleMap()->GetEndTime(), now);
    EXPECT_EQ(m_session.CurrentScreen(), s->ScenarioEndScreen);
}

// A duel whose battle screen cannot be shown goes no further than its
// loading screen, as a scenario's battle does: no battle map is read, no
// battle begins and nothing is saved.
TEST_F(GameModes, ADuelBattleWhoseScreenCannotBeShownIsNotLoaded) {
    CVR3GAMEManager& manager = Manager();
    ASSERT_TRUE(manager.BeginDuelFromFile("demo_duel.duelxml", "loading"));
    ASSERT_TRUE(Wait());
    CVR3GAMEDuel* duel = manager.GetDuel();
    ASSERT_EQ(duel->m_stdvDirectors.size(), 2u) << Log();
    for (CVR3GAMEDuelPlayerDirector* d : duel->m_stdvDirectors) {
        d->ClearSelection();
        d->m_iSelectedShop = 0;
        ASSERT_TRUE(d->AddShip(0));
    }
    bool warn = false;
    ASSERT_TRUE(duel->ChooseDifficulty(1, &warn));
    duel->m_strScreenBattle = "no_such_screen";
    ASSERT_TRUE(duel->BeginBattle());
    ASSERT_TRUE(Wait());
    EXPECT_NE(Log().find("CVR3GAMEManager::ProcState( DUEL_TO_BATTLE ) not set current battle map game screen"),
              std::string::npos)
        << Log();
    EXPECT_EQ(m_session.CurrentScreen(), duel->m_strScreenLoad);
    CVR3GAMEBattleMap* map = manager.GetBattleMap();
    EXPECT_TRUE(map->GetDirectors().empty());
    EXPECT_FALSE(map->m_GameTimer.IsRunning());
    EXPECT_FALSE(SaveListed("autosave_battle_begin"));
}

// One fleet's shop by clicks: after a bought ship, the player clicks a shop
// icon again (the bought ship in its column had become the selection) and
// buys a second ship into another column. The icon clicks come with the
// mouse's arrival, without a frame of hovering first.
TEST_F(GameModes, ADuelShopBuysASecondShipAfterTheFirstByClicks) {
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    m_session.Frames(2, false);
    ASSERT_NO_FATAL_FAILURE(Click("MainMenuDialog", "DuelButton"));
    ASSERT_TRUE(Wait());
    m_session.Frames(30, false);
    ASSERT_EQ(m_session.CurrentScreen(), "duel_menu") << Log();
    ASSERT_NO_FATAL_FAILURE(Click("duel_menu_menu", "BlueFleet"));
    CDX9KelSGUIDialog* shop = m_session.Dialog(m_session.CurrentScreen(), "duel_player_ships");
    ASSERT_NE(shop, nullptr);
    std::vector<const CDX9KelSGUIBaseControl*> icons;
    for (const char* name : {"Shop_0", "Shop_1"})
        for (const CDX9KelSGUIBaseControl* c : shop->m_vControls)
            if (c->GetType() == SGUI_CONTROL_BUTTON_CHECK && c->GetName().rfind(name, 0) == 0) icons.push_back(c);
    ASSERT_FALSE(icons.empty());
    CVR3GAMEDuelPlayerDirector* blue = Manager().GetDuel()->m_stdvDirectors.front();
    ASSERT_NO_FATAL_FAILURE(ClickOnArrival(icons.front()));
    EXPECT_EQ(blue->m_iSelectedShop, 0);
    ASSERT_NO_FATAL_FAILURE(Click("duel_player_column_1", "Add"));
    ASSERT_EQ(blue->m_stdvColumns[0].size(), 1u);
    // Each icon in turn is taken after the purchase: the second type too
    // when the shop has one, the first again otherwise.
    ASSERT_NO_FATAL_FAILURE(ClickOnArrival(icons.back()));
    EXPECT_EQ(blue->m_iSelectedShop, static_cast<int>(icons.size()) - 1);
    ASSERT_NO_FATAL_FAILURE(Click("duel_player_column_2", "Add"));
    EXPECT_EQ(blue->m_stdvColumns[0].size(), 1u);
    EXPECT_EQ(blue->m_stdvColumns[1].size(), 1u);
}

// A duel left through the pause menu, a second duel begun from the main
// menu: it opens on the duel's menu (the first duel's confirmed start is not
// taken for the second's) and fights with the ships bought in its shops.
TEST_F(GameModes, ADuelLeftByThePauseMenuIsFollowedByAWholeDuel) {
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    m_session.Frames(2, false);
    ASSERT_NO_FATAL_FAILURE(DuelByClicks());
    ASSERT_NO_FATAL_FAILURE(LeaveBattleByPauseMenu());
    ASSERT_NO_FATAL_FAILURE(DuelByClicks());
    ASSERT_NO_FATAL_FAILURE(LeaveBattleByPauseMenu());
    ASSERT_NO_FATAL_FAILURE(DuelByClicks());
}

// A duel played to its end screen, then a scenario's battle left through
// the pause menu: the duel begun after them is a whole duel (nothing of the
// first duel's start is taken for it), and the scenario is over.
TEST_F(GameModes, AScenarioLeftByThePauseMenuIsFollowedByAWholeDuel) {
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    m_session.Frames(2, false);
    ASSERT_NO_FATAL_FAILURE(DuelByClicks());
    ASSERT_TRUE(Manager().DuelFromBattleToResults()) << Log();
    m_session.Frames(2, false);
    ASSERT_NO_FATAL_FAILURE(Click("DuelResultsNextDialog", "DuelResultsNext"));
    ASSERT_EQ(m_session.CurrentScreen(), "duel_end");
    ASSERT_NO_FATAL_FAILURE(Click("DuelEndDialog", "DuelEndButton"));
    ASSERT_EQ(m_session.CurrentScreen(), "main_menu");

    ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
    m_session.Frames(20, false);
    // The battle screen came up a moment ago: a press inside the screen
    // switch's gate would be refused, so the player looks a second first.
    m_session.Clock().Advance(1100);
    ASSERT_NO_FATAL_FAILURE(LeaveBattleByPauseMenu());
    ASSERT_NO_FATAL_FAILURE(DuelByClicks());
    EXPECT_FALSE(Manager().IsScenarioRunning());
}

// What becomes of a ship at the end of a battle, in a scenario and in a
// duel. One that the damage model takes at the edge of one of its three
// tests (water at 95 of 100 buoyancy, a heel just past 0.524 rad, damage at
// 95 of 100 durability) is lost: it counts in its side's lost ships, lost
// value and lost durability, in the per-level list only below the top level
// (n - 1), and in the score; in a scenario it does not come back to the
// harbour. One just short of all three edges, and one its side withdraws
// from the fight and that then leaves the battle's borders, survive: no
// loss, the score as if nothing had happened, and in a scenario the ship is
// back in the harbour.
struct ShipFate {
    const char* what;
    enum Kind { KILLED, AFLOAT, WITHDRAWN } kind;
    float water, heel, damage; // water and damage of 100 buoyancy and durability
    bool topLevel;
};

const ShipFate kShipFates[] = {
    {"flooded at 95 of 100", ShipFate::KILLED, 95.0f, 0.0f, 0.0f, false},
    {"capsized to port just past 0.524 rad", ShipFate::KILLED, 0.0f, -std::nextafter(0.524f, 1.0f), 0.0f, false},
    {"capsized to starboard just past 0.524 rad", ShipFate::KILLED, 0.0f, std::nextafter(0.524f, 1.0f), 0.0f, false},
    {"destroyed at 95 of 100", ShipFate::KILLED, 0.0f, 0.0f, 95.0f, false},
    {"destroyed, of the top level", ShipFate::KILLED, 0.0f, 0.0f, 95.0f, true},
    {"just short of all three edges", ShipFate::AFLOAT, 94.99f, 0.524f, 94.99f, false},
    {"withdrawn and gone out of the borders", ShipFate::WITHDRAWN, 0.0f, 0.0f, 0.0f, false},
};

class ShipFates : public GameModes {
protected:
    // Runs the battle until `done` holds or a game minute has passed.
    bool RunUntil(const std::function<bool()>& done) {
        const long long start = m_session.GameMilliseconds();
        while (!done() && m_session.GameMilliseconds() - start < 60000) m_session.Frame(false);
        return done();
    }
    // Gives the ship its fate in the running battle: the damage model's
    // death test on the row's totals, or a withdrawal that its side's
    // behaviour makes and the ship's way out of the borders.
    void Befall(const ShipFate& f, CVR3GAMEBattleMapShip* ship, CVR3GAMEBattleMapPlayer* side, int levels) {
        CVR3GAMEBattleSystemShip& d = *ship->m_pBattleShip;
        if (f.topLevel) ship->m_pInfoShip->ShipTypeLevel = levels - 1;
        if (f.kind == ShipFate::WITHDRAWN) {
            // Damaged past the 60 % at which its side takes it out of the
            // fight, far from sinking.
            for (CBattleSystemShipPart* part : d.Parts) part->DamageTaken = part->Durability * 0.7f;
            ASSERT_TRUE(RunUntil([&] { return ship->m_bWithdrawn; })) << d.DamagePercent;
            ASSERT_FALSE(ship->m_bSunk);
            // The borders drawn in behind it: it stands outside them now.
            const D3DXMATRIX& w = ship->m_pSceneObject->m_mWorld;
            side->m_vMinBattleBorders.x = w._41 + 1.0f;
            ASSERT_TRUE(RunUntil([&] { return !ship->m_bWithdrawn && !ship->m_pColumn; }));
            EXPECT_FALSE(ship->m_pSceneObject->m_bVisible);
            return;
        }
        const float kept[] = {d.TotalBuoyancy, d.TotalDurability, d.TotalWater, d.Heel, d.TotalDamage};
        d.TotalBuoyancy = 100.0f;
        d.TotalDurability = 100.0f;
        d.TotalWater = f.water;
        d.Heel = f.heel;
        d.TotalDamage = f.damage;
        BattleProcessingState::Get().CheckShipDeath(ship);
        ASSERT_EQ(ship->m_bSunk, f.kind == ShipFate::KILLED);
        if (f.kind == ShipFate::AFLOAT) {
            d.TotalBuoyancy = kept[0];
            d.TotalDurability = kept[1];
            d.TotalWater = kept[2];
            d.Heel = kept[3];
            d.TotalDamage = kept[4];
        }
    }
    // The side's count at the battle's end: the ship in lost ships, lost
    // value, lost durability and its level's entry when killed, else among
    // the surviving ships.
    void ExpectCounted(const ShipFate& f, const CVR3GAMEBattleMapPlayer& side, const CVR3GAMEBattleMapShip& ship,
                       size_t ships, int levels) {
        const bool killed = f.kind == ShipFate::KILLED;
        const uint32_t price =
            static_cast<uint32_t>(ship.m_pInfoShip->DisplUnitCost * ship.m_pBattleShip->Displacement);
        std::vector<uint32_t> byLevel(static_cast<size_t>(levels), 0u);
        const int level = ship.m_pInfoShip->ShipTypeLevel;
        if (killed && level >= 0 && level < levels - 1) byLevel[static_cast<size_t>(level)] = 1;
        EXPECT_EQ(side.m_uLostShips, killed ? 1u : 0u);
        EXPECT_EQ(side.m_uLostValue, killed ? price : 0u);
        EXPECT_FLOAT_EQ(side.m_fLostDurability, killed ? ship.m_pBattleShip->TotalDurability : 0.0f);
        EXPECT_EQ(side.m_uSurvivingShips, killed ? ships - 1 : ships);
        EXPECT_EQ(side.m_stdvLossesByLevel, byLevel);
    }
};

TEST_F(ShipFates, InAScenarioBattleAShipTheDamageModelTakesIsLostAndOneThatLeftIsBackInHarbour) {
    CVR3GAMEManager& manager = Manager();
    for (const ShipFate& f : kShipFates) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
        m_session.Frames(2, false);
        ASSERT_NO_FATAL_FAILURE(IntoScenarioBattle("demo_scenario.scnrxml"));
        CVR3GAMEScenario* s = manager.GetScenario();
        CVR3GAMEBattleMapPlayer* blue = manager.GetBattleMap()->GetPlayer(&s->HumanPlayerName);
        CVR3GAMEBattleMapPlayer* red = manager.GetBattleMap()->GetPlayer(&s->ComputerPlayerName);
        ASSERT_TRUE(blue && red && !blue->m_stdvBattleShips.empty());
        m_session.Frames(20, false);
        CVR3GAMEBattleMapShip* ship = blue->m_stdvBattleShips.front();
        const std::string name = ship->m_strName;
        const size_t ships = blue->m_stdvBattleShips.size();
        ASSERT_NO_FATAL_FAILURE(Befall(f, ship, blue, s->m_iShipLevelCount));
        m_session.Frames(5, false);

        ASSERT_TRUE(manager.ScenarioFromBattleToMissionResults()) << Log();
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), s->BattleResultsScreen);
        m_session.Frames(3, false);
        ExpectCounted(f, *blue, *ship, ships, s->m_iShipLevelCount);
        ASSERT_EQ(red->m_uLostShips, 0u) << "the fleets met";
        const bool killed = f.kind == ShipFate::KILLED;
        const uint32_t price = blue->m_uLostValue;
        EXPECT_EQ(s->m_uHumanLosses, price);
        EXPECT_EQ(s->m_uComputerLosses, 0u);
        // Half the score is the share of its money the side kept.
        const int kept = static_cast<int>((100.0 - 100.0 * price / s->HumanSumMoney) / 2.0);
        EXPECT_EQ(s->GetScore(), killed ? kept : 50);

        ASSERT_TRUE(manager.ScenarioFromBattleToHarbour()) << Log();
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), s->HarbourScreen) << Log();
        const CVR3GAMEHarbourMapPlayer* harbour = manager.GetHarbourMap()->GetPlayer(s->HumanPlayerName.c_str());
        ASSERT_NE(harbour, nullptr);
        const CVR3GAMEBattleMapShip* back = nullptr;
        for (const CVR3GAMEBattleMapShip* h : harbour->m_stdvHarbourShips)
            if (h && h->m_strName == name) back = h;
        EXPECT_EQ(back != nullptr, !killed);
        if (back) {
            EXPECT_TRUE(back->m_pSceneObject->m_bVisible);
        }
    }
}

TEST_F(ShipFates, InADuelAShipTheDamageModelTakesIsLostAndOneThatLeftCountsAsKept) {
    CVR3GAMEManager& manager = Manager();
    for (const ShipFate& f : kShipFates) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
        m_session.Frames(2, false);
        ASSERT_NO_FATAL_FAILURE(IntoDuelBattle());
        CVR3GAMEDuel* duel = manager.GetDuel();
        CVR3GAMEDuelPlayerDirector* human = duel->m_stdvDirectors[0];
        CVR3GAMEDuelPlayerDirector* computer = duel->m_stdvDirectors[1];
        CVR3GAMEBattleMapPlayer* blue = manager.GetBattleMap()->GetPlayer(&human->m_pPlayer->m_strName);
        CVR3GAMEBattleMapPlayer* red = manager.GetBattleMap()->GetPlayer(&computer->m_pPlayer->m_strName);
        ASSERT_TRUE(blue && red && !blue->m_stdvBattleShips.empty());
        m_session.Frames(20, false);
        CVR3GAMEBattleMapShip* ship = blue->m_stdvBattleShips.front();
        const size_t ships = blue->m_stdvBattleShips.size();
        ASSERT_NO_FATAL_FAILURE(Befall(f, ship, blue, duel->m_iShipsTypesCount));
        m_session.Frames(5, false);

        ASSERT_TRUE(manager.DuelFromBattleToResults()) << Log();
        ASSERT_TRUE(Wait());
        ASSERT_EQ(m_session.CurrentScreen(), duel->m_strScreenBattleEnd);
        m_session.Frames(3, false);
        ExpectCounted(f, *blue, *ship, ships, duel->m_iShipsTypesCount);
        ASSERT_EQ(red->m_uLostShips, 0u) << "the fleets met";
        const bool killed = f.kind == ShipFate::KILLED;
        EXPECT_EQ(human->m_dwLostMoney, blue->m_uLostValue);
        EXPECT_EQ(computer->m_dwLostMoney, 0u);
        const int kept = static_cast<int>((100.0 - 100.0 * blue->m_uLostValue / human->GetSpent()) / 2.0);
        EXPECT_EQ(duel->GetScore(), killed ? kept : 50);
        ASSERT_TRUE(manager.DuelEnd());
    }
}

} // namespace

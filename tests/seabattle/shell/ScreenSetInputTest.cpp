// Input queued before a screen's first frame reaches none of its controls,
// in the battle program's running game scene on the demo's screens: every
// screen of the screen list set through the screen manager, then a
// scenario's harbour, its battle and the battle's results through the game
// manager's transitions (each loading screen first, the load on a later
// frame), and both save screens. A click on the screen's first shown
// button, Up and Escape pressed and let go, a character typed and a wheel
// turn are queued after each switch and before the frame that shows the
// new screen (for a switch a frame's processing makes, between that
// processing and the frame's present, as while the load holds the frame
// up). None acts: the devices of the test see no press in any frame, the
// screen stays, no quit comes, the battle opens at speed order 0 and a save
// screen's name box stays empty.
#include "common/DemoData.h"
#include "common/PlatformPress.h"
#include "common/DemoGameSession.h"
#include "TestFolder.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIBaseControl.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlRadioList.h"
#include "platform/os/Paths.h"
#include "platform/window/DirectInput.h"
#include "platform/window/Window.h"
#include "seabattle/battle/CVR3GAMEBattleMap.h"
#include "seabattle/battle/CVR3GAMEBattleMapPlayerDirector.h"
#include "seabattle/battle/CVR3GAMEBattleMapShip.h"
#include "seabattle/game/CVR3GAMEHarbourMap.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayer.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/game/CVR3GAMEHarbourMapPlayerDirectorHuman.h"
#include "seabattle/game/CVR3GAMEManager.h"
#include "seabattle/game/CVR3GAMEScenario.h"
#include "seabattle/shell/CCIIModuleManager.h"
#include "seabattle/shell/CCIIModuleSaves.h"
#include "seabattle/shell/CScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace SeaBattle;
using namespace Vorna3D;

namespace {

class ScreenSetInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    void SetUp() override {
        m_dir = VornaTest::FreshFolder();
        ASSERT_TRUE(VornaTest::StartDemoSession(m_session, m_dir));
        m_pScreens = m_session.Screens();
        ASSERT_NE(m_pScreens, nullptr);
        // The test's own view of the input: a keyboard and a mouse on the
        // program's window, read after every frame.
        const HWND w = m_session.Window();
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                     reinterpret_cast<LPVOID*>(&m_pInput), nullptr),
                  DI_OK);
        ASSERT_EQ(m_pInput->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, nullptr), DI_OK);
        ASSERT_EQ(m_pKeyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        ASSERT_EQ(m_pKeyboard->SetCooperativeLevel(w, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(m_pKeyboard->Acquire(), DI_OK);
        ASSERT_EQ(m_pInput->CreateDevice(GUID_SysMouse, &m_pMouse, nullptr), DI_OK);
        ASSERT_EQ(m_pMouse->SetDataFormat(&c_dfDIMouse), DI_OK);
        ASSERT_EQ(m_pMouse->SetCooperativeLevel(w, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(m_pMouse->Acquire(), DI_OK);
        // A switch a frame's processing makes gets the input queued before
        // the frame is presented.
        m_session.SetAfterProcess([this] {
            const std::string now = m_session.CurrentScreen();
            if (m_bQueueOnSwitch && now != m_strSeenScreen) QueueInput();
            m_strSeenScreen = now;
        });
        m_session.Frames(2, false);
    }
    void TearDown() override {
        m_session.SetAfterProcess(nullptr);
        for (IDirectInputDevice8A* d : {m_pKeyboard, m_pMouse})
            if (d) d->Release();
        if (m_pInput) m_pInput->Release();
        if (CVR3GAMEBattleMap* map = CVR3GAMEManager::Get().GetBattleMap()) map->Clear();
        m_session.Stop();
    }

    std::string Log() { return VornaTest::ReadText(m_dir / "Vorna3Log.log"); }
    CVR3GAMEManager& Manager() { return CVR3GAMEManager::Get(); }

    // What a player gives while a screen comes up: the pointer onto the
    // screen's first shown button (the window's middle when it shows none),
    // a click there, Up and Escape pressed and let go, a character typed and
    // a wheel turn.
    void QueueInput() {
        const HWND w = m_session.Window();
        int x = 400, y = 300;
        if (const CDX9KelSGUIBaseControl* b = m_session.FirstShownButton()) {
            const RECT r = b->GetRect();
            x = (r.left + r.right) / 2;
            y = (r.top + r.bottom) / 2;
        }
        VornaTest::QueueAClickKeysTextAndAWheelTurn(w, x, y, {DIK_UP, DIK_ESCAPE});
        ++m_iQueued;
    }
    // A frame of the game, then the test's devices: what they saw pressed.
    void Frame() {
        m_session.Frame(false);
        BYTE keys[256] = {};
        DIMOUSESTATE mouse{};
        ASSERT_EQ(m_pKeyboard->GetDeviceState(sizeof keys, keys), DI_OK);
        ASSERT_EQ(m_pMouse->GetDeviceState(sizeof mouse, &mouse), DI_OK);
        if (keys[DIK_UP] || keys[DIK_ESCAPE]) m_strSeen += "key ";
        if (mouse.rgbButtons[0]) m_strSeen += "button ";
        if (mouse.lZ != 0) m_strSeen += "wheel ";
    }
    // Frames after a screen came up with input queued before its first
    // frame: nothing of it acts.
    void ExpectNothingActs(const std::string& screen, int frames = 6) {
        SCOPED_TRACE(screen);
        for (int i = 0; i < frames; ++i) ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(m_strSeen, "") << "the frames saw the input";
        EXPECT_EQ(m_session.CurrentScreen(), screen);
        EXPECT_FALSE(m_session.QuitRequested());
        m_strSeen.clear();
    }
    // Frames until the game manager's pending transition is carried out,
    // the input queued when its frame switches the screen.
    bool Load() {
        m_bQueueOnSwitch = true;
        m_strSeenScreen = m_session.CurrentScreen();
        const int queued = m_iQueued;
        for (int i = 0; i < 200 && Manager().GetPendingState() != CVR3GAMEManager::STATE_NONE; ++i) Frame();
        m_bQueueOnSwitch = false;
        return Manager().GetPendingState() == CVR3GAMEManager::STATE_NONE && m_iQueued == queued + 1;
    }
    CCIIModuleGameSave* SaveModule(const char* screen) {
        CCIIModuleManager* modules = m_session.Scene()->GetModuleManager();
        for (size_t i = 0; modules && i < modules->GetModuleCount(); ++i)
            if (auto* m = dynamic_cast<CCIIModuleGameSave*>(modules->GetModule(i)))
                if (m->GetScreen() && m->GetScreen()->GetName() == screen) return m;
        return nullptr;
    }
    CDX9KelSGUIControlEditBox* SaveNameBox(const char* screen) {
        CCIIModuleGameSave* m = SaveModule(screen);
        return m ? m->m_pEditBox : nullptr;
    }
    // A player's click in the middle of a control: the pointer comes to
    // rest on it, the button goes down for two frames and comes up; the
    // gates are open again afterwards.
    void ClickAt(const CDX9KelSGUIBaseControl* c) {
        const RECT r = c->GetRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        const HWND w = m_session.Window();
        Platform::InjectMouseMove(w, x, y);
        m_session.Frames(2, false);
        Platform::InjectMouseButton(w, 0, true, x, y);
        m_session.Frames(2, false);
        Platform::InjectMouseButton(w, 0, false, x, y);
        m_session.Frames(2, false);
        m_session.Clock().Advance(1100);
    }
    // The scenario's harbour, shown.
    void IntoTheHarbour() {
        ASSERT_TRUE(Manager().BeginScenarioFromFile("demo_scenario.scnrxml")) << Log();
        ASSERT_TRUE(Load()) << Log();
        ASSERT_EQ(m_session.CurrentScreen(), Manager().GetScenario()->HarbourScreen);
    }
    // The save screen's name box clicked and emptied, then three characters
    // typed and Save clicked, all given before one frame; the question that
    // asks whether to save answered with OK. Whether the save "abc" was
    // written.
    bool SaveAbcTypedWithTheClick(const char* screen) {
        CCIIModuleGameSave* save = SaveModule(screen);
        if (!save || !save->m_pEditBox || !save->m_pButton || !save->m_pButtonOK || !save->m_pDialogCheck) return false;
        if (!m_pScreens->SetScreen(screen)) return false;
        m_session.Frames(3, false);
        m_session.Clock().Advance(1100);
        ClickAt(save->m_pEditBox);
        if (!save->m_pEditBox->IsFocused()) return false;
        save->m_pEditBox->SetText("");
        const RECT r = save->m_pButton->GetRect();
        VornaTest::QueueAbcTypedThenAClick(m_session.Window(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        for (int i = 0; i < 10 && !save->m_pDialogCheck->IsVisible(); ++i) m_session.Frame(false);
        if (!save->m_pDialogCheck->IsVisible()) return false;
        m_session.Clock().Advance(1100);
        ClickAt(save->m_pButtonOK);
        m_session.Frames(3, false);
        const std::string saves = Manager().GetGameIO()->GetFolder(CVR3GAMEIO::FOLDER_USER_SAVES);
        return fs::exists(Platform::NativePath(saves + "abc.v3savebin"));
    }

    VornaTest::GameSession m_session;
    fs::path m_dir;
    CVR3CIIScreenManager* m_pScreens = nullptr;
    LPDIRECTINPUT8 m_pInput = nullptr;
    LPDIRECTINPUTDEVICE8 m_pKeyboard = nullptr;
    LPDIRECTINPUTDEVICE8 m_pMouse = nullptr;
    bool m_bQueueOnSwitch = false;
    std::string m_strSeenScreen;
    int m_iQueued = 0;
    std::string m_strSeen;
};

TEST_F(ScreenSetInput, NothingQueuedBeforeAScreensFirstFrameActsOnIt) {
    // Every screen of the list, set through the screen manager (the main
    // menu, shown at the start, last); the save screens' name boxes stay
    // empty.
    ASSERT_EQ(m_session.CurrentScreen(), "main_menu");
    const size_t count = m_pScreens->GetScreenCount();
    for (size_t n = 1; n <= count; ++n) {
        const CVR3CIIScreen* screen = m_pScreens->GetScreen(n % count);
        ASSERT_NE(screen, nullptr);
        const std::string name = screen->GetName();
        if (CDX9KelSGUIControlEditBox* box = SaveNameBox(name.c_str())) box->SetText("");
        ASSERT_TRUE(m_pScreens->SetScreen(name.c_str()));
        QueueInput();
        ASSERT_NO_FATAL_FAILURE(ExpectNothingActs(name));
        if (CDX9KelSGUIControlEditBox* box = SaveNameBox(name.c_str())) {
            EXPECT_EQ(box->GetText(), "") << name;
        }
    }
    for (const char* save : {"save_game", "save_game_harbour"}) EXPECT_NE(SaveNameBox(save), nullptr) << save;
    ASSERT_TRUE(m_pScreens->SetScreen("main_menu"));
    m_session.Frames(2, false);

    // A scenario: its loading screen, then its harbour.
    ASSERT_TRUE(Manager().BeginScenarioFromFile("demo_scenario.scnrxml")) << Log();
    CVR3GAMEScenario* s = Manager().GetScenario();
    QueueInput();
    ASSERT_TRUE(Load()) << Log();
    ASSERT_NO_FATAL_FAILURE(ExpectNothingActs(s->HarbourScreen));

    // The battle: the harbour's fleet in its first column, the battle's
    // loading screen, then the battle, at speed order 0.
    auto* human = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(
        Manager().GetHarbourMap()->GetDirector(s->HumanPlayerName.c_str()));
    ASSERT_NE(human, nullptr);
    for (CVR3GAMEBattleMapShip* ship : human->m_pPlayer->m_stdvHarbourShips) human->m_stdvColumns[0].push_back(ship);
    ASSERT_TRUE(Manager().ScenarioFromHarbourToBattle()) << Log();
    QueueInput();
    ASSERT_TRUE(Load()) << Log();
    ASSERT_NO_FATAL_FAILURE(ExpectNothingActs(s->BattleScreen));
    CVR3GAMEBattleMapPlayerDirectorHuman* hud = nullptr;
    for (CVR3GAMEBattleMapPlayerDirector* d : Manager().GetBattleMap()->GetDirectors())
        if (auto* h = dynamic_cast<CVR3GAMEBattleMapPlayerDirectorHuman*>(d)) hud = h;
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->m_pMovSpeedCheck, nullptr);
    EXPECT_EQ(hud->m_pMovSpeedCheck->GetSelected(), 4) << "speed order 0 (item 4 of -4..4)";

    // The battle's results.
    ASSERT_TRUE(Manager().ScenarioFromBattleToMissionResults()) << Log();
    QueueInput();
    ASSERT_NO_FATAL_FAILURE(ExpectNothingActs(s->BattleResultsScreen));
}

// The save screens' name box (the harbour's save screen, then the
// battle's): three characters typed and a click on Save, all given before
// one frame (a slow frame), are saved whole after "Are you sure?": the
// characters reach the box a frame before the press takes its focus and
// Save reads the name.
TEST_F(ScreenSetInput, ThreeCharactersTypedAndSaveClickedInOneFrameAreAllSaved) {
    ASSERT_NO_FATAL_FAILURE(IntoTheHarbour());
    EXPECT_TRUE(SaveAbcTypedWithTheClick("save_game_harbour")) << Log();
    const std::string saves = Manager().GetGameIO()->GetFolder(CVR3GAMEIO::FOLDER_USER_SAVES);
    fs::remove(Platform::NativePath(saves + "abc.v3savebin"));
    ASSERT_TRUE(m_pScreens->SetScreen(Manager().GetScenario()->HarbourScreen.c_str()));
    m_session.Frames(2, false);
    CVR3GAMEScenario* s = Manager().GetScenario();
    auto* human = dynamic_cast<CVR3GAMEHarbourMapPlayerDirectorHuman*>(
        Manager().GetHarbourMap()->GetDirector(s->HumanPlayerName.c_str()));
    ASSERT_NE(human, nullptr);
    for (CVR3GAMEBattleMapShip* ship : human->m_pPlayer->m_stdvHarbourShips) human->m_stdvColumns[0].push_back(ship);
    ASSERT_TRUE(Manager().ScenarioFromHarbourToBattle()) << Log();
    ASSERT_TRUE(Load()) << Log();
    m_session.Frames(5, false);
    EXPECT_TRUE(SaveAbcTypedWithTheClick("save_game")) << Log();
}

// The harbour's save screen's name box, through the program's message loop
// and its input: keys queued as a keyboard gives them (each key's press,
// its character, its release) act in the order they were made, however
// many wait for one frame. A Backspace and a character typed while a frame
// is held up leave the character; forty Backspaces and a name typed at
// once leave the name; "abc", Backspace, "e", two Backspaces and "f", made
// 150 ms apart, leave "af".
TEST_F(ScreenSetInput, BackspacesAndCharactersQueuedForOneFrameActInTheOrderTyped) {
    ASSERT_NO_FATAL_FAILURE(IntoTheHarbour());
    CCIIModuleGameSave* save = SaveModule("save_game_harbour");
    ASSERT_TRUE(save && save->m_pEditBox);
    CDX9KelSGUIControlEditBox* box = save->m_pEditBox;
    ASSERT_TRUE(m_pScreens->SetScreen("save_game_harbour"));
    m_session.Frames(3, false);
    m_session.Clock().Advance(1100);
    ClickAt(box);
    ASSERT_TRUE(box->IsFocused());
    const HWND w = m_session.Window();
    for (const VornaTest::BackspacesThenTyped& keys : VornaTest::kBackspacesThenTyped) {
        SCOPED_TRACE(keys.name);
        box->SetText("xyz");
        VornaTest::QueueBackspacesThenTyped(w, keys);
        // More frames than the queue needs.
        m_session.Frames(keys.backspaces + 20, false);
        EXPECT_EQ(box->GetText(), keys.left);
        m_session.Clock().Advance(1100);
    }
    // Keys a player made 150 ms apart, all queued at once as a program held
    // up finds them: every Backspace acts, the second of two in a row too.
    box->SetText("");
    VornaTest::QueueTypingWithBackspacesMadeApart(w);
    // More frames of 20 ms than the keys took to make.
    m_session.Frames(100, false);
    EXPECT_EQ(box->GetText(), VornaTest::kTypingWithBackspacesMadeApartLeaves);
}

} // namespace

// Input queued before a screen's first frame reaches none of its controls,
// in the campaign's own scene on the demo's screens: every screen of the
// screen list set through the screen manager, and the map that the
// scenario's loading step loads and shows. A click on the screen's first
// shown button, Enter, Space and Escape pressed and let go, a character
// typed and a wheel turn are queued after the switch and before the frame
// that shows the new screen (between the frame's processing and its
// present, as while a load holds the frame up). None acts: the screen
// stays, no quit comes, the input object sees no press of the left button,
// no key and no wheel in any frame, and no character is typed.
#include "campaign/map/CDX9KelGameMap.h"
#include "campaign/map/CDX9KelMapScreen.h"
#include "campaign/save/CDX9KelGameSaver.h"
#include "campaign/shell/CDX9KelGameScenario.h"
#include "campaign/shell/CEngine.h"
#include "campaign/shell/CScene.h"
#include "engine2/core/CDX9Kelinput.h"
#include "engine2/ui/UISceneSlots.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"
#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "platform/window/DirectInputCodes.h"
#include "platform/window/Window.h"

#include "common/DemoData.h"
#include "common/PlatformPress.h"
#include "common/Engine2SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace VornaCampaign;

namespace {

class CampaignScreenSetInput : public VornaTest::Engine2SceneFixtureOf<CScene> {
protected:
    CampaignScreenSetInput() : Engine2SceneFixtureOf(800, 600) {}
    static void SetUpTestSuite() {
        VornaTest::LinkDemoData(Platform::ProgramFolder());
        // The program's engine object registers the managers' slots as the
        // program starts; naming it keeps it in this one.
        static_cast<void>(&g_Engine);
    }

    void SetUp() override {
        Platform::SetClock(&m_clock);
        // The start pictures go by on the test's clock.
        Vorna2::SetScreenStartWait([this](DWORD ms) {
            m_clock.Advance(ms);
            return false;
        });
        Engine2SceneFixtureOf::SetUp();
        if (HasFatalFailure()) return;
        Vorna2::g_Input.Reset();
        ASSERT_TRUE(Vorna2::g_Input.InputInit());
        ASSERT_TRUE(Vorna2::g_Input.KeyboardInit(dev.m_hWnd));
        ASSERT_TRUE(Vorna2::g_Input.MouseInit(dev.m_hWnd));
        g_GameSaver.SetDocumentsFolder((folder / "documents").string() + "/");
        // The program's scenario folders, whatever a test before set.
        g_GameScenario.m_strFolder = CDX9KelGameScenario().m_strFolder;
        g_GameScenario.m_strImageFolder.clear();
        g_GameScenario.m_strPendingSave.clear();
        g_GameScenario.m_iLoadingStep = -1;
        ASSERT_TRUE(scene.Init()) << Log();
        m_pScreens = Vorna2::GetScreenManager(&scene);
        ASSERT_NE(m_pScreens, nullptr);
        ASSERT_FALSE(m_pScreens->m_Screens.empty()) << Log();
        Frames(2);
    }
    void TearDown() override {
        Engine2SceneFixtureOf::TearDown();
        Vorna2::g_Input.Reset();
        Vorna2::SetScreenStartWait(nullptr);
        Platform::FlushMessages();
        Platform::SetClock(nullptr);
    }

    // The first button shown on the active screen, null when it shows none.
    Vorna2::CDX9KelGUIButton* FirstShownButton() const {
        const Vorna2::CDX9KelCIIScreen* screen = m_pScreens->GetScreenById(m_pScreens->m_iActiveScreen);
        if (!screen) return nullptr;
        for (int i = 0;; ++i) {
            Vorna2::CDX9KelGUIDialog* d = screen->GetDialog(i);
            if (!d) return nullptr;
            if (!d->m_bVisible) continue;
            for (const auto& c : d->m_Controls)
                if (c->m_iType == Vorna2::GUI_CONTROL_TYPE_BUTTON && c->m_bVisible)
                    return static_cast<Vorna2::CDX9KelGUIButton*>(c.get());
        }
    }
    // What a player gives while a screen comes up: the pointer onto the
    // screen's first shown button (the window's middle when it has none), a
    // click there, Enter, Space and Escape pressed and let go, a character
    // typed and a wheel turn.
    void QueueInput() {
        const HWND w = dev.m_hWnd;
        int x = 400, y = 300;
        if (const Vorna2::CDX9KelGUIButton* b = FirstShownButton()) {
            x = (b->m_Rect.left + b->m_Rect.right) / 2;
            y = (b->m_Rect.top + b->m_Rect.bottom) / 2;
        }
        VornaTest::QueueAClickKeysTextAndAWheelTurn(w, x, y, {DIK_RETURN, DIK_SPACE, DIK_ESCAPE});
        ++m_iQueued;
    }

    // One pass of the program's main loop: the waiting messages go to the
    // input object as the window procedure hands them, the frame's
    // processing, then its picture, presented. When the processing changed
    // the screen, the input is queued before the present. What the frame
    // saw is noted.
    void Frame() {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                m_bQuit = true;
                continue;
            }
            Vorna2::g_Input.OnWindowMessage(msg.message, msg.hwnd, msg.wParam);
        }
        Vorna2::CDX9Kelinput& in = Vorna2::g_Input;
        in.Poll();
        for (const BYTE key : {DIK_RETURN, DIK_SPACE, DIK_ESCAPE})
            if (in.m_KeyboardState[key] & 0x80) m_strSeen += "key ";
        if (in.m_MouseState.rgbButtons[0] & 0x80) m_strSeen += "button ";
        if (in.m_MouseState.lZ != 0 || in.m_fWheel != 0.0f) m_strSeen += "wheel ";
        if (!in.m_strTyped.empty()) m_strSeen += "typed ";
        const int before = m_pScreens->m_iActiveScreen;
        scene.Process();
        if (m_pScreens->m_iActiveScreen != before && m_bQueueOnChange) QueueInput();
        scene.RenderFrame();
        in.m_fWheel = 0.0f;
        m_clock.Advance(20);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames after a screen came up with input queued before its first
    // frame: nothing of it acts.
    void ExpectNothingActs(const std::string& what, int screen) {
        SCOPED_TRACE(what);
        const DWORD presses = Vorna2::g_Input.m_dwLeftPresses;
        Frames(6);
        EXPECT_EQ(m_strSeen, "") << "the frames saw the input";
        EXPECT_EQ(Vorna2::g_Input.m_dwLeftPresses, presses);
        EXPECT_EQ(m_pScreens->m_iActiveScreen, screen);
        EXPECT_FALSE(m_bQuit);
        m_strSeen.clear();
    }

    // Through the scenario's loading step, as a player starts it: the map
    // loaded and shown.
    void IntoTheFirstMap() {
        ASSERT_TRUE(g_GameScenario.LoadScenario("demo_campaign.xml")) << Log();
        Frames(2);
        Vorna2::CDX9KelGUIButton* loading = g_GameScenario.m_pLoadingButton;
        ASSERT_NE(loading, nullptr);
        ClickAt(loading->m_Rect);
        const int map = m_pScreens->FindScreenId("map.xml");
        for (int i = 0; i < 20 && m_pScreens->m_iActiveScreen != map; ++i) Frame();
        ASSERT_EQ(m_pScreens->m_iActiveScreen, map) << Log();
        ASSERT_TRUE(scene.m_pGameMap->IsMapLoaded()) << Log();
        m_clock.Advance(1000);
        Frames(2);
        m_strSeen.clear();
    }
    // A player's click in the middle of the box: the pointer comes to rest
    // there, the button goes down for two frames and comes up; the gates
    // are open again afterwards.
    void ClickAt(const RECT& r) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Platform::InjectMouseMove(dev.m_hWnd, x, y);
        Frames(2);
        Platform::InjectMouseButton(dev.m_hWnd, 0, true, x, y);
        Frames(2);
        Platform::InjectMouseButton(dev.m_hWnd, 0, false, x, y);
        Frames(2);
        m_clock.Advance(1000);
    }

    Platform::ManualClock m_clock{2000000u};
    Vorna2::CDX9KelCIIScreenManager* m_pScreens = nullptr;
    bool m_bQueueOnChange = false;
    bool m_bQuit = false;
    int m_iQueued = 0;
    std::string m_strSeen;
};

TEST_F(CampaignScreenSetInput, NothingQueuedBeforeAScreensFirstFrameActsOnIt) {
    // Every screen of the list, set through the screen manager.
    std::vector<int> ids;
    for (const auto& s : m_pScreens->m_Screens) ids.push_back(s->m_iID);
    ASSERT_GE(ids.size(), 6u);
    for (const int id : ids) {
        ASSERT_TRUE(m_pScreens->SetActiveScreen(id));
        QueueInput();
        ExpectNothingActs(m_pScreens->GetScreenById(id)->m_strName, id);
    }

    // The scenario's first map: the scenario screen with its loading
    // picture (a screen of the list), its loading button pressed once the
    // screen shows, and the map loaded and shown by the scenario's step.
    ASSERT_TRUE(g_GameScenario.LoadScenario("demo_campaign.xml")) << Log();
    const int scenario = m_pScreens->m_iActiveScreen;
    QueueInput();
    ExpectNothingActs("scenario.xml", scenario);
    Vorna2::CDX9KelGUIButton* loading = g_GameScenario.m_pLoadingButton;
    ASSERT_NE(loading, nullptr);
    const int x = (loading->m_Rect.left + loading->m_Rect.right) / 2;
    const int y = (loading->m_Rect.top + loading->m_Rect.bottom) / 2;
    Platform::InjectMouseMove(dev.m_hWnd, x, y);
    Frames(2);
    Platform::InjectMouseButton(dev.m_hWnd, 0, true, x, y);
    m_bQueueOnChange = true;
    const int queued = m_iQueued;
    const int map = m_pScreens->FindScreenId("map.xml");
    Frame();
    Platform::InjectMouseButton(dev.m_hWnd, 0, false, x, y);
    for (int i = 0; i < 20 && m_pScreens->m_iActiveScreen != map; ++i) Frame();
    m_bQueueOnChange = false;
    ASSERT_EQ(m_pScreens->m_iActiveScreen, map) << Log();
    ASSERT_TRUE(scene.m_pGameMap->IsMapLoaded()) << Log();
    EXPECT_EQ(m_iQueued, queued + 1) << "input queued before the map's first frame";
    m_strSeen.clear();
    ExpectNothingActs("the map", map);
}

// The map's save dialog: three characters typed and a click on Save, all
// given before one frame (a slow frame), are saved whole: the characters
// reach the name box a frame before the press takes its focus and Save
// reads the name.
TEST_F(CampaignScreenSetInput, ThreeCharactersTypedAndSaveClickedInOneFrameAreAllSaved) {
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstMap());
    CDX9KelMapScreen& s = scene.m_pGameMap->m_MapScreen;
    ASSERT_NE(s.m_SaveMenu.m_pDialog, nullptr);
    ASSERT_TRUE(s.m_pSaveName != nullptr && s.m_pSaveButton != nullptr);
    s.ShowOnTop(s.m_SaveMenu);
    Frames(2);
    ClickAt(s.m_pSaveName->m_Rect);
    ASSERT_TRUE(s.m_pSaveName->m_bFocused);
    const RECT& save = s.m_pSaveButton->m_Rect;
    VornaTest::QueueAbcTypedThenAClick(dev.m_hWnd, (save.left + save.right) / 2, (save.top + save.bottom) / 2);
    for (int i = 0; i < 6 && s.IsVisible(s.m_SaveMenu); ++i) Frame();
    EXPECT_FALSE(s.IsVisible(s.m_SaveMenu)) << Log();
    EXPECT_TRUE(std::filesystem::exists(Platform::NativePath(g_GameSaver.SavePath("abc", false)))) << Log();
}

// The map's save dialog's name box, through the program's message loop and
// its input object: keys queued as a keyboard gives them (each key's press,
// its character, its release) act in the order they were made, however
// many wait for one frame. A Backspace and a character typed while a frame
// is held up leave the character; forty Backspaces and a name typed at
// once leave the name; "abc", Backspace, "e", two Backspaces and "f", made
// 150 ms apart, leave "af".
TEST_F(CampaignScreenSetInput, BackspacesAndCharactersQueuedForOneFrameActInTheOrderTyped) {
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstMap());
    CDX9KelMapScreen& s = scene.m_pGameMap->m_MapScreen;
    ASSERT_TRUE(s.m_SaveMenu.m_pDialog != nullptr && s.m_pSaveName != nullptr);
    s.ShowOnTop(s.m_SaveMenu);
    Frames(2);
    ClickAt(s.m_pSaveName->m_Rect);
    ASSERT_TRUE(s.m_pSaveName->m_bFocused);
    for (const VornaTest::BackspacesThenTyped& keys : VornaTest::kBackspacesThenTyped) {
        SCOPED_TRACE(keys.name);
        ASSERT_TRUE(s.m_pSaveName->SetText("xyz|"));
        VornaTest::QueueBackspacesThenTyped(dev.m_hWnd, keys);
        // More frames than the queue needs.
        Frames(keys.backspaces + 20);
        EXPECT_EQ(s.m_pSaveName->m_pTextPart->m_strText, std::string(keys.left) + "|");
        m_clock.Advance(1000);
    }
    // Keys a player made 150 ms apart, all queued at once as a program held
    // up finds them: every Backspace acts, the second of two in a row too.
    ASSERT_TRUE(s.m_pSaveName->SetText("|"));
    VornaTest::QueueTypingWithBackspacesMadeApart(dev.m_hWnd);
    // More frames of 20 ms than the keys took to make.
    Frames(100);
    EXPECT_EQ(s.m_pSaveName->m_pTextPart->m_strText, std::string(VornaTest::kTypingWithBackspacesMadeApartLeaves) + "|");
}

} // namespace

/*
 * Tests the global g_Input against a real window. Set-up is checked step by step for the
 * interface, the keyboard and the mouse, with any step forced to fail. Update reads the keyboard
 * and mouse state once per frame. Window messages feed the pointer, wheel, buttons, capture and
 * typed characters. Other tests cover focus loss, failing reads, and the three key-repeat gates,
 * which run on a manual clock. Each test rebuilds g_Input in place, clears forced failures and
 * makes a 320 x 200 window. A frame always pumps messages first and then calls Update, as the main
 * loop does, and several checks depend on that order: a mouse set up without being acquired is
 * acquired in one frame and read in the next.
 */
#include "engine3/core/CDX9KelApp.h"
#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "platform/os/Clock.h"
#include "TestFolder.h"

#include <functional>
#include <new>
#include <string>
#include <vector>

using Vorna3D::CDX9KelApp;
using Vorna3D::CDX9KelInput;
using Vorna3D::g_Input;
using Vorna3D::g_Log;

namespace {

// Replaces the log's time text, so searches in the log match exact lines.
std::string FixedTime() { return "T"; }

// Takes and dispatches every waiting message, as the main loop does.
void PumpMessages() {
    MSG msg{};
    // TranslateMessage runs before dispatch so that key-down messages can yield character
    // messages, as they do in the main loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        logPath = (VornaTest::FreshFolder() / "Vorna3Log.log").string();
        g_Log.Reset();
        g_Log.SetTimeTextSource(&FixedTime);
        g_Log.Open(logPath.c_str());
        // The window is made after g_Input is rebuilt and before any device, because KeyboardInit
        // and MouseInit take its handle; the input state is reset last, after the window's
        // creation messages have been flushed.
        ResetInput();
        Platform::ClearDirectInputFailures();
        ASSERT_EQ(app.CreateWnd(320, 200, false, nullptr, true), S_OK);
        hwnd = app.m_hWnd;
        Platform::FlushMessages();
        Platform::ResetInputState();
    }
    void TearDown() override {
        Platform::ClearDirectInputFailures();
        ResetInput();
        Platform::FlushMessages();
        g_Log.Reset();
    }
    // Runs the destructor and then placement-new on the same global, so each test starts from a
    // freshly built object at the same address that the window procedure and the tests use.
    static void ResetInput() {
        g_Input.~CDX9KelInput();
        new (&g_Input) CDX9KelInput;
    }
    // The order is required: the keyboard and the mouse are made from the interface that InputInit
    // creates, and without it both inits return false.
    void InitAll() {
        ASSERT_EQ(g_Input.InputInit(), S_OK);
        ASSERT_TRUE(g_Input.KeyboardInit(hwnd));
        ASSERT_TRUE(g_Input.MouseInit(hwnd));
    }
    // One pass of the main loop: messages, then the frame's device reads.
    void Frame() {
        PumpMessages();
        g_Input.Update();
    }
    std::string Log() const { return VornaTest::ReadText(logPath); }

    std::string logPath;
    CDX9KelApp app;
    HWND hwnd = nullptr;
};

TEST_F(InputTest, SetUpLogsEachDeviceAndSucceeds) {
    InitAll();
    const std::string log = Log();
    EXPECT_NE(log.find("CDX9KelInput::InputInit(): OK\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CDX9KelInput::KeyboardInit(): OK\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CDX9KelInput::MouseInit(): OK\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// Each case forces one step of one device to fail and runs the inits in order until one of them
// fails. failingInit is how many OK lines must come first: a failing mouse SetDataFormat (2)
// leaves the InputInit and KeyboardInit OK lines but no MouseInit line. Whatever step fails, all
// three interface pointers must end null, so a failure in a later init also releases what the
// earlier inits made.
TEST_F(InputTest, SetUpFailuresAreLoggedAndReleaseEverything) {
    using Platform::DIDeviceKind;
    using Platform::DIStep;
    struct Case {
        DIStep step;
        DIDeviceKind kind;
        const char* message;
        int failingInit; // 0 InputInit, 1 KeyboardInit, 2 MouseInit
    };
    const Case cases[] = {
        {DIStep::Create, DIDeviceKind::Any, " DirectInput8Create : E_FAIL\n", 0},
        {DIStep::CreateDevice, DIDeviceKind::Keyboard, "m_pInput->CreateDevice : E_FAIL\n", 1},
        {DIStep::SetDataFormat, DIDeviceKind::Keyboard, "m_pKeyboard->SetDataFormat : E_FAIL\n", 1},
        {DIStep::SetCooperativeLevel, DIDeviceKind::Keyboard, "m_pKeyboard->SetCooperativeLevel : E_FAIL\n", 1},
        {DIStep::CreateDevice, DIDeviceKind::Mouse, " Error : m_pInput->CreateDevice : E_FAIL\n", 2},
        {DIStep::SetDataFormat, DIDeviceKind::Mouse, " Error : m_pMouse->SetDataFormat : E_FAIL\n", 2},
        {DIStep::SetCooperativeLevel, DIDeviceKind::Mouse, " Error : m_pMouse->SetCooperativeLevel : E_FAIL\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        g_Log.Open(logPath.c_str());
        // Each case starts from a rebuilt g_Input with only its own forced failure in place.
        ResetInput();
        Platform::ClearDirectInputFailures();
        Platform::FailDirectInputStep(c.step, c.kind, E_FAIL);
        bool ok = SUCCEEDED(g_Input.InputInit());
        if (ok) ok = g_Input.KeyboardInit(hwnd);
        if (ok) ok = g_Input.MouseInit(hwnd);
        EXPECT_FALSE(ok);
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("| ERROR   | ") + c.message), std::string::npos) << log;
        const char* okLines[] = {"InputInit(): OK", "KeyboardInit(): OK", "MouseInit(): OK"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(log.find(okLines[i]) != std::string::npos, i < c.failingInit) << okLines[i] << "\n" << log;
        EXPECT_EQ(g_Input.m_pInput, nullptr);
        EXPECT_EQ(g_Input.m_pKeyboard, nullptr);
        EXPECT_EQ(g_Input.m_pMouse, nullptr);
    }
}

TEST_F(InputTest, DevicesNeedTheInterfaceAndAMouseWithoutBufferStillStarts) {
    // Without InputInit both device inits return false and log nothing, not even an error.
    EXPECT_FALSE(g_Input.KeyboardInit(hwnd));
    EXPECT_FALSE(g_Input.MouseInit(hwnd));
    EXPECT_EQ(Log().find("KeyboardInit"), std::string::npos) << "fails silently";

    // A failing SetProperty on the mouse still leaves a mouse, but no OK line is logged and the
    // device starts unacquired.
    Platform::FailDirectInputStep(Platform::DIStep::SetProperty, Platform::DIDeviceKind::Mouse, E_FAIL);
    ASSERT_EQ(g_Input.InputInit(), S_OK);
    ASSERT_TRUE(g_Input.KeyboardInit(hwnd));
    EXPECT_TRUE(g_Input.MouseInit(hwnd));
    EXPECT_EQ(Log().find("MouseInit(): OK"), std::string::npos);
    ASSERT_NE(g_Input.m_pMouse, nullptr);
    // Not acquired: the first frame acquires it, the second reads it.
    Platform::InjectMouseButton(hwnd, 0, true, 10, 10);
    Frame();
    EXPECT_EQ(g_Input.m_MouseState.rgbButtons[0], 0);
    Frame();
    EXPECT_EQ(g_Input.m_MouseState.rgbButtons[0], 0x80);
}

TEST_F(InputTest, KeyboardStateFollowsInjectedKeys) {
    InitAll();
    Platform::InjectKey(hwnd, DIK_F5, true);
    Platform::InjectKey(hwnd, DIK_ESCAPE, true);
    Frame();
    // 0x80 is the high bit that DirectInput sets for a key that is down; keys that are up read 0.
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F5], 0x80);
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_ESCAPE], 0x80);
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F6], 0);
    Platform::InjectKey(hwnd, DIK_ESCAPE, false);
    Frame();
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F5], 0x80);
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_ESCAPE], 0);
}

// Each wheel notch counts 120, so 2 notches give 240 and -1 gives -120. The test never calls
// Update here, so m_fWheel is cleared by hand between injections.
TEST_F(InputTest, WheelThenMoveInOneFrameLeavesTheWheelAtZero) {
    InitAll();
    Platform::InjectWheel(hwnd, 2);
    PumpMessages();
    EXPECT_EQ(g_Input.m_fWheel, 240.0f);
    g_Input.m_fWheel = 0.0f;
    Platform::InjectWheel(hwnd, -1);
    PumpMessages();
    EXPECT_EQ(g_Input.m_fWheel, -120.0f);
    g_Input.m_fWheel = 0.0f;
    Platform::InjectWheel(hwnd, 1);
    // A move handled after the wheel in the same pump sets the wheel back to 0 while it still
    // updates the cursor.
    Platform::InjectMouseMove(hwnd, 40, 50);
    PumpMessages();
    EXPECT_EQ(g_Input.m_fWheel, 0.0f);
    EXPECT_EQ(g_Input.m_iCursorX, 40);
    EXPECT_EQ(g_Input.m_iCursorY, 50);
}

// The press is at (50, 60), followed by moves to (70, 65) and (80, 55). One frame later the deltas
// are taken from the press: (80 - 50, 55 - 60) = (30, -5). DirectInput's relative lX since the
// last read is also 30.
TEST_F(InputTest, LeftDragGivesTheMotionSinceThePressAndReleaseClearsIt) {
    InitAll();
    Platform::InjectMouseMove(hwnd, 50, 60);
    Frame();
    Platform::InjectMouseButton(hwnd, 0, true, 50, 60);
    Platform::InjectMouseMove(hwnd, 70, 65);
    Platform::InjectMouseMove(hwnd, 80, 55);
    Frame();
    // The frame of the press sees the pointer where the press was made; the
    // motion after it comes with the next frame.
    EXPECT_TRUE(g_Input.m_bLeftDown);
    EXPECT_EQ(g_Input.m_iCursorX, 50);
    EXPECT_EQ(g_Input.m_fLeftDeltaX, 0.0f);
    Frame();
    EXPECT_EQ(g_Input.m_iLeftOriginX, 50);
    EXPECT_EQ(g_Input.m_iLeftOriginY, 60);
    EXPECT_EQ(g_Input.m_fLeftDeltaX, 30.0f);
    EXPECT_EQ(g_Input.m_fLeftDeltaY, -5.0f);
    EXPECT_EQ(g_Input.m_fRightDeltaX, 0.0f) << "the right button is up";
    EXPECT_EQ(g_Input.m_MouseState.lX, 30);
    EXPECT_EQ(g_Input.m_MouseState.rgbButtons[0], 0x80);
    // The left press takes mouse capture for the window.
    EXPECT_EQ(GetCapture(), hwnd);
    // The release clears the origin and both deltas to zero and gives up capture.
    Platform::InjectMouseButton(hwnd, 0, false, 80, 55);
    Frame();
    EXPECT_FALSE(g_Input.m_bLeftDown);
    EXPECT_EQ(g_Input.m_iLeftOriginX, 0);
    EXPECT_EQ(g_Input.m_iLeftOriginY, 0);
    EXPECT_EQ(g_Input.m_fLeftDeltaX, 0.0f);
    EXPECT_EQ(g_Input.m_fLeftDeltaY, 0.0f);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, CaptureIsReleasedOnLeftAndRightUpButNotMiddle) {
    InitAll();
    struct Case {
        int button;
        bool releases;
    };
    // The middle button takes capture when pressed but keeps it when released, so ReleaseCapture
    // runs before each case to start from no capture.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.button);
        ReleaseCapture();
        Platform::InjectMouseButton(hwnd, c.button, true, 5, 5);
        PumpMessages();
        EXPECT_EQ(GetCapture(), hwnd);
        EXPECT_EQ(c.button == 0 ? g_Input.m_bLeftDown : c.button == 1 ? g_Input.m_bRightDown : g_Input.m_bMiddleDown,
                  true);
        Platform::InjectMouseButton(hwnd, c.button, false, 5, 5);
        PumpMessages();
        EXPECT_EQ(GetCapture(), c.releases ? nullptr : hwnd);
        EXPECT_FALSE(g_Input.m_bLeftDown || g_Input.m_bRightDown || g_Input.m_bMiddleDown);
    }
    // A middle double-click is ignored: no press, no capture.
    ReleaseCapture();
    // Sent directly, so it is handled before the call returns and can be checked at once.
    SendMessageA(hwnd, WM_MBUTTONDBLCLK, MK_MBUTTON, 0);
    EXPECT_FALSE(g_Input.m_bMiddleDown);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, OnlyCharacterMessagesSetTheCharacter) {
    InitAll();
    // "Ж" then "x": code page 1251 bytes, one message each.
    Platform::InjectText(hwnd, "\xD0\x96x");
    std::vector<BYTE> typed;
    MSG msg{};
    // m_cChar is sampled after each dispatched message, with no TranslateMessage; exactly two
    // messages set a character, one for each byte.
    for (int frame = 0; frame < 3; ++frame)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            typed.push_back(g_Input.m_cChar);
        }
    EXPECT_EQ(typed, (std::vector<BYTE>{0xC6, 'x'}));
    // Mouse messages carry button flags in the low byte; they are no
    // characters (0x20 would type a blank).
    SendMessageA(hwnd, WM_MOUSEMOVE, 0x20 | MK_LBUTTON, 0);
    EXPECT_EQ(g_Input.m_cChar, 0);
    // A character followed by any other message reads 0 afterwards. Here the other message is a
    // wheel whose low byte is 0x41, and the wheel still adds its 120.
    SendMessageA(hwnd, WM_CHAR, 'q', 0);
    SendMessageA(hwnd, WM_MOUSEWHEEL, (static_cast<WPARAM>(120) << 16) | 0x41, 0);
    EXPECT_EQ(g_Input.m_cChar, 0);
    EXPECT_EQ(g_Input.m_fWheel, 120.0f);
    SendMessageA(hwnd, WM_CHAR, 'q', 0);
    SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(g_Input.m_cChar, 0) << "any later message clears it";
    // Every character stays queued, in order, until taken once.
    EXPECT_EQ(g_Input.TakeTyped(), "\xC6xqq");
    EXPECT_EQ(g_Input.TakeTyped(), "");
    // The queue keeps at most kTypedLimit characters, so of the 100 sent, TakeTyped returns
    // exactly that many.
    for (int i = 0; i < 100; ++i) SendMessageA(hwnd, WM_CHAR, 'z', 0);
    EXPECT_EQ(g_Input.TakeTyped(), std::string(g_Input.kTypedLimit, 'z'));
    // m_rcClient matches the 320 x 200 client area of the window made in SetUp.
    RECT rc = g_Input.m_rcClient;
    EXPECT_EQ(rc.right, 320);
    EXPECT_EQ(rc.bottom, 200);
}

// With the interface and the keyboard set up but no mouse device, the procedure ignores characters
// and button presses alike: no character, no press and no capture.
TEST_F(InputTest, WithoutAMouseDeviceMessagesAreIgnored) {
    ASSERT_EQ(g_Input.InputInit(), S_OK);
    ASSERT_TRUE(g_Input.KeyboardInit(hwnd));
    SendMessageA(hwnd, WM_CHAR, 'q', 0);
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(g_Input.m_cChar, 0);
    EXPECT_FALSE(g_Input.m_bLeftDown);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, LosingFocusReleasesKeysAndButtons) {
    InitAll();
    Platform::InjectKey(hwnd, DIK_NUMPAD6, true);
    Platform::InjectMouseButton(hwnd, 1, true, 5, 5);
    Platform::InjectMouseButton(hwnd, 0, true, 5, 5);
    Frame();
    ASSERT_EQ(g_Input.m_KeyboardState[DIK_NUMPAD6], 0x80);
    ASSERT_EQ(g_Input.m_MouseState.rgbButtons[1], 0x80);
    ASSERT_TRUE(g_Input.m_bLeftDown && g_Input.m_bRightDown);
    // The buttons' releases go to the window that took the focus.
    Platform::InjectFocus(hwnd, false);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(g_Input.m_KeyboardState[DIK_NUMPAD6], 0) << "frame " << i;
        EXPECT_EQ(g_Input.m_MouseState.rgbButtons[1], 0) << "frame " << i;
        EXPECT_FALSE(g_Input.m_bLeftDown || g_Input.m_bRightDown) << "frame " << i;
    }
    // The last Update's acquire attempt fails with DIERR_OTHERAPPHASPRIO while another window has
    // the focus.
    EXPECT_EQ(g_Input.m_hr, DIERR_OTHERAPPHASPRIO) << "re-acquiring fails in the background";
    Platform::InjectFocus(hwnd, true);
    Platform::InjectKey(hwnd, DIK_F4, true);
    // Once the focus is back, the first frame acquires again and the second reads; NUMPAD6, held
    // before the focus was lost, stays up.
    Frame(); // acquires again
    Frame();
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F4], 0x80);
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_NUMPAD6], 0);
}

TEST_F(InputTest, TransientReadFailureKeepsTheLastValuesAndSkipsTheMouse) {
    InitAll();
    Platform::InjectKey(hwnd, DIK_F5, true);
    Platform::InjectMouseMove(hwnd, 10, 10);
    Frame();
    Platform::InjectMouseMove(hwnd, 30, 10);
    Frame();
    ASSERT_EQ(g_Input.m_MouseState.lX, 20);
    // The last argument is how many times the step fails; here the keyboard read fails for one
    // frame only.
    Platform::FailDirectInputStep(Platform::DIStep::GetDeviceState, Platform::DIDeviceKind::Keyboard, E_FAIL, 1);
    Platform::InjectKey(hwnd, DIK_F5, false);
    Platform::InjectMouseMove(hwnd, 35, 10);
    Frame();
    // In that frame the keyboard keeps its last state, and the mouse is not read at all.
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F5], 0x80);
    EXPECT_EQ(g_Input.m_MouseState.lX, 20) << "the mouse is not read this frame";
    Frame();
    EXPECT_EQ(g_Input.m_KeyboardState[DIK_F5], 0);
    // The next frame reads both devices: the key is up, and lX carries the move from 30 to 35,
    // which is 5.
    EXPECT_EQ(g_Input.m_MouseState.lX, 5);
}

TEST_F(InputTest, ALostDeviceIsAcquiredOncePerFrame) {
    InitAll();
    using Platform::DIDeviceKind;
    using Platform::DIStep;
    // GetDeviceState fails once with DIERR_INPUTLOST and Acquire fails twice; Update is expected
    // to attempt Acquire only once.
    Platform::FailDirectInputStep(DIStep::GetDeviceState, DIDeviceKind::Keyboard, DIERR_INPUTLOST, 1);
    Platform::FailDirectInputStep(DIStep::Acquire, DIDeviceKind::Keyboard, DIERR_INPUTLOST, 2);
    g_Input.Update();
    EXPECT_EQ(g_Input.m_hr, DIERR_INPUTLOST);
    // One of the two failing attempts is still left: Update made only one.
    EXPECT_EQ(g_Input.m_pKeyboard->Acquire(), DIERR_INPUTLOST);
    EXPECT_NE(g_Input.m_pKeyboard->Acquire(), DIERR_INPUTLOST);
}

TEST_F(InputTest, RepeatGatesPaceTheirOwnKeys) {
    // The manual clock starts far from zero, so stamps of zero that were never set are long past.
    Platform::ManualClock clock(5000000u);
    Platform::SetClock(&clock);
    InitAll();
    struct Case {
        const char* name;
        std::function<bool(DWORD)> gate;
        BYTE key, other; // one of the gate's keys, and a key it does not watch
    };
    const std::vector<Case> cases = {
        {"gate 1", [](DWORD ms) { return g_Input.CheckRepeatDelay1(ms, DIK_F5); }, DIK_F5, DIK_F6},
        {"gate 2, up", [](DWORD ms) { return g_Input.CheckRepeatDelay2(ms); }, DIK_UP, DIK_LEFT},
        {"gate 2, down", [](DWORD ms) { return g_Input.CheckRepeatDelay2(ms); }, DIK_DOWN, DIK_RIGHT},
        {"gate 3, left", [](DWORD ms) { return g_Input.CheckRepeatDelay3(ms); }, DIK_LEFT, DIK_UP},
        {"gate 3, right", [](DWORD ms) { return g_Input.CheckRepeatDelay3(ms); }, DIK_RIGHT, DIK_DOWN},
    };
    for (const Case& c : cases) {
        // The clock jumps a full second, so the previous case's stamp cannot hold this gate shut.
        clock.Advance(1000);
        // Held half a second at 10 ms a frame: through at once, then once
        // each time more than 100 ms have passed (the frame that finds them
        // passed frees the gate, the next goes through).
        Platform::InjectKey(hwnd, c.key, true);
        std::vector<DWORD> opened;
        for (DWORD t = 0; t <= 500; t += 10) {
            Frame();
            if (c.gate(100)) opened.push_back(t);
            clock.Advance(10);
        }
        // The first frame, at 0, goes through. At 110 more than 100 ms have passed, and at 120 the
        // gate goes through again and takes a new stamp. The next frees come at 230 and 240, so
        // the gate opens every 120 ms.
        EXPECT_EQ(opened, (std::vector<DWORD>{0, 120, 240, 360, 480})) << c.name;
        // Another key goes down and up while the gate's key stays held: no
        // new press for this gate, which keeps its pace.
        Platform::InjectKey(hwnd, c.other, true);
        Frame();
        // Pressing a key the gate does not watch gives no new press for this gate, which keeps its
        // pace.
        EXPECT_FALSE(c.gate(100)) << c.name;
        Platform::InjectKey(hwnd, c.other, false);
        Platform::InjectKey(hwnd, c.key, false);
        Frame();
        // Asked again with the key let go (a consumer a frame behind): no.
        clock.Advance(500);
        // With the gate's key let go, asking twice after 500 ms still gives false, so a consumer a
        // frame behind gets nothing.
        EXPECT_FALSE(c.gate(100)) << c.name;
        EXPECT_FALSE(c.gate(100)) << c.name;
    }
    // The gates keep separate stamps: keys of each going down together go
    // through each of them once.
    clock.Advance(1000);
    // Keys of all three gates go down in one frame; each gate keeps its own stamp, so each lets
    // its key through once.
    Platform::InjectKey(hwnd, DIK_UP, true);
    Platform::InjectKey(hwnd, DIK_LEFT, true);
    Platform::InjectKey(hwnd, DIK_F5, true);
    Frame();
    EXPECT_TRUE(g_Input.CheckRepeatDelay2(100));
    EXPECT_TRUE(g_Input.CheckRepeatDelay3(100));
    EXPECT_TRUE(g_Input.CheckRepeatDelay1(100, DIK_F5));
    // A second ask of gate 2 in the same frame is refused, and the stamp it holds is the current
    // clock time.
    EXPECT_FALSE(g_Input.CheckRepeatDelay2(100));
    EXPECT_EQ(g_Input.m_dwRepeatTime2, clock.Milliseconds());
    // Unhooks the manual clock that this test set.
    Platform::SetClock(nullptr);
}

} // namespace

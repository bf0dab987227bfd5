#include "common/PlatformPress.h"
#include "platform/os/Clock.h"
#include "platform/window/DirectInput.h"
#include "platform/window/FrameInput.h"
#include "platform/window/RepeatGate.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<MSG> g_seen;

LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hWnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    g_seen.push_back(m);
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Runs the message loop until nothing waits; returns whether WM_QUIT came.
bool Pump(int* quitCode = nullptr) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (quitCode) *quitCode = static_cast<int>(msg.wParam);
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return false;
}

std::vector<UINT> Messages(UINT only = 0) {
    std::vector<UINT> r;
    for (const auto& m : g_seen)
        if (!only || m.message == only) r.push_back(m.message);
    return r;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Platform::EnsureVideo());
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "TestClass";
        wc.hInstance = GetModuleHandleA(nullptr);
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd = CreateWindowExA(0, "TestClass", "test", WS_OVERLAPPED, 10, 20, 320, 200, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ASSERT_NE(hwnd, nullptr);
        Platform::FlushMessages();
        Platform::ResetInputState();
        Platform::ClearDirectInputFailures();
        g_seen.clear();
    }
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        EXPECT_TRUE(UnregisterClassA("TestClass", nullptr));
        Platform::FlushMessages();
        Platform::ClearDirectInputFailures();
        g_seen.clear();
    }
    HWND hwnd = nullptr;
};

TEST(KeyMapTest, ScancodesGiveTheirDirectInputCodes) {
    struct Case {
        SDL_Scancode scancode;
        BYTE dik;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},       {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},     {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},         {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F2, 0x3C},        {SDL_SCANCODE_F3, 0x3D},        {SDL_SCANCODE_F4, 0x3E},
        {SDL_SCANCODE_F5, 0x3F},        {SDL_SCANCODE_F6, 0x40},        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_KP_7, 0x47},      {SDL_SCANCODE_KP_8, 0x48},      {SDL_SCANCODE_KP_9, 0x49},
        {SDL_SCANCODE_KP_MINUS, 0x4A},  {SDL_SCANCODE_KP_4, 0x4B},      {SDL_SCANCODE_KP_5, 0x4C},
        {SDL_SCANCODE_KP_6, 0x4D},      {SDL_SCANCODE_KP_PLUS, 0x4E},   {SDL_SCANCODE_KP_1, 0x4F},
        {SDL_SCANCODE_KP_2, 0x50},      {SDL_SCANCODE_KP_3, 0x51},      {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_F11, 0x57},       {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_ENTER, 0x9C},  {SDL_SCANCODE_RCTRL, 0x9D},     {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8},      {SDL_SCANCODE_HOME, 0xC7},      {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_PAGEUP, 0xC9},    {SDL_SCANCODE_LEFT, 0xCB},      {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_END, 0xCF},       {SDL_SCANCODE_DOWN, 0xD0},      {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_INSERT, 0xD2},    {SDL_SCANCODE_DELETE, 0xD3},    {SDL_SCANCODE_LGUI, 0xDB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::DikFromScancode(c.scancode), c.dik) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(Platform::ScancodeFromDik(c.dik), c.scancode) << SDL_GetScancodeName(c.scancode);
    }
    EXPECT_EQ(Platform::DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(Platform::DikFromScancode(-5), 0);
    EXPECT_EQ(Platform::DikFromScancode(SDL_NUM_SCANCODES), 0);
    // Every code the table makes comes back from its scancode.
    for (int dik = 1; dik < 256; ++dik) {
        int sc = Platform::ScancodeFromDik(static_cast<BYTE>(dik));
        if (sc) {
            EXPECT_EQ(Platform::DikFromScancode(sc), dik) << dik;
        }
    }
}

TEST_F(WindowTest, WindowIsForOpenGlWithClientSizeAndHiddenUntilShown) {
    SDL_Window* sdl = Platform::GetSdlWindow(hwnd);
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(Platform::GetWindowFromSdl(sdl), hwnd);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    RECT rc{};
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 320);
    EXPECT_EQ(rc.bottom, 200);
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));

    HWND popup = CreateWindowExA(0, "testclass", "p", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(Platform::GetSdlWindow(popup)) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(UnregisterClassA("TestClass", nullptr)) << "a window still uses the class";
    EXPECT_TRUE(DestroyWindow(popup));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(Platform::GetSdlWindow(popup), nullptr);
    EXPECT_FALSE(DestroyWindow(popup));
}

TEST_F(WindowTest, ClassAndWindowCreationRefuseBadRequests) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "TESTCLASS";
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "names compare without case";
    wc.lpfnWndProc = nullptr;
    wc.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "no procedure";
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "TestClass", "x", 0, 0, 0, -1, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(UnregisterClassA("Other", nullptr));
}

TEST_F(WindowTest, DesktopAndPhysicalScreenSize) {
    int w = 0, h = 0;
    ASSERT_TRUE(Platform::GetDesktopSize(&w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
    EXPECT_EQ(GetSystemMetrics(42), 0);

    HDC dc = GetWindowDC(hwnd);
    ASSERT_NE(dc, nullptr);
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    ASSERT_GT(dpiX, 0);
    ASSERT_GT(dpiY, 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), w);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), h);
    // Headless drivers know no DPI: 96 is assumed, so 1024 pixels are 271 mm.
    float realDpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &realDpi, nullptr) != 0) {
        EXPECT_EQ(dpiX, 96);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), static_cast<int>(std::lround(w * 25.4 / 96.0)));
    }
    EXPECT_NEAR(GetDeviceCaps(dc, HORZSIZE), w * 25.4 / dpiX, 1.0);
    EXPECT_NEAR(GetDeviceCaps(dc, VERTSIZE), h * 25.4 / dpiY, 1.0);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

TEST_F(WindowTest, MouseEventsBecomeMessagesWithClientCoordinates) {
    Platform::InjectMouseMove(hwnd, 30, 40);
    Platform::InjectMouseButton(hwnd, 0, true, 31, 41);
    Platform::InjectMouseButton(hwnd, 0, false, 31, 41);
    Platform::InjectMouseButton(hwnd, 1, true, 5, 6);
    Platform::InjectMouseButton(hwnd, 1, false, 5, 6);
    Platform::InjectMouseButton(hwnd, 2, true, 5, 6);
    Platform::InjectMouseButton(hwnd, 2, false, 5, 6);
    Platform::InjectWheel(hwnd, -2);
    // Each quick click is taken over two frames (down, then up).
    for (int frame = 0; frame < 8; ++frame) EXPECT_FALSE(Pump());
    const std::vector<UINT> expected = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                        WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL};
    ASSERT_EQ(Messages(), expected);
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].lParam), 40);
    EXPECT_EQ(g_seen[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(g_seen[2].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(g_seen[7].wParam), -240);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(g_seen[0].wParam), 0) << "a move carries no wheel delta";

    // The cursor is where the last processed event put it.
    POINT pt{};
    ASSERT_TRUE(GetCursorPos(&pt));
    ASSERT_TRUE(ScreenToClient(hwnd, &pt));
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 6);
}

TEST_F(WindowTest, SecondClickIsAPlainPress) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(Platform::GetSdlWindow(hwnd));
    e.button.button = SDL_BUTTON_MIDDLE;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 2;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_MBUTTONDOWN});
}

TEST_F(WindowTest, TypedTextBecomesCodePage1251Characters) {
    // "A", Cyrillic "я", the euro sign, a character cp1251 lacks, "ё".
    Platform::InjectText(hwnd, "A\xD1\x8F\xE2\x82\xAC\xF0\x9F\x98\x80\xD1\x91");
    Pump();
    std::vector<BYTE> chars;
    for (const auto& m : g_seen)
        if (m.message == WM_CHAR) chars.push_back(static_cast<BYTE>(m.wParam));
    EXPECT_EQ(chars, (std::vector<BYTE>{'A', 0xFF, 0x88, 0xB8}));
}

TEST_F(WindowTest, CloseRequestSendsDestroyOnceAndQuitEndsTheLoop) {
    PostMessageA(hwnd, WM_NULL, 1, 2);
    Platform::InjectClose(hwnd);
    Platform::InjectQuit();
    int code = -1;
    EXPECT_TRUE(Pump(&code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NULL, WM_DESTROY}));
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is taken once";
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(Messages(WM_DESTROY).empty()) << "the window already had its WM_DESTROY";
}

TEST_F(WindowTest, DestroyWindowSendsDestroyAndQuitComesAfterPostedMessages) {
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_DESTROY});
    PostMessageA(nullptr, WM_NULL, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_NULL);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_NULL);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(WindowTest, FocusEventsBecomeMessages) {
    EXPECT_TRUE(Platform::HasFocus(hwnd)) << "counts as focused until told otherwise";
    Platform::InjectFocus(hwnd, false);
    Pump();
    EXPECT_FALSE(Platform::HasFocus(hwnd));
    Platform::InjectFocus(hwnd, true);
    Pump();
    EXPECT_TRUE(Platform::HasFocus(hwnd));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
}

TEST_F(WindowTest, CaptureAndCursor) {
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetCapture(hwnd), nullptr);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    const DWORD pixels[4] = {0xFFFFFFFFu, 0xFF000000u, 0x00000000u, 0xFFFF0000u};
    HCURSOR own = Platform::CreateCursorFromPixels(pixels, 2, 2, 1, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Platform::CreateCursorFromPixels(pixels, 0, 2, 0, 0), nullptr);
    HCURSOR before = SetCursor(own);
    EXPECT_EQ(SetCursor(arrow), own);
    EXPECT_EQ(Platform::GetCurrentCursor(), arrow);
    SetCursor(before);
    EXPECT_TRUE(DestroyCursor(own));

    int start = Platform::GetShowCursorCount();
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

// --- DirectInput -----------------------------------------------------------

struct Devices {
    LPDIRECTINPUT8 di = nullptr;
    LPDIRECTINPUTDEVICE8 keyboard = nullptr;
    LPDIRECTINPUTDEVICE8 mouse = nullptr;
    ~Devices() {
        if (keyboard) keyboard->Release();
        if (mouse) mouse->Release();
        if (di) di->Release();
    }
};

std::string FrameSeen(const std::vector<MSG>& messages, const BYTE keys[256], const DIMOUSESTATE& mouse);

class DirectInputTest : public WindowTest {
protected:
    // `n` passes of the loop, each what FrameSeen tells of it: the messages
    // it took and the devices' reads after it.
    std::vector<std::string> FramesSeen(std::size_t n) {
        std::vector<std::string> frames;
        for (std::size_t frame = 0; frame < n; ++frame) {
            g_seen.clear();
            Pump();
            DIMOUSESTATE mouse{};
            EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
            EXPECT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
            frames.push_back(FrameSeen(g_seen, keys, mouse));
        }
        return frames;
    }
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                     reinterpret_cast<LPVOID*>(&d.di), nullptr),
                  DI_OK);
        ASSERT_EQ(d.di->CreateDevice(GUID_SysKeyboard, &d.keyboard, nullptr), DI_OK);
        ASSERT_EQ(d.keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        ASSERT_EQ(d.keyboard->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        ASSERT_EQ(d.keyboard->Acquire(), DI_OK);
        ASSERT_EQ(d.di->CreateDevice(GUID_SysMouse, &d.mouse, nullptr), DI_OK);
        ASSERT_EQ(d.mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
        ASSERT_EQ(d.mouse->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        DIPROPDWORD prop{};
        prop.diph.dwSize = sizeof(prop);
        prop.diph.dwHeaderSize = sizeof(prop.diph);
        prop.diph.dwHow = DIPH_DEVICE;
        prop.dwData = 16;
        ASSERT_EQ(d.mouse->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DI_OK);
        ASSERT_EQ(d.mouse->Acquire(), DI_OK);
    }
    void TearDown() override {
        d.~Devices();
        new (&d) Devices;
        WindowTest::TearDown();
    }
    using Inject = void (*)(HWND);
    struct QueuedCase {
        const char* name;
        std::vector<Inject> events; // all queued between two frames
        std::vector<std::string> frames;
        // The frame after them: no message, and what is still held.
        std::string after = "|";
    };
    // Each case from a fresh start: its events queued at once, then the
    // frames it expects and the frame after them.
    void ExpectEachCasesFrames(const std::vector<QueuedCase>& cases) {
        for (const QueuedCase& c : cases) {
            SCOPED_TRACE(c.name);
            Platform::FlushMessages();
            Platform::ResetInputState();
            for (Inject inject : c.events) inject(hwnd);
            std::vector<std::string> frames = FramesSeen(c.frames.size() + 1);
            EXPECT_EQ(frames.back(), c.after);
            frames.pop_back();
            EXPECT_EQ(frames, c.frames);
        }
    }
    Devices d;
    BYTE keys[256] = {};
};

TEST_F(DirectInputTest, KeysFollowTheEventsTheLoopHasTaken) {
    Platform::InjectKey(hwnd, DIK_F5, true);
    Platform::InjectKey(hwnd, DIK_NUMPAD6, true);
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F5], 0) << "not yet taken by the loop";
    Pump();
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F5], 0x80);
    EXPECT_EQ(keys[DIK_NUMPAD6], 0x80);
    Platform::InjectKey(hwnd, DIK_F5, false);
    Pump();
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F5], 0);
    EXPECT_EQ(keys[DIK_NUMPAD6], 0x80);
    EXPECT_EQ(d.keyboard->GetDeviceState(16, keys), DIERR_INVALIDPARAM) << "size must match the format";
}

TEST_F(DirectInputTest, MouseReportsMotionSinceTheLastReadAndButtons) {
    Platform::InjectMouseMove(hwnd, 10, 10);
    Pump();
    DIMOUSESTATE st{};
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof(st), &st), DI_OK);
    Platform::InjectMouseMove(hwnd, 15, 7);
    Platform::InjectMouseMove(hwnd, 20, 12);
    Platform::InjectWheel(hwnd, 1);
    Platform::InjectMouseButton(hwnd, 1, true, 20, 12);
    Pump();
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof(st), &st), DI_OK);
    EXPECT_EQ(st.lX, 10);
    EXPECT_EQ(st.lY, 2);
    EXPECT_EQ(st.lZ, 120);
    EXPECT_EQ(st.rgbButtons[0], 0);
    EXPECT_EQ(st.rgbButtons[1], 0x80);
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof(st), &st), DI_OK);
    EXPECT_EQ(st.lX, 0);
    EXPECT_EQ(st.lY, 0);
    EXPECT_EQ(st.lZ, 0);
    EXPECT_EQ(st.rgbButtons[1], 0x80) << "buttons are states, not events";
}

// What the program sees in one frame: the messages the loop took, then the
// keys F4, F5 and F6 and the mouse buttons as the devices read them.
std::string FrameSeen(const std::vector<MSG>& messages, const BYTE keys[256], const DIMOUSESTATE& mouse) {
    std::string seen;
    for (const MSG& m : messages) {
        switch (m.message) {
        case WM_MOUSEMOVE: seen += "move "; break;
        case WM_LBUTTONDOWN: seen += "ldown "; break;
        case WM_LBUTTONUP: seen += "lup "; break;
        case WM_RBUTTONDOWN: seen += "rdown "; break;
        case WM_RBUTTONUP: seen += "rup "; break;
        case WM_MBUTTONDOWN: seen += "mdown "; break;
        case WM_MBUTTONUP: seen += "mup "; break;
        case WM_MOUSEWHEEL: seen += "wheel" + std::to_string(GET_WHEEL_DELTA_WPARAM(m.wParam)) + " "; break;
        case WM_CHAR: seen += std::string("char:") + static_cast<char>(m.wParam) + " "; break;
        default: seen += "other "; break;
        }
    }
    seen += "|";
    if (keys[DIK_F4]) seen += " F4";
    if (keys[DIK_F5]) seen += " F5";
    if (keys[DIK_F6]) seen += " F6";
    if (keys[DIK_BACK]) seen += " Back";
    if (keys[DIK_RETURN]) seen += " Return";
    if (keys[DIK_LSHIFT]) seen += " Shift";
    if (mouse.rgbButtons[0]) seen += " L";
    if (mouse.rgbButtons[1]) seen += " R";
    if (mouse.rgbButtons[2]) seen += " M";
    return seen;
}

TEST_F(DirectInputTest, EveryQuickChangeIsSeenByAFrameOfItsOwn) {
    const std::vector<QueuedCase> cases = {
        {"a key tap",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"| F4", "|"}},
        {"a key tapped twice: each tap has its frame",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, false); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"| F4", "| F4"}},
        {"the keyboard's own repeat is one press",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, true); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"| F4"}},
        {"a tap after a click waits for nothing",
         {[](HWND h) { Platform::InjectMouseButton(h, 1, true, 5, 5); },
          [](HWND h) { Platform::InjectKey(h, DIK_F5, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F5, false); },
          [](HWND h) { Platform::InjectMouseButton(h, 1, false, 5, 5); }},
         {"rdown | F5 R", "rup |"}},
        {"a click",
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }},
         {"ldown | L", "lup |"}},
        {"a double click",
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }},
         {"ldown | L", "lup |", "ldown | L", "lup |"}},
        {"a move and a click",
         {[](HWND h) { Platform::InjectMouseMove(h, 7, 8); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, true, 7, 8); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 7, 8); }},
         {"move ldown | L", "lup |"}},
        {"two wheel turns", {[](HWND h) { Platform::InjectWheel(h, 1); }, [](HWND h) { Platform::InjectWheel(h, -1); }},
         {"wheel120 |", "wheel-120 |"}},
        {"typed text then a move",
         {[](HWND h) { Platform::InjectText(h, "ab"); }, [](HWND h) { Platform::InjectMouseMove(h, 9, 9); }},
         {"char:a char:b move |"}},
        {"a word typed within a frame, as the keyboard sends it",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectText(h, "s"); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }, [](HWND h) { Platform::InjectKey(h, DIK_F5, true); },
          [](HWND h) { Platform::InjectText(h, "e"); }, [](HWND h) { Platform::InjectKey(h, DIK_F5, false); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectText(h, "a"); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"char:s char:e | F4 F5", "char:a | F4"}},
        {"changes that undo nothing share a frame; a move after a press waits",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F5, true); },
          [](HWND h) { Platform::InjectMouseButton(h, 1, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); }, [](HWND h) { Platform::InjectWheel(h, 1); },
          [](HWND h) { Platform::InjectMouseMove(h, 6, 6); }, [](HWND h) { Platform::InjectText(h, "x"); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"rdown ldown wheel120 | F4 F5 L R", "move char:x | F5 L R"},
         "| F5 L R"},
    };
    ExpectEachCasesFrames(cases);
}

// A program's wait before its loop runs (pictures shown at its start):
// keys, clicks, motion and text given before or during it do not cut it
// short and are not taken by it. Once the wait is over the program sets its
// first screen, and what was given meanwhile reaches no screen: the loop
// sees the pointer's last place as one move and nothing of the presses,
// the wheel or the text. What is down when the wait ends is held: a key or
// button held before the wait and let go in it is let go, one pressed in it
// and still down is held (one press), one held throughout stays held. A
// focus loss reaches the loop, and the program knows afterwards that it has
// no focus.
TEST_F(DirectInputTest, AWaitIsNotCutShortByInputAndLeavesItToTheLoop) {
    using Inject = void (*)(HWND);
    const struct {
        const char* name;
        Inject heldBefore; // pressed and seen by a frame before the wait
        std::vector<Inject> events;
        std::vector<std::string> frames;
        std::string steady; // every frame after them
        bool focusLost;
    } cases[] = {
        {"nothing", nullptr, {}, {}, "|", false},
        {"a key tap",
         nullptr,
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {},
         "|",
         false},
        {"a double click",
         nullptr,
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }},
         {"move |"},
         "|",
         false},
        {"typed text, moves, a wheel turn and a key held on",
         nullptr,
         {[](HWND h) { Platform::InjectText(h, "ab"); }, [](HWND h) { Platform::InjectMouseMove(h, 9, 9); },
          [](HWND h) { Platform::InjectWheel(h, 1); }, [](HWND h) { Platform::InjectMouseMove(h, 30, 40); },
          [](HWND h) { Platform::InjectKey(h, DIK_F5, true); }},
         {"move | F5"},
         "| F5",
         false},
        {"a button pressed and held on, then a move",
         nullptr,
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseMove(h, 9, 9); }},
         {"move ldown | L"},
         "| L",
         false},
        {"a key held before the wait, let go in it and held again",
         [](HWND h) { Platform::InjectKey(h, DIK_F4, true); },
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, false); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, true); }},
         {},
         "| F4",
         false},
        {"a key held before the wait and let go in it",
         [](HWND h) { Platform::InjectKey(h, DIK_F4, true); },
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {},
         "|",
         false},
        {"a button held before the wait and let go in it",
         [](HWND h) { Platform::InjectMouseButton(h, 1, true, 5, 5); },
         {[](HWND h) { Platform::InjectMouseButton(h, 1, false, 6, 6); }},
         {"rup |"},
         "|",
         false},
        {"a click, then the focus lost",
         nullptr,
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); },
          [](HWND h) { Platform::InjectFocus(h, false); }},
         {"move other | no focus"},
         "| no focus",
         true},
    };
    // The messages and the devices' reads of one frame, which is then
    // presented; devices that lost their window's focus read nothing.
    const auto frame = [&] {
        g_seen.clear();
        EXPECT_FALSE(Pump());
        DIMOUSESTATE mouse{};
        std::fill(std::begin(keys), std::end(keys), BYTE{0});
        const HRESULT k = d.keyboard->GetDeviceState(256, keys);
        const HRESULT m = d.mouse->GetDeviceState(sizeof(mouse), &mouse);
        Platform::FramePresented();
        if (k == DI_OK && m == DI_OK) return FrameSeen(g_seen, keys, mouse);
        EXPECT_TRUE(k == DIERR_INPUTLOST || k == DIERR_NOTACQUIRED) << k;
        EXPECT_TRUE(m == DIERR_INPUTLOST || m == DIERR_NOTACQUIRED) << m;
        return FrameSeen(g_seen, keys, DIMOUSESTATE{}) + " no focus";
    };
    constexpr DWORD kWaitMs = 5000, kStart = 4294960000u; // the clock wraps during the wait
    for (const auto& c : cases) {
        for (const DWORD givenAt : {0u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(givenAt) + " ms");
            Platform::FlushMessages();
            Platform::ResetInputState();
            if (c.heldBefore) {
                c.heldBefore(hwnd);
                EXPECT_NE(frame(), "|") << "the hold is seen";
            }
            g_seen.clear();
            DWORD clock = kStart;
            bool given = false;
            const auto give = [&] {
                for (Inject inject : c.events) inject(hwnd);
                given = true;
            };
            if (givenAt == 0) give();
            const bool quit = Platform::WaitUnlessQuit(
                kWaitMs, [&] { return clock; },
                [&](DWORD ms) {
                    EXPECT_GE(ms, 1u);
                    EXPECT_LE(ms, 10u);
                    clock += ms;
                    if (!given && clock - kStart >= givenAt) give();
                });
            EXPECT_FALSE(quit);
            EXPECT_EQ(clock - kStart, kWaitMs);
            EXPECT_TRUE(g_seen.empty()) << "the wait dispatches nothing";
            Platform::ScreenSet();
            std::vector<std::string> frames;
            for (std::size_t frame_ = 0; frame_ < c.frames.size() + 2; ++frame_) frames.push_back(frame());
            EXPECT_FALSE(Platform::ScreenSetWaits());
            EXPECT_EQ(frames.back(), c.steady) << "nothing more";
            frames.pop_back();
            EXPECT_EQ(frames.back(), c.steady) << "nothing more";
            frames.pop_back();
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(Platform::HasFocus(hwnd), !c.focusLost);
            if (c.focusLost) {
                Platform::InjectFocus(hwnd, true);
                Pump();
                ASSERT_EQ(d.keyboard->Acquire(), DI_OK);
                ASSERT_EQ(d.mouse->Acquire(), DI_OK);
            }
        }
    }
}

// A screen set: a click, a key press, a wheel turn and a typed character
// queued before the first frame presented after it act on nothing, whether
// a pass of the loop takes the queue before the present or after it; a key
// and a button held from before, and a key and a button pressed meanwhile
// and still down, are held at that frame (the gate of a key pressed
// meanwhile sees one press). The same events given after the present all
// act, each quick press with its frame.
TEST_F(DirectInputTest, AScreenSetDropsWhatWasQueuedBeforeItsFirstFrameAndKeepsWhatIsHeld) {
    Platform::ManualClock clock(500000u);
    Platform::SetClock(&clock);
    const auto give = [&] {
        Platform::InjectMouseMove(hwnd, 7, 8);
        Platform::InjectMouseButton(hwnd, 0, true, 7, 8);
        Platform::InjectMouseButton(hwnd, 0, false, 7, 8);
        Platform::InjectKey(hwnd, DIK_F4, true);
        Platform::InjectKey(hwnd, DIK_F4, false);
        Platform::InjectWheel(hwnd, 1);
        Platform::InjectText(hwnd, "x");
    };
    // One pass of the loop and the devices' reads; the present is the
    // caller's.
    DIMOUSESTATE mouse{};
    const auto pass = [&] {
        g_seen.clear();
        EXPECT_FALSE(Pump());
        mouse = DIMOUSESTATE{};
        EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
        EXPECT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
        clock.Advance(20);
        return FrameSeen(g_seen, keys, mouse);
    };
    for (const bool passBeforePresent : {false, true}) {
        SCOPED_TRACE(passBeforePresent ? "a pass of the loop before the present" : "the present first");
        Platform::FlushMessages();
        Platform::ResetInputState();
        // F5 and the right button held down, seen by a frame of the screen
        // before.
        Platform::InjectKey(hwnd, DIK_F5, true);
        Platform::InjectMouseButton(hwnd, 1, true, 3, 3);
        EXPECT_EQ(pass(), "rdown | F5 R");
        Platform::FramePresented();

        Platform::ScreenSet();
        EXPECT_TRUE(Platform::ScreenSetWaits());
        give();
        // F6 and the middle button pressed before the present and held on.
        Platform::InjectKey(hwnd, DIK_F6, true);
        Platform::InjectMouseButton(hwnd, 2, true, 7, 8);
        if (passBeforePresent) {
            EXPECT_EQ(pass(), "move mdown | F5 F6 R M") << "the new screen's first frame";
            EXPECT_EQ(mouse.lZ, 0) << "the wheel turn";
            // More given before the present is dropped as well.
            give();
            Platform::FramePresented();
            EXPECT_EQ(pass(), "move | F5 F6 R M");
        } else {
            Platform::FramePresented();
            EXPECT_EQ(pass(), "move mdown | F5 F6 R M");
        }
        EXPECT_EQ(mouse.lZ, 0) << "the wheel turn";
        EXPECT_FALSE(Platform::ScreenSetWaits());
        // The gates see F6 pressed once, and F5 held on.
        DWORD f6Gate = 0, f5Gate = 0, f4Gate = 0;
        EXPECT_TRUE(Platform::PassRepeatGate(f6Gate, 200, Platform::PressWatch::Keys({DIK_F6})));
        EXPECT_TRUE(Platform::PassRepeatGate(f5Gate, 200, Platform::PressWatch::Keys({DIK_F5})));
        EXPECT_FALSE(Platform::PassRepeatGate(f4Gate, 200, Platform::PressWatch::Keys({DIK_F4})));
        EXPECT_EQ(pass(), "| F5 F6 R M") << "nothing more";
        Platform::FramePresented();

        // After the present everything acts: the click's press and release,
        // the key and the wheel in frames of their own, the character after
        // the button's release.
        give();
        EXPECT_EQ(pass(), "move ldown | F5 F6 L R M");
        Platform::FramePresented();
        EXPECT_EQ(pass(), "lup wheel120 | F4 F5 F6 R M");
        EXPECT_EQ(mouse.lZ, 120);
        Platform::FramePresented();
        EXPECT_EQ(pass(), "char:x | F5 F6 R M");
        Platform::FramePresented();
        EXPECT_EQ(pass(), "| F5 F6 R M");
        Platform::FramePresented();
    }
    Platform::SetClock(nullptr);
}

// Typed text and button events keep their order: characters typed before a
// press reach a frame before the press, characters typed after it the
// frame after it; a key's own press shares the frame of its character.
TEST_F(DirectInputTest, TextAndButtonsKeepTheirOrderAcrossFrames) {
    const std::vector<QueuedCase> cases = {
        {"three characters, then a click",
         {[](HWND h) { Platform::InjectText(h, "a"); }, [](HWND h) { Platform::InjectText(h, "b"); },
          [](HWND h) { Platform::InjectText(h, "c"); }, [](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }},
         {"char:a char:b char:c |", "ldown | L", "lup |"}},
        {"a click, then a character",
         {[](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }, [](HWND h) { Platform::InjectText(h, "a"); }},
         {"ldown | L", "lup |", "char:a |"}},
        {"a press, a character typed while it is held, the release",
         {[](HWND h) { Platform::InjectMouseButton(h, 1, true, 5, 5); }, [](HWND h) { Platform::InjectText(h, "a"); },
          [](HWND h) { Platform::InjectMouseButton(h, 1, false, 5, 5); }},
         {"rdown | R", "char:a | R", "rup |"}},
        {"a key and its character, then a click",
         {[](HWND h) { Platform::InjectKey(h, DIK_F4, true); }, [](HWND h) { Platform::InjectText(h, "s"); },
          [](HWND h) { Platform::InjectKey(h, DIK_F4, false); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, true, 5, 5); },
          [](HWND h) { Platform::InjectMouseButton(h, 0, false, 5, 5); }},
         {"char:s | F4", "ldown | L", "lup |"}},
    };
    ExpectEachCasesFrames(cases);
}

// Keys that type nothing keep their place among the characters typed: what
// was typed before a Backspace reaches a frame before the Backspace acts,
// what was typed after it a frame after. The characters of a name typed in
// one go reach one frame together.
TEST_F(DirectInputTest, TextAndKeysThatTypeNothingKeepTheirOrderAcrossFrames) {
    const std::vector<QueuedCase> cases = {
        {"a character, Backspace, a character",
         {[](HWND h) { VornaTest::QueueTypedText(h, "x"); }, [](HWND h) { VornaTest::QueueKeyTaps(h, DIK_BACK); },
          [](HWND h) { VornaTest::QueueTypedText(h, "d"); }},
         {"char:x |", "| Back", "char:d |"}},
        {"Backspaces, then a name",
         {[](HWND h) { VornaTest::QueueKeyTaps(h, DIK_BACK, 3); }, [](HWND h) { VornaTest::QueueTypedText(h, "s03"); }},
         {"| Back", "| Back", "| Back", "char:s char:0 char:3 |"}},
        {"a name, then Return", {[](HWND h) { VornaTest::QueueTypedText(h, "ab"); }, [](HWND h) { VornaTest::QueueKeyTaps(h, DIK_RETURN); }},
         {"char:a char:b |", "| Return"}},
        {"a capital: Shift alone types nothing", {[](HWND h) { VornaTest::QueueTypedText(h, "aBc"); }},
         {"char:a |", "| Shift", "char:B char:c |"}},
        {"Backspace, then text that comes without a key of its own (an input method's)",
         {[](HWND h) { VornaTest::QueueKeyTaps(h, DIK_BACK); }, [](HWND h) { Platform::InjectText(h, "x"); }},
         {"| Back", "char:x |"}},
        {"Backspace, then a key that types a character: the key waits with its character",
         {[](HWND h) { VornaTest::QueueKeyTaps(h, DIK_BACK); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, true); },
          [](HWND h) { Platform::InjectText(h, "s"); }, [](HWND h) { Platform::InjectKey(h, DIK_F4, false); }},
         {"| Back", "char:s | F4"}},
        {"characters typed while Backspace is held",
         {[](HWND h) { Platform::InjectKey(h, DIK_BACK, true); }, [](HWND h) { VornaTest::QueueTypedText(h, "ab"); },
          [](HWND h) { Platform::InjectKey(h, DIK_BACK, true, true); }, [](HWND h) { VornaTest::QueueTypedText(h, "c"); },
          [](HWND h) { Platform::InjectKey(h, DIK_BACK, false); }},
         {"| Back", "char:a char:b char:c |"}},
    };
    ExpectEachCasesFrames(cases);
}

// Presses that wait for frames keep the pace the player made them at, where
// the window system tells when each was made: a press queued behind another
// of its key or button reaches a frame no sooner after the frame that read
// that one than it was made after it, and a pause of over a second counts
// as one second. The pace counts from the frame's read of its input, not
// from its present after the draw, so a program that draws slowly adds no
// draw time to it, and a button's second press is paced against its first,
// not through the release between. Presses whose times nobody tells, and
// presses that did not wait behind another, take the next frame. Each case
// runs frames of `frame` ms on the test's clock, `draw` ms of each between
// its read and its present.
TEST_F(DirectInputTest, PressesThatWaitForFramesKeepThePaceTheyWereMadeAt) {
    Platform::ManualClock clock(500000u);
    Platform::SetClock(&clock);
    static constexpr auto clickTwice = [](HWND h, DWORD pace) {
        VornaTest::MadeInput clicks{h, pace};
        clicks.Click(5, 5);
        clicks.Click(5, 5);
    };
    const struct {
        const char* name;
        void (*give)(HWND);
        const char* seen; // what a frame shows of each press
        std::vector<DWORD> apart;
        DWORD frame = 10, draw = 0;
        // Given once the first frame has read the presses above.
        void (*thenGive)(HWND) = nullptr;
    } cases[] = {
        {"three Backspaces made 150 ms apart", [](HWND h) { VornaTest::MadeInput{h, 150}.Tap(DIK_BACK, 3); }, " Back",
         {150, 150}},
        {"two made 50 ms apart", [](HWND h) { VornaTest::MadeInput{h, 50}.Tap(DIK_BACK, 2); }, " Back", {50}},
        {"a click made 300 ms after another", [](HWND h) { clickTwice(h, 300); }, "ldown", {300}},
        {"a pause of five seconds", [](HWND h) { VornaTest::MadeInput{h, 5000}.Tap(DIK_BACK, 2); }, " Back", {1000}},
        {"presses whose times nobody tells", [](HWND h) { VornaTest::QueueKeyTaps(h, DIK_BACK, 3); }, " Back",
         {10, 10}},
        // A box that takes one Backspace in 100 ms takes one of these.
        {"two made 50 ms apart, frames of 70 ms drawn in 60",
         [](HWND h) { VornaTest::MadeInput{h, 50}.Tap(DIK_BACK, 2); }, " Back", {70}, 70, 60},
        {"three made 150 ms apart, frames of 70 ms drawn in 60",
         [](HWND h) { VornaTest::MadeInput{h, 150}.Tap(DIK_BACK, 3); }, " Back", {210, 210}, 70, 60},
        {"a double click made 150 ms apart, frames of 100 ms drawn in 90", [](HWND h) { clickTwice(h, 150); },
         "ldown", {200}, 100, 90},
        {"a press made long after one that had none waiting behind it",
         [](HWND h) { VornaTest::MadeInput{h, 0}.Tap(DIK_BACK); }, " Back", {70}, 70, 60,
         [](HWND h) { VornaTest::MadeInput{h, 0, 40, 7000500u}.Tap(DIK_BACK); }},
        {"a press behind one whose time nobody tells",
         [](HWND h) {
             VornaTest::QueueKeyTaps(h, DIK_BACK);
             VornaTest::MadeInput{h, 0}.Tap(DIK_BACK);
         },
         " Back", {70}, 70, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::FlushMessages();
        Platform::ResetInputState();
        c.give(hwnd);
        std::vector<DWORD> at;
        for (int frame = 0; frame < 3000 / static_cast<int>(c.frame); ++frame) {
            if (FramesSeen(1).back().find(c.seen) != std::string::npos) at.push_back(clock.Milliseconds());
            if (frame == 0 && c.thenGive) c.thenGive(hwnd);
            clock.Advance(c.draw);
            Platform::FramePresented();
            clock.Advance(c.frame - c.draw);
        }
        std::vector<DWORD> apart;
        for (std::size_t i = 1; i < at.size(); ++i) apart.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(apart, c.apart);
    }
    Platform::SetClock(nullptr);
}

// A name of 30 characters typed at 30 a second, against frames at 60 a
// second: every character, capitals with their Shift among them, reaches
// the box within the two frames that follow its key.
TEST_F(DirectInputTest, ANameTypedAtThirtyCharactersASecondReachesTheFramesWhole) {
    const std::string name = "Second Cruiser Squadron of 1905";
    ASSERT_GE(name.size(), 30u);
    Platform::FlushMessages();
    Platform::ResetInputState();
    std::string typed;
    for (char c : name) {
        const char character[2] = {c, 0};
        ASSERT_NE(VornaTest::KeyOfCharacter(c), 0) << c;
        VornaTest::QueueTypedText(hwnd, character);
        std::string within;
        for (const std::string& frame : FramesSeen(2))
            for (std::size_t at = frame.find("char:"); at != std::string::npos; at = frame.find("char:", at + 1))
                within += frame[at + 5];
        EXPECT_EQ(within, std::string(1, c));
        typed += within;
    }
    EXPECT_EQ(typed, name);
    EXPECT_EQ(FramesSeen(1).back(), "|");
}

// A quit cuts the wait short at once, whether it came before the wait or
// during it: a close request, the quit event a stop signal becomes, a
// WM_DESTROY or a quit posted. It is kept for the loop, whose first messages
// end it before the input that came ahead of it.
TEST_F(WindowTest, AQuitCutsAWaitShortAndIsKeptForTheLoop) {
    using Inject = void (*)(HWND);
    const struct {
        const char* name;
        Inject quit;
        std::vector<UINT> loopSees;
        int quitCode;
    } cases[] = {
        {"a close request", [](HWND h) { Platform::InjectClose(h); }, {WM_DESTROY}, 7},
        {"the quit event", [](HWND) { Platform::InjectQuit(); }, {WM_DESTROY}, 7},
        {"a WM_DESTROY posted", [](HWND h) { PostMessageA(h, WM_DESTROY, 0, 0); }, {WM_DESTROY}, 7},
        {"a quit posted", [](HWND) { PostQuitMessage(3); }, {}, 3},
    };
    // Only the windows made here: a quit event ends every window.
    ASSERT_TRUE(DestroyWindow(hwnd));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "QuitWaitClass";
    wc.hInstance = GetModuleHandleA(nullptr);
    ASSERT_NE(RegisterClassExA(&wc), 0);
    constexpr DWORD kWaitMs = 5000, kStart = 1000000u;
    for (const auto& c : cases) {
        for (const DWORD givenAt : {0u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(givenAt) + " ms");
            // A window of its own: each window is told of its end once.
            HWND w = CreateWindowExA(0, "QuitWaitClass", "wait", WS_OVERLAPPED, 0, 0, 64, 48, nullptr, nullptr,
                                     wc.hInstance, nullptr);
            ASSERT_NE(w, nullptr);
            Platform::FlushMessages();
            Platform::ResetInputState();
            g_seen.clear();
            DWORD clock = kStart;
            bool given = false;
            const auto give = [&] {
                Platform::InjectMouseButton(w, 0, true, 5, 5);
                Platform::InjectKey(w, DIK_F4, true);
                c.quit(w);
                given = true;
            };
            if (givenAt == 0) give();
            const bool quit = Platform::WaitUnlessQuit(kWaitMs, [&] { return clock; }, [&](DWORD ms) {
                clock += ms;
                if (!given && clock - kStart >= givenAt) give();
            });
            EXPECT_TRUE(quit);
            EXPECT_EQ(clock - kStart, givenAt) << "no nap after the quit came";
            EXPECT_TRUE(g_seen.empty()) << "the wait dispatches nothing";
            int code = -1;
            EXPECT_TRUE(Pump(&code));
            EXPECT_EQ(code, c.quitCode);
            EXPECT_EQ(Messages(), c.loopSees) << "the click behind the quit is not taken";
            EXPECT_TRUE(DestroyWindow(w));
            Platform::FlushMessages();
        }
    }
    EXPECT_TRUE(UnregisterClassA("QuitWaitClass", nullptr));
}

// A device reads the presses made since its own last read: two devices of
// one key each see a tap once, a device acquired after the tap never sees it,
// and a reset forgets a tap no device has read yet.
TEST_F(DirectInputTest, EachDeviceSeesATapOnceAtItsNextRead) {
    LPDIRECTINPUTDEVICE8 second = nullptr;
    ASSERT_EQ(d.di->CreateDevice(GUID_SysKeyboard, &second, nullptr), DI_OK);
    ASSERT_EQ(second->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(second->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(second->Acquire(), DI_OK);
    BYTE other[256] = {};
    Platform::InjectKey(hwnd, DIK_F4, true);
    Platform::InjectKey(hwnd, DIK_F4, false);
    Pump();
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F4], 0x80);
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F4], 0) << "released at the next read";
    ASSERT_EQ(second->GetDeviceState(256, other), DI_OK);
    EXPECT_EQ(other[DIK_F4], 0x80) << "the other device has not read it yet";

    Platform::InjectKey(hwnd, DIK_F4, true);
    Platform::InjectKey(hwnd, DIK_F4, false);
    Pump();
    ASSERT_EQ(second->Unacquire(), DI_OK);
    ASSERT_EQ(second->Acquire(), DI_OK);
    ASSERT_EQ(second->GetDeviceState(256, other), DI_OK);
    EXPECT_EQ(other[DIK_F4], 0) << "made before the acquisition";
    Platform::ResetInputState();
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F4], 0) << "forgotten by the reset";

    Platform::InjectMouseButton(hwnd, 1, true, 5, 5);
    Pump();
    Platform::InjectMouseButton(hwnd, 1, false, 5, 5);
    Pump();
    DIMOUSESTATE mouse{};
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
    EXPECT_EQ(mouse.rgbButtons[1], 0x80) << "a click held over two frames is seen by a later read";
    ASSERT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
    EXPECT_EQ(mouse.rgbButtons[1], 0);
    second->Release();
}

// The repeat gates, one rule for all: a press goes through once the gate's
// interval has passed since the last one it let through, a new press at
// once, a press held on once the gate was freed; only a press of the gate's
// own keys counts, and only while it is really pressed.
class RepeatGateTest : public DirectInputTest {
protected:
    void SetUp() override {
        DirectInputTest::SetUp();
        Platform::SetClock(&clock);
    }
    void TearDown() override {
        Platform::SetClock(nullptr);
        DirectInputTest::TearDown();
    }
    // One frame of `ms`: the loop takes what waits, the key is read and,
    // while it is down (or always, as a consumer whose own state lags a
    // frame behind the keys would), the gate is asked.
    bool Frame(DWORD ms, bool askAlways = false) {
        Pump();
        clock.Advance(ms);
        EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
        return ((keys[DIK_UP] & 0x80) || askAlways) &&
               Platform::PassRepeatGate(stamp, 100, Platform::PressWatch::Keys({DIK_UP, DIK_DOWN}));
    }
    void Tap() {
        Platform::InjectKey(hwnd, DIK_UP, true);
        Platform::InjectKey(hwnd, DIK_UP, false);
    }
    Platform::ManualClock clock;
    DWORD stamp = 0;
};

TEST_F(RepeatGateTest, APressGoesThroughOnceAndAHeldKeyRepeats) {
    // Held for a second at 16 ms a frame: through at once; the first frame
    // more than 100 ms after the last time through frees the gate, the next
    // goes through.
    Platform::InjectKey(hwnd, DIK_UP, true);
    std::vector<int> through;
    for (int frame = 0; frame < 60; ++frame)
        if (Frame(16)) through.push_back(frame);
    EXPECT_EQ(through, (std::vector<int>{0, 8, 16, 24, 32, 40, 48, 56}));
    Platform::InjectKey(hwnd, DIK_UP, false);
    Frame(16);

    // Taps of a single frame at 5 frames a second, a second apart: each one
    // goes through once.
    int taps = 0;
    for (int second = 0; second < 4; ++second) {
        Tap();
        for (int frame = 0; frame < 5; ++frame) taps += Frame(200);
    }
    EXPECT_EQ(taps, 4);

    // A tap that a consumer still sees pressed at the next slow frames (its
    // own state a frame behind) goes through once: the key is not held.
    clock.Advance(1000);
    Tap();
    int lagging = 0;
    for (int frame = 0; frame < 4; ++frame) lagging += Frame(400, true);
    EXPECT_EQ(lagging, 1);

    // Taps 32 ms apart at 16 ms a frame: the second falls inside the
    // interval and is ignored; the third, 160 ms after the first, is a new
    // press past the interval and goes through at once.
    clock.Advance(1000);
    std::vector<int> quick;
    for (int frame = 0; frame < 12; ++frame) {
        if (frame == 0 || frame == 2 || frame == 10) Tap();
        if (Frame(16)) quick.push_back(frame);
    }
    EXPECT_EQ(quick, (std::vector<int>{0, 10}));

    // Held, let go and held again between two reads once the interval has
    // passed: a new press, through at once.
    clock.Advance(1000);
    Platform::InjectKey(hwnd, DIK_UP, true);
    EXPECT_TRUE(Frame(16));
    clock.Advance(200);
    Platform::InjectKey(hwnd, DIK_UP, false);
    Platform::InjectKey(hwnd, DIK_UP, true);
    EXPECT_TRUE(Frame(16));
    EXPECT_FALSE(Frame(16));
    Platform::InjectKey(hwnd, DIK_UP, false);
    Frame(16);
}

// The keyboard's own repeat sends more downs while a key stays down. None of
// them is a press, also when the key's state was let go meanwhile: the
// window lost the focus and got it back while the key stayed down. A focus
// loss is a release, so the repeats after it leave the key up, however long
// they go on (the gate frees meanwhile), until a real press.
TEST_F(RepeatGateTest, TheKeyboardsOwnRepeatIsNoPress) {
    Platform::InjectKey(hwnd, DIK_UP, true);
    EXPECT_TRUE(Frame(8));
    // Repeats 16 ms apart at 8 ms a frame (all of it within the gate's
    // interval), the gate asked whenever the key reads down: none is a new
    // press, and the key reads down.
    int through = 0;
    for (int frame = 0; frame < 5; ++frame) {
        if (frame % 2 == 0) Platform::InjectKey(hwnd, DIK_UP, true, true);
        through += Frame(8);
    }
    EXPECT_EQ(through, 0) << "while held";
    EXPECT_EQ(keys[DIK_UP], 0x80) << "the repeat shows the held key down";

    Platform::InjectFocus(hwnd, false);
    Platform::InjectFocus(hwnd, true);
    Pump();
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    ASSERT_EQ(d.keyboard->Acquire(), DI_OK);
    // Repeats 32 ms apart at 16 ms a frame for 640 ms, the gate asked every
    // frame (as a consumer whose own state lags would): the key reads up and
    // nothing goes through, also once the gate's interval is long past.
    through = 0;
    int down = 0;
    for (int frame = 0; frame < 40; ++frame) {
        if (frame % 2 == 0) Platform::InjectKey(hwnd, DIK_UP, true, true);
        through += Frame(16, true);
        down += (keys[DIK_UP] & 0x80) != 0;
    }
    EXPECT_EQ(through, 0) << "after a focus loss";
    EXPECT_EQ(down, 0) << "the repeats after a focus loss leave the key up";

    Platform::InjectKey(hwnd, DIK_UP, false);
    Frame(8);
    Tap();
    EXPECT_TRUE(Frame(8)) << "a real press after them";
}

// A reset of the input state forgets what the gates saw: the first press
// after it is new to every gate, however many presses it saw before.
TEST_F(RepeatGateTest, AResetForgetsWhatTheGatesSaw) {
    Tap();
    EXPECT_TRUE(Frame(16));
    Frame(16);
    Platform::ResetInputState();
    clock.Advance(100);
    Platform::InjectKey(hwnd, DIK_UP, true);
    EXPECT_TRUE(Frame(16)) << "the press after the reset";
    EXPECT_FALSE(Frame(16));
    Platform::InjectKey(hwnd, DIK_UP, false);
    Frame(16);
}

// The game's gates with their intervals: a second press just inside the
// interval after the one let through is ignored, one just outside it goes
// through, for taps of a key and clicks of the left button alike.
TEST_F(RepeatGateTest, ASecondPressInsideTheIntervalIsIgnored) {
    struct Case {
        const char* name;
        DWORD interval;
        int gap; // ms from the first press to the second
        bool click;
        int expected;
    };
    const std::vector<Case> cases = {
        {"arrow taps 60 ms apart (100 ms)", 100, 60, false, 1},
        {"arrow taps 120 ms apart (100 ms)", 100, 120, false, 2},
        {"buy clicks 150 ms apart (200 ms)", 200, 150, true, 1},
        {"buy clicks 250 ms apart (200 ms)", 200, 250, true, 2},
        {"repair clicks 80 ms apart (300 ms)", 300, 80, true, 1},
        {"repair clicks 290 ms apart (300 ms)", 300, 290, true, 1},
        {"repair clicks 320 ms apart (300 ms)", 300, 320, true, 2},
        {"duel clicks 450 ms apart (500 ms)", 500, 450, true, 1},
        {"duel clicks 550 ms apart (500 ms)", 500, 550, true, 2},
        {"radio clicks 30 ms apart (50 ms)", 50, 30, true, 1},
        {"radio clicks 70 ms apart (50 ms)", 50, 70, true, 2},
    };
    for (const Case& c : cases) {
        clock.Advance(5000);
        DWORD gate = 0;
        const Platform::PressWatch watch =
            c.click ? Platform::PressWatch::LeftButton() : Platform::PressWatch::Keys({DIK_UP, DIK_DOWN});
        int through = 0;
        // 10 ms frames; each press is down for one frame.
        for (int ms = 0; ms <= c.gap + 200; ms += 10) {
            const bool press = ms == 0 || ms == c.gap;
            if (press && c.click) Platform::InjectMouseButton(hwnd, 0, true, 5, 5);
            if (press && !c.click) Platform::InjectKey(hwnd, DIK_UP, true);
            Pump();
            DIMOUSESTATE mouse{};
            ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
            ASSERT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
            const bool down = c.click ? mouse.rgbButtons[0] != 0 : keys[DIK_UP] != 0;
            if (down && Platform::PassRepeatGate(gate, c.interval, watch)) ++through;
            if (press && c.click) Platform::InjectMouseButton(hwnd, 0, false, 5, 5);
            if (press && !c.click) Platform::InjectKey(hwnd, DIK_UP, false);
            clock.Advance(10);
        }
        EXPECT_EQ(through, c.expected) << c.name;
    }

    // At two frames a second, ten clicks of 100 ms a second apart: ten.
    DWORD gate = 0;
    int clicks = 0;
    for (int ms = 0; ms < 10000; ms += 500) {
        if (ms % 1000 == 0) Platform::InjectMouseButton(hwnd, 0, true, 5, 5);
        Pump();
        DIMOUSESTATE mouse{};
        ASSERT_EQ(d.mouse->GetDeviceState(sizeof(mouse), &mouse), DI_OK);
        if (mouse.rgbButtons[0] && Platform::PassRepeatGate(gate, 300, Platform::PressWatch::LeftButton()))
            ++clicks;
        if (ms % 1000 == 0) Platform::InjectMouseButton(hwnd, 0, false, 5, 5);
        clock.Advance(500);
    }
    EXPECT_EQ(clicks, 10);
}

// A gate takes only the presses of its own keys: clicks and other keys made
// while its key is held neither make a held key act sooner nor let it act
// again; a gate's key let go while another key stays held ends its repeats.
TEST_F(RepeatGateTest, OnlyItsOwnKeysMoveAGate) {
    const Platform::PressWatch arrows = Platform::PressWatch::Keys({DIK_UP, DIK_DOWN});
    // Up held for 600 ms at 16 ms a frame, alone and then with a click and
    // a tap of another key every other frame.
    std::vector<int> alone, withOthers;
    for (bool others : {false, true}) {
        clock.Advance(5000);
        Platform::InjectKey(hwnd, DIK_UP, true);
        for (int frame = 0; frame < 38; ++frame) {
            if (others && frame % 2 == 1) {
                Platform::InjectMouseButton(hwnd, 0, true, 5, 5);
                Platform::InjectKey(hwnd, DIK_F6, true);
            }
            if (Frame(16)) (others ? withOthers : alone).push_back(frame);
            if (others && frame % 2 == 1) {
                Platform::InjectMouseButton(hwnd, 0, false, 5, 5);
                Platform::InjectKey(hwnd, DIK_F6, false);
            }
        }
        Platform::InjectKey(hwnd, DIK_UP, false);
        Frame(16);
    }
    EXPECT_EQ(alone, (std::vector<int>{0, 8, 16, 24, 32}));
    EXPECT_EQ(withOthers, alone);

    // Up and Left held together, each paced by its own gate; Up let go while
    // Left stays held: Up's gate, asked on (a consumer a frame behind),
    // lets nothing more through, while Left's goes on.
    clock.Advance(5000);
    DWORD leftGate = 0;
    const Platform::PressWatch sideways = Platform::PressWatch::Keys({DIK_LEFT, DIK_RIGHT});
    Platform::InjectKey(hwnd, DIK_UP, true);
    Platform::InjectKey(hwnd, DIK_LEFT, true);
    int up = 0, left = 0;
    for (int frame = 0; frame < 60; ++frame) {
        if (frame == 20) Platform::InjectKey(hwnd, DIK_UP, false);
        Pump();
        clock.Advance(16);
        ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
        const bool upThrough = Platform::PassRepeatGate(stamp, 100, arrows); // asked always
        if (frame > 20) {
            EXPECT_FALSE(upThrough) << "frame " << frame;
        }
        up += upThrough;
        if ((keys[DIK_LEFT] & 0x80) && Platform::PassRepeatGate(leftGate, 100, sideways)) ++left;
    }
    EXPECT_EQ(up, 3); // frames 0, 8 and 16
    EXPECT_EQ(left, 8);
    Platform::InjectKey(hwnd, DIK_LEFT, false);
    Frame(16);
}

// A key that paces its own repeat: the first act of a hold as soon as its
// gate lets it; then, without asking the gate, nothing until the key has
// been down the delay since; then the gate's pace. A release between two
// asks, however short, ends the hold: the next press acts at once.
TEST_F(RepeatGateTest, AHeldKeyWaitsItsDelayWithoutAskingItsGate) {
    Platform::HeldKeyRepeat repeat(DIK_UP, 500);
    std::vector<int> asked, acted;
    int t = 0;
    auto frame = [&](int ms) {
        Pump();
        EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
        const bool acts = repeat.Acts((keys[DIK_UP] & 0x80) != 0, [&] {
            asked.push_back(t);
            return Platform::PassRepeatGate(stamp, 100, Platform::PressWatch::Keys({DIK_UP}));
        });
        if (acts) acted.push_back(t);
        clock.Advance(static_cast<DWORD>(ms));
        t += ms;
    };
    // Held for a second at 10 ms a frame.
    Platform::InjectKey(hwnd, DIK_UP, true);
    while (t < 1000) frame(10);
    Platform::InjectKey(hwnd, DIK_UP, false);
    frame(10);
    EXPECT_EQ(acted, (std::vector<int>{0, 510, 630, 750, 870, 990}));
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], 0);
    EXPECT_EQ(asked[1], 500) << "the gate was asked while the key waited";

    // Held again, let go and pressed again between two frames 200 ms in,
    // held on to 400 ms: two presses, two acts.
    clock.Advance(1000);
    t = 0;
    acted.clear();
    Platform::InjectKey(hwnd, DIK_UP, true);
    while (t < 400) {
        if (t == 200) {
            Platform::InjectKey(hwnd, DIK_UP, false);
            Platform::InjectKey(hwnd, DIK_UP, true);
        }
        frame(10);
    }
    Platform::InjectKey(hwnd, DIK_UP, false);
    frame(10);
    EXPECT_EQ(acted, (std::vector<int>{0, 200}));
}

TEST_F(DirectInputTest, FocusLossTakesTheAcquisitionAndReleasesKeys) {
    Platform::InjectKey(hwnd, DIK_F5, true);
    Platform::InjectFocus(hwnd, false);
    Pump();
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(d.keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    Platform::InjectFocus(hwnd, true);
    Pump();
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(d.keyboard->Acquire(), DI_OK);
    EXPECT_EQ(d.keyboard->Acquire(), DI_NOEFFECT);
    ASSERT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_F5], 0) << "the key-up never came, the key is up all the same";

    // A loss and regain between two reads still counts.
    Platform::InjectFocus(hwnd, false);
    Platform::InjectFocus(hwnd, true);
    Pump();
    EXPECT_EQ(d.mouse->GetDeviceState(sizeof(DIMOUSESTATE), keys), DIERR_INPUTLOST);
    EXPECT_EQ(d.mouse->Acquire(), DI_OK);
}

TEST_F(DirectInputTest, SetUpRulesAndInjectedFailures) {
    LPDIRECTINPUTDEVICE8 dev = nullptr;
    EXPECT_EQ(d.di->CreateDevice(IID_IDirectInput8, &dev, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(d.di->CreateDevice(GUID_SysMouse, &dev, nullptr), DI_OK);
    EXPECT_EQ(dev->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->Acquire(), DIERR_INVALIDPARAM) << "no format yet";
    EXPECT_EQ(dev->SetDataFormat(&c_dfDIMouse), DI_OK);
    EXPECT_EQ(dev->SetCooperativeLevel(hwnd, DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(dev->Unacquire(), DI_NOEFFECT);
    dev->Release();

    LPDIRECTINPUT8 other = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8, reinterpret_cast<LPVOID*>(&other), nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(other, nullptr);

    Platform::FailDirectInputStep(Platform::DIStep::GetDeviceState, Platform::DIDeviceKind::Keyboard, E_FAIL, 1);
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), E_FAIL);
    EXPECT_EQ(d.keyboard->GetDeviceState(256, keys), DI_OK) << "counted failures run out";
    Platform::FailDirectInputStep(Platform::DIStep::Create, Platform::DIDeviceKind::Any, E_OUTOFMEMORY);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8,
                                 reinterpret_cast<LPVOID*>(&other), nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8,
                                 reinterpret_cast<LPVOID*>(&other), nullptr),
              E_OUTOFMEMORY)
        << "uncounted failures stay";
    Platform::ClearDirectInputFailures();
}

} // namespace

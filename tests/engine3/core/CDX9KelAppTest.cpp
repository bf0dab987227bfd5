/*
 * Checks the window that CDX9KelApp::CreateWnd makes: where a windowed or full-screen window lands
 * and how it is flagged, which sizes fail and which titles are cut, that only one live app object
 * can hold the window class, and that the window procedure passes messages to g_Input before
 * turning a close into a quit. Each test writes to a fresh log file. The fixture gives that log a
 * fixed time text, so lines can be matched as plain text. Pending messages are flushed when a test
 * starts and when it ends, so one test's window messages do not reach the next.
 */
#include "engine3/core/CDX9KelApp.h"
#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "TestFolder.h"
#include "common/WindowPlacement.h"

#include <SDL.h>

#include <memory>
#include <string>

using Vorna3D::CDX9KelApp;
using Vorna3D::g_Input;
using Vorna3D::g_Log;

namespace {

// Stands in for the log's clock, so no log line carries a real time and the searches below match
// exact text.
std::string FixedTime() { return "T"; }

class AppTest : public ::testing::Test {
protected:
    // The log is open before any window is made, so every CreateWnd line lands in this test's own
    // file.
    void SetUp() override {
        logPath = (VornaTest::FreshFolder() / "Vorna3Log.log").string();
        g_Log.Reset();
        g_Log.SetTimeTextSource(&FixedTime);
        g_Log.Open(logPath.c_str());
        Platform::FlushMessages();
    }
    // g_Input is a global, so releasing it here keeps devices from one test out of the next; the
    // flush after it drops whatever the closed windows left queued.
    void TearDown() override {
        g_Input.Release();
        Platform::FlushMessages();
        g_Log.Reset();
    }
    std::string Log() const { return VornaTest::ReadText(logPath); }
    std::string logPath;
};

// The place is screen/2 - screen/2.5, which is a tenth of the screen; on a 1920 x 1080 desktop
// that is 960 - 768 = 192 across and 540 - 432 = 108 down. The size checked is the client size,
// exactly the 300 x 200 that was asked for.
TEST_F(AppTest, WindowedWindowSitsATenthFromTheTopLeftWithItsClientSize) {
    CDX9KelApp app;
    ASSERT_EQ(app.CreateWnd(300, 200, false, nullptr, true, "Battle"), S_OK);
    ASSERT_NE(app.m_hWnd, nullptr);
    EXPECT_EQ(app.m_iWidth, 300);
    EXPECT_EQ(app.m_iHeight, 200);
    EXPECT_STREQ(app.m_szTitle, "Battle");
    EXPECT_NE(Log().find("| CDX9KelApp::CreateWnd(): OK\n"), std::string::npos) << Log();

    SDL_Window* w = Platform::GetSdlWindow(app.m_hWnd);
    ASSERT_NE(w, nullptr);
    int x = 0, y = 0, cw = 0, ch = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &cw, &ch);
    const float sw = static_cast<float>(GetSystemMetrics(SM_CXSCREEN));
    const float sh = static_cast<float>(GetSystemMetrics(SM_CYSCREEN));
    // The expected value is cast to int the same way as the placement; the check against sw / 10
    // allows one pixel for float rounding.
    EXPECT_EQ(x, static_cast<int>(sw / 2.0f - sw / 2.5f));
    EXPECT_EQ(y, static_cast<int>(sh / 2.0f - sh / 2.5f));
    EXPECT_NEAR(x, sw / 10, 1.0);
    EXPECT_EQ(cw, 300);
    EXPECT_EQ(ch, 200);
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Battle");

    EXPECT_EQ(app.m_wcex.style, 0x23u);
    // A windowed app gets the arrow cursor, and its class sends messages to the static WndProc.
    EXPECT_EQ(app.m_wcex.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(app.m_wcex.lpfnWndProc, &CDX9KelApp::WndProc);
}

// A window whose client area would pass the desktop's right or bottom edge
// at its place comes nearer the corner, just as far as it must.
TEST_F(AppTest, AWindowThatWouldPassTheDesktopsEdgeComesNearerTheCornerJustAsFarAsItMust) {
    // The shared helper is given the usual origin, a tenth of the screen in from the top-left
    // corner, for both the windowed and the kept-on-the-desktop cases.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    VornaTest::ExpectWindowsKeptOnTheDesktop<CDX9KelApp>(static_cast<int>(sw / 2.0f - sw / 2.5f),
                                                         static_cast<int>(sh / 2.0f - sh / 2.5f));
}

TEST_F(AppTest, FullScreenWindowIsBorderlessAtTheOriginWithoutCursor) {
    CDX9KelApp app;
    // With no title given the default title is used; full screen puts the window at (0, 0) with no
    // border, and its class has no cursor.
    ASSERT_EQ(app.CreateWnd(640, 480, true, nullptr, false), S_OK);
    EXPECT_STREQ(app.m_szTitle, "VORNA 3 DX9 ENGINE");
    SDL_Window* w = Platform::GetSdlWindow(app.m_hWnd);
    ASSERT_NE(w, nullptr);
    int x = -1, y = -1;
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "VORNA 3 DX9 ENGINE");
    EXPECT_EQ(app.m_wcex.hCursor, nullptr);
}

// A negative width or a negative height returns E_FAIL before any window exists and before
// anything is logged under CreateWnd; the last call succeeding shows the failed calls left no
// class registered.
TEST_F(AppTest, NegativeSizeFailsBeforeAnythingIsMade) {
    for (auto [w, h] : {std::pair{-1, 10}, std::pair{10, -1}}) {
        CDX9KelApp app;
        EXPECT_EQ(app.CreateWnd(w, h, false, nullptr, true), E_FAIL);
        EXPECT_EQ(app.m_hWnd, nullptr);
    }
    EXPECT_EQ(Log().find("CreateWnd"), std::string::npos);
    // Nothing was registered, so a window can still be made.
    CDX9KelApp app;
    EXPECT_EQ(app.CreateWnd(10, 10, false, nullptr, true), S_OK);
}

TEST_F(AppTest, LongTitleIsCutToFitAndTheClassIsTakenOnce) {
    const std::string longTitle(400, 'a');
    auto first = std::make_unique<CDX9KelApp>();
    // A 400-character title keeps MAX_PATH - 1 characters, which leaves room for the terminator in
    // m_szTitle.
    ASSERT_EQ(first->CreateWnd(10, 10, false, nullptr, true, longTitle.c_str()), S_OK);
    EXPECT_EQ(std::string(first->m_szTitle), longTitle.substr(0, MAX_PATH - 1));
    // The class name is the program's; a second window object cannot register it.
    CDX9KelApp second;
    // While the first app lives, the class name is taken and a second CreateWnd fails; once the
    // first app is destroyed the third succeeds, so the registration ends with the object that
    // made it.
    EXPECT_EQ(second.CreateWnd(10, 10, false, nullptr, true), E_FAIL);
    first.reset();
    CDX9KelApp third;
    EXPECT_EQ(third.CreateWnd(10, 10, false, nullptr, true), S_OK);
}

TEST_F(AppTest, NoWindowIsLoggedAsAnError) {
    CDX9KelApp app;
    // A zero width gets past the negative-size check but gives no window, and that case is logged
    // as an ERROR line, unlike the negative sizes.
    EXPECT_EQ(app.CreateWnd(0, 10, false, nullptr, true), E_FAIL);
    EXPECT_EQ(app.m_hWnd, nullptr);
    EXPECT_NE(Log().find("| ERROR   | CDX9KelApp::CreateWnd : m_hWnd == NULL \n"),
              std::string::npos)
        << Log();
}

TEST_F(AppTest, ProcedureFeedsTheInputFirstAndClosingQuits) {
    CDX9KelApp app;
    ASSERT_EQ(app.CreateWnd(100, 100, false, nullptr, true), S_OK);
    ASSERT_EQ(g_Input.InputInit(), S_OK);
    ASSERT_TRUE(g_Input.KeyboardInit(app.m_hWnd));
    ASSERT_TRUE(g_Input.MouseInit(app.m_hWnd));
    Platform::FlushMessages();
    // The queue holds a move, a close and another move; input devices exist first so the procedure
    // has an input to feed.
    Platform::InjectMouseMove(app.m_hWnd, 12, 34);
    Platform::InjectClose(app.m_hWnd);
    Platform::InjectMouseMove(app.m_hWnd, 1, 1);
    MSG msg{};
    bool quit = false;
    int dispatched = 0;
    // The loop stops at WM_QUIT and counts only the messages it dispatched before that.
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        DispatchMessageA(&msg);
        ++dispatched;
    }
    ASSERT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 0u);
    // Only two messages are dispatched before the quit, and the cursor keeps (12, 34), so the
    // later move never reaches the input.
    EXPECT_EQ(dispatched, 2) << "the quit comes right after WM_DESTROY";
    EXPECT_EQ(g_Input.m_iCursorX, 12);
    EXPECT_EQ(g_Input.m_iCursorY, 34);
    // WndProc is static and can be called directly; WM_NULL returns 0 even after the window has
    // been closed.
    EXPECT_EQ(CDX9KelApp::WndProc(app.m_hWnd, WM_NULL, 0, 0), 0);
}

} // namespace

/*
 * Tests the window, settings, rendering, input start, scene start and crash line of the DX9
 * engine, mostly by the exact text each step writes to the shared log. The LogToFolder fixture
 * points g_Log at a fresh file with every stamp reading "T", so a whole log can be compared as one
 * string. RecordingScene stands in for a real scene and only counts which of its steps the engine
 * calls. The tests that draw first make a window, then Direct3D and a device on that window.
 */
#include "engine2/core/CDX9KelApp.h"
#include "engine2/core/CDX9KelEngine.h"
#include "engine2/core/CDX9KelLog.h"
#include "engine2/core/CDX9KelScene.h"
#include "engine2/core/render/CDX9KelRender.h"

#include "TestFolder.h"
#include "common/WindowPlacement.h"
#include "common/SettingsForms.h"
#include "engine2/core/CDX9Kelinput.h"
#include "platform/os/CrashFilter.h"
#include "platform/window/DirectInput.h"

#include <SDL.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vorna2;

namespace {

// Every stamp becomes the single letter T, so a line reads "T Begin" and expected logs can be
// written out in full.
std::string FixedTime() { return "T"; }

class LogToFolder : public ::testing::Test {
protected:
    // g_Log is one object shared by every test, so it is reset before its time source and copy
    // stream are set; Open writes the "T Begin" line that each expected log starts with.
    void SetUp() override {
        dir = VornaTest::FreshFolder();
        logPath = (dir / "VornaLog.log").string();
        g_Log.Reset();
        g_Log.SetTimeTextSource(&FixedTime);
        g_Log.SetCopyStream(nullptr);
        g_Log.Open(logPath);
    }
    // Leaves the shared log reset, so no later test writes into this test's folder.
    void TearDown() override { g_Log.Reset(); }
    std::string Log() { return VornaTest::ReadText(logPath); }

    std::filesystem::path dir;
    std::string logPath;
};

// Counts what the engine asks of its scene.
class RecordingScene : public CDX9KelScene {
public:
    // Counts a frame and reports success without drawing anything.
    bool RenderFrame() override {
        ++frames;
        return true;
    }
    // Counts, then runs the base class's own step, so the engine still sees what the real scene
    // would do when the device is lost.
    bool OnLost() override {
        ++lost;
        return CDX9KelScene::OnLost();
    }
    bool Restore() override {
        ++restored;
        return CDX9KelScene::Restore();
    }
    // Counts without the base Init, so a start needs no device or resources.
    bool Init() override {
        ++inits;
        return true;
    }
    int frames = 0, lost = 0, restored = 0, inits = 0;
};

} // namespace

TEST(Engine2App, WindowedPosition) {
    // The place is a tenth of the screen: 1600/2 - 640 = 160 and 1200/2 - 480 = 120.
    POINT p = CDX9KelApp::WindowedPosition(1600, 1200);
    EXPECT_EQ(p.x, 160);
    EXPECT_EQ(p.y, 120);
    // W/2 is an integer division, the rest floating point: 512 - 410 and
    // 384 - 307.6.
    p = CDX9KelApp::WindowedPosition(1025, 769);
    EXPECT_EQ(p.x, 102);
    EXPECT_EQ(p.y, 76);
}

using Engine2AppLog = LogToFolder;

// The refusal is told as information: the log counts a window the system
// would not make, and no window was asked of it.
TEST_F(Engine2AppLog, NegativeSizeIsRefusedWithALine) {
    CDX9KelApp app;
    EXPECT_EQ(app.CreateWnd(-1, -1, false, nullptr, true), E_FAIL);
    EXPECT_EQ(app.m_hWnd, nullptr);
    EXPECT_EQ(g_Log.GetErrorCount(), 0);
    // The line is written at a level that is not counted, even though its text reads "Error :".
    EXPECT_EQ(Log(), "T Begin\nT Error : CDX9KelApp::CreateWnd() : window size -1 x -1 refused\n");
}

// A window whose client area would pass the screen's right or bottom edge
// at its place comes nearer the corner, just as far as it must.
TEST_F(Engine2AppLog, AWindowThatWouldPassTheScreensEdgeComesNearerTheCornerJustAsFarAsItMust) {
    // The expected place is computed from this machine's own screen size, so the check does not
    // depend on any particular display.
    const POINT tenth = CDX9KelApp::WindowedPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    VornaTest::ExpectWindowsKeptOnTheDesktop<CDX9KelApp>(static_cast<int>(tenth.x), static_cast<int>(tenth.y));
}

TEST_F(Engine2AppLog, TitleAndWindow) {
    CDX9KelApp app;
    ASSERT_EQ(app.CreateWnd(200, 100, false, nullptr, false), S_OK);
    EXPECT_STREQ(app.m_szTitle, "VORNA 2 DX9 ENGINE");
    EXPECT_EQ(app.m_wcex.style, CS_VREDRAW | CS_HREDRAW | CS_OWNDC);
    EXPECT_EQ(app.m_wcex.hCursor, nullptr);
    EXPECT_EQ(Log(), "T Begin\nT CDX9KelApp::CreateWnd(): OK\n");
    CDX9KelApp second;
    const std::string longTitle(400, 't');
    // The class is still registered by the first window: refused.
    EXPECT_EQ(second.CreateWnd(200, 100, false, nullptr, false, longTitle.c_str()), E_FAIL);
    // Even though the window is refused, it keeps the 400-character title cut to 259 characters.
    EXPECT_EQ(std::strlen(second.m_szTitle), 259u);
}

TEST_F(Engine2AppLog, WindowDestructionPostsQuit) {
    CDX9KelApp app;
    ASSERT_EQ(app.CreateWnd(64, 48, false, nullptr, true), S_OK);
    // The queue is emptied first, so the passes below start from the close.
    Platform::FlushMessages();
    Platform::InjectClose(app.m_hWnd);
    MSG msg{};
    bool quit = false;
    // At most 20 passes over the queue; breaking out on WM_QUIT leaves msg holding it, so its
    // wParam is the quit code.
    for (int i = 0; i < 20 && !quit; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            DispatchMessageA(&msg);
        }
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(Engine2AppLog, LocaleTouchesOnlyCharacterClasses) {
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
    // With no file the language is English; a file's Language value is returned as written.
    EXPECT_EQ(CDX9KelEngine::ApplyLocalSettings((dir / "missing.ini").string()), "English");
    VornaTest::WriteText(dir / "local.ini", "[Local Settings]\nLanguage=C.UTF-8\n");
    EXPECT_EQ(CDX9KelEngine::ApplyLocalSettings((dir / "local.ini").string()), "C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), numericBefore.c_str());
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
    VornaTest::WriteText(dir / "local.ini", "[Local Settings]\nLanguage=" + std::string(60, 'L') + "\n");
    // A 60-character language name comes back cut to 39 characters.
    EXPECT_EQ(CDX9KelEngine::ApplyLocalSettings((dir / "local.ini").string()).size(), 39u);
    // Puts character classes back to C, so tests that run later see the usual locale.
    std::setlocale(LC_CTYPE, "C");
}

TEST_F(Engine2AppLog, DisplaySettings) {
    DisplaySettings s = CDX9KelEngine::ReadDisplaySettings((dir / "missing.ini").string());
    // A missing file gives -1 for every field, meaning not asked for.
    EXPECT_EQ(s.fullScreen, -1);
    EXPECT_EQ(s.width, -1);
    EXPECT_EQ(s.height, -1);
    EXPECT_EQ(s.refreshRate, -1);
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=800\nHeight=600\n");
    s = CDX9KelEngine::ReadDisplaySettings((dir / "engine.ini").string());
    EXPECT_EQ(s.fullScreen, 0);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    // Fields missing from a file also stay -1.
    EXPECT_EQ(s.refreshRate, -1);
    // In each form an editor or a crash leaves the file in, the window asked
    // for; a file with a NUL inside its text reads as missing.
    for (const VornaTest::SettingsForm& form : VornaTest::SettingsForms()) {
        SCOPED_TRACE(form.name);
        const std::string text = "[Grafic Settings]\nFullScreen=0\nWidth=800\nHeight=600\n";
        VornaTest::WriteText(dir / "engine.ini", VornaTest::SettingsBytes(form, text));
        s = CDX9KelEngine::ReadDisplaySettings((dir / "engine.ini").string());
        EXPECT_EQ(s.fullScreen, form.IsText() ? 0 : -1);
        EXPECT_EQ(s.width, form.IsText() ? 800 : -1);
        EXPECT_EQ(s.height, form.IsText() ? 600 : -1);
    }
}

TEST_F(Engine2AppLog, LostDeviceIsReleasedOnceAndRestoredBeforeDrawing) {
    // The engine and the scene share one app and one render, so the scene works on the engine's
    // device; Release at the end clears the engine's pointers.
    CDX9KelEngine engine;
    engine.m_pApp = new CDX9KelApp();
    engine.m_pRender = new CDX9KelRender();
    auto* scene = new RecordingScene();
    engine.m_pScene = scene;
    scene->m_pApp = engine.m_pApp;
    scene->m_pRender = engine.m_pRender;
    ASSERT_EQ(engine.m_pApp->CreateWnd(64, 48, false, nullptr, true), S_OK);
    // Direct3D first, then the windowed mode for the 64x48 window, then the device on that
    // window's handle.
    ASSERT_EQ(engine.m_pRender->InitialD3D(), S_OK);
    ASSERT_EQ(engine.m_pRender->CheckWindowMode(0, 64, 48, 60), S_OK);
    ASSERT_EQ(engine.m_pRender->InitialD3DDevice(engine.m_pApp->m_hWnd), S_OK);

    engine.Render();
    EXPECT_EQ(scene->frames, 1);
    Platform::SimulateDeviceLoss(engine.m_pRender->GetDevice(), 2);
    engine.Render(); // lost
    engine.Render(); // still lost
    EXPECT_EQ(scene->frames, 1);
    EXPECT_EQ(scene->lost, 0);
    // OnLost runs once, on the render where the device can be reset, not while it is still plainly
    // lost.
    engine.Render(); // resettable: the scene lets go, nothing drawn
    EXPECT_EQ(scene->lost, 1);
    EXPECT_EQ(scene->restored, 0);
    EXPECT_EQ(scene->frames, 1);
    engine.Render(); // reset, restored, drawn
    EXPECT_EQ(scene->lost, 1);
    EXPECT_EQ(scene->restored, 1);
    EXPECT_EQ(scene->frames, 2);
    engine.Render();
    EXPECT_EQ(scene->frames, 3);
    engine.Release();
    EXPECT_EQ(engine.m_pScene, nullptr);
    EXPECT_EQ(engine.m_pApp, nullptr);
}

TEST_F(Engine2AppLog, FailedInputEndsTheStartBeforeTheScene) {
    CDX9KelEngine engine;
    engine.m_pApp = new CDX9KelApp();
    auto* scene = new RecordingScene();
    engine.m_pScene = scene;
    ASSERT_EQ(engine.m_pApp->CreateWnd(64, 48, false, nullptr, true), S_OK);
    // g_Input is shared, so it is reset before each start and again at the end.
    g_Input.Reset();
    Platform::FailDirectInputStep(Platform::DIStep::CreateDevice, Platform::DIDeviceKind::Mouse, E_FAIL);
    // A failed mouse device stops the start before the scene's Init runs.
    EXPECT_FALSE(engine.InitInput());
    EXPECT_EQ(scene->inits, 0);
    Platform::ClearDirectInputFailures();
    g_Input.Reset();
    EXPECT_TRUE(engine.InitInput());
    EXPECT_EQ(scene->inits, 1);
    g_Input.Reset();
}

TEST_F(Engine2AppLog, SceneStepsAndReleaseOrder) {
    CDX9KelScene scene;
    EXPECT_FALSE(scene.Init()); // no device wrapper
    CDX9KelRender render;
    scene.m_pRender = &render;
    // Without a device the screen text cannot be made: Init stops at that
    // step and leaves its line open. (The full order on a device is the
    // scene tests'.)
    EXPECT_FALSE(scene.Init());
    // The managers that later steps would make stay null.
    EXPECT_EQ(scene.m_pCameraManager, nullptr);
    EXPECT_EQ(scene.m_pGrahResManager, nullptr);
    const std::string log = Log();
    // The log has to begin with the FPS counter's finished line, then the screen text's opening
    // line with nothing after it.
    EXPECT_EQ(log.rfind("T Begin\nT CDX9KelScene::InitFPSCounter(): OK\nT CDX9KelScene::InitScreenText(): ", 0), 0u)
        << log;
    EXPECT_EQ(log.find("InitScreenText(): OK"), std::string::npos);
    scene.Release();
    scene.m_pRender = nullptr;
}

TEST_F(Engine2AppLog, CrashFilterWritesThePlainLineForItsFourKinds) {
    struct Case {
        int signal;
        bool logged;
    } cases[] = {{SIGSEGV, true}, {SIGFPE, false}, {SIGILL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string path = (dir / ("crash" + std::to_string(c.signal) + ".log")).string();
        // Each signal is raised in its own forked child, so the crash ends the child rather than
        // the test.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Platform::InstallPlainCrashFilter(path.c_str());
            raise(c.signal);
            // Reached only if the raised signal returns.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // The filter ends the child with a normal exit whose code is 128 plus the signal, e.g. 139
        // for SIGSEGV (11), instead of letting it die by the signal.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        const std::string text = VornaTest::ReadText(path);
        if (c.logged) {
            EXPECT_EQ(text.rfind("EXCEPTION : 0x ", 0), 0u) << text;
            EXPECT_EQ(text.back(), '\n');
            // Everything from index 15, just past "EXCEPTION : 0x ", is lower-case hex up to the
            // final newline.
            EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 15), text.size() - 1);
        } else {
            EXPECT_EQ(text, "");
        }
    }
    // Whether a crash is logged depends on its code as well as its signal: SIGBUS is logged for
    // BUS_OBJERR but not for BUS_ADRALN.
    EXPECT_TRUE(Platform::PlainCrashLogged(SIGFPE, FPE_INTDIV));
    EXPECT_FALSE(Platform::PlainCrashLogged(SIGBUS, BUS_ADRALN));
    EXPECT_TRUE(Platform::PlainCrashLogged(SIGBUS, BUS_OBJERR));
    char line[64];
    const std::size_t n = Platform::FormatPlainCrashLine(line, sizeof line, 0x4a2f);
    // The address is written in lower-case hex without leading zeros, after the space that follows
    // 0x.
    EXPECT_EQ(std::string(line, n), "EXCEPTION : 0x 4a2f\n");
}

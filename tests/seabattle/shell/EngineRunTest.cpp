// The game's engine run whole: start-up through the game scene, frames and a
// clean release, in-process and as the seabattle program.
#include "engine3/core/CDX9KelApp.h"
#include "engine3/core/CDX9KelInput.h"
#include "engine3/core/CDX9KelLog.h"
#include "seabattle/shell/CEngine.h"
#include "platform/os/Paths.h"
#include "platform/window/Window.h"

#include "common/DeepFolders.h"
#include "common/DemoData.h"
#include "common/OwnXServer.h"
#include "common/ProgramStart.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Vorna3D;
using namespace SeaBattle;

namespace {

// The game's engine, closed by a window-close request after a few frames.
// After the second frame a burst of three wheel messages arrives.
class ClosingEngine : public CEngine {
public:
    int frames = 0;
    std::vector<float> wheelAtProcess; // the wheel each frame found
    void Process() override {
        wheelAtProcess.push_back(g_Input.m_fWheel);
        CEngine::Process();
    }
    void Render() override {
        CEngine::Render();
        ++frames;
        if (frames == 2)
            for (int notches : {1, 2, 3}) Platform::InjectWheel(m_pApp->m_hWnd, notches);
        if (frames == 6) Platform::InjectClose(m_pApp->m_hWnd);
    }
};

TEST(EngineRunTest, RunsFromStartUpThroughFramesToACleanRelease) {
    VornaTest::LinkDemoData(Platform::ProgramFolder());
    const std::string logPath = Platform::ProgramFolder() + "Vorna3Log.log";
    // Earlier tests in this process may have left a quit request behind.
    Platform::FlushMessages();
    {
        ClosingEngine engine;
        EXPECT_TRUE(engine.Run());
        EXPECT_EQ(engine.frames, 6);
        // Each message of the burst is seen by a frame of its own (the wheel
        // holds the last message's turn), and the wheel is back at 0 after.
        EXPECT_EQ(engine.wheelAtProcess, (std::vector<float>{0.0f, 0.0f, 120.0f, 240.0f, 360.0f, 0.0f}));
        EXPECT_EQ(engine.m_pScene, nullptr);
        EXPECT_EQ(engine.m_pRender, nullptr);
        EXPECT_EQ(engine.m_pApp, nullptr);
        EXPECT_EQ(engine.GetDataFolder(), Platform::ProgramFolder());
    }
    g_Log.EndSummary();
    const std::string log = VornaTest::ReadText(logPath);
    const char* lines[] = {"Begin\n",
                           "CDX9KelEngine::Run()\n",
                           "CDX9KelEngine::InitInterfaces(): OK\n",
                           "CDX9Kelapp::InitialD3D(): OK\n",
                           "CDX9KelRender::SetWindowMode(): OK\n",
                           "CDX9KelApp::CreateWnd(): OK\n",
                           "Processor: ",
                           "Video: ",
                           "Pixel Shader: 3.0\n",
                           "Vertex Shader: 3.0\n",
                           "Max Texture Width: ",
                           "Max Texture Height: ",
                           "CDX9KelRender::InitialD3DDevice(): OK\n",
                           "CDX9KelEngine::Run() : Start Main Loop\n",
                           "CDX9KelEngine::Run() : Release\n",
                           "CEngine::Release() : Close sound thread\n",
                           "End\n",
                           "ERRORS COUNT: 0"};
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
        if (found != std::string::npos) at = found;
    }
    g_Log.Reset();
}

// The built program in a folder of its own, started from another folder.
struct ProgramRun {
    int exitCode = -1;
    std::string log;
    std::string err;
};

// `environment` goes before the program on the shell's line ("env -u A
// B=c"); `useLocalDirectory` sets the demo's UseLocalDirectory to 1; a
// non-empty `engineIni` replaces the demo's "engine.ini".
ProgramRun RunSeabattle(const fs::path& root, const char* videoDriver, bool closeWhenRunning,
                        const std::string& environment = std::string(), bool useLocalDirectory = false,
                        const std::string& engineIni = std::string()) {
    const fs::path program = root / "program";
    fs::create_directories(program);
    fs::copy_file(fs::path(VORNA_BIN_DIR) / "seabattle", program / "seabattle");
    VornaTest::LinkDemoData(program);
    if (!engineIni.empty()) VornaTest::WriteText(program / "engine.ini", engineIni);
    if (useLocalDirectory) {
        std::string folders = VornaTest::ReadText(program / "folders.ini");
        const std::size_t at = folders.find("UseLocalDirectory=0");
        EXPECT_NE(at, std::string::npos) << folders;
        if (at != std::string::npos) folders.replace(at, 19, "UseLocalDirectory=1");
        VornaTest::WriteText(program / "folders.ini", folders);
    }
    const std::string exe = (program / "seabattle").string();
    const std::string log = (program / "Vorna3Log.log").string();
    const std::string rc = (root / "rc.txt").string();
    const std::string err = (root / "err.txt").string();
    std::string script = "cd '" + root.string() + "' && " + environment + " SDL_VIDEODRIVER=" + videoDriver +
                         " ALSOFT_DRIVERS=null '" + exe + "' >/dev/null 2>'" + err + "' & pid=$!; ";
    if (closeWhenRunning)
        // SIGTERM reaches the program as a quit request once its main loop runs.
        script += "i=0; while [ $i -lt 600 ] && ! grep -q 'Start Main Loop' '" + log +
                  "' 2>/dev/null; do sleep 0.05; i=$((i+1)); done; kill -TERM $pid; ";
    script += "wait $pid; echo $? > '" + rc + "'";
    const int shell = std::system(script.c_str());
    EXPECT_EQ(shell, 0);
    ProgramRun run;
    const std::string code = VornaTest::ReadText(rc);
    if (!code.empty()) run.exitCode = std::atoi(code.c_str());
    run.log = VornaTest::ReadText(log);
    run.err = VornaTest::ReadText(err);
    return run;
}

TEST(SeabattleProgramTest, QuitsCleanlyWithExitCodeZeroOnACloseRequest) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const ProgramRun run = RunSeabattle(VornaTest::FreshFolder(), "offscreen", true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.log.find("Window mode: 1\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("CDX9KelEngine::Run() : Start Main Loop\n"), std::string::npos);
    EXPECT_NE(run.log.find("CDX9KelEngine::Run() : Release\n"), std::string::npos);
    EXPECT_NE(run.log.find("ERRORS COUNT: 0"), std::string::npos);
}

TEST(SeabattleProgramTest, WithoutAnyDisplayStartUpFailsWithANonZeroExitCode) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const ProgramRun run = RunSeabattle(VornaTest::FreshFolder(), "nonexistent", false);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.log.find("m_pD3D == NULL\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Start Main Loop"), std::string::npos);
    EXPECT_NE(run.log.find("ERRORS COUNT: 1"), std::string::npos);
}

// Where the program folder cannot be named within the system's limit, or
// the per-user data folder the settings ask for is longer than it, the
// program says so in one line and ends before it opens a window; the line
// goes to the log too when the log's folder can be named.
TEST(SeabattleProgramTest, AFolderPastThePathLimitEndsTheStartWithALineThatSaysSo) {
    const fs::path root = VornaTest::FreshFolder();
    const std::string longHome = "/" + std::string(4096, 'x');
    const std::string userData = "[User Data]\nUseLocalDirectory=1\nUserLocalDirectory=Vorna\\\n";
    struct Case {
        std::size_t folderBytes; // of the program folder, beyond the test's folder
        std::string dataHome;    // $XDG_DATA_HOME, unchanged when empty
        std::string folders;     // "folders.ini" beside the program, none when empty
        std::string line;
        bool logged;
    };
    const Case cases[] = {
        {4098, "", "", "seabattle : the program folder cannot be named within 4096 bytes", false},
        {4101, longHome, "", "seabattle : the program folder cannot be named within 4096 bytes", false},
        {(root / "far").string().size() + 5, longHome, userData,
         "seabattle : the user-data folder (from XDG_DATA_HOME) is longer than 4096 bytes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderBytes);
        const VornaTest::FarProgramFolder program(root / "far", c.folderBytes, "game");
        ASSERT_TRUE(program.AddProgram("seabattle"));
        if (!c.folders.empty()) VornaTest::WriteText(root / "far" / "game" / "folders.ini", c.folders);
        std::map<std::string, std::string> environment;
        if (!c.dataHome.empty()) environment["XDG_DATA_HOME"] = c.dataHome;
        const VornaTest::FarProgramFolder::Run run = program.Start("seabattle", {}, environment);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.line + "\n");
        const std::string log = program.ReadFile("Vorna3Log.log");
        if (c.logged) {
            EXPECT_NE(log.find(" | ERROR   | " + c.line + "\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("CDX9KelEngine::Run()"), std::string::npos) << log;
            EXPECT_NE(log.find("ERRORS COUNT: 1"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// The per-user data folder is checked only where the settings use it: with
// the demo's UseLocalDirectory=0 a home folder past the limit is no reason
// not to start; with 1 the start ends with the line that names where the
// folder came from.
TEST(SeabattleProgramTest, AHomePastThePathLimitEndsTheStartOnlyWhereTheSettingsUseTheUserDataFolder) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const fs::path root = VornaTest::FreshFolder();
    const std::string longHome = "env -u XDG_DATA_HOME HOME=/" + std::string(4096, 'x');
    {
        const ProgramRun run = RunSeabattle(root / "demo", "offscreen", true, longHome);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("user-data folder"), std::string::npos) << run.err;
        EXPECT_NE(run.log.find("CDX9KelEngine::Run() : Start Main Loop\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("ERRORS COUNT: 0"), std::string::npos) << run.log;
    }
    const std::string line = "seabattle : the user-data folder (from HOME) is longer than 4096 bytes";
    const ProgramRun run = RunSeabattle(root / "local", "offscreen", false, longHome, true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, line + "\n");
    EXPECT_NE(run.log.find(" | ERROR   | " + line + "\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("CDX9KelEngine::Run()"), std::string::npos) << run.log;
}

// The battle program reads "folders.ini" before it opens its log (the log's
// folder depends on it). A "folders.ini" that holds a NUL byte is no text
// file: the program runs on its default folders, and the report of it, made
// before the log opened, goes to the error stream at once and is the log's
// line after "Begin", the one line in the whole run that names the file.
// (The report went nowhere: the log never named the file.)
TEST(SeabattleProgramTest, AFoldersIniThatIsNoTextIsNamedByTheLogsFirstLines) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const fs::path program = VornaTest::DemoProgramFolder(VornaTest::FreshFolder(), "seabattle");
    VornaTest::WriteText(program / "folders.ini", std::string("[User Data]\nUseLocalDirectory=0\n\0\n", 34));
    // No display: the start ends where the device is made.
    const VornaTest::TerminalRun run =
        VornaTest::RunFromTerminal(program, "seabattle", {{"SDL_VIDEODRIVER", "nonexistent"}});
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1);
    const std::string note =
        "Profile : read as no settings: not a text file : " + fs::canonical(program).string() + "/folders.ini";
    EXPECT_NE(run.err.find(note + "\n"), std::string::npos) << run.err;
    const std::string log = VornaTest::ReadText(program / "Vorna3Log.log");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(at, end - at));
    }
    ASSERT_GE(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0].rfind("| 1 | ", 0), 0u) << log;
    EXPECT_EQ(lines[0].substr(lines[0].size() - 18), " |         | Begin") << log;
    EXPECT_EQ(lines[1].rfind("| 2 | ", 0), 0u) << log;
    ASSERT_GE(lines[1].size(), note.size() + 13) << log;
    EXPECT_EQ(lines[1].substr(lines[1].size() - note.size() - 13), " |         | " + note) << log;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("folders.ini") != std::string::npos; }),
              1)
        << log;
}

// A window size in "engine.ini" that no display shows (a height far past
// any screen: a "0" typed too many), or a width or height of 0 or below
// other than the unset -1, gives way to the desktop's: the program runs at
// that size, and one information line names the settings file, the size
// asked for and the size taken. A size merely unset is taken as the
// desktop's without a word. Windowed and full screen, on the offscreen
// driver and on X.
TEST(SeabattleProgramTest, AWindowSizeNoDisplayShowsRunsAtTheDesktopsSizeWithALineThatSaysSo) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const fs::path root = VornaTest::FreshFolder();
    struct Case {
        const char* name;
        const char* settings;
        const char* asked; // the size the line names, "" for no line
        const char* videoDriver; // "" for X, on a desktop of its own
    } cases[] = {
        {"windowed, a height far past the screen", "FullScreen=0\nWidth=1024\nHeight=76800\n", "1024 x 76800",
         "offscreen"},
        {"full screen, a width of 0", "FullScreen=1\nWidth=0\nHeight=768\n", "0 x 768", "offscreen"},
        {"windowed, no width", "FullScreen=0\nHeight=600\n", "", "offscreen"},
        {"windowed on X, a height far past the screen", "FullScreen=0\nWidth=1024\nHeight=76800\n", "1024 x 76800",
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool onX = !*c.videoDriver;
        // On X, a desktop of the case's own: this window, the size of the
        // desktop and given the focus, would cover and unfocus the windows
        // that the tests driving the suite's display are watching.
        std::unique_ptr<VornaTest::OwnDesktop> desktop;
        if (onX) {
            if (!VornaTest::OwnDesktop::Available()) continue;
            desktop = std::make_unique<VornaTest::OwnDesktop>(1024, 768);
            ASSERT_TRUE(desktop->Ready()) << "the X server of 1024 x 768 did not start";
        }
        const fs::path folder = root / ("run" + std::to_string(n++));
        const ProgramRun run = RunSeabattle(folder, onX ? "x11" : c.videoDriver, true, std::string(), false,
                                            std::string("[Grafic Settings]\n") + c.settings);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.log.find("CDX9KelEngine::Run() : Start Main Loop\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("ERRORS COUNT: 0"), std::string::npos) << run.log;
        // The size the window was made at: the desktop's, which the line names.
        auto logged = [&](const std::string& key) {
            const std::size_t at = run.log.find(key);
            return at == std::string::npos ? -1 : std::atoi(run.log.c_str() + at + key.size());
        };
        const int width = logged("Resolution X: "), height = logged("Resolution Y: ");
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_LT(height, 76800);
        if (onX) {
            EXPECT_EQ(width, 1024);
            EXPECT_EQ(height, 768);
        }
        const std::string file = fs::canonical(folder / "program").string() + "/engine.ini: a window of ";
        if (!*c.asked) {
            EXPECT_EQ(run.log.find(file), std::string::npos) << run.log;
            continue;
        }
        const std::string line = file + c.asked + " was asked for; the desktop's " + std::to_string(width) + " x " +
                                 std::to_string(height) + " is taken\n";
        EXPECT_NE(run.log.find(" |         | " + line), std::string::npos) << run.log;
        const std::size_t at = run.log.find(line);
        ASSERT_NE(at, std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(line, at + 1), std::string::npos) << run.log; // one line
        EXPECT_LT(at, run.log.find("CDX9KelApp::CreateWnd(): OK"));
    }
}

// From a terminal without a desktop (no display variable at all), or with a
// display named that no server answers on, no window can be opened: the
// start ends where the window is made, with the window's log line and one
// that says why, and the program exits at once with a non-zero code instead
// of running on for no one.
TEST(SeabattleProgramTest, WithoutADisplayTheStartEndsAtTheWindowWithALineThatSaysSo) {
    ASSERT_TRUE(fs::exists(fs::path(VORNA_BIN_DIR) / "seabattle")) << "build the seabattle program first";
    const fs::path root = VornaTest::FreshFolder();
    const std::string freeDisplay = VornaTest::FreeDisplayName();
    ASSERT_FALSE(freeDisplay.empty());
    const std::string line = "seabattle : no display could be opened\n";
    for (const std::string& display : {std::string(), freeDisplay}) {
        SCOPED_TRACE("DISPLAY=" + display);
        const fs::path program = VornaTest::DemoProgramFolder(root / ("display" + display), "seabattle");
        const VornaTest::TerminalRun run = VornaTest::RunFromTerminal(
            program, "seabattle", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        const std::string log = VornaTest::ReadText(program / "Vorna3Log.log");
        const std::size_t window = log.find(" | ERROR   | CDX9KelApp::CreateWnd : m_hWnd == NULL \n");
        ASSERT_NE(window, std::string::npos) << log;
        // The line that says why is information: the window's line is the
        // one error.
        EXPECT_NE(log.find(" |         | " + line, window), std::string::npos) << log;
        EXPECT_EQ(log.find("Start Main Loop"), std::string::npos) << log;
        EXPECT_NE(log.find("ERRORS COUNT: 1\n"), std::string::npos) << log;
    }
}

} // namespace

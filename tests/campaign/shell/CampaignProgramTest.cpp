// The campaign program itself: it starts from its own folder, and a start
// that fails ends it with a non-zero exit code and the reason in its log.
#include "campaign/shell/CEngine.h"

#include "TestFolder.h"
#include "common/DeepFolders.h"
#include "common/OwnXServer.h"
#include "common/ProgramStart.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(CampaignProgram, EngineHasNoArrowCursor) {
    EXPECT_FALSE(VornaCampaign::g_Engine.m_bShowArrowCursor);
    EXPECT_EQ(VornaCampaign::g_Engine.m_pScene, nullptr);
}

TEST(CampaignProgram, FailedStartExitsNonZero) {
    const std::filesystem::path dir = VornaTest::FreshFolder();
    const std::filesystem::path program = dir / "campaign";
    std::error_code ec;
    std::filesystem::create_hard_link(std::filesystem::path(VORNA_BIN_DIR) / "campaign", program, ec);
    if (ec) std::filesystem::copy_file(std::filesystem::path(VORNA_BIN_DIR) / "campaign", program);
    // A window without a size is refused.
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\n");
    VornaTest::WriteText(dir / "local.ini", "[Local Settings]\nLanguage=English\n");
    const std::string command = "cd '" + dir.string() + "' && ./campaign >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = VornaTest::ReadText(dir / "VornaLog.log");
    EXPECT_NE(log.find(" Begin\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error : CDX9KelApp::CreateWnd() : window size -1 x -1 refused\n"), std::string::npos) << log;
    EXPECT_NE(log.find("engine.ini: a window of -1 x -1 cannot be made\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Start Main Loop"), std::string::npos);
    // Both lines are information: the window object refuses a negative size
    // before any window is asked of the system, and only that counts.
    EXPECT_EQ(log.find("All Errors:"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 5), " End\n");
}

// A window size in "engine.ini" that no window can have (a width of 0, a
// negative height: the render device keeps them) ends the start where the
// window is made, and one more line names the settings file and the size;
// the log copies it to the error stream. Both lines beside the window
// object's are information: the log counts one error where the system
// would not make the window, none where the window object refused the size
// itself. Windowed and full screen, on the offscreen driver and on X.
TEST(CampaignProgram, AWindowTheSettingsAskForThatCannotBeMadeNamesTheFileAndTheSize) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VORNA_BIN_DIR) / "campaign"));
    const std::filesystem::path root = VornaTest::FreshFolder();
    struct Case {
        const char* name;
        const char* settings;
        const char* size;
        const char* windowLine; // the window object's line before it
        const char* errors;     // the log's error count, "" for none
        const char* videoDriver; // "" for X, on a desktop of its own
    } cases[] = {
        {"a width of 0", "FullScreen=0\nWidth=0\nHeight=768\n", "0 x 768", "CDX9KelApp::CreateWnd(): Error\n", "1",
         "offscreen"},
        {"full screen, a height of 0", "FullScreen=1\nWidth=1024\nHeight=0\n", "1024 x 0",
         "CDX9KelApp::CreateWnd(): Error\n", "1", "offscreen"},
        {"a negative height", "FullScreen=0\nWidth=1024\nHeight=-768\n", "1024 x -768",
         "Error : CDX9KelApp::CreateWnd() : window size 1024 x -768 refused\n", "", "offscreen"},
        {"a width of 0 on X", "FullScreen=0\nWidth=0\nHeight=768\n", "0 x 768", "CDX9KelApp::CreateWnd(): Error\n",
         "1", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On X, a desktop of the case's own: the suite's display belongs to
        // the tests that drive windows on it.
        std::unique_ptr<VornaTest::OwnDesktop> desktop;
        if (!*c.videoDriver) {
            if (!VornaTest::OwnDesktop::Available()) continue;
            desktop = std::make_unique<VornaTest::OwnDesktop>(1024, 768);
            ASSERT_TRUE(desktop->Ready()) << "the X server of 1024 x 768 did not start";
        }
        const std::filesystem::path program =
            VornaTest::DemoProgramFolder(root / ("run" + std::to_string(n++)), "campaign");
        VornaTest::WriteText(program / "engine.ini", std::string("[Grafic Settings]\n") + c.settings);
        const VornaTest::TerminalRun run =
            VornaTest::RunFromTerminal(program, "campaign", {{"SDL_VIDEODRIVER", c.videoDriver}});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        const std::string line = std::filesystem::canonical(program).string() + "/engine.ini: a window of " +
                                 c.size + " cannot be made\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        const std::string log = VornaTest::ReadText(program / "VornaLog.log");
        const std::size_t window = log.find(c.windowLine);
        ASSERT_NE(window, std::string::npos) << log;
        EXPECT_NE(log.find(line, window), std::string::npos) << log;
        EXPECT_EQ(log.find("Start Main Loop"), std::string::npos) << log;
        if (*c.errors)
            EXPECT_NE(log.find(std::string("All Errors:\n ") + c.errors + "\n"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("All Errors:"), std::string::npos) << log;
    }
}

// Where the program folder cannot be named within the system's limit, or
// the per-user data folder is longer than it, the campaign says so in one
// line and ends before it opens a window; beside a program folder that can
// be named, the line is in the log too (which copies it to the error
// stream, after its time stamp).
TEST(CampaignProgram, AFolderPastThePathLimitEndsTheStartWithALineThatSaysSo) {
    const std::filesystem::path root = VornaTest::FreshFolder();
    {
        const VornaTest::FarProgramFolder program(root / "far", 4099, "game");
        ASSERT_TRUE(program.AddProgram("campaign"));
        const VornaTest::FarProgramFolder::Run run = program.Start("campaign", {});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "campaign : the program folder cannot be named within 4096 bytes\n");
        EXPECT_EQ(program.ReadFile("VornaLog.log"), "");
    }
    // The saves always lie in the per-user data folder: the line names the
    // variable it comes from.
    const std::string longFolder = "/" + std::string(4096, 'x');
    const std::map<std::string, std::string> longXdg{{"XDG_DATA_HOME", longFolder}};
    const std::map<std::string, std::string> longHome{{"XDG_DATA_HOME", ""}, {"HOME", longFolder}};
    for (const auto& [environment, variable] : {std::pair{longXdg, "XDG_DATA_HOME"}, std::pair{longHome, "HOME"}}) {
        SCOPED_TRACE(variable);
        const VornaTest::FarProgramFolder program(root / "near", (root / "near").string().size() + 5, "game");
        ASSERT_TRUE(program.AddProgram("campaign"));
        const VornaTest::FarProgramFolder::Run run = program.Start("campaign", {}, environment);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        const std::string line =
            "campaign : the user-data folder (from " + std::string(variable) + ") is longer than 4096 bytes\n";
        const std::string log = program.ReadFile("VornaLog.log");
        EXPECT_NE(log.find(" Begin\n" + line), std::string::npos) << log;
        EXPECT_EQ(log.find("CDX9KelEngine::Run()"), std::string::npos) << log;
        EXPECT_NE(log.find("All Errors:\n 1\n"), std::string::npos) << log;
        const std::size_t at = run.err.find(line);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err; // one line
    }
}

// From a terminal without a desktop (no display variable at all), or with a
// display named that no server answers on, no window can be opened: the
// start ends where the window is made, with the window's "Error" and a line
// that says why (the log copies both to the error stream), and the program
// exits at once with a non-zero code instead of running on for no one.
TEST(CampaignProgram, WithoutADisplayTheStartEndsAtTheWindowWithALineThatSaysSo) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VORNA_BIN_DIR) / "campaign"));
    const std::filesystem::path root = VornaTest::FreshFolder();
    const std::string freeDisplay = VornaTest::FreeDisplayName();
    ASSERT_FALSE(freeDisplay.empty());
    const std::string line = "campaign : no display could be opened\n";
    for (const std::string& display : {std::string(), freeDisplay}) {
        SCOPED_TRACE("DISPLAY=" + display);
        const std::filesystem::path program = VornaTest::DemoProgramFolder(root / ("display" + display), "campaign");
        const VornaTest::TerminalRun run = VornaTest::RunFromTerminal(
            program, "campaign", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Error\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
        const std::string log = VornaTest::ReadText(program / "VornaLog.log");
        const std::size_t window = log.find("CDX9KelApp::CreateWnd(): Error\n");
        ASSERT_NE(window, std::string::npos) << log;
        EXPECT_NE(log.find(line, window), std::string::npos) << log;
        EXPECT_EQ(log.find("Start Main Loop"), std::string::npos) << log;
        // The window's "Error" is the one error; the line that says why is
        // information.
        EXPECT_NE(log.find("All Errors:\n 1\n"), std::string::npos) << log;
    }
}

// The campaign reads "local.ini" before it opens its log. A "local.ini" that
// holds a NUL byte is no text file: the report of it, made before the log
// opened, goes to the error stream at once and follows "Begin" in the log,
// once in the whole run (the log does not copy it to the error stream
// again). Where no log can be made (a folder stands in its place) the line
// is on the error stream only. (The report went nowhere: the log never
// named the file.)
TEST(CampaignProgram, ALocalIniMadeBeforeTheLogOpensIsNamedByTheLogsFirstLines) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VORNA_BIN_DIR) / "campaign"));
    const std::filesystem::path root = VornaTest::FreshFolder();
    for (const bool logMade : {true, false}) {
        SCOPED_TRACE(logMade ? "with its log" : "without a log");
        const std::filesystem::path program =
            VornaTest::DemoProgramFolder(root / (logMade ? "log" : "nolog"), "campaign");
        std::filesystem::remove(program / "local.ini");
        VornaTest::WriteText(program / "local.ini", std::string("[Local Settings]\nLanguage=English\n\0\n", 36));
        // A window without a size is refused: the start ends there.
        VornaTest::WriteText(program / "engine.ini", "[Grafic Settings]\nFullScreen=0\n");
        if (!logMade) std::filesystem::create_directory(program / "VornaLog.log");
        const VornaTest::TerminalRun run =
            VornaTest::RunFromTerminal(program, "campaign", {{"SDL_VIDEODRIVER", "offscreen"}});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1);
        const std::string line = "Profile : read as no settings: not a text file : " +
                                 std::filesystem::canonical(program).string() + "/local.ini\n";
        const std::size_t at = run.err.find(line);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err; // once
        if (!logMade) continue;
        const std::string log = VornaTest::ReadText(program / "VornaLog.log");
        const std::size_t begin = log.find(" Begin\n");
        ASSERT_NE(begin, std::string::npos) << log;
        // The second line: its time stamp (24 characters), a blank and the line.
        const std::size_t second = begin + 7;
        EXPECT_EQ(log.find(line, second), second + 25) << log;
        EXPECT_EQ(log.find("local.ini", second + 25 + line.size()), std::string::npos) << log;
    }
}

namespace {

// The first system call the process `pid` waits in, as "1 0x2 ..." for a
// write(2) to its error stream; "" once it has ended.
std::string WaitingCall(pid_t pid) {
    return VornaTest::ReadText("/proc/" + std::to_string(pid) + "/syscall");
}

} // namespace

// A launcher that takes the campaign's error stream and never reads it: the
// log's copy of a line waits on the full pipe, and a stop (SIGTERM) then
// ends the program. The log keeps every line up to the one whose copy
// waits, the first ("Begin") here. (The copy went out before the line was
// closed into the file: the stop left an empty log.)
TEST(CampaignProgram, AStopWhileTheErrorStreamIsAFullPipeKeepsTheLogsLines) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VORNA_BIN_DIR) / "campaign"));
    const std::filesystem::path program = VornaTest::DemoProgramFolder(VornaTest::FreshFolder(), "campaign");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    while (::write(ends[1], "x", 1) == 1) {
    }
    ::fcntl(ends[1], F_SETFL, 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(ends[1], 2);
        ::close(ends[0]);
        ::close(ends[1]);
        if (::chdir(program.c_str()) != 0) ::_exit(120);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        ::execl("./campaign", "campaign", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ::close(ends[1]);
    // Until the program waits on its error stream (or has ended, which the
    // log then shows).
    for (;;) {
        const std::string call = WaitingCall(pid);
        if (call.empty() || call.rfind("1 0x2 ", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    // A guard against a program the stop does not end; no measure of time.
    for (int i = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
        if (i == 12000) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(ends[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string log = VornaTest::ReadText(program / "VornaLog.log");
    ASSERT_EQ(log.size(), 31u) << log;
    EXPECT_EQ(log.substr(24), " Begin\n") << log;
}

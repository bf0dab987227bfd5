// Runs the campaignsim driver as a program. Each test gives it a folder of
// its own (a hard link of the program), so the log and the INI files beside
// it belong to that test.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The exit code and the captured standard output of one run of the driver. exitCode stays -1 when
// popen fails or when the process does not exit normally, for example when a signal kills it.
struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Each test gets its own fresh folder holding the driver, so the log and any engine.ini that a
// test writes are read by that run alone.
class CampaignSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = VornaTest::FreshFolder();
        program = dir / "campaignsim";
        std::error_code ec;
        // A hard link keeps the driver's real binary without copying it. If the link fails (ec is
        // set), the file is copied instead.
        std::filesystem::create_hard_link(std::filesystem::path(VORNA_BIN_DIR) / "campaignsim", program, ec);
        // This copy_file takes no error_code, so it throws on failure and the test stops in SetUp.
        if (ec) std::filesystem::copy_file(std::filesystem::path(VORNA_BIN_DIR) / "campaignsim", program);
    }
    RunResult Run(const std::string& arguments) {
        RunResult r;
        // The command changes into the test folder so the driver finds the files beside it.
        // Standard error is thrown away, so out holds standard output only. The arguments are
        // pasted in unquoted, so callers put quotes around paths themselves, as the --picture runs
        // do.
        const std::string command = "cd '" + dir.string() + "' && ./campaignsim " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        // pclose returns a wait status. WIFEXITED and WEXITSTATUS turn it into the exit code, and
        // any other ending maps to -1.
        const int status = pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::string Log() { return VornaTest::ReadText(dir / "VornaLog.log"); }

    std::filesystem::path dir, program;
};

// The positions of the lines containing each text, in the order given; -1
// for a missing one.
std::vector<long> Positions(const std::string& text, const std::vector<std::string>& parts) {
    // Each offset is where the text first appears anywhere in the log. A later repeat of the same
    // text does not move it, and the text need not start a line.
    std::vector<long> out;
    for (const std::string& p : parts) {
        const size_t at = text.find(p);
        out.push_back(at == std::string::npos ? -1 : static_cast<long>(at));
    }
    return out;
}

} // namespace

TEST_F(CampaignSimTest, FramesRunAndTheLogTellsTheStartInOrder) {
    const RunResult r = Run("frames --frames 3 --dump");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("frames 3\n"), std::string::npos) << r.out;
    const std::string log = Log();
    const std::vector<long> at = Positions(log, {" Begin\n",
                                                 " CDX9KelEngine::Run()\n",
                                                 " CDX9KelEngine::InitInterfaces(): OK\n",
                                                 " CDX9Kelapp::InitialD3D(): OK\n",
                                                 " CDX9KelRender::CheckWindowMode(): OK\n",
                                                 " CDX9KelApp::CreateWnd(): OK\n",
                                                 " Processor: ",
                                                 " Video: ",
                                                 " Pixel Shader: ",
                                                 " Max Texture Width: ",
                                                 " Texture format D3DFMT_A8R8G8B8 :",
                                                 " Depth stencil surface format D3DFMT_D24S8 Compatible",
                                                 " Window mode: ",
                                                 " CDX9KelRender::InitialD3DDevice(): OK\n",
                                                 " CDX9Kelinput::MouseInit(): OK\n",
                                                 " CDX9KelScene::InitLightManager(): OK\n",
                                                 " CDX9KelScene::InitGUIManager(): OK\n",
                                                 " CDX9KelScene::InitScreenManager(): ",
                                                 " CDX9KelScene::InitSoundManager(): ",
                                                 " CScene::Init() : Begin\n",
                                                 " CScene::Init() : Set game data\n",
                                                 " CDX9KelGameMap::SetScene\n",
                                                 " CDX9KelAISystem::SetGameMap\n",
                                                 " CDX9KelGameSaver::SetSaveObjects\n",
                                                 " CDX9KelEngine::Run() : Start Main Loop\n",
                                                 " CDX9KelEngine::Run() : Release\n",
                                                 " COALSoundManager : shutdown\n",
                                                 " End\n"});
    // A line that is missing fails the first check. A line at or before its predecessor fails the
    // second, so a -1 also fails the order check on its own entry.
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << "line " << i << " missing\n" << log;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << "line " << i << " out of order\n" << log;
        }
    }
    // " End\n" is 5 characters long, so its last occurrence must start at size - 5. Nothing may be
    // logged after End.
    EXPECT_EQ(log.rfind(" End\n"), log.size() - 5);
    // This folder has no screens and no game data: the screens' defaults
    // file is named as not read (a note, not a second error for the same
    // failure), the game scene says so and starts anyway. The null sound
    // backend's device is the software device the campaign asks for.
    // Nothing else goes wrong.
    EXPECT_EQ(log.find("Error : CDX9KelCIIScreenManager::LoadDefaults"), std::string::npos) << log;
    // Of these five lines only the last four begin with "Error : ". The LoadDefaults line is the
    // note that the check above keeps apart from the error lines.
    for (const char* line : {" CDX9KelCIIScreenManager::LoadDefaults : xml file not read : ",
                             "Error : CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false\n",
                             "Error : CDX9KelDataIO::LoadArtillery : xml file not read : ",
                             "Error : CDX9KelGameMap::LoadAllMapsGraphicData : xml file not read : ",
                             "Error : m_pGameMap->SetMapScreen == false\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    size_t errors = 0;
    // The search starts again one character past each match, so each "Error : " is counted once.
    for (size_t at = log.find("Error : "); at != std::string::npos; at = log.find("Error : ", at + 1)) ++errors;
    EXPECT_EQ(log.find("OpenAL Device"), std::string::npos) << log;
    // Four errors are exactly the four expected "Error : " lines listed above, so any other error
    // in the log makes this fail.
    EXPECT_EQ(errors, 4u) << log;
}

TEST_F(CampaignSimTest, FramesShowTheStartScreensFromTheCampaignsScreenFolder) {
    // The window is 320 by 240 and the demo data is linked in, so the start screens can load.
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=320\nHeight=240\n");
    VornaTest::LinkDemoData(dir);
    const std::string picture = (dir / "frame.png").string();
    const RunResult r = Run("frames --frames 3 --picture '" + picture + "'");
    ASSERT_EQ(r.exitCode, 0);
    const std::string log = Log();
    EXPECT_NE(log.find(" CDX9KelCIIScreenManager::LoadScreens()\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("CDX9KelCIIScreenManager::LoadScreens() : LoadDefaults() == false"), std::string::npos) << log;
    int w = 0, h = 0, channels = 0;
    // Asking stbi_load for 3 channels gives packed RGB whatever the file holds, so pixel (x, y)
    // starts at byte (y * w + x) * 3.
    unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 320);
    // The logo screen covers the clear colour: the gold ring of its emblem
    // right of the middle, its dark blue field below.
    const unsigned char* ring = pixels + (101 * w + 220) * 3;
    // The ring pixel is at row 101, column 220: (101 * 320 + 220) * 3 = 97620.
    EXPECT_GT(ring[0], 200);
    EXPECT_GT(ring[1], 170);
    EXPECT_LT(ring[2], 130);
    const unsigned char* field = pixels + (180 * w + 100) * 3;
    EXPECT_LT(field[0], 40);
    // 0x3C 0x64 0x96 is the clear colour that PictureShowsTheClearColour finds, so this pixel must
    // have been painted over.
    EXPECT_FALSE(field[0] == 0x3C && field[1] == 0x64 && field[2] == 0x96);
    stbi_image_free(pixels);

    // Another folder named in engine.ini is where the screens are looked for.
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=320\nHeight=240\n"
                                             "[Campaign Settings]\nScreenFolder=Elsewhere\\\n");
    // With ScreenFolder set, one frame is enough for the screens to be looked for in that folder.
    ASSERT_EQ(Run("frames --frames 1").exitCode, 0);
    // That folder holds no defaults file, so the failure line comes back.
    EXPECT_NE(Log().find("LoadDefaults() == false"), std::string::npos);
}

TEST_F(CampaignSimTest, SameSeedSameRun) {
    // Both runs use the same seed and the same options. Their whole standard output, including the
    // hash line, must match byte for byte.
    const RunResult a = Run("frames --frames 4 --seed 7 --log --dump");
    const RunResult b = Run("frames --frames 4 --seed 7 --log --dump");
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("hash "), std::string::npos);
}

TEST_F(CampaignSimTest, WindowedStartWithoutASizeFails) {
    // The window is asked for without Width or Height, and the log shows the size then read as -1
    // x -1.
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\n");
    const RunResult r = Run("frames --frames 2");
    // Exit code 1 marks a start that failed, unlike the usage errors in BadArguments, which give
    // 2.
    EXPECT_EQ(r.exitCode, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Error : CDX9KelApp::CreateWnd() : window size -1 x -1 refused\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/engine.ini: a window of -1 x -1 cannot be made\n"), std::string::npos) << log;
    // The run ends before the main loop, so neither its start nor Release is logged.
    EXPECT_EQ(log.find("Start Main Loop"), std::string::npos);
    EXPECT_EQ(log.find("Release"), std::string::npos);
    // Both lines are information: the size is refused before any window is
    // asked of the system.
    EXPECT_EQ(log.find("All Errors:"), std::string::npos) << log;
}

TEST_F(CampaignSimTest, WindowedSizeFromEngineIni) {
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=320\nHeight=240\n");
    const RunResult r = Run("frames --frames 1 --dump");
    ASSERT_EQ(r.exitCode, 0);
    // The dump repeats the display settings read from engine.ini and the size of the window
    // actually made.
    EXPECT_NE(r.out.find("display full_screen 0 width 320 height 240"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window 320 240\n"), std::string::npos) << r.out;
}

TEST_F(CampaignSimTest, PictureShowsTheClearColour) {
    // No demo data is linked here, so nothing is drawn over the clear colour.
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=160\nHeight=120\n");
    const std::string picture = (dir / "frame.png").string();
    const RunResult r = Run("frames --frames 2 --picture '" + picture + "'");
    ASSERT_EQ(r.exitCode, 0);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // For a 160 by 120 picture the centre is (80, 60), so its bytes start at (60 * 160 + 80) * 3 =
    // 29040.
    const unsigned char* centre = pixels + (60 * w + 80) * 3;
    EXPECT_EQ(centre[0], 0x3C);
    EXPECT_EQ(centre[1], 0x64);
    EXPECT_EQ(centre[2], 0x96);
    stbi_image_free(pixels);
}

TEST_F(CampaignSimTest, EscapeDoesNotEndTheCampaign) {
    // The game scene keeps the developer keys off: Escape, F1, F2 and F3
    // change nothing and the run goes to its end.
    const RunResult r = Run("frames --frames 50 --key 1:ESCAPE --key 3:F1 --key 6:F3 --dump");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("frames 50\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" wireframe 0\n"), std::string::npos) << r.out;
    // The dump shows the scene's statistics and developer-key flags still at 0 after those keys.
    EXPECT_NE(r.out.find("scene statistics 0 developer_keys 0\n"), std::string::npos) << r.out;
    EXPECT_NE(Log().find(" CDX9KelEngine::Run() : Release\n"), std::string::npos);
    // Released again before it is read: the run goes on to its end.
    const RunResult held = Run("frames --frames 5 --key 1:NUMPAD6 --key 2:NUMPAD6:up --wheel 3:2 --dump");
    ASSERT_EQ(held.exitCode, 0);
    EXPECT_NE(held.out.find("frames 5\n"), std::string::npos) << held.out;
}

TEST_F(CampaignSimTest, BadArguments) {
    // Each of these runs must end with exit code 2: no command at all, an unknown command, a zero
    // or non-numeric frame count, an unknown key name, a non-numeric frame in --key, or a
    // non-numeric wheel amount.
    EXPECT_EQ(Run("").exitCode, 2);
    EXPECT_EQ(Run("nosuchcommand").exitCode, 2);
    EXPECT_EQ(Run("frames --frames 0").exitCode, 2);
    EXPECT_EQ(Run("frames --frames x").exitCode, 2);
    EXPECT_EQ(Run("frames --key 1:NOSUCHKEY").exitCode, 2);
    EXPECT_EQ(Run("frames --key x:ESCAPE").exitCode, 2);
    EXPECT_EQ(Run("frames --wheel 1:many").exitCode, 2);
}

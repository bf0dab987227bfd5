// The drivers run as a player's shell would start them: HOME and
// XDG_DATA_HOME name the player's own folders, which hold the player's
// saves, and battlesim stands in a program folder that holds the battle
// program's log and saves (its data folder). The drivers' commands that
// write saves (under the very names the player's saves have) leave every
// one of those folders byte for byte as it was, and the temporary folder
// each run used instead is gone when it ends.
#include "TestFolder.h"
#include "common/DemoData.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Every entry under a folder: a file with its bytes, a folder, a link with
// its target (not followed: the demo data is linked from the build).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = fs::relative(p, root).string();
        if (it->is_symlink())
            entries[name] = "link " + fs::read_symlink(p).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = "file " + VornaTest::ReadText(p);
    }
    return entries;
}

std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, what] : after) {
        const auto old = before.find(name);
        if (old == before.end()) out += "new: " + name + "\n";
        else if (old->second != what) out += "changed: " + name + "\n";
    }
    for (const auto& [name, what] : before)
        if (!after.count(name)) out += "gone: " + name + "\n";
    return out;
}

// A driver linked into a folder of its own beside the demo data.
fs::path DriverFolder(const fs::path& folder, const char* driver) {
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(fs::path(VORNA_BIN_DIR) / driver, folder / driver, ec);
    if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / driver, folder / driver);
    VornaTest::LinkDemoData(folder);
    return folder;
}

struct DriverRun {
    int exitCode = -1;
    std::string out;
};

class PlayerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = VornaTest::FreshFolder();
        home = dir / "home";
        xdg = dir / "xdg";
        tmp = dir / "tmp";
        fs::create_directories(tmp);
        // The player's saves and settings, in both places a player's data
        // folder can be.
        for (const fs::path& documents : {xdg, home / ".local" / "share"}) {
            const fs::path saves = documents / "Wexmoor Tarnfield" / "Saves";
            VornaTest::WriteText(saves / "autosave1.wxsave", "the player's autosave of turn 9");
            VornaTest::WriteText(saves / "System" / "last_map.wxsave", "the player's map restart");
            VornaTest::WriteText(saves / "Evening.wxsave", "the player's own save");
            VornaTest::WriteText(documents / "Vorna" / "Saves" / "autosave1.sav", "the player's battle save");
        }
    }
    // The driver run from `folder` with the player's HOME, and the player's
    // XDG_DATA_HOME when `withXdg`; its temporary folders under `tmp`.
    DriverRun Start(const fs::path& folder, const std::string& command, bool withXdg) {
        const std::string line = "cd '" + folder.string() + "' && env -u XDG_DATA_HOME HOME='" + home.string() +
                                 "' TMPDIR='" + tmp.string() + "' " +
                                 (withXdg ? "XDG_DATA_HOME='" + xdg.string() + "' " : std::string()) +
                                 "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./" + command + " 2>&1";
        DriverRun run;
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return run;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    void ExpectUntouched(const std::map<std::string, std::string>& homeBefore,
                         const std::map<std::string, std::string>& xdgBefore) {
        EXPECT_EQ(Differences(homeBefore, Snapshot(home)), "") << "in HOME";
        EXPECT_EQ(Differences(xdgBefore, Snapshot(xdg)), "") << "in XDG_DATA_HOME";
        EXPECT_EQ(Differences({}, Snapshot(tmp)), "") << "the run's temporary folder is left behind";
    }

    fs::path dir, home, xdg, tmp;
};

} // namespace

TEST_F(PlayerDataTest, CampaignsimSavesNeverLandInThePlayersFolder) {
    const fs::path folder = DriverFolder(dir / "campaign", "campaignsim");
    VornaTest::WriteText(folder / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n");
    const auto homeBefore = Snapshot(home), xdgBefore = Snapshot(xdg);
    for (const bool withXdg : {true, false}) {
        SCOPED_TRACE(withXdg ? "XDG_DATA_HOME and HOME set" : "HOME set");
        // The map's system save, a save named as the player's autosave.
        const DriverRun run = Start(folder, "campaignsim campaign demo_campaign.xml --max-frames 40 --save-at 1:autosave1",
                              withXdg);
        EXPECT_NE(run.out.find("saved autosave1"), std::string::npos) << run.out;
        ExpectUntouched(homeBefore, xdgBefore);
    }
}

TEST_F(PlayerDataTest, BattlesimKeepsItsLogAndSavesOutOfTheProgramFolderAndThePlayersFolder) {
    const fs::path folder = DriverFolder(dir / "battle", "battlesim");
    // What the battle program leaves in its folder for a player.
    VornaTest::WriteText(folder / "Vorna3Log.log", "the player's last log");
    VornaTest::WriteText(folder / "Saves" / "autosave1.sav", "the player's battle save");
    const auto programBefore = Snapshot(folder);
    const auto homeBefore = Snapshot(home), xdgBefore = Snapshot(xdg);
    const DriverRun run = Start(folder, "battlesim savegame demo_scenario.scnrxml --at harbour --save autosave1", true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("saved autosave1 ok"), std::string::npos) << run.out;
    EXPECT_EQ(Differences(programBefore, Snapshot(folder)), "") << "in the program folder";
    ExpectUntouched(homeBefore, xdgBefore);
}

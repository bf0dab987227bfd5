#include "../common/FakeDisplay.h"
#include "TestFolder.h"
#include "WxHarness.h"
#include "common/SettingsForms.h"
#include "tools/common/EngineIni.h"
#include "tools/common/SysinfoLogic.h"
#include "tools/gfxconfig/CGfxconfigDlg.h"
#include "tools/legacyconfig/CDlgMain.h"
#include "tools/sysinfo/CSysinfoDlg.h"
#include "tools/ui/ToolUi.h"

#include <wx/bookctrl.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>

using namespace VornaTools;
namespace fs = std::filesystem;

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VornaTest::StartWx()) GTEST_SKIP() << "no X display";
        SetMessageHook([this](const wxString& text, const wxString&) { messages.push_back(text.utf8_string()); });
        dir = VornaTest::FreshFolder();
        program = dir.string() + "/";
    }
    void TearDown() override { SetMessageHook({}); }

    VornaTest::FakeDisplay ThreeModes() {
        VornaTest::FakeDisplay d;
        d.modes = {{800, 600, 60, 1}, {1024, 768, 60, 1}, {1280, 1024, 75, 1}};
        return d;
    }

    std::vector<std::string> messages;
    fs::path dir;
    std::string program;
};

constexpr const char* kStored = "; tuned by hand\n[Grafic Settings]\nWidth=1024\nHeight=768\nGamma=3\n"
                                "[Game]\nBattleDebug=1\n";

} // namespace

TEST_F(Dialogs, GfxconfigOkWritesBothPages) {
    VornaTest::WriteText(dir / "engine.ini", kStored);
    std::string musicLabel;
    VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
        EXPECT_EQ(dlg->GetTitle(), kGfxconfigTitle);
        CPropPageVideo* video = dlg->VideoPage();
        EXPECT_EQ(dynamic_cast<wxChoice*>(video->FindWindow(CPropPageVideo::IDC_RESOLUTION))->GetSelection(), 1);
        VornaTest::Choose(video, CPropPageVideo::IDC_RESOLUTION, 2);
        VornaTest::Choose(video, CPropPageVideo::IDC_REFRESH, 1);
        VornaTest::Choose(video, CPropPageVideo::IDC_QUALITY, 2);
        dynamic_cast<wxRadioButton*>(video->FindWindow(CPropPageVideo::IDC_FULLSCREEN))->SetValue(true);
        VornaTest::SaveScreenshot(dlg, "gfxconfig-video");
        VornaTest::ClickTab(dlg->GetBookCtrl(), 1);
        EXPECT_EQ(dlg->GetBookCtrl()->GetSelection(), 1);
        // The page is drawn by the dialog's own loop; carry on from there.
        VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
            VornaTest::Slide(dlg->SoundPage(), CPropPageSound::IDC_MUSIC, 35);
            musicLabel = dlg->SoundPage()->FindWindow(CPropPageSound::IDC_MUSIC_LABEL)->GetLabel().utf8_string();
            VornaTest::SaveScreenshot(dlg, "gfxconfig-sound");
            VornaTest::ClickButton(dlg, wxID_OK);
        });
    });
    EXPECT_EQ(RunGfxconfig(program, ThreeModes().Backend()), 0);
    EXPECT_EQ(musicLabel, "35%");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(VornaTest::ReadText(dir / "engine.ini"),
              "; tuned by hand\n[Grafic Settings]\nWidth=1280\nHeight=1024\nGamma=3\nFullScreen=1\nRefreshRate=75\n"
              "VSync=0\nMultisapleType=0\nAnisotropy=4\nReflRefrTexture=512\nShadersLevel=2\nWaterType=0\n"
              "[Game]\nBattleDebug=1\n[Sound Settings]\nMusicVolume=35\nEffectsVolume=100\n");
}

TEST_F(Dialogs, GfxconfigCancelWritesNothing) {
    VornaTest::WriteText(dir / "engine.ini", kStored);
    VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
        VornaTest::Choose(dlg->VideoPage(), CPropPageVideo::IDC_RESOLUTION, 0);
        VornaTest::ClickButton(dlg, wxID_CANCEL);
    });
    EXPECT_EQ(RunGfxconfig(program, ThreeModes().Backend()), 0);
    EXPECT_EQ(VornaTest::ReadText(dir / "engine.ini"), kStored);
}

// The X server's own modes: one mode, at 0 Hz. The stored 60 Hz is not on
// offer, so it stays as it was.
TEST_F(Dialogs, GfxconfigWithTheRealDisplay) {
    const std::string old = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    ::unsetenv("SDL_VIDEODRIVER");
    VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nRefreshRate=60\n");
    std::string firstMode;
    VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
        auto* res = dynamic_cast<wxChoice*>(dlg->VideoPage()->FindWindow(CPropPageVideo::IDC_RESOLUTION));
        if (res->GetCount() > 0) {
            VornaTest::Choose(dlg->VideoPage(), CPropPageVideo::IDC_RESOLUTION, 0);
            firstMode = res->GetString(0).utf8_string();
        }
        VornaTest::SaveScreenshot(dlg, "gfxconfig-real-display");
        VornaTest::ClickButton(dlg, wxID_OK);
    });
    EXPECT_EQ(RunGfxconfig(program), 0);
    if (!old.empty()) ::setenv("SDL_VIDEODRIVER", old.c_str(), 1);
    const std::string ini = (dir / "engine.ini").string();
    EXPECT_EQ(ReadIniInt(ini, kGraficSection, kKeyRefreshRate, -1), 60);
    EXPECT_EQ(ReadIniInt(ini, kSoundSection, kKeyMusicVolume, -1), 100);
    if (!firstMode.empty()) {
        EXPECT_EQ(std::to_string(ReadIniInt(ini, kGraficSection, kKeyWidth, -1)) + " x " +
                      std::to_string(ReadIniInt(ini, kGraficSection, kKeyHeight, -1)),
                  firstMode);
    }
}

// A size set for a window that is none of the display's modes finds no entry:
// the Resolution box lists the modes alone and shows no choice, and OK keeps
// the stored size; a mode chosen instead is written as any other.
TEST_F(Dialogs, GfxconfigKeepsAStoredSizeTheDisplayDoesNotOffer) {
    for (bool chooseMode : {false, true}) {
        VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nWidth=1600\nHeight=900\n");
        int selection = 0;
        std::vector<std::string> entries;
        VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
            auto* res = dynamic_cast<wxChoice*>(dlg->VideoPage()->FindWindow(CPropPageVideo::IDC_RESOLUTION));
            selection = res->GetSelection();
            for (unsigned i = 0; i < res->GetCount(); ++i) entries.push_back(res->GetString(i).utf8_string());
            if (chooseMode) VornaTest::Choose(dlg->VideoPage(), CPropPageVideo::IDC_RESOLUTION, 0);
            VornaTest::ClickButton(dlg, wxID_OK);
        });
        EXPECT_EQ(RunGfxconfig(program, ThreeModes().Backend()), 0);
        EXPECT_EQ(selection, wxNOT_FOUND);
        EXPECT_EQ(entries, (std::vector<std::string>{"800 x 600", "1024 x 768", "1280 x 1024"}));
        const std::string ini = (dir / "engine.ini").string();
        EXPECT_EQ(ReadIniInt(ini, kGraficSection, kKeyWidth, -1), chooseMode ? 800 : 1600);
        EXPECT_EQ(ReadIniInt(ini, kGraficSection, kKeyHeight, -1), chooseMode ? 600 : 900);
    }
}

TEST_F(Dialogs, GfxconfigWithoutSettingsFolderWritesNothing) {
    const fs::path docs = dir / "docs";
    fs::create_directories(docs);
    ::setenv("XDG_DATA_HOME", docs.c_str(), 1);
    VornaTest::WriteText(docs / "no", "a file where the folder should be");
    VornaTest::WriteText(dir / "folders.ini", "[User Data]\nUseLocalDirectory=1\nUserLocalDirectory=no\\such\\\n");
    VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) { VornaTest::ClickButton(dlg, wxID_OK); });
    EXPECT_EQ(RunGfxconfig(program, ThreeModes().Backend()), 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("cannot be created"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(docs), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(dir / "engine.ini"));
}

TEST_F(Dialogs, LegacyconfigSavesSixKeys) {
    const std::string ini = (dir / "engine.ini").string();
    VornaTest::WriteText(ini, "[Grafic Settings]\nVSync=1\n");
    VornaTest::FakeDisplay d = ThreeModes();
    d.desktop = {1024, 768, 60, 1};
    std::string effectsLabel;
    VornaTest::WhenShown<CDlgMain>([&](CDlgMain* dlg) {
        EXPECT_EQ(dlg->FullScreenChoice(), 1); // nothing stored: full screen
        EXPECT_EQ(dlg->ResolutionSelection(), 1); // the desktop's mode
        dynamic_cast<wxRadioButton*>(dlg->FindWindow(CDlgMain::IDC_WINDOW))->SetValue(true);
        VornaTest::Choose(dlg, CDlgMain::IDC_RESOLUTION, 0);
        VornaTest::Slide(dlg, CDlgMain::IDC_EFFECTS, 70);
        effectsLabel = dlg->FindWindow(CDlgMain::IDC_EFFECTS_LABEL)->GetLabel().utf8_string();
        VornaTest::SaveScreenshot(dlg, "legacyconfig");
        VornaTest::ClickButton(dlg, CDlgMain::IDC_SAVE);
    });
    EXPECT_EQ(RunLegacyconfig(ini, d.Backend()), 0);
    EXPECT_EQ(effectsLabel, "70%");
    EXPECT_EQ(VornaTest::ReadText(ini), "[Grafic Settings]\nVSync=1\nFullScreen=0\nWidth=800\nHeight=600\n"
                                        "RefreshRate=60\n[Sound Settings]\nMusicVolume=100\nEffectsVolume=70\n");
}

TEST_F(Dialogs, LegacyconfigCancelAndMissingPath) {
    const std::string ini = (dir / "engine.ini").string();
    VornaTest::WriteText(ini, kStored);
    VornaTest::WhenShown<CDlgMain>([&](CDlgMain* dlg) { VornaTest::ClickButton(dlg, wxID_CANCEL); });
    EXPECT_EQ(RunLegacyconfig(ini, ThreeModes().Backend()), 0);
    EXPECT_EQ(VornaTest::ReadText(ini), kStored);

    // No display: told once, the dialog still opens, and nothing is lost.
    VornaTest::FakeDisplay none;
    none.modesOk = false;
    VornaTest::WhenShown<CDlgMain>([&](CDlgMain* dlg) { VornaTest::ClickButton(dlg, CDlgMain::IDC_SAVE); });
    EXPECT_EQ(RunLegacyconfig(ini, none.Backend()), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(ReadIniInt(ini, kGraficSection, kKeyWidth, -1), 1024);
    EXPECT_EQ(ReadIniInt(ini, kGraficSection, kKeyFullScreen, -1), 1);
    const std::string afterSave = VornaTest::ReadText(ini);

    // No path: told, and Save writes nowhere.
    auto names = [&] {
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) found.insert(e.path().filename().string());
        return found;
    };
    // The saves left the file and their lock file beside it, nothing else.
    const std::set<std::string> before = names();
    EXPECT_EQ(before, (std::set<std::string>{"engine.ini", "engine.ini.lock"}));
    messages.clear();
    fs::current_path(dir);
    VornaTest::WhenShown<CDlgMain>([&](CDlgMain* dlg) { VornaTest::ClickButton(dlg, CDlgMain::IDC_SAVE); });
    EXPECT_EQ(RunLegacyconfig("", ThreeModes().Backend()), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Not find path to file"}));
    EXPECT_EQ(VornaTest::ReadText(ini), afterSave);
    // Nothing appeared in the current folder either.
    EXPECT_EQ(names(), before);
}

namespace {

// A windowed player's settings, with a line in Cyrillic.
constexpr const char* kWindowedPlayer = "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\nRefreshRate=60\n"
                                        "Gamma=3\n\n[Sound Settings]\nMusicVolume=35\nEffectsVolume=70\n"
                                        "[Game]\n; \xD4\xEB\xEE\xF2\nBattleDebug=1\n";
// The same after OK in gfxconfig with nothing changed: the video keys it had
// not are added to its section. legacyconfig writes only keys it has.
constexpr const char* kWindowedPlayerAfterGfxconfig =
    "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\nRefreshRate=60\nGamma=3\nVSync=0\nMultisapleType=0\n"
    "Anisotropy=4\nReflRefrTexture=512\nShadersLevel=1\nWaterType=0\n\n[Sound Settings]\nMusicVolume=35\n"
    "EffectsVolume=70\n[Game]\n; \xD4\xEB\xEE\xF2\nBattleDebug=1\n";

// The dialog's text and the log's line (on the error stream) of a save that
// could not be written, for `reason`.
std::string NotWrittenText(const std::string& path, const std::string& reason) {
    return "The settings could not be written to \"" + path + "\": " + reason + ".";
}
bool LogHolds(const std::string& log, const std::string& text) {
    return log.find(" : " + text + "\n") != std::string::npos;
}

} // namespace

// engine.ini in each form an editor or a crash leaves it in (a byte-order
// mark, lone CR line ends, a NUL tail): each tool opens with the player's
// values (windowed, 1024 x 768 at 60 Hz, the volumes), and OK with nothing
// changed writes each key into the section read, with no second "[Grafic
// Settings]", leaving the file's marks, encoding and line ends as they were,
// without the NUL tail. A file with a NUL inside its text is no text file:
// OK is refused with the reason, in a box and in the log, the file untouched.
TEST_F(Dialogs, BothToolsSaveEngineIniInTheFormTheyFoundIt) {
    VornaTest::FakeDisplay display = ThreeModes();
    const std::string ini = (dir / "engine.ini").string();
    for (const VornaTest::SettingsForm& form : VornaTest::SettingsForms()) {
        SCOPED_TRACE(form.name);
        const std::string bytes = VornaTest::SettingsBytes(form, kWindowedPlayer);
        const std::string refused = NotWrittenText(ini, "it is not a text file");
        // A text is saved as `saved`, without a word; a file that is no text
        // stays as it was, and the refusal is told in a box and in the log.
        auto expectSaved = [&](int code, const std::string& log, const std::string& saved) {
            const std::string after = VornaTest::ReadText(ini);
            EXPECT_EQ(code, form.IsText() ? 0 : 1);
            EXPECT_TRUE(after == (form.IsText() ? saved : bytes)) << after;
            EXPECT_EQ(messages, form.IsText() ? std::vector<std::string>{} : std::vector<std::string>{refused});
            EXPECT_EQ(LogHolds(log, refused), !form.IsText()) << log;
        };

        VornaTest::WriteText(ini, bytes);
        messages.clear();
        int resolution = -2, refresh = -2;
        bool windowed = false;
        VornaTest::WhenShown<CGfxconfigDlg>([&](CGfxconfigDlg* dlg) {
            CPropPageVideo* video = dlg->VideoPage();
            resolution = dynamic_cast<wxChoice*>(video->FindWindow(CPropPageVideo::IDC_RESOLUTION))->GetSelection();
            refresh = dynamic_cast<wxChoice*>(video->FindWindow(CPropPageVideo::IDC_REFRESH))->GetSelection();
            windowed = dynamic_cast<wxRadioButton*>(video->FindWindow(CPropPageVideo::IDC_WINDOW))->GetValue();
            VornaTest::ClickButton(dlg, wxID_OK);
        });
        testing::internal::CaptureStderr();
        const int gfxCode = RunGfxconfig(program, display.Backend());
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(windowed);
        if (form.IsText()) {
            EXPECT_EQ(resolution, 1);
            EXPECT_EQ(refresh, 0);
        }
        expectSaved(gfxCode, log, VornaTest::SettingsBytes(form, kWindowedPlayerAfterGfxconfig, false));

        VornaTest::WriteText(ini, bytes);
        messages.clear();
        int fullScreen = -2;
        resolution = refresh = -2;
        VornaTest::WhenShown<CDlgMain>([&](CDlgMain* dlg) {
            fullScreen = dlg->FullScreenChoice();
            resolution = dlg->ResolutionSelection();
            refresh = dlg->RefreshSelection();
            VornaTest::ClickButton(dlg, CDlgMain::IDC_SAVE);
        });
        testing::internal::CaptureStderr();
        const int legacyCode = RunLegacyconfig(ini, display.Backend());
        log = testing::internal::GetCapturedStderr();
        // Nothing read from a file that is no text: full screen at the
        // desktop's mode preselected.
        EXPECT_EQ(fullScreen, form.IsText() ? 0 : 1);
        if (form.IsText()) {
            EXPECT_EQ(resolution, 1);
            EXPECT_EQ(refresh, 0);
        }
        expectSaved(legacyCode, log, VornaTest::SettingsBytes(form, kWindowedPlayer, false));
    }
}

// A save refused for a character the code page lacks, for a UTF-8 text cut
// inside its last character, for marks of more than one kind (any order), or
// for the 4 MiB a settings file may have (one already larger, one that would
// grow past it), tells why in a box and in the log, in both tools, and leaves
// the file as it was. (Not a text file: the test above.)
TEST_F(Dialogs, BothToolsTellWhyASaveWasRefused) {
    VornaTest::FakeDisplay display = ThreeModes();
    const std::string ini = (dir / "engine.ini").string();
    // No refresh rate stored: both tools add one, which a file at the cap has
    // no room for.
    std::string atCap = "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n";
    atCap.append((4u << 20) - atCap.size(), '\n');
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"a character the code page lacks",
         "\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n[Local Settings]\nName=\xE8\x89\xA6\n",
         "it holds a character that code page 1251 lacks"},
        {"a UTF-8 text cut inside its last character",
         "\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n[Local Settings]\nName=\xD0",
         "it ends inside a character"},
        {"a UTF-8 mark followed by a UTF-16 one",
         "\xEF\xBB\xBF\xFF\xFE[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n",
         "it starts with a UTF-8 byte-order mark followed by a UTF-16 one"},
        {"a UTF-16 mark followed by a UTF-8 one",
         "\xFE\xFF\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n",
         "it starts with a UTF-16 byte-order mark followed by a UTF-8 one"},
        {"UTF-16 marks of both orders followed by a UTF-8 one",
         "\xFF\xFE\xFE\xFF\xEF\xBB\xBF[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n",
         "it starts with a UTF-16 LE byte-order mark followed by a UTF-16 BE one and a UTF-8 one"},
        {"a file past 4 MiB", atCap + "\n", "it is larger than the 4 MiB a settings file may have"},
        {"a file 4 MiB large", atCap, "it would grow past the 4 MiB a settings file may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = NotWrittenText(ini, c.reason);
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(legacy ? "legacyconfig" : "gfxconfig");
            VornaTest::WriteText(ini, c.bytes);
            messages.clear();
            testing::internal::CaptureStderr();
            int code = 0;
            if (legacy) {
                VornaTest::WhenShown<CDlgMain>([](CDlgMain* dlg) { VornaTest::ClickButton(dlg, CDlgMain::IDC_SAVE); });
                code = RunLegacyconfig(ini, display.Backend());
            } else {
                VornaTest::WhenShown<CGfxconfigDlg>([](CGfxconfigDlg* dlg) { VornaTest::ClickButton(dlg, wxID_OK); });
                code = RunGfxconfig(program, display.Backend());
            }
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(code, 1);
            EXPECT_EQ(messages, std::vector<std::string>{text});
            EXPECT_TRUE(LogHolds(log, text)) << log;
            EXPECT_TRUE(VornaTest::ReadText(ini) == c.bytes) << "the file changed";
        }
    }
}

namespace {
class TestSysinfoDlg : public CSysinfoDlg {
public:
    using CSysinfoDlg::CSysinfoDlg;
    std::string target;
    bool ChooseSavePath(wxString& path) override {
        if (target.empty()) return false;
        path = wxString::FromUTF8(target);
        return true;
    }
};
} // namespace

TEST_F(Dialogs, SysinfoShowsInfoSavesLogAndStartsDiagnostics) {
    VornaTest::WriteText(dir / "info.txt", "A\nB\nC\n");
    VornaTest::WriteText(dir / "Vorna3Log.log", "Begin\n");
    // A stand-in diagnostic program that leaves a mark.
    VornaTest::WriteText(dir / "vornadiag", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    fs::permissions(dir / "vornadiag", fs::perms::owner_all);

    TestSysinfoDlg dlg(nullptr, program);
    std::vector<std::string> lines;
    for (const wxString& s : dlg.InfoList()->GetStrings()) lines.push_back(s.utf8_string());
    EXPECT_EQ(lines, (std::vector<std::string>{"C ", "B ", "A "}));

    VornaTest::WhenShown<TestSysinfoDlg>([&](TestSysinfoDlg* d) {
        VornaTest::SaveScreenshot(d, "sysinfo");
        d->target = (dir / "saved.log").string();
        VornaTest::ClickButton(d, CSysinfoDlg::IDC_SAVELOG);
        VornaTest::ClickButton(d, CSysinfoDlg::IDC_RUNDIAG);
        d->EndModal(wxID_CANCEL); // closed from the title bar by the user
    });
    dlg.ShowModal();
    EXPECT_EQ(VornaTest::ReadText(dir / "saved.log"), "Begin\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("is successfully copied"), std::string::npos);
    // The program runs on its own; wait for its mark (a busy machine may
    // take long to start it).
    for (int i = 0; i < 600 && !fs::exists(dir / "started"); ++i) wxMilliSleep(100);
    EXPECT_TRUE(fs::exists(dir / "started"));
}

TEST_F(Dialogs, SysinfoReportsWhatIsMissing) {
    TestSysinfoDlg dlg(nullptr, program);
    EXPECT_EQ(dlg.InfoList()->GetCount(), 0u);
    VornaTest::WriteText(dir / "vorna3log.log", "x");
    dlg.SaveLog();
    dlg.RunDiagnostics();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], LogNotFoundMessage(program));
    EXPECT_EQ(messages[1], kDiagNotStartedMessage);
    dlg.Destroy();
}

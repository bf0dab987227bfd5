#pragma once
// The campaign program in its own folder, started in a real X window and
// played through the X server's test extension: the folder holds a copy of
// the program, the demo data as links, a 1024 x 768 window (or the size a
// test asks for) and the screens without the start sequence (ten seconds of
// pictures); the saves go to the test's own documents folder. Places come from the screen files, steps are
// seen in the program's log "VornaLog.log" and in the window's pixels.
#include "TestFolder.h"
#include "common/DemoData.h"
#include "common/ScreenPlaces.h"
#include "common/X11Program.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace VornaTest {

class CampaignWindowTest : public X11ProgramTest {
protected:
    explicit CampaignWindowTest(int width = 1024, int height = 768) : m_iWidth(width), m_iHeight(height) {}

    void SetUp() override {
        X11ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        namespace fs = std::filesystem;
        m_program = m_dir / "program";
        m_documents = m_dir / "documents";
        fs::create_directories(m_program);
        fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaign", m_program / "campaign");
        WriteText(m_program / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=" + std::to_string(m_iWidth) +
                                                "\nHeight=" + std::to_string(m_iHeight) +
                                                "\n[Campaign Settings]\nScreenFolder=PlayScreens\\\n");
        LinkDemoData(m_program);
        fs::create_directories(ScreenFolder());
        for (const auto& e : fs::directory_iterator(fs::path(VORNA_BIN_DIR) / "Campaign" / "Screens"))
            if (e.path().filename() != "start.xml") fs::create_symlink(e.path(), ScreenFolder() / e.path().filename());
        m_log = m_program / "VornaLog.log";
    }

    std::filesystem::path ScreenFolder() const { return m_program / "PlayScreens"; }
    ScreenPlaces Screen(const std::string& file) const { return ScreenPlaces(ScreenFolder() / file, m_iWidth, m_iHeight); }
    std::filesystem::path SaveFolder() const { return m_documents / "Wexmoor Tarnfield" / "Saves"; }

    // Starts the program and waits for its window; false when it does not
    // come.
    bool StartCampaign() {
        Launch(m_program, "campaign", {{"XDG_DATA_HOME", m_documents.string()}});
        return WaitForWindow([&] { return LogHas("Start Main Loop"); }, m_iWidth, m_iHeight);
    }

    std::string Log() const { return ReadText(m_log); }
    std::size_t LogSize() const { return Log().size(); }
    // Whether the log holds the text at or after the byte `from`.
    bool LogHas(const std::string& text, std::size_t from = 0) const {
        return Log().find(text, from) != std::string::npos;
    }
    // Waits for the text in the log; a program that ends before it comes
    // ends the wait at once.
    bool WaitForLog(const std::string& text, int ms, std::size_t from = 0) const {
        return WaitFor([&] { return LogHas(text, from) || ProgramGone(); }, ms) && LogHas(text, from);
    }
    // The message of a failed step: how the program stands, then its log.
    std::string Report() { return ProgramState() + "\n" + Log(); }
    // How often the text stands in the log.
    int LogCount(const std::string& text) const {
        const std::string log = Log();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
        return n;
    }

    // The demo's dialog panel and the scene's clear colour between dialogs.
    static Rgb Panel() { return {30, 45, 70}; }
    static Rgb Clear() { return {0x3C, 0x64, 0x96}; }
    static Rgb ButtonFace() { return {60, 90, 140}; }
    bool PanelAt(int x, int y) const { return Pixel(x, y).Near(Panel(), 30); }
    // Whether a dialog stands in the box: the panel's lit bevel runs down
    // its left edge (a few pixels wide however the panel is stretched,
    // narrower in a smaller window).
    bool Bevelled(const ScreenBox& box) const {
        if (!box.Valid()) return false;
        const int height = box.Height() / 2;
        const int inset = (5 * m_iWidth + 512) / 1024;
        const int n = CountPixels(box.left + inset, box.top + box.Height() / 4, 3, height,
                                  [](const Rgb& c) { return c.Near({78, 96, 123}, 14); });
        return n >= 3 * height * 8 / 10;
    }
    // The share of the box's pixels that show the dialog panel's flat
    // colours: its face or its lit bevel (the sea's shading hardly ever
    // matches them).
    double PanelShare(const ScreenBox& box) const {
        if (!box.Valid()) return 0.0;
        const int n = CountPixels(box.left, box.top, box.Width(), box.Height(), [](const Rgb& c) {
            return c.Near({33, 51, 78}, 6) || c.Near({78, 96, 123}, 6);
        });
        return n < 0 ? 0.0 : static_cast<double>(n) / (static_cast<double>(box.Width()) * box.Height());
    }

    // The logo fills the window with its blue field; a click on it goes on
    // to the menu, where the Start button's face stands on the menu's panel
    // (the click lands on the sea picture, beside every button). The
    // pictures are kept when they are named.
    bool FromTheLogoToTheMenu(const std::string& logoPicture = {}, const std::string& menuPicture = {}) {
        if (!WaitFor([&] { return Pixel(4, 4).b > 120; })) return false;
        if (!logoPicture.empty()) Picture(logoPicture);
        const ScreenBox start = Screen("menu.xml").Control("Campaign", 0);
        const bool menu =
            ClickUntil(m_iWidth / 2, m_iHeight - 40, [&] { return Pixel(start.X(), start.top + 6).Near(ButtonFace(), 12); });
        if (!menuPicture.empty() || !menu) Picture(menu ? menuPicture : "menu_not_shown");
        return menu;
    }

    // A save of the first map made by the driver under `name`, in the
    // documents folder the program uses; whether it was written. The driver
    // keeps its log beside itself: it runs as a link in a folder of its own,
    // never from the build's program folder nor beside the program under
    // test (whose log the test reads).
    bool MakeSave(const std::string& name) {
        namespace fs = std::filesystem;
        const fs::path maker = m_dir / "maker";
        fs::create_directories(maker);
        std::error_code ec;
        if (!fs::exists(maker / "campaignsim")) {
            fs::create_hard_link(fs::path(VORNA_BIN_DIR) / "campaignsim", maker / "campaignsim", ec);
            if (ec) fs::copy_file(fs::path(VORNA_BIN_DIR) / "campaignsim", maker / "campaignsim");
            WriteText(maker / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=1024\nHeight=768\n");
            LinkDemoData(maker);
        }
        const std::string make = "cd '" + maker.string() +
                                 "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ./campaignsim"
                                 " campaign demo_campaign.xml --max-frames 40 --save-at 1:" +
                                 name + " --data-home '" + m_documents.string() + "' >/dev/null 2>&1";
        // The run ends on its frame limit (exit code 1) after the save.
        return std::system(make.c_str()) >> 8 == 1 && fs::exists(SaveFolder() / (name + ".wxsave"));
    }

    int m_iWidth, m_iHeight;
    std::filesystem::path m_program, m_documents, m_log;
};

} // namespace VornaTest

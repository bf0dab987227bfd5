// The demo screens in the window sizes the settings tool offers, from
// 800 x 600 to a wide 1920 x 1080: every screen file loads without a refused
// control or dialog (the log holds no error and no warning), every dialog lies
// inside the window, no line of a text runs past its panel's right edge, and
// the panels a screen shows together - those shown as
// it comes up and those its own buttons show (help, info) - do not cover one
// another. Boxes that the game shows over a screen (a question, a ship's
// card by the cursor) are meant to lie on top and are left out; the battle's
// message box, though, opens while the battle goes on and its panels are
// read: it lies clear of every one of them. On the save screens the reason
// why a save was not written fits beside the list.
//
// The game itself runs in the sizes the offscreen display holds (it is 1024 x
// 768; a larger window falls back to it). Larger windows are checked on the
// screen files, placed as the screen loader places them: a dialog at its
// anchor plus its shift, a control in pixels from its dialog's corner.
#include "engine3/core/CDX9KelLog.h"
#include "engine3/ui/screens/CVR3CIIScreen.h"
#include "engine3/ui/screens/CVR3CIIScreenManager.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlListBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIDialog.h"
#include "engine3/ui/sgui/CDX9KelSGUIText.h"
#include "platform/os/Paths.h"
#include "platform/window/Window.h"
#include "seabattle/game/CVR3GAMEIO.h"
#include "seabattle/shell/CCIIModuleManager.h"
#include "seabattle/shell/CCIIModuleSaves.h"
#include "seabattle/shell/CScene.h"

#include "common/DemoData.h"
#include "common/ScreenRects.h"
#include "common/GameSession.h"
#include "TestFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Vorna3D;
using VornaTest::DescribeRect;
using VornaTest::RectsOverlap;

namespace {

struct WindowSize {
    int width, height;
};

// Popups that open over a screen while it is played, at a place of their
// own: none may cover a panel of the screen.
bool IsPopup(const std::string& dialog) { return dialog == "battle_game_log"; }

// The dialogs of a screen that can be on view together: shown when the
// screen comes up, or shown by one of the screen's own buttons.
std::vector<const CDX9KelSGUIDialog*> Panels(const CVR3CIIScreen& screen) {
    std::set<std::string> shownByButtons;
    for (const CVR3CIIScreenDialogEntry* entry : screen.GetDialogEntries())
        for (const CVR3CIIScreenAction* action : entry->stdvActions)
            if (action->iType == SCREEN_ACTION_TOGGLE_DIALOGS || action->iType == SCREEN_ACTION_SHOW_WHILE_CHECKED)
                shownByButtons.insert(action->stdvObjects.begin(), action->stdvObjects.end());
    std::vector<const CDX9KelSGUIDialog*> panels;
    for (const CVR3CIIScreenDialogEntry* entry : screen.GetDialogEntries())
        if (entry->pDialog && (entry->pDialog->m_bInitVisible || shownByButtons.count(entry->pDialog->GetName())))
            panels.push_back(entry->pDialog);
    return panels;
}

// The right edge of the glyphs a text draws, in window pixels (where it is
// clipped, no further than its clip); the least LONG when it draws none.
LONG DrawnRight(CDX9KelSGUIBaseControl* text, int windowWidth) {
    LONG right = std::numeric_limits<LONG>::min();
    void* data = nullptr;
    if (!text->m_pVB || FAILED(text->m_pVB->Lock(0, 0, &data, D3DLOCK_READONLY)) || !data) return right;
    // The vertices lie in window pixels; the world matrix moves them from
    // there to the centre, and further for a text moved since its layout.
    const float shift = text->m_mWorld._41 + windowWidth / 2.0f;
    const auto* v = static_cast<const SGUIVertex*>(data);
    for (DWORD i = 0; i < text->m_dwVertexCount; ++i) right = std::max(right, static_cast<LONG>(v[i].x + shift));
    text->m_pVB->Unlock();
    if (text->m_bClip) right = std::min(right, text->m_ClipRect.right);
    return right;
}

// The box the glyphs of a text take, in window pixels; empty (right below
// left) when it draws none.
RECT DrawnBox(CDX9KelSGUIBaseControl* text, const WindowSize& size) {
    constexpr LONG kMost = std::numeric_limits<LONG>::max(), kLeast = std::numeric_limits<LONG>::min();
    RECT box = {kMost, kMost, kLeast, kLeast};
    void* data = nullptr;
    if (!text->m_pVB || FAILED(text->m_pVB->Lock(0, 0, &data, D3DLOCK_READONLY)) || !data) return box;
    const float dx = text->m_mWorld._41 + size.width / 2.0f, dy = text->m_mWorld._42 + size.height / 2.0f;
    const auto* v = static_cast<const SGUIVertex*>(data);
    for (DWORD i = 0; i < text->m_dwVertexCount; ++i) {
        box.left = std::min(box.left, static_cast<LONG>(v[i].x + dx));
        box.right = std::max(box.right, static_cast<LONG>(v[i].x + dx));
        box.top = std::min(box.top, static_cast<LONG>(v[i].y + dy));
        box.bottom = std::max(box.bottom, static_cast<LONG>(v[i].y + dy));
    }
    text->m_pVB->Unlock();
    return box;
}

class ScreenSizesTest : public ::testing::TestWithParam<WindowSize> {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    void TearDown() override { m_session.Stop(); }

    // Starts the game in a window of `size`, with settings of its own.
    bool StartAt(const WindowSize& size) {
        const auto dir = VornaTest::FreshFolder();
        VornaTest::WriteText(dir / "engine.ini", "[Grafic Settings]\nFullScreen=0\nWidth=" +
                                                     std::to_string(size.width) + "\nHeight=" +
                                                     std::to_string(size.height) + "\nRefreshRate=0\n");
        VornaTest::GameSession::Options options;
        options.dataFolder = dir.string() + "/";
        return m_session.Start(options);
    }

    VornaTest::GameSession m_session;
};

TEST_P(ScreenSizesTest, EveryDemoScreenLoadsWholeInsideTheWindowWithItsPanelsApart) {
    const WindowSize size = GetParam();
    ASSERT_TRUE(StartAt(size)) << VornaTest::ReadText(m_session.LogPath());
    m_session.Frame();

    RECT client = {};
    ASSERT_TRUE(::GetClientRect(m_session.Window(), &client));
    ASSERT_EQ(client.right, size.width);
    ASSERT_EQ(client.bottom, size.height);
    const std::string log = VornaTest::ReadText(m_session.LogPath());
    EXPECT_TRUE(g_Log.GetErrorLines().empty()) << log;
    EXPECT_TRUE(g_Log.GetWarningLines().empty()) << log;

    const CVR3CIIScreenManager* screens = m_session.Screens();
    ASSERT_NE(screens, nullptr);
    ASSERT_GE(screens->GetScreenCount(), 19u);
    for (size_t i = 0; i < screens->GetScreenCount(); ++i) {
        const CVR3CIIScreen* screen = screens->GetScreen(i);
        if (!screen) continue;
        SCOPED_TRACE(screen->GetName());
        for (const CVR3CIIScreenDialogEntry* entry : screen->GetDialogEntries()) {
            const RECT& r = entry->pDialog->GetRect();
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << entry->pDialog->GetName() << " " << DescribeRect(r) << " leaves the window";
            for (CDX9KelSGUIBaseControl* c : entry->pDialog->m_vControls) {
                if (!c || c->GetType() != SGUI_CONTROL_TEXT) continue;
                const LONG right = DrawnRight(c, size.width);
                EXPECT_LE(right, r.right) << entry->pDialog->GetName() << " " << DescribeRect(r) << ": the text \""
                                          << static_cast<CDX9KelSGUIText*>(c)->GetText() << "\" runs to x " << right;
            }
        }
        const std::vector<const CDX9KelSGUIDialog*> panels = Panels(*screen);
        for (size_t a = 0; a < panels.size(); ++a)
            for (size_t b = a + 1; b < panels.size(); ++b)
                EXPECT_FALSE(RectsOverlap(panels[a]->GetRect(), panels[b]->GetRect()))
                    << panels[a]->GetName() << " " << DescribeRect(panels[a]->GetRect()) << " covers "
                    << panels[b]->GetName() << " " << DescribeRect(panels[b]->GetRect());
        for (const CVR3CIIScreenDialogEntry* entry : screen->GetDialogEntries()) {
            if (!IsPopup(entry->pDialog->GetName())) continue;
            for (const CDX9KelSGUIDialog* panel : panels)
                EXPECT_FALSE(panel != entry->pDialog && RectsOverlap(entry->pDialog->GetRect(), panel->GetRect()))
                    << "the popup " << entry->pDialog->GetName() << " " << DescribeRect(entry->pDialog->GetRect())
                    << " covers " << panel->GetName() << " " << DescribeRect(panel->GetRect());
        }
    }
}

// What a save screen's scenario text says when a save was not written lies
// inside the dialog, clear of the save's time and player (as a demo save
// shows them), of the list and of the name box.
TEST_P(ScreenSizesTest, WhyASaveWasNotWrittenFitsBesideTheSaveList) {
    const WindowSize size = GetParam();
    ASSERT_TRUE(StartAt(size)) << VornaTest::ReadText(m_session.LogPath());
    SeaBattle::CCIIModuleManager* modules = m_session.Scene()->GetModuleManager();
    ASSERT_NE(modules, nullptr);
    int screens = 0;
    for (size_t i = 0; i < modules->GetModuleCount(); ++i) {
        auto* save = dynamic_cast<SeaBattle::CCIIModuleGameSave*>(modules->GetModule(i));
        if (!save) continue;
        ++screens;
        SCOPED_TRACE(save->GetScreen()->GetName());
        ASSERT_TRUE(m_session.Screens()->SetScreen(save->GetScreen()->GetName().c_str()));
        const RECT dialog = save->m_pTextScenario->m_pDialog->GetRect();
        save->m_pTextTime->SetText("Wed Sep 30 23:59:59 2026");
        save->m_pTextPlayer->SetText("Blue Squadron");
        const RECT time = DrawnBox(save->m_pTextTime, size), player = DrawnBox(save->m_pTextPlayer, size);
        // Every rule a refused name can be told, and the write that failed:
        // without a reason, and with the system's reason for a full disk.
        std::vector<std::string> lines{SeaBattle::CCIIModuleGameSave::kNotWrittenLine,
                                       SeaBattle::CCIIModuleGameSave::NotWrittenLine(
                                           Platform::WriteFailureReasonInSentence({Platform::WriteFailure::Step::Write, ENOSPC}))};
        ASSERT_EQ(lines.back(), "Not saved: the file could not be written (no space left on device)");
        // The longest reason the system words for any error number.
        std::string longest;
        for (int error = 1; error < 134; ++error) {
            const std::string reason =
                Platform::WriteFailureReasonInSentence({Platform::WriteFailure::Step::Write, error});
            if (reason.size() > longest.size()) longest = reason;
        }
        lines.push_back(SeaBattle::CCIIModuleGameSave::NotWrittenLine(longest));
        for (int fault = static_cast<int>(SeaBattle::ESaveNameFault::Empty);
             fault <= static_cast<int>(SeaBattle::ESaveNameFault::OnlySpaces); ++fault) {
            const char* line = SeaBattle::CCIIModuleGameSave::NameRefusedLine(static_cast<SeaBattle::ESaveNameFault>(fault));
            ASSERT_NE(line, nullptr) << fault;
            lines.push_back(line);
        }
        EXPECT_EQ(lines.back(), "Not saved: a name needs more than spaces");
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            save->m_pTextScenario->SetText(line.c_str());
            const RECT drawn = DrawnBox(save->m_pTextScenario, size);
            ASSERT_LT(drawn.left, drawn.right) << "nothing drawn";
            EXPECT_TRUE(drawn.left >= dialog.left && drawn.top >= dialog.top && drawn.right <= dialog.right &&
                        drawn.bottom <= dialog.bottom)
                << DescribeRect(drawn) << " leaves the dialog " << DescribeRect(dialog);
            for (const RECT& other : {time, player, save->m_pList->GetRect(), save->m_pEditBox->GetRect()})
                EXPECT_FALSE(RectsOverlap(drawn, other)) << DescribeRect(drawn) << " covers " << DescribeRect(other);
        }
    }
    EXPECT_EQ(screens, 2) << "the harbour's and the battle's save screens";
}

// A dialog of a screen file in a window of the given size: its rectangle,
// whether it can be on view with the screen's other panels, and the first of
// its controls that would not fit in it (empty when all fit).
struct FileDialog {
    std::string name;
    RECT rect = {};
    bool panel = false;
    std::string refused;
};

int Attribute(const TiXmlElement* e, const char* name) {
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? static_cast<int>(std::atof(v)) : 0;
}

std::vector<FileDialog> PlaceFileDialogs(const std::filesystem::path& file, const WindowSize& size) {
    std::vector<FileDialog> placed;
    TiXmlDocument doc;
    if (!doc.LoadFile(file.c_str())) return placed;
    const TiXmlElement* dialogs = doc.RootElement() ? doc.RootElement()->FirstChildElement("Dialogs") : nullptr;
    std::set<std::string> shownByButtons;
    for (const TiXmlElement* d = dialogs ? dialogs->FirstChildElement() : nullptr; d; d = d->NextSiblingElement()) {
        const TiXmlElement* controls = d->FirstChildElement("Controls");
        for (const TiXmlElement* c = controls ? controls->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) {
            const TiXmlElement* action = c->FirstChildElement("Action");
            const char* type = action && action->FirstChildElement("Type") ? action->FirstChildElement("Type")->GetText() : nullptr;
            const TiXmlElement* objects = action ? action->FirstChildElement("Objects") : nullptr;
            if (type && (std::atoi(type) == 1 || std::atoi(type) == 2) && objects)
                for (const TiXmlElement* o = objects->FirstChildElement(); o; o = o->NextSiblingElement())
                    shownByButtons.insert(o->Value());
        }
    }
    for (const TiXmlElement* d = dialogs ? dialogs->FirstChildElement() : nullptr; d; d = d->NextSiblingElement()) {
        FileDialog f;
        f.name = d->Value();
        const TiXmlElement* kind = d->FirstChildElement("PositionType");
        const TiXmlElement* shift = d->FirstChildElement("PositionShift");
        const TiXmlElement* borders = d->FirstChildElement("Borders");
        const int kx = Attribute(kind, "x"), ky = Attribute(kind, "y");
        const int width = Attribute(borders, "r") - Attribute(borders, "l");
        const int height = Attribute(borders, "b") - Attribute(borders, "t");
        if (kx == 3 && ky == 3) {
            f.rect = {Attribute(borders, "l") * size.width / 100, Attribute(borders, "t") * size.height / 100,
                      Attribute(borders, "r") * size.width / 100, Attribute(borders, "b") * size.height / 100};
        } else {
            const int ax = kx == 0 ? 0 : kx == 1 ? size.width / 2 : size.width;
            const int ay = ky == 0 ? 0 : ky == 1 ? size.height / 2 : size.height;
            f.rect.left = ax + Attribute(shift, "x");
            f.rect.top = ay + Attribute(shift, "y");
            f.rect.right = f.rect.left + width;
            f.rect.bottom = f.rect.top + height;
        }
        const TiXmlElement* visible = d->FirstChildElement("Visible");
        f.panel = !visible || !visible->GetText() || std::atoi(visible->GetText()) != 0 || shownByButtons.count(f.name);
        const TiXmlElement* controls = d->FirstChildElement("Controls");
        for (const TiXmlElement* c = controls ? controls->FirstChildElement() : nullptr; c && f.refused.empty();
             c = c->NextSiblingElement()) {
            const TiXmlElement* local = c->FirstChildElement("BordersLocal");
            if (local && (Attribute(local, "l") < 0 || Attribute(local, "t") < 0 ||
                          Attribute(local, "r") > f.rect.right - f.rect.left ||
                          Attribute(local, "b") > f.rect.bottom - f.rect.top))
                f.refused = c->FirstChildElement("Name") && c->FirstChildElement("Name")->GetText()
                                ? c->FirstChildElement("Name")->GetText()
                                : c->Value();
        }
        placed.push_back(f);
    }
    return placed;
}

TEST(ScreenFilesTest, EveryDemoScreenFitsTheLargerWindowsWithItsPanelsApart) {
    const std::filesystem::path folder = std::filesystem::path(VORNA_BIN_DIR) / "Screens";
    int files = 0;
    for (const WindowSize size : {WindowSize{800, 600}, WindowSize{1280, 1024}, WindowSize{1920, 1080}}) {
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().extension() != ".scrxml") continue;
            ++files;
            SCOPED_TRACE(e.path().filename().string() + " in " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            const std::vector<FileDialog> dialogs = PlaceFileDialogs(e.path(), size);
            EXPECT_FALSE(dialogs.empty());
            for (const FileDialog& d : dialogs) {
                EXPECT_TRUE(d.refused.empty()) << d.name << " refuses " << d.refused;
                EXPECT_TRUE(d.rect.left >= 0 && d.rect.top >= 0 && d.rect.right <= size.width &&
                            d.rect.bottom <= size.height)
                    << d.name << " " << DescribeRect(d.rect) << " leaves the window";
            }
            for (size_t a = 0; a < dialogs.size(); ++a)
                for (size_t b = a + 1; b < dialogs.size(); ++b)
                    EXPECT_FALSE(dialogs[a].panel && dialogs[b].panel && RectsOverlap(dialogs[a].rect, dialogs[b].rect))
                        << dialogs[a].name << " " << DescribeRect(dialogs[a].rect) << " covers " << dialogs[b].name << " "
                        << DescribeRect(dialogs[b].rect);
            for (const FileDialog& popup : dialogs)
                for (const FileDialog& d : dialogs)
                    EXPECT_FALSE(IsPopup(popup.name) && d.panel && &d != &popup && RectsOverlap(popup.rect, d.rect))
                        << "the popup " << popup.name << " " << DescribeRect(popup.rect) << " covers " << d.name << " "
                        << DescribeRect(d.rect);
        }
    }
    EXPECT_GE(files, 3 * 19);
}

INSTANTIATE_TEST_SUITE_P(SettingsToolSizes, ScreenSizesTest,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace

// The campaign's screen files in the smallest window its settings program
// offers (800 x 600), the demo's own (1024 x 768) and a large one
// (1280 x 1024), loaded as the program loads them, with the demo's own fonts:
// no control is refused (the log holds no error), every dialog lies inside
// the window and every control inside its dialog, every text shows whole -
// each glyph the layout lays lies inside the rectangle the text is clipped to
// when it is drawn, so no word is lost to a wrap below a button's caption
// line or past a panel's edge - and the panels a screen shows as it comes up
// do not cover one another; the notices the map shows during a turn leave
// those panels clear.
//
// Texts the map and the scenario write while the game runs stand in the
// files as placeholders; they are checked with the longest texts the demo
// gives them.
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIDialog.h"
#include "engine2/ui/gui/CDX9KelGUIFont.h"
#include "engine2/ui/gui/CDX9KelGUIImage.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"
#include "engine2/ui/gui/GuiTestSupport.h"
#include "engine2/ui/screens/CDX9KelCIIScreenManager.h"

#include "campaign/map/CDX9KelMapScreen.h"
#include "campaign/shell/CEngine.h"
#include "common/DemoData.h"
#include "common/ScreenRects.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Vorna2;
using VornaTest::DescribeRect;
using VornaTest::RectInside;
using VornaTest::RectsOverlap;

struct WindowSize {
    int width, height;
};

// What a text draws: the box around its glyph quads (empty when it draws
// nothing), and whether every quad lies inside the rectangle it is clipped to.
struct Drawn {
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool any = false;
    bool whole = true;
};

// A glyph whose bitmap starts left of the pen (a negative xoffset) stands out
// of a line that begins at the rectangle's left edge by that much; so does
// every text laid out there, whatever its rectangle.
int LeftOverhang(const CDX9KelGUIText& text) {
    const CDX9KelGUIManager* manager = text.GetManager();
    const CDX9KelGUIFont* font = manager ? manager->GetFont(text.m_iFont) : nullptr;
    int overhang = 0;
    if (font)
        for (const FontChar& g : font->m_Chars) overhang = std::max(overhang, -g.xoffset);
    return overhang;
}

Drawn Measure(const CDX9KelGUIText& text) {
    Drawn d;
    const std::vector<GUIVertex>& v = text.GetVertices();
    RECT clip = text.m_bClipOn ? text.m_Clip : text.m_Rect;
    clip.left -= LeftOverhang(text);
    for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
        // Quad corners: (x0, bottom), (x0, top), (x1, bottom), (x1, top).
        const float x0 = v[q + 1].x, top = v[q + 1].y, x1 = v[q + 2].x, bottom = v[q + 2].y;
        // A character without a glyph (or a line break) keeps a zero quad.
        if (!(x1 > x0) || !(bottom > top)) continue;
        d.any = true;
        d.box.left = std::min<LONG>(d.box.left, static_cast<LONG>(x0));
        d.box.top = std::min<LONG>(d.box.top, static_cast<LONG>(top));
        d.box.right = std::max<LONG>(d.box.right, static_cast<LONG>(x1));
        d.box.bottom = std::max<LONG>(d.box.bottom, static_cast<LONG>(bottom));
        if (x0 < clip.left || top < clip.top || x1 > clip.right || bottom > clip.bottom) d.whole = false;
    }
    return d;
}

// Checks one text as it is laid out now; `where` names it in a failure.
void ExpectWhole(const CDX9KelGUIText& text, const std::string& where) {
    const Drawn d = Measure(text);
    const RECT clip = text.m_bClipOn ? text.m_Clip : text.m_Rect;
    EXPECT_TRUE(d.whole) << where << ": \"" << text.m_strText << "\" is cut: it is laid out in " << text.m_iLineCount
                         << " line(s) over " << DescribeRect(d.box) << " (" << d.box.right - d.box.left << " x "
                         << d.box.bottom - d.box.top << " px) but shows only in " << DescribeRect(clip) << " ("
                         << clip.right - clip.left << " x " << clip.bottom - clip.top << " px)";
}

// A button's caption keeps this far off the button's left and right edges,
// off the frame of its face.
constexpr int kCaptionMargin = 3;

void ExpectCaptionOffTheFrame(const CDX9KelGUIButton& button, const std::string& where) {
    if (!button.m_pTextPart) return;
    const Drawn d = Measure(*button.m_pTextPart);
    if (!d.any) return;
    const RECT& r = button.m_Rect;
    EXPECT_TRUE(d.box.left + LeftOverhang(*button.m_pTextPart) >= r.left + kCaptionMargin &&
                d.box.right <= r.right - kCaptionMargin)
        << where << ": the caption \"" << button.m_pTextPart->m_strText << "\" over " << DescribeRect(d.box)
        << " runs onto the frame of its button " << DescribeRect(r);
}

// The popup parts of the buttons of a dialog: placed by the cursor when
// shown, so only their size has to fit the window.
std::set<const CDX9KelGUIControl*> PopUpParts(const CDX9KelGUIDialog& dialog) {
    std::set<const CDX9KelGUIControl*> parts;
    for (const auto& c : dialog.m_Controls)
        if (c->m_iType == GUI_CONTROL_TYPE_BUTTON || c->m_iType == GUI_CONTROL_TYPE_CHECKBUTTON) {
            const auto* b = static_cast<const CDX9KelGUIButton*>(c.get());
            if (b->m_pPopUpText) parts.insert(b->m_pPopUpText);
            if (b->m_pPopUpImage) parts.insert(b->m_pPopUpImage);
        }
    return parts;
}

// A placeholder of a screen file and the longest text the game writes there.
struct RunningText {
    const char* screen;
    const char* dialog;
    const char* placeholder;
    const char* longest;
};

const RunningText kRunningTexts[] = {
    // The turn counter of the longest demo map.
    {"map.xml", "MapControl", "1/1", "12/12"},
    // A gun group: the gun's name and how many of its guns can fire.
    {"map.xml", "ShipGuns", "-", "Quickfirer 2/2"},
    // The six hull parts' condition.
    {"map.xml", "ShipParts", "-", "100%"},
    {"map.xml", "ShipWater", "-", "100%"},
    {"map.xml", "ShipFire", "-", "100%"},
    // The hint under the cursor: a unit's name and its condition or what
    // keeps the chosen guns from firing at it.
    {"map.xml", "UnitDescription", "Unit", "Harbour_Battery"},
    {"map.xml", "UnitDescription", "Condition", "Almost destroyed"},
    {"map.xml", "UnitDescription", "Condition", "Line of fire blocked"},
    // A move order's notice.
    {"map.xml", "MoveNotice", "", "This route runs Dauntless aground where its markers reach the shore"},
    {"map.xml", "MoveNotice", "", "Dauntless ran into Aurora; Aurora was pushed into Boreas; Boreas was pushed into Cygnet; Cygnet was pushed into Falcon. Dauntless, Aurora, Boreas and Cygnet have used their turns; Eider sails on with Go"},
    {"map.xml", "MoveNotice", "", "A column at rest first gathers way on a straight course"},
    // An autosave not written, with the longest reason the system words.
    {"map.xml", "MoveNotice", "", "Autosave autosave3 not written (invalid or incomplete multibyte or wide character)"},
    // The save dialog's first line when Save made no save.
    {"map.xml", "SaveMenu", "", "Not saved: type a name"},
    {"map.xml", "SaveMenu", "", "Not saved: a name has at most 49 characters"},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot begin with a dot"},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot hold .."},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot hold /"},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot hold \\"},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot hold : as its second character"},
    {"map.xml", "SaveMenu", "", "Not saved: a name cannot hold a control character"},
    {"map.xml", "SaveMenu", "", "Not saved: the file could not be written"},
    // The system's reason for a file not written, on the line below.
    {"map.xml", "SaveMenu", "", "(no space left on device)"},
    // The longest reason the system words for any error number.
    {"map.xml", "SaveMenu", "", "(invalid or incomplete multibyte or wide character)"},
    // The two sides' scores after the last map.
    {"scenario.xml", "End", "", "100%"},
};

class ScreenSizesTest : public ::testing::TestWithParam<WindowSize> {
protected:
    static void SetUpTestSuite() { VornaTest::LinkDemoData(Platform::ProgramFolder()); }
    ScreenSizesTest() : m_World(GetParam().width, GetParam().height) {}
    void SetUp() override {
        m_Folder = VornaTest::FreshFolder();
        if (!m_World.Create(m_Folder)) GTEST_SKIP() << "no GL context";
        g_Log.SetCopyStream(nullptr);
        m_Screens.Init(&m_World.m_Gui, nullptr, nullptr);
        m_Screens.m_strScreenFolder = VornaCampaign::CEngine::kScreenFolder;
    }

    // The start screen (read on its own by the program) and every screen of
    // the list, in the list's order.
    std::vector<CDX9KelCIIScreen*> LoadAll() {
        std::vector<CDX9KelCIIScreen*> all;
        if (!m_Screens.LoadDefaults()) return all;
        m_Start = std::make_unique<CDX9KelCIIScreen>(&m_Screens, "start.xml", -1);
        if (m_Start->LoadFromXML(&m_Screens)) all.push_back(m_Start.get());
        if (!m_Screens.LoadScreensList()) return all;
        for (const auto& s : m_Screens.m_Screens)
            if (s->LoadFromXML(&m_Screens)) all.push_back(s.get());
        return all;
    }

    // The pointer comes to rest on the button at `at` and stays there past
    // the wait of its help, which then comes up as it does for a player.
    void RestThePointerOn(CDX9KelGUIButton& button, POINT at) {
        button.HidePopUp();
        button.UpdatePopUp(at, true);
        m_World.m_Clock.Advance(button.m_dwPopUpDelay + 1);
        button.UpdatePopUp(at, true);
    }

    std::filesystem::path m_Folder;
    GuiTest::GuiWorld m_World;
    CDX9KelCIIScreenManager m_Screens;
    std::unique_ptr<CDX9KelCIIScreen> m_Start;
};

TEST_P(ScreenSizesTest, EveryCampaignScreenShowsItsTextsWholeInsideTheWindowWithItsPanelsApart) {
    const WindowSize size = GetParam();
    const RECT window{0, 0, size.width, size.height};
    ASSERT_EQ(m_World.m_Gui.m_iClientWidth, size.width);
    ASSERT_EQ(m_World.m_Gui.m_iClientHeight, size.height);

    GuiTest::LogCapture log(m_Folder);
    const std::vector<CDX9KelCIIScreen*> screens = LoadAll();
    // start.xml and the six screens of the list (it names the logo twice).
    ASSERT_EQ(screens.size(), 7u) << log.Text();
    // The map finds every control it binds where it looks for it.
    VornaCampaign::CDX9KelMapScreen mapScreen;
    EXPECT_TRUE(mapScreen.Bind(m_Screens.GetScreen("map.xml"), &m_World.m_Gui));
    EXPECT_EQ(g_Log.GetErrorCount(), 0) << log.Text();

    int texts = 0;
    for (const CDX9KelCIIScreen* screen : screens) {
        SCOPED_TRACE(screen->m_strName);
        std::vector<std::pair<std::string, RECT>> panels;
        for (std::size_t i = 0; i < screen->GetEntries().size(); ++i) {
            const CDX9KelGUIDialog* dialog = screen->GetDialog(static_cast<int>(i));
            ASSERT_NE(dialog, nullptr);
            const std::string name = screen->GetEntries()[i]->name;
            EXPECT_TRUE(RectInside(dialog->m_Rect, window)) << name << " " << DescribeRect(dialog->m_Rect) << " leaves the window";
            if (dialog->m_bShown) panels.emplace_back(name, dialog->m_Rect);
            const std::set<const CDX9KelGUIControl*> popUps = PopUpParts(*dialog);
            for (std::size_t k = 0; k < dialog->m_Controls.size(); ++k) {
                const CDX9KelGUIControl* c = dialog->m_Controls[k].get();
                // A radio list has no rectangle of its own: its buttons are
                // controls of the dialog.
                if (c->m_iType == GUI_CONTROL_TYPE_RADIOLIST) continue;
                const std::string where = name + " control " + std::to_string(k);
                const RECT& r = c->m_Rect;
                if (popUps.count(c))
                    EXPECT_TRUE(r.right - r.left <= size.width && r.bottom - r.top <= size.height)
                        << where << " (a popup) " << DescribeRect(r) << " is larger than the window";
                else
                    EXPECT_TRUE(RectInside(r, dialog->m_Rect))
                        << where << " " << DescribeRect(r) << " leaves its dialog " << DescribeRect(dialog->m_Rect);
                if (c->m_iType == GUI_CONTROL_TYPE_BUTTON || c->m_iType == GUI_CONTROL_TYPE_CHECKBUTTON)
                    ExpectCaptionOffTheFrame(*static_cast<const CDX9KelGUIButton*>(c), where);
                if (c->m_iType != GUI_CONTROL_TYPE_TEXT) continue;
                ExpectWhole(*static_cast<const CDX9KelGUIText*>(c), where);
                ++texts;
            }
        }
        // Dialogs over the whole window are the screen's backdrop.
        for (std::size_t a = 0; a < panels.size(); ++a)
            for (std::size_t b = a + 1; b < panels.size(); ++b) {
                if (RectInside(window, panels[a].second) || RectInside(window, panels[b].second)) continue;
                EXPECT_FALSE(RectsOverlap(panels[a].second, panels[b].second))
                    << panels[a].first << " " << DescribeRect(panels[a].second) << " covers " << panels[b].first << " "
                    << DescribeRect(panels[b].second);
            }
        if (screen->m_strName != "map.xml") continue;
        for (const char* notice : {"MapEnd", "AIActionTime", "FinishMov", "MoveNotice"}) {
            const int index = screen->FindDialog(notice);
            ASSERT_GE(index, 0) << notice;
            const RECT& r = screen->GetDialog(index)->m_Rect;
            for (const auto& [name, panel] : panels)
                EXPECT_FALSE(RectsOverlap(r, panel)) << "the notice " << notice << " " << DescribeRect(r) << " covers " << name
                                                << " " << DescribeRect(panel);
        }
    }
    EXPECT_GT(texts, 100);
}

TEST_P(ScreenSizesTest, TheTextsTheGameWritesWhileItRunsFitTheirPlaces) {
    GuiTest::LogCapture log(m_Folder);
    const std::vector<CDX9KelCIIScreen*> screens = LoadAll();
    ASSERT_EQ(screens.size(), 7u) << log.Text();
    for (const RunningText& t : kRunningTexts) {
        SCOPED_TRACE(std::string(t.screen) + " " + t.dialog + ": \"" + t.longest + "\"");
        const CDX9KelCIIScreen* screen = m_Screens.GetScreen(t.screen);
        ASSERT_NE(screen, nullptr);
        const int index = screen->FindDialog(t.dialog);
        ASSERT_GE(index, 0);
        CDX9KelGUIDialog* dialog = screen->GetDialog(index);
        int places = 0;
        for (std::size_t k = 0; k < dialog->m_Controls.size(); ++k) {
            CDX9KelGUIControl* c = dialog->m_Controls[k].get();
            if (c->m_iType != GUI_CONTROL_TYPE_TEXT || c->m_bIsPart) continue;
            auto* text = static_cast<CDX9KelGUIText*>(c);
            if (text->m_strText != t.placeholder) continue;
            ++places;
            ASSERT_TRUE(text->SetText(t.longest));
            ExpectWhole(*text, std::string(t.dialog) + " control " + std::to_string(k));
            ASSERT_TRUE(text->SetText(t.placeholder));
        }
        EXPECT_GT(places, 0) << "no text holds the placeholder \"" << t.placeholder << "\"";
    }
}

// Paragraphs - texts that wrap onto more than one line - standing one above
// another in a dialog keep at least a line of the upper one's font between
// their text boxes, so that they do not read as one.
TEST_P(ScreenSizesTest, ParagraphsOneAboveAnotherStandALineApart) {
    GuiTest::LogCapture log(m_Folder);
    const std::vector<CDX9KelCIIScreen*> screens = LoadAll();
    ASSERT_EQ(screens.size(), 7u) << log.Text();
    int pairs = 0;
    for (const CDX9KelCIIScreen* screen : screens) {
        SCOPED_TRACE(screen->m_strName);
        for (std::size_t i = 0; i < screen->GetEntries().size(); ++i) {
            const CDX9KelGUIDialog* dialog = screen->GetDialog(static_cast<int>(i));
            struct Paragraph {
                const CDX9KelGUIText* text;
                RECT box;
            };
            std::vector<Paragraph> paragraphs;
            for (const auto& c : dialog->m_Controls) {
                if (c->m_iType != GUI_CONTROL_TYPE_TEXT || c->m_bIsPart) continue;
                const auto* text = static_cast<const CDX9KelGUIText*>(c.get());
                const Drawn d = Measure(*text);
                if (d.any && text->m_iAlign != AlignNo && text->m_iLineCount > 1) paragraphs.push_back({text, d.box});
            }
            for (const Paragraph& upper : paragraphs)
                for (const Paragraph& lower : paragraphs) {
                    if (&upper == &lower || lower.box.top < upper.box.top) continue;
                    if (upper.box.right <= lower.box.left || lower.box.right <= upper.box.left) continue;
                    const CDX9KelGUIFont* font = m_World.m_Gui.GetFont(upper.text->m_iFont);
                    ASSERT_NE(font, nullptr);
                    ++pairs;
                    EXPECT_GE(lower.box.top - upper.box.bottom, font->m_iLineHeight)
                        << screen->GetEntries()[i]->name << ": \"" << upper.text->m_strText.substr(0, 40) << "...\" over "
                        << DescribeRect(upper.box) << " and \"" << lower.text->m_strText.substr(0, 40) << "...\" over "
                        << DescribeRect(lower.box) << " are " << lower.box.top - upper.box.bottom
                        << " px apart, a line is " << font->m_iLineHeight;
                }
        }
    }
    EXPECT_GT(pairs, 0);
}

// Go's help comes up beside the pointer resting on the button (32 pixels to
// its right; above it where it would pass the window's bottom). Wherever on
// the button the pointer rests, the help shows whole and covers none of the
// movement panel's other controls, so the orders stay in view beside it.
TEST_P(ScreenSizesTest, TheGoButtonsHelpLeavesTheMovementPanelsOtherControlsInView) {
    const WindowSize size = GetParam();
    const RECT window{0, 0, size.width, size.height};
    GuiTest::LogCapture log(m_Folder);
    ASSERT_EQ(LoadAll().size(), 7u) << log.Text();
    VornaCampaign::CDX9KelMapScreen mapScreen;
    ASSERT_TRUE(mapScreen.Bind(m_Screens.GetScreen("map.xml"), &m_World.m_Gui));
    CDX9KelGUIButton* go = mapScreen.m_pGo;
    const CDX9KelGUIButton* stop = mapScreen.m_pStop;
    const CDX9KelGUIDialog* panel = mapScreen.m_Movement.m_pDialog;
    ASSERT_TRUE(go != nullptr && stop != nullptr && panel != nullptr);
    ASSERT_NE(go->m_pPopUpText, nullptr);
    // Go with its parts and its help; Stop, which stands in Go's place only
    // while a column sails (Go is hidden then); the panel's background.
    std::set<const CDX9KelGUIControl*> skip{go, go->m_pTextPart, go->m_pImagePart, go->m_pPopUpText, go->m_pPopUpImage,
                                           stop, stop->m_pTextPart, stop->m_pImagePart};
    std::vector<std::pair<std::string, const CDX9KelGUIControl*>> others;
    for (std::size_t k = 0; k < panel->m_Controls.size(); ++k) {
        const CDX9KelGUIControl* c = panel->m_Controls[k].get();
        if (skip.count(c) || RectInside(panel->m_Rect, c->m_Rect)) continue;
        others.emplace_back("control " + std::to_string(k), c);
    }
    // The rudder, the speed display and slider, Detach, Amidships and the
    // two labels (with the parts of the buttons and sliders).
    ASSERT_GE(others.size(), 7u);

    const RECT button = go->m_Rect;
    int points = 0, failures = 0;
    const auto axis = [](LONG from, LONG to) {
        std::vector<LONG> at;
        for (LONG v = from; v < to; v += 3) at.push_back(v);
        at.push_back(to - 1);
        return at;
    };
    for (const LONG y : axis(button.top, button.bottom))
        for (const LONG x : axis(button.left, button.right)) {
            RestThePointerOn(*go, POINT{x, y});
            ASSERT_TRUE(go->PopUpShown());
            const RECT hint = go->m_pPopUpImage ? go->m_pPopUpImage->m_Rect : go->m_pPopUpText->m_Rect;
            ++points;
            std::string wrong;
            if (!RectInside(hint, window)) wrong += " leaves the window;";
            if (hint.left <= x) wrong += " lies under the pointer;";
            for (const auto& [name, c] : others)
                if (RectsOverlap(hint, c->m_Rect)) wrong += " covers " + name + " " + DescribeRect(c->m_Rect) + ";";
            if (!wrong.empty() && failures++ < 3)
                ADD_FAILURE() << "the pointer at (" << x << ", " << y << ") on Go " << DescribeRect(button)
                              << ": the help " << DescribeRect(hint) << wrong;
            go->HidePopUp();
        }
    EXPECT_EQ(failures, 0) << "of " << points << " points on the button";
    EXPECT_GT(points, 100);
}

// Go's help is laid out over the whole of its picture, the button face,
// whose frame is the outer 2 of its 64 x 24 texels, stretched with the help
// and blended half a texel further in. Its text lays every glyph inside
// that frame.
TEST_P(ScreenSizesTest, TheGoButtonsHelpStandsInsideTheFrameOfItsPicture) {
    GuiTest::LogCapture log(m_Folder);
    ASSERT_EQ(LoadAll().size(), 7u) << log.Text();
    VornaCampaign::CDX9KelMapScreen mapScreen;
    ASSERT_TRUE(mapScreen.Bind(m_Screens.GetScreen("map.xml"), &m_World.m_Gui));
    CDX9KelGUIButton* go = mapScreen.m_pGo;
    ASSERT_TRUE(go != nullptr && go->m_pPopUpText != nullptr && go->m_pPopUpImage != nullptr);
    RestThePointerOn(*go, POINT{(go->m_Rect.left + go->m_Rect.right) / 2, (go->m_Rect.top + go->m_Rect.bottom) / 2});
    ASSERT_TRUE(go->PopUpShown());
    const RECT& picture = go->m_pPopUpImage->m_Rect;
    const LONG w = picture.right - picture.left, h = picture.bottom - picture.top;
    const LONG edgeX = (5 * w + 127) / 128, edgeY = (5 * h + 47) / 48;
    const RECT inner{picture.left + edgeX, picture.top + edgeY, picture.right - edgeX, picture.bottom - edgeY};
    const Drawn d = Measure(*go->m_pPopUpText);
    ASSERT_TRUE(d.any);
    EXPECT_TRUE(RectInside(d.box, inner))
        << "\"" << go->m_pPopUpText->m_strText << "\" is laid out in " << go->m_pPopUpText->m_iLineCount
        << " line(s) over " << DescribeRect(d.box) << ", the inside of the frame is " << DescribeRect(inner);
}

INSTANTIATE_TEST_SUITE_P(SettingsProgramSizes, ScreenSizesTest,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}, WindowSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace

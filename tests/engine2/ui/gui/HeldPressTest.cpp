// Which dialog takes a press: one that a button's press shows or raises lets
// that press go by, and a press on a lower dialog that was already on the
// screen raises it and reaches its control in the same frame.
#include "GuiTestSupport.h"
#include "engine2/ui/gui/CDX9KelGUIButton.h"
#include "engine2/ui/gui/CDX9KelGUIEditBox.h"
#include "engine2/ui/gui/CDX9KelGUIListBox.h"
#include "engine2/ui/gui/CDX9KelGUIText.h"

namespace GuiTest {
namespace {

enum class Kind { List, Edit, Check, Button };

const char* Name(Kind k) {
    switch (k) {
    case Kind::List: return "list box";
    case Kind::Edit: return "edit box";
    case Kind::Check: return "check button";
    case Kind::Button: return "button";
    }
    return "";
}

// One control of a dialog, and whether it has taken a press: a list row
// chosen, the focus, a check or a button's pressed state.
struct Probe {
    Kind kind = Kind::List;
    CDX9KelGUIListBox* list = nullptr;
    CDX9KelGUIEditBox* edit = nullptr;
    CDX9KelGUIButton* button = nullptr; // also the check button
    int restingRow = -1;

    bool Acted() const {
        switch (kind) {
        case Kind::List: return list->m_iSelected != restingRow;
        case Kind::Edit: return edit->m_bFocused;
        case Kind::Check:
        case Kind::Button: return button->m_iState == ButtonPressed;
        }
        return false;
    }
};

class HeldPress : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = VornaTest::FreshFolder();
        if (!m_World.Create(m_Folder)) GTEST_SKIP() << "no GL context";
    }
    CDX9KelGUIManager& Gui() { return m_World.m_Gui; }
    CDX9KelGUIDialog* Dialog(int id) { return Gui().GetDialog(id); }
    bool OnTop(int id) { return Gui().m_Dialogs.back()->m_iID == id; }

    // A frame of input as the scene hands it on: the left button, and
    // whether it went down since the last frame.
    void Frame(POINT p, bool down, DWORD ms = 20) {
        Gui().m_bLeftPressed = down && !Gui().m_bLeftButton;
        m_World.Frame(p.x, p.y, down, ms);
    }

    // Adds a control of the kind to the dialog with its hit area around
    // `at`. A list holds six saves and an empty line for a new one, which is
    // chosen, as the map's save menu shows it.
    Probe Add(int dialogId, Kind kind, POINT at) {
        CDX9KelGUIDialog* d = Dialog(dialogId);
        Probe p;
        p.kind = kind;
        const GUIImageSettings white = m_World.Image(m_World.m_White);
        switch (kind) {
        case Kind::List:
            // Rows of 12 pixels from 18 pixels above the point: the point
            // lies on row 1.
            EXPECT_EQ(d->AddListBox(at.x - 60, at.y - 18, at.x + 60, at.y + 102, 0xFFFFFFFFu, 0,
                                    m_World.Image(m_World.m_Blue), m_World.Bar(), nullptr, nullptr, &p.list),
                      S_OK);
            for (int i = 0; i < 6; ++i) p.list->AddElement(("save" + std::to_string(i)).c_str());
            p.list->SelectElement(p.list->AddElement(""));
            p.restingRow = p.list->m_iSelected;
            EXPECT_EQ(p.restingRow, 6);
            break;
        case Kind::Edit:
            EXPECT_EQ(d->AddEditBox(at.x - 50, at.y - 8, at.x + 50, at.y + 8, 0, 0xFFFFFFFFu, &p.edit), S_OK);
            break;
        case Kind::Check: {
            CDX9KelGUICheckButton* c = nullptr;
            EXPECT_EQ(d->AddCheckButton(at.x - 30, at.y - 10, at.x + 30, at.y + 10, 0, "on", 0xFFFFFFFFu, white,
                                        nullptr, &c),
                      S_OK);
            p.button = c;
            break;
        }
        case Kind::Button:
            EXPECT_EQ(d->AddButton(at.x - 30, at.y - 10, at.x + 30, at.y + 10, 0, "ok", 0xFFFFFFFFu, white, nullptr,
                                   &p.button),
                      S_OK);
            break;
        }
        return p;
    }

    // The press point: the menu's button, and the control of the dialog
    // that the button's press brings up.
    static constexpr POINT kAt{150, 40};
    struct Held {
        int shown = -1, menu = -1;
        Probe probe;
        // The control's state in each frame of the press after its dialog
        // came up.
        std::vector<int> looks;
    };
    // The menu's "Save game" lies at kAt, over a control of the kind in the
    // other dialog (a check button checked first when asked). Its press
    // shows that dialog, or raises it from under the menu, while the button
    // is still held, for holdMs. The mouse button is still down at the end;
    // the caller deletes both dialogs.
    Held HoldOver(Kind kind, bool checked, bool raised, DWORD holdMs) {
        Held h;
        h.shown = Gui().AddDialog(20, 10, 300, 230, nullptr, false);
        h.menu = Gui().AddDialog(100, 20, 200, 60, nullptr, false);
        EXPECT_GE(h.shown, 0);
        EXPECT_GE(h.menu, 0);
        // The menu's button writes its state on every frame to come.
        int& mirror = m_iMenuMirror;
        mirror = ButtonNormal;
        int last = ButtonNormal;
        EXPECT_EQ(Dialog(h.menu)->AddButton(110, 30, 190, 50, 0, "Save game", 0xFFFFFFFFu,
                                            m_World.Image(m_World.m_White), &mirror),
                  S_OK);
        h.probe = Add(h.shown, kind, kAt);
        if (checked) {
            // Checked by a click while its dialog was on top.
            Gui().SetActiveDialog(h.shown);
            Frame(kAt, false, 400);
            Frame(kAt, true);
            Frame(kAt, false, 400);
            EXPECT_EQ(h.probe.button->m_iState, ButtonPressed);
            Gui().SetActiveDialog(h.menu);
        }
        Gui().SetDialogVisible(h.shown, raised);
        bool up = false;
        auto action = [&] {
            if (mirror == ButtonPressed && last != ButtonPressed) {
                Gui().SetDialogVisible(h.shown, true);
                Gui().SetActiveDialog(h.shown);
                up = true;
            }
            last = mirror;
        };
        Frame(kAt, false);
        Frame(kAt, false, 400);
        action();
        EXPECT_TRUE(OnTop(h.menu));
        for (DWORD held = 0; held < holdMs; held += 20) {
            const bool wasUp = up;
            Frame(kAt, true);
            action();
            if (wasUp) h.looks.push_back(h.probe.button->m_iState);
        }
        EXPECT_TRUE(OnTop(h.shown)) << "the press did not bring the dialog up";
        return h;
    }

    std::filesystem::path m_Folder;
    GuiWorld m_World;
    int m_iMenuMirror = ButtonNormal;
};

// The menu's button lies at the press point; its press shows the other
// dialog (or raises it from under the menu) while the button is still
// held, as a screen's toggle action does. Whether held for 80 or 400 ms,
// the press changes no control of that dialog, also in the frames after
// its release, while the dialog has the pointer over its control; the next
// press reaches the control at once.
TEST_F(HeldPress, ADialogShownOrRaisedByAPressLetsThatPressGoBy) {
    const POINT at{150, 40};
    for (bool raised : {false, true})
        for (DWORD holdMs : {80u, 400u})
            for (Kind kind : {Kind::List, Kind::Edit, Kind::Check, Kind::Button}) {
                SCOPED_TRACE(std::string(Name(kind)) + (raised ? ", raised" : ", shown") + ", held " +
                             std::to_string(holdMs) + " ms");
                // The dialog that the press brings up is made first, so the
                // menu lies above it.
                const int shown = Gui().AddDialog(20, 10, 300, 230, nullptr, false);
                const int menu = Gui().AddDialog(100, 20, 200, 60, nullptr, false);
                ASSERT_GE(shown, 0);
                ASSERT_GE(menu, 0);
                int mirror = ButtonNormal, last = ButtonNormal;
                ASSERT_EQ(Dialog(menu)->AddButton(110, 30, 190, 50, 0, "Save game", 0xFFFFFFFFu,
                                                  m_World.Image(m_World.m_White), &mirror),
                          S_OK);
                const Probe probe = Add(shown, kind, at);
                Gui().SetDialogVisible(shown, raised);
                auto action = [&] {
                    if (mirror == ButtonPressed && last != ButtonPressed) {
                        Gui().SetDialogVisible(shown, true);
                        Gui().SetActiveDialog(shown);
                    }
                    last = mirror;
                };

                Frame(at, false);
                Frame(at, false, 400); // the menu's button hovers
                action();
                ASSERT_TRUE(OnTop(menu));
                bool acted = false;
                for (DWORD held = 0; held < holdMs; held += 20) {
                    Frame(at, true);
                    action();
                    acted = acted || probe.Acted();
                }
                EXPECT_TRUE(Dialog(shown)->m_bVisible);
                EXPECT_TRUE(OnTop(shown)) << "the press did not bring the dialog up";
                // It covers what lies under it: the pointer is on one of its
                // controls, not on the menu or the map behind.
                EXPECT_EQ(Gui().m_iHoverDialog, shown);
                EXPECT_NE(Dialog(shown)->m_iHoveredControl, -1);
                Frame(at, false);
                action();
                acted = acted || probe.Acted();
                Frame(at, false, 400);
                EXPECT_FALSE(acted || probe.Acted());

                Frame(at, true);
                EXPECT_TRUE(probe.Acted()) << "the next press";
                Frame(at, false, 400);
                Gui().DeleteDialog(menu);
                Gui().DeleteDialog(shown);
            }
}

// The menu's held press brings the dialog back (shown, or raised from under
// the menu) with the pointer on the dialog beside its edit box, which had
// the focus when the dialog went: that press is no press of the box, but it
// lands elsewhere and takes the focus (the cursor goes, the text stays), so
// what is typed next does not go in.
TEST_F(HeldPress, AFocusedEditBoxLosesTheFocusToThePressThatBringsItsDialogBack) {
    const POINT at{150, 40}, box{150, 150};
    for (bool raised : {false, true}) {
        SCOPED_TRACE(raised ? "raised" : "shown");
        const int shown = Gui().AddDialog(20, 10, 300, 230, nullptr, false);
        const int menu = Gui().AddDialog(100, 20, 200, 60, nullptr, false);
        int mirror = ButtonNormal, last = ButtonNormal;
        ASSERT_EQ(Dialog(menu)->AddButton(110, 30, 190, 50, 0, "Save game", 0xFFFFFFFFu,
                                          m_World.Image(m_World.m_White), &mirror),
                  S_OK);
        const Probe probe = Add(shown, Kind::Edit, box);
        // The name typed into the box while its dialog was up.
        Gui().SetActiveDialog(shown);
        Frame(box, false, 400);
        Frame(box, true);
        Frame(box, false, 20);
        m_World.Frame(box.x, box.y, false, 20, 0.0f, "ab");
        ASSERT_TRUE(probe.edit->m_bFocused);
        ASSERT_EQ(probe.edit->m_pTextPart->m_strText, "ab|");
        Gui().SetActiveDialog(menu);
        if (!raised) Gui().SetDialogVisible(shown, false);
        auto action = [&] {
            if (mirror == ButtonPressed && last != ButtonPressed) {
                Gui().SetDialogVisible(shown, true);
                Gui().SetActiveDialog(shown);
            }
            last = mirror;
        };
        Frame(at, false);
        Frame(at, false, 400);
        action();
        ASSERT_TRUE(OnTop(menu));
        for (int frame = 0; frame < 5; ++frame) {
            Frame(at, true);
            action();
        }
        EXPECT_TRUE(OnTop(shown)) << "the press did not bring the dialog up";
        EXPECT_FALSE(probe.edit->m_bFocused);
        EXPECT_EQ(probe.edit->m_pTextPart->m_strText, "ab");
        Frame(at, false);
        m_World.Frame(at.x, at.y, false, 20, 0.0f, "c");
        EXPECT_EQ(probe.edit->GetText(), "ab");
        Frame(at, false, 400);
        Gui().DeleteDialog(menu);
        Gui().DeleteDialog(shown);
    }
}

// A push button that the held press brings up under the pointer is entered
// with the mouse button held: it keeps its normal look, neither hover nor
// pressed, every frame until the button is up; then it hovers, and the next
// press presses it.
TEST_F(HeldPress, APushButtonUnderThePressThatBroughtItUpStaysNormalUntilTheButtonIsUp) {
    for (bool raised : {false, true})
        for (DWORD holdMs : {80u, 400u}) {
            SCOPED_TRACE(std::string(raised ? "raised" : "shown") + ", held " + std::to_string(holdMs) + " ms");
            const Held held = HoldOver(Kind::Button, false, raised, holdMs);
            ASSERT_FALSE(held.looks.empty());
            EXPECT_EQ(held.looks, std::vector<int>(held.looks.size(), ButtonNormal)) << "looks while held";
            Frame(kAt, false);
            EXPECT_EQ(held.probe.button->m_iState, ButtonHover) << "once the button is up";
            Frame(kAt, true);
            EXPECT_EQ(held.probe.button->m_iState, ButtonPressed) << "the next press";
            Frame(kAt, false, 400);
            Gui().DeleteDialog(held.menu);
            Gui().DeleteDialog(held.shown);
        }
}

// A check button that the held press brings up under the pointer asks for
// no look while that press is held: unchecked it stays normal (no hover),
// checked it stays checked. Once the button is up an unchecked one hovers
// and a checked one stays checked; the next press toggles it.
TEST_F(HeldPress, ACheckButtonUnderThePressThatBroughtItUpKeepsItsLookUntilTheButtonIsUp) {
    for (bool checked : {false, true})
        for (bool raised : {false, true})
            for (DWORD holdMs : {80u, 400u}) {
                SCOPED_TRACE(std::string(checked ? "checked" : "unchecked") + (raised ? ", raised" : ", shown") +
                             ", held " + std::to_string(holdMs) + " ms");
                const Held held = HoldOver(Kind::Check, checked, raised, holdMs);
                    const int resting = checked ? ButtonPressed : ButtonNormal;
                ASSERT_FALSE(held.looks.empty());
                EXPECT_EQ(held.looks, std::vector<int>(held.looks.size(), resting)) << "looks while held";
                Frame(kAt, false);
                EXPECT_EQ(held.probe.button->m_iState, checked ? ButtonPressed : ButtonHover)
                    << "once the button is up";
                Frame(kAt, true);
                EXPECT_EQ(held.probe.button->m_iState, checked ? ButtonNormal : ButtonPressed) << "the next press";
                Frame(kAt, false, 400);
                Gui().DeleteDialog(held.menu);
                Gui().DeleteDialog(held.shown);
            }
}

// The press the dialog let go by is released and a new one made within one
// frame: the next update finds the button still down, but the input counted
// a new press. That press is the dialog's own: its control acts on it.
TEST_F(HeldPress, ANewPressWithinTheFrameOfTheLetGoPressesReleaseReachesTheControl) {
    const POINT at{150, 40};
    for (Kind kind : {Kind::List, Kind::Edit, Kind::Check, Kind::Button}) {
        SCOPED_TRACE(Name(kind));
        const int shown = Gui().AddDialog(20, 10, 300, 230, nullptr, false);
        const int menu = Gui().AddDialog(100, 20, 200, 60, nullptr, false);
        int mirror = ButtonNormal, last = ButtonNormal;
        ASSERT_EQ(Dialog(menu)->AddButton(110, 30, 190, 50, 0, "Save game", 0xFFFFFFFFu,
                                          m_World.Image(m_World.m_White), &mirror),
                  S_OK);
        const Probe probe = Add(shown, kind, at);
        Gui().SetDialogVisible(shown, false);
        auto action = [&] {
            if (mirror == ButtonPressed && last != ButtonPressed) {
                Gui().SetDialogVisible(shown, true);
                Gui().SetActiveDialog(shown);
            }
            last = mirror;
        };
        Frame(at, false);
        Frame(at, false, 400);
        action();
        for (int frame = 0; frame < 4; ++frame) {
            Frame(at, true);
            action();
        }
        ASSERT_TRUE(OnTop(shown));
        ASSERT_FALSE(probe.Acted());
        // Up and down again between two frames.
        VornaTest::PlatformButton(0, false);
        VornaTest::PlatformButton(0, true);
        Gui().m_bLeftPressed = true;
        m_World.Frame(at.x, at.y, true);
        EXPECT_TRUE(probe.Acted()) << "the new press";
        Frame(at, false, 400);
        Gui().DeleteDialog(menu);
        Gui().DeleteDialog(shown);
    }
}

// A lower dialog raised by its own press keeps that press while it is held:
// pressed in its title strip and moved over several frames it follows the
// cursor, and its push button pressed and held stays pressed until the
// mouse button is up.
TEST_F(HeldPress, ALowerDialogRaisedByItsOwnPressKeepsThatPressWhileItIsHeld) {
    const int lower = Gui().AddDialog(100, 40, 300, 220, nullptr, true);
    const int upper = Gui().AddDialog(0, 0, 160, 240, nullptr, false);
    const Probe probe = Add(lower, Kind::Button, {250, 150});

    // The title strip: the 20 pixels above the work area.
    Gui().SetActiveDialog(upper);
    Frame({250, 50}, false, 400);
    ASSERT_TRUE(OnTop(upper));
    Frame({250, 50}, true);
    EXPECT_TRUE(OnTop(lower));
    for (int step = 1; step <= 5; ++step) {
        Frame({250 - 4 * step, 50 + 3 * step}, true);
        EXPECT_EQ(Dialog(lower)->m_Rect.left, 100 - 4 * step) << "step " << step;
        EXPECT_EQ(Dialog(lower)->m_Rect.top, 40 + 3 * step) << "step " << step;
    }
    Frame({230, 65}, false, 400);
    const RECT moved = Dialog(lower)->m_Rect;
    EXPECT_EQ(moved.left, 80);
    EXPECT_EQ(moved.top, 55);

    // The button, now at (230, 165), after the upper dialog went over again.
    const POINT on{230, 165};
    Gui().SetActiveDialog(upper);
    Frame(on, false, 400);
    ASSERT_TRUE(OnTop(upper));
    std::vector<int> looks;
    for (int frame = 0; frame < 10; ++frame) {
        Frame(on, true);
        looks.push_back(probe.button->m_iState);
    }
    EXPECT_TRUE(OnTop(lower));
    EXPECT_EQ(looks, std::vector<int>(looks.size(), ButtonPressed)) << "looks while held";
    Frame(on, false);
    EXPECT_EQ(probe.button->m_iState, ButtonHover);
    EXPECT_EQ(Dialog(lower)->m_Rect.left, moved.left);
}

// The lower of two dialogs that were already on the screen takes a press
// that lands on it beside the upper one: it comes to the top and its
// control acts in the frame of the press, whatever the control is.
TEST_F(HeldPress, APressOnALowerVisibleDialogRaisesItAndActsAtOnce) {
    const int lower = Gui().AddDialog(100, 0, 320, 240, nullptr, false);
    const int upper = Gui().AddDialog(0, 0, 160, 240, nullptr, false);
    const struct {
        Kind kind;
        POINT at;
    } cases[] = {{Kind::List, {240, 40}}, {Kind::Edit, {240, 150}}, {Kind::Check, {200, 190}}, {Kind::Button, {270, 190}}};
    std::vector<Probe> probes;
    for (const auto& c : cases) probes.push_back(Add(lower, c.kind, c.at));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Name(cases[i].kind));
        Gui().SetActiveDialog(upper);
        Frame(cases[i].at, false, 400);
        ASSERT_TRUE(OnTop(upper));
        Frame(cases[i].at, true);
        EXPECT_TRUE(OnTop(lower));
        EXPECT_TRUE(probes[i].Acted());
        Frame(cases[i].at, false, 400);
    }
}

} // namespace
} // namespace GuiTest

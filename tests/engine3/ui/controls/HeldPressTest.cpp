// Which dialog takes a press: one that a button's press brings up (its
// screen shown, or the dialog raised and placed under the pointer) lets that
// press go by, and a press on a lower dialog that was already on the screen
// raises it and reaches its control in the same frame.
#include "ControlsTestSupport.h"

#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlButtonState.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlEditBox.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlListBox.h"

using namespace ControlsTest;

namespace {

enum class Kind { List, Edit, Check, Button, State };

const char* Name(Kind k) {
    switch (k) {
    case Kind::List: return "list box";
    case Kind::Edit: return "edit box";
    case Kind::Check: return "check button";
    case Kind::Button: return "button";
    case Kind::State: return "state button";
    }
    return "";
}

// One control of a dialog, and whether it has taken a press: a list row
// chosen, the focus, a check or a button's pressed state.
struct Probe {
    Kind kind = Kind::List;
    CDX9KelSGUIControlListBox* list = nullptr;
    CDX9KelSGUIControlEditBox* edit = nullptr;
    CDX9KelSGUIControlButton* button = nullptr; // also the check button
    CDX9KelSGUIControlButtonState* state = nullptr;

    CDX9KelSGUIBaseControl* Control() const {
        if (list) return list;
        if (edit) return edit;
        if (state) return state;
        return button;
    }
    // The look a button shows: its state, a state button's own state.
    int Look() const { return state ? state->GetOwnState() : static_cast<int>(button->GetState()); }
    bool Acted() const {
        switch (kind) {
        case Kind::List: return list->GetSelected() != 0;
        case Kind::Edit: return edit->m_bFocused;
        case Kind::Check:
        case Kind::Button: return button->GetState() == SGUI_BUTTON_PRESSED;
        case Kind::State: return state->IsChecked();
        }
        return false;
    }
};

class HeldPressTest : public ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        if (IsSkipped()) return;
        m_dialog->SetVisible(false);
    }
    bool OnTop(const CDX9KelSGUIDialog* d) { return gui().m_vDrawOrder.back() == static_cast<DWORD>(d->GetIndex()); }
    CDX9KelSGUIDialog* NewDialog(LONG l, LONG t, LONG r, LONG b) {
        return gui().InitDialog(("Dialog" + std::to_string(++m_iDialogs)).c_str(), true, l, t, r, b);
    }
    // A frame of input as the game scene hands it on: the left button, and
    // whether it went down since the last frame.
    void Frame(POINT p, bool down, DWORD ms = 16) {
        gui().m_bLeftPressed = down && !gui().m_bMouseButtons[0];
        m_world.Frame(p.x, p.y, down, ms);
    }

    // Adds a control of the kind to the dialog with its hit area around
    // `at`. A list holds six saves; the first is chosen, as the load and
    // save screens show it when they open.
    Probe Add(CDX9KelSGUIDialog* d, Kind kind, POINT at) {
        Probe p;
        p.kind = kind;
        const std::string name = std::string("Probe") + std::to_string(++m_iDialogs);
        switch (kind) {
        case Kind::List:
            // Rows of 12 pixels from 18 pixels above the point: the point
            // lies on row 1.
            p.list = d->AddListBox(name.c_str(), m_font, nullptr, at.x - 60, at.y - 18, at.x + 60, at.y + 102, kWhite,
                                   kWhite);
            EXPECT_NE(p.list, nullptr) << Log();
            for (int i = 0; i < 6; ++i) p.list->AddItem(device(), ("save" + std::to_string(i)).c_str());
            EXPECT_EQ(p.list->GetCount(), 6u);
            p.list->Select(0);
            break;
        case Kind::Edit:
            p.edit = d->AddEditBox(device(), name.c_str(), m_font, at.x - 50, at.y - 8, at.x + 50, at.y + 8, 1, 1, 1, 1);
            EXPECT_NE(p.edit, nullptr) << Log();
            break;
        case Kind::Check:
            p.button = AddCheckTo(d, name.c_str(), at);
            break;
        case Kind::Button:
            p.button = d->AddButton(device(), name.c_str(), false, -1, 0, "", m_texture, at.x - 30, at.y - 10,
                                    at.x + 30, at.y + 10, kWhite, kFull, kWhite);
            EXPECT_NE(p.button, nullptr) << Log();
            break;
        case Kind::State:
            p.state = d->AddStateButton(device(), name.c_str(), -1, 0, "", m_texture, at.x - 30, at.y - 10, at.x + 30,
                                        at.y + 10, kWhite, kFull, kWhite);
            EXPECT_NE(p.state, nullptr) << Log();
            break;
        }
        return p;
    }
    CDX9KelSGUIControlButton* AddCheckTo(CDX9KelSGUIDialog* d, const char* name, POINT at) {
        CDX9KelSGUIControlButton* b = d->AddCheckButton(device(), name, false, -1, 0, "", m_texture, at.x - 30,
                                                        at.y - 10, at.x + 30, at.y + 10, kWhite, kFull, kWhite);
        EXPECT_NE(b, nullptr) << Log();
        return b;
    }

    // The press point: the menu's button, and the control of the dialog
    // that the button's press brings up.
    static constexpr POINT kAt{150, 60};
    struct Held {
        CDX9KelSGUIDialog* shown = nullptr;
        Probe probe;
        // The control's look in each frame of the press after its dialog
        // came up.
        std::vector<int> looks;
    };
    // The menu's button lies at kAt, over a button of the kind in the other
    // dialog (a check or state button checked first when asked). Its press
    // leaves the menu and brings up that dialog while the button is still
    // held, for holdMs: the dialog's screen is shown (the dialog was
    // hidden), or the dialog, already shown elsewhere, is placed under the
    // pointer and raised. The mouse button is still down at the end.
    Held HoldOver(Kind kind, bool checked, bool raised, DWORD holdMs) {
        Held h;
        h.shown = NewDialog(20, 10, 300, 230);
        CDX9KelSGUIDialog* menu = NewDialog(100, 40, 200, 80);
        EXPECT_NE(h.shown, nullptr);
        EXPECT_NE(menu, nullptr);
        CDX9KelSGUIControlButton* item = menu->AddButton(device(), "SaveGame", false, -1, 0, "", m_texture, 110, 50,
                                                         190, 70, kWhite, kFull, kWhite);
        EXPECT_NE(item, nullptr) << Log();
        h.probe = Add(h.shown, kind, kAt);
        if (checked) {
            // Checked by a click while its dialog was on top.
            gui().BringToFront(h.shown);
            FreeTimer();
            Frame(kAt, false, 400);
            Frame(kAt, true);
            Frame(kAt, false, 400);
            EXPECT_TRUE(h.probe.Acted()) << "not checked";
            gui().BringToFront(menu);
        }
        // Shown, the dialog waits out of the pointer's way.
        if (raised)
            h.shown->MoveTo(20, 240 - 20);
        else
            h.shown->SetVisible(false);
        DWORD last = SGUI_BUTTON_NORMAL;
        bool up = false;
        auto action = [&] {
            if (item->GetState() == SGUI_BUTTON_PRESSED && last != SGUI_BUTTON_PRESSED) {
                menu->SetVisible(false);
                h.shown->SetVisible(true);
                h.shown->MoveTo(20, 10);
                gui().BringToFront(h.shown);
                up = true;
            }
            last = item->GetState();
        };

        FreeTimer();
        Frame(kAt, false);
        Frame(kAt, false, 400);
        action();
        EXPECT_TRUE(OnTop(menu));
        for (DWORD held = 0; held < holdMs; held += 16) {
            const bool wasUp = up;
            Frame(kAt, true);
            action();
            if (wasUp) h.looks.push_back(h.probe.Look());
        }
        EXPECT_TRUE(OnTop(h.shown)) << "the press did not bring the dialog up";
        return h;
    }

    int m_iDialogs = 0;
};

// The menu's button lies at the press point. Its press leaves the menu and
// brings up the other dialog while the button is still held: the dialog's
// screen is shown (the dialog was hidden), or the dialog, already shown
// elsewhere, is placed under the pointer and raised. Whether held for 80 or
// 400 ms, the press changes no control of that dialog, also in the frames
// after its release, while the dialog has the pointer over its control;
// the next press reaches the control at once.
TEST_F(HeldPressTest, ADialogBroughtUpByAPressLetsThatPressGoBy) {
    const POINT at{150, 60};
    for (bool raised : {false, true})
        for (DWORD holdMs : {80u, 400u})
            for (Kind kind : {Kind::List, Kind::Edit, Kind::Check, Kind::Button}) {
                SCOPED_TRACE(std::string(Name(kind)) + (raised ? ", raised" : ", shown") + ", held " +
                             std::to_string(holdMs) + " ms");
                CDX9KelSGUIDialog* shown = NewDialog(20, 10, 300, 230);
                CDX9KelSGUIDialog* menu = NewDialog(100, 40, 200, 80);
                ASSERT_NE(shown, nullptr);
                ASSERT_NE(menu, nullptr);
                CDX9KelSGUIControlButton* item = menu->AddButton(device(), "SaveGame", false, -1, 0, "", m_texture,
                                                                 110, 50, 190, 70, kWhite, kFull, kWhite);
                ASSERT_NE(item, nullptr) << Log();
                const Probe probe = Add(shown, kind, at);
                // Shown, the dialog waits out of the pointer's way.
                if (raised)
                    shown->MoveTo(20, 240 - 20);
                else
                    shown->SetVisible(false);
                DWORD last = SGUI_BUTTON_NORMAL;
                auto action = [&] {
                    if (item->GetState() == SGUI_BUTTON_PRESSED && last != SGUI_BUTTON_PRESSED) {
                        menu->SetVisible(false);
                        shown->SetVisible(true);
                        shown->MoveTo(20, 10);
                        gui().BringToFront(shown);
                    }
                    last = item->GetState();
                };

                FreeTimer();
                Frame(at, false);
                Frame(at, false, 400); // the menu's button hovers
                action();
                ASSERT_TRUE(OnTop(menu));
                bool acted = false;
                for (DWORD held = 0; held < holdMs; held += 16) {
                    Frame(at, true);
                    action();
                    acted = acted || probe.Acted();
                }
                EXPECT_TRUE(shown->IsVisible());
                EXPECT_TRUE(OnTop(shown)) << "the press did not bring the dialog up";
                // It has the pointer over its control.
                EXPECT_EQ(gui().m_iHoverDialog, shown->GetIndex());
                EXPECT_TRUE(probe.Control()->m_bHovered);
                Frame(at, false);
                action();
                acted = acted || probe.Acted();
                Frame(at, false, 400);
                EXPECT_FALSE(acted || probe.Acted());

                FreeTimer();
                Frame(at, true);
                EXPECT_TRUE(probe.Acted()) << "the next press";
                Frame(at, false, 400);
                shown->SetVisible(false);
                Frame(at, false);
            }
}

// A push button that the held press brings up under the pointer is entered
// with the mouse button held: it keeps its normal look, neither hover nor
// pressed, every frame until the button is up; then it hovers, and the next
// press presses it.
TEST_F(HeldPressTest, APushButtonUnderThePressThatBroughtItUpStaysNormalUntilTheButtonIsUp) {
    for (bool raised : {false, true})
        for (DWORD holdMs : {80u, 400u}) {
            SCOPED_TRACE(std::string(raised ? "raised" : "shown") + ", held " + std::to_string(holdMs) + " ms");
            const Held held = HoldOver(Kind::Button, false, raised, holdMs);
            ASSERT_FALSE(held.looks.empty());
            EXPECT_EQ(held.looks, std::vector<int>(held.looks.size(), SGUI_BUTTON_NORMAL)) << "looks while held";
            Frame(kAt, false);
            EXPECT_EQ(held.probe.Look(), SGUI_BUTTON_HOVER) << "once the button is up";
            FreeTimer();
            Frame(kAt, true);
            EXPECT_EQ(held.probe.Look(), SGUI_BUTTON_PRESSED) << "the next press";
            Frame(kAt, false, 400);
            held.shown->SetVisible(false);
            Frame(kAt, false);
        }
}

// A check button or a state button that the held press brings up under the
// pointer asks for no look while that press is held: unchecked it stays
// normal, checked it stays checked, neither with its hover look. Once the
// button is up it hovers (a checked state button with its checked hover
// look, a checked check button stays as it is); the next press toggles it.
TEST_F(HeldPressTest, ACheckOrStateButtonUnderThePressThatBroughtItUpKeepsItsLookUntilTheButtonIsUp) {
    struct Case {
        Kind kind;
        bool checked;
        int held, up, next;
    };
    const Case cases[] = {
        {Kind::Check, false, SGUI_BUTTON_NORMAL, SGUI_BUTTON_HOVER, SGUI_BUTTON_PRESSED},
        {Kind::Check, true, SGUI_BUTTON_PRESSED, SGUI_BUTTON_PRESSED, SGUI_BUTTON_NORMAL},
        {Kind::State, false, SGUI_STATE_NORMAL, SGUI_STATE_HOVER, SGUI_STATE_CHECKED},
        {Kind::State, true, SGUI_STATE_CHECKED, SGUI_STATE_CHECKED_HOVER, SGUI_STATE_NORMAL},
    };
    for (const Case& c : cases)
        for (bool raised : {false, true})
            for (DWORD holdMs : {80u, 400u}) {
                SCOPED_TRACE(std::string(Name(c.kind)) + (c.checked ? ", checked" : ", unchecked") +
                             (raised ? ", raised" : ", shown") + ", held " + std::to_string(holdMs) + " ms");
                const Held held = HoldOver(c.kind, c.checked, raised, holdMs);
                ASSERT_FALSE(held.looks.empty());
                EXPECT_EQ(held.looks, std::vector<int>(held.looks.size(), c.held)) << "looks while held";
                Frame(kAt, false);
                EXPECT_EQ(held.probe.Look(), c.up) << "once the button is up";
                FreeTimer();
                Frame(kAt, true);
                EXPECT_EQ(held.probe.Look(), c.next) << "the next press";
                Frame(kAt, false, 400);
                held.shown->SetVisible(false);
                Frame(kAt, false);
            }
}

// The press the dialog let go by is released and a new one made within one
// frame: the next update finds the button still down, but the input counted
// a new press. That press is the dialog's own: its control acts on it.
TEST_F(HeldPressTest, ANewPressWithinTheFrameOfTheLetGoPressesReleaseReachesTheControl) {
    const POINT at{150, 60};
    for (Kind kind : {Kind::List, Kind::Edit, Kind::Check, Kind::Button}) {
        SCOPED_TRACE(Name(kind));
        CDX9KelSGUIDialog* shown = NewDialog(20, 10, 300, 230);
        CDX9KelSGUIDialog* menu = NewDialog(100, 40, 200, 80);
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(menu, nullptr);
        CDX9KelSGUIControlButton* item = menu->AddButton(device(), "SaveGame", false, -1, 0, "", m_texture, 110, 50,
                                                         190, 70, kWhite, kFull, kWhite);
        ASSERT_NE(item, nullptr) << Log();
        const Probe probe = Add(shown, kind, at);
        shown->SetVisible(false);
        DWORD last = SGUI_BUTTON_NORMAL;
        auto action = [&] {
            if (item->GetState() == SGUI_BUTTON_PRESSED && last != SGUI_BUTTON_PRESSED) {
                menu->SetVisible(false);
                shown->SetVisible(true);
                gui().BringToFront(shown);
            }
            last = item->GetState();
        };
        FreeTimer();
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
        gui().m_bLeftPressed = true;
        FreeTimer();
        m_world.Frame(at.x, at.y, true);
        EXPECT_TRUE(probe.Acted()) << "the new press";
        Frame(at, false, 400);
        shown->SetVisible(false);
        Frame(at, false);
    }
}

// A lower dialog raised by its own press keeps that press while it is held:
// pressed in its title strip and moved over several frames it follows the
// cursor, and its push button pressed and held stays pressed until the
// mouse button is up.
TEST_F(HeldPressTest, ALowerDialogRaisedByItsOwnPressKeepsThatPressWhileItIsHeld) {
    CDX9KelSGUIDialog* lower = NewDialog(100, 40, 300, 220);
    CDX9KelSGUIDialog* upper = NewDialog(0, 0, 160, 240);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    lower->m_bBorders = true;
    lower->UpdateWorkRect(); // the work area below its title strip
    const Probe probe = Add(lower, Kind::Button, {250, 150});

    // The title strip: the 20 pixels above the work area.
    gui().BringToFront(upper);
    FreeTimer();
    Frame({250, 50}, false, 400);
    ASSERT_TRUE(OnTop(upper));
    Frame({250, 50}, true);
    EXPECT_TRUE(OnTop(lower));
    for (int step = 1; step <= 5; ++step) {
        Frame({250 - 4 * step, 50 + 3 * step}, true);
        EXPECT_EQ(lower->m_Rect.left, 100 - 4 * step) << "step " << step;
        EXPECT_EQ(lower->m_Rect.top, 40 + 3 * step) << "step " << step;
    }
    Frame({230, 65}, false, 400);
    const RECT moved = lower->m_Rect;
    EXPECT_EQ(moved.left, 80);
    EXPECT_EQ(moved.top, 55);

    // The button, now at (230, 165), after the upper dialog went over again.
    const POINT on{230, 165};
    gui().BringToFront(upper);
    FreeTimer();
    Frame(on, false, 400);
    ASSERT_TRUE(OnTop(upper));
    std::vector<DWORD> looks;
    for (int frame = 0; frame < 10; ++frame) {
        Frame(on, true);
        looks.push_back(probe.button->GetState());
    }
    EXPECT_TRUE(OnTop(lower));
    EXPECT_EQ(looks, std::vector<DWORD>(looks.size(), SGUI_BUTTON_PRESSED)) << "looks while held";
    Frame(on, false);
    EXPECT_EQ(probe.button->GetState(), SGUI_BUTTON_HOVER);
    EXPECT_EQ(lower->m_Rect.left, moved.left);
}

// The lower of two dialogs that were already on the screen takes a press
// that lands on it beside the upper one: it comes to the top and its
// control acts in the frame of the press, whatever the control is.
TEST_F(HeldPressTest, APressOnALowerVisibleDialogRaisesItAndActsAtOnce) {
    CDX9KelSGUIDialog* lower = NewDialog(100, 0, 320, 240);
    CDX9KelSGUIDialog* upper = NewDialog(0, 0, 160, 240);
    const struct {
        Kind kind;
        POINT at;
    } cases[] = {{Kind::List, {240, 40}}, {Kind::Edit, {240, 150}}, {Kind::Check, {200, 190}}, {Kind::Button, {270, 190}}};
    std::vector<Probe> probes;
    for (const auto& c : cases) probes.push_back(Add(lower, c.kind, c.at));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(Name(cases[i].kind));
        gui().BringToFront(upper);
        FreeTimer();
        Frame(cases[i].at, false, 400);
        ASSERT_TRUE(OnTop(upper));
        Frame(cases[i].at, true);
        EXPECT_TRUE(OnTop(lower));
        EXPECT_TRUE(probes[i].Acted());
        Frame(cases[i].at, false, 400);
    }
}

} // namespace

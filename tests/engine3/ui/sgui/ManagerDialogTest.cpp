// The manager's registry, drawing order, shared input timer and render list;
// the dialog's border test, dragging, exclusive input, visible lock, resets
// and lookups, driven frame by frame.
#include "GuiTestSupport.h"

#include "engine3/ui/sgui/CDX9KelSGUIControlButton.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlImage.h"

using namespace SguiTest;

namespace {

// A control that counts resets and remembers whether it was hovered.
class Probe : public CDX9KelSGUIBaseControl {
public:
    // Replaces the base Reset and only counts calls, so a test can check how many times the dialog
    // or manager reset this control.
    void Reset() override { ++resets; }
    int resets = 0;
};

// Builds a bare control by hand and pushes it straight into the dialog's control vector, with no
// Add* call, so none of that path's checks are made. Every probe gets the same name "probe", so
// FindControl cannot tell probes apart.
Probe* AddProbe(CDX9KelSGUIDialog* d, const RECT& r) {
    auto* p = new Probe();
    p->m_pDialog = d;
    p->m_Rect = r;
    p->m_strName = "probe";
    d->m_vControls.push_back(p);
    return p;
}

// Members are destroyed in reverse order, so m_world releases the manager and resources while the
// log capture is still open. SetUp asserts that Create succeeds, and every test relies on that.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = VornaTest::FreshFolder();
        m_log = std::make_unique<LogCapture>(m_dir);
        ASSERT_TRUE(m_world.Create());
    }
    CDX9KelSGUIManager& gui() { return m_world.m_Gui; }

    std::filesystem::path m_dir;
    std::unique_ptr<LogCapture> m_log;
    GuiWorld m_world;
};

} // namespace

// Indices follow creation order: 0, 1 and 2. A second "A" is refused when the flag is true and
// accepted when it is false, so the flag decides whether a duplicate name is refused. An empty
// name or a zero-width rect is refused either way.
TEST_F(ManagerTest, DialogsAreRegisteredByNameAndDrawnNewestOnTop) {
    EXPECT_EQ(gui().m_iClientWidth, 320);
    EXPECT_EQ(gui().m_iClientHeight, 240);
    EXPECT_FALSE(gui().Init(nullptr));
    CDX9KelSGUIDialog* a = gui().InitDialog("A", true, 0, 0, 100, 100);
    CDX9KelSGUIDialog* b = gui().InitDialog("B", true, 50, 50, 150, 150);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(gui().InitDialog("A", true, 0, 0, 10, 10), nullptr);
    CDX9KelSGUIDialog* a2 = gui().InitDialog("A", false, 0, 0, 10, 10);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(gui().InitDialog("", false, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(gui().InitDialog("C", false, 0, 0, 0, 10), nullptr);
    EXPECT_EQ(gui().m_vDrawOrder, (std::vector<DWORD>{0, 1, 2}));

    // BringToFront moves the index to the end of m_vDrawOrder. Starting from {0,1,2}: a (0) gives
    // {1,2,0}, then index 1 gives {2,0,1}. An unknown index, a null pointer or a dialog the
    // manager never made returns false.
    EXPECT_TRUE(gui().BringToFront(a2));  // already on top: no change
    EXPECT_EQ(gui().m_vDrawOrder, (std::vector<DWORD>{0, 1, 2}));
    EXPECT_TRUE(gui().BringToFront(a));
    EXPECT_EQ(gui().m_vDrawOrder, (std::vector<DWORD>{1, 2, 0}));
    EXPECT_TRUE(gui().BringToFront(1));
    EXPECT_EQ(gui().m_vDrawOrder, (std::vector<DWORD>{2, 0, 1}));
    EXPECT_FALSE(gui().BringToFront(nullptr));
    EXPECT_FALSE(gui().BringToFront(7));
    CDX9KelSGUIDialog stray;
    EXPECT_FALSE(gui().BringToFront(&stray));

    const std::string log = m_log->Text();
    EXPECT_NE(log.find("CDX9KelSGUIManager::InitDialog() : not unique name\n"), std::string::npos);
    EXPECT_NE(log.find("CDX9KelSGUIManager::InitDialog() : not name\n"), std::string::npos);
}

TEST_F(ManagerTest, TheSharedInputTimerGivesOneTurnPerPeriod) {
    // A key held on, asked every 16 ms frame: true at once; the first frame
    // more than 200 ms after the last true frees the timer, the next is true.
    const Platform::PressWatch enter = Platform::PressWatch::Keys({DIK_RETURN});
    // Trace with a 200 ms period and frames 16 ms apart. Frame 0 (0 ms) is true. Frame 13 (208 ms)
    // is the first past the period and frees the timer. Frame 14 (224 ms) is true, and in the same
    // way frame 28 (448 ms) is true.
    m_world.Key(DIK_RETURN, true);
    std::vector<int> trueFrames;
    for (int frame = 0; frame < 40; ++frame) {
        if (gui().AllowInput(200, enter)) trueFrames.push_back(frame);
        m_world.m_Clock.Advance(16);
    }
    EXPECT_EQ(trueFrames, (std::vector<int>{0, 14, 28}));
    m_world.Key(DIK_RETURN, false);
    m_world.m_Clock.Advance(1000);
    // Even after the period has passed, a key that is not down gives no turn.
    EXPECT_FALSE(gui().AllowInput(200, enter)) << "let go";
    // Two askers in one frame share one new press.
    m_world.Key(DIK_RETURN, true);
    // The clock does not move between these two calls, so they count as one frame and only the
    // first asker gets the press.
    EXPECT_TRUE(gui().AllowInput(200, enter));
    EXPECT_FALSE(gui().AllowInput(200, enter));
    m_world.Key(DIK_RETURN, false);
    // The key is no click: the timer's asker of clicks does not take it.
    m_world.m_Clock.Advance(1000);
    m_world.Key(DIK_RETURN, true);
    // Without a watch, AllowInput asks only for clicks, so a held key returns false.
    EXPECT_FALSE(gui().AllowInput(200));
    m_world.Key(DIK_RETURN, false);
}

// The render list takes controls from visible dialogs in draw order, bottom dialog first. The
// hidden dialog's probe is left out. Hover follows the cursor: (5,5) lies in A (index 0), while
// (150,150) lies in no dialog and gives -1.
TEST_F(ManagerTest, TheRenderListHoldsVisibleDialogsBottomFirstAndTheHoverIndexFollowsTheCursor) {
    CDX9KelSGUIDialog* a = gui().InitDialog("A", true, 0, 0, 100, 100);
    CDX9KelSGUIDialog* b = gui().InitDialog("B", true, 200, 0, 300, 100);
    CDX9KelSGUIDialog* hidden = gui().InitDialog("H", true, 0, 150, 100, 200);
    Probe* pa = AddProbe(a, {0, 0, 10, 10});
    Probe* pb1 = AddProbe(b, {200, 0, 210, 10});
    Probe* pb2 = AddProbe(b, {220, 0, 230, 10});
    AddProbe(hidden, {0, 150, 10, 160});
    hidden->SetVisible(false);
    m_world.Frame(5, 5, false);
    EXPECT_EQ(gui().m_vRenderList, (std::vector<CDX9KelSGUIBaseControl*>{pa, pb1, pb2}));
    EXPECT_EQ(gui().m_iHoverDialog, 0);
    EXPECT_TRUE(pa->IsHovered());
    EXPECT_FALSE(pb1->IsHovered());
    m_world.Frame(150, 150, false);
    EXPECT_EQ(gui().m_iHoverDialog, -1);
    EXPECT_FALSE(pa->IsHovered());
}

// With the border test on, a rect equal to the dialog's own rect passes, so its edges count as
// inside. One pixel past the right edge (111) is refused. With the test off, "free" may reach past
// the dialog. An empty name, a missing texture or a zero width are refused either way, which
// leaves two controls.
TEST_F(ManagerTest, ControlsMustLieWithinTheDialogWhenTheBorderTestIsAsked) {
    CDX9KelSGUIDialog* d = gui().InitDialog("D", true, 10, 10, 110, 60);
    const std::string panel = GuiWorld::DemoTexture("panel.png");
    EXPECT_NE(d->AddImage(m_world.m_pDevice, "same", true, panel.c_str(), nullptr, false, 10, 10, 110, 60, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(d->AddImage(m_world.m_pDevice, "out", true, panel.c_str(), nullptr, false, 10, 10, 111, 60, 1, 1, 1, 1),
              nullptr);
    EXPECT_NE(d->AddImage(m_world.m_pDevice, "free", false, panel.c_str(), nullptr, false, 0, 0, 200, 60, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(d->AddImage(m_world.m_pDevice, "", false, panel.c_str(), nullptr, false, 10, 10, 20, 20, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(d->AddImage(m_world.m_pDevice, "lost", false, "no/such.png", nullptr, false, 10, 10, 20, 20, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(d->AddImage(m_world.m_pDevice, "tiny", false, panel.c_str(), nullptr, false, 10, 10, 10, 20, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(d->m_vControls.size(), 2u);
    EXPECT_EQ(d->FindControl("free"), d->m_vControls[1]);
    EXPECT_EQ(d->FindControl(""), nullptr);
    EXPECT_EQ(d->FindControl("out"), nullptr);

    const std::string log = m_log->Text();
    EXPECT_NE(log.find("CDX9KelSGUIDialog::AddImage: borders out of dialog. Dialog : D Control : out\n"),
              std::string::npos);
    EXPECT_NE(log.find("CDX9KelSGUIDialog::AddImage: not create texture. Dialog : D. Control : lost\n"),
              std::string::npos);
    EXPECT_NE(log.find("CDX9KelSGUIDialog::AddImage: not init. Dialog : D. Control : tiny\n"), std::string::npos);
}

// UpdateWorkRect puts the work area 20 pixels below the dialog top: 10 + 20 = 30.
TEST_F(ManagerTest, TheTitleStripDragsADialogWithBordersAndTheWorkAreaOnlyLocks) {
    CDX9KelSGUIDialog* other = gui().InitDialog("Other", true, 200, 100, 300, 200);
    CDX9KelSGUIDialog* d = gui().InitDialog("D", true, 10, 10, 110, 110);
    d->m_bBorders = true;
    d->UpdateWorkRect();
    EXPECT_EQ(d->m_WorkRect.top, 30);
    Probe* p = AddProbe(d, {40, 50, 60, 70});
    gui().BringToFront(other);

    // Press in the strip and move: the dialog follows the cursor each frame.
    m_world.Frame(20, 15, false);
    // The press in the strip raises the dialog above "Other", starts dragging and takes exclusive
    // input.
    m_world.Frame(20, 15, true);
    EXPECT_EQ(gui().m_vDrawOrder.back(), static_cast<DWORD>(d->GetIndex()));
    EXPECT_TRUE(d->m_bDragging);
    EXPECT_EQ(gui().m_iExclusiveDialog, d->GetIndex());
    // The dialog and its controls move by the cursor's step. (20,15) to (25,18) is a step of
    // (5,3), so left goes 10→15, top 10→13 and the probe 40→45.
    m_world.Frame(25, 18, true);
    EXPECT_EQ(d->GetRect().left, 15);
    EXPECT_EQ(d->GetRect().top, 13);
    EXPECT_EQ(p->GetRect().left, 45);
    EXPECT_FALSE(p->IsHovered());  // nothing hovers while dragging
    m_world.Frame(35, 28, true);
    EXPECT_EQ(d->GetRect().left, 25);
    EXPECT_EQ(d->GetRect().top, 23);
    // The work rect moves with the dialog: 23 + 20 = 43.
    EXPECT_EQ(d->m_WorkRect.top, 43);
    m_world.Frame(35, 28, false);
    EXPECT_FALSE(d->m_bDragging);
    EXPECT_EQ(gui().m_iExclusiveDialog, -1);

    // A press in the work area locks the input without dragging; the lock
    // stays after the release until it is given back.
    m_world.Frame(60, 80, true);
    // The dialog now spans 25..125 by 23..123, so (60,80) lies below the strip in the work area.
    // Moving while held leaves the rect as it is.
    m_world.Frame(70, 90, true);
    EXPECT_FALSE(d->m_bDragging);
    EXPECT_EQ(d->GetRect().left, 25);
    m_world.Frame(70, 90, false);
    EXPECT_EQ(gui().m_iExclusiveDialog, d->GetIndex());
    // Only the dialog that holds the lock can give it back; another dialog's UnlockInput returns
    // false.
    EXPECT_FALSE(other->UnlockInput());
    EXPECT_TRUE(d->UnlockInput());
    EXPECT_EQ(gui().m_iExclusiveDialog, -1);
}

TEST_F(ManagerTest, OverlappingDialogsUnderAPressEndWithTheLowerOneOnTop) {
    CDX9KelSGUIDialog* lower = gui().InitDialog("Lower", true, 0, 0, 100, 100);
    CDX9KelSGUIDialog* upper = gui().InitDialog("Upper", true, 50, 50, 150, 150);
    // (75,75) lies inside both dialogs. After the press the draw order ends with the lower one.
    m_world.Frame(75, 75, true);
    EXPECT_EQ(gui().m_vDrawOrder, (std::vector<DWORD>{static_cast<DWORD>(upper->GetIndex()),
                                                      static_cast<DWORD>(lower->GetIndex())}));
}

TEST_F(ManagerTest, AVisibleLockDialogMakesTheOthersResetOnceAndIgnoreTheCursor) {
    CDX9KelSGUIDialog* back = gui().InitDialog("Back", true, 0, 0, 200, 200);
    Probe* p = AddProbe(back, {0, 0, 50, 50});
    m_world.Frame(10, 10, false);
    EXPECT_TRUE(p->IsHovered());
    CDX9KelSGUIDialog* modal = gui().InitDialog("Modal", true, 250, 0, 300, 50);
    modal->m_bVisibleLock = true;
    // On the first frame the modal dialog is visible, it takes exclusive input. Over the next
    // frames the back dialog's probe is reset only once, and no dialog hovers.
    m_world.Frame(10, 10, false);
    EXPECT_EQ(gui().m_iExclusiveDialog, modal->GetIndex());
    m_world.Frame(10, 10, false);
    m_world.Frame(10, 10, false);
    EXPECT_EQ(p->resets, 1);
    EXPECT_EQ(gui().m_iHoverDialog, -1);
    // After hiding, one frame frees the exclusive input, and hover returns to the back dialog on
    // the frame after that.
    modal->SetVisible(false);
    m_world.Frame(10, 10, false);
    EXPECT_EQ(gui().m_iExclusiveDialog, -1);
    m_world.Frame(10, 10, false);
    EXPECT_EQ(gui().m_iHoverDialog, back->GetIndex());
}

TEST_F(ManagerTest, AHiddenDialogResetsItsControlsOnceWhenMarked) {
    CDX9KelSGUIDialog* d = gui().InitDialog("D", true, 0, 0, 100, 100);
    Probe* p = AddProbe(d, {0, 0, 50, 50});
    d->SetVisible(false);
    // The mark asks for a single reset while hidden: across three frames the probe is reset once,
    // never hovers, and nothing reaches the render list.
    d->m_bControlsNeedReset = true;
    for (int i = 0; i < 3; ++i) m_world.Frame(10, 10, false);
    EXPECT_EQ(p->resets, 1);
    EXPECT_FALSE(p->IsHovered());
    EXPECT_TRUE(gui().m_vRenderList.empty());
}

TEST_F(ManagerTest, AnAutoInvisibleDialogHidesWhenItIsNotTheNewest) {
    CDX9KelSGUIDialog* a = gui().InitDialog("A", true, 0, 0, 100, 100);
    a->m_bAutoInvisible = true;
    // The cursor (300,200) lies outside both dialogs, so hover plays no part. A stays visible
    // while it is the only dialog, then is hidden on the first frame after B is created.
    m_world.Frame(300, 200, false);
    EXPECT_TRUE(a->IsVisible());
    gui().InitDialog("B", true, 0, 0, 100, 100);
    m_world.Frame(300, 200, false);
    EXPECT_FALSE(a->IsVisible());
}

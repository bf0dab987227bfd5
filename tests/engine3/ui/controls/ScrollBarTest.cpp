// The scroll bar and the stepped scroll bar: layout, positions, arrows,
// track clicks, wheel, dragging with snap, and their edge cases.
#include "ControlsTestSupport.h"

#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBar.h"
#include "engine3/ui/sgui/CDX9KelSGUIControlScrollBarHard.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using namespace ControlsTest;

namespace {

class ScrollBarTest : public ControlsFixture {
protected:
    CDX9KelSGUIControlScrollBar* AddBar(const char* name, LONG l, LONG t, LONG r, LONG b, bool arrows,
                                        bool vertical = true) {
        return m_dialog->AddScrollBar(device(), name, m_texture, kWhite, m_texture, kWhite,
                                      arrows ? m_texture : m_none, kWhite, arrows ? m_texture : m_none, kWhite,
                                      vertical, l, t, r, b);
    }
};

TEST_F(ScrollBarTest, LayoutPositionsArrowsAndWheel) {
    auto* bar = AddBar("Bar", 100, 20, 120, 120, true);
    ASSERT_NE(bar, nullptr) << Log();
    ASSERT_TRUE(bar->m_pArrow1 && bar->m_pArrow2 && bar->m_pTrack && bar->m_pBar);
    EXPECT_EQ(bar->m_pArrow1->GetRect().bottom, 40);
    EXPECT_EQ(bar->m_pArrow2->GetRect().top, 100);
    EXPECT_EQ(bar->m_pTrack->GetRect().top, 40);
    EXPECT_EQ(bar->m_pTrack->GetRect().bottom, 100);
    EXPECT_EQ(bar->m_iMaxCount, 12); // 60 / 5

    // Mode 0 with three positions: step 3, the bar is the track less 6 pixels.
    bar->m_iCount = 3;
    ASSERT_TRUE(bar->Layout());
    EXPECT_EQ(bar->m_iStep, 3);
    EXPECT_FALSE(bar->SetPosition(-1));
    EXPECT_FALSE(bar->SetPosition(4));
    EXPECT_TRUE(bar->SetPosition(3));
    EXPECT_EQ(bar->m_pBar->GetRect().top, 49);
    EXPECT_EQ(bar->m_pBar->GetRect().bottom, 49 + 54);
    ASSERT_TRUE(bar->SetPosition(0));

    // Arrow 2 held: one step now and one whenever the 250 ms timer allows.
    FreeTimer();
    m_world.Frame(110, 110, false); // buttons are pressed from their hover look
    for (int i = 0; i < 40; ++i) m_world.Frame(110, 110, true); // 640 ms
    m_world.Frame(110, 110, false);
    EXPECT_EQ(bar->GetPosition(), 3) << "capped at the number of positions";
    ASSERT_TRUE(bar->SetPosition(1));
    FreeTimer();
    m_world.Frame(110, 30, false);
    for (int i = 0; i < 3; ++i) m_world.Frame(110, 30, true);
    m_world.Frame(110, 30, false);
    EXPECT_EQ(bar->GetPosition(), 0);

    // The wheel over the bar: towards 0 above 0.
    gui().m_fWheel = -120.0f;
    m_world.Frame(110, 70, false);
    gui().m_fWheel = 0.0f;
    EXPECT_EQ(bar->GetPosition(), 1);
}

// The dialog draws its controls in list order: the bar's image and button
// come after the track and the arrows, so the bar shows over its track.
TEST_F(ScrollBarTest, TheBarDrawsOverItsTrack) {
    auto* bar = AddBar("Bar", 100, 20, 120, 120, true);
    ASSERT_NE(bar, nullptr) << Log();
    ASSERT_NE(bar->m_pBar->m_pImage, nullptr);
    const auto& controls = m_dialog->m_vControls;
    const auto at = [&](const CDX9KelSGUIBaseControl* c) {
        return std::find(controls.begin(), controls.end(), c) - controls.begin();
    };
    for (const CDX9KelSGUIBaseControl* below : {static_cast<const CDX9KelSGUIBaseControl*>(bar->m_pTrack),
                                                static_cast<const CDX9KelSGUIBaseControl*>(bar->m_pArrow1),
                                                static_cast<const CDX9KelSGUIBaseControl*>(bar->m_pArrow2)}) {
        EXPECT_LT(at(below), at(bar->m_pBar->m_pImage));
        EXPECT_LT(at(below), at(bar->m_pBar));
    }
    EXPECT_LT(at(bar->m_pBar->m_pImage), at(bar->m_pBar));
    EXPECT_LT(at(bar->m_pBar), static_cast<std::ptrdiff_t>(controls.size()));
}

TEST_F(ScrollBarTest, TrackClicksDragAndSnap) {
    auto* bar = AddBar("Bar", 100, 20, 120, 120, false);
    ASSERT_NE(bar, nullptr) << Log();
    EXPECT_EQ(bar->m_pArrow1, nullptr);
    EXPECT_EQ(bar->m_pTrack->GetRect().top, 20);
    EXPECT_EQ(bar->m_pTrack->GetRect().bottom, 120);
    // Mode 1, ten positions over a 100-pixel track: step 1 (a third of 5 %), bar 90 long.
    bar->m_iMode = 1;
    bar->m_iCount = 10;
    ASSERT_TRUE(bar->Layout());
    EXPECT_EQ(bar->m_iMaxCount, 95);
    EXPECT_EQ(bar->m_iStep, 1);
    EXPECT_EQ(bar->m_pBar->GetRect().bottom - bar->m_pBar->GetRect().top, 90);
    const POINT points[] = {{110, 19}, {110, 20}, {110, 27}, {110, 119}, {110, 120}};
    const int expect[] = {-1, 0, 7, 10, -1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(bar->PointToPosition(points[i]), expect[i]) << i;

    // A dragged bar stays under the pointer from the press on and stops at
    // the end of its track; mode 1 reads the position at its leading edge.
    m_world.Frame(110, 30, false);
    m_world.Frame(110, 30, true);
    m_world.Frame(110, 30, true);
    EXPECT_TRUE(bar->m_bDragging);
    EXPECT_TRUE(m_dialog->m_bCaptured);
    m_world.Frame(110, 33, true);
    m_world.Frame(110, 36, true);
    EXPECT_EQ(bar->m_pBar->GetRect().top, 26);
    EXPECT_EQ(bar->GetPosition(), 6);
    m_world.Frame(110, 90, true); // past the end: the bar stops there
    EXPECT_EQ(bar->m_pBar->GetRect().top, 30);
    EXPECT_EQ(bar->GetPosition(), 10);
    m_world.Frame(110, 90, false);
    EXPECT_FALSE(bar->m_bDragging);
    EXPECT_FALSE(m_dialog->m_bCaptured);
    EXPECT_EQ(bar->m_pBar->GetRect().top, 30); // snapped to position 10

    // A click on the track below the bar jumps there.
    ASSERT_TRUE(bar->SetPosition(0));
    FreeTimer();
    m_world.Frame(110, 115, true);
    m_world.Frame(110, 115, false);
    EXPECT_EQ(bar->GetPosition(), 10);

    // No positions: the step is 0 and every point of the track is position 0.
    bar->m_iCount = 0;
    bar->m_iPosition = 0;
    ASSERT_TRUE(bar->Layout());
    EXPECT_EQ(bar->m_iStep, 0);
    EXPECT_EQ(bar->PointToPosition({110, 100}), 0);
}

// Drags of a bar held at a point: where it stands and which position it
// reads while held, and where the release leaves it.
TEST_F(ScrollBarTest, DraggedBarFollowsThePointerBetweenTheEndsOfItsTrack) {
    struct Drag {
        const char* what;
        int mode;
        bool vertical;
        int count;
        int from;          // position before the press
        LONG grip;         // where the bar is pressed, along the track
        std::vector<LONG> path; // the pointer along the track, a frame each
        LONG held;         // the bar's leading edge at the end of the path
        int position;
        LONG released;     // its leading edge after the release
    };
    // A 100-pixel track from 20 to 120. Mode 1, five positions: step 5, the
    // bar 75 long, its leading edge at 20 + 5 x position, the last at 45.
    // Mode 0, three positions: step 3, the bar 94 long, position at its
    // middle less half its length.
    const Drag drags[] = {
        {"down to the end", 1, true, 5, 0, 50, {60, 80, 110}, 45, 5, 45},
        {"back up to the start", 1, true, 5, 5, 80, {70, 40, 0}, 20, 0, 20},
        {"to the middle, snapped on release", 1, true, 5, 0, 50, {53, 57, 63}, 33, 2, 30},
        {"past the end and back: the bar waits for the pointer", 1, true, 5, 0, 50, {150, 100, 70}, 40, 4, 40},
        {"past the start and back", 1, true, 5, 5, 80, {0, 40, 76}, 41, 4, 40},
        {"one pixel short of the end", 1, true, 5, 0, 50, {74}, 44, 4, 40},
        {"horizontal, to the end", 1, false, 5, 0, 50, {200}, 45, 5, 45},
        {"horizontal, back to the start", 1, false, 5, 5, 60, {50, 10}, 20, 0, 20},
        {"mode 0, a little down", 0, true, 3, 0, 50, {54}, 24, 1, 23},
        {"mode 0, down to the end", 0, true, 3, 0, 50, {200}, 26, 2, 26},
        {"mode 0, back up to the start", 0, true, 3, 2, 50, {0}, 20, 0, 20},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        const std::string name = std::string("Drag") + std::to_string(&d - drags);
        auto* bar = d.vertical ? AddBar(name.c_str(), 100, 20, 120, 120, false)
                               : AddBar(name.c_str(), 20, 100, 120, 120, false, false);
        ASSERT_NE(bar, nullptr) << Log();
        bar->m_iMode = d.mode;
        bar->m_iCount = d.count;
        ASSERT_TRUE(bar->Layout());
        ASSERT_TRUE(bar->SetPosition(d.from));
        const auto frame = [&](LONG along, bool down) {
            if (d.vertical)
                m_world.Frame(110, along, down);
            else
                m_world.Frame(along, 110, down);
        };
        const auto lead = [&] { return d.vertical ? bar->m_pBar->GetRect().top : bar->m_pBar->GetRect().left; };
        // The drag starts in the frame of the press; the next frame may
        // already have moved the pointer.
        frame(d.grip, false);
        frame(d.grip, true);
        ASSERT_TRUE(bar->m_bDragging);
        for (const LONG at : d.path)
            frame(at, true);
        EXPECT_EQ(lead(), d.held);
        EXPECT_EQ(bar->GetPosition(), d.position);
        frame(d.path.back(), false);
        EXPECT_FALSE(bar->m_bDragging);
        EXPECT_EQ(bar->GetPosition(), d.position);
        EXPECT_EQ(lead(), d.released);
        // Out of the way of the next row's bar.
        for (CDX9KelSGUIBaseControl* c : {static_cast<CDX9KelSGUIBaseControl*>(bar),
                                          static_cast<CDX9KelSGUIBaseControl*>(bar->m_pBar),
                                          static_cast<CDX9KelSGUIBaseControl*>(bar->m_pTrack)})
            c->m_bVisible = false;
    }
}

TEST_F(ScrollBarTest, ATrackShorterThanItsArrowsIsRefused) {
    EXPECT_EQ(AddBar("Short", 100, 20, 120, 55, true), nullptr);
    EXPECT_NE(Log().find("CDX9KelSGUIDialog::AddScrollBar: not init. Dialog : Controls. Control : Short\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(m_dialog->FindControl("Short_bar"), nullptr);
    EXPECT_EQ(m_dialog->FindControl("Short_arrow1"), nullptr);
    // A track of 4 pixels has room for no position (mode 0).
    auto* tiny = AddBar("Tiny", 100, 20, 120, 64, true);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->m_iMaxCount, 0);
}

class StepBarTest : public ControlsFixture {
protected:
    CDX9KelSGUIControlScrollBarHard* Add(int mode, LONG workRight = 230) {
        return m_dialog->AddScrollBarHard(device(), "Slider", m_texture, kWhite, m_texture, kWhite, m_texture,
                                          kWhite, false, mode, 1, 20, 100, 240, 140, 30, 110, workRight, 130, 20, 16);
    }
};

TEST_F(StepBarTest, StepsPositionsAndReachInBothModes) {
    auto* s = Add(0);
    ASSERT_NE(s, nullptr) << Log();
    EXPECT_EQ(s->m_iStep, 20);
    EXPECT_EQ(s->m_iSteps, 10);
    EXPECT_EQ(s->m_pBar->GetRect().top, 112); // centred across
    EXPECT_FALSE(s->SetRect(0, 0, 10, 10));
    EXPECT_FALSE(s->Resize(10, 10));

    ASSERT_TRUE(s->SetBarLength(2));
    EXPECT_TRUE(s->SetPosition(7));
    EXPECT_EQ(s->m_pBar->GetRect().left, 30 + 7 * 20);
    EXPECT_FALSE(s->SetPosition(8));
    EXPECT_EQ(s->m_ReachRect.right, 230 - 40);
    EXPECT_TRUE(s->m_pWork->m_bClip);
    // A length that does not fit is not kept.
    EXPECT_FALSE(s->SetBarLength(10));
    EXPECT_EQ(s->m_iBarLength, 2);
    EXPECT_TRUE(s->SetPosition(1));

    // A click beyond the reach does not move the bar; one inside does.
    FreeTimer();
    m_world.Frame(200, 120, true);
    m_world.Frame(200, 120, false);
    EXPECT_EQ(s->GetPosition(), 1);
    m_world.Frame(95, 120, true);
    m_world.Frame(95, 120, false);
    EXPECT_EQ(s->GetPosition(), 3);

    ASSERT_TRUE(s->SetMode(1));
    ASSERT_TRUE(s->SetBarLength(0));
    EXPECT_EQ(s->m_iSteps, 9);
    for (int p = -4; p <= 4; ++p) EXPECT_TRUE(s->SetPosition(p)) << p;
    EXPECT_FALSE(s->SetPosition(5));
    EXPECT_FALSE(s->SetPosition(-5));
    ASSERT_TRUE(s->SetPosition(-4));
    EXPECT_EQ(s->m_pBar->GetRect().left, 30);
    // Points around the centre (30 + 4 x 20 = 110) truncate towards it.
    const LONG xs[] = {110, 129, 130, 109, 90, 89, 30, 229, 230};
    const int expect[] = {0, 0, 1, -1, -2, -2, -5, 5, CDX9KelSGUIControlScrollBarHard::kNoPosition};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(s->PointToPosition({xs[i], 120}), expect[i]) << xs[i];
}

TEST_F(StepBarTest, InitChecksItsTexturesAndWorkArea) {
    EXPECT_EQ(Add(0, 241), nullptr);
    EXPECT_NE(Log().find("CDX9KelSGUIControlScrollBarHard::Init(): Work borders out of Main borders\n"),
              std::string::npos);
    EXPECT_EQ(m_dialog->AddScrollBarHard(device(), "NoTex", m_texture, kWhite, m_none, kWhite, m_texture, kWhite,
                                         false, 0, 0, 20, 100, 240, 140, 30, 110, 230, 130, 20, 16),
              nullptr);
    EXPECT_NE(Log().find("CDX9KelSGUIControlScrollBarHard::Init(): empty main textures\n"), std::string::npos);
    auto* s = Add(0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->MoveBy(5, 0));
    EXPECT_EQ(s->m_WorkRect.left, 35);
    EXPECT_EQ(s->m_pWork->m_ClipRect.left, 35);
}

} // namespace

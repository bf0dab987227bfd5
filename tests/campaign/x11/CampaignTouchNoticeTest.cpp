// A game saved at the Strait in turn 4, loaded from the menu's load dialog in
// a real window of the smallest size the settings program offers and of the
// demo's own, and played through the X server's test extension: Eider
// (the fifth icon) chosen and Go. Eider runs into Dauntless, and the push
// that parts the two carries Dauntless into Gannet. Both touches are
// logged in that order, Eider's flag turns pink beside Dauntless's (both
// turns are used) while Gannet's stays green, and the move's notice is up
// when the two are parted; its text is checked by the map's tests, its fit
// by the screen-size tests. Every line of the notice is drawn inside the
// panel's frame. Pictures of the notice are kept in the test's folder.
#include "campaign/x11/CampaignMapWindow.h"

#include <gtest/gtest.h>

#include <string>

using VornaTest::FlagGreen;
using VornaTest::FlagPink;
using VornaTest::FramesMs;
using VornaTest::ScreenBox;

namespace {

constexpr int kDauntless = 3, kEider = 4, kGannet = 6;

// The letters of the demo's fonts: light grey to white; the panel's face
// and its frame are far darker.
bool Letter(const VornaTest::Rgb& c) { return c.r > 170 && c.g > 170 && c.b > 170; }

struct WindowSize {
    int width, height;
};

class CampaignTouchNotice : public VornaTest::CampaignMapWindowTest,
                            public ::testing::WithParamInterface<WindowSize> {
protected:
    CampaignTouchNotice() : CampaignMapWindowTest(GetParam().width, GetParam().height) {}
    void SetUp() override {
        CampaignMapWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PutTestSave("strait-turn4-bow-to-bow.wxsave");
    }
};

TEST_P(CampaignTouchNotice, EiderRunsIntoDauntlessWhichIsPushedIntoGannet) {
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();
    ASSERT_TRUE(LoadTheFirstSave("demo_strait.map")) << Report();
    Step("loaded");
    // Dauntless had used its turn before the game was saved.
    EXPECT_TRUE(FlagPink(Flag(kDauntless)));
    EXPECT_TRUE(FlagGreen(Flag(kEider)));
    EXPECT_TRUE(FlagGreen(Flag(kGannet)));

    std::size_t from = LogSize();
    const ScreenBox eider = Icon(kEider);
    ASSERT_TRUE(ClickUntil(eider.X(), eider.Y(),
                           [&] { return LogHas("CDX9KelGameMap::SetActivePlayerObject : 4\n", from); }))
        << Report();
    ASSERT_TRUE(WaitForLog("CDX9KelGameMap::SetActivePlayerObject : OK", FramesMs(20), from)) << Report();
    from = LogSize();
    const ScreenBox go = Control("Movement", 3);
    ASSERT_TRUE(ClickUntil(go.X(), go.Y(), [&] { return LogHas("Go : ", from); })) << Report();
    EXPECT_TRUE(LogHas("Go : Eider\n", from)) << Report();
    // The second touch, then the two parted: the map chooses Eider again.
    const std::string second = "Hulls touch : Dauntless Gannet\n";
    ASSERT_TRUE(WaitForLog(second, FramesMs(900), from)) << Report();
    const std::size_t touched = Log().find(second, from);
    EXPECT_LT(Log().find("Hulls touch : Eider Dauntless\n", from), touched) << Report();
    ASSERT_TRUE(WaitForLog("CDX9KelGameMap::SetActivePlayerObject : 4\n", FramesMs(240), touched)) << Report();
    ASSERT_TRUE(WaitFor([&] { return Shown("MoveNotice"); })) << Report();
    Step("touch_notice");
    // The panel picture's frame is the outer 3 of its 64 texels, stretched
    // with the dialog and blended half a texel further in: no letter lies
    // there, every one inside it.
    const ScreenBox notice = Dialog("MoveNotice");
    const int edgeX = (7 * notice.Width() + 127) / 128, edgeY = (7 * notice.Height() + 127) / 128;
    const ScreenBox inner{notice.left + edgeX, notice.top + edgeY, notice.right - edgeX, notice.bottom - edgeY};
    const int letters = CountPixels(notice.left, notice.top, notice.Width(), notice.Height(), Letter);
    const int inside = CountPixels(inner.left, inner.top, inner.Width(), inner.Height(), Letter);
    EXPECT_GT(inside, 0) << "the notice shows no text";
    EXPECT_EQ(letters - inside, 0) << "letters on the notice's frame (" << edgeX << " px wide at each side)";
    EXPECT_TRUE(FlagPink(Flag(kEider)));
    EXPECT_TRUE(FlagPink(Flag(kDauntless)));
    EXPECT_TRUE(FlagGreen(Flag(kGannet)));
    EXPECT_EQ(Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CampaignTouchNotice,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace

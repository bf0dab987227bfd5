// Go's help in a real window of the smallest size the settings program
// offers and of the demo's own: the Strait's save of turn 4 loaded, Eider
// (the fifth icon) chosen, and the pointer brought to rest on Go until its
// help comes up beside it, where "map.xml" sizes it and the button places
// it. Every line of the help is drawn inside the frame of its picture: each
// line's band holds letters, and no letter lies on the frame. Pictures of
// the help are kept in the test's folder.
#include "campaign/x11/CampaignMapWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::ScreenBox;

namespace {

constexpr int kEider = 4;
// The help stands this far right of the pointer (left of it where it would
// pass the window's right edge; above it where it would pass the bottom).
constexpr int kCursorGap = 32;
// The line height of the demo's "Centre" font; a line's letters stand from
// its second pixel row to its sixteenth.
constexpr int kLineHeight = 16;

// The letters of the demo's fonts: light grey to white; the help's face and
// its frame are far darker.
bool Letter(const Rgb& c) { return c.r > 170 && c.g > 170 && c.b > 170; }
// The frame of the help's picture (the button face): lit along the top and
// the left, dark along the bottom and the right.
bool LitFrame(const Rgb& c) { return c.Near({110, 140, 190}, 12); }
bool DarkFrame(const Rgb& c) { return c.Near({10, 40, 90}, 12); }

struct WindowSize {
    int width, height;
};

class CampaignGoHelp : public VornaTest::CampaignMapWindowTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    CampaignGoHelp() : CampaignMapWindowTest(GetParam().width, GetParam().height) {}
    void SetUp() override {
        CampaignMapWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PutTestSave("strait-turn4-bow-to-bow.wxsave");
    }
};

TEST_P(CampaignGoHelp, EveryLineOfGoHelpStandsInsideTheFrameOfItsPicture) {
    std::string text;
    const ScreenBox size = m_pMap->PopUp("Movement", 3, &text);
    ASSERT_TRUE(size.Valid()) << "Go has no help in map.xml";
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();
    ASSERT_TRUE(LoadTheFirstSave("demo_strait.map")) << Report();
    const std::size_t from = LogSize();
    const ScreenBox eider = Icon(kEider);
    ASSERT_TRUE(ClickUntil(eider.X(), eider.Y(),
                           [&] { return LogHas("CDX9KelGameMap::SetActivePlayerObject : 4\n", from); }))
        << Report();
    ASSERT_TRUE(WaitForLog("CDX9KelGameMap::SetActivePlayerObject : OK", FramesMs(20), from)) << Report();

    // The pointer rests on Go; the help comes up where the button puts it.
    const ScreenBox go = Control("Movement", 3);
    const int x = go.X(), y = go.Y();
    const int left = x + kCursorGap + size.Width() > m_iWidth ? x - size.Width() - kCursorGap : x + kCursorGap;
    const int top = y + size.Height() > m_iHeight ? y - size.Height() : y;
    const ScreenBox help{left, top, left + size.Width(), top + size.Height()};
    // The middle row and column of each side of its frame stand there, in
    // most of their pixels (a letter may cross one).
    const auto shown = [&] {
        const int midX = help.Width() / 64, midY = help.Height() / 24;
        const int w = help.Width() - 4 * midX, h = help.Height() - 4 * midY;
        return CountPixels(help.left + 2 * midX, help.top + midY, w, 1, LitFrame) > w * 3 / 4 &&
               CountPixels(help.left + midX, help.top + 2 * midY, 1, h, LitFrame) > h * 3 / 4 &&
               CountPixels(help.left + 2 * midX, help.bottom - 1 - midY, w, 1, DarkFrame) > w * 3 / 4 &&
               CountPixels(help.right - 1 - midX, help.top + 2 * midY, 1, h, DarkFrame) > h * 3 / 4;
    };
    MovePointer(x, y);
    const bool came = WaitFor(shown, FramesMs(40));
    if (!came) Step("no_help");
    ASSERT_TRUE(came)
        << "the help did not come up at " << help.left << "," << help.top << "\n"
        << Report();
    WaitFrames(2);
    Step("go_help");

    // The picture is the button face, whose frame is the outer 2 of its
    // 64 x 24 texels, stretched with the help and blended half a texel
    // further in: no letter lies there.
    const int edgeX = (5 * help.Width() + 127) / 128, edgeY = (5 * help.Height() + 47) / 48;
    const ScreenBox inner{help.left + edgeX, help.top + edgeY, help.right - edgeX, help.bottom - edgeY};
    const int letters = CountPixels(help.left, help.top, help.Width(), help.Height(), Letter);
    const int inside = CountPixels(inner.left, inner.top, inner.Width(), inner.Height(), Letter);
    EXPECT_EQ(letters - inside, 0) << "letters on the help's frame (" << edgeX << " px wide at each side, " << edgeY
                                   << " px at the top and bottom)";
    // The text starts at the top of the picture, a line a font's line high;
    // every line that holds words shows them inside the frame.
    int lines = 0;
    std::size_t start = 0;
    for (int line = 0; start <= text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const bool words = text.find_first_not_of(' ', start) < end;
        start = end + 1;
        if (!words) continue;
        ++lines;
        const int lineTop = help.top + line * kLineHeight;
        SCOPED_TRACE("line " + std::to_string(line + 1));
        EXPECT_GE(lineTop + 2, inner.top) << "the line starts on the frame";
        EXPECT_LE(lineTop + kLineHeight, inner.bottom) << "the line runs onto the frame or out of the help";
        EXPECT_GT(CountPixels(inner.left, lineTop, inner.Width(), kLineHeight, Letter), 0) << "the line shows nothing";
    }
    EXPECT_GT(lines, 0);
    EXPECT_EQ(Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CampaignGoHelp, ::testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace

// A game saved at the Cape in turn 10, loaded from the menu's load dialog in
// a real 1024 x 768 window and played through the X server's test
// extension. The first ship's Go sails its column of three (their flags
// turn pink). Then Dauntless's icon and Go: Dauntless's column sails, here
// until its follower Eider runs into Gannet, lying beside the track; the
// touch ends the move and Eider's turn (its flag turns pink), the notice
// says so and names Dauntless to sail on, End turn is refused naming
// Dauntless. Go again with Dauntless chosen sails it on until its own flag
// turns pink; with Gannet sailed too, End turn gives the turn to the
// computer. Each step
// waits on the log and on the flags over the icons; pictures are kept in the
// test's folder.
#include "campaign/x11/CampaignMapWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using VornaTest::FlagGreen;
using VornaTest::FlagPink;
using VornaTest::FramesMs;
using VornaTest::Rgb;
using VornaTest::ScreenBox;

namespace {

// The Cape's ships in the order of their icons.
constexpr const char* kShips[] = {"Aurora", "Boreas", "Cygnet", "Dauntless", "Eider", "Falcon", "Gannet"};
constexpr int kShipCount = 7, kDauntless = 3, kEider = 4, kGannet = 6;

class CampaignCapeGo : public VornaTest::CampaignMapWindowTest {
protected:
    void SetUp() override {
        CampaignMapWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PutTestSave("cape-turn10.wxsave");
    }

    // The flags' colours, for the message of a failed step.
    std::string Flags() const {
        std::string out;
        for (int i = 0; i < kShipCount; ++i) {
            const Rgb c = Flag(i);
            out += std::string(kShips[i]) + " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                   std::to_string(c.b) + "\n";
        }
        return out;
    }
    // The icon of unit i made the active unit: the log names it.
    bool Choose(int i) {
        const std::string line = "CDX9KelGameMap::SetActivePlayerObject : " + std::to_string(i) + "\n";
        const std::size_t from = LogSize();
        const ScreenBox icon = Icon(i);
        return ClickUntil(icon.X(), icon.Y(), [&] { return LogHas(line, from); }) &&
               WaitForLog("CDX9KelGameMap::SetActivePlayerObject : OK", FramesMs(20), from);
    }
    // Go pressed until the log names the ships it sails, then the move
    // waited out until `done` holds or a touch of two hulls ends it; pressed
    // again while that left `done` undone, a few times at most.
    bool GoUntil(const std::function<bool()>& done, int goes = 3) {
        const ScreenBox go = Control("Movement", 3);
        for (int i = 0; i < goes && !done(); ++i) {
            const std::size_t from = LogSize();
            if (!ClickUntil(go.X(), go.Y(), [&] { return LogHas("Go : ", from) || done(); })) return false;
            WaitFor([&] { return done() || LogHas("Hulls touch : ", from); }, FramesMs(900));
            // The two ships are parted before the next Go is taken; then the
            // active unit is chosen again.
            if (LogHas("Hulls touch : ", from))
                WaitForLog("CDX9KelGameMap::SetActivePlayerObject : OK",
                           FramesMs(120), Log().find("Hulls touch : ", from));
        }
        return done();
    }
};

TEST_F(CampaignCapeGo, GoWithDauntlessChosenSailsDauntless) {
    ASSERT_TRUE(StartCampaign()) << Report();
    ASSERT_TRUE(FromTheLogoToTheMenu()) << Report();
    ASSERT_TRUE(LoadTheFirstSave("demo_cape.map")) << Report();
    Step("loaded");
    for (int i = 0; i < kShipCount; ++i) EXPECT_TRUE(FlagGreen(Flag(i))) << Flags();

    // The first ship is active after the load: its column of three sails.
    EXPECT_TRUE(LogHas("CDX9KelGameMap::SetActivePlayerObject : 0\n"));
    ASSERT_TRUE(GoUntil([&] { return FlagPink(Flag(0)); })) << Flags() << Report();
    Step("first_column_sailed");
    EXPECT_TRUE(FlagPink(Flag(1)) && FlagPink(Flag(2))) << Flags();
    EXPECT_TRUE(FlagGreen(Flag(kDauntless))) << Flags();

    // Dauntless and Go: the Go is its column's. Sailed at this window's
    // frame lengths the follower Eider touches Gannet, lying beside the
    // track, and that ends the move (at other frame lengths the column may
    // pass it and sail its turn whole).
    ASSERT_TRUE(Choose(kDauntless)) << Report();
    Step("dauntless_chosen");
    std::size_t from = LogSize();
    const ScreenBox go = Control("Movement", 3);
    ASSERT_TRUE(ClickUntil(go.X(), go.Y(), [&] { return LogHas("Go : ", from); })) << Report();
    EXPECT_TRUE(LogHas("Go : Dauntless Eider Falcon\n", from)) << Report();
    ASSERT_TRUE(WaitFor([&] { return LogHas("Hulls touch : ", from) || FlagPink(Flag(kDauntless)); }, FramesMs(900)))
        << Flags() << Report();
    if (LogHas("Hulls touch : ", from)) {
        // The notice names the ship that touched and Dauntless to sail on;
        // End turn is refused: Dauntless can still sail.
        ASSERT_TRUE(WaitFor([&] { return Shown("MoveNotice"); })) << Report();
        Step("dauntless_column_touched");
        const std::size_t touch = Log().find("Hulls touch : ", from);
        const std::string rammer = Log().substr(touch + 14, Log().find(' ', touch + 14) - touch - 14);
        int icon = -1;
        for (int i = 0; i < kShipCount; ++i)
            if (rammer == kShips[i]) icon = i;
        ASSERT_GT(icon, kDauntless) << "not a follower of Dauntless: " << rammer;
        EXPECT_TRUE(FlagPink(Flag(icon))) << Flags();
        EXPECT_TRUE(FlagGreen(Flag(kDauntless))) << Flags();
        const ScreenBox endTurn = Control("MapControl", 1);
        const std::string refused = "End turn refused : Dauntless can still sail this turn: choose it and press Go\n";
        ASSERT_TRUE(ClickUntil(endTurn.X(), endTurn.Y(), [&] { return LogHas(refused, from); })) << Report();
        EXPECT_FALSE(LogHas("AI start proc", from));
        // Go again, Dauntless still chosen, until it has sailed its turn.
        ASSERT_TRUE(WaitForLog("CDX9KelGameMap::SetActivePlayerObject : 3\n", FramesMs(60), touch)) << Report();
        ASSERT_TRUE(GoUntil([&] { return FlagPink(Flag(kDauntless)); })) << Flags() << Report();
    }
    Step("dauntless_sailed");
    EXPECT_TRUE(FlagPink(Flag(kDauntless))) << Flags();
    EXPECT_FALSE(LogHas("CDX9KelGameMap::SetActivePlayerObject : 4\n", from)) << Report();
    EXPECT_FALSE(LogHas("CDX9KelGameMap::SetActivePlayerObject : 5\n", from)) << Report();

    // Gannet the same way; then End turn gives the turn to the computer.
    ASSERT_TRUE(Choose(kGannet)) << Report();
    ASSERT_TRUE(GoUntil([&] { return FlagPink(Flag(kGannet)); })) << Flags() << Report();
    Step("every_ship_sailed");
    for (int i = 0; i < kShipCount; ++i) EXPECT_TRUE(FlagPink(Flag(i))) << Flags();
    from = LogSize();
    const ScreenBox endTurn = Control("MapControl", 1);
    ASSERT_TRUE(ClickUntil(endTurn.X(), endTurn.Y(), [&] { return LogHas("AI start proc", from); })) << Report();
    Step("computers_phase");
    EXPECT_FALSE(LogHas("End turn refused", from));
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
